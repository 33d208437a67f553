// Lumacraft's presets, settings file, log files, dialog settings file and the
// plug-ins' Cloak Mode marker: product commands 2, 3 and 9 and the dialog
// steps around them. The whole file is parsed before anything changes.
#include "products/lumacraft/dialog/LumacraftFiles.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Settings.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftImages.h"
#include "products/lumacraft/parse/LcFiles.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Moves control values, light spots and the colour table between memory and .lcp files, and runs
// the dialog steps that need this: opening and saving presets, logging a run, closing. The steps
// meet in one shared text, kLcStringPath: a caller puts the path there, then
// LumacraftWriteSettings or LumacraftReadSettings acts on it, so every step has to set the path
// anew. kLcLoadMode is the second shared state; it makes the settings file load like a preset and
// goes back to 0 after the read. A failed read leaves its reason in gLastError.
int32_t gLumacraftTool = 0;
// Nonzero makes a close without OK write the settings file too; start-up sets it back to 0.
int32_t gLumacraftPrefsChanged = 0;
int32_t gLumacraftSkinApplied = 0;

namespace {

// Not owned and never freed. Each LumacraftReadSettings call resets it, so it describes the latest
// read only, and a read that worked leaves it empty.
const char* gLastError = "";

// Preferences and view settings that a preset does not carry.
constexpr int32_t kPresetKeeps[] = {3, 4, 5, 14, 15, 16, 18, 37, 38, 39, 48, 59, 72, 77, 79, 81, 83, 89, 93, 219};
// The Windows file dialogs take pairs of label and pattern, each ended by a NUL, with one more NUL
// closing the list. Handling this as an ordinary C string would cut it off after the label.
constexpr char kPresetFilter[] = "Lumacraft Presets (*.lcp)\0*.lcp\0\0";
constexpr char kLogProductFolder[] = "Lumacraft";

// Asked for each control when a preset is loaded: a number in the list keeps its current value,
// whatever the file says.
bool PresetKeeps(int32_t n) { return std::find(std::begin(kPresetKeeps), std::end(kPresetKeeps), n) != std::end(kPresetKeeps); }

char* Text(int32_t n) { return gContext.product.texts[n]; }

// A control that was not created (a run without its dialog) keeps its value in the cache alone.
void SetValue(int32_t n, int32_t v) {
  // Reading the cache therefore gives the current value in both cases, which
  // LumacraftWriteSettings relies on.
  if (GetControlClass(n) == 0) gContext.valueCache[n] = v;
  else SetControlValue(n, v);
}

// The length that spot positions and old-style sizes are scaled by, on writing and on reading: an
// image of 4000 x 3000 gives 3000.
int64_t MinSide() { return std::min<int64_t>(gContext.hostImageWidth, gContext.hostImageHeight); }

const char* FileNameOf(const char* path) {
  // Both separators count and the later one wins, so "C:\pics/a.lcp" gives "a.lcp"; a path without
  // either comes back whole.
  const char* slash = std::max(std::strrchr(path, '\\'), std::strrchr(path, '/'));
  return slash ? slash + 1 : path;
}

// A text of the language files with one "%s": the value goes in by hand, so
// a translated text never acts as a format.
std::string WithPath(const char* text, const char* value) {
  // A std::string must not be built from a null pointer, so a null text becomes an empty one. A
  // text without "%s" is returned unchanged, and only the first "%s" is replaced.
  std::string s = text ? text : "";
  const size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, value);
  return s;
}

bool Copy(char* out, size_t size, const char* text) {
  const size_t n = std::strlen(text);
  // All or nothing: a text that does not fit with its terminator leaves the target as it was, so a
  // path is never cut short. A buffer of 10 takes at most 9 characters.
  if (n >= size) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

}  // namespace

// The standalone program, the 64-bit plug-in and the 32-bit plug-in each pass a key of their own
// to the path helpers.
const char* LumacraftRegistryKey() {
#if !VM_PLUGIN_BUILD
  return "Software\\Velmora\\Lumacraft2ST";
#elif defined(_WIN64)
  return "Software\\Velmora\\Lumacraft264bit";
#else
  return "Software\\Velmora\\Lumacraft2";
#endif
}

