// Native tests of Huelave's colour science and correction core.
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/engine/HuelaveEngine.h"
#include "products/huelave/engine/tests/HlTestRunner.h"
#include "framework/Hsl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

struct Rgb {
  int32_t a, b, c;
};

Rgb Lab(int32_t r, int32_t g, int32_t b) {
  return {HuelaveRgbToLab(r, g, b, 0), HuelaveRgbToLab(r, g, b, 1), HuelaveRgbToLab(r, g, b, 2)};
}
Rgb FromLab(int32_t l, int32_t a, int32_t b) {
  return {HuelaveLabToRgb(l, a, b, 0), HuelaveLabToRgb(l, a, b, 1), HuelaveLabToRgb(l, a, b, 2)};
}
void ExpectRgb(const Rgb& got, const Rgb& want, const char* what) {
  EXPECT_EQ(got.a, want.a) << what;
  EXPECT_EQ(got.b, want.b) << what;
  EXPECT_EQ(got.c, want.c) << what;
}

TEST(HuelaveColour, LabKnownValues) {
  // Black first: an empty cache must not answer for (0, 0, 0).
  ExpectRgb(Lab(0, 0, 0), {0, 128, 128}, "black");
  const struct {
    Rgb in, out;
  } cases[] = {{{255, 255, 255}, {256, 128, 128}}, {{128, 128, 128}, {195, 128, 128}}, {{255, 0, 0}, {136, 208, 195}},
               {{0, 255, 0}, {224, 41, 211}},      {{0, 0, 255}, {82, 207, 20}}};
  for (const auto& k : cases) ExpectRgb(Lab(k.in.a, k.in.b, k.in.c), k.out, "rgb to lab");
  ExpectRgb(FromLab(256, 128, 128), {255, 255, 255}, "white");
  ExpectRgb(FromLab(0, 128, 128), {0, 0, 0}, "black");
  ExpectRgb(FromLab(0, 0, 0), {-90, 13, 138}, "unclamped");
  // Component numbers past 2 answer the third component.
  EXPECT_EQ(HuelaveRgbToLab(255, 0, 0, 7), 195);
  EXPECT_EQ(HuelaveLabToRgb(0, 0, 0, -1), 138);
}

TEST(HuelaveColour, CacheAnswersAsAFreshCall) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> d(0, 255);
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = d(rng), g = d(rng), b = d(rng);
    // Components asked in every order and repeated, across triples.
    for (int32_t c : {2, 0, 1, 1, 2, 0})
      ASSERT_EQ(HuelaveRgbToLab(r, g, b, c), HuelaveRgbToLabUncached(r, g, b, c));
    for (int32_t c : {1, 2, 0, 0})
      ASSERT_EQ(HuelaveLabToRgb(r, g, b, c), HuelaveLabToRgbUncached(r, g, b, c));
  }
}

