// Pass sizing (border, band height, cache query, the Cr threshold, the 'plip'
// question), the overlays drawn on a small output buffer, and the element
// accessors, without a dialog window.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Threads.h"
#include "products/hushgrain/dialog/Hushgrain.h"

#include <cstring>
#include <array>
#include <map>
#include <vector>

namespace {

class HushgrainSizingTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(HushgrainEntryPoints());
    ASSERT_EQ(HushgrainBuildControls(&gContext), 1);
    gHushgrain = HushgrainModuleState{};
    gHushgrain.firstRenderDone = 1;
  }
  void TearDown() override {
    SetCpuCountOverride(0);
    HushgrainForgetCacheSize();
    for (int32_t slot = 0; slot < 100; ++slot) FreeArray(slot);
    FrameworkTest::TearDown();
  }
};

TEST(HushgrainGaussSize, HalfWidthsOfTheSharpeningBlur) {
  const std::pair<int32_t, int32_t> cases[] = {{0, 2}, {5, 3}, {10, 4}, {25, 8}, {60, 15}, {80, 18}};
  for (const auto& [r, k] : cases) EXPECT_EQ(HushgrainGaussSize(r), k) << r;
}

struct BandCase {
  int32_t width, height, cacheKb, radius, softness, cpus, rows;
};

TEST(HushgrainBandRows, FromCacheWidthRadiiAndProcessors) {
  const BandCase cases[] = {
      {3000, 2000, 8192, 3, 2, 8, 120},     // 8192 x 90000 / 2048 / 3000
      {3000, 2000, 512, 3, 2, 8, 30},       // 7 rows, raised to 90000 / 3000
      {3000, 200, 8192, 3, 2, 8, 120},
      {3000, 200, 40000, 3, 2, 8, 200},     // capped at the image height
      {100000, 5000, 512, 3, 2, 24, 24},    // 0, then Softness + Radius 5, then the 24 processors
      {3000, 2000, 8192, 7, 2, 8, 146},     // 8192 x 110000 / 2048 / 3000 for radii of 7 and more
      {1, 1, 512, 3, 2, 1, 1},
      {50, 3, 1 << 30, 16, 8, 4, 4},        // a huge cache in 64 bits, the height, then the processors
  };
  for (const BandCase& c : cases)
    EXPECT_EQ(HushgrainBandRows(c.width, c.height, c.cacheKb, c.radius, c.softness, c.cpus), c.rows)
        << c.width << "x" << c.height << " " << c.cacheKb << " KB";
  EXPECT_EQ(HushgrainBandRows(0, 100, 512, 3, 2, 4), 0);
}

// A processor described by its CPUID leaves.
std::map<uint64_t, std::array<uint32_t, 4>> gLeaves;
void FakeCpuid(uint32_t regs[4]) {
  const auto it = gLeaves.find((uint64_t(regs[0]) << 32) | regs[2]);
  const std::array<uint32_t, 4> v = it == gLeaves.end() ? std::array<uint32_t, 4>{0, 0, 0, 0} : it->second;
  for (int i = 0; i < 4; ++i) regs[i] = v[size_t(i)];
}
uint64_t Leaf(uint32_t leaf, uint32_t sub = 0) { return (uint64_t(leaf) << 32) | sub; }

