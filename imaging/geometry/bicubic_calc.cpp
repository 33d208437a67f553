// Scalar cubic sampler, the choice of sampler and the free interpolation forms.
#include "geometry/bicubic_calc.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/library.h"

namespace Rastergem {

namespace {
inline double FracOf(float v) { return static_cast<double>(v - std::trunc(v)); }

// The block is row-major: wx weighs the four samples across a row and wy the four row sums. If
// both weight only index 1, the result is b[5].
template <class S>
double BlockSumDouble(const double wx[4], const double wy[4], const S* b)
{
    double v = 0;
    for (int r = 0; r < 4; ++r) {
        const S* s = b + r * 4;
        const double h = ((wx[0] * s[0] + wx[1] * s[1]) + wx[2] * s[2]) + wx[3] * s[3];
        v += wy[r] * h;
    }
    return v;
}

uint8_t ClampByte(double v)
{
    // Written as a negated test so that NaN also gives 0. Both limits are checked before the cast,
    // which is undefined for values out of range.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<uint8_t>(v);
}
}  // namespace

void CRGBiCubicCalc::SetFraction(float fx, float fy)
{
    CubicWeights(FracOf(fx), wx);
    CubicWeights(FracOf(fy), wy);
    for (int i = 0; i < 4; ++i) {
        cx_[i] = wx[i];
        cy_[i] = wy[i];
    }
    // Stored negated because InterpolateFloat subtracts the fourth product; the two signs cancel
    // and must be changed together. The vertical weight keeps its sign.
    cx_[3] = -wx[3];
    for (int i = 0; i < 4; ++i) {
        fx_[i] = static_cast<float>(cx_[i]);
        fy_[i] = static_cast<float>(cy_[i]);
    }
}

float CRGBiCubicCalc::InterpolateFloat(const float* b)
{
    float v = 0;
    float rows[4];
    for (int r = 0; r < 4; ++r) {
        const float* s = b + r * 4;
        // The grouping fixes the order of the float additions, and regrouping can change the last
        // bits of the result.
        rows[r] = ((s[0] * fx_[0] + s[1] * fx_[1]) + s[2] * fx_[2]) - s[3] * fx_[3];
    }
    v = ((fy_[0] * rows[0] + fy_[1] * rows[1]) + fy_[2] * rows[2]) + fy_[3] * rows[3];
    return v;
}

uint8_t CRGBiCubicCalc::InterpolateU8(const uint8_t* b)
{
    float f[16];
    for (int i = 0; i < 16; ++i) f[i] = b[i];
    return ClampByte(static_cast<double>(InterpolateFloat(f)) + 1e-9);
}

uint16_t CRGBiCubicCalc::InterpolateU16(const uint16_t* b)
{
    float f[16];
    for (int i = 0; i < 16; ++i) f[i] = b[i];
    const float v = InterpolateFloat(f);
    if (!(v > 0)) return 0;
    if (v >= 65535.f) return 65535;
    return static_cast<uint16_t>(v);
}

// Uses the double weights directly, so no precision is lost to the float copies.
double CRGBiCubicCalc::InterpolateDouble(const double* b) { return BlockSumDouble(wx, wy, b); }

CRGBiCubicCalcSSE::CRGBiCubicCalcSSE()
{
    // The 16-byte alignment suits SSE loads. A failed allocation leaves a null pointer rather than
    // throwing, so Ok() has to be checked before SetFraction writes through it. The memory holds
    // no weights until then.
    colVec_ = static_cast<float*>(::operator new(4 * sizeof(float), std::align_val_t(16), std::nothrow));
    rowVec_ = static_cast<float*>(::operator new(4 * sizeof(float), std::align_val_t(16), std::nothrow));
}

CRGBiCubicCalcSSE::~CRGBiCubicCalcSSE()
{
    ::operator delete(colVec_, std::align_val_t(16), std::nothrow);
    ::operator delete(rowVec_, std::align_val_t(16), std::nothrow);
}

void CRGBiCubicCalcSSE::SetFraction(float fx, float fy)
{
    CubicWeights(FracOf(fx), wx);
    CubicWeights(FracOf(fy), wy);
    for (int i = 0; i < 4; ++i) {
        colVec_[i] = static_cast<float>(wx[i]);
        rowVec_[i] = static_cast<float>(wy[i]);
    }
}

uint8_t CRGBiCubicCalcSSE::InterpolateU8(const uint8_t* b)
{
    // Under the default rounding mode ties go to the even value, so 2.5 becomes 2.
    const float v = std::nearbyint(geo::SseBlockSumU8(colVec_, rowVec_, b));
    if (!(v > 0)) return 0;
    if (v >= 255.f) return 255;
    return static_cast<uint8_t>(v);
}

uint16_t CRGBiCubicCalcSSE::InterpolateU16(const uint16_t* b)
{
    const float v = std::nearbyint(geo::SseBlockSumU16(colVec_, rowVec_, b));
    if (!(v > 0)) return 0;
    if (v >= 65535.f) return 65535;
    return static_cast<uint16_t>(v);
}

float CRGBiCubicCalcSSE::InterpolateFloat(const float* b) { return geo::SseBlockSumFloat(colVec_, rowVec_, b); }

double CRGBiCubicCalcSSE::InterpolateDouble(const double* b) { return BlockSumDouble(wx, wy, b); }

CRGBiCubicCalcBase* CreateBiCubicCalc()
{
    if (HasSimdFeature(3)) {
        auto* c = new (std::nothrow) CRGBiCubicCalcSSE();
        // If the weight vectors could not be allocated, the result is null; there is no fallback
        // to the scalar class. The caller owns the returned object.
        if (c && !c->Ok()) {
            delete c;
            c = nullptr;
        }
        return c;
    }
    return new (std::nothrow) CRGBiCubicCalc();
}

uint8_t BicubicInterpolateU8(double x, double y, const uint8_t* block)
{
    double wx[4], wy[4];
    CubicWeights(x - std::trunc(x), wx);
    CubicWeights(y - std::trunc(y), wy);
    // The tiny bias keeps a sum that lands just under a whole number, such as 199.9999999995, from
    // being cut to 199.
    return ClampByte(BlockSumDouble(wx, wy, block) + 1e-9);
}

double BicubicInterpolateDouble(double x, double y, const double* block)
{
    double wx[4], wy[4];
    CubicWeights(x - std::trunc(x), wx);
    CubicWeights(y - std::trunc(y), wy);
    return BlockSumDouble(wx, wy, block);
}

}  // namespace Rastergem
