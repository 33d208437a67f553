// Where one render's time went, for the products' benchmarks (never a test).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/Threads.h"

namespace benchprofile {

// Whether a profile reads the threads' processor times (VM_BENCH_CPU=1). Off
// by default: under Wine each read waits on the system's server in turn with
// the other threads' reads, which put tenths of a millisecond into every
// barrier of a 15-thread render and made its stages look slower than they run.
inline bool ReadProcessorTimes() {
  const char* e = std::getenv("VM_BENCH_CPU");
  return e && *e && *e != '0';
}

// Where one render's time went, from the framework's thread timing: the
// serial set-up before the worker (with the threaded steps it runs), each
// stretch of the worker between two barriers (thread 0's wall time, the
// threads' mean and longest work and their mean wait at the barrier that ends
// it), and what follows the worker.
inline void PrintProfile(const char* title, double renderStart, double renderEnd, ThreadRoutine worker,
                         bool listRuns = false) {
  const ThreadTimingRecord& r = GetThreadTiming();
  int32_t wi = -1;
  double others = 0;
  for (int32_t i = 0; i < r.runCount; ++i)
    if (r.runs[i].routine == worker) wi = i;
  if (wi < 0) return;
  for (int32_t i = 0; i < wi; ++i) others += r.runs[i].end - r.runs[i].start;
  if (listRuns)
    for (int32_t i = 0; i < r.runCount; ++i)
      if (i != wi)
        std::printf("    threaded step %2d %s the worker: %2d threads %8.1f ms\n", i, i < wi ? "before" : "after",
                    r.runs[i].threads, r.runs[i].end - r.runs[i].start);
  const ThreadRunTiming& run = r.runs[wi];
  const int32_t n = std::min(run.threads, kTimingThreads);
  const double total = renderEnd - renderStart;
  std::printf("  %s: %.1f ms\n", title, total);
  auto line = [&](const char* what, double wall, double meanWork, double maxWork, double meanWait) {
    std::printf("    %-40s %8.1f ms %5.1f%%  work mean %7.1f max %7.1f, wait mean %6.1f\n", what, wall,
                100.0 * wall / total, meanWork, maxWork, meanWait);
  };
  std::printf("    %-40s %8.1f ms %5.1f%%  (threaded steps in it: %.1f ms)\n", "set-up before the worker",
              run.start - renderStart, 100.0 * (run.start - renderStart) / total, others);
  double meanStart = 0;
  for (int32_t i = 0; i < n; ++i) meanStart += r.begin[i] - run.start;
  line("threads starting", r.begin[0] - run.start, meanStart / n, 0, 0);
  double prev0 = r.begin[0];
  int32_t last = -1;
  for (int32_t k = 0; k < kTimingSteps; ++k) {
    if (r.arrive[0][k] == 0) continue;
    double work = 0, worst = 0, wait = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double from = last < 0 ? r.begin[i] : r.leave[i][last];
      const double w = r.arrive[i][k] - from;
      work += w, worst = std::max(worst, w), wait += r.leave[i][k] - r.arrive[i][k];
    }
    line(r.label[k] ? r.label[k] : "(unnamed)", r.leave[0][k] - prev0, work / n, worst, wait / n);
    prev0 = r.leave[0][k];
    last = k;
  }
  double work = 0, worst = 0, tail = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double w = r.finish[i] - (last < 0 ? r.begin[i] : r.leave[i][last]);
    work += w, worst = std::max(worst, w);
  }
  tail = run.end - r.finish[0];
  line("last pass", r.finish[0] - prev0, work / n, worst, tail);
  std::printf("    %-40s %8.1f ms %5.1f%%\n", "after the worker", renderEnd - run.end, 100.0 * (renderEnd - run.end) / total);
  double cpu = 0;
  for (int32_t i = 0; i < n; ++i) cpu += r.cpu[i];
  if (!ReadProcessorTimes()) {
    std::printf("    worker: %.1f ms wall (processor times not read; VM_BENCH_CPU=1 reads them)\n", run.end - run.start);
    return;
  }
  std::printf("    worker: %.1f ms wall, its threads' processor time %.1f ms (%.2f processors)\n", run.end - run.start,
              cpu, cpu / std::max(run.end - run.start, 1e-3));
}

}  // namespace benchprofile
