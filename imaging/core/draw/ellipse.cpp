// Ellipse outlines (midpoint walk and anti-aliased) and filled ellipses.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/colour_match.h"
#include "compositing/compositing_ops.h"
#include "core/draw/draw.h"
#include "core/draw/pixels.h"
#include "core/fill_rect.h"
#include "core/frame.h"
#include "geometry/resize.h"

namespace Rastergem {

namespace {

// Radii beyond this are refused: the walk's length grows with the radius and no
// image needs more.
constexpr int32_t kMaxEllipseRadius = 1 << 22;

// Zero radii pass. The upper bound also keeps centre plus offset far inside the 64-bit range used
// by the walk and the clipping.
bool RadiiOk(int64_t a, int64_t b) { return a >= 0 && b >= 0 && a <= kMaxEllipseRadius && b <= kMaxEllipseRadius; }

// The integer midpoint walk; step(x, y) after the start and after every step.
template <class Step>
void EllipseWalk(int64_t A, int64_t B, Step&& step)
{
    // The terms are doubles because 4 * a2 * y can reach 2^68 at the largest radius, beyond int64.
    const double a2 = double(A) * A, b2 = double(B) * B;
    int64_t x = 0, y = B;
    double d = (1.0 - 2.0 * B) * a2, dxf = 0, dyf = 2 * a2 * B;
    step(x, y);
    // dyf is 0 here when either radius is 0; the walk then reports the start point alone.
    if (dyf == 0) return;
    double e1 = 2 * b2;
    // Flat part of the arc: dxf and dyf are the gradient terms 2 * b2 * x and 2 * a2 * y, so x
    // advances on every step while the slope is gentle, and y drops only when d turns positive.
    while (dxf <= dyf) {
        d += e1;
        e1 += 4 * b2;
        x += 1;
        dxf += 2 * b2;
        if (d > 0) {
            d += 2 * a2 - 4 * a2 * double(y);
            y -= 1;
            dyf -= 2 * a2;
        }
        step(x, y);
    }
    // Steep part: now y drops on every step and x follows only when d is negative. As y falls by
    // at most one per step down to 0, no row offset is skipped unless the walk returned early, and
    // x never decreases. BuildEllipseRowTable relies on both.
    while (y != 0) {
        d += 2 * a2 - 4 * a2 * double(y);
        y -= 1;
        if (d < 0) {
            d += 4 * b2 * double(x) + 2 * b2;
            x += 1;
        }
        step(x, y);
    }
}

// Plots one walk point in all four quadrants. Points on an axis are plotted twice and the centre
// four times, so plot must tolerate repeats.
template <class Plot>
void Mirror(int64_t cx, int64_t cy, int64_t x, int64_t y, const Plot& plot)
{
    plot(cx + x, cy + y);
    plot(cx - x, cy + y);
    plot(cx + x, cy - y);
    plot(cx - x, cy - y);
}

struct Span {
    uint32_t x1, x2;
};
// Cuts the run cx - half..cx + half to the row, both ends included: centre 2, half 5 and width 6
// give 0..5. It returns false, leaving s alone, when the row is outside the image or nothing of
// the run remains.
bool ClipRow(int64_t cx, int64_t half, int64_t row, uint32_t width, uint32_t height, Span& s)
{
    if (row < 0 || row >= int64_t(height) || width == 0) return false;
    const int64_t l = std::max<int64_t>(cx - half, 0), r = std::min<int64_t>(cx + half, int64_t(width) - 1);
    if (l > r) return false;
    s = {uint32_t(l), uint32_t(r)};
    return true;
}

struct EllipseRow {
    uint32_t halfWidth, rowOffset;
};

// Row table: entry y holds the widest half-width the walk reaches at row offset y.
bool BuildEllipseRowTable(uint32_t& code, int32_t a, int32_t b, std::vector<EllipseRow>& table)
{
    // With b at 0 the table would have no entries, and the write to table[b] below needs one.
    if (b <= 0) {
        code = kRgOutOfMemory;
        return false;
    }
    // Offsets the walk does not report, as when a is 0, keep 0xFFFFFFFF. That offset puts both
    // rows outside any image whose height fits int32, so ClipRow drops them.
    table.assign(size_t(2) * b, {0xFFFFFFFFu, 0xFFFFFFFFu});
    table[b] = {0, uint32_t(b)};
    // Several steps can share one y; the last one overwrites the others and has the largest x.
    EllipseWalk(a, b, [&](int64_t x, int64_t y) { table[size_t(y)] = {uint32_t(x), uint32_t(y)}; });
    return true;
}

}  // namespace

bool DrawEllipseOutlineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t colour, int32_t cx, int32_t cy, int32_t a, int32_t b,
                            uint32_t flags)
{
    // The anti-aliased path takes no flags, so the byte swap of bit 0 does not apply to it.
    if (flags & 8) return DrawEllipseOutlineAntialiased(code, image, width, height, channels, stride, colour, cx, cy, a, b);
    code = 0;
    if (!image || channels < 1 || channels > 4 || !RadiiOk(a, b)) {
        code = kRgBadParameter;
        return false;
    }
    const PixelWriter plot{image, width, height, channels, stride, colour, (flags & 1) != 0};
    EllipseWalk(a, b, [&](int64_t x, int64_t y) { Mirror(cx, cy, x, y, plot); });
    return true;
}

