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
  const IirBlurParamsRecord params{slot, radius10 < 0 ? -radius10 : radius10, layout, threads < 1 ? 1 : threads};
  if (thread == 0) IirBlurParams = params;
  BlurIIRLines(params, thread, true);
  ++step;
  if (thread == 0) ThreadTimingLabel(step, "blur rows");
  ThreadBarrier(step, -1);
  BlurIIRLines(params, thread, false);
  return 1;
}
