// Tintvane's render pinned byte for byte: the stage families and the heavy
// setting with its variations, 8 and 16 bits, full size and the dialog's
// preview, on one thread and on three and eight; the threads a render starts.
#include "products/tintvane/render/tests/TvRenderHarness.h"
#include "products/noirvane/render/tests/RenderPins.h"
#include "products/tintvane/render/TvStages.h"
#include "products/tintvane/render/TvWorker.h"

#include "framework/Threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tvtest;
using nvtest::Image;

namespace {

using Values = std::vector<std::pair<int32_t, int32_t>>;

struct Variant {
  const char* name;
  bool heavy;
  Values values;
};

const Variant kVariants[] = {
    {"default", false, {}},
    {"tone", false, {{19, 20}, {20, 30}, {25, 20}}},
    // The tone table with what may sit beside it in the main pass.
    {"tone luminance", false, {{19, 20}, {20, 30}, {25, 20}, {38, 1}}},
    {"tone split", false, {{19, 20}, {20, 30}, {25, 20}, {39, 3}}},
    {"tone split rows", false, {{19, 20}, {20, 30}, {25, 20}, {39, 9}}},
    {"tone multi split", false, {{19, 20}, {20, 30}, {25, 20}, {39, 2}, {136, 1}}},
    {"tone mask", false, {{19, 20}, {20, 30}, {25, 20}, {1, 4}}},
    {"tone opacity", false, {{19, 20}, {20, 30}, {25, 20}, {101, -30}}},
    {"tone fades", false, {{19, 20}, {20, 30}, {25, 20}, {203, 20}, {205, 10}}},
    {"tone grain", false, {{19, 20}, {20, 30}, {25, 20}, {70, 80}, {71, 0}}},
    {"tone paper", false, {{19, 20}, {20, 30}, {25, 20}, {21, 60}, {23, 20}}},
    {"paper", false, {{21, 60}, {23, 20}}},
    {"diffusion", false, {{30, 50}, {31, 8}, {3, 40}}},
    {"glow", false, {{121, 60}, {122, 10}}},
    {"grain", false, {{70, 80}, {71, 6}, {134, 50}}},
    {"grain mono size 30", false, {{70, 80}, {71, 30}}},
    {"frame", false, {{110, 100}, {66, 60}, {69, 40}, {65, 30}}},
    {"heavy", true, {}},
    {"heavy mono grain", true, {{134, 0}}},
    {"heavy no diffusion", true, {{30, 0}, {121, 0}}},
    {"heavy no paper", true, {{21, 0}}},
    {"heavy wave frame", true, {{283, 2}, {284, 1}}},
    {"heavy split", true, {{39, 3}}},
    // The fades in every pass: lightness and chroma beside saturation, each
    // at its ends too, and the mask (the paper pass then blends with the input).
    {"heavy fades", true, {{241, 40}, {204, 25}, {205, -30}}},
    {"heavy whole fades", true, {{203, -100}, {204, -100}, {205, -100}, {241, -100}}},
    {"heavy mask", true, {{1, 4}, {241, -20}}},
    {"paper fades", false, {{21, 60}, {23, 20}, {205, 30}, {241, -20}}},
    {"diffusion fades", false, {{30, 50}, {31, 8}, {3, 40}, {121, 60}, {122, 10}, {205, 30}, {241, -20}}},
    // The main pass's colour stages in their other forms: false colour alone
    // (no selective stage beside it), its other modes, and the gradients
    // linear, from the middle and oval.
    {"false colour", false, {{50, 30}, {270, 2}, {205, 20}}},
    {"heavy classic colour", true, {{270, 0}}},
    {"heavy enhanced colour", true, {{270, 1}}},
    {"heavy infra red", true, {{270, 3}, {241, 30}}},
    {"heavy linear grads", true, {{76, 2}, {227, 0}, {188, 40}}},
    {"heavy middle grads", true, {{76, 1}, {227, 1}, {166, 0}}},
    {"heavy oval grads", true, {{167, 40}, {234, 60}, {188, 70}, {228, 1}}},
};

const pins::Pin kPins[] = {
    {"", 0},  // (the table may be empty while it is made)
#include "products/tintvane/render/tests/tv_render_pins.inc"
};

Image Picture(int32_t w, int32_t h, bool sixteen) {
  const Image photo = nvtest::ReadPpm(VM_NV_PORTRAIT);
  Image im;
  im.w = w, im.h = h, im.sixteen = sixteen;
  im.px.resize(size_t(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = photo.w ? photo.at(x * photo.w / w, y * photo.h / h, c) : (x + y + 40 * c) & 255;
        im.at(x, y, c) = uint16_t(sixteen ? v * 128 + (x * 7 + y * 3) % 128 : v);
      }
  return im;
}

struct Mode {
  const char* name;
  int32_t threads;
  bool pool;
};
// (Its pool serves the thumbnails, which render array 41: a render of the
// image forks and joins.) "8 pool": the preview on the pool as the dialog
// holds it (previews alone).
const Mode kModes[] = {{"1", 1, false}, {"3", 3, false}, {"8", 8, false}, {"8 pool", 8, true}};

class TintvaneRenderPins : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    gGlobals->result = 0;
  }
};

