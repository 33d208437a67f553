// Tintvane's render through the standalone framework variant: the defaults and
// Main Intensity -100 do nothing, identical bytes for any thread count and for
// the pool, 8 against 16 bits, the thumbnail path on array 41, abort, and the
// dialog-time marks (16-bit blown highlights, split lines).
#include "products/tintvane/render/tests/TvRenderHarness.h"
#include "products/tintvane/render/TvWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace tvtest;
using nvtest::Image;

namespace {

Image Photo() {
  Image im = nvtest::ReadPpm(VM_NV_PORTRAIT);
  if (im.w > 0) return im;
  // Without the portrait: a coloured pattern.
  im.w = 96, im.h = 64;
  im.px.resize(size_t(im.w) * im.h * 3);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      im.at(x, y, 0) = uint16_t((x * 255) / im.w);
      im.at(x, y, 1) = uint16_t((y * 255) / im.h);
      im.at(x, y, 2) = uint16_t(((x + y) * 7) % 256);
    }
  return im;
}

int32_t WorstDifference(const Image& a, const Image& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(int32_t(a.px[i]) - int32_t(b.px[i])));
  return worst;
}

using Values = std::vector<std::pair<int32_t, int32_t>>;

void Apply(const Values& values) {
  for (const auto& [k, v] : values) {
    if (k == -21) {
      SetArrayValue(21, 0, 0, 0, 20), SetArrayValue(21, 0, 3, 0, 30), SetArrayValue(21, 5, 2, 0, 15);
      SetArrayValue(21, 8, 1, 0, 10);
    } else {
      Set(k, v);
    }
  }
}

class TintvaneRenderTest : public ::testing::Test {
 protected:
  void SetUp() override { Begin(); }
};

TEST_F(TintvaneRenderTest, DefaultsAndMainIntensityMinus100DoNothing) {
  const Image photo = Photo();
  EXPECT_EQ(WorstDifference(RenderTv(photo, 3), photo), 0);
  EXPECT_EQ(GetArrayPointer(73), nullptr);
  HeavySetup();
  Set(110, 0);
  Set(21, 0), Set(30, 0), Set(121, 0);  // the later passes run on their own
  Set(101, -100);
  EXPECT_EQ(WorstDifference(RenderTv(photo, 3), photo), 0);
}

TEST_F(TintvaneRenderTest, EveryThreadCountAndThePoolGiveTheSameBytes) {
  for (const bool sixteen : {false, true}) {
    Begin();
    HeavySetup();
    const Image photo = sixteen ? nvtest::To16(Photo()) : Photo();
    const Image one = RenderTv(photo, 1);
    EXPECT_GT(WorstDifference(one, photo), 0);
    for (const int32_t n : {2, 3, 8}) EXPECT_EQ(WorstDifference(RenderTv(photo, n), one), 0) << n << " threads";
    EXPECT_EQ(WorstDifference(RenderTv(photo, 4, true), one), 0) << "pool";
    // Random grain (size below 20) alone in the main pass.
    Begin();
    Set(70, 120), Set(71, 0), Set(134, 100);
    const Image grain1 = RenderTv(photo, 1);
    EXPECT_GT(WorstDifference(grain1, photo), 0);
    EXPECT_EQ(WorstDifference(RenderTv(photo, 5), grain1), 0) << "grain, 5 threads";
  }
}

TEST_F(TintvaneRenderTest, ThumbnailModeRendersArray41OnThePool) {
  HeavySetup();
  Set(110, 0);  // the frame's bands move in thumbnails
  const Image photo = Photo();
  const Image full = RenderTv(photo, 3);
  nvtest::SetImage(photo);
  ASSERT_TRUE(CopyArray(kArrayFullSource, 41));
  SetCpuCountOverride(3);
  CreateWorkerPool();
  Set(329, 0);
  gThumbnailMode = 1;
  EXPECT_EQ(TintvaneRender(&gContext), 1);
  gThumbnailMode = 0;
  DestroyWorkerPool();
  SetCpuCountOverride(0);
  int32_t worst = 0;
  for (int32_t y = 0; y < photo.h; ++y)
    for (int32_t x = 0; x < photo.w; ++x)
      for (int32_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(GetArrayValue(41, x, y, c) - full.at(x, y, c)));
  EXPECT_EQ(worst, 0);
}

