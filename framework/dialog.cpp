// The filter dialog: the modeless "FILTERPARAM" dialog, its message loop, and
// the window procedure that turns the messages of the controls into events.
#include "framework/ControlsInternal.h"
#include "framework/Mouse.h"
#include "framework/canvas/CanvasImages.h"
#include "framework/skins/Palette.h"
#include "framework/skins/SkinnedControls.h"

#include <commctrl.h>
#include <windowsx.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#include <shellapi.h>
#include <string>
#include <vector>
#else
#include "framework/services/PluginHost.h"
#endif

// Turns keyboard, mouse and control messages into stored control values, events for user code and
// preview renders. RunFilterDialog creates the window and offers each message to HandleLoopKey,
// then to the dialog manager; FilterDialogProc sorts what arrives. The handlers recover a control
// number by subtracting one of three id bases, update the control's record, and then dispatch an
// event. Renders and actions run at once or through one-shot timers. gDialog holds the state of
// one run: StartDialog resets it before anything else, and CloseDialog saves the results before it
// clears the window handles and ends the loop.
HWND gDialogWindow = nullptr;
// Nonzero tells the next CloseDialog not to fire the OK or Cancel event itself. StartDialog and
// CloseDialog both clear it, so it covers one closing at most.
int32_t gCloseFromControl = 0;
FilterDialogState gDialog{};

constexpr int32_t kNotifyEnter = 0x501;  // a buddy edit's Enter key

// True while the parameter block exists and has FlagPanning set; the render paths here test it and
// leave the preview alone while it holds.
static bool Panning() { return gParams && (gParams->flags & FlagPanning); }
// Prefers the globals given to RunFilterDialog, which StartDialog keeps in gDialog, and falls back
// on gGlobals when none were given.
static PluginGlobals* Globals() { return gDialog.globals ? gDialog.globals : gGlobals; }

// ---- values from texts ----------------------------------------------------------------

int32_t EditTextValue(const char* text, int32_t divisor) {
  if (!text) return kUnreadableValue;
  char head[32];
  CopyCut(head, sizeof head, text);
  char* end = nullptr;
  // With a divisor of 1 the text must be a whole number and nothing else except white space after
  // it: "12 " reads as 12, while "12.5" and "12px" are unreadable.
  if (divisor == 1) {
    const long long v = std::strtoll(head, &end, 10);
    if (end == head) return kUnreadableValue;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end) return kUnreadableValue;
    // Clamped rather than wrapped, so 3000000000 becomes INT32_MAX.
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  }
  // Other divisors accept a decimal number and ignore what follows it: with divisor 100, "1.25x"
  // gives 125.
  const double number = std::strtod(head, &end);
  // strtod also accepts words such as "inf" and "nan", which have no integer value, so they count
  // as unreadable.
  if (end == head || !std::isfinite(number)) return kUnreadableValue;
  const double scaled = std::round(double(divisor) * number);  // halves away from zero
  // Both bounds are tested before the cast, because converting a double outside the int32_t range
  // is undefined in C++.
  if (scaled <= double(INT32_MIN)) return INT32_MIN;
  if (scaled >= double(INT32_MAX)) return INT32_MAX;
  return int32_t(scaled);
}

// ---- deferred actions --------------------------------------------------------------------

static void RunControlAction(int32_t n) {
  if (ControlRecord* r = AnyRecord(n)) DoControlAction(r->action);
}

// Puts off a control's action so that a burst of input ends in one run. Calling again with the
// same timer id restarts the wait. The wheel timer and the deferred timer share the single
// deferredControl slot, so whichever fires runs the action of the control named last. If no timer
// can be had, the action runs at once instead of being lost.
static void DeferAction(HWND dialog, int32_t n, UINT_PTR timer, UINT milliseconds) {
  gDialog.deferredControl = n;
  if (!SetTimer(dialog, timer, milliseconds, nullptr)) RunControlAction(n);
}

// The render comes first, so that the repaint requested by the invalidation shows the new picture.
static void RenderAndInvalidate(HWND dialog) {
  RenderPreview(Globals());
  InvalidatePreview(dialog);
}

// ---- message loop ---------------------------------------------------------------------------

static bool IsNavigationKey(WPARAM vk) {
  switch (vk) {
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
      return true;
    default:
      return false;
  }
}

// Keys the loop handles before the dialog manager; true when consumed.
static bool HandleLoopKey(const MSG& m) {
  const WPARAM vk = m.wParam;
  if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    // Of the key releases only Shift and Control become events; the others go on to the dialog
    // manager.
    if (vk == VK_SHIFT || vk == VK_CONTROL)
      return DispatchEvent(int32_t(vk), EventKeyUp, int32_t(m.lParam), m.message, 1, 0, 0, 0) != 0;
    return false;
  }
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return false;
  ParameterBlock* p = gParams;
  // GetKeyState is negative while a key is down, so a zero typed with Ctrl held does not count as
  // the reset key.
  const bool zero = (vk == '0' || vk == VK_NUMPAD0) && GetKeyState(VK_CONTROL) >= 0;
  const int32_t n = GetFocusedControl();
  ControlRecord* r = CreatedRecord(n);
  // With a skin applied, the loop changes the value itself before the dialog manager can use the
  // arrow keys to move the focus. Without one, only the zero key on a slider is treated here, in
  // the branch further down.
  if (p && p->skinApplied && r && (IsNavigationKey(vk) || zero)) {
    const int32_t old = r->value;
    if (r->controlClass == ClassComboBox) {
      // Up and Down stop at the ends of the list: with 5 items last is 4, and Down on item 4 stays
      // at 4. Keys with no case below keep the old value, but the event and the action still
      // follow.
      const int32_t last = GetItemCount(n) - 1;
      int32_t v = old;
      if (vk == VK_UP) v = std::max(old - 1, 0);
      else if (vk == VK_DOWN) v = std::min(old + 1, last);
      else if (vk == VK_HOME) v = 0;
      else if (vk == VK_END) v = last;
      SetControlValue(n, v);
      FireEvent(n, EventChange, old);
      RunControlAction(n);
      return true;
    }
    if (r->controlClass == ClassSlider) {
      // The stepped value is passed to SetControlValue without being clamped here. The default
      // case can only be the zero key, since all eight navigation keys have a case of their own.
      int32_t v = old;
      switch (vk) {
        case VK_LEFT: case VK_UP: v = old - r->lineStep; break;
        case VK_RIGHT: case VK_DOWN: v = old + r->lineStep; break;
        case VK_NEXT: v = old + r->pageStep; break;
        case VK_PRIOR: v = old - r->pageStep; break;
        case VK_HOME: v = r->minimum; break;
        case VK_END: v = r->maximum; break;
        default: v = 0; break;
      }
      SetControlValue(n, v);
      // The event carries the value from before the change, which is why old is read before
      // SetControlValue; the action then runs on the new value.
      FireEvent(n, EventValueChanged, old);
      RunControlAction(n);
      return true;
    }
  } else if (zero && r && r->controlClass == ClassSlider) {
    const int32_t old = r->value;
    SetControlValue(n, 0);
    FireEvent(n, EventValueChanged, old);
    RunControlAction(n);
    return true;
  }
  // Any other key press is offered to user code. A nonzero answer consumes it, so neither the
  // dialog manager nor the focused control sees it.
  return DispatchEvent(int32_t(vk), EventKeyDown, int32_t(m.lParam), m.message, 1, 0, 0, 0) != 0;
}

void DispatchDialogLoopMessage(HWND dialog, MSG& m) {
  // The order matters: IsDialogMessageA consumes keys such as Tab, Enter and the arrows, so
  // HandleLoopKey must see them first. IsWindow covers a dialog that is already gone while its
  // last messages are still in the queue.
  if (HandleLoopKey(m)) return;
  if (IsWindow(dialog) && IsDialogMessageA(dialog, &m)) return;
  TranslateMessage(&m);
  DispatchMessageA(&m);
}

