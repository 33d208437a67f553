/*
 * Reads and writes Huelave's line-based settings texts and its comma-separated script text row.
 * ParseHvp walks the lines in one fixed order (header, sample mode, source, target, one ignored
 * number, control values, a path) and FormatHvp writes that same order, so the two must change
 * together. ParseScriptText and FormatScriptText are a similar pair for a byte row that starts
 * with its length. The parsers collect results in locals and hand them out only on success, so
 * refused input leaves the caller's data as it was.
 */
#include "products/huelave/parse/HlFiles.h"

#include "framework/parse/TextLines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace hlparse {

namespace {

HvpError NextNumber(parse::TextLines& lines, int32_t* out) {
  std::string line;
  if (!lines.Next(line)) return HvpError::kShort;
  return parse::ParseWholeNumber(line, out) ? HvpError::kNone : HvpError::kBadNumber;
}

void Put(std::string& out, int32_t v) {
  out += std::to_string(v);
  out += '\n';
}

// "Huelave" and a version digit; another product's file (another control
// table) is refused.
bool IsOwnHeader(std::string_view line) {
  constexpr std::string_view kProduct = "Huelave";
  // The strict size test refuses a bare "Huelave" and keeps the index of the version digit inside
  // the line.
  return line.size() > kProduct.size() && line.substr(0, kProduct.size()) == kProduct &&
         line[kProduct.size()] >= '0' && line[kProduct.size()] <= '9';
}

bool IsByte(int32_t v) { return v >= 0 && v <= 255; }

}  // namespace

const char* HvpErrorText(HvpError e) {
  switch (e) {
    case HvpError::kNone: return "no error";
    case HvpError::kEmpty: return "the file is empty";
    case HvpError::kHeader: return "the file is not a Huelave preset";
    case HvpError::kShort: return "the file ends before its last value";
    case HvpError::kBadNumber: return "a value line holds no whole 32-bit number";
    case HvpError::kBadColour: return "a colour component is not 0..255";
    case HvpError::kBadSampleMode: return "the sample mode is not one of the list";
  }
  return "unknown error";
}

bool IsSettingsPath(std::string_view path) { return path.size() >= 4 && path.substr(path.size() - 4) == ".ini"; }

HvpError ParseHvp(std::string_view text, HvpFile* out) {
  HvpFile f;
  // The generation compares the first line with its line end, byte by byte.
  const size_t end = text.find('\n');
  const std::string_view withEnd = end == std::string_view::npos ? text : text.substr(0, end + 1);
  parse::TextLines lines(text);
  std::string first;
  if (!lines.Next(first) || first.empty()) return HvpError::kEmpty;
  if (!IsOwnHeader(first)) return HvpError::kHeader;
  // The comparison is by byte order: a first line of kHvpHeader plus its line end is longer and so
  // greater, while 2.02 sorts below 2.03. A first line equal to the header but without a line end
  // is not current.
  f.current = withEnd.substr(0, 253) > std::string_view(kHvpHeader);
  HvpError e;
  if ((e = NextNumber(lines, &f.sampleMode)) != HvpError::kNone) return e;
  // Only the upper bound is checked; a negative mode passes and reaches the caller unchanged.
  if (f.sampleMode > kHvpLargestSampleMode) return HvpError::kBadSampleMode;
  for (int32_t* colour : {f.source, f.target})
    for (int i = 0; i < 3; ++i) {
      if ((e = NextNumber(lines, &colour[i])) != HvpError::kNone) return e;
      if (!IsByte(colour[i])) return HvpError::kBadColour;
    }
  std::string line;
  if (!lines.Next(line)) {  // ends after the colours
    *out = std::move(f);
    return HvpError::kNone;
  }
  int32_t unused;
  // The line after the colours has to be a whole number, but its value is dropped.
  if (!parse::ParseWholeNumber(line, &unused)) return HvpError::kBadNumber;
  if (!lines.Next(line)) {
    *out = std::move(f);
    return HvpError::kNone;
  }
  for (int32_t i = 0; i < kHvpControls; ++i) {
    // The first control value is already in line from the end-of-file test above, so only later
    // rounds fetch one.
    if (i > 0 && !lines.Next(line)) return HvpError::kShort;
    if (!parse::ParseWholeNumber(line, &f.values[i])) return HvpError::kBadNumber;
  }
  f.hasValues = true;
  if (lines.Next(line)) {
    f.hasLastLine = true;
    f.lastLine = line.substr(0, kHvpPathMax);
  }
  *out = std::move(f);
  return HvpError::kNone;
}

std::string FormatHvp(int32_t sampleMode, const int32_t source[3], const int32_t target[3],
                      const int32_t values[kHvpControls], std::string_view ownDefaults) {
  std::string out = std::string(kHvpHeader) + "\n";
  Put(out, sampleMode);
  for (int i = 0; i < 3; ++i) Put(out, std::clamp(source[i], 0, 255));
  for (int i = 0; i < 3; ++i) Put(out, std::clamp(target[i], 0, 255));
  Put(out, 1);
  for (int32_t i = 0; i < kHvpControls; ++i) Put(out, values[i]);
  // A line break inside the path would add lines to the file, so the path ends there. Without one,
  // cut is npos and the length limit alone applies.
  const size_t cut = ownDefaults.find_first_of("\r\n");
  out += std::string(ownDefaults.substr(0, std::min(cut, kHvpPathMax)));
  out += '\n';
  return out;
}

bool ParseDialogTool(std::string_view text, int32_t* tool) {
  parse::TextLines lines(text);
  lines.Skip(5);
  int32_t v = 0;
  if (!lines.Number(&v) || v < 0 || v > 3) return false;
  *tool = v;
  return true;
}

int32_t ParseScriptText(const uint8_t* row, size_t rowSize, int32_t out[3]) {
  if (!row || rowSize < 2) return 0;
  // In a 256-byte row a stored length of 255 is cut to 254, so the scan stays inside the row.
  const size_t length = std::min<size_t>(row[0], rowSize - 2);
  const char* text = reinterpret_cast<const char*>(row + 1);
  size_t n = 0;
  while (n < length && text[n]) ++n;  // a zero inside ends the text
  if (n == 0) return 0;
  int32_t fields[3];
  int32_t count = 0;
  // Each round takes the text up to the next comma. "1, 2," leaves an empty third field and is
  // refused, while whatever follows a third field is not looked at: "1,2,3,4" gives 3 fields.
  for (size_t at = 0; count < 3;) {
    size_t stop = at;
    while (stop < n && text[stop] != ',') ++stop;
    if (!parse::ParseWholeNumber(std::string_view(text + at, stop - at), &fields[count])) return -1;
    ++count;
    if (stop >= n) break;
    at = stop + 1;
  }
  // Only the first two fields are levels with a range; the third may be negative.
  for (int32_t i = 0; i < std::min(count, 2); ++i)
    if (fields[i] < 0 || fields[i] > kScriptLevelMax) return -1;
  for (int32_t i = 0; i < count; ++i) out[i] = fields[i];
  return count;
}

bool FormatScriptText(int32_t high, int32_t low, int32_t amount, uint8_t* row, size_t rowSize) {
  if (!row || rowSize < 2) return false;
  std::memset(row, 0, rowSize);
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%d, %d, %d", high, low, amount);
  // The row needs a length byte and a closing zero besides the text: "30720, 1536, 15" has 15
  // characters and takes 17 bytes.
  if (n <= 0 || size_t(n) + 2 > rowSize || n > 255) return false;
  row[0] = uint8_t(n);
  std::memcpy(row + 1, text, size_t(n));
  return true;
}

}  // namespace hlparse
