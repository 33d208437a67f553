// The blur between the worker's stages: both passes of the framework's
// recursive Gaussian on the worker's threads, split by a barrier.
#include "products/lumacraft/render/LumacraftEffect.h"

#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Threads.h"

IirBlurParamsRecord LumacraftBlurParams(int32_t threads, int32_t step, int32_t slot, int32_t radius10, int32_t layout,
                                        bool* dealt) {
  // Each thread passes its own copy of the parameters (all equal), so no
  // thread reads the shared record while another writes it.
  const int32_t n = threads < 1 ? 1 : threads;
  // Both passes' row groups and column blocks dealt as the threads ask (deals
  // by step, as the worker's row passes take theirs), each thread's scratch
  // memory made once per pass; the column blocks sized for eight shares per
  // thread, so that the last one taken is small beside a thread's part. A
  // line's bytes never depend on who blurs it. One thread, or past the deals:
  // a share each.
  *dealt = n > 1 && step >= 0 && step + 1 < kShareDeals;
  const int32_t shares = *dealt ? 8 * n : n;
  return IirBlurParamsRecord{slot, radius10 < 0 ? -radius10 : radius10, layout, shares};
}

void LumacraftBlurColumns(int32_t thread, const IirBlurParamsRecord& params, bool dealt, int32_t step,
                          LumacraftBlurRange* range, void* tiles, bool inTiles) {
  int32_t* lo = range ? &range->lo : nullptr;
  int32_t* hi = range ? &range->hi : nullptr;
  const int32_t deal = dealt ? step : -1;
  const bool ranged = !tiles   ? BlurIIRPass(params, thread, false, deal, lo, hi)
                      : inTiles ? BlurIIRColumnsInTiles(params, thread, deal, tiles, lo, hi)
                                : BlurIIRColumnsToTiles(params, thread, deal, tiles, lo, hi);
  if (range) range->made = ranged;
}

int32_t LumacraftBlurArray(int32_t thread, int32_t threads, int32_t& step, int32_t slot, int32_t radius10,
                           int32_t multi, int32_t layout, LumacraftBlurRange* range) {
  if (range) range->made = false;
  (void)multi;
  if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot] || gArrayElementBytes[slot] > 2) return 0;
  if (radius10 == 0) return 1;
  bool dealt = false;
  const IirBlurParamsRecord params = LumacraftBlurParams(threads, step, slot, radius10, layout, &dealt);
  if (thread == 0) IirBlurParams = params;
  BlurIIRPass(params, thread, true, dealt ? step : -1);
  ++step;
  if (thread == 0) ThreadTimingLabel(step, "blur rows");
  ThreadBarrier(step, -1);
  LumacraftBlurColumns(thread, params, dealt, step, range);
  return 1;
}

void LumacraftBlurArrayPair(int32_t thread, int32_t threads, int32_t& step, const int32_t* slots,
                            const int32_t* radii10, int32_t layout) {
  const int32_t n = threads < 1 ? 1 : threads;
  // Each array's pass takes a deal of its own: the rows of both use this step's
  // and the next, the columns the two after the barrier.
  const bool dealt = n > 1 && step >= 0 && step + 3 < kShareDeals;
  const int32_t shares = dealt ? 8 * n : n;
  IirBlurParamsRecord params[2];
  int32_t count = 0;
  for (int32_t k = 0; k < 2; ++k) {
    const int32_t slot = slots[k];
    if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot] || gArrayElementBytes[slot] > 2 || radii10[k] == 0)
      continue;
    params[count++] = IirBlurParamsRecord{slot, radii10[k] < 0 ? -radii10[k] : radii10[k], layout, shares};
  }
  if (count == 0) return;
  if (thread == 0) IirBlurParams = params[count - 1];
  // No thread waits between the two arrays of a pass.
  auto pass = [&](bool rows) {
    for (int32_t k = 0; k < count; ++k)
      BlurIIRPass(params[k], thread, rows, dealt ? step + k : -1);
  };
  pass(true);
  step += dealt ? 2 : 1;
  if (thread == 0) ThreadTimingLabel(step, "blur rows");
  ThreadBarrier(step, -1);
  pass(false);
  // The next pass's deal comes after the second array's columns.
  if (dealt) ++step;
}
