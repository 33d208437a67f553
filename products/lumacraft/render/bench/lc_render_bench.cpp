// Times Lumacraft's whole render step as a run without the dialog makes it
// (before, render, after: the framework's threads, its pixel memory, every
// pass) on a 6000 x 4000 picture in 8 and 16 bits with the default setting and
// the heavy ones, on 1, 2, 4 and 8 threads and all; the 1000 x 700 preview at
// zoom 6, first and re-rendered; and for lc_render_compare.py the light-mask
// blur alone and the local-contrast pass of a render (from the thread timing)
// on the same picture. With "profile" it prints where the heavy renders' time
// goes at 1 and 8 threads and all; with "heavy" it times only the heavy
// renders on those counts.
// With "copy" it times a plain threaded copy of the picture's bytes, what
// this host's memory allows a render that reads the source once and writes
// the result once; the table prints beside the default's all-processors rows
// a copy of as many bytes as that render moves.
// Prints "render NAME THREADS MS" and "measure NAME THREADS MS" lines.
// With "host" it prints only what this host's processors give work without
// memory or barriers (BenchHost.h), which the table prints first.
// Usage: lumacraft_bench [rounds [picture.ppm | profile [preview | SETTING [COUNTS]] | heavy | one SETTING BITS THREADS | blur THREADS | copy [COUNTS] | host]]
#include "products/lumacraft/render/tests/LcRenderSetup.h"
#include "products/lumacraft/render/LumacraftEffect.h"
#include "products/noirvane/bench/BenchClock.h"
#include "products/noirvane/bench/BenchHost.h"
#include "products/noirvane/bench/BenchProfile.h"

#include <windows.h>
#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using benchclock::Now;
constexpr int32_t kW = 6000, kH = 4000;

const lcsetup::Setting& Named(const char* name) {
  for (const lcsetup::Setting& s : lcsetup::Settings())
    if (std::strcmp(s.name, name) == 0) return s;
  return lcsetup::Settings()[0];
}

// Best of runs of a full render (benchclock::MoreRuns); each run starts from the host's copy of
// the source (every plane is built again: a run without the dialog keeps no key),
// on the render's pool of this thread count.
double TimeFull(bool sixteen, const lcsetup::Setting& s, int32_t threads, int32_t rounds) {
  lcsetup::Start(kW, kH, sixteen, s, threads);
  // The render's kept pool made (or the last count's ended) for this thread
  // count before the clock starts, as every render after a run's first finds
  // it; the planes stay fresh, as a final render meets them.
  { const RenderPoolScope ready(1, PoolAfterScope::kKeep); }
  double best = 1e30, spent = 0;
  for (int32_t r = 0; benchclock::MoreRuns(r, rounds, spent); ++r) {
    CopyArray(kArrayFullSource, kArrayFullResult);
    const double t0 = Now();
    lcsetup::RenderStep();
    const double ms = Now() - t0;
    best = std::min(best, ms), spent += ms;
  }
  if (gGlobals->result != 0) std::printf("# the render answered %d\n", int(gGlobals->result));
  SetCpuCountOverride(0);
  return best;
}

// The dialog's preview: 1000 x 700 of the image at zoom 6. A first render
// builds every plane; a re-render after a tone change keeps the masks.
void TimePreview(bool sixteen, const lcsetup::Setting& s, int32_t threads, int32_t rounds, double* first,
                 double* again) {
  const int32_t w = 1000, h = 700, zoom = 6;
  *first = *again = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    lcsetup::Start(w, h, sixteen, s, threads, w * zoom, h * zoom);
    gContext.dialogShown = 1;
    gContext.zoom = zoom;
    gContext.hostImageWidth = w * zoom, gContext.hostImageHeight = h * zoom;
    double t0 = Now();
    lcsetup::RenderStep();
    *first = std::min(*first, Now() - t0);
    lcsetup::Set(24, gContext.valueCache[24] + 10);
    CopyArray(kArrayFullSource, kArrayFullResult);
    t0 = Now();
    lcsetup::RenderStep();
    *again = std::min(*again, Now() - t0);
  }
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

