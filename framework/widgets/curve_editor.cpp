// The curve editor: one curve of a point array drawn with its grid, points and
// tone overlay on the canvas, and its points picked, added, dragged and
// deleted with the mouse.
#include "framework/widgets/Curves.h"

#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"
#include "framework/canvas/Canvas.h"
#include "framework/skins/Palette.h"

#include <algorithm>
#include <cmath>

namespace {
// Drag limits of the selected point, kept between calls.
int32_t sDragLow = 0, sDragHigh = 0;

// Maps curve units to pixels of the square canvas: u is pixels per unit, S the side, m the margin,
// and T scales a length so that markers and text grow with the editor. Y is flipped to put 0 at
// the bottom. With max 255 and S 265, u is 1 and m is 5, so value 0 lies at X 4, Y 260 and value
// 255 at X 259, Y 5.
struct Geometry {
  double u = 1;
  int32_t S = 0, m = 0;
  int32_t T(int32_t k) const { return int32_t(k * u); }
  int32_t X(int32_t i) const { return int32_t(i * u) - T(1) + m; }
  int32_t Y(int32_t v) const { return S - int32_t(v * u) - m; }
};

bool WindowSize(int32_t control, int32_t* w, int32_t* h) {
  const int32_t pw = GetControlPixelRect(control, 2), ph = GetControlPixelRect(control, 3);
  if (pw <= 0 || ph <= 0) return false;
  *w = pw, *h = ph;
  return true;
}

// Tries the owning tab's colour, then the control's own, then the dialog's, moving on whenever the
// answer is COLORREF(-1).
COLORREF OwnerBackground(int32_t control) {
  const int32_t tab = GetControlTab(control, 0);
  COLORREF c = tab >= 0 ? GetControlBackColor(tab) : COLORREF(-1);
  if (c == COLORREF(-1)) c = GetControlBackColor(control);
  if (c == COLORREF(-1)) c = GetDialogColor();
  return c;
}

// Limits the stored count to what the array holds and to kMaxCurvePoints, so loops over the result
// stay inside the array. A missing array or null counts gives 0, but curve itself is not checked.
int32_t Count(int32_t points, int32_t curve, const int32_t* counts) {
  if (!counts) return 0;
  const int32_t inner = (points >= 0 && points < kArraySlotCount && gArrayData[points])
                            ? gArrayXSize[points] - 2 * gArrayBorder[points]
                            : 0;
  return std::clamp(counts[curve], 0, std::min(inner, kMaxCurvePoints));
}

// Each point is a column: row 0 holds x, row 1 holds y, and every curve has its own plane.
int32_t PX(int32_t points, int32_t p, int32_t curve) { return GetArrayValue(points, p, 0, curve); }
int32_t PY(int32_t points, int32_t p, int32_t curve) { return GetArrayValue(points, p, 1, curve); }

// The curve of a table as line segments, directly or anti-aliased through a blurred mask.
void DrawTableCurve(const Geometry& g, int32_t table, int32_t max, COLORREF colour, bool antiAliased, int32_t mask,
                    bool overlay, COLORREF background) {
  if (!antiAliased) {
    // Starting at i - 1 = -1 with entry 0 repeated gives the curve a short flat lead-in.
    for (int32_t i = 0; i <= max; ++i)
      DrawCanvasLine(g.X(i - 1), g.Y(GetArrayValue(table, std::max(i - 1, 0), 0, 0)), g.X(i),
                     g.Y(GetArrayValue(table, i, 0, 0)), colour);
    return;
  }
  const int32_t gb = GetGreenValue(background), gc = GetGreenValue(colour);
  // lo and hi are the levels handed to StretchLevelsWorker after the blur. In a full skin they
  // follow the two colours: background 240 with ink 0 gives 120 and 220. The overlay uses black on
  // white instead, so that the mask says how much of the canvas remains.
  int32_t lo = 128, hi = 212, fill = gb, ink = gc;
  if (overlay) {
    fill = 255, ink = 0;
  } else if (IsFullSkin()) {
    if (gb <= gc) lo = gb, hi = gb + 2 * (gc - gb) / 5;
    else lo = gc + (gb - gc) / 2, hi = gc + 11 * (gb - gc) / 12;
  }
  // The plain curve and the overlay share this mask, so it is set up and filled anew on each call.
  // If that fails, only the curve is left out.
  if (!AllocArray(mask, g.S, g.S, 1, 1)) return;
  FillArray(mask, fill);
  for (int32_t i = 0; i <= max; ++i)
    DrawLineInArray(mask, g.X(i - 1), g.Y(GetArrayValue(table, std::max(i - 1, 0), 0, 0)), g.X(i),
                    g.Y(GetArrayValue(table, i, 0, 0)), ink);
  GaussianBlurArray(mask, 5, 0, 1);
  // Workers take their arguments from the shared gWorkerParams, so these must be in place before
  // the threads start.
  gWorkerParams[0] = mask, gWorkerParams[1] = lo, gWorkerParams[2] = hi;
  RunOnAllThreads(StretchLevelsWorker, 1, 0);
  for (int32_t y = 0; y < g.S; ++y)
    for (int32_t x = 0; x < g.S; ++x) {
      const int32_t v = GetArrayValue(mask, x, y, 0);
      if (overlay) {
        if (v < 255) {
          const int32_t r = GetRedValue(GetCanvasPixel(x, y));
          // Red is held at 255 while green and blue fade with the mask: on a white pixel, mask 128
          // gives (255, 128, 128) and mask 0 pure red.
          SetCanvasPixel(x, y, PackRgb(255, r * v / 255, r * v / 255));
        }
      } else if (gb <= gc ? v > gb : v < gb) {
        // Pixels that stay at the background level are skipped, which keeps the grid visible
        // around the curve.
        SetCanvasPixel(x, y, PackRgb(v, v, v));
      }
    }
}
}  // namespace

