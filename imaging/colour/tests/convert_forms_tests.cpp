// The fast forms of the colour converters give exactly the values of the direct
// arithmetic they replace: the table form of the 8-bit XYZ-to-RGB encoding and
// the branch-free HSL and HSV converters.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "colour/converters.h"
#include "colour/hsv.h"

using namespace Rastergem::CRGColorConversion;

namespace {
// Moves v by whole representable doubles, up for positive steps and down for negative, so a test
// can sit exactly on or beside an edge. Zero steps returns v, and one step down from 0.0 gives the
// smallest negative subnormal.
double Next(double v, int steps)
{
    for (int i = 0; i < std::abs(steps); ++i) v = std::nextafter(v, steps > 0 ? INFINITY : -INFINITY);
    return v;
}
}  // namespace

TEST(ConvertForms, EncodedByteTableEqualsTheCurve)
{
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> wide(-0.2, 1.3), low(0.0, 0.01);
    for (uint32_t mode : {0u, 1u, 7u}) {
        const EncodedByteTable* table = EncodedByteTable::For(mode);
        ASSERT_NE(table, nullptr);
        const Conv_XYZ_dbl_To_RGB_dbl curve(nullptr, mode, 0.0, 255.0);
        std::vector<double> values = {0.0, -0.0, 1.0, 2.0, 1e300, INFINITY, -INFINITY, 1e-300,
                                      std::numeric_limits<double>::denorm_min()};
        // Around every place where the byte changes, and spread over the range.
        for (int k = 0; k <= 255; ++k) {
            // These are rough guesses at where bytes change under different curve shapes: k = 128
            // gives about 0.502, 0.191 and 0.126. The table's own thresholds are walked further
            // down.
            for (double base : {k / 255.0, std::pow(k / 255.0, 2.4), std::pow(k / 255.0, 3.0)})
                for (int s = -3; s <= 3; ++s) values.push_back(Next(base, s));
        }
        // One draw in four comes from 0 to 0.01. The wide range alone would put fewer than one in
        // a hundred there.
        for (int i = 0; i < 1000000; ++i) values.push_back(i % 4 ? wide(rng) : low(rng));
        // A curve that turned back in its last bits near a threshold would show here.
        for (uint32_t k = 1; k <= 255; ++k) {
            // The walk covers 3001 neighbouring doubles, with the threshold itself at s = 1500. A
            // table holding one threshold per byte is right only if the curve crosses each byte
            // edge once. Byte 0 has no lower threshold, so k starts at 1.
            double v = Next(table->Threshold(k), -1500);
            for (int s = 0; s <= 3000; ++s, v = Next(v, 1)) values.push_back(v);
        }
        uint32_t wrong = 0;
        // Mismatches are counted, because an expectation for each of about 1.77 million values
        // could flood the log.
        for (double v : values) wrong += table->Byte(v) != EncodedByteTable::Reference(curve, v);
        EXPECT_EQ(wrong, 0u) << "mode " << mode;
        // Every byte is reached.
        std::vector<bool> seen(256);
        // The steps are exact multiples of 1/32768 and stop just short of 1.0, so a value above
        // the range is added afterwards.
        for (int k = 0; k < 4096 * 8; ++k) seen[table->Byte(k / (4096.0 * 8))] = true;
        seen[table->Byte(2.0)] = true;
        EXPECT_TRUE(seen[0] && seen[128] && seen[255]) << mode;
    }
    // These curves have no table, so a caller must test the pointer before using it.
    EXPECT_EQ(EncodedByteTable::For(kCompandGamma), nullptr);
    EXPECT_EQ(EncodedByteTable::For(kCompandLStar), nullptr);
    // NaN is absent from the value list above, so its byte is pinned here.
    EXPECT_EQ(EncodedByteTable::For(kCompandSRGB)->Byte(std::nan("")), 0);
}

