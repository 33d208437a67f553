// Resize drivers and the scalar engines: bilinear, bicubic, nearest neighbour,
// area average and coverage-weighted decimation.
#include "geometry/resize.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>

#include "geometry/resize_simd.h"

namespace Rastergem {


namespace {

// The view's rows fit the address space (offsets are formed in 64 bits).
template <class T>
bool ExtentFits(const CRGImgBufBase<T>& v)
{
    // Returns early because height - 1 would wrap for an empty view.
    if (!v.height) return true;
    const uint64_t samples = uint64_t(v.height - 1) * v.stride + uint64_t(v.width) * v.channels;
    const uint64_t rows = uint64_t(v.height) * v.stride;
    // The limit is divided by sizeof(T) instead of multiplying the sample count, which could
    // itself overflow. The larger of the two counts is tested because a row may be wider than its
    // stride at this point; the engines check that later.
    return std::max(samples, rows) <= SIZE_MAX / sizeof(T);
}

// One memcpy covers all rows, so both views must have the same stride, which SameSize has checked.
// The padding between rows is copied along with the pixels.
template <class T>
void CopySameSize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    // Up to the last row's last pixel: a caller's buffer may end there, without
    // the padding a stride leaves after the other rows.
    if (in.height == 0) return;
    const size_t elements = size_t(in.stride) * (in.height - 1) + size_t(in.width) * in.channels;
    std::memcpy(out.Pixels(), in.ConstPixels(), elements * sizeof(T));
}

template <class T>
bool SameSize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    // The stride is part of the test: images of equal size but different strides are not copied as
    // one block and go through the engine instead.
    return in.width == out.width && in.height == out.height && in.stride == out.stride;
}

}  // namespace

// ---------------- Bilinear ----------------

namespace {
// Source position of output index i along one axis (top-left anchored).
inline double BilinearScale(uint32_t nIn, uint32_t nOut)
{
    // A reduction steps by the plain ratio: 8 to 4 gives 2, so the fractions are all zero. An
    // enlargement steps a little less, so that the last output stays near the last source sample:
    // 4 to 8 gives (4 - 0.5) / 8 = 0.4375, and output 7 reads from 3.0625 instead of 3.5.
    double s = double(nIn) / double(nOut);
    if (nIn < nOut) s = (double(nIn) - double(nIn) / double(nOut)) / double(nOut);
    return s;
}

// Column table of one call, shared read-only by all bands: the fraction, its
// complement and the in-row offsets of the left and right neighbours.
struct BilinearColumns {
    // Entry x belongs to output column x. The offsets count samples, already multiplied by the
    // channel count, so a row pointer plus left[x] is the first channel of the pixel.
    std::unique_ptr<double[]> fx, gx;
    std::unique_ptr<uint32_t[]> left, right;
    // Together with a zero row fraction this allows a row to be copied from its taps without
    // arithmetic.
    bool allFxZero = false;  // every column falls on a source column
    bool halving = false;    // ... on every other one, from the first
};

// A row whose fractions are all zero is its upper source row at the left
// taps: the zero-weight products add +0, so the sum is that sample exactly.
template <class T, uint32_t C>
void BilinearPickRow(const T* up, T* o, uint32_t width, uint32_t ch, const uint32_t* ls)
{
    // A nonzero C makes the inner loop length a constant the compiler can unroll; 0 is the
    // fallback for other channel counts and takes ch at run time.
    const uint32_t n = C ? C : ch;
    for (uint32_t x = 0; x < width; ++x, o += n)
        for (uint32_t c = 0; c < n; ++c) o[c] = up[ls[x] + c];
}

// The pick row; 8-bit 3-channel pixels move as whole words where the source
// word lies within the row's pixels and the next pixel's write covers the
// spare byte.
template <class T>
void PickRow(const T* up, T* o, uint32_t width, uint32_t ch, const uint32_t* ls, size_t rowSamples)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        if (ch == 3) {
            uint32_t x = 0;
            // With width 4 and taps 0, 3, 6, 9 in a row of 12 samples, three pixels move as words
            // (6 + 4 is within 12) and the last one as three bytes. The final pixel never moves as
            // a word, since the spare byte would land after the output row.
            for (; x + 1 < width && size_t(ls[x]) + 4 <= rowSamples; ++x) std::memcpy(o + size_t(x) * 3, up + ls[x], 4);
            for (; x < width; ++x) std::memcpy(o + size_t(x) * 3, up + ls[x], 3);
            return;
        }
    }
    switch (ch) {
    case 1: BilinearPickRow<T, 1>(up, o, width, ch, ls); break;
    case 3: BilinearPickRow<T, 3>(up, o, width, ch, ls); break;
    case 4: BilinearPickRow<T, 4>(up, o, width, ch, ls); break;
    default: BilinearPickRow<T, 0>(up, o, width, ch, ls); break;
    }
}

