// "On Start Up" and the Reset button: the settings a dialog starts from, or
// returns to: the defaults, the last preview set, the user's own defaults
// preset or the settings logged beside the current image.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Language.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Puts the dialog's settings into one of four starting states, picked by number in
// NoirvaneApplyStartupSettings. The dialog start calls it quietly for choices 0, 2 and 3, because
// the preview sets have already been loaded by then. Quiet calls open no file dialog and show no
// message box from here. The own defaults path is kept between calls, and a failed read that is
// reported to the user clears it.
char gOwnDefaultsPreset[512] = "";

namespace {

constexpr int32_t kPreviewCheck = 339;

const char* LongTextOr(int32_t id, const char* fallback) {
  // The text is tested by its first character, so an empty language entry selects the fallback.
  const char* text = NoirvaneLongText(id);
  return text[0] ? text : fallback;
}

int32_t ReadPreset(const char* path) {
  // A product may bring its own preset reader; without one Noirvane's is used.
  return NvProduct().readPresetFile ? NvProduct().readPresetFile(path, 0) : NoirvaneReadPresetFile(path, 0);
}

void ChooseOwnDefaults() {
  char file[1024];
  std::snprintf(file, sizeof file, "%s", gOwnDefaultsPreset);
  uint16_t fileOffset = 0, extOffset = 0;
  uint32_t index = 1, flags = 0;
  const char* title = NoirvaneShortText(34);
  // 0: a file was chosen; a cancelled dialog keeps the file chosen before.
  if (ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, sizeof file, &fileOffset, &extOffset, nullptr, 0,
                         NvProduct().presetFilter, nullptr, 0, &index, gPresetFolder,
                         title[0] ? title : "Open Own Defaults Preset", NvProduct().presetExtension, &flags) == 0 &&
      std::strlen(file) < sizeof gOwnDefaultsPreset)
    std::snprintf(gOwnDefaultsPreset, sizeof gOwnDefaultsPreset, "%s", file);
}

void OwnDefaults(int32_t ask, int32_t quiet) {
  // With ask at 1 the user only picks a file, and the next line returns before anything is
  // applied. With ask at 0 the picker opens just when no path is known, and the chosen preset is
  // then read at once.
  if (!quiet && (ask == 1 || !gOwnDefaultsPreset[0])) ChooseOwnDefaults();
  if (ask != 0 || !gOwnDefaultsPreset[0]) return;
  if (ReadPreset(gOwnDefaultsPreset) || quiet) return;
  const char* format = GetCheckedFormat(kNvLongTextArray, 403, "s",
                                        "Sorry, but the following preset file can't be opened:\n\n%s");
  ShowInfoBox(format, gOwnDefaultsPreset);
  // Cleared only after the box has shown it, so that the next call that is not quiet asks for a
  // file again. A quiet failure returned earlier and kept the path.
  gOwnDefaultsPreset[0] = 0;
}

void LoggedSettings(int32_t quiet) {
  char image[kSettingsPathSize] = "";
  const bool havePath = GetCurrentImagePath(image) && image[0];
  if (havePath) {
    char name[MAX_PATH] = "";
    char folder[kFolderResultSize] = "";
    char path[kSettingsPathSize];
    // The same file as the one written beside a saved image: IMG_1.jpg gives IMG_1.jpg.nvp.
    if (ExtractFileName(image, name) && GetLogFolder(folder, NvProduct().productFolder, NvProduct().registryPath) &&
        std::snprintf(path, sizeof path, "%s%s.%s", folder, name, NvProduct().presetExtension) < int(sizeof path) &&
        ReadPreset(path))
      return;
    if (quiet) return;
    // The language text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    ShowErrorBox("%s", LongTextOr(410, "Sorry, no logged settings were found for the current image."));
    return;
  }
  // Reached when the host gives no image path; a known image without a readable log gets the
  // message above instead.
  if (!quiet) ShowErrorBox("%s", LongTextOr(404, "Sorry, the Logged Settings feature is not supported by the host application."));
}

}  // namespace

int32_t NoirvaneApplyStartupSettings(int32_t choice, int32_t ask, int32_t quiet) {
  switch (choice) {
    case 0:
      if (NvProduct().resetAll) NvProduct().resetAll(1);
      else NoirvaneResetAll(1);
      break;
    case 1: {
      char path[kSettingsPathSize];
      // If the store can't be found or loaded, no row is applied. The set number is read after the
      // load and held to 0 to 2, the rows the array has.
      if (GetUserFilePath(path, NvProduct().productFolder, NvProduct().storeFile, 0, NvProduct().registryPath) &&
          LoadSettingsStore(kNvPreviewSetArray, path, NvProduct().storeHeader, NvProduct().title, kNvPreviewSets, kPreviewCheck))
        NoirvaneApplySettingsRow(kNvPreviewSetArray, std::clamp(GetControlValue(kNvPreviewSets), 0, 2), 1);
      PumpMessages();
      break;
    }
    case 2:
      OwnDefaults(ask, quiet);
      break;
    case 3:
      LoggedSettings(quiet);
      break;
    default:
      break;
  }
  // The result is 1 for every choice, even an unknown one or a failed read, so it tells the caller
  // nothing about success.
  return 1;
}
