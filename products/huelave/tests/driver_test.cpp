// Huelave's render driver on the correction core: its rules as functions, and
// the overlays, readouts and state changes of HuelaveRender on a small image in
// 8 and 16 bits.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/PixelAccess.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"
#include "products/huelave/dialog/Huelave.h"
#include "products/huelave/render/HuelaveDriver.h"
#include "products/huelave/tests/HlSupport.h"

#include <cstring>
#include <string>

namespace {

TEST(HuelaveDriverRules, AdjustCastMovesTowardOrAwayFromGrey) {
  const struct { int32_t c, a; bool manual; int32_t out; } cases[] = {
      {200, 0, false, 200},  {200, -50, false, 164}, {200, -100, false, 128}, {200, 50, false, 236},
      {200, 100, false, 255},  // clamped
      {20, 100, false, 0},     {20, 100, true, 1},   // manual mode: a zero channel corrected as 1
      {0, 0, true, 1},         {0, 0, false, 0},     {60, -25, false, 77},
  };
  for (auto t : cases)
    EXPECT_EQ(HuelaveAdjustCastComponent(t.c, t.a, t.manual), t.out) << t.c << " " << t.a << " " << t.manual;
}

TEST(HuelaveDriverRules, TrackGreysStayInRange) {
  const struct { int32_t ctl, v; bool manual; int32_t g; } cases[] = {
      {kHlContrast, 20, false, 66},    {kHlContrast, 1500, false, 251}, {kHlContrast, -100, true, 93},
      {kHlContrast, 100, true, 226},   {kHlExposure, -100, false, 0},    {kHlExposure, -50, false, 64},
      {kHlExposure, 100, false, 171},  {kHlExposure, 300, false, 255},   {kHlExposure, -300, false, 0},
      {kHlSensitivity, -100, false, 78}, {kHlHighlights, 64, false, 255}, {kHlSContrast, -64, false, 0},
  };
  for (auto t : cases) EXPECT_EQ(HuelaveTrackGrey(t.ctl, t.v, t.manual), t.g) << t.ctl << " " << t.v;
}

TEST(HuelaveDriverRules, NamesOfTemperaturesAndHues) {
  const int32_t kelvin[][2] = {{1000, 186}, {1999, 186}, {2000, 187}, {5499, 192}, {5500, 193}, {8499, 197}, {8500, 198},
                               {12000, 198}};
  for (auto k : kelvin) EXPECT_EQ(HuelaveTemperatureNameText(k[0]), k[1]) << k[0];
  const int32_t hues[][2] = {{0, 140}, {20, 140}, {21, 157}, {62, 157}, {63, 141}, {106, 155}, {148, 142}, {191, 156},
                             {232, 156}, {233, 140}, {255, 140}};
  for (auto h : hues) EXPECT_EQ(HuelaveHueNameText(h[0]), h[1]) << h[0];
}

TEST(HuelaveDriverRules, SampleHelpAndNeutralAreas) {
  const struct { int32_t rgb[3]; int64_t pixels; int32_t text; } cases[] = {
      {{30, 100, 100}, 1000, 210}, {{230, 200, 200}, 1000, 211}, {{83, 80, 70}, 1000, 212},
      {{128, 128, 128}, 63, 213},  {{128, 128, 128}, 64, 214},
  };
  for (auto t : cases) EXPECT_EQ(HuelaveSampleHelpText(t.rgb, t.pixels), t.text);
  EXPECT_TRUE(HuelaveUnsuitableNeutral(30, 100, 100, false));
  EXPECT_TRUE(HuelaveUnsuitableNeutral(230, 200, 200, false));
  EXPECT_TRUE(HuelaveUnsuitableNeutral(83, 83, 83, false));
  EXPECT_FALSE(HuelaveUnsuitableNeutral(84, 83, 83, false));
  EXPECT_FALSE(HuelaveUnsuitableNeutral(29312, 20000, 20000, true));
  EXPECT_TRUE(HuelaveUnsuitableNeutral(29313, 20000, 20000, true));
  char text[64];
  HuelaveTimingText(text, sizeof text, 250, 4000, 3000, 400, 300);
  EXPECT_STREQ(text, "0.250 s -> 25.0 s");
  HuelaveTimingText(text, sizeof text, 5, 10, 10, 0, 0);  // an empty area estimates nothing
  EXPECT_STREQ(text, "0.005 s -> 0.0 s");
}

// ---- HuelaveRender on a 48 x 32 image -----------------------------------------

class HuelaveRenderTest : public FrameworkTest, public testing::WithParamInterface<bool> {
 protected:
  static constexpr int32_t kW = 48, kH = 32;
  bool sixteen = false;
  int32_t maxValue = 255;
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(HuelaveEntryPoints());
    ASSERT_EQ(HuelaveBuildControls(&gContext), 1);
    std::memset(&gContext.product, 0, sizeof gContext.product);
    HuelaveResetState(&gContext);
    HuelaveLoadLanguage(kLanguageEnglish);
    sixteen = GetParam();
    maxValue = sixteen ? 32640 : 255;
  }
  void TearDown() override {
    for (int32_t slot : {int32_t(kHlLongTextArray), int32_t(kHlScratchArray), int32_t(kHlUndoArray), kArrayFullSource, kArrayFullResult})
      FreeArray(slot);
    gAbortWorkers.store(0);
    FrameworkTest::TearDown();
  }
  int32_t S(int32_t v8) const { return sixteen ? v8 * 128 : v8; }
  // A mid-grey image with a warm band; value(x, y, c) on the 8-bit scale.
  void Image(int32_t (*value)(int32_t, int32_t, int32_t)) {
    const int32_t bytes = sixteen ? 2 : 1, mode = sixteen ? 16 : 3;
    AllocArray(kArrayFullSource, kW, kH, 3, bytes);
    AllocArray(kArrayFullResult, kW, kH, 3, bytes);
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          SetArrayValue(kArrayFullSource, x, y, c, S(value(x, y, c)));
          SetArrayValue(kArrayFullResult, x, y, c, S(value(x, y, c)));
        }
    gContext.dialogShown = 0;  // the pass geometry of the arrays, not of a host's rectangles
    gContext.imageMode = mode;
    gContext.hostImageWidth = kW;
    gContext.hostImageHeight = kH;
    gContext.zoom = 1;
    InstallPixelAccessors(sixteen);
    SetPixelPlanes(mode, 3);
    PrepareRenderPass(kArrayFullSource, kArrayFullResult);
    gContext.planes = 3;
    gContext.dialogShown = 1;
  }
  int32_t Out(int32_t x, int32_t y, int32_t c) { return GetArrayValue(kArrayFullResult, x, y, c); }
  // The cast pass alone: the default contrast stretch and exposure fix would push
  // the channels of these flat images to the ends. With a neutral cast (source and
  // target equal) the core then leaves the output as it is; Extreme Cast (10) moves
  // each channel by its offset alone, c + d x s, so expected values stay exact.
  void CastPassOnly(int32_t castType) {
    SetControlValue(kHlContrast, 0);
    SetControlValue(kHlExposureFix, 0);
    SetControlValue(kHlCastType, castType);
  }
  void Render() {
    HuelaveBeforeRender(&gContext);
    ASSERT_EQ(HuelaveRender(&gContext), 1);
  }
};

