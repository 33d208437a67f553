// Retinex on one channel: multi-scale Gaussian surrounds (method 0), or two
// passes of the guided filter (1) or the bilateral grid (2 and above) in the
// log domain, the illumination compressed by a gamma.
#include <cmath>
#include <vector>

#include "colour/bilateral_grid.h"
#include "colour/guided_filter.h"
#include "colour/histogram.h"
#include "core/frame.h"
#include "filters/gaussian.h"
#include "rastergem_colour.h"

namespace Rastergem {

namespace {

// Splits one channel into a smooth illumination and a remaining reflectance, then recombines them
// with less spread in the illumination. RunRetinex wraps the raw buffers in views and picks the
// engine by method. RetinexGaussian is complete in itself, while the guided and bilateral engines
// share RetinexTwoPass and the planes of RetinexPlanes. There logImage is first the log of the
// input and feeds pass 0, then is overwritten with the reflectance that feeds pass 1, so the steps
// cannot be reordered. Failures on that path travel in the error member of the planes.
const double kLn255 = std::log(255.0);

// Both views must have pixels, one channel and the same size. A single row needs no stride check
// because no second row is addressed.
template <class T>
bool ViewsOk(const CRGImgBufExternConst<T>& in, CRGImgBufExtern<T>& out)
{
    if (in.channels != 1 || !in.ConstPixels() || !out.Pixels() || out.channels != 1 || out.width != in.width ||
        out.height != in.height)
        return false;
    // Rows overlapping the next would be read or written twice.
    return in.height <= 1 || (in.stride >= in.width && out.stride >= out.width);
}

// Limits a result to 0..255 for float and double images too. For bytes the cast then drops the
// fraction, so 254.9 is stored as 254.
template <class T>
T Stored(double v)
{
    v = v > 0 ? (v < 255 ? v : 255) : 0;  // NaN becomes 0
    return static_cast<T>(v);
}

// Chooses the blur engine by sample size. The destination is a packed plane, so its stride is w
// whatever the stride of the source.
template <class T>
bool BlurPlane(CRGRecursiveGaussian& g, const T* src, uint32_t w, uint32_t h, uint32_t ss, T* dst, double sigma)
{
    if constexpr (sizeof(T) == 1) return g.Blur(src, w, h, 1, ss, dst, w, sigma, sigma, 1);
    else if constexpr (sizeof(T) == 4) return g.BlurFloat(src, w, h, 1, ss, dst, w, sigma, sigma, 1);
    else return g.BlurDouble(src, w, h, 1, ss, dst, w, sigma, sigma, 1);
}

// Method 0; the float engine forms I + 1 as a float for the restoration factor.
template <class T>
uint32_t RetinexGaussian(const CRGImgBufExternConst<T>& in, CRGImgBufExtern<T>& out, double gain, double k,
                         double offset, double alpha)
{
    if (!ViewsOk(in, out)) return kRgBadParameter;
    const uint32_t w = in.width, h = in.height;
    const uint64_t n = uint64_t(w) * h;
    if (n == 0) return 0;
    // Dividing the limit instead of multiplying n keeps the size test itself from overflowing.
    if (n > kMaxImageBytes / sizeof(double)) return kRgOutOfMemory;
    std::vector<double> R(n, 0.0);
    // The surround has the sample type of the image, so for byte images it holds whole levels
    // only.
    std::vector<T> G(n);
    auto I = [&](uint32_t x, uint32_t y) { return double(in.ConstRow(y)[x]); };
    for (double sigma : {3.0, 15.0, 80.0}) {
        CRGRecursiveGaussian blur;
        BlurPlane<T>(blur, in.ConstPixels(), w, h, in.stride, G.data(), sigma);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const uint64_t i = uint64_t(y) * w + x;
                // Adds a third of the log ratio of pixel to surround for each of the three scales.
                // The + 1 keeps the logs finite at sample 0. A pixel of 99 on a surround of 49
                // adds (ln 100 - ln 50) / 3, about 0.231.
                R[i] += (std::log(I(x, y) + 1) - std::log(double(G[i]) + 1)) * 0.3333333333333333;
            }
    }
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const double i1 = sizeof(T) == 4 ? double(float(I(x, y)) + 1.0f) : I(x, y) + 1;
            double& r = R[uint64_t(y) * w + x];
            // For a positive alpha the difference of logs equals ln(alpha) apart from rounding, so
            // gain and alpha together scale the ratio before offset is added.
            r = (std::log(alpha * i1) - std::log(i1)) * r * gain + offset;
        }
    double mean = 0, deviation = 0;
    {
        OperationScope scope;
        uint32_t code = 0;
        FindImageStandardDeviationImpl(code, R.data(), w, h, 1, w, &deviation, &mean, 1);
    }
    // The range mean +- k deviations is spread over 0..255 and Stored cuts off what lies outside.
    // With mean 10, deviation 2 and k 2, low is 6 and span 8, so a value of 10 gives 127.5.
    const double low = mean - k * deviation;
    double span = 2 * k * deviation;
    // A flat plane or a k of 0 would otherwise divide by zero.
    if (span == 0) span = 1.0;
    for (uint32_t y = 0; y < h; ++y) {
        T* o = out.Row(y);
        for (uint32_t x = 0; x < w; ++x) o[x] = Stored<T>((R[uint64_t(y) * w + x] - low) / span * 255);
    }
    return 0;
}

