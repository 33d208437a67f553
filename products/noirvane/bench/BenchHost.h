// What this host's processors give work that neither waits on memory nor on
// the other threads, for the products' benchmarks (never a test): a fixed
// amount of passes over a buffer in each thread's own cache, dealt in chunks
// as the threads ask, as the renders deal their rows, on the renders' pool.
// On a virtual machine two of its processors can be the two halves of one
// core, which then share one set of vector units: vector work on all of them
// runs slower per thread than on one, and so does every render built of it.
#pragma once

#include "framework/CpuFeatures.h"
#include "framework/Threads.h"
#include "products/noirvane/bench/BenchClock.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace benchhost {

enum class Work { kVector, kScalar };

struct Job {
  Work kind = Work::kVector;
  std::atomic<int32_t> next{0};
  std::vector<std::vector<uint32_t>> buffers;  // one per thread, 64 KB: in its second-level cache
};
inline Job& TheJob() {
  static Job job;
  return job;
}
// Chunks of the whole amount: one thread takes some 20 to 40 ms for it.
constexpr int32_t kChunks = 2048, kPasses = 16;

template <typename F>
[[gnu::always_inline]] inline void Passes(uint32_t* v, size_t n, uint32_t seed, F step) {
  for (int32_t p = 0; p < kPasses; ++p)
    for (size_t i = 0; i < n; ++i) v[i] = step(v[i], seed + uint32_t(p));
}
// 256-bit vectors where the processor has them (the renders' kernels use them).
__attribute__((target("avx2"))) inline void VectorPassesAvx2(uint32_t* v, size_t n, uint32_t seed) {
  Passes(v, n, seed, [](uint32_t x, uint32_t s) { return x * 3u + s; });
}
inline void VectorPassesPlain(uint32_t* v, size_t n, uint32_t seed) {
  Passes(v, n, seed, [](uint32_t x, uint32_t s) { return x * 3u + s; });
}
// One value's chain of dependent multiplies: the processor's integer units alone.
[[gnu::noinline]] inline uint32_t ScalarChain(uint32_t x, int32_t length) {
  uint64_t a = x | 1, b = x ^ 0x9e3779b9u;
  for (int32_t i = 0; i < length; ++i) a = a * 6364136223846793005ull + b, b ^= a >> 29;
  return uint32_t(a ^ b);
}

inline int32_t WorkThread(int32_t t) {
  Job& job = TheJob();
  if (t < 0 || t >= int32_t(job.buffers.size())) return 1;
  std::vector<uint32_t>& v = job.buffers[size_t(t)];
  const bool avx2 = CpuHasAvx2();
  for (int32_t c = job.next.fetch_add(1); c < kChunks; c = job.next.fetch_add(1)) {
    if (job.kind == Work::kScalar) v[size_t(c) % v.size()] = ScalarChain(uint32_t(c), 20000);
    else if (avx2) VectorPassesAvx2(v.data(), v.size(), uint32_t(c));
    else VectorPassesPlain(v.data(), v.size(), uint32_t(c));
  }
  return 1;
}

// The whole amount on `threads` threads, best of `rounds`, ms.
inline double TimeWork(Work kind, int32_t threads, int32_t rounds) {
  SetCpuCountOverride(threads);
  const RenderPoolScope pool(threads > 1 ? 1 : 0, PoolAfterScope::kKeep);
  Job& job = TheJob();
  job.kind = kind;
  job.buffers.assign(size_t(std::max(threads, 1)), std::vector<uint32_t>(16384, 1));
  double best = 1e30;
  for (int32_t r = 0; r < std::max(rounds, 1); ++r) {
    job.next.store(0);
    const double t0 = benchclock::Now();
    RunThreadedStep(WorkThread, threads > 1 ? 1 : 0, 0, RenderOnPool());
    best = std::min(best, benchclock::Now() - t0);
  }
  job.buffers.clear();
  SetCpuCountOverride(0);
  return best;
}

}  // namespace benchhost
