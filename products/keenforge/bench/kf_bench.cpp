// Times Keenforge's render: 24-megapixel full-size renders in 8 and 16 bits
// with the default, a Dual Radius and an Adaptive Radius heavy setting on one
// thread, on 2, 4 and 8 and on all, a 1000 x 700 preview re-render, and, for
// the comparison with OpenCV and libvips (kf_compare.py), a Single Radius
// render and the edge map and median helpers alone (1 thread and all). Lines
// "measure NAME THREADS MS" and "render NAME THREADS MS" are read by
// kf_compare.py. Usage: keenforge_bench [rounds] [heavy|preview]; KF_THREADS=n
// takes n for the processor count. "heavy" times only the 8-bit Dual and
// Adaptive renders on 1 and 8 threads and the previews, "preview" only the
// previews, "profile [SETTING BITS THREADS]" prints where the renders' time goes after one untimed render (VM_BENCH_PROFILE=1),
// "one SETTING BITS THREADS [WIDTH HEIGHT]" times one render and its processor time (for a profiler),
// "worker THREADS" the worker alone on cached intermediates, with its processor time,
// "helpers" the edge map and the median alone (for kf_compare.py),
// "stages BITS THREADS..." the default render's steps before the worker, one at a time,
// "blurs THREADS..." the Adaptive pipeline's two 16-bit blurs of the grey copy alone.
#include "products/noirvane/bench/BenchClock.h"
#include "products/keenforge/render/tests/KfRenderHarness.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/Blurs.h"
#include "framework/Threads.h"
#include "products/keenforge/shared/threads/KeenforgeThreads.h"
#include "products/keenforge/render/KfSingleRadius.h"
#include "products/tintvane/render/GreyCopy.h"

// Under callgrind started with --instr-atstart=no the count covers the renders alone.
#if __has_include("/usr/include/valgrind/callgrind.h")
#include "/usr/include/valgrind/callgrind.h"
#endif
#ifndef CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

using namespace kftest;

