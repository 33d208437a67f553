// Row kernels of the 8-bit channel operations and row converters: one row of
// n pixels each. Two tables with the same results: the plain loops and the
// SSSE3 shuffles; PixelRows() picks one from the feature word, so callers pick
// once per call. Source and destination rows never overlap unless a kernel says so.
#pragma once

#include <cstdint>

namespace Rastergem {

struct PixelRowKernels {
    // R,G,B to R,G,B,alpha (swapRB: B,G,R,alpha).
    void (*rgbToRgba)(const uint8_t* s, uint8_t* d, uint32_t n, uint8_t alpha, bool swapRB);
    // Channel k of 3- or 4-byte pixels to one byte a pixel.
    void (*extract3)(const uint8_t* s, uint8_t* d, uint32_t n, uint32_t k);
    void (*extract4)(const uint8_t* s, uint8_t* d, uint32_t n, uint32_t k);
    // Interleaved to planes and back (every plane row given).
    void (*split3)(const uint8_t* s, uint8_t* const planes[3], uint32_t n);
    void (*split4)(const uint8_t* s, uint8_t* const planes[4], uint32_t n);
    void (*combine3)(const uint8_t* const planes[3], uint8_t* d, uint32_t n);
    void (*combine4)(const uint8_t* const planes[4], uint8_t* d, uint32_t n);
    // d pixel x = s pixel n - 1 - x.
    void (*mirror3)(const uint8_t* s, uint8_t* d, uint32_t n);
    void (*mirror4)(const uint8_t* s, uint8_t* d, uint32_t n);
    // Bytes 0 and 2 of 4-byte pixels exchanged; d may be s.
    void (*swap32)(const uint8_t* s, uint8_t* d, uint32_t n);
};

const PixelRowKernels& ScalarPixelRows();
// The SSSE3 table; the plain one where the compiler has no SSSE3.
const PixelRowKernels& Ssse3PixelRows();
// SSSE3 when the feature word has it.
const PixelRowKernels& PixelRows();

}  // namespace Rastergem
