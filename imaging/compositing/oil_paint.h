// Oil paint on 8-bit RGB images.
#pragma once

#include <cstdint>

namespace Rastergem {

// options bit 0: mix in the runner-up class; bit 1: equalise the intensities 10..245
// first; bit 29: recount each window instead of sliding it (the same output).
bool OilPaintRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                     uint8_t* out, uint32_t outStride, uint32_t radius, uint32_t levels, uint32_t options);

}  // namespace Rastergem