bool DrawEllipseOutline1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                                uint32_t value, int32_t cx, int32_t cy, int32_t a, int32_t b)
{
    code = 0;
    if (!bits || !RadiiOk(a, b)) {
        code = kRgBadParameter;
        return false;
    }
    const BitWriter plot{bits, width, height, stride, value};
    EllipseWalk(a, b, [&](int64_t x, int64_t y) { Mirror(cx, cy, x, y, plot); });
    return true;
}

// Draws the curve in two passes, by column and by row, sharing each crossing between the two
// pixels around it by distance. A height of 3.25 gives the pixel at offset 3 a weight of 0.75 and
// the one at offset 4 a weight of 0.25. The colour bytes are used in the order given.
bool DrawEllipseOutlineAntialiased(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                   uint32_t channels, uint32_t stride, uint32_t colour, int32_t cx, int32_t cy,
                                   int32_t a, int32_t b)
{
    code = 0;
    if (!image || channels < 1 || channels > 4 || !RadiiOk(a, b)) {
        code = kRgBadParameter;
        return false;
    }
    const uint8_t c[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    auto blend = [&](int64_t x, int64_t y, double k) {
        // This is the only clipping in the function, so every pixel write has to go through here.
        if (std::isnan(k) || x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height)) return;
        uint8_t* p = image + uint64_t(y) * stride + uint64_t(x) * channels;
        if (channels == 2) {
            uint16_t v;
            // Copied through memcpy because a two-byte pixel in a byte buffer need not be aligned.
            std::memcpy(&v, p, 2);
            v = uint16_t(v * (1.0 - k) + double(colour & 0xFFFF) * k);
            std::memcpy(p, &v, 2);
            return;
        }
        for (uint32_t i = 0; i < channels; ++i) p[i] = uint8_t(p[i] * (1.0 - k) + c[i] * k);
    };
    const double A = a, B = b;
    // x runs over the full width while each step also plots the point reflected through the
    // centre, so one loop covers both the upper and the lower half.
    for (int64_t x = -a; x <= a; ++x) {
        const double h = std::sqrt(1.0 - double(x) * double(x) / (A * A)) * B;
        // A zero radius leads to 0 / 0 here; the NaN is skipped before it can be converted to an
        // integer.
        if (std::isnan(h)) continue;
        const double f = h - std::trunc(h), g = 1.0 - f;
        const int64_t th = int64_t(h);
        blend(cx + x, cy + th, g);
        blend(cx + x, cy + th + 1, f);
        blend(cx - x, cy - th, g);
        blend(cx - x, cy - th - 1, f);
    }
    // B * B / sqrt(A * A + B * B) is the height at which the curve has a slope of 45 degrees.
    // Nearer the centre line it is steeper and the column pass would leave gaps, so these rows are
    // drawn one by one. Radii 4 and 3 give 1.8, hence rows -1..1.
    const double tt = std::trunc(B / (std::sqrt(A * A + B * B) / B));
    if (!std::isnan(tt)) {
        const int64_t t = int64_t(tt);
        for (int64_t y = -t; y <= t; ++y) {
            const double w = std::sqrt(1.0 - double(y) * double(y) / (B * B)) * A;
            if (std::isnan(w)) continue;
            const double f = w - std::trunc(w), g = 1.0 - f;
            const int64_t tw = int64_t(w);
            blend(cx + tw, cy + y, g);
            blend(cx + tw + 1, cy + y, f);
            blend(cx - tw, cy - y, g);
            blend(cx - tw - 1, cy - y, f);
        }
    }
    return true;
}

