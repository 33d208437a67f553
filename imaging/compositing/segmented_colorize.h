// Segmented colorize: an RGB image quantised to a few colours, each colour's region
// smoothed by a one-bit operation and painted into a palette image in order of area.
#pragma once

#include <cstdint>
#include <vector>

#include "core/thread_state.h"

namespace Rastergem {

// Median windows of mode 0 above this would make the one-bit median unbounded.
inline constexpr uint32_t kMaxSegmentMedianWindow = 255;

// The structuring element of a shape number (0 and above 11: 3 x 3 of ones), row by row,
// 1 member and 0 not; size receives its side.
std::vector<uint32_t> SegmentElement(uint32_t shape, uint32_t& size);
// Indices 0..n-1 by ascending pixel count, equal counts by index (a stable order).
std::vector<uint32_t> SegmentAreaOrder(const uint32_t* histogram, uint32_t n);

// mode 0 median (window shape | 1), 1 closing, 2 hit-or-miss, 3 boundary. Reports progress
// per colour; a zero answer ends with 14, the colours painted so far kept.
bool SegmentedColorizeRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height,
                              uint32_t srcStride, uint8_t* out, uint32_t outStride, RGBQuad* palette,
                              uint32_t colours, uint32_t mode, uint32_t shape);

}  // namespace Rastergem
