// Control values, ranges, steps, the slider's response curve and edit text,
// defaults and the tab reset, and the visible/enabled state of controls.
#include "framework/ControlsInternal.h"
#include "framework/skins/SkinnedControls.h"

#include <commctrl.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// Zero lets ShowSliderValue rewrite a slider's edit box at once. Any other value makes it leave
// the box alone while that box has the keyboard focus. One setting holds for all sliders.
static int32_t gEditLiveDelay = 0;

int32_t SetEditLiveDelay(int32_t milliseconds) {
  gEditLiveDelay = milliseconds;
  return 1;
}
int32_t GetEditLiveDelay() { return gEditLiveDelay; }

// Reads the value cache without looking at the record, so it also answers for a control that was
// not created. An index outside the table gives 0, which a caller cannot tell from a stored 0.
int32_t GetControlValue(int32_t ctl) {
  if (ctl < 0 || ctl >= kControlCount) return 0;
  return gContext.valueCache[ctl];
}

// ---- slider curve and position --------------------------------------------------

int32_t MapSliderCurveRange(int32_t minimum, int32_t maximum, int32_t exponent, int32_t v, int32_t toValue) {
  // An exponent of 100 is a straight line. Zero or less has no usable curve and would divide by
  // zero below, so the value passes through unchanged.
  if (exponent == 100 || exponent <= 0) return v;
  // The two directions use reciprocal powers and so undo each other, apart from rounding. With
  // range 0 to 101 and exponent 200, r is 100: position 50 becomes 0.5 squared times 100 = 25, and
  // value 25 goes back to 50.
  const double k = toValue ? exponent / 100.0 : 100.0 / exponent;
  auto curve = [k](double part, double r) -> int32_t {
    if (r <= 0) return 0;  // a range of one step has no curve
    return int32_t(std::pow(part / r, k) * r + 0.5);
  };
  // A range that starts at zero or above is curved in one piece from its minimum. A range with a
  // negative minimum is curved outwards from zero on each side, so zero maps to zero. With -101 to
  // 101 and exponent 200, position -50 becomes -25.
  if (minimum >= 0) {
    const double r = std::fabs(double(maximum) - minimum) - 1;
    return minimum + curve(double(v) - minimum, r);
  }
  if (v >= 0) return curve(v, double(maximum) - 1);
  return -curve(std::fabs(double(v)), std::fabs(double(minimum)) - 1);
}

// Uses the range and exponent stored in the record. Without a record the value comes back
// unchanged. Non-zero toValue turns a position into a value, zero does the reverse.
int32_t MapSliderCurve(int32_t ctl, int32_t v, int32_t toValue) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return v;
  return MapSliderCurveRange(r->minimum, r->maximum, r->responseExponent, v, toValue);
}

// The subtraction is done in 64 bits because the distance between two 32-bit limits can exceed 32
// bits. The result is never negative, also for a range whose minimum lies above its maximum.
static int64_t RangeSpan(const ControlRecord& r) { return std::llabs(int64_t(r.maximum) - r.minimum); }

int32_t SliderPositionFromValue(int32_t ctl, int32_t v) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return v;
  int64_t p = v;
  const int64_t span = RangeSpan(*r);
  // The thumb takes up part of the track, so values are squeezed into what remains. With range 0
  // to 100 and thumb size 19, value 50 becomes (100 - 19 - 1) * 50 / 100 = 40, and value 100
  // becomes 80.
  if (r->thumbSize > 0 && span > 0) p = ((span - r->thumbSize - 1) * v) / span;
  if (r->responseExponent != 100) p = MapSliderCurve(ctl, int32_t(p), 0);
  // The scroll bar gets its limits in ascending order from SetControlRange, so a reversed range
  // has to be mirrored here. With minimum 100 and maximum 0, a value of 30 sits at 0 - 30 + 100 =
  // 70.
  if (r->minimum > r->maximum) p = int64_t(r->maximum) - p + r->minimum;
  return int32_t(p);
}

// Mirrors first, then stretches, then applies the curve. With a range of 0 to 100, thumb size 19
// and a straight response, position 40 becomes 100 * 40 / 80 = 50.
int32_t SliderValueFromPosition(int32_t ctl, int32_t p) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return p;
  int64_t v = p;
  if (r->minimum > r->maximum) v = int64_t(r->minimum) - v + r->maximum;
  const int64_t span = RangeSpan(*r);
  const int64_t inner = span - r->thumbSize - 1;
  // The inner length can be zero when the thumb fills the track; the test keeps the division from
  // failing and leaves the position as it is.
  if (r->thumbSize > 0 && inner != 0) v = (span * v) / inner;
  if (r->responseExponent != 100) v = MapSliderCurve(ctl, int32_t(v), 1);
  return int32_t(v);
}

