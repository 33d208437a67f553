// The row operations of the row-blend objects written once over a vector type:
// row_blend_sse.cpp and row_blend_avx*.cpp include this with their own target
// flags and vector traits (byte vector B, float vector F, widths kBytes, kFloats).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "compositing/row_blend.h"

namespace Rastergem {
namespace rowblend {

// Four byte vectors per step, then the remainder byte by byte.
template <class X, class Op, class Tail>
inline void Bytes4(uint8_t* d, const uint8_t* s, uint32_t n, Op op, Tail tail)
{
    // A step is 128 bytes with 32-byte vectors and 64 with 16-byte ones: a row of 200 bytes takes
    // one step and 72 tail bytes in the first case, three steps and 8 tail bytes in the second.
    constexpr uint32_t kB = X::kBytes, kStep = 4 * kB;
    uint32_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        typename X::B v[4];
        // All four results are computed before the first store, so within a step no load sees a
        // byte that the same step has written, even if the rows overlap.
        for (uint32_t k = 0; k < 4; ++k) v[k] = op(X::Load(d + i + k * kB), X::Load(s + i + k * kB));
        for (uint32_t k = 0; k < 4; ++k) X::Store(d + i + k * kB, v[k]);
    }
    // tail must give the same byte as op, or a pixel's result would depend on its position in the
    // row.
    for (; i < n; ++i) d[i] = tail(d[i], s[i]);
}

// The bitwise rules: four vectors per step, then whole 32-bit words, then bytes.
template <class X, class Op, class Word>
inline void Bits4(uint8_t* d, const uint8_t* s, uint32_t n, Op op, Word word)
{
    constexpr uint32_t kStep = 4 * X::kBytes;
    uint32_t i = 0;
    for (; i + kStep <= n; i += kStep) {
        typename X::B v[4];
        for (uint32_t k = 0; k < 4; ++k) v[k] = op(X::Load(d + i + k * X::kBytes), X::Load(s + i + k * X::kBytes));
        for (uint32_t k = 0; k < 4; ++k) X::Store(d + i + k * X::kBytes, v[k]);
    }
    // A row of 135 bytes with 32-byte vectors takes one step of 128, one word and three single
    // bytes. memcpy keeps the word access valid at any alignment.
    for (; i + 4 <= n; i += 4) {
        uint32_t a, b;
        std::memcpy(&a, d + i, 4);
        std::memcpy(&b, s + i, 4);
        a = word(a, b);
        std::memcpy(d + i, &a, 4);
    }
    // The bytes widen to 32 bits, so a complementing rule sets the upper 24 bits and the cast
    // drops them: ~(0xF0 & 0x3C) is 0xFFFFFFCF and 0xCF is stored.
    for (; i < n; ++i) d[i] = uint8_t(word(d[i], s[i]));
}

// A float rule r(d, s) with the opacity mix: blocks in float with o and 1 - o
// narrowed once, the remainder in double.
template <class X, class VOp, class SOp>
inline void Floats(float* d, const float* s, uint32_t n, double o, VOp vop, SOp sop)
{
    constexpr uint32_t kF = X::kFloats;
    uint32_t i = 0;
    // Full opacity stores the rule's result directly. The mix would add d x 0, which is NaN for an
    // infinite d, so a minimum of infinity and 3 would come out as NaN instead of 3.
    if (o == 1.0) {
        for (; i + kF <= n; i += kF) X::StoreF(d + i, vop(X::LoadF(d + i), X::LoadF(s + i)));
        for (; i < n; ++i) d[i] = sop(d[i], s[i]);
        return;
    }
    // The subtraction is done in double and then narrowed. o is used as given, so callers should
    // keep it within 0..1.
    const typename X::F vo = X::SetF(float(o)), vr = X::SetF(float(1.0 - o));
    for (; i + kF <= n; i += kF) {
        // The old d is needed twice, as the rule's operand and as the part that shows through.
        const typename X::F dv = X::LoadF(d + i);
        X::StoreF(d + i, X::AddF(X::MulF(vop(dv, X::LoadF(s + i)), vo), X::MulF(dv, vr)));
    }
    for (; i < n; ++i) d[i] = rowrule::MixD(d[i], sop(d[i], s[i]), o);
}

// Implements the row interface in place: d is both the first operand and the result, s is read.
// Each method first asks Need for its feature and returns false with d untouched if that fails;
// otherwise it handles the whole row and returns true. The lambdas come in pairs, a vector form
// and a scalar form of one rule, and a change to one has to be made in the other.
template <class X>
class Object final : public CRGSIMDLogicalBufBlend {
    using B = typename X::B;
    using F = typename X::F;
    // DiffBuf8 does not use kByteBit but tests X::kDiffFeature, which may be a different number.
    static constexpr uint32_t kByteBit = X::kByteFeature, kFloatBit = X::kFloatFeature;

public:
    bool AndBuf(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        // The scalar lambda serves both the 32-bit words and the last bytes, which works because a
        // bitwise rule has no carry between bytes.
        Bits4<X>(d, s, n, [](B a, B b) { return X::And(a, b); }, [](uint32_t a, uint32_t b) { return a & b; });
        return true;
    }
    bool OrBuf(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        Bits4<X>(d, s, n, [](B a, B b) { return X::Or(a, b); }, [](uint32_t a, uint32_t b) { return a | b; });
        return true;
    }
    bool XorBuf(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        Bits4<X>(d, s, n, [](B a, B b) { return X::Xor(a, b); }, [](uint32_t a, uint32_t b) { return a ^ b; });
        return true;
    }
    bool NandBuf(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        Bits4<X>(d, s, n, [](B a, B b) { return X::Not(X::And(a, b)); },
                 [](uint32_t a, uint32_t b) { return ~(a & b); });
        return true;
    }
    bool NorBuf(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        Bits4<X>(d, s, n, [](B a, B b) { return X::Not(X::Or(a, b)); },
                 [](uint32_t a, uint32_t b) { return ~(a | b); });
        return true;
    }
    bool XnorBuf(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        Bits4<X>(d, s, n, [](B a, B b) { return X::Not(X::Xor(a, b)); },
                 [](uint32_t a, uint32_t b) { return ~(a ^ b); });
        return true;
    }
    bool MaxBuf8(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        // The comparison is unsigned: 200 beats 100, though as a signed byte it would be -56.
        Bytes4<X>(d, s, n, [](B a, B b) { return X::Max8(a, b); },
                  [](uint8_t a, uint8_t b) { return a > b ? a : b; });
        return true;
    }
    bool MinBuf8(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        Bytes4<X>(d, s, n, [](B a, B b) { return X::Min8(a, b); },
                  [](uint8_t a, uint8_t b) { return a < b ? a : b; });
        return true;
    }
    bool AddBuf8(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        // The scalar sum is an int, so 200 + 100 is seen as 300 and becomes 255 instead of
        // wrapping to 44.
        Bytes4<X>(d, s, n, [](B a, B b) { return X::AddSat8(a, b); },
                  [](uint8_t a, uint8_t b) { return uint8_t(a + b > 255 ? 255 : a + b); });
        return true;
    }
    bool SubBuf8(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        // d - s with a floor of 0: 50 - 80 gives 0.
        Bytes4<X>(d, s, n, [](B a, B b) { return X::SubSat8(a, b); },
                  [](uint8_t a, uint8_t b) { return uint8_t(a > b ? a - b : 0); });
        return true;
    }
    bool RevSubBuf8(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        // The operands are swapped to give s - d, again with a floor of 0.
        Bytes4<X>(d, s, n, [](B a, B b) { return X::SubSat8(b, a); },
                  [](uint8_t a, uint8_t b) { return uint8_t(b > a ? b - a : 0); });
        return true;
    }
    bool DiffBuf8(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(X::kDiffFeature)) return false;
        // The smaller byte is taken from the larger, so the wrapping subtraction never borrows: 30
        // and 200 give 170 in either order.
        Bytes4<X>(d, s, n, [](B a, B b) { return X::Sub8(X::Max8(a, b), X::Min8(a, b)); },
                  [](uint8_t a, uint8_t b) { return uint8_t(a > b ? a - b : b - a); });
        return true;
    }
    bool ScreenBuf8(uint8_t* d, const uint8_t* s, uint32_t n) override
    {
        if (!Need(kByteBit)) return false;
        const B ones = X::Ones();
        uint32_t i = 0;
        for (; i + X::kBytes <= n; i += X::kBytes) {
            const B id = X::Xor(X::Load(d + i), ones), is = X::Xor(X::Load(s + i), ones);  // 255 - d, 255 - s
            // The largest product, 255 x 255 = 65025, fits an unsigned 16-bit lane. For d = 100
            // and s = 200 it is 155 x 55 = 8525, shifted to 33, and the final inversion gives 222.
            const B lo = X::Shr16(X::Mul16(X::WidenLo(id), X::WidenLo(is)), 8);
            const B hi = X::Shr16(X::Mul16(X::WidenHi(id), X::WidenHi(is)), 8);
            X::Store(d + i, X::Xor(X::Pack16(lo, hi), ones));
        }
        for (; i < n; ++i) d[i] = rowrule::Screen(d[i], s[i]);
        return true;
    }
    bool MixBuf8(uint8_t* d, const uint8_t* s, uint32_t n, double o) override
    {
        if (!Need(kByteBit)) return false;
        // Clamping comes first because the weights below are stored in unsigned 16-bit lanes and
        // must stay within 0..256.
        o = o >= 0.0 ? (o <= 1.0 ? o : 1.0) : 0.0;  // NaN counts as 0
        if (o == 1.0) {
            // memmove rather than memcpy, so overlapping rows are copied correctly.
            std::memmove(d, s, n);
            return true;
        }
        if (o == 0.0) return true;
        const uint32_t w = rowrule::MixWeight(o);
        // The two weights add up to 256, so with w in 0..256 the weighted sum is at most 255 x 256
        // = 65280 and cannot overflow its lane. With w = 64, s = 200 and d = 100 it is 12800 +
        // 19200 = 32000, shifted to 125.
        const B vw = X::Set16(uint16_t(w)), vr = X::Set16(uint16_t(256 - w));
        uint32_t i = 0;
        for (; i + X::kBytes <= n; i += X::kBytes) {
            const B dv = X::Load(d + i), sv = X::Load(s + i);
            const B lo = X::Shr16(X::AddSat16(X::Mul16(X::WidenLo(sv), vw), X::Mul16(X::WidenLo(dv), vr)), 8);
            const B hi = X::Shr16(X::AddSat16(X::Mul16(X::WidenHi(sv), vw), X::Mul16(X::WidenHi(dv), vr)), 8);
            X::Store(d + i, X::Pack16(lo, hi));
        }
        for (; i < n; ++i) d[i] = rowrule::Mix(d[i], s[i], w);
        return true;
    }

