// The HSV converters on doubles: H in degrees 0..360, S 0..1, V in the input's units.
#pragma once

#include "colour/converters.h"

namespace Rastergem::CRGColorConversion {

// Converts pixels between RGB and HSV, one at a time through Convert or in runs through row
// kernels. The two double converters hold the arithmetic in static overloads, which their virtual
// overloads and the byte converters call. The byte converters also offer Head, Tail and their
// float forms, which pass a run of n pixels to a ColourRowKernels function and return true.
struct Conv_RGB_dbl_To_HSV_dbl final : CRGColorConverterT<double, double> {
    void Convert(double r, double g, double b, double* h, double* s, double* v) const override
    {
        Convert(r, g, b, *h, *s, *v);
    }
    static void Convert(double r, double g, double b, double& h, double& s, double& v)
    {
        // Cases picked by index, not by branch (see converters.h): the same values.
        const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const double d = mx - mn;
        const double nums[3] = {g - b, b - r, r - g};
        // Gives 0 when red is the maximum, 1 when green is and red is not, and 2 when only blue
        // is. Ties therefore go to red first, then green.
        const int which = int(r != mx) + (int(r != mx) & int(g != mx));
        // For a grey pixel d is 0 and this yields NaN, which is harmless because the hue table
        // below discards it.
        double H = (kHueOffsets[which] + nums[which] / d) * 60;
        // Brings a negative angle into the circle: -12 becomes 348.
        H += 360.0 * double(H < 0);
        const double sat[2] = {d / mx, 0.0}, hue[2] = {H, 0.0};
        v = mx;
        // Black has no saturation, so the 0.0 entry replaces the division by mx == 0. Hue is
        // likewise 0 for black and for all greys.
        s = sat[mx == 0];
        h = hue[mx == 0 || mx == mn];
    }
};

struct Conv_HSV_dbl_To_RGB_dbl final : CRGColorConverterT<double, double> {
    void Convert(double h, double s, double v, double* r, double* g, double* b) const override
    {
        Convert(h, s, v, *r, *g, *b);
    }
    static void Convert(double h, double s, double v, double& r, double& g, double& b)
    {
        // Without saturation the hue is never looked at, so it may hold anything.
        if (s == 0) {
            r = g = b = v;
            return;
        }
        // Splits the hue into a sector i and the fraction f within it. For h = 90, s = 1, v = 200:
        // i = 1, f = 0.5, p = 0, q = t = 100, and row 1 of kPick gives (100, 200, 0).
        const int i = int(h / 60);
        const double f = h / 60 - i, p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        const double c[4] = {v, t, p, q};
        // Which of the four each channel takes, per sector (out of range: the last).
        static constexpr uint8_t kPick[6][3] = {{0, 1, 2}, {3, 0, 2}, {2, 0, 1}, {2, 3, 0}, {1, 2, 0}, {0, 2, 3}};
        // The unsigned cast turns a negative sector into a large number, so one comparison covers
        // both ends.
        const uint8_t* pick = kPick[static_cast<unsigned>(i) <= 4 ? i : 5];
        r = c[pick[0]];
        g = c[pick[1]];
        b = c[pick[2]];
    }
};

// Bytes widen unchanged (V in 0..255); bytes out add 0.05 before truncating.
struct Conv_RGB_byte_To_HSV_dbl final : CRGColorConverterT<uint8_t, double> {
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* h, double* s, double* v) const override
    {
        Conv_RGB_dbl_To_HSV_dbl::Convert(r, g, b, *h, *s, *v);
    }
    bool Head(const ColourRowKernels& k, const uint8_t* s, uint32_t ic, uint32_t n, double* p0, double* p1,
              double* p2) const
    {
        k.hsvFromBytes(s, ic, n, p0, p1, p2);
        return true;
    }
    bool FloatHead(const ColourRowKernels& k, const uint8_t* s, uint32_t ic, uint32_t n, float* d, uint32_t oc) const
    {
        k.hsvBytesToFloats(s, ic, n, d, oc);
        return true;
    }
};

struct Conv_HSV_dbl_To_RGB_byte final : CRGColorConverterT<double, uint8_t> {
    void Convert(double h, double s, double v, uint8_t* r, uint8_t* g, uint8_t* b) const override
    {
        double c[3];
        Conv_HSV_dbl_To_RGB_dbl::Convert(h, s, v, c[0], c[1], c[2]);
        *r = ByteFrom(c[0]);
        *g = ByteFrom(c[1]);
        *b = ByteFrom(c[2]);
    }
    // Reads H, S and V from three separate arrays and writes interleaved bytes, oc apart;
    // FloatTail instead reads interleaved floats, ic apart.
    bool Tail(const ColourRowKernels& k, const double* p0, const double* p1, const double* p2, uint32_t n,
              uint8_t* d, uint32_t oc) const
    {
        k.hsvToBytes(p0, p1, p2, n, d, oc);
        return true;
    }
    bool FloatTail(const ColourRowKernels& k, const float* s, uint32_t ic, uint32_t n, uint8_t* d, uint32_t oc) const
    {
        k.hsvFloatsToBytes(s, ic, n, d, oc);
        return true;
    }
};

}  // namespace Rastergem::CRGColorConversion