// Paints the rows of the table in pairs, from the centre row outwards, with each run clipped
// before its address is computed. If progress reporting returns false, the rows already painted
// stay.
bool FillEllipseImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t colour, int32_t cx, int32_t cy, int32_t a, int32_t b, double opacity,
                     const RGBQuad* palette, uint32_t paletteEntries, uint32_t flags)
{
    code = 0;
    if (!image || channels < 1 || channels > 4 || !RadiiOk(a, b)) {
        code = kRgBadParameter;
        return false;
    }
    std::vector<EllipseRow> table;
    if (!BuildEllipseRowTable(code, a, b, table)) return false;
    CRGImgColorMatch match;
    match.SetPalette(palette, palette ? paletteEntries : 0);
    const FillColourBytes bytes(colour, match, palette != nullptr, channels, flags & 1);
    const uint8_t* c = bytes.c;
    const bool blend = flags & 2;
    const BlendTables t(opacity);
    const uint32_t used = uint32_t(b) + 1;
    for (uint32_t i = 0; i < used; ++i) {
        const EllipseRow& r = table[i];
        for (int side = 0; side < 2; ++side) {
            // At offset 0 both sides are the same row, and a second blend would make the centre
            // line stronger than the rest.
            if (side == 1 && r.rowOffset == 0 && blend) continue;
            const int64_t row = side == 0 ? int64_t(cy) - r.rowOffset : int64_t(cy) + r.rowOffset;
            Span s;
            if (!ClipRow(cx, r.halfWidth, row, width, height, s)) continue;
            uint8_t* p = image + uint64_t(row) * stride + uint64_t(s.x1) * channels;
            const uint32_t n = s.x2 - s.x1 + 1;
            if (channels == 1) {
                if (palette)
                    for (uint32_t k = 0; k < n; ++k) {
                        // A palette index cannot be blended as a number, so its colour is looked
                        // up, mixed per component and mapped back to the closest entry.
                        const RGBQuad& e = match.Entry(p[k]);
                        p[k] = match.FindClosestColor(t.Blend(e.red, c[0]), t.Blend(e.green, c[1]),
                                                      t.Blend(e.blue, c[2]));
                    }
                else if (blend)
                    for (uint32_t k = 0; k < n; ++k) p[k] = t.Blend(p[k], uint8_t(colour));
                else std::fill_n(p, n, uint8_t(colour));
            } else if (channels == 2) {
                const uint16_t v = uint16_t(colour);
                for (uint32_t k = 0; k < n; ++k) std::memcpy(p + 2 * k, &v, 2);
            } else if (channels == 3 || (flags & 4)) {
                for (uint32_t k = 0; k < n; ++k, p += channels) {
                    if (blend)
                        for (uint32_t j = 0; j < 3; ++j) p[j] = t.Blend(p[j], c[j]);
                    else {
                        p[0] = c[0];
                        p[1] = c[1];
                        p[2] = c[2];
                    }
                }
            } else {
                for (uint32_t k = 0; k < n * 4; ++k) p[k] = blend ? t.Blend(p[k], c[k % 4]) : c[k % 4];
            }
        }
        if (!ReportProgress(code, i, used)) return false;
    }
    return true;
}

bool FillEllipse1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                         uint32_t value, int32_t cx, int32_t cy, int32_t a, int32_t b)
{
    code = 0;
    if (!bits || !RadiiOk(a, b)) {
        code = kRgBadParameter;
        return false;
    }
    std::vector<EllipseRow> table;
    if (!BuildEllipseRowTable(code, a, b, table)) return false;
    const uint32_t used = uint32_t(b) + 1;
    for (uint32_t i = 0; i < used; ++i) {
        const EllipseRow& r = table[i];
        for (const int64_t row : {int64_t(cy) - r.rowOffset, int64_t(cy) + r.rowOffset}) {
            Span s;
            // ClipRow's right end is included while the run fill is given the position after it,
            // hence the + 1.
            if (ClipRow(cx, r.halfWidth, row, width, height, s)) FillBitRun(bits, stride, uint32_t(row), s.x1, s.x2 + 1, value);
        }
        if (!ReportProgress(code, i, used)) return false;
    }
    return true;
}

