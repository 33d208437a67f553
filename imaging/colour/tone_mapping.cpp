// Tone mapping: the log intensity split into base and detail by the
// self-guided filter, only the base compressed, colours restored from the
// ratio of new to old intensity, then a display gamma of 1 / 2.2.
#include <cmath>
#include <limits>
#include <vector>

#include "colour/guided_filter.h"
#include "core/frame.h"
#include "rastergem_colour.h"

namespace Rastergem {

namespace {

// Compresses the brightness range of a three-channel 8- or 16-bit image into an 8-bit one. The
// export chooses the sample type T and the working type W from flags, and ToneMappingImpl does the
// rest in full passes over three planes indexed by y * w + x. Two planes change meaning on the
// way: L goes from log intensity to detail, B from base to new intensity. The passes therefore
// depend on their order.
template <class W>
W Log10(W v)
{
    // Computed once for each W; multiplying by 1 / ln(10) turns the natural logarithm into base
    // 10.
    static const W k = W(1) / std::log(W(10));
    return std::log(v) * k;
}

template <class T, class W>
bool ToneMappingImpl(uint32_t& code, const CRGImgBufExternConst<T>& in, CRGImgBufExtern<uint8_t>& out,
                     double contrast, uint32_t radius, double epsilon)
{
    // NaN must be refused here, because an epsilon of NaN would slip through both comparisons of
    // the clamp below.
    if (in.channels != 3 || out.channels != 3 || !in.ConstPixels() || !out.Pixels() || std::isnan(contrast) ||
        std::isnan(epsilon)) {
        code = kRgBadParameter;
        return false;
    }
    const uint32_t w = in.width, h = in.height;
    // Widened to 64 bits so that w * 3 cannot wrap; a single row needs no stride.
    if (h > 1 && w > 0 && in.stride < uint64_t(w) * 3) {
        code = kRgBadParameter;
        return false;
    }
    const uint64_t n = uint64_t(w) * h;
    // An empty image counts as success.
    if (n == 0) return true;
    const double eps = epsilon < 0 ? 0 : (epsilon > 1 ? 1 : epsilon);
    if (radius < 2) radius = 2;
    CRGImgBuf<W> Int(w, h, 1), Lg(w, h, 1);
    if (!Int.ConstPixels() || !Lg.ConstPixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    W* I = Int.Pixels();
    W* L = Lg.Pixels();
    for (uint32_t y = 0; y < h; ++y) {
        const T* p = in.ConstRow(y);
        for (uint32_t x = 0; x < w; ++x, p += 3) {
            // The weights 20, 40 and 1 add up to 61, so a pixel with three equal samples keeps its
            // value as intensity.
            const W v = (W(p[1]) * 40 + W(p[0]) * 20 + W(p[2])) / 61;
            I[uint64_t(y) * w + x] = v;
            // Black gets log 0, the same as intensity 1, since minus infinity would spoil the
            // filter's sums.
            L[uint64_t(y) * w + x] = v > 0 ? Log10(v) : W(0);
        }
    }
    CRGImgBuf<W> Base(w, h, 1);
    if (!Base.ConstPixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    bool ok;
    // The branch is settled at compile time, so just the call matching W's planes is compiled. Lg
    // serves as both guide and input.
    if constexpr (sizeof(W) == 4) ok = GuidedFilterPlaneFloat(&code, Lg, Lg, Base, radius, eps);
    else ok = GuidedFilterPlaneDouble(&code, Lg, Lg, Base, radius, eps);
    if (!ok) return false;
    W* B = Base.Pixels();
    // Detail in place of the log plane.
    for (uint64_t i = 0; i < n; ++i) L[i] -= B[i];
    W maxBase = -std::numeric_limits<W>::max(), minBase = std::numeric_limits<W>::max();
    for (uint64_t i = 0; i < n; ++i) {
        if (B[i] > maxBase) maxBase = B[i];
        if (B[i] < minBase) minBase = B[i];
    }
    // A flat base has nothing to compress: it is flattened (s = 0) rather than divided by zero.
    const W span = maxBase - minBase;
    // The base range becomes s * span = log10(contrast) * sqrt(span): contrast 10 and span 4 give
    // s = 0.5 and shrink four decades to two.
    const W s = span > 0 ? Log10(W(contrast)) / std::sqrt(span) : W(0);
    // New intensity in place of the base plane.
    for (uint64_t i = 0; i < n; ++i) B[i] = std::pow(W(10), s * B[i] + L[i]);
    // The detail has been folded into B, so the plane can go early; L must not be used from here
    // on.
    Lg.Release();
    // Brings a pixel at the base maximum with zero detail to exactly 1, which ends up as 255;
    // positive detail can exceed that and is clamped.
    const W scale = W(1) / std::pow(W(10), maxBase * s);
    const W g = sizeof(W) == 4 ? W(0.45454544f) : W(1 / 2.2);
    for (uint32_t y = 0; y < h; ++y) {
        const T* p = in.ConstRow(y);
        uint8_t* o = out.Row(y);
        for (uint32_t x = 0; x < w; ++x, p += 3, o += 3) {
            const uint64_t i = uint64_t(y) * w + x;
            // Black pixels get ratio 0 instead of a division by zero.
            const W ratio = I[i] == 0 ? W(0) : B[i] / I[i];
            for (int c = 0; c < 3; ++c) {
                // One ratio for all three samples keeps their proportions until the gamma is
                // applied.
                const W v = 255 * std::pow(scale * (W(p[c]) * ratio), g);
                o[c] = static_cast<uint8_t>(v > 0 ? (v < 255 ? v : 255) : 0);  // NaN becomes 0
            }
        }
    }
    return true;
}

}  // namespace

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_ToneMapping(const void* in, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t rowStride, uint8_t* out, uint32_t, double contrast,
                                          uint32_t radius, double epsilon, uint32_t flags)
{
    return RunExportBool("rg6_ToneMapping", [&](Frame& f) {
        if (!f.Require(in) || !f.Require(out)) return;
        CRGImgBufExtern<uint8_t> ov(width, height, channels, rowStride, out);
        // Bit 0 picks float over double as the working type; it is independent of the sample type
        // field 0x600, where 0x200 means 16-bit input.
        const bool single = flags & 1;
        if ((flags & 0x600) == 0x200) {
            CRGImgBufExternConst<uint16_t> iv(width, height, channels, rowStride, static_cast<const uint16_t*>(in));
            if (single) ToneMappingImpl<uint16_t, float>(f.code, iv, ov, contrast, radius, epsilon);
            else ToneMappingImpl<uint16_t, double>(f.code, iv, ov, contrast, radius, epsilon);
        } else {
            CRGImgBufExternConst<uint8_t> iv(width, height, channels, rowStride, static_cast<const uint8_t*>(in));
            if (single) ToneMappingImpl<uint8_t, float>(f.code, iv, ov, contrast, radius, epsilon);
            else ToneMappingImpl<uint8_t, double>(f.code, iv, ov, contrast, radius, epsilon);
        }
    });
}
