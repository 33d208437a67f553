// The three-box method of the Gaussian blur engine: per channel, three running
// box blurs in each direction on a contiguous plane, cost independent of the
// box widths.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "core/imgutil.h"
#include "core/pixel_rows.h"
#include "filters/filter_common.h"
#include "filters/gaussian.h"
#include "filters/gaussian_rows.h"

namespace Rastergem {

void BoxWidthsForGauss(double sigma, int n, double* widths)
{
    const double ideal = std::sqrt(sigma * 12.0 * sigma / n + 1.0);
    int64_t wl = TruncI32(ideal);
    if (wl % 2 == 0) --wl;
    const int64_t wu = wl + 2;
    // The products are whole numbers; 64 bits keep them exact for any image size.
    const double mIdeal = (12.0 * sigma * sigma - static_cast<double>(n * wl * wl) - static_cast<double>(4 * n * wl) -
                           static_cast<double>(3 * n)) /
                          static_cast<double>(-4 * wl - 4);
    const int64_t m = TruncI32(mIdeal + 0.5);
    for (int i = 0; i < n; ++i) widths[i] = static_cast<double>(i < m ? wl : wu);
}

namespace {

template <class T>
inline T Quantise(double v)
{
    if constexpr (std::numeric_limits<T>::is_integer) return static_cast<T>(static_cast<int64_t>(v + 0.5));
    else return static_cast<T>(v);
}

// A box never reaches past its line: with an even line and a sigma just under
// half of it the widest box would be one sample longer than the line.
inline int64_t FitRadius(double r, uint32_t length)
{
    int64_t ri = static_cast<int64_t>(r);
    const int64_t limit = length ? (static_cast<int64_t>(length) - 1) / 2 : 0;
    return ri > limit ? limit : (ri < 0 ? 0 : ri);
}

template <class T>
void CopyPlane(const CRGImgBufBase<T>& a, CRGImgBufBase<T>& b)
{
    for (uint32_t y = 0; y < a.height; ++y)
        std::memmove(b.Row(y), a.ConstRow(y), static_cast<size_t>(a.width) * sizeof(T));
}

}  // namespace

namespace {

// For 8-bit and 16-bit samples the running sums are whole numbers far below
// 2^53, which the double sums of the box hold exactly; integer sums give the
// same values and the same quotients (gaussian_rows.h).
template <class T>
constexpr bool kIntegerSums = std::numeric_limits<T>::is_integer;

// True when a window of 2r + 1 samples of T always sums within 32 bits.
template <class T>
inline bool SumsFit32(int64_t r)
{
    return (2 * r + 1) * static_cast<int64_t>(std::numeric_limits<T>::max()) <= INT32_MAX;
}

// The mean of a box of radius r over a line of n samples. The float form is
// taken when it gives the double form's mean for every sum the box can reach
// (all are tried) and the line is long enough to repay the trial.
template <class T>
BoxMean MeanFor(int64_t r, uint64_t samples)
{
    BoxMean m{1.0 / static_cast<double>(2 * r + 1), 0.0f};
    if constexpr (kIntegerSums<T>) {
        const int64_t top = (2 * r + 1) * static_cast<int64_t>(std::numeric_limits<T>::max());
        // Below 2^22 every sum is a float exactly.
        if (top >= (1 << 22) || static_cast<uint64_t>(top) > samples) return m;
        const float kf = static_cast<float>(m.k);
        for (int64_t a = 0; a <= top; ++a)
            if (gauss_rows::RoundedMeanF(a, kf) != gauss_rows::RoundedMean(a, m.k)) return m;
        m.kf = kf;
    }
    return m;
}

// MeanFor's mean, with the whole-number form added where it gives the same
// mean for every 8-bit sum the box can reach.
template <class T>
BoxMean MeanWith16(int64_t r, uint64_t samples)
{
    BoxMean m = MeanFor<T>(r, samples);
    if constexpr (sizeof(T) == 1) {
        const int64_t n = 2 * r + 1, top = n * 255, add = r;
        // Like the float trial, only where the image repays it, but always for
        // the narrow boxes (a few thousand sums).
        if (n < 2 || top + add > 0xFFFF || (r > 5 && static_cast<uint64_t>(top) > samples)) return m;
        const int64_t mul = (65536 + n - 1) / n;
        if (mul > 0xFFFF) return m;
        for (int64_t a = 0; a <= top; ++a) {
            const int32_t want = m.kf != 0.0f ? gauss_rows::RoundedMeanF(a, m.kf) : gauss_rows::RoundedMean(a, m.k);
            if (((a + add) * mul) >> 16 != want) return m;
        }
        m.mul16 = static_cast<uint16_t>(mul);
        m.add16 = static_cast<uint16_t>(add);
    }
    return m;
}

}  // namespace

template <class T>
void BoxBlurHorizontal(const CRGImgBufBase<T>& src, CRGImgBufBase<T>& dst, double radius)
{
    const int64_t w = src.width;
    if (w == 0) return;
    const int64_t r = FitRadius(radius, src.width);
    const double k = 1.0 / static_cast<double>(2 * r + 1);
    if constexpr (kIntegerSums<T>) {
        const BoxMean m = MeanWith16<T>(r, static_cast<uint64_t>(w) * src.height);
        const bool narrow = SumsFit32<T>(r);
        RGArray<int32_t> sums32;
        RGArray<int64_t> sums64;
        if (narrow) sums32.SetSize(static_cast<uint64_t>(w));
        else sums64.SetSize(static_cast<uint64_t>(w));
        if (sums32.Data() || sums64.Data()) {
            const GaussKernels& kern = GaussKernelsForCpu();
            for (uint32_t y = 0; y < src.height; ++y) {
                if (!narrow) gauss_rows::BoxRow<T, int64_t>(src.ConstRow(y), dst.Row(y), w, r, m, sums64.Data());
                else if constexpr (sizeof(T) == 1) kern.boxRowU8(src.ConstRow(y), dst.Row(y), w, r, m, sums32.Data());
                else kern.boxRowU16(src.ConstRow(y), dst.Row(y), w, r, m, sums32.Data());
            }
            return;
        }
        // No room for the line of sums: the double sums below give the same result.
    }
    for (uint32_t y = 0; y < src.height; ++y) {
        const T* x = src.ConstRow(y);
        T* out = dst.Row(y);
        const double first = x[0], last = x[w - 1];
        double acc = static_cast<double>(r + 1) * first;
        for (int64_t j = 0; j < r; ++j) acc += x[j];
        for (int64_t j = 0; j <= r; ++j) {
            acc += static_cast<double>(x[j + r]) - first;
            out[j] = Quantise<T>(acc * k);
        }
        for (int64_t j = r + 1; j <= w - r - 1; ++j) {
            acc += static_cast<double>(x[j + r]) - static_cast<double>(x[j - r - 1]);
            out[j] = Quantise<T>(acc * k);
        }
        for (int64_t j = (w - r > r + 1 ? w - r : r + 1); j < w; ++j) {
            acc += last - static_cast<double>(x[j - r - 1]);
            out[j] = Quantise<T>(acc * k);
        }
    }
}

template <class T>
void BoxBlurVertical(const CRGImgBufBase<T>& src, CRGImgBufBase<T>& dst, double radius)
{
    const int64_t h = src.height;
    if (h == 0) return;
    const int64_t r = FitRadius(radius, src.height);
    const double k = 1.0 / static_cast<double>(2 * r + 1);
    // Columns in blocks, each column keeping its own running sum, so that rows
    // are read in order.
    constexpr uint32_t kBlock = 512;
    if constexpr (kIntegerSums<T>) {
        const BoxMean m = MeanFor<T>(r, static_cast<uint64_t>(h) * src.width);
        const bool narrow = SumsFit32<T>(r);
        int32_t acc32[kBlock];
        int64_t acc64[kBlock];
        const GaussKernels& kern = GaussKernelsForCpu();
        for (uint32_t x0 = 0; x0 < src.width; x0 += kBlock) {
            const uint32_t nb = src.width - x0 < kBlock ? src.width - x0 : kBlock;
            const T* in = src.ConstRow(0) + x0;
            T* out = dst.Row(0) + x0;
            if (!narrow) {
                gauss_rows::BoxColumns<T, int64_t>(in, src.stride, out, dst.stride, h, nb, r, m, acc64);
                continue;
            }
            if constexpr (sizeof(T) == 1) kern.boxColsU8(in, src.stride, out, dst.stride, h, nb, r, m, acc32);
            else kern.boxColsU16(in, src.stride, out, dst.stride, h, nb, r, m, acc32);
        }
        return;
    }
    double acc[kBlock];
    for (uint32_t x0 = 0; x0 < src.width; x0 += kBlock) {
        const uint32_t nb = src.width - x0 < kBlock ? src.width - x0 : kBlock;
        const T* firstRow = src.ConstRow(0) + x0;
        const T* lastRow = src.ConstRow(static_cast<uint32_t>(h - 1)) + x0;
        auto in = [&](int64_t j) { return src.ConstRow(static_cast<uint32_t>(j)) + x0; };
        for (uint32_t i = 0; i < nb; ++i) acc[i] = static_cast<double>(r + 1) * firstRow[i];
        for (int64_t j = 0; j < r; ++j) {
            const T* s = in(j);
            for (uint32_t i = 0; i < nb; ++i) acc[i] += s[i];
        }
        for (int64_t j = 0; j <= r; ++j) {
            const T* add = in(j + r);
            T* out = dst.Row(static_cast<uint32_t>(j)) + x0;
            for (uint32_t i = 0; i < nb; ++i) {
                acc[i] += static_cast<double>(add[i]) - static_cast<double>(firstRow[i]);
                out[i] = Quantise<T>(acc[i] * k);
            }
        }
        for (int64_t j = r + 1; j <= h - r - 1; ++j) {
            const T* add = in(j + r);
            const T* sub = in(j - r - 1);
            T* out = dst.Row(static_cast<uint32_t>(j)) + x0;
            for (uint32_t i = 0; i < nb; ++i) {
                acc[i] += static_cast<double>(add[i]) - static_cast<double>(sub[i]);
                out[i] = Quantise<T>(acc[i] * k);
            }
        }
        for (int64_t j = (h - r > r + 1 ? h - r : r + 1); j < h; ++j) {
            const T* sub = in(j - r - 1);
            T* out = dst.Row(static_cast<uint32_t>(j)) + x0;
            for (uint32_t i = 0; i < nb; ++i) {
                acc[i] += static_cast<double>(lastRow[i]) - static_cast<double>(sub[i]);
                out[i] = Quantise<T>(acc[i] * k);
            }
        }
    }
}

template <class T>
void BoxBlurPass(CRGImgBufBase<T>& a, CRGImgBufBase<T>& b, double rx, double ry)
{
    CopyPlane(a, b);
    BoxBlurHorizontal(b, a, rx);
    BoxBlurVertical(a, b, ry);
}

namespace {

// The box radii of the three passes in one direction.
void BoxRadii(double sigma, double* radii)
{
    double widths[3];
    BoxWidthsForGauss(sigma, 3, widths);
    for (int i = 0; i < 3; ++i) radii[i] = (widths[i] - 1) * 0.5;
}

// One pass across then down for whole-number samples, streamed: each row is
// filtered across into a ring of rows just before the pass down needs it, and
// the pass down keeps one running sum per column, a row at a time. The sums
// are those of BoxBlurHorizontal and BoxBlurVertical, so are the results; the
// rows stay in cache. dst may be src: row j is written after it was read.
// False (nothing written) when the sums need 64 bits or memory is short.
template <class T>
bool BoxPassStreamed(const CRGImgBufBase<T>& src, CRGImgBufBase<T>& dst, double rx, double ry)
{
    if constexpr (!kIntegerSums<T>) {
        return false;
    } else {
        const int64_t w = src.width, h = src.height;
        if (w == 0 || h == 0) return true;
        const int64_t r = FitRadius(rx, src.width), q = FitRadius(ry, src.height);
        if (!SumsFit32<T>(r) || !SumsFit32<T>(q)) return false;
        const uint64_t slots = static_cast<uint64_t>(2 * q + 2 < h ? 2 * q + 2 : h);
        const uint64_t uw = static_cast<uint64_t>(w);
        RGArray<T> ring;
        RGArray<int32_t> sums, acc;
        ring.SetSize((slots + 2) * uw);
        sums.SetSize(uw);
        acc.SetSize(uw);
        if (!ring.Data() || !sums.Data() || !acc.Data()) return false;
        const uint64_t samples = uw * static_cast<uint64_t>(h);
        const BoxMean mx = MeanWith16<T>(r, samples), my = MeanWith16<T>(q, samples);
        const GaussKernels& kern = GaussKernelsForCpu();
        T* const first = ring.Data() + slots * uw;  // row 0 and the last row, across
        T* const last = first + uw;
        auto slot = [&](int64_t m) { return ring.Data() + (static_cast<uint64_t>(m) % slots) * uw; };
        int64_t done = 0;  // rows [0, done) have been filtered across
        auto upTo = [&](int64_t m) {
            for (; done <= m; ++done) {
                T* out = slot(done);
                const T* in = src.ConstRow(static_cast<uint32_t>(done));
                if constexpr (sizeof(T) == 1) kern.boxRowU8(in, out, w, r, mx, sums.Data());
                else kern.boxRowU16(in, out, w, r, mx, sums.Data());
                if (done == 0) std::memcpy(first, out, uw * sizeof(T));
                if (done == h - 1) std::memcpy(last, out, uw * sizeof(T));
            }
        };
        upTo(q > 0 ? q - 1 : 0);
        int32_t* a = acc.Data();
        for (uint64_t x = 0; x < uw; ++x) a[x] = static_cast<int32_t>(q + 1) * first[x];
        for (int64_t j = 0; j < q; ++j) {
            const T* s = slot(j);
            for (uint64_t x = 0; x < uw; ++x) a[x] += s[x];
        }
        // 8-bit boxes with a whole-number mean carry 16-bit sums down the
        // columns (every sum lies below 2^16), in the first half of acc.
        uint16_t* a16 = nullptr;
        if constexpr (sizeof(T) == 1) {
            if (my.mul16 != 0) {
                a16 = reinterpret_cast<uint16_t*>(a);
                for (uint64_t x = 0; x < uw; ++x) a16[x] = static_cast<uint16_t>(a[x]);
            }
        }
        for (int64_t j = 0; j < h; ++j) {
            upTo(j + q < h ? j + q : h - 1);
            const T* add = j + q < h ? slot(j + q) : last;
            const T* sub = j - q - 1 >= 0 ? slot(j - q - 1) : first;
            T* out = dst.Row(static_cast<uint32_t>(j));
            if constexpr (sizeof(T) == 1) {
                if (a16) kern.boxDownU8x16(add, sub, a16, out, w, my);
                else kern.boxDownU8(add, sub, a, out, w, my);
            } else {
                kern.boxDownU16(add, sub, a, out, w, my);
            }
        }
        return true;
    }
}

// The three passes from src, each across then down, through tmp and ending in
// dst; src is read only by the first pass, so it may be dst itself.
template <class T>
void BoxPasses(const CRGImgBufBase<T>& src, CRGImgBufBase<T>& tmp, CRGImgBufBase<T>& dst, double sigmaX,
               double sigmaY)
{
    double rx[3], ry[3];
    BoxRadii(sigmaX, rx);
    BoxRadii(sigmaY, ry);
    if (BoxPassStreamed(src, dst, rx[0], ry[0])) {
        // Each pass either streams or, having written nothing, runs as below.
        for (int i = 1; i < 3; ++i) {
            if (BoxPassStreamed(dst, dst, rx[i], ry[i])) continue;
            BoxBlurHorizontal(dst, tmp, rx[i]);
            BoxBlurVertical(tmp, dst, ry[i]);
        }
        return;
    }
    BoxBlurHorizontal(src, tmp, rx[0]);
    BoxBlurVertical(tmp, dst, ry[0]);
    for (int i = 1; i < 3; ++i) {
        BoxBlurHorizontal(dst, tmp, rx[i]);
        BoxBlurVertical(tmp, dst, ry[i]);
    }
}

// One pass of BoxPassStreamed whose rows arrive one at a time from the pass
// before it, so that the three passes of a channel run down the image
// together with only their rings of rows in memory: the same sums, the same
// results, and no whole plane written between passes.
template <class T>
struct BoxStage {
    int64_t w = 0, h = 0, r = 0, q = 0;
    uint64_t slots = 0;
    RGArray<T> ring;  // slots rows, then row 0 and the last row across, then the row coming in
    RGArray<int32_t> sums, acc;
    BoxMean mx{}, my{};
    uint16_t* a16 = nullptr;
    int64_t done = 0, next = 0;  // rows filtered across; the next row down