// The 8-bit vector rows: the AVX2 float blends, the double rows where the
// floats leave bytes open. (The same rows over 512-bit doubles took two and a
// half times as long here.) The band is cut into blocks of rows; the two
// blended source rows in use are kept in a ring, refilled as the rows move on.
// The blends take strips as wide as kBlendStrip (a 6000-pixel row of three
// channels in one, so that its two blended rows stay valid from block to
// block instead of being blended again at every block): the output rows are then
// written in long runs, which the store prefetch follows; with strips of a
// few cache lines across many rows it does not, and the stores wait.
uint32_t BilinearSampleBand(const CRGImgBufBase<uint8_t>& in, CRGImgBufBase<uint8_t>& out, const JobRect& band,
                            const BilinearColumns& t, const geo::BilinearSampleTable& st)
{
    // Both constants are multiples of what the loops step by: kBlendStrip is a multiple of 16, so
    // that no strip boundary cuts a group of 16 samples.
    constexpr uint32_t kBlock = 32, kBlendStrip = 32768;
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const uint32_t n = st.samples;
    // Rounded up to whole groups: 100 samples give a strip of 112. The strip is then at least n
    // for ordinary widths, and one strip covers the row.
    const uint32_t strip = std::min(kBlendStrip, (n + 15) & ~15u);
    // Per slot: a blended row. The spread doubles of the two rows too, for the
    // rows the floats leave to them (flat areas), and of single groups. Made
    // on the first row that is not picked: exact halvings pick every row, and
    // a pulled piece of a reduction is over in less time than the pages take.
    const size_t slotSize = strip;
    std::unique_ptr<float[]> ring;
    std::unique_ptr<double[]> doubles;
    std::unique_ptr<uint32_t[]> left;
    alignas(32) double group[4 * 16];
    const uint8_t* src = in.ConstPixels();
    const size_t ss = in.stride;
    const double sy = BilinearScale(in.height, out.height);
    const int64_t last = int64_t(in.height) - 1;
    struct RowTaps {
        int64_t upper, lower;
        double fy;
    } rows[kBlock];
    // With one strip the cached rows stay valid from one block to the next.
    int64_t cached[2] = {-1, -1}, spread[2] = {-1, -1};
    // Each block is handled in two passes: the first finds the source rows and writes the rows
    // that can be picked, the second blends the others strip by strip.
    for (uint32_t yb = band.top; yb < band.bottom; yb += kBlock) {
        const uint32_t ye = std::min(band.bottom, yb + kBlock);
        bool sampled = false;
        for (uint32_t y = yb; y < ye; ++y) {
            // The position is computed from the absolute y and not summed up from the band's top,
            // so the bytes do not depend on where the bands are cut.
            const double p = y * sy;
            const int64_t i0 = static_cast<int64_t>(p);
            RowTaps& r = rows[y - yb];
            r.fy = p - double(i0);
            r.upper = std::min(std::max<int64_t>(i0, 0), last);
            // On the last source row both taps become the same row, and the blend then returns
            // that row's own samples.
            r.lower = std::min(std::max<int64_t>(i0 + 1, 0), last);
            if (t.allFxZero && r.fy == 0.0) {
                const uint8_t* up = src + size_t(r.upper) * ss;
                const size_t rowBytes = size_t(in.width) * in.channels;
                // The vector picker returns how many pixels it wrote, and PickRow finishes the row
                // from there. The offsets in left stay relative to the row's start, so up and
                // rowBytes are passed unchanged.
                const uint32_t done =
                    t.halving ? geo::PickEveryOtherPixelSSSE3(up, out.Row(y), out.width, out.channels, rowBytes) : 0;
                PickRow(up, out.Row(y) + size_t(done) * out.channels, out.width - done, out.channels,
                        t.left.get() + done, rowBytes);
            } else {
                sampled = true;
            }
        }
        if (sampled && !ring) {
            ring.reset(geo::NewArray<float>(2 * slotSize));
            // Two slots of two arrays each: the left and the right taps of a row lie strip doubles
            // apart. left below needs at most one entry per group of 16.
            doubles.reset(geo::NewArray<double>(4 * size_t(strip)));
            left.reset(geo::NewArray<uint32_t>(strip / 16));
            if (!ring || !doubles || !left) return kRgOutOfMemory;
        }
        for (uint32_t s0 = 0; s0 < n && sampled; s0 += strip) {
            const uint32_t s1 = std::min(n, s0 + strip);
            // With more than one strip the slots hold another strip's columns of the same row
            // numbers, so a match on the row number alone would return the wrong samples.
            if (strip < n) cached[0] = cached[1] = spread[0] = spread[1] = -1;
            // Returns the slot that holds row r, filling one if needed. keep names the other row
            // of the pair, whose slot must survive because its pointer may already be in use.
            const auto spreadTaps = [&](int64_t r, int64_t keep) -> const double* {
                for (int k = 0; k < 2; ++k)
                    if (spread[k] == r) return doubles.get() + size_t(k) * 2 * strip;
                const int k = spread[0] == keep ? 1 : 0;
                double* slot = doubles.get() + size_t(k) * 2 * strip;
                geo::ExpandBilinearRowAVX2(src + size_t(r) * ss, st, s0, s1, slot, slot + strip);
                spread[k] = r;
                return slot;
            };
            // Same replacement rule as spreadTaps, for the float blends. Going from rows 4 and 5
            // to rows 5 and 6, row 5 is found in slot 1, then row 6 replaces row 4 in slot 0, so a
            // step down costs one new blend.
            const auto taps = [&](int64_t r, int64_t keep) -> const float* {
                for (int k = 0; k < 2; ++k)
                    if (cached[k] == r) return ring.get() + size_t(k) * slotSize;
                const int k = cached[0] == keep ? 1 : 0;
                float* slot = ring.get() + size_t(k) * slotSize;
                geo::BlendBilinearRowAVX2(src + size_t(r) * ss, st, s0, s1, slot);
                cached[k] = r;
                return slot;
            };
            // Where the floats left half a row's groups or more to the doubles (flat
            // areas), the next rows take the doubles whole, trying the floats again
            // every kProbe rows: both give the same bytes.
            constexpr uint32_t kProbe = 8;
            bool flat = false;
            uint32_t sinceProbe = 0;
            for (uint32_t y = yb; y < ye; ++y) {
                const RowTaps& r = rows[y - yb];
                // Already written by the pick in the first pass.
                if (t.allFxZero && r.fy == 0.0) continue;
                // After a flat row the counter runs 1 to 7 on the doubles, and the eighth row
                // falls through to try the floats again.
                if (flat && ++sinceProbe < kProbe) {
                    const double* ud = spreadTaps(r.upper, r.lower);
                    const double* ld = spreadTaps(r.lower, r.upper);
                    geo::BilinearSamplesAVX2(ud, ud + strip, ld, ld + strip, st, r.fy, s0, s1, out.Row(y));
                    continue;
                }
                sinceProbe = 0;
                const float* u = taps(r.upper, r.lower);
                const float* l = taps(r.lower, r.upper);
                // Returns how many groups of 16 the floats could not settle and lists them in
                // left; the loop below completes those, so the row is only finished after it.
                const uint32_t groups = geo::BilinearSamplesBlendedAVX2(
                    u, l, src + size_t(r.upper) * ss, src + size_t(r.lower) * ss, st, r.fy, s0, s1, out.Row(y),
                    left.get());
                // The test for groups > 0 matters for a strip of under 16 samples, where the
                // quotient is 0 and 0 >= 0 would mark the row as flat.
                flat = groups * 2 >= (s1 - s0) / 16 && groups > 0;
                // The groups left over, each spread on its own.
                for (uint32_t i = 0; i < groups; ++i) {
                    // left counts samples from the strip's start, while the table and the output
                    // row are indexed from the row's start.
                    const uint32_t a = s0 + left[i];
                    // group holds four runs of 16 doubles: left and right taps of the upper row,
                    // then left and right taps of the lower row. This leaves the spread slots
                    // untouched.
                    geo::ExpandBilinearRowAVX2(src + size_t(r.upper) * ss, st, a, a + 16, group, group + 16);
                    geo::ExpandBilinearRowAVX2(src + size_t(r.lower) * ss, st, a, a + 16, group + 32, group + 48);
                    geo::BilinearSamplesAVX2(group, group + 16, group + 32, group + 48, st, r.fy, a, a + 16,
                                             out.Row(y));
                }
            }
        }
        // Progress is reported only after all strips of the block, because with several strips no
        // row is complete before the last one.
        for (uint32_t y = yb; y < ye; ++y)
            if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}

// One output row; C is the channel count when fixed at compile time (0: ch).
// The sum keeps the order ((p01 w01 + p00 w00) + p11 w11) + p10 w10.
template <class T, uint32_t C>
void BilinearRow(const T* up, const T* lo, T* o, uint32_t width, uint32_t ch, const BilinearColumns& t, double fy)
{
    const uint32_t n = C ? C : ch;
    const double gy = 1 - fy;
    const double* fxs = t.fx.get();
    const double* gxs = t.gx.get();
    const uint32_t* ls = t.left.get();
    const uint32_t* rs = t.right.get();
    for (uint32_t x = 0; x < width; ++x) {
        const double fx = fxs[x], gx = gxs[x];
        // The first digit is the row and the second the column (w01 is upper right). The four
        // weights add up to 1 apart from rounding.
        const double w01 = fx * gy, w00 = gx * gy, w11 = fx * fy, w10 = gx * fy;
        const T* p00 = up + ls[x];
        const T* p01 = up + rs[x];
        const T* p10 = lo + ls[x];
        const T* p11 = lo + rs[x];
        T* d = o + size_t(x) * n;
        for (uint32_t c = 0; c < n; ++c) {
            // The grouping must stay as it is: floating-point sums depend on their order, so
            // another order could change a truncated sample by one.
            const double v = ((double(p01[c]) * w01 + double(p00[c]) * w00) + double(p11[c]) * w11) + double(p10[c]) * w10;
            d[c] = geo::StoreTruncClamp<T>(v);
        }
    }
}

// The scalar rows for every sample type; 8-bit images come here only when the vector path of
// Resize is not taken. Row positions follow the same formula as in BilinearSampleBand.
template <class T>
uint32_t BilinearBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const JobRect& band, const BilinearColumns& t)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const uint32_t ch = out.channels, width = out.width;
    const double sy = BilinearScale(in.height, out.height);
    const T* src = in.ConstPixels();
    T* dst = out.Pixels();
    const size_t ss = in.stride, ds = out.stride;
    const int64_t last = int64_t(in.height) - 1;
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const double p = y * sy;
        const int64_t i0 = static_cast<int64_t>(p);
        const double fy = p - double(i0);
        const int64_t upper = std::min(std::max<int64_t>(i0, 0), last);
        const int64_t lower = std::min(std::max<int64_t>(i0 + 1, 0), last);
        const T* up = src + size_t(upper) * ss;
        const T* lo = src + size_t(lower) * ss;
        T* o = dst + size_t(y) * ds;
        // Only integer samples: a product of zero and an infinity is no zero.
        if (geo::SampleTraits<T>::kInteger && t.allFxZero && fy == 0.0) {
            // All weight is on the upper left sample here, so the row is copied from its left
            // taps.
            PickRow(up, o, width, ch, t.left.get(), size_t(in.width) * ch);
        } else {
            switch (ch) {
            case 1: BilinearRow<T, 1>(up, lo, o, width, ch, t, fy); break;
            case 3: BilinearRow<T, 3>(up, lo, o, width, ch, t, fy); break;
            case 4: BilinearRow<T, 4>(up, lo, o, width, ch, t, fy); break;
            default: BilinearRow<T, 0>(up, lo, o, width, ch, t, fy); break;
            }
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}
}  // namespace

