// Bytes of the Sobel magnitude recorded before its 8-bit rows were vectorised,
// shared by the native tests and the DLL's: one to four channels, all or some
// chosen, 8 and 16 bits, photo-like and 0/255 noise (the largest magnitudes).
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "bilateral_pins.h"

namespace sobel_pins {

// wide: 16-bit samples, flags carry 0x200.
struct Pin {
    bool wide, noise;
    uint32_t w, h, ch, flags;
    uint64_t hash;
};

constexpr uint32_t kW = bilateral_pins::kW, kH = bilateral_pins::kH;

inline constexpr Pin kPins[] = {
    {false, false, kW, kH, 3, 0x7, 0x94986dbce2abe1ef},  {false, true, kW, kH, 3, 0x7, 0x78491ea0b41a9f16},
    {false, false, kW, kH, 1, 0x1, 0xda662203c9cd776a},  {false, true, kW, kH, 4, 0xF, 0x0547755db38f9401},
    {false, false, kW, kH, 3, 0x5, 0xac510f25bbcfde74},  {false, true, 37, 5, 2, 0x3, 0xefcfbdc7dae72fc3},
    {false, false, 3, 3, 3, 0x7, 0x2480c242b5037335},    {true, false, kW, kH, 3, 0x207, 0xd26066b4eaec6ee8},
    {true, true, kW, kH, 1, 0x201, 0xc33ee724718c38a7},
};

// The hash of one case through sobel (the export or its DLL twin) with extra
// flags; 0 when the call fails.
template <class Fn>
uint64_t Run(Fn sobel, const Pin& p, uint32_t extra)
{
    auto one = [&](auto sample, auto result) -> uint64_t {
        using T = decltype(sample);
        using O = decltype(result);
        std::vector<T> in = bilateral_pins::Fixture<T>(p.w, p.h, p.ch);
        if (p.noise) {
            std::mt19937 rng(5);
            for (T& s : in) s = (rng() & 1) ? std::numeric_limits<T>::max() : T(0);
        }
        std::vector<O> out(in.size(), 9);
        if (!sobel(in.data(), p.w, p.h, p.ch, p.w * p.ch, out.data(), p.w * p.ch, p.flags | extra)) return 0;
        return bilateral_pins::Fnv(out);
    };
    return p.wide ? one(uint16_t(), uint32_t()) : one(uint8_t(), uint16_t());
}

}  // namespace sobel_pins
