// Runs _rg6_OverlayImage on raw files for overlay_check.py:
//   overlay_driver bottom.raw top.raw out.raw W H w h channels x y opacity param mode flags
// Samples are of the type flags & 0x600 selects, rows packed (stride = width x channels).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/library.h"
#include "rastergem_compositing.h"
#include "rastergem_core.h"

int main(int argc, char** argv)
{
    if (argc != 16) {
        std::fprintf(stderr, "usage: %s bottom top out W H w h channels x y opacity param mode flags\n", argv[0]);
        return 2;
    }
    auto u = [&](int i) { return uint32_t(std::strtoul(argv[i], nullptr, 0)); };
    const uint32_t W = u(4), H = u(5), w = u(6), h = u(7), c = u(8);
    const int32_t x = int32_t(std::strtol(argv[9], nullptr, 0)), y = int32_t(std::strtol(argv[10], nullptr, 0));
    const double opacity = std::strtod(argv[11], nullptr), param = std::strtod(argv[12], nullptr);
    const uint32_t mode = u(13), flags = u(14);
    // SIMD word mask (hex): lets the script take the scalar path.
    const uint32_t simdMask = u(15);
    Rastergem::SetSimdFlags(Rastergem::SimdFlags() & simdMask);
    const size_t size = (flags & 0x600) == 0 ? 1 : (flags & 0x600) == 0x200 ? 2 : (flags & 0x600) == 0x400 ? 8 : 4;
    std::vector<unsigned char> bottom(size_t(W) * H * c * size), top(size_t(w) * h * c * size);
    FILE* f = std::fopen(argv[1], "rb");
    if (!f || std::fread(bottom.data(), 1, bottom.size(), f) != bottom.size()) return 3;
    std::fclose(f);
    f = std::fopen(argv[2], "rb");
    if (!f || std::fread(top.data(), 1, top.size(), f) != top.size()) return 3;
    std::fclose(f);
    if (!_rg6_OverlayImage(bottom.data(), W, H, c, W * c, top.data(), w, h, w * c, x, y, opacity, param, mode,
                           flags)) {
        std::fprintf(stderr, "overlay failed: %u\n", _rg6_GetLastError());
        return 4;
    }
    f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(bottom.data(), 1, bottom.size(), f) != bottom.size()) return 3;
    std::fclose(f);
    return 0;
}
