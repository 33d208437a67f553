// Dialog units and pixels, control geometry with the companion windows, the
// anchor layout, and the operations on the dialog window itself.
#include "framework/skins/SkinnedControls.h"
#include "framework/ControlsInternal.h"

#include <commctrl.h>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// While this is nonzero, PositionControl leaves the anchor margins alone; otherwise each move
// measures them again.
int32_t gLayoutPass = 0;
int32_t gManualLayout = 0;
int32_t gSizeGrip = 0;
// Whole-window sizes in pixels, frame included; 0 means that no limit was given for that side.
SIZE gDialogMinTrack{0, 0}, gDialogMaxTrack{0, 0};

// Nonzero only during SetControlPositionPixels; it tells PositionControl that its arguments are
// pixels.
static int32_t gPixelMode = 0;
// The client size, in dialog units, that ApplyControlAnchors last laid out.
static int32_t gLastPassWidth = 0, gLastPassHeight = 0;
static int32_t gWindowsVersion = 0;

// ---- units ------------------------------------------------------------------------

int32_t DluToPixelsX(int32_t dlu) {
  // MapDialogRect scales left and right by the horizontal unit, so the value travels in the right
  // edge. Without a dialog it comes back unchanged.
  RECT r{0, 0, dlu, 0};
  if (HWND d = Dialog()) MapDialogRect(d, &r);
  return r.right;
}

int32_t DluToPixelsY(int32_t dlu) {
  RECT r{0, 0, 0, dlu};
  if (HWND d = Dialog()) MapDialogRect(d, &r);
  return r.bottom;
}

// Four horizontal units make one average character width. The division cuts off: 100 pixels at
// width 6 give 400 / 6 = 66 units, which map back to 99 pixels.
int32_t PixelsToDluXWith(int32_t pixels, int32_t averageWidth) {
  if (pixels == 0 || averageWidth <= 0) return 0;
  return int32_t(int64_t(pixels) * 4 / averageWidth);
}

// Eight vertical units make one font height, so 100 pixels at height 13 give 800 / 13 = 61.
int32_t PixelsToDluYWith(int32_t pixels, int32_t fontHeight) {
  if (pixels == 0 || fontHeight <= 0) return 0;
  return int32_t(int64_t(pixels) * 8 / fontHeight);
}

