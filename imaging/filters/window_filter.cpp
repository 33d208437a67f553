// The statistical window filters and _rg6_Filter.
#include <cmath>
#include <limits>

#include "filters/filter_common.h"
#include "rastergem_filters.h"
#include "filters/window_filter.h"

namespace Rastergem {

// Replaces each selected sample with a statistic of the square window centred on it, for four
// sample types. The export picks the sample type from the flags and RunFilter picks the filter;
// every filter passes Prepare first, which may enlarge the window, then hands its arithmetic to
// one of two engines. ColumnRing folds whole columns and reuses them as the window slides, which
// suits sums, products and extremes, while Gather collects all window values for the harmonic and
// power means. Failures travel back through the error member and from there into the caller's
// code.
template <class T>
CRGImgFilterT<T>::CRGImgFilterT() : highest(SampleBounds<T>::Highest()), lowest(SampleBounds<T>::Lowest())
{
}

// Must run before either engine: it clears the error of an earlier call, rejects unusable buffers
// and settles the window side. Size is a reference, so the filter has to go on with the adjusted
// value, for instance when it derives the divisor size * size.
template <class T>
bool CRGImgFilterT<T>::Prepare(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t& size,
                               bool trace)
{
    error = 0;
    if (!src.ConstPixels() || !dst.Pixels() || src.channels < 1 || src.channels > 8 || src.width == 0 ||
        src.height == 0) {
        error = kRgBadParameter;
        return false;
    }
    hasProgress_ = HasProgressCallback();
    // The engines need an odd side so that the window has a centre: 0 becomes 1 and 4 becomes 5.
    // Rounding comes before the limit check, so 46338 turns into 46339 and passes, while 46340
    // turns into 46341, whose square 2147488281 exceeds 2147483647, and is refused.
    if (size % 2 == 0) {
        if (size < 0xFFFFFFFFu) ++size;
        if (trace) DebugTrace("Zero, or even filter size. Increasing to %d\n", static_cast<int>(size));
    }
    // Windows whose sample count leaves 32 bits are refused before any storage is sized.
    if (size == 0 || size > kMaxWindowSide) {
        error = kRgBadParameter;
        return false;
    }
    return true;
}

namespace {

// Integer samples lose their fraction towards zero, so 2.9 stores 2; a filter that wants rounding
// must add 0.5 itself. The value has to lie within T's range beforehand, because the narrowing
// from int64_t would wrap it.
template <class T>
inline T FromDouble(double v)
{
    if constexpr (std::numeric_limits<T>::is_integer) return static_cast<T>(static_cast<int64_t>(v));
    else return static_cast<T>(v);
}

// Rows (or columns) of a window, clamped into the image.
inline void ClampedOffsets(RGArray<uint64_t>& out, int64_t centre, uint32_t size, uint32_t limit, uint64_t scale)
{
    // With centre 0, size 5 and scale 1 the raw positions -2 to 2 become 0, 0, 0, 1, 2, so an edge
    // sample counts several times and the window always holds size entries. The caller must have
    // sized out already.
    const int64_t h = size / 2;
    for (uint32_t i = 0; i < size; ++i) out[i] = static_cast<uint64_t>(ClampIndex(centre - h + i, limit)) * scale;
}

// Column statistics of the ring filters: Column folds one column into a slot
// value, Combine folds the s slots into the output sample.
template <class T>
struct SumStat {
    using Slot = double;
    // The full sample count, size * size, not the number of slots. A 3 x 3 window summing to 26
    // gives 26 / 9 = 2.89 and stores 2 for integer types.
    double n;
    Slot Start() const { return 0.0; }
    void Add(Slot& s, T v) const { s += v; }
    T Combine(const Slot* slots, uint32_t count) const
    {
        double sum = 0;
        for (uint32_t i = 0; i < count; ++i) sum += slots[i];
        return FromDouble<T>(sum / n);
    }
};

// Takes the n-th root of each sample before multiplying, because the plain product of a large
// window would overflow a double. One zero sample makes the whole product 0.
template <class T>
struct GeoStat {
    using Slot = double;
    double invN, lo, hi;
    // Borrowed from FilterGeometricMean, whose array must outlive the ring pass; floating samples
    // never read it.
    const double* table;  // integer samples: v^(1/n) looked up
    Slot Start() const { return 1.0; }
    void Add(Slot& s, T v) const
    {
        if constexpr (std::numeric_limits<T>::is_integer) s *= table[v];
        else s *= std::pow(static_cast<double>(v), invN);
    }
    T Combine(const Slot* slots, uint32_t count) const
    {
        double p = 1.0;
        for (uint32_t i = 0; i < count; ++i) p *= slots[i];
        return FromDouble<T>(ClampD(p, lo, hi));
    }
};

// The start value must be one that no sample can lose to: lowest for the maximum, highest for the
// minimum. Comparisons with NaN are false, so a NaN sample never replaces the current extreme.
template <class T, bool kMax>
struct ExtremeStat {
    using Slot = T;
    T start;
    Slot Start() const { return start; }
    void Add(Slot& s, T v) const
    {
        if (kMax ? v > s : v < s) s = v;
    }
    T Combine(const Slot* slots, uint32_t count) const
    {
        T m = start;
        for (uint32_t i = 0; i < count; ++i)
            if (kMax ? slots[i] > m : slots[i] < m) m = slots[i];
        return m;
    }
};

template <class T>
struct MidStat {
    // Start fills hi with the lowest value and lo with the highest, so the first sample folded in
    // replaces both unless it equals a bound. The order of the members matters to that brace
    // initialiser.
    struct Slot {
        T hi, lo;
    };
    T lowest, highest;
    Slot Start() const { return {lowest, highest}; }
    void Add(Slot& s, T v) const
    {
        if (v > s.hi) s.hi = v;
        if (v < s.lo) s.lo = v;
    }
    T Combine(const Slot* slots, uint32_t count) const
    {
        T mx = lowest, mn = highest;
        for (uint32_t i = 0; i < count; ++i) {
            if (slots[i].hi > mx) mx = slots[i].hi;
            if (slots[i].lo < mn) mn = slots[i].lo;
        }
        // The 32-bit sum has room for two 16-bit maxima, 65535 + 65535 = 131070. The shift rounds
        // down, so extremes 10 and 13 give 11.
        if constexpr (std::numeric_limits<T>::is_integer)
            return static_cast<T>((static_cast<uint32_t>(mx) + static_cast<uint32_t>(mn)) >> 1);
        else return static_cast<T>((mx + mn) * static_cast<T>(0.5));
    }
};

}  // namespace

// Keeps one folded value per window column, so moving one pixel right costs one new column and one
// Combine instead of size * size reads. Source and destination must not overlap, since later
// windows still read rows whose output is already written. Unselected channels leave the
// destination untouched.
template <class T>
template <class Stat>
bool CRGImgFilterT<T>::ColumnRing(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                                  uint32_t flags, Stat& stat)
{
    using Slot = typename Stat::Slot;
    RGArray<Slot> ring;
    RGArray<uint64_t> rows;
    ring.SetSize(size);
    rows.SetSize(size);
    if (!ring.Data() || !rows.Data()) {
        error = kRgOutOfMemory;
        return false;
    }
    const uint32_t w = src.width, ch = src.channels;
    const int64_t h = size / 2;
    const T* base = src.ConstPixels();
    // Folds the size samples of column x around the current row. It reads rows, which therefore
    // has to be refreshed for each y before the first call; the offsets in it are in samples, not
    // bytes, because base is a T pointer.
    auto column = [&](uint32_t c, int64_t x) {
        Slot s = stat.Start();
        const uint64_t col = static_cast<uint64_t>(ClampIndex(x, w)) * ch + c;
        for (uint32_t j = 0; j < size; ++j) stat.Add(s, base[rows[j] + col]);
        return s;
    };
    for (uint32_t c = 0; c < ch; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < src.height; ++y) {
            ClampedOffsets(rows, y, size, src.height, src.stride);
            T* out = dst.Row(y) + c;
            for (uint32_t x = 0; x < w; ++x) {
                if (x == 0) {
                    for (int64_t i = -h; i <= h; ++i) ring[static_cast<uint64_t>(i + h)] = column(c, i);
                } else {
                    // Overwrites the column that has just left the window. With size 3, x = 0
                    // fills the slots with columns -1, 0, 1; x = 1 puts column 2 into slot 0 over
                    // column -1, and x = 2 puts column 3 into slot 1 over column 0. The slots end
                    // up rotated, so Combine must not depend on their order.
                    ring[(x - 1) % size] = column(c, static_cast<int64_t>(x) + h);
                }
                out[static_cast<uint64_t>(x) * ch] = stat.Combine(ring.Data(), size);
            }
        }
        // A false result stops the run between channels, and the channels finished so far stay
        // written in dst.
        if (!Report(hasProgress_, error, c, ch)) return false;
    }
    return true;
}

