// Histograms and channel statistics and their four exports. Single-threaded:
// the counts of one pass are cheap next to the memory traffic.
#include "colour/histogram.h"

#include <cmath>
#include <vector>

#include "colour/channel_passes.h"
#include "colour/rows.h"
#include "core/frame.h"
#include "rastergem_colour.h"

namespace Rastergem {

// Counts how often sample values occur in interleaved images, for 8-bit, 16-bit, double and
// one-bit pixels, and computes means and standard deviations of double samples. Each exported
// wrapper casts the pixels where needed, runs one routine inside RunExportBool and passes its
// outcome on through f.code. The routines check their arguments first, then clear the histograms
// they fill, then count, so a rejected call leaves the caller's counts untouched. Most of them
// report progress per row or channel and stop with false when ReportProgress refuses, which leaves
// partial results behind.
template <class T>
bool CountChannelHistogramT(TypedOp<T>& op, const T* pixels, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t c, uint32_t* histogram)
{
    // Only the pointers are checked here. The row geometry and c < channels must already hold,
    // which GetImageChannelHistogramsT ensures with RowsFit and its loop bound.
    if (!pixels || !histogram) {
        op.code = kRgBadParameter;
        return false;
    }
    // The bound is inclusive because the histogram has kMax + 1 entries: 256 for bytes, 65536 for
    // 16-bit samples.
    for (uint32_t i = 0; i <= op.kMax; ++i) histogram[i] = 0;
    AddChannelCounts(pixels, width, height, channels, stride, c, histogram);
    return true;
}

// Takes one histogram pointer per channel; a null entry skips that channel, while a null list is
// an error.
template <class T>
bool GetImageChannelHistogramsT(TypedOp<T>& op, const T* pixels, uint32_t width, uint32_t height,
                                uint32_t channels, uint32_t stride, uint32_t* const* histograms)
{
    OperationScope scope;
    if (!pixels || !histograms) {
        op.code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(op.code, width, height, channels, stride)) return false;
    // Every requested histogram is cleared before any counting starts, so a run stopped after the
    // first channel leaves zeros in the later ones, not the caller's old contents.
    for (uint32_t c = 0; c < channels; ++c)
        if (histograms[c])
            for (uint32_t i = 0; i <= op.kMax; ++i) histograms[c][i] = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        if (histograms[c] && !CountChannelHistogramT(op, pixels, width, height, channels, stride, c, histograms[c]))
            return false;
        // Skipped channels are reported too, so the progress still runs over the full channel
        // count.
        if (!ReportProgress(op.code, c, channels)) return false;
    }
    return true;
}

template <class T>
bool GetBrightnessHistogramT(TypedOp<T>& op, const T* pixels, uint32_t width, uint32_t height, uint32_t stride,
                             uint32_t flags, uint32_t* histogram)
{
    OperationScope scope;
    if (!pixels || !histogram) {
        op.code = kRgBadParameter;
        return false;
    }
    // Bit 1 of flags selects four samples per pixel instead of three, and bit 0 puts red at index
    // 2 instead of 0. Since bi = 2 - ri, blue takes the opposite end and green stays at index 1.
    const uint32_t step = flags & 2 ? 4 : 3, ri = flags & 1 ? 2 : 0, bi = 2 - ri;
    if (!RowsFit(op.code, width, height, step, stride)) return false;
    for (uint32_t i = 0; i <= op.kMax; ++i) histogram[i] = 0;
    for (uint32_t y = 0; y < height; ++y) {
        const T* p = pixels + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += step) {
            // In this order: green, then red, then blue added.
            double v = p[1] * 0.587;
            v += p[ri] * 0.299;
            v += p[bi] * 0.114;
            // The weighted sum is truncated, not rounded: red 10, green 20, blue 30 gives 11.74 +
            // 2.99 + 3.42 = 18.15 and counts in bin 18. A fourth sample has no influence.
            ++histogram[static_cast<uint32_t>(v)];
        }
        if (!ReportProgress(op.code, y, height)) return false;
    }
    return true;
}

// The header only declares these templates, so other source files can link to them only through
// the instantiations listed here. A further sample type would need its own lines.
template bool CountChannelHistogramT<uint8_t>(TypedOp<uint8_t>&, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                              uint32_t, uint32_t, uint32_t*);
template bool CountChannelHistogramT<uint16_t>(TypedOp<uint16_t>&, const uint16_t*, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t*);
template bool GetImageChannelHistogramsT<uint8_t>(TypedOp<uint8_t>&, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                                  uint32_t, uint32_t* const*);
template bool GetImageChannelHistogramsT<uint16_t>(TypedOp<uint16_t>&, const uint16_t*, uint32_t, uint32_t,
                                                   uint32_t, uint32_t, uint32_t* const*);
template bool GetBrightnessHistogramT<uint8_t>(TypedOp<uint8_t>&, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t*);
template bool GetBrightnessHistogramT<uint16_t>(TypedOp<uint16_t>&, const uint16_t*, uint32_t, uint32_t, uint32_t,
                                                uint32_t, uint32_t*);

