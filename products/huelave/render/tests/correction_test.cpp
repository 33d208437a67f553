// The correction core on the framework's threads and pixel accessors: the
// same bytes for any processor count and as the portable engine on plain
// buffers, the measured values in the persistent area, abort and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "framework/services/HostGlobals.h"
#include "products/huelave/engine/tests/HlTestRunner.h"
#include "products/huelave/render/HuelaveCorrection.h"

namespace {

// Renders small synthetic images through HuelaveRunCorrection and compares the resulting pixels
// from run to run. Warm makes the input, Heavy fills a settings table, and Render loads the image
// into the framework's source and result arrays, sets up the pass, runs the correction and reads
// the result back. The tests share gContext, gGlobals and gStuff, so those that render call Begin
// first. Measured levels travel from one Render to the next in gContext.product unless a test
// replaces it.
struct Image {
  int32_t w = 0, h = 0;
  bool sixteen = false;
  std::vector<int32_t> px;  // r, g, b
};

Image Warm(int32_t w, int32_t h, bool sixteen) {
  Image im{w, h, sixteen, std::vector<int32_t>(size_t(w) * h * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // base runs from 15 to 224, so only the blue clamp at 0 ever takes effect. Pixel (0, 0) has
      // base 15 and becomes 45, 15, 0, or 5760, 1920, 0 with the 16-bit factor 128.
      const int32_t base = 15 + (x * 5 + y * 11) % 210, k = sixteen ? 128 : 1;
      int32_t* p = &im.px[(size_t(y) * w + x) * 3];
      p[0] = std::min(base + 30, 255) * k, p[1] = base * k, p[2] = std::max(base - 25, 0) * k;
    }
  return im;
}

// Drops arrays, settings and measured values left by an earlier test, and clears the result code
// that a cancelled run would otherwise pass on.
void Begin() {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
}

// The heavy setting: Autodetect in manual sample mode, auto contrast, exposure
// fix, highlights and shadows, saturation, Histo Fix.
void Heavy(int32_t* v) {
  std::fill(v, v + 256, 0);
  // Pairs of index and value: {40, 50} sets v[40] to 50. Entries not listed stay 0, and v must
  // hold at least 256 elements.
  const int32_t values[][2] = {{60, 2}, {21, 1}, {31, 5}, {20, 3}, {40, 50}, {9, 2}, {41, 20}, {43, 30}, {51, 10},
                               {52, -5}, {55, 30}, {54, 3}, {24, 1}, {81, 40}, {82, -30}, {8, 40}};
  for (const auto& p : values) v[p[0]] = p[1];
}

const int32_t kSource[3] = {160, 130, 100};

Image Render(const Image& im, int32_t cpus, int32_t* target, int32_t* ok) {
  const int32_t bytes = im.sixteen ? 2 : 1;
  AllocArray(kArrayFullSource, im.w, im.h, 3, bytes);
  AllocArray(kArrayFullResult, im.w, im.h, 3, bytes);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        // The result array starts as a copy of the source, so a pixel the correction never writes
        // reads back as its input value. The abort test relies on this.
        SetArrayValue(kArrayFullSource, x, y, c, im.px[(size_t(y) * im.w + x) * 3 + c]);
        SetArrayValue(kArrayFullResult, x, y, c, im.px[(size_t(y) * im.w + x) * 3 + c]);
      }
  const int32_t dialog = gContext.dialogShown;
  // The pass is prepared with the dialog flag off; the caller's value returns before the
  // correction runs, which therefore sees what the test chose.
  gContext.dialogShown = 0;
  gContext.imageMode = im.sixteen ? 11 : 3;
  gContext.hostImageWidth = im.w, gContext.hostImageHeight = im.h;
  gContext.zoom = 1;
  SetDepthMode(im.sixteen ? 16 : 8);
  InstallPixelAccessors(im.sixteen);
  SetPixelPlanes(gContext.imageMode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
  gContext.dialogShown = dialog;
  SetCpuCountOverride(cpus);
  *ok = HuelaveRunCorrection(kSource, target, 1);
  SetCpuCountOverride(0);
  Image out = im;
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) out.px[(size_t(y) * im.w + x) * 3 + c] = GetArrayValue(kArrayFullResult, x, y, c);
  return out;
}

TEST(HuelaveCorrectionRun, SameBytesForAnyProcessorCountAndAsTheEngine) {
  for (bool sixteen : {false, true}) {
    Begin();
    Heavy(gContext.valueCache);
    gContext.dialogShown = 1;
    // 41 rows divide evenly by none of 2, 3 and 8, so the processor counts below cannot all get
    // equal shares.
    const Image im = Warm(83, 41, sixteen);
    int32_t target[3] = {128, 128, 128}, ok = 0;
    const Image one = Render(im, 1, target, &ok);
    ASSERT_EQ(ok, 1);
    // Without this check a correction that changes nothing would pass all the comparisons below.
    EXPECT_NE(one.px, im.px);
    const double low = gContext.product.reals[kHlRealLevelLow], high = gContext.product.reals[kHlRealLevelHigh];
    const int32_t fix = gContext.product.integers[kHlIntExposureFixAmount];
    EXPECT_LT(low, high);
    for (int32_t cpus : {2, 3, 8}) {
      // Clears the measured values so that each run has to produce them itself; otherwise the
      // three comparisons below could pass on values left by the run before.
      gContext.product = PersistentProductArea{};
      const Image many = Render(im, cpus, target, &ok);
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(many.px, one.px) << cpus << " processors, 16-bit " << sixteen;
      EXPECT_EQ(gContext.product.reals[kHlRealLevelLow], low);
      EXPECT_EQ(gContext.product.reals[kHlRealLevelHigh], high);
      EXPECT_EQ(gContext.product.integers[kHlIntExposureFixAmount], fix);
    }
    // The portable engine over plain buffers gives the same image.
    HlTestRun ref;
    ref.input.w = im.w, ref.input.h = im.h, ref.input.px = im.px;
    HlRunInputs in;
    Heavy(in.values);
    in.dialogShown = true, in.sixteenBit = sixteen;
    std::copy(kSource, kSource + 3, in.castSource);
    ref.Run(in, 1);
    EXPECT_EQ(ref.output.px, one.px);
  }
}

TEST(HuelaveCorrectionRun, KeptLevelsServeTheRenderWithoutDialog) {
  Begin();
  Heavy(gContext.valueCache);
  gContext.dialogShown = 1;
  const Image im = Warm(40, 30, false);
  int32_t target[3] = {128, 128, 128}, ok = 0;
  const Image preview = Render(im, 2, target, &ok);
  // The final render measures nothing and reuses the preview's values.
  gContext.dialogShown = 0;
  // Render reloads both arrays from im, so equal pixels come from the kept values in
  // gContext.product and not from the preview's leftover result.
  const Image silent = Render(im, 2, target, &ok);
  EXPECT_EQ(silent.px, preview.px);
}

// The host's bands give the image of one render: the final render measures
// nothing (it reuses the preview's levels and amount from the persistent
// area), and the Histo Fix dither follows the image position.
TEST(HuelaveCorrectionRun, BandsGiveTheImageOfOneRender) {
  for (bool sixteen : {false, true}) {
    Begin();
    Heavy(gContext.valueCache);
    gContext.dialogShown = 1;
    const Image im = Warm(37, 53, sixteen);
    int32_t target[3] = {128, 128, 128}, ok = 0;
    // Runs with the dialog flag set to fill the persistent values that the render without it then
    // uses.
    Render(im, 3, target, &ok);
    gContext.dialogShown = 0;
    const Image whole = Render(im, 3, target, &ok);
    // Put back after the next Render, so the bands start from exactly the values that stood after
    // the whole render.
    const PersistentProductArea kept = gContext.product;
    Render(im, 2, target, &ok);  // the image's memory and accessors for the bands
    gContext.product = kept;
    const int32_t rowsIn = gContext.sourceRowBytes, rowsOut = gContext.targetRowBytes;
    auto* in0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
    auto* out0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullResult));
    // The render above left corrected pixels in the result array. Restoring the input makes a row
    // that no band writes show up in the final comparison.
    for (int32_t y = 0; y < im.h; ++y)
      for (int32_t x = 0; x < im.w; ++x)
        for (int32_t c = 0; c < 3; ++c) SetArrayValue(kArrayFullResult, x, y, c, im.px[(size_t(y) * im.w + x) * 3 + c]);
    gContext.bandedFlag = 1;
    SetCpuCountOverride(4);
    // Bands of ten rows: 53 rows give tops 0 to 50, and the last band covers only rows 50 to 52.
    for (int32_t top = 0; top < im.h; top += 10) {
      gContext.renderTop = top;
      gContext.renderBottom = std::min(top + 10, im.h);
      // The data pointers address the band's own first row while renderTop keeps its place in the
      // image: for top 20 both pointers move 20 rows on.
      gStuff->inData = in0 + ptrdiff_t(top) * rowsIn;
      gStuff->outData = out0 + ptrdiff_t(top) * rowsOut;
      EXPECT_EQ(HuelaveRunCorrection(kSource, target, 1), 1);
    }
    SetCpuCountOverride(0);
    // The whole image's pointers and range return here, so nothing later works on the last band.
    gStuff->inData = in0, gStuff->outData = out0;
    gContext.renderTop = 0, gContext.renderBottom = im.h, gContext.bandedFlag = 0;
    Image banded = im;
    for (int32_t y = 0; y < im.h; ++y)
      for (int32_t x = 0; x < im.w; ++x)
        for (int32_t c = 0; c < 3; ++c) banded.px[(size_t(y) * im.w + x) * 3 + c] = GetArrayValue(kArrayFullResult, x, y, c);
    EXPECT_EQ(banded.px, whole.px) << "16-bit " << sixteen;
  }
}

