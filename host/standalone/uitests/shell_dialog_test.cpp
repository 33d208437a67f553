// The shell in the filter dialog, driven through window messages: its
// controls, files dropped on the dialog, the image list, the menu, the
// options dialog; colour management of the preview; a RAW file through
// Negafold; the LR edition's write-back. Photos come from
// make_shell_fixtures.py; the imaging library, lcms2 and Negafold are the wine
// lane's.
#include "ShellUiTestSupport.h"

#include "framework/Dialog.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/tests/Screenshot.h"
#include "host/tests/DropFiles.h"
#include "host/standalone/ShellColour.h"
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellImages.h"
#include "host/standalone/ShellTexts.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Fixture(const char* name) { return std::string(VM_SHELL_FIXTURES) + "\\" + name; }

// The test product in the dialog: the strength slider is added to every sample.
struct DialogProduct {
  static inline std::vector<std::pair<int32_t, int32_t>> events;  // control, code
  static int32_t BuildControls(FilterContext*) {
    // Right of the preview and in the bottom row, as a product lays them out: the shell's image
    // panel takes the left side.
    CreateControl(kStrengthControl, ClassSlider, "Strength", 400, 30, 90, 12, 0, 0, 0, -1);
    SetControlRange(kStrengthControl, 0, 100);
    CreateControl(kLanguageControl, ClassCheckBox, "German", 5, 300, 60, 10, 0, 0, 0, 0);
    SetControlPosition(kCtlZoomIndicator, 290, 315, 54, 10);
    // Cancel and OK as a product makes them, the shell relabels them.
    CreateControl(kShellExit, ClassPushButton, "Cancel", 428, 313, 40, 15, 0, 0, 0x200, -1);
    SetControlAction(kShellExit, ActionCancel);
    CreateControl(kShellSaveAs, ClassPushButton, "OK", 472, 313, 40, 15, 0, 0, 0x200, -1);
    SetControlAction(kShellSaveAs, ActionApply);
    return 0;
  }
  static int32_t HandleEvent(FilterContext*, int32_t control, int32_t code, int32_t) {
    events.emplace_back(control, code);
    return 0;
  }
  static int32_t Render(FilterContext* c) {
    const int32_t add = c->valueCache[kStrengthControl];
    for (int32_t y = c->renderTop; y < c->renderBottom; ++y)
      for (int32_t x = c->renderLeft; x < c->renderRight; ++x)
        for (int32_t p = 0; p < 3; ++p)
          c->accessors.setOutput(x, y, p, std::min(c->accessors.getInput(x, y, p) + add, 255));
    return 0;
  }
  static const ProductEntryPoints* Entries() {
    static const ProductEntryPoints e{BuildControls, HandleEvent, nullptr, nullptr, Render, nullptr};
    return &e;
  }
  static bool Saw(int32_t control, int32_t code) {
    for (auto& e : events)
      if (e.first == control && e.second == code) return true;
    return false;
  }
};

// Steps run one per timer tick, also inside modal loops; a step answers false
// to be tried again. After too many ticks the dialog is cancelled.
struct Script {
  std::vector<std::function<bool()>> steps;
  size_t next = 0;
  int ticks = 0;
  static inline Script* current = nullptr;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = current;
    if (!s) return;
    if (++s->ticks > 600) {  // about 24 s
      s->next = s->steps.size() + 1;
      if (HWND d = gDialogWindow) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    if (s->next < s->steps.size() && s->steps[s->next]()) ++s->next;
  }
};

HWND ControlWindow(int32_t ctl) { return gParams->controls[ctl].window; }