// Works in up to two passes: modes 0 and 2 first find each channel's range and return it in
// minimums and maximums, while modes 1 and 3 read the range from those arrays. The second pass
// spreads the samples over the bins.
bool GetImageChannelHistogramsDoubleImpl(uint32_t& code, const double* pixels, uint32_t width, uint32_t height,
                                         uint32_t channels, uint32_t stride, uint32_t* const* histograms,
                                         double* minimums, double* maximums, uint32_t bins, uint32_t rangeMode)
{
    OperationScope scope;
    // No bins leaves no room to count in.
    if (!pixels || !histograms || !minimums || !maximums || bins == 0) {
        code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(code, width, height, channels, stride)) return false;
    for (uint32_t c = 0; c < channels; ++c)
        if (histograms[c])
            for (uint32_t i = 0; i < bins; ++i) histograms[c][i] = 0;
    // The starting limits are inverted, so the first ordinary sample replaces both. A channel
    // without a histogram is not scanned and returns these starting values in modes 0 and 2.
    std::vector<double> low(channels, 1e101), high(channels, -1e101), range(channels, 0.0);
    const uint32_t mode = rangeMode & 3;
    // The stride counts doubles, not bytes. The offsets are widened to 64 bits before multiplying,
    // so large images do not overflow a 32-bit index.
    auto sample = [&](uint32_t x, uint32_t y, uint32_t c) { return pixels[uint64_t(y) * stride + uint64_t(x) * channels + c]; };
    if (mode == 0 || mode == 2) {
        for (uint32_t c = 0; c < channels; ++c) {
            if (histograms[c])
                for (uint32_t y = 0; y < height; ++y)
                    for (uint32_t x = 0; x < width; ++x) {
                        const double v = sample(x, y, c);
                        // Both comparisons are false for NaN, so NaN samples never become a limit.
                        if (v > high[c]) high[c] = v;
                        if (v < low[c]) low[c] = v;
                    }
            minimums[c] = low[c];
            maximums[c] = high[c];
        }
    } else {
        for (uint32_t c = 0; c < channels; ++c) {
            low[c] = minimums[c];
            high[c] = maximums[c];
        }
    }
    for (uint32_t c = 0; c < channels; ++c) range[c] = high[c] - low[c];
    // Scaling by bins - 1 puts the maximum exactly on the last bin. With range 0 to 10 and 5 bins,
    // 5 gives 2, 9.9 gives 3.96 and so bin 3, and 10 gives bin 4.
    const double top = static_cast<double>(bins - 1);
    for (uint32_t c = 0; c < channels; ++c) {
        uint32_t* hist = histograms[c];
        if (hist) {
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x) {
                    double v = sample(x, y, c);
                    // Mode 1 pulls outside samples to the nearest limit and counts them there;
                    // mode 3 leaves them out. The negated test in mode 3 also drops NaN, which
                    // mode 1 lets through to bin 0.
                    if (mode == 1) v = v < low[c] ? low[c] : (v > high[c] ? high[c] : v);
                    else if (mode == 3 && !(v >= low[c] && v <= high[c])) continue;
                    uint32_t bin = 0;
                    // A channel whose limits are equal would divide by zero, so all its counted
                    // samples go to bin 0.
                    if (range[c] != 0) {
                        const double b = (v - low[c]) / range[c] * top;
                        // NaN samples and rounding past the ends stay inside the histogram.
                        bin = b >= top ? bins - 1 : (b > 0 ? static_cast<uint32_t>(b) : 0);
                    }
                    ++hist[bin];
                }
        }
        if (!ReportProgress(code, c, channels)) return false;
    }
    return true;
}

bool GetOneBitHistogramImpl(uint32_t& code, const uint8_t* rows, uint32_t width, uint32_t height, uint32_t stride,
                            uint32_t* histogram)
{
    if (!rows || !histogram) {
        code = kRgBadParameter;
        return false;
    }
    // Widened before adding 7, since a width near the 32-bit limit would otherwise wrap to a tiny
    // row size.
    const uint64_t rowBytes = (uint64_t(width) + 7) / 8;
    // The stride is in bytes here. A single row never uses it, so any value is accepted when the
    // height is 1.
    if (height > 1 && stride < rowBytes) {
        code = kRgBadParameter;
        return false;
    }
    // Number of set bits for every byte value, built once on the first call and shared by later
    // ones.
    static const auto bitCount = [] {
        struct T { uint8_t n[256]; } t{};
        for (int i = 0; i < 256; ++i) t.n[i] = static_cast<uint8_t>(__builtin_popcount(i));
        return t;
    }();
    uint64_t set = 0;
    const uint32_t whole = width / 8, rest = width % 8;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* r = rows + uint64_t(y) * stride;
        for (uint32_t i = 0; i < whole; ++i) set += bitCount.n[r[i]];
        // The leftmost pixel is the highest bit. A width of 10 gives one whole byte plus bits 7
        // and 6 of the next; the padding bits are ignored, and that next byte is not read when
        // rest is 0.
        for (uint32_t x = 0; x < rest; ++x) set += (r[whole] >> (7 - x)) & 1;
    }
    histogram[1] = static_cast<uint32_t>(set);
    // Clear pixels are derived from the total, so only set bits need counting.
    histogram[0] = static_cast<uint32_t>(uint64_t(width) * height - set);
    return true;
}