int32_t RunFilterDialog(PluginGlobals* globals) {
  // The dialog and its controls are made with the common controls of the module's manifest.
  const ModuleManifestScope manifest;
  // The template holds a progress bar: every common control class must exist first.
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_USEREX_CLASSES |
                                           ICC_COOL_CLASSES | ICC_DATE_CLASSES | ICC_INTERNET_CLASSES |
                                           ICC_PAGESCROLLER_CLASS | ICC_NATIVEFNTCTL_CLASS | ICC_LINK_CLASS};
  InitCommonControlsEx(&icc);
  HWND owner = nullptr;
#if VM_PLUGIN_BUILD
  if (gStuff && gStuff->platformData)
    owner = reinterpret_cast<HWND>(static_cast<PlatformData*>(gStuff->platformData)->hwnd);
#endif
  // The globals travel as the creation parameter and reach StartDialog through WM_INITDIALOG. All
  // of StartDialog has therefore run by the time this call returns, before the window is shown.
  HWND dialog = CreateDialogParamA(FrameworkModule(), "FILTERPARAM", owner, FilterDialogProc,
                                   reinterpret_cast<LPARAM>(globals));
  if (!dialog) return 0;
  ShowWindow(dialog, SW_SHOW);

  MSG m;
  for (;;) {
    // No window filter is given, so messages for every window of this thread pass through here.
    // GetMessageA gives 0 for WM_QUIT, which CloseDialog posts, and -1 for an error; both end the
    // loop.
    const BOOL got = GetMessageA(&m, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
#if VM_PLUGIN_BUILD
    // For this host signature the loop also ends as soon as the context's dialog handle is null,
    // as CloseDialog leaves it. The message just fetched is then not dispatched.
    if (gContext.hostSignature == MakeOSType('P', 'S', 'P', 'I') && !gContext.dialogWindow) break;
#endif
    DispatchDialogLoopMessage(dialog, m);
  }
  // EndDialog only hides a dialog made with CreateDialogParamA, so it has to be destroyed here;
  // this sends the WM_DESTROY on which OnDestroy releases its resources.
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return 1;
}

int32_t PumpMessages() {
  // Works off what is already queued for the dialog and its child windows without waiting for
  // more. Messages taken here skip HandleLoopKey and the dialog manager. The return value is 1 in
  // every case, including when there is no dialog.
  HWND dialog = Dialog();
  if (!dialog) return 1;
  MSG m;
  while (PeekMessageA(&m, dialog, 0, 0, PM_REMOVE)) {
    // PeekMessageA hands out WM_QUIT whatever its window filter, and PM_REMOVE takes it off the
    // queue, so it must be posted again.
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));  // the loop must still see it
      break;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    if (m.message == WM_CLOSE) break;
  }
  return 1;
}

// ---- start ---------------------------------------------------------------------------------

static void SetDialogIcon(HWND dialog, bool large) {
#if !VM_PLUGIN_BUILD
  // Icons loaded without LR_SHARED belong to the caller, so both handles are kept in gDialog until
  // OnDestroy destroys them.
  const int size = large ? GetSystemMetrics(SM_CXICON) : 16;
  HICON icon = static_cast<HICON>(LoadImageA(FrameworkModule(), MAKEINTRESOURCEA(107), IMAGE_ICON, size, size, 0));
  if (!icon) return;
  SendMessageA(dialog, WM_SETICON, large ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  if (large) gDialog.largeIcon = icon;
  else gDialog.smallIcon = icon;
#else
  (void)dialog, (void)large;
#endif
}

static void FocusOk(HWND dialog) {
  if (HWND ok = GetDlgItem(dialog, kMainIdBase + kCtlOk)) SetFocus(ok);
}

static void PreviewGeometryNow(HWND dialog) {
  UpdatePreviewRect(dialog);
  // The zoom field is passed by address as well as by value, and so is the scroll position, so the
  // update can write adjusted values back into the shared state.
  UpdatePreviewGeometry(Globals(), &gContext.zoom, gContext.zoom, &gPreview.scroll);
}

static void StartDialog(HWND dialog, PluginGlobals* globals) {
  ParameterBlock* p = gParams;
  // Wiping the whole state keeps flags, nesting counts and icon handles of an earlier run out of
  // this one. The globals are stored right after it, because Globals() looks here first.
  gDialog = FilterDialogState{};
  gDialog.globals = globals;
  gDialog.lastSizeType = -1;
  gDialog.maximiseRelayout = 1;
  gMouse = MouseState{0, 0, {0, 0}, -1, {-1, -1}};
  gPreview.scroll = gPreview.lastScroll = POINT{0, 0};
  gPreview.zoom = gContext.zoom;
  gPreview.lastEnlargement = gContext.enlargement;
  gCloseFromControl = 0;

  ForgetAnchorPass();
  // The handles are published before user code is first called below, so that code reached from
  // there can find the dialog.
  gDialogWindow = dialog;
  gContext.dialogWindow = dialog;
  gContext.dialogShown = 1;
  gContext.queryFlag = 1;
  SetEditLiveDelay(500);

  // A tooltip breaks its text into lines only when it has a maximum width; here it wraps at 300
  // pixels.
  if (HWND tip = CreateDialogTooltipWindow(dialog)) SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 300);
  if (p) {
    // The initial and the current style start out equal. SaveDialogState later rewrites only the
    // current one, which leaves the initial one for comparison.
    p->windowStyle = p->initialWindowStyle = uint32_t(GetWindowLongA(dialog, GWL_STYLE));
    p->exStyle = p->initialExStyle = uint32_t(GetWindowLongA(dialog, GWL_EXSTYLE));
  }
  SetDialogPosition(0, -1, 0, 529, 332);
  AdoptReservedControls();
  SetPreviewCursor(103);
  PreviewGeometryNow(dialog);
  FocusOk(dialog);

  // User code sets up its controls first; the shell's own controls, or the values recorded by a
  // script, are applied on top of the result.
  CallUserCode(SelectorBuildControls, &gContext);
#if !VM_PLUGIN_BUILD
  CreateShellControls();
#else
  ApplyScriptedControlValues();
#endif
  // A maximised window would give its maximised rectangle here, which is not the one to return to.
  if (p && !IsZoomed(dialog)) GetWindowRect(dialog, &p->restoredRect);
  if (p) SetDialogTitle(p->dialogTitle);
  for (int item : {kItemProgressBar, kItemZoomIn, kItemZoomOut, kItemPreviewFrame})
    if (HWND w = GetDlgItem(dialog, item)) ApplyDialogThemeToWindow(w);
  // This timer repeats every 20 ms for the whole life of the dialog and is stopped in OnDestroy.
  SetTimer(dialog, kTimerHover, 20, nullptr);
  SetDialogIcon(dialog, false);

  CallUserCode(SelectorStartDialog, &gContext);
  // Geometry and focus are set a second time because the user code just called may have moved the
  // preview or taken the focus.
  PreviewGeometryNow(dialog);
  FocusOk(dialog);
  for (int32_t n = 0; n < kControlCount; ++n) DisableTabletGestures(n);
  // The first render waits 100 ms, since the window is shown only after this function has
  // returned. If the timer cannot be set, the render happens here. A nonzero result means no
  // preview is wanted.
  if (globals && globals->result == 0) {
    if (!SetTimer(dialog, kTimerFirstPreview, 100, nullptr) && !Panning()) RenderAndInvalidate(dialog);
  }
  SetDialogIcon(dialog, true);
}

// ---- commands -----------------------------------------------------------------------------

static void LabelCommand(int32_t n, int code, UINT message) {
  ControlRecord* r = CreatedRecord(n);
  if (!r) return;
  if (code == STN_CLICKED) {
    DispatchEvent(n, EventChange, 0, message, 0, 0, 1, 0);
  } else if (code == STN_DBLCLK) {
    // A double click on the label returns the control to its default: with value 70 and default
    // 50, 50 is stored, EventValueChanged goes out with 70, and EventChange follows with the
    // action. A default of -1 stands for none, and then only EventChange is sent.
    int32_t doAction = 1;
    if (r->defaultValue != -1) {
      // The focus stays in the buddy edit if it is there already. Otherwise it moves before the
      // value changes, so an edit of another control that loses it can first settle its typed text
      // through EN_KILLFOCUS.
      if (!r->buddyWindow || GetFocus() != r->buddyWindow) SetFocus(r->window);
      if (r->value != r->defaultValue) {
        const int32_t old = r->value;
        SetControlValue(n, r->defaultValue);
        DispatchEvent(n, EventValueChanged, old, message, 1, 0, 1, 0);
      } else {
        // Already at the default: the event still goes out, but the action would only repeat work.
        doAction = 0;
      }
    }
    DispatchEvent(n, EventChange, 0, message, 0, doAction, 1, 0);
  }
}