// For statistics that want all values at once. Reduce receives a pointer to a shared buffer that
// is refilled for the next sample, so it must not keep it. As in ColumnRing, the destination must
// not overlap the source.
template <class T>
template <class Reduce>
bool CRGImgFilterT<T>::Gather(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                              uint32_t flags, Reduce reduce)
{
    const uint64_t n = static_cast<uint64_t>(size) * size;
    RGArray<double> values;
    RGArray<uint64_t> rows, cols;
    // This buffer grows with the square of the side: at 46339 it needs 2147302921 doubles, about
    // 17 GB, so a failed allocation is a realistic outcome.
    values.SetSize(n);
    rows.SetSize(size);
    cols.SetSize(size);
    if (!values.Data() || !rows.Data() || !cols.Data()) {
        error = kRgOutOfMemory;
        return false;
    }
    const uint32_t ch = src.channels;
    const T* base = src.ConstPixels();
    for (uint32_t y = 0; y < src.height; ++y) {
        ClampedOffsets(rows, y, size, src.height, src.stride);
        T* out = dst.Row(y);
        for (uint32_t x = 0; x < src.width; ++x) {
            // Column offsets are scaled by the channel count and exclude the channel itself, which
            // lets one set serve every channel of the pixel.
            ClampedOffsets(cols, x, size, src.width, ch);
            for (uint32_t c = 0; c < ch; ++c) {
                if (!ChannelSelected(flags, c)) continue;
                uint64_t k = 0;
                for (uint32_t j = 0; j < size; ++j)
                    for (uint32_t i = 0; i < size; ++i) values[k++] = base[rows[j] + cols[i] + c];
                out[static_cast<uint64_t>(x) * ch + c] = reduce(values.Data(), n);
            }
        }
        if (!Report(hasProgress_, error, y, src.height)) return false;
    }
    return true;
}