TEST_F(TintvaneRenderTest, TinyImagesRenderWithoutFault) {
  HeavySetup();
  for (const auto& size : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{6, 5}}) {
    Begin();
    HeavySetup();
    Image im;
    im.w = size.first, im.h = size.second;
    im.px.assign(size_t(im.w) * im.h * 3, 100);
    const Image out = RenderTv(im, 4);
    EXPECT_EQ(out.px.size(), im.px.size());
  }
}

TEST_F(TintvaneRenderTest, EscapeStopsAtOnceAndWritesNothingAfter) {
  const Image photo = Photo();
  SetCpuCountOverride(1);
  Set(329, 1);
  Set(19, 40), Set(20, 30);
  nvtest::SetImage(photo);
  gContext.dialogShown = 1;
  QueueKeys(5);
  TintvaneRender(&gContext);
  EXPECT_EQ(gAbortWorkers.load(), 1);
  const Image out = nvtest::Result(photo);
  int32_t firstUntouched = -1;
  for (int32_t y = 0; y < photo.h; ++y) {
    bool same = true;
    for (int32_t x = 0; x < photo.w; ++x)
      for (int32_t c = 0; c < 3; ++c) same = same && out.at(x, y, c) == photo.at(x, y, c);
    if (same && firstUntouched < 0) firstUntouched = y;
    if (firstUntouched >= 0) EXPECT_TRUE(same) << "row " << y << " was written after the abort";
  }
  EXPECT_GT(firstUntouched, 0);
  SetCpuCountOverride(0);
}

// With all three passes on, Esc in the main pass stops the paper and
// diffusion passes too: the later passes write the result, so nothing is.
// One thread: thread 0 alone reads the keys, and with others beside it the
// rows it gets in the main pass (and so the keys it reads there) vary.
TEST_F(TintvaneRenderTest, EscapeInTheMainPassOfThreeLeavesTheOutputUntouched) {
  const Image photo = Photo();
  HeavySetup();
  SetCpuCountOverride(1);
  Set(329, 0);
  nvtest::SetImage(photo);
  gContext.dialogShown = 1;
  QueueKeys(2);
  TintvaneRender(&gContext);
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
  EXPECT_EQ(gAbortWorkers.load(), 1);
  EXPECT_EQ(WorstDifference(nvtest::Result(photo), photo), 0);
}

// On several threads the rows each thread takes vary with the schedule, so
// only what holds on any schedule is checked. Thread 0 starts every pass on
// its first row, so it reads at least one key per pass and these Escs are
// always seen. Every row is then either untouched or wholly the finished
// row, and nothing changes once the render has answered.
TEST_F(TintvaneRenderTest, EscapeOnSeveralThreadsLeavesWholeRowsAndNothingAfter) {
  const Image photo = Photo();
  struct Case {
    bool heavy;
    int32_t keys;
    bool pool;
  };
  for (const Case& k : {Case{false, 0, false}, Case{false, 0, true}, Case{true, 0, false}, Case{true, 2, false},
                        Case{true, 2, true}}) {
    SCOPED_TRACE(testing::Message() << (k.heavy ? "three passes" : "one pass") << ", " << k.keys << " keys"
                                    << (k.pool ? ", pool" : ""));
    Begin();
    if (k.heavy) HeavySetup();
    else Set(19, 40), Set(20, 30);
    const Image full = RenderTv(photo, 4);
    SetCpuCountOverride(4);
    Set(329, 0);
    if (k.pool) CreateWorkerPool();
    nvtest::SetImage(photo);
    gContext.dialogShown = 1;
    QueueKeys(k.keys);
    TintvaneRender(&gContext);
    gContext.dialogShown = 0;
    if (k.pool) DestroyWorkerPool();
    SetCpuCountOverride(0);
    EXPECT_EQ(gAbortWorkers.load(), 1);
    const Image out = nvtest::Result(photo);
    Sleep(50);
    EXPECT_EQ(WorstDifference(nvtest::Result(photo), out), 0) << "written after the render answered";
    int32_t written = 0;
    for (int32_t y = 0; y < photo.h; ++y) {
      bool untouched = true, finished = true;
      for (int32_t x = 0; x < photo.w; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          untouched = untouched && out.at(x, y, c) == photo.at(x, y, c);
          finished = finished && out.at(x, y, c) == full.at(x, y, c);
        }
      EXPECT_TRUE(untouched || finished) << "row " << y << " is half written";
      written += !untouched;
    }
    EXPECT_LT(written, photo.h);
    // Esc in the main pass of three: the later passes write the result.
    if (k.heavy && k.keys == 0) {
      EXPECT_EQ(written, 0);
    }
  }
}

}  // namespace

