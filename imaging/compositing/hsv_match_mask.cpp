// The HSV colour-match mask: graded over the whole image, or one 4-connected
// region grown from a seed.
#include <cmath>
#include <cstring>
#include <vector>

#include "compositing/colour_adjust.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

// Hue distance the short way round the circle, as the library has always measured it.
inline double HueDistance(double h, double target)
{
    double d = std::fabs(h - target);
    if (d > 180.0) d = h > 180.0 ? 360.0 - h + target : 360.0 - target + h;
    return d;
}

inline uint8_t Grade(double v) { return static_cast<uint8_t>(!(v > 0) ? 0 : (v >= 255 ? 255 : v)); }

struct Target {
    double h, s, v, th, ts, tv;
    bool exact;  // all tolerances 0: colours compared exactly
    bool Matches(const double* p) const
    {
        if (exact) return p[0] == h && p[1] == s && p[2] == v;
        return HueDistance(p[0], h) <= th && std::fabs(p[1] - s) <= ts && std::fabs(p[2] - v) <= tv;
    }
};

}  // namespace

bool GetHSVColorMatchMaskFromImageImpl(uint32_t& code, const double* hsv, uint32_t width, uint32_t height,
                                       uint32_t hsvStride, uint8_t* mask, uint32_t maskStride, uint32_t seedX,
                                       uint32_t seedY, double hue, double saturation, double value, uint32_t mode,
                                       double hueTolerance, double saturationTolerance, double valueTolerance,
                                       uint32_t flags)
{
    code = 0;
    if (!hsv || !mask || (height > 1 && (hsvStride < uint64_t(width) * 3 || maskStride < width))) {
        code = kRgBadParameter;
        return false;
    }
    if (width == 0 || height == 0) return true;
    const bool graded = mode >= 2 && mode <= 5;
    if (graded) {
        for (uint32_t y = 0; y < height; ++y) {
            const double* p = hsv + uint64_t(y) * hsvStride;
            uint8_t* m = mask + uint64_t(y) * maskStride;
            for (uint32_t x = 0; x < width; ++x, p += 3) {
                const double dH = HueDistance(p[0], hue), dS = std::fabs(p[1] - saturation),
                             dV = std::fabs(p[2] - value);
                if (!(dH <= hueTolerance && dS <= saturationTolerance && dV <= valueTolerance)) {
                    m[x] = 0;
                    continue;
                }
                switch (mode) {
                case 2: m[x] = 255; break;
                case 3: m[x] = Grade((360.0 - dH) * 0.7083333333333334); break;
                case 4: m[x] = Grade((1.0 - dS) * 255.0); break;
                default: m[x] = Grade(flags & 1 ? (1.0 - dV) * 255.0 : 255.0 - dV); break;
                }
            }
        }
        return true;
    }

    // The seed must lie in the image: its colour is read there.
    if (seedX >= width || seedY >= height) {
        code = kRgBadParameter;
        return false;
    }
    // Every row's pixels and the padding between rows; the last row's padding
    // may not be the caller's memory.
    std::memset(mask, 0, (uint64_t(height) - 1) * maskStride + width);
    const uint8_t fill = flags & 2 ? 255 : 1;
    const bool exact = hueTolerance == 0 && saturationTolerance == 0 && valueTolerance == 0;
    const double* seed = hsv + uint64_t(seedY) * hsvStride + uint64_t(seedX) * 3;
    const Target similar{seed[0], seed[1], seed[2], hueTolerance, saturationTolerance, valueTolerance, exact};
    const Target border{hue, saturation, value, hueTolerance, saturationTolerance, valueTolerance, exact};

    // First in, first out; a position enters the queue once, so the queue stays
    // within the image's pixel count.
    std::vector<uint8_t> queued(uint64_t(width) * height, 0);
    std::vector<uint32_t> queue;
    queue.reserve(1024);
    auto push = [&](uint32_t x, uint32_t y) {
        uint8_t& q = queued[uint64_t(y) * width + x];
        if (q || mask[uint64_t(y) * maskStride + x]) return;
        q = 1;
        queue.push_back(x);
        queue.push_back(y);
    };
    push(seedX, seedY);
    for (size_t head = 0; head < queue.size(); head += 2) {
        const uint32_t x = queue[head], y = queue[head + 1];
        const double* p = hsv + uint64_t(y) * hsvStride + uint64_t(x) * 3;
        const bool take = mode == 1 ? similar.Matches(p) : !border.Matches(p);
        if (!take) continue;
        mask[uint64_t(y) * maskStride + x] = fill;
        if (y + 1 < height) push(x, y + 1);
        if (y >= 1) push(x, y - 1);
        if (x + 1 < width) push(x + 1, y);
        if (x >= 1) push(x - 1, y);
    }
    return true;
}

}  // namespace Rastergem
