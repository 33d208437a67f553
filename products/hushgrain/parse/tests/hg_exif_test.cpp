// Hushgrain's EXIF reader on blocks built here (both byte orders, text in the
// entry and at an offset, ISO in the Exif sub-directory, faults of every
// kind), the camera classes and ISO bands, the preset names and the tables.
#include "products/hushgrain/parse/HgExif.h"
#include "products/hushgrain/parse/HgTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace hgparse;

namespace {

// A TIFF block written entry by entry. Offsets are from byte 0.
struct Block {
  // Must be set before the first write, since bytes already written are not converted.
  bool big;
  std::vector<uint8_t> b;
  explicit Block(bool bigEndian) : big(bigEndian) {
    // The eight header bytes: the order mark twice, the number 42, and the offset of the first
    // directory, which stays 0 until a test writes it with Put32(4, ...).
    b = {uint8_t(big ? 'M' : 'I'), uint8_t(big ? 'M' : 'I'), 0, 0, 0, 0, 0, 0};
    Put16(2, 42);
  }
  // Grows the block as needed and leaves zeros in the gap, so parts can be written in any order
  // and at any distance.
  void Put16(size_t at, uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(big ? v >> 8 : v), b[at + 1] = uint8_t(big ? v : v >> 8);
  }
  void Put32(size_t at, uint32_t v) {
    if (b.size() < at + 4) b.resize(at + 4);
    // Big-endian shifts run 24, 16, 8, 0 and little-endian ones 0, 8, 16, 24, so the highest byte
    // comes first or last.
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (big ? 24 - 8 * i : 8 * i));
  }
  struct Entry {
    uint16_t tag, type;
    uint32_t count, value;  // value: the field as a number (SHORT: in its first two bytes)
  };
  // A directory at `at` with the entries and the next offset; returns its end.
  size_t Ifd(size_t at, const std::vector<Entry>& entries, uint32_t next) {
    // The count takes two bytes, each entry 12 and the next offset four, so a directory with three
    // entries at 8 ends at 8 + 2 + 36 + 4 = 50.
    Put16(at, uint32_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
      const size_t e = at + 2 + 12 * i;
      Put16(e, entries[i].tag), Put16(e + 2, entries[i].type), Put32(e + 4, entries[i].count);
      // A single SHORT sits in the first two bytes of the field. Written as a 32-bit number in
      // big-endian, 6 would become 00 00 00 06 and the reader would see 0.
      if (entries[i].type == 3 && entries[i].count == 1) Put32(e + 8, 0), Put16(e + 8, entries[i].value);
      else Put32(e + 8, entries[i].value);
    }
    Put32(at + 2 + 12 * entries.size(), next);
    return at + 2 + 12 * entries.size() + 4;
  }
  // The terminating zero is written too, so an entry's count for this text is its length plus one.
  void Text(size_t at, const std::string& s) {
    if (b.size() < at + s.size() + 1) b.resize(at + s.size() + 1);
    std::memcpy(b.data() + at, s.c_str(), s.size() + 1);
  }
  // Text that fits in the value field, in file order.
  static uint32_t Inline(const char* s, bool big) {
    // Gives the number that Put32 turns back into the text's bytes in reading order: "HTC" is
    // 0x48544300 for big-endian and 0x00435448 for little-endian.
    uint8_t f[4] = {};
    std::memcpy(f, s, std::min<size_t>(4, std::strlen(s) + 1));
    return big ? uint32_t(f[0]) << 24 | f[1] << 16 | f[2] << 8 | f[3] : uint32_t(f[3]) << 24 | f[2] << 16 | f[1] << 8 | f[0];
  }
};

// Make and model in IFD 0, a second IFD in the chain, the ISO in the Exif sub-directory.
Block Camera(bool big, const std::string& make, const std::string& model, uint32_t iso, uint16_t isoType = 3) {
  Block k(big);
  k.Put32(4, 8);
  // The parts must not overlap: IFD 0 takes 8 to 50, the Exif directory starts at 200, IFD 1 at
  // 300, the make at 400 and the model at 500, which leaves the make 100 bytes with its zero. The
  // fault cases below patch the block by these positions.
  const uint32_t exif = 200, ifd1 = 300, texts = 400;
  // Both texts are entered by offset. With a count of four or less the reader would take the field
  // itself as the text, so a make or model here must have at least four characters or be empty.
  k.Ifd(8, {{kTagMake, 2, uint32_t(make.size() + 1), texts}, {kTagModel, 2, uint32_t(model.size() + 1), texts + 100},
            {kTagExifIfd, 4, 1, exif}}, ifd1);
  // The entry ahead of the ISO makes the search step over a tag it does not want; its offset of
  // 500 is never followed, because only a matching entry has its value read.
  k.Ifd(exif, {{33434, 5, 1, 500}, {kTagIso, isoType, 1, iso}}, 0);
  k.Ifd(ifd1, {{259, 3, 1, 6}}, 0);
  k.Text(texts, make);
  k.Text(texts + 100, model);
  return k;
}

