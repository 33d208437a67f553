// Tintvane's presets in the live dialog (the program's own main starts it and
// runs the cases from its loop): preset files written and read back for single
// groups and all 27, curves files, damaged files that change nothing, the
// writer's replace-or-keep, and the built-in presets with their side effects:
// the title, the Photography-mode lists, Combine, Mask presets on top, the
// Color Grad list with a direction, the German names.
#include "framework/tests/DialogTestSupport.h"
#include "framework/tests/Screenshot.h"
#include "framework/tests/TestSupport.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"
#include "host/tests/DialogOnceRun.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/presets/parse/TnpFiles.h"

#include <commctrl.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Everything a preset can change: the controls of every group, the curves and both tables.
struct Settings {
  // In curves each curve is its point count followed by its x, y pairs, so where a curve starts
  // depends on the counts before it. In tables each of the nine rows takes 12 numbers: 5 selective
  // values, then 7 hue limits.
  std::vector<int32_t> values, curves, tables;
  bool operator==(const Settings&) const = default;
};

// Reads the live dialog state at the moment of the call, so two snapshots can be compared after a
// reset has replaced the settings in between.
Settings Take() {
  Settings s;
  for (int32_t c = 0; c < 400; ++c) s.values.push_back(GetControlValue(c));
  for (int32_t k = 0; k < 7; ++k) {
    // The count goes first so that a reader can skip a curve: a straight one is stored as 2, 0, 0,
    // 159, 159, five numbers.
    s.curves.push_back(gCurvePointCount[k]);
    for (int32_t p = 0; p < gCurvePointCount[k]; ++p)
      for (int32_t j = 0; j < 2; ++j) s.curves.push_back(GetArrayValue(kNvCurveArray, p, j, k));
  }
  for (int32_t r = 0; r < 9; ++r) {
    // Row r starts at 12 * r, which the single-group test relies on: selective column j is at 12 *
    // r + j and hue limit j at 12 * r + 5 + j.
    for (int32_t j = 0; j < 5; ++j) s.tables.push_back(GetArrayValue(kNvSelectiveArray, r, j, 0));
    for (int32_t j = 0; j < 7; ++j) s.tables.push_back(GetArrayValue(kNvHueRangeArray, r, j, 0));
  }
  return s;
}

std::string Title() {
  char title[512] = {};
  GetWindowTextA(gDialogWindow, title, sizeof title);
  return title;
}

// The folder is emptied on the first call of a run and then shared, so files written by one test
// are still there for the next. Tests that look at the folder's contents have to allow for that.
std::string PresetFolder() {
  static std::string folder;
  if (folder.empty()) {
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    folder = std::string(temp) + "tintvane-preset-tests";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
  }
  return folder;
}
std::string PathOf(const char* name) { return PresetFolder() + "\\" + name; }

std::string ReadAll(const std::string& path) {
  // Binary mode keeps "\r\n" as two bytes, which the exact text comparisons below need.
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // file can be read straight away.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Changes the flags that choose which groups are written, not the settings. The tests call it
// after their presets are applied, just before writing.
void ActivateOnly(std::initializer_list<int32_t> groups) {
  for (int32_t& f : gGroupActive) f = 0;
  for (int32_t g : groups) gGroupActive[g] = 1;
}
void ActivateAll() {
  for (int32_t& f : gGroupActive) f = 1;
}

// A setting with something in every group: film look, grain, frame, grad, a mask.
void RichSetting() {
  // Applied without combining, so whatever an earlier test left behind is gone before the other
  // rows are laid on top.
  ASSERT_EQ(TintvaneApplyBuiltinPreset(140, 0), 1);  // Fuji Velvia: curves, saturation, warmth
  ASSERT_EQ(TintvaneApplyBuiltinPreset(2, 1), 1);    // Autochrome: channel curves, selective hue and saturation
  // A failed ASSERT here leaves this helper but not the test that called it; gtest still marks
  // that test as failed.
  for (int32_t row : {190, 247, 330, 350, 372, 411, 419, 440, 448, 460, 500, 527, 533, 545, 590 + 5, 611})
    ASSERT_EQ(TintvaneApplyBuiltinPreset(row, 1), 1) << row;
  SetArrayValue(kNvSelectiveArray, 4, 1, 0, 33);  // a contrast value of its own, its slider too
  // FormatTnp writes the table's number and ApplyTnpRecords puts that one number into both table
  // and slider. If the two differed here, the slider would come back changed.
  SetControlValue(215, 33);
  // This value and the next lie inside the limits ApplyTnpRecords applies, 0 to 100 for column 4
  // and -100 to 100 for hue columns 4 to 6, so they survive a round trip unclamped.
  SetArrayValue(kNvSelectiveArray, 2, 4, 0, 71);
  SetArrayValue(kNvHueRangeArray, 3, 5, 0, -44);
  SetControlValue(97, 12);
  SetControlValue(40, -7);
  SetControlValue(101, -20);
  SetControlValue(350, 120);
}

std::string Numbers(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::to_string(i) + "\r\n";
  return s;
}

// Builds the bytes of a curves file from 16-bit words: the version 4, the number of curves, then
// for each curve its point count and its numbers. Each point is an output followed by its input.
// {0, 0, 255, 255} is two points and takes 10 bytes.
std::string Acv(const std::vector<std::vector<int>>& curves) {
  std::string b;
  // The high byte goes first, so 255 is stored as 00 FF.
  auto word = [&](int v) { b += char((v >> 8) & 0xFF), b += char(v & 0xFF); };
  word(4);
  word(int(curves.size()));
  for (const auto& c : curves) {
    word(int(c.size() / 2));
    for (int v : c) word(v);
  }
  return b;
}

}  // namespace

