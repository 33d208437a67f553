// Lumacraft's preset and settings texts: round trips in each block form, the
// legacy layout, damaged files refused whole, and the relative spot positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "products/lumacraft/parse/LcFiles.h"

using namespace lcparse;

namespace {

struct Values {
  int32_t v[kLcpControls];
  explicit Values(int32_t mode) {
    // Gives values from -20 to 279. As 37 and 300 share no factor, controls 1 to 255 all differ,
    // so a read shifted by one line shows up. Control 1 is 17 and control 255 is 115.
    for (int32_t i = 0; i < kLcpControls; ++i) v[i] = (i * 37) % 300 - 20;
    v[0] = mode;
  }
};

int32_t LineCount(const std::string& s) { return int32_t(std::count(s.begin(), s.end(), '\n')); }

// The last line gets a line end too, so the number of line ends equals the number of entries.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

}  // namespace

TEST(LcpFiles, RoundTripsEachModeWithItsBlock) {
  const int32_t colours[kLcpColourCells] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                            -1, -2, -3, -4, 100, 200, 300, 400, 0, 0, 0, 255};
  // Three spots of 8 values, with a negative and a large position among them.
  const std::vector<int32_t> spots = {7500, 5000, 2000, 0, 0, 255, 0, 100, -300, 12000, 10, 20, 30, 40, 50, 60,
                                      1, 2, 3, 4, 5, 6, 7, 8};
  struct Case { int32_t mode; int32_t lines; bool spots, colours; };
  // Header, 256 values, the block, the own-defaults line.
  for (const Case c : {Case{5, 258, false, false}, Case{0, 258, false, false}, Case{2, 1 + 256 + 1 + 24 + 1, true, false},
                       Case{6, 283, true, false}, Case{8, 1 + 256 + 24 + 1, false, true}, Case{10, 282, false, true}}) {
    SCOPED_TRACE(c.mode);
    const Values v(c.mode);
    const std::string text = FormatLcp(v.v, spots, colours, "C:\\presets\\mine.lcp");
    // Mode 2 gives 1 header + 256 values + 1 count + 24 spot values + 1 text line = 283. A colour
    // mode has no count line and gives 282.
    EXPECT_EQ(LineCount(text), c.lines);
    LcpFile f;
    ASSERT_EQ(ParseLcp(text, &f), LcpError::kNone);
    EXPECT_FALSE(f.legacy);
    EXPECT_TRUE(std::equal(v.v, v.v + kLcpControls, f.values));
    EXPECT_EQ(f.hasSpots, c.spots);
    // The same spots and colours go to every mode, so the flags also show that a block is written
    // only where the mode calls for it.
    if (c.spots) { EXPECT_EQ(f.spots, spots); }
    EXPECT_EQ(f.hasColours, c.colours);
    if (c.colours) { EXPECT_TRUE(std::equal(colours, colours + kLcpColourCells, f.colours)); }
    EXPECT_TRUE(f.hasText);
    EXPECT_EQ(f.text, "C:\\presets\\mine.lcp");
  }
}

TEST(LcpFiles, EmptyOwnDefaultsAndWindowsLineEnds) {
  const Values v(1);
  // Mode 1 has neither block, so the null colour table is never read.
  std::string text = FormatLcp(v.v, {}, nullptr, "");
  // The first line end closes the last value, the second closes the empty text line.
  EXPECT_EQ(text.substr(text.size() - 2), "\n\n");  // an empty line when none is set
  std::string crlf;
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  LcpFile f;
  ASSERT_EQ(ParseLcp(crlf, &f), LcpError::kNone);
  // The last control is the one to check: it is right only if every line before it was split
  // correctly.
  EXPECT_EQ(f.values[255], v.v[255]);
  EXPECT_TRUE(f.hasText);
  EXPECT_EQ(f.text, "");
  // A path with a line break cannot shift the lines of the file.
  text = FormatLcp(v.v, {}, nullptr, "C:\\a\nb");
  // The path is cut at its line break; keeping the rest would give 259 lines.
  EXPECT_EQ(LineCount(text), 258);
}

