// The correction core's run on the framework's threads: the pixel accessors
// of the current image mode, the barrier that gives up on abort, thread 0's
// progress (over all bands of a banded final render) and the persistent values.
#include "products/huelave/engine/HuelaveEngine.h"
#include "products/huelave/render/HuelaveCorrection.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"

#include <algorithm>
#include <climits>

namespace {

HlRun* sRun = nullptr;

struct Access {
  bool sixteen = false, grey = false;
  // Banded final render: this band's ordinal and the band count.
  int32_t band = 0, bands = 1;
};
Access sAccess;

int32_t GetIn(void*, int32_t x, int32_t y, int32_t c) {
  return gContext.accessors.getInput(x, y, sAccess.grey ? 0 : c);
}
int32_t GetOut(void*, int32_t x, int32_t y, int32_t c) {
  return gContext.accessors.getOutput(x, y, sAccess.grey ? 0 : c);
}
void SetOut(void*, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
  // The mode's writer: 8-bit samples or the 16-bit writer.
  const PixelSetFn set = gContext.accessors.setOutput;
  if (sAccess.grey) {
    set(x, y, 0, (r + g + b) / 3);
  } else {
    set(x, y, 0, r);
    set(x, y, 1, g);
    set(x, y, 2, b);
  }
}
int32_t GetMask(void*, int32_t x, int32_t y) { return GetMaskPixel(x, y); }

bool Barrier(void*, int32_t step) {
  if (gAbortWorkers.load()) return false;
  if (gThreadCount >= 2) ThreadBarrier(step, -1);
  return gAbortWorkers.load() == 0;
}
bool Progress(void*, int32_t done, int32_t total) {
  const int64_t all = int64_t(total) * sAccess.bands, at = int64_t(total) * sAccess.band + done;
  // UpdateProgress takes 32-bit counts: scale both down alike.
  const int64_t div = std::max<int64_t>(1, all / INT32_MAX + 1);
  return UpdateProgress(int32_t(at / div), int32_t(all / div)) != 0;
}
bool Aborted(void*) { return gAbortWorkers.load(std::memory_order_relaxed) != 0; }
void Abort(void*) { gAbortWorkers.store(1); }
// Rows as the threads ask: the ones the system serves best do most.
int32_t Take(void*, int32_t deal, int32_t count, int32_t chunk) { return TakeShare(deal, count, chunk); }

int32_t Colour(uint32_t c, int32_t i) { return int32_t((c >> (8 * i)) & 0xFF); }

}  // namespace

int32_t HuelaveEffectWorker(int32_t t) {
  HlRun* run = sRun;
  if (!run) return 1;
  // The framework ran the routine alone because a thread could not start.
  if (t == 0 && gThreadCount == 1 && run->threads != 1) HlPrepareRun(*run, 1);
  return HlRunThread(*run, t);
}

int32_t HuelaveRunCorrection(const int32_t castSource[3], int32_t castTarget[3], int32_t multi) {
  FilterContext& c = gContext;
  if (!castSource || !castTarget || !c.accessors.getInput || !c.accessors.getOutput || !c.accessors.setOutput)
    return 0;
  if (c.renderRight <= c.renderLeft || c.renderBottom <= c.renderTop) return 1;
  PersistentProductArea& p = c.product;

  HlKeptState kept;
  kept.levelLow = p.reals[kHlRealLevelLow];
  kept.levelHigh = p.reals[kHlRealLevelHigh];
  kept.exposureFixAmount = p.integers[kHlIntExposureFixAmount];
  kept.exposureSum = p.integers[kHlIntExposureSum];
  kept.exposureCount = p.integers[kHlIntExposureCount];

  HlRun run;
  HlRunInputs& in = run.in;
  std::copy(c.valueCache, c.valueCache + std::min<int>(256, kControlCount), in.values);
  for (int i = 0; i < 3; ++i) {
    in.castSource[i] = castSource[i], in.castTarget[i] = castTarget[i];
    in.sourceColour[i] = Colour(uint32_t(p.integers[kHlIntSourceColour]), i);
  }
  in.x0 = c.renderLeft, in.x1 = c.renderRight, in.y0 = c.renderTop, in.y1 = c.renderBottom;
  in.passWidth = c.passWidth, in.passHeight = c.passHeight;
  in.zoom = std::max(c.zoom, 1);
  in.splitX = p.reals[kHlRealSplitX], in.splitY = p.reals[kHlRealSplitY];
  in.dragState = p.integers[kHlIntDragState];
  in.dialogShown = c.dialogShown != 0;
  in.sixteenBit = c.imageMode >= 10;
  in.maskRule = in.dialogShown && c.haveMask && HostNeedsOwnMasking();
  in.noiseSeed = 0;  // Histo Fix draws follow the pixel's position: repeatable renders

  sAccess.sixteen = in.sixteenBit;
  sAccess.grey = c.imageMode == 1 || c.imageMode == 10;
  sAccess.band = 0, sAccess.bands = 1;
  const int32_t rows = c.renderBottom - c.renderTop;
  if (!in.dialogShown && c.bandedFlag && rows > 0 && c.hostImageHeight > rows) {
    sAccess.band = c.renderTop / rows;
    sAccess.bands = std::max(sAccess.band + 1, (c.hostImageHeight + rows - 1) / rows);
  }

  run.kept = &kept;
  run.px = {nullptr, GetIn, GetOut, SetOut, GetMask};
  run.hooks = {nullptr, Barrier, Progress, Aborted, Abort, Take};
  const int32_t n = multi ? std::max(GetCpuCount(), 1) : 1;
  HlPrepareRun(run, n);
  gAbortWorkers.store(0);
  sRun = &run;
  RunOnAllThreads(HuelaveEffectWorker, multi, 1);
  sRun = nullptr;

  for (int i = 0; i < 3; ++i) castTarget[i] = run.in.castTarget[i];
  p.reals[kHlRealLevelLow] = kept.levelLow;
  p.reals[kHlRealLevelHigh] = kept.levelHigh;
  p.integers[kHlIntExposureFixAmount] = kept.exposureFixAmount;
  // The sum of a large image passes 32 bits: halve both until it fits, keeping the mean.
  int64_t sum = kept.exposureSum, count = kept.exposureCount;
  while (sum > INT32_MAX || count > INT32_MAX || sum < 0) sum /= 2, count /= 2;
  p.integers[kHlIntExposureSum] = int32_t(sum);
  p.integers[kHlIntExposureCount] = int32_t(count);
  return gAbortWorkers.load() ? 0 : 1;
}
