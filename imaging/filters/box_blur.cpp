// The box blur and sharpen engines and their exports. Both slide a ring of
// column statistics along each row: one column enters per pixel.
#include "filters/box_blur.h"
#include "filters/filter_common.h"
#include "rastergem_filters.h"
#include "filters/window_filter.h"

namespace Rastergem {

namespace {

// True means the image is refused and op.error says why. On success op.error is left alone, so
// callers clear it beforehand.
bool BadImage(BoxFilterRecord& op, const void* src, const void* dst, uint32_t width, uint32_t height,
              uint32_t channels)
{
    if (!src || !dst || channels < 1 || channels > 8 || width == 0 || height == 0) {
        op.error = kRgBadParameter;
        return true;
    }
    return false;
}

// An odd side gives the window a centre pixel with n / 2 samples on each side: 4 becomes 5, 0
// becomes 1, and 5 stays.
inline uint32_t OddWindow(uint32_t window) { return window % 2 ? window : window + 1; }

// Mean of the 3 x 3 or 5 x 5 window in integers, no blending.
template <class T, uint32_t N>
bool BoxBlurFixed(BoxFilterRecord& op, const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                  uint32_t srcStride, uint32_t dstStride, uint32_t flags)
{
    op.error = 0;
    // The width must hold a whole window, while a height of 1 is enough, because row indexes
    // outside the image go through ClampIndex.
    if (!src || !dst || channels < 1 || channels > 8 || width < N || height == 0) {
        op.error = kRgBadParameter;
        return false;
    }
    constexpr int64_t h = N / 2;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            const T* rows[N];
            // The row number is made signed before h is taken off; at y 0 with N 3 the indexes
            // asked for are -1, 0 and 1, where unsigned arithmetic would wrap. The channel offset
            // is part of each row pointer, so column offsets count whole pixels.
            for (uint32_t i = 0; i < N; ++i)
                rows[i] = src + static_cast<uint64_t>(ClampIndex(static_cast<int64_t>(y) - h + i, height)) * srcStride + c;
            auto colSum = [&](int64_t p) {
                const uint64_t off = static_cast<uint64_t>(ClampIndex(p, width)) * channels;
                // 32 bits are enough: 25 samples of 65535 add up to 1638375.
                uint32_t s = 0;
                for (uint32_t i = 0; i < N; ++i) s += rows[i][off];
                return s;
            };
            uint32_t ring[N];
            uint32_t total = 0;
            // Slot p + h receives column p, so the leftmost column of the first window lies in
            // slot 0. The ring is filled afresh for each row.
            for (int64_t p = -h; p <= h; ++p) total += ring[p + h] = colSum(p);
            // Source rows are read again for the rows below, so writing over src would feed
            // blurred samples into later windows.
            T* out = dst + static_cast<uint64_t>(y) * dstStride + c;
            out[0] = static_cast<T>(total / (N * N));
            for (uint32_t x = 1; x < width; ++x) {
                // This slot holds the column that leaves, x - 1 - h. With N 3 and x 4 it is slot
                // 0, filled at x 1 with column 2; the window moves from columns 2 .. 4 to 3 .. 5,
                // and column 5 takes the slot.
                const uint32_t slot = (x - 1) % N;
                const uint32_t s = colSum(static_cast<int64_t>(x) + h);
                // The leaving column must be subtracted before its slot is overwritten. Integer
                // sums stay exact however long the row is.
                total = total - ring[slot] + s;
                ring[slot] = s;
                out[static_cast<uint64_t>(x) * channels] = static_cast<T>(total / (N * N));
            }
        }
    }
    return true;
}