    T* Slot(int64_t m) { return ring.Data() + (static_cast<uint64_t>(m) % slots) * static_cast<uint64_t>(w); }
    T* First() { return ring.Data() + slots * static_cast<uint64_t>(w); }
    T* Last() { return First() + w; }
    T* In() { return Last() + w; }

    bool Init(int64_t width, int64_t height, double rx, double ry)
    {
        w = width;
        h = height;
        r = FitRadius(rx, static_cast<uint32_t>(w));
        q = FitRadius(ry, static_cast<uint32_t>(h));
        if (!SumsFit32<T>(r) || !SumsFit32<T>(q)) return false;
        slots = static_cast<uint64_t>(2 * q + 2 < h ? 2 * q + 2 : h);
        const uint64_t uw = static_cast<uint64_t>(w);
        ring.SetSize((slots + 3) * uw);
        sums.SetSize(uw);
        acc.SetSize(uw);
        if (!ring.Data() || !sums.Data() || !acc.Data()) return false;
        const uint64_t samples = uw * static_cast<uint64_t>(h);
        mx = MeanWith16<T>(r, samples);
        my = MeanWith16<T>(q, samples);
        return true;
    }
};

// The three streamed passes of one channel of an interleaved image.
template <class T>
struct BoxChannel {
    BoxStage<T> st[3];
    const T* src = nullptr;
    uint64_t srcStride = 0;
    uint32_t channels = 0, channel = 0;
    const GaussKernels* kern = nullptr;

