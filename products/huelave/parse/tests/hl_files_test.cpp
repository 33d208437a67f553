// Huelave's settings texts: the preset round trip, the generations, the files
// to refuse (cut inside the values, huge numbers, another product's header,
// colours outside a byte) and the script text row.
#include "products/huelave/parse/HlFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace hlparse;

namespace {

// Builds a full preset through FormatHvp, so the parser tests below run on the writer's real
// output and cut or patch it as they need.
std::string Sample(std::string_view path = "C:\\Presets\\own.hvp") {
  int32_t values[kHvpControls];
  // The values climb in steps of 13 from -500, so they are all different and cross zero; a value
  // read from the wrong line shows up in the round trip.
  for (int32_t i = 0; i < kHvpControls; ++i) values[i] = i * 13 - 500;
  // A packed colour stored as a control value: it has to survive as the plain decimal 16744512,
  // well beyond 16 bits.
  values[30] = 0x00FF8040;
  const int32_t source[3] = {200, 150, 100}, target[3] = {140, 140, 140};
  return FormatHvp(7, source, target, values, path);
}

TEST(HuelaveFiles, PresetRoundTrip) {
  const std::string text = Sample();
  // rfind with position 0 can match only at the start, so this checks the exact opening lines,
  // with the fixed 1 between the colours and the first control value.
  EXPECT_EQ(text.rfind("Huelave2.03\n7\n200\n150\n100\n140\n140\n140\n1\n-500\n", 0), 0u);
  // Ten lines surround the control values (header, sample mode, six colours, the fixed 1 and the
  // path), which leaves 120 lines for the values.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 130);
  HvpFile f;
  ASSERT_EQ(ParseHvp(text, &f), HvpError::kNone);
  EXPECT_TRUE(f.current);
  EXPECT_EQ(f.sampleMode, 7);
  EXPECT_EQ(f.source[0], 200);
  EXPECT_EQ(f.source[2], 100);
  EXPECT_EQ(f.target[1], 140);
  ASSERT_TRUE(f.hasValues);
  for (int32_t i = 0; i < kHvpControls; ++i) {
    if (i == 30) continue;
    EXPECT_EQ(f.values[i], i * 13 - 500) << i;
  }
  EXPECT_EQ(f.values[30], 0x00FF8040);
  EXPECT_TRUE(f.hasLastLine);
  EXPECT_EQ(f.lastLine, "C:\\Presets\\own.hvp");
  // CR LF line ends read the same; an empty own-defaults line stays empty.
  std::string crlf;
  for (char c : Sample("")) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ASSERT_EQ(ParseHvp(crlf, &f), HvpError::kNone);
  EXPECT_TRUE(f.current);
  EXPECT_TRUE(f.hasLastLine);
  EXPECT_EQ(f.lastLine, "");
}

TEST(HuelaveFiles, GenerationsAndShortForms) {
  std::string older = Sample();
  // The replacement has the same 11 characters as the header and leaves its line end in place,
  // which the generation test takes into account.
  older.replace(0, 11, "Huelave2.02");
  HvpFile f;
  ASSERT_EQ(ParseHvp(older, &f), HvpError::kNone);
  EXPECT_FALSE(f.current);
  older.replace(0, 11, "Huelave1.00");
  ASSERT_EQ(ParseHvp(older, &f), HvpError::kNone);
  EXPECT_FALSE(f.current);
  std::string newer = Sample();
  // A later version sorts above the header constant and so counts as current too.
  newer.replace(0, 11, "Huelave3.00");
  ASSERT_EQ(ParseHvp(newer, &f), HvpError::kNone);
  EXPECT_TRUE(f.current);
  // Ending after the target colour, or after line 9: the colours only.
  for (const char* tail : {"", "1\n"}) {
    ASSERT_EQ(ParseHvp(std::string("Huelave2.03\n0\n1\n2\n3\n4\n5\n6\n") + tail, &f), HvpError::kNone) << tail;
    // f still holds the full preset parsed before, so this also shows that a successful parse
    // replaces the whole struct, flags included.
    EXPECT_FALSE(f.hasValues);
    EXPECT_EQ(f.sampleMode, 0);
    EXPECT_EQ(f.target[2], 6);
  }
  // A file without its last line has no own-defaults path.
  const std::string noLast = Sample().substr(0, Sample().rfind("C:"));
  // The text is cut right behind the last value's line end, so no further line is left to read,
  // unlike an empty path, which still has a line of its own.
  ASSERT_EQ(ParseHvp(noLast, &f), HvpError::kNone);
  EXPECT_TRUE(f.hasValues);
  EXPECT_FALSE(f.hasLastLine);
}

TEST(HuelaveFiles, DamagedFilesAreRefused) {
  const std::string good = Sample();
  // Skipping the "1" and its line end puts the index on "-500", the text that the two bad-number
  // cases swap for their own. The substr(12) calls in the table drop the header and its line end.
  const size_t values = good.find("1\n-500\n") + 2;  // the first control value
  struct Case {
    const char* name;
    std::string text;
    HvpError error;
  } cases[] = {
      {"empty", "", HvpError::kEmpty},
      {"another product", "Keenforge2.0\n" + good.substr(12), HvpError::kHeader},
      {"no version", "Huelave\n" + good.substr(12), HvpError::kHeader},
      {"header only", "Huelave2.03\n", HvpError::kShort},
      {"cut in the colours", good.substr(0, good.find("140\n")), HvpError::kShort},
      {"cut in the values", good.substr(0, values + 200), HvpError::kShort},
      {"huge number", good.substr(0, values) + "99999999999\n" + good.substr(good.find('\n', values) + 1),
       HvpError::kBadNumber},
      {"text in a value", good.substr(0, values) + "abc\n" + good.substr(good.find('\n', values) + 1),
       HvpError::kBadNumber},
      {"colour above a byte", "Huelave2.03\n5\n256\n0\n0\n0\n0\n0\n", HvpError::kBadColour},
      {"negative colour", "Huelave2.03\n5\n0\n0\n0\n0\n-1\n0\n", HvpError::kBadColour},
      {"sample mode beyond the list", "Huelave2.03\n8\n0\n0\n0\n0\n0\n0\n", HvpError::kBadSampleMode},
  };
  for (const Case& c : cases) {
    HvpFile f;
    // None of the texts holds -77, so a parser that wrote its partial result before failing would
    // be caught, even in the cases where the sample mode itself was read correctly.
    f.sampleMode = -77;
    EXPECT_EQ(ParseHvp(c.text, &f), c.error) << c.name;
    EXPECT_EQ(f.sampleMode, -77) << c.name << ": a refused file must leave the output alone";
    EXPECT_STRNE(HvpErrorText(c.error), "unknown error");
  }
  // A negative sample mode is the file's way to keep the control's value.
  HvpFile f;
  EXPECT_EQ(ParseHvp("Huelave2.03\n-1\n0\n0\n0\n0\n0\n0\n", &f), HvpError::kNone);
  EXPECT_EQ(f.sampleMode, -1);
}

TEST(HuelaveFiles, SettingsPathAndLongOwnDefaults) {
  EXPECT_TRUE(IsSettingsPath("C:\\x\\Huelave.ini"));
  // The comparison is case-sensitive, so an upper-case extension is not taken as a settings path.
  EXPECT_FALSE(IsSettingsPath("C:\\x\\Huelave.INI"));
  EXPECT_FALSE(IsSettingsPath("own.hvp"));
  const std::string longPath(900, 'p');
  HvpFile f;
  // Two limits act here: FormatHvp ends the path at the line break, which drops "extra", and then
  // cuts the 900 characters to kHvpPathMax.
  ASSERT_EQ(ParseHvp(Sample(longPath + "\nextra"), &f), HvpError::kNone);
  EXPECT_EQ(f.lastLine.size(), kHvpPathMax);
}

TEST(HuelaveFiles, DialogTool) {
  int32_t tool = -1;
  EXPECT_TRUE(ParseDialogTool("Huelave3.10\n700\n500\n0\n0\n3\n1\n", &tool));
  EXPECT_EQ(tool, 3);
  // In turn: a tool above 3, a text that ends before the sixth line, an empty text and a sixth
  // line that is no number.
  for (const char* bad : {"Huelave3.10\n700\n500\n0\n0\n4\n", "Huelave3.10\n700\n500\n", "", "a\nb\nc\nd\ne\nx\n"}) {
    // 7 lies outside the accepted 0..3, so an untouched output can be told from a parsed one.
    tool = 7;
    EXPECT_FALSE(ParseDialogTool(bad, &tool)) << bad;
    EXPECT_EQ(tool, 7);
  }
}

// A length of -1 stores the text's own size; any other value lets the length byte disagree with
// the text, as two of the cases below need.
std::vector<uint8_t> Row(std::string_view text, int length = -1) {
  std::vector<uint8_t> row(kScriptRowBytes, 0);
  row[0] = uint8_t(length < 0 ? text.size() : size_t(length));
  std::copy(text.begin(), text.end(), row.begin() + 1);
  return row;
}

TEST(HuelaveFiles, ScriptTextRow) {
  // The row starts full of 0xEE, so the string read below ends in the right place only if
  // FormatScriptText cleared the row and left a zero behind the text.
  std::vector<uint8_t> row(kScriptRowBytes, 0xEE);
  ASSERT_TRUE(FormatScriptText(30720, 1536, 15, row.data(), row.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(row.data() + 1)), "30720, 1536, 15");
  EXPECT_EQ(row[0], 15);
  int32_t v[3] = {-1, -1, -1};
  EXPECT_EQ(ParseScriptText(row.data(), row.size(), v), 3);
  EXPECT_EQ(v[0], 30720);
  EXPECT_EQ(v[1], 1536);
  EXPECT_EQ(v[2], 15);

  // fields is the expected return value: the number of fields, 0 for an empty row or -1 for a
  // refused one. expect lists all three outputs, where 7, 8 and 9 stand for "not written".
  struct Case {
    const char* name;
    std::vector<uint8_t> row;
    int32_t fields;
    int32_t expect[3];
  } cases[] = {
      {"empty", Row(""), 0, {7, 8, 9}},
      {"two fields", Row("100, 200"), 2, {100, 200, 9}},
      {"more than three", Row("1,2,3,4"), 3, {1, 2, 3}},
      {"length byte shorter than the text", Row("11, 22, 33", 6), 2, {11, 22, 9}},
      {"signed amount", Row(" 5,+6, -12"), 3, {5, 6, -12}},
      {"letters", Row("abc, 1, 2"), -1, {7, 8, 9}},
      {"trailing comma", Row("1, 2,"), -1, {7, 8, 9}},
      {"level out of range", Row("99999, 0, 0"), -1, {7, 8, 9}},
      {"negative level", Row("-5, 0, 0"), -1, {7, 8, 9}},
      {"overflowing number", Row("1, 2, 99999999999999"), -1, {7, 8, 9}},
      {"length byte beyond the row", Row(std::string(254, '1'), 255), -1, {7, 8, 9}},
  };
  for (const Case& c : cases) {
    // Refilled for every case, so fields that the row doesn't supply must keep these numbers:
    // "100, 200" leaves the 9.
    int32_t out[3] = {7, 8, 9};
    EXPECT_EQ(ParseScriptText(c.row.data(), c.row.size(), out), c.fields) << c.name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], c.expect[i]) << c.name << " field " << i;
  }
  int32_t out[3] = {7, 8, 9};
  EXPECT_EQ(ParseScriptText(nullptr, 256, out), 0);
}

}  // namespace
