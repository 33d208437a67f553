// Colour through masks: the general colour blend, the text drawing's RGBA rule,
// the rectangle fill at an opacity and the fade mask.
#include <algorithm>
#include <cmath>

#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "compositing/row_kernels.h"
#include "core/library.h"
#include "core/buffers.h"
#include "core/rgerrors.h"

namespace Rastergem {

// Splits each value i into a source share i * a and a destination share i * (1 - a). The exact
// tables may be null, the byte tables may not. With a = 0.25, entry 200 gives 50 and 150. Each
// byte is cut on its own, so with a = 0.5 entry 255 gives 127 twice, which adds up to 254. The
// weight must lie in 0..1 for the shares to fit a byte.
void BlendColorIntoRow(double a, double* sourceExact, double* destinationExact, uint8_t* source, uint8_t* destination,
                       uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        const double s = i * a, d = i * (1.0 - a);
        if (sourceExact) sourceExact[i] = s;
        if (destinationExact) destinationExact[i] = d;
        source[i] = uint8_t(s);
        destination[i] = uint8_t(d);
    }
}

namespace {

// R, G, B, A of a colour word, flag 0x01 exchanging R and B.
struct Colour {
    uint8_t c[4];
    Colour(uint32_t word, uint32_t flags)
    {
        c[0] = uint8_t(word), c[1] = uint8_t(word >> 8), c[2] = uint8_t(word >> 16), c[3] = uint8_t(word >> 24);
        // Exchanging here once lets all the code below use the same channel order for the colour
        // as the image has.
        if (flags & 1) std::swap(c[0], c[2]);
    }
};

inline void BlendRGB(uint8_t* d, const Colour& k, uint32_t m)
{
    for (int i = 0; i < 3; ++i) d[i] = Blend255(d[i], k.c[i], m);
}

// The rule of the colour blend: the highest of the bits 0x40 .. 0x02 that is set.
uint32_t ColourRule(uint32_t flags)
{
    // With 0x06 set the answer is 0x04. Bit 0x01 is left out because it orders the channels and is
    // no rule.
    for (uint32_t bit = 0x40; bit >= 0x02; bit >>= 1)
        if (flags & bit) return bit;
    return 0;
}

}  // namespace

