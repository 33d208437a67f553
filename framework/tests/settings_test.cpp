// Settings files, the per-user folders and the registry, against the Wine
// prefix's real registry and application-data folder. Every key and folder is
// this process's own (named with its id), so the test programs run in parallel.
#include "ControlsTestSupport.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"

#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Exercises the framework's settings, registry and folder functions by writing through them and
// reading back, or by planting raw bytes and values first and checking what the readers make of
// them. The three fixtures build their key and folder names from the process id, run the base
// SetUp before their own steps, and delete what they made before the base TearDown. The
// settings-file tests also share controls counted from kFirst, array slot kStore and process-wide
// overrides, which their TearDown resets so that one test cannot disturb the next.
std::string ProcessName(const char* stem) {
  char name[64];
  std::snprintf(name, sizeof name, "%s%lu", stem, GetCurrentProcessId());
  return name;
}

// Yields an empty string when the lookup fails; FoldersTest::SetUp asserts against that before
// building paths on it.
std::string AppData() {
  char path[MAX_PATH];
  return GetSpecialFolderPath(CSIDL_APPDATA, path) ? path : "";
}

// Depth first, because RemoveDirectoryA removes only empty folders. The folder is passed without a
// trailing backslash, since "\*" is appended. Failures are ignored, so a folder that was never
// made does no harm.
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      // Following ".." would climb out of the tree, and "." would recurse without end. In a
      // do-while, continue still evaluates the condition, so the search moves on to the next
      // entry.
      if (name == "." || name == "..") continue;
      const std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(path);
      else DeleteFileA(path.c_str());
    } while (FindNextFileA(search, &found));
    // Closed before the folder is removed, since an open search can keep the folder in use.
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// Binary mode keeps "\r\n" as two bytes, which the byte offsets in the tests rely on. A missing
// file reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode again, so a test decides itself whether its lines end in "\n" or "\r\n". Existing
// content is replaced.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Counts the files directly in the folder, without descending. "." and ".." carry the directory
// attribute and so add nothing; a folder that cannot be searched counts as 0.
int CountFiles(const std::string& folder) {
  int n = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  do n += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  while (FindNextFileA(search, &found));
  FindClose(search);
  return n;
}

// ---- registry ------------------------------------------------------------------

class RegistryTest : public FrameworkTest {
 protected:
  // The round-trip test skips the nine characters of "Software\" with key.c_str() + 9 to open the
  // rest below the Software key, so a prefix of another length would break it.
  std::string key = "Software\\VmFrameworkTest" + ProcessName("_");
  void SetUp() override {
    FrameworkTest::SetUp();
    SetRegistryRoot(HKEY_CURRENT_USER);
    // Passed as an argument to "%s" because SetRegistryPath takes a format string. The Read and
    // Write calls without a key handle work on this root and path.
    ASSERT_EQ(SetRegistryPath("%s", key.c_str()), 0);
  }
  void TearDown() override {
    // Takes subkeys and values along. The result is ignored, as a test may end without the key
    // existing.
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    FrameworkTest::TearDown();
  }
};

TEST_F(RegistryTest, ValuesRoundTripWithFormattedNames) {
  // The top bit is set, so the value also covers the upper half of the unsigned range. The name
  // becomes "count3", which is later queried literally.
  EXPECT_EQ(WriteRegistryDword(0xDEADBEEF, "count%d", 3), 0);
  EXPECT_EQ(WriteRegistryString("C:\\Images\\", "folder%s", "Last"), 0);
  uint32_t v = 1;
  EXPECT_EQ(ReadRegistryDword(&v, "count%d", 3), 0);
  EXPECT_EQ(v, 0xDEADBEEFu);
  char text[64];
  // Reading by the finished name shows that the formatted write stored exactly "folderLast". The
  // text ends in a backslash, which has to survive.
  EXPECT_EQ(ReadRegistryString(text, sizeof text, "folderLast"), 0);
  EXPECT_STREQ(text, "C:\\Images\\");
  // The calls chain: each closes the key it was given.
  EXPECT_EQ(QueryRegistryDword(OpenRegistryKey(OpenRegistryKey(HKEY_CURRENT_USER, "Software"), key.c_str() + 9),
                               "count3", &v),
            0);
  EXPECT_EQ(v, 0xDEADBEEFu);
  // Written through an explicit handle and read back through the configured path, so both routes
  // must reach the same key.
  EXPECT_EQ(SetRegistryDword(OpenOrCreateRegistryKey(HKEY_CURRENT_USER, key.c_str()), "other", 5), 0);
  EXPECT_EQ(ReadRegistryDword(&v, "other"), 0);
  EXPECT_EQ(v, 5u);
}

