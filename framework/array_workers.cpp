/*
 * Thread routines that unpack slot numbers and settings from the shared worker parameters, turn
 * slots into field views and hand the row work to the row functions with the thread's index and
 * count. The parameters must be in place before a run starts.
 */
#include "framework/ArrayWorkers.h"

#include <algorithm>

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Threads.h"

int32_t (&gWorkerArgs)[10] = gWorkerParams;

// A bad slot number or an empty slot yields the view as constructed, with no array's data or sizes
// put in.
FieldView ArrayFieldView(int32_t slot) {
  FieldView f;
  if (!ArraySlotNumber(slot) || !gArrayData[slot]) return f;
  f.data = gArrayData[slot];
  f.xSize = gArrayXSize[slot];
  f.ySize = gArrayYSize[slot];
  f.planes = gArrayPlanes[slot];
  f.elementBytes = gArrayElementBytes[slot];
  f.border = gArrayBorder[slot];
  return f;
}

namespace {
// A count of 0 becomes 1, so the row functions always get at least one thread.
int32_t Threads() { return std::max(gThreadCount, 1); }
}  // namespace

int32_t FillNoiseArrayWorker(int32_t index) {
  FillNoiseRows(ArrayFieldView(gWorkerArgs[0]), gWorkerArgs[1], gWorkerArgs[2], gWorkerArgs[3], gWorkerArgs[4],
                gWorkerArgs[5], index, Threads(), gWorkerArgs[6]);
  return 1;
}

int32_t FillPatternArrayWorker(int32_t index) {
  const FieldView f = ArrayFieldView(gWorkerArgs[0]);
  // Arrays of wider elements are left untouched, yet the answer is still 1.
  if (f.elementBytes == 1) FillPatternRows(f, gWorkerArgs[1], index, Threads());
  return 1;
}

int32_t ResampleArrayWorker(int32_t index) {
  const FilterContext& k = gContext;
  // The area comes from the shared filter context, not the parameters, so both must be set
  // beforehand.
  const ResampleArea area{k.renderLeft, k.renderTop, k.renderRight, k.renderBottom, k.passWidth, k.passHeight};
  ResampleRows(ArrayFieldView(gWorkerArgs[0]), ArrayFieldView(gWorkerArgs[1]), gWorkerArgs[2], area, index, Threads());
  return 1;
}

int32_t StretchArrayWorker(int32_t index) {
  StretchRows(ArrayFieldView(gWorkerArgs[0]), gWorkerArgs[1], gWorkerArgs[2], index, Threads());
  return 1;
}