std::string WindowText(HWND w) {
  char text[256] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

void Screenshot(HWND w, const char* name) {
  const std::string path = std::string(VM_SHELL_SCREENSHOTS) + "\\" + name;
  EXPECT_TRUE(SaveWindowBmp(w, path.c_str())) << path;
}

class ShellDialogTest : public ShellUiTest {
 protected:
  FilterRecord record{};
  BigDocumentStruct big{};
  void SetUp() override {
    ShellUiTest::SetUp();
    DialogProduct::events.clear();
    SetProductEntryPoints(DialogProduct::Entries());
    record.bigDocumentData = &big;
    record.imageMode = 3;
    gShellRecord = gStuff;
    gStuff->bigDocumentData = &big;
    gContext.zoom = 1;
    gContext.enlargement = 1;
    gContext.panMultiplier = 1;
    gParams->queryForParameters = 1;
    for (int32_t c : {kStrengthControl, kLanguageControl}) DestroyControl(c);
  }
  void TearDown() override {
    gShellMenuProbe = nullptr;
    gShellRecord = nullptr;
    UnloadImageLibraries();
    ShellUiTest::TearDown();
  }
  bool Run(Script& script) {
    Script::current = &script;
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, Script::Tick);
    EXPECT_EQ(RunFilterDialog(gGlobals), 1);
    KillTimer(nullptr, timer);
    Script::current = nullptr;
    return script.next == script.steps.size();
  }
};

TEST_F(ShellDialogTest, ControlsDropListMenuAndExit) {
  const std::vector<std::string> photos = {Fixture("one.jpg"), Fixture("two.jpg"), Fixture("three.png")};
  static std::vector<int32_t> menuStates;
  Script s;
  s.steps = {
      [] {
        // The shell's own buttons beside the product's, with the shell's texts.
        EXPECT_EQ(WindowText(ControlWindow(kShellOpen)), "Open...");
        EXPECT_EQ(WindowText(ControlWindow(kShellSaveAs)), "Save As...");
        EXPECT_EQ(WindowText(ControlWindow(kShellExit)), "Exit");
        EXPECT_EQ(GetControlPosition(kShellOpen, 0), 360);
        EXPECT_EQ(GetControlPosition(kShellSaveAs, 0), 405);
        EXPECT_EQ(GetControlPosition(kShellExit, 0), 477);
        EXPECT_FALSE(IsWindowVisible(ControlWindow(kShellImageList)));
        // The 256-control shell opens its menu from a button of its own.
        EXPECT_EQ(ControlWindow(kShellMenuButton) != nullptr, !kShellKeepsRecords);
        return true;
      },
      [&] {
        PostMessageA(gDialogWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(photos)), 0);
        return true;
      },
      [] {
        if (gImageCount != 3) return false;
        // Dropped on an empty dialog: all three listed, the first loaded.
        EXPECT_EQ(GetArrayDim(kArrayFullSource, 0), 96);
        EXPECT_EQ(GetArrayDim(kArrayFullSource, 1), 64);
        EXPECT_EQ(gCurrentImage, 0);
        EXPECT_TRUE(IsImagePanelShown());
        HWND list = ControlWindow(kShellImageList);
        EXPECT_TRUE(IsWindowVisible(list));
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
        char name[64] = {};
        SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(name));
        EXPECT_STREQ(name, "three.png");
        return true;
      },
      [] {
        // Nothing the product shows stands on the image panel.
        auto box = [](int32_t c) {
          return RECT{GetControlPosition(c, 0), GetControlPosition(c, 1),
                      GetControlPosition(c, 0) + GetControlPosition(c, 2), GetControlPosition(c, 1) + GetControlPosition(c, 3)};
        };
        const RECT panel = box(kShellImagesTab);
        for (int32_t c : {kStrengthControl, int32_t(kCtlZoomIndicator)}) {
          RECT cut{};
          const RECT b = box(c);
          EXPECT_FALSE(IntersectRect(&cut, &panel, &b)) << "control " << c << " at " << b.left << "," << b.top << " "
                                                        << b.right - b.left << "x" << b.bottom - b.top;
        }
        UpdateWindow(gDialogWindow);
        Screenshot(gDialogWindow, "shell_image_list.bmp");
        // A click on the second name: the strength of the first image stays with it.
        SetControlValue(kStrengthControl, 30);
        HWND list = ControlWindow(kShellImageList);
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        return true;
      },
      [] {
        if (gCurrentImage != 1) return false;
        EXPECT_EQ(GetArrayDim(kArrayFullSource, 0), 80);
        EXPECT_EQ(GetImageSettingsRecord(0)->values[1 + kStrengthControl], 30);
        EXPECT_EQ(ShellTestProduct::undoResets, kShellKeepsRecords ? 1 : 0);  // no undo in the 256-control products
        // The menu: its states, then the first image chosen from the Images submenu.
        gShellMenuProbe = [](HMENU menu) -> int32_t {
          menuStates.clear();
          for (UINT id : {2u, 3u, 5u, 6u, 8u, 9u}) menuStates.push_back(int32_t(GetMenuState(menu, id, MF_BYCOMMAND)));
          HMENU images = GetSubMenu(menu, 7);
          menuStates.push_back(images ? int32_t(GetMenuState(images, 101, MF_BYCOMMAND)) : -1);
          // "About" only in the 256-control shell.
          EXPECT_EQ(GetMenuState(menu, 12, MF_BYCOMMAND) != UINT(-1), !kShellKeepsRecords);
          return 100;
        };
        SetControlValue(kStrengthControl, 55);
        ShowShellMenu(0, 0, -1);
        return true;
      },
      [] {
        if (menuStates.size() != 7u) return ADD_FAILURE() << "no menu", true;
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(menuStates[i] & MF_GRAYED, 0u) << i;
        EXPECT_NE(menuStates[6] & MF_GRAYED, 0u);  // the current image's item
        EXPECT_EQ(gCurrentImage, 0);
        EXPECT_EQ(GetControlValue(kStrengthControl), 30);  // its own settings again
        // Close: two left, the panel stays.
        SendMessageA(ControlWindow(kShellClose), BM_CLICK, 0, 0);
        return true;
      },
      [] {
        if (gImageCount != 2) return false;
        EXPECT_EQ(SendMessageA(ControlWindow(kShellImageList), LB_GETCOUNT, 0, 0), 2);
        DialogProduct::events.clear();
        SendMessageA(ControlWindow(kShellExit), BM_CLICK, 0, 0);
        return true;
      },
  };
  ASSERT_TRUE(Run(s));
  // Exit: the product saw the event of Save As first, then the dialog ended.
  EXPECT_TRUE(DialogProduct::Saw(kShellSaveAs, EventChange));
  EXPECT_EQ(gGlobals->result, 1);
}

