// What the framework's threads cost with no work to do: a fork-join of
// nothing, a pool round of nothing (when its last thread began, and how long
// the caller then waited), a barrier on the pool, and the processor time an
// idle pool takes while nothing runs; then, per thread, when each began its
// share of a pool round after the caller idled for a while (its threads still
// spinning, or asleep). A program, not a test.
// Usage: framework_threads [rounds [threads...]] (default 200 rounds; 2 4 8 15);
// VM_WAKE_ONLY=1 times the per-thread starts alone.
#include "framework/Threads.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr int32_t kBarriers = 20;

// The framework's own clock, in milliseconds.
double NowMs() { return ThreadTimingNow(); }

double sBegan[64];

int32_t Nothing(int32_t index) {
  if (index < 64) sBegan[index] = NowMs();
  return 1;
}

int32_t Barriers(int32_t) {
  for (int32_t step = 0; step < kBarriers; ++step) ThreadBarrier(step, -1);
  return 1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

void Time(int32_t n, int32_t rounds) {
  SetCpuCountOverride(n);
  std::vector<double> fork, forkLast, warm, cold, coldLast, barrier;
  for (int32_t r = 0; r < rounds; ++r) {
    const double t0 = NowMs();
    ForkJoin(Nothing, n);
    fork.push_back(NowMs() - t0);
    double last = 0;
    for (int32_t i = 0; i < std::min(n, 64); ++i) last = std::max(last, sBegan[i] - t0);
    forkLast.push_back(last);
  }
  {
    const RenderPoolScope scope(1);
    for (int32_t r = 0; r < rounds; ++r) {
      // Back to back, as a render's steps follow each other, and after a pause
      // (every fourth), as a render's first step finds the pool.
      const bool paused = r % 4 == 0;
      if (paused) Sleep(5);
      const double t0 = NowMs();
      RunOnRenderThreads(Nothing, n);
      const double t1 = NowMs();
      double last = 0;
      for (int32_t i = 0; i < std::min(n, 64); ++i) last = std::max(last, sBegan[i] - t0);
      (paused ? cold : warm).push_back(t1 - t0);
      if (paused) coldLast.push_back(last);
    }
    for (int32_t r = 0; r < std::max(1, rounds / 10); ++r) {
      const double t0 = NowMs();
      RunThreadedStep(Barriers, 1, 1, true);
      barrier.push_back((NowMs() - t0) / kBarriers);
    }
    // An idle pool must sleep: its threads' processor time while the caller waits.
    Sleep(20);
    const double c0 = ProcessCpuMs(), w0 = NowMs();
    Sleep(300);
    const double idle = ProcessCpuMs() - c0, wall = NowMs() - w0;
    std::printf("%2d threads: fork-join %.3f ms (last began %.3f), pool round %.3f ms, after a pause %.3f ms (last began "
                "%.3f), barrier %.3f ms; idle pool %.1f ms processor in %.0f ms\n",
                n, Median(fork), Median(forkLast), Median(warm), Median(cold), Median(coldLast), Median(barrier), idle, wall);
  }
  SetCpuCountOverride(0);
}

// Waits on the clock alone (no sleep) for short pauses, as a render's serial
// work between two steps does.
void Idle(double ms) {
  if (ms >= 2) {
    Sleep(DWORD(ms));
    return;
  }
  const double end = NowMs() + ms;
  while (NowMs() < end) {
  }
}

// Per thread index, the median time from the round's start to its share's start.
void TimeWake(int32_t n, int32_t rounds) {
  SetCpuCountOverride(n);
  const RenderPoolScope scope(1);
  for (double pause : {0.0, 0.05, 0.3, 1.0, 5.0}) {
    std::vector<std::vector<double>> began(size_t(std::min(n, 64)));
    std::vector<double> whole;
    for (int32_t r = 0; r < rounds; ++r) {
      Idle(pause);
      const double t0 = NowMs();
      RunOnRenderThreads(Nothing, n);
      whole.push_back(NowMs() - t0);
      for (size_t i = 0; i < began.size(); ++i) began[i].push_back(sBegan[i] - t0);
    }
    std::vector<double> med;
    for (auto& b : began) med.push_back(Median(b));
    std::vector<double> sorted = med;
    std::sort(sorted.begin() + 1, sorted.end());
    std::printf("%2d threads after %.2f ms idle: round %.3f ms; began: caller %.3f, others %.3f .. %.3f (median %.3f)\n", n,
                pause, Median(whole), med[0], sorted.size() > 1 ? sorted[1] : 0, sorted.back(),
                sorted.size() > 1 ? sorted[sorted.size() / 2] : 0);
  }
  SetCpuCountOverride(0);
}
}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 200;
  std::vector<int32_t> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::max(2, std::atoi(argv[i])));
  if (counts.empty()) counts = {2, 4, 8, 15};
  const bool wakeOnly = std::getenv("VM_WAKE_ONLY") != nullptr;
  for (int32_t n : counts)
    if (!wakeOnly) Time(n, rounds);
  for (int32_t n : counts) TimeWake(n, rounds);
  return 0;
}