// The worker's in-thread blur of one 1-byte plane (the picture's green) at the
// light mask's default radius.
int32_t gBlurRadius = 600;
int32_t BlurThread(int32_t t) {
  int32_t step = 0;
  LumacraftBlurArray(t, gThreadCount, step, 0, gBlurRadius, 1, 0);
  return 1;
}

double TimeBlur(int32_t threads, int32_t rounds) {
  double best = 1e30;
  SetCpuCountOverride(threads);
  for (int32_t r = 0; r < rounds; ++r) {
    AllocArray(0, kW, kH, 1, 1);
    auto* p = static_cast<uint8_t*>(GetArrayPointer(0));
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) p[size_t(y) * kW + x] = uint8_t(lcsetup::PictureSample(x, y, 1, kW, kH, false));
    gAbortWorkers.store(0);
    const double t0 = Now();
    RunOnAllThreads(BlurThread, threads > 1 ? 1 : 0, 1);
    best = std::min(best, Now() - t0);
  }
  SetCpuCountOverride(0);
  FreeArray(0);
  return best;
}

// The local-contrast pass of a Brightness/Contrast Pro render (local contrast
// 100 at 30 px): from the end of the main pass to the worker's end, thread 0's
// clock, best of rounds.
double TimeLocalPass(int32_t threads, int32_t rounds) {
  lcsetup::Start(kW, kH, false, Named("bc-pro-local"), threads);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    CopyArray(kArrayFullSource, kArrayFullResult);
    // The steps' stamps alone: processor-time reads would lengthen the pass.
    SetThreadTiming(true, false);
    lcsetup::RenderStep();
    SetThreadTiming(false);
    const ThreadTimingRecord& t = GetThreadTiming();
    for (int32_t i = 0; i < t.runCount; ++i) {
      if (t.runs[i].routine != LumacraftEffectThread) continue;
      for (int32_t k = 0; k < kTimingSteps; ++k)
        if (t.label[k] && std::strcmp(t.label[k], "main pass") == 0 && t.leave[0][k] > 0)
          best = std::min(best, t.runs[i].end - t.leave[0][k]);
    }
  }
  SetCpuCountOverride(0);
  return best;
}

// With VM_BENCH_THREADS set: each stretch between two barriers per thread,
// as wall time of work / processor time of it / wait at its barrier, then the
// sums of work and processor time over the threads. On a loaded machine a
// stretch's processor time sum, set beside the one-thread render's, tells the
// threads' own slowdown apart from the time the system gave them to others
// (work well above processor time).
void PrintPerThread() {
  const ThreadTimingRecord& t = GetThreadTiming();
  int32_t wi = -1;
  for (int32_t i = 0; i < t.runCount; ++i)
    if (t.runs[i].routine == LumacraftEffectThread) wi = i;
  if (wi < 0) return;
  const int32_t n = std::min(t.runs[wi].threads, kTimingThreads);
  int32_t last = -1;
  for (int32_t k = 0; k < kTimingSteps; ++k) {
    if (t.arrive[0][k] == 0) continue;
    std::printf("      %-34s", t.label[k] ? t.label[k] : "(unnamed)");
    double work = 0, cpu = 0;
    for (int32_t i = 0; i < n; ++i) {
      const double from = last < 0 ? t.begin[i] : t.leave[i][last];
      const double cpu0 = last < 0 ? 0 : t.cpuArrive[i][last];
      std::printf(" %.1f/%.1f/%.1f", t.arrive[i][k] - from, t.cpuArrive[i][k] - cpu0, t.leave[i][k] - t.arrive[i][k]);
      work += t.arrive[i][k] - from, cpu += t.cpuArrive[i][k] - cpu0;
    }
    std::printf("  sum %.0f/%.0f\n", work, cpu);
    last = k;
  }
  std::printf("      %-34s", "last pass");
  for (int32_t i = 0; i < n; ++i)
    std::printf(" %.1f/%.1f", t.finish[i] - (last < 0 ? t.begin[i] : t.leave[i][last]),
                t.cpu[i] - (last < 0 ? 0 : t.cpuArrive[i][last]));
  std::printf("\n");
}

