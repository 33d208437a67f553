// The BMP reader over a memory source: queries, every delivered depth, the DIB and the row reader.
#include <cstdint>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem_formats.h"

// Queries the header and palette, decodes small images whole at each listed depth, then reads the
// rows one by one, reopening the source before each whole decode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) return 0;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(data, uint32_t(size));
    uint32_t w = 0, h = 0, bits = 0, count = 0;
    RGResolution res;
    if (!_rg6_GetBMPDims(&src, &w, &h, &bits, &res, 0)) return 0;
    uint8_t palette[1024];
    src.OpenSource(data, uint32_t(size));
    _rg6_GetBMPPalette(&src, &count, palette);
    const int32_t sh = int32_t(h);
    // A BMP height may be negative for top-down rows, so 0xFFFFFFF6 counts as 10 rows. Widening
    // before the negation keeps the smallest int32 value from overflowing.
    const uint64_t rows = sh < 0 ? uint64_t(-int64_t(sh)) : uint64_t(sh);
    if (uint64_t(w) * rows > (1u << 20)) return 0;
    static const struct {
        uint32_t depth, flags;
    } modes[] = {{1, 0}, {8, 0}, {24, 0}, {32, 8}, {0, 2}};
    for (const auto& m : modes) {
        src.OpenSource(data, uint32_t(size));
        void* px = _rg6_ReadBMP(&src, &w, &h, m.depth, palette, m.flags);
        Rastergem::plat::GlobalFreeBlock(px);
    }
    // On the heap because a successful init hands the source to the row reader; only the failure
    // path deletes it here.
    auto* owned = new Rastergem::CRGIO_Memory();
    owned->OpenSource(data, uint32_t(size));
    RGBmpReader r = _rg6_InitReadBMPLines(owned, &w, &h, nullptr);
    if (!r) {
        delete owned;
        return 0;
    }
    std::vector<uint8_t> row(size_t(w) * 3 + 16);
    uint32_t index = 0;
    while (_rg6_ReadNextBMPLine(r, row.data(), &index)) {
    }
    _rg6_DestroyReadBMPLines(r);
    return 0;
}
