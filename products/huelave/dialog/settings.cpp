// Huelave's files: the preset format (presets, "Huelave.ini", logged
// settings) through product commands 2 and 3, the log path of command 9, the
// dialog settings file "HVdialog.ini" and the language (command 15). Files are
// parsed whole before anything is applied, and written to a temporary file
// that replaces the old one.
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/parse/HlFiles.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Controls that a loaded preset leaves as the user set them. HuelaveReadPreset skips them unless
// the file counts as a settings file; HuelaveWritePreset still hands their values to the
// formatter, so one format serves both uses.
bool IsPresetPreference(int32_t ctl) {
  switch (ctl) {
    case 11: case 12: case 14: case 17: case 25: case 27: case 29: case 38: case 39: case 56: case 79: case 80:
    case 83: case 87: case 89: case 93:
      return true;
    default:
      return false;
  }
}

COLORREF Packed(const int32_t rgb[3]) { return RGB(rgb[0], rgb[1], rgb[2]); }

}  // namespace

const char* HuelaveRegistryKey() {
#if VM_PLUGIN_BUILD
#if defined(_WIN64)
  return "Software\\Velmora\\Huelave364bit";
#else
  return "Software\\Velmora\\Huelave3";
#endif
#else
  return kHlStandaloneKey;
#endif
}

// Only the answer 1 counts as success, so callers must not use out after false. They pass buffers
// of kSettingsPathSize characters.
bool HuelaveFilePath(char* out, const char* file, bool forWriting) {
  return GetUserFilePath(out, kHlProductFolder, file, forWriting ? 1 : 0, HuelaveRegistryKey()) == 1;
}

// The path comes in through the kHlTextCommandPath state text, so a caller fills that before it
// runs command 2. An empty path answers 0 and writes nothing.
int32_t HuelaveWritePreset(FilterContext* c) {
  const char* path = HlText(c, kHlTextCommandPath);
  if (!path[0]) return 0;
  int32_t values[hlparse::kHvpControls];
  for (int32_t i = 0; i < hlparse::kHvpControls; ++i) values[i] = GetControlValue(i);
  // A COLORREF holds red in its lowest byte: 0x00643C0A is stored as 10, 60, 100.
  const COLORREF s = COLORREF(HlInt(c, kHlSourceColour)), t = COLORREF(HlInt(c, kHlTargetColour));
  const int32_t source[3] = {GetRValue(s), GetGValue(s), GetBValue(s)};
  const int32_t target[3] = {GetRValue(t), GetGValue(t), GetBValue(t)};
  const std::string text =
      hlparse::FormatHvp(GetControlValue(kHlSampleMode), source, target, values, HlText(c, kHlTextOwnDefaults));
  return WriteFileReplacing(path, text.data(), text.size()) == 1 ? 1 : 0;
}

int32_t HuelaveReadPreset(FilterContext* c) {
  // A copy of its own, so the title at the end names the file that was read even if an event fired
  // below changes the command text.
  const std::string path = HlText(c, kHlTextCommandPath);
  std::string bytes;
  if (path.empty() || !ReadSmallFile(path.c_str(), bytes)) return 0;
  hlparse::HvpFile f;
  if (hlparse::ParseHvp(bytes, &f) != hlparse::HvpError::kNone) return 0;  // nothing changes
  const int32_t loadMode = HlInt(c, kHlPresetLoadMode);
  // Decides which controls the loop may touch. The user's own defaults count as a settings file
  // whatever their path is.
  const bool settingsFile = hlparse::IsSettingsPath(path) || loadMode == kHlLoadingOwnDefaults;

  // Mode 0 in the file becomes manual boxes, a positive mode is taken as stored, and a negative
  // one leaves the control alone.
  if (f.sampleMode == 0) SetControlValue(kHlSampleMode, kHlManualBoxes);
  else if (f.sampleMode > 0) SetControlValue(kHlSampleMode, f.sampleMode);
  HuelavePutBoxColour(c, kHlSourceBox, Packed(f.source));
  HuelavePutBoxColour(c, kHlTargetBox, Packed(f.target));

  // Without control values the file brings only the sample mode and the two colours. Cast type 0
  // then becomes 2; another type stays.
  if (!f.hasValues) {
    if (GetControlValue(kHlCastType) == 0) SetControlValue(kHlCastType, 2);
  } else {
    for (int32_t i = 0; i < hlparse::kHvpControls; ++i) {
      int32_t v = f.values[i];
      // Both boxes and the sample mode were set above, and the colour model is forced to RGB
      // below.
      if (i == kHlSourceBox || i == kHlSampleMode || i == kHlTargetBox || i == kHlColourModel) continue;
      // Tested ahead of the settings-file rules, so presets and settings files both set the mode.
      // In an older file 0 becomes 1 and any other value becomes 0.
      if (i == kHlMode) {
        if (!f.current) v = v == 0 ? 1 : 0;  // older files stored Easy as 1
      } else if (settingsFile) {
        if (i == kHlZoom) continue;
        if (i == kHlResetMenu && (loadMode == kHlLoadingSettings || loadMode == kHlLoadingOwnDefaults)) continue;
      } else if (IsPresetPreference(i)) {
        continue;
      }
      SetControlValue(i, v);
    }
    // The sliders below receive red, green and blue, so the model must be RGB before they are set.
    // The event fires only when the model really switches.
    if (GetControlValue(kHlColourModel) != kHlModelRgb) {
      SetControlValue(kHlColourModel, kHlModelRgb);
      FireEvent(kHlColourModel, EventChange, -1);
    }
    HuelaveLayoutByMode(-1);
    // Loading the own defaults must not replace the text that holds them. Other loads take over
    // the file's last line, cut to 511 characters.
    if (loadMode != kHlLoadingOwnDefaults && f.hasLastLine)
      std::snprintf(HlText(c, kHlTextOwnDefaults), 512, "%s", f.lastLine.c_str());
    // 1 is the source box and 2 the target box; with another value the sliders keep their
    // positions.
    const int32_t box = HlInt(c, kHlSelectedBox);
    if (box == 1 || box == 2) {
      const COLORREF k = COLORREF(HlInt(c, box == 1 ? kHlSourceColour : kHlTargetColour));
      SetControlValue(kHlSlider1, GetRValue(k));
      SetControlValue(kHlSlider2, GetGValue(k));
      SetControlValue(kHlSlider3, GetBValue(k));
    }
    if (settingsFile && GetControlValue(kHlInstantPreview)) FireEvent(kHlInstantPreview, EventChange, 0);
  }
  // A preset shows its bare file name, so "C:\Sets\warm.hvp" appears as "warm.hvp". Settings files
  // leave the title alone.
  if (!settingsFile) {
    const size_t slash = path.rfind('\\');
    SetDialogTitleF("%s - Last Preset: %s", kHuelaveTitle, path.c_str() + (slash == std::string::npos ? 0 : slash + 1));
  }
  return 1;
}