const char* LumacraftLastFileError() { return gLastError; }

bool LumacraftUserFilePath(const char* fileName, bool forWriting, char* out, int32_t size) {
  char path[kSettingsPathSize] = {};
  // The path is built in a local buffer first, so the caller's text stays unchanged when the
  // lookup fails or the result is too long for it.
  if (GetUserFilePath(path, kLcProductFolder, fileName, forWriting ? 1 : 0, LumacraftRegistryKey()) != 1 || !path[0])
    return false;
  return Copy(out, size_t(size), path);
}

// Writes to the path in kLcStringPath, which the caller must have set; an empty path returns 0
// before anything is collected.
int32_t LumacraftWriteSettings() {
  const char* path = Text(kLcStringPath);
  if (!path[0]) return 0;
  int32_t values[lcparse::kLcpControls];
  // Taken from the cache, not from the controls, so a run without its dialog writes its values
  // too.
  std::copy(gContext.valueCache, gContext.valueCache + lcparse::kLcpControls, values);
  std::vector<int32_t> spots;
  const int32_t rows = GetArrayPointer(kLcSpots) ? GetArrayDim(kLcSpots, 1) : 0;
  // Outside the spot modes the list stays empty, even when a spot array exists.
  if (lcparse::IsSpotMode(values[0])) {
    const int64_t side = MinSide();
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t col = 0; col < kLcSpotColumns; ++col) {
        const int32_t v = GetArrayValue(kLcSpots, col, r, 0);
        // Columns 0 and 1 are the position and are stored relative to the image; the other columns
        // go out as they are.
        spots.push_back(col < 2 ? lcparse::PositionToFile(v, side) : v);
      }
    // The file always names a spot; a missing array stands for the default one.
    if (spots.empty())
      spots = {5000, 5000, 2000, 0, 0, 255, 0, values[0] == kLcModeStudio ? 100 : 0};
  }
  // Zeros stand in when there is no colour table, so the formatter gets a full set of cells either
  // way. Colour c, row r is cell c * 4 + r: colour 2, row 3 is cell 11. LumacraftReadSettings uses
  // the same order.
  int32_t colours[lcparse::kLcpColourCells] = {};
  if (GetArrayPointer(kLcColourTable))
    for (int32_t c = 0; c < 6; ++c)
      for (int32_t r = 0; r < 4; ++r) colours[c * 4 + r] = GetArrayValue(kLcColourTable, c, r, 0);
  const std::string text = lcparse::FormatLcp(values, spots, colours, Text(kLcStringOwnDefaults));
  return WriteFileReplacing(path, text.data(), text.size()) ? 1 : 0;
}

