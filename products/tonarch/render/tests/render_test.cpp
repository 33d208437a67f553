// Tonarch's render through the standalone framework variant on synthetic RGB
// images in 8 and 16 bits: what each contrast kind changes, the caches of the
// three results, abort, and the same bytes for any thread count.
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "products/noirvane/render/Equalize.h"
#include "products/tonarch/render/TonarchRender.h"
#include "products/tonarch/render/tests/TrRenderHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <utility>
#include <vector>

// The product's module state holds it; here the render runs alone.
int32_t gTonarchHostMask = 0;

namespace {

using namespace trtest;

// Soft gradients with a bright disc, a dark bar and fine texture: local
// contrast, flat areas and both tails of the histogram.
Image Synthetic(int32_t mode, bool lowBits = true, bool noisy = true, int32_t w = 72, int32_t h = 54) {
  Image im;
  im.w = w, im.h = h, im.mode = mode;
  im.px.resize(size_t(w) * h * 3);
  uint32_t state = 7;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      state = state * 1103515245u + 12345u;
      const int32_t noise = noisy ? int32_t((state >> 16) % 9) - 4 : 0;
      const int32_t dx = x - w / 3, dy = y - h / 2;
      int32_t base = 60 + x * 110 / w + y * 40 / h + noise;
      if (dx * dx + dy * dy < (h / 4) * (h / 4)) base = 235 + noise / 2;
      if (x > 2 * w / 3 && x < 2 * w / 3 + 6) base = 12 + noise;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = std::clamp(base + (c - 1) * (20 - x % 23), 0, 255);
        im.at(x, y, c) = uint16_t(mode > 9 ? std::min(32768, v * 128 + (lowBits ? (x * 5 + y * 3 + c) % 128 : 0)) : v);
      }
    }
  return im;
}

// Every stage at once: the range pass with a varying radius, Boost, Local
// Shadows, Edges and Surface mixing, both tone tables, the contrast curve,
// polarize, colour and tonal masks, saturation, its mask and fade.
void Heavy() {
  Set(19, 0), Set(36, 1), Set(38, 1), Set(34, 70), Set(32, 30), Set(33, -20), Set(35, 80);
  Set(25, 40), Set(22, 60), Set(20, 150), Set(21, 160);
  Set(10, 200), Set(12, 80), Set(14, 30), Set(15, 40), Set(16, 60);
  Set(74, 3), Set(76, 4), Set(78, 1), Set(70, 60), Set(71, 40), Set(72, 30);
  Set(46, 80), Set(40, 30), Set(44, -20), Set(41, 10), Set(42, 40), Set(43, 20);
  Set(51, 40), Set(60, 30), Set(62, 40), Set(59, 40), Set(54, 2), Set(58, 20), Set(64, 10);
}

Image Render(const Image& im, int32_t threads) {
  SetCpuCountOverride(threads);
  Set(219, threads > 1 ? 0 : 1);
  // The pass geometry of the whole image, as the dialog's full-size preview has it.
  const int32_t dialog = gContext.dialogShown;
  gContext.dialogShown = 0;
  Load(im);
  gContext.dialogShown = dialog;
  TonarchRender(&gContext);
  SetCpuCountOverride(0);
  return Result(im);
}

template <typename Setup>
Image RenderWith(const Image& im, Setup setup, int32_t threads = 4, bool dialog = false) {
  Fresh(dialog);
  setup();
  return Render(im, threads);
}

int32_t Worst(const Image& a, const Image& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(int32_t(a.px[i]) - int32_t(b.px[i])));
  return worst;
}

// Sum of |pixel - mean of its 3 x 3 neighbourhood| over the green channel: the local contrast.
int64_t LocalContrast(const Image& im) {
  int64_t sum = 0;
  for (int32_t y = 1; y + 1 < im.h; ++y)
    for (int32_t x = 1; x + 1 < im.w; ++x) {
      int32_t m = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) m += im.at(x + dx, y + dy, 1);
      sum += std::abs(9 * im.at(x, y, 1) - m);
    }
  return sum;
}

const auto kNothing = [] {};

// FNV-1a over a picture's samples.
uint64_t PixelHash(const Image& im) {
  uint64_t h = 1469598103934665603ull;
  for (const uint16_t v : im.px) h = (h ^ v) * 1099511628211ull;
  return h;
}

TEST(TonarchRender, EveryThreadCountGivesTheSameBytes) {
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode);
    for (const bool heavy : {false, true}) {
      auto setup = [heavy] {
        if (heavy) Heavy();
      };
      const Image one = RenderWith(im, setup, 1);
      EXPECT_GT(Worst(one, im), 0) << "mode " << mode << (heavy ? " heavy" : " defaults") << ": nothing changed";
      for (const int32_t n : {2, 3, 16, 17}) {
        EXPECT_EQ(Worst(RenderWith(im, setup, n), one), 0) << "mode " << mode << (heavy ? " heavy" : " defaults")
                                                           << ", " << n << " threads";
        EXPECT_EQ(TonarchLastThreadCount(), std::min(n, 16));
      }
    }
  }
}

// The bytes of the render, pinned: speed work on the passes must keep every one.
// (A 64-bit FNV-1a hash of the result's samples; defaults, the heavy setting
// and the sliding Adaptive pass, at 8 and 16 bits, on 1 and 16 threads.)
TEST(TonarchRender, BytesArePinned) {
  struct Pin {
    int32_t mode, setup;
    uint64_t hash;
  };
  const Pin pins[] = {{3, 0, 5945009387401160195ull},   {3, 1, 12937929898294744749ull}, {3, 2, 3779087783496848671ull},
                      {11, 0, 6665622277664204973ull}, {11, 1, 9980371645680532662ull}, {11, 2, 16456463835235360971ull}};
  for (const Pin& pin : pins) {
    const Image im = Synthetic(pin.mode, true, true, 160, 120);
    const auto setup = [&pin] {
      if (pin.setup == 1) Heavy();
      if (pin.setup == 2) Set(36, 1), Set(19, 0), Set(71, 60), Set(42, 30);
    };
    for (const int32_t threads : {1, 16}) {
      const Image out = RenderWith(im, setup, threads);
      uint64_t h = 1469598103934665603ull;
      for (const uint16_t v : out.px) h = (h ^ v) * 1099511628211ull;
      EXPECT_EQ(h, pin.hash) << "mode " << pin.mode << ", setup " << pin.setup << ", " << threads << " threads";
    }
  }
}

// The passes of a render share one pool: its threads start once per render
// (a thread start costs milliseconds under Wine), and the bytes stay those of
// one thread.
int32_t gThreadStarts = 0;
HANDLE CountedCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  ++gThreadStarts;
  return CreateThread(nullptr, 0, start, parameter, flags, nullptr);
}

TEST(TonarchRender, AFullRenderStartsItsThreadsOnce) {
  const Image im = Synthetic(3);
  const Image one = RenderWith(im, Heavy, 1);
  SetThreadCreateHook(CountedCreate);
  gThreadStarts = 0;
  const Image four = RenderWith(im, Heavy, 4);
  // The pool's 3 threads are all: the framework's blurs and edge maps run on it.
  const int32_t pool = gThreadStarts;
  SetThreadCreateHook(nullptr);
  EXPECT_EQ(Worst(four, one), 0);
  EXPECT_EQ(TonarchLastThreadCount(), 4);
  // The pool stays for the next render, which starts none, until the run's end ends it.
  EXPECT_TRUE(WorkerPoolReady());
  SetThreadCreateHook(CountedCreate);
  gThreadStarts = 0;
  const Image again = RenderWith(im, Heavy, 4);
  const int32_t secondRender = gThreadStarts;
  SetThreadCreateHook(nullptr);
  EXPECT_EQ(Worst(again, one), 0);
  EXPECT_EQ(secondRender, 0);
  DestroyWorkerPool();
  EXPECT_FALSE(WorkerPoolReady());
  // The dialog's pool is used as it is.
  SetCpuCountOverride(4);
  CreateWorkerPool();
  SetThreadCreateHook(CountedCreate);
  gThreadStarts = 0;
  const Image kept = RenderWith(im, Heavy, 4);
  const int32_t withDialogPool = gThreadStarts;
  SetThreadCreateHook(nullptr);
  EXPECT_TRUE(WorkerPoolReady());
  DestroyWorkerPool();
  SetCpuCountOverride(0);
  EXPECT_EQ(Worst(kept, one), 0);
  EXPECT_EQ(pool, 3);
  EXPECT_EQ(withDialogPool, 0);
  RecordProperty("thread_starts", pool);
}