// The dialog's font measured on its device context: average width a and height.
static bool MeasureDialogFont(int32_t* average, int32_t* height) {
  HWND d = Dialog();
  if (!d) return false;
  HDC dc = GetDC(d);
  if (!dc) return false;
  // A window that uses the system font answers null; the device context's current font is then
  // measured as it is.
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(d, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size{};
  TEXTMETRICA tm{};
  // Dividing the width of the 52 letters by 26 gives twice the average, which is then halved with
  // rounding: 338 pixels give 13, and (13 + 1) / 2 = 7.
  const bool ok = GetTextExtentPoint32A(dc, kAlphabet, 52, &size) && GetTextMetricsA(dc, &tm);
  // The font goes back and the context is released before the result is tested, so a failed
  // measurement leaks nothing.
  if (old) SelectObject(dc, old);
  ReleaseDC(d, dc);
  if (!ok) return false;
  *average = (size.cx / 26 + 1) / 2;
  *height = tm.tmHeight;
  return true;
}

// Measures the font again on each call, so a changed dialog font takes effect at once. Without a
// dialog the result is 0, whatever the pixels.
int32_t PixelsToDluX(int32_t pixels) {
  int32_t a = 0, h = 0;
  if (pixels == 0 || !MeasureDialogFont(&a, &h)) return 0;
  return PixelsToDluXWith(pixels, a);
}

int32_t PixelsToDluY(int32_t pixels) {
  int32_t a = 0, h = 0;
  if (pixels == 0 || !MeasureDialogFont(&a, &h)) return 0;
  return PixelsToDluYWith(pixels, h);
}

// The scale is 1.0 at 96 dots per inch. The return value is the larger resolution when both
// outputs are asked for, otherwise that of the one axis. On failure the outputs stay untouched, so
// callers set a default first.
int32_t GetScreenDpiScale(double* outX, double* outY) {
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  const int32_t dx = GetDeviceCaps(dc, LOGPIXELSX), dy = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  if (outX) *outX = dx / 96.0;
  if (outY) *outY = dy / 96.0;
  if (outX && outY) return dx > dy ? dx : dy;
  return outX ? dx : dy;
}

int32_t WindowsVersionCode(uint32_t platform, uint32_t major, uint32_t minor, const char* servicePack) {
  // The letter is looked for in the second character, so " A" on version 4.10 gives 5. A text of
  // one character yields its terminator, which matches no letter.
  const char second = servicePack && servicePack[0] ? servicePack[1] : 0;
  switch (platform) {
    case VER_PLATFORM_WIN32s:
      return 1;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (major == 4 && minor == 0) return second == 'B' || second == 'C' ? 3 : 2;
      if (major == 4 && minor == 10) return second == 'A' ? 5 : 4;
      return 6;
    case VER_PLATFORM_WIN32_NT:
      if (major <= 4) return 7;
      if (major == 5) return minor == 0 ? 8 : minor == 1 ? 9 : 10;
      // Version 6.1 gives 12; 6.2 and everything later, 10.0 included, share 13.
      if (major == 6) return minor == 0 ? 11 : minor == 1 ? 12 : 13;
      return 13;
    default:
      return 0;
  }
}

// Writes the same cache that GetWindowsVersion reads. Zero or a negative code empties it, so the
// next query asks the system again.
void SetWindowsVersionOverride(int32_t code) { gWindowsVersion = code > 0 ? code : 0; }

int32_t GetWindowsVersion() {
  if (gWindowsVersion) return gWindowsVersion;
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  // The reported version, as the system gives it to this program.
  if (!GetVersionExA(&info)) return 0;
  gWindowsVersion = WindowsVersionCode(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.szCSDVersion);
  return gWindowsVersion;
}

// The result 0 stands both for a failed query and for an unknown selector.
int32_t GetDisplayMode(int32_t which) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  switch (which) {
    case 0: return int32_t(mode.dmBitsPerPel);
    case 1: return int32_t(mode.dmPelsWidth);
    case 2: return int32_t(mode.dmPelsHeight);
    case 3: return int32_t(mode.dmDisplayFrequency);
    default: return 0;
  }
}

