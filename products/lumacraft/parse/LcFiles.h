// Lumacraft's settings texts as bytes: the preset and settings file (.lcp,
// "Lumacraft.ini", the log files; the current and the legacy layout) and the
// tool line of "LCdialog.ini". Portable: the caller reads the file and
// applies what a parser returns; a refused file changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lcparse {

constexpr char kLcpHeader[] = "Lumacraft1.01";
constexpr char kLcpLegacyHeader[] = "Lumacraft1.0";
constexpr int32_t kLcpControls = 256;
constexpr int32_t kLcpSpotColumns = 8;
constexpr int32_t kLcpColourCells = 24;  // 6 colours x 4 rows
// More spots than anyone places by hand; a count above it is a damaged file.
constexpr int32_t kLcpMaxSpots = 10000;
constexpr size_t kLcpTextMax = 253;     // the "Own Defaults" line
constexpr size_t kLcpHeaderMax = 253;

enum class LcpError { kNone, kEmpty, kShort, kBadNumber, kBadSpotCount };
// A short English reason for a refused file.
const char* LcpErrorText(LcpError e);

// The modes whose files carry the spot block and the colour block.
inline bool IsSpotMode(int32_t mode) { return mode == 2 || mode == 6; }
inline bool IsColourMode(int32_t mode) { return mode == 8 || mode == 9 || mode == 10; }

struct LcpFile {
  bool legacy = false;
  int32_t values[kLcpControls] = {};
  bool hasSpots = false;
  std::vector<int32_t> spots;  // 8 per spot, as stored in the file
  bool hasColours = false;
  int32_t colours[kLcpColourCells] = {};
  bool hasText = false;  // the last line, the "Own Defaults" path
  std::string text;
  int32_t SpotCount() const { return int32_t(spots.size() / kLcpSpotColumns); }
};

// The whole file. Which block follows the values is decided by the mode the
// file was written in (its control 0), so a file always reads as it was
// written. Every value line must hold a whole 32-bit number and the file must
// hold every value its mode asks for; the spot count lies in 1..kLcpMaxSpots.
LcpError ParseLcp(std::string_view text, LcpFile* out);
// Header, the 256 values, the block of values[0]'s mode, the text line.
// spots holds 8 values per spot (already relative to the image).
std::string FormatLcp(const int32_t values[kLcpControls], const std::vector<int32_t>& spots,
                      const int32_t colours[kLcpColourCells], std::string_view text);

// Spot positions relative to the image: 10000 is the smaller image side
// (1000 stands in for a side below 1). 64-bit arithmetic, truncating toward
// zero, clamped to 32 bits.
int32_t PositionToFile(int32_t pixels, int64_t minSide);
int32_t PositionFromFile(int32_t relative, int64_t minSide);
// The legacy layout's spot size (control 60, spot column 2) in pixels.
int32_t LegacySizeFromFile(int32_t pixels, int64_t minSide);

// True when path ends exactly with ".ini" (the settings file's form).
bool IsSettingsPath(std::string_view path);

// "LCdialog.ini": the tool of line 6 (0 hand, 1 cross, 2 eyedropper, 3 split
// view), taken only when the file holds its whole block (lines 6 to 62);
// false leaves *tool alone.
bool ParseDialogTool(std::string_view text, int32_t* tool);

}  // namespace lcparse