TEST_F(TintvaneRenderPins, EverySettingGivesItsPinnedBytesOnAnyThreadCount) {
  pins::Table table(kPins);
  for (bool sixteen : {false, true}) {
    const Image full = Picture(360, 240, sixteen), small = Picture(300, 210, sixteen);
    for (const Variant& v : kVariants)
      for (bool preview : {false, true})
        for (const Mode& mode : kModes) {
          if (mode.pool && !preview) continue;
          Begin();
          if (v.heavy) HeavySetup();
          for (const auto& [key, value] : v.values) Set(key, value);
          SetCpuCountOverride(mode.threads);
          Set(329, mode.threads > 1 ? 0 : 1);
          if (mode.pool) CreateWorkerPool();
          const Image& im = preview ? small : full;
          if (preview) SetPreviewImage(im);
          else nvtest::SetImage(im);
          if (mode.pool) gUsePersistentPool = 1;
          TintvaneRender(&gContext);
          const uint64_t first = pins::ArrayHash(preview ? kArrayPreviewResult : kArrayFullResult);
          TintvaneRender(&gContext);
          const uint64_t second = pins::ArrayHash(preview ? kArrayPreviewResult : kArrayFullResult);
          if (mode.pool) gUsePersistentPool = 0, DestroyWorkerPool();
          SetCpuCountOverride(0);
          const std::string key =
              std::string(v.name) + (sixteen ? " 16" : " 8") + (preview ? " preview " : " full ") + mode.name;
          EXPECT_EQ(second, first) << "re-render of " << key;
          table.Check(key, first);
        }
  }
}

}  // namespace

// The final pass in row bands, each band's memory starting at its render area
// (as a host that bands it delivers them).
TEST_F(TintvaneRenderPins, BandedRendersGiveTheirPinnedBytes) {
  pins::Table table(kPins);
  const Values tone = {{19, 20}, {20, 30}, {25, 20}};
  for (bool sixteen : {false, true})
    for (const auto& [name, values] : {std::pair{"tone", tone}, {"tone luminance", Values{{19, 20}, {38, 1}}}})
      for (int32_t threads : {1, 3}) {
        Begin();
        for (const auto& [key, value] : values) Set(key, value);
        const Image im = Picture(181, 77, sixteen);
        SetCpuCountOverride(threads);
        Set(329, threads > 1 ? 0 : 1);
        nvtest::SetImage(im);
        gContext.bandedFlag = 1;
        auto* in0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
        auto* out0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullResult));
        for (int32_t top = 0; top < im.h; top += 17) {
          gContext.renderTop = top;
          gContext.renderBottom = std::min(im.h, top + 17);
          gStuff->inData = in0 + ptrdiff_t(top) * gContext.sourceRowBytes;
          gStuff->outData = out0 + ptrdiff_t(top) * gContext.targetRowBytes;
          TintvaneRender(&gContext);
        }
        gStuff->inData = in0, gStuff->outData = out0;
        gContext.bandedFlag = 0;
        SetCpuCountOverride(0);
        table.Check(std::string(name) + (sixteen ? " 16" : " 8") + " bands " + std::to_string(threads),
                    pins::ArrayHash(kArrayFullResult));
      }
}

namespace {
std::atomic<int32_t> gThreadStarts{0};
HANDLE CountedCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  ++gThreadStarts;
  return CreateThread(nullptr, 0, start, parameter, flags, nullptr);
}
}  // namespace

