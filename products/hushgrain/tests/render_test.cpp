// Hushgrain's final pass through the standalone framework variant, on a noisy
// crop of the sample photo in RGB and grey, 8 and 16 bits: the bytes do not
// depend on the thread count or on the row bands the host cuts the pass into.
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/hushgrain/tests/HgRenderHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace hgtest;

// A crop of the photo (64 x 48 unless asked) with uniform noise of +-20 (a fixed sequence).
Image NoisyRgb(int32_t w = 64, int32_t h = 48) {
  Image im;
  im.w = w, im.h = h;
  im.px.assign(size_t(im.w) * im.h * 3, 128);
  FILE* f = std::fopen(VM_HG_PORTRAIT, "rb");
  int32_t pw = 0, ph = 0, maxval = 0;
  std::vector<uint8_t> photo;
  if (f && std::fscanf(f, "P6 %d %d %d", &pw, &ph, &maxval) == 3 && pw >= im.w && ph >= im.h && maxval == 255) {
    std::fgetc(f);
    photo.resize(size_t(pw) * ph * 3);
    if (std::fread(photo.data(), 1, photo.size(), f) != photo.size()) photo.clear();
  }
  if (f) std::fclose(f);
  uint32_t state = 45;
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        state = state * 1103515245u + 12345u;
        const int32_t base = photo.empty() ? (x * 4 + y * 2 + c * 40) % 256
                                           : photo[(size_t(y + (ph - im.h) / 2) * pw + x + (pw - im.w) / 2) * 3 + c];
        im.at(x, y, c) = uint16_t(std::clamp(base + int32_t((state >> 16) % 41) - 20, 0, 255));
      }
  return im;
}

Image As(const Image& rgb, int32_t mode) {
  Image out;
  out.w = rgb.w, out.h = rgb.h, out.mode = mode, out.planes = mode == 1 || mode == 10 ? 1 : 3;
  out.px.resize(size_t(out.w) * out.h * out.planes);
  const Image& src = rgb;
  for (int32_t y = 0; y < out.h; ++y)
    for (int32_t x = 0; x < out.w; ++x)
      for (int32_t c = 0; c < out.planes; ++c) {
        int32_t v = src.at(x, y, c);
        if (out.planes == 1) v = (299 * src.at(x, y, 0) + 587 * src.at(x, y, 1) + 114 * src.at(x, y, 2)) / 1000;
        // 16 bits on the host's 0..32768 scale, with low bits the 8-bit image lacks.
        out.at(x, y, c) = uint16_t(mode > 9 ? v * 128 + int32_t((x * 7 + y * 3 + c) % 128) : v);
      }
  return out;
}

// Large radius with tone and colour zones in both forms, sharpening with
// Surface, saturation recovery and grain.
void Heavy() {
  Set(2, 6), Set(3, 2), Set(1, 30), Set(35, 10), Set(39, -10), Set(41, 5), Set(50, 20), Set(56, -15);
  Set(34, 30), Set(53, -40), Set(21, 200), Set(22, 20), Set(23, 40), Set(25, 40), Set(28, 1), Set(27, 60);
  Set(kHgSharpOn, 1), Set(kHgSatOn, 1), Set(kHgGrainOn, 1);
}

enum HgSetup { kDefaults, kHeavy, kBandSafe };
const char* const kSetupNames[] = {"defaults", "heavy", "grain and saturation"};

void Apply(HgSetup setup) {
  if (setup == kHeavy) Heavy();
  if (setup == kBandSafe) {
    // Every local step of the composition, the grain included; no sharpening
    // and no strength map (see below).
    Set(2, 6), Set(3, 2), Set(34, 30), Set(53, -40), Set(25, 40), Set(28, 1), Set(27, 60);
    Set(kHgSharpOn, 0), Set(kHgSatOn, 1), Set(kHgGrainOn, 1);
  }
}

