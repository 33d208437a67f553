// The median engines, the 1-bit majority filter, the integer threshold
// filters and the exports of the rank and point filters.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/lut.h"
#include "core/library.h"
#include "colour/median_double.h"
#include "colour/threshold_double.h"
#include "compositing/despeckle.h"
#include "filters/filter_common.h"
#include "filters/median.h"
#include "filters/median_rows.h"
#include "rastergem_filters.h"
#include "filters/window_filter.h"

namespace Rastergem {

// Returns the element that sorting would put at index (count - 1) / 2, which is the lower of the
// two middle ones for an even count: index 4 of 9, index 1 of 4. The array is reordered in place,
// so a caller that still needs its order must pass a copy. An empty array gives 0.
int32_t QuickSelectMedian(int32_t* v, uint32_t count)
{
    if (count == 0) return 0;
    if (count == 1) return v[0];
    const int64_t k = (static_cast<int64_t>(count) - 1) / 2;
    // The bounds are signed because j can step to one below lo, which is -1 when lo is 0; an
    // unsigned index would wrap there and break the i <= j test.
    int64_t lo = 0, hi = static_cast<int64_t>(count) - 1;
    while (lo < hi) {
        // Median of three as the pivot, then a Hoare partition.
        const int64_t mid = lo + (hi - lo) / 2;
        int32_t a = v[lo], b = v[mid], c = v[hi];
        // The pivot is the middle value of the three, for example 3 for a = 5, b = 1, c = 3. Since
        // it occurs in the range, both inner scans of the first pass stop at it or earlier and
        // cannot leave the array.
        const int32_t pivot = a < b ? (b < c ? b : (a < c ? c : a)) : (a < c ? a : (b < c ? c : b));
        int64_t i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot) ++i;
            while (v[j] > pivot) --j;
            // Samples equal to the pivot are swapped too, and both indices move on. Without that
            // step two equal samples would hold i and j in place for ever, and image windows are
            // full of duplicates.
            if (i <= j) {
                const int32_t t = v[i];
                v[i] = v[j];
                v[j] = t;
                ++i;
                --j;
            }
        }
        // After the partition lo..j holds nothing above the pivot and i..hi nothing below it; a
        // position between j and i holds the pivot itself. The search goes on in the side that
        // contains k, or ends when k falls in that gap.
        if (k <= j) hi = j;
        else if (k >= i) lo = i;
        else break;
    }
    return v[k];
}