TEST(HushgrainCacheSize, LeafFourAndTheExtendedLeaf) {
  int32_t level = -1;
  // Extended leaf only: L2 256 KB, L3 8 MB.
  gLeaves = {{Leaf(0x80000000u), {0x80000008u, 0, 0, 0}}, {Leaf(0x80000006u), {0, 0, 256u << 16, 16u << 18}}};
  HushgrainForgetCacheSize();
  EXPECT_EQ(HushgrainCacheSizeFrom(FakeCpuid, &level), 8192);
  EXPECT_EQ(level, 3);
  gLeaves[Leaf(0x80000006u)] = {0, 0, 256u << 16, 0};
  EXPECT_EQ(HushgrainCacheSizeFrom(FakeCpuid, &level), 256);
  EXPECT_EQ(level, 2);
  // Leaf 4: an L3 of 16 ways x 64-byte lines x 1 partition x 8192 sets = 8 MB (subleaf 3: not scaled).
  gLeaves = {{Leaf(0), {4, 0, 0, 0}},
             {Leaf(1), {0, 0x10000, 0, 0}},
             {Leaf(4, 0), {0x21 | (1u << 14), (7u << 22) | 63, 63, 0}},  // L1: 8 ways, 64 sets, 2 threads
             {Leaf(4, 1), {0x22 | (1u << 14), (7u << 22) | 63, 63, 0}},
             {Leaf(4, 2), {0x43 | (1u << 14), (3u << 22) | 63, 1023, 0}},
             {Leaf(4, 3), {0x63, (15u << 22) | 63, 8191, 0}}};
  EXPECT_EQ(HushgrainCacheSizeFrom(FakeCpuid, &level), 8192);
  EXPECT_EQ(level, 3);
  // No logical count: the share's divisor is zero, the guard answers 512 KB at level 0.
  gLeaves[Leaf(1)] = {0, 0, 0, 0};
  EXPECT_EQ(HushgrainCacheSizeFrom(FakeCpuid, &level), 512);
  EXPECT_EQ(level, 0);
  // A processor that reports nothing: 512 KB.
  gLeaves.clear();
  EXPECT_EQ(HushgrainCacheSizeFrom(FakeCpuid, &level), 512);
  HushgrainForgetCacheSize();
  // This machine's answer is positive and stays the same.
  const int32_t kb = HushgrainCpuCacheSize(&level);
  EXPECT_GT(kb, 0);
  EXPECT_EQ(HushgrainCpuCacheSize(&level), kb);
}

TEST_F(HushgrainSizingTest, BorderFromTheRadiiOrFortyInTheDialog) {
  gContext.hostImageWidth = 3000, gContext.hostImageHeight = 2000;
  // Without the dialog the host may cut the image into bands, and delivers
  // every row a band reads beyond it: the radii's border (max(colour radius,
  // softness + 2 x radius, the sharpening blur)) or, when larger, the
  // sharpening's reach (7 rows at radius 1.0 with Surface) and from there the
  // luminance pass's 2R + r + 1 or the map's R + colour radius.
  struct Case {
    int32_t dialog, lumIntensity, radius, softness, colRadius, sharpRadius, border;
  } cases[] = {
      {1, 50, 16, 8, 32, 80, 40},
      {0, 50, 3, 2, 8, 10, 7 + 11},  // radii 8; max(7 + 9, 7 + 3 + 8)
      {0, 0, 3, 2, 8, 10, 7 + 11},   // luminance off: radii 8
      {0, 50, 16, 8, 4, 10, 7 + 41}, // radii 8 + 32
      {0, 50, 1, 0, 1, 80, 19 + 3},  // radii 18, the sharpening blur; the Surface blur's reach 19
      {0, 50, 2, 1, 32, 10, 7 + 34}, // radii 32; 7 + 2 + 32
  };
  for (const Case& c : cases) {
    gContext.dialogShown = c.dialog;
    gContext.valueCache[0] = c.lumIntensity, gContext.valueCache[2] = c.radius, gContext.valueCache[3] = c.softness;
    gContext.valueCache[14] = c.colRadius, gContext.valueCache[22] = c.sharpRadius;
    EXPECT_EQ(HushgrainBeforeRender(&gContext), 0);
    EXPECT_EQ(gContext.savedIntegers8to10[0], c.border) << c.radius << " " << c.colRadius;
  }
  // The band height: processors' rows at the least, at most the image.
  EXPECT_GE(gContext.savedIntegers8to10[1], GetCpuCount());
  EXPECT_LE(gContext.savedIntegers8to10[1], 2000);
  gHushgrain.forcedBandHeight = 7;
  HushgrainBeforeRender(&gContext);
  EXPECT_EQ(gContext.savedIntegers8to10[1], 7);
  // Without an image width the band height is left alone.
  gContext.hostImageWidth = 0;
  gContext.savedIntegers8to10[1] = 123;
  HushgrainBeforeRender(&gContext);
  EXPECT_EQ(gContext.savedIntegers8to10[1], 123);
}

