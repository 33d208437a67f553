// Noirvane's presets: the built-in table against the controls it sets, the
// rows whose values are fixed, every preset applied, the group rules and
// resets, preset files written and read back, damaged files refused with the
// settings intact, and the curves import.
#include "framework/tests/TestSupport.h"
#include "framework/Dialog.h"
#include "products/noirvane/dialog/NoirvaneControlTable.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/presets/NvPresetState.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Marks a cell whose control keeps its current value when the preset is applied, so range checks
// must skip it.
constexpr int32_t K = kNvPresetKeep;

// Everything a preset can change.
struct Settings {
  std::vector<int32_t> values, curves, tables;
  int32_t points[2];
  bool operator==(const Settings& o) const {
    return values == o.values && curves == o.curves && tables == o.tables && points[0] == o.points[0] &&
           points[1] == o.points[1];
  }
};

// Flattens the state so that two snapshots compare with ==. Each of the 9 table rows contributes 5
// selective and 7 hue-range values, 12 in all, so selective row 3, column 4 is tables[3 * 12 + 4],
// an index the short legacy test uses.
Settings Capture() {
  Settings s;
  for (int32_t c = 0; c < kControlCount; ++c) s.values.push_back(GetControlValue(c));
  for (int32_t c = 0; c < kNvCurveCount; ++c) {
    s.curves.push_back(gCurvePointCount[c]);
    // Every point slot is taken, not just those in use, so a stray write behind the last point of
    // a curve also makes two snapshots differ.
    for (int32_t k = 0; k < kNvCurvePoints; ++k)
      for (int32_t j = 0; j < 2; ++j) s.curves.push_back(GetArrayValue(kNvCurveArray, k, j, c));
  }
  for (int32_t r = 0; r < 9; ++r) {
    for (int32_t j = 0; j < 5; ++j) s.tables.push_back(GetArrayValue(kNvSelectiveArray, r, j, 0));
    for (int32_t j = 0; j < 7; ++j) s.tables.push_back(GetArrayValue(kNvHueRangeArray, r, j, 0));
  }
  s.points[0] = gEffectPoints[0].x, s.points[1] = gEffectPoints[0].y;
  return s;
}

// The process id keeps test runs going on side by side out of each other's files. The prefix also
// turns up in the dialog title after a file is read, which the round-trip test expects.
std::string TempPath(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + "nvpreset_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// Returns nothing because a failing ASSERT leaves the function with a plain return.
void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) out.append(buffer, n);
    std::fclose(f);
  }
  return out;
}

// The lines of a record: key, count, values.
std::string Record(const char* key, const std::vector<int64_t>& values, int64_t count = -1) {
  std::string s = std::string(key) + "\n" + std::to_string(count < 0 ? int64_t(values.size()) : count) + "\n";
  for (int64_t v : values) s += std::to_string(v) + "\n";
  return s;
}

// Valid values of a created control: [lo, hi]; false when any value is one.
bool ValueRange(int32_t ctl, int32_t* lo, int32_t* hi) {
  switch (GetControlClass(ctl)) {
    case ClassSlider: *lo = GetControlRange(ctl, 0), *hi = GetControlRange(ctl, 1); return true;
    case ClassCheckBox: *lo = 0, *hi = 1; return true;
    case ClassComboBox: case ClassSheetList: {
      // Before a window exists the items are the lines of the created text.
      const NvControlRow* row = NvFindControlRow(ctl);
      // With three lines in the created text, two newlines give 1 + 2 = 3 items and the range 0 to
      // 2. With no items and no text, hi becomes -1 and the function returns false, so callers
      // skip the control.
      int32_t items = GetItemCount(ctl);
      if (items <= 0 && row && row->createdText[0]) {
        items = 1;
        for (const char* p = row->createdText; *p; ++p) items += *p == '\n';
      }
      *lo = 0, *hi = items - 1;
      return items > 0;
    }
    case ClassButton: *lo = 0, *hi = 0xFFFFFF; return true;
    default: return false;
  }
}

class NoirvanePresetTest : public FrameworkTest {
 protected:
  // The controls must exist before the reset can give them defaults, and the arrays before it can
  // straighten the curves and fill the tables. Text set 0 is English, which the expected titles
  // depend on.
  void SetUp() override {
    FrameworkTest::SetUp();
    SetProductEntryPoints(NoirvaneEntryPoints());
    gContext.queryFlag = 1;
    ASSERT_EQ(NoirvaneBuildControls(&gContext), 1);
    NoirvaneEnsurePresetArrays();
    NoirvaneLoadPresetTexts(0);
    NoirvaneResetAll(1);
  }
  void TearDown() override {
    for (int32_t slot : {kNvCurveArray, kNvSelectiveArray, kNvHueRangeArray}) FreeArray(slot);
    // A failed ASSERT can leave the thumbnail test before it clears this flag, and later tests
    // would then miss their control values.
    gRenderingThumbnails = 0;
    for (const std::string& p : files_) DeleteFileA(p.c_str());
    FrameworkTest::TearDown();
  }
  // Writes the bytes at once and registers the file for deletion in TearDown.
  std::string File(const char* name, const std::string& bytes) {
    std::string path = TempPath(name);
    WriteBytes(path, bytes);
    files_.push_back(path);
    return path;
  }
  // Registers a name without creating the file, for tests in which the code under test does the
  // writing.
  std::string Path(const char* name) {
    files_.push_back(TempPath(name));
    return files_.back();
  }
  std::vector<std::string> files_;
};

// Walks a row's records: f(group, values, count) per record; false when a record runs past the row.
template <typename F>
bool ForEachRecord(int32_t preset, F f) {
  // A row is a record count followed by records of group, value count and values. Row 400 begins
  // 1, 3, 2, 7, 75: one record for group 3 with the two values 7 and 75, after which the position
  // moves from 1 to 5. A count of 0 or -1 runs no record and still succeeds.
  const int32_t* row = kNvPresetTable[preset];
  int32_t at = 1;
  for (int32_t r = 0; r < row[0]; ++r) {
    // The two header cells are checked before they are read, and the values before they are handed
    // on, so the callback is not given cells behind the row.
    if (at + 2 > kNvPresetRowCells) return false;
    const int32_t g = row[at], n = row[at + 1];
    if (n < 0 || at + 2 + n > kNvPresetRowCells) return false;
    f(g, row + at + 2, n);
    at += 2 + n;
  }
  return true;
}

// ---- the table ---------------------------------------------------------------

