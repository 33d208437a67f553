// The double member of the threshold filters.
#include "colour/threshold_double.h"
#include "core/rgerrors.h"

namespace Rastergem {

// Clamps the channels picked by channelMask in place, one channel at a time; stride counts
// doubles, not bytes, and a NaN sample fails both comparisons and stays as it is.
bool ThresholdFilterImpl(uint32_t& code, double* image, uint32_t width, uint32_t height, uint32_t channels,
                         uint32_t stride, double low, double high, uint32_t channelMask)
{
    code = 0;
    if (!image) {
        code = kRgBadParameter;
        return false;
    }
    uint32_t bit = 1;
    // The mask bit rotates instead of shifting out, so channel 32 is governed by bit 0 again.
    for (uint32_t c = 0; c < channels; ++c, bit = (bit << 1) | (bit >> 31)) {
        if (!(channelMask & bit)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            double* s = image + static_cast<uint64_t>(y) * stride + c;
            for (uint32_t x = 0; x < width; ++x, s += channels) {
                if (*s > high) *s = high;
                else if (*s < low) *s = low;
            }
        }
    }
    return true;
}

}  // namespace Rastergem
