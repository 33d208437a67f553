// Cosine-sum windows applied in place (Hamming is the shared ApplyWindowImpl),
// and the per-channel look-up tables with the 3 x 4 crossover matrix.
#include <cmath>

#include "core/frame.h"
#include "filters/filter_common.h"
#include "filters/hamming_window.h"
#include "rastergem_window.h"

namespace Rastergem {

namespace {

// Fades pixels towards the image borders by multiplying them in place with a cosine-sum weight per
// axis, and separately maps RGB bytes through three tables and a matrix. For windows, the export
// chooses 8 or 16-bit samples, RunWindow maps the type number to a shape, and ApplyCosineWindow
// asks Value for the row and column weights. The colour path is independent of this and handles
// one pixel at a time. Both paths report failure through the code reference.
constexpr double kTwoPi = 6.283185307179586;

// The last three enumerators must stay together and in the row order of kFourTerm, because Value
// subtracts Nuttall to find the row: BlackmanHarris is 4 - 2 = row 2.
enum class Window { Hann, Blackman, Nuttall, BlackmanNuttall, BlackmanHarris };

// Magnitudes only; Value supplies the alternating signs. Each row adds up to 1, the weight at the
// middle of the axis, while at the ends the signed sum is 0 or close to it, for example 0.00006 in
// the last row.
constexpr double kFourTerm[3][4] = {
    {0.355768, 0.487396, 0.144232, 0.012604},
    {0.3635819, 0.4891775, 0.1365995, 0.0106411},
    {0.35875, 0.48829, 0.14128, 0.01168},
};

// The window at n of an axis whose 1 / (N - 1) is inv; an axis of one sample has
// no edge to fade and weighs 1.
double Value(Window kind, uint32_t n, double inv, bool single)
{
    // For one sample inv is 1 / 0, infinity, and 0 times infinity gives a NaN angle. Without this
    // exit the NaN weight would fail the v > 0 test and blank the whole image.
    if (single) return 1.0;
    const double t = n * kTwoPi * inv;
    switch (kind) {
    // With five samples inv is 0.25, and n = 0 to 4 weigh 0, 0.5, 1, 0.5, 0.
    case Window::Hann: return (1 - std::cos(t)) * 0.5;
    case Window::Blackman:
        return 0.4265907136715391 - 0.4965606190885641 * std::cos(t) + 0.07684866723989682 * std::cos(2 * t);
    default: {
        const double* a = kFourTerm[int(kind) - int(Window::Nuttall)];
        return a[0] - a[1] * std::cos(t) + a[2] * std::cos(2 * t) - a[3] * std::cos(3 * t);
    }
    }
}

// Each sample is scaled by the product of its column and row weights, so a second call fades the
// image again. Stride counts samples and is checked only when there is a second row to reach.
template <class T>
bool ApplyCosineWindow(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                       Window kind, uint32_t flags)
{
    code = 0;
    if (!pixels || width == 0 || height == 0 || channels == 0 ||
        (height > 1 && uint64_t(stride) < uint64_t(width) * channels)) {
        code = kRgBadParameter;
        return false;
    }
    const double invX = 1.0 / (double(width) - 1), invY = 1.0 / (double(height) - 1);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            const double wy = Value(kind, y, invY, height == 1);
            T* row = pixels + uint64_t(y) * stride + c;
            for (uint32_t x = 0; x < width; ++x) {
                T& s = row[uint64_t(x) * channels];
                const double wx = Value(kind, x, invX, width == 1);
                // The four-term windows dip a hair below 0 at the ends: such products store 0.
                const double v = wx * double(s) * wy;
                // The conversion drops the fraction: 255 at weights 0.5 and 1 gives 127.5 and
                // stores 127. NaN fails the comparison and stores 0 as well.
                s = v > 0 ? T(v) : T(0);
            }
        }
    }
    return true;
}

// T comes from the pointer type the export passes. Types 1 to 5 follow the order of Window; an
// unknown type returns without touching code.
template <class T>
bool RunWindow(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
               uint32_t type, uint32_t flags)
{
    switch (type) {
    case 0:
        if constexpr (sizeof(T) == 1) return ApplyWindowImpl(code, pixels, width, height, channels, stride, flags);
        else return ApplyHammingWindow<T>(code, pixels, width, height, channels, stride, flags);
    case 1: return ApplyCosineWindow(code, pixels, width, height, channels, stride, Window::Hann, flags);
    case 2: return ApplyCosineWindow(code, pixels, width, height, channels, stride, Window::Blackman, flags);
    case 3: return ApplyCosineWindow(code, pixels, width, height, channels, stride, Window::Nuttall, flags);
    case 4: return ApplyCosineWindow(code, pixels, width, height, channels, stride, Window::BlackmanNuttall, flags);
    case 5: return ApplyCosineWindow(code, pixels, width, height, channels, stride, Window::BlackmanHarris, flags);
    default: return false;
    }
}

// The tables are 768 bytes, 256 per channel in pixel order, and m holds three rows of four, the
// fourth entry being a constant offset. A null table pointer means no mapping, but a null matrix
// is refused. An empty image succeeds without work, and code is not written on success.
bool ApplyLUTAndCrossover(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                          const uint8_t* luts, const double* m)
{
    if (!pixels || !m || (height > 1 && uint64_t(stride) < uint64_t(width) * 3)) {
        code = kRgBadParameter;
        return false;
    }
    uint8_t identity[768];
    if (!luts) {
        // The mask restarts the count at 256 and 512, giving three identical tables.
        for (int i = 0; i < 768; ++i) identity[i] = uint8_t(i & 0xFF);
        luts = identity;
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += 3) {
            // All three inputs are read before any output is stored, since p[0] is overwritten
            // while p[1] and p[2] are still to be computed from it.
            const double a = luts[p[0]], b = luts[256 + p[1]], c = luts[512 + p[2]];
            for (int k = 0; k < 3; ++k) {
                // With inputs 10, 20, 30 and the row 0.5, 0.25, 0, 5 this is 5 + 5 + 0 + 5 = 15.
                const double s = ((a * m[4 * k] + b * m[4 * k + 1]) + c * m[4 * k + 2]) + m[4 * k + 3];
                // A NaN matrix entry stores 0 rather than an undefined conversion.
                p[k] = s > 0.0 ? uint8_t(s < 255.0 ? s : 255.0) : uint8_t(0);
            }
        }
    }
    return true;
}

}  // namespace

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_ApplyWindow(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, uint32_t type, uint32_t flags)
{
    // A type above 5 fails with 0 recorded.
    return RunExport<RGBOOL>("rg6_ApplyWindow", [&](Frame& f) -> RGBOOL {
        // Only this one pattern of the two masked bits selects 16-bit samples; the other three are
        // handled as bytes.
        const bool ok = (flags & 0x600) == 0x200
                            ? RunWindow(f.code, static_cast<uint16_t*>(pixels), width, height, channels, stride, type,
                                        flags)
                            : RunWindow(f.code, static_cast<uint8_t*>(pixels), width, height, channels, stride, type,
                                        flags);
        return ok ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ApplyLUTAndCrossoverMatrixToRGB(uint8_t* pixels, uint32_t width, uint32_t height,
                                                              uint32_t stride, const uint8_t* luts,
                                                              const double* matrix)
{
    return RunExportBool("rg6_ApplyLUTAndCrossoverMatrixToRGB", [&](Frame& f) {
        // The returned bool is dropped, so f.code alone carries a failure out of the lambda.
        ApplyLUTAndCrossover(f.code, pixels, width, height, stride, luts, matrix);
    });
}
