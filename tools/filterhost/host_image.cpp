// Image files of the test host (BMP and PPM) and the text form of descriptors.
#include "tools/filterhost/FilterHost.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

static bool ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  bytes->assign(std::istreambuf_iterator<char>(f), {});
  return true;
}

static uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
static uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

static bool ReadBmp(const std::vector<uint8_t>& b, HostImage* image, std::string* error) {
  // The fixed header offsets read below all lie within these 54 bytes, so this test has to come
  // first.
  if (b.size() < 54) return *error = "BMP shorter than its headers", false;
  const uint32_t offset = Le32(&b[10]);
  const int32_t w = int32_t(Le32(&b[18]));
  int32_t h = int32_t(Le32(&b[22]));
  const uint16_t bits = Le16(&b[28]);
  const uint32_t compression = Le32(&b[30]);
  if ((bits != 24 && bits != 32) || compression != 0) return *error = "only uncompressed 24/32-bit BMP files", false;
  // A positive height means the last row is stored first, a negative one that the top row comes
  // first. The sign is noted here because the next line drops it.
  const bool bottomUp = h > 0;
  h = h < 0 ? -h : h;
  if (w < 1 || h < 1 || w > 30000 || h > 30000) return *error = "BMP size out of range", false;
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  const uint64_t stride = (uint64_t(w) * (bits / 8) + 3) & ~uint64_t(3);
  // Summed in 64 bits, so a large offset from the header cannot wrap round and pass the test.
  if (uint64_t(offset) + stride * uint64_t(h) > b.size()) return *error = "BMP pixel data cut short", false;
  image->width = w, image->height = h, image->planes = 3, image->sixteen = false;
  image->samples.assign(size_t(w) * h * 3, 0);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = &b[offset + stride * uint64_t(bottomUp ? h - 1 - y : y)];
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t(x) * (bits / 8);
      // The file stores blue, green, red; the image wants red first. The fourth byte of a 32-bit
      // pixel is ignored.
      image->At(x, y, 0) = p[2], image->At(x, y, 1) = p[1], image->At(x, y, 2) = p[0];
    }
  }
  return true;
}

static bool ReadPpm(const std::vector<uint8_t>& b, HostImage* image, std::string* error, int32_t planes) {
  size_t at = 2;
  // Reads the next header number after skipping blanks and # comments, which may alternate. Digits
  // stop being taken once the value reaches 1000000, so a long run of them cannot overflow, and
  // such a value still fails the range checks below.
  auto number = [&](int64_t* v) {
    for (;;) {
      while (at < b.size() && std::isspace(b[at])) ++at;
      if (at < b.size() && b[at] == '#') {
        while (at < b.size() && b[at] != '\n') ++at;
        continue;
      }
      break;
    }
    if (at >= b.size() || !std::isdigit(b[at])) return false;
    *v = 0;
    while (at < b.size() && std::isdigit(b[at]) && *v < 1000000) *v = *v * 10 + (b[at++] - '0');
    return true;
  };
  int64_t w, h, maxval;
  if (!number(&w) || !number(&h) || !number(&maxval)) return *error = "PPM header unreadable", false;
  // No further blanks are skipped from here on: the first pixel byte may itself have the value of
  // a blank or of '#'.
  ++at;  // the one blank after maxval
  if (w < 1 || h < 1 || w > 30000 || h > 30000 || maxval < 1 || maxval > 65535) return *error = "PPM header out of range", false;
  const int bytes = maxval > 255 ? 2 : 1;
  // 30000 x 30000 x 3 planes x 2 bytes is 5.4 billion, more than 32 bits hold, hence the 64-bit
  // product.
  if (at + uint64_t(w) * h * planes * bytes > b.size()) return *error = "PPM pixel data cut short", false;
  image->width = int32_t(w), image->height = int32_t(h), image->planes = planes, image->sixteen = bytes == 2;
  image->samples.resize(size_t(w) * h * planes);
  for (size_t i = 0; i < image->samples.size(); ++i) {
    // Two-byte samples are stored high byte first here, the opposite of the planar form. Adding
    // maxval / 2 rounds to nearest: with maxval 15 a 7 becomes (1785 + 7) / 15 = 119, and with
    // maxval 65535 a 65535 becomes 32768.
    uint32_t v = bytes == 2 ? uint32_t(b[at + 2 * i]) << 8 | b[at + 2 * i + 1] : b[at + i];
    // The host's 16-bit scale runs to 32768; 8-bit files keep their bytes.
    image->samples[i] = bytes == 2 ? uint16_t((uint64_t(v) * 32768 + maxval / 2) / maxval)
                                   : uint16_t((v * 255 + maxval / 2) / maxval);
  }
  return true;
}

