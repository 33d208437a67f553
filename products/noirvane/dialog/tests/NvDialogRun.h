// Runs Noirvane's dialog in a test and calls body once from inside its loop,
// after the first preview; the dialog is then cancelled. A dialog that never
// gets there is cancelled after 30 s and fails the test; every message box it
// showed fails it too.
#pragma once

#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/TestSupport.h"
#include "framework/Dialog.h"

#include <functional>

struct NvDialogRun {
  static inline std::function<void()> body;
  static inline int ticks = 0;
  static inline bool ran = false;

  static bool Rendered() { return DialogRenderedAfter(ticks); }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (ran || !gDialogWindow) return;
    const bool ready = gDialog.shownOnce && Rendered();
    if (ready || ticks > 750) {
      ran = true;
      if (ready) body();
      else ADD_FAILURE() << "the dialog did not come up";
      PostMessageA(gDialogWindow, WM_COMMAND, IDCANCEL, 0);
    }
  }
  static void Run(std::function<void()> what) {
    body = std::move(what);
    ticks = 0, ran = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, Tick);
    EXPECT_EQ(RunFilterDialog(gGlobals), 1);
    KillTimer(nullptr, timer);
    ForgetMissingLibraryBox();
    for (const BoxSeen& b : gBoxes) ADD_FAILURE() << "message box " << b.caption << ": " << b.text;
    EXPECT_TRUE(ran);
  }
};

