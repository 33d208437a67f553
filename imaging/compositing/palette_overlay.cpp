// Overlays of 8-bit palette images onto palette, RGB and RGBA images, and of RGB
// images with an opacity, a colour key or HSL components; with their exports.
// Indices at or above a palette's entry count leave their pixel: the palettes are
// read only within their entries.
#include <algorithm>

#include "colour/colour_match.h"
#include "colour/converters.h"
#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "rastergem_compositing.h"

namespace Rastergem {

namespace {

// The overlap of the top image and a walk over its rows with the row pointers.
template <class Row>
bool EachRow(CRGImgOverlay& op, uint32_t W, uint32_t H, uint32_t w, uint32_t h, int32_t x, int32_t y, Row row)
{
    // Bottom and top sizes and the top's position reduce to one box in bottom coordinates, so the
    // callbacks need no bounds test of their own.
    const OverlapBox box = OverlapRect(PackPair(W, H), PackPair(w, h), PackPosition(x, y));
    // Signed 64-bit rows keep v - y exact when y is negative: with y = -5, bottom row 0 reads top
    // row 5.
    for (int64_t v = box.top; v < box.bottom; ++v) {
        // The callback gets the bottom row, the matching top row, the half-open column range in
        // the bottom and the top column that falls on its left end. With x = -3 and a left edge of
        // 0, that top column is 3. A false from the callback ends the walk at once.
        if (!row(uint64_t(v), uint64_t(v - y), box.left, box.right, box.left - x)) return false;
        // Progress is told after the row is written and counts from the top of the box, not of the
        // image. When the report returns false the walk stops, and the rows done so far stay
        // changed in the bottom image.
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// Tables of an opacity clamped to 0..1: A, B exact, C, D bytes.
struct Mix {
    // The top's byte indexes A or C and the bottom's byte indexes B or D, so a mixed channel costs
    // two lookups and an addition. Swapping the arguments of Exact or Bytes would swap the weights
    // of the two images.
    double A[256], B[256];
    uint8_t C[256], D[256];
    explicit Mix(double opacity) { BuildOpacityTables<uint8_t>(ClampOpacity(opacity), A, B, C, D, 256); }
    // The fractions are added before the cut to a byte: shares of 10.5 and 20.5 give 31.
    uint8_t Exact(uint32_t t, uint32_t d) const { return uint8_t(A[t] + B[d]); }
    // Both shares are whole bytes before they are added, so shares stored as 10 and 20 give 30
    // where Exact can reach 31. The two methods are therefore not interchangeable if results must
    // stay the same.
    uint8_t Bytes(uint32_t t, uint32_t d) const { return uint8_t(C[t] + D[d]); }
};

// A byte index can't reach past 255, so a larger count brings no further usable entries.
constexpr uint32_t kPaletteEntries = 256;
// A count of 300 becomes 256 and a count of 16 stays 16. The result is both the size given to the
// colour matcher and the limit for the index tests.
inline uint32_t Entries(uint32_t count) { return std::min(count, kPaletteEntries); }

}  // namespace

// Blends in colour space but stores indices: both pixels are looked up, mixed by opacity, and the
// mix is turned back into the nearest entry of the bottom's palette. The bottom is changed in
// place and its palette stays as it is. Bit 1 of flags switches on the transparent index here,
// while Overlay8BitOnImageImpl uses the same bit for the byte tables.
bool Overlay8BitImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                     uint32_t count, const RGBQuad* palette, const uint8_t* top, uint32_t topWidth,
                     uint32_t topHeight, uint32_t topStride, const RGBQuad* topPalette, int32_t x, int32_t y,
                     double opacity, uint32_t transparent, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    // A count of 0 is refused because there would be no entry to match against. All these tests
    // come before the tables and the matcher are built, so a refused call leaves the bottom
    // unchanged.
    if (!bottom || !top || !palette || top == bottom || count == 0 || !RowsFit(width, height, 1, stride) ||
        !RowsFit(topWidth, topHeight, 1, topStride))
        return FailOp(op, kRgBadParameter);
    const Mix mix(opacity);
    const uint32_t n = Entries(count);
    // A null top palette is allowed and means that both images share the bottom's entries. A
    // palette passed for the top comes without a count, so it must have an entry for each index
    // that the top uses.
    const RGBQuad* tp = topPalette ? topPalette : palette;
    CRGImgColorMatch matcher;
    // The matcher has to know the palette before the walk starts. It gets n entries, the same
    // limit that the index test in the loop applies.
    matcher.SetPalette(palette, n);
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        uint8_t* b = bottom + v * stride;
        // tl is a column in the top image, so the pointer starts at the first top pixel inside the
        // overlap and then moves in step with u.
        const uint8_t* t = top + tv * topStride + tl;
        for (int64_t u = l; u < r; ++u, ++t) {
            // The index is compared with the full 32-bit value, so a transparent value above 255
            // matches no pixel. Without the flag the value is ignored.
            if ((flags & 1) && *t == transparent) continue;
            // Without a palette of its own the top reads the bottom's, within its count.
            if (b[u] >= n || (!topPalette && *t >= n)) continue;
            const RGBQuad& T = tp[*t];
            const RGBQuad& B = palette[b[u]];
            // The mix of two palette colours is seldom a palette entry itself, so the stored
            // result is the matcher's choice for it. Repeated overlays therefore add up matching
            // errors as well as blending.
            b[u] = matcher.FindClosestColor(mix.Bytes(T.red, B.red), mix.Bytes(T.green, B.green),
                                            mix.Bytes(T.blue, B.blue));
        }
        return true;
    });
}

