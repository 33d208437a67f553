// The HSL conversions' arithmetic, inline for per-pixel loops: the functions
// of Hsl.h are made of these, so a loop that calls them here gives the same
// values without a call (and the register saves it costs) per pixel.
#pragma once

#include <algorithm>
#include <cstdint>

namespace hslinline {

struct Triple {
  int32_t a, b, c;
};

// Doubles on the scale. Hue false leaves the hue 0 (saturation and lightness
// do not depend on it).
template <bool kHue = true>
[[gnu::always_inline]] inline Triple RgbToHsl(double r, double g, double b, double scale) {
  r /= scale;
  g /= scale;
  b /= scale;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const double l = (mx + mn) / 2.0;
  double h = 0.0, s = 0.0;
  if (mx != mn) {
    const double d = mx - mn;
    s = l < 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    if (kHue) {
      if (r == mx) h = (g - b) / d;
      else if (g == mx) h = 2.0 + (b - r) / d;
      else h = 4.0 + (r - g) / d;
      h /= 6.0;
      if (h < 0.0) h += 1.0;
    }
  }
  return {int32_t(h * scale), int32_t(s * scale), int32_t(l * scale)};
}

[[gnu::always_inline]] inline double Channel(double x, double t1, double t2) {
  if (6.0 * x < 1.0) return t1 + (t2 - t1) * 6.0 * x;
  if (2.0 * x < 1.0) return t2;
  if (3.0 * x < 2.0) return t1 + (t2 - t1) * (2.0 / 3.0 - x) * 6.0;
  return t1;
}

[[gnu::always_inline]] inline double Wrap(double x) {
  if (x < 0.0) return x + 1.0;
  if (x > 1.0) return x - 1.0;
  return x;
}

[[gnu::always_inline]] inline Triple HslToRgb(double h, double s, double l, double scale, bool greyShortcut) {
  h /= scale;
  s /= scale;
  l /= scale;
  if (greyShortcut && s == 0.0) {
    const int32_t v = int32_t(l * scale);
    return {v, v, v};
  }
  const double t2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double t1 = 2.0 * l - t2;
  const double hr = Wrap(h + 1.0 / 3.0), hg = Wrap(h), hb = Wrap(h - 1.0 / 3.0);
  return {int32_t(Channel(hr, t1, t2) * scale), int32_t(Channel(hg, t1, t2) * scale),
          int32_t(Channel(hb, t1, t2) * scale)};
}

// The integer conversions for the range 0..M (half Half). The 8-bit range is
// made with constant bounds (its divisions by M become multiplications), any
// other with the mode's; the arithmetic is the same.
struct RuntimeRange {
  int32_t M, half;
};
template <int32_t kM, int32_t kHalf>
struct FixedRange {
  static constexpr int32_t M = kM, half = kHalf;
};
using Range8 = FixedRange<255, 128>;

// n / d for RGB to HSL's divisions by a pixel's own spans: a range may give
// its own quotient (a static Quotient, exact where the range's values reach).
template <typename Range>
[[gnu::always_inline]] inline int32_t SpanQuotient(int32_t n, int32_t d) {
  if constexpr (requires { Range::Quotient(n, d); }) return Range::Quotient(n, d);
  else return n / d;
}

template <typename Range, bool kHue = true>
[[gnu::always_inline]] inline void RgbToHslIn(const Range& range, int32_t* pr, int32_t* pg, int32_t* pb) {
  const int32_t r = std::clamp(*pr, 0, 255), g = std::clamp(*pg, 0, 255), b = std::clamp(*pb, 0, 255);
  const int32_t M = range.M;
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const int32_t sum = mx + mn, L = sum / 2, d = mx - mn;
  int32_t H = 0, S = 0;
  if (d != 0) {
    const int32_t divisor = L >= range.half ? 2 * M - mx - mn : sum;
    S = divisor != 0 ? SpanQuotient<Range>(M * d, divisor) : 0;
    if (kHue) {
      if (r == mx) H = SpanQuotient<Range>((g - b) * M, d);
      else if (g != mx) H = SpanQuotient<Range>((r - g) * M, d) + 4 * M;
      else H = SpanQuotient<Range>((b - r) * M, d) + 2 * M;
      H /= 6;
      if (H < 0) H += M;
    }
  }
  *pr = H;
  *pg = S;
  *pb = L;
}

template <typename Range>
[[gnu::always_inline]] inline void HslToRgbIn(const Range& range, int32_t* ph, int32_t* ps, int32_t* pl) {
  const int32_t M = range.M, H = *ph, S = *ps, L = *pl;
  const int32_t t2 = L > range.half ? L - L * S / M + S : (M + S) * L / M;
  const int32_t t1 = 2 * L - t2;
  const int32_t third = M / 3, twoThirds = 2 * M / 3;
  auto wrap = [M](int32_t x) { return x < 0 ? x + M : (x > M ? x - M : x); };
  auto channel = [&](int32_t x) {
    if (6 * x < M) return t1 + (t2 - t1) * 6 * x / M;
    if (2 * x < M) return t2;
    if (3 * x < 2 * M) return t1 + (twoThirds - x) * (t2 - t1) * 6 / M;
    return t1;
  };
  const int32_t hg = wrap(H);
  *ph = channel(wrap(H + third));
  *ps = channel(hg);
  *pl = channel(wrap(hg - third));
}

}  // namespace hslinline
