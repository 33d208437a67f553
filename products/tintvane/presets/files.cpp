// Tintvane's preset files: the .tnp text form written and read, and curves
// files (.acv) imported into the tone and channel curves. A file is parsed and
// checked whole (products/tintvane/presets/parse/) before anything is applied,
// so a refused file leaves every setting as it was.
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/presets/TvPresetApply.h"
#include "products/tintvane/presets/parse/TnpFiles.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetInternal.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "framework/Framework.h"
#include "framework/Settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using tvpresets::ApplyValue;
using tvpresets::ValueEvents;

namespace {

// The value of 158 is compared with table row numbers 0..8 in ApplySelective, to find the row that
// the page's sliders are showing.
constexpr int32_t kSelectedColour = 158;
constexpr int32_t kFirstPageSlider = 60;  // the selected colour's brightness, contrast, hue, saturation

// Keeps what follows the last separator and drops only the last extension:
// "C:\Presets\film.v2.tnp" gives "film.v2". A dot in first place is no extension, so ".tnp" stays
// whole.
std::string FileTitle(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::string title = name;
  const size_t dot = title.rfind('.');
  if (dot != std::string::npos && dot > 0) title.resize(dot);
  return title;
}

// Call only once the file has parsed, because the reset discards the current settings. Thumbnails
// skip the reset, as they must not touch the dialog.
void StartReading(int32_t keepOthers) {
  NoirvaneEnsurePresetArrays();
  if (!gThumbnailMode && !keepOthers) TintvaneResetAll(0);
}

void FinishReading(const char* path) {
  if (!gThumbnailMode) SetDialogTitleF("%s - Last Preset: %s", kTintvaneTitle, FileTitle(path).c_str());
}

// Values lie as 0..8 the group's own column, 9..17 tolerances, 18..80 hue ranges (9 rows of 7),
// then 81 and 82 for controls 97 and 40. Tolerances and hue ranges are common to groups 7..10, so
// the last selective record applied decides them.
void ApplySelective(const nvparse::NvpRecord& rec) {
  const int32_t g = rec.group, column = g - 7;
  const NvEffectGroup& group = kTvEffectGroups[g];
  const int32_t* v = rec.values.data();
  const int32_t sliders = group.parameterCount - 2;  // rows 0..7 (hue 0..6), then 97 and 40
  const int32_t lo = g == 9 ? -128 : -100, hi = g == 9 ? 128 : 100;
  // -1 matches no row, so rendering a thumbnail never depends on the colour chosen in the dialog.
  const int32_t selected = gThumbnailMode ? -1 : GetControlValue(kSelectedColour);
  for (int32_t r = 0; r < 9; ++r) {
    const int32_t value = std::clamp(v[r], lo, hi);
    SetArrayValue(kNvSelectiveArray, r, column, 0, value);
    if (gThumbnailMode) continue;
    // Rows past the last slider exist only in the table, which is why the array is written for all
    // nine rows first.
    if (r < sliders) SetControlValue(group.parameters[r], value);
    // The page shows one row at a time: for group 9 the column is 2, so the selected row's value
    // goes to control 62.
    if (r == selected) SetControlValue(kFirstPageSlider + column, value);
  }
  for (int32_t r = 0; r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, std::clamp(v[9 + r], 0, 100));
  for (int32_t r = 0; r < 9; ++r)
    for (int32_t j = 0; j < 7; ++j) {
      // Row 2, j 3 reads v[35]; the last one, row 8, j 6, reads v[80], just before the two
      // trailing controls.
      const int32_t value = v[18 + 7 * r + j];
      SetArrayValue(kNvHueRangeArray, r, j, 0, j < 4 ? std::clamp(value, 0, 255) : std::clamp(value, -100, 100));
    }
  // A range with a zero-wide edge would leave the selective weights undefined.
  NoirvaneCheckHueRanges();
  // A shorter record ends at v[80], so 81 and 82 may be read only at the full count.
  if (rec.count == tvparse::kSelectiveCount) {
    ApplyValue(97, tvparse::BoundedControlValue(97, v[81]), ValueEvents::File);
    ApplyValue(40, tvparse::BoundedControlValue(40, v[82]), ValueEvents::File);
  }
}

void ApplyRecord(const nvparse::NvpRecord& rec) {
  const int32_t g = rec.group;
  if (tvparse::IsSelectiveGroup(g)) {
    ApplySelective(rec);
    return;
  }
  const NvEffectGroup& group = kTvEffectGroups[g];
  const int32_t* v = rec.values.data();
  for (int32_t i = 0; i < group.parameterCount; ++i)
    ApplyValue(group.parameters[i], tvparse::BoundedControlValue(group.parameters[i], v[i]), ValueEvents::File);
  if (tvparse::IsCurveGroup(g)) {
    // What follows the controls is x, y pairs: a tone record of 10 values has 6 controls and 2
    // points. With 6 values there are no points, and this record leaves the curve alone.
    const int32_t points = (int32_t(rec.values.size()) - group.parameterCount) / 2;
    if (points >= 2) nvpresets::SetCurvePoints(g, v + group.parameterCount, points);
  }
  // Fired after the loop, so the handler finds all of the group's controls already set.
  if (g == 25 && !gThumbnailMode) FireEvent(kTvMaskMethod, EventChange, GetControlValue(kTvMaskMethod));
}

}  // namespace

