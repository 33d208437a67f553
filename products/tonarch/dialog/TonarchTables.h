// Tonarch's control numbers and the tables generated from data/ by
// tools/gen_dialog.py (the control rows in creation order, the built-in
// language texts; Noirvane's types).
#pragma once

#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

#include <cstdint>

// The controls by index. The indices are a record format: presets, the
// settings file, the preview sets and the plug-in's script parameters store
// values by them, so they never change.
enum TonarchControl : int32_t {
  kTrMode = 0,  // 0 Novice, 2 Global, 3 Dynamic, 4 Adaptive, 5 Local, 7 Expert
  kTrUpperTab = 7,   // Mix, Dynamic, Adaptive, Local
  kTrMiddleTab = 8,  // Global, Saturation, Mask
  kTrLowerTab = 9,   // Help, Histo, Info, Prefs
  // Dynamic sheet
  kTrDynDetail = 10,
  kTrDynStrength = 12,
  kTrDynVariation = 14,
  kTrDynHighlights = 15,
  kTrDynShadows = 16,
  kTrDynIntensity = 18,
  // Adaptive sheet
  kTrAdaSpeedup = 19,
  kTrAdaRadius = 30,
  kTrAdaRange = 31,
  kTrAdaHighlights = 32,
  kTrAdaShadows = 33,
  kTrAdaBoost = 34,
  kTrAdaSoften = 35,
  kTrAdaRadiusVaries = 36,
  kTrAdaIntensity = 37,
  kTrAdaBoostOn = 38,
  // Local sheet
  kTrLocCompress = 20,
  kTrLocExpand = 21,
  kTrLocRadius = 22,
  kTrLocSoftLight = 24,
  kTrLocShadows = 25,
  kTrLocIntensity = 29,
  // Global sheet
  kTrSContrast = 40,  // "Contrast" for both while kTrOneContrast is on
  kTrStretch = 41,
  kTrEqualize = 42,
  kTrPolarize = 43,
  kTrHContrast = 44,
  kTrOneContrast = 45,
  kTrBrighten = 46,  // hundredths of an EV
  // Saturation sheet
  kTrSatMethodLabel = 53,
  kTrSatMethod = 54,  // entries 1 and 5 are separators
  kTrSatMask = 58,
  kTrSaturation = 59,
  // Mask sheet
  kTrMaskColour2Tolerance = 50,
  kTrMaskColour1Tolerance = 51,
  kTrMaskColour1 = 52,
  kTrMaskColour2 = 55,
  kTrMaskHighlights = 60,
  kTrMaskShadows = 62,
  kTrFade = 64,
  // Mix sheet
  kTrMixDynamic = 70,
  kTrMixAdaptive = 71,
  kTrMixLocal = 72,
  kTrMixDynamicLabel = 73,
  kTrMixDynamicMethod = 74,  // 0 Normal, 1 Highlights, 2 Shadows, 3 Edges, 4 Surface
  kTrMixAdaptiveLabel = 75,
  kTrMixAdaptiveMethod = 76,
  kTrMixLocalLabel = 77,
  kTrMixLocalMethod = 78,
  // Mode row, menus
  kTrResetMenu = 61,  // the stored reset choice, 0..3
  kTrReset = 84,
  kTrModeLabel = 140,
  kTrGlobalPresetMenu = 169,
  kTrUpperPresetMenu = 170,
  kTrMiddlePresetMenu = 171,
  // Help, Histo, Info, Prefs sheets
  kTrHistogram = 85,
  kTrHelpOn = 86,
  kTrHelpFrame = 87,
  kTrHelpText = 88,
  kTrHistoZoom = 47,
  kTrInstantPreview = 130,
  kTrFxValues = 132,
  kTrLogSettings = 138,
  kTrImageInfo = 197,
  kTrHistoType = 202,
  kTrHistoPeak = 203,
  kTrHistoStyle = 204,
  kTrHistoThirds = 205,
  kTrShowBlown = 206,
  kTrCursorColour = 207,
  kTrRgbText = 208,
  kTrHslText = 209,
  kTrStartUpLabel = 211,
  kTrStartUp = 212,  // 0 Previous, 1 Default, 2 Logged Settings
  kTrSkin = 213,
  kTrPositionText = 215,
  kTrMultiCpuOff = 219,
  kTrLanguageLabel = 227,
  kTrLanguage = 228,  // 0 English, 1 German
  // Tools and the bottom row
  kTrHandTool = 199,
  kTrEyedropperTool = 200,
  kTrSplitTool = 201,
  kTrSplitView = 39,  // 0 off, 1 separator, 2 Right, 3 Left, 4 Bottom, 5 Top
  kTrZoomOut = 91,
  kTrZoomIn = 92,
  kTrManual = 89,
  kTrZoomList = 129,  // 11 100%, 26 Fit
  kTrMultiple = 136,
  kTrFit = 137,
  kTrHundred = 139,
  kTrRenderTime = 210,
  kTrPreviewOn = 229,
  kTrPreviewSets = 230,
  kTrPreview = 251,
  kTrCancel = 254,
  kTrOk = 255,
};

// Sheets of the lower tab.
constexpr int32_t kTrHelpSheet = 0, kTrHistoSheet = 1, kTrInfoSheet = 2, kTrPrefsSheet = 3;
// Entries of the zoom list.
constexpr int32_t kTrZoomHundred = 11, kTrZoomFit = 26;

struct TrEditSize {
  int16_t ctl, w, h;
};

extern const NvControlRow kTrControlRows[];
extern const int32_t kTrControlRowCount;
extern const TrEditSize kTrEditSizes[];
extern const int32_t kTrEditSizeCount;
// [language][0 control texts, 1 long texts, 2 short texts]
extern const NvTextTable kTrBuiltinTexts[2][3];