namespace {

// Windows up to this side run on a copy of the channel whose rows are padded
// with their edge samples, so that no read needs clamping.
constexpr uint32_t kPaddedWindowMax = 255;

// What a median filter stores at one position: the median, or with a
// threshold the dust-and-scratches blend.
template <class T>
struct MedianOutput {
    // The threshold as the caller gave it, tested here against zero alone to choose between plain
    // median and blend. The comparison with the sample difference uses t, the same value limited
    // to the highest sample.
    int32_t threshold;
    uint32_t t, highest;
    // A is the blend amount scaled to 0..highest, so the blend runs in integers, and half is the
    // rounding term added before the division by highest. For 8 bits and an amount of 0.5 they are
    // 127 and 128.
    int64_t A, half;
    // p is the source sample and m the window median. A difference equal to t still keeps p; a
    // larger one moves p towards m. With p = 100, m = 200, t = 20 and A = 127 the step is (12700 +
    // 128) / 255 = 50, so 150 is stored. The 64-bit p and A keep the product from overflowing at
    // 16 bits.
    inline T operator()(int64_t p, int32_t m) const
    {
        if (threshold == 0) return static_cast<T>(m);
        const int64_t d = p - m;
        if (static_cast<uint64_t>(d < 0 ? -d : d) > t)
            return static_cast<T>(p + ((m - p) * A + half) / static_cast<int64_t>(highest));
        return static_cast<T>(p);
    }
};

// Channel c of the source as rows of width + 2h samples, h edge samples
// repeated at each end.
template <class T>
void FillPadded(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, uint32_t c,
                int64_t h, T* padded)
{
    // With h = 1 a row a b c becomes a a b c c, so the window of pixel x starts at padded column x
    // and image column x sits at h + x. The padding is horizontal; rows above and below the image
    // are handled by the callers, which clamp their row pointers.
    const uint64_t pw = width + 2 * static_cast<uint64_t>(h);
    for (uint32_t y = 0; y < height; ++y) {
        const T* s = src + static_cast<uint64_t>(y) * srcStride + c;
        T* d = padded + y * pw;
        const T first = s[0], last = s[static_cast<uint64_t>(width - 1) * channels];
        for (int64_t p = 0; p < h; ++p) d[p] = first;
        for (uint32_t x = 0; x < width; ++x) d[h + x] = s[static_cast<uint64_t>(x) * channels];
        for (int64_t p = 0; p < h; ++p) d[h + width + p] = last;
    }
}

// 3 x 3: with the three samples of every column sorted, the window median is
// the median of the largest low, the median middle and the smallest high.
template <class T>
void Median3Channel(const T* padded, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                    uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t c, const MedianOutput<T>& emit,
                    T* lo, T* mid, T* hi, T* med)
{
    // The padded rows must have been made with h = 1, hence the two extra samples. lo, mid and hi
    // each take a full padded row of sorted columns, while med receives one median per image
    // pixel.
    const uint64_t pw = static_cast<uint64_t>(width) + 2;
    for (uint32_t y = 0; y < height; ++y) {
        const T* r0 = padded + ClampIndex(static_cast<int64_t>(y) - 1, height) * pw;
        const T* r1 = padded + y * pw;
        const T* r2 = padded + ClampIndex(static_cast<int64_t>(y) + 1, height) * pw;
        // As an example, columns 1 2 3, 4 5 6 and 7 8 9 give a largest low of 7, a median middle
        // of 5 and a smallest high of 3, whose median 5 is that of all nine. A column is sorted
        // once and then serves up to three neighbouring windows.
        SortColumns3(r0, r1, r2, pw, lo, mid, hi);
        MedianOfSorted3(lo, mid, hi, width, 1, med);
        const T* in = src + static_cast<uint64_t>(y) * srcStride + c;
        T* out = dst + static_cast<uint64_t>(y) * dstStride + c;
        if (emit.threshold == 0) {
            for (uint32_t x = 0; x < width; ++x) out[static_cast<uint64_t>(x) * channels] = med[x];
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                const uint64_t o = static_cast<uint64_t>(x) * channels;
                out[o] = emit(in[o], med[x]);
            }
        }
    }
}