struct RetinexPlanes {
    uint32_t error = 0;
    CRGImgBuf<double> logImage, illumination, detail;

    // The old planes are released first so that both sets are never held together. The members are
    // filled only when all three new planes exist; after a failure they stay released and error is
    // set.
    bool Allocate(uint32_t w, uint32_t h)
    {
        logImage.Release();
        illumination.Release();
        detail.Release();
        CRGImgBuf<double> a(w, h, 1), b(w, h, 1), c(w, h, 1);
        if (uint64_t(w) * h > 0 && (!a.ConstPixels() || !b.ConstPixels() || !c.ConstPixels())) {
            error = kRgOutOfMemory;
            return false;
        }
        logImage.Assign(a);
        illumination.Assign(b);
        detail.Assign(c);
        return true;
    }
};

// A sample of 0 is given log 0, the same as a sample of 1, because minus infinity would spread
// through the filters.
template <class T>
void LoadLogPlane(RetinexPlanes& p, const CRGImgBufExternConst<T>& in)
{
    for (uint32_t y = 0; y < in.height; ++y) {
        double* l = p.logImage.Row(y);
        const T* s = in.ConstRow(y);
        for (uint32_t x = 0; x < in.width; ++x) l[x] = s[x] != 0 ? std::log(double(s[x])) : 0.0;
    }
}

// Works in place, so logImage holds the reflectance afterwards. Adding ln 255 puts a ratio of 1 at
// white: sample 100 on illumination 200 becomes the log of 127.5.
void ComputeReflectance(RetinexPlanes& p)
{
    double* l = p.logImage.Pixels();
    const double* il = p.illumination.ConstPixels();
    for (uint64_t i = 0, n = p.logImage.ElementCount(); i < n; ++i) l[i] = l[i] - il[i] + kLn255;
}

// In linear terms this is reflectance times 255 * (illumination / 255)^(1 / gamma). With gamma 2,
// an illumination of 64 and a reflectance of 1, the result is about 127.75. A gamma of 1 leaves
// the illumination as it was.
template <class T>
void WriteRetinexOutput(RetinexPlanes& p, CRGImgBufExtern<T>& out, double gamma)
{
    for (uint32_t y = 0; y < out.height; ++y) {
        const double* L = p.illumination.ConstRow(y);
        const double* D = p.detail.ConstRow(y);
        T* o = out.Row(y);
        for (uint32_t x = 0; x < out.width; ++x)
            o[uint64_t(x) * out.channels] =
                Stored<T>(std::exp((D[x] - kLn255) + L[x] / gamma + (1 - 1 / gamma) * kLn255));
    }
}

// Methods 1 and 2 after the checks: the surround passes differ, the rest is shared.
template <class T, class Pass>
bool RetinexTwoPass(RetinexPlanes& p, const CRGImgBufExternConst<T>& in, CRGImgBufExtern<T>& out, double gamma,
                    Pass&& pass)
{
    if (!ViewsOk(in, out)) {
        p.error = kRgBadParameter;
        return false;
    }
    // An empty image is a success and needs no planes.
    if (in.width == 0 || in.height == 0) return true;
    if (!p.Allocate(in.width, in.height)) return false;
    LoadLogPlane(p, in);
    if (!pass(0, p.illumination)) return false;
    ComputeReflectance(p);
    if (!pass(1, p.detail)) return false;
    WriteRetinexOutput(p, out, gamma);
    return true;
}

