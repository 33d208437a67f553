// Tonarch's preset and settings file reader and writer on bytes.
#include "products/tonarch/parse/TrFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

using trparse::TrpError;

namespace {

// Three sets whose rows hold different values, so a wrong set or a shifted row shows up: set 0
// runs from 872 to 1128, set 2 from 2872 to 3128. ptr points into this object's own rows, so a
// copy would still refer to the original.
struct Sets {
  int32_t rows[3][trparse::kTrpRows];
  const int32_t* ptr[3];
  Sets() {
    for (int s = 0; s < 3; ++s) {
      for (int r = 0; r < trparse::kTrpRows; ++r) rows[s][r] = (s + 1) * 1000 + r - 128;
      ptr[s] = rows[s];
    }
  }
};

// Ends every line with a break, the last one too, as FormatTrp does.
std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

}  // namespace

TEST(TrFiles, PresetRoundTripHoldsTheCurrentSetAndOwnDefaults) {
  Sets sets;
  const std::string text = trparse::FormatTrp(sets.ptr, 2, false, "C:\\Presets\\Mine.trp");
  // Header, count 1, set 2, 257 rows, the path: 261 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 261);
  EXPECT_EQ(text.substr(0, 15), "Tonarch1.0\n1\n2\n");
  trparse::TrpFile f;
  ASSERT_EQ(trparse::ParseTrp(text, false, &f), TrpError::kNone);
  EXPECT_EQ(f.sets, 1);
  EXPECT_EQ(f.setIndex, 2);
  // A preset's rows land in values[0] even though the current set is 2; setIndex alone tells which
  // set they belong to.
  for (int r = 0; r < trparse::kTrpRows; ++r) EXPECT_EQ(f.values[0][r], sets.rows[2][r]) << r;
  EXPECT_EQ(f.ownDefaults, "C:\\Presets\\Mine.trp");
}

TEST(TrFiles, SettingsRoundTripHoldsAllThreeSetsInOrder) {
  Sets sets;
  const std::string text = trparse::FormatTrp(sets.ptr, 1, true, "");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3 + 3 * 257 + 1);
  trparse::TrpFile f;
  ASSERT_EQ(trparse::ParseTrp(text, true, &f), TrpError::kNone);
  EXPECT_EQ(f.setCount, 3);
  EXPECT_EQ(f.setIndex, 1);
  for (int s = 0; s < 3; ++s)
    for (int r = 0; r < trparse::kTrpRows; ++r) ASSERT_EQ(f.values[s][r], sets.rows[s][r]);
  EXPECT_EQ(f.ownDefaults, "");
  // CR LF line ends (a file edited on Windows) read the same.
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  trparse::TrpFile g;
  ASSERT_EQ(trparse::ParseTrp(crlf, true, &g), TrpError::kNone);
  // Row 256 of set 2 (3128) is the last number in the file, so a line miscounted before it would
  // show here.
  EXPECT_EQ(g.values[2][256], f.values[2][256]);
}

TEST(TrFiles, TheKindFollowsTheLastFourCharactersExactly) {
  EXPECT_TRUE(trparse::IsSettingsPath("C:\\x\\Tonarch.ini"));
  EXPECT_FALSE(trparse::IsSettingsPath("C:\\x\\Tonarch.INI"));
  EXPECT_FALSE(trparse::IsSettingsPath("C:\\x\\look.trp"));
  // Three characters: the case that needs the length check in IsSettingsPath.
  EXPECT_FALSE(trparse::IsSettingsPath("ini"));
  // A preset read as a settings file is refused (its Own Defaults line where a
  // value of the second set belongs); a settings file read as a
  // preset takes its first set.
  Sets sets;
  trparse::TrpFile f;
  EXPECT_EQ(trparse::ParseTrp(trparse::FormatTrp(sets.ptr, 0, false, ""), true, &f), TrpError::kBadNumber);
  // Reading stops after 257 values and one more line, so set 1's first value, 1872, ends up as the
  // text in ownDefaults.
  ASSERT_EQ(trparse::ParseTrp(trparse::FormatTrp(sets.ptr, 0, true, ""), false, &f), TrpError::kNone);
  EXPECT_EQ(f.values[0][5], sets.rows[0][5]);
}