// 3 x 3 over all channels at once on the interleaved rows: three padded
// source rows in a ring, each made once, and whole output rows. The median
// of nine is the same however it is found, so the bytes are those of the
// per-channel path. false when the buffers cannot be had.
template <class T>
bool Median3Interleaved(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                        uint32_t dstStride, const MedianOutput<T>& emit, uint32_t flags)
{
    const uint64_t ch = channels, rowLen = uint64_t(width) * ch, pw = rowLen + 2 * ch;
    RGArray<T> buf;
    // Seven rows in one allocation: three for the ring of padded source rows, then one each for
    // lo, mid, hi and med.
    buf.SetSize(pw * 7);
    if (!buf.Data()) return false;
    T* ring = buf.Data();
    T* lo = ring + 3 * pw;
    T* mid = lo + pw;
    T* hi = mid + pw;
    T* med = hi + pw;
    // The source row now in each ring place; -1 matches no row number, so the first request for a
    // place always fills it.
    int64_t held[3] = {-1, -1, -1};
    // Rows y - 1, y and y + 1 fall in different places modulo 3, so fetching one never overwrites
    // another that the current output row needs. At the top and bottom the clamped row number
    // repeats and finds its copy already held.
    auto padded = [&](uint32_t r) -> const T* {
        T* d = ring + (r % 3) * pw;
        if (held[r % 3] != int64_t(r)) {
            const T* s = src + uint64_t(r) * srcStride;
            std::memcpy(d, s, size_t(ch) * sizeof(T));
            // The row lands one pixel in, between a copy of its first pixel and a copy of its
            // last. Whole pixels are repeated, not single samples, so the channels stay aligned in
            // the padding.
            std::memcpy(d + ch, s, size_t(rowLen) * sizeof(T));
            std::memcpy(d + ch + rowLen, s + rowLen - ch, size_t(ch) * sizeof(T));
            held[r % 3] = r;
        }
        return d;
    };
    bool all = true;
    for (uint32_t c = 0; c < channels; ++c) all = all && ChannelSelected(flags, c);
    const bool avx2 = HasSimdFeature(9);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t ya = ClampIndex(static_cast<int64_t>(y) - 1, height);
        const uint32_t yb = ClampIndex(static_cast<int64_t>(y) + 1, height);
        const T* r0 = padded(ya);
        const T* r1 = padded(y);
        const T* r2 = padded(yb);
        const T* in = src + uint64_t(y) * srcStride;
        T* out = dst + uint64_t(y) * dstStride;
        // Plain medians of every channel go straight to the output row (its
        // source rows are in the ring already, so in place is safe).
        const bool direct = emit.threshold == 0 && all;
        T* target = direct ? out : med;
        if (avx2) {
            Median3RowAVX2(r0, r1, r2, pw, rowLen, ch, lo, mid, hi, target);
        } else {
            // The columns are sorted without regard to channel, but the three combined for one
            // median must belong to the same channel and so lie ch samples apart: for three
            // channels, samples i, i + 3 and i + 6 of the padded rows.
            SortColumns3(r0, r1, r2, pw, lo, mid, hi);
            MedianOfSorted3(lo, mid, hi, rowLen, ch, target);
        }
        // What remains are rows with a threshold or with unselected channels. Their medians went
        // to med, and the loop below copies selected channels alone, leaving the other samples of
        // the destination as they were.
        if (direct) continue;
        for (uint64_t i = 0; i < rowLen; ++i)
            if (ChannelSelected(flags, uint32_t(i % ch))) out[i] = emit.threshold == 0 ? med[i] : emit(in[i], med[i]);
    }
    return true;
}

// Larger windows: the running histogram, one column entering and one leaving
// per step, seeded at the start of each row by a selection. The histogram is
// empty on entry and is left empty.
template <class T>
void MedianHistogramChannel(const T* padded, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t c, uint32_t n,
                            const MedianOutput<T>& emit, uint32_t* count, int32_t* scratch, const T** rows)
{
    const int64_t h = n / 2;
    const uint64_t pw = width + 2 * static_cast<uint64_t>(h);
    // The side n is odd, so the area is odd and m is the median exactly when at most halfArea
    // samples lie below it and more than halfArea lie at or below it. For n = 5 the area is 25 and
    // halfArea 12.
    const uint32_t area = n * n, halfArea = area / 2;
    const uint64_t enter = 2 * static_cast<uint64_t>(h);
    for (uint32_t y = 0; y < height; ++y) {
        // Clamping the row pointers repeats the top and bottom image rows, the vertical
        // counterpart of the padding at the row ends.
        for (uint32_t i = 0; i < n; ++i)
            rows[i] = padded + ClampIndex(static_cast<int64_t>(y) - h + i, height) * pw;
        uint32_t k = 0;
        for (uint32_t j = 0; j < n; ++j)
            for (uint32_t i = 0; i < n; ++i) {
                const int32_t v = rows[i][j];
                scratch[k++] = v;
                ++count[v];
            }
        // The selection shuffles scratch, which does no harm here: the count of smaller samples
        // that follows does not depend on order, and the columns are read again from the padded
        // rows.
        int32_t m = QuickSelectMedian(scratch, area);
        uint32_t below = 0;
        for (uint32_t i = 0; i < area; ++i) below += scratch[i] < m ? 1u : 0u;
        const T* in = src + static_cast<uint64_t>(y) * srcStride + c;
        T* out = dst + static_cast<uint64_t>(y) * dstStride + c;
        out[0] = emit(in[0], m);
        for (uint32_t x = 1; x < width; ++x) {
            for (uint32_t i = 0; i < n; ++i) {
                // Going from x - 1 to x the window loses padded column x - 1 and gains column x +
                // 2h. For n = 5 and x = 1 that is column 0 out and column 5 in.
                const int32_t old = rows[i][x - 1], nv = rows[i][x + enter];
                --count[old];
                ++count[nv];
                // below counts the window samples smaller than m, and m still has its old value
                // during this loop. It must be kept in step with the histogram, because the search
                // that follows trusts it instead of counting again.
                below = below + (nv < m ? 1u : 0u) - (old < m ? 1u : 0u);
            }
            // Too many samples lie below m, so m moves down, taking off the count of each value it
            // reaches. With halfArea 12, a below of 13 and 3 samples at m - 1, one step leaves 10
            // and stops. As samples do lie below m, it cannot run past 0.
            if (below > halfArea) {
                do {
                    --m;
                    below -= count[m];
                } while (below > halfArea);
            } else {
                // The upward search adds counts until more than halfArea samples are passed, then
                // takes the last step back, which restores the meaning of below. An m that was
                // still right goes up one and returns. The loop ends inside the table because the
                // histogram holds the whole window.
                do {
                    below += count[m];
                    ++m;
                } while (below <= halfArea);
                --m;
                below -= count[m];
            }
            const uint64_t o = static_cast<uint64_t>(x) * channels;
            out[o] = emit(in[o], m);
        }
        // Take the row's last window out again.
        for (uint64_t j = width - 1; j < width - 1 + n; ++j)
            for (uint32_t i = 0; i < n; ++i) --count[rows[i][j]];
    }
}

