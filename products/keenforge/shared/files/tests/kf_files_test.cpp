// The settings texts: round trips of both forms, version-1 presets, and the
// files to refuse (cut short, huge numbers, missing lines, other set counts).
#include "products/keenforge/shared/files/KfFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kfparse;

namespace {

// Checks the settings-text readers and writers by feeding them built or damaged texts and
// comparing what comes back. Preset and settings texts go out through FormatKfp and back through
// ParseKfp; the dialog lines and the cloak marker make the same trip with their own pairs. The
// refusal tests alter one line or cut the text, then check both the error and that the caller's
// output kept its old content. The tests share no state, only the two helpers that build line
// lists and value rows.
std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Consecutive values differ by 3, so a value that slips by one place shows up. With 240 controls,
// Row(0) runs from -100 to 617.
std::vector<int32_t> Row(int32_t base) {
  std::vector<int32_t> r(kKfpControls);
  for (int32_t i = 0; i < kKfpControls; ++i) r[size_t(i)] = base + i * 3 - 100;
  return r;
}

TEST(KeenforgeFiles, PresetAndSettingsFormsRoundTrip) {
  // The three ranges do not overlap (-100..617, 900..1617, -5100..-4383), so a set read into the
  // wrong row cannot pass by chance.
  const auto r0 = Row(0), r1 = Row(1000), r2 = Row(-5000);
  const int32_t* rows[3] = {r0.data(), r1.data(), r2.data()};
  // The text carries a line break on purpose: written as it stands, it would add a second text
  // line to the file.
  const std::string settings = FormatKfp(rows, 2, true, "C:\\own\\mine.kfp\r\nextra");
  KfpFile f;
  ASSERT_EQ(ParseKfp(settings, true, &f), KfpError::kNone);
  EXPECT_FALSE(f.version1);
  EXPECT_EQ(f.setCount, 3);
  EXPECT_EQ(f.setIndex, 2);
  EXPECT_EQ(f.rows, 3);
  EXPECT_EQ(std::vector<int32_t>(f.values[1], f.values[1] + kKfpControls), r1);
  EXPECT_EQ(f.text, "C:\\own\\mine.kfp");  // one line only
  // Three leading lines, 3 x 240 values and one text line; a leaked line break from the text would
  // raise the count.
  EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 3 + 720 + 1);

  // In the preset form the index picks the one row that is written, so r1 comes back as values[0]
  // below.
  const std::string preset = FormatKfp(rows, 1, false, "");
  EXPECT_EQ(std::count(preset.begin(), preset.end(), '\n'), 3 + 240 + 1);
  KfpFile p;
  ASSERT_EQ(ParseKfp(preset, false, &p), KfpError::kNone);
  EXPECT_EQ(p.setCount, 1);
  EXPECT_EQ(p.rows, 1);
  EXPECT_EQ(std::vector<int32_t>(p.values[0], p.values[0] + kKfpControls), r1);
  // CR LF line ends read alike.
  std::string crlf;
  for (char c : preset) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  KfpFile q;
  ASSERT_EQ(ParseKfp(crlf, false, &q), KfpError::kNone);
  EXPECT_EQ(std::vector<int32_t>(q.values[0], q.values[0] + kKfpControls), r1);
}

TEST(KeenforgeFiles, VersionOnePresetsTakeControls0To117) {
  std::vector<std::string> lines = {"Keenforge1.0", "17"};
  // Control 117 must read 2 * 117 = 234. Were the "17" line above taken as the first value, index
  // 117 would hold 232 instead.
  for (int32_t i = 0; i < kKfpV1Controls; ++i) lines.push_back(std::to_string(i * 2));
  // Text after the last value must not fail the parse.
  lines.push_back("junk after the values");
  KfpFile f;
  ASSERT_EQ(ParseKfp(Lines(lines), false, &f), KfpError::kNone);
  EXPECT_TRUE(f.version1);
  EXPECT_EQ(f.valueCount, kKfpV1Controls);
  EXPECT_EQ(f.values[0][117], 234);
  // Any other first line is a version-1 file too, never an error by itself.
  lines[0] = "Keenforge2.0 ";
  // The trailing space alone is enough to stop the line from counting as the newer header.
  EXPECT_EQ(ParseKfp(Lines(lines), false, &f), KfpError::kNone);
  EXPECT_TRUE(f.version1);
}

