// Preset files: the .nvp text form (written and read), the legacy .nvx form
// and the import of curves files (.acv). A file is parsed and checked whole before anything is applied,
// so a refused file leaves every setting as it was.
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetInternal.h"
#include "products/noirvane/presets/NvPresetState.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/parse/PresetFiles.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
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
using nvparse::IsCurveGroup;
using nvparse::IsSelectiveGroup;
using nvparse::kAgingCount;
using nvparse::kSelectiveCount;
// The parser checks curves against its own limits, so these have to equal the limits of the arrays
// that the values go into.
static_assert(nvparse::kCurvePoints == kNvCurvePoints && nvparse::kCurveMax == kNvCurveMax);

void PutLine(std::string& out, const char* text) {
  out += text;
  out += '\n';
}
void PutNumber(std::string& out, int64_t v) {
  // The longest 64-bit number takes 20 characters with its sign, so 24 bytes hold it and the
  // terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
  PutLine(out, text);
}

// Items of a combo or sheet list: its window's, or before the window exists its created text's lines.
int32_t ItemCount(int32_t ctl) {
  if (const int32_t n = GetItemCount(ctl); n > 0) return n;
  const NvControlRow* row = NvFindControlRow(ctl);
  if (!row || !row->createdText[0]) return 0;
  // Lines are separated, not ended, by a line feed, so the count starts at 1: two line feeds make
  // three items. Empty text has returned 0 above, which BoundedValue takes as an unknown count.
  int32_t n = 1;
  for (const char* p = row->createdText; *p; ++p) n += *p == '\n';
  return n;
}

// A value inside what its control accepts; preset files come from outside.
int32_t BoundedValue(int32_t ctl, int32_t v) {
  switch (GetControlClass(ctl)) {
    case ClassSlider: {
      // A slider may have its range reversed, and std::clamp needs the lower bound first, so the
      // two cases are kept apart. On a range of -100 to 100, 150 becomes 100.
      const int32_t lo = GetControlRange(ctl, 0), hi = GetControlRange(ctl, 1);
      return lo <= hi ? std::clamp(v, lo, hi) : std::clamp(v, hi, lo);
    }
    case ClassCheckBox: return v != 0 ? 1 : 0;
    case ClassComboBox: case ClassSheetList: {
      const int32_t items = ItemCount(ctl);
      // With five items, 9 becomes 4 and -1 becomes 0. When no items can be counted, the value
      // passes unchanged.
      return items > 0 ? std::clamp(v, 0, items - 1) : v;
    }
    case ClassButton: return v & 0xFFFFFF;
    default: return v;
  }
}

using Record = nvparse::NvpRecord;

// Parses a whole .nvp text; false (and records untouched) for a file to refuse.
bool ParseNvp(const std::string& text, std::vector<Record>* records) {
  return nvparse::ParseNvp(text, kNvEffectGroups, kNvEffectGroupCount, records);
}

