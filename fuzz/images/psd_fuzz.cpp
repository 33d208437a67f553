// The PSD reader over a memory source: queries, every delivered depth, the DIB and the thumbnail.
#include <cstdint>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem_formats.h"
#include "rastergem_metadata.h"

// Checks the header, then queries the palette and thumbnail, and decodes the full image in several
// modes only if it is small enough.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) return 0;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(data, uint32_t(size));
    uint32_t w = 0, h = 0, bpp = 0, mode = 0, count = 0;
    RGResolution res;
    if (!_rg6_GetPSDDims(&src, &w, &h, &bpp, &mode, &res)) return 0;
    uint8_t palette[1024];
    // Reopening puts the source back at the start, since the query before it has moved the
    // position.
    src.OpenSource(data, uint32_t(size));
    _rg6_GetPSDPalette(&src, &count, palette);
    src.OpenSource(data, uint32_t(size));
    RGPsdThumbnail info;
    // The thumbnail is fetched before the pixel limit applies, so large images exercise this path
    // too.
    Rastergem::plat::GlobalFreeBlock(_rg6_GetPSDThumbnail(&src, &info, 0));
    if (uint64_t(w) * h > (1u << 20)) return 0;
    static const struct {
        uint32_t depth, flags;
    } modes[] = {{8, 0}, {24, 0}, {24, 4}, {48, 0}, {64, 4}, {0, 2}};
    for (const auto& m : modes) {
        src.OpenSource(data, uint32_t(size));
        Rastergem::plat::GlobalFreeBlock(_rg6_ReadPSD(&src, &w, &h, m.depth, palette, m.flags));
    }
    return 0;
}