// A full render on four threads starts only its pool's three threads: every
// step, blur and noise fill runs on it, with one thread's bytes.
TEST_F(TintvaneRenderPins, AFullRenderStartsOnlyItsPoolsThreads) {
  for (bool sixteen : {false, true}) {
    const Image im = Picture(180, 120, sixteen);
    uint64_t hashes[2] = {0, 0};
    for (int32_t threads : {1, 4}) {
      Begin();
      HeavySetup();
      SetCpuCountOverride(threads);
      Set(329, threads > 1 ? 0 : 1);
      nvtest::SetImage(im);
      gThreadStarts = 0;
      SetThreadCreateHook(CountedCreate);
      TintvaneRender(&gContext);
      SetThreadCreateHook(nullptr);
      SetCpuCountOverride(0);
      hashes[threads > 1] = pins::ArrayHash(kArrayFullResult);
      EXPECT_EQ(gThreadStarts, threads - 1) << sixteen << " " << threads;
    }
    EXPECT_EQ(hashes[1], hashes[0]) << sixteen;
    EXPECT_FALSE(WorkerPoolReady());
  }
}

namespace {

// The dialog's preview of the heavy setting on three threads (or `threads`);
// `change` is applied after the set-up and the preview's geometry.
uint64_t PreviewHash(const Image& im, bool warm, const std::function<void()>& change, int32_t threads = 3) {
  if (!warm) {
    Begin();
    HeavySetup();
  }
  SetCpuCountOverride(threads);
  Set(329, threads > 1 ? 0 : 1);
  if (!warm) SetPreviewImage(im);
  change();
  TintvaneRender(&gContext);
  SetCpuCountOverride(0);
  return pins::ArrayHash(kArrayPreviewResult);
}

}  // namespace

// A re-render keeps the grain field only while what it is made of stays: after
// a change of the seed, the grain's kind or size, or of the field's memory, the
// preview equals a first render of the new setting.
TEST_F(TintvaneRenderPins, APreviewReRenderRemakesTheGrainWhenItsInputsChange) {
  for (bool sixteen : {false, true}) {
    const Image im = Picture(300, 210, sixteen);
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"seed", [] { gGrainSeed = 99; }},
        {"kind", [] { Set(134, 0); }},
        {"size", [] { Set(71, 14); }},
        {"field overwritten", [] {
           if (void* p = GetArrayPointer(12)) std::memset(p, 0x5a, size_t(gArrayByteSize[12]));
         }},
        {"field freed", [] { FreeArray(12); }},
    };
    for (const auto& [name, change] : changes) {
      const uint64_t cold = PreviewHash(im, false, change);
      PreviewHash(im, false, [] {});
      const uint64_t warm = PreviewHash(im, true, change);
      EXPECT_EQ(warm, cold) << name << " " << sixteen;
    }
    // The unchanged heavy preview differs from each changed one (the grain shows).
    const uint64_t plain = PreviewHash(im, false, [] {});
    EXPECT_NE(PreviewHash(im, false, [] { gGrainSeed = 99; }), plain) << sixteen;
  }
}