namespace {

using benchclock::Now;

Image MakeImage(int32_t w, int32_t h, bool sixteen) {
  const Image photo = ReadPpm(VM_KF_PORTRAIT);
  Image im;
  im.w = w, im.h = h, im.mode = sixteen ? 11 : 3, im.planes = 3;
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

enum Setting { kDefault, kDual, kAdaptive, kSingle };
const char* kNames[] = {"default", "dual", "adaptive", "single"};

void Apply(Setting s) {
  if (s == kDefault) Set(0, 150);
  if (s == kDual) HeavyDual();
  if (s == kAdaptive) HeavyAdaptive(), Set(81, 60), Set(82, 20), Set(142, 60), Set(20, 30);
  // The unsharp mask the comparison runs: amount 100 %, radius 1.0 px, no edge mask or curve, and the
  // whole share on the sharpened value (surface 100), so that no edge map weighs it: the counterpart's work.
  if (s == kSingle) Set(0, 100), Set(2, 10), Set(6, 0), Set(16, 100);
}

// The process's processor time (user and kernel) in ms: beside the wall time, a
// figure that survives a loaded machine.
double ProcessorMs() {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}
double gBestProcessorMs = 0;

// A final pass of setting s on the picture, on `threads` (1: single-threaded).
void PrepareRender(const Image& im, Setting s, int32_t threads) {
  Begin();
  Apply(s);
  SetCpuCountOverride(threads);
  Set(219, threads > 1 ? 0 : 1);
  SetImage(im);
  KeenforgeBuildCurves();
}

double TimeRender(const Image& im, Setting s, int32_t threads, int32_t rounds) {
  double best = 1e30;
  gBestProcessorMs = 1e30;
  double spent = 0;
  for (int32_t r = 0; benchclock::MoreRuns(r, rounds, spent); ++r) {
    PrepareRender(im, s, threads);
    const double c0 = ProcessorMs(), t0 = Now();
    CALLGRIND_START_INSTRUMENTATION;
    KeenforgeRender(&gContext);
    CALLGRIND_STOP_INSTRUMENTATION;
    const double ms = Now() - t0;
    best = std::min(best, ms), spent += ms;
    gBestProcessorMs = std::min(gBestProcessorMs, ProcessorMs() - c0);
  }
  SetCpuCountOverride(0);
  return best;
}

// A preview: the dialog shown, the intermediates cached; a changed amount
// re-runs the worker alone, a changed radius rebuilds its blur.
void TimePreview(const Image& im, Setting s, int32_t threads, int32_t rounds, double* amountMs, double* fullMs,
                 double* amountProcessorMs = nullptr) {
  Begin();
  Apply(s);
  SetCpuCountOverride(threads);
  Set(219, 0);
  SetImage(im);
  gContext.dialogShown = 1;
  AllocArray(12, 245, 2, 1, 4);
  KeenforgeBuildCurves();
  *fullMs = *amountMs = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    KeenforgeResetImageCache();
    double t0 = Now();
    KeenforgeRender(&gContext);
    *fullMs = std::min(*fullMs, Now() - t0);
    Set(0, gContext.valueCache[0] + 1);
    const double c0 = ProcessorMs();
    t0 = Now();
    KeenforgeRender(&gContext);
    *amountMs = std::min(*amountMs, Now() - t0);
    if (amountProcessorMs) *amountProcessorMs = std::min(r == 0 ? 1e30 : *amountProcessorMs, ProcessorMs() - c0);
  }
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

double TimeHelper(bool median, int32_t threads, int32_t rounds) {
  AllocArray(5, 6000, 4000, 1, 1);
  AllocArray(2, 6000, 4000, 1, 1);
  uint8_t* p = static_cast<uint8_t*>(GetArrayPointer(5));
  for (int64_t i = 0; i < int64_t(6000) * 4000; ++i) p[i] = uint8_t(((i % 6000) / 7 + (i / 6000) / 5) * 37 >> 3);
  SetCpuCountOverride(threads);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    const double t0 = Now();
    if (median) MedianThreads(5, 2, 2, threads > 1 ? 1 : 0);
    else SobelEdgeThreads(5, 2, 0, 0, 6000, 0, 4000, threads > 1 ? 1 : 0);
    best = std::min(best, Now() - t0);
  }
  SetCpuCountOverride(0);
  FreeArray(5), FreeArray(2);
  return best;
}

const char* RoutineName(ThreadRoutine r) {
  const std::pair<ThreadRoutine, const char*> names[] = {
      {KeenforgeEffectWorker, "worker"},     {SobelEdgeWorker, "edge map"},       {MedianWorker, "median"},
      {HistogramWorker, "level"},            {GreyCopyWorker, "grey copy"},       {BlurArrayKernelRows, "blur rows"},
      {BlurArrayKernelColumns, "blur columns"}, {BlurArrayIIRRows, "recursive rows"}, {BlurArrayIIRColumns, "recursive columns"}};
  for (const auto& [fn, name] : names)
    if (fn == r) return name;
  return "other step";
}

// One render's threaded steps in order, and the serial gaps between them,
// the mean of `rounds` renders: each step's wall time beside its threads'
// processor time (summed, and the most of one thread), and the thread time the
// step holds but does not use (wall x threads - processor), which is what keeps
// the speed-up below the thread count; each gap's wall time beside the caller's
// processor time in it.
void Profile(const Image& im, Setting s, int32_t threads, int32_t rounds) {
  struct Row {
    ThreadRoutine routine = nullptr;
    int32_t threads = 0;
    double wall = 0, cpu = 0, most = 0, gap = 0, gapCpu = 0;
  };
  std::vector<Row> rows;
  double total = 0, spans = 0;
  // One render untimed first: the pool started and the maps kept, as for every render after a first.
  PrepareRender(im, s, threads);
  KeenforgeRender(&gContext);
  for (int32_t round = 0; round < rounds; ++round) {
    PrepareRender(im, s, threads);
    SetThreadTiming(true);
    const double t0 = Now(), c0 = ProcessorMs();
    KeenforgeRender(&gContext);
    const double t1 = Now(), c1 = ProcessorMs();
    SetThreadTiming(false);
    SetCpuCountOverride(0);
    const ThreadTimingRecord& r = GetThreadTiming();
    const int32_t n = std::min(r.runCount, kTimingRuns);
    if (round == 0) rows.assign(size_t(n), Row{});
    if (int32_t(rows.size()) != n) {
      std::printf("  round %d ran %d steps, not %d: left out\n", round, n, int32_t(rows.size()));
      continue;
    }
    total += t1 - t0, spans += c1 - c0;
    for (int32_t i = 0; i < n; ++i) {
      const ThreadRunTiming& run = r.runs[i];
      Row& row = rows[size_t(i)];
      row.routine = run.routine, row.threads = run.threads;
      row.wall += run.end - run.start, row.cpu += run.cpu, row.most += run.cpuMost;
      if (i > 0) {
        row.gap += std::max(0.0, run.start - r.runs[i - 1].end);
        row.gapCpu += run.callerCpuStart - r.runs[i - 1].callerCpuEnd;
      }
    }
  }
  const double k = 1.0 / rounds;
  // The last round's last step per thread: when it began and ended its share
  // (from the step's start) and the processor time it used.
  if (const ThreadTimingRecord& r = GetThreadTiming(); r.runCount > 0 && r.runCount <= kTimingRuns) {
    const ThreadRunTiming& last = r.runs[r.runCount - 1];
    std::printf("  last step per thread (begin / end / processor, ms):");
    for (int32_t t = 0; t < std::min(last.threads, kTimingThreads); ++t)
      std::printf(" [%d] %.1f / %.1f / %.1f", t, r.begin[t] - last.start, r.finish[t] - last.start, r.cpu[t]);
    std::printf("\n");
  }
  std::printf("  %d-bit %s, %d threads: %.1f ms, processor %.1f ms (mean of %d)\n", im.Sixteen() ? 16 : 8, kNames[s],
              threads, total * k, spans * k, rounds);
  std::printf("    %-3s %-18s %3s %8s %9s %8s %9s | %-14s\n", "#", "step", "thr", "wall", "processor", "1 most",
              "unused", "gap before: wall / caller's processor");
  double steps = 0, cpu = 0, unused = 0, gaps = 0, gapCpu = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const double lost = row.wall * row.threads - row.cpu;
    std::printf("    %-3d %-18s %3d %8.1f %9.1f %8.1f %9.1f | %6.1f / %6.1f\n", int32_t(i), RoutineName(row.routine),
                row.threads, row.wall * k, row.cpu * k, row.most * k, lost * k, row.gap * k, row.gapCpu * k);
    steps += row.wall, cpu += row.cpu, unused += lost, gaps += row.gap, gapCpu += row.gapCpu;
  }
  std::printf("    threaded steps %.1f ms (processor %.1f, unused thread time %.1f); gaps between them %.1f ms "
              "(caller's processor %.1f); before and after %.1f ms\n",
              steps * k, cpu * k, unused * k, gaps * k, gapCpu * k, (total - steps - gaps) * k);
}