static int32_t ReadEditValue(const ControlRecord& r) {
  // Without a buddy window the text stays empty and reads as kUnreadableValue. A divisor below 1
  // is taken as 1, which also selects whole-number parsing.
  char text[64] = {};
  if (r.buddyWindow) GetWindowTextA(r.buddyWindow, text, sizeof text);
  return EditTextValue(text, r.divisor < 1 ? 1 : r.divisor);
}

static void UpdateFromEdit(HWND dialog, int32_t n, ControlRecord& r, UINT message) {
  // Applies the typed text at once, for Enter and for loss of focus. An unreadable text is passed
  // on as kUnreadableValue; r refers to the live record, so r.value afterwards is whatever
  // SetControlValue left there.
  const int32_t old = r.value;
  const int32_t read = ReadEditValue(r);
  SetControlValue(n, read);
  if (read == kUnreadableValue && r.buddyWindow) {
    // The edit shows the value the text ended at.
    char text[64];
    FormatSliderValue(r.value, r.divisor, text, sizeof text);
    SetWindowTextA(r.buddyWindow, text);
  }
  DispatchEvent(n, EventValueChanged, old, message, 0, 0, 1, 0);
  if (!Panning() && Globals()->result == 0) RenderAndInvalidate(dialog);
  // Cleared last, because rewriting the edit's text above can raise EN_CHANGE, and BuddyCommand
  // sets this flag on it. Left at 1, it would apply the same text again at the next loss of focus.
  gDialog.typing = 0;
}

static void BuddyCommand(HWND dialog, int32_t n, int code, UINT message) {
  ControlRecord* r = CreatedRecord(n);
  if (!r) return;
  switch (code) {
    case EN_SETFOCUS:
      // Starts each visit to the edit with nothing typed, so passing through it with Tab does not
      // apply its text.
      gDialog.typing = 0;
      if (r->properties & PropEnterLeave) DispatchEvent(n, EventFocus, 0, message, 0, 0, 1, 0);
      break;
    case EN_KILLFOCUS:
      // Losing the focus reports the blur first and then applies typed text that no earlier step
      // has taken over.
      if (r->properties & PropEnterLeave) DispatchEvent(n, EventBlur, 0, message, 0, 0, 1, 0);
      if (gDialog.typing) UpdateFromEdit(dialog, n, *r, message);
      break;
    case kNotifyEnter:
      gDialog.typing = 1;
      UpdateFromEdit(dialog, n, *r, message);
      break;
    case EN_CHANGE: {
      gDialog.typing = 1;
      const int32_t delay = GetEditLiveDelay();
      // A delay of 0 turns live updates off: typing stays 1, and the text waits for Enter or loss
      // of focus.
      if (delay == 0) break;
      const int32_t v = ReadEditValue(*r);
      r->value = v;
      SetControlValue(n, v);
      DispatchEvent(n, EventValueChanged, v, message, 0, 0, 1, 0);
      if (!Panning()) {
        // A delay of 1 runs the action on each change. A larger one restarts the timer with every
        // keystroke, so with the 500 set in StartDialog the action comes half a second after
        // typing stops.
        if (delay == 1) RunControlAction(n);
        else DeferAction(dialog, n, kTimerDeferredAction, UINT(delay));
      }
      gDialog.typing = 0;
      break;
    }
    default:
      break;
  }
}

static bool IsCheckStyle(uint32_t style) {
  // The low four bits of a button style hold its type. Only the check box and radio types have a
  // check state worth reading; a push button or group box would just answer 0 to BM_GETCHECK.
  switch (style & 0xF) {
    case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_RADIOBUTTON: case BS_3STATE: case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON:
      return true;
    default:
      return false;
  }
}

static void MainCommand(int32_t n, int code, HWND window, UINT message) {
  ControlRecord* r = CreatedRecord(n);
  if (!r) return;
  // The classes are tested as ranges below, so the order of the Class constants decides which
  // branch a control takes.
  const uint32_t cls = r->controlClass;
  int32_t event = EventNone, previous = 0, doAction = 0;
  bool click = false;
  int32_t skinned = 0;
  if (code == BN_CLICKED && SkinDrawsControl(n)) {
    // A replacement window: the skin knows what a click on it means.
    skinned = SkinnedClick(n, &previous);
    // SkinnedClick's answer picks the path: 2 ends here without an event, 1 counts as a click, 3
    // as a changed value, and 0 leaves the control to the class tests below.
    if (skinned == 2) return;
    if (skinned == 1) event = EventChange, doAction = 1, click = true;
    if (skinned == 3) event = EventValueChanged, doAction = 1;
  }
  // Deliberately empty: the skin has already chosen the event, so the class tests must not choose
  // another.
  if (skinned) {
  } else if (cls >= ClassPushButton && cls <= ClassButton) {
    if (code == BN_CLICKED) {
      event = EventChange, doAction = 1, click = true;
      if ((cls == ClassCheckBox || cls == ClassCheckButton) && IsCheckStyle(r->style)) {
        // An automatic check box has already toggled when BN_CLICKED arrives. The old state is
        // therefore taken from the record and the new one from the window.
        previous = r->value;
        StoreValue(n, *r, int32_t(SendMessageA(window, BM_GETCHECK, 0, 0)));
      }
    } else if (code == BN_DBLCLK) {
      event = EventDoubleClick;
    }
  } else if (cls >= ClassText && cls <= ClassMetafile) {
    if (code == STN_CLICKED) event = EventChange, doAction = 1;
    else if (code == STN_DBLCLK) event = EventDoubleClick;
  } else if (cls == ClassListBox || cls == ClassSheetList) {
    if (code == LBN_SELCHANGE) {
      event = EventChange, doAction = 1, previous = r->value;
      StoreValue(n, *r, int32_t(SendMessageA(window, LB_GETCURSEL, 0, 0)));
      if (cls == ClassSheetList && r->linkedControl >= 0) {
        // The linked control receives the number at the start of the chosen line: "12 Blur" gives
        // 12, and a line without one gives 0. LB_GETTEXTLEN does not count the terminator, hence
        // the strict comparison: 1023 characters fit, and a longer line is not read at all.
        char line[1024] = {};
        if (r->value >= 0 && SendMessageA(window, LB_GETTEXTLEN, WPARAM(r->value), 0) < LRESULT(sizeof line))
          SendMessageA(window, LB_GETTEXT, WPARAM(r->value), reinterpret_cast<LPARAM>(line));
        SetControlValue(r->linkedControl, std::atoi(line));
      }
      if (cls == ClassSheetList)
        for (int32_t m = 0; m < kControlCount; ++m) {
          // Controls that belong to a sheet of this list get their state applied again, now that a
          // different line is selected.
          const ControlRecord& b = gParams->controls[m];
          if (b.created && b.owner == n && b.sheet >= 0) ApplyControlState(m);
        }
    } else if (code == LBN_DBLCLK) {
      event = EventDoubleClick;
    }
  } else if (cls == ClassComboBox) {
    // CBN_SELENDOK comes only for a choice the user accepts; one that is cancelled in the open
    // list leaves the value untouched.
    if (code == CBN_SELENDOK) {
      event = EventChange, doAction = 1, previous = r->value;
      StoreValue(n, *r, int32_t(SendMessageA(window, CB_GETCURSEL, 0, 0)));
    } else if (code == CBN_DBLCLK) {
      event = EventDoubleClick;
    } else if (code == CBN_DROPDOWN) {
      event = EventDropDown;
    } else if (code == CBN_CLOSEUP) {
      event = EventCloseUp;
    }
  } else if (cls == ClassEdit) {
    if (code == EN_CHANGE) {
      // The text is copied into the record before the event, so a handler finds it there. The
      // event's previous slot carries the length of the new text, not an old value.
      GetWindowTextA(window, r->text, sizeof r->text);
      event = EventValueChanged, previous = int32_t(std::strlen(r->text));
    } else if (code == EN_SETFOCUS) {
      event = EventFocus;
    } else if (code == EN_KILLFOCUS) {
      event = EventBlur;
    } else if (code == kNotifyEnter) {
      event = EventValueChanged;
    }
  }
  if (click) {
    // A click handler that lets messages through can receive another click while it still runs.
    // That one is counted and dropped, which keeps click handlers from nesting. A check box has
    // stored its new state by then, so only the event and the action are lost.
    if (gDialog.clickNesting > 0) {
      ++gDialog.droppedClicks;
      return;
    }
    ++gDialog.clickNesting;
    DispatchEvent(n, event, previous, message, uint32_t(code), doAction, doAction, 0);
    --gDialog.clickNesting;
    return;
  }
  // Notifications without a case above are dispatched too, as EventNone with their code and
  // without an action.
  DispatchEvent(n, event, previous, message, uint32_t(code), doAction, doAction, 0);
}