namespace {
// Each stage family alone in 8 and in 16 bits, the 16-bit image made from the
// 8-bit one and read back as a host converts (x 32768 / 255 rounded, and back).
// The 8-bit tables and forms truncate at every step where the 16-bit ones keep
// 128 times finer steps: each curve bend, the intensity mix and the tone look-up
// each lose up to one 8-bit step, so chains of them sit up to two steps apart
// on average (the 8-bit result the darker), and every family on at once adds
// these up to about nine; the integer HSL forms of 8 bits
// against the double form of 16 bits set the false colour's worst pixel. The
// Gaussian draws have a form per depth (the second variate's fixed 20 is 20
// 8-bit steps in 8 bits and a sixth of one in 16), so random grain agrees on
// average, not per pixel. The bounds are the measured ones, rounded up.
TEST_F(TintvaneRenderTest, EightAndSixteenBitsAgreePerStage) {
  struct Case {
    const char* name;
    Values values;
    int32_t worst;
    double mean;
  };
  const Case cases[] = {
      {"curve bends", {{19, 20}, {20, 30}, {25, 20}}, 5, 2.2},
      {"contrast colours", {{44, 40}, {45, 20}}, 5, 1.5},
      {"saturation curve", {{81, 30}, {82, 20}}, 6, 1.0},
      {"selective colour", {{-21, 0}}, 9, 1.4},
      {"summer colour", {{132, 30}, {34, -10}}, 2, 0.6},
      {"colour warmth", {{54, 40}}, 2, 0.5},
      {"polarizer", {{24, 60}, {56, 20}}, 5, 1.0},
      {"false colour 2", {{50, 30}, {270, 2}}, 12, 0.9},
      {"false colour 1", {{50, 30}, {270, 1}}, 2, 0.5},
      {"Grad", {{77, 70}, {76, 6}, {166, 30}, {263, 40}, {242, 20}}, 7, 2.0},
      {"ND-Grad", {{184, -60}, {185, 30}, {227, 2}}, 4, 1.0},
      {"paper", {{21, 60}, {23, 20}}, 7, 2.1},
      {"diffusion", {{30, 50}, {31, 8}, {3, 40}}, 4, 1.4},
      {"glow", {{121, 60}, {122, 10}, {235, 20}}, 4, 1.3},
      {"vignette", {{28, 70}, {95, -40}}, 3, 0.8},
      {"shaped frame", {{110, 100}, {283, 6}, {281, 40}, {264, 40}, {271, 20}, {272, 30}, {279, 9}, {282, 10}}, 2, 0.3},
      {"fades", {{20, 60}, {101, -30}, {203, 20}, {205, 10}}, 9, 2.5},
      {"random grain", {{70, 120}, {71, 0}, {134, 100}}, 40, 4.0},
      {"textured grain", {{70, 80}, {71, 6}, {134, 50}, {72, 20}, {74, 10}}, 18, 1.6},
      // Every family but grain: the truncations add up, stage after stage.
      {"all but grain",
       {{19, 20}, {20, 30}, {25, 20}, {44, 40}, {45, 20}, {81, 30}, {82, 20}, {-21, 0}, {132, 30}, {34, -10},
        {54, 40}, {24, 60}, {56, 20}, {50, 30}, {270, 2}, {77, 70}, {76, 6}, {166, 30}, {263, 40}, {242, 20},
        {184, -60}, {185, 30}, {227, 2}, {21, 60}, {23, 20}, {30, 50}, {31, 8}, {3, 40}, {121, 60}, {122, 10},
        {235, 20}, {28, 70}, {95, -40}, {110, 100}, {283, 6}, {281, 40}, {264, 40}, {271, 20}, {272, 30},
        {279, 9}, {282, 10}, {101, -10}, {203, 20}, {205, 10}},
       50, 9.6},
  };
  const Image photo = Photo();
  Image photo16 = photo;
  photo16.sixteen = true;
  for (auto& q : photo16.px) q = uint16_t((q * 32768 + 127) / 255);
  std::printf("%-18s %6s %7s %7s\n", "8 v 16 bits", "worst", "mean", "signed");
  for (const Case& c : cases) {
    Image out[2];
    for (int32_t d = 0; d < 2; ++d) {
      Begin();
      Apply(c.values);
      out[d] = RenderTv(d ? photo16 : photo, 3);
    }
    EXPECT_GT(WorstDifference(out[0], photo), 0) << c.name << ": nothing changed";
    int64_t sum = 0, signedSum = 0;
    int32_t worst = 0;
    for (size_t i = 0; i < out[0].px.size(); ++i) {
      const int32_t dd = (int32_t(out[1].px[i]) * 255 + 16384) / 32768 - int32_t(out[0].px[i]);
      sum += std::abs(dd), signedSum += dd, worst = std::max(worst, std::abs(dd));
    }
    const double n = double(out[0].px.size());
    std::printf("%-18s %6d %7.3f %7.3f\n", c.name, worst, sum / n, signedSum / n);
    EXPECT_LE(worst, c.worst) << c.name;
    EXPECT_LE(sum / n, c.mean) << c.name;
  }
}
}  // namespace

