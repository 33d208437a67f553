// Tonarch's threaded passes: each launcher validates its arrays, fills the one
// pass record, runs part 0 on the calling thread and parts 1..N-1 on the
// worker pool when the render has one, else on threads of their own (N =
// processors, at most 16; 1 with Multi-CPU Off), and waits. The rows (or
// column strips) are interleaved among the parts as each part asks for its
// next one: a part that the system serves late, or part 0 with its progress
// reports, takes fewer rows instead of holding up the others. Every row's
// result depends on the row alone, so the bytes are those of one thread.
#include "products/tonarch/render/TonarchRender.h"

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "platform/common/fp_control.h"
#include "products/tonarch/dialog/Tonarch.h"
#include "products/keenforge/shared/threads/KeenforgeThreads.h"
#include "products/keenforge/shared/threads/KfKernels.h"
#include "products/tonarch/engine/TonarchEngine.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kMaxParts = 16;
// Bytes of a strip's row in the sliding pass's column walk (both planes),
// about: each row's piece is one run of memory that the processor streams in
// well; narrower strips cost each part more time per sample the more parts
// walk at once. The strips come out as many for every part, and their edges on
// cache lines where the row starts on one.
constexpr int32_t kStripBytes = 1024, kStripLineBytes = 64;

struct PassRecord {
  int32_t source = -1, rowArray = -1, result = -1, edges = -1;
  int32_t radius = 0, threshold = 0, vary = 0, window = 1, range = 100;
  int32_t luminance = -1, output = -1, dynamic = -1, adaptive = -1, local = -1, edgesFlag = 0;
  int32_t tables = -1, curve = -1, hostMask = 0;
  // The apply pass mixes each luminance row itself (no tone tables need the whole mixed plane first).
  bool mixInApply = false;
  // Set: the mix also counts its samples below `bins` (the tone tables' histogram), one count per part.
  uint32_t* counts = nullptr;
  int32_t bins = 0;
  uint32_t colour1 = 0, colour2 = 0;
  TonarchRowFn rowFn = nullptr;
  void* rowContext = nullptr;
  int32_t rows = 0;
  // Above 1: the rows write fresh pages, dealt spread over this many runs of them (TonarchRunRows).
  int32_t spreadRuns = 0;
  // The recursive blur of the plane the rows make (TonarchRunRowsBlurred).
  int32_t blurSlot = -1, blurRadius10 = 0, blurMode = 0, blurLanes = 0;
  // Runs of sTouch the parts fault in before the rows (TonarchRunRowsBlurred's touch).
  int32_t touchRuns = 0;
  const TonarchStep* steps = nullptr;
  int32_t stepCount = 0;
  int32_t done = 0, total = 0;
  int32_t parts = 1;
  int32_t lastPercent = -1;
  std::atomic<int32_t> abort{0};
} gPass;

int32_t sLastThreads = 1;

bool ArrayUsable(int32_t slot) {
  return slot >= 0 && slot < kArraySlotCount && GetArrayPointer(slot) && GetArrayDim(slot, 3) <= 2;
}

int32_t Values(int32_t ctl) { return gContext.valueCache[ctl]; }

// Part 0's progress, whenever its percentage moves (each report polls the
// window messages for a stop); an abort stops every part at its next row.
bool Report(int32_t part, int32_t current) {
  if (gPass.abort.load(std::memory_order_relaxed)) return false;
  if (part != 0) return true;
  const int32_t total = std::max(1, gPass.total);
  const int32_t percent = int32_t(int64_t(gPass.done + current) * 100 / total);
  if (percent == gPass.lastPercent) return true;
  gPass.lastPercent = percent;
  if (UpdateProgress(gPass.done + current, gPass.total)) {
    gPass.abort.store(1);
    gAbortWorkers.store(1);
    return false;
  }
  return true;
}

// The last part first returns the memory the render let go of since the last
// pass, and then takes its rows: the others never wait for it.
void LastPartReleases(int32_t part) {
  if (part == gPass.parts - 1 && part > 0) ReleaseDeferredArrays();
}

// The rounding and precision of the thread that launched the parts.
FpControl sLaunchFp;

DWORD WINAPI ThreadStart(void* parameter) {
  AdoptFpControl(sLaunchFp);
  auto* routine = reinterpret_cast<ThreadRoutine*>(parameter);
  const int32_t part = int32_t(reinterpret_cast<intptr_t>(routine[1]));
  LastPartReleases(part);
  routine[0](part);
  return 0;
}

ThreadRoutine sPoolWorker = nullptr;

// The pool's threads past the part count have nothing to do.
int32_t PoolPart(int32_t index) {
  if (index >= gPass.parts) return 1;
  LastPartReleases(index);
  return sPoolWorker(index);
}

// The next row (strip, tile) of `count` for a part from deal `deal`; count when none is left.
inline int32_t NextRow(int32_t deal, int32_t count) { return TakeShare(deal, count, 1); }

void LaunchParts(ThreadRoutine worker, int32_t multi, bool barrier);

// Runs worker on N parts; with barrier, the parts meet between their two passes.
void Launch(ThreadRoutine worker, int32_t multi, bool barrier) {
  if (gTonarchLaunchHook) gTonarchLaunchHook(0);
  LaunchParts(worker, multi, barrier);
  if (gTonarchLaunchHook) gTonarchLaunchHook(barrier ? 2 : 1);
}

void LaunchParts(ThreadRoutine worker, int32_t multi, bool barrier) {
  ResetShares();
  gPass.abort.store(0);
  gPass.lastPercent = -1;
  gAbortWorkers.store(0);
  int32_t n = 1;
  const bool pool = multi && RenderOnPool();
  if (pool) n = std::min(WorkerPoolSize(), kMaxParts);
  else if (multi) n = std::min(GetCpuCount(), kMaxParts);
  if (pool && n >= 2) {
    gPass.parts = n;
    sPoolWorker = worker;
    // The barrier counts the parts only, not the idle threads.
    const bool counters = barrier && AllocBarrierCounters(n);
    RunThreadedStep(PoolPart, multi, 0, true);
    if (counters) FreeBarrierCounters();
    sPoolWorker = nullptr;
    sLastThreads = n;
  } else if (n < 2) {
    gPass.parts = 1;
    sLastThreads = 1;
    ReleaseDeferredArrays();
    worker(0);
  } else {
    gPass.parts = n;
    const bool counters = barrier && AllocBarrierCounters(n);
    HANDLE handles[kMaxParts] = {};
    ThreadRoutine starts[kMaxParts][2] = {};
    int32_t started = 0;
    sLaunchFp = CaptureFpControl();
    for (int32_t p = 1; p < n; ++p) {
      starts[p][0] = worker;
      starts[p][1] = reinterpret_cast<ThreadRoutine>(intptr_t(p));
      handles[started] = CreateThread(nullptr, 0, ThreadStart, starts[p], 0, nullptr);
      if (!handles[started]) break;
      ++started;
    }
    if (started == n - 1) {
      worker(0);
      WaitForMultipleObjects(DWORD(started), handles, TRUE, INFINITE);
    } else {
      // A thread could not start: the parts that run stop, the whole pass runs here alone.
      gPass.abort.store(1);
      gAbortWorkers.store(1);
      if (started) WaitForMultipleObjects(DWORD(started), handles, TRUE, INFINITE);
      if (counters) FreeBarrierCounters();
      for (int32_t i = 0; i < started; ++i) CloseHandle(handles[i]);
      gPass.abort.store(0);
      gAbortWorkers.store(0);
      ResetShares();
      gPass.parts = 1;
      sLastThreads = 1;
      ReleaseDeferredArrays();
      worker(0);
      if (gPass.abort.load()) RequestAbort();
      return;
    }
    if (counters) FreeBarrierCounters();
    for (int32_t i = 0; i < started; ++i) CloseHandle(handles[i]);
    sLastThreads = n;
  }
  if (gPass.abort.load()) RequestAbort();
  gAbortWorkers.store(0);
}