// The screen without the taskbar, or the whole screen if the query fails. Its corner need not be
// (0, 0).
static RECT WorkArea() {
  RECT work{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return work;
}

// In dialog units, with room for a caption taken off the height. The conversion needs the dialog's
// font, so the result is 0 before the dialog exists.
int32_t GetWorkAreaSize(int32_t vertical) {
  const RECT work = WorkArea();
  if (!vertical) return PixelsToDluX(work.right - work.left);
  return PixelsToDluY(work.bottom - work.top - GetSystemMetrics(SM_CYCAPTION));
}

// Window size less client size of the dialog.
static SIZE DialogFrame() {
  SIZE frame{0, 0};
  if (HWND d = Dialog()) {
    RECT w, c;
    GetWindowRect(d, &w);
    GetClientRect(d, &c);
    frame.cx = (w.right - w.left) - (c.right - c.left);
    frame.cy = (w.bottom - w.top) - (c.bottom - c.top);
  }
  return frame;
}

// In pixels, unlike GetWorkAreaSize. With whole set, the dialog's frame is not taken off.
int32_t GetMaxClientSize(int32_t vertical, int32_t whole) {
  const RECT work = WorkArea();
  const SIZE frame = whole ? SIZE{0, 0} : DialogFrame();
  return vertical ? (work.bottom - work.top) - frame.cy : (work.right - work.left) - frame.cx;
}

// ---- control geometry --------------------------------------------------------------

static void MoveCompanions(int32_t ctl, ControlRecord& r, int32_t x, int32_t y, int32_t w, int32_t h) {
  const uint32_t cls = r.controlClass;
  if (IsSliderClass(cls) && r.buddyWindow) {
    RECT e;
    ComputeEditRect(ctl, x, y, w, h, &e);
    // MoveWindow takes a size, so ComputeEditRect delivers width and height in right and bottom,
    // not edges. ComputeLabelRect below does the same.
    MoveWindow(r.buddyWindow, e.left, e.top, e.right, e.bottom, TRUE);
  }
  if ((IsSliderClass(cls) || cls == ClassComboBox || cls == ClassSheetList) && r.labelWindow) {
    // Its room may have changed with the place: measured again.
    if (x == r.x && y == r.y && w == r.width && h == r.height && GetWindowTextLengthA(r.labelWindow) > 0) {
      // PositionControl passes the record's own values, so on its calls a label with text is
      // refitted here and an empty one goes on to the computed rectangle.
      RefitLabel(ctl);
      return;
    }
    RECT l;
    ComputeLabelRect(ctl, x, y, w, h, &l);
    MoveWindow(r.labelWindow, l.left, l.top, l.right, l.bottom, TRUE);
  }
}

// A negative argument keeps the recorded value of that side. The record is written even when there
// is no dialog yet, and the call then returns 1. A control that was not created gives 0.
static int32_t PositionControl(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  // Record first, in DLU; pixels for the windows.
  int32_t px, py, pw, ph;
  if (gPixelMode) {
    if (x >= 0) r.x = PixelsToDluX(x);
    if (y >= 0) r.y = PixelsToDluY(y);
    if (w >= 0) r.width = PixelsToDluX(w);
    if (h >= 0) r.height = PixelsToDluY(h);
    // A given pixel value goes to the window as it is; a round trip through dialog units could
    // lose a pixel. Only the sides left out come from the record.
    px = x >= 0 ? x : DluToPixelsX(r.x);
    py = y >= 0 ? y : DluToPixelsY(r.y);
    pw = w >= 0 ? w : DluToPixelsX(r.width);
    ph = h >= 0 ? h : DluToPixelsY(r.height);
  } else {
    if (x >= 0) r.x = x;
    if (y >= 0) r.y = y;
    if (w >= 0) r.width = w;
    if (h >= 0) r.height = h;
    // The edges are mapped, not the sizes, so controls that touch in dialog units also touch in
    // pixels. At an average width of 6, x 1 and width 1 map to edges 2 and 3, one pixel wide,
    // while the width alone would round up to 2.
    RECT m{r.x, r.y, r.x + r.width, r.y + r.height};
    if (HWND d = Dialog()) MapDialogRect(d, &m);
    px = m.left, py = m.top, pw = m.right - m.left, ph = m.bottom - m.top;
  }
  HWND dialog = Dialog();
  if (!dialog) return 1;  // the record holds the place until there are windows

  // Comes after the record is written and before the special cases below return, so edit boxes and
  // labels follow in either unit mode.
  MoveCompanions(ctl, r, r.x, r.y, r.width, r.height);

  if (ctl == kCtlPreview) {
    ParameterBlock* p = gParams;
    double scale = 1.0;
    GetScreenDpiScale(&scale, nullptr);
    // The space above the preview grows with the screen's resolution: 9 pixels at scale 1.0, 14 at
    // 1.5.
    const int32_t d = int32_t(9 * scale + 0.5);
    if (HWND frame = GetDlgItem(dialog, kItemPreviewFrame)) {
      ControlRecord& f = p->controls[kCtlPreviewFrame];
      f.window = frame;
      // The frame reaches 3 pixels left of the preview, d above it and 4 beyond its right and
      // bottom edges. Its record is updated here as well, because this move does not go through
      // PositionControl.
      MoveWindow(frame, px - 3, py - d, pw + 7, ph + 4 + d, TRUE);
      f.x = PixelsToDluX(px - 3), f.y = PixelsToDluY(py - d);
      f.width = PixelsToDluX(pw + 7), f.height = PixelsToDluY(ph + 4 + d);
    }
    HWND preview = GetDlgItem(dialog, kItemPreview);
    if (preview) {
      if (!r.window) r.window = preview;
      // Called before the move, while the preview still covers its old place.
      RepaintDialogUnder(preview);
      MoveWindow(preview, px, py, pw, ph, TRUE);
    }
    InvalidatePreview(dialog);
    UpdatePreviewRect(dialog);
    // A move outside a layout pass sets a new place, so the margins are measured again; -1 keeps
    // the anchor flags.
    if (!gLayoutPass) SetControlAnchors(ctl, -1);
    return 1;
  }
  if (ctl == kCtlZoomIndicator) {
    // The three zoom windows stand in a row with fixed widths of 12, 30 and 12 units and a height
    // of 10. The given width and height reach the record only.
    const int32_t bh = DluToPixelsY(10);
    const int32_t minus = DluToPixelsX(12), text = DluToPixelsX(30);
    if (HWND w1 = GetDlgItem(dialog, kItemZoomOut)) MoveWindow(w1, px, py, minus, bh, TRUE);
    if (HWND w2 = GetDlgItem(dialog, kItemZoomText)) MoveWindow(w2, px + minus, py, text, bh, TRUE);
    BOOL result = FALSE;
    if (HWND w3 = GetDlgItem(dialog, kItemZoomIn)) result = MoveWindow(w3, px + minus + text, py, minus, bh, TRUE);
    if (!gLayoutPass) SetControlAnchors(ctl, -1);
    return result;
  }
  // The preview frame and the progress bar may have no window in their records, so they are looked
  // up by item number.
  HWND mainWindow = r.window;
  if (!mainWindow && ctl == kCtlPreviewFrame) mainWindow = GetDlgItem(dialog, kItemPreviewFrame);
  if (!mainWindow && ctl == kCtlProgress) mainWindow = GetDlgItem(dialog, kItemProgressBar);
  // A skinned combo box is a button of the closed box's height: its drop height is not its size.
  if (r.controlClass == ClassComboBox && mainWindow && IsSkinnedControl(ctl)) {
    RECT now{};
    GetWindowRect(mainWindow, &now);
    ph = now.bottom - now.top;
  }
  BOOL result = mainWindow ? MoveWindow(mainWindow, px, py, pw, ph, TRUE) : TRUE;
  // A skinned tab's header strip lies on the tab's top edge and moves with it.
  if (r.controlClass == ClassTab && r.buddyWindow) {
    RECT strip{};
    GetWindowRect(r.buddyWindow, &strip);
    MoveWindow(r.buddyWindow, px, py, pw, strip.bottom - strip.top, TRUE);
  }
  if (gLayoutPass) {
    if ((r.controlClass == ClassSlider || r.controlClass == ClassScrollBar) && mainWindow && GetFocus() == mainWindow)
      SetControlValue(ctl, gContext.valueCache[ctl]);
  } else {
    SetControlAnchors(ctl, -1);
  }
  // The first column follows the list's width: 300 pixels leave it 278.
  if (r.controlClass == ClassListView && mainWindow) SendMessageA(mainWindow, LVM_SETCOLUMNWIDTH, 0, pw - 22);
  return result;
}

int32_t SetControlPosition(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h) {
  return PositionControl(ctl, x, y, w, h);
}

int32_t SetControlPositionPixels(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The flag is global, so it must be reset before returning, or later SetControlPosition calls
  // would read their units as pixels.
  gPixelMode = 1;
  const int32_t result = PositionControl(ctl, x, y, w, h);
  gPixelMode = 0;
  return result;
}

int32_t GetControlPosition(int32_t ctl, int32_t which) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return 0;
  // The preview answers from its live window, converted from screen to client coordinates. Other
  // controls answer from the record, which also works before there are windows.
  if (ctl == kCtlPreview && Dialog()) {
    if (HWND preview = GetDlgItem(Dialog(), kItemPreview)) {
      RECT wr;
      GetWindowRect(preview, &wr);
      MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&wr), 2);
      switch (which) {
        case 0: return PixelsToDluX(wr.left);
        case 1: return PixelsToDluY(wr.top);
        case 2: return PixelsToDluX(wr.right - wr.left);
        case 3: return PixelsToDluY(wr.bottom - wr.top);
        default: return 0;
      }
    }
  }
  switch (which) {
    case 0: return r->x;
    case 1: return r->y;
    case 2: return r->width;
    case 3: return r->height;
    default: return 0;
  }
}

