// The shared library's preset-folder menu on fixture folders (the user's
// preset folder in the prefix's application data and an installation folder
// that the test names in the registry), and the sheet shift of a tab.
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Settings.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "products/keenforge/tests/KfSupport.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A product folder and key of the test's own, so that no real settings are touched
// (one per configuration: both programs may run at once).
#if VM_PLUGIN_BUILD
constexpr char kFolder[] = "KeenforgeMenuTestP";
// The key sits under HKEY_LOCAL_MACHINE; SetInstallPath writes it and TearDown deletes it, so it
// has to differ between the two configurations just as the folder does.
constexpr char kKey[] = "Software\\Velmora\\KeenforgeMenuTestP";
#else
constexpr char kFolder[] = "KeenforgeMenuTestS";
constexpr char kKey[] = "Software\\Velmora\\KeenforgeMenuTestS";
#endif
constexpr int32_t kArray = 15;
// Command id of the first listed preset. Ids and array rows run in step: id 6 belongs to row 0, id
// 8 to row 2. The fixed item appended in SetUp has id 1, below this range.
constexpr int32_t kFirst = 6;

// Wine's ntdll exports wine_get_version and the one in Windows does not, so finding the export
// tells the two apart.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

struct MenuItem {
  UINT id;
  bool separator;
  std::string text;
};

// Reads the menu back by position, so that separators are seen as well as entries. The structure
// is set up afresh for each item because GetMenuItemInfoA overwrites cch with the length of the
// text it found.
std::vector<MenuItem> Items(HMENU menu) {
  std::vector<MenuItem> out;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    char text[300] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    GetMenuItemInfoA(menu, UINT(i), TRUE, &info);
    out.push_back({info.wID, (info.fType & MFT_SEPARATOR) != 0, text});
  }
  return out;
}

void Touch(const fs::path& p) { std::ofstream(p, std::ios::binary) << "preset"; }

// Gives each case empty user and installation folders, a registry key that names the latter, and a
// menu already holding one item. Listed presets therefore start at menu position 1, and each
// expected size counts that item.
class PresetMenuTest : public FrameworkTest {
 protected:
  fs::path user, install;
  HMENU menu = nullptr;

  void SetUp() override {
    FrameworkTest::SetUp();
    // A skip here still runs TearDown, with menu null and both paths empty; that is why TearDown
    // tests the menu and asks UnderWine again before it deletes anything.
    if (!UnderWine()) GTEST_SKIP() << "fixture folders only in a Wine prefix";
    char appData[MAX_PATH] = {};
    ASSERT_EQ(GetSpecialFolderPath(CSIDL_APPDATA, appData), 1);
    user = fs::path(appData) / kMakerFolder / kFolder / "Presets";
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    install = fs::path(temp) / (std::string("kf menu install ") + kFolder);
    // Leftovers of an interrupted run would show up as extra menu entries, so both trees are
    // cleared first; a folder that does not exist is no error.
    std::error_code ignored;
    fs::remove_all(fs::path(appData) / kMakerFolder / kFolder, ignored);
    fs::remove_all(install, ignored);
    fs::create_directories(user);
    fs::create_directories(install / "Presets");
    // The stored path ends in a backslash, yet the rows expected by the cases have just one before
    // "Presets".
    SetInstallPath((install.string() + "\\").c_str());
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, 1, "Open Preset...");
  }
  void TearDown() override {
    if (menu) DestroyMenu(menu);
    FreeArray(kArray);
    if (UnderWine()) {
      RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
      std::error_code ignored;
      fs::remove_all(user.parent_path(), ignored);
      fs::remove_all(install, ignored);
    }
    FrameworkTest::TearDown();
  }
  void SetInstallPath(const char* path) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
    // The length counts the terminating null, which a REG_SZ value has to include.
    RegSetValueExA(key, "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), DWORD(std::strlen(path) + 1));
    RegCloseKey(key);
  }
  std::string Row(UINT id) { return GetArrayString(kArray, int32_t(id) - kFirst); }
  int32_t Build() { return KeenforgeBuildPresetMenu(kArray, menu, kFirst, "*.kfp", kFolder, kKey); }
};

TEST_F(PresetMenuTest, InstallationPresetsAloneHaveNoSeparator) {
  Touch(install / "Presets" / "Landscape.kfp");
  Touch(install / "Presets" / "Portrait.kfp");
  ASSERT_EQ(Build(), 1);
  const std::vector<MenuItem> items = Items(menu);
  ASSERT_EQ(items.size(), 3u);
  // The names are gathered in a set because the order in which the folder is listed is not part of
  // the check; ids and rows are still compared entry by entry.
  std::set<std::string> names;
  for (size_t i = 1; i < items.size(); ++i) {
    EXPECT_FALSE(items[i].separator);
    EXPECT_EQ(items[i].id, UINT(kFirst + i - 1));
    names.insert(items[i].text);
    EXPECT_EQ(Row(items[i].id), install.string() + "\\Presets\\" + items[i].text + ".kfp");
  }
  EXPECT_EQ(names, (std::set<std::string>{"Landscape", "Portrait"}));
}

