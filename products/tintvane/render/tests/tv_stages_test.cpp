#include "products/tintvane/render/TvStages.h"
#include "products/tintvane/render/TvHsl8.h"
#include "framework/HslInline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace tv;

namespace {

std::vector<int32_t> Defaults() {
  std::vector<int32_t> v(400, 0);
  v[3] = 50, v[33] = 255, v[32] = 48, v[55] = 50, v[66] = 250, v[69] = 20, v[65] = 80, v[93] = 128, v[94] = 128;
  v[95] = -100, v[99] = 100, v[281] = 10, v[339] = 1, v[333] = 1;
  return v;
}

const bool kIdentity[7] = {true, true, true, true, true, true, true};

TEST(TintvaneDriver, DefaultsAndMainIntensityMinus100DoNoWork) {
  std::vector<int32_t> v = Defaults();
  std::vector<int32_t> t21(45, 0);
  for (int32_t r = 0; r < 9; ++r) t21[r * 5 + 4] = 50;
  EXPECT_FALSE(DeriveConditions(v.data(), t21.data(), kIdentity).workToDo);
  EXPECT_EQ(ProgressTotal(DeriveConditions(v.data(), t21.data(), kIdentity), 100), 0);
  // Any stage makes work, unless Main Intensity is -100 without a frame.
  v[19] = 30, v[70] = 40, v[21] = 20, v[30] = 10;
  Conditions c = DeriveConditions(v.data(), t21.data(), kIdentity);
  EXPECT_TRUE(c.workToDo);
  EXPECT_EQ(ProgressTotal(c, 100), 300);
  v[101] = -100;
  EXPECT_FALSE(DeriveConditions(v.data(), t21.data(), kIdentity).workToDo);
  v[110] = 50;
  EXPECT_TRUE(DeriveConditions(v.data(), t21.data(), kIdentity).workToDo);
  // A curve alone activates its tone stage; show mask suppresses both later passes.
  v = Defaults();
  bool curves[7] = {true, true, false, true, true, true, true};
  c = DeriveConditions(v.data(), t21.data(), curves);
  EXPECT_TRUE(c.toneStage[2] && c.anyTone && !c.toneStage[0]);
  v[21] = 20, v[121] = 5, v[16] = 1;
  c = DeriveConditions(v.data(), t21.data(), kIdentity);
  EXPECT_TRUE(c.maskDisplay && !c.paperPass && !c.diffusionPass && c.workToDo);
}

TEST(TintvaneDriver, GrainPlanesFollowGrainColor) {
  std::vector<int32_t> v = Defaults();
  v[70] = 50;
  const int32_t expect[][2] = {{0, 1}, {50, 4}, {100, 3}};
  for (const auto& e : expect) {
    v[134] = e[0];
    EXPECT_EQ(DeriveConditions(v.data(), nullptr, kIdentity).grainPlanes, e[1]) << e[0];
  }
}

TEST(TintvaneDriver, PercentilesOfEmptyAndFlatFields) {
  EXPECT_FALSE(FindPercentiles(nullptr, 0, 1).found);
  std::vector<uint16_t> flat(500, 7000);
  const Percentiles p = FindPercentiles(flat.data(), 500, 1);
  EXPECT_TRUE(p.found);
  EXPECT_EQ(p.low, 7000);
  EXPECT_EQ(p.high, 7000);  // equal bounds: the stretch is skipped
}

// Fields of every size against the bounds of their full histogram: one value,
// two, flat, values past 32768, one bound on a coarse step's edge, a plane of
// three, and sizes on both sides of any size limit a faster count may have.
TEST(TintvaneDriver, PercentilesOfAnyFieldAreThoseOfItsHistogram) {
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  struct Case {
    int64_t count, stride;
    int32_t kind;  // 0 random, 1 flat, 2 two values apart, 3 past the top, 4 narrow spread on a step edge
  } cases[] = {{1, 1, 0}, {2, 1, 0},   {3, 1, 2},     {199, 1, 0},   {200, 1, 0},   {401, 3, 0},   {500, 1, 1},
               {5000, 1, 3}, {7872, 2, 0}, {7872, 1, 4}, {65535, 1, 0}, {65536, 1, 2}, {65537, 1, 0}, {300000, 1, 4}};
  for (const Case& c : cases) {
    std::vector<uint16_t> field(size_t(c.count * c.stride));
    for (size_t i = 0; i < field.size(); ++i) {
      const uint32_t r = next();
      switch (c.kind) {
        case 1: field[i] = 7000; break;
        case 2: field[i] = i % 2 ? 128 : 32767; break;
        case 3: field[i] = uint16_t(32000 + r % 2000); break;
        case 4: field[i] = uint16_t(16250 + r % 20); break;
        default: field[i] = uint16_t(r % 40000 < 32769 ? r % 32769 : r % 65536); break;
      }
    }
    std::vector<int64_t> bins(kHistogramBins, 0);
    AddToHistogram(field.data(), c.count, c.stride, bins.data());
    const Percentiles want = PercentilesOfHistogram(bins.data(), c.count);
    const Percentiles got = FindPercentiles(field.data(), c.count, c.stride);
    EXPECT_EQ(got.found, want.found) << c.count;
    EXPECT_EQ(got.low, want.low) << c.count << " kind " << c.kind;
    EXPECT_EQ(got.high, want.high) << c.count << " kind " << c.kind;
  }
}

TEST(TintvaneDriver, EdgePatternOfATinyImageHasACell) {
  int32_t pw = 0, ph = 0;
  EdgePatternSize(1, 40, 30, true, &pw, &ph);  // 1 x 30 / 500 = 0: one-pixel cells
  EXPECT_EQ(pw, 401);
  EXPECT_EQ(ph, 301);
  EdgePatternSize(100, 3000, 2000, false, &pw, &ph);
  EXPECT_EQ(pw, 75);
  EXPECT_EQ(ph, 50);
}

// The render-constant divisions the stages make by multiply and shift: for
// every divisor they take (hue spans and row sums up to 765, 101 - tolerance,
// the scale's 1 and 128) every numerator of either sign up to 2^18 (all that
// the 8-bit stages and the selective stage give), a stretch at 2^26 (the
// 16-bit row mixes' end) and the ends of the 32-bit range; then large divisors.
TEST(TintvaneStages, DivisorsGiveTheQuotientsOfDivisionEverywhere) {
  int64_t wrong = 0;
  for (uint32_t d = 1; d <= 1024; ++d) {
    const Divisor q(d);
    for (int32_t n = -(1 << 18); n <= (1 << 18); ++n) wrong += q.Signed(n) != n / int32_t(d);
    for (int32_t n = (1 << 26); n <= (1 << 26) + 4096; ++n) wrong += q.Signed(n) != n / int32_t(d);
    for (uint32_t n = 0xFFFFFFFFu - 4096; n != 0; ++n) wrong += q.Of(n) != n / d;
    for (int32_t n : {INT32_MAX, INT32_MIN + 1, INT32_MIN}) wrong += q.Signed(n) != n / int32_t(d);
  }
  for (uint32_t d : {65535u, 65536u, 65537u, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
    const Divisor q(d);
    for (uint64_t n = 0; n <= 0xFFFFFFFFull; n += 65521) wrong += q.Of(uint32_t(n)) != uint32_t(n) / d;
    for (uint32_t n = 0xFFFFFFFFu - 4096; n != 0; ++n) wrong += q.Of(n) != n / d;
  }
  EXPECT_EQ(wrong, 0);
}

// The reciprocal form against the division form: every 8-bit colour, and
// channels past the range (both clamp them), with and without the hue.
TEST(TintvaneStages, EightBitHslByReciprocalsIsTheDivisionFormForEveryColour) {
  int64_t wrong = 0;
  auto check = [&](int32_t r, int32_t g, int32_t b) {
    int32_t a[3] = {r, g, b}, e[3] = {r, g, b}, s[3] = {r, g, b}, t[3] = {r, g, b};
    RgbToHsl8(&a[0], &a[1], &a[2]);
    hslinline::RgbToHslIn(hslinline::Range8{}, &e[0], &e[1], &e[2]);
    RgbToHsl8<false>(&s[0], &s[1], &s[2]);
    hslinline::RgbToHslIn<hslinline::Range8, false>(hslinline::Range8{}, &t[0], &t[1], &t[2]);
    wrong += a[0] != e[0] || a[1] != e[1] || a[2] != e[2] || s[0] != t[0] || s[1] != t[1] || s[2] != t[2];
  };
  for (int32_t r = 0; r < 256; ++r)
    for (int32_t g = 0; g < 256; ++g)
      for (int32_t b = 0; b < 256; ++b) check(r, g, b);
  for (int32_t r : {-70000, -1, 0, 128, 255, 256, 32768})
    for (int32_t g : {-3, 0, 77, 255, 300})
      for (int32_t b : {-1, 0, 200, 255, 1000}) check(r, g, b);
  EXPECT_EQ(wrong, 0);
}

TEST(TintvaneStages, LinearGradAndFrameValuesOfTheEdgeCases) {
  const Gradient g = MakeGradient(128, 128, 0, 0, false, false, false, 300, 400, 150, 200, false);
  EXPECT_EQ(GradientWeight(g, 10, 50), 255);
  EXPECT_EQ(GradientWeight(g, 10, 100), 255);
  EXPECT_EQ(GradientWeight(g, 10, 200), 128);
  EXPECT_EQ(GradientWeight(g, 10, 300), 0);
  // Outside 250 on 400 x 300: l0 = 300 x 250 / 4000.
  std::vector<int32_t> v = Defaults();
  const FrameGeometry f = MakeFrameGeometry(v.data(), 400, 300, 400, 300, 1);
  EXPECT_EQ(f.outer, 18);
  EXPECT_EQ(f.right0, 381);
  EXPECT_EQ(f.bottom0, 281);
}

TEST(TintvaneStages, GrainOfZeroKeepsSixteenBitPixels) {
  std::vector<int32_t> v = Defaults();
  v[70] = 100;
  GrainInput in;
  const Scale s16 = MakeScale(true);
  for (int32_t q = 0; q < 4; ++q) in.texture[q] = 16384, in.random[q] = 16384;
  const Rgb c{1000, 20000, 32768};
  const Rgb o = GrainStage(s16, v.data(), 25, in, nullptr, true, c);
  EXPECT_EQ(o.r, 1000);
  EXPECT_EQ(o.g, 20000);
  EXPECT_EQ(o.b, 32768);
  // 8-bit: a zero grain moves 200 to 201.
  const Scale s8 = MakeScale(false);
  for (int32_t q = 0; q < 4; ++q) in.texture[q] = 128 * 128, in.random[q] = 128;
  EXPECT_EQ(GrainStage(s8, v.data(), 25, in, nullptr, true, Rgb{200, 200, 200}).r, 201);
}

TEST(TintvaneStages, RemapTablesKeepTheirTellingValues) {
  const RemapTables t = FalseColourRemap(2), ir = FalseColourRemap(3);
  EXPECT_EQ(t.hue[0], 9);
  EXPECT_EQ(t.hue[14], 0);
  EXPECT_EQ(t.hue[255], -246);
  EXPECT_EQ(t.saturation[0], 127);
  EXPECT_EQ(t.saturation[8], 127);
  EXPECT_EQ(t.saturation[229], 127);
  EXPECT_EQ(t.lightness[0], -25);
  EXPECT_EQ(t.lightness[31], 35);
  EXPECT_EQ(ir.hue[0], 17);
  EXPECT_EQ(ir.hue[18], -18);
  EXPECT_EQ(ir.hue[19], 235);
  for (int32_t h = 238; h < 256; ++h) EXPECT_EQ(ir.hue[h], -238);
  auto range = [](const int16_t* a, int32_t lo, int32_t hi) {
    int32_t mn = a[0], mx = a[0];
    for (int32_t i = 0; i < 256; ++i) mn = std::min<int32_t>(mn, a[i]), mx = std::max<int32_t>(mx, a[i]);
    return mn == lo && mx == hi;
  };
  EXPECT_TRUE(range(t.hue, -246, 67));
  EXPECT_TRUE(range(t.saturation, -119, 127));
  EXPECT_TRUE(range(t.lightness, -52, 65));
  EXPECT_TRUE(range(ir.hue, -238, 235));
  EXPECT_TRUE(range(ir.saturation, -84, 91));
  EXPECT_TRUE(range(ir.lightness, -34, 34));
  for (int32_t h = 0; h < 256; ++h) {
    EXPECT_GE(h + t.hue[h], 0);
    EXPECT_LE(h + t.hue[h], 255);
  }
}

}  // namespace
