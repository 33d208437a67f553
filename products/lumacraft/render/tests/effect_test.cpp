// Lumacraft's effect worker through the standalone framework variant, with the
// controls set directly on a synthetic image: what each mode changes, the same
// bytes for any thread count, the abort, and 8 against 16 bits.
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/lumacraft/engine/LumacraftEngine.h"
#include "products/lumacraft/render/LumacraftEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Image {
  int32_t w = 0, h = 0, mode = 3;
  std::vector<int32_t> px;
  int32_t& at(int32_t x, int32_t y, int32_t c) { return px[(size_t(y) * w + x) * 3 + c]; }
  int32_t at(int32_t x, int32_t y, int32_t c) const { return px[(size_t(y) * w + x) * 3 + c]; }
};

// A grey ramp from black (left) to white (right) in the top half; saturated
// red, green and blue patches and a dark-to-light red ramp below.
Image Synthetic(bool sixteen) {
  Image im;
  im.w = 60, im.h = 44, im.mode = sixteen ? 11 : 3;
  im.px.assign(size_t(im.w) * im.h * 3, 0);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      int32_t rgb[3];
      const int32_t ramp = x * 255 / (im.w - 1);
      if (y < im.h / 2) {
        rgb[0] = rgb[1] = rgb[2] = ramp;
      } else if (x < 15) {
        rgb[0] = 200, rgb[1] = 40, rgb[2] = 30;
      } else if (x < 30) {
        rgb[0] = 30, rgb[1] = 190, rgb[2] = 50;
      } else if (x < 45) {
        rgb[0] = 40, rgb[1] = 50, rgb[2] = 210;
      } else {
        rgb[0] = 60 + (y - im.h / 2) * 8, rgb[1] = 30, rgb[2] = 20 + (x - 45) * 3;
      }
      for (int32_t c = 0; c < 3; ++c) im.at(x, y, c) = sixteen ? rgb[c] * 128 + (x + y + c) % 100 : rgb[c];
    }
  return im;
}

using SetupFn = std::function<void()>;
void Set(int32_t ctl, int32_t value) { gContext.valueCache[ctl] = value; }

void Defaults() {
  int32_t* v = gContext.valueCache;
  std::fill(v, v + 256, 0);
  // The controls' start values.
  Set(0, 5), Set(19, 4), Set(2, 1), Set(6, 85), Set(11, 50), Set(1, 600), Set(8, 85), Set(129, 100);
  Set(21, 300), Set(41, 300), Set(58, 1), Set(130, 2), Set(134, 2), Set(135, 1), Set(63, 255), Set(60, 2000);
}

// The spot table: rows of x, y, size, ovality, hardness, intensity, angle, reflection.
void Spots(const std::vector<std::vector<int32_t>>& rows) {
  AllocArray(11, 8, int32_t(rows.size()), 1, 4);
  for (size_t i = 0; i < rows.size(); ++i)
    for (int32_t c = 0; c < 8; ++c) SetArrayValue(11, c, int32_t(i), 0, rows[i][size_t(c)]);
}

// Colour table: colour -> intensity, radius, range, impact.
void Colour(int32_t colour, int32_t intensity, int32_t radius, int32_t range, int32_t impact) {
  const int32_t v[4] = {intensity, radius, range, impact};
  for (int32_t i = 0; i < 4; ++i) SetArrayValue(12, colour, i, 0, v[i]);
}

void SetImage(const Image& im) {
  const int32_t bytes = im.mode > 9 ? 2 : 1;
  AllocArray(kArrayFullSource, im.w, im.h, 3, bytes);
  AllocArray(kArrayFullResult, im.w, im.h, 3, bytes);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        SetArrayValue(kArrayFullSource, x, y, c, im.at(x, y, c));
        SetArrayValue(kArrayFullResult, x, y, c, im.at(x, y, c));
      }
  gContext.dialogShown = 0;
  gContext.imageMode = im.mode;
  gContext.hostImageWidth = im.w;
  gContext.hostImageHeight = im.h;
  gContext.zoom = 1;
  InstallPixelAccessors(im.mode > 9);
  SetPixelPlanes(im.mode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
}

Image Result(const Image& like) {
  Image out = like;
  for (int32_t y = 0; y < like.h; ++y)
    for (int32_t x = 0; x < like.w; ++x)
      for (int32_t c = 0; c < 3; ++c) out.at(x, y, c) = GetArrayValue(kArrayFullResult, x, y, c);
  return out;
}

