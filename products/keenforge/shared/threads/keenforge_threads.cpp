#include "products/keenforge/shared/threads/KeenforgeThreads.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/keenforge/shared/threads/KfInputRows.h"
#include "products/keenforge/shared/threads/KfKernels.h"

namespace {

// One launch of the edge map or the level at a time: its parameters and the
// per-thread results.
struct EdgeLaunch {
  int32_t source = -1, destination = -1, flag = 0, xmin = 0, xmax = 0, ymin = 0, ymax = 0, threads = 1;
  KfEdgeTally tallies[kKeenforgeMaxThreads];
  std::vector<int64_t> counters[kKeenforgeMaxThreads];
};
EdgeLaunch gEdge;

bool UsableSlot(int32_t slot) {
  return slot >= 0 && slot < kArraySlotCount && gArrayData[slot] && gArrayElementBytes[slot] >= 1 &&
         gArrayElementBytes[slot] <= 2;
}

int32_t ThreadsFor(int32_t multi) {
  const int32_t n = multi > 0 ? GetCpuCount() : 1;
  return std::clamp(n, 1, kKeenforgeMaxThreads);
}

void Launch(ThreadRoutine routine, int32_t n) {
  if (n < 2 || !RunOnRenderThreads(routine, n)) {
    // Without threads the caller takes every share.
    for (int32_t i = 0; i < n; ++i) routine(i);
  }
}

// The median's source: an array's stored area, or the image region copied once.
struct MedianLaunch {
  KfGrid grid;
  bool sixteen = false;
  int32_t dx = 0, dy = 0, planes = 1, r = 0;
  int32_t x0 = 0, y0 = 0, threads = 1;  // the copied region's origin; the copy's threads
  // Left uninitialised: the copy's threads write every element, each touching its own rows first.
  // One byte an element for an 8-bit image: its median rows then take twice the lanes.
  std::unique_ptr<uint8_t[]> copy;
  // The last quarter of the rows, dealt to whichever thread is free.
  alignas(64) std::atomic<int32_t> dealt{0};
};
MedianLaunch gMedian;

// Rows index, index + threads, ... of the copied region, edge pixels repeated.
int32_t MedianCopyWorker(int32_t index) {
  const int32_t w = gMedian.grid.width, h = gMedian.grid.height, p = gMedian.grid.planes;
  for (int32_t y = index; y < h; y += gMedian.threads) {
    const size_t at = size_t(y) * w * p;
    if (gMedian.sixteen)
      kfrows::ReadInputRow(gMedian.y0 + y, gMedian.x0, w, p, true, reinterpret_cast<uint16_t*>(gMedian.copy.get()) + at);
    else
      kfrows::ReadInputRow(gMedian.y0 + y, gMedian.x0, w, p, false, gMedian.copy.get() + at);
  }
  return 1;
}

// The region's rows as the copy would hold them, where the input already holds
// them so: every pixel inside the pass image, its planes alone, the rows back to
// back in memory (then no edge repeats and the copy's bytes are these).
const void* InputRegionInPlace(int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t planes, int32_t bytes) {
  const FilterContext& k = gContext;
  if (k.sourcePlanes != planes || x0 < 0 || y0 < 0 || x0 + w > k.passWidth || y0 + h > k.passHeight) return nullptr;
  const uint8_t* first = InputRowSpan(x0, x0 + w - 1, y0, bytes, planes);
  if (!first) return nullptr;
  const ptrdiff_t row = ptrdiff_t(w) * planes * bytes;
  for (int32_t y = 1; y < h; ++y)
    if (InputRowSpan(x0, x0 + w - 1, y0 + y, bytes, planes) != first + y * row) return nullptr;
  return first;
}

int32_t MedianProgress(void*, int32_t row) {
  if (gAbortWorkers.load(std::memory_order_relaxed)) return 1;
  if (UpdateProgress(gThreadParam1 + row, gThreadParam2)) {
    RequestAbort();
    gAbortWorkers.store(1);
    return 1;
  }
  return 0;
}

int32_t MedianStop(void*, int32_t) { return gAbortWorkers.load(std::memory_order_relaxed) ? 1 : 0; }

thread_local uint32_t tNoiseState = 1;

}  // namespace

int32_t SobelEdgeWorker(int32_t index) {
  const FieldView src = ArrayFieldView(gEdge.source), dst = ArrayFieldView(gEdge.destination);
  gEdge.tallies[index] = SobelRows(src, dst, gEdge.flag, gEdge.xmin, gEdge.xmax, gEdge.ymin, gEdge.ymax, index,
                                   gEdge.threads);
  return 1;
}

int32_t SobelEdgeThreads(int32_t source, int32_t destination, int32_t flag, int32_t xmin, int32_t xmax, int32_t ymin,
                         int32_t ymax, int32_t multi) {
  if (!UsableSlot(source) || !UsableSlot(destination)) return 0;
  gEdge.source = source, gEdge.destination = destination, gEdge.flag = flag;
  gEdge.xmin = xmin, gEdge.xmax = xmax, gEdge.ymin = ymin, gEdge.ymax = ymax;
  gEdge.threads = ThreadsFor(multi);
  for (auto& t : gEdge.tallies) t = KfEdgeTally{};
  Launch(SobelEdgeWorker, gEdge.threads);
  FillEdgeRing(ArrayFieldView(destination));
  // The mean over every counted pixel: one answer for any thread count.
  return EdgeMean(gEdge.tallies, gEdge.threads);
}