// Shared body of the 8- and 16-bit filters. It checks the arguments, gets its buffers and takes
// one of three ways: all channels together for 3 x 3, one padded channel at a time, or clamped
// reads with a ring of window columns. Strides count samples of T, not bytes. A refusal or failed
// allocation returns false with op.error set.
template <class T>
bool MedianT(RankFilterRecord& op, const T* src, uint32_t width, uint32_t height, T* dst, uint32_t channels,
             uint32_t srcStride, uint32_t dstStride, uint32_t window, int32_t threshold, double amount, uint32_t flags)
{
    op.error = 0;
    if (!src || !dst || channels < 1 || channels > 8 || width == 0 || height == 0) {
        op.error = kRgBadParameter;
        return false;
    }
    const bool hasProgress = HasProgressCallback();
    // An even side is raised to the next odd one so that the window has a centre pixel: 4 becomes
    // 5, and 0 becomes 1.
    const uint32_t n = window % 2 ? window : window + 1;
    // The window ring is indexed with 32-bit counts.
    if (n > kMaxWindowSide) {
        op.error = kRgBadParameter;
        return false;
    }
    const int64_t h = n / 2;
    const uint32_t area = n * n, halfArea = area / 2;
    const uint32_t highest = op.highest;
    RGArray<uint32_t> hist;
    RGArray<int32_t> ring, scratch;
    RGArray<uint64_t> rows;
    // One counter for each value from 0 to highest. Samples index this table directly, so
    // op.highest must be the largest value the sample type can hold.
    hist.SetSize(static_cast<uint64_t>(highest) + 1);
    ring.SetSize(area);
    scratch.SetSize(area);
    rows.SetSize(n);
    if (!hist.Data() || !ring.Data() || !scratch.Data() || !rows.Data()) {
        op.error = kRgOutOfMemory;
        return false;
    }
    // A negative threshold turns into a very large unsigned number and is cut to highest. No
    // difference between two samples exceeds that, so the source samples are then stored
    // unchanged.
    const uint32_t t = static_cast<uint32_t>(threshold) < highest ? static_cast<uint32_t>(threshold) : highest;
    const int64_t A = static_cast<int64_t>(highest * ClampD(amount, 0.0, 1.0));
    const int64_t half = (static_cast<int64_t>(highest) + 1) / 2;
    const MedianOutput<T> emit{threshold, t, highest, A, half};
    uint32_t* count = hist.Data();
    // Padded copy of one channel and the row buffers of the faster paths;
    // without them the clamped reads below do the same work.
    RGArray<T> padded, lines;
    RGArray<const T*> rowPtr;
    const uint64_t pw = width + 2 * static_cast<uint64_t>(h);
    if (n <= kPaddedWindowMax) {
        padded.SetSize(pw * height);
        lines.SetSize(4 * pw);
        rowPtr.SetSize(n);
        // The fast path needs all three buffers. Dropping padded when one of the others is lacking
        // makes its null pointer the single sign of that, and the slower path takes over instead
        // of reporting an error.
        if (!lines.Data() || !rowPtr.Data()) padded.Free();
    }
    // The combined 3 x 3 pass that follows may also fail to get its own buffer. It does so before
    // writing anything, and control then simply goes on to the per-channel work.
    const bool fast = padded.Data() != nullptr;
    // Without a progress callback (reported per channel) 3 x 3 runs on all
    // channels at once.
    if (fast && n == 3 && !hasProgress && static_cast<const void*>(src) != static_cast<const void*>(dst) &&
        Median3Interleaved(src, width, height, channels, srcStride, dst, dstStride, emit, flags))
        return true;
    // The padded path clears the table once: MedianHistogramChannel expects it empty and hands it
    // back empty after its last row.
    if (fast) std::memset(count, 0, (static_cast<size_t>(highest) + 1) * sizeof(uint32_t));
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        if (fast) {
            // The whole channel is copied before any of its output is written, so the windows read
            // source samples even when dst is the same image as src.
            FillPadded(src, width, height, channels, srcStride, c, h, padded.Data());
            if (n == 3) {
                T* l = lines.Data();
                Median3Channel(padded.Data(), src, width, height, channels, srcStride, dst, dstStride, c, emit, l,
                               l + pw, l + 2 * pw, l + 3 * pw);
            } else {
                MedianHistogramChannel(padded.Data(), src, width, height, channels, srcStride, dst, dstStride, c, n,
                                       emit, count, scratch.Data(), rowPtr.Data());
            }
            // A false result stops the filter between channels; those already finished stay
            // written in dst.
            if (!Report(hasProgress, op.error, c, channels)) return false;
            continue;
        }
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t i = 0; i < n; ++i)
                rows[i] = static_cast<uint64_t>(ClampIndex(static_cast<int64_t>(y) - h + i, height)) * srcStride + c;
            std::memset(count, 0, (static_cast<size_t>(highest) + 1) * sizeof(uint32_t));
            auto sampleAt = [&](uint32_t i, int64_t col) {
                return static_cast<int32_t>(src[rows[i] + static_cast<uint64_t>(ClampIndex(col, width)) * channels]);
            };
            for (uint32_t j = 0; j < n; ++j)
                for (uint32_t i = 0; i < n; ++i) {
                    const int32_t v = sampleAt(i, static_cast<int64_t>(j) - h);
                    // The ring stores the window by columns, n samples each, so that the column
                    // which leaves can later be taken out without reading and clamping its source
                    // samples again.
                    ring[static_cast<uint64_t>(j) * n + i] = v;
                    ++count[v];
                }
            // The selection reorders what it is given, and the ring must keep its column order, so
            // it works on a copy.
            std::memcpy(scratch.Data(), ring.Data(), static_cast<size_t>(area) * sizeof(int32_t));
            int32_t m = QuickSelectMedian(scratch.Data(), area);
            uint32_t below = 0;
            for (int32_t v = 0; v < m; ++v) below += count[v];
            const T* in = src + static_cast<uint64_t>(y) * srcStride + c;
            T* out = dst + static_cast<uint64_t>(y) * dstStride + c;
            for (uint32_t x = 0; x < width; ++x) {
                if (x > 0) {
                    // Column x - 1 - h leaves and x + h enters, and both belong in slot (x - 1) %
                    // n. For n = 5 and x = 6 that is slot 0, where column 3 was put at x = 1 and
                    // which now receives column 8.
                    int32_t* slot = ring.Data() + static_cast<uint64_t>((x - 1) % n) * n;
                    const int64_t col = static_cast<int64_t>(x) + h;
                    for (uint32_t i = 0; i < n; ++i) {
                        const int32_t old = slot[i], nv = sampleAt(i, col);
                        --count[old];
                        if (old < m) --below;
                        ++count[nv];
                        if (nv < m) ++below;
                        slot[i] = nv;
                    }
                    // The same search as in MedianHistogramChannel, resting on the same rule:
                    // below is the number of window samples smaller than m.
                    if (below > halfArea) {
                        do {
                            --m;
                            below -= count[m];
                        } while (below > halfArea);
                    } else {
                        do {
                            below += count[m];
                            ++m;
                        } while (below <= halfArea);
                        --m;
                        below -= count[m];
                    }
                }
                const uint64_t o = static_cast<uint64_t>(x) * channels;
                out[o] = emit(in[o], m);
            }
        }
        if (!Report(hasProgress, op.error, c, channels)) return false;
    }
    return true;
}

