// Times Tintvane's thumbnail loop without a dialog: one category's rows (Color
// Film) and the whole run of the built-in presets at the 100-pixel size, on 1
// thread and on more, each on the framed reduced photo as the dialog renders
// them; checks that every thread count gives the same bytes. Output lines
// "measure NAME THREADS MS COUNT" are read by thumbs_compare.py.
// Usage: tintvane_thumbs_bench [rounds] [profile|rows]; TV_THREADS=n takes n for the
// processor count; "profile" prints where a run's time goes on each thread
// count instead, thread by thread (presets applied, waits, renders, puts).
// TV_THUMBS_ONLY=n profiles n threads alone (a profiler's run of one count);
// TV_THUMBS_FILM=1 profiles the Color Film rows instead of the whole run.
#include "products/noirvane/bench/BenchClock.h"
#include "products/tintvane/render/tests/TvRenderHarness.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/thumbnails/TintvaneThumbnails.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "framework/Threads.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The Color Film category's rows: kTvFilmStripRow up to this one.
constexpr int32_t kColorFilmEnd = 182;

using benchclock::Now;

uint64_t gHash = 0;
void Hash(int32_t row, int32_t array) {
  const uint8_t* p = static_cast<const uint8_t*>(GetArrayPointer(array));
  const size_t n = size_t(GetArrayDim(array, 0)) * GetArrayDim(array, 1) * 3;
  uint64_t h = 1469598103934665603ull ^ uint64_t(row);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  gHash = gHash * 31 + h;
}

// The photo reduced by area averages to fit 96 x 96, framed into array 42.
void FramedSource() {
  const nvtest::Image photo = nvtest::ReadPpm(VM_NV_PORTRAIT);
  const int32_t pw = photo.w ? photo.w : 120, ph = photo.h ? photo.h : 140;
  const int32_t h = 96, w = std::max(1, pw * 96 / ph);
  AllocArray(41, w, h, 3, 1);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        int32_t sum = 0, n = 0;
        for (int32_t yy = y * ph / h; yy < std::max(y * ph / h + 1, (y + 1) * ph / h); ++yy)
          for (int32_t xx = x * pw / w; xx < std::max(x * pw / w + 1, (x + 1) * pw / w); ++xx)
            sum += photo.w ? photo.at(xx, yy, c) : (xx + yy + 40 * c) & 255, ++n;
        SetArrayValue(41, x, y, c, sum / n);
      }
  NoirvaneFrameThumbnail(kTvFramedImage, 41, w + 4, h + 4);
  FreeArray(41);
}

int32_t NoOp(int32_t) { return 1; }

double TimeRows(int32_t first, int32_t end, int32_t threads, int32_t rounds, int32_t* count, uint64_t* hash) {
  SetCpuCountOverride(threads);
  gContext.valueCache[329] = threads > 1 ? 0 : 1;
  DestroyWorkerPool();
  // The dialog's pool is made when the dialog starts, long before a run of
  // thumbnails: its threads are made and started here, outside the timing
  // (TV_THUMBS_COLD_POOL=1 times a run that makes its pool, as before).
  if (threads > 1 && !getenv("TV_THUMBS_COLD_POOL")) {
    CreateWorkerPool();
    gPoolTask = NoOp;
    gUsePersistentPool = 1;
    RunOnWorkerPool(1, 0);
    gUsePersistentPool = 0;
    gPoolTask = nullptr;
  }
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    CopyArray(kTvFramedImage, kTvThumbSource);
    gHash = 0;
    const double t0 = Now();
    {
      TvThumbnailContext context(GetArrayDim(kTvThumbSource, 0), GetArrayDim(kTvThumbSource, 1), 6000);
      *count = TintvaneRenderThumbnailRows(first, end, false, TintvaneLoadDefaultValues, Hash);
    }
    best = std::min(best, Now() - t0);
    gThumbnailMode = 0;
    *hash = gHash;
  }
  gContext.valueCache[329] = 0;
  DestroyWorkerPool();
  SetCpuCountOverride(0);
  return best;
}