// Blends each sample with the mean of its window, amount being the share of the mean. The cost per
// pixel grows with the window's side, not its area, because only the entering column is summed.
template <class T>
bool BlurImageT(BoxFilterRecord& op, const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                uint32_t srcStride, uint32_t dstStride, uint32_t window, double amount, uint32_t flags)
{
    // At full strength the blend reduces to the truncated mean, which the integer version computes
    // directly. The test looks at the window as given, so a window of 4 takes the general path
    // even though it is widened to 5, as does an image narrower than the window.
    if (amount == 1.0) {
        if (window == 3 && width >= 3)
            return BoxBlurFixed<T, 3>(op, src, width, height, dst, channels, srcStride, dstStride, flags);
        if (window == 5 && width >= 5)
            return BoxBlurFixed<T, 5>(op, src, width, height, dst, channels, srcStride, dstStride, flags);
    }
    op.error = 0;
    if (BadImage(op, src, dst, width, height, channels)) return false;
    const bool hasProgress = HasProgressCallback();
    const uint32_t n = OddWindow(window);
    // Checked before the buffers are sized, since n sets their length.
    if (n > kMaxWindowSide) {
        op.error = kRgBadParameter;
        return false;
    }
    const int64_t h = n / 2;
    // The cast applies to the first factor, so the product is formed in double and cannot wrap in
    // 32 bits.
    const double area = static_cast<double>(n) * n;
    const double a = ClampD(amount, 0.0, 1.0);
    RGArray<double> ring;
    RGArray<const T*> rows;
    ring.SetSize(n);
    rows.SetSize(n);
    // A failed allocation shows up as a null data pointer, so both arrays are tested before the
    // first use.
    if (!ring.Data() || !rows.Data()) {
        op.error = kRgOutOfMemory;
        return false;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t i = 0; i < n; ++i)
                rows[i] = src + static_cast<uint64_t>(ClampIndex(static_cast<int64_t>(y) - h + i, height)) * srcStride + c;
            auto colSum = [&](int64_t p) {
                const uint64_t off = static_cast<uint64_t>(ClampIndex(p, width)) * channels;
                double s = 0;
                for (uint32_t i = 0; i < n; ++i) s += rows[i][off];
                return s;
            };
            const T* in = src + static_cast<uint64_t>(y) * srcStride + c;
            T* out = dst + static_cast<uint64_t>(y) * dstStride + c;
            double total = 0;
            for (uint32_t x = 0; x < width; ++x) {
                if (x == 0) {
                    total = 0;
                    for (int64_t p = -h; p <= h; ++p) total += ring[static_cast<uint64_t>(p + h)] = colSum(p);
                } else {
                    const uint32_t slot = (x - 1) % n;
                    const double s = colSum(static_cast<int64_t>(x) + h);
                    // The column sums are whole numbers, which double holds exactly at these
                    // sizes, so adding and subtracting along a row builds up no error.
                    total = total - ring[slot] + s;
                    ring[slot] = s;
                }
                // The mean is truncated before the blend and the blend again after it. A 3 x 3
                // total of 460 gives 51; with an input of 100 and amount 0.5 the blend is 75.5 and
                // 75 is written.
                const double mean = static_cast<double>(static_cast<int64_t>(total / area));
                const uint64_t i = static_cast<uint64_t>(x) * channels;
                out[i] = static_cast<T>(static_cast<int64_t>(in[i] * (1.0 - a) + mean * a));
            }
        }
        // Called once per filtered channel; unselected channels skip it through the continue
        // above. A false result ends the run with the channels done so far already written to dst.
        if (!Report(hasProgress, op.error, c, channels)) return false;
    }
    return true;
}

// Subtracts strength times a difference sum from each sample. The sum is the window's total minus
// n * n times the centre, so a flat area gives 0 and stays as it is. It is not divided by the
// area: the same strength acts more strongly in a larger window.
template <class T>
bool SharpenImageT(BoxFilterRecord& op, const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
                   uint32_t srcStride, uint32_t dstStride, uint32_t window, double strength, uint32_t flags)
{
    op.error = 0;
    if (BadImage(op, src, dst, width, height, channels)) return false;
    const bool hasProgress = HasProgressCallback();
    const uint32_t n = OddWindow(window);
    if (n > kMaxWindowSide) {
        op.error = kRgBadParameter;
        return false;
    }
    const int64_t h = n / 2;
    // The centre's weight; with the n * n - 1 ones of the other samples the weights add up to 0.
    // For n 3 it is -8.
    const double w0 = 1.0 - static_cast<double>(n) * n;
    // The centre row's sample is kept apart from the rest of its column, because it is weighted by
    // w0 only while its column is the middle one and by 1 otherwise.
    RGArray<double> centreRing, otherRing;
    RGArray<const T*> rows;
    centreRing.SetSize(n);
    otherRing.SetSize(n);
    rows.SetSize(n);
    if (!centreRing.Data() || !otherRing.Data() || !rows.Data()) {
        op.error = kRgOutOfMemory;
        return false;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t i = 0; i < n; ++i)
                rows[i] = src + static_cast<uint64_t>(ClampIndex(static_cast<int64_t>(y) - h + i, height)) * srcStride + c;
            // Row index h of the window is the centre row.
            auto fill = [&](uint64_t slot, int64_t p) {
                const uint64_t off = static_cast<uint64_t>(ClampIndex(p, width)) * channels;
                double other = 0;
                for (uint32_t i = 0; i < n; ++i)
                    if (i != h) other += rows[i][off];
                centreRing[slot] = rows[h][off];
                otherRing[slot] = other;
            };
            T* out = dst + static_cast<uint64_t>(y) * dstStride + c;
            for (uint32_t x = 0; x < width; ++x) {
                if (x == 0) {
                    for (int64_t p = -h; p <= h; ++p) fill(static_cast<uint64_t>(p + h), p);
                } else {
                    // The entering column overwrites the one that leaves, by the same slot rule as
                    // in the blur. No running total is kept, so nothing has to be subtracted
                    // first.
                    fill((x - 1) % n, static_cast<int64_t>(x) + h);
                }
                // Column x was stored h pixels earlier in slot (x - h - 1) % n, which equals (x +
                // h) % n because n is 2 * h + 1. With n 5 and x 4 that is slot 1, filled at x 2.
                const uint64_t centreSlot = (x + static_cast<uint64_t>(h)) % n;
                double t = 0;
                // The slots are summed in ring order rather than from left to right; only the
                // middle column's slot has to be known. With a centre of 110 among eight samples
                // of 100, t is 800 - 880 = -80, and a strength of 0.1 raises the centre to 118.
                for (uint64_t k = 0; k < n; ++k) t += otherRing[k] + centreRing[k] * (k == centreSlot ? w0 : 1.0);
                const double centre = centreRing[centreSlot];
                // The range limit comes before the integer cast, since sharpening can overshoot at
                // both ends. op.highest must therefore match the sample type T.
                const double v = ClampD(centre - strength * t, 0.0, op.highest);
                out[static_cast<uint64_t>(x) * channels] = static_cast<T>(static_cast<int64_t>(v));
            }
        }
        if (!Report(hasProgress, op.error, c, channels)) return false;
    }
    return true;
}

}  // namespace