TEST(TintvanePresetFiles, AllGroupsWrittenAndReadBackGiveTheSameSettings) {
  RichSetting();
  ActivateAll();
  const std::string path = PathOf("all.tnp");
  ASSERT_EQ(TintvaneWritePresetFile(path.c_str()), 1);
  const Settings written = Take();
  TintvaneResetAll(0);
  // Proves that the reset really changed something; otherwise the comparison after reading could
  // pass with a reader that does nothing.
  ASSERT_NE(Take(), written);
  ASSERT_EQ(TintvaneReadPresetFile(path.c_str(), 0), 1);
  const Settings read = Take();
  // Compare what the groups hold: every control of a group's list, the curves and the tables.
  for (int32_t g = 0; g < 27; ++g)
    for (int32_t i = 0; i < kTvEffectGroups[g].parameterCount; ++i) {
      // Going through the group lists leaves out controls that no group holds, since FormatTnp
      // does not write those.
      const int32_t c = kTvEffectGroups[g].parameters[i];
      EXPECT_EQ(read.values[c], written.values[c]) << "group " << g << " control " << c;
    }
  EXPECT_EQ(read.curves, written.curves);
  EXPECT_EQ(read.tables, written.tables);
  EXPECT_EQ(Title(), std::string(kTintvaneTitle) + " - Last Preset: all");
  const std::string text = ReadAll(path);
  // Searching backwards from position 0 can match just at the start, so this tests a prefix: the
  // header, the group count and the first group's key.
  EXPECT_EQ(text.rfind("Tintvane1.0\r\n27\r\ngGenTone\r\n", 0), 0u) << text.substr(0, 40);
}

TEST(TintvanePresetFiles, EachGroupAloneReadsBackOnItsOwn) {
  for (int32_t g = 0; g < 27; ++g) {
    // Needed in every round, because the reset and the read of the round before have replaced the
    // settings.
    RichSetting();
    ActivateOnly({g});
    const std::string path = PathOf("single.tnp");
    ASSERT_EQ(TintvaneWritePresetFile(path.c_str()), 1);
    const Settings written = Take();
    TintvaneResetAll(0);
    // Taken between the reset and the read: it is the reference for controls that the file must
    // not touch.
    const Settings defaults = Take();
    ASSERT_EQ(TintvaneReadPresetFile(path.c_str(), 0), 1) << g;
    const Settings read = Take();
    for (int32_t i = 0; i < kTvEffectGroups[g].parameterCount; ++i) {
      const int32_t c = kTvEffectGroups[g].parameters[i];
      EXPECT_EQ(read.values[c], written.values[c]) << "group " << g << " control " << c;
    }
    // A control of another group keeps the reset's value (the selective groups share 97 and 40).
    for (int32_t c : {19, 45, 70, 110, 77, 30, 1})
      if (std::find(kTvEffectGroups[g].parameters, kTvEffectGroups[g].parameters + kTvEffectGroups[g].parameterCount,
                    c) == kTvEffectGroups[g].parameters + kTvEffectGroups[g].parameterCount)
        EXPECT_EQ(read.values[c], defaults.values[c]) << "group " << g << " touched control " << c;
    // Groups 0 to 6 each own the curve of the same number.
    if (g <= 6) {
      int32_t at = 0;
      // Steps over the curves before g in the flat list. If curves 0, 1 and 2 have two points
      // each, at goes 5, 10, 15, and curve 3 starts at 15.
      for (int32_t k = 0; k < g; ++k) at += 1 + 2 * written.curves[at];
      const int32_t n = written.curves[at];
      ASSERT_EQ(gCurvePointCount[g], n) << g;
      for (int32_t p = 0; p < n; ++p)
        for (int32_t j = 0; j < 2; ++j)
          EXPECT_EQ(GetArrayValue(kNvCurveArray, p, j, g), written.curves[at + 1 + 2 * p + j]) << g;
    }
    // Each selective group stores one column of its own, g - 7, together with column 4 and the hue
    // limits. For group 8 and row 3 that is 37 and 40, then 41 to 47. The columns of the other
    // selective groups are not in the file and are not compared.
    if (g >= 7 && g <= 10)
      for (int32_t r = 0; r < 9; ++r) {
        for (int32_t j : {g - 7, 4}) EXPECT_EQ(read.tables[12 * r + j], written.tables[12 * r + j]) << g << " row " << r;
        for (int32_t j = 0; j < 7; ++j) EXPECT_EQ(read.tables[12 * r + 5 + j], written.tables[12 * r + 5 + j]) << g;
      }
  }
}

