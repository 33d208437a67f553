// Tonarch's kernels natively: the edge cases of the envelope, the mix, the
// tone tables and the apply pixel (check_engine.py compares the bulk with
// numpy and scipy).
#include "products/tonarch/engine/TonarchEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

using namespace tonarch;

namespace {

TEST(TonarchEnvelope, FlatAreaAndFarNeighbours) {
  // Row 0: a flat run; row 1: the centre 100 among neighbours outside +-20 and one inside.
  const int32_t w = 7, h = 2;
  const std::vector<uint8_t> src = {50, 50, 50, 50, 50, 50, 50, 200, 10, 115, 100, 90, 250, 0};
  RangeParams p;
  p.width = w, p.height = 1, p.radius = 3, p.threshold = 20;
  std::vector<uint8_t> rows(size_t(w) * h * 2), env(size_t(w) * h * 2);
  for (int32_t y = 0; y < h; ++y) RangeRow(p, src.data(), static_cast<const uint8_t*>(nullptr), rows.data(), y);
  for (int32_t x = 0; x < w; ++x) {
    EXPECT_EQ(rows[2 * x], 50);
    EXPECT_EQ(rows[2 * x + 1], 50);
  }
  const uint8_t* r1 = rows.data() + 2 * w;
  EXPECT_EQ(r1[2 * 3], 90);       // 100: 115 and 90 are within 20, 200, 10, 250 and 0 are not
  EXPECT_EQ(r1[2 * 3 + 1], 115);
  // The column pass of a single row keeps the row pass's extremes.
  RangeColumnRow(p, rows.data() + 2 * w, static_cast<const uint8_t*>(nullptr), env.data(), 0);
  EXPECT_EQ(env[6], 90);
  EXPECT_EQ(env[7], 115);
}

// The sliding envelope with the columns first gives the rows-first bytes,
// whatever the strips: windows of one sample, wider than the line, taller than
// the picture, with and without the Range adjustment.
template <typename T>
void ColumnsFirstMatchesRowsFirst(int32_t top) {
  struct Case {
    int32_t w, h, window, range;
  };
  const Case cases[] = {{1, 1, 1, 100}, {37, 23, 1, 50}, {37, 23, 6, 50}, {64, 9, 7, 100},
                        {13, 71, 30, 35}, {50, 40, 120, 80}, {101, 3, 2, 1}};
  uint32_t seed = 12345;
  for (const Case& c : cases) {
    std::vector<T> src(size_t(c.w) * c.h);
    for (T& v : src) {
      seed = seed * 1664525u + 1013904223u;
      // Flat runs beside noise, the ends of the scale included.
      v = T((seed >> 8) % 5 == 0 ? top : (seed >> 8) % 7 == 0 ? 0 : int32_t((seed >> 12) % uint32_t(top + 1)));
    }
    std::vector<T> rows(src.size() * 2), want(src.size() * 2), cols(src.size() * 2), got(src.size() * 2, T(7));
    for (int32_t y = 0; y < c.h; ++y) RunningRow(src.data(), c.w, c.window, rows.data(), y);
    RunningColumns(rows.data(), src.data(), c.w, c.h, c.window, c.range, want.data(), 0, c.w);
    for (int32_t x0 = 0, s = 1; x0 < c.w; x0 += s, s += 5)
      RunningSourceColumns(src.data(), c.w, c.h, c.window, cols.data(), x0, std::min(c.w, x0 + s));
    Scratch scratch;
    for (int32_t y = c.h - 1; y >= 0; --y)
      RunningRowOfColumns(cols.data(), src.data(), c.w, c.window, c.range, got.data(), y, &scratch);
    EXPECT_EQ(got, want) << c.w << " x " << c.h << ", window " << c.window << ", range " << c.range << ", top " << top;
  }
}

TEST(TonarchEnvelope, SlidingColumnsFirstGiveTheSameBytes) {
  ColumnsFirstMatchesRowsFirst<uint8_t>(255);
  ColumnsFirstMatchesRowsFirst<uint16_t>(32768);
}

TEST(TonarchEnvelope, LocalRadiusFollowsTheEdges) {
  EXPECT_EQ(LocalRadius(10, 200, false), 10);
  EXPECT_EQ(LocalRadius(10, 0, true), 20);   // no edge: twice the radius
  EXPECT_EQ(LocalRadius(10, 16, true), 14);  // q = 64
  EXPECT_EQ(LocalRadius(10, 63, true), 2);   // q = 252
  // Edges above 64 count as 64: never a larger radius than at 64.
  EXPECT_EQ(LocalRadius(10, 64, true), 2);
  EXPECT_EQ(LocalRadius(10, 255, true), 2);
  EXPECT_EQ(LocalRadius(1, 64, true), 2);    // at least 2
}

TEST(TonarchAdaptive, FlatPixelsRepeatThePreviousValueAndTheFirstKeepsItsOwn) {
  AdaptiveParams p;
  p.boost = 0;  // bw = 100, no offset
  const std::vector<uint8_t> L = {40, 60, 80, 70};
  // Pixels 0 and 2 flat (lo = hi = L), pixel 1 and 3 with an envelope.
  const std::vector<uint8_t> env = {40, 40, 50, 70, 80, 80, 60, 90};
  std::vector<uint8_t> out(4);
  AdaptiveResult(p, L.data(), env.data(), 4, out.data());
  EXPECT_EQ(out[0], 40);
  // newLo = 50 - (20 * 128 / 255 * 100) / 100 = 40, newHi = 70 + 10 = 80: (60 - 50) / 20 of the way.
  EXPECT_EQ(out[1], 40 + 40 * 10 / 20);
  EXPECT_EQ(out[2], out[1]);
  EXPECT_GT(out[3], 0);
}

TEST(TonarchMix, EveryShareZeroGivesTheLuminance) {
  const std::vector<uint16_t> L = {0, 1000, 16384, 32768}, R = {32768, 0, 100, 5};
  std::vector<uint16_t> out(4);
  MixParams p;
  p.maximum = 32768;
  p.share[0] = p.share[1] = p.share[2] = 0;
  for (const int32_t mode : {0, 7}) {
    p.mode = mode;
    MixRow(p, L.data(), R.data(), R.data(), R.data(), R.data(), out.data(), 4);
    EXPECT_EQ(out, L) << mode;
  }
  p.mode = 5, p.intensity[2] = 0;
  MixRow(p, L.data(), R.data(), R.data(), R.data(), R.data(), out.data(), 4);
  EXPECT_EQ(out, L);
  // The mix is clamped to the image maximum (Local weighs 3 x its share).
  p.mode = 7, p.share[2] = 100;
  const std::vector<uint16_t> bright = {30000, 30000, 30000, 30000}, top = {32768, 32768, 32768, 32768};
  MixRow(p, bright.data(), top.data(), top.data(), top.data(), top.data(), out.data(), 4);
  for (const uint16_t v : out) EXPECT_LE(v, 32768);
}

TEST(TonarchCurves, BrightenFactorsAtTheEnds) {
  EXPECT_NEAR(BrightenFactor(-300), 0.50033, 1e-5);
  EXPECT_NEAR(1.0 / BrightenFactor(-300), 1.9987, 1e-4);
  EXPECT_NEAR(BrightenFactor(300), 3.12, 1e-9);
  EXPECT_NEAR(1.0 / BrightenFactor(300), 0.3205, 1e-4);
  EXPECT_DOUBLE_EQ(BrightenFactor(0), 1.0);
  std::vector<uint8_t> c(256);
  BrightenCurve8(0, c.data());
  for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(c[i], i);
}

TEST(TonarchCurves, DynamicTileFromDetail) {
  const std::pair<int32_t, int32_t> cases[] = {{20, 80}, {80, 80}, {120, 60}, {160, 40}, {240, 30}, {320, 20}};
  for (const auto& [d, t] : cases) EXPECT_EQ(DynamicTile(d), t) << d;
}

TEST(TonarchTables, StretchPointsAndTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, uint32_t>> bins;
    bool measured;
    int32_t lo, hi;
  };
  const Case cases[] = {
      {"no dark tail", {{100, 50}, {250, 10}}, false, 0, 255},
      {"no bright tail", {{5, 50}, {100, 10}}, false, 0, 255},
      {"dark tail larger", {{2, 30}, {8, 30}, {100, 5}, {250, 10}}, true, 2, 245},
      {"bright tail larger", {{3, 4}, {100, 5}, {240, 30}, {250, 30}}, true, 10, 250},
      {"tails equal", {{3, 7}, {250, 7}}, true, 0, 255},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> h(256, 0);
    for (const auto& [bin, n] : c.bins) h[size_t(bin)] = n;
    int32_t lo = -1, hi = -1;
    EXPECT_EQ(StretchPoints(h.data(), false, 10, &lo, &hi), c.measured) << c.name;
    EXPECT_EQ(lo, c.lo) << c.name;
    EXPECT_EQ(hi, c.hi) << c.name;
    std::vector<int32_t> t(512, -1);
    StretchTable(false, lo, hi, !c.measured, t.data());
    EXPECT_EQ(t[1], 0) << c.name;
    if (!c.measured)
      for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(t[2 * i + 1], i) << c.name;
    else
      for (int32_t i = 1; i < 256; ++i) EXPECT_EQ(t[2 * i + 1], std::clamp(Interpolate(i, lo, hi, 0, 255), 0, 255));
  }
}

