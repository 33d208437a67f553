// Tintvane's event handling in the live dialog, started once: the program's
// own main starts it (a first start, whose question the box hook answers with
// Yes) and runs the cases from the dialog's loop. Keys, clicks, pointer moves,
// combo choices and slider moves arrive as window messages; what the handler
// fired is read from the events the product saw.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/Mouse.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"
#include "framework/skins/SkinnedControls.h"
#include "host/tests/DialogOnceRun.h"
#include "host/tests/RealMouse.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/events/TintvaneEvents.h"
#include "products/tintvane/tests/TvSupport.h"

#include <commctrl.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The events the product saw (the runner records them), for the cases that check what was delivered.
using Seen = SeenEvent;
std::vector<SeenEvent>& gSeen = DialogOnce::seen;

HWND Window(int32_t ctl) { return gParams->controls[ctl].window; }
bool Shown(int32_t ctl) { return (GetControlState(ctl) & 1) != 0; }
bool Saw(int32_t control, int32_t code) {
  for (const Seen& s : gSeen)
    if (s.control == control && s.code == code) return true;
  return false;
}

size_t ChangesSeen(int32_t control, int32_t code) {
  size_t n = 0;
  for (const Seen& s : gSeen) n += s.control == control && s.code == code;
  return n;
}
bool IsButtonWindow(HWND w) {
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  return _stricmp(cls, "Button") == 0;
}
bool WaitForChange(int32_t control, int32_t code, size_t before);
bool RouteLoopMessagesUntil(const std::function<bool()>& done);
void SendKey(WORD vk, bool up);
size_t KeyDownsSeen(int32_t key);
void Notify(int32_t ctl, int code) {
  HWND w = Window(ctl);
  SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), LPARAM(w));
}

void SetSheet(int32_t ctl, int32_t sheet);
// A user reaches a control on its sheet: every tab above it shows the sheet
// that holds it, the outermost first.
void Reach(int32_t ctl) {
  std::vector<std::pair<int32_t, int32_t>> chain;
  for (int32_t c = ctl, depth = 0; depth < 4; ++depth) {
    const int32_t tab = GetControlTab(c, 0);
    if (tab < 0 || tab == c) break;
    chain.emplace_back(tab, GetControlTab(c, 1));
    c = tab;
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if (GetControlValue(it->first) != it->second) {
      SetSheet(it->first, it->second);
      PumpMessages();
    }
}
// The left button pressed and released with the pointer on a control's
// window at (x, y) of that window, through the input queue.
void MouseClickAt(int32_t ctl, int32_t x, int32_t y) {
  if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
  RECT wr;
  GetWindowRect(Window(ctl), &wr);
  SetCursorPos(wr.left + x, wr.top + y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof in[0]);
}
using dialog_case::FrontWithFocus;
// Arrow keys on the focused control until its value has reached `target` or
// passed it (a separator row the product moves past counts), within a bound.
void ArrowTo(int32_t ctl, int32_t target, WORD less, WORD more) {
  ASSERT_TRUE(FrontWithFocus(ctl)) << ctl;
  for (int32_t i = 0; i < 300 && GetControlValue(ctl) != target; ++i) {
    const int32_t was = GetControlValue(ctl);
    const bool down = was < target;
    const WORD vk = down ? more : less;
    const size_t before = KeyDownsSeen(vk);
    SendKey(vk, false);
    SendKey(vk, true);
    ASSERT_TRUE(RouteLoopMessagesUntil([&] { return KeyDownsSeen(vk) > before || GetControlValue(ctl) != was; }))
        << "control " << ctl << " never took the key";
    RouteLoopMessagesUntil([&] { return GetAsyncKeyState(vk) >= 0; });
    if (down ? GetControlValue(ctl) > target : GetControlValue(ctl) < target) break;
  }
}

// A row chosen in a combo as the user makes the choice. A plain combo: the
// list's own selection, then the notifications its parent gets (the framework
// takes the choice on CBN_SELENDOK). The skin's stand-in (a button) takes the
// arrow keys through the dialog's loop, one row a key, as a user steps to a row.
void Choose(int32_t combo, int32_t row) {
  Reach(combo);
  HWND w = Window(combo);
  if (IsButtonWindow(w)) {
    ASSERT_TRUE(IsSkinnedControl(combo)) << combo;
    ArrowTo(combo, row, VK_UP, VK_DOWN);
    return;
  }
  const size_t before = ChangesSeen(combo, EventChange);
  SendMessageA(w, CB_SETCURSEL, WPARAM(row), 0);
  Notify(combo, CBN_SELCHANGE);
  Notify(combo, CBN_SELENDOK);
  EXPECT_TRUE(WaitForChange(combo, EventChange, before)) << "combo " << combo << " row " << row;
}
// A button pressed: BM_CLICK makes the press and release a mouse click makes,
// and the button tells its parent. A picture button (a static window) is
// clicked with the mouse in its middle.
void Click(int32_t button) {
  Reach(button);
  const size_t before = ChangesSeen(button, EventChange);
  HWND w = Window(button);
  if (IsButtonWindow(w)) {
    SendMessageA(w, BM_CLICK, 0, 0);
  } else {
    RECT cr;
    GetClientRect(w, &cr);
    MouseClickAt(button, cr.right / 2, cr.bottom / 2);
  }
  EXPECT_TRUE(WaitForChange(button, EventChange, before)) << "button " << button;
}
// A check box already showing the wanted state is clicked twice, so the
// change still goes through its path.
void Check(int32_t box, bool on) {
  if ((GetControlValue(box) != 0) == on) Click(box);
  Click(box);
  EXPECT_EQ(GetControlValue(box) != 0, on) << box;
}
// A slider moved to a value as a user does it. A plain slider: the thumb at
// the position of that value and WM_HSCROLL(SB_THUMBPOSITION), as the scroll
// bar sends it at the end of a drag. The skin's stand-in: a mouse click at the
// pixel nearest the value, then the arrow keys for the last steps.
void SlideTo(int32_t slider, int32_t value) {
  Reach(slider);
  HWND w = Window(slider);
  const int32_t old = GetControlValue(slider);
  if (value == old) return;
  const size_t before = ChangesSeen(slider, EventValueChanged);
  if (IsButtonWindow(w)) {
    RECT cr;
    GetClientRect(w, &cr);
    int32_t best = 0, miss = INT32_MAX;
    for (int32_t x = 0; x < cr.right; ++x) {
      const int32_t d = std::abs(SkinnedSliderValueAt(slider, x) - value);
      if (d < miss) best = x, miss = d;
    }
    if (SkinnedSliderValueAt(slider, best) != old) {
      MouseClickAt(slider, best, cr.bottom / 2);
      EXPECT_TRUE(WaitForChange(slider, EventValueChanged, before)) << "slider " << slider;
    }
    if (GetControlValue(slider) != value) ArrowTo(slider, value, VK_LEFT, VK_RIGHT);
  } else {
    int32_t position = SliderPositionFromValue(slider, value);
    for (int32_t d = 0; d <= 4; ++d) {
      if (SliderValueFromPosition(slider, position + d) == value) { position += d; break; }
      if (SliderValueFromPosition(slider, position - d) == value) { position -= d; break; }
    }
    SetScrollPos(w, SB_CTL, position, TRUE);
    SendMessageA(gDialogWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, uint16_t(int16_t(position))), LPARAM(w));
    EXPECT_TRUE(WaitForChange(slider, EventValueChanged, before)) << "slider " << slider;
  }
  EXPECT_EQ(GetControlValue(slider), value) << "slider " << slider;
  // The render the change starts runs on the dialog's timer (20 ms at most):
  // once that is due, the queue has it.
  Sleep(40);
  RouteLoopMessagesUntil([] { return true; });
}
void SetSheet(int32_t ctl, int32_t sheet) {
  const int32_t old = SetControlValue(ctl, sheet);
  FireEvent(ctl, EventChange, old);
}
std::string Label(int32_t ctl) {
  const char* t = GetControlText(ctl);
  return t ? t : "";
}

