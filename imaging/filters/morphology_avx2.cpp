// AVX2 rows of the grey morphology (see morphology_rows.h).
#include <immintrin.h>

#include "filters/morphology_pair.h"
#include "filters/morphology_rows.h"

namespace Rastergem {

namespace {

// Takes byte maxima (dilation) or minima (erosion) across rows of grey pixels, 16 or 32 at a time,
// and finishes the rows in the kernels written out here byte by byte. The functions ending in AVX2
// turn their runtime switches into template arguments and call one kernel, so that the inner loops
// do not test them. Nothing here checks the processor: callers must know that AVX2 is available.
// State passes from call to call only in the caller's buffers, such as the running row P of
// Prefix.
template <bool Dilate>
inline __m256i Pick(__m256i a, __m256i b)
{
    return Dilate ? _mm256_max_epu8(a, b) : _mm256_min_epu8(a, b);
}

// Must agree with Pick for all values, as the end of a row goes through this one and has to match
// the vector part.
template <bool Dilate>
inline uint8_t Pick1(uint8_t a, uint8_t b)
{
    return Dilate ? (a > b ? a : b) : (a < b ? a : b);
}

// Unaligned access, so rows may start at any address.
inline __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// N and Combine are fixed at compile time: row pointers after the first N are not read, and dst is
// read only with Combine.
template <bool Dilate, bool Combine, int N>
void Rows(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int64_t n)
{
    auto at = [&](int64_t i) {
        __m256i v = Load(a + i);
        if (N > 1) v = Pick<Dilate>(v, Load(b + i));
        if (N > 2) v = Pick<Dilate>(v, Load(c + i));
        if (N > 3) v = Pick<Dilate>(v, Load(d + i));
        if (Combine) v = Pick<Dilate>(v, Load(dst + i));
        return v;
    };
    int64_t x = 0;
    for (; x + 64 <= n; x += 64) {
        // Each column is read before it is stored, so dst may be exactly one of the source rows,
        // but not a shifted overlap of one.
        const __m256i v0 = at(x), v1 = at(x + 32);
        Store(dst + x, v0);
        Store(dst + x + 32, v1);
    }
    for (; x + 32 <= n; x += 32) Store(dst + x, at(x));
    for (; x < n; ++x) {
        uint8_t v = a[x];
        if (N > 1) v = Pick1<Dilate>(v, b[x]);
        if (N > 2) v = Pick1<Dilate>(v, c[x]);
        if (N > 3) v = Pick1<Dilate>(v, d[x]);
        dst[x] = Combine ? Pick1<Dilate>(dst[x], v) : v;
    }
}

template <bool Dilate, bool Combine>
void RowsOf(int rows, uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
            int64_t n)
{
    // rows must be 1 to 4: any other value lands in the four-row case, which reads all of a to d.
    switch (rows) {
    case 1: return Rows<Dilate, Combine, 1>(dst, a, b, c, d, n);
    case 2: return Rows<Dilate, Combine, 2>(dst, a, b, c, d, n);
    case 3: return Rows<Dilate, Combine, 3>(dst, a, b, c, d, n);
    default: return Rows<Dilate, Combine, 4>(dst, a, b, c, d, n);
    }
}

// Folds row r into the running extreme P, then combines P with s into out. P is updated in place
// and not reset here, so the caller has to start it. For dilation with P = 10, r = 40 and s = 25,
// both P and out become 40; with s = 60, out is 60.
template <bool Dilate>
void Prefix(uint8_t* P, const uint8_t* r, const uint8_t* s, uint8_t* out, int64_t n)
{
    int64_t x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m256i q = Pick<Dilate>(Load(P + x), Load(r + x));
        Store(P + x, q);
        Store(out + x, Pick<Dilate>(Load(s + x), q));
    }
    for (; x < n; ++x) {
        const uint8_t q = Pick1<Dilate>(P[x], r[x]);
        P[x] = q;
        out[x] = Pick1<Dilate>(s[x], q);
    }
}

// Takes the extreme of a and b, then adds v for dilation or subtracts it for erosion, stopping at
// 255 or 0. With v = 20, dilation turns 250 into 255 and erosion turns 12 into 0.
template <bool Dilate, bool Combine>
void SpanValue(uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t v, int64_t n)
{
    const __m256i vv = _mm256_set1_epi8(char(v));
    int64_t x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m256i p = Pick<Dilate>(Load(a + x), Load(b + x));
        __m256i q = Dilate ? _mm256_adds_epu8(p, vv) : _mm256_subs_epu8(p, vv);
        if (Combine) q = Pick<Dilate>(Load(dst + x), q);
        Store(dst + x, q);
    }
    // Plain bytes would wrap where the vector part saturates: 250 + 20 would become 14. For
    // dilation with v = 20 the limit is 235, and anything above it gives 255.
    const uint8_t limit = uint8_t(Dilate ? 255 - v : v);
    for (; x < n; ++x) {
        const uint8_t p = Pick1<Dilate>(a[x], b[x]);
        const uint8_t q =
            Dilate ? (p > limit ? uint8_t(255) : uint8_t(p + v)) : (p < limit ? uint8_t(0) : uint8_t(p - v));
        dst[x] = Combine ? Pick1<Dilate>(dst[x], q) : q;
    }
}