// Global Contrast, or a contrast mode at intensity 0, copies the luminance into
// the mix: only the global steps act, and without them the colour rebuilt from
// the luminance stays within rounding of the input.
TEST(TonarchRender, WithoutLocalContrastOnlyTheGlobalStepsAct) {
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode);
    const int32_t k = mode > 9 ? 128 : 1;
    const Image global = RenderWith(im, [] { Set(0, 2), Set(59, 0); });
    EXPECT_LE(Worst(global, im), 2 * k) << mode;
    for (const auto& [ctl, m] : {std::pair{18, 3}, {37, 4}, {29, 5}}) {
      const int32_t c = ctl, md = m;
      EXPECT_EQ(Worst(RenderWith(im, [c, md] { Set(0, md), Set(c, 0), Set(59, 0); }), global), 0) << "mode " << md;
    }
    const Image shares0 = RenderWith(im, [] { Set(70, 0), Set(71, 0), Set(72, 0), Set(59, 0); });
    EXPECT_EQ(Worst(shares0, global), 0);
  }
}

// Each contrast kind on its own raises the local contrast over the global-only
// render, and each of its controls reaches the result.
TEST(TonarchRender, EachContrastKindChangesTheResult) {
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode);
    const Image global = RenderWith(im, [] { Set(0, 2); });
    struct Kind {
      int32_t mode, intensity, control, value;
    };
    for (const Kind kind : {Kind{3, 18, 12, 100}, Kind{4, 37, 31, 100}, Kind{5, 29, 20, 200}, Kind{4, 37, 19, 0}}) {
      const Image on = RenderWith(im, [kind] { Set(0, kind.mode), Set(kind.intensity, 100); });
      EXPECT_GT(Worst(on, global), 0) << "mode " << kind.mode;
      EXPECT_GT(LocalContrast(on), LocalContrast(global)) << "mode " << kind.mode;
      const Image changed =
          RenderWith(im, [kind] { Set(0, kind.mode), Set(kind.intensity, 100), Set(kind.control, kind.value); });
      EXPECT_GT(Worst(changed, on), 0) << "mode " << kind.mode << " control " << kind.control;
    }
  }
}

// 8 and 16 bits agree within a few 8-bit steps on the same picture (16-bit
// samples exactly 128 times the 8-bit ones) for the global steps, the Dynamic
// and the Local result. (The Adaptive result stretches each pixel's envelope
// to nearly the whole range, so a sub-step envelope of a 16-bit flat area is
// amplified: no agreement is expected there.)
TEST(TonarchRender, EightAndSixteenBitsAgree) {
  const Image im8 = Synthetic(3, false, false, 200, 150), im16 = Synthetic(11, false, false, 200, 150);
  struct Kind {
    int32_t mode, intensity;
  };
  for (const Kind kind : {Kind{2, 0}, Kind{3, 18}, Kind{5, 29}}) {
    for (const bool curves : {false, true}) {
      auto setup = [kind, curves] {
        Set(0, kind.mode);
        if (kind.intensity) Set(kind.intensity, 100);
        if (curves) Set(40, 40), Set(44, 30), Set(42, 30), Set(59, 30);
        // Brighten's 8-bit curve merges levels that the 16-bit one keeps apart,
        // and the small tiles of the equalisation amplify that: not with Dynamic.
        if (curves && kind.mode != 3) Set(46, 60);
      };
      const Image a = RenderWith(im8, setup), b = RenderWith(im16, setup);
      int64_t sum = 0;
      int32_t worst = 0;
      for (size_t i = 0; i < a.px.size(); ++i) {
        const int32_t d = std::abs(int32_t(a.px[i]) - int32_t(b.px[i]) / 128);
        sum += d, worst = std::max(worst, d);
      }
      EXPECT_LE(double(sum) / double(a.px.size()), curves ? 2.5 : 1.5) << "mode " << kind.mode << (curves ? " with curves" : "");
      EXPECT_LE(worst, curves ? 10 : 6) << "mode " << kind.mode << (curves ? " with curves" : "");
    }
  }
}

// With the dialog the three results and the mix's edge plane stay cached: a
// Mix change reuses them, a change of one of a result's controls (or of the
// zoom) recomputes that one alone.
TEST(TonarchRender, CacheKeysReuseAndInvalidate) {
  const Image im = Synthetic(3);
  Fresh(true);
  Render(im, 2);
  for (const int32_t slot : {10, 20, 6}) ASSERT_NE(GetArrayPointer(slot), nullptr) << slot;
  ASSERT_NE(GetArrayPointer(9), nullptr);
  // Poison the cached results: whatever is reused keeps the poison.
  auto poison = [] {
    for (const int32_t slot : {10, 20, 6}) FillArray(slot, 7);
  };
  auto poisoned = [](int32_t slot) {
    const int32_t w = GetArrayDim(slot, 0), h = GetArrayDim(slot, 1);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (GetArrayValue(slot, x, y, 0) != 7) return false;
    return true;
  };
  poison();
  Set(70, 40);  // a Mix share: no key
  Render(im, 2);
  EXPECT_TRUE(poisoned(10) && poisoned(20) && poisoned(6));
  struct Case {
    int32_t control, value, recomputed;
  };
  for (const Case c : {Case{10, 160, 10}, Case{16, 20, 10}, Case{31, 70, 20}, Case{35, 20, 20}, Case{24, 70, 6},
                       Case{25, 30, 6}}) {
    poison();
    Set(c.control, c.value);
    Render(im, 2);
    for (const int32_t slot : {10, 20, 6})
      EXPECT_EQ(poisoned(slot), slot != c.recomputed) << "control " << c.control << ", array " << slot;
  }
  // Brighten and the zoom are keys of all three.
  poison();
  Set(46, 50);
  Render(im, 2);
  for (const int32_t slot : {10, 20, 6}) EXPECT_FALSE(poisoned(slot)) << slot;
  // The edge plane of edge-weighted mixing stays while the luminance does:
  // a Mix share keeps it, Brighten remakes it.
  Set(74, 3);
  Render(im, 2);
  ASSERT_NE(GetArrayPointer(12), nullptr);
  FillArray(12, 7);
  Set(71, 60);
  Render(im, 2);
  EXPECT_TRUE(poisoned(12));
  Set(46, 20);
  Render(im, 2);
  EXPECT_FALSE(poisoned(12));
  // Without the dialog nothing is cached.
  gContext.dialogShown = 0;
  Render(im, 2);
  for (const int32_t slot : {9, 10, 20, 6, 12}) EXPECT_EQ(GetArrayPointer(slot), nullptr) << slot;
}

