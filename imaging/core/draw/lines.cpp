// One-pixel lines (Bresenham and anti-aliased) and thick lines with end caps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/draw/draw.h"
#include "core/draw/pixels.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

// The plain Bresenham walk from (x0, y0) to (x1, y1), both ends included, with only
// the steps whose major coordinate lies in [lo, hi] visited. The error term after k
// steps has a closed form, so a walk that enters the image late starts there: a line
// from far outside costs only its visible part, and its pixels are those of the
// unbounded walk.
template <class Plot>
void Bresenham(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t loX, int64_t hiX, int64_t loY, int64_t hiY,
               Plot&& plot)
{
    const int64_t sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    const int64_t adx = x1 > x0 ? x1 - x0 : x0 - x1, ady = y1 > y0 ? y1 - y0 : y0 - y1;
    // Ties go to y, so an exact diagonal is walked by rows. da below is therefore the larger of
    // the two distances, and it is zero only when both ends coincide; that case must return early
    // because da is a divisor further down.
    const bool yMajor = adx <= ady;
    // Major axis a, minor axis b.
    const int64_t a0 = yMajor ? y0 : x0, b0 = yMajor ? x0 : y0, sa = yMajor ? sy : sx, sb = yMajor ? sx : sy;
    const int64_t da = yMajor ? ady : adx, db = yMajor ? adx : ady;
    const int64_t lo = yMajor ? loY : loX, hi = yMajor ? hiY : hiX;
    if (da == 0) {
        plot(x0, y0);
        return;
    }
    // Steps k in [0, da] with lo <= a0 + sa k <= hi.
    int64_t kFirst, kLast;
    // The clip is solved for the step number k, so both directions count up from the start point.
    // With a0 = -5, lo = 0, hi = 9 and sa = 1 the visible steps are 5 to 14, cut to da. Only the
    // major coordinate is limited here: plot still receives minor coordinates outside the image
    // and has to reject them.
    if (sa > 0) {
        kFirst = std::max<int64_t>(0, lo - a0);
        kLast = std::min<int64_t>(da, hi - a0);
    } else {
        kFirst = std::max<int64_t>(0, a0 - hi);
        kLast = std::min<int64_t>(da, a0 - lo);
    }
    if (kFirst > kLast) return;
    using I = __int128;
    // m is the minor offset db * k / da rounded to nearest, halves up, and e decides whether the
    // step after k moves it. For da = 4, db = 2 the offsets run 0, 1, 1, 2, 2; entering at k = 2
    // gives m = 12 / 8 = 1 and e = 12 - 4 - 8 = 0, the state a walk from k = 0 has there.
    // Distances between int32 points reach almost 2^32, so 2 * db * k can exceed 64 bits.
    I m = (I(2) * db * kFirst + da) / (I(2) * da);
    I e = I(2) * db * (kFirst + 1) - da - I(2) * da * m;
    for (int64_t k = kFirst;; ++k) {
        const int64_t a = a0 + sa * k, b = b0 + sb * int64_t(m);
        if (yMajor) plot(b, a);
        else plot(a, b);
        if (k == kLast) break;
        if (e >= 0) {
            ++m;
            e += I(2) * (db - da);
        } else {
            e += I(2) * db;
        }
    }
}

double Frac(double v) { return v - std::trunc(v); }

// Weights from negative coordinates fall outside 0..1 (the fraction keeps the sign):
// the blended value is held to a byte.
uint8_t Sat8(double v) { return v >= 255 ? 255 : v > 0 ? uint8_t(v) : 0; }

// trunc toward zero into 64 bits; values far outside any image land far outside.
int64_t T64(double v)
{
    // Casting NaN or an out-of-range double to an integer is undefined, hence the explicit cases.
    // The limits also leave room for the callers' + 1 and - 1 on large values, and INT64_MIN is
    // negative, so the blender drops a NaN position.
    if (std::isnan(v)) return INT64_MIN;
    if (v >= 4.0e18) return int64_t(4.0e18);
    if (v <= -4.0e18) return -int64_t(4.0e18);
    return int64_t(v);
}

struct LineBlender {
    uint8_t* image;
    uint32_t width, height, channels, stride, colour;
    void operator()(int64_t x, int64_t y, double w) const
    {
        // The self-comparison is false only for NaN, which would otherwise reach the byte
        // conversion through the weight.
        if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height) || !(w == w)) return;
        uint8_t* p = image + uint64_t(y) * stride + uint64_t(x) * channels;
        const uint8_t c[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
        const uint32_t n = std::min<uint32_t>(channels, 3);
        // w is the share of the new colour: colour byte 255 over 100 at w = 0.25 gives 63.75 + 75
        // = 138.75, stored as 138. A fourth channel is moved towards 255 by the same weight
        // instead of taking the colour's top byte.
        for (uint32_t k = 0; k < n; ++k) p[k] = Sat8(c[k] * w + p[k] * (1.0 - w));
        if (channels == 4) p[3] = Sat8(p[3] * (1.0 - w) + 255.0 * w);
    }
};

