// Keenforge's render through the standalone framework variant for every image
// kind in 8 and 16 bits: everything off returns the input, identical bytes
// for any thread count and for banded passes, the cache rebuilding only what a
// change touches, 8 against 16 bits, and the abort.
#include "products/keenforge/render/tests/KfRenderHarness.h"
#include "products/keenforge/render/tests/kf_render_pins.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "framework/Blurs.h"
#include "framework/Hsl.h"
#include "products/keenforge/shared/threads/KeenforgeThreads.h"
#include "products/tintvane/render/GreyCopy.h"
#include "products/keenforge/render/KfPixel.h"
#include "products/keenforge/render/KfSingleRadius.h"

using namespace kftest;

namespace {

Image Photo() {
  Image im = ReadPpm(VM_KF_PORTRAIT);
  if (im.w > 0) {
    // A 160 x 120 crop keeps the runs short under Wine.
    Image crop;
    crop.w = std::min(im.w, 160), crop.h = std::min(im.h, 120);
    crop.px.resize(size_t(crop.w) * crop.h * 3);
    for (int32_t y = 0; y < crop.h; ++y)
      for (int32_t x = 0; x < crop.w; ++x)
        for (int32_t c = 0; c < 3; ++c) crop.at(x, y, c) = im.at(x + (im.w - crop.w) / 2, y + (im.h - crop.h) / 2, c);
    return crop;
  }
  im.w = 96, im.h = 64;
  im.px.resize(size_t(im.w) * im.h * 3);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      im.at(x, y, 0) = uint16_t((x * 255) / im.w);
      im.at(x, y, 1) = uint16_t((y * 255) / im.h);
      im.at(x, y, 2) = uint16_t(((x / 8 + y / 8) % 2) * 200 + 20);
    }
  return im;
}

// The final pass in bands of `rows` with a margin, each band's memory starting
// at its render area, as the host delivers it.
void RenderInBands(int32_t height, int32_t rows, int32_t margin) {
  gContext.bandedFlag = 1;
  gContext.savedIntegers8to10[1] = rows;
  auto* in0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
  auto* out0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullResult));
  for (int32_t top = 0; top < height; top += rows) {
    gContext.renderTop = top;
    gContext.renderBottom = std::min(top + rows, height);
    gContext.savedIntegers8to10[0] = margin;
    gStuff->inData = in0 + ptrdiff_t(top) * gContext.sourceRowBytes;
    gStuff->outData = out0 + ptrdiff_t(top) * gContext.targetRowBytes;
    KeenforgeRender(&gContext);
  }
  gStuff->inData = in0, gStuff->outData = out0;
}

int32_t Worst(const Image& a, const Image& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(int32_t(a.px[i]) - int32_t(b.px[i])));
  return worst;
}

const int32_t kModes[] = {3, 11, 1, 10, 9, 12, 4, 13};

// Keys a test left for the render's key test would stop the next test's renders.
void DrainKeys() {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
  }
}

bool KeysLeft() {
  MSG m;
  return PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE) != 0;
}

class KeenforgeRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(); }
  void TearDown() override {
    SetCpuCountOverride(0);
    DrainKeys();
  }
};

TEST_F(KeenforgeRenderTest, EverythingOffReturnsTheInput) {
  const Image photo = Photo();
  for (const int32_t mode : kModes) {
    Begin();
    const Image im = Convert(photo, mode);
    EXPECT_EQ(Worst(Render(im, 3), im), 0) << "mode " << mode;
    // The worker runs (an edge-mask-free pass with only an inactive surface) and still writes the input back.
    Begin();
    Set(92, 1);
    EXPECT_EQ(Worst(Render(im, 3), im), 0) << "worker pass, mode " << mode;
  }
}

TEST_F(KeenforgeRenderTest, EveryThreadCountGivesTheSameBytes) {
  const Image photo = Photo();
  for (const int32_t mode : kModes) {
    for (const int32_t setup : {0, 1, 2}) {
      Begin();
      if (setup == 0) Set(0, 150);  // the default Single Radius
      if (setup == 1) HeavyDual();
      if (setup == 2) HeavyAdaptive();
      const Image im = Convert(photo, mode);
      const Image one = Render(im, 1);
      EXPECT_GT(Worst(one, im), 0) << "mode " << mode << " setup " << setup;
      for (const int32_t n : {2, 3, 16}) {
        Begin();
        if (setup == 0) Set(0, 150);
        if (setup == 1) HeavyDual();
        if (setup == 2) HeavyAdaptive();
        EXPECT_EQ(Worst(Render(im, n), one), 0) << "mode " << mode << " setup " << setup << ", " << n << " threads";
      }
    }
  }
}

TEST_F(KeenforgeRenderTest, BandsGiveTheBytesOfOnePass) {
  const Image photo = Photo();
  for (const int32_t mode : {3, 12, 13}) {
    Begin();
    Set(0, 160), Set(2, 8), Set(40, 50), Set(29, 0), Set(81, 40), Set(82, 6), Set(20, 20);
    const Image im = Convert(photo, mode);
    // One band over the whole image, then bands of 25 rows, both with a margin of 12.
    SetImage(im);
    KeenforgeBuildCurves();
    SetCpuCountOverride(4);
    Set(219, 0);
    gContext.savedIntegers8to10[0] = 12;
    KeenforgeRender(&gContext);
    const Image whole = Result(im);
    SetImage(im);
    KeenforgeBuildCurves();
    SetCpuCountOverride(3);
    Set(219, 0);
    RenderInBands(im.h, 25, 12);
    EXPECT_EQ(Worst(Result(im), whole), 0) << "mode " << mode;
  }
}

