// Keenforge's start-up over what earlier runs left: the first start writes
// "Keenforge2.ini"; a stored "KFdialog.ini" brings its skin (photographed),
// language, tool and size back; damaged or cut files start with the defaults
// and no welcome, the settings file kept; the Info sheet's summary; labels that fit their controls.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/ControlsInternal.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"
#include "host/tests/DialogOnceRun.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/shared/files/KfFiles.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string UserFile(const char* name) {
  char path[kSettingsPathSize] = {};
  GetUserFilePath(path, kKeenforgeProductFolder, name, 1, kKeenforgeRegistryPath);
  return path;
}
std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

const char* Config() { return VM_PLUGIN_BUILD ? "plugin" : "st"; }

// One start of the dialog: once it is up and has rendered, the steps run from
// its loop (each waits, bounded, for what it needs), then it closes with Cancel.
struct DialogRun {
  static inline std::vector<std::function<bool()>> steps;  // false: not ready yet, asked again
  static inline size_t next = 0;
  static inline int ticks = 0, waited = 0;
  static inline bool done = false;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (done || !gDialogWindow) return;
    if (ticks > 1500) {  // a minute: give up rather than hang
      ADD_FAILURE() << "the dialog did not come up or a step never got ready";
      done = true;
      PostMessageA(gDialogWindow, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (!gDialog.shownOnce || !IsWindowVisible(gDialogWindow) || ticks < 10) return;
    if (next < steps.size()) {
      if (steps[next]() || ++waited > 200) next++, waited = 0;
      return;
    }
    done = true;
    PostMessageA(gDialogWindow, WM_COMMAND, IDCANCEL, 0);
  }
  static void Run(std::vector<std::function<bool()>> what) {
    steps = std::move(what);
    next = 0, ticks = 0, waited = 0, done = false;
    SetProductEntryPoints(KeenforgeEntryPoints());
    gContext.queryFlag = 1;
    ASSERT_TRUE(SetUpDialogImage(*gStuff, 400, 300, [](int32_t x, int32_t y, int32_t rgb[3]) {
      rgb[0] = (x * 3) & 255, rgb[1] = (y * 5) & 255, rgb[2] = ((x / 16 + y / 16) % 2) * 180 + 30;
    }));
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, Tick);
    RunFilterDialog(gGlobals);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(done);
    EXPECT_EQ(next, steps.size());
  }
};

class KeenforgeStart : public FrameworkTest {};

// The values of controls 200..255 as a dialog holds them, for a stored file.
std::vector<int32_t> gDialogBlock;
// The settings file as the first run's close left it.
std::string gFirstSettings;

// The files an earlier close with skin `skin` leaves: the skin file, the
// dialog settings with that skin and the first run's settings file (its
// presence means no first-run welcome).
void LeaveSettingsOfAClose(int32_t skin, int32_t language) {
  ASSERT_EQ(gDialogBlock.size(), 56u);
  ASSERT_FALSE(gFirstSettings.empty());
  std::vector<int32_t> block = gDialogBlock;
  block[kKfSkinCombo - 200] = skin;
  block[kKfLanguageCombo - 200] = language;
  WriteAll(UserFile("KFdialog.ini"), kfparse::FormatKfDialogIni("KFdialog", 600, 380, 0, 0, true, 1, block.data()));
  char skinFile[kSettingsPathSize] = {};
  ASSERT_EQ(GetSkinFilePath(skinFile, sizeof skinFile), 1);
  WriteAll(skinFile, "Skin1.1\r\n" + std::to_string(skin) + "\r\n0\r\n");
  WriteAll(UserFile("Keenforge2.ini"), gFirstSettings);
}

