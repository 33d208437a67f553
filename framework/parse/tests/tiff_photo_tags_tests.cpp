// The photo tags of a TIFF's first directory: what is carried, in which form,
// and damaged directories.
#include "framework/parse/TiffPhotoTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace parse;

namespace {

// One directory entry, used both to build a test file and to hold what Decode reads back. The
// count is set by hand and not derived from the value, so a test can make the two disagree.
struct Entry {
  uint16_t tag, type;
  uint32_t count;
  std::vector<uint8_t> value;  // empty: `raw` is the value field as it stands
  uint32_t raw = 0;
};

// A byte buffer read and written in one byte order: big is "MM", otherwise "II". The accessors
// neither grow the buffer nor check the position, so the bytes have to exist first.
struct Bytes {
  bool big;
  std::vector<uint8_t> b;
  void Put16(size_t at, uint16_t v) {
    b[at] = uint8_t(big ? v >> 8 : v), b[at + 1] = uint8_t(big ? v : v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    // Big order sends the top byte first (shifts 24, 16, 8, 0), little order the low byte first
    // (0, 8, 16, 24).
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
  }
  uint16_t U16(size_t at) const { return big ? uint16_t(b[at] << 8 | b[at + 1]) : uint16_t(b[at + 1] << 8 | b[at]); }
  uint32_t U32(size_t at) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + size_t(i)]) << (big ? 24 - 8 * i : 8 * i);
    return v;
  }
};

// The terminator counts as part of a TIFF text, so "Velmora" with its 7 letters goes with a count
// of 8.
std::vector<uint8_t> Text(const std::string& s, bool terminated = true) {
  std::vector<uint8_t> v(s.begin(), s.end());
  if (terminated) v.push_back(0);
  return v;
}

// Numerator, then denominator, each 32 bits in the file's byte order. At 8 bytes it never fits the
// value field and is stored by offset.
std::vector<uint8_t> Rational(bool big, uint32_t num, uint32_t den) {
  Bytes r{big, std::vector<uint8_t>(8)};
  r.Put32(0, num), r.Put32(4, den);
  return r.b;
}

// A TIFF file: header, a pixel strip, the first directory, then the values.
// `count` overrides the directory's entry count.
std::vector<uint8_t> Tiff(bool big, const std::vector<Entry>& entries, int count = -1, uint32_t next = 0) {
  // 8 header bytes and 16 filler bytes for the strip put the directory at offset 24, the number
  // the looping chain test uses as its next directory.
  Bytes f{big, std::vector<uint8_t>(8 + 16, 0x55)};
  const size_t dir = f.b.size();
  // A directory takes 2 bytes for the count, 12 for each entry and 4 for the next offset. The
  // zeros also pad values shorter than the 4-byte field.
  f.b.resize(dir + 2 + 12 * entries.size() + 4, 0);
  f.b[0] = f.b[1] = big ? 'M' : 'I';
  f.Put16(2, 42);
  f.Put32(4, uint32_t(dir));
  // The override changes just this field; the space and the place of the next offset still follow
  // the real entries.
  f.Put16(dir, uint16_t(count >= 0 ? count : int(entries.size())));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const size_t at = dir + 2 + 12 * i;
    f.Put16(at, e.tag), f.Put16(at + 2, e.type), f.Put32(at + 4, e.count);
    if (e.value.empty()) {
      f.Put32(at + 8, e.raw);
    } else if (e.value.size() <= 4) {
      // Short values stand at the front of the field in both byte orders.
      std::memcpy(&f.b[at + 8], e.value.data(), e.value.size());
    } else {
      // The offset is the buffer's present end, so it has to be written before the value is
      // appended.
      f.Put32(at + 8, uint32_t(f.b.size()));
      f.b.insert(f.b.end(), e.value.begin(), e.value.end());
      // Keeps the next value on an even offset, as TIFF asks.
      if (f.b.size() & 1) f.b.push_back(0);
    }
  }
  f.Put32(dir + 2 + 12 * entries.size(), next);
  return f.b;
}

// A 16-bit value has to go in as two bytes and not through raw: in big order 4 must be stored as
// 00 04 00 00, while raw would write 00 00 00 04, which reads back as 0.
std::vector<uint8_t> Short(bool big, uint16_t v) {
  Bytes s{big, std::vector<uint8_t>(2)};
  s.Put16(0, v);
  return s.b;
}

