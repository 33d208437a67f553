// Texts that do not fit their room: drawn in a smaller size of the same face,
// a pixel at a time down to a floor, rather than cut. Dialog units are laid out
// for the dialog's font; a skin's font or a longer translation can need more.
#pragma once

#include <windows.h>

#include <cstdint>

// The smallest cell height a text of a font of `height` pixels is shrunk to.
int32_t TextFitFloor(int32_t height);

// The largest cell height from `height` down to the floor at which every line
// of `text` is at most `room` pixels wide in `face` (the floor when none is).
int32_t FitTextHeight(const char* face, int32_t height, bool bold, const char* text, int32_t room);

// `base` when every line of `text` fits `room` pixels in it; otherwise the
// same face in the largest smaller size that fits, down to the floor. With
// `roomHeight` above 0 the text wraps at word ends within `room` and must also
// fit that height, every word whole. The fonts are kept for the whole run.
HFONT FitFont(HFONT base, const char* text, int32_t room, int32_t roomHeight = 0);

// The cell height of a font (0 when it cannot be read).
int32_t FontCellHeight(HFONT font);