template <class T>
int32_t CRGImgResizeBilinearT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    // The sizes must be nonzero because they are divisors and because width - 1 and height - 1 are
    // used as last indices. Strides count samples of T, so a row of width * channels samples has
    // to fit in one.
    if (!in.width || !in.height || !out.width || !out.height || !out.channels || in.channels != out.channels ||
        !in.ConstPixels() || !out.Pixels() || uint64_t(in.channels) * in.width > in.stride ||
        uint64_t(out.channels) * out.width > out.stride) {
        this->error = kRgBadParameter;
        return 0;
    }
    if (SameSize(in, out)) {
        CopySameSize(in, out);
        return 1;
    }
    BilinearColumns t;
    t.fx.reset(geo::NewArray<double>(out.width));
    t.gx.reset(geo::NewArray<double>(out.width));
    t.left.reset(geo::NewArray<uint32_t>(out.width));
    t.right.reset(geo::NewArray<uint32_t>(out.width));
    if (!t.fx || !t.gx || !t.left || !t.right) {
        this->error = kRgBadParameter;
        return 0;
    }
    const double sx = BilinearScale(in.width, out.width);
    const uint32_t ch = in.channels;
    for (uint32_t x = 0; x < out.width; ++x) {
        const double p = x * sx;
        const uint64_t i0 = static_cast<uint64_t>(p);
        // The clamp is needed for enlargements, whose last positions may pass the last column. The
        // right tap is clamped as well, so at the edge both taps are the same column and the
        // fraction has no effect.
        const uint32_t ix = uint32_t(std::min<uint64_t>(i0, in.width - 1));
        const uint32_t ixr = std::min(ix + 1, in.width - 1);
        t.fx[x] = p - double(i0);
        t.gx[x] = 1 - t.fx[x];
        t.left[x] = ix * ch;  // below the stride, which is 32-bit
        t.right[x] = ixr * ch;
    }
    // An exact 3 to 1 reduction steps by 3 and sets this flag but not halving; a 2 to 1 reduction
    // sets both.
    t.allFxZero = std::all_of(t.fx.get(), t.fx.get() + out.width, [](double f) { return f == 0.0; });
    t.halving = t.allFxZero && (ch == 1 || ch == 3 || ch == 4);
    // Checks the real offsets instead of the ratio, and stops at the first column that is not
    // twice its own index.
    for (uint32_t x = 0; x < out.width && t.halving; ++x) t.halving = t.left[x] == 2 * x * ch;
    if constexpr (std::is_same_v<T, uint8_t>) {
        // The sample table is shared read-only by all bands. It lives in this frame together with
        // t, and both are used by reference until RunBandJobs returns.
        geo::BilinearSampleTable st;
        if (HasSimdFeature(9)) {
            if (!geo::BuildBilinearSampleTable(t.fx.get(), t.gx.get(), t.left.get(), t.right.get(), out.width, ch,
                                               size_t(in.width) * ch, st)) {
                this->error = kRgOutOfMemory;
                return 0;
            }
            // Rows pulled piece by piece, the calling thread taking pieces too: a
            // reduction is over in a few milliseconds, about the time the workers
            // take to wake on a busy machine. Rows do not depend on the piece.
            this->error = RunBandJobs(flags, out.width, out.height, BandSplit::PulledRowsBeside, [&](const JobRect& b) {
                return BilinearSampleBand(in, out, b, t, st);
            });
            return this->error == 0;
        }
    }
    // Other sample types, and 8-bit images without the vector feature, take the scalar rows from
    // the same column table.
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::Rows,
                              [&](const JobRect& b) { return BilinearBand(in, out, b, t); });
    return this->error == 0;
}

// Expands the per-pixel column table to one entry per sample, so that the vector rows need not
// know the channel count, and prepares for each whole group of 16 samples how its taps can be
// loaded.
bool geo::BuildBilinearSampleTable(const double* fx, const double* gx, const uint32_t* left, const uint32_t* right,
                                   uint32_t width, uint32_t channels, size_t rowBytes, BilinearSampleTable& t)
{
    const uint64_t n = uint64_t(width) * channels;
    if (n > 0xFFFFFFFFu) return false;
    t.samples = uint32_t(n);
    // Only whole groups are described: 100 samples give 6 groups, and the last 4 samples have no
    // base, mask or fewDigits entry.
    t.groups = t.samples / 16;
    t.fx.reset(NewArray<double>(n));
    t.gx.reset(NewArray<double>(n));
    t.fxf.reset(NewArray<float>(n));
    t.gxf.reset(NewArray<float>(n));
    t.left.reset(NewArray<uint32_t>(n));
    t.right.reset(NewArray<uint32_t>(n));
    // The + 1 keeps these three requests above zero elements when a row is shorter than one group.
    t.base.reset(NewArray<uint32_t>(size_t(t.groups) * 2 + 1));
    t.mask.reset(NewArray<uint8_t>(size_t(t.groups) * 32 + 1));
    t.fewDigits.reset(NewArray<uint16_t>(size_t(t.groups) + 1));
    if (!t.fx || !t.gx || !t.fxf || !t.gxf || !t.left || !t.right || !t.base || !t.mask || !t.fewDigits) return false;
    for (uint32_t x = 0; x < width; ++x)
        for (uint32_t c = 0; c < channels; ++c) {
            const size_t s = size_t(x) * channels + c;
            t.fx[s] = fx[x];
            t.gx[s] = gx[x];
            t.fxf[s] = float(fx[x]);
            t.gxf[s] = float(gx[x]);
            t.left[s] = left[x] + c;
            t.right[s] = right[x] + c;
        }
    for (uint32_t g = 0; g < t.groups; ++g) {
        bool shuffled = true;
        // Side 0 is the left taps, side 1 the right ones. Each side has its own base and its own
        // 16 mask bytes.
        for (int side = 0; side < 2; ++side) {
            const uint32_t* taps = (side ? t.right.get() : t.left.get()) + size_t(g) * 16;
            const uint32_t lo = *std::min_element(taps, taps + 16), hi = *std::max_element(taps, taps + 16);
            // One 16-byte load can serve the group only if all its taps lie within 16 bytes of the
            // lowest one and the load ends inside the row. One channel enlarged from 100 to 400
            // has left taps 0 to 3 in its first group and qualifies; a halving has taps 0 to 30
            // and does not.
            if (hi - lo >= 16 || uint64_t(lo) + 16 > rowBytes) shuffled = false;
            t.base[2 * g + side] = lo;
            // Each mask byte is a tap's distance from the base. For a group that does not qualify
            // the distance may not fit a byte, but that group is marked below.
            for (int k = 0; k < 16; ++k) t.mask[size_t(g) * 32 + side * 16 + k] = uint8_t(taps[k] - lo);
        }
        // The mark replaces the left base and stands for the whole group, so one side that fails
        // sends both sides to the gather path.
        if (!shuffled) t.base[2 * g] = kGatherGroup;
        uint16_t few = 0;
        // Bit k belongs to sample k of the group and is set when FewBinaryDigits accepts its
        // column fraction.
        for (uint32_t k = 0; k < 16; ++k)
            if (FewBinaryDigits(t.fx[size_t(g) * 16 + k])) few = uint16_t(few | (1u << k));
        t.fewDigits[g] = few;
    }
    return true;
}

// ---------------- Bicubic ----------------

