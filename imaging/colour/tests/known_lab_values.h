// Lab and Luv values that every build of the library gives bit for bit (the
// native library, the Windows DLL, scalar and vector paths alike): inputs that
// need no C library curve (XYZ directly, RGB bytes with linear companding), so
// the cube root is the only non-trivial step and it is the library's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace known_lab {

// Sets the length of the three XYZ tables and the width passed to the exports. A pixel added here
// needs its triple in all three, as C++ fills missing initialisers with zeros without an error.
constexpr int kXyzPixels = 8;
// X, Y, Z triples on both sides of the CIE threshold 216/24389 (about 0.008856): in the fourth
// pixel Y = 0.009 is just above it and takes the cube root, X = 1e-6 is far below and takes the
// linear part. The fifth lies beyond white and expects L of about 208.5, so a clamp at 100 would
// fail.
constexpr double kXyz[kXyzPixels * 3] = {
    0.2,  0.3,     0.4,   0.0123, 0.00917, 0.5,     0.9,     0.8,  0.05,  1e-6,    0.009, 0.0089,
    3.5,  7.25,    100,   0.5,    0.5,     0.5,     0.95047, 1.0,  1.08883, 0.6,   0.01,  0.33};
// Hex literals state the exact double, with no decimal rounding: 0x1.9p+6 is 1.5625 x 64 = 100.
constexpr double kXyzLab[kXyzPixels * 3] = {
    0x1.ed3bd8da920bp+5,  -0x1.2a8f1b48548c1p+5, -0x1.2b67b3bceac7ap+3,
    0x1.08f5575357104p+3, 0x1.977dfc0822184p+3,  -0x1.c1c477886eb1dp+6,
    0x1.6ebd4c2fab474p+6, 0x1.ad50368b3eb2cp+4,  0x1.c82b102aed8bep+6,
    0x1.04208a9dc5c52p+3, -0x1.1846d08907fd8p+5, 0x1.48d3128fa3039p+0,
    0x1.a1058d7f10388p+7, -0x1.87354ee721dffp+7, -0x1.01a4b21111594p+9,
    0x1.3046ec5bfabe7p+6, 0x1.b1db78889db77p+2,  0x1.1bebb81fc19aap+2,
    0x1.9p+6,             0x1.41c6733391p-9,     -0x1.30f944b481p-8,
    0x1.1fb9e56bd45bp+3,  0x1.4132c92ed09a8p+8,  -0x1.6d0779b752e31p+6};
// The first column repeats that of kXyzLab, since L depends on Y alone in both spaces.
constexpr double kXyzLuv[kXyzPixels * 3] = {
    0x1.ed3bd8da920bp+5,  -0x1.8f1ffcdbe7d21p+5, -0x1.12d2755819c09p+3,
    0x1.08f5575357104p+3, -0x1.215dcd13f279bp+4, -0x1.683895fdbc546p+5,
    0x1.6ebd4c2fab474p+6, 0x1.73fb5b5a1f41bp+6,  0x1.8d8864cf29ca3p+6,
    0x1.04208a9dc5c52p+3, -0x1.4e7860ddd4ef2p+4, 0x1.b8ba8a732da0bp+1,
    0x1.a1058d7f10388p+7, -0x1.bc37e1dc0cb92p+8, -0x1.a43c993050bfdp+9,
    0x1.3046ec5bfabe7p+6, 0x1.917999ee0137ep+3,  0x1.521802e3daf12p+2,
    0x1.9p+6,             0x1.2018ac67c9cp-11,   -0x1.f67a6da0d95p-8,
    0x1.1fb9e56bd45bp+3,  0x1.14338a1e6d674p+7,  -0x1.85956ebc60b51p+5};

