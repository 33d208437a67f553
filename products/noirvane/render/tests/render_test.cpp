// Noirvane's render on a real photograph and on synthetic images: neutral
// settings, thread-count and pool identity, 8 against 16 bits, abort, split
// and mask views, the selective tables, equalisation and the noise.
#include "products/noirvane/render/tests/NvRenderHarness.h"

#include "products/noirvane/render/PowerNorm.h"
#include "products/noirvane/render/RenderShared.h"

#include "framework/Arrays.h"
#include "framework/Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace nvtest;

namespace {

Image Portrait() {
  const Image im = ReadPpm(VM_NV_PORTRAIT);
  EXPECT_GT(im.w, 0) << "test photo " << VM_NV_PORTRAIT;
  return im;
}

Image GreyRamp(bool sixteen) {
  Image im;
  im.w = 64, im.h = 8, im.sixteen = sixteen;
  im.px.resize(size_t(im.w) * im.h * 3);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) im.at(x, y, c) = uint16_t(sixteen ? (x * 4 + y / 2) * 128 + y * 9 : x * 4 + y / 2);
  return im;
}

int32_t MaxDifference(const Image& a, const Image& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(int32_t(a.px[i]) - int32_t(b.px[i])));
  return worst;
}

class NoirvaneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(); }
  void TearDown() override {
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    gGlobals->result = 0;
  }
};

TEST_F(NoirvaneRenderTest, NeutralSettingsKeepGreyGreyAndTurnColourBlackAndWhite) {
  for (bool sixteen : {false, true}) {
    Begin();
    const Image grey = GreyRamp(sixteen);
    EXPECT_EQ(MaxDifference(Render(grey, 1), grey), 0) << (sixteen ? "16-bit" : "8-bit");
    Begin();
    const Image photo = sixteen ? To16(Portrait()) : Portrait();
    const Image out = Render(photo, 2);
    int32_t colourful = 0;
    for (int32_t y = 0; y < out.h; ++y)
      for (int32_t x = 0; x < out.w; ++x)
        colourful += out.at(x, y, 0) != out.at(x, y, 1) || out.at(x, y, 1) != out.at(x, y, 2);
    EXPECT_EQ(colourful, 0);
    EXPECT_GT(MaxDifference(out, photo), 10) << "the photo was converted";
  }
}

// A silent plug-in run: the host's script reader has left the curve and table
// arrays zeroed before any start-up. The run starts the product up itself and
// renders as with straight curves, never through the zeroed ones.
TEST_F(NoirvaneRenderTest, PluginRunWithoutDialogStartsUpOverTheScriptReadersArrays) {
#if !VM_PLUGIN_BUILD
  GTEST_SKIP() << "the start-up before a render is the plug-in build's";
#else
  const Image photo = Portrait();
  const Image want = Render(photo, 1);
  FreeArray(8);
  for (int32_t slot : {70, 21, 19}) FillArray(slot, 0);
  const Image got = Render(photo, 1);
  EXPECT_EQ(GetArrayValue(70, 1, 0, 0), 159);
  EXPECT_EQ(GetArrayValue(70, 1, 1, 6), 159);
  EXPECT_EQ(GetArrayValue(21, 8, 4, 0), 50);
  EXPECT_EQ(GetArrayValue(19, 0, 0, 0), 225);
  EXPECT_EQ(GetArrayValue(19, 7, 6, 0), -50);
  EXPECT_NE(GetArrayPointer(8), nullptr);
  EXPECT_EQ(got.px, want.px);
#endif
}

TEST_F(NoirvaneRenderTest, ThreadCountsAndPoolGiveIdenticalOutput) {
  const int32_t cores = std::max(4, GetCpuCount());
  for (bool sixteen : {false, true}) {
    Begin();
    HeavySetup();
    const Image photo = sixteen ? To16(Portrait()) : Portrait();
    const Image one = Render(photo, 1);
    EXPECT_GT(MaxDifference(one, photo), 10);
    for (int32_t n : {2, 3, cores}) {
      EXPECT_EQ(MaxDifference(Render(photo, n), one), 0) << n << " threads, fork-join, 16-bit " << sixteen;
      EXPECT_EQ(MaxDifference(Render(photo, n, true), one), 0) << n << " threads, pool, 16-bit " << sixteen;
    }
  }
}