TEST(TrFiles, DamagedFilesAreRefusedAndLeaveTheTargetAlone) {
  Sets sets;
  const std::string good = trparse::FormatTrp(sets.ptr, 0, false, "");
  std::vector<std::string> lines;
  // Splits the good file into 261 entries without their breaks: 0 the header, 1 the count, 2 the
  // current set, 3 to 259 the values, 260 Own Defaults. The indexes in the cases below rest on
  // this.
  for (size_t at = 0, next; (next = good.find('\n', at)) != std::string::npos; at = next + 1)
    lines.push_back(good.substr(at, next - at));
  auto with = [&](size_t line, const std::string& text) {
    auto copy = lines;
    copy[line] = text;
    return Lines(copy);
  };
  // Keeps the first lines only: cut(259) loses row 256 and Own Defaults, cut(260) just Own
  // Defaults.
  auto cut = [&](size_t keep) { return Lines(std::vector<std::string>(lines.begin(), lines.begin() + keep)); };
  // The binary case passes its length, 14, because its first byte is zero and would otherwise end
  // the string at once.
  const struct {
    const char* name;
    std::string text;
    TrpError error;
  } cases[] = {
      {"empty", "", TrpError::kEmpty},
      {"another product", with(0, "Keenforge2.0"), TrpError::kHeader},
      {"no version", with(0, "Tonarch"), TrpError::kHeader},
      {"header only", "Tonarch1.0\n", TrpError::kShort},
      {"cut in the values", cut(100), TrpError::kShort},
      {"cut before the last value", cut(259), TrpError::kShort},
      {"huge number", with(50, "99999999999"), TrpError::kBadNumber},
      {"just past 32 bits", with(50, "2147483648"), TrpError::kBadNumber},
      {"text for a number", with(50, "abc"), TrpError::kBadNumber},
      {"empty value line", with(7, ""), TrpError::kBadNumber},
      {"set index 3", with(2, "3"), TrpError::kBadSetIndex},
      {"set index -1", with(2, "-1"), TrpError::kBadSetIndex},
      {"own defaults too long", with(260, std::string(300, 'p')), TrpError::kLongText},
      {"binary", std::string("\x00\xff\x10Tonarch1.0\n", 14), TrpError::kHeader},
  };
  for (const auto& c : cases) {
    trparse::TrpFile f;
    // 77 is outside 0..2, so no accepted file could put it there; finding it afterwards shows that
    // the refused parse left setIndex alone.
    f.setIndex = 77;
    EXPECT_EQ(trparse::ParseTrp(c.text, false, &f), c.error) << c.name;
    EXPECT_EQ(f.setIndex, 77) << c.name;
  }
  // The extremes of 32 bits and a missing Own Defaults line are taken.
  trparse::TrpFile f;
  EXPECT_EQ(trparse::ParseTrp(with(50, "-2147483648"), false, &f), TrpError::kNone);
  // Entry 50 is row 47, as three lines precede the values.
  EXPECT_EQ(f.values[0][47], INT32_MIN);
  EXPECT_EQ(trparse::ParseTrp(cut(260), false, &f), TrpError::kNone);
  EXPECT_EQ(f.ownDefaults, "");
}

TEST(TrFiles, TheWriterKeepsOneLineOfOwnDefaults) {
  Sets sets;
  trparse::TrpFile f;
  // The text after the break would be a line of its own in the file; FormatTrp drops it.
  ASSERT_EQ(trparse::ParseTrp(trparse::FormatTrp(sets.ptr, 0, false, "a.trp\nTonarch1.0"), false, &f), TrpError::kNone);
  EXPECT_EQ(f.ownDefaults, "a.trp");
}
