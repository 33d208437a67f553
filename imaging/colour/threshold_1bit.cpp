// Grey to 1-bit: fourteen ways of choosing the threshold from the grey
// histogram (or a moving average in scan order), then per-row packing.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "colour/colour_ops.h"
#include "colour/histogram.h"
#include "colour/lut.h"
#include "colour/threshold_1bit.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

using Hist = uint32_t[256];

// Takes the fullest bin as the first peak, scores the other local maxima against it, and returns
// the emptiest bin between the two. An empty histogram leaves both peaks at 0 and gives 0.
int32_t TwoPeaks(const Hist h)
{
    int32_t p1 = 0;
    for (int32_t i = 1; i < 256; ++i)
        if (h[i] > h[p1]) p1 = i;
    int32_t p2 = 0;
    // A candidate's score is its squared distance from p1 times its count, so a far small peak
    // beats a near shoulder: with p1 = 40, 10 pixels at 200 score 160 x 160 x 10 = 256000, while
    // 90 pixels at 45 score 25 x 90 = 2250. Bin 0 is the starting value, and bin 255 is no
    // candidate because the test reads h[i + 1].
    for (int32_t i = 1; i < 255; ++i) {
        if (h[i] < h[i - 1] || h[i] < h[i + 1]) continue;
        const int64_t a = int64_t(i - p1) * (i - p1), b = int64_t(p2 - p1) * (p2 - p1);
        // Both products fit in unsigned 64 bits: 255^2 x 2^32.
        if (uint64_t(a) * h[i] > uint64_t(b) * h[p2]) p2 = i;
    }
    int32_t t = p1;
    // The strict comparison keeps the lowest of equally empty bins, except that p1 itself wins a
    // tie because t starts there.
    for (int32_t j = std::min(p1, p2); j < std::max(p1, p2); ++j)
        if (h[j] < h[t]) t = j;
    return t;
}

// Both bounds are inclusive. The 64-bit sum matters: 2^25 pixels of 255 already exceed 32 bits.
uint64_t ValueSum(const Hist h, int lo = 0, int hi = 255)
{
    uint64_t s = 0;
    for (int i = lo; i <= hi; ++i) s += uint64_t(i) * h[i];
    return s;
}

// Iterates to a threshold halfway between the mean below it and the mean from it upward. The
// caller must rule out n = 0, since the starting mean is an integer division.
int32_t ClassMeans(const Hist h, uint64_t n)
{
    // Per bin the same sums as per pixel: integer values add exactly in doubles.
    double t = double(ValueSum(h) / n);
    for (int iter = 0; iter < 10000; ++iter) {
        double sl = 0, su = 0;
        uint64_t cl = 0, cu = 0;
        for (int i = 0; i < 256; ++i) {
            if (double(i) >= t) {
                su += double(i) * h[i];
                cu += h[i];
            } else {
                sl += double(i) * h[i];
                cl += h[i];
            }
        }
        // An empty class divides by 1 and so counts as mean 0. An image of the single level 90
        // starts at 90, moves to (0 + 90) / 2 = 45 and stays there.
        const double mL = sl / double(cl ? cl : 1), mU = su / double(cu ? cu : 1);
        const double next = (mL + mU) * 0.5;
        // Exact equality is the normal way out; the cap of 10000 rounds ends a sequence that never
        // settles.
        if (next == t) break;
        t = next;
    }
    return int32_t(t);
}

// Picks the split with the largest between-class variance, where bins 0..t form the lower class.
// The sums are kept in float, so changing their type or order can move the result when two splits
// score almost the same.
int32_t Otsu(const Hist h, uint64_t n)
{
    float total = 0.0f;
    for (int i = 0; i < 256; ++i) total += float(uint64_t(i) * h[i]);
    uint64_t wB = 0;
    float sB = 0.0f, best = 0.0f;
    int32_t t = 0;
    for (int i = 0; i < 256; ++i) {
        wB += h[i];
        if (wB == 0) continue;
        const uint64_t wF = n - wB;
        // Once the upper class is empty no later bin can split the image, and mF would divide by
        // zero. With a single grey level this is reached before any variance is computed, so t
        // stays 0.
        if (wF == 0) break;
        sB += float(uint64_t(i) * h[i]);
        const float mB = sB / float(wB), mF = (total - sB) / float(wF);
        const float v = float(wB * wF) * (mB - mF) * (mB - mF);
        // Empty bins between two levels all score the same, and the strict test keeps the first:
        // levels 10 and 200 give t = 10, so 11 is the lowest grey that becomes 1.
        if (v > best) {
            best = v;
            t = i;
        }
    }
    return t;
}

