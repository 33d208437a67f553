// The per-pixel colour converters: one three-channel colour in, one out per
// call. Ranges: RGB bytes 0..255 / words 0..65535; XYZ with white Y = 1;
// Lab/Luv L 0..100; LCH hue in radians; HSL/HSV hue in degrees; YCC Y 0..255
// with Cb, Cr centred on 128. Converters hold only read-only values, so one
// object serves every band of an image at once.
#pragma once

#include <cmath>
#include <type_traits>
#include <utility>
#include <cstdint>
#include <vector>

#include "colour/convert_kernels.h"
#include "colour/cube_root.h"

namespace Rastergem::CRGColorConversion {

template <class Tin, class Tout>
class CRGColorConverterT {
public:
    using In = Tin;
    using Out = Tout;
    virtual void Convert(Tin c0, Tin c1, Tin c2, Tout* out0, Tout* out1, Tout* out2) const = 0;

protected:
    ~CRGColorConverterT() = default;  // never deleted through the base
};

// Block forms (see convert_kernels.h): a step may read interleaved samples into
// three planes (Head), work on the planes in place (Mid) or write the planes out
// as interleaved samples (Tail); each returns false, before writing anything, when
// it has no vector form here. Planes hold doubles: a step's float or integer side
// is its samples widened. A step without a vector kernel runs its own code per
// plane value, so that its neighbours in a chain still go by vectors.
template <class Conv>
inline void EachPlaneValue(const Conv& conv, double* p0, double* p1, double* p2, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) conv.Conv::Convert(p0[i], p1[i], p2[i], &p0[i], &p1[i], &p2[i]);
}

template <class C>
concept HasHead = requires(const C& c, const ColourRowKernels& k, const typename C::In* s, uint32_t u, double* p) {
    c.Head(k, s, u, u, p, p, p);
};
template <class C>
concept HasMid = requires(const C& c, const ColourRowKernels& k, uint32_t u, double* p) { c.Mid(k, p, p, p, u); };
template <class C>
concept HasTail = requires(const C& c, const ColourRowKernels& k, uint32_t u, double* p, typename C::Out* d) {
    c.Tail(k, p, p, p, u, d, u);
};
template <class C>
concept HasFull = requires(const C& c, const ColourRowKernels& k, const typename C::In* s, uint32_t u, double* p,
                           typename C::Out* d) { c.Full(k, s, u, u, p, p, p, d, u); };
// A first step that also writes its values as interleaved floats itself.
template <class C>
concept HasFloatHead = requires(const C& c, const ColourRowKernels& k, const typename C::In* s, uint32_t u, float* d) {
    c.FloatHead(k, s, u, u, d, u);
};
// A last step that also reads interleaved floats itself, widening them on the way.
template <class C>
concept HasFloatTail = requires(const C& c, const ColourRowKernels& k, const float* s, uint32_t u, typename C::Out* d) {
    c.FloatTail(k, s, u, u, d, u);
};

// Transfer curves of the RGB/XYZ converters; other values behave as None.
enum CompandingMode : uint32_t { kCompandNone = 0, kCompandSRGB = 1, kCompandLStar = 2, kCompandGamma = 3 };
// Unknown modes count as none.
inline bool HasNoCurve(uint32_t mode) { return mode != kCompandSRGB && mode != kCompandLStar && mode != kCompandGamma; }

extern const double DefaultWhitePoint[3];
extern const double DefaultRGBToXYZMatrix[9];
extern const double DefaultXYZToRGBMatrix[9];

constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

namespace detail {
// Each curve keeps the channel's sign.
template <class F>
inline void Signed3(double* v, F f)
{
    for (int i = 0; i < 3; ++i) v[i] = v[i] < 0 ? -f(-v[i]) : f(v[i]);
}
}  // namespace detail

