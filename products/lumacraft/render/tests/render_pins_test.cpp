// Lumacraft's whole render step pinned byte for byte: every setting of the
// shared table in 8 and 16 bits, on one thread and on 3, 8 and 17, and the
// dialog's preview re-render with its kept masks; the pins were made from a
// known-good render (VM_PRINT_PINS=1 prints the table as the code makes it).
#include "products/lumacraft/render/tests/LcRenderSetup.h"
#include "products/noirvane/render/tests/RenderPins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

const pins::Pin kPins[] = {
    {"", 0},  // (the table may be empty while it is made)
#include "products/lumacraft/render/tests/lc_render_pins.inc"
};

// A light mask's kind and tail.
struct MaskCase {
  const char* name;
  int32_t mode, method, stretch, shift, antiHalo, radius;
};
void SetMask(const MaskCase& c) {
  lcsetup::Set(0, c.mode), lcsetup::Set(19, c.method), lcsetup::Set(2, c.stretch), lcsetup::Set(10, c.shift);
  lcsetup::Set(12, c.antiHalo), lcsetup::Set(1, c.radius), lcsetup::Set(9, 30);
}

class LumacraftRenderPins : public ::testing::Test {
 protected:
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    gGlobals->result = 0;
    SetProductEntryPoints(nullptr);
  }
};

TEST_F(LumacraftRenderPins, EverySettingGivesItsPinnedBytesOnAnyThreadCount) {
  pins::Table table(kPins);
  const int32_t w = 161, h = 107;
  for (const bool sixteen : {false, true})
    for (const lcsetup::Setting& s : lcsetup::Settings())
      for (const int32_t threads : {1, 3, 8, 17}) {
        lcsetup::Start(w, h, sixteen, s, threads);
        lcsetup::RenderStep();
        const std::string key = std::string(s.name) + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
      }
}

int gThreadsCreated = 0;
HANDLE CountedThread(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  ++gThreadsCreated;
  return CreateThread(nullptr, 0, start, parameter, flags, nullptr);
}

// A render while a pool is held (as the dialog keeps one) runs on the pool's
// threads, starting none of its own, and gives the bytes of a fork-join run.
TEST_F(LumacraftRenderPins, ARenderOnThePoolGivesTheSameBytes) {
  pins::Table table(kPins);
  const int32_t w = 161, h = 107;
  SetThreadCreateHook(CountedThread);
  for (const bool sixteen : {false, true})
    for (const lcsetup::Setting& s : lcsetup::Settings()) {
      lcsetup::Start(w, h, sixteen, s, 8);
      {
        const RenderPoolScope pool(1);
        ASSERT_TRUE(RenderOnPool());
        gThreadsCreated = 0;
        lcsetup::RenderStep();
        EXPECT_EQ(gThreadsCreated, 0) << s.name;
      }
      table.Check(std::string(s.name) + (sixteen ? " 16 " : " 8 ") + "8", pins::ArrayHash(kArrayFullResult));
    }
  SetThreadCreateHook(nullptr);
}

// The dialog's preview of the heavy settings: a first render builds every
// plane, a re-render after a tone change keeps the masks the key still
// covers; both pinned, on 1 and 5 threads.
TEST_F(LumacraftRenderPins, APreviewReRenderKeepsItsPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 150, h = 100;
  for (const bool sixteen : {false, true})
    for (const char* name : {"studio-pro", "sh-pro", "colors-pro"})
      for (const int32_t threads : {1, 5}) {
        const lcsetup::Setting* s = nullptr;
        for (const lcsetup::Setting& each : lcsetup::Settings())
          if (std::string(each.name) == name) s = &each;
        ASSERT_NE(s, nullptr);
        lcsetup::Start(w, h, sixteen, *s, threads, w * 4, h * 4);
        gContext.dialogShown = 1;
        gContext.zoom = 4;
        gContext.hostImageWidth = w * 4, gContext.hostImageHeight = h * 4;
        lcsetup::RenderStep();
        const std::string key = std::string("preview ") + name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        table.Check(key + " first", pins::ArrayHash(kArrayFullResult));
        lcsetup::Set(24, 80);
        CopyArray(kArrayFullSource, kArrayFullResult);
        lcsetup::RenderStep();
        table.Check(key + " again", pins::ArrayHash(kArrayFullResult));
      }
}

