// Pixel-art doubling: each pixel becomes a 2 x 2 block of itself or of its
// edge neighbours, chosen by equality alone, so no new colours appear.
#include <cstring>

#include "geometry/resize.h"

namespace Rastergem {

int32_t Scale2XImpl(uint32_t* code, const uint8_t* in, uint32_t w, uint32_t h, uint32_t inStride, int32_t bpp,
                    uint8_t* out, uint32_t outStride)
{
    *code = 0;
    if (!in || !out) return *code = kRgOutOfMemory, 0;
    if (!w || !h) return 1;
    // Overlapping rows or pixels would copy garbage or overwrite the source.
    const uint64_t px = bpp > 0 ? uint64_t(bpp) : 0;
    if (!px || uint64_t(w) * px > inStride || 2 * uint64_t(w) * px > outStride || in == out)
        return *code = kRgBadParameter, 0;
    const size_t n = size_t(px);
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = in + size_t(y) * inStride;
        const uint8_t* up = y ? row - inStride : row;
        const uint8_t* down = y + 1 < h ? row + inStride : row;
        uint8_t* o0 = out + size_t(2 * uint64_t(y)) * outStride;
        uint8_t* o1 = o0 + outStride;
        for (uint32_t x = 0; x < w; ++x) {
            const size_t at = size_t(x) * n;
            const uint8_t* E = row + at;
            const uint8_t* B = up + at;
            const uint8_t* H = down + at;
            const uint8_t* D = x ? E - n : E;
            const uint8_t* F = x + 1 < w ? E + n : E;
            auto eq = [n](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, n) == 0; };
            const uint8_t *e0 = E, *e1 = E, *e2 = E, *e3 = E;
            if (!eq(B, H) && !eq(D, F)) {
                if (eq(D, B)) e0 = D;
                if (eq(B, F)) e1 = F;
                if (eq(D, H)) e2 = D;
                if (eq(H, F)) e3 = F;
            }
            std::memcpy(o0 + 2 * at, e0, n);
            std::memcpy(o0 + 2 * at + n, e1, n);
            std::memcpy(o1 + 2 * at, e2, n);
            std::memcpy(o1 + 2 * at + n, e3, n);
        }
    }
    return 1;
}

}  // namespace Rastergem
