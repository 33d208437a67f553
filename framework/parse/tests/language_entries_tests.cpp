// Language files: ids before the colon, texts to the line's end, the last entry
// of an id winning, and bytes that are no language file.
#include "framework/parse/LanguageEntries.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace parse;

namespace {
// Runs one scan over the text and gathers the entries in the order the scanner reports them, so
// the tests can compare whole lists.
std::vector<std::pair<int32_t, std::string>> Entries(const std::string& text, size_t maxLength = 1023,
                                                     int32_t xOffset = 310) {
  std::vector<std::pair<int32_t, std::string>> out;
  ScanLanguageEntries(
      reinterpret_cast<const uint8_t*>(text.data()), text.size(), maxLength, xOffset,
      [](void* c, int32_t id, const char* t, size_t n) {
        // The vector travels through the void pointer because the lambda captures nothing. The
        // text is copied by its length, so the pairs outlive the scan.
        static_cast<std::vector<std::pair<int32_t, std::string>>*>(c)->emplace_back(id, std::string(t, n));
      },
      &out);
  return out;
}
typedef std::vector<std::pair<int32_t, std::string>> E;
}  // namespace

TEST(LanguageEntries, Table) {
  // An id is read from the places before each colon. For the second colon of "5:a:b" the ones
  // place is 'a', the tens place ':' and the hundreds place '5', which gives 500. In "x5:" the x
  // adds xOffset: 310 + 5 = 315.
  struct Case {
    std::string text;
    E want;
  } cases[] = {
      {"12:Hello\r\n13:World", {{12, "Hello"}, {13, "World"}}},
      {"; comment: no id\n5:a:b\n", {{5, "a:b"}, {500, "b"}}},  // a digit within four places makes an id
      {"x5:above\n", {{315, "above"}}},
      {"1234:four digits\n", {{234, "four digits"}}},  // the fourth place counts nothing
      {"7:\n", {{7, ""}}},
      {"", {}},
      {":\n::\n", {}},
      {"9:cut", {{9, "cut"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Entries(c.text), c.want) << c.text;
  // A text longer than maxLength is cut, not dropped: six letters with room for four leave "abcd".
  EXPECT_EQ(Entries("3:abcdef\n", 4), (E{{3, "abcd"}}));
}

TEST(LanguageEntries, LastEntryOfAnIdWinsAndRangeHolds) {
  const std::string text = "1:first\n2:two\n1:second\n999:far\n";
  // The last argument bounds the ids to 0 through 9, so 999 finds no place.
  const auto last = LastLanguageEntries(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 100, 310, 10);
  ASSERT_EQ(last.size(), 10u);
  EXPECT_EQ(last[1], "second");
  EXPECT_EQ(last[2], "two");
  // Looks at the pointer because a comparison with "" could not tell a missing id from an empty
  // text.
  EXPECT_EQ(last[0].data(), nullptr);
  EXPECT_EQ(last[3].data(), nullptr);
}

TEST(LanguageEntries, TextAsShown) {
  EXPECT_EQ(LanguageEntryText("a\\b", true), "a\nb");
  EXPECT_EQ(LanguageEntryText("a\\b", false), "a\\b");
  // The explicit length 5 carries the zero byte into the view; built from the bare literal, the
  // view would already end at "ab".
  EXPECT_EQ(LanguageEntryText(std::string_view("ab\0cd", 5), false), "ab");
}

TEST(LanguageEntries, BinaryAndHugeFiles) {
  std::string binary;
  // A fixed formula makes the bytes, so a failure comes back the same on each run.
  for (int i = 0; i < 1 << 16; ++i) binary += char((i * 7919) >> 3);
  size_t n = 0;
  ScanLanguageEntries(reinterpret_cast<const uint8_t*>(binary.data()), binary.size(), 1023, 310,
                      [](void* c, int32_t id, const char*, size_t len) {
                        ++*static_cast<size_t*>(c);
                        EXPECT_GE(id, 0);
                        EXPECT_LE(len, 1023u);
                      },
                      &n);
  // One long line of colons after digits: linear, every entry ends at the same line end.
  std::string colons;
  for (int i = 0; i < 200000; ++i) colons += "1:";
  size_t count = 0;
  ScanLanguageEntries(reinterpret_cast<const uint8_t*>(colons.data()), colons.size(), 10, 310,
                      [](void* c, int32_t, const char*, size_t len) {
                        ++*static_cast<size_t*>(c);
                        EXPECT_LE(len, 10u);
                      },
                      &count);
  // One entry for each colon, since a digit stands right before each of them.
  EXPECT_EQ(count, 200000u);
  // Null data gives no entry even with a size of 10, so the null user pointer never reaches a
  // callback that uses it.
  ScanLanguageEntries(nullptr, 10, 10, 310, [](void*, int32_t, const char*, size_t) { FAIL(); }, nullptr);
}
