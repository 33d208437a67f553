// The script slots: keys of values and texts, and the tables' numbers as texts.
#include "framework/parse/ScriptSlots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace parse;

namespace {
// Packs four characters with the first in the top byte, so "0123" becomes 0x30313233. The array of
// five accepts just a four-letter literal and its terminator.
constexpr uint32_t Key(const char (&k)[5]) {
  return uint32_t(uint8_t(k[0])) << 24 | uint32_t(uint8_t(k[1])) << 16 | uint32_t(uint8_t(k[2])) << 8 | uint8_t(k[3]);
}
// Lays out a 256-byte slot: a length byte, the text, then zeros. A lengthByte of 0 or more
// replaces the true length, to build slots whose length and text disagree.
std::vector<uint8_t> Slot(const std::string& text, int lengthByte = -1) {
  std::vector<uint8_t> s(256, 0);
  s[0] = uint8_t(lengthByte >= 0 ? lengthByte : int(text.size()));
  std::memcpy(s.data() + 1, text.data(), std::min<size_t>(text.size(), 255));
  return s;
}
}  // namespace

TEST(ScriptSlots, Keys) {
  // With prefix 0 all four characters are digits of the number; with 't' the key starts with that
  // letter and three digits follow. Anything else gives -1.
  EXPECT_EQ(ScriptKeyNumber(Key("0123"), 0, true), 123);
  EXPECT_EQ(ScriptKeyNumber(Key("1999"), 0, true), 1999);
  EXPECT_EQ(ScriptKeyNumber(Key("t029"), 't', false), 29);
  EXPECT_EQ(ScriptKeyNumber(Key("t02x"), 't', false), -1);
  EXPECT_EQ(ScriptKeyNumber(Key("ctl0"), 0, true), -1);
  EXPECT_EQ(ScriptKeyNumber(Key("s029"), 't', false), -1);
  EXPECT_EQ(ScriptKeyNumber(0xFFFFFFFFu, 0, true), -1);
  // The two functions have to undo each other for slots 0 to 25.
  for (int32_t slot = 0; slot < 26; ++slot) EXPECT_EQ(ScriptSlotOfTextKey(ScriptTextKeyOfSlot(slot)), slot);
}

TEST(ScriptSlots, NumbersTable) {
  // A comma must close each number. Length 2 cuts "1,2,3," to "1,", which is one number; length 3
  // leaves "1,2", whose last number is open, so the whole slot gives -1. Nine digits are read and
  // held to 1000000, ten are refused.
  struct Case {
    std::vector<uint8_t> slot;
    int count;
    std::vector<int32_t> values;
  } cases[] = {
      {Slot("3,0,0,80,80,159,159,"), 7, {3, 0, 0, 80, 80, 159, 159}},
      {Slot(" -5, +6,"), 2, {-5, 6}},
      {Slot("123456789,"), 1, {123456789 > 1000000 ? 1000000 : 0}},
      {Slot("1234567890,"), -1, {}},  // ten digits
      {Slot("5,6"), -1, {}},          // cut inside a number
      {Slot("5,,"), -1, {}},
      {Slot("five,"), -1, {}},
      {Slot(""), 0, {}},
      {Slot("1,2,3,", 2), 1, {1}},   // the length byte cuts the text
      {Slot("1,2,3,", 3), -1, {}},   // ... inside a number
      {Slot("7,", 255), -1, {}},     // a length beyond the text reads the zeros: no number
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    int32_t out[40] = {};
    const int n = ParseScriptSlotNumbers(cases[i].slot.data(), cases[i].slot.size(), out, 40);
    EXPECT_EQ(n, cases[i].count) << i;
    // A count of -1 runs this loop zero times, so refused slots are judged by the count alone.
    for (int k = 0; k < n && k < int(cases[i].values.size()); ++k) EXPECT_EQ(out[k], cases[i].values[k]) << i;
  }
  // More numbers than room: the rest are read and dropped.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "1,";
  int32_t out[40];
  // The text holds 100 numbers in 200 characters; the result is the 40 stored, not the 100 read.
  EXPECT_EQ(ParseScriptSlotNumbers(Slot(many.substr(0, 254)).data(), 256, out, 40), 40);
  EXPECT_EQ(ParseScriptSlotNumbers(nullptr, 256, out, 40), -1);
}

TEST(ScriptSlots, SoundSlots) {
  // A point count followed by that many pairs: 2 points need 1 + 2 * 2 = 5 numbers.
  const int32_t curve[] = {2, 0, 0, 159, 159};
  EXPECT_TRUE(ScriptSlotIsSound(0, curve, 5));
  EXPECT_FALSE(ScriptSlotIsSound(0, curve, 4));  // a point short
  const int32_t none[] = {0};
  EXPECT_TRUE(ScriptSlotIsSound(6, none, 1));
  const int32_t huge[] = {17};
  EXPECT_FALSE(ScriptSlotIsSound(3, huge, 1));
  // A negative count needs its own refusal: 1 + 2 * -1 is -1, which a mere check for enough
  // numbers would let through.
  const int32_t negative[] = {-1};
  EXPECT_FALSE(ScriptSlotIsSound(3, negative, 1));
  // ParseScriptSlotNumbers gives -1 for a text it can't read, and that must not pass as the empty
  // table, which is sound here.
  EXPECT_FALSE(ScriptSlotIsSound(10, none, -1));
  EXPECT_TRUE(ScriptSlotIsSound(10, none, 0));
}