TEST_F(KeenforgeStart, FirstStartWritesTheSettingsFile) {
  ASSERT_FALSE(Exists(UserFile("Keenforge2.ini")));
  DialogRun::Run({[] {
    // The product's own start skin (3) is in force without any file.
    EXPECT_EQ(GetControlValue(kKfSkinCombo), 3);
    EXPECT_EQ(gSkinApplied, 1);
    EXPECT_EQ(gKeenforgeTool, 0);
    EXPECT_EQ(gContext.product.integers[19], 1111);
    gDialogBlock.clear();
    for (int32_t n = 200; n < 256; ++n) gDialogBlock.push_back(GetControlValue(n));
    return true;
  }});
  ASSERT_TRUE(Exists(UserFile("Keenforge2.ini")));
  gFirstSettings = ReadAll(UserFile("Keenforge2.ini"));
  kfparse::KfpFile file;
  EXPECT_EQ(kfparse::ParseKfp(gFirstSettings, true, &file), kfparse::KfpError::kNone);
  EXPECT_EQ(file.rows, 3);
}

TEST_F(KeenforgeStart, StoredDialogSettingsBringSkinLanguageAndToolBack) {
  // Skin 8 "PaintShop Dark" (not the start skin) and German. The skin comes
  // from the skin file, which every close writes beside KFdialog.ini.
  LeaveSettingsOfAClose(8, 1);
  DialogRun::Run({[] {
                    EXPECT_EQ(GetControlValue(kKfSkinCombo), 8);
                    EXPECT_EQ(gSkinApplied, 1);
                    EXPECT_EQ(KeenforgeCurrentLanguage(), 1);
                    EXPECT_EQ(gKeenforgeTool, 1);
                    return true;
                  },
                  [] {
                    // The whole dialog painted under the skin, then photographed.
                    RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                    char path[MAX_PATH];
                    std::snprintf(path, sizeof path, "%s/keenforge_start_dark_skin_%s.bmp", KF_SCREENSHOT_DIR, Config());
                    EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
                    return true;
                  }});
}

// Cut, overlong and foreign files: the defaults and no box (a damaged settings
// file is no first run: no welcome). Cancel with no preference changed leaves
// Keenforge2.ini as it was and writes a sound KFdialog.ini in place of the damaged one.
TEST_F(KeenforgeStart, DamagedSettingsFilesStartWithTheDefaultsAndStay) {
  const std::string dialogIni = UserFile("KFdialog.ini"), settings = UserFile("Keenforge2.ini");
  const std::string cases[][2] = {
      {"KFdialog\n600\n", "Keenforge2.0\n3\n1\n5\n"},
      {"KFdialog\n99999999999999999999\n-7\nx\n\n1\n", "Keenforge2.0\n3\n9\n"},
      {std::string("\xff\xfe\0\0", 4), "Tintvane1.0\n7\n99999999999999999999\n-\n\xff\xfe"},
  };
  for (const auto& c : cases) {
    WriteAll(dialogIni, c[0]);
    WriteAll(settings, c[1]);
    gBoxes.clear();
    DialogRun::Run({[] {
      // No tool from a cut block; the dialog lays out a mode it knows.
      EXPECT_EQ(gKeenforgeTool, 0);
      const int32_t mode = GetControlValue(kKfMode);
      EXPECT_TRUE(mode >= 0 && mode <= 8 && mode != 2 && mode != 6) << mode;
      return true;
    }});
    ForgetMissingLibraryBox();
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(ReadAll(settings), c[1]);
    const std::string rewritten = ReadAll(dialogIni);
    kfparse::KfDialogIni ini;
    kfparse::ParseKfDialogIni(rewritten, true, &ini);
    EXPECT_TRUE(ini.hasBlock) << rewritten;
    EXPECT_EQ(ini.tool, 0);
    EXPECT_EQ(rewritten.rfind("Keenforge2.10", 0), 0u) << rewritten;
  }
  std::remove(dialogIni.c_str());
  std::remove(settings.c_str());
}

// The Info sheet's summary line, by method, with the stored three-digit percentages.
TEST_F(KeenforgeStart, InfoSheetSummaryByMethod) {
  DialogRun::Run({[] {
    const int32_t old = SetControlValue(kKfInfoTab, 2);
    FireEvent(kKfInfoTab, EventChange, old);
    SetControlValue(28, 0), SetControlValue(0, 150), SetControlValue(2, 9), SetControlValue(16, 50);
    EXPECT_EQ(KeenforgeShowSharpeningInfo(), 1);
    const std::string single = GetControlText(206);
    EXPECT_NE(single.find("150%, 0.9"), std::string::npos) << single;
    EXPECT_NE(single.find("075%, 0.9"), std::string::npos) << single;
    SetControlValue(28, 2), SetControlValue(21, 5), SetControlValue(22, 80), SetControlValue(10, 40);
    KeenforgeShowSharpeningInfo();
    const std::string adaptive = GetControlText(206);
    EXPECT_NE(adaptive.find("150%, 0.5-8.0"), std::string::npos) << adaptive;
    EXPECT_NE(adaptive.find("040%, 0.5-8.0"), std::string::npos) << adaptive;
    SetControlValue(kKfInfoTab, 0);
    EXPECT_EQ(KeenforgeShowSharpeningInfo(), 0);
    return true;
  }});
}