TEST_F(NoirvanePresetTest, TableInvariants) {
  // 23 numbers bound 22 categories: the last, 689, is an end mark, so starts[category + 1] also
  // works for the last category.
  const int32_t starts[23] = {0, 1, 63, 132, 205, 254, 281, 305, 337, 384, 394, 418,
                              462, 477, 503, 549, 589, 608, 617, 641, 649, 662, 689};
  for (int32_t german : {1, 0}) {
    NoirvaneLoadPresetTexts(german);
    for (int32_t k = 0; k < 23; ++k) EXPECT_EQ(gCategoryStart[k], starts[k]) << k;
  }
  for (int32_t p = 0; p < kNvPresetCount; ++p) {
    SCOPED_TRACE(std::to_string(p) + " " + kNvPresetNames[0][p]);
    const int32_t category = NoirvaneCategoryOfPreset(p);
    ASSERT_GE(category, 0);
    EXPECT_GE(p, starts[category]);
    EXPECT_LT(p, starts[category + 1]);
    EXPECT_GT(std::strlen(kNvPresetNames[0][p]), 0u);
    EXPECT_GT(std::strlen(kNvPresetNames[1][p]), 0u);
    // A name containing "None" must stand at the first row of its category and nowhere else.
    const bool none = std::strstr(kNvPresetNames[0][p], "None") != nullptr;
    EXPECT_EQ(none, p == starts[category]);
    if (none) {
      EXPECT_EQ(std::strncmp(kNvPresetNames[1][p], "Aus", 3), 0);
    }
    const int32_t G = kNvPresetTable[p][0];
    EXPECT_TRUE(G >= 0 || (G == -1 && none));
    EXPECT_TRUE(ForEachRecord(p, [&](int32_t g, const int32_t* v, int32_t n) {
      ASSERT_GE(g, 0);
      ASSERT_LT(g, kNvEffectGroupCount);
      const NvEffectGroup& group = kNvEffectGroups[g];
      EXPECT_TRUE(group.key[0]) << "group " << g;
      // The leading values belong to the group's controls in order. A record may hold fewer than
      // the group has, as Glamor Portrait does; what lies beyond them is extra data whose form
      // depends on the group.
      const int32_t own = std::min(n, group.parameterCount);
      for (int32_t i = 0; i < own; ++i) {
        const int32_t ctl = group.parameters[i];
        EXPECT_NE(GetControlClass(ctl), 0) << "control " << ctl << " does not exist";
        int32_t lo = 0, hi = 0;
        if (v[i] != K && ValueRange(ctl, &lo, &hi)) {
          EXPECT_GE(v[i], lo) << "control " << ctl;
          EXPECT_LE(v[i], hi) << "control " << ctl;
        }
      }
      const int32_t extra = n - own;
      // In groups 11 to 17 the extra values are curve points, x then y. Aged Photo's group 14 has
      // 11 values: 5 for controls, then the points 0,0 and 27,20 and 159,139. The curve's index is
      // the group number less 11.
      if (g >= 11 && g <= 17 && extra > 0) {
        EXPECT_EQ(extra % 2, 0);
        EXPECT_GE(extra / 2, 2);
        EXPECT_LE(extra / 2, kNvCurvePoints);
        for (int32_t i = own; i < n; ++i) EXPECT_TRUE(v[i] >= 0 && v[i] <= kNvCurveMax);
      } else if (g >= 7 && g <= 10) {
        EXPECT_LE(extra, 9);
      } else if (g == 5) {
        // The two extra values are x and y of gEffectPoints[0].
        EXPECT_TRUE(extra == 0 || extra == 2);
      } else {
        EXPECT_EQ(extra, 0);
      }
    }));
  }
  // German names of the categories' own "None" rows.
  EXPECT_STREQ(kNvPresetNames[1][132], "Aus (Digital)");
  EXPECT_STREQ(kNvPresetNames[1][337], "Aus (Standard)");
}

