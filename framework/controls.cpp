// Control records and control creation: CreateControl and DestroyControl, the
// windows of each class, the reserved controls of the dialog template, the font
// table and the placement of a slider's edit box and label.
#include "framework/ControlsInternal.h"

#include <algorithm>

#include <commctrl.h>
#include <cstring>

// Finds the module by the address of this very function, which gives the right one inside a DLL
// too, where a null module name would give the host program. The reference count is left alone, so
// nothing has to be released, and the handle is looked up only once.
HINSTANCE FrameworkModule() {
  static HMODULE module = nullptr;
  if (!module)
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&FrameworkModule), &module);
  return module;
}

// The three reserved controls are answered by their number before any record is looked up, so
// their class is known even without a created record. For others 0 means not created.
int32_t GetControlClass(int32_t control) {
  if (control == kCtlPreview) return ClassPreview;
  if (control == kCtlProgress) return ClassProgress;
  if (control == kCtlZoomIndicator) return ClassReserved26;
  ControlRecord* r = CreatedRecord(control);
  return r ? int32_t(r->controlClass) : 0;
}

// The reserved controls map to items of the dialog template and give null without a dialog. Others
// are looked up by id first, with the window in the record as fallback. For the zoom indicator
// this is the text item, while the record holds the window of kItemZoomIn.
HWND ControlItemWindow(int32_t ctl) {
  HWND dialog = Dialog();
  if (ctl == kCtlProgress) return dialog ? GetDlgItem(dialog, kItemProgressBar) : nullptr;
  if (ctl == kCtlPreviewFrame) return dialog ? GetDlgItem(dialog, kItemPreviewFrame) : nullptr;
  if (ctl == kCtlZoomIndicator) return dialog ? GetDlgItem(dialog, kItemZoomText) : nullptr;
  if (ctl == kCtlPreview) return dialog ? GetDlgItem(dialog, kItemPreview) : nullptr;
  if (dialog) {
    if (HWND w = GetDlgItem(dialog, kMainIdBase + ctl)) return w;
  }
  ControlRecord* r = AnyRecord(ctl);
  return r ? r->window : nullptr;
}

// Paints before it returns, background included. withFrame adds the area outside the client area,
// such as borders.
BOOL RepaintWindow(HWND window, bool withFrame) {
  if (!window) return FALSE;
  UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
  if (withFrame) flags |= RDW_FRAME;
  return RedrawWindow(window, nullptr, nullptr, flags);
}