// The final pass on `threads` processors, in one band or in bands of `band` rows.
Image Render(const Image& im, int32_t threads, int32_t band, int32_t setup) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
  Defaults();
  Apply(HgSetup(setup));
  SetCpuCountOverride(threads);
  Set(kHgMultiCpuOff, threads > 1 ? 0 : 1);
  SetImage(im);
  // The band height through the sizing's test hook, in place of the one the
  // cache size gives.
  gHushgrain.forcedBandHeight = band;
  HushgrainBeforeRender(&gContext);
  gHushgrain.forcedBandHeight = 0;
  if (band <= 0) {
    HushgrainRender(&gContext);
  } else {
    gContext.bandedFlag = 1;
    band = gContext.savedIntegers8to10[1];
    auto* in0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
    auto* out0 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullResult));
    // Each band's memory starts at its render area, as the host delivers it.
    for (int32_t top = 0; top < im.h; top += band) {
      gContext.renderTop = top;
      gContext.renderBottom = std::min(top + band, im.h);
      gStuff->inData = in0 + ptrdiff_t(top) * gContext.sourceRowBytes;
      gStuff->outData = out0 + ptrdiff_t(top) * gContext.targetRowBytes;
      HushgrainRender(&gContext);
    }
    gStuff->inData = in0, gStuff->outData = out0;
  }
  HushgrainAfterRender(&gContext);
  SetCpuCountOverride(0);
  return Result(im);
}

int32_t Worst(const Image& a, const Image& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.px.size(); ++i) worst = std::max(worst, std::abs(int32_t(a.px[i]) - int32_t(b.px[i])));
  return worst;
}

TEST(HushgrainRender, EveryThreadCountGivesTheSameBytes) {
  const Image rgb = NoisyRgb();
  for (const int32_t mode : {3, 11, 1, 10})
    for (const HgSetup setup : {kDefaults, kHeavy}) {
      const Image im = As(rgb, mode);
      const Image one = Render(im, 1, 0, setup);
      EXPECT_GT(Worst(one, im), 0) << "mode " << mode << " " << kSetupNames[setup] << ": nothing filtered";
      for (const int32_t n : {2, 3, 16})
        EXPECT_EQ(Worst(Render(im, n, 0, setup), one), 0) << "mode " << mode << " " << kSetupNames[setup] << ", " << n << " threads";
    }
}

// Row bands: the grain is drawn per image row, so it does not move with the
// bands, and a band filters the rows beyond it that its sharpening and strength
// map read. The non-local means of a band goes on with the running sums of the
// band above (their float roundings depend on where the sums started). Bands of
// 7 rows are narrower than the sharpening's reach; a band of 47 leaves one row.
TEST(HushgrainRender, BandsGiveTheBytesOfOnePass) {
  const Image rgb = NoisyRgb();
  for (const int32_t mode : {3, 11, 1, 10})
    for (const HgSetup setup : {kDefaults, kHeavy, kBandSafe}) {
      const Image im = As(rgb, mode);
      const Image one = Render(im, 4, 0, setup);
      for (const int32_t band : {7, 20, 47})
        EXPECT_EQ(Worst(Render(im, 3, band, setup), one), 0)
            << "mode " << mode << " " << kSetupNames[setup] << ", bands of " << band;
    }
}

