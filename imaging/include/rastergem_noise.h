/* Rastergem60 exports of random noise and whole-image statistics. Strides count
 * samples of the image's type; flags bits 0..7 select the channels. */
#ifndef RASTERGEM_NOISE_H
#define RASTERGEM_NOISE_H

#include "rastergem.h"

/* In place. kind: 0 Gaussian (variance, mean), 1 exponential, 2 Rayleigh, 3 uniform
 * (variance, mean). shared non-zero: one draw per pixel for every selected channel.
 * flags 0x600 == 0x200: 16-bit samples, else 8-bit. The draws continue the calling
 * thread's own sequence. Errors are recorded under "rg6_AddGaussianNoise". */
RG_EXPORT RGBOOL RG_CALL _rg6_AddNoise(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t stride, uint32_t kind, double variance, double mean, uint32_t shared,
                                       uint32_t flags);
/* flags 0x600: 0 8-bit, 0x200 16-bit, 0x400 double, 0x600 float samples. means[c] and
 * deviations[c] (population) for each selected channel c; means may be null. */
RG_EXPORT RGBOOL RG_CALL _rg6_FindImageMean(const void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t stride, double* means, uint32_t flags);
RG_EXPORT RGBOOL RG_CALL _rg6_FindImageStandardDeviation(const void* pixels, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t stride, double* deviations,
                                                         double* means, uint32_t flags);

#endif