void ApplySelective(const Record& rec) {
  const int32_t g = rec.group;
  const NvEffectGroup& group = kNvEffectGroups[g];
  // The values lie as nine for the group's column, nine for column 4, 63 range cells and, in a
  // full record, two option values. Nothing is bounds-checked here, so the record needs at least
  // 81 values, and 83 when its count is kSelectiveCount.
  const int32_t* v = rec.values.data();
  const int32_t column = g - 7;
  // Brightness and contrast run -100..100, the colour key 0..255.
  const int32_t lo = g == 9 ? 0 : -100, hi = g == 9 ? 255 : 100;
  for (int32_t r = 0; r < 9; ++r) {
    const int32_t value = std::clamp(v[r], lo, hi);
    // The tables are written during thumbnails too, while the controls below are left alone.
    SetArrayValue(kNvSelectiveArray, r, column, 0, value);
    if (gRenderingThumbnails) continue;
    if (r < 7 && r < group.parameterCount) SetControlValue(group.parameters[r], value);
  }
  if (!gRenderingThumbnails && g != 10) {
    const int32_t selected = GetControlValue(158);
    // Controls 60, 61 and 62 show the selected row for groups 7, 8 and 9, so they have to be
    // brought in line with the new column. Group 10 has no such control.
    if (selected >= 0 && selected < 9) SetControlValue(g + 53, GetArrayValue(kNvSelectiveArray, selected, column, 0));
  }
  for (int32_t r = 0; r < 9; ++r) SetArrayValue(kNvSelectiveArray, r, 4, 0, std::clamp(v[9 + r], 0, 100));
  for (int32_t r = 0; r < 9; ++r)
    for (int32_t j = 0; j < 7; ++j) {
      const int32_t value = v[18 + 7 * r + j];
      // The first four cells are range edges, the other three signed amounts. Cell j of row r sits
      // at 18 + 7r + j, so the last one is v[80].
      SetArrayValue(kNvHueRangeArray, r, j, 0, j < 4 ? std::clamp(value, 0, 255) : std::clamp(value, -100, 100));
    }
  // The check has to wait until all rows are in, since a zero-width edge replaces the ranges with
  // the defaults.
  NoirvaneCheckHueRanges();
  // A record of another length carries no values for 97 and 40, so both keep what they have.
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
    // The point count comes from the surplus values: five parameters and eleven values leave six,
    // so three points.
    const int32_t points = (int32_t(rec.values.size()) - group.parameterCount) / 2;
    SetCurvePoints(g - 11, v + group.parameterCount, points);
  } else if (g == 5) {
    // Effect points are offsets in image pixels; far beyond any image is a damaged value.
    gEffectPoints[0] = {std::clamp(v[10], -65536, 65536), std::clamp(v[11], -65536, 65536)};
  }
  // The event comes after all of the group's parameters, so the handler works with the complete
  // mask and not a partial one.
  if (g == 25 && !gRenderingThumbnails) FireEvent(kNvMaskMethod, EventChange, 0);
}

bool EndsWith(const char* path, const char* tail) {
  const size_t n = std::strlen(path), t = std::strlen(tail);
  // The length test comes first, so a path shorter than the tail is never compared from before its
  // start.
  return n >= t && std::strcmp(path + n - t, tail) == 0;
}

// The file's title: the name without folder and extension.
std::string FileTitle(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  std::string title = name;
  // Only the last dot counts, so "My.Look.nvp" gives "My.Look". A name that merely begins with a
  // dot is kept whole.
  const size_t dot = title.rfind('.');
  if (dot != std::string::npos && dot > 0) title.resize(dot);
  return title;
}

using nvparse::AcvCurve;
using nvparse::NvxFile;
using nvparse::ParseAcv;
using nvparse::ParseNvx;

// Red takes the lowest byte, as COLORREF expects, so pure red is 0x0000FF. The parts have to be
// within 0..255 already, or they would spill into their neighbours.
COLORREF Colour(int32_t r, int32_t g, int32_t b) { return COLORREF(r | (g << 8) | (b << 16)); }

// An HSL colour of the 8-bit scale; saturation and lightness held to it.
COLORREF HslColour(int32_t h, int32_t s, int32_t l) {
  // Hue is an angle, so it wraps instead of being cut: 300 becomes 44 and -10 becomes 246. Adding
  // 256 after the first remainder is what makes negative hues come out right.
  h = ((h % 256) + 256) % 256;
  s = std::clamp(s, 0, 255), l = std::clamp(l, 0, 255);
  return Colour(HslToRgbComponent(h, s, l, 0), HslToRgbComponent(h, s, l, 1), HslToRgbComponent(h, s, l, 2));
}

// Values are worked out in 64 bits and held to what the control accepts.
void NvxSet(int32_t ctl, int64_t v) {
  SetPresetControl(ctl, BoundedValue(ctl, int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX))), NoEvents);
}
void NvxSetWithEvent(int32_t ctl, int64_t v, int32_t previous) {
  // The value is in place before the handler runs. Callers set dependent controls afterwards, so
  // theirs are the values that remain.
  NvxSet(ctl, v);
  if (!gRenderingThumbnails) FireEvent(ctl, EventChange, previous);
}
int32_t Inverse(int32_t c) { return int32_t(~uint32_t(c) & 0xFFFFFFu); }