// 8 and 16 bits, step by step: the 16-bit image holds the 8-bit one on the
// host's 0..32768 scale, so only the conversions in and out and the roundings
// of the working scale differ. Grey stays within one 8-bit step at every step.
// In RGB the chroma pass's threshold lets a neighbour whose distance rounds
// across it in or out, which moves a few samples (under 0.1 %) by up to 3
// steps once back in RGB, 4 with grain on top. Bounds as measured.
TEST(HushgrainRender, EightAndSixteenBitsAgreeStepByStep) {
  struct Step {
    const char* name;
    int32_t lum, col, sharp, sat, grain;
    int32_t worstRgb;  // 8-bit steps; grey: 1
  };
  const Step steps[] = {
      {"conversions alone", 0, 0, 0, 0, 0, 1}, {"chroma pass", 0, 1, 0, 0, 0, 3},
      {"luminance pass", 1, 0, 0, 0, 0, 1},    {"both passes", 1, 1, 0, 0, 0, 3},
      {"sharpening", 1, 1, 1, 0, 0, 3},        {"saturation recovery", 1, 1, 0, 1, 0, 3},
      {"grain", 1, 1, 0, 0, 1, 4},
  };
  const Image rgb = NoisyRgb();
  for (const int32_t grey : {0, 1}) {
    const Image eight = As(rgb, grey ? 1 : 3);
    Image sixteen = eight;
    sixteen.mode = grey ? 10 : 11;
    for (uint16_t& v : sixteen.px) v = uint16_t((v * 32768 + 127) / 255);
    for (const Step& st : steps) {
      auto run = [&](const Image& im) {
        for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
        gContext = FilterContext{};
        InitFrameworkGlobals();
        gGlobals->result = 0;
        Defaults();
        Set(2, 4), Set(3, 1), Set(25, 40), Set(27, 60);
        Set(kHgLumOn, st.lum), Set(kHgColOn, st.col), Set(kHgSharpOn, st.sharp), Set(kHgSatOn, st.sat);
        Set(kHgGrainOn, st.grain), Set(kHgMultiCpuOff, 1);
        SetImage(im);
        HushgrainBeforeRender(&gContext);
        HushgrainRender(&gContext);
        HushgrainAfterRender(&gContext);
        return Result(im);
      };
      const Image a = run(eight), b = run(sixteen);
      int32_t worst = 0;
      size_t apart = 0;
      for (size_t i = 0; i < a.px.size(); ++i) {
        const int32_t d = std::abs(int32_t(a.px[i]) - (b.px[i] * 255 + 16384) / 32768);
        worst = std::max(worst, d);
        apart += d > 1;
      }
      const double share = double(apart) / double(a.px.size());
      std::printf("%s, %s: worst %d, %.4f more than one step apart\n", grey ? "grey" : "RGB", st.name, worst, share);
      EXPECT_LE(worst, grey ? 1 : st.worstRgb) << (grey ? "grey " : "RGB ") << st.name;
      EXPECT_LE(share, st.worstRgb > 1 && !grey ? 0.001 : 0.0) << (grey ? "grey " : "RGB ") << st.name;
    }
  }
}

// The one-pass bytes of each setup, pinned: bands must not change them.
uint64_t Fnv(const Image& im) {
  uint64_t h = 1469598103934665603ull;
  for (const uint16_t v : im.px) h = (h ^ v) * 1099511628211ull;
  return h;
}

TEST(HushgrainRender, OnePassBytesStay) {
  struct Pin {
    int32_t mode;
    HgSetup setup;
    uint64_t hash;
  };
  const Pin pins[] = {
      {3, kDefaults, 0x3eb14bbe28b9e0d1ull},  {3, kHeavy, 0x3e0afa309aa14085ull},  {3, kBandSafe, 0xabfed9cd8eb395efull},
      {11, kDefaults, 0xe7dd223f597bd6acull}, {11, kHeavy, 0xed6c8ff10a5eda16ull}, {11, kBandSafe, 0x4adf8ba26b11b927ull},
      {1, kDefaults, 0x8e6f61750dcb7f7eull},  {1, kHeavy, 0xbb5c969d41a640e9ull},  {1, kBandSafe, 0xab8097cfb6dfdd37ull},
      {10, kDefaults, 0x6d9dcf87b6a9474eull}, {10, kHeavy, 0xdc48368bac38a97aull}, {10, kBandSafe, 0x768c14f2a6e1571aull},
  };
  const Image rgb = NoisyRgb();
  for (const Pin& p : pins) {
    const uint64_t got = Fnv(Render(As(rgb, p.mode), 1, 0, p.setup));
    EXPECT_EQ(got, p.hash) << "mode " << p.mode << " " << kSetupNames[p.setup] << ": 0x" << std::hex << got;
  }
}