// A key as the keyboard gives it: down and up through the input queue (Ctrl
// around it when asked), taken from the queue as the dialog's loop takes it.
// A render the key starts pumps messages itself and may take the key-up, so
// the wait is for the product to have seen the key-down, then for the queue.
void SendKey(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}
size_t KeyDownsSeen(int32_t key) {
  size_t n = 0;
  for (const Seen& s : gSeen) n += s.control == key && s.code == EventKeyDown;
  return n;
}
bool RouteLoopMessagesUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        return false;
      }
      RouteDialogLoopMessage(gDialogWindow, m);
    }
    if (done()) {
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) RouteDialogLoopMessage(gDialogWindow, m);
      return true;
    }
    Sleep(10);
  }
  return false;
}
// The messages the input made, taken through the loop's routing until the
// product has seen the change (or a generous bound has passed).
bool WaitForChange(int32_t control, int32_t code, size_t before) {
  return RouteLoopMessagesUntil([&] { return ChangesSeen(control, code) > before; });
}
void Key(int32_t key, bool ctrl) {
  if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
  const size_t before = KeyDownsSeen(key);
  if (ctrl) SendKey(VK_CONTROL, false);
  SendKey(WORD(key), false);
  SendKey(WORD(key), true);
  EXPECT_TRUE(RouteLoopMessagesUntil([&] { return KeyDownsSeen(key) > before && GetAsyncKeyState(key) >= 0; }))
      << "key " << key << " never reached the dialog";
  if (ctrl) {
    SendKey(VK_CONTROL, true);
    EXPECT_TRUE(RouteLoopMessagesUntil([] { return GetAsyncKeyState(VK_CONTROL) >= 0; }));
  }
  PumpMessages();
}
// The preset list's selected row's text ("" with none).
std::string SelectedListText() {
  HWND list = Window(124);
  const int row = int(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED));
  if (row < 0) return "";
  char text[256] = {};
  LVITEMA it{};
  it.iSubItem = 0, it.pszText = text, it.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&it));
  return text;
}