// The tables and the frame's mask are kept the same way: after a change of any
// one value they are made of, or of their memory, a warm preview equals a first
// render of the new setting.
TEST_F(TintvaneRenderPins, APreviewReRenderRemakesItsTablesAndFrameWhenTheirInputsChange) {
  using Change = std::pair<std::string, std::function<void()>>;
  std::vector<Change> changes;
  auto add = [&](int32_t control, int32_t value, const char* note = "") {
    changes.push_back({"control " + std::to_string(control) + " = " + std::to_string(value) + note,
                       [control, value] { Set(control, value); }});
  };
  // Every control of every tone stage (a stage the setting leaves off may not show).
  for (const auto& stage : tv::kToneStageControls)
    for (int32_t control : stage) add(control, 35, " (tone)");
  // The tone curves, the selective rows and the other tables.
  changes.push_back({"curve point", [] { SetArrayValue(70, 1, 1, 2, 120); }});
  changes.push_back({"curve of three points", [] {
                       SetArrayValue(70, 2, 0, 0, 159), SetArrayValue(70, 2, 1, 0, 159);
                       SetArrayValue(70, 1, 0, 0, 80), SetArrayValue(70, 1, 1, 0, 100);
                       gCurvePointCount[0] = 3;
                     }});
  changes.push_back({"selective row", [] { SetArrayValue(21, 3, 1, 0, 25); }});
  add(97, 50), add(263, 10), add(184, 20), add(185, -20), add(243, 30), add(244, 20);
  changes.push_back({"mask tonal range", [] { Set(1, 2), Set(159, 1), Set(86, 60); }});
  // Every control of the frame, and the preview's zoom and image size.
  const int32_t frame[][2] = {{65, 40},  {66, 120}, {69, 60},  {264, 70}, {271, 0},  {272, 60}, {273, 90},
                              {279, 12}, {281, 70}, {282, 40}, {283, 2},  {284, 1},  {285, 1}};
  for (const auto& [control, value] : frame) add(control, value);
  changes.push_back({"zoom", [] { gContext.zoom = 4; }});
  changes.push_back({"image size", [] { gContext.hostImageWidth += 240; }});
  // The kept slots written since.
  for (int32_t slot : {9, 20, 26, 29, 73})
    changes.push_back({"slot " + std::to_string(slot) + " overwritten", [slot] {
                         if (void* p = GetArrayPointer(slot)) std::memset(p, 0x5a, size_t(gArrayByteSize[slot]));
                       }});
  for (bool sixteen : {false, true}) {
    const Image im = Picture(200, 140, sixteen);
    const uint64_t plain = PreviewHash(im, false, [] {});
    for (const auto& [name, change] : changes) {
      const uint64_t cold = PreviewHash(im, false, change);
      PreviewHash(im, false, [] {});
      const uint64_t warm = PreviewHash(im, true, change);
      EXPECT_EQ(warm, cold) << name << (sixteen ? " 16" : " 8");
      // Each other change shows in the picture (a first render has no slot to write over).
      if (name.find("overwritten") == std::string::npos && name.find("(tone)") == std::string::npos)
        EXPECT_NE(cold, plain) << name << (sixteen ? " 16" : " 8");
    }
  }
}

// The selective stage reads its brightness and contrast rows at every
// intensity: at 100 as well, a preview is what a first render gives, whatever
// rows an earlier render at another intensity left behind.
TEST_F(TintvaneRenderPins, TheSelectiveRowsAreMadeAtFullIntensityToo) {
  for (bool sixteen : {false, true}) {
    const Image im = Picture(200, 140, sixteen);
    const auto full = [] { Set(97, 100), SetArrayValue(21, 0, 0, 0, 45); };
    const uint64_t cold = PreviewHash(im, false, full);
    PreviewHash(im, false, [] { Set(97, 40), SetArrayValue(21, 0, 0, 0, -30); });
    EXPECT_EQ(PreviewHash(im, true, full), cold) << sixteen;
    // The row's brightness shows at full intensity.
    EXPECT_NE(PreviewHash(im, false, [] { Set(97, 100), SetArrayValue(21, 0, 0, 0, 0); }), cold) << sixteen;
  }
}

// Fields of several megabytes (the grain field, the frame's mask) are counted
// for their stretch and checked for a re-render in parts on the render threads:
// a large preview gives one thread's bytes, and a warm re-render still sees a
// few bytes written over in a middle part of a kept field.
TEST_F(TintvaneRenderPins, ALargePreviewCountsAndChecksItsFieldsInParts) {
  const Image im = Picture(2100, 2000, false);
  const uint64_t single = PreviewHash(im, false, [] {}, 1);
  const uint64_t threaded = PreviewHash(im, false, [] {});
  EXPECT_EQ(threaded, single);
  for (int32_t slot : {12, 29}) {
    PreviewHash(im, false, [] {});
    const uint64_t warm = PreviewHash(im, true, [slot] {
      ASSERT_GE(gArrayByteSize[slot], int64_t(8) << 20) << slot;
      uint8_t* p = static_cast<uint8_t*>(GetArrayPointer(slot));
      std::memset(p + gArrayByteSize[slot] * 5 / 8, 0x5a, 4096);
    });
    EXPECT_EQ(warm, threaded) << "slot " << slot;
  }
}

