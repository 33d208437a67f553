// The Y/Cb/Cr conversions at the framework's depth mode.
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/render/HuelaveCorrection.h"
#include "framework/Hsl.h"

namespace {
// Depth mode 16 scales a byte by 128, so 255 becomes 32640. Both conversions read the mode on
// every call, so it must be set before them.
int32_t DepthScale() { return GetDepthMode() == 16 ? 128 : 1; }
}  // namespace

int32_t HuelaveRgbToYcc(int32_t r, int32_t g, int32_t b, int32_t component) {
  return HuelaveRgbToYccScaled(r, g, b, component, DepthScale());
}

int32_t HuelaveYccToRgb(int32_t y, int32_t cb, int32_t cr, int32_t component) {
  return HuelaveYccToRgbScaled(y, cb, cr, component, DepthScale());
}
