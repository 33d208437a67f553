// "On Start Up", the Reset button and its menu, and the user's own preset
// files: from real clicks and menu keys in the running dialog, against preset
// files in a folder of the test's own.
#include "products/noirvane/events/tests/NvEventsRun.h"
#include "products/noirvane/events/tests/NvMenuDriver.h"

#include "framework/Settings.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellServices.h"
#endif

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace nvtest;

#if VM_PLUGIN_BUILD
constexpr int32_t kPresetButton = 0;
#else
constexpr int32_t kPresetButton = 1;  // after the shell's File menu
#endif
constexpr int32_t kReset = 84, kResetMenu = 324, kOnStartUp = 322;
constexpr int32_t kHue = 50;  // a control of the conversion group 0

std::string Folder(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string folder = std::string(temp) + "nvmode_" + std::to_string(GetCurrentProcessId()) + "_" + name + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

void Write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Everything in a test folder goes, then the folder.
void Remove(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "*").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryA((folder + name).c_str());
      else DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(h, &found));
    FindClose(h);
  }
  RemoveDirectoryA(folder.c_str());
}

// A preset of the conversion group alone, with the hue at `hue`.
std::string ConversionPreset(int32_t hue) {
  return "Noirvane2.0\n1\ngFX1BW\n8\n0\n" + std::to_string(hue) + "\n0\n0\n0\n0\n0\n0\n";
}

// The common open dialog with a title: its file name typed and OK pressed.
struct FileDialogDriver {
  static inline std::string title, answer;  // an empty answer cancels
  static inline int opened = 0;
  static BOOL CALLBACK TypeName(HWND c, LPARAM) {
    char cls[16] = {};
    GetClassNameA(c, cls, sizeof cls);
    if (GetDlgCtrlID(c) == 1148 || std::string(cls) == "Edit") SetWindowTextA(c, answer.c_str());
    return TRUE;
  }
  static bool Hook() {
    if (title.empty()) return false;
    HWND d = FindWindowA("#32770", title.c_str());
    if (!d || !IsWindowVisible(d)) return false;
    ++opened;
    // The file name box: the edit inside the combo boxes of the explorer-style dialog.
    EnumChildWindows(d, TypeName, 0);
    const int button = answer.empty() ? IDCANCEL : IDOK;
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(d, button)));
    title.clear();
    return true;
  }
};

class NoirvaneStartupSettingsTest : public NoirvaneEventsTest {
 protected:
  void SetUp() override {
    NoirvaneEventsTest::SetUp();
    EventsRun::menuHook = [] { return FileDialogDriver::Hook() || MenuDriver::Hook(); };
    MenuDriver::Expect({});
    FileDialogDriver::title.clear();
    FileDialogDriver::opened = 0;
    gOwnDefaultsPreset[0] = 0;
    folder_ = Folder("presets");
  }
  void TearDown() override {
    EventsRun::menuHook = nullptr;
    gOwnDefaultsPreset[0] = 0;
    std::fill(std::begin(gGroupActive), std::end(gGroupActive), 1);
    for (int32_t slot : {8, 19, 30, 31, 70}) FreeArray(slot);
    gOwnPresetCount = 0;
    Remove(folder_);
    NoirvaneEventsTest::TearDown();
  }
  static std::string Title() {
    char text[256] = {};
    GetWindowTextA(gDialogWindow, text, sizeof text);
    return text;
  }
  static std::string folder_;
};
std::string NoirvaneStartupSettingsTest::folder_;

TEST_F(NoirvaneStartupSettingsTest, ResetAppliesTheKindOfTheResetMenu) {
  EventsRun::Run([] {
    const std::string own = folder_ + "mine.nvp";
    Write(own, ConversionPreset(200));
    struct Case {
      const char* what;
      int32_t kind;
      std::string ownDefaults;
      int32_t hue;          // after Reset
      std::string message;  // the start of the box shown, "" none
      const char* title;
    } const cases[] = {
        {"defaults", 0, "", 75, "", "Noirvane 2.13"},
        {"own defaults", 2, own, 200, "", "Noirvane 2.13 - Last Preset: mine"},
        {"own defaults missing", 2, folder_ + "gone.nvp", 120, "Sorry, but the following preset file can't be opened",
         "Noirvane 2.13"},
        {"logged, no image", 3, "", 120, "Sorry, the Logged Settings feature is not supported", "Noirvane 2.13"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SetControlValue(kHue, 120);
      SetDialogTitle("changed");
      SetControlValue(kResetMenu, c.kind);
      std::snprintf(gOwnDefaultsPreset, sizeof gOwnDefaultsPreset, "%s", c.ownDefaults.c_str());
      Click(kReset);
      ForgetMissingLibraryBox();
      EXPECT_EQ(GetControlValue(kHue), c.hue);
      EXPECT_EQ(Title(), c.title);
      if (c.message.empty()) {
        EXPECT_TRUE(gBoxes.empty());
      } else {
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes[0].text.rfind(c.message, 0), 0u) << gBoxes[0].text;
      }
      if (c.kind == 2 && !c.message.empty()) {
        EXPECT_NE(gBoxes[0].text.find("gone.nvp"), std::string::npos);
        EXPECT_STREQ(gOwnDefaultsPreset, "");  // the next Reset asks again
      }
      gBoxes.clear();
    }
  });
}

