// Integer/floating-point conversions with a scale, the per-channel stretch,
// and their exports.
#include "filters/float_convert.h"

#include <limits>
#include <type_traits>

#include "compositing/row_kernels.h"
#include "core/frame.h"
#include "core/library.h"
#include "filters/filter_common.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

// A second row must not start inside the first.
bool RowsFit(uint32_t width, uint32_t height, uint32_t channels, uint32_t stride)
{
    // With one row or none the stride never leads to another row, so any value passes, even 0. The
    // product is taken in 64 bits because 70000 x 70000 samples would wrap in 32 and let a stride
    // that is too short through.
    return height <= 1 || uint64_t(stride) >= uint64_t(width) * channels;
}

// Floats compute in float with the scale rounded to float, doubles in double.
template <class F>
using Work = std::conditional_t<std::is_same_v<F, float>, float, double>;

}  // namespace

// Goes row by row: for bytes to float the row kernel is tried first, and the scalar loop converts
// the rows it declines and every other pair of types. Only null pointers and short strides are
// rejected, so the buffers must really hold height rows. A height of 0 with valid pointers writes
// nothing and succeeds.
template <class In, class Out>
bool IntegerToFloatingPointImpl(uint32_t& code, const In* in, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t inStride, Out* out, uint32_t outStride, double scale)
{
    code = 0;
    if (!in || !out || !RowsFit(width, height, channels, inStride) || !RowsFit(width, height, channels, outStride)) {
        code = kRgBadParameter;
        return false;
    }
    const uint64_t n = uint64_t(width) * channels;
    const Work<Out> s = static_cast<Work<Out>>(scale);
    const bool simd = std::is_same_v<In, uint8_t> && std::is_same_v<Out, float> && IsSimdKernelAvailable(4);
    for (uint32_t y = 0; y < height; ++y) {
        const In* src = in + uint64_t(y) * inStride;
        Out* dst = out + uint64_t(y) * outStride;
        // The kernel takes bytes in and floats out, so the call must not be compiled for other
        // types; the run-time flag alone would not prevent that. Its error goes to rowCode, not
        // code, so a declined row that the loop then converts does not make the whole call look
        // failed.
        if constexpr (std::is_same_v<In, uint8_t> && std::is_same_v<Out, float>) {
            uint32_t rowCode = 0;  // a kernel that cannot run leaves the row to the loop below
            if (simd && IntegerToFloatRowSSE(rowCode, src, n, dst, s)) continue;
        }
        for (uint64_t i = 0; i < n; ++i) dst[i] = static_cast<Out>(static_cast<Work<Out>>(src[i]) * s);
    }
    return true;
}

// Scales, clamps to 0 .. top, then truncates in the scalar loop. With byte output and a scale of
// 255, a sample of 0.5 gives 127.5 and is stored as 127, 1.2 gives 306 and is stored as 255, and
// -0.1 is stored as 0. The clamp has to come before the cast, since converting a float outside the
// integer's range is undefined.
template <class In, class Out>
bool FloatingPointToIntegerImpl(uint32_t& code, const In* in, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t inStride, Out* out, uint32_t outStride, double scale)
{
    code = 0;
    if (!in || !out || !RowsFit(width, height, channels, inStride) || !RowsFit(width, height, channels, outStride)) {
        code = kRgBadParameter;
        return false;
    }
    using W = Work<In>;
    const uint64_t n = uint64_t(width) * channels;
    const W s = static_cast<W>(scale);
    // Both possible tops, 255 and 65535, are exact in float, so comparing with top is an exact
    // test of what the cast can hold.
    const W top = static_cast<W>(std::numeric_limits<Out>::max());
    const bool simd = std::is_same_v<In, float> && std::is_same_v<Out, uint8_t> && IsSimdKernelAvailable(4);
    for (uint32_t y = 0; y < height; ++y) {
        const In* src = in + uint64_t(y) * inStride;
        Out* dst = out + uint64_t(y) * outStride;
        if constexpr (std::is_same_v<In, float> && std::is_same_v<Out, uint8_t>) {
            uint32_t rowCode = 0;  // a kernel that cannot run leaves the row to the loop below
            if (simd && FloatToIntegerRowSSE41(rowCode, src, n, dst, s)) continue;
        }
        for (uint64_t i = 0; i < n; ++i) {
            const W v = static_cast<W>(src[i]) * s;
            // A NaN sample becomes 0.
            dst[i] = !(v > 0) ? 0 : (v < top ? static_cast<Out>(v) : static_cast<Out>(top));
        }
    }
    return true;
}

