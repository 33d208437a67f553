// Noirvane's render pinned byte for byte: every stage family alone and the
// heavy setting with its variations, 8 and 16 bits, full size and the
// dialog's preview, on one thread, on three by fork-join and on the pool of
// eight; and re-renders after one slider moved, which must give what a fresh
// render of the new setting gives.
#include "products/noirvane/render/tests/NvRenderHarness.h"
#include "products/noirvane/render/tests/RenderPins.h"

#include "framework/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

using namespace nvtest;

namespace {

using Values = std::vector<std::pair<int32_t, int32_t>>;

struct Variant {
  const char* name;
  bool heavy;
  Values values;
};

const Variant kVariants[] = {
    {"default", false, {}},
    {"conversion", false, {{270, 2}}},
    {"polarizer lightness", false, {{270, 2}, {24, 60}, {56, 30}, {233, 10}}},
    {"curves", false, {{270, 2}, {19, 20}, {20, 40}, {25, 30}, {44, 60}, {45, 30}}},
    {"paper", false, {{270, 2}, {21, 60}, {23, 40}}},
    {"dynamic contrast", false, {{270, 2}, {76, 50}, {291, 20}, {292, 10}}},
    {"diffusion", false, {{270, 2}, {30, 60}, {31, 12}, {3, 40}}},
    {"glow", false, {{270, 2}, {121, 50}, {122, 10}, {32, 60}, {33, 230}}},
    {"grain", false, {{270, 2}, {70, 80}, {71, 12}, {72, 20}}},
    {"grain mono size 0", false, {{270, 2}, {70, 80}}},
    {"grain colour size 30", false, {{270, 2}, {70, 80}, {71, 30}, {134, 30}}},
    {"vignette", false, {{270, 2}, {28, 70}, {93, 150}, {94, 120}, {95, 40}}},
    {"aging", false, {{270, 2}, {166, 40}, {298, 0}, {300, 7}}},
    {"frame", false, {{270, 2}, {110, 100}, {66, 60}, {69, 40}, {65, 30}}},
    {"fades", false, {{270, 2}, {101, -20}, {205, 10}}},
    {"heavy", true, {}},
    {"heavy colour grain 30", true, {{134, 30}, {71, 30}}},
    {"heavy colour grain 100 size 0", true, {{134, 100}, {71, 0}}},
    {"heavy tonal look toning", true, {{137, 60}, {208, 7}, {135, 1}, {128, 0x4080C0}}},
    {"heavy aging types", true, {{298, 2}, {299, 1}, {263, 30}, {302, 1}}},
    {"heavy aging type 3", true, {{298, 3}, {263, 60}, {166, 100}}},
    {"heavy aging type 4 inverted", true, {{298, 4}, {299, 1}, {263, -40}, {302, 1}}},
    {"heavy aging type 1 darker", true, {{298, 1}, {263, -80}, {166, 75}}},
    {"heavy fades", true, {{203, 30}, {204, -40}, {241, 25}, {101, 0}}},
    // The fades' saturation and lightness at their ends (values beyond the range
    // reach the conversion back), and on grey pixels (no toning or tonal look).
    {"heavy fades at the ends", true, {{205, -100}, {241, 100}, {101, 60}}},
    {"heavy fades darkening", true, {{205, 100}, {241, -70}}},
    {"heavy grey fades", true, {{44, 0}, {45, 0}, {241, -30}, {205, 50}}},
    {"heavy shaped frame", true, {{283, 3}, {281, 40}, {264, 50}, {21, 0}}},
    {"heavy random edge", true, {{283, 6}, {279, 9}, {264, 50}, {271, 30}, {281, 40}, {21, 0}}},
    {"heavy mask gradient split", true, {{1, 3}, {11, 100}, {12, 90}, {39, 2}}},
    {"heavy colour mask", true, {{1, 2}, {18, 120}, {7, 60}, {9, 80}}},
    {"heavy split view", true, {{39, 2}}},
    {"heavy no glow", true, {{121, 0}}},
    {"heavy no paper", true, {{21, 0}, {76, 0}}},
};

// One slider of a later stage moved after a render of the heavy setting.
const Variant kMoves[] = {
    {"vignette", true, {{28, 40}}},
    {"frame", true, {{66, 90}}},
    {"grain", true, {{70, 30}}},
    {"aging", true, {{166, 70}}},
    {"fade", true, {{101, -50}}},
    {"diffusion", true, {{30, 20}}},
    {"curve", true, {{20, 10}}},
};

const pins::Pin kPins[] = {
    {"", 0},  // (the table may be empty while it is made)
#include "products/noirvane/render/tests/render_pins.inc"
};

Image Picture(int32_t w, int32_t h, bool sixteen) {
  const Image photo = ReadPpm(VM_NV_PORTRAIT);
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
const Mode kModes[] = {{"1", 1, false}, {"3", 3, false}, {"pool8", 8, true}};

// Sets up a render of `v` (on a fresh context) and prepares the image; the
// preview is the dialog's view of an image six times the size.
void Prepare(const Variant& v, const Image& im, bool preview, const Mode& mode) {
  Begin();
  if (v.heavy) HeavySetup();
  for (const auto& [key, value] : v.values) Set(key, value);
  SetCpuCountOverride(mode.threads);
  Set(329, mode.threads > 1 ? 0 : 1);
  if (mode.pool) CreateWorkerPool();
  gUsePersistentPool = mode.pool ? 1 : 0;
  SetImage(im);
  if (preview) ShowAsPreview(im);
}

void Finish(const Mode& mode) {
  if (mode.pool) DestroyWorkerPool();
  gUsePersistentPool = 0;
  SetCpuCountOverride(0);
}

uint64_t ResultHash(bool preview) { return pins::ArrayHash(preview ? kArrayPreviewResult : kArrayFullResult); }

std::string Key(const char* name, bool sixteen, bool preview, const Mode& mode) {
  return std::string(name) + (sixteen ? " 16" : " 8") + (preview ? " preview " : " full ") + mode.name;
}

class NoirvaneRenderPins : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    gGlobals->result = 0;
  }
};