// An abort ends the render at once with the output untouched; a result whose
// computation was cut short is never reused.
TEST(TonarchRender, AbortLeavesTheOutputAndTheNextRenderRecomputes) {
  const Image im = Synthetic(3);
  const Image clean = RenderWith(im, kNothing, 2, true);
  Fresh(false);
  Load(im);
  gContext.dialogShown = 1;
  gGlobals->result = -128;
  EXPECT_EQ(TonarchRender(&gContext), 1);
  EXPECT_EQ(Worst(Result(im), im), 0);
  for (const int32_t slot : {10, 20, 6}) EXPECT_EQ(GetArrayPointer(slot), nullptr) << slot;
  gGlobals->result = 0;
  EXPECT_EQ(Worst(Render(im, 2), clean), 0);
  // Cut short while the results are cached: the keys stay those of the last complete result.
  Set(10, 240);
  gGlobals->result = -128;
  Render(im, 2);
  gGlobals->result = 0;
  Set(10, 80);
  EXPECT_EQ(Worst(Render(im, 2), clean), 0);
}

// The final pass in row bands of `band` rows (the render area one band at a
// time, the image size that of the whole), as the host layer runs it.
template <typename Setup>
Image RenderBands(const Image& im, Setup setup, int32_t band, int32_t threads) {
  Fresh(false);
  setup();
  SetCpuCountOverride(threads);
  Set(219, threads > 1 ? 0 : 1);
  Load(im);
  gContext.bandedFlag = 1;
  // Each band's memory starts at its render area, as the host delivers it.
  auto* in0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
  auto* out0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullResult));
  for (int32_t top = 0; top < im.h; top += band) {
    gContext.renderTop = top;
    gContext.renderBottom = std::min(im.h, top + band);
    gStuff->inData = in0 + ptrdiff_t(top) * gContext.sourceRowBytes;
    gStuff->outData = out0 + ptrdiff_t(top) * gContext.targetRowBytes;
    TonarchRender(&gContext);
  }
  gStuff->inData = in0, gStuff->outData = out0;
  SetCpuCountOverride(0);
  return Result(im);
}

Image Rows(const Image& im, int32_t top, int32_t bottom) {
  Image out = im;
  out.h = bottom - top;
  out.px.assign(im.px.begin() + ptrdiff_t(top) * im.w * 3, im.px.begin() + ptrdiff_t(bottom) * im.w * 3);
  return out;
}

// Bands of the final pass. Where every step is a per-pixel one (Global
// Contrast with the contrast curves, saturation, polarize and a tonal mask)
// bands give the bytes of one pass. The local results, the Equalize and
// Stretch histograms and the tiles of the Dynamic result are measured over the
// render area, so each band's work is its own: a band gives exactly the bytes
// of that band rendered alone as a picture of its own (its radii still from
// the whole image's size), and the plug-in renders its final pass in one band.
TEST(TonarchRender, BandsOfTheFinalPass) {
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 96, 80);
    const auto pointwise = [] {
      Set(0, 2), Set(40, 40), Set(44, -30), Set(43, 20), Set(46, 50), Set(59, 35), Set(54, 2), Set(60, 30), Set(62, 40);
    };
    const Image whole = RenderWith(im, pointwise, 1);
    EXPECT_GT(Worst(whole, im), 0) << mode;
    for (const auto& [band, threads] : {std::pair{17, 1}, {17, 4}, {1, 3}, {40, 16}})
      EXPECT_EQ(Worst(RenderBands(im, pointwise, band, threads), whole), 0)
          << "mode " << mode << ", bands of " << band << ", " << threads << " threads";

    for (const bool heavy : {false, true}) {
      const auto setup = [heavy] {
        if (heavy) Heavy();
        else Set(41, 20), Set(42, 30);
      };
      constexpr int32_t kBand = 30;
      const Image banded = RenderBands(im, setup, kBand, 3);
      EXPECT_EQ(Worst(RenderBands(im, setup, kBand, 16), banded), 0) << mode << (heavy ? " heavy" : " defaults");
      EXPECT_GT(Worst(banded, im), 0) << "mode " << mode << (heavy ? " heavy" : " defaults") << ": nothing changed";
      if (!heavy) EXPECT_GT(Worst(banded, RenderWith(im, setup, 3)), 0) << "mode " << mode << ": bands alike one pass";
      for (int32_t top = 0; top < im.h; top += kBand) {
        const int32_t bottom = std::min(im.h, top + kBand);
        Fresh(false);
        setup();
        const Image alone = Rows(im, top, bottom);
        SetCpuCountOverride(2);
        Set(219, 0);
        Load(alone);
        gContext.hostImageWidth = im.w, gContext.hostImageHeight = im.h;
        TonarchRender(&gContext);
        SetCpuCountOverride(0);
        EXPECT_EQ(Worst(Result(alone), Rows(banded, top, bottom)), 0)
            << "mode " << mode << (heavy ? " heavy" : " defaults") << ", band at row " << top;
      }
    }
  }
}

// The bytes on a picture of many tiles, rows and column strips, pinned before
// the passes' shares and stages were reworked: one hash per setting for any
// thread count, and one for the final pass in bands of 50 rows on any count.
TEST(TonarchRender, BytesArePinnedForEveryThreadCountAndBandSplit) {
  struct Pin {
    int32_t mode, setup;
    uint64_t whole, banded;
  };
  const Pin pins[] = {{3, 0, 17686043677180465664ull, 15816545514738652080ull},
                      {3, 1, 4839174710625471800ull, 4839174710625471800ull},
                      {3, 2, 15119102993243126947ull, 497747507691813059ull},
                      {11, 0, 14769607625961220898ull, 7085704743880217087ull},
                      {11, 1, 8792537816689523905ull, 8792537816689523905ull},
                      {11, 2, 950827256275090646ull, 10720510714308798229ull},
                      {3, 3, 6948379210833828577ull, 13515783904719975328ull},
                      {11, 3, 14329004827057918472ull, 16383467390918896662ull}};
  const auto hash = [](const Image& im) {
    uint64_t h = 1469598103934665603ull;
    for (const uint16_t v : im.px) h = (h ^ v) * 1099511628211ull;
    return h;
  };
  for (const Pin& pin : pins) {
    const Image im = Synthetic(pin.mode, true, true, 333, 217);
    const auto setup = [&pin] {
      if (pin.setup == 1) Heavy();
      if (pin.setup == 2) Set(36, 1), Set(19, 0), Set(71, 60), Set(42, 30);
      // The bench's heavy setting: the sliding pass's wide window, Local shadows, edge mixing, both tone tables.
      if (pin.setup == 3) {
        Set(70, 50), Set(71, 50), Set(72, 50), Set(30, 100), Set(22, 120), Set(25, 30), Set(10, 200), Set(12, 70);
        Set(40, 30), Set(44, 20), Set(41, 5), Set(42, 20), Set(59, 40), Set(54, 3), Set(76, 3);
      }
    };
    for (const int32_t threads : {1, 2, 3, 5, 8, 16}) {
      EXPECT_EQ(hash(RenderWith(im, setup, threads)), pin.whole)
          << "mode " << pin.mode << ", setup " << pin.setup << ", " << threads << " threads";
      if (threads == 1 || threads == 3 || threads == 16)
        EXPECT_EQ(hash(RenderBands(im, setup, 50, threads)), pin.banded)
            << "mode " << pin.mode << ", setup " << pin.setup << ", bands on " << threads << " threads";
    }
  }
}

// The bytes on a picture whose planes are large enough for the passes to
// fault their fresh pages in by runs beforehand, pinned at 8 and 16 bits
// (defaults, the heavy setting, the sliding Adaptive pass) on 1 and 8 threads.
TEST(TonarchRender, BytesArePinnedOnALargePicture) {
  const uint64_t pins[2][3] = {{18262817843565239183ull, 18321653940573371501ull, 5852797899618339244ull},
                               {15770448232085592315ull, 5296680786898344820ull, 10833483122864038179ull}};
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 2100, 2000);
    for (int32_t setup = 0; setup < 3; ++setup)
      for (const int32_t threads : {1, 8}) {
        const auto with = [setup] {
          if (setup == 1) Heavy();
          if (setup == 2) Set(36, 1), Set(19, 0), Set(71, 60), Set(42, 30);
        };
        uint64_t h = 1469598103934665603ull;
        for (const uint16_t v : RenderWith(im, with, threads).px) h = (h ^ v) * 1099511628211ull;
        EXPECT_EQ(h, pins[mode > 9][setup]) << "mode " << mode << ", setup " << setup << ", " << threads << " threads";
      }
  }
}