// The rows whose values are given exactly.
TEST_F(NoirvanePresetTest, TellingRows) {
  // cells holds the whole used part of a row, from the record count on; the test then expects
  // zeros up to the end of the row.
  struct Case {
    int32_t row;
    const char* name;
    std::vector<int32_t> cells;
  };
  std::vector<int32_t> glamorMask = {25, 20, 2, K, K, K, K, K, 1, 92, 8424361};
  for (int i = 0; i < 10; ++i) glamorMask.push_back(K);
  glamorMask.push_back(0);
  const Case cases[] = {
      {2, "Aged Photo",
       {6, 3, 2, 2, 37, 5, 12, 0, 0, 0, 20, 200, 50, 1, 0, 1374782426, 8421504, 0, 0,
        14, 11, 0, 0, 0, 0, 0, 0, 0, 27, 20, 159, 139, 15, 11, 0, 0, 0, 0, 0, 0, 0, 20, 9, 159, 133,
        16, 11, 0, 0, 0, 0, 0, 0, 0, 19, 8, 159, 111, 20, 7, 66, 162, 128, 100, 0, 0, 0}},
      {63, "None", {0}},
      {133, "Orthochromatic", {1, 7, 8, -100, -100, -100, 0, 50, 50, 0, 0}},
      {400, "Quarrowe 1", {1, 3, 2, 7, 75}},
      {590, "Red", {1, 9, 7, 86, K, K, K, K, K, K}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(kNvPresetNames[0][c.row], c.name);
    for (size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(kNvPresetTable[c.row][i], c.cells[i]) << "cell " << i;
    for (size_t i = c.cells.size(); i < size_t(kNvPresetRowCells); ++i) EXPECT_EQ(kNvPresetTable[c.row][i], 0);
  }
  EXPECT_EQ(NoirvaneCategoryOfPreset(590), 16);
  // Glamor Portrait: diffusion with 6 of its 11 values, then the mask record.
  const int32_t* glamor = kNvPresetTable[27];
  EXPECT_STREQ(kNvPresetNames[0][27], "Glamor Portrait");
  EXPECT_EQ(glamor[0], 2);
  EXPECT_EQ(glamor[1], 18);
  EXPECT_EQ(glamor[2], 6);
  // The mask record starts at cell 9: one cell for the record count, two for the first record's
  // header and six for its values.
  for (size_t i = 0; i < glamorMask.size(); ++i) EXPECT_EQ(glamor[9 + i], glamorMask[i]) << "mask cell " << i;
  // Tilt Lens: its second record is group 0 with no values.
  std::vector<std::pair<int32_t, int32_t>> tilt;
  ForEachRecord(60, [&](int32_t g, const int32_t*, int32_t n) { tilt.push_back({g, n}); });
  // A record without values is legal: the walk just moves on by its two header cells.
  ASSERT_EQ(tilt.size(), 2u);
  EXPECT_EQ(tilt[1], std::make_pair(0, 0));
  EXPECT_STREQ(kNvPresetNames[0][60], "Tilt Lens");
}

// ---- applying built-in presets ----------------------------------------------------

TEST_F(NoirvanePresetTest, EveryPresetAppliesAndChangesTheSettings) {
  for (int32_t p = 0; p < kNvPresetCount; ++p) {
    SCOPED_TRACE(std::to_string(p) + " " + kNvPresetNames[0][p]);
    // Starting each preset from the defaults keeps one preset's values from hiding that the next
    // one does nothing.
    NoirvaneResetAll(0);
    const Settings before = Capture();
    ASSERT_EQ(NoirvaneApplyBuiltinPreset(p, 0), 1);
    const Settings after = Capture();
    // Both 0 and -1 stand for a row without records, and applying one to the defaults must leave
    // them equal.
    const bool none = kNvPresetTable[p][0] <= 0;
    EXPECT_EQ(after == before, none);
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
      int32_t lo = 0, hi = 0;
      if (GetControlClass(ctl) && ValueRange(ctl, &lo, &hi) && hi >= lo) {
        EXPECT_GE(GetControlValue(ctl), lo) << ctl;
        EXPECT_LE(GetControlValue(ctl), hi) << ctl;
      }
    }
    for (int32_t c = 0; c < kNvCurveCount; ++c) {
      EXPECT_GE(gCurvePointCount[c], 2);
      EXPECT_LE(gCurvePointCount[c], kNvCurvePoints);
    }
  }
  EXPECT_EQ(NoirvaneApplyBuiltinPreset(-1, 0), 0);
  // 689 is one past the last row, so it must be refused just as -1 is.
  EXPECT_EQ(NoirvaneApplyBuiltinPreset(689, 0), 0);
}

TEST_F(NoirvanePresetTest, AppliedValuesTitlesAndKeptControls) {
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(2, 0), 1);  // Aged Photo
  EXPECT_EQ(GetControlValue(208), 2);
  EXPECT_EQ(GetControlValue(137), 37);
  EXPECT_EQ(GetControlValue(300), 1374782426);
  EXPECT_EQ(GetControlValue(301), 8421504);
  EXPECT_EQ(GetControlValue(28), 66);
  EXPECT_EQ(GetControlValue(95), 100);
  // The row's group 14 fills curve 3 (14 - 11). In the curve array the indices are point,
  // coordinate (0 for x, 1 for y) and curve, so the next two lines read the point 27,20.
  EXPECT_EQ(gCurvePointCount[3], 3);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 0, 3), 27);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 1, 3), 20);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 2, 1, 5), 111);
  EXPECT_STREQ(gParams->dialogTitle, "Noirvane 2.13 - Last Preset: Aged Photo");

  // Row 0 resets and leaves the plain title; row 63 (no groups) resets and names "None".
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(0, 0), 1);
  EXPECT_STREQ(gParams->dialogTitle, "Noirvane 2.13");
  EXPECT_EQ(GetControlValue(137), 0);
  EXPECT_EQ(gCurvePointCount[3], 2);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(63, 0), 1);
  EXPECT_STREQ(gParams->dialogTitle, "Noirvane 2.13 - Last Preset: None");

  // Glamor Portrait keeps the mask controls it marks, with or without combine.
  NoirvaneResetAll(0);
  SetControlValue(11, 200);
  SetControlValue(7, 77);
  SetControlValue(2, 1);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(27, 1), 1);
  EXPECT_EQ(GetControlValue(kNvMaskMethod), 2);
  EXPECT_EQ(GetControlValue(11), 200);
  EXPECT_EQ(GetControlValue(7), 77);
  EXPECT_EQ(GetControlValue(2), 1);
  EXPECT_EQ(GetControlValue(18), 92);
  EXPECT_EQ(GetControlValue(15), 8424361);
  EXPECT_EQ(GetControlValue(58), 0);

  // A mask preset adds to the current settings; any other preset starts from the defaults.
  NoirvaneResetAll(0);
  SetControlValue(70, 90);
  // Row 665 lies in the last category, which starts at 662. Even without combine the 90 set above
  // survives, while row 590 below clears it.
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(665, 0), 1);
  EXPECT_EQ(GetControlValue(70), 90);
  EXPECT_EQ(GetControlValue(kNvMaskMethod), 2);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(590, 0), 1);  // Colorkey Red
  EXPECT_EQ(GetControlValue(70), 0);
  EXPECT_EQ(GetControlValue(111), 86);
  // A per-colour value is held twice, in the slider and in the table. Group 9 uses column 2 and
  // group 7 column 0, that is, the group number less 7.
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 0, 2, 0), 86);
  SetControlValue(70, 90);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(400, 1), 1);  // combined: the grain stays
  EXPECT_EQ(GetControlValue(70), 90);
  EXPECT_EQ(GetControlValue(208), 7);

  // The per-colour brightness of Orthochromatic reaches the table the render reads.
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(133, 0), 1);
  EXPECT_EQ(GetControlValue(142), -100);
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 0, 0, 0), -100);
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 4, 0, 0), 50);
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 0, 4, 0), 50);

  // German names follow the language.
  NoirvaneLoadPresetTexts(1);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(1, 0), 1);
  EXPECT_STREQ(gParams->dialogTitle, "Noirvane 2.13");
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(2, 0), 1);
  EXPECT_STREQ(gParams->dialogTitle, "Noirvane 2.13 - Last Preset: Gealtertes Foto");
  NoirvaneLoadPresetTexts(0);
}

TEST_F(NoirvanePresetTest, ThumbnailRenderingWritesTheValueCacheOnly) {
  gRenderingThumbnails = 1;
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(400, 0), 1);
  gRenderingThumbnails = 0;
  // With the flag set, values go to the cache alone, so a thumbnail can be drawn with a preset's
  // settings while the dialog's controls and title stay as the user left them.
  EXPECT_EQ(gContext.valueCache[137], 75);
  EXPECT_EQ(gParams->controls[137].value, 0);  // the control itself is left alone
  EXPECT_STREQ(gParams->dialogTitle, "Noirvane 2.13");
}

// ---- groups and resets --------------------------------------------------------------

TEST_F(NoirvanePresetTest, ActiveGroupsAndResets) {
  EXPECT_EQ(NoirvaneActiveGroups(), 1);
  EXPECT_EQ(gGroupActive[0], 1);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(2, 0), 1);
  // Aged Photo has six records, and group 0, active already after a plain reset, makes seven.
  EXPECT_EQ(NoirvaneActiveGroups(), 7);
  for (int32_t g : {0, 3, 5, 14, 15, 16, 20}) EXPECT_EQ(gGroupActive[g], 1) << g;

  // A curve group is off at intensity -100 whatever its other values.
  SetControlValue(246, 100);
  NoirvaneResetGroup(14);
  EXPECT_EQ(GetControlValue(245), -100);
  NoirvaneActiveGroups();
  EXPECT_EQ(gGroupActive[14], 0);
  // A curve group at intensity 0 with straight curve and zero sliders is off too.
  NoirvaneResetCurves(4, 4);
  // Curve 4 belongs to group 15. The preset gave that group zeros for its controls, so its bent
  // curve alone had made it active.
  NoirvaneActiveGroups();
  EXPECT_EQ(gGroupActive[15], 0);

  NoirvaneResetGroup(3);
  NoirvaneResetGroup(20);
  NoirvaneResetGroup(5);
  NoirvaneActiveGroups();
  EXPECT_EQ(gGroupActive[3] + gGroupActive[20] + gGroupActive[5], 0);

  // The table cell and the slider are separate stores, so the test sets both; column 1 goes with
  // group 8.
  SetArrayValue(kNvSelectiveArray, 4, 1, 0, 30);
  SetControlValue(215, 30);
  NoirvaneActiveGroups();
  EXPECT_EQ(gGroupActive[8], 1);
  NoirvaneResetGroup(8);
  EXPECT_EQ(GetControlValue(215), 0);
  NoirvaneActiveGroups();
  EXPECT_EQ(gGroupActive[8], 0);

  // The full reset: defaults, straight curves, the tables and the effect points.
  SetControlValue(347, 5);
  gEffectPoints[0] = {12, 34};
  // A full reset must also drop the selection in the preset list, hence the -1 expected below.
  SetControlValue(kNvPresetList, 3);
  NoirvaneResetAll(1);
  EXPECT_EQ(GetControlValue(347), 100);
  EXPECT_EQ(gEffectPoints[0].x, 0);
  EXPECT_EQ(GetControlValue(kNvPresetList), -1);
  EXPECT_EQ(GetControlValue(50), 75);
  for (int32_t c = 0; c < kNvCurveCount; ++c) EXPECT_EQ(gCurvePointCount[c], 2);
  EXPECT_EQ(GetArrayValue(kNvHueRangeArray, 0, 0, 0), 225);
  EXPECT_EQ(NoirvaneActiveGroups(), 1);
}

