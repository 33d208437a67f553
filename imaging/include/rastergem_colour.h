#ifndef RASTERGEM_COLOUR_H
#define RASTERGEM_COLOUR_H

#include "rastergem.h"

/* ---- Whole-image colour conversion ----
   Strides count elements of each buffer's sample type. flags: 0x200 16-bit, 0x600 float where offered,
   bit 0x1 the variant (HSV for HSL, Luv for Lab in the LCH conversions), 0x100000 no worker pool.
   matrix: 9 doubles row-major, whitePoint: Xn Yn Zn; NULL for the defaults.
   mode: 0 linear, 1 sRGB, 2 L*, 3 gamma. */
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToHSL(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_HSLToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToYCC(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_YCCToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToXYZ(const void* in, uint32_t width, uint32_t height, uint32_t inChannels,
                                       uint32_t inStride, void* out, uint32_t outStride, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_XYZToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outChannels, uint32_t outStride, const double* matrix, uint32_t mode,
                                       double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToLab(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToLuv(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_RGBToLCH(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LabToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LuvToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LCHToRGB(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, const double* matrix,
                                       uint32_t mode, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_XYZToLab(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_XYZToLuv(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LabToXYZ(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LuvToXYZ(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, const double* whitePoint, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LabToLCH(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LuvToLCH(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LCHToLab(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_LCHToLuv(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                                       uint32_t outStride, uint32_t flags);

/* ---- Histograms ----
   Histograms hold 256 counts (8-bit) or 65536 (flags & 0x600 == 0x200: 16-bit); one pointer per channel, NULL skips it.
   Double histograms: rangeMode & 3: 0 or 2 measured (written to minimums/maximums), 1 given and clamped,
   3 given and samples outside not counted. Brightness flags: 0x1 B G R order, 0x2 four samples per pixel. */
RG_EXPORT RGBOOL RG_CALL _rg6_GetImageChannelHistograms(const void* pixels, uint32_t width, uint32_t height,
                                                        uint32_t channels, uint32_t stride, uint32_t* const* histograms,
                                                        uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_GetImageChannelHistogramsDouble(const double* pixels, uint32_t width, uint32_t height,
                                                              uint32_t channels, uint32_t stride, uint32_t bins,
                                                              uint32_t* const* histograms, double* minimums,
                                                              double* maximums, uint32_t rangeMode);
RG_EXPORT RGBOOL RG_CALL _rg6_GetOneBitHistogram(const uint8_t* rows, uint32_t width, uint32_t height, uint32_t stride,
                                                 uint32_t* histogram, uint32_t reserved);
RG_EXPORT RGBOOL RG_CALL _rg6_GetBrightnessHistogram(const void* pixels, uint32_t width, uint32_t height,
                                                     uint32_t reserved, uint32_t stride, uint32_t* histogram,
                                                     uint32_t flags);

/* ---- Lookup tables and tone curves ----
   tables: one pointer per channel (NULL leaves the channel), 256 bytes or, with flags & 0x600 == 0x200,
   65536 16-bit entries. curveMode 0: spline through brightness, contrast and knee; 1, 2 (or other), 3:
   linear curves of 3, 5 or 7 points. Flags: 0x1 keep the fourth channel, 0x100 apply through the channel
   mean (linear) or the HSL lightness (spline), 0x200 through the HSL lightness (linear). */
RG_EXPORT RGBOOL RG_CALL _rg6_ApplyLUTsToImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t stride, const void* const* tables, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_ApplyBrightnessLUT(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t stride, const uint8_t* table);
RG_EXPORT RGBOOL RG_CALL _rg6_AdjustGamma(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, double gamma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_AdjustBrightnessContrast(uint8_t* pixels, uint32_t width, uint32_t height,
                                                       uint32_t channels, uint32_t stride, double brightness,
                                                       double contrast, double knee, uint32_t curveMode,
                                                       uint32_t flags);
/* flags bit 0: leave the fourth channel (4 channels only) */
RG_EXPORT RGBOOL RG_CALL _rg6_InvertImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, uint32_t flags);

/* ---- Histogram stretch, equalisation and matching ----
   flags bits 0..7: channel mask; 0x100 bend through the midpoint; 0x200 16-bit samples (for the colour
   stretch: through the HSL lightness instead of the channel mean). Percentages clip each end. */
RG_EXPORT RGBOOL RG_CALL _rg6_HistogramStretchImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                    uint32_t stride, double lowPercent, double highPercent,
                                                    uint32_t midpoint, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_GetStretchedHistogramLUT(const uint32_t* histogram, uint32_t total, double lowPercent,
                                                       double highPercent, uint32_t midpoint, void* table,
                                                       uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_BrightnessHistogramStretchImage(uint8_t* pixels, uint32_t width, uint32_t height,
                                                              uint32_t channels, uint32_t stride, double lowPercent,
                                                              double highPercent, uint32_t midpoint, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_SaturationHistogramStretchImage(uint8_t* pixels, uint32_t width, uint32_t height,
                                                              uint32_t channels, uint32_t stride, double lowPercent,
                                                              double highPercent, uint32_t midpoint, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_HistogramEqualizeImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                     uint32_t stride, uint32_t low, uint32_t high, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_BrightnessHistogramEqualizeImage(uint8_t* pixels, uint32_t width, uint32_t height,
                                                               uint32_t channels, uint32_t stride, uint32_t low,
                                                               uint32_t high);
RG_EXPORT RGBOOL RG_CALL _rg6_HistogramSpecification(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                     uint32_t stride, const uint32_t* target, uint32_t flags);

/* ---- Colour matcher and colour difference ----
   palette: RGBQUAD entries (blue, green, red, reserved), at most 256 used. Packed colours 0x00BBGGRR.
   _rg6_FindClosestColor gives 4294967295 for a NULL handle. space: 0 RGB, 1 XYZ, 2 Lab, 3 LCH (hue in radians). */
typedef void* RGColorMatcher;
RG_EXPORT RGColorMatcher RG_CALL _rg6_CreateColorMatcher(const void* palette, uint32_t count);
RG_EXPORT RGBOOL RG_CALL _rg6_DestroyColorMatcher(RGColorMatcher matcher);
RG_EXPORT uint32_t RG_CALL _rg6_FindClosestColor(RGColorMatcher matcher, uint8_t r, uint8_t g, uint8_t b);
RG_EXPORT RGBOOL RG_CALL _rg6_ColorCompare(uint32_t a, uint32_t b, uint32_t tolerance);
RG_EXPORT double RG_CALL _rg6_CompareColorsDeltaE(double a0, double a1, double a2, double b0, double b1, double b2,
                                                  uint32_t space);

/* ---- Tone mapping ----
   8-bit (or with flags & 0x600 == 0x200 16-bit) RGB into 8-bit RGB; rowStride is used for both.
   flags bit 0: float work planes. radius below 2 counts as 2; epsilon clamped to 0..1. */
RG_EXPORT RGBOOL RG_CALL _rg6_ToneMapping(const void* in, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t rowStride, uint8_t* out, uint32_t reserved, double contrast,
                                          uint32_t radius, double epsilon, uint32_t flags);

/* ---- Retinex ----
   One channel of 8-bit, double (flags & 0x600 == 0x400) or float (0x600) samples on the 0..255 scale.
   method 0: p1 gain, p2 k (standard deviations), p3 offset, p4 alpha; 1 (guided filter): p1 radius,
   p2 epsilon, p5 gamma; 2 and above (bilateral grid): p1, p2 spatial and range sampling of the
   illumination pass, p3, p4 of the reflectance pass, p5 gamma. */
RG_EXPORT RGBOOL RG_CALL _rg6_RetinexImage(const void* in, uint32_t width, uint32_t height, uint32_t inRowStride,
                                           void* out, uint32_t outRowStride, uint32_t method, double p1, double p2,
                                           double p3, double p4, double p5, uint64_t reserved, uint32_t flags);

/* ---- Colour and detail adjustments (8-bit, strides in bytes) ----
   Colour balance: midtone, shadow and highlight shifts per channel (each clamped to -128..128) and a
   midtone darkening; flags bit 0 moves the tables to channels 3, 1, 2. Tint: rotation of the colour
   difference around the luma by degrees; flags bit 0: byte 0 is blue. Auto brightness: R G B pixels,
   method 1 equalises the grey values between low and high, other methods stretch them. Contrast mask:
   mode 0 or 1, blur sigma; the flags are not read. Detail enhancement: 3-channel source into a
   same-sized destination, both at the source's stride. HSV mask: three doubles per pixel (stride in
   doubles); modes 2..5 grade every pixel, others grow a region from the seed. */
RG_EXPORT RGBOOL RG_CALL _rg6_AdjustImageColorBalance(uint8_t* pixels, uint32_t width, uint32_t height,
                                                      uint32_t channels, uint32_t stride, int32_t midtone0,
                                                      int32_t midtone1, int32_t midtone2, int32_t shadow0,
                                                      int32_t shadow1, int32_t shadow2, int32_t highlight0,
                                                      int32_t highlight1, int32_t highlight2, int32_t darkening,
                                                      uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_AdjustTint(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                         uint32_t stride, int32_t angle, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_AutoBrightnessRGB(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                                uint32_t low, uint32_t high, uint32_t method);
RG_EXPORT RGBOOL RG_CALL _rg6_ContrastMaskImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t stride, uint32_t mode, double sigma, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_EnhanceDetails(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, uint8_t* dst, uint32_t unused, uint32_t window,
                                             double sigma, uint32_t reserved);
RG_EXPORT RGBOOL RG_CALL _rg6_GetHSVColorMatchMaskFromImage(const double* hsv, uint32_t width, uint32_t height,
                                                            uint32_t hsvStride, uint8_t* mask, uint32_t maskStride,
                                                            uint32_t seedX, uint32_t seedY, double hue,
                                                            double saturation, double value, uint32_t mode,
                                                            double hueTolerance, double saturationTolerance,
                                                            double valueTolerance, uint32_t flags);

#endif
