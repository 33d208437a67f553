// The shell's modeless progress dialog (resource 104) and its text.
#include "host/standalone/ShellCore.h"
#include "framework/Dialog.h"

#include <commctrl.h>

#include <cstring>
#include <ctime>

namespace {

// Kept apart from the dialog, so that a text set before the window exists appears when
// ShowProgressDialog creates it.
char gProgressText[256] = "";

// Centres the window over the main dialog, or the screen, keeping its size and
// z-order and without activating it.
void CentreWithoutActivating(HWND window) {
  RECT own, over;
  GetWindowRect(window, &own);
  // A hidden main dialog is no use as an anchor, so the work area of the screen is taken instead.
  if (gDialogWindow && IsWindowVisible(gDialogWindow)) GetWindowRect(gDialogWindow, &over);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &over, 0);
  const int x = over.left + ((over.right - over.left) - (own.right - own.left)) / 2;
  const int y = over.top + ((over.bottom - over.top) - (own.bottom - own.top)) / 2;
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK ProgressDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      INITCOMMONCONTROLSEX classes{sizeof classes, ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
      InitCommonControlsEx(&classes);
      SendDlgItemMessageA(dialog, kShellProgressBar, PBM_SETRANGE32, 0, 100);
      return TRUE;
    }
    // Sent by ShowWindow as the dialog appears, with wParam nonzero for showing, so it is centred
    // at that moment.
    case WM_SHOWWINDOW:
      if (wParam) CentreWithoutActivating(dialog);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

// Null counts as an empty text, and longer texts are cut to 255 bytes. strncpy writes no
// terminator when it fills its range, hence the explicit zero.
void SetProgressText(const char* text) {
  std::strncpy(gProgressText, text ? text : "", sizeof gProgressText - 1);
  gProgressText[sizeof gProgressText - 1] = 0;
  if (HWND d = gBatch.progressDialog) {
    SetDlgItemTextA(d, kShellProgressText, gProgressText);
    if (HWND item = GetDlgItem(d, kShellProgressText)) {
      InvalidateRect(item, nullptr, TRUE);
      // Paints at once, without waiting for the message loop to come round.
      UpdateWindow(item);
    }
  }
}

const char* GetProgressText() { return gProgressText; }

// Zero only clears the visible flag and restarts the time count; the window itself is removed by
// CloseProgressDialog. Nonzero creates the dialog on first use and reuses it afterwards.
void ShowProgressDialog(int32_t show) {
  if (!show) {
    gBatch.progressVisible = 0;
    gBatch.startTime = uint32_t(clock());
    return;
  }
  if (!gBatch.progressDialog) {
    HINSTANCE module = gShellInstance ? gShellInstance : GetModuleHandleA(nullptr);
    gBatch.progressDialog = CreateDialogParamA(module, MAKEINTRESOURCEA(kShellProgressDialog), gDialogWindow,
                                               ProgressDialogProc, 0);
  }
  HWND d = gBatch.progressDialog;
  if (!d) return;
  gBatch.progressVisible = 1;
  SetDlgItemTextA(d, kShellProgressText, gProgressText);
  SetWindowTextA(d, GetShellText(86));
  ShowWindow(d, SW_SHOWNOACTIVATE);
}

int32_t CloseProgressDialog() {
  HWND d = gBatch.progressDialog;
  gBatch.progressVisible = 0;
  if (!d) return 0;
  // The handle is cleared before the window goes, so that code run during its destruction finds no
  // dialog to write to.
  gBatch.progressDialog = nullptr;
  DestroyWindow(d);
  return 1;
}

// Handles the messages waiting for the dialog and its controls, then returns without blocking. The
// result is 0 when there is no dialog.
int32_t PumpProgressMessages() {
  HWND d = gBatch.progressDialog;
  if (!d) return 0;
  MSG msg;
  while (PeekMessageA(&msg, d, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Posted again so that the outer message loop sees the quit too.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    // The message is already off the queue and is not dispatched, so it does not close the dialog.
    // Later messages wait for the next call.
    if (msg.message == WM_CLOSE) break;
    if (!IsDialogMessageA(d, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return 1;
}