// Works on pixel counts, not grey values: a and b carry over from round to round, each time taking
// in the pixels below and from t and being divided by t. The result lies in 2..255; an empty
// histogram keeps m at 0 and runs until steps is 1, giving 255.
int32_t AveragedCounts(const Hist h)
{
    int32_t t = 1, a = 0, b = 0, steps = 255;
    for (;;) {
        int64_t lo = 0, hi = 0;
        for (int i = 0; i < t; ++i) lo += h[i];
        for (int i = t; i < 256; ++i) hi += h[i];
        a = int32_t((a + lo) / t);
        b = int32_t((b + hi) / t);
        ++t;
        --steps;
        const int32_t m = (a + b) / 2;
        if (m == t || steps <= 1) break;
    }
    return t;
}

// arg is in hundredths of a percent. For 5000 and 512 pixels spread two per bin the target is 256,
// which the running count reaches at bin 127. An arg above 10000 can ask for more pixels than
// exist; the result is then -1, which turns every pixel to 1.
int32_t Percentile(const Hist h, uint64_t n, uint32_t arg)
{
    const double target = std::trunc(arg / 100.0 / 100.0 * double(n));
    uint64_t run = 0;
    for (int i = 0; i < 256; ++i) {
        run += h[i];
        if (double(run) >= target) return i;
    }
    return -1;
}

// Entropy term and logarithm that give 0 for zero or negative input, so empty classes and rounding
// residues below zero never reach std::log.
double E(double x) { return x > 0 ? -x * std::log(x) : 0.0; }
double L(double x) { return x > 0 ? std::log(x) : 0.0; }

// P[i] is the share of pixels up to bin i and Q[i] the share from bin i upward, so bin i counts in
// both halves of the score. The occupied bin with the smallest score wins.
int32_t EntropySum(const double* p)
{
    double P[256], Q[257];
    P[0] = p[0];
    for (int i = 1; i < 256; ++i) P[i] = P[i - 1] + p[i];
    Q[0] = 1.0;
    for (int i = 1; i < 256; ++i) Q[i] = 1.0 - P[i - 1];
    Q[256] = 0.0;
    int lo = -1, hi = -1;
    for (int i = 0; i < 256; ++i)
        if (p[i] > 0) {
            if (lo < 0) lo = i;
            hi = i;
        }
    if (lo < 0) return -1;
    // The lowest and highest occupied bins are not candidates. With fewer than three grey levels
    // nothing lies between them, and -1 makes every pixel 1.
    const int first = lo + 1, last = hi - 1;
    if (first > last) return -1;
    int32_t t = -1;
    double best = 0;
    for (int i = first; i <= last; ++i) {
        if (!(p[i] > 0)) continue;
        const double s = (E(P[i - 1]) + E(p[i])) * (1.0 / P[i]) + L(P[i]) + (E(Q[i + 1]) + E(p[i])) * (1.0 / Q[i]) +
                         L(Q[i]);
        // The t < 0 test accepts the first candidate whatever its score, so the initial value of
        // best is never compared.
        if (t < 0 || s < best) {
            best = s;
            t = i;
        }
    }
    return t;
}