TEST_F(KeenforgeRenderTest, OnlyWhatAChangeTouchesIsRebuilt) {
  const Image im = Convert(Photo(), 3);
  Set(0, 150), Set(28, 1), Set(10, 60), Set(12, 25), Set(11, 20), Set(81, 50), Set(82, 10), Set(142, 50);
  SetImage(im);
  gContext.dialogShown = 1;
  AllocArray(12, 245, 2, 1, 4);
  KeenforgeBuildCurves();
  KeenforgeRender(&gContext);
  int32_t before[12];
  std::copy(std::begin(gKeenforgeRebuildCount), std::end(gKeenforgeRebuildCount), before);
  for (const int32_t a : {0, 1, 2, 3, 4, 5, 9}) EXPECT_GT(before[a], 0) << "array " << a;
  // Noise Size alone: array 4 alone.
  Set(82, 14);
  KeenforgeRender(&gContext);
  for (int32_t a = 0; a < 12; ++a)
    EXPECT_EQ(gKeenforgeRebuildCount[a] - before[a], a == 4 ? 1 : 0) << "array " << a;
  // A new zoom: every array, not the colour tables.
  std::copy(std::begin(gKeenforgeRebuildCount), std::end(gKeenforgeRebuildCount), before);
  gContext.zoom = 2;
  KeenforgeRender(&gContext);
  for (const int32_t a : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(gKeenforgeRebuildCount[a] - before[a], 1) << "array " << a;
  EXPECT_EQ(gKeenforgeRebuildCount[9] - before[9], 0);
  // A new protection colour: its table.
  std::copy(std::begin(gKeenforgeRebuildCount), std::end(gKeenforgeRebuildCount), before);
  Set(141, 0x102030);
  KeenforgeRender(&gContext);
  EXPECT_EQ(gKeenforgeRebuildCount[9] - before[9], 1);
  EXPECT_EQ(gKeenforgeRebuildCount[5] - before[5], 0);
  // The value log holds the last two passes.
  EXPECT_EQ(GetArrayValue(12, 82, 1, 0), 14);
  EXPECT_EQ(GetArrayValue(12, 240, 1, 0), 2);
  EXPECT_EQ(gContext.product.reals[16], 1234.0);
  gContext.dialogShown = 0;
}

// Each family of the pipeline alone, 8 against 16 bits (the 16-bit result read
// in 8-bit steps). The depths round their integer steps differently (the
// 16-bit forms scale by 32768 where 8-bit ones use 255): the measured means stay
// near one step; the worst pixels stay below 17, those of the soft
// peaks (which bend toward 32768 in 16 bits and 255 in 8) below 33.
TEST_F(KeenforgeRenderTest, EightAndSixteenBitsAgreePerFamily) {
  const Image photo = Photo();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> families = {
      {{0, 180}, {2, 12}, {28, 1}},
      {{0, 180}, {2, 12}, {10, 80}, {12, 3}, {28, 1}},
      {{0, 180}, {2, 12}, {10, 80}, {12, 3}, {42, 1}, {28, 1}},
      {{0, 180}, {2, 12}, {28, 1}, {11, 30}, {12, 3}, {42, 1}},
      {{0, 180}, {81, 60}, {82, 20}},
      {{0, 180}, {20, 30}},
      {{0, 180}, {68, 20}, {69, 30}},
      {{0, 180}, {167, 20}, {168, 10}},
      {{0, 180}, {79, 30}, {78, 20}},
      {{0, 180}, {142, 60}, {145, 40}},
      {{0, 180}, {67, 8}},
      {{0, 180}, {6, 20}, {9, 40}, {5, 8}},
      {{0, 220}, {28, 2}, {21, 6}, {22, 40}, {17, 15}, {23, 60}, {16, 30}, {128, 40}},
      {{8, 4}, {9, 60}, {7, 30}}};
  const int32_t pairs[][2] = {{3, 11}, {1, 10}, {9, 12}, {4, 13}};
  for (size_t f = 0; f < families.size(); ++f) {
    for (const auto& pair : pairs) {
      Image out[2];
      for (int32_t d = 0; d < 2; ++d) {
        Begin();
        for (const auto& [k, v] : families[f]) Set(k, v);
        Image im = Convert(photo, pair[d]);
        if (d)
          for (auto& v : im.px) v = uint16_t(v & ~127);  // no fine part: the same picture
        out[d] = Render(im, 3);
      }
      int64_t sum = 0;
      int32_t worst = 0;
      for (size_t i = 0; i < out[0].px.size(); ++i) {
        const int32_t dd = std::abs(int32_t(out[1].px[i]) / 128 - int32_t(out[0].px[i]));
        sum += dd, worst = std::max(worst, dd);
      }
      const double mean = double(sum) / out[0].px.size();
      EXPECT_LE(mean, 1.2) << "family " << f << " mode " << pair[0] << " worst " << worst;
      EXPECT_LE(worst, f == 7 ? 32 : 16) << "family " << f << " mode " << pair[0] << " mean " << mean;
    }
  }
}

// Esc reaches the render through the dialog's key test.
void QueueKeys(int32_t others) {
  DrainKeys();
  for (int32_t i = 0; i < others; ++i) PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
}

// A dialog render of `im` on `threads` threads with the settings as they stand.
void DialogRender(const Image& im, int32_t threads) {
  SetCpuCountOverride(threads);
  Set(219, threads > 1 ? 0 : 1);
  gContext.dialogShown = 1;
  KeenforgeBuildCurves();
  KeenforgeRender(&gContext);
  gContext.dialogShown = 0;
}

TEST_F(KeenforgeRenderTest, EscapeStopsAtOnceAndWritesNothingAfter) {
  const Image im = Convert(Photo(), 3);
  for (const int32_t threads : {1, 4}) {
    Begin();
    Set(0, 200), Set(40, 30);
    const Image full = Render(im, threads);
    Begin();
    Set(0, 200), Set(40, 30);
    SetImage(im);
    if (threads == 1) {
      // One thread reads every report: Esc comes after the eight keys before it, rows into the image.
      QueueKeys(8);
    } else {
      // The intermediates made first, so the worker's first report (its caller's) meets Esc
      // while the other threads are already at their rows.
      DialogRender(im, threads);
      ASSERT_EQ(gGlobals->result, 0);
      SetImage(im);
      QueueKeys(0);
    }
    DialogRender(im, threads);
    EXPECT_FALSE(KeysLeft()) << threads << " threads";
    EXPECT_EQ(gAbortWorkers.load(), 1);
    EXPECT_EQ(gGlobals->result, -128);
    const Image out = Result(im);
    // Each row is either finished or untouched; with one thread the finished rows come first.
    int32_t untouched = 0;
    bool gap = false;
    for (int32_t y = 0; y < im.h; ++y) {
      bool same = true, done = true, changes = false;
      for (int32_t x = 0; x < im.w; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          same = same && out.at(x, y, c) == im.at(x, y, c);
          done = done && out.at(x, y, c) == full.at(x, y, c);
          changes = changes || full.at(x, y, c) != im.at(x, y, c);
        }
      EXPECT_TRUE(same || done) << "row " << y << " half written, " << threads << " threads";
      if (!changes) continue;
      if (same) ++untouched, gap = true;
      else if (threads == 1) EXPECT_FALSE(gap) << "row " << y << " written after the abort";
    }
    // The caller's first rows are never begun.
    EXPECT_GT(untouched, threads == 1 ? im.h / 2 : 0) << threads << " threads";
  }
}

// Esc at any report of the steps before the worker (grey copy, edge map,
// blurs, the median surfaces, the chroma) stops the render there, and the
// next render makes again whatever the abort cut short or left stale.
TEST_F(KeenforgeRenderTest, EscapeBeforeTheWorkerKeepsNothingHalfMade) {
  const Image im = Convert(Photo(), 3);
  const auto setting = [] { HeavyDual(); };
  Begin();
  setting();
  SetImage(im);
  DialogRender(im, 1);
  ASSERT_EQ(gGlobals->result, 0);
  const Image reference = Result(im);
  int32_t stops = 0;
  for (int32_t keys = 0; keys < 400; keys += keys < 16 ? 1 : 7) {
    Begin();
    setting();
    SetImage(im);
    QueueKeys(keys);
    DialogRender(im, 1);
    // Past the worker's rows Esc meets the progress reset of a finished render, or no report at all.
    if (KeysLeft() || gGlobals->result == 0) break;
    ASSERT_EQ(gGlobals->result, -128) << keys << " keys before Esc";
    ++stops;
    gGlobals->result = 0;
    SetImage(im);
    DialogRender(im, 1);
    ASSERT_EQ(gGlobals->result, 0);
    ASSERT_TRUE(Result(im).px == reference.px) << "after Esc behind " << keys << " keys";
  }
  EXPECT_GT(stops, 20);
}

TEST_F(KeenforgeRenderTest, EdgeMaskViewsOnGreyAndTinyImages) {
  const Image photo = Photo();
  for (int32_t view = 1; view <= 6; ++view) {
    Begin();
    Set(8, view), Set(9, 60), Set(7, view == 4 ? -40 : 30);
    const Image grey = Convert(photo, 1);
    const Image out = Render(grey, 2);
    EXPECT_GT(Worst(out, grey), 0) << view;
    // A grey image reads its value for all three components: Outline views of a
    // flat grey stay grey-consistent with the RGB render of the same grey.
    Image rgb = grey;
    rgb.planes = 3, rgb.mode = 3;
    rgb.px.clear();
    for (uint16_t g : grey.px) rgb.px.insert(rgb.px.end(), {g, g, g});
    Begin();
    Set(8, view), Set(9, 60), Set(7, view == 4 ? -40 : 30), Set(39, 1);
    const Image outRgb = Render(rgb, 2);
    int32_t worst = 0;
    for (int32_t y = 0; y < grey.h; ++y)
      for (int32_t x = 0; x < grey.w; ++x) worst = std::max(worst, std::abs(outRgb.at(x, y, 0) - out.at(x, y, 0)));
    EXPECT_LE(worst, 1) << "view " << view;
  }
  for (const auto& size : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{3, 2}}) {
    for (const int32_t mode : kModes) {
      Begin();
      HeavyDual();
      Image im;
      im.w = size.first, im.h = size.second, im.mode = mode;
      im.planes = mode == 1 || mode == 10 ? 1 : mode == 4 || mode == 13 ? 4 : 3;
      im.px.assign(size_t(im.w) * im.h * im.planes, 100);
      EXPECT_EQ(Render(im, 4).px.size(), im.px.size());
    }
  }
}

}  // namespace

