// Multiscale decomposition, recomposition and denoising (see multiscale.h).
// Every level has full size; only the hole distance grows. Three float planes
// are held whatever the number of levels.
#include "filters/multiscale.h"

#include <cmath>
#include <memory>
#include <new>
#include <type_traits>

#include "core/buffers.h"
#include "core/frame.h"
#include "core/rgerrors.h"
#include "filters/filter_common.h"
#include "rastergem_multiscale.h"

namespace Rastergem {

// Splits an image into detail layers plus a smooth residual, adds such layers back together, or
// shrinks small details to suppress noise. Each level smooths the previous plane with a hole
// distance of 1, 2, 4 and so on; the difference between the planes before and after is that
// level's detail, so details plus residual sum back to the input up to rounding. Decompose and
// Denoise both load the samples into float planes, call Smooth per level and exchange plane
// pointers instead of copying. Recompose only sums, taking off the 127 that 8-bit details carry.
// The exports pick the sample type from the flags and pass the returned code to the frame.
void AtrousSmoothLine(float* output, const float* input, uint64_t step, uint32_t n, uint32_t d)
{
    for (uint32_t i = 0; i < n; ++i) {
        // Left neighbour, mirrored about sample 0: with d = 4, i = 1 reads index 3. Sample 0
        // itself is not doubled.
        const uint64_t lo = i >= d ? i - d : d - i;
        // Right neighbour, mirrored about sample n - 1: with n = 8, d = 2, i = 7 the index 9
        // becomes 16 - 7 - 2 - 2 = 5. The 64-bit arithmetic keeps i + d and 2n from wrapping. A d
        // above n / 2 could push a mirrored index outside the line, which is why the callers check
        // the image size against the level count.
        const uint64_t hi = uint64_t(i) + d < n ? uint64_t(i) + d : 2ull * n - i - d - 2;
        // The weights add up to 4, so the caller's factor of 0.25 leaves a constant line
        // unchanged. The output is packed whatever the step, and must not overlap the input, since
        // later samples still read earlier ones.
        output[i] = 2.0f * input[uint64_t(i) * step] + input[lo * step] + input[hi * step];
    }
}

namespace {

using Plane = std::unique_ptr<float[]>;

// A float plane of n samples, uninitialised; null when it cannot be had.
Plane NewPlane(uint64_t n)
{
    // A request for no samples still gets a real allocation, so a null result means failure and
    // nothing else.
    if (n == 0) n = 1;
    // Tested by division, so that the byte size n * sizeof(float) is never formed from a count
    // that is too large.
    if (n > kMaxImageBytes / sizeof(float)) return nullptr;
    return Plane(new (std::nothrow) float[n]);
}

// One smoothing step at hole distance d of cur into next (both w x h, packed).
void Smooth(const float* cur, float* next, uint32_t w, uint32_t h, uint32_t d, float* line)
{
    // Rows go first, from cur into next. cur stays untouched, because the callers subtract next
    // from it afterwards to get the detail.
    for (uint32_t y = 0; y < h; ++y) {
        AtrousSmoothLine(line, cur + uint64_t(y) * w, 1, w, d);
        float* out = next + uint64_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) out[x] = 0.25f * line[x];
    }
    // The columns are then smoothed within next itself. Each column is computed completely into
    // line before it is written back; writing directly would feed smoothed samples into neighbours
    // still to be computed. line therefore needs room for the longer of w and h.
    for (uint32_t x = 0; x < w; ++x) {
        AtrousSmoothLine(line, next + x, w, h, d);
        for (uint32_t y = 0; y < h; ++y) next[uint64_t(y) * w + x] = 0.25f * line[y];
    }
}

// Converts a float result to the sample type: bytes are limited to 0..255 before the cast, because
// converting an out-of-range float to uint8_t is undefined. Float samples pass through without
// limits.
template <class T>
T StoreSample(float v)
{
    if constexpr (std::is_same_v<T, uint8_t>) return static_cast<T>(ClampD(v, 0.0, 255.0));
    else return v;
}

// With a single row the stride is never multiplied by anything but 0, so any value is accepted.
bool RowsFit(uint32_t width, uint32_t height, uint32_t stride) { return height <= 1 || stride >= width; }

}  // namespace