// Builds one table over all sample values and applies it to the image in place: values below low
// become 0, values from the larger of low and high upwards become highest, and those between are
// kept.
template <class T>
bool ThresholdT(RankFilterRecord& op, T* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                uint32_t low, uint32_t high, uint32_t flags)
{
    op.error = 0;
    if (!image || channels < 1 || channels > 8 || width == 0 || height == 0) {
        op.error = kRgBadParameter;
        return false;
    }
    const uint32_t highest = op.highest;
    RGArray<T> table;
    table.SetSize(static_cast<uint64_t>(highest) + 1);
    if (!table.Data()) {
        op.error = kRgOutOfMemory;
        return false;
    }
    // Levels beyond the table mean "past the highest sample".
    if (low > highest + 1) low = highest + 1;
    if (high > highest + 1) high = highest + 1;
    // With low 50 and high 200, 49 becomes 0, 50 to 199 stay and 200 becomes 255. When low is
    // above high the middle range vanishes: with 100 and 50, 99 becomes 0 and 100 becomes 255.
    const uint32_t top = low > high ? low : high;
    for (uint32_t i = 0; i <= highest; ++i) {
        if (i < low) table[i] = 0;
        else if (i >= top) table[i] = static_cast<T>(highest);
        else table[i] = static_cast<T>(i);
    }
    // Channel c takes part when bit c of flags is set; the entries of the others stay null.
    const T* lists[8] = {};
    for (uint32_t c = 0; c < channels; ++c)
        if ((flags >> c) & 1u) lists[c] = table.Data();
    bool ok;
    if constexpr (sizeof(T) == 1) ok = ApplyLUTsToImageImpl(op.error, image, width, height, channels, stride, lists);
    else ok = ApplyLUTsToImageU16Impl(op.error, image, width, height, channels, stride, lists);
    return ok && op.error == 0;
}

}  // namespace

