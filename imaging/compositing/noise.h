// Noise engines: classic and improved Perlin volumes with their 2-D slices, the
// grit-noise generator, coloured noise and the gradient mask rows.
#pragma once

#include <cstdint>
#include <vector>

namespace Rastergem {

class CRGPerlinBase {
public:
    virtual ~CRGPerlinBase() = default;
    virtual double Noise(double x, double y, double z) = 0;
    virtual void Initialize() = 0;
    uint32_t error = 0;
};

class CRGPerlinNoise : public CRGPerlinBase {
public:
    CRGPerlinNoise() { Initialize(); }
    // New tables from the calling thread's rand(), in the order one g1, two g2, three g3 per entry.
    void Initialize() override;
    double Noise(double x, double y, double z) override;

    uint32_t p[514];
    double g3[514][3];
    double g2[514][2];
    double g1[514];
    bool initialised = false;
};

class CRGImprovedPerlinNoise : public CRGPerlinBase {
public:
    CRGImprovedPerlinNoise();
    void Initialize() override {}
    double Noise(double x, double y, double z) override;

    uint32_t p[512];
};

// width x height samples, rows packed (the stride argument is not read).
bool GetPerlinNoiseSlice8BitImpl(CRGPerlinBase& noise, uint8_t* out, uint32_t width, uint32_t height, uint32_t stride,
                                 double scale, double z, double x0, double y0, double angle, double cx, double cy);
bool GetPerlinNoiseSliceDoubleImpl(CRGPerlinBase& noise, double* out, uint32_t width, uint32_t height,
                                   uint32_t stride, double scale, double z, double x0, double y0, double angle,
                                   double cx, double cy);

using GritBasisNoise = double (*)(double x, double y);

class CRGGritNoise {
public:
    // Seeds the thread's rand() from the millisecond tick and shuffles the eight basis functions.
    CRGGritNoise();
    bool FillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t octaves,
                   double persistence, double scale);
    double OctaveNoise(double x, double y) const;
    static double InterpolatedNoise(double x, double y, GritBasisNoise f);
    static double SmoothedNoise(double x, double y, GritBasisNoise f);

    uint32_t error = 0;
    double persistence = 0.5;
    int32_t octaves = 3;
    std::vector<GritBasisNoise> basis;
};
// Basis function i (0..7) of the grit noise.
double GritBasis(uint32_t i, double x, double y);

// Fills an 8-bit image (1, 3 or 4 channels) with noise of kind 0..6 tinted by colour
// (byte 0 red): hue and saturation from the colour, brightness from the noise; a
// one-channel image gets the noise value, a fourth byte is left alone.
bool GenerateColoredNoiseImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                              uint32_t stride, uint32_t colour, uint32_t amount, uint32_t kind);

// shape 1 S-curve, 2 sine ease-out, other linear.
void FillGradientMaskRows(uint8_t* rows, uint32_t width, uint32_t height, uint32_t stride, double start, double end,
                          uint32_t shape);

}  // namespace Rastergem