TEST(HuelaveColour, RowConvertersAnswerAsThePerColourOnesEverywhere) {
  // Every 8-bit colour one way, every L (0..256), a and b the other way, and
  // inputs outside the tables' range.
  // RGB to Lab with its AVX2 form (where the processor has it) and without,
  // rows of 255 leaving a pair and a single pixel after the fours; Lab to RGB
  // in rows of odd and even length.
  std::vector<uint8_t> rgb(256 * 3), back(256 * 3);
  std::vector<int32_t> lab(256 * 3);
  for (bool withoutAvx2 : {false, true}) {
    SCOPED_TRACE(withoutAvx2 ? "without AVX2" : "with AVX2 where there is");
    HuelaveRowsWithoutAvx2(withoutAvx2);
    for (int32_t r = 0; r < 256; ++r)
      for (int32_t g = 0; g < 256; ++g) {
        for (int32_t b = 0; b < 256; ++b)
          rgb[size_t(b) * 3] = uint8_t(r), rgb[size_t(b) * 3 + 1] = uint8_t(g), rgb[size_t(b) * 3 + 2] = uint8_t(b);
        const int32_t count = g % 2 ? 255 : 256;
        HuelaveRgbRowToLab(rgb.data(), lab.data(), count);
        for (int32_t b = 0; b < count; ++b)
          for (int32_t c = 0; c < 3; ++c)
            ASSERT_EQ(lab[size_t(b) * 3 + size_t(c)], HuelaveRgbToLabUncached(r, g, b, c)) << r << " " << g << " " << b;
      }
    for (int32_t l = 0; l <= 256; ++l)
      for (int32_t a = 0; a < 256; ++a) {
        for (int32_t b = 0; b < 256; ++b)
          lab[size_t(b) * 3] = l, lab[size_t(b) * 3 + 1] = a, lab[size_t(b) * 3 + 2] = b;
        const int32_t count = a % 2 ? 255 : 256;
        HuelaveLabRowToRgb(lab.data(), back.data(), count);
        for (int32_t b = 0; b < count; ++b)
          for (int32_t c = 0; c < 3; ++c)
            ASSERT_EQ(back[size_t(b) * 3 + size_t(c)], std::clamp(HuelaveLabToRgbUncached(l, a, b, c), 0, 255))
                << l << " " << a << " " << b;
      }
    // Values outside the tables, alone and among ones inside (in the middle of a four).
    const int32_t odd[][3] = {{-1, 128, 128}, {257, 128, 128}, {300, 0, 0}, {128, -40, 128}, {128, 128, 256},
                              {0, 0, 0},      {200, 30, 220},  {256, 255, 0}, {-5, -5, -5}, {90, 140, 60},
                              {10, 20, 30},   {128, 128, 1000}, {40, 200, 90}};
    constexpr int32_t kOdd = int32_t(sizeof odd / sizeof odd[0]);
    uint8_t out[kOdd * 3];
    HuelaveLabRowToRgb(&odd[0][0], out, kOdd);
    for (int32_t i = 0; i < kOdd; ++i)
      for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(out[3 * i + c], std::clamp(HuelaveLabToRgbUncached(odd[i][0], odd[i][1], odd[i][2], c), 0, 255)) << i;
        uint8_t one[3];
        HuelaveLabRowToRgb(odd[i], one, 1);
        EXPECT_EQ(one[c], out[3 * i + c]) << i;
      }
  }
  HuelaveRowsWithoutAvx2(false);
}

TEST(HuelaveColour, YccIntegerRules) {
  EXPECT_EQ(HuelaveRgbToYccScaled(255, 255, 255, 0, 1), 255);
  EXPECT_EQ(HuelaveRgbToYccScaled(255, 255, 255, 1, 1), 128);
  EXPECT_EQ(HuelaveRgbToYccScaled(255, 255, 255, 2, 1), 128);
  EXPECT_EQ(HuelaveRgbToYccScaled(32768, 32768, 32768, 0, 128), 32768);
  EXPECT_EQ(HuelaveRgbToYccScaled(32768, 32768, 32768, 1, 128), 16384);
  EXPECT_EQ(HuelaveRgbToYccScaled(32768, 32768, 32768, 2, 128), 16384);
  // -169 / 1000 truncates toward zero.
  EXPECT_EQ(HuelaveRgbToYccScaled(1, 0, 0, 1, 1), 128);
  EXPECT_EQ(HuelaveRgbToYccScaled(10, 20, 30, 3, 1), 0);
  EXPECT_EQ(HuelaveYccToRgbScaled(100, 128, 128, 5, 1), 0);
  // Round trip of greys is exact on both scales.
  for (int32_t v = 0; v <= 255; ++v)
    for (int32_t c = 0; c < 3; ++c)
      ASSERT_EQ(HuelaveYccToRgbScaled(HuelaveRgbToYccScaled(v, v, v, 0, 1), HuelaveRgbToYccScaled(v, v, v, 1, 1),
                                      HuelaveRgbToYccScaled(v, v, v, 2, 1), c, 1),
                v);
}