// The pointer moved off the dialog, through the input queue: the control
// under it before is left (the hover timer sees the move).
void PointerAway() {
  if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
  RECT d;
  GetWindowRect(gDialogWindow, &d);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const POINT off{d.right + 20 < sw ? d.right + 20 : std::max(int(d.left) - 20, 0),
                  d.bottom + 20 < sh ? d.bottom + 20 : std::max(int(d.top) - 20, 0)};
  SetCursorPos(off.x, off.y);
  SendMouse(MOUSEEVENTF_MOVE, off);
  EXPECT_TRUE(RouteLoopMessagesUntil([] { return gMouse.hovered < 0; }))
      << "still over " << gMouse.hovered << " with the pointer at " << off.x << "," << off.y << ", the dialog at "
      << d.left << "," << d.top << "," << d.right << "," << d.bottom << " on " << sw << "x" << sh << ", in front "
      << (GetForegroundWindow() == gDialogWindow);
}
// The pointer moved from off the dialog into the middle of a control's window
// (the preview: its picture), as a user moves it; the dialog's own mouse
// messages and hover timer find the control. True once the product has seen
// the pointer enter it.
bool HoverOver(int32_t ctl) {
  RECT r{};
  if (ctl == kCtlPreview) {
    const Rect16& p = gGlobals->previewRect;
    r = {p.left, p.top, p.right, p.bottom};
    MapWindowPoints(gDialogWindow, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    HWND w = Window(ctl);
    if (!w || !IsWindowVisible(w)) {
      ADD_FAILURE() << "control " << ctl << " is not on the screen";
      return false;
    }
    GetWindowRect(w, &r);
  }
  PointerAway();
  // A combo's window reaches down over its list: its face is the top.
  const bool combo = ctl != kCtlPreview && GetControlClass(ctl) == ClassComboBox;
  const LONG faceBottom = combo ? std::min(r.bottom, r.top + 12) : r.bottom;
  const POINT at{(r.left + r.right) / 2, (r.top + faceBottom) / 2};
  const size_t before = ChangesSeen(ctl, EventMouseEnter);
  SetCursorPos(at.x, at.y);
  SendMouse(MOUSEEVENTF_MOVE, at);
  // Also until the hover timer has seen the pointer there: it acts only on a
  // pointer that moved since its last look.
  const bool entered = RouteLoopMessagesUntil([&] {
    return ChangesSeen(ctl, EventMouseEnter) > before && gMouse.lastCursor.x == at.x && gMouse.lastCursor.y == at.y;
  });
  if (!entered) {
    POINT c = at;
    ScreenToClient(gDialogWindow, &c);
    ADD_FAILURE() << "the pointer over " << ctl << " at " << c.x << "," << c.y << " entered " << gMouse.hovered
                  << " (state " << GetControlState(ctl) << ", effective " << GetEffectiveState(ctl) << ", props "
                  << gParams->controls[ctl].properties << ")";
  }
  return entered;
}
// A left click on a tab's header `sheet` with the mouse. Under a skin the
// header strip is the stand-in's own window: the point is found by asking the
// framework's hit test what lies under the pointer, as a user looks.
void ClickTab(int32_t tab, int32_t sheet) {
  Reach(tab);
  HWND w = Window(tab);
  const size_t before = ChangesSeen(tab, EventChange);
  RECT cr;
  GetClientRect(w, &cr);
  POINT at{-1, -1};
  if (IsSkinnedControl(tab)) {
    RECT wr;
    GetWindowRect(w, &wr);
    const int32_t y = std::min<int32_t>(GetTabHeaderHeight() / 2, cr.bottom - 1);
    for (int32_t x = 1; x < cr.right && at.x < 0; x += 2) {
      SetCursorPos(wr.left + x, wr.top + y);
      if (HitTestTabHeader(tab) == sheet) {
        // The middle of the header: on to its far edge, then back half way.
        int32_t end = x;
        while (end + 1 < cr.right && (SetCursorPos(wr.left + end + 1, wr.top + y), HitTestTabHeader(tab) == sheet)) ++end;
        at = {(x + end) / 2, y};
      }
    }
  } else {
    RECT item{};
    if (SendMessageA(w, TCM_GETITEMRECT, WPARAM(sheet), LPARAM(&item)))
      at = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  }
  ASSERT_GE(at.x, 0) << "no header " << sheet << " on tab " << tab;
  MouseClickAt(tab, at.x, at.y);
  EXPECT_TRUE(WaitForChange(tab, EventChange, before)) << "tab " << tab << " sheet " << sheet;
  EXPECT_EQ(GetControlValue(tab), sheet);
}
// A row of the preset list clicked with the mouse, scrolled into sight first
// as a user scrolls to it.
void ClickListRow(int32_t row) {
  Reach(124);
  HWND list = Window(124);
  SendMessageA(list, LVM_ENSUREVISIBLE, WPARAM(row), FALSE);
  PumpMessages();
  RECT item{};
  item.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, WPARAM(row), LPARAM(&item))) << row;
  // The points the list itself takes for the row (its picture or its label),
  // and the middle one of them, well inside the row.
  std::vector<POINT> hits;
  for (LONG y = item.top; y < item.bottom; y += 2)
    for (LONG x = item.left; x < item.right; x += 2) {
      LVHITTESTINFO hit{};
      hit.pt = {x, y};
      if (SendMessageA(list, LVM_HITTEST, 0, LPARAM(&hit)) == row) hits.push_back(hit.pt);
    }
  POINT at{-1, -1};
  if (!hits.empty()) at = hits[hits.size() / 2];
  ASSERT_GE(at.x, 0) << "no point of row " << row << " in " << item.left << "," << item.top << "," << item.right
                     << "," << item.bottom;
  MapWindowPoints(list, nullptr, &at, 1);
  RECT wr;
  GetWindowRect(list, &wr);
  const size_t before = ChangesSeen(124, EventChange);
  MouseClickAt(124, at.x - wr.left, at.y - wr.top);
  EXPECT_TRUE(WaitForChange(124, EventChange, before)) << "list row " << row;
  EXPECT_EQ(GetControlValue(124), row) << "clicked at " << at.x - wr.left << "," << at.y - wr.top << " of the list";
}

