// AVX2 rows of the grey morphology, 32 bytes at a time; the same extremes as
// the 16-byte rows of morphology.cpp (maxima and minima are exact).
#pragma once

#include <cstdint>

namespace Rastergem {

// dst = extreme of the first rows (1..4) of a, b, c, d, and of dst itself when combine.
void PickRowsAVX2(bool dilate, bool combine, int rows, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                  const uint8_t* c, const uint8_t* d, int64_t n);

// P = extreme(P, r), out = extreme(s, P).
void PrefixStepAVX2(bool dilate, uint8_t* P, const uint8_t* r, const uint8_t* s, uint8_t* out, int64_t n);

// q = extreme(a, b) raised (dilate, saturating at 255) or lowered (at 0) by v;
// dst = q, or extreme(dst, q) when combine.
void SpanValueRowAVX2(bool dilate, bool combine, uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t v,
                      int64_t n);

// out0 = extreme(a, b, c), out1 = extreme(b, c, d).
void PairRowsAVX2(bool dilate, uint8_t* out0, uint8_t* out1, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                  const uint8_t* d, int64_t n);

// Two output rows of a three-row element len (1..4) columns wide from column
// offset dx0, in one pass (see morphology_pair.h).
void NarrowPairRowsAVX2(bool dilate, int len, uint8_t* s0, uint8_t* s1, const uint8_t* r2, const uint8_t* r3,
                        uint8_t* out0, uint8_t* out1, int64_t dx0, int64_t n);

// Two output rows of the centred flat 3 x 3 square from window rows a..d in one
// pass, nothing held between passes: out0 over rows a, b, c and out1 (unless
// null) over b, c, d; columns past either end repeat the edge column. n >= 32.
void SquarePairRowsAVX2(bool dilate, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                        uint8_t* out0, uint8_t* out1, int64_t n);

}  // namespace Rastergem
