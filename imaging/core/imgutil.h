// Channel operations over interleaved images of any sample type: split into
// planes and back, copy or set one channel, shuffle and reorder channels,
// RGB + alpha to RGBA and back, and the left-right mirror. Strides count
// elements of T. Each method leaves its outcome in code; a failed check writes nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "compositing/compositing_ops.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/pixel_rows.h"

namespace Rastergem {

namespace imgutil_detail {
// Calls f with the channel count as a compile-time constant for the common counts,
// so that the pixel loops unroll and vectorise; other counts get it at run time.
template <class F>
inline void WithChannels(uint32_t channels, F&& f)
{
    // Both forms of argument convert to uint32_t, so a callback can write "const uint32_t n = nc"
    // and serve every count; with a constant the value is known while compiling.
    switch (channels) {
    case 1: f(std::integral_constant<uint32_t, 1>{}); break;
    case 2: f(std::integral_constant<uint32_t, 2>{}); break;
    case 3: f(std::integral_constant<uint32_t, 3>{}); break;
    case 4: f(std::integral_constant<uint32_t, 4>{}); break;
    default: f(channels); break;
    }
}

// The same for counts 1 to 4 only.
template <class F>
inline void WithFewChannels(uint32_t channels, F&& f)
{
    // Each case passes a constant type, so callbacks may use decltype(nc)::value as an array size,
    // which the plain uint32_t of WithChannels would not allow. The default case stands for 4, so
    // callers must first rule out 0 and counts above 4.
    switch (channels) {
    case 1: f(std::integral_constant<uint32_t, 1>{}); break;
    case 2: f(std::integral_constant<uint32_t, 2>{}); break;
    case 3: f(std::integral_constant<uint32_t, 3>{}); break;
    default: f(std::integral_constant<uint32_t, 4>{}); break;
    }
}

// Reads exactly the first channels entries of the pointer list, so the list may be as short as the
// channel count.
template <class P>
inline bool AllGiven(P planes, uint32_t channels)
{
    for (uint32_t c = 0; c < channels; ++c)
        if (!planes[c]) return false;
    return true;
}
}  // namespace imgutil_detail

// One instance serves one sample type. The methods keep no image state between calls, but they
// share code, so two threads using the same object would overwrite each other's outcome.
template <class T>
class CRGImgUtilT {
public:
    // Full scale of a sample: 1 for floating point, otherwise the largest value of the type, such
    // as 255 for uint8_t or 65535 for uint16_t.
    T maxValue = std::is_floating_point_v<T> ? T(1) : std::numeric_limits<T>::max();
    // Written by Fail, and passed by reference to ReportProgress and SplitRGBARowSSSE3. The
    // methods do not clear it on entry, so the bool they return is what tells whether the latest
    // call went through.
    uint32_t code = 0;

