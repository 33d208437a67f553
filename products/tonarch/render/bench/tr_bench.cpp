// Tonarch's render benchmark (scripts/bench tonarch; never a test): the full
// 24 MP render in 8 and 16 bits with the default and a heavy setting on one
// thread, on 2, 4 and 8 and on all, the 1000 x 700 preview re-rendered from its caches, and
// the stages that have counterparts elsewhere (the Dynamic result, the sliding
// extremes, the Local blur) on the same grey plane, for tr_compare.py.
// Prints "render <name> <threads> <ms>" and "stage <name> <threads> <ms> <parameters>".
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "products/keenforge/shared/threads/KeenforgeThreads.h"
#include "products/noirvane/render/Equalize.h"
#include "products/tonarch/engine/TonarchEngine.h"
#include "products/tonarch/render/TonarchRender.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The product's module state holds it; here the render runs alone.
int32_t gTonarchHostMask = 0;

namespace {

constexpr int32_t kW = 6000, kH = 4000;

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

// The picture tr_compare.py rebuilds: R, G, B of pixel (x, y).
int32_t Sample(int32_t x, int32_t y, int32_t c) {
  return int32_t((uint32_t(x * 7 + y * 3 + c * 50) + ((uint32_t(x) * uint32_t(y)) >> 9) + uint32_t((x / 300 + y / 200) % 3) * 60) & 255u);
}

const std::pair<int32_t, int32_t> kDefaults[] = {
    {0, 7},   {70, 25}, {71, 25}, {72, 25}, {18, 50}, {10, 80}, {12, 50}, {37, 50}, {30, 40}, {36, 1},
    {19, 1},  {31, 50}, {34, 50}, {35, 50}, {29, 50}, {22, 40}, {20, 100}, {21, 100}, {24, 50}, {59, 10},
    {47, 1},  {229, 1}, {129, 26}};

// A second argument keeps the full renders whose names hold it and skips the rest (a profile's quick run);
// "preview" and "stages" run those parts alone.
const char* gOnly = nullptr;

bool Wanted(const char* name) { return !gOnly || std::strstr(name, gOnly); }

void Set(int32_t ctl, int32_t v) { gContext.valueCache[ctl] = v; }

void Heavy() {
  Set(70, 50), Set(71, 50), Set(72, 50), Set(30, 100), Set(22, 120), Set(25, 30), Set(10, 200), Set(12, 70);
  Set(40, 30), Set(44, 20), Set(41, 5), Set(42, 20), Set(59, 40), Set(54, 3), Set(76, 3);
}

void Image(int32_t w, int32_t h, bool sixteen) {
  const int32_t bytes = sixteen ? 2 : 1;
  AllocArray(kArrayFullSource, w, h, 3, bytes);
  AllocArray(kArrayFullResult, w, h, 3, bytes);
  // A host's output buffer is in memory before the filter writes it: touched
  // here, so the apply pass does not fault in fresh pages a host would not
  // have. VM_BENCH_COLD_OUTPUT=1 leaves it untouched, as before.
  if (!std::getenv("VM_BENCH_COLD_OUTPUT")) FillArray(kArrayFullResult, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = Sample(x, y, c);
        SetArrayValueRaw(kArrayFullSource, x, y, c, sixteen ? v * 128 + (x + c) % 128 : v);
      }
}

// A fresh run on a w x h picture standing for fullW x fullH at the zoom.
void Prepare(bool sixteen, int32_t w, int32_t h, int32_t fullW, int32_t fullH, int32_t zoom, bool dialog, bool heavy,
             int32_t threads) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
  Image(w, h, sixteen);
  for (const auto& [c, v] : kDefaults) Set(c, v);
  if (heavy) Heavy();
  SetCpuCountOverride(threads);
  Set(219, threads > 1 ? 0 : 1);
  gContext.imageMode = sixteen ? 11 : 3;
  gContext.hostImageWidth = fullW, gContext.hostImageHeight = fullH;
  gContext.zoom = 1;
  InstallPixelAccessors(sixteen);
  SetPixelPlanes(gContext.imageMode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
  // A preview stands for the whole image at its zoom.
  gContext.zoom = zoom;
  gContext.dialogShown = dialog ? 1 : 0;
}

// One render with the thread timing: the time outside threaded runs is this thread's alone.
void TimedRender() {
  SetThreadTiming(true, false);  // the runs' stamps alone
  const double t0 = ThreadTimingNow();
  TonarchRender(&gContext);
  const double wall = ThreadTimingNow() - t0;
  const ThreadTimingRecord& rec = GetThreadTiming();
  double inRuns = 0;
  for (int32_t i = 0; i < rec.runCount; ++i) inRuns += rec.runs[i].end - rec.runs[i].start;
  SetThreadTiming(false);
  std::printf("# %d threaded runs take %.1f ms of %.1f ms; outside them (one thread) %.1f ms\n", rec.runCount, inRuns,
              wall, wall - inRuns);
  if (rec.runCount > 0) {
    // Where that time lies: before the first run, between runs (the widest gaps), after the last.
    std::printf("#   before the first run %.1f ms, after the last %.1f ms; gaps before runs:", rec.runs[0].start - t0,
                t0 + wall - rec.runs[rec.runCount - 1].end);
    for (int32_t i = 1; i < rec.runCount; ++i)
      std::printf(" %d:%.1f", i, rec.runs[i].start - rec.runs[i - 1].end);
    std::printf("\n#   runs (ms):");
    for (int32_t i = 0; i < rec.runCount; ++i) std::printf(" %d:%.1f", i, rec.runs[i].end - rec.runs[i].start);
    std::printf("\n");
  }
}

// Processor time of the whole process (every thread).
double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

// The profile (VM_BENCH_PROFILE=1): each launch of the passes, its wall and
// processor time, and for a launch with barriers each step's work per part.
std::string gLaunches;
double gLaunchStart = 0, gLaunchCpu = 0;
int32_t gLaunchIndex = 0;

void LaunchNote(int32_t event) {
  if (event == 0) {
    gLaunchStart = ThreadTimingNow(), gLaunchCpu = ProcessCpuMs();
    return;
  }
  const double wall = ThreadTimingNow() - gLaunchStart, cpu = ProcessCpuMs() - gLaunchCpu;
  char line[512];
  std::snprintf(line, sizeof line, "#   launch %d: %.1f ms, processor %.0f ms, %d parts\n", gLaunchIndex++, wall, cpu,
                TonarchLastThreadCount());
  gLaunches += line;
  const int32_t n = std::min(TonarchLastThreadCount(), kTimingThreads);
  const ThreadTimingRecord& r = GetThreadTiming();
  if (event != 2) {
    // A launch without barriers: each part's start after the launch's, its work, and its idle time at the end.
    if (n < 2) return;
    std::string parts;
    for (int32_t i = 0; i < n; ++i) {
      char one[48];
      std::snprintf(one, sizeof one, " %.1f/%.1f/%.1f", r.begin[i] - gLaunchStart, r.finish[i] - r.begin[i],
                    gLaunchStart + wall - r.finish[i]);
      parts += one;
    }
    gLaunches += "#     parts (ms: start/work/idle):" + parts + "\n";
    return;
  }
  // One part runs on this thread alone: its steps from the launch's start to its end.
  const bool one = n < 2;
  int32_t last = -1;
  auto step = [&](int32_t k) {
    double lo = 1e30, hi = 0, sum = 0;
    std::string parts;
    for (int32_t i = 0; i < n; ++i) {
      const double from = last < 0 ? (one ? gLaunchStart : r.begin[i]) : r.leave[i][last];
      const double w = (k < 0 ? (one ? gLaunchStart + wall : r.finish[i]) : r.arrive[i][k]) - from;
      lo = std::min(lo, w), hi = std::max(hi, w), sum += w;
      char one[32];
      std::snprintf(one, sizeof one, " %.1f", w);
      parts += one;
    }
    std::snprintf(line, sizeof line, "#     step %d: work min %.1f mean %.1f max %.1f ms:%s\n", k < 0 ? last + 1 : k, lo,
                  sum / n, hi, parts.c_str());
    gLaunches += line;
  };
  for (int32_t k = 0; k < kTimingSteps; ++k)
    if (r.arrive[0][k] != 0 && (!one || r.arrive[0][k] >= gLaunchStart)) step(k), last = k;
  step(-1);
  std::string cpus;
  for (int32_t i = 0; i < n; ++i) {
    char one[32];
    std::snprintf(one, sizeof one, " %.0f", r.cpu[i]);
    cpus += one;
  }
  gLaunches += "#     processor per part (ms):" + cpus + "\n";
}

void Full(const char* name, bool sixteen, bool heavy, int32_t threads, int32_t rounds) {
  if (!Wanted(name)) return;
  if (std::getenv("VM_BENCH_PROFILE")) {
    // Rounds of the profile alone: each launch's time, one thread or many.
    for (int32_t r = 0; r < rounds; ++r) {
      Prepare(sixteen, kW, kH, kW, kH, 1, false, heavy, threads);
      gLaunches.clear(), gLaunchIndex = 0;
      gTonarchLaunchHook = LaunchNote;
      SetThreadTiming(true);
      const double t0 = Now();
      TonarchRender(&gContext);
      const double t = Now() - t0;
      SetThreadTiming(false);
      gTonarchLaunchHook = nullptr;
      std::printf("profile %s %d %.1f\n%s", name, threads, t, gLaunches.c_str());
      std::printf("# stages (ms): %d, %d, %d, %d, %d, %d; processor %d, %d, %d, %d, %d, %d\n", gTonarchStageMs[0],
                  gTonarchStageMs[1], gTonarchStageMs[2], gTonarchStageMs[3], gTonarchStageMs[4], gTonarchStageMs[5],
                  gTonarchStageCpuMs[0], gTonarchStageCpuMs[1], gTonarchStageCpuMs[2], gTonarchStageCpuMs[3],
                  gTonarchStageCpuMs[4], gTonarchStageCpuMs[5]);
      std::fflush(stdout);
    }
    return;
  }
  double best = 1e30;
  // Each stage's least processor time over the rounds: on a busy machine one round's figures wander.
  int32_t leastCpu[6];
  std::fill(leastCpu, leastCpu + 6, INT32_MAX);
  for (int32_t r = 0; r < rounds; ++r) {
    Prepare(sixteen, kW, kH, kW, kH, 1, false, heavy, threads);
    const double t0 = Now();
    TonarchRender(&gContext);
    best = std::min(best, Now() - t0);
    for (int32_t i = 0; i < 6; ++i) leastCpu[i] = std::min(leastCpu[i], gTonarchStageCpuMs[i]);
  }
  std::printf("render %s %d %.1f\n", name, threads, best);
  std::printf("# least processor time of each stage over %d rounds (ms): %d, %d, %d, %d, %d, %d\n", rounds, leastCpu[0],
              leastCpu[1], leastCpu[2], leastCpu[3], leastCpu[4], leastCpu[5]);
  // Once more with the thread timing.
  Prepare(sixteen, kW, kH, kW, kH, 1, false, heavy, threads);
  TimedRender();
  std::printf("# stages of the last run (ms): luminance %d, Dynamic %d, Adaptive %d, Local %d, mix %d, apply %d\n",
              gTonarchStageMs[0], gTonarchStageMs[1], gTonarchStageMs[2], gTonarchStageMs[3], gTonarchStageMs[4],
              gTonarchStageMs[5]);
  std::printf("# processor time of those stages (ms): %d, %d, %d, %d, %d, %d\n", gTonarchStageCpuMs[0],
              gTonarchStageCpuMs[1], gTonarchStageCpuMs[2], gTonarchStageCpuMs[3], gTonarchStageCpuMs[4],
              gTonarchStageCpuMs[5]);
  std::fflush(stdout);
}

// The preview: a 1000 x 700 area standing for the 24 MP image at zoom 6; the
// first render fills the caches, the timed one follows a Mix change. As in the
// dialog, the renders run on a persistent pool started beforehand: a pool made
// and retired by each render would cost more than a re-render's passes.
void Preview(const char* name, bool heavy, int32_t threads, int32_t rounds) {
  double best = 1e30, first = 0;
  for (int32_t r = 0; r < rounds; ++r) {
    Prepare(false, 1000, 700, kW, kH, 6, true, heavy, threads);
    if (threads > 1) CreateWorkerPool(), gUsePersistentPool = 1;
    double t0 = Now();
    TonarchRender(&gContext);
    first = Now() - t0;
    Set(70, 35), Set(59, 30);
    t0 = Now();
    TonarchRender(&gContext);
    best = std::min(best, Now() - t0);
    // The re-render once more with the thread timing, where its time goes.
    if (r + 1 == rounds) TimedRender();
    gUsePersistentPool = 0;
    DestroyWorkerPool();
  }
  std::printf("render %s-first %d %.1f\n", name, threads, first);
  std::printf("render %s %d %.1f\n", name, threads, best);
  std::printf("# stages of the last re-render (ms): luminance %d, Dynamic %d, Adaptive %d, Local %d, mix %d, apply %d\n",
              gTonarchStageMs[0], gTonarchStageMs[1], gTonarchStageMs[2], gTonarchStageMs[3], gTonarchStageMs[4],
              gTonarchStageMs[5]);
  std::fflush(stdout);
}

// The stages alone on the grey plane of the 24 MP picture.
void Stages(int32_t threads, int32_t rounds) {
  Prepare(false, kW, kH, kW, kH, 1, false, false, threads);
  AllocArray(40, kW, kH, 1, 1);
  auto* grey = static_cast<uint8_t*>(GetArrayPointer(40));
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      grey[size_t(y) * kW + x] = uint8_t(tonarch::Luminance(Sample(x, y, 0), Sample(x, y, 1), Sample(x, y, 2)));
  const int32_t multi = threads > 1 ? 1 : 0;
  // The stages run on the render's worker pool, as in the render (its threads start once).
  const RenderPoolScope pool(multi);
  // Dynamic with the defaults: Detail 80, Strength 50 (clip factor 9), Variation 0.
  const int32_t clip = tonarch::Interpolate(50, 0, 100, 20, 2 * tonarch::DynamicTile(80));
  const int32_t tile = std::min(kW, kH) * 10 / 80;
  AllocArray(10, kW, kH, 1, 1);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    // As the render does it: the tiles' histograms of the grey plane, the
    // maps, then each row copied and interpolated into the result, in one
    // launch of the passes' threads.
    const double t0 = Now();
    TonarchEqualizeInto(40, 1, GetArrayPointer(10), 80, clip, 251, 100, 0, 0, multi, 0, kH);
    best = std::min(best, Now() - t0);
  }
  std::printf("stage clahe %d %.1f %d %d %d\n", threads, best, kW / tile, kH / tile, clip);
  // The sliding extremes with the defaults' window: 2 R, R = 40 x 4000 / 1000.
  const int32_t window = 2 * std::max(2, 40 * std::min(kW, kH) / 1000);
  AllocArray(1, kW, kH, 2, 1);
  AllocArray(2, kW, kH, 2, 1);
  best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    const double t0 = Now();
    TonarchRunRunningMinMax(40, 2, 1, window, 100, multi, 0, kH * 2);
    best = std::min(best, Now() - t0);
  }
  std::printf("stage minmax %d %.1f %d\n", threads, best, window);
  if (std::getenv("VM_BENCH_PROFILE")) {
    // Once more with the thread timing: each part's time in the row pass and in the column pass.
    SetThreadTiming(true, false);  // the steps' stamps alone
    TonarchRunRunningMinMax(40, 2, 1, window, 100, multi, 0, kH * 2);
    const ThreadTimingRecord& rec = GetThreadTiming();
    std::printf("# minmax parts (ms in the row pass / in the column pass):");
    for (int32_t t = 0; t < std::min(threads, kTimingThreads); ++t)
      std::printf(" %d:%.1f/%.1f", t, rec.arrive[t][1] - rec.begin[t], rec.finish[t] - rec.leave[t][1]);
    std::printf("\n");
    SetThreadTiming(false);
  }
  // The sliding envelope and its blur (the defaults' window and soften), the
  // two apart and in one launch, in turns (the same bytes), at 8 and 16 bits.
  const int32_t rL = 40 * std::min(kW, kH) / 100;
  AllocArray(6, kW, kH, 1, 2);
  for (const int32_t bytes : {1, 2}) {
    const int32_t source = bytes == 2 ? 6 : 40;
    if (bytes == 2) {
      auto* p = static_cast<uint16_t*>(GetArrayPointer(6));
      for (size_t i = 0; i < size_t(kW) * kH; ++i) p[i] = uint16_t(grey[i] * 128 + i % 128);
    }
    const int32_t blurR = (10 * (window / 2) / 4) * 95 / 100;
    // VM_BENCH_LANES sets the lines a group of the fused blur takes side by side (the render's 24).
    const int32_t lanes = std::getenv("VM_BENCH_LANES") ? std::atoi(std::getenv("VM_BENCH_LANES")) : 24;
    AllocArray(1, kW, kH, 2, bytes), AllocArray(2, kW, kH, 2, bytes), AllocArray(3, kW, kH, 2, bytes);
    double apart = 1e30, fused = 1e30;
    for (int32_t r = 0; r < std::max(rounds, 3); ++r) {
      double t0 = Now();
      TonarchRunRunningMinMax(source, 2, 1, window, 50, multi, 0, kH * 2);
      GaussianBlurArrayIIR(1, blurR, multi, 1);
      apart = std::min(apart, Now() - t0);
      t0 = Now();
      TonarchRunRunningMinMaxBlurred(source, 2, 3, window, 50, blurR, lanes, multi, 0, kH * 2);
      fused = std::min(fused, Now() - t0);
    }
    const bool same = std::memcmp(GetArrayPointer(1), GetArrayPointer(3), size_t(kW) * kH * 2 * bytes) == 0;
    std::printf("stage envelope-apart-%dbit %d %.1f\nstage envelope-fused-%dbit %d %.1f%s\n", 8 * bytes, threads, apart,
                8 * bytes, threads, fused, same ? "" : " (bytes differ)");
    if (std::getenv("VM_BENCH_PROFILE") && multi) {
      // Each part's time in the fused launch's steps: pages, columns, rows with their blur, the blur's columns.
      SetThreadTiming(true, false);  // the steps' stamps alone
      TonarchRunRunningMinMaxBlurred(source, 2, 3, window, 50, blurR, lanes, multi, 0, kH * 2);
      const ThreadTimingRecord& rec = GetThreadTiming();
      std::printf("# envelope-fused parts (ms: pages / columns / rows / blur columns):");
      for (int32_t t = 0; t < std::min(threads, kTimingThreads); ++t)
        std::printf(" %d:%.1f/%.1f/%.1f/%.1f", t, rec.arrive[t][1] - rec.begin[t], rec.arrive[t][2] - rec.leave[t][1],
                    rec.arrive[t][3] - rec.leave[t][2], rec.finish[t] - rec.leave[t][3]);
      std::printf("\n");
      SetThreadTiming(false);
    }
    FreeArray(3);
  }
  // The Local blur with the defaults' radius: 40 x 4000 / 100 tenths.
  best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    auto* p = static_cast<uint16_t*>(GetArrayPointer(6));
    for (size_t i = 0; i < size_t(kW) * kH; ++i) p[i] = uint16_t(grey[i] * 128);
    const double t0 = Now();
    GaussianBlurArrayIIR(6, rL, multi, 1);
    best = std::min(best, Now() - t0);
  }
  std::printf("stage blur %d %.1f %d\n", threads, best, rL);
  // The mix's edge plane, the two passes apart and in one launch, in turns (the same bytes).
  for (const int32_t source : {40, 6}) {
    const int32_t bytes = source == 6 ? 2 : 1;
    AllocArray(12, kW, kH, 1, bytes), AllocArray(13, kW, kH, 1, bytes);
    double apart = 1e30, fused = 1e30;
    for (int32_t r = 0; r < std::max(rounds, 3); ++r) {
      double t0 = Now();
      SobelEdgeThreads(source, 12, 0, 0, 0, 0, 0, multi);
      GaussianBlurArray(12, 60, 1, multi);
      apart = std::min(apart, Now() - t0);
      t0 = Now();
      TonarchEdgesBlurred(source, 13, 60, multi);
      fused = std::min(fused, Now() - t0);
    }
    const bool same = std::memcmp(GetArrayPointer(12), GetArrayPointer(13), size_t(kW) * kH * bytes) == 0;
    std::printf("stage edges-apart-%dbit %d %.1f\nstage edges-fused-%dbit %d %.1f%s\n", 8 * bytes, threads, apart,
                8 * bytes, threads, fused, same ? "" : " (bytes differ)");
  }
  std::fflush(stdout);
  SetCpuCountOverride(0);
}

}  // namespace