int32_t Grey(int32_t, int32_t, int32_t) { return 128; }

TEST_P(HuelaveRenderTest, CastInputsAndStatistics) {
  Image(Grey);
  HlInt(&gContext, kHlSourceColour) = int32_t(RGB(0, 150, 120));
  HlInt(&gContext, kHlTargetColour) = int32_t(RGB(128, 128, 128));
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  Render();
  EXPECT_EQ(gHuelave.castSource[0], 1);  // manual mode: a zero channel becomes 1
  EXPECT_EQ(gHuelave.castSource[1], 150);
  EXPECT_EQ(gHuelave.castTarget[2], 128);
  // D = |150 - 0| + |150 - 120| = 180 of 255, in the manual mode without the remainder.
  EXPECT_STREQ(GetControlText(kHlCastStats), "Cast: 70.6%");
  EXPECT_NE(std::strstr(GetControlText(kHlTimingText), " s -> "), nullptr);
  EXPECT_STREQ(GetControlText(kHlColourName), "Cyan");  // hue 119 of 255
  // A sample area on an image of the source colour (0, 150, 120), with Precise: the
  // offsets d = L - c toward L = 72 x 120 / 1000 + 212 x 0 / 1000 + 715 x 150 / 1000 = 115
  // (8-bit units, times s in 16 bits) leave the grey (115, 115, 115), so the statistics,
  // measured in the corrected area, find the whole cast removed.
  CastPassOnly(10);
  SetControlValue(kHlPrecise, 1);
  SetControlValue(kHlSampleMode, kHlSampleArea);
  HlReal(&gContext, kHlArea1X0) = 10, HlReal(&gContext, kHlArea1X1) = 30;
  HlReal(&gContext, kHlArea1Y0) = 5, HlReal(&gContext, kHlArea1Y1) = 25;
  HlReal(&gContext, kHlAreaCount) = 1;
  Image([](int32_t, int32_t, int32_t c) { return c == 0 ? 0 : (c == 1 ? 150 : 120); });
  Render();
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(Out(40, 2, c), S(115)) << c;       // the core got the 8-bit source, also in 16 bits
    EXPECT_EQ(gHuelave.castSource[c], 115) << c;  // area 1's mean in the corrected image
  }
  EXPECT_STREQ(GetControlText(kHlCastStats), "Cast: 70.6%   Remaining: 0.0%   Effectivity: 100.0%");
}

