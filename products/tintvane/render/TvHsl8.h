// RGB to HSL on the 8-bit range (hslinline::RgbToHslIn with Range8) with its
// two divisions by a pixel's own spans done by reciprocal: the stages convert
// every pixel up to five times, and a division instruction a quotient was most
// of a conversion's time. The quotients are the same for every input.
#pragma once

#include <array>
#include <cstdint>

#include "framework/HslInline.h"

namespace tv {

// floor(2^32 / d) + 1 for d = 1..510: floor(n * m / 2^32) is n / d for every
// n below 2^16 (the error n (m d - 2^32) / (d 2^32) stays below 1 / d).
inline constexpr std::array<uint64_t, 511> kHsl8Reciprocals = [] {
  std::array<uint64_t, 511> m{};
  for (uint64_t d = 1; d < m.size(); ++d) m[d] = (uint64_t(1) << 32) / d + 1;
  return m;
}();

// n / d truncated toward zero, for |n| < 2^16 and d in 1..510.
[[gnu::always_inline]] inline int32_t Hsl8Quotient(int32_t n, int32_t d) {
  const uint64_t m = kHsl8Reciprocals[size_t(d)];
  return n >= 0 ? int32_t((uint64_t(n) * m) >> 32) : -int32_t((uint64_t(-n) * m) >> 32);
}

// The 8-bit range whose span divisions go by the table.
struct Range8Reciprocal : hslinline::Range8 {
  [[gnu::always_inline]] static int32_t Quotient(int32_t n, int32_t d) { return Hsl8Quotient(n, d); }
};

template <bool kHue = true>
[[gnu::always_inline]] inline void RgbToHsl8(int32_t* pr, int32_t* pg, int32_t* pb) {
  hslinline::RgbToHslIn<Range8Reciprocal, kHue>(Range8Reciprocal{}, pr, pg, pb);
}

}  // namespace tv
