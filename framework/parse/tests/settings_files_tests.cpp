// The settings file parsers on good and damaged texts: what a line that is no
// number, a cut file, huge counts or binary bytes give.
#include "framework/parse/SettingsFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace parse;

namespace {

std::string Join(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

// The full form as the writer lays it out: sizes, line 6, the preset, the list
// top, five zeros, the 90 stored control values, the check count and states.
std::vector<std::string> FullDialogLines(int32_t checks = 3) {
  std::vector<std::string> l = {"NoirvaneSettings", "900", "640", "0", "0", "3", "C:\\p\\mine.nvp", "7"};
  for (int i = 0; i < 5; ++i) l.push_back("0");
  for (int i = 0; i < kDialogSettingControls; ++i) l.push_back(std::to_string(i * 10 - 50));
  l.push_back(std::to_string(checks));
  for (int i = 0; i < checks; ++i) l.push_back(std::to_string(i % 2));
  return l;
}

DialogSettingsValues Defaults() {
  DialogSettingsValues v;
  v.width = 529, v.height = 332;
  return v;
}

}  // namespace

TEST(ParseWholeNumber, Table) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},           {" \t-12\t ", true, -12}, {"+7", true, 7},           {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"99999999999999999999", false, 0},
      {"", false, 0},           {"-", false, 0},          {"twelve", false, 0},      {"12a", false, 0},
      {"1 2", false, 0},        {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 12345;
    EXPECT_EQ(ParseWholeNumber(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : 12345) << c.text;
  }
  int32_t v = 5;
  EXPECT_FALSE(ParseWholeNumber(std::string_view("1\0", 2), &v));  // a zero byte is no blank
  EXPECT_EQ(v, 5);
}

TEST(TextLines, LineEndsAndEnd) {
  TextLines lines(std::string_view("a\r\nb\n\r\nlast", 11));
  std::string l;
  std::vector<std::string> got;
  while (lines.Next(l)) got.push_back(l);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "last"}));
  TextLines empty("");
  EXPECT_FALSE(empty.Next(l));
}

