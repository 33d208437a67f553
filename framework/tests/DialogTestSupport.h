// The image a dialog test opens on: an RGB picture as the host hands it over
// (the plug-in's advance-state call delivers the requested rectangles), or in
// the standalone the full source image; the dialog's view at 1:1.
#pragma once

#include "TestSupport.h"
#include "framework/Arrays.h"
#include "framework/PixelAccess.h"

#include <algorithm>
#include <functional>
#include <vector>

using DialogTestPixel = std::function<void(int32_t x, int32_t y, int32_t rgb[3])>;

#if VM_PLUGIN_BUILD
struct TestHostImage {
  static inline std::vector<uint8_t> in, out;
  static inline Rect16 inRect{}, outRect{};  // what was delivered
  static inline int fetches = 0;
  static inline int32_t width = 0, height = 0;
  static inline DialogTestPixel pixel;
  static void Fill(std::vector<uint8_t>& b, const Rect16& r, int32_t rate) {
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    b.assign(size_t(w) * h * 3, 0);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int32_t rgb[3] = {0, 0, 0};
        pixel(std::min((r.left + x) * rate, width - 1), std::min((r.top + y) * rate, height - 1), rgb);
        uint8_t* p = b.data() + (size_t(y) * w + x) * 3;
        for (int32_t c = 0; c < 3; ++c) p[c] = uint8_t(rgb[c]);
      }
  }
  static OSErr AdvanceState() {
    FilterRecord* s = gStuff;
    ++fetches;
    const int32_t rate = s->inputRate >> 16;
    const Rect16 r = s->inRect, o = s->outRect;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    if (w < 1 || h < 1 || rate < 1) return -108;
    Fill(in, r, rate);
    s->inData = in.data();
    s->inRowBytes = w * 3;
    inRect = r;
    s->outData = nullptr;
    if (o.right > o.left && o.bottom > o.top) {
      Fill(out, o, rate);
      s->outData = out.data();
      s->outRowBytes = (o.right - o.left) * 3;
      outRect = o;
    }
    return 0;
  }
};
#endif

// A render has run in a dialog shown for `ticks` 40 ms ticks: the result array
// exists (standalone) or, in the plug-in, the dialog has shown for half a second.
inline bool DialogRenderedAfter(int ticks) {
#if VM_PLUGIN_BUILD
  return ticks > 12;
#else
  return GetArrayPointer(kArrayPreviewResult) && ticks > 12;
#endif
}

// False when the standalone's source image cannot be had.
inline bool SetUpDialogImage(FilterRecord& host, int32_t width, int32_t height, const DialogTestPixel& pixel) {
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
#if VM_PLUGIN_BUILD
  TestHostImage::fetches = 0;
  TestHostImage::width = width, TestHostImage::height = height;
  TestHostImage::pixel = pixel;
  host.advanceState = TestHostImage::AdvanceState;
  return true;
#else
  if (AllocArray(kArrayFullSource, width, height, 3, 1) != 1) return false;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      int32_t rgb[3] = {0, 0, 0};
      pixel(x, y, rgb);
      for (int32_t p = 0; p < 3; ++p) SetArrayValue(kArrayFullSource, x, y, p, rgb[p]);
    }
  return true;
#endif
}
