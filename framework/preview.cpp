// The preview. Only the fit factor is in place; rendering, painting and the
// geometry update come with the preview's own work.
#include "framework/Preview.h"

#include <algorithm>

void ComputeFitZoom(const VRect& imageRect, const Rect16& previewRect, int32_t* factor) {
  const int32_t previewWidth = (previewRect.right - 1) - (previewRect.left + 1);
  const int32_t previewHeight = (previewRect.bottom - 1) - (previewRect.top + 1);
  const int32_t width = imageRect.right - imageRect.left;
  const int32_t height = imageRect.bottom - imageRect.top;
  const int32_t w = std::min(width, previewWidth);
  const int32_t h = std::min(height, previewHeight);
  if (w < 1 || h < 1) {
    *factor = 1;
    return;
  }
  int32_t f = std::max((width - 1 + w) / w, (height - 1 + h) / h);
  while (f > 1 && (width / f == 0 || height / f == 0)) --f;
  *factor = std::max(f, 1);
}

void RenderPreview(PluginGlobals*) {}
void InvalidatePreview(HWND dialog) {
  if (HWND item = dialog ? GetDlgItem(dialog, 101) : nullptr) InvalidateRect(item, nullptr, FALSE);
}
void UpdatePreviewRect(HWND) {}
void UpdatePreviewGeometry(PluginGlobals*, int32_t*, int32_t, POINT*) {}
