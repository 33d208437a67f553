// Local histogram-statistics enhancement (see local_enhance.h). The window's
// mean and deviation are recomputed for every sample in two passes, in doubles.
#include "filters/local_enhance.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/frame.h"
#include "core/rgerrors.h"
#include "filters/filter_common.h"

namespace Rastergem {

template <class T>
uint32_t LocalHistogramEnhancementImpl(const T* input, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t inputStride, T* output, uint32_t outputStride,
                                       const LocalEnhanceParams& p)
{
    const uint64_t row = uint64_t(width) * channels;
    if (!input || !output || !p.mean || !p.deviation || channels < 1 || channels > 8 || width == 0 || height == 0 ||
        (height > 1 && (inputStride < row || outputStride < row)) || std::isnan(p.gain))
        return kRgBadParameter;
    const int64_t h = p.window / 2;
    // A window reaching past the image on both sides only repeats edge samples;
    // beyond the larger side its cost would grow without changing its sense.
    if (h > int64_t(width > height ? width : height)) return kRgBadParameter;
    const double n = double(2 * h + 1) * double(2 * h + 1);
    const double highest = double(std::numeric_limits<T>::max());
    const int64_t side = 2 * h + 1;
    uint32_t code = 0;
    // Edge-clamped sample (row j, column i of the window) of channel c; no
    // tables, whose size would follow the window rather than the image.
    auto at = [&](uint32_t y, uint32_t x, int64_t j, int64_t i, uint32_t c) {
        const uint64_t yy = ClampIndex(int64_t(y) + j - h, height), xx = ClampIndex(int64_t(x) + i - h, width);
        return double(input[yy * inputStride + xx * channels + c]);
    };
    for (uint32_t y = 0; y < height; ++y) {
        const T* in = input + uint64_t(y) * inputStride;
        T* out = output + uint64_t(y) * outputStride;
        for (uint32_t x = 0; x < width; ++x) {
            for (uint32_t c = 0; c < channels; ++c) {
                if (!ChannelSelected(p.flags, c)) continue;
                double sum = 0;
                for (int64_t j = 0; j < side; ++j)
                    for (int64_t i = 0; i < side; ++i) sum += at(y, x, j, i, c);
                const double m = sum / n;
                double sq = 0;
                for (int64_t j = 0; j < side; ++j)
                    for (int64_t i = 0; i < side; ++i) {
                        const double d = at(y, x, j, i, c) - m;
                        sq += d * d;
                    }
                const double s = std::sqrt(sq / n);
                const double v = double(in[uint64_t(x) * channels + c]);
                const bool region = (p.flags & 0x100) ? m <= p.k0 * p.mean[c] : m >= p.k0 * p.mean[c];
                const bool enhance = region && s >= p.k1 * p.deviation[c] && s <= p.k2 * p.deviation[c];
                // The product is held to the sample range before it is truncated.
                out[uint64_t(x) * channels + c] =
                    enhance ? static_cast<T>(std::trunc(ClampD(v * p.gain, 0.0, highest))) : static_cast<T>(v);
            }
        }
        if (!ReportProgress(code, y, height)) return code;
    }
    return code;
}

template uint32_t LocalHistogramEnhancementImpl<uint8_t>(const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                                         uint8_t*, uint32_t, const LocalEnhanceParams&);
template uint32_t LocalHistogramEnhancementImpl<uint16_t>(const uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                                          uint16_t*, uint32_t, const LocalEnhanceParams&);

}  // namespace Rastergem
