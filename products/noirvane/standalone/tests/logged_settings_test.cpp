// Noirvane's settings log: named after the current image in the user's log
// folder (a number without an image), written only with Log Settings on in the
// shell, read back as the preset it is; a name that cannot be made writes nothing.
// The log is the standalone programs' (the plug-in's OK is the product's own).
#if !VM_PLUGIN_BUILD
#include "framework/tests/TestSupport.h"
#include "framework/Controls.h"
#include "framework/Settings.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetState.h"
#include "products/noirvane/standalone/NoirvaneShell.h"

#include <cctype>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/standalone/ShellServices.h"

namespace {

class NoirvaneLogTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(NoirvaneEntryPoints());
    gContext.queryFlag = 1;
    ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
    NoirvaneEnsurePresetArrays();
    NoirvaneLoadPresetTexts(0);
    NoirvaneResetAll(1);
    CreateUserFolders(kNvProductFolder);
    ASSERT_TRUE(GetLogFolder(folder_, kNvProductFolder, kNvRegistryPath));
  }
  void TearDown() override {
    gImagePaths = nullptr;
    gImageCount = 0;
    gCurrentImage = 0;
    for (const std::string& p : written_) DeleteFileA(p.c_str());
    for (int32_t slot : {kNvCurveArray, kNvSelectiveArray, kNvHueRangeArray}) FreeArray(slot);
    FrameworkTest::TearDown();
  }
  std::string LogPath() {
    char path[kSettingsPathSize];
    if (!NoirvaneLoggedSettingsPath(path, sizeof path)) return "";
    written_.push_back(path);
    return path;
  }
  char folder_[kFolderResultSize] = {};
  std::vector<std::string> written_;
};

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Without an image path the log is named by the milliseconds since start.
TEST_F(NoirvaneLogTest, WithoutAnImageTheLogIsNamedByANumber) {
  const std::string path = LogPath();
  ASSERT_EQ(path.compare(0, std::strlen(folder_), folder_), 0) << path;
  const std::string name = path.substr(std::strlen(folder_));
  ASSERT_GT(name.size(), 4u);
  EXPECT_EQ(name.substr(name.size() - 4), ".nvp");
  for (size_t i = 0; i + 4 < name.size(); ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(name[i]))) << name;
  // The number moves on with the clock: the written file is found by listing.
  auto numbered = [this] {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((std::string(folder_) + "*.nvp").c_str(), &found);
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileA(search, &found))
      if (std::isdigit(static_cast<unsigned char>(found.cFileName[0]))) names.push_back(found.cFileName);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    return names;
  };
  const std::vector<std::string> before = numbered();
  ASSERT_EQ(NoirvaneWriteLoggedSettings(), 1);
  std::vector<std::string> after = numbered();
  for (const std::string& n : after) written_.push_back(std::string(folder_) + n);
  EXPECT_EQ(after.size(), before.size() + 1);
}

TEST_F(NoirvaneLogTest, LogOfTheCurrentImageReadsBackAsItsSettings) {
  char paths[2][kImagePathLength] = {"C:\\photos\\IMG_1.jpg", "C:\\photos\\second shot.tif"};
  gImagePaths = paths;
  gImageCount = 2;
  gCurrentImage = 1;
  const std::string path = LogPath();
  EXPECT_EQ(path, std::string(folder_) + "second shot.tif.nvp");
  DeleteFileA(path.c_str());

  // Log Settings off: the shell's call writes nothing.
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(27, 0), 1);
  SetControlValue(335, 0);
  NoirvaneShellHooks()->WriteLoggedSettings();
  EXPECT_FALSE(Exists(path));

  SetControlValue(335, 1);
  NoirvaneShellHooks()->WriteLoggedSettings();
  ASSERT_TRUE(Exists(path));
  ASSERT_GT(NoirvaneActiveGroups(), 1);
  std::vector<std::pair<int32_t, int32_t>> saved;  // control, value of every active group
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g)
    for (int32_t i = 0; gGroupActive[g] && i < kNvEffectGroups[g].parameterCount; ++i)
      saved.emplace_back(kNvEffectGroups[g].parameters[i], GetControlValue(kNvEffectGroups[g].parameters[i]));
  NoirvaneResetAll(0);
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
  bool changedBack = false;
  for (const auto& [c, v] : saved) {
    EXPECT_EQ(GetControlValue(c), v) << "control " << c;
    changedBack = changedBack || v != 0;
  }
  EXPECT_TRUE(changedBack) << "the preset set nothing the reset would change";
}

// A file name that would not fit a path is refused rather than cut.
TEST_F(NoirvaneLogTest, ANameTooLongForAPathWritesNothing) {
  char paths[1][kImagePathLength] = {};
  std::string name = "C:\\" + std::string(250, 'n') + ".jpg";
  std::memcpy(paths[0], name.c_str(), name.size());
  gImagePaths = paths;
  gImageCount = 1;
  char out[kSettingsPathSize];
  EXPECT_EQ(NoirvaneLoggedSettingsPath(out, sizeof out), 0);
  EXPECT_EQ(NoirvaneWriteLoggedSettings(), 0);
}

}  // namespace
#endif