void DrawLineAntialiased(const LineBlender& blend, double x0, double y0, double x1, double y1)
{
    double dx = x1 - x0, dy = y1 - y0;
    // Coincident ends draw nothing here, whereas the plain walk plots one pixel. Past this test
    // the major distance is non-zero, so the slope division below is defined.
    if (dx == 0 && dy == 0) return;
    const bool xMajor = std::fabs(dx) > std::fabs(dy);
    // Walk along the major axis u; v is the minor one. plot(u, v, w) maps back.
    auto plot = [&](int64_t u, int64_t v, double w) {
        if (xMajor) blend(u, v, w);
        else blend(v, u, w);
    };
    double u0 = xMajor ? x0 : y0, v0 = xMajor ? y0 : x0, u1 = xMajor ? x1 : y1, v1 = xMajor ? y1 : x1;
    // Both coordinates are swapped together so that u increases and the interior loop can count
    // upwards.
    if (u0 > u1) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    const double g = (v1 - v0) / (u1 - u0);
    // Each end pixel is weighted by gap, its coverage along u, and that weight is split between
    // rows v and v + 1 by the fraction of the minor position. An end at u0 = 10 gives ue = 10 and
    // gap = 0.5, so it is drawn at half strength.
    const double ue = std::trunc(u0 + 0.5), ve = (ue - u0) * g + v0, gap = 1.0 - (u0 + 0.5 - ue);
    plot(T64(ue), T64(ve), (1.0 - Frac(ve)) * gap);
    plot(T64(ue), T64(ve) + 1, Frac(ve) * gap);
    const double ue2 = std::trunc(u1 + 0.5), ve2 = (ue2 - u1) * g + v1, gap2 = u1 + 0.5 - ue2;
    plot(T64(ue2), T64(ve2), (1.0 - Frac(ve2)) * gap2);
    plot(T64(ue2), T64(ve2) + 1, Frac(ve2) * gap2);
    // Only the part of the run inside the image's extent along u is walked.
    const int64_t extent = xMajor ? blend.width : blend.height;
    const int64_t first = std::max<int64_t>(T64(ue) + 1, 0), last = std::min<int64_t>(T64(ue2) - 1, extent - 1);
    // The end pixels are already plotted, so the interior starts at ue + 1, where the minor
    // position is ve + g. If that start is -19 and the walk begins at 0, t is moved on by 19
    // slopes to stay on the line.
    double t = ve + g + g * double(first - (T64(ue) + 1));
    for (int64_t u = first; u <= last; ++u, t += g) {
        plot(u, T64(t), 1.0 - Frac(t));
        plot(u, T64(t) + 1, Frac(t));
    }
}

}  // namespace

bool DrawLineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                  uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t flags)
{
    code = 0;
    // Flag 2 selects the anti-aliased path, which needs at least three channels; flag 1 is the
    // byte swap handed to the plain writer.
    if (!image || channels < 1 || channels > 4 || ((flags & 2) && channels < 3)) {
        code = kRgBadParameter;
        return false;
    }
    if (width == 0 || height == 0) return true;
    if (flags & 2) {
        DrawLineAntialiased({image, width, height, channels, stride, colour}, x0, y0, x1, y1);
        return true;
    }
    const PixelWriter put{image, width, height, channels, stride, colour, (flags & 1) != 0};
    Bresenham(x0, y0, x1, y1, 0, int64_t(width) - 1, 0, int64_t(height) - 1, put);
    return true;
}

bool DrawLine1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride, uint32_t value,
                      int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    code = 0;
    if (!bits) {
        code = kRgBadParameter;
        return false;
    }
    // An empty image needs no separate test: BitWriter rejects every plot when width or height is
    // 0.
    Bresenham(x0, y0, x1, y1, 0, int64_t(width) - 1, 0, int64_t(height) - 1,
              BitWriter{bits, width, height, stride, value});
    return true;
}