TEST(TintvanePresetFiles, DamagedFilesChangeNothing) {
  // A complete, valid block. Used ahead of a broken one it shows that a file is taken whole or not
  // at all: in the truncated case the tone values must not be applied although they could be read.
  const std::string tone6 = "gGenTone\r\n6\r\n1\r\n2\r\n3\r\n4\r\n5\r\n0\r\n";
  // The tone group has six parameters, which makes the curve cases work: a count of 8 leaves two
  // numbers, one point, and a count of 40 leaves 34 numbers, 17 points. Both fall outside the
  // accepted 2 to 16. The shortened curves file keeps 15 of its 24 bytes, so it ends inside the
  // second curve.
  const struct {
    const char* what;
    const char* name;
    // A std::string and not a char pointer, because the junk case contains zero bytes and gives
    // its length explicitly to keep them.
    std::string bytes;
  } cases[] = {
      {"empty file", "empty.tnp", ""},
      {"binary junk", "junk.tnp", std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe", 20)},
      {"unknown g-key", "key.tnp", "Tintvane1.0\r\n1\r\ngGenToneX\r\n6\r\n1\r\n2\r\n3\r\n4\r\n5\r\n0\r\n"},
      {"group 27", "group.tnp", "Tintvane1.0\r\n1\r\n27\r\n0\r\n"},
      {"group -3", "negative.tnp", "Tintvane1.0\r\n1\r\n-3\r\n0\r\n"},
      {"short value count", "short.tnp", "Tintvane1.0\r\n1\r\ngFX2Grain\r\n3\r\n10\r\n10\r\n10\r\n"},
      {"1 curve point", "one.tnp", "Tintvane1.0\r\n1\r\ngGenTone\r\n8\r\n1\r\n2\r\n3\r\n4\r\n5\r\n0\r\n9\r\n9\r\n"},
      {"17 curve points", "seventeen.tnp", "Tintvane1.0\r\n1\r\ngGenTone\r\n40\r\n" + Numbers(40)},
      {"truncated", "truncated.tnp", "Tintvane1.0\r\n2\r\n" + tone6 + "gFX2Paper\r\n3\r\n10\r\n"},
      {"huge numbers", "huge.tnp", "Tintvane1.0\r\n99999999999999\r\n" + tone6},
      {"negative count", "negcount.tnp", "Tintvane1.0\r\n1\r\ngGenTone\r\n-6\r\n"},
      {"curves file cut short", "cut.acv", Acv({{0, 0, 255, 255}, {0, 0, 255, 255}}).substr(0, 15)},
      {"curves file with a 17-point curve", "many.acv",
       Acv({{0, 0, 255, 255}, std::vector<int>(34, 5), {0, 0, 255, 255}, {0, 0, 255, 255}})},
      {"curves file of 1 point", "single.acv", Acv({{0, 0}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}})},
      {"curves file named in capitals", "upper.ACV", Acv({{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255},
                                                         {0, 0, 255, 255}})},
  };
  RichSetting();
  // RichSetting leaves the name of its last preset in the title. Setting the plain title lets the
  // loop see whether a refused file changed it.
  SetDialogTitle(kTintvaneTitle);
  const Settings before = Take();
  for (const auto& c : cases) {
    const std::string path = PathOf(c.name);
    WriteAll(path, c.bytes);
    EXPECT_EQ(TintvaneReadPresetFile(path.c_str(), 0), 0) << c.what;
    // Compared with the one snapshot from before the loop, so a change made by one case would show
    // in the cases after it as well.
    EXPECT_TRUE(Take() == before) << c.what << ": the settings changed";
    EXPECT_EQ(Title(), kTintvaneTitle) << c.what;
  }
  // A missing file, a null path and an empty path are refused in the same way as a damaged file,
  // with or without keepOthers.
  EXPECT_EQ(TintvaneReadPresetFile(PathOf("missing.tnp").c_str(), 0), 0);
  EXPECT_EQ(TintvaneReadPresetFile(nullptr, 0), 0);
  EXPECT_EQ(TintvaneReadPresetFile("", 1), 0);
  EXPECT_TRUE(Take() == before);
}

TEST(TintvanePresetFiles, CurvesFilesFillTheToneAndChannelCurves) {
  // Two points per curve: (0,0)-(255,255) is the identity; a mid point at input 128 lands at 79.
  WriteAll(PathOf("two.acv"), Acv({{0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}}));
  // Fills the curves and the grain first, so that the straight curves and the zero grain below
  // must come from the read.
  RichSetting();
  ASSERT_EQ(TintvaneReadPresetFile(PathOf("two.acv").c_str(), 0), 1);
  // The four curves of the file go, in this order, to curve 0 and then 3, 4 and 5. Their 0 to 255
  // scale becomes 0 to 159, so the end point 255 must arrive as 159.
  for (int32_t k : {0, 3, 4, 5}) {
    ASSERT_EQ(gCurvePointCount[k], 2) << k;
    EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 0, k), 159);
    EXPECT_EQ(GetArrayValue(kNvCurveArray, 1, 1, k), 159);
  }
  EXPECT_EQ(GetControlValue(70), 0) << "without keepOthers the settings are reset first";
  EXPECT_EQ(Title(), std::string(kTintvaneTitle) + " - Last Preset: two");

  // The offset of 3 per curve makes the four differ, so curves that landed in the wrong place
  // would show. Point 14 of curve 2 has the output 238 + 6 = 244; the outputs are capped at 255.
  std::vector<std::vector<int>> sixteen(4);
  for (int k = 0; k < 4; ++k)
    for (int p = 0; p < 16; ++p) sixteen[k].push_back(std::min(255, p * 17 + k * 3)), sixteen[k].push_back(p * 17);
  // Index 15 is the input of point 7, since each point stores its output first. It replaces 119,
  // which would scale to 74.
  sixteen[1][2 * 7 + 1] = 128;  // red: an input of 128
  WriteAll(PathOf("sixteen.acv"), Acv(sixteen));
  RichSetting();
  const int32_t grain = GetControlValue(70);
  ASSERT_EQ(TintvaneReadPresetFile(PathOf("sixteen.acv").c_str(), 1), 1);
  EXPECT_EQ(GetControlValue(70), grain) << "keepOthers keeps the other settings";
  const int32_t targets[4] = {0, 3, 4, 5};
  for (int k = 0; k < 4; ++k) {
    ASSERT_EQ(gCurvePointCount[targets[k]], 16) << k;
    for (int p = 0; p < 16; ++p)
      EXPECT_EQ(GetArrayValue(kNvCurveArray, p, 1, targets[k]), std::min(255, p * 17 + k * 3) * 159 / 255);
  }
  // 128 * 159 / 255 is 79.8, and the whole-number division drops the fraction. Rounding to nearest
  // would give 80 and fail here.
  EXPECT_EQ(GetArrayValue(kNvCurveArray, 7, 0, 3), 79);
  EXPECT_EQ(gCurvePointCount[1], 2) << "curves 1, 2 and 6 are not in a curves file";
}