// Hashes of whole renders taken before the edge map and the median got their
// vector rows: every image kind, the median surface at radii 1 to 4 (the
// vector and the histogram paths) and the two heavy setups, on 1 and 5 threads.
uint64_t HashOf(const Image& im) {
  uint64_t h = 1469598103934665603ull;
  for (const uint16_t v : im.px) h = (h ^ v) * 1099511628211ull;
  return h;
}

// The hash of a final pass of the current settings in bands of rows with a margin on n threads.
uint64_t BandedRenderHash(const Image& im, int32_t n, int32_t rows, int32_t margin) {
  SetImage(im);
  KeenforgeBuildCurves();
  SetCpuCountOverride(n);
  Set(219, n > 1 ? 0 : 1);
  RenderInBands(im.h, rows, margin);
  SetCpuCountOverride(0);
  return HashOf(Result(im));
}

TEST_F(KeenforgeRenderTest, RendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{0, 150}},
      {{0, 180}, {2, 12}, {10, 80}, {12, 1}, {42, 1}, {28, 1}},
      {{0, 180}, {2, 12}, {10, 80}, {12, 2}, {42, 1}, {28, 1}, {11, 30}},
      {{0, 180}, {2, 12}, {10, 80}, {12, 4}, {42, 1}, {28, 1}},
      {{0, 180}, {81, 60}, {82, 20}, {6, 20}, {9, 40}, {5, 8}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size() + 2; ++s) {
      for (const int32_t n : {1, 5}) {
        Begin();
        if (s < setups.size())
          for (const auto& [k, v] : setups[s]) Set(k, v);
        else if (s == setups.size()) HeavyDual();
        else HeavyAdaptive();
        const uint64_t h = HashOf(Render(im, n));
        if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
        else {
          ASSERT_LT(at, std::size(kRenderPins));
          EXPECT_EQ(h, kRenderPins[at++]) << "mode " << mode << " setup " << s << ", " << n << " threads";
        }
      }
    }
  }
}

// The plain path (RGB and grey without the colour steps) that runs over
// stretches of a row: Single Radius, tonal limits and fade, soften alone, the
// dialog's half views, grain and Adaptive Radius, pinned on the per-pixel code.
TEST_F(KeenforgeRenderTest, PlainPathRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{28, 0}, {0, 120}, {2, 10}, {16, 30}},
      {{28, 0}, {0, 300}, {2, 25}, {68, 20}, {69, 40}, {79, 40}, {78, 30}, {198, 25}},
      {{28, 1}, {0, 0}, {10, 60}, {11, 40}, {12, 20}, {79, 20}, {78, 20}},
      {{28, 1}, {0, 250}, {10, 0}, {11, 35}, {12, 30}, {168, 0}, {167, 0}, {68, 0}, {69, 0}},
      {{28, 0}, {0, 150}, {25, 2}},
      {{28, 1}, {0, 150}, {25, 5}, {11, 20}},
      {{28, 1}, {0, 150}, {40, 30}, {29, 1}},
      {{28, 0}, {0, 200}, {40, 50}, {29, 0}, {198, 20}},
      {{28, 2}, {0, 200}, {21, 8}, {22, 30}, {17, 10}, {23, 100}, {16, 70}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : {3, 11, 1, 10}) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size(); ++s) {
      for (const int32_t n : {1, 5}) {
        Begin();
        for (const auto& [k, v] : setups[s]) Set(k, v);
        // The half views are the dialog's: its preview pass with the value log.
        const bool dialog = s >= 4;
        gContext.dialogShown = dialog ? 1 : 0;
        if (dialog) AllocArray(12, 245, 2, 1, 4);
        const uint64_t h = HashOf(Render(im, n));
        gContext.dialogShown = 0;
        if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
        else {
          ASSERT_LT(at, std::size(kPlainPathPins));
          EXPECT_EQ(h, kPlainPathPins[at++]) << "mode " << mode << " setup " << s << ", " << n << " threads";
        }
      }
    }
  }
}

// The colour steps beside the sharpening: colour-noise removal, glow, the
// three protections, resaturation, high pass and black and white on every
// image kind, alone and with the dialog's strips, pinned on the per-pixel code.
TEST_F(KeenforgeRenderTest, HeavySettingsKeepTheirPinnedBytes) {
  const Image photo = Photo();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{81, 60}, {82, 20}, {142, 60}, {20, 30}},  // with HeavyAdaptive: the benchmark's preview
      {{28, 0}, {0, 200}, {2, 15}, {81, 80}, {82, 10}, {20, 50}, {142, 80}, {145, 50}, {148, 30}, {67, 16}, {198, 15}},
      {{28, 0}, {0, 150}, {65, 1}, {40, 20}, {29, 0}},
      {{28, 1}, {0, 180}, {10, 60}, {12, 3}, {11, 20}, {39, 1}, {79, 30}},
      {{28, 2}, {0, 180}, {21, 5}, {22, 25}, {81, 50}, {82, 8}, {145, 70}, {68, 30}, {167, 25}},
      {{28, 1}, {0, 150}, {10, 40}, {12, 5}, {67, 20}, {20, -30}, {6, 30}, {9, 20}},
      {{28, 0}, {0, 250}, {20, 40}, {142, 50}, {81, 40}, {82, 6}, {25, 8}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size(); ++s) {
      for (const int32_t n : {1, 5}) {
        Begin();
        if (s == 0) HeavyAdaptive();
        for (const auto& [k, v] : setups[s]) Set(k, v);
        const bool dialog = s == setups.size() - 1;
        gContext.dialogShown = dialog ? 1 : 0;
        if (dialog) AllocArray(12, 245, 2, 1, 4);
        const uint64_t h = HashOf(Render(im, n));
        gContext.dialogShown = 0;
        if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
        else {
          ASSERT_LT(at, std::size(kHeavyPins));
          EXPECT_EQ(h, kHeavyPins[at++]) << "mode " << mode << " setup " << s << ", " << n << " threads";
        }
      }
    }
  }
}

// Final passes in bands of 40 rows with a margin of 12, so the intermediates
// read neighbours beyond the render area: the chroma map, the soften copy of
// the image (blurred and median) and the grey copy for every image kind, on 1
// and 5 threads.
TEST_F(KeenforgeRenderTest, BandedMarginRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{28, 1}, {0, 160}, {2, 8}, {10, 60}, {12, 20}, {11, 30}, {81, 50}, {82, 10}, {40, 30}, {29, 0}},
      {{28, 1}, {0, 180}, {2, 12}, {10, 80}, {12, 2}, {42, 1}, {11, 30}, {81, 60}, {82, 20}, {20, 30}},
      {{28, 2}, {0, 220}, {21, 6}, {22, 40}, {17, 15}, {23, 60}, {81, 40}, {82, 6}, {142, 60}, {20, 20}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size(); ++s) {
      for (const int32_t n : {1, 5}) {
        Begin();
        for (const auto& [k, v] : setups[s]) Set(k, v);
        const uint64_t h = BandedRenderHash(im, n, 40, 12);
        if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
        else {
          ASSERT_LT(at, std::size(kBandedMarginPins));
          EXPECT_EQ(h, kBandedMarginPins[at++]) << "mode " << mode << " setup " << s << ", " << n << " threads";
        }
      }
    }
  }
}

