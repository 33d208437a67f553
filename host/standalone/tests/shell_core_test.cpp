// The shell's rules that need no image library: the command line, the
// settings' defaults, the host record, batch names and the 16-bit scales.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImages.h"
#include "framework/Framework.h"

#include "framework/tests/Screenshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < gImageCount; ++i) out.emplace_back(gImagePaths[i]);
  return out;
}

TEST(ShellCommandLine, SplitsAsTheProgramReadsIt) {
  const std::string longName(300, 'a');
  struct Case {
    std::string line;
    std::vector<std::string> entries;
  } cases[] = {
      {"\"C:\\My Photos\\a b.jpg\" next.tif", {"C:\\My Photos\\a b.jpg", "next.tif"}},
      {"one.jpg two.jpg", {"one.jpg", "two.jpg"}},
      {longName + " after.jpg", {longName.substr(0, 260), "after.jpg"}},
      {"\"" + longName + "\" after.jpg", {longName.substr(0, 260), "after.jpg"}},
      {"first.jpg \"C:\\open quote\\rest of line", {"first.jpg", "C:\\open quote\\rest of line"}},
      {"a.jpg  b.jpg", {"a.jpg", "", "b.jpg"}},
      {" a.jpg", {"", "a.jpg"}},
      // The character after a closing quote is the separator, whatever it is.
      {"\"a.jpg\"xb.jpg", {"a.jpg", "b.jpg"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCommandLine(c.line.c_str()), int32_t(c.entries.size())) << c.line;
    EXPECT_EQ(Entries(), c.entries) << c.line;
    EXPECT_EQ(gCurrentImage, 0);
  }
  FreeFileList();
  EXPECT_EQ(gImagePaths, nullptr);
}

class ShellHostRecordTest : public ::testing::Test {
 protected:
  FilterRecord record{};
  BigDocumentStruct big{};
  void SetUp() override {
    AllocParameterBlock();
    record.bigDocumentData = &big;
    gShellRecord = &record;
    gContext = FilterContext{};
  }
  void TearDown() override {
    FreeArray(kArrayFullSource);
    gShellRecord = nullptr;
  }
};

TEST_F(ShellHostRecordTest, ModeDepthSizesAndResolutionFollowTheImage) {
  struct Case {
    int32_t bytes;
    int32_t hres, vres;  // 16.16
    int16_t mode;
    int32_t depth;
    double dpiX, dpiY;
  } cases[] = {
      {1, 72 << 16, 72 << 16, 3, 8, 72, 72},
      {2, 240 << 16, 200 << 16, 11, 16, 240, 200},
      // 1 dpi is no resolution at all: reported as 300 x 300.
      {1, 1 << 16, 5 << 16, 3, 8, 300, 300},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AllocArray(kArrayFullSource, 64, 48, 3, c.bytes), 1);
    record.imageHRes = c.hres, record.imageVRes = c.vres;
    FillHostFromImage();
    EXPECT_EQ(record.imageMode, c.mode);
    EXPECT_EQ(record.depth, c.depth);
    EXPECT_EQ(record.planes, 3);
    EXPECT_EQ(gContext.imageMode, c.mode);
    EXPECT_EQ(big.imageSize32.h, 64);
    EXPECT_EQ(big.imageSize32.v, 48);
    EXPECT_EQ(big.filterRect32.right, 64);
    EXPECT_EQ(big.filterRect32.bottom, 48);
    EXPECT_EQ(gContext.hostImageWidth, 64);
    EXPECT_EQ(gContext.hostImageHeight, 48);
    EXPECT_DOUBLE_EQ(gContext.horizontalResolution, c.dpiX);
    EXPECT_DOUBLE_EQ(gContext.verticalResolution, c.dpiY);
  }
}

