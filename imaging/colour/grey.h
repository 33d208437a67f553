// Grey conversion of 3- and 4-sample pixels and the red/blue swaps. Strides count
// samples of T (bytes for 8-bit images). flags bit 0: sample 0 is blue.
#pragma once

#include <cstdint>

#include "core/pool.h"

namespace Rastergem {

template <class T>
struct GreyUtil {
    uint32_t code = 0;
    // One grey sample a pixel, (601 G + 306 R + 117 B) >> 10; pooled in row bands.
    bool ImageToGrayScaleSingle(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                                T* grey, uint32_t greyStride, uint32_t flags);
};

// The row kernel of the one-sample grey; band null: every row.
template <class T>
bool ImageToGrayScaleSingleRows(uint32_t& code, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t stride, T* grey, uint32_t greyStride, uint32_t flags, const JobRect* band);

// In place, fixed double weights: samples 0..2 get trunc(0.587 G + 0.299 R + 0.114 B).
template <class T>
bool ImageToGrayScaleImplT(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, uint32_t flags);
// Caller weights, each trunc(w x 1024); the result keeps its low bits (no clamping).
template <class T>
bool ImageToGrayScaleWeightedImplT(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t channels,
                                   uint32_t stride, double wr, double wg, double wb, uint32_t flags);
template <class T>
bool ImageToGrayScaleSingleWeightedImplT(uint32_t& code, const T* src, uint32_t width, uint32_t height,
                                         uint32_t channels, uint32_t stride, T* grey, uint32_t greyStride, double wr,
                                         double wg, double wb, uint32_t flags);

// Samples 0 and 2 of every n-sample pixel exchanged, in place.
template <class T>
bool SwapRedBlueSamples(uint32_t& code, T* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t n);

}  // namespace Rastergem