    // A null entry in planes means that channel is not wanted. With 1 to 4 channels and all planes
    // present the image is read once; otherwise it is read once per wanted plane.
    bool SplitImage(const T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t imageStride,
                    T* const* planes, uint32_t planeStride)
    {
        using namespace imgutil_detail;
        if (!image || !planes || !channels) return Fail(kRgBadParameter);
        if (channels <= 4 && AllGiven(planes, channels)) {
            // Every plane wanted: one pass over the image.
            if constexpr (std::is_same_v<T, uint8_t>) {
                // The row kernels used here handle three and four 8-bit channels; one or two
                // channels go on to the generic loop below.
                if (channels >= 3) {
                    const PixelRowKernels& k = PixelRows();
                    for (uint32_t y = 0; y < height; ++y) {
                        // Widened before the multiplication: on a 64-bit build, row 70000 with a
                        // stride of 70000 starts at element 4900000000, which does not fit in 32
                        // bits.
                        const size_t o = size_t(y) * planeStride;
                        // With three channels the list may have only three entries, so planes[3]
                        // is not read and the kernel gets null in its place.
                        uint8_t* const rows[4] = {planes[0] + o, planes[1] + o, planes[2] + o,
                                                  channels == 4 ? planes[3] + o : nullptr};
                        (channels == 3 ? k.split3 : k.split4)(image + size_t(y) * imageStride, rows, width);
                    }
                    return true;
                }
            }
            WithFewChannels(channels, [&](auto nc) {
                constexpr uint32_t N = decltype(nc)::value;
                for (uint32_t y = 0; y < height; ++y) {
                    // The source pointer is set afresh for each row, because after width pixels it
                    // stands at width x N, which is short of the next row when the stride includes
                    // padding.
                    const T* __restrict s = image + size_t(y) * imageStride;
                    T* d[N];
                    for (uint32_t c = 0; c < N; ++c) d[c] = planes[c] + size_t(y) * planeStride;
                    for (uint32_t x = 0; x < width; ++x, s += N)
                        for (uint32_t c = 0; c < N; ++c) d[c][x] = s[c];
                }
            });
            return true;
        }
        // Reached with a missing plane or with more than four channels.
        for (uint32_t c = 0; c < channels; ++c) {
            T* plane = planes[c];
            if (!plane) continue;
            WithChannels(channels, [&](auto nc) {
                const uint32_t n = nc;
                for (uint32_t y = 0; y < height; ++y) {
                    // Starting at c and stepping by n picks out one channel: channel 2 of a
                    // five-channel image reads elements 2, 7, 12 and so on.
                    const T* __restrict s = image + size_t(y) * imageStride + c;
                    T* __restrict d = plane + size_t(y) * planeStride;
                    for (uint32_t x = 0; x < width; ++x) d[x] = s[size_t(x) * n];
                }
            });
        }
        return true;
    }

    // The inverse of SplitImage, with the same choice of paths. The __restrict pointers promise
    // that out does not overlap the planes, so combining into one of the source planes is not
    // allowed.
    bool CombineImageChannels(const T* const* planes, uint32_t width, uint32_t height, uint32_t channels,
                              uint32_t planeStride, T* out, uint32_t outStride)
    {
        using namespace imgutil_detail;
        if (!planes || !out || !channels) return Fail(kRgBadParameter);
        if (channels <= 4 && AllGiven(planes, channels)) {
            if constexpr (std::is_same_v<T, uint8_t>) {
                if (channels >= 3) {
                    const PixelRowKernels& k = PixelRows();
                    for (uint32_t y = 0; y < height; ++y) {
                        const size_t o = size_t(y) * planeStride;
                        // As in SplitImage, the fourth pointer is looked up only when there is a
                        // fourth channel.
                        const uint8_t* const rows[4] = {planes[0] + o, planes[1] + o, planes[2] + o,
                                                        channels == 4 ? planes[3] + o : nullptr};
                        (channels == 3 ? k.combine3 : k.combine4)(rows, out + size_t(y) * outStride, width);
                    }
                    return true;
                }
            }
            WithFewChannels(channels, [&](auto nc) {
                constexpr uint32_t N = decltype(nc)::value;
                for (uint32_t y = 0; y < height; ++y) {
                    T* __restrict d = out + size_t(y) * outStride;
                    const T* s[N];
                    // Row starts are worked out once per plane and row, which leaves the pixel
                    // loop with plain indexing by x.
                    for (uint32_t c = 0; c < N; ++c) s[c] = planes[c] + size_t(y) * planeStride;
                    for (uint32_t x = 0; x < width; ++x, d += N)
                        for (uint32_t c = 0; c < N; ++c) d[c] = s[c][x];
                }
            });
            return true;
        }
        // A missing plane leaves its channel of out as it was.
        for (uint32_t c = 0; c < channels; ++c) {
            const T* plane = planes[c];
            if (!plane) continue;
            WithChannels(channels, [&](auto nc) {
                const uint32_t n = nc;
                for (uint32_t y = 0; y < height; ++y) {
                    const T* __restrict s = plane + size_t(y) * planeStride;
                    // Writes only every n-th element from c on, so the channels of other planes,
                    // written by earlier turns of the loop, survive.
                    T* __restrict d = out + size_t(y) * outStride + c;
                    for (uint32_t x = 0; x < width; ++x) d[size_t(x) * n] = s[x];
                }
            });
        }
        return true;
    }