namespace {
// Weights of the first three of four neighbouring samples at fraction t; the fourth, t * t * (1 -
// t), is written out where it is used. At t = 0.5 they are -0.125, 0.625, 0.625 and -0.125, which
// add up to 1. The exact form of the expressions decides the rounding, so rearranging them can
// change output bytes.
inline double K0(double t) { return -((1 - t) * t * (1 - t)); }
inline double K1(double t) { return 1 - (t * t + t * t) + t * t * t; }
inline double K2(double t) { return (t + 1 - t * t) * t; }

// For output column x, index[k][x] is the sample offset of tap k within a source row and
// weight[k][x] its weight. The tables are built once and only read by the bands.
struct BicubicColumnTables {
    std::unique_ptr<uint32_t[]> index[4];
    std::unique_ptr<double[]> weight[4];
};

bool BuildBicubicTables(uint32_t inW, uint32_t outW, uint32_t ch, BicubicColumnTables& t)
{
    for (int k = 0; k < 4; ++k) {
        t.index[k].reset(geo::NewArray<uint32_t>(outW));
        t.weight[k].reset(geo::NewArray<double>(outW));
        if (!t.index[k] || !t.weight[k]) return false;
    }
    const double scale = double(inW) / double(outW);
    const double w = inW;
    for (uint32_t x = 0; x < outW; ++x) {
        double sx = x * scale;
        // When enlarging, the last positions pass the last column and are pulled back to it: 4 to
        // 8 puts column 7 at 3.5, which becomes 3 with fraction 0, so only the second tap counts.
        sx = std::min(std::max(sx, 0.0), w - 1);
        const int64_t i = static_cast<int64_t>(sx);
        const double t0 = sx - double(i);
        // Taps that would leave the row repeat the neighbour next to them, so each index stays
        // within 0..inW - 1 even for an image one column wide.
        const int64_t a = sx < 1 ? 0 : i - 1;
        const int64_t b = sx >= w - 1 ? int64_t(inW) - 1 : i;
        const int64_t c = sx >= w - 2 ? b : i + 1;
        const int64_t d = sx >= w - 3 ? c : i + 2;
        t.index[0][x] = uint32_t(a * ch);
        t.index[1][x] = uint32_t(b * ch);
        t.index[2][x] = uint32_t(c * ch);
        t.index[3][x] = uint32_t(d * ch);
        t.weight[0][x] = K0(t0);
        t.weight[1][x] = K1(t0);
        t.weight[2][x] = K2(t0);
        // Stored as a positive number; BicubicRowPass subtracts this term instead of adding it.
        t.weight[3][x] = (1 - t0) * (t0 * t0);
    }
    return true;
}

// Horizontal pass of one source row over the band's columns:
// ((s0 w0 + s1 w1) + s2 w2) - s3 w3 per sample, as the direct form has it.
template <class T, uint32_t C>
void BicubicRowPass(const T* row, double* h, uint32_t x0, uint32_t x1, uint32_t ch, const BicubicColumnTables& t)
{
    // The result is packed: h starts with column x0 of the band, not with column 0, so it needs
    // (x1 - x0) * n elements.
    const uint32_t n = C ? C : ch;
    const uint32_t* i0 = t.index[0].get();
    const uint32_t* i1 = t.index[1].get();
    const uint32_t* i2 = t.index[2].get();
    const uint32_t* i3 = t.index[3].get();
    const double* w0 = t.weight[0].get();
    const double* w1 = t.weight[1].get();
    const double* w2 = t.weight[2].get();
    const double* w3 = t.weight[3].get();
    for (uint32_t x = x0; x < x1; ++x, h += n) {
        const T* a = row + i0[x];
        const T* b = row + i1[x];
        const T* c = row + i2[x];
        const T* d = row + i3[x];
        const double wa = w0[x], wb = w1[x], wc = w2[x], wd = w3[x];
        for (uint32_t k = 0; k < n; ++k)
            h[k] = (double(a[k]) * wa + double(b[k]) * wb + double(c[k]) * wc) - double(d[k]) * wd;
    }
}

// Separable form of the 4 x 4 sum: every source row is filtered across once
// per band and kept while the next output rows still need it, then four such
// rows are combined per output row. Same operations, same order, same bytes.
template <class T>
uint32_t BicubicBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const BicubicColumnTables& t, const JobRect& band)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const uint32_t ch = out.channels;
    const double scale = double(in.height) / double(out.height);
    const double h = in.height;
    // One filtered row holds only this band's columns, so the cache stays small and each band has
    // its own.
    const size_t len = size_t(band.right - band.left) * ch;
    if (len == 0) return 0;
    std::unique_ptr<double[]> cache(geo::NewArray<double>(len * 4));
    if (!cache) return kRgOutOfMemory;
    // cached[s] is the source row held by slot s, -1 while it is empty. A row is filtered only
    // when no slot holds it, so the same row is never held twice.
    int64_t cached[4] = {-1, -1, -1, -1};
    const T* src = in.ConstPixels();
    const size_t ss = in.stride, ds = out.stride;
    T* dst = out.Pixels() + size_t(band.left) * ch;
    const auto filterRow = [&](int64_t r, double* into) {
        const T* row = src + size_t(r) * ss;
        switch (ch) {
        case 1: BicubicRowPass<T, 1>(row, into, band.left, band.right, ch, t); break;
        case 3: BicubicRowPass<T, 3>(row, into, band.left, band.right, ch, t); break;
        case 4: BicubicRowPass<T, 4>(row, into, band.left, band.right, ch, t); break;
        default: BicubicRowPass<T, 0>(row, into, band.left, band.right, ch, t); break;
        }
    };
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const double sy = y * scale;
        const int64_t j = static_cast<int64_t>(sy);
        const double u = sy - double(j);
        // Unlike the column table, k3 carries its minus sign in (u - 1), which is why the final
        // sum adds the fourth term.
        const double k0 = K0(u), k1 = K1(u), k2 = K2(u), k3 = (u - 1) * (u * u);
        const int64_t r0 = sy < 1 ? 0 : j - 1;
        // The row taps repeat at the top and bottom edges, so several entries of need may name the
        // same row; it is then filtered once and its slot is used for each of them.
        const int64_t r1 = sy >= h - 1 ? int64_t(in.height) - 1 : j;
        const int64_t r2 = sy >= h - 2 ? r1 : j + 1;
        const int64_t r3 = sy >= h - 3 ? r2 : j + 2;
        const int64_t need[4] = {r0, r1, r2, r3};
        const double* hr[4];
        for (int k = 0; k < 4; ++k) {
            int slot = -1;
            for (int s = 0; s < 4; ++s)
                if (cached[s] == need[k]) slot = s;
            if (slot < 0) {
                // A slot no row of this output row uses.
                for (int s = 0; s < 4 && slot < 0; ++s) {
                    const int64_t id = cached[s];
                    if (id != r0 && id != r1 && id != r2 && id != r3) slot = s;
                }
                filterRow(need[k], cache.get() + size_t(slot) * len);
                cached[slot] = need[k];
            }
            hr[k] = cache.get() + size_t(slot) * len;
        }
        T* o = dst + size_t(y) * ds;
        const double *h0 = hr[0], *h1 = hr[1], *h2 = hr[2], *h3 = hr[3];
        // len counts samples, so all channels are combined in one loop over the four filtered
        // rows.
        for (size_t i = 0; i < len; ++i) o[i] = geo::StoreTruncClamp<T>(h0[i] * k0 + h1[i] * k1 + h2[i] * k2 + h3[i] * k3);
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}
}  // namespace

