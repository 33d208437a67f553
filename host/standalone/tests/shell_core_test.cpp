// The shell's rules that need no image library: the command line, the
// settings' defaults, the host record, batch names and the 16-bit scales.
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImages.h"
#include "host/standalone/ShellExifPlace.h"
#include "framework/Framework.h"

#include "framework/tests/Screenshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Turns the shell's global path list into strings, so a whole list can be compared in one step.
// With gImageCount at 0 the loop never reads gImagePaths, so an empty or freed list gives an empty
// vector.
std::vector<std::string> Entries() {
  std::vector<std::string> out;
  for (int32_t i = 0; i < gImageCount; ++i) out.emplace_back(gImagePaths[i]);
  return out;
}

TEST(ShellCommandLine, SplitsAsTheProgramReadsIt) {
  // 300 characters is more than an entry keeps. Quoted or not, the name is cut to 260 and its
  // other 40 characters are skipped, so after.jpg is still the second entry and not the tail of
  // the first.
  const std::string longName(300, 'a');
  struct Case {
    std::string line;
    std::vector<std::string> entries;
  } cases[] = {
      {"\"C:\\My Photos\\a b.jpg\" next.tif", {"C:\\My Photos\\a b.jpg", "next.tif"}},
      {"one.jpg two.jpg", {"one.jpg", "two.jpg"}},
      {longName + " after.jpg", {longName.substr(0, 260), "after.jpg"}},
      {"\"" + longName + "\" after.jpg", {longName.substr(0, 260), "after.jpg"}},
      {"first.jpg \"C:\\open quote\\rest of line", {"first.jpg", "C:\\open quote\\rest of line"}},
      // Blanks in a row and empty quotes add no image.
      {"a.jpg  b.jpg", {"a.jpg", "b.jpg"}},
      {" a.jpg ", {"a.jpg"}},
      {"\"C:\\a b.jpg\"  \"C:\\c d.jpg\"", {"C:\\a b.jpg", "C:\\c d.jpg"}},
      {"\"\" a.jpg   ", {"a.jpg"}},
      {"   ", {}},
      // The character after a closing quote is the separator, whatever it is.
      {"\"a.jpg\"xb.jpg", {"a.jpg", "b.jpg"}},
      {"", {}},
  };
  // Each case parses over the list the previous one left, so comparing the complete list also
  // shows that no old entry survives.
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCommandLine(c.line.c_str()), int32_t(c.entries.size())) << c.line;
    EXPECT_EQ(Entries(), c.entries) << c.line;
    EXPECT_EQ(gCurrentImage, 0);
  }
  FreeFileList();
  EXPECT_EQ(gImagePaths, nullptr);
}

// Lends the shell a host record that lives inside the fixture. gShellRecord therefore points at
// memory that ends with the test, and TearDown has to clear it.
class ShellHostRecordTest : public ::testing::Test {
 protected:
  FilterRecord record{};
  BigDocumentStruct big{};
  void SetUp() override {
    AllocParameterBlock();
    // The 32-bit sizes are reached through this pointer, so it must be set before
    // FillHostFromImage runs.
    record.bigDocumentData = &big;
    gShellRecord = &record;
    // The context is global. Clearing it makes sure the checked values come from this test's own
    // fill.
    gContext = FilterContext{};
  }
  void TearDown() override {
    // Done here and not at the end of the test, because a failed ASSERT leaves the test body early
    // while TearDown still runs.
    FreeArray(kArrayFullSource);
    gShellRecord = nullptr;
  }
};

TEST_F(ShellHostRecordTest, ModeDepthSizesAndResolutionFollowTheImage) {
  // The bytes per sample choose mode and depth: 1 gives mode 3 and depth 8, 2 gives mode 11 and
  // depth 16. In the last row only the horizontal value is 1 dpi, yet both axes are expected to
  // become 300.
  struct Case {
    int32_t bytes;
    int32_t hres, vres;  // 16.16
    int16_t mode;
    int32_t depth;
    double dpiX, dpiY;
  } cases[] = {
      {1, 72 << 16, 72 << 16, 3, 8, 72, 72},
      {2, 240 << 16, 200 << 16, 11, 16, 240, 200},
      // 1 dpi is no resolution at all: reported as 300 x 300.
      {1, 1 << 16, 5 << 16, 3, 8, 300, 300},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(AllocArray(kArrayFullSource, 64, 48, 3, c.bytes), 1);
    // The resolution is an input held in the record, in 16.16: 240 << 16 stands for 240.0. It has
    // to be in place before the fill, which turns it into the doubles checked below.
    record.imageHRes = c.hres, record.imageVRes = c.vres;
    FillHostFromImage();
    EXPECT_EQ(record.imageMode, c.mode);
    EXPECT_EQ(record.depth, c.depth);
    EXPECT_EQ(record.planes, 3);
    EXPECT_EQ(gContext.imageMode, c.mode);
    EXPECT_EQ(big.imageSize32.h, 64);
    EXPECT_EQ(big.imageSize32.v, 48);
    EXPECT_EQ(big.filterRect32.right, 64);
    EXPECT_EQ(big.filterRect32.bottom, 48);
    EXPECT_EQ(gContext.hostImageWidth, 64);
    EXPECT_EQ(gContext.hostImageHeight, 48);
    EXPECT_DOUBLE_EQ(gContext.horizontalResolution, c.dpiX);
    EXPECT_DOUBLE_EQ(gContext.verticalResolution, c.dpiY);
  }
}

