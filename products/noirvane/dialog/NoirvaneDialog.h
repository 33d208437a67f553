// Noirvane's dialog: the entry points it hands the framework, the controls
// other parts of the product address by name, the preset panel, the eyedropper
// page and the undo history.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

constexpr const char kNoirvaneTitle[] = "Noirvane 2.13";

// Controls addressed by name (the table holds them all).
constexpr int32_t kNvModeCombo = 0;
constexpr int32_t kNvMaskMethod = 1;
constexpr int32_t kNvPresetList = 124;
constexpr int32_t kNvCollapseButton = 126;
constexpr int32_t kNvZoomList = 129;
constexpr int32_t kNvPreviewSets = 141;
constexpr int32_t kNvFirstEasyCombo = 170;
constexpr int32_t kNvFirstEasyLink = 189;
constexpr int32_t kNvLastEasyLink = 200;
constexpr int32_t kNvUndoButton = 294;
constexpr int32_t kNvRedoButton = 295;
constexpr int32_t kNvMainTab = 310;
constexpr int32_t kNvSideTab = 311;
constexpr int32_t kNvPresetMenuButton = 313;
constexpr int32_t kNvHelpBox = 326;
constexpr int32_t kNvHelpUpdates = 328;
constexpr int32_t kNvMultiCpuOff = 329;
constexpr int32_t kNvSidePanelArrow = 331;
constexpr int32_t kNvLanguageCombo = 338;
constexpr int32_t kNvHandTool = 340;
constexpr int32_t kNvEyedropperTool = 341;
constexpr int32_t kNvCategoryFilter = 349;
constexpr int32_t kNvMainPages = 352;
constexpr int32_t kNvColorPages = 348;
constexpr int32_t kNvSelectPages = 353;
constexpr int32_t kNvFx1Pages = 354;
constexpr int32_t kNvFx2Pages = 355;
constexpr int32_t kNvMaskPages = 356;
constexpr int32_t kNvMenuBar = 357;
constexpr int32_t kNvChannelPages = 370;
constexpr int32_t kNvHostColorDialog = 375;
constexpr int32_t kNvStrokeMaskLevel = 378;
constexpr int32_t kNvSkinCombo = 381;
constexpr int32_t kNvPreviewColourBox = 323;
constexpr int32_t kNvCurveEditor = 100;
constexpr int32_t kNvTimingText = 315;

// Values 0 to 309 are the image settings that undo steps, settings rows and scripts carry.
constexpr int32_t kNvSettingControls = 310;

// Mode combo values.
enum NoirvaneMode : int32_t { NvEasyMode = 0, NvQuickEditMode = 1, NvPhotographyMode = 2, NvAdvancedMode = 3,
                              NvAdvancedPlusMode = 4 };

// ---- entry points ----

int32_t NoirvaneBuildControls(FilterContext* context);
// The dialog's start: the language texts of the chosen language (combo 338).
int32_t NoirvaneStartDialog(FilterContext* context);
// Events the dialog itself answers: the hover help, the language and skin combos, undo and redo.
int32_t NoirvaneHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previousValue);

// The menu bar 357: buttons without room for pictures and with a narrow
// padding; the preview-set tabs 141 with a narrow item padding; the width in dialog units that its buttons need; and (standalone
// build) the bar at that width, at least its table width of 130, with the
// preview-set tabs 141 moved right when the bar would reach under them.
void NoirvaneCompactMenuBar();
void NoirvaneCompactPreviewSetTabs();
int32_t NoirvaneMenuBarNeededWidth();
void NoirvaneFitMenuBar();
// The skin combo's choice (a look of the framework's 17) over the previous one.
void NoirvaneChooseSkin(int32_t skin, int32_t previous);
// The product's entry points for SetProductEntryPoints: the dialog's, the
// render pipeline's, and an after-render entry that records the undo step.
const ProductEntryPoints* NoirvaneEntryPoints();

// ---- lists and pictures filled from data ----

// Combos first .. first + 11 get the names of categories 3 to 14 as labels and
// their items; each keeps its selection (0 when it had none).
void NoirvaneFillCategoryLists(int32_t first);
// The category filter: "Show All", then the categories with their separators;
// the selection stays (at least 0).
void NoirvaneFillCategoryList(int32_t combo);
// The picture of the hand (340) or eyedropper (341) button: state 0 off, 1 on,
// 2 grey; variant 1 is the eyedropper of the toolbar.
void NoirvaneSetViewToolBitmaps(int32_t button, int32_t state, int32_t variant);

// ---- preset panel, eyedropper page and undo ----

// One entry per preset category: 1 = its group in the preset list is collapsed.
extern int32_t gNvPresetGroupStates[22];
// Set by undo and redo: the render that follows records no undo step.
extern int32_t gSkipUndoStep;

constexpr int32_t kNvNoRerenderMarker = 0xEEEE;
void NoirvaneToggleSidePanel(int32_t widen, int32_t marker);
void NoirvaneSavePresetGroupStates();
// The effect group that belongs to an eyedropper target of control 341.
int32_t NoirvaneEyedropperGroup(int32_t target);
void NoirvaneShowEyedropperGroup();
// Shows the page of an effect group: in Advanced mode its own page (tab 310,
// its sheet list and second sheet list, when select is 1); in Advanced+ mode
// its controls on page 1 of tab 310, one group at a time.
void NoirvaneShowEffectGroup(int32_t group, int32_t select);
// Every control that Advanced+ brought onto page 1 of tab 310 goes back to its
// home sheet and height.
void NoirvaneRestoreHomeLayout();
// The page of an effect group: tab 310's sheet, then up to two sheet lists and their sheets (-1 none).
struct NvGroupPage {
  int32_t tabSheet;
  int32_t pageControl, pageSheet;
  int32_t secondControl, secondSheet;
};
NvGroupPage NoirvaneEffectGroupPage(int32_t group);

// The undo history (array 60): row 0 what undo restores, row 1 the last render.
constexpr int32_t kNvUndoArray = 60;
constexpr int32_t kNvSettingsRowCells = 662;
constexpr int32_t kNvRowMarkerCell = 310;
void NoirvaneStoreSettingsRow(int32_t array, int32_t row);
// Applies a row; all = 0 keeps the view controls (split view, zoom, tabs). 0 when the row holds nothing.
int32_t NoirvaneApplySettingsRow(int32_t array, int32_t row, int32_t all);
int32_t NoirvaneRowStoredMark(int32_t array, int32_t row);
void NoirvaneResetUndo();

// The preview settings sets: one settings row per set, stored in "Noirvane.ini".
constexpr int32_t kNvPreviewSetArray = 8;
// Start-up (dialog and silent runs), snapshots and defaults: NoirvaneStartup.h.
void NoirvaneUndo();
void NoirvaneRedo();
// After a render: row 1 becomes row 0 and the current settings row 1.
void NoirvaneRecordUndoStep();