namespace {

// One change to a preview: a control's value, or a lambda (the image, the geometry).
struct Step {
  std::string name;
  std::function<void()> apply;
};
Step Control(int32_t control, int32_t value) {
  return {"control " + std::to_string(control) + " = " + std::to_string(value), [control, value] { Set(control, value); }};
}

// A change of the source's pixel (x, y): its first byte and byte `other` flipped by masks.
Step SourcePixelStep(int32_t x, int32_t y, int32_t other, uint8_t mask) {
  return Step{"image pixel", [x, y, other, mask] {
                auto* p = static_cast<uint8_t*>(GetArrayPointer(kArrayPreviewSource));
                const int64_t at = int64_t(y) * gContext.sourceRowBytes +
                                   int64_t(x) * gContext.sourcePlanes * (gContext.imageMode > 9 ? 2 : 1);
                p[at] ^= 0x55, p[at + other] ^= mask;
              }};
}

// The heavy preview of `im` in `mode` (the pool as the dialog holds it), with
// the first `count` steps applied in turn: cold, a first render of them all.
struct PreviewRun {
  const Image& im;
  const Mode& mode;
  // The result refreshed from the source before each render, as the dialog does.
  bool refresh = false;
  void Start() {
    Begin();
    HeavySetup();
    SetCpuCountOverride(mode.threads);
    Set(329, mode.threads > 1 ? 0 : 1);
    if (mode.pool) CreateWorkerPool(), gUsePersistentPool = 1;
    SetPreviewImage(im);
  }
  uint64_t Render() {
    if (refresh && gArrayByteSize[kArrayPreviewSource] == gArrayByteSize[kArrayPreviewResult])
      std::memcpy(GetArrayPointer(kArrayPreviewResult), GetArrayPointer(kArrayPreviewSource),
                  size_t(gArrayByteSize[kArrayPreviewSource]));
    TintvaneRender(&gContext);
    return pins::ArrayHash(kArrayPreviewResult);
  }
  void Stop() {
    if (mode.pool) gUsePersistentPool = 0, DestroyWorkerPool();
    SetCpuCountOverride(0);
  }
  uint64_t Cold(const std::vector<Step>& steps, size_t count) {
    Start();
    tvw::ForgetLastPassKeep();
    for (size_t i = 0; i < count; ++i) steps[i].apply();
    const uint64_t h = Render();
    Stop();
    return h;
  }
};

const Mode kPreviewModes[] = {{"1", 1, false}, {"3", 3, false}, {"8 pool", 8, true}};

// A dialog session's renders, each after one step: every one equals a first
// render of all the steps so far.
void CheckSession(const std::vector<Step>& steps, bool refresh = false) {
  for (bool sixteen : {false, true}) {
    const Image im = Picture(240, 168, sixteen);
    for (const Mode& mode : kPreviewModes) {
      PreviewRun run{im, mode, refresh};
      run.Start();
      run.Render();
      std::vector<uint64_t> warm;
      for (const Step& s : steps) {
        s.apply();
        warm.push_back(run.Render());
      }
      run.Stop();
      uint64_t previous = run.Cold(steps, 0);
      for (size_t i = 0; i < steps.size(); ++i) {
        const uint64_t cold = run.Cold(steps, i + 1);
        EXPECT_EQ(warm[i], cold) << "step " << i << " (" << steps[i].name << ")" << (sixteen ? " 16 " : " 8 ")
                                 << mode.name;
        // Each step shows in the picture: a re-render that kept too much would not pass.
        EXPECT_NE(cold, previous) << "step " << i << " (" << steps[i].name << ") changes nothing";
        previous = cold;
      }
    }
  }
}

}  // namespace

// The last stages' sliders (grain, vignette, frame) moved one after the other,
// each render reading what the renders before it left.
TEST_F(TintvaneRenderPins, LateSlidersMovedInTurnGiveTheFreshRendersBytes) {
  CheckSession({Control(70, 40), Control(134, 0), Control(72, 60), Control(71, 25), Control(71, 15), Control(304, 1),
                Control(28, 40), Control(95, 30), Control(96, 40), Control(93, 90), Control(119, 0x204080),
                Control(236, 1), Control(110, 60), Control(29, 0x102030), Control(264, 0), Control(283, 0),
                Control(66, 90), Control(68, 0x00FF00), Control(69, 60), Control(70, 0), Control(28, 0),
                Control(70, 70), Control(28, 60), Control(110, 0), Control(110, 90),
                // The grain's draws: four a pixel again, none (a size past 20), then back.
                Control(134, 100), Control(70, 50), Control(71, 30), Control(70, 65), Control(71, 8), Control(134, 30),
                Control(70, 45)});
}