// The zeroed buffer supplies the terminator that FindExifTag does not write. capacity must stay
// below 400 for that to hold.
std::string TextTag(const Block& k, uint16_t tag, int32_t capacity = 255, int32_t* count = nullptr) {
  char out[400] = {};
  const int32_t n = FindExifTag(k.b.data(), k.b.size(), out, capacity, tag);
  if (count) *count = n;
  return out;
}

uint32_t NumberTag(const Block& k, uint16_t tag, int32_t* count = nullptr) {
  // A marker value: if it is still there afterwards, the search wrote nothing.
  uint32_t v = 0xDEAD;
  const int32_t n = FindExifTag(k.b.data(), k.b.size(), &v, 4, tag);
  if (count) *count = n;
  return v;
}

TEST(HushgrainExif, ReadsBothByteOrdersAndTheExifSubDirectory) {
  for (const bool big : {false, true}) {
    const Block k = Camera(big, "NIKON CORPORATION", "NIKON D700", 3200);
    int32_t count = 0;
    EXPECT_EQ(TextTag(k, kTagMake, 255, &count), "NIKON CORPORATION") << big;
    // The entry's own count, 17 characters and the zero, not the number of bytes copied.
    EXPECT_EQ(count, 18);
    EXPECT_EQ(TextTag(k, kTagModel), "NIKON D700") << big;
    EXPECT_EQ(NumberTag(k, kTagIso, &count), 3200u) << big;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(NumberTag(k, 259), 6u) << big;  // the chain's second directory
    // A missing tag sends the search through the whole chain and the Exif directory; it must
    // report 0 and leave the marker in place.
    EXPECT_EQ(NumberTag(k, 12345, &count), 0xDEADu);
    EXPECT_EQ(count, 0);
    const CameraFacts f = ReadCameraFacts(k.b.data(), k.b.size(), true);
    EXPECT_EQ(f.make, "NIKON CORPORATION");
    EXPECT_EQ(f.model, "NIKON D700");  // already begins with the make's first word
    EXPECT_EQ(f.iso, 3200);
  }
}

TEST(HushgrainExif, TextsInTheEntryAndCutToTheBuffer) {
  for (const bool big : {false, true}) {
    Block k(big);
    k.Put32(4, 8);
    // "HTC" with its zero is exactly four bytes and sits in the field; "Nexu" with its zero is
    // five, so its field holds the offset 100.
    k.Ifd(8, {{kTagMake, 2, 4, Block::Inline("HTC", big)}, {kTagModel, 2, 5, 100}}, 0);
    k.Text(100, "Nexu");
    EXPECT_EQ(TextTag(k, kTagMake), "HTC") << "four characters or fewer live in the entry";
    EXPECT_EQ(TextTag(k, kTagModel), "Nexu") << "five and more at the offset";
  }
  Block k(false);
  k.Put32(4, 8);
  const std::string longModel(300, 'x');
  k.Ifd(8, {{kTagModel, 2, uint32_t(longModel.size() + 1), 100}}, 0);
  k.Text(100, longModel);
  // One byte of the 255 is kept free for the terminator, so 254 of the 300 characters arrive; a
  // capacity of 6 gives five in the same way.
  EXPECT_EQ(TextTag(k, kTagModel).size(), 254u);
  EXPECT_EQ(ReadCameraFacts(k.b.data(), k.b.size(), false).model.size(), 254u);
  EXPECT_EQ(TextTag(k, kTagModel, 6), "xxxxx");
}

TEST(HushgrainExif, IsoAsLongKeepsItsLow16Bits) {
  // Type 4 stores the full 66336, and the mask 0xFFFF leaves 800.
  const Block k = Camera(true, "Canon", "Canon EOS 5D", 0x10000 + 800, 4);
  EXPECT_EQ(ReadCameraFacts(k.b.data(), k.b.size(), false).iso, 800);
  // A recorded ISO of 0 comes through as 0; the step to 100 belongs to the naming functions.
  const Block none = Camera(false, "Canon", "Canon EOS 5D", 0, 3);
  EXPECT_EQ(ReadCameraFacts(none.b.data(), none.b.size(), false).iso, 0);
}

