// Stretches of a pass row of the input image, positions clamped into the pass
// image as the framework's reader clamps them, read straight from memory where
// that reader would find the pixels side by side (else through the reader).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"

namespace kfrows {

// Planes 0..planes-1 of pixels x0 .. x0 + n - 1 of pass row y, side by side
// into out (n * planes values): GetInputPixel8/16 at the clamped positions.
template <typename T>
void ReadInputRow(int32_t y, int32_t x0, int32_t n, int32_t planes, bool sixteen, T* out) {
  if (n < 1) return;
  const FilterContext& k = gContext;
  const int32_t top = std::max(k.passWidth - 1, 0);
  const int32_t sy = std::clamp(y, 0, std::max(k.passHeight - 1, 0));
  const int32_t bytes = sixteen ? 2 : 1;
  const int32_t first = std::clamp(x0, 0, top), last = std::clamp(x0 + n - 1, 0, top);
  const uint8_t* row = InputRowSpan(first, last, sy, bytes, planes);
  const ptrdiff_t stride = ptrdiff_t(k.sourcePlanes) * bytes;
  if (!row) {
    for (int32_t i = 0; i < n; ++i) {
      const int32_t sx = std::clamp(x0 + i, 0, top);
      for (int32_t c = 0; c < planes; ++c)
        out[size_t(i) * planes + c] = T(sixteen ? GetInputPixel16(sx, sy, c) : GetInputPixel8(sx, sy, c));
    }
    return;
  }
  // The repeated edge pixels left and right of the image, then the inside.
  int32_t i = 0;
  auto pixel = [&](const uint8_t* p, T* to) {
    if (!sixteen) {
      for (int32_t c = 0; c < planes; ++c) to[c] = T(p[c]);
    } else {
      for (int32_t c = 0; c < planes; ++c) {
        uint16_t v;
        std::memcpy(&v, p + 2 * c, 2);
        to[c] = T(v);
      }
    }
  };
  for (; i < n && x0 + i < first; ++i) pixel(row, out + size_t(i) * planes);
  const int32_t inside = std::min(n, last - x0 + 1);
  const uint8_t* p = row + ptrdiff_t(x0 + i - first) * stride;
  if (!sixteen && planes == 1) {
    for (; i < inside; ++i, p += stride) out[i] = T(*p);
  } else if (!sixteen && planes == 3) {
    for (; i < inside; ++i, p += stride) {
      T* to = out + size_t(i) * 3;
      to[0] = T(p[0]), to[1] = T(p[1]), to[2] = T(p[2]);
    }
  } else {
    for (; i < inside; ++i, p += stride) pixel(p, out + size_t(i) * planes);
  }
  const uint8_t* end = row + ptrdiff_t(last - first) * stride;
  for (; i < n; ++i) pixel(end, out + size_t(i) * planes);
}

}  // namespace kfrows