TEST(HuelaveColour, TemperatureColours) {
  const struct {
    int32_t k;
    Rgb rgb;
  } cases[] = {{1000, {255, 6, 0}},     {2000, {255, 152, 3}},   {3000, {255, 234, 74}},
               {4000, {236, 255, 158}}, {5000, {206, 255, 230}}, {6000, {178, 255, 255}},
               {6500, {159, 255, 255}}, {7000, {144, 249, 255}}, {10000, {100, 199, 255}}};
  for (const auto& k : cases) {
    int32_t r, g, b;
    EXPECT_EQ(HuelaveTemperatureToRgb(k.k, &r, &g, &b), 1);
    ExpectRgb({r, g, b}, k.rgb, std::to_string(k.k).c_str());
    ExpectRgb({HuelaveTemperatureRed(k.k), HuelaveTemperatureGreen(k.k), HuelaveTemperatureBlue(k.k)}, k.rgb, "wrappers");
  }
  double x, y, z;
  EXPECT_GT(HuelaveTemperatureToXyz(6500, &x, &y, &z), 0.0);
  EXPECT_NEAR(x, 0.8645, 5e-5);
  EXPECT_NEAR(y, 0.8924, 5e-5);
  EXPECT_DOUBLE_EQ(z, 1.0);
  // Below 1000 K (and 0 or negative) counts as 1000 K.
  for (int32_t k : {999, 0, -5000}) ExpectRgb({HuelaveTemperatureRed(k), HuelaveTemperatureGreen(k), HuelaveTemperatureBlue(k)},
                                            {255, 6, 0}, "low");
}

TEST(HuelaveTone, ExposurePercentAndCurve) {
  EXPECT_EQ(HlExposurePercent(300), 450);
  EXPECT_EQ(HlExposurePercent(-300), 35);
  EXPECT_EQ(HlExposurePercent(0), 100);
  EXPECT_EQ(HlExposurePercent(100), 170);
  EXPECT_EQ(HlExposurePercent(-100), 63);
  EXPECT_EQ(HlExposurePercent(400), 100);
  for (int32_t top : {255, 32767}) {
    std::vector<int32_t> c;
    HlBuildCurve(100, top, 0, c);
    for (int32_t i = 0; i <= top; ++i) ASSERT_EQ(c[size_t(i)], i);
    HlBuildCurve(100, top, 60, c);  // the blend of two equal values is the value
    for (int32_t i = 0; i <= top; ++i) ASSERT_EQ(c[size_t(i)], i);
  }
  // Combination with a fix amount below 100 percent stays a valid percentage.
  EXPECT_EQ(HlCombinePercent(100, 0), 100);
  EXPECT_EQ(HlCombinePercent(150, 20), 170);
  EXPECT_EQ(HlCombinePercent(50, 100), 100);  // k = 100: e >= k gives e - k + 100
  EXPECT_EQ(HlCombinePercent(50, 20), 10000 / (100 - 20 + 100));
}

TEST(HuelaveTone, FixedExposureAmount) {
  for (int32_t v9 = 7; v9 <= 11; ++v9) EXPECT_EQ(HlFixedExposureAmount(128, v9), 0);
  // A dark image is brightened, more by the stronger levels.
  const int32_t mild = HlFixedExposureAmount(60, 7), extreme = HlFixedExposureAmount(60, 11);
  EXPECT_GT(mild, 0);
  EXPECT_EQ(mild, extreme / 8);
  EXPECT_LT(HlFixedExposureAmount(200, 11), 0);
}

TEST(HuelaveTone, AutoLevels) {
  std::vector<int32_t> h(256, 0);
  h[40] = 5, h[41] = 100, h[200] = 7;
  double lo, hi;
  HlAutoLevels(h, false, 0, 3, 1, &lo, &hi);  // Mild: threshold 1
  EXPECT_EQ(lo, 39);
  EXPECT_EQ(hi, 201);
  HlAutoLevels(h, false, 0, 3, 1000, &lo, &hi);  // 10 per cent of the peak bin
  EXPECT_EQ(lo, 40);
  EXPECT_EQ(hi, 42);
  // Nothing reaches the threshold: no stretch.
  std::vector<int32_t> empty(256, 0);
  HlAutoLevels(empty, false, 0, 3, 20, &lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 255);
  std::vector<int32_t> h16(32768, 0);
  h16[128 * 40] = 9, h16[128 * 200 + 5] = 9;
  HlAutoLevels(h16, true, 0, 3, 1, &lo, &hi);
  EXPECT_EQ(lo, 39 * 128);
  EXPECT_EQ(hi, 201 * 128);
  HlAutoLevels(h16, true, 1, 3, 1, &lo, &hi);  // Boost: single entries, running sums
  EXPECT_EQ(lo, 128 * 40 - 1);
  EXPECT_EQ(hi, 128 * 200 + 6);
}