#if !VM_PLUGIN_BUILD
// Logged settings: the file written beside the current image's name in the log folder.
TEST_F(NoirvaneStartupSettingsTest, LoggedSettingsOfTheCurrentImage) {
  EventsRun::Run([] {
    char paths[1][kImagePathLength];
    const std::string image = "nvmode_" + std::to_string(GetCurrentProcessId()) + ".jpg";
    std::snprintf(paths[0], sizeof paths[0], "C:\\pictures\\%s", image.c_str());
    auto* savedPaths = gImagePaths;
    const int32_t savedCount = gImageCount, savedCurrent = gCurrentImage;
    gImagePaths = paths, gImageCount = 1, gCurrentImage = 0;
    char logs[kFolderResultSize];
    ASSERT_TRUE(GetLogFolder(logs, kNvProductFolder, kNvRegistryPath));
    const std::string log = std::string(logs) + image + ".nvp";
    Write(log, ConversionPreset(33));
    SetControlValue(kResetMenu, 3);
    Click(kReset);
    EXPECT_EQ(GetControlValue(kHue), 33);
    EXPECT_TRUE(gBoxes.empty());
    DeleteFileA(log.c_str());
    Click(kReset);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, "Sorry, no logged settings were found for the current image.");
    gBoxes.clear();
    // The start-up asks nothing.
    EXPECT_EQ(NoirvaneApplyStartupSettings(3, 0, 1), 1);
    EXPECT_TRUE(gBoxes.empty());
    gImagePaths = savedPaths, gImageCount = savedCount, gCurrentImage = savedCurrent;
  });
}
#endif

std::string gStorePath, gStoreBefore;

TEST_F(NoirvaneStartupSettingsTest, ResetMenuMarksTheKindAndAppliesTheChoice) {
  EventsRun::Run(std::vector<std::function<void()>>{
      [] {
        // "Previous Settings": the current set as stored in "Noirvane.ini"
        // (the user's file, given back as it was at the end).
        char store[kSettingsPathSize];
        ASSERT_TRUE(GetUserFilePath(store, kNvProductFolder, kNvStoreFile, 0, kNvRegistryPath));
        gStorePath = store;
        gStoreBefore.clear();
        if (FILE* f = std::fopen(store, "rb")) {
          for (int ch; (ch = std::fgetc(f)) != EOF;) gStoreBefore.push_back(char(ch));
          std::fclose(f);
        }
        SetControlValue(kHue, 99);
        ASSERT_EQ(NoirvaneSavePreviewSets(), 1);
        SetControlValue(kHue, 10);
        SetControlValue(kResetMenu, 0);
        MenuDriver::Expect({2});
        Click(kResetMenu);
      },
      [] {
        ASSERT_EQ(MenuDriver::seen.size(), 1u);
        const std::vector<MenuItemSeen>& items = MenuDriver::seen[0];
        ASSERT_EQ(items.size(), 6u);
        const char* texts[] = {"Default Settings", "Previous Settings", "Own Defaults", "Logged Settings", "",
                               "Define Own Defaults"};
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(items[i].text, texts[i]) << i;
        EXPECT_TRUE(items[4].separator);
        EXPECT_TRUE(items[0].state & MFS_CHECKED);
        EXPECT_TRUE(items[0].state & MFS_DEFAULT);
        EXPECT_FALSE(items[1].state & MFS_CHECKED);
        EXPECT_EQ(GetControlValue(kResetMenu), 1);
        EXPECT_EQ(GetControlValue(kHue), 99);
        // "Define Own Defaults": the file is chosen, and only chosen.
        Write(folder_ + "defaults.nvp", ConversionPreset(180));
        FileDialogDriver::title = "Open Own Defaults Preset";
        FileDialogDriver::answer = folder_ + "defaults.nvp";
        MenuDriver::Expect({6});
        Click(kResetMenu);
      },
      [] {
        EXPECT_EQ(FileDialogDriver::opened, 1);
        EXPECT_EQ(std::string(gOwnDefaultsPreset), folder_ + "defaults.nvp");
        EXPECT_EQ(GetControlValue(kHue), 99);
        EXPECT_EQ(GetControlValue(kResetMenu), 1);
        Write(gStorePath, gStoreBefore);
      },
  });
}

