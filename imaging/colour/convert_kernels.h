// The vector forms of the per-pixel colour converters, as a table of kernels per
// instruction set. Each kernel works on a block of pixels: interleaved samples on
// one side, three planes of doubles (one per channel, up to kColourBlock values,
// read in whole vectors) on the other. Every value goes through the same
// operations in the same order as the converter's own code, so each gives the
// same values bit for bit; the vectors only put pixels side by side.
#pragma once

#include <cstdint>

namespace Rastergem::CRGColorConversion {

constexpr uint32_t kColourBlock = 256;  // pixels per block, a multiple of every vector width

struct ColourRowKernels {
    // Bytes (channel step ic) to H, S, V with V in byte units / to H, S, L of the fractions.
    void (*hsvFromBytes)(const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2);
    void (*hslFromBytes)(const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2);
    // H, S, V / H, S, L planes to bytes (+0.05, clamped, truncated).
    void (*hsvToBytes)(const double* p0, const double* p1, const double* p2, uint32_t n, uint8_t* d, uint32_t oc);
    void (*hslToBytes)(const double* p0, const double* p1, const double* p2, uint32_t n, uint8_t* d, uint32_t oc);
    // JPEG YCC from bytes, and back to clamped, truncated bytes.
    void (*yccFromBytes)(const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2);
    void (*yccToBytes)(const double* p0, const double* p1, const double* p2, uint32_t n, uint8_t* d, uint32_t oc);
    // Linear values from a table per sample value, through the matrix, clamped to 0..1.
    void (*xyzFromBytes)(const uint8_t* s, uint32_t ic, uint32_t n, const double* linear, const double* m,
                         double* p0, double* p1, double* p2);
    void (*xyzFromWords)(const uint16_t* s, uint32_t ic, uint32_t n, const double* linear, const double* m,
                         double* p0, double* p1, double* p2);
    // XYZ through the matrix to the encoded byte, from a byte table's octave pairs
    // (see EncodedByteTable::OctavePairs).
    void (*xyzToBytes)(const double* p0, const double* p1, const double* p2, uint32_t n, const double* m,
                       const double* pairs, uint8_t* d, uint32_t oc);
    // Without a curve: the matrix's values to bytes, trunc(clamp(v, 0, 1) x 255) (NaN
    // gives 0, as the byte table).
    void (*xyzToLinearBytes)(const double* p0, const double* p1, const double* p2, uint32_t n, const double* m,
                             uint8_t* d, uint32_t oc);
    // In place on the planes: Lab / Luv to XYZ and back for the white point (un, vn: its
    // u' and v'). The cube roots are the converters' own (CubeRoot), bit for bit.
    void (*labToXyz)(double* p0, double* p1, double* p2, uint32_t n, const double* white);
    void (*xyzToLab)(double* p0, double* p1, double* p2, uint32_t n, const double* white);
    void (*luvToXyz)(double* p0, double* p1, double* p2, uint32_t n, const double* white, double un, double vn);
    void (*xyzToLuv)(double* p0, double* p1, double* p2, uint32_t n, const double* white, double un, double vn);
    // Interleaved float / double samples (channel step ic, oc) to the planes and back.
    void (*planesFromFloats)(const float* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2);
    void (*planesFromDoubles)(const double* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2);
    void (*floatsFromPlanes)(const double* p0, const double* p1, const double* p2, uint32_t n, float* d, uint32_t oc);
    void (*doublesFromPlanes)(const double* p0, const double* p1, const double* p2, uint32_t n, double* d, uint32_t oc);
    // The same by stores that pass the caches by, for outputs far larger than them (no
    // reads of the lines first, no eviction of the input); fence() orders them before
    // the band is reported done.
    void (*floatsFromPlanesStreamed)(const double* p0, const double* p1, const double* p2, uint32_t n, float* d,
                                     uint32_t oc);
    void (*doublesFromPlanesStreamed)(const double* p0, const double* p1, const double* p2, uint32_t n, double* d,
                                      uint32_t oc);
    void (*fence)();
    // As hsvToBytes / hslToBytes from interleaved floats (channel step ic). The bytes are
    // the converters' too, but by another way: float lanes where a bound on their error
    // proves the byte, the double lanes elsewhere (see FloatRowsToBytes).
    void (*hsvFloatsToBytes)(const float* s, uint32_t ic, uint32_t n, uint8_t* d, uint32_t oc);
    void (*hslFloatsToBytes)(const float* s, uint32_t ic, uint32_t n, uint8_t* d, uint32_t oc);
    // As hsvFromBytes / hslFromBytes narrowed to interleaved floats (channel step oc).
    void (*hsvBytesToFloats)(const uint8_t* s, uint32_t ic, uint32_t n, float* d, uint32_t oc);
    void (*hslBytesToFloats)(const uint8_t* s, uint32_t ic, uint32_t n, float* d, uint32_t oc);
};

// Outputs from this size on take the streamed stores.
constexpr uint64_t kStreamedOutputBytes = 32ull << 20;

// The table for this processor from the feature word: AVX2 (with multiply-adds where
// the processor has them, and the 512-bit HSL / HSV kernels where it has the wide
// vectors), else SSE4.1, else none (the converters' own per-pixel code).
const ColourRowKernels* ColourKernelsForCpu();
const ColourRowKernels& ColourKernelsSSE41();
const ColourRowKernels& ColourKernelsAVX2();
const ColourRowKernels& ColourKernelsAVX2Fma();  // the AVX2 table, Lab to XYZ by multiply-adds
// The AVX2 table (or the one with multiply-adds) with the float-reading HSL / HSV
// kernels in 512-bit vectors.
const ColourRowKernels& ColourKernelsWide(bool multiplyAdd);

}  // namespace Rastergem::CRGColorConversion
