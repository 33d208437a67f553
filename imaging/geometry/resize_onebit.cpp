// Resizes of 1-bit images (most significant bit = leftmost pixel): coverage
// reduction and bilinear majority to 1 bit; coverage with exact-factor fast
// paths, bilinear and the filter kernels to 8-bit grey.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "geometry/coverage_rows.h"
#include "geometry/resize.h"

namespace Rastergem {

namespace {
// Resizes packed 1-bit images either to bits or to grey bytes. Reductions weigh the set bits under
// each output pixel, with lanes of eight pixels where doubles allow it and plain bit counts for
// exact factors; the bilinear versions weigh four neighbours. Most paths split the output into row
// bands run as jobs, which share their inputs read-only and write separate rows. The two entry
// points at the end check the arguments first, and the helpers rely on that: sizes are nonzero,
// strides hold a full row, and input and output are different memory.
inline bool Bit(const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
// Changes one bit and keeps the other seven: x = 10 is mask 0x20 in byte 1. As it reads the byte
// back, two jobs must not share one; bands of whole rows see to that.
inline void PutBit(uint8_t* row, uint32_t x, bool on)
{
    const uint8_t m = uint8_t(0x80u >> (x & 7));
    row[x >> 3] = on ? uint8_t(row[x >> 3] | m) : uint8_t(row[x >> 3] & ~m);
}
// Rounds up to whole bytes, so 17 pixels take 3. The 64-bit sum keeps widths near the 32-bit limit
// from wrapping.
inline uint64_t BitRowBytes(uint32_t w) { return (uint64_t(w) + 7) / 8; }

// The caller passes the output row size because it differs: packed bits for one entry point, one
// byte per pixel for the other.
bool OneBitArgsOk(const void* in, uint32_t iw, uint32_t ih, uint32_t is, const void* out, uint32_t ow, uint32_t oh,
                  uint32_t os, uint64_t outRowBytes)
{
    // Same memory is refused on every path: output rows would overwrite rows still to be read.
    return in && out && in != out && iw && ih && ow && oh && BitRowBytes(iw) <= is && outRowBytes <= os;
}

#if FLT_EVAL_METHOD == 0
// The coverage sums of eight neighbouring output pixels side by side. Each
// pixel's sum still adds its terms one by one in ForEach's order (rows, then
// columns); a pixel with fewer columns than the widest gets terms of weight 0,
// which add +0 and leave its sum as it was. Eight independent chains of
// additions instead of one. Only where doubles keep their own precision.
class CoverageLanes {
public:
    // Group size used by both the table layout in Build and the loops in Row, so the two must
    // change together.
    static constexpr uint32_t kLanes = 8;
    // Leaves the lanes unready (the per-pixel loop runs) when a table cannot be had.
    void Build(const geo::CoverageRows& cv, uint32_t iw, uint32_t ow)
    {
        uint32_t widest = 0;
        for (uint32_t x = 0; x < ow; ++x) {
            // Spans are cut to the image width before they are measured, as the fill loop below
            // also leaves out columns past the edge.
            const int64_t b = std::min<int64_t>(cv.end[x], iw);
            if (b > cv.first[x]) widest = std::max<uint32_t>(widest, uint32_t(b - cv.first[x]));
        }
        cols_ = widest;
        // Rounded up to whole groups, because Row reads all eight lanes even in the last one: 13
        // pixels get room for 16.
        const uint64_t padded = (uint64_t(ow) + kLanes - 1) / kLanes * kLanes;
        // With no columns at all, or more than 64 for some pixel, the tables are not built and
        // weight_ stays empty.
        if (widest == 0 || widest > 64) return;
        weight_.reset(geo::NewArray<double>(padded * widest));
        col_.reset(geo::NewArray<uint32_t>(padded * widest));
        // Ready looks at weight_ alone, so it is dropped even when only the other allocation
        // failed.
        if (!weight_ || !col_) return weight_.reset(), void();
        // Interleaved by groups of pixels: [group][column][lane].
        for (uint64_t x = 0; x < padded; ++x)
            for (uint32_t j = 0; j < widest; ++j) {
                // With widest = 3, pixel 10 and j = 2 land at (1 * 3 + 2) * 8 + 2 = 42. The eight
                // lanes of one column lie side by side, in the order Row reads them.
                const uint64_t at = (x / kLanes * widest + j) * kLanes + x % kLanes;
                // Unused slots point at column 0, which every row has, so Row can read them
                // without a test and add nothing.
                weight_[at] = 0, col_[at] = 0;
                if (x >= ow) continue;
                const int32_t a = cv.first[x], b = cv.end[x];
                const int64_t col = int64_t(a) + j;
                if (col >= b || col >= int64_t(iw)) continue;
                // A span of one column is both first and last, so it is tested first and takes lw.
                // Otherwise the edge columns take fw and lw, and those between count in full.
                weight_[at] = (b - a == 1) ? cv.lw[x] : col == a ? cv.fw[x] : col == b - 1 ? cv.lw[x] : 1.0;
                col_[at] = uint32_t(col);
            }
    }
    bool Ready() const { return bool(weight_); }
    // Calls put(x, 255 * sum / norm) for every output pixel of one row.
    template <class Put>
    void Row(const uint8_t* in, uint32_t is, uint32_t ih, int32_t f0, int32_t count, const geo::CoverageRows& cv,
             uint32_t ow, double V, Put&& put) const
    {
        for (uint32_t x0 = 0; x0 < ow; x0 += kLanes) {
            double sum[kLanes] = {};
            // The start of this group in both tables; the same offset serves weights and columns.
            const double* wg = weight_.get() + uint64_t(x0 / kLanes) * cols_ * kLanes;
            const uint32_t* cg = col_.get() + uint64_t(x0 / kLanes) * cols_ * kLanes;
            for (int32_t k = 0; k < count; ++k) {
                const int64_t r = int64_t(f0) + k;
                // Source rows only rise within the loop, so the first one past the image ends it.
                if (r >= int64_t(ih)) break;
                const uint8_t* row = in + size_t(r) * is;
                const double wk = cv.w[size_t(k)];
                for (uint32_t j = 0; j < cols_; ++j)
                    for (uint32_t l = 0; l < kLanes; ++l) {
                        const uint32_t col = cg[j * kLanes + l];
                        const double bit = double((row[col >> 3] >> (7 - (col & 7))) & 1);
                        sum[l] += (wk * wg[j * kLanes + l]) * bit;
                    }
            }
            // The padding lanes were summed but are not handed on: with 13 pixels the second group
            // reports 5.
            const uint32_t n = std::min<uint32_t>(kLanes, ow - x0);
            for (uint32_t l = 0; l < n; ++l) put(x0 + l, 255.0 * sum[l] / cv.Norm(x0 + l, V));
        }
    }

private:
    uint32_t cols_ = 0;
    // Also serves as the ready flag; see Build.
    std::unique_ptr<double[]> weight_;
    std::unique_ptr<uint32_t[]> col_;
};
#endif

// Coverage reduction to bits (grey = false) or to grey bytes, in row bands on
// the pool; each band keeps its own row weights.
bool CoverageReduce(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out, uint32_t ow,
                    uint32_t oh, uint32_t os, bool grey, uint32_t threshold, bool setIsWhite, uint32_t flags)
{
    // Both outputs start from the same value, the weighted share of set bits scaled to 0..255;
    // they part only when it is stored.
    OperationScope scope;
    const bool hasProgress = HasProgressCallback();
    code = RunBandJobs(flags, ow, oh, BandSplit::PulledRows, [&](const JobRect& band) -> uint32_t {
        uint32_t c = 0;
        geo::CoverageRows cv;
        if (!cv.Build(iw, ih, ow, oh)) return kRgOutOfMemory;
#if FLT_EVAL_METHOD == 0
        CoverageLanes lanes;
        lanes.Build(cv, iw, ow);
#endif
        for (uint32_t y = band.top; y < band.bottom; ++y) {
            int32_t f0 = 0;
            double V = 0;
            // Yields how many source rows output row y covers, the first of them in f0, and in V
            // the value that Norm later needs for the divisor.
            const int32_t count = cv.Rows(y, f0, V);
            uint8_t* o = out + size_t(y) * os;
#if FLT_EVAL_METHOD == 0
            if (lanes.Ready()) {
                lanes.Row(in, is, ih, f0, count, cv, ow, V, [&](uint32_t x, double v) {
                    if (grey) {
                        // The sum measures set bits, so it is turned round when a set bit means
                        // black: a quarter of the area set gives 63.75, stored as 191.
                        if (!setIsWhite) v = 255.0 - v;
                        o[x] = geo::StoreTruncClamp<uint8_t>(v);
                    } else {
                        // The fraction is dropped before the comparison, so with threshold 128 a
                        // value of 128.9 leaves the bit clear and 129 sets it.
                        PutBit(o, x, std::trunc(v) > double(threshold));
                    }
                });
                // Progress is counted within the band, from its own first row. When it returns
                // false the band ends early with the code it has.
                if (!geo::Progress(hasProgress, c, y - band.top, band.bottom - band.top)) return c;
                continue;
            }
#endif
            // Runs when the lanes are not ready or not compiled in; it stores its results by the
            // same rules.
            for (uint32_t x = 0; x < ow; ++x) {
                double sum = 0;
                // Every bit adds its weight times 0 or 1 (exact, and the sum plus 0 is
                // the sum): no branch on the picture's bits to mispredict.
                cv.ForEach(x, f0, count, iw, ih, [&](uint32_t r, int32_t col, double wt) {
                    const uint8_t* row = in + size_t(r) * is;
                    sum += wt * double(Bit(row, uint32_t(col)));
                    return true;
                });
                double v = 255.0 * sum / cv.Norm(x, V);
                if (grey) {
                    if (!setIsWhite) v = 255.0 - v;
                    o[x] = geo::StoreTruncClamp<uint8_t>(v);
                } else {
                    PutBit(o, x, std::trunc(v) > double(threshold));
                }
            }
            if (!geo::Progress(hasProgress, c, y - band.top, band.bottom - band.top)) return c;
        }
        return c;
    });
    return code == 0;
}

// Exact-factor reductions to grey: counts of set bits per block.
bool ReduceOneBitToGrayFactor(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                              uint32_t ow, uint32_t oh, uint32_t os, uint32_t flags, uint32_t factor)
{
    const bool white = flags & 1;
    // Factors 2 and 4 must fit both directions, and the multiple asked of the output width makes
    // each source row a whole number of bytes. From 8 on only the width has to match the factor;
    // the height may shrink by any whole number.
    const bool ok = factor <= 4 ? (iw == factor * ow && ih == factor * oh && (factor == 2 ? ow % 4 == 0 : ow % 2 == 0))
                                : (iw == uint64_t(factor) * ow && ih % oh == 0);
    if (!ok) return code = kRgOperationFailed, false;
    const bool hasProgress = HasProgressCallback();
    // Source rows per output row. It can differ from the factor across: 800 x 600 to 100 x 200 has
    // factor 8 and k = 3.
    const uint32_t k = factor <= 4 ? factor : ih / oh;
    // One entry for each possible count in a 4 x 4 block, 0 to 16. It is filled only for factors 2
    // and 4; the larger ones compute their grey directly.
    uint8_t table[17];
    if (factor == 2) {
        // Indexed by set bits when they are black: one of four gives 192. When they are white the
        // table is read backwards, and the same block gives 64.
        static const uint8_t g2[5] = {255, 192, 128, 64, 0};
        for (int n = 0; n <= 4; ++n) table[n] = white ? g2[4 - n] : g2[n];
    } else if (factor == 4) {
        for (int n = 0; n <= 16; ++n) {
            // Sixteen steps of 16 would reach -1 and wrap to 255 as a byte, so the full block is
            // given 0 by hand.
            const uint8_t g = n == 16 ? 0 : uint8_t(255 - 16 * n);
            table[n] = white ? uint8_t(255 - g) : g;
        }
    }
    const uint32_t bytesPer = factor / 8;  // source bytes per output pixel from 8x on
    // Set bits per byte: the counts of the 8x-and-up paths, a row at a time.
    uint8_t ones[256];
    for (int v = 0; v < 256; ++v) ones[v] = uint8_t(__builtin_popcount(unsigned(v)));
    code = RunBandJobs(flags, ow, oh, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
        uint32_t bandCode = 0;
        // Needed only for factors above 4; a null pointer is therefore an error only in that case.
        std::unique_ptr<uint32_t[]> counts(factor > 4 ? geo::NewArray<uint32_t>(ow) : nullptr);
        if (factor > 4 && !counts) return kRgOutOfMemory;
        for (uint32_t y = band.top; y < band.bottom; ++y) {
            uint8_t* o = out + size_t(y) * os;
            // Each output row finds its source rows from y alone, so a band can start anywhere.
            const uint8_t* rows = in + size_t(y) * k * is;
            if (factor > 4) {
                // Counts gather over k source rows and must start again from zero for each output
                // row.
                std::fill(counts.get(), counts.get() + ow, 0u);
                for (uint32_t r = 0; r < k; ++r) {
                    const uint8_t* s = rows + size_t(r) * is;
                    // One byte per pixel is the 8x case; 16x and 32x add two or four neighbouring
                    // bytes.
                    if (bytesPer == 1) {
                        for (uint32_t x = 0; x < ow; ++x) counts[x] += ones[s[x]];
                    } else {
                        for (uint32_t x = 0; x < ow; ++x)
                            for (uint32_t b = 0; b < bytesPer; ++b) counts[x] += ones[s[size_t(x) * bytesPer + b]];
                    }
                }
                for (uint32_t x = 0; x < ow; ++x) {
                    // The divisor is the number of source pixels in a block. With 8 x 8 blocks and
                    // 16 set bits, 255 * 16 / 64 truncates to 63, stored as 63 if set is white and
                    // as 192 if not.
                    const uint32_t v = (255u * counts[x]) / (uint32_t(factor) * k);
                    o[x] = white ? uint8_t(v) : uint8_t(255 - v);
                }
                if (!geo::Progress(hasProgress, bandCode, y - band.top, band.bottom - band.top)) return bandCode;
                continue;
            }
            for (uint32_t x = 0; x < ow; ++x) {
                uint32_t c = 0;
                // The block's leftmost bit; each of the k rows then adds `factor` bits from there.
                const uint32_t bit0 = x * factor;
                for (uint32_t r = 0; r < k; ++r)
                    for (uint32_t b = 0; b < factor; ++b) c += Bit(rows + size_t(r) * is, bit0 + b);
                o[x] = table[c];
            }
            if (!geo::Progress(hasProgress, bandCode, y - band.top, band.bottom - band.top)) return bandCode;
        }
        return bandCode;
    });
    return code == 0;
}

// Reducing steps by the plain ratio. Enlarging takes a little less so that the end overshoots
// less: 8 to 16 gives 0.46875, and the last position is 7.03125.
inline double OneBitStep(uint32_t nIn, uint32_t nOut)
{
    const double s = double(nIn) / double(nOut);
    return nIn < nOut ? (double(nIn) - s) / double(nOut) : s;
}

// Bilinear to bits: majority of the four neighbours weighted in 1/256.
uint32_t BilinearOneBitBand(const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out, uint32_t ow,
                            uint32_t oh, uint32_t os, const JobRect& band, const uint32_t* frac, const uint32_t* index)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    // Two source rows unpacked to one byte per pixel, and one output row that stays unpacked until
    // it is complete.
    std::unique_ptr<uint8_t[]> A(geo::NewArray<uint8_t>(iw)), B(geo::NewArray<uint8_t>(iw)),
        row(geo::NewArray<uint8_t>(ow));
    if (!A || !B || !row) return kRgOutOfMemory;
    const double ys = OneBitStep(ih, oh);
    auto unpack = [&](uint8_t* dst, uint32_t r) {
        const uint8_t* s = in + size_t(r) * is;
        for (uint32_t x = 0; x < iw; ++x) dst[x] = Bit(s, x);
    };
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const double p = y * ys;
        const uint32_t iy = uint32_t(p);
        const double f = p - iy;
        // Row weights in 1/256, each truncated by itself, so they may add up to 255: a fraction of
        // 0.3 gives 76 and 179.
        const uint64_t fy = uint64_t(f * 256), gy = uint64_t((1 - f) * 256);
        unpack(A.get(), std::min(iy, ih - 1));
        // The increment is done in 64 bits and then held at the last row, so the bottom edge
        // blends that row with itself.
        unpack(B.get(), std::min(uint64_t(iy) + 1, uint64_t(ih - 1)) & 0xFFFFFFFFu);
        for (uint32_t x = 0; x < ow; ++x) {
            const uint64_t fx = frac[x];
            const uint32_t i0 = std::min(index[x], iw - 1);
            const uint32_t i1 = uint32_t(std::min(uint64_t(index[x]) + 1, uint64_t(iw - 1)));
            const uint32_t n = A[i0] + A[i1] + B[i0] + B[i1];
            // Four equal neighbours decide the pixel without any weighing, which also spares flat
            // areas the multiplications.
            if (n == 0 || n == 4) {
                row[x] = n == 4;
                continue;
            }
            // Weights total at most 65536, and the bit is set only above half of that. With all
            // fractions at 128 each neighbour counts 16384: two set ones reach exactly 32768 and
            // give 0, three give 1.
            const uint64_t s = A[i0] * (256 - fx) * gy + A[i1] * fx * gy + B[i0] * (256 - fx) * fy + B[i1] * fx * fy;
            row[x] = s > 32768;
        }
        // Packed with the bits past the last pixel cleared.
        uint8_t* o = out + size_t(y) * os;
        // Whole bytes are written without reading the old ones, so the output need not be cleared
        // beforehand.
        const uint64_t nb = BitRowBytes(ow);
        for (uint64_t b = 0; b < nb; ++b) {
            uint8_t v = 0;
            for (uint32_t k = 0; k < 8; ++k) {
                const uint64_t x = b * 8 + k;
                if (x < ow && row[x]) v = uint8_t(v | (0x80u >> k));
            }
            o[b] = v;
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return 0;
}

// Works out the column positions once; all bands then read the same two tables.
bool BilinearOneBit(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                    uint32_t ow, uint32_t oh, uint32_t os, uint32_t flags)
{
    if (static_cast<const void*>(in) == static_cast<const void*>(out)) return code = kRgBadParameter, false;
    OperationScope scope;
    std::unique_ptr<uint32_t[]> frac(geo::NewArray<uint32_t>(ow)), index(geo::NewArray<uint32_t>(ow));
    if (!frac || !index) return code = kRgBadParameter, false;
    const double step = OneBitStep(iw, ow);
    for (uint32_t x = 0; x < ow; ++x) {
        const double pos = x * step;
        index[x] = uint32_t(pos);
        // Truncated to 0..255, so 256 - fx is never 0: position 2.75 gives index 2 and fraction
        // 192.
        frac[x] = uint32_t((pos - index[x]) * 256);
    }
    code = RunBandJobs(flags, ow, oh, BandSplit::Rows, [&](const JobRect& b) {
        return BilinearOneBitBand(in, iw, ih, is, out, ow, oh, os, b, frac.get(), index.get());
    });
    return code == 0;
}

// Blends in doubles and goes through all rows in one loop, without splitting into bands.
bool BilinearOneBitToGray(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                          uint32_t ow, uint32_t oh, uint32_t os, uint32_t flags)
{
    if (static_cast<const void*>(in) == static_cast<const void*>(out)) return code = kRgBadParameter, false;
    OperationScope scope;
    const bool hasProgress = HasProgressCallback();
    // The grey values of a set and a clear bit; flags bit 0 makes set bits white, and without it
    // they are black.
    const double on = (flags & 1) ? 255.0 : 0.0, off = 255.0 - on;
    const double xs = OneBitStep(iw, ow), ys = OneBitStep(ih, oh);
    std::unique_ptr<double[]> fr(geo::NewArray<double>(ow));
    std::unique_ptr<uint32_t[]> index(geo::NewArray<uint32_t>(ow));
    if (!fr || !index) return code = kRgOutOfMemory, false;
    for (uint32_t x = 0; x < ow; ++x) {
        index[x] = uint32_t(x * xs);
        fr[x] = x * xs - std::trunc(x * xs);
    }
    for (uint32_t y = 0; y < oh; ++y) {
        const double p = y * ys;
        const uint32_t iy = uint32_t(p);
        const double fy = p - iy;
        // Both rows are held at the last one, so positions at the lower edge repeat it instead of
        // reading past the image.
        const uint8_t* r0 = in + size_t(std::min(iy, ih - 1)) * is;
        const uint8_t* r1 = in + size_t(std::min(uint64_t(iy) + 1, uint64_t(ih - 1))) * is;
        uint8_t* o = out + size_t(y) * os;
        for (uint32_t x = 0; x < ow; ++x) {
            const uint32_t c0 = std::min(index[x], iw - 1);
            const uint32_t c1 = uint32_t(std::min(uint64_t(index[x]) + 1, uint64_t(iw - 1)));
            auto v = [&](const uint8_t* r, uint32_t c) { return Bit(r, c) ? on : off; };
            const double fx = fr[x];
            // The weights add up to 1, so the result stays between the two greys. A white and a
            // black neighbour at fx = 0.5 and fy = 0 give 127.5, stored as 127.
            const double s = v(r0, c0) * (1 - fx) * (1 - fy) + v(r0, c1) * fx * (1 - fy) + v(r1, c0) * (1 - fx) * fy +
                             v(r1, c1) * fx * fy;
            o[x] = geo::StoreTruncClamp<uint8_t>(s);
        }
        if (!geo::Progress(hasProgress, code, y, oh)) return false;
    }
    return true;
}
}  // namespace

// Returns 1 on success and 0 with the reason in `code`. The threshold matters for method 14 only,
// since the bilinear path has its fixed majority.
int32_t ResizeImage1Impl(uint32_t* code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                         uint32_t ow, uint32_t oh, uint32_t os, uint32_t threshold, uint32_t method, uint32_t flags)
{
    // Method 14 is refused if either direction would grow, while 16 takes any size.
    if ((method != 14 && method != 16) || !OneBitArgsOk(in, iw, ih, is, out, ow, oh, os, BitRowBytes(ow)) ||
        (method == 14 && (iw < ow || ih < oh)))
        return *code = kRgBadParameter, 0;
    if (method == 14) return CoverageReduce(*code, in, iw, ih, is, out, ow, oh, os, false, threshold, false, flags);
    return BilinearOneBit(*code, in, iw, ih, is, out, ow, oh, os, flags);
}

// Accepts the filter methods 0 to 13 as well as 14 and 16, and writes one byte per pixel.
int32_t ResizeImage1To8GrayImpl(uint32_t* code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                                uint32_t ow, uint32_t oh, uint32_t os, uint32_t method, uint32_t flags)
{
    if ((method > 14 && method != 16) || !OneBitArgsOk(in, iw, ih, is, out, ow, oh, os, ow))
        return *code = kRgBadParameter, 0;
    if (method <= 13) {
        OperationScope scope;
        CRGFilterResize resampler;
        // One channel in mode 1, which makes the resampler read packed bits and turn them into 0
        // or 255 by flags bit 0.
        const int32_t ok = resampler.Resize(in, iw, ih, out, ow, oh, 1, method, is, os, nullptr, flags, 1);
        *code = resampler.error;
        return ok;
    }
    if (method == 16) return BilinearOneBitToGray(*code, in, iw, ih, is, out, ow, oh, os, flags);
    // Everything from here on is method 14, which can only reduce.
    if (iw < ow || ih < oh) return *code = kRgBadParameter, 0;
    uint32_t factor = 0;
    // The products are formed in 64 bits so that a large output width cannot wrap and match by
    // accident. Halving to a width that is not a multiple of 4 matches none of the factors and
    // goes to CoverageReduce.
    if (iw == 2ull * ow && ih == 2ull * oh && ow % 4 == 0) factor = 2;
    else if (iw == 4ull * ow && ih == 4ull * oh && ow % 2 == 0) factor = 4;
    else if (ih % oh == 0)
        for (uint32_t f : {8u, 16u, 32u})
            if (iw == uint64_t(f) * ow) factor = f;
    // The factor path opens no scope of its own, unlike CoverageReduce, so it is opened here.
    if (factor) {
        OperationScope scope;
        return ReduceOneBitToGrayFactor(*code, in, iw, ih, is, out, ow, oh, os, flags, factor);
    }
    // The threshold of 0 is not used for grey output; flags bit 0 says whether set bits are white.
    return CoverageReduce(*code, in, iw, ih, is, out, ow, oh, os, true, 0, flags & 1, flags);
}

}  // namespace Rastergem