TEST_F(PresetMenuTest, UserPresetsThenSeparatorThenInstallation) {
  Touch(user / "Mine.kfp");
  Touch(user / "notes.txt");  // another extension: not listed
  // The directory's name matches "*.kfp", so the pattern alone would let it through.
  fs::create_directories(user / "Folder.kfp");  // a plain directory: not listed
  Touch(install / "Presets" / "Shipped.kfp");
  ASSERT_EQ(Build(), 1);
  const std::vector<MenuItem> items = Items(menu);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].text, "Mine");
  EXPECT_EQ(items[1].id, UINT(kFirst));
  EXPECT_EQ(Row(kFirst), user.string() + "\\Mine.kfp");
  EXPECT_TRUE(items[2].separator);
  // The separator uses up an id and leaves its row empty, which keeps id minus kFirst valid as the
  // row of whatever follows: Mine is 6, the separator 7, Shipped 8.
  EXPECT_EQ(items[2].id, UINT(kFirst + 1));
  EXPECT_EQ(Row(kFirst + 1), "");
  EXPECT_EQ(items[3].text, "Shipped");
  EXPECT_EQ(items[3].id, UINT(kFirst + 2));
  EXPECT_EQ(Row(kFirst + 2), install.string() + "\\Presets\\Shipped.kfp");
}

TEST_F(PresetMenuTest, BoundedByTheArraysRows) {
  // The count has to exceed kPresetMenuRows, or the limit would not be reached. With no user
  // presets there is no separator, so every row holds a path, the last one included.
  for (int i = 0; i < 520; ++i) Touch(install / "Presets" / ("p" + std::to_string(i) + ".kfp"));
  ASSERT_EQ(Build(), 1);
  const std::vector<MenuItem> items = Items(menu);
  ASSERT_EQ(items.size(), size_t(1 + kPresetMenuRows));
  EXPECT_EQ(items.back().id, UINT(kFirst + kPresetMenuRows - 1));
  EXPECT_EQ(GetArrayDim(kArray, 0), kPresetMenuRows);
  EXPECT_EQ(GetArrayDim(kArray, 1), kPresetMenuPathBytes);
  EXPECT_FALSE(Row(items.back().id).empty());
}

TEST_F(PresetMenuTest, LongAndUnreadableNamesAreSkipped) {
  // A name whose path passes 260 characters, and one with a character the ANSI code page lacks.
  const std::string longName = std::string(250, 'n') + ".kfp";
  Touch(install / "Presets" / longName);
  // Created through the wide API, since a narrow path could not carry this character.
  const std::wstring odd = (install / "Presets").wstring() + L"\\\x0416uk.kfp";
  HANDLE h = CreateFileW(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  Touch(install / "Presets" / "Fine.kfp");
  ASSERT_EQ(Build(), 1);
  const std::vector<MenuItem> items = Items(menu);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].text, "Fine");
  // Strictly less leaves room for the terminating null. The loop covers the unused rows too.
  for (int32_t r = 0; r < kPresetMenuRows; ++r) EXPECT_LT(std::strlen(GetArrayString(kArray, r)), size_t(kPresetMenuPathBytes));
}

TEST_F(PresetMenuTest, NoInstallPathListsTheUserFolderOnly) {
  // SetUp has already written the key, so it is removed again here. The build must still succeed
  // and add no separator.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  Touch(user / "Only.kfp");
  ASSERT_EQ(Build(), 1);
  const std::vector<MenuItem> items = Items(menu);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].text, "Only");
}

class ShiftTabPagesTest : public FrameworkTest {};

TEST_F(ShiftTabPagesTest, OnlyTheNamedTabsControlsMove) {
  SetProductEntryPoints(KeenforgeEntryPoints());
  ASSERT_EQ(KeenforgeBuildControls(&gContext), 1);
  std::vector<std::pair<int32_t, int32_t>> before;
  for (int32_t c = 0; c < kControlCount; ++c) before.push_back({KfRec(c).owner, KfRec(c).sheet});
  KeenforgeShiftTabPages(kKfMainTab, 1);
  for (int32_t c = 0; c < kControlCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(KfRec(c).owner, before[size_t(c)].first);
    // The shift applies to every control of the tab whatever its sheet, so one with sheet -1 would
    // have to move to 0 and come back with the opposite shift.
    EXPECT_EQ(KfRec(c).sheet, before[size_t(c)].second + (before[size_t(c)].first == kKfMainTab ? 1 : 0));
  }
  KeenforgeShiftTabPages(kKfMainTab, -1);
  for (int32_t c = 0; c < kControlCount; ++c) EXPECT_EQ(KfRec(c).sheet, before[size_t(c)].second) << c;
  EXPECT_EQ(KfRec(65).sheet, 2);  // bound to the Info tab
  FreeArray(kKfScratchArray);
}

}  // namespace