void ApplyNvxSelective(const NvxFile& f) {
  const int32_t* V = f.V;
  const bool halve = V[149] == 0;  // older files stored the brightness doubled
  // This runs only for V[6] above 1, so the smallest value is 0. The control is read back below to
  // decide where the brightness comes from.
  NvxSetWithEvent(358, int64_t(V[6]) - 2, 0);
  if (f.count >= 270) {
    // Old rows 0..6 and 8 (grey) become rows 0..7; old row 7 had no successor.
    for (int32_t old = 0; old < 9; ++old) {
      if (old == 7) continue;
      const int32_t r = old < 7 ? old : 7;
      // Each old row has five cells, so old row 8 starts at V[309] and ends at V[313], right
      // before the ranges at V[314].
      const int32_t* v = V + 269 + 5 * old;
      const int32_t brightness = std::clamp(halve ? v[0] / 2 : v[0], -100, 100);
      const int32_t contrast = std::clamp(v[1], -100, 100);
      SetArrayValue(kNvSelectiveArray, r, 0, 0, brightness);
      SetArrayValue(kNvSelectiveArray, r, 1, 0, contrast);
      SetArrayValue(kNvSelectiveArray, r, 4, 0, std::clamp(v[4], 0, 100));
      NvxSet(kNvEffectGroups[7].parameters[r], brightness);
      NvxSet(kNvEffectGroups[8].parameters[r], contrast);
    }
  }
  // With 358 at 0, the seven values from V[142] on replace the brightness of rows 0 to 6, so this
  // has to follow the table rows above.
  if (GetControlValue(358) == 0)
    for (int32_t r = 0; r < 7; ++r) {
      const int32_t brightness = std::clamp(halve ? V[142 + r] / 2 : V[142 + r], -100, 100);
      NvxSet(142 + r, brightness);
      SetArrayValue(kNvSelectiveArray, r, 0, 0, brightness);
    }
  if (f.count >= 270) {
    for (int32_t r = 0; r < 9; ++r)
      for (int32_t j = 0; j < 4; ++j) SetArrayValue(kNvHueRangeArray, r, j, 0, std::clamp(V[314 + 4 * r + j], 0, 255));
    NoirvaneCheckHueRanges();
  }
  if (!gRenderingThumbnails) {
    // The sliders 60, 61 and 64 mirror the selected row, so they are refreshed last, from the
    // finished table.
    const int32_t selected = GetControlValue(158);
    if (selected >= 0 && selected < 9) {
      NvxSet(60, GetArrayValue(kNvSelectiveArray, selected, 0, 0));
      NvxSet(61, GetArrayValue(kNvSelectiveArray, selected, 1, 0));
      NvxSet(64, GetArrayValue(kNvSelectiveArray, selected, 4, 0));
    }
  }
  NvxSet(97, 0);
  NvxSet(40, 0);
}

void ApplyNvxToning(const NvxFile& f) {
  const int32_t* V = f.V;
  const int32_t mode = V[5];
  // Maps -100..0 to 0..255: -50 gives 127. The limits -1 and 256 only make the narrowing to 32
  // bits harmless, and HslColour then holds the result to 0..255.
  const int32_t s = int32_t(std::clamp<int64_t>((int64_t(V[50]) + 100) * 255 / 100, -1, 256));
  const int32_t depth = GetDepthMode();
  // The colours here are on the 8-bit scale, so the depth mode is switched for the conversions and
  // restored at the end. A return added in between would leave the wrong mode set.
  SetDepthMode(8);
  if (mode == 2 || mode == 5) {
    NvxSet(128, int32_t(HslColour(V[51], s, 128)));
    NvxSet(45, 150);
    if (mode == 5) NvxSet(135, 1);
  } else if (mode == 3) {
    // These three are channel offsets around 127, so -127 gives 0 and 0 gives 127. Hue and
    // lightness come from that colour, the saturation from V[50].
    const int32_t r = std::clamp(V[51] + 127, 0, 255), g = std::clamp(V[52] + 127, 0, 255),
                  b = std::clamp(V[53] + 127, 0, 255);
    NvxSet(128, int32_t(HslColour(RgbToHslComponent(r, g, b, 0), s, RgbToHslComponent(r, g, b, 2))));
    NvxSet(45, 150);
  } else if (mode == 6) {
    NvxSet(123, int32_t(HslColour(V[51], s, 128)));
    NvxSet(131, int32_t(HslColour(V[53], int32_t(std::clamp<int64_t>((int64_t(V[52]) + 100) * 255 / 100, -1, 256)), 128)));
    // Two-colour toning's balance b and midpoint m as a five-point curve.
    const int32_t b = std::clamp(V[57], 0, 255), m = std::clamp(V[59], 0, 255) * kNvCurveMax / 255;
    constexpr int32_t t = kNvCurveMax * 48 / 255;
    int32_t p[10] = {0, 0, 0, 0, m, m, 0, 0, kNvCurveMax, kNvCurveMax};
    if (b <= 64) {
      // With kNvCurveMax at 159, t is 29. For b = 64 and V[59] = 127, m is 79, x1 is 39 and x3 is
      // 120, which gives the points (0,0), (39,10), (79,79), (120,149), (159,159). The extra 1 on
      // each side keeps the outer points off the midpoint when b is 0.
      const int32_t x1 = m - b * m / 128 - 1, x3 = (kNvCurveMax - m) * b / 128 + 1 + m;
      p[2] = x1, p[3] = std::max(x1 - t, 0), p[6] = x3, p[7] = std::min(x3 + t, kNvCurveMax);
    } else {
      // The bend shrinks as b grows: d is 28 at b = 65 and 0 at 255, where the points lie on the
      // straight line.
      const int32_t d = (255 - b) * t / 191;
      p[2] = m / 2, p[3] = m / 2 - d;
      p[6] = m + (kNvCurveMax - m) / 2, p[7] = m + (kNvCurveMax - m) / 2 + d;
    }
    SetCurvePoints(2, p, 5);
  }
  // Mode 4 names no colour: the toning keeps its reset colour.
  SetDepthMode(depth);
}

