// The products' benchmarks' clock: milliseconds from the performance counter.
#pragma once

#include <windows.h>

namespace benchclock {

inline double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// The speed-up a render on n threads should reach over one: 0.8 n up to 8
// threads, 0.7 n beyond (all of a larger machine's processors).
inline double SpeedUpTarget(int n) { return n <= 8 ? 0.8 * n : 0.7 * n; }

// A render of a few milliseconds swings by more than its own length on a
// shared host, so three runs of it say little: a best-of runs at least
// `rounds` times and on until its runs add up to a fifth of a second (at most
// 64 runs). Every thread count follows the same rule.
inline bool MoreRuns(int done, int rounds, double spentMs) {
  return done < rounds || (spentMs < 200.0 && done < 64);
}

}  // namespace benchclock