// out0 is the extreme of a, b and c, out1 that of b, c and d, with the shared middle taken once.
// For dilation of 9, 3, 5 and 7 the middle is 5, out0 is 9 and out1 is 7.
template <bool Dilate>
void Pair(uint8_t* out0, uint8_t* out1, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
          int64_t n)
{
    int64_t x = 0;
    for (; x + 32 <= n; x += 32) {
        const __m256i m = Pick<Dilate>(Load(b + x), Load(c + x));
        // Stored before d is loaded, so out0 must not be the same row as d.
        Store(out0 + x, Pick<Dilate>(Load(a + x), m));
        Store(out1 + x, Pick<Dilate>(m, Load(d + x)));
    }
    for (; x < n; ++x) {
        const uint8_t m = Pick1<Dilate>(b[x], c[x]);
        out0[x] = Pick1<Dilate>(a[x], m);
        out1[x] = Pick1<Dilate>(m, d[x]);
    }
}

// The column extremes of the window rows are taken once per column and stay in
// registers; each output's left and right neighbours come from byte shifts
// across the previous and next 16 columns (a 32-byte shift would cross the
// two halves of the register, which some processors do slowly).
template <bool Dilate, bool Two>
void SquarePair(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, uint8_t* out0, uint8_t* out1,
                int64_t n)
{
    auto pick = [](__m128i p, __m128i q) { return Dilate ? _mm_max_epu8(p, q) : _mm_min_epu8(p, q); };
    auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
    auto columns = [&](int64_t x, __m128i& v0, __m128i& v1) {
        // d is loaded here even when only out0 is wanted, so it must point to a readable row in
        // either case.
        const __m128i m = pick(load(b + x), load(c + x));
        v0 = pick(load(a + x), m);
        v1 = pick(load(d + x), m);
    };
    auto across = [&](__m128i prev, __m128i cur, __m128i next) {
        // The first shift puts byte 15 of prev before bytes 0..14 of cur, the left neighbours; the
        // second puts byte 0 of next after bytes 1..15, the right ones.
        return pick(pick(_mm_alignr_epi8(cur, prev, 15), cur), _mm_alignr_epi8(next, cur, 1));
    };
    __m128i c0, c1;
    // Loads 16 columns before n is looked at, so n must be at least 16.
    columns(0, c0, c1);
    // Left of column 0 is column 0 itself.
    const __m128i zero = _mm_setzero_si128();
    // An all-zero shuffle index copies byte 0 to every place; across uses only byte 15 of it.
    __m128i p0 = _mm_shuffle_epi8(c0, zero), p1 = _mm_shuffle_epi8(c1, zero);
    int64_t x = 0;
    // The block after the current one is loaded as well, hence 32 columns for a step of 16. With n
    // = 40 only x = 0 runs, and columns 16..39 are left for the end.
    for (; x + 32 <= n; x += 16) {
        __m128i n0, n1;
        columns(x + 16, n0, n1);
        store(out0 + x, across(p0, c0, n0));
        if (Two) store(out1 + x, across(p1, c1, n1));
        p0 = c0, p1 = c1, c0 = n0, c1 = n1;
    }
    // The last 16..31 columns, the right edge repeated.
    auto column = [&](const uint8_t* r0, int64_t i) {
        // i is -1 only when n is below 32 and the vector loop has not run.
        const int64_t k = i < 0 ? 0 : i >= n ? n - 1 : i;
        return Pick1<Dilate>(Pick1<Dilate>(r0[k], b[k]), c[k]);
    };
    auto column1 = [&](int64_t i) {
        const int64_t k = i < 0 ? 0 : i >= n ? n - 1 : i;
        return Pick1<Dilate>(Pick1<Dilate>(b[k], c[k]), d[k]);
    };
    for (; x < n; ++x) {
        // Reads the source columns on both sides of x again after earlier outputs were stored, so
        // the outputs must not overlap the source rows.
        out0[x] = Pick1<Dilate>(Pick1<Dilate>(column(a, x - 1), column(a, x)), column(a, x + 1));
        if (Two) out1[x] = Pick1<Dilate>(Pick1<Dilate>(column1(x - 1), column1(x)), column1(x + 1));
    }
}