// The divisor changes only the text, never the stored value. It also picks the number of decimals:
// up to 10 gives one, up to 100 two, above that three. Value 125 with divisor 100 is shown as
// 1.25, and a divisor of 1 or less prints the plain integer.
void FormatSliderValue(int32_t v, int32_t divisor, char* out, size_t size) {
  if (divisor <= 1) {
    std::snprintf(out, size, "%d", int(v));
    return;
  }
  const char* format = divisor <= 10 ? "%.1f" : divisor <= 100 ? "%.2f" : "%.3f";
  std::snprintf(out, size, format, double(v) / divisor);
}

// ---- SetControlValue ---------------------------------------------------------------

static void ApplyBoundControls(int32_t owner) {
  ParameterBlock* p = gParams;
  // Visits the controls of all sheets and not just the current one, because those of the sheet
  // being left must be hidden. ApplyControlState compares each sheet with the owner's cached
  // value, so the caller has to store the new value first.
  for (int32_t m = 0; m < kControlCount; ++m) {
    const ControlRecord& b = p->controls[m];
    if (b.created && b.owner == owner && b.sheet >= 0) ApplyControlState(m);
  }
}

static void ShowSliderValue(int32_t ctl, ControlRecord& r, int32_t v) {
  HWND edit = r.buddyWindow;
  if (!edit) return;
  if (gEditLiveDelay != 0 && GetFocus() == edit) return;  // the user is typing there
  char text[64];
  FormatSliderValue(v, r.divisor, text, sizeof text);
  FitSliderEditFont(ctl);
  SetWindowTextA(edit, text);
  // Paints the box before returning instead of waiting for the message queue, so the number keeps
  // up with the slider.
  UpdateWindow(edit);
}

