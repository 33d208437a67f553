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
