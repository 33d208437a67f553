// Tintvane's preset files natively: writing and reading back single groups and
// all 27, the written form of a tone-only file, curves files with 2 and 16
// points, and a table of damaged files that must all be refused.
#include "products/tintvane/presets/parse/TnpFiles.h"
#include "products/tintvane/dialog/TintvaneTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace tvparse;
using nvparse::NvpRecord;

namespace {

// A state where every value differs from its default and stays inside its control.
TnpState SampleState(int32_t seed) {
  // Zeroed first, so curve points past each count are 0. Of the selective groups' controls only
  // the last two keep the value from the first loop; the sliders before them are overwritten from
  // the table at the end.
  TnpState s{};
  // The formula gives -100..100 and the bounds then fit it to the control: for control 19 and seed
  // 3, 706 % 201 - 100 is 3.
  for (int32_t c = 0; c < kControlCount; ++c) s.values[c] = BoundedControlValue(c, (c * 37 + seed) % 201 - 100);
  for (int32_t k = 0; k < kCurves; ++k) {
    // Counts stay within the 2..16 points a file may hold; seed 3 gives 5 points for curve 0 and
    // 11 for curve 6.
    s.curveCount[k] = 2 + (k + seed) % 15;
    for (int32_t p = 0; p < s.curveCount[k]; ++p) {
      // Spreads x evenly with the ends exactly on 0 and 159: five points give 0, 39, 79, 119, 159.
      s.curves[k][p][0] = p * kCurveMax / (s.curveCount[k] - 1);
      s.curves[k][p][1] = (p * 53 + k * 7 + seed) % 160;
    }
  }
  for (int32_t r = 0; r < 9; ++r) {
    // Table values, tolerances and hue ranges all lie inside the bounds applied on reading, so a
    // round trip can be compared for exact equality.
    for (int32_t j = 0; j < 4; ++j) s.selective[r][j] = (r * 11 + j * 5 + seed) % 100 - 50;
    s.selective[r][4] = (r * 9 + seed) % 101;
    for (int32_t j = 0; j < 7; ++j) s.hueRanges[r][j] = j < 4 ? (r * 29 + j * 10 + seed) % 256 : (r * 17 + j + seed) % 201 - 100;
  }
  // The per-colour sliders mirror their table column, as the dialog keeps them.
  for (int32_t g = 7; g <= 10; ++g)
    for (int32_t i = 0; i < kTvEffectGroups[g].parameterCount - 2; ++i)
      s.values[kTvEffectGroups[g].parameters[i]] = s.selective[i][g - 7];
  return s;
}

// Zero controls and tables, and every curve a straight line from (0, 0) to (159, 159). The first
// point needs no assignment because the state starts zeroed.
TnpState Defaults() {
  TnpState s{};
  for (int32_t k = 0; k < kCurves; ++k) {
    s.curveCount[k] = 2;
    s.curves[k][1][0] = s.curves[k][1][1] = kCurveMax;
  }
  return s;
}

// What a group's block carries, compared between two states.
void ExpectGroupEqual(const TnpState& a, const TnpState& b, int32_t g) {
  // Controls are compared for every group; curves and tables only where the group carries them.
  const NvEffectGroup& group = kTvEffectGroups[g];
  for (int32_t i = 0; i < group.parameterCount; ++i)
    EXPECT_EQ(a.values[group.parameters[i]], b.values[group.parameters[i]]) << "group " << g << " control " << group.parameters[i];
  if (IsCurveGroup(g)) {
    // An assertion, not an expectation: the loop below uses a's count to index both states. It
    // leaves this helper only, and the calling test goes on.
    ASSERT_EQ(a.curveCount[g], b.curveCount[g]) << g;
    for (int32_t p = 0; p < a.curveCount[g]; ++p)
      for (int32_t j = 0; j < 2; ++j) EXPECT_EQ(a.curves[g][p][j], b.curves[g][p][j]) << g << " point " << p;
  }
  if (IsSelectiveGroup(g))
    for (int32_t r = 0; r < 9; ++r) {
      // Each selective group owns one column, while column 4 and the hue ranges are written with
      // all four, so they are checked for each.
      EXPECT_EQ(a.selective[r][g - 7], b.selective[r][g - 7]);
      EXPECT_EQ(a.selective[r][4], b.selective[r][4]);
      for (int32_t j = 0; j < 7; ++j) EXPECT_EQ(a.hueRanges[r][j], b.hueRanges[r][j]);
    }
}

// The last line gets its CR LF too, as FormatTnp writes it, so the result can be compared with a
// whole file.
std::string Lines(const std::vector<std::string>& l) {
  std::string s;
  for (const auto& x : l) s += x + "\r\n";
  return s;
}

// The count line always agrees with the values that follow: Block("3", 5, -7) gives "3", "5" and
// five times "-7". Cases with a wrong count spell out their lines instead.
std::vector<std::string> Block(const char* key, int32_t n, int32_t value = 0) {
  std::vector<std::string> l = {key, std::to_string(n)};
  for (int32_t i = 0; i < n; ++i) l.push_back(std::to_string(value));
  return l;
}

// The group count in the header part is written by hand and not derived from the blocks, which
// lets a case announce a group that is not there.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Builds the bytes from 16-bit words, high byte first: version, number of curves, then for each
// curve its point count and its values. A curve of two points takes 2 + 8 = 10 bytes.
std::string Acv(const std::vector<std::vector<int>>& curves, int version = 4) {
  std::string b;
  auto word = [&](int v) { b += char((v >> 8) & 0xFF), b += char(v & 0xFF); };
  word(version);
  word(int(curves.size()));
  for (const auto& c : curves) {
    word(int(c.size() / 2));
    for (int v : c) word(v);
  }
  return b;
}

}  // namespace

