// Times Tintvane's render: a 24-megapixel full-size render in 8 and 16 bits
// with the default and a heavy setting (all three passes) on 1 thread and on
// more, a 1000 x 700 preview re-render of the heavy setting by fork-join and
// on the pool, and, for the comparison with OpenCV (tv_compare.py), the
// framework blur at the diffusion radius and the tone stage's row kernel alone
// (the table of a tone-only render through every row, the main pass's work
// there; its table goes out on a "table" line for the same look-up).
// Output lines "measure NAME THREADS MS" are read by tv_compare.py.
// Usage: tintvane_bench [rounds] [profile|tone|preview|slider]; TV_THREADS=n takes n for the
// processor count; "profile" prints where the heavy renders' time goes instead
// ("profile preview": the previews' alone, TV_MOVED=n moving control n in
// place of the fade; "profile full [8|16]": the
// full-size first renders on each thread count, TV_WARM=1 the re-renders), "tone" the table application alone,
// "preview [8|16]" the preview lines alone (of that depth alone; TV_MOVED=n: control
// n moved between rounds in place of the fade and the summer colour),
// "slider [8|16] [NAME]" the preview's re-render after one late slider moved
// (grain, vignette, frame, fade; NAME: that one alone), on 1 thread and on all,
// best of `rounds`.
#include "products/noirvane/bench/BenchClock.h"
#include "products/tintvane/render/tests/TvRenderHarness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/Blurs.h"
#include "framework/Threads.h"
#include "products/noirvane/bench/BenchProfile.h"
#include "products/tintvane/render/TvWorker.h"

using namespace tvtest;
using nvtest::Image;

namespace {

using benchclock::Now;

Image MakeImage(int32_t w, int32_t h, bool sixteen) {
  const Image photo = nvtest::ReadPpm(VM_NV_PORTRAIT);
  Image im;
  im.w = w, im.h = h, im.sixteen = sixteen;
  im.px.resize(size_t(w) * h * 3);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = photo.w ? photo.at(int32_t(int64_t(x) * photo.w / w), int32_t(int64_t(y) * photo.h / h), c)
                                  : (x + y + 40 * c) & 255;
        im.at(x, y, c) = uint16_t(sixteen ? v * 128 + (x * 7 + y * 3) % 128 : v);
      }
  return im;
}

enum Setting { kDefault, kHeavy, kToneOnly };

void Prepare(const Image& im, Setting setting, int32_t threads, bool preview, bool pool) {
  Begin();
  if (setting == kHeavy) HeavySetup();
  if (setting == kToneOnly) Set(19, 20), Set(20, 30), Set(25, 20);
  SetCpuCountOverride(threads);
  Set(329, threads > 1 ? 0 : 1);
  if (pool) CreateWorkerPool();
  if (preview) SetPreviewImage(im);
  else nvtest::SetImage(im);
}

// `moved`: a control set to another value before each round, so that every
// round is a whole re-render rather than a replay of the last pass's keep.
double TimeRender(const Image& im, Setting setting, int32_t threads, int32_t rounds, bool preview, bool pool,
                  int32_t moved = 0) {
  Prepare(im, setting, threads, preview, pool);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    if (moved) Set(moved, r % 2 ? 20 : 30);
    // The dialog's pool, as the dialog keeps it: the render's threaded steps on it
    // (not the thumbnails' mode, whose renders read and write a thumbnail's array).
    gUsePersistentPool = pool ? 1 : 0;
    const double t0 = Now();
    TintvaneRender(&gContext);
    best = std::min(best, Now() - t0);
    gUsePersistentPool = 0;
  }
  if (pool) DestroyWorkerPool();
  SetCpuCountOverride(0);
  return best;
}

// Whether a default render on one thread gives back the source bytes.
bool LeavesUnchanged(const Image& im, int32_t rounds) {
  TimeRender(im, kDefault, 1, rounds, false, false);
  return gArrayByteSize[kArrayFullSource] == gArrayByteSize[kArrayFullResult] &&
         std::memcmp(GetArrayPointer(kArrayFullSource), GetArrayPointer(kArrayFullResult),
                     size_t(gArrayByteSize[kArrayFullSource])) == 0;
}

