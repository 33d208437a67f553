// Brush strokes and mask blending: the outline of the round brush cursor, the
// thread routine that stamps a brush tip along one mouse segment into a
// stroke array, and the thread routine that folds the stroke into a mask.
// Both routines read gWorkerParams and take rows i, i + N, ... (N = gThreadCount).
#pragma once

#include <cstdint>

// Midpoint circle of radius r around (cx, cy) in a 1-bit bitmap (most
// significant bit first); the bitmap must hold the whole circle.
void DrawCircleInBitmap(uint8_t* bits, int32_t radius, int32_t rowBytes, int32_t cx, int32_t cy);

// [0] stroke slot, [1] tip slot, [2],[3] start x, y, [4],[5] end x, y, [6] tip
// half width s, [7] weight percent, [9] erase (lighten towards 255).
// 1; 0 when the stroke or tip slot is empty.
int32_t PaintBrushStrokeRows(int32_t index);
// [0] mask slot, [1] stroke slot, [2] opacity percent, [3] mode (1 multiply,
// 2 screen), [4] key colour, [5] colour amount (0: no key), [6] tolerance -100..100. 1.
int32_t CombineMaskRows(int32_t index);

// The pool tasks of a brush stroke under the names the products call them by:
// one mouse segment into the stroke array, and the stroke into the mask.
inline int32_t DrawBrushStroke(int32_t index) { return PaintBrushStrokeRows(index); }
inline int32_t CommitBrushStroke(int32_t index) { return CombineMaskRows(index); }