TEST(TonarchTables, EqualizeOfAUniformHistogramIsNearTheIdentity) {
  std::vector<uint32_t> h(32768, 1);
  std::vector<int32_t> t(2 * 32769);
  EqualizeTable(h.data(), true, 32768, t.data());
  for (int32_t i = 0; i <= 32768; i += 97) EXPECT_NEAR(t[2 * i], std::min(i + 1, 32768), 1) << i;
}

TEST(TonarchApply, PixelSteps) {
  ApplyParams p;
  PrepareApply(p);
  const int32_t in[3] = {200, 120, 40};
  int32_t out[3];
  // Nothing but the colour rebuilt around the pixel's own luminance.
  ApplyPixel(p, Luminance(in[0], in[1], in[2]), in, 255, out);
  for (int32_t c = 0; c < 3; ++c) EXPECT_NEAR(out[c], in[c], 2) << c;
  // Saturation -100 with Median: every channel becomes the middle one of the rebuilt pixel.
  ApplyParams grey = p;
  grey.saturation = -100, grey.method = 2;
  ApplyPixel(grey, Luminance(in[0], in[1], in[2]), in, 255, out);
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[1], out[2]);
  EXPECT_NEAR(out[1], 120, 2);
  // Full fade and an empty host mask give back the input.
  ApplyParams faded = p;
  faded.fade = 100;
  ApplyPixel(faded, 10, in, 255, out);
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[1], 120);
  EXPECT_EQ(out[2], 40);
  ApplyPixel(p, 10, in, 0, out);
  EXPECT_EQ(out[0], 200);
  EXPECT_EQ(out[1], 120);
  EXPECT_EQ(out[2], 40);
  // The output maximum bounds the channels (32767 for some hosts).
  ApplyParams deep;
  deep.sixteen = true, deep.maximum = 32767;
  const int32_t white[3] = {32768, 32768, 32768};
  ApplyPixel(deep, 32768, white, 255, out);
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(out[c], 32767);
}