// The worker's processor time between its barriers, all threads together and
// the threads' least and most: beside the wall times, where extra work goes.
void PrintStageCpu() {
  const ThreadTimingRecord& r = GetThreadTiming();
  int32_t n = 0;
  while (n < kTimingThreads && r.begin[n] != 0) ++n;
  if (n == 0) return;
  double from[kTimingThreads] = {};
  double total = 0;
  auto line = [&](const char* what, const double* to) {
    double sum = 0, least = 1e30, most = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double c = to[i] - from[i];
      sum += c, least = std::min(least, c), most = std::max(most, c);
      from[i] = to[i];
    }
    total += sum;
    std::printf("    cpu %-36s %9.1f ms  per thread %8.1f .. %8.1f\n", what, sum, least, most);
  };
  for (int32_t k = 0; k < kTimingSteps; ++k) {
    if (r.cpuArrive[0][k] == 0) continue;
    double to[kTimingThreads];
    for (int32_t i = 0; i < n; ++i) to[i] = r.cpuArrive[i][k] > 0 ? r.cpuArrive[i][k] : from[i];
    line(r.label[k] ? r.label[k] : "(unnamed)", to);
  }
  line("last pass", r.cpu);
  std::printf("    cpu %-36s %9.1f ms (%d threads)\n", "worker in all", total, n);
}

// One profiled heavy render after an unprofiled one (what renders keep is made),
// or, `cold`, the first render alone, as a timed render of one round is. A
// preview's fade moves between the two, as the preview lines move it: the
// profiled render is a whole one, not a replay of the last pass's keep.
void ProfileRender(const Image& im, int32_t threads, bool preview, bool pool, const char* title, bool cold = false) {
  Prepare(im, kHeavy, threads, preview, pool);
  gUsePersistentPool = pool ? 1 : 0;
  // TV_MOVED=n: control n moves in place of the fade (54: the whole preview).
  const int32_t moved = getenv("TV_MOVED") ? std::max(1, atoi(getenv("TV_MOVED"))) : 203;
  if (preview) Set(moved, 30);
  if (!cold) TintvaneRender(&gContext);
  if (preview) Set(moved, 20);
  SetThreadTiming(true, benchprofile::ReadProcessorTimes());
  const double t0 = ThreadTimingNow();
  TintvaneRender(&gContext);
  const double t1 = ThreadTimingNow();
  SetThreadTiming(false);
  gUsePersistentPool = 0;
  benchprofile::PrintProfile(title, t0, t1, TintvaneEffectWorker, true);
  if (benchprofile::ReadProcessorTimes()) PrintStageCpu();
  if (pool) DestroyWorkerPool();
  SetCpuCountOverride(0);
}

double TimeBlur(int32_t w, int32_t h, int32_t radius10, int32_t threads, int32_t rounds) {
  SetCpuCountOverride(threads);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    AllocArray(11, w, h, 3, 1);
    uint8_t* p = static_cast<uint8_t*>(GetArrayPointer(11));
    for (int64_t i = 0; i < int64_t(w) * h * 3; ++i) p[i] = uint8_t((i * 37) >> 3);
    const double t0 = Now();
    GaussianBlurArrayIIR(11, radius10, threads > 1 ? 1 : 0, 0);
    best = std::min(best, Now() - t0);
  }
  FreeArray(11);
  SetCpuCountOverride(0);
  return best;
}

// The tone stage's row kernel over an 8-bit image: the main pass's work for
// each row when the table is all it does. Thread t of n takes the t-th block of rows.
struct ToneJob {
  const tvw::Setup* s = nullptr;
  const uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  int64_t w = 0, h = 0;
  int32_t n = 1;
} gTone;

int32_t ToneRows(int32_t t) {
  const ToneJob& j = gTone;
  const int64_t values = j.w * 3;
  for (int64_t y = j.h * t / j.n, end = j.h * (t + 1) / j.n; y < end; ++y)
    tvw::ToneRow8(j.in + y * values, j.out + y * values, values, j.s->tone8.data());
  return 1;
}

// Times the application alone on `threads` threads; `same` tells whether its
// bytes are those of a plain look-up through the stage's table, `table` gets it.
double TimeToneTables(const Image& im, int32_t threads, int32_t rounds, bool* same, std::vector<int32_t>* table) {
  // A small tone-only render builds the tables the stage reads.
  Prepare(MakeImage(64, 48, false), kToneOnly, 1, false, false);
  TintvaneRender(&gContext);
  const int32_t saved = GetDepthMode();
  SetDepthMode(8);
  const tvw::Setup s = tvw::MakeSetup(gContext, 0);
  // 8-bit bytes in and out, as the look-up it is compared with reads and writes.
  const std::vector<uint8_t> in(im.px.begin(), im.px.end());
  std::vector<uint8_t> out(in.size());
  gTone = {&s, in.data(), out.data(), im.w, im.h, threads};
  double best = 1e30;
  {
    // The render's threads: a pool held for the measure, as a full render holds one.
    SetCpuCountOverride(threads);
    RenderPoolScope pool(threads > 1);
    for (int32_t r = 0; r < rounds + 1; ++r) {
      const double t0 = Now();
      if (threads < 2 || !RunOnRenderThreads(ToneRows, threads)) {
        gTone.n = 1;
        ToneRows(0);
        gTone.n = threads;
      }
      if (r > 0) best = std::min(best, Now() - t0);
    }
  }
  SetCpuCountOverride(0);
  SetDepthMode(saved);
  *table = s.a73[0];
  // The render of this setting takes the same kernel.
  *same = tvw::ToneTableAlone(s) && s.cond.toneStage[0] && table->size() == 256;
  for (int32_t k = 1; k < 7; ++k) *same = *same && !s.cond.toneStage[k];
  for (size_t i = 0; *same && i < out.size(); ++i) *same = out[i] == (*table)[in[i]];
  return best;
}