// Builds the path from the log folder and the image's full file name: "D:\Logs\" and
// "C:\Pics\a.jpg" give "D:\Logs\a.jpg.hvp". Without an image path, logging takes the tick count as
// a name, while reading answers false because there is no name to look for.
bool HuelaveLogPath(char* out, bool forLogging) {
  char folder[kSettingsPathSize] = {};
  char image[kSettingsPathSize] = {};
  out[0] = 0;
  if (!GetLogFolder(folder, kHlLogProductFolder, HuelaveRegistryKey()) || !folder[0]) return false;
  std::string name;
  if (GetCurrentImagePath(image) && image[0]) {
    const char* slash = std::strrchr(image, '\\');
    name = slash ? slash + 1 : image;
  } else if (forLogging) {
    name = std::to_string(GetTickCount());
  } else {
    return false;
  }
  std::string f = folder;
  while (!f.empty() && f.back() == '\\') f.pop_back();
  // A path that does not fit answers false, so callers must test the result before they use out.
  const int n = std::snprintf(out, kSettingsPathSize, "%s\\%s.hvp", f.c_str(), name.c_str());
  return n > 0 && n < kSettingsPathSize;
}

// Answers 1 in every case, so a log that can't be written does not stop the caller.
int32_t HuelaveLogSettings(FilterContext* c) {
  if (!GetControlValue(kHlLogSettings)) return 1;
  char path[kSettingsPathSize];
  if (!HuelaveLogPath(path, true)) return 1;
  std::snprintf(HlText(c, kHlTextCommandPath), 512, "%s", path);
  HlCommand(2, 0);
  return 1;
}

int32_t HuelaveWriteSettingsFile(FilterContext* c) {
  char path[kSettingsPathSize];
  if (!HuelaveFilePath(path, kHlSettingsFile, true)) return 0;
  std::snprintf(HlText(c, kHlTextCommandPath), 512, "%s", path);
  return HlCommand(2, 0);
}

int32_t HuelaveReadSettingsFile(FilterContext* c, int32_t loadMode) {
  char path[kSettingsPathSize];
  if (!HuelaveFilePath(path, kHlSettingsFile, false)) return 0;
  std::snprintf(HlText(c, kHlTextCommandPath), 512, "%s", path);
  // The load mode holds for this one command and returns to 0 afterwards; otherwise the next
  // preset would be loaded under the rules of this call.
  HlInt(c, kHlPresetLoadMode) = loadMode;
  const int32_t r = HlCommand(3, 0);
  HlInt(c, kHlPresetLoadMode) = 0;
  return r;
}

int32_t HuelaveWriteDialogSettings() {
  char path[kSettingsPathSize];
  if (!HuelaveFilePath(path, kHlDialogFile, true)) return 0;
  return KeenforgeWriteDialogIni(path, kHlDialogHeader, 1, gHuelave.tool);
}

// Reads the language from the list, which must therefore be set first. HuelaveLoadLanguage turns
// an index out of range into English and corrects the list.
int32_t HuelaveApplyLanguage() {
  LockDialogUpdate(1);
  HuelaveLoadLanguage(GetControlValue(kHlLanguageCombo));
  LockDialogUpdate(0);
  for (int32_t tab : {kHlCastTab, kHlBrightnessTab, kHlInfoTab}) RedrawControl(tab, 1);
  return 0;
}