// The caller supplies a record whose highest is 255, as it sizes the histogram and scales the
// blend; op.error carries the reason for a false result.
bool MedianFilterU8Impl(RankFilterRecord& op, const uint8_t* src, uint32_t width, uint32_t height, uint8_t* dst,
                        uint32_t channels, uint32_t srcStride, uint32_t dstStride, uint32_t window, int32_t threshold,
                        double amount, uint32_t flags)
{
    return MedianT<uint8_t>(op, src, width, height, dst, channels, srcStride, dstStride, window, threshold, amount,
                            flags);
}

bool MedianFilterU16Impl(RankFilterRecord& op, const uint16_t* src, uint32_t width, uint32_t height, uint16_t* dst,
                         uint32_t channels, uint32_t srcStride, uint32_t dstStride, uint32_t window,
                         int32_t threshold, double amount, uint32_t flags)
{
    return MedianT<uint16_t>(op, src, width, height, dst, channels, srcStride, dstStride, window, threshold, amount,
                             flags);
}

// Images are packed eight pixels to a byte and strides count bytes. The ring holds the number of
// set bits in each window column, and ones is always their sum, so moving one pixel costs a single
// new column count.
bool MedianFilter1BitImpl(RankFilterRecord& op, const uint8_t* src, uint32_t width, uint32_t height,
                          uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint32_t window)
{
    op.error = 0;
    if (!src || !dst || width == 0 || height == 0) {
        op.error = kRgBadParameter;
        return false;
    }
    const bool hasProgress = HasProgressCallback();
    const uint32_t n = window % 2 ? window : window + 1;
    if (n > kMaxWindowSide) {
        op.error = kRgBadParameter;
        return false;
    }
    const int64_t h = n / 2;
    // A tie cannot occur because the area is odd: for 3 x 3 this is 4, and five set bits are
    // needed for a 1.
    const uint32_t halfArea = n * n / 2;
    // The median of 0/1 values is 1 exactly when more than half are 1, so the
    // running histogram reduces to a running count of set bits.
    RGArray<uint32_t> ring;
    RGArray<const uint8_t*> rows;
    ring.SetSize(n);
    rows.SetSize(n);
    if (!ring.Data() || !rows.Data()) {
        op.error = kRgOutOfMemory;
        return false;
    }
    // The leftmost pixel is the highest bit of its byte: x = 10 is read from byte 1, shifted right
    // by 5.
    auto bit = [](const uint8_t* row, uint32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1u; };
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t i = 0; i < n; ++i)
            rows[i] = src + static_cast<uint64_t>(ClampIndex(static_cast<int64_t>(y) - h + i, height)) * srcStride;
        auto colCount = [&](int64_t p) {
            const uint32_t x = ClampIndex(p, width);
            uint32_t s = 0;
            for (uint32_t i = 0; i < n; ++i) s += bit(rows[i], x);
            return s;
        };
        uint8_t* out = dst + static_cast<uint64_t>(y) * dstStride;
        uint32_t ones = 0;
        for (uint32_t x = 0; x < width; ++x) {
            if (x == 0) {
                // Column p of the first window goes to slot p + h and is added to the sum in the
                // same statement; columns left of the image repeat column 0.
                for (int64_t p = -h; p <= h; ++p) ones += ring[static_cast<uint64_t>(p + h)] = colCount(p);
            } else {
                const uint32_t slot = (x - 1) % n;
                const uint32_t s = colCount(static_cast<int64_t>(x) + h);
                // The leaving count is part of ones, so the unsigned subtraction cannot wrap. The
                // slot then takes the entering column, which will leave n steps later.
                ones = ones - ring[slot] + s;
                ring[slot] = s;
            }
            // One bit is set or cleared at a time, so the unused bits after the last pixel of a
            // row keep what the destination held.
            const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
            if (ones > halfArea) out[x >> 3] |= mask;
            else out[x >> 3] &= static_cast<uint8_t>(~mask);
        }
        if (!Report(hasProgress, op.error, y, height)) return false;
    }
    return true;
}

