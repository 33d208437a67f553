// Additive random noise (see add_noise.h). The constants are made for draws of
// 0..32767: 32767.1 keeps 1 - u / 32767.1 above 0, 0.00019175345 is about
// 2 pi / 32767 and 0.0001057192 about 2 sqrt(3) / 32767.
#include "filters/add_noise.h"

#include <algorithm>
#include <cmath>

#include "core/frame.h"
#include "core/rand15.h"
#include "rastergem_noise.h"

namespace Rastergem {

namespace {

template <class T>
constexpr double kHighest = sizeof(T) == 1 ? 255.0 : 65535.0;

template <class T, uint32_t Kind>
bool Noise(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, double p,
           double m, uint32_t shared, uint32_t channelFlags)
{
    const double pi = std::acos(-1.0);
    const double s = Kind == kNoiseExponential ? std::sqrt(p * 0.5) : std::sqrt(p);
    const double k = p * 2.3299 * -2.0;
    auto draw = [&]() -> double {
        const double u1 = Rand15();
        if constexpr (Kind == kNoiseGaussian) {
            const double u2 = Rand15();
            return std::sqrt(std::log(1 - u1 / 32767.1) * (-2.0 * p)) * std::cos(u2 * 0.00019175345 - pi) + m;
        } else if constexpr (Kind == kNoiseExponential) {
            const double u2 = Rand15();
            const double r = std::sqrt(std::log(1 - u1 / 32767.1) * (s * -2.0)), t = u2 * 0.00019175345 - pi;
            return (std::sin(t) * r) * (std::sin(t) * r) + (std::cos(t) * r) * (std::cos(t) * r);
        } else if constexpr (Kind == kNoiseRayleigh) {
            return std::sqrt(std::log(1 - u1 / 32767.1) * k);
        } else {
            return u1 * (s * 0.0001057192) + m - s * 1.7320508;
        }
    };
    // Kind 0 truncates and then clamps, the others clamp and then truncate: for
    // any number the two agree, so one form serves; a NaN sum (an infinite mean
    // meeting its opposite) leaves the sample as it was.
    auto store = [](T& v, double d) {
        const double x = double(v) + d;
        if (std::isnan(x)) return;
        v = T(std::min(std::max(x, 0.0), kHighest<T>));
    };
    for (uint32_t y = 0; y < height; ++y) {
        T* px = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, px += channels) {
            if (shared) {
                const double d = draw();
                for (uint32_t c = 0; c < channels; ++c)
                    if (channelFlags >> c & 1) store(px[c], d);
            } else {
                for (uint32_t c = 0; c < channels; ++c)
                    if (channelFlags >> c & 1) store(px[c], draw());
            }
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

}  // namespace

template <class T>
bool AddNoiseT(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
               uint32_t kind, double variance, double mean, uint32_t shared, uint32_t channelFlags)
{
    code = 0;
    if (!pixels || channels < 1 || channels > 8 || width == 0 || height == 0 ||
        (height > 1 && stride < uint64_t(width) * channels) || !(variance >= 0) || std::isinf(variance) ||
        std::isnan(mean)) {
        code = kRgBadParameter;
        return false;
    }
    switch (kind) {
    case kNoiseGaussian:
        return Noise<T, kNoiseGaussian>(code, pixels, width, height, channels, stride, variance, mean, shared,
                                        channelFlags);
    case kNoiseExponential:
        return Noise<T, kNoiseExponential>(code, pixels, width, height, channels, stride, variance, mean, shared,
                                           channelFlags);
    case kNoiseRayleigh:
        return Noise<T, kNoiseRayleigh>(code, pixels, width, height, channels, stride, variance, mean, shared,
                                        channelFlags);
    case kNoiseUniform:
        return Noise<T, kNoiseUniform>(code, pixels, width, height, channels, stride, variance, mean, shared,
                                       channelFlags);
    default: return false;
    }
}

template bool AddNoiseT<uint8_t>(uint32_t&, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double,
                                 double, uint32_t, uint32_t);
template bool AddNoiseT<uint16_t>(uint32_t&, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, double,
                                  double, uint32_t, uint32_t);

bool AddNoiseImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                  uint32_t stride, double amount, uint32_t shared, uint32_t channelFlags)
{
    return AddNoiseT<uint8_t>(code, pixels, width, height, channels, stride, kNoiseExponential, amount, 0.0, shared,
                              channelFlags);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_AddNoise(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t stride, uint32_t kind, double variance, double mean, uint32_t shared,
                                       uint32_t flags)
{
    // Every kind records under the Gaussian name; a kind above 3 fails with 0 recorded.
    return RunExport<RGBOOL>("rg6_AddGaussianNoise", [&](Frame& f) -> RGBOOL {
        const uint32_t channelFlags = flags & 0xFF;
        const bool ok = (flags & 0x600) == 0x200
                            ? AddNoiseT(f.code, static_cast<uint16_t*>(pixels), width, height, channels, stride,
                                        kind, variance, mean, shared, channelFlags)
                            : AddNoiseT(f.code, static_cast<uint8_t*>(pixels), width, height, channels, stride, kind,
                                        variance, mean, shared, channelFlags);
        return ok ? 1 : 0;
    });
}