// Palette indices become colours and are mixed straight into a 3- or 4-channel bottom, so no
// colour matching is needed. Flag bits: 1 takes the byte tables instead of the exact ones, 2
// stores blue first, 4 skips the transparent index. The palette has no count, so it must cover
// each index used by the top.
bool Overlay8BitOnImageImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                            uint32_t topStride, const RGBQuad* palette, int32_t x, int32_t y, double opacity,
                            uint32_t transparent, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || !palette || top == bottom || (channels != 3 && channels != 4) ||
        !RowsFit(width, height, channels, stride) || !RowsFit(topWidth, topHeight, 1, topStride))
        return FailOp(op, kRgBadParameter);
    const Mix mix(opacity);
    const bool bytes = flags & 1, bgr = flags & 2;
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        // d starts at column l of the bottom and t at its partner in the top. They advance by
        // different steps, channels bytes against one, so the loop has to move both even for
        // skipped pixels, which is why this is done in the loop header.
        uint8_t* d = bottom + v * stride + uint64_t(l) * channels;
        const uint8_t* t = top + tv * topStride + tl;
        for (int64_t u = l; u < r; ++u, ++t, d += channels) {
            if ((flags & 4) && *t == transparent) continue;
            const RGBQuad& P = palette[*t];
            // The colour is put into the bottom's channel order first, so the mixing loop can pair
            // p[k] with d[k] without knowing about BGR.
            const uint8_t p[3] = {bgr ? P.blue : P.red, P.green, bgr ? P.red : P.blue};
            // The loop ends at three channels: the fourth byte of a 4-channel bottom keeps its
            // value.
            for (int k = 0; k < 3; ++k) d[k] = bytes ? mix.Bytes(p[k], d[k]) : mix.Exact(p[k], d[k]);
        }
        return true;
    });
}