// Start-up state of a run: the tables the start-up creates, the controls, the image.
void Prepare(const Image& im, int32_t threads, const SetupFn& setup) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
  Defaults();
  AllocArray(19, 16, 1, 1, 4);
  AllocArray(12, 6, 4, 1, 4);
  FillArray(12, 0);
  Spots({{im.w / 2, im.h / 2, 2000, 0, 0, 255, 0, 0}});
  if (setup) setup();
  SetCpuCountOverride(threads);
  Set(219, threads > 1 ? 0 : 1);
  SetImage(im);
}

Image Render(const Image& im, int32_t threads, const SetupFn& setup) {
  Prepare(im, threads, setup);
  LumacraftRunEffect(threads > 1 ? 1 : 0);
  SetCpuCountOverride(0);
  return Result(im);
}

int64_t Sum(const Image& im, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t c) {
  int64_t s = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) s += im.at(x, y, c);
  return s;
}

int32_t Worst(const Image& a, const Image& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(a.px[i] - b.px[i]));
  return worst;
}

// Settings that run every stage of one mode: masks with blur, stretch and
// shift, spots with reflection, colours with radii, both sets, local contrast.
struct Heavy {
  const char* name;
  SetupFn setup;
};
const Heavy kHeavy[] = {
    {"Brightness/Contrast", [] { Set(0, 0), Set(24, 150), Set(27, 30), Set(23, 10); }},
    {"Shadows/Highlights", [] { Set(0, 1), Set(24, 200), Set(44, -100), Set(26, 40), Set(46, -30), Set(10, 30); }},
    {"Shadows/Highlights Pro contrast mask", [] { Set(0, 5), Set(19, 0), Set(24, 100), Set(31, 40), Set(20, 60); }},
    {"Shadows/Highlights Pro brightness mask", [] { Set(0, 5), Set(19, 1), Set(44, 80), Set(53, -30), Set(40, 50); }},
    {"Shadows/Highlights Pro B/W mask",
     [] { Set(0, 5), Set(19, 2), Set(6, 120), Set(10, 40), Set(24, 120), Set(35, 2), Set(31, 50), Set(20, 40); }},
    {"Shadows/Highlights Pro light mask",
     [] { Set(0, 5), Set(12, 60), Set(9, 40), Set(10, 20), Set(24, -150), Set(55, 4), Set(51, 60), Set(40, 70); }},
    {"Virtual Studio", [] {
       Set(0, 2), Set(24, 250), Set(44, -80);
       Spots({{20, 15, 3000, 40, 100, 255, 30, 0}, {40, 25, 2500, 0, 0, -200, -45, 0}, {30, 20, 4000, 80, 300, 128, 10, 0}});
     }},
    {"Virtual Studio Pro", [] {
       Set(0, 6), Set(24, 200), Set(44, -60), Set(20, 50), Set(40, 30), Set(1, 100);
       Spots({{15, 10, 3000, 0, 0, 255, 0, 50}, {45, 30, 2000, 60, 0, -255, 20, -100}});
     }},
    {"Colors", [] { Set(0, 8), Set(24, 200), Colour(0, 255, 30, 0, 80), Colour(2, 200, 0, 10, 50); }},
    {"Color Replace", [] { Set(0, 9), Set(31, 80), Set(33, -40), Set(26, 50), Colour(1, 255, 0, 20, 90); }},
    {"Colors Pro", [] {
       Set(0, 10), Set(30, 1), Set(24, 150), Set(44, -50), Set(20, 40), Set(51, 30);
       Colour(0, 255, 20, 0, 70), Colour(3, 255, 40, 0, 70), Colour(5, 100, 0, 0, 30);
     }},
};

TEST(LumacraftEffect, EveryThreadCountGivesTheSameBytes) {
  for (const bool sixteen : {false, true}) {
    const Image im = Synthetic(sixteen);
    for (const Heavy& h : kHeavy) {
      const Image one = Render(im, 1, h.setup);
      EXPECT_GT(Worst(one, im), 0) << h.name << (sixteen ? " 16-bit" : " 8-bit") << ": nothing changed";
      for (const int32_t n : {2, 3, 7, 17})
        EXPECT_EQ(Worst(Render(im, n, h.setup), one), 0) << h.name << (sixteen ? " 16-bit, " : " 8-bit, ") << n
                                                           << " threads";
    }
  }
}

