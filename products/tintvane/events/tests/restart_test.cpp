// What Tintvane keeps between two starts of its dialog: the three preview
// slots ("Tintvane.ini", written at OK) and the dialog settings ("TNdialog.ini");
// a damaged settings store starts with the defaults and costs nothing else.
// The first start shows its question as a real message box, photographed and
// answered No from the dialog's loop.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"
#include "host/tests/DialogOnceRun.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/events/TintvaneEvents.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string UserFile(const char* name) {
  char path[kSettingsPathSize] = {};
  GetUserFilePath(path, TintvaneDescription().productFolder, name, 1, TintvaneDescription().registryPath);
  return path;
}
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void SlideTo(int32_t slider, int32_t value) {
  const int32_t old = SetControlValue(slider, value);
  FireEvent(slider, EventValueChanged, old);
}
void Slot(int32_t slot) {
  const int32_t old = SetControlValue(141, slot);
  FireEvent(141, EventChange, old);
}

// One start of the dialog: the steps run from its loop once it is up, then
// it closes with OK (IDOK) or Cancel. A box without the hook is found by the
// watcher, which photographs and answers it.
struct DialogRun {
  static inline std::vector<std::function<void()>> steps;
  static inline size_t next = 0;
  static inline int ticks = 0;
  static inline bool done = false, watchBox = false, boxSeen = false;
  static inline int closeWith = IDCANCEL;
  static inline std::string boxText;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (done || !gDialogWindow) return;
    if (watchBox && !boxSeen) {
      if (HWND box = FindWindowA("#32770", kTintvaneTitle); box && box != gDialogWindow) {
        boxSeen = true;
        char text[1024] = {};
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        boxText = text;
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s/tintvane_events_%s_first_start.bmp", TV_SCREENSHOT_DIR,
                      VM_PLUGIN_BUILD ? "plugin" : "st");
        EXPECT_TRUE(SaveWindowBmp(GetDesktopWindow(), path)) << path;
        PostMessageA(box, WM_COMMAND, IDNO, 0);
      }
      if (ticks < 400) return;
    }
    if (!gDialog.shownOnce || ticks < 15) return;
    if (next < steps.size()) {
      steps[next++]();
      return;
    }
    done = true;
    PostMessageA(gDialogWindow, WM_COMMAND, closeWith, 0);
  }
  static void Run(std::vector<std::function<void()>> what, int close, bool watch = false) {
    steps = std::move(what);
    next = 0, ticks = 0, done = false, closeWith = close, watchBox = watch, boxSeen = false;
    const MessageBoxHook previous = watch ? SetMessageBoxHook(nullptr) : nullptr;
    SetProductEntryPoints(TintvaneEntryPoints());
    gContext.queryFlag = 1;
    ASSERT_TRUE(SetUpDialogImage(*gStuff, 400, 300, [](int32_t x, int32_t y, int32_t rgb[3]) {
      rgb[0] = x & 255, rgb[1] = y & 255, rgb[2] = (x + y) & 255;
    }));
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, Tick);
    RunFilterDialog(gGlobals);
    KillTimer(nullptr, timer);
    if (watch) SetMessageBoxHook(previous);
    EXPECT_TRUE(done);
    EXPECT_EQ(next, steps.size());
  }
};

class TintvaneRestart : public FrameworkTest {};

TEST_F(TintvaneRestart, FirstStartQuestionThenSlotsKeepTheirSettings) {
  // The first start: its question as a real box, answered No (Advanced mode stays).
  DialogRun::Run({[] {
                    EXPECT_EQ(GetControlValue(0), TvAdvancedMode);
                    SlideTo(20, 11);
                    Slot(1);
                    SlideTo(20, 22);
                    Slot(2);
                    SlideTo(20, 33);
                    SetControlValue(322, 1);
                  }},
                 IDOK, true);
  EXPECT_TRUE(DialogRun::boxSeen);
  EXPECT_NE(DialogRun::boxText.find("Welcome to Tintvane!"), std::string::npos) << DialogRun::boxText;
  EXPECT_NE(DialogRun::boxText.find("Do you want to switch to Easy mode?"), std::string::npos) << DialogRun::boxText;
  ASSERT_TRUE(Exists(UserFile("Tintvane.ini")));
  ASSERT_TRUE(Exists(UserFile("TNdialog.ini")));
  EXPECT_EQ(ReadAll(UserFile("Tintvane.ini")).rfind("Tintvane1.0", 0), 0u);
  // The second start asks nothing and brings every slot back.
  gBoxes.clear();
  DialogRun::Run({[] {
                    EXPECT_EQ(GetControlValue(141), 2);
                    EXPECT_EQ(GetControlValue(20), 33);
                    Slot(0);
                    EXPECT_EQ(GetControlValue(20), 11);
                    Slot(1);
                    EXPECT_EQ(GetControlValue(20), 22);
                    EXPECT_EQ(GetControlValue(322), 1);
                  }},
                 IDCANCEL);
  ForgetMissingLibraryBox();
  EXPECT_TRUE(gBoxes.empty());
}

// A damaged store: the defaults, the dialog settings as they were, and the file left until OK.
TEST_F(TintvaneRestart, DamagedStoreStartsWithDefaultsAndLosesNothingElse) {
  const std::string store = UserFile("Tintvane.ini");
  ASSERT_TRUE(Exists(UserFile("TNdialog.ini")));
  const std::string damaged = "Tintvane1.0\n7\n99999999999999999999\n-\n\xff\xfe";
  std::ofstream(store, std::ios::binary | std::ios::trunc) << damaged;
  gBoxes.clear();
  DialogRun::Run({[] {
                    EXPECT_EQ(GetControlValue(20), std::max(GetControlDefault(20), 0));
                    EXPECT_EQ(GetControlValue(322), 1);
                  }},
                 IDCANCEL);
  ForgetMissingLibraryBox();
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(ReadAll(store), damaged);
  EXPECT_TRUE(Exists(UserFile("TNdialog.ini")));
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ForgetEarlierRuns(TintvaneDescription().productFolder, kSharedSkinFiles);
  SetMessageBoxHook(RecordBox);
  LoadImagingLibraryQuietly();
  return RUN_ALL_TESTS();
}
