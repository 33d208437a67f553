// The HSV converters on doubles: H in degrees 0..360, S 0..1, V in the input's units.
#pragma once

#include "colour/converters.h"

namespace Rastergem::CRGColorConversion {

struct Conv_RGB_dbl_To_HSV_dbl final : CRGColorConverterT<double, double> {
    void Convert(double r, double g, double b, double* h, double* s, double* v) const override
    {
        Convert(r, g, b, *h, *s, *v);
    }
    static void Convert(double r, double g, double b, double& h, double& s, double& v)
    {
        const double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
        v = mx;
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
};

struct Conv_HSV_dbl_To_RGB_dbl final : CRGColorConverterT<double, double> {
    void Convert(double h, double s, double v, double* r, double* g, double* b) const override
    {
        Convert(h, s, v, *r, *g, *b);
    }
    static void Convert(double h, double s, double v, double& r, double& g, double& b)
    {
        if (s == 0) {
            r = g = b = v;
            return;
        }
        const int i = int(h / 60);
        const double f = h / 60 - i, p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
};

// Bytes widen unchanged (V in 0..255); bytes out add 0.05 before truncating.
struct Conv_RGB_byte_To_HSV_dbl final : CRGColorConverterT<uint8_t, double> {
    void Convert(uint8_t r, uint8_t g, uint8_t b, double* h, double* s, double* v) const override
    {
        Conv_RGB_dbl_To_HSV_dbl::Convert(r, g, b, *h, *s, *v);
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
};

}  // namespace Rastergem::CRGColorConversion