namespace {
// While the dialog is up: 16-bit blown highlights marked 0 / 32640 by column
// parity where all three channels crossed 32640, and the split line of Split
// View 6 (horizontal) and 2 (vertical), none for Split View 1.
Image DialogRender(const Image& im, std::initializer_list<std::pair<int32_t, int32_t>> values) {
  Begin();
  for (const auto& [k, v] : values) Set(k, v);
  SetCpuCountOverride(2);
  nvtest::SetImage(im);
  gContext.dialogShown = 1;
  TintvaneRender(&gContext);
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
  return nvtest::Result(im);
}

Image BrightChart16() {
  Image im;
  im.w = 40, im.h = 31, im.sixteen = true;
  im.px.resize(size_t(im.w) * im.h * 3);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      im.at(x, y, 0) = uint16_t(31000 + x * 40);
      im.at(x, y, 1) = uint16_t(31000 + y * 50);
      im.at(x, y, 2) = uint16_t(x % 7 == 0 ? 9000 : 31500 + (x + y) * 15);
    }
  return im;
}

TEST_F(TintvaneRenderTest, SixteenBitBlownHighlightsAndSplitLines) {
  const Image im = BrightChart16();
  const std::initializer_list<std::pair<int32_t, int32_t>> bright = {{19, 100}, {20, 100}};
  const Image plain = DialogRender(im, bright);
  const Image marked = DialogRender(im, {{19, 100}, {20, 100}, {316, 1}});
  int32_t count = 0, crossedOne = 0;
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      bool below = true, above = true, any = false;
      for (int32_t c = 0; c < 3; ++c) {
        below = below && im.at(x, y, c) < 32640;
        above = above && plain.at(x, y, c) >= 32640;
        any = any || plain.at(x, y, c) >= 32640;
      }
      const bool blown = below && above;
      count += blown, crossedOne += below && any && !above;
      for (int32_t c = 0; c < 3; ++c)
        ASSERT_EQ(marked.at(x, y, c), blown ? (x % 2 ? 0 : 32640) : plain.at(x, y, c)) << x << "," << y;
    }
  EXPECT_GT(count, 20);
  EXPECT_GT(crossedOne, 0);  // pixels with one or two channels past 32640 stay as rendered

  const Image none = DialogRender(im, {{39, 1}});
  const Image across = DialogRender(im, {{39, 6}});
  const Image down = DialogRender(im, {{39, 2}});
  auto line = [&](const Image& out, bool horizontal) {
    const int32_t n = horizontal ? im.w : im.h;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = horizontal ? i : im.w / 2, y = horizontal ? im.h / 2 : i;
      for (int32_t c = 0; c < 3; ++c)
        if (out.at(x, y, c) != (i % 2 ? 32640 : 0)) return false;
    }
    return true;
  };
  EXPECT_TRUE(line(across, true));
  EXPECT_FALSE(line(across, false));
  EXPECT_TRUE(line(down, false));
  EXPECT_FALSE(line(down, true));
  EXPECT_FALSE(line(none, true));
  EXPECT_FALSE(line(none, false));
}
}  // namespace