// The Local result without Shadows on a large picture of odd sides, from the
// plain luminance (the result in place of the blurred plane) and with
// Brighten (a result plane of its own), pinned at 8 and 16 bits on 1 and on
// 15 threads (the blur's column blocks narrower there).
TEST(TonarchRender, BytesArePinnedOnALargeOddPictureOnFifteenThreads) {
  const uint64_t pins[2][2] = {{8446557146611562863ull, 2667697050207431234ull},
                               {2964123788470426336ull, 15742766583175451392ull}};
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 2101, 1999);
    for (int32_t setup = 0; setup < 2; ++setup)
      for (const int32_t threads : {1, 15}) {
        const auto with = [setup] {
          if (setup == 1) Set(46, 60), Set(72, 60);
        };
        EXPECT_EQ(PixelHash(RenderWith(im, with, threads)), pins[mode > 9][setup])
            << "mode " << mode << ", setup " << setup << ", " << threads << " threads";
      }
  }
}

// The bench's heavy setting (Local Shadows and the mix's edge plane, whose
// blur's column pieces are many on 8 threads) on the large picture, pinned at
// 8 and 16 bits on 1 and 8 threads.
TEST(TonarchRender, BytesArePinnedOnALargePictureWithShadowsAndMixEdges) {
  const uint64_t pins[2] = {16897325238759402023ull, 2355367091590872313ull};
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 2100, 2000);
    for (const int32_t threads : {1, 8}) {
      const auto with = [] {
        Set(70, 50), Set(71, 50), Set(72, 50), Set(30, 100), Set(22, 120), Set(25, 30), Set(10, 200), Set(12, 70);
        Set(40, 30), Set(44, 20), Set(41, 5), Set(42, 20), Set(59, 40), Set(54, 3), Set(76, 3);
      };
      EXPECT_EQ(PixelHash(RenderWith(im, with, threads)), pins[mode > 9]) << "mode " << mode << ", " << threads << " threads";
    }
  }
}

// The bytes on the large picture at 8 bits with the sliding Adaptive pass and
// Local Shadows (the put-off Adaptive rows read the envelope while the Local
// plane to blur is made), from the plain luminance and with Brighten, on 1 and 8 threads.
TEST(TonarchRender, BytesArePinnedOnALargePictureWithLocalShadows) {
  const uint64_t pins[2] = {15040355868869342766ull, 2916910747746136158ull};
  const Image im = Synthetic(3, true, true, 2100, 2000);
  for (int32_t setup = 0; setup < 2; ++setup)
    for (const int32_t threads : {1, 8}) {
      const auto with = [setup] {
        Set(70, 50), Set(71, 50), Set(72, 50), Set(30, 100), Set(22, 120), Set(25, 30), Set(10, 200), Set(12, 70);
        if (setup == 1) Set(46, 60);
      };
      uint64_t h = 1469598103934665603ull;
      for (const uint16_t v : RenderWith(im, with, threads).px) h = (h ^ v) * 1099511628211ull;
      EXPECT_EQ(h, pins[setup]) << "setup " << setup << ", " << threads << " threads";
    }
}

// The bytes on a wide picture, whose rows the sliding pass's column walk cuts
// into several strips on any thread count, pinned at 8 and 16 bits.
TEST(TonarchRender, BytesArePinnedOnAWidePicture) {
  const uint64_t pins[2] = {12960847587522821540ull, 6738740958916895097ull};
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 2600, 60);
    for (const int32_t threads : {1, 4, 7}) {
      uint64_t h = 1469598103934665603ull;
      for (const uint16_t v : RenderWith(im, kNothing, threads).px) h = (h ^ v) * 1099511628211ull;
      EXPECT_EQ(h, pins[mode > 9]) << "mode " << mode << ", " << threads << " threads";
    }
  }
}

// The bytes of each contrast kind alone, the mix methods the settings above
// leave out, the Dynamic gammas and stretch blend, and the global tables alone,
// pinned on the many-tile picture at 8 and 16 bits for 1, 3 and 16 threads.
TEST(TonarchRender, BytesArePinnedForEachResultAndMixMethod) {
  struct Pin {
    int32_t setup;
    uint64_t eight, sixteen;
  };
  const Pin pins[] = {{0, 5406458214951989025ull, 12309794541525506008ull},
                      {1, 3924455992278762612ull, 10510278203462546178ull},
                      {2, 9127777861269682394ull, 7636848139266959597ull},
                      {3, 16122825431090307820ull, 3411906479825335300ull},
                      {4, 9270545094292472626ull, 1859860791567969576ull},
                      {5, 851270533171075135ull, 11507414670350217581ull}};
  const auto setup = [](int32_t k) {
    switch (k) {
      case 0: Set(0, 3), Set(18, 100), Set(10, 200), Set(12, 70), Set(14, 30), Set(15, 40), Set(16, 60); break;
      case 1: Set(0, 4), Set(37, 90), Set(19, 0), Set(36, 1), Set(34, 60), Set(38, 1); break;
      case 2: Set(0, 5), Set(29, 100), Set(25, 40), Set(24, 20); break;
      case 3: Set(74, 2), Set(76, 1), Set(78, 2), Set(70, 80), Set(71, 50), Set(72, 40); break;
      case 4: Set(74, 4), Set(76, 3), Set(78, 1), Set(10, 320), Set(15, 100); break;
      default: Set(0, 2), Set(41, 20), Set(42, 50), Set(40, 30), Set(44, -10); break;
    }
  };
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 333, 217);
    for (const Pin& pin : pins)
      for (const int32_t threads : {1, 3, 16}) {
        const uint64_t got = PixelHash(RenderWith(im, [&] { setup(pin.setup); }, threads));
        EXPECT_EQ(got, mode > 9 ? pin.sixteen : pin.eight)
            << "mode " << mode << ", setup " << pin.setup << ", " << threads << " threads";
      }
  }
}

// Final-render pins of a setup each: whole at 8 and 16 bits, then (outside
// the dialog) in bands of 50 rows at 8 and 16 bits.
struct RoutePin {
  int32_t setup;
  bool dialog;
  uint64_t whole[2], banded[2];
};

// Each pin's setup on a 333 x 217 picture at 8 and 16 bits, on 1, 3 and 16
// threads, whole and (outside the dialog, on more than one thread) in bands.
template <size_t N, typename Setup>
void ExpectRoutePins(const RoutePin (&pins)[N], const Setup& setup) {
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 333, 217);
    const int32_t depth = mode > 9 ? 1 : 0;
    for (const RoutePin& pin : pins) {
      const auto with = [&] { setup(pin.setup); };
      for (const int32_t threads : {1, 3, 16}) {
        const uint64_t got = PixelHash(RenderWith(im, with, threads, pin.dialog));
        EXPECT_EQ(got, pin.whole[depth]) << "mode " << mode << ", setup " << pin.setup << ", " << threads << " threads";
        if (pin.dialog || threads == 1) continue;
        const uint64_t banded = PixelHash(RenderBands(im, with, 50, threads));
        EXPECT_EQ(banded, pin.banded[depth]) << "mode " << mode << ", setup " << pin.setup << ", bands on " << threads;
      }
    }
  }
}