TEST(TnpFiles, ToneOnlyFileHasTheDocumentedForm) {
  TnpState s = Defaults();
  // Sets the flag of group 0 only; the remaining flags are zero.
  int32_t active[kGroupCount] = {1};
  // The 10 counts six control values and the two points (0, 0) and (159, 159), in that order.
  EXPECT_EQ(FormatTnp(s, active), Lines({"Tintvane1.0", "1", "gGenTone", "10", "0", "0", "0", "0", "0", "0", "0", "0",
                                         "159", "159"}));
}

TEST(TnpFiles, EverySingleGroupAndAllTogetherReadBackTheSame) {
  const TnpState written = SampleState(3);
  // The pass with -1 flags all 27 groups; each later pass flags one group alone, so a failure
  // names the group at fault.
  for (int32_t g = -1; g < kGroupCount; ++g) {
    int32_t active[kGroupCount] = {};
    if (g < 0) std::fill(active, active + kGroupCount, 1);
    else active[g] = 1;
    std::vector<NvpRecord> records;
    ASSERT_TRUE(ParseTnp(FormatTnp(written, active), &records)) << "group " << g;
    ASSERT_EQ(records.size(), g < 0 ? size_t(kGroupCount) : 1u);
    // Starts from the defaults and not from the written state, so sample values can only have come
    // through the records.
    TnpState read = Defaults();
    ApplyTnpRecords(records, &read);
    // Groups that were not written still hold defaults here, so only flagged ones are compared.
    for (int32_t k = 0; k < kGroupCount; ++k)
      if (active[k]) ExpectGroupEqual(written, read, k);
    // Controls 97 and 40 follow the 81 table values in the block. They are named by number here,
    // so this check does not lean on the group table as ExpectGroupEqual does.
    if (g == 7) {
      EXPECT_EQ(read.values[97], written.values[97]);
      EXPECT_EQ(read.values[40], written.values[40]);
    }
  }
}

TEST(TnpFiles, OldStyleGroupNumbersAndBlocksWithoutCurvesAreRead) {
  // "3" is group 3 (Main - Red) by number; a tone block with no points keeps the curve.
  const std::string text = Lines(Join({{"Tintvane1.0", "2"}, Block("gGenTone", 6, 12), Block("3", 5, -7)}));
  std::vector<NvpRecord> records;
  ASSERT_TRUE(ParseTnp(text, &records));
  // Seed 1 gives curve 0 three points, the middle one with y 54. A reader that put back a default
  // curve would change both the count and that value.
  TnpState s = SampleState(1);
  const TnpState before = s;
  ApplyTnpRecords(records, &s);
  EXPECT_EQ(s.values[19], 12);
  // Control 245 belongs to group 3, so -7 arriving there shows that the numeric key found its
  // group.
  EXPECT_EQ(s.values[245], -7);
  EXPECT_EQ(s.curveCount[0], before.curveCount[0]);
  EXPECT_EQ(s.curves[0][1][1], before.curves[0][1][1]);
}