static void SaveDialogState(HWND dialog) {
  ParameterBlock* p = gParams;
  if (!p) return;
  const FilterContext& c = gContext;
  std::memcpy(p->savedIntegers, c.savedIntegers, sizeof c.savedIntegers);
  // The two groups of integers lie apart in the context but join up in the parameter block, where
  // the second begins at index 8.
  std::memcpy(p->savedIntegers + 8, c.savedIntegers8to10, sizeof c.savedIntegers8to10);
  std::memcpy(&p->savedProductState, &c.product, sizeof c.product);
  for (int i = 0; i < kSavedMetadataTexts; ++i) CopyCut(p->savedMetadataTexts[i], 256, c.filterTexts[i]);
  p->savedBlock = c.savedBlock;
  GetWindowRect(dialog, &p->windowRect);
  // As at the start, the rectangle to restore is updated only from a window that is not maximised.
  if (!IsZoomed(dialog)) p->restoredRect = p->windowRect;
  p->windowStyle = uint32_t(GetWindowLongA(dialog, GWL_STYLE));
  p->exStyle = uint32_t(GetWindowLongA(dialog, GWL_EXSTYLE));
  p->dialogRun = 0;
  // GetWindowRgn copies into a region that must already exist. The one from an earlier save is
  // deleted so it does not leak, and a window without a region of its own leaves an empty one.
  if (p->windowRegion) DeleteObject(p->windowRegion);
  p->windowRegion = CreateRectRgn(0, 0, 0, 0);
  if (p->windowRegion && GetWindowRgn(dialog, p->windowRegion) == ERROR) SetRectRgn(p->windowRegion, 0, 0, 0, 0);
}

static void CloseDialog(HWND dialog, int id) {
  // The event is fired while the window handles are still set, so its handler can still work with
  // the dialog and its controls.
  if (!gCloseFromControl) FireEvent(id == IDCANCEL ? kCtlCancel : kCtlOk, EventChange, 0);
  gCloseFromControl = 0;
  CancelPan();
  // Must come before EndDialog and before the handles are cleared: it reads the position, style
  // and region of the live window.
  SaveDialogState(dialog);
#if VM_PLUGIN_BUILD
  if (id == IDOK) RecordScriptedControlValues();
#endif
  gDialogWindow = nullptr;
  gContext.dialogWindow = nullptr;
  gContext.dialogShown = 0;
  // A result of 1 marks the cancel, and it also stops later renders, which require a result of 0.
  if (id == IDCANCEL) Globals()->result = 1;
  PostQuitMessage(0);
  EndDialog(dialog, id);
  gDialog.shownOnce = 0;
}

static void OnCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  HWND window = reinterpret_cast<HWND>(lParam);
  // A command without a control window comes from a menu. Ids 1 and 2 are IDOK and IDCANCEL, which
  // the dialog manager sends for Enter and Esc, so menu items count from 3.
  if (!window && id >= 3) DispatchEvent(id, EventMenuCommand, 0, WM_COMMAND, uint32_t(code), 0, 1, 0);
  // Control n can own three windows, its label, its edit and its main window, numbered from three
  // bases. Subtracting the matching base gives n back.
  if (id >= kLabelIdBase && id < kLabelIdBase + kControlCount) LabelCommand(id - kLabelIdBase, code, WM_COMMAND);
  else if (id >= kEditIdBase && id < kEditIdBase + kControlCount) {
    // A skinned tab's header strip carries the second id.
    if (!SkinnedStripCommand(id - kEditIdBase, code)) BuddyCommand(dialog, id - kEditIdBase, code, WM_COMMAND);
  }
  else if (id >= kMainIdBase && id < kMainIdBase + kControlCount) MainCommand(id - kMainIdBase, code, window, WM_COMMAND);
  else if (id == IDOK || id == IDCANCEL) CloseDialog(dialog, id);
}

// ---- scrolling and the wheel ------------------------------------------------------------

static void OnScroll(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(lParam);
  // A null handle means a scroll bar that is part of the window itself, not a control.
  if (!window) return;
  const int32_t n = GetDlgCtrlID(window) - kMainIdBase;
  const int code = LOWORD(wParam);
  // SB_ENDSCROLL lies above SB_BOTTOM and brings no new position. Trackbars use the same numbers
  // for their codes up to this point, so one switch serves both kinds.
  if (n < 0 || n > kControlCount - 1 || code > SB_BOTTOM) return;
  ControlRecord* r = CreatedRecord(n);
  if (!r) return;
  const uint32_t cls = r->controlClass;
  const int32_t old = r->value;
  int32_t v = old;
  switch (code) {
    case SB_LINEUP: v = old - r->lineStep; break;
    case SB_LINEDOWN: v = old + r->lineStep; break;
    case SB_PAGEUP: v = old - r->pageStep; break;
    case SB_PAGEDOWN: v = old + r->pageStep; break;
    case SB_TOP: v = r->minimum; break;
    case SB_BOTTOM: v = r->maximum; break;
    default: {  // thumb position and thumb track
      int32_t position;
      if (cls == ClassSlider || cls == ClassScrollBar) {
        // The message has room for only 16 bits of the position: 40000 would arrive as -25536.
        // GetScrollInfo gives the full value, and the message is used only if that call fails.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        position = GetScrollInfo(window, SB_CTL, &si) ? si.nTrackPos : int32_t(int16_t(HIWORD(wParam)));
      } else {
        position = int32_t(SendMessageA(window, TBM_GETPOS, 0, 0));
      }
      // Inversion, thumb size and response curve of the control.
      v = (cls == ClassSlider || cls == ClassScrollBar || cls == ClassTrackbarEdit) ? SliderValueFromPosition(n, position)
                                                                                   : position;
      break;
    }
  }
  if (v != old) {
    SetControlValue(n, v);
    DispatchEvent(n, EventValueChanged, old, message, 0, 0, 1, 0);
  }
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  // Without PropShiftInvertsDrag, a drag runs the action only while Shift is held; with it, only
  // while Shift is up. The value and its event have gone out either way, and the thumb position
  // sent on release is not held back here.
  if (code == SB_THUMBTRACK && shift == ((r->properties & PropShiftInvertsDrag) != 0)) return;
  // Each scroll message restarts the 20 ms wait, so a quick series runs the action once.
  DeferAction(dialog, n, kTimerDeferredAction, 20);
}

static void OnWheel(HWND dialog, WPARAM wParam) {
  // The wheel works on the control that has the focus, not on the one under the pointer. A focused
  // control that is not a slider, scroll bar or trackbar ignores it.
  HWND focus = GetFocus();
  ParameterBlock* p = gParams;
  if (!focus || !p) return;
  for (int32_t n = 0; n < kControlCount; ++n) {
    ControlRecord& r = p->controls[n];
    if (!r.created || r.window != focus || (r.state & 3) != 3) continue;
    if (r.controlClass != ClassSlider && r.controlClass != ClassScrollBar && r.controlClass != ClassTrackbar &&
        r.controlClass != ClassTrackbarEdit)
      return;
    const int32_t old = r.value;
    // Turning forward lowers the value by one page step and turning back raises it. Only the sign
    // counts, so each message moves one page however large its delta is.
    const bool forward = GET_WHEEL_DELTA_WPARAM(wParam) > 0;
    SetControlValue(n, forward ? old - r.pageStep : old + r.pageStep);
    DispatchEvent(n, EventValueChanged, old, WM_MOUSEWHEEL, 0, 0, 1, 0);
    // The value follows each notch at once. The action waits until the wheel has rested for 500
    // ms, or for 20 ms with Shift held.
    if (GetKeyState(VK_SHIFT) < 0) DeferAction(dialog, n, kTimerDeferredAction, 20);
    else DeferAction(dialog, n, kTimerWheelAction, 500);
    return;
  }
}

