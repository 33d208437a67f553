// Lab, Y/Cb/Cr and black-body colours. The constants are those of the
// product's published behaviour (D65 white, 8-bit scale), not the CIE's exact
// ones; keep every expression's order so that the integer results hold.
#include "products/huelave/engine/HuelaveColour.h"

#include <cmath>

const double kHuelaveCmf[kHuelaveCmfRows][3] = {
#include "hl_cmf_table.inc"
};

namespace {

constexpr double kOneThird = 0.3333333333333333;
constexpr double kSixteenOver116 = 0.13793103448275862;

struct LabCache {
  bool valid = false;
  int32_t in[3] = {0, 0, 0};
  int32_t out[3] = {0, 0, 0};
};
// One entry per thread: the dialog's callers ask for the three components in a row.
thread_local LabCache tRgbToLab, tLabToRgb;

int32_t Pick(const int32_t* v, int32_t component) { return component == 0 ? v[0] : component == 1 ? v[1] : v[2]; }

void RgbToLab(int32_t r, int32_t g, int32_t b, int32_t* out) {
  const double Y = (0.212671 * r + 0.71516 * g + 0.072169 * b) / 255.0;
  const double X = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 242.36628;
  const double Z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 277.63227;
  double fy, l;
  if (Y > 0.008856) {
    fy = std::pow(Y, kOneThird);
    l = 116.0 * fy - 16.0;
  } else {
    fy = 7.787 * Y + kSixteenOver116;
    l = 903.3 * Y;
  }
  const double fx = X > 0.008856 ? std::pow(X, kOneThird) : 7.787 * X + kSixteenOver116;
  const double fz = Z > 0.008856 ? std::pow(Z, kOneThird) : 7.787 * Z + kSixteenOver116;
  out[0] = int32_t(l * 2.56);
  out[1] = int32_t(500.0 * (fx - fy) + 128.0);
  out[2] = int32_t(200.0 * (fy - fz) + 128.0);
}

double Uncube(double f) { return f > 0.206893 ? std::pow(f, 3.0) : (f - kSixteenOver116) / 7.787; }

void LabToRgb(int32_t l, int32_t a, int32_t b, int32_t* out) {
  const double L = l / 2.56, A = a - 128.0, B = b - 128.0;
  double Y = std::pow((L + 16.0) / 116.0, 3.0);
  if (Y < 0.008856) Y = L / 903.3;
  const double fy = Y > 0.008856 ? std::pow(Y, kOneThird) : 7.787 * Y + kSixteenOver116;
  const double X = Uncube(A / 500.0 + fy) * 242.36628;
  const double Z = Uncube(fy - B / 200.0) * 277.63227;
  Y *= 255.0;
  out[0] = int32_t(3.240479 * X - 1.53715 * Y - 0.498535 * Z + 0.5);
  out[1] = int32_t(-0.969256 * X + 1.875992 * Y + 0.041556 * Z + 0.5);
  out[2] = int32_t(0.055648 * X - 0.204043 * Y + 1.057311 * Z + 0.5);
}

int32_t Cached(LabCache& c, void (*convert)(int32_t, int32_t, int32_t, int32_t*), int32_t p, int32_t q, int32_t r,
               int32_t component) {
  if (!c.valid || c.in[0] != p || c.in[1] != q || c.in[2] != r) {
    convert(p, q, r, c.out);
    c.in[0] = p, c.in[1] = q, c.in[2] = r;
    c.valid = true;
  }
  return Pick(c.out, component);
}

double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  // Columns (a, b, c), (d, e, f), (g, h, i).
  return a * (e * i - h * f) - d * (b * i - h * c) + g * (b * f - e * c);
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : v > 1.0 ? 1.0 : v; }

}  // namespace

int32_t HuelaveRgbToLabUncached(int32_t r, int32_t g, int32_t b, int32_t component) {
  int32_t v[3];
  RgbToLab(r, g, b, v);
  return Pick(v, component);
}

int32_t HuelaveLabToRgbUncached(int32_t l, int32_t a, int32_t b, int32_t component) {
  int32_t v[3];
  LabToRgb(l, a, b, v);
  return Pick(v, component);
}

int32_t HuelaveRgbToLab(int32_t r, int32_t g, int32_t b, int32_t component) {
  return Cached(tRgbToLab, RgbToLab, r, g, b, component);
}

int32_t HuelaveLabToRgb(int32_t l, int32_t a, int32_t b, int32_t component) {
  return Cached(tLabToRgb, LabToRgb, l, a, b, component);
}