// Checks nothing itself: the caller must have rejected a null pointer and a short stride. A NaN
// sample fails both comparisons and so never becomes a bound.
template <class T>
void GetChannelMinMax(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      std::vector<T>& lo, std::vector<T>& hi)
{
    // The bounds start crossed, so the first ordinary sample replaces them. A channel without one
    // keeps lo above hi, which NormalizeImageImpl treats like a flat channel.
    lo.assign(channels, std::numeric_limits<T>::max());
    hi.assign(channels, std::numeric_limits<T>::lowest());
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t y = 0; y < height; ++y) {
            const T* row = pixels + uint64_t(y) * stride + c;
            for (uint64_t x = 0; x < width; ++x) {
                const T s = row[x * channels];
                if (s < lo[c]) lo[c] = s;
                // Not an else branch: in a flat or one-sample channel the same sample has to set
                // both bounds.
                if (s > hi[c]) hi[c] = s;
            }
        }
}

// Stretches each channel on its own, in place, so that its minimum goes to lo and its maximum to
// hi. Bytes running from 50 to 150 and stretched to 0 .. 255 turn 100 into 50 * 255 / 100 = 127.5,
// stored as 127.
template <class T>
bool NormalizeImageImpl(uint32_t& code, T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride, double lo, double hi)
{
    code = 0;
    // Written as a negated comparison so that a NaN bound is refused along with equal or reversed
    // ones.
    if (!pixels || !(lo < hi) || !RowsFit(width, height, channels, stride)) {
        code = kRgBadParameter;
        return false;
    }
    std::vector<T> mn, mx;
    // The bounds must be complete before the first store, because the loop below overwrites the
    // samples they are measured from.
    GetChannelMinMax(pixels, width, height, channels, stride, mn, mx);
    // The range is multiplied before the division, so a channel's maximum lands on
    // hi exactly (a quotient first gives 254.99... for 50..150 stretched to 0..255).
    std::vector<double> range(channels);
    // Small integers subtract as int; the cast brings the difference back to T, and it fits
    // whenever the maximum is not below the minimum. Otherwise the value is meaningless, but the
    // test of mx against mn below keeps it from being used.
    for (uint32_t c = 0; c < channels; ++c) range[c] = static_cast<double>(static_cast<T>(mx[c] - mn[c]));
    // lo and hi beyond an integer type's range are held to it, so every store fits.
    const double typeLo = SampleBounds<T>::Lowest(), typeHi = SampleBounds<T>::Highest();
    for (uint32_t y = 0; y < height; ++y) {
        T* row = pixels + uint64_t(y) * stride;
        for (uint64_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                T& s = row[x * channels + c];
                const double offset = static_cast<double>(s) - static_cast<double>(mn[c]);
                // A flat channel becomes lo throughout, which also avoids dividing by a zero
                // range. In a floating-point channel a NaN sample comes out of ClampD as lo too.
                double v = ClampD(mx[c] > mn[c] ? offset * (hi - lo) / range[c] + lo : lo, lo, hi);
                // The slope still follows the requested bounds; only the result is cut. Bytes
                // stretched to -20 .. 300 send the middle of the channel's range to 140, while its
                // ends are stored as 0 and 255.
                if constexpr (std::numeric_limits<T>::is_integer) v = ClampD(v, typeLo, typeHi);
                s = StoreClamped<T>(v);
            }
    }
    return true;
}