void ApplyNvxMask(const NvxFile& f) {
  const int32_t* V = f.V;
  const int32_t m = V[1];
  // Masks below 8 share control 58; 9 and 10 are effects with fixed values and leave it alone.
  if (m < 8) NvxSet(58, V[29]);
  switch (m) {
    case 2: case 3:
      // Old modes 2 and 3 become 3 and 4, while 5, 6 and 7 all become 2 and differ in the controls
      // they fill. The subtraction from 1 below flips a 0/1 switch.
      NvxSetWithEvent(1, int64_t(m) + 1, 0);
      NvxSet(11, V[11]), NvxSet(12, V[12]);
      if (m == 3) NvxSet(13, V[13]);
      NvxSet(14, V[14]);
      NvxSet(2, m == 2 ? V[9] : std::abs(1 - V[9]));
      break;
    case 5:
      NvxSetWithEvent(1, 2, 0);
      NvxSet(15, V[15]), NvxSet(18, V[18]), NvxSet(4, std::abs(1 - V[9]));
      break;
    case 6:
      NvxSetWithEvent(1, 2, 0);
      NvxSet(7, V[18]), NvxSet(10, V[10]), NvxSet(5, std::abs(1 - V[9]));
      break;
    case 7:
      NvxSetWithEvent(1, 2, 0);
      NvxSet(159, 0), NvxSet(9, V[18]), NvxSet(8, V[10]), NvxSet(6, std::abs(1 - V[9]));
      break;
    case 9: {
      static const int32_t kVignette[][2] = {{28, 100}, {93, 128}, {94, 40}, {95, -100}, {96, 0}, {119, 0}, {236, 0}};
      // ApplyNvx skips its own block for these controls when V[1] is 9, so the fixed values are
      // not overwritten. The frame values for 10 are protected in the same way.
      for (const auto& cv : kVignette) NvxSet(cv[0], cv[1]);
      break;
    }
    case 10: {
      static const int32_t kFrame[][2] = {{110, 100}, {66, 250}, {65, 40}, {69, 20},
                                          {29, 0xFFFFFF}, {68, 0}, {285, 0}, {283, 0}};
      for (const auto& cv : kFrame) NvxSet(cv[0], cv[1]);
      break;
    }
    default: break;
  }
}

