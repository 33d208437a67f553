// The 128-bit row-blend object: SSE2 throughout, the difference rule SSE3.
#include <emmintrin.h>

#include <new>

#include "compositing/row_blend_impl.h"

namespace Rastergem {

namespace {
// Supplies the 128-bit operations, 16 bytes or 4 floats at a time, from which NewRowBlendSSE
// builds a rowblend::Object. The object's vector loops load both rows through these functions,
// combine them and store back into the destination, with no alignment demanded of either row. The
// traits hold no state.
struct SseTraits {
    using B = __m128i;
    using F = __m128;
    static constexpr uint32_t kBytes = 16, kFloats = 4;
    // The difference rule has its own number, so DiffBuf8 can return false on a processor where
    // the other byte rules run.
    static constexpr uint32_t kByteFeature = 2, kFloatFeature = 2, kDiffFeature = 3;  // SSE2, SSE3

    static B Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, B v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static B Ones() { return _mm_set1_epi8(-1); }
    static B And(B a, B b) { return _mm_and_si128(a, b); }
    static B Or(B a, B b) { return _mm_or_si128(a, b); }
    static B Xor(B a, B b) { return _mm_xor_si128(a, b); }
    static B Not(B a) { return _mm_xor_si128(a, Ones()); }
    static B Max8(B a, B b) { return _mm_max_epu8(a, b); }
    static B Min8(B a, B b) { return _mm_min_epu8(a, b); }
    static B AddSat8(B a, B b) { return _mm_adds_epu8(a, b); }
    static B SubSat8(B a, B b) { return _mm_subs_epu8(a, b); }
    static B Sub8(B a, B b) { return _mm_sub_epi8(a, b); }
    // Interleaving with zero gives unsigned 16-bit lanes: byte 200 stays 200, where sign extension
    // would give -56.
    static B WidenLo(B a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
    static B WidenHi(B a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
    static B Mul16(B a, B b) { return _mm_mullo_epi16(a, b); }
    static B AddSat16(B a, B b) { return _mm_adds_epu16(a, b); }
    static B Shr16(B a, int) { return _mm_srli_epi16(a, 8); }
    // The pack reads its lanes as signed, so one above 32767 would become 0. The row loops shift
    // right by 8 first, which leaves at most 255.
    static B Pack16(B lo, B hi) { return _mm_packus_epi16(lo, hi); }
    static B Set16(uint16_t v) { return _mm_set1_epi16(int16_t(v)); }

    static F LoadF(const float* p) { return _mm_loadu_ps(p); }
    static void StoreF(float* p, F v) { _mm_storeu_ps(p, v); }
    static F SetF(float v) { return _mm_set1_ps(v); }
    static F AddF(F a, F b) { return _mm_add_ps(a, b); }
    static F SubF(F a, F b) { return _mm_sub_ps(a, b); }
    static F MulF(F a, F b) { return _mm_mul_ps(a, b); }
    static F MaxF(F a, F b) { return _mm_max_ps(a, b); }  // a > b ? a : b
    static F MinF(F a, F b) { return _mm_min_ps(a, b); }  // a < b ? a : b
    static F AbsF(F a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
};
}  // namespace

// No feature is tested here; the object's methods do that, and null means the allocation failed.
CRGSIMDLogicalBufBlend* NewRowBlendSSE() { return new (std::nothrow) rowblend::Object<SseTraits>; }

}  // namespace Rastergem
