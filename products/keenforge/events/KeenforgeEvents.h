// Keenforge's event handling: the dispatcher (KeenforgeHandleEvent, declared
// with the entry points), the keyboard table, the preview tools and the sample
// rectangle, zoom steps, split-view strips, preferences, skins, languages, the
// manual, the skinned title bar and the settings files written at closing; and
// the product commands (event 25) that the keys and menus fire.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

// ---- the keyboard (event 18) ----

enum KfKeyCondition : int32_t {
  KfKeyPlain,      // no condition
  KfKeyCtrl,       // Ctrl held; without it the key does nothing (result 0)
  KfKeyOverPreview // the mouse is over the preview; else result 0
};
enum KfKeyAction : int32_t {
  KfKeyFireChange,  // event 3 on the control
  KfKeyCommand,     // product command, then a render
};
struct KfShortcut {
  int32_t key;
  KfKeyCondition condition;
  KfKeyAction action;
  int32_t target;  // control or command
};
extern const KfShortcut kKfShortcuts[];
extern const int32_t kKfShortcutCount;
int32_t KeenforgeKeyDown(int32_t key);

// ---- state between events ----

// Drag states of persistent integer 2.
constexpr int32_t kKfDragIdle = 0, kKfDragSample = 100, kKfDragStrip = 89;
// Cursor ids of the preview tools and the split-view choice.
constexpr int32_t kKfCursorHand = 103, kKfCursorEyedropper = 105, kKfCursorStrip = 106, kKfCursorSample = 110;
// Written by the render after each completed preview pass (persistent double 16).
constexpr double kKfRenderDone = 1234.0;

// Set by a change of a preference; Cancel then writes the settings file too.
extern int32_t gKfPreferencesChanged;
// The arrow button whose menu is open (0 none); event 36 applies its items.
extern int32_t gKfOpenMenu;
// The control whose help the help box shows (-1 its own text).
extern int32_t gKfHelpSource;

// The sample rectangle in full-image pixels (persistent doubles 0, 10, 1, 11).
struct KfSampleRect {
  int32_t x0, y0, x1, y1;
};
KfSampleRect KeenforgeSampleRect();
void KeenforgeSetSampleRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The zoom list entry (87) of a zoom (reduction, magnification).
int32_t KeenforgeZoomEntry(int32_t reduction, int32_t magnification);
// The entry the "+" (86) or "-" (88) button steps to from `entry`, with the modifiers held.
int32_t KeenforgeZoomStep(int32_t entry, int32_t button, bool shift, bool ctrl);
// Which of the five strips of a split view a position falls in: start and end of
// the render area along the strip axis; vertical views use (end - start) / 5,
// horizontal ones (end - start) / 5 + 1.
int32_t KeenforgeSplitStrip(int32_t position, int32_t start, int32_t end, bool horizontal);
// The new "Sharpen" value for a strip (0, half, unchanged, 3/2, double).
int32_t KeenforgeStripAmount(int32_t strip, int32_t value);

// The settings files of the dialog's close: "Keenforge2.ini" and "KFdialog.ini"
// in the user's product folder; 1 when written.
int32_t KeenforgeWriteSettingsFile();
int32_t KeenforgeWriteDialogSettings();
// The Cloak Mode marker file's path (the user's product folder).
int32_t KeenforgeCloakMarkerPath(char* out);

// ---- product commands (event 25) ----

// control = command, previous = argument; the handler's result.
int32_t KeenforgeProductCommand(FilterContext* context, int32_t command, int32_t argument);
// Runs the automatic rules (sharpness, surface, radius, print size).
void KeenforgeRunAutoRules();
// The menus' commands (96, 98, 163, 165, 166, 169); 0 for others.
int32_t KeenforgeMenuCommand(FilterContext* context, int32_t command, int32_t item);

// ---- the Auto sheet ----

// A combo on a separator entry moves on (back when it came from the entry after); the value it lands on.
int32_t KeenforgeSeparatorRule(int32_t combo, int32_t previous);
// Change events of the method, workflow, output and Auto choices; -1 when not theirs.
int32_t KeenforgeAutoSheetChange(int32_t control, int32_t previous);
// Double clicks on labels (event 4): the handler's result.
int32_t KeenforgeDoubleClick(int32_t control);
// A slider changed by hand (event 20) switches its automatic choice off; 0.
int32_t KeenforgeManualOverride(int32_t control);