template <typename T>
T* Plane(int32_t slot) {
  return slot >= 0 ? static_cast<T*>(GetArrayPointer(slot)) : nullptr;
}

// --- range-limited envelope ---------------------------------------------------------

template <typename T>
int32_t RangeParts(int32_t part) {
  const int32_t w = GetArrayDim(gPass.source, 0), h = GetArrayDim(gPass.source, 1);
  tonarch::RangeParams p;
  p.width = w, p.height = h;
  p.radius = gPass.radius / std::max(1, gContext.zoom);
  p.threshold = gPass.threshold;
  p.vary = gPass.vary != 0 && ArrayUsable(gPass.edges) && GetArrayDim(gPass.edges, 3) == int32_t(sizeof(T));
  const T* src = Plane<T>(gPass.source);
  const T* edges = p.vary ? Plane<T>(gPass.edges) : nullptr;
  T* rows = Plane<T>(gPass.rowArray);
  T* out = Plane<T>(gPass.result);
  tonarch::Scratch scratch;
  for (int32_t y; (y = NextRow(0, h)) < h;) {
    if (!Report(part, y)) return 0;
    tonarch::RangeRow(p, src, edges, rows, y, &scratch);
  }
  if (part == 0) gPass.done += h;
  ThreadBarrier(1, -1);
  if (gPass.abort.load()) return 0;
  // The column pass, row by row of its result (each output depends on its column alone).
  for (int32_t y; (y = NextRow(1, h)) < h;) {
    if (!Report(part, int32_t(int64_t(y) * w / std::max(1, h)))) return 0;
    tonarch::RangeColumnRow(p, rows, edges, out, y, &scratch);
  }
  return 1;
}

// --- sliding-window envelope ---------------------------------------------------------

// The blocks TonarchTouchArrays faults in, and their 2 MB runs one after another.
constexpr uintptr_t kTouchRun = uintptr_t(2) << 20, kTouchPage = 4096;
struct TouchBlocks {
  uintptr_t first[kArraySlotCount], end[kArraySlotCount];
  int32_t runStart[kArraySlotCount + 1];
  int32_t count = 0;
};
TouchBlocks sTouch;

// Adds the array's block to sTouch (emptied by setting count to 0), once.
void AddTouchBlock(int32_t slot) {
  TouchBlocks& t = sTouch;
  const uintptr_t first = reinterpret_cast<uintptr_t>(GetArrayPointer(slot));
  const int64_t bytes = ArrayByteCount(slot);
  if (t.count == 0) t.runStart[0] = 0;
  for (int32_t i = 0; i < t.count; ++i)
    if (t.first[i] == first) return;
  if (!first || bytes <= 0 || t.count >= kArraySlotCount) return;
  const int32_t runs = t.runStart[t.count];
  t.first[t.count] = first, t.end[t.count] = first + uintptr_t(bytes);
  t.runStart[t.count + 1] =
      runs + int32_t((((first + uintptr_t(bytes) - 1) & ~(kTouchRun - 1)) - (first & ~(kTouchRun - 1))) / kTouchRun + 1);
  ++t.count;
}

void TouchRun(int32_t run) {
  const TouchBlocks& t = sTouch;
  int32_t b = 0;
  while (b + 1 < t.count && t.runStart[b + 1] <= run) ++b;
  const uintptr_t base = (t.first[b] & ~(kTouchRun - 1)) + uintptr_t(run - t.runStart[b]) * kTouchRun;
  const uintptr_t from = std::max(base, t.first[b]), to = std::min(base + kTouchRun, t.end[b]);
  // A locked add of 0 writes the page without changing its byte (arrays may hold what a later pass reads).
  for (uintptr_t a = (from + kTouchPage - 1) & ~(kTouchPage - 1); a < to; a += kTouchPage)
    __atomic_fetch_add(reinterpret_cast<uint8_t*>(a), uint8_t(0), __ATOMIC_RELAXED);
}

// No progress: the runs are a sliver of the pass that follows.
int32_t TouchWorker(int32_t) {
  const int32_t runs = sTouch.runStart[sTouch.count];
  for (int32_t r; (r = NextRow(0, runs)) < runs;) {
    if (gPass.abort.load(std::memory_order_relaxed)) return 0;
    TouchRun(r);
  }
  return 1;
}

// Writes the first byte of each page that starts within [at, at + bytes).
void TouchPages(uint8_t* at, size_t bytes) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t first = (reinterpret_cast<uintptr_t>(at) + kPage - 1) & ~(kPage - 1);
  for (uintptr_t a = first; a < reinterpret_cast<uintptr_t>(at) + bytes; a += kPage)
    *reinterpret_cast<volatile uint8_t*>(a) = 0;
}

// The strips of the sliding pass's column walk over w samples: as many for
// every part, about kStripBytes of both planes a row, their edges on cache lines.
int32_t StripWidth(int32_t w, int32_t pixelBytes) {
  const int32_t parts = std::max(1, gPass.parts);
  const int64_t partBytes = int64_t(parts) * kStripBytes;
  const int64_t perPart = (int64_t(w) * pixelBytes + partBytes - 1) / partBytes;
  const int32_t unit = kStripLineBytes / pixelBytes;
  int32_t strip = int32_t((w + int64_t(parts) * perPart - 1) / (int64_t(parts) * perPart));
  return (strip + unit - 1) / unit * unit;
}

template <typename T>
int32_t RunningParts(int32_t part) {
  const int32_t w = GetArrayDim(gPass.source, 0), h = GetArrayDim(gPass.source, 1);
  const T* src = Plane<T>(gPass.source);
  T* rows = Plane<T>(gPass.rowArray);
  T* out = Plane<T>(gPass.result);
  tonarch::Scratch scratch;
  const size_t outRow = size_t(w) * 2 * sizeof(T);
  for (int32_t y; (y = NextRow(0, h)) < h;) {
    if (!Report(part, y)) return 0;
    tonarch::RunningRow(src, w, gPass.window, rows, y, &scratch);
    // The result's pages are first written here, each by the part of the row
    // its first byte lies in: the column pass writes every page from many
    // parts at once, and a fresh page faulted in there stalls all of them.
    // (A result made in place of the rows has had them written just now.)
    if (out != rows) TouchPages(reinterpret_cast<uint8_t*>(out) + size_t(y) * outRow, outRow);
  }
  if (part == 0) gPass.done += h;
  ThreadBarrier(1, -1);
  if (gPass.abort.load()) return 0;
  const int32_t kStrip = StripWidth(w, int32_t(2 * sizeof(T)));
  const int32_t strips = (w + kStrip - 1) / kStrip;
  for (int32_t s; (s = NextRow(1, strips)) < strips;) {
    if (!Report(part, s * kStrip)) return 0;
    tonarch::RunningColumns(rows, src, w, h, gPass.window, gPass.range, out, s * kStrip, std::min(w, (s + 1) * kStrip),
                            &scratch);
  }
  return 1;
}

// Rows of C each column strip of the fused pass has made so far: a part out of
// strips takes the next row group as soon as every strip is past it, instead
// of waiting at a barrier for the slowest strip (the parts run at uneven speed).
constexpr int32_t kTrackedStrips = 256;
std::atomic<int32_t> sStripRows[kTrackedStrips];

// Waits until every strip has made rows [0, end); false on an abort.
bool StripsReached(int32_t strips, int32_t end) {
  for (int32_t spins = 0;; ++spins) {
    int32_t s = 0;
    while (s < strips && sStripRows[s].load(std::memory_order_acquire) >= end) ++s;
    if (s == strips) return true;
    if (gPass.abort.load(std::memory_order_relaxed) || gAbortWorkers.load(std::memory_order_relaxed)) return false;
    if (spins < 64) YieldProcessor();
    else SwitchToThread();
  }
}