// Settings whose sets leave the picture alone (the defaults: two equal sets
// blended by the mask), each processed pixel copied as the main pass stores it:
// 16-bit samples over the whole stored range (held to 32768), a fourth channel
// the pass leaves as it was, and the dialog's split halves. Result pinned, on
// 1 and 4 threads.
TEST_F(LumacraftRenderPins, UnchangedSetsKeepTheirPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 133, h = 61;
  enum Case { kFullRange, kFourChannels, kSplitRight, kSplitTop };
  const std::pair<Case, const char*> cases[] = {
      {kFullRange, "full range"}, {kFourChannels, "four channels"}, {kSplitRight, "split right"}, {kSplitTop, "split top"}};
  for (const bool sixteen : {false, true})
    for (const auto& [kind, name] : cases)
      for (const int32_t threads : {1, 4}) {
        lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
        const int32_t planes = kind == kFourChannels ? 4 : 3, top = sixteen ? 65535 : 255;
        if (kind == kFullRange || kind == kFourChannels) {
          for (const int32_t slot : {kArrayFullSource, kArrayFullResult}) {
            FreeArray(slot);
            AllocArray(slot, w, h, planes, sixteen ? 2 : 1);
          }
          for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
              for (int32_t c = 0; c < planes; ++c) {
                SetArrayValue(kArrayFullSource, x, y, c, int32_t((int64_t(x * 7 + y * 13 + c * 61) * 977) % (top + 1)));
                SetArrayValue(kArrayFullResult, x, y, c, c == 3 ? (x * y) % (top + 1) : 0);
              }
          SetPixelPlanes(gContext.imageMode, planes);
          PrepareRenderPass(kArrayFullSource, kArrayFullResult);
        } else {
          gContext.dialogShown = 1;
          lcsetup::Set(38, kind == kSplitRight ? 2 : 5);
        }
        lcsetup::RenderStep();
        const std::string key = std::string("unchanged ") + name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        gContext.dialogShown = 0;
      }
}

// The dialog's split view on the heavy settings: the processed half and the
// other (its local-contrast luminance still made), each split direction, on
// 1 and 4 threads.
TEST_F(LumacraftRenderPins, SplitHalvesKeepTheirPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 117, h = 73;
  for (const bool sixteen : {false, true})
    for (const char* name : {"sh-pro", "studio-pro", "colors-pro"})
      for (const int32_t split : {2, 3, 4, 5})
        for (const int32_t threads : {1, 4}) {
          const lcsetup::Setting* s = nullptr;
          for (const lcsetup::Setting& each : lcsetup::Settings())
            if (std::string(each.name) == name) s = &each;
          ASSERT_NE(s, nullptr);
          lcsetup::Start(w, h, sixteen, *s, threads);
          gContext.dialogShown = 1;
          lcsetup::Set(38, split);
          lcsetup::RenderStep();
          gContext.dialogShown = 0;
          const std::string key = std::string("split ") + name + " " + std::to_string(split) + (sixteen ? " 16 " : " 8 ") +
                                  std::to_string(threads);
          EXPECT_EQ(gGlobals->result, 0) << key;
          table.Check(key, pins::ArrayHash(kArrayFullResult));
        }
}

// The light mask's methods and tails (stretch, shift, both, neither, with and
// without anti-halo), with a first set that differs from the second so that
// the mask reaches the image: the result and the mask itself pinned, on 1 and
// 4 threads.
TEST_F(LumacraftRenderPins, EveryMaskTailKeepsItsPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 127, h = 83;
  const MaskCase tails[] = {
      {"contrast stretch", 5, 0, 1, 0, 0, 300},  {"contrast plain", 1, 0, 0, 0, 0, 300},
      {"brightness stretch", 5, 1, 1, 0, 0, 200}, {"bw shift", 5, 2, 0, 40, 0, 250},
      {"mask3 stretch shift halo", 1, 3, 1, 60, 30, 400}, {"mask4 shift", 5, 4, 0, 25, 0, 600},
      {"mask4 stretch", 5, 4, 1, 0, 0, 0},        {"mask4 halo", 1, 4, 0, 0, 50, 100}};
  for (const bool sixteen : {false, true})
    for (const MaskCase& t : tails)
      for (const int32_t threads : {1, 4}) {
        lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
        SetMask(t);
        lcsetup::Set(24, 150);
        lcsetup::RenderStep();
        const std::string key = std::string("tail ") + t.name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
      }
}