TEST_F(NoirvaneRenderPins, EverySettingGivesItsPinnedBytesOnAnyThreadCount) {
  pins::Table table(kPins);
  for (bool sixteen : {false, true}) {
    const Image full = Picture(360, 240, sixteen), small = Picture(300, 210, sixteen);
    for (const Variant& v : kVariants)
      for (bool preview : {false, true})
        for (const Mode& mode : kModes) {
          Prepare(v, preview ? small : full, preview, mode);
          NoirvaneRender(&gContext);
          const uint64_t first = ResultHash(preview);
          // A second render of the same keeps what it may and gives the same bytes.
          NoirvaneRender(&gContext);
          EXPECT_EQ(ResultHash(preview), first) << "re-render of " << Key(v.name, sixteen, preview, mode);
          Finish(mode);
          table.Check(Key(v.name, sixteen, preview, mode), first);
        }
  }
}

TEST_F(NoirvaneRenderPins, ARenderAfterOneSliderMovedGivesTheFreshRendersBytes) {
  pins::Table table(kPins);
  for (bool sixteen : {false, true}) {
    const Image small = Picture(300, 210, sixteen);
    for (const Variant& move : kMoves)
      for (const Mode& mode : {kModes[0], kModes[2]}) {
        const Variant heavy{"heavy", true, {}};
        Prepare(heavy, small, true, mode);
        NoirvaneRender(&gContext);
        for (const auto& [key, value] : move.values) Set(key, value);
        NoirvaneRender(&gContext);
        const uint64_t moved = ResultHash(true);
        Finish(mode);
        Prepare(move, small, true, mode);
        NoirvaneRender(&gContext);
        const uint64_t fresh = ResultHash(true);
        Finish(mode);
        const std::string key = std::string("moved ") + move.name;
        EXPECT_EQ(moved, fresh) << Key(key.c_str(), sixteen, true, mode);
        table.Check(Key(key.c_str(), sixteen, true, mode), fresh);
      }
  }
}

