// Per-file copies of the 1-bit lookup tables. The shared inline tables become
// process-unique symbols once a file takes their address, and such symbols keep
// the Winelib DLL from unloading; internal copies keep FreeLibrary working.
#pragma once

#include <array>
#include <cstdint>

namespace Rastergem {
namespace {

constexpr std::array<uint8_t, 8> kLocalBitMaskMsb = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

constexpr std::array<uint8_t, 256> kLocalBitReverse = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[i] = uint8_t(r);
    }
    return t;
}();

// [r][j]: the byte with bits j to r set.
constexpr std::array<std::array<uint8_t, 8>, 8> kLocalPartialByteMask = [] {
    std::array<std::array<uint8_t, 8>, 8> t{};
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j) t[r][j] = uint8_t((0xFF >> (7 - r)) & (0xFF << j) & 0xFF);
    return t;
}();

// Entry i: the eight bits of i as bytes 0/1, most significant first.
constexpr std::array<std::array<uint8_t, 8>, 256> kLocalUnpack1Bit = [] {
    std::array<std::array<uint8_t, 8>, 256> t{};
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 8; ++b) t[i][b] = uint8_t((i >> (7 - b)) & 1);
    return t;
}();

}  // namespace
}  // namespace Rastergem