// Replaces pixels instead of blending them, and uses the alpha byte to mark what is transparent.
// Bits 2 and 4 of flags mean the same as in Overlay8BitOnImageImpl; bits 0x08 and 0x10 decide what
// happens to the alpha and the colour of a transparent pixel.
bool Overlay8BitTransIdxOnRGBAImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height,
                                   uint32_t stride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                   uint32_t topStride, const RGBQuad* palette, int32_t x, int32_t y,
                                   uint32_t transparent, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    // The palette is read for every pixel that takes a colour: null is refused.
    if (!bottom || !top || !palette || bottom == top || !RowsFit(width, height, 4, stride) ||
        !RowsFit(topWidth, topHeight, 1, topStride))
        return FailOp(op, kRgBadParameter);
    const bool bgr = flags & 2;
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        uint8_t* d = bottom + v * stride + uint64_t(l) * 4;
        const uint8_t* t = top + tv * topStride + tl;
        for (int64_t u = l; u < r; ++u, ++t, d += 4) {
            const RGBQuad& P = palette[*t];
            // Without bit 4 no pixel counts as clear, so the whole overlap gets palette colours
            // with alpha 255 and bits 0x08 and 0x10 have no effect.
            const bool clear = (flags & 4) && *t == transparent;
            // For a transparent pixel, flags 0x04 keeps the colour and sets alpha 0, 0x0C leaves
            // all four bytes alone, 0x14 writes the palette colour with alpha 0, and 0x1C writes
            // the colour but keeps the alpha.
            if (!clear || (flags & 0x10)) {
                d[0] = bgr ? P.blue : P.red, d[1] = P.green, d[2] = bgr ? P.red : P.blue;
            }
            // Opaque pixels get full alpha whatever the bottom had. The two branches are
            // exclusive, so alpha is written once at most.
            if (!clear) d[3] = 255;
            else if (!(flags & 0x08)) d[3] = 0;
        }
        return true;
    });
}

// Works like Overlay8BitImpl, except that the weight comes from each top entry's reserved byte
// instead of one opacity, and that one palette serves both images. There is no transparent index:
// an entry is made transparent through its reserved byte.
bool OverlayImage8BitAlphaImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                               const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                               int32_t x, int32_t y, uint32_t count, const RGBQuad* palette)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || !palette || top == bottom || count == 0 || !RowsFit(width, height, 1, stride) ||
        !RowsFit(topWidth, topHeight, 1, topStride))
        return FailOp(op, kRgBadParameter);
    const uint32_t n = Entries(count);
    CRGImgColorMatch matcher;
    // Fixed for the whole walk: the bottom's indices change, its palette does not, so one matcher
    // can serve all rows.
    matcher.SetPalette(palette, n);
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        uint8_t* b = bottom + v * stride;
        const uint8_t* t = top + tv * topStride + tl;
        for (int64_t u = l; u < r; ++u, ++t) {
            // Both indices refer to the shared palette, so both are held against the same n. With
            // a count of 16, a top index of 20 leaves the bottom pixel as it was.
            if (b[u] >= n || *t >= n) continue;
            const RGBQuad& T = palette[*t];
            const RGBQuad& B = palette[b[u]];
            // The reserved byte of the top's entry is the weight, from 0 to 255; the bottom
            // entry's reserved byte plays no part in the result.
            const uint32_t a = T.reserved;
            b[u] = matcher.FindClosestColor(Blend255(B.red, T.red, a), Blend255(B.green, T.green, a),
                                            Blend255(B.blue, T.blue, a));
        }
        return true;
    });
}

// The same per-entry weight as in OverlayImage8BitAlphaImpl, blended directly into RGB bytes, so
// neither a matcher nor a count is needed. The palette must have an entry for each index in the
// top. Blue-first order is bit 1 of flags here, not bit 2 as in the other two functions that put
// palette images on colour images.
bool OverlayImage8BitAlphaOnRGBImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height,
                                    uint32_t stride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                    uint32_t topStride, const RGBQuad* palette, int32_t x, int32_t y, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || !palette || top == bottom || !RowsFit(width, height, 3, stride) ||
        !RowsFit(topWidth, topHeight, 1, topStride))
        return FailOp(op, kRgBadParameter);
    const bool bgr = flags & 1;
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        uint8_t* d = bottom + v * stride + uint64_t(l) * 3;
        const uint8_t* t = top + tv * topStride + tl;
        for (int64_t u = l; u < r; ++u, ++t, d += 3) {
            const RGBQuad& P = palette[*t];
            // One weight serves all three channels of the pixel, each blended with the bottom's
            // own byte.
            const uint32_t a = P.reserved;
            d[0] = Blend255(d[0], bgr ? P.blue : P.red, a);
            d[1] = Blend255(d[1], P.green, a);
            d[2] = Blend255(d[2], bgr ? P.red : P.blue, a);
        }
        return true;
    });
}