TEST(HushgrainExif, MakesWordLeadsTheModelWithPrefix) {
  struct Case {
    const char* make;
    const char* model;
    const char* withPrefix;
  };
  // Trailing blanks go in both forms; without prefix the model stays as recorded.
  const Case cases[] = {{"Canon", "Canon EOS 5D", "Canon EOS 5D"},
                        {"Apple", "iPhone 4", "Apple iPhone 4"},
                        {"NIKON CORPORATION  ", "D90  ", "NIKON D90"},
                        {"", "lonely", "lonely"}};
  // The third case needs both trims and the cut: the make's first word "NIKON" does not start
  // "D90", so it is put in front. An empty make adds neither a word nor a blank.
  for (const Case& c : cases) {
    const Block k = Camera(false, c.make, c.model, 100);
    const CameraFacts f = ReadCameraFacts(k.b.data(), k.b.size(), true);
    EXPECT_EQ(f.model, c.withPrefix) << c.model;
    std::string plain = c.model;
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    EXPECT_EQ(ReadCameraFacts(k.b.data(), k.b.size(), false).model, plain);
  }
}

// Byte at of entry i of Camera()'s IFD 0 (0 make, 1 model, 2 Exif pointer): 4 count, 8 value.
size_t Field(size_t i, size_t at) { return 8 + 2 + 12 * i + at; }

TEST(HushgrainExif, AnyFaultIsNotFound) {
  // The intact block that each case copies, so that a case has just the one fault it names.
  const Block good = Camera(false, "Canon", "Canon EOS 5D", 400);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint16_t tag;
  };
  std::vector<Case> cases;
  // Applies the change to its own copy and stores the bytes by value; good stays as it was for the
  // next case.
  auto with = [&](const char* what, uint16_t tag, auto change) {
    Block k = good;
    change(k);
    cases.push_back({what, k.b, tag});
  };
  with("unknown byte order", kTagModel, [](Block& k) { k.b[0] = k.b[1] = 'X'; });
  // The offset alone is past the end, so even the entry count cannot be read.
  with("IFD 0 past the end", kTagModel, [](Block& k) { k.Put32(4, 0xFFFFFFF0); });
  // 65535 entries need 786420 bytes, so the directory is refused before its first entry is looked
  // at, though the make and model entries are still intact.
  with("entry count past the end", kTagModel, [](Block& k) { k.Put16(8, 0xFFFF); });
  with("text offset past the end", kTagModel, [](Block& k) { k.Put32(Field(1, 8), 0xFFFFFFFF); });
  // The offset is still good here; only the length takes the text out of the block.
  with("huge text count", kTagModel, [](Block& k) { k.Put32(Field(1, 4), 0xFFFFFFFF); });
  // The text starts at 500, inside the block, but a count as large as the block runs past its end
  // from there.
  with("text running past the end", kTagModel, [](Block& k) { k.Put32(Field(1, 4), uint32_t(k.b.size())); });
  with("Exif directory past the end", kTagIso, [](Block& k) { k.Put32(Field(2, 8), 0x7FFFFFFF); });
  // Position 314 is IFD 1's next offset. Tag 999 is in no directory, so the search gets as far as
  // the loop, and the second visit to 8 is the fault.
  with("chain back to IFD 0", 999, [](Block& k) { k.Put32(300 + 2 + 12, 8); });
  with("directory that names itself", 999, [](Block& k) { k.Put32(300 + 2 + 12, 300); });
  // IFD 0 was already visited as part of the chain, so the pointer back to it is refused like any
  // other repeat.
  with("Exif directory is IFD 0", kTagIso, [](Block& k) { k.Put32(Field(2, 8), 8); });
  // IFD 0 is whole, but its next offset of 300 now lies past the end. The chain faults there,
  // before the Exif directory is tried.
  with("cut in the middle", kTagIso, [](Block& k) { k.b.resize(210); });
  for (const Case& c : cases) {
    char out[256] = {};
    EXPECT_EQ(FindExifTag(c.bytes.data(), c.bytes.size(), out, 255, c.tag), 0) << c.what;
  }
  char out[8];
  // The header takes eight bytes, so a size of 7 is turned down before anything is read.
  EXPECT_EQ(FindExifTag(good.b.data(), 7, out, 8, kTagModel), 0) << "shorter than a header";
  EXPECT_EQ(FindExifTag(nullptr, 100, out, 8, kTagModel), 0);
  // A long chain of distinct directories ends too.
  Block chain(false);
  chain.Put32(4, 8);
  // An empty directory takes six bytes, two for the count and four for the next offset, so number
  // i lies at 8 + 6 * i. No offset repeats, which leaves the limit of 64 directories to end the
  // search.
  for (uint32_t i = 0; i < 1000; ++i) chain.Ifd(8 + 6 * i, {}, i + 1 < 1000 ? 8 + 6 * (i + 1) : 0);
  EXPECT_EQ(FindExifTag(chain.b.data(), chain.b.size(), out, 8, kTagModel), 0);
}