TEST(ShellSettingsTest, DefaultsAndValuesFromTheRegistry) {
  HKEY key = nullptr;
  // This call opens the key if it exists already, so values from earlier runs may still be in it
  // until the loop below deletes them.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kShellRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char* names[] = {"batchFormat", "batchQuality", "batchSuffix", "colorIntent", "MRU0", "MRU1", "openFolder"};
  // Deleting a value that isn't there only returns an error, which is ignored. The same loop runs
  // at the end, so the values written here don't reach later tests.
  for (const char* n : names) RegDeleteValueA(key, n);
  ReadShellSettings();
  EXPECT_EQ(gShellSettings.batchQuality, 100u);
  EXPECT_STREQ(gShellSettings.batchSuffix, "_processed");
  EXPECT_EQ(gShellSettings.filterIndividual, 1u);
  EXPECT_EQ(gShellSettings.rawSizePreview, 1u);
  EXPECT_EQ(gShellSettings.colorIntent, 2u);
  EXPECT_EQ(gShellSettings.colorBPC, 1u);

  // A quality of 0 is out of range: the second read must answer 100 and not store the 0.
  const DWORD tiff = 1, badQuality = 0;
  RegSetValueExA(key, "batchFormat", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&tiff), 4);
  RegSetValueExA(key, "batchQuality", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&badQuality), 4);
  // A value of the wrong type keeps its default; a suffix with a separator too.
  RegSetValueExA(key, "colorIntent", 0, REG_SZ, reinterpret_cast<const BYTE*>("3"), 2);
  // The sizes given for strings count the closing zero: four characters and the zero make 5 here,
  // eight and the zero make 9 for MRU1.
  RegSetValueExA(key, "batchSuffix", 0, REG_SZ, reinterpret_cast<const BYTE*>("..\\x"), 5);
  RegSetValueExA(key, "MRU1", 0, REG_SZ, reinterpret_cast<const BYTE*>("C:\\b.jpg"), 9);
  ReadShellSettings();
  EXPECT_EQ(gShellSettings.batchFormat, 1u);
  EXPECT_EQ(gShellSettings.batchQuality, 100u);
  EXPECT_EQ(gShellSettings.colorIntent, 2u);
  EXPECT_STREQ(gShellSettings.batchSuffix, "_processed");
  // Only MRU1 was written. The recent list keeps its positions: slot 0 stays empty and the path
  // isn't moved up into it.
  EXPECT_STREQ(gShellSettings.recent[0], "");
  EXPECT_STREQ(gShellSettings.recent[1], "C:\\b.jpg");
  for (const char* n : names) RegDeleteValueA(key, n);
  RegCloseKey(key);
}

TEST(ShellBatchNames, FolderTitleSuffixAndExtension) {
  ShellSettings s;
  ResetShellSettings(s);
  // The formats 0 to 3 give .jpg, .tif, .png and .psd. A folder without a closing backslash gets
  // one, only the last extension is dropped (a.b.c.tif leaves a.b.c), and with useSource set the
  // folder of the source replaces the batch folder.
  struct Case {
    const char* folder;
    uint32_t useSource, format;
    const char* suffix;
    const char* source;
    const char* expected;
  } cases[] = {
      {"D:\\out\\", 0, 0, "_processed", "C:\\photos\\harbour.jpg", "D:\\out\\harbour_processed.jpg"},
      {"D:\\out", 0, 1, "_bw", "C:\\photos\\harbour.jpg", "D:\\out\\harbour_bw.tif"},
      {"D:\\out\\", 0, 2, "", "C:\\photos\\a.b.c.tif", "D:\\out\\a.b.c_processed.png"},
      {"D:\\ignored\\", 1, 3, "_x", "C:\\my photos\\\xE9t\xE9 1.psd", "C:\\my photos\\\xE9t\xE9 1_x.psd"},
      {"D:\\out\\", 0, 0, "_p", "noext", "D:\\out\\noext_p.jpg"},
  };
  for (const Case& c : cases) {
    std::strcpy(s.batchFolder, c.folder);
    s.batchUseSource = c.useSource;
    s.batchFormat = c.format;
    // An empty suffix in the table is swapped for the default before the call, which is why the
    // third row expects a.b.c_processed.png.
    std::strcpy(s.batchSuffix, c.suffix[0] ? c.suffix : "_processed");
    char out[512];
    ASSERT_TRUE(MakeBatchOutputPath(c.source, s, out, sizeof out)) << c.source;
    EXPECT_STREQ(out, c.expected);
  }
  // A name the file system cannot hold is refused, never cut to another name.
  std::strcpy(s.batchFolder, std::string(250, 'd').c_str());
  s.batchUseSource = 0;
  char out[512];
  // The suffix is still _p and the format 0 from the last case, so the path would be 250 + 1 + 11
  // = 262 characters. That fits the 512-byte buffer, so the refusal comes from the path limit and
  // not from the room in out.
  EXPECT_FALSE(MakeBatchOutputPath("C:\\a\\photo.jpg", s, out, sizeof out));

  // One suffix for each character Windows forbids in a file name. An empty suffix is valid, as
  // checked below.
  for (const char* bad : {"a\\b", "a/b", "a:b", "a*", "a?", "a\"", "a<", "a>", "a|"}) EXPECT_FALSE(IsValidBatchSuffix(bad));
  EXPECT_TRUE(IsValidBatchSuffix("_processed"));
  EXPECT_TRUE(IsValidBatchSuffix(""));
}