// The sliding envelope columns first, then its rows with the blur's row pass
// on each group as soon as it is made (the envelope is written and read once
// less), then the blur's column pass.
template <typename T>
int32_t RunningBlurredParts(int32_t part) {
  const int32_t w = GetArrayDim(gPass.source, 0), h = GetArrayDim(gPass.source, 1);
  const T* src = Plane<T>(gPass.source);
  T* columns = Plane<T>(gPass.rowArray);
  T* out = Plane<T>(gPass.result);
  tonarch::Scratch scratch;
  // The column walk writes every page from many parts at once, where a fresh
  // page faulted in stalls all of them: each is first written here, by 2 MB
  // runs (the result's too where it is not made in place of the columns).
  const int32_t runs = sTouch.runStart[sTouch.count];
  for (int32_t r; (r = NextRow(0, runs)) < runs;) {
    if (!Report(part, int32_t(int64_t(r) * h / 4 / std::max(1, runs)))) return 0;
    TouchRun(r);
  }
  const int32_t strip = StripWidth(w, int32_t(2 * sizeof(T)));
  const int32_t strips = (w + strip - 1) / strip;
  // Row y of C is read only where it is in place of row y of B, and strips
  // write nothing but C: rows every strip has made are ready for the row pass.
  const bool tracked = strips <= kTrackedStrips && gPass.parts > 1;
  if (part == 0)
    for (int32_t s = 0; s < strips && tracked; ++s) sStripRows[s].store(0, std::memory_order_relaxed);
  ThreadBarrier(1, -1);
  if (gPass.abort.load()) return 0;
  for (int32_t s; (s = NextRow(1, strips)) < strips;) {
    if (!Report(part, h / 4 + int32_t(int64_t(s) * strip * h / std::max(1, w)) * 3 / 4)) return 0;
    tonarch::RunningSourceColumns(src, w, h, gPass.window, columns, s * strip, std::min(w, (s + 1) * strip), &scratch,
                                  tracked ? &sStripRows[s] : nullptr);
  }
  if (part == 0) gPass.done += h;
  if (!tracked) ThreadBarrier(2, -1);
  if (gPass.abort.load()) return 0;
  const IirBlurParamsRecord blur{gPass.blurSlot, gPass.blurRadius10, gPass.blurMode, std::max(1, gPass.parts)};
  {
    IirRowGroups groups(blur, gPass.blurLanes);
    const int32_t per = groups.Rows(), count = groups.Groups();
    for (int32_t g; (g = NextRow(2, count)) < count;) {
      const int32_t end = int32_t(std::min<int64_t>(h, (int64_t(g) + 1) * per));
      if (tracked && !StripsReached(strips, end)) return 0;
      for (int32_t y = g * per; y < end; ++y) {
        if (!Report(part, y)) return 0;
        tonarch::RunningRowOfColumns(columns, src, w, gPass.window, gPass.range, out, y, &scratch);
      }
      groups.Blur(g);
    }
  }
  if (part == 0) gPass.done += h + w;
  ThreadBarrier(3, -1);
  if (gPass.abort.load()) return 0;
  BlurIIRPass(blur, part, false, 3);
  return 1;
}

int32_t RunningBlurredWorker(int32_t part) {
  return GetArrayDim(gPass.source, 3) == 2 ? RunningBlurredParts<uint16_t>(part) : RunningBlurredParts<uint8_t>(part);
}

// --- mix ------------------------------------------------------------------------------

// The mix's settings and planes from the pass record: absent or misshapen result planes count as absent.
struct MixPlanes {
  tonarch::MixParams p;
  const void *L = nullptr, *D = nullptr, *A = nullptr, *E = nullptr;
  const uint16_t* Lc = nullptr;
  int32_t w = 0, h = 0;
};

template <typename T>
MixPlanes MixPlanesOf() {
  MixPlanes m;
  const int32_t w = GetArrayDim(gPass.luminance, 0), h = GetArrayDim(gPass.luminance, 1);
  tonarch::MixParams& p = m.p;
  p.mode = Values(kTrMode);
  p.share[0] = Values(kTrMixDynamic), p.share[1] = Values(kTrMixAdaptive), p.share[2] = Values(kTrMixLocal);
  p.method[0] = Values(kTrMixDynamicMethod), p.method[1] = Values(kTrMixAdaptiveMethod), p.method[2] = Values(kTrMixLocalMethod);
  p.intensity[0] = Values(kTrDynIntensity), p.intensity[1] = Values(kTrAdaIntensity), p.intensity[2] = Values(kTrLocIntensity);
  p.maximum = sizeof(T) == 2 ? 32768 : 255;
  p.edges = gPass.edgesFlag != 0 && ArrayUsable(gPass.edges);
  auto same = [&](int32_t slot, int32_t bytes) {
    return ArrayUsable(slot) && GetArrayDim(slot, 0) == w && GetArrayDim(slot, 1) == h && GetArrayDim(slot, 3) == bytes;
  };
  m.w = w, m.h = h;
  m.L = Plane<T>(gPass.luminance);
  m.D = same(gPass.dynamic, int32_t(sizeof(T))) ? Plane<T>(gPass.dynamic) : nullptr;
  m.A = same(gPass.adaptive, int32_t(sizeof(T))) ? Plane<T>(gPass.adaptive) : nullptr;
  m.Lc = same(gPass.local, 2) ? Plane<uint16_t>(gPass.local) : nullptr;
  m.E = p.edges && same(gPass.edges, int32_t(sizeof(T))) ? Plane<T>(gPass.edges) : nullptr;
  return m;
}

template <typename T>
void MixRowOf(const MixPlanes& m, int32_t y, T* out) {
  const size_t off = size_t(y) * size_t(m.w);
  auto at = [off](const void* plane) { return plane ? static_cast<const T*>(plane) + off : nullptr; };
  tonarch::MixRow(m.p, at(m.L), at(m.D), at(m.A), m.Lc ? m.Lc + off : nullptr, at(m.E), out, m.w);
}

// One count a part, each zeroed by its part: only the parts that run touch theirs.
std::unique_ptr<uint32_t[]> sPartCounts;

template <typename T>
int32_t MixParts(int32_t part) {
  const MixPlanes m = MixPlanesOf<T>();
  T* O = Plane<T>(gPass.output);
  // Counted while the row is still in the cache: no second sweep of the mixed plane.
  uint32_t* counts = gPass.counts ? sPartCounts.get() + size_t(part) * size_t(gPass.bins) : nullptr;
  const uint32_t bins = uint32_t(gPass.bins);
  if (counts) std::fill(counts, counts + bins, 0u);
  for (int32_t y; (y = NextRow(0, m.h)) < m.h;) {
    if (!Report(part, y)) return 0;
    T* row = O + size_t(y) * size_t(m.w);
    MixRowOf(m, y, row);
    if (counts)
      for (int32_t x = 0; x < m.w; ++x)
        if (row[x] < bins) ++counts[row[x]];
  }
  return 1;
}

// --- apply ------------------------------------------------------------------------------

tonarch::ApplyParams sApply;
// The composed luminance steps of the apply pass (sApply.tone).
std::vector<int32_t> sTone;

