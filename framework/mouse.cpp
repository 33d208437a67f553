// Hover events for the controls that ask for them, preview clicks and panning
// the preview by dragging.
#include "framework/ControlsInternal.h"
#include "framework/Mouse.h"

#include <commctrl.h>
#include <windowsx.h>

MouseState gMouse{0, 0, {0, 0}, -1, {-1, -1}};
// HandleDialogMouse skips PanStep while this is nonzero. The skipped distance isn't lost, because
// MoveOffset measures from gMouse.last and the next call takes it all.
int32_t gPanMoveLock = 0;

bool PointInPreview(POINT pt) {
  const Rect16& r = gGlobals->previewRect;
  // Right and bottom are exclusive: with left 10 and right 110, x = 109 is inside and 110 is not.
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

static uint32_t PreviewProperties() {
  ControlRecord* r = AnyRecord(kCtlPreview);
  // Without a record the properties read as 0, so each test of a preview property fails and its
  // event isn't sent.
  return r ? r->properties : 0;
}

static void SetFlag(uint32_t bit, bool on) {
  if (ParameterBlock* p = gParams) p->flags = on ? (p->flags | bit) : (p->flags & ~bit);
}

// Geometry for the current offset or a copy, with bit 9 off while the render
// area covers the whole pass.
static void PanGeometry(POINT* offset) {
  ParameterBlock* p = gParams;
  const FilterContext& c = gContext;
  const bool whole = c.renderLeft == 0 && c.renderTop == 0 && c.renderRight == c.passWidth &&
                     c.renderBottom == c.passHeight;
  // Remembers that the flag was set, so that the end of the function puts it back only if it was
  // on before.
  const bool lift = p && (p->flags & FlagPanShowsInput) && whole;
  if (lift) SetFlag(FlagPanShowsInput, false);
  UpdatePreviewRect(gDialogWindow);
  // The zoom is passed by address, so a local copy keeps gContext.zoom out of reach of the call.
  int32_t zoom = gContext.zoom;
  UpdatePreviewGeometry(gGlobals, &zoom, zoom, offset);
  if (lift) SetFlag(FlagPanShowsInput, true);
}

static void MoveOffset(POINT pt) {
  const int32_t dx = pt.x - gMouse.last.x, dy = pt.y - gMouse.last.y;
  // Sticky until the next StartPan or a completed EndPan: a drag that comes back to its starting
  // point still counts as moved.
  if (dx || dy) gMouse.moved = 1;
  gMouse.last = pt;
  // Turns screen pixels into offset units. With zoom 4 and panMultiplier 0 the factor is 4 * 1, so
  // a drag of 5 pixels to the right lowers scroll.x by 20. Without the lower bounds a zero would
  // freeze the drag.
  const int32_t factor = std::max(gPreview.zoom, 1) * std::max(gContext.panMultiplier, 1);
  gPreview.scroll.x -= dx * factor;
  gPreview.scroll.y -= dy * factor;
}

static void StartPan(HWND dialog, POINT pt, UINT message) {
  // With the capture, moves and the button's release still reach the dialog when the pointer is
  // outside it.
  SetCapture(dialog);
  SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  gMouse.last = pt;
  gMouse.panning = 1;
  gPanMoveLock = 0;
  gMouse.moved = 0;
  // The opening pan event carries 0 and goes out before FlagPanning is set; EndPan sends the
  // closing one with 1.
  if (PreviewProperties() & PropPan) DispatchEvent(kCtlPreview, EventPan, 0, message, 0, 0, 1, 0);
  SetFlag(FlagPanning, true);
  InvalidatePreview(dialog);
}

static void PanStep(HWND dialog, POINT pt) {
  gPanMoveLock = 1;
  SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  MoveOffset(pt);
  // Geometry gets a copy here, so an adjustment made through the pointer doesn't disturb the
  // running offset in mid-drag. EndPan passes the real offset.
  POINT copy = gPreview.scroll;
  PanGeometry(&copy);
  if (gGlobals->result == 0) {
    if (gParams && (gParams->flags & FlagRenderWhilePanning)) RenderPreview(gGlobals);
    InvalidatePreview(dialog);
  }
  SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
  // A drag takes the hover away from whatever had it. Resetting to -1 keeps later steps from
  // repeating the leave event, and lets the control be entered anew after the pan.
  if (gMouse.hovered >= 0) {
    DispatchEvent(gMouse.hovered, EventMouseLeave, 0, WM_MOUSEMOVE, 0, 0, 1, 0);
    gMouse.hovered = -1;
  }
}

static void EndPan(HWND dialog, POINT pt, UINT message) {
  if (PointInPreview(pt) && gPreview.cursor) SetCursor(gPreview.cursor);
  ReleaseCapture();
  gMouse.panning = 0;
  SetFlag(FlagPanning, false);
  // Takes in the distance since the last step, including moves skipped under gPanMoveLock, before
  // the final geometry is worked out.
  MoveOffset(pt);
  PanGeometry(&gPreview.scroll);
  if (gGlobals->result != 0) return;
  // A press and release without movement leaves the render area alone: it only repaints, with no
  // closing pan event and no new render.
  if (!gMouse.moved) {
    InvalidatePreview(dialog);
    return;
  }
  FilterContext& c = gContext;
  VRect scaled = GetFilterRect();
  if (c.zoom >= 1) ScaleRect(scaled, 1, c.zoom);
  const VRect in = GetInRect();
  // The render area is counted from the scaled filter rectangle's corner. With scaled.left 50 and
  // an input rectangle from 60 to 160, renderLeft becomes 10 and renderRight 110.
  c.renderLeft = in.left - scaled.left;
  c.renderTop = in.top - scaled.top;
  c.renderRight = c.renderLeft + (in.right - in.left);
  c.renderBottom = c.renderTop + (in.bottom - in.top);
  // Sent after the render area is updated and before rendering, so a handler already finds the new
  // area.
  if (PreviewProperties() & PropPan) DispatchEvent(kCtlPreview, EventPan, 1, message, 0, 0, 1, 0);
  RenderPreview(gGlobals);
  gMouse.moved = 0;
  InvalidatePreview(dialog);
}

// Ends a drag without the last move, the closing event or a render; does nothing when no pan is
// running.
void CancelPan() {
  if (!gMouse.panning) return;
  ReleaseCapture();
  gMouse.panning = 0;
  SetFlag(FlagPanning, false);
}

// The area of a control for the hover search, in client coordinates of the dialog.
static bool HoverArea(HWND dialog, int32_t n, const ControlRecord& r, RECT* out) {
  if (!r.window || !IsWindowVisible(r.window)) return false;
  RECT wr;
  GetWindowRect(r.window, &wr);
  // Only the strip of tabs counts as the hover area, not the page below it. Item rectangles are
  // relative to the tab window: with wr.left 200 and last.right 150 the area ends at 350. A tab
  // control without items keeps its whole window.
  if (r.controlClass == ClassTab && !SkinDrawsControl(n)) {
    const int32_t count = int32_t(SendMessageA(r.window, TCM_GETITEMCOUNT, 0, 0));
    RECT last{};
    if (count > 0 && SendMessageA(r.window, TCM_GETITEMRECT, WPARAM(count - 1), reinterpret_cast<LPARAM>(&last))) {
      wr.right = wr.left + last.right;
      wr.bottom = wr.top + last.bottom;
    }
  }
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wr), 2);
  *out = wr;
  return true;
}

