// Shared pieces of the widget and skin tests: an 8-bit RGB image as the
// render's input and output, and a pixel of a control as drawn.
#pragma once

#include "TestSupport.h"
#include "framework/PixelAccess.h"

#include <vector>

// The w x h RGB pixels (3 bytes each) as input and output of a whole-image
// render area at zoom 1; the standalone shell reports an image loaded.
inline bool UseRgbImage(FilterRecord& host, std::vector<uint8_t>& pixels, int w, int h) {
  FilterContext& k = gContext;
  k.imageMode = 3;
  InstallPixelAccessors(false);
  SetPixelPlanes(3, 3);
  k.passWidth = k.renderRight = k.imageWidth = w, k.passHeight = k.renderBottom = k.imageHeight = h;
  k.renderLeft = k.renderTop = 0;
  k.sourcePlanes = k.targetPlanes = 3, k.sourceRowBytes = k.targetRowBytes = w * 3;
  k.outputColumns = w, k.outputRows = h, k.zoom = 1;
  host.inData = host.outData = pixels.data();
#if !VM_PLUGIN_BUILD
  return AllocArray(kArrayFullSource, w, h, 3, 1) == 1;
#else
  return true;
#endif
}

// A pixel of a control's main window as drawn (the window's own DC: the
// screen may show it a moment later).
inline COLORREF ControlPixel(int32_t ctl, int x, int y) {
  HWND w = gParams->controls[ctl].window;
  HDC dc = GetDC(w);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}