// The tone tables, the grain plane and the aging noise that a re-render keeps
// follow every change of what they are made of: the render after the change
// gives the bytes of a fresh one.
TEST_F(NoirvaneRenderTest, KeptTablesGrainAndAgingNoiseFollowEveryChange) {
  struct Change {
    const char* what;
    void (*apply)();
  };
  const Change changes[] = {
      {"noise seed", [] { gNoiseSeed = 99; }},
      {"grain size", [] { Set(71, 18); }},
      {"grain colour", [] { Set(134, 30); }},
      {"tone slider", [] { Set(20, -25); }},
      {"curve point", [] { SetArrayValue(70, 1, 1, 1, 120); }},
      {"aging size", [] { Set(167, 60); }},
      {"aging seed", [] { Set(300, 9); }},
      {"aging octaves", [] { Set(55, 3); }},
      {"aging point", [] { gEffectPoints[0] = NvPoint{40, -30}; }},
  };
  for (bool sixteen : {false, true}) {
    const Image photo = sixteen ? To16(Portrait()) : Portrait();
    for (const Change& change : changes) {
      // Each series starts after a render of another size: nothing of the
      // photo's is kept then.
      Begin();
      HeavySetup();
      change.apply();
      Render(GreyRamp(sixteen), 3);
      const Image fresh = Render(photo, 3);
      Begin();
      HeavySetup();
      Render(GreyRamp(sixteen), 3);
      Render(photo, 3);
      change.apply();
      const Image kept = Render(photo, 3);
      EXPECT_EQ(MaxDifference(kept, fresh), 0) << change.what << ", 16-bit " << sixteen;
    }
  }
}

// The shaped vignette's norm from its table gives the same pixels as the
// powers, for round, soft and square shapes, wide and tall pictures, off-centre
// and turned, in both depths.
TEST_F(NoirvaneRenderTest, VignetteTableGivesTheSameBytesAsThePowers) {
  struct Case {
    int32_t shape, radius, softness, rotation;
    bool tall;
  };
  const Case cases[] = {{1, 128, 128, 0, false},  {40, 150, 120, 0, false}, {89, 90, 250, 30, true},
                        {90, 200, 40, 0, false},   {95, 60, 255, 75, true},  {100, 255, 10, 0, false}};
  const Image photo = Portrait();
  Image tall;
  tall.w = photo.h, tall.h = photo.w, tall.px.resize(photo.px.size());
  for (int32_t y = 0; y < tall.h; ++y)
    for (int32_t x = 0; x < tall.w; ++x)
      for (int32_t c = 0; c < 3; ++c) tall.at(x, y, c) = photo.at(y, x, c);
  for (const Case& c : cases)
    for (bool sixteen : {false, true}) {
      const Image& base = c.tall ? tall : photo;
      const Image im = sixteen ? To16(base) : base;
      auto render = [&](bool powers) {
        Begin();
        Set(270, 2), Set(28, 80), Set(95, c.shape), Set(93, c.radius), Set(94, c.softness), Set(96, c.rotation);
        gEffectPoints[3] = NvPoint{37, -21};
        nv::gVignetteTableOff = powers;
        const Image out = Render(im, 2);
        nv::gVignetteTableOff = false;
        return out;
      };
      const Image table = render(false), powers = render(true);
      EXPECT_EQ(MaxDifference(table, powers), 0) << "shape " << c.shape << ", 16-bit " << sixteen;
    }
}

// The table's answers against the powers over a dense spread of points and
// every exponent the shape control gives; near a whole number it must decline.
TEST(NoirvanePowerNorm, TruncatedNormMatchesThePowersOrDeclines) {
  int64_t answered = 0, asked = 0;
  for (int32_t shape = 1; shape <= 100; shape += 3) {
    const double E = shape < 90 ? shape * 6.0 / 90.0 + 2.0 : (shape - 90) * 8.0 / 10.0 + 8.0;
    nv::PowerNorm norm;
    norm.Build(E);
    uint32_t seed = 12345u + uint32_t(shape);
    for (int32_t i = 0; i < 20000; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double hi = (seed >> 8) % 600000 / 100.0;
      seed = seed * 1664525u + 1013904223u;
      const double lo = hi * ((seed >> 8) % 100001) / 100000.0;
      int64_t r = -1;
      ++asked;
      if (!norm.Trunc(hi, lo, &r)) continue;
      ++answered;
      const double exact = std::pow(std::pow(lo, E) + std::pow(hi, E), 1.0 / E);
      ASSERT_EQ(r, int64_t(std::trunc(exact))) << "E " << E << " at " << hi << ", " << lo;
    }
  }
  // The powers are the exception.
  EXPECT_GT(answered, asked * 97 / 100);
}