TEST_F(ShellUiTest, OptionsDialogDefaultsFromTheColourTab) {
  gShellSettings.rawSizePreview = 2;
  gShellSettings.rawSizeOutput = 1;
  gShellSettings.rawLook = 1;
  gShellSettings.rawColorSpace = 2;
  gShellSettings.rawDontDisplay = 1;
  gShellSettings.colorIntent = 0;
  gShellSettings.colorBPC = 0;
  gBoxAnswer = IDYES;
  // The dialog runs its own loop; a timer drives it from inside.
  static int step = 0, ticks = 0;
  step = 0, ticks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 40, [](HWND, UINT, UINT_PTR, DWORD) {
    HWND options = FindWindowA(nullptr, "Options");
    if (!options) return;
    if (++ticks > 400) {
      EndDialog(options, IDOK);
      return;
    }
    if (step == 0) {
      if (!IsWindowVisible(options)) return;
      HWND tab = GetDlgItem(options, 1025);
      EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 2);  // RAW and colour
      SendMessageA(tab, TCM_SETCURSEL, 1, 0);
      NMHDR n{tab, 1025, UINT(TCN_SELCHANGE)};
      SendMessageA(options, WM_NOTIFY, 1025, reinterpret_cast<LPARAM>(&n));
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(options, 1030)));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(options, 1003)));
      char group[64] = {};
      GetDlgItemTextA(options, 1033, group, sizeof group);
      EXPECT_STREQ(group, "Conversion");
      step = 1;
    } else if (step == 1) {
      UpdateWindow(options);
      Screenshot(options, "shell_options_colour.bmp");
      SendMessageA(options, WM_COMMAND, MAKEWPARAM(1035, BN_CLICKED), 0);  // Defaults, answered Yes
      step = 2;
      SendMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  });
  // The menu's Options... opens both tabs.
  RunShellMenuChoice(11);
  KillTimer(nullptr, timer);
  ASSERT_EQ(step, 2);
  const ShellSettings& v = gShellSettings;
  EXPECT_EQ(v.rawSizePreview, 1u);
  EXPECT_EQ(v.rawSizeOutput, 0u);
  EXPECT_EQ(v.rawLook, 0u);
  EXPECT_EQ(v.rawWhiteBalance, 0u);
  EXPECT_EQ(v.rawColorSpace, 0u);
  EXPECT_EQ(v.rawFourColor, 0u);
  EXPECT_EQ(v.rawDontDisplay, 1u);  // Defaults leave it
  EXPECT_EQ(v.colorIntent, 2u);
  EXPECT_EQ(v.colorBPC, 1u);
  ASSERT_FALSE(gBoxes.empty());
  EXPECT_EQ(gBoxes.back().text, "Do you want to restore the default values?");
  EXPECT_EQ(gBoxes.back().caption, "Confirm");
  // What OK stored is what the next run reads.
  uint32_t stored = 99;
  SetRegistryRoot(HKEY_CURRENT_USER);
  SetRegistryPath("%s", kShellRegistryKey);
  ASSERT_EQ(ReadRegistryDword(&stored, "%s", "colorIntent"), 0);
  EXPECT_EQ(stored, 2u);
  ASSERT_EQ(ReadRegistryDword(&stored, "%s", "rawSizePreview"), 0);
  EXPECT_EQ(stored, 1u);
}

