// What Huelave's event handling, files, start-up and image switching share:
// the registry key and folders of the build, the product commands, the colour
// boxes and sliders, the files.
#pragma once

#include "products/huelave/dialog/Huelave.h"

#include <windows.h>

#include <cstdint>

constexpr char kHlProductFolder[] = "Huelave3";
constexpr char kHlLogProductFolder[] = "Huelave2";
constexpr char kHlSettingsFile[] = "Huelave.ini";
constexpr char kHlDialogFile[] = "HVdialog.ini";
constexpr char kHlDialogHeader[] = "Huelave3.10";
constexpr char kHlCloakFile[] = "cloak.ini";
constexpr char kHlStandaloneKey[] = "Software\\Velmora\\Huelave3ST";
// The build's registry key under HKEY_LOCAL_MACHINE (value InstallPath).
const char* HuelaveRegistryKey();

// Controls the handler names beyond Huelave.h.
enum HuelaveEventControl : int32_t {
  kHlHistoChannel = 93,
  kHlHistoStyle = 89,
  kHlPeakText = 92,
  kHlThirdsText = 88,
  kHlReadoutSwatch = 18,
  kHlReadout1 = 95,
  kHlReadout2 = 96,
  kHlReadoutPosition = 84,
  kHlBalanceCommand = 22,
  kHlManualButton = 100,
  kHlZoomIn = 90,
  kHlZoomOut = 91,
  kHlFit = 138,
  kHlHundred = 139,
  kHlSampleTool = 200,
  kHlEyedropperTool = 201,
  kHlSplitTool = 202,
  kHlPreviewArea = 251,
  kHlMinimise = 237,
  kHlMaximise = 238,
  kHlClose = 239,
  kHlProgress = 250,
  kHlCancel = 254,
  kHlOk = 255,
};
constexpr int32_t kHlZoomFitEntry = 26, kHlZoom100Entry = 11;

// Colour models (control 62).
enum HuelaveColourModel : int32_t { kHlModelRgb = 0, kHlModelHsl = 1, kHlModelLab = 2, kHlModelYcc = 3, kHlModelTemperature = 5 };

extern int32_t gHlStarting;  // the start-up runs: change events are the start-up's own

// Product commands (event 25).
int32_t HuelaveProductCommand(FilterContext* c, int32_t command, int32_t parameter);
inline int32_t HlCommand(int32_t command, int32_t parameter) { return FireEvent(command, 25, parameter); }

// Files. The paths come from the user folder, the InstallPath folder or the module folder.
bool HuelaveFilePath(char* out, const char* file, bool forWriting);
int32_t HuelaveWritePreset(FilterContext* c);  // command 2, slot 8's file
int32_t HuelaveReadPreset(FilterContext* c);   // command 3
int32_t HuelaveLogSettings(FilterContext* c);  // command 9
// The log file of the current image; false without an image path (or, for
// command 9, never: a running number names it).
bool HuelaveLogPath(char* out, bool forLogging);
// Huelave.ini through commands 2 and 3 (slot 8 set here); loadMode as presetLoadMode.
int32_t HuelaveWriteSettingsFile(FilterContext* c);
int32_t HuelaveReadSettingsFile(FilterContext* c, int32_t loadMode);
int32_t HuelaveWriteDialogSettings();
// Command 15: the language of control 79.
int32_t HuelaveApplyLanguage();

// The colour of box 30 or 32 and its mirrors.
void HuelavePutBoxColour(FilterContext* c, int32_t box, COLORREF colour);
// Sliders 5..7 show a colour in the current colour model (left alone under ColorTemperature).
void HuelaveShowColourInSliders(COLORREF colour);
// The selected box's colour (source when none is selected).
COLORREF HuelaveSelectedColour(FilterContext* c);
// Switches the colour model back to RGB (when it is ColorTemperature, or always with force).
void HuelaveColourModelToRgb(bool force);
// The ColorTemperature estimate of a colour.
int32_t HuelaveEstimateTemperature(int32_t r, int32_t g, int32_t b);
// Colour from sliders 5..7 in the current model.
COLORREF HuelaveColourFromSliders();

// Menus: the preset menu (68) and the reset menu (80) carry out one item by id
// (the popup asks the user; tests choose the item). 1 when the preview updates.
int32_t HuelavePresetMenuItem(FilterContext* c, int32_t item);
int32_t HuelaveResetMenuItem(FilterContext* c, int32_t item);

// Start-up and closing.
int32_t HuelaveCloseDialog(FilterContext* c, int32_t button);
// The plug-in's cloaked run and scripted values at the end of BeforeRender; 1 when the run was cloaked.
int32_t HuelavePluginBeforeRender(FilterContext* c);
// The current tool (0..3) and its cursor.
int32_t HuelaveToolCursor();
