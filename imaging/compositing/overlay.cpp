// The blend-mode overlay engine for integer samples: clipping, the copy path,
// the per-sample rules with opacity mixing, row bands on the worker pool.
#include "compositing/overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/frame.h"
#include "core/pool.h"

namespace Rastergem {

namespace {

inline int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The mode parameter as a whole number: truncated toward zero, saturated to 32 bits.
int64_t ParamInt(double p)
{
    if (std::isnan(p)) return 0;
    if (p >= 2147483647.0) return 2147483647;
    if (p <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int64_t>(p);
}

}  // namespace

template <class T>
bool CRGImgOverlayT<T>::Rule(uint32_t mode, int64_t b, int64_t t, double param, int64_t pi, int64_t& r)
{
    constexpr int64_t M = kMax, m = kMid;
    switch (mode) {
    case 2: r = b & t; break;
    case 3: r = b | t; break;
    case 4: r = b ^ t; break;
    case 5: r = std::max(b, t); break;
    case 6: r = std::min(b, t); break;
    case 7: r = std::min(b + t, M); break;
    case 8: r = std::max(b - t, int64_t(0)); break;
    case 9:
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
        r = std::isnan(v) ? 0 : static_cast<int64_t>(std::trunc(std::clamp(v, 0.0, double(M))));
        break;
    }
    case 14: r = M - (M - b) * (M - t) / (M + 1); break;
    case 15: r = Clamp64(b + t - pi, 0, M); break;
    case 16: r = Clamp64(b - t + pi, 0, M); break;
    case 17: r = ~(b & t) & M; break;
    case 18: r = ~(b | t) & M; break;
    case 19: r = ~(b ^ t) & M; break;
    case 20: r = t == M ? M : std::min(M * b / (M - t), M); break;
    case 21: r = t == 0 ? 0 : std::max(M - (M - b) * M / t, int64_t(0)); break;
    case 22:
        if (b + t <= M) r = t == M ? M : std::min(b * m / (M - t), M);
        else r = std::max(M - (M - t) * m / b, int64_t(0));
        break;
    case 23:
        if (b + t <= M) r = b == M ? M : std::min(t * m / (M - b), M);
        else r = std::max(M - (M - b) * m / t, int64_t(0));
        break;
    case 24: r = b < m ? 2 * b * t / M : M - 2 * (M - t) * (M - b) / M; break;
    case 25: {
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
            r = t == 0 ? 0 : std::max(M - (M - b) * M / (2 * t), int64_t(0));
        } else {
            const int64_t d = 2 * (t - m);
            r = d == M ? M : std::min(b * M / (M - d), M);
        }
        break;
    case 32:
        if (t < m) r = b + 2 * t < M ? 0 : b + 2 * t - M;
        else r = std::min(b + 2 * (t - m), M);
        break;
    case 33: r = t < m ? std::min(b, 2 * t) : std::max(2 * (t - m), b); break;
    case 34: r = M - std::llabs(b - t); break;
    case 35: r = Clamp64(b - t + m, 0, M); break;
    case 36: r = Clamp64(b + t - m, 0, M); break;
    case 37: r = Clamp64(b + t - 2 * b * t / M, 0, M); break;
    case 38: r = b + t < M ? 0 : b + t - M; break;
    case 39: r = std::max(t - b, int64_t(0)); break;
    case 41: r = t == 0 ? 0 : b / t; break;
    case 42: r = b == 0 ? 0 : t / b; break;
    default: r = b; break;
    }
    return true;
}

template <class T>
bool CRGImgOverlayT<T>::Overlay(uint32_t& errorSlot, CRGImgBufBase<T>& bottom, const CRGImgBufBase<T>& top,
                                int32_t x, int32_t y, double opacity, double param, uint32_t mode, uint32_t flags)
{
    errorSlot = 0;
    OperationScope scope;
    const int64_t W = bottom.width, H = bottom.height;
    const int64_t x0 = Clamp64(x, 0, W), x1 = Clamp64(int64_t(x) + top.width, 0, W);
    const int64_t y0 = Clamp64(y, 0, H), y1 = Clamp64(int64_t(y) + top.height, 0, H);
    if (x1 == x0 || y1 == y0) return true;

    T* dst = bottom.Pixels();
    const T* src = top.ConstPixels();
    if (!dst || !src || static_cast<const void*>(dst) == static_cast<const void*>(src) || mode > 42) {
        errorSlot = kRgBadParameter;
        return false;
    }
    if (opacity == 0.0 && mode <= 1) return true;
    const uint32_t c = bottom.channels;
    const uint64_t n = uint64_t(x1 - x0) * c;
    // Views whose rows would overlap cannot be walked row by row.
    if ((H > 1 && bottom.stride < uint64_t(W) * c) || (top.height > 1 && top.stride < uint64_t(top.width) * c)) {
        errorSlot = kRgBadParameter;
        return false;
    }
    const double o = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    const bool exact = opacity == 1.0;
    const bool copy = mode == 40 || (mode <= 1 && o == 1.0);
    const int64_t pi = ParamInt(param);
    const uint64_t topColumn = uint64_t(x0 - x) * c;

    // Opacity tables over every sample value: C[k] = trunc(k o), D[k] = trunc(k (1 - o)).
    std::vector<T> C, D;
    if (!copy && !exact) {
        C.resize(kMax + 1);
        D.resize(kMax + 1);
        for (int64_t k = 0; k <= kMax; ++k) {
            C[k] = static_cast<T>(double(k) * o);
            D[k] = static_cast<T>(double(k) * (1.0 - o));
        }
    }

    auto rows = [&](const JobRect& band) -> uint32_t {
        uint32_t code = 0;
        for (int64_t yy = y0 + band.top; yy < y0 + band.bottom; ++yy) {
            int64_t ty = yy - y;
            if (copy && (flags & kOverlayUpsideDown)) ty = int64_t(top.height) - 1 - ty;
            const T* t = src + uint64_t(ty) * top.stride + topColumn;
            T* b = dst + uint64_t(yy) * bottom.stride + uint64_t(x0) * c;
            if (copy) {
                std::copy(t, t + n, b);
            } else if (mode == 0) {
                for (uint64_t i = 0; i < n; ++i) b[i] = static_cast<T>(C[t[i]] + D[b[i]]);
            } else if (mode == 1) {
                for (uint64_t i = 0; i < n; ++i) b[i] = static_cast<T>(double(t[i]) * o + double(b[i]) * (1.0 - o));
            } else {
                for (uint64_t i = 0; i < n; ++i) {
                    int64_t r;
                    if (!Rule(mode, b[i], t[i], param, pi, r)) continue;
                    b[i] = exact ? static_cast<T>(r) : static_cast<T>(C[r] + D[b[i]]);
                }
            }
            if (!ReportProgress(code, uint32_t(yy - y0 - band.top), band.bottom - band.top)) return code;
        }
        return code;
    };
    errorSlot = RunBandJobs(flags, uint32_t(x1 - x0), uint32_t(y1 - y0), BandSplit::Rows, rows);
    return errorSlot == 0;
}

template class CRGImgOverlayT<uint8_t>;
template class CRGImgOverlayT<uint16_t>;

}  // namespace Rastergem