// Loads the file named in kLcStringPath. With kLcKeepMode as argument the current mode stays and
// the layout event is not fired.
int32_t LumacraftReadSettings(int32_t argument) {
  gLastError = "";
  const char* path = Text(kLcStringPath);
  std::string bytes;
  if (!path[0] || !ReadSmallFile(path, bytes)) {
    gLastError = "the file cannot be opened";
    return 0;
  }
  // Decides how much is taken over. As settings, the preferences in kPresetKeeps and the
  // own-defaults path are loaded too; as a preset, both stay as they are and the dialog title
  // shows the file's name.
  const bool settings = lcparse::IsSettingsPath(path) && gContext.product.integers[kLcLoadMode] != kLcLoadAsPreset;
  static lcparse::LcpFile file;
  const lcparse::LcpError e = lcparse::ParseLcp(bytes, &file);
  if (e != lcparse::LcpError::kNone) {
    gLastError = lcparse::LcpErrorText(e);
    return 0;
  }
  const bool keepMode = argument == kLcKeepMode;
  const int64_t side = MinSide();
  // The spots first: the only step that can fail, before any control changes.
  if (file.hasSpots) {
    const int32_t n = file.SpotCount();
    EnableHostBuffers(0);
    const int32_t ok = AllocArray(kLcSpots, kLcSpotColumns, n, 1, 4);
    EnableHostBuffers(1);
    if (!ok) {
      gLastError = "no memory for the light spots";
      return 0;
    }
    for (int32_t r = 0; r < n; ++r)
      for (int32_t col = 0; col < kLcSpotColumns; ++col) {
        int32_t v = file.spots[size_t(r) * kLcSpotColumns + col];
        // Old-style files differ in two ways: their positions are used unchanged, while the size
        // in column 2 is converted with the image's smaller side. For newer files it is the
        // reverse.
        if (col < 2 && !file.legacy) v = lcparse::PositionFromFile(v, side);
        if (col == 2 && file.legacy) v = lcparse::LegacySizeFromFile(v, side);
        SetArrayValue(kLcSpots, col, r, 0, v);
      }
    // A shorter list must not leave the selection behind its end: with spot 4 selected and 3 spots
    // loaded, spot 2 becomes the selected one.
    if (gContext.product.integers[kLcSelectedSpot] >= n) gContext.product.integers[kLcSelectedSpot] = n - 1;
  }
  if (file.hasColours) {
    // An existing table is reused. If a new one cannot be allocated, the colours are left out and
    // the load goes on.
    if (!GetArrayPointer(kLcColourTable) && AllocArray(kLcColourTable, 6, 4, 1, 4)) FillArray(kLcColourTable, 0);
    if (GetArrayPointer(kLcColourTable))
      for (int32_t c = 0; c < 6; ++c)
        for (int32_t r = 0; r < 4; ++r) SetArrayValue(kLcColourTable, c, r, 0, file.colours[c * 4 + r]);
  }
  for (int32_t i = 0; i < 240; ++i) {
    int32_t v = file.values[i];
    // For old-style files the fade value in the file is ignored and set to 100.
    if (file.legacy && i == kLcFade) v = 100;
    if (file.legacy && i == 60) v = lcparse::LegacySizeFromFile(v, side);
    // The zoom list and the preview control are never loaded, not even from the settings file.
    if ((i == kLcMode && keepMode) || i == kLcZoomList || i == kLcPreview || (!settings && PresetKeeps(i))) continue;
    SetValue(i, v);
  }
  // These events only make sense with controls on screen. They come after the loop, so their
  // handlers see the complete set of values.
  if (gContext.dialogShown) {
    if (settings && gContext.valueCache[kLcInstantPreview]) FireEvent(kLcInstantPreview, EventChange, 0);
    if (!keepMode) FireEvent(kLcCommandModeLayout, EventRefresh, 0);
  }
  if (settings) Copy(Text(kLcStringOwnDefaults), sizeof gContext.product.texts[0], file.hasText ? file.text.c_str() : "");
  if (!settings && gContext.dialogShown) SetDialogTitleF("%s - Last Preset: %s", kLumacraftTitle, FileNameOf(path));
  return 1;
}

bool LumacraftLogFilePath(const char* imagePath, char* out, int32_t size) {
  char name[kSettingsPathSize] = {};
  if (imagePath && imagePath[0]) Copy(name, sizeof name, FileNameOf(imagePath));
  // Without an image name, or with one too long for the buffer, the processor clock names the log.
  // Otherwise the image's extension stays in: "a.jpg" is logged as "a.jpg.lcp".
  if (!name[0]) std::snprintf(name, sizeof name, "%ld", long(std::clock()));
  // The log folder is made here: the product's user folders are under "Lumacraft2".
  char appData[MAX_PATH] = {};
  if (GetSpecialFolderPath(CSIDL_APPDATA, appData)) {
    char folder[kSettingsPathSize];
    std::snprintf(folder, sizeof folder, "%s\\%s", appData, kMakerFolder);
    // CreateDirectoryA makes one level at a time, so the parents come first. Its result is ignored
    // because it also fails when the folder already exists.
    CreateDirectoryA(folder, nullptr);
    std::snprintf(folder, sizeof folder, "%s\\%s\\%s", appData, kMakerFolder, kLogProductFolder);
    CreateDirectoryA(folder, nullptr);
    std::snprintf(folder, sizeof folder, "%s\\%s\\%s\\logfiles", appData, kMakerFolder, kLogProductFolder);
    CreateDirectoryA(folder, nullptr);
  }
  char folder[kSettingsPathSize] = {};
  GetLogFolder(folder, kLogProductFolder, LumacraftRegistryKey());
  if (!folder[0]) return false;
  const int n = std::snprintf(out, size_t(size), "%s%s.lcp", folder, name);
  // snprintf returns the length it needed, so a path that was cut off is reported as a failure.
  return n > 0 && n < size;
}

