// Histograms: counts of the thirteen rows on known images (8- and 16-bit),
// scan-order peaks, the YCbCr option, the input maxima cache, the luminance
// histogram and the match table's shape, monotonicity and end points.
#include "TestSupport.h"
#include "framework/PixelAccess.h"
#include "framework/widgets/Histograms.h"

#include <algorithm>
#include <vector>

namespace {
constexpr int32_t kHist = 5, kLuma = 6, kMatch = 77;
struct Px {
  int r, g, b;
};
}  // namespace

class HistogramsTest : public FrameworkTest {
 protected:
  std::vector<uint8_t> in8, out8;
  std::vector<uint16_t> in16, out16;

  void SetUp() override {
    FrameworkTest::SetUp();
    gNoFourthPlane = 0;
    SetPixelPlanes(3, 3);
    gContext.planes = 3;
    gContext.imageMode = 3;
    InstallPixelAccessors(false);
#if !VM_PLUGIN_BUILD
    ASSERT_EQ(AllocArray(kArrayFullSource, 1, 1, 3, 1), 1);  // the shell's "image loaded"
#endif
    ResetInputHistogramMaxima();
  }
  void TearDown() override {
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    FrameworkTest::TearDown();
  }
  // A w x h RGB image, pixel (x, y) = f(x, y), as input and output of the render area.
  template <typename F>
  void Image8(int w, int h, F f) {
    FilterContext& k = gContext;
    k.passWidth = k.imageWidth = k.renderRight = w;
    k.passHeight = k.imageHeight = k.renderBottom = h;
    k.renderLeft = k.renderTop = 0;
    k.sourcePlanes = k.targetPlanes = 3;
    k.sourceRowBytes = k.targetRowBytes = w * 3;
    in8.assign(size_t(w) * h * 3, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const Px p = f(x, y);
        uint8_t* q = &in8[(size_t(y) * w + x) * 3];
        q[0] = uint8_t(p.r), q[1] = uint8_t(p.g), q[2] = uint8_t(p.b);
      }
    out8 = in8;
    Host().inData = in8.data();
    Host().outData = out8.data();
  }
  int H(int column, int row) { return GetArrayValue(kHist, column, row, 0); }
};

TEST_F(HistogramsTest, OneGreyValueFillsOneBinPerRow) {
  struct Case {
    int grey, rangeColumn;
  } cases[] = {{0, kHistColShadows}, {84, kHistColShadows}, {85, kHistColMidtones}, {170, kHistColMidtones},
               {171, kHistColHighlights}, {255, kHistColHighlights}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "grey " << c.grey);
    Image8(6, 4, [&](int, int) { return Px{c.grey, c.grey, c.grey}; });
    ASSERT_EQ(ComputeHistograms(kHist, 0, 0), 1);
    for (int row : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12}) {
      SCOPED_TRACE(testing::Message() << "row " << row);
      const int bin = row == 7 ? c.grey * 255 / 255 : c.grey;
      EXPECT_EQ(H(bin, row), 24);
      EXPECT_EQ(H(kHistColLargest, row), 24);
      EXPECT_EQ(H(kHistColPeak, row), bin);
      EXPECT_EQ(H(kHistColMean, row), bin);
      EXPECT_EQ(H(c.rangeColumn, row), 24);
      EXPECT_EQ(H(kHistColShadows, row) + H(kHistColMidtones, row) + H(kHistColHighlights, row), 24);
    }
    EXPECT_EQ(H(0, kHistHue), 24);
    EXPECT_EQ(H(0, kHistSaturation), 24);
    for (int col : {0, 255, int(kHistColLargest), int(kHistColPeak)}) {
      EXPECT_EQ(H(col, 13), 0);
      EXPECT_EQ(H(col, 14), 0);
    }
  }
}