std::atomic<int32_t> gThreadStarts{0};
HANDLE CountedCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  ++gThreadStarts;
  return CreateThread(nullptr, 0, start, parameter, flags, nullptr);
}

// The frame's random edge is drawn on the dialog's pool like every other step:
// a preview on the pool starts no thread and gives one thread's bytes.
TEST_F(NoirvaneRenderPins, ARandomEdgeOnTheDialogsPoolStartsNoThread) {
  const Variant edge{"random edge", true, {{283, 6}, {279, 9}, {264, 50}, {271, 30}, {281, 40}}};
  for (bool sixteen : {false, true}) {
    const Image small = Picture(300, 210, sixteen);
    Prepare(edge, small, true, kModes[0]);
    NoirvaneRender(&gContext);
    const uint64_t alone = ResultHash(true);
    Finish(kModes[0]);
    Prepare(edge, small, true, kModes[2]);
    gThreadStarts = 0;
    SetThreadCreateHook(CountedCreate);
    NoirvaneRender(&gContext);
    SetThreadCreateHook(nullptr);
    EXPECT_EQ(gThreadStarts.load(), 0) << sixteen;
    EXPECT_EQ(ResultHash(true), alone) << sixteen;
    Finish(kModes[2]);
  }
}

// Full size, after the dialog: the first render makes the pool it keeps, and
// the next one draws the random edge and renders on it without a thread start.
TEST_F(NoirvaneRenderPins, AFullSizeRandomEdgeAfterTheFirstStartsNoThread) {
  const Variant edge{"random edge", true, {{283, 6}, {279, 9}, {264, 50}, {271, 30}, {281, 40}}};
  for (bool sixteen : {false, true}) {
    const Image full = Picture(360, 240, sixteen);
    Prepare(edge, full, false, kModes[0]);
    NoirvaneRender(&gContext);
    const uint64_t alone = ResultHash(false);
    Finish(kModes[0]);
    Prepare(edge, full, false, kModes[1]);
    NoirvaneRender(&gContext);
    gThreadStarts = 0;
    SetThreadCreateHook(CountedCreate);
    NoirvaneRender(&gContext);
    SetThreadCreateHook(nullptr);
    EXPECT_EQ(gThreadStarts.load(), 0) << sixteen;
    EXPECT_EQ(ResultHash(false), alone) << sixteen;
    Finish(kModes[1]);
    DestroyWorkerPool();
  }
}

// Late sliders moved one after another, each render starting from what the
// renders before it kept: the grain's kind and size, the vignette's shape and
// strength, grain off and on again. Every step gives a fresh render's bytes.
TEST_F(NoirvaneRenderPins, LateSlidersMovedInTurnGiveTheFreshRendersBytes) {
  const Values steps[] = {{{70, 30}}, {{134, 30}}, {{70, 50}}, {{93, 120}}, {{28, 40}},
                          {{71, 25}}, {{71, 12}},  {{70, 0}},  {{70, 80}},  {{134, 0}, {95, 0}}};
  for (bool sixteen : {false, true}) {
    const Image small = Picture(300, 210, sixteen);
    for (const Mode& mode : kModes) {
      Variant moved{"heavy", true, {}};
      Prepare(moved, small, true, mode);
      NoirvaneRender(&gContext);
      std::vector<uint64_t> got;
      for (const Values& step : steps) {
        for (const auto& [key, value] : step) Set(key, value), moved.values.emplace_back(key, value);
        NoirvaneRender(&gContext);
        got.push_back(ResultHash(true));
      }
      Finish(mode);
      Variant fresh{"heavy", true, {}};
      for (size_t i = 0; i < got.size(); ++i) {
        for (const auto& kv : steps[i]) fresh.values.push_back(kv);
        Prepare(fresh, small, true, mode);
        NoirvaneRender(&gContext);
        EXPECT_EQ(got[i], ResultHash(true)) << "step " << i << (sixteen ? " 16 " : " 8 ") << mode.name;
        Finish(mode);
      }
    }
  }
}

