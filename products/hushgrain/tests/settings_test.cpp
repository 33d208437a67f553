// Hushgrain's settings in the live dialog, started once as a first run: preset
// files through the preview sets, damaged files that change nothing, the preset
// list's filters and items, every built-in camera preset, the Keep options,
// Default Settings, the mode switch, the Easy Mode levels, the dialog settings
// file and, in the plug-in build, Auto Preset from EXIF blocks the host serves.
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Settings.h"
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/parse/HgFiles.h"
#include "products/hushgrain/parse/HgTables.h"
#include "products/hushgrain/tests/HgSupport.h"
#if VM_PLUGIN_BUILD
#include "framework/services/PluginHost.h"
#else
#include "host/standalone/ShellCore.h"
#endif

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using dialog_case::Visible;
using dialog_case::WaitFor;

void Change(int32_t ctl, int32_t value) { dialog_case::Change(ctl, value); }
bool Render() { return dialog_case::RenderAndWait(kHgTimingText); }
void Shoot(const std::string& name) { dialog_case::Shoot(HG_SCREENSHOT_DIR, "hushgrain", name); }

// Callers append a file name straight to the result, so the folder has to come back with its
// trailing separator.
std::string PresetFolder() {
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, kHushgrainProductFolder, kHushgrainRegistryPath);
  return folder;
}

// Binary mode keeps each "\n" a single byte, so the newline counts and byte cuts in the cases
// match what is on disk. The stream closes on return, before a caller hands the path to a reader.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

// A preset file: header, one set, current set 0, controls 0..199 from the live values with some changed.
std::string PresetText(const std::vector<std::pair<int32_t, int32_t>>& changes, const char* header = "Hushgrain1.0") {
  std::vector<int32_t> v(200);
  // The values are taken at the moment of the call, so a control that is not listed in changes
  // gets whatever the dialog shows then.
  for (int32_t n = 0; n < 200; ++n) v[size_t(n)] = GetControlValue(n);
  // Control numbers have to lie in 0..199, as they index the vector directly. With a number listed
  // twice, the later pair wins.
  for (const auto& [ctl, value] : changes) v[size_t(ctl)] = value;
  std::string s = std::string(header) + "\n1\n0\n";
  for (int32_t x : v) s += std::to_string(x) + "\n";
  return s;
}

std::vector<std::string> Items() {
  std::vector<std::string> out;
  const int32_t n = GetItemCount(kHgPresetList);
  for (int32_t i = 0; i < n; ++i) {
    // The buffer is zeroed for each item, so no text of the item before can carry over.
    char text[1100] = {};
    GetItemText(kHgPresetList, i, text);
    out.push_back(text);
  }
  return out;
}

// The whole item text has to match. An own preset is listed without its extension and with " *"
// behind it, so Indoor.hgp is looked up as "Indoor *". The result -1 for a missing item is also
// the list's value for no selection.
int32_t IndexOf(const std::string& item) {
  const auto items = Items();
  const auto at = std::find(items.begin(), items.end(), item);
  return at == items.end() ? -1 : int32_t(at - items.begin());
}

std::string Title() {
  char title[512] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  return title;
}

// Mode 1 is Advanced and 0 is Easy. The change is sent only when the mode differs, because a
// switch rewrites sliders: SwitchingModesCarriesSaturation expects Recover to go from 10 to 40 on
// the way to Easy Mode.
void SetMode(int32_t mode) {
  if (GetControlValue(kHgMode) != mode) Change(kHgMode, mode);
}

// Write and read are checked apart from applying: the read fills one set of the array, and the
// controls are compared after HushgrainApplySettingsSet. All cases share one live dialog, so this
// one ends by going back to Preview 1.
TEST(HushgrainSettings, PresetFileLandsInTheCurrentSet) {
  const std::string path = PresetFolder() + "RoundTrip.hgp";
  // Sets count from 0, so value 1 is Preview 2. The same 1 is expected as the third line of the
  // file, behind the header and the number of sets.
  Change(kHgPreviewSets, 1);
  SetControlValue(0, 77), SetControlValue(1, 33), SetControlValue(kHgSharpAmount, 120);
  ASSERT_EQ(HushgrainWritePreset(kHgPreviewSetArray, path.c_str(), kHushgrainHeader, kHgPreviewSets), 1);
  std::string text;
  ASSERT_TRUE(ReadSmallFile(path.c_str(), text));
  EXPECT_EQ(text.rfind("Hushgrain1.0\n1\n1\n77\n33\n", 0), 0u) << "saved while Preview 2 is current";
  // 203 lines are the header, the set count, the current set and 200 control values.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 203);

  // Read while Preview 3 is current: the values go to set 2 whatever line 3 says.
  Change(kHgPreviewSets, 2);
  // Values unlike the saved 77, 33 and 120, so the later checks can pass only if the file's values
  // arrive.
  SetControlValue(0, 10), SetControlValue(1, 5), SetControlValue(kHgSharpAmount, 0);
  ASSERT_EQ(HushgrainReadPreset(kHgPreviewSetArray, path.c_str(), kHushgrainHeader, kHushgrainTitle, kHgPreviewSets, 200), 1);
  // The indices are control, set, 0: control 0 of set 2, which is Preview 3.
  EXPECT_EQ(GetArrayValue(kHgPreviewSetArray, 0, 2, 0), 77);
  // The file holds controls 0..199, so slot 200 is the first one past its values and has to stay
  // at -1.
  EXPECT_EQ(GetArrayValue(kHgPreviewSetArray, 200, 2, 0), -1);
  EXPECT_NE(Title().find("Hushgrain 1.13 - Last Preset: RoundTrip.hgp"), std::string::npos) << Title();
  HushgrainApplySettingsSet(kHgPreviewSetArray, 2, 0);
  EXPECT_EQ(GetControlValue(0), 77);
  EXPECT_EQ(GetControlValue(1), 33);
  EXPECT_EQ(GetControlValue(kHgSharpAmount), 120);
  // Back to Preview 1, which still holds the start's values.
  Change(kHgPreviewSets, 0);
  EXPECT_EQ(GetControlValue(0), 50);
  ASSERT_TRUE(Render());
}