// Needs a window, unlike GetControlPosition, and answers in pixels of the dialog's client area.
int32_t GetControlPixelRect(int32_t ctl, int32_t which) {
  ControlRecord* r = CreatedRecord(ctl);
  HWND dialog = Dialog();
  if (!r || !r->window || !dialog) return 0;
  RECT wr;
  GetWindowRect(r->window, &wr);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wr), 2);
  switch (which) {
    case 0: return wr.left;
    case 1: return wr.top;
    case 2: return wr.right - wr.left;
    case 3: return wr.bottom - wr.top;
    default: return 0;
  }
}

// Changes the record only; no window moves. Negative arguments keep what is there.
int32_t SetControlHomePosition(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return 0;
  if (x >= 0) r->homeX = x;
  if (y >= 0) r->homeY = y;
  if (w >= 0) r->homeWidth = w;
  if (h >= 0) r->homeHeight = h;
  return 1;
}

int32_t GetControlHomePosition(int32_t ctl, int32_t which) {
  ControlRecord* r = AnyRecord(ctl);
  // Failure is -1 here, since 0 is a valid home position.
  if (!r) return -1;
  switch (which) {
    case 0: return r->homeX;
    case 1: return r->homeY;
    case 2: return r->homeWidth;
    case 3: return r->homeHeight;
    default: return -1;
  }
}