TEST_P(HuelaveRenderTest, PendingAutoIsConsumedOnce) {
  Image([](int32_t, int32_t, int32_t c) { return c == 0 ? 160 : 120; });
  CastPassOnly(10);
  SetControlValue(kHlPrecise, 1);
  HlInt(&gContext, kHlAutoPending) = kHlAutoRequest;
  SetControlValue(kHlSampleMode, kHlAuto1);
  Render();
  EXPECT_EQ(HlInt(&gContext, kHlAutoPending), 0);
  EXPECT_EQ(HlInt(&gContext, kHlSourceColour), int32_t(RGB(160, 120, 120)));  // measured on the input
  // The statistics measure the corrected output: the Precise offsets toward
  // L = 72 x 120 / 1000 + 212 x 160 / 1000 + 715 x 120 / 1000 = 8 + 33 + 85 leave (126, 126, 126).
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(gHuelave.castSource[c], 126) << c;
  EXPECT_STREQ(GetControlText(kHlCastStats), "Cast: 15.7%   Remaining: 0.0%   Effectivity: 100.0%");
  // Consumed: the next render does not measure again.
  Image(Grey);
  Render();
  EXPECT_EQ(HlInt(&gContext, kHlSourceColour), int32_t(RGB(160, 120, 120)));
}

TEST_P(HuelaveRenderTest, BlownHighlightsAreStriped) {
  Image([](int32_t x, int32_t, int32_t) { return x < 24 ? 250 : 100; });
  // What the correction would have blown: the output at Max where the input was below.
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < 8; ++x)
      for (int32_t c = 0; c < 3; ++c) SetArrayValue(kArrayFullResult, x, y, c, maxValue);
  SetControlValue(kHlShowBlown, 1);
  SetControlValue(kHlInfoTab, kHlInfoSheet);
  SetControlValue(kHlPreview, 0);  // the correction does not run: the output stays as blown above
  Render();
  for (int32_t x = 0; x < 10; ++x)
    EXPECT_EQ(Out(x, 3, 1), x < 8 ? ((x & 1) ? maxValue : 0) : S(250)) << x;
  EXPECT_STREQ(GetControlText(kHlShowBlown), "Show Blown Highlights: 16.67%");
  // Nothing blown: a share of 0.00 per cent.
  SetControlValue(kHlPreview, 1);
  Image(Grey);
  Render();
  EXPECT_STREQ(GetControlText(kHlShowBlown), "Show Blown Highlights: 0.00%");
}

TEST_P(HuelaveRenderTest, NeutralCheckerboardAndBlackAndWhite) {
  Image([](int32_t x, int32_t, int32_t c) { return x < 24 ? 128 : (c == 0 ? 200 : 40); });
  CastPassOnly(10);  // a neutral cast: the core leaves the output as the input
  SetControlValue(kHlNeutral, 1);
  Render();
  EXPECT_EQ(Out(2, 2, 0), S(128));  // suitable: unchanged
  EXPECT_EQ(Out(24, 0, 0), sixteen ? 32640 : 255);   // cell (3, 0): odd
  EXPECT_EQ(Out(32, 0, 1), sixteen ? 0x6000 : 192);  // cell (4, 0): even
  EXPECT_EQ(Out(32, 8, 2), sixteen ? 32640 : 255);
  // B/W greys the corrected output, not the input: with the colour boxes, Extreme Cast
  // moves (200, 100, 100) by target - source onto the target (90, 150, 60).
  SetControlValue(kHlNeutral, 0);
  SetControlValue(kHlBlackWhite, 1);
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  HlInt(&gContext, kHlSourceColour) = int32_t(RGB(200, 100, 100));
  HlInt(&gContext, kHlTargetColour) = int32_t(RGB(90, 150, 60));
  Image([](int32_t, int32_t, int32_t c) { return c == 0 ? 200 : 100; });
  Render();
  const int32_t grey = (715 * S(150) + 212 * S(90) + 72 * S(60)) / 1000;  // not 121 (x 128) of the input
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(Out(5, 5, c), grey) << c;
}

