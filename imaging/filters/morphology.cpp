// Grey morphology. The element is taken apart into horizontal spans of equal
// height (one value added or subtracted, 0 when flat): the extreme of a span
// over an edge-padded input row comes from a table of that row's extremes over
// 1, 2, 4 ... pixels (two lookups per span), so an output row costs two
// vector max/min passes per span whatever the span's length. Offsets beyond
// the image are clamped first, so elements larger than the image cost no more
// than the image. Direct per-entry scanning remains for the empty image width.
#include "filters/morphology.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compositing/overlay.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "core/library.h"
#include "filters/morphology_pair.h"
#include "filters/morphology_rows.h"

namespace Rastergem {

namespace {

struct GreyEntry {
    int64_t dy, dx;   // offset from the pixel
    int64_t offset;   // dy x stride + dx
    int64_t value;    // added (dilation) or subtracted (erosion); 0 when flat
};

int64_t Clamp(int64_t v, int64_t hi) { return v < 0 ? 0 : v >= hi ? hi - 1 : v; }

// One span of an element row: columns dx0..dx1 of row offset dy, all with the
// same height (already limited to 255; the result saturates there anyway).
struct GreySpan {
    int64_t dy, dx0, dx1;
    uint32_t value;
    bool operator<(const GreySpan& o) const
    {
        return dy != o.dy ? dy < o.dy : dx0 != o.dx0 ? dx0 < o.dx0 : dx1 != o.dx1 ? dx1 < o.dx1 : value < o.value;
    }
    bool operator==(const GreySpan& o) const
    {
        return dy == o.dy && dx0 == o.dx0 && dx1 == o.dx1 && value == o.value;
    }
};

int64_t ClampOffset(int64_t d, int64_t size) { return d < -(size - 1) ? -(size - 1) : d > size - 1 ? size - 1 : d; }

// The element's spans with offsets clamped to the image (an offset past the
// last row or column reads that edge from every pixel), duplicates removed.
std::vector<GreySpan> GreySpans(const uint32_t* element, uint32_t n, bool flat, int64_t width, int64_t height)
{
    std::vector<GreySpan> spans;
    const int64_t h = n / 2;
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t* row = element + i * n;
        const int64_t dy = ClampOffset(int64_t(i) - h, height);
        for (uint64_t j = 0; j < n;) {
            if (flat && row[j] == 0) {
                ++j;
                continue;
            }
            const uint32_t v = flat ? 0 : std::min<uint32_t>(row[j], 255);
            uint64_t k = j + 1;
            while (k < n && (flat ? row[k] != 0 : std::min<uint32_t>(row[k], 255) == v)) ++k;
            spans.push_back({dy, ClampOffset(int64_t(j) - h, width), ClampOffset(int64_t(k) - 1 - h, width), v});
            j = k;
        }
    }
    std::sort(spans.begin(), spans.end());
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());
    return spans;
}

int FloorLog2(uint64_t v)
{
    int k = 0;
    while (v >> (k + 1)) ++k;
    return k;
}

template <bool Dilate>
inline uint8_t Pick(uint8_t a, uint8_t b)
{
    return Dilate ? (a > b ? a : b) : (a < b ? a : b);
}