// Open Preset... and Save Preset... through their file dialogs, answered with
// a typed name and OK, or with Cancel.
TEST(HushgrainSettings, PresetFileDialogsSaveAndOpen) {
  using dialog_case::FileDialogAnswer;
  // A leftover from an earlier run is removed first, otherwise the exists check below could pass
  // without a save.
  const std::filesystem::path preset = std::filesystem::temp_directory_path() / "hushgrain menu preset.hgp";
  std::filesystem::remove(preset);
  Change(kHgPreviewSets, 0);
  const int32_t before = GetControlValue(1);
  SetControlValue(1, 33);
  // The answer has to be set before the call, since the call returns only once its dialog is
  // closed. The tick hook installed in main gives the answer while the dialog is open.
  FileDialogAnswer::Expect(HushgrainShortText(37), preset.string());
  HushgrainSavePreset();
  // An answer still pending means that no dialog came up to take it.
  EXPECT_FALSE(FileDialogAnswer::pending) << "no save dialog";
  ASSERT_TRUE(std::filesystem::exists(preset));
  std::string text;
  ASSERT_TRUE(ReadSmallFile(preset.string().c_str(), text));
  hgparse::HgpFile f;
  // Parsing the text directly checks the saved file without going through the dialog's own read.
  // values[0][1] is control 1 of the first set.
  ASSERT_EQ(hgparse::ParseHgp(text, false, &f), hgparse::HgpError::kNone);
  EXPECT_EQ(f.values[0][1], 33);

  // With the control moved to 5, the 33 expected below has to come from the opened file.
  SetControlValue(1, 5);
  FileDialogAnswer::Expect(HushgrainShortText(35), preset.string());
  EXPECT_EQ(HushgrainOpenPreset(), 1);
  EXPECT_FALSE(FileDialogAnswer::pending) << "no open dialog";
  EXPECT_EQ(GetControlValue(1), 33);
  EXPECT_NE(Title().find("Last Preset: hushgrain menu preset.hgp"), std::string::npos) << Title();

  // Cancelled dialogs read and write nothing.
  SetControlValue(1, 5);
  const std::string title = Title();
  // The last argument makes the answer Cancel, although a valid existing file is named. Control 1
  // therefore has to stay at 5 and the title unchanged.
  FileDialogAnswer::Expect(HushgrainShortText(35), preset.string(), true);
  EXPECT_EQ(HushgrainOpenPreset(), 0);
  EXPECT_FALSE(FileDialogAnswer::pending) << "no open dialog";
  EXPECT_EQ(GetControlValue(1), 5);
  EXPECT_EQ(Title(), title);
  const std::filesystem::path other = std::filesystem::temp_directory_path() / "hushgrain never written.hgp";
  std::filesystem::remove(other);
  FileDialogAnswer::Expect(HushgrainShortText(37), other.string(), true);
  HushgrainSavePreset();
  EXPECT_FALSE(FileDialogAnswer::pending) << "no save dialog";
  EXPECT_FALSE(std::filesystem::exists(other));
  // Cleared by hand so that an answer nobody took cannot reach a file dialog of a later case.
  FileDialogAnswer::pending = false;
  // Control 1 is 5 at this point, so a save that went to the earlier file in spite of Cancel would
  // show here as 5 instead of 33.
  ASSERT_TRUE(ReadSmallFile(preset.string().c_str(), text));
  ASSERT_EQ(hgparse::ParseHgp(text, false, &f), hgparse::HgpError::kNone);
  EXPECT_EQ(f.values[0][1], 33) << "the preset saved before was written again";
  SetControlValue(1, before);
  std::filesystem::remove(preset);
  ASSERT_TRUE(Render());
}