// The render's bytes per setting, pinned on a crop wide enough for several
// non-local means strips of unequal width, whatever the thread count: they
// guard every change to how the render shares its work. The preview entries
// render with the dialog shown (its own strength-map and chroma paths).
enum PinSetup { kPinDefaults, kPinHeavy, kPinMap, kPinSharpGrain, kPinPreviewHeavy };
const char* const kPinNames[] = {"defaults", "heavy", "strength map", "sharpening and grain", "preview heavy"};

void ApplyPin(PinSetup setup) {
  switch (setup) {
    case kPinDefaults: break;
    case kPinHeavy:
    case kPinPreviewHeavy: Heavy(); break;
    case kPinMap:
      // Tone and colour zones alone: the map without sharpening.
      Set(2, 5), Set(3, 1), Set(35, 12), Set(37, -8), Set(39, -10), Set(41, 6), Set(50, 20), Set(54, 10), Set(56, -15);
      break;
    case kPinSharpGrain:
      Set(21, 150), Set(22, 12), Set(23, 30), Set(27, 40), Set(kHgSharpOn, 1), Set(kHgGrainOn, 1);
      break;
  }
}

Image RenderPinned(const Image& im, PinSetup setup, int32_t threads) {
  Begin();
  ApplyPin(setup);
  SetCpuCountOverride(threads);
  Set(kHgMultiCpuOff, threads > 1 ? 0 : 1);
  SetImage(im);
  if (setup == kPinPreviewHeavy) gContext.dialogShown = 1;
  HushgrainBeforeRender(&gContext);
  HushgrainRender(&gContext);
  if (setup == kPinPreviewHeavy) {
    // A re-render after a threshold change: every pass again over kept arrays.
    Set(1, 24);
    HushgrainRender(&gContext);
  }
  HushgrainAfterRender(&gContext);
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
  return Result(im);
}

TEST(HushgrainRender, PinnedBytesOnAnyThreadCount) {
  struct Pin {
    int32_t mode;
    PinSetup setup;
    uint64_t hash;
  };
  const Pin pins[] = {
      {3, kPinDefaults, 0xb630cf179d4e28a6ull},    {3, kPinHeavy, 0x229b4cf9506ddadaull},
      {3, kPinMap, 0x8c888d5c7a553715ull},         {3, kPinSharpGrain, 0x02591653a5353001ull},
      {3, kPinPreviewHeavy, 0x03f045d28255dd6aull}, {11, kPinDefaults, 0x33d2c48364cab0d7ull},
      {11, kPinHeavy, 0x33518e55a10e647bull},      {11, kPinMap, 0xb0aa85e8b51728c0ull},
      {11, kPinSharpGrain, 0x8613d1074f652314ull}, {11, kPinPreviewHeavy, 0x5b54d532b005cb88ull},
      {1, kPinDefaults, 0x57617e0b2b5a704aull},    {1, kPinHeavy, 0x6f95d520b8c724f7ull},
      {1, kPinMap, 0xcaa1e11e4c72004cull},         {1, kPinSharpGrain, 0x3091332ad54ff090ull},
      {1, kPinPreviewHeavy, 0xbf838c0555e9669aull}, {10, kPinDefaults, 0x7d4c6d0821790f3cull},
      {10, kPinHeavy, 0x475c03d283371d0full},      {10, kPinMap, 0x2895d766f2b5073full},
      {10, kPinSharpGrain, 0xbe18507a8be84b94ull}, {10, kPinPreviewHeavy, 0xc4b6eb13c3450986ull},
  };
  const Image rgb = NoisyRgb(112, 136);
  for (const Pin& p : pins) {
    const Image im = As(rgb, p.mode);
    for (const int32_t n : {1, 3, 8, 16}) {
      const uint64_t got = Fnv(RenderPinned(im, p.setup, n));
      EXPECT_EQ(got, p.hash) << "mode " << p.mode << " " << kPinNames[p.setup] << ", " << n << " threads: 0x"
                             << std::hex << got;
    }
  }
}

