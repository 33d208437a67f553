// The main of a product's dialog test program, on either host layer: the
// filter dialog starts once and the program's cases run from inside its own
// loop, then it is cancelled. What differs between the programs (entry
// points, the picture, when the dialog counts as ready, how message boxes are
// answered) is said in the options.
//
//   int main(int argc, char** argv) {
//     return RunDialogOnce(argc, argv, {.entries = MyProductEntryPoints, .productFolder = "MyProduct",
//                                       .width = 600, .height = 400, .pixel = Scene});
//   }
#pragma once

#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellCore.h"
#endif

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The skin files every product of the maker shares, beside the product folders.
inline const std::vector<const char*> kSharedSkinFiles{"skinST.ini", "skinLR.ini", "skin.ini"};

// Starts a program as on a machine where the product never ran: its folder
// under the maker's and the given files of the maker's folder go. Only under
// Wine: never a developer's own settings.
inline void ForgetEarlierRuns(const char* productFolder, const std::vector<const char*>& makerFiles = {}) {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return;
  char appData[MAX_PATH] = {};
  if (GetSpecialFolderPath(CSIDL_APPDATA, appData) != 1) return;
  std::error_code ignored;
  const std::filesystem::path maker = std::filesystem::path(appData) / kMakerFolder;
  if (productFolder && *productFolder) std::filesystem::remove_all(maker / productFolder, ignored);
  for (const char* file : makerFiles) std::filesystem::remove(maker / file, ignored);
}

// The 32-bit standalone build says once that it cannot load the imaging
// library: it says so now, to the hook, and the box is forgotten.
inline void LoadImagingLibraryQuietly() {
#if !VM_PLUGIN_BUILD
  if (!kImagingLibraryLoads) {
    LoadImagingLibrary();
    gBoxes.clear();
  }
#endif
}

// An event the product was handed.
struct SeenEvent {
  int32_t control, code, previous;
};

struct DialogOnceOptions {
  const ProductEntryPoints* (*entries)() = nullptr;
  // Every event the dialog hands the product is first added to DialogOnce::seen.
  bool recordEvents = false;
  // Forgotten before the start (see ForgetEarlierRuns); none when null.
  const char* productFolder = nullptr;
  std::vector<const char*> makerFiles;
  int32_t width = 600, height = 400;
  DialogTestPixel pixel;
  // Runs once the picture is set up, just before the dialog starts (what a
  // host layer would have set besides, such as the host's image size).
  std::function<void()> beforeStart;
  // Besides the dialog having shown: when the cases may start. By default
  // once a render has run (DialogOnce::Rendered).
  std::function<bool()> ready;
  // Called first at every tick, during the cases too; true: the tick is taken
  // (a popup menu's driver, which runs inside the menu's own loop).
  std::function<bool()> eachTick;
  // The hook's answer to message boxes while the dialog starts, and in the cases.
  int startAnswer = IDOK, caseAnswer = IDOK;
  // Runs just before the cases (e.g. keeps the boxes the start showed).
  std::function<void()> beforeCases;
  // Runs after the dialog closed, before leftover boxes fail the run; it may
  // take the boxes it expected out of gBoxes. False fails the run.
  std::function<bool()> afterDialog;
  // The cases, 0 when they pass: by default every test of the program.
  std::function<int()> cases;
  // A dialog that has not got ready by then (30 s of 40 ms ticks, longer on a
  // loaded machine) fails the run rather than hang it.
  int giveUpTicks = 750;
};

struct DialogOnce {
  static inline const DialogOnceOptions* options = nullptr;
  static inline const ProductEntryPoints* product = nullptr;
  static inline ProductEntryPoints watched{};
  static inline std::vector<SeenEvent> seen;
  static inline int ticks = 0;
  static inline bool ran = false;
  static inline int result = 1;

  static bool Rendered() { return DialogRenderedAfter(ticks); }