TEST(DialogSettings, FullFileReadsEveryValue) {
  const std::string text = Join(FullDialogLines());
  DialogSettingsValues v = Defaults();
  ParseDialogSettings(text, true, 4, 3, &v);
  EXPECT_EQ(v.width, 900);
  EXPECT_EQ(v.height, 640);
  EXPECT_TRUE(v.hasLineSix);
  EXPECT_EQ(v.lineSix, 3);
  EXPECT_TRUE(v.hasPreset);
  EXPECT_EQ(v.preset, "C:\\p\\mine.nvp");
  EXPECT_TRUE(v.hasListTop);
  EXPECT_EQ(v.listTop, 7);
  for (int i = 0; i < kDialogSettingControls; ++i) {
    EXPECT_TRUE(v.hasControl[i]);
    EXPECT_EQ(v.control[i], i * 10 - 50);
  }
  ASSERT_EQ(v.check.size(), 3u);
  EXPECT_EQ(v.check, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_TRUE(DialogSettingsComplete(text));
  EXPECT_TRUE(DialogSettingsComplete(Join(FullDialogLines(), "\n")));
}

TEST(DialogSettings, DamagedLinesKeepTheirValues) {
  std::vector<std::string> lines = FullDialogLines();
  lines[1] = "wide";       // a word for a number
  lines[5] = "9";          // line 6 beyond what the product keeps there
  lines[6] = "None";       // no preset
  lines[7] = "-3";         // a list top below 0
  lines[13] = "1e3";       // the first stored control
  lines[14] = "99999999999";  // beyond 32 bits
  const std::string text = Join(lines);
  DialogSettingsValues v = Defaults();
  ParseDialogSettings(text, true, 4, 3, &v);
  EXPECT_EQ(v.width, 529);
  EXPECT_EQ(v.height, 640);
  EXPECT_FALSE(v.hasLineSix);
  EXPECT_TRUE(v.hasPreset);
  EXPECT_EQ(v.preset, "");
  EXPECT_FALSE(v.hasListTop);
  EXPECT_FALSE(v.hasControl[0]);
  EXPECT_FALSE(v.hasControl[1]);
  EXPECT_TRUE(v.hasControl[2]);
  EXPECT_EQ(v.control[2], -30);
  // The whole-or-nothing check refuses the file.
  EXPECT_FALSE(DialogSettingsComplete(text));
}

TEST(DialogSettings, CutAtEveryLineIsNeverComplete) {
  const std::vector<std::string> lines = FullDialogLines();
  const std::string full = Join(lines);
  size_t at = 0;
  for (size_t n = 0; n + 1 < lines.size(); ++n) {
    at = full.find('\n', at) + 1;
    const std::string cut = full.substr(0, at);
    EXPECT_FALSE(DialogSettingsComplete(cut)) << n;
    DialogSettingsValues v = Defaults();
    ParseDialogSettings(cut, true, 4, 3, &v);  // reads what is there, no further
    EXPECT_EQ(v.hasControl[kDialogSettingControls - 1], n + 1 >= 13 + kDialogSettingControls);
  }
  // Cut inside a line: the last number is cut short, not read as another.
  EXPECT_TRUE(DialogSettingsComplete(full.substr(0, full.size() - 2)));  // "0" of the last check still whole
  EXPECT_FALSE(DialogSettingsComplete(""));
}

TEST(DialogSettings, CountsBeyondTheFileOrTheRoom) {
  // A huge check count: only the caller's room is read, and the file is no complete one.
  std::vector<std::string> lines = FullDialogLines(0);
  lines.back() = "2147483647";
  lines.push_back("5");
  lines.push_back("-5");
  const std::string text = Join(lines);
  DialogSettingsValues v = Defaults();
  ParseDialogSettings(text, true, 4, 22, &v);
  ASSERT_EQ(v.check.size(), 22u);
  EXPECT_EQ(v.check[0], 1);
  EXPECT_EQ(v.check[1], 0);
  EXPECT_FALSE(v.hasCheck[2]);
  EXPECT_FALSE(DialogSettingsComplete(text));
  std::vector<std::string> negative = FullDialogLines(0);
  negative.back() = "-1";
  EXPECT_FALSE(DialogSettingsComplete(Join(negative)));
  // A duplicated block after a complete file changes nothing that was read.
  const std::string twice = Join(FullDialogLines()) + Join(FullDialogLines());
  DialogSettingsValues w = Defaults();
  ParseDialogSettings(twice, true, 4, 3, &w);
  EXPECT_EQ(w.width, 900);
  EXPECT_EQ(w.check, (std::vector<int32_t>{0, 1, 0}));
  EXPECT_TRUE(DialogSettingsComplete(twice));
}

TEST(DialogSettings, ShortFormAndBinary) {
  DialogSettingsValues v = Defaults();
  ParseDialogSettings(Join({"h", "700", "500", "710", "510", "1", "x"}), false, 1, 3, &v);
  EXPECT_EQ(v.restoredWidth, 710);
  EXPECT_FALSE(v.hasLineSix);
  EXPECT_FALSE(v.hasPreset);
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += char((i * 131) & 0xFF);
  DialogSettingsValues b = Defaults();
  ParseDialogSettings(binary, true, 1, 3, &b);
  EXPECT_EQ(b.width, 529);
  EXPECT_FALSE(DialogSettingsComplete(binary));
}

namespace {
// A store record as the writer lays it out: 310 values, seven curves, the tables.
std::vector<std::string> Record(int32_t base, int32_t points = 2) {
  std::vector<std::string> l;
  for (int c = 0; c < 310; ++c) l.push_back(std::to_string(base + c));
  for (int k = 0; k < kStoreCurveCount; ++k) {
    l.push_back(std::to_string(points));
    for (int i = 0; i < 2 * points; ++i) l.push_back(std::to_string(i * 5));
  }
  for (int i = 0; i < 45 + 63 + 12; ++i) l.push_back(std::to_string(-i));
  return l;
}
std::string Store(int32_t selector, int sets) {
  std::vector<std::string> l = {"NoirvaneSettings", std::to_string(sets), std::to_string(selector)};
  for (int s = 0; s < sets; ++s)
    for (auto& line : Record(1000 * s)) l.push_back(line);
  return Join(l);
}
}  // namespace

TEST(SettingsStore, ThreeSetsRead) {
  std::vector<int32_t> rows(size_t(kStoreColumns) * 3, 77);
  int32_t selector = -1;
  ASSERT_TRUE(ParseSettingsStore(Store(2, 3), true, 3, &selector, rows.data()));
  EXPECT_EQ(selector, 2);
  EXPECT_EQ(rows[0], 0);
  EXPECT_EQ(rows[kStoreColumns + 309], 1309);
  EXPECT_EQ(rows[310], -1);
  EXPECT_EQ(rows[311], 2);                           // the first curve's count
  EXPECT_EQ(rows[311 + 4], 15);                      // its last coordinate
  EXPECT_EQ(rows[311 + 5], 77);                      // beyond its points: kept
  EXPECT_EQ(rows[size_t(kStoreColumns) * 3 - 1], -119);
}

TEST(SettingsStore, DamagedStoresAreRefused) {
  const std::string good = Store(1, 3);
  std::vector<std::string> bad = {
      "", "x\r\n", Store(3, 3), Store(-1, 3), good.substr(0, good.size() / 2),
      good.substr(0, good.rfind("\r\n", good.size() - 3) + 2),  // the last value missing
  };
  // A curve count beyond 16, a word for a value, a huge count.
  std::string text = good;
  text.replace(text.find("\r\n2\r\n0\r\n"), 5, "\r\n17\r\n");
  bad.push_back(text);
  text = good;
  text.replace(text.find("\r\n300\r\n"), 7, "\r\nthree\r\n");
  bad.push_back(text);
  text = good;
  text.replace(text.find("\r\n2\r\n0\r\n"), 5, "\r\n2147483647\r\n");
  bad.push_back(text);
  for (size_t i = 0; i < bad.size(); ++i) {
    std::vector<int32_t> rows(size_t(kStoreColumns) * 3, 0);
    int32_t selector = 99;
    EXPECT_FALSE(ParseSettingsStore(bad[i], true, 3, &selector, rows.data())) << i;
    EXPECT_EQ(selector, 99) << i;
  }
  // One set (a preset of the settings): the selector may be anything.
  std::vector<int32_t> row(kStoreColumns, 0);
  int32_t selector = 0;
  EXPECT_TRUE(ParseSettingsStore(Store(7, 1), false, 1, &selector, row.data()));
  EXPECT_EQ(selector, 7);
}

TEST(SkinFile, Table) {
  struct Case {
    std::string text;
    bool isSkin, hasSkin;
    int32_t skin;
    bool hasColour;
    int32_t colour;
  } cases[] = {
      {"Skin1.1\r\n3\r\n255\r\n", true, true, 3, true, 255},
      {"Skin1.1\n16\n16777215\n", true, true, 16, true, 0xFFFFFF},
      {"Skin1.0\r\n6\r\n0\r\n", true, true, 7, true, 0},      // before the skin added at 6
      {"Skin1.0\r\n16\r\n0\r\n", true, true, 16, true, 0},    // held to the last skin
      {"Skin1.1\r\n17\r\n16777216\r\n", true, false, 0, false, -1},
      {"Skin1.1\r\nblue\r\n-1\r\n", true, false, 0, false, -1},
      {"Skin1.1\r\n 2\r\n+5\r\n", true, true, 2, true, 5},    // as the number reader takes them
      {"Skin1.1\r\n2 \r\n", true, false, 0, false, -1},
      {"Skin1.1", true, false, 0, false, -1},
      {"Skin1.2\r\n3\r\n0\r\n", false, false, 0, false, -1},
      {"", false, false, 0, false, -1},
      {std::string("Skin1.1\r\n3\0zz\r\n", 15), true, true, 3, false, -1},
      {std::string(5000, '\xff'), false, false, 0, false, -1},
  };
  for (const Case& c : cases) {
    SkinFileValues v;
    EXPECT_EQ(ParseSkinFile(c.text, 17, &v), c.isSkin) << c.text;
    EXPECT_EQ(v.hasSkin, c.hasSkin) << c.text;
    if (c.hasSkin) {
      EXPECT_EQ(v.skin, c.skin) << c.text;
    }
    EXPECT_EQ(v.hasColour, c.hasColour) << c.text;
    if (c.hasColour) {
      EXPECT_EQ(v.colour, c.colour) << c.text;
    }
  }
}
