// Huelave's first start on a Romanian locale (the test sets LC_ALL for its own
// Wine process): the dialog opens in Romanian, "Huelave.ini" is written at
// once and the first-start question comes after it, in Romanian.
#include "host/tests/DialogOnceRun.h"
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/TestSupport.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/dialog/HuelaveLanguage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::string UserFile(const char* name) {
  char path[kSettingsPathSize] = {};
  HuelaveFilePath(path, name, true);
  return path;
}

// Whether the settings file existed when each box was shown.
bool gIniBeforeQuestion = false;
int gQuestions = 0;

bool IsWelcome(const BoxSeen& b) {
  // "Do you want to start Huelave in Easy Mode?" in Romanian, Windows-1252.
  return b.text.find("Huelave \xEEn modul simplu?") != std::string::npos;
}

int HookBox(HWND owner, const char* text, const char* caption, UINT flags) {
  if (text && std::strstr(text, "Huelave \xEEn modul simplu?")) {
    ++gQuestions;
    gIniBeforeQuestion = FileExists(UserFile(kHlSettingsFile).c_str()) == 1;
  }
  return RecordBox(owner, text, caption, flags);
}

void Scene(int32_t x, int32_t y, int32_t rgb[3]) {
  rgb[0] = std::clamp(150 + y / 20, 0, 255), rgb[1] = std::clamp(130 + x / 24, 0, 255), rgb[2] = 110;
}

TEST(HuelaveFirstStart, RomanianLocaleOpensInRomanianAndAsksAfterWritingTheSettings) {
  char name[64] = {};
  GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name);
  ASSERT_STREQ(name, "Romanian") << "the test's locale was not taken";
  EXPECT_EQ(GetControlValue(kHlLanguageCombo), kHlRomanian);
  // Visible texts from ROMANIANCONTROLS.TXT.
  EXPECT_STREQ(GetControlText(8), "Expunere");
  EXPECT_STREQ(GetControlText(13), "Sensibilitate");
  EXPECT_EQ(gQuestions, 1);
  EXPECT_TRUE(gIniBeforeQuestion) << "the question came before Huelave.ini was written";
  EXPECT_EQ(FileExists(UserFile(kHlSettingsFile).c_str()), 1);
  EXPECT_EQ(GetControlValue(kHlMode), 1);  // the question was answered No
}

}  // namespace

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = HuelaveEntryPoints,
      .productFolder = kHlProductFolder,
      .makerFiles = kSharedSkinFiles,
      .width = 640,
      .height = 420,
      .pixel = Scene,
      .beforeStart = [] { SetMessageBoxHook(HookBox); },
      .ready = [] {
        return GetControlText(kHlTimingText)[0] != 0 && std::any_of(gBoxes.begin(), gBoxes.end(), IsWelcome);
      },
      .startAnswer = IDNO,
      .beforeCases = [] { std::erase_if(gBoxes, IsWelcome); },
  });
}