inline void SRGBDecode(double* v)
{
    detail::Signed3(v, [](double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); });
}
inline void SRGBEncode(double* v)
{
    detail::Signed3(v, [](double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; });
}
inline void LStarDecode(double* v)
{
    detail::Signed3(v, [](double x) {
        return x <= 0.08 ? x * 2700.0 / 24389.0 : (((x * 1e6 + 480000.0) * x + 76800.0) * x + 4096.0) / 1560896.0;
    });
}
inline void LStarEncode(double* v)
{
    detail::Signed3(v,
                    [](double x) { return x <= kEpsilon ? x * 24389.0 / 2700.0 : 1.16 * CubeRoot<false>(x) - 0.16; });
}
inline void GammaDecode(double* v, double gamma)
{
    if (gamma <= 0) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    detail::Signed3(v, [gamma](double x) { return std::pow(x, gamma); });
}
inline void GammaEncode(double* v, double gamma)
{
    if (gamma <= 0) {
        v[0] = v[1] = v[2] = 0;
        return;
    }
    detail::Signed3(v, [gamma](double x) { return std::pow(x, 1 / gamma); });
}

inline double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

class Conv_RGB_dbl_To_XYZ_dbl final : public CRGColorConverterT<double, double> {
public:
    Conv_RGB_dbl_To_XYZ_dbl(const double* matrix, uint32_t mode, double gamma, double scale = 1.0)
        : m_(matrix ? matrix : DefaultRGBToXYZMatrix), mode_(mode), gamma_(gamma), scale_(scale) {}
    void Convert(double r, double g, double b, double* x, double* y, double* z) const override
    {
        double v[3] = {r / scale_, g / scale_, b / scale_};
        Decode(v);
        FromLinear(v, x, y, z);
    }
    void Decode(double* v) const
    {
        switch (mode_) {
        case kCompandSRGB: SRGBDecode(v); break;
        case kCompandLStar: LStarDecode(v); break;
        case kCompandGamma: GammaDecode(v, gamma_); break;
        default: break;
        }
    }
    void FromLinear(const double* v, double* x, double* y, double* z) const
    {
        *x = Clamp01(m_[0] * v[0] + m_[1] * v[1] + m_[2] * v[2]);
        *y = Clamp01(m_[3] * v[0] + m_[4] * v[1] + m_[5] * v[2]);
        *z = Clamp01(m_[6] * v[0] + m_[7] * v[1] + m_[8] * v[2]);
    }
    const double* Matrix() const { return m_; }

private:
    const double* m_;
    uint32_t mode_;
    double gamma_;
    double scale_;
};

// Integer samples have few values: each channel's decoded value comes from a
// table built with the double converter's own curve (the same results, once per value).
template <class T, int Scale>
class Conv_RGB_int_To_XYZ_dbl final : public CRGColorConverterT<T, double> {
public:
    Conv_RGB_int_To_XYZ_dbl(const double* matrix, uint32_t mode, double gamma)
        : d_(matrix, mode, gamma, Scale), linear_(size_t(Scale) + 1)
    {
        for (size_t i = 0; i <= size_t(Scale); ++i) {
            double v[3] = {double(i) / Scale, 0, 0};
            d_.Decode(v);
            linear_[i] = v[0];
        }
    }
    void Convert(T r, T g, T b, double* x, double* y, double* z) const override
    {
        const double v[3] = {linear_[r], linear_[g], linear_[b]};
        d_.FromLinear(v, x, y, z);
    }
    bool Head(const ColourRowKernels& k, const T* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2) const
    {
        if constexpr (sizeof(T) == 1) k.xyzFromBytes(s, ic, n, linear_.data(), d_.Matrix(), p0, p1, p2);
        else k.xyzFromWords(s, ic, n, linear_.data(), d_.Matrix(), p0, p1, p2);
        return true;
    }

private:
    Conv_RGB_dbl_To_XYZ_dbl d_;
    std::vector<double> linear_;
};
using Conv_RGB_u8_To_XYZ_dbl = Conv_RGB_int_To_XYZ_dbl<uint8_t, 255>;
using Conv_RGB_u16_To_XYZ_dbl = Conv_RGB_int_To_XYZ_dbl<uint16_t, 65535>;

