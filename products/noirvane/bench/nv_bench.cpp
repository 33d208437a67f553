// Times Noirvane's render: a 24-megapixel full-size render in 8 and 16 bits
// with the default and a heavy setting on 1, 2, 4, 8 and all threads, and a
// 1000 x 700 preview re-render of the heavy setting, by fork-join and on the
// persistent pool the dialog uses.
// Usage: noirvane_bench [rounds] [stages|preview|whole|slider|hashes|profile [preview]|shares|forkjoin]; NV_THREADS=n takes n
// for the processor count, NV_EDGE=1 adds the frame's random edge to the full-size renders.
#include "products/noirvane/bench/BenchClock.h"
#include "products/noirvane/render/tests/NvRenderHarness.h"
#include "products/noirvane/bench/BenchProfile.h"
#include "platform/common/fp_control.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace nvtest;
using benchprofile::PrintProfile;

namespace {

// Processor time of the whole process, milliseconds.
double CpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

using benchclock::Now;

// A photograph-like test image: the portrait scaled up, with a gentle ramp.
Image MakeImage(int32_t w, int32_t h, bool sixteen) {
  const Image photo = ReadPpm(VM_NV_PORTRAIT);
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

// Processors' worth of time the process got during the best round (a busy
// machine gives the threads less than their count).
double sLastCpuShare = 0;

// Loads the image into arrays 95 and 96 once; each timed round renders anew.
// Values set after the heavy setting's (the random frame edge's lines).
std::vector<std::pair<int32_t, int32_t>> sExtraValues;

// `moved`: a control set to a or b by turns before each round, so that every
// round renders the whole preview rather than replaying the last pass's keep.
struct Moved {
  int32_t control = 0, a = 0, b = 0;
};

double TimeRender(const Image& im, bool heavy, int32_t threads, int32_t rounds, bool preview, bool pool = false,
                  Moved moved = {}) {
  Begin();
  if (heavy) HeavySetup();
  for (const auto& [key, value] : sExtraValues) Set(key, value);
  SetCpuCountOverride(threads);
  Set(329, threads > 1 ? 0 : 1);
  // The dialog renders its preview on the persistent pool.
  if (pool) CreateWorkerPool();
  gUsePersistentPool = pool ? 1 : 0;
  SetImage(im);
  if (preview) ShowAsPreview(im);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    if (moved.control) Set(moved.control, r % 2 ? moved.b : moved.a);
    const double t0 = Now(), c0 = CpuMs();
    NoirvaneRender(&gContext);
    const double wall = Now() - t0;
    if (wall < best) {
      best = wall;
      sLastCpuShare = (CpuMs() - c0) / wall;
    }
  }
  if (pool) DestroyWorkerPool();
  gUsePersistentPool = 0;
  SetCpuCountOverride(0);
  return best;
}

// A profiled render of the setting on `threads` threads (after one unprofiled
// render that makes what renders keep).
void ProfileRender(const Image& im, bool heavy, int32_t threads, bool preview, bool pool, const char* title) {
  Begin();
  if (heavy) HeavySetup();
  for (const auto& [key, value] : sExtraValues) Set(key, value);
  SetCpuCountOverride(threads);
  Set(329, threads > 1 ? 0 : 1);
  if (pool) CreateWorkerPool();
  gUsePersistentPool = pool ? 1 : 0;
  SetImage(im);
  if (preview) ShowAsPreview(im);
  // VM_BENCH_COLD=1 profiles the first render instead, as a final render
  // without the dialog meets it (the source's tones counted, fresh planes).
  if (!getenv("VM_BENCH_COLD")) NoirvaneRender(&gContext);
  // A fresh grain plane and tone tables, as a new setting makes them (a
  // setting without grain would get grain: it renders as it is).
  if (gContext.valueCache[70] != 0) Set(70, gContext.valueCache[70] + 1);
  SetThreadTiming(true, benchprofile::ReadProcessorTimes());
  const double t0 = ThreadTimingNow();
  NoirvaneRender(&gContext);
  const double t1 = ThreadTimingNow();
  SetThreadTiming(false);
  // NV_RUNS=1 lists the threaded steps outside the worker.
  PrintProfile(title, t0, t1, NoirvaneEffectWorker, getenv("NV_RUNS") != nullptr);
  if (pool) DestroyWorkerPool();
  gUsePersistentPool = 0;
  SetCpuCountOverride(0);
}

// The heavy setting as the dialog's preview on its pool of `threads` threads.
void BeginHeavyPreview(const Image& im, int32_t threads) {
  Begin();
  HeavySetup();
  SetCpuCountOverride(threads);
  Set(329, threads > 1 ? 0 : 1);
  CreateWorkerPool();
  gUsePersistentPool = 1;
  SetImage(im);
  ShowAsPreview(im);
}

// A profiled whole preview re-render of the heavy setting on the dialog's
// pool: the fade's saturation moves from the render before, so every stage runs.
// NV_EARLY=1 moves the tone's brightness instead (pass 1 reads it: nothing
// of the first pass is kept), as the "whole" timings do.
void ProfilePreview(const Image& im, int32_t threads, const char* title) {
  BeginHeavyPreview(im, threads);
  const bool early = getenv("NV_EARLY") != nullptr;
  const int32_t control = early ? 20 : 205, a = early ? 40 : 12, b = early ? 38 : 10;
  Set(control, a);
  NoirvaneRender(&gContext);
  // NV_REPEAT=k: k more whole re-renders first (for a sampling profiler).
  for (int32_t r = getenv("NV_REPEAT") ? atoi(getenv("NV_REPEAT")) : 0; r > 0; --r) {
    Set(control, r % 2 ? b : a);
    NoirvaneRender(&gContext);
  }
  Set(control, gContext.valueCache[control] == b ? a : b);
  SetThreadTiming(true, benchprofile::ReadProcessorTimes());
  const double t0 = ThreadTimingNow();
  NoirvaneRender(&gContext);
  const double t1 = ThreadTimingNow();
  SetThreadTiming(false);
  PrintProfile(title, t0, t1, NoirvaneEffectWorker, true);
  DestroyWorkerPool();
  gUsePersistentPool = 0;
  SetCpuCountOverride(0);
}

// The preview re-render after one slider of a late stage moved (the slider
// goes back and forth between two values), best of `rounds`.
double TimeSliderMove(const Image& im, int32_t control, int32_t a, int32_t b, int32_t threads, int32_t rounds) {
  BeginHeavyPreview(im, threads);
  Set(control, a);
  NoirvaneRender(&gContext);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    Set(control, r % 2 ? a : b);
    const double t0 = Now();
    NoirvaneRender(&gContext);
    best = std::min(best, Now() - t0);
  }
  if (getenv("NV_PROFILE")) {
    Set(control, a);
    SetThreadTiming(true, benchprofile::ReadProcessorTimes());
    const double t0 = ThreadTimingNow();
    NoirvaneRender(&gContext);
    const double t1 = ThreadTimingNow();
    SetThreadTiming(false);
    PrintProfile("one slider moved", t0, t1, NoirvaneEffectWorker);
  }
  DestroyWorkerPool();
  gUsePersistentPool = 0;
  SetCpuCountOverride(0);
  return best;
}

}  // namespace