// Minimises the sum of i x count x log(i / class mean) over both classes. Bin 0 is left out, as
// its logarithm would be infinite; an image with only zeros has no mean to work with and returns
// -1.
int32_t CrossEntropy(const Hist h)
{
    uint64_t n1 = 0, m = 0;
    for (int i = 1; i < 256; ++i) {
        n1 += h[i];
        m += uint64_t(i) * h[i];
    }
    const double mu = n1 ? double(m) / double(n1) : 0.0;
    if (mu == 0) return -1;
    // Scores a split into bins 1..t-1 and t..255. The lower sums are subtracted from the totals to
    // get the upper ones, and a class without pixels gets mean 0 and is skipped, which keeps the
    // division by its mean valid.
    auto eta = [&](int t) {
        uint64_t c0 = 0, m0 = 0;
        for (int i = 1; i < t; ++i) {
            c0 += h[i];
            m0 += uint64_t(i) * h[i];
        }
        const double mu0 = c0 ? double(m0) / double(c0) : 0.0;
        const double mu1 = n1 != c0 ? double(m - m0) / double(n1 - c0) : 0.0;
        double a = 0, b = 0;
        if (mu1 != 0)
            for (int i = t; i < 256; ++i)
                if (h[i]) a += std::log(i / mu1) * double(uint64_t(i) * h[i]);
        if (mu0 != 0)
            for (int i = 1; i < t; ++i)
                if (h[i]) b += std::log(i / mu0) * double(uint64_t(h[i]) * i);
        return a + b;
    };
    // Threshold 1 puts all the counted bins in the upper class, so its score needs only the
    // overall mean mu; the loop below then starts at 2.
    int32_t t = 1;
    double best = 0;
    {
        for (int i = 1; i < 256; ++i)
            if (h[i]) best += std::log(i / mu) * double(uint64_t(i) * h[i]);
    }
    for (int i = 2; i < 256; ++i) {
        const double e = eta(i);
        if (e < best) {
            best = e;
            t = i;
        }
    }
    return t;
}