// The default render's steps before the worker, one at a time on the render's
// pool: wall and processor time of each, on newly allocated maps (first touch,
// as in a final pass) and again on the same maps (touched already).
void Stages(const Image& im, int32_t threads, int32_t rounds) {
  const char* names[] = {"grey copy", "edge map", "blur of grey", "blur rows", "blur columns"};
  double wall[2][5] = {}, cpu[2][5] = {};
  for (int32_t r = 0; r < rounds; ++r) {
    Begin();
    Apply(kDefault);
    SetCpuCountOverride(threads);
    Set(219, threads > 1 ? 0 : 1);
    SetImage(im);
    const int32_t multi = threads > 1 ? 1 : 0, w = im.w, h = im.h;
    const RenderPoolScope pool(multi);
    for (int32_t pass = 0; pass < 2; ++pass) {
      if (pass == 0)
        for (int32_t a : {5, 2, 0}) FreeArray(a), AllocArrayEx(a, w, h, 1, im.Sixteen() ? 2 : 1, 0);
      for (int32_t s = 0; s < 5; ++s) {
        const double c0 = ProcessorMs(), t0 = Now();
        if (s == 0) GreyCopyThreads(5, -1, multi);
        if (s == 1) SobelEdgeThreads(5, 2, 0, 0, w, 0, h, multi);
        if (s == 2) GaussianBlurArrayFrom(5, 0, 10, 1, multi);
        // The blur's two passes apart (in place on the blurred map).
        if (s >= 3) {
          KernelBlurParams = {0, 10, 1, threads};
          const ThreadRoutine pass = s == 3 ? BlurArrayKernelRows : BlurArrayKernelColumns;
          if (threads < 2 || !RunOnRenderThreads(pass, threads)) pass(0);
        }
        wall[pass][s] += Now() - t0, cpu[pass][s] += ProcessorMs() - c0;
      }
    }
  }
  SetCpuCountOverride(0);
  for (int32_t pass = 0; pass < 2; ++pass)
    for (int32_t s = 0; s < 5; ++s)
      std::printf("stage %d-bit %-12s %-7s %d threads: wall %7.1f ms, processor %7.1f ms (mean of %d)\n",
                  im.Sixteen() ? 16 : 8, names[s], pass ? "touched" : "new", threads, wall[pass][s] / rounds,
                  cpu[pass][s] / rounds, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const std::string section = argc > 2 ? argv[2] : "";
  const int32_t cores = getenv("KF_THREADS") ? std::max(1, atoi(getenv("KF_THREADS"))) : GetCpuCount();
  // The renders also on 2, 4 and 8 threads (the speed-up's curve); the counterparts on 1 and all.
  std::vector<int32_t> counts = {1, cores};
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  std::vector<int32_t> curve = {1, 2, 4, 8, cores};
  curve.erase(std::remove_if(curve.begin(), curve.end(), [&](int32_t n) { return n > cores; }), curve.end());
  std::sort(curve.begin(), curve.end());
  curve.erase(std::unique(curve.begin(), curve.end()), curve.end());
  std::printf("Keenforge render, 6000 x 4000, best of %d runs or more (0.2 s); %d processors\n", rounds, cores);
  std::printf("(the Dual and Adaptive pipelines have no counterpart elsewhere)\n");
  if (section == "one" && argc > 5) {
    // One setting (default, dual, adaptive or single) at one depth and thread count, for a sampling profiler.
    const std::string name = argv[3];
    const int32_t bits = std::atoi(argv[4]), threads = std::max(1, std::atoi(argv[5]));
    for (int32_t s = kDefault; s <= kSingle; ++s)
      if (name == kNames[s]) {
        // A smaller picture (WIDTH HEIGHT after the thread count) keeps an instruction count under callgrind short.
        const int32_t w = argc > 7 ? std::max(1, std::atoi(argv[6])) : 6000, h = argc > 7 ? std::max(1, std::atoi(argv[7])) : 4000;
        const Image im = MakeImage(w, h, bits == 16);
        const double ms = TimeRender(im, Setting(s), threads, rounds);
        std::printf("render %d-bit-%s %d %.1f\n", bits, kNames[s], threads, ms);
        std::printf("  processor time %.1f ms\n", gBestProcessorMs);
      }
    return 0;
  }
  if (section == "blurs" && argc > 3) {
    // blurs THREADS...: the Adaptive pipeline's two 16-bit blurs of the grey copy (radii 0.6 and 4.0),
    // wall and processor time per step.
    const Image im = MakeImage(6000, 4000, true);
    for (int32_t i = 3; i < argc; ++i) {
      const int32_t threads = std::max(1, std::atoi(argv[i])), multi = threads > 1 ? 1 : 0;
      PrepareRender(im, kAdaptive, threads);
      const RenderPoolScope pool(multi);
      for (int32_t a : {5, 7, 8}) AllocArrayEx(a, im.w, im.h, 1, 2, 0);
      GreyCopyThreads(5, -1, multi);
      double wall[2] = {}, cpu[2] = {};
      for (int32_t r = -1; r < rounds; ++r)
        for (int32_t s = 0; s < 2; ++s) {
          const double c0 = ProcessorMs(), t0 = Now();
          if (s == 0) KfBlurArrayFrom(5, 7, 6, multi);
          if (s == 1) KfBlurArrayFrom(5, 8, 40, multi);
          if (r >= 0) wall[s] += Now() - t0, cpu[s] += ProcessorMs() - c0;
        }
      const char* names[] = {"radius 0.6", "radius 4.0"};
      for (int32_t s = 0; s < 2; ++s)
        std::printf("blur %-10s %d threads: wall %6.2f ms, processor %6.1f ms (mean of %d)\n", names[s], threads,
                    wall[s] / rounds, cpu[s] / rounds, rounds);
    }
    SetCpuCountOverride(0);
    return 0;
  }
  if (section == "stages" && argc > 4) {
    // stages BITS THREADS...: the default render's steps before the worker, one at a time.
    const Image im = MakeImage(6000, 4000, std::atoi(argv[3]) == 16);
    for (int32_t i = 4; i < argc; ++i) Stages(im, std::max(1, std::atoi(argv[i])), rounds);
    return 0;
  }
  if (section == "worker") {
    // The worker alone: a full-size dialog pass whose intermediates are cached, re-run for a changed amount.
    const int32_t threads = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    for (bool sixteen : {false, true}) {
      const Image im = MakeImage(6000, 4000, sixteen);
      for (Setting s : {kSingle, kDefault, kDual, kAdaptive}) {
        double amount, full, processor = 0;
        TimePreview(im, s, threads, rounds, &amount, &full, &processor);
        std::printf("worker %d-bit-%s %d %.1f ms, processor time %.1f ms\n", sixteen ? 16 : 8, kNames[s], threads, amount,
                    processor);
      }
    }
    return 0;
  }
  if (section == "profile" && argc > 5) {
    // profile SETTING BITS THREADS: one render's steps (on one thread most steps run
    // outside the record, so 2 threads give each step's work: its processor time).
    const std::string name = argv[3];
    const int32_t threads = std::max(2, std::atoi(argv[5]));
    const Image im = MakeImage(6000, 4000, std::atoi(argv[4]) == 16);
    for (int32_t s = kDefault; s <= kSingle; ++s)
      if (name == kNames[s])
        Profile(im, Setting(s), threads, rounds);
    return 0;
  }
  if (section == "profile") {
    for (bool sixteen : {false, true}) {
      const Image im = MakeImage(6000, 4000, sixteen);
      for (Setting s : {kSingle, kDefault, kDual, kAdaptive}) Profile(im, s, std::min(8, cores), rounds);
    }
    return 0;
  }
  if (section == "heavy") {
    const Image im = MakeImage(6000, 4000, false);
    for (Setting s : {kDual, kAdaptive}) {
      const double one = TimeRender(im, s, 1, rounds), eight = TimeRender(im, s, std::min(8, cores), rounds);
      std::printf("render 8-bit-%s 1 %.1f\nrender 8-bit-%s %d %.1f\n", kNames[s], one, kNames[s], std::min(8, cores), eight);
      std::printf("   8-bit %-8s 1 thread %9.1f ms, %d threads %9.1f ms: speed-up %5.2f\n", kNames[s], one,
                  std::min(8, cores), eight, one / eight);
    }
  }
  for (bool sixteen : {false, true}) {
    if (!section.empty()) break;
    const Image im = MakeImage(6000, 4000, sixteen);
    for (Setting s : {kDefault, kDual, kAdaptive}) {
      double single = 0;
      for (int32_t n : curve) {
        const double ms = TimeRender(im, s, n, rounds);
        if (n == 1) single = ms;
        std::printf("render %d-bit-%s %d %.1f\n", sixteen ? 16 : 8, kNames[s], n, ms);
        std::printf("  %2d-bit %-8s %2d threads: %9.1f ms  speed-up %5.2f (target %.1f)\n", sixteen ? 16 : 8, kNames[s],
                    n, ms, single / ms, benchclock::SpeedUpTarget(n));
      }
    }
    if (!sixteen)
      for (int32_t n : counts) std::printf("measure unsharp %d %.1f\n", n, TimeRender(im, kSingle, n, rounds));
  }
  const bool helpers = section.empty() || section == "helpers";
  for (int32_t n : counts)
    if (helpers) std::printf("measure sobel %d %.1f\n", n, TimeHelper(false, n, rounds));
  for (int32_t n : counts)
    if (helpers) std::printf("measure median %d %.1f\n", n, TimeHelper(true, n, rounds));
  if (section == "helpers") return 0;
  for (bool sixteen : {false, true}) {
    const Image im = MakeImage(1000, 700, sixteen);
    for (Setting s : {kDual, kAdaptive}) {
      double amount, full;
      TimePreview(im, s, cores, rounds + 2, &amount, &full);
      std::printf("  preview 1000 x 700, %2d-bit %-8s %d threads: %.1f ms all intermediates, %.1f ms a changed amount"
                  " (target < 100 ms)\n", sixteen ? 16 : 8, kNames[s], cores, full, amount);
    }
  }
  return 0;
}