TEST(ShellSaveFormat, TheNameDecides) {
  // Only the extension of the last path part counts, in upper or lower case: C:\x.jpg\a.tif is a
  // TIFF, and C:\x.tif\noext has no format. A result of 0 means the name selects none.
  struct Case {
    const char* path;
    int32_t format;
  } cases[] = {
      {"C:\\a.jpg", kSaveJpeg},       {"C:\\a.JPEG", kSaveJpeg},   {"C:\\a.png", kSavePng},
      {"C:\\a.PSD", kSavePsd},        {"C:\\a.tif", kSaveTiff},    {"C:\\a.TIFF", kSaveTiff},
      {"C:\\x.jpg\\a.tif", kSaveTiff}, {"C:\\x.jpg\\a.png", kSavePng}, {"C:\\x.tif\\noext", 0},
      {"C:\\a.bmp", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveFormatFromPath(c.path), c.format) << c.path;
}

// ---- EXIF put where other programs read it ----

// A TIFF or EXIF structure built entry by entry, in either byte order.
struct TiffBuilder {
  // Chosen once by the constructor. Put and Order both follow it, so numbers in one structure
  // can't mix byte orders.
  bool big;
  std::vector<uint8_t> bytes;
  // Writes the 8-byte header: order mark, 42 and a zero offset. The first directory's place isn't
  // known yet, so the caller fills the offset in later with Put(4, offset, 4).
  explicit TiffBuilder(bool bigEndian) : big(bigEndian) {
    bytes = big ? std::vector<uint8_t>{'M', 'M', 0, 42, 0, 0, 0, 0} : std::vector<uint8_t>{'I', 'I', 42, 0, 0, 0, 0, 0};
  }
  // Overwrites n bytes that must exist already; it never grows the buffer. For the value 0x0102
  // and n = 2 it writes 01 02 in big-endian order and 02 01 in little-endian.
  void Put(size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) bytes[at + i] = uint8_t(v >> (8 * (big ? n - 1 - i : i)));
  }
  struct Entry {
    uint16_t tag, type;
    // Counts units of the type, not bytes: a rational has count 1 and an 8-byte value.
    uint32_t count;
    std::vector<uint8_t> value;  // already in the structure's order
  };
  // Writes each value in unit bytes, one after the other. {1, 100} with unit 4 gives eight bytes,
  // which is one rational with its numerator first.
  std::vector<uint8_t> Order(std::initializer_list<uint32_t> values, int unit) {
    std::vector<uint8_t> out;
    for (uint32_t v : values)
      for (int i = 0; i < unit; ++i) out.push_back(uint8_t(v >> (8 * (big ? unit - 1 - i : i))));
    return out;
  }
  // Appends a directory; answers its offset. Values over four bytes follow it.
  uint32_t Directory(const std::vector<Entry>& entries) {
    // TIFF wants directories to begin on an even offset, so an odd end gets a padding byte first.
    if (bytes.size() % 2) bytes.push_back(0);
    const uint32_t at = uint32_t(bytes.size());
    // Takes the whole directory at once: 2 bytes of count, 12 for each entry and 4 for the offset
    // of the next directory, which stay zero to end the chain. Five entries take 66 bytes. Long
    // values can then be appended behind it without moving it.
    bytes.resize(at + 2 + 12 * entries.size() + 4, 0);
    Put(at, uint32_t(entries.size()), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const size_t p = at + 2 + 12 * i;
      Put(p, e.tag, 2);
      Put(p + 2, e.type, 2);
      Put(p + 4, e.count, 4);
      // A value of up to four bytes sits in the entry itself, aligned to its start. A big-endian
      // short 6 becomes 00 06 00 00, so the ordered bytes are copied; writing the number as four
      // bytes would put it at the wrong end.
      if (e.value.size() <= 4) {
        std::copy(e.value.begin(), e.value.end(), bytes.begin() + long(p + 8));
      } else {
        // The offset must be taken before the insert, while the end of the buffer is still where
        // the value will start.
        const uint32_t v = uint32_t(bytes.size());
        bytes.insert(bytes.end(), e.value.begin(), e.value.end());
        if (bytes.size() % 2) bytes.push_back(0);
        Put(p + 8, v, 4);
      }
    }
    return at;
  }
};

