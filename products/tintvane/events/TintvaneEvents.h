// Tintvane's event handling: the dispatcher (TintvaneHandleEvent), the
// keyboard table, the timers and window events, the mode combo, the coupling
// between the effect controls, and the preset list, preview slots, undo and
// stored settings. The menus and the preview tools plug in through two hooks.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

// ---- what other parts of the product supply ----

// The popup menus: event 28 on 124, 141, 357 and 395, and the change events of
// the menu buttons. -1 when the event opens no menu, else the handler's result.
int32_t TintvaneShowMenu(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous);
// The preview tools and the brush: events on the preview 395, double clicks,
// the tool and option buttons, the brush controls. -1 when the event is not theirs.
int32_t TintvaneToolHook(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous);

// Folds the last brush stroke (array 91) into the brush mask (array 90).
void TintvaneCommitStroke();
// Product command 11: the last stroke committed (unless its opacity is 0) and array 91 freed.
void TintvaneCommitLastStroke();
// Destroys the brush's circle cursor (at OK and Cancel).
void TintvaneReleaseBrushCursor();
// Renders the preset list's thumbnails (list, edge width and height, view size, category, own files only).
void TintvaneRenderThumbnails(int32_t list, int32_t width, int32_t height, int32_t view, int32_t category,
                              int32_t ownOnly);

// Set while the start restores the dialog, and once it has.
extern bool gTvStarting;
extern bool gTvStartDone;

// ---- controls the handler addresses ----

namespace tv {
constexpr int32_t kSplitView = 39, kGrainRand = 90, kCurveEditor = 100, kPresetList = 124, kCollapse = 126;
constexpr int32_t kZoomList = 129, kSlots = 141, kSwatchFrame = 158, kHueBar = 67, kHueCaption = 240;
constexpr int32_t kDirection = 182, kFrameRand = 278, kFrameSeed = 279, kUndo = 294, kRedo = 295;
constexpr int32_t kMainTab = 310, kSideTab = 311, kOnStartUp = 322, kBackground = 323, kResetOption = 324;
constexpr int32_t kSidePosition = 325, kHelpBox = 326, kHelpCheck = 328, kMultiCpuOff = 329;
constexpr int32_t kListArrow = 331, kInstantPreview = 333, kLogSettings = 335, kNavigator = 337;
constexpr int32_t kLanguage = 338, kPreviewCheck = 339, kHandTool = 340, kEyedropper = 341, kCrossTool = 342;
constexpr int32_t kBrushTool = 343, kSplitTool = 344, kHardness = 345, kCategory = 349, kBrushSize = 350;
constexpr int32_t kCombine = 351, kMainPages = 352, kSelectPages = 353, kFx1Pages = 354, kMenuBar = 357;
constexpr int32_t kSelectLayout = 358, kSkin = 381, kReset = 84;
}  // namespace tv

// ---- the keyboard (event 18) ----

// A key of the table: its condition and what it does. The tests run top to bottom.
enum TvKeyCondition : int32_t {
  TvKeyAlways,       // no condition
  TvKeyCtrl,         // Ctrl held (result 0 without)
  TvKeyCtrlOrNone,   // Ctrl held, else nothing but result 1
};
struct TvShortcut {
  int32_t key;
  TvKeyCondition condition;
  int32_t control;  // the change event goes to it
  int32_t value;    // set first when not 0
};
extern const TvShortcut kTvShortcuts[];
extern const int32_t kTvShortcutCount;
// The bracket keys of the keyboard layout as VkKeyScanA gives them (the whole
// result: a character that needs a shift state matches no key code).
void TintvaneBracketKeys(int32_t* first, int32_t* second);
// Event 18 with the virtual key: the handler's result.
int32_t TintvaneKeyDown(int32_t key);

// ---- modes, layout and window events ----

// The mode seen at the last mode change (starts 0).
extern int32_t gTvPreviousMode;
// Change event of the mode combo 0: 1.
int32_t TintvaneModeChange();
// Side tab position 325 (event 3): the two tab blocks stacked one way or the other.
int32_t TintvaneSidePosition(int32_t previous);
// Set once a skin was applied since the program was loaded.
extern int32_t gTvSkinAppliedOnce;

// ---- coupling between the effect controls ----

// A combo's separator item is stepped over in the direction of travel; the
// value the combo lands on.
int32_t TintvaneSkipSeparator(int32_t combo, int32_t value, int32_t previous);
// Value (20) and change (3) events of the coupled controls; -1 for others.
int32_t TintvaneCouplingEvent(int32_t control, int32_t eventCode, int32_t previous);
// Every shown, hidden, moved or relabelled control as the current values say
// (after a settings row or a preset was applied).
void TintvaneApplyCoupling();
// Moves the four hue points of a row of array 19 by delta (wrapping into
// 0..255); a mouse at p within 6 of the new point 1 moves only points 0 and 1,
// within 6 of point 2 only points 2 and 3.
void TintvaneMoveHueRange(int32_t row, int32_t delta, int32_t p);
// The program's pseudo-random generator: state x 214013 + 2531011, bits 16 to 30.
void TintvaneRandomSeed(uint32_t seed);
int32_t TintvaneRandomNext();
// Shift+click on a tab button (event 37), after the framework reset the sheet.
void TintvaneTabReset();

// ---- presets, preview slots, undo and stored settings ----

// Change events of the preset list, the category selector, the collapse and
// expand buttons, the Photography combos and links, the preview slots, undo,
// redo, Reset, its options, On Start Up, OK and Cancel; -1 for others.
int32_t TintvaneSettingsEvent(int32_t control, int32_t previous);
// The text colour of a "More..." link the mouse leaves (event 10).
void TintvaneLinkLeft(int32_t control);
