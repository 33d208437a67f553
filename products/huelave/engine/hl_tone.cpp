// The tone rules of the correction core: the Exposure slider's percentage, the
// exposure curve, the automatic exposure fix and the auto-contrast levels.
#include "products/huelave/engine/HuelaveEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The pieces join into one scale from 35 at -300 to 450 at 300, the same limits HlExposureSearch
// walks to. Fractions are dropped toward zero: 150 gives 70 + 170 = 240, and -100 gives -37 + 100
// = 63. Zero and values beyond 300 either way give 100, which leaves the curve flat.
int32_t HlExposurePercent(int32_t v) {
  if (v >= 1 && v <= 100) return v * 7 / 10 + 100;
  if (v >= 101 && v <= 200) return ((v - 100) * 14) / 10 + 170;
  if (v >= 201 && v <= 300) return ((v - 200) * 14) / 10 + 310;
  if (v >= -100 && v <= -1) return v * 375 / 1000 + 100;
  if (v >= -200 && v <= -101) return int32_t((v + 100) * 2 / 10.0 + 62.5);
  if (v >= -300 && v <= -201) return int32_t((v + 200) * 75 / 1000.0 + 42.5);
  return 100;
}

// A t below 100 is turned into its mirrored amount k so that e can cancel it: t = 50 gives k =
// 100, then e = 100 returns 100 and e = 40 returns 10000 / 160 = 62. The second division runs only
// with e below k, so its divisor stays above 100. A t of zero or less takes the plain sum.
int32_t HlCombinePercent(int32_t t, int32_t e) {
  if (t < 100 && e != 0 && t > 0) {
    const int32_t k = 10000 / t - 100;
    if (e >= k) return e - k + 100;
    return 10000 / (k - e + 100);
  }
  return t + e;
}

void HlBuildCurve(int32_t p, int32_t top, int32_t sensitivity, std::vector<int32_t>& curve) {
  // A percentage of 0 or below has no curve: it would divide by zero.
  if (p < 1) p = 1;
  curve.resize(size_t(top) + 1);
  const double M = top, up = p / 100.0, down = 100.0 / p;
  for (int32_t i = 0; i <= top; ++i) {
    const int32_t a = top - int32_t(std::pow((M - i) / M, up) * M + 0.5);
    int32_t b = int32_t(std::pow(i / M, down) * M + 0.5);
    // Sensitivity weights the two curves where a does not exceed b: 0 averages them, 100 gives a,
    // -100 gives b. With top 255, p 200 and i 64, a is 112, b is 128 and the entry becomes 120. At
    // p 100 both equal i.
    if (a <= b) b = ((100 - sensitivity) * b + (100 + sensitivity) * a) / 200;
    curve[size_t(i)] = b;
  }
}

namespace {

// Shares below 85, below 171 and above, in per mille of their sum.
void Thirds(const int32_t* bins, int64_t* S, int64_t* M, int64_t* H) {
  int64_t s = 0, m = 0, h = 0;
  for (int i = 0; i < 256; ++i) (i < 85 ? s : i < 171 ? m : h) += bins[i];
  const int64_t sum = s + m + h;
  if (sum != 0) s = s * 1000 / sum, m = m * 1000 / sum, h = h * 1000 / sum;
  *S = s, *M = m, *H = h;
}

}  // namespace