bool ThresholdFilterU8Impl(RankFilterRecord& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t stride, uint32_t low, uint32_t high, uint32_t flags)
{
    return ThresholdT<uint8_t>(op, image, width, height, channels, stride, low, high, flags);
}

bool ThresholdFilterU16Impl(RankFilterRecord& op, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t low, uint32_t high, uint32_t flags)
{
    return ThresholdT<uint16_t>(op, image, width, height, channels, stride, low, high, flags);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_MedianFilterImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                                double amount, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_MedianFilterImage", [&](Frame& f) -> RGBOOL {
        bool ok;
        if ((flags & kTypeMask) == kType16) {
            RankFilterRecord op{65535};
            ok = MedianFilterU16Impl(op, static_cast<const uint16_t*>(src), width, height,
                                     static_cast<uint16_t*>(dst), channels, srcStride, dstStride, window, 0, amount,
                                     flags);
            f.code = op.error;
        } else if ((flags & kTypeMask) == kTypeDouble) {
            // The double engine runs at the caller's level and reports nothing.
            CallerNesting level(f);
            ok = MedianFilterImageImpl(f.code, static_cast<const double*>(src), width, height, channels, srcStride,
                                       static_cast<double*>(dst), dstStride, window, 0.0, 0, flags);
        } else {
            RankFilterRecord op{255};
            ok = MedianFilterU8Impl(op, static_cast<const uint8_t*>(src), width, height, static_cast<uint8_t*>(dst),
                                    channels, srcStride, dstStride, window, 0, amount, flags);
            f.code = op.error;
        }
        return ok ? 1 : 0;
    });
}

