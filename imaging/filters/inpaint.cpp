// Fast-marching inpainting over bordered maps: map cell (k, l) stands for image
// pixel (k - 1, l - 1); the outer ring is always known and never queued.
#include "filters/inpaint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <type_traits>

#include "core/frame.h"
#include "filters/morphology.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

// Fills masked pixels from their surroundings, working inwards from the rim of the hole in order
// of distance. InpaintDriver copies the input to the output, builds the state and distance maps
// and seeds a sorted queue with the rim; InpaintFill then pops the nearest cell, gives its
// unreached neighbours a distance and a colour, and queues them. Estimates read the output image,
// so pixels filled early feed later ones. One estimator weighs samples along edges; the other
// extrapolates and first needs InpaintMarch to give the surroundings negative distances. The queue
// must be sized from a map that covers every cell it may hold.
constexpr float kFar = 1.0e6f;

// Views of the state map M and the distance map T, neither owned. W and H are the image's sides,
// not the maps', and the one stride S serves both maps, so they must be laid out alike.
struct Maps {
    uint32_t W, H, S;
    CRGImgBuf<uint8_t>& M;
    CRGImgBuf<float>& T;
    uint8_t& m(int32_t k, int32_t l) { return M.Pixels()[uint64_t(k) * S + l]; }
    float& t(int32_t k, int32_t l) { return T.Pixels()[uint64_t(k) * S + l]; }
};

// Zeroes the outermost cells so that marching steps from image cells can read their neighbours
// without leaving the map.
void ClearRing(CRGImgBufBase<uint8_t>& map)
{
    const uint32_t w = map.width, h = map.height;
    for (uint32_t l = 0; l < w; ++l) map.Row(0)[l] = map.Row(h - 1)[l] = 0;
    for (uint32_t k = 0; k < h; ++k) map.Row(k)[0] = map.Row(k)[w - 1] = 0;
}

// a = max(a - b, 0) cell by cell.
void Subtract(CRGImgBufBase<uint8_t>& a, const CRGImgBufBase<uint8_t>& b)
{
    uint8_t* p = a.Pixels();
    const uint8_t* q = b.ConstPixels();
    // Runs over the elements of a, so both maps must have the same layout. Stopping at 0 matters,
    // as an unsigned 0 - 1 would wrap to 255 and mark a cell.
    for (uint64_t i = 0, n = a.ElementCount(); i < n; ++i) p[i] = p[i] > q[i] ? uint8_t(p[i] - q[i]) : 0;
}

// Tries the four pairs of one vertical and one horizontal neighbour and keeps the earliest
// arrival. The cell must not lie on the outer ring.
float SmallestArrival(int32_t n, int32_t m, const CRGImgBufBase<uint8_t>& s, const CRGImgBufBase<float>& t)
{
    return std::min(std::min(InpaintSolveDistance(n + 1, m, n, m + 1, s, t), InpaintSolveDistance(n - 1, m, n, m + 1, s, t)),
                    std::min(InpaintSolveDistance(n + 1, m, n, m - 1, s, t), InpaintSolveDistance(n - 1, m, n, m - 1, s, t)));
}