int32_t EffectParts(int32_t part) {
  const FilterContext& c = gContext;
  const int32_t x0 = c.renderLeft, x1 = c.renderRight, y0 = c.renderTop, y1 = c.renderBottom;
  const int32_t w = x1 - x0, h = y1 - y0;
  const int32_t zoom = std::max(1, c.zoom);
  const bool sixteen = GetArrayDim(gPass.luminance, 3) == 2;
  const void* Y = GetArrayPointer(gPass.luminance);
  const int32_t yw = GetArrayDim(gPass.luminance, 0), yh = GetArrayDim(gPass.luminance, 1);
  PixelGetFn get = c.accessors.getInput;
  PixelSetFn set = c.accessors.setOutput;
  if (!get || !set || !Y) return 0;
  const int32_t split = Values(kTrSplitView), multiple = Values(kTrMultiple);
  const bool dialog = c.dialogShown != 0;
  const bool multi = dialog && multiple != 0 && split >= 2 && split <= 5;
  int32_t ox = int32_t(c.product.reals[kTrFocusX] / zoom), oy = int32_t(c.product.reals[kTrFocusY] / zoom);
  if (multiple) ox = oy = 0;
  int32_t ex0 = x0, ex1 = x1, ey0 = y0, ey1 = y1;
  if (dialog) {
    if (split == 2) ex0 = ox + w / 2 + x0;
    if (split == 3) ex1 = ox + w / 2 + x0;
    if (split == 4) ey0 = oy + h / 2 + y0;
    if (split == 5) ey1 = oy + h / 2 + y0;
  }
  const int32_t planes = std::max(1, c.planes), used = planes >= 3 ? 3 : 1, bytes = sixteen ? 2 : 1;
  // The input straight from memory where the reader would find the row's
  // pixels side by side (its first and last one stride per pixel apart).
  const bool plainReader = !multi && get == (sixteen ? GetInputPixel16 : GetInputPixel8);
  const ptrdiff_t stride = ptrdiff_t(c.sourcePlanes) * bytes;
  // The output straight into memory where the writer would put the row's pixels.
  const bool plainWriter = !multi && planes >= 3 && set == (sixteen ? SetOutputPixel16 : SetOutputPixel8);
  const ptrdiff_t outStride = ptrdiff_t(c.targetPlanes) * bytes;
  // Mixed here, the luminance row the pixels read (one row for each output row) lives in mixed.
  const bool mixHere = gPass.mixInApply;
  MixPlanes planesToMix;
  if (mixHere) planesToMix = sixteen ? MixPlanesOf<uint16_t>() : MixPlanesOf<uint8_t>();
  std::vector<uint16_t> mixed(mixHere ? size_t(yw) : 0);
  int32_t mixedRow = -1;
  auto mixRow = [&](int32_t ly) {
    if (ly == mixedRow) return;
    if (sixteen) MixRowOf(planesToMix, ly, mixed.data());
    else MixRowOf(planesToMix, ly, reinterpret_cast<uint8_t*>(mixed.data()));
    mixedRow = ly;
  };
  // A row read and written in memory goes through the row kernel in one call.
  const size_t rowPixels = plainReader && plainWriter ? size_t(w) : 0;
  std::vector<int32_t> rowV(rowPixels), rowIn(rowPixels * 3), rowOut(rowPixels * 3);
  std::vector<int32_t> rowMask(gPass.hostMask ? rowPixels : 0);
  for (int32_t row; (row = NextRow(0, h)) < h;) {
    const int32_t y = y0 + row;
    if (!Report(part, row)) return 0;
    const uint8_t* first = plainReader ? InputRowSpan(x0, x1 - 1, y, bytes, used) : nullptr;
    uint8_t* target = plainWriter ? OutputRowSpan(x0, x1 - 1, y, bytes, 3) : nullptr;
    if (first && target && rowPixels) {
      // Outside the filtered part nothing is written (no multiple view here).
      const int32_t xa = std::max(x0, ex0), xb = std::min(x1, ex1);
      if (y < ey0 || y >= ey1 || xa >= xb) continue;
      const int32_t n = xb - xa, ly = std::clamp(y - y0, 0, yh - 1);
      int32_t* v = rowV.data();
      if (mixHere) {
        mixRow(ly);
        for (int32_t i = 0; i < n; ++i) {
          const size_t lx = size_t(std::clamp(xa + i - x0, 0, yw - 1));
          v[i] = sixteen ? int32_t(mixed[lx]) : int32_t(reinterpret_cast<const uint8_t*>(mixed.data())[lx]);
        }
      } else if (sixteen) {
        const uint16_t* line = static_cast<const uint16_t*>(Y) + size_t(ly) * size_t(yw);
        for (int32_t i = 0; i < n; ++i) v[i] = line[std::clamp(xa + i - x0, 0, yw - 1)];
      } else {
        const uint8_t* line = static_cast<const uint8_t*>(Y) + size_t(ly) * size_t(yw);
        for (int32_t i = 0; i < n; ++i) v[i] = line[std::clamp(xa + i - x0, 0, yw - 1)];
      }
      int32_t* in = rowIn.data();
      const uint8_t* at = first + ptrdiff_t(xa - x0) * stride;
      if (sixteen && used == 3) {
        // Sample by sample, not through an array on the stack: the processor
        // would wait on its stores before every load of them.
        for (int32_t i = 0; i < n; ++i, at += stride) {
          uint16_t r, g, b;
          std::memcpy(&r, at, 2), std::memcpy(&g, at + 2, 2), std::memcpy(&b, at + 4, 2);
          in[3 * i] = r, in[3 * i + 1] = g, in[3 * i + 2] = b;
        }
      } else if (sixteen) {
        for (int32_t i = 0; i < n; ++i, at += stride) {
          uint16_t s;
          std::memcpy(&s, at, 2);
          in[3 * i] = in[3 * i + 1] = in[3 * i + 2] = s;
        }
      } else {
        for (int32_t i = 0; i < n; ++i, at += stride)
          for (int32_t ch = 0; ch < 3; ++ch) in[3 * i + ch] = at[used == 3 ? ch : 0];
      }
      int32_t* mask = gPass.hostMask ? rowMask.data() : nullptr;
      if (mask)
        for (int32_t i = 0; i < n; ++i) mask[i] = GetMaskPixel(xa + i, y);
      int32_t* out = rowOut.data();
      tonarch::ApplyRow(sApply, v, in, mask, out, n);
      // As the writer stores them: clamped to the depth's full range.
      uint8_t* to = target + ptrdiff_t(xa - x0) * outStride;
      if (sixteen) {
        for (int32_t i = 0; i < n; ++i, to += outStride) {
          const uint16_t r = uint16_t(std::clamp(out[3 * i], 0, 32768)), g = uint16_t(std::clamp(out[3 * i + 1], 0, 32768)),
                         b = uint16_t(std::clamp(out[3 * i + 2], 0, 32768));
          std::memcpy(to, &r, 2), std::memcpy(to + 2, &g, 2), std::memcpy(to + 4, &b, 2);
        }
      } else {
        for (int32_t i = 0; i < n; ++i, to += outStride)
          for (int32_t ch = 0; ch < 3; ++ch) to[ch] = uint8_t(std::clamp(out[3 * i + ch], 0, 255));
      }
      continue;
    }
    for (int32_t x = x0; x < x1; ++x) {
      int32_t sx = x, sy = y;
      if (multi) {
        if (split >= 4) sy = int32_t((c.product.reals[kTrFocusY] - y0) / (2.0 * zoom)) + y0 + (y - y0) % std::max(1, h / 2);
        else sx = int32_t((c.product.reals[kTrFocusX] - x0) / (2.0 * zoom)) + x0 + (x - x0) % std::max(1, w / 2);
        sx = std::clamp(sx, x0, x1 - 1);
        sy = std::clamp(sy, y0, y1 - 1);
      }
      const bool inside = x >= ex0 && x < ex1 && y >= ey0 && y < ey1;
      if (!inside) {
        if (multi)
          for (int32_t ch = 0; ch < std::min(planes, 3); ++ch) set(x, y, ch, get(sx, sy, ch));
        continue;
      }
      int32_t in[3];
      if (first) {
        const uint8_t* at = first + ptrdiff_t(x - x0) * stride;
        if (sixteen) {
          uint16_t s[3] = {};
          std::memcpy(s, at, size_t(used) * 2);
          for (int32_t ch = 0; ch < 3; ++ch) in[ch] = s[used == 3 ? ch : 0];
        } else {
          for (int32_t ch = 0; ch < 3; ++ch) in[ch] = at[used == 3 ? ch : 0];
        }
      } else {
        for (int32_t ch = 0; ch < 3; ++ch) in[ch] = get(sx, sy, planes >= 3 ? ch : 0);
      }
      const int32_t lx = std::clamp(sx - x0, 0, yw - 1), ly = std::clamp(sy - y0, 0, yh - 1);
      int32_t v;
      if (mixHere) {
        mixRow(ly);
        v = sixteen ? int32_t(mixed[size_t(lx)]) : int32_t(reinterpret_cast<const uint8_t*>(mixed.data())[lx]);
      } else {
        const size_t at = size_t(ly) * size_t(yw) + size_t(lx);
        v = sixteen ? int32_t(static_cast<const uint16_t*>(Y)[at]) : int32_t(static_cast<const uint8_t*>(Y)[at]);
      }
      const int32_t mask = gPass.hostMask ? GetMaskPixel(x, y) : 255;
      int32_t out[3];
      tonarch::ApplyPixel(sApply, v, in, mask, out);
      if (target) {
        // As the writer stores them: clamped to the depth's full range.
        uint8_t* at = target + ptrdiff_t(x - x0) * outStride;
        if (sixteen) {
          const uint16_t s[3] = {uint16_t(std::clamp(out[0], 0, 32768)), uint16_t(std::clamp(out[1], 0, 32768)),
                                 uint16_t(std::clamp(out[2], 0, 32768))};
          std::memcpy(at, s, sizeof s);
        } else {
          for (int32_t ch = 0; ch < 3; ++ch) at[ch] = uint8_t(std::clamp(out[ch], 0, 255));
        }
      } else if (planes >= 3)
        for (int32_t ch = 0; ch < 3; ++ch) set(x, y, ch, out[ch]);
      else
        set(x, y, 0, out[1]);
    }
  }
  return 1;
}

}  // namespace