BOOL RepaintDialogUnder(HWND child) {
  HWND dialog = Dialog();
  if (!dialog || !child) return FALSE;
  RECT r;
  GetWindowRect(child, &r);
  // A null source window means screen coordinates. The rectangle is converted as two points, which
  // is what the count of 2 stands for.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return RedrawWindow(dialog, &r, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// A line break at the very end starts no new line, so "a\nb\n" counts as two lines. Null and empty
// text have none.
int32_t CountTextLines(const char* text) {
  if (!text || !*text) return 0;
  int32_t lines = 1;
  for (const char* s = text; *s; ++s)
    if (*s == '\n' && s[1]) ++lines;
  return lines;
}

// The index is checked against CountTextLines first, which is why the search loop can rely on
// finding a line break each time. A null out merely asks whether the line exists. A line that is
// too long is cut and still gives true, and a carriage return before the break stays part of the
// line.
bool TextLine(const char* text, int32_t index, char* out, size_t outSize) {
  if (!text || index < 0 || index >= CountTextLines(text)) return false;
  const char* s = text;
  for (int32_t i = 0; i < index; ++i) s = std::strchr(s, '\n') + 1;
  const char* end = std::strchr(s, '\n');
  size_t n = end ? size_t(end - s) : std::strlen(s);
  if (out && outSize) {
    if (n >= outSize) n = outSize - 1;
    std::memcpy(out, s, n);
    out[n] = 0;
  }
  return true;
}

// ---- sizes, positions, actions ---------------------------------------------

static void DefaultSize(int32_t ctl, uint32_t cls, uint32_t style, int32_t* w, int32_t* h) {
  int32_t dw = 90, dh = 8;
  switch (cls) {
    case ClassSlider: case ClassScrollBar:
      // The vertical style bit is 1 for scroll bars and 2 for trackbars, so each kind has its own
      // test.
      if (style & 1) dw = 8, dh = 90;
      break;
    case ClassTrackbar: case ClassTrackbarEdit:
      if (style & 2) dw = 10, dh = 90;
      else dw = 90, dh = 10;
      break;
    case ClassPushButton: dw = 34, dh = 14; break;
    case ClassGroupBox: dw = 100, dh = 32; break;
    case ClassListBox: case ClassComboBox: case ClassListView: dw = 90, dh = 32; break;
    case ClassStatic17: case ClassStatic18: case ClassCanvas: case ClassBitmap: case ClassIcon:
    case ClassMetafile: case ClassNoWindow24:
      dw = 32, dh = ctl == kCtlAbout ? 43 : 32;
      break;
    case ClassPreview: dw = 228, dh = 154; break;
    case ClassTab: dw = 120, dh = 60; break;
    case ClassSheetList: dw = 90, dh = 10; break;
    case ClassToolbar: dw = 150, dh = 13; break;
    default: break;
  }
  // Only a negative size is replaced by the default; zero is kept as the caller's choice.
  if (*w < 0) *w = dw;
  if (*h < 0) *h = dh;
}

// Sizes and places are in dialog units. Ordinary controls are spread by their number: the ones
// digit picks the row and the tens digit shifts to the left. Control 23 gets x = 5 * (70 - 2) =
// 340 and y = 10 * 3 + 5 = 35, the same place as control 123.
void DefaultControlPosition(int32_t ctl, int32_t* x, int32_t* y) {
  if (ctl == kCtlPreview) {
    *x = 5, *y = 5;
  } else if (ctl == kCtlCancel) {
    *x = 446, *y = 160;
  } else if (ctl == kCtlOk) {
    *x = 408, *y = 160;
  } else {
    *x = 5 * (70 - ((ctl / 10) % 10));
    *y = 10 * (ctl % 10) + 5;
  }
}

// Classes not listed here, unknown ones included, get a preview as their action. CreateControl
// replaces the result for the OK and Cancel controls.
static int32_t DefaultAction(uint32_t cls) {
  switch (cls) {
    case ClassCheckButton: case ClassGroupBox: case ClassListBox: case ClassComboBox: case ClassEdit:
    case ClassTab: case ClassListView: case ClassToolbar:
      return ActionNone;
    default:
      return ActionPreview;
  }
}

// ---- companion placement ------------------------------------------------------

static RECT MapDlu(int32_t x, int32_t y, int32_t w, int32_t h) {
  // In the returned rectangle right and bottom hold the width and height, not the edges, and the
  // callers here count on that. Without a dialog nothing is converted and the numbers stay in
  // dialog units.
  RECT r{x, y, x + w, y + h};
  if (HWND d = Dialog()) MapDialogRect(d, &r);
  return RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void ComputeEditRect(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h, RECT* out) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r || !out) return;
  int32_t left, top;
  // With this style bit set the edit box is centred 2 units below the slider, otherwise it stands
  // 5 units to its right, centred in height. A slider at 100,20 sized 90 by 8 with a 30 by 10 box
  // puts the box at 195,19.
  if (r->style & 1) {
    left = x + (w - r->editWidth) / 2;
    top = y + h + 2;
  } else {
    left = x + w + 5;
    top = y + (h - r->editHeight) / 2;
  }
  *out = MapDlu(left, top, r->editWidth, r->editHeight);
}

void ComputeLabelRect(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h, RECT* out) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r || !out) return;
  const uint32_t cls = r->controlClass;
  RECT m;
  // Combo boxes and sheet lists are left out because the same bit has another meaning in their
  // styles. Their labels stand on the left.
  if ((r->style & 1) && cls != ClassComboBox && cls != ClassSheetList) {
    m = MapDlu(x, y - 10, w, h);
    m.left += (m.right - r->labelWidth) / 2;  // m.right holds the mapped width
  } else {
    m = MapDlu(x - 5, y, w, h);
    // Label sizes are pixels, unlike the edit box sizes, so they are applied after the mapping and
    // not passed through it.
    m.left -= r->labelWidth;
    // The height of a drop-down combo box includes its opened list. Centring on it would put the
    // label too low, hence the fixed offset.
    if (cls == ClassComboBox) m.top += 4;
    else if (cls == ClassSheetList) m.top += (m.bottom - 20) / 2;
    else m.top += (m.bottom - r->labelHeight) / 2;
  }
  *out = RECT{m.left, m.top, r->labelWidth, r->labelHeight};
}