TEST(HuelaveCorrectionRun, AbortStopsAtOnce) {
  Begin();
  Heavy(gContext.valueCache);
  gContext.dialogShown = 1;
  const Image im = Warm(30, 200, false);
  // Must follow Begin, which clears the result code.
  gGlobals->result = kResultCancelled;
  // Starts at 1, so the 0 expected below can only come from the run.
  int32_t target[3] = {128, 128, 128}, ok = 1;
  const Image out = Render(im, 4, target, &ok);
  EXPECT_EQ(ok, 0);
  // Thread 0 asks before the first row: no thread starts one.
  EXPECT_EQ(out.px, im.px);
  gGlobals->result = 0;
}

TEST(HuelaveCorrectionRun, BadInputGivesAResultCode) {
  Begin();
  int32_t target[3] = {128, 128, 128};
  // No image: no accessors.
  EXPECT_EQ(HuelaveRunCorrection(kSource, target, 1), 0);
  EXPECT_EQ(HuelaveRunCorrection(nullptr, target, 1), 0);
  Heavy(gContext.valueCache);
  gContext.dialogShown = 1;
  int32_t ok = 0;
  // One pixel for eight processors: more threads than rows.
  const Image tiny = Warm(1, 1, false);
  const Image out = Render(tiny, 8, target, &ok);
  EXPECT_EQ(ok, 1);
  for (int32_t v : out.px) EXPECT_TRUE(v >= 0 && v <= 255);
}

TEST(HuelaveCorrectionRun, YccFollowsTheDepthMode) {
  SetDepthMode(16);
  // A grey has neutral chroma, the middle of the range: 16384 of 32768 here, 128 in 8-bit mode
  // below.
  EXPECT_EQ(HuelaveRgbToYcc(32768, 32768, 32768, 1), 16384);
  SetDepthMode(8);
  EXPECT_EQ(HuelaveRgbToYcc(255, 255, 255, 2), 128);
  // 228 lies 100 above neutral, which adds 1.402 times 100, cut to 140, to the luma of 100.
  EXPECT_EQ(HuelaveYccToRgb(100, 128, 228, 0), 100 + 140);
}

}  // namespace
