// Stand-ins for the correction core and the colour science until they join:
// the worker passes the input through (its rows t, t + T, ...), the
// conversions are the plain textbook forms on the 8-bit scale.
#include "products/huelave/render/HuelaveDriver.h"
#include "framework/FilterContext.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cmath>

// Rows are dealt out in turn: with 4 threads, thread 1 takes renderTop + 1, + 5, + 9 and so on. No
// two threads write the same row, so the loop needs no lock.
int32_t HuelaveEffectWorker(int32_t t) {
  FilterContext& c = gContext;
  // A thread count of 0 still gives a step of 1; a step of 0 would never leave the row loop.
  const int32_t step = std::max(1, gThreadCount), planes = std::max(1, std::min(4, c.planes));
  for (int32_t y = c.renderTop + t; y < c.renderBottom; y += step) {
    if (gAbortWorkers.load()) return 1;
    for (int32_t x = c.renderLeft; x < c.renderRight; ++x)
      for (int32_t p = 0; p < planes; ++p) c.accessors.setOutput(x, y, p, c.accessors.getInput(x, y, p));
  }
  return 1;
}

namespace {
double Lin(int32_t v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
// Colours outside the RGB range come back below 0 or above 255, so callers have to clamp. Negative
// input takes the linear branch and never reaches pow.
int32_t Gam(double c) {
  c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
  return int32_t(c * 255.0 + 0.5);
}
double F(double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; }
// Inverse of F; the limit is tested on the cube because t is already on F's output side.
double Fi(double t) { return t * t * t > 0.008856 ? t * t * t : (t - 16.0 / 116) / 7.787; }
}  // namespace

int32_t HuelaveRgbToLab(int32_t r, int32_t g, int32_t b, int32_t component) {
  const double R = Lin(r), G = Lin(g), B = Lin(b);
  const double x = F((0.4124 * R + 0.3576 * G + 0.1805 * B) / 0.95047), y = F(0.2126 * R + 0.7152 * G + 0.0722 * B),
               z = F((0.0193 * R + 0.1192 * G + 0.9505 * B) / 1.08883);
  // L is stretched by 2.56, so L 50 gives 128, and a and b are shifted by 128 to make 128 their
  // neutral value. HuelaveLabToRgb undoes both steps.
  if (component == 0) return int32_t((116 * y - 16) * 2.56);
  return int32_t(component == 1 ? 500 * (x - y) + 128 : 200 * (y - z) + 128);
}

int32_t HuelaveLabToRgb(int32_t l, int32_t a, int32_t b, int32_t component) {
  const double fy = (l / 2.56 + 16) / 116, fx = fy + (a - 128) / 500.0, fz = fy - (b - 128) / 200.0;
  const double x = Fi(fx) * 0.95047, y = Fi(fy), z = Fi(fz) * 1.08883;
  if (component == 0) return Gam(3.2406 * x - 1.5372 * y - 0.4986 * z);
  if (component == 1) return Gam(-0.9689 * x + 1.8758 * y + 0.0415 * z);
  return Gam(0.0557 * x - 0.2040 * y + 1.0570 * z);
}

int32_t HuelaveRgbToYcc(int32_t r, int32_t g, int32_t b, int32_t component) {
  switch (component) {
    case 0: return (299 * r + 587 * g + 114 * b) / 1000;
    // The weights add up to zero, so a grey such as (200, 200, 200) gives exactly 128.
    case 1: return 128 + (-169 * r - 331 * g + 500 * b) / 1000;
    case 2: return 128 + (500 * r - 419 * g - 81 * b) / 1000;
    default: return 0;
  }
}

int32_t HuelaveYccToRgb(int32_t y, int32_t cb, int32_t cr, int32_t component) {
  switch (component) {
    case 0: return y + 1402 * (cr - 128) / 1000;
    case 1: return y - (344 * (cb - 128) + 714 * (cr - 128)) / 1000;
    case 2: return y + 1772 * (cb - 128) / 1000;
    default: return 0;
  }
}