// The template's body is in this source file, so other source files can link only to the sample
// types instantiated here; a further type needs its own line.
template bool NormalizeImageImpl<uint8_t>(uint32_t&, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, double, double);
template bool NormalizeImageImpl<uint16_t>(uint32_t&, uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, double,
                                           double);
template bool NormalizeImageImpl<float>(uint32_t&, float*, uint32_t, uint32_t, uint32_t, uint32_t, double, double);
template bool NormalizeImageImpl<double>(uint32_t&, double*, uint32_t, uint32_t, uint32_t, uint32_t, double, double);

}  // namespace Rastergem

using namespace Rastergem;

// Bit 0x2 selects 16-bit input and bit 0x4 double output; without them the buffers are bytes and
// floats. The strides count elements of the selected types, so a wrong flag also misplaces the
// rows. The bool from the conversion is dropped, and a failure is carried by f.code.
RG_EXPORT RGBOOL RG_CALL _rg6_IntegerToFloatingPoint(const void* in, uint32_t width, uint32_t height,
                                                     uint32_t channels, uint32_t inStride, void* out,
                                                     uint32_t outStride, double scale, uint32_t flags)
{
    return RunExportBool("rg6_IntegerToFloatingPoint", [&](Frame& f) {
        const bool wide = flags & 0x2, dbl = flags & 0x4;
        auto run = [&](auto* src, auto* dst) {
            IntegerToFloatingPointImpl(f.code, src, width, height, channels, inStride, dst, outStride, scale);
        };
        if (wide && dbl) run(static_cast<const uint16_t*>(in), static_cast<double*>(out));
        else if (wide) run(static_cast<const uint16_t*>(in), static_cast<float*>(out));
        else if (dbl) run(static_cast<const uint8_t*>(in), static_cast<double*>(out));
        else run(static_cast<const uint8_t*>(in), static_cast<float*>(out));
    });
}

// The same bits widen the same sides as in the opposite conversion: 0x2 the source, here to
// double, and 0x4 the destination, here to 16 bits. A null buffer stays null through the casts, so
// the null test inside the conversion still catches it.
RG_EXPORT RGBOOL RG_CALL _rg6_FloatingPointToInteger(const void* in, uint32_t width, uint32_t height,
                                                     uint32_t channels, uint32_t inStride, void* out,
                                                     uint32_t outStride, double scale, uint32_t flags)
{
    return RunExportBool("rg6_FloatingPointToInteger", [&](Frame& f) {
        const bool dbl = flags & 0x2, wide = flags & 0x4;
        auto run = [&](auto* src, auto* dst) {
            FloatingPointToIntegerImpl(f.code, src, width, height, channels, inStride, dst, outStride, scale);
        };
        if (dbl && wide) run(static_cast<const double*>(in), static_cast<uint16_t*>(out));
        else if (dbl) run(static_cast<const double*>(in), static_cast<uint8_t*>(out));
        else if (wide) run(static_cast<const float*>(in), static_cast<uint16_t*>(out));
        else run(static_cast<const float*>(in), static_cast<uint8_t*>(out));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_NormalizeImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, double lo, double hi, uint32_t flags)
{
    return RunExportBool("rg6_NormalizeImage", [&](Frame& f) {
        // Only the two type bits count; other bits in flags are ignored here.
        switch (flags & kTypeMask) {
        case 0: NormalizeImageImpl(f.code, static_cast<uint8_t*>(pixels), width, height, channels, stride, lo, hi); break;
        case kType16:
            NormalizeImageImpl(f.code, static_cast<uint16_t*>(pixels), width, height, channels, stride, lo, hi);
            break;
        case kTypeDouble:
            NormalizeImageImpl(f.code, static_cast<double*>(pixels), width, height, channels, stride, lo, hi);
            break;
        // The mask leaves four values, so this branch is reached by kTypeFloat alone.
        default: NormalizeImageImpl(f.code, static_cast<float*>(pixels), width, height, channels, stride, lo, hi);
        }
    });
}
