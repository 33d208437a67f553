// Nearest-palette-colour matching (see colour_match.h).
#include "colour/colour_match.h"

#include <algorithm>
#include <cmath>

#include "colour/converters.h"

namespace Rastergem {

uint8_t NearestPaletteEntry(const RGBQuad* palette, uint32_t count, uint8_t red, uint8_t green, uint8_t blue)
{
    // The largest possible distance is 3 x 255 x 255 = 195075, so entry 0 beats the starting value
    // and no sum overflows an int. For (100, 100, 100) against black and white the sums are 30000
    // and 72075, so black's index wins.
    uint32_t best = 0, bestDistance = ~0u;
    for (uint32_t i = 0; i < count; ++i) {
        const int dr = int(palette[i].red) - red, dg = int(palette[i].green) - green, db = int(palette[i].blue) - blue;
        const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
        if (d == 0) break;  // an exact entry: nothing later can be nearer
    }
    // The index fits a byte only while count is at most 256. SetPalette clamps to that; a direct
    // caller has to keep to it.
    return uint8_t(best);
}

void CRGImgColorMatch::SetPalette(const RGBQuad* palette, uint32_t count)
{
    // Cached indices belong to the previous palette. With a null palette this costs only a
    // recomputation, as the entries stay.
    cache_.clear();
    if (!palette) return;
    count_ = std::min<uint32_t>(count, 256);
    for (uint32_t i = 0; i < count_; ++i) palette_[i] = palette[i];
    paletteSet_ = true;
}

uint8_t CRGImgColorMatch::FindClosestColor(uint8_t red, uint8_t green, uint8_t blue)
{
    if (!paletteSet_ || count_ == 0) return 0;
    // One byte per channel, so distinct colours never share a key. A miss writes to the cache, so
    // calls on one matcher must not overlap.
    const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    const uint8_t best = NearestPaletteEntry(palette_, count_, red, green, blue);
    // Bounded so that long runs of distinct colours do not grow it without end.
    if (cache_.size() >= 255) cache_.clear();
    cache_.emplace(key, best);
    return best;
}

double CRGImgColorMatch::DeltaEFromRGB(uint32_t a, uint32_t b)
{
    const CRGColorConversion::Conv_RGB_u8_To_XYZ_dbl toXyz(nullptr, CRGColorConversion::kCompandNone, 0.0);
    double p[3], q[3];
    toXyz.Convert(a & 0xFF, a >> 8 & 0xFF, a >> 16 & 0xFF, &p[0], &p[1], &p[2]);
    toXyz.Convert(b & 0xFF, b >> 8 & 0xFF, b >> 16 & 0xFF, &q[0], &q[1], &q[2]);
    return DeltaEFromXYZ(p[0], p[1], p[2], q[0], q[1], q[2]);
}

double CRGImgColorMatch::DeltaEFromXYZ(double x1, double y1, double z1, double x2, double y2, double z2)
{
    const CRGColorConversion::Conv_XYZ_dbl_To_Lab_dbl toLab(nullptr);
    double p[3], q[3];
    toLab.Convert(x1, y1, z1, &p[0], &p[1], &p[2]);
    toLab.Convert(x2, y2, z2, &q[0], &q[1], &q[2]);
    return DeltaEFromLab(p[0], p[1], p[2], q[0], q[1], q[2]);
}

double CRGImgColorMatch::DeltaEFromLab(double l1, double a1, double b1, double l2, double a2, double b2)
{
    const CRGColorConversion::Conv_Lab_dbl_To_LCH_dbl toLch;
    double p[3], q[3];
    toLch.Convert(l1, a1, b1, &p[0], &p[1], &p[2]);
    toLch.Convert(l2, a2, b2, &q[0], &q[1], &q[2]);
    return DeltaEFromLCH(p[0], p[1], p[2], q[0], q[1], q[2]);
}

double CRGImgColorMatch::DeltaEFromLCH(double L1, double C1, double h1, double L2, double C2, double h2)
{
    const double pi = 3.14159265358979323846, deg = pi / 180;
    const double Lm = (L1 + L2) / 2, Cm = (C1 + C2) / 2;
    double dh = h2 - h1;
    // Goes the short way round the hue circle: from 350 to 10 degrees the difference is -340, and
    // a full turn added gives 20. The mean needs a matching half turn, since 180 would lie
    // opposite both hues; 180 + 180 wraps to 0.
    if (std::fabs(dh) > pi) dh += h1 >= h2 ? 2 * pi : -2 * pi;
    double Hm = (h1 + h2) / 2;
    if (std::fabs(h1 - h2) > pi) Hm += pi;
    double HmDeg = std::fmod(Hm / deg, 360.0);
    if (HmDeg < 0) HmDeg += 360;
    // If either chroma is 0, dH is 0 and the hue drops out of the result, whatever angle a grey
    // carries.
    const double dL = L2 - L1, dC = C2 - C1, dH = 2 * std::sqrt(C1 * C2) * std::sin(dh / 2);
    const double l50 = (Lm - 50) * (Lm - 50);
    const double SL = 1 + 0.015 * l50 / std::sqrt(20 + l50), SC = 1 + 0.045 * Cm;
    const double H = HmDeg * deg;
    const double T = 1 - 0.17 * std::cos(H - 30 * deg) + 0.24 * std::cos(2 * H) + 0.32 * std::cos(3 * H + 6 * deg) -
                     0.20 * std::cos(4 * H - 63 * deg);
    const double SH = 1 + 0.015 * Cm * T;
    const double dTheta = 30 * deg * std::exp(-std::pow((HmDeg - 275) / 25, 2));
    // RC is at most 2 and dTheta at most 30 degrees, so RT stays within 2 in magnitude and, for
    // non-negative chroma, the sum under the final root cannot turn negative.
    const double Cm7 = std::pow(Cm, 7), RC = 2 * std::sqrt(Cm7 / (Cm7 + 6103515625.0)), RT = -RC * std::sin(2 * dTheta);
    const double l = dL / SL, c = dC / SC, hh = dH / SH;
    return std::sqrt(l * l + c * c + hh * hh + RT * c * hh);
}

}  // namespace Rastergem