TEST(TintvanePresetFiles, WritingReplacesTheFileOrKeepsTheOldOne) {
  RichSetting();
  ActivateOnly({22});
  const std::string path = PathOf("replace.tnp");
  // Much longer than the preset that replaces it, so any tail of the old contents would be found
  // by the search below.
  WriteAll(path, std::string(5000, 'x'));
  ASSERT_EQ(TintvaneWritePresetFile(path.c_str()), 1);
  const std::string text = ReadAll(path);
  EXPECT_EQ(text.rfind("Tintvane1.0\r\n1\r\ngFX2Grain\r\n7\r\n", 0), 0u) << text;
  // The search is for a lower-case x, so the capital X in the group's key does not match.
  EXPECT_EQ(text.find('x'), std::string::npos);
  // A folder that does not exist: 0, nothing written.
  EXPECT_EQ(TintvaneWritePresetFile(PathOf("no such folder\\a.tnp").c_str()), 0);
  EXPECT_EQ(TintvaneWritePresetFile(""), 0);
  // No temporary file is left beside the preset.
  int32_t files = 0;
  // Counts names that contain "replace", so a temporary file named after the preset would raise
  // the count to 2. Files of other tests in the shared folder are left out.
  for (const auto& e : std::filesystem::directory_iterator(PresetFolder()))
    files += e.path().filename().string().find("replace") != std::string::npos;
  EXPECT_EQ(files, 1);
  // Writing with only the tone group and an identity curve.
  TintvaneResetAll(0);
  // Set after the reset, so that just the tone group is active whatever the reset does to the
  // flags.
  ActivateOnly({0});
  ASSERT_EQ(TintvaneWritePresetFile(path.c_str()), 1);
  // The whole file is compared, so this fixes the format byte for byte: ten numbers, of which six
  // are the controls at zero and four are the points (0,0) and (159,159).
  EXPECT_EQ(ReadAll(path), "Tintvane1.0\r\n1\r\ngGenTone\r\n10\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n159\r\n159\r\n");
}

TEST(TintvaneBuiltinPresets, MaskPresetsKeepTheOtherSettings) {
  ASSERT_EQ(TintvaneApplyBuiltinPreset(140, 0), 1);
  ASSERT_EQ(TintvaneApplyBuiltinPreset(500, 1), 1);
  // Taken once, outside the loop, so that each mask row is measured against the same look and
  // small changes cannot add up unnoticed.
  const Settings before = Take();
  for (int32_t row = 601; row <= 618; ++row) {
    // Combining is off here, yet the other settings must stay: Mask rows are the exception to the
    // reset checked further down.
    ASSERT_EQ(TintvaneApplyBuiltinPreset(row, 0), 1) << row;
    const Settings now = Take();
    const NvEffectGroup& mask = kTvEffectGroups[25];
    for (int32_t c = 0; c < 310; ++c)
      if (std::find(mask.parameters, mask.parameters + mask.parameterCount, c) == mask.parameters + mask.parameterCount)
        ASSERT_EQ(now.values[c], before.values[c]) << "mask row " << row << " changed control " << c;
    EXPECT_EQ(now.curves, before.curves);
    EXPECT_EQ(GetControlValue(kTvMaskMethod), 2) << row;
  }
  // Any other row starts from the defaults unless combined.
  ASSERT_EQ(TintvaneApplyBuiltinPreset(247, 0), 1);
  EXPECT_EQ(GetControlValue(110), 0);
  EXPECT_EQ(GetControlValue(kTvMaskMethod), 0);
  ASSERT_EQ(TintvaneApplyBuiltinPreset(190, 1), 1);  // combined: the filter stays
  // Row 247 set control 45 to 150, and the combined row 190 must leave it alone.
  EXPECT_EQ(GetControlValue(45), 150);
  EXPECT_GT(GetControlValue(70), 0);
}