TEST(HushgrainSettings, DamagedFilesChangeNothing) {
  const std::string path = PresetFolder() + "Damaged.hgp";
  // The damaged variants made from this text, and the one for another product, carry 99 for
  // control 0. A reader that accepted part of such a file would show 99 where the checks want the
  // old value.
  const std::string good = PresetText({{0, 99}});
  std::string huge = good;
  // The search finds control 0, as the lines before it are "1" and "0". The +1 steps over the
  // newline, so just the two digits are replaced. The new number is above 2147483647 and does not
  // fit a 32-bit control value.
  huge.replace(huge.find("\n99\n") + 1, 2, "99999999999");
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"a huge number", huge},
      {"another product", PresetText({{0, 99}}, "Keenforge2.0")},
      {"empty", ""},
  };
  // 44 is neither the file's 99 nor the default 50, so both a partial load and a reset would be
  // noticed.
  SetControlValue(0, 44);
  for (const Case& c : cases) {
    WriteFile(path, c.text);
    const int32_t before = GetArrayValue(kHgPreviewSetArray, 0, 0, 0);
    // A refused file has to give 0 and a non-empty error text, and leave both the array and the
    // control as they were.
    EXPECT_EQ(HushgrainReadPreset(kHgPreviewSetArray, path.c_str(), kHushgrainHeader, kHushgrainTitle, kHgPreviewSets, 200), 0)
        << c.what;
    EXPECT_STRNE(HushgrainLastPresetError(), "") << c.what;
    EXPECT_EQ(GetArrayValue(kHgPreviewSetArray, 0, 0, 0), before) << c.what;
    EXPECT_EQ(GetControlValue(0), 44) << c.what;
  }
  // A damaged "Hushgrain.ini" for Previous Settings leaves the controls alone, and so does a missing Own Defaults file.
  char ini[kSettingsPathSize];
  ASSERT_TRUE(HushgrainUserFilePath(ini, "Hushgrain.ini", 1));
  std::string kept;
  ASSERT_TRUE(ReadSmallFile(ini, kept));
  // The cut takes 300 bytes off the end, so the file still begins as a normal one and the damage
  // shows only further on.
  WriteFile(ini, kept.substr(0, kept.size() - 300));
  // The first argument chooses the source: 0 Default Settings, 1 Previous Settings, 2 Own
  // Defaults, 3 Logged Settings. A last argument of 1 keeps the call from showing a message, as
  // the logged-settings case checks.
  HushgrainApplyStartupSettings(1, 0, 1);
  EXPECT_EQ(GetControlValue(0), 44);
  // The intact file goes back at once, because a later case applies Previous Settings again.
  WriteFile(ini, kept);
  std::snprintf(gHushgrain.ownDefaults, sizeof gHushgrain.ownDefaults, "%s", (PresetFolder() + "Gone.hgp").c_str());
  // Emptied so that the count below covers this one call. The ASSERT on the size also guards the
  // access to gBoxes[0].
  gBoxes.clear();
  HushgrainApplyStartupSettings(2, 0, 0);
  EXPECT_EQ(GetControlValue(0), 44);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_NE(gBoxes[0].text.find("Gone.hgp"), std::string::npos) << gBoxes[0].text;
  EXPECT_EQ(gHushgrain.ownDefaults[0], 0) << "the path is cleared";
  gBoxes.clear();
  std::filesystem::remove(path);
  SetControlValue(0, 50);
}

TEST(HushgrainSettings, PresetListFilters) {
  const std::string folder = PresetFolder();
  // The files and the folder have to exist before the filter is changed, since the list is
  // examined right after that change.
  WriteFile(folder + "Indoor.hgp", PresetText({{0, 64}}));
  WriteFile(folder + "Notes.hgi", "not a preset\n");
  std::filesystem::create_directory(folder + "Folder.hgp");
  // Filter 0 lists own and built-in presets together, 1 the own ones, 2 the built-in ones.
  Change(kHgPresetFilter, 0);
  auto items = Items();
  EXPECT_NE(IndexOf("Indoor *"), -1);
  EXPECT_EQ(IndexOf("Notes"), -1) << "only .hgp files are listed";
  EXPECT_EQ(IndexOf("Folder *"), -1) << "folders are not presets";
  EXPECT_EQ(items.back(), "Mobile - ISO 50");
  // The count text has to agree with the list itself, so the check holds however many own presets
  // lie in the folder.
  EXPECT_EQ(std::string(GetControlText(kHgPresetCount)), std::to_string(items.size()) + " presets");
  Change(kHgPresetFilter, 1);
  items = Items();
  EXPECT_NE(IndexOf("Indoor *"), -1);
  EXPECT_EQ(IndexOf("DSLR - ISO 102400"), -1);
  Change(kHgPresetFilter, 2);
  items = Items();
  ASSERT_EQ(items.size(), 21u);
  EXPECT_EQ(items[0], "DSLR - ISO 102400");
  EXPECT_EQ(IndexOf("Indoor *"), -1);

  // Choosing the own preset loads Indoor.hgp from the presets folder.
  Change(kHgPresetFilter, 0);
  // The index is looked up at this point, because an own preset's place depends on the filter and
  // on the other files in the folder.
  Change(kHgPresetList, IndexOf("Indoor *"));
  EXPECT_EQ(GetControlValue(0), 64);
  EXPECT_EQ(GetControlValue(kHgPresetFilter), 0) << "the list keeps its filter";
  EXPECT_NE(Title().find("Last Preset: Indoor *"), std::string::npos) << Title();
  Shoot("presets");
  std::filesystem::remove(folder + "Notes.hgi");
  std::filesystem::remove(folder + "Folder.hgp");
}