const char* (*gTonarchDynamicText)(int32_t id) = nullptr;
void (*gTonarchLaunchHook)(int32_t event) = nullptr;

int32_t TonarchLastThreadCount() { return sLastThreads; }

int32_t TonarchRangeMinMaxWorker(int32_t part) {
  return GetArrayDim(gPass.source, 3) == 2 ? RangeParts<uint16_t>(part) : RangeParts<uint8_t>(part);
}
int32_t TonarchRunningMinMaxWorker(int32_t part) {
  return GetArrayDim(gPass.source, 3) == 2 ? RunningParts<uint16_t>(part) : RunningParts<uint8_t>(part);
}
int32_t TonarchMixWorker(int32_t part) {
  return GetArrayDim(gPass.luminance, 3) == 2 ? MixParts<uint16_t>(part) : MixParts<uint8_t>(part);
}
int32_t TonarchEffectWorker(int32_t part) { return EffectParts(part); }

namespace {
// Runs of 2 MB in freshBytes, at most rows.
int32_t SpreadRuns(int64_t freshBytes, int32_t rows) {
  return int32_t(std::clamp<int64_t>((freshBytes + int64_t(kTouchRun) - 1) / int64_t(kTouchRun), 0, rows));
}

// Deal k of runs x per: item k / runs of run k % runs (past the items for some k).
inline int32_t SpreadItem(int32_t k, int32_t runs, int32_t per) { return (k % runs) * per + k / runs; }

// fn(y) on the rows of deal `deal` the part takes, each counting span rows of
// progress; false on a stop. With runs above 1 on several parts, deal k takes
// row k / runs of run k % runs: the rows in work at once lie in runs of their
// own, and their first writes of fresh pages do not queue on one page table.
template <typename F>
bool DealRows(int32_t part, int32_t deal, int32_t rows, int32_t runs, int32_t span, F&& fn) {
  if (runs < 2 || gPass.parts < 2) {
    for (int32_t y; (y = NextRow(deal, rows)) < rows;) {
      if (!Report(part, y * span)) return false;
      fn(y);
    }
    return true;
  }
  const int32_t per = (rows + runs - 1) / runs, count = runs * per;
  for (int32_t k; (k = NextRow(deal, count)) < count;) {
    const int32_t y = SpreadItem(k, runs, per);
    if (y >= rows) continue;
    if (!Report(part, int32_t(int64_t(k) * rows / count) * span)) return false;
    fn(y);
  }
  return true;
}

int32_t RowsWorker(int32_t part) {
  return DealRows(part, 0, gPass.rows, gPass.spreadRuns, 1, [](int32_t y) { gPass.rowFn(y, gPass.rowContext); }) ? 1
                                                                                                                 : 0;
}
// The steps in one launch: under Wine waking the threads again costs more
// than the parts' wait at a barrier.
int32_t StepsWorker(int32_t part) {
  int32_t meeting = 0;
  for (int32_t k = 0; k < gPass.stepCount; ++k) {
    const TonarchStep& step = gPass.steps[k];
    const int32_t rows = std::max(0, step.rows), span = std::max(1, step.span);
    if (!DealRows(part, k, rows, SpreadRuns(step.freshBytes, rows), span,
                  [&step](int32_t y) { step.fn(y, gPass.rowContext); }))
      return 0;
    if (k + 1 == gPass.stepCount) break;
    ThreadBarrier(++meeting, -1);
    if (gPass.abort.load()) return 0;
    if (!step.after) continue;
    if (part == 0) step.after(gPass.rowContext);
    ThreadBarrier(++meeting, -1);
    if (gPass.abort.load()) return 0;
  }
  return 1;
}
}  // namespace

bool TonarchRunSteps(const TonarchStep* steps, int32_t count, void* context, int32_t multi, int32_t done,
                     int32_t total) {
  if (!steps || count < 1 || count > kShareDeals) return true;
  for (int32_t k = 0; k < count; ++k)
    if (!steps[k].fn) return true;
  gPass.steps = steps, gPass.stepCount = count, gPass.rowContext = context;
  gPass.done = done, gPass.total = total;
  Launch(StepsWorker, multi, count > 1);
  gPass.steps = nullptr, gPass.stepCount = 0;
  return !gPass.abort.load();
}

bool TonarchRunRowsThen(TonarchRowFn first, int32_t firstRows, void (*between)(void*), TonarchRowFn second,
                        int32_t secondRows, void* context, int32_t multi, int32_t done, int32_t total,
                        int32_t secondSpan) {
  if (!first || !second) return true;
  const TonarchStep steps[2] = {{first, firstRows, between, 1}, {second, secondRows, nullptr, secondSpan}};
  return TonarchRunSteps(steps, 2, context, multi, done, total);
}

namespace {
// sTouch of the arrays `slots` large enough to fault in by runs: the count of its runs.
int32_t TouchBlocksOf(const int32_t* slots, int32_t count) {
  constexpr int64_t kLeast = int64_t(4) << 20;
  sTouch.count = 0;
  sTouch.runStart[0] = 0;
  for (int32_t i = 0; i < count; ++i)
    if (ArrayUsable(slots[i]) && ArrayByteCount(slots[i]) >= kLeast) AddTouchBlock(slots[i]);
  return sTouch.runStart[sTouch.count];
}
}  // namespace

void TonarchTouchArrays(const int32_t* slots, int32_t count, int32_t multi) {
  if (!multi || !slots) return;
  if (TouchBlocksOf(slots, count) > 0) Launch(TouchWorker, multi, false);
}

