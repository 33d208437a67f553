// The measured levels and exposure-fix amount that a recorded action carries
// as its one text parameter: a replay applies what the recorded run measured.
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/parse/HlFiles.h"
#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#endif

#include <cmath>
#include <cstring>

namespace {
int32_t Scale() { return gContext.imageMode <= 9 ? 128 : 1; }
}  // namespace

int32_t HuelaveWriteScriptText() {
#if VM_PLUGIN_BUILD
  uint8_t* row = NewScriptTextRows(1) ? GetScriptTextRow(0) : nullptr;
  if (!row) return 0;
  FilterContext* c = &gContext;
  const int32_t s = Scale();
  const double high = std::trunc(HlReal(c, kHlLevelHigh)), low = std::trunc(HlReal(c, kHlLevelLow));
  auto level = [s](double v) { return int32_t(std::fmax(-1e6, std::fmin(1e6, v))) * s; };
  return hlparse::FormatScriptText(level(high), level(low), HlInt(c, kHlExposureFixAmount), row, kScriptTextRowBytes)
             ? 1
             : 0;
#else
  return 0;
#endif
}

int32_t HuelaveReadScriptText() {
#if VM_PLUGIN_BUILD
  const uint8_t* row = GetScriptTextRow(0);
  if (!row) return 0;
  uint8_t scratch[kScriptTextRowBytes];
  std::memcpy(scratch, row, sizeof scratch);
  FilterContext* c = &gContext;
  int32_t v[3] = {int32_t(HlReal(c, kHlLevelHigh)) * Scale(), int32_t(HlReal(c, kHlLevelLow)) * Scale(),
                  HlInt(c, kHlExposureFixAmount)};
  const int32_t n = hlparse::ParseScriptText(scratch, sizeof scratch, v);
  if (n < 0) return 0;  // a damaged row keeps the measured values
  const int32_t s = Scale();
  if (n >= 1) HlReal(c, kHlLevelHigh) = double(v[0] / s);
  if (n >= 2) HlReal(c, kHlLevelLow) = double(v[1] / s);
  if (n >= 3) HlInt(c, kHlExposureFixAmount) = v[2];
  return 1;
#else
  return 0;
#endif
}
