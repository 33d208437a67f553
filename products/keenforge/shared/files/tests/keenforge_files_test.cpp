// The file functions through the standalone framework variant, without a
// dialog: presets and the settings file written and read back through array 18,
// the version-1 form, refused files that change nothing and keep the old file,
// the workflow cycle, and KFdialog.ini with another product's header.
#include "products/keenforge/shared/files/KeenforgeFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/Settings.h"

namespace {

// The process id in the name keeps test runs at the same time from sharing a file.
std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  return std::string(folder) + "kfrender_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

std::string Slurp(const std::string& path) {
  // Binary mode, so the tests compare the bytes as written, without line ending conversion.
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void Spit(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

int32_t* V() { return gContext.valueCache; }

// Array slots, context and the two flags are global and outlive a test. Freeing the slots makes
// the file code allocate array 18 afresh with zero markers, so rows filled by one test do not
// reach the next.
class KeenforgeFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
    gContext = FilterContext{};
    InitFrameworkGlobals();
    for (int32_t i = 0; i < 256; ++i) V()[i] = 0;
    gKeenforgeAutoEvaluate = gKeenforgeAutoLogic = 0;
  }
};

TEST_F(KeenforgeFilesTest, PresetSavedFromOneSetLoadsIntoTheShownSet) {
  const std::string path = TempPath("set2.kfp");
  // Control n holds n + 1, so a value that lands in the wrong cell shows: cell 17 must come back
  // as 18 and control 58 as 59.
  for (int32_t i = 0; i < 240; ++i) V()[i] = i + 1;
  V()[230] = 1;  // Preview 2
  ASSERT_EQ(KeenforgeWritePresetFile(path.c_str()), 1);
  const std::string text = Slurp(path);
  // The header, a set count of 1 and the set it was saved from, 1.
  EXPECT_EQ(text.substr(0, 17), "Keenforge2.0\n1\n1\n");
  for (int32_t i = 0; i < 240; ++i) V()[i] = 0;
  V()[230] = 2;  // Preview 3
  ASSERT_EQ(KeenforgeReadPresetFile(path.c_str()), 1);
  EXPECT_EQ(GetArrayValue(18, 17, 2, 0), 18);
  // The file holds 1 in cell 230; the load replaces it with the set now shown.
  EXPECT_EQ(GetArrayValue(18, 230, 2, 0), 2);
  EXPECT_EQ(V()[17], 18);
  EXPECT_EQ(V()[58], 59);
  // A preset with Preview off switches it on.
  V()[58] = 0;
  // Control 230 becomes 5 here too, which the file code clamps to set 2 for both the save and the
  // load.
  for (int32_t i = 0; i < 240; ++i) V()[i] = i == 58 ? 0 : 5;
  ASSERT_EQ(KeenforgeWritePresetFile(path.c_str()), 1);
  ASSERT_EQ(KeenforgeReadPresetFile(path.c_str()), 1);
  EXPECT_EQ(V()[58], 1);
  DeleteFileA(path.c_str());
}

TEST_F(KeenforgeFilesTest, SettingsFileHoldsThreeSetsAndCyclesTheWorkflow) {
  // The ".ini" ending selects the three-set form.
  const std::string path = TempPath("Keenforge2.ini");
  std::snprintf(gContext.product.texts[13], 512, "C:\\own\\defaults.kfp");
  for (int32_t i = 0; i < 240; ++i) V()[i] = 3 * i;
  // Set 0 is current, the workflow is 8 and the cycle (210) is on, so the load must move the
  // workflow on to 6.
  V()[230] = 0, V()[36] = 8, V()[210] = 1;
  ASSERT_EQ(KeenforgeWritePresetFile(path.c_str()), 1);
  // Changed between save and load, so that the old text can only come back from the file.
  std::snprintf(gContext.product.texts[13], 512, "other");
  ASSERT_EQ(KeenforgeReadPresetFile(path.c_str()), 1);
  EXPECT_STREQ(gContext.product.texts[13], "C:\\own\\defaults.kfp");
  EXPECT_EQ(V()[36], 6);  // Three-Pass: Output -> Capture
  for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(GetArrayValue(18, 256, r, 0), -1);
  V()[36] = 1;  // a one-pass workflow stays
  ASSERT_EQ(KeenforgeWritePresetFile(path.c_str()), 1);
  ASSERT_EQ(KeenforgeReadPresetFile(path.c_str()), 1);
  EXPECT_EQ(V()[36], 1);
  DeleteFileA(path.c_str());
}

TEST_F(KeenforgeFilesTest, VersionOneChangesOnlyTheFirst118Controls) {
  const std::string path = TempPath("old.kfp");
  // The first line differs from the current header and so selects the version-1 form; the 118
  // after it is read but not used.
  std::string text = "Keenforge1.0\n118\n";
  for (int32_t i = 0; i < 118; ++i) text += std::to_string(500 + i) + "\n";
  Spit(path, text);
  for (int32_t i = 0; i < 240; ++i) V()[i] = 7;
  // Must be 0 before the load, since the flag is set only when the control goes from zero to
  // nonzero; the file brings 585.
  V()[85] = 0;
  ASSERT_EQ(KeenforgeReadPresetFile(path.c_str()), 1);
  EXPECT_EQ(V()[117], 617);
  EXPECT_EQ(V()[118], 7);
  EXPECT_EQ(V()[85], 585);
  EXPECT_EQ(gKeenforgeAutoEvaluate, 1);  // Evaluate went from off to on
  DeleteFileA(path.c_str());
}

TEST_F(KeenforgeFilesTest, DamagedFilesChangeNothing) {
  const std::string good = TempPath("good.kfp");
  for (int32_t i = 0; i < 240; ++i) V()[i] = i;
  ASSERT_EQ(KeenforgeWritePresetFile(good.c_str()), 1);
  const std::string text = Slurp(good);
  const std::string bad = TempPath("bad.kfp");
  // A file cut in half, a number too large for 32 bits, an empty file, and one that ends before
  // its set index.
  const std::string cases[] = {text.substr(0, text.size() / 2), "Keenforge2.0\n1\n0\n99999999999\n", "",
                               "Keenforge2.0\n1\n"};
  for (const auto& c : cases) {
    Spit(bad, c);
    // The saved file holds i in control i, so a single value applied from a refused file would
    // show against 1000 + i.
    for (int32_t i = 0; i < 240; ++i) V()[i] = 1000 + i;
    const int32_t before = GetArrayValue(18, 5, 0, 0);
    EXPECT_EQ(KeenforgeReadPresetFile(bad.c_str()), 0);
    EXPECT_STRNE(KeenforgeLastFileError(), "");
    EXPECT_EQ(V()[5], 1005);
    EXPECT_EQ(GetArrayValue(18, 5, 0, 0), before);
  }
  EXPECT_EQ(KeenforgeReadPresetFile(TempPath("missing.kfp").c_str()), 0);
  DeleteFileA(bad.c_str());
  DeleteFileA(good.c_str());
}

// Replaces the real write and reports failure with no bytes written, which makes the writers give
// up before the old file is replaced.
BOOL FailingWrite(HANDLE, const void*, DWORD, DWORD* written) {
  *written = 0;
  return FALSE;
}

TEST_F(KeenforgeFilesTest, AFailedWriteKeepsTheOldFile) {
  const std::string path = TempPath("keep.kfp");
  Spit(path, "old contents\n");
  SetSettingsWriteHook(FailingWrite);
  EXPECT_EQ(KeenforgeWritePresetFile(path.c_str()), 0);
  EXPECT_EQ(KeenforgeWriteDialogIni(path.c_str(), "Keenforge2.10", 1, 0), 0);
  // The hook is global and SetUp does not clear it; left in place it would make the saves of later
  // tests fail.
  SetSettingsWriteHook(nullptr);
  EXPECT_EQ(Slurp(path), "old contents\n");
  DeleteFileA(path.c_str());
}

TEST_F(KeenforgeFilesTest, DialogIniWithAnotherHeaderAndItsBlock) {
  const std::string path = TempPath("LCdialog.ini");
  // Controls 200 to 255 hold 10 to 65, each two digits and a line feed, which the cut further down
  // relies on.
  for (int32_t i = 200; i < 256; ++i) V()[i] = i - 190;
  ASSERT_EQ(KeenforgeWriteDialogIni(path.c_str(), "Lumacraft1.10", 1, 2), 1);
  const std::string text = Slurp(path);
  EXPECT_EQ(text.substr(0, 14), "Lumacraft1.10\n");
  // One header, four sizes, the tool and 56 controls make 62 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 62);
  for (int32_t i = 200; i < 256; ++i) V()[i] = 0;
  int32_t tool = -1;
  EXPECT_EQ(KeenforgeReadDialogIni(path.c_str(), 1, &tool, 216, 213, -1), 1);
  EXPECT_EQ(tool, 2);
  EXPECT_EQ(V()[255], 65);
  // A block cut short applies none of it.
  Spit(path, text.substr(0, text.size() - 20));
  for (int32_t i = 200; i < 256; ++i) V()[i] = 0;
  tool = -1;
  EXPECT_EQ(KeenforgeReadDialogIni(path.c_str(), 1, &tool, 216, 213, -1), 1);
  EXPECT_EQ(tool, -1);
  EXPECT_EQ(V()[210], 0);
  DeleteFileA(path.c_str());
  EXPECT_EQ(KeenforgeReadDialogIni(path.c_str(), 1, &tool, 216, 213, -1), 0);
}

TEST_F(KeenforgeFilesTest, CloakModeMarker) {
  const std::string path = TempPath("cloakkf.ini");
  // A file left by an earlier run would spoil the check for a missing marker.
  DeleteFileA(path.c_str());
  EXPECT_EQ(KeenforgeCloakModeOn(path.c_str()), 0);
  ASSERT_EQ(KeenforgeWriteCloakMarker(path.c_str(), 111111), 1);
  EXPECT_EQ(Slurp(path), "111111\n");
  EXPECT_EQ(KeenforgeCloakModeOn(path.c_str()), 1);
  // A marker of 0 is a valid number but not 111111, so it reads as off; "garbage" below fails as a
  // number and gives the same result.
  ASSERT_EQ(KeenforgeWriteCloakMarker(path.c_str(), 0), 1);
  EXPECT_EQ(KeenforgeCloakModeOn(path.c_str()), 0);
  Spit(path, "garbage");
  EXPECT_EQ(KeenforgeCloakModeOn(path.c_str()), 0);
  DeleteFileA(path.c_str());
}

}  // namespace
