// Lumacraft's render driver in-process (the standalone framework variant, no
// dialog window): the slider track colours, the timing text, the blown
// highlights, the split line and spot markers, the bookkeeping of a render
// (cache key, cached spots and colours, undo history, drag state 99), the
// thread count of the worker, and the in-thread blur against the framework's.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/render/LumacraftDriver.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

class LumacraftDriverTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(LumacraftEntryPoints());
    ASSERT_EQ(LumacraftBuildControls(&gContext), 1);
  }
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    FrameworkTest::TearDown();
  }
  // A w x h image, RGB, 8 or 16 bits, both source and result from f(x, y, c).
  template <class F>
  void Image(int32_t w, int32_t h, bool sixteen, F f) {
    const int32_t bytes = sixteen ? 2 : 1;
    AllocArray(kArrayFullSource, w, h, 3, bytes);
    AllocArray(kArrayFullResult, w, h, 3, bytes);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          SetArrayValue(kArrayFullSource, x, y, c, f(x, y, c));
          SetArrayValue(kArrayFullResult, x, y, c, f(x, y, c));
        }
    gContext.imageMode = sixteen ? 11 : 3;
    gContext.hostImageWidth = w, gContext.hostImageHeight = h;
    gContext.zoom = 1;
    InstallPixelAccessors(sixteen);
    SetPixelPlanes(gContext.imageMode, 3);
    PrepareRenderPass(kArrayFullSource, kArrayFullResult);
    gContext.planes = 3;
    LumacraftStartDialog(&gContext);
  }
  int32_t Out(int32_t x, int32_t y, int32_t c) { return GetArrayValue(kArrayFullResult, x, y, c); }
};

TEST_F(LumacraftDriverTest, TrackColoursOfTheirValues) {
  struct Case {
    int32_t ctl, value;
    COLORREF colour;
  } cases[] = {
      {6, 85, RGB(85, 85, 85)},      {12, 50, RGB(127, 127, 127)}, {10, 100, RGB(196, 196, 196)},
      {1, 600, RGB(117, 117, 117)},  {23, -127, RGB(0, 0, 0)},      {24, 250, RGB(177, 177, 177)},
      {24, -99, RGB(127, 127, 127)}, {27, 100, RGB(50, 50, 50)},    {34, -100, RGB(0, 0, 0)},
      {31, 128, RGB(255, 0, 0)},     {52, -27, RGB(0, 100, 0)},     {33, 0, RGB(0, 0, 127)},
      {26, 100, RGB(255, 128, 128)}, {63, -255, RGB(0, 0, 0)},      {60, 10000, RGB(192, 192, 192)},
      {64, -90, RGB(255, 255, 255)}, {62, 512, RGB(255, 255, 255)}, {76, 100, RGB(255, 255, 255)},
      {73, 200, RGB(200, 200, 200)},
  };
  for (const Case& c : cases) EXPECT_EQ(COLORREF(LumacraftTrackColour(c.ctl, c.value)), c.colour) << c.ctl << " " << c.value;
  // The Color Filter track shows its hue; controls without a rule have none.
  const COLORREF red = COLORREF(LumacraftTrackColour(8, 0));
  EXPECT_GT(GetRValue(red), GetGValue(red));
  EXPECT_EQ(GetGValue(red), GetBValue(red));
  EXPECT_EQ(LumacraftTrackColour(129, 50), -1);
  EXPECT_EQ(LumacraftTrackColour(0, 5), -1);
}

TEST_F(LumacraftDriverTest, TimingTextProjectsTheFullImage) {
  char text[64];
  LumacraftFormatTiming(text, sizeof text, 250, 4000, 3000, 1000 * 700);
  EXPECT_STREQ(text, "0.250 s -> 4.3 s");
  LumacraftFormatTiming(text, sizeof text, 1234, 100, 100, 100 * 100);
  EXPECT_STREQ(text, "1.234 s -> 1.2 s");
  LumacraftFormatTiming(text, sizeof text, 7, 100, 100, 0);  // an empty area divides by nothing
  EXPECT_STREQ(text, "0.007 s -> 0.0 s");
}

