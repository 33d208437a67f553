// Adaptive unsharp mask (see adaptive_usm.h).
#include "filters/adaptive_usm.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/rgerrors.h"
#include "filters/filter_common.h"

namespace Rastergem {

namespace {

// Neighbour offset and weight of each direction: left, upper left, up, upper right,
// right, lower right, down, lower left. The axis directions count twice.
struct Direction {
    int dx, dy;
    double weight;
};
constexpr Direction kDirections[8] = {{-1, 0, 2}, {-1, -1, 1}, {0, -1, 2}, {1, -1, 1},
                                      {1, 0, 2},  {1, 1, 1},   {0, 1, 2},  {-1, 1, 1}};
constexpr int kMode0[] = {0, 4}, kMode1[] = {0, 2, 4, 6}, kMode2[] = {0, 1, 2, 3, 4, 5, 6, 7};

// One direction's response at every sample, mapped around mid-grey.
template <class T>
void Response(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, const Direction& d,
              double max, double mid, std::vector<T>& out)
{
    const uint64_t row = uint64_t(width) * channels;
    for (uint32_t y = 0; y < height; ++y) {
        const T* centre = in + uint64_t(y) * stride;
        const T* other = in + uint64_t(ClampIndex(int64_t(y) + d.dy, height)) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            const uint64_t xo = uint64_t(ClampIndex(int64_t(x) + d.dx, width)) * channels;
            for (uint32_t c = 0; c < channels; ++c) {
                const double s = d.weight * (double(centre[uint64_t(x) * channels + c]) - double(other[xo + c]));
                const double v = ClampD(ClampD(s, -max, max) * 0.5 + mid, 0.0, max);
                out[uint64_t(y) * row + uint64_t(x) * channels + c] = static_cast<T>(v);
            }
        }
    }
}

}  // namespace

template <class T>
bool AdaptiveUnsharpMaskImpl(AdaptiveUsmRecord& op, const T* input, uint32_t width, uint32_t height,
                             uint32_t channels, uint32_t inputStride, uint32_t outputStride, T* output,
                             uint32_t threshold, double amount, uint32_t mode, uint32_t flags)
{
    op.error = 0;
    const uint64_t row = uint64_t(width) * channels;
    // Modes above 2 name no direction set; a NaN amount would turn every moved pixel black.
    if (!input || !output || channels == 0 || width == 0 || height == 0 || mode > 2 || std::isnan(amount) ||
        (height > 1 && (inputStride < row || outputStride < row))) {
        op.error = kRgBadParameter;
        return false;
    }
    const bool hasProgress = HasProgressCallback();
    const int64_t max = op.max, min = op.min, mid = op.max >> 1;
    const int64_t limit = threshold < op.max ? threshold : op.max;
    const int* dirs = mode == 0 ? kMode0 : (mode == 1 ? kMode1 : kMode2);
    const uint32_t count = mode == 0 ? 2 : (mode == 1 ? 4 : 8);
    std::vector<T> hp, r;
    try {
        hp.resize(row * height);
        r.resize(row * height);
    } catch (const std::bad_alloc&) {
        op.error = kRgOutOfMemory;
        return false;
    }
    if (!Report(hasProgress, op.error, 0, 4)) return false;
    Response(input, width, height, channels, inputStride, kDirections[dirs[0]], double(max), double(mid), hp);
    for (uint32_t k = 1; k < count; ++k) {
        Response(input, width, height, channels, inputStride, kDirections[dirs[k]], double(max), double(mid), r);
        for (uint64_t i = 0; i < hp.size(); ++i) {
            const int64_t v = int64_t(hp[i]) + r[i] - mid;
            hp[i] = static_cast<T>(v < 0 ? 0 : (v > max ? max : v));
        }
        if (mode != 0 && !Report(hasProgress, op.error, k, count)) return false;
    }
    if (mode == 0 && !Report(hasProgress, op.error, 1, 2)) return false;
    for (uint32_t c = 0; c < channels; ++c) {
        if (c == 3 && (flags & 4)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            const T* in = input + uint64_t(y) * inputStride;
            T* out = output + uint64_t(y) * outputStride;
            const T* h = hp.data() + uint64_t(y) * row;
            for (uint64_t x = 0; x < width; ++x) {
                const uint64_t i = x * channels + c;
                const int64_t d = int64_t(h[i]) - mid;
                out[i] = std::llabs(d) <= limit
                             ? in[i]
                             : static_cast<T>(ClampD(double(in[i]) + amount * double(d), double(min), double(max)));
            }
        }
    }
    return Report(hasProgress, op.error, count, count);
}

template bool AdaptiveUnsharpMaskImpl<uint8_t>(AdaptiveUsmRecord&, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint8_t*, uint32_t, double, uint32_t, uint32_t);
template bool AdaptiveUnsharpMaskImpl<uint16_t>(AdaptiveUsmRecord&, const uint16_t*, uint32_t, uint32_t, uint32_t,
                                                uint32_t, uint32_t, uint16_t*, uint32_t, double, uint32_t, uint32_t);

}  // namespace Rastergem