// ---- notifications ---------------------------------------------------------------------------

// A list view's focus that moved while another event was being handled (a
// render that looks at the queue lets the list's change in): its event would
// be dropped while the list shows the new item, so the item is held and chosen
// once the handling ends (the list may have been filled again by then).
static int32_t sPendingListControl = -1, sPendingListItem = -1;

static void ChooseListItem(int32_t n, int32_t item, HWND list) {
  ControlRecord* r = CreatedRecord(n);
  // An item of -1 or the one already stored is no choice, so no event goes out for it. This also
  // swallows repeated notifications about the same item.
  if (!r || item == -1 || item == r->value) return;
  if (list) SetFocus(list);
  const int32_t old = r->value;
  SetControlValue(n, item);
  // Lets the list repaint with its new selection before the event starts work that may take long.
  // The old value was read beforehand, as the pumped messages could change the record.
  PumpMessages();
  DispatchEvent(n, EventChange, old, WM_NOTIFY, 0, 1, 1, 0);
}

static void OnListChangeTimer(HWND dialog) {
  if (IsDispatchingEvent()) return;  // the timer runs on until the handling ends
  KillTimer(dialog, kTimerListChange);
  // Copied and cleared before the item is chosen, because ChooseListItem pumps messages and a new
  // item may be held meanwhile.
  const int32_t n = sPendingListControl, item = sPendingListItem;
  sPendingListControl = sPendingListItem = -1;
  if (ControlRecord* r = CreatedRecord(n)) ChooseListItem(n, item, r->window);
}

static LRESULT OnNotify(const NMHDR* h) {
  const int32_t n = int32_t(h->idFrom) - kMainIdBase;
  ControlRecord* r = CreatedRecord(n);
  if (n < 0 || n > kControlCount - 1 || !r) return 0;
  // While a mouse button is down, a change of focus is left to the click notification that
  // follows, so one click does not count as two choices.
  const bool buttonsUp = GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0;
  switch (h->code) {
    case LVN_ITEMCHANGED: {
      // One move sends several LVN_ITEMCHANGED, for the item left and the item reached. Asking the
      // list for its focused item and comparing it with the stored value makes a single choice of
      // them.
      const int32_t focused = int32_t(SendMessageA(h->hwndFrom, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
      if (focused != r->value && focused != -1 && buttonsUp) {
        if (IsDispatchingEvent()) {
          sPendingListControl = n, sPendingListItem = focused;
          if (HWND dialog = Dialog()) SetTimer(dialog, kTimerListChange, 50, nullptr);
          return 0;
        }
        // A newer choice replaces a held one.
        if (sPendingListControl == n) {
          sPendingListControl = sPendingListItem = -1;
          if (HWND dialog = Dialog()) KillTimer(dialog, kTimerListChange);
        }
        ChooseListItem(n, focused, h->hwndFrom);
      }
      return 0;
    }
    case NM_RCLICK: case NM_CLICK:
      if (r->controlClass == ClassListView) {
        const int32_t old = r->value;
        // A click beside the items reports item -1, which is passed on as the new value.
        SetControlValue(n, reinterpret_cast<const NMITEMACTIVATE*>(h)->iItem);
        PumpMessages();
        DispatchEvent(n, EventChange, old, WM_NOTIFY, 0, 1, 1, 0);
      } else if (h->code == NM_CLICK && r->controlClass == ClassTab) {
        // A Shift click resets a tab's defaults only if the tab was already selected. A click that
        // switches tabs sends TCN_SELCHANGE first, which sets tabJustChanged; the click then
        // merely clears it.
        if (GetKeyState(VK_SHIFT) < 0 && !gDialog.tabJustChanged) {
          DispatchEvent(n, EventTabReset, 0, WM_NOTIFY, 0, 0, 1, 0);
          ResetTabDefaults(n);
        }
        gDialog.tabJustChanged = 0;
      }
      return 0;
    case TBN_HOTITEMCHANGE:
      if (r->properties & PropEnterLeave)
        DispatchEvent(n, EventMouseEnter, reinterpret_cast<const NMTBHOTITEM*>(h)->idNew, WM_NOTIFY, 0, 0, 1, 0);
      return 0;
    case TBN_DROPDOWN:
      // Stores the id of the toolbar button whose arrow was pressed before the event goes out, so
      // the handler can tell which menu to show.
      StoreValue(n, *r, reinterpret_cast<const NMTOOLBARA*>(h)->iItem);
      DispatchEvent(n, EventContextMenu, 0, WM_NOTIFY, 0, 0, 1, 0);
      return TBDDRET_DEFAULT;
    case TCN_SELCHANGE: {
      const int32_t selection = int32_t(SendMessageA(h->hwndFrom, TCM_GETCURSEL, 0, 0));
      if (selection != -1) {
        gDialog.tabJustChanged = 1;
        const int32_t old = r->value;
        SetControlValue(n, selection);
        DispatchEvent(n, EventChange, old, WM_NOTIFY, 0, 0, 1, 0);
      }
      return 0;
    }
    default:
      return 0;
  }
}

static void OnContextMenu(HWND dialog, LPARAM lParam) {
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The point and the window rectangles are both brought into client coordinates of the dialog for
  // the comparison. The first control in number order that contains the point and wants a menu
  // gets it, and the search ends there.
  ScreenToClient(dialog, &pt);
  ParameterBlock* p = gParams;
  if (!p) return;
  for (int32_t n = 0; n < kControlCount; ++n) {
    ControlRecord& r = p->controls[n];
    if (!r.created || !(r.properties & PropContextMenu) || (GetEffectiveState(n) & 3) != 3 || !r.window) continue;
    RECT wr;
    GetWindowRect(r.window, &wr);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wr), 2);
    if (!PtInRect(&wr, pt)) continue;
    if (r.controlClass == ClassListView && IsWindowVisible(r.window))
      DispatchEvent(n, EventChange, 0, WM_CONTEXTMENU, 0, 1, 1, 0);
    DispatchEvent(n, EventContextMenu, 0, WM_CONTEXTMENU, 0, 0, 1, 0);
    return;
  }
}

// ---- colours, drawing, sizing -------------------------------------------------------------

// The fill of edit fields in their own colour: one brush per colour in use, kept.
static HBRUSH EditBrush(COLORREF colour) {
  static COLORREF colours[8];
  static HBRUSH brushes[8];
  static int next = 0;
  // The brush is tested along with the colour, because an unfilled slot holds colour 0 and would
  // otherwise pass for black with a null brush.
  for (int i = 0; i < 8; ++i)
    if (brushes[i] && colours[i] == colour) return brushes[i];
  // The slots are reused in a ring: a ninth colour deletes the brush made first. The brushes stay
  // owned by this table, so callers must not delete what they receive.
  if (brushes[next]) DeleteObject(brushes[next]);
  colours[next] = colour;
  brushes[next] = CreateSolidBrush(colour);
  HBRUSH made = brushes[next];
  next = (next + 1) % 8;
  return made;
}