TEST_F(NoirvaneStartupSettingsTest, OnStartUpOwnDefaultsAsksOnlyWhenNoneIsSet) {
  EventsRun::Run([] {
    const std::string own = folder_ + "start.nvp";
    Write(own, ConversionPreset(140));
    FileDialogDriver::title = "Open Own Defaults Preset";
    FileDialogDriver::answer = own;
    Choose(kOnStartUp, 2);
    EXPECT_EQ(FileDialogDriver::opened, 1);
    EXPECT_EQ(std::string(gOwnDefaultsPreset), own);
    EXPECT_NE(GetControlValue(kHue), 140);
    Choose(kOnStartUp, 0);
    Choose(kOnStartUp, 2);
    EXPECT_EQ(FileDialogDriver::opened, 1);
    // What the start-up does with that choice: the file read, nothing asked.
    EXPECT_EQ(NoirvaneApplyStartupSettings(2, 0, 1), 1);
    EXPECT_EQ(GetControlValue(kHue), 140);
    std::snprintf(gOwnDefaultsPreset, sizeof gOwnDefaultsPreset, "%s", (folder_ + "gone.nvp").c_str());
    EXPECT_EQ(NoirvaneApplyStartupSettings(2, 0, 1), 1);
    EXPECT_TRUE(gBoxes.empty());
    EXPECT_EQ(FileDialogDriver::opened, 1);
  });
}