// Where a whole run's time went on each thread (the run's timeline, best of
// `rounds` runs by wall time): the presets applied, the waits for a job, the
// renders, the puts, when each thread started and ended, and the processor
// time each was given (on a loaded machine the gap to its wall time is the
// time it waited for a processor).
void Profile(int32_t threads, int32_t rounds) {
  SetCpuCountOverride(threads);
  gContext.valueCache[329] = threads > 1 ? 0 : 1;
  DestroyWorkerPool();
  TvThumbTimeline best;
  best.run = 1e30;
  for (int32_t r = 0; r <= rounds; ++r) {  // the first run makes the pool and warms the heap
    CopyArray(kTvFramedImage, kTvThumbSource);
    TvThumbTimeline timeline;
    TintvaneSetThumbnailTimeline(&timeline);
    {
      TvThumbnailContext context(GetArrayDim(kTvThumbSource, 0), GetArrayDim(kTvThumbSource, 1), 6000);
      const bool film = getenv("TV_THUMBS_FILM") != nullptr;
      TintvaneRenderThumbnailRows(film ? kTvFilmStripRow : 1, film ? kColorFilmEnd : kTvFirstFileThumbnail, false,
                                  TintvaneLoadDefaultValues, Hash);
    }
    TintvaneSetThumbnailTimeline(nullptr);
    gThumbnailMode = 0;
    if (r > 0 && timeline.run < best.run) best = timeline;
  }
  const int32_t n = std::min(best.threads, 16);
  double rendering = 0, idle = 0, lastIdle = 0, wait = 0, processor = 0;
  for (int32_t t = 0; t < n; ++t) {
    const TvThumbThreadTimes& k = best.thread[t];
    rendering += k.rendering, processor += k.processor;
    idle += best.run - k.end, lastIdle = std::max(lastIdle, best.run - k.end);
    if (t > 0) wait += k.waiting + k.start;
  }
  std::printf("  %2d threads: run %.1f ms; presets applied %.1f (thread 0, beside the others' renders); renders %.1f ms"
              " a thread; the others' waits for a job or a start %.2f a thread; puts %.1f; idle at the end %.2f a thread"
              " (at most %.2f); processor %.0f ms in all\n",
              threads, best.run, best.thread[0].making, rendering / std::max(n, 1), wait / std::max(n - 1, 1),
              best.thread[0].putting, idle / std::max(n, 1), lastIdle, processor);
  for (int32_t t = 0; t < n; ++t) {
    const TvThumbThreadTimes& k = best.thread[t];
    std::printf("      thread %2d: %3d thumbs, from %6.2f to %7.2f ms: making %5.2f, waiting %5.2f, rendering %7.2f,"
                " putting %5.2f, processor %6.1f\n",
                t, k.jobs, k.start, k.end, k.making, k.waiting, k.rendering, k.putting, k.processor);
  }
  gContext.valueCache[329] = 0;
  DestroyWorkerPool();
  SetCpuCountOverride(0);
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  const int32_t cores = getenv("TV_THREADS") ? std::max(1, atoi(getenv("TV_THREADS"))) : GetCpuCount();
  tvtest::Begin();
  SetProductEntryPoints(TintvaneEntryPoints());
  TintvaneLoadDefaultValues();
  FramedSource();
  std::vector<int32_t> counts = {1, 2, 4, 8, cores};
  counts.erase(std::remove_if(counts.begin(), counts.end(), [&](int32_t n) { return n > cores; }), counts.end());
  std::sort(counts.begin(), counts.end());
  counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
  // "rows": each row's thumbnail alone on one thread (best of `rounds`), the
  // costliest rows and how the cost lies along the run (the end of a run
  // waits for its last, longest renders).
  if (argc > 2 && std::string(argv[2]) == "rows") {
    std::vector<std::pair<double, int32_t>> cost;
    double total = 0;
    for (int32_t r = 1; r < kTvFirstFileThumbnail; ++r) {
      int32_t count = 0;
      uint64_t hash = 0;
      const double ms = TimeRows(r, r + 1, 1, rounds, &count, &hash);
      if (count == 0) continue;
      cost.emplace_back(ms, r);
      total += ms;
    }
    double tenth[10] = {};
    for (size_t i = 0; i < cost.size(); ++i) tenth[i * 10 / cost.size()] += cost[i].first;
    std::printf("Tintvane thumbnails one by one: %zu rows, %.1f ms in all; by tenths of the run:", cost.size(), total);
    for (double t : tenth) std::printf(" %.1f", t);
    std::printf("\n");
    std::sort(cost.rbegin(), cost.rend());
    for (size_t i = 0; i < std::min<size_t>(cost.size(), 15); ++i)
      std::printf("  row %3d: %.2f ms\n", cost[i].second, cost[i].first);
    return 0;
  }
  if (argc > 2 && std::string(argv[2]) == "profile") {
    if (getenv("TV_THUMBS_ONLY")) counts = {std::max(1, atoi(getenv("TV_THUMBS_ONLY")))};
    std::printf("Tintvane thumbnails, where the time goes (the whole run's timeline, best of %d; %d processors):\n",
                rounds, cores);
    for (int32_t n : counts) Profile(n, rounds);
    return 0;
  }
  std::printf("Tintvane thumbnails, %d x %d framed, best of %d; %d processors\n", GetArrayDim(kTvFramedImage, 0),
              GetArrayDim(kTvFramedImage, 1), rounds, cores);
  struct Run {
    const char* name;
    int32_t first, end;
  } runs[] = {{"thumbs_color_film", kTvFilmStripRow, kColorFilmEnd}, {"thumbs_all", 1, kTvFirstFileThumbnail}};
  bool same = true;
  for (const Run& run : runs) {
    double single = 0;
    uint64_t firstHash = 0;
    for (int32_t n : counts) {
      int32_t count = 0;
      uint64_t hash = 0;
      const double ms = TimeRows(run.first, run.end, n, rounds, &count, &hash);
      if (n == 1) single = ms, firstHash = hash;
      same = same && hash == firstHash;
      std::printf("  %-18s %2d threads: %8.1f ms for %3d thumbs (%.2f ms each)  speed-up %5.2f (target %.1f)\n",
                  run.name, n, ms, count, ms / std::max(count, 1), single / ms, benchclock::SpeedUpTarget(n));
      if (n == 1 || n == cores) std::printf("measure %s %d %.1f %d\n", run.name, n, ms, count);
    }
  }
  // What the whole run's count is: the dialog's run over the same rows.
  std::string none;
  int32_t rendered = 0;
  for (int32_t r = 1; r < kTvFirstFileThumbnail; ++r) {
    if (kTvPresetTable[r][0] >= 1) ++rendered;
    else none += (none.empty() ? "" : ", ") + std::to_string(r);
  }
  std::printf("thumbs_all: %d thumbnails, as the dialog renders: rows 1..%d of the %d-row preset table less the"
              " \"None\" rows %s (no preset: they show the framed photo unrendered); row 0, \"None\" too, is put"
              " in before the run\n",
              rendered, kTvFirstFileThumbnail - 1, kTvPresetRows, none.c_str());
  std::printf("same bytes on every thread count: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
