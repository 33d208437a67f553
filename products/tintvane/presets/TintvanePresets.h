// Tintvane's presets: the preset files (.tnp written and read, .acv curves
// imported) and the 619 built-in presets (data/presets.csv, generated into
// C++) with the Photography-mode lists that offer them.
//
// A preset stores effect groups; a group's values go to the controls of the
// group's list in order (kTvEffectGroups), the rest are curve points (groups
// 0..6) or tolerances (groups 7..10).
#pragma once

#include <cstdint>

constexpr int32_t kTvPresetRows = 619;
constexpr int32_t kTvPresetCells = 103;
constexpr int32_t kTvPresetKeep = -65535;  // a table value that leaves its control as it is
constexpr int32_t kTvMaskCategory = 21;    // its presets are laid over the current settings

// Row form: G (-1 a row without a preset), then G entries (group, n, n values).
extern const int32_t kTvPresetTable[kTvPresetRows][kTvPresetCells];

// Writes the groups whose gGroupActive flag is set (the callers fill the flags);
// 1, or 0 when the file cannot be written (an existing file is then left as it was).
int32_t TintvaneWritePresetFile(const char* path);
// Reads a preset file, or a curves file when the path ends in ".acv" (lower
// case). keepOthers 0 resets every control first (not while thumbnails render).
// 1 when read; 0 when the file cannot be opened or is refused, and then no
// setting has changed.
int32_t TintvaneReadPresetFile(const char* path, int32_t keepOthers);
// Applies built-in preset row (0..618); 0 for a row outside the table. Mask
// presets always keep the other settings.
int32_t TintvaneApplyBuiltinPreset(int32_t row, int32_t keepOthers);
// A colour of the Color Grad list (0 "None", -1 the current preset kept) with a
// direction of the direction list (-1 none); 1.
int32_t TintvaneApplyListPreset(int32_t colour, int32_t direction);
// The groups built-in row preset sets, in row order, at most max of them; their
// count (0 for a row outside the table).
int32_t TintvanePresetRowGroups(int32_t preset, int32_t* groups, int32_t max);
// The twelve Photography-mode lists from first (categories 3 to 14) and the
// direction list; each keeps its selection.
void TintvaneFillCategoryLists(int32_t first, int32_t directions);

// The event handling's reactions to the preset list 124 and the category
// selector 349 (event 3), in the handler's settings code. A chosen row applies its built-in preset, or its own
// preset file (list row n is file n - 1; a refused file shows short text 157),
// combined when Ctrl is held, combine is 1 or the Combine box 351 is on;
// result 1 without a chosen row, else 0.
int32_t TintvanePresetListChosen(int32_t combine);
// Steps over the separator items, fills the list with the chosen category's
// presets, enables the collapse button 126 only for "Show All"; result 1.
int32_t TintvaneCategoryChosen(int32_t previous);