class Conv_XYZ_dbl_To_RGB_dbl final : public CRGColorConverterT<double, double> {
public:
    Conv_XYZ_dbl_To_RGB_dbl(const double* matrix, uint32_t mode, double gamma, double scale = 1.0)
        : m_(matrix ? matrix : DefaultXYZToRGBMatrix), mode_(mode), gamma_(gamma), scale_(scale) {}
    void Convert(double x, double y, double z, double* r, double* g, double* b) const override
    {
        double v[3];
        Linear(x, y, z, v);
        Encode(v);
        *r = Clamp01(v[0]) * scale_;
        *g = Clamp01(v[1]) * scale_;
        *b = Clamp01(v[2]) * scale_;
    }
    void Linear(double x, double y, double z, double* v) const
    {
        v[0] = m_[0] * x + m_[1] * y + m_[2] * z;
        v[1] = m_[3] * x + m_[4] * y + m_[5] * z;
        v[2] = m_[6] * x + m_[7] * y + m_[8] * z;
    }
    void Encode(double* v) const
    {
        switch (mode_) {
        case kCompandSRGB: SRGBEncode(v); break;
        case kCompandLStar: LStarEncode(v); break;
        case kCompandGamma: GammaEncode(v, gamma_); break;
        default: break;
        }
    }
    uint32_t Mode() const { return mode_; }
    const double* Matrix() const { return m_; }

private:
    const double* m_;
    uint32_t mode_;
    double gamma_;
    double scale_;
};

// The byte a linear value encodes to, trunc(clamp(curve(v), 0, 1) x 255), without
// the curve: the curves and the truncation are monotone, so byte k begins at a
// threshold found once by bisection over the doubles with the curve itself, and a
// value's byte is the number of thresholds at or below it (the same bytes as the
// curve gives). Built once for the fixed monotone curves (none, sRGB).
class EncodedByteTable {
public:
    static const EncodedByteTable* For(uint32_t mode);
    uint8_t Byte(double v) const
    {
        if (!(v > 0)) return 0;  // negative and NaN samples clamp to 0
        const double scaled = v * kBuckets;
        uint32_t k = start_[scaled >= kBuckets ? kBuckets : static_cast<uint32_t>(scaled)];
        if (oneStep_) return static_cast<uint8_t>(k + (v >= threshold_[k + 1]));
        while (k < 255 && v >= threshold_[k + 1]) ++k;
        return static_cast<uint8_t>(k);
    }
    // The curve's own byte, the reference the thresholds come from.
    static uint8_t Reference(const Conv_XYZ_dbl_To_RGB_dbl& curve, double v);
    double Threshold(uint32_t k) const { return threshold_[k & 255]; }
    // The vector kernels' view, buckets by the bit pattern: 2^7 to an octave from
    // 2^-12 up to 1, values below in the first, 1 and above in the last. Each holds
    // (its first byte, the threshold of the next), as doubles, so that a lane reads
    // one pair and a value's byte is first + (v >= next); null when some bucket
    // spans more than one step, or the first (which also takes negative and NaN
    // samples) does not begin at 0 below a positive threshold.
    const double* OctavePairs() const { return octaveOk_ ? &pairs_[0][0] : nullptr; }

    static constexpr uint32_t kBuckets = 16384;
    static constexpr uint32_t kOctaveBits = 7, kOctaveBuckets = (12u << kOctaveBits) + 1;
    static constexpr uint64_t kOctaveBase = 0x3F30000000000000ull >> (52 - kOctaveBits);  // 2^-12

private:
    explicit EncodedByteTable(uint32_t mode);
    double threshold_[257];         // threshold_[k]: the smallest value giving byte k or more (k >= 1); [256] NaN
    uint8_t start_[kBuckets + 1];   // the byte at each bucket's lower edge (the last bucket: 1 and above)
    bool oneStep_ = false;          // no bucket holds two thresholds: one comparison finishes the byte
    alignas(16) double pairs_[kOctaveBuckets][2];
    bool octaveOk_ = false;
};

