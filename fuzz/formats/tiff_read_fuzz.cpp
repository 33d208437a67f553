// The TIFF readers over a memory source: the page count and dimensions, whole
// pages at every depth (with orientation, DIB and raw CMYK), a reader object's
// tiles or strips and tags, and the EXIF walk.
#include <cstdint>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "rastergem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) return 0;
    Rastergem::CRGIO_Memory src;
    if (!src.OpenSource(data, uint32_t(size))) return 0;
    const uint32_t pages = _rg6_GetTIFFPageCount(&src);
    std::vector<RGPaletteEntry> palette(256);
    for (uint32_t page = 0; page < pages && page < 3; ++page) {
        uint32_t w = 0, h = 0, bits = 0;
        if (!_rg6_GetTIFFDims(&src, page, &w, &h, &bits, nullptr)) continue;
        // Large pages are only header-checked: the time goes to parsing, not to memory.
        if (uint64_t(w) * h > (1u << 20)) continue;
        static const struct {
            uint32_t depth, flags;
        } modes[] = {{1, 0}, {8, 0x20}, {16, 0}, {24, 0}, {32, 0x04}, {48, 0x40}, {64, 0x10}, {96, 0}, {0, 0x02},
                     {24, 0x01}};
        for (const auto& m : modes) {
            uint32_t ow = 0, oh = 0;
            void* px = _rg6_ReadTIFF(&src, &ow, &oh, m.depth, palette.data(), page, m.flags);
            Rastergem::plat::GlobalFreeBlock(px);
        }
        RGTiffReader r = _rg6_CreateTIFFReader_TR(&src, page, 0);
        if (r) {
            uint32_t tw = 0, tl = 0, bw = 0, bh = 0;
            _rg6_GetTIFFTag_TR(r, 322, 0, &tw);
            _rg6_GetTIFFTag_TR(r, 323, 0, &tl);
            for (uint32_t depth : {8u, 24u}) {
                void* b = _rg6_ReadTIFFTileOrStrip_TR(r, &bw, &bh, depth, palette.data(), 0, 0, tw ? 0 : 0x08);
                Rastergem::plat::GlobalFreeBlock(b);
            }
            _rg6_DestroyTIFFReader_TR(r, 0);
        }
    }
    RGExifReader exif = _rg6_EXIFCreateReader(&src, 0, 0);
    if (exif) _rg6_EXIFDestroyReader(exif);
    return 0;
}
