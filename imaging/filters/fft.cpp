// Radix-2 Fourier transform with recurrence twiddles (its arithmetic is fixed:
// this file is built without multiply-add contraction), the frequency filters
// and the six exports.
#include "filters/fft.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/buffers.h"
#include "core/frame.h"
#include "core/platform.h"
#include "filters/filter_common.h"
#include "rastergem_analysis.h"

namespace Rastergem {

// Transforms images to spectra and back, and scales spectra by distance from the zero frequency.
// ImageToFFTGrid loads pixels into a complex grid and runs FFT2D forward; FFTFilterImpl may then
// multiply the cells by a gain; FFTInverse2D goes back, and FFTGridToImage turns the cells into
// pixels. FFT2D does its work by calling FFT1D on copies of rows, then of columns. The grid
// belongs to the caller and is changed in place, and errors come back through a code reference,
// which is left untouched on success.
bool IsFFTSide(uint32_t n) { return n >= 4 && (n & (n - 1)) == 0; }

// A grid past the largest image buffer cannot exist (at 2^31 x 2^31 cells its
// byte count would not even fit 64 bits), so no pass starts over one.
bool FFTGridFits(uint32_t width, uint32_t height) { return uint64_t(width) * height <= kMaxImageBytes / 16; }

namespace {

// Rounds up for other values, but is called only with checked sides, powers of two up to 2^31, so
// the shift stays within 32 bits.
uint32_t Log2(uint32_t n)
{
    uint32_t m = 0;
    while ((1u << m) < n) ++m;
    return m;
}

// A side that already is a power of two is kept: 4 gives 4 and 5 gives 8.
uint32_t PaddedSide(uint32_t n)
{
    // 64 bits wide so that doubling can pass 2^31 without wrapping to 0 and looping forever; such
    // a side is then reported as 0.
    uint64_t p = 4;
    while (p < n) p <<= 1;
    return p > 0x80000000u ? 0 : static_cast<uint32_t>(p);
}

}  // namespace

// Reorders the points by bit-reversed index, then merges blocks of 1, 2, 4 and so on. It has no
// failure path, which is why FFT2D ignores its result. With m = 0 the single point stays as it is.
bool FFT1D(uint32_t&, int direction, uint32_t m, double* re, double* im)
{
    const uint64_t n = uint64_t(1) << m;
    uint64_t j = 0;
    // j counts along as the bit-reversed i. The loop stops before the last index, which maps to
    // itself; advancing j from n - 1 would bring k down to 0 and never leave the inner loop.
    for (uint64_t i = 0; i + 1 < n; ++i) {
        // Swapping only when i is below j exchanges each pair once; a second swap would undo it.
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        // Adds one from the top bit downward, carrying to the right. For n = 8, j runs 0, 4, 2, 6,
        // 1, 5, 3, 7.
        uint64_t k = n / 2;
        while (k <= j) {
            j -= k;
            k /= 2;
        }
        j += k;
    }
    // Cosine and sine of the stage's step angle, starting at half a turn and halved after every
    // stage.
    double c1 = -1, c2 = 0;
    uint64_t l2 = 1;
    for (uint32_t stage = 0; stage < m; ++stage) {
        const uint64_t l1 = l2;
        l2 = 2 * l1;
        double u1 = 1, u2 = 0;
        for (uint64_t jj = 0; jj < l1; ++jj) {
            // Visits every butterfly that shares the twiddle (u1, u2), so the twiddle is advanced
            // once per jj and not per butterfly.
            for (uint64_t i = jj; i < n; i += l2) {
                const uint64_t i1 = i + l1;
                const double t1 = u1 * re[i1] - u2 * im[i1];
                const double t2 = u1 * im[i1] + u2 * re[i1];
                // The lower half is written first because it needs re[i] and im[i] before t1 and
                // t2 are added to them.
                re[i1] = re[i] - t1;
                im[i1] = im[i] - t2;
                re[i] += t1;
                im[i] += t2;
            }
            // Rotates the twiddle by the step angle. z holds the new real part until u2 has been
            // computed from the old one.
            const double z = u1 * c1 - u2 * c2;
            u2 = u1 * c2 + u2 * c1;
            u1 = z;
        }
        // Half-angle formulas. The sine comes first because it needs the old c1. After the first
        // stage c1 = -1 gives c2 = 1 and c1 = 0, a quarter turn; forward transforms negate the
        // sine.
        c2 = std::sqrt((1 - c1) / 2);
        if (direction == 0) c2 = -c2;
        c1 = std::sqrt((1 + c1) / 2);
    }
    // Only the forward direction scales. In two dimensions rows divide by width and columns by
    // height, so forward followed by inverse gives back the input, up to rounding.
    if (direction == 0)
        for (uint64_t i = 0; i < n; ++i) {
            re[i] /= double(n);
            im[i] /= double(n);
        }
    return true;
}

bool FFT2D(uint32_t& code, double* grid, uint32_t width, uint32_t height, int direction)
{
    // The cell limit is tested here, before any buffer is sized or any row is touched.
    if (!IsFFTSide(width) || !FFTGridFits(width, height)) {
        code = kRgBadParameter;
        return false;
    }
    std::vector<double> re(width), im(width);
    const uint32_t mw = Log2(width);
    for (uint32_t y = 0; y < height; ++y) {
        double* row = grid + uint64_t(y) * width * 2;
        for (uint32_t x = 0; x < width; ++x) re[x] = row[2 * x], im[x] = row[2 * x + 1];
        FFT1D(code, direction, mw, re.data(), im.data());
        for (uint32_t x = 0; x < width; ++x) row[2 * x] = re[x], row[2 * x + 1] = im[x];
    }
    if (!IsFFTSide(height)) {
        code = kRgBadParameter;
        return false;
    }
    // Columns a few at a time: each grid row then gives whole cache lines to the
    // copies, where one column at a time would read 16 bytes of every line.
    // Each column is still transformed on its own, so the results are the same.
    constexpr uint32_t kBlock = 8;
    // The width is a power of two of at least 4, so a block of 4 or 8 always divides it and no
    // narrower block is left at the end.
    const uint32_t block = std::min(kBlock, width);
    re.assign(uint64_t(height) * block, 0.0);
    im.assign(uint64_t(height) * block, 0.0);
    const uint32_t mh = Log2(height);
    for (uint32_t x0 = 0; x0 < width; x0 += block) {
        for (uint32_t y = 0; y < height; ++y) {
            const double* cell = grid + (uint64_t(y) * width + x0) * 2;
            for (uint32_t b = 0; b < block; ++b) {
                // Each column lies contiguously in the scratch buffers, as FFT1D expects: column b
                // starts at b x height.
                re[uint64_t(b) * height + y] = cell[2 * b];
                im[uint64_t(b) * height + y] = cell[2 * b + 1];
            }
        }
        for (uint32_t b = 0; b < block; ++b)
            FFT1D(code, direction, mh, re.data() + uint64_t(b) * height, im.data() + uint64_t(b) * height);
        for (uint32_t y = 0; y < height; ++y) {
            double* cell = grid + (uint64_t(y) * width + x0) * 2;
            for (uint32_t b = 0; b < block; ++b) {
                cell[2 * b] = re[uint64_t(b) * height + y];
                cell[2 * b + 1] = im[uint64_t(b) * height + y];
            }
        }
    }
    return true;
}

// Adds the null check that FFT2D itself does not make.
bool FFTInverse2D(uint32_t& code, uint32_t width, uint32_t height, double* grid)
{
    if (!grid) {
        code = kRgBadParameter;
        return false;
    }
    return FFT2D(code, grid, width, height, 1);
}

// A bad side and a grid that is too large get different codes. The caller receives the block and
// nothing here releases it.
void* FFTAllocGridImpl(uint32_t& code, uint32_t width, uint32_t height)
{
    if (!IsFFTSide(width) || !IsFFTSide(height)) {
        code = kRgBadParameter;
        return nullptr;
    }
    if (!FFTGridFits(width, height)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    // 16 bytes a cell, two doubles for the real and imaginary part.
    void* block = plat::GlobalAllocZeroed(uint64_t(width) * height * 16);
    if (!block) code = kRgOutOfMemory;
    return block;
}

void PaddedFFTSize(uint32_t width, uint32_t height, uint32_t& paddedWidth, uint32_t& paddedHeight)
{
    paddedWidth = PaddedSide(width);
    paddedHeight = PaddedSide(height);
}

template <class T>
bool ImageToFFTGrid(uint32_t& code, const T* pixels, uint32_t width, uint32_t height, uint32_t stride, double* grid,
                    uint32_t gridWidth, uint32_t gridHeight)
{
    // An image smaller than the grid is fine, a larger one is refused. The stride matters only
    // from the second row on.
    if (!pixels || !grid || width > gridWidth || height > gridHeight || (height > 1 && stride < width)) {
        code = kRgBadParameter;
        return false;
    }
    if (!IsFFTSide(gridWidth) || !IsFFTSide(gridHeight) || !FFTGridFits(gridWidth, gridHeight)) {
        code = kRgBadParameter;
        return false;
    }
    for (uint32_t y = 0; y < gridHeight; ++y) {
        double* row = grid + uint64_t(y) * gridWidth * 2;
        const T* src = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < gridWidth; ++x) {
            // The range test comes before the read, so src is never read outside the image. Every
            // cell is written, so the grid may hold old data on entry.
            row[2 * x] = y < height && x < width ? static_cast<double>(src[x]) : 0.0;
            row[2 * x + 1] = 0;
        }
    }
    return FFT2D(code, grid, gridWidth, gridHeight, 0);
}

namespace {

// The low 8 bits of v truncated to a 64-bit integer, for every double: values
// beyond 64 bits keep the low bits of their integer value, NaN gives 0.
uint8_t LowByte(double v)
{
    if (!std::isfinite(v)) return 0;
    // fmod keeps the sign, so negatives are moved up by 256: 300.7 becomes 44 and -1.5 becomes
    // 255. Reducing first keeps the cast in range, where converting a large double directly would
    // be undefined.
    double r = std::fmod(std::trunc(v), 256.0);
    if (r < 0) r += 256.0;
    return static_cast<uint8_t>(r);
}

}  // namespace

template <class T>
bool FFTGridToImage(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t stride, const double* grid,
                    uint32_t part, bool shift)
{
    // Image and grid share one width and height here, so a padded grid has to be read at its
    // padded size. Sides need not be powers of two.
    if (!pixels || !grid || (height > 1 && stride < width) || !FFTGridFits(width, height)) {
        code = kRgBadParameter;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const double* row = grid + uint64_t(y) * width * 2;
        T* dst = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            const double re = row[2 * x], im = row[2 * x + 1];
            const double v = part == 1 ? re : (part == 2 ? im : std::sqrt(im * im + re * re));
            if constexpr (std::is_same_v<T, uint8_t>) dst[x] = LowByte(v);
            else dst[x] = v;
        }
    }
    // Swaps diagonal quadrants so that the zero frequency moves to the middle: in 8 x 8, cell (0,
    // 0) goes to (4, 4). Only the upper half is walked, since each step moves four pixels. With an
    // odd side the last column or row stays in place.
    if (shift && width >= 2 && height >= 2) {
        const uint32_t hw = width / 2, hh = height / 2;
        auto at = [&](uint32_t x, uint32_t y) -> T& { return pixels[uint64_t(y) * stride + x]; };
        for (uint32_t y = 0; y < hh; ++y)
            for (uint32_t x = 0; x < hw; ++x) {
                std::swap(at(x, y), at(x + hw, y + hh));
                std::swap(at(x + hw, y), at(x, y + hh));
            }
    }
    return true;
}

