// Skins, themes and fonts. Skinned drawing comes with the skins' own work; until
// then the progress position goes to the dialog's plain progress bar.
#include "framework/Skins.h"
#include "framework/Dialog.h"
#include "framework/FrameworkConfig.h"

#include <commctrl.h>
#include <cstring>

HFONT gFontSlots[kFontSlotCount];

void ClearFontSlots() { std::memset(gFontSlots, 0, sizeof gFontSlots); }

void DrawSkinnedHover(int32_t, int32_t) {}

void SetProgressPosition(int32_t percent) {
  if (gDialogWindow) SendDlgItemMessageA(gDialogWindow, kItemProgressBar, PBM_SETPOS, WPARAM(percent), 0);
}

// No skin draws controls until skins are loaded.
int32_t SkinDrawsControl(int32_t) { return 0; }
void SkinRedrawControl(int32_t) {}
int32_t SkinSliderValueFromPoint(int32_t, POINT) { return 0; }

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