TEST_F(RegistryTest, FailuresAreCodesAndValuesStayBounded) {
  HKEY raw = nullptr;
  // The raw API is used here because the test needs types and lengths that do not fit what the
  // readers expect.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr), 0);
  const BYTE four[4] = {1, 2, 3, 4};
  RegSetValueExA(raw, "binary", 0, REG_BINARY, four, 4);
  // Seven bytes: the six characters of "%PATH%" and the terminator. The type alone makes the
  // string reader refuse it.
  RegSetValueExA(raw, "expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%PATH%"), 7);
  // Six bytes leave out the terminator, so the reader has to supply one.
  RegSetValueExA(raw, "unterminated", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdef"), 6);
  RegSetValueExA(raw, "long", 0, REG_SZ, reinterpret_cast<const BYTE*>("0123456789"), 11);
  const DWORD dword = 7;
  RegSetValueExA(raw, "dword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4);
  RegCloseKey(raw);

  // Starts at 99 so that the zero stored on a wrong type is visible. A wrong type gives the
  // framework's own code, while a missing value passes on the Windows error.
  uint32_t v = 99;
  EXPECT_EQ(ReadRegistryDword(&v, "binary"), kRegistryBadName);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(ReadRegistryDword(&v, "long"), kRegistryBadName);
  EXPECT_EQ(ReadRegistryDword(&v, "missing"), ERROR_FILE_NOT_FOUND);
  // Eight bytes hold seven characters and a terminator, so "0123456789" comes back as "0123456".
  // The 'z' filling exposes a result that was left unterminated.
  char text[8];
  std::memset(text, 'z', sizeof text);
  EXPECT_EQ(ReadRegistryString(text, sizeof text, "dword"), kRegistryBadName);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(ReadRegistryString(text, sizeof text, "expand"), kRegistryBadName);
  EXPECT_EQ(ReadRegistryString(text, sizeof text, "long"), 0);
  EXPECT_STREQ(text, "0123456");  // clipped and terminated
  char wide[32];
  // Without an added terminator the text would run on into the filling, as "abcdefzz...".
  std::memset(wide, 'z', sizeof wide);
  EXPECT_EQ(ReadRegistryString(wide, sizeof wide, "unterminated"), 0);
  EXPECT_STREQ(wide, "abcdef");

  // No key: 12 and the value untouched; no handle at the low level: 1.
  SetRegistryPath("%s\\absent", key.c_str());
  // Unlike a wrong type, which zeroes the result, a key that does not open leaves it alone; 42
  // tells the two apart.
  v = 42;
  EXPECT_EQ(ReadRegistryDword(&v, "dword"), kRegistryKeyNotOpened);
  EXPECT_EQ(v, 42u);
  EXPECT_EQ(QueryRegistryDword(nullptr, "x", &v), 1);
  EXPECT_EQ(SetRegistryString(nullptr, "x", "y"), 1);

  // Names and paths that cannot be formatted into their fields.
  const std::string huge(2000, 'n');
  EXPECT_EQ(ReadRegistryDword(&v, "%s", huge.c_str()), kRegistryBadName);
  EXPECT_EQ(WriteRegistryDword(1, "%s", huge.c_str()), kRegistryBadName);
  EXPECT_EQ(SetRegistryPath("%s", std::string(300, 'p').c_str()), kRegistryBadName);
  // A refused path leaves the earlier one in force, here still the "absent" subkey set above.
  EXPECT_EQ(std::string(gParams->registryPath), key + "\\absent");
}

// ---- folders and paths -------------------------------------------------------------

class FoldersTest : public FrameworkTest {
 protected:
  std::string product = ProcessName("VmFwTest");
  std::string appData = AppData();
  // Put together on each call from the two fields; the tests expect GetUserFilePath to arrive at
  // the same folder.
  std::string productPath() { return appData + "\\Velmora\\" + product; }
  std::string hklmKey = "Software\\VmFrameworkTest" + ProcessName("_");
  std::string install;

  void SetUp() override {
    FrameworkTest::SetUp();
    // Without this folder the expected paths, and the tree removed in TearDown, would not lie
    // below the user's data.
    ASSERT_FALSE(appData.empty());
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the name is added directly. The folder
    // keeps its own trailing backslash because the tests append file names to it.
    install = std::string(temp) + ProcessName("vminstall") + "\\";
    CreateDirectoryA(install.c_str(), nullptr);
  }
  void TearDown() override {
    RemoveTree(productPath());
    // RemoveTree adds its own backslash, so the trailing one is cut off first.
    RemoveTree(install.substr(0, install.size() - 1));
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, hklmKey.c_str());
    FrameworkTest::TearDown();
  }
  // SetRegistryString closes the key it is given, so there is no RegCloseKey here. A failed ASSERT
  // leaves only this helper, not the calling test.
  void SetInstallPath(const std::string& folder) {
    HKEY key = OpenOrCreateRegistryKey(HKEY_LOCAL_MACHINE, hklmKey.c_str());
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(SetRegistryString(key, "InstallPath", folder.c_str()), 0);
  }
};

