// Exports of the colour and detail adjustments: each hands a fresh error holder
// to its implementation and records the outcome under its own name.
#include "compositing/colour_adjust.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "rastergem_colour.h"

using namespace Rastergem;

// Nine neighbouring arguments share one type, so a swapped pair would compile silently. The order
// is three midtones, three shadows, then three highlights, both in the export and in the call
// below.
RG_EXPORT RGBOOL RG_CALL _rg6_AdjustImageColorBalance(uint8_t* pixels, uint32_t width, uint32_t height,
                                                      uint32_t channels, uint32_t stride, int32_t midtone0,
                                                      int32_t midtone1, int32_t midtone2, int32_t shadow0,
                                                      int32_t shadow1, int32_t shadow2, int32_t highlight0,
                                                      int32_t highlight1, int32_t highlight2, int32_t darkening,
                                                      uint32_t flags)
{
    // The lambda drops the implementation's return value; the outcome travels through f.code,
    // which a new export must pass as well.
    return RunExportBool("rg6_AdjustImageColorBalance", [&](Frame& f) {
        AdjustImageColorBalanceImpl(f.code, pixels, width, height, channels, stride, midtone0, midtone1, midtone2,
                                    shadow0, shadow1, shadow2, highlight0, highlight1, highlight2, darkening, flags);
    });
}

// The signed angle sits between the unsigned stride and flags. Integer conversions are implicit,
// so exchanging these arguments would not be caught by the compiler.
RG_EXPORT RGBOOL RG_CALL _rg6_AdjustTint(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                         uint32_t stride, int32_t angle, uint32_t flags)
{
    return RunExportBool("rg6_AdjustTint", [&](Frame& f) {
        AdjustTintImpl(f.code, pixels, width, height, bytesPerPixel, stride, angle, flags);
    });
}

// There is no channel count here, unlike in the neighbouring exports, so the caller has no way to
// state a different pixel size.
RG_EXPORT RGBOOL RG_CALL _rg6_AutoBrightnessRGB(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                                uint32_t low, uint32_t high, uint32_t method)
{
    return RunExportBool("rg6_AutoBrightnessRGB", [&](Frame& f) {
        AutoBrightnessRGBImpl(f.code, pixels, width, height, stride, low, high, method);
    });
}

// The trailing unnamed argument is accepted and ignored, so its value cannot change the result.
RG_EXPORT RGBOOL RG_CALL _rg6_ContrastMaskImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t stride, uint32_t mode, double sigma, uint32_t)
{
    return RunExportBool("rg6_ContrastMaskImage", [&](Frame& f) {
        ContrastMaskImageImpl(f.code, pixels, width, height, channels, stride, mode, sigma);
    });
}

// The unnamed argument directly after dst is ignored, as is the last one. A caller cannot choose a
// separate row pitch for the destination: dst must have room for height rows at the source's
// stride.
RG_EXPORT RGBOOL RG_CALL _rg6_EnhanceDetails(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, uint8_t* dst, uint32_t, uint32_t window, double sigma,
                                             uint32_t)
{
    return RunExportBool("rg6_EnhanceDetails", [&](Frame& f) {
        // The destination is laid out as the source: same sizes, same stride.
        CRGImgBufExternConst<uint8_t> in(width, height, channels, stride, src);
        // The wrappers take the pixel pointer last, after the geometry, whereas the export
        // receives it first. Both must describe the same geometry.
        CRGImgBufExtern<uint8_t> out(width, height, channels, stride, dst);
        EnhanceDetailsImpl(f.code, in, out, window, sigma);
    });
}

// The image holds doubles and the mask holds bytes, each with its own stride.
RG_EXPORT RGBOOL RG_CALL _rg6_GetHSVColorMatchMaskFromImage(const double* hsv, uint32_t width, uint32_t height,
                                                            uint32_t hsvStride, uint8_t* mask, uint32_t maskStride,
                                                            uint32_t seedX, uint32_t seedY, double hue,
                                                            double saturation, double value, uint32_t mode,
                                                            double hueTolerance, double saturationTolerance,
                                                            double valueTolerance, uint32_t flags)
{
    return RunExportBool("rg6_GetHSVColorMatchMaskFromImage", [&](Frame& f) {
        // The seed position and the explicit hue, saturation and value are both forwarded whatever
        // mode says; no choice between them is made at this level.
        GetHSVColorMatchMaskFromImageImpl(f.code, hsv, width, height, hsvStride, mask, maskStride, seedX, seedY, hue,
                                          saturation, value, mode, hueTolerance, saturationTolerance, valueTolerance,
                                          flags);
    });
}