template <class T>
bool CRGImgFilterT<T>::FilterArithmeticMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst,
                                            uint32_t size, uint32_t flags)
{
    if (!Prepare(src, dst, size, true)) return false;
    SumStat<T> stat{static_cast<double>(size) * size};
    return ColumnRing(src, dst, size, flags, stat);
}

template <class T>
bool CRGImgFilterT<T>::FilterGeometricMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                                           uint32_t flags)
{
    if (!Prepare(src, dst, size, false)) return false;
    const double invN = 1.0 / (static_cast<double>(size) * size);
    RGArray<double> table;
    if constexpr (std::numeric_limits<T>::is_integer) {
        // One entry for each value from 0 to highest, since GeoStat indexes the table with the
        // sample itself. This replaces a pow call per sample read.
        table.SetSize(static_cast<uint64_t>(highest) + 1);
        if (!table.Data()) {
            error = kRgOutOfMemory;
            return false;
        }
        for (uint64_t v = 0; v < table.Count(); ++v) table[v] = std::pow(static_cast<double>(v), invN);
    }
    GeoStat<T> stat{invN, lowest, highest, table.Data()};
    return ColumnRing(src, dst, size, flags, stat);
}

template <class T>
bool CRGImgFilterT<T>::FilterHarmonicMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                                          uint32_t flags)
{
    if (!Prepare(src, dst, size, false)) return false;
    const double lo = lowest, hi = highest;
    return Gather(src, dst, size, flags, [lo, hi](const double* v, uint64_t n) {
        double sum = 0.0;
        for (uint64_t i = 0; i < n; ++i) {
            // A zero sample would divide by zero; the harmonic mean tends to 0 there, so 0 is
            // returned at once, clamped to the sample range.
            if (v[i] == 0.0) return FromDouble<T>(ClampD(0.0, lo, hi));
            sum += 1.0 / v[i];
        }
        const double r = static_cast<double>(n) / sum;
        // Integer results are rounded here, unlike in the other filters. Eight samples of 6 and
        // one of 2 give 9 / 1.833 = 4.91, which stores 5 rather than 4.
        if constexpr (std::numeric_limits<T>::is_integer) return FromDouble<T>(ClampD(r + 0.5, lo, hi));
        else return FromDouble<T>(ClampD(r, lo, hi));
    });
}

