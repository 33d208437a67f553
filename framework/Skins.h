// Skins, themes and fonts.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int kFontSlotCount = 32;
extern HFONT gFontSlots[kFontSlotCount];

// Empties the font table without deleting (start of a run).
void ClearFontSlots();
// Draws a skinned control in its hover look (hovered 1) or its normal look.
void DrawSkinnedHover(int32_t control, int32_t hovered);
// The progress control: the skinned control N-6, or the progress bar item.
void SetProgressPosition(int32_t percent);

// Whether the applied skin draws this control itself (then the control API
// leaves its window's content alone and asks the skin to redraw it).
int32_t SkinDrawsControl(int32_t control);
void SkinRedrawControl(int32_t control);
// A slider value from a mouse position over a slider that the skin draws.
int32_t SkinSliderValueFromPoint(int32_t control, POINT clientPoint);
// Whether the system runs with visual themes (the theme library says so).
int32_t AreThemesActive();
// The body of a tab drawn by the theme: white from Vista on; before it the
// theme's fill hint for the tab pane, opened for this window.
COLORREF GetThemedTabBodyColor(HWND window);