// Writes levels + 1 layers: layers[0] holds the finest detail, layers[levels - 1] the coarsest and
// layers[levels] the residual. Strides count samples, not bytes.
template <class T>
uint32_t CRGMultiscaleT<T>::Decompose(const T* input, uint32_t width, uint32_t height, uint32_t inputStride,
                                      uint32_t levels, T* const* layers, uint32_t layerStride)
{
    // Set ahead of the checks, so each early return below reports a bad parameter without naming
    // it again.
    error = kRgBadParameter;
    if (!input || !layers || levels < 1 || levels > 7) return error;
    for (uint32_t l = 0; l <= levels; ++l)
        if (!layers[l]) return error;
    // The last level uses d = 2^(levels - 1), and the mirroring needs d <= n / 2 on both axes. For
    // levels = 3 the largest d is 4, so each side must be at least 8.
    if (width < (1u << levels) || height < (1u << levels) || !RowsFit(width, height, inputStride) ||
        !RowsFit(width, height, layerStride))
        return error;
    const uint64_t n = uint64_t(width) * height;
    Plane a = NewPlane(n), b = NewPlane(n), line = NewPlane(width > height ? width : height);
    if (!a || !b || !line) return error = kRgOutOfMemory;
    // The whole input is converted before the first layer is written; from here on only the float
    // planes are read.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) a[uint64_t(y) * width + x] = float(input[uint64_t(y) * inputStride + x]);
    float *cur = a.get(), *next = b.get();
    for (uint32_t L = 0; L < levels; ++L) {
        Smooth(cur, next, width, height, 1u << L, line.get());
        for (uint32_t y = 0; y < height; ++y) {
            T* out = layers[L] + uint64_t(y) * layerStride;
            const uint64_t o = uint64_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                const float diff = cur[o + x] - next[o + x];
                // Byte details are stored around 127, so a difference of 0 becomes 127 and one of
                // -20 becomes 107. Differences below -127 or above 128 are clamped and cannot be
                // recovered by Recompose.
                if constexpr (std::is_same_v<T, uint8_t>) out[x] = StoreSample<T>(127.0f + diff);
                else out[x] = diff;
            }
        }
        // The smoothed plane becomes the next level's source and the old source its target. After
        // the last level cur therefore points at the residual.
        std::swap(cur, next);
    }
    for (uint32_t y = 0; y < height; ++y) {
        T* out = layers[levels] + uint64_t(y) * layerStride;
        for (uint32_t x = 0; x < width; ++x) out[x] = StoreSample<T>(cur[uint64_t(y) * width + x]);
    }
    return error = 0;
}

// The inverse of Decompose; count is the number of layers with the residual included, so levels +
// 1 for a full set.
template <class T>
uint32_t CRGMultiscaleT<T>::Recompose(const T* const* layers, uint32_t width, uint32_t height, uint32_t layerStride,
                                      uint32_t count, T* output, uint32_t outputStride)
{
    error = kRgBadParameter;
    if (!layers || !output || count == 0) return error;
    for (uint32_t l = 0; l < count; ++l)
        if (!layers[l]) return error;
    if (!RowsFit(width, height, layerStride) || !RowsFit(width, height, outputStride)) return error;
    // Every layer but the residual carries 127. Three byte layers of 130, 120 and 90 sum to 340;
    // less 2 * 127 = 254 that gives 86. A single layer has an offset of 0.
    const float offset = float(count - 1) * 127.0f;
    for (uint32_t y = 0; y < height; ++y) {
        const uint64_t o = uint64_t(y) * layerStride;
        T* out = output + uint64_t(y) * outputStride;
        for (uint32_t x = 0; x < width; ++x) {
            float sum = 0;
            // Adds from the last layer down to layer 0. The order matters to float rounding, so
            // changing it can change float results in their last bits.
            for (uint32_t l = count; l-- > 0;) sum += float(layers[l][o + x]);
            if constexpr (std::is_same_v<T, uint8_t>) out[x] = StoreSample<T>(sum - offset);
            else out[x] = sum;
        }
    }
    return error = 0;
}