// The light mask's tails with local contrast in both sets: the main pass and
// the local-contrast pass read the mask after its stretch, shift and anti-halo.
TEST_F(LumacraftRenderPins, MaskTailsWithLocalContrastKeepTheirPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 127, h = 83;
  const MaskCase tails[] = {
      {"contrast stretch", 5, 0, 1, 0, 0, 300},  {"bw shift", 5, 2, 0, 40, 0, 250},
      {"mask3 stretch shift halo", 1, 3, 1, 60, 30, 400}, {"mask4 halo", 5, 4, 0, 0, 50, 100},
      {"mask4 stretch shift halo", 5, 4, 1, 20, 40, 600}, {"mask4 halo unblurred", 1, 4, 1, 0, 70, 0}};
  for (const bool sixteen : {false, true})
    for (const MaskCase& t : tails)
      for (const int32_t threads : {1, 4}) {
        lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
        SetMask(t);
        lcsetup::Set(24, 150), lcsetup::Set(20, 50), lcsetup::Set(40, 30), lcsetup::Set(41, 200);
        lcsetup::RenderStep();
        const std::string key = std::string("local tail ") + t.name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
      }
}

// The contrast mask's second Range at both ends of its control (100 leaves the
// luminance as it is, 0 doubles it and the clamp takes the top), so that the
// mask reaches the image: the result and the mask pinned, on 1 and 4 threads.
TEST_F(LumacraftRenderPins, ContrastMaskRangeEndsKeepTheirPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 127, h = 83;
  for (const bool sixteen : {false, true})
    for (const int32_t range : {0, 100})
      for (const int32_t threads : {1, 4}) {
        lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
        SetMask(MaskCase{"contrast stretch", 5, 0, 1, 0, 0, 300});
        lcsetup::Set(11, range);
        lcsetup::Set(24, 150);
        lcsetup::RenderStep();
        const std::string key =
            "contrast range " + std::to_string(range) + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
      }
}

// A spot table long enough that the run passes more barriers than there are
// deals of shares: the later passes fall back to rows by stride and still give
// one thread's bytes.
TEST_F(LumacraftRenderPins, ARunWithMoreStepsThanDealsGivesOneThreadsBytes) {
  const int32_t w = 120, h = 90;
  uint64_t hashes[3] = {};
  const int32_t counts[3] = {1, 4, 9};
  for (const bool sixteen : {false, true}) {
    for (int32_t k = 0; k < 3; ++k) {
      lcsetup::Begin(w, h, sixteen);
      lcsetup::StudioProHeavy(w, h);
      std::vector<std::vector<int32_t>> rows;
      for (int32_t i = 0; i < 90; ++i)
        rows.push_back({(i * 37) % w, (i * 53) % h, 400 + 20 * (i % 9), 5 * (i % 7), 30 * (i % 5),
                        i % 4 == 3 ? -120 : 180, 10 * i, i % 2 ? 40 : 0});
      lcsetup::Spots(rows);
      lcsetup::Threads(counts[k]);
      lcsetup::RenderStep();
      hashes[k] = pins::ArrayHash(kArrayFullResult);
    }
    EXPECT_NE(hashes[0], pins::ArrayHash(kArrayFullSource)) << sixteen;
    EXPECT_EQ(hashes[1], hashes[0]) << sixteen;
    EXPECT_EQ(hashes[2], hashes[0]) << sixteen;
  }
}

// The final pass in row bands as the host layer cuts it when a product leaves
// the banded flag set: BeforeRender once, Render once per band with the band's
// memory at its render area and the pass geometry of the whole image, then
// AfterRender. Answers the result's hash.
uint64_t RenderInBands(int32_t w, int32_t h, bool sixteen, const lcsetup::Setting& s, int32_t band, int32_t threads) {
  lcsetup::Start(w, h, sixteen, s, threads);
  gContext.bandedFlag = 1;
  auto* in0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
  auto* out0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullResult));
  LumacraftBeforeRender(&gContext);
  for (int32_t top = 0; top < h; top += band) {
    gContext.renderTop = top;
    gContext.renderBottom = std::min(h, top + band);
    gStuff->inData = in0 + ptrdiff_t(top) * gContext.sourceRowBytes;
    gStuff->outData = out0 + ptrdiff_t(top) * gContext.targetRowBytes;
    LumacraftRender(&gContext);
  }
  LumacraftAfterRender(&gContext);
  gStuff->inData = in0, gStuff->outData = out0;
  gContext.bandedFlag = 0;
  return pins::ArrayHash(kArrayFullResult);
}

