// The filter dialog: one modeless dialog from the "FILTERPARAM" resource with
// its own message loop, turning window messages into framework events.
#pragma once

#include "framework/services/HostGlobals.h"

#include <windows.h>
#include <cstdint>

// The filter dialog while it exists, else null.
extern HWND gDialogWindow;

// Set when OK or Cancel came from a control's action rather than the dialog.
extern int32_t gCloseFromControl;

// What the dialog keeps for its lifetime besides the parameter block's tail.
struct FilterDialogState {
  PluginGlobals* globals;
  int32_t paintedOnce;
  int32_t shownOnce;
  int32_t deferredControl;
  int32_t typing;
  int32_t tabJustChanged;
  int32_t clickNesting;
  int32_t droppedClicks;
  int32_t sized;
  int32_t inLayout;
  int32_t lastSizeType;
  int32_t wasMaximised, wasMinimised;
  int32_t maximiseRelayout;
  int32_t restoredWidth, restoredHeight;  // client size in DLU before maximising
  HICON largeIcon, smallIcon;
};
extern FilterDialogState gDialog;

// Dialog timers.
constexpr UINT_PTR kTimerFirstPreview = 1;
constexpr UINT_PTR kTimerHover = 2;
constexpr UINT_PTR kTimerWheelAction = 1000;
constexpr UINT_PTR kTimerDeferredAction = 1001;
constexpr UINT_PTR kTimerListChange = 1002;

// Creates the dialog, shows it and runs its loop until OK or Cancel ends it.
// 1 when the dialog ran, 0 when it could not be created.
int32_t RunFilterDialog(PluginGlobals* globals);
// One message as the dialog's loop takes it: the keys the loop handles, then
// the dialog manager, then the window.
void DispatchDialogLoopMessage(HWND dialog, MSG& m);
INT_PTR CALLBACK FilterDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the background erase (Vista and later) leaves control n's window out.
bool EraseSkipsControl(int32_t n);

void ShowAboutBox(void* record, int32_t ownerIsDialog);
INT_PTR CALLBACK AboutDialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
const char* GetAboutText();
// The About box text (a plug-in takes it from its string table).
void SetAboutText(const char* text);

// Dispatches the messages waiting for the dialog; 1.
int32_t PumpMessages();
int32_t ShowPopupMenu(HMENU menu, int32_t mode, int32_t x, int32_t y, uint32_t flags);
void DestroyPopupMenu(HMENU menu);
// Anchor margins for a client of w x h DLU (-1: the client size); 0 without dialog.
int32_t UpdateAnchorMargins(int32_t width, int32_t height);
void SetPreviewFrameOff(int32_t flag);
int32_t RefreshInfoTab();

// The value a buddy edit's text stands for: the integer (divisor 1) or the
// number times the divisor rounded half away from zero; -9845783 when the text
// cannot be read.
int32_t EditTextValue(const char* text, int32_t divisor);
constexpr int32_t kUnreadableValue = -9845783;