TEST(TonarchLocal, ShadowGammaStaysFiniteAtTheEnds) {
  const double aJ = 50 * 16384.0 / 100.0, a0 = (40 * 50 / 250.0) / 100.0;
  // A blurred value of 0 below the threshold, and of 32768 above it.
  EXPECT_GE(LocalShadow(100, 0, aJ, a0), 0);
  EXPECT_LE(LocalShadow(100, 0, aJ, a0), 32768);
  EXPECT_GE(LocalShadow(30000, 32768, aJ, a0), 0);
  EXPECT_LE(LocalShadow(30000, 32768, aJ, a0), 32768);
  // Without Soft Light the gamma is 1.
  EXPECT_EQ(LocalShadow(1234, 5000, 0.0, 0.0), 1234);
}

// The row kernel against the pixel's own steps: every saturation method, both
// masks, polarize, the tonal and saturation masks, fade, the tables and curve,
// at both depths, with and without the host mask.
TEST(TonarchApply, RowGivesEachPixelsValue) {
  uint32_t state = 99;
  auto next = [&state](int32_t n) {
    state = state * 1664525u + 1013904223u;
    return int32_t((state >> 8) % uint32_t(n));
  };
  std::vector<int32_t> tables8(256 * 2), tables16(32769 * 2);
  for (size_t i = 0; i < tables8.size(); ++i) tables8[i] = int32_t(255 - i / 2);
  for (size_t i = 0; i < tables16.size(); ++i) tables16[i] = int32_t((i / 2) * 3 / 4);
  std::vector<uint8_t> curve8(256);
  std::vector<uint16_t> curve16(32769);
  for (int32_t i = 0; i < 256; ++i) curve8[size_t(i)] = uint8_t(i * i / 255);
  for (int32_t i = 0; i <= 32768; ++i) curve16[size_t(i)] = uint16_t(int64_t(i) * i / 32768);
  constexpr int32_t kMethods[] = {0, 2, 3, 4, 6, 7, 8, 9, 10, 11};
  constexpr int32_t n = 300;
  for (const bool sixteen : {false, true})
    for (const int32_t method : kMethods)
      for (int32_t variant = 0; variant < 4; ++variant) {
        ApplyParams p;
        p.sixteen = sixteen;
        p.maximum = sixteen ? 32767 + variant % 2 : 255;
        p.saturation = variant == 3 ? 0 : (variant == 1 ? -70 : 60), p.method = method;
        if (variant >= 1) {
          p.tables = sixteen ? tables16.data() : tables8.data();
          p.equalize = 40, p.stretch = variant == 2 ? 10 : 0;
          p.curveOn = true, p.curve = sixteen ? static_cast<const void*>(curve16.data()) : curve8.data();
          p.polarize = variant == 1 ? -60 : 80;
          p.tolerance1 = 70, p.tolerance2 = variant == 2 ? 40 : 0;
          p.colour1[0] = 200, p.colour1[1] = 40, p.colour1[2] = 90;
          p.colour2[0] = 20, p.colour2[1] = 220, p.colour2[2] = 130;
          p.highlights = 90, p.shadows = 70, p.satMask = 30, p.fade = variant == 2 ? 25 : 0;
        }
        PrepareApply(p);
        const int32_t top = sixteen ? 32768 : 255;
        std::vector<int32_t> v(n), in(3 * n), mask(n), row(3 * n), rowMasked(3 * n);
        for (int32_t i = 0; i < n; ++i) {
          // Out-of-range luminance at the ends: the kernel clamps it.
          v[size_t(i)] = i == 0 ? -5 : (i == 1 ? top + 9 : next(top + 1));
          for (int32_t c = 0; c < 3; ++c) in[size_t(3 * i + c)] = next(top + 1);
          mask[size_t(i)] = i % 5 == 0 ? 255 : next(256);
        }
        ApplyRow(p, v.data(), in.data(), nullptr, row.data(), n);
        ApplyRow(p, v.data(), in.data(), mask.data(), rowMasked.data(), n);
        for (int32_t i = 0; i < n; ++i) {
          int32_t one[3], masked[3];
          ApplyPixel(p, v[size_t(i)], &in[size_t(3 * i)], 255, one);
          ApplyPixel(p, v[size_t(i)], &in[size_t(3 * i)], mask[size_t(i)], masked);
          for (int32_t c = 0; c < 3; ++c) {
            ASSERT_EQ(row[size_t(3 * i + c)], one[c]) << sixteen << " method " << method << " variant " << variant << " pixel " << i;
            ASSERT_EQ(rowMasked[size_t(3 * i + c)], masked[c]) << sixteen << " method " << method << " variant " << variant
                                                               << " pixel " << i;
          }
        }
      }
}

