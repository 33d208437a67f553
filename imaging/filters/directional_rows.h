// The motion blur's inner rows: each output sample sums its taps in table order
// from 0, every product and sum rounded to float (no fused multiply-add), then
// the quotient by the weights' total is truncated, so any width of vector gives
// the bytes of the one-sample loop.
#pragma once

#include <cstdint>

namespace Rastergem {

// out[i] = trunc((0 + w[0] * taps[0][i] + ... + w[count - 1] * taps[count - 1][i]) / total), i < n;
// the integer forms clamp to 0..255 / 0..65535 first.
void MotionSumsAVX2(const float* const* taps, const float* w, uint32_t count, int64_t n, float total, float* out);
void MotionSumsAVX2(const float* const* taps, const float* w, uint32_t count, int64_t n, float total, uint8_t* out);
void MotionSumsAVX2(const float* const* taps, const float* w, uint32_t count, int64_t n, float total, uint16_t* out);

// out[i] = float(in[i]), i < n.
void WidenRowAVX2(const uint8_t* in, int64_t n, float* out);
void WidenRowAVX2(const uint16_t* in, int64_t n, float* out);

}  // namespace Rastergem