TEST_P(HuelaveRenderTest, SplitLinesAndSampleOutline) {
  Image(Grey);
  CastPassOnly(10);  // a neutral cast: only the overlays change the output
  SetControlValue(kHlSplitView, 2);  // Right View: one dotted vertical line in the middle
  HlReal(&gContext, kHlSplitX) = 4;
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  Render();
  for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(Out(24 + 4, y, 0), (y & 1) ? maxValue : 0) << y;
  EXPECT_EQ(Out(27, 1, 0), S(128));
  // Multi puts the line back to the middle; Cast Types Vert. draws six lines at sevenths.
  SetControlValue(kHlMulti, 1);
  SetControlValue(kHlSplitView, 7);
  Image(Grey);
  Render();
  for (int32_t i = 1; i <= 6; ++i) EXPECT_EQ(Out(kW * i / 7, 1, 2), maxValue) << i;
  SetControlValue(kHlSplitView, 0);
  // The outline of area 1 moves with the phase.
  SetControlValue(kHlSampleMode, kHlSampleArea);
  HlReal(&gContext, kHlArea1X0) = 30, HlReal(&gContext, kHlArea1X1) = 10;  // any corner order
  HlReal(&gContext, kHlArea1Y0) = 4, HlReal(&gContext, kHlArea1Y1) = 20;
  HlReal(&gContext, kHlAreaCount) = 1;
  Image(Grey);
  HlInt(&gContext, kHlAntsPhase) = 0;
  Render();
  EXPECT_EQ(HlInt(&gContext, kHlAntsPhase), 1);
  for (int32_t x = 10; x <= 30; ++x) EXPECT_EQ(Out(x, 4, 1), (x % 6) > 2 ? maxValue : 0) << x;
  EXPECT_EQ(Out(20, 12, 1), S(128));
  // An area outside the image is clamped into it, and nothing crashes.
  HlReal(&gContext, kHlArea1X0) = -500, HlReal(&gContext, kHlArea1X1) = 9000;
  Image(Grey);
  Render();
  EXPECT_EQ(Out(0, 4, 1), 0);
}

TEST_P(HuelaveRenderTest, DragWithoutInstantPreviewKeepsTheLastCorrection) {
  Image(Grey);
  // With the colour boxes, Extreme Cast moves the grey by target - source onto the target.
  CastPassOnly(10);
  SetControlValue(kHlSampleMode, kHlManualBoxes);
  HlInt(&gContext, kHlTargetColour) = int32_t(RGB(100, 140, 120));
  for (int32_t x : {3, 30})
    for (int32_t c = 0; c < 3; ++c) SetArrayValue(kArrayFullResult, x, 3, c, S(77));  // "the last render"
  HlInt(&gContext, kHlDragState) = 100;  // drawing area 1, Instant Preview off
  SetControlValue(kHlSplitView, 2);
  Render();
  EXPECT_EQ(Out(3, 3, 0), S(77));  // the correction did not run
  EXPECT_EQ(Out(30, 3, 0), S(77));
  EXPECT_EQ(Out(24, 1, 0), maxValue);  // the overlays are drawn
  HlInt(&gContext, kHlDragState) = 0;
  Render();
  // An idle render corrects again: Right View corrects from the middle column and
  // writes the input to the left of it.
  const int32_t target[3] = {100, 140, 120};
  for (int32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(Out(3, 3, c), S(128)) << c;
    EXPECT_EQ(Out(30, 3, c), S(target[c])) << c;
  }
}

// Area 1 reddish, area 2 bluish: the statistics and the measurement use the mean of both means.
int32_t TwoAreas(int32_t x, int32_t, int32_t c) {
  if (x < 16) return c == 0 ? 200 : 100;
  if (x >= 32) return c == 2 ? 200 : 100;
  return 128;
}

