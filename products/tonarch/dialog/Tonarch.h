// Tonarch, the contrast filter (256 controls): its entry points, the module
// state that the event handling, the start-up and the render share, the slots
// of the persistent area it uses and its language texts.
#pragma once

#include "framework/Framework.h"
#include "products/tonarch/dialog/TonarchTables.h"

#include <cstdint>

constexpr char kTonarchTitle[] = "Tonarch 1.13";
constexpr char kTonarchProductFolder[] = "Tonarch";
#if VM_PLUGIN_BUILD && defined(_WIN64)
constexpr char kTonarchRegistryPath[] = "Software\\Velmora\\Tonarch64bit";
#elif VM_PLUGIN_BUILD
constexpr char kTonarchRegistryPath[] = "Software\\Velmora\\Tonarch";
#else
constexpr char kTonarchRegistryPath[] = "Software\\Velmora\\TonarchST";
#endif
constexpr char kTonarchSettingsFile[] = "Tonarch.ini";
constexpr char kTonarchDialogFile[] = "TRdialog.ini";
constexpr char kTonarchDialogHeader[] = "Tonarch1.10";
constexpr char kTonarchCloakFile[] = "TRcloak.ini";
constexpr char kTonarchManual[] = "ManualTR.htm";

// Numbered arrays.
constexpr int32_t kTrHistogramArray = 5;
constexpr int32_t kTrLocalCache = 6;      // the cached Local result
constexpr int32_t kTrCacheKeys = 9;       // 4 x 15 keys: Dynamic, Adaptive, Local, the mix's edges
constexpr int32_t kTrDynamicCache = 10;   // the cached Dynamic result
constexpr int32_t kTrPresetList = 13;     // paths of the global preset menu
constexpr int32_t kTrPreviewSetArray = 18;  // 257 rows x 3 sets
constexpr int32_t kTrAdaptiveCache = 20;  // the cached Adaptive result
constexpr int32_t kTrLongTexts = 24;
constexpr int32_t kTrShortTexts = 25;
constexpr int32_t kTrScratchArray = 99;
constexpr int32_t kTrLargestLongId = 269;
constexpr int32_t kTrLargestShortId = 98;
constexpr int32_t kTrSetRows = 257;

// Slots of the persistent area (integers, doubles, strings).
enum TonarchInt : int32_t {
  kTrSelectedBox = 1,  // 1 colour box 52, 2 colour box 55
  kTrDragState = 2,    // kTrDragging while the split line or focus point moves
  kTrCursorId = 6,
  kTrStretchLow = 7,
  kTrStretchHigh = 8,
  kTrHistogramMarker = 20,
  kTrLoadMode = 28,    // kTrLoadKeepPrefs around "Previous Settings" and "Own Defaults"
  kTrReadyMarker = 29, // kTrDialogReady while the dialog runs
};
enum TonarchReal : int32_t { kTrFocusX = 2, kTrFocusY = 12 };
enum TonarchText : int32_t {
  kTrLogFolderText = 0,
  kTrLastOpenedText = 1,
  kTrLastSavedText = 2,
  kTrImagePathText = 3,
  kTrHelpScratch = 7,
  kTrFilePathText = 8,  // what commands 2 and 3 write and read
  kTrOwnDefaultsText = 13,
};
constexpr int32_t kTrDragging = 101;
constexpr int32_t kTrHistogramsCurrent = 12121;
constexpr int32_t kTrLoadKeepPrefs = 1111;
constexpr int32_t kTrDialogReady = 123456789;
constexpr int32_t kTrCloakOn = 111111;
constexpr int32_t kTrCursorHand = 103, kTrCursorEyedropper = 105, kTrCursorSplitVertical = 107,
                  kTrCursorSplitHorizontal = 108, kTrCursorFocus = 110;

// Module state (one dialog per process).
extern int32_t gTonarchTool;          // 0 hand, 1 eyedropper, 2 split view
extern int32_t gTonarchPrefsChanged;  // a preference changed: Cancel writes Tonarch.ini
extern int32_t gTonarchTabShift;      // 0, -1, -2 or -3 on the upper tab
extern int32_t gTonarchSkinApplied;
extern int32_t gTonarchDragAnchor[4];  // mouse x, y times the zoom, focus x, y
extern int32_t gTonarchHostMask;       // -1: the apply pass blends with the host's mask
extern int32_t gTonarchCloakedRun;     // plug-ins: the start found Cloak Mode on

const ProductEntryPoints* TonarchEntryPoints();
int32_t TonarchBuildControls(FilterContext* context);
int32_t TonarchHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous);
int32_t TonarchStartDialog(FilterContext* context);
int32_t TonarchBeforeRender(FilterContext* context);
int32_t TonarchBeforeRenderPlugin(FilterContext* context);
int32_t TonarchRender(FilterContext* context);
int32_t TonarchAfterRender(FilterContext* context);
// Frees the cached Dynamic, Adaptive and Local results (arrays 10, 20, 6):
// the next render recomputes them. The result of the last FreeArray.
int32_t TonarchResetImageCache();

// Language texts: loads the control, long and short texts of a language (any
// value but 1 is English) and re-labels what the mode and the contrast check
// box decide; returns 1.
int32_t TonarchLoadLanguage(int32_t language);
// A long (array 24) or short (array 25) text of the loaded language, else the
// built-in one; "" when neither has it.
const char* TonarchLongText(int32_t id);
const char* TonarchShortText(int32_t id);
// The built-in text of an id in a language ([0] controls, [1] long, [2] short); null when none.
const char* TonarchBuiltinText(int32_t language, int32_t kind, int32_t id);

// Product commands (event 25): control = command, previous = argument.
int32_t TonarchProductCommand(FilterContext* context, int32_t command, int32_t argument);
// The mode layout of event 3 on control 0: the mode after the separator rule.
int32_t TonarchLayoutMode(int32_t previousMode);
// Event 3 on the single/double contrast check box; the handler's result.
int32_t TonarchContrastSliders();

// Settings and presets (settings.cpp).
int32_t TonarchWriteFile(const char* path);  // command 2
int32_t TonarchReadFile(const char* path);   // command 3
int32_t TonarchDefaultSettings();            // command 8
int32_t TonarchLogSettings();                // command 9
int32_t TonarchSwitchPreviewSet(int32_t previous);
int32_t TonarchCopySettingsMenu();
int32_t TonarchResetMenu();
int32_t TonarchReset();
int32_t TonarchGlobalPresetMenu();
int32_t TonarchLocalPresetMenu(int32_t button);
// Applies item `item` of the local preset menu of a sheet: sheet 0..3 of the
// upper tab (Mix, Dynamic, Adaptive, Local) or 4..6 of the middle tab
// (Global, Saturation, Mask); 1 when the item exists.
int32_t TonarchApplyLocalPreset(int32_t sheet, int32_t item);
// The sheet whose presets control 170 or 171 offers now (0..6).
int32_t TonarchLocalMenuSheet(int32_t button);
// The user's file of the product folder (for reading or writing); 1 when found.
int32_t TonarchUserFile(char* out, const char* name, int32_t forWriting);
// The log folder with its trailing backslash into persistent string 0; 1 when found.
int32_t TonarchLogFolder(char* out);
