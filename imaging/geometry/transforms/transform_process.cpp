// Rendering an image through the thread's transform list: nearest, bilinear
// and bicubic sampling of bytes or doubles, in row bands on the pool.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/pool.h"
#include "geometry/bicubic_calc.h"
#include "geometry/geo_common.h"
#include "geometry/transforms/xform.h"

namespace Rastergem {

namespace {

// Renders an image by walking the destination pixels, mapping each one through the transform list
// to a source position and sampling there. TransformProcessImpl checks the arguments and packs
// them into a Pass, which the row bands share without changing it. RunRows handles one band,
// taking the background wherever a mapping fails or a sample lies outside the source. Source
// pixels are read in whatever order the mapping asks for while destination rows are being written,
// so the two buffers must not overlap.
template <class T>
struct Pass {
    const T* src;
    uint32_t width, height, channels;
    uint64_t srcStride;
    T* dst;
    uint64_t dstStride;
    // The low two bits choose the sampling, 4 uses the destination's old content as background and
    // 8 clamps positions to the image.
    uint32_t mode;
    const T* background;
    const std::vector<std::unique_ptr<CRGImgTransform::CXFormer>>* list;

    // Does no range check: a negative index would wrap in the unsigned casts, so callers clamp or
    // test first.
    const T* At(int64_t col, int64_t row) const
    {
        return src + uint64_t(row) * srcStride + uint64_t(col) * channels;
    }
};

// The negated test also sends NaN to 0, and both limits are compared as doubles, so out-of-range
// values never reach the integer cast. For n = 5, -2 gives 0, 3.9 gives 3 and 7 gives 4. n must be
// at least 1.
inline int64_t ClampIndex(double v, uint32_t n)
{
    if (!(v > 0)) return 0;
    if (v >= double(n) - 1) return int64_t(n) - 1;
    return static_cast<int64_t>(v);
}

// Makes a negative position carry the fraction measured from its floor: -0.25 becomes 0.75 and
// -1.25 becomes 1.75.
inline double BicubicCoordinate(double s)
{
    if (s >= 0) return s;
    const double a = std::fabs(s), t = std::trunc(a);
    return t + 1 - (a - t);
}

// Bytes are truncated, not rounded: 200.9 is stored as 200.
template <class T>
T StoreSample(double v)
{
    if constexpr (std::is_same_v<T, uint8_t>) return static_cast<uint8_t>(v);  // the blend of bytes stays in range
    else return static_cast<T>(v);
}

template <class T>
uint32_t RunRows(const Pass<T>& p, const JobRect& band)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const uint32_t ch = p.channels;
    // Value 3 matches none of the branches below, so the destination stays untouched.
    const uint32_t interp = p.mode & 3;
    const bool keep = (p.mode & 4) != 0, clamp = (p.mode & 8) != 0;
    // Local to the band, because with keep set it is rewritten for each pixel.
    std::vector<T> bg(ch);
    if (!keep) std::memcpy(bg.data(), p.background, ch * sizeof(T));
    const double w = p.width, h = p.height;
    T block[16];
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        T* row = p.dst + uint64_t(y) * p.dstStride;
        for (uint32_t x = band.left; x < band.right; ++x) {
            T* out = row + uint64_t(x) * ch;
            double sx = x, sy = y;
            bool failed = !MapThroughList(*p.list, sx, sy);
            // Must run before the clamp, which would turn an infinity into an edge position and
            // let NaN through. The failed flag still forces the background after clamping.
            if (!std::isfinite(sx) || !std::isfinite(sy)) {
                failed = true;
                sx = sy = -1e9;
            }
            if (clamp) {
                sx = sx < 0 ? 0 : (sx > w - 1 ? w - 1 : sx);
                sy = sy < 0 ? 0 : (sy > h - 1 ? h - 1 : sy);
            }
            // Has to be read before out is written, as the blends below use it.
            if (keep) std::memcpy(bg.data(), out, ch * sizeof(T));
            if (interp == 0) {
                if (failed || sx < 0 || sy < 0 || sx > w || sy > h) {
                    std::memcpy(out, bg.data(), ch * sizeof(T));
                } else {
                    // Rounds fractions up but leaves whole positions alone: 2.0 gives 2 and 2.3
                    // gives 3. In a width of 5, 4.3 gives 5 and is clamped to column 4.
                    const T* s = p.At(ClampIndex(std::trunc(sx + 0.9999999999), p.width),
                                      ClampIndex(std::trunc(sy + 0.9999999999), p.height));
                    std::memcpy(out, s, ch * sizeof(T));
                }
            } else if (interp == 1) {
                const double fx = std::floor(sx), fy = std::floor(sy);
                const double dx = sx - fx, dy = sy - fy;
                // Each neighbour is tested by itself, so edges fade into the background. At sx =
                // -0.25 the left column is background with weight 0.25 and column 0 has weight
                // 0.75.
                const bool colIn0 = sx >= 0 && sx < w, colIn1 = sx > -1 && sx < w - 1;
                const bool rowIn0 = sy >= 0 && sy < h, rowIn1 = sy > -1 && sy < h - 1;
                const int64_t c0 = ClampIndex(fx, p.width), c1 = ClampIndex(fx + 1, p.width);
                const int64_t r0 = ClampIndex(fy, p.height), r1 = ClampIndex(fy + 1, p.height);
                const T* p00 = !failed && colIn0 && rowIn0 ? p.At(c0, r0) : bg.data();
                const T* p10 = !failed && colIn1 && rowIn0 ? p.At(c1, r0) : bg.data();
                const T* p11 = !failed && colIn1 && rowIn1 ? p.At(c1, r1) : bg.data();
                const T* p01 = !failed && colIn0 && rowIn1 ? p.At(c0, r1) : bg.data();
                for (uint32_t c = 0; c < ch; ++c) {
                    const double v = p00[c] * (1 - dx) * (1 - dy) + p10[c] * dx * (1 - dy) + p11[c] * dx * dy +
                                     p01[c] * (1 - dx) * dy;
                    out[c] = StoreSample<T>(v);
                }
            } else if (interp == 2) {
                int64_t rows[4], cols[4];
                bool rowIn[4], colIn[4];
                // Tap i at offset i - 1 counts from the source for lo[i] <= s < extent - hi[i].
                static const double lo[4] = {1, 0, -1, -2}, hi[4] = {0, 0, 1, 2}, offs[4] = {-1, 0, 1, 2};
                for (int i = 0; i < 4; ++i) {
                    // For an extent of 5 and a position of 3.5, taps 0 to 2 read indices 2, 3 and
                    // 4, and tap 3 falls outside.
                    rowIn[i] = !failed && sy >= lo[i] && sy < h - hi[i];
                    colIn[i] = !failed && sx >= lo[i] && sx < w - hi[i];
                    rows[i] = rowIn[i] ? static_cast<int64_t>(std::trunc(sy + offs[i])) : 0;
                    cols[i] = colIn[i] ? static_cast<int64_t>(std::trunc(sx + offs[i])) : 0;
                }
                bool any = false;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) any = any || (rowIn[i] && colIn[j]);
                // With keep set and no tap inside, the pixel already holds its background and is
                // skipped. Otherwise the background must still be written.
                if (any || !keep) {
                    const double bx = BicubicCoordinate(sx), by = BicubicCoordinate(sy);
                    for (uint32_t c = 0; c < ch; ++c) {
                        for (int i = 0; i < 4; ++i)
                            for (int j = 0; j < 4; ++j)
                                block[i * 4 + j] = rowIn[i] && colIn[j] ? p.At(cols[j], rows[i])[c] : bg[c];
                        if constexpr (std::is_same_v<T, uint8_t>) out[c] = BicubicInterpolateU8(bx, by, block);
                        else out[c] = BicubicInterpolateDouble(bx, by, block);
                    }
                }
            }
        }
        // Progress is counted within the band, and a false answer ends it after the current row.
        // Nothing else in this method can change code.
        if (!geo::Progress(hasProgress, code, y - band.top + 1, band.bottom - band.top)) break;
    }
    return code;
}

}  // namespace