  static int32_t Record(FilterContext* c, int32_t control, int32_t code, int32_t previous) {
    seen.push_back({control, code, previous});
    return product->HandleEvent(c, control, code, previous);
  }

  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (options->eachTick && options->eachTick()) return;
    if (ran || !gDialogWindow) return;
    const bool late = ticks > options->giveUpTicks;
    if (!late && !(gDialog.shownOnce && (options->ready ? options->ready() : Rendered()))) return;
    ran = true;
    if (late) {
      std::fprintf(stderr, "the dialog did not come up\n");
    } else {
      if (options->beforeCases) options->beforeCases();
      gBoxAnswer = options->caseAnswer;
      result = options->cases ? options->cases() : RUN_ALL_TESTS();
    }
    PostMessageA(gDialogWindow, WM_COMMAND, IDCANCEL, 0);
  }
};

// The program's exit code: 0 when the dialog got ready, every case passed
// and no message box was left over.
inline int RunDialogOnce(int argc, char** argv, const DialogOnceOptions& o) {
  testing::InitGoogleTest(&argc, argv);
  if (o.productFolder || !o.makerFiles.empty()) ForgetEarlierRuns(o.productFolder, o.makerFiles);
  SetMessageBoxHook(RecordBox);
  gBoxes.clear();
  gBoxAnswer = o.startAnswer;
#if VM_PLUGIN_BUILD
  static FilterRecord record{};
  gStuff = &record;
  gGlobals->stuff = &record;
#endif
  LoadImagingLibraryQuietly();
  AllocParameterBlock();
  if (!o.entries || !o.pixel) {
    std::fprintf(stderr, "no product or no picture to start the dialog on\n");
    return 1;
  }
  DialogOnce::options = &o;
  DialogOnce::seen.clear();
  DialogOnce::ticks = 0, DialogOnce::ran = false, DialogOnce::result = 1;
  DialogOnce::product = o.entries();
  if (o.recordEvents) {
    DialogOnce::watched = *DialogOnce::product;
    DialogOnce::watched.HandleEvent = DialogOnce::Record;
    SetProductEntryPoints(&DialogOnce::watched);
  } else {
    SetProductEntryPoints(DialogOnce::product);
  }
  gContext.queryFlag = 1;
  if (!SetUpDialogImage(*gStuff, o.width, o.height, o.pixel)) {
    std::fprintf(stderr, "the picture could not be set up\n");
    return 1;
  }
  if (o.beforeStart) o.beforeStart();
  const UINT_PTR timer = SetTimer(nullptr, 0, 40, DialogOnce::Tick);
  RunFilterDialog(gGlobals);
  KillTimer(nullptr, timer);
  ForgetMissingLibraryBox();
  const bool after = !o.afterDialog || o.afterDialog();
  for (const BoxSeen& b : gBoxes) std::fprintf(stderr, "message box %s: %s\n", b.caption.c_str(), b.text.c_str());
  if (!DialogOnce::ran) return 1;
  return DialogOnce::result != 0 || !gBoxes.empty() || !after ? 1 : 0;
}

// What the cases of such a program do in the live dialog.
namespace dialog_case {

// Pumps the dialog's messages until the condition holds, at most `ms` milliseconds.
inline bool WaitFor(const std::function<bool()>& done, DWORD ms = 5000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    PumpMessages();
    Sleep(10);
  }
  return true;
}

inline bool Visible(int32_t ctl) {
  HWND w = gParams->controls[ctl].window;
  return w && IsWindowVisible(w);
}

// A value set as the user would: the control's change event follows.
inline void Change(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
  PumpMessages();
}

// Renders the preview again and waits for the timing text a finished render writes.
inline bool RenderAndWait(int32_t timingText) {
  SetControlText(timingText, "");
  DoControlAction(3);
  return WaitFor([timingText] { return GetControlText(timingText)[0] != 0; });
}

