// The recursive method of the Gaussian blur engine: a fourth-order causal and
// anti-causal recursion per line, rows first into a transposed intermediate,
// then columns. Its cost does not depend on sigma.
#include <cmath>
#include <cstring>

#include "filters/filter_common.h"
#include "filters/gaussian.h"

namespace Rastergem {

template <class T>
CRGDericheGaussianT<T>::CRGDericheGaussianT()
    : error(0), hasProgress(HasProgressCallback()), maxValue(SampleBounds<T>::Highest())
{
}

template <class T>
void CRGDericheGaussianT<T>::SetSigma(double sigma)
{
    // A zero sigma leaves the direction as it is; a negative one counts by its
    // magnitude, as in the box method.
    identity_ = sigma == 0.0;
    if (identity_) return;
    const double s = std::fabs(sigma);
    const double g = 0.3989422804014327 / s;
    const double a1 = 1.68 * g, b1 = 3.735 * g, w1 = 0.6318 / s, l1 = -1.783 / s;
    const double a2 = -0.6803 * g, b2 = -0.2598 * g, w2 = 1.997 / s, l2 = -1.723 / s;
    const double e1 = std::exp(l1), e2 = std::exp(l2);
    const double c1 = std::cos(w1), s1 = std::sin(w1), c2 = std::cos(w2), s2 = std::sin(w2);

    N0 = a1 + a2;
    N1 = e2 * (b2 * s2 - (a2 + 2 * a1) * c2) + e1 * (b1 * s1 - (a1 + 2 * a2) * c1);
    N2 = 2 * e1 * e2 * ((a1 + a2) * c2 * c1 - b1 * c2 * s1 - b2 * c1 * s2) + a2 * e1 * e1 + a1 * e2 * e2;
    N3 = e1 * e2 * e2 * (b1 * s1 - a1 * c1) + e1 * e1 * e2 * (b2 * s2 - a2 * c2);
    D1 = -2 * e2 * c2 - 2 * e1 * c1;
    D2 = 4 * c2 * c1 * e1 * e2 + e1 * e1 + e2 * e2;
    D3 = -2 * c1 * e1 * e2 * e2 - 2 * c2 * e1 * e1 * e2;
    D4 = e1 * e1 * e2 * e2;
    M1 = N1 - D1 * N0;
    M2 = N2 - D2 * N0;
    M3 = N3 - D3 * N0;
    M4 = -D4 * N0;
    const double SN = N0 + N1 + N2 + N3;
    const double SM = M1 + M2 + M3 + M4;
    double d = D1 + D2 + D3 + D4;
    if (d == -1.0) d = -0.999999;
    const double SD = d + 1.0;
    BN1 = D1 * SN / SD;
    BN2 = D2 * SN / SD;
    BN3 = D3 * SN / SD;
    BN4 = D4 * SN / SD;
    BM1 = D1 * SM / SD;
    BM2 = D2 * SM / SD;
    BM3 = D3 * SM / SD;
    BM4 = D4 * SM / SD;
}

namespace {

// Two lanes in one register; the operations act on each lane exactly as the
// scalar ones would.
typedef double Pair __attribute__((vector_size(16)));

inline Pair Ld(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void St(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

template <class T>
template <class Src>
void CRGDericheGaussianT<T>::FilterLanes(const Src* const* lane, uint64_t step, uint32_t count, double* y) const
{
    constexpr int64_t K = kLanes;
    static_assert(kLanes % 2 == 0, "lanes go in pairs");
    const int64_t L = static_cast<int64_t>(count) - 1;
    auto X = [&](int64_t i, int64_t k) {
        const uint64_t o = static_cast<uint64_t>(i) * step;
        return Pair{static_cast<double>(lane[k][o]), static_cast<double>(lane[k + 1][o])};
    };
    if (identity_) {
        for (int64_t i = 0; i <= L; ++i)
            for (int64_t k = 0; k < K; k += 2) St(y + i * K + k, X(i, k) + 0.0);
        return;
    }
    // Every lane evaluates exactly the terms of the one-line recursion, in the
    // same order; the sums of coefficients are formed once. The last four
    // inputs (and anti-causal outputs) are kept in small rings.
    const double n0 = N0, n1 = N1, n2 = N2, n3 = N3, d1 = D1, d2 = D2, d3 = D3, d4 = D4;
    const double m1 = M1, m2 = M2, m3 = M3, m4 = M4;
    const double sN0123 = N0 + N1 + N2 + N3, sBN1234 = BN1 + BN2 + BN3 + BN4;
    const double sN123 = N1 + N2 + N3, sBN234 = BN2 + BN3 + BN4;
    const double sN23 = N2 + N3, sBN34 = BN3 + BN4, bn4 = BN4;
    const double sM1234 = M1 + M2 + M3 + M4, sBM1234 = BM1 + BM2 + BM3 + BM4;
    const double sM234 = M2 + M3 + M4, sBM234 = BM2 + BM3 + BM4;
    const double sM34 = M3 + M4, sBM34 = BM3 + BM4, bm4 = BM4;
    double xr[4 * K], zr[4 * K];
    for (int64_t k = 0; k < K; k += 2) {
        const Pair x0 = X(0, k), x1 = X(1, k), x2 = X(2, k), x3 = X(3, k);
        const Pair y0 = sN0123 * x0 - sBN1234 * x0;
        const Pair y1 = n0 * x1 + sN123 * x0 - d1 * y0 - sBN234 * x0;
        const Pair y2 = n0 * x2 + n1 * x1 + sN23 * x0 - d1 * y1 - d2 * y0 - sBN34 * x0;
        const Pair y3 = n0 * x3 + n1 * x2 + n2 * x1 + n3 * x0 - d1 * y2 - d2 * y1 - d3 * y0 - bn4 * x0;
        St(y + k, y0);
        St(y + K + k, y1);
        St(y + 2 * K + k, y2);
        St(y + 3 * K + k, y3);
        St(xr + k, x0);
        St(xr + K + k, x1);
        St(xr + 2 * K + k, x2);
        St(xr + 3 * K + k, x3);
    }
    for (int64_t i = 4; i <= L; ++i) {
        double* yi = y + i * K;
        double* x0r = xr + (i & 3) * K;  // x[i - 4] leaves, x[i] enters
        const double* x1r = xr + ((i - 1) & 3) * K;
        const double* x2r = xr + ((i - 2) & 3) * K;
        const double* x3r = xr + ((i - 3) & 3) * K;
        for (int64_t k = 0; k < K; k += 2) {
            const Pair xi = X(i, k);
            St(yi + k, n0 * xi + n1 * Ld(x1r + k) + n2 * Ld(x2r + k) + n3 * Ld(x3r + k) - d1 * Ld(yi - K + k) -
                           d2 * Ld(yi - 2 * K + k) - d3 * Ld(yi - 3 * K + k) - d4 * Ld(yi - 4 * K + k));
            St(x0r + k, xi);
        }
    }
    // Anti-causal pass, its output added to the causal one in place.
    for (int64_t k = 0; k < K; k += 2) {
        const Pair xL = X(L, k), xL1 = X(L - 1, k), xL2 = X(L - 2, k), xL3 = X(L - 3, k);
        const Pair zL = sM1234 * xL - sBM1234 * xL;
        const Pair zL1 = m1 * xL + sM234 * xL - d1 * zL - sBM234 * xL;
        const Pair zL2 = m1 * xL1 + m2 * xL + sM34 * xL - d1 * zL1 - d2 * zL - sBM34 * xL;
        const Pair zL3 = m1 * xL2 + m2 * xL1 + m3 * xL + m4 * xL - d1 * zL2 - d2 * zL1 - d3 * zL - bm4 * xL;
        double* yl = y + L * K + k;
        St(yl, Ld(yl) + zL);
        St(yl - K, Ld(yl - K) + zL1);
        St(yl - 2 * K, Ld(yl - 2 * K) + zL2);
        St(yl - 3 * K, Ld(yl - 3 * K) + zL3);
        St(zr + (L & 3) * K + k, zL);
        St(zr + ((L - 1) & 3) * K + k, zL1);
        St(zr + ((L - 2) & 3) * K + k, zL2);
        St(zr + ((L - 3) & 3) * K + k, zL3);
        St(xr + (L & 3) * K + k, xL);
        St(xr + ((L - 1) & 3) * K + k, xL1);
        St(xr + ((L - 2) & 3) * K + k, xL2);
        St(xr + ((L - 3) & 3) * K + k, xL3);
    }
    for (int64_t i = L - 4; i >= 0; --i) {
        double* yi = y + i * K;
        const double* x1r = xr + ((i + 1) & 3) * K;
        const double* x2r = xr + ((i + 2) & 3) * K;
        const double* x3r = xr + ((i + 3) & 3) * K;
        double* x4r = xr + (i & 3) * K;  // x[i + 4] leaves, x[i] enters
        const double* z1r = zr + ((i + 1) & 3) * K;
        const double* z2r = zr + ((i + 2) & 3) * K;
        const double* z3r = zr + ((i + 3) & 3) * K;
        double* z4r = zr + (i & 3) * K;
        for (int64_t k = 0; k < K; k += 2) {
            const Pair zi = m1 * Ld(x1r + k) + m2 * Ld(x2r + k) + m3 * Ld(x3r + k) + m4 * Ld(x4r + k) -
                            d1 * Ld(z1r + k) - d2 * Ld(z2r + k) - d3 * Ld(z3r + k) - d4 * Ld(z4r + k);
            St(z4r + k, zi);
            St(x4r + k, X(i, k));
            St(yi + k, Ld(yi + k) + zi);
        }
    }
}

template <class T>
bool CRGDericheGaussianT<T>::Run(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                                 T* dst, uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags)
{
    constexpr uint32_t K = kLanes;
    error = 0;
    if (width < 4 || height < 4 || !src || !dst) {
        error = kRgBadParameter;
        return false;
    }
    if (channels == 0) return true;
    // The channel loop is outermost, so one channel's intermediate suffices.
    inter_.SetSize(static_cast<uint64_t>(width) * height);
    RGArray<double> lines;
    const uint64_t longest = width > height ? width : height;
    lines.SetSize(longest * K);
    if (!inter_.Data() || !lines.Data()) {
        inter_.Free();
        error = kRgOutOfMemory;
        return false;
    }
    Inter* inter = inter_.Data();
    double* res = lines.Data();
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        SetSigma(sigmaX);
        // Rows, kLanes at a time; a short last group repeats its first row in
        // the spare lanes and drops their results.
        for (uint32_t y0 = 0; y0 < height; y0 += K) {
            const uint32_t nk = height - y0 < K ? height - y0 : K;
            const T* lane[K];
            for (uint32_t k = 0; k < K; ++k)
                lane[k] = src + static_cast<uint64_t>(y0 + (k < nk ? k : 0)) * srcStride + c;
            FilterLanes<T>(lane, channels, width, res);
            for (uint32_t i = 0; i < width; ++i) {
                Inter* out = inter + static_cast<uint64_t>(i) * height + y0;
                const double* v = res + static_cast<uint64_t>(i) * K;
                for (uint32_t k = 0; k < nk; ++k) {
                    if constexpr (std::is_integral_v<Inter>) out[k] = TruncI32(v[k]);
                    else out[k] = v[k];
                }
            }
        }
        if (!Report(hasProgress, error, c, 2 * channels)) return false;
        if (sigmaY != sigmaX) SetSigma(sigmaY);
        // Columns, kLanes at a time: each column of the intermediate is one run.
        for (uint32_t x0 = 0; x0 < width; x0 += K) {
            const uint32_t nk = width - x0 < K ? width - x0 : K;
            const Inter* lane[K];
            for (uint32_t k = 0; k < K; ++k) lane[k] = inter + static_cast<uint64_t>(x0 + (k < nk ? k : 0)) * height;
            FilterLanes<Inter>(lane, 1, height, res);
            T* base = dst + static_cast<uint64_t>(x0) * channels + c;
            if (!hasProgress) {
                for (uint32_t j = 0; j < height; ++j) {
                    T* out = base + static_cast<uint64_t>(j) * dstStride;
                    const double* v = res + static_cast<uint64_t>(j) * K;
                    for (uint32_t k = 0; k < nk; ++k)
                        out[static_cast<uint64_t>(k) * channels] = StoreClamped<T>(ClampD(v[k], 0.0, maxValue));
                }
                continue;
            }
            // With a callback each column is written and reported on its own, so
            // a stop leaves exactly the finished columns written.
            for (uint32_t k = 0; k < nk; ++k) {
                T* out = base + static_cast<uint64_t>(k) * channels;
                for (uint32_t j = 0; j < height; ++j)
                    out[static_cast<uint64_t>(j) * dstStride] =
                        StoreClamped<T>(ClampD(res[static_cast<uint64_t>(j) * K + k], 0.0, maxValue));
                if (!Report(hasProgress, error, 2 * c, 2 * channels)) return false;
            }
        }
    }
    inter_.Free();
    return true;
}

template class CRGDericheGaussianT<uint8_t>;
template class CRGDericheGaussianT<uint16_t>;
template class CRGDericheGaussianT<float>;
template class CRGDericheGaussianT<double>;

}  // namespace Rastergem
