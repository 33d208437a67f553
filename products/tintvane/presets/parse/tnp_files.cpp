/*
 * Reads, writes and applies preset text for the Tintvane effect groups. ParseTnp hands the text to
 * the shared parser with this product's group table and layout; ApplyTnpRecords then copies the
 * records into a TnpState, and FormatTnp turns such a state back into text. The last two must
 * agree on the order of the numbers inside a group. Values are bounded when they are applied,
 * mostly by BoundedControlValue from the control table, while FormatTnp writes them as they stand.
 */
#include "products/tintvane/presets/parse/TnpFiles.h"

#include "products/tintvane/dialog/TintvaneTables.h"

#include <algorithm>
#include <cstdio>

namespace tvparse {

namespace {

const NvControlRow* RowOf(int32_t ctl) {
  for (int32_t i = 0; i < kTvControlRowCount; ++i)
    if (kTvControlRows[i].ctl == ctl && kTvControlRows[i].controlClass) return &kTvControlRows[i];
  return nullptr;
}

// Items are separated by newlines, so "a\nb\nc" gives 3. A non-empty createdText takes precedence
// over englishText.
int32_t ItemCount(const NvControlRow& row) {
  const char* text = row.createdText && row.createdText[0] ? row.createdText : row.englishText;
  if (!text || !text[0]) return 0;
  int32_t n = 1;
  for (const char* p = text; *p; ++p) n += *p == '\n';
  return n;
}

void PutLine(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}
void PutNumber(std::string& out, int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  PutLine(out, text);
}

constexpr int32_t kFrameSeed = 279;
constexpr int32_t kFrameSeedMax = 999999;

}  // namespace

bool ParseTnp(std::string_view text, std::vector<nvparse::NvpRecord>* records) {
  return nvparse::ParseNvp(text, kTvEffectGroups, kGroupCount, records, kTnpLayout);
}

std::string FormatTnp(const TnpState& s, const int32_t active[kGroupCount]) {
  std::string out;
  PutLine(out, kTnpHeader);
  int32_t count = 0;
  for (int32_t g = 0; g < kGroupCount; ++g) count += active[g] ? 1 : 0;
  PutNumber(out, count);
  for (int32_t g = 0; g < kGroupCount; ++g) {
    if (!active[g]) continue;
    const NvEffectGroup& group = kTvEffectGroups[g];
    PutLine(out, group.key);
    if (IsSelectiveGroup(g)) {
      // A selective block is 83 numbers: 9 of the group's own column, 9 of column 4, 63 hue
      // limits, then controls 97 and 40.
      PutNumber(out, kSelectiveCount);
      for (int32_t r = 0; r < 9; ++r) PutNumber(out, s.selective[r][g - 7]);
      for (int32_t r = 0; r < 9; ++r) PutNumber(out, s.selective[r][4]);
      for (int32_t r = 0; r < 9; ++r)
        for (int32_t j = 0; j < 7; ++j) PutNumber(out, s.hueRanges[r][j]);
      PutNumber(out, s.values[97]);
      PutNumber(out, s.values[40]);
      continue;
    }
    // The clamp keeps the count written below and the loop over the points inside the array.
    const int32_t points = IsCurveGroup(g) ? std::clamp(s.curveCount[g], 2, kCurvePoints) : 0;
    // Six parameters and a two-point curve give a count of 10.
    PutNumber(out, group.parameterCount + 2 * points);
    for (int32_t i = 0; i < group.parameterCount; ++i) PutNumber(out, s.values[group.parameters[i]]);
    for (int32_t k = 0; k < points; ++k) {
      PutNumber(out, s.curves[g][k][0]);
      PutNumber(out, s.curves[g][k][1]);
    }
  }
  return out;
}

int32_t BoundedControlValue(int32_t ctl, int32_t v) {
  if (ctl == kFrameSeed) return std::clamp(v, 0, kFrameSeedMax);
  const NvControlRow* row = RowOf(ctl);
  if (!row) return v;
  switch (row->controlClass) {
    case 1:  // slider
      if (!row->hasRange) return v;
      // std::clamp needs the lower bound first, so a row with its range reversed is ordered here.
      return std::clamp(v, std::min(row->minimum, row->maximum), std::max(row->minimum, row->maximum));
    case 7: return v != 0 ? 1 : 0;  // check box
    case 12: case 28: {             // combo box, sheet list
      const int32_t items = ItemCount(*row);
      // With 3 items a value of 7 becomes 2; without item text the value passes unchanged.
      return items > 0 ? std::clamp(v, 0, items - 1) : v;
    }
    case 10: return int32_t(uint32_t(v) & 0xFFFFFFu);  // colour box
    default: return v;
  }
}

// Settings that no record names keep their value, and a later record of the same group overwrites
// an earlier one.
void ApplyTnpRecords(const std::vector<nvparse::NvpRecord>& records, TnpState* s) {
  for (const nvparse::NvpRecord& rec : records) {
    const int32_t g = rec.group;
    if (g < 0 || g >= kGroupCount) continue;
    const NvEffectGroup& group = kTvEffectGroups[g];
    const int32_t* v = rec.values.data();
    const int32_t n = int32_t(rec.values.size());
    if (IsSelectiveGroup(g)) {
      // The loops below read v[0] to v[80] unchecked, so a shorter record is dropped whole.
      if (n < nvparse::kSelectiveBaseCount) continue;
      const int32_t sliders = group.parameterCount - 2;  // the per-colour sliders before 97 and 40
      for (int32_t r = 0; r < 9; ++r) {
        // Rows past the sliders have no control of their own, so fixed limits bound them and they
        // live in the table alone.
        const int32_t value = r < sliders ? BoundedControlValue(group.parameters[r], v[r])
                                          : std::clamp(v[r], g == 9 ? -128 : -100, g == 9 ? 128 : 100);
        s->selective[r][g - 7] = value;
        if (r < sliders) s->values[group.parameters[r]] = value;
      }
      for (int32_t r = 0; r < 9; ++r) s->selective[r][4] = std::clamp(v[9 + r], 0, 100);
      for (int32_t r = 0; r < 9; ++r)
        for (int32_t j = 0; j < 7; ++j)
          s->hueRanges[r][j] = j < 4 ? std::clamp(v[18 + 7 * r + j], 0, 255) : std::clamp(v[18 + 7 * r + j], -100, 100);
      // The shorter form ends before 97 and 40, which then stay as they were.
      if (n == kSelectiveCount) {
        s->values[97] = BoundedControlValue(97, v[81]);
        s->values[40] = BoundedControlValue(40, v[82]);
      }
      continue;
    }
    const int32_t list = std::min(group.parameterCount, n);
    for (int32_t i = 0; i < list; ++i) s->values[group.parameters[i]] = BoundedControlValue(group.parameters[i], v[i]);
    if (IsCurveGroup(g)) {
      // Ten numbers after six parameters leave 4, so 2 points.
      const int32_t points = (n - list) / 2;
      if (points < 2 || points > kCurvePoints) continue;  // no curve in the record: the curve stays
      for (int32_t k = 0; k < points; ++k) {
        s->curves[g][k][0] = std::clamp(v[list + 2 * k], 0, kCurveMax);
        s->curves[g][k][1] = std::clamp(v[list + 2 * k + 1], 0, kCurveMax);
      }
      s->curveCount[g] = points;
    }
  }
}

bool ParseTnpAcv(std::string_view bytes, nvparse::AcvCurve curves[4]) { return nvparse::ParseAcv(bytes, curves); }

// The comparison is case-sensitive: "a.ACV" is not a curves file.
bool IsCurvesFile(std::string_view path) { return path.size() >= 4 && path.substr(path.size() - 4) == ".acv"; }

}  // namespace tvparse