// Keeps the closing zero, because the count of a TIFF text includes it: "R98" is four bytes, as
// its entry says.
std::vector<uint8_t> Text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s) + 1); }

// The entries of a directory of a little-endian file: tag -> (type, count, value bytes).
struct ReadEntry {
  uint16_t type;
  uint32_t count;
  std::vector<uint8_t> value;
};
// Offsets and counts must lie inside f, as they are followed without a check. The map sorts by tag
// and would hide a badly ordered directory, so the tags are also put in order as they stand in the
// file; pass null where that doesn't matter.
std::map<uint16_t, ReadEntry> ReadLittleDirectory(const std::vector<uint8_t>& f, uint32_t at, std::vector<uint16_t>* order) {
  auto u16 = [&](size_t p) { return uint16_t(f[p] | f[p + 1] << 8); };
  // The top byte is widened before its shift, since 0x80 << 24 doesn't fit a signed int.
  auto u32 = [&](size_t p) { return uint32_t(f[p] | f[p + 1] << 8 | f[p + 2] << 16 | uint32_t(f[p + 3]) << 24); };
  std::map<uint16_t, ReadEntry> out;
  for (uint32_t i = 0, n = u16(at); i < n; ++i) {
    const size_t p = at + 2 + 12 * i;
    const uint16_t type = u16(p + 2);
    const uint32_t count = u32(p + 4);
    // Bytes per unit: 2 for type 3, 4 for type 4, 8 for type 5, and 1 for the others used here.
    // This size decides in the next line whether the value is in the entry or behind an offset.
    const size_t size = size_t(count) * (type == 3 ? 2 : type == 4 ? 4 : type == 5 ? 8 : 1);
    const size_t from = size <= 4 ? p + 8 : u32(p + 8);
    out[u16(p)] = ReadEntry{type, count, std::vector<uint8_t>(f.begin() + long(from), f.begin() + long(from + size))};
    if (order) order->push_back(u16(p));
  }
  return out;
}

// Answers 0 for fewer than four bytes, so an entry missing from a map, which operator[] creates
// empty, isn't read past its end.
uint32_t Little32(const std::vector<uint8_t>& v) { return v.size() >= 4 ? uint32_t(v[0] | v[1] << 8 | v[2] << 16 | uint32_t(v[3]) << 24) : 0; }

