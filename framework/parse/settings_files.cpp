/*
 * Reads settings texts strictly by line position, so every line consumed, even a bad one, keeps
 * the later fields aligned. The dialog settings reader tolerates bad lines and flags what it could
 * take, while the store reader refuses the whole text at the first bad number. The skin reader
 * looks up its three lines by index, independently of TextLines.
 */
#include "framework/parse/SettingsFiles.h"

#include <algorithm>
#include <cstdlib>

namespace parse {

void ParseDialogSettings(std::string_view text, bool fullForm, int32_t lineSixMax, int32_t checkCount,
                         DialogSettingsValues* values) {
  DialogSettingsValues& out = *values;
  TextLines lines(text);
  lines.Skip(1);
  lines.Number(&out.width);
  lines.Number(&out.height);
  lines.Number(&out.restoredWidth);
  lines.Number(&out.restoredHeight);
  // The short form ends after the four sizes; the has* flags then stay as the caller passed them.
  if (!fullForm) return;
  int32_t v = 0;
  if (lines.Number(&v) && v >= 0 && v <= std::max(lineSixMax, 1)) out.hasLineSix = true, out.lineSix = v;
  std::string preset;
  if (lines.Next(preset)) {
    if (preset == "None") preset.clear();
    out.hasPreset = true;
    out.preset = preset;
  }
  if (lines.Number(&v) && v >= 0) out.hasListTop = true, out.listTop = v;
  lines.Skip(5);
  for (int32_t i = 0; i < kDialogSettingControls; ++i)
    if (lines.Number(&v)) out.hasControl[i] = true, out.control[i] = v;
  int32_t count = 0;
  if (lines.Number(&count) && count > 0) {
    // The file's count is held to the caller's room before anything is allocated, so a huge count
    // costs nothing.
    const int32_t n = std::min(count, std::max(checkCount, 0));
    out.hasCheck.assign(size_t(n), false);
    out.check.assign(size_t(n), 0);
    for (int32_t i = 0; i < n; ++i)
      if (lines.Number(&v)) out.hasCheck[i] = true, out.check[i] = v > 1 ? 1 : (v < 0 ? 0 : v);
  }
}

bool DialogSettingsComplete(std::string_view text) {
  TextLines lines(text);
  std::string line;
  int32_t v = 0;
  if (!lines.Next(line)) return false;
  // The four sizes and line six; the preset line after them may hold any text.
  for (int32_t i = 0; i < 5; ++i)
    if (!lines.Number(&v)) return false;
  if (!lines.Next(line)) return false;
  // The list top, the five lines ParseDialogSettings skips, and the control values. The skipped
  // lines must hold numbers here too.
  for (int32_t i = 0; i < 6 + kDialogSettingControls; ++i)
    if (!lines.Number(&v)) return false;
  int32_t count = 0;
  if (!lines.Number(&count) || count < 0) return false;
  // A count beyond the lines left ends with the text.
  for (int32_t i = 0; i < count; ++i)
    if (!lines.Number(&v)) return false;
  return true;
}

namespace {
constexpr int32_t kCurveColumns = 311;
// One count and 16 points of two values: 1 + 2 * 16 = 33. Seven curves from column 311 end at 542,
// where the first table starts.
constexpr int32_t kCurveStride = 33;
constexpr int32_t kTable1Columns = 542, kTable1Count = 45;
constexpr int32_t kTable2Columns = 587, kTable2Count = 63;
constexpr int32_t kPointColumns = 650, kPointCount = 12;
static_assert(kPointColumns + kPointCount == kStoreColumns);
static_assert(kCurveColumns + kCurveStride * kStoreCurveCount <= kTable1Columns);
}  // namespace

bool ParseStoreRecord(TextLines& lines, int32_t* row) {
  for (int32_t c = 0; c < 310; ++c)
    if (!lines.Number(&row[c])) return false;
  // Column 310 has no line in the file, so it is set here rather than read.
  row[310] = -1;
  for (int32_t k = 0; k < kStoreCurveCount; ++k) {
    int32_t* curve = row + kCurveColumns + kCurveStride * k;
    int32_t count;
    // The bound keeps the points inside their stride. Only 2 * count lines follow, so a shorter
    // curve leaves its remaining columns as they were.
    if (!lines.Number(&count) || count < 0 || count > kStoreCurvePoints) return false;
    curve[0] = count;
    for (int32_t i = 0; i < 2 * count; ++i)
      if (!lines.Number(&curve[1 + i])) return false;
  }
  for (int32_t i = 0; i < kTable1Count; ++i)
    if (!lines.Number(&row[kTable1Columns + i])) return false;
  for (int32_t i = 0; i < kTable2Count; ++i)
    if (!lines.Number(&row[kTable2Columns + i])) return false;
  for (int32_t i = 0; i < kPointCount; ++i)
    if (!lines.Number(&row[kPointColumns + i])) return false;
  return true;
}

bool ParseSettingsStore(std::string_view text, bool threeSets, int32_t rowCount, int32_t* selector, int32_t* rows) {
  TextLines lines(text);
  std::string skipped;
  int32_t set = 0;
  if (!lines.Next(skipped) || !lines.Next(skipped) || !lines.Number(&set)) return false;
  // Only a three-set store has its selector checked; otherwise any number passes. The caller's
  // selector is written only after all records have been read.
  if (threeSets && (set < 0 || set >= kStoreSets)) return false;
  for (int32_t r = 0; r < rowCount; ++r)
    if (!ParseStoreRecord(lines, rows + size_t(r) * kStoreColumns)) return false;
  *selector = set;
  return true;
}

namespace {
// Line i (0-based) without its line end, at most 254 characters.
std::string SkinLine(std::string_view text, int32_t index) {
  size_t at = 0;
  for (int32_t i = 0; i < index; ++i) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  // On a last line without a line feed, find returns npos and substr cuts the oversized length to
  // the text's end.
  std::string line(text.substr(at, text.find('\n', at) - at));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.substr(0, 254);
}

// A whole line of decimal digits (with an optional sign), in range. The line
// ends at a zero byte, as the number reader sees it.
bool SkinNumber(const std::string& line, int64_t low, int64_t high, int32_t* out) {
  // Eleven characters hold a sign and ten digits, which strtoll can't overflow; the range check
  // then makes the narrowing to 32 bits exact.
  if (line.empty() || line.size() > 11) return false;
  char* end = nullptr;
  const long long v = std::strtoll(line.c_str(), &end, 10);
  if (!end || *end || v < low || v > high) return false;
  *out = int32_t(v);
  return true;
}
}  // namespace

bool ParseSkinFile(std::string_view text, int32_t skinCount, SkinFileValues* values) {
  const std::string header = SkinLine(text, 0);
  if (header != "Skin1.0" && header != "Skin1.1") return false;
  int32_t skin = 0;
  if (skinCount > 0 && SkinNumber(SkinLine(text, 1), 0, skinCount - 1, &skin)) {
    // With skinCount 10, an old 6 becomes 7, while 9 stays 9 because the result is held to the
    // last skin.
    if (header == "Skin1.0" && skin >= 6) skin = std::min(skin + 1, skinCount - 1);
    values->hasSkin = true;
    values->skin = skin;
  }
  // Read even when the skin line was refused; each value has its own flag.
  int32_t colour = -1;
  if (SkinNumber(SkinLine(text, 2), 0, 0xFFFFFF, &colour)) {
    values->hasColour = true;
    values->colour = colour;
  }
  return true;
}

}  // namespace parse