TEST(HushgrainSettings, EveryCameraPresetSetsItsRow) {
  SetMode(1);
  // Both Keep options have to be off. Otherwise the intensity and sharpness controls would hold
  // their old values and not take the row's.
  SetControlValue(kHgKeepLumIntensity, 0), SetControlValue(kHgKeepSharpness, 0);
  // With the built-in presets alone in the list, item number and table row are the same, which
  // lets row serve as both below.
  Change(kHgPresetFilter, 2);
  for (int32_t row = 0; row < hgparse::kHgCameraPresetCount; ++row) {
    // Planted before each row, so that a control the preset does not set has to be seen returning
    // to its default rather than keeping 7 or 13.
    SetControlValue(kHgRecover, 7), SetControlValue(kHgGrainAmount, 13), SetControlValue(kHgFromOriginal, 0);
    Change(kHgPresetList, row);
    const auto& preset = hgparse::kHgCameraPresets[row];
    for (int32_t k = 0; k < 13; ++k) {
      const int32_t ctl = hgparse::kHgCameraPresetControls[k];
      // A negative table value means that the preset leaves the control out, and the expected
      // value is then the control's default.
      const int32_t want = preset.values[k] >= 0 ? preset.values[k] : GetControlDefault(ctl);  // reset first
      EXPECT_EQ(GetControlValue(ctl), want) << preset.name << ", control " << ctl;
    }
    // Entries 5 and 6 are the two color thresholds. With 12 and 15 the separate switch is expected
    // on, with 12 and 12 off.
    EXPECT_EQ(GetControlValue(kHgSeparateThresholds), preset.values[5] != preset.values[6] ? 1 : 0) << preset.name;
    EXPECT_EQ(GetControlValue(kHgFromOriginal), 1) << preset.name;
    // Applying a preset also resets controls, and Default Settings sets this list to -1, so the
    // chosen row has to survive the reset.
    EXPECT_EQ(GetControlValue(kHgPresetList), row);
    EXPECT_NE(Title().find(std::string("Last Preset: ") + preset.name), std::string::npos) << Title();
  }
  Change(kHgPresetFilter, 0);
}

TEST(HushgrainSettings, KeepLumIntensityAndKeepSharpness) {
  SetMode(1);
  const std::string path = PresetFolder() + "Keep.hgp";
  // The file differs from the live values in each kept control and also in control 1, which no
  // Keep option covers. That one shows the preset was applied at all: it has to become 40.
  WriteFile(path, PresetText({{0, 20}, {kHgSharpAmount, 250}, {kHgSharpRadius, 70}, {kHgSurface, 5}, {1, 40}}));
  SetControlValue(kHgKeepLumIntensity, 1), SetControlValue(kHgKeepSharpness, 1);
  SetControlValue(0, 77), SetControlValue(kHgSharpAmount, 60), SetControlValue(kHgSharpRadius, 30),
      SetControlValue(kHgSurface, 45);
  ASSERT_EQ(HushgrainReadPreset(kHgPreviewSetArray, path.c_str(), kHushgrainHeader, kHushgrainTitle, kHgPreviewSets, 200), 1);
  HushgrainApplySettingsSet(kHgPreviewSetArray, GetControlValue(kHgPreviewSets), 0);
  EXPECT_EQ(GetControlValue(1), 40) << "the preset applies";
  EXPECT_EQ(GetControlValue(0), 77);
  EXPECT_EQ(GetControlValue(kHgSharpAmount), 60);
  EXPECT_EQ(GetControlValue(kHgSharpRadius), 30);
  EXPECT_EQ(GetControlValue(kHgSurface), 45);
  // Previous Settings keeps them too.
  HushgrainApplyStartupSettings(1, 0, 1);
  EXPECT_EQ(GetControlValue(0), 77);
  // A built-in camera preset keeps them in Advanced Mode only.
  Change(kHgPresetFilter, 2);
  Change(kHgPresetList, 0);
  EXPECT_EQ(GetControlValue(0), 77);
  EXPECT_EQ(GetControlValue(kHgSharpRadius), 30);
  // The Keep options are still 1 here, yet in Easy Mode the row's own values are expected. Entry 0
  // of the row belongs to control 0 and entry 10 to the sharpening radius.
  SetMode(0);
  Change(kHgPresetList, 1);
  EXPECT_EQ(GetControlValue(0), hgparse::kHgCameraPresets[1].values[0]);
  EXPECT_EQ(GetControlValue(kHgSharpRadius), hgparse::kHgCameraPresets[1].values[10]);
  SetMode(1);
  SetControlValue(kHgKeepLumIntensity, 0), SetControlValue(kHgKeepSharpness, 0);
  Change(kHgPresetFilter, 0);
  std::filesystem::remove(path);
}

TEST(HushgrainSettings, DefaultSettingsResetSlidersOnly) {
  SetMode(1);
  Change(kHgSplitView, 2);
  // Each value set here differs from the default expected after the reset: 5 against 50, 60
  // against 0, and the switches turned the other way.
  SetControlValue(0, 5), SetControlValue(kHgGrainAmount, 60), SetControlValue(kHgFromOriginal, 0);
  SetControlValue(kHgSharpOn, 0), SetControlValue(kHgViewL, 1), SetControlValue(kHgPresetList, 3);
  gHushgrain.sampleArea = HgRect{10, 10, 50, 50};
  HushgrainApplyStartupSettings(0, 0, 0);
  EXPECT_EQ(GetControlValue(0), 50);
  EXPECT_EQ(GetControlValue(kHgGrainAmount), 0);
  EXPECT_EQ(GetControlValue(kHgFromOriginal), 1);
  EXPECT_EQ(GetControlValue(kHgSharpOn), 1);
  EXPECT_EQ(GetControlValue(kHgViewL), 0);
  EXPECT_EQ(GetControlValue(kHgPresetList), -1);
  EXPECT_EQ(GetControlValue(kHgSplitView), 2) << "combo boxes keep their values";
  EXPECT_EQ(GetControlValue(kHgPresetFilter), 0);
  // An x0 of -1 marks that there is no sample area, so the reset drops the one set above.
  EXPECT_EQ(gHushgrain.sampleArea.x0, -1);
  Change(kHgSplitView, 0);
  ASSERT_TRUE(Render());
}