TEST(ShellSettingsTest, DefaultsAndValuesFromTheRegistry) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kShellRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char* names[] = {"batchFormat", "batchQuality", "batchSuffix", "colorIntent", "MRU0", "MRU1", "openFolder"};
  for (const char* n : names) RegDeleteValueA(key, n);
  ReadShellSettings();
  EXPECT_EQ(gShellSettings.batchQuality, 100u);
  EXPECT_STREQ(gShellSettings.batchSuffix, "_processed");
  EXPECT_EQ(gShellSettings.filterIndividual, 1u);
  EXPECT_EQ(gShellSettings.rawSizePreview, 1u);
  EXPECT_EQ(gShellSettings.colorIntent, 2u);
  EXPECT_EQ(gShellSettings.colorBPC, 1u);

  const DWORD tiff = 1, badQuality = 0;
  RegSetValueExA(key, "batchFormat", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tiff), 4);
  RegSetValueExA(key, "batchQuality", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&badQuality), 4);
  // A value of the wrong type keeps its default; a suffix with a separator too.
  RegSetValueExA(key, "colorIntent", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 2);
  RegSetValueExA(key, "batchSuffix", 0, REG_SZ, reinterpret_cast<const BYTE*>("..\\x"), 5);
  RegSetValueExA(key, "MRU1", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\b.jpg"), 9);
  ReadShellSettings();
  EXPECT_EQ(gShellSettings.batchFormat, 1u);
  EXPECT_EQ(gShellSettings.batchQuality, 100u);
  EXPECT_EQ(gShellSettings.colorIntent, 2u);
  EXPECT_STREQ(gShellSettings.batchSuffix, "_processed");
  EXPECT_STREQ(gShellSettings.recent[0], "");
  EXPECT_STREQ(gShellSettings.recent[1], "C:\\b.jpg");
  for (const char* n : names) RegDeleteValueA(key, n);
  RegCloseKey(key);
}

TEST(ShellBatchNames, FolderTitleSuffixAndExtension) {
  ShellSettings s;
  ResetShellSettings(s);
  struct Case {
    const char* folder;
    uint32_t useSource, format;
    const char* suffix;
    const char* source;
    const char* expected;
  } cases[] = {
      {"D:\\out\\", 0, 0, "_processed", "C:\\photos\\harbour.jpg", "D:\\out\\harbour_processed.jpg"},
      {"D:\\out", 0, 1, "_bw", "C:\\photos\\harbour.jpg", "D:\\out\\harbour_bw.tif"},
      {"D:\\out\\", 0, 2, "", "C:\\photos\\a.b.c.tif", "D:\\out\\a.b.c_processed.png"},
      {"D:\\ignored\\", 1, 3, "_x", "C:\\my photos\\\xE9t\xE9 1.psd", "C:\\my photos\\\xE9t\xE9 1_x.psd"},
      {"D:\\out\\", 0, 0, "_p", "noext", "D:\\out\\noext_p.jpg"},
  };
  for (const Case& c : cases) {
    std::strcpy(s.batchFolder, c.folder);
    s.batchUseSource = c.useSource;
    s.batchFormat = c.format;
    std::strcpy(s.batchSuffix, c.suffix[0] ? c.suffix : "_processed");
    char out[512];
    ASSERT_TRUE(MakeBatchOutputPath(c.source, s, out, sizeof out)) << c.source;
    EXPECT_STREQ(out, c.expected);
  }
  // A name the file system cannot hold is refused, never cut to another name.
  std::strcpy(s.batchFolder, std::string(250, 'd').c_str());
  s.batchUseSource = 0;
  char out[512];
  EXPECT_FALSE(MakeBatchOutputPath("C:\\a\\photo.jpg", s, out, sizeof out));

  for (const char* bad : {"a\\b", "a/b", "a:b", "a*", "a?", "a\"", "a<", "a>", "a|"}) EXPECT_FALSE(IsValidBatchSuffix(bad));
  EXPECT_TRUE(IsValidBatchSuffix("_processed"));
  EXPECT_TRUE(IsValidBatchSuffix(""));
}