// The planar form of CMYK and Lab images: "PLANAR\n", "width height planes maxval\n", then the planes.
static bool ReadPlanar(const std::vector<uint8_t>& b, HostImage* image, std::string* error) {
  // The caller has already matched the 7 bytes of "PLANAR\n", so starting the search at 7 stays
  // within the data.
  const size_t end = std::find(b.begin() + 7, b.end(), uint8_t('\n')) - b.begin();
  if (end >= b.size() || end - 7 > 64) return *error = "planar header unreadable", false;
  const std::string line(b.begin() + 7, b.begin() + end);
  long long w = 0, h = 0, planes = 0, maxval = 0;
  char extra = 0;
  // The trailing %c catches anything after the fourth number: a clean line converts 4 items, "4 4
  // 3 255 x" converts 5 and is refused. Blanks at the end, a carriage return included, are
  // skipped.
  if (std::sscanf(line.c_str(), "%lld %lld %lld %lld %c", &w, &h, &planes, &maxval, &extra) != 4)
    return *error = "planar header unreadable", false;
  if (w < 1 || h < 1 || w > 30000 || h > 30000 || planes < 1 || planes > 4 || (maxval != 255 && maxval != 32768))
    return *error = "planar header out of range", false;
  const int bytes = maxval > 255 ? 2 : 1;
  const uint64_t count = uint64_t(w) * uint64_t(h) * uint64_t(planes);
  // The length must match exactly, so surplus bytes are refused as well as missing ones.
  if (end + 1 + count * bytes != b.size()) return *error = "planar pixel data of the wrong length", false;
  image->width = int32_t(w), image->height = int32_t(h), image->planes = int32_t(planes), image->sixteen = bytes == 2;
  // The header names no colour model, so it is inferred from the plane count; a caller that knows
  // better sets mode afterwards, as main does.
  image->mode = planes == 4 ? 4 : planes == 1 ? 1 : 9;
  image->samples.resize(size_t(count));
  const uint8_t* data = b.data() + end + 1;
  const size_t n = size_t(w) * size_t(h);
  for (int32_t c = 0; c < planes; ++c)
    for (size_t i = 0; i < n; ++i) {
      // Plane by plane in the file, pixel by pixel in memory. In a 2 x 1 image of 3 planes, plane
      // 1 of pixel 0 is file sample 1 * 2 + 0 = 2 and lands at 0 * 3 + 1 = 1.
      const size_t at = size_t(c) * n + i;
      const uint32_t v = bytes == 2 ? uint32_t(data[2 * at]) | uint32_t(data[2 * at + 1]) << 8 : data[at];
      image->samples[i * size_t(planes) + size_t(c)] = uint16_t(std::min<uint32_t>(v, uint32_t(maxval)));
    }
  return true;
}

bool ReadHostImage(const std::string& path, HostImage* image, std::string* error) {
  std::vector<uint8_t> b;
  if (!ReadWhole(path, &b)) return *error = "cannot read " + path, false;
  // Set on every read because the caller may pass an image used before, and ReadBmp leaves mode
  // alone.
  image->mode = 3;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return ReadBmp(b, image, error);
  if (b.size() >= 2 && b[0] == 'P' && (b[1] == '6' || b[1] == '5')) {
    const bool grey = b[1] == '5';
    if (!ReadPpm(b, image, error, grey ? 1 : 3)) return false;
    image->mode = grey ? 1 : 3;
    return true;
  }
  if (b.size() >= 7 && std::memcmp(b.data(), "PLANAR\n", 7) == 0) return ReadPlanar(b, image, error);
  return *error = path + ": not a BMP, binary PPM or PGM, or planar file", false;
}