TEST_F(ShellUiTest, SaveAsWithoutAnImageOnlyComplains) {
  EXPECT_EQ(ShellEventHook(kShellSaveAs, EventChange, 0, 0, 0, 1, 0, 0), 1);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "Sorry, but no image is open.");
}

// The preview of a photo with an embedded Adobe RGB profile, drawn to sRGB
// through lcms2, equals what PIL's colour engine makes of the same pixels.
TEST_F(ShellUiTest, DisplayTransformFromAnEmbeddedAdobeRgbProfile) {
  ProfileResource adobe{};
  LoadProfileResource("ADOBERGB.ICC", &adobe);
  ASSERT_NE(adobe.data, nullptr);
  std::ifstream expected(Fixture("display_expected.txt"));
  ASSERT_TRUE(expected.good());
  std::vector<uint8_t> in, want;
  for (int v[6]; expected >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5];)
    for (int i = 0; i < 3; ++i) in.push_back(uint8_t(v[i])), want.push_back(uint8_t(v[3 + i]));
  ASSERT_EQ(in.size(), 24u);
  gKept.profile.data = const_cast<void*>(adobe.data);
  gKept.profile.size = adobe.size;
  gShellSettings.colorIntent = 2, gShellSettings.colorBPC = 1, gShellSettings.colorMonitorProfile = 0;
  std::vector<uint8_t> out(in.size());
  ASSERT_EQ(TransformForDisplay(in.data(), out.data(), int32_t(in.size() / 3)), 1);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(out[i], want[i], 1) << i;
  char description[256];
  GetDisplayProfileDescription(description);
  EXPECT_STREQ(description, "Adobe RGB (1998)");
  EXPECT_EQ(IsImageProfileSrgb(), 0);
  // Converting a result to sRGB before saving does the same, 16 bits too.
  std::vector<uint16_t> wide(in.begin(), in.end());
  for (uint16_t& w : wide) w = uint16_t(w * 257);
  // (lcms's 8-bit transforms run through optimised tables: saturated colours
  // differ by a few steps from its 16-bit path; 8-bit data read as 16-bit
  // would be off by far more.)
  ASSERT_EQ(ConvertToWorkingSpaceWithSettings(wide.data(), nullptr, int32_t(wide.size() / 3), 16), 1);
  for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(wide[i] / 257.0, want[i], 12.0) << i;
  // Without a held profile the preview would go from sRGB to sRGB: drawn as it is.
  gKept.profile = KeptBlock{};
  std::vector<uint8_t> same = in;
  EXPECT_EQ(TransformForDisplay(same.data(), nullptr, int32_t(same.size() / 3)), 0);
  EXPECT_EQ(same, in);
  GetDisplayProfileDescription(description);
  EXPECT_STREQ(description, "No Profile");
  UnloadLcms();
}