namespace {

// Denoises one packed plane in place (stride width).
template <class T>
uint32_t DenoisePlane(const T* input, uint32_t inputStride, T* output, uint32_t outputStride, uint32_t width,
                      uint32_t height, float noise, float falloff)
{
    // Seven levels are fixed here, the last with d = 64, so 128 is the smallest side the mirroring
    // can handle.
    if (!input || !output || width < 128 || height < 128) return kRgBadParameter;
    if (!RowsFit(width, height, inputStride) || !RowsFit(width, height, outputStride)) return kRgBadParameter;
    float T7[7];
    // Thresholds for the seven levels. At L = 0 the exponent is 0 and the threshold is 0.8002 *
    // noise; at L = 3 the root is 2 and the factor exp(-2.5 * falloff). With noise 10 and falloff
    // 1 that gives about 8.0 and 0.66. A falloff of 0 uses the same threshold on every level.
    for (int L = 0; L < 7; ++L)
        T7[L] = float(0.8002 * double(noise) * std::exp(-2.5 * double(falloff) * (std::sqrt(double(L + 1)) - 1.0)));
    const uint64_t n = uint64_t(width) * height;
    Plane A = NewPlane(n), p = NewPlane(n), q = NewPlane(n), line = NewPlane(width > height ? width : height);
    if (!A || !p || !q || !line) return kRgOutOfMemory;
    // All input is read before any output is written, so Denoise can pass the same plane as both.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) A[uint64_t(y) * width + x] = float(input[uint64_t(y) * inputStride + x]);
    float *cur = A.get(), *next = p.get(), *spare = q.get();
    for (uint32_t L = 0; L < 7; ++L) {
        Smooth(cur, next, width, height, 1u << L, line.get());
        const float t = T7[L];
        for (uint64_t i = 0; i < n; ++i) {
            const float w = cur[i] - next[i];
            // Soft threshold: with t = 3 a detail of 5 becomes 2, -5 becomes -2, and anything from
            // -3 to 3 becomes 0. Values just past the threshold start near 0, which avoids a jump.
            const float s = w < -t ? w + t : (w > t ? w - t : 0.0f);
            cur[i] = s;
            // At level 0 cur is A itself, so the assignment above has already stored the first
            // detail there; adding it again would double it.
            if (L >= 1) A[i] += s;
        }
        // The plane just thresholded is free again, unless it is the accumulator.
        float* freed = L == 0 ? spare : cur;
        cur = next;
        next = freed;
    }
    // cur now holds the residual of level 7 and A the sum of the shrunken details, so their sum is
    // the denoised image.
    for (uint32_t y = 0; y < height; ++y) {
        T* out = output + uint64_t(y) * outputStride;
        const uint64_t o = uint64_t(y) * width;
        for (uint32_t x = 0; x < width; ++x) out[x] = StoreSample<T>(cur[o + x] + A[o + x]);
    }
    return 0;
}

}  // namespace

// Interleaved input is split into packed planes, the selected ones are denoised, and all are
// interleaved again. Unselected channels reach the output unchanged.
template <class T>
uint32_t CRGMultiscaleT<T>::Denoise(const T* input, uint32_t width, uint32_t height, uint32_t channels,
                                    uint32_t inputStride, T* output, uint32_t outputStride, float noise,
                                    float falloff, uint32_t flags)
{
    // A NaN threshold would zero every detail and leave only the residual.
    if (std::isnan(noise) || std::isnan(falloff)) return error = kRgBadParameter;
    // One channel needs no splitting and goes straight through; the channel bits in flags are not
    // consulted on this path.
    if (channels < 2) {
        // No channel at all names no plane to read.
        if (channels == 0) return error = kRgBadParameter;
        return error = DenoisePlane(input, inputStride, output, outputStride, width, height, noise, falloff);
    }
    const uint64_t row = uint64_t(width) * channels;
    if (!input || !output || channels > 5 || (height > 1 && (inputStride < row || outputStride < row)))
        return error = kRgBadParameter;
    const uint64_t n = uint64_t(width) * height;
    std::unique_ptr<T[]> planes[5];
    T* ptr[5] = {};
    for (uint32_t c = 0; c < channels; ++c) {
        if (n > kMaxImageBytes / sizeof(T)) return error = kRgOutOfMemory;
        planes[c].reset(new (std::nothrow) T[n ? n : 1]);
        if (!(ptr[c] = planes[c].get())) return error = kRgOutOfMemory;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const T* in = input + uint64_t(y) * inputStride;
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) ptr[c][uint64_t(y) * width + x] = in[uint64_t(x) * channels + c];
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        // A failure returns before the interleaving loop, so the output has not been touched by
        // then.
        if ((error = DenoisePlane(ptr[c], width, ptr[c], width, width, height, noise, falloff)) != 0) return error;
    }
    for (uint32_t y = 0; y < height; ++y) {
        T* out = output + uint64_t(y) * outputStride;
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) out[uint64_t(x) * channels + c] = ptr[c][uint64_t(y) * width + x];
    }
    return error = 0;
}