// Builds the table first, then paints back to front: background, grid, frame, curve, points, tone
// overlay. work[0] is the table, work[1] and work[2] are scratch arrays for AdjustToneTable, and
// work[3] is the anti-aliasing mask.
int32_t DrawCurveEditor(int32_t control, int32_t points, int32_t curve, int32_t* counts, int32_t* selected,
                        int32_t max, const int32_t work[4], const int32_t tone[6], int32_t antiAliased, int32_t zones) {
  int32_t W, H;
  if (!work || max < 1 || max > 65535 || !WindowSize(control, &W, &H)) return 1;
  Geometry g;
  g.S = std::min(W, H);
  // Ten units more than max leave room for the margins on both sides.
  g.u = double(g.S) / (max + 10);
  g.m = int32_t(5 * g.u);

  const COLORREF background = OwnerBackground(control);
  COLORREF frame = 0xA5A5A5, grid = 0xECECEC, ink = 0x000000;
  if (IsSkinActive() && IsFullSkin()) {
    if (IsDarkSkin()) frame = COLORREF(GetSkinButtonColor()), grid = COLORREF(GetSkinFrameColor()), ink = 0xFFFFFF;
    else frame = COLORREF(GetSkinFrameColor()), grid = COLORREF(GetSkinButtonColor());
  }

  const int32_t n = Count(points, curve, counts);
  if (!AllocArray(work[0], max + 1, 1, 1, 4)) return 1;
  // Two points in the corners mean the identity, which is written exactly without going through
  // the spline.
  if (n == 2 && PX(points, 0, curve) == 0 && PY(points, 0, curve) == 0 && PX(points, 1, curve) == max &&
      PY(points, 1, curve) == max) {
    for (int32_t i = 0; i <= max; ++i) SetArrayValue(work[0], i, 0, 0, i);
  } else {
    SplineCurve(points, curve, n, work[0], 0, max);
  }

  // From here on nothing returns before EndCanvas, so an opened canvas is always closed; code
  // added below must keep to that.
  if (!BeginCanvasOnControl(control)) return 1;
  FillCanvasRect(0, 0, W + 1, H + 1, background);
  if (zones) {
    SetCanvasFont(g.T(10), 0, 0, 0, "MS Sans Serif");
    for (int32_t j = 0; j <= 9; ++j) {
      // Zone lines lie 16 units apart, the same spacing that the shift label of the selected point
      // divides by.
      const int32_t y = g.T(8) - g.T(1) + g.m + j * g.T(16);
      DrawCanvasLine(0, y, g.S - 1, y, grid);
      if (j <= 8) {
        const int32_t zone = 9 - j;
        DrawCanvasTextF(g.T(5), y + g.T(5) - g.T(10), zone == 7 || zone == 5 || zone == 3 ? frame : grid,
                        TA_BOTTOM | TA_LEFT, "%d", zone);
      }
    }
  } else {
    for (int32_t at : {g.S / 2, g.S / 4, 3 * g.S / 4}) {
      DrawCanvasLine(0, at, g.S - 1, at, grid);
      DrawCanvasLine(at, 0, at, g.S - 1, grid);
    }
  }
  DrawCanvasLine(g.m - g.T(1), g.S - g.m, g.S - g.m, g.m - g.T(1), frame);
  DrawCanvasLine(0, 0, 0, g.S - 1, frame);
  DrawCanvasLine(0, 0, g.S - 1, 0, frame);
  DrawCanvasLine(0, g.S - 1, g.S - 1, g.S - 1, frame);
  DrawCanvasLine(g.S - 1, 0, g.S - 1, g.S - 1, frame);

  DrawTableCurve(g, work[0], max, ink, antiAliased != 0, work[3], false, background);

  // Without a selection pointer, -1 matches no point and all are drawn as plain frames.
  const int32_t sel = selected ? *selected : -1;
  SetPenStyle(2);
  for (int32_t p = 0; p < n; ++p) {
    const int32_t cx = g.X(PX(points, p, curve)), cy = g.Y(PY(points, p, curve));
    if (p == sel) {
      FillCanvasRect(cx - g.T(2), cy - g.T(2), cx + g.T(3), cy + g.T(3), 0x0000FF);
      if (zones) {
        const int32_t xp = PX(points, p, curve), yp = PY(points, p, curve);
        const int32_t onDiagonal = g.Y(xp);
        DrawCanvasLine(cx, onDiagonal, cx, cy, 0x0000FF);
        // The label is the point's distance from the diagonal in zones: at u 1, x 100 and y 132
        // give 32 / 16 = 2.0.
        const double shift = double(int32_t(yp * g.u) - int32_t(xp * g.u)) / std::max(g.T(16), 1);
        const bool below = yp < xp;
        DrawCanvasTextF(cx, (below ? onDiagonal - g.T(15) : onDiagonal + g.T(8)) - g.T(10), 0x0000FF,
                        TA_BOTTOM | TA_CENTER, "%.1f", shift);
      }
    } else {
      FrameCanvasRect(cx - g.T(2), cy - g.T(2), cx + g.T(3), cy + g.T(3), ink);
    }
  }
  // Restored before the overlay so that its lines don't inherit the point style.
  SetPenStyle(0);

  // tone[4] is not tested because it only links highlights to shadows and changes nothing while
  // the others are 0.
  if (tone && (tone[0] || tone[1] || tone[2] || tone[3] || tone[5])) {
    // Bends work[0] in place, so the untouched curve has to be drawn before this.
    AdjustToneTable(work[0], 0, work[1], work[2], max, tone[0], tone[1], tone[2], tone[3], tone[4], tone[5]);
    DrawTableCurve(g, work[0], max, 0x0000FF, antiAliased != 0, work[3], true, background);
  }
  EndCanvas(control);
  return 1;
}