// Fills the ellipse at four times the size into an 8-bit mask, shrinks that by area averaging so
// edge pixels get partial coverage, and blends the colour through the result.
bool FillEllipseAntialiased(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t colour, double cx, double cy, double a, double b,
                            double opacity, uint32_t flags)
{
    code = 0;
    // The limit is a quarter of the usual one because the inner fill gets radii four times as
    // large and checks them again. Writing the test as a negated conjunction also rejects NaN
    // radii.
    if (!image || channels < 1 || channels > 4 || !(a >= 0 && b >= 0 && a <= kMaxEllipseRadius / 4 &&
                                                     b <= kMaxEllipseRadius / 4 && std::isfinite(cx) &&
                                                     std::isfinite(cy))) {
        code = kRgBadParameter;
        return false;
    }
    const int32_t a4 = int32_t(4 * a), b4 = int32_t(4 * b);
    // The 4-pixel margin becomes one pixel after shrinking. A radius of 10 gives 88 columns and a
    // reduced width of 22, exactly 4 to 1.
    CRGImgBuf<uint8_t> big(uint32_t(a4 + 4) * 2, uint32_t(b4 + 4) * 2, 1);
    const uint32_t w2 = uint32_t(2 * a + 2), h2 = uint32_t(2 * b + 2);
    CRGImgBuf<uint8_t> reduced(w2, h2, 1);
    if (!big.Pixels() || !reduced.Pixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    big.Fill(0);
    const double o = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    // Opacity is carried by the mask itself: 0.5 fills it with 127. Without flag 2 the opacity
    // argument has no effect.
    const uint32_t value = (flags & 2) ? uint32_t(o * 255) : 255;
    {
        OperationScope inner;
        if (!FillEllipseImpl(code, big.Pixels(), big.width, big.height, 1, big.stride, value, a4 + 4, b4 + 4, a4, b4,
                             1.0, nullptr, 0, 0))
            return false;
        CRGImgResizeAreaAverageT<uint8_t> engine(false);
        if (!engine.Resize(big, reduced, 0)) {
            code = engine.error ? engine.error : kRgOperationFailed;
            return false;
        }
    }
    uint32_t c = colour;
    // Swaps the outer two of the three colour bytes, so 0x112233 becomes 0x332211; the top byte is
    // cleared.
    if ((flags & 1) && channels != 1) c = (colour & 0x00FF00) | (colour & 0xFF) << 16 | (colour >> 16 & 0xFF);
    CRGImgOverlay op;
    // The extra 1 accounts for the mask's margin: centre 50 and radius 10 place it at column 39,
    // and its own centre at 11 lands on 50 again. Truncation means the mask moves in whole pixels
    // only.
    if (!AlphaBlendColorImpl(op, image, width, height, channels, stride, reduced.Pixels(), w2, h2, reduced.stride, c,
                             TruncToInt32(cx - a - 1), TruncToInt32(cy - b - 1), 0)) {
        code = op.code;
        return false;
    }
    return true;
}

// Takes the anti-aliased outline whatever flags are passed. A buffer without pixels is refused by
// the null check there.
bool DrawEllipseOutlineOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, IntPoint c,
                                  int32_t a, int32_t b, uint32_t)
{
    return DrawEllipseOutlineAntialiased(code, buf.Pixels(), buf.width, buf.height, buf.channels, buf.stride, colour,
                                         c.x, c.y, a, b);
}

bool FillEllipseOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, IntPoint c, int32_t a,
                           int32_t b, double opacity, const RGBQuad* palette, uint32_t paletteEntries, uint32_t flags)
{
    return FillEllipseImpl(code, buf.Pixels(), buf.width, buf.height, buf.channels, buf.stride, colour, c.x, c.y, a, b,
                           opacity, palette, paletteEntries, flags);
}

bool DrawEllipseOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, double cx, double cy,
                           double a, double b, double opacity, uint32_t flags)
{
    return FillEllipseAntialiased(code, buf.Pixels(), buf.width, buf.height, buf.channels, buf.stride, colour, cx, cy,
                                  a, b, opacity, flags);
}

}  // namespace Rastergem