int32_t HistogramWorker(int32_t index) {
  gEdge.counters[index].clear();
  HistogramRows(ArrayFieldView(gEdge.source), index, gEdge.threads, gEdge.counters[index]);
  return 1;
}

int32_t HistogramThreads(int32_t array, int32_t multi) {
  if (!UsableSlot(array) || !gContext.dialogShown) return 0;
  gEdge.source = array;
  gEdge.threads = ThreadsFor(multi);
  Launch(HistogramWorker, gEdge.threads);
  std::vector<int64_t> total;
  for (int32_t i = 0; i < gEdge.threads; ++i) {
    std::vector<int64_t>& c = gEdge.counters[i];
    if (total.size() < c.size()) total.resize(c.size(), 0);
    for (size_t k = 0; k < c.size(); ++k) total[k] += c[k];
    std::vector<int64_t>().swap(c);
  }
  const int64_t values = int64_t(gArrayXSize[array]) * gArrayYSize[array];
  return HistogramResult(total, values, gArrayElementBytes[array]);
}

int32_t MedianWorker(int32_t index) {
  const int32_t n = std::max(gThreadCount, 1);
  // Thread 0 keeps a fixed share: it reports progress and sees Esc.
  const int32_t h = gMedian.grid.height;
  MedianRowsDealt(gMedian.grid, gMedian.sixteen, gMedian.r, ArrayFieldView(gWorkerArgs[1]), gMedian.dx, gMedian.dy,
                  gMedian.planes, index, n, n > 1 ? h - h / 4 : h, gMedian.dealt,
                  index == 0 ? MedianProgress : MedianStop, nullptr);
  return 1;
}

void ReleaseMedianCopy() { gMedian.copy.reset(); }

int32_t MedianThreads(int32_t source, int32_t destination, int32_t r, int32_t multi, bool keepCopy) {
  gWorkerArgs[0] = source, gWorkerArgs[1] = destination, gWorkerArgs[2] = r;
  if (!UsableSlot(destination) || (source >= 0 && !UsableSlot(source))) return 1;
  const FilterContext& k = gContext;
  const FieldView dst = ArrayFieldView(destination);
  gMedian.r = r;
  gMedian.copy.reset();
  if (source >= 0) {
    // The whole stored area, written back at the same storage positions.
    gMedian.grid.data = gArrayData[source];
    gMedian.grid.width = gArrayXSize[source], gMedian.grid.height = gArrayYSize[source];
    gMedian.grid.planes = std::max(gArrayPlanes[source], 1), gMedian.grid.elementBytes = gArrayElementBytes[source];
    gMedian.sixteen = gArrayElementBytes[source] == 2;
    gMedian.planes = gMedian.grid.planes;
    const int32_t b = gArrayBorder[source];
    gMedian.dx = b, gMedian.dy = b;
  } else {
    // The render area widened by the margin, edge pixels repeated into it.
    const int32_t m = std::max(dst.border, 0);
    const int32_t x0 = k.renderLeft - m, y0 = k.renderTop - m;
    const int32_t w = k.renderRight - k.renderLeft + 2 * m, h = k.renderBottom - k.renderTop + 2 * m;
    if (w < 1 || h < 1) return 1;
    gMedian.sixteen = k.imageMode > 9;
    gMedian.planes = std::clamp(std::min(k.planes, dst.planes), 1, 4);
    const int32_t p = gMedian.planes;
    const int32_t eb = gMedian.sixteen ? 2 : 1;
    // A 16-bit whole pass without a margin reads the image where it lies: a
    // fresh copy of it is memory the threads must first fault in, which does
    // not scale. (8-bit renders measured no quicker so: their copy stays.)
    const void* inPlace = gMedian.sixteen ? InputRegionInPlace(x0, y0, w, h, p, eb) : nullptr;
    if (!inPlace) {
      gMedian.copy.reset(new (std::nothrow) uint8_t[size_t(w) * h * p * eb]);
      if (!gMedian.copy) return 1;
      gMedian.x0 = x0, gMedian.y0 = y0;
      gMedian.grid.width = w, gMedian.grid.height = h, gMedian.grid.planes = p;
      gMedian.threads = ThreadsFor(multi);
      Launch(MedianCopyWorker, gMedian.threads);
    }
    gMedian.grid.data = inPlace ? inPlace : gMedian.copy.get();
    gMedian.grid.width = w, gMedian.grid.height = h, gMedian.grid.planes = p, gMedian.grid.elementBytes = eb;
    gMedian.dx = m, gMedian.dy = m;
  }
  const int32_t n = ThreadsFor(multi);
  gAbortWorkers.store(0);
  gThreadCount = n;
  gMedian.dealt.store(0);
  Launch(MedianWorker, n);
  gThreadCount = 1;
  if (!keepCopy) gMedian.copy.reset();
  return 1;
}

int32_t NoiseSample(int32_t mean, int32_t type, int32_t amount) {
  return KfNoiseSample(&tNoiseState, mean, type, amount, gContext.imageMode > 9 ? 32768 : 255);
}

void NoiseSeed(uint32_t state) { tNoiseState = state; }
uint32_t NoiseState() { return tNoiseState; }
