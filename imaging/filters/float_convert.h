// Integer/floating-point buffer conversion and per-channel normalisation.
#pragma once

#include <cstdint>
#include <vector>

namespace Rastergem {

// Strides count elements of each buffer's type; a row is width x channels samples.
template <class In, class Out>
bool IntegerToFloatingPointImpl(uint32_t& code, const In* in, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t inStride, Out* out, uint32_t outStride, double scale);
template <class In, class Out>
bool FloatingPointToIntegerImpl(uint32_t& code, const In* in, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t inStride, Out* out, uint32_t outStride, double scale);

template <class T>
void GetChannelMinMax(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      std::vector<T>& lo, std::vector<T>& hi);
template <class T>
bool NormalizeImageImpl(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride, double lo, double hi);

}  // namespace Rastergem