TEST(HushgrainSettings, SwitchingModesCarriesSaturation) {
  SetMode(1);
  Change(kHgMainTab, 1);
  // The 10 does not survive: Easy Mode is expected to show Recover 40 with saturation still off.
  // The way back gives Recover 0 with saturation on, not the values set here.
  SetControlValue(kHgSatOn, 0), SetControlValue(kHgRecover, 10);
  SetMode(0);
  EXPECT_EQ(GetControlValue(kHgRecover), 40);
  EXPECT_EQ(GetControlValue(kHgSatOn), 0);
  EXPECT_EQ(GetControlValue(kHgFromOriginal), 1);
  EXPECT_TRUE(Visible(kHgEasyIntensity));
  EXPECT_FALSE(Visible(0));
  SetMode(1);
  EXPECT_EQ(GetControlValue(kHgSatOn), 1);
  EXPECT_EQ(GetControlValue(kHgRecover), 0);
  EXPECT_FALSE(Visible(kHgEasyIntensity));
  EXPECT_TRUE(Visible(0));
  Change(kHgMainTab, 0);
}

TEST(HushgrainSettings, EasyLevelsSetAndFollowTheSliders) {
  SetMode(0);
  Change(kHgMainTab, 1);
  struct Target {
    int32_t list, item, ctl;
  };
  // Each row says which item of a list's level table feeds which control. Item 1 of list 84 feeds
  // both 12 and 13, the two color thresholds, so a level of that list can match only while the two
  // are equal.
  const Target targets[] = {{82, 0, 0},  {83, 0, 1},  {83, 1, 2},  {83, 2, 3},  {84, 0, 10}, {84, 1, 12},
                            {84, 1, 13}, {84, 2, 14}, {85, 0, 21}, {85, 1, 23}, {85, 2, 22}};
  for (int32_t level = 0; level < 5; ++level) {
    for (int32_t list = kHgEasyIntensity; list <= kHgEasyStrength; ++list) Change(list, level);
    for (const Target& t : targets)
      EXPECT_EQ(GetControlValue(t.ctl), HushgrainEasyLevelValue(t.list, level, t.item))
          << "list " << t.list << " level " << level << " control " << t.ctl;
    // The lists are emptied so that the sync has to work the level out from the slider values
    // alone. For level 3, all four lists have to come back as 3.
    for (int32_t list = kHgEasyIntensity; list <= kHgEasyStrength; ++list) SetControlValue(list, -1);
    HushgrainSyncEasyLevels();
    for (int32_t list = kHgEasyIntensity; list <= kHgEasyStrength; ++list)
      EXPECT_EQ(GetControlValue(list), level) << "list " << list;
  }
  // The table's defaults: Intensity 50%, Reduction Mid, color Reduction Low, Strength Low; after a render.
  HushgrainApplyStartupSettings(0, 0, 0);
  // Nothing calls the sync here: the lists are set to -1 and the render itself has to fill them
  // again.
  for (int32_t list = kHgEasyIntensity; list <= kHgEasyStrength; ++list) SetControlValue(list, -1);
  ASSERT_TRUE(Render());
  // Levels count from 0, so 2 is the middle of the five and 1 is the one called Low.
  EXPECT_EQ(GetControlValue(82), 2);
  EXPECT_EQ(GetControlValue(83), 2);
  EXPECT_EQ(GetControlValue(84), 1);
  EXPECT_EQ(GetControlValue(85), 1);
  Shoot("easy_manual");
  Change(kHgMainTab, 0);
  Shoot("easy_auto");
  Change(kHgMainTab, 1);
  // Separate color thresholds match no level; listbars follow their sliders.
  SetControlValue(kHgCrThreshold, 15);
  // The radius is held in tenths: 40 is 4.0, which is item 2 of its listbar. The 15 set further
  // down is 1.5, which is no item, so the listbar goes to -1.
  SetControlValue(kHgSharpRadius, 40);
  SetControlValue(kHgColIntensity, 100);
  SetControlValue(1, 25);
  HushgrainSyncEasyLevels();
  EXPECT_EQ(GetControlValue(84), -1);
  EXPECT_EQ(GetControlValue(79), 2) << "Radius 4.0";
  EXPECT_EQ(GetControlValue(74), 3) << "color Intensity 100, the last item";
  EXPECT_EQ(GetControlValue(71), 3) << "Threshold 25";
  SetControlValue(kHgSharpRadius, 15);
  HushgrainSyncEasyLevels();
  EXPECT_EQ(GetControlValue(79), -1);
  HushgrainApplyStartupSettings(0, 0, 0);
  SetMode(1);
  Change(kHgMainTab, 0);
}

