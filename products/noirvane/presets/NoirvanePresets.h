// Noirvane's presets: the active rule of the effect groups, the group and full
// resets, the built-in preset table (data/presets.txt, generated into C++) and
// the preset files (.nvp written and read, .acv curves imported).
//
// A preset stores effect groups; a group's values are matched to controls by
// their position in the group's parameter list (kNvEffectGroups).
#pragma once

#include <cstdint>

constexpr int32_t kNvPresetCount = 689;
constexpr int32_t kNvPresetRowCells = 103;
constexpr int32_t kNvPresetKeep = -65535;  // a table value that leaves its control as it is
constexpr int32_t kNvCurveMax = 159;       // curve coordinates in presets, settings and the editor
constexpr int32_t kNvCurvePoints = 16;
constexpr int32_t kNvCurveCount = 7;

// Arrays of the per-colour tables and the curves.
// x = colour slot 0..8, y = column.
constexpr int32_t kNvHueRangeArray = 19;  // 9 x 7: hue range a, b, c, e, colour vector R, G, B
constexpr int32_t kNvSelectiveArray = 21; // 9 x 5: brightness, contrast, key, (unused), tolerance
constexpr int32_t kNvCurveArray = 70;     // 16 points x 2 coordinates x 7 curves

// Row layout: G (-1 a None row without settings), then G records of
// (group, value count n, n values); curve groups add point pairs, selective
// groups tolerances of array 21, the aging group effect point 0.
extern const int32_t kNvPresetTable[kNvPresetCount][kNvPresetRowCells];
// [0 English, 1 German], code page 1252.
extern const char* const kNvPresetNames[2][kNvPresetCount];
extern const int8_t kNvPresetCategory[kNvPresetCount];

// One flag per effect group: the active groups, and in the save dialog the groups to save.
extern int32_t gGroupActive[27];
// First row of each category, then the preset count.
extern int32_t gCategoryStart[23];
extern char gPresetName[256];
extern char gPresetFolder[256];

// ---- curves and per-colour tables --------------------------------------------

// Curves first .. min(last, 6) become the straight line (0, 0) - (159, 159).
void NoirvaneResetCurves(int32_t first, int32_t last);
// Rows 0 to 7 of array 19 from the hue-range defaults.
void NoirvaneResetHueRanges();
// Array 21 cleared with the tolerances at 50; the hue ranges reset.
void NoirvaneResetSelectiveTables();
// Reloads the hue-range defaults when a range of rows 0 to 6 has a zero-width edge.
void NoirvaneCheckHueRanges();
// Allocates the curve array and both per-colour tables when missing (start-up does it
// in the product; callers that run without it, such as tests, rely on this).
void NoirvaneEnsurePresetArrays();

// ---- groups and built-in presets ----------------------------------------------

// Fills gGroupActive; returns the number of active groups (group 0 always).
int32_t NoirvaneActiveGroups();
void NoirvaneResetGroup(int32_t group);
void NoirvaneResetAll(int32_t clearSelection);
// 1, or 0 for an index outside 0..688 (nothing changes).
int32_t NoirvaneApplyBuiltinPreset(int32_t preset, int32_t combine);
// Category 0..21 of a preset row; -1 outside the table.
int32_t NoirvaneCategoryOfPreset(int32_t preset);
// The current language's preset name; "" outside the table.
const char* NoirvanePresetName(int32_t preset);
// Chooses the language of the preset names and computes the category starts.
void NoirvaneLoadPresetTexts(int32_t german);

// ---- preset files ---------------------------------------------------------------

// Writes the groups whose gGroupActive flag is set; 1, or 0 when the file cannot be written
// (an existing file is then left as it was).
int32_t NoirvaneWritePresetFile(const char* path);
// Reads a .nvp or .acv file (by its extension, case-sensitive; anything else is
// read as .nvp; the legacy .nvx form is not read yet and answers 0). 1 when read; 0 when the file cannot be opened or is refused,
// and then no setting has changed. combine = 1 keeps the current settings.
int32_t NoirvaneReadPresetFile(const char* path, int32_t combine);

// The save-preset dialog over the main dialog: 1 Save (gPresetName and the checked
// groups' flags set), 0 Cancel. german = 1 shows it in German.
int32_t NoirvaneRunSavePresetDialog(int32_t german);
// Preselects the active groups, asks for name and groups and writes
// "<gPresetFolder>\<gPresetName>.nvp"; 1 when written.
int32_t NoirvaneSavePreset();

// ---- own preset files --------------------------------------------------------------

// Lists the preset files of a folder (names holding ".nvp", ".nvx" or ".acv";
// folders, unreadable files, names the code page cannot spell and paths of 512
// characters or more left out; at most kNvMaxOwnPresets) into string arrays 30
// (paths) and 31 (titles) and gOwnPresetCount. The number listed.
int32_t NoirvaneScanPresetFolderIn(const char* folder);
// The same for the preset folder.
int32_t NoirvaneScanPresetFolder();
// Path and title of own preset k; "" outside the list.
const char* NoirvaneOwnPresetPath(int32_t k);
const char* NoirvaneOwnPresetTitle(int32_t k);
// Reads own preset k; on success gPresetFolder and gPresetName name it, on
// failure the error box says so. 1 when read.
int32_t NoirvaneApplyOwnPreset(int32_t k, int32_t combine);
// Scans the preset folder again and shows the result in the preset list, with
// the own presets' thumbnails when the list shows thumbnails.
void NoirvaneRefreshOwnPresets();

// ---- file dialogs ----------------------------------------------------------------

// Asks for a preset or curves file and applies it (Combine 351 keeps the current
// settings); 1 when a preset was loaded. A refused file shows "Failed to open preset file.".
int32_t NoirvaneOpenPresetDialog();
// Asks for a name and folder, then saves as NoirvaneSavePreset does; 0.
int32_t NoirvaneSavePresetAsDialog();
// The folder the open and save-as dialogs start in next.
void NoirvaneSetPresetDialogFolders(const char* folder);
