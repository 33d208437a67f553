/*
 * Reads the first directory of a TIFF through a fetch callback and builds a small TIFF of its own
 * from the photograph tags found there. Entries are checked against a fixed table, their values
 * copied unswapped, sorted by tag and laid out behind a new header. An EXIF directory entry ends
 * the work at once, with a result that carries no bytes. The overload for a file in memory wraps
 * the buffer in a callback and takes the same path.
 */
#include "framework/parse/TiffPhotoTags.h"
#include "framework/parse/TiffByteOrder.h"

#include <algorithm>
#include <cstring>

namespace parse {

namespace {

constexpr uint16_t kExifDirectoryTag = 34665;
constexpr uint16_t kAscii = 2, kShort = 3, kRational = 5;

struct Wanted {
  uint16_t tag, type;
  uint32_t count;  // 0: any count (texts)
};

// The tags of the photograph in a first directory, each with the one form
// the TIFF and EXIF layouts give it.
constexpr Wanted kWanted[] = {
    {270, kAscii, 0},      // ImageDescription
    {271, kAscii, 0},      // Make
    {272, kAscii, 0},      // Model
    {282, kRational, 1},   // XResolution
    {283, kRational, 1},   // YResolution
    {296, kShort, 1},      // ResolutionUnit
    {305, kAscii, 0},      // Software
    {306, kAscii, 0},      // DateTime
    {315, kAscii, 0},      // Artist
    {318, kRational, 2},   // WhitePoint
    {319, kRational, 6},   // PrimaryChromaticities
    {33432, kAscii, 0},    // Copyright
};

const Wanted* Find(uint16_t tag) {
  for (const Wanted& w : kWanted)
    if (w.tag == tag) return &w;
  return nullptr;
}

// Any other type gives 0, so the division by this size when the directory is written relies on
// kWanted naming just these three types.
uint32_t TypeBytes(uint16_t type) { return type == kAscii ? 1 : type == kShort ? 2 : type == kRational ? 8 : 0; }

using Order = TiffByteOrder;

struct Tag {
  uint16_t tag, type;
  std::vector<uint8_t> value;  // as stored, in the file's byte order
};

// TIFF values start at even offsets: 5 becomes 6, while 6 stays.
uint64_t Even(uint64_t v) { return (v + 1) & ~uint64_t(1); }

struct Memory {
  const uint8_t* data;
  size_t size;
};

// The first test keeps m.size - at from wrapping, and subtracting instead of adding at + n keeps a
// huge offset from passing.
bool FetchMemory(void* user, uint64_t at, uint8_t* into, uint32_t n) {
  const Memory& m = *static_cast<const Memory*>(user);
  if (at > m.size || n > m.size - at) return false;
  if (n) std::memcpy(into, m.data + at, n);
  return true;
}

}  // namespace

TiffPhotoTags ReadTiffPhotoTags(TiffFetch fetch, void* user, uint64_t fileSize) {
  TiffPhotoTags result;
  uint8_t head[8];
  if (!fetch || fileSize < 8 || !fetch(user, 0, head, 8)) return result;
  Order o;
  if (head[0] == 'I' && head[1] == 'I') o.big = false;
  else if (head[0] == 'M' && head[1] == 'M') o.big = true;
  else return result;
  if (o.U16(head + 2) != 42) return result;
  const uint64_t first = o.U32(head + 4);
  uint8_t countBytes[2];
  if (first + 2 > fileSize || !fetch(user, first, countBytes, 2)) return result;
  // Only the entries that lie inside the file are read.
  const uint64_t room = (fileSize - first - 2) / 12;
  // The stored count is capped by the space left: with 100 bytes after it, a count of 20 becomes
  // 8.
  const uint32_t n = uint32_t(std::min<uint64_t>(o.U16(countBytes), room));
  std::vector<uint8_t> entries(size_t(n) * 12);
  if (n && !fetch(user, first + 2, entries.data(), uint32_t(entries.size()))) return result;

  std::vector<Tag> tags;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = entries.data() + size_t(i) * 12;
    const uint16_t tag = o.U16(e), type = o.U16(e + 2);
    const uint32_t count = o.U32(e + 4);
    // This entry overrides whatever was gathered before it, wherever it stands among the entries.
    if (tag == kExifDirectoryTag) {
      result.found = TiffPhotoTagsFound::kHasExifDirectory;
      result.tiff.clear();
      return result;
    }
    const Wanted* w = Find(tag);
    if (!w || type != w->type || count == 0 || (w->count && count != w->count)) continue;
    // The first usable entry of a tag wins; one rejected earlier does not block a later duplicate.
    if (std::any_of(tags.begin(), tags.end(), [tag](const Tag& t) { return t.tag == tag; })) continue;
    // Multiplied in 64 bits, because a count near the 32-bit limit times 8 would wrap and slip
    // under the cap.
    const uint64_t bytes = uint64_t(count) * TypeBytes(type);
    if (bytes > kTiffPhotoTagsMaxBytes) continue;
    Tag t{tag, type, {}};
    // Values of up to four bytes sit in the entry itself, in place of an offset.
    if (bytes <= 4) {
      t.value.assign(e + 8, e + 8 + bytes);
    } else {
      const uint64_t at = o.U32(e + 8);
      if (at > fileSize || bytes > fileSize - at) continue;  // points past the end: left out
      t.value.resize(size_t(bytes));
      if (!fetch(user, at, t.value.data(), uint32_t(bytes))) continue;
    }
    if (type == kAscii) {
      // A text that runs to its last byte is given its terminator.
      if (t.value.back() != 0) t.value.push_back(0);
      if (t.value.size() == 1) continue;  // nothing but the terminator
    }
    tags.push_back(std::move(t));
  }
  // TIFF wants directory entries in ascending tag order. From here on tags must not change, as
  // kept points into it.
  std::stable_sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.tag < b.tag; });

  // The tags that fit, in tag order: header, directory, values.
  std::vector<const Tag*> kept;
  uint64_t values = 0;
  for (const Tag& t : tags) {
    const uint64_t extra = t.value.size() > 4 ? Even(t.value.size()) : 0;
    // Counts the file as it would be with this tag added: a first text of 5 bytes takes 8 + 2 + 12
    // + 4 + 6 = 32. A tag that is too large is passed over, and smaller ones after it may still
    // fit.
    if (8 + 2 + 12 * (kept.size() + 1) + 4 + values + extra > kTiffPhotoTagsMaxBytes) continue;
    kept.push_back(&t);
    values += extra;
  }
  if (kept.empty()) {
    result.found = TiffPhotoTagsFound::kNone;
    return result;
  }
  const uint64_t directoryEnd = 8 + 2 + 12 * kept.size() + 4;
  std::vector<uint8_t>& out = result.tiff;
  out.assign(size_t(directoryEnd + values), 0);
  // The source's byte order is kept because the values were copied without swapping.
  out[0] = out[1] = o.big ? 'M' : 'I';
  o.Put16(&out[2], 42);
  o.Put32(&out[4], 8);
  o.Put16(&out[8], uint16_t(kept.size()));
  uint64_t at = directoryEnd;
  for (size_t i = 0; i < kept.size(); ++i) {
    const Tag& t = *kept[i];
    uint8_t* e = &out[10 + 12 * i];
    o.Put16(e, t.tag);
    o.Put16(e + 2, t.type);
    // Recomputed from the bytes held, since a text may have gained a terminator.
    o.Put32(e + 4, uint32_t(t.value.size() / TypeBytes(t.type)));
    if (t.value.size() <= 4) {
      std::memcpy(e + 8, t.value.data(), t.value.size());
    } else {
      o.Put32(e + 8, uint32_t(at));
      std::memcpy(&out[size_t(at)], t.value.data(), t.value.size());
      // Must advance by the same rounded size that was added to values, or the last value would
      // miss the end of the buffer.
      at += Even(t.value.size());
    }
  }
  // The next directory's offset after the entries stays 0.
  result.found = TiffPhotoTagsFound::kFound;
  return result;
}

TiffPhotoTags ReadTiffPhotoTags(const uint8_t* file, size_t size) {
  // A null file counts as size 0, which the header check turns away before any fetch.
  Memory m{file, file ? size : 0};
  return ReadTiffPhotoTags(FetchMemory, &m, m.size);
}

}  // namespace parse
