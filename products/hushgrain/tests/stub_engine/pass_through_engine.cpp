// A pass-through engine for the dialog and driver tests: the chroma pass copies
// the plane's interior, the luminance pass leaves the plane as it is, and the
// effect worker turns the working planes back into the host's pixels. So a
// render shows the input again, to within the working scale's rounding.
#include "HushgrainEngine.h"
#include "products/hushgrain/dialog/Hushgrain.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"

#include <algorithm>
#include <cstring>

int32_t HushgrainSigmaMeanThreads(const void* source, void* destination, int32_t width, int32_t height,
                                  int32_t bytesPerSample, int32_t, int32_t, int32_t border) {
  const auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  const size_t pw = size_t(width) + 2 * size_t(border);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(d + size_t(y) * width * bytesPerSample, s + ((size_t(y) + border) * pw + border) * bytesPerSample,
                size_t(width) * bytesPerSample);
  return 1;
}

int32_t HushgrainNlMeansThreads(void*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t*, int32_t,
                                int32_t, int32_t) {
  return 1;
}

namespace {

int32_t Sample(int32_t slot, int32_t x, int32_t y) {
  const auto* p = static_cast<const uint16_t*>(GetArrayPointer(slot));
  return p ? p[size_t(y) * size_t(gArrayXSize[slot]) + size_t(x)] : 0;
}

int32_t ToHost(double v, bool sixteen) {
  const double out = sixteen ? v : v * 255.0 / 32768.0;
  const int32_t top = sixteen ? 32768 : 255;
  return std::clamp(int32_t(out + 0.5), 0, top);
}

}  // namespace

int32_t HushgrainEffectWorker(int64_t index) {
  const HushgrainModuleState& m = gHushgrain;
  FilterContext& c = gContext;
  const bool sixteen = c.imageMode > 9;
  // The arrays start at the processed region (the split half or the preview limit), not the render area.
  const int32_t b = m.border, x0 = m.px0, y0 = m.py0;
  const int32_t step = std::max(1, m.threadCount);
  for (int32_t y = m.py0 + int32_t(index); y < m.py1; y += step)
    for (int32_t x = m.px0; x < m.px1; ++x) {
      const int32_t px = x - x0 + b, py = y - y0 + b, cx = x - x0, cy = y - y0;
      if (m.grey) {
        if (m.lumOn) c.accessors.setOutput(x, y, 0, ToHost(Sample(kHgLumPlane, px, py), sixteen));
        continue;
      }
      if (!m.lumOn && !m.colOn) continue;
      const double scale = sixteen ? 1.0 : 32768.0 / 255.0;
      const double r = c.accessors.getInput(x, y, 0) * scale, g = c.accessors.getInput(x, y, 1) * scale,
                   bl = c.accessors.getInput(x, y, 2) * scale;
      double Y = 0.299 * r + 0.587 * g + 0.114 * bl;
      double cb = -0.169 * r - 0.331 * g + 0.5 * bl, cr = 0.5 * r - 0.419 * g - 0.081 * bl;
      if (m.lumOn) Y = Sample(kHgLumPlane, px, py);
      if (m.colOn) cb = Sample(kHgCbFiltered, cx, cy) - 16384.0, cr = Sample(kHgCrFiltered, cx, cy) - 16384.0;
      c.accessors.setOutput(x, y, 0, ToHost(Y + 1.402 * cr, sixteen));
      c.accessors.setOutput(x, y, 1, ToHost(Y - 0.344136 * cb - 0.714136 * cr, sixteen));
      c.accessors.setOutput(x, y, 2, ToHost(Y + 1.772 * cb, sixteen));
    }
  return 1;
}