// The bytes where the final steps take other routes: the Global mode and no
// contrast share without tone tables, the sliding envelope at full range, the
// Local result with Brighten, and the dialog's split and multiple views (the
// mixed luminance read from other rows and columns), at 8 and 16 bits on 1, 3
// and 16 threads, whole and in bands of 50 rows.
TEST(TonarchRender, BytesArePinnedForTheFinalStepsRoutes) {
  const RoutePin pins[] = {{0, false, {16485394422118351144ull, 6611445735584520140ull}, {16485394422118351144ull, 6611445735584520140ull}},
                      {1, false, {15538723440737257128ull, 7789445359358304718ull}, {15538723440737257128ull, 7789445359358304718ull}},
                      {2, false, {447130329642179193ull, 2733071369406419415ull}, {3713539132631125849ull, 11465972990063845604ull}},
                      {3, false, {1719724683382621460ull, 17920838384306512310ull}, {12772043951277200686ull, 13201226911764303343ull}},
                      {4, true, {15296056202213172265ull, 7382623974148615864ull}, {}},
                      {5, true, {17829177180680743422ull, 18050000860652355322ull}, {}},
                      {6, true, {11576193913982746509ull, 14776614022428443032ull}, {}},
                      {7, true, {16929415807236749962ull, 9484435760265489188ull}, {}}};
  const auto setup = [](int32_t k) {
    auto& reals = gContext.product.reals;
    switch (k) {
      case 0: Set(0, 2), Set(40, 40), Set(44, -30), Set(43, 20), Set(59, 35), Set(54, 2); break;
      case 1: Set(70, 0), Set(71, 0), Set(72, 0), Set(59, 30), Set(64, 20); break;
      case 2: Set(31, 100), Set(30, 60), Set(71, 70); break;
      case 3: Set(46, 60), Set(25, 30), Set(72, 60), Set(20, 140); break;
      case 4: Set(39, 2), reals[2] = 30, reals[12] = 20; break;
      case 5: Set(39, 4), Set(136, 1), reals[2] = 50, reals[12] = 70; break;
      case 6: Set(39, 3), Set(136, 1), reals[2] = 120, reals[12] = 10, Set(74, 3); break;
      default: Set(39, 5), Set(136, 1), Set(0, 2), Set(59, 20); break;
    }
  };
  ExpectRoutePins(pins, setup);
}

// The bytes of final renders whose Local result has no Shadows: without the
// Dynamic or the Adaptive share (the mix goes into the other's plane), with
// Brighten, and the Local result alone; and of the sliding Adaptive result
// without a Local result; at 8 and 16 bits on 1, 3 and 16 threads, whole and
// in bands of 50 rows.
TEST(TonarchRender, BytesArePinnedForTheLocalResultsWithoutShadows) {
  const RoutePin pins[] = {{0, false, {14574754078354556523ull, 6372823668005053739ull}, {14574571974268681687ull, 3158351760846159433ull}},
                      {1, false, {15114477518890204647ull, 18041439724323502840ull}, {9842395716214277085ull, 7890597180045068358ull}},
                      {2, false, {6947961158716853739ull, 13494264763783450210ull}, {14799015107830689511ull, 15325652363260083322ull}},
                      {3, false, {8234694969662706569ull, 644356840898238683ull}, {13204304592476788339ull, 14502017862195749300ull}},
                      {4, false, {709377031871053749ull, 2596466095575286614ull}, {10503459047085698493ull, 10480399134143635101ull}},
                      {5, false, {3945452896497708710ull, 5442410394459766060ull}, {13576476589259437020ull, 16736815975464502249ull}}};
  const auto setup = [](int32_t k) {
    switch (k) {
      case 0: Set(70, 0), Set(72, 60); break;
      case 1: Set(71, 0), Set(76, 2); break;
      case 2: Set(46, 60), Set(74, 1); break;
      case 3: Set(0, 5), Set(24, 20); break;
      // No Local result: the Adaptive result alone, and mixed without the Local share.
      case 4: Set(0, 4), Set(37, 80), Set(34, 60); break;
      default: Set(72, 0), Set(71, 70); break;
    }
  };
  ExpectRoutePins(pins, setup);
}

// The bytes of the apply pass's settings: each saturation method, polarize,
// the colour and tonal masks, the saturation mask, fade, the tone tables with
// the contrast curve, the 16-bit maximum of a host that stops below 32768, and
// all of them through the dialog's mixing apply pass; at 8 and 16 bits on 1
// and 16 threads, and (outside the dialog) in bands of 50 rows on 3 threads.
TEST(TonarchRender, BytesArePinnedForTheApplySettings) {
  struct Pin {
    int32_t setup;
    uint64_t whole[2], banded[2];
  };
  const Pin pins[] = {{0, {15751840216664986987ull, 5420392049946334694ull}, {15751840216664986987ull, 5420392049946334694ull}},
                      {1, {7295221689965989943ull, 1578973356952095339ull}, {7295221689965989943ull, 1578973356952095339ull}},
                      {2, {16387454339027027950ull, 725382482939310526ull}, {16387454339027027950ull, 725382482939310526ull}},
                      {3, {15795368191814946579ull, 5493202183679310027ull}, {15795368191814946579ull, 5493202183679310027ull}},
                      {4, {12433772970355676273ull, 11844066830335002552ull}, {12433772970355676273ull, 11844066830335002552ull}},
                      {5, {5033652310342634179ull, 10870883531722675589ull}, {5033652310342634179ull, 10870883531722675589ull}},
                      {6, {12241146140788874793ull, 15287912416245178371ull}, {12241146140788874793ull, 15287912416245178371ull}},
                      {7, {1677421634817111403ull, 17839717953395123080ull}, {1677421634817111403ull, 17839717953395123080ull}},
                      {8, {10265454647898706844ull, 10089187379934417517ull}, {10265454647898706844ull, 10089187379934417517ull}},
                      {9, {1319363539560751779ull, 16299231004990965847ull}, {1319363539560751779ull, 16299231004990965847ull}},
                      {10, {12087136962151635258ull, 4362526280448376033ull}, {12087136962151635258ull, 4362526280448376033ull}},
                      {11, {14876455582284553934ull, 7932855039704262340ull}, {14876455582284553934ull, 7932855039704262340ull}},
                      {12, {6714975362042884545ull, 10669954794901671448ull}, {6714975362042884545ull, 10669954794901671448ull}},
                      {13, {705940534060485869ull, 2998661354503993769ull}, {705940534060485869ull, 2998661354503993769ull}},
                      {14, {9989948858893772957ull, 476889997924940112ull}, {9989948858893772957ull, 476889997924940112ull}},
                      {15, {5809740050240315938ull, 3967448021639362307ull}, {5809740050240315938ull, 3967448021639362307ull}},
                      {16, {3620212690233362272ull, 2494218331135753644ull}, {3620212690233362272ull, 2494218331135753644ull}},
                      {17, {16188473801383222105ull, 4463849973684254189ull}, {}}};
  constexpr int32_t kMethods[] = {0, 2, 3, 4, 6, 7, 8, 9, 10, 11};
  const auto setup = [&](int32_t k) {
    if (k < 17) Set(0, 2);
    if (k < 10) Set(59, 45), Set(54, kMethods[k]);
    switch (k) {
      case 10: Set(59, -60), Set(54, 4); break;
      case 11: Set(43, 60), Set(59, 20); break;
      case 12: Set(43, -90), Set(51, 60), Set(50, 30), Set(54, 3); break;
      case 13: Set(60, 80), Set(62, 90), Set(64, 35); break;
      case 14: Set(58, 30), Set(59, 20), Set(54, 2); break;
      case 15: Set(40, 30), Set(44, -20), Set(42, 60), Set(41, 10), Set(64, 100); break;
      case 16: gContext.hostSignature = ('P' << 24) | ('S' << 16) | ('P' << 8) | '9', Set(59, 100), Set(43, 40), Set(40, 50); break;
      case 17:
        Set(43, 30), Set(51, 50), Set(60, 40), Set(62, 30), Set(58, 20), Set(64, 10), Set(54, 9), Set(39, 2);
        gContext.product.reals[2] = 10;
        break;
      default: break;
    }
  };
  const auto hash = [](const Image& im) {
    uint64_t h = 1469598103934665603ull;
    for (const uint16_t v : im.px) h = (h ^ v) * 1099511628211ull;
    return h;
  };
  for (const int32_t mode : {3, 11}) {
    Image im = Synthetic(mode, true, true, 160, 120);
    // Red off the middle of green and blue: each grey method gives its own value.
    const int32_t top = mode > 9 ? 32768 : 255, step = mode > 9 ? 128 : 1;
    for (int32_t y = 0; y < im.h; ++y)
      for (int32_t x = 0; x < im.w; ++x)
        im.at(x, y, 0) = uint16_t(std::min(top, (3 * im.at(x, y, 0) + im.at(x, y, 1)) / 4 + (x * y) % 17 * step));
    const int32_t depth = mode > 9 ? 1 : 0;
    for (const Pin& pin : pins) {
      const auto with = [&] { setup(pin.setup); };
      const bool dialog = pin.setup == 17;
      for (const int32_t threads : {1, 16}) {
        const uint64_t got = hash(RenderWith(im, with, threads, dialog));
        EXPECT_EQ(got, pin.whole[depth]) << "mode " << mode << ", setup " << pin.setup << ", " << threads << " threads";
      }
      if (dialog) continue;
      const uint64_t banded = hash(RenderBands(im, with, 50, 3));
      EXPECT_EQ(banded, pin.banded[depth]) << "mode " << mode << ", setup " << pin.setup << ", bands";
    }
  }
}

