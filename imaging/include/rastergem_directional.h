/* Rastergem60 exports of the directional (streak) blurs of 8- and 16-bit images
 * (flags 0x600 == 0x200 selects 16-bit samples). Strides count samples. Flags
 * 0x1000 weighs the taps equally, 0x100000 keeps the work on the calling thread.
 * centre points are two signed 32-bit integers x, y. */
#ifndef RASTERGEM_DIRECTIONAL_H
#define RASTERGEM_DIRECTIONAL_H

#include "rastergem.h"

/* Along the angle (radians), Gaussian taps of sigma; flags bits 0..7 the
 * channels (others not written). */
RG_EXPORT RGBOOL RG_CALL _rg6_MotionBlur(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t inputStride, void* output, uint32_t outputStride, double angle,
                                         double sigma, uint32_t flags);

/* Along arcs around the centre, sweeping angle (radians) in all; quality 0.001..1
 * thins the taps. Every channel is blurred. */
RG_EXPORT RGBOOL RG_CALL _rg6_RadialBlur(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                         uint32_t inputStride, void* output, uint32_t outputStride, double angle,
                                         double quality, const int32_t* centre, uint32_t flags);

/* Along the line towards the centre, amount x the distance; flags bits 0..7 the
 * channels, 0x800 (with 0x1000) skips the Gaussian table. */
RG_EXPORT RGBOOL RG_CALL _rg6_ZoomBlur(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t inputStride, void* output, uint32_t outputStride, double amount,
                                       const int32_t* centre, uint32_t flags);

#endif