// Rows top..bottom-1 of the result.
std::vector<uint8_t> ResultRows(int32_t top, int32_t bottom) {
  const auto* p = static_cast<const uint8_t*>(GetArrayPointer(kArrayFullResult));
  return std::vector<uint8_t>(p + ptrdiff_t(top) * gContext.targetRowBytes, p + ptrdiff_t(bottom) * gContext.targetRowBytes);
}

// Band b of a w x h picture (rows top..bottom-1) as a picture of its own,
// in both full arrays, the full size still the whole picture's.
void LoadBandAlone(int32_t w, int32_t h, int32_t top, int32_t bottom, bool sixteen) {
  for (const int32_t slot : {kArrayFullSource, kArrayFullResult})
    for (int32_t y = top; y < bottom; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 3; ++c)
          SetArrayValue(slot, x, y - top, c, lcsetup::PictureSample(x, y, c, w, h, sixteen));
  gContext.hostImageWidth = w, gContext.hostImageHeight = h;
}

// Bands of the final pass, had the plug-in left the banded flag set (it clears
// it: its final pass is one band). Settings whose stages are per pixel or
// placed by the pass geometry (the tone curves, the spots) give the bytes of
// one pass for any band height and thread count. The light and colour masks,
// their blurs and stretch ranges and the local contrast are measured over the
// render area, so each band's work is its own: the band rendered alone as a
// picture (its radii still from the whole image) gives its bytes exactly, and
// nothing of one band reaches the next. With spots as well (Virtual Studio
// Pro) the spots follow the pass, so only the thread counts are compared.
TEST_F(LumacraftRenderPins, BandsOfTheFinalPass) {
  enum Kind { kOnePass, kAlone, kOwn };
  const std::pair<const char*, Kind> kinds[] = {
      {"default", kOnePass}, {"tones", kOnePass}, {"studio", kOnePass},   {"studio-pro", kOwn},       {"sh-pro", kAlone},
      {"bc-pro-local", kAlone}, {"sh", kAlone}, {"sh-pro-brightness", kAlone}, {"colors-pro", kAlone},
      {"mask-view-s", kAlone}};
  // Brightness/Contrast: both tone-curve sets and the colour balance, no local contrast.
  const lcsetup::Setting tones{"tones", [](int32_t, int32_t) {
                                 lcsetup::Set(0, 0), lcsetup::Set(24, 150), lcsetup::Set(27, 30), lcsetup::Set(26, 20);
                                 lcsetup::Set(31, 20), lcsetup::Set(44, -40), lcsetup::Set(53, 15);
                               }};
  const int32_t w = 97, h = 71;
  for (const bool sixteen : {false, true})
    for (const auto& [name, kind] : kinds) {
      const lcsetup::Setting* s = std::string(name) == tones.name ? &tones : nullptr;
      for (const lcsetup::Setting& each : lcsetup::Settings())
        if (std::string(each.name) == name) s = &each;
      ASSERT_NE(s, nullptr) << name;
      const std::string tag = std::string(name) + (sixteen ? " 16-bit" : " 8-bit");
      lcsetup::Start(w, h, sixteen, *s, 1);
      lcsetup::RenderStep();
      const uint64_t whole = pins::ArrayHash(kArrayFullResult);
      // (The defaults are neutral: they leave the picture as it is.)
      if (std::string(name) != "default") {
        EXPECT_NE(whole, pins::ArrayHash(kArrayFullSource)) << tag << ": nothing changed";
      }
      if (kind == kOnePass) {
        for (const auto& [band, threads] : {std::pair{17, 1}, {17, 4}, {1, 3}, {40, 17}})
          EXPECT_EQ(RenderInBands(w, h, sixteen, *s, band, threads), whole)
              << tag << ", bands of " << band << " on " << threads << " threads";
        continue;
      }
      constexpr int32_t kBand = 23;
      const uint64_t banded = RenderInBands(w, h, sixteen, *s, kBand, 3);
      EXPECT_NE(banded, whole) << tag << ": bands alike one pass";
      const std::vector<uint8_t> bandedRows = ResultRows(0, h);
      EXPECT_EQ(RenderInBands(w, h, sixteen, *s, kBand, 17), banded) << tag << ", 17 threads";
      if (kind == kOwn) continue;
      const size_t row = size_t(w) * 3 * (sixteen ? 2 : 1);
      for (int32_t top = 0; top < h; top += kBand) {
        const int32_t bottom = std::min(h, top + kBand);
        lcsetup::Start(w, bottom - top, sixteen, *s, 2, w, h);
        LoadBandAlone(w, h, top, bottom, sixteen);
        lcsetup::RenderStep();
        const std::vector<uint8_t> alone = ResultRows(0, bottom - top);
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), bandedRows.begin() + ptrdiff_t(top) * ptrdiff_t(row)))
            << tag << ", band at row " << top;
      }
    }
}

}  // namespace

