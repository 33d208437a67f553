// Preset files: the .nvp text form (written and read) and the import of curves
// files (.acv). A file is parsed and checked whole before anything is applied,
// so a refused file leaves every setting as it was.
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetInternal.h"
#include "products/noirvane/presets/NvPresetState.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "framework/Framework.h"
#include "framework/Settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace nvpresets;

namespace {

constexpr char kHeader[] = "Noirvane2.0";
constexpr int32_t kSelectiveCount = 83;      // 9 + 9 + 63 values, then controls 97 and 40
constexpr int32_t kSelectiveBaseCount = 81;
constexpr int32_t kAgingCount = 12;          // 10 controls and effect point 0
constexpr int32_t kMaxRecordLines = 4096;    // far above any record; a larger count is a damaged file
constexpr int32_t kMaxGroupRecords = 256;

bool IsCurveGroup(int32_t g) { return g >= 11 && g <= 17; }
bool IsSelectiveGroup(int32_t g) { return g >= 7 && g <= 10; }

void PutLine(std::string& out, const char* text) {
  out += text;
  out += '\n';
}
void PutNumber(std::string& out, int64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  PutLine(out, text);
}

// A number at the start of a line (blanks before it allowed), saturated to 32 bits.
bool ParseNumber(const std::string& line, int32_t* out) {
  const char* p = line.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  *out = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// Items of a combo or sheet list: its window's, or before the window exists its created text's lines.
int32_t ItemCount(int32_t ctl) {
  if (const int32_t n = GetItemCount(ctl); n > 0) return n;
  const NvControlRow* row = NvFindControlRow(ctl);
  if (!row || !row->createdText[0]) return 0;
  int32_t n = 1;
  for (const char* p = row->createdText; *p; ++p) n += *p == '\n';
  return n;
}

// A value inside what its control accepts; preset files come from outside.
int32_t BoundedValue(int32_t ctl, int32_t v) {
  switch (GetControlClass(ctl)) {
    case ClassSlider: {
      const int32_t lo = GetControlRange(ctl, 0), hi = GetControlRange(ctl, 1);
      return lo <= hi ? std::clamp(v, lo, hi) : std::clamp(v, hi, lo);
    }
    case ClassCheckBox: return v != 0 ? 1 : 0;
    case ClassComboBox: case ClassSheetList: {
      const int32_t items = ItemCount(ctl);
      return items > 0 ? std::clamp(v, 0, items - 1) : v;
    }
    case ClassButton: return v & 0xFFFFFF;
    default: return v;
  }
}

struct Record {
  int32_t group;
  int32_t count;  // the count line
  std::vector<int32_t> values;
};

// The value lines a record takes: the group table decides, except for the
// points of a curve and the two extra values of a selective record.
int32_t ExpectedLines(int32_t g, int32_t count) {
  const int32_t controls = kNvEffectGroups[g].parameterCount;
  if (IsCurveGroup(g)) return controls + 2 * ((count - controls) / 2);
  if (IsSelectiveGroup(g)) return count == kSelectiveCount ? kSelectiveCount : kSelectiveBaseCount;
  if (g == 5) return kAgingCount;
  return controls;
}

int32_t GroupOfKey(const std::string& key) {
  if (key.empty()) return -1;
  if (key[0] == 'g') {
    for (int32_t g = 0; g < kNvEffectGroupCount; ++g)
      if (kNvEffectGroups[g].key[0] && key == kNvEffectGroups[g].key) return g;
    return -1;
  }
  int32_t g = -1;
  return ParseNumber(key, &g) && g >= 0 && g < kNvEffectGroupCount ? g : -1;
}

// Parses a whole .nvp text; false (and records untouched) for a file to refuse.
bool ParseNvp(const std::string& text, std::vector<Record>* records) {
  const std::vector<std::string> lines = SplitLines(text);
  size_t at = 1;  // the header line is read and ignored
  int32_t groups = 0;
  if (lines.size() < 2 || !ParseNumber(lines[at++], &groups) || groups < 0 || groups > kMaxGroupRecords) return false;
  std::vector<Record> parsed;
  for (int32_t r = 0; r < groups; ++r) {
    if (at + 2 > lines.size()) return false;  // truncated
    Record rec{};
    rec.group = GroupOfKey(lines[at++]);
    if (rec.group < 0) return false;  // a key that names no group
    if (!ParseNumber(lines[at++], &rec.count) || rec.count < 0 || rec.count > kMaxRecordLines) return false;
    const int32_t g = rec.group;
    if (IsCurveGroup(g)) {
      const int32_t points = (rec.count - kNvEffectGroups[g].parameterCount) / 2;
      if (points < 2 || points > kNvCurvePoints) return false;
    }
    const int32_t want = ExpectedLines(g, rec.count);
    if (at + size_t(want) > lines.size()) return false;  // truncated
    int32_t previous = 0;
    for (int32_t i = 0; i < want; ++i) {
      // A line without a number repeats the value read before it.
      int32_t v = previous;
      if (ParseNumber(lines[at++], &v)) previous = v;
      rec.values.push_back(v);
    }
    parsed.push_back(std::move(rec));
  }
  *records = std::move(parsed);
  return true;
}

void ApplySelective(const Record& rec) {
  const int32_t g = rec.group;
  const NvEffectGroup& group = kNvEffectGroups[g];
  const int32_t* v = rec.values.data();
  const int32_t column = g - 7;
  // Brightness and contrast run -100..100, the colour key 0..255.
  const int32_t lo = g == 9 ? 0 : -100, hi = g == 9 ? 255 : 100;
  for (int32_t r = 0; r < 9; ++r) {
    const int32_t value = std::clamp(v[r], lo, hi);
    SetArrayValue(kNvSelectiveArray, r, column, 0, value);
    if (gRenderingThumbnails) continue;
    if (r < 7 && r < group.parameterCount) SetControlValue(group.parameters[r], value);
  }
  if (!gRenderingThumbnails && g != 10) {
    const int32_t selected = GetControlValue(158);
    if (selected >= 0 && selected < 9) SetControlValue(g + 53, GetArrayValue(kNvSelectiveArray, selected, column, 0));
  }
  for (int32_t r = 0; r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, std::clamp(v[9 + r], 0, 100));
  for (int32_t r = 0; r < 9; ++r)
    for (int32_t j = 0; j < 7; ++j) {
      const int32_t value = v[18 + 7 * r + j];
      SetArrayValue(kNvHueRangeArray, r, j, 0, j < 4 ? std::clamp(value, 0, 255) : std::clamp(value, -100, 100));
    }
  NoirvaneCheckHueRanges();
  if (rec.count == kSelectiveCount) {
    SetPresetControl(97, BoundedValue(97, v[81]), NoEvents);
    SetPresetControl(40, BoundedValue(40, v[82]), NoEvents);
  }
}

void ApplyRecord(const Record& rec) {
  const int32_t g = rec.group;
  const NvEffectGroup& group = kNvEffectGroups[g];
  const int32_t* v = rec.values.data();
  if (IsSelectiveGroup(g)) {
    ApplySelective(rec);
    return;
  }
  const PresetEvents events = g == 5 || IsCurveGroup(g) ? NoEvents : FileEvents;
  for (int32_t i = 0; i < group.parameterCount; ++i)
    SetPresetControl(group.parameters[i], BoundedValue(group.parameters[i], v[i]), events);
  if (IsCurveGroup(g)) {
    const int32_t points = (int32_t(rec.values.size()) - group.parameterCount) / 2;
    SetCurvePoints(g - 11, v + group.parameterCount, points);
  } else if (g == 5) {
    // Effect points are offsets in image pixels; far beyond any image is a damaged value.
    gEffectPoints[0] = {std::clamp(v[10], -65536, 65536), std::clamp(v[11], -65536, 65536)};
  }
  if (g == 25 && !gRenderingThumbnails) FireEvent(kNvMaskMethod, EventChange, 0);
}

bool EndsWith(const char* path, const char* tail) {
  const size_t n = std::strlen(path), t = std::strlen(tail);
  return n >= t && std::strcmp(path + n - t, tail) == 0;
}

// The file's title: the name without folder and extension.
std::string FileTitle(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::string title = name;
  const size_t dot = title.rfind('.');
  if (dot != std::string::npos && dot > 0) title.resize(dot);
  return title;
}

// .acv: big-endian words: version, curve count, then per curve a point count and
// (output, input) pairs. The first four curves are read whatever the count says.
struct AcvCurve {
  int32_t count;
  int32_t pairs[2 * kNvCurvePoints];
};
bool ParseAcv(const std::string& bytes, AcvCurve curves[4]) {
  size_t at = 4;
  auto word = [&](int32_t* out) {
    if (at + 2 > bytes.size()) return false;
    *out = (uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]);
    at += 2;
    return true;
  };
  for (int32_t c = 0; c < 4; ++c) {
    int32_t count = 0;
    if (!word(&count) || count < 2 || count > kNvCurvePoints) return false;
    curves[c].count = count;
    for (int32_t k = 0; k < count; ++k) {
      int32_t output = 0, input = 0;
      if (!word(&output) || !word(&input)) return false;
      curves[c].pairs[2 * k] = std::min(input, 255) * kNvCurveMax / 255;
      curves[c].pairs[2 * k + 1] = std::min(output, 255) * kNvCurveMax / 255;
    }
  }
  return true;
}

void StartReading(int32_t combine) {
  NoirvaneEnsurePresetArrays();
  if (!gRenderingThumbnails && !combine) NoirvaneResetAll(0);
}

void FinishReading(const char* path) {
  if (!gRenderingThumbnails) SetLastPresetTitle(FileTitle(path).c_str());
}

}  // namespace

