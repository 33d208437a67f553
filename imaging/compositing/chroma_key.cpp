// Chroma key: the key constants, the mask and overlay cores on rows or row bands,
// their launchers and exports. Conversions to and from YCbCr in doubles with the
// JPEG constants; everything per pixel after that in integers.
#include "compositing/chroma_key.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "compositing/compositing_frame.h"
#include "rastergem_compositing.h"

namespace Rastergem {

namespace {

// Keys RGB images against one colour by turning each pixel's chroma into the key's own axes, x
// along the key and z across it, and grading how deep it lies in a wedge around x. ChromaKeySetup
// reduces the key to a few 8-bit constants, Classify applies them to one pixel, and the two cores
// write mask bytes or a blend over the background. The Impl functions run the cores over row
// bands, and the exports wrap raw pointers and pass back the error code. A core checks its
// buffers, then the area, then the key, so an empty area succeeds even with a grey key.
constexpr double kPi = 3.14159265358979323846;

inline int32_t Tdiv(int64_t a, int64_t n) { return int32_t(a / n); }  // C++ division truncates toward zero
inline int32_t Clamp8(int32_t v) { return std::min(std::max(v, -128), 127); }

struct Ycc {
    int32_t y, cb, cr;
};

Ycc ToYcc(uint32_t r, uint32_t g, uint32_t b)
{
    // Each result is truncated, not rounded. The chroma weights of either sign add to 0.5, so Cb
    // and Cr stay within -127.5..127.5 and fit int8_t: pure blue gives Cb 127.
    const double Y = (0.299 * r + 0.587 * g) + 0.114 * b;
    const double Cb = 0.5 * b - (0.1687 * r + 0.3313 * g);
    const double Cr = (0.5 * r - 0.4187 * g) - 0.0813 * b;
    return {int32_t(uint8_t(Y)), int32_t(int8_t(std::trunc(Cb))), int32_t(int8_t(std::trunc(Cr)))};
}

// The limits come before the cast because a double outside the range of uint8_t has no defined
// conversion. Fractions are dropped: 254.9 becomes 254.
inline uint8_t Byte(double v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

void FromYcc(int32_t Y, int32_t Cb, int32_t Cr, uint8_t* rgb)
{
    rgb[0] = Byte(Y + 1.402 * Cr);
    rgb[1] = Byte((Y - 0.71414 * Cr) - 0.34414 * Cb);
    rgb[2] = Byte(Y + 1.772 * Cb);
}

// Where a pixel's rotated chroma lies: foreground, or the key region with its share.
struct Keyed {
    bool foreground;
    // w is the distance along x from the wedge's edge to the pixel, and x2 the edge's own x at
    // this z, with the sign of z. For foreground only z is filled in, so callers test that flag
    // first.
    int32_t alpha, w, x2, z;
};

Keyed Classify(const CRGImgChroma& k, int32_t cb, int32_t cr, uint64_t radius2)
{
    // cbKey and crKey hold the key's direction scaled by 127, so this pair of lines rotates the
    // chroma onto the key's axis. For pure green they are -78 and -99, and a green pixel with
    // chroma (-84, -106) gets x 133 and z 0.
    const int32_t x = Tdiv(int64_t(cb) * k.cbKey + int64_t(cr) * k.crKey, 128);
    const int32_t z = Tdiv(int64_t(cr) * k.cbKey - int64_t(cb) * k.crKey, 128);
    // A negative x makes the limit 0 or less, so such a pixel is foreground whenever z is not 0. A
    // pixel without chroma has x and z 0 and goes on to the key branch with w 0.
    if (std::abs(z) > Tdiv(int64_t(k.tg) * x, 16)) return {true, 0, 0, 0, z};
    // tg and ctg are tangent and cotangent scaled by 15 but divided by 16, so their product never
    // exceeds 225 of 256. That keeps |x2| at or below a positive x, and w from going negative
    // there.
    const int32_t x2 = Tdiv(int64_t(k.ctg) * z, 16), w = x - std::abs(x2);
    int32_t alpha = std::min(std::max(Tdiv(int64_t(k.oneOverKc) * w, 2), 0), 255);
    // Squared distance from the key point (kg, 0). The cap at 65535 means a radius of 256 or more
    // gives every pixel of the wedge the full share.
    const int64_t d2 = std::min<int64_t>(int64_t(z) * z + int64_t(x - k.kg) * (x - k.kg), 65535);
    if (uint64_t(d2) < radius2) alpha = 255;
    return {false, alpha, w, x2, z};
}

bool Fail(CRGImgChroma& c, uint32_t code)
{
    c.code = code;
    return false;
}

// A single row never steps by its stride, so its stride is not tested. The product is taken in 64
// bits so that a large width cannot wrap and pass.
bool RowsFit(const CRGImgBufBase<uint8_t>& v) { return v.height <= 1 || v.stride >= uint64_t(v.width) * v.channels; }

bool ChromaKeyMaskCore(CRGImgChroma& chroma, const CRGImgBufBase<uint8_t>& image, CRGImgBufBase<uint8_t>& mask,
                       uint32_t keyColour, double angle, uint32_t radius, const JobRect* band)
{
    chroma.code = 0;
    const uint8_t* src = image.ConstPixels();
    uint8_t* dst = mask.Pixels();
    // The mask may be larger than the image; only the part covered by the image is written.
    if (!src || !dst || image.channels != 3 || mask.channels != 1 || !RowsFit(image) || !RowsFit(mask) ||
        mask.width < image.width || mask.height < image.height)
        return Fail(chroma, kRgBadParameter);
    const OverlapBox area{0, 0, image.width, image.height};
    if (area.Empty()) return true;
    OverlapBox box;
    if (!IntersectBand(area, band, box)) return Fail(chroma, kRgBadParameter);
    if (!ChromaKeySetup(chroma, keyColour, angle)) return false;
    const uint64_t radius2 = uint64_t(radius) * radius;  // 64 bits: radii above 46340 pass 32
    for (int64_t v = box.top; v < box.bottom; ++v) {
        const uint8_t* p = src + uint64_t(v) * image.stride + uint64_t(box.left) * 3;
        uint8_t* m = dst + uint64_t(v) * mask.stride + uint64_t(box.left);
        for (int64_t u = box.left; u < box.right; ++u, p += 3, ++m) {
            const Ycc c = ToYcc(p[0], p[1], p[2]);
            const Keyed k = Classify(chroma, c.cb, c.cr, radius2);
            *m = k.foreground ? 0 : uint8_t(k.alpha);
        }
    }
    return true;
}

bool ChromaKeyOverlayCore(CRGImgChroma& chroma, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                          int32_t x, int32_t y, uint32_t keyColour, double angle, uint32_t radius, const JobRect* band)
{
    chroma.code = 0;
    uint8_t* dst = bottom.Pixels();
    const uint8_t* src = top.ConstPixels();
    if (!dst || !src || bottom.channels != 3 || top.channels != 3 || !RowsFit(bottom) || !RowsFit(top))
        return Fail(chroma, kRgBadParameter);
    const OverlapBox area =
        OverlapRect(PackPair(bottom.width, bottom.height), PackPair(top.width, top.height), PackPosition(x, y));
    if (area.Empty()) return true;
    OverlapBox box;
    if (!IntersectBand(area, band, box)) return Fail(chroma, kRgBadParameter);
    if (!ChromaKeySetup(chroma, keyColour, angle)) return false;
    const uint64_t radius2 = uint64_t(radius) * radius;
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* d = dst + uint64_t(v) * bottom.stride + uint64_t(box.left) * 3;
        // v and u run in bottom coordinates, so the top's position is subtracted: with y at -5,
        // bottom row 0 reads top row 5.
        const uint8_t* t = src + uint64_t(v - y) * top.stride + uint64_t(box.left - x) * 3;
        for (int64_t u = box.left; u < box.right; ++u, d += 3, t += 3) {
            const Ycc tc = ToYcc(t[0], t[1], t[2]);
            const Keyed k = Classify(chroma, tc.cb, tc.cr, radius2);
            if (k.foreground) {
                // Foreground also passes through the truncated conversion instead of being copied:
                // (255, 0, 0) over a green key arrives as (254, 0, 0).
                FromYcc(tc.y, tc.cb, tc.cr, d);
                continue;
            }
            const Ycc bc = ToYcc(d[0], d[1], d[2]);
            const int32_t a = k.alpha;
            // Takes the key's luma out in proportion to w. A pure green pixel on a green key has
            // luma 149, kfgy 16 and w 133, which leaves 16.
            const int32_t yfg = std::max(tc.y - std::min(Tdiv(int64_t(chroma.kfgy) * k.w, 16), 255), 0);
            // The weights add to 255 while the divisor is 256, so two equal lumas of 200 give 199.
            const int32_t Yo = std::min(Tdiv(int64_t(255 - a) * yfg + int64_t(a) * bc.y, 256), 255);
            const int32_t ax2 = std::abs(k.x2);
            // Rotates (|x2|, z) back to Cb and Cr. Using the edge's x in place of the pixel's own
            // removes the key's part of the chroma and keeps the rest; the background's chroma is
            // then added by its share.
            const int32_t x1 = Clamp8(Tdiv(int64_t(chroma.cbKey) * ax2 - int64_t(chroma.crKey) * k.z, 128));
            const int32_t y1 = Clamp8(Tdiv(int64_t(chroma.cbKey) * k.z + int64_t(chroma.crKey) * ax2, 128));
            FromYcc(Yo, Clamp8(x1 + Tdiv(int64_t(bc.cb) * a, 256)), Clamp8(y1 + Tdiv(int64_t(bc.cr) * a, 256)), d);
        }
    }
    return true;
}

}  // namespace

bool ChromaKeySetup(CRGImgChroma& chroma, uint32_t keyColour, double angle)
{
    const double R = keyColour & 255, G = (keyColour >> 8) & 255, B = (keyColour >> 16) & 255;
    const double kY = (0.299 * R + 0.587 * G) + 0.114 * B;
    const double kCb = 0.5 * B - (0.1687 * R + 0.3313 * G);
    const double kCr = (0.5 * R - 0.4187 * G) - 0.0813 * B;
    const double L = std::sqrt(kCr * kCr + kCb * kCb);
    // A grey key has no chroma direction: every constant below would divide by its
    // length, which is 0 or, through the rounding of the weights, next to it.
    if ((R == G && G == B) || !(L > 0.0)) return Fail(chroma, kRgBadParameter);
    // The upper limit keeps the tangent finite and positive.
    const double theta = angle > 0.0 ? std::min(angle, 89.9) : 0.0;  // NaN as 0
    chroma.keyColour = keyColour;
    chroma.cbKey = int8_t(std::trunc(kCb / L * 127));
    chroma.crKey = int8_t(std::trunc(kCr / L * 127));
    const double t = std::tan(theta * kPi / 180);
    // At 30 degrees tg is 8 and ctg 25; an angle of 0 has no cotangent and takes the largest byte.
    chroma.tg = uint8_t(std::clamp(15 * t, 0.0, 255.0));
    chroma.ctg = t == 0.0 ? 255 : uint8_t(std::clamp(15 / t, 0.0, 255.0));
    // The low 8 bits of a value that is usually negative.
    chroma.oneOverKc = uint8_t(uint32_t(int32_t(std::trunc(510 / L - 255))));
    const float f = float(kY) * 15.0f;
    chroma.kfgy = uint8_t(std::clamp(double(f) / L, 0.0, 255.0));
    chroma.kg = int8_t(std::trunc(std::min(L, 127.0)));
    return true;
}

bool ChromaKeyMaskImpl(CRGImgChroma& chroma, const CRGImgBufBase<uint8_t>& image, CRGImgBufBase<uint8_t>& mask,
                       uint32_t keyColour, double angle, uint32_t radius, uint32_t flags)
{
    chroma.code = RunBandJobs(flags, image.width, image.height, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
        // Each band computes the constants in its own object, so jobs share no writable state. The
        // caller's object receives only the code; its key constants are not filled in here.
        CRGImgChroma local;
        ChromaKeyMaskCore(local, image, mask, keyColour, angle, radius, &band);
        return local.code;
    });
    return chroma.code == 0;
}