// The dialog keeps the luminance, chroma and sharpening results between its
// previews. A chain of re-renders, each changing one group of controls, must
// give the bytes of a fresh dialog render of the same values at every step:
// what a change reaches is recomputed, and the passes it does not reach are not.
struct ChainStep {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> set;  // control, value
  const char* runs;                                // the passes re-run, as PassesRun names them
  bool aborted = false;                            // the user stops this render
  const char* greyRuns = nullptr;                  // on a grey image, when not `runs` without C
};

const std::vector<ChainStep>& Chain() {
  static const std::vector<ChainStep> steps = {
      {"luminance intensity", {{0, 60}}, ""},
      {"sharpening amount", {{21, 120}}, ""},
      {"grain amount", {{27, 20}}, ""},
      {"saturation recovery", {{25, 70}}, ""},
      {"sharpening radius", {{22, 12}}, "S"},
      {"luminance threshold", {{1, 24}}, "MLES"},
      {"search radius", {{2, 4}}, "MLES"},
      {"patch radius", {{3, 1}}, "MLES"},
      {"tone zone threshold", {{35, -6}}, "MLES"},
      {"colour zone threshold", {{52, 12}}, "MLES"},
      {"colour radius", {{14, 3}}, "CMLES", false, ""},
      {"right view", {{kHgSplitView, 2}}, "CMLES"},
      {"whole view again", {{kHgSplitView, 0}}, "CMLES"},
      {"luminance threshold back", {{1, 30}}, "MLES"},
  };
  return steps;
}

void DialogControls(const std::vector<std::pair<int32_t, int32_t>>& set) {
  for (const auto& [ctl, value] : set) Set(ctl, value);
}

// The dialog's first preview of `im` with the controls as they are.
void OpenPreview(const Image& im, int32_t threads) {
  SetCpuCountOverride(threads);
  SetImage(im);
  gContext.dialogShown = 1;
  HushgrainBeforeRender(&gContext);
  HushgrainRender(&gContext);
  HushgrainAfterRender(&gContext);
}

// One render in a fresh dialog state with `values` for the controls.
Image FreshPreview(const Image& im, const int32_t* values, int32_t threads) {
  Begin();
  for (int32_t i = 0; i < 256; ++i) gContext.valueCache[i] = values[i];
  OpenPreview(im, threads);
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
  return Result(im);
}

// The passes the last render ran, from its steps: C chroma, M strength map,
// L luminance, E edges, S sharpening blur.
std::string PassesRun() {
  const HgStageTime* times = nullptr;
  std::string ran;
  for (int32_t k = 0, count = HushgrainStageTimes(&times); k < count; ++k) {
    const std::string name = times[k].name;
    if (name == "chroma Cb") ran += 'C';
    if (name == "strength map") ran += 'M';
    if (name == "luminance (non-local means)") ran += 'L';
    if (name == "sharpening edges") ran += 'E';
    if (name == "sharpening blur") ran += 'S';
  }
  return ran;
}

