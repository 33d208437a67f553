// The preset file parsers against the product's own group table: good files,
// files cut at every line, words for numbers, huge counts, binary bytes and
// repeated groups.
#include "products/noirvane/parse/PresetFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nvparse;

namespace {

std::string Lines(const std::vector<std::string>& l) {
  std::string s;
  for (const auto& x : l) s += x + "\n";
  return s;
}

// Group 0 (8 values), the tone curve (6 values and 3 points), the aging group (12).
std::vector<std::string> GoodNvp() {
  std::vector<std::string> l = {"Noirvane2.0", "3", "gFX1BW", "8"};
  for (int i = 0; i < 8; ++i) l.push_back(std::to_string(i * 3));
  l.insert(l.end(), {"gGenTone", "12", "1", "2", "3", "4", "5", "6", "0", "0", "80", "70", "159", "159"});
  l.insert(l.end(), {"5", "12"});
  for (int i = 0; i < 12; ++i) l.push_back(std::to_string(-i));
  return l;
}

bool Nvp(const std::string& text, std::vector<NvpRecord>* records) {
  return ParseNvp(text, kNvEffectGroups, kNvEffectGroupCount, records);
}

}  // namespace

TEST(NvpFiles, GoodFileReadsEveryRecord) {
  std::vector<NvpRecord> r;
  ASSERT_TRUE(Nvp(Lines(GoodNvp()), &r));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].group, 0);
  EXPECT_EQ(r[0].values, (std::vector<int32_t>{0, 3, 6, 9, 12, 15, 18, 21}));
  EXPECT_EQ(r[1].group, 11);
  EXPECT_EQ(r[1].values.size(), 12u);
  EXPECT_EQ(r[2].group, 5);  // a group named by its index
  EXPECT_EQ(r[2].values.back(), -11);
  // CR LF lines read the same.
  std::string crlf;
  for (const auto& l : GoodNvp()) crlf += l + "\r\n";
  std::vector<NvpRecord> r2;
  ASSERT_TRUE(Nvp(crlf, &r2));
  EXPECT_EQ(r2[1].values, r[1].values);
}

TEST(NvpFiles, CutAtEveryLineIsRefused) {
  const std::vector<std::string> good = GoodNvp();
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<std::string> cut(good.begin(), good.begin() + long(n));
    std::vector<NvpRecord> r = {NvpRecord{1, 1, {1}}};
    EXPECT_FALSE(Nvp(Lines(cut), &r)) << n;
    EXPECT_EQ(r.size(), 1u) << n;  // untouched
  }
}

TEST(NvpFiles, DamagedFilesTable) {
  struct Case {
    size_t line;
    std::string text;
    bool ok;
  } cases[] = {
      {1, "many", false},            // a word for the record count
      {1, "257", false},             // more records than groups can hold
      {1, "99999999999999", false},  // saturates, still too many
      {2, "gNoSuchGroup", false},
      {2, "27", false},              // an index beyond the table
      {3, "-1", false},
      {3, "5000", false},            // beyond any record
      {13, "16", false},             // a curve of 5 points where 3 are written
      {13, "50", false},             // 22 points: beyond a curve
      {13, "6", false},              // no points: no curve
      {5, "seven", true},            // a value line without a number repeats the one before
      {5, " 42 trailing", true},     // a number at the start is taken
  };
  for (const Case& c : cases) {
    std::vector<std::string> l = GoodNvp();
    l[c.line] = c.text;
    std::vector<NvpRecord> r;
    EXPECT_EQ(Nvp(Lines(l), &r), c.ok) << c.line << " " << c.text;
    if (c.ok && c.text == "seven") {
      EXPECT_EQ(r[0].values[1], r[0].values[0]);
    }
    if (c.ok && c.text == " 42 trailing") {
      EXPECT_EQ(r[0].values[1], 42);
    }
  }
}