static INT_PTR OnControlColour(HDC dc, HWND child) {
  const int id = GetDlgCtrlID(child);
  if (id >= kMainIdBase && id < kMainIdBase + kControlCount) {
    ControlRecord* r = CreatedRecord(id - kMainIdBase);
    if (!r) return FALSE;
    const uint32_t cls = r->controlClass;
    // COLORREF(-1) marks a control without a background colour of its own. For sliders and scroll
    // bars FALSE then leaves the colours to Windows.
    if (r->backgroundColour == COLORREF(-1) && (cls == ClassSlider || cls == ClassScrollBar || cls == ClassTrackbarEdit))
      return FALSE;
    // The text background is painted in the same colour as the field, so no differently coloured
    // boxes appear behind the letters.
    if (r->backgroundColour != COLORREF(-1)) {
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, r->backgroundColour);
    } else {
      SetBkMode(dc, TRANSPARENT);
    }
    SetTextColor(dc, r->textColour);
    return reinterpret_cast<INT_PTR>(r->backgroundBrush);
  }
  if (id >= kLabelIdBase && id < kLabelIdBase + kControlCount) {
    ControlRecord* r = CreatedRecord(id - kLabelIdBase);
    if (!r) return FALSE;
    SetTextColor(dc, r->textColour);
    if (r->labelBackgroundColour != COLORREF(-1)) {
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, r->labelBackgroundColour);
      return reinterpret_cast<INT_PTR>(r->backgroundBrush);
    }
    SetBkMode(dc, TRANSPARENT);
    // The hollow brush paints nothing, so the dialog's background stays visible around the label
    // text.
    return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
  }
  if (id >= kEditIdBase && id < kEditIdBase + kControlCount) {
    ControlRecord* r = CreatedRecord(id - kEditIdBase);
    if (!r || r->editBackgroundColour == COLORREF(-1)) return FALSE;
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, r->editBackgroundColour);
    SetTextColor(dc, r->editTextColour);
    return reinterpret_cast<INT_PTR>(EditBrush(r->editBackgroundColour));
  }
  return FALSE;
}

// Preview rectangle, geometry, the layout event, a full redraw and a render.
static void RedoPreview(HWND dialog) {
  PreviewGeometryNow(dialog);
  DispatchEvent(0, EventLayoutDone, 0, 562, 0, 0, 1, 0);
  // RDW_UPDATENOW paints the window and its children before this returns, so the new layout is on
  // screen while the render below is still running.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (Globals()->result == 0 && !Panning()) RenderAndInvalidate(dialog);
}

// The skin's preview frame (while the side panel is not widened) and the size grip.
static void RedrawSkinFrames(HWND dialog) {
  if (IsFullSkin() && GetControlValue(331) == 0) DrawPreviewFrame(kCtlPreview);
  if (gSizeGrip && !IsZoomed(dialog)) DrawSizeGrip();
}

static void OnSize(HWND dialog, WPARAM type, LPARAM lParam) {
  // Sizes that arrive before the first WM_PAINT belong to the setup of the window and must not
  // move controls.
  if (!gDialog.paintedOnce) return;
  ParameterBlock* p = gParams;
  const int32_t w = PixelsToDluX(LOWORD(lParam)), h = PixelsToDluY(HIWORD(lParam));
  if (p) {
    if (type != SIZE_MAXIMIZED) {
      p->maximised = 0;
      if (type != SIZE_MINIMIZED) GetWindowRect(dialog, &p->restoredRect);
    } else {
      p->maximised = 2;
    }
  }
  // Anchors are skipped when minimising, as there is no useful size to lay out for, and when
  // coming back from it, as the controls were never moved away. The two layout flags are set only
  // around the anchor pass.
  if (!gManualLayout && type != SIZE_MINIMIZED && !gDialog.wasMinimised) {
    gLayoutPass = 1;
    gDialog.inLayout = 1;
    ApplyControlAnchors(w, h);
    gDialog.inLayout = 0;
    gLayoutPass = 0;
  }
  DispatchEvent(int32_t(type), EventSize, int32_t(type), WM_SIZE, 0, 0, 1, 0);
  // Has to be worked out before the flags below are overwritten with the present state.
  const bool restoring = type == SIZE_RESTORED && (gDialog.wasMaximised || gDialog.wasMinimised);
  gDialog.wasMaximised = type == SIZE_MAXIMIZED;
  gDialog.wasMinimised = type == SIZE_MINIMIZED;
  gDialog.lastSizeType = int32_t(type);
  // Maximising, minimising and restoring are single steps, so the preview is redone at once.
  // Dragging the border only sets sized, and the costly work waits for WM_EXITSIZEMOVE.
  if (type == SIZE_MAXIMIZED || type == SIZE_MINIMIZED || restoring) RedoPreview(dialog);
  else gDialog.sized = 1;
}

static LRESULT OnHitTest(HWND dialog, WPARAM wParam, LPARAM lParam) {
  LRESULT hit = DefWindowProcA(dialog, WM_NCHITTEST, wParam, lParam);
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(dialog, &pt);
  RECT client;
  GetClientRect(dialog, &client);
  // The corner under the size grip, as large as a scroll bar is thick, answers as the bottom right
  // border, so Windows itself does the resizing.
  if (gSizeGrip && hit == HTCLIENT && pt.x >= client.right - GetSystemMetrics(SM_CXVSCROLL) &&
      pt.y >= client.bottom - GetSystemMetrics(SM_CYHSCROLL))
    return HTBOTTOMRIGHT;
  // Tested before the modes, so the preview keeps its mouse messages even where the rest of the
  // window can be dragged.
  if (PointInPreview(pt)) return HTCLIENT;
  ParameterBlock* p = gParams;
  const int32_t mode = p ? p->hitTestMode : 0;
  // Mode 2 turns the title bar into plain client area, so it no longer moves the window. Mode 1
  // does the opposite for the client area while the left button is down. A higher mode is a
  // control number: everything above that control's lower edge acts as title bar, so top 0 and
  // height 40 make it y below 40.
  if (mode == 2 && hit == HTCAPTION) return HTCLIENT;
  if (mode == 1 && hit == HTCLIENT && GetKeyState(VK_LBUTTON) < 0) return HTCAPTION;
  if (mode > 2 && hit == HTCLIENT) {
    const int32_t top = GetControlPixelRect(mode, 1), height = GetControlPixelRect(mode, 3);
    if (CreatedRecord(mode) && pt.y < top + height) return HTCAPTION;
  }
  return hit;
}

static void OnDestroy(HWND dialog) {
  if (gDialog.largeIcon) DestroyIcon(gDialog.largeIcon);
  if (gDialog.smallIcon) DestroyIcon(gDialog.smallIcon);
  gDialog.largeIcon = gDialog.smallIcon = nullptr;
  // The stop of all timers comes before the clean-up below, so no tick starts an action or a
  // render on resources being released.
  for (UINT_PTR t : {kTimerFirstPreview, kTimerHover, kTimerWheelAction, kTimerDeferredAction, kTimerListChange})
    KillTimer(dialog, t);
  sPendingListControl = sPendingListItem = -1;
  if (ParameterBlock* p = gParams) {
    for (int32_t n = 0; n < kControlCount; ++n) {
      ControlRecord& r = p->controls[n];
      if (!r.created) continue;
      if (r.backgroundBrush) DeleteObject(r.backgroundBrush);
      // The record gets a stock brush in place of the deleted one, so it never keeps a dead
      // handle, and stock objects need no deleting.
      r.backgroundBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
      if (r.controlClass == ClassCanvas) {
        ReleaseCanvasControlImage(n);
      } else if ((r.controlClass == ClassMetafile || r.controlClass == ClassBitmap) && r.window) {
        const UINT kind = r.controlClass == ClassMetafile ? IMAGE_ENHMETAFILE : IMAGE_BITMAP;
        // Setting a null image makes the static control return the one it held, which is then
        // deleted here. Enhanced metafiles need their own delete call.
        if (HANDLE image = reinterpret_cast<HANDLE>(SendMessageA(r.window, STM_SETIMAGE, kind, 0))) {
          if (kind == IMAGE_ENHMETAFILE) DeleteEnhMetaFile(static_cast<HENHMETAFILE>(image));
          else DeleteObject(image);
        }
      }
    }
    // The skin state is reset with the windows it described, so a later dialog does not take
    // itself for skinned already.
    p->skinApplied = 0;
    p->skinPaletteIndex = -1;
    ResetSkinState();
    ForgetSkinnedControls();
    p->dialogColour = GetSysColor(COLOR_BTNFACE);
  }
  DestroyAllImageLists();
  ReleasePreviewResources();
  gTooltipWindow = nullptr;
  // Clears the handle only if it still names this window, so a dialog opened meanwhile keeps its
  // own.
  if (gDialogWindow == dialog) gDialogWindow = nullptr;
}