void Shoot(const char* name) {
  if (!kImagingLibraryLoads) return;
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s/tintvane_events_%s_%s.bmp", TV_SCREENSHOT_DIR, VM_PLUGIN_BUILD ? "plugin" : "st",
                name);
  EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
}

std::string Lines(const char* text) { return TvLines(text); }

// The box the first start showed, answered Yes before the cases ran.
std::vector<BoxSeen> gStartBoxes;

TEST(TintvaneEvents, FirstStartAsksAndYesSwitchesToEasyMode) {
  ASSERT_EQ(gStartBoxes.size(), 1u);
  EXPECT_EQ(gStartBoxes[0].text, std::string(NoirvaneLongText(405)) + "\n\n" + NoirvaneLongText(413));
  EXPECT_NE(gStartBoxes[0].text.find("Welcome to Tintvane!"), std::string::npos);
  EXPECT_NE(gStartBoxes[0].flags & MB_YESNO, 0u);
  EXPECT_EQ(GetControlValue(0), TvEasyMode);
  EXPECT_EQ(Label(310), "Preset");
  EXPECT_EQ(GetControlValue(310), 0);
  EXPECT_TRUE(Saw(381, EventChange));
  EXPECT_TRUE(Saw(5, EventTimer));
  Shoot("easy");
  // The timer again, answered No: the mode stays.
  Choose(0, TvAdvancedMode);
  ASSERT_EQ(GetControlValue(0), TvAdvancedMode);
  gBoxes.clear();
  gBoxAnswer = IDNO;
  SetControlTimer(5, 10, 1);
  for (int i = 0; i < 50 && gBoxes.empty(); ++i) {
    Sleep(10);
    PumpMessages();
  }
  EXPECT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(GetControlValue(0), TvAdvancedMode);
  gBoxes.clear();
  gBoxAnswer = IDOK;
}

// Each row: a key (with or without Ctrl), and the change event it must raise (-1: none), with the value set first.
// The keys are real key presses, taken through the dialog loop's own routing.
TEST(TintvaneEvents, ShortcutTable) {
  SetSheet(310, 0);
  NoirvaneResetUndo();
  struct Case {
    int32_t key;
    bool ctrl, listFocus;
    int32_t control, value;
  } const cases[] = {
      {'Z', true, false, 294, -1},     {'Z', false, false, -1, -1},    {'Y', true, false, 295, -1},
      {VK_ADD, true, false, 92, -1},   {VK_ADD, false, false, -1, -1}, {VK_SUBTRACT, true, false, 91, -1},
      {'0', true, false, 138, -1},     {VK_NUMPAD0, true, false, 138, -1}, {'1', true, false, 139, -1},
      {VK_NUMPAD1, true, false, 139, -1}, {'H', false, false, 340, -1}, {'I', false, false, 341, -1},
      {'V', false, false, 342, -1},    {'E', false, false, 343, 1},    {'B', false, false, 343, 2},
      {'X', false, false, 343, 1},     {'X', false, false, 343, 2},    {'R', false, false, 84, -1},
      {'S', false, false, 344, -1},    {'Q', false, false, -1, -1},
      // On the preset list a letter is the list's own type-ahead (it selects a
      // row of that letter), not the shortcut; N is the handler's.
      {'H', false, true, 124, -1},     {'R', false, true, 124, -1},    {'N', false, true, 124, -1},
      {'N', false, false, -1, -1},
  };
  DWORD lastListKey = GetTickCount() - 1500;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << (c.ctrl ? " with Ctrl" : "") << (c.listFocus ? " on the list" : ""));
    // The brush keys open the Brush sheet; the list lives on the Preset sheet.
    if (c.listFocus && GetControlValue(310) != 0) {
      SetSheet(310, 0);
      PumpMessages();
    }
    ASSERT_TRUE(FrontWithFocus(c.listFocus ? 124 : 395));
    // The list joins letters typed within its search interval into one word.
    while (c.listFocus && GetTickCount() - lastListKey < 1500) {
      Sleep(20);
      PumpMessages();
    }
    gSeen.clear();
    Key(c.key, c.ctrl);
    if (c.listFocus) lastListKey = GetTickCount();
    ASSERT_TRUE(Saw(c.key, EventKeyDown));
    const int32_t watched[] = {294, 295, 92, 91, 138, 139, 340, 341, 342, 343, 84, 344, 124};
    for (int32_t ctl : watched) EXPECT_EQ(Saw(ctl, EventChange), ctl == c.control) << ctl;
    if (c.value >= 0) EXPECT_EQ(GetControlValue(c.control), c.value);
    if (c.listFocus && c.key != 'N') {
      const std::string row = SelectedListText();
      EXPECT_TRUE(!row.empty() && std::toupper(static_cast<unsigned char>(row[0])) == c.key) << row;
    }
  }
  ASSERT_TRUE(FrontWithFocus(395));
  // P toggles the preview, M both mask views; the bracket keys change the brush size.
  const int32_t preview = GetControlValue(339);
  Key('P', false);
  EXPECT_EQ(GetControlValue(339), preview ? 0 : 1);
  Key('P', false);
  SetControlValue(16, 0);
  Key('M', false);
  EXPECT_EQ(GetControlValue(16), -1);
  EXPECT_EQ(GetControlValue(17), -1);
  Key('M', false);
  EXPECT_EQ(GetControlValue(16), 0);
  int32_t first = 0, second = 0;
  TintvaneBracketKeys(&first, &second);
  if (first > 0 && first < 256) {
    SetControlValue(350, 20);
    gSeen.clear();
    Key(second, false);
    EXPECT_EQ(GetControlValue(350), 21);
    EXPECT_TRUE(Saw(350, EventValueChanged));
    Key(first, false);
    EXPECT_EQ(GetControlValue(350), 20);
  }
  // S with the split tool and a split view: the split view goes off, marked as a shortcut.
  gCurrentTool = 4;
  SetControlValue(39, 2);
  gSeen.clear();
  Key('S', false);
  EXPECT_EQ(GetControlValue(39), 0);
  bool marked = false;
  for (const Seen& s : gSeen) marked |= s.control == 39 && s.code == EventChange && s.previous == -1;
  EXPECT_TRUE(marked);
  Click(340);
}