TEST_F(HushgrainSizingTest, CrFollowsCbAndPlipTurnsPreviewOn) {
  gContext.valueCache[12] = 37, gContext.valueCache[13] = 5, gContext.valueCache[11] = 0;
  HushgrainBeforeRender(&gContext);
  EXPECT_EQ(GetControlValue(13), 37);
  gContext.valueCache[11] = 1, gContext.valueCache[13] = 5;
  HushgrainBeforeRender(&gContext);
  EXPECT_EQ(GetControlValue(13), 5);
  // A scripted run without the dialog: a host that cannot answer 'plip' (-1) turns Preview on.
  for (int32_t scripted : {0, 1}) {
    gContext.queryFlag = 0, gContext.dialogShown = 0, gContext.scriptedValuesPresent = scripted;
    gContext.valueCache[kHgPreview] = 0;
    HushgrainBeforeRender(&gContext);
    EXPECT_EQ(gContext.valueCache[kHgPreview], scripted) << scripted;
  }
}

// ---- overlays on a small output buffer ----------------------------------------

constexpr int32_t kW = 120, kH = 40;
std::vector<int32_t> gOut;
int32_t gPlanes = 3;
int32_t SetOut(int32_t x, int32_t y, int32_t p, int32_t v) {
  if (x < gContext.renderLeft || x >= gContext.renderRight || y < gContext.renderTop || y >= gContext.renderBottom) return 0;
  gOut[(size_t(y) * kW + x) * 4 + p] = v;
  return 1;
}
int32_t Out(int32_t x, int32_t y, int32_t p = 0) { return gOut[(size_t(y) * kW + x) * 4 + p]; }

class HushgrainOverlayTest : public HushgrainSizingTest {
 protected:
  void SetUp() override {
    HushgrainSizingTest::SetUp();
    gOut.assign(size_t(kW) * kH * 4, -1);
    gContext.accessors.setOutput = SetOut;
    gContext.dialogShown = 1;
    gContext.zoom = 1;
    gContext.imageMode = 3, gContext.planes = 3;
    gContext.renderLeft = 0, gContext.renderRight = kW, gContext.renderTop = 0, gContext.renderBottom = kH;
  }
};

TEST_F(HushgrainOverlayTest, DashedOutlineFixedToTheGridInEitherOrder) {
  EXPECT_EQ(HushgrainDrawRectOutline(30, 10, 20, 5, 0), 1);  // drawn right to left, bottom to top
  // The sides by y (the corners belong to the top and bottom lines, drawn last).
  for (int32_t y = 6; y < 20; ++y) {
    EXPECT_EQ(Out(10, y), y % 6 >= 3 ? 255 : 0) << y;
    EXPECT_EQ(Out(30, y, 2), y % 6 >= 3 ? 255 : 0) << y;
  }
  for (int32_t x = 10; x <= 30; ++x) EXPECT_EQ(Out(x, 5), x % 6 >= 3 ? 255 : 0) << x;
  EXPECT_EQ(Out(11, 6), -1);  // the inside is untouched
  // Unset or without the dialog: nothing.
  EXPECT_EQ(HushgrainDrawRectOutline(-1, -1, -1, -1, 0), 0);
  gContext.dialogShown = 0;
  EXPECT_EQ(HushgrainDrawRectOutline(1, 5, 1, 5, 1), 0);
}

