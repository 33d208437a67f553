// The SIMD resize paths: bicubic column table and kernels, decimation rows.
#pragma once

#include <cstdint>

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

// One 8-bit bilinear output row of 3 or 4 channels over columns [0, vecEnd),
// every tap readable as a whole 4-byte word.
void BilinearRowAVX2(const uint8_t* up, const uint8_t* lo, uint8_t* o, uint32_t vecEnd, uint32_t channels,
                     const double* fxs, const double* gxs, const uint32_t* ls, const uint32_t* rs, double fy);

// 2 x 2 and 4 x 4 truncating block means of one 8-bit row pair / quadruple.
int32_t DecimateRowSSSE3(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t stride);
int32_t DecimateRowSSE41(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t stride);

// Kind of SIMD decimation for these sizes: 0 none, 1 halving, 2 quartering.
uint32_t SelectDecimateKernel(int32_t inW, int32_t inH, int32_t outW, int32_t outH, uint32_t channels);

}  // namespace geo
}  // namespace Rastergem