// ---- preset files ---------------------------------------------------------------------

TEST_F(NoirvanePresetTest, FileRoundTripRestoresEverySavedGroup) {
  // A rich state: several presets combined, a selective table and its extra sliders.
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(2, 0), 1);
  // The 1 combines: each of these presets is laid over the settings so far, so the file gets many
  // groups at once.
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(133, 1), 1);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(27, 1), 1);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(230, 1), 1);  // grain
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(520, 1), 1);  // frame
  // 97 and 40 are the two sliders that a selective record stores behind its 81 table values.
  SetControlValue(97, 40);
  SetControlValue(40, -20);
  SetArrayValue(kNvSelectiveArray, 8, 4, 0, 70);
  gEffectPoints[0] = {-120, 45};
  NoirvaneActiveGroups();
  gGroupActive[24] = 1;  // the brush is saved only when chosen
  const Settings saved = Capture();
  const std::string path = Path("round.nvp");
  ASSERT_EQ(NoirvaneWritePresetFile(path.c_str()), 1);

  NoirvaneResetAll(0);
  // Shows that the reset really changed the settings; otherwise the comparisons below would pass
  // even if reading did nothing.
  ASSERT_NE(Capture() == saved, true);
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
  const Settings read = Capture();
  for (int32_t g = 0; g < kNvEffectGroupCount; ++g) {
    // The reset cleared the controls of groups that were not saved, so only those of saved groups
    // can be compared. Curves and tables are compared whole.
    if (!gGroupActive[g]) continue;
    const NvEffectGroup& group = kNvEffectGroups[g];
    for (int32_t i = 0; i < group.parameterCount; ++i)
      EXPECT_EQ(read.values[group.parameters[i]], saved.values[group.parameters[i]])
          << "group " << g << " control " << group.parameters[i];
  }
  EXPECT_EQ(read.curves, saved.curves);
  EXPECT_EQ(read.tables, saved.tables);
  EXPECT_EQ(read.points[0], -120);
  EXPECT_EQ(read.points[1], 45);
  EXPECT_EQ(GetControlValue(97), 40);
  EXPECT_EQ(GetControlValue(40), -20);
  EXPECT_STREQ(gParams->dialogTitle, ("Noirvane 2.13 - Last Preset: nvpreset_" +
                                      std::to_string(GetCurrentProcessId()) + "_round").c_str());
}

TEST_F(NoirvanePresetTest, FileWithGroupZeroOnly) {
  std::fill(std::begin(gGroupActive), std::end(gGroupActive), 0);
  gGroupActive[0] = 1;
  SetControlValue(270, 7);
  SetControlValue(51, 99);
  // Belongs to the grain group, whose flag is off, so the 120 must not reach the file. That is why
  // the plain read below leaves 0, and the combined read leaves the 120 set again before it.
  SetControlValue(70, 120);
  const std::string path = Path("bw.nvp");
  ASSERT_EQ(NoirvaneWritePresetFile(path.c_str()), 1);
  // Header, number of groups, key, number of values, then one value per line: the 7 and the 99
  // come from the two controls set above, and the 75 is a default.
  std::string expected = "Noirvane2.0\n1\ngFX1BW\n8\n7\n75\n99\n128\n64\n" + std::to_string(GetControlValue(231)) +
                         "\n0\n0\n";
  EXPECT_EQ(ReadBytes(path), expected);
  // Without combine the rest is reset; with combine it stays.
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
  EXPECT_EQ(GetControlValue(270), 7);
  EXPECT_EQ(GetControlValue(51), 99);
  EXPECT_EQ(GetControlValue(70), 0);
  SetControlValue(70, 120);
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 1), 1);
  EXPECT_EQ(GetControlValue(70), 120);
}