int32_t HostImageMode(const HostImage& image) {
  // An 8-bit image passes its mode through unchanged, whatever value main has put there.
  if (!image.sixteen) return image.mode;
  switch (image.mode) {
    case 1: return 10;
    case 4: return 13;
    case 9: return 12;
    default: return 11;
  }
}

bool WriteHostImage(const std::string& path, const HostImage& image, std::string* error) {
  // The name must be longer than the extension itself, and case counts: only all-lower and
  // all-upper .bmp are recognised, other names fall through to PPM.
  const bool bmp = path.size() > 4 && (path.substr(path.size() - 4) == ".bmp" || path.substr(path.size() - 4) == ".BMP");
  const bool pgm = path.size() > 4 && path.substr(path.size() - 4) == ".pgm";
  const bool planar = path.size() > 7 && path.substr(path.size() - 7) == ".planar";
  std::vector<uint8_t> out;
  const int32_t w = image.width, h = image.height;
  // One sample reduced to a byte, rounded: 32768 gives 255 and 16448 gives 128. A plane the image
  // lacks repeats its last one, so a grey image comes out with equal red, green and blue.
  auto sample8 = [&](int32_t x, int32_t y, int32_t c) {
    const uint32_t v = image.At(x, y, std::min(c, image.planes - 1));
    return uint8_t(image.sixteen ? std::min<uint32_t>((v * 255 + 16384) / 32768, 255) : v);
  };
  if (bmp) {
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u, size = 54 + stride * uint32_t(h);
    out.assign(size, 0);
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i)); };
    out[0] = 'B', out[1] = 'M';
    // The height is written positive, which declares the rows bottom-up; the row index in the loop
    // below is flipped to match. Row padding stays zero from the assign above.
    put32(2, size), put32(10, 54), put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
    out[26] = 1, out[28] = 24, put32(34, stride * uint32_t(h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &out[54 + size_t(stride) * (h - 1 - y) + size_t(x) * 3];
        p[0] = sample8(x, y, 2), p[1] = sample8(x, y, 1), p[2] = sample8(x, y, 0);
      }
 } else if (planar) {
    // The maxval written is the top of the host's own scale, one of the two ReadPlanar accepts, so
    // samples within that scale survive a round trip exactly.
    const std::string header = "PLANAR\n" + std::to_string(w) + " " + std::to_string(h) + " " +
                               std::to_string(image.planes) + " " + (image.sixteen ? "32768" : "255") + "\n";
    out.assign(header.begin(), header.end());
    for (int32_t c = 0; c < image.planes; ++c)
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint32_t v = image.At(x, y, c);
          out.push_back(uint8_t(v));
          if (image.sixteen) out.push_back(uint8_t(v >> 8));
        }
  } else if (pgm) {
    const std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                               (image.sixteen ? "65535" : "255") + "\n";
    out.assign(header.begin(), header.end());
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t v = image.At(x, y, 0);
        if (image.sixteen) {
          // Widens 0..32768 to the file's 0..65535, so 16384 becomes 32768. Even a sample of 65535
          // keeps the sum within 32 bits, and the minimum then caps it.
          const uint32_t s = std::min<uint32_t>((v * 65535 + 16384) / 32768, 65535);
          out.push_back(uint8_t(s >> 8)), out.push_back(uint8_t(s));
        } else {
          out.push_back(uint8_t(v));
        }
      }
  } else {
    const std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n" +
                               (image.sixteen ? "65535" : "255") + "\n";
    out.assign(header.begin(), header.end());
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 3; ++c) {
          const uint32_t v = image.At(x, y, std::min(c, image.planes - 1));
          if (image.sixteen) {
            const uint32_t s = std::min<uint32_t>((v * 65535 + 16384) / 32768, 65535);
            out.push_back(uint8_t(s >> 8)), out.push_back(uint8_t(s));
          } else {
            out.push_back(uint8_t(v));
          }
        }
  }
  // Written beside the target and renamed over it: a failed write keeps the old file.
  const std::string temporary = path + ".tmp";
  {
    // The stream lives only in this block, so the file is closed before the rename; Windows does
    // not move a file that is still held open this way.
    std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
    if (!f || !f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()))) {
      std::remove(temporary.c_str());
      return *error = "cannot write " + path, false;
    }
  }
  // Without the replace flag the move would fail whenever the target already exists.
  if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    std::remove(temporary.c_str());
    return *error = "cannot replace " + path, false;
  }
  return true;
}