// The 16-bit path keeps the fractions that the 8-bit one truncates at every
// step: without gain the two agree within one 8-bit step; settings with gain
// (extrapolating saturation, solarisation, lith, polarizer, fades past the
// source) magnify the 8-bit truncations, and inversions meet the 16-bit full
// scale of 256 steps: there the mean difference stays below one step and all
// within the case's bound.
TEST_F(NoirvaneRenderTest, EightAndSixteenBitAgreeWithinOneStep) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> values;
    int32_t bound;
    double mean = 1.0;
  };
  const Case cases[] = {
      {"defaults", {}, 1},
      {"standard", {{270, 2}}, 1},
      {"desaturation", {{270, 3}, {232, 10}}, 1},
      {"average", {{270, 4}, {232, -20}}, 1},
      {"lightness", {{270, 2}, {233, 20}}, 1},
      {"vignette", {{270, 2}, {28, 80}, {95, 30}}, 1},
      {"main fade", {{270, 2}, {101, -40}}, 1},
      {"frame", {{270, 2}, {110, 80}, {66, 80}, {69, 60}, {65, 40}}, 1},
      {"mask", {{270, 2}, {1, 4}, {11, 100}, {12, 200}}, 1},
      {"saturation gain", {{270, 2}, {232, -30}, {233, 20}}, 3},
      {"split", {{270, 7}, {51, 200}, {53, 20}}, 2},
      {"polarizer", {{270, 2}, {24, 80}, {42, -40}, {56, 40}}, 4},
      {"lith", {{270, 2}, {140, 100}, {36, 0}, {132, 90}}, 3},
      // Inverted tones start from 256 steps in 16 bits, then gain 255/200.
      {"solarize", {{270, 2}, {140, 70}, {36, 3}, {132, 200}}, 4, 1.5},
      {"luma and colour fade", {{270, 2}, {203, 30}, {204, -20}}, 3},
  };
  // The same samples in both depths: the differences are the arithmetic's alone.
  const Image photo8 = Portrait(), photo16 = To16(photo8, false);
  for (const Case& c : cases) {
    Begin();
    for (const auto& [k, v] : c.values) Set(k, v);
    const Image a = Render(photo8, 2);
    Begin();
    for (const auto& [k, v] : c.values) Set(k, v);
    const Image b = Render(photo16, 2);
    int32_t worst = 0;
    int64_t sum = 0;
    for (size_t i = 0; i < a.px.size(); ++i) {
      const int32_t d = std::abs(b.px[i] / 128 - int32_t(a.px[i]));
      worst = std::max(worst, d);
      sum += d;
    }
    EXPECT_LE(worst, c.bound) << c.name;
    EXPECT_LE(double(sum) / double(a.px.size()), c.mean) << c.name << ": mean difference";
  }
}

// The tonal look matches the photo's luminance histogram to the look's. In 8
// bits every pixel of a luminance level takes the level's whole count, in 16
// bits only the count up to its own finer level: where the photo has many
// pixels in one 8-bit level and the look few, that one level spans several
// output steps. The two depths then differ by up to one step of the 8-bit
// table (times the look's intensity), and the 16-bit render is the finer one.
TEST_F(NoirvaneRenderTest, TonalLookDiffersBetweenDepthsByOneStepOfTheEightBitTable) {
  const Image photo8 = Portrait(), photo16 = To16(photo8, false);
  const std::vector<std::pair<int32_t, int32_t>> look = {{137, 60}, {208, 9}};
  auto render = [&](const Image& im, bool withLook) {
    Begin();
    if (withLook)
      for (const auto& [k, v] : look) Set(k, v);
    return Render(im, 2);
  };
  const Image a = render(photo8, true);
  ASSERT_EQ(GetArrayDim(77, 0), 256);
  int32_t jump = 0;
  for (int32_t i = 0; i < 255; ++i) jump = std::max(jump, GetArrayValue(77, i + 1, 0, 0) - GetArrayValue(77, i, 0, 0));
  const Image b = render(photo16, true);
  ASSERT_EQ(GetArrayDim(77, 0), 32769);
  const Image plain = render(photo16, false);
  int32_t worst = 0;
  double mean = 0, lookEffect = 0;
  for (size_t i = 0; i < a.px.size(); ++i) {
    const int32_t d = std::abs(b.px[i] / 128 - int32_t(a.px[i]));
    worst = std::max(worst, d);
    mean += d;
    lookEffect += std::abs(int32_t(b.px[i]) - int32_t(plain.px[i])) / 128.0;
  }
  mean /= double(a.px.size()), lookEffect /= double(a.px.size());
  EXPECT_LE(worst, (60 * jump + 99) / 100 + 2);
  EXPECT_LE(mean, 2.0);
  // The 16-bit render does apply the look, by much more than the depths differ.
  EXPECT_GT(lookEffect, 4 * mean);
}

