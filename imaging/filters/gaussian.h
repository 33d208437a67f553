// The Gaussian blur engine: one operation object choosing per call between a
// direct sampled-kernel convolution, three running box blurs and a recursive
// fourth-order filter. Used by the blur and unsharp-mask exports and called
// directly by other filters and effects.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/buffers.h"
#include "core/rgarray.h"
#include "filters/gaussian_simd.h"

namespace Rastergem {

inline constexpr uint32_t kGaussDirect = 0x100;    // direct method whatever the size
inline constexpr uint32_t kGaussTruncate = 0x800;  // direct method: truncate, not round

class CRGRecursiveGaussian {
public:
    CRGRecursiveGaussian();

    // Source and destination share width, height and channels; strides count
    // samples. Bit c of flags (mod 32) selects channel c.
    bool Blur(const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, uint8_t* dst,
              uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);
    bool Blur16(const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                uint16_t* dst, uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);
    bool BlurFloat(const float* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, float* dst,
                   uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);
    bool BlurDouble(const double* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                    double* dst, uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);
    // Every channel of an 8-bit buffer, one sigma for both directions.
    bool BlurForPainterly(const CRGImgBufBase<unsigned char>& src, CRGImgBufBase<unsigned char>& dst, double sigma);

    uint32_t error = 0;
    bool hasProgress = false;

private:
    template <class T>
    bool Run(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
             uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);
};

// The sampled kernel: 2r + 1 float weights, r = ceil(2.5 sigma); left empty
// when the array cannot be sized.
void BuildGaussianKernel(double sigma, RGArray<float>& kernel);

template <class T>
bool DirectGaussianBlur(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
                        uint32_t dstStride, double sigma, uint32_t flags, CRGRecursiveGaussian& op);

// ---- Recursive method ----

template <class T>
class CRGDericheGaussianT {
public:
    CRGDericheGaussianT();
    void SetSigma(double sigma);
    bool Run(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride, T* dst,
             uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags);

    uint32_t error = 0;
    bool hasProgress = false;
    double maxValue;

private:
    // Integer samples keep the horizontal pass in whole numbers; float and
    // double images keep real values there so that fractions survive.
    using Inter = std::conditional_t<std::is_integral_v<T>, int32_t, double>;
    // kLanes lines filtered side by side, line k read from lane[k] at steps of
    // step samples; out[i * kLanes + k] receives the result at sample i of
    // line k, so every step of the recursion runs over independent lines.
    static constexpr uint32_t kLanes = kDericheLanes;
    template <class Src>
    void FilterLanes(const Src* const* lane, uint64_t step, uint32_t count, double* out) const;

    mutable RGArray<double> scratch_;  // the kernels' copy of the lines they filter
    bool identity_ = false;  // sigma 0: the direction is left unblurred
    double N0 = 0, N1 = 0, N2 = 0, N3 = 0, M1 = 0, M2 = 0, M3 = 0, M4 = 0, D1 = 0, D2 = 0, D3 = 0, D4 = 0;
    double BN1 = 0, BN2 = 0, BN3 = 0, BN4 = 0, BM1 = 0, BM2 = 0, BM3 = 0, BM4 = 0;
};

// ---- Three-box method ----

// n box widths (odd whole numbers held as doubles) approximating a Gaussian.
void BoxWidthsForGauss(double sigma, int n, double* widths);

template <class T>
bool BoxBlurImage(uint32_t& code, const CRGImgBufExternConst<T>& src, CRGImgBufExtern<T>& dst, double sigmaX,
                  double sigmaY, uint32_t flags);
template <class T>
bool BoxBlurPlane(uint32_t& code, const CRGImgBufBase<T>& src, CRGImgBufBase<T>& dst, double sigmaX, double sigmaY);
template <class T>
void BoxBlurPass(CRGImgBufBase<T>& a, CRGImgBufBase<T>& b, double rx, double ry);
template <class T>
void BoxBlurHorizontal(const CRGImgBufBase<T>& src, CRGImgBufBase<T>& dst, double r);
template <class T>
void BoxBlurVertical(const CRGImgBufBase<T>& src, CRGImgBufBase<T>& dst, double r);

}  // namespace Rastergem