// The member templates are defined in this source file, so other sources can link only against the
// instances listed here.
template struct CRGMultiscaleT<uint8_t>;
template struct CRGMultiscaleT<float>;

}  // namespace Rastergem

using namespace Rastergem;

// Any type other than float is handled as bytes. The layers array is reinterpreted to match, so
// every layer must have the same sample type as the input.
RG_EXPORT RGBOOL RG_CALL _rg6_MultiscaleDecompose(const void* input, uint32_t width, uint32_t height,
                                                  uint32_t inputStride, uint32_t levels, void* const* layers,
                                                  uint32_t layerStride, uint32_t flags)
{
    return RunExportBool("rg6_MultiscaleDecompose", [&](Frame& f) {
        if ((flags & kTypeMask) == kTypeFloat)
            f.code = CRGMultiscaleT<float>().Decompose(static_cast<const float*>(input), width, height, inputStride,
                                                       levels, reinterpret_cast<float* const*>(layers), layerStride);
        else
            f.code = CRGMultiscaleT<uint8_t>().Decompose(static_cast<const uint8_t*>(input), width, height,
                                                         inputStride, levels,
                                                         reinterpret_cast<uint8_t* const*>(layers), layerStride);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_MultiscaleRecompose(void* const* layers, uint32_t width, uint32_t height,
                                                  uint32_t layerStride, uint32_t count, void* output,
                                                  uint32_t outputStride, uint32_t flags)
{
    return RunExportBool("rg6_MultiscaleRecompose", [&](Frame& f) {
        if ((flags & kTypeMask) == kTypeFloat)
            f.code = CRGMultiscaleT<float>().Recompose(reinterpret_cast<const float* const*>(layers), width, height,
                                                       layerStride, count, static_cast<float*>(output),
                                                       outputStride);
        else
            f.code = CRGMultiscaleT<uint8_t>().Recompose(reinterpret_cast<const uint8_t* const*>(layers), width,
                                                         height, layerStride, count, static_cast<uint8_t*>(output),
                                                         outputStride);
    });
}

// noise and falloff arrive as doubles and are narrowed to float before Denoise tests them for NaN.
RG_EXPORT RGBOOL RG_CALL _rg6_MultiscaleDenoise(const void* input, uint32_t width, uint32_t height,
                                                uint32_t channels, uint32_t inputStride, void* output,
                                                uint32_t outputStride, double noise, double falloff,
                                                uint32_t flags)
{
    return RunExportBool("rg6_MultiscaleDenoise", [&](Frame& f) {
        if ((flags & kTypeMask) == kTypeFloat)
            f.code = CRGMultiscaleT<float>().Denoise(static_cast<const float*>(input), width, height, channels,
                                                     inputStride, static_cast<float*>(output), outputStride,
                                                     float(noise), float(falloff), flags);
        else
            f.code = CRGMultiscaleT<uint8_t>().Denoise(static_cast<const uint8_t*>(input), width, height, channels,
                                                       inputStride, static_cast<uint8_t*>(output), outputStride,
                                                       float(noise), float(falloff), flags);
    });
}
