// Additive random noise on 8- and 16-bit interleaved images in place, drawn
// from the calling thread's Rand15 sequence (never seeded here): Gaussian,
// exponential, Rayleigh and uniform. One value per pixel for every selected
// channel (shared non-zero) or one per selected channel. The stride counts
// samples; channelFlags bit c selects channel c.
#pragma once

#include <cstdint>

namespace Rastergem {

enum NoiseKind : uint32_t { kNoiseGaussian = 0, kNoiseExponential = 1, kNoiseRayleigh = 2, kNoiseUniform = 3 };

// Any kind; mean is read by kinds 0 and 3 only. Error 5 for bad arguments
// (a negative or non-finite variance and a NaN mean included), 14 cancelled.
template <class T>
bool AddNoiseT(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
               uint32_t kind, double variance, double mean, uint32_t shared, uint32_t channelFlags);

// The 8-bit exponential noise: every selected sample v becomes trunc(clamp(v + d, 0, 255)),
// d = (sin t x r)^2 + (cos t x r)^2 from two draws.
bool AddNoiseImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                  uint32_t stride, double amount, uint32_t shared, uint32_t channelFlags);

}  // namespace Rastergem
