// The stage drivers' case draws and their line format, which check_stages.py
// reads: "name | inputs ... | outputs ...".
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace stage_lines {

// A fixed sequence, so every run prints the same cases; each driver seeds its own.
inline uint32_t gState = 12345;
inline int32_t Next(int32_t lo, int32_t hi) {
  gState = gState * 1103515245u + 12345u;
  return lo + int32_t((gState >> 8) % uint32_t(hi - lo + 1));
}

inline void Line(const char* name, const std::vector<int64_t>& in, const std::vector<int64_t>& out) {
  std::printf("%s |", name);
  for (int64_t v : in) std::printf(" %lld", (long long)v);
  std::printf(" |");
  for (int64_t v : out) std::printf(" %lld", (long long)v);
  std::printf("\n");
}

}  // namespace stage_lines
