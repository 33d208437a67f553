// Tonarch's preset and settings file (.trp: one preview set; "Tonarch.ini":
// all three) as bytes. Portable: the caller reads the file and applies what
// the parser returns; a refused file changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trparse {

constexpr char kTrpHeader[] = "Tonarch1.0";
constexpr int32_t kTrpRows = 257;  // rows 0..255 control values, row 256 the stored mark
constexpr int32_t kTrpSets = 3;
constexpr size_t kTrpOwnDefaultsMax = 254;

enum class TrpError { kNone, kEmpty, kHeader, kShort, kBadNumber, kBadSetIndex, kLongText };
// A short English reason for a refused file.
const char* TrpErrorText(TrpError e);

struct TrpFile {
  int32_t setCount = 0;  // line 2, not acted on: the layout follows the file's kind
  int32_t setIndex = 0;  // line 3: the current preview set, 0..2
  int32_t sets = 0;      // sets read: 3 for the settings file, else 1
  int32_t values[kTrpSets][kTrpRows] = {};
  std::string ownDefaults;  // the last line; empty when none was chosen
};

// True when the last four characters of path are exactly ".ini" (so "X.INI"
// is a preset).
bool IsSettingsPath(std::string_view path);

// The header must name this product; every value line must hold a whole
// 32-bit number and the file must hold every value of its kind (a file cut
// short is refused, not padded); the current set must be 0..2. The Own
// Defaults line may be missing (empty) but not longer than 254 characters.
TrpError ParseTrp(std::string_view text, bool settingsFile, TrpFile* out);
// Header, set count, current set, then the current set's rows (preset) or
// the rows of sets 0..2 (settings file), then the Own Defaults line.
// sets points to three rows of 257 values.
std::string FormatTrp(const int32_t* const sets[kTrpSets], int32_t currentSet, bool settingsFile,
                      std::string_view ownDefaults);

}  // namespace trparse
