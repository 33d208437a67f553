// Speed of the two parallel blurs on a 24-megapixel 16-bit RGB array, on one
// thread and on all processors, and of the recursive blur at Tintvane's
// diffusion radius on an 8-bit copy. A program, not a test: scripts/bench-framework runs it.
// Usage: framework_blur [rounds [threads...]]; thread counts given time the
// 8-bit blur alone at those counts.
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Text.h"
#include "framework/Threads.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
constexpr int32_t kSlot = 1, kWidth = 6000, kHeight = 4000;

void FillPattern() {
  auto* p = static_cast<uint16_t*>(GetArrayPointer(kSlot));
  uint32_t s = 1;
  for (int64_t i = 0; i < int64_t(kWidth) * kHeight * 3; ++i) {
    s = s * 214013u + 2531011u;
    p[i] = uint16_t((s >> 16) & 0x7FFF);
  }
}

double Seconds(LARGE_INTEGER a, LARGE_INTEGER b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return double(b.QuadPart - a.QuadPart) / double(f.QuadPart);
}

// Best of `rounds` runs, in megapixels per second.
double Measure(int which, int32_t radius10, int32_t multi, int rounds) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    FillPattern();
    LARGE_INTEGER a, b;
    QueryPerformanceCounter(&a);
    if (which == 0)
      GaussianBlurArrayIIR(kSlot, radius10, multi, 0);
    else
      GaussianBlurArray(kSlot, radius10, 0, multi);
    QueryPerformanceCounter(&b);
    best = std::min(best, Seconds(a, b));
  }
  return double(kWidth) * kHeight / 1e6 / best;
}

bool TimeBothBlurs(int rounds, int32_t cpus) {
  if (!AllocArray(kSlot, kWidth, kHeight, 3, 2)) return false;
  std::printf("framework_blur: %d x %d x 3 planes, 16-bit (%.1f megapixels), %d processors, %d blur threads, best of %d\n",
              kWidth, kHeight, double(kWidth) * kHeight / 1e6, cpus, std::min(cpus, kBlurMaxThreads), rounds);
  struct Blur {
    const char* name;
    int which;
    int32_t radius10;
  } blurs[] = {{"recursive Gaussian, radius 10.0", 0, 100}, {"kernel blur, radius 5.0 (27 taps)", 1, 50}};
  for (const Blur& b : blurs) {
    const double one = Measure(b.which, b.radius10, 0, rounds);
    const double all = Measure(b.which, b.radius10, 1, rounds);
    std::printf("%-36s 1 thread %8.1f MP/s   all threads %8.1f MP/s   speed-up %.2fx\n", b.name, one, all, all / one);
  }
  FreeArray(kSlot);
  return true;
}

// Tintvane's diffusion blur (radius 8 on an 8-bit three-plane copy, its
// benchmark's picture) in milliseconds, as its comparison with OpenCV times it.
bool TimeDiffusionBlur(int rounds, const std::vector<int32_t>& counts) {
  if (!AllocArray(kSlot, kWidth, kHeight, 3, 1)) return false;
  for (int32_t n : counts) {
    SetCpuCountOverride(n);
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
      auto* p = static_cast<uint8_t*>(GetArrayPointer(kSlot));
      for (int64_t i = 0; i < int64_t(kWidth) * kHeight * 3; ++i) p[i] = uint8_t((i * 37) >> 3);
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      GaussianBlurArrayIIR(kSlot, 80, n > 1 ? 1 : 0, 0);
      QueryPerformanceCounter(&b);
      best = std::min(best, Seconds(a, b));
    }
    // The result's hash: builds compared must agree on every byte.
    const auto* q = static_cast<const uint8_t*>(GetArrayPointer(kSlot));
    uint64_t h = 1469598103934665603ull;
    for (int64_t i = 0; i < int64_t(kWidth) * kHeight * 3; ++i) h = (h ^ q[i]) * 1099511628211ull;
    std::printf("recursive Gaussian, 8-bit, radius 8.0  %2d threads %8.1f ms  (bytes %016llx)\n", n, best * 1e3,
                (unsigned long long)h);
  }
  // A preview's size, where starting the threads weighs most.
  if (!AllocArray(kSlot + 1, 1000, 700, 3, 1)) return false;
  for (int32_t n : counts) {
    SetCpuCountOverride(n);
    double best = 1e30;
    for (int r = 0; r < rounds * 4; ++r) {
      auto* p = static_cast<uint8_t*>(GetArrayPointer(kSlot + 1));
      for (int64_t i = 0; i < 1000 * 700 * 3; ++i) p[i] = uint8_t((i * 37) >> 3);
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      GaussianBlurArrayIIR(kSlot + 1, 80, n > 1 ? 1 : 0, 0);
      QueryPerformanceCounter(&b);
      best = std::min(best, Seconds(a, b));
    }
    std::printf("  the same on 1000 x 700, %2d threads %8.2f ms\n", n, best * 1e3);
  }
  FreeArray(kSlot + 1);
  SetCpuCountOverride(0);
  // The two passes alone on one thread.
  for (bool rows : {true, false}) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      BlurIIRLines(IirBlurParamsRecord{kSlot, 80, 0, 1}, 0, rows);
      QueryPerformanceCounter(&b);
      best = std::min(best, Seconds(a, b));
    }
    std::printf("  its %s pass alone, 1 thread %8.1f ms\n", rows ? "rows" : "columns", best * 1e3);
  }
  FreeArray(kSlot);
  return true;
}

int AnswerBox(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "%s\n", text);
  return IDOK;
}
}  // namespace

int main(int argc, char** argv) {
  SetMessageBoxHook(AnswerBox);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int32_t cpus = GetCpuCount();
  std::vector<int32_t> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
  if (counts.empty()) {
    if (!TimeBothBlurs(rounds, cpus)) return 1;
    for (int32_t n : {1, 8, cpus})
      if (n <= cpus && std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
  }
  return TimeDiffusionBlur(rounds, counts) ? 0 : 1;
}