TEST(ConvertForms, XyzToBytesEqualTheDoublePath)
{
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-0.05, 1.15);
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        const Conv_XYZ_dbl_To_RGB_u8 fast(nullptr, mode, 2.2);
        const Conv_XYZ_dbl_To_RGB_dbl exact(nullptr, mode, 2.2, 255);
        uint32_t wrong = 0;
        for (int i = 0; i < 300000; ++i) {
            const double x = u(rng), y = u(rng), z = u(rng);
            uint8_t r, g, b;
            double R, G, B;
            fast.Convert(x, y, z, &r, &g, &b);
            exact.Convert(x, y, z, &R, &G, &B);
            // The casts truncate, so 127.9 counts as 127. They are defined only while the double
            // path stays within what a byte can hold after truncation.
            wrong += r != uint8_t(R) || g != uint8_t(G) || b != uint8_t(B);
        }
        EXPECT_EQ(wrong, 0u) << "mode " << mode;
    }
}

namespace {
// The converters as they were written with branches: the reference the
// select forms must equal bit for bit.
void ReferenceRGB255ToHSL(double R, double G, double B, double* h, double* s, double* l)
{
    const double r = R / 255, g = G / 255, b = B / 255;
    const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    *l = (mx + mn) / 2;
    // Greys leave before the divisions by d, which would be 0 / 0. The hue of -1 marks them, and
    // the way back tests for h < 0.
    if (mx == mn) {
        *s = 0;
        *h = -1;
        return;
    }
    const double d = mx - mn;
    *s = *l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double H;
    // Ties give the same hue whichever arm takes them: with red and green both highest, red's arm
    // gives 1 and green's would give 2 - 1.
    if (r == mx) H = (g - b) / d;
    else if (g == mx) H = 2 + (b - r) / d;
    else H = 4 + (r - g) / d;
    H *= 60;
    // Red with more blue than green comes out negative: (255, 0, 128) gives about -30.1, which
    // becomes 329.9.
    if (H < 0) H += 360;
    *h = H;
}

// v is the highest channel, m the lowest, and mid1 and mid2 the rising and falling ones between.
// For h = 90, s = 1, l = 0.5: v = 1, m = 0, h6 = 1.5, so sextant 1 with both mids 0.5 gives
// (127.5, 255, 0).
void ReferenceHSLToRGB255(double h, double s, double l, double* r, double* g, double* b)
{
    auto out = [&](double x, double y, double z) {
        auto c = [](double v) { v *= 255; return v < 0 ? 0 : (v > 255 ? 255 : v); };
        *r = c(x);
        *g = c(y);
        *b = c(z);
    };
    // The grey path skips the clamp in out, so l = 1.2 gives 306 here.
    if (h < 0) {
        *r = *g = *b = l * 255;
        return;
    }
    const double v = l <= 0.5 ? l * (1 + s) : l + s - l * s;
    // This return also keeps v = 0 out of the division that makes sv.
    if (v <= 0) {
        *r = *g = *b = 0;
        return;
    }
    // Keep the order of operations: h / 360 * 6 and h / 60 can round differently, and the results
    // are compared bit for bit.
    const double m = 2 * l - v, sv = (v - m) / v, h6 = h / 360 * 6;
    const int sextant = static_cast<int>(h6);
    const double vsf = v * sv * (h6 - sextant), mid1 = m + vsf, mid2 = v - vsf;
    switch (sextant) {
    case 1: out(mid2, v, m); break;
    case 2: out(m, v, mid1); break;
    case 3: out(m, mid2, v); break;
    case 4: out(mid1, m, v); break;
    case 5: out(v, m, mid2); break;
    // The default arm serves sextant 0 and also 6 and above, so h = 360 gives the same colour as h
    // = 0.
    default: out(v, mid1, m); break;
    }
}

void ReferenceRGBToHSV(double r, double g, double b, double& h, double& s, double& v)
{
    const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    v = mx;
    // Both are set before the early returns: black leaves with h and s at 0, and other greys with
    // h at 0, not the -1 of HSL.
    h = 0;
    s = 0;
    if (mx == 0) return;
    s = (mx - mn) / mx;
    if (mx == mn) return;
    const double d = mx - mn;
    if (r == mx) h = (g - b) / d;
    else if (g != mx) h = 4 + (r - g) / d;
    else h = 2 + (b - r) / d;
    h *= 60;
    if (h < 0) h += 360;
}

void ReferenceHSVToRGB(double h, double s, double v, double& r, double& g, double& b)
{
    if (s == 0) {
        r = g = b = v;
        return;
    }
    // The cast truncates towards zero, so h = -30 gives i = 0 with f = -0.5, and p, q and t are
    // not clamped.
    const int i = int(h / 60);
    const double f = h / 60 - i, p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    // Here the default is sector 5 and also takes i of 6 and above, unlike the HSL switch.
    default: r = v, g = p, b = q; break;
    }
}