// The outward march: afterwards T holds minus the arrival distance from the rim.
void InpaintMarch(CRGImgBuf<uint8_t>& S, CRGImgBuf<float>& T, InpaintQueue& Q, bool negate)
{
    const uint32_t stride = S.stride;
    auto s = [&](int32_t k, int32_t l) -> uint8_t& { return S.Pixels()[uint64_t(k) * stride + l]; };
    auto t = [&](int32_t k, int32_t l) -> float& { return T.Pixels()[uint64_t(k) * stride + l]; };
    int32_t i, j;
    static const int kStep[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    while (Q.Pop(i, j)) {
        // Changed marks the cells this march has settled, so that the final pass negates those
        // distances and no others.
        s(i, j) = negate ? Changed : Known;
        for (const auto& d : kStep) {
            const int32_t n = i + d[0], m = j + d[1];
            if (s(n, m) != Inside) continue;
            const float dist = SmallestArrival(n, m, S, T);
            t(n, m) = dist;
            // Leaving the Inside state at once keeps a second neighbour from queueing the cell
            // again.
            s(n, m) = Band;
            Q.Push(n, m, dist);
        }
    }
    if (!negate) return;
    for (uint64_t c = 0, n = S.ElementCount(); c < n; ++c)
        if (S.Pixels()[c] == Changed) {
            S.Pixels()[c] = Known;
            // One step outside the rim 1 becomes -1, so the distances rise evenly through -1, 0, 1
            // on the way into the hole.
            T.Pixels()[c] = -T.Pixels()[c];
        }
}

template <class T>
constexpr bool kIntegral = std::is_integral_v<T>;

// Sample differences in the pixel type's own arithmetic, then as floats.
template <class T>
float Diff(T a, T b)
{
    if constexpr (kIntegral<T>) return static_cast<float>(int32_t(a) - int32_t(b));
    else return static_cast<float>(a - b);
}
// Magnitude only, for the isophote weights, where the strength of a change counts and its sign
// does not.
template <class T>
float AbsDiff(T a, T b)
{
    if constexpr (kIntegral<T>) return static_cast<float>(std::abs(int32_t(a) - int32_t(b)));
    else return static_cast<float>(std::fabs(a - b));
}

// Samples read for map cell (k, l): the row and column rules of the estimators,
// every index held inside the image so that 1-pixel-wide or -high images read
// their only row or column.
template <class T>
struct Sampler {
    // The output image, not the input: it already holds the pixels filled so far.
    CRGImgBufBase<T>& out;
    int32_t W, H, channels;
    // The channel being read; InpaintFill sets it before each estimate.
    int32_t c = 0;
    T P(int32_t y, int32_t x) const
    {
        y = y < 0 ? 0 : y >= H ? H - 1 : y;
        x = x < 0 ? 0 : x >= W ? W - 1 : x;
        return out.Row(uint32_t(y))[uint64_t(x) * channels + c];
    }
    // These turn a map index into an image index, shifted at the borders so that one more step
    // stays inside: km(1) is 1, so km - 1 is row 0, and kp(H) is H - 2, so kp + 1 is the last row.
    // lm and lp do the same for columns.
    int32_t km(int32_t k) const { return k == 1 ? 1 : k - 1; }
    int32_t kp(int32_t k) const { return k == H ? k - 2 : k - 1; }
    int32_t lm(int32_t l) const { return l == 1 ? 1 : l - 1; }
    int32_t lp(int32_t l) const { return l == W ? l - 2 : l - 1; }
};

template <class T>
T StoreRounded(double v)
{
    if constexpr (kIntegral<T>) {
        // One half-unit offset rounds; the result is held in the pixel range.
        const double r = std::floor(v + 0.5), hi = double(std::numeric_limits<T>::max());
        // Written as !(r > 0) so that NaN also becomes 0. For 8 bits 254.5 rounds to 255 and 300
        // is held at 255.
        return static_cast<T>(!(r > 0) ? 0 : r > hi ? hi : r);
    } else {
        return static_cast<T>(v);
    }
}

// Weighted mean of the known samples within radius r, corrected by a first-order term. The caller
// must have stored the cell's distance and must still have it marked Inside.
template <class T>
float ExtrapolateEstimate(Maps& mp, const Sampler<T>& sp, int32_t n, int32_t m, int32_t r)
{
    auto in = [&](int32_t k, int32_t l) { return mp.m(k, l) == Inside; };
    // Slope of the distance map from settled neighbours: central when both are usable, one-sided
    // when one is, 0 when neither. Neighbours at -1 and 1 give 1.
    auto grad = [&](bool minusIn, bool plusIn, float tm, float t0, float tp) -> float {
        if (!minusIn && !plusIn) return (tp - tm) * 0.5f;
        if (minusIn && !plusIn) return tp - t0;
        if (!minusIn && plusIn) return t0 - tm;
        return 0.0f;
    };
    const float t0 = mp.t(n, m);
    const float gx = grad(in(n, m - 1), in(n, m + 1), mp.t(n, m - 1), t0, mp.t(n, m + 1));
    const float gy = grad(in(n - 1, m), in(n + 1, m), mp.t(n - 1, m), t0, mp.t(n + 1, m));
    // The tiny start value of s keeps the final division defined when no sample contributes.
    float Ia = 0, Jx = 0, Jy = 0, s = 1.0e-20f;
    // Floating samples: the weighted first-order term grad I(q) . (p - q), which
    // vanishes with the gradient (the unit-length direction below would move a
    // flat region by up to 1.4 whatever its scale).
    float G = 0;
    // The first-order terms run past the samples at an edge (a step of 0.1 to
    // 0.9 filled with -0.57..1.43): the estimate is held within the range of the
    // samples it weighs.
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    // Limits the window to image cells, so the outer ring is not sampled.
    const int32_t k0 = std::max(1, n - r), k1 = std::min(sp.H, n + r);
    const int32_t l0 = std::max(1, m - r), l1 = std::min(sp.W, m + r);
    for (int32_t k = k0; k <= k1; ++k)
        for (int32_t l = l0; l <= l1; ++l) {
            const int32_t rx = m - l, ry = n - k;
            // The target cell is itself Inside and drops out here, so d2 is at least 1 and the
            // division below is defined.
            if (in(k, l) || rx * rx + ry * ry > r * r) continue;
            const float d2 = static_cast<float>(double(rx) * rx + double(ry) * ry);
            // One over the cubed distance: a sample 2 away weighs 1/8 of one next to the target.
            const float dst = static_cast<float>(1.0 / (double(d2) * std::sqrt(double(d2))));
            // Favours samples at a similar distance level: equal levels give 1, levels one apart
            // give 0.5.
            const float lev = static_cast<float>(1.0 / (double(std::fabs(mp.t(k, l) - t0)) + 1.0));
            double dirD = double(rx) * gx + double(ry) * gy;
            // A sample lying across the march direction keeps a tiny weight rather than none, so
            // the weight sum stays positive.
            if (std::fabs(dirD) <= 0.01) dirD = 1.0e-6;
            const float dir = static_cast<float>(dirD);
            const float w = std::fabs(lev * dst * dir);
            const int32_t km = sp.km(k), kp = sp.kp(k), lm = sp.lm(l), lp = sp.lp(l);
            float Ix = 0, Iy = 0;
            const bool lIn = in(k, l - 1), rIn = in(k, l + 1), uIn = in(k - 1, l), dIn = in(k + 1, l);
            const bool xCentral = !rIn && !lIn, yCentral = !dIn && !uIn;
            // Each branch reads pixels only towards settled neighbours, as an unfilled pixel holds
            // no usable value yet. With both sides unfilled the gradient stays 0.
            if (xCentral) Ix = 2.0f * Diff(sp.P(km, lp + 1), sp.P(km, lm - 1));
            else if (lIn && !rIn) Ix = Diff(sp.P(km, lp + 1), sp.P(km, lm));
            else if (rIn && !lIn) Ix = Diff(sp.P(km, lp), sp.P(km, lm - 1));
            if (yCentral) Iy = 2.0f * Diff(sp.P(kp + 1, lm), sp.P(km - 1, lm));
            else if (uIn && !dIn) Iy = Diff(sp.P(kp + 1, lm), sp.P(km, lm));
            else if (dIn && !uIn) Iy = Diff(sp.P(kp, lm), sp.P(km - 1, lm));
            const float sample = static_cast<float>(sp.P(km, lm));
            Ia += w * sample;
            if constexpr (kIntegral<T>) {
                Jx -= w * (Ix * float(rx));
                Jy -= w * (Iy * float(ry));
            } else {
                lo = std::min(lo, sample);
                hi = std::max(hi, sample);
                // The central differences above span two pixels and are doubled.
                const float dx = xCentral ? 0.25f * Ix : Ix, dy = yCentral ? 0.25f * Iy : Iy;
                // rx and ry lead from the sample to the target, so gradient times offset carries
                // the sample's value over to the target.
                G += w * (dx * float(rx) + dy * float(ry));
            }
            s += w;
        }
    if constexpr (!kIntegral<T>) {
        const float v = Ia / s + G / s;
        // With no sample weighed lo stays above hi, and the value is passed on without clamping.
        return lo <= hi ? (v < lo ? lo : v > hi ? hi : v) : v;
    }
    // The correction is the sum of the components over their length: 3 and 4 give 7 / 5 = 1.4, and
    // sqrt(2) is the most it can add. The small constant turns a zero gradient into 0 instead of 0
    // / 0.
    return Ia / s + (Jx + Jy) / (std::sqrt(Jx * Jx + Jy * Jy) + 1.0e-20f);
}

// Weighted mean in which samples count most when they lie along an edge through them, so that
// lines continue into the hole. It does not use the distance map.
template <class T>
double IsophoteEstimate(Maps& mp, const Sampler<T>& sp, int32_t n, int32_t m, int32_t r)
{
    auto in = [&](int32_t k, int32_t l) { return mp.m(k, l) == Inside; };
    float Ia = 0, s = 1.0e-20f;
    const int32_t k0 = std::max(1, n - r), k1 = std::min(sp.H, n + r);
    const int32_t l0 = std::max(1, m - r), l1 = std::min(sp.W, m + r);
    for (int32_t k = k0; k <= k1; ++k)
        for (int32_t l = l0; l <= l1; ++l) {
            const int32_t rx = l - m, ry = k - n;
            if (in(k, l) || rx * rx + ry * ry > r * r) continue;
            const float d2 = static_cast<float>(double(rx) * rx + double(ry) * ry);
            // d2 is already squared, so this falls with the fourth power: 1/2 at distance 1 and
            // 1/17 at distance 2.
            const float dst = static_cast<float>(1.0 / (double(d2) * d2 + 1.0));
            const int32_t km = sp.km(k), kp = sp.kp(k), lm = sp.lm(l), lp = sp.lp(l);
            float V = 0, Hz = 0;
            const bool lIn = in(k, l - 1), rIn = in(k, l + 1), uIn = in(k - 1, l), dIn = in(k + 1, l);
            // With both neighbours settled this adds two one-pixel steps; with one it doubles the
            // single step, which keeps the scale equal. The horizontal case below works the same
            // way.
            if (!dIn && !uIn) V = AbsDiff(sp.P(kp, lm), sp.P(km - 1, lm)) + AbsDiff(sp.P(kp + 1, lm), sp.P(kp, lm));
            else if (uIn && !dIn) V = 2.0f * AbsDiff(sp.P(kp + 1, lm), sp.P(kp, lm));
            else if (dIn && !uIn) V = 2.0f * AbsDiff(sp.P(kp, lm), sp.P(km - 1, lm));
            if (!rIn && !lIn) Hz = AbsDiff(sp.P(km, lm), sp.P(km, lm - 1)) + AbsDiff(sp.P(km, lp + 1), sp.P(km, lm));
            else if (lIn && !rIn) Hz = 2.0f * AbsDiff(sp.P(km, lp + 1), sp.P(km, lm));
            else if (rIn && !lIn) Hz = 2.0f * AbsDiff(sp.P(km, lm), sp.P(km, lm - 1));
            // (-V, Hz) is at right angles to the gradient strengths (Hz, V). At a vertical edge
            // with Hz = 10 and V = 0, the sample straight above or below gets 10 / sqrt(100) = 1,
            // the one beside it 1e-6.
            double dirD = -double(V) * rx + double(Hz) * ry;
            // In a flat area every sample gets this same small factor, so the result is a mean
            // weighted by distance alone.
            if (std::fabs(dirD) <= 0.01) dirD = 1.0e-6;
            else dirD = std::fabs(dirD / std::sqrt((Hz * Hz + V * V) * d2));
            const float w = static_cast<float>(dirD) * dst;
            Ia += w * static_cast<float>(sp.P(km, lm));
            s += w;
        }
    return double(Ia) / double(s);
}

// The inward march of both estimators: each newly reached hole pixel is
// estimated between its distance update and its push.
template <class T, bool kExtrapolate>
void InpaintFill(Maps& mp, CRGImgBufBase<T>& out, int32_t r, InpaintQueue& Q, bool keepFourth)
{
    Sampler<T> sp{out, int32_t(mp.W), int32_t(mp.H), int32_t(out.channels)};
    static const int kStep[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    int32_t i, j;
    while (Q.Pop(i, j)) {
        mp.m(i, j) = Known;
        for (const auto& d : kStep) {
            const int32_t n = i + d[0], m = j + d[1];
            if (mp.m(n, m) != Inside) continue;
            // Must precede the estimates, since ExtrapolateEstimate reads this distance as t0.
            mp.t(n, m) = SmallestArrival(n, m, mp.M, mp.T);
            T* px = out.Row(uint32_t(n - 1)) + uint64_t(m - 1) * out.channels;
            for (int32_t c = 0; c < sp.channels; ++c) {
                // Leaves the fourth channel as it was copied from the input.
                if (c == 3 && keepFourth) continue;
                sp.c = c;
                if constexpr (kExtrapolate) px[c] = StoreRounded<T>(ExtrapolateEstimate(mp, sp, n, m, r));
                else px[c] = StoreRounded<T>(IsophoteEstimate(mp, sp, n, m, r));
            }
            // Only after the last channel: were the cell no longer Inside, the estimators would
            // take it as a sample of itself at distance 0.
            mp.m(n, m) = Band;
            Q.Push(n, m, mp.t(n, m));
        }
    }
}

template <class T>
bool InpaintDriver(uint32_t& code, const CRGImgBufBase<T>& input, const CRGImgBufBase<uint8_t>& mask,
                   CRGImgBufBase<T>& output, int32_t radius, uint32_t flags)
{
    OperationScope scope;
    code = 0;
    const uint32_t W = input.width, H = input.height, ch = input.channels;
    const uint64_t rowElements = uint64_t(W) * ch;
    // Null buffers and strides short of a row are refused as the sizes are.
    if (mask.width != W || mask.height != H || output.width != W || output.height != H ||
        (ch != 1 && ch != 3 && ch != 4) || mask.channels != 1 || output.channels != ch || !input.ConstPixels() ||
        !output.Pixels() || !mask.ConstPixels() ||
        (H > 0 && (input.stride < rowElements || output.stride < rowElements || mask.stride < W))) {
        code = kRgBadParameter;
        return false;
    }
    // The radius is held to 1..100, so 0 or a negative value acts as 1.
    const int32_t r = radius <= 1 ? 1 : radius >= 100 ? 100 : radius;
    // Map sides are W + 2 and H + 2; the pixel index of a cell fits 32 bits.
    if (uint64_t(W) + 2 > 0x7FFFFFFF || uint64_t(H) + 2 > 0x7FFFFFFF) {
        code = kRgOutOfMemory;
        return false;
    }
    CRGImgBuf<uint8_t> M(W + 2, H + 2, 1), B(W + 2, H + 2, 1);
    CRGImgBuf<float> Tm(W + 2, H + 2, 1);
    if (!M.Pixels() || !B.Pixels() || !Tm.Pixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    // The whole image is copied first, because the estimators sample the output and pixels outside
    // the mask must appear there unchanged.
    for (uint32_t y = 0; y < H; ++y) std::copy_n(input.ConstRow(y), rowElements, output.Row(y));
    M.Fill(Known);
    for (uint32_t y = 0; y < H; ++y) {
        const uint8_t* mr = mask.ConstRow(y);
        uint8_t* row = M.Row(y + 1);
        for (uint32_t x = 0; x < W; ++x)
            if (mr[x]) row[x + 1] = Inside;
    }
    ClearRing(M);
    Tm.Fill(kFar);
    CRGImgMorphoUtils morpho;
    // The cross reaches the same four neighbours as the marching steps, so the rim is exactly the
    // set of cells one step from the hole.
    static const uint32_t kCross[9] = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    if (!morpho.DilationGrayBuf(M, kCross, 3, B, 1)) {
        code = morpho.error;
        return false;
    }
    InpaintQueue Q;
    // Init must see the map before the subtraction: it then counts the hole as well as the rim,
    // enough for every cell the inward march queues.
    if (!Q.Init(B)) {
        code = kRgOutOfMemory;
        return false;
    }
    // Dilated hole minus hole leaves the rim of known cells around it.
    Subtract(B, M);
    // For a hole touching the image border the rim reaches into the outer ring; those cells stand
    // for no pixel and must not be queued.
    ClearRing(B);
    if (!Q.AddNonZero(B)) {
        code = kRgOutOfMemory;
        return false;
    }
    // The march starts at distance 0 on the rim; the other cells keep kFar until they are reached.
    for (uint64_t c = 0, n = B.ElementCount(); c < n; ++c)
        if (B.Pixels()[c]) Tm.Pixels()[c] = 0;
    Maps mp{W, H, M.stride, M, Tm};
    const bool keepFourth = flags & 2;
    // Bit 0 clear picks the isophote estimator, which needs no outside distances; bit 1 keeps the
    // fourth channel.
    if (!(flags & 1)) {
        InpaintFill<T, false>(mp, output, r, Q, keepFourth);
        return true;
    }
    // The ring outside the hole gets negative distances, so that the
    // extrapolation sees the march direction across the rim.
    CRGImgBuf<uint8_t> R(W + 2, H + 2, 1);
    // At most 201, as r is capped at 100. The square covers every cell an estimate may sample
    // around the hole.
    const uint64_t side = 2 * uint64_t(r) + 1;
    std::unique_ptr<uint32_t[]> square(new (std::nothrow) uint32_t[side * side]);
    if (!R.Pixels() || !square) {
        code = kRgOutOfMemory;
        return false;
    }
    std::fill_n(square.get(), side * side, 1u);
    if (!morpho.DilationGrayBuf(M, square.get(), uint32_t(side), R, 1)) {
        code = morpho.error;
        return false;
    }
    Subtract(R, M);
    InpaintQueue Q2;
    // Sized from R while it still contains the rim, since the outward march queues both the rim
    // and the cells around it.
    if (!Q2.Init(R) || !Q2.AddNonZero(B)) {
        code = kRgOutOfMemory;
        return false;
    }
    // Takes the rim out of the cells to be reached; it is the starting front and already has
    // distance 0.
    Subtract(R, B);
    ClearRing(R);
    InpaintMarch(R, Tm, Q2, true);
    // Q still holds the untouched rim, as the outward march worked on its own queue.
    InpaintFill<T, true>(mp, output, r, Q, keepFourth);
    return true;
}

}  // namespace

// Allocates one slot per nonzero cell plus two sentinels, linked into one list: head, live entries
// by rising distance, free slots, tail. firstFree_ marks where the live part ends. It fails on a
// map without nonzero cells.
bool InpaintQueue::Init(const CRGImgBufBase<uint8_t>& map)
{
    uint64_t count = 0;
    for (uint32_t y = 0; y < map.height; ++y) {
        const uint8_t* row = map.ConstRow(y);
        for (uint32_t x = 0; x < map.width; ++x) count += row[x] != 0;
    }
    // The upper limit keeps the capacity and the two extra slots within 32-bit range.
    if (count < 1 || count > 0x7FFFFFF0) return false;
    slots_.reset(new (std::nothrow) Slot[count + 2]);
    if (!slots_) return false;
    capacity_ = int32_t(count);
    live_ = 0;
    for (int64_t i = 0; i <= capacity_ + 1; ++i) {
        Slot& s = slots_[i];
        s = {FLT_MAX, -1, -1, i > 0 ? &slots_[i - 1] : nullptr, i <= capacity_ ? &slots_[i + 1] : nullptr};
    }
    head_ = &slots_[0];
    // The lowest finite float ends the backward walk in Push at the head, so no null check is
    // needed there.
    head_->distance = -FLT_MAX;
    tail_ = &slots_[capacity_ + 1];
    firstFree_ = &slots_[1];
    lastOf_.clear();
    indexed_ = true;
    return true;
}

// Queues the cells row by row at distance 0 and stops with false when the slots run out.
bool InpaintQueue::AddNonZero(const CRGImgBufBase<uint8_t>& map)
{
    for (uint32_t y = 0; y < map.height; ++y) {
        const uint8_t* row = map.ConstRow(y);
        for (uint32_t x = 0; x < map.width; ++x)
            if (row[x] && !Push(int32_t(y), int32_t(x), 0.0f)) return false;
    }
    return true;
}

// Takes the first free slot and links it behind the last entry whose distance is not greater, so
// equal distances leave in the order they came. Pushing 2 into 1, 2, 2, 3 puts it just before the
// 3. It returns false when the queue is full or was not set up.
bool InpaintQueue::Push(int32_t row, int32_t column, float distance)
{
    if (!slots_ || firstFree_ == tail_) return false;
    Slot* slot = firstFree_;
    Slot* nextFree = slot->next;
    // The slot before the first free one is the last live entry, or the head when the queue is
    // empty.
    Slot* after = slot->previous;
    // NaN has no place in the map's ordering, so the index is given up for good and later pushes
    // find their place by walking the list.
    if (std::isnan(distance)) {
        indexed_ = false;
        lastOf_.clear();
    }
    if (indexed_ && live_ > 0) {
        // The walk ends at the last entry of the greatest distance not above the new one.
        auto it = lastOf_.upper_bound(distance);
        after = it == lastOf_.begin() ? head_ : std::prev(it)->second;
    }
    while (after->distance > distance) after = after->previous;
    if (indexed_) lastOf_[distance] = slot;
    slot->distance = distance;
    slot->row = row;
    slot->column = column;
    // An entry that belongs at the end is already in place. Otherwise it is unlinked first, which
    // joins the last live entry to the next free slot, and then inserted.
    if (after != slot->previous) {
        slot->previous->next = nextFree;
        nextFree->previous = slot->previous;
        slot->previous = after;
        slot->next = after->next;
        after->next->previous = slot;
        after->next = slot;
    }
    firstFree_ = nextFree;
    ++live_;
    return true;
}

// Hands out the smallest distance and returns its slot to the free part, so capacity limits the
// entries held at once, not the number of pushes.
bool InpaintQueue::Pop(int32_t& row, int32_t& column)
{
    if (!slots_ || head_->next == firstFree_) return false;
    Slot* e = head_->next;
    row = e->row;
    column = e->column;
    if (indexed_) {
        // The first entry is the last of its distance only when it is its distance's one entry.
        const auto it = lastOf_.find(e->distance);
        if (it != lastOf_.end() && it->second == e) lastOf_.erase(it);
    }
    // Moves the slot behind the last live entry. A sole entry already borders the free part and
    // needs no relinking.
    if (e->next != firstFree_) {
        head_->next = e->next;
        e->next->previous = head_;
        e->previous = firstFree_->previous;
        e->next = firstFree_;
        firstFree_->previous->next = e;
        firstFree_->previous = e;
    }
    e->distance = FLT_MAX;
    e->row = e->column = -1;
    firstFree_ = e;
    --live_;
    return true;
}

// Arrival distance from one vertical and one horizontal neighbour, of which Inside ones are not
// yet reached. With both settled it is the larger root of (r - a)^2 + (r - b)^2 = 1: two zeros
// give 0.707. If they differ by 1 or more, the nearer one alone decides, so 0 and 2 give 1.
float InpaintSolveDistance(int32_t i1, int32_t j1, int32_t i2, int32_t j2, const CRGImgBufBase<uint8_t>& state,
                           const CRGImgBufBase<float>& distance)
{
    const double a = distance.ConstRow(uint32_t(i1))[j1], b = distance.ConstRow(uint32_t(i2))[j2];
    const bool in1 = state.ConstRow(uint32_t(i1))[j1] == Inside, in2 = state.ConstRow(uint32_t(i2))[j2] == Inside;
    double r;
    // The test against 1 also keeps the radicand at 1 or more.
    if (!in1 && !in2) r = std::fabs(a - b) >= 1.0 ? std::min(a, b) + 1.0 : (a + b + std::sqrt(2.0 - (a - b) * (a - b))) * 0.5;
    else if (!in1) r = a + 1.0;
    else if (!in2) r = b + 1.0;
    else r = std::min(a, b) + 1.0;
    return static_cast<float>(r);
}

template <class T>
bool InpaintImageImpl(uint32_t& code, const CRGImgBufBase<T>& input, const CRGImgBufBase<uint8_t>& mask,
                      CRGImgBufBase<T>& output, int32_t radius, uint32_t flags)
{
    return InpaintDriver<T>(code, input, mask, output, radius, flags);
}

// The driver is local to this source, so these four are the sample types that can be linked.
template bool InpaintImageImpl<uint8_t>(uint32_t&, const CRGImgBufBase<uint8_t>&, const CRGImgBufBase<uint8_t>&,
                                        CRGImgBufBase<uint8_t>&, int32_t, uint32_t);
template bool InpaintImageImpl<uint16_t>(uint32_t&, const CRGImgBufBase<uint16_t>&, const CRGImgBufBase<uint8_t>&,
                                         CRGImgBufBase<uint16_t>&, int32_t, uint32_t);
template bool InpaintImageImpl<float>(uint32_t&, const CRGImgBufBase<float>&, const CRGImgBufBase<uint8_t>&,
                                      CRGImgBufBase<float>&, int32_t, uint32_t);
template bool InpaintImageImpl<double>(uint32_t&, const CRGImgBufBase<double>&, const CRGImgBufBase<uint8_t>&,
                                       CRGImgBufBase<double>&, int32_t, uint32_t);

}  // namespace Rastergem

using namespace Rastergem;

namespace {

template <class T>
void RunInpaint(Frame& f, const void* input, uint32_t width, uint32_t height, uint32_t channels, uint32_t inputStride,
                void* output, uint32_t outputStride, const uint8_t* mask, uint32_t maskStride, int32_t radius,
                uint32_t flags)
{
    CRGImgBufExternConst<T> in(width, height, channels, inputStride, static_cast<const T*>(input));
    CRGImgBufExtern<T> out(width, height, channels, outputStride, static_cast<T*>(output));
    CRGImgBufExternConst<uint8_t> m(width, height, 1, maskStride, mask);
    InpaintImageImpl<T>(f.code, in, m, out, radius, flags);
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_InpaintImage(const void* input, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t inputStride, void* output, uint32_t outputStride,
                                           const uint8_t* mask, uint32_t maskStride, int32_t radius, uint32_t flags)
{
    return RunExportBool("rg6_InpaintImage", [&](Frame& f) {
        // Bits 9 and 10 choose the sample type; flags is passed on whole because the driver reads
        // bits 0 and 1. The mask is 8-bit for every type.
        switch (flags & 0x600) {
        case 0x200:
            return RunInpaint<uint16_t>(f, input, width, height, channels, inputStride, output, outputStride, mask,
                                        maskStride, radius, flags);
        case 0x400:
            return RunInpaint<double>(f, input, width, height, channels, inputStride, output, outputStride, mask,
                                      maskStride, radius, flags);
        case 0x600:
            return RunInpaint<float>(f, input, width, height, channels, inputStride, output, outputStride, mask,
                                     maskStride, radius, flags);
        default:
            return RunInpaint<uint8_t>(f, input, width, height, channels, inputStride, output, outputStride, mask,
                                       maskStride, radius, flags);
        }
    });
}