// A RAW file opened for editing shows the RAW tab alone first, then is read
// through Negafold.
TEST_F(ShellDialogTest, RawFileShowsTheRawOptionsAndOpensThroughNegafold) {
  gShellSettings.rawDontDisplay = 0;
  static int tabs = -1;
  tabs = -1;
  const UINT_PTR timer = SetTimer(nullptr, 0, 40, [](HWND, UINT, UINT_PTR, DWORD) {
    if (HWND options = FindWindowA(nullptr, "Options")) {
      tabs = int(SendDlgItemMessageA(options, 1025, TCM_GETITEMCOUNT, 0, 0));
      SendMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  });
  const std::string dng = std::string(VM_RAW_FIXTURES) + "\\tiny camera.dng";
  const int32_t opened = OpenImage(dng.c_str(), 0, 0, 1);
  KillTimer(nullptr, timer);
  EXPECT_EQ(tabs, 1);
  ASSERT_EQ(opened, 1);
  EXPECT_GT(GetArrayDim(kArrayFullSource, 0), 0);
  EXPECT_EQ(GetArrayDim(kArrayFullSource, 3), 2);  // 16-bit samples
  EXPECT_STREQ(gShellSettings.recent[0], dng.c_str());
}

// OK of the LR edition: every handed-over file rendered with its own settings
// and written back in place in its own format.
TEST_F(ShellDialogTest, HandedOverFilesWrittenBackEachWithItsSettings) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string dir = std::string(folder) + "shell lr " + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const char* names[] = {"lr_one.tif", "lr_two.png", "lr_three.tif"};
  std::vector<std::string> paths;
  for (const char* n : names) {
    paths.push_back(dir + "\\" + n);
    ASSERT_TRUE(CopyFileA(Fixture(n).c_str(), paths.back().c_str(), FALSE)) << paths.back();
  }
  gShellEdition = ShellEditionLR;
  std::vector<std::vector<uint8_t>> before;
  for (const std::string& p : paths) {
    ASSERT_EQ(ReadImageFile(kArrayPreviewSource, p.c_str(), 0), 1);
    const auto* d = static_cast<const uint8_t*>(GetArrayPointer(kArrayPreviewSource));
    before.emplace_back(d, d + gArrayByteSize[kArrayPreviewSource]);
  }
  FreeArray(kArrayPreviewSource);
  for (const std::string& p : paths) AddImageFile(p.c_str());
  const int32_t strengths[3] = {10, 40, 70};
  Script s;
  s.steps = {
      [&] {
        if (!IsImagePanelShown()) return false;  // the panel's layout starts the images afresh
        for (int32_t i = 2; i >= 0; --i) {
          gCurrentImage = i;
          SetControlValue(kStrengthControl, strengths[i]);
          StoreImageSettings(i);
        }
        SetControlValue(kStrengthControl, strengths[0]);
        return IsImageLoaded() != 0;
      },
      [] {
        SendMessageA(ControlWindow(kShellSaveAs), BM_CLICK, 0, 0);  // OK of the LR edition
        return true;
      },
  };
  ASSERT_TRUE(OpenImage(paths[0].c_str(), 0, 0, 0));
  FillHostFromImage();
  gNewImageOpened = 1;
  ASSERT_TRUE(Run(s));
  EXPECT_EQ(gGlobals->result, 0);
  for (size_t i = 0; i < paths.size(); ++i) {
    std::ifstream f(paths[i], std::ios::binary);
    char magic[4] = {};
    f.read(magic, 4);
    if (i == 1) EXPECT_EQ(std::string(magic + 1, 3), "PNG") << paths[i];
    else EXPECT_EQ(std::string(magic, 2), "II") << paths[i];
    ASSERT_EQ(ReadImageFile(kArrayPreviewSource, paths[i].c_str(), 0), 1);
    ASSERT_EQ(gArrayByteSize[kArrayPreviewSource], int64_t(before[i].size()));
    const auto* d = static_cast<const uint8_t*>(GetArrayPointer(kArrayPreviewSource));
    for (size_t k = 0; k < before[i].size(); k += 37)
      ASSERT_EQ(d[k], std::min(before[i][k] + strengths[i], 255)) << paths[i] << " at " << k;
  }
  for (const std::string& p : paths) DeleteFileA(p.c_str());
  RemoveDirectoryA(dir.c_str());
}

}  // namespace

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Cancel of the LR edition leaves every handed-over file as it was.
TEST_F(ShellDialogTest, HandedOverFilesUntouchedByCancel) {
  gShellEdition = ShellEditionLR;
  const std::string file = Fixture("lr_two.png");
  const std::vector<char> before = FileBytes(file);
  ASSERT_FALSE(before.empty());
  AddImageFile(file.c_str());
  AddImageFile(Fixture("lr_one.tif").c_str());
  ASSERT_TRUE(OpenImage(file.c_str(), 0, 0, 0));
  FillHostFromImage();
  Script s;
  s.steps = {
      [] {
        // No Open button in the LR edition; OK and Cancel keep their texts.
        EXPECT_EQ(ControlWindow(kShellOpen), nullptr);
        EXPECT_EQ(WindowText(ControlWindow(kShellSaveAs)), "OK");
        SetControlValue(kStrengthControl, 90);
        SendMessageA(ControlWindow(kShellExit), BM_CLICK, 0, 0);
        return true;
      },
  };
  ASSERT_TRUE(Run(s));
  EXPECT_EQ(gGlobals->result, 1);
  EXPECT_EQ(FileBytes(file), before);
}

