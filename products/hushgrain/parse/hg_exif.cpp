/*
 * Searches a TIFF-structured EXIF block for one tag at a time, and turns make, model and ISO into
 * camera classes and preset names. FindExifTag reads the byte-order mark and then has one Search
 * go through the main directory chain, the Exif sub-directory and the interoperability directory,
 * in that order, until a match or a fault ends it. ReadCameraFacts starts a fresh search for each
 * tag it wants. The classifying and naming functions take plain texts and numbers and never touch
 * the block.
 */
#include "products/hushgrain/parse/HgExif.h"
#include "products/hushgrain/parse/HgFiles.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace hgparse {

namespace {

// A bound on the directories one search visits: a real block has a handful.
constexpr size_t kMaxDirectories = 64;

struct Reader {
  const uint8_t* p;
  size_t size;
  bool big;

  // Subtracting only once at <= size is known keeps the test free of wraparound: with size 100, at
  // 98 and n 4 it compares 4 with 2 and fails.
  bool Has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  bool U16(uint64_t at, uint32_t* v) const {
    if (!Has(at, 2)) return false;
    *v = big ? uint32_t(p[at]) << 8 | p[at + 1] : uint32_t(p[at + 1]) << 8 | p[at];
    return true;
  }
  bool U32(uint64_t at, uint32_t* v) const {
    if (!Has(at, 4)) return false;
    *v = big ? uint32_t(p[at]) << 24 | uint32_t(p[at + 1]) << 16 | uint32_t(p[at + 2]) << 8 | p[at + 3]
             : uint32_t(p[at + 3]) << 24 | uint32_t(p[at + 2]) << 16 | uint32_t(p[at + 1]) << 8 | p[at];
    return true;
  }
};

// kNotHere lets the search go on to the next directory; kFault ends it as not found, even if a
// directory not yet read holds the tag.
enum class Step { kFound, kNotHere, kFault };

struct Search {
  const Reader& r;
  uint16_t tag;
  void* out;
  int32_t outSize;
  // Entries notes these while it looks for the tag, so the sub-directories are known only after
  // the directories before them were scanned. An exifIfd of 0 means none; interopSet makes that
  // distinction for interopIfd.
  uint32_t exifIfd = 0, interopIfd = 0;
  bool interopSet = false;
  std::vector<uint32_t> visited;
  int32_t count = 0;

  // An offset seen before, or a 65th directory, is refused, and Entries turns that into a fault.
  // This is what ends a chain that loops.
  bool Visit(uint32_t offset) {
    if (visited.size() >= kMaxDirectories || std::find(visited.begin(), visited.end(), offset) != visited.end())
      return false;
    visited.push_back(offset);
    return true;
  }

  // An entry has 12 bytes: tag (2), type (2), count (4) and the value field (4), hence the field
  // at entry + 8. False means the value does not lie in the block or a number has a count of 0.
  bool CopyValue(uint64_t entry, uint32_t type, uint32_t n) {
    const uint64_t field = entry + 8;
    const uint64_t unit = type == 3 ? 2 : type == 4 ? 4 : 1;
    // Values of more than four bytes lie at the offset the field holds.
    uint64_t at = field;
    // The product is taken in 64 bits: 0x80000000 values of two bytes would wrap to 0 in 32 bits
    // and pass as fitting the field.
    if (uint64_t(n) * unit > 4) {
      uint32_t offset;
      if (!r.U32(field, &offset)) return false;
      at = offset;
    }
    switch (type) {
      case 1: {
        if (n == 0 || !r.Has(at, 1)) return false;
        if (outSize >= 1) *static_cast<uint8_t*>(out) = r.p[at];
        return true;
      }
      // Only the first value is read. A SHORT is widened, so out gets four bytes in the machine's
      // own order for both types; a smaller out gets nothing, yet the tag counts as found.
      case 3: case 4: {
        uint32_t v;
        if (n == 0 || !(type == 3 ? r.U16(at, &v) : r.U32(at, &v))) return false;
        if (outSize >= 4) std::memcpy(out, &v, 4);
        return true;
      }
      case 2: {
        if (!r.Has(at, n)) return false;
        // Leaves out the text's last byte, normally its zero, and one byte of out, and writes no
        // terminator: the caller must pass a zeroed buffer. A count of 18 with outSize 255 copies
        // 17 bytes.
        const uint64_t copy = std::min<uint64_t>(outSize > 0 ? uint64_t(outSize - 1) : 0, n > 0 ? n - 1 : 0);
        if (copy) std::memcpy(out, r.p + at, size_t(copy));
        return true;
      }
      default:
        return true;  // found, nothing copied
    }
  }