static void OnTimer(HWND dialog, UINT_PTR id) {
  switch (id) {
    case kTimerFirstPreview:
      // Windows timers repeat, so this one is stopped before the render to make it fire once.
      KillTimer(dialog, id);
      if (!Panning() && Globals()->result == 0) RenderAndInvalidate(dialog);
      break;
    case kTimerHover:
      HoverTimerTick(dialog);
      break;
    case kTimerWheelAction: case kTimerDeferredAction:
      // Stopped before the action runs; a new wait that starts during the action then survives.
      KillTimer(dialog, id);
      RunControlAction(gDialog.deferredControl);
      break;
    case kTimerListChange:
      OnListChangeTimer(dialog);
      break;
    default:
      // Timer ids 3 to 12 belong to user code and arrive as event numbers 0 to 9: id 5 becomes 2.
      if (id >= 3 && id <= 12) DispatchEvent(int32_t(id) - 3, EventTimer, 0, WM_TIMER, 0, 0, 1, 0);
      break;
  }
}

// Whether the background erase leaves a control's window alone: the windows
// that paint all of themselves do, so the erase does not flash under them.
// The transparent ones (canvases, toolbars, free texts and group boxes, classic
// check boxes) and, under a drawn skin, everything on a tab and the frames the
// skin draws need the background beneath them.
bool EraseSkipsControl(int32_t n) {
  const ControlRecord* r = CreatedRecord(n);
  if (!r || !r->window || !(r->state & kStateVisible) || !IsWindowVisible(r->window)) return false;
  if (n == kControlCount - 9) return false;
  const uint32_t c = r->controlClass;
  const bool bound = r->owner >= 0;
  if (c == ClassCanvas || c == ClassToolbar) return false;
  if (!bound && (c == ClassText || c == ClassGroupBox)) return false;
  if (c == ClassCheckBox && !AreThemesActive()) return false;
  if (IsFullSkin() && (bound || c == ClassTab || c == ClassGroupBox)) return false;
  return true;
}

static void OnEraseBackground(HWND dialog, HDC dc) {
  // The device context may belong to a control, so the exclusions made below are undone with
  // RestoreDC before it goes back.
  const int saved = SaveDC(dc);
  if (GetWindowsVersion() >= kVistaVersionCode) {
    // A themed control that asks for what lies under it (a check box drawing its
    // label) sends its own device context, clipped to itself: it gets its
    // background. The dialog's own erase leaves every such control out.
    RECT box{};
    const bool asked = WindowFromDC(dc) != dialog && GetClipBox(dc, &box) != ERROR;
    for (int32_t n = 0; n < kControlCount; ++n) {
      if (!EraseSkipsControl(n)) continue;
      RECT wr;
      GetWindowRect(gParams->controls[n].window, &wr);
      MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&wr), 2);
      // A control that asks has its clip box inside its own rectangle: a box from 10,10 to 50,20
      // lies within a control from 10,10 to 60,30. It is then not excluded, or its own background
      // would stay blank.
      if (asked && box.left >= wr.left && box.top >= wr.top && box.right <= wr.right && box.bottom <= wr.bottom)
        continue;
      ExcludeClipRect(dc, wr.left, wr.top, wr.right, wr.bottom);
    }
  }
  RECT client;
  GetClientRect(dialog, &client);
  HBRUSH brush = CreateSolidBrush(GetDialogColor());
  // Painted from back to front: the dialog colour, then the preview's background, then the skin.
  // The clip region keeps all of it out of the excluded controls.
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  FillPreviewBackground(dc);
  if (IsFullSkin()) DrawSkinnedBackground(dc);
  RestoreDC(dc, saved);
}

static INT_PTR Answer(HWND dialog, LRESULT value) {
  // A dialog procedure returns only whether it handled the message; the result proper goes through
  // DWLP_MSGRESULT. The colour messages are an exception and return their brush directly.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
  return TRUE;
}

#if !VM_PLUGIN_BUILD
// Files dropped on the dialog go to the shell's image list; the drop is
// finished in every case.
static void OnDropFiles(HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> names;
  for (UINT i = 0; i < count; ++i) {
    // The length leaves out the terminator, so the buffer gets one byte more, which is cut off
    // again after the copy.
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    std::string name(size_t(length) + 1, '\0');
    DragQueryFileA(drop, i, name.data(), length + 1);
    name.resize(length);
    names.push_back(std::move(name));
  }
  DragFinish(drop);
  // The pointers are gathered only when names is complete: a growing vector moves its strings, and
  // c_str() pointers taken earlier could then dangle.
  std::vector<const char*> paths;
  for (const std::string& n : names) paths.push_back(n.c_str());
  DropImageFiles(paths.data(), int32_t(paths.size()));
}
#endif

