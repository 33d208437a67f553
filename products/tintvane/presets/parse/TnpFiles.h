// Tintvane's preset files as bytes: the .tnp text form (parsed against the
// product's group table and written from a settings state) and the curves
// files (.acv) imported into the tone and channel curves. Portable: the caller
// reads or writes the file and applies what a parser returns; a refused file
// changes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "products/noirvane/parse/PresetFiles.h"

namespace tvparse {

constexpr char kTnpHeader[] = "Tintvane1.0";
constexpr int32_t kGroupCount = 27;
constexpr int32_t kControlCount = 400;  // groups hold dialog controls too (the brush's size, hardness, opacity)
constexpr int32_t kCurves = 7;
constexpr int32_t kCurvePoints = nvparse::kCurvePoints;
constexpr int32_t kCurveMax = nvparse::kCurveMax;
constexpr int32_t kSelectiveCount = nvparse::kSelectiveCount;  // 9 + 9 + 63 values, then 97 and 40

inline bool IsCurveGroup(int32_t g) { return g >= 0 && g <= 6; }
inline bool IsSelectiveGroup(int32_t g) { return g >= 7 && g <= 10; }

// Curves 0..6 belong to groups 0..6, no aging group, and a count that does not
// fit its group refuses the file.
constexpr nvparse::NvpLayout kTnpLayout{0, 6, 7, 10, -1, true, true};

// What a preset file holds of the settings: the control values, the
// curves (x, y in 0..159), table 21 (9 colours x brightness, contrast, hue,
// saturation, tolerance) and the hue ranges of array 19 (9 x 7).
struct TnpState {
  int32_t values[kControlCount];
  int32_t curveCount[kCurves];
  int32_t curves[kCurves][kCurvePoints][2];
  int32_t selective[9][5];
  int32_t hueRanges[9][7];
};

// A whole .tnp text against Tintvane's group table; false (records untouched)
// for a file to refuse: an unknown key, a group outside 0..26, a count that
// does not fit its group, a curve of 1 or more than 16 points, a truncated file.
bool ParseTnp(std::string_view text, std::vector<nvparse::NvpRecord>* records);

// The file of the groups whose flag is set, lines ending in CR LF.
std::string FormatTnp(const TnpState& state, const int32_t active[kGroupCount]);

// A value inside what control ctl accepts (range of a slider, 0/1 of a check
// box, the items of a combo box, 24 bits of a colour box).
int32_t BoundedControlValue(int32_t ctl, int32_t value);

// Applies parsed records to a state with the bounds of the controls, the curve
// array and the tables, as the dialog does without its events.
void ApplyTnpRecords(const std::vector<nvparse::NvpRecord>& records, TnpState* state);

// .acv: the first four curves go to Tintvane curves 0 (tone), 3, 4 and 5 (red,
// green, blue); coordinates scaled to 0..159. False for a file to refuse.
constexpr int32_t kAcvTargets[4] = {0, 3, 4, 5};
bool ParseTnpAcv(std::string_view bytes, nvparse::AcvCurve curves[4]);

// True when the path names a curves file (".acv", lower case only).
bool IsCurvesFile(std::string_view path);

}  // namespace tvparse