namespace {

// Stage orders the shared settings do not reach: the spot map as the first
// stage (no reflection, so no light mask), a spot table drawn nowhere, colour
// masks with no colour or one without blur, a mask view over spots and light,
// both local-contrast sets on one, and an image with fewer rows than threads.
// The result and both mask planes pinned, on 1 and 6 threads.
TEST_F(LumacraftRenderPins, RarerStageOrdersKeepTheirPinnedBytes) {
  pins::Table table(kPins);
  struct Case {
    const char* name;
    int32_t w, h;
    void (*apply)(int32_t w, int32_t h);
  };
  const Case cases[] = {
      {"spots first", 121, 77, [](int32_t w, int32_t h) {
         lcsetup::StudioProHeavy(w, h);
         std::vector<std::vector<int32_t>> rows;
         for (int32_t i = 0; i < 5; ++i)
           rows.push_back({w * (i + 1) / 6, h * (i % 3 + 1) / 4, 2000 + 500 * i, 15 * i, 60 * i, i == 3 ? -180 : 230,
                           20 * i, 100});
         lcsetup::Spots(rows);
       }},
      {"spots nowhere", 121, 77, [](int32_t, int32_t) {
         lcsetup::Set(0, 2), lcsetup::Set(24, 120);
         lcsetup::Spots({{-900000, -900000, 10, 0, 0, 255, 0, 0}});
       }},
      {"no colour", 121, 77, [](int32_t, int32_t) { lcsetup::Set(0, 10), lcsetup::Set(24, 150), lcsetup::Set(44, -50); }},
      {"one colour", 121, 77, [](int32_t, int32_t) {
         lcsetup::Set(0, 8), lcsetup::Set(24, -120), lcsetup::Set(44, 90);
         lcsetup::Colour(2, 200, 0, 0, 40);
       }},
      {"studio-pro mask view", 121, 77, [](int32_t w, int32_t h) { lcsetup::StudioProHeavy(w, h), lcsetup::Set(14, 1); }},
      {"bc-pro both local", 121, 77, [](int32_t, int32_t) {
         lcsetup::Set(0, 4), lcsetup::Set(20, 70), lcsetup::Set(21, 200), lcsetup::Set(40, 50), lcsetup::Set(41, 500);
         lcsetup::Set(24, 80);
       }},
      {"sh-pro tiny", 9, 5, lcsetup::ShadowsProHeavy},
      {"studio-pro tiny", 9, 5, lcsetup::StudioProHeavy},
  };
  for (const bool sixteen : {false, true})
    for (const Case& c : cases)
      for (const int32_t threads : {1, 6}) {
        lcsetup::Start(c.w, c.h, sixteen, lcsetup::Settings()[0], threads);
        c.apply(c.w, c.h);
        lcsetup::RenderStep();
        const std::string key = std::string("order ") + c.name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        table.Check(key + " masks", pins::ArrayHash(kLcMaskArray) ^ (pins::ArrayHash(1) * 3));
      }
}

// Spot shapes the shared settings leave out: no hardness beside a reflection
// (read from the light mask) or a negative one, full ovality, no intensity, a
// spot too small for a radius, spots over the picture's edges, and a first
// row that draws nothing; with and without the light mask. The result and the
// map pinned, on 1 and 3 threads.
TEST_F(LumacraftRenderPins, SpotShapesKeepTheirPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 160, h = 110;
  const std::vector<std::vector<int32_t>> tables[] = {
      {{40, 30, 3000, 0, 0, 255, 0, -60},
       {100, 60, 4000, 100, 50, 200, 35, 30},
       {150, 100, 2500, 50, 0, 255, 90, 60},
       {80, 55, 6000, 20, 200, -150, -30, 0},
       {20, 90, 2000, 70, 0, 0, 10, -100},
       {60, 20, 3, 0, 0, 255, 0, 0}},
      {{10, 10, -5, 0, 0, 0, 0, 0}, {80, 55, 3500, 30, 0, 255, 45, 20}, {70, 50, 3000, 0, 100, 180, -60, -40}},
  };
  for (const bool sixteen : {false, true})
    for (const int32_t mode : {2, 6})
      for (size_t k = 0; k < std::size(tables); ++k)
        for (const int32_t threads : {1, 3}) {
          lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
          lcsetup::Set(0, mode), lcsetup::Set(24, 180), lcsetup::Set(44, -70), lcsetup::Set(1, 200);
          lcsetup::Spots(tables[k]);
          lcsetup::RenderStep();
          const std::string key = "spot shapes " + std::to_string(mode) + " " + std::to_string(k) +
                                  (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
          EXPECT_EQ(gGlobals->result, 0) << key;
          table.Check(key, pins::ArrayHash(kArrayFullResult));
          table.Check(key + " map", pins::ArrayHash(kLcMaskArray));
        }
}

// Thread counts the table above leaves out (2, and 12 beside the processors of
// a large machine) on a picture tall and wide enough for several row groups
// and column blocks per thread in every blur: the heavy settings' result and
// masks, and the default's copy, pinned.
TEST_F(LumacraftRenderPins, LargerPicturesKeepTheirPinnedBytesOnAnyThreadCount) {
  pins::Table table(kPins);
  const int32_t w = 419, h = 331;
  for (const bool sixteen : {false, true})
    for (const char* name : {"default", "studio-pro", "sh-pro", "sh-pro-brightness", "colors-pro"})
      for (const int32_t threads : {1, 2, 5, 12}) {
        const lcsetup::Setting* s = nullptr;
        for (const lcsetup::Setting& each : lcsetup::Settings())
          if (std::string(each.name) == name) s = &each;
        ASSERT_NE(s, nullptr);
        lcsetup::Start(w, h, sixteen, *s, threads);
        lcsetup::RenderStep();
        const std::string key = std::string("large ") + name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        table.Check(key + " masks", pins::ArrayHash(kLcMaskArray) ^ (pins::ArrayHash(1) * 3));
      }
}

// The default on a picture wide enough for many column blocks per thread on
// every processor of this size of machine, an odd width (rows that do not
// start on whole lines): the result and the mask pinned.
// Wider still and short, on 3, 5 and 15 threads: column blocks wider than
// the narrowest and more of them than threads.
TEST_F(LumacraftRenderPins, AWideDefaultKeepsItsPinnedMaskOnEveryProcessor) {
  pins::Table table(kPins);
  struct Size {
    int32_t w, h;
    std::vector<int32_t> threads;
    const char* name;
  };
  const Size sizes[] = {{1001, 203, {1, 8, 15}, "wide default"}, {2003, 61, {3, 5, 15}, "wide default 2003"}};
  for (const Size& z : sizes)
    for (const bool sixteen : {false, true})
      for (const int32_t threads : z.threads) {
        lcsetup::Start(z.w, z.h, sixteen, lcsetup::Settings()[0], threads);
        lcsetup::RenderStep();
        const std::string key = std::string(z.name) + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
      }
}

// A picture of nearly one colour (a faint ramp): the light mask's range is
// too narrow for the contrast mask's stretch, so the mask keeps the blur's
// values (which the stretch otherwise maps with the main pass).
TEST_F(LumacraftRenderPins, ANearlyFlatPictureKeepsItsBlurredMask) {
  pins::Table table(kPins);
  const int32_t w = 419, h = 331;
  for (const bool sixteen : {false, true})
    for (const int32_t threads : {1, 5}) {
      lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
      SetMask(MaskCase{"contrast stretch", 5, 0, 1, 0, 0, 300});
      lcsetup::Set(24, 150);
      for (const int32_t slot : {kArrayFullSource, kArrayFullResult}) {
        void* p = GetArrayPointer(slot);
        for (size_t i = 0; i < size_t(w) * h * 3; ++i) {
          const int32_t x = int32_t(i / 3 % size_t(w)), y = int32_t(i / 3 / size_t(w));
          if (sixteen) static_cast<uint16_t*>(p)[i] = uint16_t(11000 + 900 * (i % 3) + x * 350 / w + y * 350 / h);
          else static_cast<uint8_t*>(p)[i] = uint8_t(90 + 7 * (i % 3) + x * 3 / w + y * 3 / h);
        }
      }
      lcsetup::RenderStep();
      const std::string key = std::string("flat contrast stretch") + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
      EXPECT_EQ(gGlobals->result, 0) << key;
      table.Check(key, pins::ArrayHash(kArrayFullResult));
      table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
    }
}

// A picture with black and white areas wider than the blur: the light mask's
// range is the whole scale, and its stretch maps every value to itself.
TEST_F(LumacraftRenderPins, AMaskOverTheWholeScaleKeepsItsPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 419, h = 331;
  for (const bool sixteen : {false, true})
    for (const int32_t threads : {1, 3, 8}) {
      lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
      lcsetup::Set(1, 30);  // a blur much narrower than the areas
      for (const int32_t slot : {kArrayFullSource, kArrayFullResult}) {
        void* p = GetArrayPointer(slot);
        for (size_t i = 0; i < size_t(w) * h * 3; ++i) {
          const int32_t x = int32_t(i / 3 % size_t(w)), y = int32_t(i / 3 / size_t(w));
          const int32_t c = int32_t(i % 3);
          int32_t s = lcsetup::PictureSample(x, y, c, w, h, sixteen);
          if (x < w / 3) s = 0;
          else if (x >= 2 * w / 3) s = sixteen ? 32768 : 255;
          if (sixteen) static_cast<uint16_t*>(p)[i] = uint16_t(s);
          else static_cast<uint8_t*>(p)[i] = uint8_t(s);
        }
      }
      lcsetup::RenderStep();
      const std::string key = std::string("whole-scale mask") + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
      EXPECT_EQ(gGlobals->result, 0) << key;
      table.Check(key, pins::ArrayHash(kArrayFullResult));
      table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
    }
}

// The contrast mask whose stretch goes with the main pass (the Shadows/
// Highlights and the lighting modes), on a picture wide and tall enough for
// several blur row groups and column blocks per thread, a short and a long
// radius: the result and the mask pinned on 1, 2, 3 and 8 threads.
TEST_F(LumacraftRenderPins, AContrastMaskStretchedWithTheMainPassKeepsItsPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 437, h = 293;
  for (const bool sixteen : {false, true})
    for (const int32_t mode : {1, 5})
      for (const int32_t radius : {30, 400})
        for (const int32_t threads : {1, 2, 3, 8}) {
          lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
          SetMask(MaskCase{"contrast stretch", mode, 0, 1, 0, 0, radius});
          lcsetup::Set(24, 150);
          lcsetup::RenderStep();
          const std::string key = "main-pass stretch " + std::to_string(mode) + " r" + std::to_string(radius) +
                                  (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
          EXPECT_EQ(gGlobals->result, 0) << key;
          table.Check(key, pins::ArrayHash(kArrayFullResult));
          table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
        }
}

// Renders whose sets change nothing (the default and light masks of every
// kind, stretch, shift and anti-halo on): the image is its source, copied,
// and the mask keeps its pinned bytes on any thread count.
TEST_F(LumacraftRenderPins, RendersThatChangeNothingCopyTheSourceAndKeepTheirMasks) {
  pins::Table table(kPins);
  const int32_t w = 203, h = 151;
  const MaskCase plains[] = {{"contrast stretch", 1, 0, 1, 0, 0, 300},  {"brightness", 5, 1, 1, 0, 0, 200},
                          {"bw shift", 5, 2, 0, 40, 0, 250},         {"mask3 stretch shift halo", 1, 3, 1, 60, 30, 400},
                          {"mask4 unblurred", 5, 4, 1, 0, 0, 0}};
  for (const bool sixteen : {false, true})
    for (const MaskCase& c : plains)
      for (const int32_t threads : {1, 3, 7}) {
        lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
        SetMask(c);
        // A target that is not yet the source: the copy must write every pixel.
        std::memset(GetArrayPointer(kArrayFullResult), 0, size_t(gArrayByteSize[kArrayFullResult]));
        lcsetup::RenderStep();
        const std::string key = std::string("plain ") + c.name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        EXPECT_EQ(pins::ArrayHash(kArrayFullResult), pins::ArrayHash(kArrayFullSource)) << key;
        table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
      }
}

// Light masks without Range whose blurred, stretched (and shifted) values go
// with the main pass, and one too narrow to stretch: the result and the mask
// pinned, on 1 and 4 threads.
TEST_F(LumacraftRenderPins, MasksWithoutRangeKeepTheirPinnedBytes) {
  pins::Table table(kPins);
  const int32_t w = 131, h = 89;
  struct Case {
    const char* name;
    int32_t mode, method, shift, threshold;
  };
  const Case cases[] = {{"mask4", 5, 4, 0, 85}, {"mask4 shift", 1, 4, 25, 85}, {"mask3", 5, 3, 0, 120},
                        {"bw shift", 5, 2, 40, 100}, {"mask4 narrow", 5, 4, 0, 254}};
  for (const bool sixteen : {false, true})
    for (const Case& c : cases)
      for (const int32_t threads : {1, 4}) {
        lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
        lcsetup::Set(0, c.mode), lcsetup::Set(19, c.method), lcsetup::Set(2, 1), lcsetup::Set(10, c.shift);
        lcsetup::Set(12, 0), lcsetup::Set(1, 300), lcsetup::Set(9, 0), lcsetup::Set(6, c.threshold);
        lcsetup::Set(24, 150);
        lcsetup::RenderStep();
        const std::string key = std::string("no range ") + c.name + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
        EXPECT_EQ(gGlobals->result, 0) << key;
        table.Check(key, pins::ArrayHash(kArrayFullResult));
        table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
      }
}

// A tall, narrow picture on a few threads: the default's main pass takes its
// rows in chunks of more than a few dozen rows, which it makes from the
// light mask's tiles in bands of rows (a short band at each chunk's end).
TEST_F(LumacraftRenderPins, TallPicturesKeepTheirDefaultBytesOnAFewThreads) {
  pins::Table table(kPins);
  const int32_t w = 97, h = 1201;
  for (const bool sixteen : {false, true})
    for (const int32_t threads : {1, 2, 3}) {
      lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
      lcsetup::RenderStep();
      const std::string key = std::string("tall default") + (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
      EXPECT_EQ(gGlobals->result, 0) << key;
      table.Check(key, pins::ArrayHash(kArrayFullResult));
      table.Check(key + " mask", pins::ArrayHash(kLcMaskArray));
    }
}

// The local-contrast planes a final render leaves (a later preview of the same
// area may keep them) and its result, on a picture of many blur row groups and
// column blocks: one plane or both, radii apart, and a radius of nothing.
TEST_F(LumacraftRenderPins, AFinalRenderKeepsItsPinnedLocalContrastPlanes) {
  pins::Table table(kPins);
  struct Case {
    const char* name;
    void (*apply)(int32_t w, int32_t h);
  };
  const Case cases[] = {
      {"bc-pro", [](int32_t, int32_t) { lcsetup::Set(0, 4), lcsetup::Set(20, 100), lcsetup::Set(21, 300); }},
      {"bc-pro both", [](int32_t, int32_t) {
         lcsetup::Set(0, 4), lcsetup::Set(20, 70), lcsetup::Set(21, 200), lcsetup::Set(40, 50), lcsetup::Set(41, 500);
       }},
      {"bc-pro second unblurred", [](int32_t, int32_t) {
         lcsetup::Set(0, 4), lcsetup::Set(20, 70), lcsetup::Set(21, 200), lcsetup::Set(40, 50), lcsetup::Set(41, 0);
       }},
      {"sh-pro", lcsetup::ShadowsProHeavy},
      {"studio-pro", lcsetup::StudioProHeavy},
  };
  for (const bool sixteen : {false, true})
    for (const auto& [w, h] : {std::pair{419, 331}, std::pair{23, 613}})
      for (const Case& c : cases)
        for (const int32_t threads : {1, 2, 5}) {
          lcsetup::Start(w, h, sixteen, lcsetup::Settings()[0], threads);
          c.apply(w, h);
          lcsetup::RenderStep();
          const std::string key = std::string("local planes ") + c.name + " " + std::to_string(w) +
                                  (sixteen ? " 16 " : " 8 ") + std::to_string(threads);
          EXPECT_EQ(gGlobals->result, 0) << key;
          table.Check(key, pins::ArrayHash(kArrayFullResult));
          // Arrays 2 and 3: the two sets' local-contrast planes (a set without it leaves its plane unwritten).
          const int32_t* v = gContext.valueCache;
          table.Check(key + " planes", (v[20] ? pins::ArrayHash(2) : 0) ^ (v[40] ? pins::ArrayHash(3) * 3 : 0));
        }
}

}  // namespace
