// Lumacraft's event handling, shared between the dispatcher (events.cpp), the
// preview tools and light spots (preview_tools.cpp) and the spot menu
// (spots_menu.cpp): the state the handler keeps between events and the
// operations the keys, menus and commands reach.
#pragma once

#include "framework/Framework.h"
#include "products/lumacraft/dialog/LumacraftFiles.h"

#include <cstdint>

// Persistent values of the FilterContext's product area that the handler keeps.
enum LumacraftHandlerState : int32_t {
  kLcSelectedBox = 1,   // integer: 1 colour box 36, 2 colour box 56
  kLcCursorId = 6,      // integer: the preview's cursor
  kLcRestoredWidth = 17, kLcRestoredHeight = 18,  // doubles
  kLcLastOpened = 1, kLcLastSaved = 2, kLcImagePathText = 3, kLcOwnDefaults = 6, kLcHelpText = 7,
  kLcFilePath = 8,      // texts
};
constexpr int32_t kLcRunning = 1111;
constexpr int32_t kLcFocusDrag = 101;

// The preview's cursors.
enum LumacraftCursor : int32_t {
  kLcCursorHand = 103,
  kLcCursorEyedropper = 105,
  kLcCursorOtherSpot = 106,
  kLcCursorSplitVertical = 107,
  kLcCursorSplitHorizontal = 108,
  kLcCursorCross = 110,
  kLcCursorArrow = 32512,
};

// More product commands.
enum LumacraftMoreCommands : int32_t {
  kLcCommandWriteSettings = 2,
  kLcCommandReadSettings = 3,
  kLcCommandSelectSpot = 5,
  kLcCommandDeleteSpot = 6,
  kLcCommandReset = 8,
  kLcCommandLog = 9,
};

extern int32_t gLumacraftFocusBeforePreview;

inline int32_t* LcInts() { return gContext.product.integers; }
inline double* LcReals() { return gContext.product.reals; }
inline bool LcSpotMode(int32_t m) { return m == 2 || m == 6; }
inline bool LcColourMode(int32_t m) { return m >= 8 && m <= 10; }
// Control action 3 (re-render) and 1, "renders".
int32_t LumacraftRenderNow();

// ---- the preview tools and the spots ----

// Event 3 on the tool buttons 199 to 202; the handler's result.
int32_t LumacraftChooseTool(int32_t button);
// Events 9 to 13 on the preview; -1 when not theirs.
int32_t LumacraftPreviewEvent(int32_t eventCode);
// An arrow key in a spot mode with the preview focused; 1.
int32_t LumacraftArrowKey(int32_t key);
// Product commands 5 and 6.
int32_t LumacraftSelectSpot(int32_t index);
int32_t LumacraftDeleteSpot();
// The spot menu of control 17 (spot modes); 1.
int32_t LumacraftSpotMenu();
// Number of spots (rows of array 11), 0 without the array.
int32_t LumacraftSpotCount();
// Resizes array 11 to `rows` rows, the existing rows kept; 1 when done.
int32_t LumacraftResizeSpots(int32_t rows);
// Writes columns 2-7 of the current spot from controls 60-65 (100 in mode 2 for column 7).
void LumacraftStoreSpotControls();
// Writes the colour table column of the colour control 74 shows from controls 73, 70, 71, 76.
void LumacraftStoreColourControls(int32_t colour);
// Shows a colour's column in controls 73, 70, 71, 76.
void LumacraftShowColourControls(int32_t colour);
// Frames colour box 36 (1), 56 (2) or neither (0).
void LumacraftFrameColourBox(int32_t which);
// Sets a colour box's background and value.
void LumacraftSetColourBox(int32_t box, int32_t r, int32_t g, int32_t b);
// The mask colour (0 Red .. 5 Yellow) of a hue 0..255.
int32_t LumacraftHueColour(int32_t hue);
// The spot hit by a preview position (first in row order), -1 for none.
int32_t LumacraftSpotAt(int32_t x, int32_t y, int32_t factor);
// The preview's reduction factor (at least 1).
int32_t LumacraftFactor();

// ---- the menus and the reset ----

constexpr int32_t kLcResetButton = 82;
int32_t LumacraftTopMenu();
int32_t LumacraftResetMenu();
// Reset (control 82) by the entry of the reset menu; 0, so that the button renders.
int32_t LumacraftReset();
// The help box's text for a control (event 9).
void LumacraftShowHelpFor(int32_t control);

// ---- the mode layout and defaults ----

// Command 8: reset group (0 all); 1.
int32_t LumacraftResetDefaults(int32_t group);
