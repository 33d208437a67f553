// Huelave's colour science: CIE L*a*b* (D65) on the 8-bit scale, integer
// per-mille Y/Cb/Cr on the image's scale, and black-body colours. Pure
// functions; the two Lab converters keep a one-entry cache per thread.
#pragma once
#include <cstdint>

// component 0: L* x 2.56; 1: a* + 128; other: b* + 128 (truncated, not clamped).
int32_t HuelaveRgbToLab(int32_t r, int32_t g, int32_t b, int32_t component);
// component 0: R; 1: G; other: B (rounded, not clamped).
int32_t HuelaveLabToRgb(int32_t l, int32_t a, int32_t b, int32_t component);
// The same without the cache (the cached forms answer from these).
int32_t HuelaveRgbToLabUncached(int32_t r, int32_t g, int32_t b, int32_t component);
int32_t HuelaveLabToRgbUncached(int32_t l, int32_t a, int32_t b, int32_t component);

// Whole rows of interleaved triples, for images: the same values as the
// per-colour converters above, from tables. 8-bit R, G, B to L, a, b:
void HuelaveRgbRowToLab(const uint8_t* rgb, int32_t* lab, int32_t count);
// and L, a, b to R, G, B clamped to 0..255 (inputs of any range).
void HuelaveLabRowToRgb(const int32_t* lab, uint8_t* rgb, int32_t count);
// Tests: the rows without the AVX2 form on a processor that has it.
void HuelaveRowsWithoutAvx2(bool on);

// Y/Cb/Cr with chroma offset 128 x scale (scale 1 for 8-bit, 128 for 16-bit
// images); component 0, 1, 2, any other 0. The four-argument forms read the
// framework's depth mode (render/correction_colour.cpp).
int32_t HuelaveRgbToYccScaled(int32_t r, int32_t g, int32_t b, int32_t component, int32_t scale);
int32_t HuelaveYccToRgbScaled(int32_t y, int32_t cb, int32_t cr, int32_t component, int32_t scale);
int32_t HuelaveRgbToYcc(int32_t r, int32_t g, int32_t b, int32_t component);
int32_t HuelaveYccToRgb(int32_t y, int32_t cb, int32_t cr, int32_t component);

// The CIE 1931 2-degree colour-matching functions, 380..780 nm in 5 nm steps.
constexpr int kHuelaveCmfRows = 81;
extern const double kHuelaveCmf[kHuelaveCmfRows][3];

double HuelaveMaxOfThree(double a, double b, double c);
// Black-body X, Y, Z divided by their maximum; answers that maximum.
double HuelaveTemperatureToXyz(double kelvin, double* x, double* y, double* z);
// Solves r P_red + g P_green + b P_blue = (x, y, z) for the three primaries'
// columns; each result clamped to 0..1.
void HuelaveXyzToRgb(double xr, double yr, double zr, double xg, double yg, double zg, double xb, double yb, double zb,
                     double x, double y, double z, double* r, double* g, double* b);
// R, G, B in 0..255 of a black body; temperatures below 1000 K count as 1000 K. Answers 1.
int32_t HuelaveTemperatureToRgb(int32_t kelvin, int32_t* r, int32_t* g, int32_t* b);
int32_t HuelaveTemperatureRed(int32_t kelvin);
int32_t HuelaveTemperatureGreen(int32_t kelvin);
int32_t HuelaveTemperatureBlue(int32_t kelvin);
