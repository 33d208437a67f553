// A TIFF's byte order: reads and writes of its 16- and 32-bit fields.
#pragma once

#include <cstdint>

namespace parse {

struct TiffByteOrder {
  bool big = false;
  // The bytes 12 34 (hex) read as 0x1234 when big is set and as 0x3412 otherwise.
  uint16_t U16(const uint8_t* p) const { return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]); }
  uint32_t U32(const uint8_t* p) const {
    // Each byte is widened before its shift: a byte of 0x80 or more moved up 24 bits would
    // overflow a signed int. The caller must provide four readable bytes.
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  void Put16(uint8_t* p, uint16_t v) const {
    if (big) p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
    else p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
  }
  void Put32(uint8_t* p, uint32_t v) const {
    if (big) p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    else p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
  }
};

}  // namespace parse
