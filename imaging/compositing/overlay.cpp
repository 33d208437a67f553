// The blend-mode overlay engine: clipping, the copy path, the per-sample rules
// with opacity mixing for integer and floating samples, row bands on the pool.
// Built without contraction of multiply-add, so that the floating mixes keep the
// rounding of their written order.
#include "compositing/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "compositing/compositing_frame.h"
#include "compositing/overlay_simd.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

inline int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The mode parameter as a whole number: truncated toward zero, saturated to 32 bits.
int64_t ParamInt(double p)
{
    // NaN fails both range tests below and would reach the cast, which is undefined for it, so it
    // is sorted out first.
    if (std::isnan(p)) return 0;
    if (p >= 2147483647.0) return 2147483647;
    if (p <= -2147483648.0) return -2147483647 - 1;
    // Only values inside the 32-bit range arrive here: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int64_t>(p);
}

template <class R>
R ClampUnit(R o)
{
    return o >= R(0) ? (o <= R(1) ? o : R(1)) : R(0);  // NaN counts as 0
}

// The resulting box is in bottom coordinates; subtracting the position from it gives the matching
// place in the top image.
template <class T>
OverlapBox Clip(const CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top, uint64_t position)
{
    return OverlapRect(PackPair(bottom.width, bottom.height), PackPair(top.width, top.height), position);
}

}  // namespace

// Integer samples accept the whole range 0..42, copy mode 40 included. Floating samples lack the
// bitwise modes and those built on a maximum or midpoint, but have mode 47 to themselves.
template <class T>
bool CRGImgOverlayT<T>::ModeSupported(uint32_t mode)
{
    if constexpr (!kFloating) return mode <= 42;
    else
        return mode <= 1 || (mode >= 5 && mode <= 13) || mode == 15 || mode == 16 || (mode >= 39 && mode <= 42) ||
               mode == 47;
}

