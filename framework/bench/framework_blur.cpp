// Speed of the two parallel blurs on a 24-megapixel 16-bit RGB array, on one
// thread and on all processors, and of the recursive blur at Tintvane's
// diffusion radius on an 8-bit copy. A program, not a test: scripts/bench-framework runs it.
// Usage: framework_blur [rounds [threads...]]; thread counts given time the
// 8-bit blur alone at those counts. "framework_blur kernel ROUNDS THREADS..."
// times the kernel blur's passes on the render's pool (median of the rounds)
// and the banded column entry point's threads one by one. "framework_blur
// columns ROUNDS THREADS..." times the recursive blur's column pass alone on
// one- and two-plane 8- and 16-bit arrays against a plain threaded copy of
// their bytes.
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Text.h"
#include "framework/Threads.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The timed arrays' input, a ramp over every byte of the slot.
void FillRamp(int32_t slot) {
  auto* p = static_cast<uint8_t*>(GetArrayPointer(slot));
  for (int64_t i = 0; i < gArrayByteSize[slot]; ++i) p[i] = uint8_t((i * 37) >> 3);
}

// The result's hash: builds compared must agree on every byte.
uint64_t SlotHash(int32_t slot) {
  const auto* q = static_cast<const uint8_t*>(GetArrayPointer(slot));
  uint64_t h = 1469598103934665603ull;
  for (int64_t i = 0; i < gArrayByteSize[slot]; ++i) h = (h ^ q[i]) * 1099511628211ull;
  return h;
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
      FillRamp(kSlot);
      LARGE_INTEGER a, b;
      QueryPerformanceCounter(&a);
      GaussianBlurArrayIIR(kSlot, 80, n > 1 ? 1 : 0, 0);
      QueryPerformanceCounter(&b);
      best = std::min(best, Seconds(a, b));
    }
    const uint64_t h = SlotHash(kSlot);
    std::printf("recursive Gaussian, 8-bit, radius 8.0  %2d threads %8.1f ms  (bytes %016llx)\n", n, best * 1e3,
                (unsigned long long)h);
  }
  // A preview's size, where starting the threads weighs most.
  if (!AllocArray(kSlot + 1, 1000, 700, 3, 1)) return false;
  for (int32_t n : counts) {
    SetCpuCountOverride(n);
    double best = 1e30;
    for (int r = 0; r < rounds * 4; ++r) {
      FillRamp(kSlot + 1);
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

// The kernel blur's passes at each thread count on a pool (as renders run
// them): the whole blur, its row and column runs (wall and processor time),
// and BlurKernelColumns' shares one by one (each share's busy time: the
// spread is the bands' imbalance, their sum against one thread's the cost of
// sharing the memory).
double gShareBusy[kBlurMaxThreads];
KernelBlurParamsRecord gShareParams;
int32_t TimedShare(int32_t index) {
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  BlurKernelColumns(gShareParams, index);
  QueryPerformanceCounter(&b);
  gShareBusy[index] = Seconds(a, b) * 1e3;
  return 1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

bool TimeKernelPasses(int rounds, const std::vector<int32_t>& counts) {
  struct Shape {
    int32_t w, h, planes, bytes, r10;
  } shapes[] = {{6000, 4000, 1, 1, 30}, {6000, 4000, 1, 1, 60}, {6000, 4000, 2, 1, 40}, {6000, 4000, 1, 2, 60}};
  for (const Shape& s : shapes) {
    if (!AllocArray(kSlot, s.w, s.h, s.planes, s.bytes)) return false;
    for (int32_t n : counts) {
      SetCpuCountOverride(n);
      const RenderPoolScope pool(n > 1 ? 1 : 0);
      std::vector<double> whole, rows, cols, rowsCpu, colsCpu, banded, lo, hi, sum;
      uint64_t h = 0;
      for (int r = 0; r < rounds; ++r) {
        FillRamp(kSlot);
        SetThreadTiming(true);
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        GaussianBlurArray(kSlot, s.r10, 1, n > 1 ? 1 : 0);
        QueryPerformanceCounter(&b);
        SetThreadTiming(false);
        whole.push_back(Seconds(a, b) * 1e3);
        const ThreadTimingRecord& t = GetThreadTiming();
        if (t.runCount >= 2) {
          rows.push_back(t.runs[0].end - t.runs[0].start), rowsCpu.push_back(t.runs[0].cpu);
          cols.push_back(t.runs[1].end - t.runs[1].start), colsCpu.push_back(t.runs[1].cpu);
        }
        h = SlotHash(kSlot);
        // The banded column entry point alone, share by share, on the same rows' result.
        gShareParams = KernelBlurParamsRecord{kSlot, s.r10, 1, n};
        QueryPerformanceCounter(&a);
        if (n < 2 || !RunOnRenderThreads(TimedShare, n)) gShareParams.threadCount = 1, TimedShare(0);
        QueryPerformanceCounter(&b);
        banded.push_back(Seconds(a, b) * 1e3);
        double l = 1e30, m = 0, z = 0;
        for (int32_t i = 0; i < gShareParams.threadCount; ++i)
          l = std::min(l, gShareBusy[i]), m = std::max(m, gShareBusy[i]), z += gShareBusy[i];
        lo.push_back(l), hi.push_back(m), sum.push_back(z);
        if (std::getenv("VM_BENCH_SHARES")) {
          std::printf("  shares:");
          for (int32_t i = 0; i < gShareParams.threadCount; ++i) std::printf(" %.1f", gShareBusy[i]);
          std::printf("\n");
        }
      }
      std::printf("kernel %dx%dx%d %d-bit r%d %2d threads: whole %.1f ms", s.w, s.h, s.planes, 8 * s.bytes, s.r10, n,
                  Median(whole));
      if (!rows.empty())
        std::printf(", rows %.1f (cpu %.0f), columns %.1f (cpu %.0f)", Median(rows), Median(rowsCpu), Median(cols),
                    Median(colsCpu));
      std::printf("; banded columns %.1f ms, shares busy %.1f..%.1f sum %.1f  (bytes %016llx)\n", Median(banded),
                  Median(lo), Median(hi), Median(sum), (unsigned long long)h);
      std::fflush(stdout);
    }
    FreeArray(kSlot);
  }
  SetCpuCountOverride(0);
  return true;
}

// The recursive column pass alone (as a render's launch deals its blocks) and
// a threaded copy of the same bytes between two arrays, rows in bands: the
// floor for a pass that reads and writes every byte once. Median of the
// rounds; GB/s counts bytes read and written.
IirBlurParamsRecord gColumnParams;
int32_t ColumnShare(int32_t index) {
  BlurIIRPass(gColumnParams, index, false, 0);
  return 1;
}
int32_t gCopyThreads;
int32_t CopyShare(int32_t index) {
  const int64_t rows = gArrayYSize[kSlot], bytes = gArrayByteSize[kSlot] / std::max<int64_t>(1, rows);
  const int64_t y0 = rows * index / gCopyThreads, y1 = rows * (index + 1) / gCopyThreads;
  std::memcpy(static_cast<uint8_t*>(GetArrayPointer(kSlot + 1)) + y0 * bytes,
              static_cast<const uint8_t*>(GetArrayPointer(kSlot)) + y0 * bytes, size_t((y1 - y0) * bytes));
  return 1;
}

bool TimeColumnPass(int rounds, const std::vector<int32_t>& counts) {
  // Written before each timing: the array comes from memory, as after a render's other passes.
  std::vector<uint8_t> evict(size_t(192) << 20);
  auto flush = [&] {
    for (size_t i = 0; i < evict.size(); i += 64) evict[i] = uint8_t(evict[i] + 1);
  };
  // One plane, and two as an envelope's low and high values side by side.
  for (const int32_t planes : {1, 2})
  for (int32_t bytes : {1, 2}) {
    if (!AllocArray(kSlot, kWidth, kHeight, planes, bytes) || !AllocArray(kSlot + 1, kWidth, kHeight, planes, bytes))
      return false;
    const int64_t size = gArrayByteSize[kSlot];
    std::memset(GetArrayPointer(kSlot + 1), 0, size_t(size));
    for (int32_t n : counts) {
      SetCpuCountOverride(n);
      const RenderPoolScope pool(n > 1 ? 1 : 0);
      std::vector<double> pass, copy;
      uint64_t h = 0;
      for (int r = 0; r < rounds; ++r) {
        FillRamp(kSlot);
        auto* p = static_cast<uint8_t*>(GetArrayPointer(kSlot));
        if (bytes == 2)
          for (int64_t i = 1; i < size; i += 2) p[i] &= 0x7F;
        gColumnParams = IirBlurParamsRecord{kSlot, 120, 0, n};
        LARGE_INTEGER a, b;
        ResetShares();
        flush();
        QueryPerformanceCounter(&a);
        if (n < 2 || !RunOnRenderThreads(ColumnShare, n)) gColumnParams.threadCount = 1, ColumnShare(0);
        QueryPerformanceCounter(&b);
        pass.push_back(Seconds(a, b) * 1e3);
        h = SlotHash(kSlot);
        gCopyThreads = n;
        flush();
        QueryPerformanceCounter(&a);
        if (n < 2 || !RunOnRenderThreads(CopyShare, n)) gCopyThreads = 1, CopyShare(0);
        QueryPerformanceCounter(&b);
        copy.push_back(Seconds(a, b) * 1e3);
      }
      const double ms = Median(pass), floor = Median(copy), moved = 2.0 * double(size) / 1e6;
      std::printf("iir columns %dx%dx%d %2d-bit %2d threads: %.2f ms (%.1f GB/s, best %.2f), copy %.2f ms (%.1f GB/s)"
                  "  (bytes %016llx)\n",
                  kWidth, kHeight, planes, 8 * bytes, n, ms, moved / ms, *std::min_element(pass.begin(), pass.end()), floor,
                  moved / floor, (unsigned long long)h);
      std::fflush(stdout);
    }
    FreeArray(kSlot + 1);
    FreeArray(kSlot);
  }
  SetCpuCountOverride(0);
  return true;
}

int AnswerBox(HWND, const char* text, const char*, UINT) {
  std::fprintf(stderr, "%s\n", text);
  return IDOK;
}
}  // namespace

int main(int argc, char** argv) {
  SetMessageBoxHook(AnswerBox);
  if (argc > 2 && std::strcmp(argv[1], "kernel") == 0) {
    std::vector<int32_t> counts;
    for (int i = 3; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
    return TimeKernelPasses(std::max(1, std::atoi(argv[2])), counts) ? 0 : 1;
  }
  if (argc > 2 && std::strcmp(argv[1], "columns") == 0) {
    std::vector<int32_t> counts;
    for (int i = 3; i < argc; ++i) counts.push_back(std::max(1, std::atoi(argv[i])));
    return TimeColumnPass(std::max(1, std::atoi(argv[2])), counts) ? 0 : 1;
  }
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
