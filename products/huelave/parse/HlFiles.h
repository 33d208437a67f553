// Huelave's settings texts as bytes: the preset format (.hvp, also the
// settings file "Huelave.ini" and the logged settings) and the measured levels
// that a recorded action carries as its text parameter. Portable: the caller
// reads the file and applies what a parser returns; a refused file changes
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace hlparse {

constexpr char kHvpHeader[] = "Huelave2.03";
constexpr int32_t kHvpControls = 120;  // controls 0..119
constexpr size_t kHvpPathMax = 511;    // the own-defaults line (a 512-byte text slot)
constexpr int32_t kHvpLargestSampleMode = 7;

enum class HvpError { kNone, kEmpty, kHeader, kShort, kBadNumber, kBadColour, kBadSampleMode };
// A short English reason for a refused file.
const char* HvpErrorText(HvpError e);

struct HvpFile {
  bool current = false;    // the header sorts after "Huelave2.03" (else an older file)
  int32_t sampleMode = 0;  // line 2; negative: keep the control's value
  int32_t source[3] = {128, 128, 128};
  int32_t target[3] = {128, 128, 128};
  bool hasValues = false;  // false: the file ended after the colours (line 8 or 9)
  int32_t values[kHvpControls] = {};
  bool hasLastLine = false;
  std::string lastLine;  // the own-defaults path, at most kHvpPathMax characters
};

// The header must name this product ("Huelave" and a version); the colours
// must be bytes and the sample mode at most 7. A file may end after its
// colours (it then sets only the sample mode and the colours), but a file cut
// inside the 120 control values is refused rather than half applied.
HvpError ParseHvp(std::string_view text, HvpFile* out);
// The current form: header, sample mode, source and target bytes, 1, the 120
// values, the own-defaults path (one line, cut to kHvpPathMax).
std::string FormatHvp(int32_t sampleMode, const int32_t source[3], const int32_t target[3],
                      const int32_t values[kHvpControls], std::string_view ownDefaults);

// True when path ends exactly with ".ini" (lower case): the settings file.
bool IsSettingsPath(std::string_view path);

// "HVdialog.ini" (the shared dialog settings file) stores the current tool on
// line 6; the shared reader knows three tools, Huelave four (3: split view).
// False when the line is missing or holds no tool 0..3.
bool ParseDialogTool(std::string_view text, int32_t* tool);

// The script text row: a length byte, the text, a zero, in rowSize bytes.
// The text is "high, low, amount" with the levels on the 16-bit scale.
constexpr size_t kScriptRowBytes = 256;
constexpr int32_t kScriptLevelMax = 32768 * 2;  // levels beyond the 16-bit scale are damage
// Fields read (0..3) into out; missing fields are left alone. A text whose
// fields are not plain decimal numbers, or whose levels lie outside
// 0..kScriptLevelMax, is refused whole: -1, out unchanged.
int32_t ParseScriptText(const uint8_t* row, size_t rowSize, int32_t out[3]);
// Fills a zeroed row with "%d, %d, %d" and its length byte; false when it does not fit.
bool FormatScriptText(int32_t high, int32_t low, int32_t amount, uint8_t* row, size_t rowSize);

}  // namespace hlparse