#if !VM_PLUGIN_BUILD
// Esc reaches the render through the dialog's key test: the keys before it are swallowed one per row.
void QueueKeys(int32_t others) {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
  }
  for (int32_t i = 0; i < others; ++i) PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
}

TEST_F(NoirvaneRenderTest, EscapeDuringAFullSizeRenderStopsAtOnceAndAnswersCancelled) {
  const Image photo = Portrait();
  // One thread, one pass: rows before the abort are done, none after.
  SetCpuCountOverride(1);
  Set(329, 1);
  Set(270, 2);
  SetImage(photo);
  gContext.dialogShown = 1;
  QueueKeys(5);
  NoirvaneRender(&gContext);
  EXPECT_EQ(gGlobals->result, kResultCancelled);
  EXPECT_EQ(gAbortWorkers.load(), 1);
  const Image out = Result(photo);
  for (int32_t y = 0; y < photo.h; ++y) {
    bool same = true;
    for (int32_t x = 0; x < photo.w; ++x)
      for (int32_t c = 0; c < 3; ++c) same = same && out.at(x, y, c) == photo.at(x, y, c);
    if (y < 5) EXPECT_FALSE(same) << "row " << y << " was rendered before the abort";
    else EXPECT_TRUE(same) << "row " << y << " was written after the abort";
  }
  SetCpuCountOverride(0);
}

TEST_F(NoirvaneRenderTest, EscapeInTheFirstOfThreePassesLeavesTheOutputUntouched) {
  const Image photo = Portrait();
  SetCpuCountOverride(4);
  HeavySetup();
  Set(329, 0);
  SetImage(photo);
  gContext.dialogShown = 1;
  QueueKeys(2);
  NoirvaneRender(&gContext);
  EXPECT_EQ(gGlobals->result, kResultCancelled);
  EXPECT_EQ(MaxDifference(Result(photo), photo), 0);
  SetCpuCountOverride(0);
}

TEST_F(NoirvaneRenderTest, PreviewOffStopsOnlyPreviewRenders) {
  const Image photo = Portrait();
  Set(339, 0);
  // Without the dialog (a repeated filter) the image is filtered anyway.
  EXPECT_GT(MaxDifference(Render(photo, 2), photo), 10);
  // A preview render while the dialog is shown keeps the framework's copy.
  SetImage(photo);
  gContext.dialogShown = 1;
  ASSERT_TRUE(CopyArray(kArrayFullSource, kArrayPreviewResult));
  void* full = gStuff->outData;
  gStuff->outData = GetArrayPointer(kArrayPreviewResult);
  NoirvaneRender(&gContext);
  gStuff->outData = full;
  EXPECT_EQ(std::memcmp(GetArrayPointer(kArrayPreviewResult), GetArrayPointer(kArrayFullSource),
                        size_t(photo.w) * photo.h * 3),
            0);
}

TEST_F(NoirvaneRenderTest, SavingWhileTheDialogShowsRendersAtFullSize) {
  // The preview's zoom must not shrink the blur radii of a full-size render.
  const Image photo = Portrait();
  HeavySetup();
  const Image plain = Render(photo, 2);
  SetImage(photo);
  gContext.dialogShown = 1;
  gContext.zoom = 6;
  NoirvaneRender(&gContext);
  EXPECT_EQ(MaxDifference(Result(photo), plain), 0);
}

