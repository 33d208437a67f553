// Fuzz target: the grey and 1-bit morphology exports and the LUT and crossover
// matrix export. A selector byte picks the operation; sizes, strides, flags and
// element sizes (even and zero included) follow, then the element entries and
// the image bytes (for the LUT export: the tables, the matrix, the pixels). Buffers are exactly as
// large as the arguments declare, so every read and write is checked.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "rastergem.h"
#include "rastergem_morphology.h"
#include "rastergem_window.h"
#include "fuzz/FuzzInput.h"

namespace {
struct Reader : fuzzinput::Reader {
    void Fill(void* dst, size_t size)
    {
        const size_t k = n < size ? n : size;
        std::memcpy(dst, p, k);
        std::memset(static_cast<uint8_t*>(dst) + k, 0, size - k);
        p += k;
        n -= k;
    }
};

std::vector<uint32_t> Element(Reader& r, uint32_t count)
{
    std::vector<uint32_t> e(count ? count : 1);
    for (uint32_t i = 0; i < count; ++i) {
        // Mostly the small values the operators distinguish, sometimes any value.
        const uint8_t b = r.Get<uint8_t>();
        e[i] = b < 240 ? b % 4 : r.Get<uint32_t>();
    }
    return e;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    const uint32_t op = r.Get<uint8_t>() % 14;
    const uint32_t w = r.Get<uint8_t>() % 48, h = r.Get<uint8_t>() % 48;
    const uint8_t pad = r.Get<uint8_t>();
    const uint32_t flagsByte = r.Get<uint8_t>();
    const uint32_t flags = (flagsByte & 3) | (flagsByte & 4 ? 0x100000u : 0u);
    if (op == 13) {
        // Three bytes a pixel, in place; identity tables now and then; matrix
        // entries any doubles (NaN and infinities included).
        const uint32_t row = w * 3;
        const uint32_t stride = pad & 0x80 ? (row ? row - 1 : 0) : row + (pad & 7);
        std::vector<uint8_t> luts(768);
        r.Fill(luts.data(), luts.size());
        double matrix[12];
        r.Fill(matrix, sizeof matrix);
        std::vector<uint8_t> px(size_t(stride) * h + 1);
        r.Fill(px.data(), px.size());
        _rg6_ApplyLUTAndCrossoverMatrixToRGB(px.data(), w, h, stride, flagsByte & 1 ? nullptr : luts.data(),
                                             flagsByte & 2 ? nullptr : matrix);
        return 0;
    }
    const bool grey = op < 6;
    const uint32_t row = grey ? w : (w + 7) / 8;
    // Strides a little below a row now and then.
    const uint32_t inStride = pad & 0x80 ? (row ? row - 1 : 0) : row + (pad & 7);
    const uint32_t outStride = pad & 0x40 ? (row ? row - 1 : 0) : row + (pad >> 3 & 7);
    const uint32_t ew = r.Get<uint8_t>() % 10, eh = grey ? ew : r.Get<uint8_t>() % 10;
    std::vector<uint32_t> e = Element(r, ew * eh);
    std::vector<uint8_t> in(size_t(inStride) * h + 1), out(size_t(outStride) * h + 1);
    r.Fill(in.data(), in.size());
    switch (op) {
    case 0: _rg6_MorphoDilationGray(in.data(), w, h, inStride, e.data(), ew, out.data(), outStride, flags); break;
    case 1: _rg6_MorphoErosionGray(in.data(), w, h, inStride, e.data(), ew, out.data(), outStride, flags); break;
    case 2: _rg6_OpenGray(in.data(), w, h, inStride, e.data(), ew, out.data(), outStride, flags); break;
    case 3: _rg6_CloseGray(in.data(), w, h, inStride, e.data(), ew, out.data(), outStride, flags); break;
    case 4: _rg6_MorphoGradientGray(in.data(), w, h, inStride, e.data(), ew, out.data(), outStride, flags); break;
    case 5: _rg6_TophatGray(in.data(), w, h, inStride, e.data(), ew, out.data(), outStride, flags); break;
    case 6: _rg6_MorphoDilation1Bit(in.data(), w, h, inStride, out.data(), outStride, e.data(), ew, eh, flags); break;
    case 7: _rg6_MorphoErosion1Bit(in.data(), w, h, inStride, out.data(), outStride, e.data(), ew, eh, flags); break;
    case 8: _rg6_MorphoOpen1Bit(in.data(), w, h, inStride, out.data(), outStride, e.data(), ew, eh, flags); break;
    case 9: _rg6_MorphoClose1Bit(in.data(), w, h, inStride, out.data(), outStride, e.data(), ew, eh, flags); break;
    case 10:
        _rg6_MorphoBoundaryExtraction1Bit(in.data(), w, h, inStride, out.data(), outStride, e.data(), ew, eh, flags);
        break;
    case 11: {
        const uint32_t bw = r.Get<uint8_t>() % 6, bh = r.Get<uint8_t>() % 6;
        std::vector<uint32_t> b = Element(r, bw * bh);
        _rg6_MorphoHitOrMiss1Bit(in.data(), w, h, inStride, out.data(), outStride, e.data(), ew, eh, b.data(), bw,
                                 bh, flags);
        break;
    }
    default: {
        // Thinning: one stride for every image; square elements of s1 and s2.
        const uint32_t pairs = r.Get<uint8_t>() % 4, iterations = r.Get<uint8_t>() % 8;
        const uint32_t s1 = ew % 6, s2 = eh % 6;
        std::vector<uint32_t> fg = Element(r, pairs * s1 * s1), bg = Element(r, pairs * s2 * s2);
        std::vector<uint8_t> thin(size_t(inStride) * h + 1);
        _rg6_MorphoThinning1Bit(in.data(), w, h, inStride, thin.data(), fg.data(), s1, bg.data(), s2, pairs,
                                iterations, flags);
        break;
    }
    }
    return 0;
}