bool TonarchRunRows(TonarchRowFn fn, void* context, int32_t rows, int32_t multi, int32_t done, int32_t total,
                    int64_t freshBytes) {
  if (!fn || rows < 1) return true;
  gPass.rowFn = fn, gPass.rowContext = context, gPass.rows = rows;
  gPass.done = done, gPass.total = total;
  gPass.spreadRuns = SpreadRuns(freshBytes, rows);
  Launch(RowsWorker, multi, false);
  gPass.spreadRuns = 0;
  return !gPass.abort.load();
}

namespace {
// Each group of the blur's rows is made and blurred at once, while it is in
// the cache; after the barrier the blur's column blocks as the parts ask.
int32_t RowsBlurredWorker(int32_t part) {
  const IirBlurParamsRecord blur{gPass.blurSlot, gPass.blurRadius10, gPass.blurMode, std::max(1, gPass.parts)};
  if (gPass.touchRuns > 0) {
    for (int32_t r; (r = NextRow(2, gPass.touchRuns)) < gPass.touchRuns;) {
      if (gPass.abort.load(std::memory_order_relaxed)) return 0;
      TouchRun(r);
    }
    ThreadBarrier(1, -1);
    if (gPass.abort.load()) return 0;
  }
  {
    IirRowGroups groups(blur, gPass.blurLanes);
    const int32_t per = groups.Rows(), count = groups.Groups();
    // Groups spread over the runs of the fresh plane the rows write, as DealRows does.
    const int32_t runs = gPass.parts > 1 ? std::clamp(gPass.spreadRuns, 1, std::max(1, count)) : 1;
    const int32_t inRun = (count + runs - 1) / runs, deals = runs * inRun;
    for (int32_t k; (k = NextRow(0, deals)) < deals;) {
      const int32_t g = SpreadItem(k, runs, inRun);
      if (g >= count) continue;
      const int32_t end = int32_t(std::min<int64_t>(gPass.rows, (int64_t(g) + 1) * per));
      // Progress by deals: spread groups would move it back and forth.
      const int32_t at = runs > 1 ? int32_t(int64_t(k) * gPass.rows / deals) : -1;
      for (int32_t y = g * per; y < end; ++y) {
        if (!Report(part, at < 0 ? y : at)) return 0;
        gPass.rowFn(y, gPass.rowContext);
      }
      groups.Blur(g);
    }
  }
  // Barrier steps rise within a launch.
  ThreadBarrier(gPass.touchRuns > 0 ? 2 : 1, -1);
  if (gPass.abort.load()) return 0;
  BlurIIRPass(blur, part, false, 1);
  return 1;
}
}  // namespace

bool TonarchRunRowsBlurred(TonarchRowFn fn, void* context, int32_t slot, int32_t radius10, int32_t mode, int32_t lanes,
                           int32_t multi, int32_t done, int32_t total, const int32_t* touch, int32_t touchCount,
                           int64_t freshBytes) {
  if (!fn) return true;
  const int32_t rows = ArrayUsable(slot) ? GetArrayDim(slot, 1) : 0;
  const int32_t r10 = radius10 < 0 ? -radius10 : radius10;
  const IirBlurParamsRecord blur{slot, r10, mode, 1};
  // Where the blur walks its rows otherwise (or there is none), the passes apart.
  int32_t groups = 0;
  if (rows >= 1 && r10 != 0 && GetArrayDim(slot, 2) == 1) {
    const IirRowGroups probe(blur, lanes);
    groups = probe.Rows() > 0 ? probe.Groups() : 0;
  }
  if (groups < 1) {
    TonarchTouchArrays(touch, touchCount, multi);
    if (!TonarchRunRows(fn, context, rows, multi, done, total, freshBytes)) return false;
    GaussianBlurArrayIIR(slot, radius10, multi, mode);
    return true;
  }
  IirBlurParams = blur;
  gPass.rowFn = fn, gPass.rowContext = context, gPass.rows = rows;
  gPass.blurSlot = slot, gPass.blurRadius10 = r10, gPass.blurMode = mode, gPass.blurLanes = lanes;
  gPass.done = done, gPass.total = total;
  gPass.touchRuns = multi && touch ? TouchBlocksOf(touch, touchCount) : 0;
  gPass.spreadRuns = SpreadRuns(freshBytes, groups);
  Launch(RowsBlurredWorker, multi, true);
  gPass.blurSlot = -1, gPass.touchRuns = 0, gPass.spreadRuns = 0;
  return !gPass.abort.load();
}

namespace {
// Rows a part makes before it blurs them: 16 rows of the 6000-wide 16-bit
// plane and the Sobel pass's source rows stay within a processor's own cache.
constexpr int32_t kKernelGroupRows = 16;

// Column pieces of the kernel blur's column pass for each part, dealt as the
// parts ask: a share fixed per part leaves the faster parts idle (up to a
// third of the pass on 8 threads) while the slowest finishes.
constexpr int32_t kKernelPiecesPerPart = 3;

// The kernel blur's column pass as pieces the parts take from deal `deal`.
// A column's values do not depend on the split.
void KernelColumnPieces(const KernelBlurParamsRecord& blur, int32_t deal) {
  const int32_t pieces = gPass.parts > 1 ? gPass.parts * kKernelPiecesPerPart : 1;
  const KernelBlurParamsRecord columns{blur.slot, blur.radius10, blur.trim, pieces};
  for (int32_t q; (q = NextRow(deal, pieces)) < pieces;) BlurKernelColumns(columns, q);
}

// Each group of the kernel blur's rows is made and blurred at once, while it
// is in the cache; after the barrier the parts take the column pieces.
int32_t RowsKernelBlurredWorker(int32_t part) {
  const KernelBlurParamsRecord blur{gPass.blurSlot, gPass.blurRadius10, gPass.blurMode, std::max(1, gPass.parts)};
  {
    KernelRowGroups groups(blur, kKernelGroupRows);
    const int32_t per = groups.Rows(), count = groups.Groups();
    for (int32_t g; (g = NextRow(0, count)) < count;) {
      const int32_t end = int32_t(std::min<int64_t>(gPass.rows, (int64_t(g) + 1) * per));
      for (int32_t y = g * per; y < end; ++y) gPass.rowFn(y, gPass.rowContext);
      groups.Blur(g);
    }
  }
  ThreadBarrier(1, -1);
  KernelColumnPieces(blur, 1);
  return 1;
}

// The edge map's views while TonarchEdgesBlurred runs.
FieldView sEdgeSource, sEdgeMap;

// Row y of the edge map as SobelEdgeThreads leaves it (its ring filled): the
// outer rows take their inner neighbour's edges, the outer columns their
// neighbour's value.
void EdgeRow(int32_t y, void*) {
  const FieldView& src = sEdgeSource;
  const int32_t w = sEdgeMap.xSize, h = sEdgeMap.ySize, bytes = sEdgeMap.elementBytes;
  uint8_t* row = static_cast<uint8_t*>(sEdgeMap.data) + size_t(y) * w * bytes;
  if (w < 3 || h < 3) {
    std::memset(row, 0, size_t(w) * bytes);
    return;
  }
  // Views of three rows whose middle one is made.
  const int32_t from = std::clamp(y, 1, h - 2);
  FieldView three = src, out = sEdgeMap;
  three.data = static_cast<uint8_t*>(src.data) + size_t(from - 1) * w * src.elementBytes;
  three.ySize = out.ySize = 3;
  std::vector<uint8_t> ring;
  if (from == y) {
    out.data = row - size_t(w) * bytes;
  } else {
    ring.resize(size_t(3) * w * bytes);
    out.data = ring.data();
  }
  SobelRows(three, out, 0, 0, 0, 0, 0, 0, 1);
  if (from != y) std::memcpy(row, ring.data() + size_t(w) * bytes, size_t(w) * bytes);
  if (bytes == 1) {
    row[0] = row[1], row[w - 1] = row[w - 2];
  } else {
    uint16_t* r = reinterpret_cast<uint16_t*>(row);
    r[0] = r[1], r[w - 1] = r[w - 2];
  }
}
}  // namespace