TEST_F(HistogramsTest, TwoColoursCountInTheirBins) {
  // Left half pure red, right half black, 4 x 2 pixels each.
  Image8(8, 2, [](int x, int) { return x < 4 ? Px{255, 0, 0} : Px{0, 0, 0}; });
  ASSERT_EQ(ComputeHistograms(kHist, 0, 0), 1);
  struct Row {
    int row, redBin, blackBin;
  } rows[] = {{kHistIntensity, 85, 0}, {kHistLuminance, 54, 0}, {kHistRed, 255, 0}, {kHistGreen, 0, 0},
              {kHistBlue, 0, 0},       {kHistHue, 0, 0},        {kHistSaturation, 255, 0}, {kHistLightness, 127, 0},
              {kHistCyan, 0, 0},       {kHistMagenta, 127, 0},  {kHistYellow, 127, 0},   {kHistBlack, 0, 0},
              {kHistWhite, 255, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "row " << r.row);
    if (r.redBin == r.blackBin) {
      EXPECT_EQ(H(r.redBin, r.row), 16);
      continue;
    }
    EXPECT_EQ(H(r.redBin, r.row), 8);
    EXPECT_EQ(H(r.blackBin, r.row), 8);
    // Columns scanned first (x outer): the red pixels reach 8 first.
    EXPECT_EQ(H(kHistColPeak, r.row), r.redBin);
    EXPECT_EQ(H(kHistColMean, r.row), r.redBin * 8 / 16);
  }
  // YCbCr and back moves pure red to (254, 1, 0).
  ASSERT_EQ(ComputeHistograms(kHist, 0, 1), 1);
  EXPECT_EQ(H(254, kHistRed), 8);
  EXPECT_EQ(H(1, kHistGreen), 8);
  EXPECT_EQ(H(0, kHistBlue), 16);
}

TEST_F(HistogramsTest, SixteenBitValuesScaleInto255Bins) {
  FilterContext& k = gContext;
  k.imageMode = 10;  // above 9: 16 bits per channel
  InstallPixelAccessors(true);
  k.passWidth = k.renderRight = 3;
  k.passHeight = k.renderBottom = 1;
  k.renderLeft = k.renderTop = 0;
  k.sourcePlanes = k.targetPlanes = 3;
  k.sourceRowBytes = k.targetRowBytes = 3 * 3 * 2;
  out16 = {32768, 32768, 32768, 128, 128, 128, 32767, 0, 0};
  in16 = out16;
  Host().outData = out16.data();
  Host().inData = in16.data();
  ASSERT_EQ(ComputeHistograms(kHist, 0, 0), 1);
  EXPECT_EQ(H(255, kHistRed), 2);  // 32768 / 128 = 256, limited to 255, and 32767 / 128 = 255
  EXPECT_EQ(H(1, kHistRed), 1);
  EXPECT_EQ(H(255, kHistWhite), 2);
  EXPECT_EQ(H(0, kHistBlack), 1);
}

TEST_F(HistogramsTest, InputMaximaAreCachedPerZoomAndArea) {
  Image8(10, 10, [](int x, int) { return Px{x < 7 ? 30 : 200, 30, 30}; });
  gContext.zoom = 100;
  EXPECT_EQ(ComputeInputHistogramMaxima(8), 1);
  EXPECT_EQ(GetArrayPointer(8), nullptr);
  EXPECT_EQ(GetInputHistogramMaximum(kHistRed), 70);
  EXPECT_EQ(GetInputHistogramMaximum(kHistGreen), 100);
  EXPECT_EQ(ComputeInputHistogramMaxima(8), 0);
  gContext.zoom = 50;
  EXPECT_EQ(ComputeInputHistogramMaxima(8), 1);
  gContext.renderBottom = 5;
  EXPECT_EQ(ComputeInputHistogramMaxima(8), 1);
  EXPECT_EQ(GetInputHistogramMaximum(kHistRed), 35);
  // Rows without counts still give 1 (bars scale by it); bad rows too.
  gContext.renderRight = gContext.renderLeft;
  EXPECT_EQ(ComputeInputHistogramMaxima(8), 1);
  EXPECT_EQ(GetInputHistogramMaximum(kHistRed), 1);
  EXPECT_EQ(GetInputHistogramMaximum(99), 1);
  // ComputeHistograms with zoom refreshes them.
  gContext.renderRight = 10;
  ASSERT_EQ(ComputeHistograms(kHist, 1, 0), 1);
  EXPECT_EQ(GetInputHistogramMaximum(kHistRed), 35);
}

