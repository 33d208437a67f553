// Tone curves: control points in a numbered array (element (p, 0, c) is the x,
// (p, 1, c) the y of point p of curve c), the natural cubic spline that turns
// one curve into a lookup table, the five-parameter bending of such a table,
// and the owner-drawn curve editor.
#pragma once

#include <cstdint>

// A curve holds 2 to this many points.
constexpr int32_t kMaxCurvePoints = 16;

// Fills entries 0..max of row `row` of `table` with the natural cubic spline
// through the `count` points of `curve`, flat beyond the end points, clamped to
// 0..max. 1; 0 when the table slot is empty (nothing written).
int32_t SplineCurve(int32_t points, int32_t curve, int32_t count, int32_t table, int32_t row, int32_t max);

// Bends row `row` of `table` in place: brightness, shadows, highlights (the
// shadows value when link is set), exposure, then intensity. `fourPoints` and
// `scratch` are work slots. 1; 0 when the table slot is empty.
int32_t AdjustToneTable(int32_t table, int32_t row, int32_t fourPoints, int32_t scratch, int32_t max,
                        int32_t intensity, int32_t brightness, int32_t shadows, int32_t highlights, int32_t link,
                        int32_t exposure);

// Sorts the points of a curve by x, each x carrying its y. 1.
int32_t SortCurvePoints(int32_t points, int32_t curve, int32_t count);
// Removes the selected point (an end point is reset to its corner instead).
// 1 done; 0 when *selected lies outside 0 .. *count - 1.
int32_t RemoveCurvePoint(int32_t points, int32_t curve, int32_t* count, int32_t* selected, int32_t max);
// Bresenham's line into plane 0 of an array, both ends included.
void DrawLineInArray(int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value);

// The owner-drawn editor of one curve. work: four slot numbers ([0] curve
// table, [1] and [2] the tone bend's scratch, [3] the anti-aliasing mask);
// tone: intensity, brightness, shadows, highlights, link, exposure (drawn as a
// red overlay when any but link is set); zones: the ten-zone grid. 1.
int32_t DrawCurveEditor(int32_t control, int32_t points, int32_t curve, int32_t* counts, int32_t* selected,
                        int32_t max, const int32_t work[4], const int32_t tone[6], int32_t antiAliased, int32_t zones);
// Mouse and change events of the editor: hover, pick, add, drag and delete of
// points. readout: a text control for "in->out", -1 none. 0 or 1.
int32_t HandleCurveEditorMouse(int32_t control, int32_t eventCode, int32_t points, int32_t curve, int32_t* counts,
                               int32_t* selected, int32_t max, int32_t live, int32_t readout);