namespace {

// How many parameters each filter type reads (p0 always).
uint32_t ParameterCount(uint32_t type)
{
    switch (type) {
    case 3: case 5: case 6: return 2;
    case 9: case 10: return 3;
    case 15: return 4;
    default: return 1;
    }
}

// Factor for a cell at squared distance d2. Types 1 to 3 are hard cuts that include their limits,
// 5 and 6 fall or rise smoothly and give 0.5 at d = p[0], and 7 and 8 are Gaussian.
double Gain(uint32_t type, double d2, const double* p)
{
    const double d = std::sqrt(d2);
    switch (type) {
    case 1: return d2 > p[0] * p[0] ? 0.0 : 1.0;
    case 2: return d2 < p[0] * p[0] ? 0.0 : 1.0;
    case 3: return d2 < p[0] * p[0] || d2 > p[1] * p[1] ? 0.0 : 1.0;
    // The same as d to the power -2 x p[0]: with p[0] = 0.5 and d = 2 the gain is 0.5.
    case 4: return std::pow(1 / d2, p[0]);
    case 5: return 1 / (1 + std::pow(d / p[0], 2 * p[1]));
    case 6: return 1 / (1 + std::pow(p[0] / d, 2 * p[1]));
    case 7: return std::exp(-d2 / (2 * p[0] * p[0]));
    case 8: return 1 - std::exp(-d2 / (2 * p[0] * p[0]));
    case 9: return p[1] + p[2] / (1 + std::pow(p[0] / d, 2 * p[1]));
    case 10: return p[1] + p[2] * (1 - std::exp(-d2 / (2 * p[0] * p[0])));
    // Rises from p[1] near the zero frequency towards p[2] far from it when p[3] is positive.
    case 15: return p[1] + (p[2] - p[1]) * (1 - std::exp(-p[3] * d2 / (p[0] * p[0])));
    default: return 1.0;
    }
}

}  // namespace

