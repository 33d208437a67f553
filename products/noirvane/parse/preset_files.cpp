#include "products/noirvane/parse/PresetFiles.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace nvparse {

bool ParseLeadingNumber(const std::string& line, int32_t* out) {
  const char* p = line.c_str();
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  *out = int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// The group table decides, except for the points of a curve and the two extra
// values of a selective record.
int32_t NvpExpectedLines(const NvEffectGroup* groups, int32_t g, int32_t count, const NvpLayout& layout) {
  const int32_t controls = groups[g].parameterCount;
  if (g >= layout.curveFirst && g <= layout.curveLast) return controls + 2 * ((count - controls) / 2);
  if (g >= layout.selectiveFirst && g <= layout.selectiveLast)
    return count == kSelectiveCount ? kSelectiveCount : kSelectiveBaseCount;
  if (g == layout.agingGroup) return kAgingCount;
  return controls;
}

namespace {
int32_t GroupOfKey(const std::string& key, const NvEffectGroup* groups, int32_t groupCount) {
  if (key.empty()) return -1;
  if (key[0] == 'g') {
    for (int32_t g = 0; g < groupCount; ++g)
      if (groups[g].key[0] && key == groups[g].key) return g;
    return -1;
  }
  int32_t g = -1;
  return ParseLeadingNumber(key, &g) && g >= 0 && g < groupCount ? g : -1;
}
}  // namespace

bool ParseNvp(std::string_view text, const NvEffectGroup* groups, int32_t groupCount,
              std::vector<NvpRecord>* records, const NvpLayout& layout) {
  const std::vector<std::string> lines = SplitLines(text);
  size_t at = 1;  // the header line is read and ignored
  int32_t count = 0;
  if (lines.size() < 2 || !ParseLeadingNumber(lines[at++], &count) || count < 0 || count > kMaxGroupRecords)
    return false;
  std::vector<NvpRecord> parsed;
  for (int32_t r = 0; r < count; ++r) {
    if (at + 2 > lines.size()) return false;  // truncated
    NvpRecord rec{};
    rec.group = GroupOfKey(lines[at++], groups, groupCount);
    if (rec.group < 0) return false;  // a key that names no group
    if (!ParseLeadingNumber(lines[at++], &rec.count) || rec.count < 0 || rec.count > kMaxRecordLines) return false;
    const int32_t g = rec.group;
    const bool curve = g >= layout.curveFirst && g <= layout.curveLast;
    if (curve) {
      const int32_t points = (rec.count - groups[g].parameterCount) / 2;
      if (!(layout.curvesOptional && rec.count == groups[g].parameterCount) && (points < 2 || points > kCurvePoints))
        return false;
    }
    const int32_t want = NvpExpectedLines(groups, g, rec.count, layout);
    // A count the group cannot hold: the lines after it would be read as the next record.
    if (layout.exactCounts && want != rec.count) return false;
    if (at + size_t(want) > lines.size()) return false;  // truncated
    int32_t previous = 0;
    for (int32_t i = 0; i < want; ++i) {
      // A line without a number repeats the value read before it.
      int32_t v = previous;
      if (ParseLeadingNumber(lines[at++], &v)) previous = v;
      rec.values.push_back(v);
    }
    parsed.push_back(std::move(rec));
  }
  *records = std::move(parsed);
  return true;
}

// Every value line must hold a number: a damaged file is refused, not half
// read. Older files end after 257 or 269 values, the rest count as 0.
bool ParseNvx(std::string_view text, NvxFile* file) {
  const std::vector<std::string> lines = SplitLines(text);
  if (lines.empty() || lines[0].size() > kNvxHeaderMax) return false;
  NvxFile parsed{};
  size_t last = lines.size();
  while (last > 1 && lines[last - 1].find_first_not_of(" \t") == std::string::npos) --last;  // blank tail
  for (size_t i = 1; i < last && parsed.count < kNvxValues; ++i) {
    const std::string& line = lines[i];
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const char* p = line.c_str() + first;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p || line.find_first_not_of(" \t", size_t(end - line.c_str())) != std::string::npos) return false;
    // Colours reach 0xFFFFFF; nothing of the format lies beyond 2^27.
    parsed.V[parsed.count++] = int32_t(std::clamp<long long>(v, -(1 << 27), 1 << 27));
  }
  *file = parsed;
  return true;
}

// Big-endian words: version, curve count, then per curve a point count and
// (output, input) pairs. The first four curves are read whatever the count says.
bool ParseAcv(std::string_view bytes, AcvCurve curves[4]) {
  size_t at = 4;
  auto word = [&](int32_t* out) {
    if (at + 2 > bytes.size()) return false;
    *out = (uint8_t(bytes[at]) << 8) | uint8_t(bytes[at + 1]);
    at += 2;
    return true;
  };
  for (int32_t c = 0; c < 4; ++c) {
    int32_t count = 0;
    if (!word(&count) || count < 2 || count > kCurvePoints) return false;
    curves[c].count = count;
    for (int32_t k = 0; k < count; ++k) {
      int32_t output = 0, input = 0;
      if (!word(&output) || !word(&input)) return false;
      curves[c].pairs[2 * k] = std::min(input, 255) * kCurveMax / 255;
      curves[c].pairs[2 * k + 1] = std::min(output, 255) * kCurveMax / 255;
    }
  }
  return true;
}

bool IsPresetFileName(const char* name, const char* own, const char* legacy) {
  const std::string a = std::string(".") + (own ? own : ""), b = std::string(".") + (legacy ? legacy : "");
  return std::strstr(name, a.c_str()) || (b.size() > 1 && std::strstr(name, b.c_str())) || std::strstr(name, ".acv");
}

std::string PresetTitle(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
  if (const size_t dot = title.find_last_of('.'); dot != std::string::npos && dot > 0) title.resize(dot);
  return title;
}

bool OwnPresetPath(const std::string& base, const char* name, bool isFolder, size_t rowBytes, std::string* path,
                   const char* own, const char* legacy) {
  if (isFolder || !name || !IsPresetFileName(name, own, legacy)) return false;
  // A name the ANSI code page cannot spell comes back with '?', which no file name holds:
  // such a file could not be opened by that name.
  if (std::strchr(name, '?')) return false;
  std::string full = base + name;
  if (full.size() >= rowBytes) return false;
  *path = std::move(full);
  return true;
}

}  // namespace nvparse