TEST_F(NoirvanePresetTest, CurveAndSelectiveRecordCounts) {
  // Five points: count = controls + 10, five points read back.
  std::fill(std::begin(gGroupActive), std::end(gGroupActive), 0);
  gGroupActive[11] = 1;
  const int32_t pts[10] = {0, 0, 40, 30, 80, 90, 120, 130, 159, 159};
  SetControlValue(19, 20);
  for (int32_t k = 0; k < 5; ++k) {
    SetArrayValue(kNvCurveArray, k, 0, 0, pts[2 * k]);
    SetArrayValue(kNvCurveArray, k, 1, 0, pts[2 * k + 1]);
  }
  // The point count is kept apart from the array, so new points take effect only when it is set
  // too.
  gCurvePointCount[0] = 5;
  const std::string path = Path("tone.nvp");
  ASSERT_EQ(NoirvaneWritePresetFile(path.c_str()), 1);
  // 16 is 6 control values plus 5 points of 2 values. The 26 characters are the four lines with
  // their newlines: 12 + 2 + 9 + 3.
  EXPECT_EQ(ReadBytes(path).substr(0, 26), "Noirvane2.0\n1\ngGenTone\n16\n");
  NoirvaneResetAll(0);
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
  EXPECT_EQ(gCurvePointCount[0], 5);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 3, 1, 0), 130);
  EXPECT_EQ(GetControlValue(19), 20);

  // A selective record of 81 values leaves 97 and 40; one of 83 sets them.
  std::vector<int64_t> values(81, 0);
  values[0] = 55;  // red brightness
  for (int r = 0; r < 9; ++r) values[9 + r] = 50;
  // A selective record holds 9 values for the group's own column, 9 further values, then 7
  // hue-range values for each of 9 rows: 9 + 9 + 63 = 81. The present hue ranges are copied in for
  // rows 0 to 7; row 8 stays at zero.
  for (int r = 0; r < 8; ++r)
    for (int j = 0; j < 7; ++j) values[18 + 7 * r + j] = GetArrayValue(kNvHueRangeArray, r, j, 0);
  SetControlValue(97, 33);
  SetControlValue(40, 11);
  const std::string short81 = File("sel81.nvp", "Noirvane2.0\n1\n" + Record("gSelBrightness", values));
  ASSERT_EQ(NoirvaneReadPresetFile(short81.c_str(), 1), 1);
  EXPECT_EQ(GetControlValue(142), 55);
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 0, 0, 0), 55);
  EXPECT_EQ(GetControlValue(97), 33);
  EXPECT_EQ(GetControlValue(40), 11);
  values.push_back(-60);
  values.push_back(25);
  const std::string full83 = File("sel83.nvp", "Noirvane2.0\n1\n" + Record("gSelBrightness", values));
  ASSERT_EQ(NoirvaneReadPresetFile(full83.c_str(), 1), 1);
  EXPECT_EQ(GetControlValue(97), -60);
  EXPECT_EQ(GetControlValue(40), 25);

  // A key written as a number names the group by index.
  const std::string numbered =
      File("num.nvp", "Noirvane2.0\n1\n" + Record("25", {3, 0, 100, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  ASSERT_EQ(NoirvaneReadPresetFile(numbered.c_str(), 1), 1);
  EXPECT_EQ(GetControlValue(kNvMaskMethod), 3);
  EXPECT_EQ(GetControlValue(11), 100);
}

TEST_F(NoirvanePresetTest, DamagedFilesAreRefusedAndChangeNothing) {
  // A valid record. Put in front of a damaged one, it shows that nothing is applied before the
  // whole file has been checked.
  const std::string bw = Record("gFX1BW", {2, 75, 25, 128, 64, 0, 0, 0});
  std::string seventeen;
  // The coordinates run from 0 to 144, all within a curve's range, so the number of points is the
  // sole reason to refuse the file.
  for (int k = 0; k < 17; ++k) seventeen += std::to_string(k * 9) + "\n" + std::to_string(k * 9) + "\n";
  struct Case {
    const char* what;
    std::string text;
  };
  // The numbers sit just past a limit or invite overflow. Group 27 is one past the last.
  // 4294967296 is 2 to the power 32 and would turn into group 0 if cut to 32 bits. For the tone
  // curve, 40 values are 6 controls and 17 points, and 8 values are 6 controls and a single point.
  const Case cases[] = {
      {"empty file", ""},
      {"header only", "Noirvane2.0\n"},
      {"group count not a number", "Noirvane2.0\nmany\n" + bw},
      {"negative group count", "Noirvane2.0\n-1\n" + bw},
      {"huge group count", "Noirvane2.0\n99999999999999999999\n" + bw},
      {"unknown key", "Noirvane2.0\n2\n" + bw + Record("gFX1Sharpen", {1, 2})},
      {"group out of range", "Noirvane2.0\n1\n27\n2\n1\n2\n"},
      {"negative group", "Noirvane2.0\n1\n-3\n2\n1\n2\n"},
      {"huge group number", "Noirvane2.0\n1\n4294967296\n2\n1\n2\n"},
      {"17 curve points", "Noirvane2.0\n1\ngGenTone\n40\n0\n0\n0\n0\n0\n0\n" + seventeen},
      {"one curve point", "Noirvane2.0\n1\ngGenTone\n8\n0\n0\n0\n0\n0\n0\n0\n0\n"},
      {"huge count", "Noirvane2.0\n1\ngFX2Grain\n2147483647\n1\n"},
      {"negative count", "Noirvane2.0\n1\ngFX2Grain\n-7\n1\n"},
      {"truncated values", "Noirvane2.0\n1\ngFX1BW\n8\n2\n75\n25\n"},
      {"truncated after key", "Noirvane2.0\n2\n" + bw + "gFX2Grain\n"},
      {"truncated selective record", "Noirvane2.0\n1\ngSelContrast\n83\n1\n2\n3\n"},
      {"more groups than records", "Noirvane2.0\n3\n" + bw + bw},
  };
  // The state must differ from the defaults, or a reader that resets first and then fails would go
  // unnoticed.
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(2, 0), 1);
  SetControlValue(70, 77);
  const Settings before = Capture();
  const std::string title = gParams->dialogTitle;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = File(("bad" + std::to_string(n++) + ".nvp").c_str(), c.text);
    // Combine is 0, so a successful read would reset the settings; a refused one has to find the
    // damage before that reset.
    EXPECT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 0);
    EXPECT_TRUE(Capture() == before);
    EXPECT_EQ(title, gParams->dialogTitle);
  }
  EXPECT_EQ(NoirvaneReadPresetFile(TempPath("missing.nvp").c_str(), 0), 0);
  EXPECT_TRUE(Capture() == before);
  // A capitalised curves extension is read as .nvp (the test is case-sensitive): binary is refused.
  const std::string upper = File("curves.ACV", std::string("\0\4\0\5\0\2\0\0\0\0\0\xff\0\xff", 14));
  EXPECT_EQ(NoirvaneReadPresetFile(upper.c_str(), 0), 0);
  EXPECT_TRUE(Capture() == before);
}

TEST_F(NoirvanePresetTest, HugeValuesAreBoundedToTheirControls) {
  const std::string path = File(
      "huge.nvp", "Noirvane2.0\n3\n" + Record("gFX1BW", {99999999999LL, 4000000000LL, -99999, 128, 64, 0, 999, -999}) +
                      Record("gGenRed", {0, 0, 0, 0, 0, -5, -5, 80, 99999999999LL, 400, 400}) +
                      Record("gFX1Aging", {4, 7, 1, 500, 0, 50, 4, 0, 12, 0x7FFFFFFF, 99999999, -99999999}));
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
  int32_t lo = 0, hi = 0;
  ASSERT_TRUE(ValueRange(270, &lo, &hi));
  EXPECT_LE(GetControlValue(270), hi);
  // 4000000000 does not fit 32 bits: cut down it would be negative and end at 0, so the expected
  // 255 shows that the value is limited before it is narrowed.
  EXPECT_EQ(GetControlValue(50), 255);
  EXPECT_EQ(GetControlValue(51), 0);
  EXPECT_EQ(GetControlValue(232), 128);
  EXPECT_EQ(GetControlValue(233), -128);
  // After five control values come the points -5,-5 and 80,99999999999 and 400,400. All three are
  // kept, with their coordinates pulled into the curve's range.
  EXPECT_EQ(gCurvePointCount[3], 3);
  for (int32_t k = 0; k < 3; ++k)
    for (int32_t j = 0; j < 2; ++j) {
      EXPECT_GE(GetArrayValue(kNvCurveArray, k, j, 3), 0);
      EXPECT_LE(GetArrayValue(kNvCurveArray, k, j, 3), kNvCurveMax);
    }
  EXPECT_EQ(GetControlValue(166), 100);
  EXPECT_EQ(GetControlValue(302), 1);
  EXPECT_EQ(GetControlValue(301), 0xFFFFFF);
  // The last two values of the aging record are the effect point, held to 65536 either way.
  EXPECT_LE(gEffectPoints[0].x, 65536);
  EXPECT_GE(gEffectPoints[0].y, -65536);
}

// ---- curves files ----------------------------------------------------------------------

std::string Acv(const std::vector<std::vector<std::pair<int, int>>>& curves, int countWord) {
  std::string b;
  auto word = [&](int v) {
    b += char((v >> 8) & 0xFF);
    b += char(v & 0xFF);
  };
  word(4);
  word(countWord);
  for (const auto& c : curves) {
    word(int(c.size()));
    // The file has the output before the input, whereas the curve array has the input at
    // coordinate 0 and the output at 1.
    for (auto [output, input] : c) word(output), word(input);
  }
  return b;
}