    void Fetch(int64_t m, T* out)
    {
        const T* row = src + static_cast<uint64_t>(m) * srcStride;
        const uint32_t n = static_cast<uint32_t>(st[0].w);
        if constexpr (sizeof(T) == 1) {
            if (channels == 3) return PixelRows().extract3(row, out, n, channel);
            if (channels == 4) return PixelRows().extract4(row, out, n, channel);
        }
        row += channel;
        for (uint32_t x = 0; x < n; ++x) out[x] = row[static_cast<uint64_t>(x) * channels];
    }

    void Fill(int k, int64_t m)
    {
        BoxStage<T>& s = st[k];
        for (; s.done <= m; ++s.done) {
            T* in = s.In();
            if (k == 0) Fetch(s.done, in);
            else Produce(k - 1, in);
            T* out = s.Slot(s.done);
            if constexpr (sizeof(T) == 1) kern->boxRowU8(in, out, s.w, s.r, s.mx, s.sums.Data());
            else kern->boxRowU16(in, out, s.w, s.r, s.mx, s.sums.Data());
            if (s.done == 0) std::memcpy(s.First(), out, static_cast<uint64_t>(s.w) * sizeof(T));
            if (s.done == s.h - 1) std::memcpy(s.Last(), out, static_cast<uint64_t>(s.w) * sizeof(T));
        }
    }

