/* Rastergem60 exports of the neighbourhood filters: Gaussian blur and unsharp
 * mask, statistical window filters, convolution, box blur and sharpen, median,
 * dust and scratches, threshold and despeckle. Strides count samples of the
 * element type that bits 0x600 of the flags select. */
#ifndef RASTERGEM_FILTERS_H
#define RASTERGEM_FILTERS_H

#include "rastergem.h"

/* Source and destination have their own strides, both in samples rather than bytes: a tightly
   packed row of 100 three-channel pixels has a stride of 300 even when each sample takes two bytes
   and the row 600. The two sigmas are passed separately, so the blur need not be equal along both
   axes. */
RG_EXPORT RGBOOL RG_CALL _rg6_GaussianBlurImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t srcStride, void* dst, uint32_t dstStride, double sigmaX,
                                                double sigmaY, uint32_t flags);
/* The integer threshold comes before amount and radius. Those two are adjacent doubles, so
   exchanging them compiles without a warning. */
RG_EXPORT RGBOOL RG_CALL _rg6_UnsharpMaskImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t threshold,
                                               double amount, double radius, uint32_t flags);
/* type: 0 arithmetic, 1 geometric, 2 harmonic mean, 3 power mean of order q, 4 midpoint, 5 maximum, 6 minimum */
RG_EXPORT RGBOOL RG_CALL _rg6_Filter(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                     uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window, uint32_t type,
                                     int32_t q, uint32_t flags);
/* mode: 1 blend with the input, 2 subtract from it, other values plain */
RG_EXPORT RGBOOL RG_CALL _rg6_Convolve(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t mode, double scale,
                                       const double* kernel, uint32_t kernelWidth, uint32_t kernelHeight,
                                       uint32_t flags);
/* The parameter types match those of _rg6_SharpenImage and _rg6_MedianFilterImage, so one function
   pointer type can hold all three. */
RG_EXPORT RGBOOL RG_CALL _rg6_BlurImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                        uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                        double amount, uint32_t flags);
/* The double after the window is a strength here, where the blur and the median take an amount in
   the same position. */
RG_EXPORT RGBOOL RG_CALL _rg6_SharpenImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                           double strength, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_MedianFilterImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                                double amount, uint32_t flags);
/* The threshold is signed and sits between window and amount, unlike the unsigned one of
   _rg6_UnsharpMaskImage. */
RG_EXPORT RGBOOL RG_CALL _rg6_DustAndScratches(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                               int32_t threshold, double amount, uint32_t flags);
/* There is no flags argument to select an element type and no channel count; both images are
   passed as bytes. */
RG_EXPORT RGBOOL RG_CALL _rg6_MedianFilter1Bit(const uint8_t* src, uint32_t width, uint32_t height,
                                               uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint32_t window);
/* Works on the one buffer it is given, so a caller who still needs the original must copy it
   first. The channel count is signed here, unlike in the other filters. */
RG_EXPORT RGBOOL RG_CALL _rg6_ThresholdFilter(void* image, uint32_t width, uint32_t height, int32_t channels,
                                              uint32_t stride, uint32_t low, uint32_t high, uint32_t flags);
/* Also takes a single writable buffer, of 8-bit samples only. The last argument is a channel mask,
   not the flags word that ends most of the other filters, so element type bits must not be passed
   in it. */
RG_EXPORT RGBOOL RG_CALL _rg6_DespeckleImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, uint32_t channelMask);

#endif
