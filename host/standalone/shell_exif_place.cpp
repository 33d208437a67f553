// Kept EXIF placed in written PNG and TIFF files where other programs look for
// it (the library's writers carry it only inside a resource block, or not at all).
#include "host/standalone/ShellExifPlace.h"
#include "framework/parse/TiffByteOrder.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// ---- byte order ----

using Order = parse::TiffByteOrder;

bool ReadOrder(const uint8_t* p, size_t size, Order& order) {
  if (size < 8) return false;
  if (p[0] == 'I' && p[1] == 'I') order.big = false;
  else if (p[0] == 'M' && p[1] == 'M') order.big = true;
  else return false;
  return order.U16(p + 2) == 42;  // classic TIFF only
}

// Bytes of one element of a TIFF field type; 0 for types this code does not move.
uint32_t ElementSize(uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
  }
}

// The unit the byte order applies to inside an element (rationals: each half).
uint32_t SwapUnit(uint16_t type) {
  const uint32_t e = ElementSize(type);
  return type == 5 || type == 10 ? 4 : e;
}

// One directory entry with its value bytes in the destination's order.
struct Field {
  uint16_t tag = 0, type = 0;
  uint32_t count = 0;
  ExifBytes value;     // new fields: the value; empty for kept raw entries
  uint8_t raw[12] = {};  // a destination entry kept as it stands
  bool kept = false;
  int pointsTo = -1;   // index of the directory this field's value is the offset of
};

using Directory = std::vector<Field>;

// Reads directory entries of the source structure into fields, converting the
// values from the source's byte order to the destination's. Sub-directory
// pointers are returned by tag in `pointers`.
bool ReadDirectory(const uint8_t* t, size_t size, const Order& from, const Order& to, uint32_t offset,
                   Directory& out, uint32_t pointers[3]) {
  if (uint64_t(offset) + 2 > size) return false;
  const uint32_t n = from.U16(t + offset);
  if (uint64_t(offset) + 2 + 12ull * n > size) return false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = t + offset + 2 + 12ull * i;
    Field f;
    f.tag = from.U16(e);
    f.type = from.U16(e + 2);
    f.count = from.U32(e + 4);
    if (f.tag == 34665 || f.tag == 34853 || f.tag == 40965) {
      if (pointers) pointers[f.tag == 34665 ? 0 : f.tag == 34853 ? 1 : 2] = from.U32(e + 8);
      continue;
    }
    const uint32_t element = ElementSize(f.type);
    if (!element) continue;  // a type this code cannot convert is left out
    const uint64_t bytes = uint64_t(element) * f.count;
    if (bytes > size) continue;
    const uint8_t* value = e + 8;
    if (bytes > 4) {
      const uint32_t at = from.U32(e + 8);
      if (uint64_t(at) + bytes > size) continue;  // points outside the block: dropped
      value = t + at;
    }
    f.value.assign(value, value + bytes);
    const uint32_t unit = SwapUnit(f.type);
    if (from.big != to.big && unit > 1)
      for (size_t k = 0; k + unit <= f.value.size(); k += unit) std::reverse(f.value.begin() + k, f.value.begin() + k + unit);
    out.push_back(std::move(f));
  }
  return true;
}

// Tags of IFD0 that describe the EXIF block's own image or its layout, or
// that the written file sets from its own pixels and metadata.
bool LayoutTag(uint16_t tag) {
  switch (tag) {
    case 254: case 255: case 256: case 257: case 258: case 259: case 262: case 263:
    case 273: case 274: case 277: case 278: case 279: case 280: case 281: case 284: case 290: case 291:
    case 301: case 317: case 320: case 322: case 323: case 324: case 325:
    case 330: case 338: case 339: case 340: case 341: case 700: case 33723: case 34377: case 34675:
      return true;
    default:
      return (tag >= 512 && tag <= 521) || (tag >= 529 && tag <= 532);
  }
}

uint32_t Even(uint64_t v) { return uint32_t((v + 1) & ~uint64_t(1)); }

