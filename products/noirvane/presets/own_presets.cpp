// The user's own preset files: the preset folder's .nvp, .nvx and .acv files
// listed by full path (string array 30) and by title (string array 31), for
// the preset list, its thumbnails and the Preset menu.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/presets/NoirvanePresets.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/parse/PresetFiles.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The scan passes this width to OwnPresetPath as the size limit and to AllocArray as the row size
// of both arrays, so the two stay in step when it changes.
constexpr int32_t kRowBytes = 512;

// A file the scan lists must open: one that cannot be read is left out.
bool Readable(const char* path) {
  // Sharing both reading and writing lets a file that another program is still writing count as
  // readable, provided that program shares reading in turn.
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  CloseHandle(f);
  return true;
}

std::string TitleOf(const std::string& path) { return nvparse::PresetTitle(path); }

// Gives an empty string, not null, for an index outside the list or an array that is not there;
// NoirvaneApplyOwnPreset relies on this when it tests path[0].
const char* Row(int32_t slot, int32_t k) {
  if (k < 0 || k >= gOwnPresetCount || !GetArrayPointer(slot) || k >= GetArrayDim(slot, 0)) return "";
  return GetArrayString(slot, k);
}

}  // namespace

// Both arrays go and the count drops to 0 before anything can fail, so each early return leaves an
// empty list rather than the rows of the previous folder.
int32_t NoirvaneScanPresetFolderIn(const char* folder) {
  FreeArray(kNvOwnPresetPaths);
  FreeArray(kNvOwnPresetTitles);
  gOwnPresetCount = 0;
  if (!folder || !folder[0]) return 0;
  std::string base = folder;
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  std::vector<std::string> paths;
  char name[MAX_PATH] = "";
  uint32_t attributes = 0;
  HANDLE search = FindFirstFileEntry((base + "*.*").c_str(), name, &attributes);
  if (search != INVALID_HANDLE_VALUE && search != nullptr) {
    do {
      std::string path;
      if (!nvparse::OwnPresetPath(base, name, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, size_t(kRowBytes), &path,
                                  NvProduct().presetExtension, NvProduct().legacyExtension))
        continue;
      if (!Readable(path.c_str())) continue;
      // The limit is tested after the push and before the next search step, so the list stops at
      // exactly kNvMaxOwnPresets paths.
      paths.push_back(std::move(path));
    } while (paths.size() < size_t(kNvMaxOwnPresets) && FindNextFileEntry(search, name, &attributes));
    CloseFileSearch(search);
  }
  if (paths.empty()) return 0;
  const int32_t n = int32_t(paths.size());
  // Paths and titles share one index, so if either array cannot be allocated both are given up.
  if (!AllocArray(kNvOwnPresetPaths, n, kRowBytes, 1, 1) || !AllocArray(kNvOwnPresetTitles, n, kRowBytes, 1, 1)) {
    FreeArray(kNvOwnPresetPaths);
    FreeArray(kNvOwnPresetTitles);
    return 0;
  }
  for (int32_t k = 0; k < n; ++k) {
    SetArrayString(kNvOwnPresetPaths, k, paths[size_t(k)].c_str());
    SetArrayString(kNvOwnPresetTitles, k, TitleOf(paths[size_t(k)]).c_str());
  }
  // Set last: until then Row answers with empty strings instead of half-filled rows.
  gOwnPresetCount = n;
  return n;
}

int32_t NoirvaneScanPresetFolder() {
  char folder[kSettingsPathSize] = "";
  GetPresetFolder(folder, NvProduct().productFolder, NvProduct().registryPath);
  return NoirvaneScanPresetFolderIn(folder);
}

const char* NoirvaneOwnPresetPath(int32_t k) { return Row(kNvOwnPresetPaths, k); }
const char* NoirvaneOwnPresetTitle(int32_t k) { return Row(kNvOwnPresetTitles, k); }

int32_t NoirvaneApplyOwnPreset(int32_t k, int32_t combine) {
  const char* path = NoirvaneOwnPresetPath(k);
  if (!path[0] || !(NvProduct().readPresetFile ? NvProduct().readPresetFile(path, combine)
                                               : NoirvaneReadPresetFile(path, combine))) {
    const char* text = NoirvaneShortText(157);
    ShowErrorBox("%s", text[0] ? text : "Failed to open preset file.");
    return 0;
  }
  // Saving proposes the file's folder and name.
  const std::string full = path;
  // For "C:\Presets\Look.nvp" the last separator is at 10, so the folder becomes "C:\Presets"
  // without a trailing backslash; PresetPath adds one when the preset is saved.
  const size_t slash = full.find_last_of("\\/");
  std::snprintf(gPresetFolder, sizeof gPresetFolder, "%s",
                slash == std::string::npos ? "" : full.substr(0, slash).c_str());
  std::snprintf(gPresetName, sizeof gPresetName, "%s", TitleOf(full).c_str());
  return 1;
}

// The scan runs even without a dialog window, so the arrays are current for other users. With a
// window the list is refilled next, because its rows come from the scan, and thumbnails are
// rendered last, for the filled list.
void NoirvaneRefreshOwnPresets() {
  NoirvaneScanPresetFolder();
  if (!gDialogWindow) return;
  NoirvaneFillPresetList(kNvPresetList);
  if (GetListViewMode(kNvPresetList) == 0 && GetImageList(gSampleThumbnails))
    (NvProduct().renderThumbnails ? NvProduct().renderThumbnails : NoirvaneRenderThumbnails)(
        kNvPresetList, gThumbnailSize, gThumbnailSize, gThumbnailView, GetControlValue(kNvCategoryFilter), 1);
}