TEST(TintvaneBuiltinPresets, RowsWithoutPresetsResetEverything) {
  // Rows 0 and 1 reset even when combined; row 58 (no groups) resets as any row does.
  for (auto [row, combine] : {std::pair{0, 1}, {1, 1}, {58, 0}}) {
    // Each round starts from a film look, so there is something for the row to reset.
    ASSERT_EQ(TintvaneApplyBuiltinPreset(140, 0), 1);
    ASSERT_EQ(TintvaneApplyBuiltinPreset(row, combine), 1);
    EXPECT_EQ(GetControlValue(82), 0) << row;
    for (int32_t k = 0; k < 7; ++k) EXPECT_EQ(gCurvePointCount[k], 2) << row;
  }
  // The rows end at 618, so 619 is the first one past the table.
  EXPECT_EQ(TintvaneApplyBuiltinPreset(619, 0), 0);
  EXPECT_EQ(TintvaneApplyBuiltinPreset(-1, 0), 0);
}

TEST(TintvaneBuiltinPresets, RedOutWithDirectionLeftGivesTheDirectionRow) {
  // The first argument is the item of the Color Grad list, the second the direction: 2 is left, 0
  // up, 4 out.
  ASSERT_EQ(TintvaneApplyListPreset(1, 2), 1);
  const int32_t controls[11] = {76, 125, 77, 263, 242, 231, 232, 78, 140, 167, 166};
  // Paired by index with the controls above. The direction's values win over those of the colour's
  // own row: control 77 becomes 33, where the Red Out presets set 50, while the colour in 135
  // stays Red Out's.
  const int32_t left[11] = {0, 1, 33, 0, 128, 0, 0, 128, 255, 0, 90};
  for (int32_t k = 0; k < 11; ++k) EXPECT_EQ(GetControlValue(controls[k]), left[k]) << controls[k];
  EXPECT_EQ(GetControlValue(135), 5592575) << "the colour of Red Out";
  // Two-colour rows keep their kind: Cool-Warm (22) up and out.
  ASSERT_EQ(TintvaneApplyListPreset(22, 0), 1);
  EXPECT_EQ(GetControlValue(76), 2);
  ASSERT_EQ(TintvaneApplyListPreset(22, 4), 1);
  EXPECT_EQ(GetControlValue(76), 6);
  // Direction 6 shares the kind 2 with up, so control 140 is checked as well to tell that its own
  // values were applied.
  ASSERT_EQ(TintvaneApplyListPreset(22, 6), 1);
  EXPECT_EQ(GetControlValue(76), 2);
  EXPECT_EQ(GetControlValue(140), 144);
  // Only the direction: the colour stays.
  const int32_t colour = GetControlValue(135);
  // An item of -1 means that no colour was chosen, so the direction is laid over the current grad.
  ASSERT_EQ(TintvaneApplyListPreset(-1, 3), 1);
  EXPECT_EQ(GetControlValue(135), colour);
  // The opposite sign of the 90 that direction 2 gave above.
  EXPECT_EQ(GetControlValue(166), -90);
  // None: the grad off.
  ASSERT_EQ(TintvaneApplyListPreset(0, 3), 1);
  EXPECT_EQ(GetControlValue(77), 0);
}

TEST(TintvaneBuiltinPresets, TitleAndListsFollowThePreset) {
  ASSERT_EQ(GetControlValue(kTvModeCombo), TvAdvancedMode);
  ASSERT_EQ(TintvaneApplyBuiltinPreset(247, 0), 1);
  EXPECT_EQ(Title(), std::string(kTintvaneTitle) + " - Last Preset: Blue (80A)");
  char text[256] = {};
  // The control's value is used as the item number, so this reads the text of the item now
  // selected in list 172.
  ASSERT_GT(GetItemText(172, GetControlValue(172), text), 0);
  EXPECT_STREQ(text, "Blue (80A)");
  // One preset sets two controls: the name splits into the colour in list 173 and the direction in
  // its own combo. Blue Up below does the same with direction 0.
  ASSERT_EQ(TintvaneApplyBuiltinPreset(289, 0), 1);  // Red Out
  ASSERT_GT(GetItemText(173, GetControlValue(173), text), 0);
  EXPECT_STREQ(text, "Red");
  EXPECT_EQ(GetControlValue(kTvDirectionCombo), 4);
  ASSERT_EQ(TintvaneApplyBuiltinPreset(298, 0), 1);  // Blue Up
  ASSERT_GT(GetItemText(173, GetControlValue(173), text), 0);
  EXPECT_STREQ(text, "Blue");
  EXPECT_EQ(GetControlValue(kTvDirectionCombo), 0);
  ASSERT_EQ(TintvaneApplyBuiltinPreset(500, 0), 1);  // Film Edge 4: a list after separators
  ASSERT_GT(GetItemText(181, GetControlValue(181), text), 0);
  EXPECT_STREQ(text, "Film Edge 4");

  // In German the lists, the title and the names.
  const int32_t old = SetControlValue(338, 1);
  // SetControlValue returned the previous value, which the change event takes along. The assertion
  // after it makes sure that the language really changed before any German text is compared.
  FireEvent(338, EventChange, old);
  ASSERT_EQ(NoirvaneCurrentLanguage(), 1);
  ASSERT_EQ(TintvaneApplyBuiltinPreset(247, 0), 1);
  EXPECT_EQ(Title(), std::string(kTintvaneTitle) + " - Last Preset: Blau (80A)");
  ASSERT_GT(GetItemText(172, GetControlValue(172), text), 0);
  EXPECT_STREQ(text, "Blau (80A)");
  ASSERT_GT(GetItemText(173, 1, text), 0);
  // Item 1 is a separator of 46 dashes, which is why the first colour is item 2.
  EXPECT_STREQ(text, std::string(46, '-').c_str());
  ASSERT_GT(GetItemText(173, 2, text), 0);
  EXPECT_STREQ(text, "Rot");
  ASSERT_GT(GetItemText(kTvDirectionCombo, 6, text), 0);
  EXPECT_STREQ(text, "Reflektor");
  ASSERT_EQ(TintvaneApplyBuiltinPreset(113, 0), 1);
  EXPECT_EQ(Title(), std::string(kTintvaneTitle) + " - Last Preset: Aus (Digital)");
  // Goes back to English, since the tests share one dialog and later ones compare English texts.
  // The inner call runs first and supplies the previous value for the event.
  FireEvent(338, EventChange, SetControlValue(338, 0));
  ASSERT_EQ(NoirvaneCurrentLanguage(), 0);
}