TEST_F(NoirvanePresetTest, CurvesFileImport) {
  // The published layout: composite, red, green, blue (and a fifth curve that is not read).
  const std::vector<std::pair<int, int>> straight = {{0, 0}, {255, 255}};
  const std::string good = File("look.acv", Acv({{{0, 0}, {300, 128}, {255, 255}},
                                                 {{10, 0}, {128, 64}, {255, 255}},
                                                 straight,
                                                 {{0, 0}, {200, 255}},
                                                 straight},
                                                5));
  SetControlValue(70, 50);
  ASSERT_EQ(NoirvaneReadPresetFile(good.c_str(), 0), 1);
  EXPECT_EQ(GetControlValue(70), 0);  // reset first
  EXPECT_EQ(gCurvePointCount[0], 3);
  // Values from 0 to 255 are scaled to 0 to 159 and rounded down: 128 x 159 / 255 is 79.8 and
  // gives 79.
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 0, 0), 79);   // input 128
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 1, 0), 159);  // output 300, limited to 255
  // The file's first curve goes to curve 0, and its red, green and blue ones to curves 3, 4 and 5;
  // 1 and 2 are not part of the import.
  EXPECT_EQ(gCurvePointCount[3], 3);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 0, 1, 3), 6);    // 10 x 159 / 255
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 0, 3), 39);
  EXPECT_EQ(gCurvePointCount[5], 2);
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 1, 5), 124);  // 200 x 159 / 255
  EXPECT_EQ(gCurvePointCount[1], 2);                      // colour toning untouched
  NoirvaneActiveGroups();
  EXPECT_EQ(gGroupActive[11], 1);
  EXPECT_EQ(gGroupActive[14], 1);
  EXPECT_EQ(gGroupActive[16], 1);

  // Fewer than four curves, or a point count outside 2..16: refused, nothing changed.
  const Settings before = Capture();
  std::vector<std::pair<int, int>> many;
  // The points end at 240, within the byte range, so only their number, 17, is wrong.
  for (int k = 0; k < 17; ++k) many.push_back({k * 15, k * 15});
  const std::string bad[] = {
      File("three.acv", Acv({straight, straight, straight}, 3)),
      File("many.acv", Acv({many, straight, straight, straight}, 4)),
      File("one.acv", Acv({{{0, 0}}, straight, straight, straight}, 4)),
      File("cut.acv", Acv({straight, straight, straight, straight}, 4).substr(0, 20)),
      File("tiny.acv", std::string("\0\4", 2)),
  };
  for (const std::string& path : bad) {
    SCOPED_TRACE(path);
    EXPECT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 0);
    EXPECT_TRUE(Capture() == before);
  }
}

// ---- legacy files ----------------------------------------------------------------------

// A legacy file: its header, then values 0..count-1 (0 unless given).
std::string Nvx(int32_t count, const std::vector<std::pair<int32_t, int32_t>>& values) {
  // Value i stands on line i + 2 of the file, behind the header line. Where an index is given
  // twice, the later value wins.
  std::vector<int32_t> V(size_t(count), 0);
  for (auto [i, v] : values) V[size_t(i)] = v;
  std::string text = "Noirvane 1 settings\r\n";
  for (int32_t v : V) text += std::to_string(v) + "\r\n";
  return text;
}

TEST_F(NoirvanePresetTest, LegacyFilesConvertToTheirSettings) {
  // Old rows 0..8 of the per-colour table: row 7 has no successor, the grey row 8 becomes row 7.
  std::vector<std::pair<int32_t, int32_t>> full = {
      {4, 1},  {5, 2},  {6, 3},  {7, 2},  {50, 0}, {51, 0},  {41, 123}, {20, -10}, {21, 5},    {8, 3}, {70, 45},
      {217, 1}, {262, 50}, {263, 40}, {264, 30}, {266, 0}, {267, 0x102030}, {34, 1}, {256, 90}, {257, 60},
      {260, 30}, {259, 15}, {261, 0x405060}, {269 + 5 * 2, 60}, {269 + 5 * 2 + 1, -40}, {269 + 5 * 7, 99},
      {269 + 5 * 8, 40}, {269 + 5 * 8 + 4, 30}};
  // Hue ranges a < b < c < e for every row.
  for (int32_t r = 0; r < 9; ++r)
    for (int32_t j = 0; j < 4; ++j) full.push_back({314 + 4 * r + j, 20 * r + 5 * j + (r == 2 && j == 1 ? 2 : 0)});
  SetControlValue(70, 50);
  const std::string path = File("old look.nvx", Nvx(350, full));
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
  EXPECT_EQ(GetControlValue(kNvModeCombo), NvAdvancedPlusMode);
  EXPECT_EQ(GetControlValue(270), 3);  // old method 1: desaturation
  EXPECT_EQ(GetControlValue(358), 1);
  // The file's 60 becomes 30, while the -40 in the next column is taken over as it is.
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 2, 0, 0), 30);  // brightness halved (V[149] is 0)
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 2, 1, 0), -40);
  EXPECT_EQ(GetControlValue(144), 30);
  EXPECT_EQ(GetControlValue(213), -40);
  // The grey row holds 40, halved to 20. Old row 7 holds 99, so taking the wrong row would show.
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 7, 0, 0), 20);  // the grey row, not old row 7
  EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 7, 4, 0), 30);
  EXPECT_EQ(GetControlValue(149), 20);
  EXPECT_EQ(GetArrayValue(kNvHueRangeArray, 2, 1, 0), 47);
  EXPECT_EQ(GetControlValue(97), 0);
  // Toning at hue 0 and full saturation: a red, as colour and background.
  const int32_t toning = GetControlValue(128);
  EXPECT_EQ(toning & 0xFF, 255);
  EXPECT_EQ((toning >> 8) & 0xFF, (toning >> 16) & 0xFF);
  EXPECT_LE((toning >> 8) & 0xFF, 2);
  EXPECT_EQ(GetControlValue(45), 150);
  // The direct map, brightness, paper, Lab.
  EXPECT_EQ(GetControlValue(50), 123);
  EXPECT_EQ(GetControlValue(20), -3);
  EXPECT_EQ(GetControlValue(21), 20);
  EXPECT_EQ(GetControlValue(41), 0);
  EXPECT_EQ(GetControlValue(36), 1);
  EXPECT_EQ(GetControlValue(70), 45);
  // The vignette and the frame of the 269-value and later versions.
  EXPECT_EQ(GetControlValue(28), 70);
  EXPECT_EQ(GetControlValue(93), 90);
  EXPECT_EQ(GetControlValue(94), 60);
  EXPECT_EQ(GetControlValue(96), 15);
  EXPECT_EQ(GetControlValue(119), 0x405060);
  // The old value counts down from 100: 0 gives 100 here, and 20 gives 80 in the test with 269
  // values.
  EXPECT_EQ(GetControlValue(110), 100);
  EXPECT_EQ(GetControlValue(66), 100);
  EXPECT_EQ(GetControlValue(65), 30);
  EXPECT_EQ(GetControlValue(69), 20);
  EXPECT_EQ(GetControlValue(29), 0x102030);
  // The complement of the colour above, channel by channel: FF - 10, FF - 20 and FF - 30 give EF,
  // DF and CF.
  EXPECT_EQ(GetControlValue(68), 0xEFDFCF);
  EXPECT_EQ(GetControlValue(339), 1);
  // Searched for within the title because the temporary file's prefix and process id stand before
  // the name.
  EXPECT_NE(std::string(gParams->dialogTitle).find("old look"), std::string::npos);

  // Two-colour toning: balance 32 and midpoint 128 make the Bicolor curve's five points.
  const std::string bicolour = File("bicolour.nvx", Nvx(257, {{5, 6}, {51, 0}, {53, 170}, {57, 32}, {59, 128}}));
  ASSERT_EQ(NoirvaneReadPresetFile(bicolour.c_str(), 0), 1);
  // The points are x, y pairs. The ends are fixed at 0,0 and 159,159, and the midpoint 128 scales
  // to 79, as 128 x 159 / 255 is 79.8.
  const int32_t want[5][2] = {{0, 0}, {59, 30}, {79, 79}, {100, 129}, {159, 159}};
  ASSERT_EQ(gCurvePointCount[2], 5);
  for (int32_t k = 0; k < 5; ++k) {
    EXPECT_EQ(GetArrayValue(kNvCurveArray, k, 0, 2), want[k][0]) << k;
    EXPECT_EQ(GetArrayValue(kNvCurveArray, k, 1, 2), want[k][1]) << k;
  }
  EXPECT_NE(GetControlValue(123), GetControlValue(131));
}

