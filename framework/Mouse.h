// The mouse side of the filter dialog: hover events, preview clicks and panning.
#pragma once

#include <windows.h>
#include <cstdint>

struct MouseState {
  int32_t panning;
  int32_t moved;
  POINT last;          // client coordinates of the last pan step
  int32_t hovered;     // the control that got event 9 last, -1 none
  POINT lastCursor;    // screen position the hover timer saw last
};
extern MouseState gMouse;
// Set by each pan step, cleared by the preview's paint: one step per painted frame.
extern int32_t gPanMoveLock;

// Mouse messages of the dialog; true when the message was one of them.
bool HandleDialogMouse(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Timer 2.
void HoverTimerTick(HWND dialog);
// Ends a pan under way without moving (the dialog closes).
void CancelPan();
// Whether a client point lies inside the preview rectangle of the globals record.
bool PointInPreview(POINT clientPoint);
