// The 256-bit row-blend object: AVX2 for the byte rules, AVX for the float ones.
#include <immintrin.h>

#include <new>

#include "compositing/row_blend_impl.h"

namespace Rastergem {

namespace {
// Maps the row algorithms of row_blend_impl.h onto 256-bit registers, 32 bytes or 8 floats at a
// time. NewRowBlendAVX instantiates rowblend::Object with these stateless traits, and the object's
// methods test the feature numbers at run time before their vector loops start. Loads and stores
// are the unaligned forms, so a row may start at any address.
struct AvxTraits {
    using B = __m256i;
    using F = __m256;
    static constexpr uint32_t kBytes = 32, kFloats = 8;
    static constexpr uint32_t kByteFeature = 9, kFloatFeature = 8, kDiffFeature = 9;  // AVX2, AVX

    static B Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, B v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static B Ones() { return _mm256_set1_epi8(-1); }
    static B And(B a, B b) { return _mm256_and_si256(a, b); }
    static B Or(B a, B b) { return _mm256_or_si256(a, b); }
    static B Xor(B a, B b) { return _mm256_xor_si256(a, b); }
    static B Not(B a) { return _mm256_xor_si256(a, Ones()); }
    static B Max8(B a, B b) { return _mm256_max_epu8(a, b); }
    static B Min8(B a, B b) { return _mm256_min_epu8(a, b); }
    static B AddSat8(B a, B b) { return _mm256_adds_epu8(a, b); }
    static B SubSat8(B a, B b) { return _mm256_subs_epu8(a, b); }
    static B Sub8(B a, B b) { return _mm256_sub_epi8(a, b); }
    // The 256-bit unpacks work inside each 128-bit half: this one takes bytes 0..7 and 16..23,
    // WidenHi the others. Pack16 works by the same halves and so restores the byte order; a
    // widening across the halves would scramble it.
    static B WidenLo(B a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
    static B WidenHi(B a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
    static B Mul16(B a, B b) { return _mm256_mullo_epi16(a, b); }
    static B AddSat16(B a, B b) { return _mm256_adds_epu16(a, b); }
    // The count argument is ignored: the shift is 8 whatever is passed.
    static B Shr16(B a, int) { return _mm256_srli_epi16(a, 8); }
    static B Pack16(B lo, B hi) { return _mm256_packus_epi16(lo, hi); }
    static B Set16(uint16_t v) { return _mm256_set1_epi16(int16_t(v)); }

    static F LoadF(const float* p) { return _mm256_loadu_ps(p); }
    static void StoreF(float* p, F v) { _mm256_storeu_ps(p, v); }
    static F SetF(float v) { return _mm256_set1_ps(v); }
    static F AddF(F a, F b) { return _mm256_add_ps(a, b); }
    static F SubF(F a, F b) { return _mm256_sub_ps(a, b); }
    static F MulF(F a, F b) { return _mm256_mul_ps(a, b); }
    static F MaxF(F a, F b) { return _mm256_max_ps(a, b); }  // a > b ? a : b
    static F MinF(F a, F b) { return _mm256_min_ps(a, b); }  // a < b ? a : b
    // -0.0f has just the sign bit set, and andnot clears that bit.
    static F AbsF(F a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
};
}  // namespace

// Returns null when the allocation fails instead of throwing.
CRGSIMDLogicalBufBlend* NewRowBlendAVX() { return new (std::nothrow) rowblend::Object<AvxTraits>; }

}  // namespace Rastergem
