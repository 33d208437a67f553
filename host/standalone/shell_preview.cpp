// The shell's drawing of arrays into the dialog's controls through the imaging
// library, colour-managed for the display.
#include "host/standalone/ShellServices.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImages.h"
#include "host/standalone/ShellLibrary.h"
#include "framework/Arrays.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/FrameworkConfig.h"

#include <cstring>

ProductBindingTable gProductBinding{-1, 26, -1, -1, -1};

int32_t DrawArrayImage(int32_t array, int32_t control, HDC dc) {
  if (array < 0 || array >= kArraySlotCount || !gArrayData[array] || gArrayElementBytes[array] != 1) return 0;
  const int32_t planes = gArrayPlanes[array];
  if (planes != 1 && planes != 3) return 0;
  HWND dialog = gDialogWindow;
  HWND window = nullptr;
  if (control == kCtlPreview) window = dialog ? GetDlgItem(dialog, kItemPreview) : nullptr;
  else window = ControlItemWindow(control);
  if (!window) return 0;
  if (!LoadImagingLibrary()) return 0;
  auto drawRgb = RG(_rg6_DrawRGB);
  auto draw8 = RG(_rg6_Draw8Bit);

  RECT area;
  GetClientRect(window, &area);
  int32_t x = 0, y = 0;
  if (dc) {
    // The window's corner in the client coordinates of the dialog whose context this is.
    RECT onScreen;
    GetWindowRect(window, &onScreen);
    POINT corner{onScreen.left, onScreen.top};
    if (dialog) ScreenToClient(dialog, &corner);
    x = corner.x, y = corner.y;
    area.right = onScreen.right - onScreen.left;
    area.bottom = onScreen.bottom - onScreen.top;
  }
  const int32_t border = gArrayBorder[array];
  const int64_t stride = int64_t(gArrayXSize[array]) * planes;
  const int32_t w = gArrayXSize[array] - 2 * border, h = gArrayYSize[array] - 2 * border;
  // An image larger than the window is not drawn at all rather than cut.
  if (w < 1 || h < 1 || w > area.right || h > area.bottom) return 0;
  x += (area.right - w) / 2;
  y += (area.bottom - h) / 2;

  const auto* pixels = static_cast<const uint8_t*>(gArrayData[array]) + (int64_t(border) * gArrayXSize[array] + border) * planes;
  HGLOBAL managed = nullptr;
  if (!colorManagementOff && planes == 3) {
    // The visible pixels through the display transform; when the block or the
    // transform cannot be had, the array's own pixels are drawn.
    managed = GlobalAlloc(GMEM_FIXED, SIZE_T(w) * SIZE_T(h) * 3);
    if (auto* copy = static_cast<uint8_t*>(managed)) {
      for (int32_t r = 0; r < h; ++r) std::memcpy(copy + size_t(r) * w * 3, pixels + r * stride, size_t(w) * 3);
      if (TransformForDisplay(copy, nullptr, w * h)) {
        pixels = copy;
      } else {
        GlobalFree(managed);
        managed = nullptr;
      }
    }
  }
  const uint32_t rowStride = managed ? uint32_t(w) * 3 : uint32_t(stride);
  HDC target = dc ? dc : GetDC(window);
  int32_t drawn = 0;
  if (target && planes == 3 && drawRgb) {
    drawn = drawRgb(target, pixels, uint32_t(w), uint32_t(h), rowStride, x, y, nullptr) ? 1 : 0;
  } else if (target && planes == 1 && draw8) {
    RGBQUAD grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    drawn = draw8(target, pixels, uint32_t(w), uint32_t(h), uint32_t(stride), grey, x, y, nullptr) ? 1 : 0;
  }
  if (!dc && target) ReleaseDC(window, target);
  if (managed) GlobalFree(managed);
  return drawn;
}
