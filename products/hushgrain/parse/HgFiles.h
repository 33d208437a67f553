// Hushgrain's settings texts as bytes: the preset and settings file (.hgp,
// "Hushgrain.ini": one set or all three) and the dialog settings file
// ("HGdialog.ini"). Portable: the caller reads the file and applies what a
// parser returns; a refused file changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hgparse {

constexpr char kHgpHeader[] = "Hushgrain1.0";
constexpr int32_t kHgpControls = 200;  // controls 0..199 of a preview set
constexpr int32_t kHgpSets = 3;

enum class HgpError { kNone, kEmpty, kHeader, kShort, kBadNumber, kBadSetCount, kBadSetIndex };
// A short English reason for a refused file.
const char* HgpErrorText(HgpError e);

struct HgpFile {
  int32_t setCount = 0;   // line 2
  int32_t setIndex = 0;   // line 3: the set that was current when written
  int32_t rows = 0;       // rows read: 3 for the settings file, else 1
  int32_t values[kHgpSets][kHgpControls] = {};
};

// True when path ends exactly with ".ini": the three-set settings file.
bool IsSettingsPath(std::string_view path);

// The header must name this product; every value line must hold a whole
// 32-bit number and the file must hold all the values of its form (a file cut
// short is refused rather than padded). A preset reads the first set of the
// file whatever its count says (a settings file renamed .hgp loads its set 0).
HgpError ParseHgp(std::string_view text, bool settingsFile, HgpFile* out);
// Header, set count, current set, then the current row (preset) or rows 0..2
// (settings file). rows points to three rows of at least 200 values.
std::string FormatHgp(const int32_t* const rows[kHgpSets], int32_t currentSet, bool settingsFile);

// "HGdialog.ini".
constexpr int32_t kHgDialogFirstControl = 200;
constexpr int32_t kHgDialogControls = 56;
constexpr size_t kHgOwnDefaultsMax = 511;
struct HgDialogIni {
  int32_t width = 0, height = 0, restoredWidth = 0, restoredHeight = 0;  // defaults in, read values out
  bool hasBlock = false;  // everything after the sizes was read
  int32_t tool = 0;       // 0..4
  std::string ownDefaults;  // empty for "None"
  int32_t limitWidth = 0, limitHeight = 0;  // 0, 0: no preview limit
  int32_t control[kHgDialogControls] = {};
};
// Sizes line by line (a line without a number keeps the default); the tool,
// the Own Defaults path, the preview limit and the control values only when
// every line of that block is well formed, so a cut file applies none of them.
void ParseHgDialogIni(std::string_view text, HgDialogIni* out);
std::string FormatHgDialogIni(const HgDialogIni& ini);

// Deletes the characters a file name cannot hold (" * / : < > ? \ |) in place.
void CleanFileName(std::string& text);

}  // namespace hgparse
