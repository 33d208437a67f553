// Fuzz target: the image effects (point, palette and cell effects, oil paint, layer
// and filter-pipeline effects) on small images with fuzzed sizes, strides and
// parameter words, extremes included. Every buffer holds exactly the rows its sizes
// describe, so a read or write past them is the sanitizers' to see.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/platform.h"
#include "rastergem_colour.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"
#include "fuzz/FuzzInput.h"

namespace {

using fuzzinput::Reader;

// An image of height rows stride apart whose last row is exactly row bytes long.
struct Image {
    // Each image owns its bytes, so with one allocation per buffer a stray access shows up at that
    // buffer's own edge. The stride is worked out beside it because the effect calls must be given
    // the same value that sized the block.
    std::vector<uint8_t> bytes;
    uint32_t stride = 0;
    Image(uint32_t row, uint32_t height, uint8_t strideByte, const Reader& fill)
    {
        // The sum is signed, since a zero row with a zero stride byte gives -2, which the next
        // line turns into 0 instead of a huge unsigned value.
        const int64_t s = int64_t(row) + strideByte % 8 - 2;  // from two below a row to five above
        stride = uint32_t(s < 0 ? 0 : s);
        // The last row carries no padding. A row of 6 bytes, height 3 and stride byte 7 give
        // stride 11 and 2 * 11 + 6 = 28 bytes, not 33. Testing height first keeps height - 1 from
        // wrapping at zero.
        const uint64_t n = height ? uint64_t(height - 1) * stride + row : 0;
        bytes.resize(size_t(n));
        // The fill reader is only looked at, not advanced, so two images built from it start with
        // the same bytes. The remaining input repeats as often as needed, and a fixed pattern
        // takes over when none is left.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = fill.n ? fill.p[i % fill.n] : uint8_t(i * 37);
    }
    // An image without bytes is passed as a null pointer, because data() of an empty vector may or
    // may not be null.
    uint8_t* data() { return bytes.empty() ? nullptr : bytes.data(); }
};

double Amount(uint8_t v)
{
    switch (v % 8) {
    case 0: return 0.0;
    case 1: return 1.0;
    case 2: return __builtin_nan("");
    case 3: return 1e300;
    case 4: return -1e300;
    default: return v / 128.0 - 0.5;
    }
}

// Takes one byte from the input, or five when its top bit is set. Byte 0x25 gives 37 % 16 = 5,
// while 0x80 makes the next four bytes the value, so small numbers are common and any 32-bit value
// stays reachable.
uint32_t Word(Reader& r)
{
    const uint8_t v = r.Get<uint8_t>();
    return (v & 0x80) ? r.Get<uint32_t>() : v % 16;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader r{data, size};
    // The reads from here to the last Amount have a fixed order and come before the switch. Moving
    // or adding one gives every stored input a different meaning.
    const uint32_t which = r.Get<uint8_t>() % 24;
    // Sizes run from 0 to 24 and c from 0 to 5, so empty images and unusual channel counts reach
    // the effects too.
    const uint32_t W = r.Get<uint8_t>() % 25, H = r.Get<uint8_t>() % 25, c = r.Get<uint8_t>() % 6;
    const uint8_t s1 = r.Get<uint8_t>(), s2 = r.Get<uint8_t>();
    const uint32_t a = Word(r), b = Word(r), opt = r.Get<uint32_t>();
    const double d1 = Amount(r.Get<uint8_t>()), d2 = Amount(r.Get<uint8_t>()), d3 = Amount(r.Get<uint8_t>());
    // Copied only after all the parameters are read, so pixel bytes and parameter bytes don't
    // overlap.
    const Reader fill = r;
    switch (which) {
    case 0: { Image i(W * c, H, s1, fill); _rg6_PosterizeImage(i.data(), W, H, c, i.stride, opt); break; }
    case 1: { Image i(W * c, H, s1, fill); _rg6_SolarizeImage(i.data(), W, H, c, i.stride, opt); break; }
    case 2: { Image i(W * c, H, s1, fill); _rg6_InvertImage(i.data(), W, H, c, i.stride, opt); break; }
    case 3: { Image i(W * c, H, s1, fill); _rg6_DuotoneImage(i.data(), W, H, c, i.stride, opt, a); break; }
    case 4: {
        // The two images take separate stride bytes, so code that uses one stride for both buffers
        // is caught.
        Image g(W, H, s1, fill), o(W * c, H, s2, fill);
        _rg6_TintGrayscale(g.data(), W, H, g.stride, o.data(), c, o.stride, opt, a);
        break;
    }
    case 5: {
        Image g(W, H, s1, fill);
        const uint32_t cols = a % 40, rows = b % 40;
        // Each row has room for one character beyond its columns, and one more follows at the end.
        // The block is therefore never empty, even with no rows.
        std::vector<char> text(size_t(cols + 1) * rows + 1);
        const char* ramps[4] = {nullptr, "", "#", "@%#*+=-:. "};
        _rg6_ASCIIizeGrayscaleImage(g.data(), W, H, g.stride, text.data(), cols, rows, ramps[opt % 4], 0);
        break;
    }
    case 6: { Image i(W * c, H, s1, fill); _rg6_MosaicImage(i.data(), W, H, c, i.stride, a); break; }
    case 7: { Image i(W * c, H, s1, fill); _rg6_HalftoneImage(i.data(), W, H, c, i.stride, a, b); break; }
    case 8: {
        Image s(W * 3, H, s1, fill), o(W * 3, H, s2, fill);
        // Only these three bits of the flag word get through; the others are masked off.
        _rg6_OilPaintRGB(s.data(), W, H, s.stride, o.data(), o.stride, a, b, opt & (1 | 2 | 1u << 29));
        break;
    }
    case 9: {
        Image i(W * c, H, s1, fill);
        // Starts as null, so that a call which stores no canvas doesn't leave an indeterminate
        // pointer for the free below.
        void* canvas = nullptr;
        uint32_t cw = 0, ch = 0;
        int32_t ip[2], sp[2];
        // Normally a multiple of 8 from -1024 to 1016: a low byte of 200 reads as -56 and gives
        // -448. Bit 8 of opt passes the whole word instead, and softness does the same with bit 9
        // and a factor of 4.
        const int32_t distance = (opt & 0x100) ? int32_t(a) : int8_t(a) * 8;
        const int32_t softness = (opt & 0x200) ? int32_t(b) : int8_t(b) * 4;
        _rg6_DropShadow(i.data(), W, H, c, i.stride, &canvas, &cw, &ch, distance, softness, opt, ~opt,
                        int16_t(opt >> 12), ip, sp, opt & 3);
        Rastergem::plat::GlobalFreeBlock(canvas);
        break;
    }
    case 10: {
        // The texture and the output share one stride byte, the bump map and the mask the other.
        // Both optional images are built even when their flag bit makes the call pass null.
        Image bump(W, H, s1, fill), tex(W * 3, H, s2, fill), out(W * 3, H, s2, fill), mask(W, H, s1, fill);
        _rg6_EmbossRGB(bump.data(), W, H, bump.stride, d1 * 7, d2 * 3, a, (opt & 4) ? tex.data() : nullptr,
                       tex.stride, out.data(), out.stride, (opt & 8) ? mask.data() : nullptr, mask.stride, opt & 3);
        break;
    }
    case 11:
    case 12: {
        Image i(W * 4, H, s1, fill);
        uint8_t curve[256];
        // The product is cut to its low byte: a = 1 gives the identity curve, a = 2 maps 200 to
        // 144. All 256 entries are written before either glow may read them.
        for (int k = 0; k < 256; ++k) curve[k] = uint8_t(k * a);
        const uint32_t sz = (opt & 0x100) ? b : b % 64;
        if (which == 11) _rg6_InnerGlowRGBA(i.data(), W, H, i.stride, sz, d1, opt, (opt & 1) ? curve : nullptr);
        else _rg6_OuterGlowRGBA(i.data(), W, H, i.stride, sz, d1, opt, (opt & 1) ? curve : nullptr);
        break;
    }
    case 13: {
        Image i(W * c, H, s1, fill);
        // The first and the last scaled amounts both come from d1, so they turn NaN or huge
        // together.
        _rg6_ShadeBevelEdge(i.data(), W, H, i.stride, a, c, opt, d1 * 300, d2 * 300, d3 * 300, 100, d1 * 500);
        break;
    }
    case 14: { Image i(W * 3, H, s1, fill); _rg6_SolidBevelEdgeRGB(i.data(), W, H, i.stride, a, b); break; }
    case 15: {
        Image s(W * c, H, s1, fill), o(W * c, H, s2, fill);
        _rg6_GauzyImage(s.data(), W, H, c, s.stride, o.data(), o.stride, d1, d2, d3, a);
        break;
    }
    case 16: {
        Image s(W * 3, H, s1, fill), o(W * 3, H, s2, fill);
        _rg6_Scribble(s.data(), W, H, s.stride, o.data(), o.stride, a, b, opt);
        break;
    }
    case 17: {
        Image s(W * 3, H, s1, fill), o(W * 3, H, s2, fill);
        _rg6_Stipple(s.data(), W, H, c, s.stride, o.data(), o.stride, a, b, opt);
        break;
    }
    case 18: {
        Image s(W * 3, H, s1, fill), o(W * 3, H, s2, fill);
        _rg6_WatercolorTintRGB(s.data(), W, H, s.stride, o.data(), o.stride, d1, opt);
        break;
    }
    case 21: {
        Image s(W * 3, H, s1, fill), o(W * 3, H, s2, fill);
        _rg6_CrackleRGB(s.data(), W, H, s.stride, o.data(), o.stride, a, int32_t(b), opt);
        break;
    }
    case 22: {
        Image s(W, H, s1, fill), o(W, H, s2, fill);
        _rg6_Fingerprint(s.data(), W, H, s.stride, o.data(), o.stride, d1 * 200, a, opt);
        break;
    }
    case 23: {
        // The source has three bytes a pixel and the output one, with the colours going to a
        // separate palette of 256 four-byte entries.
        Image s(W * 3, H, s1, fill), o(W, H, s2, fill);
        uint8_t palette[256 * 4];
        _rg6_SegmentedColorizeRGB(s.data(), W, H, s.stride, o.data(), o.stride, palette, a, b % 5, opt, 0);
        break;
    }
    // Selectors 19 and 20 have no case of their own and end up here.
    default: {
        // Sizes near 2^31 with small buffers: refused before any row is walked.
        uint8_t px[64] = {};
        // The | 1 keeps the last argument from being zero, so a refusal doesn't hinge on that
        // value.
        _rg6_MosaicImage(px, 0x7FFFFFFFu, 2, 3, 12, a | 1);
        // Here the height is the huge side, and stride 5 is one byte short of the 2 * 3 bytes in a
        // row.
        _rg6_PosterizeImage(px, 2, 0x7FFFFFFFu, 3, 5, 0);
        _rg6_OilPaintRGB(px, 0x7FFFFFFFu, 2, 12, px, 12, 1, 8, 0);
        _rg6_SolidBevelEdgeRGB(px, 0x7FFFFFFFu, 2, 12, 0, 0);
        break;
    }
    }
    return 0;
}
