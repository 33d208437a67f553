// The recursive method of the Gaussian blur engine: a fourth-order causal and
// anti-causal recursion per line, rows first into a transposed intermediate,
// then columns. Its cost does not depend on sigma.
#include <cmath>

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

template <class T>
template <class Src>
void CRGDericheGaussianT<T>::FilterLine(const Src* xs, uint64_t step, uint32_t count, double* y, double* z) const
{
    auto X = [&](int64_t i) { return static_cast<double>(xs[static_cast<uint64_t>(i) * step]); };
    const int64_t L = static_cast<int64_t>(count) - 1;
    if (identity_) {
        for (int64_t i = 0; i <= L; ++i) {
            y[i] = X(i);
            z[i] = 0.0;
        }
        return;
    }
    const double x0 = X(0), x1 = X(1), x2 = X(2), x3 = X(3);
    y[0] = (N0 + N1 + N2 + N3) * x0 - (BN1 + BN2 + BN3 + BN4) * x0;
    y[1] = N0 * x1 + (N1 + N2 + N3) * x0 - D1 * y[0] - (BN2 + BN3 + BN4) * x0;
    y[2] = N0 * x2 + N1 * x1 + (N2 + N3) * x0 - D1 * y[1] - D2 * y[0] - (BN3 + BN4) * x0;
    y[3] = N0 * x3 + N1 * x2 + N2 * x1 + N3 * x0 - D1 * y[2] - D2 * y[1] - D3 * y[0] - BN4 * x0;
    double xm1 = x3, xm2 = x2, xm3 = x1;
    for (int64_t i = 4; i <= L; ++i) {
        const double xi = X(i);
        y[i] = N0 * xi + N1 * xm1 + N2 * xm2 + N3 * xm3 - D1 * y[i - 1] - D2 * y[i - 2] - D3 * y[i - 3] -
               D4 * y[i - 4];
        xm3 = xm2;
        xm2 = xm1;
        xm1 = xi;
    }
    const double xL = X(L), xL1 = X(L - 1), xL2 = X(L - 2);
    z[L] = (M1 + M2 + M3 + M4) * xL - (BM1 + BM2 + BM3 + BM4) * xL;
    z[L - 1] = M1 * xL + (M2 + M3 + M4) * xL - D1 * z[L] - (BM2 + BM3 + BM4) * xL;
    z[L - 2] = M1 * xL1 + M2 * xL + (M3 + M4) * xL - D1 * z[L - 1] - D2 * z[L] - (BM3 + BM4) * xL;
    z[L - 3] = M1 * xL2 + M2 * xL1 + M3 * xL + M4 * xL - D1 * z[L - 2] - D2 * z[L - 1] - D3 * z[L] - BM4 * xL;
    double xp1 = X(L - 3), xp2 = xL2, xp3 = xL1, xp4 = xL;
    for (int64_t i = L - 4; i >= 0; --i) {
        z[i] = M1 * xp1 + M2 * xp2 + M3 * xp3 + M4 * xp4 - D1 * z[i + 1] - D2 * z[i + 2] - D3 * z[i + 3] -
               D4 * z[i + 4];
        xp4 = xp3;
        xp3 = xp2;
        xp2 = xp1;
        xp1 = X(i);
    }
}

template <class T>
bool CRGDericheGaussianT<T>::Run(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                                 T* dst, uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags)
{
    error = 0;
    if (width < 4 || height < 4 || !src || !dst) {
        error = kRgBadParameter;
        return false;
    }
    if (channels == 0) return true;
    inter_.SetSize(static_cast<uint64_t>(width) * height * channels);
    RGArray<double> yb, zb;
    const uint32_t longest = width > height ? width : height;
    yb.SetSize(longest);
    zb.SetSize(longest);
    if (!inter_.Data() || !yb.Data() || !zb.Data()) {
        inter_.Free();
        error = kRgOutOfMemory;
        return false;
    }
    Inter* inter = inter_.Data();
    const uint64_t colStep = static_cast<uint64_t>(height) * channels;
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        SetSigma(sigmaX);
        for (uint32_t y = 0; y < height; ++y) {
            FilterLine(src + static_cast<uint64_t>(y) * srcStride + c, channels, width, yb.Data(), zb.Data());
            Inter* out = inter + static_cast<uint64_t>(y) * channels + c;
            for (uint32_t i = 0; i < width; ++i) {
                const double v = yb[i] + zb[i];
                if constexpr (std::is_integral_v<Inter>) out[i * colStep] = TruncI32(v);
                else out[i * colStep] = v;
            }
        }
        if (!Report(hasProgress, error, c, 2 * channels)) return false;
        if (sigmaY != sigmaX) SetSigma(sigmaY);
        for (uint32_t x = 0; x < width; ++x) {
            FilterLine(inter + x * colStep + c, channels, height, yb.Data(), zb.Data());
            T* out = dst + static_cast<uint64_t>(x) * channels + c;
            for (uint32_t j = 0; j < height; ++j)
                out[static_cast<uint64_t>(j) * dstStride] = StoreClamped<T>(ClampD(yb[j] + zb[j], 0.0, maxValue));
            if (!Report(hasProgress, error, 2 * c, 2 * channels)) return false;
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