// Type 0 changes nothing but still needs a parameter pointer and a first value that is not NaN,
// because the checks run before the type is acted on.
bool FFTFilterImpl(uint32_t& code, double* grid, uint32_t width, uint32_t height, uint32_t type,
                   const double* parameters)
{
    if (!grid || !parameters || type > 15) {
        code = kRgBadParameter;
        return false;
    }
    // A NaN parameter would turn the whole spectrum into NaN.
    for (uint32_t i = 0; i < ParameterCount(type); ++i)
        if (std::isnan(parameters[i])) {
            code = kRgBadParameter;
            return false;
        }
    // An empty grid succeeds before types 11 to 14 are refused.
    if (uint64_t(width) * height == 0) return true;
    if ((type >= 11 && type <= 14) || !FFTGridFits(width, height)) {
        code = kRgBadParameter;
        return false;
    }
    if (type == 0) return true;
    for (uint32_t y = 0; y < height; ++y) {
        // Frequencies past the middle are negative ones wrapped around, so distance is measured to
        // the nearer end: with height 8, row 5 counts as 3. Mirrored cells thus get equal gains,
        // which keeps the inverse of a real image's spectrum real.
        const double dy = y <= height / 2 ? y : height - y;
        double* row = grid + uint64_t(y) * width * 2;
        for (uint32_t x = 0; x < width; ++x) {
            const double dx = x <= width / 2 ? x : width - x;
            const double d2 = dx * dx + dy * dy;
            // The zero frequency keeps its value for these types; 4, 6 and 9 would divide by zero
            // there. Types 1 to 3 and 15 do scale it, so type 2 with a nonzero p[0] removes the
            // image mean.
            if (d2 == 0 && type >= 4 && type <= 10) continue;
            const double h = Gain(type, d2, parameters);
            row[2 * x] *= h;
            row[2 * x + 1] *= h;
        }
    }
    return true;
}