// Runs in two stages: the midpoint between class means gives a starting threshold, then each class
// is modelled as a normal distribution and the threshold moves to where the two curves cross.
// Either stage returns -1 when its arithmetic breaks down.
int32_t MinimumError(const Hist h)
{
    double n = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < 256; ++i) {
        n += h[i];
        s1 += double(i) * h[i];
        s2 += double(i) * i * h[i];
    }
    // Gives count, sum and sum of squares for bins 0..t. t may leave the grey range during the
    // iteration: above 255 it covers all bins, below 0 it covers none.
    auto classSums = [&](int64_t t, double& c, double& s, double& q) {
        c = s = q = 0;
        for (int64_t i = 0; i <= std::min<int64_t>(t, 255); ++i) {
            c += h[i];
            s += double(i) * h[i];
            q += double(i) * i * h[i];
        }
    };
    // Converting NaN, infinity or a huge double to an integer is undefined, so those are refused
    // first. This is also how empty classes are caught: with one grey level n - c is 0, the
    // quotient 0 / 0 is NaN, and the result is -1.
    auto toInt = [](double v, int64_t& out) {
        if (!std::isfinite(v) || v > 1e15 || v < -1e15) return false;
        out = int64_t(v);
        return true;
    };
    int64_t t;
    if (!toInt(s1 / n, t)) return -1;
    for (int iter = 0; iter < 1000; ++iter) {
        double c, s, q;
        classSums(t, c, s, q);
        int64_t next;
        if (!toInt(((s1 - s) / (n - c) + s / c) * 0.5, next)) return -1;
        if (next == t) break;
        t = next;
    }
    for (int iter = 0; iter < 1000; ++iter) {
        double c0, s0, q0;
        classSums(t, c0, s0, q0);
        const double mu0 = s0 / c0, c1 = n - c0, mu1 = (s1 - s0) / c1;
        const double v0 = q0 / c0 - mu0 * mu0, v1 = (s2 - q0) / c1 - mu1 * mu1;
        const double P1 = c1 / n, P0 = c0 / n;
        const double w = std::log(v0 * P1 * P1 / (v1 * P0 * P0));
        const double a = 1 / v0 - 1 / v1, b = mu0 / v0 - mu1 / v1;
        const double d = b * b - (mu0 * mu0 / v0 - mu1 * mu1 / v1 + w) * a;
        // A negative discriminant means the curves do not cross, and the threshold reached so far
        // is kept. A NaN passes this test and is refused by toInt below.
        if (d < 0) break;
        int64_t next;
        if (!toInt((std::sqrt(d) + b) / a, next)) return -1;
        if (next == t) break;
        t = next;
    }
    return int32_t(std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Needs the pixels themselves, not just the histogram: it counts how often each grey value lies
// next to each other one and picks the split with the lowest share of neighbours on the opposite
// side.
bool CoOccurrence(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride, int32_t& t)
{
    std::vector<uint64_t> k;
    try {
        k.assign(256 * 256, 0);
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return false;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + uint64_t(y) * stride;
        const uint8_t* up = y ? row - stride : nullptr;
        for (uint32_t x = 0; x < width; ++x) {
            // Row of the table for this pixel's value, indexed by the neighbour's. Horizontal
            // pairs are counted from both ends, vertical pairs only from the lower pixel, so the
            // table is not symmetric.
            uint64_t* line = &k[size_t(row[x]) * 256];
            if (x + 1 < width) ++line[row[x + 1]];
            if (x >= 1) ++line[row[x - 1]];
            if (up) ++line[up[x]];
        }
    }
    // Prefix sums make every quadrant sum a lookup.
    std::vector<uint64_t> s(257 * 257, 0);
    // The extra zero row and column at index 0 let rect work with a bound of 0 without a special
    // case.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
            s[(a + 1) * 257 + b + 1] = k[a * 256 + b] + s[a * 257 + b + 1] + s[(a + 1) * 257 + b] - s[a * 257 + b];
    auto rect = [&](int a0, int a1, int b0, int b1) {  // a in [a0,a1), b in [b0,b1)
        return s[a1 * 257 + b1] - s[a0 * 257 + b1] - s[a1 * 257 + b0] + s[a0 * 257 + b0];
    };
    double best = 0.0;
    t = 0;
    for (int i = 0; i < 256; ++i) {
        const uint64_t ll = rect(0, i, 0, i), hh = rect(i, 256, i, 256), lh = rect(0, i, i, 256),
                       hl = rect(i, 256, 0, i);
        // A split with no pairs on one side would divide by zero. On a flat image every split is
        // skipped and t stays 0.
        if (ll + lh == 0 || hl + hh == 0) continue;
        const double score = double(hl) / double(hl + hh) + double(lh) / double(lh + ll);
        if (best == 0.0 || score < best) {
            best = score;
            t = i;
        }
    }
    return true;
}

// Chooses the split where the entropies of bins 0..i and of the bins above are closest to each
// other. Starting at the first occupied bin keeps P above zero for the division below.
int32_t EntropyBalance(const double* p)
{
    int first = -1;
    for (int i = 0; i < 256; ++i)
        if (p[i] != 0) {
            first = i;
            break;
        }
    if (first < 0) return -1;
    int32_t t = first;
    double best = std::numeric_limits<double>::infinity();
    for (int i = first; i < 256; ++i) {
        double P = 0;
        for (int j = 0; j <= i; ++j) P += p[j];
        double hb = 0, hw = 0;
        for (int j = 0; j <= i; ++j)
            if (p[j] != 0) {
                const double q = p[j] / P;
                hb -= q * std::log(q);
            }
        if (i < 255 && 1.0 - P != 0)
            for (int j = i + 1; j < 256; ++j)
                if (p[j] != 0) {
                    const double q = p[j] / (1.0 - P);
                    hw -= q * std::log(q);
                }
        const double d = std::fabs(hb - hw);
        // The strict test keeps the lowest of equal splits. For 99 pixels of 40 and one of 41 the
        // split at 40 leaves one level on each side, both entropies are about 0, and 40 is the
        // answer.
        if (d < best) {
            best = d;
            t = i;
        }
    }
    return t;
}

// Finds the split with the largest total Renyi entropy for orders below, around and above 1, then
// blends the three results into one threshold.
int32_t Renyi(const double* p)
{
    int32_t ts[3] = {0, 0, 0};
    double best[3] = {0.0, 0.0, 0.0};
    for (int t = 1; t < 256; ++t) {
        double p0 = 0, p1 = 0;
        for (int i = 0; i < t; ++i) p0 += p[i];
        for (int i = t; i < 256; ++i) p1 += p[i];
        if (p0 == 0 || p1 == 0) continue;
        auto h = [&](double alpha) {
            const double f = 1.0 / (1.0 - alpha);
            double a = 0, b = 0;
            for (int i = t; i < 256; ++i)
                if (p[i] != 0) a += std::pow(p[i] / p1, alpha);
            for (int i = 0; i < t; ++i)
                if (p[i] != 0) b += std::pow(p[i] / p0, alpha);
            return std::log(a) * f + std::log(b) * f;
        };
        auto take = [&](int r, double v) {
            if (v > best[r]) {
                best[r] = v;
                // t is the first bin of the upper class here; the stored value is the last bin of
                // the lower one, which is what the caller expects before it adds 1.
                ts[r] = t - 1;
            }
        };
        for (double a = 0.1; a <= 0.9; a += 0.1) take(0, h(a));
        // Starting at 0.9995 in steps of 0.0002 goes from 0.9999 to 1.0001 and so steps over 1,
        // where 1 / (1 - alpha) has no value.
        for (double a = 0.9995; a <= 1.0005; a += 0.0002) take(1, h(a));
        for (double a = 5; a < 100; a += 10) take(2, h(a));
    }
    if (ts[0] > ts[1]) std::swap(ts[0], ts[1]);
    if (ts[0] > ts[2]) std::swap(ts[0], ts[2]);
    if (ts[1] > ts[2]) std::swap(ts[1], ts[2]);
    const int tA = ts[0], tB = ts[1], tC = ts[2];
    double pa = 0, pc = 0;
    for (int i = 0; i <= tA; ++i) pa += p[i];
    for (int i = 0; i <= tC; ++i) pc += p[i];
    const double w = pc - pa;
    const int d1 = tB - tA, d2 = tC - tB;
    // The three factors add up to 4 in each case, so the weights in the result sum to pa + w + (1
    // - pc) = 1 and it stays between tA and tC. For 50, 100, 103 with pa = 0.3 and pc = 0.6 the
    // factors are 3, 1, 0: 26.25 + 7.5 + 41.2 = 74.95, returned as 74.
    double b1 = 1, b2 = 2, b3 = 1;
    if (d1 > 5 && d2 <= 5) b1 = 3, b2 = 1, b3 = 0;
    else if (d1 <= 5 && d2 > 5) b1 = 0, b2 = 1, b3 = 3;
    return int32_t((b1 * w * 0.25 + pa) * tA + tB * 0.25 * w * b2 + (b3 * w * 0.25 + (1 - pc)) * tC);
}

// Compares each pixel with a running mean that carries over from row to row, so the rows must be
// processed in order and cannot be split into independent bands.
bool AdaptiveRows(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                  uint32_t stride, uint32_t outStride, uint32_t arg)
{
    if (width == 0) {
        code = kRgOutOfMemory;
        return false;
    }
    std::vector<uint8_t> row(width);
    const double k = (100.0 - arg / 100.0) / 100.0;
    // The window is an eighth of the width. Below 8 pixels it is 0, the mean becomes NaN, the
    // comparison further down is false and every pixel becomes 1.
    const double s = std::trunc(width * 0.125);
    double sum = s * 127.0, mean = sum / s;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + uint64_t(y) * stride;
        for (uint32_t i = 0; i < width; ++i) {
            // Odd rows run right to left, so the mean continues from the pixel directly above
            // instead of jumping across the image.
            const uint32_t x = (y & 1) ? width - 1 - i : i;
            const double v = in[x];
            // Drops one average pixel instead of the oldest one, so no history is stored. At width
            // 80 the window is 10: a first pixel of 100 gives 1270 - 127 + 100 = 1243 and mean
            // 124.3; with arg 1000 the limit is 111.87, and the pixel becomes 0.
            sum = sum - mean + v;
            mean = sum / s;
            row[x] = mean * k > v ? 0 : 1;
        }
        if (!Pack8BitBufferImpl(code, row.data(), width, 1, width, dst + uint64_t(y) * outStride, 1, 1, outStride))
            return false;
    }
    return true;
}

}  // namespace