// The (owner, sheet) links from a control up to the dialog.
static int32_t SheetChain(int32_t ctl, int32_t (*chain)[2], int32_t most) {
  int32_t n = 0;
  // The nearest owner comes first and the outermost last. The limit also ends the walk when
  // bindings form a loop.
  for (const ControlRecord* r = AnyRecord(ctl); r && r->owner >= 0 && n < most; r = AnyRecord(r->owner)) {
    chain[n][0] = r->owner, chain[n][1] = r->sheet;
    ++n;
  }
  return n;
}

// Whether two controls can be shown at once: one's sheets are all sheets of the other's.
static bool ShownTogether(const int32_t (*a)[2], int32_t na, const int32_t (*b)[2], int32_t nb) {
  // Compares the chains from their outermost ends, as far as the shorter one reaches. Chains
  // (8,0),(5,1) and (5,1) can show together, while (5,1) and (5,2) cannot. A control bound to
  // nothing has an empty chain and matches any other.
  const int32_t n = na < nb ? na : nb;
  for (int32_t i = 1; i <= n; ++i)
    if (a[na - i][0] != b[nb - i][0] || a[na - i][1] != b[nb - i][1]) return false;
  return true;
}

// Finds how wide, in pixels, a label can get before it meets a neighbour. It fixes the point the
// label grows from, narrows a left and a right limit with each control that can be visible at the
// same time, and turns the limits into a width.
int32_t ComputeLabelRoom(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  const bool above = (r->style & 1) && r->controlClass != ClassComboBox && r->controlClass != ClassSheetList;
  RECT label;
  ComputeLabelRect(ctl, r->x, r->y, r->width, r->height, &label);
  const RECT self = MapDlu(r->x, r->y, r->width, r->height);
  const int32_t top = label.top, bottom = label.top + label.bottom;
  // Left labels end at their right edge; labels above are centred on the control.
  const int32_t anchor = above ? self.left + self.right / 2 : label.left + label.right;
  // Far-off limits stand for no obstacle at all, and are small enough that doubling the distance
  // below does not overflow.
  int32_t leftLimit = -(1 << 20), rightLimit = 1 << 20;
  int32_t mine[16][2];
  const int32_t nMine = SheetChain(ctl, mine, 16);
  for (int32_t n = 0; n < kControlCount; ++n) {
    const ControlRecord* o = n == ctl ? nullptr : CreatedRecord(n);
    // Tests the neighbour's own state, not whether its window is showing now, so the result does
    // not depend on the sheet that happens to be open.
    if (!o || !(o->state & kStateVisible) || !o->window) continue;
    int32_t theirs[16][2];
    const int32_t nTheirs = SheetChain(n, theirs, 16);
    if (!ShownTogether(mine, nMine, theirs, nTheirs)) continue;
    const RECT box = MapDlu(o->x, o->y, o->width, o->height);
    if (o->controlClass == ClassTab || o->controlClass == ClassGroupBox) {
      // A frame around the control: the label stays inside it.
      if (box.left <= self.left && self.left < box.left + box.right && box.top <= self.top &&
          self.top < box.top + box.bottom) {
        leftLimit = std::max(leftLimit, int32_t(box.left) + 4);
        rightLimit = std::min(rightLimit, int32_t(box.left + box.right) - 4);
      }
      // Frames are never obstacles themselves; one that does not surround the control is ignored.
      continue;
    }
    // A neighbour can take up three places: its body, its edit box and its label. Parts it does
    // not have keep a zero size and are skipped below.
    RECT parts[3] = {box, {0, 0, 0, 0}, {0, 0, 0, 0}};
    if (IsSliderClass(o->controlClass) && o->buddyWindow)
      ComputeEditRect(n, o->x, o->y, o->width, o->height, &parts[1]);
    if (o->labelWindow && o->labelWidth > 0) ComputeLabelRect(n, o->x, o->y, o->width, o->height, &parts[2]);
    for (const RECT& p : parts) {
      if (p.right <= 0 || p.bottom <= 0) continue;
      // Parts count only if they share at least two pixel rows with the label, so one that merely
      // touches its row is no obstacle.
      if (std::min(bottom, int32_t(p.top + p.bottom)) - std::max(top, int32_t(p.top)) < 2) continue;
      // A label on the left never passes its anchor, so parts on the right matter just to labels
      // above the control. Two pixels are kept free on either side.
      if (p.left + p.right <= anchor) leftLimit = std::max(leftLimit, int32_t(p.left + p.right) + 2);
      else if (p.left >= anchor && above) rightLimit = std::min(rightLimit, int32_t(p.left) - 2);
    }
  }
  // A centred label grows both ways, so the tighter side counts twice. With the anchor at 100 and
  // limits 40 and 130, the room is 2 * 30 = 60. A left label in the same place could use all 60 up
  // to its anchor.
  int32_t room = above ? 2 * std::min(anchor - leftLimit, rightLimit - anchor) : anchor - leftLimit;
  // A maximum below 1 means that no maximum is set.
  if (r->maxLabelWidth >= 1) room = std::min(room, r->maxLabelWidth);
  return std::max(room, 0);
}