TEST(HushgrainAutoPreset, CameraClassesFromTheLists) {
  struct Case {
    const char* make;
    const char* model;
    CameraClass expected;
  };
  // A part of the text is enough: "E-M5" matches by "E-", "GT-I9000" by "GT-I", and "Nexus S" is
  // mobile by its model although "Samsung" is not among the makes.
  const Case cases[] = {
      {"Canon", "Canon EOS 5D Mark II", CameraClass::kDslr},
      {"NIKON CORPORATION", "NIKON D700", CameraClass::kDslr},
      {"SONY", "NEX-5", CameraClass::kDslr},
      {"PENTAX", "PENTAX *ist DS", CameraClass::kDslr},
      {"OLYMPUS", "E-M5", CameraClass::kDslr},
      {"HTC", "Desire M8 edition", CameraClass::kDslr},  // the DSLR table is searched first
      {"HTC", "Desire HD", CameraClass::kMobile},
      {"LG Electronics", "LG-P990", CameraClass::kMobile},
      {"Apple", "iPhone 4S", CameraClass::kMobile},
      {"SAMSUNG", "GT-I9000", CameraClass::kMobile},
      {"Samsung", "Nexus S", CameraClass::kMobile},
      {"Canon", "Canon PowerShot S95", CameraClass::kCompact},
      {"NIKON", "COOLPIX P7000", CameraClass::kCompact},
      {"Canon", "Canon eos 5d", CameraClass::kCompact},  // case-sensitive
      {"htc", "Desire", CameraClass::kCompact},
  };
  // Compared as int so that a failure shows plain numbers.
  for (const Case& c : cases) EXPECT_EQ(int(ClassifyCamera(c.make, c.model)), int(c.expected)) << c.model;
}

TEST(HushgrainAutoPreset, IsoBandBoundaries) {
  struct Case {
    CameraClass c;
    int32_t iso, band;
  };
  // Limits are tried from both sides, such as 299 and 300, because a limit itself belongs to the
  // next band. 65535 is the largest ISO that ReadCameraFacts can deliver.
  const Case cases[] = {
      {CameraClass::kDslr, 0, 200},        {CameraClass::kDslr, 299, 200},      {CameraClass::kDslr, 300, 400},
      {CameraClass::kDslr, 599, 400},      {CameraClass::kDslr, 600, 800},      {CameraClass::kDslr, 1000, 800},
      {CameraClass::kDslr, 1199, 800},     {CameraClass::kDslr, 1200, 1600},    {CameraClass::kDslr, 2399, 1600},
      {CameraClass::kDslr, 2400, 3200},    {CameraClass::kDslr, 4799, 3200},    {CameraClass::kDslr, 4800, 6400},
      {CameraClass::kDslr, 9599, 6400},    {CameraClass::kDslr, 9600, 12800},   {CameraClass::kDslr, 19199, 12800},
      {CameraClass::kDslr, 19200, 25600},  {CameraClass::kDslr, 38399, 25600},  {CameraClass::kDslr, 38400, 51200},
      {CameraClass::kDslr, 64000, 51200},  {CameraClass::kDslr, 65534, 51200},  {CameraClass::kDslr, 65535, 102400},
      {CameraClass::kCompact, 80, 100},    {CameraClass::kCompact, 149, 100},   {CameraClass::kCompact, 150, 200},
      {CameraClass::kCompact, 299, 200},   {CameraClass::kCompact, 300, 400},   {CameraClass::kCompact, 599, 400},
      {CameraClass::kCompact, 600, 800},   {CameraClass::kCompact, 1199, 800},  {CameraClass::kCompact, 1200, 1600},
      {CameraClass::kCompact, 2399, 1600}, {CameraClass::kCompact, 2400, 3200}, {CameraClass::kCompact, 6400, 3200},
      {CameraClass::kMobile, 40, 50},      {CameraClass::kMobile, 74, 50},      {CameraClass::kMobile, 75, 100},
      {CameraClass::kMobile, 149, 100},    {CameraClass::kMobile, 150, 200},    {CameraClass::kMobile, 299, 200},
      {CameraClass::kMobile, 300, 400},    {CameraClass::kMobile, 599, 400},    {CameraClass::kMobile, 600, 800},
      {CameraClass::kMobile, 1600, 800},
  };
  for (const Case& c : cases) EXPECT_EQ(IsoBand(c.c, c.iso), c.band) << int(c.c) << " at ISO " << c.iso;
  EXPECT_EQ(BuiltInPresetName(CameraClass::kDslr, 1000), "DSLR - ISO 800");
  EXPECT_EQ(BuiltInPresetName(CameraClass::kCompact, 80), "Compact - ISO 100");
  EXPECT_EQ(BuiltInPresetName(CameraClass::kMobile, 40), "Mobile - ISO 50");
}