// The table application's measures, its bytes' check and its table.
void ToneTables(const Image& im, int32_t cores, int32_t rounds) {
  std::vector<int32_t> table;
  bool same = true;
  for (int32_t n : {1, cores}) {
    bool ok = false;
    const double ms = TimeToneTables(im, n, rounds, &ok, &table);
    same = same && ok;
    std::printf("measure tone_table %d %.1f\n", n, ms);
  }
  std::printf("  tone table rows (the render's kernel): the bytes of a plain look-up through its table: %s\n",
              same ? "yes" : "NO");
  std::printf("table tone_table");
  for (int32_t v : table) std::printf(" %d", v);
  std::printf("\n");
}

// The heavy preview on the pool re-rendered after slider `control` moved to
// each of `values` in turn (the first render of the setting untimed): the
// dialog's render as the user drags one slider of a late stage.
double TimeSlider(const Image& im, int32_t threads, int32_t rounds, int32_t control, const int32_t (&values)[2]) {
  Prepare(im, kHeavy, threads, true, true);
  gUsePersistentPool = 1;
  TintvaneRender(&gContext);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    Set(control, values[r % 2]);
    const double t0 = Now();
    TintvaneRender(&gContext);
    best = std::min(best, Now() - t0);
  }
  gUsePersistentPool = 0;
  DestroyWorkerPool();
  SetCpuCountOverride(0);
  return best;
}

void Sliders(int32_t cores, int32_t rounds, int32_t depth, const char* only) {
  const struct {
    const char* name;
    int32_t control, values[2];
  } sliders[] = {{"grain", 70, {60, 80}}, {"vignette", 28, {50, 70}}, {"frame", 110, {80, 100}}, {"fade", 203, {30, 20}}};
  for (bool sixteen : {false, true}) {
    if (depth && depth != (sixteen ? 16 : 8)) continue;
    const Image im = MakeImage(1000, 700, sixteen);
    for (const auto& k : sliders)
      for (int32_t n : {1, cores}) {
        if (only && std::strcmp(only, k.name) != 0) continue;
        const double ms = TimeSlider(im, n, std::max(rounds, 2), k.control, k.values);
        std::printf("  preview 1000 x 700, %2d-bit heavy, %-8s slider moved, %2d threads, pool: %.1f ms%s\n",
                    sixteen ? 16 : 8, k.name, n, ms, n == cores ? " (target < 20 ms)" : "");
        std::printf("measure slider_%s_%d %d %.1f\n", k.name, sixteen ? 16 : 8, n, ms);
      }
  }
}