#if defined(__SSE2__)
template <bool Dilate>
inline __m128i PickV(__m128i a, __m128i b)
{
    return Dilate ? _mm_max_epu8(a, b) : _mm_min_epu8(a, b);
}
inline __m128i LoadV(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void StoreV(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// Rows long enough go 32 bytes at a time where the processor has AVX2.
inline bool UseAvx2Rows(int64_t n)
{
#if defined(__x86_64__) || defined(_M_X64)
    return n >= 64 && HasSimdFeature(9);
#else
    (void)n;
    return false;
#endif
}

// dst = extreme of the first N of rows a, b, c, d (and of dst itself when
// Combine), 16 bytes at a time where the target has them.
template <bool Dilate, bool Combine, int N = 4>
void PickRows(uint8_t* dst, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, int64_t n)
{
    static_assert(N >= 1 && N <= 4, "one to four rows");
    if (UseAvx2Rows(n)) return PickRowsAVX2(Dilate, Combine, N, dst, a, b, c, d, n);
    int64_t x = 0;
#if defined(__SSE2__)
    auto at = [&](int64_t i) {
        __m128i v = LoadV(a + i);
        if (N > 1) v = PickV<Dilate>(v, LoadV(b + i));
        if (N > 2) v = PickV<Dilate>(v, LoadV(c + i));
        if (N > 3) v = PickV<Dilate>(v, LoadV(d + i));
        if (Combine) v = PickV<Dilate>(v, LoadV(dst + i));
        return v;
    };
    for (; x + 32 <= n; x += 32) {
        const __m128i v0 = at(x), v1 = at(x + 16);
        StoreV(dst + x, v0);
        StoreV(dst + x + 16, v1);
    }
    for (; x + 16 <= n; x += 16) StoreV(dst + x, at(x));
#endif
    for (; x < n; ++x) {
        uint8_t v = a[x];
        if (N > 1) v = Pick<Dilate>(v, b[x]);
        if (N > 2) v = Pick<Dilate>(v, c[x]);
        if (N > 3) v = Pick<Dilate>(v, d[x]);
        dst[x] = Combine ? Pick<Dilate>(dst[x], v) : v;
    }
}

// The running prefix P = extreme(P, r) and out = extreme(s, P) in one pass.
template <bool Dilate>
void PrefixStep(uint8_t* P, const uint8_t* r, const uint8_t* s, uint8_t* out, int64_t n)
{
    if (UseAvx2Rows(n)) return PrefixStepAVX2(Dilate, P, r, s, out, n);
    int64_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16) {
        const __m128i q = PickV<Dilate>(LoadV(P + x), LoadV(r + x));
        StoreV(P + x, q);
        StoreV(out + x, PickV<Dilate>(LoadV(s + x), q));
    }
#endif
    for (; x < n; ++x) {
        const uint8_t q = Pick<Dilate>(P[x], r[x]);
        P[x] = q;
        out[x] = Pick<Dilate>(s[x], q);
    }
}

// Two output rows of a three-row window from the four result rows a..d under
// them: out0 = extreme(a, b, c), out1 = extreme(b, c, d), the shared middle
// pair taken once and the four rows read once for both.
template <bool Dilate>
void PairRows(uint8_t* out0, uint8_t* out1, const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d,
              int64_t n)
{
    if (UseAvx2Rows(n)) return PairRowsAVX2(Dilate, out0, out1, a, b, c, d, n);
    int64_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= n; x += 16) {
        const __m128i m = PickV<Dilate>(LoadV(b + x), LoadV(c + x));
        StoreV(out0 + x, PickV<Dilate>(LoadV(a + x), m));
        StoreV(out1 + x, PickV<Dilate>(m, LoadV(d + x)));
    }
#endif
    for (; x < n; ++x) {
        const uint8_t m = Pick<Dilate>(b[x], c[x]);
        out0[x] = Pick<Dilate>(a[x], m);
        out1[x] = Pick<Dilate>(m, d[x]);
    }
}

