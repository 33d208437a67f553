// The Open Preset and Save Preset As file dialogs and the folders they start in.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/presets/NoirvanePresets.h"

#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/Text.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <cstring>

namespace {

// Persistent texts of the filter context: the preset folder, and the folders
// the open and the save-as dialogs showed last.
constexpr int kPresetFolderText = 0, kOpenFolderText = 1, kSaveFolderText = 2;

char* PersistentText(int index) { return gContext.product.texts[index]; }

void CopyText(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// Splits a chosen path into gPresetFolder and gPresetName (its title without extension).
void TakePath(const char* path, uint16_t fileOffset) {
  const size_t length = std::strlen(path);
  const size_t cut = fileOffset > 0 && fileOffset <= length ? fileOffset : 0;
  char folder[sizeof gPresetFolder];
  std::snprintf(folder, sizeof folder, "%.*s", int(cut > 0 ? cut - 1 : 0), path);
  CopyText(gPresetFolder, sizeof gPresetFolder, folder);
  char title[sizeof gPresetName];
  CopyText(title, sizeof title, path + cut);
  if (char* dot = std::strrchr(title, '.')) *dot = 0;
  CopyText(gPresetName, sizeof gPresetName, title);
}

// A folder with its trailing backslash, then the file name.
void Proposed(char* out, size_t size, const char* folder, const char* name, const char* extension) {
  const size_t n = std::strlen(folder);
  std::snprintf(out, size, "%s%s%s%s", folder, n && folder[n - 1] != '\\' ? "\\" : "", name, extension);
}

}  // namespace

void NoirvaneSetPresetDialogFolders(const char* folder) {
  CopyText(PersistentText(kOpenFolderText), 512, folder);
  CopyText(PersistentText(kSaveFolderText), 512, folder);
}

int32_t NoirvaneOpenPresetDialog() {
  CopyText(PersistentText(kPresetFolderText), 512, gPresetFolder);
  char file[1024];
  const std::string dotted = std::string(".") + NvProduct().presetExtension;
  Proposed(file, sizeof file, PersistentText(kOpenFolderText), gPresetName, dotted.c_str());
  uint16_t fileOffset = 0, extOffset = 0;
  uint32_t index = 1, flags = 0;
  // 0 means a file was chosen.
  if (ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, sizeof file, &fileOffset, &extOffset, nullptr, 0,
                          NvProduct().allPresetsFilter, nullptr, 0, &index, gPresetFolder, NoirvaneShortText(156),
                          NvProduct().presetExtension, &flags)) {
    NoirvaneRefreshOwnPresets();
    return 0;
  }
  const int32_t combine = GetControlValue(351);
  if (!(NvProduct().readPresetFile ? NvProduct().readPresetFile(file, combine) : NoirvaneReadPresetFile(file, combine))) {
    ShowErrorBox("%s", NoirvaneShortText(157));
    NoirvaneRefreshOwnPresets();
    return 0;
  }
  TakePath(file, fileOffset);
  CopyText(PersistentText(kOpenFolderText), 512, gPresetFolder);
  DoControlAction(ActionPreview);
  return 1;
}

int32_t NoirvaneSavePresetAsDialog() {
  CopyText(PersistentText(kPresetFolderText), 512, gPresetFolder);
  char file[1024];
  Proposed(file, sizeof file, PersistentText(kSaveFolderText), gPresetName, "");
  uint16_t fileOffset = 0, extOffset = 0;
  uint32_t index = 1, flags = 0;
  if (ShowSaveFileDialog(OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY, file, sizeof file, &fileOffset, &extOffset, nullptr,
                          0, NvProduct().presetFilter, nullptr, 0, &index, gPresetFolder, NoirvaneShortText(158),
                          NvProduct().presetExtension, &flags)) {
    NoirvaneRefreshOwnPresets();
    return 0;
  }
  TakePath(file, fileOffset);
  CopyText(PersistentText(kSaveFolderText), 512, gPresetFolder);
  // A saved preset has been listed by the save itself.
  if (!NoirvaneSavePreset()) NoirvaneRefreshOwnPresets();
  return 0;
}