// The template bodies live in this source file, so other files can link only to the sample types
// listed here; a new type needs its own line.
template bool ImageToFFTGrid<uint8_t>(uint32_t&, const uint8_t*, uint32_t, uint32_t, uint32_t, double*, uint32_t,
                                      uint32_t);
template bool ImageToFFTGrid<uint16_t>(uint32_t&, const uint16_t*, uint32_t, uint32_t, uint32_t, double*, uint32_t,
                                       uint32_t);
template bool ImageToFFTGrid<float>(uint32_t&, const float*, uint32_t, uint32_t, uint32_t, double*, uint32_t,
                                    uint32_t);
template bool ImageToFFTGrid<double>(uint32_t&, const double*, uint32_t, uint32_t, uint32_t, double*, uint32_t,
                                     uint32_t);
template bool FFTGridToImage<uint8_t>(uint32_t&, uint8_t*, uint32_t, uint32_t, uint32_t, const double*, uint32_t,
                                      bool);
template bool FFTGridToImage<double>(uint32_t&, double*, uint32_t, uint32_t, uint32_t, const double*, uint32_t, bool);

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT uint32_t RG_CALL _rg6_NextPowerOfTwo(uint32_t n)
{
    // No 32-bit power of two exceeds n from 2^31 on: 0 says so (and allocates nothing).
    if (n >= 0x80000000u) return 0;
    // Strictly greater than n, unlike PaddedFFTSize: 3 gives 4, but 4 gives 8.
    uint32_t p = 4;
    while (p <= n) p <<= 1;
    return p;
}