// A picture wider than the worker's stretches (and not a multiple of four):
// the portrait mirrored along the row, with black and white columns at the
// sides and a band of each in the middle for the clamps.
Image WidePhoto() {
  const Image photo = Photo();
  Image im;
  im.w = 517, im.h = 61;
  im.px.resize(size_t(im.w) * im.h * 3);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      const int32_t period = 2 * photo.w, m = x % period, sx = m < photo.w ? m : period - 1 - m;
      for (int32_t c = 0; c < 3; ++c) {
        int32_t v = photo.at(sx, (y * 2 + 3) % photo.h, c);
        if (x < 3 || (x >= 300 && x < 304)) v = 0;
        if (x >= im.w - 2 || (x >= 304 && x < 307 && y > 20)) v = 255;
        im.at(x, y, c) = uint16_t(v);
      }
    }
  return im;
}

// The benchmark's settings on that picture for every image kind, on 1, 3 and
// 8 threads: the Single Radius unsharp mask, the default, Dual and Adaptive
// heavy setups and the surface share of Single Radius.
TEST_F(KeenforgeRenderTest, WideRendersKeepTheirPinnedBytes) {
  const Image photo = WidePhoto();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{0, 100}, {2, 10}, {6, 0}},
      {{0, 150}},
      {{0, 240}, {2, 30}, {6, 0}, {16, 40}, {68, 30}, {69, 20}},
      {},
      {},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size(); ++s) {
      for (const int32_t n : {1, 3, 8}) {
        Begin();
        for (const auto& [k, v] : setups[s]) Set(k, v);
        if (s == 3) HeavyDual();
        if (s == 4) HeavyAdaptive(), Set(81, 60), Set(82, 20), Set(142, 60), Set(20, 30);
        const uint64_t h = HashOf(Render(im, n));
        if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
        else {
          ASSERT_LT(at, std::size(kWidePins));
          EXPECT_EQ(h, kWidePins[at++]) << "mode " << mode << " setup " << s << ", " << n << " threads";
        }
      }
    }
  }
}

// The wide picture's final pass in bands of 20 rows with a margin of 12 (the
// intermediates' borders and the blur's column ends), every image kind on 1
// and 8 threads: the Single Radius unsharp mask, the default, Single Radius
// all surface share (the edge map then weighs nothing) and Dual Radius with
// the edge map switched off by Remove.
TEST_F(KeenforgeRenderTest, WideBandedRendersKeepTheirPinnedBytes) {
  const Image photo = WidePhoto();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{0, 100}, {2, 10}, {6, 0}},
      {{0, 150}},
      {{0, 200}, {2, 14}, {6, 0}, {16, 100}},
      {{28, 1}, {0, 160}, {2, 8}, {10, 60}, {12, 20}, {11, 30}, {6, 255}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size(); ++s) {
      for (const int32_t n : {1, 8}) {
        Begin();
        for (const auto& [k, v] : setups[s]) Set(k, v);
        const uint64_t h = BandedRenderHash(im, n, 20, 12);
        if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
        else {
          ASSERT_LT(at, std::size(kWideBandedPins));
          EXPECT_EQ(h, kWideBandedPins[at++]) << "mode " << mode << " setup " << s << ", " << n << " threads";
        }
      }
    }
  }
}

// The soften share's median of the image copy at every window the vector rows
// take (radii 1 to 3) and the histogram's (4 and 6), alone and in bands of 40
// rows with a margin of 12, every image kind on 1 and 5 threads.
TEST_F(KeenforgeRenderTest, SoftenMedianRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (const int32_t r : {1, 2, 3, 4, 6}) {
      for (const bool banded : {false, true}) {
        for (const int32_t n : {1, 5}) {
          Begin();
          for (const auto& [k, v] : std::vector<std::pair<int32_t, int32_t>>{
                   {28, 1}, {0, 150}, {2, 10}, {10, 60}, {12, r}, {42, 1}, {11, 40}})
            Set(k, v);
          const uint64_t h = banded ? BandedRenderHash(im, n, 40, 12) : HashOf(Render(im, n));
          if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
          else {
            ASSERT_LT(at, std::size(kSoftenMedianPins));
            EXPECT_EQ(h, kSoftenMedianPins[at++]) << "mode " << mode << " radius " << r << (banded ? " banded, " : ", ")
                                                  << n << " threads";
          }
        }
      }
    }
  }
}

// The colour median of the image (the soften share), with the chroma map after
// it and without: whole, in bands of 40 rows without a margin (the band's rows
// lie inside the delivered image) and with one of 5 (edge rows repeated),
// every image kind on 1 and 8 threads.
TEST_F(KeenforgeRenderTest, ImageMedianRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {},
      {{28, 1}, {0, 150}, {2, 10}, {10, 60}, {12, 2}, {42, 1}, {11, 40}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size(); ++s) {
      for (const int32_t margin : {-1, 0, 5}) {
        for (const int32_t n : {1, 8}) {
          Begin();
          if (s == 0) HeavyDual();
          for (const auto& [k, v] : setups[s]) Set(k, v);
          const uint64_t h = margin < 0 ? HashOf(Render(im, n)) : BandedRenderHash(im, n, 40, margin);
          if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
          else {
            ASSERT_LT(at, std::size(kImageMedianPins));
            EXPECT_EQ(h, kImageMedianPins[at++]) << "mode " << mode << " setup " << s << " margin " << margin << ", "
                                                 << n << " threads";
          }
        }
      }
    }
  }
}