// The vector operations NarrowPairPassOf is built with: the same loads, stores and extremes as
// above, in the form of a type that can be a template argument.
struct Avx2Bytes {
    static constexpr int Bytes = 32;
    static __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static __m256i Max(__m256i a, __m256i b) { return _mm256_max_epu8(a, b); }
    static __m256i Min(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
};

}  // namespace

void NarrowPairRowsAVX2(bool dilate, int len, uint8_t* s0, uint8_t* s1, const uint8_t* r2, const uint8_t* r3,
                        uint8_t* out0, uint8_t* out1, int64_t dx0, int64_t n)
{
    if (dilate) NarrowPairPassOf<Avx2Bytes, true>(len, s0, s1, r2, r3, out0, out1, dx0, n);
    else NarrowPairPassOf<Avx2Bytes, false>(len, s0, s1, r2, r3, out0, out1, dx0, n);
}

void SquarePairRowsAVX2(bool dilate, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
                        uint8_t* out0, uint8_t* out1, int64_t n)
{
    // A null out1 asks for the first output row only, and the kernel then leaves out the work
    // across columns for the second.
    if (out1) (dilate ? SquarePair<true, true> : SquarePair<false, true>)(a, b, c, d, out0, out1, n);
    else (dilate ? SquarePair<true, false> : SquarePair<false, false>)(a, b, c, d, out0, out1, n);
}

void PairRowsAVX2(bool dilate, uint8_t* out0, uint8_t* out1, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                  const uint8_t* d, int64_t n)
{
    if (dilate) Pair<true>(out0, out1, a, b, c, d, n);
    else Pair<false>(out0, out1, a, b, c, d, n);
}

// dst must hold valid values beforehand when combine is set, since it then takes part in the
// extreme; otherwise it is simply overwritten.
void PickRowsAVX2(bool dilate, bool combine, int rows, uint8_t* dst, const uint8_t* a, const uint8_t* b,
                  const uint8_t* c, const uint8_t* d, int64_t n)
{
    if (dilate) {
        if (combine) RowsOf<true, true>(rows, dst, a, b, c, d, n);
        else RowsOf<true, false>(rows, dst, a, b, c, d, n);
    } else {
        if (combine) RowsOf<false, true>(rows, dst, a, b, c, d, n);
        else RowsOf<false, false>(rows, dst, a, b, c, d, n);
    }
}

void PrefixStepAVX2(bool dilate, uint8_t* P, const uint8_t* r, const uint8_t* s, uint8_t* out, int64_t n)
{
    if (dilate) Prefix<true>(P, r, s, out, n);
    else Prefix<false>(P, r, s, out, n);
}

void SpanValueRowAVX2(bool dilate, bool combine, uint8_t* dst, const uint8_t* a, const uint8_t* b, uint8_t v,
                      int64_t n)
{
    if (dilate) {
        if (combine) SpanValue<true, true>(dst, a, b, v, n);
        else SpanValue<true, false>(dst, a, b, v, n);
    } else {
        if (combine) SpanValue<false, true>(dst, a, b, v, n);
        else SpanValue<false, false>(dst, a, b, v, n);
    }
}

}  // namespace Rastergem