static bool InRect(const RECT& r, POINT pt) { return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom; }

static bool WindowContains(HWND dialog, HWND w, POINT pt) {
  if (!w || !IsWindowVisible(w)) return false;
  RECT wr;
  GetWindowRect(w, &wr);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wr), 2);
  return InRect(wr, pt);
}

// The first hover control under a client point, -1 none.
static int32_t FindHoverControl(HWND dialog, POINT pt, bool companions) {
  ParameterBlock* p = gParams;
  if (!p) return -1;
  // Controls are tried in index order, so where two overlap the lower index wins.
  for (int32_t n = 0; n < kControlCount; ++n) {
    const ControlRecord& r = p->controls[n];
    if (!r.created || !(r.properties & (PropEnterLeave | PropMouseMove))) continue;
    // Both low state bits are required; a control with just one of them set is passed over.
    if ((GetEffectiveState(n) & 3) != 3) continue;
    RECT area;
    if (HoverArea(dialog, n, r, &area) && InRect(area, pt)) return n;
    // A slider can also be hit through its buddy or label window, so moving between these parts
    // isn't a leave.
    if (companions && IsSliderClass(r.controlClass) &&
        (WindowContains(dialog, r.buddyWindow, pt) || WindowContains(dialog, r.labelWindow, pt)))
      return n;
  }
  return -1;
}

static void LeaveHovered(UINT message) {
  const int32_t was = gMouse.hovered;
  if (was < 0) return;
  DispatchEvent(was, EventMouseLeave, 0, message, 0, 0, 1, 0);
  // A skinned slider left with the left button held also gets a change event with -1. The index
  // may be kCtlPreview, which has a record in the same array.
  ParameterBlock* p = gParams;
  if (p && p->skinApplied && IsSliderClass(p->controls[was].controlClass) && (GetKeyState(VK_LBUTTON) & 0x8000))
    DispatchEvent(was, EventChange, -1, message, 0, 1, 1, 0);
  gMouse.hovered = -1;
}