uint64_t DirectorySize(const Directory& d) {
  uint64_t size = 2 + 12ull * d.size() + 4;
  for (const Field& f : d)
    if (!f.kept && f.value.size() > 4) size += Even(f.value.size());
  return size;
}

// Writes a directory at `at` with its values after it; pointer fields take
// the offsets in `places`.
void WriteDirectory(ExifBytes& file, uint32_t at, const Directory& d, const Order& o, const uint32_t* places,
                    uint32_t next) {
  uint64_t values = uint64_t(at) + 2 + 12ull * d.size() + 4;
  o.Put16(file.data() + at, uint16_t(d.size()));
  for (size_t i = 0; i < d.size(); ++i) {
    const Field& f = d[i];
    uint8_t* e = file.data() + at + 2 + 12 * i;
    if (f.kept) {
      std::memcpy(e, f.raw, 12);
      continue;
    }
    o.Put16(e, f.tag);
    o.Put16(e + 2, f.type);
    o.Put32(e + 4, f.count);
    std::memset(e + 8, 0, 4);
    if (f.pointsTo >= 0) {
      o.Put32(e + 8, places[f.pointsTo]);
    } else if (f.value.size() <= 4) {
      std::memcpy(e + 8, f.value.data(), f.value.size());
    } else {
      o.Put32(e + 8, uint32_t(values));
      std::memcpy(file.data() + values, f.value.data(), f.value.size());
      values += Even(f.value.size());
    }
  }
  o.Put32(file.data() + at + 2 + 12 * d.size(), next);
}

Field PointerField(uint16_t tag, int index) {
  Field f;
  f.tag = tag;
  f.type = 4;
  f.count = 1;
  f.pointsTo = index;
  return f;
}

void SortByTag(Directory& d) {
  std::stable_sort(d.begin(), d.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });
}

uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Tags of the EXIF directory that describe compressed image data only; a TIFF
// does not allow them.
bool CompressedDataTag(uint16_t tag) { return tag == 0x9101 || tag == 0x9102 || tag == 0xA002 || tag == 0xA003; }

// The photo's directories of an EXIF structure: IFD0's entries (layout tags
// left out where `keep` says so), the EXIF, GPS and interoperability directories.
struct PhotoDirectories {
  Directory main, exif, gps, interop;
};

bool ReadPhotoDirectories(const uint8_t* tiff, size_t size, const Order& from, const Order& to, PhotoDirectories& d) {
  uint32_t pointers[3] = {};
  if (!ReadDirectory(tiff, size, from, to, from.U32(tiff + 4), d.main, pointers)) return false;
  // A sub-directory that cannot be read is left out.
  uint32_t inner[3] = {};
  if (pointers[0] && !ReadDirectory(tiff, size, from, to, pointers[0], d.exif, inner)) d.exif.clear();
  if (!d.exif.empty() && inner[2] && !ReadDirectory(tiff, size, from, to, inner[2], d.interop, nullptr)) d.interop.clear();
  if (pointers[1] && !ReadDirectory(tiff, size, from, to, pointers[1], d.gps, nullptr)) d.gps.clear();
  return true;
}

// Lays IFD0 and its sub-directories out after the end of `out` and writes
// them with the pointers between them; answers IFD0's offset (0: too large).
uint32_t AppendDirectories(ExifBytes& out, PhotoDirectories& d, const Order& to, uint32_t next) {
  if (!d.interop.empty() && !d.exif.empty()) d.exif.push_back(PointerField(40965, 3));
  if (!d.exif.empty()) d.main.push_back(PointerField(34665, 1));
  if (!d.gps.empty()) d.main.push_back(PointerField(34853, 2));
  SortByTag(d.main);
  SortByTag(d.exif);
  uint32_t places[4] = {};
  uint64_t end = Even(out.size());
  const Directory* parts[4] = {&d.main, &d.exif, &d.gps, &d.interop};
  const bool wanted[4] = {true, !d.exif.empty(), !d.gps.empty(), !d.interop.empty() && !d.exif.empty()};
  for (int i = 0; i < 4; ++i) {
    if (!wanted[i]) continue;
    places[i] = uint32_t(end);
    end = Even(end + DirectorySize(*parts[i]));
  }
  if (end > 0xFFFFFFF0ull) return 0;
  out.resize(size_t(end), 0);
  for (int i = 0; i < 4; ++i)
    if (wanted[i]) WriteDirectory(out, places[i], *parts[i], to, places, i == 0 ? next : 0);
  return places[0];
}

}  // namespace

