// The library's cubic-convolution sampler (a = -1) over a 4 x 4 block.
#pragma once

#include <cstdint>

namespace Rastergem {

// Weights of the four taps at offsets -1, 0, +1, +2 for a fraction t in [0, 1).
inline void CubicWeights(double t, double w[4])
{
    w[0] = (t - 1) * t * (1 - t);
    w[1] = 1 - (t + t) * t + t * t * t;
    w[2] = (t + 1 - t * t) * t;
    w[3] = t * t * (t - 1);
}

class CRGBiCubicCalcBase {
public:
    virtual ~CRGBiCubicCalcBase() = default;
    virtual void SetFraction(float fx, float fy) = 0;
    virtual uint8_t InterpolateU8(const uint8_t* block) = 0;
    virtual double InterpolateDouble(const double* block) = 0;
    virtual uint16_t InterpolateU16(const uint16_t* block) = 0;
    virtual float InterpolateFloat(const float* block) = 0;
    // The double weights of the last position (natural signs), for typed engines.
    double wx[4] = {}, wy[4] = {};
};

class CRGBiCubicCalc : public CRGBiCubicCalcBase {
public:
    void SetFraction(float fx, float fy) override;
    uint8_t InterpolateU8(const uint8_t* block) override;
    double InterpolateDouble(const double* block) override;
    uint16_t InterpolateU16(const uint16_t* block) override;
    float InterpolateFloat(const float* block) override;

private:
    // Column weight 3 is kept with its sign inverted and subtracted.
    double cx_[4] = {}, cy_[4] = {};
    float fx_[4] = {}, fy_[4] = {};
};

// SSE3 form; byte and 16-bit blocks must be 16-byte aligned; results are rounded.
class CRGBiCubicCalcSSE : public CRGBiCubicCalcBase {
public:
    CRGBiCubicCalcSSE();
    ~CRGBiCubicCalcSSE() override;
    bool Ok() const { return colVec_ && rowVec_; }
    void SetFraction(float fx, float fy) override;
    uint8_t InterpolateU8(const uint8_t* block) override;
    double InterpolateDouble(const double* block) override;
    uint16_t InterpolateU16(const uint16_t* block) override;
    float InterpolateFloat(const float* block) override;

private:
    float* colVec_ = nullptr;  // four floats, 16-byte aligned
    float* rowVec_ = nullptr;
};

// SSE3 when the feature word has it, else scalar; null when out of memory.
CRGBiCubicCalcBase* CreateBiCubicCalc();

// Free forms in double arithmetic (the byte form adds 1e-9, truncates and clamps).
uint8_t BicubicInterpolateU8(double x, double y, const uint8_t* block);
double BicubicInterpolateDouble(double x, double y, const double* block);

namespace geo {
// Vector sums of the SSE sampler (compiled for SSE3).
float SseBlockSumU8(const float* colVec, const float* rowVec, const uint8_t* block);
float SseBlockSumU16(const float* colVec, const float* rowVec, const uint16_t* block);
float SseBlockSumFloat(const float* colVec, const float* rowVec, const float* block);
}  // namespace geo

}  // namespace Rastergem