int32_t TintvaneWritePresetFile(const char* path) {
  if (!path || !path[0]) return 0;
  NoirvaneEnsurePresetArrays();
  static tvparse::TnpState state;
  // Static storage keeps the last call's contents, so it is cleared before each snapshot.
  state = {};
  for (int32_t c = 0; c < tvparse::kControlCount; ++c) state.values[c] = GetControlValue(c);
  for (int32_t k = 0; k < tvparse::kCurves; ++k) {
    // At least 2 because the parser refuses a curve of 1 point, at most 16 because that is the
    // room in state.curves.
    state.curveCount[k] = std::clamp(gCurvePointCount[k], 2, tvparse::kCurvePoints);
    for (int32_t p = 0; p < state.curveCount[k]; ++p)
      for (int32_t j = 0; j < 2; ++j) state.curves[k][p][j] = GetArrayValue(kNvCurveArray, p, j, k);
  }
  for (int32_t r = 0; r < 9; ++r) {
    for (int32_t j = 0; j < 5; ++j) state.selective[r][j] = GetArrayValue(kNvSelectiveArray, r, j, 0);
    for (int32_t j = 0; j < 7; ++j) state.hueRanges[r][j] = GetArrayValue(kNvHueRangeArray, r, j, 0);
  }
  // The snapshot holds every control, but only groups flagged in gGroupActive reach the file.
  const std::string out = tvparse::FormatTnp(state, gGroupActive);
  return WriteFileReplacing(path, out.data(), out.size());
}

int32_t TintvaneReadPresetFile(const char* path, int32_t keepOthers) {
  if (!path || !path[0]) return 0;
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) return 0;

  if (tvparse::IsCurvesFile(path)) {
    nvparse::AcvCurve curves[4];
    if (!tvparse::ParseTnpAcv(bytes, curves)) return 0;
    StartReading(keepOthers);
    // Curve 1 of the file goes to target 3, for example. Targets 1, 2 and 6 get nothing from the
    // file.
    for (int32_t c = 0; c < 4; ++c) nvpresets::SetCurvePoints(tvparse::kAcvTargets[c], curves[c].pairs, curves[c].count);
    FinishReading(path);
    return 1;
  }

  std::vector<nvparse::NvpRecord> records;
  if (!tvparse::ParseTnp(bytes, &records)) return 0;
  StartReading(keepOthers);
  // Records are applied in file order, after the reset, so groups absent from the file keep what
  // StartReading left.
  for (const nvparse::NvpRecord& rec : records) ApplyRecord(rec);
  FinishReading(path);
  return 1;
}