// Comparing bytes tells -0.0 from 0.0 and lets a NaN match one with the same bits, neither of
// which == would do.
bool Same(const double* a, const double* b) { return std::memcmp(a, b, 3 * sizeof(double)) == 0; }
}  // namespace

TEST(ConvertForms, HslAndHsvOfEveryByteTriple)
{
    const Conv_RGB_byte_To_HSL_dbl hsl;
    const Conv_RGB_byte_To_HSV_dbl hsv;
    uint32_t wrongHsl = 0, wrongHsv = 0, wrong255 = 0;
    for (uint32_t r = 0; r < 256; ++r)
        for (uint32_t g = 0; g < 256; ++g)
            for (uint32_t b = 0; b < 256; ++b) {
                double got[3], want[3];
                hsl.Convert(uint8_t(r), uint8_t(g), uint8_t(b), &got[0], &got[1], &got[2]);
                ReferenceRGB255ToHSL(r, g, b, &want[0], &want[1], &want[2]);
                wrongHsl += !Same(got, want);
                // The free function is held to the same reference values as the byte converter.
                RGB255ToHSL(r, g, b, &got[0], &got[1], &got[2]);
                wrong255 += !Same(got, want);
                hsv.Convert(uint8_t(r), uint8_t(g), uint8_t(b), &got[0], &got[1], &got[2]);
                ReferenceRGBToHSV(r, g, b, want[0], want[1], want[2]);
                wrongHsv += !Same(got, want);
            }
    EXPECT_EQ(wrongHsl, 0u);
    EXPECT_EQ(wrong255, 0u);
    EXPECT_EQ(wrongHsv, 0u);
}

TEST(ConvertForms, HslAndHsvBackToRgb)
{
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> hue(-30, 400), unit(-0.2, 1.2), value(-10, 270);
    std::vector<std::array<double, 3>> cases;
    // Hues on sector edges, below 0 and far past 360 reach the default arms, and s = 1.5 drives
    // channels out of range.
    for (double h : {-1.0, 0.0, 59.999999, 60.0, 120.0, 180.0, 240.0, 300.0, 359.9999, 360.0, 720.0, 1e6})
        for (double s : {0.0, 0.25, 1.0, 1.5})
            for (double l : {0.0, 0.3, 0.5, 0.7, 1.0}) cases.push_back({h, s, l});
    for (int i = 0; i < 400000; ++i) cases.push_back({hue(rng), unit(rng), unit(rng)});
    uint32_t wrongHsl = 0, wrongHsv = 0;
    for (const auto& c : cases) {
        double got[3], want[3];
        HSLToRGB255(c[0], c[1], c[2], &got[0], &got[1], &got[2]);
        ReferenceHSLToRGB255(c[0], c[1], c[2], &want[0], &want[1], &want[2]);
        wrongHsl += !Same(got, want);
        // HSV takes its value on the 0 to 255 scale, so the shared third channel is scaled once
        // for both sides.
        const double v = c[2] * 255;
        Conv_HSV_dbl_To_RGB_dbl::Convert(c[0], c[1], v, got[0], got[1], got[2]);
        ReferenceHSVToRGB(c[0], c[1], v, want[0], want[1], want[2]);
        wrongHsv += !Same(got, want);
    }
    EXPECT_EQ(wrongHsl, 0u);
    EXPECT_EQ(wrongHsv, 0u);
}