// Between late moves, a change of an earlier control, of the image or of the
// preview's geometry: each render still equals a first render of its values.
TEST_F(TintvaneRenderPins, EarlierChangesBetweenLateMovesGiveTheFreshRendersBytes) {
  auto pixel = [](int32_t x, int32_t y) { return SourcePixelStep(x, y, 1, 0x21); };
  CheckSession({Control(70, 50), Control(19, 35), Control(28, 50), Control(31, 12), Control(110, 70),
                Control(203, 40), Control(70, 60), Control(205, -20), Control(28, 45), Control(101, -30),
                Control(70, 40), Control(23, 40), Control(110, 80), Control(121, 30), Control(28, 55),
                Control(132, -20), Control(70, 45), pixel(100, 70), Control(28, 35), pixel(3, 150),
                Control(110, 60), Step{"vignette centre", [] { gEffectCentreX[3] = 30; }}, Control(70, 55),
                Step{"zoom", [] { gContext.zoom = 4; }}, Control(28, 65), Control(1, 4), Control(110, 95),
                Control(70, 35), Step{"grain seed", [] { gGrainSeed = 77; }}, Control(70, 50),
                Control(134, 0), Step{"grain seed", [] { gGrainSeed = 78; }}, Control(70, 40)});
}


// Whole re-renders (an earlier control moved) between changes of which pixels
// draw grain and how many draws each takes (the split window, its place, the
// grain's kind and size, the seed): each render, on the result refreshed from
// the source as the dialog refreshes it, equals a first render of its values.
TEST_F(TintvaneRenderPins, WholeReRendersAfterSplitAndGrainChangesGiveTheFreshRendersBytes) {
  CheckSession({Control(19, 35), Control(39, 2), Control(203, 40), Step{"split place", [] { gSplitOffsetX = 60; }},
                Control(205, 20), Control(39, 3), Control(203, 25), Step{"split place", [] { gSplitOffsetX = -40; }},
                Control(19, 25), Control(39, 9), Control(205, -20), Step{"split place", [] { gSplitOffsetY = -30; }},
                Control(203, 30), Control(39, 0), Control(19, 40), Control(134, 0), Control(203, 20),
                Control(71, 25), Control(19, 30), Control(71, 6), Control(205, 10),
                Step{"grain seed", [] { gGrainSeed = 91; }}, Control(203, 35), Control(39, 5), Control(19, 20),
                Control(136, 1), Control(205, 30)},
               true);
}

// Whole re-renders (a fade moved) after the grain's amount, colour, size and
// field changed (its size mode, the zoom the field is blurred for), in a
// replay or together with the fade: each render, on the result refreshed from
// the source, equals a first render of its values.
TEST_F(TintvaneRenderPins, WholeReRendersAfterGrainAmountAndFieldChangesGiveTheFreshRendersBytes) {
  const Step fadeAndGrain{"fade and grain amount", [] { Set(203, 35), Set(70, 45); }};
  CheckSession({Control(203, 40), Control(70, 50), Control(205, 20), Control(304, 1), Control(203, 25),
                Control(134, 100), Control(205, 15), fadeAndGrain, Control(71, 25), Control(203, 45),
                Control(71, 10), Control(205, 25), Step{"zoom", [] { gContext.zoom = 2; }}, Control(203, 30),
                Control(134, 0), Control(205, 10), Control(70, 65), Control(19, 35)},
               true);
}

// Whole re-renders (a fade moved) in the multiple view and out of it, between
// changes of the input and of the places the views read it from: each render,
// on the result refreshed from the source, equals a first render of its values.
TEST_F(TintvaneRenderPins, WholeReRendersAfterInputAndViewChangesGiveTheFreshRendersBytes) {
  auto pixel = [](int32_t x, int32_t y) { return SourcePixelStep(x, y, 2, 0x3C); };
  CheckSession({Control(203, 40), pixel(20, 30), Control(205, 25),
                Step{"multiple view", [] { Set(136, 1), Set(39, 2); }},
                Control(203, 30), Step{"split place", [] { gSplitOffsetX = 50; }}, Control(205, 15), pixel(100, 90),
                Control(39, 4), Control(203, 25), Step{"split place", [] { gSplitOffsetY = -20; }}, Control(205, 30),
                Control(136, 0), Control(203, 35), pixel(200, 10), Control(241, 20), Control(205, 0), pixel(60, 120),
                Control(203, 45)},
               true);
}