    // Takes one channel out into a plane of its own. Unlike a single-plane SplitImage call it
    // needs no pointer list, and it has a kernel path for 8-bit pixels of three or four channels.
    bool CopyImageChannel(const T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t imageStride,
                          uint32_t channel, T* out, uint32_t outStride)
    {
        using namespace imgutil_detail;
        if (!image || !out || !channels || channel >= channels) return Fail(kRgBadParameter);
        if constexpr (std::is_same_v<T, uint8_t>) {
            if (channels == 3 || channels == 4) {
                const PixelRowKernels& k = PixelRows();
                // The kernel is chosen once for the whole image; the channel is an argument of
                // each row call.
                const auto row = channels == 3 ? k.extract3 : k.extract4;
                for (uint32_t y = 0; y < height; ++y)
                    row(image + size_t(y) * imageStride, out + size_t(y) * outStride, width, channel);
                return true;
            }
        }
        WithChannels(channels, [&](auto nc) {
            const uint32_t n = nc;
            for (uint32_t y = 0; y < height; ++y) {
                const T* __restrict s = image + size_t(y) * imageStride + channel;
                T* __restrict d = out + size_t(y) * outStride;
                for (uint32_t x = 0; x < width; ++x) d[x] = s[size_t(x) * n];
            }
        });
        return true;
    }

    // The reverse of CopyImageChannel: only the chosen channel of image is written and its other
    // channels keep their values.
    bool SetImageChannel(const T* plane, uint32_t width, uint32_t height, uint32_t planeStride, T* image,
                         uint32_t channels, uint32_t imageStride, uint32_t channel)
    {
        using namespace imgutil_detail;
        // Zero channels is refused before channels - 1 is evaluated; otherwise the subtraction
        // would wrap to 4294967295 and let nearly every channel number through.
        if (!plane || !image || !channels || !imageStride || channel > channels - 1) return Fail(kRgBadParameter);
        WithChannels(channels, [&](auto nc) {
            const uint32_t n = nc;
            for (uint32_t y = 0; y < height; ++y) {
                const T* __restrict s = plane + size_t(y) * planeStride;
                T* __restrict d = image + size_t(y) * imageStride + channel;
                for (uint32_t x = 0; x < width; ++x) d[size_t(x) * n] = s[x];
            }
        });
        return true;
    }

    // map[c] < 255: output channel c = input channel map[c]; 255 keeps the output's value.
    bool ShuffleImageChannels(const T* image, uint32_t width, uint32_t height, uint32_t channels,
                              uint32_t imageStride, T* out, uint32_t outStride, const uint8_t* map)
    {
        if (!image || !out || !map || !channels || !imageStride || !outStride) return Fail(kRgBadParameter);
        // The whole map is checked before the first pixel is written. For four channels, {2, 1, 0,
        // 255} is accepted and swaps the first and third channels, while {4, 1, 0, 255} is refused
        // because there is no channel 4.
        for (uint32_t c = 0; c < channels; ++c)
            if (map[c] != 255 && map[c] >= channels) return Fail(kRgBadParameter);
        // Map entries are bytes and 255 is reserved, so a source index is at most 254 and lies
        // within this buffer.
        T px[256];
        for (uint32_t y = 0; y < height; ++y) {
            const T* s = image + size_t(y) * imageStride;
            T* d = out + size_t(y) * outStride;
            // Input and output pixels have the same channel count, so both pointers take equal
            // steps. When out is the input, the two strides must match as well for the rows to
            // line up.
            for (uint32_t x = 0; x < width; ++x, s += channels, d += channels) {
                // Read the whole pixel first so that out may be the input.
                const uint32_t n = channels < 256 ? channels : 256;
                for (uint32_t c = 0; c < n; ++c) px[c] = s[c];
                for (uint32_t c = 0; c < n; ++c)
                    if (map[c] != 255) d[c] = px[map[c]];
            }
        }
        return true;
    }

