// Skins, themes and fonts: the hooks through which the control API and the
// dialog reach the skinned controls (framework/skins/).
#include "framework/Skins.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/FrameworkConfig.h"
#include "framework/skins/Palette.h"
#include "framework/skins/SkinnedControls.h"

#include <commctrl.h>
#include <cstring>

HFONT gFontSlots[kFontSlotCount];

void ClearFontSlots() { std::memset(gFontSlots, 0, sizeof gFontSlots); }

void DrawSkinnedHover(int32_t control, int32_t hovered) {
  if (IsSkinnedControl(control)) DrawSkinnedControl(control, hovered ? kSkinStateHover : kSkinStateNormal);
}

void SetProgressPosition(int32_t percent) {
  // The record keeps the position, so that a bar replaced later shows it.
  if (ControlRecord* r = CreatedRecord(kCtlProgress)) r->value = percent;
  if (IsSkinActive() && IsSkinnedControl(kCtlProgress)) {
    DrawSkinnedControl(kCtlProgress, kSkinStatePressed);
    return;
  }
  if (gDialogWindow) SendDlgItemMessageA(gDialogWindow, kItemProgressBar, PBM_SETPOS, WPARAM(percent), 0);
}

int32_t SkinDrawsControl(int32_t control) { return IsSkinnedControl(control); }
void SkinRedrawControl(int32_t control) {
  if (!gSuppressSkinRedraws) DrawSkinnedControl(control, kSkinStateNormal);
}
int32_t SkinSliderValueFromPoint(int32_t control, POINT clientPoint) {
  return SkinnedSliderPositionAt(control, clientPoint.x);
}

int32_t AreThemesActive() {
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  if (!theme) return 0;
  typedef BOOL(WINAPI * IsActiveFn)();
  typedef BOOL(WINAPI * IsAppThemedFn)();
  auto isActive = reinterpret_cast<IsActiveFn>(reinterpret_cast<void*>(GetProcAddress(theme, "IsThemeActive")));
  auto isApp = reinterpret_cast<IsAppThemedFn>(reinterpret_cast<void*>(GetProcAddress(theme, "IsAppThemed")));
  const int32_t on = isActive && isApp && isActive() && isApp() ? 1 : 0;
  FreeLibrary(theme);
  return on;
}

COLORREF GetThemedTabBodyColor(HWND window) {
  if (GetWindowsVersion() >= kVistaVersionCode) return RGB(255, 255, 255);
  typedef HANDLE(WINAPI * OpenFn)(HWND, LPCWSTR);
  typedef HRESULT(WINAPI * ColorFn)(HANDLE, int, int, int, COLORREF*);
  typedef HRESULT(WINAPI * CloseFn)(HANDLE);
  COLORREF colour = GetSysColor(COLOR_BTNFACE);
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  if (!theme) return colour;
  auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(theme, "OpenThemeData")));
  auto get = reinterpret_cast<ColorFn>(reinterpret_cast<void*>(GetProcAddress(theme, "GetThemeColor")));
  auto close = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(theme, "CloseThemeData")));
  if (open && get && close) {
    if (HANDLE data = open(window, L"TAB")) {
      COLORREF hint;
      if (SUCCEEDED(get(data, 9, 1, 3821, &hint))) colour = hint;  // TABP_PANE, FILLCOLORHINT
      close(data);
    }
  }
  FreeLibrary(theme);
  return colour;
}
