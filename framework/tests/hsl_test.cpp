// HSL conversions: the component, floating-point and integer forms and the depth mode.
#include "TestSupport.h"
#include "framework/Hsl.h"

#include <vector>

class HslTest : public FrameworkTest {
 protected:
  void TearDown() override {
    SetDepthMode(8);
    FrameworkTest::TearDown();
  }
};

TEST_F(HslTest, ComponentValues) {
  struct Case {
    int32_t depth, r, g, b, which, expected;
  } cases[] = {
      {8, 255, 0, 0, 0, 0},       {8, 0, 255, 0, 0, 85},     {8, 0, 0, 255, 0, 170},   {8, 255, 0, 0, 1, 255},
      {8, 255, 0, 0, 2, 127},     {8, 90, 90, 90, 0, 0},     {8, 90, 90, 90, 1, 0},    {8, 90, 90, 90, 2, 90},
      {16, 32640, 0, 0, 2, 16320}, {16, 0, 32640, 0, 0, 10880}, {12, 0, 255, 0, 0, 85},
  };
  for (const Case& c : cases) {
    SetDepthMode(c.depth);
    EXPECT_EQ(RgbToHslComponent(c.r, c.g, c.b, c.which), c.expected) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(RgbToHslComponentUncached(c.r, c.g, c.b, c.which), c.expected);
  }
  SetDepthMode(12);
  EXPECT_EQ(GetDepthMode(), 12);
  // The cache keys on the full scale: the same triple in another mode is computed anew.
  SetDepthMode(8);
  EXPECT_EQ(RgbToHslComponent(200, 0, 0, 2), 100);
  SetDepthMode(16);
  EXPECT_EQ(RgbToHslComponent(200, 0, 0, 2), 100);
  EXPECT_EQ(RgbToHslComponent(200, 0, 0, 1), 32640);
}

TEST_F(HslTest, BackToRgb) {
  struct Case {
    int32_t h, s, l, r, g, b;
  } cases[] = {
      {0, 0, 77, 77, 77, 77}, {0, 255, 127, 254, 0, 0}, {85, 255, 127, 0, 254, 0}, {170, 255, 127, 0, 0, 254},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HslToRgbComponent(c.h, c.s, c.l, 0), c.r);
    EXPECT_EQ(HslToRgbComponent(c.h, c.s, c.l, 1), c.g);
    EXPECT_EQ(HslToRgbComponent(c.h, c.s, c.l, 2), c.b);
    EXPECT_EQ(HslToRgbComponentUncached(c.h, c.s, c.l, 7), c.b);
  }
}

TEST_F(HslTest, InPlaceFloatForms) {
  int32_t r = 32768, g = 0, b = 0;
  EXPECT_EQ(RgbToHslFloat(&r, &g, &b), 16384);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 32768);
  int32_t h = 0, s = 0, l = 20000;
  EXPECT_EQ(HslToRgbFloat(&h, &s, &l), 20000);
  EXPECT_EQ(h, 20000);
  EXPECT_EQ(s, 20000);
  // A round trip stays within a few units (every step truncates).
  for (int32_t v : {1000, 12345, 30000}) {
    int32_t a = v, c = 32768 - v, d = v / 3;
    RgbToHslFloat(&a, &c, &d);
    HslToRgbFloat(&a, &c, &d);
    EXPECT_NEAR(a, v, 8);
    EXPECT_NEAR(c, 32768 - v, 8);
    EXPECT_NEAR(d, v / 3, 8);
  }
}

TEST_F(HslTest, IntegerFormsClampAndRoundTrip) {
  int32_t r = 300, g = 0, b = 0;
  RgbToHslInt(&r, &g, &b);
  int32_t r2 = 255, g2 = 0, b2 = 0;
  RgbToHslInt(&r2, &g2, &b2);
  EXPECT_EQ(r, r2);
  EXPECT_EQ(g, g2);
  EXPECT_EQ(b, b2);
  EXPECT_EQ(b, 127);
  int worst = 0;
  for (int32_t R = 0; R < 256; R += 15)
    for (int32_t G = 0; G < 256; G += 17)
      for (int32_t B = 0; B < 256; B += 13) {
        int32_t x = R, y = G, z = B;
        RgbToHslInt(&x, &y, &z);
        HslToRgbInt(&x, &y, &z);
        worst = std::max({worst, std::abs(x - R), std::abs(y - G), std::abs(z - B)});
      }
  EXPECT_LE(worst, 8);
  int32_t h = 10, s = 0, l = 99;
  HslToRgbInt(&h, &s, &l);
  EXPECT_EQ(h, 99);
  EXPECT_EQ(s, 99);
  EXPECT_EQ(l, 99);
}

// The integer forms pinned over every 8-bit triple (and past the ends, where
// the hue wraps and the inputs clamp), in the 8-bit mode and in the 16-bit one.
TEST_F(HslTest, IntegerFormsKeepTheirPinnedValues) {
  auto fold = [](uint64_t h, int32_t a, int32_t b, int32_t c) {
    for (int32_t v : {a, b, c}) h = (h ^ uint32_t(v)) * 1099511628211ull;
    return h;
  };
  struct Pin {
    int32_t depth;
    uint64_t toHsl, toRgb;
  } pins[] = {{8, 0xdf8c9b558ed770e4ull, 0x376efa56c9634d9bull}, {16, 0x55efb350152a1d58ull, 0x75660724be63e8c3ull}};
  for (const Pin& pin : pins) {
    SetDepthMode(pin.depth);
    uint64_t toHsl = 1469598103934665603ull, toRgb = 1469598103934665603ull;
    for (int32_t r = -2; r < 258; ++r)
      for (int32_t g = -2; g < 258; ++g)
        for (int32_t b = -2; b < 258; ++b) {
          int32_t x = r, y = g, z = b;
          RgbToHslInt(&x, &y, &z);
          toHsl = fold(toHsl, x, y, z);
          x = r, y = g, z = b;
          HslToRgbInt(&x, &y, &z);
          toRgb = fold(toRgb, x, y, z);
        }
    EXPECT_EQ(toHsl, pin.toHsl) << pin.depth;
    EXPECT_EQ(toRgb, pin.toRgb) << pin.depth;
  }
}

// The saturation and lightness alone are the whole conversions' own: every
// 8-bit triple (past the ends too) in both modes, and 16-bit values on a grid
// with the ends and the half.
TEST_F(HslTest, SaturationAndLightnessAloneAreThoseOfTheWholeConversion) {
  for (int32_t depth : {8, 16}) {
    SetDepthMode(depth);
    int64_t differ = 0;
    for (int32_t r = -2; r < 258; ++r)
      for (int32_t g = -2; g < 258; ++g)
        for (int32_t b = -2; b < 258; ++b) {
          int32_t x = r, y = g, z = b, s = -1, l = -1;
          RgbToHslInt(&x, &y, &z);
          RgbToSatLightInt(r, g, b, &s, &l);
          differ += s != y || l != z;
        }
    EXPECT_EQ(differ, 0) << depth;
  }
  SetDepthMode(8);
  std::vector<int32_t> values = {0, 1, 16383, 16384, 16385, 32767, 32768};
  for (int32_t v = 0; v <= 32768; v += 331) values.push_back(v);
  int64_t differ = 0;
  for (int32_t r : values)
    for (int32_t g : values)
      for (int32_t b : values) {
        int32_t x = r, y = g, z = b, s = -1, l = -1;
        RgbToHslFloat(&x, &y, &z);
        RgbToSatLightFloat(r, g, b, &s, &l);
        differ += s != y || l != z;
      }
  EXPECT_EQ(differ, 0);
}
