// The 8-bit exponential additive noise (see add_noise.h).
#include "filters/add_noise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/frame.h"
#include "core/rand15.h"

namespace Rastergem {

bool AddNoiseImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                  uint32_t stride, double amount, uint32_t shared, uint32_t channelFlags)
{
    code = 0;
    if (!pixels || channels < 1 || channels > 8 || width == 0 || height == 0) {
        code = kRgBadParameter;
        return false;
    }
    const double pi = std::acos(-1.0), s = std::sqrt(amount * 0.5);
    auto draw = [&] {
        const double u1 = Rand15(), u2 = Rand15();
        const double r = std::sqrt(std::log(1 - u1 / 32767.1) * (s * -2.0)), t = u2 * 0.00019175345 - pi;
        return (std::sin(t) * r) * (std::sin(t) * r) + (std::cos(t) * r) * (std::cos(t) * r);
    };
    auto store = [](uint8_t& v, double d) { v = uint8_t(std::min(std::max(v + d, 0.0), 255.0)); };
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            if (shared) {
                const double d = draw();
                for (uint32_t c = 0; c < channels; ++c)
                    if (channelFlags >> c & 1) store(p[c], d);
            } else {
                for (uint32_t c = 0; c < channels; ++c)
                    if (channelFlags >> c & 1) store(p[c], draw());
            }
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

}  // namespace Rastergem