TEST(LcpFiles, LegacyHeaderIsRecognisedAndOthersAreNotCompared) {
  const Values v(5);
  std::string text = FormatLcp(v.v, {}, nullptr, "");
  LcpFile f;
  // The substring starts at the first line end, so only the header is replaced and the values stay
  // the same.
  ASSERT_EQ(ParseLcp("Lumacraft1.0" + text.substr(text.find('\n')), &f), LcpError::kNone);
  EXPECT_TRUE(f.legacy);
  // One extra character is enough to miss the legacy header, and the file still reads.
  ASSERT_EQ(ParseLcp("Lumacraft1.0x" + text.substr(text.find('\n')), &f), LcpError::kNone);
  EXPECT_FALSE(f.legacy);
  ASSERT_EQ(ParseLcp("whatever" + text.substr(text.find('\n')), &f), LcpError::kNone);
  EXPECT_FALSE(f.legacy);
}

TEST(LcpFiles, DamagedFilesAreRefused) {
  // One mode for each layout: 2 has spots, 9 has colours, 4 has neither.
  const Values spotValues(2), colourValues(9), plain(4);
  const std::vector<int32_t> three(24, 7);
  const int32_t colours[kLcpColourCells] = {};
  const std::string spot = FormatLcp(spotValues.v, three, colours, "x");
  const std::string colour = FormatLcp(colourValues.v, {}, colours, "x");
  const std::string simple = FormatLcp(plain.v, {}, colours, "x");
  auto replaceLine = [](std::string s, int32_t line, const std::string& with) {
    size_t at = 0;
    for (int32_t i = 0; i < line; ++i) at = s.find('\n', at) + 1;
    return s.replace(at, s.find('\n', at) - at, with);
  };
  // Keeps n whole lines with their line ends, so a cut never falls inside a number.
  auto firstLines = [](const std::string& s, int32_t n) {
    size_t at = 0;
    for (int32_t i = 0; i < n; ++i) at = s.find('\n', at) + 1;
    return s.substr(0, at);
  };
  struct Case { const char* name; std::string text; LcpError error; };
  // Most cases break one line of a good file, so the error can only come from there. With a count
  // of 4 the parser wants 32 values, finds 24 and takes the text line "x" for the 25th, hence
  // kBadNumber and not kShort. 258 + 19 lines leave 19 of the 24 spot values. The binary case
  // passes its length because the bytes start with a zero, which would otherwise end the string;
  // its first line passes as a header and the second fails as a number.
  const Case cases[] = {
      {"empty", "", LcpError::kEmpty},
      {"header only", "Lumacraft1.01\n", LcpError::kShort},
      {"too few values", firstLines(simple, 200), LcpError::kShort},
      {"value with junk", replaceLine(simple, 17, "12abc"), LcpError::kBadNumber},
      {"value beyond 32 bits", replaceLine(simple, 40, "99999999999"), LcpError::kBadNumber},
      {"empty value line", replaceLine(simple, 3, ""), LcpError::kBadNumber},
      {"spot count missing", firstLines(spot, 257), LcpError::kShort},
      {"negative spot count", replaceLine(spot, 257, "-3"), LcpError::kBadSpotCount},
      {"no spots", replaceLine(spot, 257, "0"), LcpError::kBadSpotCount},
      {"too many spots", replaceLine(spot, 257, "10001"), LcpError::kBadSpotCount},
      {"more spots than rows", replaceLine(spot, 257, "4"), LcpError::kBadNumber},  // reaches the text line
      {"truncated spot row", firstLines(spot, 258 + 19), LcpError::kShort},
      {"huge count, short file", replaceLine(spot, 257, "2147483647"), LcpError::kBadSpotCount},
      {"colour table cut", firstLines(colour, 257 + 10), LcpError::kShort},
      {"binary junk", std::string("\x00\xff\x13\n\x80\x81\n", 7), LcpError::kBadNumber},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LcpFile f;
    // A marker that no file here contains, so any write to the output shows.
    f.values[0] = 4242;
    EXPECT_EQ(ParseLcp(c.text, &f), c.error);
    EXPECT_EQ(f.values[0], 4242);  // nothing delivered
    EXPECT_STRNE(LcpErrorText(c.error), "");
  }
  // Lines past the own-defaults line are ignored; a file without it still reads.
  LcpFile f;
  // The parser stops after the text line "x", so the three numbers are never read.
  EXPECT_EQ(ParseLcp(simple + "1\n2\n3\n", &f), LcpError::kNone);
  // 257 lines are the header and the 256 values, all that mode 4 requires.
  EXPECT_EQ(ParseLcp(firstLines(simple, 257), &f), LcpError::kNone);
  EXPECT_FALSE(f.hasText);
  // Removes the text line and the line end of the last value, so the file stops right after the
  // digits of control 255.
  EXPECT_EQ(ParseLcp(simple.substr(0, simple.size() - 3), &f), LcpError::kNone);  // last line without a line end
}