    // order[k] is the input channel of channel k, k below orderCount; out null works in place.
    bool ReorderChannels(T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t imageStride, T* out,
                         uint32_t outStride, const uint8_t* order, uint32_t orderCount)
    {
        // More entries than a pixel has channels would write into the next pixel.
        if (!image || !order || !orderCount || orderCount > channels) return Fail(kRgBadParameter);
        // Checked up front so that a bad entry cannot leave the image half reordered.
        for (uint32_t k = 0; k < orderCount; ++k)
            if (order[k] >= channels) return Fail(kRgBadParameter);
        // Only the in-place form needs the one-pixel buffer. With out given, tmp stays null on
        // purpose, which is why the next check looks at both.
        std::unique_ptr<T[]> tmp(out ? nullptr : new (std::nothrow) T[orderCount]);
        if (!out && !tmp) return Fail(kRgOutOfMemory);
        for (uint32_t y = 0; y < height; ++y) {
            T* s = image + size_t(y) * imageStride;
            T* d = out ? out + size_t(y) * outStride : nullptr;
            for (uint32_t x = 0; x < width; ++x, s += channels) {
                if (d) {
                    // This form has no pixel buffer, so out must not be image: order {1, 0} on the
                    // pixel (5, 9) would write 9 over the 5 and then read that 9 back, giving (9,
                    // 9).
                    for (uint32_t k = 0; k < orderCount; ++k) d[k] = s[order[k]];
                    // A full pixel is stepped over even when orderCount is smaller; the remaining
                    // channels of out keep what they held.
                    d += channels;
                } else {
                    // Gathered first and copied back afterwards, so no source is overwritten
                    // before it is read. Order {2, 1, 0} turns (10, 20, 30, 40) into (30, 20, 10,
                    // 40), the last channel being untouched.
                    for (uint32_t k = 0; k < orderCount; ++k) tmp[k] = s[order[k]];
                    std::memcpy(s, tmp.get(), sizeof(T) * orderCount);
                }
            }
        }
        return true;
    }

    // A null alpha plane is allowed and gives each pixel defaultAlpha; alphaStride is then not
    // used.
    bool CombineRGBAndAToRGBA(const T* rgb, uint32_t width, uint32_t height, uint32_t rgbStride, const T* alpha,
                              uint32_t alphaStride, T* out, uint32_t outStride, T defaultAlpha)
    {
        if (!rgb || !out) return Fail(kRgBadParameter);
        const PixelRowKernels& rows = PixelRows();
        for (uint32_t y = 0; y < height; ++y) {
            const T* s = rgb + size_t(y) * rgbStride;
            const T* a = alpha ? alpha + size_t(y) * alphaStride : nullptr;
            T* d = out + size_t(y) * outStride;
            // Resolved while compiling, because the kernel takes 8-bit pointers and the call would
            // not compile for other sample types. It covers the constant alpha case only; with an
            // alpha plane, bytes use the loop below too.
            if constexpr (std::is_same_v<T, uint8_t>) {
                if (!a) {
                    rows.rgbToRgba(s, d, width, defaultAlpha, false);
                    continue;
                }
            }
            for (uint32_t x = 0; x < width; ++x, s += 3, d += 4) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = a ? a[x] : defaultAlpha;
            }
        }
        return true;
    }

