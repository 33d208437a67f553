// Noirvane's preset files as bytes: the .nvp text form, the legacy .nvx form,
// curves files (.acv) and the names the own-preset folder lists. Portable: the
// caller reads the file and applies what a parser returns; a refused file
// changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "products/noirvane/dialog/NoirvaneControlTable.h"

namespace nvparse {

constexpr int32_t kCurvePoints = 16;
constexpr int32_t kCurveMax = 159;
constexpr int32_t kSelectiveCount = 83;  // 9 + 9 + 63 values, then controls 97 and 40
constexpr int32_t kSelectiveBaseCount = 81;
constexpr int32_t kAgingCount = 12;        // 10 controls and effect point 0
constexpr int32_t kMaxRecordLines = 4096;  // far above any record; a larger count is a damaged file
constexpr int32_t kMaxGroupRecords = 256;

inline bool IsCurveGroup(int32_t g) { return g >= 11 && g <= 17; }
inline bool IsSelectiveGroup(int32_t g) { return g >= 7 && g <= 10; }

// A number at the start of a line (blanks before it allowed), saturated to 32 bits.
bool ParseLeadingNumber(const std::string& line, int32_t* out);
std::vector<std::string> SplitLines(std::string_view text);

// Where a product's group table keeps its curve, selective and aging groups,
// and how strictly a record's count line must match its group. Noirvane's form
// is the default; Tintvane keeps its curves in groups 0..6, has no aging
// group, and refuses a count that does not fit its group.
struct NvpLayout {
  int32_t curveFirst, curveLast;
  int32_t selectiveFirst, selectiveLast;
  int32_t agingGroup;     // -1: none
  bool curvesOptional;    // a curve record may hold no points (the curve is left as it is)
  bool exactCounts;       // a count below the group's list, or one that leaves lines over, refuses the file
};
constexpr NvpLayout kNoirvaneNvpLayout{11, 17, 7, 10, 5, false, false};

struct NvpRecord {
  int32_t group;
  int32_t count;  // the count line
  std::vector<int32_t> values;
};
// The value lines a record of group g takes.
int32_t NvpExpectedLines(const NvEffectGroup* groups, int32_t g, int32_t count,
                         const NvpLayout& layout = kNoirvaneNvpLayout);
// A whole .nvp text against the product's group table; false (records
// untouched) for a file to refuse.
bool ParseNvp(std::string_view text, const NvEffectGroup* groups, int32_t groupCount, std::vector<NvpRecord>* records,
              const NvpLayout& layout = kNoirvaneNvpLayout);

// .nvx: a header line, then up to 350 integers one a line.
constexpr int32_t kNvxValues = 350;
constexpr size_t kNvxHeaderMax = 253;
struct NvxFile {
  int32_t V[kNvxValues];
  int32_t count;  // values the file held
};
bool ParseNvx(std::string_view text, NvxFile* file);

// .acv: the first four curves, coordinates scaled to 0..kCurveMax as (input, output) pairs.
struct AcvCurve {
  int32_t count;
  int32_t pairs[2 * kCurvePoints];
};
bool ParseAcv(std::string_view bytes, AcvCurve curves[4]);

// The own-preset folder: which names it lists and under which title.
// `own` and `legacy` are the product's extensions without the dot (an empty legacy: none).
bool IsPresetFileName(const char* name, const char* own = "nvp", const char* legacy = "nvx");
std::string PresetTitle(const std::string& path);
// The full path an entry of the folder is listed under (base ends with a
// separator): none for folders, other files, names with a '?' (a name the code
// page cannot spell) and paths that do not fit rowBytes.
bool OwnPresetPath(const std::string& base, const char* name, bool isFolder, size_t rowBytes, std::string* path,
                   const char* own = "nvp", const char* legacy = "nvx");

}  // namespace nvparse
