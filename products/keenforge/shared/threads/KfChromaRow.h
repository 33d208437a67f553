// The doubled chroma's row loop, compiled once with and once without AVX2
// (internal to each file that includes it).
#pragma once

#include <algorithm>
#include <cstdint>

namespace {

template <typename T>
void KfChromaRgbLoop(const int32_t* px, int32_t n, int32_t mid, int32_t top, T* out) {
  for (int32_t x = 0; x < n; ++x) {
    const int32_t R = px[3 * x], G = px[3 * x + 1], B = px[3 * x + 2];
    const int32_t cb = (500 * B - 331 * G - 169 * R) / 500 + mid, cr = (500 * R - 419 * G - 81 * B) / 500 + mid;
    out[2 * x] = T(std::clamp(cb, 0, top)), out[2 * x + 1] = T(std::clamp(cr, 0, top));
  }
}

// Bytes for 8-bit values, 16-bit elements for 16-bit ones.
inline void KfChromaRgbRowOf(const int32_t* px, int32_t n, int32_t mid, int32_t elementBytes, void* out) {
  if (elementBytes == 1) KfChromaRgbLoop(px, n, mid, 255, static_cast<uint8_t*>(out));
  else KfChromaRgbLoop(px, n, mid, 65535, static_cast<uint16_t*>(out));
}

}  // namespace