// Runs the median engines with the caller's threshold, which confines the change to samples that
// differ from their median by more than it. A threshold of 0 stores the plain median and amount
// has no effect.
RG_EXPORT RGBOOL RG_CALL _rg6_DustAndScratches(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window,
                                               int32_t threshold, double amount, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_DustAndScratches", [&](Frame& f) -> RGBOOL {
        bool ok = false;
        if ((flags & kTypeMask) == kType16) {
            RankFilterRecord op{65535};
            ok = MedianFilterU16Impl(op, static_cast<const uint16_t*>(src), width, height,
                                     static_cast<uint16_t*>(dst), channels, srcStride, dstStride, window, threshold,
                                     amount, flags);
            f.code = op.error;
        } else if ((flags & kTypeMask) != kTypeDouble) {
            RankFilterRecord op{255};
            ok = MedianFilterU8Impl(op, static_cast<const uint8_t*>(src), width, height, static_cast<uint8_t*>(dst),
                                    channels, srcStride, dstStride, window, threshold, amount, flags);
            f.code = op.error;
        }
        // Double images have no threshold engine: FALSE, nothing recorded.
        return ok ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_MedianFilter1Bit(const uint8_t* src, uint32_t width, uint32_t height,
                                               uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint32_t window)
{
    return RunExport<RGBOOL>("rg6_MedianFilter1Bit", [&](Frame& f) -> RGBOOL {
        // The 1-bit filter uses this record for its error alone; the highest sample value plays no
        // part in it.
        RankFilterRecord op{255};
        const bool ok = MedianFilter1BitImpl(op, src, width, height, srcStride, dst, dstStride, window);
        f.code = op.error;
        return ok ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ThresholdFilter(void* image, uint32_t width, uint32_t height, int32_t channels,
                                              uint32_t stride, uint32_t low, uint32_t high, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_ThresholdFilter", [&](Frame& f) -> RGBOOL {
        CallerNesting level(f);  // the table application holds its own scope
        bool ok;
        if ((flags & kTypeMask) == kTypeDouble) {
            // A negative count has no image behind it.
            if (channels < 0) {
                f.code = kRgBadParameter;
                return 0;
            }
            ok = ThresholdFilterImpl(f.code, static_cast<double*>(image), width, height,
                                     static_cast<uint32_t>(channels), stride, static_cast<double>(low),
                                     static_cast<double>(high), flags);
        } else {
            // A negative count becomes 0, which ThresholdT refuses with kRgBadParameter, the same
            // code the double branch sets itself.
            const uint32_t ch = channels < 0 ? 0 : static_cast<uint32_t>(channels);
            if ((flags & kTypeMask) == kType16) {
                RankFilterRecord op{65535};
                ok = ThresholdFilterU16Impl(op, static_cast<uint16_t*>(image), width, height, ch, stride, low, high,
                                            flags);
                f.code = op.error;
            } else {
                RankFilterRecord op{255};
                ok = ThresholdFilterU8Impl(op, static_cast<uint8_t*>(image), width, height, ch, stride, low, high,
                                           flags);
                f.code = op.error;
            }
        }
        return ok ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DespeckleImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, uint32_t channelMask)
{
    return RunExport<RGBOOL>("rg6_DespeckleImage", [&](Frame& f) -> RGBOOL {
        CallerNesting level(f);  // the engine holds its own scope
        CRGDespeckle engine;
        const bool ok = DespeckleImageImpl(engine, image, width, height, channels, stride, channelMask);
        f.code = engine.error;
        // Reached after success and failure alike, since nothing returns earlier, and after the
        // error has been copied out of the engine.
        engine.FreeScratch();
        return ok ? 1 : 0;
    });
}