// Files that cannot be read: a drop of one tells so and lists nothing; an
// image gone since it was listed leaves the list with message 6 when chosen.
TEST_F(ShellDialogTest, UnreadableFilesLeaveTheList) {
  const std::string broken = std::string(VM_RAW_FIXTURES) + "\\truncated.dng";
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  const std::string gone = std::string(folder) + "shell gone " + std::to_string(GetCurrentProcessId()) + ".jpg";
  ASSERT_TRUE(CopyFileA(Fixture("two.jpg").c_str(), gone.c_str(), FALSE));
  gShellSettings.rawDontDisplay = 1;
  Script s;
  s.steps = {
      [&] {
        PostMessageA(gDialogWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({broken})), 0);
        return true;
      },
      [&] {
        if (gBoxes.empty()) return false;
        EXPECT_EQ(gBoxes[0].text, "Unable to open the file\n" + broken);
        EXPECT_EQ(gImageCount, 0);
        EXPECT_FALSE(IsImageLoaded());
        PostMessageA(gDialogWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({Fixture("one.jpg"), gone})), 0);
        return true;
      },
      [&] {
        if (gImageCount != 2 || !IsImageLoaded()) return false;
        DeleteFileA(gone.c_str());
        gBoxes.clear();
        HWND list = ControlWindow(kShellImageList);
        SendMessageA(list, LB_SETCURSEL, 1, 0);
        SendMessageA(gDialogWindow, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        return true;
      },
      [&] {
        if (gBoxes.empty()) return false;
        EXPECT_EQ(gBoxes[0].text, "Unable to open the file\n" + gone);
        EXPECT_EQ(gImageCount, 1);
        EXPECT_EQ(gCurrentImage, 0);
        EXPECT_EQ(GetArrayDim(kArrayFullSource, 0), 96);  // the first photo stays
        SendMessageA(ControlWindow(kShellExit), BM_CLICK, 0, 0);
        return true;
      },
  };
  ASSERT_TRUE(Run(s));
  DeleteFileA(gone.c_str());
}

}  // namespace