namespace {
// Keeps an inner point at least 2 units from its neighbours, so that x values stay sorted and
// distinct: neighbours at 100 and 140 allow 102 to 138. The first point may go down to 0 and the
// last up to max.
void ComputeDragLimits(int32_t points, int32_t curve, int32_t count, int32_t s, int32_t max) {
  if (s > 0 && s < count - 1) {
    sDragLow = PX(points, s - 1, curve) + 2, sDragHigh = PX(points, s + 1, curve) - 2;
  } else if (s == count - 1 && s > 0) {
    sDragLow = PX(points, s - 1, curve) + 2, sDragHigh = max;
  } else if (s == 0 && count > 1) {
    sDragLow = 0, sDragHigh = PX(points, 1, curve) - 2;
  }
}

// Turns the mouse position into curve units limited to 0..max, and returns false when there is no
// position (-1). The readout is scaled to 0..255 whatever max is: 16384 of 32768 shows 127. A
// negative readout shows nothing.
bool MouseToCurve(int32_t control, const Geometry& g, int32_t max, int32_t readout, int32_t* x, int32_t* y) {
  const int32_t mx = GetMousePosition(control, 0), my = GetMousePosition(control, 1);
  if (mx == -1) return false;
  *x = std::clamp(int32_t((mx - g.m) / g.u), 0, max);
  *y = std::clamp(int32_t((g.S - my - g.m) / g.u), 0, max);
  if (readout >= 0) SetControlTextF(readout, "%d->%d", *x * 255 / max, *y * 255 / max);
  return true;
}

// Doesn't look at the order of the points; callers either stay within the drag limits or sort
// afterwards.
void SetPoint(int32_t points, int32_t p, int32_t curve, int32_t x, int32_t y) {
  SetArrayValue(points, p, 0, curve, x);
  SetArrayValue(points, p, 1, curve, y);
}
}  // namespace

