// Pixel writes the drawing primitives share: one plotted pixel by bytes per pixel,
// one plotted bit, and the colour bytes of the fills.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "colour/colour_match.h"

namespace Rastergem {

// One pixel of a plain line or outline: 1 byte, a uint16, three bytes (swap: bytes 0
// and 2 exchanged) or the uint32 colour; plots outside the image are skipped.
struct PixelWriter {
    uint8_t* image;
    uint32_t width, height, channels, stride, colour;
    bool swap;
    void operator()(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height)) return;
        uint8_t* p = image + uint64_t(y) * stride + uint64_t(x) * channels;
        switch (channels) {
        case 1: p[0] = uint8_t(colour); break;
        case 2: {
            const uint16_t v = uint16_t(colour);
            std::memcpy(p, &v, 2);
            break;
        }
        case 3:
            p[0] = uint8_t(swap ? colour >> 16 : colour);
            p[1] = uint8_t(colour >> 8);
            p[2] = uint8_t(swap ? colour : colour >> 16);
            break;
        default: std::memcpy(p, &colour, 4); break;
        }
    }
};

// One pixel of a 1-bit image set (value non-zero) or cleared; outside: skipped.
struct BitWriter {
    uint8_t* bits;
    uint32_t width, height, stride, value;
    void operator()(int64_t x, int64_t y) const
    {
        if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height)) return;
        uint8_t& b = bits[uint64_t(y) * stride + uint64_t(x) / 8];
        const uint8_t m = uint8_t(0x80u >> (x % 8));
        b = value ? uint8_t(b | m) : uint8_t(b & ~m);
    }
};

// The colour bytes of a fill: the packed colour's bytes, or for a one-channel image with
// a palette the red, green and blue of its entry; swap exchanges the first and third.
struct FillColourBytes {
    uint8_t c[4];
    FillColourBytes(uint32_t colour, const CRGImgColorMatch& match, bool palette, uint32_t channels, bool swap)
        : c{uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)}
    {
        if (palette && channels == 1) {
            const RGBQuad& e = match.Entry(uint8_t(colour));
            c[0] = e.red;
            c[1] = e.green;
            c[2] = e.blue;
        }
        if (swap) std::swap(c[0], c[2]);
    }
};

}  // namespace Rastergem