// The structure handed back, decoded: tag -> (type, count, value bytes); checks its form on the way.
std::map<uint16_t, Entry> Decode(const TiffPhotoTags& t, bool big) {
  std::map<uint16_t, Entry> out;
  Bytes s{big, t.tiff};
  EXPECT_GE(s.b.size(), 18u);
  // EXPECT_GE goes on after a failure, so this return keeps the header reads below inside the
  // buffer.
  if (s.b.size() < 18) return out;
  EXPECT_EQ(s.b[0], big ? 'M' : 'I');
  EXPECT_EQ(s.U16(2), 42);
  // The structure handed back has its directory right behind the 8-byte header, wherever the
  // source file had it.
  EXPECT_EQ(s.U32(4), 8u);
  const uint16_t n = s.U16(8);
  EXPECT_LE(10 + 12 * size_t(n) + 4, s.b.size());
  EXPECT_EQ(s.U32(10 + 12 * size_t(n)), 0u) << "no next directory";
  EXPECT_LE(s.b.size(), kTiffPhotoTagsMaxBytes);
  uint16_t previous = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const size_t at = 10 + 12 * size_t(i);
    Entry e{s.U16(at), s.U16(at + 2), s.U32(at + 4), {}};
    // Strictly greater, so a tag written twice fails here as well as one out of order.
    EXPECT_GT(e.tag, previous) << "ascending tags";
    previous = e.tag;
    // Sizes for the types the tests expect to be carried: text 1 byte, 16-bit number 2, and 8 for
    // the rest, which are rationals.
    const size_t bytes = size_t(e.count) * (e.type == 2 ? 1 : e.type == 3 ? 2 : 8);
    // Up to 4 bytes stand in the entry itself, more stand at the offset held there: "Pix" with its
    // terminator is inline, a rational is not.
    const size_t from = bytes <= 4 ? at + 8 : s.U32(at + 8);
    EXPECT_LE(from + bytes, s.b.size());
    if (from + bytes <= s.b.size()) e.value.assign(s.b.begin() + long(from), s.b.begin() + long(from + bytes));
    out[e.tag] = e;
  }
  return out;
}

// Gives the text without its terminator. A missing tag reads as "(none)", so a comparison fails
// with a clear message instead of an exception.
std::string TextOf(const std::map<uint16_t, Entry>& tags, uint16_t tag) {
  auto it = tags.find(tag);
  if (it == tags.end()) return "(none)";
  const auto& v = it->second.value;
  EXPECT_TRUE(!v.empty() && v.back() == 0) << tag << " ends with its terminator";
  return std::string(v.begin(), v.end() - (v.empty() ? 0 : 1));
}

}  // namespace

TEST(TiffPhotoTags, CarriesThePhotosTagsAndNoLayoutInEitherByteOrder) {
  for (const bool big : {false, true}) {
    // 300 letters and a terminator make the count 301, a value well beyond the inline field.
    const std::string description(300, 'd');
    // As a scanner or converter writes them: layout and photo tags mixed, not sorted.
    const std::vector<Entry> entries = {
        {256, 3, 1, Short(big, 4)},        {257, 3, 1, Short(big, 4)},
        {272, 2, 13, Text("Harbour Cam 2")}, {271, 2, 8, Text("Velmora")},
        {258, 3, 3, {8, 0, 8, 0, 8, 0}},   {259, 3, 1, Short(big, 1)},
        {262, 3, 1, Short(big, 2)},        {270, 2, 301, Text(description)},
        {273, 4, 1, {}, 8},                {274, 3, 1, Short(big, 6)},
        {277, 3, 1, Short(big, 3)},        {278, 3, 1, Short(big, 4)},
        {279, 4, 1, {}, 16},               {282, 5, 1, Rational(big, 300, 1)},
        {283, 5, 1, Rational(big, 300, 1)}, {296, 3, 1, Short(big, 2)},
        {305, 2, 4, Text("Pix")},          {306, 2, 20, Text("2026:05:01 06:12:00")},
        {315, 2, 15, Text("A. Photographer")}, {33432, 2, 12, Text("(c) Velmora")},
        {700, 1, 4, {'<', 'x', '/', '>'}}, {34377, 7, 2, {1, 2}},
    };
    const auto file = Tiff(big, entries);
    const TiffPhotoTags t = ReadTiffPhotoTags(file.data(), file.size());
    ASSERT_EQ(t.found, TiffPhotoTagsFound::kFound) << big;
    // Decoding with the source's own order also checks that the result keeps that order.
    const auto tags = Decode(t, big);
    std::vector<uint16_t> kept;
    // The map hands out its tags sorted, so this list shows which tags were kept; their order in
    // the bytes is checked in Decode.
    for (const auto& [tag, e] : tags) kept.push_back(tag);
    EXPECT_EQ(kept, (std::vector<uint16_t>{270, 271, 272, 282, 283, 296, 305, 306, 315, 33432})) << big;
    EXPECT_EQ(TextOf(tags, 271), "Velmora");
    EXPECT_EQ(TextOf(tags, 272), "Harbour Cam 2");
    EXPECT_EQ(TextOf(tags, 270), description);
    EXPECT_EQ(TextOf(tags, 305), "Pix");  // four bytes: inline in the file and here
    EXPECT_EQ(TextOf(tags, 306), "2026:05:01 06:12:00");
    EXPECT_EQ(TextOf(tags, 315), "A. Photographer");
    EXPECT_EQ(TextOf(tags, 33432), "(c) Velmora");
    // The value bytes are compared as stored, so the rational must come through unchanged and in
    // the same byte order.
    EXPECT_EQ(tags.at(282).value, Rational(big, 300, 1));
    EXPECT_EQ(tags.at(296).value, Short(big, 2));
    EXPECT_EQ(tags.at(296).count, 1u);
  }
}

