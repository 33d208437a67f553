// Compositing operations that the core calls: the operation object, the solid
// colour blended by an image's own alpha and the SSSE3 RGBA row splitter.
#pragma once

#include <cstdint>

namespace Rastergem {

// The compositing family's operation object: only the outcome of the operation.
struct CRGImgOverlay {
    CRGImgOverlay() = default;
    uint32_t code = 0;
};

// A core's failure: the code on the operation, false to the caller.
inline bool FailOp(CRGImgOverlay& op, uint32_t code)
{
    op.code = code;
    return false;
}

// blend(b, t, a) = floor((b x (255 - a) + t x a) / 255), the family's one division by 255.
inline uint8_t Blend255(uint32_t b, uint32_t t, uint32_t a) { return uint8_t((b * (255 - a) + t * a) / 255); }

// Every RGBA pixel: channels 0..2 move towards the colour (byte 0 first; flags bit 0
// exchanges bytes 0 and 2 of the colour) by the pixel's alpha; the alpha stays.
bool AlphaBlendSolidColorImpl(CRGImgOverlay& op, uint8_t* rgba, uint32_t width, uint32_t height, uint32_t stride,
                              uint32_t colour, uint32_t flags);

// Bytes 0..2 of count RGBA pixels to rgb (may be null), byte 3 to alpha (may be null).
// Callers use it only when IsSimdKernelAvailable(1) holds.
bool SplitRGBARowSSSE3(uint32_t& code, const uint8_t* rgba, uint8_t* rgb, uint8_t* alpha, uint32_t count);

// One packed DIB onto another (see _rg6_OverlayDIBOnDIB); the bottom is changed in place.
bool OverlayDIBOnDIBImpl(CRGImgOverlay& op, void* bottom, const void* top, int32_t x, int32_t y, uint32_t flags,
                         double opacity);

// A palette image (one index a byte) onto a 3- or 4-channel image at an opacity; flags
// bit 0 skips the transparent index. The effects reach it without the export frame.
struct RGBQuad;
bool Overlay8BitOnImageImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                            uint32_t topStride, const RGBQuad* palette, int32_t x, int32_t y, double opacity,
                            uint32_t transparent, uint32_t flags);
// RGB onto RGB at an opacity, top colours within tolerance of the transparent colour skipped.
bool OverlayRGBTransImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                         const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                         int32_t y, double opacity, uint32_t colour, uint32_t tolerance, uint32_t flags);

}  // namespace Rastergem

namespace Rastergem {

template <class T>
class CRGImgBufBase;

// Opacity tables of the fills: source[i] = trunc(i x a), destination[i] = trunc(i x (1 - a))
// (the doubles before truncation into the two double tables, which may be null).
void BlendColorIntoRow(double a, double* sourceExact, double* destinationExact, uint8_t* source, uint8_t* destination,
                       uint32_t n);

// Blends a colour into an image through an 8-bit mask whose top-left corner sits at
// (x, y), clipped to the image, by the rule of the highest flag bit of 0x40 .. 0x02
// (flag 0x01 exchanges R and B). 1, 3 and 4 channels are processed; other counts
// succeed unchanged.
bool AlphaBlendColorImpl(CRGImgOverlay& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                         uint32_t stride, const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight,
                         uint32_t maskStride, uint32_t colour, int32_t x, int32_t y, uint32_t flags);
// A colour through a mask onto an RGBA image with text drawing's alpha rules:
// 0x02 alpha only, 0x08 colour and mask as alpha everywhere, 0x10 keep the alpha,
// otherwise blend and take the mask as alpha.
bool DrawMaskColorOnRGBA(CRGImgOverlay& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                         const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight, uint32_t maskStride,
                         uint32_t colour, int32_t x, int32_t y, uint32_t flags);
// A colour over a rectangle {left, top, right, bottom} at an opacity (clamped to 0..1).
bool FillTransparentRectImpl(CRGImgOverlay& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                             uint32_t stride, const int32_t* rect, uint32_t colour, double opacity, uint32_t flags);
// A width x height mask rising from 0 at the border to 255 over height x fraction pixels.
bool MakeRectFadeMaskImpl(CRGImgOverlay& op, uint8_t* mask, uint32_t width, uint32_t height, double fraction);

// An 8-bit RGBA image (top) over an RGB or RGBA image (bottom) at (x, y), clipped to the
// bottom, weighted by its alpha and the opacity (1.0 exactly: the alpha alone). Alpha
// modes 1 take, 2 maximum, 3 add, 4 over, 5 union; others keep the bottom alpha. In row
// bands on the pool unless flags bit 0x100000 is set.
bool AlphaBlendRGBAImpl(CRGImgOverlay& op, CRGImgBufBase<unsigned char>& bottom,
                        const CRGImgBufBase<unsigned char>& top, int32_t x, int32_t y, double opacity,
                        uint32_t alphaMode, uint32_t flags);

}  // namespace Rastergem
