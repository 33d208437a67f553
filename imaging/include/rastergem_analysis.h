/* Rastergem60 exports of the analysis operations: gradient fills, convex hulls,
 * spline points, float/integer buffer conversion and normalisation, and the
 * two-dimensional Fourier transform with its frequency filters. */
#ifndef RASTERGEM_ANALYSIS_H
#define RASTERGEM_ANALYSIS_H

#include "rastergem.h"

/* Defined in rastergem_core.h, which may be read after this header. */
typedef struct RGPoint RGPoint;
typedef struct RGDoublePoint RGDoublePoint;

/* Gradient fills of an 8-bit buffer in place. colours: count RGBA quads (flags bit 0
 * clear: bytes 0 and 2 are exchanged); positions: count percentages. mode 1 of the
 * linear fill colours only the side of the start line that holds the end point. */
RG_EXPORT RGBOOL RG_CALL _rg6_GradientFillImageLinear(uint8_t* buffer, uint32_t width, uint32_t height,
                                                      int32_t channels, int32_t stride, double x1, double y1,
                                                      double x2, double y2, const uint8_t* colours,
                                                      const double* positions, uint32_t count, uint32_t mode,
                                                      double exponent, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_GradientFillImageRadial(uint8_t* buffer, uint32_t width, uint32_t height,
                                                      int32_t channels, int32_t stride, double radius,
                                                      uint32_t centreX, uint32_t centreY, const uint8_t* colours,
                                                      const double* positions, uint32_t count, uint32_t mode,
                                                      double exponent, uint32_t flags);

/* Convex hulls: *outPoints receives a global memory block of *outCount points
 * (the caller frees it with GlobalFree). */
RG_EXPORT RGBOOL RG_CALL _rg6_GetConvexHull(const RGPoint* points, uint32_t count, RGHGLOBAL* outPoints,
                                            uint32_t* outCount);
RG_EXPORT RGBOOL RG_CALL _rg6_GetConvexHullXYdouble(const RGDoublePoint* points, uint32_t count,
                                                    RGHGLOBAL* outPoints, uint32_t* outCount);

/* outCount points of the B-spline of order `order` over ctrlCount control points. */
RG_EXPORT RGBOOL RG_CALL _rg6_Get3DSplinePoints(uint32_t outCount, uint32_t ctrlCount, uint32_t order,
                                                const double* ctrlX, const double* ctrlY, const double* ctrlZ,
                                                double* outX, double* outY, double* outZ);

/* Strides count elements of each buffer's own type.
 * IntegerToFloatingPoint flags: 0x2 16-bit input, 0x4 double output.
 * FloatingPointToInteger flags: 0x2 double input, 0x4 16-bit output.
 * NormalizeImage: flags & 0x600 = 0 8-bit, 0x200 16-bit, 0x400 double, 0x600 float. */
RG_EXPORT RGBOOL RG_CALL _rg6_IntegerToFloatingPoint(const void* in, uint32_t width, uint32_t height,
                                                     uint32_t channels, uint32_t inStride, void* out,
                                                     uint32_t outStride, double scale, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_FloatingPointToInteger(const void* in, uint32_t width, uint32_t height,
                                                     uint32_t channels, uint32_t inStride, void* out,
                                                     uint32_t outStride, double scale, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_NormalizeImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, double lo, double hi, uint32_t flags);

/* Fourier transform on power-of-two grids of width x height complex doubles
 * (real, imaginary). The forward transform carries the factor 1 / (width x height).
 * Pixels: flags & 0x600 == 0x400 doubles (stride in doubles), otherwise bytes.
 * NextPowerOfTwo gives 0 for n of 2^31 or more. */
RG_EXPORT uint32_t RG_CALL _rg6_NextPowerOfTwo(uint32_t n);
RG_EXPORT RGHGLOBAL RG_CALL _rg6_FFTAllocGrid(uint32_t width, uint32_t height);
RG_EXPORT RGBOOL RG_CALL _rg6_FFTTransform(const void* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                           double* grid, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_FFTTransformInverse(uint32_t width, uint32_t height, double* grid);
/* type 0 none, 1-3 ideal low/high/band pass, 4 power law, 5-6 Butterworth low/high,
 * 7-8 Gaussian low/high, 9-10 high-frequency emphasis, 15 homomorphic */
RG_EXPORT RGBOOL RG_CALL _rg6_FFTFilter(double* grid, uint32_t width, uint32_t height, uint32_t type,
                                        const double* parameters);
/* part 1 real, 2 imaginary, otherwise magnitude; shift 1 moves the zero frequency to the centre */
RG_EXPORT RGBOOL RG_CALL _rg6_FFTToGrayscale(void* pixels, const double* grid, uint32_t width, uint32_t height,
                                             uint32_t stride, uint32_t part, uint32_t shift, uint32_t flags);

/* The integer shift (dx, dy) that carries the second one-channel image onto the
 * first. flags & 0x600: 0 bytes, 0x200 16-bit, 0x400 double, 0x600 float (strides
 * in elements); bit 0 tapers both images with a Hamming window first. */
RG_EXPORT RGBOOL RG_CALL _rg6_DetermineImageTranslation(const void* first, uint32_t firstWidth, uint32_t firstHeight,
                                                        uint32_t firstStride, const void* second, uint32_t secondWidth,
                                                        uint32_t secondHeight, uint32_t secondStride, int32_t* dx,
                                                        int32_t* dy, uint32_t flags);

/* Canny edges of an 8-bit grey image into edges (0 edge, 255 none). low: the low
 * threshold as a fraction of the high one; high: the fraction of candidates below
 * the high threshold. flags bit 0: recursive smoothing. */
RG_EXPORT RGBOOL RG_CALL _rg6_CannyEdgeDetector(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                uint32_t rowStride, uint8_t* edges, uint32_t outRowStride,
                                                double sigma, double low, double high, uint32_t flags);

/* Deinterlacing of 8-bit frames (even heights). flags & 3: 0 duplicate, 1 interpolate,
 * 2 resample both fields and blend (flags & 28: 4 bicubic, 8 kernel 12, 12 kernel 8,
 * else bilinear), 3 average pairs; bit 2 keeps the even field for 0 and 1.
 * Collapse: the even field (flags bit 2: the odd one) into height / 2 packed rows. */
RG_EXPORT RGBOOL RG_CALL _rg6_Deinterlace(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t rowStride, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_DeinterlaceCollapse(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t rowStride, uint8_t* output,
                                                  uint32_t flags);

/* The skew of a 1-bit page (MSB first, foreground bits 1; flags bit 0: 0) in
 * degrees, searched within +-largestAngle (at most 90) at stepsPerDegree steps.
 * A sampleLimit below width x height votes with that many sampled pixels. */
RG_EXPORT RGBOOL RG_CALL _rg6_FindDeskewAngleOneBit(const uint8_t* image, uint32_t width, uint32_t height,
                                                    uint32_t rowStride, double* angle, uint32_t stepsPerDegree,
                                                    uint32_t largestAngle, uint32_t sampleLimit, uint32_t flags);

/* Fills the pixels a non-zero mask byte marks from the known pixels within
 * radius (1..100) by fast marching; the rest of the output is the input.
 * flags & 0x600: 0 bytes, 0x200 16-bit, 0x400 double, 0x600 float (strides in
 * elements, the mask's in bytes); bit 0 extrapolating estimate, else isophote
 * mean; bit 1 keeps channel 3 of 4 as the input's. channels 1, 3 or 4. */
RG_EXPORT RGBOOL RG_CALL _rg6_InpaintImage(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t inputStride, void* output, uint32_t outputStride,
                                           const uint8_t* mask, uint32_t maskStride, int32_t radius, uint32_t flags);

#endif