// Handles up to 8 channels, the size of the local mean array. Channels whose bit in channelMask is
// clear are skipped, and their entries in deviations and means stay as they were.
bool FindImageStandardDeviationImpl(uint32_t& code, const double* pixels, uint32_t width, uint32_t height,
                                    uint32_t channels, uint32_t stride, double* deviations, double* means,
                                    uint32_t channelMask)
{
    OperationScope scope;
    if (!pixels || !deviations || channels < 1 || channels > 8 || width == 0 || height == 0) {
        code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(code, width, height, channels, stride)) return false;
    const double n = double(width) * height;
    double mean[8] = {};
    auto at = [&](uint32_t x, uint32_t y, uint32_t c) { return pixels[uint64_t(y) * stride + uint64_t(x) * channels + c]; };
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(channelMask >> c & 1)) continue;
        double sum = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) sum += at(x, y, c);
        // Kept locally because means may be null while the second pass still needs the value.
        mean[c] = sum / n;
        if (means) means[c] = mean[c];
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(channelMask >> c & 1)) continue;
        double sq = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                const double v = at(x, y, c);
                // Truncated to a 32-bit integer; values outside its range saturate.
                const double t = std::isnan(v) ? 0 : (v >= 2147483647.0 ? 2147483647.0 : (v <= -2147483648.0 ? -2147483648.0 : std::trunc(v)));
                // Samples 1.5 and 2.5 have mean 2 but enter here as 1 and 2, so the squares sum to
                // 1 and the deviation is sqrt(1 / 2), about 0.707.
                sq += (t - mean[c]) * (t - mean[c]);
            }
        // Divides by n, not n - 1, so a single pixel gives a defined result.
        deviations[c] = std::sqrt(sq / n);
        if (!ReportProgress(code, c, channels)) return false;
    }
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GetImageChannelHistograms(const void* pixels, uint32_t width, uint32_t height,
                                                        uint32_t channels, uint32_t stride, uint32_t* const* histograms,
                                                        uint32_t flags)
{
    return RunExportBool("rg6_GetImageChannelHistograms", [&](Frame& f) {
        // Only the pattern 0x200 within these two bits selects 16-bit samples; the other three
        // combinations are read as bytes.
        if ((flags & 0x600) == 0x200) {
            TypedOp<uint16_t> op;
            GetImageChannelHistogramsT(op, static_cast<const uint16_t*>(pixels), width, height, channels, stride, histograms);
            f.code = op.code;
        } else {
            TypedOp<uint8_t> op;
            GetImageChannelHistogramsT(op, static_cast<const uint8_t*>(pixels), width, height, channels, stride, histograms);
            f.code = op.code;
        }
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetImageChannelHistogramsDouble(const double* pixels, uint32_t width, uint32_t height,
                                                              uint32_t channels, uint32_t stride, uint32_t bins,
                                                              uint32_t* const* histograms, double* minimums,
                                                              double* maximums, uint32_t rangeMode)
{
    return RunExportBool("rg6_GetImageChannelHistogramsDouble", [&](Frame& f) {
        // The export takes bins before the histograms, the routine takes it near the end, so the
        // arguments are reordered here.
        GetImageChannelHistogramsDoubleImpl(f.code, pixels, width, height, channels, stride, histograms, minimums,
                                            maximums, bins, rangeMode);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetOneBitHistogram(const uint8_t* rows, uint32_t width, uint32_t height, uint32_t stride,
                                                 uint32_t* histogram, uint32_t)
{
    return RunExportBool("rg6_GetOneBitHistogram",
                         [&](Frame& f) { GetOneBitHistogramImpl(f.code, rows, width, height, stride, histogram); });
}

// The unnamed argument after height is ignored: the samples per pixel come from bit 1 of flags.
RG_EXPORT RGBOOL RG_CALL _rg6_GetBrightnessHistogram(const void* pixels, uint32_t width, uint32_t height, uint32_t,
                                                     uint32_t stride, uint32_t* histogram, uint32_t flags)
{
    return RunExportBool("rg6_GetBrightnessHistogram", [&](Frame& f) {
        if ((flags & 0x600) == 0x200) {
            TypedOp<uint16_t> op;
            GetBrightnessHistogramT(op, static_cast<const uint16_t*>(pixels), width, height, stride, flags, histogram);
            f.code = op.code;
        } else {
            TypedOp<uint8_t> op;
            GetBrightnessHistogramT(op, static_cast<const uint8_t*>(pixels), width, height, stride, flags, histogram);
            f.code = op.code;
        }
    });
}
