// The PNG reader over a memory source: header and palette queries, whole images in
// several layouts and as a DIB, the row reader, texts and the profile.
#include <cstdint>
#include <string>
#include <vector>

#include "core/io.h"
#include "core/platform.h"
#include "formats/png/png_codec.h"
#include "rastergem_formats.h"
#include "rastergem_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 22)) return 0;
    Rastergem::CRGIO_Memory src;
    src.OpenSource(data, uint32_t(size));
    uint32_t w = 0, h = 0, d, t, il, tr[5];
    if (!_rg6_GetPNGDims(&src, &w, &h, &d, &t, &il, &tr[0], &tr[1], &tr[2], &tr[3], &tr[4], nullptr)) return 0;
    uint8_t palette[1024];
    uint32_t colours = 0;
    src.OpenSource(data, uint32_t(size));
    _rg6_GetPNGPalette(&src, &colours, palette);
    src.OpenSource(data, uint32_t(size));
    _rg6_PNGReadPNGText(&src, 0);
    uint32_t code = 0;
    std::string name;
    Rastergem::RGArray<unsigned char> profile;
    src.OpenSource(data, uint32_t(size));
    Rastergem::ReadPNGICCProfile(code, &src, &name, &profile);
    // Pixels only for images the fuzzer can afford to decode many times.
    if (uint64_t(w) * h > (1u << 18)) return 0;
    static const struct {
        int32_t depth;
        uint32_t flags;
    } modes[] = {{24, 0}, {32, 8}, {8, 0}, {1, 0}, {16, 0}, {16, 4}, {48, 1}, {64, 0}, {0, 2}};
    for (const auto& m : modes) {
        src.OpenSource(data, uint32_t(size));
        void* px = _rg6_ReadPNG(&src, &w, &h, m.depth, palette, m.flags);
        Rastergem::plat::GlobalFreeBlock(px);
    }
    src.OpenSource(data, uint32_t(size));
    uint32_t count = 0;
    RGPngReader r = _rg6_InitReadPNGLines(&src, &w, &h, palette, 0);
    if (r) {
        std::vector<uint8_t> row(size_t(w) + 16);
        for (uint32_t y = 0; y <= h && _rg6_ReadNextPNGLine(r, row.data(), &count); ++y) {
        }
        _rg6_DestroyReadPNGLines(r);
    }
    return 0;
}