#if defined(__SSE2__)
struct Sse2Bytes {
    static constexpr int Bytes = 16;
    static __m128i Load(const uint8_t* p) { return LoadV(p); }
    static void Store(uint8_t* p, __m128i v) { StoreV(p, v); }
    static __m128i Max(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
    static __m128i Min(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
};
using BaselineBytes = Sse2Bytes;
#else
struct ScalarBytes {
    static constexpr int Bytes = 0;
    static uint8_t Load(const uint8_t* p) { return *p; }
    static void Store(uint8_t* p, uint8_t v) { *p = v; }
    static uint8_t Max(uint8_t a, uint8_t b) { return a > b ? a : b; }
    static uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
};
using BaselineBytes = ScalarBytes;
#endif

template <bool Dilate>
void NarrowPairRows(int len, uint8_t* s0, uint8_t* s1, const uint8_t* r2, const uint8_t* r3, uint8_t* out0,
                    uint8_t* out1, int64_t dx0, int64_t n)
{
    if (UseAvx2Rows(n)) return NarrowPairRowsAVX2(Dilate, len, s0, s1, r2, r3, out0, out1, dx0, n);
    NarrowPairPassOf<BaselineBytes, Dilate>(len, s0, s1, r2, r3, out0, out1, dx0, n);
}

// Rows top..bottom of a dilation or erosion through the span tables; false with
// error 1 only when its buffers cannot be had (nothing written then).
template <bool Dilate>
bool RowsGraySpans(uint32_t& error, bool& done, const uint8_t* input, uint32_t width, uint32_t height,
                   uint32_t inputStride, const std::vector<GreySpan>& spans, uint8_t* output, uint32_t outputStride,
                   uint32_t top, uint32_t bottom)
{
    done = false;
    const int64_t w = width;
    if (spans.empty()) {
        // A flat element without entries: the empty maximum 0, the empty minimum 255.
        for (uint32_t y = top; y < bottom; ++y) {
            std::memset(output + uint64_t(y) * outputStride, Dilate ? 0 : 255, width);
            if (!ReportProgress(error, y - top, bottom - top)) return false;
        }
        done = true;
        return true;
    }
    int64_t pad = 0, longest = 1, dyMin = spans.front().dy, dyMax = spans.front().dy;
    for (const GreySpan& s : spans) {
        pad = std::max({pad, -s.dx0, s.dx1});
        longest = std::max(longest, s.dx1 - s.dx0 + 1);
        dyMin = std::min(dyMin, s.dy);
        dyMax = std::max(dyMax, s.dy);
    }
    const int levels = FloorLog2(uint64_t(longest)) + 1;
    const uint64_t padded = uint64_t(w + 2 * pad);
    // A rectangle (one span on each of consecutive rows) is separable: each
    // input row keeps its span result, an output row is the extreme of those.
    bool rectangle = true;
    for (size_t i = 1; i < spans.size() && rectangle; ++i)
        rectangle = spans[i].dx0 == spans[0].dx0 && spans[i].dx1 == spans[0].dx1 &&
                    spans[i].value == spans[0].value && spans[i].dy == spans[i - 1].dy + 1;
    const bool narrowRectangle = rectangle && spans[0].value == 0 && spans[0].dx1 - spans[0].dx0 < 4;
    // A narrow rectangle keeps only its result row: slots small enough for the cache.
    const uint64_t tableRows = narrowRectangle ? 0 : uint64_t(levels);
    // One slot per input row the window can hold at once.
    // Held within a budget: fewer slots only means building rows again.
    const uint64_t slotSize = padded * tableRows + (rectangle ? uint64_t(w) : 0);
    // (At least four, which the rectangle's passes read at once.)
    const uint64_t slots = std::max<uint64_t>(
        1, std::min<uint64_t>(std::max<uint64_t>(uint64_t(dyMax - dyMin + 1), 4), (uint64_t(32) << 20) / slotSize));
    // A tall rectangle keeps only the result rows of its window (below); the
    // level tables of one row at a time share one slot, which stays in cache.
    const bool tall = rectangle && spans.size() >= 5;
    RGArray<uint8_t> table, accumulator;
    RGArray<int64_t> tags;
    table.SetSize(tall ? std::max<uint64_t>(1, padded * tableRows) : slotSize * slots);
    accumulator.SetSize(uint64_t(w));
    tags.SetSize(slots);
    if (!table.Data() || !accumulator.Data() || !tags.Data()) return true;
    for (uint64_t i = 0; i < slots; ++i) tags.Data()[i] = -1;
    // Span s over the row tables t into w bytes from dst.
    auto spanRow = [&](const uint8_t* t, const GreySpan& s, uint8_t* dst, bool combine) {
        const int k = FloorLog2(uint64_t(s.dx1 - s.dx0 + 1));
        const uint8_t* level = t + uint64_t(k) * padded;
        const uint8_t* a = level + (s.dx0 + pad);
        const uint8_t* b = level + (s.dx1 + 1 - (int64_t(1) << k) + pad);
        const uint8_t v = uint8_t(s.value);
        if (v == 0) {
            if (a == b) {
                if (!combine) std::memcpy(dst, a, size_t(w));
                else PickRows<Dilate, true, 1>(dst, a, a, a, a, w);
            } else if (!combine) {
                PickRows<Dilate, false, 2>(dst, a, b, b, b, w);
            } else {
                PickRows<Dilate, true, 2>(dst, a, b, b, b, w);
            }
        } else {
            // Saturating: p + v above 255 is 255, p - v below 0 is 0.
            if (UseAvx2Rows(w)) return SpanValueRowAVX2(Dilate, combine, dst, a, b, v, w);
            const uint8_t limit = uint8_t(Dilate ? 255 - v : v);
            for (int64_t x = 0; x < w; ++x) {
                const uint8_t p = Pick<Dilate>(a[x], b[x]);
                const uint8_t q = Dilate ? (p > limit ? uint8_t(255) : uint8_t(p + v))
                                         : (p < limit ? uint8_t(0) : uint8_t(p - v));
                dst[x] = combine ? Pick<Dilate>(dst[x], q) : q;
            }
        }
    };
    // dst[x], x < count: the extreme of len (1..4) input columns from x + dx0,
    // in one pass straight from the input row (the level tables would cost a
    // pass each); clamped only at the ends.
    auto acrossRow = [&](uint8_t* dst, const uint8_t* src, int64_t dx0, int64_t len, int64_t count) {
        const int64_t xa = std::min(count, std::max<int64_t>(0, -dx0));
        const int64_t xb = std::max(xa, std::min(count, w - std::max<int64_t>(0, dx0 + len - 1)));
        auto clamped = [&](int64_t x) {
            uint8_t v = src[Clamp(x + dx0, w)];
            for (int64_t j = 1; j < len; ++j) v = Pick<Dilate>(v, src[Clamp(x + dx0 + j, w)]);
            return v;
        };
        for (int64_t x = 0; x < xa; ++x) dst[x] = clamped(x);
        if (xa < xb) {
            const uint8_t* p0 = src + (xa + dx0);
            const uint8_t* p1 = p0 + std::min<int64_t>(1, len - 1);
            const uint8_t* p2 = p0 + std::min<int64_t>(2, len - 1);
            const uint8_t* p3 = p0 + std::min<int64_t>(3, len - 1);
            if (len == 1) std::memcpy(dst + xa, p0, size_t(xb - xa));
            else if (len == 2) PickRows<Dilate, false, 2>(dst + xa, p0, p1, p1, p1, xb - xa);
            else if (len == 3) PickRows<Dilate, false, 3>(dst + xa, p0, p1, p2, p2, xb - xa);
            else PickRows<Dilate, false>(dst + xa, p0, p1, p2, p3, xb - xa);
        }
        for (int64_t x = xb; x < count; ++x) dst[x] = clamped(x);
    };
    // A narrow rectangle's row extremes.
    auto narrowRow = [&](uint8_t* dst, const uint8_t* src) {
        acrossRow(dst, src, spans[0].dx0, spans[0].dx1 - spans[0].dx0 + 1, w);
    };
    // Levels from..to-1 of t, each the extremes of pairs of the level below.
    auto doubleLevels = [&](uint8_t* t, int from, int to) {
        for (int k = from; k < to; ++k) {
            const uint8_t* a = t + uint64_t(k - 1) * padded;
            const uint8_t* b = a + (uint64_t(1) << (k - 1));
            uint8_t* m = t + uint64_t(k) * padded;
            const uint64_t count = padded - (uint64_t(1) << k) + 1;
            PickRows<Dilate, false, 2>(m, a, b, b, b, int64_t(count));
        }
    };
    // The edge-padded row and its extremes over 2, 4 ... pixels into t.
    auto buildLevels = [&](uint8_t* t, const uint8_t* src) {
        std::memset(t, src[0], size_t(pad));
        std::memcpy(t + pad, src, size_t(w));
        std::memset(t + pad + w, src[w - 1], size_t(pad));
        doubleLevels(t, 1, levels);
    };
    auto slotOf = [&](int64_t r) -> const uint8_t* {
        uint8_t* t = table.Data() + uint64_t(r) % slots * slotSize;
        if (tags.Data()[uint64_t(r) % slots] == r) return t;
        tags.Data()[uint64_t(r) % slots] = r;
        const uint8_t* src = input + uint64_t(r) * inputStride;
        if (narrowRectangle) {
            narrowRow(t, src);
            return t;
        }
        buildLevels(t, src);
        if (rectangle) spanRow(t, spans[0], t + padded * tableRows, false);
        return t;
    };
    if (tall) {
        // Tall rectangles down the rows as van Herk and Gil-Werman do: output
        // rows in blocks of the element height m; block b's window rows a..a+m-1
        // are the extreme of the suffix of rows a.. within one block of m input
        // rows and the prefix of the next, three passes a row for any height.
        // The row results of a block and the next one are all that is held
        // (2m rows), the suffix taken in place of the block's own rows.
        const int64_t m = int64_t(spans.size()), dy0 = spans.front().dy;
        RGArray<uint8_t> ring, prefix;
        ring.SetSize(2 * uint64_t(m) * uint64_t(w));
        prefix.SetSize(uint64_t(w));
        if (!ring.Data() || !prefix.Data()) return true;
        // Rows past an edge repeat it: a result equal to the one just made is copied.
        int64_t lastRow = -1;
        const uint8_t* lastResult = nullptr;
        auto resultRow = [&](int64_t index, uint8_t* dst) {
            const int64_t r = Clamp(index, height);
            if (r == lastRow) {
                std::memcpy(dst, lastResult, size_t(w));
            } else {
                const uint8_t* src = input + uint64_t(r) * inputStride;
                uint8_t* t = table.Data();
                if (narrowRectangle) {
                    narrowRow(dst, src);
                } else if (levels >= 3) {
                    // Only the levels the span needs: the first four columns at
                    // once from the input, then doubling; a flat span takes the
                    // two halves of each of its two lookups from the level below.
                    const GreySpan& s = spans[0];
                    const bool halves = s.value == 0 && levels >= 4;
                    const int built = halves ? levels - 1 : levels;
                    acrossRow(t + 2 * padded, src, -pad, 4, int64_t(padded) - 3);
                    doubleLevels(t, 3, built);
                    if (halves) {
                        const int64_t half = int64_t(1) << (levels - 2);
                        const uint8_t* level = t + uint64_t(levels - 2) * padded;
                        const uint8_t* a = level + (s.dx0 + pad);
                        const uint8_t* b = level + (s.dx1 + 1 - 2 * half + pad);
                        PickRows<Dilate, false>(dst, a, a + half, b, b + half, w);
                    } else {
                        spanRow(t, s, dst, false);
                    }
                } else {
                    buildLevels(t, src);
                    spanRow(t, spans[0], dst, false);
                }
            }
            lastRow = r;
            lastResult = dst;
        };
        auto held = [&](int64_t block, int64_t i) { return ring.Data() + (uint64_t(block & 1) * m + i) * w; };
        uint8_t* P = prefix.Data();
        int64_t block = 0;
        for (int64_t i = 0; i < m; ++i) resultRow(int64_t(top) + dy0 + i, held(0, i));
        for (int64_t y0 = top; y0 < int64_t(bottom); y0 += m, ++block) {
            const int64_t a0 = y0 + dy0;
            for (int64_t i = m - 2; i >= 0; --i) {
                uint8_t* d = held(block, i);
                const uint8_t* next = held(block, i + 1);
                PickRows<Dilate, false, 2>(d, d, next, next, next, w);
            }
            for (int64_t i = 0; i < m && y0 + i < int64_t(bottom); ++i) {
                uint8_t* out = output + uint64_t(y0 + i) * outputStride;
                const uint8_t* d = held(block, i);
                if (i == 0) {
                    std::memcpy(out, d, size_t(w));
                } else {
                    uint8_t* r = held(block + 1, i - 1);
                    resultRow(a0 + m + i - 1, r);
                    if (i == 1) {
                        std::memcpy(P, r, size_t(w));
                        PickRows<Dilate, false, 2>(out, d, P, P, P, w);
                    } else {
                        PrefixStep<Dilate>(P, r, d, out, w);
                    }
                }
                if (!ReportProgress(error, uint32_t(y0 + i) - top, bottom - top)) {
                    done = true;
                    return false;
                }
            }
            if (y0 + m < int64_t(bottom)) resultRow(a0 + 2 * m - 1, held(block + 1, m - 1));
        }
        done = true;
        return true;
    }
    uint8_t* acc = accumulator.Data();
    // A caller who may stop the run sees every row reported as it is written.
    const bool quiet = !HasProgressCallback();
    if (narrowRectangle && spans.size() == 3 && quiet && bottom - top >= 2) {
        const int64_t dy0 = spans[0].dy;
        auto rowOf = [&](int64_t r) { return input + uint64_t(Clamp(r, height)) * inputStride; };
        if (spans[0].dx0 == -1 && spans[0].dx1 == 1 && UseAvx2Rows(w)) {
            // The centred square: each pass takes its four input rows afresh
            // (the two it shares with the next pass come from the cache) and
            // writes only its two output rows.
            for (uint32_t y = top; y < bottom; y += 2) {
                uint8_t* out = output + uint64_t(y) * outputStride;
                const int64_t r = int64_t(y) + dy0;
                SquarePairRowsAVX2(Dilate, rowOf(r), rowOf(r + 1), rowOf(r + 2), rowOf(r + 3), out,
                                   y + 1 < bottom ? out + outputStride : nullptr, w);
            }
            done = true;
            return true;
        }
        // The 3 x 3 square and its kin: two rows of row extremes, each pass
        // writing two output rows and replacing both with the next two.
        RGArray<uint8_t> held;
        held.SetSize(2 * uint64_t(w));
        if (!held.Data()) return true;
        uint8_t* s0 = held.Data();
        uint8_t* s1 = s0 + w;
        const int len = int(spans[0].dx1 - spans[0].dx0 + 1);
        narrowRow(s0, rowOf(int64_t(top) + dy0));
        narrowRow(s1, rowOf(int64_t(top) + dy0 + 1));
        uint32_t y = top;
        for (; y + 1 < bottom; y += 2) {
            uint8_t* out = output + uint64_t(y) * outputStride;
            NarrowPairRows<Dilate>(len, s0, s1, rowOf(int64_t(y) + dy0 + 2), rowOf(int64_t(y) + dy0 + 3), out,
                                   out + outputStride, spans[0].dx0, w);
        }
        if (y < bottom) {
            // An odd row count: the last row on its own.
            narrowRow(acc, rowOf(int64_t(y) + dy0 + 2));
            PickRows<Dilate, false, 3>(output + uint64_t(y) * outputStride, s0, s1, acc, acc, w);
        }
        done = true;
        return true;
    }
    // Three-row rectangles (the 3 x 3 square) go two output rows at a time.
    const bool pairs = rectangle && spans.size() == 3 && slots >= 4 && quiet;
    for (uint32_t y = top; y < bottom; ++y) {
        uint8_t* out = output + uint64_t(y) * outputStride;
        if (pairs && y + 1 < bottom) {
            const uint64_t result = padded * tableRows;
            const int64_t r0 = int64_t(y) + spans[0].dy;
            const uint8_t* a = slotOf(Clamp(r0, height)) + result;
            const uint8_t* b = slotOf(Clamp(r0 + 1, height)) + result;
            const uint8_t* c = slotOf(Clamp(r0 + 2, height)) + result;
            const uint8_t* d = slotOf(Clamp(r0 + 3, height)) + result;
            PairRows<Dilate>(out, out + outputStride, a, b, c, d, w);
            ReportProgress(error, y - top, bottom - top);
            ReportProgress(error, y + 1 - top, bottom - top);
            ++y;
            continue;
        }
        if (rectangle) {
            // Up to four rows per pass over the output row.
            const uint64_t result = padded * tableRows;
            for (size_t i = 0; i < spans.size(); i += 4) {
                const uint8_t* p[4];
                const size_t m = std::min<size_t>(4, spans.size() - i);
                for (size_t j = 0; j < 4; ++j)
                    p[j] = slotOf(Clamp(int64_t(y) + spans[i + std::min(j, m - 1)].dy, height)) + result;
                // Rows of later slots may replace earlier ones only when there are
                // fewer slots than rows; then take them one at a time.
                if (slots < 4 && m > 1) {
                    for (size_t j = 0; j < m; ++j) {
                        const uint8_t* q = slotOf(Clamp(int64_t(y) + spans[i + j].dy, height)) + result;
                        if (i + j == 0) std::memcpy(out, q, size_t(w));
                        else PickRows<Dilate, true, 1>(out, q, q, q, q, w);
                    }
                    continue;
                }
                if (i == 0) {
                    if (m == 1) std::memcpy(out, p[0], size_t(w));
                    else if (m == 2) PickRows<Dilate, false, 2>(out, p[0], p[1], p[1], p[1], w);
                    else if (m == 3) PickRows<Dilate, false, 3>(out, p[0], p[1], p[2], p[2], w);
                    else PickRows<Dilate, false>(out, p[0], p[1], p[2], p[3], w);
                } else {
                    PickRows<Dilate, true>(out, p[0], p[1], p[2], p[3], w);
                }
            }
        } else {
            for (size_t i = 0; i < spans.size(); ++i) {
                const GreySpan& s = spans[i];
                spanRow(slotOf(Clamp(int64_t(y) + s.dy, height)), s, acc, i > 0);
            }
            std::memcpy(out, acc, size_t(w));
        }
        if (!ReportProgress(error, y - top, bottom - top)) {
            done = true;
            return false;
        }
    }
    done = true;
    return true;
}

template <bool Dilate>
bool RowsGray(uint32_t& error, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
              const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
              const JobRect* band)
{
    if (!input || !output || !element || n < 1 || n % 2 == 0 ||
        (height > 1 && (inputStride < width || outputStride < width))) {
        error = kRgBadParameter;
        return false;
    }
    const bool flat = flags & kMorphoFlat;
    const int64_t h = n / 2, w = width, ht = height;
    const uint32_t top = band ? band->top : 0, bottom = band ? std::min(band->bottom, height) : height;
    if (width > 0 && top < bottom) {
        bool done = false;
        const bool ok = RowsGraySpans<Dilate>(error, done, input, width, height, inputStride,
                                              GreySpans(element, n, flat, w, ht), output, outputStride, top, bottom);
        if (done) return ok;
    }
    std::vector<GreyEntry> entries;
    for (uint64_t i = 0; i < n; ++i)
        for (uint64_t j = 0; j < n; ++j) {
            const uint32_t e = element[i * n + j];
            if (flat && e == 0) continue;
            const int64_t dy = int64_t(i) - h, dx = int64_t(j) - h;
            entries.push_back({dy, dx, dy * int64_t(inputStride) + dx, flat ? 0 : int64_t(e)});
        }
    const GreyEntry* first = entries.data();
    const GreyEntry* last = first + entries.size();
    for (uint32_t y = top; y < bottom; ++y) {
        uint8_t* out = output + uint64_t(y) * outputStride;
        const uint8_t* row = input + uint64_t(y) * inputStride;
        const bool innerRow = int64_t(y) >= h && int64_t(y) + h < ht;
        for (int64_t x = 0; x < w; ++x) {
            int64_t best = Dilate ? 0 : 255;
            if (innerRow && x >= h && x + h < w) {
                const uint8_t* p = row + x;
                for (const GreyEntry* e = first; e != last; ++e) {
                    const int64_t v = Dilate ? int64_t(p[e->offset]) + e->value : int64_t(p[e->offset]) - e->value;
                    if (Dilate ? v > best : v < best) {
                        best = v;
                        if (Dilate ? best >= 255 : best <= 0) break;
                    }
                }
            } else {
                for (const GreyEntry* e = first; e != last; ++e) {
                    const int64_t py = Clamp(int64_t(y) + e->dy, ht), px = Clamp(x + e->dx, w);
                    const int64_t p = input[uint64_t(py) * inputStride + uint64_t(px)];
                    const int64_t v = Dilate ? p + e->value : p - e->value;
                    if (Dilate ? v > best : v < best) {
                        best = v;
                        if (Dilate ? best >= 255 : best <= 0) break;
                    }
                }
            }
            out[x] = static_cast<uint8_t>(best > 255 ? 255 : best < 0 ? 0 : best);
        }
        if (!ReportProgress(error, y - top, bottom - top)) return false;
    }
    return true;
}

// A temporary grey image of width x height bytes, stride width; error 1 when
// empty, past the largest image buffer (never asked of the system) or not
// allocated.
bool TempImage(uint32_t& error, RGArray<uint8_t>& image, uint32_t width, uint32_t height)
{
    const uint64_t size = uint64_t(width) * height;
    if (size && size <= kMaxImageBytes) image.SetSize(size);
    if (!size || !image.Data()) {
        error = kRgOutOfMemory;
        return false;
    }
    return true;
}

}  // namespace

bool CRGImgMorphoUtils::DilateRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                       uint32_t flags, const JobRect* band)
{
    OperationScope scope;
    return RowsGray<true>(error, input, width, height, inputStride, element, n, output, outputStride, flags, band);
}