// Truncates toward zero, no rounding.
template <class T, int Scale>
class Conv_XYZ_dbl_To_RGB_int final : public CRGColorConverterT<double, T> {
public:
    Conv_XYZ_dbl_To_RGB_int(const double* matrix, uint32_t mode, double gamma)
        : d_(matrix, mode, gamma, Scale), bytes_(Scale == 255 ? EncodedByteTable::For(mode) : nullptr) {}
    void Convert(double x, double y, double z, T* r, T* g, T* b) const override
    {
        if (bytes_) {
            double v[3];
            d_.Linear(x, y, z, v);
            *r = bytes_->Byte(v[0]);
            *g = bytes_->Byte(v[1]);
            *b = bytes_->Byte(v[2]);
            return;
        }
        double v[3];
        d_.Convert(x, y, z, &v[0], &v[1], &v[2]);
        *r = static_cast<T>(v[0]);
        *g = static_cast<T>(v[1]);
        *b = static_cast<T>(v[2]);
    }
    bool Tail(const ColourRowKernels& k, const double* p0, const double* p1, const double* p2, uint32_t n, T* d,
              uint32_t oc) const
    {
        if constexpr (sizeof(T) != 1) {
            return false;
        } else {
            if (!bytes_) return false;
            if (HasNoCurve(d_.Mode())) {
                k.xyzToLinearBytes(p0, p1, p2, n, d_.Matrix(), d, oc);
                return true;
            }
            const double* pairs = bytes_->OctavePairs();
            if (!pairs) return false;
            k.xyzToBytes(p0, p1, p2, n, d_.Matrix(), pairs, d, oc);
            return true;
        }
    }

private:
    Conv_XYZ_dbl_To_RGB_dbl d_;
    const EncodedByteTable* bytes_;
};
using Conv_XYZ_dbl_To_RGB_u8 = Conv_XYZ_dbl_To_RGB_int<uint8_t, 255>;
using Conv_XYZ_dbl_To_RGB_u16 = Conv_XYZ_dbl_To_RGB_int<uint16_t, 65535>;

class Conv_XYZ_dbl_To_Lab_dbl final : public CRGColorConverterT<double, double> {
public:
    explicit Conv_XYZ_dbl_To_Lab_dbl(const double* white) : w_(white ? white : DefaultWhitePoint) {}
    static double F(double t) { return t > kEpsilon ? CubeRoot<false>(t) : (kKappa * t + 16) / 116; }
    void Convert(double x, double y, double z, double* l, double* a, double* b) const override
    {
        const double fx = F(x / w_[0]), fy = F(y / w_[1]), fz = F(z / w_[2]);
        *l = 116 * fy - 16;
        *a = 500 * (fx - fy);
        *b = 200 * (fy - fz);
    }

    bool Mid(const ColourRowKernels& k, double* p0, double* p1, double* p2, uint32_t n) const
    {
        k.xyzToLab(p0, p1, p2, n, w_);
        return true;
    }
private:
    const double* w_;
};

class Conv_Lab_dbl_To_XYZ_dbl final : public CRGColorConverterT<double, double> {
public:
    explicit Conv_Lab_dbl_To_XYZ_dbl(const double* white) : w_(white ? white : DefaultWhitePoint) {}
    void Convert(double l, double a, double b, double* x, double* y, double* z) const override
    {
        const double fy = (l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
        const double fx3 = fx * fx * fx, fz3 = fz * fz * fz;
        *x = (fx3 > kEpsilon ? fx3 : (116 * fx - 16) / kKappa) * w_[0];
        *y = (l > 8 ? fy * fy * fy : l / kKappa) * w_[1];
        *z = (fz3 > kEpsilon ? fz3 : (116 * fz - 16) / kKappa) * w_[2];
    }

    bool Mid(const ColourRowKernels& k, double* p0, double* p1, double* p2, uint32_t n) const
    {
        k.labToXyz(p0, p1, p2, n, w_);
        return true;
    }
private:
    const double* w_;
};

class Conv_XYZ_dbl_To_Luv_dbl final : public CRGColorConverterT<double, double> {
public:
    explicit Conv_XYZ_dbl_To_Luv_dbl(const double* white) : w_(white ? white : DefaultWhitePoint)
    {
        const double d = w_[0] + 15 * w_[1] + 3 * w_[2];
        un_ = 4 * w_[0] / d;
        vn_ = 9 * w_[1] / d;
    }
    void Convert(double x, double y, double z, double* l, double* u, double* v) const override
    {
        const double d = x + 15 * y + 3 * z;
        double up = 0, vp = 0;
        if (d > 0) {
            up = 4 * x / d;
            vp = 9 * y / d;
        }
        const double t = y / w_[1];
        const double L =
            t >= kEpsilon ? 116 * CubeRoot<false>(t) - 16 : 116 * (7.787037037037037 * t + 4.0 / 29.0) - 16;
        *l = L;
        *u = 13 * L * (up - un_);
        *v = 13 * L * (vp - vn_);
    }