TEST(ShellExifPlacement, TiffGetsThePhotosTagsAndDirectoriesInItsOwnOrder) {
  // The written file: little-endian, 4 x 2 pixels, its own orientation and software.
  TiffBuilder file(false);
  // The pixels follow the header at offset 8. 4 x 2 pixels with three samples of one byte make the
  // 24 bytes added below.
  const uint32_t strip = uint32_t(file.bytes.size());
  file.bytes.insert(file.bytes.end(), 24, 0x80);
  const uint32_t ifd = file.Directory({{256, 3, 1, file.Order({4}, 2)},
                                       {257, 3, 1, file.Order({2}, 2)},
                                       {273, 4, 1, file.Order({strip}, 4)},
                                       {274, 3, 1, file.Order({1}, 2)},
                                       {305, 2, 6, Text("shell")}});
  file.Put(4, ifd, 4);
  // The kept EXIF: big-endian, with layout tags of another image, a camera, an
  // EXIF directory (a rational, the pixel size, interoperability) and GPS.
  TiffBuilder exif(true);
  // Built from the inside out: a parent entry holds the offset of its child, so the
  // interoperability directory must exist before the EXIF directory, and that one and GPS before
  // ifd0.
  const uint32_t interop = exif.Directory({{1, 2, 4, Text("R98")}});
  const uint32_t sub = exif.Directory({{33434, 5, 1, exif.Order({1, 100}, 4)},
                                       {36867, 2, 20, Text("2026:05:01 06:12:00")},
                                       {40962, 3, 1, exif.Order({640}, 2)},
                                       {40965, 4, 1, exif.Order({interop}, 4)}});
  const uint32_t gps = exif.Directory({{0, 1, 4, {2, 3, 0, 0}}});
  // Three kinds of tag meet here: 256 and 273 describe another image's layout, 274 and 305 also
  // exist in the file with other values, and 271, 315, 34665 and 34853 exist only here.
  const uint32_t ifd0 = exif.Directory({{256, 4, 1, exif.Order({640}, 4)},
                                        {271, 2, 8, Text("Velmora")},
                                        {273, 4, 1, exif.Order({8}, 4)},
                                        {274, 3, 1, exif.Order({6}, 2)},
                                        {305, 2, 7, Text("camera")},
                                        {315, 2, 16, Text("A. Photographer")},
                                        {34665, 4, 1, exif.Order({sub}, 4)},
                                        {34853, 4, 1, exif.Order({gps}, 4)}});
  exif.Put(4, ifd0, 4);
  // As the shell keeps it: after an APP1-style head.
  std::vector<uint8_t> kept = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  kept.insert(kept.end(), exif.bytes.begin(), exif.bytes.end());
  size_t tiffSize = 0;
  // The answer points into kept and isn't a copy, so kept must stay unchanged while tiff is in
  // use. The head is 10 bytes: marker 2, length 2, and "Exif" with two zeros 6.
  const uint8_t* tiff = ExifTiffData(kept.data(), kept.size(), &tiffSize);
  ASSERT_EQ(tiff, kept.data() + 10);

  ExifBytes merged = file.bytes;
  ASSERT_TRUE(MergeExifIntoTiff(merged, tiff, tiffSize));
  // Only the 8-byte header may differ, since its offset now leads to the new directory. Everything
  // else must be appended, or offsets such as that of the strip would point at the wrong bytes.
  EXPECT_TRUE(std::equal(file.bytes.begin() + 8, file.bytes.end(), merged.begin() + 8)) << "the file's bytes stay";
  std::vector<uint16_t> order;
  auto main = ReadLittleDirectory(merged, Little32({merged.begin() + 4, merged.begin() + 8}), &order);
  // TIFF requires ascending tags, so the photo's tags must be woven in between the file's own and
  // not added at the end.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(order, (std::vector<uint16_t>{256, 257, 271, 273, 274, 305, 315, 34665, 34853}));
  EXPECT_EQ(main[256].value, file.Order({4}, 2)) << "the file's own width";
  EXPECT_EQ(main[274].value, file.Order({1}, 2)) << "the file's own orientation";
  EXPECT_EQ(main[305].value, Text("shell"));
  EXPECT_EQ(main[271].value, Text("Velmora"));
  EXPECT_EQ(main[315].value, Text("A. Photographer"));
  auto sub2 = ReadLittleDirectory(merged, Little32(main[34665].value), nullptr);
  // The two 32-bit halves must be turned one by one. Reversing all eight bytes together would swap
  // 1/100 into 100/1.
  EXPECT_EQ(sub2[33434].value, file.Order({1, 100}, 4)) << "both halves of a rational turned";
  EXPECT_EQ(sub2[36867].value, Text("2026:05:01 06:12:00"));
  EXPECT_EQ(sub2.count(40962), 0u) << "the size of compressed data is no TIFF tag";
  auto interop2 = ReadLittleDirectory(merged, Little32(sub2[40965].value), nullptr);
  EXPECT_EQ(interop2[1].value, Text("R98"));
  auto gps2 = ReadLittleDirectory(merged, Little32(main[34853].value), nullptr);
  // Single bytes have no order, so this value must come through the change from big- to
  // little-endian as it was.
  EXPECT_EQ(gps2[0].value, (std::vector<uint8_t>{2, 3, 0, 0}));
  for (uint32_t offset : {Little32(main[34665].value), Little32(main[34853].value), Little32(sub2[40965].value)})
    EXPECT_EQ(offset % 2, 0u) << "directories start on a word";

  // Broken structures leave the file as it is.
  const struct {
    // Six bytes are less than the 8-byte header. ifd0 + 20 ends inside the second of eight
    // entries, so the header is sound and the fault shows only when the directory is read.
    const char* what;
    size_t cut;  // bytes of the EXIF structure kept
  } broken[] = {{"a cut header", 6}, {"a directory past the end", size_t(ifd0) + 20}};
  for (const auto& b : broken) {
    ExifBytes unchanged = file.bytes;
    EXPECT_FALSE(MergeExifIntoTiff(unchanged, tiff, b.cut)) << b.what;
    EXPECT_EQ(unchanged, file.bytes) << b.what;
  }
  EXPECT_EQ(ExifTiffData(reinterpret_cast<const uint8_t*>("not exif at all"), 15, &tiffSize), nullptr);

  // The same structure for a JPEG: the other image's layout goes, the photo's tags stay.
  ExifBytes clean;
  ASSERT_TRUE(ExifWithoutPageLayout(tiff, tiffSize, true, 4, 2, clean));
  // The cleaned structure keeps its big-endian order, so it needs the two readers below and not
  // ReadLittleDirectory.
  ASSERT_EQ(clean[0], 'M');
  auto be16 = [&](size_t p) { return uint16_t(clean[p] << 8 | clean[p + 1]); };
  auto be32 = [&](size_t p) { return uint32_t(clean[p]) << 24 | uint32_t(clean[p + 1]) << 16 | uint32_t(clean[p + 2]) << 8 | clean[p + 3]; };
  std::vector<uint16_t> tags;
  const uint32_t first = be32(4);
  for (uint32_t i = 0; i < be16(first); ++i) tags.push_back(be16(first + 2 + 12 * i));
  // 256 and 273 are gone and orientation 274 stays, unlike in the TIFF merge where the file's own
  // value won. 531 wasn't in the source; the call adds it.
  EXPECT_EQ(tags, (std::vector<uint16_t>{271, 274, 305, 315, 531, 34665, 34853}));
  ExifBytes again;
  EXPECT_FALSE(ExifWithoutPageLayout(clean.data(), clean.size(), true, 4, 2, again)) << "nothing left to leave out";
}