// Single Radius with the whole share on the sharpened value (the unsharp mask:
// no edge map is read) at several radii and amounts, plain and with halo,
// tonal limits, grain and fade, and one radius the recursive blur takes; whole,
// in bands of 40 rows with a margin of 12 and of 25 rows with none, every
// image kind on 1 and 5 threads; then pictures narrower or shorter than the
// kernel.
TEST_F(KeenforgeRenderTest, UnsharpMaskRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{0, 100}, {2, 10}},
      {{0, 250}, {2, 3}},
      {{0, 60}, {2, 60}},
      {{0, 180}, {2, 25}, {68, 20}, {69, 30}, {79, 40}, {78, 30}, {167, 20}, {168, 10}, {40, 30}, {29, 1}, {198, 20}},
      {{0, 140}, {2, 80}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  auto check = [&](uint64_t h, const char* what, int32_t mode, size_t s, int32_t n) {
    if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
    else {
      ASSERT_LT(at, std::size(kUnsharpPins));
      EXPECT_EQ(h, kUnsharpPins[at++]) << what << " mode " << mode << " setup " << s << ", " << n << " threads";
    }
  };
  auto apply = [&](size_t s) {
    Begin();
    Set(6, 0), Set(16, 100);
    for (const auto& [k, v] : setups[s]) Set(k, v);
  };
  for (const int32_t mode : kModes) {
    const Image im = Convert(photo, mode);
    for (size_t s = 0; s < setups.size(); ++s)
      for (const int32_t n : {1, 5}) {
        apply(s);
        const int32_t greyCopies = gKeenforgeRebuildCount[5];
        check(HashOf(Render(im, n)), "whole", mode, s, n);
        // Below 61 tenths the fused path takes the pass and makes no grey copy array.
        EXPECT_EQ(gKeenforgeRebuildCount[5] == greyCopies, s != 4) << "mode " << mode << " setup " << s;
        apply(s);
        check(BandedRenderHash(im, n, 40, 12), "bands 40/12", mode, s, n);
        apply(s);
        check(BandedRenderHash(im, n, 25, 0), "bands 25/0", mode, s, n);
      }
  }
  // A host's abort before the first row: nothing is written, the abort is answered.
  for (const int32_t mode : {3, 13}) {
    const Image im = Convert(photo, mode);
    apply(0);
    SetImage(im);
    KeenforgeBuildCurves();
    SetCpuCountOverride(1);
    Set(219, 1);
    gGlobals->result = -128;
    EXPECT_EQ(KeenforgeRender(&gContext), 1);
    SetCpuCountOverride(0);
    EXPECT_EQ(gAbortWorkers.load(), 1) << "mode " << mode;
    EXPECT_EQ(Worst(Result(im), im), 0) << "mode " << mode;
  }
  // 5 x 4, 3 x 40, 40 x 2 and 1 x 1 crops at radii 10 and 60 (kernels of 7 and 29 taps).
  const int32_t sizes[][2] = {{5, 4}, {3, 40}, {40, 2}, {1, 1}};
  for (const int32_t mode : kModes) {
    const Image full = Convert(photo, mode);
    for (const auto& wh : sizes) {
      Image im = full;
      im.w = wh[0], im.h = wh[1];
      im.px.resize(size_t(im.w) * im.h * im.planes);
      for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x)
          for (int32_t c = 0; c < im.planes; ++c) im.at(x, y, c) = full.at(x + 50, y + 30, c);
      for (const int32_t r : {10, 60})
        for (const int32_t n : {1, 5}) {
          Begin();
          Set(6, 0), Set(16, 100), Set(0, 200), Set(2, r);
          check(HashOf(Render(im, n)), "small", mode, size_t(r), n);
        }
    }
  }
}

// A 157 x 61 crop of the photo: no multiple of the vector lanes wide.
Image OddCrop(const Image& photo) {
  Image odd;
  odd.w = 157, odd.h = 61;
  odd.px.resize(size_t(odd.w) * odd.h * 3);
  for (int32_t y = 0; y < odd.h; ++y)
    for (int32_t x = 0; x < odd.w; ++x)
      for (int32_t c = 0; c < 3; ++c) odd.at(x, y, c) = photo.at(x + 1, y + 40, c);
  return odd;
}

// The unsharp mask's extremes: widths that are no multiple of the vector
// lanes, a picture of hard 0/full steps and noise (clamps, negative deltas),
// the smallest and largest amounts and radii of the kernel blur.
TEST_F(KeenforgeRenderTest, UnsharpMaskExtremesKeepTheirPinnedBytes) {
  const Image photo = Photo();
  Image odd = OddCrop(photo);
  Image hard;
  hard.w = 61, hard.h = 47;
  hard.px.resize(size_t(hard.w) * hard.h * 3);
  uint32_t state = 12345;
  for (int32_t y = 0; y < hard.h; ++y)
    for (int32_t x = 0; x < hard.w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        const uint16_t step = ((x / 3 + y / 5 + c) % 2) ? 255 : 0;
        hard.at(x, y, c) = (x + y) % 7 == 0 ? uint16_t(state >> 24) : step;
      }
  const int32_t setups[][2] = {{1, 20}, {500, 1}, {500, 60}, {100, 10}, {333, 5}};
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const Image* source : {&odd, &hard})
    for (const int32_t mode : {3, 1, 9, 4, 11, 10}) {
      const Image im = Convert(*source, mode);
      for (const auto& [amount, radius] : setups)
        for (const int32_t n : {1, 5}) {
          Begin();
          Set(6, 0), Set(16, 100), Set(0, amount), Set(2, radius);
          const uint64_t h = HashOf(Render(im, n));
          if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
          else {
            ASSERT_LT(at, std::size(kUnsharpExtremePins));
            EXPECT_EQ(h, kUnsharpExtremePins[at++]) << "mode " << mode << " amount " << amount << " radius " << radius
                                                     << ", " << n << " threads, " << im.w << " wide";
          }
        }
    }
  if (!print) EXPECT_EQ(at, std::size(kUnsharpExtremePins));
}

// The default method's blur of the grey copy in a final pass, which the edge
// map beside it keeps off the fused unsharp path: radii from one tenth to the
// kernel's last, an edge curve, a surface share, banded passes with a margin,
// pictures not a multiple of 16 wide and one shorter than the kernel's reach,
// on 1, 3 and 8 threads.
TEST_F(KeenforgeRenderTest, DefaultBlurRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  Image odd = OddCrop(photo);
  Image tiny;
  tiny.w = 23, tiny.h = 9;
  tiny.px.resize(size_t(tiny.w) * tiny.h * 3);
  for (int32_t y = 0; y < tiny.h; ++y)
    for (int32_t x = 0; x < tiny.w; ++x)
      for (int32_t c = 0; c < 3; ++c) tiny.at(x, y, c) = uint16_t(((x / 2 + y + c) % 3) * 120 + (x * y) % 15);
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{0, 150}},
      {{0, 400}, {2, 1}},
      {{0, 90}, {2, 25}, {6, 20}, {9, 40}},
      {{0, 220}, {2, 60}, {16, 30}},
      {{0, 150}, {2, 14}, {7, 1}, {15, 20}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const Image* source : {&odd, &tiny})
    for (const int32_t mode : {3, 1, 9, 4, 11, 10}) {
      const Image im = Convert(*source, mode);
      for (const auto& setup : setups)
        for (const int32_t n : {1, 3, 8})
          for (const bool banded : {false, true}) {
            Begin();
            for (const auto& [k, v] : setup) Set(k, v);
            const uint64_t h = banded ? BandedRenderHash(im, n, 20, 7) : HashOf(Render(im, n));
            if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
            else {
              ASSERT_LT(at, std::size(kDefaultBlurPins));
              EXPECT_EQ(h, kDefaultBlurPins[at++]) << "mode " << mode << ", " << n << " threads, " << im.w << " wide"
                                                   << (banded ? ", banded" : "");
            }
          }
    }
  if (!print) EXPECT_EQ(at, std::size(kDefaultBlurPins));
}

// The default method's features beside its edge map and blur in a final pass:
// grain, tonal limits, glow with an edge curve, colour noise with protection,
// the curve's last switch, and the edge blur and recursive blur that keep the
// whole maps; whole, in bands of 20 rows with a margin of 7 and of 25 with
// none, on 1 and 8 threads. The edge mean the pass leaves is in each hash.
TEST_F(KeenforgeRenderTest, DefaultFeatureRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  Image odd = OddCrop(photo);
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> setups = {
      {{0, 150}, {40, 30}, {29, 1}},
      {{0, 200}, {2, 25}, {68, 20}, {69, 40}, {79, 40}, {78, 30}, {198, 25}, {167, 20}, {168, 10}},
      {{0, 180}, {20, 30}, {6, 20}, {9, 40}},
      {{0, 160}, {2, 14}, {81, 60}, {82, 20}, {142, 60}},
      {{0, 150}, {30, 1}, {15, 30}},
      {{0, 150}, {5, 8}},
      {{0, 150}, {2, 80}},
  };
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : {3, 11, 1, 10, 9}) {
    const Image im = Convert(odd, mode);
    for (size_t s = 0; s < setups.size(); ++s)
      for (const int32_t n : {1, 8})
        for (const int32_t cut : {0, 1, 2}) {
          Begin();
          for (const auto& [k, v] : setups[s]) Set(k, v);
          gEdgeMeasure = -1;
          uint64_t h = cut == 0 ? HashOf(Render(im, n)) : BandedRenderHash(im, n, cut == 1 ? 20 : 25, cut == 1 ? 7 : 0);
          h = (h ^ uint64_t(uint32_t(gEdgeMeasure))) * 1099511628211ull;
          if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
          else {
            ASSERT_LT(at, std::size(kDefaultFeaturePins));
            EXPECT_EQ(h, kDefaultFeaturePins[at++]) << "mode " << mode << " setup " << s << ", " << n << " threads, cut " << cut;
          }
        }
  }
  if (!print) EXPECT_EQ(at, std::size(kDefaultFeaturePins));
}