int32_t SetSliderEditSize(int32_t ctl, int32_t w, int32_t h) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r || !IsSliderClass(r->controlClass)) return 0;
  // The size is kept even when no edit box exists yet; an existing one is moved at once, and its
  // font is fitted after it has its new size.
  r->editWidth = w;
  r->editHeight = h;
  if (r->buddyWindow && Dialog()) {
    RECT e;
    ComputeEditRect(ctl, r->x, r->y, r->width, r->height, &e);
    MoveWindow(r->buddyWindow, e.left, e.top, e.right, e.bottom, TRUE);
    FitSliderEditFont(ctl);
  }
  return 1;
}

// ---- anchors -----------------------------------------------------------------------

void ComputeAnchorMargins(uint32_t flags, int32_t x, int32_t y, int32_t w, int32_t h, int32_t clientW, int32_t clientH,
                          int32_t* marginX, int32_t* marginY) {
  *marginX = (flags & AnchorCentreX) ? x - clientW / 2 : clientW - w - x;
  *marginY = (flags & AnchorCentreY) ? y - clientH / 2 : clientH - h - y;
}

// Turns the margins of ComputeAnchorMargins back into a place. With client width 200, x 150 and
// width 40, the far margin is 10. At 300, a right anchor moves x to 250, left and right together
// widen the control to 140, and a centre anchor (margin 50) gives x 200. A left anchor alone
// changes nothing.
void ComputeAnchoredRect(uint32_t flags, int32_t mx, int32_t my, int32_t clientW, int32_t clientH, int32_t* x,
                         int32_t* y, int32_t* w, int32_t* h) {
  if (flags & AnchorCentreX) *x = clientW / 2 + mx;
  else if ((flags & (AnchorLeft | AnchorRight)) == (AnchorLeft | AnchorRight)) *w = clientW - mx - *x;
  else if (flags & AnchorRight) *x = clientW - mx - *w;
  // In the bottom case the old y cancels out, leaving clientH - my - h, the same rule as for x.
  const int32_t oldY = *y;
  if (flags & AnchorCentreY) *y = clientH / 2 + my;
  else if ((flags & (AnchorTop | AnchorBottom)) == (AnchorTop | AnchorBottom)) *h = clientH - my - oldY;
  else if (flags & AnchorBottom) *y = oldY + (clientH - my - oldY - *h);
}