TEST(HuelaveTone, ExposureSearchDirections) {
  std::vector<int32_t> dark(256, 0), bright(256, 0);
  for (int i = 10; i < 60; ++i) dark[size_t(i)] = 100;
  for (int i = 200; i < 250; ++i) bright[size_t(i)] = 100;
  EXPECT_GT(HlExposureSearch(dark, 2, 0), 100);
  EXPECT_LT(HlExposureSearch(bright, 2, 0), 100);
  EXPECT_EQ(HlExposureSearch(std::vector<int32_t>(256, 0), 2, 0), 100);
}

// --- The correction core on small images ---------------------------------

HlTestImage Gradient(int32_t w, int32_t h, int32_t dr, int32_t dg, int32_t db, int32_t scale = 1) {
  HlTestImage im(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t base = 20 + (x * 7 + y * 13) % 200;
      int32_t* p = im.at(x, y);
      p[0] = std::clamp(base + dr, 0, 255) * scale, p[1] = std::clamp(base + dg, 0, 255) * scale;
      p[2] = std::clamp(base + db, 0, 255) * scale;
    }
  return im;
}

HlRunInputs Defaults() {
  HlRunInputs in;
  in.values[60] = 3;   // Standard cast
  in.values[21] = 1;   // Precise
  in.values[31] = 5;   // manual colour boxes
  in.values[20] = 3;   // auto contrast Normal (off while contrast is 0)
  return in;
}

double MeanCast(const HlTestImage& im) {
  // Mean |R - G| + |B - G| over the image.
  double sum = 0;
  for (size_t i = 0; i < im.px.size(); i += 3) sum += std::abs(im.px[i] - im.px[i + 1]) + std::abs(im.px[i + 2] - im.px[i + 1]);
  return sum / double(im.px.size() / 3);
}

TEST(HuelaveCorrection, WarmCastMovesTowardNeutral) {
  for (int32_t type : {3, 4, 5, 7, 9, 10}) {
    HlTestRun r;
    r.input = Gradient(40, 30, 24, 0, -20);
    HlRunInputs in = Defaults();
    in.values[60] = type;
    in.castSource[0] = 152, in.castSource[1] = 128, in.castSource[2] = 108;  // the cast of a grey
    r.Run(in, 3);
    EXPECT_LT(MeanCast(r.output), MeanCast(r.input) * 0.5) << "type " << type;
  }
}

TEST(HuelaveCorrection, NeutralSampleLeavesImageAlone) {
  HlTestRun r;
  r.input = Gradient(17, 9, 30, -5, 12);
  r.Run(Defaults(), 2);
  EXPECT_EQ(r.output.px, r.input.px);
}

TEST(HuelaveCorrection, PreciseOffKeepsGreen) {
  HlTestRun r;
  r.input = Gradient(25, 11, 20, 0, -10);
  HlRunInputs in = Defaults();
  in.values[21] = 0, in.values[31] = 1;  // Auto mode, Precise off
  in.castSource[0] = 150, in.castSource[1] = 120, in.castSource[2] = 100;
  for (int32_t type : {3, 4, 5, 8, 10}) {
    in.values[60] = type;
    r.Run(in, 2);
    for (size_t i = 1; i < r.input.px.size(); i += 3) ASSERT_EQ(r.output.px[i], r.input.px[i]) << "type " << type;
    EXPECT_NE(r.output.px, r.input.px);
  }
}

TEST(HuelaveCorrection, SaturationMinusHundredGivesLightness) {
  HlTestRun r;
  r.input = Gradient(13, 7, 40, -10, -30);
  HlRunInputs in = Defaults();
  in.values[55] = -100;
  for (int32_t method : {0, 1, 5}) {  // Normal and the two separators act alike
    in.values[54] = method;
    r.Run(in, 2);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 13; ++x) {
        const int32_t* p = r.input.at(x, y);
        const int32_t l = (std::max({p[0], p[1], p[2]}) + std::min({p[0], p[1], p[2]})) / 2;
        const int32_t* o = r.output.at(x, y);
        ASSERT_TRUE(o[0] == l && o[1] == l && o[2] == l) << x << "," << y;
      }
  }
}