// Steps the percentage away from 100, moves the bins through each curve and stops once the two
// shares that mode compares have changed order. The curve at 100 changes nothing, so bins already
// in order return 100.
int32_t HlExposureSearch(const std::vector<int32_t>& bins, int32_t v9, int32_t sensitivity) {
  if (bins.size() < 256) return 100;
  int64_t S, M, H;
  Thirds(bins.data(), &S, &M, &H);
  int32_t mode = 1;
  bool brighten = true;
  if (v9 == 2) {
    const int64_t mx = std::max({S, M, H});
    // Shadows within 5 percent of a highlight peak still count as the largest: with H at 400, S
    // must exceed 380.
    if (S == mx || (H == mx && mx - mx / 20 < S)) mode = 1, brighten = true;
    else if (M == mx) mode = 2, brighten = S >= H;
    else mode = 3, brighten = false;
  } else if (v9 == 3) {
    mode = 1, brighten = S > M;
  } else if (v9 == 4) {
    mode = 2, brighten = S >= H;
  } else {
    mode = 3, brighten = M >= H;
  }
  std::vector<int32_t> curve;
  int32_t mapped[256];
  int64_t best = 1000;
  int32_t remembered = brighten ? 450 : 35;
  const int32_t step = brighten ? 1 : -1, last = brighten ? 450 : 35;
  for (int32_t p = 100;; p += step) {
    HlBuildCurve(p, 255, sensitivity, curve);
    std::fill(mapped, mapped + 256, 0);
    for (int i = 0; i < 256; ++i) mapped[std::clamp(curve[size_t(i)], 0, 255)] += bins[size_t(i)];
    int64_t s, m, h;
    Thirds(mapped, &s, &m, &h);
    int64_t distance;
    bool stop;
    if (mode == 1) distance = std::llabs(m - s), stop = brighten ? m >= s : s >= m;
    else if (mode == 2) distance = std::llabs(h - s), stop = brighten ? h >= s : s >= h;
    else distance = std::llabs(h - m), stop = brighten ? h >= m : m >= h;
    if (stop) return p;
    // The strict comparison keeps the percentage nearest 100 on a tie.
    if (distance < best) best = distance, remembered = p;
    if (p == last) break;
  }
  // Without a crossing the closest percentage is used, unless it is the end of the range, which
  // gives 100.
  if (brighten) return remembered < 450 ? remembered : 100;
  return remembered > 35 ? remembered : 100;
}

// Finds the smallest h whose curve lifts or lowers the mean to at least 128, then returns a
// fraction of h - 100. A mean of 64 needs h = 200, so choices 7 to 11 return 12, 25, 50, 75 and
// 100. Bright means give negative amounts; a mean below 8 finds no h and gives 0.
int32_t HlFixedExposureAmount(int32_t mean, int32_t v9) {
  int32_t e0 = 0;
  for (int32_t h = 1; h <= 500; ++h)
    if (int32_t(std::pow(mean / 255.0, 100.0 / h) * 255.0 + 0.5) > 127) {
      e0 = h - 100;
      break;
    }
  switch (v9) {
    case 7: return e0 / 8;
    case 8: return e0 / 4;
    case 9: return e0 / 2;
    case 10: return e0 * 3 / 4;
    case 11: return e0;
    default: return 0;
  }
}

void HlAutoLevels(const std::vector<int32_t>& hist, bool sixteenBit, int32_t boost, int32_t autoList, int32_t contrast,
                  double* lowOut, double* highOut) {
  const int32_t max = sixteenBit ? 32640 : 255;
  int32_t low, high;
  if (!boost) {
    // Bins of the 8-bit scale; in 16-bit mode each sums 128 entries.
    int64_t bins[256] = {};
    const size_t per = sixteenBit ? 128 : 1;
    for (size_t i = 0; i < hist.size() && i / per < 256; ++i) bins[i / per] += hist[i];
    int64_t T = 0;
    for (int64_t b : bins) T = std::max(T, b);
    // The threshold is relative to the tallest bin: a peak of 50000 with contrast 50 asks for 250.
    // The minimum of 1 keeps empty bins from qualifying.
    const int64_t c = (autoList == 1 || contrast == 1) ? 1 : std::max<int64_t>(1, T * contrast / 10000);
    // The level just outside the first and last bin that reach the threshold.
    low = 255;
    for (int32_t i = 0; i < 256; ++i)
      if (bins[i] >= c) {
        low = std::max(i - 1, 0);
        break;
      }
    high = 0;
    for (int32_t i = 256; i >= 0; --i)
      if (bins[std::min(i, 255)] >= c) {
        high = std::min(i + 1, 255);
        break;
      }
    if (sixteenBit) low *= 128, high *= 128;
  } else {
    const int32_t n = int32_t(hist.size());
    int64_t T = 0;
    for (int32_t v : hist) T += v;
    // Here the threshold is a share of the whole count, met by a running sum from each end, so
    // sparse outer entries add up.
    const int64_t c = std::max<int64_t>(1, T * contrast / 10000);
    low = n - 1;
    int64_t run = 0;
    for (int32_t i = 0; i < n; ++i) {
      run += hist[size_t(i)];
      if (run >= c) {
        low = std::max(i - 1, 0);
        break;
      }
    }
    high = max;
    run = 0;
    for (int32_t i = n - 1; i >= 0; --i) {
      run += hist[size_t(i)];
      if (run >= c) {
        high = std::min(i + 1, n - 1);
        break;
      }
    }
    high = std::min(high, max);
  }
  // Also catches the case where no bin reached the threshold, which leaves low at 255 and high at
  // 0 before scaling.
  if (high < low) low = 0, high = max;
  *lowOut = low, *highOut = high;
}
