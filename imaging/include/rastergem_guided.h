/* Rastergem60 exports of the filters steered by a guide image. */
#ifndef RASTERGEM_GUIDED_H
#define RASTERGEM_GUIDED_H

#include "rastergem.h"

/* Float (flags 0x600 == 0x600) or double (0x400) samples; other types give 5.
 * Input, guide and output share width, height and channels; strides count
 * samples. Each channel is filtered over (2 radius + 1)^2 windows; the guide's
 * local variance is regularised by epsilon squared. */
RG_EXPORT RGBOOL RG_CALL _rg6_GuidedFilter(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t inputStride, const void* guide, uint32_t guideStride,
                                           void* output, uint32_t outputStride, uint32_t radius, double epsilon,
                                           uint32_t flags);

/* One sample per pixel: 8-bit, or double with flags 0x600 == 0x400. Input and
 * guide share the stride. spatialSigma in pixels, rangeSigma a fraction of the
 * full value range (0..255 or 0..1). */
RG_EXPORT RGBOOL RG_CALL _rg6_CrossBilateralFilterImage(const void* input, uint32_t width, uint32_t height,
                                                        uint32_t stride, const void* guide, void* output,
                                                        uint32_t outputStride, double spatialSigma,
                                                        double rangeSigma, uint32_t flags);

#endif