// ---- windows -----------------------------------------------------------------

static HWND MakeChild(HWND parent, DWORD exStyle, const char* cls, const char* text, DWORD style, const RECT& px,
                      int id) {
  // Takes a rectangle in the form MapDlu returns, with width and height in place of the edges. For
  // a child window the menu argument carries its id, which is what GetDlgItem later finds it by.
  return CreateWindowExA(exStyle, cls, text, style, px.left, px.top, px.right, px.bottom, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), FrameworkModule(), nullptr);
}

// The window classes of the common controls must be registered before a window of that class can
// be created.
static void InitCommon(DWORD classes) {
  INITCOMMONCONTROLSEX icc{sizeof icc, classes};
  InitCommonControlsEx(&icc);
}

// Marks the record created and gives the window its theme mode.
static void MarkCreated(int32_t ctl, ControlRecord& r) {
  r.created = 1;
  SetControlTheme(ctl, r.themeMode);
}

// Creates the main window from the record, then the edit box and label where the class has them,
// and finally hands them the font of the parent. The record must already hold class, style and
// position. Returns 0 if a window cannot be made, and 1 also for classes that have none.
int32_t CreateControlWindows(int32_t ctl, HWND parent) {
  ControlRecord* pr = AnyRecord(ctl);
  if (!pr || !parent) return 0;
  ControlRecord& r = *pr;
  const uint32_t cls = r.controlClass;
  const RECT px = MapDlu(r.x, r.y, r.width, r.height);
  const char* caption = ExpandText(r.text);
  const DWORD base = WS_CHILD | WS_VISIBLE;
  const int id = kMainIdBase + ctl;
  HWND w = nullptr;
  bool hasWindow = true;

  switch (cls) {
    case ClassSlider: case ClassScrollBar:
      // The border stays in the record only: the scroll bar itself draws none.
      w = MakeChild(parent, r.exStyle, "SCROLLBAR", "", (r.style & ~WS_BORDER) | base | WS_TABSTOP, px, id);
      break;
    case ClassTrackbar: case ClassTrackbarEdit:
      InitCommon(ICC_BAR_CLASSES);
      w = MakeChild(parent, r.exStyle, TRACKBAR_CLASSA, "", r.style | base | WS_TABSTOP | TBS_BOTH | TBS_NOTICKS, px, id);
      if (w && (r.style & TBS_TOOLTIPS)) {
        // The top is the default side. If more than one property is set, bottom wins over right
        // and right over left.
        WPARAM side = TBTS_TOP;
        if (r.properties & PropTooltipBottom) side = TBTS_BOTTOM;
        else if (r.properties & PropTooltipRight) side = TBTS_RIGHT;
        else if (r.properties & PropTooltipLeft) side = TBTS_LEFT;
        SendMessageA(w, TBM_SETTIPSIDE, side, 0);
      }
      break;
    case ClassPushButton: case ClassCheckBox: case ClassButton:
      w = MakeChild(parent, r.exStyle, "BUTTON", caption, r.style | base | WS_TABSTOP, px, id);
      break;
    case ClassCheckButton: case ClassGroupBox:
      w = MakeChild(parent, r.exStyle, "BUTTON", caption, r.style | base, px, id);
      break;
    case ClassListBox:
      w = MakeChild(parent, r.exStyle, "LISTBOX", "", r.style | base | WS_TABSTOP | LBS_NOTIFY, px, id);
      break;
    case ClassSheetList:
      w = MakeChild(parent, r.exStyle, "LISTBOX", "", r.style | base | WS_TABSTOP | LBS_NOTIFY | LBS_MULTICOLUMN, px,
                    id);
      break;
    case ClassComboBox:
      w = MakeChild(parent, r.exStyle, "COMBOBOX", "", r.style | base | WS_TABSTOP, px, id);
      if (w && (r.properties & PropExtendedComboUi)) SendMessageA(w, CB_SETEXTENDEDUI, TRUE, 0);
      break;
    case ClassEdit:
      w = MakeChild(parent, r.exStyle, "EDIT", "", r.style | base | WS_TABSTOP, px, id);
      break;
    case ClassText: case ClassStatic17: case ClassStatic18: case ClassBitmap: case ClassIcon: case ClassMetafile:
      w = MakeChild(parent, r.exStyle, "STATIC", caption, r.style | base, px, id);
      break;
    case ClassCanvas:
      w = MakeChild(parent, r.exStyle, "STATIC", caption, r.style | base | SS_OWNERDRAW, px, id);
      break;
    case ClassTab:
      InitCommon(ICC_TAB_CLASSES);
      w = MakeChild(parent, r.exStyle, WC_TABCONTROLA, "", r.style | base | WS_CLIPSIBLINGS, px, id);
      break;
    case ClassListView:
      InitCommon(ICC_LISTVIEW_CLASSES);
      // Made without WS_VISIBLE, unlike the other classes; ApplyControlState shows it once
      // CreateControl sets the state.
      w = MakeChild(parent, r.exStyle, WC_LISTVIEWA, "",
                    r.style | WS_CHILD | LVS_NOCOLUMNHEADER | LVS_AUTOARRANGE | LVS_NOLABELWRAP, px, id);
      if (w) {
        SendMessageA(w, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT,
                     LVS_EX_DOUBLEBUFFER | LVS_EX_FULLROWSELECT);
        // A report view shows its items in columns and would stay empty without one. The header is
        // switched off by the style, so the column itself is not seen.
        LVCOLUMNA column{};
        column.mask = LVCF_WIDTH;
        column.cx = px.right + 9;
        SendMessageA(w, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
        if (AreThemesActive()) {
          // The old procedure is saved before the new one is installed, so it is already there
          // when the first message arrives.
          SetWindowLongPtrA(w, GWLP_USERDATA, GetWindowLongPtrA(w, GWLP_WNDPROC));
          SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListViewSubclassProc));
        }
      }
      break;
    case ClassToolbar:
      InitCommon(ICC_BAR_CLASSES);
      w = MakeChild(parent, r.exStyle, TOOLBARCLASSNAMEA, "",
                    r.style | base | TBSTYLE_LIST | TBSTYLE_FLAT | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE, px,
                    id);
      if (w) {
        // The toolbar has to know the size of the button structure before any buttons are added.
        SendMessageA(w, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        SendMessageA(w, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        // Sends the toolbar's notifications to the parent window.
        SendMessageA(w, TB_SETPARENT, reinterpret_cast<WPARAM>(parent), 0);
      }
      break;
    default:
      hasWindow = false;
      break;
  }
  if (!hasWindow) return 1;
  if (!w) return 0;
  r.window = w;
  // A scroll bar is not marked here and gets no theme mode; CreateControl marks its record
  // afterwards.
  if (cls != ClassScrollBar) MarkCreated(ctl, r);

  if (IsSliderClass(cls)) {
    RECT e;
    ComputeEditRect(ctl, r.x, r.y, r.width, r.height, &e);
    DWORD es = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN;
    // Covers the vertical bits of both slider kinds, 1 for the scroll bar and 2 for the trackbar.
    if (r.style & 3) es |= ES_CENTER;
    HWND edit = MakeChild(parent, r.buddyExStyle, "EDIT", "", es, e, kEditIdBase + ctl);
    if (!edit) return 0;
    r.buddyWindow = edit;
    SetWindowLongPtrA(edit, GWL_STYLE, GetWindowLongPtrA(edit, GWL_STYLE) | WS_BORDER);
    // A border bit changed after creation shows only once the frame is calculated again, which
    // SWP_FRAMECHANGED forces without moving or resizing the box.
    SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  if (IsSliderClass(cls) || cls == ClassComboBox || cls == ClassSheetList) {
    RECT l;
    ComputeLabelRect(ctl, r.x, r.y, r.width, r.height, &l);
    DWORD ls = WS_CHILD | WS_VISIBLE | SS_NOTIFY | r.labelStyle | (r.style & WS_BORDER);
    // Labels of vertical sliders are centred and others end at the control on their right. The
    // class is tested too, because the same two bits mean something else in a combo or list style.
    ls |= (cls == ClassSlider || cls == ClassTrackbarEdit) && (r.style & 3) ? SS_CENTER : SS_RIGHT;
    HWND label = MakeChild(parent, r.labelExStyle, "STATIC", "", ls, l, kLabelIdBase + ctl);
    if (!label) return 0;
    r.labelWindow = label;
    MarkCreated(ctl, r);
  }

  // New child windows start with the system font, so they take over the one the parent uses. A
  // slider's main window shows no text, so just its edit box and label are sent the font.
  if (HFONT font = reinterpret_cast<HFONT>(SendMessageA(parent, WM_GETFONT, 0, 0))) {
    r.font = font;
    const LPARAM redraw = TRUE;
    if (IsSliderClass(cls)) {
      if (r.buddyWindow) SendMessageA(r.buddyWindow, WM_SETFONT, WPARAM(font), redraw);
      if (r.labelWindow) SendMessageA(r.labelWindow, WM_SETFONT, WPARAM(font), redraw);
    } else if (cls != ClassScrollBar) {
      SendMessageA(w, WM_SETFONT, WPARAM(font), redraw);
      if (r.labelWindow) SendMessageA(r.labelWindow, WM_SETFONT, WPARAM(font), redraw);
    }
    // A list box rounds its height to whole rows of the font it had when it was made (the system
    // font): sized again, it rounds by the rows of its own font and shows every row that fits.
    if (cls == ClassListBox && !(r.style & LBS_NOINTEGRALHEIGHT))
      SetWindowPos(w, nullptr, 0, 0, px.right, px.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return 1;
}

// ---- CreateControl and DestroyControl --------------------------------------------

int32_t CreateControl(int32_t ctl, int32_t controlClass, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t style, uint32_t exStyle, uint32_t properties, int32_t state) {
  ControlRecord* pr = AnyRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  // Creating a control a second time replaces it: the old windows, tooltip and image go before the
  // record is filled anew.
  if (r.created) DestroyControl(ctl);

  const uint32_t cls = uint32_t(controlClass);
  r.controlClass = cls;
  r.window = r.buddyWindow = r.labelWindow = nullptr;
  CopyCut(r.text, sizeof r.text, text);

  // Negative sizes and positions ask for defaults. They are settled before anything is stored, so
  // the record never holds the negative numbers.
  DefaultSize(ctl, cls, style, &w, &h);
  int32_t dx, dy;
  DefaultControlPosition(ctl, &dx, &dy);
  if (x < 0) x = dx;
  if (y < 0) y = dy;

  r.action = DefaultAction(cls);
  if (ctl == kCtlCancel) r.action = ActionCancel;
  if (ctl == kCtlOk) r.action = ActionApply;

  r.x = x, r.y = y, r.width = w, r.height = h;
  r.style = style, r.exStyle = exStyle, r.properties = properties;
  r.backgroundBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  r.backgroundColour = cls == ClassGroupBox ? GetSysColor(COLOR_BTNFACE) : COLORREF(-1);
  r.labelBackgroundColour = r.editBackgroundColour = r.editTextColour = COLORREF(-1);
  r.textColour = GetSysColor(COLOR_WINDOWTEXT);
  r.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  r.state = uint8_t(state & 3);
  r.value = r.initialValue = r.minimum = 0;
  // 0 to 255 is the starting range for classes that set no other below.
  r.maximum = 255;
  r.lineStep = 1, r.pageStep = 10, r.thumbSize = 0, r.divisor = 1;
  r.tooltip[0] = 0;
  r.imageName[0] = 0;
  r.imageMode = 0;
  if (IsSliderClass(cls) || cls == ClassScrollBar) r.buddyStyle = WS_BORDER;
  if (IsSliderClass(cls) || cls == ClassComboBox || cls == ClassSheetList) r.labelWidth = r.labelHeight = 0;
  if (IsSliderClass(cls) || cls == ClassComboBox) r.maxLabelWidth = r.maxLabelHeight = 0;

  // Class extras that live in the record, with or without windows.
  switch (cls) {
    case ClassTrackbar: case ClassTrackbarEdit:
      DeleteObject(r.backgroundBrush);
      r.backgroundColour = GetSysColor(COLOR_BTNFACE);
      r.backgroundBrush = CreateSolidBrush(r.backgroundColour);
      break;
    case ClassListBox: case ClassSheetList: case ClassListView: case ClassComboBox:
      // Lists start at -1, which means nothing is selected, and the minimum has to allow that
      // value.
      r.initialValue = r.value = r.minimum = -1;
      r.maximum = 65535;
      if (cls != ClassComboBox) {
        r.backgroundColour = GetSysColor(COLOR_BTNFACE);
        r.backgroundBrush = CreateSolidBrush(r.backgroundColour);
      }
      break;
    case ClassPushButton: case ClassCheckBox: case ClassCheckButton: case ClassGroupBox: case ClassButton:
      // SetControlRange below lowers this to 1 for push buttons, check buttons and group boxes.
      r.maximum = 2;
      break;
    case ClassCanvas:
      r.canvasDc = r.canvasWorkDc = nullptr;
      r.canvasBitmap = r.canvasWorkBitmap = nullptr;
      r.canvasDcOld = r.canvasWorkDcOld = nullptr;
      break;
    default:
      break;
  }
  // The cache may still hold the value of an earlier control with this number, and the state
  // functions read the cache.
  gContext.valueCache[ctl] = r.value;

  // Without a dialog only the record is filled in, and the call still succeeds.
  if (HWND dialog = Dialog()) {
    if (!CreateControlWindows(ctl, dialog)) return 0;
  }

  // Content: a slider's label keeps its expansion; lists, tabs and toolbars take their items.
  r.created = 1;
  if (IsSliderClass(cls) && r.text[0]) {
    char expanded[1024];
    CopyCut(expanded, sizeof expanded, ExpandText(r.text));
    SetControlText(ctl, expanded);
  } else if (IsListClass(cls) || cls == ClassComboBox || cls == ClassTab || cls == ClassToolbar) {
    SetControlText(ctl, r.text);
  }

  // -1 means bound to no tab or sheet list. It must be in place before SetControlState, which
  // would otherwise follow the owner of an earlier control and might hide this one.
  r.owner = -1;
  r.sheet = -1;
  const int32_t initial = r.initialValue;
  // The range comes first, because the sign of the steps and the clamping of the value depend on
  // it.
  SetControlRange(ctl, r.minimum, r.maximum);
  SetControlLineStep(ctl, r.lineStep);
  SetControlPageSize(ctl, r.pageStep);
  SetControlValue(ctl, initial);
  // Comes after the value, since for a tab or sheet list the value decides which bound controls
  // are shown.
  SetControlState(ctl, state);
  SetControlAnchors(ctl, AnchorRight);
  if (ctl == kCtlAbout) SetControlTooltip(ctl, "About this filter", 0);
  return 1;
}

int32_t DestroyControl(int32_t ctl) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return 0;
  // Nothing to destroy also counts as success; 0 is returned only when there is no such record.
  if (!r->created) return 1;
  SetControlTooltip(ctl, nullptr, 0);
  SetControlImage(ctl, nullptr, 0);
  HWND dialog = Dialog();
  if (ctl == kCtlPreviewFrame || ctl == kCtlZoomIndicator || ctl == kCtlProgress) {
    // Template items: the windows go, the record stays a (hidden) control.
    if (dialog) {
      // The zoom indicator consists of three template items, the others of one. Unused places hold
      // 0 and are skipped.
      const int items[] = {ctl == kCtlPreviewFrame ? kItemPreviewFrame
                           : ctl == kCtlProgress   ? kItemProgressBar
                                                   : kItemZoomText,
                           ctl == kCtlZoomIndicator ? kItemZoomIn : 0, ctl == kCtlZoomIndicator ? kItemZoomOut : 0};
      for (int item : items)
        if (item)
          if (HWND w = GetDlgItem(dialog, item)) DestroyWindow(w);
    }
    r->window = nullptr;
    // State 0 hides the control while the record stays marked as created, so later calls still
    // find it.
    r->state = 0;
    return 1;
  }
  // Handles may be dead already, for example after the dialog has closed, so each is checked
  // before it is destroyed and cleared in any case.
  for (HWND* w : {&r->window, &r->buddyWindow, &r->labelWindow}) {
    if (*w && IsWindow(*w)) DestroyWindow(*w);
    *w = nullptr;
  }
  r->created = 0;
  return 1;
}

// ---- fonts ---------------------------------------------------------------------

int32_t CreateFontInSlot(int32_t slot, int32_t height, int32_t bold, int32_t italic, const char* face) {
  if (slot < 0 || slot >= kFontSlotCount) return 0;
  // The old font is deleted first, so no window should still be using this slot when it is filled
  // again. Clearing the slot means a failed creation leaves it empty and not pointing at a deleted
  // font.
  if (gFontSlots[slot]) DeleteObject(gFontSlots[slot]);
  gFontSlots[slot] = nullptr;
  LOGFONTA gui{};
  GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  LOGFONTA lf{};
  // Height 0 and a missing face are taken from the default GUI font. Other heights pass unchanged,
  // so the Windows rule holds: negative gives the character height, positive the cell height.
  lf.lfHeight = height ? height : gui.lfHeight;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  CopyCut(lf.lfFaceName, sizeof lf.lfFaceName, face && *face ? face : gui.lfFaceName);
  gFontSlots[slot] = CreateFontIndirectA(&lf);
  return gFontSlots[slot] ? 1 : 0;
}

// ---- reserved controls -------------------------------------------------------------

void AdoptReservedControls() {
  // Fills the records of the reserved controls from windows the dialog template has already made,
  // so the common functions can work with them. It needs both the dialog and the parameter block
  // and does nothing without them.
  HWND dialog = Dialog();
  ParameterBlock* p = gParams;
  if (!dialog || !p) return;
  for (int item : {kItemProgressBar, kItemZoomIn, kItemPreviewFrame})
    if (HWND w = GetDlgItem(dialog, item)) ApplyDialogThemeToWindow(w);
  const struct {
    int32_t ctl;
    int item;
    uint32_t anchors;
  } adopt[] = {{kCtlPreview, kItemPreview, 15}, {kCtlPreviewFrame, kItemPreviewFrame, 15},
               {kCtlProgress, kItemProgressBar, AnchorBottom}, {kCtlZoomIndicator, kItemZoomIn, AnchorBottom}};
  for (const auto& a : adopt) {
    ControlRecord& r = p->controls[a.ctl];
    HWND w = GetDlgItem(dialog, a.item);
    // Stored even when null: a template without the item leaves the record without a window, and
    // its old position is kept.
    r.window = w;
    if (w) {
      RECT wr;
      GetWindowRect(w, &wr);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wr), 2);
      // Records hold dialog units relative to the dialog, so pixels are converted back, the
      // reverse of what MapDlu does.
      r.x = PixelsToDluX(wr.left);
      r.y = PixelsToDluY(wr.top);
      r.width = PixelsToDluX(wr.right - wr.left);
      r.height = PixelsToDluY(wr.bottom - wr.top);
    }
    SetControlAnchors(a.ctl, int32_t(a.anchors));
    SetControlScriptable(a.ctl, 0);
  }
}

void DisableTabletGestures(int32_t ctl) {
  HWND dialog = Dialog();
  if (!dialog) return;
  HWND w = nullptr;
  // A negative number means the dialog itself. Reserved controls are looked up by their template
  // item and the rest through their record; if no window is found, nothing happens.
  if (ctl < 0) w = dialog;
  else if (ctl == kCtlPreview) w = GetDlgItem(dialog, kItemPreview);
  else if (ctl == kCtlZoomIndicator) w = GetDlgItem(dialog, kItemZoomIn);
  else if (ctl == kCtlPreviewFrame) w = GetDlgItem(dialog, kItemPreviewFrame);
  else if (ctl == kCtlProgress) w = GetDlgItem(dialog, kItemProgressBar);
  else if (ControlRecord* r = AnyRecord(ctl)) w = r->window;
  if (!w) return;
  static const char kProperty[] = "MicrosoftTabletPenServiceProperty";
  const ATOM atom = GlobalAddAtomA(kProperty);
  // The pen service of Windows reads its gesture settings for a window from a property of this
  // name. SetPropA keeps its own reference to the name, so the atom added above can be released
  // right after.
  SetPropA(w, kProperty, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x10019)));
  GlobalDeleteAtom(atom);
}
