// A stand-in for the effect worker until the effect core joins: it copies the
// source of its rows (t, t + T, ...) to the result.
#include "products/lumacraft/render/LumacraftDriver.h"
#include "framework/FilterContext.h"
#include "framework/Threads.h"

#include <algorithm>

void LumacraftEffectWorker(int32_t thread) {
  const FilterContext& c = gContext;
  const int32_t step = std::max(1, gThreadCount);
  for (int32_t y = c.renderTop + thread; y < c.renderBottom; y += step)
    for (int32_t x = c.renderLeft; x < c.renderRight; ++x)
      for (int32_t ch = 0; ch < 3; ++ch) c.accessors.setOutput(x, y, ch, c.accessors.getInput(x, y, ch));
}