namespace {

// The Open button's file dialog, answered by typing a name into it: the photo
// opens, is listed and its folder becomes the folder of the next open dialog.
TEST_F(ShellDialogTest, OpenButtonThroughTheFileDialog) {
  static std::string typed, title;
  typed = Fixture("two.jpg");
  title.clear();
  Script s;
  s.steps = {
      [] {
        PostMessageA(ControlWindow(kShellOpen), BM_CLICK, 0, 0);
        return true;
      },
      [] {
        HWND open = FindWindowA("#32770", "Open");
        if (!open || !IsWindowVisible(open)) return false;
        title = WindowText(open);
        SetDlgItemTextA(open, 1148, typed.c_str());  // the file name box
        PostMessageA(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      },
      [] {
        if (!IsImageLoaded()) return false;
        SendMessageA(ControlWindow(kShellExit), BM_CLICK, 0, 0);
        return true;
      },
  };
  ASSERT_TRUE(Run(s));
  EXPECT_EQ(title, "Open");
  ASSERT_EQ(gImageCount, 1);
  EXPECT_STREQ(gImagePaths[0], typed.c_str());
  EXPECT_EQ(GetArrayDim(kArrayFullSource, 0), 80);
  EXPECT_EQ(std::string(gShellSettings.openFolder), std::string(VM_SHELL_FIXTURES) + "\\");
  EXPECT_STREQ(gShellSettings.recent[0], typed.c_str());
}

}  // namespace

namespace {

std::vector<std::string> gLoggedFor;
void RecordLog() {
  char path[kSettingsPathSize];
  GetCurrentImagePath(path);
  gLoggedFor.push_back(path);
}

// The batch renders every image as the current one: the product's settings
// log of each is named after that image, and the current image is back after.
TEST_F(ShellDialogTest, BatchLogsEachImageAsTheCurrentOne) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  const std::string dir = std::string(folder) + "shell batch log " + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  std::vector<std::string> paths;
  for (const char* n : {"lr_one.tif", "lr_two.png", "lr_three.tif"}) {
    paths.push_back(dir + "\\" + n);
    ASSERT_TRUE(CopyFileA(Fixture(n).c_str(), paths.back().c_str(), FALSE)) << paths.back();
    AddImageFile(paths.back().c_str());
  }
  ShellProductHooks hooks = *ShellTestProduct::Hooks();
  hooks.WriteLoggedSettings = RecordLog;
  SetShellProductHooks(&hooks);
  gLoggedFor.clear();
  ShellSettings& s = gShellSettings;
  std::snprintf(s.batchFolder, sizeof s.batchFolder, "%s", dir.c_str());
  std::snprintf(s.batchSuffix, sizeof s.batchSuffix, "%s", "_b");
  s.batchFormat = 2;
  gCurrentImage = 0;
  ASSERT_TRUE(OpenImage(paths[0].c_str(), 0, 0, 0));
  FillHostFromImage();
  EXPECT_EQ(ProcessBatch(0), 0);
  CloseProgressDialog();
  EXPECT_EQ(gLoggedFor, paths);
  EXPECT_EQ(gCurrentImage, 0);
  for (const std::string& p : paths) {
    const std::string out = p.substr(0, p.rfind('.')) + "_b.png";
    EXPECT_NE(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES) << out;
    DeleteFileA(out.c_str());
    DeleteFileA(p.c_str());
  }
  RemoveDirectoryA(dir.c_str());
}

// The batch's closing histogram redraw takes each product's arguments: control
// values where the product names a control, its constants elsewhere.
TEST_F(ShellUiTest, HistogramArgumentsPerProduct) {
  for (int32_t c : {202, 204, 224, 47, 93, 89, 56})
    CreateControl(c, ClassSlider, "", 5, 60, 50, 10, 0, 0, 0, -1), SetControlRange(c, 0, 1000);
  SetControlValue(202, 3), SetControlValue(204, 1), SetControlValue(224, 400), SetControlValue(47, 7);
  SetControlValue(93, 2), SetControlValue(89, 0), SetControlValue(56, 9);
  struct Case {
    const ShellHistogramCall* call;
    int32_t expected[11];
  } cases[] = {
      {&kNoirvaneShellHistogram, {5, 222, 3, 1, -1, -1, 0, -1, 0, 0, 400}},
      {&kTonarchShellHistogram, {5, 85, 3, 1, 203, 205, 7, 25, 95, 96, 0}},
      {&kHuelaveShellHistogram, {5, 98, 2, 0, 92, 88, 9, 12, 181, 182, 0}},
  };
  for (const Case& c : cases) {
    int32_t got[11];
    ResolveShellHistogram(*c.call, got);
    EXPECT_EQ(std::vector<int32_t>(got, got + 11), std::vector<int32_t>(c.expected, c.expected + 11))
        << c.call->args[1];
  }
}

}  // namespace