    // Either output may be null when only the other is wanted; both null is refused, as there
    // would be nothing to do.
    bool SplitRGBAToRGBPlusA(const T* rgba, uint32_t width, uint32_t height, uint32_t rgbaStride, T* rgbOut,
                             uint32_t rgbStride, T* alphaOut, uint32_t alphaStride)
    {
        if (!rgba || (!rgbOut && !alphaOut)) return Fail(kRgBadParameter);
        // Asked once per call rather than for each row.
        bool simd = false;
        if constexpr (std::is_same_v<T, uint8_t>) simd = IsSimdKernelAvailable(1);
        for (uint32_t y = 0; y < height; ++y) {
            const T* s = rgba + size_t(y) * rgbaStride;
            T* rgb = rgbOut ? rgbOut + size_t(y) * rgbStride : nullptr;
            T* a = alphaOut ? alphaOut + size_t(y) * alphaStride : nullptr;
            if constexpr (std::is_same_v<T, uint8_t>) {
                // When the kernel answers false, the row falls through to the plain loop, which
                // writes all of it again from the start.
                if (simd && SplitRGBARowSSSE3(code, s, rgb, a, width)) continue;
            }
            for (uint32_t x = 0; x < width; ++x, s += 4) {
                if (rgb) {
                    rgb[3 * size_t(x)] = s[0];
                    rgb[3 * size_t(x) + 1] = s[1];
                    rgb[3 * size_t(x) + 2] = s[2];
                }
                if (a) a[x] = s[3];
            }
        }
        return true;
    }

    // Mirrors in place, one row at a time through a copy. Elements between width x channels and
    // the stride keep their values and their place.
    bool HorizontalFlipImage(T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t rowStride)
    {
        if (!image) return Fail(kRgBadParameter);
        // The row buffer holds rowStride elements: a row of pixels must fit in it.
        if (uint64_t(width) * channels > rowStride && rowStride) return Fail(kRgBadParameter);
        std::unique_ptr<T[]> row(rowStride ? new (std::nothrow) T[rowStride] : nullptr);
        if (!row) return Fail(kRgOutOfMemory);
        // Stays null for other sample types and channel counts, and so selects the generic loop.
        void (*mirror)(const uint8_t*, uint8_t*, uint32_t) = nullptr;
        if constexpr (std::is_same_v<T, uint8_t>) {
            if (channels == 3) mirror = PixelRows().mirror3;
            if (channels == 4) mirror = PixelRows().mirror4;
        }
        for (uint32_t y = 0; y < height; ++y) {
            T* r = image + size_t(y) * rowStride;
            std::memcpy(row.get(), r, sizeof(T) * rowStride);
            if (mirror) {
                // The casts let this line compile for every T; it runs only when T is uint8_t,
                // since mirror is null otherwise.
                mirror(reinterpret_cast<const uint8_t*>(row.get()), reinterpret_cast<uint8_t*>(r), width);
            } else {
                imgutil_detail::WithChannels(channels, [&](auto nc) {
                    const uint32_t n = nc;
                    // Starts one past the last pixel and steps back before each copy: with 3
                    // pixels of 4 channels, s goes from 12 to 8, 4 and 0 while d goes 0, 4, 8.
                    const T* __restrict s = row.get() + size_t(width) * n;
                    T* __restrict d = r;
                    for (uint32_t x = 0; x < width; ++x, d += n) {
                        s -= n;
                        // Channels are copied forwards, so the pixels change places but each keeps
                        // its channel order.
                        for (uint32_t c = 0; c < n; ++c) d[c] = s[c];
                    }
                });
            }
            // A false answer stops the work with rows 0 to y already mirrored and the rest as they
            // were; the caller must not take the image as unchanged.
            if (!ReportProgress(code, y, height)) return false;
        }
        return true;
    }

private:
    // Returns false so that a check can record its code and leave in one statement.
    bool Fail(uint32_t c)
    {
        code = c;
        return false;
    }
};

}  // namespace Rastergem
