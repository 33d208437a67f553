// Adaptive double-window modified trimmed mean (see dwmtm.h).
#include "filters/dwmtm.h"

#include "core/rgerrors.h"
#include "filters/filter_common.h"

namespace Rastergem {

// Smooths the selected channels of the interior pixels in one pass from top to bottom. The sorted
// 3 x 3 neighbourhood gives a median, and the 5 x 5 values in a band around it are averaged.
// Arguments are checked first, and each finished row reports progress, the one place a started run
// can stop early. Output needs its own memory, because later windows still read input pixels at
// positions already written.
template <class T>
bool AdaptiveDWMTMFilterImpl(AdaptiveFilterRecord& op, const T* input, uint32_t width, uint32_t height, T* output,
                             uint32_t channels, uint32_t inputStride, uint32_t outputStride, double a, double b,
                             uint32_t flags)
{
    op.error = 0;
    const uint64_t row = uint64_t(width) * channels;
    // A one-row image passes with any stride, since only y = 0 is addressed. The 64-bit row keeps
    // a large width * channels from wrapping and letting a short stride through.
    if (!input || !output || channels == 0 || channels > 8 || width == 0 || height == 0 ||
        (height > 1 && (inputStride < row || outputStride < row))) {
        op.error = kRgBadParameter;
        return false;
    }
    const bool hasProgress = HasProgressCallback();
    const double q = a * b;
    auto in = [&](int64_t x, int64_t y, uint32_t c) -> int32_t {
        return input[uint64_t(y) * inputStride + uint64_t(x) * channels + c];
    };
    // An image under 5 pixels wide or high has no interior, so nothing is written and the result
    // is still true.
    for (int64_t y = 2; y + 2 < int64_t(height); ++y) {
        for (int64_t x = 2; x + 2 < int64_t(width); ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                if (!ChannelSelected(flags, c)) continue;
                int32_t v[9];
                int n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        // Insertion sort as the values arrive.
                        const int32_t s = in(x + dx, y + dy, c);
                        int i = n++;
                        while (i > 0 && v[i - 1] > s) v[i] = v[i - 1], --i;
                        v[i] = s;
                    }
                const int32_t median = v[4];
                // Both ends count: median 100 with q 20 keeps 80 and 120 but drops 79. The sum
                // reaches at most 25 * 65535 = 1638375, well inside int32_t.
                const double lo = median - q, hi = median + q;
                int32_t sum = 0, count = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        const int32_t s = in(x + dx, y + dy, c);
                        if (lo <= s && s <= hi) sum += s, ++count;
                    }
                // A negative or NaN q keeps no value: the pixel takes the median rather than 0.
                const double mean = count ? double(sum) / double(count) : double(median);
                // The cast drops the fraction, so a mean of 100.8 is stored as 100.
                output[uint64_t(y) * outputStride + uint64_t(x) * channels + c] = static_cast<T>(mean);
            }
        if (!Report(hasProgress, op.error, uint32_t(y), height)) return false;
    }
    return true;
}

template bool AdaptiveDWMTMFilterImpl<uint8_t>(AdaptiveFilterRecord&, const uint8_t*, uint32_t, uint32_t, uint8_t*,
                                               uint32_t, uint32_t, uint32_t, double, double, uint32_t);
template bool AdaptiveDWMTMFilterImpl<uint16_t>(AdaptiveFilterRecord&, const uint16_t*, uint32_t, uint32_t,
                                                uint16_t*, uint32_t, uint32_t, uint32_t, double, double, uint32_t);

}  // namespace Rastergem