TEST_F(NoirvaneRenderTest, RightViewProcessesExactlyTheRightHalf) {
  const Image photo = Portrait();
  Set(39, 2);
  SetImage(photo);
  gContext.dialogShown = 1;
  NoirvaneRender(&gContext);
  const Image out = Result(photo);
  const int32_t split = photo.w / 2;
  for (int32_t y = 0; y < photo.h; y += 7)
    for (int32_t x = 0; x < photo.w; ++x) {
      const bool untouched = out.at(x, y, 0) == photo.at(x, y, 0) && out.at(x, y, 1) == photo.at(x, y, 1) &&
                             out.at(x, y, 2) == photo.at(x, y, 2);
      const bool grey = out.at(x, y, 0) == out.at(x, y, 1) && out.at(x, y, 1) == out.at(x, y, 2);
      if (x == split) continue;  // the split line
      if (x < split) EXPECT_TRUE(untouched) << x << "," << y;
      else EXPECT_TRUE(grey) << x << "," << y;
    }
}

// The blurs between the passes read both sides of the split line: the shown
// side comes out as the render without the split gives it, whatever an earlier
// render left in the working arrays.
TEST_F(NoirvaneRenderTest, SplitViewShowsItsSideAsTheWholeRenderDoes) {
  const Image photo = Portrait();
  for (bool sixteen : {false, true}) {
    Begin();
    HeavySetup();
    Set(70, 0);  // the grain's draws of a row follow the pixels it processes
    const Image im = sixteen ? To16(photo) : photo;
    auto render = [&](const Image& picture) {
      SetImage(picture);
      gContext.dialogShown = 1;
      NoirvaneRender(&gContext);
      return Result(picture);
    };
    const Image whole = render(im);
    Image negative = im;
    for (uint16_t& v : negative.px) v = uint16_t((sixteen ? 32768 : 255) - v);
    render(negative);
    Set(39, 2);
    const Image split = render(im);
    int32_t worst = 0;
    for (int32_t y = 0; y < im.h; ++y)
      for (int32_t x = im.w / 2 + 1; x < im.w; ++x)
        for (int32_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(split.at(x, y, c) - whole.at(x, y, c)));
    EXPECT_EQ(worst, 0) << "16-bit " << sixteen;
  }
}
#endif

#if VM_PLUGIN_BUILD
int32_t sAbortCalls = 0, sAbortAt = 0;
Boolean AbortAfter() { return ++sAbortCalls >= sAbortAt; }

TEST_F(NoirvaneRenderTest, HostAbortStopsTheFinalPassAndAnswersCancelled) {
  const Image photo = Portrait();
  for (int32_t threads : {1, 4}) {
    Begin();
    HeavySetup();
    SetImage(photo);
    sAbortCalls = 0, sAbortAt = 3;
    gStuff->abortProc = AbortAfter;
    SetCpuCountOverride(threads);
    Set(329, threads > 1 ? 0 : 1);
    NoirvaneRender(&gContext);
    gStuff->abortProc = nullptr;
    SetCpuCountOverride(0);
    EXPECT_EQ(gGlobals->result, kResultCancelled);
    // Still in the first of three passes: the host's image is untouched.
    EXPECT_EQ(MaxDifference(Result(photo), photo), 0) << threads;
    // Three row reports, the third answered with the abort, then only the render's closing report.
    EXPECT_EQ(sAbortCalls, 4);
  }
}
#endif

TEST_F(NoirvaneRenderTest, ThumbnailRendersOnThePoolMatchTheFullRender) {
  const Image photo = Portrait();
  HeavySetup();
  Set(110, 0);  // the frame's bounds move in thumbnails
  const Image full = Render(photo, 3);
  // The thumbnail renderer's way: source and result in array 41, the pool's threads.
  SetImage(photo);
  ASSERT_TRUE(CopyArray(kArrayFullSource, 41));
  SetCpuCountOverride(3);
  CreateWorkerPool();
  Set(329, 0);
  gRenderingThumbnails = 1;
  NoirvaneRender(&gContext);
  gRenderingThumbnails = 0;
  DestroyWorkerPool();
  SetCpuCountOverride(0);
  int32_t worst = 0;
  for (int32_t y = 0; y < photo.h; ++y)
    for (int32_t x = 0; x < photo.w; ++x)
      for (int32_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(GetArrayValue(41, x, y, c) - full.at(x, y, c)));
  EXPECT_EQ(worst, 0);
}