TEST_F(FoldersTest, WritingCreatesThePerUserTreeAndKeepsAnOldFile) {
  char path[kSettingsPathSize];
  // With 0 the file must already exist, so the first call fails. With 1 the path is meant for
  // writing, and the product folder and its subfolders are created.
  EXPECT_EQ(GetUserFilePath(path, product.c_str(), "dialog.ini", 0, hklmKey.c_str()), 0);
  ASSERT_EQ(GetUserFilePath(path, product.c_str(), "dialog.ini", 1, hklmKey.c_str()), 1);
  EXPECT_EQ(std::string(path), productPath() + "\\dialog.ini");
  EXPECT_TRUE(FolderExists((productPath() + "\\Presets").c_str()));
  EXPECT_TRUE(FolderExists((productPath() + "\\logfiles").c_str()));
  // The probe leaves no empty file behind, and never empties an existing one.
  EXPECT_FALSE(FileExists(path));
  WriteAll(path, "old settings");
  // Asks for a writable path again while the file has content; a probe that truncated on opening
  // would lose "old settings".
  ASSERT_EQ(GetUserFilePath(path, product.c_str(), "dialog.ini", 1, hklmKey.c_str()), 1);
  EXPECT_EQ(ReadAll(path), "old settings");
  ASSERT_EQ(GetUserFilePath(path, product.c_str(), "dialog.ini", 0, hklmKey.c_str()), 1);
  EXPECT_EQ(std::string(path), productPath() + "\\dialog.ini");

  char folder[kFolderResultSize];
  // Folder results end in a backslash, so a file name can be appended directly.
  EXPECT_EQ(GetLogFolder(folder, product.c_str(), hklmKey.c_str()), 1);
  EXPECT_EQ(std::string(folder), productPath() + "\\logfiles\\");
  EXPECT_EQ(GetPresetFolder(folder, product.c_str(), hklmKey.c_str()), 1);
  EXPECT_EQ(std::string(folder), productPath() + "\\Presets\\");
}

TEST_F(FoldersTest, FallbacksToTheInstallationAndModuleFolders) {
  // A product folder that cannot exist: the per-user tree is never usable.
  const std::string bad = product + "?";
  // Windows does not allow "?" in a file name, so creating the product folder fails and the lookup
  // moves on to InstallPath.
  char path[kSettingsPathSize];
  SetInstallPath(install);
  ASSERT_EQ(GetUserFilePath(path, bad.c_str(), "dialog.ini", 1, hklmKey.c_str()), 1);
  EXPECT_EQ(std::string(path), install + "dialog.ini");
  // A lasting side effect: after this fallback the shared registry root and path point at the
  // product's machine-wide key.
  EXPECT_EQ(gParams->registryRoot, HKEY_LOCAL_MACHINE);
  EXPECT_EQ(std::string(gParams->registryPath), hklmKey);
  // Still 0, because the writable probe just before left no dialog.ini in the installation folder.
  // Once the file is there, the same call finds it.
  EXPECT_EQ(GetUserFilePath(path, bad.c_str(), "dialog.ini", 0, hklmKey.c_str()), 0);
  WriteAll(install + "dialog.ini", "x");
  EXPECT_EQ(GetUserFilePath(path, bad.c_str(), "dialog.ini", 0, hklmKey.c_str()), 1);
  EXPECT_EQ(std::string(path), install + "dialog.ini");

  char folder[kFolderResultSize];
  GetLogFolder(folder, bad.c_str(), hklmKey.c_str());
  EXPECT_EQ(std::string(folder), install + "logfiles\\");

  // With InstallPath gone, the module's own folder is the last resort. Test programs may share
  // that folder, so the file name carries the process id.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, hklmKey.c_str());
  const std::string file = ProcessName("vmprobe") + ".ini";
  ASSERT_EQ(GetUserFilePath(path, bad.c_str(), file.c_str(), 1, hklmKey.c_str()), 1);
  EXPECT_EQ(std::string(path), std::string(GetModuleFolder()) + file);
  EXPECT_FALSE(FileExists(path));
}