// Mixes a 3-channel top into a 4-channel bottom and leaves the bottom's alpha alone. There is no
// channel swap: byte k goes to byte k, so both images must use the same colour order.
bool OverlayRGBOnRGBAImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                          const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                          int32_t y, double opacity)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || bottom == top || !RowsFit(width, height, 4, stride) ||
        !RowsFit(topWidth, topHeight, 3, topStride))
        return FailOp(op, kRgBadParameter);
    // At exactly 1.0 the top's bytes are copied without the tables. The test uses the opacity as
    // given, so 1.5 does not copy but goes through tables built for the clamped value.
    const bool copy = opacity == 1.0;
    const Mix mix(opacity);  // clamped: beyond 0..1 the bytes would wrap
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        uint8_t* d = bottom + v * stride + uint64_t(l) * 4;
        // The top column counts pixels, hence the factor 3; the bottom's column takes a factor of
        // 4.
        const uint8_t* t = top + tv * topStride + uint64_t(tl) * 3;
        for (int64_t u = l; u < r; ++u, t += 3, d += 4)
            for (int k = 0; k < 3; ++k) d[k] = copy ? t[k] : mix.Exact(t[k], d[k]);
        return true;
    });
}

// Draws the top except where it lies on or near a key colour. Flag bits: 1 takes the byte tables,
// 2 swaps the key's outer channels, 4 and 8 give the bottom and the top four channels. A fourth
// channel on either side is neither read nor written.
bool OverlayRGBTransImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                         const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                         int32_t y, double opacity, uint32_t colour, uint32_t tolerance, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    // The two pixel sizes are independent, so all four pairings work. They have to be known before
    // the row checks that use them.
    const uint32_t bs = flags & 4 ? 4 : 3, ts = flags & 8 ? 4 : 3;
    if (!bottom || !top || bottom == top || !RowsFit(width, height, bs, stride) ||
        !RowsFit(topWidth, topHeight, ts, topStride))
        return FailOp(op, kRgBadParameter);
    const Mix mix(opacity);
    // The lowest byte of the key is compared with the first byte of a pixel: 0x0000FF becomes 255,
    // 0, 0.
    int32_t k[3] = {int32_t(colour & 255), int32_t((colour >> 8) & 255), int32_t((colour >> 16) & 255)};
    // Only the key is swapped. The pixels are mixed byte by byte in their stored order, so both
    // images must still agree on it.
    if (flags & 2) std::swap(k[0], k[2]);
    const bool bytes = flags & 1;
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        uint8_t* d = bottom + v * stride + uint64_t(l) * bs;
        const uint8_t* t = top + tv * topStride + uint64_t(tl) * ts;
        for (int64_t u = l; u < r; ++u, t += ts, d += bs) {
            // Signed differences are needed since a key byte can be below the pixel's. The sum of
            // their squares is 3 * 255 * 255 = 195075 at most, far within 32 bits.
            const int32_t e0 = k[0] - t[0], e1 = k[1] - t[1], e2 = k[2] - t[2];
            if (!e0 && !e1 && !e2) continue;
            // Tolerance is a squared distance. With a white key and a tolerance of 2, the pixel
            // 254, 254, 255 has distance 2 and is skipped, while 254, 254, 254 has distance 3 and
            // is drawn. A tolerance of 0 leaves just the exact match above.
            if (tolerance && uint32_t(e0 * e0 + e1 * e1 + e2 * e2) <= tolerance) continue;
            for (int c = 0; c < 3; ++c) d[c] = bytes ? mix.Bytes(t[c], d[c]) : mix.Exact(t[c], d[c]);
        }
        return true;
    });
}