// The rules are inlined into loops instantiated per mode (ForEachMode), so that the
// mode's switch is decided once per row instead of once per sample.
template <class T>
[[gnu::always_inline]] inline bool IntegerRule(uint32_t mode, int64_t b, int64_t t, double param, int64_t pi,
                                               int64_t& r)
{
    // M and m are 255 and 128 for bytes, 65535 and 32768 for 16-bit samples. The 64-bit arithmetic
    // matters: the product of two 16-bit samples can already exceed a signed 32-bit integer. Each
    // rule that returns true leaves r within 0..M, and overlayCore relies on this when it uses r
    // as a table index.
    constexpr int64_t M = CRGImgOverlayT<T>::kMax, m = CRGImgOverlayT<T>::kMid;
    switch (mode) {
    case 2: r = b & t; break;
    case 3: r = b | t; break;
    case 4: r = b ^ t; break;
    case 5: r = std::max(b, t); break;
    case 6: r = std::min(b, t); break;
    case 7: r = std::min(b + t, M); break;
    case 8: r = std::max(b - t, int64_t(0)); break;
    case 9:
        // Returning false keeps the bottom sample as it is, without any opacity mix. The threshold
        // is the truncated parameter, so 99.7 lets a top sample of 100 through.
        if (!(t > pi)) return false;
        r = t;
        break;
    case 10:
        if (!(t < pi)) return false;
        r = t;
        break;
    case 11: r = std::llabs(b - t); break;
    case 12: r = b * t / M; break;
    case 13: {
        const double v = double(b) / double(M) * (double(t) * param);
        // The clamp comes before the conversion so that a huge parameter cannot leave the integer
        // range, and NaN becomes 0. For bytes b = 128, t = 100 and param = 2, v is about 100.39
        // and r is 100.
        r = std::isnan(v) ? 0 : static_cast<int64_t>(std::trunc(std::clamp(v, 0.0, double(M))));
        break;
    }
    case 14: r = M - (M - b) * (M - t) / (M + 1); break;
    case 15: r = Clamp64(b + t - pi, 0, M); break;
    case 16: r = Clamp64(b - t + pi, 0, M); break;
    // The complement of a 64-bit integer sets all the high bits too; the mask brings the result
    // back to the sample's width.
    case 17: r = ~(b & t) & M; break;
    case 18: r = ~(b | t) & M; break;
    case 19: r = ~(b ^ t) & M; break;
    // t == M would divide by zero and is answered with M. Otherwise bytes b = 50 and t = 55 give
    // 12750 / 200 = 63.
    case 20: r = t == M ? M : std::min(M * b / (M - t), M); break;
    // The mirror case of mode 20: here t == 0 is the zero divisor, and low results stop at 0.
    case 21: r = t == 0 ? 0 : std::max(M - (M - b) * M / t, int64_t(0)); break;
    case 22:
        // The sum picks the branch. In the first, t == M is caught before the division; in the
        // second, b + t > M means b is at least 1, so dividing by b works. Bytes b = 100 and t =
        // 55 give 100 * 128 / 200 = 64.
        if (b + t <= M) r = t == M ? M : std::min(b * m / (M - t), M);
        else r = std::max(M - (M - t) * m / b, int64_t(0));
        break;
    case 23:
        // Mode 22 with the roles of b and t exchanged, and the zero divisors guarded in the same
        // way.
        if (b + t <= M) r = b == M ? M : std::min(t * m / (M - b), M);
        else r = std::max(M - (M - b) * m / t, int64_t(0));
        break;
    // The bottom sample picks the branch here, the top sample in mode 26. Bytes b = 64 and t = 100
    // give 12800 / 255 = 50.
    case 24: r = b < m ? 2 * b * t / M : M - 2 * (M - t) * (M - b) / M; break;
    case 25: {
        // c is the product of the samples and s the product of their complements, inverted; b then
        // weights the way from c to s. Bytes b = t = 128 give c = 64, s = 192 and r = 64 + 128 *
        // 128 / 255 = 128.
        const int64_t c = b * t / M, s = M - (M - b) * (M - t) / M;
        r = c + (s - c) * b / M;
        break;
    }
    case 26: r = t < m ? b * t / m : M - (M - b) * (M - t) / m; break;
    case 27: r = t == M ? M : std::min(b * b / (M - t), M); break;
    case 28: r = b == M ? t : std::min(t * t / (M - b), M); break;
    case 29: r = t == 0 ? 0 : std::max(M - (M - b) * (M - b) / t, int64_t(0)); break;
    case 30: r = b == 0 ? 0 : std::max(M - (M - t) * (M - t) / b, int64_t(0)); break;
    case 31:
        if (t < m) {
            // The lower half of t works like mode 21 with 2 * t as the divisor, so t == 0 needs
            // its own answer.
            r = t == 0 ? 0 : std::max(M - (M - b) * M / (2 * t), int64_t(0));
        } else {
            // The upper half works like mode 20 with the doubled distance from the midpoint. At t
            // == m, d is 0 and b passes unchanged.
            const int64_t d = 2 * (t - m);
            r = d == M ? M : std::min(b * M / (M - d), M);
        }
        break;
    case 32:
        // Both halves amount to adding twice the top sample's offset, cut off at 0 and M. Bytes b
        // = 100 and t = 100 give 300 - 255 = 45.
        if (t < m) r = b + 2 * t < M ? 0 : b + 2 * t - M;
        else r = std::min(b + 2 * (t - m), M);
        break;
    // A dark top sample can only lower b, to 2 * t; a light one can only raise it, to 2 * (t - m).
    // Bytes b = 200 and t = 50 give 100.
    case 33: r = t < m ? std::min(b, 2 * t) : std::max(2 * (t - m), b); break;
    case 34: r = M - std::llabs(b - t); break;
    case 35: r = Clamp64(b - t + m, 0, M); break;
    case 36: r = Clamp64(b + t - m, 0, M); break;
    // Bytes b = 200 and t = 100 give 300 - 40000 / 255 = 144.
    case 37: r = Clamp64(b + t - 2 * b * t / M, 0, M); break;
    case 38: r = b + t < M ? 0 : b + t - M; break;
    case 39: r = std::max(t - b, int64_t(0)); break;
    // A whole-number quotient of the raw samples, not rescaled to M: 200 over 50 gives 4. A zero
    // divisor gives 0, here and in mode 42.
    case 41: r = t == 0 ? 0 : b / t; break;
    case 42: r = b == 0 ? 0 : t / b; break;
    default: r = b; break;
    }
    return true;
}