static void ClientSizeDlu(int32_t* w, int32_t* h) {
  *w = *h = 0;
  HWND d = Dialog();
  if (!d) return;
  RECT c;
  // A client rectangle starts at (0, 0), so right and bottom are its size.
  GetClientRect(d, &c);
  *w = PixelsToDluX(c.right);
  *h = PixelsToDluY(c.bottom);
}

int32_t SetControlAnchors(int32_t ctl, int32_t flags) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  // The flags are stored before the dialog is looked for, so anchors may be set early and the
  // margins filled in later by UpdateAnchorMargins.
  if (flags != -1) r->anchorFlags = uint32_t(flags);
  if (r->anchorFlags == 0) return 1;
  int32_t cw, ch;
  ClientSizeDlu(&cw, &ch);
  if (!Dialog()) return 1;  // margins are measured against a dialog that exists
  ComputeAnchorMargins(r->anchorFlags, r->x, r->y, r->width, r->height, cw, ch, &r->anchorMarginX, &r->anchorMarginY);
  return 1;
}

// Measures the margins of all anchored controls from their recorded places and the current client
// size, so the present arrangement becomes the one the next pass keeps.
void UpdateAnchorMargins() {
  for (int32_t n = 0; n < kControlCount; ++n)
    if (ControlRecord* r = CreatedRecord(n))
      if (r->anchorFlags) SetControlAnchors(n, -1);
}

// Makes the next ApplyControlAnchors lay out again even if the size is the same as last time.
void ForgetAnchorPass() { gLastPassWidth = gLastPassHeight = 0; }

int32_t SetManualLayout(int32_t on) {
  gManualLayout = on;
  if (ParameterBlock* p = gParams) p->manualLayout = uint32_t(on);
  return 1;
}

// Sizes are client sizes in dialog units; -1 stands for the current one, and 0 is refused, as is a
// dialog not yet shown.
int32_t ApplyControlAnchors(int32_t width, int32_t height) {
  if (width == 0 || height == 0 || !Dialog() || !gContext.dialogShown) return 0;
  int32_t cw, ch;
  ClientSizeDlu(&cw, &ch);
  if (width == -1) width = cw;
  if (height == -1) height = ch;
  if (width == gLastPassWidth && height == gLastPassHeight) return 1;  // nothing moved since
  LockDialogUpdate(1);
  ParameterBlock* p = gParams;
  for (int32_t n = 0; n < kControlCount; ++n) {
    ControlRecord& r = p->controls[n];
    if (!r.created || r.anchorFlags == 0) continue;
    // Starting from the record leaves the sides that no anchor governs as they are.
    int32_t x = r.x, y = r.y, w = r.width, h = r.height;
    ComputeAnchoredRect(r.anchorFlags, r.anchorMarginX, r.anchorMarginY, width, height, &x, &y, &w, &h);
    if (n == kCtlPreview) {
      // Anchored on both sides, a small client can give a negative size: width 50, x 20 and margin
      // 40 make -10. PositionControl would take that as "keep", so the preview is held to at least
      // 10 units.
      if (w < 10) w = 10;
      if (h < 10) h = 10;
    }
    SetControlPosition(n, x, y, w, h);
  }
  LockDialogUpdate(0);
  gLastPassWidth = width;
  gLastPassHeight = height;
  return 1;
}