// Unchecks the other class-8 buttons of an automatic radio button's group.
static void ClearRadioGroup(int32_t ctl, HWND button) {
  HWND dialog = Dialog();
  if (!dialog || !button) return;
  HWND w = button;
  // GetNextDlgGroupItem goes round the group in a circle and normally comes back to the starting
  // button. The step limit ends the walk if it does not.
  for (int32_t step = 0; step < kControlCount; ++step) {
    w = GetNextDlgGroupItem(dialog, w, FALSE);
    if (!w || w == button) break;
    const int id = GetDlgCtrlID(w);
    // An item outside the main id range ends the walk; the buttons behind it are not visited.
    if (id < kMainIdBase || id >= kMainIdBase + kControlCount) break;
    const int32_t other = id - kMainIdBase;
    ControlRecord* o = CreatedRecord(other);
    if (o && other != ctl && o->controlClass == ClassCheckButton && o->value != 0) {
      // Writes the value directly instead of going through SetControlValue, and only for buttons
      // whose stored value is not already 0.
      StoreValue(other, *o, 0);
      SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

// Returns the previous value, or -1 when the control is not created; for lists -1 can also be a
// real previous value. The stored value may differ from the one passed in, since most classes
// clamp it, mask it or read it back from the window. No event is fired here, callers do that
// themselves.
int32_t SetControlValue(int32_t ctl, int32_t v) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return -1;
  ControlRecord& r = *pr;
  const int32_t old = r.value;
  const uint32_t cls = r.controlClass;
  HWND w = r.window;

  if (gContext.queryFlag == 0) {  // a run without dialog: the value as given
    StoreValue(ctl, r, v);
    return old;
  }
  // Skinned controls have no window state to update, so storing and redrawing is enough. Sliders
  // go on to the switch because they still need clamping and their edit text.
  if (SkinDrawsControl(ctl) && cls != ClassSlider && cls != ClassGroupBox) {
    // A skinned tab keeps its current sheet when asked for -1.
    if (cls == ClassTab && v == -1) return old;
    StoreValue(ctl, r, v);
    // The sheet follows the skinned headers too.
    if (cls == ClassTab || cls == ClassSheetList) ApplyBoundControls(ctl);
    if (GetEffectiveState(ctl) != 0) SkinRedrawControl(ctl);
    return old;
  }

  switch (cls) {
    case ClassSlider: case ClassScrollBar: case ClassTrackbarEdit: {
      // The direction of the range decides both the clamping and the sign of the steps. With
      // minimum 100 and maximum 0, a value of 120 becomes 100 and a line step of 5 becomes -5.
      if (r.minimum <= r.maximum) {
        v = v < r.minimum ? r.minimum : v > r.maximum ? r.maximum : v;
        if (r.lineStep < 0) r.lineStep = -r.lineStep;
        if (r.pageStep < 0) r.pageStep = -r.pageStep;
      } else {
        v = v < r.maximum ? r.maximum : v > r.minimum ? r.minimum : v;
        if (r.lineStep > 0) r.lineStep = -r.lineStep;
        if (r.pageStep > 0) r.pageStep = -r.pageStep;
      }
      if (SkinDrawsControl(ctl)) {
        StoreValue(ctl, r, v);
        if (GetEffectiveState(ctl) != 0) SkinRedrawControl(ctl);
      } else if (w) {
        const int32_t p = SliderPositionFromValue(ctl, v);
        if (cls == ClassTrackbarEdit) SendMessageA(w, TBM_SETPOS, TRUE, p);
        else SetScrollPos(w, SB_CTL, p, TRUE);
      }
      // The edit box gets the clamped value, not the mirrored or curved position sent to the
      // window.
      if (IsSliderClass(cls)) ShowSliderValue(ctl, r, v);
      break;
    }
    case ClassTrackbar:
      // A plain trackbar is not clamped in the record, and an unchanged value sends no message.
      if (v != old && w) SendMessageA(w, TBM_SETPOS, TRUE, v);
      break;
    case ClassCheckBox:
      // Only the two lowest bits count, so that 5 is taken as 1. Values 0, 1 and 2 are the
      // unchecked, checked and indeterminate states of a button.
      v &= 3;
      if (v != old && w && LRESULT(v) != SendMessageA(w, BM_GETCHECK, 0, 0)) SendMessageA(w, BM_SETCHECK, WPARAM(v), 0);
      break;
    case ClassCheckButton:
      v &= 1;
      if (v != old && w) {
        // The low four bits of a button style hold its type. A group box has no check mark, so it
        // leaves the switch here and its value is still stored at the end.
        const uint32_t kind = r.style & 0xF;
        if (kind == BS_GROUPBOX) break;
        SendMessageA(w, BM_SETCHECK, WPARAM(v), 0);
        // BM_SETCHECK changes only the button it is sent to. Windows clears the other automatic
        // radio buttons on a click, so a value set from code has to clear them itself.
        if (kind == BS_AUTORADIOBUTTON && v) ClearRadioGroup(ctl, w);
      }
      break;
    case ClassListBox: case ClassSheetList:
      if (w) {
        if (r.style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
          // In a list with multiple selection this adds item v to the selection and leaves the
          // others selected. An index of -1 selects all items.
          SendMessageA(w, LB_SETSEL, TRUE, v);
        } else {
          // An index the list does not have leaves it without selection.
          const int32_t count = int32_t(SendMessageA(w, LB_GETCOUNT, 0, 0));
          SendMessageA(w, LB_SETCURSEL, WPARAM(v >= 0 && v < count ? v : -1), 0);
          // Reads the selection back so that the record holds what the list really shows: index 7
          // in a list of five items is stored as -1.
          v = int32_t(SendMessageA(w, LB_GETCURSEL, 0, 0));
        }
      }
      // A sheet list left without a sheet (an index it does not have, or -1)
      // shows none: the controls of the sheet it showed are hidden with the rest.
      if (cls == ClassSheetList) {
        // Stored ahead of the common store at the end, because ApplyBoundControls works from the
        // new sheet number.
        StoreValue(ctl, r, v);
        ApplyBoundControls(ctl);
      }
      break;
    case ClassComboBox:
      if (w) {
        const int32_t count = int32_t(SendMessageA(w, CB_GETCOUNT, 0, 0));
        SendMessageA(w, CB_SETCURSEL, WPARAM(v >= 0 && v < count ? v : -1), 0);
        v = int32_t(SendMessageA(w, CB_GETCURSEL, 0, 0));
      }
      break;
    case ClassTab:
      // TCM_SETCURSEL sends no selection-change notification, so the sheet's controls have to be
      // switched right here.
      if (w) SendMessageA(w, TCM_SETCURSEL, WPARAM(v), 0);
      StoreValue(ctl, r, v);
      ApplyBoundControls(ctl);
      break;
    case ClassListView:
      if (w) {
        LVITEMA item{};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        if (v >= 0) {
          item.state = LVIS_SELECTED | LVIS_FOCUSED;
          SendMessageA(w, LVM_SETITEMSTATE, WPARAM(v), reinterpret_cast<LPARAM>(&item));
        } else {
          item.state = 0;
          // StoreValue has not run yet, so the cache still names the item that was selected
          // before, and that is the one to deselect.
          SendMessageA(w, LVM_SETITEMSTATE, WPARAM(gContext.valueCache[ctl]), reinterpret_cast<LPARAM>(&item));
        }
      }
      break;
    default:  // classes without a shown value, the toolbar among them
      break;
  }
  StoreValue(ctl, r, v);
  return old;
}

// ---- range and steps -------------------------------------------------------------

int32_t SetControlRange(int32_t ctl, int32_t minimum, int32_t maximum) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  // Stores the limits as given, also in reversed order. Some classes then narrow them below.
  r.minimum = minimum;
  r.maximum = maximum;
  HWND w = r.window;
  int32_t result = 0;
  switch (r.controlClass) {
    case ClassSlider: case ClassScrollBar:
      // SetScrollRange needs ascending limits, so a reversed range exists only in the record and
      // the position functions mirror it. Its result is returned; the other classes return 0 even
      // though their range was stored.
      result = w ? SetScrollRange(w, SB_CTL, minimum < maximum ? minimum : maximum,
                                  minimum < maximum ? maximum : minimum, TRUE)
                 : 1;
      break;
    case ClassTrackbar: case ClassTrackbarEdit:
      if (w) {
        // The first message asks for no redraw, so the trackbar is painted once, after both limits
        // are in place.
        SendMessageA(w, TBM_SETRANGEMIN, FALSE, minimum);
        SendMessageA(w, TBM_SETRANGEMAX, TRUE, maximum);
      }
      break;
    case ClassPushButton: case ClassCheckButton: case ClassGroupBox:
      // Limits wider than the class can show are narrowed. CreateControl asks for 0 to 2 on its
      // buttons: a check button ends with a maximum of 1 here, while a check box keeps 2.
      if (r.minimum < 0) r.minimum = 0;
      if (r.maximum > 1) r.maximum = 1;
      break;
    case ClassCheckBox:
      if (r.minimum < 0) r.minimum = 0;
      if (r.maximum > 2) r.maximum = 2;
      break;
    case ClassListBox: case ClassComboBox: case ClassSheetList:
      if (r.minimum < -1) r.minimum = -1;
      if (r.maximum > 65535) r.maximum = 65535;
      break;
    default:
      break;
  }
  // Setting the same value again clamps a slider to the new limits, corrects the sign of its steps
  // and refreshes its position and text.
  SetControlValue(ctl, r.value);
  return result;
}

int32_t GetControlRange(int32_t ctl, int32_t which) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  // The progress control is answered by the bar itself, not by the record, and gives 0 until the
  // dialog is shown. A TRUE parameter asks the bar for its low limit.
  if (ctl == kCtlProgress) {
    HWND bar = Dialog() && gContext.dialogShown ? GetDlgItem(Dialog(), kItemProgressBar) : nullptr;
    if (!bar) return 0;
    return int32_t(SendMessageA(bar, PBM_GETRANGE, which == 0 ? TRUE : FALSE, 0));
  }
  return which == 0 ? r->minimum : r->maximum;
}