// One stage family at a time on one thread and on all (where the time goes).
void TimeStages(int32_t rounds) {
  struct Family {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> values;
  };
  const Family families[] = {
      {"conversion only", {{270, 2}}},
      {"polarizer and lightness", {{270, 2}, {24, 60}, {56, 30}, {233, 10}}},
      {"tone and colour curves", {{270, 2}, {19, 20}, {20, 40}, {25, 30}, {44, 60}, {45, 30}}},
      {"paper", {{270, 2}, {21, 60}, {23, 40}}},
      {"dynamic contrast", {{270, 2}, {76, 50}, {291, 20}, {292, 10}}},
      {"diffusion", {{270, 2}, {30, 60}, {31, 12}, {3, 40}}},
      {"glow", {{270, 2}, {121, 50}, {122, 10}, {32, 60}, {33, 230}}},
      {"grain", {{270, 2}, {70, 80}, {71, 12}, {72, 20}}},
      {"grain mono size 0", {{270, 2}, {70, 80}}},
      {"grain colour size 0", {{270, 2}, {70, 80}, {134, 30}}},
      {"grain colour size 30", {{270, 2}, {70, 80}, {71, 30}, {134, 30}}},
      {"vignette", {{270, 2}, {28, 70}, {93, 150}, {94, 120}, {95, 40}}},
      {"aging", {{270, 2}, {166, 40}, {298, 0}, {300, 7}}},
      {"frame", {{270, 2}, {110, 100}, {66, 60}, {69, 40}, {65, 30}}},
      {"fades", {{270, 2}, {101, -20}, {205, 10}}},
  };
  const Image im = MakeImage(3000, 2000, false);
  const int32_t cores = GetCpuCount();
  for (const Family& f : families) {
    double ms[2];
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t threads = k == 0 ? 1 : cores;
      Begin();
      for (const auto& [key, v] : f.values) Set(key, v);
      SetCpuCountOverride(threads);
      Set(329, threads > 1 ? 0 : 1);
      SetImage(im);
      double best = 1e30;
      for (int32_t r = 0; r < rounds; ++r) {
        const double t0 = Now();
        NoirvaneRender(&gContext);
        best = std::min(best, Now() - t0);
      }
      SetCpuCountOverride(0);
      ms[k] = best;
    }
    std::printf("  %-24s %8.1f ms on 1 thread, %7.1f ms on %d (3000 x 2000, 8-bit)\n", f.name, ms[0], ms[1], cores);
  }
}

