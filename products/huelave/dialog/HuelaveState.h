// Huelave's dialog state: the named slots of the persistent area (saved with
// the parameter block, so they outlive the dialog and reach the final render
// and the next run), the module-wide values (alive while the module is
// loaded) and the numbered arrays.
#pragma once

#include "framework/FilterContext.h"

#include <cstdint>

// Persistent integers (FilterContext::product.integers).
enum HuelaveStateInt : int32_t {
  kHlSelectedBox = 1,       // 0 none, 1 source box 30, 2 target box 32
  kHlDragState = 2,         // 0 none, 89 Shift-click on a split view, 99 moving an area, 100 drawing area 1,
                            // 101 split point, 102 drawing area 2, 103 picking; 91 and above: a drag runs
  kHlCursorState = 6,       // cursor over the preview (ids 103..113)
  kHlHistogramState = 9,    // 100 while the dialog is open: the histogram canvas draws only then
  kHlExposureFixAmount = 13,  // automatic exposure fix (gamma percent - 100) of the last whole-image measurement
  kHlAntsPhase = 14,        // phase of the moving sample-area outline
  kHlMeasuredColour = 15,   // COLORREF from the sample areas, an Auto mode or the eyedropper
  kHlExposureSum = 16,      // sum of (r + g + b) / s for the fixed exposure-fix levels
  kHlSourceColour = 17,     // COLORREF, mirrored by box 30
  kHlTargetColour = 18,     // COLORREF, mirrored by box 32
  kHlExposureCount = 19,    // pixels counted in kHlExposureSum
  kHlHistogramMarker = 20,  // 12121 after a render drew the Histo sheet's histogram
  kHlAutoPending = 21,      // 9999: the next render runs the Auto measurement
  kHlPresetLoadMode = 29,   // 0 ordinary, 1111 settings file as previous settings, 2222 own defaults
};

// Persistent doubles (FilterContext::product.reals). Areas and the split point
// are in full-image pixels.
enum HuelaveStateReal : int32_t {
  kHlArea1X0 = 0,
  kHlArea1X1 = 1,
  kHlSplitX = 2,  // the focus point under Multi
  kHlArea2X0 = 3,
  kHlArea2X1 = 4,
  kHlLevelLow = 6,   // of the last auto-contrast measurement
  kHlLevelHigh = 7,
  kHlArea1Y0 = 10,
  kHlArea1Y1 = 11,
  kHlSplitY = 12,
  kHlArea2Y0 = 13,
  kHlArea2Y1 = 14,
  kHlRestoreWidth = 17,  // dialog size before the skinned maximise, 0 when not maximised
  kHlRestoreHeight = 18,
  kHlAreaCount = 19,  // 0, 1 or 2
  kHlMoveArea = 20,   // area a Ctrl-drag moves: 1 or 2
};

// Persistent strings (FilterContext::product.texts, 512 characters each).
enum HuelaveStateText : int32_t {
  kHlTextLogFolder = 0,   // scratch while a log path is built
  kHlTextScratch = 1,     // file-dialog result, current image path
  kHlTextHelpScratch = 7, // hover help being built, the log name
  kHlTextCommandPath = 8, // file that product commands 2 and 3 write and read
  kHlTextOwnDefaults = 15,  // own-defaults preset, the last line of every preset and settings file
};

// Marker values.
constexpr int32_t kHlHistogramsCurrent = 12121;
constexpr int32_t kHlAutoRequest = 9999;
constexpr int32_t kHlLoadingSettings = 1111;
constexpr int32_t kHlLoadingOwnDefaults = 2222;
constexpr int32_t kHlHistogramOpen = 100;

// Numbered arrays.
enum HuelaveArray : int32_t {
  kHlUndoArray = 0,          // 129 x 2 int32: column 1 current (controls 0..127, 30/32 box colours, 128 zoom), 0 previous
  kHlMultiCopyArray = 1,     // render area copy for the Multi split views
  kHlExposureHistA = 2,      // exposure-fix search histograms
  kHlShadowRampArray = 3,
  kHlExposureHistB = 4,
  kHlHistoSheetArray = 5,    // the Histo sheet's histograms
  kHlSRampArray = 6,
  kHlExposureCurveArray = 7,
  kHlCoreHistogramArray = 8,
  kHlToneTableArray = 9,     // highlight and shadow table
  kHlLongTextArray = 12,     // 257 rows of 512 bytes
  kHlPresetPathArray = 13,   // paths of the preset menu's files
  kHlRootTableArray = 14,
  kHlScratchArray = 99,      // loading a language resource
};
constexpr int32_t kHlUndoEntries = 129;
constexpr int32_t kHlLargestLongId = 256;

// Module-wide values (not saved).
struct HuelaveModuleState {
  int32_t tool = 2;  // 0 hand, 1 sample area, 2 eyedropper, 3 split view (HVdialog.ini)
  // The source and target colours as the correction core uses them (R, G, B, 0..255).
  int32_t castSource[3] = {128, 128, 128};
  int32_t castTarget[3] = {128, 128, 128};
  // Drag anchors in full-image pixels: the mouse and the split point at the start.
  int32_t anchorX = 0, anchorY = 0, anchorSplitX = 0, anchorSplitY = 0;
  int32_t prefsChanged = 0;   // a Prefs control changed while the Prefs sheet was shown
  int32_t dropDownOpen = 0;   // a combo list is dropped down (no hover help)
  int32_t skinDrawn = 0;      // a skin above 0 was applied at start-up
  int32_t cloakedRun = 0;     // plug-in: Cloak Mode start, cleared by the first render
};
extern HuelaveModuleState gHuelave;

// The persistent slots of the context.
inline int32_t& HlInt(FilterContext* c, HuelaveStateInt slot) { return c->product.integers[slot]; }
inline double& HlReal(FilterContext* c, HuelaveStateReal slot) { return c->product.reals[slot]; }
inline char* HlText(FilterContext* c, HuelaveStateText slot) { return c->product.texts[slot]; }

// The start values of a first start: selected box 1, no drag, histogram state
// 100, phase 0, no pending Auto, ordinary loads, grey source and target, no areas.
void HuelaveResetState(FilterContext* c);