namespace {
// The final pass in row bands, as a host that bands it delivers them: each
// band's memory starts at its render area, the pass geometry stays the whole
// image's.
Image RenderBands(const Image& im, int32_t band, int32_t threads) {
  SetCpuCountOverride(threads);
  Set(329, threads > 1 ? 0 : 1);
  nvtest::SetImage(im);
  gContext.bandedFlag = 1;
  auto* in0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
  auto* out0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullResult));
  for (int32_t top = 0; top < im.h; top += band) {
    gContext.renderTop = top;
    gContext.renderBottom = std::min(im.h, top + band);
    gStuff->inData = in0 + ptrdiff_t(top) * gContext.sourceRowBytes;
    gStuff->outData = out0 + ptrdiff_t(top) * gContext.targetRowBytes;
    TintvaneRender(&gContext);
  }
  gStuff->inData = in0, gStuff->outData = out0;
  gContext.bandedFlag = 0;
  SetCpuCountOverride(0);
  return nvtest::Result(im);
}


Image Rows(const Image& im, int32_t top, int32_t bottom) {
  Image out = im;
  out.h = bottom - top;
  out.px.assign(im.px.begin() + ptrdiff_t(top) * im.w * 3, im.px.begin() + ptrdiff_t(bottom) * im.w * 3);
  return out;
}