TEST(PathParts, NameTitleAndFolder) {
  // The Ok fields are the expected return values. A title returns 0 without an extension yet still
  // holds the name: in "C:\a.b\noext" the dot belongs to the folder. Only the last dot counts, so
  // "plain.name.jpg" gives "plain.name". A path ending in a backslash has an empty name but still
  // returns 1.
  struct Case {
    const char* path;
    int32_t nameOk;
    const char* name;
    int32_t titleOk;
    const char* title;
    int32_t folderOk;
    const char* folder;
  } cases[] = {
      {"C:\\a\\b\\pic.tif", 1, "pic.tif", 1, "pic", 1, "C:\\a\\b\\"},
      {"C:\\a.b\\noext", 1, "noext", 0, "noext", 1, "C:\\a.b\\"},
      {"plain.name.jpg", 1, "plain.name.jpg", 1, "plain.name", 0, ""},
      {"C:\\folder\\", 1, "", 0, "", 1, "C:\\folder\\"},
      {"", 0, "", 0, "", 0, ""},
  };
  for (const Case& c : cases) {
    // Left uninitialised, so the expected empty strings also show that the functions terminate
    // their output when they return 0.
    char out[kSettingsPathSize];
    EXPECT_EQ(ExtractFileName(c.path, out), c.nameOk) << c.path;
    EXPECT_STREQ(out, c.name) << c.path;
    EXPECT_EQ(ExtractFileTitle(c.path, out), c.titleOk) << c.path;
    EXPECT_STREQ(out, c.title) << c.path;
    EXPECT_EQ(ExtractFolderPath(c.path, out), c.folderOk) << c.path;
    EXPECT_STREQ(out, c.folder) << c.path;
  }
  char out[kSettingsPathSize];
  // An overlong name is clipped to fit with its terminator and still reported as success.
  EXPECT_EQ(ExtractFileName(std::string(2000, 'q').c_str(), out), 1);
  EXPECT_EQ(std::strlen(out), size_t(kSettingsPathSize - 1));
}

TEST(FolderSearch, TrailingBackslashSearchesTheFolder) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);  // ends with a backslash
  const std::string before = folder;
  char name[MAX_PATH];
  uint32_t attributes = 0;
  // FindFirstFileA does not accept a trailing backslash, so the wrapper has to turn this path into
  // a search of the folder's content.
  HANDLE search = FindFirstFileEntry(folder, name, &attributes);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::string(folder), before);  // the caller's buffer is left as it was
  // Starts at 1 because FindFirstFileEntry has already delivered the first entry.
  int entries = 1;
  while (FindNextFileEntry(search, name, &attributes)) ++entries;
  CloseFileSearch(search);
  EXPECT_GE(entries, 2);  // "." and ".." at least
  EXPECT_TRUE(FolderExists(folder));
  EXPECT_TRUE(FileExists(folder));
  EXPECT_FALSE(FileExists((before + "vm-no-such-file").c_str()));
  EXPECT_EQ(FindFirstFileEntry((before + "vm-no-such-*.x").c_str(), name, &attributes), INVALID_HANDLE_VALUE);
}

// ---- settings files ----------------------------------------------------------------

constexpr int32_t kFirst = kControlCount - kDialogSettingControls;
// The dialog file carries the last kDialogSettingControls of the control table, so these are its
// third to fifth entries. They lie within the ten controls SetUp creates.
constexpr int32_t kLanguageCtl = kFirst + 2, kSelector = kFirst + 3, kColourCtl = kFirst + 4;
// Array slot used by the store tests and freed in TearDown.
constexpr int32_t kStore = 8;