namespace {

// Arrays drawn into the preview through the imaging library, centred, in RGB
// and grey; one wider than the preview is not drawn. Resizing goes through the
// library too, 16-bit samples in its 16-bit form.
TEST_F(ShellDialogTest, ArraysDrawnAndResizedThroughTheLibrary) {
  colorManagementOff = 1;
  SetSourceImage(kImageW, kImageH);
  Script s;
  s.steps = {
      [] {
        HWND d = gDialogWindow;
        HWND item = GetDlgItem(d, kItemPreview);
        if (!d || !item || !IsWindowVisible(d)) return false;
        RECT r;
        GetWindowRect(item, &r);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&r), 2);
        const int32_t rw = r.right - r.left, rh = r.bottom - r.top;
        EXPECT_EQ(AllocArray(60, 40, 30, 3, 1), 1);
        for (int32_t y = 0; y < 30; ++y)
          for (int32_t x = 0; x < 40; ++x) {
            SetArrayValue(60, x, y, 0, 200), SetArrayValue(60, x, y, 1, 40), SetArrayValue(60, x, y, 2, 10);
          }
        HDC dc = GetDC(d);
        EXPECT_EQ(DrawArrayImage(60, kShellPreview, dc), 1);
        const int32_t left = r.left + (rw - 40) / 2, top = r.top + (rh - 30) / 2;
        EXPECT_EQ(GetPixel(dc, left, top), RGB(200, 40, 10));            // channel 0 is red
        EXPECT_EQ(GetPixel(dc, left + 39, top + 29), RGB(200, 40, 10));
        EXPECT_NE(GetPixel(dc, left + 40, top + 29), RGB(200, 40, 10));  // centred, not stretched
        EXPECT_EQ(AllocArray(61, 10, 10, 1, 1), 1);
        FillArray(61, 77);
        EXPECT_EQ(DrawArrayImage(61, kShellPreview, dc), 1);
        EXPECT_EQ(GetPixel(dc, r.left + (rw - 10) / 2 + 5, r.top + (rh - 10) / 2 + 5), RGB(77, 77, 77));
        EXPECT_EQ(AllocArray(62, rw + 1, 10, 3, 1), 1);
        EXPECT_EQ(DrawArrayImage(62, kShellPreview, dc), 0);
        EXPECT_EQ(DrawArrayImage(63, kShellPreview, dc), 0);  // empty
        ReleaseDC(d, dc);
        for (int32_t slot : {60, 61, 62}) FreeArray(slot);
        SendMessageA(ControlWindow(kShellExit), BM_CLICK, 0, 0);
        return true;
      },
  };
  ASSERT_TRUE(Run(s));
  colorManagementOff = 0;

  ASSERT_EQ(AllocArray(63, 64, 48, 3, 2), 1);
  FillArray(63, 20000);
  ASSERT_EQ(ResizeArrayImage(63, 64, 32, 24, 17), 1);
  EXPECT_EQ(GetArrayDim(64, 0), 32);
  EXPECT_EQ(GetArrayDim(64, 1), 24);
  EXPECT_EQ(GetArrayDim(64, 3), 2);
  for (int32_t y = 0; y < 24; y += 5)
    for (int32_t x = 0; x < 32; x += 3) ASSERT_EQ(GetArrayValue(64, x, y, 2), 20000) << x << "," << y;
  ASSERT_EQ(AllocArray(65, 64, 1, 1, 1), 1);
  for (int32_t x = 0; x < 64; ++x) SetArrayValue(65, x, 0, 0, x * 4);
  ASSERT_EQ(ResizeArrayImage(65, 66, 16, 1, 16), 1);
  for (int32_t x = 1; x < 16; ++x) EXPECT_GT(GetArrayValue(66, x, 0, 0), GetArrayValue(66, x - 1, 0, 0)) << x;
  // A method the library refuses: 0, with the target freed.
  EXPECT_EQ(ResizeArrayImage(65, 67, 16, 1, 19), 0);
  EXPECT_EQ(GetArrayPointer(67), nullptr);
}

}  // namespace