TEST(ShellExifPlacement, PngGetsOneExifChunkBeforeItsImageData) {
  // Chunks need no valid CRC here: the shell copies them as they are.
  auto chunk = [](const char* type, std::vector<uint8_t> data) {
    // The length is big-endian and counts the data alone, without the type and the CRC, so a chunk
    // takes 12 bytes more than its data.
    std::vector<uint8_t> c = {uint8_t(data.size() >> 24), uint8_t(data.size() >> 16), uint8_t(data.size() >> 8),
                              uint8_t(data.size())};
    for (int i = 0; i < 4; ++i) c.push_back(uint8_t(type[i]));
    for (uint8_t b : data) c.push_back(b);
    for (int i = 0; i < 4; ++i) c.push_back(0);
    return c;
  };
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (auto c : {chunk("IHDR", std::vector<uint8_t>(13, 1)), chunk("eXIf", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}),
                 chunk("IDAT", {1, 2, 3}), chunk("IEND", {})})
    png.insert(png.end(), c.begin(), c.end());
  // Big-endian, while the chunk already in the file is little-endian, so the comparison below
  // shows which of the two was found.
  const std::vector<uint8_t> exif = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0};
  ExifBytes written = png;
  ASSERT_TRUE(PutPngExif(written, exif.data(), exif.size()));
  size_t at = 0, length = 0;
  ASSERT_TRUE(FindPngExif(written.data(), written.size(), &at, &length));
  // 8 bytes of signature, 25 of IHDR (13 of data and 12 around it) and 8 for the new chunk's
  // length and type: the payload starts at 41.
  EXPECT_EQ(at, 8u + 25u + 8u) << "right after IHDR";
  EXPECT_EQ(std::vector<uint8_t>(written.begin() + long(at), written.begin() + long(at + length)), exif);
  // CRC-32 of "eXIf" and the payload, as the format computes it.
  uint32_t crc = 0xFFFFFFFFu;
  // Starts four bytes before the payload because the CRC covers the type as well, but not the
  // length.
  for (size_t i = at - 4; i < at + length; ++i) {
    crc ^= written[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  EXPECT_EQ(uint32_t(written[at + length]) << 24 | uint32_t(written[at + length + 1]) << 16 |
                uint32_t(written[at + length + 2]) << 8 | written[at + length + 3],
            crc);
  // The old chunk took 10 + 12 = 22 bytes and the new one takes 14 + 12 = 26, so the file grows by
  // 4.
  EXPECT_EQ(written.size(), png.size() - 22 + 12 + exif.size()) << "the old chunk is gone";

  // 40 bytes hold the signature, IHDR and 7 bytes of the next chunk's 8-byte head. The call must
  // refuse this and leave the buffer as it was.
  ExifBytes cut(png.begin(), png.begin() + 40);
  EXPECT_FALSE(PutPngExif(cut, exif.data(), exif.size()));
  EXPECT_EQ(cut, ExifBytes(png.begin(), png.begin() + 40));
}

TEST(ShellSampleScales, HalveExpandAndReduce) {
  // The values lie around the steps of the scale, where 32768 is full white: expanding gives 32767
  // for 16384 and 65535 for 32768.
  const uint16_t in[] = {0, 1, 255, 16384, 32767, 32768, 65535};
  ASSERT_EQ(AllocArray(80, 7, 1, 1, 2), 1);
  std::memcpy(gArrayData[80], in, sizeof in);
  ASSERT_EQ(ExpandArray16(80), 1);
  const auto* e = static_cast<const uint16_t*>(gArrayData[80]);
  EXPECT_EQ(e[3], 32767);
  EXPECT_EQ(e[5], 65535);
  // Above the framework's scale: clamped, never wrapped to a dark value.
  EXPECT_EQ(e[6], 65535);

  // The expansion worked in place, so the input has to be put back before the next conversion.
  std::memcpy(gArrayData[80], in, sizeof in);
  ASSERT_EQ(AllocArray(81, 7, 1, 1, 1), 1);
  ASSERT_EQ(ConvertArray16To8(80, 81), 1);
  const auto* b = static_cast<const uint8_t*>(gArrayData[81]);
  // The rule is a shift by 7, with 255 for anything from 32768 up: 255 gives 1 and 16384 gives
  // 128. Without the limit 32768 would give 256, which is 0 in a byte.
  const uint8_t expected[] = {0, 0, 1, 128, 255, 255, 255};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(b[i], expected[i]) << in[i];

  // The conversion wrote only to slot 81, so slot 80 still holds the input that is halved here.
  ASSERT_EQ(HalveArray16(80), 1);
  const auto* h = static_cast<const uint16_t*>(gArrayData[80]);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(h[i], in[i] >> 1);

  // The vector steps give the per-sample rule on every length and offset.
  std::mt19937 random(7);
  // The lengths lie on both sides of 16 and 32, so whole blocks, leftovers and arrays shorter than
  // a block all occur. The fixed seed repeats the same samples in every run.
  for (int32_t n : {1, 15, 16, 17, 33, 1000}) {
    ASSERT_EQ(AllocArray(80, n, 1, 1, 2), 1);
    ASSERT_EQ(AllocArray(81, n, 1, 1, 1), 1);
    std::vector<uint16_t> v(static_cast<size_t>(n));
    for (auto& x : v) x = uint16_t(random());
    std::memcpy(gArrayData[80], v.data(), v.size() * 2);
    ASSERT_EQ(ConvertArray16To8(80, 81), 1);
    for (int32_t i = 0; i < n; ++i)
      ASSERT_EQ(static_cast<uint8_t*>(gArrayData[81])[i], v[size_t(i)] >= 32768 ? 255 : v[size_t(i)] >> 7);
    ASSERT_EQ(HalveArray16(80), 1);
    for (int32_t i = 0; i < n; ++i) ASSERT_EQ(static_cast<uint16_t*>(gArrayData[80])[i], v[size_t(i)] >> 1);
  }
  // Empty or 1-byte arrays are refused.
  FreeArray(80);
  EXPECT_EQ(HalveArray16(80), 0);
  EXPECT_EQ(ExpandArray16(81), 0);
  FreeArray(81);
}

}  // namespace