// FNV-1a over the result array's bytes.
uint64_t ResultHash(int32_t slot) {
  const uint8_t* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
  if (!p) return 0;
  const int64_t n = int64_t(GetArrayDim(slot, 0)) * GetArrayDim(slot, 1) * GetArrayDim(slot, 2) * GetArrayDim(slot, 3);
  uint64_t h = 1469598103934665603ull;
  for (int64_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Hashes of heavy variants, full size and preview, 8 and 16 bit, on one thread,
// on all by fork-join and on the pool: a change that must keep every byte
// compares this listing before and after.
void PrintHashes() {
  struct Variant {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> values;
  };
  const Variant variants[] = {
      {"heavy", {}},
      {"colour grain 30", {{134, 30}, {71, 30}}},
      {"colour grain 100 size 0", {{134, 100}, {71, 0}}},
      {"grain tones, size 25", {{71, 25}, {73, 30}, {74, 20}}},
      {"tonal look, toning", {{137, 60}, {208, 7}, {135, 1}, {128, 0x4080C0}}},
      {"aging types", {{298, 2}, {299, 1}, {263, 30}, {302, 1}}},
      {"fades luma chroma light", {{203, 30}, {204, -40}, {241, 25}, {101, 0}}},
      {"shaped frame, selective", {{283, 3}, {281, 40}, {264, 50}, {21, 0}}},
      {"mask gradient, split", {{1, 3}, {11, 100}, {12, 90}, {39, 2}}},
      {"colour mask, brush off", {{1, 2}, {18, 120}, {7, 60}, {9, 80}}},
      {"split view", {{39, 2}}},
  };
  // NV_HASH_ONLY=text limits the listing to the variants whose name holds it.
  const char* only = getenv("NV_HASH_ONLY");
  const int32_t cores = GetCpuCount();
  for (bool sixteen : {false, true}) {
    const Image full = MakeImage(1200, 800, sixteen), small = MakeImage(500, 350, sixteen);
    for (const Variant& v : variants) {
      if (only && !std::strstr(v.name, only)) continue;
      for (bool preview : {false, true}) {
        std::printf("  %2d-bit %-26s %-8s", sixteen ? 16 : 8, v.name, preview ? "preview" : "full");
        for (int32_t mode = 0; mode < 3; ++mode) {
          const int32_t threads = mode == 0 ? 1 : cores;
          Begin();
          HeavySetup();
          for (const auto& [key, value] : v.values) Set(key, value);
          SetCpuCountOverride(threads);
          Set(329, threads > 1 ? 0 : 1);
          if (mode == 2) CreateWorkerPool();
          gUsePersistentPool = mode == 2 ? 1 : 0;
          const Image& im = preview ? small : full;
          SetImage(im);
          if (preview) ShowAsPreview(im);
          // Twice: a re-render must give the same bytes as the first.
          NoirvaneRender(&gContext);
          const uint64_t first = ResultHash(preview ? kArrayPreviewResult : kArrayFullResult);
          NoirvaneRender(&gContext);
          const uint64_t second = ResultHash(preview ? kArrayPreviewResult : kArrayFullResult);
          if (mode == 2) DestroyWorkerPool();
          gUsePersistentPool = 0;
          SetCpuCountOverride(0);
          std::printf(" %016llx%s", (unsigned long long)first, first == second ? "" : "(re-render differs)");
        }
        std::printf("\n");
      }
    }
  }
}

int PrintStageShares(int32_t cores);

// What a fork-join run of nothing costs: the medians over `rounds` x 10 runs
// of the whole run and of the time until its last thread began.
double sForkBegan[64];
int32_t MarkBegin(int32_t t) {
  if (t < 64) sForkBegan[t] = Now();
  return 1;
}
void TimeForkJoin(int32_t rounds, int32_t cores) {
  // What a thread of a run pays to adopt the caller's rounding and precision
  // (its control words read, and set where they differ).
  {
    const FpControl caller = CaptureFpControl();
    const int32_t count = 1000000;
    double best = 1e30;
    for (int32_t r = 0; r < rounds; ++r) {
      const double t0 = Now();
      for (int32_t i = 0; i < count; ++i) AdoptFpControl(caller);
      best = std::min(best, Now() - t0);
    }
    std::printf("  adopting the caller's floating-point control: %.1f ns a thread and run\n", best * 1e6 / count);
  }
  for (int32_t n : {2, 4, 8, cores}) {
    std::vector<double> whole, last;
    for (int32_t r = 0; r < rounds * 10; ++r) {
      const double t0 = Now();
      ForkJoin(MarkBegin, n);
      whole.push_back(Now() - t0);
      double latest = 0;
      for (int32_t i = 0; i < std::min(n, 64); ++i) latest = std::max(latest, sForkBegan[i] - t0);
      last.push_back(latest);
    }
    std::sort(whole.begin(), whole.end());
    std::sort(last.begin(), last.end());
    std::printf("  fork-join of nothing on %2d threads: %6.3f ms, its last thread began after %6.3f ms (medians of %zu)\n",
                n, whole[whole.size() / 2], last[last.size() / 2], whole.size());
  }
}

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  if (argc > 2 && std::string(argv[2]) == "stages") {
    TimeStages(rounds);
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "forkjoin") {
    TimeForkJoin(rounds, getenv("NV_THREADS") ? std::max(1, atoi(getenv("NV_THREADS"))) : GetCpuCount());
    return 0;
  }
  // "slider [8|16] [vignette|frame|grain]": one slider move's re-render, best
  // of `rounds`, on 1 thread and on all (NV_PROFILE=1 adds its profile).
  if (argc > 2 && std::string(argv[2]) == "slider") {
    const bool sixteen = argc > 3 && std::string(argv[3]) == "16";
    const std::string which = argc > 4 ? argv[4] : "grain";
    const struct {
      const char* name;
      int32_t control, a, b;
    } moves[] = {{"vignette", 28, 70, 40}, {"frame", 66, 60, 90}, {"grain", 70, 80, 50}};
    const Image im = MakeImage(1000, 700, sixteen);
    const int32_t cores = getenv("NV_THREADS") ? std::max(1, atoi(getenv("NV_THREADS"))) : GetCpuCount();
    for (const auto& m : moves) {
      if (which != m.name) continue;
      for (int32_t n : {1, cores})
        std::printf("  preview 1000 x 700, %2d-bit heavy, %d threads, pool, %s slider moved: %.2f ms\n",
                    sixteen ? 16 : 8, n, m.name, TimeSliderMove(im, m.control, m.a, m.b, n, rounds));
    }
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "hashes") {
    PrintHashes();
    return 0;
  }
  const int32_t cores = getenv("NV_THREADS") ? std::max(1, atoi(getenv("NV_THREADS"))) : GetCpuCount();
  std::vector<int32_t> counts = {1, 2, 4, 8, cores};
  counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int32_t n) { return n > cores; }), counts.end());
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  // "profile preview": the whole heavy preview re-render, 8 and 16-bit, on 1 thread and on all.
  if (argc > 3 && std::string(argv[2]) == "profile" && std::string(argv[3]) == "preview") {
    for (bool sixteen : {false, true}) {
      const Image im = MakeImage(1000, 700, sixteen);
      for (int32_t n : {1, cores})
        for (int32_t r = 0; r < rounds; ++r) {
          char title[96];
          std::snprintf(title, sizeof title, "preview 1000 x 700, %d-bit heavy, %d threads, pool", sixteen ? 16 : 8, n);
          ProfilePreview(im, n, title);
        }
    }
    return 0;
  }
  std::printf("Noirvane render, 6000 x 4000, best of %d; %d processors\n", rounds, cores);
  // NV_EDGE=1: the full-size renders with the frame's random edge (its steps
  // before the worker are threaded).
  const bool edge = getenv("NV_EDGE") != nullptr;
  if (argc > 2 && std::string(argv[2]) == "profile") {
    if (edge) sExtraValues = {{283, 6}, {279, 9}, {264, 50}, {271, 30}, {281, 40}};
    for (bool sixteen : {false, true}) {
      const Image im = MakeImage(6000, 4000, sixteen);
      for (bool heavy : {false, true})
        for (int32_t n : {1, 4, 8, cores}) {
          const char* only = getenv("NV_ONLY");
          char name[32];
          std::snprintf(name, sizeof name, "%d-bit %s", sixteen ? 16 : 8, heavy ? "heavy" : "default");
          if (only && !std::strstr(name, only)) continue;
          char title[96];
          std::snprintf(title, sizeof title, "%d-bit %s, %d threads", sixteen ? 16 : 8, heavy ? "heavy" : "default", n);
          ProfileRender(im, heavy, n, false, false, title);
        }
    }
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "shares") return PrintStageShares(cores);
  const bool previewOnly = argc > 2 && (std::string(argv[2]) == "preview" || std::string(argv[2]) == "whole");
  // NV_ONLY=text limits the full-size renders to the settings whose name
  // ("8-bit default", "16-bit heavy") holds it, and skips the rest.
  const char* only = getenv("NV_ONLY");
  auto chosen = [&](bool sixteen, bool heavy) {
    const std::string name = std::to_string(sixteen ? 16 : 8) + "-bit " + (heavy ? "heavy" : "default");
    return !only || name.find(only) != std::string::npos;
  };
  for (bool sixteen : {false, true}) {
    if (previewOnly) break;
    if (!chosen(sixteen, false) && !chosen(sixteen, true)) continue;
    if (edge) sExtraValues = {{283, 6}, {279, 9}, {264, 50}, {271, 30}, {281, 40}};
    const Image im = MakeImage(6000, 4000, sixteen);
    for (bool heavy : {false, true}) {
      if (!chosen(sixteen, heavy)) continue;
      double single = 0;
      for (int32_t n : counts) {
        const double ms = TimeRender(im, heavy, n, rounds, false);
        if (n == 1) single = ms;
        std::printf("  %2d-bit %-7s %2d threads: %8.1f ms  speed-up %5.2f (target %.1f), processors used %.1f\n",
                    sixteen ? 16 : 8, heavy ? "heavy" : "default", n, ms, single / ms, benchclock::SpeedUpTarget(n),
                    sLastCpuShare);
      }
      // A render with nothing kept from one before it: a final render without the dialog.
      const double first = TimeRender(im, heavy, cores, 1, false);
      std::printf("  %2d-bit %-7s %2d threads, first render: %8.1f ms (nothing kept from a render before it)\n",
                  sixteen ? 16 : 8, heavy ? "heavy" : "default", cores, first);
    }
    sExtraValues.clear();
  }
  // "whole": only the whole preview re-renders (for A/B runs by turns).
  const bool wholeOnly = argc > 2 && std::string(argv[2]) == "whole";
  for (bool sixteen : {false, true}) {
    if (only) break;
    const Image im = MakeImage(1000, 700, sixteen);
    // The tone's brightness moves between rounds: the first pass reads it, so
    // every round is a whole re-render (only what does not read it, the glow's
    // mask and the grain draws, is kept).
    const Moved early{20, 40, 38};
    for (bool pool : {false, true}) {
      const double ms = TimeRender(im, true, cores, rounds + 3, true, pool, early);
      std::printf("  preview 1000 x 700, %2d-bit heavy, %d threads, %-9s: %.1f ms (target < 40 ms), processors used %.1f\n",
                  sixteen ? 16 : 8, cores, pool ? "pool" : "fork-join", ms, sLastCpuShare);
    }
    // The fade's saturation moved: the first pass's colours before the fades are kept.
    const Moved fade{205, 12, 10};
    {
      const double ms = TimeRender(im, true, cores, rounds + 3, true, true, fade);
      std::printf("  preview 1000 x 700, %2d-bit heavy, %d threads, pool, fade moved: %.1f ms, processors used %.1f\n",
                  sixteen ? 16 : 8, cores, ms, sLastCpuShare);
    }
    if (wholeOnly) continue;
    // The frame's random edge: its noise is drawn on the render's threads.
    sExtraValues = {{283, 6}, {279, 9}, {264, 50}, {271, 30}, {281, 40}};
    for (bool pool : {false, true}) {
      const double ms = TimeRender(im, true, cores, rounds + 3, true, pool, early);
      std::printf("  preview 1000 x 700, %2d-bit heavy, random frame edge, %d threads, %-9s: %.1f ms, processors used %.1f\n",
                  sixteen ? 16 : 8, cores, pool ? "pool" : "fork-join", ms, sLastCpuShare);
    }
    sExtraValues.clear();
    // One slider of a late stage moved: the earlier passes' results are kept.
    const struct {
      const char* name;
      int32_t control, a, b;
    } moves[] = {{"vignette", 28, 70, 40}, {"frame", 66, 60, 90}, {"grain", 70, 80, 50}};
    for (const auto& m : moves)
      std::printf("  preview 1000 x 700, %2d-bit heavy, %d threads, pool, %s slider moved: %.1f ms (target < 20 ms)\n",
                  sixteen ? 16 : 8, cores, m.name, TimeSliderMove(im, m.control, m.a, m.b, cores, rounds + 5));
  }
  if (previewOnly || only) return 0;
  return PrintStageShares(cores);
}

// The share of each stage, heavy setting, at 1 and 8 threads.
int PrintStageShares(int32_t cores) {
  for (bool sixteen : {false, true}) {
    const Image im = MakeImage(6000, 4000, sixteen);
    for (int32_t n : {1, std::min(8, cores)}) {
      char title[96];
      std::snprintf(title, sizeof title, "stages, %d-bit heavy, 6000 x 4000, %d thread%s", sixteen ? 16 : 8, n,
                    n > 1 ? "s" : "");
      ProfileRender(im, true, n, false, false, title);
    }
  }
  return 0;
}
