// The 8-bit Sobel magnitude's run of samples in AVX2: the gradients in 16-bit
// lanes (|g| <= 1020), gx² + gy² exact in 32 bits and in float, its float root
// truncated, the bytes of the one-sample loop.
#pragma once

#include <cstdint>

namespace Rastergem {

// Samples e0 .. e1 - 1 of a row whose neighbours lie ch samples apart: rows
// p0 (above), p1, p2 (below); every read stays within e0 - ch .. e1 + ch - 1.
void SobelRunAVX2(const uint8_t* p0, const uint8_t* p1, const uint8_t* p2, uint64_t ch, uint64_t e0, uint64_t e1,
                  uint16_t* out);

}  // namespace Rastergem