// The default method's final pass in 16 bits at the top of the scale: blocks
// of 0 and 32768 with noise over the whole range, so that the grey, its row
// pass and its column sums reach 32768; widths around the vector lengths,
// radii from one tenth to the kernel's last, whole and in bands with a
// margin, on 1, 3 and 8 threads.
TEST_F(KeenforgeRenderTest, DefaultTopValueRendersKeepTheirPinnedBytes) {
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  uint32_t state = 4242;
  for (const int32_t mode : {11, 10})
    for (const int32_t w : {45, 70}) {
      Image im;
      im.w = w, im.h = 53, im.mode = mode, im.planes = mode == 10 ? 1 : 3;
      im.px.resize(size_t(im.w) * im.h * im.planes);
      for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x)
          for (int32_t c = 0; c < im.planes; ++c) {
            state = state * 1664525u + 1013904223u;
            const int32_t step = (x / 5 + y / 4 + c) % 3 ? 32768 : 0;
            im.at(x, y, c) = uint16_t((x * 3 + y) % 7 == 0 ? int32_t((state >> 8) % 32769u) : step);
          }
      for (const int32_t radius : {1, 9, 25, 60})
        for (const int32_t n : {1, 3, 8})
          for (const bool banded : {false, true}) {
            Begin();
            Set(0, 150), Set(2, radius);
            const uint64_t h = banded ? BandedRenderHash(im, n, 20, 7) : HashOf(Render(im, n));
            if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
            else {
              ASSERT_LT(at, std::size(kDefaultTopValuePins));
              EXPECT_EQ(h, kDefaultTopValuePins[at++]) << "mode " << mode << ", " << w << " wide, radius " << radius
                                                        << ", " << n << " threads" << (banded ? ", banded" : "");
            }
          }
    }
  if (!print) EXPECT_EQ(at, std::size(kDefaultTopValuePins));
}

// The default final pass over a picture of many rows and an odd width (rows
// starting at every alignment), 8 and 16 bits on 1, 8 and 15 threads: on
// many threads shares run out of rows and take parts of others' bands, each
// such take starting its rings afresh.
TEST_F(KeenforgeRenderTest, LargeDefaultRendersKeepTheirPinnedBytes) {
  const Image photo = Photo();
  Image large;
  large.w = 1203, large.h = 1601;
  large.px.resize(size_t(large.w) * large.h * 3);
  uint32_t state = 977;
  for (int32_t y = 0; y < large.h; ++y)
    for (int32_t x = 0; x < large.w; ++x) {
      const int32_t px = x % (2 * photo.w), py = y % (2 * photo.h);
      const int32_t sx = px < photo.w ? px : 2 * photo.w - 1 - px, sy = py < photo.h ? py : 2 * photo.h - 1 - py;
      for (int32_t c = 0; c < 3; ++c) {
        state = state * 1664525u + 1013904223u;
        large.at(x, y, c) = uint16_t(std::clamp(int32_t(photo.at(sx, sy, c)) + int32_t(state >> 29) - 4, 0, 255));
      }
    }
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : {3, 11}) {
    const Image im = Convert(large, mode);
    for (const int32_t n : {1, 8, 15}) {
      Begin();
      Set(0, 150);
      const uint64_t h = HashOf(Render(im, n));
      if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
      else {
        ASSERT_LT(at, std::size(kLargeDefaultPins));
        EXPECT_EQ(h, kLargeDefaultPins[at++]) << "mode " << mode << ", " << n << " threads";
      }
    }
  }
  if (!print) EXPECT_EQ(at, std::size(kLargeDefaultPins));
}

// A default final pass makes no grey copy, blur or edge map array (its bands
// make their rows), while an edge blur, the recursive blur or a picture
// shorter than the kernel's reach keeps the whole maps; the edge mean is the
// whole map's either way.
TEST_F(KeenforgeRenderTest, DefaultFinalPassMakesNoWholeMaps) {
  const Image photo = Photo();
  Image tiny = photo;
  tiny.w = 23, tiny.h = 5;
  tiny.px.resize(size_t(tiny.w) * tiny.h * 3);
  const struct {
    const Image* im;
    int32_t edgeBlur, radius;
    bool fused;
  } cases[] = {{&photo, 0, 10, true}, {&photo, 0, 60, true}, {&photo, 8, 10, false}, {&photo, 0, 80, false},
               {&tiny, 0, 60, false}};
  for (const auto& c : cases)
    for (const int32_t mode : {3, 10}) {
      const Image im = Convert(*c.im, mode);
      int32_t means[2] = {};
      for (const bool fused : {true, false}) {
        Begin();
        Set(0, 150), Set(5, c.edgeBlur), Set(2, c.radius);
        // The dialog's preview keeps the whole maps and measures them.
        gContext.dialogShown = fused ? 0 : 1;
        if (!fused) AllocArray(12, 245, 2, 1, 4);
        const int32_t made[3] = {gKeenforgeRebuildCount[0], gKeenforgeRebuildCount[2], gKeenforgeRebuildCount[5]};
        Render(im, 8);
        gContext.dialogShown = 0;
        means[fused ? 0 : 1] = gEdgeMeasure;
        if (!fused) continue;
        EXPECT_EQ(gKeenforgeRebuildCount[0] == made[0], c.fused) << "mode " << mode << " radius " << c.radius;
        EXPECT_EQ(gKeenforgeRebuildCount[2] == made[1], c.fused) << "mode " << mode << " radius " << c.radius;
        EXPECT_EQ(gKeenforgeRebuildCount[5] == made[2], c.fused) << "mode " << mode << " radius " << c.radius;
      }
      EXPECT_EQ(means[0], means[1]) << "mode " << mode << " radius " << c.radius << " edge blur " << c.edgeBlur;
    }
}