template <class T>
bool CRGImgFilterT<T>::FilterPowerMean(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                                       int32_t q, uint32_t flags)
{
    if (!Prepare(src, dst, size, false)) return false;
    const double lo = lowest, hi = highest, qd = q;
    // Averages the q-th powers and takes the q-th root. With q = 2, eight zeros and one 9 give 81
    // / 9 = 9 and store 3. For a negative q a zero sample has an infinite power, so the flag fixes
    // the result at 0.
    return Gather(src, dst, size, flags, [lo, hi, qd](const double* v, uint64_t n) {
        double sum = 0.0;
        bool zero = false;
        for (uint64_t i = 0; i < n; ++i) {
            if (v[i] == 0.0 && qd < 0) zero = true;
            sum += std::pow(v[i], qd);
        }
        double r = 0.0;
        if (!zero && sum != 0.0) r = std::pow(sum / static_cast<double>(n), 1.0 / qd);
        return FromDouble<T>(ClampD(r, lo, hi));
    });
}

template <class T>
bool CRGImgFilterT<T>::FilterMidpoint(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                                      uint32_t flags)
{
    if (!Prepare(src, dst, size, false)) return false;
    MidStat<T> stat{static_cast<T>(lowest), static_cast<T>(highest)};
    return ColumnRing(src, dst, size, flags, stat);
}

template <class T>
bool CRGImgFilterT<T>::FilterMaximum(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                                     uint32_t flags)
{
    if (!Prepare(src, dst, size, false)) return false;
    ExtremeStat<T, true> stat{static_cast<T>(lowest)};
    return ColumnRing(src, dst, size, flags, stat);
}

template <class T>
bool CRGImgFilterT<T>::FilterMinimum(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, uint32_t size,
                                     uint32_t flags)
{
    if (!Prepare(src, dst, size, false)) return false;
    ExtremeStat<T, false> stat{static_cast<T>(highest)};
    return ColumnRing(src, dst, size, flags, stat);
}

// The member bodies exist only in this source, so other sources can link just these four sample
// types; another type needs its own line here.
template class CRGImgFilterT<uint8_t>;
template class CRGImgFilterT<uint16_t>;
template class CRGImgFilterT<float>;
template class CRGImgFilterT<double>;

namespace {

// Builds a fresh filter object per call, so no error or progress state carries over. Both views
// share width, height and channels and differ only in stride.
template <class T>
bool RunFilter(uint32_t& code, const void* src, uint32_t w, uint32_t h, uint32_t ch, uint32_t ss, void* dst,
               uint32_t ds, uint32_t size, uint32_t type, int32_t q, uint32_t flags)
{
    CRGImgFilterT<T> op;
    CRGImgBufExternConst<T> s(w, h, ch, ss, static_cast<const T*>(src));
    CRGImgBufExtern<T> d(w, h, ch, ds, static_cast<T*>(dst));
    bool ok = false;
    switch (type) {
    case kFilterArithmeticMean: ok = op.FilterArithmeticMean(s, d, size, flags); break;
    case kFilterGeometricMean: ok = op.FilterGeometricMean(s, d, size, flags); break;
    case kFilterHarmonicMean: ok = op.FilterHarmonicMean(s, d, size, flags); break;
    case kFilterPowerMean: ok = op.FilterPowerMean(s, d, size, q, flags); break;
    case kFilterMidpoint: ok = op.FilterMidpoint(s, d, size, flags); break;
    case kFilterMaximum: ok = op.FilterMaximum(s, d, size, flags); break;
    case kFilterMinimum: ok = op.FilterMinimum(s, d, size, flags); break;
    default: return false;  // no filter of that type: nothing runs, code 0
    }
    code = op.error;
    return ok;
}

}  // namespace

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_Filter(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                     uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t window, uint32_t type,
                                     int32_t q, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_Filter", [&](Frame& f) -> RGBOOL {
        bool ok;
        // The type bits decide how the untyped pointers are read; any pattern not listed is
        // treated as 8-bit samples.
        switch (flags & kTypeMask) {
        case kType16: ok = RunFilter<uint16_t>(f.code, src, width, height, channels, srcStride, dst, dstStride, window, type, q, flags); break;
        case kTypeDouble: ok = RunFilter<double>(f.code, src, width, height, channels, srcStride, dst, dstStride, window, type, q, flags); break;
        case kTypeFloat: ok = RunFilter<float>(f.code, src, width, height, channels, srcStride, dst, dstStride, window, type, q, flags); break;
        default: ok = RunFilter<uint8_t>(f.code, src, width, height, channels, srcStride, dst, dstStride, window, type, q, flags); break;
        }
        return ok ? 1 : 0;
    });
}