  // The entries of one directory; *next gets the offset that follows them.
  Step Entries(uint32_t ifd, uint32_t* next) {
    if (!Visit(ifd)) return Step::kFault;
    uint32_t entries;
    // The whole directory must lie in the block before any entry counts.
    if (!r.U16(ifd, &entries) || !r.Has(uint64_t(ifd) + 2, 12 * uint64_t(entries))) return Step::kFault;
    for (uint32_t i = 0; i < entries; ++i) {
      // Entries follow the two-byte count, so entry 2 of a directory at 8 starts at 8 + 2 + 24 =
      // 34.
      const uint64_t e = uint64_t(ifd) + 2 + 12 * uint64_t(i);
      uint32_t t, type, n, value;
      if (!r.U16(e, &t) || !r.U16(e + 2, &type) || !r.U32(e + 4, &n) || !r.U32(e + 8, &value)) return Step::kFault;
      if (t == tag) {
        if (!CopyValue(e, type, n)) return Step::kFault;
        // The count comes from the file; the cap keeps it from turning negative in the signed
        // result.
        count = int32_t(std::min<uint32_t>(n, INT32_MAX));
        return Step::kFound;
      }
      if (t == kTagExifIfd) exifIfd = value;
      if (t == kTagInteropIfd) interopIfd = value, interopSet = true;
    }
    // Only the main chain asks for the next offset, so a sub-directory that ends right after its
    // entries is no fault.
    if (next && !r.U32(uint64_t(ifd) + 2 + 12 * uint64_t(entries), next)) return Step::kFault;
    return Step::kNotHere;
  }
};

std::string TextOf(const char* buffer) { return std::string(buffer, strnlen(buffer, 255)); }

}  // namespace

// Returns the entry's count, or 0 both for a missing tag and for a fault. In the 0 cases from a
// missing tag or a fault out is left as it was, so callers set their default there first.
int32_t FindExifTag(const uint8_t* block, size_t blockSize, void* out, int32_t outSize, uint16_t tag) {
  if (!block || blockSize < 8 || !out || outSize < 0) return 0;
  bool big;
  if (block[0] == 'I' && block[1] == 'I') big = false;
  else if (block[0] == 'M' && block[1] == 'M') big = true;
  else return 0;
  const Reader r{block, blockSize, big};
  Search s{r, tag, out, outSize, 0, 0, false, {}, 0};
  uint32_t ifd;
  if (!r.U32(4, &ifd)) return 0;
  while (ifd != 0) {
    uint32_t next = 0;
    const Step step = s.Entries(ifd, &next);
    if (step == Step::kFound) return s.count;
    if (step == Step::kFault) return 0;
    ifd = next;
  }
  if (s.exifIfd != 0) {
    const Step step = s.Entries(s.exifIfd, nullptr);
    if (step == Step::kFound) return s.count;
    if (step == Step::kFault) return 0;
  }
  if (s.interopSet) {
    if (s.Entries(s.interopIfd, nullptr) == Step::kFound) return s.count;
  }
  return 0;
}

void CutAtFirstBlank(std::string& text) {
  const size_t blank = text.find(' ');
  if (blank != std::string::npos) text.resize(blank);
}

void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