bool CRGImgMorphoUtils::ErodeRowsGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                      const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                      uint32_t flags, const JobRect* band)
{
    OperationScope scope;
    return RowsGray<false>(error, input, width, height, inputStride, element, n, output, outputStride, flags, band);
}

void morphoJobGray(CRGThreadData* record)
{
    auto& job = static_cast<CRGImgMorphoUtils::morphoBaseParams&>(*record);
    // The band is the worker's outermost operation, so that its rows reach the
    // pool's progress; the kernel therefore runs without a scope of its own.
    RunJobBody(job, [&] {
        uint32_t code = 0;
        (job.dilation ? RowsGray<true> : RowsGray<false>)(code, job.input, job.width, job.height, job.inputStride,
                                                          job.element, job.elementWidth, job.output,
                                                          job.outputStride, job.flags, job.band);
        return code;
    });
}

namespace detail {

// Runs the record's kernel over N row bands on the pool; the pool's answer.
uint32_t RunMorphoBands(JobFunction function, const CRGImgMorphoUtils::morphoBaseParams& all, uint32_t n)
{
    RGArray<JobRect> bands;
    SplitRowsIntoJobs(bands, all.width, all.height, n);
    if (!bands.Data()) return kRgOutOfMemory;
    std::vector<std::unique_ptr<CRGImgMorphoUtils::morphoBaseParams>> jobs;
    std::vector<CRGThreadData*> records;
    for (uint32_t i = 0; i < bands.Count(); ++i) {
        jobs.emplace_back(new CRGImgMorphoUtils::morphoBaseParams);
        auto& j = *jobs.back();
        j.input = all.input;
        j.width = all.width;
        j.height = all.height;
        j.inputStride = all.inputStride;
        j.output = all.output;
        j.outputStride = all.outputStride;
        j.element = all.element;
        j.elementWidth = all.elementWidth;
        j.elementHeight = all.elementHeight;
        j.flags = all.flags;
        j.band = &bands.Data()[i];
        j.dilation = all.dilation;
        j.jobIndex = i;
        records.push_back(&j);
    }
    ThreadPool* pool = GetThreadPool();
    return !pool ? kRgPoolNotRunning : pool->RunJobs(function, records.data(), records.size());
}

}  // namespace detail