template <class T>
int32_t CRGImgResizeBicubicT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    // Writing in place is refused, because source rows are still read for later output rows after
    // the earlier ones have been stored.
    if (in.channels != out.channels || !in.ConstPixels() || !out.Pixels() || !in.width || !in.height || !out.width ||
        !out.height || static_cast<const void*>(in.ConstPixels()) == static_cast<const void*>(out.Pixels()) ||
        uint64_t(in.channels) * in.width > in.stride || uint64_t(out.channels) * out.width > out.stride) {
        this->error = kRgBadParameter;
        return 0;
    }
    if (SameSize(in, out)) {
        CopySameSize(in, out);
        return 1;
    }
    BicubicColumnTables tables;
    if (!BuildBicubicTables(in.width, out.width, in.channels, tables)) {
        this->error = kRgBadParameter;
        return 0;
    }
    // Bands are cut by columns, so each one goes through all output rows in order and can reuse
    // its filtered rows; with row bands, neighbouring bands would filter the rows at their borders
    // twice.
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::Columns,
                                [&](const JobRect& b) { return BicubicBand(in, out, tables, b); });
    return this->error == 0;
}

// ---------------- Nearest neighbour ----------------

template <class T>
int32_t CRGSimpleResize<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t)
{
    // This engine runs on the calling thread, so the flags argument has no name and no effect.
    if (!in.width || !in.height || !out.width || !out.height || !in.channels || !out.channels ||
        in.channels != out.channels || !in.ConstPixels() || !out.Pixels() || uint64_t(in.width) * in.channels > in.stride ||
        uint64_t(out.width) * out.channels > out.stride) {
        this->error = kRgBadParameter;
        return 0;
    }
    if (SameSize(in, out)) {
        CopySameSize(in, out);
        return 1;
    }
    // Offsets are formed in 64 bits so that large images never wrap.
    std::unique_ptr<size_t[]> cols(geo::NewArray<size_t>(out.width));
    std::unique_ptr<size_t[]> rows(geo::NewArray<size_t>(out.height));
    if (!cols || !rows) {
        this->error = kRgOutOfMemory;
        return 0;
    }
    const uint32_t ch = in.channels;
    // Multiplying before dividing gives the exact floor: 5 columns to 3 read columns 0, 1 and 3.
    // As x is below out.width, the result is always below in.width. Both tables hold sample
    // offsets, so the loops below only add.
    for (uint32_t x = 0; x < out.width; ++x) cols[x] = size_t(uint64_t(x) * in.width / out.width) * ch;
    for (uint32_t y = 0; y < out.height; ++y) rows[y] = size_t(uint64_t(y) * in.height / out.height) * in.stride;
    // The image is written one channel at a time, and progress counts channels. A stop between two
    // channels leaves the later ones of every pixel unwritten.
    for (uint32_t c = 0; c < ch; ++c) {
        for (uint32_t y = 0; y < out.height; ++y) {
            const T* s = in.ConstPixels() + rows[y] + c;
            T* d = out.Row(y) + c;
            for (uint32_t x = 0; x < out.width; ++x) d[size_t(x) * ch] = s[cols[x]];
        }
        if (!geo::Progress(this->hasProgress, this->error, c, ch)) return 0;
    }
    return 1;
}

// ---------------- Area average ----------------

namespace {
// q = s / d for the block sums of one call without a division per sample:
// a reciprocal estimate corrected to the exact quotient.
struct ExactDivider {
    // The divisor must not be zero; AreaAverageIntegerBand passes n * n with n at least 1. A power
    // of two sets shift, 16 giving 4, and any other value leaves it at -1.
    explicit ExactDivider(uint32_t divisor) : d(divisor), inv(1.0 / divisor), shift(-1)
    {
        if ((d & (d - 1)) == 0)
            for (shift = 0; (1u << shift) != d; ++shift) {
            }
    }
    uint32_t operator()(uint32_t s) const
    {
        if (shift >= 0) return s >> shift;
        // The rounded reciprocal can put the estimate one off near a multiple. If 27 / 9 came out
        // just under 3, q would be 2, and since 18 + 9 <= 27 the second test raises it to 3.
        uint32_t q = static_cast<uint32_t>(double(s) * inv);
        // Formed in 64 bits because q * d + d can exceed 32 bits when s is close to the limit.
        const uint64_t qd = uint64_t(q) * d;
        if (qd > s) --q;
        else if (qd + d <= s) ++q;
        return q;
    }
    uint32_t d;
    double inv;
    int shift;
};

// Column sums of one source row into the row of sums (separate memory).
template <class T>
void AddRows(uint32_t* __restrict cs, const T* __restrict row, size_t span, bool first)
{
    // The first row overwrites the sums, so the buffer is never cleared between output rows.
    if (first)
        for (size_t j = 0; j < span; ++j) cs[j] = row[j];
    else
        for (size_t j = 0; j < span; ++j) cs[j] += row[j];
}

// n neighbouring column sums per output pixel; C fixed channels (0: ch).
template <class T, uint32_t C>
void AreaAverageRow(const uint32_t* __restrict cs, T* __restrict o, const uint32_t* sxs, uint32_t width, uint32_t n, uint32_t ch,
                    size_t first, const ExactDivider& div)
{
    const uint32_t m = C ? C : ch;
    for (uint32_t x = 0; x < width; ++x, o += m) {
        // cs begins at source sample first, not at the start of the row, hence the subtraction.
        const uint32_t* p = cs + (size_t(sxs[x]) * m - first);
        for (uint32_t c = 0; c < m; ++c) {
            uint32_t s = p[c];
            for (uint32_t k = 1; k < n; ++k) s += p[size_t(k) * m + c];
            // The quotient drops its remainder, as the plain division in AreaAverageBand does, so
            // both paths give the same samples.
            o[c] = static_cast<T>(div(s));
        }
    }
}

// 8-bit boxes of n x n (n a power of two up to 8) laid end to end from column
// 0: the sums fit 16 bits, so rows and then neighbours are added across the
// whole row in wide lanes, and the mean is a shift. Same sums, same bytes.
class RegularByteBoxes {
public:
    // Returns false for layouts this class does not cover and also when memory runs out; the
    // caller then uses the general column sums, which give the same bytes.
    bool Init(const uint32_t* sxs, uint32_t outWidth, uint32_t n, uint32_t ch)
    {
        if (n < 2 || n > 8 || (n & (n - 1)) != 0 || (ch != 1 && ch != 3 && ch != 4)) return false;
        // The boxes must follow each other without gaps. A reduction from 200 to 50 columns has
        // starts 0, 4, 8 and passes with n = 4; with blocks of 2 on the same starts it fails at
        // column 1.
        for (uint32_t x = 0; x < outWidth; ++x)
            if (sxs[x] != x * n) return false;
        n_ = n;
        ch_ = ch;
        width_ = outWidth;
        span_ = size_t(outWidth) * n * ch;
        // Counts up to the shift that divides by n * n: n = 4 gives 16 samples and a shift of 4.
        // The largest sum is 64 * 255 = 16320, well within 16 bits.
        shift_ = 0;
        while ((1u << shift_) != n * n) ++shift_;
        halves_ = n == 2 && (ch == 3 || ch == 4) && HasSimdFeature(4);
        wide_ = halves_ && HasSimdFeature(9);
        rows_.reset(geo::NewArray<uint16_t>(span_));
        bytes_.reset(geo::NewArray<uint8_t>(span_));
        return rows_ && bytes_;
    }
    // Although const, this writes to the scratch rows behind rows_ and bytes_, so one object must
    // not be used by two threads. Each band makes its own.
    void Row(const uint8_t* r0, size_t stride, uint8_t* o) const
    {
        if (halves_) {
            const uint8_t* r1 = r0 + stride;
            const size_t m = ch_;
            const uint32_t done = wide_ ? geo::AreaHalfPixelsAVX2(r0, r1, o, width_, ch_, span_)
                                        : geo::AreaHalfPixelsSSSE3(r0, r1, o, width_, ch_, span_);
            // The vector function returns the number of pixels it completed, and this loop does
            // the rest with the same truncated mean: 1, 2, 2, 2 add up to 7 and give 1.
            for (uint32_t x = done; x < width_; ++x)
                for (size_t c = 0; c < m; ++c) {
                    const size_t j = size_t(x) * 2 * m + c;
                    o[size_t(x) * m + c] = uint8_t((r0[j] + r1[j] + r0[j + m] + r1[j + m]) >> 2);
                }
            return;
        }
        uint16_t* __restrict cs = rows_.get();
        uint8_t* __restrict b = bytes_.get();
        for (size_t j = 0; j < span_; ++j) cs[j] = r0[j];
        for (uint32_t r = 1; r < n_; ++r) {
            const uint8_t* __restrict p = r0 + r * stride;
            for (size_t j = 0; j < span_; ++j) cs[j] = uint16_t(cs[j] + p[j]);
        }
        // b[j]: the mean of the box whose first column sum is cs[j].
        const size_t m = ch_, last = span_ - (n_ - 1) * m;
        switch (n_) {
        case 2:
            for (size_t j = 0; j < last; ++j) b[j] = uint8_t((cs[j] + cs[j + m]) >> shift_);
            break;
        case 4:
            for (size_t j = 0; j < last; ++j)
                b[j] = uint8_t((cs[j] + cs[j + m] + cs[j + 2 * m] + cs[j + 3 * m]) >> shift_);
            break;
        default:
            for (size_t j = 0; j < last; ++j) {
                uint32_t v = 0;
                for (uint32_t k = 0; k < n_; ++k) v += cs[j + k * m];
                b[j] = uint8_t(v >> shift_);
            }
        }
        // Only every step-th pixel of b is the start of a real box; these are now gathered into
        // the output row.
        const size_t step = size_t(n_) * m;
        if (m == 1) {
            for (uint32_t x = 0; x < width_; ++x) o[x] = b[x * step];
        } else if (m == 4) {
            for (uint32_t x = 0; x < width_; ++x) std::memcpy(o + size_t(x) * 4, b + x * step, 4);
        } else {
            // A word per pixel; the next pixel overwrites the spare byte.
            uint32_t x = 0;
            for (; x + 1 < width_; ++x) std::memcpy(o + size_t(x) * 3, b + x * step, 4);
            // The last pixel takes exactly three bytes, so nothing is written past the output row.
            std::memcpy(o + size_t(x) * 3, b + x * step, 3);
        }
    }

private:
    std::unique_ptr<uint16_t[]> rows_;
    std::unique_ptr<uint8_t[]> bytes_;
    size_t span_ = 0;
    uint32_t n_ = 0, ch_ = 0, width_ = 0, shift_ = 0;
    bool halves_ = false;  // 2 x 2 boxes of 3 or 4 channels through the SSSE3 pairs
    bool wide_ = false;    // ... eight pixels a step by AVX2
};

// Integer samples: block sums are exact in any order, so each output row
// first adds its n source rows column by column, then n neighbours per pixel.
template <class T>
uint32_t AreaAverageIntegerBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const JobRect& band,
                                const uint32_t* sxs, uint32_t n, double ys)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const uint32_t ch = in.channels;
    // The last row a block may start on with all its n rows inside the image. n is at most
    // in.height, since the output is never taller than the source.
    const uint32_t maxSy = in.height - n;
    if constexpr (std::is_same_v<T, uint8_t>) {
        RegularByteBoxes boxes;
        if (boxes.Init(sxs, out.width, n, ch)) {
            for (uint32_t y = band.top; y < band.bottom; ++y) {
                const uint32_t sy = std::min(uint32_t(y * ys), maxSy);
                boxes.Row(in.ConstPixels() + size_t(sy) * in.stride, in.stride, out.Pixels() + size_t(y) * out.stride);
                if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
            }
            return code;
        }
    }
    // The sums cover only the columns between the first and the last block. This relies on sxs
    // being in ascending order.
    const size_t first = size_t(sxs[0]) * ch;
    const size_t span = (size_t(sxs[out.width - 1]) + n) * ch - first;
    std::unique_ptr<uint32_t[]> sums(geo::NewArray<uint32_t>(span));
    if (!sums) return kRgOutOfMemory;
    const ExactDivider div(n * n);
    const T* src = in.ConstPixels() + first;
    T* dst = out.Pixels();
    const size_t ss = in.stride, ds = out.stride;
    uint32_t* cs = sums.get();
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        // The start row depends on y alone, so a band can begin anywhere and still give the same
        // rows.
        const uint32_t sy = std::min(uint32_t(y * ys), maxSy);
        const T* r0 = src + size_t(sy) * ss;
        AddRows(cs, r0, span, true);
        for (uint32_t r = 1; r < n; ++r) AddRows(cs, r0 + size_t(r) * ss, span, false);
        T* o = dst + size_t(y) * ds;
        switch (ch) {
        case 1: AreaAverageRow<T, 1>(cs, o, sxs, out.width, n, ch, first, div); break;
        case 3: AreaAverageRow<T, 3>(cs, o, sxs, out.width, n, ch, first, div); break;
        case 4: AreaAverageRow<T, 4>(cs, o, sxs, out.width, n, ch, first, div); break;
        default: AreaAverageRow<T, 0>(cs, o, sxs, out.width, n, ch, first, div); break;
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}