// The sliding Adaptive envelope, pinned where its planes take other shapes: the
// bench's heavy setting (a wide window), the Adaptive result alone (no Local
// step after it), a fixed radius at full range, and a window taller than half
// the picture; on the usual picture and on a tall one of odd height whose
// window is a few rows. At 8 and 16 bits on 1, 3 and 16 threads, as a final
// render and as a dialog chain that changes a Mix share, an Adaptive control,
// Brighten and the Local radius (one hash per chain).
TEST(TonarchRender, BytesArePinnedForTheSlidingEnvelopesShapes) {
  struct Pin {
    int32_t setup;
    bool tall;
    uint64_t final[2], chain[2];
  };
  const Pin pins[] = {{0, false, {6948379210833828577ull, 14329004827057918472ull}, {1058967545846925684ull, 8853289504645076293ull}},
                      {1, false, {108447867835623182ull, 7061015375223468827ull}, {828001886626731420ull, 14090850502496592512ull}},
                      {2, false, {14257415123250094721ull, 10758466798461256304ull}, {9318186394228281019ull, 333617622561498494ull}},
                      {3, false, {14833274588310851339ull, 15824292345705635035ull}, {3740081315967999980ull, 15667017096084848068ull}},
                      {0, true, {15752760516023416044ull, 11279998254763000258ull}, {4774393113688611687ull, 13003029182113355927ull}},
                      {1, true, {66526197540218911ull, 5707869568515363405ull}, {152942046475273793ull, 1503945522320935334ull}},
                      {2, true, {7282241856377566162ull, 2743319651170895095ull}, {16713672592021261510ull, 6773725428596747526ull}}};
  const auto setup = [](int32_t k) {
    switch (k) {
      case 0:
        Set(70, 50), Set(71, 50), Set(72, 50), Set(30, 100), Set(22, 120), Set(25, 30), Set(10, 200), Set(12, 70);
        Set(40, 30), Set(44, 20), Set(41, 5), Set(42, 20), Set(59, 40), Set(54, 3), Set(76, 3);
        break;
      case 1: Set(0, 4), Set(37, 90), Set(34, 60); break;
      case 2: Set(36, 0), Set(31, 100), Set(30, 70); break;
      default: Set(30, 300); break;
    }
  };
  for (const int32_t mode : {3, 11}) {
    const Image wide = Synthetic(mode, true, true, 333, 217), tall = Synthetic(mode, true, true, 97, 403);
    const int32_t depth = mode > 9 ? 1 : 0;
    for (const Pin& pin : pins) {
      const Image& im = pin.tall ? tall : wide;
      for (const int32_t threads : {1, 3, 16}) {
        uint64_t h = 1469598103934665603ull;
        for (const uint16_t v : RenderWith(im, [&] { setup(pin.setup); }, threads).px) h = (h ^ v) * 1099511628211ull;
        EXPECT_EQ(h, pin.final[depth]) << "mode " << mode << ", setup " << pin.setup << (pin.tall ? " tall" : "")
                                       << ", " << threads << " threads";
        Fresh(true);
        setup(pin.setup);
        h = 1469598103934665603ull;
        const auto render = [&] {
          for (const uint16_t v : Render(im, threads).px) h = (h ^ v) * 1099511628211ull;
        };
        render();
        const std::pair<int32_t, int32_t> changes[] = {{70, 40}, {31, 70}, {46, 50}, {22, 80}, {30, 60}};
        for (const auto& [control, value] : changes) Set(control, value), render();
        EXPECT_EQ(h, pin.chain[depth]) << "mode " << mode << ", setup " << pin.setup << (pin.tall ? " tall" : "")
                                       << ", chain on " << threads << " threads";
      }
    }
  }
}

// Preview off (or the split line dragged) leaves the unfiltered image.
// The dialog's re-renders with edge-weighted mixing, pinned: one chain of
// renders that change a Mix share, Brighten (the luminance the edges come
// from) and the mix methods that need the edges or not, with and without the
// tone tables, at 8 and 16 bits on 1, 3 and 16 threads. Each hash covers the
// whole chain.
TEST(TonarchRender, BytesArePinnedForTheDialogsEdgeMixingReRenders) {
  struct Pin {
    bool heavy;
    uint64_t eight, sixteen;
  };
  const Pin pins[] = {{false, 13970368048888949352ull, 16492236063207750055ull},
                      {true, 3206880456015106395ull, 14842385082869204627ull}};
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 333, 217);
    for (const Pin& pin : pins)
      for (const int32_t threads : {1, 3, 16}) {
        Fresh(true);
        if (pin.heavy) Heavy();
        Set(74, 3), Set(76, 4);
        uint64_t h = 1469598103934665603ull;
        const auto render = [&] {
          for (const uint16_t v : Render(im, threads).px) h = (h ^ v) * 1099511628211ull;
        };
        render();
        const std::pair<int32_t, int32_t> changes[] = {{70, 40}, {46, 50}, {76, 1}, {74, 1}, {74, 4}, {46, 0}, {71, 70}};
        for (const auto& [control, value] : changes) Set(control, value), render();
        EXPECT_EQ(h, mode > 9 ? pin.sixteen : pin.eight)
            << "mode " << mode << (pin.heavy ? " heavy" : " edges") << ", " << threads << " threads";
      }
  }
}