#if !VM_PLUGIN_BUILD
// A full-size render while the dialog is shown (saving): also the first one,
// which counts the source's luminance for the tonal look.
TEST_F(NoirvaneRenderTest, BlownHighlightsAreMarkedInWhiteAndBlack) {
  Image im = To16(GreyRamp(false), false);
  for (int32_t x = 0; x < im.w; ++x)
    for (int32_t c = 0; c < 3; ++c) im.at(x, 1, c) = uint16_t(std::min(32639, 28000 + x * 80));
  Set(22, 90);  // exposure pushes the bright tones to the top
  Set(316, 1);
  SetImage(im);
  gContext.dialogShown = 1;
  NoirvaneRender(&gContext);
  const Image out = Result(im);
  // Every pixel of row 1 was below the top and is blown now: white columns at even x.
  for (int32_t x = 0; x < im.w; ++x)
    for (int32_t c = 0; c < 3; ++c) EXPECT_EQ(out.at(x, 1, c), x % 2 == 0 ? 32640 : 0) << x;
  // Row 0 stays dark: nothing marked.
  EXPECT_LT(out.at(10, 0, 0), 32640);
  EXPECT_GT(out.at(10, 0, 0), 0);
}
#endif

TEST_F(NoirvaneRenderTest, MaskViewWritesTheMaskScaledToTheSampleRange) {
  for (bool sixteen : {false, true}) {
    Begin();
    Set(1, 3);    // linear mask
    Set(16, 1);   // view it
    Set(21, 50);  // paper stays off while a mask is viewed
    const Image photo = sixteen ? To16(Portrait()) : Portrait();
    const Image out = Render(photo, 2);
    // Rotation 0: the gradient runs down the image from 255 to 0 around the middle.
    const int32_t top = out.at(0, 0, 0), bottom = out.at(0, out.h - 1, 0);
    EXPECT_EQ(top, 255 * (sixteen ? 128 : 1));
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(out.at(5, 3, 0), out.at(5, 3, 2));
    EXPECT_EQ(top % (sixteen ? 128 : 1), 0);
  }
}

TEST_F(NoirvaneRenderTest, SelectiveTablesAreBuiltAtFullIntensityToo) {
  // A grey image: the grey row applies with full weight, its brightness curve lifts the tones.
  Image grey = GreyRamp(false);
  SetArrayValue(21, 8, 0, 0, 60);  // brightness of the grey row
  Set(97, 100);
  const Image out = Render(grey, 1);
  ASSERT_NE(GetArrayPointer(9), nullptr);
  for (int32_t x = 8; x < grey.w - 8; ++x) EXPECT_GT(out.at(x, 2, 0), grey.at(x, 2, 0)) << x;
}

TEST_F(NoirvaneRenderTest, TinyImagesWithGrainAndShapedFramesRenderSafely) {
  for (int32_t size : {1, 2, 7}) {
    Begin();
    Image im;
    im.w = size, im.h = size;
    im.px.assign(size_t(size) * size * 3, 120);
    Set(70, 100), Set(71, 30), Set(134, 50);
    Set(110, 100), Set(283, 3), Set(264, 50), Set(281, 40), Set(66, 300), Set(282, 20);
    const Image out = Render(im, 2);
    for (uint16_t v : out.px) EXPECT_LE(v, 255);
  }
}

TEST(NoirvaneEqualize, StrengthZeroAndBlackPixelsStayAndLowBitsSurvive) {
  std::vector<uint8_t> plane(64 * 48);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t((i * 7) % 200 + (i % 5 == 0 ? 0 : 30));
  for (size_t i = 0; i < plane.size(); i += 11) plane[i] = 0;
  std::vector<uint8_t> copy = plane;
  EqualizeTiles(copy.data(), 1, 64, 48, 80, 0, 255, 255, 100, 0, 0, 0, 0);
  EXPECT_EQ(copy, plane) << "strength 0 maps every tile to the identity";
  EqualizeTiles(copy.data(), 1, 64, 48, 80, 255, 255, 255, 100, 0, 0, 0, 0);
  for (size_t i = 0; i < plane.size(); i += 11) EXPECT_EQ(copy[i], 0);
  EXPECT_NE(copy, plane);

  std::vector<uint16_t> deep(64 * 48);
  for (size_t i = 0; i < deep.size(); ++i) deep[i] = uint16_t(plane[i] * 128 + i % 128);
  std::vector<uint16_t> deepCopy = deep;
  EqualizeTiles(deepCopy.data(), 2, 64, 48, 80, 255, 255, 255, 100, 0, 0, 0, 0);
  for (size_t i = 0; i < deep.size(); ++i) {
    EXPECT_EQ(deepCopy[i] % 128, deep[i] % 128) << i;
    EXPECT_LE(deepCopy[i], 32768);
    if (deep[i] < 128) {
      EXPECT_EQ(deepCopy[i], deep[i]);
    }
  }
  // Planes shorter than the tile grid asks for still equalise every pixel.
  std::vector<uint8_t> thin(200 * 3, 90);
  thin[5] = 200;
  EqualizeTiles(thin.data(), 1, 200, 3, 160, 255, 255, 255, 100, 0, 0, 0, 0);
}