namespace {

// Texts of the message boxes in the order they came up. The dialog tests share it, so each clears
// it first.
std::vector<std::string> gShellBoxes;
// Stands in for the real box and answers OK at once; a modal box would wait for a user and stop
// the test.
int RecordShellBox(HWND, const char* text, const char*, UINT) {
  gShellBoxes.emplace_back(text);
  return IDOK;
}

// Runs dialog 129 with a timer that plays the user's part, one step a tick.
struct BatchDialogRun {
  // Static because a timer callback gets no pointer to an object of ours.
  static inline std::vector<std::function<void(HWND)>> steps;
  static inline size_t next = 0;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    // The timer belongs to no window, so the dialog is taken from the shell's global. Ticks before
    // it is visible return without using up a step.
    HWND d = gBatchDialog;
    if (!d || !IsWindowVisible(d)) return;
    // next moves on before the step runs, so a tick that arrives while a step is still busy can't
    // start the same step again.
    if (next < steps.size()) steps[next++](d);
    else if (next++ > steps.size() + 50) EndDialog(d, 0);  // never hangs a test
  }
  // Blocks until the dialog closes. The last step must close it: a further tick on the open dialog
  // raises next past the number of steps, which fails the check below, and after some 50 such
  // ticks the dialog is ended by force.
  static int32_t Run(int32_t mode, std::vector<std::function<void(HWND)>> what) {
    steps = std::move(what);
    next = 0;
    // Must start before RunBatchDialog, which doesn't return while the dialog is open; the
    // dialog's own message loop then delivers the ticks.
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, Tick);
    const int32_t r = RunBatchDialog(mode);
    KillTimer(nullptr, timer);
    EXPECT_EQ(next, steps.size()) << "every step ran";
    return r;
  }
};

// The batch values OK wrote: the programs of later tests share this registry.
void ForgetBatchValues() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  for (const char* n : {"batchFormat", "batchQuality", "batchCodec", "batch8bit", "batchSRGB", "batchNoMeta",
                        "batchFolder", "batchUseSource", "batchSuffix", "batchNoEffect"})
    RegDeleteValueA(key, n);
  RegCloseKey(key);
}

// Sends what a click on the button would send. The dialog has handled it by the time this returns,
// so any box it raised is recorded already.
void Press(HWND d, int id) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id))); }

// False for a hidden control and for a greyed one, so the tests ask IsWindowVisible directly where
// a control must be hidden.
bool Shown(HWND d, int id) { return IsWindowVisible(GetDlgItem(d, id)) && IsWindowEnabled(GetDlgItem(d, id)); }