// Walks `steps` in one dialog state; each re-render is compared with a fresh
// render of the same values (made first: a fresh render empties the arrays).
void WalkChain(const Image& im, int32_t threads, const std::vector<ChainStep>& steps, const char* what) {
  auto start = [&] {
    Begin();
    Heavy();
    Set(kHgMultiCpuOff, threads > 1 ? 0 : 1);
  };
  start();
  std::vector<Image> fresh;
  for (const ChainStep& st : steps) {
    DialogControls(st.set);
    int32_t values[256];
    std::copy(gContext.valueCache, gContext.valueCache + 256, values);
    fresh.push_back(st.aborted ? Image() : FreshPreview(im, values, threads));
    for (int32_t i = 0; i < 256; ++i) gContext.valueCache[i] = values[i];
  }
  start();
  OpenPreview(im, threads);
  for (size_t i = 0; i < steps.size(); ++i) {
    DialogControls(steps[i].set);
    // The preview's output starts as the image again (the unprocessed half of a split view).
    CopyArray(kArrayFullSource, kArrayFullResult);
    HushgrainBeforeRender(&gContext);
    if (steps[i].aborted) RequestAbort();
    HushgrainStageTiming(true);
    HushgrainRender(&gContext);
    HushgrainStageTiming(false);
    HushgrainAfterRender(&gContext);
    if (steps[i].aborted) {
      gGlobals->result = 0;
      continue;
    }
    EXPECT_EQ(Worst(Result(im), fresh[i]), 0)
        << what << ", mode " << im.mode << ", " << threads << " threads, after " << steps[i].name;
    const std::string ran = PassesRun();
    // A grey image has no chroma pass.
    std::string wanted = steps[i].runs;
    if (im.planes == 1) wanted.erase(std::remove(wanted.begin(), wanted.end(), 'C'), wanted.end());
    if (im.planes == 1 && steps[i].greyRuns) wanted = steps[i].greyRuns;
    EXPECT_EQ(ran, wanted) << what << ", mode " << im.mode << ", " << threads << " threads, after " << steps[i].name;
  }
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

TEST(HushgrainPreview, ReRendersGiveTheBytesOfAFreshRender) {
  const Image rgb = NoisyRgb(72, 56);
  for (const int32_t mode : {3, 11, 10})
    for (const int32_t threads : {1, 3}) WalkChain(As(rgb, mode), threads, Chain(), "chain");
}

// Changes that reach a kept result through another one: the chroma read by the
// strength map, a Surface or a sharpening switched back on after the luminance
// changed, a strength map the composition must not find while luminance denoise
// is off, and renders the user stopped half-way (the first progress report
// after the working planes sees the stop).
TEST(HushgrainPreview, AChangeRecomputesWhatReadsIt) {
  const std::vector<ChainStep> steps = {
      {"colour threshold", {{12, 14}, {13, 14}}, "CMLES"},
      {"colour off", {{kHgColOn, 0}}, "MLES"},
      {"colour on", {{kHgColOn, 1}}, "MLES"},
      {"surface 100", {{23, 100}}, ""},
      {"luminance threshold, surface 100", {{1, 26}}, "MLS"},
      {"surface 40", {{23, 40}}, "E"},
      {"sharpening off", {{kHgSharpOn, 0}}, ""},
      {"luminance threshold, sharpening off", {{1, 28}}, "ML"},
      {"sharpening on", {{kHgSharpOn, 1}}, "ES"},
      {"luminance off", {{kHgLumOn, 0}}, ""},
      {"luminance on", {{kHgLumOn, 1}}, "M"},
      {"luminance threshold, stopped", {{1, 22}}, "", true},
      {"luminance threshold of the kept plane", {{1, 28}}, "LES"},
      {"colour threshold, stopped", {{12, 20}, {13, 20}}, "", true},
      {"colour threshold of the kept chroma", {{12, 14}, {13, 14}}, "LES"},
  };
  const Image rgb = NoisyRgb(72, 56);
  for (const int32_t mode : {3, 11})
    for (const int32_t threads : {1, 3}) WalkChain(As(rgb, mode), threads, steps, "recompute");
}

// Esc reaches the preview through the dialog's key test, behind `others` keys.
void QueueKeys(int32_t others, bool escape) {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
  }
  for (int32_t i = 0; i < others; ++i) PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
  if (escape) PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
}

int32_t KeysLeft() {
  MSG m;
  int32_t n = 0;
  while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) ++n;
  return n;
}

