// The composition of one pixel, inline so that the main pass and the local
// contrast inline it into their loops (LumacraftEngine.h declares the types).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lc {

namespace detail {

// Division by the white level, by a constant.
inline int64_t DivWhite(int64_t v, const Scale& sc) { return sc.sixteen ? v / 32640 : v / 255; }

// The sum is taken before the loop changes c, so all three channels are judged by the brightness
// of the unshifted pixel.
inline void ColourShift(const ComposeParams& p, const SetParams& s, int32_t* c) {
  const int32_t sum = c[0] + c[1] + c[2];
  for (int32_t i = 0; i < 3; ++i) {
    const int64_t o = s.offset[i], v = c[i];
    switch (s.method) {
      case 2:
        if (sum < 384) {
          // Here sum / 3 is at most 127. The ramp is 0 at black and 253 at 127, so the offset
          // fades in from nothing to nearly its full size.
          const int32_t t = p.sine[std::clamp(sum / 3, 0, 255)];
          c[i] = int32_t(v + t * o / 255);
          break;
        }
        c[i] = int32_t(v + o * p.sc.s);
        break;
      case 3:
        // An offset of 0 keeps v, -128 gives 0 and 64 gives one and a half times v.
        c[i] = int32_t((o + 128) * v / 128);
        break;
      case 4:
        // The + 1 keeps the divisor above zero for black, where the root table holds 0.
        c[i] = int32_t(v + v * o / (p.root[std::clamp(c[i], 0, 255)] + 1));
        break;
      default:
        c[i] = int32_t(v + o * p.sc.s);
        break;
    }
  }
}

inline void Saturate(const SetParams& s, int32_t* c) {
  const int32_t r = c[0], g = c[1], b = c[2];
  const int32_t mn = std::min({r, g, b}), mx = std::max({r, g, b});
  int32_t ref;
  switch (s.satRef) {
    // Taking the smallest and largest from the sum leaves the middle channel.
    case 2: ref = r + g + b - mn - mx; break;
    case 3: ref = int32_t(std::trunc(0.2126 * r + 0.7152 * g + 0.0722 * b)); break;
    case 4: ref = (r + g + b) / 3; break;
    case 6: ref = r; break;
    case 7: ref = g; break;
    case 8: ref = b; break;
    case 9: ref = (g + b) / 2; break;
    case 10: ref = (r + b) / 2; break;
    case 11: ref = (r + g) / 2; break;
    default: ref = (mn + mx) / 2; break;
  }
  // f is the percentage of each channel's distance from ref that is kept: -100 gives plain ref, 0
  // changes nothing, and 50 gives f = 200, which takes 200 against a ref of 100 to 300. Nothing is
  // clamped here.
  const int64_t f = s.satAmount >= 0 ? 100 + 2 * s.satAmount : 100 + s.satAmount;
  for (int32_t i = 0; i < 3; ++i) c[i] = int32_t((f * c[i] + (100 - f) * ref) / 100);
}

}  // namespace detail

inline void ComposePixel(const ComposeParams& p, const int32_t* c0, int32_t m, int32_t* set1, int32_t* set2, int32_t* out) {
  const int32_t last = CurveEntries(p.sc.sixteen) - 1;
  for (int32_t k = 0; k < 2; ++k) {
    const SetParams& s = p.set[k];
    int32_t* c = k == 0 ? set1 : set2;
    for (int32_t i = 0; i < 3; ++i) c[i] = c0[i];
    if (s.tone && s.curve) {
      const bool darken = k == 0 && SpotMode(p.mode) && m > p.sc.W;
      for (int32_t i = 0; i < 3; ++i) {
        const int32_t t = s.curve[std::clamp(c[i], 0, last)];
        // Darkening mirrors the curve's change about the input: 100 raised to 130 by the curve
        // becomes 70.
        c[i] = darken ? 2 * c[i] - t : t;
      }
    }
    if (s.colour) detail::ColourShift(p, s, c);
    if (s.saturation) detail::Saturate(s, c);
  }
  if (!p.blend) {
    for (int32_t i = 0; i < 3; ++i) out[i] = set1[i];
    return;
  }
  // For darkening spots the weight comes without the marker offset: at 8 bits, m = 356 weighs 100.
  const int64_t w = MaskWeight(p, m), W = p.sc.W;
  // Weight 0 gives set 1 and W gives set 2; at 8 bits, 100 and 200 with w = 51 give 120.
  for (int32_t i = 0; i < 3; ++i) out[i] = int32_t(detail::DivWhite(set2[i] * w + set1[i] * (W - w), p.sc));
}

inline void FinishPixel(const int32_t* c0, const int32_t* c, int32_t fade, bool bw, int32_t a, int32_t* out) {
  int32_t f[3];
  for (int32_t i = 0; i < 3; ++i) f[i] = fade < 100 ? int32_t((int64_t(c0[i]) * (100 - fade) + int64_t(c[i]) * fade) / 100) : c[i];
  if (!bw) {
    for (int32_t i = 0; i < 3; ++i) {
      // At a = 0 the source pixel comes back without even the fade.
      if (a < 0 || a >= 255) out[i] = f[i];
      else if (a == 0) out[i] = c0[i];
      else out[i] = int32_t(((255 - a) * int64_t(c0[i]) + a * int64_t(f[i])) / 255);
    }
    return;
  }
  // The weights add up to 999, so a grey of 255 comes out as 254.
  const int32_t L = int32_t((715 * int64_t(f[1]) + 212 * int64_t(f[0]) + 72 * int64_t(f[2])) / 1000);
  const int32_t grey0 = int32_t((715 * int64_t(c0[1]) + 212 * int64_t(c0[0]) + 72 * int64_t(c0[2])) / 1000);
  int32_t g = L;
  if (a == 0) g = grey0;
  else if (a > 0 && a < 255) g = int32_t((int64_t(grey0) * (255 - a) + int64_t(a) * L) / 255);
  out[0] = out[1] = out[2] = g;
}

inline void LocalContrastPixel(const LocalContrastParams& p, const int32_t* base, int32_t l1, int32_t l2, int32_t m,
                        int32_t* out) {
  const int64_t R = base[0], G = base[1], B = base[2], W = p.sc.W;
  const int64_t Y = (299 * R + 587 * G + 114 * B) / 1000;
  // Dividing by 500 rather than 1000 keeps u and v at double size for precision; the 2000 below
  // takes that back.
  const int64_t u = (500 * B - 331 * G - 169 * R) / 500, v = (500 * R - 418 * G - 82 * B) / 500;
  // With Y = 120, l1 = 100 and an amount of 50, the result is 130.
  int64_t y1 = p.amount1 != 0 ? Y + ((Y - l1) * p.amount1) / 100 : Y;
  if (p.twoSets) {
    const int64_t y2 = p.amount2 != 0 ? Y + ((Y - l2) * p.amount2) / 100 : Y;
    // Only luminance is blended; both sets share the base pixel's u and v.
    y1 = detail::DivWhite((W - m) * y1 + m * y2, p.sc);
  }
  out[0] = int32_t(1402 * v / 2000 + y1);
  out[1] = int32_t(y1 - (714 * v + 346 * u) / 2000);
  out[2] = int32_t(1771 * u / 2000 + y1);
}

}  // namespace lc