#if VM_PLUGIN_BUILD
// Cloak Mode with Shift held as the filter starts: off for good (the marker
// becomes 0) and the dialog shows as usual.
TEST_F(KeenforgeStart, ShiftHeldTurnsCloakModeOffAndShowsTheDialog) {
  const std::string marker = UserFile("cloakkf.ini");
  WriteAll(marker, "111111\n");
  // Shift goes down before the start; the state query then reads "down and pressed since".
  GetAsyncKeyState(VK_SHIFT);
  keybd_event(VK_SHIFT, 0, 0, 0);
  for (int i = 0; i < 100 && !(GetAsyncKeyState(VK_SHIFT) & 0x8000); ++i) Sleep(10);
  keybd_event(VK_SHIFT, 0, 0, 0);
  bool shown = false;
  DialogRun::Run({[&] {
    shown = true;
    keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
    EXPECT_EQ(gCloakPending, 0);
    EXPECT_EQ(gContext.product.integers[19], 1111);
    return true;
  }});
  keybd_event(VK_SHIFT, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_TRUE(shown);
  EXPECT_EQ(ReadAll(marker), "0\n");
  std::remove(marker.c_str());
}
#endif

// Each label's text fits its control's client width in the dialog's font, in English and German.
TEST_F(KeenforgeStart, LabelsFitTheirControls) {
  // The plain controls, as a close with no skin leaves them.
  LeaveSettingsOfAClose(0, 0);
  DialogRun::Run({[] {
    EXPECT_EQ(GetControlValue(kKfSkinCombo), 0);
    struct Case {
      int32_t ctl, language, item;  // item -1: the control's own text
      const char* text;
    };
    const Case cases[] = {{29, 1, 0, "Gleichm"}, {213, 1, 3, "Photoshop Dunkel"}, {227, 1, -1, nullptr},
                          {227, 0, -1, nullptr}};
    for (const Case& c : cases) {
      KeenforgeLoadLanguage(c.language);
      HWND w = GetDlgItem(gDialogWindow, 2000 + c.ctl);
      if (!w) w = gParams->controls[c.ctl].window;
      EXPECT_TRUE(w) << c.ctl;
      if (!w) continue;
      char text[512] = {};
      if (c.item >= 0) SendMessageA(w, CB_GETLBTEXT, WPARAM(c.item), LPARAM(text));
      else GetWindowTextA(w, text, sizeof text);
      if (c.text) EXPECT_NE(std::string(text).find(c.text), std::string::npos) << c.ctl << ": " << text;
      HDC dc = GetDC(w);
      HGDIOBJ old = SelectObject(dc, HFONT(SendMessageA(w, WM_GETFONT, 0, 0)));
      SIZE size{};
      GetTextExtentPoint32A(dc, text, int(std::strlen(text)), &size);
      SelectObject(dc, old);
      ReleaseDC(w, dc);
      RECT client{};
      GetClientRect(w, &client);
      // A combo's list holds the text beside its arrow button.
      const int32_t room = client.right - (c.item >= 0 ? GetSystemMetrics(SM_CXVSCROLL) + 6 : 0);
      EXPECT_LE(size.cx, room) << "control " << c.ctl << " (" << text << ")";
    }
    KeenforgeLoadLanguage(0);
    return true;
  }});
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  ForgetEarlierRuns(kKeenforgeProductFolder, kSharedSkinFiles);
  SetMessageBoxHook(RecordBox);
  LoadImagingLibraryQuietly();
  return RUN_ALL_TESTS();
}