// A hook that writes half of what it is given and fails.
BOOL FailHalfway(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
  // The last error is set after this call, because WriteFile may change it.
  WriteFile(file, bytes, size / 2, written, nullptr);
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

// Gives each test an empty folder, ten sliders from kFirst on and a private skin file, and undoes
// the process-wide settings afterwards.
class SettingsFilesTest : public WindowControlsTest {
 protected:
  std::string folder = AppData() + "\\Velmora\\" + ProcessName("VmFwFiles");
  void SetUp() override {
    WindowControlsTest::SetUp();
    // CreateDirectoryA makes one level at a time, so the parent comes first. Either folder may
    // exist already, hence the unchecked results.
    CreateDirectoryA((AppData() + "\\Velmora").c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    // The skin file of the test's own folder, which starts without one: the
    // shared per-user one is another program's.
    SetSkinFilePathOverride(File("skin.ini").c_str());
    // A few of the controls the file carries; the others are not created.
    for (int32_t i = 0; i < 10; ++i) {
      CreateControl(kFirst + i, ClassSlider, "", -1, -1, -1, -1, 0, 0, 0, 3);
      // Wide enough for the values 100 to 104 of the round trip; the locale test widens the colour
      // control itself.
      SetControlRange(kFirst + i, 0, 1000);
    }
  }
  void TearDown() override {
    // The hook is global: left in place, it would make later tests' writes fail. Tests that never
    // allocate kStore reach FreeArray too.
    SetSettingsWriteHook(nullptr);
    SetSkinFilePathOverride(nullptr);
    FreeArray(kStore);
    // Reading dialog settings sets this minimum size, so it goes back to zero for the next test.
    gDialogMinTrack = SIZE{0, 0};
    RemoveTree(folder);
    WindowControlsTest::TearDown();
  }
  std::string File(const char* name) { return folder + "\\" + name; }
};

TEST_F(SettingsFilesTest, DialogSettingsRoundTrip) {
  SetDialogPosition(0, -1, -1, 700, 420);
  for (int32_t i = 0; i < 5; ++i) SetControlValue(kFirst + i, 100 + i);
  // The 7 is stored as 1, as any nonzero state counts as checked.
  const int32_t checks[4] = {1, 0, 7, 1};
  const std::string path = File("dialog.ini");
  ASSERT_EQ(WriteDialogSettings(path.c_str(), "Test2.0", 1, 1, "My Preset", checks, 4, -1), 1);
  const std::string written = ReadAll(path);
  EXPECT_EQ(written.substr(0, 9), "Test2.0\r\n");

  // Controls and dialog size are changed after saving, so that only a real restore can bring the
  // old values back.
  for (int32_t i = 0; i < 5; ++i) SetControlValue(kFirst + i, 0);
  SetDialogPosition(0, -1, -1, 600, 380);
  // Three states are requested although the file holds four.
  int32_t language = -1, top = -1, states[3] = {9, 9, 9};
  char preset[kSettingsPathSize] = "unchanged";
  EXPECT_EQ(ReadDialogSettings(path.c_str(), 1, &language, preset, -1, -1, -1, states, 3, &top), 1);
  EXPECT_EQ(language, 1);
  EXPECT_STREQ(preset, "My Preset");
  EXPECT_EQ(top, 0);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(GetControlValue(kFirst + i), 100 + i);
  EXPECT_EQ(states[0], 1);
  EXPECT_EQ(states[2], 1);  // 7 was written as 1
  // A small screen limits the restored width, so the expectation is limited likewise. The
  // tolerance of 2 absorbs rounding between pixels and dialog units.
  const int32_t expectW = std::min(700, PixelsToDluX(GetMaxClientSize(0, 0)));
  EXPECT_NEAR(GetDialogClientWidth(), expectW, 2);

  // No preset is written as "None" and read back as the empty name.
  ASSERT_EQ(WriteDialogSettings(path.c_str(), "Test2.0", 1, 0, "", checks, 4, -1), 1);
  EXPECT_NE(ReadAll(path).find("\r\nNone\r\n"), std::string::npos);
  ReadDialogSettings(path.c_str(), 1, &language, preset, -1, -1, -1, states, 3, &top);
  EXPECT_STREQ(preset, "");
  EXPECT_EQ(language, 0);
}

TEST_F(SettingsFilesTest, DialogSettingsFilesOfEveryShape) {
  // The largest width the screen allows, in dialog units; wider stored sizes come down to it.
  const int32_t maxW = PixelsToDluX(GetMaxClientSize(0, 0));
  // The lines after the header are width, height, a second width and height, and the language. A
  // list may stop early, as older or cut files would.
  auto lines = [](std::initializer_list<const char*> l) {
    std::string s = "Header\r\n";
    for (const char* x : l) s += std::string(x) + "\r\n";
    return s;
  };
  // A language of -1 means the caller's variable was left alone, because the line is missing or
  // its value, such as 7, is out of range. A nonzero second size marks a maximised dialog: 900 by
  // 500 with 560 by 360 returns -2 and leaves the width at 560.
  struct Case {
    const char* what;
    std::string bytes;
    int32_t result;
    int32_t width;  // client width afterwards, DLU (0: not checked)
    int32_t language;
  } cases[] = {
      {"narrow", lines({"100", "400", "0", "0", "1"}), 1, kDefaultClientWidth, 1},
      {"wider than the screen", lines({"99999", "400", "0", "0"}), 1, maxW, -1},
      {"maximised", lines({"900", "500", "560", "360", "0"}), -2, 560, 0},
      {"garbage", std::string("\x01\xFF\x80zz:17\n\n\n-\n+\n12abc\n", 20), 1, 0, -1},
      {"language out of range", lines({"600", "400", "0", "0", "7"}), 1, 600, -1},
      {"numbers too large", lines({"600", "400", "99999999999", "360"}), 1, 600, -1},
      {"zero bytes", "", 1, 0, -1},
  };
  for (const Case& c : cases) {
    const std::string path = File("shape.ini");
    WriteAll(path, c.bytes);
    int32_t language = -1;
    char preset[kSettingsPathSize] = "kept";
    EXPECT_EQ(ReadDialogSettings(path.c_str(), 1, &language, preset, -1, -1, -1, nullptr, 0, nullptr), c.result)
        << c.what;
    if (c.width) {
      EXPECT_NEAR(GetDialogClientWidth(), std::min(c.width, maxW), 2) << c.what;
    }
    // Also covers the cases without an expected width: damaged or empty files must not shrink the
    // dialog below its default.
    EXPECT_GE(GetDialogClientWidth(), kDefaultClientWidth - 2) << c.what;
    EXPECT_EQ(language, c.language) << c.what;
  }
}

TEST_F(SettingsFilesTest, CheckStatesAreBoundedByTheCallersArray) {
  // In order: header, 600 by 400, no second size, language 0, no preset, top entry 3, and five
  // more zeros. Lines end in a bare "\n" here, which is read just like the "\r\n" of written
  // files.
  std::string s = "H\n600\n400\n0\n0\n0\nNone\n3\n0\n0\n0\n0\n0\n";
  for (int32_t i = 0; i < kDialogSettingControls; ++i) s += "5\n";
  // The file announces 1000 states while the call below allows three, so the caller's limit has to
  // win.
  s += "1000\n";
  // Even entries are -3 and odd ones 1, so the first three states come out as 0, 1, 0: a negative
  // number counts as unchecked.
  for (int i = 0; i < 1000; ++i) s += i % 2 ? "1\n" : "-3\n";
  const std::string path = File("checks.ini");
  WriteAll(path, s);
  // The fourth element is a guard beyond the size passed in and must keep its 7.
  int32_t states[4] = {7, 7, 7, 7};
  int32_t top = -1;
  ReadDialogSettings(path.c_str(), 1, nullptr, nullptr, -1, -1, -1, states, 3, &top);
  EXPECT_EQ(states[0], 0);
  EXPECT_EQ(states[1], 1);
  EXPECT_EQ(states[2], 0);
  EXPECT_EQ(states[3], 7);
  EXPECT_EQ(top, 3);
}

TEST_F(SettingsFilesTest, MissingFileTakesTheLanguageFromTheLocale) {
  // Starts at 1, so that the 0 expected for a language other than German has to be set by the
  // call.
  SetControlValue(kLanguageCtl, 1);
  // 0x336699 lies far beyond the range of 1000 from SetUp, so the control is widened before its
  // value is set.
  SetControlRange(kColourCtl, 0, 0xFFFFFF);
  SetControlValue(kColourCtl, 0x336699);
  EXPECT_EQ(ReadDialogSettings(File("absent.ini").c_str(), 1, nullptr, nullptr, kLanguageCtl, -1, kColourCtl,
                               nullptr, 0, nullptr),
            1);
  char name[64];
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name);
  EXPECT_EQ(GetControlValue(kLanguageCtl), std::string(name) == "German" ? 1 : 0);
  // The colour control's value is used as the preview's background even without a settings file.
  EXPECT_EQ(GetControlBackColor(kCtlPreview), COLORREF(0x336699));
  EXPECT_GT(gDialogMinTrack.cx, 0);
}

TEST_F(SettingsFilesTest, FailedWriteKeepsTheOldFile) {
  const std::string path = File("dialog.ini");
  const int32_t checks[2] = {1, 1};
  ASSERT_EQ(WriteDialogSettings(path.c_str(), "Old", 1, 0, "A", checks, 2, -1), 1);
  const std::string old = ReadAll(path);
  SetSettingsWriteHook(FailHalfway);
  EXPECT_EQ(WriteDialogSettings(path.c_str(), "New", 1, 1, "B", checks, 2, -1), 0);
  // The store needs its proper shape here, or saving would be refused for that reason before the
  // hook was ever reached.
  AllocArray(kStore, kStoreColumns, kStoreSets, 1, 4);
  FillArray(kStore, 0);
  EXPECT_EQ(SaveSettingsStore(kStore, path.c_str(), "New", -1), 0);
  EXPECT_EQ(ReadAll(path), old);
  // Only dialog.ini may remain; a test change that adds another file to this folder alters the
  // count.
  EXPECT_EQ(CountFiles(folder), 1);  // no temporary file left behind
  SetSettingsWriteHook(nullptr);
  // The hook is removed first, so the failure comes from the missing folder.
  EXPECT_EQ(WriteDialogSettings(File("no-such-folder\\x.ini").c_str(), "H", 0, 0, "", nullptr, 0, -1), 0);
}

size_t LineOffset(const std::string& text, int line) {
  size_t at = 0;
  for (int i = 0; i < line && at != std::string::npos; ++i) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at;
}

// A store row with recognisable values: value(set, column).
int32_t Cell(int32_t set, int32_t column) { return set * 1000 + column; }

// A curve takes 33 columns from 311 on: its count and up to 16 pairs. The plain cell values would
// be impossible counts, so they are overwritten; the remainder by 17 keeps them between 0 and 16.
// With curvePoints 3, curve 6 gets 9.
void FillStoreRow(int32_t set, int32_t curvePoints) {
  for (int32_t c = 0; c < kStoreColumns; ++c) SetArrayValue(kStore, c, set, 0, Cell(set, c));
  for (int32_t k = 0; k < kStoreCurveCount; ++k) SetArrayValue(kStore, 311 + 33 * k, set, 0, (curvePoints + k) % 17);
}

TEST_F(SettingsFilesTest, SettingsStoreOfThreeSetsAndOfOne) {
  CreateControl(0, ClassCheckBox, "", -1, -1, -1, -1, 0, 0, 0, 3);
  ASSERT_EQ(AllocArray(kStore, kStoreColumns, kStoreSets, 1, 4), 1);
  // Curve counts start at 3, 4 and 5, so a row that lands in the wrong set shows up.
  for (int32_t set = 0; set < kStoreSets; ++set) FillStoreRow(set, 3 + set);
  SetControlValue(kSelector, 1);
  const std::string three = File("Store.ini");
  ASSERT_EQ(SaveSettingsStore(kStore, three.c_str(), "Test2.0", kSelector), 1);
  // Header, number of sets and selected set: 9 + 3 + 3 bytes.
  EXPECT_EQ(ReadAll(three).substr(0, 15), "Test2.0\r\n3\r\n1\r\n");

  // The slot is emptied, so loading has to allocate the array itself.
  FreeArray(kStore);
  SetControlValue(kSelector, 0);
  SetControlValue(0, 0);
  ASSERT_EQ(LoadSettingsStore(kStore, three.c_str(), "Test2.0", "Dialog", kSelector, 0), 1);
  EXPECT_EQ(GetControlValue(kSelector), 1);
  EXPECT_EQ(GetControlValue(0), 1);  // mode flag 0
  for (int32_t set = 0; set < kStoreSets; ++set) {
    EXPECT_EQ(GetArrayValue(kStore, 309, set, 0), Cell(set, 309));
    // Only columns 0 to 309 precede the curves in the file; column 310 is not restored and reads
    // -1 after loading.
    EXPECT_EQ(GetArrayValue(kStore, 310, set, 0), -1);
    const int32_t count = GetArrayValue(kStore, 311, set, 0);
    EXPECT_EQ(count, 3 + set);
    // The last value in use of the first curve: with 3 points that is column 311 + 6 = 317.
    EXPECT_EQ(GetArrayValue(kStore, 311 + 2 * count, set, 0), Cell(set, 311 + 2 * count));
    EXPECT_EQ(GetArrayValue(kStore, 311 + 33 * 6, set, 0), (3 + set + 6) % 17);
    EXPECT_EQ(GetArrayValue(kStore, 600, set, 0), Cell(set, 600));
    EXPECT_EQ(GetArrayValue(kStore, 661, set, 0), Cell(set, 661));
  }

  // One set: saved while set 2 shows, read back into set 0. Capitals make a one-set store.
  SetControlValue(kSelector, 2);
  // The case of the extension picks the format: "Store.ini" held three sets, this name holds one.
  const std::string one = File("Mine.INI");
  ASSERT_EQ(SaveSettingsStore(kStore, one.c_str(), "Test2.0", kSelector), 1);
  EXPECT_EQ(ReadAll(one).substr(9, 3), "1\r\n");
  SetControlValue(kSelector, 0);
  ASSERT_EQ(LoadSettingsStore(kStore, one.c_str(), "Test2.0", "Dialog", kSelector, 1), 1);
  EXPECT_EQ(GetControlValue(kSelector), 0);
  // The one set goes to the set selected at load time, not the one it was saved from: set 0 now
  // holds 2005, while set 1 keeps its 1005.
  EXPECT_EQ(GetArrayValue(kStore, 5, 0, 0), Cell(2, 5));
  EXPECT_EQ(GetArrayValue(kStore, 311, 0, 0), 5);
  EXPECT_EQ(GetArrayValue(kStore, 5, 1, 0), Cell(1, 5));
  EXPECT_STREQ(gParams->dialogTitle, "Dialog - Last Preset: Mine.INI");
}

TEST_F(SettingsFilesTest, DamagedStoresKeepTheArray) {
  SetControlValue(kSelector, 0);
  ASSERT_EQ(AllocArray(kStore, kStoreColumns, kStoreSets, 1, 4), 1);
  // Set 0 gets 2 points in its first curve, the digit searched for and replaced below.
  for (int32_t set = 0; set < kStoreSets; ++set) FillStoreRow(set, 2);
  const std::string good = File("good.ini");
  ASSERT_EQ(SaveSettingsStore(kStore, good.c_str(), "H", kSelector), 1);
  const std::string bytes = ReadAll(good);
  // Lines: header, format, selector, the 310 values, then the first curve's count.
  const size_t curve = LineOffset(bytes, 313);
  // Stops the test if the file layout shifts, since the edits below would then damage some other
  // line.
  ASSERT_EQ(bytes.substr(curve, 3), "2\r\n");
  std::string badCount = bytes;
  // One more than the 16 points a curve has room for.
  badCount.replace(curve, 1, "17");
  std::string badSelector = bytes;
  // Only the sets 0 to 2 exist.
  badSelector.replace(LineOffset(bytes, 2), 1, "5");

  // The array now differs from the file: a load that copied anything before noticing the damage
  // would leave 2 instead of 9.
  for (int32_t set = 0; set < kStoreSets; ++set) FillStoreRow(set, 9);
  struct Case {
    const char* what;
    std::string file;
  } cases[] = {
      {"cut short", bytes.substr(0, bytes.size() / 2)},
      {"cut inside a curve", bytes.substr(0, curve + 6)},
      {"garbage", std::string(4000, '\x7F')},
      {"a curve of 17 points", badCount},
      {"selector out of range", badSelector},
      {"zero bytes", ""},
      {"header only", "H\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = File("bad.ini");
    WriteAll(path, c.file);
    EXPECT_EQ(LoadSettingsStore(kStore, path.c_str(), "H", "T", kSelector, 1), 0) << c.what;
    EXPECT_EQ(GetArrayValue(kStore, 311, 0, 0), 9) << c.what;
    // Checks a second set as well; a load that went through would have left -1 in this column.
    EXPECT_EQ(GetArrayValue(kStore, 310, 1, 0), Cell(1, 310)) << c.what;
  }
  EXPECT_EQ(LoadSettingsStore(kStore, File("missing.ini").c_str(), "H", "T", kSelector, 1), 0);
  // An array of another shape is neither read into nor written from.
  AllocArray(kStore, 10, 1, 1, 4);
  // The file itself is valid, so the 10 by 1 shape alone causes the refusal.
  EXPECT_EQ(LoadSettingsStore(kStore, good.c_str(), "H", "T", kSelector, 1), 0);
  EXPECT_EQ(SaveSettingsStore(kStore, good.c_str(), "H", kSelector), 0);
}

}  // namespace