TEST(HushgrainAutoPreset, EveryBandNamesABuiltInPreset) {
  for (const CameraClass c : {CameraClass::kDslr, CameraClass::kCompact, CameraClass::kMobile})
    for (int32_t iso = 0; iso <= 65535; iso += 7) {
      const std::string name = BuiltInPresetName(c, iso);
      bool found = false;
      // name is a std::string, so this compares the characters and not the pointers; the match
      // must be exact, blanks included.
      for (const HgCameraPreset& p : kHgCameraPresets) found = found || name == p.name;
      // Stops at the first missing name; otherwise one absent row would be reported again for each
      // ISO in its band.
      ASSERT_TRUE(found) << name;
    }
}

TEST(HushgrainAutoPreset, NamesForSaveAndOwnPresets) {
  EXPECT_EQ(ProposedPresetName("NIKON D700", 0), "NIKON D700 - ISO 100");
  // The slash and the question mark are dropped without a replacement, and the ISO is not rounded
  // to a band.
  EXPECT_EQ(ProposedPresetName("Cam/Era?", 1600), "CamEra - ISO 1600");
  struct Case {
    const char* item;
    const char* model;
    int32_t iso;
    bool matches;
  };
  // The " *" after the number does no harm, since model and ISO are both looked for as parts of
  // the item. The last case has ISO 0 and matches through "iso 100".
  const Case cases[] = {
      {"NIKON D700 - ISO 3200 *", "NIKON D700", 320, true},  // "iso 320" lies in "iso 3200"
      {"nikon d700 - iso 3200 *", "NIKON D700", 3200, true},
      {"NIKON D700 - ISO 3200 *", "NIKON D700", 1600, false},
      {"NIKON D90 - ISO 3200 *", "NIKON D700", 3200, false},
      {"Canon EOS 5D - ISO 100 *", "Canon EOS 5D", 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(OwnPresetMatches(c.item, c.model, c.iso), c.matches) << c.item << " / " << c.iso;
}

TEST(HushgrainTables, CameraPresetRowsAndEasyLevels) {
  // The first and the last row pin the order of the table, which the row numbers used below depend
  // on.
  EXPECT_STREQ(kHgCameraPresets[0].name, "DSLR - ISO 102400");
  EXPECT_STREQ(kHgCameraPresets[20].name, "Mobile - ISO 50");
  // Values follow the order of kHgCameraPresetControls. The last -1 leaves control 27 alone, and
  // in row 9 the one before it does the same for control 25.
  const int32_t first[13] = {50, 35, 8, 4, 100, 20, 20, 16, 100, 50, 80, 40, -1};
  const int32_t nine[13] = {33, 10, 2, 1, 100, 10, 10, 4, 25, 50, 10, -1, -1};
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(kHgCameraPresets[0].values[i], first[i]) << i;
    EXPECT_EQ(kHgCameraPresets[9].values[i], nine[i]) << i;
  }
  struct Case {
    int32_t list, level, item, value;
  };
  // List 85, item 2 reaches the last column, 7 + 2 = 9. The final three cases lie outside the
  // table, by item, by list and by level, and must give 0; the other zeros are real table values.
  const Case cases[] = {{82, 0, 0, 0},   {82, 4, 0, 100}, {83, 2, 0, 20}, {83, 4, 1, 6},  {83, 0, 2, 1},
                        {84, 0, 0, 0},   {84, 3, 1, 20},  {84, 2, 2, 16}, {85, 0, 0, 0},  {85, 4, 0, 200},
                        {85, 1, 1, 50},  {85, 4, 2, 40},  {82, 0, 1, 0},  {86, 1, 0, 0},  {83, 5, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(EasyLevelValue(c.list, c.level, c.item), c.value) << c.list << " " << c.level << " " << c.item;
}

}  // namespace
