// Automatic tonal corrections from an image's own histogram: stretch,
// equalisation and matching (8-bit and 16-bit templates).
#pragma once

#include <cstdint>

#include "colour/histogram.h"

namespace Rastergem {

// The template bodies are not in this header, so a caller links only if the definitions are
// instantiated for its T. One T covers both the pixels and the table entries, so a table built for
// one depth cannot be passed with pixels of the other.
template <class T>
bool BuildStretchLUT(TypedOp<T>& op, uint64_t total, double lowPercent, double highPercent,
                     const uint32_t* histogram, T* table);
template <class T>
void ApplyMidpointToLUT(TypedOp<T>& op, T* table, uint32_t midpoint);
template <class T>
bool HistogramStretchImageT(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, double lowPercent, double highPercent, uint32_t flags, uint32_t midpoint);
// Stride comes before channels here, while the stretch above takes channels first. Both are
// uint32_t, so swapped arguments still compile.
template <class T>
bool HistogramEqualizeImageT(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                             uint32_t channels, uint32_t low, uint32_t high, uint32_t flags);
template <class T>
bool HistogramSpecificationT(TypedOp<T>& op, T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                             uint32_t channels, const uint32_t* target, uint32_t flags);

// The non-template functions work on bytes only and report through the code reference instead of a
// TypedOp.
bool BrightnessMeanStretchImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                               uint32_t stride, double lowPercent, double highPercent, uint32_t flags,
                               uint32_t midpoint);
bool LightnessStretchImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, double lowPercent, double highPercent, uint32_t flags, uint32_t midpoint);
bool SaturationHistogramStretchImageImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t channels, uint32_t stride, double lowPercent, double highPercent,
                                         uint32_t flags, uint32_t midpoint);
// Takes stride before channels, unlike the three stretches above, so a call copied from one of
// them needs its arguments reordered.
bool BrightnessHistogramEqualizeImageImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t stride, uint32_t channels, uint32_t low, uint32_t high);

}  // namespace Rastergem