// The dialog's picture as DIR/PRODUCT_{plugin,st}_NAME.bmp.
inline void Shoot(const char* dir, const char* product, const std::string& name) {
  if (!kImagingLibraryLoads) return;  // a 32-bit standalone program shows no image
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
  char path[MAX_PATH];
  std::snprintf(path, sizeof path, "%s/%s_%s_%s.bmp", dir, product, VM_PLUGIN_BUILD ? "plugin" : "st", name.c_str());
  EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
}

// Answers the common file dialog of that title a call opens, from a tick inside
// its loop (DialogOnceOptions::eachTick): the path typed as the file name and
// OK, or Cancel. `pending` stays true while no such dialog came up.
struct FileDialogAnswer {
  static inline std::string title, path;
  static inline bool pending = false, cancel = false;
  static void Expect(std::string t, std::string p, bool c = false) {
    title = std::move(t), path = std::move(p), cancel = c, pending = true;
  }
  static BOOL CALLBACK Type(HWND c, LPARAM text) {
    char cls[16] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (GetDlgCtrlID(c) == 1148 || std::string(cls) == "Edit") SetWindowTextA(c, reinterpret_cast<const char*>(text));
    return TRUE;
  }
  static bool Hook() {
    if (!pending) return false;
    HWND d = FindWindowA("#32770", title.c_str());
    if (!d || d == gDialogWindow || !IsWindowVisible(d)) return false;
    pending = false;
    if (!cancel) EnumChildWindows(d, Type, reinterpret_cast<LPARAM>(path.c_str()));
    const int button = cancel ? IDCANCEL : IDOK;
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(d, button)));
    return true;
  }
};

// Answers the next colour chooser as a user would: the colour typed into its
// red, green and blue boxes, then OK. Runs from the dialog's ticks
// (DialogOnceOptions::eachTick), which go on inside the chooser's own loop.
struct ChooserAnswer {
  static inline COLORREF colour = COLORREF(-1);
  static inline int answered = 0;
  static BOOL CALLBACK Find(HWND w, LPARAM out) {
    char name[16] = {};
    GetClassNameA(w, name, sizeof name);
    if (std::strcmp(name, "#32770") != 0 || !IsWindowVisible(w) || !GetDlgItem(w, kRed)) return TRUE;
    *reinterpret_cast<HWND*>(out) = w;
    return FALSE;
  }
  static bool Tick() {
    if (colour == COLORREF(-1)) return false;
    HWND d = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), Find, LPARAM(&d));
    if (!d) return false;
    const UINT v[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    for (int i = 0; i < 3; ++i) {
      SetDlgItemInt(d, kRed + i, v[i], FALSE);
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(kRed + i, EN_UPDATE), LPARAM(GetDlgItem(d, kRed + i)));
    }
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
    colour = COLORREF(-1);
    ++answered;
    return true;
  }
  static constexpr int kRed = 706;  // the chooser's red box; green and blue follow
};

// Runs the dialog's own loop (its keys first, as RunFilterDialog takes each
// message) until the condition holds, at most `ms` milliseconds: a key posted
// to the dialog arrives as a user's key does.
inline bool LoopUntil(const std::function<bool()>& done, DWORD ms = 5000) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(5);
      continue;
    }
    if (m.message == WM_QUIT) {
      PostQuitMessage(int(m.wParam));
      return false;
    }
    RouteDialogLoopMessage(gDialogWindow, m);
  }
  return true;
}

// The dialog in front with the focus on a control. On a loaded machine the
// display's focus events arrive late and move Wine's focus again, so the
// state must hold over a few rounds of messages before a key is sent.
inline bool FrontWithFocus(int32_t ctl) {
  int32_t steady = 0;
  for (int i = 0; i < 300 && steady < 3; ++i) {
    if (GetForegroundWindow() != gDialogWindow) SetForegroundWindow(gDialogWindow);
    if (GetFocusedControl() != ctl) SetControlFocus(ctl);
    PumpMessages();
    Sleep(10);
    PumpMessages();
    steady = GetForegroundWindow() == gDialogWindow && GetFocusedControl() == ctl ? steady + 1 : 0;
  }
  return steady >= 3;
}

}  // namespace dialog_case
