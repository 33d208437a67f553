// The sigma-mean and non-local means passes on the framework's threads.
#include <algorithm>
#include <atomic>
#include <utility>

#include "framework/Controls.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/hushgrain/engine/HushgrainEngine.h"

namespace {
// One pass at a time (the driver runs them one after another).
HgSigmaParams gSigma;
HgNlMeansJob gNl;
int32_t gPassThreads = 1;
int32_t gProgressBase = 0, gProgressTotal = 0, gProgressUnits = 0;
int32_t gNlFinishRows = 0;
bool gStopSeen = false;

// On the render's pool when it holds one (a thread start costs milliseconds under Wine).
void Launch(ThreadRoutine routine, int32_t n) {
  if (n < 2 || !RunOnRenderThreads(routine, n)) {
    // Without threads the caller takes every share.
    for (int32_t i = 0; i < n; ++i) routine(i);
  }
}

void ReportProgress(void*, int32_t done, int32_t total) {
  if (gProgressTotal <= 0 || total <= 0) return;
  const int64_t count = int64_t(gProgressUnits) * done / total + gProgressBase;
  if (UpdateProgress(int32_t(std::min<int64_t>(count, 0x7FFFFFFF)), gProgressTotal) != 0) gStopSeen = true;
}

int32_t NlWorker(int32_t index) {
  gNl.RunDealt(index == 0 ? ReportProgress : nullptr, nullptr);
  return 1;
}

// The result back into the plane, each thread an equal run of rows; on three
// threads or more the last gives the scratch back meanwhile instead (the
// system takes pages back on one thread, and the copy is bound by memory).
int32_t NlFinishWorker(int32_t index) {
  const int64_t h = gNlFinishRows;
  const int32_t copiers = gPassThreads > 2 ? gPassThreads - 1 : gPassThreads;
  if (index >= copiers) gNl.ReleaseScratch();
  else gNl.FinishRows(int32_t(h * index / copiers), int32_t(h * (index + 1) / copiers));
  return 1;
}
}  // namespace

void HushgrainFreePassScratch() { gNl.FreeKept(); }

bool HushgrainTakePassStop() { return std::exchange(gStopSeen, false); }

int32_t HushgrainPassThreads() {
  if (GetControlValue(219) == 1) return 1;
  return std::clamp(GetUsableCpuCount(), 1, kHushgrainMaxThreads);
}

// Rows dealt one at a time (each row's result is its own): a thread slowed by
// the machine's other work takes fewer.
std::atomic<int32_t> gSigmaNext{0};

int32_t HushgrainSigmaMeanWorker(int32_t) {
  for (int32_t y = gSigmaNext.fetch_add(1); y < gSigma.height; y = gSigmaNext.fetch_add(1))
    HgSigmaMeanRows(gSigma, y, gSigma.height);
  return 1;
}

int32_t HushgrainSigmaMeanThreads(const void* source, void* destination, int32_t width, int32_t height,
                                  int32_t bytesPerSample, int32_t radius, int32_t threshold, int32_t border) {
  gSigma.source = source, gSigma.destination = destination;
  gSigma.width = width, gSigma.height = height, gSigma.bytes = bytesPerSample;
  gSigma.radius = radius, gSigma.threshold = threshold, gSigma.border = border;
  if (!HgSigmaUsable(gSigma)) return 1;
  gPassThreads = HushgrainPassThreads();
  gSigmaNext.store(0);
  Launch(HushgrainSigmaMeanWorker, gPassThreads);
  return 1;
}

int32_t HushgrainNlMeansWorker8(int32_t index) { return NlWorker(index); }
int32_t HushgrainNlMeansWorker16(int32_t index) { return NlWorker(index); }

int32_t HushgrainNlMeansThreads(void* plane, int32_t width, int32_t height, int32_t bytesPerSample, int32_t strength,
                                int32_t searchRadius, int32_t patchRadius, const uint8_t* map, int32_t border,
                                int32_t progressBase, int32_t progressTotal, int32_t mapAbove, int32_t mapBelow,
                                int32_t bandTop, int32_t nextBandTop, void* result, size_t resultBytes) {
  HgNlParams p;
  p.plane = plane, p.width = width, p.height = height, p.bytes = bytesPerSample == 2 ? 2 : 1;
  p.strength = strength, p.searchRadius = searchRadius, p.patchRadius = patchRadius;
  p.map = map, p.border = border, p.mapAbove = std::max(0, mapAbove), p.mapBelow = std::max(0, mapBelow);
  p.bandTop = bandTop, p.nextBandTop = nextBandTop;
  p.result = result, p.resultBytes = resultBytes;
  p.threads = HushgrainPassThreads();
  if (!gNl.Prepare(p)) return 1;
  gPassThreads = std::min(HushgrainPassThreads(), std::max(gNl.StripCount(), 1));
  gProgressBase = progressBase, gProgressTotal = progressTotal;
  gProgressUnits = int32_t(std::min<int64_t>(int64_t(searchRadius + 1) * (2 * searchRadius + 1) * height, 0x7FFFFFFF));
  Launch(p.bytes == 2 ? HushgrainNlMeansWorker16 : HushgrainNlMeansWorker8, gPassThreads);
  // A thread that could not get its scratch leaves strips undone: the plane stays as it was.
  // The copy back is shared only on the render's pool, where a second run
  // starts no thread.
  if (gNl.Complete() && gPassThreads > 1 && RenderOnPool()) {
    gNlFinishRows = height;
    Launch(NlFinishWorker, gPassThreads);
    gNl.Release();
  } else {
    gNl.Finish();
  }
  return 1;
}