// Renders `steps` one after another on the heavy preview (each a whole
// re-render that may reuse what the renders before it kept), then each step's
// values afresh after a preview of another size, which leaves nothing to
// reuse: every hash must match. apply(values, image, fresh) sets a step's
// values; shows(step) says a step must change the image.
template <class Apply, class Shows>
void ExpectSequenceGivesFreshBytes(const std::vector<Values>& steps, Apply apply, Shows shows) {
  for (bool sixteen : {false, true}) {
    const Image small = Picture(300, 210, sixteen), other = Picture(240, 180, sixteen);
    for (const Mode& mode : {kModes[0], kModes[2]}) {
      Prepare(Variant{"heavy", true, {}}, small, true, mode);
      NoirvaneRender(&gContext);
      std::vector<uint64_t> got;
      for (const Values& step : steps) {
        apply(step, small, false);
        NoirvaneRender(&gContext);
        got.push_back(ResultHash(true));
        if (shows(step)) EXPECT_NE(got.back(), got[got.size() - 2]);
      }
      Finish(mode);
      Values fresh;
      for (size_t i = 0; i < got.size(); ++i) {
        for (const auto& kv : steps[i]) fresh.push_back(kv);
        Prepare(Variant{"heavy", true, {}}, other, true, mode);
        apply(fresh, other, true);
        NoirvaneRender(&gContext);
        Finish(mode);
        Prepare(Variant{"heavy", true, {}}, small, true, mode);
        apply(fresh, small, false);
        NoirvaneRender(&gContext);
        EXPECT_EQ(got[i], ResultHash(true)) << "step " << i << (sixteen ? " 16 " : " 8 ") << mode.name;
        Finish(mode);
      }
    }
  }
}

// Earlier and later sliders moved one after another, the noise seed among
// them: whatever a render reuses of the renders before it
// (the grain's draws, the vignette's weights), every step gives the bytes of
// a render that had nothing to reuse. Key -1 is the noise seed.
TEST_F(NoirvaneRenderPins, EarlierAndLateSlidersMovedInTurnGiveTheFreshRendersBytes) {
  const std::vector<Values> steps = {{{205, 12}}, {{20, 10}}, {{93, 120}}, {{101, -30}}, {{134, 30}},
                                     {{205, 14}}, {{-1, 99}}, {{30, 20}},  {{70, 0}},    {{70, 80}, {21, 30}}};
  auto apply = [](const Values& values, const Image&, bool) {
    for (const auto& [key, value] : values)
      if (key == -1) gNoiseSeed = value;
      else Set(key, value);
  };
  ExpectSequenceGivesFreshBytes(steps, apply, [](const Values&) { return false; });
}

// The fades moved between changes of what the first pass reads (a curve, the
// conversion, the mask, the preview's pixels at the same size) and of the
// glow (its tone, width and radius, off and on again): every step gives
// the bytes of a render that had nothing to reuse. Key -2 shifts the preview's
// pixels by its value (not in the preview of another size).
TEST_F(NoirvaneRenderPins, FadesMovedBetweenEarlierChangesGiveTheFreshRendersBytes) {
  const std::vector<Values> steps = {
      {{205, 12}}, {{241, 20}}, {{20, 10}},   {{205, 14}}, {{-2, 7}},   {{203, 30}, {204, -20}},
      {{101, -30}}, {{270, 2}}, {{205, 10}},  {{1, 3}, {11, 100}, {12, 90}}, {{241, -10}},
      {{-2, 0}},   {{205, 16}}, {{23, 30}},   {{205, 12}}, {{33, 200}}, {{205, 14}},
      {{122, 14}}, {{32, 30}},  {{101, -10}}, {{121, 0}},  {{205, 10}}, {{121, 50}}};
  auto apply = [](const Values& values, const Image& im, bool other) {
    if (other) return;
    for (const auto& [key, value] : values) {
      if (key != -2) {
        Set(key, value);
        continue;
      }
      for (int32_t y = 0; y < im.h; ++y)
        for (int32_t x = 0; x < im.w; ++x)
          for (int32_t c = 0; c < 3; ++c) SetArrayValue(kArrayPreviewSource, x, y, c, im.at((x + value) % im.w, y, c));
    }
  };
  // (The shifted pixels show.)
  ExpectSequenceGivesFreshBytes(steps, apply, [](const Values& step) { return step[0].first == -2; });
}