// Blown: every source channel below W and every result channel at W or above.
TEST_F(LumacraftDriverTest, BlownHighlightsAreMarkedAndCounted) {
  for (const bool sixteen : {false, true}) {
    SCOPED_TRACE(sixteen);
    const int32_t W = sixteen ? 32640 : 255;
    Image(8, 4, sixteen, [&](int32_t x, int32_t, int32_t) { return x == 6 ? W : W - 10; });
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x)
        for (int32_t c = 0; c < 3; ++c) SetArrayValue(kArrayFullResult, x, y, c, x < 4 || x == 6 ? W : W - 1);
    // Row 3: one channel stays below W.
    SetArrayValue(kArrayFullResult, 1, 3, 2, W - 1);
    EXPECT_EQ(LumacraftMarkBlownHighlights(), 4 * 4 - 1);
    EXPECT_EQ(Out(0, 0, 0), 0);
    EXPECT_EQ(Out(1, 0, 1), W);
    EXPECT_EQ(Out(1, 3, 0), W);       // not blown: unchanged
    EXPECT_EQ(Out(6, 0, 0), W);       // already white in the source: never marked
    EXPECT_EQ(Out(5, 0, 0), W - 1);
  }
}

TEST_F(LumacraftDriverTest, SplitLineAndSpotMarkers) {
  Image(41, 31, false, [](int32_t, int32_t, int32_t) { return 100; });
  SetControlValue(kLcSplitView, 2);
  LumacraftDrawSplitLine();
  EXPECT_EQ(Out(20, 1, 0), 255);
  EXPECT_EQ(Out(20, 2, 1), 0);
  EXPECT_EQ(Out(19, 1, 0), 100);
  SetControlValue(kLcSplitView, 4);
  LumacraftDrawSplitLine();
  EXPECT_EQ(Out(3, 15, 2), 255);
  EXPECT_EQ(Out(4, 15, 2), 0);
  // One spot at (20, 15), selected: a cross, its dark edges and the brackets;
  // a second spot far outside draws nothing and writes nowhere.
  Image(41, 31, false, [](int32_t, int32_t, int32_t) { return 100; });
  FreeArray(kLcSpots);
  ASSERT_EQ(AllocArray(kLcSpots, 8, 2, 1, 4), 1);
  const int32_t spots[2][8] = {{20, 15, 0, 0, 0, 255, 0, 0}, {-50000, 90000, 9000, 100, 0, 255, 45, 0}};
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t i = 0; i < 8; ++i) SetArrayValue(kLcSpots, i, s, 0, spots[s][i]);
  gContext.product.integers[kLcSelectedSpot] = 0;
  LumacraftDrawSpotMarkers();
  EXPECT_EQ(Out(26, 15, 0), 255);
  EXPECT_EQ(Out(27, 15, 0), 100);
  EXPECT_EQ(Out(23, 14, 0), 0);
  EXPECT_EQ(Out(26, 24, 0), 255);  // bracket below
  EXPECT_EQ(Out(26, 23, 0), 0);
  EXPECT_EQ(Out(22, 24, 0), 100);  // the brackets leave the middle open
}