// Selects, deletes, adds and drags in one call, which doesn't return until the drag is over.
// Returns 1 after hovering or a press that ends normally, and 0 after a plain redraw, a deletion,
// a drag past the limits or a lost mouse position.
int32_t HandleCurveEditorMouse(int32_t control, int32_t eventCode, int32_t points, int32_t curve, int32_t* counts,
                               int32_t* selected, int32_t max, int32_t live, int32_t readout) {
  int32_t W, H;
  if (!counts || !selected || max < 1 || max > 65535 || !WindowSize(control, &W, &H)) return 0;
  Geometry g;
  g.S = std::min(W, H);
  g.u = double(g.S) / (max + 10);
  // 4 units here against 5 when drawing, because X draws one unit left of the margin. At u 1, x
  // 100 is drawn at column 104, and 104 - 4 reads back as 100.
  g.m = int32_t(4 * g.u);
  const int32_t t = int32_t(12 * g.u);

  const bool held = GetDialogKeyState(1) < 0;
  // Leaving with the button held is let through, since it deletes the selected point further down.
  if (eventCode == EventMouseEnter || (eventCode == EventMouseLeave && !held)) {
    FireEvent(control, EventDraw, 0);
    return 0;
  }
  int32_t x, y;
  if (!MouseToCurve(control, g, max, readout, &x, &y)) return 0;
  // The count as far as the array holds points.
  counts[curve] = Count(points, curve, counts);
  // A reference into the caller's counts, so adding or removing a point below updates the stored
  // count directly.
  int32_t& count = counts[curve];

  int32_t found = -1;
  // Looks at x alone and takes the first match; y is tested later, for the selection only. A match
  // in x is therefore enough to keep a new point from being added here.
  for (int32_t i = 0; i < count; ++i)
    if (std::abs(PX(points, i, curve) - x) < t) {
      found = i;
      break;
    }
  if (found >= 0) {
    int32_t candidate = found;
    // The first match need not be the nearest: with points at 100 and 108, a reach of 12 and the
    // mouse at 106, the search stops at 100 and this picks 108.
    if (found + 1 < count && std::abs(PX(points, found + 1, curve) - x) < std::abs(PX(points, found, curve) - x))
      candidate = found + 1;
    if (std::abs(PY(points, candidate, curve) - y) < t) {
      *selected = candidate;
      FireEvent(control, EventDraw, 0);
      SetControlFocus(control);
    }
  }
  ComputeDragLimits(points, curve, count, *selected, max);

  // Dragging out of the control, Backspace (8) and Delete (46) all delete. RemoveCurvePoint sends
  // the first and last points back to their corners rather than removing them.
  const bool deleting = (eventCode == EventMouseLeave && held) || GetDialogKeyState(8) < 0 || GetDialogKeyState(46) < 0;
  if (deleting) {
    if (*selected >= 0 && *selected < count) {
      RemoveCurvePoint(points, curve, &count, selected, max);
      FireEvent(control, EventDraw, 0);
      DoControlAction(3);
    }
    return 0;
  }
  if (!held) return 1;

  // Press: the point found moves to the mouse, or a new point is added. The
  // point that moves is the selected one, so that the drag below carries it.
  if (found >= 0 && *selected >= 0 && *selected < count) {
    ComputeDragLimits(points, curve, count, *selected, max);
    // A press outside the limits leaves the point where it is, as moving it would bring it too
    // close to a neighbour or past it.
    if (x >= sDragLow && x <= sDragHigh) SetPoint(points, *selected, curve, x, y);
  } else if (found < 0 && count < kMaxCurvePoints) {
    // The new point goes behind the last one and is counted before sorting, or the sort would not
    // include it.
    SetPoint(points, count, curve, x, y);
    ++count;
    SortCurvePoints(points, curve, count);
    // Sorting may have moved the new point, so its index is found again by x.
    for (int32_t i = 0; i < count; ++i)
      if (PX(points, i, curve) == x) {
        *selected = i;
        break;
      }
    ComputeDragLimits(points, curve, count, *selected, max);
  } else if (found < 0) {
    return 1;  // sixteen points and none under the mouse: nothing to add or move
  }

  // The limits from the press stay valid for the whole drag, since only the selected point moves
  // and its neighbours stay put.
  while (GetDialogKeyState(1) < 0) {
    if (!MouseToCurve(control, g, max, readout, &x, &y)) return 0;
    if (x < sDragLow || x > sDragHigh) {
      // Dragged past a neighbour: an inner point goes, an end point snaps back to its corner.
      RemoveCurvePoint(points, curve, &count, selected, max);
      FireEvent(control, EventDraw, 0);
      return 0;
    }
    if (*selected >= 0 && *selected < count) SetPoint(points, *selected, curve, x, y);
    FireEvent(control, EventDraw, 0);
    SetControlFocus(control);
    const bool shift = GetDialogKeyState(16) < 0;
    // Shift reverses the live setting for as long as it is held: it triggers the action during a
    // drag when live is off and holds it back when live is on.
    if (shift != (live != 0)) {
      PumpMessages();
      DoControlAction(3);
    }
    if (GetDialogKeyState(1) >= 0) return 1;
    PumpMessages();
    // A short pause so that the loop doesn't occupy a processor while the button is down.
    Sleep(5);
  }
  return 1;
}