void LowerCaseAscii(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

CameraFacts ReadCameraFacts(const uint8_t* block, size_t blockSize, bool prefix) {
  CameraFacts f;
  char buffer[256] = {};
  FindExifTag(block, blockSize, buffer, 255, kTagModel);
  f.model = TextOf(buffer);
  // Without this a missing make would leave the model's text in the buffer, and a shorter make
  // would keep the model's tail.
  std::memset(buffer, 0, sizeof buffer);
  FindExifTag(block, blockSize, buffer, 255, kTagMake);
  f.make = TextOf(buffer);
  uint32_t iso = 0;
  if (FindExifTag(block, blockSize, &iso, 4, kTagIso)) f.iso = uint16_t(iso & 0xFFFF);
  TrimTrailingBlanks(f.make);
  TrimTrailingBlanks(f.model);
  if (prefix && !f.make.empty()) {
    std::string word = f.make;
    CutAtFirstBlank(word);
    // The comparison is anchored at the start and respects case: make "NIKON CORPORATION" turns
    // "D90" into "NIKON D90" but leaves "NIKON D700" alone.
    if (f.model.compare(0, word.size(), word) != 0) f.model = (word + " " + f.model).substr(0, 255);
  }
  return f;
}

namespace {

constexpr const char* kDslrModels[] = {"EOS", "NIKON D", "DSLR", "NEX", "DSC-R", "DMC-G", "PENTAX K",
                                       "PENTAX *ist", "LEICA X", "M9", "M8", "E-", "SIGMA SD", "SIGMA DP",
                                       "FinePix S5Pro", "FinePix S3Pro", "FinePix S2Pro", "FinePix S1Pro",
                                       "FinePix X100", "SLR", "R-D1"};
constexpr const char* kMobileMakes[] = {"HTC", "LG Electronics", "MOTOROLA", "Nokia", "Sony Ericsson",
                                        "RIM", "SAGEM", "tmobile", "DoCoMo"};
constexpr const char* kMobileModels[] = {"iPhone", "iPod", "iPad", "GT-I", "GT-i", "GT-M", "GT-S", "GT-P", "SGH-",
                                         "U700", "U800", "U90", "S8300", "SAMSUNG I85", "Streak", "i-mobile", "Nexus"};

template <size_t N>
bool HoldsAny(std::string_view text, const char* const (&table)[N]) {
  for (const char* s : table)
    if (text.find(s) != std::string_view::npos) return true;
  return false;
}

}  // namespace

// The order decides: a model holding "M8" is kDslr even when its make is in the mobile list. The
// tables hold case-sensitive parts that may occur anywhere in the text.
CameraClass ClassifyCamera(std::string_view make, std::string_view model) {
  if (HoldsAny(model, kDslrModels)) return CameraClass::kDslr;
  if (HoldsAny(make, kMobileMakes) || HoldsAny(model, kMobileModels)) return CameraClass::kMobile;
  return CameraClass::kCompact;
}

// Limits are exclusive and must ascend, since the first one above iso wins: a kDslr ISO of 1000
// passes 300 and 600, stops at 1200 and gives 800. From the last limit on, pick returns last.
int32_t IsoBand(CameraClass c, int32_t iso) {
  struct Band { int32_t below, value; };
  static constexpr Band kDslr[] = {{300, 200},     {600, 400},     {1200, 800},    {2400, 1600},  {4800, 3200},
                                   {9600, 6400},   {19200, 12800}, {38400, 25600}, {65535, 51200}};
  static constexpr Band kCompact[] = {{150, 100}, {300, 200}, {600, 400}, {1200, 800}, {2400, 1600}};
  static constexpr Band kMobile[] = {{75, 50}, {150, 100}, {300, 200}, {600, 400}};
  auto pick = [iso](const Band* b, size_t n, int32_t last) {
    for (size_t i = 0; i < n; ++i)
      if (iso < b[i].below) return b[i].value;
    return last;
  };
  switch (c) {
    case CameraClass::kDslr: return pick(kDslr, std::size(kDslr), 102400);
    case CameraClass::kCompact: return pick(kCompact, std::size(kCompact), 3200);
    case CameraClass::kMobile: return pick(kMobile, std::size(kMobile), 800);
  }
  return 100;
}

// The words and the band values together must spell names in kHgCameraPresets, so a new band needs
// a row there too.
std::string BuiltInPresetName(CameraClass c, int32_t iso) {
  const char* name = c == CameraClass::kDslr ? "DSLR" : c == CameraClass::kMobile ? "Mobile" : "Compact";
  return std::string(name) + " - ISO " + std::to_string(IsoBand(c, iso));
}

// Keeps the exact ISO, not its band: 1000 stays 1000. An ISO of 0 is written as 100.
std::string ProposedPresetName(std::string_view model, int32_t iso) {
  std::string m(model);
  CleanFileName(m);
  return m + " - ISO " + std::to_string(iso == 0 ? 100 : iso);
}

bool OwnPresetMatches(std::string_view itemText, std::string_view model, int32_t iso) {
  // The "iso " part is already lower case because it is sought in the lower-cased item. ISO 0
  // seeks "iso 100", the number ProposedPresetName writes for it.
  std::string item(itemText), m(model), i = "iso " + std::to_string(iso == 0 ? 100 : iso);
  LowerCaseAscii(item);
  LowerCaseAscii(m);
  return item.find(m) != std::string::npos && item.find(i) != std::string::npos;
}

}  // namespace hgparse