bool CRGImgMorphoUtils::MorphologyGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                       const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                       uint32_t flags, bool dilation)
{
    OperationScope scope;
    error = 0;
    // An output over the input would be read back after rows of it were
    // written (by a later row, or by the band above): such a run reads a copy.
    RGArray<uint8_t> copy;
    if (input && output && width && height) {
        const uint8_t* inEnd = input + uint64_t(height - 1) * inputStride + width;
        const uint8_t* outEnd = output + uint64_t(height - 1) * outputStride + width;
        if (output < inEnd && input < outEnd && inputStride >= width) {
            if (!TempImage(error, copy, width, height)) return false;
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(copy.Data() + uint64_t(y) * width, input + uint64_t(y) * inputStride, width);
            input = copy.Data();
            inputStride = width;
        }
    }
    const uint32_t threads = GetWorkerThreadCount();
    if (UseWorkerPool(flags) && height > 5ull * threads) {
        morphoBaseParams all;
        all.input = input;
        all.width = width;
        all.height = height;
        all.inputStride = inputStride;
        all.output = output;
        all.outputStride = outputStride;
        all.element = element;
        all.elementWidth = all.elementHeight = n;
        all.flags = flags;
        all.dilation = dilation;
        error = detail::RunMorphoBands(&morphoJobGray, all, threads);
        return error == 0;
    }
    return dilation ? DilateRowsGray(input, width, height, inputStride, element, n, output, outputStride, flags)
                    : ErodeRowsGray(input, width, height, inputStride, element, n, output, outputStride, flags);
}

