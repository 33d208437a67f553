// For resize_dib_check.py: resizes a packed DIB read from a file with
// _rg6_ResizeDIB, writes the result DIB, and beside it what the matching plain
// resize export gives on the same rows (4-bit rows unpacked here first).
//   resize_dib_driver IN_DIB NEW_W NEW_H METHOD OUT_DIB OUT_PLAIN
// Prints the recorded code.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/dib.h"
#include "core/platform.h"
#include "rastergem_core.h"
#include "rastergem_geometry.h"

using Rastergem::DibHeader;

int main(int argc, char** argv)
{
    if (argc < 7) return 2;
    FILE* f = std::fopen(argv[1], "rb");
    if (!f) return 3;
    std::vector<uint8_t> dib;
    for (int c; (c = std::fgetc(f)) != EOF;) dib.push_back(uint8_t(c));
    std::fclose(f);
    const uint32_t nw = std::atoi(argv[2]), nh = std::atoi(argv[3]), method = std::atoi(argv[4]);
    _rg6_EnableSIMDFunctions(0);  // the DIB path's bicubic is the scalar one; so is the plain one then
    RGHGLOBAL out = reinterpret_cast<RGHGLOBAL>(1);
    const uint32_t r = _rg6_ResizeDIB(dib.data(), nw, nh, &out, method, 0x100000);
    const uint32_t code = _rg6_GetLastError();
    std::printf("%u %u %d\n", r, code, out ? 1 : 0);
    if (!out) return 0;
    DibHeader h, oh;
    std::memcpy(&h, dib.data(), 40);
    std::memcpy(&oh, out, 40);
    const uint32_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : 1u << h.biBitCount) : 0;
    const uint32_t ocolours = oh.biBitCount <= 8 ? (oh.biClrUsed ? oh.biClrUsed : 1u << oh.biBitCount) : 0;
    const uint32_t stride = (uint32_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const uint32_t ostride = (nw * h.biBitCount + 31) / 32 * 4;
    const size_t outSize = 40 + size_t(ocolours) * 4 + size_t(ostride) * nh;
    f = std::fopen(argv[5], "wb");
    std::fwrite(out, 1, outSize, f);
    std::fclose(f);
    Rastergem::plat::GlobalFreeBlock(out);

    const uint8_t* pal = dib.data() + 40;
    const uint8_t* px = pal + size_t(colours) * 4;
    const uint32_t w = uint32_t(h.biWidth), hh = uint32_t(h.biHeight);
    const bool shrinking = w > nw && hh > nh;
    const bool area = (method == 14 || method == 15) && shrinking;
    const uint32_t pm = area ? 14 : (method == 18 ? 18 : 16);
    std::vector<uint8_t> plain;
    switch (h.biBitCount) {
    case 1:
        plain.assign(size_t(ostride) * nh, 0);
        _rg6_ResizeImage1(px, w, hh, stride, plain.data(), nw, nh, ostride, 128, area ? 14 : 16, 0x100000);
        break;
    case 4: {
        std::vector<uint8_t> idx(size_t(w) * hh);
        for (uint32_t y = 0; y < hh; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t b = px[size_t(y) * stride + x / 2];
                idx[size_t(y) * w + x] = x % 2 ? b & 15 : b >> 4;
            }
        plain.assign(size_t(nw) * nh, 0);
        _rg6_ResizeImage8(idx.data(), w, hh, w, plain.data(), nw, nh, nw, pal, colours, pm, 0x100000);
        break;
    }
    case 8:
        plain.assign(size_t(ostride) * nh, 0);
        _rg6_ResizeImage8(px, w, hh, stride, plain.data(), nw, nh, ostride, pal, colours, pm, 0x100000);
        break;
    default: {
        plain.assign(size_t(ostride) * nh, 0);
        const uint32_t m = (method == 14 || method == 15) && !shrinking ? 16 : (method > 18 ? 16 : method);
        _rg6_ResizeImage(px, w, hh, stride, plain.data(), nw, nh, ostride, h.biBitCount / 8, m, 0x100000);
        break;
    }
    }
    f = std::fopen(argv[6], "wb");
    std::fwrite(plain.data(), 1, plain.size(), f);
    std::fclose(f);
    return 0;
}