TEST(TiffPhotoTags, WhatIsNotTakenHere) {
  const bool big = false;
  // A tag that is carried elsewhere, so a refusal below comes from the rest of the file and not
  // from a lack of photo tags.
  const auto make = Entry{271, 2, 8, Text("Velmora")};
  const auto withExif = Tiff(big, {make, {34665, 4, 1, {}, 8}});
  const auto layoutOnly = Tiff(big, {{256, 3, 1, Short(big, 4)}, {274, 3, 1, Short(big, 6)}});
  auto bigTiff = Tiff(big, {make});
  // Byte 2 is the low byte of the little-endian version number: 42 marks a classic TIFF, 43 a
  // BigTIFF.
  bigTiff[2] = 43;
  auto farDirectory = Tiff(big, {make});
  // Byte 7 is the top byte of the directory offset, which turns 24 into 0x7F000018, far past the
  // end.
  farDirectory[7] = 0x7F;
  const auto noHeader = std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    TiffPhotoTagsFound found;
  } cases[] = {
      {"an EXIF directory: the EXIF reader's", withExif, TiffPhotoTagsFound::kHasExifDirectory},
      {"layout and orientation only", layoutOnly, TiffPhotoTagsFound::kNone},
      {"BigTIFF", bigTiff, TiffPhotoTagsFound::kNotClassicTiff},
      {"first directory past the end", farDirectory, TiffPhotoTagsFound::kNotClassicTiff},
      {"a cut header", noHeader, TiffPhotoTagsFound::kNotClassicTiff},
      {"no TIFF", std::vector<uint8_t>(64, 'x'), TiffPhotoTagsFound::kNotClassicTiff},
  };
  for (const Case& c : cases) {
    const TiffPhotoTags t = ReadTiffPhotoTags(c.file.data(), c.file.size());
    EXPECT_EQ(t.found, c.found) << c.what;
    // Whatever the reason for a refusal, no bytes are handed out with it.
    EXPECT_TRUE(t.tiff.empty()) << c.what;
  }
  EXPECT_EQ(ReadTiffPhotoTags(nullptr, 100).found, TiffPhotoTagsFound::kNotClassicTiff);
}