static void HoverAt(HWND dialog, POINT pt, UINT message, bool timer) {
  // Companion windows count only on timer ticks, and not while the left button is held on a
  // skinned dialog.
  const int32_t n = FindHoverControl(dialog, pt, timer && !(gParams && gParams->skinApplied &&
                                                             (GetKeyState(VK_LBUTTON) & 0x8000)));
  if (n < 0) {
    LeaveHovered(message);
    return;
  }
  // gParams needs no test here, since FindHoverControl returns -1 without it.
  const uint32_t props = gParams->controls[n].properties;
  if (props & PropMouseMove) DispatchEvent(n, EventMouseMove, 0, message, 0, 0, 1, 0);
  // A control with PropMouseMove alone gets move events but never becomes the hovered one. For a
  // newly entered control the order is its move event, the old control's leave, then its own
  // enter.
  if ((props & PropEnterLeave) && n != gMouse.hovered) {
    if (gMouse.hovered >= 0) DispatchEvent(gMouse.hovered, EventMouseLeave, 0, message, 0, 0, 1, 0);
    gMouse.hovered = n;
    DispatchEvent(n, EventMouseEnter, 0, message, 0, 0, 1, 0);
  }
}

// The pointer over the preview: the preview becomes the hovered control once,
// so that leaving it and entering it raise events 10 and 9 as for a control.
static void HoverPreview(UINT message) {
  if (!(PreviewProperties() & PropEnterLeave) || gMouse.panning || gMouse.hovered == kCtlPreview) return;
  LeaveHovered(message);
  gMouse.hovered = kCtlPreview;
  DispatchEvent(kCtlPreview, EventMouseEnter, 0, message, 0, 0, 1, 0);
}

static void RelayToTooltip(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!gTooltipWindow) return;
  MSG m{dialog, message, wParam, lParam, DWORD(GetMessageTime()), {}};
  // MSG.pt is in screen coordinates, whereas lParam holds client coordinates.
  GetCursorPos(&m.pt);
  SendMessageA(gTooltipWindow, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

bool HandleDialogMouse(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The dialog's class reports a quick second click as a double click: on the
  // preview it is one more press of the tool.
  if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
  switch (message) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP:
      break;
    default:
      return false;
  }
  RelayToTooltip(dialog, message, wParam, lParam);
  // The signed macros matter: during a captured drag the pointer can be left of or above the
  // client area, giving negative coordinates.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const bool inside = PointInPreview(pt);
  // In mode 0 the left button pans; in mode 1 the right button does. A button that doesn't pan
  // raises preview events instead.
  const int32_t mode = gPreviewMouseMode;
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!inside) break;
      if (mode == 0) {
        StartPan(dialog, pt, message);
      } else {
        if (gPreview.cursor) SetCursor(gPreview.cursor);
        DispatchEvent(kCtlPreview, EventLeftDown, 0, message, 0, 0, 1, 0);
      }
      break;
    case WM_RBUTTONDOWN:
      if (inside && mode == 1) StartPan(dialog, pt, message);
      else if (inside) DispatchEvent(kCtlPreview, EventRightDown, 0, message, 0, 0, 1, 0);
      else DispatchEvent(kCtlContextMenuOutside, EventContextMenu, 0, message, 0, 0, 1, 0);
      break;
    case WM_LBUTTONUP: case WM_RBUTTONUP: {
      // True for the release that matches the mode: in mode 0 a left release gives true == true,
      // in mode 1 a right release gives false == false. Releasing the other button during a pan
      // does nothing.
      const bool panButton = (message == WM_LBUTTONUP) == (mode == 0);
      if (gMouse.panning && panButton && (mode == 0 || mode == 1)) EndPan(dialog, pt, message);
      else if (!gMouse.panning && inside)
        DispatchEvent(kCtlPreview, message == WM_LBUTTONUP ? EventLeftUp : EventRightUp, 0, message, 0, 0, 1, 1);
      break;
    }
    case WM_MOUSEMOVE:
      if (gMouse.panning) {
        if (!gPanMoveLock) PanStep(dialog, pt);
        break;
      }
      if (inside) {
        if (gPreview.cursor) SetCursor(gPreview.cursor);
        if (PreviewProperties() & PropMouseMove) DispatchEvent(kCtlPreview, EventMouseMove, 0, message, 0, 0, 1, 0);
        HoverPreview(message);
        break;
      }
      HoverAt(dialog, pt, message, false);
      break;
    default:
      break;
  }
  return true;
}

void HoverTimerTick(HWND dialog) {
  if (!dialog || GetForegroundWindow() != dialog) return;
  POINT screen;
  if (!GetCursorPos(&screen)) return;
  // A resting pointer raises no events, however often the timer fires.
  if (screen.x == gMouse.lastCursor.x && screen.y == gMouse.lastCursor.y) return;
  gMouse.lastCursor = screen;
  POINT pt = screen;
  ScreenToClient(dialog, &pt);
  // Stays empty when the dialog has no preview item, and an empty rectangle contains no point, so
  // the search goes on to the controls.
  RECT preview{};
  if (HWND item = GetDlgItem(dialog, kItemPreview)) {
    GetWindowRect(item, &preview);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&preview), 2);
  }
  if (InRect(preview, pt)) {
    if (PreviewProperties() & PropMouseMove) DispatchEvent(kCtlPreview, EventMouseMove, 0, WM_TIMER, 0, 0, 1, 0);
    HoverPreview(WM_TIMER);
    return;
  }
  HoverAt(dialog, pt, WM_TIMER, true);
}