bool ExifWithoutPageLayout(const uint8_t* tiff, size_t size, bool forJpeg, uint32_t width, uint32_t height,
                           ExifBytes& out) {
  Order order;
  if (!tiff || !ReadOrder(tiff, size, order)) return false;
  PhotoDirectories d;
  if (!ReadPhotoDirectories(tiff, size, order, order, d)) return false;
  const auto layout = [](const Field& f) { return LayoutTag(f.tag) && f.tag != 274 && !(f.tag >= 529 && f.tag <= 532); };
  const bool positioned = std::any_of(d.main.begin(), d.main.end(), [](const Field& f) { return f.tag == 531; });
  // A first directory alone (a TIFF's own tags) still needs the positioning a
  // JPEG asks for; it has no maker note whose offsets a rebuild would move.
  const bool unpositioned = forJpeg && !positioned && d.exif.empty() && d.gps.empty();
  if (std::none_of(d.main.begin(), d.main.end(), layout) && !unpositioned) return false;
  d.main.erase(std::remove_if(d.main.begin(), d.main.end(), layout), d.main.end());
  if (forJpeg && !positioned) {
    // The JPEG's samples are centred, as EXIF asks a JPEG to say.
    Field f;
    f.tag = 531, f.type = 3, f.count = 1;
    f.value.assign(2, 0);
    order.Put16(f.value.data(), 1);
    d.main.push_back(f);
  }
  // A JPEG's EXIF directory names the size of its compressed image.
  for (const auto& [tag, value] : {std::pair<uint16_t, uint32_t>{0xA002, width}, {0xA003, height}}) {
    if (!forJpeg || d.exif.empty() || !value ||
        std::any_of(d.exif.begin(), d.exif.end(), [tag = tag](const Field& f) { return f.tag == tag; }))
      continue;
    Field f;
    f.tag = tag, f.type = 4, f.count = 1;
    f.value.assign(4, 0);
    order.Put32(f.value.data(), value);
    d.exif.push_back(f);
  }
  out.assign(tiff, tiff + 8);
  const uint32_t first = AppendDirectories(out, d, order, 0);
  if (!first) return false;
  order.Put32(out.data() + 4, first);
  return true;
}

const uint8_t* ExifTiffData(const uint8_t* block, size_t size, size_t* tiffSize) {
  if (!block) return nullptr;
  Order o;
  if (size > 10 && std::memcmp(block + 4, "Exif\0\0", 6) == 0 && ReadOrder(block + 10, size - 10, o)) {
    if (tiffSize) *tiffSize = size - 10;
    return block + 10;
  }
  if (ReadOrder(block, size, o)) {
    if (tiffSize) *tiffSize = size;
    return block;
  }
  return nullptr;
}

bool FindPngExif(const uint8_t* png, size_t size, size_t* at, size_t* length) {
  if (!png || size < 8 || std::memcmp(png, kPngSignature, 8) != 0) return false;
  for (uint64_t pos = 8; pos + 12 <= size;) {
    const uint64_t n = Be32(png + pos);
    if (pos + 12 + n > size) return false;
    const uint8_t* type = png + pos + 4;
    if (std::memcmp(type, "eXIf", 4) == 0) {
      if (at) *at = size_t(pos + 8);
      if (length) *length = size_t(n);
      return true;
    }
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
    pos += 12 + n;
  }
  return false;
}