// Damaged entries are left out, the sound ones around them kept.
TEST(TiffPhotoTags, DamagedEntriesAreLeftOut) {
  for (const bool big : {false, true}) {
    const Entry make{271, 2, 8, Text("Velmora")};
    const Entry artist{315, 2, 15, Text("A. Photographer")};
    // Each file pairs a sound entry with a damaged one, so the result must be kFound with the
    // sound text left. The overflow case works like this: 0x20000001 rationals of 8 bytes are
    // 0x100000008 bytes, which in 32 bits shrinks to 8 and would look like one value lying inside
    // the file. Of a tag given twice, the first is kept.
    struct Case {
      const char* what;
      std::vector<uint8_t> file;
      std::map<uint16_t, std::string> texts;  // what is kept
    } cases[] = {
        {"a value past the end", Tiff(big, {make, {315, 2, 40, {}, 0xFFFFFF00u}}), {{271, "Velmora"}}},
        {"a value running over the end", Tiff(big, {make, {315, 2, 4000, {}, 30}}), {{271, "Velmora"}}},
        {"a count that overflows 32 bits", Tiff(big, {make, {282, 5, 0x20000001u, {}, 30}}), {{271, "Velmora"}}},
        {"a huge text count", Tiff(big, {make, {272, 2, 0xFFFFFFFFu, {}, 30}}), {{271, "Velmora"}}},
        {"an empty text", Tiff(big, {make, {272, 2, 0, {}, 0}, {270, 2, 1, {0}}}), {{271, "Velmora"}}},
        {"wrong types and counts", Tiff(big, {make, {272, 3, 1, Short(big, 5)}, {282, 5, 2, std::vector<uint8_t>(16, 1)},
                                              {296, 4, 1, {}, 2}}),
         {{271, "Velmora"}}},
        {"a text without its terminator", Tiff(big, {{271, 2, 7, Text("Velmora", false)}, {272, 2, 3, Text("Cam", false)}}),
         {{271, "Velmora"}, {272, "Cam"}}},
        {"a tag twice", Tiff(big, {make, {271, 2, 6, Text("Other")}, artist}),
         {{271, "Velmora"}, {315, "A. Photographer"}}},
        // More entries than the file holds: those inside it are read.
        {"an entry count past the end", Tiff(big, {make, artist}, 4000), {{271, "Velmora"}, {315, "A. Photographer"}}},
        // Only the first directory is followed, whatever the chain says.
        {"a chain that loops", Tiff(big, {make}, -1, 24), {{271, "Velmora"}}},
    };
    for (const Case& c : cases) {
      const TiffPhotoTags t = ReadTiffPhotoTags(c.file.data(), c.file.size());
      ASSERT_EQ(t.found, TiffPhotoTagsFound::kFound) << c.what;
      const auto tags = Decode(t, big);
      // The size is compared too, since the loop below would not notice an extra tag that was
      // kept.
      EXPECT_EQ(tags.size(), c.texts.size()) << c.what;
      for (const auto& [tag, text] : c.texts) EXPECT_EQ(TextOf(tags, tag), text) << c.what;
    }
  }
}

TEST(TiffPhotoTags, TagsThatDoNotFitASegmentAreLeftOut) {
  const bool big = false;
  // The first text alone fills the limit, leaving no room for a header or directory. Either half
  // fits by itself, but two halves already make up the whole limit.
  const std::string huge(kTiffPhotoTagsMaxBytes, 'd'), half(kTiffPhotoTagsMaxBytes / 2, 'c');
  const auto file = Tiff(big, {{270, 2, uint32_t(huge.size() + 1), Text(huge)},
                               {271, 2, 8, Text("Velmora")},
                               {315, 2, uint32_t(half.size() + 1), Text(half)},
                               {33432, 2, uint32_t(half.size() + 1), Text(half)}});
  const TiffPhotoTags t = ReadTiffPhotoTags(file.data(), file.size());
  ASSERT_EQ(t.found, TiffPhotoTagsFound::kFound);
  const auto tags = Decode(t, big);
  EXPECT_EQ(tags.count(270), 0u);
  // A tag that is too large is passed over and does not end the reading: the smaller ones after it
  // are still taken.
  EXPECT_EQ(TextOf(tags, 271), "Velmora");
  EXPECT_EQ(TextOf(tags, 315), half);
  // The first half has used the room by now, so the later tag is the one left out.
  EXPECT_EQ(tags.count(33432), 0u);
}

// A large file is read only where its first directory points.
TEST(TiffPhotoTags, ReadsOnlyTheDirectoryAndItsValues) {
  const auto file = Tiff(true, {{271, 2, 8, Text("Velmora")}, {315, 2, 15, Text("A. Photographer")}});
  // Adds up the bytes requested, including requests that fail.
  struct Log {
    const std::vector<uint8_t>* file;
    uint64_t asked = 0;
  } log{&file};
  auto fetch = [](void* user, uint64_t at, uint8_t* into, uint32_t n) {
    Log& l = *static_cast<Log*>(user);
    l.asked += n;
    // The sum is taken in 64 bits, so a far offset can't wrap round into the buffer.
    if (at + n > l.file->size()) return false;
    std::memcpy(into, l.file->data() + at, n);
    return true;
  };
  // The reader is told the file has 3 GiB while the callback holds just the small buffer, so a
  // read outside that buffer fails.
  const TiffPhotoTags t = ReadTiffPhotoTags(fetch, &log, uint64_t(3) << 30);
  ASSERT_EQ(t.found, TiffPhotoTagsFound::kFound);
  EXPECT_EQ(Decode(t, true).size(), 2u);
  // The requests together may not exceed the small file, which rules out a scan through the
  // claimed size.
  EXPECT_LE(log.asked, file.size());
}
