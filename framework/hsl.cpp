// HSL conversions and the depth mode that sets their value range.
#include "framework/Hsl.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t sDepth = 8;
int32_t sMaximum = 255;
int32_t sHalf = 128;
int32_t sQuarter = 64;  // kept with the mode; nothing reads it
int32_t sMultiplier = 1;

struct Triple {
  int32_t a, b, c;
};
struct Cache {
  bool valid = false;
  int32_t scale = 0;
  Triple in{}, out{};
} sRgbCache, sHslCache;

int32_t FullScale() { return 255 * sMultiplier; }

// The saturation and lightness of a pixel on the unit scale (the hue is made from the same extremes).
struct SatLight {
  double mx, mn, l, s;
};
SatLight SatLightOf(double r, double g, double b) {
  SatLight o;
  o.mx = std::max({r, g, b}), o.mn = std::min({r, g, b});
  o.l = (o.mx + o.mn) / 2.0;
  o.s = 0.0;
  if (o.mx != o.mn) {
    const double d = o.mx - o.mn;
    o.s = o.l < 0.5 ? d / (o.mx + o.mn) : d / (2.0 - o.mx - o.mn);
  }
  return o;
}

Triple RgbToHsl(double r, double g, double b, double scale) {
  r /= scale;
  g /= scale;
  b /= scale;
  const SatLight sl = SatLightOf(r, g, b);
  const double mx = sl.mx, mn = sl.mn, l = sl.l, s = sl.s;
  double h = 0.0;
  if (mx != mn) {
    const double d = mx - mn;
    if (r == mx) h = (g - b) / d;
    else if (g == mx) h = 2.0 + (b - r) / d;
    else h = 4.0 + (r - g) / d;
    h /= 6.0;
    if (h < 0.0) h += 1.0;
  }
  return {int32_t(h * scale), int32_t(s * scale), int32_t(l * scale)};
}

double Channel(double x, double t1, double t2) {
  if (6.0 * x < 1.0) return t1 + (t2 - t1) * 6.0 * x;
  if (2.0 * x < 1.0) return t2;
  if (3.0 * x < 2.0) return t1 + (t2 - t1) * (2.0 / 3.0 - x) * 6.0;
  return t1;
}

double Wrap(double x) {
  if (x < 0.0) return x + 1.0;
  if (x > 1.0) return x - 1.0;
  return x;
}

Triple HslToRgb(double h, double s, double l, double scale, bool greyShortcut) {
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

int32_t Pick(const Triple& t, int32_t which) { return which == 0 ? t.a : which == 1 ? t.b : t.c; }
}  // namespace

int32_t SetDepthMode(int32_t depth) {
  const bool sixteen = depth == 16;
  sDepth = depth;
  sMaximum = sixteen ? 32768 : 255;
  sHalf = sixteen ? 16384 : 128;
  sQuarter = sixteen ? 8192 : 64;
  sMultiplier = sixteen ? 128 : 1;
  return 1;
}

int32_t GetDepthMode() { return sDepth; }

int32_t RgbToHslComponentUncached(int32_t r, int32_t g, int32_t b, int32_t which) {
  return Pick(RgbToHsl(r, g, b, FullScale()), which);
}

int32_t RgbToHslComponent(int32_t r, int32_t g, int32_t b, int32_t which) {
  const int32_t scale = FullScale();
  if (!sRgbCache.valid || sRgbCache.scale != scale || sRgbCache.in.a != r || sRgbCache.in.b != g ||
      sRgbCache.in.c != b) {
    sRgbCache.out = RgbToHsl(r, g, b, scale);
    sRgbCache.in = {r, g, b};
    sRgbCache.scale = scale;
    sRgbCache.valid = true;
  }
  return Pick(sRgbCache.out, which);
}

int32_t HslToRgbComponentUncached(int32_t h, int32_t s, int32_t l, int32_t which) {
  return Pick(HslToRgb(h, s, l, FullScale(), true), which);
}