// What each mode does, on a few regions of the synthetic image.
TEST(LumacraftEffect, EachModeChangesWhatItShould) {
  const Image im = Synthetic(false);
  const int32_t W = im.w, H = im.h, mid = H / 2;
  struct Case {
    const char* name;
    SetupFn setup;
    std::function<void(const Image&)> check;
  };
  const Case cases[] = {
      {"Preview off keeps the source", [] { Set(0, 0), Set(24, 300), Set(58, 0); },
       [&](const Image& r) { EXPECT_EQ(Worst(r, im), 0); }},
      {"no adjustment keeps the source", [] { Set(0, 1); }, [&](const Image& r) { EXPECT_EQ(Worst(r, im), 0); }},
      {"Brightness brightens the mid-tones, keeps black and white",
       [] { Set(0, 0), Set(24, 100); },
       [&](const Image& r) {
         EXPECT_GT(r.at(W / 3, 2, 0), im.at(W / 3, 2, 0));
         EXPECT_EQ(r.at(0, 2, 0), 0);
         EXPECT_EQ(r.at(W - 1, 2, 0), 255);
       }},
      {"Shadows/Highlights lifts the shadows, not the highlights",
       [] { Set(0, 1), Set(24, 300), Set(1, 0); },
       [&](const Image& r) {
         const int32_t dark = W / 5, light = W - 4;
         EXPECT_GT(r.at(dark, 2, 1) - im.at(dark, 2, 1), 20);
         EXPECT_LE(r.at(light, 2, 1) - im.at(light, 2, 1), 3);
       }},
      {"Virtual Studio lights the spot, not the corners",
       [] { Set(0, 2), Set(24, 300), Spots({{30, 11, 3000, 0, 0, 255, 0, 0}}); },
       [&](const Image& r) {
         EXPECT_GT(r.at(30, 11, 0), im.at(30, 11, 0) + 30);
         EXPECT_EQ(r.at(1, H - 1, 0), im.at(1, H - 1, 0));
         EXPECT_EQ(r.at(W - 1, 0, 0), im.at(W - 1, 0, 0));
       }},
      {"a darkening spot with the Spots brightness darkens its centre",
       [] { Set(0, 2), Set(24, 300), Spots({{30, 11, 3000, 0, 0, -255, 0, 0}}); },
       [&](const Image& r) {
         EXPECT_LT(r.at(30, 11, 0), im.at(30, 11, 0) - 30);
         EXPECT_EQ(r.at(1, H - 1, 0), im.at(1, H - 1, 0));
       }},
      {"Brightness/Contrast Pro local contrast spreads the ramp around its mean",
       [] { Set(0, 4), Set(20, 100), Set(21, 80); },
       [&](const Image& r) { EXPECT_GT(Worst(r, im), 5); }},
      {"Shadows/Highlights Pro red offset in the shadows",
       [] { Set(0, 5), Set(31, 60), Set(1, 0); },
       [&](const Image& r) {
         EXPECT_GT(r.at(W / 6, 2, 0), im.at(W / 6, 2, 0) + 20);
         EXPECT_EQ(r.at(W / 6, 2, 1), im.at(W / 6, 2, 1));
       }},
      {"Colors brightens the red patch only",
       [] { Set(0, 8), Set(24, 300), Colour(0, 255, 0, 0, 100); },
       [&](const Image& r) {
         EXPECT_GT(Sum(r, 2, mid + 2, 13, H - 2, 1), Sum(im, 2, mid + 2, 13, H - 2, 1) + 200);
         EXPECT_EQ(Sum(r, 17, mid + 2, 28, H - 2, 0), Sum(im, 17, mid + 2, 28, H - 2, 0));
         EXPECT_EQ(Sum(r, 0, 0, W, mid, 0), Sum(im, 0, 0, W, mid, 0));
       }},
      {"Colors with Invert adjusts everything but the red patch",
       [] { Set(0, 8), Set(30, 1), Set(24, 300), Colour(0, 255, 0, 0, 100); },
       [&](const Image& r) {
         EXPECT_EQ(Sum(r, 2, mid + 2, 13, H - 2, 1), Sum(im, 2, mid + 2, 13, H - 2, 1));
         EXPECT_GT(Sum(r, 17, mid + 2, 28, H - 2, 0), Sum(im, 17, mid + 2, 28, H - 2, 0) + 200);
       }},
      {"Color Replace shifts the green patch toward blue",
       [] { Set(0, 9), Set(33, 100), Colour(1, 255, 0, 0, 100); },
       [&](const Image& r) {
         EXPECT_GT(Sum(r, 17, mid + 2, 28, H - 2, 2), Sum(im, 17, mid + 2, 28, H - 2, 2) + 2000);
         EXPECT_EQ(Sum(r, 32, mid + 2, 43, H - 2, 0), Sum(im, 32, mid + 2, 43, H - 2, 0));
       }},
      {"Fade 0 gives the source", [] { Set(0, 0), Set(24, 300), Set(129, 0); },
       [&](const Image& r) { EXPECT_EQ(Worst(r, im), 0); }},
      {"B/W makes every pixel grey", [] { Set(0, 0), Set(24, 100), Set(39, 1); },
       [&](const Image& r) {
         for (int32_t y = 0; y < H; ++y)
           for (int32_t x = 0; x < W; ++x) ASSERT_TRUE(r.at(x, y, 0) == r.at(x, y, 1) && r.at(x, y, 1) == r.at(x, y, 2));
       }},
      {"mask view P shows the B/W mask as black and white",
       [] { Set(0, 5), Set(19, 2), Set(6, 128), Set(1, 0), Set(2, 0), Set(15, 1); },
       [&](const Image& r) {
         EXPECT_EQ(r.at(2, 2, 0), 0);
         EXPECT_EQ(r.at(W - 2, 2, 1), 255);
       }},
      {"mask view S keeps the shadow areas and whitens the rest",
       [] { Set(0, 5), Set(19, 2), Set(6, 128), Set(1, 0), Set(2, 0), Set(16, 1); },
       [&](const Image& r) {
         EXPECT_EQ(r.at(2, 2, 0), im.at(2, 2, 0));
         EXPECT_EQ(r.at(W - 3, 2, 2), 255);
       }},
      {"mask view H keeps the highlight areas and whitens the rest",
       [] { Set(0, 5), Set(19, 2), Set(6, 128), Set(1, 0), Set(2, 0), Set(5, 1); },
       [&](const Image& r) {
         EXPECT_EQ(r.at(2, 2, 0), 255);
         EXPECT_EQ(r.at(W - 3, 2, 1), im.at(W - 3, 2, 1));
       }},
      {"mask view N inverts it", [] { Set(0, 5), Set(19, 2), Set(6, 128), Set(1, 0), Set(2, 0), Set(14, 1); },
       [&](const Image& r) {
         EXPECT_EQ(r.at(2, 2, 0), 255);
         EXPECT_EQ(r.at(W - 2, 2, 1), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(Render(im, 3, c.setup));
  }
}

// A split view in the dialog: the left half keeps the source.
TEST(LumacraftEffect, SplitViewProcessesOneHalf) {
  const Image im = Synthetic(false);
  Prepare(im, 2, [] { Set(0, 0), Set(24, 200), Set(38, 2); });
  gContext.dialogShown = 1;
  LumacraftRunEffect(1);
  SetCpuCountOverride(0);
  const Image r = Result(im);
  EXPECT_EQ(Sum(r, 0, 0, im.w / 2, im.h, 0), Sum(im, 0, 0, im.w / 2, im.h, 0));
  EXPECT_GT(Sum(r, im.w / 2, 0, im.w, im.h, 0), Sum(im, im.w / 2, 0, im.w, im.h, 0));
}

// Split view with Multi: both halves show the left half of the image, the
// right one processed (with local contrast through the kept blend), on any
// thread count.
TEST(LumacraftEffect, SplitViewWithMultiShowsOnePartTwice) {
  const Image im = Synthetic(false);
  const int32_t half = im.w / 2;
  auto render = [&](int32_t n, int32_t fade) {
    Prepare(im, n, [&] { Set(0, 5), Set(24, 200), Set(20, 60), Set(38, 2), Set(37, 1), Set(129, fade); });
    gContext.dialogShown = 1;
    LumacraftRunEffect(n > 1 ? 1 : 0);
    SetCpuCountOverride(0);
    return Result(im);
  };
  const Image one = render(1, 100);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < half; ++x)
      for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(one.at(x, y, c), im.at(x, y, c)) << x << ", " << y;
  EXPECT_GT(Sum(one, half, 0, im.w, im.h / 2, 0), Sum(im, 0, 0, half, im.h / 2, 0));
  for (const int32_t n : {2, 5, 17}) EXPECT_EQ(Worst(render(n, 100), one), 0) << n << " threads";
  // Fade 0 shows the blend without local contrast: the same as no local contrast at all.
  const Image faded = render(3, 0);
  Prepare(im, 3, [&] { Set(0, 5), Set(24, 200), Set(38, 2), Set(37, 1); });
  gContext.dialogShown = 1;
  LumacraftRunEffect(1);
  SetCpuCountOverride(0);
  EXPECT_EQ(Worst(faded, Result(im)), 0);
}

// An abort before the first row: every thread stops, nothing is written.
TEST(LumacraftEffect, AbortWritesNothing) {
  const Image im = Synthetic(false);
  for (const int32_t n : {1, 4}) {
    Prepare(im, n, [] { Set(0, 6), Set(24, 300), Set(20, 50); });
    RequestAbort();
    LumacraftRunEffect(n > 1 ? 1 : 0);
    SetCpuCountOverride(0);
    EXPECT_EQ(gGlobals->result, -128);
    EXPECT_EQ(Worst(Result(im), im), 0) << n << " threads";
  }
}

// Esc pressed while the render runs, after its mask stages: the table the
// composition allocates (256 x 2 bytes) is where the key is posted. The
// progress report before the first row of the main pass answers the abort,
// and no pixel is written.
void* PressEscOnTable(void* block, size_t bytes) {
  if (bytes == 512) PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
  return std::realloc(block, bytes);
}

TEST(LumacraftEffect, EscAfterTheMasksWritesNoPixel) {
  const Image im = Synthetic(false);
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's message queue
  Prepare(im, 1, [] { Set(0, 5), Set(24, 300), Set(20, 50); });
  gContext.dialogShown = 1;
  SetArrayReallocator(PressEscOnTable);
  LumacraftRunEffect(0);
  SetArrayReallocator(nullptr);
  SetCpuCountOverride(0);
  EXPECT_NE(GetArrayPointer(0), nullptr) << "the mask stage did not run";
  EXPECT_EQ(gAbortWorkers.load(), 1);
  EXPECT_EQ(Worst(Result(im), im), 0);
}

// Without blurs, 16-bit results over 128 agree with 8-bit ones within one step,
// two where a curve and a mask meet: the 16-bit tone curve ends at 32767 rather
// than W, and the 16-bit mask has the finer steps.
TEST(LumacraftEffect, SixteenBitsAgreeWithEight) {
  const Image im8 = Synthetic(false);
  Image im16 = im8;
  im16.mode = 11;
  for (int32_t& v : im16.px) v *= 128;
  const Heavy cases[] = {
      {"Brightness/Contrast", [] { Set(0, 0), Set(24, 150), Set(27, 20); }},
      {"Shadows/Highlights Pro B/W mask", [] { Set(0, 5), Set(19, 2), Set(6, 100), Set(1, 0), Set(24, 100), Set(44, -50); }},
      {"Virtual Studio", [] { Set(0, 2), Set(24, 200), Spots({{30, 20, 3000, 30, 0, 255, 20, 0}}); }},
      {"Colors", [] { Set(0, 8), Set(24, 200), Colour(0, 255, 0, 0, 80); }},
  };
  for (const Heavy& h : cases) {
    const Image a = Render(im8, 2, h.setup), b = Render(im16, 2, h.setup);
    int32_t worst = 0;
    size_t at = 0;
    for (size_t i = 0; i < a.px.size(); ++i)
      if (std::abs(b.px[i] / 128 - a.px[i]) > worst) worst = std::abs(b.px[i] / 128 - a.px[i]), at = i;
    EXPECT_LE(worst, h.name == std::string("Colors") ? 2 : 1) << h.name << " at " << at / 3 % im8.w << ", " << at / 3 / im8.w << " channel " << at % 3 << ": "
                        << a.px[at] << " and " << b.px[at] << " from " << im8.px[at];
  }
}

// The render-cache key and the cached tables as the driver leaves them after an interactive render.
void WriteKey() {
  const int32_t* v = gContext.valueCache;
  const int32_t mode = v[0];
  int32_t key[16] = {gContext.zoom, gContext.renderLeft, gContext.renderTop, gContext.renderRight, gContext.renderBottom};
  if (mode == 1 || mode == 5 || mode == 6) {
    const int32_t params[9] = {v[19], v[6], v[9], v[11], v[10], v[12], v[1], v[8], v[2]};
    std::copy(params, params + 9, key + 5);
  }
  if (mode == 2 || mode == 6) CopyArray(11, 20);
  if (mode >= 8) key[5] = v[30], CopyArray(12, 21);
  key[14] = v[20] ? v[21] : -1, key[15] = v[40] ? v[41] : -1;
  for (int32_t i = 0; i < 16; ++i) SetArrayValue(19, i, 0, 0, key[i]);
  gContext.product.integers[7] = mode;
}

// A mask left by the previous render for the same key is reused (here
// replaced by a plane of one value); an input of the mask that moved rebuilds it.
TEST(LumacraftEffect, MasksAreReusedForTheSameKey) {
  const Image im = Synthetic(false);
  const int32_t mid = im.h / 2;
  struct Case {
    const char* name;
    SetupFn setup;
    int32_t kept, x, y;  // the plane's stand-in value and the pixel that shows it
    SetupFn unrelated, moved;
  };
  const Case cases[] = {
      {"light mask", [] { Set(0, 5), Set(24, 300), Set(1, 0); }, 0, im.w - 3, 2, [] { Set(27, 10); },
       [] { Set(6, 90); }},
      {"light-spot map", [] { Set(0, 2), Set(24, 300), Spots({{30, 11, 3000, 0, 0, 255, 0, 0}}); }, 255, 30, 11,
       [] { Set(27, 10); }, [] { SetArrayValue(11, 0, 0, 0, 31); }},
      {"colour mask", [] { Set(0, 8), Set(24, 300), Colour(0, 255, 0, 0, 100); }, 255, 5, mid + 5, [] { Set(27, 10); },
       [] { Colour(0, 255, 0, 0, 99); }},
  };
  auto fresh = [&](const Case& c, bool move) {
    Prepare(im, 3, [&] { c.setup(), (move ? c.moved : c.unrelated)(); });
    gContext.dialogShown = 1;
    LumacraftRunEffect(1);
    return Result(im);
  };
  for (const Case& c : cases)
    for (const bool move : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (move ? ", input moved" : ", unrelated control"));
      Prepare(im, 3, c.setup);
      gContext.dialogShown = 1;
      LumacraftRunEffect(1);
      WriteKey();
      FillArray(0, c.kept);
      SetImage(im);
      gContext.dialogShown = 1;
      (move ? c.moved : c.unrelated)();
      LumacraftRunEffect(1);
      const Image now = Result(im);
      const Image want = fresh(c, move);
      if (move) EXPECT_EQ(Worst(now, want), 0) << "the mask was not rebuilt";
      else EXPECT_GT(std::abs(now.at(c.x, c.y, 1) - want.at(c.x, c.y, 1)), 5) << "the kept mask was not used";
    }
  SetCpuCountOverride(0);
}

// A final render (Save As, batch, OK) follows from the settings alone: planes
// an interactive render left under a matching key are made again, so what the
// preview showed before cannot reach the saved image.
TEST(LumacraftEffect, AFinalRenderBuildsEveryPlaneAgain) {
  const Image im = Synthetic(false);
  const struct {
    const char* name;
    SetupFn setup;
    int32_t plane;
  } cases[] = {
      {"local-contrast plane", [] { Set(0, 5), Set(24, 200), Set(20, 80), Set(21, 100); }, 2},
      {"light mask", [] { Set(0, 5), Set(24, 300), Set(1, 0); }, 0},
      {"light-spot map", [] { Set(0, 2), Set(24, 300); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image want = Render(im, 3, c.setup);
    Prepare(im, 3, c.setup);
    gContext.dialogShown = 1;
    LumacraftRunEffect(1);
    WriteKey();
    ASSERT_NE(GetArrayPointer(c.plane), nullptr);
    FillArray(c.plane, 7);  // what an earlier preview with other settings could have left
    SetImage(im);
    ASSERT_EQ(gContext.dialogShown, 0);
    LumacraftRunEffect(1);
    EXPECT_EQ(Worst(Result(im), want), 0) << "the final render used a kept plane";
  }
  SetCpuCountOverride(0);
}

// Bad input: a 1 x 1 and a 1 x N image, a spot outside outside, an empty spot table.
TEST(LumacraftEffect, SmallImagesAndFarSpotsRenderSafely) {
  for (const auto& size : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}}) {
    Image im;
    im.w = size.first, im.h = size.second, im.px.assign(size_t(im.w) * im.h * 3, 90);
    for (const Heavy& h : kHeavy) EXPECT_NO_FATAL_FAILURE(Render(im, 3, h.setup)) << h.name;
  }
  const Image im = Synthetic(false);
  const Image outside = Render(im, 2, [] { Set(0, 2), Set(24, 200), Spots({{100000, -5000000, 10000, 0, 0, 255, 0, 0}}); });
  EXPECT_EQ(Worst(outside, im), 0);
  const Image none = Render(im, 2, [] { Set(0, 2), Set(24, 200), FreeArray(11); });
  EXPECT_EQ(Worst(none, im), 0);
  // Tables with values no control can give (a preset or script that is damaged).
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  for (const int32_t bad : {kMin, kMax, -1})
    for (const int32_t mode : {6, 10}) {
      EXPECT_NO_FATAL_FAILURE(Render(im, 3, [&] {
        Set(0, mode), Set(24, 100);
        Spots({{bad, 5, bad, bad, bad, bad, bad, bad}, {5, bad, 3000, bad, bad, bad, bad, bad}});
        for (int32_t c = 0; c < 6; ++c) Colour(c, bad, bad, bad, bad);
      }));
    }
}

}  // namespace