// One render's profile: the full image, or the preview's re-render after a
// tone change (1000 x 700 at zoom 6, the masks kept).
void Profile(bool sixteen, const lcsetup::Setting& s, int32_t threads, bool preview = false) {
  const int32_t w = preview ? 1000 : kW, h = preview ? 700 : kH, zoom = preview ? 6 : 1;
  lcsetup::Start(w, h, sixteen, s, threads, w * zoom, h * zoom);
  if (preview) {
    gContext.dialogShown = 1;
    gContext.zoom = zoom;
    gContext.hostImageWidth = w * zoom, gContext.hostImageHeight = h * zoom;
  }
  // The planes' memory once (and the preview's kept masks); VM_BENCH_COLD=1
  // profiles the first render instead, as a final render without the dialog meets it.
  if (preview || !std::getenv("VM_BENCH_COLD")) lcsetup::RenderStep();
  if (preview) lcsetup::Set(24, gContext.valueCache[24] + 10);
  CopyArray(kArrayFullSource, kArrayFullResult);
  SetThreadTiming(true, benchprofile::ReadProcessorTimes());
  const double t0 = ThreadTimingNow();
  lcsetup::RenderStep();
  const double t1 = ThreadTimingNow();
  SetThreadTiming(false);
  char title[96];
  std::snprintf(title, sizeof title, "%s%d x %d %d-bit %s, %d threads", preview ? "preview re-render " : "", w, h,
                sixteen ? 16 : 8, s.name, threads);
  benchprofile::PrintProfile(title, t0, t1, LumacraftEffectThread);
  if (std::getenv("VM_BENCH_THREADS")) PrintPerThread();
  gContext.dialogShown = 0;
  SetCpuCountOverride(0);
}

// The copy: each thread one band of 64-byte lines, stored in the cache
// (each line read first) or past it.
struct CopyJob {
  const uint8_t* s = nullptr;
  uint8_t* d = nullptr;
  size_t bytes = 0;
  bool stream = false;
};
CopyJob gCopy;
[[gnu::optimize("no-tree-loop-distribute-patterns")]] int32_t CopyThread(int32_t t) {
  const size_t n = size_t(std::max(gThreadCount, 1)), per = (gCopy.bytes / n + 63) & ~size_t(63);
  const size_t a = std::min(gCopy.bytes, per * size_t(t)), b = t + 1 == int32_t(n) ? gCopy.bytes : std::min(gCopy.bytes, a + per);
  for (size_t i = a; i + 16 <= b; i += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(gCopy.s + i));
    if (gCopy.stream) _mm_stream_si128(reinterpret_cast<__m128i*>(gCopy.d + i), v);
    else _mm_store_si128(reinterpret_cast<__m128i*>(gCopy.d + i), v);
  }
  _mm_sfence();
  return 1;
}

double TimeCopy(size_t bytes, bool stream, int32_t threads, int32_t rounds) {
  SetCpuCountOverride(threads);
  const RenderPoolScope pool(threads > 1 ? 1 : 0, PoolAfterScope::kKeep);
  // Both on 64-byte lines, every page touched before the clock starts.
  std::vector<uint8_t> s(bytes + 64, 7), d(bytes + 64, 0);
  auto line = [](uint8_t* p) { return p + ((64 - (reinterpret_cast<uintptr_t>(p) & 63)) & 63); };
  gCopy = CopyJob{line(s.data()), line(d.data()), bytes / 16 * 16, stream};
  double best = 1e30, spent = 0;
  for (int32_t r = 0; benchclock::MoreRuns(r, rounds, spent); ++r) {
    const double t0 = Now();
    RunThreadedStep(CopyThread, threads > 1 ? 1 : 0, 0, RenderOnPool());
    const double ms = Now() - t0;
    best = std::min(best, ms), spent += ms;
  }
  SetCpuCountOverride(0);
  return best;
}

