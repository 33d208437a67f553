// Helpers for the main window: show or minimise it, maximise it over the work
// area, and shift the sheets of the controls bound to a tab control.
#include "products/keenforge/shared/KeenforgeShared.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/ParameterBlock.h"

// Does nothing while there is no dialog window, so it may be called before the window exists.
void KeenforgeShowMainWindow(int32_t showCommand) {
  if (gDialogWindow) ShowWindow(gDialogWindow, showCommand);
}

int32_t KeenforgeMaximizeWindow() {
  HWND d = gDialogWindow;
  if (!d) return 1;
  RECT work{};
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left && work.bottom > work.top) {
    RECT window{}, client{};
    GetWindowRect(d, &window);
    GetClientRect(d, &client);
    // The frame is the outer size less the client size. With an outer width of 816 and a client
    // width of 800 it is 16, so a 1920-pixel work area gives 1920 - 16 + 1 = 1905.
    const int32_t frameW = (window.right - window.left) - (client.right - client.left);
    const int32_t frameH = (window.bottom - window.top) - (client.bottom - client.top);
    const int32_t w = (work.right - work.left) - frameW + 1, h = (work.bottom - work.top) - frameH + 1;
    SetDialogPosition(1, PixelsToDluX(work.left), PixelsToDluY(work.top), PixelsToDluX(w), PixelsToDluY(h));
    return 1;
  }
  // Reached when the work area can't be read or is empty. Windows needs dmSize filled in before
  // the call. A 1920-pixel screen gives a width of 1916.
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
    SetDialogPosition(1, -2, -2, PixelsToDluX(int32_t(mode.dmPelsWidth) - 4), PixelsToDluY(int32_t(mode.dmPelsHeight) - 4));
  return 1;
}

// The shift is relative, so repeated calls add up and the opposite delta undoes one.
int32_t KeenforgeShiftTabPages(int32_t tab, int32_t delta) {
  if (!gParams) return 1;
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
    ControlRecord& r = gParams->controls[ctl];
    if (r.owner == tab) r.sheet += delta;
  }
  return 1;
}