bool UndoGreyed() { return std::strcmp(GetControlImageName(294), "undo_grey.bmp") == 0; }

// Timers arrive as WM_TIMER: 0 renders once and stops, 2 stops, 3 (the thumbnails) stops.
TEST(TintvaneEvents, TimersStopAndRender) {
  const int32_t brightness = GetControlValue(20);
  for (int32_t timer : {0, 2, 3}) {
    SCOPED_TRACE(timer);
    NoirvaneResetUndo();
    // A change for the render to record.
    SetControlValue(20, GetControlValue(20) == 7 ? 8 : 7);
    gSeen.clear();
    SetControlTimer(timer, 10, 1);
    for (int i = 0; i < 30; ++i) {
      Sleep(10);
      PumpMessages();
    }
    int32_t fired = 0;
    for (const Seen& s : gSeen) fired += s.control == timer && s.code == EventTimer;
    EXPECT_EQ(fired, 1);
    // A render records an undo step.
    EXPECT_EQ(UndoGreyed(), timer != 0);
  }
  SetControlValue(20, brightness);
}

// The help box follows the pointer: each control is reached as a user reaches
// it (its sheet shown, the mode that shows it chosen) and the pointer moved
// onto it through the input queue.
TEST(TintvaneEvents, HelpBoxTexts) {
  Check(328, true);
  auto expected = [](int32_t textOf, const char* hint) {
    std::string text = NoirvaneLongText(textOf)[0] ? NoirvaneLongText(textOf) : NoirvaneLongText(400);
    if (hint) text += std::string(" ") + NoirvaneLongText(std::atoi(hint));
    return text;
  };
  struct Case {
    int32_t control, textOf;
    const char* hint;  // long text id appended, or null
    int32_t mode, layout;  // the mode the control is shown in; the Select layout 358 (-1: as it is)
  } const cases[] = {
      {19, 19, "409", TvAdvancedMode, -1},   {311, 311, "412", TvAdvancedMode, -1},
      {141, 141, nullptr, TvAdvancedMode, -1}, {155, 150, nullptr, TvAdvancedMode, 1},
      {124, 124, nullptr, TvAdvancedMode, -1}, {175, 170, nullptr, TvPhotographyMode, -1},
      {196, 189, nullptr, TvPhotographyMode, -1},
  };
  for (const Case& c : cases) {
    if (GetControlValue(0) != c.mode) Choose(0, c.mode);
    SCOPED_TRACE(c.control);
    if (c.layout >= 0 && GetControlValue(358) != c.layout) {
      SetSheet(310, 2);
      Choose(358, c.layout);
    }
    Reach(c.control);
    ASSERT_TRUE(HoverOver(c.control));
    EXPECT_EQ(Label(326), expected(c.textOf, c.hint));
  }
  // A link lights up red under the pointer and goes back when it leaves.
  EXPECT_EQ(GetControlTextColor(196), RGB(255, 0, 0));
  PointerAway();
  EXPECT_NE(GetControlTextColor(196), RGB(255, 0, 0));
  Choose(0, TvAdvancedMode);
  SetSheet(310, 2);
  Choose(358, 0);
  SetSheet(310, 1);
  SetSheet(352, 0);
  ASSERT_TRUE(HoverOver(kCtlPreview));
  EXPECT_EQ(Label(326), NoirvaneLongText(401));
  // Every control on the screen has a help text of its own: the fallback
  // ("No description available") is asked of the handler for a number without one.
  ASSERT_FALSE(NoirvaneLongText(302)[0]);
  EXPECT_EQ(FireEvent(302, EventMouseEnter, 0), 1);
  EXPECT_EQ(Label(326), NoirvaneLongText(400));
  // Help off: the pointer still enters, the box keeps its text, the event is not consumed.
  Check(328, false);
  const std::string kept = Label(326);
  ASSERT_TRUE(HoverOver(19));
  EXPECT_EQ(Label(326), kept);
  EXPECT_EQ(FireEvent(19, EventMouseEnter, 0), 0);
  Check(328, true);
  // German texts of the messages.
  Choose(338, 1);
  SetSheet(310, 1);
  SetSheet(352, 0);
  ASSERT_TRUE(HoverOver(20));
  EXPECT_NE(Label(326).find("Doppelklicken Sie"), std::string::npos) << Label(326);
  Choose(338, 0);
  SetSheet(310, 1);
  SetSheet(352, 0);
  ASSERT_TRUE(HoverOver(20));
  EXPECT_NE(Label(326).find("Double click the slider label"), std::string::npos) << Label(326);
  PointerAway();
}