static int32_t SetStep(int32_t ctl, bool line, int32_t step) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return -1;
  int32_t& field = line ? r->lineStep : r->pageStep;
  const int32_t old = field;
  field = step;
  const uint32_t cls = r->controlClass;
  // For these classes the sign given by the caller is dropped and follows the range instead: a
  // step of 5 is stored as -5 when the minimum lies above the maximum. Other classes keep the step
  // as given.
  if (cls == ClassSlider || cls == ClassScrollBar || cls == ClassTrackbarEdit) {
    const int32_t magnitude = step < 0 ? -step : step;
    field = r->minimum <= r->maximum ? magnitude : -magnitude;
  }
  if ((cls == ClassTrackbar || cls == ClassTrackbarEdit) && r->window)
    SendMessageA(r->window, line ? TBM_SETLINESIZE : TBM_SETPAGESIZE, 0, step);
  return old;
}

int32_t SetControlLineStep(int32_t ctl, int32_t step) { return SetStep(ctl, true, step); }
int32_t SetControlPageSize(int32_t ctl, int32_t step) { return SetStep(ctl, false, step); }

// Shared by the divisor and the exponent, with the member pointer choosing the field. Returns -1
// without a created control, 0 when the class or value is refused, and 1 on success. The lower
// bound of 1 keeps zero out of the divisions that use these fields.
static int32_t SetSliderSetting(int32_t ctl, int32_t ControlRecord::*field, int32_t value) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return -1;
  if (!IsSliderClass(r->controlClass) || value < 1 || value > 1000) return 0;
  r->*field = value;
  // Position and edit text depend on both settings, so the unchanged value is applied once more.
  SetControlValue(ctl, r->value);
  return 1;
}