template <class T>
uint32_t AreaAverageBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const JobRect& band, const uint32_t* sxs)
{
    const double xs = double(in.width) / double(out.width);
    const double ys = double(in.height) / double(out.height);
    if constexpr (geo::SampleTraits<T>::kInteger) {
        // A block has n * n samples and n * n is at most xs * ys, so this bound keeps the sum of a
        // block of largest samples within 32 bits. Float samples are summed in double and need no
        // such limit.
        if (xs * ys > 4294967295.0 / geo::SampleTraits<T>::kMax) return kRgBadParameter;
    }
    // Blocks are square, with the smaller of the two whole ratios as their side: 300 x 200 to 100
    // x 100 has ratios 3 and 2, so each output pixel is the mean of 2 x 2 samples and one column
    // in three is not read.
    const uint32_t n = std::max<uint32_t>(1, std::min(uint32_t(xs), uint32_t(ys)));
    const uint32_t ch = in.channels;
    const uint32_t maxSy = in.height - n;
    // Column sums pay off when the blocks cover most of the row.
    if constexpr (geo::SampleTraits<T>::kInteger) {
        // Summing whole rows is worthwhile when the blocks cover at least half the width. 1000 x
        // 200 to 100 x 100 has n = 2 and covers 200 of 1000 columns, so it stays with the loops
        // over single blocks.
        if (uint64_t(n) * out.width * 2 >= in.width) return AreaAverageIntegerBand(in, out, band, sxs, n, ys);
    }
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const T* src = in.ConstPixels();
    T* dst = out.Pixels();
    const size_t ss = in.stride, ds = out.stride;
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const uint32_t sy = std::min(uint32_t(y * ys), maxSy);
        const T* rows = src + size_t(sy) * ss;
        T* o = dst + size_t(y) * ds;
        for (uint32_t x = 0; x < out.width; ++x) {
            const T* block = rows + size_t(sxs[x]) * ch;
            for (uint32_t c = 0; c < ch; ++c) {
                if constexpr (geo::SampleTraits<T>::kInteger) {
                    uint32_t s = 0;
                    for (uint32_t r = 0; r < n; ++r) {
                        const T* p = block + size_t(r) * ss + c;
                        for (uint32_t k = 0; k < n; ++k) s += p[size_t(k) * ch];
                    }
                    o[size_t(x) * ch + c] = static_cast<T>(s / (n * n));
                } else {
                    double s = 0;
                    for (uint32_t r = 0; r < n; ++r) {
                        const T* p = block + size_t(r) * ss + c;
                        for (uint32_t k = 0; k < n; ++k) s += p[size_t(k) * ch];
                    }
                    // The divisor is formed in double, which also keeps n * n from wrapping for
                    // large blocks.
                    o[size_t(x) * ch + c] = static_cast<T>(s / (double(n) * n));
                }
            }
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}

// Shared by the two reducing engines. An output no larger than the source keeps both ratios at 1
// or more, which the block and coverage calculations rely on.
template <class T>
bool ReductionArgsOk(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    return out.height && out.width && in.channels && in.channels == out.channels && out.width <= in.width &&
           out.height <= in.height && in.ConstPixels() && out.Pixels();
}
}  // namespace