TEST(NoirvaneNoise, LatticePointsAreZeroAndOctavesAddUp) {
  std::srand(5);
  InitGradientTables();
  for (int32_t i = -3; i <= 3; ++i) EXPECT_DOUBLE_EQ(GradientNoise2(i, 2 * i), 0.0);
  EXPECT_EQ(FractalNoiseSum(0.3, 0.7, 2.0, 2.0, 0), 0.0);
  EXPECT_DOUBLE_EQ(FractalNoiseSum(0.3, 0.7, 2.0, 2.0, 1), GradientNoise2(0.3, 0.7));
  EXPECT_DOUBLE_EQ(FractalNoiseSum(0.3, 0.7, 2.0, 2.0, 2), GradientNoise2(0.3, 0.7) + GradientNoise2(0.6, 1.4) / 2.0);
  double v[2] = {0.0, 0.0};
  NormalizeVector2(v);
  EXPECT_EQ(v[0], 0.0);
  // The same seed gives the same texture.
  std::srand(5);
  InitGradientTables();
  const double a = GradientNoise2(10.25, 3.5);
  std::srand(5);
  InitGradientTables();
  EXPECT_EQ(GradientNoise2(10.25, 3.5), a);
}

}  // namespace

// A plane's levels counted in parts (the grain's by thread, the frame's in
// fixed parts) are the levels of one count of the whole plane: the first bins
// from either end where the running count exceeds 1/200 of the pixels. Values
// above 32768 count in the top bin; a flat plane has both at its value, and
// no counts have none.
TEST_F(NoirvaneRenderTest, PlaneLevelsInPartsAreTheWholePlanesLevels) {
  constexpr int32_t kSlot = 12, w = 301, h = 97;
  ASSERT_EQ(AllocArray(kSlot, w, h, 1, 2), 1);
  uint32_t seed = 7;
  std::vector<int64_t> bins(32769, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // Mostly mid-tones, a few far out (past 32768 too).
      const int32_t v = (seed >> 8) % 100 == 0 ? int32_t(seed >> 16) : 12000 + int32_t((seed >> 12) % 9000);
      SetArrayValue(kSlot, x, y, 0, v);
      ++bins[size_t(std::min(v, 32768))];
    }
  const int64_t cut = int64_t(w) * h / 200;
  int32_t lo = 0, hi = 32768;
  for (int64_t sum = 0; (sum += bins[size_t(lo)]) <= cut;) ++lo;
  for (int64_t sum = 0; (sum += bins[size_t(hi)]) <= cut;) --hi;
  int32_t low = -1, high = -1;
  ASSERT_TRUE(nv::PlaneLevels(kSlot, &low, &high));
  EXPECT_EQ(low, lo);
  EXPECT_EQ(high, hi);
  for (const int32_t parts : {1, 3, 16, 200}) {
    SCOPED_TRACE(testing::Message() << parts << " parts");
    std::vector<std::vector<uint32_t>> counts(static_cast<size_t>(parts));
    for (int32_t p = 0; p < parts; ++p) nv::CountPlaneLevelRows(kSlot, p, parts, counts[size_t(p)]);
    low = high = -1;
    ASSERT_TRUE(nv::PlaneLevelsOfCounts(kSlot, counts.data(), parts, &low, &high));
    EXPECT_EQ(low, lo);
    EXPECT_EQ(high, hi);
  }
  // One value everywhere: both levels at it.
  FillArray(kSlot, 5000);
  ASSERT_TRUE(nv::PlaneLevels(kSlot, &low, &high));
  EXPECT_EQ(low, 5000);
  EXPECT_EQ(high, 5000);
  EXPECT_FALSE(nv::PlaneLevelsOfCounts(kSlot, nullptr, 0, &low, &high));
}