    bool Mid(const ColourRowKernels& k, double* p0, double* p1, double* p2, uint32_t n) const
    {
        k.xyzToLuv(p0, p1, p2, n, w_, un_, vn_);
        return true;
    }
private:
    const double* w_;
    double un_, vn_;
};

class Conv_Luv_dbl_To_XYZ_dbl final : public CRGColorConverterT<double, double> {
public:
    explicit Conv_Luv_dbl_To_XYZ_dbl(const double* white) : w_(white ? white : DefaultWhitePoint)
    {
        const double d = w_[0] + 15 * w_[1] + 3 * w_[2];
        un_ = 4 * w_[0] / d;
        vn_ = 9 * w_[1] / d;
    }
    void Convert(double l, double u, double v, double* x, double* y, double* z) const override
    {
        const double fy = (l + 16) / 116;
        const double Y = (fy >= 6.0 / 29.0 ? fy * fy * fy : (fy - 4.0 / 29.0) * (108.0 / 841.0)) * w_[1];
        const double up = (l != 0 ? u / l : u) / 13 + un_, vp = (l != 0 ? v / l : v) / 13 + vn_;
        *y = Y;
        *x = Y * 9 * up / (4 * vp);
        *z = Y * ((3 - 0.75 * up) / vp - 5);
    }

