/* Rastergem60 exports of the locally adaptive filters of 8- and 16-bit images
 * (flags 0x600 == 0x200 selects 16-bit samples). Strides count samples. */
#ifndef RASTERGEM_ADAPTIVE_H
#define RASTERGEM_ADAPTIVE_H

#include "rastergem.h"

/* Samples whose (2 (window / 2) + 1)^2 neighbourhood has a mean at least (flag
 * 0x100: at most) k0 x mean[c] and a deviation within k1..k2 x deviation[c] are
 * multiplied by gain (truncated, held to the sample range); others are copied.
 * Flags bits 0..7 the channels (others not written). window / 2 may not exceed
 * the larger image side; a NaN gain gives 5. */
RG_EXPORT RGBOOL RG_CALL _rg6_LocalHistogramEnhancement(const void* input, uint32_t width, uint32_t height,
                                                        uint32_t channels, uint32_t inputStride, void* output,
                                                        uint32_t outputStride, uint32_t window, const double* mean,
                                                        const double* deviation, double k0, double k1, double k2,
                                                        double gain, uint32_t flags);

/* Double-window modified trimmed mean: the mean of the 5 x 5 samples within
 * sigma x k of the 3 x 3 median. Flags bits 0..7 the channels; the two-pixel
 * border is not written. */
RG_EXPORT RGBOOL RG_CALL _rg6_AdaptiveDWMTMFilter(const void* input, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t inputStride, void* output,
                                                  uint32_t outputStride, double sigma, double k, uint32_t flags);

/* Sharpens by amount x the directional edge response where that response
 * exceeds threshold; mode 0 two, 1 four, 2 eight directions (above 2: 5). Flag
 * 4 leaves the fourth channel unwritten. */
RG_EXPORT RGBOOL RG_CALL _rg6_AdaptiveUnsharpMask(const void* input, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t inputStride, void* output,
                                                  uint32_t outputStride, uint32_t threshold, double amount,
                                                  uint32_t mode, uint32_t flags);

#endif
