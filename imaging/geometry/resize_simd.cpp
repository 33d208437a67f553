// Bicubic SIMD driver, its column table and the choice of kernel.
#include "geometry/resize_simd.h"

#include <cmath>

#include "geometry/bicubic_calc.h"

namespace Rastergem {
namespace geo {

namespace {
// Drives SIMD bicubic resizing of 8-bit images and picks the kind of decimation. ResizeBicubicSIMD
// checks the images, builds one column table for the whole output width, then runs the kernel over
// bands of rows that all read that table. The kernel is chosen by channel count and CPU features;
// it calls back into BicubicKernelPrologue for the checks and BicubicRowFor for each output row.
// Columns are therefore worked out once per image, rows as they are reached.
enum : uint32_t { kSse3 = 3, kSsse3 = 4, kSse41 = 5, kAvx2 = 9 };
}

// Leaves the table empty, so it can be called again or on a half-built table. The weights came
// from the aligned nothrow operator new and must go back through the matching delete.
void BicubicColumnTable::Free()
{
    for (auto*& t : tap) {
        delete[] t;
        t = nullptr;
    }
    ::operator delete(weights, std::align_val_t(16), std::nothrow);
    weights = nullptr;
    count = 0;
}

// Any earlier content is released first, so one table can be rebuilt for another size. On failure
// the table is left empty, with count 0.
uint32_t BuildBicubicColumnTable(uint32_t srcWidth, uint32_t outWidth, uint32_t channels, BicubicColumnTable& table)
{
    table.Free();
    if (outWidth == 0) return 1;
    for (auto*& t : table.tap) {
        t = NewArray<uint32_t>(outWidth);
        if (!t) {
            table.Free();
            return 1;
        }
    }
    // The grey kernel reads each quadruple with an aligned load, which faults on an address that
    // is not a multiple of 16.
    table.weights = static_cast<float*>(
        ::operator new(size_t(outWidth) * 4 * sizeof(float), std::align_val_t(16), std::nothrow));
    if (!table.weights) {
        table.Free();
        return 1;
    }
    // Set only once all five arrays exist, because the prologue takes count as the number of
    // usable columns.
    table.count = outWidth;
    const double scale = double(srcWidth) / double(outWidth);
    const double last = double(srcWidth) - 1.0;
    for (uint32_t x = 0; x < outWidth; ++x) {
        double sx = x * scale;
        if (sx > last) sx = last;
        if (sx < 0) sx = 0;
        const int64_t ix = static_cast<int64_t>(sx);
        double w[4];
        CubicWeights(sx - double(ix), w);
        for (int k = 0; k < 4; ++k) table.weights[size_t(x) * 4 + k] = static_cast<float>(w[k]);
        // Taps are ix - 1 to ix + 2, and near the right edge each falls back on the one before, so
        // none passes the last column. With 8 columns enlarged to 16, x = 5 gives sx = 2.5 and
        // taps 1, 2, 3, 4; for 3 channels the stored offsets are 3, 6, 9, 12.
        const double sw = double(srcWidth);
        int64_t t0 = sx < 1 ? 0 : ix - 1;
        int64_t t1 = sx >= sw - 1 ? int64_t(srcWidth) - 1 : ix;
        int64_t t2 = sx >= sw - 2 ? t1 : ix + 1;
        int64_t t3 = sx >= sw - 3 ? t2 : ix + 2;
        table.tap[0][x] = uint32_t(t0 * channels);
        table.tap[1][x] = uint32_t(t1 * channels);
        table.tap[2][x] = uint32_t(t2 * channels);
        table.tap[3][x] = uint32_t(t3 * channels);
    }
    return 0;
}

// Depends only on y and the two heights, so a row gets the same weights in whichever band it
// falls. The fraction is rounded to float before the weights are computed, unlike the column
// fractions. outHeight must not be zero.
BicubicRow BicubicRowFor(uint32_t y, uint32_t srcHeight, uint32_t outHeight)
{
    BicubicRow row;
    const double scale = double(srcHeight) / double(outHeight);
    const double sy = y * scale;
    const int64_t iy = static_cast<int64_t>(sy);
    const float u = static_cast<float>(sy - double(iy));
    double g[4];
    CubicWeights(u, g);
    for (int k = 0; k < 4; ++k) row.g[k] = static_cast<float>(g[k]);
    const double sh = double(srcHeight);
    // With 10 rows enlarged to 20, y = 3 gives sy = 1.5 and rows 0, 1, 2, 3, while y = 19 gives sy
    // = 9.5 and rows 8, 9, 9, 9.
    int64_t r0 = sy < 1 ? 0 : iy - 1;
    int64_t r1 = sy >= sh - 1 ? int64_t(srcHeight) - 1 : iy;
    int64_t r2 = sy >= sh - 2 ? r1 : iy + 1;
    int64_t r3 = sy >= sh - 3 ? r2 : iy + 2;
    row.r[0] = uint32_t(r0);
    row.r[1] = uint32_t(r1);
    row.r[2] = uint32_t(r2);
    row.r[3] = uint32_t(r3);
    return row;
}

int32_t BicubicKernelPrologue(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                              const BicubicColumnTable* table, uint32_t channels, uint32_t feature)
{
    // Source and output must be different buffers, since source rows are still read after output
    // rows are written. The row sizes are multiplied in 64 bits so that a large width cannot wrap
    // and pass the stride test.
    if (!src.ConstPixels() || !out.Pixels() || !table || !src.width || !src.height || !out.width || !out.height ||
        src.channels != channels || out.channels != channels ||
        static_cast<const void*>(src.ConstPixels()) == static_cast<const void*>(out.Pixels()) || table->count < out.width ||
        uint64_t(src.width) * channels > src.stride || uint64_t(out.width) * channels > out.stride) {
        code = kRgBadParameter;
        return 0;
    }
    // Equal strides let one memcpy take all rows, padding included. It ignores bands and needs no
    // SIMD, so it comes before the feature test.
    if (src.width == out.width && src.height == out.height && src.stride == out.stride) {
        std::memcpy(out.Pixels(), src.ConstPixels(), size_t(src.stride) * src.height);
        code = 0;
        return 1;
    }
    if (!HasSimdFeature(feature)) {
        code = kRgNoSimd;
        return 0;
    }
    return -1;
}

// Must agree with ChooseBicubicKernel: a combination accepted here needs a kernel there. Grey has
// only an SSE3 kernel, so AVX2 is not asked about.
bool IsBicubicSIMDAvailable(const CRGImgBufBase<uint8_t>& src)
{
    if (src.channels == 3 || src.channels == 4) return HasSimdFeature(kSse3) || HasSimdFeature(kAvx2);
    if (src.channels == 1) return HasSimdFeature(kSse3);
    return false;
}

static BicubicKernel ChooseBicubicKernel(uint32_t channels)
{
    if (channels == 4) {
        if (HasSimdFeature(kAvx2)) return BicubicResizeRGBAAVX2;
        if (HasSimdFeature(kSse3)) return BicubicResizeRGBASSE3;
    } else if (channels == 3) {
        if (HasSimdFeature(kAvx2)) return BicubicResizeRGBAVX2;
        if (HasSimdFeature(kSse3)) return BicubicResizeRGBSSE3;
    } else if (channels == 1) {
        if (HasSimdFeature(kSse3)) return BicubicResizeGraySSE3;
    }
    return nullptr;
}

int32_t RunBicubicSIMDKernel(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out,
                             const BicubicColumnTable* table, const JobRect* band)
{
    BicubicKernel k = ChooseBicubicKernel(src.channels);
    if (!k) {
        code = kRgBadParameter;
        return 0;
    }
    return k(code, src, out, table, band);
}

int32_t ResizeBicubicSIMD(uint32_t& code, const CRGImgBufBase<uint8_t>& src, CRGImgBufBase<uint8_t>& out, uint32_t flags)
{
    code = 0;
    if (src.channels != out.channels || !src.ConstPixels() || !out.Pixels()) {
        code = kRgBadParameter;
        return 0;
    }
    if (!IsBicubicSIMDAvailable(src)) {
        code = kRgNoSimd;
        return 0;
    }
    BicubicColumnTable table;
    if (BuildBicubicColumnTable(src.width, out.width, src.channels, table)) {
        code = kRgOutOfMemory;
        return 0;
    }
    // Only the same-size copy is made once; bands then resample their rows.
    if (src.width == out.width && src.height == out.height && src.stride == out.stride) {
        // A null band means the whole image; split into bands, each one would repeat the full
        // copy.
        return RunBicubicSIMDKernel(code, src, out, &table, nullptr);
    }
    // The test is on the output width although rows are split.
    code = RunBandJobs(flags, out.width, out.height, BandSplit::Rows, out.width, [&](const JobRect& b) -> uint32_t {
        // Each band has its own code variable, so bands do not write to a shared one while they
        // run.
        uint32_t c = 0;
        RunBicubicSIMDKernel(c, src, out, &table, &b);
        return c;
    });
    return code == 0;
}

// Integer division drops leftover columns and rows: 1003 x 802 to 250 x 200 is a quartering, to
// 501 x 401 a halving. Both axes must shrink by the same factor.
uint32_t SelectDecimateKernel(int32_t inW, int32_t inH, int32_t outW, int32_t outH, uint32_t channels)
{
    if (channels != 1) return 0;
    if (inW / 4 == outW && inH / 4 == outH && IsSimdKernelAvailable(6) && HasSimdFeature(kSse41)) return 2;
    if (inW / 2 == outW && inH / 2 == outH && IsSimdKernelAvailable(5)) return 1;
    return 0;
}

}  // namespace geo
}  // namespace Rastergem