// Whole re-renders (a fade moved) between moves of the main pass's gradients
// (their controls, centres, the split window, the passes after the main
// one): each render, on the result refreshed from the source as the dialog
// refreshes it, equals a first render of its values.
TEST_F(TintvaneRenderPins, GradientMovesBetweenWholeReRendersGiveTheFreshRendersBytes) {
  const Step centre0{"grad centre", [] { gEffectCentreX[0] = 40; }};
  const Step centre1{"nd centre", [] { gEffectCentreY[1] = -30; }};
  const Step mainLast{"main pass last", [] { Set(21, 0), Set(30, 0), Set(121, 0); }};
  CheckSession({Control(203, 40), Control(78, 30), Control(203, 25), Control(166, 60), Control(140, 50),
                Control(205, 20), centre0, Control(203, 30), Control(76, 2), Control(186, 20), Control(205, 30),
                centre1, Control(227, 1), Control(203, 35), Control(39, 3), Control(203, 20), mainLast,
                Control(203, 45), Control(39, 0), Control(125, 1), Control(203, 30), Control(77, 0),
                Control(203, 40), Control(77, 60), Control(228, 1), Control(205, 15)},
               true);
}

// Whole re-renders after moves of the controls read only after the main
// pass's own stages (the final blends and fades, the paper, diffusion and glow
// stages), the passes after the main one switched off and on, and between them
// changes the main pass's stages read (a tone control, a curve, a selective
// row, false colour, the mask, the input): each render, on the result
// refreshed from the source, equals a first render of its values.
TEST_F(TintvaneRenderPins, WholeReRendersAfterBlendPaperAndDiffusionMovesGiveTheFreshRendersBytes) {
  auto pixel = [](int32_t x, int32_t y) { return SourcePixelStep(x, y, 1, 0x4B); };
  const Step mainLast{"main pass last", [] { Set(21, 0), Set(30, 0), Set(121, 0); }};
  CheckSession({Control(203, 40), Control(101, -30), Control(203, 25), Control(204, 30), Control(205, 25),
                Control(241, 20), Control(21, 40), Control(203, 35), Control(23, 30), Control(41, 30),
                Control(205, -15), Control(30, 70), Control(31, 14), Control(3, 60), Control(203, 20),
                Control(243, 25), Control(244, 15), Control(75, 2), Control(274, 30), Control(121, 30),
                Step{"glow band", [] { Set(32, 60), Set(33, 140); }}, Control(235, -20), Control(120, 0x40A0FF),
                Control(101, -100), Control(101, 20),
                mainLast, Control(203, 45), Control(205, 5), Control(21, 50), Control(203, 30), Control(19, 35),
                Control(203, 25), Step{"curve point", [] { SetArrayValue(70, 1, 1, 2, 120); }}, Control(205, 20),
                Step{"selective row", [] { SetArrayValue(21, 3, 1, 0, 25); }}, Control(203, 40), Control(50, 60),
                Control(270, 3), Control(203, 30), Control(1, 4), Control(205, 10), Control(1, 0), Control(203, 20),
                pixel(70, 40), Control(241, 0), Control(203, 35)},
               true);
}

