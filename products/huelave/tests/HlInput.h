// Real input for Huelave's live-dialog tests: the mouse through SendInput and
// keys through the input queue, taken by the dialog's own loop, so that each
// reaches the product through the window messages a user's input makes. Every
// wait is for a concrete condition, with a generous bound.
#pragma once

#include "host/tests/DialogOnceRun.h"
#include "host/tests/RealMouse.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Mouse.h"
#include "framework/skins/SkinnedControls.h"

#include <commctrl.h>

#include <cstdlib>
#include <functional>

namespace hlinput {

using dialog_case::LoopUntil;
using dialog_case::WaitFor;
using nvtest::MenuDriver;

inline HWND Window(int32_t ctl) { return gParams->controls[ctl].window; }

// The pointer moved to a screen point, in front of the dialog.
inline bool PointerTo(POINT at) {
  if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_MOVE, at);
  return WaitFor([at] {
    POINT now{};
    GetCursorPos(&now);
    return now.x == at.x && now.y == at.y;
  });
}

// The pointer off the dialog, so that the next control it enters is new.
inline bool PointerAway() {
  RECT d{};
  GetWindowRect(gDialogWindow, &d);
  return PointerTo({d.right + 30, d.bottom + 30});
}

inline POINT Middle(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A left click at a screen point on a window. A click where the one before
// was, within the double-click time, would be a double click: it waits that
// time out, unless `twice` asks for the double click.
inline bool ClickOn(HWND w, POINT at, bool twice = false) {
  static DWORD lastTime = 0;
  static POINT lastAt{-100, -100};
  if (!w || !IsWindowVisible(w)) return false;
  if (!twice && std::abs(at.x - lastAt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
      std::abs(at.y - lastAt.y) <= GetSystemMetrics(SM_CYDOUBLECLK)) {
    const DWORD since = GetTickCount() - lastTime, wait = GetDoubleClickTime() + 100;
    if (since < wait) Sleep(wait - since);
  }
  PointerTo(at);
  // A window that was just shown or moved may reach the screen late on a loaded machine.
  if (!WaitFor([=] { return WindowFromPoint(at) == w; })) {
    char cls[64] = {};
    GetClassNameA(WindowFromPoint(at), cls, sizeof cls);
    ADD_FAILURE() << "a " << cls << " window (id " << GetDlgCtrlID(WindowFromPoint(at)) << ") lies over "
                  << at.x << "," << at.y << ", not the one to click (id " << GetDlgCtrlID(w) << ")";
    return false;
  }
  INPUT in[4] = {};
  for (INPUT& i : in) i.type = INPUT_MOUSE;
  in[0].mi.dwFlags = in[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = in[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  // Both presses of a double click go in at once: a loaded machine must not
  // spread them past the double-click time.
  SendInput(twice ? 4 : 2, in, sizeof in[0]);
  lastTime = GetTickCount(), lastAt = at;
  return true;
}

// A left click in the middle of a control's window. With `away`, the mouse
// leaves at once, so that a popup menu the click opens finds it over none of its items.
inline bool MouseClick(int32_t ctl, bool away = false) {
  HWND w = Window(ctl);
  if (!ClickOn(w, Middle(w))) return false;
  if (away) {
    RECT d{};
    GetWindowRect(gDialogWindow, &d);
    const POINT off{d.right + 30, d.bottom + 30};
    SetCursorPos(off.x, off.y);
    SendMouse(MOUSEEVENTF_MOVE, off);
  }
  return true;
}

// A click that must reach the handler: waits until `done` holds.
inline bool ClickUntil(int32_t ctl, const std::function<bool()>& done) {
  return MouseClick(ctl) && WaitFor(done, 20000);
}

inline bool MenuOpen() {
  HWND m = FindWindowA("#32768", nullptr);
  return m && IsWindowVisible(m);
}

// A popup menu opened by a click on `ctl`, its item chosen by id with the keys
// (the program's ticks run MenuDriver::Hook).
inline bool MenuItemByClick(int32_t ctl, int32_t id, const std::function<bool()>& done) {
  MenuDriver::Expect({id});
  if (!MouseClick(ctl, true)) return false;
  return WaitFor([&] { return MenuDriver::seen.size() == 1 && !MenuOpen() && done(); }, 20000);
}

// A list item chosen as a user does: from the popup menu a skin draws the list
// as (items by id, from 1), or from the list's own window, which tells the dialog.
inline bool ChooseItem(int32_t ctl, int32_t index) {
  if (IsSkinnedControl(ctl)) return MenuItemByClick(ctl, index + 1, [=] { return GetControlValue(ctl) == index; });
  HWND w = Window(ctl);
  SendMessageA(w, CB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), CBN_SELENDOK), LPARAM(w));
  PumpMessages();
  return GetControlValue(ctl) == index;
}

// A tab's sheet chosen by a click on its header. The skin draws the headers
// on a strip window of its own: the point is found by asking the framework's
// hit test where the pointer is, as the click will.
inline bool ClickTab(int32_t tab, int32_t sheet) {
  if (GetControlValue(tab) == sheet) return true;
  HWND body = Window(tab);
  RECT r{};
  if (!body || !GetWindowRect(body, &r)) return false;
  POINT at{-1, -1};
  HWND target = body;
  if (IsSkinnedControl(tab)) {
    target = gParams->controls[tab].buddyWindow;
    RECT s{};
    if (!target || !GetWindowRect(target, &s)) return false;
    const LONG y = (s.top + s.bottom) / 2;
    LONG first = -1, last = -1;
    for (LONG x = s.left + 1; x < s.right; x += 2) {
      // The hit test reads where the pointer is: it must have got there.
      SetCursorPos(x, y);
      if (!WaitFor([=] {
            POINT now{};
            GetCursorPos(&now);
            return now.x == x && now.y == y;
          }))
        return false;
      if (HitTestTabHeader(tab) == sheet) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) return false;
    at = {(first + last) / 2, y};
  } else {
    RECT item{};
    if (!SendMessageA(body, TCM_GETITEMRECT, WPARAM(sheet), reinterpret_cast<LPARAM>(&item))) return false;
    at = {r.left + (item.left + item.right) / 2, r.top + (item.top + item.bottom) / 2};
  }
  return ClickOn(target, at) && WaitFor([=] { return GetControlValue(tab) == sheet; }, 20000);
}

// A key down and up through the input queue.
inline void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

using dialog_case::FrontWithFocus;

// One arrow key on the focused control, through the dialog's loop, until the
// control's value has changed.
inline bool ArrowKey(int32_t ctl, WORD vk) {
  if (!FrontWithFocus(ctl)) return false;
  const int32_t was = GetControlValue(ctl);
  SendKey(vk, false);
  SendKey(vk, true);
  const bool changed = LoopUntil([&] { return GetControlValue(ctl) != was; }, 20000);
  LoopUntil([vk] { return GetAsyncKeyState(vk) >= 0; });
  return changed;
}

// A skinned slider clicked at the pixel whose value is nearest `value`.
inline bool ClickSliderNear(int32_t slider, int32_t value) {
  HWND w = Window(slider);
  RECT cr{}, wr{};
  if (!w || !IsSkinnedControl(slider) || !GetClientRect(w, &cr) || !GetWindowRect(w, &wr)) return false;
  int32_t best = 0, miss = INT32_MAX;
  for (int32_t x = 0; x < cr.right; ++x) {
    const int32_t d = std::abs(SkinnedSliderValueAt(slider, x) - value);
    if (d < miss) best = x, miss = d;
  }
  const int32_t want = SkinnedSliderValueAt(slider, best);
  if (GetControlValue(slider) == want) return true;
  return ClickOn(w, {wr.left + best, (wr.top + wr.bottom) / 2}) &&
         WaitFor([=] { return GetControlValue(slider) == want; }, 20000);
}

// The pointer rested at a screen point until `done` holds: first off the
// dialog until the hover timer has seen no control under it, so that what
// it enters then is entered anew. A mouse move the dialog had queued from
// before may still name the old place: the pointer moves by a pixel until
// the timer has seen it away.
inline bool HoverAt(POINT at, const std::function<bool()>& done) {
  RECT d{};
  GetWindowRect(gDialogWindow, &d);
  bool away = false;
  for (int i = 0; i < 100 && !away; ++i) {
    if (!PointerTo({d.right + 30 + (i & 1), d.bottom + 30})) return false;
    away = WaitFor([] { return gMouse.hovered < 0; }, 200);
  }
  return away && PointerTo(at) && WaitFor(done, 20000);
}
inline bool HoverOn(int32_t ctl, const std::function<bool()>& done) {
  HWND w = Window(ctl);
  return w && HoverAt(Middle(w), done);
}

}  // namespace hlinput