TEST(LcpFiles, LongOwnDefaultsLineIsClipped) {
  const Values v(0);
  // The writer puts out all 600 characters; the limit of 253 applies on reading.
  const std::string text = FormatLcp(v.v, {}, nullptr, std::string(600, 'p'));
  LcpFile f;
  ASSERT_EQ(ParseLcp(text, &f), LcpError::kNone);
  EXPECT_EQ(f.text.size(), kLcpTextMax);
}

TEST(LcpFiles, RelativePositions) {
  // The centre of a 3000 x 2000 image.
  EXPECT_EQ(PositionToFile(1500, 2000), 7500);
  // 1000 * 10000 / 2000 = 5000: both axes use the smaller side, so x and y share one scale.
  EXPECT_EQ(PositionToFile(1000, 2000), 5000);
  EXPECT_EQ(PositionFromFile(7500, 2000), 1500);
  // Truncation toward zero on both sides, negative positions allowed.
  EXPECT_EQ(PositionToFile(-7, 3), -23333);
  // -23333 * 3 / 10000 is -6.9999, cut to -6. A position can come back one pixel nearer to zero
  // than the -7 that was written.
  EXPECT_EQ(PositionFromFile(-23333, 3), -6);
  EXPECT_EQ(PositionToFile(1, 3), 3333);
  // A smaller side below 1: 1000 stands in on both sides.
  EXPECT_EQ(PositionToFile(5, 0), 50);
  // 50 * 1000 / 10000 = 5, which undoes the line above exactly.
  EXPECT_EQ(PositionFromFile(50, 0), 5);
  EXPECT_EQ(PositionFromFile(50, -4), 5);
  // No overflow: 64-bit products, clamped results.
  EXPECT_EQ(PositionToFile(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(PositionToFile(INT32_MIN, 1), INT32_MIN);
  // The product is about 4.3e15 and the quotient about 4.3e11, still beyond 32 bits, so the clamp
  // decides.
  EXPECT_EQ(PositionFromFile(INT32_MAX, 2000000), INT32_MAX);
  // 200 * 10000 / 2000 = 1000; without a usable side the factor is a plain 10, which gives 2000
  // below.
  EXPECT_EQ(LegacySizeFromFile(200, 2000), 1000);
  EXPECT_EQ(LegacySizeFromFile(200, 0), 2000);
  EXPECT_EQ(LegacySizeFromFile(INT32_MAX, 0), INT32_MAX);
}

TEST(LcpFiles, SettingsPathIsExactlyDotIni) {
  EXPECT_TRUE(IsSettingsPath("C:\\x\\Lumacraft.ini"));
  // The comparison is case-sensitive.
  EXPECT_FALSE(IsSettingsPath("C:\\x\\Lumacraft.INI"));
  EXPECT_FALSE(IsSettingsPath("C:\\x\\Lumacraft.lcp"));
  // Three characters are too short for the suffix and must return false without an exception.
  EXPECT_FALSE(IsSettingsPath("ini"));
}

TEST(LcDialogIni, ToolTakenOnlyFromAWholeBlock) {
  // The five lines before the tool are skipped unparsed, so the first one may be text. The 56
  // numbers added next complete the 62 lines.
  std::vector<std::string> lines = {"Lumacraft3.10", "600", "400", "0", "0", "3"};
  for (int i = 0; i < 56; ++i) lines.push_back(std::to_string(i));
  int32_t tool = 9;
  EXPECT_TRUE(ParseDialogTool(Lines(lines), &tool));
  EXPECT_EQ(tool, 3);  // split view
  // 9 lies outside the valid 0 to 3, so a tool written by a refused call would be noticed.
  tool = 9;
  // 61 lines: the tool itself is valid, but the last line of the block is missing.
  std::vector<std::string> cut(lines.begin(), lines.end() - 1);
  EXPECT_FALSE(ParseDialogTool(Lines(cut), &tool));
  // 4 and -1 are the nearest values on either side of the valid range.
  lines[5] = "4";
  EXPECT_FALSE(ParseDialogTool(Lines(lines), &tool));
  lines[5] = "-1";
  EXPECT_FALSE(ParseDialogTool(Lines(lines), &tool));
  EXPECT_FALSE(ParseDialogTool("", &tool));
  // Checked once for all four refused calls, as none of them may write the tool.
  EXPECT_EQ(tool, 9);
}