int32_t NoirvaneWritePresetFile(const char* path) {
  if (!path || !path[0]) return 0;
  NoirvaneEnsurePresetArrays();
  std::string out;
  PutLine(out, kHeader);
  int32_t groups = 0;
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) groups += gGroupActive[g] ? 1 : 0;
  PutNumber(out, groups);
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    if (!gGroupActive[g]) continue;
    const NvEffectGroup& group = kNvEffectGroups[g];
    // The two groups without a key are written by index, which the reader takes too.
    if (group.key[0]) PutLine(out, group.key);
    else PutNumber(out, g);
    if (IsSelectiveGroup(g)) {
      PutNumber(out, kSelectiveCount);
      for (int32_t r = 0; r < 9; ++r) PutNumber(out, GetArrayValue(kNvSelectiveArray, r, g - 7, 0));
      for (int32_t r = 0; r < 9; ++r) PutNumber(out, GetArrayValue(kNvSelectiveArray, r, 4, 0));
      for (int32_t r = 0; r < 9; ++r)
        for (int32_t j = 0; j < 7; ++j) PutNumber(out, GetArrayValue(kNvHueRangeArray, r, j, 0));
      PutNumber(out, GetControlValue(97));
      PutNumber(out, GetControlValue(40));
      continue;
    }
    const int32_t points = IsCurveGroup(g) ? std::clamp(gCurvePointCount[g - 11], 2, kNvCurvePoints) : 0;
    PutNumber(out, g == 5 ? kAgingCount : group.parameterCount + 2 * points);
    for (int32_t i = 0; i < group.parameterCount; ++i) PutNumber(out, GetControlValue(group.parameters[i]));
    for (int32_t k = 0; k < points; ++k) {
      PutNumber(out, GetArrayValue(kNvCurveArray, k, 0, g - 11));
      PutNumber(out, GetArrayValue(kNvCurveArray, k, 1, g - 11));
    }
    if (g == 5) {
      PutNumber(out, gEffectPoints[0].x);
      PutNumber(out, gEffectPoints[0].y);
    }
  }
  return WriteFileReplacing(path, out.data(), out.size());
}

