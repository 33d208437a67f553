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