    bool Mid(const ColourRowKernels& k, double* p0, double* p1, double* p2, uint32_t n) const
    {
        k.luvToXyz(p0, p1, p2, n, w_, un_, vn_);
        return true;
    }
private:
    const double* w_;
    double un_, vn_;
};

class Conv_Lab_dbl_To_LCH_dbl final : public CRGColorConverterT<double, double> {
public:
    void Convert(double l, double a, double b, double* L, double* c, double* h) const override
    {
        *L = l;
        *c = std::sqrt(a * a + b * b);
        *h = std::atan2(b, a);
    }
    bool Mid(const ColourRowKernels&, double* p0, double* p1, double* p2, uint32_t n) const
    {
        EachPlaneValue(*this, p0, p1, p2, n);
        return true;
    }
};
using Conv_Luv_dbl_To_LCH_dbl = Conv_Lab_dbl_To_LCH_dbl;

class Conv_LCH_dbl_To_Lab_dbl final : public CRGColorConverterT<double, double> {
public:
    void Convert(double l, double c, double h, double* L, double* a, double* b) const override
    {
        *L = l;
        *a = c * std::cos(h);
        *b = c * std::sin(h);
    }
    bool Mid(const ColourRowKernels&, double* p0, double* p1, double* p2, uint32_t n) const
    {
        EachPlaneValue(*this, p0, p1, p2, n);
        return true;
    }
};
using Conv_LCH_dbl_To_Luv_dbl = Conv_LCH_dbl_To_Lab_dbl;

// i / 255 for every byte, the same doubles as the division.
extern const double kUnitFractions[256];

// The HSL and HSV arithmetic picks its case by index instead of by branch: every
// case is computed with the same operations as the branches did and the right one
// kept, so the values are unchanged while the cases' random order costs nothing.

// The sector offsets of the hue when red, green or blue is the largest.
inline constexpr double kHueOffsets[3] = {0.0, 2.0, 4.0};

// HSL of fractions 0..1: H in degrees (-1 achromatic), S and L 0..1.
inline void UnitToHSL(double r, double g, double b, double* h, double* s, double* l)
{
    const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const double L = (mx + mn) / 2, d = mx - mn;
    const double dens[2] = {mx + mn, 2 - mx - mn};
    const double den = dens[L > 0.5];
    const double nums[3] = {g - b, b - r, r - g};
    const int which = int(r != mx) + (int(r != mx) & int(g != mx));  // red, green or blue the largest
    double H = (kHueOffsets[which] + nums[which] / d) * 60;
    H += 360.0 * double(H < 0);
    const int grey = mx == mn;
    const double sat[2] = {d / den, 0.0}, hue[2] = {H, -1.0};
    *l = L;
    *s = sat[grey];
    *h = hue[grey];
}

// HSL arithmetic on 0..255 doubles.
inline void RGB255ToHSL(double R, double G, double B, double* h, double* s, double* l)
{
    UnitToHSL(R / 255, G / 255, B / 255, h, s, l);
}

inline void HSLToRGB255(double h, double s, double l, double* r, double* g, double* b)
{
    if (h < 0) {
        *r = *g = *b = l * 255;
        return;
    }
    const double v = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    if (v <= 0) {
        *r = *g = *b = 0;
        return;
    }
    const double m = 2 * l - v, sv = (v - m) / v, h6 = h / 360 * 6;
    const int sextant = static_cast<int>(h6);
    const double vsf = v * sv * (h6 - sextant);
    const double c[4] = {v, m, m + vsf, v - vsf};  // v, m, rising, falling
    // Which of the four each channel takes, per sextant (out of range: the first).
    static constexpr uint8_t kPick[6][3] = {{0, 2, 1}, {3, 0, 1}, {1, 0, 2}, {1, 3, 0}, {2, 1, 0}, {0, 1, 3}};
    const uint8_t* pick = kPick[static_cast<unsigned>(sextant) <= 5 ? sextant : 0];
    auto clamp = [](double x) { x *= 255; return x < 0 ? 0 : (x > 255 ? 255 : x); };
    *r = clamp(c[pick[0]]);
    *g = clamp(c[pick[1]]);
    *b = clamp(c[pick[2]]);
}

// The byte outputs add 0.05 (not 0.5) before clamping and truncating.
inline uint8_t ByteFrom(double v)
{
    v += 0.05;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

class Conv_RGB_byte_To_HSL_dbl final : public CRGColorConverterT<uint8_t, double> {
public:
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* h, double* s, double* l) const override
    {
        UnitToHSL(kUnitFractions[r], kUnitFractions[g], kUnitFractions[b], h, s, l);
    }
    bool Head(const ColourRowKernels& k, const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1,
              double* p2) const
    {
        k.hslFromBytes(s, ic, n, p0, p1, p2);
        return true;
    }
    bool FloatHead(const ColourRowKernels& k, const uint8_t* s, uint32_t ic, uint32_t n, float* d, uint32_t oc) const
    {
        k.hslBytesToFloats(s, ic, n, d, oc);
        return true;
    }
};

class Conv_HSL_dbl_To_RGB_byte final : public CRGColorConverterT<double, uint8_t> {
public:
    void Convert(double h, double s, double l, uint8_t* r, uint8_t* g, uint8_t* b) const override
    {
        double v[3];
        HSLToRGB255(h, s, l, &v[0], &v[1], &v[2]);
        *r = ByteFrom(v[0]);
        *g = ByteFrom(v[1]);
        *b = ByteFrom(v[2]);
    }
    bool Tail(const ColourRowKernels& k, const double* p0, const double* p1, const double* p2, uint32_t n,
              uint8_t* d, uint32_t oc) const
    {
        k.hslToBytes(p0, p1, p2, n, d, oc);
        return true;
    }
    bool FloatTail(const ColourRowKernels& k, const float* s, uint32_t ic, uint32_t n, uint8_t* d, uint32_t oc) const
    {
        k.hslFloatsToBytes(s, ic, n, d, oc);
        return true;
    }
};

// YCC of the JPEG equations, unclamped.
class Conv_RGB_u8_To_YCC_dbl final : public CRGColorConverterT<uint8_t, double> {
public:
    static void Compute(double R, double G, double B, double& y, double& cb, double& cr)
    {
        y = 0.299 * R + 0.587 * G + 0.114 * B;
        cb = 0.5 * B - (0.3313 * G + 0.1687 * R) + 128;
        cr = 0.5 * R - 0.4187 * G - 0.0813 * B + 128;
    }
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* y, double* cb, double* cr) const override
    {
        Compute(r, g, b, *y, *cb, *cr);
    }
    bool Head(const ColourRowKernels& k, const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1,
              double* p2) const
    {
        k.yccFromBytes(s, ic, n, p0, p1, p2);
        return true;
    }
};

