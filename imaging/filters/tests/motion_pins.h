// Bytes of the motion blur recorded before its rows were reworked, shared by
// the native tests and the DLL's: 8 and 16 bits, one to four channels, all or
// some selected, rows of one and of many source rows, Gaussian and box taps.
// The last cases: a tall kernel over rows too long to keep converted, and an
// output that is the input (one thread only).
#pragma once

#include <cstdint>
#include <vector>

#include "bilateral_pins.h"

namespace motion_pins {

struct Pin {
    bool wide;
    uint32_t w, h, ch;
    double angle, sigma;
    uint32_t flags;
    uint64_t hash;
    bool inPlace = false;
};

constexpr uint32_t kW = bilateral_pins::kW, kH = bilateral_pins::kH;

inline const Pin kPins[] = {
    {false, kW, kH, 3, 0.0, 2.0, 0x1007, 0x1e21faf920b68cf4},   {false, kW, kH, 3, 0.0, 1.3, 0x7, 0x5a84dba2ae7ea76b},
    {false, kW, kH, 3, 0.7, 2.5, 0x5, 0xb660c4c2637459c2},      {false, kW, kH, 3, 1.5708, 3.0, 0x1007, 0xbac86b31845107f0},
    {false, kW, kH, 3, -1.2, 6.0, 0x7, 0x6bacf4f029598cc8},     {true, kW, kH, 3, 0.0, 2.0, 0x1007, 0x49994ed00577c9d2},
    {true, kW, kH, 3, 2.4, 1.5, 0x6, 0x0268db1f610c3993},       {true, kW, kH, 3, 0.3, 9.0, 0x7, 0x79509e3040bfa45f},
    {false, kW, kH, 1, 0.4, 1.0, 0x1, 0xaaf0eb55820fac09},      {false, kW, kH, 4, 3.0, 2.2, 0xF, 0x908de88b39228928},
    {true, kW, kH, 4, -2.0, 0.7, 0x1009, 0x2d2b8ecf56df9b05},   {false, kW, kH, 2, 1.5708, 0.0, 0x3, 0x4bea0f080eae0e44},
    {false, 7, 5, 3, 0.2, 1.0, 0x7, 0x5bddc61dea4ab5e7},        {true, 60000, 110, 1, 1.5708, 20.0, 0x1, 0xb660973e6297f0f9},
    {false, kW, kH, 3, 0.9, 2.0, 0x7, 0xccf52aec7866bcf4, true},
};

// The hash of one case through motion (the export or its DLL twin) with extra
// flags; 0 when the call fails.
template <class Fn>
uint64_t Run(Fn motion, const Pin& p, uint32_t extra)
{
    const uint32_t flags = p.flags | extra | (p.wide ? 0x200 : 0);
    auto one = [&](auto sample) -> uint64_t {
        using T = decltype(sample);
        std::vector<T> in = bilateral_pins::Fixture<T>(p.w, p.h, p.ch), out(in.size(), 9);
        T* o = p.inPlace ? in.data() : out.data();
        if (!motion(in.data(), p.w, p.h, p.ch, p.w * p.ch, o, p.w * p.ch, p.angle, p.sigma, flags)) return 0;
        return bilateral_pins::Fnv(p.inPlace ? in : out);
    };
    return p.wide ? one(uint16_t()) : one(uint8_t());
}

}  // namespace motion_pins
