// "NVdialog.ini": what Cancel writes comes back at the next start; damaged,
// cut-short and foreign files leave every setting as it was.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/TestSupport.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/tests/NvDialogRun.h"
#include "products/noirvane/events/NoirvaneEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kNvDarkSkinForTest = 15;  // a full dark skin

std::string DialogSettingsPath() {
  char path[kSettingsPathSize] = {};
  GetUserFilePath(path, kNvProductFolder, kNvDialogSettingsFile, 1, kNvRegistryPath);
  return path;
}

// The stored dialog settings and skin of one test must not reach the next:
// every test of the product starts without a dialog settings file, in the
// plain look (a skin file that says "None"; a first start of its own would be
// skinned), unless it sets up another state itself.
void RemoveStoredDialogSettings() {
  char path[kSettingsPathSize] = {};
  for (int i = 0; i < 3 && GetUserFilePath(path, kNvProductFolder, kNvDialogSettingsFile, 0, kNvRegistryPath); ++i)
    DeleteFileA(path);
  if (GetSkinFilePath(path, sizeof path)) DeleteFileA(path);
}

void StartInThePlainLook() {
  RemoveStoredDialogSettings();
  char path[kSettingsPathSize] = {};
  if (!GetSkinFilePath(path, sizeof path)) return;
  char folder[kSettingsPathSize] = {};
  if (ExtractFolderPath(path, folder)) CreateDirectoryA(folder, nullptr);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "Skin1.1\r\n0\r\n-1\r\n";
}

class PlainLookEveryTest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { StartInThePlainLook(); }
  void OnTestEnd(const ::testing::TestInfo&) override { StartInThePlainLook(); }
};
const bool kPlainLookEveryTest = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new PlainLookEveryTest);
  return true;
}();

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class NoirvaneDialogSettingsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(NoirvaneEntryPoints());
    gContext.queryFlag = 1;
    ASSERT_TRUE(SetUpDialogImage(Host(), 640, 420, [](int32_t x, int32_t y, int32_t rgb[3]) {
      rgb[0] = (x * 3) & 255, rgb[1] = (y * 5) & 255, rgb[2] = (x + y) & 255;
    }));
    gCurrentTool = 0;
    gOwnDefaultsPreset[0] = 0;
    gPresetListTop = -1;
  }
  void TearDown() override {
    for (int32_t slot : {kArrayFullSource, kArrayPreviewSource, kArrayPreviewResult}) FreeArray(slot);
    gCurrentTool = 0;
    gOwnDefaultsPreset[0] = 0;
    FrameworkTest::TearDown();
  }
};

TEST_F(NoirvaneDialogSettingsTest, CancelStoresTheToolPresetAndViewAndTheNextStartRestoresThem) {
  const std::string path = DialogSettingsPath();
  ASSERT_FALSE(path.empty());
  int32_t states[22];
  NvDialogRun::Run([&] {
    // The cross tool (Advanced mode offers it), an Own Defaults preset, list view options.
    SetControlValue(kNvModeCombo, NvAdvancedMode);
    FireEvent(kNvHandTool + 2, EventChange, kNvNoMenuMarker);
    ASSERT_EQ(gCurrentTool, 2);
    std::snprintf(gOwnDefaultsPreset, sizeof gOwnDefaultsPreset, "%s", "C:\\Presets\\Grain and Glow.nvp");
    SetControlValue(313, 289 ^ 8);
    SetControlValue(kNvLanguageCombo, 1);
    for (int32_t k = 0; k < 22; ++k) gNvPresetGroupStates[k] = k % 3 == 0;
    std::memcpy(states, gNvPresetGroupStates, sizeof states);
  });
  // Cancel wrote the file: tool on line 6, the preset on 7, 22 states from line 105.
  const std::vector<std::string> lines = Lines(path);
  ASSERT_EQ(lines.size(), 104u + 22u);
  EXPECT_EQ(lines[0], kNvStoreHeader);
  EXPECT_EQ(lines[5], "2");
  EXPECT_EQ(lines[6], "C:\\Presets\\Grain and Glow.nvp");
  EXPECT_EQ(lines[13 + (313 - 310)], std::to_string(289 ^ 8));
  EXPECT_EQ(lines[13 + (kNvLanguageCombo - 310)], "1");
  EXPECT_EQ(lines[103], "22");
  // Themes decide whether the list's states are read back from the list; the
  // file holds what the dialog had.
  for (int32_t k = 0; k < 22; ++k) EXPECT_EQ(lines[104 + k], std::to_string(gNvPresetGroupStates[k])) << k;
  const std::vector<int32_t> written(gNvPresetGroupStates, gNvPresetGroupStates + 22);

  gCurrentTool = 0;
  gOwnDefaultsPreset[0] = 0;
  std::fill(std::begin(gNvPresetGroupStates), std::end(gNvPresetGroupStates), 0);
  NvDialogRun::Run([&] {
    EXPECT_EQ(gCurrentTool, 2);
    EXPECT_STREQ(gOwnDefaultsPreset, "C:\\Presets\\Grain and Glow.nvp");
    EXPECT_EQ(GetControlValue(313), 289 ^ 8);
    EXPECT_EQ(GetControlValue(kNvLanguageCombo), 1);
    for (int32_t k = 0; k < 22; ++k) EXPECT_EQ(gNvPresetGroupStates[k], written[size_t(k)]) << k;
    SetControlValue(kNvLanguageCombo, 0);
  });
}

