// Lumacraft, the lighting filter (256 controls): its entry points, the controls,
// arrays and persistent values the code names, the language texts and the mode
// layout.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

constexpr char kLumacraftTitle[] = "Lumacraft 2.13";

// The modes (values of control 0); 3 and 7 are separator entries.
enum LumacraftMode : int32_t {
  kLcModeBrightness = 0,
  kLcModeShadows = 1,
  kLcModeStudio = 2,
  kLcModeBrightnessPro = 4,
  kLcModeShadowsPro = 5,
  kLcModeStudioPro = 6,
  kLcModeColors = 8,
  kLcModeColorReplace = 9,
  kLcModeColorsPro = 10,
};

// Controls the code names.
enum LumacraftControl : int32_t {
  kLcMode = 0,
  kLcMaskRadius = 1,
  kLcStretch = 2,
  kLcInstantPreview = 3,
  kLcLogSettings = 4,
  kLcViewH = 5,
  kLcThreshold = 6,
  kLcMethodLabel = 7,
  kLcColorFilter = 8,
  kLcRange = 9,
  kLcShift = 10,
  kLcRange2 = 11,
  kLcAntiHalo = 12,
  kLcPresetMenuButton = 13,
  kLcViewN = 14,
  kLcViewP = 15,
  kLcViewS = 16,
  kLcSpotMenuButton = 17,
  kLcSpotMarks = 18,
  kLcMaskMethod = 19,
  kLcLocalContrast1 = 20,
  kLcLocalRadius1 = 21,
  kLcSatMethod1 = 22,
  kLcSatAmount1 = 26,
  kLcInvert = 30,
  kLcColourBox1 = 36,
  kLcMulti = 37,
  kLcSplitView = 38,
  kLcGreyView = 39,
  kLcLocalContrast2 = 40,
  kLcLocalRadius2 = 41,
  kLcSatMethod2 = 42,
  kLcSatAmount2 = 46,
  kLcResetArrow = 48,
  kLcColourBox2 = 56,
  kLcPreview = 58,
  kLcHelpUpdates = 59,
  kLcSpotIntensity = 63,
  kLcHelpBox = 69,
  kLcShowBlown = 72,
  kLcLanguageCombo = 83,
  kLcTimingText = 84,
  kLcSkinCombo = 86,
  kLcZoomList = 87,
  kLcHistoType = 93,
  kLcHistogram = 94,
  kLcMaskTab = 105,
  kLcTopTab = 106,
  kLcInfoTab = 107,
  kLcFade = 129,
  kLcImageType = 131,
  kLcHandTool = 199,
  kLcCrossTool = 200,
  kLcEyedropperTool = 201,
  kLcSplitTool = 202,
  kLcPicture = 203,
  kLcMultiCpuOff = 219,
  kLcProgressBar2 = 248,
  kLcProgressBar = 250,
  kLcPreviewControl = 251,
};

// Numbered arrays.
enum LumacraftArray : int32_t {
  kLcMaskArray = 0,
  kLcHistograms = 5,
  kLcSpots = 11,
  kLcColourTable = 12,
  kLcPresetPaths = 13,
  kLcLongTexts = 14,
  kLcShortTexts = 15,
  kLcCacheKey = 19,
  kLcCachedSpots = 20,
  kLcCachedColours = 21,
  kLcUndo = 88,
  kLcScratchArray = 99,
};
constexpr int32_t kLcLargestLongId = 256;
constexpr int32_t kLcLargestShortId = 158;
constexpr int32_t kLcSpotColumns = 8;

// Persistent integers and doubles of the FilterContext's product area.
enum LumacraftPersistent : int32_t {
  kLcDragState = 2,    // 99 spot drag, 101 focus-point drag
  kLcLastMode = 7,
  kLcUndoMarker = 8,   // 222 right after an undo
  kLcHistoMarker = 20, // 12121 while the histograms are current
  kLcSelectedSpot = 29,
  kLcFocusX = 2,       // doubles
  kLcFocusY = 12,
};
constexpr int32_t kLcHistogramsCurrent = 12121;
constexpr int32_t kLcUndoDone = 222;
constexpr int32_t kLcSpotDrag = 99;

// Product commands (event 25 with the command in the control field).
enum LumacraftCommand : int32_t {
  kLcCommandDrawHistogram = 0,
  kLcCommandComputeHistograms = 1,
  kLcCommandModeLayout = 4,
  kLcCommandLanguage = 15,
};

const ProductEntryPoints* LumacraftEntryPoints();
int32_t LumacraftBuildControls(FilterContext* context);
int32_t LumacraftStartDialog(FilterContext* context);
int32_t LumacraftHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous);

// The mode layout: controls shown and hidden, sheets and captions for the mode
// that control 0 holds (a separator entry moves on from the previous mode).
int32_t LumacraftApplyModeLayout(int32_t previousMode);
// The mode that a value of control 0 stands for, coming from the previous mode.
int32_t LumacraftResolveMode(int32_t value, int32_t previousMode);
// The default light spot: one row at the image centre.
void LumacraftSetDefaultSpot(int32_t mode);

// Language texts: the framework's files with this product's rules applied.
int32_t LumacraftLoadLanguage(int32_t language);
int32_t LumacraftCurrentLanguage();
const char* LumacraftLongText(int32_t id);
const char* LumacraftShortText(int32_t id);
// The built-in text of an id in a language ([0] controls, [1] long, [2] short); null when none.
const char* LumacraftBuiltinText(int32_t language, int32_t kind, int32_t id);
// The long-text row that the help box shows for a control in a mode (-1: none, then row 256).
int32_t LumacraftHelpRow(int32_t ctl, int32_t mode);
const char* LumacraftHelpText(int32_t ctl);

// Set by the start-up when the cloak marker is active; the first BeforeRender completes the start.
extern int32_t gLumacraftCloakStart;
// 1 while the start-up runs: the value changes it makes are not the user's.
extern int32_t gLumacraftStarting;