class Conv_RGB_u8_To_YCC_flt final : public CRGColorConverterT<uint8_t, float> {
public:
    void Convert(uint8_t r, uint8_t g, uint8_t b, float* y, float* cb, float* cr) const override
    {
        double v[3];
        Conv_RGB_u8_To_YCC_dbl::Compute(r, g, b, v[0], v[1], v[2]);
        *y = static_cast<float>(v[0]);
        *cb = static_cast<float>(v[1]);
        *cr = static_cast<float>(v[2]);
    }
    bool Head(const ColourRowKernels& k, const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1,
              double* p2) const
    {
        k.yccFromBytes(s, ic, n, p0, p1, p2);
        return true;
    }
};

inline uint8_t ClampTruncByte(double v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

template <class T>
class Conv_YCC_To_RGB_u8 final : public CRGColorConverterT<T, uint8_t> {
public:
    void Convert(T y, T cb, T cr, uint8_t* r, uint8_t* g, uint8_t* b) const override
    {
        const double Y = y, Cb = static_cast<double>(cb) - 128, Cr = static_cast<double>(cr) - 128;
        *r = ClampTruncByte(Y + 1.402 * Cr);
        *g = ClampTruncByte(Y - 0.34414 * Cb - 0.71414 * Cr);
        *b = ClampTruncByte(Y + 1.772 * Cb);
    }
    // The planes hold the samples widened, which is where the arithmetic starts.
    bool Tail(const ColourRowKernels& k, const double* p0, const double* p1, const double* p2, uint32_t n,
              uint8_t* d, uint32_t oc) const
    {
        k.yccToBytes(p0, p1, p2, n, d, oc);
        return true;
    }
};
using Conv_YCC_dbl_To_RGB_u8 = Conv_YCC_To_RGB_u8<double>;
using Conv_YCC_flt_To_RGB_u8 = Conv_YCC_To_RGB_u8<float>;

// ---- Chains and scalers of the whole-image conversion ----

class Conv_Flt_to_dbl;
class Conv_Dbl_to_flt;

// Chains hold their steps by their own types, so the steps' calls inline.
template <class First, class Second>
class Conv_Chain2 final : public CRGColorConverterT<typename First::In, typename Second::Out> {
    using A = typename First::In;
    using B = typename First::Out;
    using C = typename Second::Out;
    static_assert(std::is_same_v<B, typename Second::In>, "chain steps must meet");

public:
    Conv_Chain2(const First& first, const Second& second) : first_(first), second_(second) {}
    void Convert(A c0, A c1, A c2, C* o0, C* o1, C* o2) const override
    {
        B t[3];
        first_.First::Convert(c0, c1, c2, &t[0], &t[1], &t[2]);
        second_.Second::Convert(t[0], t[1], t[2], o0, o1, o2);
    }
    bool Head(const ColourRowKernels& k, const A* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2) const
        requires(HasHead<First> && HasMid<Second>)
    {
        return first_.Head(k, s, ic, n, p0, p1, p2) && second_.Mid(k, p0, p1, p2, n);
    }
    bool Mid(const ColourRowKernels& k, double* p0, double* p1, double* p2, uint32_t n) const
        requires(HasMid<First> && HasMid<Second>)
    {
        return first_.Mid(k, p0, p1, p2, n) && second_.Mid(k, p0, p1, p2, n);
    }
    bool Tail(const ColourRowKernels& k, double* p0, double* p1, double* p2, uint32_t n, C* d, uint32_t oc) const
        requires(HasMid<First> && HasTail<Second>)
    {
        return first_.Mid(k, p0, p1, p2, n) && second_.Tail(k, p0, p1, p2, n, d, oc);
    }
    bool Full(const ColourRowKernels& k, const A* s, uint32_t ic, uint32_t n, double* p0, double* p1, double* p2,
              C* d, uint32_t oc) const
        requires(HasHead<First> && HasTail<Second>)
    {
        return first_.Head(k, s, ic, n, p0, p1, p2) && second_.Tail(k, p0, p1, p2, n, d, oc);
    }
    // Floats widened into a last step that reads them itself: no planes between.
    bool Full(const ColourRowKernels& k, const A* s, uint32_t ic, uint32_t n, double*, double*, double*, C* d,
              uint32_t oc) const
        requires(std::is_same_v<First, Conv_Flt_to_dbl> && HasFloatTail<Second>)
    {
        return second_.FloatTail(k, s, ic, n, d, oc);
    }
    // A first step that narrows its values to floats itself: no planes between.
    bool Full(const ColourRowKernels& k, const A* s, uint32_t ic, uint32_t n, double*, double*, double*, C* d,
              uint32_t oc) const
        requires(std::is_same_v<Second, Conv_Dbl_to_flt> && HasFloatHead<First>)
    {
        return first_.FloatHead(k, s, ic, n, d, oc);
    }

private:
    const First& first_;
    const Second& second_;
};

class Conv_Scale_u16_to_dbl final : public CRGColorConverterT<uint16_t, double> {
public:
    Conv_Scale_u16_to_dbl(double f0, double f1, double f2) : f_{f0, f1, f2} {}
    void Convert(uint16_t a, uint16_t b, uint16_t c, double* o0, double* o1, double* o2) const override
    {
        *o0 = a * f_[0];
        *o1 = b * f_[1];
        *o2 = c * f_[2];
    }
    bool Head(const ColourRowKernels&, const uint16_t* s, uint32_t ic, uint32_t n, double* p0, double* p1,
              double* p2) const
    {
        for (uint32_t i = 0; i < n; ++i, s += ic) {
            p0[i] = s[0] * f_[0];
            p1[i] = s[1] * f_[1];
            p2[i] = s[2] * f_[2];
        }
        return true;
    }

private:
    double f_[3];
};

class Conv_Scale_dbl_to_u16 final : public CRGColorConverterT<double, uint16_t> {
public:
    Conv_Scale_dbl_to_u16(double f0, double f1, double f2) : f_{f0, f1, f2} {}
    static uint16_t Word(double v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }
    void Convert(double a, double b, double c, uint16_t* o0, uint16_t* o1, uint16_t* o2) const override
    {
        *o0 = Word(a * f_[0]);
        *o1 = Word(b * f_[1]);
        *o2 = Word(c * f_[2]);
    }
    bool Tail(const ColourRowKernels&, const double* p0, const double* p1, const double* p2, uint32_t n,
              uint16_t* d, uint32_t oc) const
    {
        for (uint32_t i = 0; i < n; ++i, d += oc) {
            d[0] = Word(p0[i] * f_[0]);
            d[1] = Word(p1[i] * f_[1]);
            d[2] = Word(p2[i] * f_[2]);
        }
        return true;
    }

private:
    double f_[3];
};

class Conv_Flt_to_dbl final : public CRGColorConverterT<float, double> {
public:
    void Convert(float a, float b, float c, double* o0, double* o1, double* o2) const override
    {
        *o0 = a;
        *o1 = b;
        *o2 = c;
    }
    // Planes of floats widened are already this step's output.
    bool Mid(const ColourRowKernels&, double*, double*, double*, uint32_t) const { return true; }
};

class Conv_Dbl_to_flt final : public CRGColorConverterT<double, float> {
public:
    void Convert(double a, double b, double c, float* o0, float* o1, float* o2) const override
    {
        *o0 = static_cast<float>(a);
        *o1 = static_cast<float>(b);
        *o2 = static_cast<float>(c);
    }
    bool Mid(const ColourRowKernels&, double* p0, double* p1, double* p2, uint32_t n) const
    {
        for (uint32_t i = 0; i < n; ++i) {
            p0[i] = static_cast<float>(p0[i]);
            p1[i] = static_cast<float>(p1[i]);
            p2[i] = static_cast<float>(p2[i]);
        }
        return true;
    }
};

}  // namespace Rastergem::CRGColorConversion