    // Pass k's next row down, to out.
    void Produce(int k, T* out)
    {
        BoxStage<T>& s = st[k];
        const int64_t j = s.next++, q = s.q, h = s.h;
        const uint64_t uw = static_cast<uint64_t>(s.w);
        int32_t* a = s.acc.Data();
        if (j == 0) {
            Fill(k, q > 0 ? q - 1 : 0);
            const T* first = s.First();
            for (uint64_t x = 0; x < uw; ++x) a[x] = static_cast<int32_t>(q + 1) * first[x];
            for (int64_t i = 0; i < q; ++i) {
                const T* row = s.Slot(i);
                for (uint64_t x = 0; x < uw; ++x) a[x] += row[x];
            }
            if constexpr (sizeof(T) == 1) {
                if (s.my.mul16 != 0) {
                    s.a16 = reinterpret_cast<uint16_t*>(a);
                    for (uint64_t x = 0; x < uw; ++x) s.a16[x] = static_cast<uint16_t>(a[x]);
                }
            }
        }
        Fill(k, j + q < h ? j + q : h - 1);
        const T* add = j + q < h ? s.Slot(j + q) : s.Last();
        const T* sub = j - q - 1 >= 0 ? s.Slot(j - q - 1) : s.First();
        if constexpr (sizeof(T) == 1) {
            if (s.a16) kern->boxDownU8x16(add, sub, s.a16, out, s.w, s.my);
            else kern->boxDownU8(add, sub, a, out, s.w, s.my);
        } else {
            kern->boxDownU16(add, sub, a, out, s.w, s.my);
        }
    }
};

// The three passes of every selected channel of an interleaved image, a row
// at a time, each row written once all its channels are done. False, with
// nothing written, where the passes cannot stream (sums past 32 bits, memory
// short) or dst overlaps src other than as the same rows.
template <class T>
bool BoxImageStreamed(const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, double sigmaX, double sigmaY,
                      uint32_t flags)
{
    if constexpr (!kIntegerSums<T>) {
        return false;
    } else {
        const uint32_t w = src.width, h = src.height, nc = src.channels;
        if (dst.channels != nc || w == 0 || h == 0) return false;
        const T* s0 = src.ConstPixels();
        const T* d0 = dst.Pixels();
        const uint64_t rowLen = static_cast<uint64_t>(w) * nc;
        const T* s1 = s0 + static_cast<uint64_t>(h - 1) * src.stride + rowLen;
        const T* d1 = d0 + static_cast<uint64_t>(h - 1) * dst.stride + rowLen;
        // Row j goes out after every channel read rows past it: only the same rows are safe.
        if (s0 < d1 && d0 < s1 && !(s0 == d0 && src.stride == dst.stride)) return false;
        uint32_t n = 0;
        for (uint32_t c = 0; c < nc; ++c) n += ChannelSelected(flags, c) ? 1 : 0;
        if (n == 0) return true;
        double rx[3], ry[3];
        BoxRadii(sigmaX, rx);
        BoxRadii(sigmaY, ry);
        std::unique_ptr<BoxChannel<T>[]> chans(new (std::nothrow) BoxChannel<T>[n]);
        RGArray<T> rows;
        rows.SetSize(static_cast<uint64_t>(n) * w);
        if (!chans || !rows.Data()) return false;
        const GaussKernels& kern = GaussKernelsForCpu();
        for (uint32_t c = 0, i = 0; c < nc; ++c) {
            if (!ChannelSelected(flags, c)) continue;
            BoxChannel<T>& ch = chans[i++];
            ch.src = s0;
            ch.srcStride = src.stride;
            ch.channels = nc;
            ch.channel = c;
            ch.kern = &kern;
            for (int k = 0; k < 3; ++k)
                if (!ch.st[k].Init(w, h, rx[k], ry[k])) return false;
        }
        const bool whole = n == nc && (nc == 3 || nc == 4) && sizeof(T) == 1;
        for (uint32_t j = 0; j < h; ++j) {
            T* out = dst.Row(j);
            for (uint32_t i = 0; i < n; ++i) chans[i].Produce(2, rows.Data() + static_cast<uint64_t>(i) * w);
            if constexpr (sizeof(T) == 1) {
                if (whole) {
                    const uint8_t* planes[4] = {rows.Data(), rows.Data() + w, rows.Data() + 2 * uint64_t(w),
                                                nc == 4 ? rows.Data() + 3 * uint64_t(w) : nullptr};
                    (nc == 3 ? PixelRows().combine3 : PixelRows().combine4)(planes, out, w);
                    continue;
                }
            }
            for (uint32_t i = 0; i < n; ++i) {
                const T* row = rows.Data() + static_cast<uint64_t>(i) * w;
                T* d = out + chans[i].channel;
                for (uint32_t x = 0; x < w; ++x) d[static_cast<uint64_t>(x) * nc] = row[x];
            }
        }
        return true;
    }
}

}  // namespace

template <class T>
bool BoxBlurPlane(uint32_t& code, const CRGImgBufBase<T>& src, CRGImgBufBase<T>& dst, double sigmaX, double sigmaY)
{
    if (src.channels != 1 || dst.channels != 1) {
        code = kRgBadParameter;
        return false;
    }
    CRGImgBuf<T> tmp(src.width, src.height, 1);
    if (!tmp.Pixels() && static_cast<uint64_t>(src.width) * src.height != 0) {
        code = kRgOutOfMemory;
        return false;
    }
    BoxPasses<T>(src, tmp, dst, sigmaX, sigmaY);
    return true;
}

template <class T>
bool BoxBlurImage(uint32_t& code, const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, double sigmaX,
                  double sigmaY, uint32_t flags)
{
    code = 0;
    // The widths come from the sigma's magnitude, so the size test takes it too
    // (a large negative sigma would otherwise ask for boxes wider than the image).
    if (dst.width != src.width || dst.height != src.height || !src.ConstPixels() || !dst.Pixels() ||
        !(2.0 * std::fabs(sigmaX) < src.width) || !(2.0 * std::fabs(sigmaY) < src.height)) {
        code = kRgBadParameter;
        return false;
    }
    if (src.channels < 2) return BoxBlurPlane<T>(code, src, dst, sigmaX, sigmaY);
    if (BoxImageStreamed<T>(src, dst, sigmaX, sigmaY, flags)) return true;
    CRGImgBuf<T> p(src.width, src.height, 1), q(src.width, src.height, 1);
    if (!p.Pixels() || !q.Pixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    CRGImgUtilT<T> util;
    for (uint32_t c = 0; c < src.channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        // The buffers were checked above: these copies cannot fail.
        util.CopyImageChannel(src.ConstPixels(), src.width, src.height, src.channels, src.stride, c, p.Pixels(),
                              p.stride);
        BoxPasses<T>(p, q, p, sigmaX, sigmaY);
        util.SetImageChannel(p.ConstPixels(), p.width, p.height, p.stride, dst.Pixels(), dst.channels, dst.stride, c);
    }
    return true;
}

#define RG_BOX_INSTANCES(T)                                                                                      \
    template bool BoxBlurImage<T>(uint32_t&, const CRGImgBufExternConst<T>&, CRGImgBufExtern<T>&, double, double, \
                                  uint32_t);                                                                     \
    template bool BoxBlurPlane<T>(uint32_t&, const CRGImgBufBase<T>&, CRGImgBufBase<T>&, double, double);         \
    template void BoxBlurPass<T>(CRGImgBufBase<T>&, CRGImgBufBase<T>&, double, double);                          \
    template void BoxBlurHorizontal<T>(const CRGImgBufBase<T>&, CRGImgBufBase<T>&, double);                      \
    template void BoxBlurVertical<T>(const CRGImgBufBase<T>&, CRGImgBufBase<T>&, double);
RG_BOX_INSTANCES(uint8_t)
RG_BOX_INSTANCES(uint16_t)
RG_BOX_INSTANCES(float)
RG_BOX_INSTANCES(double)
#undef RG_BOX_INSTANCES

}  // namespace Rastergem