// The templates above have internal linkage, so these plain functions, one per sample type, are
// what other source files can link to. For the sharpen engines the amount argument is the
// strength.
#define RG_WINDOW_ENGINE(Name, Impl, T)                                                                        \
    bool Name(BoxFilterRecord& op, const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,    \
              uint32_t srcStride, uint32_t dstStride, uint32_t window, double amount, uint32_t flags)          \
    {                                                                                                          \
        return Impl<T>(op, src, width, height, dst, channels, srcStride, dstStride, window, amount, flags);    \
    }
RG_WINDOW_ENGINE(BlurImageImpl, BlurImageT, uint8_t)
RG_WINDOW_ENGINE(BlurImageU16Impl, BlurImageT, uint16_t)
RG_WINDOW_ENGINE(SharpenImageImpl, SharpenImageT, uint8_t)
RG_WINDOW_ENGINE(SharpenImageU16Impl, SharpenImageT, uint16_t)
#undef RG_WINDOW_ENGINE

#define RG_FIXED_ENGINE(Name, T, N)                                                                            \
    bool Name(BoxFilterRecord& op, const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,    \
              uint32_t srcStride, uint32_t dstStride, uint32_t flags)                                          \
    {                                                                                                          \
        return BoxBlurFixed<T, N>(op, src, width, height, dst, channels, srcStride, dstStride, flags);         \
    }
RG_FIXED_ENGINE(BoxBlur3x3Impl, uint8_t, 3)
RG_FIXED_ENGINE(BoxBlur5x5Impl, uint8_t, 5)
RG_FIXED_ENGINE(BoxBlur3x3U16, uint16_t, 3)
RG_FIXED_ENGINE(BoxBlur5x5U16, uint16_t, 5)
#undef RG_FIXED_ENGINE

}  // namespace Rastergem

using namespace Rastergem;

// The type bits in flags choose how the untyped pointers are read: kType16 means 16-bit samples,
// any other type 8-bit ones. Strides are passed on unscaled and count samples, not bytes, so a
// packed row of 640 pixels with 3 channels has a stride of 1920 in both cases.
RG_EXPORT RGBOOL RG_CALL _rg6_BlurImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                        uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                        double amount, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_BlurImage", [&](Frame& f) -> RGBOOL {
        bool ok;
        if ((flags & kTypeMask) == kType16) {
            BoxFilterRecord op{65535.0};
            ok = BlurImageU16Impl(op, static_cast<const uint16_t*>(src), width, height, static_cast<uint16_t*>(dst),
                                  channels, srcStride, dstStride, window, amount, flags);
            // Copied on success as well, when the engine has left it at 0; the record itself lives
            // only for this call.
            f.code = op.error;
        } else {
            BoxFilterRecord op{255.0};
            ok = BlurImageImpl(op, static_cast<const uint8_t*>(src), width, height, static_cast<uint8_t*>(dst),
                               channels, srcStride, dstStride, window, amount, flags);
            f.code = op.error;
        }
        return ok ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SharpenImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                           double strength, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_SharpenImage", [&](Frame& f) -> RGBOOL {
        bool ok;
        if ((flags & kTypeMask) == kType16) {
            // The value here is the upper limit the engine cuts its results to, so it has to go
            // with the 16-bit call; 255 would flatten all brighter samples.
            BoxFilterRecord op{65535.0};
            ok = SharpenImageU16Impl(op, static_cast<const uint16_t*>(src), width, height,
                                     static_cast<uint16_t*>(dst), channels, srcStride, dstStride, window, strength,
                                     flags);
            f.code = op.error;
        } else {
            BoxFilterRecord op{255.0};
            ok = SharpenImageImpl(op, static_cast<const uint8_t*>(src), width, height, static_cast<uint8_t*>(dst),
                                  channels, srcStride, dstStride, window, strength, flags);
            f.code = op.error;
        }
        return ok ? 1 : 0;
    });
}
