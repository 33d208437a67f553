// Huelave, the colour-correction filter (256 controls): its entry points, the
// controls the code names and the language texts.
#pragma once

#include "framework/Framework.h"
#include "products/huelave/dialog/HuelaveState.h"

#include <cstdint>

constexpr char kHuelaveTitle[] = "Huelave 3.13";

// Controls the code names.
enum HuelaveControl : int32_t {
  kHlAdjustCast = 4,
  kHlSlider1 = 5,  // the three colour sliders, by the colour model
  kHlSlider2 = 6,
  kHlSlider3 = 7,
  kHlExposure = 8,
  kHlExposureFix = 9,
  kHlStartUp = 11,
  kHlMulti = 12,
  kHlSensitivity = 13,
  kHlShowBlown = 17,
  kHlCursorColour = 18,
  kHlAutoContrast = 20,
  kHlPrecise = 21,
  kHlBalance = 23,
  kHlHistoFix = 24,
  kHlSplitView = 25,
  kHlInstantPreview = 27,
  kHlMode = 28,
  kHlNeutral = 29,
  kHlSourceBox = 30,
  kHlSampleMode = 31,
  kHlTargetBox = 32,
  kHlBoost = 33,
  kHlLogSettings = 38,
  kHlBlackWhite = 39,
  kHlContrast = 40,
  kHlHighlights = 41,
  kHlShadows = 43,
  kHlColourName = 44,
  kHlHelpText = 47,
  kHlSatFix = 49,
  kHlHContrast = 51,
  kHlSContrast = 52,
  kHlSatMethod = 54,
  kHlSaturation = 55,
  kHlHistoZoom = 56,
  kHlHelpOn = 59,
  kHlCastType = 60,
  kHlColourModel = 62,
  kHlPresetMenu = 68,
  kHlReset = 73,
  kHlLanguageCombo = 79,
  kHlResetMenu = 80,
  kHlCastHighlights = 81,
  kHlCastShadows = 82,
  kHlBwFirst = 83,
  kHlSkinCombo = 86,
  kHlZoom = 87,
  kHlCastStats = 94,
  kHlTimingText = 97,
  kHlHistogram = 98,
  kHlPicture = 99,
  kHlCastTab = 109,
  kHlBrightnessTab = 110,
  kHlInfoTab = 111,
  kHlMultiCpuOff = 119,
  kHlImageInfo = 197,
  kHlHandTool = 199,
  kHlPreview = 229,
};

// Sample modes (control 31).
enum HuelaveSampleMode : int32_t {
  kHlSampleArea = 0, kHlAuto1 = 1, kHlAuto2 = 2, kHlAuto3 = 3, kHlAuto5 = 4, kHlManualBoxes = 5, kHlPresetSample = 6,
  kHlAuto4 = 7,
};
// Sheets of tab 111.
constexpr int32_t kHlHistoSheet = 1, kHlInfoSheet = 2;
// Split view 16: Exposure Stripes.
constexpr int32_t kHlExposureStripes = 16;

const ProductEntryPoints* HuelaveEntryPoints();
int32_t HuelaveBuildControls(FilterContext* context);
int32_t HuelaveStartDialog(FilterContext* context);
int32_t HuelaveHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous);
int32_t HuelaveBeforeRender(FilterContext* context);
int32_t HuelaveRender(FilterContext* context);
int32_t HuelaveAfterRender(FilterContext* context);

// The measured levels and exposure-fix amount as the script text row 't000'
// (plug-in builds): 1 written or read; 0 without a row, without memory, or
// (reading) for a damaged row, which changes nothing.
int32_t HuelaveWriteScriptText();
int32_t HuelaveReadScriptText();
// Standalone programs: makes image index current (its settings, sample areas and view).
void HuelaveSwitchImage(int32_t index);
struct KeenforgeImageProduct;
const KeenforgeImageProduct* HuelaveImageTable();

// Product command 7: lays the dialog out for the mode of control 28 when it
// differs from previousMode; 0 when nothing changed or the blown-highlight and
// B/W views were cleared, else 1.
int32_t HuelaveLayoutByMode(int32_t previousMode);

// Language texts: loads the control and long texts of a language (any value
// but 1 is English for now) and applies Huelave's rules; returns 1.
int32_t HuelaveLoadLanguage(int32_t language);
int32_t HuelaveCurrentLanguage();
// A long text (row of array 12), or the built-in one of the current language
// before any was loaded; "" when neither has it.
const char* HuelaveLongText(int32_t id);
// The built-in text of an id in a language ([0] controls, [1] long); null when none.
const char* HuelaveBuiltinText(int32_t language, int32_t kind, int32_t id);
// A slider's buddy-edit size from the table; 0 when the control is no slider.
int32_t HuelaveEditSize(int32_t ctl, int32_t* w, int32_t* h);
