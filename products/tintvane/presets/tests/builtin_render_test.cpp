// Every built-in preset through the value cache (as the thumbnails apply them)
// and Tintvane's render on a small test picture: each row applies, leaves every
// control inside its range, and changes the picture unless it is a "None" row;
// the rows the product documents set exactly their values; the Mask presets
// change what an effect does and keep the effect.
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/presets/parse/TnpFiles.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/render/tests/TvRenderHarness.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/presets/NoirvanePresets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kKeep = kTvPresetKeep;

// A picture with every hue along x, dark to bright along y, a grey band, a
// fine texture and a red block: something for every effect to act on.
tvtest::Image TestPicture() {
  tvtest::Image im;
  im.w = 96, im.h = 64;
  im.px.resize(size_t(im.w) * im.h * 3);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      const int32_t l = 30 + y * 190 / im.h + ((x * 7 + y * 13) % 9) - 4;
      int32_t rgb[3];
      if (x >= 80) {
        rgb[0] = rgb[1] = rgb[2] = l;  // grey band
      } else if (x >= 64 && y < 24) {
        rgb[0] = 200, rgb[1] = 30, rgb[2] = 35;
      } else {
        const int32_t h = x * 255 / 64;
        for (int32_t c = 0; c < 3; ++c) rgb[c] = HslToRgbComponent(h, 200, std::clamp(l, 20, 235), c);
      }
      for (int32_t c = 0; c < 3; ++c) im.at(x, y, c) = uint16_t(std::clamp(rgb[c], 0, 255));
    }
  return im;
}

// The product's own starting values (as a reset sets them), straight curves, default tables.
void ProductDefaults() {
  tvtest::Begin();
  for (int32_t i = 0; i < kTvControlRowCount; ++i) {
    const NvControlRow& r = kTvControlRows[i];
    if (!r.controlClass || r.ctl < 0 || r.ctl >= 310) continue;
    if (r.hasDefault) gContext.valueCache[r.ctl] = r.defaultValue;
    else if (r.hasValue && r.valueKind == NvRgb) gContext.valueCache[r.ctl] = r.value;
  }
  NoirvaneEnsurePresetArrays();
  NoirvaneResetCurves(0, 6);
  NoirvaneResetSelectiveTables();
}

int32_t V(int32_t ctl) { return gContext.valueCache[ctl]; }

tvtest::Image Render(const tvtest::Image& im) {
  gThumbnailMode = 0;
  return tvtest::RenderTv(im, 2);
}

int32_t Differences(const tvtest::Image& a, const tvtest::Image& b) {
  int32_t n = 0;
  for (size_t i = 0; i < a.px.size(); ++i) n += a.px[i] != b.px[i];
  return n;
}

bool ApplyCached(int32_t row) {
  gThumbnailMode = 1;
  const int32_t ok = TintvaneApplyBuiltinPreset(row, 0);
  gThumbnailMode = 0;
  return ok == 1;
}

std::string EnglishName(int32_t row) { return kTvPresetNames[0][row]; }

class BuiltinPresets : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    NvSetProduct(&TintvaneDescription());
    NoirvaneLoadPresetTexts(0);
  }
};

}  // namespace

TEST_F(BuiltinPresets, CategoryBoundariesAreTheDocumentedOnes) {
  const int32_t first[22] = {0,   1,   58,  113, 182, 246, 287, 342, 366, 389, 415,
                             431, 445, 456, 478, 524, 531, 537, 565, 582, 590, 600};
  const int32_t rows[22] = {1, 57, 55, 69, 64, 41, 55, 24, 23, 26, 16, 14, 11, 22, 46, 7, 6, 28, 17, 8, 10, 19};
  for (int32_t c = 0; c < 22; ++c) {
    EXPECT_EQ(gCategoryStart[c], first[c]) << "category " << c;
    EXPECT_EQ(gCategoryStart[c + 1] - gCategoryStart[c], rows[c]) << "category " << c;
  }
  EXPECT_EQ(gCategoryStart[22], 619);
}

TEST_F(BuiltinPresets, RowsOutsideTheTableAreRefused) {
  ProductDefaults();
  const std::vector<int32_t> before(gContext.valueCache, gContext.valueCache + 310);
  for (int32_t row : {-1, 619, 100000, INT32_MIN}) {
    gThumbnailMode = 1;
    EXPECT_EQ(TintvaneApplyBuiltinPreset(row, 0), 0) << row;
    gThumbnailMode = 0;
  }
  EXPECT_EQ(std::vector<int32_t>(gContext.valueCache, gContext.valueCache + 310), before);
}

TEST_F(BuiltinPresets, EveryRowAppliesInsideTheRangesAndChangesThePicture) {
  const tvtest::Image picture = TestPicture();
  ProductDefaults();
  const tvtest::Image plain = Render(picture);
  // A base effect for the Mask presets: a mask only shows by what it keeps from an effect.
  ProductDefaults();
  ASSERT_TRUE(ApplyCached(4));  // Bleach Bypass
  const tvtest::Image base = Render(picture);
  ASSERT_GT(Differences(base, plain), 0);

  for (int32_t row = 0; row < kTvPresetRows; ++row) {
    const bool mask = row > 600;
    ProductDefaults();
    if (mask) ASSERT_TRUE(ApplyCached(4));
    const std::vector<int32_t> beforeMask(gContext.valueCache, gContext.valueCache + 310);
    ASSERT_TRUE(ApplyCached(row)) << row;
    for (int32_t c = 0; c < 310; ++c)
      ASSERT_EQ(tvparse::BoundedControlValue(c, V(c)), V(c)) << "row " << row << " control " << c;
    for (int32_t k = 0; k < 7; ++k) {
      ASSERT_GE(gCurvePointCount[k], 2) << row;
      ASSERT_LE(gCurvePointCount[k], 16) << row;
    }
    if (mask) {
      // Nothing outside the Mask group changed.
      for (int32_t c = 0; c < 310; ++c) {
        bool inMask = false;
        for (int32_t i = 0; i < kTvEffectGroups[25].parameterCount; ++i) inMask |= kTvEffectGroups[25].parameters[i] == c;
        if (!inMask) ASSERT_EQ(V(c), beforeMask[c]) << "mask row " << row << " changed control " << c;
      }
    }
    const tvtest::Image out = Render(picture);
    const bool none = EnglishName(row).find("None") != std::string::npos;
    if (none) {
      EXPECT_EQ(Differences(out, plain), 0) << "row " << row << " " << EnglishName(row);
    } else {
      EXPECT_GT(Differences(out, mask ? base : plain), 0) << "row " << row << " " << EnglishName(row);
    }
  }
}