TEST(TintvaneEvents, ProductCommands) {
  SetControlValue(158, 3);
  EXPECT_EQ(FireEvent(9, EventRefresh, 0), 0);
  EXPECT_EQ(GetControlPosition(158, 0), GetControlPosition(150, 0) + 48);
  SetControlValue(158, 8);
  FireEvent(9, EventRefresh, 0);
  EXPECT_EQ(GetControlPosition(158, 0), GetControlPosition(157, 0));
  const int32_t x = GetControlPosition(158, 0);
  EXPECT_EQ(FireEvent(13, EventRefresh, 0), 0);
  EXPECT_EQ(GetControlPosition(158, 0), x);
  SetControlValue(158, 0);
  FireEvent(9, EventRefresh, 0);
}

TEST(TintvaneEvents, SidePositionStacksTheTabBlocks) {
  auto top = [](int32_t c) { return GetControlPosition(c, 1); };
  const int32_t below = top(84) + GetControlPosition(84, 3) + 3;
  const int32_t start = GetControlValue(325);
  Click(325);
  EXPECT_EQ(GetControlValue(325), start ? 0 : 1);
  for (int round = 0; round < 2; ++round) {
    if (GetControlValue(325) == 1) {
      EXPECT_STREQ(GetControlImageName(325), "arrow_down.bmp");
      EXPECT_EQ(top(311), below);
      EXPECT_EQ(top(310), top(311) + GetControlPosition(311, 3) + 4);
    } else {
      EXPECT_STREQ(GetControlImageName(325), "arrow_up.bmp");
      EXPECT_EQ(top(310), below);
      EXPECT_EQ(top(311), top(310) + GetControlPosition(310, 3) + 4);
    }
    Click(325);
  }
  if (GetControlValue(325) != start) Click(325);
  SendMessageA(gDialogWindow, WM_SIZE, SIZE_RESTORED, 0);
  PumpMessages();
}

TEST(TintvaneEvents, ModesRearrangeTheDialog) {
  Choose(0, TvAdvancedMode);
  const int32_t brightnessY = GetControlPosition(20, 1), lowSatY = GetControlPosition(83, 1);
  SetControlValue(341, 2);  // a Main option of the eyedropper
  SetControlValue(353, 1);
  Choose(0, TvQuickEditMode);
  EXPECT_EQ(GetControlValue(341), 10);
  EXPECT_EQ(GetControlValue(57), 1);
  EXPECT_EQ(GetControlPosition(20, 1), brightnessY - 146);
  EXPECT_EQ(GetControlTab(20, 0), -1);
  EXPECT_TRUE(Shown(20));
  EXPECT_TRUE(Shown(219));
  EXPECT_FALSE(Shown(310));
  // Its strip of controls in their new places: every text fits, no label runs into another control.
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
    if (TvRow(ctl) && TvRec(ctl).window && IsWindowVisible(TvRec(ctl).window))
      for (const std::string& fault : text_fit::CutTexts(ctl)) ADD_FAILURE() << fault;
  for (const std::string& fault : text_fit::OverlappingLabels([](int32_t) { return true; })) ADD_FAILURE() << fault;
  Shoot("quick_edit");
  Choose(0, TvPhotographyMode);
  EXPECT_EQ(GetControlPosition(20, 1), brightnessY);
  EXPECT_EQ(GetControlTab(20, 0), 352);
  EXPECT_EQ(GetControlTab(219, 0), 310);
  EXPECT_EQ(GetControlTab(83, 1), 3);
  EXPECT_TRUE(Shown(170));
  EXPECT_TRUE(Shown(189));
  // Shown to be used: their windows take clicks.
  for (int32_t ctl : {170, 175, 182, 189, 200}) EXPECT_TRUE(IsWindowEnabled(Window(ctl))) << ctl;
  EXPECT_FALSE(Shown(310));
  Shoot("photography");
  // The same mode again changes nothing.
  gSeen.clear();
  Choose(0, TvPhotographyMode);
  EXPECT_FALSE(Saw(340, EventChange));
  Choose(0, TvEasyMode);
  EXPECT_FALSE(Shown(170));
  EXPECT_EQ(GetControlValue(310), 0);
  EXPECT_TRUE(Shown(310));
  Choose(0, TvAdvancedMode);
  EXPECT_TRUE(Shown(310));
  EXPECT_STREQ(GetControlText(310), "Preset\nMain\nSelect\nFX1\nFX2\nMask");
  Check(57, false);
  EXPECT_EQ(GetControlPosition(83, 1), GetControlPosition(133, 1) - 10);
  (void)lowSatY;
}