// Gives callers the same rule that the row loops inline, so that a change to IntegerRule reaches
// both.
template <class T>
bool CRGImgOverlayT<T>::Rule(uint32_t mode, int64_t b, int64_t t, double param, int64_t pi, int64_t& r)
{
    return IntegerRule<T>(mode, b, t, param, pi, r);
}

// The floating counterpart of IntegerRule. Results are not limited: sums may pass 1 and
// differences may be negative.
template <class T>
[[gnu::always_inline]] inline bool FloatingRule(uint32_t mode, T b, T t, T p, T& r)
{
    switch (mode) {
    // A comparison with NaN is false, so b is kept when either sample is NaN, here and in mode 6.
    case 5: r = b < t ? t : b; break;
    case 6: r = t < b ? t : b; break;
    case 7: r = b + t; break;
    case 8: r = b - t; break;
    case 9:
        if (!(t > p)) return false;
        r = t;
        break;
    case 10:
        if (!(t < p)) return false;
        r = t;
        break;
    case 11: r = std::abs(b - t); break;
    case 12: r = b * t; break;
    case 13: r = p * t * b; break;
    // The parameter is taken from t first. Regrouping the terms would round differently.
    case 15: r = (t - p) + b; break;
    case 16: r = b - (t - p); break;
    case 39: r = t - b; break;
    case 41: r = t == T(0) ? T(0) : b / t; break;
    case 42: r = b == T(0) ? T(0) : t / b; break;
    default: r = b; break;
    }
    return true;
}

template <class T>
bool CRGImgOverlayT<T>::FloatRule(uint32_t mode, T b, T t, T p, T& r)
{
    return FloatingRule<T>(mode, b, t, p, r);
}

namespace {
// Calls f(std::integral_constant<uint32_t, mode>) for the modes with a rule (2..42).
template <class F, uint32_t... M>
void ForEachModeImpl(uint32_t mode, F& f, std::integer_sequence<uint32_t, M...>)
{
    (void)((mode == M + 2 ? (f(std::integral_constant<uint32_t, M + 2>{}), true) : false) || ...);
}
template <class F>
void ForEachMode(uint32_t mode, F&& f)
{
    // The sequence 0..40 is shifted by 2 to give modes 2..42. The fold stops at its first match,
    // so f runs once at most, and not at all for a mode outside that range.
    ForEachModeImpl(mode, f, std::make_integer_sequence<uint32_t, 41>{});
}
}  // namespace

template <class T>
bool CRGImgOverlayT<T>::Overlay(uint32_t& errorSlot, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top,
                                int32_t x, int32_t y, Real opacity, Real param, uint32_t mode, uint32_t flags)
{
    errorSlot = 0;
    const uint64_t position = PackPosition(x, y);
    // The common 8-bit and float modes go to a row-blend object when one serves them.
    if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, float>) {
        bool served = false;
        const bool ok = OverlayThroughRowBlend(errorSlot, bottom, top, position, double(opacity), double(param), mode,
                                               flags, served);
        // With served still false, ok carries no result and the scalar engine below does the work.
        if (served) return ok;
    }
    CRGImgOverlayT engine;
    const bool ok = OverlayJobs(engine, bottom, top, position, opacity, param, mode, flags);
    errorSlot = engine.code;
    return ok && engine.code == 0;
}