bool PutPngExif(ExifBytes& png, const uint8_t* tiff, size_t tiffSize) {
  if (!tiff || tiffSize == 0 || tiffSize > 0x7FFFFFFF || png.size() < 33 ||
      std::memcmp(png.data(), kPngSignature, 8) != 0 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    return false;
  const uint64_t afterHeader = 8 + 12 + uint64_t(Be32(png.data() + 8));
  if (afterHeader > png.size()) return false;
  // Every chunk up to IDAT is walked first: a broken file is left alone.
  ExifBytes out(png.begin(), png.begin() + long(afterHeader));
  for (uint64_t pos = afterHeader;;) {
    if (pos + 12 > png.size()) return false;
    const uint64_t n = Be32(png.data() + pos);
    if (pos + 12 + n > png.size()) return false;
    if (std::memcmp(png.data() + pos + 4, "IDAT", 4) == 0) break;
    pos += 12 + n;
  }
  uint8_t head[8] = {uint8_t(tiffSize >> 24), uint8_t(tiffSize >> 16), uint8_t(tiffSize >> 8), uint8_t(tiffSize),
                     'e', 'X', 'I', 'f'};
  out.insert(out.end(), head, head + 8);
  out.insert(out.end(), tiff, tiff + tiffSize);
  const uint32_t crc = Crc32(tiff, tiffSize, Crc32(head + 4, 4)) ^ 0xFFFFFFFFu;
  const uint8_t tail[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
  out.insert(out.end(), tail, tail + 4);
  for (uint64_t pos = afterHeader; pos < png.size();) {
    const uint64_t n = Be32(png.data() + pos);
    if (pos + 12 + n > png.size()) return false;
    if (std::memcmp(png.data() + pos + 4, "eXIf", 4) != 0)
      out.insert(out.end(), png.begin() + long(pos), png.begin() + long(pos + 12 + n));
    pos += 12 + n;
  }
  png.swap(out);
  return true;
}

bool MergeExifIntoTiff(ExifBytes& file, const uint8_t* tiff, size_t tiffSize) {
  Order to, from;
  if (!ReadOrder(file.data(), file.size(), to) || !tiff || !ReadOrder(tiff, tiffSize, from)) return false;
  // The destination's first directory, kept entry for entry.
  const uint32_t first = to.U32(file.data() + 4);
  if (uint64_t(first) + 2 > file.size()) return false;
  const uint32_t n = to.U16(file.data() + first);
  if (uint64_t(first) + 2 + 12ull * n + 4 > file.size()) return false;
  Directory main;
  for (uint32_t i = 0; i < n; ++i) {
    Field f;
    std::memcpy(f.raw, file.data() + first + 2 + 12ull * i, 12);
    f.tag = to.U16(f.raw);
    f.type = to.U16(f.raw + 2);
    f.kept = true;
    // Directories of its own for EXIF or GPS are not merged into.
    if (f.tag == 34665 || f.tag == 34853) return false;
    main.push_back(f);
  }
  const uint32_t next = to.U32(file.data() + first + 2 + 12ull * n);

  PhotoDirectories photo;
  if (!ReadPhotoDirectories(tiff, tiffSize, from, to, photo)) return false;
  for (Field& f : photo.main) {
    const bool present = std::any_of(main.begin(), main.end(), [&](const Field& m) { return m.tag == f.tag; });
    if (!present && !LayoutTag(f.tag)) main.push_back(std::move(f));
  }
  photo.main.swap(main);
  photo.exif.erase(std::remove_if(photo.exif.begin(), photo.exif.end(), [](const Field& f) { return CompressedDataTag(f.tag); }),
                   photo.exif.end());
  ExifBytes out(file);
  const uint32_t placed = AppendDirectories(out, photo, to, next);
  if (!placed) return false;
  to.Put32(out.data() + 4, placed);
  file.swap(out);
  return true;
}

bool ReadFileBytes(const char* path, ExifBytes& out) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    out.resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = out.empty() || (ReadFile(f, out.data(), DWORD(out.size()), &got, nullptr) && got == out.size());
  }
  CloseHandle(f);
  return ok;
}

bool WriteFileBytes(const char* path, const ExifBytes& bytes) {
  HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  const bool ok = bytes.empty() || (WriteFile(f, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size());
  const bool closed = CloseHandle(f) != 0;
  return ok && closed;
}