TEST(KeenforgeFiles, DamagedFilesAreRefusedWhole) {
  const auto r = Row(7);
  const int32_t* rows[3] = {r.data(), r.data(), r.data()};
  const std::string good = FormatKfp(rows, 0, true, "x");
  auto replaceLine = [&](int32_t index, const std::string& with) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < good.size()) {
      // Relies on the good text ending in a line break. Without one, find would answer npos, npos
      // + 1 would wrap to 0 and the loop would never end.
      const size_t end = good.find('\n', at);
      lines.push_back(good.substr(at, end - at));
      at = end + 1;
    }
    // Dropping a line moves all later ones up by one, unlike an empty replacement, which keeps the
    // line count.
    if (with == "<drop>") lines.erase(lines.begin() + index);
    else lines[size_t(index)] = with;
    return Lines(lines);
  };
  // Order matters here: entry 2 has its expected result replaced by index after the table, so a
  // new case belongs behind it.
  struct Case {
    std::string text;
    bool settings;
    KfpError expect;
  } cases[] = {
      {"", false, KfpError::kEmpty},
      {good.substr(0, good.size() / 2), true, KfpError::kShort},
      {good.substr(0, good.rfind('\n', good.size() - 3) + 1), true, KfpError::kShort},
      {replaceLine(100, "99999999999"), true, KfpError::kBadNumber},
      {replaceLine(100, "12abc"), true, KfpError::kBadNumber},
      {replaceLine(100, ""), true, KfpError::kBadNumber},
      {replaceLine(1, "1"), true, KfpError::kBadSetCount},
      {replaceLine(1, "4000000"), false, KfpError::kBadSetCount},
      {replaceLine(2, "3"), true, KfpError::kBadSetIndex},
      {replaceLine(2, "-1"), true, KfpError::kBadSetIndex},
      {replaceLine(50, "<drop>"), true, KfpError::kBadNumber},  // the text line becomes a value
      {"Keenforge1.0\n3\n4\n", false, KfpError::kShort},
      {"old\nnot a number\n", false, KfpError::kBadNumber},
  };
  // The text line is optional: cutting it leaves a complete file.
  cases[2].expect = KfpError::kNone;
  {
    // A huge set count in a preset.
    KfpFile f;
    // The count does not fit 32 bits, so it fails as a number; 4000000 in the table fits and fails
    // as a set count instead.
    EXPECT_EQ(ParseKfp("Keenforge2.0\n99999999999\n0\n", false, &f), KfpError::kBadNumber);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    KfpFile f;
    // No valid file yields 77, since the index must lie below the set count; it therefore shows
    // whether a refused parse wrote to the output.
    f.setIndex = 77;
    const KfpError e = ParseKfp(cases[i].text, cases[i].settings, &f);
    EXPECT_EQ(e, cases[i].expect) << "case " << i;
    if (e != KfpError::kNone) {
      EXPECT_EQ(f.setIndex, 77) << "case " << i << " changed the output";
    }
    // Runs for the accepted case too, so kNone needs a text as well.
    EXPECT_STRNE(KfpErrorText(e), "");
  }
}

TEST(KeenforgeFiles, DialogIniLinesAndBlock) {
  int32_t values[kKfDialogControls];
  for (int32_t i = 0; i < kKfDialogControls; ++i) values[i] = i * 11 - 3;
  const std::string text = FormatKfDialogIni("Lumacraft1.10", 640, 400, 0, 0, true, 2, values);
  // The header is 13 characters, and the line break makes 14.
  EXPECT_EQ(text.substr(0, 14), "Lumacraft1.10\n");
  KfDialogIni ini;
  ParseKfDialogIni(text, true, &ini);
  EXPECT_EQ(ini.width, 640);
  EXPECT_EQ(ini.height, 400);
  EXPECT_EQ(ini.restoredWidth, 0);
  ASSERT_TRUE(ini.hasBlock);
  EXPECT_EQ(ini.tool, 2);
  EXPECT_EQ(ini.control[55], 55 * 11 - 3);
  // A cut block applies nothing of it; a bad size line keeps its default.
  KfDialogIni cut;
  // Starting values unlike those in the text, to tell a kept default from a parsed line.
  cut.width = 529, cut.height = 332;
  ParseKfDialogIni("Keenforge2.10\nwide\n300\n0\n0\n1\n5\n6\n", true, &cut);
  EXPECT_EQ(cut.width, 529);
  EXPECT_EQ(cut.height, 300);
  EXPECT_FALSE(cut.hasBlock);
  KfDialogIni tool;
  std::string badTool = text;
  // Searching from 20 starts past the header and width. No control value i * 11 - 3 equals 2, so
  // the match is the tool line.
  badTool.replace(badTool.find("\n2\n", 20), 3, "\n9\n");
  ParseKfDialogIni(badTool, true, &tool);
  EXPECT_TRUE(tool.hasBlock);
  // A tool out of range falls back to 0 without costing the rest of the block.
  EXPECT_EQ(tool.tool, 0);
  KfDialogIni shortForm;
  ParseKfDialogIni(FormatKfDialogIni("H", 1, 2, 3, 4, false, 0, values), false, &shortForm);
  EXPECT_EQ(shortForm.restoredHeight, 4);
  EXPECT_FALSE(shortForm.hasBlock);
}

TEST(KeenforgeFiles, CloakMarker) {
  int32_t v = -1;
  EXPECT_TRUE(ParseCloakMarker(FormatCloakMarker(kCloakOn), &v));
  EXPECT_EQ(v, kCloakOn);
  EXPECT_TRUE(ParseCloakMarker("0\r\n", &v));
  EXPECT_EQ(v, 0);
  // Each refused marker must leave this value alone, whether the text is empty, a word, a number
  // beyond 32 bits or one that starts with an empty line.
  v = 5;
  for (const char* bad : {"", "on\n", "111111111111111\n", "\n111111\n"}) {
    EXPECT_FALSE(ParseCloakMarker(bad, &v)) << bad;
    EXPECT_EQ(v, 5);
  }
}

TEST(KeenforgeFiles, OnlyALowerCaseIniSuffixIsTheSettingsFile) {
  EXPECT_TRUE(IsSettingsPath("C:\\x\\Keenforge2.ini"));
  EXPECT_FALSE(IsSettingsPath("C:\\x\\Keenforge2.INI"));
  // The bare letters without a dot do not count as the suffix.
  EXPECT_FALSE(IsSettingsPath("ini"));
  EXPECT_FALSE(IsSettingsPath("a.kfp"));
}

}  // namespace
