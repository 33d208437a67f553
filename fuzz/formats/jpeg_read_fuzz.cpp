// The JPEG reader over a memory source: whole images in several delivered
// formats (with orientation and DIB output) and the row reader.
#include <cstdint>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem_formats.h"
#include "jpeg_fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22) || !SmallEnoughToDecode(data, size)) return 0;
    static const struct {
        uint32_t depth, flags;
    } modes[] = {{24, 64}, {32, 1}, {8, 2}, {24, 8 | 16}, {24, 4}};
    for (const auto& m : modes) {
        Rastergem::CRGIO_Memory src;
        src.OpenSource(data, uint32_t(size));
        uint32_t w = 0, h = 0;
        void* px = _rg6_ReadJPG(&src, &w, &h, m.depth, m.flags);
        Rastergem::plat::GlobalFreeBlock(px);
    }
    Rastergem::CRGIO_Memory src;
    src.OpenSource(data, uint32_t(size));
    uint32_t w = 0, h = 0, index = 0;
    RGJpegReader r = _rg6_InitReadJPGLines(&src, &w, &h, 24, 0);
    if (r) {
        std::vector<uint8_t> row(size_t(w) * 3 + 16);
        for (uint32_t y = 0; y < h && _rg6_ReadNextJPGLine(r, row.data(), &index); ++y) {
        }
        _rg6_DestroyReadJPGLines(r);
    }
    return 0;
}
