// The framework's settings files as text: the dialog settings file, the
// settings store (three sets in a ".ini", one in a preset) and the skin file.
// Each parser reads bytes already in memory and touches no control, window or
// file: the caller applies what it returns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/parse/TextLines.h"

constexpr int32_t kStoreColumns = 662;
constexpr int32_t kStoreSets = 3;
constexpr int32_t kStoreCurveCount = 7;
constexpr int32_t kStoreCurvePoints = 16;
constexpr int32_t kDialogSettingControls = 90;  // controls N-90 .. N-1

namespace parse {

// What a dialog settings file holds. The sizes come in as the defaults and stay
// where their line holds no number; every has* flag says whether its line held
// a value the reader takes.
struct DialogSettingsValues {
  int32_t width = 0, height = 0, restoredWidth = 0, restoredHeight = 0;
  bool hasLineSix = false;
  int32_t lineSix = 0;
  bool hasPreset = false;
  std::string preset;  // "None" reads as no preset
  bool hasListTop = false;
  int32_t listTop = 0;
  bool hasControl[kDialogSettingControls] = {};
  int32_t control[kDialogSettingControls] = {};
  // One entry per check state the file's count and the caller's room allow.
  std::vector<bool> hasCheck;
  std::vector<int32_t> check;  // 0 or 1
};

// Line 6 is taken when it lies in 0..max(lineSixMax, 1); at most checkCount
// check states are read.
void ParseDialogSettings(std::string_view text, bool fullForm, int32_t lineSixMax, int32_t checkCount,
                         DialogSettingsValues* values);

// True when the text holds every line of the full form, with a number on each
// line that must hold one.
bool DialogSettingsComplete(std::string_view text);

// One set record into row (kStoreColumns values; columns the record does not
// hold keep what row held); false for a record cut short or damaged.
bool ParseStoreRecord(TextLines& lines, int32_t* row);

// A whole store: a header line, a line skipped, the selected set, then
// rowCount records into rows (rowCount x kStoreColumns, holding the values to
// keep). A three-set store's selector must name a set. False refuses the file;
// rows are then partly overwritten and must be thrown away.
bool ParseSettingsStore(std::string_view text, bool threeSets, int32_t rowCount, int32_t* selector, int32_t* rows);

// The skin file: "Skin1.0" or "Skin1.1", the skin, the background colour.
struct SkinFileValues {
  bool hasSkin = false;
  int32_t skin = 0;
  bool hasColour = false;
  int32_t colour = -1;
};
// False when the text is no skin file (the defaults stay). A skin of a
// "Skin1.0" file from 6 up moves one place, past the skin added after it.
bool ParseSkinFile(std::string_view text, int32_t skinCount, SkinFileValues* values);

}  // namespace parse