// The zoomed preview's edge planes (the mix's and the varying Adaptive
// radius's, blurred by the zoom's smaller radius), pinned with edge mixing
// alone, the bench's heavy setting and the varying radius with edge mixing, at
// 8 and 16 bits on 1, 3 and 16 threads: the picture stands for one three times
// as wide and high.
TEST(TonarchRender, BytesArePinnedForTheZoomedPreviewsEdges) {
  const uint64_t pins[2][3] = {{7657382883888555457ull, 12543710242712047066ull, 1106106342038861421ull},
                               {292607139120380559ull, 15455444199851404058ull, 1299706881597714ull}};
  const auto setup = [](int32_t k) {
    if (k == 0) Set(74, 3), Set(76, 4);
    if (k == 1) {
      Set(70, 50), Set(71, 50), Set(72, 50), Set(30, 100), Set(22, 120), Set(25, 30), Set(10, 200), Set(12, 70);
      Set(40, 30), Set(44, 20), Set(41, 5), Set(42, 20), Set(59, 40), Set(54, 3), Set(76, 3);
    }
    if (k == 2) Set(36, 1), Set(19, 0), Set(71, 60), Set(76, 3);
  };
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 333, 217);
    for (int32_t k = 0; k < 3; ++k)
      for (const int32_t threads : {1, 3, 16}) {
        Fresh(false);
        setup(k);
        SetCpuCountOverride(threads);
        Set(219, threads > 1 ? 0 : 1);
        Load(im);
        gContext.dialogShown = 1;
        gContext.hostImageWidth = 3 * im.w, gContext.hostImageHeight = 3 * im.h, gContext.zoom = 3;
        TonarchRender(&gContext);
        SetCpuCountOverride(0);
        uint64_t h = 1469598103934665603ull;
        for (const uint16_t v : Result(im).px) h = (h ^ v) * 1099511628211ull;
        EXPECT_EQ(h, pins[mode > 9][k]) << "mode " << mode << ", setup " << k << ", " << threads << " threads";
      }
  }
}

// Constant patches on the noisy picture: rows flat from their first pixel,
// flat runs inside rows and a flat band across whole rows, where the Adaptive
// result carries the value written before a flat pixel (across rows too).
Image Patched(int32_t mode) {
  Image im = Synthetic(mode, true, true, 333, 217);
  const int32_t step = mode > 9 ? 128 : 1;
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      int32_t v = -1;
      if (y >= 100 && y < 130) v = 200;
      else if (x < 45 && y > 20) v = 30;
      else if (x >= 150 && x < 290 && y >= 150 && y < 200) v = 120;
      else if (x >= 60 && x < 110 && y < 60) v = mode > 9 ? 256 : 255;
      if (v >= 0)
        for (int32_t c = 0; c < 3; ++c) im.at(x, y, c) = uint16_t(std::min(32768, v * step));
    }
  return im;
}

// The Adaptive result on flat patches, pinned: alone, with Boost, the sliding
// pass with a varying radius, before a Local step (its envelopes kept), and
// in the dialog; a small window so the patches stay flat. At 8 and 16 bits on
// 1, 2, 3, 8 and 16 threads.
TEST(TonarchRender, BytesArePinnedForTheAdaptiveFlatAreas) {
  const uint64_t pins[2][5] = {{12839816143330019252ull, 9914129162290373755ull, 14571302503702095021ull,
                                1794667370944092642ull, 11842713892457298951ull},
                               {6455829176356254396ull, 833819570965004087ull, 10205569201007383477ull,
                                418396700098783411ull, 17460490059984074531ull}};
  const auto setup = [](int32_t k) {
    Set(30, 20);
    if (k == 0) Set(0, 4), Set(37, 90);
    if (k == 1) Set(0, 4), Set(37, 70), Set(38, 1), Set(34, 60);
    if (k == 2) Set(0, 4), Set(37, 80), Set(19, 0), Set(36, 1), Set(31, 60);
    if (k == 3) Set(71, 60), Set(72, 30);
    if (k == 4) Set(0, 4), Set(37, 60), Set(19, 0);
  };
  for (const int32_t mode : {3, 11}) {
    const Image im = Patched(mode);
    for (int32_t k = 0; k < 5; ++k)
      for (const int32_t threads : {1, 2, 3, 8, 16}) {
        uint64_t h = 1469598103934665603ull;
        for (const uint16_t v : RenderWith(im, [&] { setup(k); }, threads, k == 4).px) h = (h ^ v) * 1099511628211ull;
        EXPECT_EQ(h, pins[mode > 9][k]) << "mode " << mode << ", setup " << k << ", " << threads << " threads";
      }
  }
}

TEST(TonarchRender, PreviewOffShowsTheUnfilteredImage) {
  const Image im = Synthetic(3);
  EXPECT_EQ(Worst(RenderWith(im, [] { Set(229, 0); }, 2, true), im), 0);
  EXPECT_EQ(Worst(RenderWith(im, [] { gContext.product.integers[2] = 101; }, 2, true), im), 0);
}

// Split View 2 with Multiple off filters the right half only, and draws the line.
TEST(TonarchRender, SplitViewFiltersOneSide) {
  const Image im = Synthetic(3);
  const Image full = RenderWith(im, kNothing, 2, true);
  const Image split = RenderWith(im, [] { Set(39, 2); }, 2, true);
  const int32_t line = im.w / 2;
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        if (x < line) ASSERT_EQ(split.at(x, y, c), im.at(x, y, c)) << x << "," << y;
        else if (x > line) ASSERT_EQ(split.at(x, y, c), full.at(x, y, c)) << x << "," << y;
        else ASSERT_EQ(split.at(x, y, c), (y & 1) ? 255 : 0);
      }
}

// The Stretch points measured in the preview are those of the final render.
TEST(TonarchRender, StretchPointsAreStored) {
  const Image im = Synthetic(3);
  RenderWith(im, [] { Set(41, 20); }, 2, true);
  const int32_t lo = gContext.product.integers[7], hi = gContext.product.integers[8];
  EXPECT_GE(lo, 0);
  EXPECT_LE(hi, 255);
  EXPECT_LT(lo, hi);
  EXPECT_TRUE(lo > 0 || hi < 255);
}

// The Dynamic result is the tiled equalisation of the luminance with
// Tonarch's arguments: tile divisor Detail, level 255, the clip from Strength
// over the tile parameter, percentiles 5 x Strength + 1, weight 100 - Variation,
// the gammas 4/10 of Shadows and Highlights.
TEST(TonarchRender, DynamicResultIsTheTiledEqualisationWithTonarchsArguments) {
  struct Case {
    int32_t detail, strength, variation, highlights, shadows, clip;
  };
  for (const int32_t mode : {3, 11}) {
    const Image im = Synthetic(mode, true, true, 120, 90);
    for (const Case c : {Case{80, 50, 0, 0, 0, 90}, Case{120, 0, 30, 40, 60, 20}, Case{320, 100, 100, 100, 100, 40},
                         Case{200, 70, 10, 0, 25, 55}}) {
      Fresh(true);
      Set(0, 3), Set(18, 100), Set(10, c.detail), Set(12, c.strength), Set(14, c.variation), Set(15, c.highlights),
          Set(16, c.shadows);
      Render(im, 3);
      ASSERT_NE(GetArrayPointer(10), nullptr);
      std::vector<uint16_t> want(size_t(im.w) * im.h);
      std::vector<uint8_t> want8(want.size());
      for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x) {
          const int32_t v = (299 * im.at(x, y, 0) + 587 * im.at(x, y, 1) + 114 * im.at(x, y, 2)) / 1000;
          want[size_t(y) * im.w + x] = uint16_t(v), want8[size_t(y) * im.w + x] = uint8_t(v);
        }
      const bool deep = mode > 9;
      EqualizeTiles(deep ? static_cast<void*>(want.data()) : want8.data(), deep ? 2 : 1, im.w, im.h, c.detail, 255,
                    c.clip, 5 * c.strength + 1, 100 - c.variation, 4 * c.shadows / 10, 4 * c.highlights / 10, 0, 0);
      int32_t off = 0;
      for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x)
          off += GetArrayValue(10, x, y, 0) != (deep ? want[size_t(y) * im.w + x] : want8[size_t(y) * im.w + x]);
      EXPECT_EQ(off, 0) << "mode " << mode << ", detail " << c.detail << ", strength " << c.strength;
    }
  }
}

}  // namespace