// Returns 1 even when logging is off or the log could not be written, so a run does not fail
// because of its log.
int32_t LumacraftLogSettings() {
  if (!gContext.valueCache[kLcLogSettings]) return 1;
  char image[kSettingsPathSize] = {};
  if (GetCurrentImagePath(image) != 1) image[0] = 0;
  if (LumacraftLogFilePath(image, Text(kLcStringPath), sizeof gContext.product.texts[0])) LumacraftWriteSettings();
  return 1;
}

int32_t LumacraftOpenPresetPath(const char* path) {
  // Copy comes first: if the path is too long, the read is skipped and does not load whatever path
  // was there before.
  if (!Copy(Text(kLcStringPath), sizeof gContext.product.texts[0], path) || !LumacraftReadSettings(0)) {
    ShowErrorBox("%s", LumacraftLongText(162));
    return -1;
  }
  // Remembered only after a successful load; the next open dialog starts from this name.
  Copy(Text(kLcStringLastPreset), sizeof gContext.product.texts[0], path);
  return 1;
}

// Returns 1 when a preset was loaded, 0 when the dialog was cancelled and -1 after an error was
// shown. LumacraftSavePreset answers the same way.
int32_t LumacraftOpenPreset() {
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, kLcProductFolder, LumacraftRegistryKey());
  char file[kSettingsPathSize] = {};
  Copy(file, sizeof file, Text(kLcStringLastPreset));
  // The file dialogs answer 0 when a file was chosen.
  if (ShowOpenFileDialog(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, file, sizeof file, nullptr, nullptr, nullptr, 0,
                         kPresetFilter, nullptr, 0, nullptr, folder, LumacraftLongText(173), "lcp", nullptr) != 0 ||
      !file[0])
    return 0;
  return LumacraftOpenPresetPath(file);
}

int32_t LumacraftSavePreset() {
  char folder[kSettingsPathSize] = {};
  GetPresetFolder(folder, kLcProductFolder, LumacraftRegistryKey());
  char file[kSettingsPathSize] = {};
  Copy(file, sizeof file, Text(kLcStringSavedPreset));
  if (ShowSaveFileDialog(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, file, sizeof file, nullptr, nullptr, nullptr, 0,
                         kPresetFilter, nullptr, 0, nullptr, folder, LumacraftLongText(171), "lcp", nullptr) != 0 ||
      !file[0])
    return 0;
  Copy(Text(kLcStringSavedPreset), sizeof gContext.product.texts[0], file);
  if (!Copy(Text(kLcStringPath), sizeof gContext.product.texts[0], file) || !LumacraftWriteSettings()) {
    ShowErrorBox("%s", LumacraftLongText(172));
    return -1;
  }
  return 1;
}

int32_t LumacraftLoadPreviousSettings() {
  // The settings file is read as a preset here, so preferences and the own-defaults path keep
  // their present values.
  gContext.product.integers[kLcLoadMode] = kLcLoadAsPreset;
  int32_t ok = LumacraftUserFilePath(kLcSettingsFile, false, Text(kLcStringPath), sizeof gContext.product.texts[0]);
  if (ok) ok = LumacraftReadSettings(0);
  gContext.product.integers[kLcLoadMode] = 0;
  return ok;
}

int32_t LumacraftLoadOwnDefaults() {
  gContext.product.integers[kLcLoadMode] = kLcLoadAsPreset;
  Copy(Text(kLcStringPath), sizeof gContext.product.texts[0], Text(kLcStringOwnDefaults));
  const int32_t ok = LumacraftReadSettings(0);
  gContext.product.integers[kLcLoadMode] = 0;
  // The read was made as a preset and did not touch the own-defaults text, so the message can
  // still name the file that failed.
  if (!ok) ShowInfoBox("%s", WithPath(LumacraftLongText(167), Text(kLcStringOwnDefaults)).c_str());
  return ok;
}