constexpr int kRgbPixels = 6;
constexpr uint8_t kRgb[kRgbPixels * 3] = {255, 255, 255, 255, 0, 0, 0, 128, 255, 12, 200, 77, 90, 90, 90, 200, 150, 30};
// Grey 90 enters as 90 / 255 = 0.353 with no gamma curve, hence L of about 66. White and grey
// expect a and b well away from zero here.
constexpr double kRgbLab[kRgbPixels * 3] = {
    0x1.9p+6,             0x1.337567e45173ep+1,  0x1.1a6228019a40bp+4,
    0x1.b25578839ad1ap+5, 0x1.4a9ff7889fb2bp+6,  0x1.29a6931edeff9p+6,
    0x1.1b9c6a7c92049p+6, -0x1.4e951bd08971p+4,  -0x1.bcf464e2fd218p+4,
    0x1.4564ac4720596p+6, -0x1.bf6c21a84fc5p+5,  0x1.365cef71d8635p+5,
    0x1.07e8768af9b3p+6,  0x1.b28f9f6bf09e4p+0,  0x1.8f1ead09c281ep+3,
    0x1.4813c0f2705bbp+6, 0x1.73fc210fbdf91p+1,  0x1.04ebb5c2f44f1p+6};
constexpr double kRgbLuv[kRgbPixels * 3] = {
    0x1.9p+6,             0x1.d6f066cf82deep+3,  0x1.9a689b76ba7fcp+4,
    0x1.b25578839ad1ap+5, 0x1.6e10b24c3057ep+7,  0x1.3f12c2b478c6bp+5,
    0x1.1b9c6a7c92049p+6, -0x1.5c15e51588c6cp+5, -0x1.4979c0d6e4e3fp+5,
    0x1.4564ac4720596p+6, -0x1.c160aae073e33p+5, 0x1.e999909c5a702p+5,
    0x1.07e8768af9b3p+6,  0x1.36b62765a64b6p+3,  0x1.0ec67dcc157a2p+4,
    0x1.4813c0f2705bbp+6, 0x1.238bed8c8f991p+5,  0x1.29678f3041fb9p+6};

// Comparing bits is stricter than ==: 0.0 and -0.0 differ, while a NaN matches an identical NaN.
inline uint64_t Bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

inline void ExpectBits(const char* what, const double* got, const double* want, int count)
{
    // The index counts components, so value 7 is the second component of pixel 2. The streamed
    // doubles are rounded and can look equal when the bits differ.
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(Bits(got[i]), Bits(want[i])) << what << " value " << i << ": " << got[i] << " want " << want[i];
}

// Runs the four conversions (the library's exports, however the caller reaches them)
// over the table's inputs and expects its bits.
template <class XyzFn, class RgbFn>
void ExpectKnownValues(XyzFn xyzToLab, XyzFn xyzToLuv, RgbFn rgbToLab, RgbFn rgbToLuv)
{
    double out[kXyzPixels * 3];
    // ASSERT_TRUE returns from this function on failure, so leftover contents of the shared buffer
    // are never compared.
    ASSERT_TRUE(xyzToLab(kXyz, kXyzPixels, 1, kXyzPixels * 3, out, kXyzPixels * 3, nullptr, 0));
    ExpectBits("XYZ to Lab", out, kXyzLab, kXyzPixels * 3);
    ASSERT_TRUE(xyzToLuv(kXyz, kXyzPixels, 1, kXyzPixels * 3, out, kXyzPixels * 3, nullptr, 0));
    ExpectBits("XYZ to Luv", out, kXyzLuv, kXyzPixels * 3);
    // Fills 18 of the 24 values; the tail still holds Luv results from the call before, so the
    // count must be kRgbPixels * 3.
    ASSERT_TRUE(rgbToLab(kRgb, kRgbPixels, 1, kRgbPixels * 3, out, kRgbPixels * 3, nullptr, nullptr, 0, 0, 0));
    ExpectBits("RGB to Lab", out, kRgbLab, kRgbPixels * 3);
    ASSERT_TRUE(rgbToLuv(kRgb, kRgbPixels, 1, kRgbPixels * 3, out, kRgbPixels * 3, nullptr, nullptr, 0, 0, 0));
    ExpectBits("RGB to Luv", out, kRgbLuv, kRgbPixels * 3);
}

}  // namespace known_lab