// A first start has neither file: the dialog takes the default skin
// ("Photoshop Dark") and the default client size, 1008 x 700 pixels in dialog
// units (within the work area), and its skin combo says so; Cancel stores that
// skin. A skin file without a dialog file still gives its look.
TEST_F(NoirvaneDialogSettingsTest, AFirstStartShowsTheDefaultSkinAndSize) {
  RemoveStoredDialogSettings();
  for (int run = 0; run < 2; ++run) {
    NvDialogRun::Run([&] {
      const int32_t wantW = std::min(PixelsToDluX(1008), PixelsToDluX(GetMaxClientSize(0, 0)));
      const int32_t wantH = std::min(PixelsToDluY(700), PixelsToDluY(GetMaxClientSize(1, 0)));
      EXPECT_EQ(GetControlValue(kNvSkinCombo), 3) << "start " << run;
      EXPECT_EQ(IsFullSkin(), 1) << "start " << run;
      EXPECT_EQ(gParams->skinPaletteIndex, 2) << "start " << run;
      EXPECT_EQ(GetDialogColor(), COLORREF(0x393939)) << "start " << run;
      if (run == 0) {
        EXPECT_NEAR(GetDialogClientWidth(), wantW, 1);
        EXPECT_NEAR(GetDialogClientHeight(), wantH, 1);
      }
    });
  }
  char skinPath[kSettingsPathSize] = {};
  ASSERT_TRUE(GetSkinFilePath(skinPath, sizeof skinPath));
  std::ifstream skinFile(skinPath, std::ios::binary);
  std::stringstream written;
  written << skinFile.rdbuf();
  EXPECT_EQ(written.str(), "Skin1.1\r\n3\r\n" + std::to_string(GetControlValue(kNvPreviewColourBox)) + "\r\n");

  DeleteFileA(DialogSettingsPath().c_str());
  WriteText(skinPath, "Skin1.1\r\n" + std::to_string(kNvDarkSkinForTest) + "\r\n0\r\n");
  NvDialogRun::Run([&] {
    EXPECT_EQ(GetControlValue(kNvSkinCombo), kNvDarkSkinForTest);
    EXPECT_EQ(IsSkinActive(), 1);
  });
  // A skin file that says "None" gives the plain look.
  DeleteFileA(DialogSettingsPath().c_str());
  WriteText(skinPath, "Skin1.1\r\n0\r\n-1\r\n");
  NvDialogRun::Run([&] {
    EXPECT_EQ(GetControlValue(kNvSkinCombo), kSkinNone);
    EXPECT_EQ(IsSkinActive(), 0);
  });
}

TEST_F(NoirvaneDialogSettingsTest, DamagedFilesLeaveEverySettingAsItWas) {
  const std::string path = DialogSettingsPath();
  ASSERT_FALSE(path.empty());
  NvDialogRun::Run([&] {
    // A good file of the dialog's own, then with tool 4, a preset, list top 3,
    // view options 281 and every category collapsed.
    ASSERT_EQ(NoirvaneWriteDialogSettings(), 1);
    std::vector<std::string> lines = Lines(path);
    ASSERT_EQ(lines.size(), 126u);
    lines[5] = "4", lines[6] = "C:\\Own.nvp", lines[7] = "3", lines[13 + 3] = "281";
    for (size_t k = 104; k < lines.size(); ++k) lines[k] = "1";
    auto join = [](const std::vector<std::string>& l) {
      std::string out;
      for (const std::string& x : l) out += x + "\r\n";
      return out;
    };
    auto with = [&](size_t index, const char* text) {
      std::vector<std::string> l = lines;
      l[index] = text;
      return join(l);
    };
    const std::string whole = join(lines);
    struct Case {
      const char* what;
      std::string bytes;
      int32_t taken;  // 2: all, 1: all but the tool, 0: nothing
    } cases[] = {
        {"whole", whole, 2},
        {"empty", "", 0},
        {"header only", "Noirvane2.0\r\n", 0},
        {"cut in the control values", whole.substr(0, whole.size() / 2), 0},
        {"cut in the check states", whole.substr(0, whole.size() - 9), 0},
        {"a word among the control values", with(40, "seven"), 0},
        {"a check count with no states", join(std::vector<std::string>(lines.begin(), lines.begin() + 104)), 0},
        {"binary", std::string("\x00\xff\x01\x80zz\n\n\x7f", 9), 0},
        {"a tool no button has", with(5, "9"), 1},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      WriteText(path, c.bytes);
      gCurrentTool = 1;
      std::snprintf(gOwnDefaultsPreset, sizeof gOwnDefaultsPreset, "%s", "kept.nvp");
      gPresetListTop = -1;
      std::fill(std::begin(gNvPresetGroupStates), std::end(gNvPresetGroupStates), 0);
      SetControlValue(313, 289);
      EXPECT_EQ(NoirvaneReadDialogSettings(), c.taken ? 1 : 0);
      EXPECT_EQ(gCurrentTool, c.taken == 2 ? 4 : 1);
      EXPECT_STREQ(gOwnDefaultsPreset, c.taken ? "C:\\Own.nvp" : "kept.nvp");
      EXPECT_EQ(gPresetListTop, c.taken ? 3 : -1);
      EXPECT_EQ(gNvPresetGroupStates[21], c.taken ? 1 : 0);
      EXPECT_EQ(GetControlValue(313), c.taken ? 281 : 289);
      // The dialog keeps at least its smallest size.
      EXPECT_GE(GetDialogClientWidth(), kDefaultClientWidth - 2);
    }
    gCurrentTool = 0;
  });
}

}  // namespace