int32_t NoirvaneReadPresetFile(const char* path, int32_t combine) {
  if (!path || !path[0]) return 0;
  std::string bytes;
  if (EndsWith(path, ".nvx")) return 0;  // the legacy form is not read
  if (!ReadSmallFile(path, bytes)) return 0;

  if (EndsWith(path, ".acv")) {
    AcvCurve curves[4];
    if (!ParseAcv(bytes, curves)) return 0;
    StartReading(combine);
    constexpr int32_t kTargets[4] = {0, 3, 4, 5};  // composite to tone; red, green and blue to their channels
    for (int32_t c = 0; c < 4; ++c) SetCurvePoints(kTargets[c], curves[c].pairs, curves[c].count);
    if (!gRenderingThumbnails && GetControlValue(kNvModeCombo) == NvAdvancedPlusMode) NoirvaneShowEffectGroup(14, 0);
    FinishReading(path);
    return 1;
  }

  std::vector<Record> records;
  if (!ParseNvp(bytes, &records)) return 0;
  StartReading(combine);
  for (const Record& rec : records) ApplyRecord(rec);
  if (!gRenderingThumbnails && GetControlValue(kNvModeCombo) == NvAdvancedPlusMode && !records.empty() &&
      records.size() <= 2)
    NoirvaneShowEffectGroup(records.back().group, 0);
  FinishReading(path);
  return 1;
}