TEST_F(HistogramsTest, MaskRowsSplitTheIntensity) {
  Image8(4, 2, [](int x, int) { return Px{x * 30, x * 30, x * 30}; });
  ASSERT_EQ(AllocArray(0, 4, 2, 1, 1), 1);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) SetArrayValue(0, x, y, 0, x < 1 ? 0 : 255);
  SetHistogramMaskRows(1);
  ASSERT_EQ(ComputeHistograms(kHist, 0, 0), 1);
  SetHistogramMaskRows(0);
  EXPECT_EQ(H(0, 13), 2);
  EXPECT_EQ(H(kHistColMean, 13), 0);
  EXPECT_EQ(H(30, 14) + H(60, 14) + H(90, 14), 6);
  EXPECT_EQ(H(kHistColMean, 14), 60);
}

#if !VM_PLUGIN_BUILD
TEST_F(HistogramsTest, NoImageLeavesTheArrayAsItWas) {
  Image8(2, 2, [](int, int) { return Px{9, 9, 9}; });
  FreeArray(kArrayFullSource);
  ASSERT_EQ(AllocArray(kHist, 3, 3, 1, 4), 1);
  SetArrayValue(kHist, 1, 1, 0, 77);
  EXPECT_EQ(ComputeHistograms(kHist, 0, 0), 0);
  EXPECT_EQ(GetArrayDim(kHist, 0), 3);
  EXPECT_EQ(GetArrayValue(kHist, 1, 1, 0), 77);
}
#endif

// The source's luminance counts: the same bins whatever the thread count and
// whether the rows are read from memory or through the readers, at both
// depths, for RGB and grey sources, over areas small enough for the caller
// alone and large enough for threads; 16-bit values above 32768 land in the top bin.
TEST_F(HistogramsTest, LuminanceCountsAreTheSameOnAnyThreadCount) {
  struct Case {
    bool sixteen;
    int planes, w, h;
  } cases[] = {{false, 3, 7, 5}, {false, 3, 1100, 1000}, {false, 1, 1030, 1024},
               {true, 3, 9, 3}, {true, 3, 1024, 1031}, {true, 1, 1100, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.sixteen ? 16 : 8) << "-bit, " << c.planes << " planes, " << c.w << " x " << c.h);
    FilterContext& k = gContext;
    SetPixelPlanes(c.planes, c.planes);
    k.planes = c.planes;
    k.imageMode = c.sixteen ? 10 : 3;
    InstallPixelAccessors(c.sixteen);
    k.passWidth = k.imageWidth = k.renderRight = c.w;
    k.passHeight = k.imageHeight = k.renderBottom = c.h;
    k.renderLeft = k.renderTop = 0;
    k.sourcePlanes = k.targetPlanes = c.planes;
    const int bytes = c.sixteen ? 2 : 1, bins = c.sixteen ? 32769 : 256;
    k.sourceRowBytes = k.targetRowBytes = c.w * c.planes * bytes;
    const size_t samples = size_t(c.w) * c.h * c.planes;
    std::vector<int64_t> expected(size_t(bins), 0);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    in8.assign(samples, 0), in16.assign(samples, 0);
    for (size_t i = 0; i < samples; i += size_t(c.planes)) {
      int v[3];
      for (int p = 0; p < c.planes; ++p) {
        v[p] = c.sixteen ? int(next() >> 16) : int(next() >> 24);  // 16-bit: 0 .. 65535
        if (c.sixteen) in16[i + size_t(p)] = uint16_t(v[p]);
        else in8[i + size_t(p)] = uint8_t(v[p]);
      }
      if (c.planes < 3) v[1] = v[2] = v[0];
      ++expected[size_t(std::clamp((213 * v[0] + 715 * v[1] + 72 * v[2]) / 1000, 0, bins - 1))];
    }
    out8 = in8, out16 = in16;
    Host().inData = c.sixteen ? static_cast<void*>(in16.data()) : static_cast<void*>(in8.data());
    Host().outData = c.sixteen ? static_cast<void*>(out16.data()) : static_cast<void*>(out8.data());
    for (int multi : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "multi " << multi);
      ComputeLuminanceHistogram(kLuma, multi);
      ASSERT_EQ(GetArrayDim(kLuma, 0), bins);
      int mismatches = 0;
      for (int i = 0; i < bins; ++i) mismatches += GetArrayValue(kLuma, i, 0, 0) != expected[size_t(i)];
      EXPECT_EQ(mismatches, 0);
    }
  }
}

