// Helpers shared by the files of the control API: record lookup with the range
// checks every operation starts with, window ids and the dialog's windows.
#pragma once

#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/Preview.h"

#include <algorithm>

constexpr int kMainIdBase = 2000;
constexpr int kEditIdBase = 5000;
constexpr int kLabelIdBase = 6000;

// Record n, whether created or not; null for an index outside 0..N-1.
inline ControlRecord* AnyRecord(int32_t ctl) {
  ParameterBlock* p = gParams;
  if (!p || ctl < 0 || ctl >= kControlCount) return nullptr;
  return &p->controls[ctl];
}

// Record n while it is a control; null otherwise.
inline ControlRecord* CreatedRecord(int32_t ctl) {
  ControlRecord* r = AnyRecord(ctl);
  return r && r->created ? r : nullptr;
}

inline HWND Dialog() { return gDialogWindow && IsWindow(gDialogWindow) ? gDialogWindow : nullptr; }

inline bool IsSliderClass(uint32_t c) { return c == ClassSlider || c == ClassTrackbarEdit; }
inline bool IsListClass(uint32_t c) { return c == ClassListBox || c == ClassSheetList; }

// Gives a slider's value field a narrower font when the widest value of its
// range would not fit (framework/slider_edit_font.cpp).
void FitSliderEditFont(int32_t ctl);

inline void StoreValue(int32_t ctl, ControlRecord& r, int32_t v) {
  r.value = v;
  gContext.valueCache[ctl] = v;
}

// Copies at most size-1 characters and always terminates; null gives "".
inline void CopyCut(char* dst, size_t size, const char* src) {
  size_t i = 0;
  if (src)
    for (; i + 1 < size && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// The window of a control as ApplyControlState and the themes reach it: the
// template items of the reserved controls, else the main window by its id.
HWND ControlItemWindow(int32_t ctl);

// The width a control's label may take, in pixels: to the next control shown
// with it (or the frame around it) on its side; labels above are centred.
int32_t ComputeLabelRoom(int32_t ctl);
// The label measured again in its font, smaller where it would not fit its room, and placed.
void RefitLabel(int32_t ctl);

// Invalidates (erasing) and updates the part of the dialog under a child window.
BOOL RepaintDialogUnder(HWND child);
// Invalidates (erasing) and updates one window now.
BOOL RepaintWindow(HWND window, bool withFrame = false);

// Number of lines of a control text (a final line feed starts none), and line i.
int32_t CountTextLines(const char* text);
bool TextLine(const char* text, int32_t index, char* out, size_t outSize);

// Redraws while the skin applies itself are suppressed (skins set this).
extern int32_t gSuppressSkinRedraws;
