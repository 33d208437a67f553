// Phase correlation: both images in one power-of-two grid size, the normalised
// cross-power spectrum transformed back, its largest magnitude the shift.
#include "filters/phase_correlation.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/frame.h"
#include "filters/fft.h"
#include "filters/filter_common.h"
#include "filters/hamming_window.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

// Finds the whole-pixel shift between two images from the phase of their spectra. Each image is
// optionally windowed in a private copy, loaded into a zero-padded complex grid of a size common
// to both, and transformed forward. The product of one spectrum with the conjugate of the other is
// scaled to unit magnitude and transformed back, and the strongest sample gives the shift, with
// positions in the upper half of the grid read as negative. The two grids are reused throughout:
// the first takes the cross spectrum, the second the real plane searched for the peak. The export
// chooses the sample type and returns only the integer shift.
template <class T>
bool Window(uint32_t& code, T* pixels, uint32_t width, uint32_t height)
{
    if constexpr (std::is_same_v<T, uint8_t>) return ApplyWindowImpl(code, pixels, width, height, 1, width, 1);
    else return ApplyHammingWindow(code, pixels, width, height, 1, width, 1);
}

// The image's samples (windowed when asked) in the top-left of a zeroed grid,
// transformed forward. The grid load places the image as the zero-filled
// padded buffer would hold it after an opaque overlay at (0, 0).
template <class T>
bool LoadGrid(uint32_t& code, const T* pixels, uint32_t width, uint32_t height, uint32_t stride, bool window,
              std::vector<double>& grid, uint32_t gw, uint32_t gh)
{
    if (!window) return ImageToFFTGrid(code, pixels, width, height, stride, grid.data(), gw, gh);
    // Windowing changes samples in place and the input is const, so it runs on a copy. The copy
    // drops the row padding, hence the stride of width in both calls below.
    std::vector<T> copy(uint64_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(copy.data() + uint64_t(y) * width, pixels + uint64_t(y) * stride, sizeof(T) * width);
    if (!Window(code, copy.data(), width, height)) return false;
    return ImageToFFTGrid(code, copy.data(), width, height, width, grid.data(), gw, gh);
}

}  // namespace

// Returns false with code set on failure. A failure of one of the helpers is passed on with the
// code it was given.
template <class T>
bool DetermineImageTranslationImpl(uint32_t& code, const T* first, uint32_t firstWidth, uint32_t firstHeight,
                                   uint32_t firstStride, const T* second, uint32_t secondWidth, uint32_t secondHeight,
                                   uint32_t secondStride, double& peakX, double& peakY, double& peakValue,
                                   int32_t& dx, int32_t& dy, uint32_t flags)
{
    // Cleared before any check, so a caller that ignores the return value still reads a shift of
    // (0, 0) after a failure.
    peakX = peakY = peakValue = 0;
    dx = dy = 0;
    code = 0;
    if (!first || !second || firstWidth == 0 || firstHeight == 0 || secondWidth == 0 || secondHeight == 0 ||
        (firstHeight > 1 && firstStride < firstWidth) || (secondHeight > 1 && secondStride < secondWidth)) {
        code = kRgBadParameter;
        return false;
    }
    uint32_t w1, h1, w2, h2;
    PaddedFFTSize(firstWidth, firstHeight, w1, h1);
    PaddedFFTSize(secondWidth, secondHeight, w2, h2);
    // The spectra are multiplied element by element, so both grids need identical dimensions.
    // Images padded to 256 x 128 and 128 x 512 share a grid of 256 x 512.
    const uint32_t W = std::max(w1, w2), H = std::max(h1, h2);
    // Sides past 2^31 have no padded size; grids beyond 2^36 elements (1 TB) are not tried.
    if (w1 == 0 || h1 == 0 || w2 == 0 || h2 == 0 || uint64_t(W) * H > (uint64_t(1) << 36)) {
        code = kRgOutOfMemory;
        return false;
    }
    const uint64_t elements = uint64_t(W) * H;
    // Each element takes two doubles, real part then imaginary part, so element i sits at 2i and
    // 2i + 1.
    std::vector<double> a(elements * 2), b(elements * 2);
    const bool window = flags & 1;
    if (!LoadGrid(code, first, firstWidth, firstHeight, firstStride, window, a, W, H)) return false;
    if (!LoadGrid(code, second, secondWidth, secondHeight, secondStride, window, b, W, H)) return false;
    for (uint64_t i = 0; i < elements; ++i) {
        const double are = a[2 * i], aim = a[2 * i + 1], bre = b[2 * i], bim = b[2 * i + 1];
        // The first spectrum times the conjugate of the second. The order fixes the sign of the
        // result: swapping the two would negate dx and dy.
        const double rre = are * bre + aim * bim, rim = aim * bre - are * bim;
        // Dividing by the magnitude keeps only the phase: 3 + 4i has m = 5 and becomes 0.6 + 0.8i.
        // Elements of magnitude 0 have no phase and stay 0, since a division would spread NaN over
        // the whole inverse transform.
        const double m = std::sqrt(rim * rim + rre * rre);
        a[2 * i] = m != 0 ? rre / m : 0;
        a[2 * i + 1] = m != 0 ? rim / m : 0;
    }
    // From here a holds the correlation and the spectrum in b is no longer needed, so b can take
    // the extracted plane. That plane uses W * H doubles, half of what b has room for.
    if (!FFTInverse2D(code, W, H, a.data())) return false;
    double* plane = b.data();  // the magnitudes reuse the second grid
    if (!FFTGridToImage(code, plane, W, H, W, a.data(), 0, false)) return false;
    uint32_t px = 0, py = 0;
    double peak = 0;
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const double v = std::fabs(plane[uint64_t(y) * W + x]);
            // Strictly greater, so among equal peaks the first in row order wins. If no sample
            // exceeds 0, the position stays (0, 0) and the shift is zero.
            if (v > peak) peak = v, px = x, py = y;
        }
    peakX = px, peakY = py, peakValue = peak;
    // The correlation is periodic, so shifts to the left or upward appear at the far end. With W =
    // 8, px = 6 gives -2 and px = 5 gives -3, while px = 4 stays 4. The subtraction is done in 64
    // bits because px - W would wrap in unsigned arithmetic.
    dx = px > W / 2 ? int32_t(int64_t(px) - W) : int32_t(px);
    dy = py > H / 2 ? int32_t(int64_t(py) - H) : int32_t(py);
    return true;
}