TEST(TnpFiles, OutOfRangeValuesAreHeldToTheirControls) {
  // Huge and negative numbers: sliders to their range, check boxes to 0/1,
  // combos to their items, colours to 24 bits, curve points to 0..159.
  std::vector<std::string> l = {"Tintvane1.0", "2", "gGenTone", "10", "99999999999", "-99999999999", "5000", "-5000",
                                "300", "7", "-20", "400", "200", "-3"};
  // The values follow the group's control order: 99 for 76, 5 for 125, 1000 for 77, then 999 for
  // 78 and -999 for 140. The last three include colour box 135.
  l.insert(l.end(), {"gFX1Grad", "14", "99", "5", "1000", "-1000", "0", "0", "0", "999", "-999", "0", "0", "-1", "-1", "-1"});
  std::vector<NvpRecord> records;
  ASSERT_TRUE(ParseTnp(Lines(l), &records));
  TnpState s = Defaults();
  ApplyTnpRecords(records, &s);
  // 99999999999 does not fit 32 bits, so the parser has to hold on to its size and sign for the
  // value to end at the top of the slider and not wrap.
  EXPECT_EQ(s.values[19], 100);
  // Bounds belong to the control, not to the group: control 20 goes down to -300 while its
  // neighbour 26 stops at -100.
  EXPECT_EQ(s.values[20], -300);
  EXPECT_EQ(s.values[25], 100);
  EXPECT_EQ(s.values[26], -100);
  EXPECT_EQ(s.values[22], 128);
  EXPECT_EQ(s.values[38], 1);
  // The four curve values -20, 400, 200, -3 become the points (0, 159) and (159, 0), each
  // coordinate held on its own.
  EXPECT_EQ(s.curves[0][0][0], 0);
  EXPECT_EQ(s.curves[0][0][1], 159);
  EXPECT_EQ(s.curves[0][1][0], 159);
  EXPECT_EQ(s.curves[0][1][1], 0);
  EXPECT_EQ(s.values[76], 7);  // the last of the eight grad types
  EXPECT_EQ(s.values[125], 1);
  EXPECT_EQ(s.values[77], 100);
  EXPECT_EQ(s.values[78], 255);
  EXPECT_EQ(s.values[140], 0);
  // -1 keeps its low 24 bits, all set, and so becomes white instead of being raised to 0.
  EXPECT_EQ(s.values[135], 0xFFFFFF);
}

TEST(TnpFiles, DamagedFilesAreRefusedWhole) {
  const auto tone = Block("gGenTone", 10, 5);  // six values, then (5, 5), (5, 5)
  // Each case breaks one thing, and what names it in the failure message. With six tone controls,
  // 8 values leave one point, 11 leave half a point over, and 6 + 34 make 17 points.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"header only", "Tintvane1.0\r\n"},
      {"no group count", Lines({"Tintvane1.0", "many"})},
      {"negative group count", Lines({"Tintvane1.0", "-1"})},
      {"huge group count", Lines({"Tintvane1.0", "2147483647", "gGenTone", "6", "0", "0", "0", "0", "0", "0"})},
      {"unknown g-key", Lines(Join({{"Tintvane1.0", "1"}, Block("gGenTones", 6)}))},
      {"key of another product", Lines(Join({{"Tintvane1.0", "1"}, Block("gFX1BW", 8)}))},
      {"group number 27", Lines(Join({{"Tintvane1.0", "1"}, Block("27", 3)}))},
      {"group number -1", Lines(Join({{"Tintvane1.0", "1"}, Block("-1", 3)}))},
      {"value count below the list", Lines(Join({{"Tintvane1.0", "1"}, Block("gFX2Grain", 5)}))},
      {"tone count below the list", Lines(Join({{"Tintvane1.0", "1"}, Block("gGenTone", 4)}))},
      {"count past the list", Lines(Join({{"Tintvane1.0", "1"}, Block("gFX2Paper", 4)}))},
      {"selective count 82", Lines(Join({{"Tintvane1.0", "1"}, Block("gSelHue", 82)}))},
      {"selective count 9", Lines(Join({{"Tintvane1.0", "1"}, Block("gSelHue", 9)}))},
      {"curve of 1 point", Lines(Join({{"Tintvane1.0", "1"}, Block("gGenTone", 8)}))},
      {"curve of 17 points", Lines(Join({{"Tintvane1.0", "1"}, Block("gGenTone", 6 + 34)}))},
      {"odd curve values", Lines(Join({{"Tintvane1.0", "1"}, Block("gGenTone", 11)}))},
      {"huge value count", Lines({"Tintvane1.0", "1", "gGenTone", "2147483647", "0"})},
      {"negative value count", Lines({"Tintvane1.0", "1", "gGenTone", "-10"})},
      {"truncated in the values", Lines(Join({{"Tintvane1.0", "1"}, std::vector<std::string>(tone.begin(), tone.end() - 3)}))},
      {"truncated after the key", Lines({"Tintvane1.0", "1", "gGenTone"})},
      {"second group missing", Lines(Join({{"Tintvane1.0", "2"}, tone}))},
      {"binary junk", std::string("\x00\xff\x13\x80Tintvane\x00\x01\x02\r\n\xfe\xfe", 20)},
  };
  for (const auto& c : cases) {
    // A record already in the list serves as a marker: a parser that cleared or filled its output
    // before finding the damage would be caught.
    std::vector<NvpRecord> records = {NvpRecord{1, 2, {3, 4}}};
    EXPECT_FALSE(ParseTnp(c.text, &records)) << c.what;
    // Has to stop the test on failure, since records[0] is read next.
    ASSERT_EQ(records.size(), 1u) << c.what << ": a refused file leaves the records alone";
    EXPECT_EQ(records[0].group, 1);
  }
}