template <class T>
bool CRGImgOverlayT<T>::OverlayJobs(CRGImgOverlayT& engine, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top,
                                    uint64_t position, Real opacity, Real param, uint32_t mode, uint32_t flags)
{
    engine.code = 0;
    const OverlapBox box = Clip(bottom, top, position);
    // A top image that lies wholly outside the bottom one counts as success. This is decided
    // before the pixel pointers are looked at.
    if (box.Empty()) return true;
    engine.code = RunOverlayRows(flags, box, [&](const JobRect* band) -> uint32_t {
        if (!band) {
            // A null band stands for the whole overlap and can use the caller's engine directly.
            // Bands get their own, so that jobs do not write one shared code.
            overlayCore(engine, bottom, top, position, opacity, param, mode, flags, nullptr);
            return engine.code;
        }
        CRGImgOverlayT local;  // each job its own engine object
        overlayCore(local, bottom, top, position, opacity, param, mode, flags, band);
        return local.code;
    });
    return engine.code == 0;
}

// Blends the overlap, or one band of it, into the bottom image in place. Checks and table building
// come first, so a parameter or allocation failure leaves the pixels unchanged.
template <class T>
bool CRGImgOverlayT<T>::overlayCore(CRGImgOverlayT& engine, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top,
                                    uint64_t position, Real opacity, Real param, uint32_t mode, uint32_t flags,
                                    const JobRect* band)
{
    // A band runs inside its job's operation; the whole overlap enters its own.
    OperationScope scope(band ? nullptr : GetThreadState());
    auto fail = [&](uint32_t c) {
        engine.code = c;
        return false;
    };
    engine.code = 0;
    if constexpr (kFloating) {
        if (engine.maxValue < std::numeric_limits<float>::max()) return fail(kRgOperationFailed);
    }
    T* dst = bottom.Pixels();
    const T* src = top.ConstPixels();
    // One buffer cannot serve as both images, as its samples would change while they are still
    // being read as the top.
    if (!dst || !src || static_cast<const void*>(dst) == static_cast<const void*>(src)) return fail(kRgBadParameter);
    // At zero opacity modes 0 and 1 would only rewrite the bottom samples, so they finish here.
    if (opacity == Real(0) && mode <= 1) return true;

    OverlapBox box;
    if (!IntersectBand(Clip(bottom, top, position), band, box)) return fail(kRgBadParameter);
    if (box.Empty()) return true;
    const int32_t x = PairLow(position), y = PairHigh(position);
    const uint32_t c = bottom.channels;
    // Rows are handled as plain runs of samples. Each channel, an alpha channel included, gets the
    // same rule.
    const uint64_t n = uint64_t(box.Width()) * c;
    // Views whose rows would overlap cannot be walked row by row.
    if ((bottom.height > 1 && bottom.stride < uint64_t(bottom.width) * c) ||
        (top.height > 1 && top.stride < uint64_t(top.width) * c))
        return fail(kRgBadParameter);
    const Real o = ClampUnit(opacity);
    // Mode 40 copies whatever the opacity; modes 0 and 1 become copies once the clamped opacity is
    // 1, which also spares them the mode check and the tables.
    const bool copy = mode == 40 || (mode <= 1 && o == Real(1));
    if (!copy && !ModeSupported(mode)) return fail(kRgBadParameter);
    // Skips the part of the top row left of the box: x = -10 with box.left = 0 and 3 channels
    // skips 30 samples.
    const uint64_t topColumn = uint64_t(box.left - x) * c;
    const uint32_t rows = box.Height();

    // Integer tables over every sample value (C[k] = trunc(k o), D[k] = trunc(k (1 - o)),
    // A and B their doubles), filled only below full opacity.
    constexpr uint32_t kEntries = kFloating ? 1 : uint32_t(kMax + 1);
    std::unique_ptr<T[]> C, D;
    // The integer test uses the opacity as given. An opacity of 1.5 therefore goes through the
    // tables, but those are built from the clamped value 1 and yield the same samples.
    const bool exact = kFloating ? o == Real(1) : opacity == Real(1);
    [[maybe_unused]] int64_t pi = 0;
    [[maybe_unused]] T pT{}, oT{}, omo{};
    if constexpr (kFloating) {
        pT = T(param);
        oT = T(o);
        omo = T(T(1) - oT);
    } else {
        pi = ParamInt(double(param));
        // Copies and full opacity never read the tables, so they skip the allocation.
        if (!copy && !exact) {
            C.reset(new (std::nothrow) T[kEntries]);
            D.reset(new (std::nothrow) T[kEntries]);
            if (!C || !D) return fail(kRgOutOfMemory);
            BuildOpacityTables<T>(double(o), nullptr, nullptr, C.get(), D.get(), kEntries);
        }
    }

    for (int64_t yy = box.top; yy < box.bottom; ++yy) {
        int64_t ty = yy - y;
        // Counts from the last row of the top image: in an image of 10 rows, row 0 becomes row 9.
        // Clipping is done beforehand and is not mirrored.
        if (copy && (flags & kOverlayUpsideDown)) ty = int64_t(top.height) - 1 - ty;
        const T* t = src + uint64_t(ty) * top.stride + topColumn;
        T* b = dst + uint64_t(yy) * bottom.stride + uint64_t(box.left) * c;
        if (copy) {
            std::copy(t, t + n, b);
        } else if constexpr (kFloating) {
            if (mode <= 1) {
                for (uint64_t i = 0; i < n; ++i) b[i] = t[i] * oT + b[i] * omo;
            } else if (mode == 47) {
                if (exact)
                    for (uint64_t i = 0; i < n; ++i) b[i] = std::abs(b[i]) + std::abs(t[i]);
                else
                    for (uint64_t i = 0; i < n; ++i) b[i] = std::abs(t[i]) * oT + std::abs(b[i]) * omo;
            } else {
                ForEachMode(mode, [&](auto M) {
                    for (uint64_t i = 0; i < n; ++i) {
                        T r;
                        // A failed threshold test skips the sample before the mix, so b keeps its
                        // exact value.
                        if (!FloatingRule<T>(M.value, b[i], t[i], pT, r)) continue;
                        b[i] = exact ? r : T(r * oT + b[i] * omo);
                    }
                });
            }
        } else {
            if (mode == 0) {
                // Each product is truncated on its own in the tables: at opacity 0.5, two samples
                // of 255 give 127 + 127 = 254.
                for (uint64_t i = 0; i < n; ++i) b[i] = static_cast<T>(C[t[i]] + D[b[i]]);
            } else if (mode == 1) {
                const double r = 1.0 - double(o);
                // Mode 1 truncates only the finished sum, so the same two samples give 127.5 +
                // 127.5 = 255.
                for (uint64_t i = 0; i < n; ++i) b[i] = static_cast<T>(double(t[i]) * double(o) + double(b[i]) * r);
            } else {
                const double p = double(param);
                ForEachMode(mode, [&](auto M) {
                    if (exact) {
                        for (uint64_t i = 0; i < n; ++i) {
                            int64_t r;
                            if (IntegerRule<T>(M.value, b[i], t[i], p, pi, r)) b[i] = static_cast<T>(r);
                        }
                    } else {
                        for (uint64_t i = 0; i < n; ++i) {
                            int64_t r;
                            // The rule's result, not the top sample, is what opacity mixes in.
                            // Mode 7 on bytes 200 and 100 gives r = 255, and at opacity 0.5 the
                            // sample becomes 127 + 100 = 227.
                            if (IntegerRule<T>(M.value, b[i], t[i], p, pi, r)) b[i] = static_cast<T>(C[r] + D[b[i]]);
                        }
                    }
                });
            }
        }
        // Stopping here leaves the rows done so far blended; nothing is rolled back.
        if (!ReportProgress(engine.code, uint32_t(yy - box.top), rows)) return false;
    }
    return true;
}

// The member templates are defined in this source file, so other sources can link only against the
// element types instantiated here.
template class CRGImgOverlayT<uint8_t>;
template class CRGImgOverlayT<uint16_t>;
template class CRGImgOverlayT<float>;
template class CRGImgOverlayT<double>;

}  // namespace Rastergem