// The light mask's last look-up through its table gives what the per-pixel
// stretch and shift give, for every value a plane can hold: ranges narrow and
// wide, at the ends, empty, and stretches with and without the Shift curve.
TEST(LumacraftEffect, MaskTailTableMatchesThePixelTail) {
  struct Case {
    bool sixteen, stretch, shift;
    int32_t lo, hi;
  };
  const Case cases[] = {
      {false, true, false, 0, 255},   {false, true, false, 37, 201}, {false, true, false, 100, 101},
      {false, true, false, 90, 90},   {false, true, true, 12, 240},  {false, false, true, 0, 0},
      {true, true, false, 0, 32640},  {true, true, false, 1234, 30001}, {true, true, false, 5000, 5001},
      {true, true, false, 32000, 32768}, {true, true, false, 0, 65535}, {true, true, true, 700, 28000},
      {true, false, true, 0, 0},      {true, true, false, 400, 300},
  };
  for (const Case& c : cases) {
    const lc::Scale sc = lc::MakeScale(c.sixteen);
    const int32_t bytes = c.sixteen ? 2 : 1, entries = c.sixteen ? 65536 : 256;
    std::vector<int32_t> curve(size_t(lc::CurveEntries(c.sixteen)));
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = int32_t((i * i) / curve.size() + i / 3);
    std::vector<uint16_t> table(static_cast<size_t>(entries));
    lc::MaskTailTable(sc, c.stretch, c.lo, c.hi, c.shift ? curve.data() : nullptr, bytes, table.data());
    std::vector<uint16_t> a(static_cast<size_t>(entries)), b(a);
    for (int32_t v = 0; v < entries; ++v) a[size_t(v)] = b[size_t(v)] = uint16_t(v);
    lc::Plane pa, pb;
    std::vector<uint8_t> a8(a.begin(), a.end()), b8(b.begin(), b.end());
    pa.data = c.sixteen ? static_cast<void*>(a.data()) : a8.data(), pb.data = c.sixteen ? static_cast<void*>(b.data()) : b8.data();
    pa.width = pb.width = entries, pa.height = pb.height = 1, pa.bytes = pb.bytes = bytes, pa.stride = pb.stride = entries;
    lc::MaskTailRows(pa, sc, c.stretch, c.lo, c.hi, c.shift ? curve.data() : nullptr, lc::Rows{0, 1});
    lc::MapMaskRows(pb, table.data(), lc::Rows{0, 1});
    for (int32_t v = 0; v < entries; ++v)
      ASSERT_EQ(pa.Get(v, 0), pb.Get(v, 0)) << "value " << v << ", " << bytes << " bytes, range " << c.lo << ".." << c.hi
                                            << (c.stretch ? " stretch" : "") << (c.shift ? " shift" : "");
  }
}
