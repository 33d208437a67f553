// The image a dialog test opens on: an RGB picture as the host hands it over,
// the dialog's view at 1:1, and in the standalone the full source image.
#pragma once

#include "TestSupport.h"
#include "framework/PixelAccess.h"

#include <functional>

inline void SetUpDialogImage(FilterRecord& host, int32_t width, int32_t height) {
  gContext.zoom = 1;
  gContext.enlargement = 1;
  gContext.panMultiplier = 1;
  gContext.imageMode = 3;
  gContext.imageWidth = width, gContext.imageHeight = height;
  gParams->queryForParameters = 1;
  InstallPixelAccessors(false);
  SetPixelPlanes(3, 3);
  host.filterRect = Rect16{0, 0, int16_t(height), int16_t(width)};
  host.imageSize = Point16{int16_t(height), int16_t(width)};
  host.planes = 3;
  host.imageMode = 3;
}

#if !VM_PLUGIN_BUILD
// The standalone's full source image, pixel by pixel: false when it cannot be had.
inline bool FillFullSourceImage(int32_t width, int32_t height,
                                const std::function<void(int32_t x, int32_t y, int32_t rgb[3])>& pixel) {
  if (AllocArray(kArrayFullSource, width, height, 3, 1) != 1) return false;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      int32_t rgb[3] = {0, 0, 0};
      pixel(x, y, rgb);
      for (int32_t p = 0; p < 3; ++p) SetArrayValue(kArrayFullSource, x, y, p, rgb[p]);
    }
  return true;
}
#endif