bool TonarchRunRowsKernelBlurred(TonarchRowFn fn, void* context, int32_t slot, int32_t radius10, int32_t trim,
                                 int32_t multi) {
  if (!fn || !ArrayUsable(slot)) return false;
  gPass.rowFn = fn, gPass.rowContext = context, gPass.rows = GetArrayDim(slot, 1);
  gPass.blurSlot = slot, gPass.blurRadius10 = radius10, gPass.blurMode = trim;
  gPass.done = 0, gPass.total = 0;
  Launch(RowsKernelBlurredWorker, multi, true);
  gPass.blurSlot = -1;
  return true;
}

namespace {
// The row walk covers one-plane maps of the source's storage alone; others go the two passes apart.
bool EdgeRowsUsable(int32_t source, int32_t destination, const FieldView& src, const FieldView& dst) {
  return ArrayUsable(source) && ArrayUsable(destination) && source != destination && src.planes == 1 &&
         dst.planes == 1 && src.xSize == dst.xSize && src.ySize == dst.ySize;
}

// The first step's items; then each group of the edge map's rows made and
// blurred right after the second step's rows of that group (on the same part,
// so the map may take the memory those rows read); then the column pieces.
int32_t RowsThenEdgeRowsWorker(int32_t part) {
  const KernelBlurParamsRecord blur{gPass.blurSlot, gPass.blurRadius10, gPass.blurMode, std::max(1, gPass.parts)};
  const TonarchStep &first = gPass.steps[0], &second = gPass.steps[1];
  void* const context = gPass.rowContext;
  if (!DealRows(part, 0, std::max(0, first.rows), 0, 1, [&first, context](int32_t i) { first.fn(i, context); }))
    return 0;
  ThreadBarrier(1, -1);
  if (gPass.abort.load()) return 0;
  {
    KernelRowGroups groups(blur, kKernelGroupRows);
    const int32_t per = groups.Rows(), count = groups.Groups(), rows = GetArrayDim(blur.slot, 1);
    for (int32_t g; (g = NextRow(1, count)) < count;) {
      const int32_t end = int32_t(std::min<int64_t>(rows, (int64_t(g) + 1) * per));
      for (int32_t y = g * per; y < end; ++y) {
        if (!Report(part, y)) return 0;
        second.fn(y, context);
      }
      for (int32_t y = g * per; y < end; ++y) EdgeRow(y, nullptr);
      groups.Blur(g);
    }
  }
  ThreadBarrier(2, -1);
  if (gPass.abort.load()) return 0;
  KernelColumnPieces(blur, 2);
  return 1;
}
}  // namespace

int32_t TonarchRunRowsThenEdgeRows(TonarchRowFn first, int32_t firstRows, TonarchRowFn second, void* context,
                                   int32_t source, int32_t destination, int32_t radius10, int32_t multi, int32_t done,
                                   int32_t total) {
  const FieldView src = ArrayFieldView(source), dst = ArrayFieldView(destination);
  if (!first || !second || !EdgeRowsUsable(source, destination, src, dst) ||
      KernelRowGroups(KernelBlurParamsRecord{destination, radius10, 1, 1}, kKernelGroupRows).Groups() < 1)
    return -1;
  sEdgeSource = src, sEdgeMap = dst;
  const TonarchStep steps[2] = {{first, firstRows, nullptr, 1}, {second, dst.ySize, nullptr, 1}};
  gPass.steps = steps, gPass.stepCount = 2, gPass.rowContext = context;
  gPass.blurSlot = destination, gPass.blurRadius10 = radius10, gPass.blurMode = 1;
  gPass.done = done, gPass.total = total;
  Launch(RowsThenEdgeRowsWorker, multi, true);
  gPass.steps = nullptr, gPass.stepCount = 0, gPass.blurSlot = -1;
  sEdgeSource = sEdgeMap = FieldView{};
  return gPass.abort.load() ? 0 : 1;
}

void TonarchEdgesBlurred(int32_t source, int32_t destination, int32_t radius10, int32_t multi) {
  const FieldView src = ArrayFieldView(source), dst = ArrayFieldView(destination);
  const bool rows = EdgeRowsUsable(source, destination, src, dst);
  if (!rows) {
    SobelEdgeThreads(source, destination, 0, 0, 0, 0, 0, multi);
    GaussianBlurArray(destination, radius10, 1, multi);
    return;
  }
  sEdgeSource = src, sEdgeMap = dst;
  TonarchRunRowsKernelBlurred(EdgeRow, nullptr, destination, radius10, 1, multi);
  sEdgeSource = sEdgeMap = FieldView{};
}

namespace {
// The envelope arrays: a one-plane source and two two-plane arrays of its size and element.
bool EnvelopeArrays(int32_t source, int32_t rowArray, int32_t result) {
  if (!ArrayUsable(source) || !ArrayUsable(rowArray) || !ArrayUsable(result)) return false;
  for (const int32_t a : {rowArray, result})
    if (GetArrayDim(a, 0) != GetArrayDim(source, 0) || GetArrayDim(a, 1) != GetArrayDim(source, 1) ||
        GetArrayDim(a, 2) < 2 || GetArrayDim(a, 3) != GetArrayDim(source, 3))
      return false;
  return true;
}
}  // namespace

int32_t TonarchRunRangeMinMax(int32_t source, int32_t rowArray, int32_t result, int32_t edges, int32_t radius,
                              int32_t range, int32_t vary, int32_t multi, int32_t done, int32_t total) {
  if (!EnvelopeArrays(source, rowArray, result)) return 0;
  const int32_t k = GetArrayDim(source, 3) == 2 ? 128 : 1;
  gPass.source = source, gPass.rowArray = rowArray, gPass.result = result, gPass.edges = edges;
  gPass.radius = radius, gPass.threshold = range * k, gPass.vary = vary;
  gPass.done = done, gPass.total = total;
  Launch(TonarchRangeMinMaxWorker, multi, true);
  return 1;
}

int32_t TonarchRunRunningMinMax(int32_t source, int32_t rowArray, int32_t result, int32_t window, int32_t range,
                                int32_t multi, int32_t done, int32_t total) {
  if (!EnvelopeArrays(source, rowArray, result)) return 0;
  gPass.source = source, gPass.rowArray = rowArray, gPass.result = result;
  gPass.window = std::max(1, window), gPass.range = std::clamp(range, 1, 100);
  gPass.done = done, gPass.total = total;
  Launch(TonarchRunningMinMaxWorker, multi, true);
  return 1;
}

int32_t TonarchRunRunningMinMaxBlurred(int32_t source, int32_t rowArray, int32_t result, int32_t window,
                                       int32_t range, int32_t radius10, int32_t lanes, int32_t multi, int32_t done,
                                       int32_t total) {
  if (!EnvelopeArrays(source, rowArray, result)) return 0;
  const IirBlurParamsRecord blur{result, radius10, 1, 1};
  // Where the blur walks its rows otherwise (or there is none), the passes apart.
  if (radius10 <= 0 || GetArrayDim(result, 2) != 2 || IirRowGroups(blur, lanes).Rows() <= 0) {
    TonarchRunRunningMinMax(source, rowArray, result, window, range, multi, done, total);
    if (!gPass.abort.load()) GaussianBlurArrayIIR(result, radius10, multi, 1);
    return 1;
  }
  IirBlurParams = blur;
  sTouch.count = 0;
  AddTouchBlock(rowArray), AddTouchBlock(result);
  gPass.source = source, gPass.rowArray = rowArray, gPass.result = result;
  gPass.window = std::max(1, window), gPass.range = std::clamp(range, 1, 100);
  gPass.blurSlot = result, gPass.blurRadius10 = radius10, gPass.blurMode = 1, gPass.blurLanes = lanes;
  gPass.done = done, gPass.total = total;
  Launch(RunningBlurredWorker, multi, true);
  gPass.blurSlot = -1;
  return 1;
}