void ApplyNvx(const NvxFile& f) {
  const int32_t* V = f.V;
  // The mode is set as it is, not through the combo's item count.
  SetPresetControl(kNvModeCombo, NvAdvancedPlusMode, NoEvents);
  if (!gRenderingThumbnails) FireEvent(kNvModeCombo, EventChange, -1);
  static const int32_t kConversions[7] = {2, 3, 0, 0, 0, 6, 7};
  // V[4] is an index into the table: 1 selects 3 and 5 selects 6. Outside 0..6 the conversion
  // stays as it is.
  if (V[4] >= 0 && V[4] < 7) NvxSetWithEvent(270, kConversions[V[4]], 0);
  if (V[6] > 1) ApplyNvxSelective(f);
  if (V[5] > 1) ApplyNvxToning(f);
  if (V[1] > 1) ApplyNvxMask(f);
  if (f.count > 257) {
    if (V[34] != 0 && V[1] != 9) {
      // The old value counts the other way, so 30 becomes 70. The subtraction is done in 64 bits,
      // because the file's number may be any 32-bit value.
      NvxSet(28, 100 - int64_t(V[260])), NvxSet(93, V[256]), NvxSet(94, V[257]), NvxSet(95, -100);
      NvxSet(96, V[259]), NvxSet(119, V[261]), NvxSet(236, 0);
    }
    if (V[217] != 0 && V[1] != 10) {
      NvxSet(110, 100 - int64_t(V[266])), NvxSet(66, 2 * int64_t(V[262])), NvxSet(65, V[264]), NvxSet(69, V[263] / 2);
      const int32_t c = V[267] & 0xFFFFFF, inverse = Inverse(c);
      // A nonzero V[266] swaps the two colours: with c = 0x0000FF, control 29 gets 0xFFFF00 and 68
      // gets 0x0000FF.
      NvxSet(29, V[266] != 0 ? inverse : c);
      NvxSet(68, V[266] != 0 ? c : inverse);
      NvxSet(285, 0), NvxSet(283, 0);
    }
  }
  if (V[3] > 1) {
    if (V[3] <= 4) {
      // V[3] of 2, 3 and 4 selects 50, 75 and 90. A value of 5 matches neither branch and sets
      // nothing.
      NvxSet(30, V[30]), NvxSet(31, V[31]), NvxSet(3, V[3] == 2 ? 50 : V[3] == 3 ? 75 : 90);
      NvxSet(243, 0), NvxSet(244, 0), NvxSet(75, 0);
    } else if (V[3] >= 6) {
      NvxSet(121, V[30]), NvxSet(122, V[31]), NvxSet(235, 0), NvxSet(32, V[32]);
      NvxSet(120, V[3] == 6 ? 0xFFFFFF : 0), NvxSet(33, V[3] == 6 ? 255 : 0);
    }
  }
  NvxSetWithEvent(36, int64_t(V[8]) - 2, 0);
  static const int32_t kMap[][2] = {{20, 20}, {22, 22}, {23, 23},   {24, 56},   {25, 25},   {26, 26},  {27, 27},
                                    {36, 132}, {37, 47}, {41, 50},  {46, 232},  {48, 233},  {49, 125}, {70, 70},
                                    {71, 71},  {72, 72}, {73, 74},  {74, 73},   {75, 140},  {76, 34},  {77, 207},
                                    {78, 54},  {81, 51}, {82, 52},  {83, 53}};
  // Each pair is an index into V and the control that receives it. Several of these controls are
  // corrected below, so the copy has to come first.
  for (const auto& m : kMap) NvxSet(m[1], V[m[0]]);
  if (GetControlValue(270) == 6) NvxSet(50, V[44]);
  // Replaces the plain copy made by the table: 10 becomes 30, while -9 becomes -3.
  NvxSet(20, V[20] >= 0 ? 3 * int64_t(V[20]) : V[20] / 3);
  if (V[21] > 0) {
    NvxSet(21, 4 * int64_t(V[21])), NvxSet(41, 0);
  } else if (V[21] < 0 && GetControlValue(30) == 0) {
    NvxSet(30, 2 * std::abs(int64_t(V[21]))), NvxSet(31, int64_t(V[23]) + 10), NvxSet(3, 100);
    NvxSet(243, 0), NvxSet(244, 0), NvxSet(75, 0);
  }
  // The table has just copied values into 70 and, further down, 140; both are cleared again when
  // the file's selector says the effect is off.
  if (V[7] < 2) NvxSet(70, 0);
  if (V[7] >= 7) NvxSet(134, 100);
  NvxSet(304, 0);
  if (V[8] < 2) NvxSet(140, 0);
  if (GetControlValue(339) == 0) NvxSet(339, 1);
}

