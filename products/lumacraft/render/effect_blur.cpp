// The blur between the worker's stages: both passes of the framework's
// recursive Gaussian on the worker's threads, split by a barrier.
#include "products/lumacraft/render/LumacraftEffect.h"

#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Threads.h"

int32_t LumacraftBlurArray(int32_t thread, int32_t threads, int32_t& step, int32_t slot, int32_t radius10,
                           int32_t multi, int32_t layout) {
  (void)multi;
  if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot] || gArrayElementBytes[slot] > 2) return 0;
  if (radius10 == 0) return 1;
  // Each thread passes its own copy of the parameters (all equal), so no
  // thread reads the shared record while another writes it.
  const int32_t n = threads < 1 ? 1 : threads;
  // Both passes' lines in shares, eight per thread, dealt as the threads ask
  // (deals by step, as the worker's row passes take theirs): the last share
  // taken is small beside a thread's part. A line's bytes never depend on its
  // share. One thread, or past the deals: a share each.
  const bool dealt = n > 1 && step >= 0 && step + 1 < kShareDeals;
  const int32_t shares = dealt ? 8 * n : n;
  const IirBlurParamsRecord params{slot, radius10 < 0 ? -radius10 : radius10, layout, shares};
  if (thread == 0) IirBlurParams = params;
  auto pass = [&](bool rows) {
    if (!dealt) return BlurIIRLines(params, thread, rows);
    for (int32_t q = TakeShare(step, shares, 1); q < shares; q = TakeShare(step, shares, 1)) BlurIIRLines(params, q, rows);
  };
  pass(true);
  ++step;
  if (thread == 0) ThreadTimingLabel(step, "blur rows");
  ThreadBarrier(step, -1);
  pass(false);
  return 1;
}

void LumacraftBlurArrayPair(int32_t thread, int32_t threads, int32_t& step, const int32_t* slots,
                            const int32_t* radii10, int32_t layout) {
  const int32_t n = threads < 1 ? 1 : threads;
  const bool dealt = n > 1 && step >= 0 && step + 1 < kShareDeals;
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
  // One deal hands out the shares of both arrays: no thread waits between them.
  auto pass = [&](bool rows) {
    if (!dealt) {
      for (int32_t k = 0; k < count; ++k) BlurIIRLines(params[k], thread, rows);
      return;
    }
    const int32_t items = count * shares;
    for (int32_t q = TakeShare(step, items, 1); q < items; q = TakeShare(step, items, 1))
      BlurIIRLines(params[q / shares], q % shares, rows);
  };
  pass(true);
  ++step;
  if (thread == 0) ThreadTimingLabel(step, "blur rows");
  ThreadBarrier(step, -1);
  pass(false);
}
