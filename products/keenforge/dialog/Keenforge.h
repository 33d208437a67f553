// Keenforge, the sharpening filter (256 controls): its entry points, the
// control numbers the code names, the seven modes and their layout, the
// language texts and the automatic rules bound to the dialog.
#pragma once

#include "framework/Framework.h"
#include "products/keenforge/rules/KfRules.h"

#include <cstdint>

constexpr char kKeenforgeTitle[] = "Keenforge 2.13";
constexpr char kKeenforgeProductFolder[] = "Keenforge2";
#if VM_PLUGIN_BUILD
#if defined(_WIN64)
constexpr char kKeenforgeRegistryPath[] = "Software\\Velmora\\Keenforge264bit";
#else
constexpr char kKeenforgeRegistryPath[] = "Software\\Velmora\\Keenforge2";
#endif
#else
constexpr char kKeenforgeRegistryPath[] = "Software\\Velmora\\Keenforge2ST";
#endif

// Controls the code names.
enum KeenforgeControl : int32_t {
  kKfEdgeMaskView = 8,
  kKfWorkflow = 36,
  kKfMedian = 42,
  kKfHelpText = 59,
  kKfPrintSize = 83,
  kKfHelpUpdates = 89,
  kKfMode = 99,
  kKfMainTab = 107,
  kKfInfoTab = 109,
  kKfHandTool = 199,
  kKfSampleTool = 200,
  kKfEyedropperTool = 201,
  kKfNavigator = 204,
  kKfSkinCombo = 213,
  kKfLanguageCombo = 216,
  kKfPreviewSets = 230,
  kKfSplitView = 25,
};

// Mode values of control 99 (2 and 6 are separators).
enum KeenforgeMode : int32_t {
  KfEasyMode = 0,
  KfUnsharpMask = 1,
  KfSoftBlur = 3,
  KfNoiseReduction = 4,
  KfSpecialEffect = 5,
  KfClassicMode = 7,
  KfAdvancedMode = 8,
};

// Numbered arrays.
constexpr int32_t kKfPresetPathArray = 15;
constexpr int32_t kKfValueLog = 12;
constexpr int32_t kKfPreviewSetArray = 18;
constexpr int32_t kKfLongTextArray = 24;
constexpr int32_t kKfShortTextArray = 25;
constexpr int32_t kKfScratchArray = 99;
constexpr int32_t kKfLargestLongId = 272;
constexpr int32_t kKfLargestShortId = 143;

// The sheet shift last applied to the controls of tab 107 (0 or -1).
extern int32_t gTabPageShift;
// Set once a skin is in force: tab 107 is hidden while a layout changes.
extern int32_t gSkinApplied;
// Edge strength of the preview or sample area; 0 until the render measures it.
extern int32_t gEdgeMeasure;
// Plug-in: 1 between a start-up that found Cloak Mode on and the next before-render pass.
extern int32_t gCloakPending;
// 1 while the start-up runs: the change events it fires only set values.
extern int32_t gKeenforgeStarting;
// The preview tool: 0 hand, 1 sample area, 2 eyedropper.
extern int32_t gKeenforgeTool;

const ProductEntryPoints* KeenforgeEntryPoints();
int32_t KeenforgeBuildControls(FilterContext* context);
// Selector 2: 0; 1 in the plug-in when Cloak Mode is on and Shift is not held
// (the first before-render pass then applies the stored settings and presses OK).
int32_t KeenforgeStartDialog(FilterContext* context);
// Selector 3: the slider track colours, the curves the worker reads and the
// Info sheet's summary; 0 (1 when it pressed OK for Cloak Mode).
int32_t KeenforgeBeforeRender(FilterContext* context);
// The Info sheet's summary line (control 206); 0 while the dialog or the sheet is not shown.
int32_t KeenforgeShowSharpeningInfo();
int32_t KeenforgeHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous);

// Mode layout: 0 when the modes are equal (nothing done), else 1; old -1 lays out completely.
int32_t KeenforgeLayoutMode(int32_t mode, int32_t oldMode);
// Applies the stored set in row `row` of a numbered array (value n at element (n, row)), its mode included.
int32_t KeenforgeApplyStoredValues(int32_t array, int32_t row, int32_t applyPreferences, int32_t versionOne,
                                   int32_t includeMainTab);

// The automatic rules on the dialog's controls and image.
int32_t KeenforgeAutoSharpen();
int32_t KeenforgeAutoSurface();
int32_t KeenforgeAutoRadius();
int32_t KeenforgeOutputRadius();
int32_t KeenforgeDetailFactor();
int32_t KeenforgeSoftproofZoom();
int32_t KeenforgeShowPrintSize();
int32_t KeenforgeApplySpecialEffect();
// The image facts the rules read: size, resolution and gEdgeMeasure.
KfImageFacts KeenforgeImageFacts();

// Language texts: loads the three files of a language (any value but 1 is
// English), then puts the built-in text back for every control whose entry
// the loaded file lacks or leaves empty. Returns 1.
int32_t KeenforgeLoadLanguage(int32_t language);
// The same from language files of other names (tests, translators); a null name skips that file.
int32_t KeenforgeLoadLanguageFiles(int32_t language, const char* controls, const char* longTexts,
                                   const char* shortTexts);
int32_t KeenforgeCurrentLanguage();
// A long or short text: the loaded row, else the built-in text of the current
// language, "" when neither has one; backslashes have become line breaks where the files say so.
const char* KeenforgeLongText(int32_t id);
const char* KeenforgeShortText(int32_t id);
// The built-in text of an id (backslashes as in the file); null when there is none.
const char* KeenforgeBuiltinText(int32_t language, int32_t kind, int32_t id);
// The help box's text for a control: its help, else message 256.
const char* KeenforgeHelpText(int32_t ctl);
