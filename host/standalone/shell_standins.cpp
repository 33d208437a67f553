// Plain forms of the image-list, file-dialog and colour-management services
// that the run, Save As and the batch call: one image at a time, the common
// save dialog, no colour conversion. The full image list, dialogs and colour
// management replace this file.
#include "host/standalone/ShellCore.h"
#include "framework/Framework.h"
#include "framework/Dialog.h"

#include <commdlg.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kRawExtensions[] = {
    ".crw", ".cr2", ".dng", ".nef", ".raw", ".raf", ".x3f", ".orf", ".srf", ".mrw", ".dcr", ".bay", ".pef", ".sr2",
    ".arw", ".kdc", ".mef", ".3fr", ".k25", ".erf", ".cam", ".cs1", ".dc2", ".dcs", ".fff", ".mdc", ".mos", ".nrw",
    ".ptx", ".ptn", ".rdc", ".rw2", ".rwl", ".iiq", ".cr3", ".mwf", ".srw", ".bmq", ".cine", ".ia", ".hdr", ".kc2",
    ".pxn"};

void AddRecentFile(const char* path) {
  ShellSettings& s = gShellSettings;
  int at = kRecentFileCount - 1;
  for (int i = 0; i < kRecentFileCount; ++i)
    if (_stricmp(s.recent[i], path) == 0) at = i;
  for (int i = at; i > 0; --i) std::memcpy(s.recent[i], s.recent[i - 1], sizeof s.recent[i]);
  std::strncpy(s.recent[0], path, sizeof s.recent[0] - 1);
  s.recent[0][sizeof s.recent[0] - 1] = 0;
}

}  // namespace

int32_t OpenImage(const char* path, int32_t progressArgument, int32_t showProgress, int32_t) {
  if (!path) return 0;
  std::strncpy(gCurrentPath, path, sizeof gCurrentPath - 1);
  gCurrentPath[sizeof gCurrentPath - 1] = 0;
  if (showProgress) ShowProgressDialog(gDialogWindow ? progressArgument : 1);
  const int32_t ok = RunImageStep(kStepLoad);
  if (showProgress) CloseProgressDialog();
  gCurrentPath[0] = 0;
  if (ok) {
    AddRecentFile(path);
    FreeArray(77);
    FreeArray(5);
  }
  return ok;
}

void CloseImage(int32_t index, int32_t) {
  if (!gImagePaths || index < 0 || index >= gImageCount) return;
  for (int32_t i = index; i + 1 < gImageCount; ++i) std::memcpy(gImagePaths[i], gImagePaths[i + 1], kImagePathLength);
  --gImageCount;
  if (gCurrentImage >= gImageCount) gCurrentImage = gImageCount > 0 ? gImageCount - 1 : 0;
}

void CreateImageTables(int32_t) {}
void FreeImageTables() {}
void RestoreImageSettings(int32_t) {}

int32_t IsRawFile(const char* path) {
  if (!path) return 0;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return 0;
  char ext[8] = {};
  for (size_t i = 0; i < sizeof ext - 1 && dot[i]; ++i) ext[i] = char(std::tolower(static_cast<unsigned char>(dot[i])));
  if (std::strlen(dot) >= sizeof ext) return 0;
  for (const char* raw : kRawExtensions)
    if (std::strcmp(ext, raw) == 0) return 1;
  return 0;
}

int32_t ShowImageFileDialog(int32_t mode, char* buffer, int32_t size, int32_t* saveFormat) {
  if (!buffer || size < 2) return 0;
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = gContext.dialogShown ? gDialogWindow : nullptr;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = DWORD(size);
  if (mode != 1) {
    ofn.lpstrFilter = "All Image Files\0*.jpg;*.jpeg;*.png;*.psd;*.tif;*.tiff\0";
    ofn.lpstrTitle = GetShellText(55);
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    return GetOpenFileNameA(&ofn) ? 1 : 0;
  }
  static const char* const kExt[4] = {".jpg", ".tif", ".png", ".psd"};
  ofn.lpstrFilter =
      "JPG Files (*.jpg;*.jpeg)\0*.jpg;*.jpeg\0TIF Files (*.tif;*.tiff)\0*.tif;*.tiff\0PNG Files (*.png)\0*.png\0"
      "PSD Files (*.psd)\0*.psd\0";
  const int32_t fromName = SaveFormatFromPath(buffer);
  ofn.nFilterIndex = DWORD(fromName > 0 ? fromName : 1);
  ofn.lpstrTitle = GetShellText(56);
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameA(&ofn)) return 0;
  const int32_t format = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= 4 ? int32_t(ofn.nFilterIndex) : 1;
  char* dot = std::strrchr(buffer, '.');
  char* slash = std::strrchr(buffer, '\\');
  if (dot && (!slash || dot > slash)) *dot = 0;
  if (std::strlen(buffer) + 5 > size_t(size)) return 0;
  std::strcat(buffer, kExt[format - 1]);
  if (saveFormat) *saveFormat = format;
  gSaveFormat = format;
  return RunBatchDialog(1);
}

int32_t ConvertToWorkingSpaceWithSettings(void*, void*, int32_t, int32_t) { return 0; }

int32_t IsImageProfileSrgb() {
  const KeptBlock& p = gKept.profile;
  if (!p.data) return 0;
  if (p.data == gBuiltinProfiles[0].data) return 1;
  const auto* b = static_cast<const char*>(p.data);
  for (uint32_t i = 0; i + 4 <= p.size; ++i)
    if (std::memcmp(b + i, "sRGB", 4) == 0) return 1;
  return 0;
}

int32_t ShowRawOptions(int32_t, int32_t) { return 1; }
void UnloadLcms() {}