template <class T>
int32_t CRGImgResizeAreaAverageT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    if constexpr (std::is_same_v<T, uint8_t>) {
        // When a decimation kernel fits these sizes it handles the whole call, argument checks
        // included. Its error is copied because the caller reads the code from this object.
        if (geo::SelectDecimateKernel(int32_t(in.width), int32_t(in.height), int32_t(out.width), int32_t(out.height),
                                      in.channels)) {
            CRGImgDecimateSIMD simd;
            const int32_t ok = simd.Resize(in, out, flags);
            this->error = simd.error;
            return ok;
        }
    }
    if (!ReductionArgsOk(in, out)) {
        this->error = kRgBadParameter;
        return 0;
    }
    // Block columns of every output column, by the same running sum for all rows.
    std::unique_ptr<uint32_t[]> sxs(geo::NewArray<uint32_t>(out.width));
    if (!sxs) {
        this->error = kRgOutOfMemory;
        return 0;
    }
    {
        const double xs = double(in.width) / double(out.width);
        const double ys = double(in.height) / double(out.height);
        // Must stay the same formula as in AreaAverageBand: the starts are limited for this n, and
        // a larger block there would read past the end of the row.
        const uint32_t n = std::max<uint32_t>(1, std::min(uint32_t(xs), uint32_t(ys)));
        double px = 0.0;
        // Starts come from repeated addition, not from x * xs, so their rounding differs slightly
        // from a product; the min keeps the last block inside the row whatever the accumulated
        // error.
        for (uint32_t x = 0; x < out.width; ++x, px += xs) sxs[x] = std::min(uint32_t(px), in.width - n);
    }
    // Each output row is its own source rows' sums, wherever a piece begins: pieces
    // pulled as threads come free, so one that starts late holds up none of them
    // (a 24 MP halving is short enough for that to be most of its time).
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::PulledRowsBeside,
                              [&](const JobRect& b) { return AreaAverageBand(in, out, b, sxs.get()); });
    return this->error == 0;
}

// ---------------- Decimation ----------------

void BuildCoverageTable(uint32_t n, double s, int32_t* first, int32_t* end, double* firstWeight, double* lastWeight,
                        double* total)
{
    // Output i covers the source interval from i * s to (i + 1) * s. With s = 2.5, output 0 covers
    // columns 0 to 2 with weights 1, 1, 0.5 and output 1 covers columns 2 to 4 with weights 0.5,
    // 1, 1; both totals are 2.5.
    for (uint32_t i = 0; i < n; ++i) {
        const double p = i * s;
        first[i] = int32_t(p);
        // Rounds up, but an excess below about 1e-11 counts as rounding error and does not add
        // another column. end is exclusive.
        end[i] = int32_t(p + s + 0.99999999999);
        firstWeight[i] = 1 - (p - first[i]);
        const double q = p + s;
        double lw = q - std::trunc(q);
        // No fraction means that the interval ends exactly on a column border, so its last column
        // counts in full.
        if (lw == 0.0) lw = 1.0;
        lastWeight[i] = lw;
        // The columns between the first and the last have weight 1. For a single column the count
        // is -1, which cancels one of the two edge weights: with s = 1 the total is -1 + 1 + 1 =
        // 1.
        total[i] = double(end[i] - first[i] - 2) + firstWeight[i] + lastWeight[i];
    }
}

namespace {
template <class T>
uint32_t DecimateBand(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, const JobRect& band)
{
    uint32_t code = 0;
    const bool hasProgress = HasProgressCallback();
    const double xs = double(int32_t(in.width)) / double(int32_t(out.width));
    const double ys = double(int32_t(in.height)) / double(int32_t(out.height));
    // Room for the row weights: an interval of length ys can touch a partial row at either end
    // beside the whole ones. count is limited to this size below.
    const uint32_t nw = uint32_t(ys + 2.0);
    std::unique_ptr<double[]> w(geo::NewArray<double>(nw));
    std::unique_ptr<int32_t[]> first(geo::NewArray<int32_t>(out.width)), end(geo::NewArray<int32_t>(out.width));
    std::unique_ptr<double[]> fw(geo::NewArray<double>(out.width)), lw(geo::NewArray<double>(out.width)),
        total(geo::NewArray<double>(out.width));
    if (!w || !first || !end || !fw || !lw || !total) return kRgOutOfMemory;
    // The column table is rebuilt in each band, so the bands share nothing but the two images.
    BuildCoverageTable(out.width, xs, first.get(), end.get(), fw.get(), lw.get(), total.get());
    const uint32_t ch = in.channels;
    std::unique_ptr<double[]> sums(geo::NewArray<double>(ch));
    if (!sums) return kRgOutOfMemory;
    for (uint32_t y = band.top; y < band.bottom; ++y) {
        const double p = y * ys;
        const int32_t f0 = int32_t(p);
        int32_t e0 = int32_t(p + ys + 0.99999999999);
        int32_t count = e0 - f0;
        if (count > int32_t(nw)) count = int32_t(nw);
        // From here the row weights follow the rule of BuildCoverageTable, for the one output row
        // y.
        const double rfw = 1 - (p - f0);
        const double q = p + ys;
        double rlw = q - std::trunc(q);
        if (rlw == 0.0) rlw = 1.0;
        w[0] = rfw;
        for (int32_t k = 1; k + 1 < count; ++k) w[k] = 1.0;
        // With a single source row w[0] already holds its weight and must not be overwritten.
        if (count >= 2) w[count - 1] = rlw;
        double V = 0;
        for (int32_t k = 0; k < count; ++k) V += w[k];
        T* o = out.Row(y);
        for (uint32_t x = 0; x < out.width; ++x) {
            const int32_t a = first[x], b = end[x];
            // The weight of a sample is its row weight times its column weight, so the total over
            // the block is the product of the two sums and need not be added up per sample.
            const double norm = V * total[x];
            for (uint32_t c = 0; c < ch; ++c) sums[c] = 0;
            for (int32_t k = 0; k < count; ++k) {
                const int64_t r = int64_t(f0) + k;
                // Rounding can put the end of an interval one row past the image; the same guard
                // follows for the columns.
                if (r >= int64_t(in.height)) break;
                const T* row = in.ConstRow(uint64_t(r));
                const double rw = w[k];
                for (int32_t col = a; col < b; ++col) {
                    if (col >= int32_t(in.width)) break;
                    double cw = 1.0;
                    // For a block of one column the first weight wins, since a and b - 1 are then
                    // the same.
                    if (col == a) cw = fw[x];
                    else if (col == b - 1) cw = lw[x];
                    const T* s = row + size_t(col) * ch;
                    for (uint32_t c = 0; c < ch; ++c) sums[c] += double(s[c]) * rw * cw;
                }
            }
            T* d = o + size_t(x) * ch;
            for (uint32_t c = 0; c < ch; ++c) {
                const double v = sums[c] / norm;
                // Float samples are stored as they are; integer samples go through the same store
                // function as the other engines.
                if constexpr (geo::SampleTraits<T>::kInteger) d[c] = geo::StoreTruncClamp<T>(v);
                else d[c] = static_cast<T>(v);
            }
        }
        if (!geo::Progress(hasProgress, code, y - band.top, band.bottom - band.top)) return code;
    }
    return code;
}
}  // namespace

template <class T>
int32_t CRGImgDecimateExT<T>::Resize(const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    if (!ReductionArgsOk(in, out)) {
        this->error = kRgBadParameter;
        return 0;
    }
    this->error = RunBandJobs(flags, out.width, out.height, BandSplit::Rows,
                                [&](const JobRect& b) { return DecimateBand(in, out, b); });
    return this->error == 0;
}