// The scan keeps the preset files a user can open and leaves out the rest.
TEST_F(NoirvaneStartupSettingsTest, ScanListsReadablePresetFilesOnly) {
  const std::string f = folder_;
  for (const char* name : {"Portrait.nvp", "old.nvx", "curves.acv", "Gr\xFCn.nvp", "two.nvp.bak", "notes.txt",
                           "UPPER.NVP", "locked.nvp"})
    Write(f + name, ConversionPreset(10));
  CreateDirectoryA((f + "folder.nvp").c_str(), nullptr);
  // A name the ANSI code page cannot spell.
  const std::wstring wide = std::wstring(f.begin(), f.end()) + L"\x65E5\x672C.nvp";
  HANDLE w = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
  // A file another program holds without sharing cannot be read.
  HANDLE locked = CreateFileA((f + "locked.nvp").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  EXPECT_EQ(NoirvaneScanPresetFolderIn(f.substr(0, f.size() - 1).c_str()), 5);
  CloseHandle(locked);
  DeleteFileW(wide.c_str());
  ASSERT_EQ(gOwnPresetCount, 5);
  std::set<std::string> paths, titles;
  for (int32_t k = 0; k < gOwnPresetCount; ++k) {
    paths.insert(NoirvaneOwnPresetPath(k));
    titles.insert(NoirvaneOwnPresetTitle(k));
  }
  EXPECT_EQ(paths, (std::set<std::string>{f + "Portrait.nvp", f + "old.nvx", f + "curves.acv", f + "Gr\xFCn.nvp",
                                          f + "two.nvp.bak"}));
  EXPECT_EQ(titles, (std::set<std::string>{"Portrait", "old", "curves", "Gr\xFCn", "two.nvp"}));
  EXPECT_STREQ(NoirvaneOwnPresetPath(5), "");
  EXPECT_STREQ(NoirvaneOwnPresetPath(-1), "");

  // An empty or missing folder lists nothing and frees the old lists.
  EXPECT_EQ(NoirvaneScanPresetFolderIn((f + "none\\").c_str()), 0);
  EXPECT_EQ(gOwnPresetCount, 0);
  EXPECT_EQ(GetArrayPointer(kNvOwnPresetPaths), nullptr);

  // A folder of more files than the lists show.
  const std::string many = Folder("many");
  for (int32_t i = 0; i < kNvMaxOwnPresets + 5; ++i) Write(many + "p" + std::to_string(i) + ".nvp", "");
  EXPECT_EQ(NoirvaneScanPresetFolderIn(many.c_str()), kNvMaxOwnPresets);
  Remove(many);
}

TEST_F(NoirvaneStartupSettingsTest, OwnPresetsShowInTheListAndThePresetMenu) {
  EventsRun::Run(std::vector<std::function<void()>>{
      [] {
        Write(folder_ + "Alpha.nvp", ConversionPreset(30));
        Write(folder_ + "Beta.nvp", ConversionPreset(60));
        ASSERT_EQ(NoirvaneScanPresetFolderIn(folder_.c_str()), 2);
        Choose(kNvCategoryFilter, 2);  // "Own Presets"
        ASSERT_EQ(GetItemCount(kNvPresetList), 3);
        char text[512] = {};
        GetItemText(kNvPresetList, 0, text);
        EXPECT_STREQ(text, NoirvanePresetName(0));
        std::set<std::string> shown;
        for (int32_t item = 1; item <= 2; ++item) {
          GetItemText(kNvPresetList, item, text);
          shown.insert(text);
        }
        EXPECT_EQ(shown, (std::set<std::string>{"Alpha", "Beta"}));
        // A click on an own row reads that file.
        const int32_t beta = NoirvaneOwnPresetTitle(0) == std::string("Beta") ? 0 : 1;
        LVITEMA state{};
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(Window(kNvPresetList), LVM_SETITEMSTATE, WPARAM(beta + 1), LPARAM(&state));
        PumpMessages();
        EXPECT_EQ(GetControlValue(kHue), 60);
        EXPECT_STREQ(gPresetName, "Beta");
        // The Preset menu lists them after the "None" row of its first submenu.
        const int32_t alpha = 1 - beta;
        MenuDriver::Expect({1000 + alpha});
        const int32_t old = SetControlValue(kNvMenuBar, kPresetButton);
        FireEvent(kNvMenuBar, EventContextMenu, old);
      },
      [] {
        EXPECT_EQ(GetControlValue(kHue), 30);
        EXPECT_STREQ(gPresetName, "Alpha");
        ASSERT_FALSE(MenuDriver::seen.empty());
      },
  });
}

// "Open Preset..." of the Preset menu: the chosen file is read, a cancelled dialog changes nothing.
TEST_F(NoirvaneStartupSettingsTest, OpenPresetReadsTheChosenFileOnly) {
  EventsRun::Run([] {
    const std::string file = folder_ + "Chosen.nvp";
    Write(file, ConversionPreset(45));
    auto open = [](const std::string& answer) {
      FileDialogDriver::title = "Open Preset";
      FileDialogDriver::answer = answer;
      MenuDriver::Expect({1});
      const int32_t old = SetControlValue(kNvMenuBar, kPresetButton);
      FireEvent(kNvMenuBar, EventContextMenu, old);
    };
    SetControlValue(kHue, 120);
    // The dialog proposes this very file: a cancel must still read nothing.
    std::snprintf(gPresetName, sizeof gPresetName, "%s", "Chosen");
    NoirvaneSetPresetDialogFolders(folder_.c_str());
    open("");
    EXPECT_EQ(FileDialogDriver::opened, 1);
    EXPECT_EQ(GetControlValue(kHue), 120);
    open(file);
    EXPECT_EQ(FileDialogDriver::opened, 2);
    EXPECT_EQ(GetControlValue(kHue), 45);
    EXPECT_STREQ(gPresetName, "Chosen");
    EXPECT_EQ(std::string(gPresetFolder) + "\\", folder_);
    EXPECT_TRUE(gBoxes.empty());
  });
}

// A damaged "Noirvane.ini" reads as none at the start and stays as it is: only
// the user's OK replaces it, with a whole store.
TEST_F(NoirvaneStartupSettingsTest, DamagedStoreIsKeptUntilOk) {
  EventsRun::Run([] {
    char store[kSettingsPathSize];
    ASSERT_TRUE(GetUserFilePath(store, kNvProductFolder, kNvStoreFile, 1, kNvRegistryPath));
    std::string before;
    if (FILE* f = std::fopen(store, "rb")) {
      for (int ch; (ch = std::fgetc(f)) != EOF;) before.push_back(char(ch));
      std::fclose(f);
    }
    auto read = [&] {
      std::string text;
      if (FILE* f = std::fopen(store, "rb")) {
        for (int ch; (ch = std::fgetc(f)) != EOF;) text.push_back(char(ch));
        std::fclose(f);
      }
      return text;
    };
    const std::string damaged = "NoirvaneSettings\r\n3\r\n1\r\n12\r\ntwelve\r\n";
    Write(store, damaged);
    EXPECT_EQ(NoirvaneLoadPreviewSets(), 0);
    EXPECT_EQ(read(), damaged);
    SetControlValue(kHue, 77);
    ASSERT_EQ(NoirvaneSavePreviewSets(), 1);
    const std::string saved = read();
    EXPECT_EQ(saved.rfind(std::string(kNvStoreHeader) + "\r\n3\r\n", 0), 0u);
    ASSERT_EQ(NoirvaneLoadPreviewSets(), 1);
    // The user's file as it was before the test.
    if (before.empty()) DeleteFileA(store);
    else Write(store, before);
  });
}

}  // namespace