TEST_F(NoirvanePresetTest, ShortLegacyFilesTakeOnlyWhatTheyHold) {
  // 257 values: no per-colour data and no vignette or frame; 269 values: the frame but no per-colour data.
  const std::vector<std::pair<int32_t, int32_t>> values = {{6, 2}, {142, 40}, {149, 1}, {217, 1}, {266, 20}};
  // The defaults, against which the values missing from a short file are compared.
  const Settings reset = Capture();
  for (int32_t count : {257, 269}) {
    SCOPED_TRACE(count);
    const std::string path = File(("v" + std::to_string(count) + ".nvx").c_str(), Nvx(count, values));
    ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
    EXPECT_EQ(GetControlValue(142), 40);  // V[149] set: not halved
    EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 0, 0, 0), 40);
    EXPECT_EQ(GetArrayValue(kNvSelectiveArray, 3, 4, 0), reset.tables[size_t(3 * 12 + 4)]);
    EXPECT_EQ(GetControlValue(110), count > 257 ? 80 : reset.values[110]);
  }
}

TEST_F(NoirvanePresetTest, DamagedLegacyFilesAreRefusedAndChangeNothing) {
  const std::string good = Nvx(257, {{20, 10}});
  // The cases differ from a good file in its header, a single line or some zero bytes. The last
  // string needs its length of 4, since it would otherwise end at its first zero.
  const std::string cases[] = {
      "",                                               // no header
      std::string(254, 'h') + "\n1\n2\n",               // header longer than the format's
      "header\n1\n2\nthree\n4\n",                      // a line without a number
      "header\n1\n2x\n",                               // a number with a tail
      "header\n1\n\n3\n",                              // an empty line between values
      good.substr(0, good.size() / 2) + std::string("\0\0\0\n", 4),  // binary garbage
  };
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(2, 0), 1);
  const Settings before = Capture();
  const std::string title = gParams->dialogTitle;
  int n = 0;
  for (const std::string& text : cases) {
    SCOPED_TRACE(n);
    const std::string path = File(("bad" + std::to_string(n++) + ".nvx").c_str(), text);
    EXPECT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 0);
    EXPECT_TRUE(Capture() == before);
    EXPECT_EQ(title, gParams->dialogTitle);
  }
  EXPECT_EQ(NoirvaneReadPresetFile(TempPath("missing.nvx").c_str(), 0), 0);
  // Values beyond any control's range are held to them; more than 350 values end the read.
  std::string huge = "header\n";
  for (int32_t i = 0; i < 400; ++i) huge += (i == 20 ? "99999999999" : i == 41 ? "-5" : "0") + std::string("\n");
  ASSERT_EQ(NoirvaneReadPresetFile(File("huge.nvx", huge).c_str(), 0), 1);
  EXPECT_EQ(GetControlValue(20), GetControlRange(20, 1));
  EXPECT_EQ(GetControlValue(50), 0);
}

TEST_F(NoirvanePresetTest, WritesReplaceAnOldFileAndReportFailures) {
  // The old file stands by while a write to another, impossible path fails; only the successful
  // write below replaces its contents.
  const std::string path = Path("keep.nvp");
  WriteBytes(path, "old");
  // A folder that does not exist cannot take the temporary file.
  EXPECT_EQ(NoirvaneWritePresetFile((TempPath("nofolder") + "\\x\\y.nvp").c_str()), 0);
  EXPECT_EQ(ReadBytes(path), "old");
  ASSERT_EQ(NoirvaneWritePresetFile(path.c_str()), 1);
  EXPECT_EQ(ReadBytes(path).substr(0, 12), "Noirvane2.0\n");
}

// ---- the save-preset dialog ------------------------------------------------------------

// Runs the save dialog and calls each step once from inside its loop; the last
// step must close it. A dialog that does not come up fails the test.
struct SaveDialogRun {
  // Static because a timer without a window hands its callback no pointer to an object, so Tick
  // finds the steps and counters here.
  static inline std::vector<std::function<void(HWND)>> steps;
  static inline size_t next = 0;
  static inline int ticks = 0;
  // The dialog's own message loop dispatches the timer, which is how the steps run while the call
  // that opened the dialog is still waiting for it to close.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    // All standard dialogs share this window class, so the search goes on until it finds one that
    // has the name edit, 1026.
    HWND d = FindWindowA("#32770", nullptr);
    while (d && GetDlgItem(d, 1026) == nullptr) d = FindWindowExA(nullptr, d, "#32770", nullptr);
    if (!d) {
      if (ticks > 200) ADD_FAILURE() << "the save dialog did not come up";
      return;
    }
    if (next < steps.size()) {
      // The index moves on before the step runs, so a step that lets messages through cannot be
      // started a second time.
      steps[next++](d);
      // Restarting the count gives the dialog time to close after each step, rather than measuring
      // from the start of the run.
      ticks = 0;
    } else if (ticks > 100) {
      ADD_FAILURE() << "the save dialog stayed open after the last step";
      // Closing the dialog by force lets the waiting call return, so a failed step ends the test
      // instead of hanging it. The -1 reaches the caller as 0, like Cancel.
      EndDialog(d, -1);
    }
  }
  // call opens the dialog (the dialog alone, or the whole save).
  static int32_t RunCall(const std::function<int32_t()>& call, std::vector<std::function<void(HWND)>> what) {
    steps = std::move(what);
    next = 0, ticks = 0;
    // Without a window the system picks the timer's id, and KillTimer needs the returned value.
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, Tick);
    const int32_t result = call();
    KillTimer(nullptr, timer);
    // A dialog that closes too early leaves steps unrun, which would otherwise pass without
    // notice.
    EXPECT_EQ(next, steps.size()) << "steps left";
    return result;
  }
  static int32_t Run(int32_t german, std::vector<std::function<void(HWND)>> what) {
    return RunCall([german] { return NoirvaneRunSavePresetDialog(german); }, std::move(what));
  }
};