std::vector<DoublePoint> ThickLineOutline(const DoublePoint& p0, const DoublePoint& p1, double lineWidth,
                                          const LineCapSpec& startCap, const LineCapSpec& endCap)
{
    const double hw = lineWidth / 2, dx = p1.x - p0.x, dy = p1.y - p0.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    double c, s;
    if (dx == 0) {
        c = 0;
        s = p0.y > p1.y ? -1 : 1;
    } else {
        const double theta = std::atan(dy / dx);
        c = std::cos(theta);
        s = std::sin(theta);
    }
    // c is never negative, so (c, s) may point from p1 back to p0; startSign corrects this, and
    // each cap's v points from its end into the line. n is the same for both caps, which keeps
    // their +N sides on the same side of the line.
    const DoublePoint n{s, -c};
    const double startSign = p0.x <= p1.x ? 1.0 : -1.0;
    auto at = [](const DoublePoint& e, const DoublePoint& v, double along, const DoublePoint& nn, double across) {
        return DoublePoint{e.x + along * v.x + across * nn.x, e.y + along * v.y + across * nn.y};
    };
    // One cap's vertices from the +N side to the -N side.
    auto cap = [&](const DoublePoint& e, double sigma, const LineCapSpec& spec) {
        const DoublePoint v{sigma * c, sigma * s};
        std::vector<DoublePoint> out;
        const uint32_t kind = spec.kind > 5 ? 0 : spec.kind;
        if (kind == 0) return std::vector<DoublePoint>{at(e, v, 0, n, hw), at(e, v, 0, n, -hw)};
        double a = spec.length;
        // A cap that would reach the middle is shortened to one unit before it: with len = 20 a
        // length of 15 becomes 9, leaving 2 units between two such caps.
        if (a >= len / 2) a = len / 2 - 1;
        switch (kind) {
        case 1: {
            const double d = std::max(hw, spec.width / 2);
            out = {at(e, v, a, n, hw), at(e, v, a, n, d), e, at(e, v, a, n, -d), at(e, v, a, n, -hw)};
            break;
        }
        case 2: {
            const double d = std::max(hw, spec.width / 2);
            out = {at(e, v, a / 2, n, hw), at(e, v, a, n, d), e, at(e, v, a, n, -d), at(e, v, a / 2, n, -hw)};
            break;
        }
        case 3: {
            // Kind 3 is a block reaching from the end point back to a. With a = 10 and lineWidth =
            // 4, d = 2 + 3 = 5, so the block is 10 by 10.
            const double d = hw + std::max(1.0, (a - lineWidth) / 2);
            out = {at(e, v, a, n, hw), at(e, v, a, n, d), at(e, v, 0, n, d), e,
                   at(e, v, 0, n, -d), at(e, v, a, n, -d), at(e, v, a, n, -hw)};
            break;
        }
        case 4: {
            const double r = a / 2;
            out = {at(e, v, a, n, hw), at(e, v, a / 2, n, r), e, at(e, v, a / 2, n, -r), at(e, v, a, n, -hw)};
            break;
        }
        default: {
            const double k = 5 * a / 6;
            out = {at(e, v, k, n, hw), at(e, v, a, n, 0.75 * lineWidth), at(e, v, a, n, 1.5 * lineWidth), e,
                   at(e, v, a, n, -1.5 * lineWidth), at(e, v, a, n, -0.75 * lineWidth), at(e, v, k, n, -hw)};
            break;
        }
        }
        return out;
    };
    std::vector<DoublePoint> poly = cap(p0, startSign, startCap);
    std::vector<DoublePoint> end = cap(p1, -startSign, endCap);
    // The end cap is appended in reverse so that the outline runs round the shape without crossing
    // itself. A plain line from (0, 0) to (10, 0) of width 4 yields (0, -2), (0, 2), (10, 2), (10,
    // -2).
    poly.insert(poly.end(), end.rbegin(), end.rend());
    return poly;
}

bool DrawThickLineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, uint32_t colour, const RGBQuad* palette, uint32_t paletteEntries,
                       double opacity, const DoublePoint* p0, const DoublePoint* p1, double lineWidth,
                       const LineCapSpec& startCap, const LineCapSpec& endCap, uint32_t flags)
{
    code = 0;
    if (!p0 || !p1) {
        code = kRgBadParameter;
        return false;
    }
    // A line without length has no direction to build an outline from; it succeeds and draws
    // nothing.
    if (p0->x == p1->x && p0->y == p1->y) return true;
    const std::vector<DoublePoint> poly = ThickLineOutline(*p0, *p1, lineWidth, startCap, endCap);
    return PolygonFillImageImpl(code, image, width, height, channels, stride, poly.data(), uint32_t(poly.size()),
                                nullptr, 0, 0, 0, colour, opacity, palette, paletteEntries, flags);
}

bool DrawLineOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, IntPoint p0, IntPoint p1,
                        uint32_t flags)
{
    return DrawLineImpl(code, buf.Pixels(), buf.width, buf.height, buf.channels, buf.stride, colour, p0.x, p0.y, p1.x,
                        p1.y, flags);
}

}  // namespace Rastergem
