// A table form of the E-norm (|p|^E + |q|^E)^(1/E) for per-pixel use.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace nv {

// The shaped vignette's radius (|p|^E + |q|^E)^(1/E) as hi * f(lo / hi) with
// f(t) = (1 + t^E)^(1/E) interpolated from a table. The vignette only needs the
// radius truncated: where the interpolation's error bound leaves no doubt
// about the integer the table answers; closer to a whole number the caller
// computes the powers as before, so every value stays the same.
struct PowerNorm {
  static constexpr int32_t kSteps = 1024;
  std::vector<double> table;  // on the heap: the render threads keep small stacks
  double error = 0;  // bound of |interpolated - f| over [0, 1]

  void Build(double E) {
    table.assign(kSteps + 2, 0.0);
    auto f = [E](double t) { return std::pow(1.0 + std::pow(t, E), 1.0 / E); };
    for (int32_t i = 0; i <= kSteps; ++i) table[i] = f(double(i) / kSteps);
    table[kSteps + 1] = table[kSteps];
    // Linear interpolation errs most near the middle of a step; the bound
    // takes the largest midpoint error four times over, plus rounding.
    double worst = 0;
    for (int32_t i = 0; i < kSteps; ++i) {
      const double mid = (i + 0.5) / kSteps;
      worst = std::max(worst, std::fabs(0.5 * (table[i] + table[i + 1]) - f(mid)));
    }
    error = 4.0 * worst + 1e-12;
  }
  // The truncated radius of (hi, lo), hi >= lo >= 0; false when too close to call.
  bool Trunc(double hi, double lo, int64_t* out) const {
    if (table.empty()) return false;
    if (hi <= 0) {
      *out = 0;
      return true;
    }
    const double t = lo / hi * kSteps;
    const int32_t i = std::min(int32_t(t), kSteps);
    const double r = hi * (table[i] + (table[i + 1] - table[i]) * (t - i));
    const double slack = hi * error + r * 1e-12 + 1e-9;
    const double a = std::floor(r - slack), b = std::floor(r + slack);
    if (a != b || a < 0) return false;
    *out = int64_t(a);
    return true;
  }
};

// Tests compare the table form against the powers on every pixel.
extern bool gVignetteTableOff;

}  // namespace nv
