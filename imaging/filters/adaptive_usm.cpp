// Adaptive unsharp mask (see adaptive_usm.h).
#include "filters/adaptive_usm.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/buffers.h"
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

// One direction's response at every sample, mapped around mid-grey: the 3 x 3
// difference kernel weight x (centre - neighbour).
template <class T>
void Response(AdaptiveUsmRecord& op, const T* in, uint32_t width, uint32_t height, uint32_t channels,
              uint32_t stride, const Direction& d, std::vector<T>& out)
{
    double kernel[9] = {};
    kernel[4] = d.weight;
    kernel[(d.dy + 1) * 3 + (d.dx + 1)] = -d.weight;
    ConvolveWithReplicatedEdges(op, in, width, height, channels, out.data(), stride, width * channels, 3, 3, kernel,
                                1.0, true);
}

}  // namespace

template <class T>
bool ConvolveWithReplicatedEdges(AdaptiveUsmRecord& op, const T* input, uint32_t width, uint32_t height,
                                 uint32_t channels, T* output, uint32_t inputStride, uint32_t outputStride,
                                 uint32_t kw, uint32_t kh, const double* kernel, double scale, bool isSigned)
{
    if (height < 1 || width < 1 || channels < 1 || !input || !output || !kernel) return true;
    const int64_t hx = kw / 2, hy = kh / 2, cols = 2 * hx + 1;
    const double max = double(op.max), mid = double(op.max >> 1);
    std::vector<uint64_t> xo(static_cast<size_t>(cols));
    for (uint32_t y = 0; y < height; ++y) {
        T* out = output + uint64_t(y) * outputStride;
        for (uint32_t x = 0; x < width; ++x) {
            for (int64_t i = 0; i < cols; ++i) xo[uint64_t(i)] = uint64_t(ClampIndex(int64_t(x) + i - hx, width)) * channels;
            for (uint32_t c = 0; c < channels; ++c) {
                double sum = 0;
                for (int64_t j = -hy; j <= hy; ++j) {
                    const T* r = input + uint64_t(ClampIndex(int64_t(y) + j, height)) * inputStride + c;
                    const double* k = kernel + uint64_t(j + hy) * uint64_t(cols);
                    for (int64_t i = 0; i < cols; ++i) sum += double(r[xo[uint64_t(i)]]) * k[i];
                }
                const double v = isSigned ? ClampD(sum, -max, max) * 0.5 + mid : sum * scale;
                out[uint64_t(x) * channels + c] = static_cast<T>(ClampD(v, 0.0, max));
            }
        }
    }
    return true;
}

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
    // Past the largest image buffer the two work planes are never asked for.
    if (row * height > kMaxImageBytes / sizeof(T)) {
        op.error = kRgOutOfMemory;
        return false;
    }
    try {
        hp.resize(row * height);
        r.resize(row * height);
    } catch (const std::bad_alloc&) {
        op.error = kRgOutOfMemory;
        return false;
    }
    if (!Report(hasProgress, op.error, 0, 4)) return false;
    Response(op, input, width, height, channels, inputStride, kDirections[dirs[0]], hp);
    for (uint32_t k = 1; k < count; ++k) {
        Response(op, input, width, height, channels, inputStride, kDirections[dirs[k]], r);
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

template bool ConvolveWithReplicatedEdges<uint8_t>(AdaptiveUsmRecord&, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                                   uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, const double*,
                                                   double, bool);
template bool ConvolveWithReplicatedEdges<uint16_t>(AdaptiveUsmRecord&, const uint16_t*, uint32_t, uint32_t, uint32_t,
                                                    uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t, const double*,
                                                    double, bool);
template bool AdaptiveUnsharpMaskImpl<uint8_t>(AdaptiveUsmRecord&, const uint8_t*, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint8_t*, uint32_t, double, uint32_t, uint32_t);
template bool AdaptiveUnsharpMaskImpl<uint16_t>(AdaptiveUsmRecord&, const uint16_t*, uint32_t, uint32_t, uint32_t,
                                                uint32_t, uint32_t, uint16_t*, uint32_t, double, uint32_t, uint32_t);

}  // namespace Rastergem
