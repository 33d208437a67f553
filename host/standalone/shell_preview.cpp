// The shell's drawing of arrays into the dialog's controls, colour-managed for
// the display.
#include "host/standalone/ShellServices.h"
#include "host/standalone/ShellImages.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/FrameworkConfig.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

ProductBindingTable gProductBinding{-1, 26, -1, -1, -1};

void DrawArrayImage(int32_t array, int32_t control, HDC dc) {
  if (array < 0 || array >= kArraySlotCount || !gArrayData[array] || gArrayElementBytes[array] != 1 || !dc) return;
  const int32_t planes = gArrayPlanes[array];
  if (planes != 1 && planes != 3 && planes != 4) return;
  HWND dialog = gDialogWindow;
  HWND item = dialog ? GetDlgItem(dialog, control == kCtlPreview ? kItemPreview : 2000 + control) : nullptr;
  if (!item) return;
  RECT area;
  GetWindowRect(item, &area);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&area), 2);
  const int32_t border = gArrayBorder[array];
  const int32_t stride = gArrayXSize[array];
  const int32_t w = std::min<int32_t>(stride - 2 * border, area.right - area.left);
  const int32_t h = std::min<int32_t>(gArrayYSize[array] - 2 * border, area.bottom - area.top);
  if (w < 1 || h < 1) return;
  const int32_t rowBytes = (w * 3 + 3) & ~3;
  std::unique_ptr<uint8_t[]> bits(new (std::nothrow) uint8_t[size_t(rowBytes) * size_t(h)]);
  if (!bits) return;  // this frame is not drawn
  const auto* src = static_cast<const uint8_t*>(gArrayData[array]);
  // Colour management: the visible RGB pixels through the display transform;
  // when it cannot be made the array's own pixels are drawn.
  std::unique_ptr<uint8_t[]> managed;
  if (!colorManagementOff && planes == 3) {
    managed.reset(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 3]);
    for (int32_t y = 0; managed && y < h; ++y)
      std::memcpy(managed.get() + size_t(y) * w * 3, src + ((int64_t(border) + y) * stride + border) * 3, size_t(w) * 3);
    if (managed && !TransformForDisplay(managed.get(), nullptr, w * h)) managed.reset();
  }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = managed ? managed.get() + (size_t(y) * w + x) * 3
                                 : src + ((int64_t(border) + y) * stride + border + x) * planes;
      uint8_t* q = bits.get() + int64_t(y) * rowBytes + x * 3;
      q[0] = p[planes == 1 ? 0 : 2], q[1] = p[planes == 1 ? 0 : 1], q[2] = p[0];
    }
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int32_t left = area.left + std::max<int32_t>(0, (area.right - area.left - w) / 2);
  const int32_t top = area.top + std::max<int32_t>(0, (area.bottom - area.top - h) / 2);
  SetDIBitsToDevice(dc, left, top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), bits.get(), &bi, DIB_RGB_COLORS);
}