// Picks one threshold for the image, then either reports it or maps a copy of the pixels to 0 and
// 1 and packs it. Mode 8 has no single threshold, so it takes its own path and is refused when
// only the threshold is wanted.
bool GrayscaleTo1BitImpl(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height,
                         uint32_t stride, uint32_t outStride, uint32_t mode, uint32_t arg, uint32_t,
                         uint8_t thresholdOnly, uint8_t& reported)
{
    code = 0;
    reported = 0;
    if (!src || (mode == 8 && thresholdOnly)) {
        code = kRgBadParameter;
        return false;
    }
    if (mode == 8) {
        if (!dst) {
            code = kRgBadParameter;
            return false;
        }
        return AdaptiveRows(code, src, dst, width, height, stride, outStride, arg);
    }
    const uint64_t n = uint64_t(width) * height;
    Hist h;
    double p[256];
    if (mode >= 1 && mode <= 13) {
        TypedOp<uint8_t> op;
        CountChannelHistogramT(op, src, width, height, 1, stride, 0, h);
    }
    for (int i = 0; i < 256; ++i) p[i] = n ? double(h[i]) / double(n) : 0.0;
    int64_t t = -1;
    switch (mode) {
    case 0: t = int32_t(arg); break;  // signed: all bits set is -1
    case 1: t = TwoPeaks(h); break;
    case 2:
    case 3:
        // These two modes divide by the pixel count; the others accept an empty image up to this
        // point.
        if (n == 0) {
            code = kRgOutOfMemory;
            return false;
        }
        t = mode == 2 ? int64_t(ValueSum(h) / n) : ClassMeans(h, n);
        break;
    case 4: t = Otsu(h, n); break;
    case 5: t = AveragedCounts(h); break;
    case 6: t = Percentile(h, n, arg); break;
    case 7: t = EntropySum(p); break;
    case 9: t = CrossEntropy(h); break;
    case 10: t = MinimumError(h); break;
    case 11: {
        int32_t v = 0;
        if (!CoOccurrence(code, src, width, height, stride, v)) return false;
        t = v;
        break;
    }
    case 12: t = EntropyBalance(p); break;
    case 13: t = Renyi(p); break;
    default: t = -1; break;
    }
    // eff is the lowest grey that becomes 1. The cap means that 255 always does: an arg of 1000
    // gives 255. The 64-bit t keeps t + 1 from overflowing at the largest int32_t.
    const int64_t eff = t + 1 < 255 ? t + 1 : 255;
    if (thresholdOnly) {
        reported = uint8_t(eff);
        return true;
    }
    // Checked only now because a threshold query passes no output buffer.
    if (!dst) {
        code = kRgBadParameter;
        return false;
    }
    if (n == 0) {
        code = kRgOutOfMemory;
        return false;
    }
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = i >= eff ? 1 : 0;
    // The table is applied to a copy without row padding, which leaves the caller's pixels
    // unchanged and makes the stride equal to the width.
    std::vector<uint8_t> buf;
    try {
        buf.resize(size_t(n));
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return false;
    }
    if (!CopyBufferImpl(code, src, stride, height, width, buf.data())) return false;
    const uint8_t* tables[1] = {table};
    if (!ApplyLUTsToImageImpl(code, buf.data(), width, height, 1, width, tables)) return false;
    for (uint32_t y = 0; y < height; ++y)
        if (!Pack8BitBufferImpl(code, buf.data() + uint64_t(y) * width, width, 1, width, dst + uint64_t(y) * outStride,
                                1, 1, outStride))
            return false;
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GrayscaleTo1Bit(const uint8_t* pixels, uint32_t width, uint32_t height,
                                              uint32_t rowStride, uint8_t* out, uint32_t outRowStride, uint32_t mode,
                                              uint32_t threshold, uint32_t flags)
{
    // The returned bool is dropped because the error code in f.code already carries the failure.
    return RunExportBool("rg6_GrayscaleTo1Bit", [&](Frame& f) {
        uint8_t reported = 0;
        GrayscaleTo1BitImpl(f.code, pixels, out, width, height, rowStride, outRowStride, mode, threshold, flags, 0,
                            reported);
    });
}

// Returns 0 on failure, but 0 is also the genuine answer when every pixel would become 1, so
// callers have to check the last error to tell them apart.
RG_EXPORT uint32_t RG_CALL _rg6_GetGrayscaleTo1BitThreshold(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                            uint32_t rowStride, uint32_t mode, uint32_t threshold,
                                                            uint32_t flags)
{
    return RunExport<uint32_t>("rg6_GetGrayscaleTo1BitThreshold", [&](Frame& f) -> uint32_t {
        uint8_t reported = 0;
        if (!GrayscaleTo1BitImpl(f.code, pixels, nullptr, width, height, rowStride, 0, mode, threshold, flags, 1,
                                 reported))
            return 0;
        return reported;
    });
}