// One row per rule: change one control as the user does, check the coupled ones.
TEST(TintvaneEvents, CouplingTable) {
  struct Case {
    const char* name;
    std::function<void()> act, check;
  };
  const Case cases[] = {
      {"linked shadows move the highlights",
       [] { Check(27, true); SlideTo(25, 30); },
       [] {
         EXPECT_EQ(GetControlValue(26), 30);
         EXPECT_FALSE(Shown(26));
         EXPECT_EQ(Label(25), "Contrast");
       }},
      {"unlinking keeps both at one value",
       [] { Check(27, false); },
       [] {
         EXPECT_EQ(GetControlValue(25), 30);
         EXPECT_EQ(GetControlValue(26), 30);
         EXPECT_TRUE(Shown(26));
         EXPECT_EQ(Label(25), "Shadows");
         EXPECT_EQ(Label(26), "Highlights");
         EXPECT_EQ(GetControlPosition(25, 1), GetControlPosition(26, 1) - 10);
       }},
      {"saturation balance",
       [] { Check(57, true); },
       [] {
         EXPECT_FALSE(Shown(133));
         EXPECT_EQ(Label(83), "Balance");
       }},
      {"three hues tied",
       [] { SlideTo(52, 40); Check(47, true); },
       [] {
         EXPECT_EQ(GetControlValue(51), 40);
         EXPECT_EQ(GetControlValue(53), 40);
         EXPECT_FALSE(Shown(51));
         EXPECT_EQ(Label(52), "Hue");
       }},
      {"three hues apart",
       [] { Check(47, false); },
       [] {
         EXPECT_TRUE(Shown(51));
         EXPECT_EQ(Label(52), "Green Hue");
       }},
      {"grad separator moving down",
       [] { Choose(76, 3); Choose(76, 4); },
       [] {
         EXPECT_EQ(GetControlValue(76), 5);
         EXPECT_TRUE(Shown(167));
         EXPECT_EQ(Label(78), "Size");
         EXPECT_FALSE(Shown(137));
       }},
      {"grad separator moving up",
       [] { Choose(76, 4); },
       [] {
         EXPECT_EQ(GetControlValue(76), 3);
         EXPECT_FALSE(Shown(167));
         EXPECT_TRUE(Shown(35));
         EXPECT_TRUE(Shown(137));
         EXPECT_EQ(GetControlPosition(137, 0), GetControlHomePosition(35, 0) + 16);
       }},
      {"mask method separator from Tonal",
       [] { Choose(1, 2); Choose(1, 1); },
       [] {
         EXPECT_EQ(GetControlValue(1), 0);
         EXPECT_FALSE(Shown(16));
       }},
      {"circular mask",
       [] { Choose(1, 4); },
       [] {
         EXPECT_TRUE(Shown(13));
         EXPECT_EQ(Label(11), "Size");
         EXPECT_EQ(GetControlPosition(14, 1), GetControlPosition(13, 1) + 10);
       }},
      {"circular diffusion gradient",
       [] { Choose(75, 3); },
       [] {
         EXPECT_TRUE(Shown(276));
         EXPECT_TRUE(Shown(280));
         EXPECT_EQ(Label(274), "Size");
       }},
      {"no diffusion gradient",
       [] { Choose(75, 0); },
       [] {
         EXPECT_FALSE(Shown(280));
         EXPECT_FALSE(Shown(276));
         EXPECT_EQ(Label(274), "Offset");
       }},
      {"random frame edge",
       [] { Choose(283, 6); },
       [] {
         EXPECT_TRUE(Shown(278));
         EXPECT_TRUE(Shown(284));
       }},
      {"no frame",
       [] { Choose(283, 0); },
       [] {
         EXPECT_FALSE(Shown(278));
         EXPECT_FALSE(Shown(284));
       }},
      {"Color layout",
       [] { Choose(358, 1); },
       [] {
         EXPECT_TRUE(Shown(150));
         EXPECT_TRUE(Shown(60));
         EXPECT_FALSE(Shown(219));
         EXPECT_FALSE(Shown(353));
       }},
      {"gray swatch",
       [] { Click(157); },
       [] {
         EXPECT_EQ(GetControlValue(158), 8);
         EXPECT_FALSE(Shown(67));
         EXPECT_EQ(GetControlPosition(158, 0), GetControlPosition(157, 0));
       }},
      {"tolerance 100 is stored as 90",
       [] { Click(150); SlideTo(64, 100); },
       [] {
         EXPECT_TRUE(Shown(67));
         EXPECT_EQ(GetArrayValue(21, 0, 4, 0), 90);
       }},
      {"Color-layout brightness copies to the Tonal slider",
       [] { SlideTo(60, 25); },
       [] {
         EXPECT_EQ(GetArrayValue(21, 0, 0, 0), 25);
         EXPECT_EQ(GetControlValue(142), 25);
       }},
      {"Tonal layout",
       [] { Choose(358, 0); SlideTo(143, -20); },
       [] {
         EXPECT_FALSE(Shown(150));
         EXPECT_TRUE(Shown(219));
         EXPECT_EQ(GetArrayValue(21, 1, 0, 0), -20);
       }},
      {"frame seed",
       [] { Click(278); },
       [] {
         const int32_t seed = GetControlValue(279);
         EXPECT_GE(seed, 0);
         EXPECT_LE(seed, 1000000);
         EXPECT_EQ(Label(279), std::to_string(seed));
       }},
  };
  SetSheet(310, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    c.check();
  }
  Choose(1, 0);
}