template <class T>
uint32_t TransformProcessImpl(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint64_t srcStride,
                              T* dst, uint64_t dstStride, uint32_t mode, const T* background,
                              const std::vector<std::unique_ptr<CRGImgTransform::CXFormer>>& list, uint32_t flags)
{
    if (!src || !dst || channels == 0) return kRgBadParameter;
    // An empty image succeeds before strides and background are examined.
    if (width == 0 || height == 0) return 0;
    const uint64_t rowSamples = uint64_t(width) * channels;
    // Rows shorter than a row of pixels would read and write past the buffers' last rows.
    if (srcStride < rowSamples || dstStride < rowSamples) return kRgBadParameter;
    // A background is needed only if a sampling branch runs without keep.
    if (!background && !(mode & 4) && (mode & 3) != 3) return kRgBadParameter;
    // Must outlive the jobs, since background may point into it. RunRows copies from background
    // even for sampling value 3, so null cannot be passed on.
    std::vector<T> zero;
    if (!background) {
        zero.assign(channels, T(0));
        background = zero.data();
    }
    Pass<T> p{src, width, height, channels, srcStride, dst, dstStride, mode, background, &list};
    return RunBandJobs(flags, width, height, BandSplit::DealtRows, [&](const JobRect& band) { return RunRows(p, band); });
}

// The template body is visible only here, so each sample type used elsewhere needs its own
// instantiation.
template uint32_t TransformProcessImpl<uint8_t>(const uint8_t*, uint32_t, uint32_t, uint32_t, uint64_t, uint8_t*,
                                                uint64_t, uint32_t, const uint8_t*,
                                                const std::vector<std::unique_ptr<CRGImgTransform::CXFormer>>&,
                                                uint32_t);
template uint32_t TransformProcessImpl<double>(const double*, uint32_t, uint32_t, uint32_t, uint64_t, double*,
                                               uint64_t, uint32_t, const double*,
                                               const std::vector<std::unique_ptr<CRGImgTransform::CXFormer>>&,
                                               uint32_t);

}  // namespace Rastergem