INT_PTR CALLBACK FilterDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The mouse handling sees every message first, and what it consumes never reaches the cases
  // below.
  if (HandleDialogMouse(dialog, message, wParam, lParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      StartDialog(dialog, reinterpret_cast<PluginGlobals*>(lParam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      OnCommand(dialog, wParam, lParam);
      return TRUE;
    case WM_HSCROLL: case WM_VSCROLL:
      OnScroll(dialog, message, wParam, lParam);
      return TRUE;
    case WM_MOUSEWHEEL:
      OnWheel(dialog, wParam);
      return TRUE;
    case WM_NOTIFY:
      return Answer(dialog, OnNotify(reinterpret_cast<const NMHDR*>(lParam)));
    case WM_CONTEXTMENU:
      OnContextMenu(dialog, lParam);
      return TRUE;
    case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN: case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return OnControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      const int32_t n = int32_t(item->CtlID) - kMainIdBase;
      // A skinned tab's header strip (second id).
      const int32_t strip = int32_t(item->CtlID) - kEditIdBase;
      // The strip is tested first because it carries an id from the edit range, which would give
      // no proper control number when counted from the main base.
      if (strip >= 0 && strip < kControlCount && SkinDrawsControl(strip)) {
        SkinRedrawControl(strip);
        return TRUE;
      }
      ControlRecord* r = CreatedRecord(n);
      if (!r) return FALSE;
      if (SkinDrawsControl(n)) {
        // Tab bodies and group boxes are drawn by the dialog's erase.
        if (r->controlClass != ClassTab && r->controlClass != ClassGroupBox) SkinRedrawControl(n);
      } else if (r->controlClass == ClassCanvas && r->imageName[0] && (item->itemAction & ODA_DRAWENTIRE))
        DrawCanvasControlImage(n, item->hDC, item->rcItem);
      else if ((r->properties & PropOwnerDraw) && (GetEffectiveState(n) & 3) == 3)
        DispatchEvent(n, EventDraw, 0, WM_DRAWITEM, 0, 0, 1, 0);
      return TRUE;
    }
    case WM_SIZE:
      OnSize(dialog, wParam, lParam);
      return TRUE;
    case WM_EXITSIZEMOVE:
      if (gDialog.sized) {
        gDialog.sized = 0;
        RedoPreview(dialog);
      }
      RedrawSkinFrames(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // A limit applies only when both of its sides are at least 1; otherwise the default supplied
      // by Windows stays in place.
      if (gDialogMinTrack.cx >= 1 && gDialogMinTrack.cy >= 1)
        info->ptMinTrackSize = POINT{gDialogMinTrack.cx, gDialogMinTrack.cy};
      if (gDialogMaxTrack.cx >= 1 && gDialogMaxTrack.cy >= 1)
        info->ptMaxTrackSize = POINT{gDialogMaxTrack.cx, gDialogMaxTrack.cy};
      return TRUE;
    }
    case WM_ERASEBKGND:
      OnEraseBackground(dialog, reinterpret_cast<HDC>(wParam));
      return Answer(dialog, 1);
    case WM_PAINT:
      // From here on OnSize takes size messages seriously.
      gDialog.paintedOnce = 1;
      PaintPreview(Globals(), dialog, gMouse.panning);
      // The skin's frames are left out while the left button is down, as in a resize;
      // WM_EXITSIZEMOVE draws them when it ends.
      if (GetKeyState(VK_LBUTTON) >= 0) RedrawSkinFrames(dialog);
      return TRUE;
    case WM_NCHITTEST:
      return Answer(dialog, OnHitTest(dialog, wParam, lParam));
    case WM_WINDOWPOSCHANGED:
      // Sent once, when the window is first found visible; later moves and size changes find
      // shownOnce set.
      if (!gDialog.shownOnce && IsWindowVisible(dialog)) {
        gDialog.shownOnce = 1;
        DispatchEvent(0, EventShown, 0, message, 0, 0, 1, 0);
      }
      return FALSE;
    case WM_TIMER:
      OnTimer(dialog, wParam);
      return TRUE;
    case WM_DESTROY:
      OnDestroy(dialog);
      return FALSE;
#if !VM_PLUGIN_BUILD
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      return TRUE;
#endif
    default:
      return FALSE;
  }
}

// ---- menus, anchors, small services ----------------------------------------------------------

int32_t ShowPopupMenu(HMENU menu, int32_t mode, int32_t x, int32_t y, uint32_t flags) {
  HWND dialog = Dialog();
  if (!menu || !dialog) return 0;
  POINT at;
  if (mode == 1) {
    GetCursorPos(&at);
  } else {
    if (GetWindowsVersion() >= 60) x += 3, y += 2;
    at = POINT{DluToPixelsX(x), DluToPixelsY(y)};
    RECT wr, cr;
    GetWindowRect(dialog, &wr);
    GetClientRect(dialog, &cr);
    // Adds the title bar's height, found as the frame's height less its width: a window of 400 by
    // 330 with a client area of 390 by 300 gives 30 - 10 + 1 = 21.
    if (GetWindowLongA(dialog, GWL_STYLE) & WS_CAPTION)
      at.y += ((wr.bottom - wr.top) - cr.bottom) - ((wr.right - wr.left) - cr.right) + 1;
    at.x += wr.left, at.y += wr.top;
  }
  // TPM_RETURNCMD is added to any flags, so the chosen id comes back as the return value and not
  // as WM_COMMAND. The result is 0 when nothing was chosen.
  const UINT track = flags == 0 ? (TPM_RETURNCMD | TPM_RIGHTBUTTON) : (UINT(flags) | TPM_RETURNCMD);
  return int32_t(TrackPopupMenu(menu, track, at.x, at.y, 0, dialog, nullptr));
}

void DestroyPopupMenu(HMENU menu) {
  if (menu) DestroyMenu(menu);
}

int32_t UpdateAnchorMargins(int32_t width, int32_t height) {
  HWND dialog = Dialog();
  ParameterBlock* p = gParams;
  if (!dialog || !p) return 0;
  // -1 stands for the present client size. Margins are computed from where the controls are now,
  // so this belongs after a move and before the next resize that is to respect it.
  if (width == -1) width = GetDialogClientWidth();
  if (height == -1) height = GetDialogClientHeight();
  for (int32_t n = 0; n < kControlCount; ++n) {
    ControlRecord& r = p->controls[n];
    if (!r.created || r.anchorFlags == 0) continue;
    ComputeAnchorMargins(r.anchorFlags, r.x, r.y, r.width, r.height, width, height, &r.anchorMarginX, &r.anchorMarginY);
  }
  return 1;
}

void SetPreviewFrameOff(int32_t flag) {
  // The flag is kept even when no dialog is open; the frame window is shown or hidden only if it
  // exists.
  gPreview.frameOff = flag;
  if (HWND dialog = Dialog())
    if (HWND frame = GetDlgItem(dialog, kItemPreviewFrame)) ShowWindow(frame, flag ? SW_HIDE : SW_SHOW);
}

int32_t RefreshInfoTab() {
#if !VM_PLUGIN_BUILD
  const int32_t tab = gProductBinding.panelTab;
  if (tab < 0) return 0;
  // Page 3 of the panel tab is refreshed by sending it another change event, without the action. A
  // nonzero answer is returned in place of the page number.
  if (GetControlValue(tab) == 3)
    if (const int32_t answer = DispatchEvent(tab, EventChange, 0, WM_COMMAND, 0, 0, 0, 0)) return answer;
  return GetControlValue(tab);
#else
  return 0;
#endif
}

// ---- About box ---------------------------------------------------------------------------------

static char gAboutText[512] = "";
// Owned from WM_INITDIALOG to WM_DESTROY of the About box; null makes the box use its ordinary
// background.
static HBITMAP gAboutBitmap = nullptr;

// The product's text is string 1 of its module (generated from the product
// table for every plug-in and program); the maker's name when it has none.
const char* GetAboutText() {
  // The resource is read only while the buffer is empty, so a text placed there by SetAboutText
  // takes precedence, and later calls return the same buffer.
  if (!gAboutText[0] && LoadStringA(FrameworkModule(), 1, gAboutText, sizeof gAboutText) <= 0)
    CopyCut(gAboutText, sizeof gAboutText, "Velmora");
  return gAboutText;
}

void SetAboutText(const char* text) { CopyCut(gAboutText, sizeof gAboutText, text ? text : ""); }

void ShowAboutBox(void* record, int32_t ownerIsDialog) {
  HWND owner = nullptr;
  if (ownerIsDialog) {
    owner = Dialog();
  } else if (record) {
    const auto* about = static_cast<const AboutRecord*>(record);
    if (about->platformData) owner = reinterpret_cast<HWND>(static_cast<const PlatformData*>(about->platformData)->hwnd);
  }
  // The scope must outlast the modal call below, so that the box is created with the manifest's
  // controls.
  const ModuleManifestScope manifest;
  DialogBoxParamA(FrameworkModule(), "ABOUT", owner, AboutDialogProc, 0);
}

INT_PTR CALLBACK AboutDialogProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND owner = GetWindow(box, GW_OWNER);
      RECT area, wr;
      HWND reference = owner ? owner : GetDesktopWindow();
      GetClientRect(reference, &area);
      // Brings the owner's client area into screen coordinates, in which SetWindowPos places the
      // box. Without an owner the desktop serves as reference.
      MapWindowPoints(reference, nullptr, reinterpret_cast<POINT*>(&area), 2);
      GetWindowRect(box, &wr);
      const int w = wr.right - wr.left, h = wr.bottom - wr.top;
      // Centred on the reference: an area 800 wide starting at 0 and a box 300 wide give x = 250.
      int x = area.left + (area.right - area.left - w) / 2, y = area.top + (area.bottom - area.top - h) / 2;
      // Keeps the box on the primary screen. The inner max holds the upper limit at 0 for a box
      // larger than the screen, as std::clamp requires the limits in order.
      x = std::clamp(x, 0, std::max(0, GetSystemMetrics(SM_CXSCREEN) - w));
      y = std::clamp(y, 0, std::max(0, GetSystemMetrics(SM_CYSCREEN) - h));
      SetWindowPos(box, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      gAboutBitmap = LoadBitmapA(FrameworkModule(), MAKEINTRESOURCEA(134));
      SetDlgItemTextA(box, 1044, GetAboutText());
      return TRUE;
    }
    case WM_ERASEBKGND: {
      if (!gAboutBitmap) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wParam);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, gAboutBitmap);
      BITMAP bm{};
      GetObjectA(gAboutBitmap, sizeof bm, &bm);
      RECT client;
      GetClientRect(box, &client);
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
      // The old bitmap is selected back first, because a bitmap still selected into a device
      // context cannot be deleted in WM_DESTROY.
      SelectObject(mem, old);
      DeleteDC(mem);
      return Answer(box, 1);
    }
    case WM_CTLCOLORSTATIC:
      SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
      SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      // The hollow brush leaves the stretched bitmap visible behind the text.
      return reinterpret_cast<INT_PTR>(GetStockObject(HOLLOW_BRUSH));
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      // A click on the text item closes the box just as OK and Cancel do.
      if (id == 1044 || id == IDOK || id == IDCANCEL) EndDialog(box, id);
      return TRUE;
    }
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN:
      EndDialog(box, IDOK);
      return TRUE;
    case WM_DESTROY:
      if (gAboutBitmap) DeleteObject(gAboutBitmap);
      gAboutBitmap = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}