TEST(HushgrainSettings, DialogSettingsRoundTrip) {
  const std::string path = PresetFolder() + "dialog-test.ini";
  gHushgrain.tool = 4;
  std::snprintf(gHushgrain.ownDefaults, sizeof gHushgrain.ownDefaults, "%s", "C:\\mine\\Own.hgp");
  // Only the size of the limit comes back, moved to the origin: 130 - 10 gives x1 = 120 and 100 -
  // 20 gives y1 = 80.
  gHushgrain.previewLimit = HgRect{10, 20, 130, 100};
  const int32_t skin = GetControlValue(kHgSkinCombo);
  SetControlValue(kHgKeepLumIntensity, 1);
  ASSERT_EQ(HushgrainWriteDialogSettings(path.c_str()), 1);
  // Everything just written is wiped first, so the values checked below have to come from the
  // file.
  gHushgrain.tool = 0, gHushgrain.ownDefaults[0] = 0, gHushgrain.previewLimit = HgRect();
  SetControlValue(kHgKeepLumIntensity, 0);
  EXPECT_NE(HushgrainReadDialogSettings(path.c_str()), 0);
  EXPECT_EQ(gHushgrain.tool, 4);
  EXPECT_STREQ(gHushgrain.ownDefaults, "C:\\mine\\Own.hgp");
  EXPECT_EQ(gHushgrain.previewLimit.x0, 0);
  EXPECT_EQ(gHushgrain.previewLimit.x1, 120);
  EXPECT_EQ(gHushgrain.previewLimit.y1, 80);
  EXPECT_EQ(GetControlValue(kHgKeepLumIntensity), 1);
  EXPECT_EQ(GetControlValue(kHgSkinCombo), skin);
  // A file cut in its control block keeps the tool and the controls as they are.
  std::string text;
  ASSERT_TRUE(ReadSmallFile(path.c_str(), text));
  WriteFile(path, text.substr(0, text.size() - 30));
  // The tool is expected to end at 0, which is neither this 1 nor the 4 in the file. The Keep
  // option stays 0 although the file was written with 1.
  gHushgrain.tool = 1;
  SetControlValue(kHgKeepLumIntensity, 0);
  HushgrainReadDialogSettings(path.c_str());
  EXPECT_EQ(gHushgrain.tool, 0);
  EXPECT_EQ(GetControlValue(kHgKeepLumIntensity), 0);
  // The tool, path and limit belong to the whole dialog, so they are emptied again for the cases
  // that follow.
  gHushgrain.tool = 0, gHushgrain.ownDefaults[0] = 0, gHushgrain.previewLimit = HgRect();
  std::filesystem::remove(path);
}

#if VM_PLUGIN_BUILD

// ---- Auto Preset from the host's EXIF -----------------------------------------------

std::string gExif;

// A little-endian TIFF block with make, model and (when not 0) ISO in IFD 0.
std::string ExifBlock(const std::string& make, const std::string& model, uint32_t iso) {
  // The zero fill also ends both texts, so they need no terminator of their own. The make has to
  // fit in the 100 bytes from 200 to 300, and the model in the rest of the block.
  std::string b(512, '\0');
  auto put16 = [&](size_t at, uint32_t v) { b[at] = char(v), b[at + 1] = char(v >> 8); };
  auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF), put16(at + 2, v >> 16); };
  b[0] = b[1] = 'I';
  // 42 is the TIFF mark, and 8 is the offset of IFD 0, right behind the 8-byte header.
  put16(2, 42), put32(4, 8);
  const uint32_t entries = iso ? 3 : 2;
  put16(8, entries);
  auto entry = [&](uint32_t i, uint32_t tag, uint32_t type, uint32_t count, uint32_t value) {
    // Entries are 12 bytes each and start behind the 2-byte count at offset 8, so entry 2 lies at
    // 10 + 24 = 34.
    const size_t e = 10 + 12 * i;
    put16(e, tag), put16(e + 2, type), put32(e + 4, count), put32(e + 8, value);
  };
  // Tag 271 is the make and 272 the model, both of type 2, text. The count includes the closing
  // zero, 18 for "NIKON CORPORATION", and the last number is the offset of the text in the block.
  entry(0, 271, 2, uint32_t(make.size() + 1), 200);
  entry(1, 272, 2, uint32_t(model.size() + 1), 300);
  // Tag 34855 is the ISO speed, of type 3, a 16-bit number kept in the entry itself. 65535 is
  // therefore the highest value that can be passed. With iso 0 the entry is left out altogether.
  if (iso) entry(2, 34855, 3, 1, iso);
  // A next-IFD offset of 0 ends the chain. It follows the last entry, at 46 with three entries and
  // at 34 with two.
  put32(10 + 12 * entries, 0);
  b.replace(200, make.size(), make);
  b.replace(300, model.size(), model);
  return b;
}

// While this is empty the host has no title to give, and ServeProperty refuses the request.
std::string gTitle;

// Plays the host's property callback for two keys, the title and the EXIF block, fed from gTitle
// and gExif. The handle is nulled first, so a refusal leaves no old one behind. A request for an
// empty title falls through to the second test, which answers -30901.
OSErr ServeProperty(OSType signature, OSType key, int32_t, intptr_t*, Handle* complex) {
  if (complex) *complex = nullptr;
  if (signature == MakeOSType('8', 'B', 'I', 'M') && key == MakeOSType('t', 'i', 't', 'l') && complex && !gTitle.empty()) {
    // Room for the 256 characters a title may have: the framework reads that much without a handle suite.
    *complex = NewMemoryHandle(300);
    if (!*complex) return -108;
    std::memcpy(**complex, gTitle.data(), gTitle.size());
    return 0;
  }
  if (signature != MakeOSType('8', 'B', 'I', 'M') || key != MakeOSType('E', 'X', 'I', 'F') || gExif.empty() || !complex)
    return -30901;
  *complex = NewMemoryHandle(int32_t(gExif.size()));
  if (!*complex) return -108;
  std::memcpy(**complex, gExif.data(), gExif.size());
  return 0;
}

// No selection and a failed text lookup both give an empty string, which equals none of the
// expected item names.
std::string SelectedItem() {
  char text[1100] = {};
  if (GetControlValue(kHgPresetList) < 0 || !GetItemText(kHgPresetList, GetControlValue(kHgPresetList), text)) return "";
  return text;
}