// The shadow curve gives LocalShadow's own values: every E against blurred
// values across the range and at its ends, for Soft Light and Shadows settings
// from mild to steep (and a negative one), plus values outside the range.
TEST(TonarchLocal, ShadowCurveGivesTheGammasOwnValues) {
  const std::pair<int32_t, int32_t> settings[] = {{50, 40}, {100, 100}, {10, 5}, {80, 300}, {30, -20}, {0, 50}};
  for (const auto& [softLight, shadows] : settings) {
    const double aJ = softLight * 16384.0 / 100.0, a0 = (shadows * softLight / 250.0) / 100.0;
    const LocalShadowCurve curve(aJ, a0);
    std::vector<int32_t> ms = {0, 1, 2, 32766, 32767, 32768};
    for (int32_t m = 3; m < 32766; m += 97) ms.push_back(m);
    for (const int32_t M : ms)
      for (int32_t E = 0; E <= 32768; ++E) {
        const int32_t want = LocalShadow(E, M, aJ, a0), fast = curve.Fast(E, M);
        ASSERT_EQ(curve(E, M), want) << softLight << "/" << shadows << ": E " << E << ", M " << M;
        if (fast >= 0) ASSERT_EQ(fast, want) << softLight << "/" << shadows << ": E " << E << ", M " << M;
      }
    for (const auto& [E, M] : {std::pair{-3, 100}, {40000, 100}, {100, -1}, {100, 40000}})
      EXPECT_EQ(curve(E, M), LocalShadow(E, M, aJ, a0)) << E << ", " << M;
  }
}

}  // namespace
