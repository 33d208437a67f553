// The SIMD row-blend objects of the overlay engine: one virtual operation per
// simple blend rule, each combining a top row into a bottom row in place. Every
// operation tests its instruction-set bit first: clear, it stores 71 in `error`,
// writes nothing and returns false.
#pragma once

#include <cstdint>

namespace Rastergem {

class CRGSIMDLogicalBufBlend {
public:
    virtual ~CRGSIMDLogicalBufBlend();
    virtual bool AndBuf(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool OrBuf(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool XorBuf(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool NandBuf(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool NorBuf(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool XnorBuf(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool MaxBufFloat(float* d, const float* s, uint32_t n, double o) = 0;
    virtual bool MaxBuf8(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool MinBufFloat(float* d, const float* s, uint32_t n, double o) = 0;
    virtual bool MinBuf8(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool AddBufFloat(float* d, const float* s, uint32_t n, double o) = 0;
    virtual bool AddBuf8(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool SubBufFloat(float* d, const float* s, uint32_t n, double o) = 0;
    virtual bool SubBuf8(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool RevSubBufFloat(float* d, const float* s, uint32_t n, double o) = 0;
    virtual bool RevSubBuf8(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool DiffBufFloat(float* d, const float* s, uint32_t n, double o) = 0;
    virtual bool DiffBuf8(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool ScreenBuf8(uint8_t* d, const uint8_t* s, uint32_t n) = 0;
    virtual bool MixBufFloat(float* d, const float* s, uint32_t n, double o) = 0;
    virtual bool MixBuf8(uint8_t* d, const uint8_t* s, uint32_t n, double o) = 0;

    uint32_t error = 0;

protected:
    // False after storing 71 when the feature (the SIMD word's feature index) is absent.
    bool Need(uint32_t feature);
};

// 128-bit operations: SSE2, difference SSE3. Null when it cannot be allocated.
CRGSIMDLogicalBufBlend* NewRowBlendSSE();
// 256-bit operations: AVX2 for bytes, AVX for floats. Null when it cannot be allocated.
CRGSIMDLogicalBufBlend* NewRowBlendAVX();

// kind 0: 8-bit samples, kind 2: float samples.
bool IsSSEBlendUsable(uint32_t mode, double opacity, int32_t kind);
bool IsAVXBlendUsable(uint32_t mode, double opacity, int32_t kind);

// The per-element rules both objects follow, for the remainders and the tests.
namespace rowrule {
inline uint8_t Screen(uint32_t d, uint32_t s) { return uint8_t(255 - (((255 - s) * (255 - d)) >> 8)); }
// The 8-bit mix's weight of the source, 0..255, for an opacity strictly inside (0, 1).
inline uint32_t MixWeight(double o) { return uint32_t(256.0 * o); }
inline uint8_t Mix(uint32_t d, uint32_t s, uint32_t w) { return uint8_t((s * w + d * (256 - w)) >> 8); }
// The float remainder's mix, in double.
inline float MixD(float d, float r, double o) { return float((1.0 - o) * double(d) + double(r) * o); }
}  // namespace rowrule

}  // namespace Rastergem