bool CRGImgMorphoUtils::DilationGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                     const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                     uint32_t flags)
{
    return MorphologyGray(input, width, height, inputStride, element, n, output, outputStride, flags, true);
}

bool CRGImgMorphoUtils::ErosionGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                    const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                    uint32_t flags)
{
    return MorphologyGray(input, width, height, inputStride, element, n, output, outputStride, flags, false);
}

namespace {

// The composites' arguments as the dilation and erosion check them, before any
// work image is had or the output written: false with 5.
bool GreyArgumentsFit(uint32_t& error, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                      const uint32_t* element, uint32_t n, const uint8_t* output, uint32_t outputStride)
{
    if (!input || !output || !element || n < 1 || n % 2 == 0 ||
        (height > 1 && (inputStride < width || outputStride < width))) {
        error = kRgBadParameter;
        return false;
    }
    return true;
}

// Closing (dilation first) or opening (erosion first) through a temporary image.
bool OpenClose(CRGImgMorphoUtils& op, const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
               const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride, uint32_t flags,
               bool closing)
{
    OperationScope scope;
    op.error = 0;
    if (!GreyArgumentsFit(op.error, input, width, height, inputStride, element, n, output, outputStride)) return false;
    RGArray<uint8_t> t;
    if (!TempImage(op.error, t, width, height)) return false;
    return op.MorphologyGray(input, width, height, inputStride, element, n, t.Data(), width, flags, closing) &&
           op.MorphologyGray(t.Data(), width, height, width, element, n, output, outputStride, flags, !closing);
}

}  // namespace