namespace {

// The Dynamic result's equalisation on the passes' threads (tiles, maps and
// rows in blocks in one launch) gives the bytes of EqualizeImageGrey on the
// whole plane: uneven tiles, bands of no rows (tiles of one pixel), a picture
// one row high, 8 and 16 bits, the stretch blend and both gammas.
TEST(TonarchRender, SharedEqualisationGivesTheWholePlanesBytes) {
  struct Case {
    int32_t w, h, bytes, tiles, clip, levels, blend, brighten, darken;
  };
  const Case cases[] = {{333, 217, 1, 80, 90, 251, 100, 0, 0}, {333, 217, 2, 320, 40, 101, 60, 30, 0},
                        {97, 61, 1, 20, 170, 0, 100, 0, 25},   {40, 1, 2, 80, 5, 51, 30, 0, 0},
                        {3, 50, 1, 200, 90, 251, 0, 10, 10}};
  for (const Case& k : cases) {
    Fresh(false);
    gContext.renderLeft = 0, gContext.renderRight = k.w, gContext.renderTop = 0, gContext.renderBottom = k.h;
    const int32_t top = k.bytes == 2 ? 32768 : 255;
    ASSERT_TRUE(AllocArray(40, k.w, k.h, 1, k.bytes) && AllocArray(41, k.w, k.h, 1, k.bytes));
    for (int32_t y = 0; y < k.h; ++y)
      for (int32_t x = 0; x < k.w; ++x) {
        const int32_t v = int32_t((uint32_t(x * 37 + y * 11) ^ (uint32_t(x * y) >> 3)) % uint32_t(top + 1));
        SetArrayValue(40, x, y, 0, v), SetArrayValue(41, x, y, 0, v);
      }
    EqualizeImageGrey(41, k.bytes, k.tiles, 255, k.clip, k.levels, k.blend, k.brighten, k.darken, 0, 0, 0);
    const size_t size = size_t(k.w) * k.h * size_t(k.bytes);
    const std::vector<uint8_t> whole(static_cast<const uint8_t*>(GetArrayPointer(41)),
                                     static_cast<const uint8_t*>(GetArrayPointer(41)) + size);
    for (const int32_t threads : {1, 3, 16}) {
      SetCpuCountOverride(threads);
      std::vector<uint8_t> shared(size, 0xA5);
      EXPECT_EQ(TonarchEqualizeInto(40, k.bytes, shared.data(), k.tiles, k.clip, k.levels, k.blend, k.brighten,
                                    k.darken, threads > 1 ? 1 : 0, 0, k.h),
                1);
      EXPECT_EQ(shared, whole) << k.w << " x " << k.h << ", " << k.bytes << " bytes, tiles " << k.tiles << ", "
                               << threads << " threads";
    }
    SetCpuCountOverride(0);
  }
}

// Rows made and blurred in one launch give the bytes of the rows pass and the
// blur apart: groups that leave a short last one, a picture of fewer rows than
// a group, one row, a negative radius, none (no blur), and 16- and 8-bit
// planes, on 1, 3 and 16 threads.
TEST(TonarchRender, RowsBlurredInOneLaunchGiveTheBytesOfThePassesApart) {
  struct Case {
    int32_t w, h, bytes, radius10, lanes;
  };
  const Case cases[] = {{333, 217, 2, 260, 24}, {97, 61, 2, -35, 24}, {40, 7, 2, 90, 24},
                        {50, 1, 2, 20, 0},      {61, 45, 1, 47, 0},   {30, 30, 2, 0, 24}};
  struct Made {
    int32_t slot, w, bytes;
  };
  const auto row = [](int32_t y, void* context) {
    const Made& m = *static_cast<const Made*>(context);
    for (int32_t x = 0; x < m.w; ++x) {
      const uint32_t v = (uint32_t(x * 37 + y * 11) ^ (uint32_t(x * y) >> 3)) % (m.bytes == 2 ? 32769u : 256u);
      if (m.bytes == 2) static_cast<uint16_t*>(GetArrayPointer(m.slot))[size_t(y) * m.w + x] = uint16_t(v);
      else static_cast<uint8_t*>(GetArrayPointer(m.slot))[size_t(y) * m.w + x] = uint8_t(v);
    }
  };
  for (const Case& k : cases) {
    Fresh(false);
    const size_t size = size_t(k.w) * k.h * size_t(k.bytes);
    ASSERT_TRUE(AllocArray(40, k.w, k.h, 1, k.bytes));
    Made apart{40, k.w, k.bytes};
    SetCpuCountOverride(1);
    ASSERT_TRUE(TonarchRunRows(row, &apart, k.h, 0, 0, k.h));
    GaussianBlurArrayIIR(40, k.radius10, 0, 1);
    const std::vector<uint8_t> want(static_cast<const uint8_t*>(GetArrayPointer(40)),
                                    static_cast<const uint8_t*>(GetArrayPointer(40)) + size);
    // Also with the groups spread over 7 runs of a fresh plane (more runs than groups where there are few).
    for (const int32_t threads : {1, 3, 16})
      for (const int64_t fresh : {int64_t(0), int64_t(7) << 21}) {
        SetCpuCountOverride(threads);
        ASSERT_TRUE(AllocArray(41, k.w, k.h, 1, k.bytes));
        std::fill_n(static_cast<uint8_t*>(GetArrayPointer(41)), size, uint8_t(0xA5));
        Made fused{41, k.w, k.bytes};
        EXPECT_TRUE(TonarchRunRowsBlurred(row, &fused, 41, k.radius10, 1, k.lanes, threads > 1 ? 1 : 0, 0, k.h,
                                          nullptr, 0, fresh));
        const uint8_t* got = static_cast<const uint8_t*>(GetArrayPointer(41));
        EXPECT_EQ(std::vector<uint8_t>(got, got + size), want) << k.w << " x " << k.h << ", " << k.bytes
                                                               << " bytes, radius10 " << k.radius10 << ", " << threads
                                                               << " threads, fresh " << fresh;
      }
    SetCpuCountOverride(0);
  }
}

// Rows spread over the runs of a fresh plane: each row once, in a launch or a
// step, where the runs do not divide the rows, outnumber them or are one.
TEST(TonarchRender, RowsSpreadOverFreshRunsRunEachRowOnce) {
  struct Case {
    int32_t rows, runs;
  };
  const Case cases[] = {{37, 5}, {5, 9}, {1, 3}, {64, 8}, {10, 1}};
  struct Seen {
    std::vector<std::atomic<int32_t>> count;
  };
  const auto row = [](int32_t y, void* context) { static_cast<Seen*>(context)->count[size_t(y)].fetch_add(1); };
  for (const Case& k : cases)
    for (const int32_t threads : {1, 3, 8})
      for (const bool step : {false, true}) {
        Fresh(false);
        SetCpuCountOverride(threads);
        Seen seen{std::vector<std::atomic<int32_t>>(size_t(k.rows))};
        const int64_t fresh = int64_t(k.runs) << 21;
        if (step) {
          const TonarchStep steps[1] = {{row, k.rows, nullptr, 1, fresh}};
          EXPECT_TRUE(TonarchRunSteps(steps, 1, &seen, threads > 1 ? 1 : 0, 0, k.rows));
        } else {
          EXPECT_TRUE(TonarchRunRows(row, &seen, k.rows, threads > 1 ? 1 : 0, 0, k.rows, fresh));
        }
        for (int32_t y = 0; y < k.rows; ++y)
          EXPECT_EQ(seen.count[size_t(y)].load(), 1) << k.rows << " rows, " << k.runs << " runs, " << threads
                                                    << " threads, " << (step ? "step" : "rows") << ", row " << y;
      }
  SetCpuCountOverride(0);
}

}  // namespace