// Bands of the final pass. Per-pixel stages and those placed by the pass
// geometry (curves, selective colour, FX1, Grad, vignette, the rectangular
// frame, random grain drawn by image row, the circular mask, the fades) give
// the bytes of one pass for any band height and thread count. The blurs and
// the percentile stretches are measured over the render area, so there each
// band's work is its own, the same on any thread count: diffusion, glow and
// paper give exactly the bytes of the band rendered alone (sized by the whole
// image); textured grain (its noise follows the image rows) and the shaped
// frame (its place follows the whole pass) have no such twin. The plug-in
// renders its final pass in one band.
TEST_F(TintvaneRenderTest, BandsOfTheFinalPass) {
  enum Kind { kPerPixel, kAlone, kOwn };
  struct Case {
    const char* name;
    Values values;
    Kind kind;
  };
  const Case cases[] = {
      {"curves", {{19, 20}, {20, 30}, {25, 20}, {-21, 0}}, kPerPixel},
      {"selective and FX1", {{44, 40}, {45, 20}, {81, 30}, {82, 20}, {54, 40}, {24, 60}, {56, 20}}, kPerPixel},
      {"circular Grad", {{77, 70}, {76, 6}, {166, 30}, {263, 40}, {242, 20}}, kPerPixel},
      {"vignette", {{28, 70}, {95, -40}}, kPerPixel},
      {"rectangular frame", {{110, 100}, {264, 40}, {271, 20}, {272, 30}}, kPerPixel},
      {"random grain", {{70, 120}, {71, 0}, {134, 100}}, kPerPixel},
      {"circular mask", {{19, 40}, {20, 60}, {1, 4}}, kPerPixel},
      {"fades", {{19, 40}, {101, -10}, {203, 20}, {205, 10}}, kPerPixel},
      {"textured grain", {{70, 80}, {71, 6}, {134, 50}, {72, 20}, {74, 10}}, kOwn},
      {"diffusion", {{30, 50}, {31, 8}, {3, 40}}, kAlone},
      {"glow", {{121, 60}, {122, 10}, {235, 20}}, kAlone},
      {"paper", {{21, 60}, {23, 20}}, kAlone},
      {"shaped frame", {{110, 100}, {283, 6}, {281, 40}, {264, 40}, {279, 9}, {282, 10}}, kOwn},
  };
  const Image photo = Photo();
  for (const Case& c : cases) {
    Begin();
    Apply(c.values);
    const Image whole = RenderTv(photo, 1);
    EXPECT_GT(WorstDifference(whole, photo), 0) << c.name << ": nothing changed";
    if (c.kind == kPerPixel) {
      for (const auto& [band, threads] : {std::pair{17, 1}, {17, 4}, {1, 3}, {40, 16}}) {
        Begin();
        Apply(c.values);
        EXPECT_EQ(WorstDifference(RenderBands(photo, band, threads), whole), 0)
            << c.name << ", bands of " << band << " on " << threads << " threads";
      }
      continue;
    }
    constexpr int32_t kBand = 23;
    Begin();
    Apply(c.values);
    const Image banded = RenderBands(photo, kBand, 3);
    EXPECT_GT(WorstDifference(banded, whole), 0) << c.name << ": bands alike one pass";
    Begin();
    Apply(c.values);
    EXPECT_EQ(WorstDifference(RenderBands(photo, kBand, 16), banded), 0) << c.name << ", 16 threads";
    if (c.kind == kOwn) continue;
    for (int32_t top = 0; top < photo.h; top += kBand) {
      const int32_t bottom = std::min(photo.h, top + kBand);
      Begin();
      Apply(c.values);
      const Image alone = Rows(photo, top, bottom);
      SetCpuCountOverride(2);
      Set(329, 0);
      nvtest::SetImage(alone);
      gContext.hostImageWidth = photo.w, gContext.hostImageHeight = photo.h;
      TintvaneRender(&gContext);
      SetCpuCountOverride(0);
      EXPECT_EQ(WorstDifference(nvtest::Result(alone), Rows(banded, top, bottom)), 0)
          << c.name << ", band at row " << top;
    }
  }
  // The circular mask does shape its case.
  Begin();
  Apply({{19, 40}, {20, 60}});
  const Image unmasked = RenderTv(photo, 1);
  Begin();
  Apply({{19, 40}, {20, 60}, {1, 4}});
  EXPECT_GT(WorstDifference(RenderTv(photo, 1), unmasked), 20);
}
}  // namespace