TEST_F(BuiltinPresets, TheDocumentedRowsSetExactlyTheirValues) {
  struct Expect {
    int32_t row;
    std::vector<std::pair<int32_t, int32_t>> values;  // control, value (kKeep: unchanged from the defaults)
  };
  const Expect cases[] = {
      {4, {{19, 0}, {20, 20}, {25, 30}, {26, 30}, {22, 0}, {38, 1}, {81, 0}, {82, -100}, {83, 0}, {133, 0}, {58, 0},
           {269, 0}, {21, 100}, {23, 0}, {41, 0}}},
      {2, {{245, 0}, {250, 0}, {114, -10}, {116, -10}, {111, 0}, {102, -30}, {103, -45}, {105, -40}, {107, -40},
           {104, 0}, {70, 50}, {71, 10}, {134, 0}, {72, -50}, {74, 0}, {73, 0}, {304, 0}}},
      {247, {{44, 0}, {45, 150}, {46, 0}, {48, 0}, {79, 0}, {128, 10451040}}},
      {287, {{76, 0}, {125, 0}, {77, 0}, {263, 0}, {242, 0}, {231, 0}, {232, 0}, {78, 128}, {140, 128}, {167, 0},
             {166, 0}}},
      {288, {{76, 0}, {125, 0}, {77, 50}, {242, 128}, {78, 128}, {140, 255}, {167, 0}, {166, 0}, {135, 5592575}}},
      {289, {{76, 5}, {125, 0}, {77, 50}, {242, 128}, {78, 128}, {140, 255}, {135, 5592575}}},
      {416, {{43, 0}, {59, 10}, {80, 40}, {88, 40}, {130, 0}, {123, 65535}, {131, 65280}, {25, 20}, {26, 20}}},
      {479, {{110, 100}, {66, 250}, {65, 0}, {69, 0}, {29, 16777215}, {68, 0}, {285, 0}, {283, 0}}},
      {600, {{1, 0}}},
      {610, {{1, 2}, {4, 1}, {18, 128}, {15, 255}, {5, 0}, {7, 0}, {159, 0}, {6, 0}, {9, 0}}},
  };
  for (const Expect& e : cases) {
    ProductDefaults();
    ASSERT_TRUE(ApplyCached(e.row));
    for (const auto& [ctl, value] : e.values) EXPECT_EQ(V(ctl), value) << "row " << e.row << " control " << ctl;
  }
  // Autochrome's curves, Bleach Bypass keeps the identity tone curve, None (Digital) resets it.
  ProductDefaults();
  ASSERT_TRUE(ApplyCached(2));
  const int32_t red[8] = {0, 0, 30, 25, 80, 80, 140, 159}, blue[6] = {0, 0, 50, 40, 159, 159};
  ASSERT_EQ(gCurvePointCount[3], 4);
  for (int32_t p = 0; p < 4; ++p)
    for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(GetArrayValue(kNvCurveArray, p, j, 3), red[2 * p + j]);
  ASSERT_EQ(gCurvePointCount[5], 3);
  for (int32_t p = 0; p < 3; ++p)
    for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(GetArrayValue(kNvCurveArray, p, j, 5), blue[2 * p + j]);
  ASSERT_EQ(gCurvePointCount[4], 4);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 0, 4), 35);
  // Row 416 keeps the tone controls it marks.
  ProductDefaults();
  gContext.valueCache[19] = 17, gContext.valueCache[22] = -9;
  gThumbnailMode = 1;
  ASSERT_EQ(TintvaneApplyBuiltinPreset(416, 1), 1);
  gThumbnailMode = 0;
  EXPECT_EQ(V(19), 17);
  EXPECT_EQ(V(22), -9);
  // Row 610 keeps what it marks: the gradient part of the mask.
  ProductDefaults();
  gContext.valueCache[11] = 40, gContext.valueCache[14] = 33, gContext.valueCache[10] = 99;
  ASSERT_TRUE(ApplyCached(610));
  EXPECT_EQ(V(11), 40);
  EXPECT_EQ(V(14), 33);
  EXPECT_EQ(V(10), 99);
  // The selective rows fill table 21 from their sliders.
  ProductDefaults();
  ASSERT_TRUE(ApplyCached(2));
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 1, 3, 0), -45);
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 3, 2, 0), -10);
}

TEST_F(BuiltinPresets, RowsWithoutAPresetChangeNothingWhileThumbnailsRender) {
  for (int32_t row : {0, 1, 58}) {
    ProductDefaults();
    gContext.valueCache[70] = 55;
    const std::vector<int32_t> before(gContext.valueCache, gContext.valueCache + 310);
    ASSERT_TRUE(ApplyCached(row));
    EXPECT_EQ(std::vector<int32_t>(gContext.valueCache, gContext.valueCache + 310), before) << row;
  }
}
