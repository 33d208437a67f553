// The running Noirvane dialog for event tests: a runner that calls test steps
// from the dialog's own loop, one step per tick so that posted messages arrive
// in between, and a fixture with the user's gestures as window messages.
#pragma once

#include "framework/tests/TestSupport.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/PixelAccess.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"

#include <functional>
#include <string>
#include <vector>

namespace nvtest {

constexpr int32_t kImageW = 300, kImageH = 200;

inline HWND Window(int32_t ctl) { return gParams->controls[ctl].window; }

// Runs the dialog and calls body once from its own loop after the first
// preview; a dialog that does not come up within 30 s fails the test.
struct EventsRun {
  static inline std::vector<std::function<void()>> steps;
  static inline size_t next = 0;
  static inline int ticks = 0;
  static inline bool ran = false;
  // Called first at every tick (also inside a popup menu's own loop); true: the tick is taken.
  static inline std::function<bool()> menuHook;
  // Set by a step whose effect arrives through the message queue (a real mouse
  // move): the next step waits until it holds, at most two seconds.
  static inline std::function<bool()> waitFor;
  static inline int waited = 0;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (ran || !gDialogWindow) return;
    if (menuHook && menuHook()) return;  // a popup menu is open: its driver has the turn
    const bool ready = gDialog.shownOnce && ticks > 12;
    if (ready && waitFor) {
      if (!waitFor() && ++waited < 50) return;
      waitFor = nullptr, waited = 0;
    }
    if (ready && next < steps.size()) {
      steps[next++]();  // the loop runs between two steps: posted keys arrive
      if (next < steps.size()) return;
    }
    if (ready || ticks > 750) {
      ran = true;
      if (!ready) ADD_FAILURE() << "the dialog did not come up";
      PostMessageA(gDialogWindow, WM_COMMAND, IDCANCEL, 0);
    }
  }
  static void Run(std::vector<std::function<void()>> what) {
    steps = std::move(what);
    next = 0, ticks = 0, ran = false;
    waitFor = nullptr, waited = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, Tick);
    EXPECT_EQ(RunFilterDialog(gGlobals), 1);
    KillTimer(nullptr, timer);
    ForgetMissingLibraryBox();
    for (const BoxSeen& b : gBoxes) ADD_FAILURE() << "message box " << b.caption << ": " << b.text;
    EXPECT_TRUE(ran);
    EXPECT_EQ(next, steps.size());
  }
  static void Run(std::function<void()> what) { Run(std::vector<std::function<void()>>{std::move(what)}); }
};

class NoirvaneEventsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(NoirvaneEntryPoints());
    gContext.queryFlag = 1;
    ASSERT_TRUE(SetUpDialogImage(Host(), kImageW, kImageH, [](int32_t x, int32_t y, int32_t rgb[3]) {
      for (int32_t p = 0; p < 3; ++p) rgb[p] = (x * (p + 1) + y) & 255;
    }));
  }
  void TearDown() override {
    for (int32_t slot : {kArrayFullSource, kArrayPreviewSource, kArrayPreviewResult, kNvLongTextArray,
                         kNvShortTextArray, kNvColourTable, 60})
      FreeArray(slot);
    FrameworkTest::TearDown();
  }

  // A user's choice in a combo, a click on a box or button, a thumb released at a position.
  static void Choose(int32_t combo, int32_t row) {
    SendMessageA(Window(combo), CB_SETCURSEL, WPARAM(row), 0);
    SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(kMainIdBase + combo, CBN_SELENDOK), LPARAM(Window(combo)));
  }
  static void Check(int32_t box, bool on) {
    SendMessageA(Window(box), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(kMainIdBase + box, BN_CLICKED), LPARAM(Window(box)));
  }
  static void Click(int32_t button) {
    SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(kMainIdBase + button, BN_CLICKED), LPARAM(Window(button)));
  }
  static void SlideTo(int32_t slider, int32_t value) {
    const int32_t pos = SliderPositionFromValue(slider, value);
    SetScrollPos(Window(slider), SB_CTL, pos, FALSE);
    SendMessageA(gDialogWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, pos), LPARAM(Window(slider)));
  }
  static bool Shown(int32_t ctl) { return GetControlState(ctl) & 1; }
  static std::string Label(int32_t ctl) {
    char text[256] = {};
    if (HWND w = gParams->controls[ctl].labelWindow) GetWindowTextA(w, text, sizeof text);
    return text;
  }
};

}  // namespace nvtest