// Whole re-renders (a fade moved) with a glow band that holds part of the
// picture, between changes of what its mask reads (a block of the input, the
// band, the radius, the zoom): each render, on the result refreshed from the
// source, equals a first render of its values.
TEST_F(TintvaneRenderPins, WholeReRendersAfterGlowMaskChangesGiveTheFreshRendersBytes) {
  // The green of a block of the source flipped by its top bit: its luminance
  // crosses the band's edges.
  auto block = [](int32_t x0, int32_t y0) {
    return Step{"image block", [x0, y0] {
                  auto* p = static_cast<uint8_t*>(GetArrayPointer(kArrayPreviewSource));
                  const int32_t bytes = gContext.imageMode > 9 ? 2 : 1;
                  for (int32_t y = y0; y < y0 + 8; ++y)
                    for (int32_t x = x0; x < x0 + 8; ++x)
                      p[int64_t(y) * gContext.sourceRowBytes + (int64_t(x) * gContext.sourcePlanes + 1) * bytes +
                        bytes - 1] ^= 0x80;
                }};
  };
  const Step band{"glow band", [] { Set(32, 40), Set(33, 120); }};
  CheckSession({band, Control(203, 40), block(40, 30), Control(205, 20), Control(33, 150), Control(203, 25),
                Control(122, 1), Control(205, 5), block(150, 100), Control(203, 35), Control(32, 20),
                Control(203, 20), Step{"zoom", [] { gContext.zoom = 2; }}, Control(205, 15), Control(121, 80),
                Control(203, 30)},
               true);
}

// A preview stopped by Esc in its last pass (after an earlier control moved,
// or after a late one) leaves nothing a later render takes for finished: the
// same values rendered again, and a late slider moved then, give first renders' bytes.
TEST_F(TintvaneRenderPins, APreviewStoppedInItsLastPassLeavesNothingKept) {
  for (bool sixteen : {false, true}) {
    const Image im = Picture(240, 168, sixteen);
    const Mode& one = kPreviewModes[0];
    PreviewRun run{im, one};
    for (const bool early : {true, false}) {
      const std::vector<Step> steps = {early ? Control(19, 35) : Control(70, 60), Control(70, 50)};
      const uint64_t stopped = run.Cold(steps, 1), after = run.Cold(steps, 2);
      run.Start();
      run.Render();
      steps[0].apply();
      // One key read a row: Esc in the middle of the last pass, the third
      // after an earlier control moved, the only one of a re-render from the keep.
      QueueKeys(early ? 2 * im.h + im.h / 2 : im.h / 2);
      run.Render();
      EXPECT_EQ(gAbortWorkers.load(), 1) << sixteen;
      MSG m;
      while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
      }
      const char* what = early ? " (an earlier control) " : " (a late one) ";
      EXPECT_EQ(run.Render(), stopped) << "the stopped values again" << what << sixteen;
      steps[1].apply();
      EXPECT_EQ(run.Render(), after) << "a late move after" << what << sixteen;
      run.Stop();
    }
  }
}

// Renders one after another on one context, the work arrays changing shape
// between them (preview and full size, diffusion and paper off and on): each
// gives a fresh render's bytes, whatever the renders before it left.
TEST_F(TintvaneRenderPins, ReRendersOfChangingSizeAndStagesGiveTheFreshRendersBytes) {
  struct SessionStep {
    bool preview;
    Values values;
  };
  const SessionStep steps[] = {{true, {}},          {false, {}},        {true, {{30, 0}}}, {true, {}},
                               {true, {{21, 0}}},    {false, {{21, 0}}}, {true, {}},        {false, {{30, 0}}},
                               {true, {{21, 0}, {30, 0}}}, {true, {}}};
  auto render = [](const SessionStep& step, const Image& im) {
    HeavySetup();
    for (const auto& [key, value] : step.values) Set(key, value);
    if (step.preview) SetPreviewImage(im);
    else nvtest::SetImage(im);
    TintvaneRender(&gContext);
    return pins::ArrayHash(step.preview ? kArrayPreviewResult : kArrayFullResult);
  };
  auto start = [](const Mode& mode) {
    Begin();
    SetCpuCountOverride(mode.threads);
    Set(329, mode.threads > 1 ? 0 : 1);
  };
  for (bool sixteen : {false, true}) {
    const Image full = Picture(360, 240, sixteen), small = Picture(300, 210, sixteen);
    for (const Mode& mode : {kModes[0], kModes[2]}) {
      start(mode);
      std::vector<uint64_t> got;
      for (const SessionStep& step : steps) got.push_back(render(step, step.preview ? small : full));
      for (size_t i = 0; i < got.size(); ++i) {
        start(mode);
        EXPECT_EQ(got[i], render(steps[i], steps[i].preview ? small : full))
            << "step " << i << (sixteen ? " 16 " : " 8 ") << mode.name;
      }
      SetCpuCountOverride(0);
    }
  }
}
