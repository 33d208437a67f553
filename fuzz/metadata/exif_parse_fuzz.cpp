// The EXIF block parser with every extraction on, then the tag list, the
// queries and a writer re-saving what was read.
#include <cstdint>
#include <string>

#include "core/platform.h"
#include "metadata/exif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) return 0;
    Rastergem::CRGEXIFReader reader;
    if (!reader.ReadFromBytes(data, uint32_t(size), 1 | 2 | 4)) return 0;
    std::string text;
    reader.GetTagList(text, 0x33F, true);
    reader.FindTag(274, 63, text, false);
    void* records = nullptr;
    uint32_t count = 0;
    if (reader.GetTagListData(records, count, 63)) Rastergem::plat::GlobalFreeBlock(records);
    Rastergem::CRGEXIFWriter writer(0);
    writer.CopyTags(reader);
    const uint16_t one = 1;
    writer.AddTag(274, 3, 1, &one, 0, 0);
    void* block = nullptr;
    uint32_t blockSize = 0;
    writer.WriteTags(block, blockSize, size & 1);
    if (block) {
        Rastergem::CRGEXIFReader again;
        again.ReadFromBytes(static_cast<const uint8_t*>(block), blockSize, 1);
        Rastergem::plat::GlobalFreeBlock(block);
    }
    return 0;
}