namespace {
// The planes a mix of the luminance needs by the mode and its shares.
bool MixArrays(int32_t luminance, int32_t dynamic, int32_t adaptive, int32_t local, int32_t edges, int32_t edgesFlag) {
  if (!ArrayUsable(luminance)) return false;
  const int32_t mode = Values(kTrMode);
  if (mode == 0 || mode == 7) {
    if ((Values(kTrMixDynamic) > 0 && !ArrayUsable(dynamic)) || (Values(kTrMixAdaptive) > 0 && !ArrayUsable(adaptive)) ||
        (Values(kTrMixLocal) > 0 && !ArrayUsable(local)))
      return false;
  } else if ((mode == 3 && !ArrayUsable(dynamic)) || (mode == 4 && !ArrayUsable(adaptive)) ||
             (mode == 5 && !ArrayUsable(local))) {
    return false;
  }
  return !edgesFlag || ArrayUsable(edges);
}

void SetMixArrays(int32_t luminance, int32_t dynamic, int32_t adaptive, int32_t local, int32_t edges, int32_t edgesFlag) {
  gPass.luminance = luminance, gPass.dynamic = dynamic, gPass.adaptive = adaptive;
  gPass.local = local, gPass.edges = edges, gPass.edgesFlag = edgesFlag;
}

void PrepareApplyPass(int32_t luminance, int32_t tables, int32_t curve, uint32_t colour1, uint32_t colour2,
                      int32_t hostMask, int32_t done, int32_t total);
}  // namespace

int32_t TonarchRunMix(int32_t luminance, int32_t output, int32_t dynamic, int32_t adaptive, int32_t local,
                      int32_t edges, int32_t edgesFlag, int32_t multi, int32_t done, int32_t total,
                      uint32_t* histogram) {
  if (!ArrayUsable(output) || !MixArrays(luminance, dynamic, adaptive, local, edges, edgesFlag)) return 0;
  if (GetArrayDim(output, 0) != GetArrayDim(luminance, 0) || GetArrayDim(output, 1) != GetArrayDim(luminance, 1) ||
      GetArrayDim(output, 3) != GetArrayDim(luminance, 3))
    return 0;
  SetMixArrays(luminance, dynamic, adaptive, local, edges, edgesFlag);
  gPass.output = output;
  gPass.done = done, gPass.total = total;
  if (histogram) {
    gPass.bins = GetArrayDim(luminance, 3) == 2 ? 32768 : 256;
    sPartCounts.reset(new uint32_t[size_t(kMaxParts) * size_t(gPass.bins)]);
    gPass.counts = histogram;
  }
  Launch(TonarchMixWorker, multi, false);
  if (histogram) {
    // Sums of whole counts over the parts that ran: the same for any split among them.
    const uint32_t* counts = sPartCounts.get();
    std::copy(counts, counts + gPass.bins, histogram);
    for (int32_t part = 1; part < gPass.parts; ++part) {
      const uint32_t* c = counts + size_t(part) * size_t(gPass.bins);
      for (int32_t v = 0; v < gPass.bins; ++v) histogram[v] += c[v];
    }
    gPass.counts = nullptr;
    sPartCounts.reset();
  }
  return 1;
}

int32_t TonarchRunMixApply(int32_t luminance, int32_t dynamic, int32_t adaptive, int32_t local, int32_t edges,
                           int32_t edgesFlag, int32_t curve, uint32_t colour1, uint32_t colour2, int32_t hostMask,
                           int32_t multi, int32_t done, int32_t total) {
  if (!MixArrays(luminance, dynamic, adaptive, local, edges, edgesFlag)) return 0;
  PrepareApplyPass(luminance, -1, curve, colour1, colour2, hostMask, done, total);
  SetMixArrays(luminance, dynamic, adaptive, local, edges, edgesFlag);
  gPass.mixInApply = true;
  Launch(TonarchEffectWorker, multi, false);
  gPass.mixInApply = false;
  return 1;
}

namespace {
void PrepareApplyPass(int32_t luminance, int32_t tables, int32_t curve, uint32_t colour1, uint32_t colour2,
                      int32_t hostMask, int32_t done, int32_t total) {
  const FilterContext& c = gContext;
  const bool sixteen = GetArrayDim(luminance, 3) == 2;
  const int32_t entries = sixteen ? 32769 : 256;
  tonarch::ApplyParams& p = sApply;
  p = tonarch::ApplyParams{};
  p.sixteen = sixteen;
  p.maximum = sixteen ? (c.hostSignature == 'PSP9' ? 32767 : 32768) : 255;
  p.equalize = Values(kTrEqualize), p.stretch = Values(kTrStretch);
  // The tables are read only when they hold every entry of the depth.
  if (tables >= 0 && GetArrayPointer(tables) && GetArrayDim(tables, 0) >= entries && GetArrayDim(tables, 2) == 2 &&
      GetArrayDim(tables, 3) == 4)
    p.tables = static_cast<const int32_t*>(GetArrayPointer(tables));
  else
    p.equalize = p.stretch = 0;
  p.curveOn = Values(kTrSContrast) != 0 || Values(kTrHContrast) != 0;
  if (p.curveOn && curve >= 0 && GetArrayPointer(curve) && GetArrayDim(curve, 0) >= entries &&
      GetArrayDim(curve, 3) == (sixteen ? 2 : 1))
    p.curve = GetArrayPointer(curve);
  else
    p.curveOn = false;
  p.polarize = Values(kTrPolarize);
  p.tolerance1 = Values(kTrMaskColour1Tolerance), p.tolerance2 = Values(kTrMaskColour2Tolerance);
  const uint32_t colours[2] = {colour1, colour2};
  for (int32_t i = 0; i < 3; ++i) {
    p.colour1[i] = int32_t((colours[0] >> (8 * i)) & 0xFF);
    p.colour2[i] = int32_t((colours[1] >> (8 * i)) & 0xFF);
  }
  tonarch::PrepareApply(p);
  p.highlights = Values(kTrMaskHighlights), p.shadows = Values(kTrMaskShadows);
  p.saturation = Values(kTrSaturation), p.method = Values(kTrSatMethod), p.satMask = Values(kTrSatMask), p.fade = Values(kTrFade);
  // With the tone tables each pixel would look up two tables and the curve,
  // one after another, in memory that the pass's rows push out of the cache.
  if (p.tables && (p.equalize > 0 || p.stretch > 0)) {
    sTone.resize(size_t(entries));
    tonarch::ComposeTone(p, sTone.data());
  }
  gPass.luminance = luminance, gPass.tables = tables, gPass.curve = curve;
  gPass.colour1 = colour1, gPass.colour2 = colour2, gPass.hostMask = hostMask;
  gPass.done = done, gPass.total = total;
}
}  // namespace

int32_t TonarchRunApply(int32_t luminance, int32_t tables, int32_t curve, uint32_t colour1, uint32_t colour2,
                        int32_t hostMask, int32_t multi, int32_t done, int32_t total) {
  if (!ArrayUsable(luminance)) return 0;
  PrepareApplyPass(luminance, tables, curve, colour1, colour2, hostMask, done, total);
  Launch(TonarchEffectWorker, multi, false);
  sApply.tone = nullptr;
  std::vector<int32_t>().swap(sTone);
  return 1;
}