// The log plane is its own guide, and both passes use the same radius and epsilon, so the stage
// number is ignored.
template <class T>
bool RetinexGuided(RetinexPlanes& p, const CRGImgBufExternConst<T>& in, CRGImgBufExtern<T>& out, uint32_t radius,
                   double epsilon, double gamma)
{
    return RetinexTwoPass(p, in, out, gamma, [&](int, CRGImgBuf<double>& dst) {
        return GuidedFilterPlaneDouble(&p.error, p.logImage, p.logImage, dst, radius, epsilon);
    });
}

// The first pass uses s1 and r1, the second s2 and r2. Both read logImage, whose contents
// RetinexTwoPass changes between them.
template <class T>
bool RetinexBilateral(RetinexPlanes& p, const CRGImgBufExternConst<T>& in, CRGImgBufExtern<T>& out, double s1,
                      double r1, double s2, double r2, double gamma)
{
    return RetinexTwoPass(p, in, out, gamma, [&](int stage, CRGImgBuf<double>& dst) {
        const CRGImgBufExternConst<double> view(p.logImage.width, p.logImage.height, 1, p.logImage.stride,
                                                p.logImage.ConstPixels());
        p.error = BilateralGridFilter(view, view, dst, stage ? s2 : s1, stage ? r2 : r1, 1.0, 1.0, stage == 0,
                                      false, 0);
        return p.error == 0;
    });
}

// The meaning of p1 to p5 depends on the method: gain, k, offset and alpha for 0; radius, epsilon
// and, in p5, gamma for 1; s1, r1, s2, r2 and gamma for the rest.
template <class T>
uint32_t RunRetinex(const void* in, uint32_t width, uint32_t height, uint32_t inStride, void* out,
                    uint32_t outStride, uint32_t method, double p1, double p2, double p3, double p4, double p5)
{
    CRGImgBufExternConst<T> iv(width, height, 1, inStride, static_cast<const T*>(in));
    CRGImgBufExtern<T> ov(width, height, 1, outStride, static_cast<T*>(out));
    if (method == 0) return RetinexGaussian(iv, ov, p1, p2, p3, p4);
    // Parameters that are not numbers would only spread NaN through the planes.
    if (std::isnan(p1) || std::isnan(p2) || std::isnan(p5) || (method >= 2 && (std::isnan(p3) || std::isnan(p4))))
        return kRgBadParameter;
    RetinexPlanes planes;
    if (method == 1) {
        // Converting a double outside the range of uint32_t is undefined, so it is limited first:
        // 3.7 becomes 3, -2 becomes 0 and 5e9 becomes 4294967295.
        const uint32_t radius = p1 > 0 ? (p1 < 4294967295.0 ? static_cast<uint32_t>(p1) : 4294967295u) : 0;
        RetinexGuided(planes, iv, ov, radius, p2, p5);
    } else {
        RetinexBilateral(planes, iv, ov, p1, p2, p3, p4, p5);
    }
    return planes.error;
}

}  // namespace

}  // namespace Rastergem

using namespace Rastergem;

// Bits 0x600 of flags choose the sample type, with bytes as the default. The unnamed 64-bit
// argument is ignored.
RG_EXPORT RGBOOL RG_CALL _rg6_RetinexImage(const void* in, uint32_t width, uint32_t height, uint32_t inRowStride,
                                           void* out, uint32_t outRowStride, uint32_t method, double p1, double p2,
                                           double p3, double p4, double p5, uint64_t, uint32_t flags)
{
    return RunExportBool("rg6_RetinexImage", [&](Frame& f) {
        switch (flags & 0x600) {
        case 0x200: f.code = kRgBadParameter; break;  // 16-bit images are not supported
        case 0x400:
            f.code = RunRetinex<double>(in, width, height, inRowStride, out, outRowStride, method, p1, p2, p3, p4, p5);
            break;
        case 0x600:
            f.code = RunRetinex<float>(in, width, height, inRowStride, out, outRowStride, method, p1, p2, p3, p4, p5);
            break;
        default:
            f.code = RunRetinex<uint8_t>(in, width, height, inRowStride, out, outRowStride, method, p1, p2, p3, p4, p5);
            break;
        }
    });
}
