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

}  // namespace benchclock