// Handles only the sizes SelectDecimateKernel accepts, with one channel. The area engine hands
// such calls over, and the check is repeated here because the method can also be called directly.
int32_t CRGImgDecimateSIMD::Resize(const CRGImgBufBase<uint8_t>& in, CRGImgBufBase<uint8_t>& out, uint32_t flags)
{
    const uint32_t k = geo::SelectDecimateKernel(int32_t(in.width), int32_t(in.height), int32_t(out.width),
                                                 int32_t(out.height), in.channels);
    if (!k || !in.ConstPixels() || !out.Pixels() || out.channels != 1) {
        error = kRgBadParameter;
        return 0;
    }
    // Rows stand alone, as in the area engine: pulled pieces.
    error = RunBandJobs(flags, out.width, out.height, BandSplit::PulledRows, [&](const JobRect& b) -> uint32_t {
        uint32_t c = 0;
        for (uint32_t y = b.top; y < b.bottom; ++y) {
            // Kernel 1 takes two source rows per output row, the other one four: output row 3
            // starts at source row 6 or 12.
            const uint8_t* s = in.ConstRow(uint64_t(y) * (k == 1 ? 2 : 4));
            if (k == 1) geo::DecimateRowSSSE3(&c, s, out.Row(y), in.width, in.stride);
            else geo::DecimateRowSSE41(&c, s, out.Row(y), in.width, in.stride);
        }
        return 0;
    });
    return error == 0;
}

// The method bodies are in this .cpp, so other translation units can link only to the sample types
// instantiated here. A new sample type needs its own line for each engine.
template class CRGImgResizeBilinearT<uint8_t>;
template class CRGImgResizeBilinearT<uint16_t>;
template class CRGImgResizeBilinearT<float>;
template class CRGImgResizeBilinearT<double>;
template class CRGImgResizeBicubicT<uint8_t>;
template class CRGImgResizeBicubicT<uint16_t>;
template class CRGImgResizeBicubicT<float>;
template class CRGImgResizeBicubicT<double>;
template class CRGSimpleResize<uint8_t>;
template class CRGSimpleResize<uint16_t>;
template class CRGSimpleResize<float>;
template class CRGSimpleResize<double>;
template class CRGImgResizeAreaAverageT<uint8_t>;
template class CRGImgResizeAreaAverageT<uint16_t>;
template class CRGImgResizeAreaAverageT<float>;
template class CRGImgResizeAreaAverageT<double>;
template class CRGImgDecimateExT<uint8_t>;
template class CRGImgDecimateExT<uint16_t>;
template class CRGImgDecimateExT<float>;
template class CRGImgDecimateExT<double>;

// ---------------- Drivers ----------------

namespace {
// Refuse stands for a method and sample type that do not go together; ResizeDriver turns it into
// kRgBadParameter before any engine runs.
enum class Engine { Filter, Area, Decimate, Bilinear, Bicubic, BicubicSimd, Nearest, Refuse };

// Maps the method number and sample type to an engine. It looks at sizes only where the choice
// depends on them; the engines check their arguments themselves.
template <class T>
Engine ChooseEngine(ResizeMethod method, const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out)
{
    constexpr bool k8 = std::is_same_v<T, uint8_t>;
    constexpr bool k16 = std::is_same_v<T, uint16_t>;
    // Methods up to 13 go to the filter engine, which takes 8-bit samples only.
    if (method <= 13) return k8 ? Engine::Filter : Engine::Refuse;
    switch (method) {
    case 14: return (k8 || k16) ? Engine::Area : Engine::Refuse;
    case 15:
        // Must come before the remainders below, which would divide by zero.
        if (!out.width || !out.height) return Engine::Refuse;
        if (k16) return Engine::Decimate;
        // Whole ratios on both axes need no partial weights: 400 x 200 to 100 x 100 goes to Area,
        // 401 x 200 to Decimate. 16-bit images have already been sent to Decimate for either case.
        return (in.width % out.width == 0 && in.height % out.height == 0) ? Engine::Area : Engine::Decimate;
    case 16: return Engine::Bilinear;
    case 17:
        // if constexpr, because the availability check is called with an 8-bit buffer and must not
        // be compiled for the other sample types.
        if constexpr (k8) {
            if (geo::IsBicubicSIMDAvailable(in)) return Engine::BicubicSimd;
        }
        return Engine::Bicubic;
    case 18: return Engine::Nearest;
    default: return Engine::Refuse;
    }
}

// Runs one engine and passes its error on. Success needs both a nonzero result and a zero error,
// so an engine that reports only one of them still counts as failed.
template <class T, class E>
int32_t RunEngine(uint32_t* code, E&& engine, const CRGImgBufBase<T>& in, CRGImgBufBase<T>& out, uint32_t flags)
{
    const int32_t ok = engine.Resize(in, out, flags);
    *code = engine.error;
    return ok && engine.error == 0;
}

template <class T>
int32_t ResizeDriver(uint32_t* code, const T* inPixels, uint32_t inW, uint32_t inH, T* outPixels, uint32_t channels,
                     uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                     uint32_t flags)
{
    // Callers may pass no code pointer; the result is then written to local and only the return
    // value tells success.
    uint32_t local = 0;
    if (!code) code = &local;
    *code = 0;
    const CRGImgBufExternConst<T> in(inW, inH, channels, inStride, inPixels);
    CRGImgBufExtern<T> out(outW, outH, channels, outStride, outPixels);
    const Engine e = ChooseEngine(method, in, out);
    // Tested before an engine forms any row offset, so sizes beyond the address space are turned
    // away for every method.
    if (e == Engine::Refuse || !ExtentFits(in) || !ExtentFits(out)) {
        *code = kRgBadParameter;
        return 0;
    }
    switch (e) {
    case Engine::Filter:
        // For other sample types this branch disappears, and the break leads to the
        // kRgBadParameter at the end.
        if constexpr (std::is_same_v<T, uint8_t>) return RunEngine(code, CRGImgResizeFilter(method), in, out, flags);
        break;
    case Engine::Area: return RunEngine(code, CRGImgResizeAreaAverageT<T>(), in, out, flags);
    case Engine::Decimate: return RunEngine(code, CRGImgDecimateExT<T>(), in, out, flags);
    case Engine::Bilinear: return RunEngine(code, CRGImgResizeBilinearT<T>(), in, out, flags);
    case Engine::Bicubic: return RunEngine(code, CRGImgResizeBicubicT<T>(), in, out, flags);
    case Engine::BicubicSimd:
        if constexpr (std::is_same_v<T, uint8_t>) {
            // This engine is a function, not a class with an error member, so it gets the code
            // directly and does not go through RunEngine.
            const int32_t ok = geo::ResizeBicubicSIMD(*code, in, out, flags);
            return ok && *code == 0;
        }
        break;
    case Engine::Nearest: return RunEngine(code, CRGSimpleResize<T>(), in, out, flags);
    default: break;
    }
    *code = kRgBadParameter;
    return 0;
}
}  // namespace

// The four entry points differ only in the sample type, which ResizeDriver deduces from the pixel
// pointers. Strides count samples, not bytes: a packed 16-bit row of 100 pixels with 3 channels
// has a stride of 300.
int32_t ResizeImageImpl(uint32_t* code, const uint8_t* in, uint32_t inW, uint32_t inH, uint8_t* out, uint32_t channels,
                        uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                        uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}
int32_t ResizeImageU16Impl(uint32_t* code, const uint16_t* in, uint32_t inW, uint32_t inH, uint16_t* out,
                           uint32_t channels, uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride,
                           ResizeMethod method, uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}
int32_t ResizeImageFloatImpl(uint32_t* code, const float* in, uint32_t inW, uint32_t inH, float* out, uint32_t channels,
                             uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride, ResizeMethod method,
                             uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}
int32_t ResizeImageDoubleImpl(uint32_t* code, const double* in, uint32_t inW, uint32_t inH, double* out,
                              uint32_t channels, uint32_t outW, uint32_t outH, uint32_t inStride, uint32_t outStride,
                              ResizeMethod method, uint32_t flags)
{
    return ResizeDriver(code, in, inW, inH, out, channels, outW, outH, inStride, outStride, method, flags);
}

}  // namespace Rastergem