int32_t HslToRgbComponent(int32_t h, int32_t s, int32_t l, int32_t which) {
  const int32_t scale = FullScale();
  if (!sHslCache.valid || sHslCache.scale != scale || sHslCache.in.a != h || sHslCache.in.b != s ||
      sHslCache.in.c != l) {
    sHslCache.out = HslToRgb(h, s, l, scale, true);
    sHslCache.in = {h, s, l};
    sHslCache.scale = scale;
    sHslCache.valid = true;
  }
  return Pick(sHslCache.out, which);
}

int32_t RgbToHslFloat(int32_t* r, int32_t* g, int32_t* b) {
  const Triple t = RgbToHsl(*r, *g, *b, 32768.0);
  *r = t.a;
  *g = t.b;
  *b = t.c;
  return *b;
}

void RgbToSatLightFloat(int32_t r, int32_t g, int32_t b, int32_t* s, int32_t* l) {
  const double scale = 32768.0;
  const SatLight sl = SatLightOf(r / scale, g / scale, b / scale);
  *s = int32_t(sl.s * scale);
  *l = int32_t(sl.l * scale);
}

int32_t HslToRgbFloat(int32_t* h, int32_t* s, int32_t* l) {
  const Triple t = HslToRgb(*h, *s, *l, 32768.0, false);
  *h = t.a;
  *s = t.b;
  *l = t.c;
  return *l;
}

namespace {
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

// The saturation and lightness of clamped r, g, b (the hue is made from the same extremes).
template <typename Range>
inline void SatLightIn(const Range& range, int32_t r, int32_t g, int32_t b, int32_t* mx, int32_t* mn, int32_t* S,
                       int32_t* L) {
  const int32_t M = range.M;
  *mx = std::max({r, g, b}), *mn = std::min({r, g, b});
  const int32_t sum = *mx + *mn, d = *mx - *mn;
  *L = sum / 2;
  *S = 0;
  if (d != 0) {
    const int32_t divisor = *L >= range.half ? 2 * M - *mx - *mn : sum;
    *S = divisor != 0 ? M * d / divisor : 0;
  }
}

template <typename Range>
inline void RgbToHslIn(const Range& range, int32_t* pr, int32_t* pg, int32_t* pb) {
  const int32_t r = std::clamp(*pr, 0, 255), g = std::clamp(*pg, 0, 255), b = std::clamp(*pb, 0, 255);
  const int32_t M = range.M;
  int32_t mx, mn, S, L;
  SatLightIn(range, r, g, b, &mx, &mn, &S, &L);
  const int32_t d = mx - mn;
  int32_t H = 0;
  if (d != 0) {
    if (r == mx) H = (g - b) * M / d;
    else if (g != mx) H = (r - g) * M / d + 4 * M;
    else H = (b - r) * M / d + 2 * M;
    H /= 6;
    if (H < 0) H += M;
  }
  *pr = H;
  *pg = S;
  *pb = L;
}

template <typename Range>
inline void HslToRgbIn(const Range& range, int32_t* ph, int32_t* ps, int32_t* pl) {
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
}  // namespace

void RgbToHslInt(int32_t* pr, int32_t* pg, int32_t* pb) {
  if (sMaximum == 255 && sHalf == 128) RgbToHslIn(FixedRange<255, 128>{}, pr, pg, pb);
  else RgbToHslIn(RuntimeRange{sMaximum, sHalf}, pr, pg, pb);
}

void RgbToSatLightInt(int32_t r, int32_t g, int32_t b, int32_t* s, int32_t* l) {
  r = std::clamp(r, 0, 255), g = std::clamp(g, 0, 255), b = std::clamp(b, 0, 255);
  int32_t mx, mn;
  if (sMaximum == 255 && sHalf == 128) SatLightIn(FixedRange<255, 128>{}, r, g, b, &mx, &mn, s, l);
  else SatLightIn(RuntimeRange{sMaximum, sHalf}, r, g, b, &mx, &mn, s, l);
}

void HslToRgbInt(int32_t* ph, int32_t* ps, int32_t* pl) {
  if (sMaximum == 255 && sHalf == 128) HslToRgbIn(FixedRange<255, 128>{}, ph, ps, pl);
  else HslToRgbIn(RuntimeRange{sMaximum, sHalf}, ph, ps, pl);
}