// The mask gives the weight of one colour for each pixel, and the rule decides what becomes of a
// fourth channel. One-channel images blend towards the colour's first byte; for three channels the
// rule has no effect.
bool AlphaBlendColorImpl(CRGImgOverlay& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                         uint32_t stride, const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight,
                         uint32_t maskStride, uint32_t colour, int32_t x, int32_t y, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    if (!image || !mask || !RowsFit(width, height, channels, stride) || !RowsFit(maskWidth, maskHeight, 1, maskStride))
        return FailOp(op, kRgBadParameter);
    // Other channel counts are accepted and leave the image alone, unlike the refused parameters
    // above.
    if (channels != 1 && channels != 3 && channels != 4) return true;
    const Colour k(colour, flags);
    const uint32_t rule = ColourRule(flags);
    const OverlapBox box = OverlapRect(PackPair(width, height), PackPair(maskWidth, maskHeight), PackPosition(x, y));
    if (box.Empty()) return true;
    const bool kernel = channels == 3 && IsSimdKernelAvailable(0);
    // Packed again from the ordered bytes, so the kernel gets red and blue already exchanged where
    // the flag asks for it.
    const uint32_t kernelColour = k.c[0] | uint32_t(k.c[1]) << 8 | uint32_t(k.c[2]) << 16;
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* p = image + uint64_t(v) * stride + uint64_t(box.left) * channels;
        const uint8_t* m = mask + uint64_t(v - y) * maskStride + uint64_t(box.left - x);
        if (kernel) {
            if (!BlendColorRowSSE41(op.code, p, m, box.Width(), kernelColour)) return false;
        } else {
            for (int64_t u = box.left; u < box.right; ++u, p += channels, ++m) {
                const uint32_t a = *m;
                if (channels == 1) {
                    // This rule stores the mask's value itself instead of the colour, and zeros in
                    // the mask leave the pixel.
                    if (rule == 0x40) {
                        if (a) *p = uint8_t(a);
                    } else {
                        *p = Blend255(*p, k.c[0], a);
                    }
                } else if (channels == 3) {
                    BlendRGB(p, k, a);
                } else {
                    // Rules 0x04 and 0x08 set the alpha only under a nonzero mask, to the colour's
                    // alpha or to the mask. Rule 0x10 overwrites all four bytes even where the
                    // mask is 0. The default leaves the alpha as it is.
                    switch (rule) {
                    case 0x02:
                        BlendRGB(p, k, a);
                        p[3] = Blend255(p[3], k.c[3], a);
                        break;
                    case 0x04:
                        BlendRGB(p, k, a);
                        if (a) p[3] = k.c[3];
                        break;
                    case 0x08:
                        BlendRGB(p, k, a);
                        if (a) p[3] = uint8_t(a);
                        break;
                    case 0x10:
                        p[0] = k.c[0], p[1] = k.c[1], p[2] = k.c[2], p[3] = uint8_t(a);
                        break;
                    case 0x20:
                        // Pixels that are fully transparent stay as they are. For the others the
                        // weight is the colour's share of the combined alpha: mask 128 on alpha
                        // 128 gives t = 63, s = 191 and a weight of 170. The alpha itself is not
                        // updated.
                        if (p[3]) {
                            const uint32_t t = (255 - a) * p[3] / 255, s = t + a;
                            BlendRGB(p, k, s ? a * 255 / s : 0);
                        }
                        break;
                    default: BlendRGB(p, k, a); break;
                    }
                }
            }
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// Bits are tried in the order 0x02, 0x08, 0x10. The first changes only the alpha, the second
// replaces colour and alpha even under a zero mask, and the last blends the colour but keeps the
// alpha, which otherwise takes the mask's value.
bool DrawMaskColorOnRGBA(CRGImgOverlay& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                         const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight, uint32_t maskStride,
                         uint32_t colour, int32_t x, int32_t y, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    if (!image || !mask || image == mask || !RowsFit(width, height, 4, stride) ||
        !RowsFit(maskWidth, maskHeight, 1, maskStride))
        return FailOp(op, kRgBadParameter);
    const Colour k(colour, flags);
    const OverlapBox box = OverlapRect(PackPair(width, height), PackPair(maskWidth, maskHeight), PackPosition(x, y));
    if (box.Empty()) return true;
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* p = image + uint64_t(v) * stride + uint64_t(box.left) * 4;
        const uint8_t* m = mask + uint64_t(v - y) * maskStride + uint64_t(box.left - x);
        for (int64_t u = box.left; u < box.right; ++u, p += 4, ++m) {
            const uint32_t a = *m;
            if (flags & 0x02) {
                if (a) p[3] = uint8_t(a);
            } else if (flags & 0x08) {
                p[0] = k.c[0], p[1] = k.c[1], p[2] = k.c[2], p[3] = uint8_t(a);
            } else if (a) {
                BlendRGB(p, k, a);
                if (!(flags & 0x10)) p[3] = uint8_t(a);
            }
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

bool FillTransparentRectImpl(CRGImgOverlay& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                             uint32_t stride, const int32_t* rect, uint32_t colour, double opacity, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    if (!image || !rect || (channels != 3 && channels != 4) || !RowsFit(width, height, channels, stride))
        return FailOp(op, kRgBadParameter);
    // The rectangle is left, top, right, bottom with the last two exclusive. Parts outside the
    // image are cut off, and a reversed or outlying rectangle gives empty loops and a success.
    const int64_t left = std::clamp<int64_t>(rect[0], 0, width), right = std::clamp<int64_t>(rect[2], 0, width);
    const int64_t top = std::clamp<int64_t>(rect[1], 0, height), bottom = std::clamp<int64_t>(rect[3], 0, height);
    // The opacity is clamped: beyond 0..1 the tables' bytes would wrap.
    const double o = ClampOpacity(opacity);
    double A[256], B[256];
    BuildOpacityTables<uint8_t>(o, A, B, nullptr, nullptr, 256);
    const Colour k(colour, flags);
    const uint8_t alpha = k.c[3];
    for (int64_t v = top; v < bottom; ++v) {
        uint8_t* p = image + uint64_t(v) * stride + uint64_t(left) * channels;
        for (int64_t u = left; u < right; ++u, p += channels) {
            // The two shares are added as doubles and cut only once, so 127.5 + 127.5 gives 255;
            // adding shares already cut to bytes would give 254.
            for (int c = 0; c < 3; ++c) p[c] = uint8_t(A[k.c[c]] + B[p[c]]);
            // Bit 0x02 keeps the alpha, 0x04 mixes it by the opacity like the colours, and with
            // neither the colour's alpha is stored whole, whatever the opacity.
            if (channels == 4 && !(flags & 0x02))
                p[3] = flags & 0x04 ? uint8_t(p[3] * (1.0 - o) + alpha * o) : alpha;
        }
        if (!ReportProgress(op.code, uint32_t(v), height)) return false;
    }
    return true;
}

// Writes a packed mask of width bytes to a row that rises from 0 at the edges to 255 inside.
bool MakeRectFadeMaskImpl(CRGImgOverlay& op, uint8_t* mask, uint32_t width, uint32_t height, double fraction)
{
    op.code = 0;
    // Written as a negated range so that a NaN fraction is refused as well.
    if (!mask || !(fraction > 0.0 && fraction < 0.5)) return FailOp(op, kRgBadParameter);
    // The border is measured from the height and used on all four sides. Height 40 at 0.25 gives n
    // = 10 and a step of 25.5, so distance 0 gives 0, 4 gives 102, 9 gives 229, and 10 or more
    // gives 255. If n comes out as 0 the whole mask is 255.
    const uint32_t n = uint32_t(height * fraction);
    const double step = n ? 255.0 / n : 0.0;
    for (uint32_t v = 0; v < height; ++v) {
        uint8_t* row = mask + uint64_t(v) * width;
        for (uint32_t u = 0; u < width; ++u) {
            // The distance to the nearest of the four edges, so corners follow whichever side is
            // closer.
            const uint32_t d = std::min(std::min(u, width - 1 - u), std::min(v, height - 1 - v));
            row[u] = d < n ? uint8_t(d * step) : 255;
        }
    }
    return true;
}

}  // namespace Rastergem