TEST_F(LumacraftDriverTest, RenderBookkeeping) {
  SetCpuCountOverride(3);
  Image(30, 20, false, [](int32_t x, int32_t y, int32_t c) { return (x * 7 + y * 3 + c * 50) % 256; });
  gContext.dialogShown = 1;
  SetControlValue(kLcInfoTab, 0);
  SetControlValue(kLcMode, 6);
  SetControlValue(kLcLocalContrast1, 10);
  SetControlValue(kLcThreshold, 91);
  // A drag: no timing text, the marker and every bookkeeping array stay.
  SetControlText(kLcTimingText, "");
  gContext.product.integers[kLcDragState] = kLcSpotDrag;
  gContext.product.integers[kLcHistoMarker] = kLcHistogramsCurrent;
  ASSERT_EQ(LumacraftRender(&gContext), 1);
  EXPECT_STREQ(GetControlText(kLcTimingText), "");
  EXPECT_EQ(gContext.product.integers[kLcHistoMarker], kLcHistogramsCurrent);
  EXPECT_EQ(GetArrayValue(kLcCacheKey, 6, 0, 0), 0);
  EXPECT_EQ(GetArrayValue(kLcUndo, 256, 1, 0), 0);
  EXPECT_EQ(GetArrayPointer(kLcCachedSpots), nullptr);
  // An interactive render writes them all; the worker ran on every processor.
  gContext.product.integers[kLcDragState] = 0;
  gContext.product.integers[kLcUndoMarker] = kLcUndoDone;
  ASSERT_EQ(LumacraftRender(&gContext), 1);
  EXPECT_EQ(gThreadCount, 3);
  EXPECT_NE(std::strstr(GetControlText(kLcTimingText), " s -> "), nullptr);
  EXPECT_EQ(gContext.product.integers[kLcHistoMarker], 0);
  EXPECT_EQ(gContext.product.integers[kLcUndoMarker], 0);
  EXPECT_EQ(gContext.product.integers[kLcLastMode], 6);
  const int32_t key[16] = {1, 0, 0, 30, 20, 4, 91, 0, 50, 0, 0, 600, 85, 1, 300, -1};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(GetArrayValue(kLcCacheKey, i, 0, 0), key[i]) << i;
  ASSERT_EQ(GetArrayDim(kLcCachedSpots, 1), 1);
  EXPECT_EQ(GetArrayValue(kLcCachedSpots, 0, 0, 0), 15);
  EXPECT_EQ(GetArrayValue(kLcCachedSpots, 2, 0, 0), 2000);
  EXPECT_EQ(GetArrayValue(kLcUndo, kLcThreshold, 1, 0), 91);
  EXPECT_EQ(GetArrayValue(kLcUndo, 256, 1, 0), 1);
  // The next render shifts column 1 into column 0; Multi-CPU Off runs one thread.
  SetControlValue(kLcThreshold, 40);
  SetControlValue(kLcMultiCpuOff, 1);
  gContext.dialogShown = 0;
  ASSERT_EQ(LumacraftRender(&gContext), 1);
  EXPECT_EQ(gThreadCount, 1);
  EXPECT_EQ(GetArrayValue(kLcUndo, kLcThreshold, 0, 0), 91);
  EXPECT_EQ(GetArrayValue(kLcUndo, kLcThreshold, 1, 0), 40);
  EXPECT_EQ(GetArrayValue(kLcCacheKey, 6, 0, 0), 91);  // no dialog: the key stays
  EXPECT_EQ(GetArrayValue(kLcCacheKey, 0, 0, 0), 0);  // but matches no zoom: its planes are made again
  // The runner is not capped at 16 threads.
  SetControlValue(kLcMultiCpuOff, 0);
  SetCpuCountOverride(20);
  ASSERT_EQ(LumacraftRender(&gContext), 1);
  EXPECT_EQ(gThreadCount, 20);
}

// The blur inside the worker: the framework's recursive blur, rows and columns
// on every thread with the barrier between; the refusals.
TEST_F(LumacraftDriverTest, BlurArrayFromInsideTheWorker) {
  int32_t step = 0;
  EXPECT_EQ(LumacraftBlurArray(0, 1, step, 30, 20, 1, 0), 0);  // empty
  EXPECT_EQ(LumacraftBlurArray(0, 1, step, 100, 20, 1, 0), 0);
  AllocArray(30, 4, 4, 1, 4);
  EXPECT_EQ(LumacraftBlurArray(0, 1, step, 30, 20, 1, 0), 0);  // 4-byte elements
  AllocArray(31, 4, 4, 1, 2);
  EXPECT_EQ(LumacraftBlurArray(0, 1, step, 31, 0, 1, 0), 1);
  EXPECT_EQ(step, 0);

  const int32_t w = 97, h = 61;
  for (const int32_t bytes : {1, 2}) {
    AllocArray(40, w, h, 1, bytes);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) SetArrayValue(40, x, y, 0, ((x / 9 + y / 7) & 1) * (bytes == 1 ? 255 : 32768));
    CopyArray(40, 41);
    CopyArray(40, 42);
    ASSERT_EQ(GaussianBlurArrayIIR(41, 45, 0, 0), 1);
    for (const int32_t threads : {1, 4}) {
      SCOPED_TRACE(threads);
      CopyArray(40, 42);
      SetCpuCountOverride(threads);
      static std::atomic<int32_t> steps;
      steps = 0;
      RunOnAllThreads(
          [](int32_t i) {
            int32_t s = 0;
            LumacraftBlurArray(i, gThreadCount, s, 42, 45, 1, 0);
            steps += s;
            return 0;
          },
          1, 1);
      EXPECT_EQ(steps.load(), threads);
      int32_t differ = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) differ += GetArrayValue(41, x, y, 0) != GetArrayValue(42, x, y, 0);
      EXPECT_EQ(differ, 0);
      EXPECT_NE(GetArrayValue(42, 8, 3, 0), GetArrayValue(40, 8, 3, 0));  // it blurred
    }
  }
}

}  // namespace