int32_t HuelaveRgbToYccScaled(int32_t r, int32_t g, int32_t b, int32_t component, int32_t scale) {
  // 64-bit sums: 16-bit samples times the weights stay far inside, but callers may pass anything.
  const int64_t R = r, G = g, B = b, d = 128 * int64_t(scale);
  switch (component) {
    case 0: return int32_t((299 * R + 587 * G + 114 * B) / 1000);
    case 1: return int32_t((500 * B - 331 * G - 169 * R) / 1000 + d);
    case 2: return int32_t((500 * R - 419 * G - 81 * B) / 1000 + d);
    default: return 0;
  }
}

int32_t HuelaveYccToRgbScaled(int32_t y, int32_t cb, int32_t cr, int32_t component, int32_t scale) {
  const int64_t d = 128 * int64_t(scale), u = cb - d, v = cr - d;
  switch (component) {
    case 0: return int32_t(y + v * 1402 / 1000);
    case 1: return int32_t(y - (v * 714 + u * 344) / 1000);
    case 2: return int32_t(y + u * 1772 / 1000);
    default: return 0;
  }
}

double HuelaveMaxOfThree(double a, double b, double c) {
  double m = a;
  if (b > m) m = b;
  if (c > m) m = c;
  return m;
}

double HuelaveTemperatureToXyz(double kelvin, double* x, double* y, double* z) {
  double X = 0.0, Y = 0.0, Z = 0.0;
  for (int i = 0; i < kHuelaveCmfRows; ++i) {
    const double lambda = 380.0 + 5.0 * i;
    const double w = (i == 0 || i == kHuelaveCmfRows - 1) ? 0.5 : 1.0;
    const double M = (3.74183e-16 / std::pow(lambda, 5.0)) / (std::exp(14390158.988046885 / (lambda * kelvin)) - 1.0) * w;
    X += M * kHuelaveCmf[i][0];
    Y += M * kHuelaveCmf[i][1];
    Z += M * kHuelaveCmf[i][2];
  }
  const double m = HuelaveMaxOfThree(X, Y, Z);
  if (m > 0.0) {
    *x = X / m, *y = Y / m, *z = Z / m;
  } else {
    *x = *y = *z = 0.0;
  }
  return m;
}

void HuelaveXyzToRgb(double xr, double yr, double zr, double xg, double yg, double zg, double xb, double yb, double zb,
                     double x, double y, double z, double* r, double* g, double* b) {
  const double D = Det3(xr, yr, zr, xg, yg, zg, xb, yb, zb);
  if (D == 0.0) {
    *r = *g = *b = 0.0;
    return;
  }
  *r = Clamp01(Det3(x, y, z, xg, yg, zg, xb, yb, zb) / D);
  *g = Clamp01(Det3(xr, yr, zr, x, y, z, xb, yb, zb) / D);
  *b = Clamp01(Det3(xr, yr, zr, xg, yg, zg, x, y, z) / D);
}

int32_t HuelaveTemperatureToRgb(int32_t kelvin, int32_t* r, int32_t* g, int32_t* b) {
  // Below 1000 K the radiance underflows toward nothing; such inputs count as 1000 K.
  const double t = kelvin < 1000 ? 1000.0 : double(kelvin);
  double x, y, z, rr, gg, bb;
  HuelaveTemperatureToXyz(t, &x, &y, &z);
  HuelaveXyzToRgb(0.64, 0.33, 1.0 - (0.64 + 0.33), 0.29, 0.60, 1.0 - (0.29 + 0.60), 0.15, 0.06, 1.0 - (0.15 + 0.06), x, y,
                  z, &rr, &gg, &bb);
  *r = int32_t(255.0 * rr);
  *g = int32_t(255.0 * gg);
  *b = int32_t(255.0 * bb);
  return 1;
}

int32_t HuelaveTemperatureRed(int32_t kelvin) {
  int32_t r, g, b;
  return HuelaveTemperatureToRgb(kelvin, &r, &g, &b) ? r : 0;
}

int32_t HuelaveTemperatureGreen(int32_t kelvin) {
  int32_t r, g, b;
  return HuelaveTemperatureToRgb(kelvin, &r, &g, &b) ? g : 0;
}

int32_t HuelaveTemperatureBlue(int32_t kelvin) {
  int32_t r, g, b;
  return HuelaveTemperatureToRgb(kelvin, &r, &g, &b) ? b : 0;
}