// A heavy setting that runs every pass.
HlRunInputs Heavy() {
  HlRunInputs in = Defaults();
  in.dialogShown = true;
  in.values[60] = 2;                                     // Autodetect
  in.castSource[0] = 160, in.castSource[1] = 130, in.castSource[2] = 100;
  in.values[40] = 50, in.values[20] = 3;                 // auto contrast
  in.values[9] = 2;                                      // exposure fix Autodetect
  in.values[41] = 20, in.values[43] = 30, in.values[51] = 10, in.values[52] = -5;
  in.values[55] = 30, in.values[54] = 3;
  in.values[24] = 1;                                     // Histo Fix
  in.values[81] = 40, in.values[82] = -30;
  in.values[8] = 40;
  return in;
}

TEST(HuelaveCorrection, ThreadCountDoesNotChangeTheResult) {
  for (bool sixteen : {false, true}) {
    HlTestRun r;
    r.input = Gradient(61, 37, 30, 0, -25, sixteen ? 128 : 1);
    HlRunInputs in = Heavy();
    in.sixteenBit = sixteen;
    r.Run(in, 1);
    const std::vector<int32_t> one = r.output.px;
    const HlKeptState k1 = r.kept;
    EXPECT_NE(one, r.input.px);
    for (auto [n, shares] : {std::pair{2, false}, {3, false}, {8, false}, {3, true}, {8, true}}) {
      r.kept = HlKeptState{};
      r.shares = shares;
      r.Run(in, n);
      EXPECT_EQ(r.output.px, one) << n << " threads, shares " << shares << ", 16-bit " << sixteen;
      EXPECT_EQ(r.kept.levelLow, k1.levelLow);
      EXPECT_EQ(r.kept.levelHigh, k1.levelHigh);
      EXPECT_EQ(r.kept.exposureFixAmount, k1.exposureFixAmount);
    }
  }
}

// Each pass alone: 8-bit and 16-bit results less than two 8-bit steps apart:
// a pass truncates twice on the 8-bit scale (a table entry, then the product
// with the offset), where 16-bit keeps 7 more bits. Chained, the later passes'
// slopes above 1 widen an earlier pass's difference.
TEST(HuelaveCorrection, SixteenBitAgreesWithEightBit) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> values;
    bool cast;
  } cases[] = {
      {"standard", {{60, 3}}, true},     {"green", {{60, 4}}, true},         {"red", {{60, 5}}, true},
      {"light", {{60, 7}}, true},        {"old photo", {{60, 9}}, true},
      {"extreme", {{60, 10}}, true},  // Special Case folds at Max + d unscaled, so its 16-bit fold differs     {"modulated", {{60, 4}, {81, 40}, {82, -30}}, true},
      {"auto contrast", {{40, 50}}, false}, {"exposure fix", {{9, 2}}, false}, {"fixed exposure fix", {{9, 9}}, false},
      {"highlights shadows", {{41, 20}, {43, 30}, {51, 10}, {52, -5}}, false},
      {"saturation", {{55, 30}, {54, 3}}, false}, {"exposure", {{8, 40}}, false}, {"exposure sat fix", {{8, -120}, {49, 1}}, false},
  };
  for (const auto& k : cases) {
    HlRunInputs in = Defaults();
    in.dialogShown = true;
    for (auto [i, v] : k.values) in.values[i] = v;
    if (k.cast) in.castSource[0] = 160, in.castSource[1] = 130, in.castSource[2] = 100;
    HlTestRun a, b;
    a.input = Gradient(50, 20, 30, 0, -25);
    b.input = Gradient(50, 20, 30, 0, -25, 128);
    a.Run(in, 2);
    in.sixteenBit = true;
    b.Run(in, 2);
    double worst = 0;
    for (size_t i = 0; i < a.output.px.size(); ++i) worst = std::max(worst, std::abs(a.output.px[i] - b.output.px[i] / 128.0));
    EXPECT_LT(worst, 2.0) << k.name;
    EXPECT_NE(a.output.px, a.input.px) << k.name;
  }
}

