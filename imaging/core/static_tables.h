// Read-only lookup tables of the 1-bit and palette code, computed at compile time.
#pragma once

#include <array>
#include <cstdint>

#include "core/thread_state.h"

namespace Rastergem::tables {

inline constexpr std::array<RGBQuad, 256> kGreyPalette = [] {
    std::array<RGBQuad, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return t;
}();

// Single-bit masks: least significant bit first, most significant first, and inverted LSB-first.
inline constexpr std::array<uint8_t, 8> kBitMaskLsb = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};
inline constexpr std::array<uint8_t, 8> kBitMaskMsb = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
inline constexpr std::array<uint8_t, 8> kBitMaskLsbInverted = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};

inline constexpr std::array<uint8_t, 256> kBitReverse = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[i] = uint8_t(r);
    }
    return t;
}();

inline constexpr std::array<uint8_t, 256> kBitReverseInverted = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = uint8_t(~kBitReverse[i]);
    return t;
}();

// [r][j]: the byte with bits j to r set (0 when j > r).
inline constexpr std::array<std::array<uint8_t, 8>, 8> kPartialByteMask = [] {
    std::array<std::array<uint8_t, 8>, 8> t{};
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) t[r][j] = uint8_t((0xFF >> (7 - r)) & (0xFF << j) & 0xFF);
    return t;
}();

// Entry i: the eight bits of i as bytes 0/1, most significant bit first.
inline constexpr std::array<std::array<uint8_t, 8>, 256> kUnpack1Bit = [] {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 8; ++b) t[i][b] = uint8_t((i >> (7 - b)) & 1);
    return t;
}();

}  // namespace Rastergem::tables