std::string OSTypeText(OSType t) {
  std::string s;
  // The highest byte is the first character. Unprintable bytes become '?', so the result is always
  // four characters long, as the fixed columns of a descriptor line require.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char(t >> shift);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

// Needs at least four characters; ParseDescriptor checks the line length before it cuts the pieces
// out.
static OSType TextOSType(const std::string& s) {
  return MakeOSType(s[0], s[1], s[2], s[3]);
}

std::string FormatDescriptor(const std::vector<DescriptorItem>& items) {
  std::string out;
  for (const DescriptorItem& i : items) {
    out += OSTypeText(i.key) + " " + OSTypeText(i.type) + " ";
    out += i.type == MakeOSType('l', 'o', 'n', 'g') ? std::to_string(i.integer) : i.text;
    out += "\n";
  }
  return out;
}

// A number of the whole field: an optional sign and decimal digits that fit in 32 bits.
static bool WholeInteger(const std::string& field, int32_t* value) {
  size_t i = field.size() > 0 && (field[0] == '-' || field[0] == '+') ? 1 : 0;
  // A lone sign or an empty field is refused. Ten digits are enough for any 32-bit value and keep
  // the sum below far from overflow.
  if (i == field.size() || field.size() - i > 10) return false;
  long long v = 0;
  for (; i < field.size(); ++i) {
    if (field[i] < '0' || field[i] > '9') return false;
    v = v * 10 + (field[i] - '0');
  }
  if (field[0] == '-') v = -v;
  // Tested after the sign is applied, so -2147483648 passes while 2147483648 is refused.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = int32_t(v);
  return true;
}

// Every line is written whole, with its line end: a file cut short ends inside
// a line. A damaged descriptor is refused as a whole, and nothing of it is kept.
bool ParseDescriptor(const std::string& text, std::vector<DescriptorItem>* items, std::string* error) {
  std::vector<DescriptorItem> parsed;
  size_t start = 0;
  int number = 0;
  // Cleared before anything can fail, so an error leaves the caller with an empty list and not
  // with old items.
  items->clear();
  while (start < text.size()) {
    ++number;
    const size_t end = text.find('\n', start);
    auto fail = [&](const char* why) { return *error = "line " + std::to_string(number) + ": " + why, false; };
    if (end == std::string::npos) return fail("cut short (no line end)");
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Blank lines and # lines are skipped but still counted, which keeps the line number in an
    // error message right.
    if (line.empty() || line[0] == '#') continue;
    // Key in columns 0 to 3, type in 5 to 8, value from 10. A line of exactly 10 characters
    // carries an empty value, which a text may have and an integer may not.
    if (line.size() < 10 || line[4] != ' ' || line[9] != ' ') return fail("expected \"KEY TYPE VALUE\"");
    DescriptorItem item;
    item.key = TextOSType(line.substr(0, 4));
    item.type = TextOSType(line.substr(5, 4));
    const std::string value = line.substr(10);
    if (item.type == MakeOSType('l', 'o', 'n', 'g')) {
      if (!WholeInteger(value, &item.integer)) return fail("not a 32-bit integer");
    } else {
      // Any type other than 'long' is taken as text.
      if (value.size() > 255) return fail("a text longer than 255 characters");
      item.text = value;
    }
    parsed.push_back(item);
  }
  *items = std::move(parsed);
  return true;
}