// The tone groups' sliders and curves moved one group at a time, groups
// turned off and on again: every step gives the bytes of a render that had
// nothing to reuse. Key -3 bends group `value`'s curve through a third point,
// key -4 makes it the straight line again. The preview of another size
// moves every group's exposure too, so that the fresh render makes every
// table anew.
TEST_F(NoirvaneRenderPins, ToneGroupsMovedInTurnGiveTheFreshRendersBytes) {
  const std::vector<Values> steps = {
      {{45, 10}},  {{20, 10}}, {{59, 30}}, {{-3, 1}},  {{44, 0}, {45, 0}}, {{-4, 1}}, {{25, 0}},
      {{45, 25}},  {{-3, 0}},  {{20, 40}}, {{246, 20}}, {{19, 0}, {20, 0}, {-4, 0}}, {{20, 30}}, {{59, 0}}};
  auto apply = [](const Values& values, const Image&, bool other) {
    if (other)
      for (int32_t exposure : {22, 79, 130, 250, 256, 262}) Set(exposure, 7);
    for (const auto& [key, value] : values) {
      if (key == -3) {
        SetArrayValue(70, 1, 0, value, 80), SetArrayValue(70, 1, 1, value, 100);
        SetArrayValue(70, 2, 0, value, 159), SetArrayValue(70, 2, 1, value, 159);
        gCurvePointCount[value] = 3;
      } else if (key == -4) {
        SetArrayValue(70, 1, 0, value, 159), SetArrayValue(70, 1, 1, value, 159);
        gCurvePointCount[value] = 2;
      } else {
        Set(key, value);
      }
    }
  };
  ExpectSequenceGivesFreshBytes(steps, apply, [](const Values& step) { return step[0].first == 20; });
}

}  // namespace

namespace {

// One render of a dialog or host session: the image at full size or as the
// preview, with these values beside the heavy setting.
struct SessionStep {
  bool preview;
  Values values;
};

}  // namespace

// Renders one after another on one context, the work arrays changing shape
// between them (preview and full size, diffusion and paper off and on): each
// gives a fresh render's bytes, whatever the renders before it left.
TEST_F(NoirvaneRenderPins, ReRendersOfChangingSizeAndStagesGiveTheFreshRendersBytes) {
  const SessionStep steps[] = {{true, {}},          {false, {}},         {true, {{30, 0}}}, {true, {}},
                               {true, {{21, 0}}},    {false, {{21, 0}}},  {true, {}},        {false, {{30, 0}}},
                               {true, {{21, 0}, {76, 0}}}, {true, {}}};
  for (bool sixteen : {false, true}) {
    const Image full = Picture(360, 240, sixteen), small = Picture(300, 210, sixteen);
    for (const Mode& mode : kModes) {
      Prepare(Variant{"heavy", true, {}}, small, true, mode);
      std::vector<uint64_t> got;
      for (const SessionStep& step : steps) {
        HeavySetup();
        for (const auto& [key, value] : step.values) Set(key, value);
        SetImage(step.preview ? small : full);
        if (step.preview) ShowAsPreview(small);
        NoirvaneRender(&gContext);
        got.push_back(ResultHash(step.preview));
      }
      Finish(mode);
      for (size_t i = 0; i < got.size(); ++i) {
        Prepare(Variant{"step", true, steps[i].values}, steps[i].preview ? small : full, steps[i].preview, mode);
        NoirvaneRender(&gContext);
        EXPECT_EQ(got[i], ResultHash(steps[i].preview)) << "step " << i << (sixteen ? " 16 " : " 8 ") << mode.name;
        Finish(mode);
      }
    }
  }
}