std::string ItemText(HWND d, int id) {
  char text[256] = {};
  GetDlgItemTextA(d, id, text, sizeof text);
  return text;
}
// Sent, not posted: the dialog has handled the click when this returns, so a step can check boxes
// and messages on its next line.
void Click(HWND d, int id) { SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0); }
bool IsChecked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

TEST_F(NoirvanePresetTest, SaveDialogChoosesTheGroupsAndChecksTheName) {
  std::snprintf(gPresetName, sizeof gPresetName, "%s", "Preset 1");
  std::snprintf(gPresetFolder, sizeof gPresetFolder, "%s", TempPath("dir").c_str());
  CreateDirectoryA(gPresetFolder, nullptr);
  NoirvaneActiveGroups();
  const int32_t result = SaveDialogRun::Run(0, {
      [](HWND d) {
        EXPECT_EQ(ItemText(d, 1026), "Preset 1");
        EXPECT_EQ(ItemText(d, 1060), "Tonal Look");
        EXPECT_EQ(ItemText(d, 1057), "B&&W");
        EXPECT_TRUE(IsChecked(d, 1057));
        EXPECT_FALSE(IsChecked(d, 1058));
        // The first section covers groups 0 to 6. With group 0 alone active it must open
        // unchecked.
        EXPECT_FALSE(IsChecked(d, 1052));
        EXPECT_FALSE(GetWindowLongA(GetDlgItem(d, 1067), GWL_STYLE) & WS_VISIBLE);  // group 10 has no box to show
        EXPECT_EQ(GetDlgItem(d, 1074), nullptr);             // nor has group 17
        // Only a hidden box checked counts as none.
        Click(d, 1006);
        CheckDlgButton(d, 1067, BST_CHECKED);
        Click(d, IDOK);
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes.back().text, "Please activate at least one check box under Settings!");
      },
      [](HWND d) {
        // No visible box is checked at this point, yet the name's messages are expected, since
        // Accept checks the name before the groups.
        SetDlgItemTextA(d, 1026, "");
        Click(d, IDOK);
        ASSERT_EQ(gBoxes.size(), 2u);
        EXPECT_EQ(gBoxes.back().text, "Please enter a preset name!");
        SetDlgItemTextA(d, 1026, "bad/name");
        Click(d, IDOK);
        ASSERT_EQ(gBoxes.size(), 3u);
        EXPECT_EQ(gBoxes.back().text, "The preset name contains an illegal letter.");
      },
      [](HWND d) {
        // A section box gives its state to its groups.
        Click(d, 1055);
        for (int g = 18; g <= 23; ++g) EXPECT_TRUE(IsChecked(d, 1057 + g)) << g;
        Click(d, 1055);
        EXPECT_FALSE(IsChecked(d, 1057 + 20));
        Click(d, 1057 + 22);
        SetDlgItemTextA(d, 1026, "Grain Only");
        Click(d, IDOK);
      },
  });
  EXPECT_EQ(result, 1);
  // Still the three messages of the refused attempts, so the last save went through without a
  // question.
  EXPECT_EQ(gBoxes.size(), 3u);
  EXPECT_STREQ(gPresetName, "Grain Only");
  for (int32_t g = 0; g < 27; ++g) {
    // Groups 10 and 17 have no visible box, so the dialog leaves their flags alone and the test
    // makes no claim about them.
    if (g != 10 && g != 17) {
      EXPECT_EQ(gGroupActive[g], g == 22 ? 1 : 0) << g;
    }
  }
}

TEST_F(NoirvanePresetTest, SavePresetWritesTheChosenGroupsAndAsksBeforeOverwriting) {
  std::snprintf(gPresetFolder, sizeof gPresetFolder, "%s", TempPath("dir2").c_str());
  CreateDirectoryA(gPresetFolder, nullptr);
  std::snprintf(gPresetName, sizeof gPresetName, "%s", "Look");
  const std::string path = std::string(gPresetFolder) + "\\Look.nvp";
  DeleteFileA(path.c_str());  // left by an interrupted run
  files_.push_back(path);
  ASSERT_EQ(NoirvaneApplyBuiltinPreset(400, 0), 1);  // tonal look
  SetControlValue(70, 60);
  // The active groups are preselected: B&W, tonal look and grain.
  auto save = [](HWND d) {
    EXPECT_TRUE(IsChecked(d, 1057 + 3));
    EXPECT_TRUE(IsChecked(d, 1057 + 22));
    Click(d, IDOK);
    // If the save is refused, the message texts appear in the test output and explain why the
    // dialog stayed open.
    for (const BoxSeen& b : gBoxes) ADD_FAILURE() << b.text;
  };
  SetControlValue(kNvLanguageCombo, 0);
  // Runs the whole save rather than the dialog alone, so the preselected groups, the written file
  // and the refreshed list are all exercised.
  EXPECT_EQ(SaveDialogRun::RunCall(NoirvaneSavePreset, {save}), 1);
  NoirvaneResetAll(0);
  ASSERT_EQ(NoirvaneReadPresetFile(path.c_str(), 0), 1);
  EXPECT_EQ(GetControlValue(208), 7);
  EXPECT_EQ(GetControlValue(137), 75);
  EXPECT_EQ(GetControlValue(70), 60);

  // The file exists now: No keeps the dialog open, Yes saves.
  gBoxAnswer = IDNO;
  EXPECT_EQ(SaveDialogRun::Run(0, {[](HWND d) {
                                     Click(d, IDOK);
                                     ASSERT_EQ(gBoxes.size(), 1u);
                                     EXPECT_EQ(gBoxes.back().text,
                                               "Do you want to overwrite the existing preset with the same name?");
                                     gBoxAnswer = IDYES;
                                   },
                                   [](HWND d) { Click(d, IDOK); }}),
            1);
  // One question per click. The dialog runs alone here, so the Yes closes it but writes no file.
  EXPECT_EQ(gBoxes.size(), 2u);
}

TEST_F(NoirvanePresetTest, SaveDialogInGerman) {
  NoirvaneActiveGroups();
  EXPECT_EQ(SaveDialogRun::Run(1, {[](HWND d) {
              char title[64] = {};
              GetWindowTextA(d, title, sizeof title);
              EXPECT_STREQ(title, "Preset Speichern");
              EXPECT_EQ(ItemText(d, 1057 + 15), "Gr\xfcn");
              EXPECT_EQ(ItemText(d, 1057 + 16), "Blau");
              EXPECT_EQ(ItemText(d, 1053), "Wahl");
              EXPECT_EQ(ItemText(d, IDCANCEL), "Abbruch");
              // Cancel closes the dialog without the checks in Accept, so the run is expected to
              // return 0.
              Click(d, IDCANCEL);
            }}),
            0);
}

}  // namespace