// A final pass keeps its maps (ParkArray) for the next pass of its shape,
// which must give the bytes of a pass on fresh memory whatever the kept
// blocks hold: here every kept block is overwritten first. The default,
// Dual and Adaptive setups in RGB, RGB48 and grey, whole and in bands with a
// margin, on 1 and 8 threads; a pass of another shape, or the dialog, starts
// with nothing kept.
TEST_F(KeenforgeRenderTest, KeptMapsOfTheLastPassChangeNoByte) {
  const Image photo = WidePhoto();
  auto setup = [](int32_t s) {
    if (s == 0) Set(0, 150);
    if (s == 1) HeavyDual();
    if (s == 2) HeavyAdaptive(), Set(81, 60), Set(82, 20), Set(142, 60), Set(20, 30);
  };
  for (const int32_t mode : {3, 11, 1})
    for (int32_t s = 0; s < 3; ++s)
      for (const int32_t n : {1, 8})
        for (const int32_t banded : {0, 1}) {
          const Image im = Convert(photo, mode);
          auto pass = [&] {
            Begin();
            setup(s);
            return banded ? BandedRenderHash(im, n, 20, 12) : HashOf(Render(im, n));
          };
          ReleaseParkedArrays();
          const uint64_t fresh = pass();
          if (s > 0) EXPECT_GT(ParkedArrayBytes(), 0) << "mode " << mode << " setup " << s;
          // Every kept block taken (a slot for each size a pass makes) and overwritten.
          const int32_t m = banded ? 12 : 0, rows = banded ? 20 : im.h, bytes = im.Sixteen() ? 2 : 1;
          int32_t slot = 40;
          for (int32_t planes = 1; planes <= 4; ++planes)
            for (int32_t i = 0; i < 12 && slot < 90; ++i, ++slot) {
              ASSERT_EQ(AllocArrayEx(slot, im.w, rows, planes, bytes, m), 1);
              FillArray(slot, 0xA5A5);
            }
          ReleaseParkedArrays();
          for (int32_t a = 40; a < slot; ++a) ParkArray(a);
          EXPECT_EQ(pass(), fresh) << "mode " << mode << " setup " << s << ", " << n << " threads, banded " << banded;
        }
  // Another shape lets the kept maps go before it allocates; so does the dialog.
  Begin();
  HeavyDual();
  Render(Convert(photo, 3), 8);
  const int64_t kept = ParkedArrayBytes();
  EXPECT_GT(kept, 0);
  Begin();
  HeavyDual();
  Render(Convert(Photo(), 3), 8);
  EXPECT_GT(ParkedArrayBytes(), 0);
  EXPECT_LT(ParkedArrayBytes(), kept) << "only the smaller pass's maps";
  Begin();
  HeavyDual();
  gContext.dialogShown = 1;
  AllocArray(12, 245, 2, 1, 4);
  Render(Convert(Photo(), 3), 8);
  gContext.dialogShown = 0;
  EXPECT_EQ(ParkedArrayBytes(), 0);
}

// The banded blur of a single-plane map against the framework's two passes,
// every stored value (margins included): sizes about twice the kernel's reach
// and below it (the framework's short forms), a tall map whose rows go in many
// runs (one ending inside the last kernel's reach), noise with hard 0/top
// steps, 8 and 16 bits, 1, 3 and 8 threads.
TEST_F(KeenforgeRenderTest, BandedBlurIsTheFrameworkBlur) {
  const int32_t sizes[][2] = {{157, 61}, {61, 157}, {7, 40}, {40, 7}, {121, 121}, {122, 123}, {3, 3}, {1, 9}, {37, 323}};
  uint32_t state = 777;
  for (const int32_t bytes : {1, 2})
    for (const auto& [w, h] : sizes)
      for (const int32_t radius : {1, 10, 25, 60})
        for (const int32_t n : {1, 3, 8}) {
          ASSERT_TRUE(AllocArray(5, w, h, 1, bytes) && AllocArray(0, w, h, 1, bytes) && AllocArray(20, w, h, 1, bytes));
          const int32_t top = bytes == 1 ? 255 : 32768;
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
              state = state * 1664525u + 1013904223u;
              const int32_t step = (x / 4 + y / 3) % 2 ? top : 0;
              SetArrayValue(5, x, y, 0, (x + y) % 5 == 0 ? int32_t((state >> 8) % uint32_t(top + 1)) : step);
            }
          SetCpuCountOverride(n);
          const RenderPoolScope pool(n > 1 ? 1 : 0);
          ASSERT_TRUE(GaussianBlurArrayFrom(5, 20, radius, 1, n > 1 ? 1 : 0));
          ASSERT_TRUE(KfBlurArrayFrom(5, 0, radius, n > 1 ? 1 : 0));
          EXPECT_EQ(std::memcmp(GetArrayPointer(0), GetArrayPointer(20), size_t(gArrayByteSize[0])), 0)
              << w << " x " << h << ", " << bytes * 8 << "-bit, radius " << radius << ", " << n << " threads";
        }
  SetCpuCountOverride(0);
  for (const int32_t a : {0, 5, 20}) FreeArray(a);
}

// The banded 16-bit blur where rows hold values past 32768 (a source the
// blur's row pass clamps): rows wholly below it, rows with one value above it
// and rows above it throughout, against the framework's two passes.
TEST_F(KeenforgeRenderTest, BandedBlurPastTheTopIsTheFrameworkBlur) {
  const int32_t w = 83, h = 47;
  uint32_t state = 31337;
  for (const int32_t radius : {1, 10, 60})
    for (const int32_t n : {1, 3}) {
      ASSERT_TRUE(AllocArray(5, w, h, 1, 2) && AllocArray(0, w, h, 1, 2) && AllocArray(20, w, h, 1, 2));
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          state = state * 1664525u + 1013904223u;
          const int32_t v = int32_t((state >> 8) % 32769u);
          SetArrayValueRaw(5, x, y, 0, y % 3 == 0 ? v : y % 3 == 1 ? (x == y ? 65535 : v) : 32769 + v % 32767);
        }
      SetCpuCountOverride(n);
      const RenderPoolScope pool(n > 1 ? 1 : 0);
      ASSERT_TRUE(GaussianBlurArrayFrom(5, 20, radius, 1, n > 1 ? 1 : 0));
      ASSERT_TRUE(KfBlurArrayFrom(5, 0, radius, n > 1 ? 1 : 0));
      EXPECT_EQ(std::memcmp(GetArrayPointer(0), GetArrayPointer(20), size_t(gArrayByteSize[0])), 0)
          << "radius " << radius << ", " << n << " threads";
    }
  SetCpuCountOverride(0);
  for (const int32_t a : {0, 5, 20}) FreeArray(a);
}

// The banded grey copy and edge map against the threaded steps they replace:
// every stored value (a border of 0 and of 7), the edge mean over sample
// rectangles, 8 and 16 bits, pictures down to 2 rows, 1, 3 and 8 threads.
TEST_F(KeenforgeRenderTest, BandedGreyAndEdgeAreTheThreadedSteps) {
  const Image photo = Photo();
  const int32_t sizes[][2] = {{157, 61}, {9, 40}, {40, 3}, {5, 2}};
  const int32_t rects[][4] = {{0, 157, 0, 61}, {10, 40, 5, 30}, {-3, 2, -1, 90}};
  for (const int32_t mode : {3, 1, 11})
    for (const auto& [w, h] : sizes)
      for (const int32_t border : {0, 7})
        for (const int32_t n : {1, 3, 8}) {
          Image crop;
          crop.w = w, crop.h = h;
          crop.px.resize(size_t(w) * h * 3);
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
              for (int32_t c = 0; c < 3; ++c) crop.at(x, y, c) = photo.at(x, y + 20, c);
          const Image im = Convert(crop, mode);
          Begin();
          SetImage(im);
          SetCpuCountOverride(n);
          const int32_t multi = n > 1 ? 1 : 0, bytes = im.Sixteen() ? 2 : 1;
          const RenderPoolScope pool(multi);
          for (const int32_t a : {5, 20, 2, 21}) ASSERT_TRUE(AllocArrayEx(a, w, h, 1, bytes, border));
          ASSERT_TRUE(GreyCopyThreads(20, -1, multi));
          ASSERT_TRUE(KfGreyCopyBands(5, multi));
          const std::string at = std::to_string(w) + " x " + std::to_string(h) + ", mode " + std::to_string(mode) +
                                 ", border " + std::to_string(border) + ", " + std::to_string(n) + " threads";
          ASSERT_EQ(std::memcmp(GetArrayPointer(5), GetArrayPointer(20), size_t(gArrayByteSize[5])), 0) << at;
          for (const auto& r : rects) {
            const int32_t mean = SobelEdgeThreads(5, 21, 0, r[0], r[1], r[2], r[3], multi);
            EXPECT_EQ(KfSobelEdgeBands(5, 2, r[0], r[1], r[2], r[3], multi), mean) << at;
            EXPECT_EQ(std::memcmp(GetArrayPointer(2), GetArrayPointer(21), size_t(gArrayByteSize[2])), 0) << at;
          }
        }
  SetCpuCountOverride(0);
}

