// Two output rows of a three-row flat element at most four columns wide in one
// pass: the row extremes of the two new input rows are taken where the output
// is written, so the input is read and the output written in the same loop
// (separate passes leave one memory stream idle at a time). Included by the
// baseline and the AVX2 file with their own vector operations; internal to
// each, as the two are built for different processors.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Rastergem {
namespace {

// V: Bytes per vector (0: none), Load, Store, Max, Min.
// s0, s1 hold the row extremes of window rows 0 and 1 and are replaced by those
// of r2 and r3 (rows 2 and 3); out0 = extreme of rows 0..2, out1 of rows 1..3.
// A row's extreme at x covers columns x + dx0 .. x + dx0 + Len - 1, clamped.
template <class V, bool Dilate, int Len>
void NarrowPairPass(uint8_t* s0, uint8_t* s1, const uint8_t* r2, const uint8_t* r3, uint8_t* out0, uint8_t* out1,
                    int64_t dx0, int64_t w)
{
    static_assert(Len >= 1 && Len <= 4, "one to four columns");
    auto pick = [](uint8_t a, uint8_t b) { return Dilate ? (a > b ? a : b) : (a < b ? a : b); };
    auto across = [&](const uint8_t* r, int64_t x) {
        auto at = [&](int64_t i) { return r[i < 0 ? 0 : i >= w ? w - 1 : i]; };
        uint8_t v = at(x + dx0);
        for (int j = 1; j < Len; ++j) v = pick(v, at(x + dx0 + j));
        return v;
    };
    auto one = [&](int64_t x) {
        const uint8_t h2 = across(r2, x), h3 = across(r3, x);
        const uint8_t m = pick(s1[x], h2);
        out0[x] = pick(s0[x], m);
        out1[x] = pick(m, h3);
        s0[x] = h2;
        s1[x] = h3;
    };
    // Columns xa..xb-1 read no clamped column.
    const int64_t dx1 = dx0 + Len - 1;
    const int64_t xa = std::min(w, std::max<int64_t>(0, -dx0)), xb = std::max(xa, w - std::max<int64_t>(0, dx1));
    int64_t x = 0;
    for (; x < xa; ++x) one(x);
    if constexpr (V::Bytes > 0) {
        auto vpick = [](auto a, auto b) { return Dilate ? V::Max(a, b) : V::Min(a, b); };
        for (; x + V::Bytes <= xb; x += V::Bytes) {
            const uint8_t* p2 = r2 + x + dx0;
            const uint8_t* p3 = r3 + x + dx0;
            auto h2 = V::Load(p2), h3 = V::Load(p3);
            for (int j = 1; j < Len; ++j) {
                h2 = vpick(h2, V::Load(p2 + j));
                h3 = vpick(h3, V::Load(p3 + j));
            }
            const auto m = vpick(V::Load(s1 + x), h2);
            V::Store(out0 + x, vpick(V::Load(s0 + x), m));
            V::Store(out1 + x, vpick(m, h3));
            V::Store(s0 + x, h2);
            V::Store(s1 + x, h3);
        }
    }
    for (; x < w; ++x) one(x);
}

template <class V, bool Dilate>
void NarrowPairPassOf(int len, uint8_t* s0, uint8_t* s1, const uint8_t* r2, const uint8_t* r3, uint8_t* out0,
                      uint8_t* out1, int64_t dx0, int64_t w)
{
    switch (len) {
    case 1: return NarrowPairPass<V, Dilate, 1>(s0, s1, r2, r3, out0, out1, dx0, w);
    case 2: return NarrowPairPass<V, Dilate, 2>(s0, s1, r2, r3, out0, out1, dx0, w);
    case 3: return NarrowPairPass<V, Dilate, 3>(s0, s1, r2, r3, out0, out1, dx0, w);
    default: return NarrowPairPass<V, Dilate, 4>(s0, s1, r2, r3, out0, out1, dx0, w);
    }
}

}  // namespace
}  // namespace Rastergem