TEST_F(HistogramsTest, MatchTableFollowsItsTarget) {
  // Luminance uniform over 0..255: one grey pixel per level.
  Image8(16, 16, [](int x, int y) { return Px{y * 16 + x, y * 16 + x, y * 16 + x}; });
  ASSERT_EQ(BuildHistogramMatchTable(kLuma, kMatchNone, kMatch), 1);  // prepares only
  EXPECT_EQ(GetArrayPointer(kMatch), nullptr);
  ASSERT_EQ(GetArrayDim(kLuma, 0), 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(GetArrayValue(kLuma, i, 0, 0), 1);

  auto table = [&](int shape) {
    EXPECT_EQ(BuildHistogramMatchTable(kLuma, shape, kMatch), 1);
    std::vector<int> t;
    for (int i = 0; i < 256; ++i) t.push_back(GetArrayValue(kMatch, i, 0, 0));
    return t;
  };
  for (int shape = kMatchFalling; shape <= kMatchRising; ++shape) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    const std::vector<int> t = table(shape);
    EXPECT_EQ(GetArrayDim(kMatch, 3), 1);
    for (int i = 1; i < 256; ++i) EXPECT_GE(t[i], t[i - 1]) << i;
    if (shape <= kMatchValley) {
      EXPECT_LE(t[0], 8);  // the others put little weight on the shadows
    }
    EXPECT_GE(t[255], 240);
    EXPECT_LE(t[255], 255);
  }
  // Flat on a uniform image: nearly the identity. Rising pushes the tones up, falling down.
  const std::vector<int> flat = table(kMatchFlat), rising = table(kMatchRising), falling = table(kMatchFalling);
  for (int i = 0; i < 256; ++i) EXPECT_LE(std::abs(flat[i] - i), 1) << i;
  EXPECT_GT(rising[64], 100);
  EXPECT_LT(falling[192], 150);
  // A weight table: all weight in the upper half maps everything there.
  uint8_t weights[256] = {};
  for (int i = 128; i < 256; ++i) weights[i] = 200;
  ASSERT_EQ(BuildHistogramMatchTable(kLuma, weights, kMatch), 1);
  EXPECT_GE(GetArrayValue(kMatch, 1, 0, 0), 127);

  // A second call with both arrays present does not count the source again.
  Image8(16, 16, [](int, int) { return Px{0, 0, 0}; });
  EXPECT_EQ(table(kMatchFlat), flat);
}

TEST_F(HistogramsTest, MatchTableWithoutSourceCountsIsTheIdentity) {
  Image8(4, 4, [](int, int) { return Px{50, 50, 50}; });
  gContext.renderRight = gContext.renderLeft;  // nothing to count
  ASSERT_EQ(BuildHistogramMatchTable(kLuma, kMatchRising, kMatch), 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(GetArrayValue(kMatch, i, 0, 0), i);
}