void StartReading(int32_t combine) {
  // Callers get here only after a successful parse, since the reset discards the current settings.
  // Combining skips the reset and adds to them.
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
  // The reader is told the number of groups up front, so this test has to match the one that skips
  // groups in the loop below.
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
      // The order here is the one ApplySelective indexes by: 9 + 9 + 63 + 2 numbers, 83 in all. A
      // change on one side needs the same change on the other.
      for (int32_t r = 0; r < 9; ++r) PutNumber(out, GetArrayValue(kNvSelectiveArray, r, g - 7, 0));
      for (int32_t r = 0; r < 9; ++r) PutNumber(out, GetArrayValue(kNvSelectiveArray, r, 4, 0));
      for (int32_t r = 0; r < 9; ++r)
        for (int32_t j = 0; j < 7; ++j) PutNumber(out, GetArrayValue(kNvHueRangeArray, r, j, 0));
      PutNumber(out, GetControlValue(97));
      PutNumber(out, GetControlValue(40));
      continue;
    }
    // The clamped number serves both the count line and the loop, so the two agree. Five
    // parameters with three points announce 11 values.
    const int32_t points = IsCurveGroup(g) ? std::clamp(gCurvePointCount[g - 11], 2, kNvCurvePoints) : 0;
    PutNumber(out, g == 5 ? kAgingCount : group.parameterCount + 2 * points);
    for (int32_t i = 0; i < group.parameterCount; ++i) PutNumber(out, GetControlValue(group.parameters[i]));
    for (int32_t k = 0; k < points; ++k) {
      PutNumber(out, GetArrayValue(kNvCurveArray, k, 0, g - 11));
      PutNumber(out, GetArrayValue(kNvCurveArray, k, 1, g - 11));
    }
    if (g == 5) {
      // The reader takes this pair from v[10] and v[11], so it relies on ten parameter values
      // coming before it.
      PutNumber(out, gEffectPoints[0].x);
      PutNumber(out, gEffectPoints[0].y);
    }
  }
  // The text is complete in memory before the file is touched, and the result of this one call is
  // what the caller gets.
  return WriteFileReplacing(path, out.data(), out.size());
}

int32_t NoirvaneReadPresetFile(const char* path, int32_t combine) {
  if (!path || !path[0]) return 0;
  std::string bytes;
  if (!ReadSmallFile(path, bytes)) return 0;

  // The extension alone picks the parser; a path with neither of the two endings is read as .nvp
  // text.
  if (EndsWith(path, ".nvx")) {
    NvxFile file;
    if (!ParseNvx(bytes, &file)) return 0;
    StartReading(combine);
    ApplyNvx(file);
    FinishReading(path);
    return 1;
  }

  if (EndsWith(path, ".acv")) {
    AcvCurve curves[4];
    if (!ParseAcv(bytes, curves)) return 0;
    StartReading(combine);
    constexpr int32_t kTargets[4] = {0, 3, 4, 5};  // composite to tone; red, green and blue to their channels
    // A curve with fewer than two points is not applied, so its target stays straight after the
    // reset, or unchanged when combining.
    for (int32_t c = 0; c < 4; ++c) SetCurvePoints(kTargets[c], curves[c].pairs, curves[c].count);
    // Group 14 edits curve 3, the one that received the red curve.
    if (!gRenderingThumbnails && GetControlValue(kNvModeCombo) == NvAdvancedPlusMode) NoirvaneShowEffectGroup(14, 0);
    FinishReading(path);
    return 1;
  }

  std::vector<Record> records;
  if (!ParseNvp(bytes, &records)) return 0;
  StartReading(combine);
  for (const Record& rec : records) ApplyRecord(rec);
  // With one or two groups the last one is worth showing; a longer file leaves the page where it
  // was.
  if (!gRenderingThumbnails && GetControlValue(kNvModeCombo) == NvAdvancedPlusMode && !records.empty() &&
      records.size() <= 2)
    NoirvaneShowEffectGroup(records.back().group, 0);
  // The title is set last, because the reset in StartReading puts the plain product title back.
  FinishReading(path);
  return 1;
}