int32_t SetSliderDivisor(int32_t ctl, int32_t divisor) { return SetSliderSetting(ctl, &ControlRecord::divisor, divisor); }
int32_t SetSliderExponent(int32_t ctl, int32_t exponent) {
  return SetSliderSetting(ctl, &ControlRecord::responseExponent, exponent);
}

// ---- skinned slider -----------------------------------------------------------------

static bool gSkinnedSliderDragging = false;

// The procedure that was replaced must be kept in the window's GWLP_USERDATA. Messages are passed
// on to it after any work done here, except for a drag move outside the client area, which ends
// here with 0.
LRESULT CALLBACK SkinnedSliderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
  auto passOn = [&]() { return previous ? CallWindowProcA(previous, window, message, wParam, lParam) : 0; };
  if (message == WM_LBUTTONDOWN) gSkinnedSliderDragging = true;
  if (message == WM_LBUTTONUP) gSkinnedSliderDragging = false;
  if (message == WM_MOUSEMOVE && gSkinnedSliderDragging) {
    const int id = GetDlgCtrlID(window);
    const int32_t ctl = id - kMainIdBase;
    ControlRecord* r = CreatedRecord(ctl);
    if (r && r->window == window) {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      const bool flag = (r->properties & PropShiftInvertsDrag) != 0;
      // True when neither or both apply. Normally a plain drag changes the value at once; with
      // PropShiftInvertsDrag set, Shift has to be held for that. In the other case the dialog just
      // gets a WM_COMMAND.
      if (shift == flag) {
        // The casts to short keep the sign, since coordinates left of or above the window are
        // negative.
        POINT pt{short(LOWORD(lParam)), short(HIWORD(lParam))};
        RECT client;
        GetClientRect(window, &client);
        if (!PtInRect(&client, pt)) return 0;
        // Taken before SetControlValue, because the event reports the value the slider had before
        // this move.
        const int32_t previousValue = r->value;
        SetControlValue(ctl, MapSliderCurve(ctl, SkinSliderValueFromPoint(ctl, pt), 1));
        FireEvent(ctl, EventValueChanged, previousValue);
      } else if (HWND dialog = Dialog()) {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(window));
      }
    }
  }
  return passOn();
}

// ---- defaults, actions, scripting ----------------------------------------------------

int32_t SetControlDefault(int32_t ctl, int32_t value) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  // A default of -1 takes the control out of ResetTabDefaults, so -1 itself cannot be restored by
  // a reset.
  r->defaultValue = value;
  return 1;
}

int32_t GetControlDefault(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  return r ? r->defaultValue : 0;
}

int32_t SetControlAction(int32_t ctl, int32_t action) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  const int32_t old = r->action;
  r->action = action;
  return old;
}

int32_t SetControlScriptable(int32_t ctl, int32_t on) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  r->scriptable = on ? -1 : 0;
  return 1;
}

// Resets the controls of the tab's current sheet and those bound to a control that itself belongs
// to the tab. Events are fired along the way, while a preview is held back to the end.
void ResetTabDefaults(int32_t tab) {
  ParameterBlock* p = gParams;
  if (!p || tab < 0 || tab >= kControlCount) return;
  const int32_t sheet = gContext.valueCache[tab];
  int32_t lastPrevious = 0;  // carried by the reset event when no control was reset
  bool preview = false;
  for (int32_t m = 0; m < kControlCount; ++m) {
    ControlRecord& r = p->controls[m];
    if (!r.created || r.defaultValue == -1) continue;
    // State 3 is the full state that GetControlState reports as -1. A control bound directly to
    // the tab in any lesser state keeps its value.
    const bool onSheet = r.state == 3 && r.owner == tab && r.sheet == sheet;
    // One level further down: if sheet list 8 belongs to tab 5, a control owned by 8 is reset with
    // tab 5, whichever sheet of 8 is showing.
    const bool viaOwner = r.owner >= 0 && r.owner < kControlCount && r.owner != tab &&
                          p->controls[r.owner].owner == tab;
    if (!onSheet && !viaOwner) continue;
    const int32_t previous = r.value;
    SetControlValue(m, r.defaultValue);
    // The value of this class is also used as its background colour, so the colour has to follow
    // the reset.
    if (r.controlClass == ClassButton) SetControlBackColor(m, COLORREF(r.defaultValue));
    if (r.controlClass == ClassCheckBox || r.controlClass == ClassComboBox) FireEvent(m, EventChange, previous);
    if (r.action == ActionPreview) preview = true;
    lastPrevious = previous;
  }
  FireEvent(tab, EventTabReset, lastPrevious);
  // However many controls asked for it, the preview runs once, after all values are set and the
  // reset event has been fired.
  if (preview) DoControlAction(ActionPreview);
}

