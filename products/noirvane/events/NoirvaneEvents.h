// Noirvane's event rules: which controls a value shows, hides, relabels, moves
// or links, kept as tables so that the start of the dialog and every change
// apply the same rules.
#pragma once

#include <string>

#include <cstdint>
#include <initializer_list>

#include <windows.h>

// Values of a driving control as a bit set: bit v set = the rule holds at value v.
constexpr uint32_t NvValues(std::initializer_list<int32_t> values) {
  uint32_t bits = 0;
  for (int32_t v : values) bits |= 1u << v;
  return bits;
}

// A control is shown while its driver's value is in values (and, when second
// is not -1, the second driver's value is in secondValues); hidden otherwise.
struct NvShowRule {
  int32_t control;
  int32_t driver;
  uint32_t values;
  int32_t second;
  uint32_t secondValues;
};
// A slider's label (its text) is short text `text` while the same conditions hold.
struct NvLabelRule {
  int32_t control;
  int32_t driver;
  uint32_t values;
  int32_t second;
  uint32_t secondValues;
  int32_t text;
};
// Link box, first and second slider.
struct NvLinkPair {
  int32_t box, first, second;
};

extern const NvShowRule kNvShowRules[];
extern const int32_t kNvShowRuleCount;
extern const NvLabelRule kNvLabelRules[];
extern const int32_t kNvLabelRuleCount;
extern const NvLinkPair kNvLinkPairs[6];

// The per-colour table (numbered array 21): nine slots by five columns.
constexpr int32_t kNvColourTable = 21;
constexpr int32_t kNvColourSlot = 158;

// Whether the rules show ctl under the current values; -1 when no rule governs it.
int32_t NoirvaneRuleShown(int32_t ctl);
// Applies every rule that depends on driver (-1: all rules, at the start).
void NoirvaneApplyDependencies(int32_t driver);
// The separator rows of the combos 270, 208 and 1: the row a value lands on.
int32_t NoirvaneSkipSeparatorRow(int32_t combo, int32_t value, int32_t previous);
// The rules of value and change events; -1 when no rule matched, else the
// handler's result (1 consumed, 0 the control's action follows).
int32_t NoirvaneDependencyEvent(int32_t control, int32_t eventCode, int32_t previousValue);

// Every event before the dialog's own reactions; -1 when no rule matched, else
// the handler's result.
int32_t NoirvaneEventRules(int32_t control, int32_t eventCode, int32_t previousValue);

// ---- the mode combo ----

// The mode before the last mode change (0 at the dialog's start), and how many
// mode changes ran since then.
extern int32_t gPreviousMode;
extern int32_t gModeChanges;
// Change event of combo 0: the controls, sheets and texts of the new mode; 1.
int32_t NoirvaneModeChange();

// Change events of the Reset button 84, the reset menu 324 and "On Start Up"
// 322; -1 for other controls.
int32_t NoirvaneResetEvent(int32_t control);

// ---- shortcuts and preview tools ----

// 0 hand, 1 eyedropper, 2 cross, 3 brush, 4 split line; the button is 340 + tool.
extern int32_t gCurrentTool;
// The id of the cursor the preview shows for the tool: 103 hand, 105 eyedropper, 106 brush,
// 107 and 108 split line, 110 cross.
extern int32_t gToolCursorId;
// Marker of the previous value: the tool was chosen by a shortcut, its menu stays closed.
constexpr int32_t kNvNoMenuMarker = 0x123456;

// A key that raises a change event of a control (with Ctrl when needsCtrl),
// after setting the control to value when value is not 0.
struct NvShortcut {
  int32_t key;
  int32_t needsCtrl;
  int32_t value;
  int32_t control;
};
extern const NvShortcut kNvShortcuts[];
extern const int32_t kNvShortcutCount;
const NvShortcut* NoirvaneFindShortcut(int32_t key, bool ctrl);
// The virtual keys that make the brush smaller and larger on this keyboard layout.
void NoirvaneSizeKeys(int32_t* decrease, int32_t* increase);
// Event 18: the handler's result.
int32_t NoirvaneShortcutKey(int32_t key);
// Change events of the tool buttons, the shortcut buttons and the split combo; -1 for other controls.
int32_t NoirvaneToolEvent(int32_t control, int32_t previousValue);
// The brush tool's circle cursor lives until the dialog closes.
void NoirvaneReleaseBrushCursor();

// ---- the mouse on the preview, the curve editor, the hue bar and the navigator ----

// The curve the curve editor shows (0 to 6) and its selected point (-1 none).
extern int32_t gCurrentCurve;
extern int32_t gSelectedCurvePoint;

// What a drag on the preview carries from button down to button up.
struct NvToolDrag {
  int32_t eyedropper;            // an eyedropper drag is under way
  int32_t startX, startY;        // where it started, preview image coordinates
  int32_t target;                // the dragged control, or the curve point for curve targets; -1 none
  int32_t startValue;            // its value at the start
  int32_t cross;                 // a cross point is being dragged
  struct { int32_t x, y; } strokeLast;  // last stroke position, full-size pixels
  int32_t brushHintShown;        // the hint of a brush click without effect was shown once
  int32_t hueGrab;               // last mouse position on the hue bar, hue units
};
extern NvToolDrag gNvDrag;
// An eyedropper click at x on curve (0 to 6): the point within 11 of x, else a
// new point on the diagonal (none on a full curve); the point to drag (-1 none)
// and its value at the start.
void NoirvanePickCurvePoint(int32_t curve, int32_t x, int32_t* target, int32_t* startValue);

// Folds the painted stroke (array 91) into the brush mask (array 90) on the worker pool.
void NoirvaneCommitStroke();
// Mouse and owner-draw events of the preview, the hue bar 67, the curve editor
// 100 and the navigator 337; -1 for other events.
int32_t NoirvaneMouseEvent(int32_t control, int32_t eventCode);
// The side panel: the side tab's pages, the histogram options and the histogram
// box's owner-draw event; -1 for other events.
int32_t NoirvaneSidePanelEvent(int32_t control, int32_t eventCode);
// The histogram box on the main tab's colour, drawn from the counts in array 5.
void NoirvaneDrawHistogramBox();
// The navigator: its thumbnail made when missing, then drawn.
void NoirvaneShowNavigator();
// Rebuilds the brush tool's circle cursor for the brush size and zoom, and shows it.
void NoirvaneBrushCursor();
// Double clicks on the tool buttons, the zoom controls, Multi, the brush size
// and Apply; -1 for other events.
int32_t NoirvaneViewEvent(int32_t control, int32_t eventCode, int32_t previousValue);

// ---- menus and commands ----

// The menus of the menu bar 357, the context menus, the preview colour, the
// colour boxes, the preview settings sets, the manual and the preferences; -1
// for other events.
int32_t NoirvaneMenuEvent(int32_t control, int32_t eventCode, int32_t previousValue);
// The web page of the Help menu's "Product Page...": the product's setting
// (registry value "ProductPage" under its key, an http or https address), else
// the maker's page for Noirvane.
std::string NoirvaneProductPage();
// The effect group of a Show menu id (ids count over the menu's separators); -1 none.
int32_t NoirvaneShowMenuGroup(int32_t id);
// A popup menu below a control (x + 2, y + height + 2 in dialog units); the chosen id, 0 none.
int32_t NoirvaneMenuBelow(int32_t control, HMENU menu);
