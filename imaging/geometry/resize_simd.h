// The SIMD resize paths: bicubic column table and kernels, decimation rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "geometry/geo_common.h"

namespace Rastergem {
namespace geo {

// Per output column: four byte offsets within a source row and the four cubic
// weights (natural signs) as 16-byte-aligned float quadruples.
struct BicubicColumnTable {
    BicubicColumnTable() = default;
    ~BicubicColumnTable() { Free(); }
    BicubicColumnTable(const BicubicColumnTable&) = delete;
    BicubicColumnTable& operator=(const BicubicColumnTable&) = delete;
    void Free();
    uint32_t count = 0;
    uint32_t* tap[4] = {};
    float* weights = nullptr;  // count x 4
};

// 0 on success, 1 when an array cannot be allocated.
uint32_t BuildBicubicColumnTable(uint32_t srcWidth, uint32_t outWidth, uint32_t channels, BicubicColumnTable& table);

// Source rows and float row weights of output row y (shared by every kernel).
struct BicubicRow {
    uint32_t r[4];
    float g[4];
};
BicubicRow BicubicRowFor(uint32_t y, uint32_t srcHeight, uint32_t outHeight);

using BicubicKernel = int32_t (*)(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                                  const BicubicColumnTable* table, const JobRect* band);
int32_t BicubicResizeGraySSE3(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, const JobRect* band);
int32_t BicubicResizeRGBSSE3(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                             const BicubicColumnTable* table, const JobRect* band);
int32_t BicubicResizeRGBASSE3(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, const JobRect* band);
int32_t BicubicResizeRGBAVX2(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                             const BicubicColumnTable* table, const JobRect* band);
int32_t BicubicResizeRGBAAVX2(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, const JobRect* band);

// Checks and same-size copy shared by the kernels: 1 done (copied), 0 failed
// (code set), -1 go on and resample.
int32_t BicubicKernelPrologue(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, uint32_t channels, uint32_t feature);

bool IsBicubicSIMDAvailable(const CRGImgBufBase<uint8_t>& src);
int32_t RunBicubicSIMDKernel(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                             const BicubicColumnTable* table, const JobRect* band);
int32_t ResizeBicubicSIMD(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out, uint32_t flags);

// Sample tables of one 8-bit bilinear call, read by every band: per output
// sample its fraction, complement and left / right tap offsets; per group of
// 16 samples two source offsets and two byte shuffles that spread 16 source
// bytes to the group's taps (kGatherGroup: taps fetched one by one).
constexpr uint32_t kGatherGroup = 0xFFFFFFFFu;
struct BilinearSampleTable {
    uint32_t samples = 0, groups = 0;
    std::unique_ptr<double[]> fx, gx;
    std::unique_ptr<float[]> fxf, gxf;  // fx and gx rounded to floats
    std::unique_ptr<uint32_t[]> left, right;
    std::unique_ptr<uint32_t[]> base;  // 2 per group
    std::unique_ptr<uint8_t[]> mask;   // 32 per group
    // Per group, bit k: sample k's fraction has at most 8 binary digits.
    std::unique_ptr<uint16_t[]> fewDigits;
};
// f x 256 is whole: with taps of 8 bits every product and sum of the float
// and double rows is exact.
inline bool FewBinaryDigits(double f) { return f * 256 == double(int64_t(f * 256)); }
// False when an array cannot be allocated. rowBytes: bytes readable from the
// start of every source row (the last row has only its pixels).
bool BuildBilinearSampleTable(const double* fx, const double* gx, const uint32_t* left, const uint32_t* right,
                              uint32_t width, uint32_t channels, size_t rowBytes, BilinearSampleTable& t);
// The left and right taps of one source row for output samples [s0, s1)
// (s0 a multiple of 16), one double per sample from l[0] and r[0] on.
void ExpandBilinearRowAVX2(const uint8_t* row, const BilinearSampleTable& t, uint32_t s0, uint32_t s1, double* l,
                           double* r);
// Samples [s0, s1) of output row o from the spread taps of its upper and
// lower source rows.
void BilinearSamplesAVX2(const double* ul, const double* ur, const double* ll, const double* lr,
                         const BilinearSampleTable& t, double fy, uint32_t s0, uint32_t s1, uint8_t* o);
// The AVX2 rows again by another way that gives the same bytes: each source
// row's taps blended across (l gx + r fx) once in floats, kept for every output
// row that reads it, and the two blends weighted down in floats; a sample whose
// byte the float error bound leaves open is worked out in doubles: one by one,
// or for groups of 16 with more open samples by the AVX2 double rows, which the
// caller runs on the groups listed in `left` (offsets from s0; the count returned).
// Blends of samples [s0, s1) (s0 a multiple of 16) from blend[0] on.
void BlendBilinearRowAVX2(const uint8_t* row, const BilinearSampleTable& t, uint32_t s0, uint32_t s1, float* blend);
uint32_t BilinearSamplesBlendedAVX2(const float* upper, const float* lower, const uint8_t* upRow, const uint8_t* loRow,
                                    const BilinearSampleTable& t, double fy, uint32_t s0, uint32_t s1, uint8_t* o,
                                    uint32_t* left);

// 2 x 2 and 4 x 4 truncating block means of one 8-bit row pair / quadruple.
int32_t DecimateRowSSSE3(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t stride);
int32_t DecimateRowSSE41(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t stride);

// 2 x 2 truncating block means of 3- or 4-channel pixels: output pixels
// from 0 on, the two source rows r0 and r1 readable for span bytes; the
// number of output pixels done (the caller does the rest).
uint32_t AreaHalfPixelsSSSE3(const uint8_t* r0, const uint8_t* r1, uint8_t* o, uint32_t width, uint32_t channels,
                             size_t span);
// The same by eight output pixels a step (AVX2), the rest by the SSSE3 form.
uint32_t AreaHalfPixelsAVX2(const uint8_t* r0, const uint8_t* r1, uint8_t* o, uint32_t width, uint32_t channels,
                            size_t span);

// Pixels 0, 2, 4 ... of a row of 1, 3 or 4 channels (rowBytes readable) as
// output pixels from 0 on; the number done (the caller does the rest).
uint32_t PickEveryOtherPixelSSSE3(const uint8_t* r, uint8_t* o, uint32_t width, uint32_t channels, size_t rowBytes);

// Kind of SIMD decimation for these sizes: 0 none, 1 halving, 2 quartering.
uint32_t SelectDecimateKernel(int32_t inW, int32_t inH, int32_t outW, int32_t outH, uint32_t channels);

}  // namespace geo
}  // namespace Rastergem