TEST_P(HuelaveRenderTest, TwoSampleAreasAreAveraged) {
  Image(TwoAreas);
  CastPassOnly(10);
  SetControlValue(kHlPrecise, 1);
  SetControlValue(kHlSampleMode, kHlSampleArea);
  HlReal(&gContext, kHlArea1X0) = 2, HlReal(&gContext, kHlArea1X1) = 12;
  HlReal(&gContext, kHlArea1Y0) = 2, HlReal(&gContext, kHlArea1Y1) = 12;
  HlReal(&gContext, kHlArea2X0) = 36, HlReal(&gContext, kHlArea2X1) = 46;
  HlReal(&gContext, kHlArea2Y0) = 2, HlReal(&gContext, kHlArea2Y1) = 12;
  HlReal(&gContext, kHlAreaCount) = 2;
  // A drag with Instant Preview measures the two areas: (200, 100, 100) and (100, 100, 200).
  SetControlValue(kHlInstantPreview, 1);
  HlInt(&gContext, kHlDragState) = 102;
  Render();
  EXPECT_EQ(HlInt(&gContext, kHlMeasuredColour), int32_t(RGB(150, 100, 150)));
  EXPECT_EQ(HlInt(&gContext, kHlSourceColour), int32_t(RGB(150, 100, 150)));
  // The idle render corrects both areas by the offsets of that source, d = L - c with
  // L = 72 x 150 / 1000 + 212 x 150 / 1000 + 715 x 100 / 1000 = 10 + 31 + 71 = 112:
  // area 1 becomes (162, 112, 62), area 2 (62, 112, 162). Either alone keeps a cast
  // (F = 100), the mean of both means is the grey 112: D = 100 and F = 0.
  HlInt(&gContext, kHlDragState) = 0;
  Image(TwoAreas);
  Render();
  const int32_t first[3] = {162, 112, 62};
  for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(gHuelave.castSource[c], first[c]) << c;  // area 1 alone
  EXPECT_STREQ(GetControlText(kHlCastStats), "Cast: 39.2%   Remaining: 0.0%   Effectivity: 100.0%");
}

TEST_P(HuelaveRenderTest, UndoSnapshotAndAbort) {
  Image(Grey);
  AllocArray(kHlUndoArray, kHlUndoEntries, 2, 1, 4);
  FillArray(kHlUndoArray, 0);
  SetControlValue(kHlAdjustCast, 33);
  Render();
  EXPECT_EQ(GetArrayValue(kHlUndoArray, kHlAdjustCast, 1, 0), 33);
  EXPECT_EQ(GetArrayValue(kHlUndoArray, kHlSourceBox, 1, 0), int32_t(GetControlBackColor(kHlSourceBox)));
  EXPECT_EQ(GetArrayValue(kHlUndoArray, 128, 1, 0), 1);
  SetControlValue(kHlAdjustCast, -5);
  Render();
  EXPECT_EQ(GetArrayValue(kHlUndoArray, kHlAdjustCast, 0, 0), 33);
  EXPECT_EQ(GetArrayValue(kHlUndoArray, kHlAdjustCast, 1, 0), -5);
  // A drag leaves the snapshot alone.
  HlInt(&gContext, kHlDragState) = 100;
  SetControlValue(kHlAdjustCast, 7);
  Render();
  EXPECT_EQ(GetArrayValue(kHlUndoArray, kHlAdjustCast, 1, 0), -5);
  HlInt(&gContext, kHlDragState) = 0;
  // An abort answers at once and draws nothing.
  SetControlValue(kHlSplitView, 2);
  Image(Grey);
  gAbortWorkers.store(1);
  ASSERT_EQ(HuelaveRender(&gContext), 1);
  EXPECT_EQ(Out(24, 1, 0), S(128));
}

TEST_P(HuelaveRenderTest, OneByOneImageWithoutDialog) {
  const int32_t bytes = sixteen ? 2 : 1, mode = sixteen ? 16 : 3;
  AllocArray(kArrayFullSource, 1, 1, 3, bytes);
  AllocArray(kArrayFullResult, 1, 1, 3, bytes);
  for (int32_t c = 0; c < 3; ++c) SetArrayValue(kArrayFullSource, 0, 0, c, S(90)), SetArrayValue(kArrayFullResult, 0, 0, c, S(90));
  gContext.dialogShown = 0, gContext.imageMode = mode, gContext.zoom = 1;
  gContext.hostImageWidth = 1, gContext.hostImageHeight = 1;
  InstallPixelAccessors(sixteen);
  SetPixelPlanes(mode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
  SetControlValue(kHlSplitView, 7);
  SetControlValue(kHlSampleMode, kHlSampleArea);
  HlReal(&gContext, kHlAreaCount) = 2;
  Render();
  EXPECT_EQ(Out(0, 0, 0), S(90));  // no overlays without the dialog
}

INSTANTIATE_TEST_SUITE_P(Depths, HuelaveRenderTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "16bit" : "8bit"; });

}  // namespace
