// Times Hushgrain's render: full-size renders (6000 x 4000 unless HG_BENCH_SIZE
// says W,H) in 8 and 16 bits with the defaults and a heavy setting (the
// largest luminance radius and softness, tone and colour zones for a strength
// map, sharpening with Surface, grain) on 1, 2, 4, 8 and all threads, and a
// 1000 x 700 preview re-rendered in the dialog after each of a few sliders
// (labelled: every pass again, or the kept passes). Writes the 8-bit picture it
// renders to argv[2] (a PPM) so hg_render_compare.py can time OpenCV on the
// same pixels; lines "measure NAME THREADS MS" are for that script.
// With "profile" in place of the picture it prints each step's wall and
// processor time at 1 and 8 threads and all, and for the heavy previews.
// "one SETTING BITS THREADS..." times one setting on the listed thread counts,
// "preview" the heavy previews alone, "preview profile" their steps on 1
// thread and all.
// Usage: hushgrain_bench [rounds [picture.ppm | profile [default | heavy] | one SETTING BITS N... | preview [profile]]]; HG_THREADS=n takes n
// for the processor count.
#include "products/noirvane/bench/BenchClock.h"
#include "products/hushgrain/tests/HgRenderHarness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/Threads.h"

using namespace hgtest;

namespace {

using benchclock::Now;

// The sample photo scaled up, with noise of about sigma 8 (a fixed sequence).
Image MakeImage(int32_t w, int32_t h, bool sixteen) {
  Image photo;
  if (FILE* f = std::fopen(VM_HG_PORTRAIT, "rb")) {
    int32_t pw = 0, ph = 0, maxval = 0;
    if (std::fscanf(f, "P6 %d %d %d", &pw, &ph, &maxval) == 3 && pw > 0 && ph > 0 && maxval == 255) {
      std::fgetc(f);
      std::vector<uint8_t> raw(size_t(pw) * ph * 3);
      if (std::fread(raw.data(), 1, raw.size(), f) == raw.size()) {
        photo.w = pw, photo.h = ph;
        photo.px.assign(raw.begin(), raw.end());
      }
    }
    std::fclose(f);
  }
  Image im;
  im.w = w, im.h = h, im.mode = sixteen ? 11 : 3, im.planes = 3;
  im.px.resize(size_t(w) * h * 3);
  uint32_t state = 45;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = photo.w ? photo.at(int32_t(int64_t(x) * photo.w / w), int32_t(int64_t(y) * photo.h / h), c)
                                  : (x + y + 40 * c) & 255;
        // The sum of four uniform draws of +-14: about sigma 8.
        int32_t noise = 0;
        for (int32_t k = 0; k < 4; ++k) {
          state = state * 1103515245u + 12345u;
          noise += int32_t((state >> 16) % 29) - 14;
        }
        const int32_t n8 = std::clamp(v + noise / 2, 0, 255);
        im.at(x, y, c) = uint16_t(sixteen ? (n8 * 32768 + 127) / 255 : n8);
      }
  return im;
}

enum Setting { kDefault, kHeavy };
const char* const kNames[] = {"default", "heavy"};

void Apply(Setting s) {
  if (s != kHeavy) return;
  Set(2, 16), Set(3, 8), Set(1, 30);
  Set(35, 10), Set(39, -10), Set(41, 5), Set(50, 20), Set(56, -15), Set(34, 30), Set(53, -40);
  Set(21, 200), Set(22, 20), Set(23, 40), Set(27, 60);
  Set(kHgSharpOn, 1), Set(kHgGrainOn, 1);
}

double TimeRender(const Image& im, Setting s, int32_t threads, int32_t rounds) {
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    Begin();
    Apply(s);
    SetCpuCountOverride(threads);
    Set(kHgMultiCpuOff, threads > 1 ? 0 : 1);
    SetImage(im);
    HushgrainBeforeRender(&gContext);
    const double t0 = Now();
    HushgrainRender(&gContext);
    best = std::min(best, Now() - t0);
    HushgrainAfterRender(&gContext);
  }
  SetCpuCountOverride(0);
  return best;
}

// The dialog keeps a pool of threads for its previews from its start; without
// HG_BENCH_NO_POOL the previews here hold one the same way.
struct DialogPool {
  explicit DialogPool(int32_t threads) {
    if (getenv("HG_BENCH_NO_POOL") || threads < 2) return;
    CreateWorkerPool();
    gUsePersistentPool = 1;
  }
  ~DialogPool() {
    gUsePersistentPool = 0;
    DestroyWorkerPool();
  }
};

