/*
 * Reads and writes the settings texts one number per line, and converts spot positions and sizes
 * between pixels and image-relative units. The parsers pull lines from a reader that moves on with
 * each call, so the order of reads is the file layout, and FormatLcp has to write in the same
 * order. The first bad line ends a parse, and results reach the caller only after the last check.
 */
#include "products/lumacraft/parse/LcFiles.h"

#include <algorithm>

#include "framework/parse/TextLines.h"

namespace lcparse {

namespace {

// Tells a missing line (kShort) from one that is there but holds no number (kBadNumber); an empty
// line is the latter.
LcpError NextNumber(parse::TextLines& lines, int32_t* out) {
  std::string line;
  if (!lines.Next(line)) return LcpError::kShort;
  return parse::ParseWholeNumber(line, out) ? LcpError::kNone : LcpError::kBadNumber;
}

void Put(std::string& out, int32_t v) {
  out += std::to_string(v);
  out += '\n';
}

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

const char* LcpErrorText(LcpError e) {
  switch (e) {
    case LcpError::kNone: return "no error";
    case LcpError::kEmpty: return "the file is empty";
    case LcpError::kShort: return "the file ends before its last value";
    case LcpError::kBadNumber: return "a value line holds no whole 32-bit number";
    case LcpError::kBadSpotCount: return "the number of light spots is not one the file can hold";
  }
  return "unknown error";
}

// The length test comes first because the subtraction would wrap for shorter paths and substr
// would throw.
bool IsSettingsPath(std::string_view path) { return path.size() >= 4 && path.substr(path.size() - 4) == ".ini"; }

LcpError ParseLcp(std::string_view text, LcpFile* out) {
  LcpFile f;
  parse::TextLines lines(text);
  std::string first;
  if (!lines.Next(first)) return LcpError::kEmpty;
  // Compares the whole line, since the current header also begins with the legacy one. Any other
  // header is read as the current layout.
  f.legacy = first.substr(0, kLcpHeaderMax) == kLcpLegacyHeader;
  LcpError e;
  for (int32_t i = 0; i < kLcpControls; ++i)
    if ((e = NextNumber(lines, &f.values[i])) != LcpError::kNone) return e;
  const int32_t mode = f.values[0];
  if (IsSpotMode(mode)) {
    int32_t n = 0;
    if ((e = NextNumber(lines, &n)) != LcpError::kNone) return e;
    // Checked before the resize, so a damaged count can't request a huge buffer.
    if (n < 1 || n > kLcpMaxSpots) return LcpError::kBadSpotCount;
    f.hasSpots = true;
    f.spots.resize(size_t(n) * kLcpSpotColumns);
    for (int32_t& v : f.spots)
      if ((e = NextNumber(lines, &v)) != LcpError::kNone) return e;
  } else if (IsColourMode(mode)) {
    f.hasColours = true;
    for (int32_t& v : f.colours)
      if ((e = NextNumber(lines, &v)) != LcpError::kNone) return e;
  }
  std::string last;
  if (lines.Next(last)) {
    f.hasText = true;
    f.text = last.substr(0, kLcpTextMax);
  }
  *out = std::move(f);
  return LcpError::kNone;
}

std::string FormatLcp(const int32_t values[kLcpControls], const std::vector<int32_t>& spots,
                      const int32_t colours[kLcpColourCells], std::string_view text) {
  std::string out = kLcpHeader;
  out += '\n';
  for (int32_t i = 0; i < kLcpControls; ++i) Put(out, values[i]);
  if (IsSpotMode(values[0])) {
    // A partial last spot is dropped: 19 values give a count of 2. ParseLcp refuses a count of 0,
    // so spot modes need at least one spot.
    const size_t n = spots.size() / kLcpSpotColumns;
    Put(out, int32_t(n));
    for (size_t i = 0; i < n * kLcpSpotColumns; ++i) Put(out, spots[i]);
  } else if (IsColourMode(values[0])) {
    // colours is read only here and may be null in other modes.
    for (int32_t i = 0; i < kLcpColourCells; ++i) Put(out, colours[i]);
  }
  // A line break in the path would end the line early and shift the next read.
  const size_t cut = text.find_first_of("\r\n");
  out += text.substr(0, cut);
  out += '\n';
  return out;
}

int32_t PositionToFile(int32_t pixels, int64_t minSide) {
  return Clamp32(int64_t(pixels) * 10000 / (minSide < 1 ? 1000 : minSide));
}

int32_t PositionFromFile(int32_t relative, int64_t minSide) {
  return Clamp32(int64_t(relative) * (minSide < 1 ? 1000 : minSide) / 10000);
}

int32_t LegacySizeFromFile(int32_t pixels, int64_t minSide) {
  return Clamp32(minSide < 1 ? int64_t(pixels) * 10 : int64_t(pixels) * 10000 / minSide);
}

bool ParseDialogTool(std::string_view text, int32_t* tool) {
  parse::TextLines lines(text);
  lines.Skip(5);
  int32_t t = 0, v = 0;
  if (NextNumber(lines, &t) != LcpError::kNone || t < 0 || t > 3) return false;
  for (int32_t i = 0; i < 56; ++i)
    if (NextNumber(lines, &v) != LcpError::kNone) return false;
  *tool = t;
  return true;
}

}  // namespace lcparse