// Esc at any report of the preview, the non-local means pass's own included,
// stops it before the composition writes anything, and the preview after it
// gives the bytes of a fresh one.
TEST(HushgrainPreview, EscapeAtAnyReportStopsTheRender) {
  const Image im = As(NoisyRgb(72, 56), 3);
  Begin();
  Heavy();
  Set(kHgMultiCpuOff, 1);
  int32_t values[256];
  std::copy(gContext.valueCache, gContext.valueCache + 256, values);
  const Image fresh = FreshPreview(im, values, 1);
  ASSERT_GT(Worst(fresh, im), 0);
  // A preview in a fresh dialog state with `keys` keys queued (Esc behind them
  // when `escape`); answers how many the render read.
  const auto preview = [&](int32_t keys, bool escape) {
    Begin();
    for (int32_t i = 0; i < 256; ++i) gContext.valueCache[i] = values[i];
    SetCpuCountOverride(1);
    SetImage(im);
    gContext.dialogShown = 1;
    HushgrainBeforeRender(&gContext);
    QueueKeys(keys, escape);
    HushgrainRender(&gContext);
    return keys + (escape ? 1 : 0) - KeysLeft();
  };
  const int32_t reads = preview(10000, false);
  ASSERT_GT(reads, 10);
  // Only the reports after the composition find the preview made: Esc at one of
  // them stops nothing, and every report before them stops the render.
  int32_t firstMade = reads;
  for (int32_t keys = 0; keys < reads; ++keys) {
    ASSERT_EQ(preview(keys, true), keys + 1);
    HushgrainAfterRender(&gContext);
    if (Worst(Result(im), im) != 0) {
      firstMade = std::min(firstMade, keys);
      continue;
    }
    EXPECT_LT(keys, firstMade) << "Esc behind " << keys << " keys was lost";
    EXPECT_EQ(gGlobals->result, 0);  // the dialog stays open: the next change renders again
    CopyArray(kArrayFullSource, kArrayFullResult);
    HushgrainBeforeRender(&gContext);
    HushgrainRender(&gContext);
    HushgrainAfterRender(&gContext);
    ASSERT_EQ(Worst(Result(im), fresh), 0) << "after Esc behind " << keys << " keys";
  }
  EXPECT_GE(firstMade, reads - 2);
  QueueKeys(0, false);
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

// A final render between previews: it uses nothing the dialog kept, keeps
// nothing itself, and the preview after it computes every pass again.
TEST(HushgrainPreview, AFinalRenderBetweenPreviewsKeepsNothing) {
  const Image im = As(NoisyRgb(72, 56), 11);
  const Image final = Render(im, 3, 0, kHeavy);
  Begin();
  Heavy();
  int32_t values[256];
  std::copy(gContext.valueCache, gContext.valueCache + 256, values);
  const Image preview = FreshPreview(im, values, 3);
  Begin();
  Heavy();
  SetCpuCountOverride(3);
  SetImage(im);
  auto render = [&](bool dialog) {
    gContext.dialogShown = dialog ? 1 : 0;
    CopyArray(kArrayFullSource, kArrayFullResult);
    HushgrainBeforeRender(&gContext);
    HushgrainStageTiming(true);
    HushgrainRender(&gContext);
    HushgrainStageTiming(false);
    HushgrainAfterRender(&gContext);
    return Result(im);
  };
  render(true);
  EXPECT_EQ(Worst(render(false), final), 0);
  for (const int32_t slot : {kHgLumPlane, kHgCbFiltered, kHgCrFiltered, kHgLumBlurred, kHgEdges, kHgStrengthMap})
    EXPECT_EQ(GetArrayPointer(slot), nullptr) << "array " << slot << " kept after the final render";
  EXPECT_EQ(Worst(render(true), preview), 0);
  EXPECT_EQ(PassesRun(), "CMLES");
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

}  // namespace