// The generator of the Rand buttons, and the hue points' wrap.
TEST(TintvaneEvents, RandomGeneratorAndHueWrap) {
  TintvaneRandomSeed(1);
  EXPECT_EQ(TintvaneRandomNext(), 41);
  EXPECT_EQ(TintvaneRandomNext(), 18467);
  EXPECT_EQ(TintvaneRandomNext(), 6334);
  TintvaneRandomSeed(7);
  const int32_t expected = int32_t(((7u * 214013u + 2531011u) >> 16) & 0x7FFF);
  TintvaneRandomSeed(7);
  Click(90);
  EXPECT_EQ(gGrainSeed, expected);
  const int32_t saved[4] = {GetArrayValue(19, 0, 0, 0), GetArrayValue(19, 0, 1, 0), GetArrayValue(19, 0, 2, 0),
                            GetArrayValue(19, 0, 3, 0)};
  SetArrayValue(19, 3, 0, 0, 5);
  SetArrayValue(19, 3, 1, 0, 10);
  SetArrayValue(19, 3, 2, 0, 100);
  SetArrayValue(19, 3, 3, 0, 110);
  TintvaneMoveHueRange(3, -20, 200);
  EXPECT_EQ(GetArrayValue(19, 3, 0, 0), 240);
  EXPECT_EQ(GetArrayValue(19, 3, 1, 0), 245);
  EXPECT_EQ(GetArrayValue(19, 3, 2, 0), 80);
  // Near point 1 only points 0 and 1 move.
  TintvaneMoveHueRange(3, 10, 250);
  EXPECT_EQ(GetArrayValue(19, 3, 0, 0), 250);
  EXPECT_EQ(GetArrayValue(19, 3, 1, 0), 255);
  EXPECT_EQ(GetArrayValue(19, 3, 2, 0), 80);
  for (int32_t k = 0; k < 4; ++k) SetArrayValue(19, 0, k, 0, saved[k]);
}

// One step back and one forward, across slider and preset changes.
TEST(TintvaneEvents, UndoAndRedo) {
  SetSheet(310, 1);
  SetSheet(352, 0);
  SlideTo(20, 5);
  DoControlAction(ActionPreview);
  NoirvaneResetUndo();
  SlideTo(20, 17);
  DoControlAction(ActionPreview);
  EXPECT_FALSE(UndoGreyed());
  Key('Z', true);
  EXPECT_EQ(GetControlValue(20), 5);
  EXPECT_TRUE(UndoGreyed());
  EXPECT_STREQ(GetControlImageName(295), "redo_off.bmp");
  Key('Z', true);  // greyed: nothing
  EXPECT_EQ(GetControlValue(20), 5);
  Key('Y', true);
  EXPECT_EQ(GetControlValue(20), 17);
  EXPECT_STREQ(GetControlImageName(295), "redo_grey.bmp");
  // A built-in preset clicked in the list (the list and the framework each
  // render): undo gives the settings before it back, redo the preset.
  const std::vector<int32_t> before(gContext.valueCache, gContext.valueCache + 310);
  ClickTab(310, 0);
  ASSERT_GT(GetItemCount(124), 2);
  ClickListRow(GetControlValue(124) == 2 ? 3 : 2);
  RouteLoopMessagesUntil([] { return true; });
  const std::vector<int32_t> preset(gContext.valueCache, gContext.valueCache + 310);
  ASSERT_NE(preset, before);
  EXPECT_FALSE(UndoGreyed());
  Click(294);
  auto expectValues = [](const std::vector<int32_t>& want) {
    for (int32_t ctl = 0; ctl < 310; ++ctl)
      if (ctl != 124 && GetControlClass(ctl) != 0 && GetControlClass(ctl) != ClassTab && ctl != 39 && ctl != 129)
        EXPECT_EQ(gContext.valueCache[ctl], want[ctl]) << ctl;
  };
  expectValues(before);
  Click(295);
  expectValues(preset);
  SlideTo(20, 0);
}

// A preview slot keeps its settings; an empty one goes on with the current
// ones. The slots are chosen by a click on their tab.
TEST(TintvaneEvents, PreviewSlots) {
  SetSheet(310, 1);
  SetSheet(352, 0);
  if (GetControlValue(141) != 0) ClickTab(141, 0);
  SlideTo(20, 11);
  ClickTab(141, 1);
  EXPECT_EQ(GetControlValue(20), 11);
  SlideTo(20, 33);
  ClickTab(141, 0);
  EXPECT_EQ(GetControlValue(20), 11);
  ClickTab(141, 1);
  EXPECT_EQ(GetControlValue(20), 33);
  ClickTab(141, 0);
}

TEST(TintvaneEvents, CollapseButtonAlternates) {
  SetSheet(310, 0);
  const std::string first = Label(126);
  ASSERT_TRUE(first == "-" || first == "+") << first;
  Click(126);
  EXPECT_EQ(Label(126), first == "-" ? "+" : "-");
  Click(126);
  EXPECT_EQ(Label(126), first);
}

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = TintvaneEntryPoints,
      .recordEvents = true,
      .productFolder = TintvaneDescription().productFolder,
      .makerFiles = kSharedSkinFiles,
      .width = 600,
      .height = 400,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        rgb[0] = (x * 3 + y) & 255, rgb[1] = (x + y * 2) & 255, rgb[2] = 128 + int32_t(100 * std::sin(x / 40.0));
      },
      // The first start's question has been asked (and answered Yes).
      .ready = [] { return DialogOnce::ticks > 20 && !gBoxes.empty(); },
      .startAnswer = IDYES,
      .caseAnswer = IDOK,
      .beforeCases = [] {
        gStartBoxes = gBoxes;
        gBoxes.clear();
      },
  });
}
