// Whole-image mean and population standard deviation per selected channel, for
// 8-bit, 16-bit, float and double samples, summed in double row by row.
#include <cmath>
#include <vector>

#include "core/frame.h"
#include "rastergem_noise.h"

namespace Rastergem {

namespace {

// Computes per-channel statistics over strided, interleaved pixels. Each export takes the channel
// mask and the sample type from flags and calls a template worker, which checks the arguments and
// then runs ChannelSum for one channel at a time. The deviation needs two passes, as the squares
// are taken around a finished mean. Results are stored at the channel's own index, and failures
// travel through the code reference.
template <class T>
bool Checked(uint32_t& code, const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
             const double* out)
{
    // Eight channels is the limit of both the mask bits and the mean array in DeviationT.
    if (!pixels || !out || channels < 1 || channels > 8 || width == 0 || height == 0 ||
        (height > 1 && stride < uint64_t(width) * channels)) {
        code = kRgBadParameter;
        return false;
    }
    return true;
}

// With squares false it adds plain samples and ignores mean; with squares true it adds squared
// distances from mean.
template <class T>
double ChannelSum(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t c,
                  double mean, bool squares)
{
    double sum = 0;
    for (uint32_t y = 0; y < height; ++y) {
        // The stride counts samples of T, not bytes.
        const T* p = pixels + uint64_t(y) * stride + c;
        for (uint32_t x = 0; x < width; ++x, p += channels) {
            const double v = double(*p);
            sum += squares ? (v - mean) * (v - mean) : v;
        }
    }
    return sum;
}

// The pixel count as a double (width x height may pass 32 bits).
double Count(uint32_t width, uint32_t height) { return double(uint64_t(width) * height); }

// Entries of unselected channels are left untouched: mask 5 on three channels writes means[0] and
// means[2].
template <class T>
bool MeanT(uint32_t& code, const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
           double* means, uint32_t mask)
{
    if (!Checked(code, pixels, width, height, channels, stride, means)) return false;
    for (uint32_t c = 0; c < channels; ++c)
        if (mask >> c & 1) means[c] = ChannelSum(pixels, width, height, channels, stride, c, 0, false) / Count(width, height);
    return true;
}

// The first loop finds the means, the second the deviations around them. Here means may be null,
// while deviations must be given. Samples 1 and 3 have mean 2, squares summing to 2 and a
// deviation of sqrt(2 / 2) = 1.
template <class T>
bool DeviationT(uint32_t& code, const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                double* deviations, double* means, uint32_t mask)
{
    if (!Checked(code, pixels, width, height, channels, stride, deviations)) return false;
    // A local copy, because the second pass needs the means even if the caller wants none.
    double mean[8] = {};
    const double n = Count(width, height);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(mask >> c & 1)) continue;
        mean[c] = ChannelSum(pixels, width, height, channels, stride, c, 0, false) / n;
        if (means) means[c] = mean[c];
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(mask >> c & 1)) continue;
        const double sq = ChannelSum(pixels, width, height, channels, stride, c, mean[c], true);
        // Reported before the result is stored: a false return leaves this and later deviations
        // unwritten, although the means are already out.
        if (!ReportProgress(code, c, channels)) return false;
        deviations[c] = std::sqrt(sq / n);
    }
    return true;
}

}  // namespace

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_FindImageMean(const void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t stride, double* means, uint32_t flags)
{
    return RunExportBool("rg6_FindImageMean", [&](Frame& f) {
        // The low eight bits select channels, bit 0 being channel 0.
        const uint32_t mask = flags & 0xFF;
        // Bits 9 and 10 form one two-bit type field: 0 is 8-bit, 0x200 16-bit, 0x400 double and
        // 0x600 float, not a mix of two flags.
        switch (flags & 0x600) {
        case 0x200: MeanT(f.code, static_cast<const uint16_t*>(pixels), width, height, channels, stride, means, mask); break;
        case 0x400: MeanT(f.code, static_cast<const double*>(pixels), width, height, channels, stride, means, mask); break;
        case 0x600: MeanT(f.code, static_cast<const float*>(pixels), width, height, channels, stride, means, mask); break;
        default: MeanT(f.code, static_cast<const uint8_t*>(pixels), width, height, channels, stride, means, mask); break;
        }
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FindImageStandardDeviation(const void* pixels, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t stride, double* deviations,
                                                         double* means, uint32_t flags)
{
    // Same flag layout as _rg6_FindImageMean; the casts must match the sample type, since pixels
    // arrives untyped.
    return RunExportBool("rg6_FindImageStandardDeviation", [&](Frame& f) {
        const uint32_t mask = flags & 0xFF;
        switch (flags & 0x600) {
        case 0x200:
            DeviationT(f.code, static_cast<const uint16_t*>(pixels), width, height, channels, stride, deviations, means, mask);
            break;
        case 0x400:
            DeviationT(f.code, static_cast<const double*>(pixels), width, height, channels, stride, deviations, means, mask);
            break;
        case 0x600:
            DeviationT(f.code, static_cast<const float*>(pixels), width, height, channels, stride, deviations, means, mask);
            break;
        default:
            DeviationT(f.code, static_cast<const uint8_t*>(pixels), width, height, channels, stride, deviations, means, mask);
            break;
        }
    });
}