// The grains drawn once a pixel (uniform and two-sided exponential) through
// each path that sharpens runs: the default final pass, Single Radius as an
// unsharp mask and the Adaptive worker, in 8 and 16 bits and grey, whole and
// in bands of 20 rows with a margin of 7, on 1, 3 and 8 threads.
TEST_F(KeenforgeRenderTest, GrainRendersKeepTheirPinnedBytes) {
  const Image odd = OddCrop(Photo());
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : {3, 11, 1}) {
    const Image im = Convert(odd, mode);
    for (const int32_t path : {0, 1, 2})
      for (const int32_t type : {0, 2})
        for (const int32_t n : {1, 3, 8})
          for (const bool banded : {false, true}) {
            Begin();
            if (path == 0) Set(0, 150);
            if (path == 1) Set(0, 150), Set(6, 0), Set(16, 100);
            if (path == 2) HeavyAdaptive();
            Set(40, 45), Set(29, type);
            const uint64_t h = banded ? BandedRenderHash(im, n, 20, 7) : HashOf(Render(im, n));
            if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(h), ++at % 4 ? " " : "\n");
            else {
              ASSERT_LT(at, std::size(kGrainPins));
              EXPECT_EQ(h, kGrainPins[at++]) << "mode " << mode << " path " << path << " grain type " << type << ", "
                                             << n << " threads" << (banded ? ", banded" : "");
            }
          }
  }
  if (!print) EXPECT_EQ(at, std::size(kGrainPins));
}

// A run's grain from the thread's table by draw is each pixel's own draw, and
// leaves the generator where the draws one by one leave it: both depths, the
// grains a table takes, amounts from the least to beyond the slider.
TEST_F(KeenforgeRenderTest, GrainTableGivesEachPixelsDraw) {
  for (const bool sixteen : {false, true})
    for (const int32_t type : {0, 2, 7})
      for (const int32_t grain : {1, 9, 45, 100, 400}) {
        Begin();
        Set(40, grain), Set(29, type);
        KfAmounts a;
        KfAmountsFromControls(gContext.valueCache, kKfRgb, sixteen, false, &a);
        ASSERT_TRUE(KfGrainTabled(a));
        std::vector<int32_t> table(kKfGrainDraws, kKfGrainUnset), ran(256), one(256);
        a.grainTable = table.data();
        uint32_t tabled = 77u + uint32_t(grain), drawn = tabled;
        KfAmounts plain = a;
        plain.grainTable = nullptr;
        // Enough runs that draws come again and are read back from the table.
        for (int32_t run = 0; run < 400; ++run) {
          KfGrainRun(a, &tabled, 256, ran.data());
          for (int32_t i = 0; i < 256; ++i) one[size_t(i)] = KfGrainOffset(plain, &drawn);
          ASSERT_EQ(ran, one) << (sixteen ? 16 : 8) << " bits, type " << type << ", grain " << grain << ", run " << run;
          ASSERT_EQ(tabled, drawn);
        }
      }
}

// The blurred chroma map on a tall picture (the rows the threads take in runs),
// chroma radii from a few taps to the longest kernel and the recursive blur,
// RGB and Lab in both depths: a preview pass (the map is kept; it and the
// output hashed) and a final pass in bands of 50 rows with a margin of 9. Every
// thread count gives the one-thread bytes.
TEST_F(KeenforgeRenderTest, ChromaMapsKeepTheirPinnedBytes) {
  const Image photo = Photo();
  Image tall;
  tall.w = 71, tall.h = 263;
  tall.px.resize(size_t(tall.w) * tall.h * 3);
  for (int32_t y = 0; y < tall.h; ++y)
    for (int32_t x = 0; x < tall.w; ++x)
      for (int32_t c = 0; c < 3; ++c) tall.at(x, y, c) = photo.at((x * 2 + y) % photo.w, (y * 3) % photo.h, c);
  const bool print = std::getenv("KF_PRINT_PINS") != nullptr;
  size_t at = 0;
  for (const int32_t mode : {3, 11, 9, 12}) {
    const Image im = Convert(tall, mode);
    for (const int32_t radius : {6, 20, 58, 75}) {
      for (const bool preview : {true, false}) {
        uint64_t first = 0;
        for (const int32_t n : {1, 3, 8}) {
          Begin();
          Set(0, 150), Set(81, 70), Set(82, radius);
          uint64_t h = 0;
          if (preview) {
            gContext.dialogShown = 1;
            AllocArray(12, 245, 2, 1, 4);
            h = HashOf(Render(im, n));
            const auto* map = static_cast<const uint8_t*>(GetArrayPointer(4));
            ASSERT_NE(map, nullptr);
            for (int64_t i = 0; i < gArrayByteSize[4]; ++i) h = (h ^ map[i]) * 1099511628211ull;
            gContext.dialogShown = 0;
          } else {
            h = BandedRenderHash(im, n, 50, 9);
          }
          if (n == 1) first = h;
          EXPECT_EQ(h, first) << "mode " << mode << " radius " << radius << ", " << n << " threads";
        }
        if (print) std::printf("0x%016llxull,%s", static_cast<unsigned long long>(first), ++at % 4 ? " " : "\n");
        else {
          ASSERT_LT(at, std::size(kChromaMapPins));
          EXPECT_EQ(first, kChromaMapPins[at++]) << "mode " << mode << " radius " << radius << (preview ? " preview" : "");
        }
      }
    }
  }
  if (!print) EXPECT_EQ(at, std::size(kChromaMapPins));
}

// The colour protection tables of a 16-bit preview: each entry the conversion
// of its hue, its saturation and the colour's lightness on the 8-bit scale, on
// 1 thread and on 7 (the three tables' 768 rows split unevenly).
TEST_F(KeenforgeRenderTest, ProtectionTablesHoldEachConversion) {
  const Image im = Convert(Photo(), 11);
  const int32_t colours[3] = {0x3060c0, 0x20a040, 0xe0d0f0};
  // Without and with the colour-noise step (its chroma step runs before the tables).
  for (const int32_t chroma : {0, 20})
    for (const int32_t n : {1, 7}) {
      Begin();
      Set(0, 150), Set(142, 60), Set(145, 40), Set(148, 30), Set(81, chroma ? 60 : 0), Set(82, chroma);
      for (int32_t i = 0; i < 3; ++i) Set(141 + 3 * i, colours[i]);
      gContext.dialogShown = 1;
      AllocArray(12, 245, 2, 1, 4);
      Render(im, n);
      gContext.dialogShown = 0;
      const int32_t depth = GetDepthMode();
      SetDepthMode(8);
      for (int32_t i = 0; i < 3; ++i) {
        const auto* table = static_cast<const uint8_t*>(GetArrayPointer(9 + i));
        ASSERT_NE(table, nullptr) << "table " << i;
        const int32_t c = colours[i];
        const int32_t L = RgbToHslComponentUncached(c & 255, (c >> 8) & 255, (c >> 16) & 255, 2);
        int32_t wrong = 0;
        for (int32_t sat = 0; sat < 256; ++sat)
          for (int32_t hue = 0; hue < 256; ++hue)
            for (int32_t plane = 0; plane < 3; ++plane)
              wrong += table[(size_t(sat) * 256 + hue) * 3 + plane] !=
                       std::clamp(HslToRgbComponentUncached(hue, sat, L, plane), 0, 255);
        EXPECT_EQ(wrong, 0) << "table " << i << ", " << n << " threads, chroma " << chroma;
      }
      SetDepthMode(depth);
    }
}