// ---- the dialog window -----------------------------------------------------------------

int32_t SetDialogSizeLimits(int32_t minW, int32_t minH, int32_t maxW, int32_t maxH) {
  // The limits are turned into pixels once, with the frame and font the dialog has now; after a
  // change of either they must be set again.
  const SIZE frame = DialogFrame();
  gDialogMinTrack.cx = minW > 0 ? DluToPixelsX(minW) + frame.cx : 0;
  gDialogMinTrack.cy = minH > 0 ? DluToPixelsY(minH) + frame.cy : 0;
  gDialogMaxTrack.cx = maxW > 0 ? DluToPixelsX(maxW) + frame.cx : 0;
  gDialogMaxTrack.cy = maxH > 0 ? DluToPixelsY(maxH) + frame.cy : 0;
  return 1;
}

POINT ComputeCentredPosition(const RECT& area, int32_t workWidth, int32_t workHeight, int32_t winW, int32_t winH) {
  const int32_t areaW = area.right - area.left, areaH = area.bottom - area.top;
  // Half the spare width goes to the left but only a third of the spare height above, so the
  // window sits a little high. In an area of 1000 by 900, a 400 by 300 window lands at (300, 200).
  POINT at{area.left + (areaW - winW > 0 ? areaW - winW : 0) / 2, area.top + (areaH - winH > 0 ? areaH - winH : 0) / 3};
  // A window that would stick out is pushed back to the far edge, and one larger than the work
  // area starts at 0.
  if (at.x + winW > workWidth) at.x = workWidth - winW > 0 ? workWidth - winW : 0;
  if (at.y + winH > workHeight) at.y = workHeight - winH > 0 ? workHeight - winH : 0;
  return at;
}