TEST_F(HushgrainOverlayTest, SolidOutlineClippedAndScaled) {
  // A limit left of the area: no left side, the top and bottom start at the area's edge.
  gContext.renderLeft = 20;
  EXPECT_EQ(HushgrainDrawRectOutline(5, 60, 10, 30, 1), 1);
  EXPECT_EQ(Out(20, 20), -1);
  EXPECT_EQ(Out(20, 10), 255);
  EXPECT_EQ(Out(60, 20), 255);
  EXPECT_EQ(Out(59, 20), 0);  // the dark inner line
  EXPECT_EQ(Out(30, 11), 0);
  // Reduction factor 2: 100..301 full-size pixels are columns 50..150 -> clipped at 119.
  gOut.assign(gOut.size(), -1);
  gContext.renderLeft = 0;
  gContext.zoom = 2;
  HushgrainDrawRectOutline(100, 201, 10, 60, 1);
  EXPECT_EQ(Out(50, 15), 255);
  EXPECT_EQ(Out(100, 15), 255);
  EXPECT_EQ(Out(49, 15), -1);
  // 16-bit RGBA: white 32768 with the transparency plane set.
  gOut.assign(gOut.size(), -1);
  gContext.zoom = 1, gContext.imageMode = 16, gContext.planes = 4;
  HushgrainDrawRectOutline(2, 8, 2, 8, 1);
  EXPECT_EQ(Out(2, 4), 32768);
  EXPECT_EQ(Out(3, 4, 3), 32768);
}

TEST_F(HushgrainOverlayTest, SplitLinesAndFiveStrips) {
  // A vertical line at the centre, dotted by y; an odd width also marks the last column.
  gContext.renderRight = 101;
  HushgrainDrawSplitLines(0, 1, 0, 0);
  for (int32_t y = 0; y < kH; ++y) {
    EXPECT_EQ(Out(50, y), (y & 1) ? 255 : 0) << y;
    EXPECT_EQ(Out(100, y), (y & 1) ? 255 : 0) << y;
  }
  // Five strips over 103 columns: lines at 20, 40, 60, 80; 100 dotted, 101 and 102 black.
  gOut.assign(gOut.size(), -1);
  gContext.renderRight = 103;
  HushgrainDrawSplitLines(2, 0, 0, 0);
  for (int32_t x : {20, 40, 60, 80, 100}) EXPECT_EQ(Out(x, 3), 255) << x;
  EXPECT_EQ(Out(101, 3), 0);
  EXPECT_EQ(Out(102, 4), 0);
  EXPECT_EQ(Out(21, 3), -1);
  // 16-bit RGBA: the line's white is 32640, and so is its transparency.
  gOut.assign(gOut.size(), -1);
  gContext.imageMode = 16, gContext.planes = 4;
  gContext.renderRight = kW;
  HushgrainDrawSplitLines(1, 1, 0, 0);
  EXPECT_EQ(Out(5, 20), 32640);
  EXPECT_EQ(Out(4, 20, 3), 32640);
}

TEST_F(HushgrainOverlayTest, ElementAccessors) {
  ASSERT_EQ(AllocArray(20, 4, 3, 1, 2), 1);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) SetArrayValue(20, x, y, 0, 1000 + 10 * y + x);
  EXPECT_EQ(HushgrainGetArrayInt(20, -5, 1, 0), 1010);
  EXPECT_EQ(HushgrainGetArrayInt(20, 4 + 3, 1, 0), 1013);
  EXPECT_EQ(HushgrainGetArrayInt(20, 2, 99, 0), 1022);
  EXPECT_EQ(HushgrainGetArrayInt(21, 0, 0, 0), 0);  // no such array
  EXPECT_EQ(HushgrainGetArrayFloat(20, 0, 0, 0), 0.0);  // 2-byte elements are no floats
  EXPECT_EQ(HushgrainSetArrayFloat(20, 0, 0, 0, 1.5), 0);
  ASSERT_EQ(AllocArray(21, 5, 2, 2, 8), 1);
  EXPECT_EQ(HushgrainSetArrayFloat(21, 4, 1, 1, 2.25), 1);
  EXPECT_EQ(HushgrainGetArrayFloat(21, 4, 1, 1), 2.25);
  EXPECT_EQ(HushgrainSetArrayFloat(21, 5, 1, 1, 1.0), 0);  // beyond the data
  EXPECT_EQ(HushgrainGetArrayFloat(21, 0, 0, 2), 0.0);     // no third plane
  EXPECT_EQ(HushgrainGetArrayFloat(-1, 0, 0, 0), 0.0);
  EXPECT_EQ(HushgrainGetArrayFloat(100, 0, 0, 0), 0.0);
}

}  // namespace
