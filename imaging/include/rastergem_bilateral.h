/* Rastergem60 export of the direct bilateral filter. */
#ifndef RASTERGEM_BILATERAL_H
#define RASTERGEM_BILATERAL_H

#include "rastergem.h"

/* 8-bit, or 16-bit with flags 0x600 == 0x200; strides in samples. window made odd
 * (at most the width and height); weightType 1 triangle, 2 cosine, 3 box, other
 * Gaussian; sigma serves the distance and the value weights. Flags bits 0..7 the
 * channels (others not written), 0x100 separable kernel, 0x100000 calling thread
 * only (the pooled run makes one job per channel and refuses an empty channel set). */
RG_EXPORT RGBOOL RG_CALL _rg6_BilateralFilterImage(const void* input, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t inputStride, void* output,
                                                   uint32_t outputStride, uint32_t window, uint32_t weightType,
                                                   double sigma, uint32_t flags);

#endif