// The export below dispatches to exactly these four sample types.
template bool DetermineImageTranslationImpl<uint8_t>(uint32_t&, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                                     const uint8_t*, uint32_t, uint32_t, uint32_t, double&, double&,
                                                     double&, int32_t&, int32_t&, uint32_t);
template bool DetermineImageTranslationImpl<uint16_t>(uint32_t&, const uint16_t*, uint32_t, uint32_t, uint32_t,
                                                      const uint16_t*, uint32_t, uint32_t, uint32_t, double&, double&,
                                                      double&, int32_t&, int32_t&, uint32_t);
template bool DetermineImageTranslationImpl<float>(uint32_t&, const float*, uint32_t, uint32_t, uint32_t, const float*,
                                                   uint32_t, uint32_t, uint32_t, double&, double&, double&, int32_t&,
                                                   int32_t&, uint32_t);
template bool DetermineImageTranslationImpl<double>(uint32_t&, const double*, uint32_t, uint32_t, uint32_t,
                                                    const double*, uint32_t, uint32_t, uint32_t, double&, double&,
                                                    double&, int32_t&, int32_t&, uint32_t);

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_DetermineImageTranslation(const void* first, uint32_t firstWidth, uint32_t firstHeight,
                                                        uint32_t firstStride, const void* second, uint32_t secondWidth,
                                                        uint32_t secondHeight, uint32_t secondStride, int32_t* dx,
                                                        int32_t* dy, uint32_t flags)
{
    return RunExportBool("rg6_DetermineImageTranslation", [&](Frame& f) {
        // Both results are required; they are zeroed before any work, so they are defined even
        // when the correlation fails.
        if (!f.Require(dx) || !f.Require(dy)) return;
        *dx = *dy = 0;
        // The peak position and height are only needed to satisfy the call; the export does not
        // hand them out.
        double px, py, peak;
        int32_t sx = 0, sy = 0;
        // The generic lambda takes the sample type from the cast pointers, so one body serves the
        // four cases. Both images must have the same type.
        auto run = [&](auto* a, auto* b) {
            DetermineImageTranslationImpl(f.code, a, firstWidth, firstHeight, firstStride, b, secondWidth,
                                          secondHeight, secondStride, px, py, peak, sx, sy, flags);
        };
        // The cases cover double, 16-bit and float; any other value is read as bytes.
        switch (flags & kTypeMask) {
        case kTypeDouble: run(static_cast<const double*>(first), static_cast<const double*>(second)); break;
        case kType16: run(static_cast<const uint16_t*>(first), static_cast<const uint16_t*>(second)); break;
        case kTypeFloat: run(static_cast<const float*>(first), static_cast<const float*>(second)); break;
        default: run(static_cast<const uint8_t*>(first), static_cast<const uint8_t*>(second));
        }
        *dx = sx;
        *dy = sy;
    });
}
