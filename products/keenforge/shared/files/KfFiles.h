// Keenforge's settings texts as bytes: the preset and settings file (.kfp,
// "Keenforge2.ini"; the current form and the version-1 presets) and the dialog
// settings file ("KFdialog.ini", whose header the caller names). Portable: the
// caller reads the file and applies what a parser returns; a refused file
// changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kfparse {

constexpr char kKfpHeader[] = "Keenforge2.0";
constexpr int32_t kKfpControls = 240;    // cells 0..239 of a preview set
constexpr int32_t kKfpV1Controls = 118;  // controls 0..117
constexpr int32_t kKfpSets = 3;
constexpr size_t kKfpTextMax = 254;      // the "Own Defaults" line

enum class KfpError { kNone, kEmpty, kShort, kBadNumber, kBadSetCount, kBadSetIndex };
// A short English reason for a refused file.
const char* KfpErrorText(KfpError e);

struct KfpFile {
  bool version1 = false;
  int32_t setCount = 0;
  int32_t setIndex = 0;
  int32_t rows = 0;        // rows of values: 3 for the settings file, else 1
  int32_t valueCount = 0;  // per row: 240, or 118 for a version-1 file
  int32_t values[kKfpSets][kKfpControls] = {};
  bool hasText = false;  // the settings file's last line
  std::string text;
};

// The whole file: every value line must hold a whole 32-bit number and the
// file must hold all of them; settingsFile reads the three-set form.
KfpError ParseKfp(std::string_view text, bool settingsFile, KfpFile* out);
// The current form: header, set count, current set, the values of the current
// row (preset) or of rows 0..2 (settings file), then text and a line feed.
// rows points to three rows of at least 240 values.
std::string FormatKfp(const int32_t* const rows[kKfpSets], int32_t currentSet, bool settingsFile,
                      std::string_view text);

// "KFdialog.ini": header, client width and height, restored width and height,
// in the full form the tool and the values of controls 200..255.
constexpr int32_t kKfDialogFirstControl = 200;
constexpr int32_t kKfDialogControls = 56;
struct KfDialogIni {
  int32_t width = 0, height = 0, restoredWidth = 0, restoredHeight = 0;  // defaults in, read values out
  bool hasBlock = false;  // the tool and all 56 values were read
  int32_t tool = 0;
  int32_t control[kKfDialogControls] = {};
};
// Sizes line by line (a line without a number keeps the default); the tool
// and the control values only when every line of the block holds a number
// (the tool 0..2), so a cut file applies none of them.
void ParseKfDialogIni(std::string_view text, bool fullForm, KfDialogIni* out);
std::string FormatKfDialogIni(std::string_view header, int32_t width, int32_t height, int32_t restoredWidth,
                              int32_t restoredHeight, bool fullForm, int32_t tool,
                              const int32_t control[kKfDialogControls]);

// The Cloak Mode marker ("cloakkf.ini"): one line "%d\n"; 111111 means on.
constexpr int32_t kCloakOn = 111111;
// The marker's value; false for a text whose first line holds no whole number.
bool ParseCloakMarker(std::string_view text, int32_t* value);
std::string FormatCloakMarker(int32_t value);

// True when path ends exactly with ".ini" (the settings file's form).
bool IsSettingsPath(std::string_view path);

}  // namespace kfparse