TEST(HushgrainAutoPreset, ChoosesTheBuiltInPresetOfClassAndBand) {
  SetMode(1);
  Change(kHgPresetFilter, 0);
  struct Case {
    const char* make;
    const char* model;
    uint32_t iso;
    const char* item;
  };
  // The ISO picks a near band: 1000 goes to 800 and 80 to 100. 65535, the most the field can hold,
  // counts as 102400, while 64000 stays at 51200. A Compact at 6400 gets 3200, and a block without
  // ISO gets the ISO 100 preset of its class.
  const Case cases[] = {
      {"Canon", "Canon EOS 5D", 1000, "DSLR - ISO 800"},   {"Canon", "Canon EOS 5D", 64000, "DSLR - ISO 51200"},
      {"Canon", "Canon EOS 5D", 65535, "DSLR - ISO 102400"}, {"Canon", "Canon PowerShot S95", 80, "Compact - ISO 100"},
      {"Canon", "Canon PowerShot S95", 6400, "Compact - ISO 3200"}, {"Apple", "iPhone 4", 40, "Mobile - ISO 50"},
      {"Apple", "iPhone 4", 1600, "Mobile - ISO 800"},     {"HTC", "Desire M8", 200, "DSLR - ISO 200"},
      {"Nokia", "N8-00", 0, "Mobile - ISO 100"},
  };
  for (const Case& c : cases) {
    gExif = ExifBlock(c.make, c.model, c.iso);
    // The selection is cleared for each camera, so a choice left over from the previous one cannot
    // pass the check.
    SetControlValue(kHgPresetList, -1);
    FireEvent(kHgAutoPreset, EventChange, 0);
    EXPECT_EQ(SelectedItem(), c.item) << c.model << " at ISO " << c.iso;
  }
  // Without a make or a model nothing happens, and no message either.
  gExif = ExifBlock("", "Canon EOS 5D", 800);
  SetControlValue(kHgPresetList, -1);
  gBoxes.clear();
  FireEvent(kHgAutoPreset, EventChange, 0);
  EXPECT_EQ(GetControlValue(kHgPresetList), -1);
  EXPECT_TRUE(gBoxes.empty());
}

TEST(HushgrainAutoPreset, PrefersTheOwnPresetOfCameraAndIso) {
  const std::string own = PresetFolder() + "NIKON D700 - ISO 3200.hgp";
  WriteFile(own, PresetText({{0, 61}}));
  // Sent after the file is written, so that the new preset is in the list that Auto Preset
  // searches.
  Change(kHgPresetFilter, 0);
  gExif = ExifBlock("NIKON CORPORATION", "NIKON D700", 320);  // "iso 320" lies in "iso 3200"
  SetControlValue(kHgPresetList, -1);
  FireEvent(kHgAutoPreset, EventChange, 0);
  EXPECT_EQ(SelectedItem(), "NIKON D700 - ISO 3200 *");
  EXPECT_EQ(GetControlValue(0), 61);
  // The own preset's name does not contain this ISO, so the choice has to move on to the built-in
  // DSLR preset, although the own one is still selected.
  gExif = ExifBlock("NIKON CORPORATION", "NIKON D700", 1600);
  FireEvent(kHgAutoPreset, EventChange, 0);
  EXPECT_EQ(SelectedItem(), "DSLR - ISO 1600");
  std::filesystem::remove(own);
  Change(kHgPresetFilter, 0);
}

TEST(HushgrainAutoPreset, MissingExifAndTheImageText) {
  gExif.clear();
  gBoxes.clear();
  // The value -123456 marks the choice made at start-up, which stays silent without EXIF. The same
  // event with 0 has to show one message.
  FireEvent(kHgAutoPreset, EventChange, -123456);
  EXPECT_TRUE(gBoxes.empty()) << "the start-up choice is quiet";
  FireEvent(kHgAutoPreset, EventChange, 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "No EXIF data is available for selecting a preset.");
  gBoxes.clear();
  HushgrainShowImageInfo(kHgImageText);
  EXPECT_STREQ(GetControlText(kHgImageText), "800 x 560 pixel, 8-bit\nNo EXIF data");
  // The model lacks the maker's name, so "NIKON" from the make is expected in front of it. "Canon
  // EOS 5D" further down already begins with its maker and stays as it is.
  gExif = ExifBlock("NIKON CORPORATION", "D700", 0);
  HushgrainShowImageInfo(kHgImageText);
  EXPECT_STREQ(GetControlText(kHgImageText), "800 x 560 pixel, 8-bit\nNIKON D700, ISO unknown");
  gExif = ExifBlock("Canon", "Canon EOS 5D", 1000);
  HushgrainShowImageInfo(kHgImageText);
  EXPECT_STREQ(GetControlText(kHgImageText), "800 x 560 pixel, 8-bit\nCanon EOS 5D, ISO 1000");
  Change(kHgInfoTab, 2);
  Shoot("info_exif");
  Change(kHgInfoTab, 0);
  // The block's size as the host hands it; a host that refuses answers 0.
  EXPECT_EQ(GetHostExifSize(), int32_t(gExif.size()));
  gExif.clear();
  EXPECT_EQ(GetHostExifSize(), 0);
}