// The dialog's re-renders of the preview, each after one slider moved: the
// luminance threshold re-runs every pass (the strength map and the non-local
// means read it); the sliders downstream of the passes find the luminance and
// chroma results the dialog kept and re-run the composition alone, the
// sharpening radius the sharpening planes too.
struct Slider {
  const char* label;
  int32_t ctl, a, b;
  bool recompute;  // the luminance and chroma passes run again
};
const Slider kSliders[] = {
    {"luminance threshold", 1, 30, 31, true}, {"sharpening amount", 21, 200, 190, false},
    {"grain amount", 27, 60, 50, false},      {"luminance intensity", 0, 50, 51, false},
    {"sharpening radius", 22, 20, 19, false},
};
constexpr int32_t kSliderCount = int32_t(sizeof kSliders / sizeof kSliders[0]);

// Best of `rounds` per slider, in ms, into best[].
void TimePreview(const Image& im, Setting s, int32_t threads, int32_t rounds, double* best) {
  SetCpuCountOverride(threads);
  DialogPool pool(threads);
  Begin();
  Apply(s);
  SetCpuCountOverride(threads);
  Set(kHgMultiCpuOff, threads > 1 ? 0 : 1);
  SetImage(im);
  gContext.dialogShown = 1;
  HushgrainBeforeRender(&gContext);
  HushgrainRender(&gContext);  // the first render of the module
  HushgrainAfterRender(&gContext);
  for (int32_t k = 0; k < kSliderCount; ++k) best[k] = 1e30;
  for (int32_t r = 0; r < rounds; ++r)
    for (int32_t k = 0; k < kSliderCount; ++k) {
      const Slider& sl = kSliders[k];
      Set(sl.ctl, gContext.valueCache[sl.ctl] == sl.a ? sl.b : sl.a);
      HushgrainBeforeRender(&gContext);
      const double t0 = Now();
      HushgrainRender(&gContext);
      best[k] = std::min(best[k], Now() - t0);
      HushgrainAfterRender(&gContext);
    }
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

void PrintStages(const char* title, double ms) {
  const HgStageTime* st = nullptr;
  const int32_t count = HushgrainStageTimes(&st);
  std::printf("  %s: %.1f ms\n", title, ms);
  for (int32_t i = 0; i < count; ++i)
    std::printf("    %-30s %8.1f ms %5.1f%%  processors %5.2f\n", st[i].name, st[i].wallMs, 100.0 * st[i].wallMs / ms,
                st[i].cpuMs / std::max(st[i].wallMs, 1e-3));
}

void Profile(const Image& im, Setting s, int32_t threads, bool sixteen) {
  HushgrainStageTiming(true);
  const double ms = TimeRender(im, s, threads, 1);
  char title[96];
  std::snprintf(title, sizeof title, "%d x %d %d-bit %s, %d threads", im.w, im.h, sixteen ? 16 : 8, kNames[s], threads);
  PrintStages(title, ms);
  HushgrainStageTiming(false);
}

// The steps of the preview re-render after each slider.
void ProfilePreview(const Image& im, Setting s, int32_t threads, bool sixteen) {
  double best[kSliderCount];
  TimePreview(im, s, threads, 1, best);
  SetCpuCountOverride(threads);
  DialogPool pool(threads);
  Begin();
  Apply(s);
  SetCpuCountOverride(threads);
  Set(kHgMultiCpuOff, threads > 1 ? 0 : 1);
  SetImage(im);
  gContext.dialogShown = 1;
  HushgrainBeforeRender(&gContext);
  HushgrainRender(&gContext);
  HushgrainAfterRender(&gContext);
  for (const Slider& sl : kSliders) {
    Set(sl.ctl, gContext.valueCache[sl.ctl] == sl.a ? sl.b : sl.a);
    HushgrainBeforeRender(&gContext);
    HushgrainStageTiming(true);
    const double t0 = Now();
    HushgrainRender(&gContext);
    const double ms = Now() - t0;
    HushgrainStageTiming(false);
    HushgrainAfterRender(&gContext);
    char title[160];
    std::snprintf(title, sizeof title, "preview %d x %d %d-bit %s, %d threads, after the %s (%s)", im.w, im.h,
                  sixteen ? 16 : 8, kNames[s], threads, sl.label, sl.recompute ? "every pass" : "kept passes");
    PrintStages(title, ms);
  }
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

void WritePpm(const Image& im, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", im.w, im.h);
  std::vector<uint8_t> row(size_t(im.w) * 3);
  for (int32_t y = 0; y < im.h; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(im.px[size_t(y) * row.size() + i]);
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const int32_t cores = getenv("HG_THREADS") ? std::max(1, atoi(getenv("HG_THREADS"))) : GetUsableCpuCount();
  int32_t W = 6000, H = 4000;
  if (const char* size = getenv("HG_BENCH_SIZE")) std::sscanf(size, "%d,%d", &W, &H);
  std::vector<int32_t> counts = {1, 2, 4, 8, cores};
  counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int32_t n) { return n > cores; }), counts.end());
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  if (argc > 5 && std::strcmp(argv[2], "one") == 0) {
    // One setting and depth on the listed thread counts (to set two builds side by side).
    const Setting s = std::strcmp(argv[3], "heavy") == 0 ? kHeavy : kDefault;
    const bool sixteen = std::atoi(argv[4]) == 16;
    const Image im = MakeImage(W, H, sixteen);
    for (int32_t i = 5; i < argc; ++i) {
      const int32_t n = std::max(1, std::atoi(argv[i]));
      std::printf("render %d-bit-%s %d %.1f\n", sixteen ? 16 : 8, kNames[s], n, TimeRender(im, s, n, rounds));
      std::fflush(stdout);
    }
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "preview") == 0) {
    // The heavy previews alone on all threads ("preview profile": their steps).
    if (argc > 3 && std::strcmp(argv[3], "profile") == 0) {
      for (const bool sixteen : {false, true})
        for (const int32_t n : {1, cores}) ProfilePreview(MakeImage(1000, 700, sixteen), kHeavy, n, sixteen);
      return 0;
    }
    for (const bool sixteen : {false, true}) {
      double best[kSliderCount];
      TimePreview(MakeImage(1000, 700, sixteen), kHeavy, cores, rounds + 2, best);
      for (int32_t k = 0; k < kSliderCount; ++k)
        std::printf("preview %d-bit-heavy %d \"%s\" %s %.1f\n", sixteen ? 16 : 8, cores, kSliders[k].label,
                    kSliders[k].recompute ? "every-pass" : "kept-passes", best[k]);
      std::fflush(stdout);
    }
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "profile") == 0) {
    std::printf("Where Hushgrain's render spends its time, %d x %d, %d processors\n", W, H, cores);
    // "profile default" or "profile heavy": that setting alone.
    const char* only = argc > 3 ? argv[3] : nullptr;
    for (const bool sixteen : {false, true}) {
      const Image im = MakeImage(W, H, sixteen);
      for (const Setting s : {kDefault, kHeavy})
        if (!only || std::strcmp(only, kNames[s]) == 0)
          for (const int32_t n : {1, std::min(8, cores), cores}) Profile(im, s, n, sixteen);
    }
    for (const bool sixteen : {false, true}) ProfilePreview(MakeImage(1000, 700, sixteen), kHeavy, cores, sixteen);
    return 0;
  }
  std::printf("Hushgrain render, %d x %d, best of %d; %d processors (the passes take at most 16 threads)\n", W, H,
              rounds, cores);
  for (const bool sixteen : {false, true}) {
    const Image im = MakeImage(W, H, sixteen);
    if (!sixteen && argc > 2) WritePpm(im, argv[2]);
    for (const Setting s : {kDefault, kHeavy}) {
      double single = 0;
      for (const int32_t n : counts) {
        const double ms = TimeRender(im, s, n, rounds);
        if (n == 1) single = ms;
        std::printf("  %2d-bit %-8s %2d threads: %9.1f ms  speed-up %5.2f (target %.1f)\n", sixteen ? 16 : 8,
                    kNames[s], n, ms, single / ms, benchclock::SpeedUpTarget(n));
        if (!sixteen && (n == 1 || n == cores)) std::printf("measure %s %d %.1f\n", kNames[s], n, ms);
      }
    }
  }
  for (const bool sixteen : {false, true}) {
    const Image im = MakeImage(1000, 700, sixteen);
    for (const Setting s : {kDefault, kHeavy}) {
      double best[kSliderCount];
      TimePreview(im, s, cores, rounds + 2, best);
      for (int32_t k = 0; k < kSliderCount; ++k)
        std::printf("  preview 1000 x 700, %2d-bit %-8s %d threads, after the %-19s %7.1f ms (%s; target < 100 ms)\n",
                    sixteen ? 16 : 8, kNames[s], cores, kSliders[k].label, best[k],
                    kSliders[k].recompute ? "every pass again" : "the kept luminance and chroma");
    }
  }
  return 0;
}
