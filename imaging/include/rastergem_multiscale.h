/* Rastergem60 exports of the undecimated [1 2 1] / 4 wavelet pyramid of
 * single-channel images: 8-bit, or float with flags 0x600 == 0x600. Strides
 * count samples. */
#ifndef RASTERGEM_MULTISCALE_H
#define RASTERGEM_MULTISCALE_H

#include "rastergem.h"

/* levels 1..7, width and height at least 2^levels. layers: levels + 1 planes of
 * width x height at layerStride, the detail layers finest first (8-bit: offset by
 * 127 and held to 0..255), then the residual. */
RG_EXPORT RGBOOL RG_CALL _rg6_MultiscaleDecompose(const void* input, uint32_t width, uint32_t height,
                                                  uint32_t inputStride, uint32_t levels, void* const* layers,
                                                  uint32_t layerStride, uint32_t flags);

/* The sum of count layers (8-bit: less (count - 1) x 127, held to 0..255); count
 * levels + 1 undoes a decomposition. */
RG_EXPORT RGBOOL RG_CALL _rg6_MultiscaleRecompose(void* const* layers, uint32_t width, uint32_t height,
                                                  uint32_t layerStride, uint32_t count, void* output,
                                                  uint32_t outputStride, uint32_t flags);

/* Soft-thresholds the details of seven levels (threshold 0.8002 x noise x
 * exp(-2.5 x falloff x (sqrt(level + 1) - 1))); width and height at least 128.
 * Up to 5 channels; with two or more, flags bits 0..7 choose those denoised, the
 * others are copied. */
RG_EXPORT RGBOOL RG_CALL _rg6_MultiscaleDenoise(const void* input, uint32_t width, uint32_t height,
                                                uint32_t channels, uint32_t inputStride, void* output,
                                                uint32_t outputStride, double noise, double falloff,
                                                uint32_t flags);

#endif