// Takes hue, saturation or lightness from the top and the rest from the bottom. Mode 0 replaces
// hue, 1 saturation, 2 both of these, 3 lightness. Both images share one channel count, and a
// fourth channel is ignored in the top and kept in the bottom.
bool OverlayImageColorImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                           uint32_t topStride, int32_t x, int32_t y, uint32_t mode)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || bottom == top || (channels != 3 && channels != 4) ||
        !RowsFit(width, height, channels, stride) || !RowsFit(topWidth, topHeight, channels, topStride))
        return FailOp(op, kRgBadParameter);
    const OverlapBox box = OverlapRect(PackPair(width, height), PackPair(topWidth, topHeight), PackPosition(x, y));
    // This comes before the mode test, so images that don't overlap succeed with any mode, even
    // one above 3.
    if (box.Empty()) return true;
    if (mode > 3) return FailOp(op, kRgBadParameter);
    // The converters hold for the whole walk and go through doubles, so the components that are
    // kept are not rounded to bytes between the two conversions.
    const CRGColorConversion::Conv_RGB_byte_To_HSL_dbl toHsl;
    const CRGColorConversion::Conv_HSL_dbl_To_RGB_byte toRgb;
    return EachRow(op, width, height, topWidth, topHeight, x, y, [&](uint64_t v, uint64_t tv, int64_t l, int64_t r,
                                                                     int64_t tl) {
        uint8_t* d = bottom + v * stride + uint64_t(l) * channels;
        const uint8_t* t = top + tv * topStride + uint64_t(tl) * channels;
        for (int64_t u = l; u < r; ++u, t += channels, d += channels) {
            double bh, bsat, bl, th, tsat, tl2;
            // Byte 0 is passed as the first colour component of both pixels, so the two images
            // have to be in the order the converter expects.
            toHsl.Convert(d[0], d[1], d[2], &bh, &bsat, &bl);
            toHsl.Convert(t[0], t[1], t[2], &th, &tsat, &tl2);
            // The bottom's components are overwritten in place and then converted back, so a
            // component that the mode doesn't name stays the bottom's own. Mode 2 passes both this
            // test and the next.
            if (mode == 0 || mode == 2) bh = th;
            if (mode == 1 || mode == 2) bsat = tsat;
            if (mode == 3) bl = tl2;
            toRgb.Convert(bh, bsat, bl, &d[0], &d[1], &d[2]);
        }
        return true;
    });
}

}  // namespace Rastergem

using namespace Rastergem;

namespace {
// Each exported call gets its own operation record. Its code is copied out after the
// implementation returns, on success and failure alike, so that the export frame sees the reason
// along with the result.
template <class Impl>
RGBOOL Export(const char* name, Impl impl)
{
    return RunCompositingExport(name, [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok = impl(op);
        code = op.code;
        return ok;
    });
}
// The bytes are viewed in place as RGBQuad entries, with no copy. A null pointer stays null, which
// the null tests and the optional top palette rely on.
const RGBQuad* Quads(const uint8_t* p) { return reinterpret_cast<const RGBQuad*>(p); }
}  // namespace

// topPalette may be null, and the top then uses the bottom's palette; palette itself may not.
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay8Bit(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                          uint32_t count, const uint8_t* palette, const uint8_t* top,
                                          uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                                          const uint8_t* topPalette, int32_t x, int32_t y, double opacity,
                                          uint32_t transparent, uint32_t flags)
{
    return Export("rg6_Overlay8Bit", [&](CRGImgOverlay& op) {
        return Overlay8BitImpl(op, bottom, width, height, stride, count, Quads(palette), top, topWidth, topHeight,
                               topStride, Quads(topPalette), x, y, opacity, transparent, flags);
    });
}