TEST(TintvaneBuiltinPresets, DifferentShadowsAndHighlightsUnlinkThem) {
  ASSERT_EQ(TintvaneApplyBuiltinPreset(4, 0), 1);
  SetControlValue(27, 1);
  // Combined, so that a reset to the defaults cannot be what sets control 27; the same holds for
  // the row after it.
  ASSERT_EQ(TintvaneApplyBuiltinPreset(4, 1), 1);  // 30 and 30: the link stays
  EXPECT_EQ(GetControlValue(27), 1);
  ASSERT_EQ(TintvaneApplyBuiltinPreset(411, 1), 1);  // Dark Shadows: 50 and 0
  EXPECT_EQ(GetControlValue(27), 0);
  EXPECT_EQ(GetControlValue(25), 50);
  EXPECT_EQ(GetControlValue(26), 0);
}

namespace {

// Returns -1 if the list has no window, which keeps that apart from an empty list.
int32_t ListRows() {
  HWND w = gParams->controls[kTvPresetList].window;
  return w ? int32_t(SendMessageA(w, LVM_GETITEMCOUNT, 0, 0)) : -1;
}

void Shoot(const char* name) {
  if (!kImagingLibraryLoads) return;  // a 32-bit standalone program shows no image
  // Repaints the dialog and its children at once, and the message pump then handles what is still
  // queued, so that the picture shows the state the test has just set.
  RedrawWindow(gDialogWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages();
  char path[MAX_PATH];
  // The build kind is part of the name, so the plug-in and the standalone run do not overwrite
  // each other's pictures.
  std::snprintf(path, sizeof path, "%s/tintvane_presets_%s_%s.bmp", TV_SCREENSHOT_DIR,
                VM_PLUGIN_BUILD ? "plugin" : "st", name);
  EXPECT_TRUE(SaveWindowBmp(gDialogWindow, path)) << path;
}

// Does what a user's choice does: sets the filter, then calls the handler with the item that was
// selected before. The handler needs it to step over a separator: item 5 reached from 4 ends on 6,
// reached from 6 it ends on 4.
int32_t ChooseCategory(int32_t item, int32_t previous) {
  SetControlValue(kTvCategoryFilter, item);
  return TintvaneCategoryChosen(previous);
}

}  // namespace

TEST(TintvanePresetList, CategoriesFillTheListAndRowsApplyTheirPresets) {
  const int32_t old = SetControlValue(310, 0);
  FireEvent(310, EventChange, old);
  // Item and category differ because separators take up positions in the filter: item 2 is
  // category 0, item 6 is category 3 and item 24 is category 20.
  struct Case {
    int32_t item, category;
    const char* shot;
  } cases[] = {{6, 3, "color_film"}, {9, 6, "color_grad"}, {17, 14, "frame"}, {2, 0, nullptr}, {24, 20, nullptr}};
  for (const Case& k : cases) {
    EXPECT_EQ(ChooseCategory(k.item, 0), 1);
    EXPECT_EQ(NoirvaneCategoryFromList(), k.category) << k.item;
    // A category's size is the distance to the next start. Category 3 runs from row 113 up to 182,
    // so the list must hold 69 rows.
    EXPECT_EQ(ListRows(), gCategoryStart[k.category + 1] - gCategoryStart[k.category]) << k.item;
    EXPECT_EQ(gParams->controls[kTvCollapseButton].state, 1) << "the collapse button is off for a category";
    // The second row of the category, chosen in the list.
    if (ListRows() > 1) {
      SetControlValue(kTvPresetList, 1);
      EXPECT_EQ(TintvanePresetListChosen(0), 0);
      // The list counts from the start of the category, so list row 1 in category 3 is preset 114.
      const int32_t row = gCategoryStart[k.category] + 1;
      EXPECT_EQ(Title(), std::string(kTintvaneTitle) + " - Last Preset: " + kTvPresetNames[0][row]) << row;
      EXPECT_STREQ(gPresetName, kTvPresetNames[0][row]);
    }
    if (k.shot) Shoot(k.shot);
  }
  // The separators are stepped over in the direction of the move.
  ChooseCategory(5, 4);
  EXPECT_EQ(GetControlValue(kTvCategoryFilter), 6);
  ChooseCategory(5, 6);
  EXPECT_EQ(GetControlValue(kTvCategoryFilter), 4);
  ChooseCategory(18, 17);
  EXPECT_EQ(GetControlValue(kTvCategoryFilter), 19);
  // Show All: every row, and the collapse button on again.
  EXPECT_EQ(ChooseCategory(0, 19), 1);
  EXPECT_EQ(NoirvaneCategoryFromList(), -1);
  // At least, not exactly: preset files found in the user's folder are listed here too.
  EXPECT_GE(ListRows(), kTvPresetRows);
  EXPECT_EQ(gParams->controls[kTvCollapseButton].state, 3);
  Shoot("show_all");
  // No row chosen: nothing happens.
  SetControlValue(kTvPresetList, -1);
  EXPECT_EQ(TintvanePresetListChosen(0), 1);
}

TEST(TintvanePresetList, OwnPresetFilesFollowTheFirstRow) {
  // An own preset that sets the grain, and a damaged one.
  RichSetting();
  ActivateOnly({22});
  char folder[kSettingsPathSize] = {};
  // The folder the program itself scans, not the temporary one of the other tests, which is why
  // both files are removed again at the end.
  GetPresetFolder(folder, NvProduct().productFolder, NvProduct().registryPath);
  std::filesystem::create_directories(folder);
  const std::string good = std::string(folder) + "\\A grain.tnp", bad = std::string(folder) + "\\B broken.tnp";
  ASSERT_EQ(TintvaneWritePresetFile(good.c_str()), 1);
  // The group key is unknown, so the file is listed like any other but cannot be applied.
  WriteAll(bad, "Tintvane1.0\r\n1\r\ngNothing\r\n0\r\n");
  const int32_t grain = GetControlValue(70);
  // The scan counts files without judging their contents, so the broken one is included. The count
  // also requires that the folder holds no other presets.
  ASSERT_EQ(NoirvaneScanPresetFolder(), 2);
  ChooseCategory(0, 2);
  // Clears the grain, so that finding it again proves it was read from the file.
  TintvaneResetAll(0);
  SetControlValue(kTvPresetList, 1);
  EXPECT_EQ(TintvanePresetListChosen(0), 0);
  EXPECT_EQ(GetControlValue(70), grain);
  EXPECT_STREQ(gPresetName, "A grain");
  const Settings before = Take();
  SetControlValue(kTvPresetList, 2);
  // The list's own change event has already tried the file once: count the boxes of the call below.
  PumpMessages();
  gBoxes.clear();
  EXPECT_EQ(TintvanePresetListChosen(0), 0);
  const Settings after = Take();
  // The list's own value is left out because the test changed it after the first snapshot.
  for (size_t i = 0; i < after.values.size(); ++i)
    if (i != size_t(kTvPresetList)) EXPECT_EQ(after.values[i], before.values[i]) << "control " << i;
  EXPECT_EQ(after.curves, before.curves);
  EXPECT_EQ(after.tables, before.tables);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "Failed to open preset file.");
  gBoxes.clear();
  std::filesystem::remove(good);
  std::filesystem::remove(bad);
  // Scans again so that the program's list no longer names the two deleted files.
  NoirvaneScanPresetFolder();
}