TEST(ShellSaveFormat, TheNameDecides) {
  struct Case {
    const char* path;
    int32_t format;
  } cases[] = {
      {"C:\\a.jpg", kSaveJpeg},       {"C:\\a.JPEG", kSaveJpeg},   {"C:\\a.png", kSavePng},
      {"C:\\a.PSD", kSavePsd},        {"C:\\a.tif", kSaveTiff},    {"C:\\a.TIFF", kSaveTiff},
      {"C:\\x.jpg\\a.tif", kSaveTiff}, {"C:\\x.jpg\\a.png", kSavePng}, {"C:\\x.tif\\noext", 0},
      {"C:\\a.bmp", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFormatFromPath(c.path), c.format) << c.path;
}

TEST(ShellSampleScales, HalveExpandAndReduce) {
  const uint16_t in[] = {0, 1, 255, 16384, 32767, 32768, 65535};
  ASSERT_EQ(AllocArray(80, 7, 1, 1, 2), 1);
  std::memcpy(gArrayData[80], in, sizeof in);
  ASSERT_EQ(ExpandArray16(80), 1);
  const auto* e = static_cast<const uint16_t*>(gArrayData[80]);
  EXPECT_EQ(e[3], 32767);
  EXPECT_EQ(e[5], 65535);
  // Above the framework's scale: clamped, never wrapped to a dark value.
  EXPECT_EQ(e[6], 65535);

  std::memcpy(gArrayData[80], in, sizeof in);
  ASSERT_EQ(AllocArray(81, 7, 1, 1, 1), 1);
  ASSERT_EQ(ConvertArray16To8(80, 81), 1);
  const auto* b = static_cast<const uint8_t*>(gArrayData[81]);
  const uint8_t expected[] = {0, 0, 1, 128, 255, 255, 255};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(b[i], expected[i]) << in[i];

  ASSERT_EQ(HalveArray16(80), 1);
  const auto* h = static_cast<const uint16_t*>(gArrayData[80]);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(h[i], in[i] >> 1);

  // The vector steps give the per-sample rule on every length and offset.
  std::mt19937 random(7);
  for (int32_t n : {1, 15, 16, 17, 33, 1000}) {
    ASSERT_EQ(AllocArray(80, n, 1, 1, 2), 1);
    ASSERT_EQ(AllocArray(81, n, 1, 1, 1), 1);
    std::vector<uint16_t> v(static_cast<size_t>(n));
    for (auto& x : v) x = uint16_t(random());
    std::memcpy(gArrayData[80], v.data(), v.size() * 2);
    ASSERT_EQ(ConvertArray16To8(80, 81), 1);
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(static_cast<uint8_t*>(gArrayData[81])[i], v[size_t(i)] >= 32768 ? 255 : v[size_t(i)] >> 7);
    ASSERT_EQ(HalveArray16(80), 1);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(static_cast<uint16_t*>(gArrayData[80])[i], v[size_t(i)] >> 1);
  }
  // Empty or 1-byte arrays are refused.
  FreeArray(80);
  EXPECT_EQ(HalveArray16(80), 0);
  EXPECT_EQ(ExpandArray16(81), 0);
  FreeArray(81);
}

}  // namespace

namespace {

std::vector<std::string> gShellBoxes;
int RecordShellBox(HWND, const char* text, const char*, UINT) {
  gShellBoxes.emplace_back(text);
  return IDOK;
}

// Runs dialog 129 with a timer that plays the user's part, one step a tick.
struct BatchDialogRun {
  static inline std::vector<std::function<void(HWND)>> steps;
  static inline size_t next = 0;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND d = gBatchDialog;
    if (!d || !IsWindowVisible(d)) return;
    if (next < steps.size()) steps[next++](d);
    else if (next++ > steps.size() + 50) EndDialog(d, 0);  // never hangs a test
  }
  static int32_t Run(int32_t mode, std::vector<std::function<void(HWND)>> what) {
    steps = std::move(what);
    next = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, Tick);
    const int32_t r = RunBatchDialog(mode);
    KillTimer(nullptr, timer);
    EXPECT_EQ(next, steps.size()) << "every step ran";
    return r;
  }
};

// The batch values OK wrote: the programs of later tests share this registry.
void ForgetBatchValues() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  for (const char* n : {"batchFormat", "batchQuality", "batchCodec", "batch8bit", "batchSRGB", "batchNoMeta",
                        "batchFolder", "batchUseSource", "batchSuffix", "batchNoEffect"})
    RegDeleteValueA(key, n);
  RegCloseKey(key);
}

void Press(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); }

bool Shown(HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) && IsWindowEnabled(GetDlgItem(d, id)); }