// Exposure at either end of its range: the curve's first 8-bit step from black
// is 39 levels at +300 (its slope is unbounded at 0). On the 8-bit levels the
// two depths agree within one step; 16-bit levels inside that first step fall
// between its ends, rising, where an 8-bit path has nothing to give.
TEST(HuelaveCorrection, SteepExposureCurveAgreesOnEightBitLevels) {
  for (int exposure : {300, -300}) {
    HlRunInputs in;
    in.values[8] = exposure;
    in.dialogShown = true;
    HlTestRun a, b;
    a.input = HlTestImage(256, 2);
    for (int32_t x = 0; x < 256; ++x) {
      int32_t* p = a.input.at(x, 0);
      p[0] = x, p[1] = x / 2, p[2] = 255 - x;
      a.input.at(x, 1)[0] = a.input.at(x, 1)[1] = a.input.at(x, 1)[2] = x / 8;
    }
    b.input = a.input;
    for (int32_t& v : b.input.px) v *= 128;
    a.Run(in, 2);
    in.sixteenBit = true;
    b.Run(in, 2);
    double worst = 0;
    for (size_t i = 0; i < a.output.px.size(); ++i) worst = std::max(worst, std::abs(a.output.px[i] - b.output.px[i] / 128.0));
    EXPECT_LT(worst, 1.0) << exposure;
    EXPECT_EQ(a.output.at(1, 0)[0], exposure > 0 ? 39 : 0) << exposure;

    HlTestRun f;
    f.input = HlTestImage(128, 1);
    for (int32_t x = 0; x < 128; ++x) f.input.at(x, 0)[0] = f.input.at(x, 0)[1] = f.input.at(x, 0)[2] = x;
    f.Run(in, 1);
    const int32_t step = a.output.at(1, 0)[0] * 128;
    EXPECT_EQ(f.output.at(0, 0)[0], 0);
    for (int32_t x = 1; x < 128; ++x) {
      const int32_t v = f.output.at(x, 0)[0];
      ASSERT_GE(v, f.output.at(x - 1, 0)[0]) << exposure << " at " << x;
      ASSERT_LE(v, step + 128) << exposure << " at " << x;
    }
    if (exposure > 0) EXPECT_GT(f.output.at(1, 0)[0], 10 * 128);
  }
}

TEST(HuelaveCorrection, AbortLeavesAtOnce) {
  HlTestRun r;
  r.input = Gradient(40, 200, 30, 0, -25);
  // Asked before the run: no thread starts a row.
  r.abortAtProgress = 0;
  r.Run(Heavy(), 4);
  EXPECT_EQ(r.output.px, r.input.px);
  // Asked at the third row of one thread: two rows of the cast pass were
  // written, nothing after them and no later pass.
  r.abortAtProgress = 3;
  r.Run(Heavy(), 1);
  const size_t row = 40 * 3;
  EXPECT_NE(std::vector<int32_t>(r.output.px.begin(), r.output.px.begin() + 2 * row),
            std::vector<int32_t>(r.input.px.begin(), r.input.px.begin() + 2 * row));
  EXPECT_TRUE(std::equal(r.output.px.begin() + 2 * row, r.output.px.end(), r.input.px.begin() + 2 * row));
}

TEST(HuelaveCorrection, TinyAndPartialAreas) {
  HlTestRun r;
  r.input = Gradient(1, 1, 30, 0, -25);
  r.Run(Heavy(), 4);  // more threads than rows
  HlTestRun p;
  p.input = Gradient(30, 30, 30, 0, -25);
  HlRunInputs in = Heavy();
  in.x0 = 10, in.x1 = 20, in.y0 = 5, in.y1 = 6;
  p.Run(in, 3);
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 30; ++x)
      if (x < 10 || x >= 20 || y != 5) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(p.output.at(x, y)[c], p.input.at(x, y)[c]);
      }
}

TEST(HuelaveCorrection, MaskBlendsWithTheSelection) {
  HlTestRun r;
  r.input = Gradient(20, 3, 30, 0, -25);
  r.mask.assign(60, 255);
  for (int32_t x = 0; x < 20; ++x) r.mask[size_t(x)] = 0, r.mask[size_t(20 + x)] = 128;
  HlRunInputs in = Defaults();
  in.maskRule = true;
  in.values[55] = -100;
  r.Run(in, 2);
  HlTestRun full;
  full.input = r.input;
  in.maskRule = false;
  full.Run(in, 2);
  for (int32_t x = 0; x < 20; ++x)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(r.output.at(x, 0)[c], r.input.at(x, 0)[c]);
      EXPECT_EQ(r.output.at(x, 1)[c], (128 * full.output.at(x, 1)[c] + 127 * r.input.at(x, 1)[c]) / 255);
      EXPECT_EQ(r.output.at(x, 2)[c], full.output.at(x, 2)[c]);
    }
}