    bool MaxBufFloat(float* d, const float* s, uint32_t n, double o) override
    {
        if (!Need(kFloatBit)) return false;
        // MaxF gets s first because the instruction returns its second operand on a tie or a NaN.
        // That matches the scalar b > a ? b : a, which keeps d in those cases.
        Floats<X>(d, s, n, o, [](F a, F b) { return X::MaxF(b, a); }, [](float a, float b) { return b > a ? b : a; });
        return true;
    }
    bool MinBufFloat(float* d, const float* s, uint32_t n, double o) override
    {
        if (!Need(kFloatBit)) return false;
        // The same operand order as in MaxBufFloat, for the same reason: d stays on a tie or a
        // NaN.
        Floats<X>(d, s, n, o, [](F a, F b) { return X::MinF(b, a); }, [](float a, float b) { return b < a ? b : a; });
        return true;
    }
    bool AddBufFloat(float* d, const float* s, uint32_t n, double o) override
    {
        if (!Need(kFloatBit)) return false;
        Floats<X>(d, s, n, o, [](F a, F b) { return X::AddF(a, b); }, [](float a, float b) { return a + b; });
        return true;
    }
    bool SubBufFloat(float* d, const float* s, uint32_t n, double o) override
    {
        if (!Need(kFloatBit)) return false;
        // Floats are not clamped: 0.25 - 0.5 stays -0.25, where SubBuf8 would stop at 0.
        Floats<X>(d, s, n, o, [](F a, F b) { return X::SubF(a, b); }, [](float a, float b) { return a - b; });
        return true;
    }
    bool RevSubBufFloat(float* d, const float* s, uint32_t n, double o) override
    {
        if (!Need(kFloatBit)) return false;
        Floats<X>(d, s, n, o, [](F a, F b) { return X::SubF(b, a); }, [](float a, float b) { return b - a; });
        return true;
    }
    bool DiffBufFloat(float* d, const float* s, uint32_t n, double o) override
    {
        if (!Need(kFloatBit)) return false;
        Floats<X>(d, s, n, o, [](F a, F b) { return X::AbsF(X::SubF(b, a)); },
                  [](float a, float b) { return std::fabs(b - a); });
        return true;
    }
    bool MixBufFloat(float* d, const float* s, uint32_t n, double o) override
    {
        if (!Need(kFloatBit)) return false;
        // The two end values are handled apart so that the unused row cannot leak in: an infinite
        // or NaN sample times 0 is NaN.
        if (o == 1.0) {
            std::memmove(d, s, size_t(n) * sizeof(float));
            return true;
        }
        if (o == 0.0) return true;
        const F vo = X::SetF(float(o)), vr = X::SetF(float(1.0 - o));
        uint32_t i = 0;
        for (; i + X::kFloats <= n; i += X::kFloats)
            X::StoreF(d + i, X::AddF(X::MulF(X::LoadF(s + i), vo), X::MulF(X::LoadF(d + i), vr)));
        for (; i < n; ++i) d[i] = rowrule::MixD(d[i], s[i], o);
        return true;
    }
};

}  // namespace rowblend
}  // namespace Rastergem
