/* Rastergem60 exports of window functions and the look-up table / crossover
 * matrix step. */
#ifndef RASTERGEM_WINDOW_H
#define RASTERGEM_WINDOW_H

#include "rastergem.h"

/* In place. type: 0 Hamming, 1 Hann, 2 Blackman (exact), 3 Nuttall, 4 Blackman-Nuttall,
 * 5 Blackman-Harris; above 5 fails with 0 recorded. Channel c is windowed when flags
 * bit c mod 32 is set; flags 0x600 == 0x200: 16-bit samples, else 8-bit. Stride in samples. */
RG_EXPORT RGBOOL RG_CALL _rg6_ApplyWindow(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, uint32_t type, uint32_t flags);
/* 8-bit, three bytes a pixel, in place: each byte through its channel's table
 * (luts: 768 bytes, or null for identity tables), then output k = m[4k] a + m[4k+1] b
 * + m[4k+2] c + m[4k+3], clamped to 0..255 and truncated. */
RG_EXPORT RGBOOL RG_CALL _rg6_ApplyLUTAndCrossoverMatrixToRGB(uint8_t* pixels, uint32_t width, uint32_t height,
                                                              uint32_t stride, const uint8_t* luts,
                                                              const double* matrix);

#endif