// What the default render moves through memory, per sample byte of a pixel's
// three: the source read and the result written (3 + 3), the mask's tiles
// written by the first pass, read and written by the column pass and read by
// the last (4), and the mask plane written, each of its lines read first (2).
// A streamed copy of half as many bytes moves as many: the least time this
// host's memory takes for them, in the same run as the render.
constexpr int32_t kDefaultBytesPerSampleByte = 12;
double TimeDefaultFloor(bool sixteen, int32_t threads, int32_t rounds) {
  const size_t moved = size_t(kW) * kH * size_t(kDefaultBytesPerSampleByte) * (sixteen ? 2 : 1);
  return TimeCopy(moved / 2, true, threads, rounds);
}

// Thread counts listed as "1,2,4,8", or 1 and 8 threads and all without a list.
std::vector<int32_t> Counts(const char* list, int32_t cores) {
  if (!list) return {1, std::min(8, cores), cores};
  std::vector<int32_t> counts;
  for (const char* c = list; *c;) {
    counts.push_back(std::max(1, std::atoi(c)));
    while (*c && *c != ',') ++c;
    if (*c == ',') ++c;
  }
  return counts;
}

void WritePpm(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
  std::vector<uint8_t> row(size_t(kW) * 3);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x)
      for (int32_t c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = uint8_t(lcsetup::PictureSample(x, y, c, kW, kH, false));
    std::fwrite(row.data(), 1, row.size(), f);
  }
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  InitFrameworkGlobals();
  SetCpuCountOverride(0);
  const int32_t cores = std::max(1, GetCpuCount());
  std::vector<int32_t> curve = {1};
  for (const int32_t t : {2, 4, 8})
    if (t < cores) curve.push_back(t);
  if (cores > 1) curve.push_back(cores);
  const char* heavy[] = {"studio-pro", "sh-pro"};
  if (argc > 2 && std::strcmp(argv[2], "profile") == 0) {
    std::printf("Where Lumacraft's render spends its time, %d processors\n", cores);
    const bool previewsOnly = argc > 3 && std::strcmp(argv[3], "preview") == 0;
    if (argc > 3 && !previewsOnly) {
      // One setting's full renders alone, on 1 and 8 threads and all, or on the
      // counts listed after it ("1,2,4,8").
      for (const bool sixteen : {false, true})
        for (const int32_t n : Counts(argc > 4 ? argv[4] : nullptr, cores)) Profile(sixteen, Named(argv[3]), n);
      return 0;
    }
    for (const bool sixteen : {false, true})
      for (const char* name : heavy)
        for (const int32_t n : {1, std::min(8, cores), cores})
          if (!previewsOnly) Profile(sixteen, Named(name), n);
    for (const bool sixteen : {false, true})
      for (const char* name : heavy) Profile(sixteen, Named(name), cores, true);
    return 0;
  }
  if (argc > 5 && std::strcmp(argv[2], "one") == 0) {
    // One render: setting, bits, threads (to set two builds side by side, render by render).
    const bool sixteen = std::atoi(argv[4]) == 16;
    const int32_t n = std::max(1, std::atoi(argv[5]));
    std::printf("render %d-bit-%s %d %.1f\n", sixteen ? 16 : 8, argv[3], n, TimeFull(sixteen, Named(argv[3]), n, rounds));
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "copy") == 0) {
    // The picture's bytes at 8 and 16 bits copied on 1 and 8 threads and all (or the counts after it).
    const std::vector<int32_t> counts = Counts(argc > 3 ? argv[3] : nullptr, cores);
    for (const int32_t bytes : {1, 2})
      for (const bool stream : {false, true})
        for (const int32_t n : counts) {
          const double ms = TimeCopy(size_t(kW) * kH * 3 * bytes, stream, n, rounds);
          std::printf("measure copy-%d-bit-%s %d %.2f\n", 8 * bytes, stream ? "stream" : "store", n, ms);
          std::fflush(stdout);
        }
    return 0;
  }
  if (argc > 3 && std::strcmp(argv[2], "blur") == 0) {
    // The in-thread blur alone on this many threads (to set two builds side by side).
    std::printf("measure blur %d %.1f\n", std::atoi(argv[3]), TimeBlur(std::max(1, std::atoi(argv[3])), rounds));
    return 0;
  }
  if (argc > 2 && std::strcmp(argv[2], "heavy") == 0) {
    // The heavy renders alone on 1 and 8 threads and all (to set two builds side by side).
    for (const bool sixteen : {false, true})
      for (const char* name : heavy)
        for (const int32_t n : {1, std::min(8, cores), cores}) {
          std::printf("render %d-bit-%s %d %.1f\n", sixteen ? 16 : 8, name, n, TimeFull(sixteen, Named(name), n, rounds));
          std::fflush(stdout);
        }
    return 0;
  }
  const bool hostOnly = argc > 2 && std::strcmp(argv[2], "host") == 0;
  if (argc > 2 && !hostOnly) WritePpm(argv[2]);
  if (!hostOnly)
    std::printf("Lumacraft render step, %d x %d, best of %d runs or more (0.2 s); %d processors\n", kW, kH, rounds,
                cores);
  // What the processors give work of the render's kinds without memory or
  // barriers: the most a render made of it can reach on this host.
  for (const benchhost::Work kind : {benchhost::Work::kVector, benchhost::Work::kScalar}) {
    const char* what = kind == benchhost::Work::kVector ? "vector" : "integer";
    const double one = benchhost::TimeWork(kind, 1, rounds);
    std::printf("  this host, %s work in each thread's cache, dealt as rows are, speed-up:", what);
    for (const int32_t n : curve)
      if (n > 1) std::printf(" %d threads %.2f", n, one / benchhost::TimeWork(kind, n, rounds));
    std::printf("\n");
    if (hostOnly) std::printf("measure host-%s 1 %.1f\n", what, one);
    std::fflush(stdout);
  }
  if (hostOnly) return 0;
  for (const bool sixteen : {false, true})
    for (const char* name : {"default", "studio-pro", "sh-pro"}) {
      double one = 0;
      for (const int32_t n : curve) {
        const double ms = TimeFull(sixteen, Named(name), n, rounds);
        if (n == 1) one = ms;
        std::printf("  %2d-bit %-10s %2d threads %8.1f ms, speed-up %5.2f (target %.1f)\n", sixteen ? 16 : 8, name, n,
                    ms, one / ms, benchclock::SpeedUpTarget(n));
        std::printf("render %d-bit-%s %d %.1f\n", sixteen ? 16 : 8, name, n, ms);
        std::fflush(stdout);
        if (n != cores || n == 1 || std::strcmp(name, "default") != 0) continue;
        // The default render reads and writes more than it computes: beside
        // it, the copy of as many bytes, and the speed-up that leaves.
        const double copyMs = TimeDefaultFloor(sixteen, n, rounds);
        const int32_t perPixel = kDefaultBytesPerSampleByte * (sixteen ? 2 : 1);
        std::printf("  %2d-bit %-10s its %d bytes a pixel (%.0f MB) copied past the cache on %d threads: %.1f ms, "
                    "speed-up at most %5.2f\n",
                    sixteen ? 16 : 8, name, perPixel, double(kW) * kH * perPixel / 1e6, n, copyMs, one / copyMs);
        std::printf("measure floor-%d-bit %d %.2f\n", sixteen ? 16 : 8, n, copyMs);
        std::fflush(stdout);
      }
    }
  for (const bool sixteen : {false, true})
    for (const char* name : {"default", "studio-pro", "sh-pro"}) {
      double first, again;
      TimePreview(sixteen, Named(name), cores, rounds + 2, &first, &again);
      std::printf("  preview 1000 x 700 at zoom 6, %2d-bit %-10s %2d threads: first %6.1f ms, re-render %6.1f ms%s\n",
                  sixteen ? 16 : 8, name, cores, first, again,
                  std::strcmp(name, "default") ? " (target < 100 ms)" : "");
    }
  for (const int32_t n : {1, cores}) {
    std::printf("measure blur %d %.1f\n", n, TimeBlur(n, rounds));
    std::printf("measure local %d %.1f\n", n, TimeLocalPass(n, rounds));
    std::fflush(stdout);
    if (cores == 1) break;
  }
  return 0;
}