TEST(ShellBatchDialog, RefusesBadSuffixesAndFoldersThenStoresTheValues) {
  SetMessageBoxHook(RecordShellBox);
  gShellBoxes.clear();
  AllocParameterBlock();
  ResetShellSettings(gShellSettings);
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  bool jpegControls = false, tiffControls = false;
  const int32_t r = BatchDialogRun::Run(
      0, {[&](HWND d) {
            SaveWindowBmp(d, VM_SHELL_SCREENSHOT_DIR "\\shell_batch_dialog.bmp");
            jpegControls = Shown(d, 1010) && Shown(d, 1013) && !Shown(d, 1014) && !IsWindowVisible(GetDlgItem(d, 1015));
            SetDlgItemTextA(d, 1004, "_a?b");
            SetDlgItemTextA(d, 1006, folder);
            Press(d, IDOK);
          },
          [&](HWND d) {
            SetDlgItemTextA(d, 1004, "_bw");
            SetDlgItemTextA(d, 1006, "Z:\\no\\such\\folder\\");
            Press(d, IDOK);
          },
          [&](HWND d) {
            SendDlgItemMessageA(d, 1003, CB_SETCURSEL, 1, 0);
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(1003, CBN_SELENDOK), LPARAM(GetDlgItem(d, 1003)));
            tiffControls = Shown(d, 1014) && !IsWindowVisible(GetDlgItem(d, 1010)) && Shown(d, 1015);
            SendDlgItemMessageA(d, 1014, CB_SETCURSEL, 2, 0);
            SetDlgItemTextA(d, 1006, folder);
            Press(d, IDOK);
          }});
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(jpegControls);
  EXPECT_TRUE(tiffControls);
  ASSERT_EQ(gShellBoxes.size(), 2u);
  EXPECT_EQ(gShellBoxes[0], "The chosen suffix contains illegal characters.");
  EXPECT_EQ(gShellBoxes[1], "The chosen output folder does not exist or is not accessible.");
  EXPECT_STREQ(gShellSettings.batchSuffix, "_bw");
  EXPECT_EQ(gShellSettings.batchFormat, 1u);
  EXPECT_EQ(gShellSettings.batchCodec, 2u);
  // OK wrote the batch values.
  ResetShellSettings(gShellSettings);
  ReadShellSettings();
  EXPECT_STREQ(gShellSettings.batchSuffix, "_bw");
  EXPECT_EQ(gShellSettings.batchCodec, 2u);
  ForgetBatchValues();
  SetMessageBoxHook(nullptr);
}

TEST(ShellBatchDialog, SaveOptionsForAnEightBitImage) {
  SetMessageBoxHook(RecordShellBox);
  gShellBoxes.clear();
  ASSERT_EQ(AllocArray(kArrayFullSource, 8, 8, 3, 1), 1);
  ResetShellSettings(gShellSettings);
  gSaveFormat = kSavePng;
  char title[64] = {}, ok[32] = {};
  bool layout = false;
  const int32_t r = BatchDialogRun::Run(1, {[&](HWND d) {
    GetWindowTextA(d, title, sizeof title);
    GetDlgItemTextA(d, IDOK, ok, sizeof ok);
    // No 8-bit box for an 8-bit image, no output group, the format fixed by the file dialog.
    layout = !IsWindowVisible(GetDlgItem(d, 1015)) && !IsWindowVisible(GetDlgItem(d, 1020)) &&
             !IsWindowVisible(GetDlgItem(d, 1006)) && !IsWindowEnabled(GetDlgItem(d, 1003)) &&
             SendDlgItemMessageA(d, 1003, CB_GETCURSEL, 0, 0) == 2;
    CheckDlgButton(d, 1021, BST_CHECKED);
    // A suffix is no concern of this mode.
    SetDlgItemTextA(d, 1004, "a|b");
    Press(d, IDOK);
  }});
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(title, "Save Options");
  EXPECT_STREQ(ok, "OK");
  EXPECT_TRUE(layout);
  EXPECT_TRUE(gShellBoxes.empty());
  EXPECT_EQ(gShellSettings.batchNoMeta, 1u);
  EXPECT_EQ(gShellSettings.batchFormat, 2u);
  FreeArray(kArrayFullSource);
  ForgetBatchValues();
  SetMessageBoxHook(nullptr);
}

}  // namespace