bool ChromaKeyOverlayImpl(CRGImgChroma& chroma, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                          int32_t x, int32_t y, uint32_t keyColour, double angle, uint32_t radius, uint32_t flags)
{
    const OverlapBox box =
        OverlapRect(PackPair(bottom.width, bottom.height), PackPair(top.width, top.height), PackPosition(x, y));
    // The pool decision looks at the top image's height, the split at the overlap's rows.
    chroma.code = RunBandJobs(flags, box.Width(), box.Height(), BandSplit::Rows, top.height,
                              [&](const JobRect& b) -> uint32_t {
                                  CRGImgChroma local;
                                  // Bands count from the overlap's corner, the core from the
                                  // bottom image's: with the overlap starting at row 20, band rows
                                  // 0..8 become 20..28.
                                  const JobRect moved{uint32_t(b.left + box.left), uint32_t(b.top + box.top),
                                                      uint32_t(b.right + box.left), uint32_t(b.bottom + box.top)};
                                  // An empty overlap goes in without a band, and the core returns
                                  // true on it once the buffers have passed.
                                  ChromaKeyOverlayCore(local, bottom, top, x, y, keyColour, angle, radius,
                                                       box.Empty() ? nullptr : &moved);
                                  return local.code;
                              });
    return chroma.code == 0;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_ChromaKeyGetMask(const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                               uint8_t* mask, uint32_t maskStride, uint32_t keyColour, double angle,
                                               uint32_t radius, uint32_t flags)
{
    return RunCompositingExport("rg6_ChromaKeyGetMask", [&](uint32_t& code) {
        CRGImgChroma chroma;
        CRGImgBufExternConst<uint8_t> in(width, height, 3, stride, image);
        CRGImgBufExtern<uint8_t> out(width, height, 1, maskStride, mask);
        const bool ok = ChromaKeyMaskImpl(chroma, in, out, keyColour, angle, radius, flags & 0x100000);
        code = chroma.code;
        return ok;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ChromaKeyOverlayRGB(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                  const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                  uint32_t topStride, int32_t x, int32_t y, uint32_t keyColour,
                                                  double angle, uint32_t radius, uint32_t flags)
{
    return RunCompositingExport("rg6_ChromaKeyOverlayRGB", [&](uint32_t& code) {
        CRGImgChroma chroma;
        CRGImgBufExtern<uint8_t> b(width, height, 3, stride, bottom);
        CRGImgBufExternConst<uint8_t> t(topWidth, topHeight, 3, topStride, top);
        const bool ok = ChromaKeyOverlayImpl(chroma, b, t, x, y, keyColour, angle, radius, flags & 0x100000);
        code = chroma.code;
        return ok;
    });
}
