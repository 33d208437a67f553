// The filter dialog. Only the state that the event model needs is in place;
// the dialog, its message loop and the About box come with the dialog's own work.
#include "framework/Dialog.h"

HWND gDialogWindow = nullptr;
int32_t gCloseFromControl = 0;

void ShowAboutBox(void*, int32_t) {}
