// Pictures of owner-drawn canvas controls, drawn by the dialog from their image name.
#pragma once

#include <windows.h>

#include <cstdint>

// Draws the control's picture into the item rectangle with its top-left colour
// transparent: 1 drawn, 0 without a picture (none named, or it cannot be loaded).
int32_t DrawCanvasControlImage(int32_t control, HDC dc, const RECT& item);
// Releases what was loaded for the control (its picture changes or its windows are gone).
void ReleaseCanvasControlImage(int32_t control);