// ---- state ------------------------------------------------------------------------

int32_t SetControlState(int32_t ctl, int32_t state) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return 0;
  const int32_t old = r->state;
  // -1 stands for the full state 3; from other numbers the two lowest bits are kept. The old state
  // is returned raw, so a full state comes back as 3 here but as -1 from GetControlState.
  r->state = uint8_t(state == -1 ? 3 : (state & 3));
  ApplyControlState(ctl);
  return old;
}

int32_t GetControlState(int32_t ctl) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return 0;
  return r->state == 3 ? -1 : r->state;
}

// Works out what a control may show once its owners are counted in. It climbs from owner to owner
// and keeps the lowest state found, so a control with state 3 on a tab with state 2 gets 2. An
// owner showing another sheet makes the result 0.
int32_t GetEffectiveState(int32_t ctl) {
  if (ctl == kCtlPreview) return 0;
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  ParameterBlock* p = gParams;
  int32_t s = r->state;
  // Owner chains are short; a loop of bindings ends after N steps as hidden.
  for (int32_t steps = 0; r->owner >= 0; ++steps) {
    if (steps >= kControlCount || r->owner >= kControlCount) return 0;
    const ControlRecord& o = p->controls[r->owner];
    // Only a created tab or sheet list can show controls; bound to anything else, the control
    // stays hidden.
    if (!o.created || (o.controlClass != ClassTab && o.controlClass != ClassSheetList)) return 0;
    if (gContext.valueCache[r->owner] != r->sheet) return 0;
    if (o.state < s) s = o.state;
    r = &p->controls[r->owner];
  }
  return s;
}

void ApplyControlState(int32_t ctl) {
  if (ctl == kCtlPreview) return;
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return;
  HWND dialog = Dialog();
  if (!dialog) return;
  const int32_t s = GetEffectiveState(ctl);
  // IsWindowVisible also looks at the parents. While the dialog itself is hidden it is false
  // before and after, and no background is redrawn.
  const bool wasVisible = r->window && IsWindowVisible(r->window);
  auto apply = [s](HWND w) {
    if (!w) return;
    // Windows are enabled or disabled before they are shown, and SW_SHOWNA shows them without
    // taking the activation.
    EnableWindow(w, (s & kStateEnabled) ? TRUE : FALSE);
    ShowWindow(w, (s & kStateVisible) ? SW_SHOWNA : SW_HIDE);
  };
  apply(ControlItemWindow(ctl));
  // A skinned tab body or group box is drawn on the dialog's background.
  if (r->window && wasVisible != (IsWindowVisible(r->window) != 0)) RedrawSkinnedBackground(ctl);
  if (ctl == kCtlZoomIndicator) {
    apply(GetDlgItem(dialog, kItemZoomOut));
    apply(GetDlgItem(dialog, kItemZoomIn));
  }
  const uint32_t cls = r->controlClass;
  // The second window: a slider's edit box, a skinned tab's header strip.
  if (IsSliderClass(cls) || cls == ClassTab) apply(GetDlgItem(dialog, kEditIdBase + ctl));
  if (IsSliderClass(cls) || cls == ClassComboBox || cls == ClassSheetList) apply(GetDlgItem(dialog, kLabelIdBase + ctl));
  if (cls == ClassTab || cls == ClassSheetList) {
    ParameterBlock* p = gParams;
    const int32_t sheet = gContext.valueCache[ctl];
    // A tab or sheet list passes its state on to the controls of its current sheet, and through
    // them to nested ones. Controls of other sheets are left to ApplyBoundControls, which runs
    // when the sheet changes.
    for (int32_t m = 0; m < kControlCount; ++m) {
      const ControlRecord& b = p->controls[m];
      if (m != ctl && b.created && b.owner == ctl && b.sheet == sheet) ApplyControlState(m);
    }
  }
}
