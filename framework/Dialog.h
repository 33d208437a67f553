// The filter dialog.
#pragma once

#include <windows.h>
#include <cstdint>

// The filter dialog while it exists, else null.
extern HWND gDialogWindow;

// Set when OK or Cancel came from a control's action rather than the dialog.
extern int32_t gCloseFromControl;

void ShowAboutBox(void* record, int32_t ownerIsDialog);