// The tone table's row kernels against a plain look-up: every length around
// their eight- and four-value steps, apart and in place; the pixel forms leave
// the samples past the colour ones alone.
TEST(TintvaneToneRows, KernelsAreAPlainLookUp) {
  std::vector<uint8_t> t8(256);
  std::vector<uint16_t> t16(65536);
  for (int32_t i = 0; i < 256; ++i) t8[size_t(i)] = uint8_t((i * 37 + 11) & 255);
  for (int32_t i = 0; i < 65536; ++i) t16[size_t(i)] = uint16_t((i * 40503u + 7) & 0xffff);
  for (int32_t count = 0; count < 20; ++count) {
    std::vector<uint8_t> in8(size_t(count) + 1), out8(size_t(count) + 1, 0xA5);
    std::vector<uint16_t> in16(size_t(count) + 1), out16(size_t(count) + 1, 0xA5A5);
    for (int32_t i = 0; i < count; ++i) in8[size_t(i)] = uint8_t(i * 29 + 3), in16[size_t(i)] = uint16_t(i * 3001 + 5);
    tvw::ToneRow8(in8.data(), out8.data(), count, t8.data());
    tvw::ToneRow16(in16.data(), out16.data(), count, t16.data());
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(out8[size_t(i)], t8[in8[size_t(i)]]) << count << " " << i;
      EXPECT_EQ(out16[size_t(i)], t16[in16[size_t(i)]]) << count << " " << i;
    }
    EXPECT_EQ(out8[size_t(count)], 0xA5) << count;
    EXPECT_EQ(out16[size_t(count)], 0xA5A5) << count;
    std::vector<uint8_t> same8 = in8;
    std::vector<uint16_t> same16 = in16;
    tvw::ToneRow8(same8.data(), same8.data(), count, t8.data());
    tvw::ToneRow16(same16.data(), same16.data(), count, t16.data());
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(same8[size_t(i)], t8[in8[size_t(i)]]) << "in place " << count;
      EXPECT_EQ(same16[size_t(i)], t16[in16[size_t(i)]]) << "in place " << count;
    }
  }
  const uint8_t px8[] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t o8[] = {0, 0, 0, 99, 0, 0, 0, 98};
  tvw::ToneRowPlanes8(px8, 4, o8, 4, 2, t8.data());
  EXPECT_EQ(std::vector<uint8_t>(o8, o8 + 8),
            (std::vector<uint8_t>{t8[1], t8[2], t8[3], 99, t8[5], t8[6], t8[7], 98}));
  const uint16_t px16[] = {100, 200, 300, 40000, 50000, 60000};
  uint16_t o16[] = {0, 0, 0, 7, 0, 0, 0, 9};
  tvw::ToneRowPlanes16(px16, 3, o16, 4, 2, t16.data());
  EXPECT_EQ(std::vector<uint16_t>(o16, o16 + 8),
            (std::vector<uint16_t>{t16[100], t16[200], t16[300], 7, t16[40000], t16[50000], t16[60000], 9}));
}

// A tone-only render is its first table, clamped, on every sample, stored
// 16-bit samples past full scale included (they read the table's last entry).
TEST_F(TintvaneRenderTest, AToneOnlyRenderIsItsTableOnEverySample) {
  for (bool sixteen : {false, true})
    for (int32_t threads : {1, 3}) {
      Begin();
      Set(19, 20), Set(20, 30), Set(25, 20);
      Image photo = Photo();
      if (sixteen) photo = nvtest::To16(photo);
      SetCpuCountOverride(threads);
      Set(329, threads > 1 ? 0 : 1);
      nvtest::SetImage(photo);
      if (sixteen) {
        // A few samples beyond full scale, as outside data may hold.
        auto* p = static_cast<uint16_t*>(GetArrayPointer(kArrayFullSource));
        for (int32_t i = 0; i < 40; ++i) p[i * 7] = uint16_t(32769 + i * 800);
        photo.px.assign(p, p + photo.px.size());
      }
      TintvaneRender(&gContext);
      SetCpuCountOverride(0);
      const int32_t full = sixteen ? 32768 : 255;
      ASSERT_EQ(GetArrayDim(73, 0), full + 1);
      const Image out = nvtest::Result(photo);
      int32_t wrong = 0, changed = 0;
      for (size_t i = 0; i < photo.px.size(); ++i) {
        const int32_t want = std::clamp(GetArrayValue(73, std::min<int32_t>(photo.px[i], full), 0, 0), 0, full);
        wrong += out.px[i] != want;
        changed += out.px[i] != photo.px[i];
      }
      EXPECT_EQ(wrong, 0) << sixteen << " " << threads;
      EXPECT_GT(changed, 0) << sixteen;
    }
}