// ---- the shared preset dialogs: a .tnp saved through them and opened again ----

namespace {

// Answers the dialogs a call opens, one step each, from a timer inside their
// loops; a step answers false while its dialog is not up yet. A dialog that
// never comes up is cancelled after a few seconds and the test fails.
struct DialogSteps {
  // Static because a timer procedure receives no pointer to its caller's data. The steps are
  // shared, so one Run must end before the next begins.
  static inline std::vector<std::function<bool()>> steps;
  static inline size_t next = 0;
  static inline int ticks = 0;
  // Called about every 30 ms while a dialog's message loop runs. A step that answers true hands
  // over to the next and restarts the count, so each step has its own 200 ticks, roughly six
  // seconds, before the dialogs are cancelled.
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    ++ticks;
    if (next < steps.size() && steps[next]()) {
      ++next, ticks = 0;
    } else if (ticks > 200) {
      ADD_FAILURE() << "dialog step " << next << " found no dialog";
      // Goes through the visible top-level dialogs except the program's own. The cancel is posted
      // and not sent, so this procedure returns before a dialog closes.
      for (HWND d = FindWindowA("#32770", nullptr); d; d = FindWindowExA(nullptr, d, "#32770", nullptr))
        if (d != gDialogWindow && IsWindowVisible(d)) PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
      ticks = 0;
    }
  }
  // The call blocks while its dialogs are open. The timer belongs to the thread and not to a
  // window, so whichever modal loop is running delivers its ticks. Steps left over at the end mean
  // that an expected dialog did not appear.
  static int32_t Run(const std::function<int32_t()>& call, std::vector<std::function<bool()>> what) {
    steps = std::move(what);
    next = 0, ticks = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, Tick);
    const int32_t result = call();
    KillTimer(nullptr, timer);
    EXPECT_EQ(next, steps.size()) << "steps left";
    return result;
  }
};

BOOL CALLBACK TypeFileName(HWND c, LPARAM text) {
  char cls[16] = {};
  GetClassNameA(c, cls, sizeof cls);
  // The file name field is recognised by its id or by its class. Returning TRUE keeps the search
  // going through the remaining child windows.
  if (GetDlgCtrlID(c) == 1148 || std::string(cls) == "Edit") SetWindowTextA(c, reinterpret_cast<const char*>(text));
  return TRUE;
}
// The common file dialog of that title: the path typed as the file name, then OK.
std::function<bool()> AnswerFileDialog(std::string title, std::string path) {
  // Title and path are captured by copy, because the step runs from the timer long after this
  // function has returned.
  return [title, path] {
    HWND d = FindWindowA("#32770", title.c_str());
    // False means not yet: the same step is tried again on the next tick.
    if (!d || !IsWindowVisible(d)) return false;
    EnumChildWindows(d, TypeFileName, reinterpret_cast<LPARAM>(path.c_str()));
    // Posted, so that the step returns and is counted as done before the dialog reacts and closes.
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(d, IDOK)));
    return true;
  };
}