RG_EXPORT RGHGLOBAL RG_CALL _rg6_FFTAllocGrid(uint32_t width, uint32_t height)
{
    return RunExport<RGHGLOBAL>("rg6_FFTAllocGrid", [&](Frame& f) { return FFTAllocGridImpl(f.code, width, height); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FFTTransform(const void* pixels, uint32_t width, uint32_t height, uint32_t stride,
                                           double* grid, uint32_t flags)
{
    return RunExportBool("rg6_FFTTransform", [&](Frame& f) {
        // The grid takes the image's own size, so both image sides must already be powers of two
        // of at least 4; no padding happens here. Every type other than double is read as bytes.
        if ((flags & kTypeMask) == kTypeDouble)
            ImageToFFTGrid(f.code, static_cast<const double*>(pixels), width, height, stride, grid, width, height);
        else ImageToFFTGrid(f.code, static_cast<const uint8_t*>(pixels), width, height, stride, grid, width, height);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FFTTransformInverse(uint32_t width, uint32_t height, double* grid)
{
    return RunExportBool("rg6_FFTTransformInverse", [&](Frame& f) { FFTInverse2D(f.code, width, height, grid); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FFTFilter(double* grid, uint32_t width, uint32_t height, uint32_t type,
                                        const double* parameters)
{
    return RunExportBool("rg6_FFTFilter",
                         [&](Frame& f) { FFTFilterImpl(f.code, grid, width, height, type, parameters); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FFTToGrayscale(void* pixels, const double* grid, uint32_t width, uint32_t height,
                                             uint32_t stride, uint32_t part, uint32_t shift, uint32_t flags)
{
    return RunExportBool("rg6_FFTToGrayscale", [&](Frame& f) {
        // Only a shift of exactly 1 centres the spectrum; other nonzero values leave the order
        // alone.
        if ((flags & kTypeMask) == kTypeDouble)
            FFTGridToImage(f.code, static_cast<double*>(pixels), width, height, stride, grid, part, shift == 1);
        else FFTGridToImage(f.code, static_cast<uint8_t*>(pixels), width, height, stride, grid, part, shift == 1);
    });
}
