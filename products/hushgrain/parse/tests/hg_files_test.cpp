// Hushgrain's settings texts: preset and settings round trips, the files to
// refuse (cut short, huge numbers, another product's header, bad set lines),
// the dialog settings file and the file-name cleaning.
#include "products/hushgrain/parse/HgFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace hgparse;

namespace {

// Values climb by 7 from base - 300, so no two controls in a row are equal and a shifted or
// swapped control shows up. Row(0) runs from -300 to 1093, which covers both signs.
std::vector<int32_t> Row(int32_t base) {
  std::vector<int32_t> r(kHgpControls);
  for (int32_t i = 0; i < kHgpControls; ++i) r[size_t(i)] = base + i * 7 - 300;
  return r;
}

// Copies row r out of the parsed file, so that a whole set compares in one EXPECT_EQ.
std::vector<int32_t> RowOf(const HgpFile& f, int r) { return {f.values[r], f.values[r] + kHgpControls}; }

TEST(HushgrainFiles, PresetAndSettingsFormsRoundTrip) {
  const auto r0 = Row(0), r1 = Row(1000), r2 = Row(-5000);
  const int32_t* rows[3] = {r0.data(), r1.data(), r2.data()};
  const std::string settings = FormatHgp(rows, 2, true);
  // rfind with start position 0 can match only at the very beginning, which makes it a prefix
  // test.
  EXPECT_EQ(settings.rfind("Hushgrain1.0\n3\n2\n", 0), 0u);
  // Three header lines, then 3 sets of 200 values, each on its own line.
  EXPECT_EQ(std::count(settings.begin(), settings.end(), '\n'), 3 + 600);
  HgpFile f;
  ASSERT_EQ(ParseHgp(settings, true, &f), HgpError::kNone);
  EXPECT_EQ(f.setIndex, 2);
  EXPECT_EQ(RowOf(f, 0), r0);
  EXPECT_EQ(RowOf(f, 2), r2);

  // A preset holds the current set only; line 3 says which set it was.
  const std::string preset = FormatHgp(rows, 1, false);
  EXPECT_EQ(preset.rfind("Hushgrain1.0\n1\n1\n", 0), 0u);
  EXPECT_EQ(std::count(preset.begin(), preset.end(), '\n'), 3 + 200);
  HgpFile p;
  ASSERT_EQ(ParseHgp(preset, false, &p), HgpError::kNone);
  EXPECT_EQ(p.rows, 1);
  // Set 1 was the current one, yet it comes back in row 0, because a preset carries a single row.
  EXPECT_EQ(RowOf(p, 0), r1);

  // CR LF line ends read alike; the settings file read as a preset gives its set 0.
  std::string crlf;
  for (char c : settings) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  HgpFile q;
  ASSERT_EQ(ParseHgp(crlf, false, &q), HgpError::kNone);
  EXPECT_EQ(RowOf(q, 0), r0);
}

TEST(HushgrainFiles, RefusesFilesItCannotReadWhole) {
  const auto r = Row(0);
  const int32_t* rows[3] = {r.data(), r.data(), r.data()};
  const std::string preset = FormatHgp(rows, 0, false);
  const std::string settings = FormatHgp(rows, 0, true);
  auto replaceLine = [](std::string text, int line, const std::string& with) {
    size_t at = 0;
    for (int i = 0; i < line; ++i) at = text.find('\n', at) + 1;
    return text.replace(at, text.find('\n', at) - at, with);
  };
  struct Case {
    const char* what;
    std::string text;
    bool settings;
    HgpError expected;
  };
  // For the missing last value, the search starts at size - 2 to step over the final newline; it
  // finds the one before the last value, so 199 complete values remain. 2147483648 is one more
  // than a signed 32-bit integer holds.
  const Case cases[] = {
      {"empty", "", false, HgpError::kEmpty},
      {"another product", replaceLine(preset, 0, "Keenforge2.0"), false, HgpError::kHeader},
      {"no version", replaceLine(preset, 0, "Hushgrain"), false, HgpError::kHeader},
      {"cut in the values", preset.substr(0, preset.size() / 2), false, HgpError::kShort},
      {"last value missing", preset.substr(0, preset.rfind('\n', preset.size() - 2) + 1), false, HgpError::kShort},
      {"a preset read as the settings file", preset, true, HgpError::kBadSetCount},
      {"huge number", replaceLine(preset, 50, "99999999999"), false, HgpError::kBadNumber},
      {"just past 32 bits", replaceLine(preset, 50, "2147483648"), false, HgpError::kBadNumber},
      {"text in a value", replaceLine(preset, 7, "12abc"), false, HgpError::kBadNumber},
      {"set count 0", replaceLine(preset, 1, "0"), false, HgpError::kBadSetCount},
      {"set count 4", replaceLine(preset, 1, "4"), false, HgpError::kBadSetCount},
      {"settings with set 3", replaceLine(settings, 2, "3"), true, HgpError::kBadSetIndex},
      {"settings cut after set 1", settings.substr(0, settings.size() * 2 / 3), true, HgpError::kShort},
  };
  for (const Case& c : cases) {
    HgpFile f;
    // 77 is no valid set index, so a parse that writes to the output before it refuses the text is
    // caught.
    f.setIndex = 77;
    EXPECT_EQ(ParseHgp(c.text, c.settings, &f), c.expected) << c.what;
    EXPECT_EQ(f.setIndex, 77) << c.what << ": a refused file leaves the output alone";
  }
  // The extremes of 32 bits and a later version of the product are taken.
  HgpFile f;
  // The inner call changes the first value and the outer one the header; neither changes the
  // number of lines, so the order does not matter.
  EXPECT_EQ(ParseHgp(replaceLine(replaceLine(preset, 3, "-2147483648"), 0, "Hushgrain1.1"), false, &f), HgpError::kNone);
  EXPECT_EQ(f.values[0][0], INT32_MIN);
}

TEST(HushgrainFiles, SettingsPathsEndInIni) {
  EXPECT_TRUE(IsSettingsPath("C:\\a\\Hushgrain.ini"));
  EXPECT_FALSE(IsSettingsPath("C:\\a\\Hushgrain.INI"));  // case as written
  EXPECT_FALSE(IsSettingsPath("C:\\a\\Indoor.hgp"));
  // The letters alone are not enough without the dot before them.
  EXPECT_FALSE(IsSettingsPath("ini"));
}

HgDialogIni Sample() {
  HgDialogIni ini;
  ini.width = 600, ini.height = 400, ini.restoredWidth = 700, ini.restoredHeight = 500;
  ini.tool = 4;
  ini.ownDefaults = "C:\\Presets\\Mine.hgp";
  ini.limitWidth = 120, ini.limitHeight = 80;
  // The values rise from -10 in steps of 3, so each is unique: the last one checked below,
  // control[55], is 55 * 3 - 10 = 155.
  for (int32_t i = 0; i < kHgDialogControls; ++i) ini.control[i] = i * 3 - 10;
  return ini;
}

TEST(HushgrainFiles, DialogSettingsRoundTrip) {
  const std::string text = FormatHgDialogIni(Sample());
  // Thirteen lines come before the first control value of -10, four of them zeros after the
  // preview limit, which leaves 56 of the 69 for the controls.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 69);
  EXPECT_EQ(text.rfind("Hushgrain1.0\n600\n400\n700\n500\n4\nC:\\Presets\\Mine.hgp\n120\n80\n0\n0\n0\n0\n-10\n", 0), 0u);
  HgDialogIni back;
  ParseHgDialogIni(text, &back);
  ASSERT_TRUE(back.hasBlock);
  EXPECT_EQ(back.width, 600);
  EXPECT_EQ(back.restoredHeight, 500);
  EXPECT_EQ(back.tool, 4);
  EXPECT_EQ(back.ownDefaults, "C:\\Presets\\Mine.hgp");
  EXPECT_EQ(back.limitWidth, 120);
  EXPECT_EQ(back.limitHeight, 80);
  EXPECT_EQ(back.control[55], 155);

  // No Own Defaults path and no preview limit.
  HgDialogIni none = Sample();
  none.ownDefaults.clear();
  // Only the width is cleared and limitHeight stays 80, yet both limit lines are expected as 0: a
  // zero width turns off the whole limit.
  none.limitWidth = 0;
  const std::string plain = FormatHgDialogIni(none);
  EXPECT_NE(plain.find("\nNone\n0\n0\n"), std::string::npos);
  HgDialogIni b;
  ParseHgDialogIni(plain, &b);
  ASSERT_TRUE(b.hasBlock);
  // The word None in the path line reads back as an empty path, not as a file of that name.
  EXPECT_EQ(b.ownDefaults, "");
  EXPECT_EQ(b.limitWidth, 0);
  EXPECT_EQ(b.limitHeight, 0);
}

TEST(HushgrainFiles, DamagedDialogSettingsKeepTheSizesOnly) {
  const std::string text = FormatHgDialogIni(Sample());
  struct Case {
    const char* what;
    std::string text;
  };
  std::string badTool = text, badValue = text;
  // The search includes both newlines so that it hits the tool line and not the 4 in 400; + 1 then
  // steps over the first newline. Sample uses tool 4, the last of the five.
  badTool.replace(badTool.find("\n4\n") + 1, 1, "9");
  // This is the first control value, so one bad line is enough to drop the block although the
  // values after it are sound.
  badValue.replace(badValue.rfind("\n-10\n") + 1, 3, "x");
  const Case cases[] = {
      {"cut in the control values", text.substr(0, text.size() - 20)},
      {"a tool beyond the five", badTool},
      {"a control value that is no number", badValue},
  };
  for (const Case& c : cases) {
    HgDialogIni ini;
    // Sizes unlike those in the text prove that the parse really overwrites them, even when it
    // refuses the rest.
    ini.width = 1, ini.height = 2;
    ParseHgDialogIni(c.text, &ini);
    EXPECT_FALSE(ini.hasBlock) << c.what;
    EXPECT_EQ(ini.width, 600) << c.what;
    // In the cut text the tool and path lines are intact, but they must not reach the caller: the
    // block is taken whole or not at all.
    EXPECT_EQ(ini.tool, 0) << c.what;
    EXPECT_EQ(ini.ownDefaults, "") << c.what;
  }
  // A size line that is no number keeps the caller's default.
  HgDialogIni ini;
  ini.width = 529, ini.height = 332;
  // Each size line is judged on its own: the unreadable width is passed over and 400 is still
  // taken as the height.
  ParseHgDialogIni("Hushgrain1.0\nwide\n400\n", &ini);
  EXPECT_EQ(ini.width, 529);
  EXPECT_EQ(ini.height, 400);
  EXPECT_FALSE(ini.hasBlock);
}

TEST(HushgrainFiles, CleanFileNameDeletesForbiddenCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Characters are removed, not replaced, so the name gets shorter, while spaces stay. The third
  // case holds all nine characters that Windows forbids in names besides control characters.
  const Case cases[] = {{"NIKON D700", "NIKON D700"},
                        {"A/B?C", "ABC"},
                        {"\"q\"*/:<>?\\|end", "qend"},
                        {"", ""}};
  for (const Case& c : cases) {
    // CleanFileName edits its argument in place, so it needs a copy of the literal.
    std::string s = c.in;
    CleanFileName(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

}  // namespace