std::string ItemText(HWND d, int id) {
  char text[256] = {};
  GetDlgItemTextA(d, id, text, sizeof text);
  return text;
}

}  // namespace

TEST(TintvanePresetDialogs, SaveAsWritesATnpThatOpenReadsBack) {
  RichSetting();
  const std::string name = "Dialog look", path = PathOf("Dialog look.tnp");
  // Removes a file left by an earlier run, so that the existence check further down can pass only
  // for one written now.
  std::filesystem::remove(path);
  const int32_t active = TintvaneActiveGroups();
  ASSERT_GT(active, 3);
  // A copy made before the dialogs open, as the reference for the check boxes.
  std::vector<int32_t> expected(std::begin(gGroupActive), std::end(gGroupActive));
  gBoxes.clear();
  // Two dialogs follow each other: the file dialog, where the name is typed without an extension,
  // then the choice of groups. That the file exists as ".tnp" afterwards shows that the extension
  // was added.
  DialogSteps::Run(NoirvaneSavePresetAsDialog,
                   {AnswerFileDialog(NoirvaneShortText(158), PresetFolder() + "\\" + name), [&] {
                      HWND d = FindWindowA("#32770", "Save Preset");
                      if (!d || !IsWindowVisible(d) || !GetDlgItem(d, 1026)) return false;
                      // Tintvane's sections and groups, checked as the settings have them.
                      EXPECT_EQ(ItemText(d, 1026), name);
                      EXPECT_EQ(ItemText(d, 1052), "Main");
                      EXPECT_EQ(ItemText(d, 1054), "FX1");
                      // The box of group g has the id 1057 + g, so 11 gives 1068.
                      EXPECT_EQ(ItemText(d, 1057 + 11), "Color Warmth");
                      EXPECT_EQ(ItemText(d, 1057 + 22), "Grain");
                      // Reads the control's own style bit, because IsWindowVisible would also say
                      // no when just a parent window is hidden.
                      EXPECT_FALSE(GetWindowLongA(GetDlgItem(d, 1057 + 15), GWL_STYLE) & WS_VISIBLE);
                      EXPECT_TRUE(GetWindowLongA(GetDlgItem(d, 1057 + 10), GWL_STYLE) & WS_VISIBLE);
                      // (The shared dialog has no box for group 17: its flag stays as the settings give it.)
                      for (int32_t g = 0; g < 27; ++g)
                        if (GetDlgItem(d, 1057 + g))
                          EXPECT_EQ(IsDlgButtonChecked(d, 1057 + g) == BST_CHECKED, expected[g] != 0) << "group " << g;
                      SendMessageA(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
                      return true;
                    }});
  // No message box is expected, so the text of any that came up is reported as a failure.
  for (const BoxSeen& b : gBoxes) ADD_FAILURE() << b.text;
  gBoxes.clear();
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(ReadAll(path).rfind("Tintvane1.0", 0), 0u);
  EXPECT_STREQ(gPresetName, name.c_str());
  const Settings saved = Take();

  // What the file gives when read directly, from the defaults.
  TintvaneResetAll(0);
  ASSERT_EQ(TintvaneReadPresetFile(path.c_str(), 0), 1);
  const Settings direct = Take();
  EXPECT_EQ(direct.curves, saved.curves);
  EXPECT_EQ(direct.tables, saved.tables);
  for (int32_t ctl : {70, 110, 77, 28, 82, 215, 97, 40})
    EXPECT_EQ(direct.values[size_t(ctl)], saved.values[size_t(ctl)]) << "control " << ctl;

  // The open dialog reads the same file into the same settings.
  TintvaneResetAll(0);
  SetControlValue(351, 0);  // Combine off: the file replaces the settings
  EXPECT_EQ(DialogSteps::Run(NoirvaneOpenPresetDialog, {AnswerFileDialog(NoirvaneShortText(156), path)}), 1);
  for (const BoxSeen& b : gBoxes) ADD_FAILURE() << b.text;
  gBoxes.clear();
  const Settings opened = Take();
  EXPECT_EQ(opened.curves, direct.curves);
  EXPECT_EQ(opened.tables, direct.tables);
  // The list's selection is left out: it belongs to the dialog and not to the preset.
  for (int32_t ctl = 0; ctl < 310; ++ctl)
    if (ctl != kTvPresetList) EXPECT_EQ(opened.values[size_t(ctl)], direct.values[size_t(ctl)]) << "control " << ctl;
  std::filesystem::remove(path);
  NoirvaneScanPresetFolder();
}

int main(int argc, char** argv) {
  return RunDialogOnce(argc, argv, {
      .entries = TintvaneEntryPoints,
      .productFolder = TintvaneDescription().productFolder,
      .width = 600,
      .height = 400,
      .pixel = [](int32_t x, int32_t y, int32_t rgb[3]) {
        // A smooth test picture: red grows with x, green with y, and blue falls along the diagonal
        // from 255 to 1 at the last pixel, so each value stays within 0 to 255.
        rgb[0] = (x * 255) / 600, rgb[1] = (y * 255) / 400, rgb[2] = 255 - (x + y) * 255 / 1000;
      },
  });
}
