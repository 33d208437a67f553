// RGB to HSL on the 8-bit range (hslinline::RgbToHslIn with Range8) with its
// two divisions by a pixel's own spans done by reciprocal: the stages convert
// every pixel up to five times, and a division instruction a quotient was most
// of a conversion's time. The quotients are the same for every input.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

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

template <bool kHue = true>
[[gnu::always_inline]] inline void RgbToHsl8(int32_t* pr, int32_t* pg, int32_t* pb) {
  constexpr int32_t M = 255, half = 128;
  const int32_t r = std::clamp(*pr, 0, 255), g = std::clamp(*pg, 0, 255), b = std::clamp(*pb, 0, 255);
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int32_t sum = mx + mn, L = sum / 2, d = mx - mn;
  int32_t H = 0, S = 0;
  if (d != 0) {
    const int32_t divisor = L >= half ? 2 * M - mx - mn : sum;
    S = divisor != 0 ? Hsl8Quotient(M * d, divisor) : 0;
    if (kHue) {
      if (r == mx) H = Hsl8Quotient((g - b) * M, d);
      else if (g != mx) H = Hsl8Quotient((r - g) * M, d) + 4 * M;
      else H = Hsl8Quotient((b - r) * M, d) + 2 * M;
      H /= 6;
      if (H < 0) H += M;
    }
  }
  *pr = H;
  *pg = S;
  *pb = L;
}

}  // namespace tv