// The palette is a flat byte array of entries in RGBQuad's layout, whatever the colour order of
// the bottom image. The order for the output is chosen by flags.
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay8BitOnImage(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                 uint32_t topHeight, uint32_t topStride, const uint8_t* palette,
                                                 int32_t x, int32_t y, double opacity, uint32_t transparent,
                                                 uint32_t flags)
{
    return Export("rg6_Overlay8BitOnImage", [&](CRGImgOverlay& op) {
        return Overlay8BitOnImageImpl(op, bottom, width, height, channels, stride, top, topWidth, topHeight, topStride,
                                      Quads(palette), x, y, opacity, transparent, flags);
    });
}

// Takes no opacity, since pixels are replaced and not mixed.
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay8BitTransIdxOnRGBA(uint8_t* bottom, uint32_t width, uint32_t height,
                                                        uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                        uint32_t topHeight, uint32_t topStride, const uint8_t* palette,
                                                        int32_t x, int32_t y, uint32_t transparent, uint32_t flags)
{
    return Export("rg6_Overlay8BitTransIdxOnRGBA", [&](CRGImgOverlay& op) {
        return Overlay8BitTransIdxOnRGBAImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride,
                                             Quads(palette), x, y, transparent, flags);
    });
}

// No flags and no opacity: the weights travel in the palette's reserved bytes, and count limits
// the indices of both images.
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImage8BitAlpha(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                    const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                    uint32_t topStride, int32_t x, int32_t y, uint32_t count,
                                                    const uint8_t* palette)
{
    return Export("rg6_OverlayImage8BitAlpha", [&](CRGImgOverlay& op) {
        return OverlayImage8BitAlphaImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, x, y,
                                         count, Quads(palette));
    });
}

// Position and flags follow the palette here, while the export above has the position before the
// count and palette.
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImage8BitAlphaOnRGB(uint8_t* bottom, uint32_t width, uint32_t height,
                                                         uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                         uint32_t topHeight, uint32_t topStride,
                                                         const uint8_t* palette, int32_t x, int32_t y, uint32_t flags)
{
    return Export("rg6_OverlayImage8BitAlphaOnRGB", [&](CRGImgOverlay& op) {
        return OverlayImage8BitAlphaOnRGBImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride,
                                              Quads(palette), x, y, flags);
    });
}

// The last argument has no name and is ignored, so its value does not change the result.
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayRGBOnRGBA(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                               const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                               uint32_t topStride, int32_t x, int32_t y, double opacity, uint32_t)
{
    return Export("rg6_OverlayRGBOnRGBA", [&](CRGImgOverlay& op) {
        return OverlayRGBOnRGBAImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, x, y,
                                    opacity);
    });
}

// colour, tolerance and flags go on unchanged; lineOpacity in the scribble effect reaches the same
// implementation directly, without this export.
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayRGBTrans(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                              const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                              uint32_t topStride, int32_t x, int32_t y, double opacity,
                                              uint32_t colour, uint32_t tolerance, uint32_t flags)
{
    return Export("rg6_OverlayRGBTrans", [&](CRGImgOverlay& op) {
        return OverlayRGBTransImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, x, y,
                                   opacity, colour, tolerance, flags);
    });
}

// The double and the last integer are accepted and ignored: the chosen component is replaced in
// full.
RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImageColor(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                                uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y, double,
                                                uint32_t mode, uint32_t)
{
    return Export("rg6_OverlayImageColor", [&](CRGImgOverlay& op) {
        return OverlayImageColorImpl(op, bottom, width, height, channels, stride, top, topWidth, topHeight, topStride,
                                     x, y, mode);
    });
}
