// The inner loops of the Gaussian blur engine as a table of kernels, one
// table per instruction set; the engine picks one from the feature word.
#pragma once

#include <cstdint>

namespace Rastergem {

// The coefficients of the recursive method's eight-term recursion.
struct DericheCoefs {
    double N0, N1, N2, N3, M1, M2, M3, M4, D1, D2, D3, D4;
    double BN1, BN2, BN3, BN4, BM1, BM2, BM3, BM4;
    bool identity;
};

// The mean of a box of whole-number samples: the sum times k in doubles,
// rounded half up. kf, when not 0, is a float factor that has been checked to
// give the same mean for every sum the box can reach, and is used instead.
// mul16, when not 0, gives the same mean in whole numbers for 8-bit sums:
// ((sum + add16) * mul16) >> 16 with every term within 16 bits (also checked
// for every reachable sum).
struct BoxMean {
    double k;
    float kf;
    uint16_t mul16 = 0, add16 = 0;
};

// Lines the recursive kernels filter side by side: enough independent
// recursions to keep the multipliers busy while each one waits for its
// previous outputs.
inline constexpr uint32_t kDericheLanes = 16;

// The kernels the engine calls, one table per instruction set.
struct GaussKernels {
    // o[x] = taps of fr[x .. x + n - 1] with weights kw, x in [0, count).
    void (*directTaps)(const float* fr, float* o, int64_t count, const float* kw, int64_t n);
    // acc[x] = sum over the nr rows of rows[k][x] * wt[k]; divided by div unless div is 1.
    void (*directColumn)(const float* const* rows, const float* wt, int64_t nr, int64_t w, float div, float* acc);
    // Two rows of sums with the same nr weights: acc0 over rows[0 .. nr - 1],
    // acc1 over rows[1 .. nr].
    void (*directColumn2)(const float* const* rows, const float* wt, int64_t nr, int64_t w, float* acc0, float* acc1);
    // v (float) + offset, clamped to [0, highest] and truncated, for whole-number samples.
    void (*directToInt)(const float* v, int64_t w, double offset, double highest, int32_t* out);
    // fr[x] = row[x * ch] for x < w.
    void (*directLoadU8)(const uint8_t* row, uint64_t ch, int64_t w, float* fr);
    void (*directLoadU16)(const uint16_t* row, uint64_t ch, int64_t w, float* fr);
    // directToInt's values to out[x * ch].
    void (*directStoreU8)(const float* v, int64_t w, double offset, double highest, uint8_t* out, uint64_t ch);
    void (*directStoreU16)(const float* v, int64_t w, double offset, double highest, uint16_t* out, uint64_t ch);
    // The recursive method over kDericheLanes side-by-side lines (see
    // CRGDericheGaussianT); scratch holds 2 x count x kDericheLanes doubles.
    void (*dericheU8)(const DericheCoefs&, const uint8_t* const*, uint64_t, uint32_t, double*, void*);
    void (*dericheU16)(const DericheCoefs&, const uint16_t* const*, uint64_t, uint32_t, double*, void*);
    void (*dericheF32)(const DericheCoefs&, const float* const*, uint64_t, uint32_t, double*, void*);
    void (*dericheF64)(const DericheCoefs&, const double* const*, uint64_t, uint32_t, double*, void*);
    void (*dericheI32)(const DericheCoefs&, const int32_t* const*, uint64_t, uint32_t, double*, void*);
    // The kernels' results as whole numbers: for i < count, the values
    // res[i * kDericheLanes + k] clamped to [lo, hi], NaN as 0, truncated, go
    // to out[i * lineStride + k * laneStep] for the first nk lanes.
    void (*dericheToU8)(const double*, uint32_t, uint8_t*, uint64_t, uint64_t, uint32_t, double, double);
    void (*dericheToU16)(const double*, uint32_t, uint16_t*, uint64_t, uint64_t, uint32_t, double, double);
    void (*dericheToI32)(const double*, uint32_t, int32_t*, uint64_t, uint64_t, uint32_t, double, double);
    // Three-box method, whole-number sums: one line, and a block of columns.
    void (*boxRowU8)(const uint8_t*, uint8_t*, int64_t, int64_t, const BoxMean&, int32_t*);
    void (*boxRowU16)(const uint16_t*, uint16_t*, int64_t, int64_t, const BoxMean&, int32_t*);
    void (*boxColsU8)(const uint8_t*, uint64_t, uint8_t*, uint64_t, int64_t, uint32_t, int64_t, const BoxMean&, int32_t*);
    void (*boxColsU16)(const uint16_t*, uint64_t, uint16_t*, uint64_t, int64_t, uint32_t, int64_t, const BoxMean&,
                       int32_t*);
    // One row of the pass down: acc[x] += add[x] - sub[x], out[x] its mean.
    void (*boxDownU8)(const uint8_t*, const uint8_t*, int32_t*, uint8_t*, int64_t, const BoxMean&);
    void (*boxDownU16)(const uint16_t*, const uint16_t*, int32_t*, uint16_t*, int64_t, const BoxMean&);
    // The same with 16-bit running sums, for 8-bit boxes whose mean has mul16.
    void (*boxDownU8x16)(const uint8_t*, const uint8_t*, uint16_t*, uint8_t*, int64_t, const BoxMean&);
};

// The table for this processor: AVX2 when the feature word has it, with the
// 512-bit 8-bit loads and stores where the processor has those too.
const GaussKernels& GaussKernelsForCpu();
const GaussKernels& GaussKernelsBaseline();
const GaussKernels& GaussKernelsAVX2();
const GaussKernels& GaussKernelsWide();

}  // namespace Rastergem
