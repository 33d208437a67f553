// Image rows to and from runs of planes: planes 0..np-1 of m pixels `step`
// elements apart into the runs to[c], and back clamped to 0..top, the common
// strides known to the compiler. The worker and the fused Single Radius path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "products/keenforge/shared/threads/KfKernels.h"

// RGB rows three values a pixel split eight pixels at a time where the processor has AVX2; the pixels done.
int32_t KfSplitRgbAvx2(const uint8_t* p, int32_t bytes, int32_t n, int32_t* const* to);
// Three runs back into RGB rows, clamped to 0..255 (8 bits) or 0..32768 (16 bits), eight pixels at a time; the pixels done.
int32_t KfJoinRgbAvx2(int32_t* const* from, int32_t bytes, int32_t n, uint8_t* to);

namespace kfplanes {

template <typename T>
inline int32_t ElementAt(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Planes 0..NP-1 of m pixels STEP elements apart into the runs to[c], and the
// runs back clamped to 0..top: one pass over the pixels, the strides known to
// the compiler.
template <typename T, int32_t NP, int32_t STEP>
void SplitPlanes(const uint8_t* from, int32_t m, int32_t* const* to) {
  for (int32_t i = 0; i < m; ++i)
    for (int32_t c = 0; c < NP; ++c) to[c][i] = ElementAt<T>(from + (ptrdiff_t(i) * STEP + c) * ptrdiff_t(sizeof(T)));
}
template <typename T, int32_t NP, int32_t STEP>
void JoinPlanes(int32_t* const* from, int32_t m, int32_t top, uint8_t* to) {
  for (int32_t i = 0; i < m; ++i)
    for (int32_t c = 0; c < NP; ++c) {
      const T v = T(std::clamp(from[c][i], 0, top));
      std::memcpy(to + (ptrdiff_t(i) * STEP + c) * ptrdiff_t(sizeof(T)), &v, sizeof v);
    }
}
template <typename T>
void SplitRow(const uint8_t* from, int32_t np, int32_t step, int32_t m, int32_t* const* to) {
  if (np == 3 && step == 3) {
    const int32_t done = KfUseAvx2Rows() ? KfSplitRgbAvx2(from, int32_t(sizeof(T)), m, to) : 0;
    int32_t* const rest[3] = {to[0] + done, to[1] + done, to[2] + done};
    return SplitPlanes<T, 3, 3>(from + ptrdiff_t(done) * 3 * ptrdiff_t(sizeof(T)), m - done, rest);
  }
  if (np == 3 && step == 4) return SplitPlanes<T, 3, 4>(from, m, to);
  if (np == 1 && step == 1) return SplitPlanes<T, 1, 1>(from, m, to);
  if (np == 1 && step == 2) return SplitPlanes<T, 1, 2>(from, m, to);
  for (int32_t c = 0; c < np; ++c)
    for (int32_t i = 0; i < m; ++i) to[c][i] = ElementAt<T>(from + (ptrdiff_t(i) * step + c) * ptrdiff_t(sizeof(T)));
}
template <typename T>
void JoinRow(int32_t* const* from, int32_t np, int32_t step, int32_t m, int32_t top, uint8_t* to) {
  if (np == 3 && step == 3) {
    const bool full = top == (sizeof(T) == 1 ? 255 : 32768);
    const int32_t done = full && KfUseAvx2Rows() ? KfJoinRgbAvx2(from, int32_t(sizeof(T)), m, to) : 0;
    int32_t* const rest[3] = {from[0] + done, from[1] + done, from[2] + done};
    return JoinPlanes<T, 3, 3>(rest, m - done, top, to + ptrdiff_t(done) * 3 * ptrdiff_t(sizeof(T)));
  }
  if (np == 3 && step == 4) return JoinPlanes<T, 3, 4>(from, m, top, to);
  if (np == 1 && step == 1) return JoinPlanes<T, 1, 1>(from, m, top, to);
  if (np == 1 && step == 2) return JoinPlanes<T, 1, 2>(from, m, top, to);
  for (int32_t c = 0; c < np; ++c)
    for (int32_t i = 0; i < m; ++i) {
      const T v = T(std::clamp(from[c][i], 0, top));
      std::memcpy(to + (ptrdiff_t(i) * step + c) * ptrdiff_t(sizeof(T)), &v, sizeof v);
    }
}

}  // namespace kfplanes