int32_t LumacraftLoadLoggedSettings() {
  char* image = Text(3);
  if (GetCurrentImagePath(image) != 1 || !image[0]) {
    // Logs of runs without an image have a clock value as name and cannot be looked up again, so
    // an image path is required.
    image[0] = 0;
    ShowErrorBox("%s", LumacraftLongText(168));
    return 0;
  }
  if (!LumacraftLogFilePath(image, Text(kLcStringPath), sizeof gContext.product.texts[0])) return 0;
  return LumacraftReadSettings(0);
}

int32_t LumacraftWriteSettingsFile() {
  if (!LumacraftUserFilePath(kLcSettingsFile, true, Text(kLcStringPath), sizeof gContext.product.texts[0])) return 0;
  return LumacraftWriteSettings();
}

int32_t LumacraftWriteDialogSettingsFile() {
  if (!LumacraftUserFilePath(kLcDialogFile, true, Text(kLcStringPath), sizeof gContext.product.texts[0])) return 0;
  return KeenforgeWriteDialogIni(Text(kLcStringPath), kLcDialogHeader, 1, gLumacraftTool);
}

// Returns 1 only when the user agreed and the marker was written. settingsWritten spares a second
// write when closing has already saved.
int32_t LumacraftOfferCloakMode(int32_t settingsWritten) {
#if VM_PLUGIN_BUILD
  if (ShowQuestionBox("%s%s", LumacraftLongText(174), LumacraftLongText(203)) != IDYES) return 0;
  if (!settingsWritten) LumacraftWriteSettingsFile();
  char marker[kSettingsPathSize] = {};
  if (!LumacraftUserFilePath(kLcCloakFile, true, marker, sizeof marker) ||
      !KeenforgeWriteCloakMarker(marker, 111111)) {
    ShowInfoBox("%s", LumacraftLongText(175));
    return 0;
  }
  SetDialogPosition(1, -1, -1, 0, 0);
  return 1;
#else
  (void)settingsWritten;
  return 0;
#endif
}

void LumacraftAskWelcome() {
  // Undoes the SetControlTimer(5, 100, 1) of the first start before the question comes up.
  SetControlTimer(5, 0, 0);
  FireEvent(kLcSkinCombo, EventChange, -1);
  if (ShowQuestionBox("%s\n\n%s", LumacraftLongText(159), LumacraftLongText(240)) == IDYES) {
    SetControlValue(kLcMode, kLcModeShadows);
    FireEvent(kLcCommandModeLayout, EventRefresh, 0);
  }
}

// Button 255 is OK; any other value closes without rendering rights to the settings, which are
// then saved only if a preference changed.
int32_t LumacraftCloseDialog(int32_t button) {
  SetControlTimer(0, 0, 0);
  const bool ok = button == 255;
  bool written = false;
  if (ok || gLumacraftPrefsChanged) written = LumacraftWriteSettingsFile() != 0;
#if VM_PLUGIN_BUILD
  // As with GetKeyState, a negative result means the key is down: holding Ctrl while closing
  // without OK brings up the Cloak Mode question.
  if (!ok && GetDialogKeyState(VK_CONTROL) < 0) LumacraftOfferCloakMode(written ? 1 : 0);
#endif
  // Written however the dialog was closed, as it holds the window and the tool, not the image
  // settings.
  LumacraftWriteDialogSettingsFile();
  // The plug-in logs the run at OK; the standalone shell logs after each image.
#if VM_PLUGIN_BUILD
  if (ok) LumacraftLogSettings();
#endif
  gContext.product.integers[kLcDialogRunning] = 0;
  SaveSkinSettings(kLcSkinCombo, -1);
#if VM_PLUGIN_BUILD
  if (GetControlValue(kLcSkinCombo) <= 1) SetControlBackSysColor(kLcPreviewControl, COLOR_BTNFACE);
#endif
  return 0;
}
