// The shell's modeless progress dialog of a batch.
#include "host/standalone/ShellServices.h"

#include <ctime>

static INT_PTR CALLBACK ProgressDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_INITDIALOG;
}

void ShowProgressDialog(int32_t show) {
  if (!show) {
    gBatch.startTime = uint32_t(clock());
    return;
  }
  if (!gBatch.progressDialog)
    gBatch.progressDialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kShellProgressDialog),
                                               nullptr, ProgressDialogProc, 0);
  if (gBatch.progressDialog) ShowWindow(gBatch.progressDialog, SW_SHOWNORMAL);
}