TEST(NvpFiles, RepeatedGroupsAndBinary) {
  // The same group twice: both records are returned, in file order, for the
  // later one to win when applied.
  std::vector<NvpRecord> r;
  ASSERT_TRUE(Nvp(Lines({"h", "2", "gFX2Paper", "3", "1", "2", "3", "gFX2Paper", "3", "4", "5", "6"}), &r));
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[1].values[0], 4);
  std::string binary;
  for (int i = 0; i < 8192; ++i) binary += char((i * 37) ^ (i >> 4));
  EXPECT_FALSE(Nvp(binary, &r));
  // The keyless selective group by its index takes the 81 values of its form.
  std::vector<std::string> keyless = {"h", "1", "10", "81"};
  keyless.insert(keyless.end(), 81, "0");
  ASSERT_TRUE(Nvp(Lines(keyless), &r));
  EXPECT_EQ(r[0].group, 10);
  keyless.pop_back();
  EXPECT_FALSE(Nvp(Lines(keyless), &r));
  EXPECT_FALSE(Nvp("", &r));
}

TEST(NvxFiles, Table) {
  NvxFile f{};
  ASSERT_TRUE(ParseNvx("Header\n1\n-2\n  3  \n\n \n", &f));
  EXPECT_EQ(f.count, 3);
  EXPECT_EQ(f.V[2], 3);
  ASSERT_TRUE(ParseNvx("Header\n999999999999\n", &f));
  EXPECT_EQ(f.V[0], 1 << 27);
  const char* bad[] = {"", "Header\n1\n\n2\n", "Header\nten\n", "Header\n1 2\n", "Header\n0x1\n"};
  for (const char* b : bad) {
    NvxFile g{};
    g.count = -7;
    EXPECT_FALSE(ParseNvx(b, &g)) << b;
    EXPECT_EQ(g.count, -7) << b;
  }
  EXPECT_FALSE(ParseNvx(std::string(254, 'h') + "\n1\n", &f));  // a header beyond its field
  // More values than the form holds: the first 350 are taken.
  std::string many = "H\n";
  for (int i = 0; i < 400; ++i) many += std::to_string(i) + "\n";
  ASSERT_TRUE(ParseNvx(many, &f));
  EXPECT_EQ(f.count, kNvxValues);
  EXPECT_EQ(f.V[349], 349);
}

TEST(AcvFiles, Table) {
  auto word = [](std::string& s, int v) { s += char(v >> 8), s += char(v & 0xFF); };
  std::string good;
  word(good, 4), word(good, 4);
  for (int c = 0; c < 4; ++c) {
    word(good, 2);
    word(good, 0), word(good, 0), word(good, 255 + c * 1000), word(good, 255);
  }
  AcvCurve curves[4];
  ASSERT_TRUE(ParseAcv(good, curves));
  EXPECT_EQ(curves[3].count, 2);
  EXPECT_EQ(curves[3].pairs[2], kCurveMax);
  EXPECT_EQ(curves[3].pairs[3], kCurveMax);  // an output beyond 255 is held to it
  for (size_t n = 0; n < good.size(); n += 3) EXPECT_FALSE(ParseAcv(good.substr(0, n), curves)) << n;
  std::string huge = good;
  huge[4] = 0, huge[5] = 17;  // 17 points
  EXPECT_FALSE(ParseAcv(huge, curves));
}

TEST(OwnPresetFolder, ListedNamesAndTitles) {
  std::string path;
  EXPECT_TRUE(OwnPresetPath("C:\\P\\", "mine.nvp", false, 512, &path));
  EXPECT_EQ(path, "C:\\P\\mine.nvp");
  EXPECT_FALSE(OwnPresetPath("C:\\P\\", "mine.nvp", true, 512, &path));
  EXPECT_FALSE(OwnPresetPath("C:\\P\\", "notes.txt", false, 512, &path));
  EXPECT_FALSE(OwnPresetPath("C:\\P\\", "caf?.nvp", false, 512, &path));
  EXPECT_FALSE(OwnPresetPath("C:\\P\\", (std::string(506, 'a') + ".nvp").c_str(), false, 512, &path));
  EXPECT_TRUE(OwnPresetPath("C:\\P\\", (std::string(501, 'a') + ".nvp").c_str(), false, 512, &path));
  EXPECT_EQ(PresetTitle("C:\\P\\old.curves.acv"), "old.curves");
  EXPECT_EQ(PresetTitle("C:/P/.nvp"), ".nvp");
  EXPECT_EQ(PresetTitle("plain"), "plain");
}