// Fresh pages' first touch: 48 MB written on 1 to 8 threads in several orders, and after the first touch.
struct PageCtx {
  uint8_t* b;
  size_t bytes, piece;
};
void TouchPiece(int32_t k, void* c) {
  auto& x = *static_cast<PageCtx*>(c);
  const size_t end = std::min(x.bytes, (size_t(k) + 1) * x.piece);
  for (size_t i = size_t(k) * x.piece; i < end; i += 4096) x.b[i] = 1;
}
void Pages() {
  const size_t bytes = size_t(kW) * 2 * kH;
  for (const int32_t threads : {1, 8}) {
    SetCpuCountOverride(threads);
    const RenderPoolScope pool(threads > 1 ? 1 : 0);
    const int32_t multi = threads > 1 ? 1 : 0;
    for (int32_t r = 0; r < 2; ++r) {
      // Pieces: a row (12000 bytes), 2 MB, an eighth.
      for (const size_t piece : {size_t(kW) * 2, size_t(2) << 20, bytes / 8}) {
        PageCtx ctx{static_cast<uint8_t*>(std::malloc(bytes)), bytes, piece};
        const int32_t pieces = int32_t((bytes + piece - 1) / piece);
        double t0 = Now();
        TonarchRunRows(TouchPiece, &ctx, pieces, multi, 0, pieces);
        const double fresh = Now() - t0;
        t0 = Now();
        TonarchRunRows(TouchPiece, &ctx, pieces, multi, 0, pieces);
        const double again = Now() - t0;
        t0 = Now();
        std::free(ctx.b);
        const double freed = Now() - t0;
        std::printf("pages %d threads, pieces of %zu: first touch %.1f ms, again %.1f, free %.1f\n", threads, piece,
                    fresh, again, freed);
      }
      // VirtualLock on this thread, then the touch.
      {
        uint8_t* p = static_cast<uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        double t0 = Now();
        const BOOL locked = VirtualLock(p, bytes);
        if (locked) VirtualUnlock(p, bytes);
        const double lock = Now() - t0;
        PageCtx ctx{p, bytes, size_t(kW) * 2};
        t0 = Now();
        TonarchRunRows(TouchPiece, &ctx, kH, multi, 0, kH);
        const double touch = Now() - t0;
        VirtualFree(p, 0, MEM_RELEASE);
        std::printf("pages %d threads, VirtualAlloc: lock %d %.1f ms, then touch %.1f ms\n", threads, int(locked), lock,
                    touch);
      }
    }
  }
  SetCpuCountOverride(0);
}

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  gOnly = argc > 2 ? argv[2] : nullptr;
  InitFrameworkGlobals();
  if (gOnly && std::strcmp(gOnly, "pages") == 0) {
    Prepare(false, 64, 64, 64, 64, 1, false, false, 1);
    Pages();
    return 0;
  }
  SetCpuCountOverride(0);
  // VM_BENCH_THREADS stands for "all" where fewer processors are free than the system has.
  const char* cap = std::getenv("VM_BENCH_THREADS");
  const int32_t all = std::clamp(cap && std::atoi(cap) > 0 ? std::atoi(cap) : GetCpuCount(), 1, 16);
  std::printf("processors %d\n", all);
  // Every full render also on 2, 4 and 8 threads: the speed-up's curve.
  std::vector<int32_t> curve = {1};
  for (const int32_t t : {2, 4, 8})
    if (t < all) curve.push_back(t);
  if (all > 1) curve.push_back(all);
  // VM_BENCH_CURVE="1 8" runs the full renders on those thread counts alone (a quick A/B on a busy machine).
  if (const char* only = std::getenv("VM_BENCH_CURVE")) {
    std::vector<int32_t> chosen;
    for (char* end = nullptr; *only; only = end) {
      const long t = std::strtol(only, &end, 10);
      if (end == only) break;
      if (t >= 1 && t <= 16) chosen.push_back(int32_t(t));
    }
    if (!chosen.empty()) curve = chosen;
  }
  for (const int32_t t : curve) {
    Full("24MP-8bit-default", false, false, t, rounds);
    Full("24MP-8bit-heavy", false, true, t, rounds);
  }
  for (const int32_t t : {1, all}) {
    if (gOnly && std::strcmp(gOnly, "preview") != 0) break;
    Preview("preview-default", false, t, rounds);
    Preview("preview-heavy", true, t, rounds);
  }
  for (const int32_t t : {1, all})
    if (!gOnly || std::strcmp(gOnly, "stages") == 0) Stages(t, rounds);
  for (const int32_t t : curve) {
    Full("24MP-16bit-default", true, false, t, rounds);
    Full("24MP-16bit-heavy", true, true, t, rounds);
  }
  return 0;
}