TEST(HuelaveCorrection, ExposureStripes) {
  HlTestRun r;
  r.input = HlTestImage(60, 40);
  for (int32_t& v : r.input.px) v = 100;
  HlRunInputs in = Defaults();
  in.dialogShown = true;
  in.values[25] = 16;
  r.Run(in, 3);
  const int32_t pct[6] = {63, 82, 100, 135, 170, 240};
  for (int32_t j = 0; j < 6; ++j) {
    std::vector<int32_t> curve;
    HlBuildCurve(pct[j], 255, 0, curve);
    const int32_t x = j * 10 + 5;
    EXPECT_EQ(r.output.at(x, 20)[0], curve[100]) << j;
    EXPECT_EQ(r.output.at(x, 1)[1], curve[128]) << j;  // the stripe's mid grey in the top rows
  }
}

TEST(HuelaveCorrection, FixedExposureFixOnAMidGreyImage) {
  HlTestRun r;
  r.input = HlTestImage(16, 16);
  for (int32_t& v : r.input.px) v = 128;
  HlRunInputs in = Defaults();
  in.dialogShown = true;
  in.values[9] = 7;
  r.kept.exposureFixAmount = 55;
  r.Run(in, 2);
  EXPECT_EQ(r.kept.exposureFixAmount, 0);
  EXPECT_EQ(r.output.px, r.input.px);
}

TEST(HuelaveCorrection, SplitViewsCorrectTheirPart) {
  HlRunInputs in = Defaults();
  in.dialogShown = true;
  in.castSource[0] = 150, in.castSource[1] = 120, in.castSource[2] = 100;
  HlTestRun plain, right;
  plain.input = right.input = Gradient(40, 21, 20, 0, -15);
  plain.Run(in, 2);
  in.values[25] = 2;  // Right View: the right half from the middle column on
  right.Run(in, 3);
  for (int32_t y = 0; y < 21; ++y)
    for (int32_t x = 0; x < 40; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(right.output.at(x, y)[c], x < 20 ? right.input.at(x, y)[c] : plain.output.at(x, y)[c]) << x;
}

// Cast Types Horiz.: each of the seven row stripes shows its type as a plain run
// of that type with the Auto parameters would.
TEST(HuelaveCorrection, CastTypeStripesShowEachType) {
  HlRunInputs in = Defaults();
  in.dialogShown = true;
  in.values[21] = 0, in.values[31] = 1;
  in.castSource[0] = 150, in.castSource[1] = 120, in.castSource[2] = 100;
  HlTestRun split;
  split.input = Gradient(30, 70, 20, 0, -15);
  in.values[25] = 8;
  split.Run(in, 3);
  const int32_t types[7] = {3, 4, 5, 7, 8, 9, 10};
  for (int32_t j = 0; j < 7; ++j) {
    HlTestRun plain;
    plain.input = split.input;
    HlRunInputs one = in;
    one.values[25] = 0, one.values[60] = types[j];
    plain.Run(one, 2);
    for (int32_t y = j * 10; y < j * 10 + 10; ++y)
      for (int32_t x = 0; x < 30; ++x)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(split.output.at(x, y)[c], plain.output.at(x, y)[c]) << "stripe " << j;
  }
}

TEST(HuelaveCorrection, StripeViewsRunAndStayInRange) {
  for (int32_t split : {7, 8, 9, 11, 12, 13, 14}) {
    for (bool multi : {false, true}) {
      HlTestRun r;
      r.input = Gradient(49, 35, 10, 0, -10);
      HlRunInputs in = Defaults();
      in.dialogShown = true;
      in.values[25] = split;
      in.values[12] = multi;
      in.values[60] = 2;
      in.castSource[0] = 150, in.castSource[1] = 120, in.castSource[2] = 0;  // a zero component
      in.splitX = 20, in.splitY = 10;
      r.Run(in, 3);
      for (int32_t v : r.output.px) ASSERT_TRUE(v >= 0 && v <= 255) << split;
      EXPECT_NE(r.output.px, r.input.px) << split;
      EXPECT_GE(r.lastTarget[2], 1);
    }
  }
}

}  // namespace