TEST(HushgrainSettings, LoggedSettingsFollowTheDocumentTitle) {
  // The log is named after the last part of the title, with the extension added: harbour.jpg.hgp.
  gTitle = "C:\\photos\\harbour.jpg";
  SetControlValue(0, 71), SetControlValue(1, 27);
  ASSERT_EQ(HushgrainLogSettings(kHgPreviewSetArray, kHushgrainProductFolder, kHushgrainRegistryPath, kHushgrainHeader,
                                 "hgp", kHgPreviewSets),
            1);
  char folder[kSettingsPathSize] = {};
  GetLogFolder(folder, kHushgrainProductFolder, kHushgrainRegistryPath);
  const std::string log = std::string(folder) + "harbour.jpg.hgp";
  std::string text;
  ASSERT_TRUE(ReadSmallFile(log.c_str(), text)) << log;
  EXPECT_EQ(text.rfind("Hushgrain1.0\n1\n", 0), 0u);
  // Moved away from 71 and 27, so that these values can return only through the log.
  SetControlValue(0, 5), SetControlValue(1, 6);
  gBoxes.clear();
  HushgrainApplyStartupSettings(3, 0, 0);
  EXPECT_EQ(GetControlValue(0), 71);
  EXPECT_EQ(GetControlValue(1), 27);
  EXPECT_TRUE(gBoxes.empty());
  // Another image has no log; a host without a title does not support it.
  gTitle = "C:\\photos\\other.jpg";
  // Three calls follow that find nothing to apply. The first two add one message each and the
  // quiet third adds none, and control 0 still has to be 71 afterwards.
  HushgrainApplyStartupSettings(3, 0, 0);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "Sorry, no logged settings were found for the current image.");
  gTitle.clear();
  HushgrainApplyStartupSettings(3, 0, 0);
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[1].text, "Sorry, the Logged Settings feature is not supported by the host application.");
  HushgrainApplyStartupSettings(3, 0, 1);
  EXPECT_EQ(gBoxes.size(), 2u) << "quiet";
  gBoxes.clear();
  EXPECT_EQ(GetControlValue(0), 71);
  std::filesystem::remove(log);
  HushgrainApplyStartupSettings(0, 0, 0);
}

// Lives as long as the program, because main hands its address to the host record and the dialog
// may ask for a property at any later time.
PropertyProcs gPropertyProcs{1, 1, ServeProperty, nullptr};

#endif

// Last: the start over a grey image, which has no colour to denoise.
TEST(HushgrainStartUp, GreyImageDisablesTheColorControls) {
  // Color controls from the range checked below get values other than 0, so the zeros expected
  // there show a real reset.
  SetControlValue(40, 30), SetControlValue(55, -20), SetControlValue(62, 10);
  const int32_t mode = gContext.imageMode;
  // The mode is changed just for this second start and put back right after it. The color controls
  // stay disabled, and that is why no case may follow this one.
  gContext.imageMode = 1;
  HushgrainStartDialog(&gContext);
  gContext.imageMode = mode;
  // State 1 is shown but disabled, and -1, checked for control 0 below, is the normal state.
  for (int32_t ctl : {15, 16, 131, 19, 10, 11, 12, 14, 133, 24, 25, 28})
    EXPECT_EQ(GetControlState(ctl), 1) << "control " << ctl << " is shown but disabled";
  for (int32_t ctl = 40; ctl <= 63; ++ctl) {
    EXPECT_EQ(GetControlState(ctl), 1) << ctl;
    EXPECT_EQ(GetControlValue(ctl), 0) << ctl;
  }
  EXPECT_EQ(GetControlState(0), -1) << "the luminance controls stay";
  Change(kHgMainTab, 3);
  Shoot("grey_color_sheet");
  Change(kHgMainTab, 0);
}

// ---- the program: the dialog once, the cases from inside its loop -------------

bool IsWelcome(const BoxSeen& b) { return b.text.rfind("Welcome to Hushgrain!", 0) == 0; }

}  // namespace

int main(int argc, char** argv) {
  // The cases run from inside the dialog's loop, once the ready test holds. The return value
  // becomes the program's exit code.
  return RunDialogOnce(argc, argv, {
      .entries = HushgrainEntryPoints,
      .productFolder = kHushgrainProductFolder,
      // The maker's skin files other products' runs leave in the prefix.
      .makerFiles = kSharedSkinFiles,
      .width = 800,
      .height = 560,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        // The top 4 bits of a wrapping 32-bit hash give 0..15, and minus 8 makes that -8..7. At
        // 0,0 the noise is -8 and the pixel 102, 132, 172; at 1,0 it is 1 and the pixel 111, 141,
        // 181. It depends on the position alone, so each run gets the same image.
        const int32_t noise = int32_t((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 28) - 8;
        rgb[0] = std::clamp(110 + y / 6 + noise, 0, 255), rgb[1] = std::clamp(140 + x / 9 + noise, 0, 255);
        rgb[2] = std::clamp(180 - y / 8 + noise, 0, 255);
      },
      .beforeStart = [] {
        // The same size as the width and height given above, and the one the image text is
        // expected to show.
        gContext.hostImageWidth = 800, gContext.hostImageHeight = 560;
#if VM_PLUGIN_BUILD
        // Set before the dialog starts, since the start-up may already ask the host for
        // properties.
        gStuff->propertyProcs = &gPropertyProcs;
#endif
      },
      // A rendered preview and the first run's welcome question.
      .ready = [] {
        // Both are needed: without the timing text no preview has been rendered yet, and a welcome
        // box arriving after the cases began would upset their message counts.
        return GetControlText(kHgTimingText)[0] != 0 && std::any_of(gBoxes.begin(), gBoxes.end(), IsWelcome);
      },
      // An open file dialog: its answer has the turn.
      .eachTick = [] { return dialog_case::FileDialogAnswer::Hook(); },
      .beforeCases = [] { std::erase_if(gBoxes, IsWelcome); },
  });
}