// Width and height are client sizes in dialog units, used only when neither is negative. An x and
// y of -1 centre the window; any other negative coordinate leaves it where it is.
void SetDialogPosition(int32_t desktop, int32_t x, int32_t y, int32_t w, int32_t h) {
  HWND d = Dialog();
  if (!d) return;
  RECT wr;
  GetWindowRect(d, &wr);
  int32_t winW = wr.right - wr.left, winH = wr.bottom - wr.top;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  if (w >= 0 && h >= 0) {
    const SIZE frame = DialogFrame();
    winW = DluToPixelsX(w) + frame.cx;
    winH = DluToPixelsY(h) + frame.cy;
  } else {
    // winW and winH still hold the current size, which the centring below needs.
    flags |= SWP_NOSIZE;
  }
  HWND parent = GetParent(d);
  POINT at{0, 0};
  if (x == -1 && y == -1) {
    RECT area;
    HWND reference = desktop || !parent ? GetDesktopWindow() : parent;
    GetClientRect(reference, &area);
    // The client rectangle counts from the window's own corner; mapping it to the screen puts the
    // centre over the parent.
    MapWindowPoints(reference, nullptr, reinterpret_cast<POINT*>(&area), 2);
    const RECT work = WorkArea();
    at = ComputeCentredPosition(area, work.right - work.left, work.bottom - work.top, winW, winH);
  } else if (x < 0 || y < 0) {
    flags |= SWP_NOMOVE;
  } else {
    at = POINT{DluToPixelsX(x), DluToPixelsY(y)};
    // Given coordinates count from the parent's client area unless the desktop is asked for.
    if (!desktop && parent) ClientToScreen(parent, &at);
  }
  // A child dialog is moved in its parent's client coordinates.
  if (parent && (GetWindowLongPtrA(d, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &at);
  SetWindowPos(d, nullptr, at.x, at.y, winW, winH, flags);
}

// Sets the restored rectangle before maximising, so that a later restore gives a centred window of
// w by h units.
void MaximizeDialog(int32_t showState, int32_t w, int32_t h) {
  HWND d = Dialog();
  if (!d) return;
  ParameterBlock* p = gParams;
  if (p && showState == 3) p->maximised = 2;
  if (p && showState == 6) p->maximised = 6;
  const int32_t pw = DluToPixelsX(w), ph = DluToPixelsY(h);
  const RECT work = WorkArea();
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  GetWindowPlacement(d, &place);
  // For an ordinary top-level window rcNormalPosition counts from the work area's corner, so
  // work.left and work.top are not added.
  const int32_t left = (work.right - work.left - pw) / 2, top = (work.bottom - work.top - ph) / 2;
  place.rcNormalPosition = RECT{left, top, left + pw, top + ph};
  place.showCmd = SW_SHOWMAXIMIZED;
  SetWindowPlacement(d, &place);
}

int32_t SetDialogSizeGrip(int32_t on) {
  gSizeGrip = on;
  // Turning the grip off redraws the dialog, so a grip already drawn does not stay visible.
  if (!on) RedrawDialog();
  return 1;
}

static void ChangeDialogStyle(uint32_t bits, bool set) {
  HWND d = Dialog();
  if (!d) return;
  const LONG_PTR style = GetWindowLongPtrA(d, GWL_STYLE);
  SetWindowLongPtrA(d, GWL_STYLE, set ? (style | LONG_PTR(bits)) : (style & ~LONG_PTR(bits)));
  // Windows keeps frame data cached after a style change; SWP_FRAMECHANGED makes it recalculate
  // the frame, while the other flags hold place, size and order.
  SetWindowPos(d, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void SetDialogStyle(uint32_t bits) { ChangeDialogStyle(bits, true); }
void ClearDialogStyle(uint32_t bits) { ChangeDialogStyle(bits, false); }

void SetDialogTitle(const char* text) {
  ParameterBlock* p = gParams;
  if (!p) return;
  CopyCut(p->dialogTitle, sizeof p->dialogTitle, text);
  // The block keeps the text before expansion; only the window receives the expanded form.
  if (HWND d = Dialog()) SetWindowTextA(d, ExpandText(p->dialogTitle));
}

void SetDialogTitleF(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Longer results are cut to 1023 characters plus the terminator, and a null format gives an
  // empty title.
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  SetDialogTitle(text);
}

int32_t GetDialogRect(int32_t which, int32_t client) {
  HWND d = Dialog();
  if (!d) return 0;
  RECT r;
  // Both forms are converted to dialog units. The client form always has left and top 0, the other
  // gives screen coordinates.
  if (client) GetClientRect(d, &r);
  else GetWindowRect(d, &r);
  switch (which) {
    case 0: return PixelsToDluX(r.left);
    case 1: return PixelsToDluY(r.top);
    case 2: return PixelsToDluX(r.right - r.left);
    case 3: return PixelsToDluY(r.bottom - r.top);
    default: return 0;
  }
}

int32_t GetDialogClientWidth() { return GetDialogRect(2, 1); }
int32_t GetDialogClientHeight() { return GetDialogRect(3, 1); }

// The normal rectangle stays known while the dialog is maximised or minimised. It covers the whole
// window, frame included, and is all zeros without a dialog.
static RECT RestoredRect() {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  if (HWND d = Dialog()) GetWindowPlacement(d, &place);
  return place.rcNormalPosition;
}

int32_t GetRestoredDialogWidth() {
  const RECT r = RestoredRect();
  return PixelsToDluX(r.right - r.left);
}

int32_t GetRestoredDialogHeight() {
  const RECT r = RestoredRect();
  return PixelsToDluY(r.bottom - r.top);
}

int32_t GetDialogShowState() {
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  HWND d = Dialog();
  if (!d || !GetWindowPlacement(d, &place)) return 0;
  // Gives 1 for a normal, 2 for a minimised and 3 for a maximised window.
  return int32_t(place.showCmd);
}
