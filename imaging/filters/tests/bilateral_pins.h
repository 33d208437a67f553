// Bytes of the bilateral filter recorded before its kernels were reworked, shared
// by the native tests and the DLL's: a photo-like fixture and the hash of each
// case's output.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bilateral_pins {

// Hash of the bytes of every selected sample, channel by channel.
template <class T>
inline uint64_t Fnv(const std::vector<T>& v)
{
    uint64_t h = 1469598103934665603ull;
    for (T s : v)
        for (size_t b = 0; b < sizeof(T); ++b) h = (h ^ uint8_t(s >> (8 * b))) * 1099511628211ull;
    return h;
}

// A photo-like fixture: smooth ramps, a hard edge and noise of a few levels.
template <class T>
std::vector<T> Fixture(uint32_t w, uint32_t h, uint32_t ch)
{
    std::vector<T> v(size_t(w) * h * ch);
    uint32_t s = 777;
    const uint32_t M = sizeof(T) == 1 ? 255 : 65535;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < ch; ++c) {
                s = s * 1103515245u + 12345u;
                const uint32_t base = (x * 3 + y * (c + 1)) % (M / 2) + (x > w / 2 ? M / 3 : 0);
                v[(size_t(y) * w + x) * ch + c] = T(std::min(M, base + (s >> 16) % (M / 12 + 1)));
            }
    return v;
}

constexpr uint32_t kW = 203, kH = 57;

// wide: 16-bit samples (flag 0x200 added by the caller).
struct Pin {
    bool wide;
    uint32_t ch, window, type, flags;
    double sigma;
    uint64_t hash;
};

inline constexpr Pin kPins[] = {
        {false, 3, 5, 0, 0x7, 10.0, 0x483236113786e5a5},     {false, 3, 3, 1, 0x5, 30.0, 0x146e0918e6203b3d},
        {false, 4, 9, 2, 0xF, 25.0, 0xa34c110a37ea8f4f},     {false, 1, 15, 3, 0x1, 12.0, 0xb30908d0c04b4cab},
        {false, 3, 5, 0, 0x107, 10.0, 0xac51d846bff17301},   {false, 4, 9, 1, 0x10B, 40.0, 0x5af2403811926a9b},
        {true, 3, 5, 0, 0x7, 3000.0, 0x1141daf3f9232c24},    {true, 2, 7, 1, 0x3, 9000.0, 0x85a7c994999eeb99},
        {true, 3, 3, 3, 0x106, 500.0, 0x2a35134b0fa9e2be},   {true, 1, 11, 2, 0x101, 20000.0, 0x1ccd241aa82af888},
        // Weights that add up to nothing (the centre stays), a near-zero and a huge sigma.
        {false, 3, 5, 1, 0x7, -4.0, 0xe55547d78de46b09},    {false, 2, 7, 3, 0x103, -9.0, 0x4bea0f080eae0e44},
        {true, 3, 5, 1, 0x5, -300.0, 0xb40a9b0da1c47af0},   {true, 1, 3, 0, 0x101, 1e-3, 0x2be4b08b0ef71a90},
        {false, 4, 3, 0, 0xF, 1e300, 0x09ae5f16c4f9d79a},
};

// The hash of one case run through bilateral (the export or its DLL twin) with
// extra flags added; 0 when the call fails.
template <class Fn>
uint64_t Run(Fn bilateral, const Pin& p, uint32_t extra)
{
    const uint32_t flags = p.flags | extra | (p.wide ? 0x200 : 0);
    auto one = [&](auto sample) -> uint64_t {
        using T = decltype(sample);
        const std::vector<T> in = Fixture<T>(kW, kH, p.ch);
        std::vector<T> out(in.size(), 0);
        if (!bilateral(in.data(), kW, kH, p.ch, kW * p.ch, out.data(), kW * p.ch, p.window, p.type, p.sigma, flags))
            return 0;
        return Fnv(out);
    };
    return p.wide ? one(uint16_t()) : one(uint8_t());
}

// Rows wider than the kernels' column tiles, strides padded.
struct WidePin {
    bool wide;
    uint32_t ch, w, h, pad, window, type, flags;
    double sigma;
    uint64_t hash;
};

inline constexpr WidePin kWidePins[] = {
        {false, 3, 1301, 23, 5, 5, 0, 0x7, 10.0, 0x04c540d444461801},
        {false, 1, 3601, 11, 3, 5, 0, 0x101, 12.0, 0x39bb7a8163e3220e},
        {true, 2, 2701, 9, 2, 3, 2, 0x3, 5000.0, 0x8c939ecc463ea537},
        {false, 3, 10301, 5, 1, 5, 3, 0x105, 20.0, 0x3d6d988c700777fc},
        {true, 1, 1301, 30, 7, 5, 0, 0x1, 2500.0, 0xa2e723cb61f46f9e},
        // Separable runs over several chunks of rows and bands: taller images, bands
        // shorter than the window, a half-window larger than a chunk, gaps in the mask.
        {false, 3, 333, 150, 2, 5, 0, 0x107, 10.0, 0xe342676a442b24f2},
        {true, 2, 257, 201, 0, 15, 1, 0x103, 4000.0, 0x9d9a2248da531c88},
        {false, 1, 190, 170, 3, 81, 0, 0x101, 20.0, 0x022b50eeddef7bc8},
        {true, 4, 100, 97, 1, 9, 2, 0x10D, 7000.0, 0x8dea4d4edf6a8120},
        {false, 2, 1500, 70, 0, 7, 3, 0x103, 25.0, 0x4f046e591dcc9aca},
        {false, 3, 64, 12, 0, 9, 0, 0x107, 15.0, 0x1bbce0632a94bb75},
        // Two-dimensional runs over several strips of rows with the channels in turns.
        {false, 3, 301, 140, 1, 5, 0, 0x7, 10.0, 0x6b6f8d9fdaada4e2},
        {true, 4, 150, 120, 0, 11, 2, 0xB, 6000.0, 0x696347f2dffa0e30},
        {false, 2, 700, 90, 0, 7, 1, 0x3, 40.0, 0xdca557bce27846ae},
        // A window too large for the tiles' buffers.
        {false, 1, 123, 105, 1, 101, 0, 0x1, 30.0, 0x86e0ab336e22403f},
};

template <class Fn>
uint64_t RunWide(Fn bilateral, const WidePin& p, uint32_t extra)
{
    const uint32_t flags = p.flags | extra | (p.wide ? 0x200 : 0);
    const uint32_t stride = p.w * p.ch + p.pad;
    auto one = [&](auto sample) -> uint64_t {
        using T = decltype(sample);
        const std::vector<T> px = Fixture<T>(p.w, p.h, p.ch);
        std::vector<T> in(size_t(stride) * p.h, T(7)), out(in.size(), 0);
        for (uint32_t y = 0; y < p.h; ++y)
            std::copy(px.begin() + size_t(y) * p.w * p.ch, px.begin() + size_t(y + 1) * p.w * p.ch,
                      in.begin() + size_t(y) * stride);
        if (!bilateral(in.data(), p.w, p.h, p.ch, stride, out.data(), stride, p.window, p.type, p.sigma, flags))
            return 0;
        return Fnv(out);
    };
    return p.wide ? one(uint16_t()) : one(uint8_t());
}

}  // namespace bilateral_pins
