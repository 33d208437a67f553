// Layer effects on 8-bit images: drop shadow, emboss, inner and outer glow, bevels.
#pragma once

#include <cstdint>

namespace Rastergem {

// The drop shadow's offsets, blur and canvas; positions of the image and the shadow
// on the canvas. valid is false when the softness gives no kernel.
struct DropShadowGeometry {
    bool valid = false;
    int64_t dx = 0, dy = 0, kernel = 0;
    double sigma = 0;
    int64_t canvasWidth = 0, canvasHeight = 0;
    int64_t imageX = 0, imageY = 0, shadowX = 0, shadowY = 0;
};
DropShadowGeometry DropShadowLayout(uint32_t width, uint32_t height, int32_t distance, int32_t softness,
                                    int32_t angle);

// canvas receives a zero-initialised global block the caller frees; flags 0x1 the
// shadow from the alpha (4 channels), 0x2 in that mode in the shadow colour.
bool DropShadowImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t stride, void** canvas, uint32_t* canvasWidth, uint32_t* canvasHeight, int32_t distance,
                    int32_t softness, uint32_t background, uint32_t shadow, int32_t angle, int32_t* imagePos,
                    int32_t* shadowPos, uint32_t flags);
// flags 0x1 brighten (shift 7), 0x2 every pixel with edge replication (else the ring is left).
bool EmbossRGBImpl(uint32_t& code, const uint8_t* bump, uint32_t width, uint32_t height, uint32_t bumpStride,
                   double azimuth, double elevation, uint32_t filterWidth, const uint8_t* texture,
                   uint32_t textureStride, uint8_t* out, uint32_t outStride, const uint8_t* mask, uint32_t maskStride,
                   uint32_t flags);
// trunc((i / 256)^(5/9) x 256 x opacity) for i = 0..255.
void BuildDefaultGlowCurve(uint8_t* curve, double opacity);
bool InnerGlowRGBAImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t size, double opacity, uint32_t colour, const uint8_t* curve);
bool OuterGlowRGBAImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t size, double opacity, uint32_t colour, const uint8_t* curve);
bool ShadeBevelEdgeImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                        uint32_t bevel, uint32_t channels, uint32_t flags, double left, double top, double right,
                        double bottom, double softness);
bool SolidBevelEdgeRGBImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                           uint32_t light, uint32_t dark);

}  // namespace Rastergem