TEST(TnpFiles, CurvesFilesWithTwoAndSixteenPoints) {
  // Points as (output, input); (0,0)-(255,255) is the identity, input 128 becomes 79.
  nvparse::AcvCurve curves[4];
  // The second curve's middle point is stored as output 200, input 128. The parser swaps the pair,
  // so pairs[2] is the input, 128 * 159 / 255 = 79, and pairs[3] the output, 124.
  ASSERT_TRUE(ParseTnpAcv(Acv({{0, 0, 255, 255}, {0, 0, 200, 128, 255, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}}), curves));
  EXPECT_EQ(curves[0].count, 2);
  EXPECT_EQ(curves[0].pairs[2], 159);
  EXPECT_EQ(curves[0].pairs[3], 159);
  EXPECT_EQ(curves[1].count, 3);
  EXPECT_EQ(curves[1].pairs[2], 79);
  EXPECT_EQ(curves[1].pairs[3], 200 * 159 / 255);

  std::vector<int> sixteen;
  // Falls from output 255 at input 0 to output 0 at input 255, so swapped coordinates would show
  // at the last point. The fifth curve has to be ignored, not refused.
  for (int k = 0; k < 16; ++k) sixteen.push_back(255 - k * 17), sixteen.push_back(k * 17);
  ASSERT_TRUE(ParseTnpAcv(Acv({sixteen, sixteen, sixteen, sixteen, {0, 0, 9, 9}}), curves));
  for (const auto& c : curves) {
    ASSERT_EQ(c.count, 16);
    // Index 30 is the x of point 15, the last of the sixteen.
    EXPECT_EQ(c.pairs[30], 159);  // input 255
    EXPECT_EQ(c.pairs[31], 0);
  }
  // Values above 255 are taken as 255.
  ASSERT_TRUE(ParseTnpAcv(Acv({{0, 0, 65535, 65535}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}), curves));
  // The word has to be read as unsigned: taken as signed, 65535 would be -1 and could not end at
  // 159.
  EXPECT_EQ(curves[0].pairs[2], 159);
}

TEST(TnpFiles, DamagedCurvesFilesAreRefused) {
  const std::vector<int> two = {0, 0, 255, 255};
  std::vector<int> seventeen;
  for (int k = 0; k < 17; ++k) seventeen.push_back(k), seventeen.push_back(k);
  // The cut keeps the 4 header bytes, three curves of 10 bytes and 5 bytes of the fourth: its
  // count, one value and half of the next. In the case before it, a count of 16 is followed by
  // only two bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header only", Acv({})},
      {"three curves", Acv({two, two, two})},
      {"a curve of 1 point", Acv({two, {0, 0}, two, two})},
      {"a curve of 0 points", Acv({two, {}, two, two})},
      {"a curve of 17 points", Acv({two, two, seventeen, two})},
      {"point count past the end", Acv({two, two, two}) + std::string("\x00\x10\x00\x00", 4)},
      {"cut inside a point", Acv({two, two, two, two}).substr(0, 4 + 3 * 10 + 5)},
  };
  for (const auto& c : cases) {
    nvparse::AcvCurve curves[4];
    EXPECT_FALSE(ParseTnpAcv(c.bytes, curves)) << c.what;
  }
  // The version word is skipped, whatever it says.
  nvparse::AcvCurve curves[4];
  // The curves are the same ones the damaged cases are built from, so their refusal comes from the
  // damage and not from the curves.
  EXPECT_TRUE(ParseTnpAcv(Acv({two, two, two, two}, 0xFFFF), curves));
}

TEST(TnpFiles, OnlyLowerCaseAcvNamesAreCurvesFiles) {
  // TintvaneReadPresetFile takes any other name for .tnp text, so the answer here decides which
  // parser sees the bytes.
  EXPECT_TRUE(IsCurvesFile("C:\\Presets\\film.acv"));
  EXPECT_FALSE(IsCurvesFile("C:\\Presets\\film.ACV"));
  EXPECT_FALSE(IsCurvesFile("acv"));
  EXPECT_FALSE(IsCurvesFile("C:\\Presets\\film.tnp"));
}