TEST(ShellBatchDialog, RefusesBadSuffixesAndFoldersThenStoresTheValues) {
  SetMessageBoxHook(RecordShellBox);
  gShellBoxes.clear();
  AllocParameterBlock();
  ResetShellSettings(gShellSettings);
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  bool jpegControls = false, tiffControls = false;
  const int32_t r = BatchDialogRun::Run(
      0, {[&](HWND d) {
            SaveWindowBmp(d, VM_SHELL_SCREENSHOT_DIR "\\shell_batch_dialog.bmp");
            jpegControls = Shown(d, 1010) && Shown(d, 1013) && !Shown(d, 1014) && !IsWindowVisible(GetDlgItem(d, 1015));
            // The folder is a good one here, so the ? in the suffix is the only reason left for a
            // refusal.
            SetDlgItemTextA(d, 1004, "_a?b");
            SetDlgItemTextA(d, 1006, folder);
            Press(d, IDOK);
          },
          [&](HWND d) {
            // Now the suffix is good and the folder isn't. This step runs only because the first
            // OK left the dialog open.
            SetDlgItemTextA(d, 1004, "_bw");
            SetDlgItemTextA(d, 1006, "Z:\\no\\such\\folder\\");
            Press(d, IDOK);
          },
          [&](HWND d) {
            SendDlgItemMessageA(d, 1003, CB_SETCURSEL, 1, 0);
            // CB_SETCURSEL doesn't notify the parent, so the message a user's choice would cause
            // is sent by hand; the dialog changes its controls on it.
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(1003, CBN_SELENDOK), LPARAM(GetDlgItem(d, 1003)));
            tiffControls = Shown(d, 1014) && !IsWindowVisible(GetDlgItem(d, 1010)) && Shown(d, 1015);
            SendDlgItemMessageA(d, 1014, CB_SETCURSEL, 2, 0);
            SetDlgItemTextA(d, 1006, folder);
            Press(d, IDOK);
          }});
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(jpegControls);
  EXPECT_TRUE(tiffControls);
  // An ASSERT, because the next lines index both entries.
  ASSERT_EQ(gShellBoxes.size(), 2u);
  EXPECT_EQ(gShellBoxes[0], "The chosen suffix contains illegal characters.");
  EXPECT_EQ(gShellBoxes[1], "The chosen output folder does not exist or is not accessible.");
  EXPECT_STREQ(gShellSettings.batchSuffix, "_bw");
  EXPECT_EQ(gShellSettings.batchFormat, 1u);
  EXPECT_EQ(gShellSettings.batchCodec, 2u);
  // OK wrote the batch values.
  ResetShellSettings(gShellSettings);
  // The reset wiped the values in memory, so _bw and codec 2 can only come back from the registry.
  ReadShellSettings();
  EXPECT_STREQ(gShellSettings.batchSuffix, "_bw");
  EXPECT_EQ(gShellSettings.batchCodec, 2u);
  ForgetBatchValues();
  SetMessageBoxHook(nullptr);
}

TEST(ShellBatchDialog, SaveOptionsForAnEightBitImage) {
  SetMessageBoxHook(RecordShellBox);
  gShellBoxes.clear();
  // One byte per sample makes this the 8-bit image for which the dialog hides control 1015.
  ASSERT_EQ(AllocArray(kArrayFullSource, 8, 8, 3, 1), 1);
  ResetShellSettings(gShellSettings);
  // Set before the dialog opens: mode 1 takes its format from here, seen as entry 2 in the locked
  // list and as batchFormat 2 after OK.
  gSaveFormat = kSavePng;
  char title[64] = {}, ok[32] = {};
  bool layout = false;
  const int32_t r = BatchDialogRun::Run(1, {[&](HWND d) {
    GetWindowTextA(d, title, sizeof title);
    GetDlgItemTextA(d, IDOK, ok, sizeof ok);
    // No 8-bit box for an 8-bit image, no output group, the format fixed by the file dialog.
    layout = !IsWindowVisible(GetDlgItem(d, 1015)) && !IsWindowVisible(GetDlgItem(d, 1020)) &&
             !IsWindowVisible(GetDlgItem(d, 1006)) && !IsWindowEnabled(GetDlgItem(d, 1003)) &&
             SendDlgItemMessageA(d, 1003, CB_GETCURSEL, 0, 0) == 2;
    CheckDlgButton(d, 1021, BST_CHECKED);
    // A suffix is no concern of this mode.
    SetDlgItemTextA(d, 1004, "a|b");
    Press(d, IDOK);
  }});
  EXPECT_EQ(r, 1);
  EXPECT_STREQ(title, "Save Options");
  EXPECT_STREQ(ok, "OK");
  EXPECT_TRUE(layout);
  EXPECT_TRUE(gShellBoxes.empty());
  EXPECT_EQ(gShellSettings.batchNoMeta, 1u);
  EXPECT_EQ(gShellSettings.batchFormat, 2u);
  FreeArray(kArrayFullSource);
  ForgetBatchValues();
  SetMessageBoxHook(nullptr);
}

}  // namespace