// The heavy preview's re-render (what the renders before it keep is kept) by
// fork-join and on the dialog's pool, and whether the two give the same bytes:
// after a fade moved (fades enter every pass, so the last pass's keep cannot
// serve; the main pass's own stages are kept), and after a control of the main
// pass's own stages moved (the summer colour: no keep serves, the whole preview
// is rendered). TV_MOVED=n moves control n alone.
void Previews(int32_t cores, int32_t rounds, int32_t depth) {
  struct Moved {
    int32_t control;
    const char* what;
  };
  std::vector<Moved> moves = {{203, "fade moved"}, {54, "whole"}};
  if (getenv("TV_MOVED")) moves = {{std::max(1, atoi(getenv("TV_MOVED"))), "moved"}};
  for (bool sixteen : {false, true}) {
    if (depth && depth != (sixteen ? 16 : 8)) continue;
    const Image im = MakeImage(1000, 700, sixteen);
    for (const Moved& m : moves) {
      std::vector<uint8_t> bytes[2];
      for (bool pool : {false, true}) {
        const double ms = TimeRender(im, kHeavy, cores, rounds + 3, true, pool, m.control);
        const uint8_t* p = static_cast<const uint8_t*>(GetArrayPointer(kArrayPreviewResult));
        if (p) bytes[pool].assign(p, p + gArrayByteSize[kArrayPreviewResult]);
        std::printf("  preview 1000 x 700, %2d-bit heavy, %-10s %d threads, %-9s: %.1f ms (target < 40 ms)\n",
                    sixteen ? 16 : 8, m.what, cores, pool ? "pool" : "fork-join", ms);
      }
      std::printf("  preview %2d-bit heavy, %s: the pool's bytes are the fork-join's: %s\n", sixteen ? 16 : 8, m.what,
                  !bytes[0].empty() && bytes[0] == bytes[1] ? "yes" : "NO");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const int32_t cores = getenv("TV_THREADS") ? std::max(1, atoi(getenv("TV_THREADS"))) : GetCpuCount();
  std::vector<int32_t> counts = {1, 2, 4, 8, cores};
  counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int32_t n) { return n > cores; }), counts.end());
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  if (argc > 2 && std::strcmp(argv[2], "preview") == 0) {
    Previews(cores, rounds, argc > 3 ? std::atoi(argv[3]) : 0);
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "slider") == 0) {
    Sliders(cores, rounds, argc > 3 ? std::atoi(argv[3]) : 0, argc > 4 ? argv[4] : nullptr);
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "tone") == 0) {
    ToneTables(MakeImage(6000, 4000, false), cores, rounds);
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "profile") == 0 && argc > 3 && std::strcmp(argv[3], "full") == 0) {
    // The full-size heavy renders as the speed-up table times them: the first
    // render of a setting ("profile full 8" or "16": that depth alone).
    const int32_t depth = argc > 4 ? std::atoi(argv[4]) : 0;
    // TV_WARM=1: the render after one of the same values, as later rounds of the table are.
    const bool warm = getenv("TV_WARM") && atoi(getenv("TV_WARM")) != 0;
    for (bool sixteen : {false, true}) {
      if (depth && depth != (sixteen ? 16 : 8)) continue;
      const Image im = MakeImage(6000, 4000, sixteen);
      for (int32_t n : counts) {
        char title[80];
        std::snprintf(title, sizeof title, "6000 x 4000 %d-bit heavy, %d threads, %s", sixteen ? 16 : 8, n,
                      warm ? "re-render" : "first render");
        ProfileRender(im, n, false, false, title, !warm);
      }
    }
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "profile") == 0) {
    const bool previewsOnly = argc > 3 && std::strcmp(argv[3], "preview") == 0;
    for (bool sixteen : {false, true}) {
      const Image im = MakeImage(3000, 2000, sixteen);
      for (int32_t n : {1, cores}) {
        if (previewsOnly) break;
        char title[80];
        std::snprintf(title, sizeof title, "3000 x 2000 %d-bit heavy, %d threads", sixteen ? 16 : 8, n);
        ProfileRender(im, n, false, false, title);
      }
      const Image small = MakeImage(1000, 700, sixteen);
      ProfileRender(small, cores, true, true, sixteen ? "preview 16-bit heavy, pool" : "preview 8-bit heavy, pool");
    }
    return 0;
  }
  std::printf("Tintvane render, 6000 x 4000, best of %d; %d processors\n", rounds, cores);
  std::printf("(the pipeline as a whole has no counterpart elsewhere: only its blur and table stage are compared)\n");
  for (bool sixteen : {false, true}) {
    const Image im = MakeImage(6000, 4000, sixteen);
    for (Setting s : {kDefault, kHeavy}) {
      if (s == kDefault && LeavesUnchanged(im, rounds)) {
        // Nothing to render: the times are the call alone, and speed-ups of them noise.
        std::printf("  %2d-bit default: the default setting leaves the image unchanged (nothing to time)\n",
                    sixteen ? 16 : 8);
        continue;
      }
      double single = 0;
      for (int32_t n : counts) {
        const double ms = TimeRender(im, s, n, rounds, false, false);
        if (n == 1) single = ms;
        std::printf("  %2d-bit %-7s %2d threads: %9.1f ms  speed-up %5.2f (target %.1f)\n", sixteen ? 16 : 8,
                    s == kHeavy ? "heavy" : "default", n, ms, single / ms, benchclock::SpeedUpTarget(n));
      }
    }
    if (!sixteen) {
      for (int32_t n : {1, cores}) {
        const double ms = TimeRender(im, kToneOnly, n, rounds, false, false);
        std::printf("  tone-only render %2d threads: %9.1f ms (the whole render; no counterpart)\n", n, ms);
      }
      ToneTables(im, cores, rounds);
    }
  }
  // The diffusion blur of the heavy setting: radius 8 pixels on the 8-bit copy.
  for (int32_t n : {1, cores}) std::printf("measure diffusion_blur %d %.1f\n", n, TimeBlur(6000, 4000, 80, n, rounds));
  Previews(cores, rounds, 0);
  return 0;
}
