// HSL conversions and the depth mode that sets their value range.
#include "framework/Hsl.h"
#include "framework/HslInline.h"

#include <algorithm>
#include <cmath>

namespace {
int32_t sDepth = 8;
int32_t sMaximum = 255;
int32_t sHalf = 128;
int32_t sQuarter = 64;  // kept with the mode; nothing reads it
int32_t sMultiplier = 1;

using hslinline::Triple;

struct Cache {
  bool valid = false;
  int32_t scale = 0;
  Triple in{}, out{};
} sRgbCache, sHslCache;

int32_t FullScale() { return 255 * sMultiplier; }

using hslinline::HslToRgb;
using hslinline::RgbToHsl;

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
  const Triple t = RgbToHsl<false>(r, g, b, 32768.0);
  *s = t.b;
  *l = t.c;
}

int32_t HslToRgbFloat(int32_t* h, int32_t* s, int32_t* l) {
  const Triple t = HslToRgb(*h, *s, *l, 32768.0, false);
  *h = t.a;
  *s = t.b;
  *l = t.c;
  return *l;
}

using hslinline::FixedRange;
using hslinline::HslToRgbIn;
using hslinline::RgbToHslIn;
using hslinline::RuntimeRange;

void RgbToHslInt(int32_t* pr, int32_t* pg, int32_t* pb) {
  if (sMaximum == 255 && sHalf == 128) RgbToHslIn(FixedRange<255, 128>{}, pr, pg, pb);
  else RgbToHslIn(RuntimeRange{sMaximum, sHalf}, pr, pg, pb);
}

void RgbToSatLightInt(int32_t r, int32_t g, int32_t b, int32_t* s, int32_t* l) {
  using Range8 = FixedRange<255, 128>;
  if (sMaximum == 255 && sHalf == 128) RgbToHslIn<Range8, false>(Range8{}, &r, &g, &b);
  else RgbToHslIn<RuntimeRange, false>(RuntimeRange{sMaximum, sHalf}, &r, &g, &b);
  *s = g;
  *l = b;
}

void HslToRgbInt(int32_t* ph, int32_t* ps, int32_t* pl) {
  if (sMaximum == 255 && sHalf == 128) HslToRgbIn(FixedRange<255, 128>{}, ph, ps, pl);
  else HslToRgbIn(RuntimeRange{sMaximum, sHalf}, ph, ps, pl);
}