bool CRGImgMorphoUtils::OpenGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                 const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                 uint32_t flags)
{
    return OpenClose(*this, input, width, height, inputStride, element, n, output, outputStride, flags, false);
}

bool CRGImgMorphoUtils::CloseGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                  const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                  uint32_t flags)
{
    return OpenClose(*this, input, width, height, inputStride, element, n, output, outputStride, flags, true);
}

bool CRGImgMorphoUtils::GradientGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                     const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                     uint32_t flags)
{
    OperationScope scope;
    error = 0;
    if (!GreyArgumentsFit(error, input, width, height, inputStride, element, n, output, outputStride)) return false;
    RGArray<uint8_t> d, e;
    if (!TempImage(error, d, width, height) || !TempImage(error, e, width, height)) return false;
    if (!MorphologyGray(input, width, height, inputStride, element, n, d.Data(), width, flags, true) ||
        !MorphologyGray(input, width, height, inputStride, element, n, e.Data(), width, flags, false))
        return false;
    if (height > 1 && outputStride < width) {
        error = kRgBadParameter;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* dr = d.Data() + uint64_t(y) * width;
        const uint8_t* er = e.Data() + uint64_t(y) * width;
        uint8_t* out = output + uint64_t(y) * outputStride;
        for (uint32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(dr[x] - er[x]);
        if (!ReportProgress(error, y, height)) return false;
    }
    return true;
}

bool CRGImgMorphoUtils::TophatGray(const uint8_t* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                   const uint32_t* element, uint32_t n, uint8_t* output, uint32_t outputStride,
                                   uint32_t flags)
{
    OperationScope scope;
    error = 0;
    if (!GreyArgumentsFit(error, input, width, height, inputStride, element, n, output, outputStride)) return false;
    RGArray<uint8_t> t;
    if (!TempImage(error, t, width, height)) return false;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(output + uint64_t(y) * outputStride, input + uint64_t(y) * inputStride, width);
    const bool black = flags & kMorphoBlackTophat;
    if (!OpenClose(*this, input, width, height, inputStride, element, n, t.Data(), width, flags, black)) return false;
    CRGImgBufExtern<uint8_t> bottom(width, height, 1, outputStride, output);
    CRGImgBufExtern<uint8_t> top(width, height, 1, width, t.Data());
    // Mode 8: max(bottom - top, 0); mode 39: max(top - bottom, 0).
    return CRGImgOverlayT<uint8_t>::Overlay(error, bottom, top, 0, 0, 1.0, 1.0, black ? 39 : 8, 0);
}

bool CRGImgMorphoUtils::DilationGrayBuf(const CRGImgBufBase<uint8_t>& source, const uint32_t* element, uint32_t n,
                                        CRGImgBufBase<uint8_t>& destination, uint32_t flags)
{
    if (source.width != destination.width || source.height != destination.height || source.channels != 1 ||
        destination.channels != 1) {
        error = kRgBadParameter;
        return false;
    }
    return MorphologyGray(source.ConstPixels(), source.width, source.height, source.stride, element, n,
                          destination.Pixels(), destination.stride, flags, true);
}

}  // namespace Rastergem
