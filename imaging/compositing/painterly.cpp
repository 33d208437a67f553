// The painterly effect and its stroke rendering: brush layers from the largest
// size down, start points by grid cells where the canvas differs from the blurred
// source, strokes traced across the luma gradient and painted in random order as
// ribbons of hull-convexified quadrilaterals through a mask of their own box.
#include "compositing/painterly.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "compositing/overlay.h"
#include "core/frame.h"
#include "core/rand15.h"
#include "core/rgerrors.h"
#include "filters/box_blur.h"
#include "filters/convex_hull.h"
#include "filters/convolve.h"
#include "filters/gaussian.h"
#include "rastergem_core.h"
#include "rastergem_effects.h"

namespace Rastergem {

namespace {

// A stroke never holds more points than this: a stroke circling along an isophote
// would otherwise trace up to 2^31 points.
constexpr int32_t kMaxStrokePoints = 1 << 16;

// Records the code and returns false in one step, so a caller can leave with "return Fail(s,
// code)" and the code stays in the settings until the export reads it.
bool Fail(PainterlySettings& s, uint32_t code)
{
    s.code = code;
    return false;
}

// Resizes and zero-fills. The element limit keeps n * sizeof(T) within size_t, and a failed
// allocation comes back as false instead of an exception, which callers here turn into
// kRgOutOfMemory.
template <class T>
bool Sized(std::vector<T>& v, uint64_t n)
{
    if (n > uint64_t(SIZE_MAX / 2 / sizeof(T))) return false;
    try {
        // assign also overwrites old contents, so the gradient planes reused from layer to layer
        // start again at zero.
        v.assign(size_t(n), T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const uint8_t* PixelAt(const CRGImgBufBase<uint8_t>& b, uint32_t x, uint32_t y)
{
    // The products are 64-bit because y * stride can pass 2^32 on a large image.
    return b.ConstPixels() + uint64_t(y) * b.stride + uint64_t(x) * b.channels;
}

// First channel in the low byte: the bytes 10, 20, 30 give 0x1E140A. Distance2 unpacks in the same
// order, so the two must change together.
uint32_t Packed(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

// Squared distance over three channels between a pixel and a packed colour. MakeStroke just
// compares two such values, so no root is taken.
int64_t Distance2(const uint8_t* a, uint32_t k)
{
    int64_t d = 0;
    for (int c = 0; c < 3; ++c) {
        const int64_t e = int64_t(a[c]) - int64_t((k >> (8 * c)) & 255);
        d += e * e;
    }
    return d;
}

// Ramer-Douglas-Peucker on the points f..l, whose ends the caller has already marked. It marks the
// inner point farthest from the line through the ends if that distance exceeds e, then treats both
// halves alike. With ends (0,0) and (10,0), the point (5,3) has cross 30 and length 10, so
// distance 3, and stays at tolerance 0.5.
void SimplifyRange(const std::vector<DoublePoint>& p, std::vector<uint8_t>& keep, double e, size_t f, size_t l)
{
    if (l <= f + 1) return;
    const double dx = p[l].x - p[f].x, dy = p[l].y - p[f].y, len = std::sqrt(dx * dx + dy * dy);
    double best = -1;
    size_t at = f;
    for (size_t i = f + 1; i < l; ++i) {
        const double cross = std::fabs(dx * (p[i].y - p[f].y) - dy * (p[i].x - p[f].x));
        // Coinciding ends: the distance to the point itself.
        const double d = len > 0 ? cross / len : std::hypot(p[i].x - p[f].x, p[i].y - p[f].y);
        if (d > best) best = d, at = i;
    }
    // A chosen point lies strictly between f and l, so both halves are shorter and the recursion
    // ends.
    if (best > e) {
        keep[at] = 1;
        SimplifyRange(p, keep, e, f, at);
        SimplifyRange(p, keep, e, at, l);
    }
}

// Starts inverted, so the first corner sets both limits. With no polygons the extent stays
// negative, and FillStrokePolygons returns before it sizes a mask.
struct Bounds {
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
};

Bounds PolygonBoundsOf(const std::vector<StrokePolygon>& polys)
{
    Bounds b;
    for (const StrokePolygon& q : polys)
        for (const DoublePoint& c : q.corner) {
            b.minX = std::min(b.minX, c.x), b.minY = std::min(b.minY, c.y);
            b.maxX = std::max(b.maxX, c.x), b.maxY = std::max(b.maxY, c.y);
        }
    return b;
}

// Paints a one-point stroke: the tip itself, centred on the point and blended in the stroke
// colour. A tip 8 wide at x = 20 starts at column 16.
bool StampBrush(PainterlySettings& s, CRGImgBufBase<uint8_t>& canvas, DoublePoint p, uint32_t colour,
                const CRGImgBufBase<uint8_t>& tip)
{
    const double x = std::trunc(p.x - (tip.width >> 1)), y = std::trunc(p.y - (tip.height >> 1));
    // Keeps the int32_t casts below in range. The negated form also catches NaN, which would pass
    // a plain "greater than" test.
    if (!(std::fabs(x) < 2e9 && std::fabs(y) < 2e9)) return true;  // far off the canvas
    CRGImgOverlay op;
    AlphaBlendColorImpl(op, canvas.Pixels(), canvas.width, canvas.height, canvas.channels, canvas.stride,
                        tip.ConstPixels(), tip.width, tip.height, tip.stride, colour, int32_t(x), int32_t(y), 0);
    s.code = op.code;
    return op.code == 0;
}

// Gathers the whole stroke in a one-channel mask and blends the colour onto the canvas once,
// through that mask. polys is taken by value because its corners are moved into mask coordinates
// here.
bool FillStrokePolygons(PainterlySettings& s, CRGImgBufBase<uint8_t>& canvas, std::vector<StrokePolygon> polys,
                        uint32_t colour, const CRGImgBufBase<uint8_t>& tip, DoublePoint first, DoublePoint last)
{
    const double o = s.opacity;
    // Truncated, not rounded: opacity 0.5 gives 127.
    const uint8_t v = uint8_t(o * 255);
    const uint32_t options = (s.smoothFill ? 4 : 0) | (o != 1.0 ? 1 : 0);
    const Bounds b = PolygonBoundsOf(polys);
    // mx and my are the margins left of and above the polygons; growX and growY are the total
    // added to the box. With end stamps alone, a tip of 8 and polygons from x = 100 to 120, the
    // mask is 36 wide, the polygons sit at 8..28 and the mask goes onto the canvas at column 92.
    double mx = s.smoothFill ? 2 : 0, my = mx, growX = mx, growY = my;
    if (s.endStamps) mx += tip.width, my += tip.height, growX += 2.0 * tip.width, growY += 2.0 * tip.height;
    const double mwD = std::trunc(b.maxX + growX - b.minX), mhD = std::trunc(b.maxY + growY - b.minY);
    if (!(mwD >= 1 && mhD >= 1)) return true;  // nothing covers a pixel
    // Tested in double, before the casts, so an oversized box is refused instead of wrapping in
    // uint32_t.
    if (mwD * mhD > double(1u << 30)) return Fail(s, kRgOutOfMemory);
    const uint32_t mw = uint32_t(mwD), mh = uint32_t(mhD);
    std::vector<uint8_t> mask;
    if (!Sized(mask, uint64_t(mw) * mh)) return Fail(s, kRgOutOfMemory);
    CRGImgBufExtern<uint8_t> maskView(mw, mh, 1, mw, mask.data());
    for (StrokePolygon& q : polys) {
        // Moves the corner from canvas to mask coordinates. The end stamps use the same shift, and
        // ox and oy undo it, so all three must agree.
        for (DoublePoint& c : q.corner) c.x += mx - b.minX, c.y += my - b.minY;
        uint32_t code = 0;
        if (!PolygonFillImageBuf(code, maskView, q.corner, v, 1.0, options)) return Fail(s, code);
    }
    if (s.endStamps)
        for (DoublePoint p : {first, last}) {
            p.x += mx - b.minX, p.y += my - b.minY;
            CRGImgOverlay op;
            AlphaBlendColorImpl(op, mask.data(), mw, mh, 1, mw, tip.ConstPixels(), tip.width, tip.height, tip.stride,
                                v, int32_t(std::trunc(p.x - (tip.width >> 1))),
                                int32_t(std::trunc(p.y - (tip.height >> 1))), 0);
        }
    const double ox = std::trunc(b.minX - mx), oy = std::trunc(b.minY - my);
    if (!(std::fabs(ox) < 2e9 && std::fabs(oy) < 2e9)) return true;
    const uint8_t* through = mask.data();
    // Declared outside the branch because through may point into it until the final blend.
    std::vector<uint8_t> soft;
    if (s.soften) {
        if (!Sized(soft, mask.size())) return Fail(s, kRgOutOfMemory);
        BoxFilterRecord rec{255.0};
        // Blurs into a second buffer. If the blur fails without a code, a general one is stored,
        // so a false return still carries a nonzero code.
        if (!BlurImageImpl(rec, mask.data(), mw, mh, soft.data(), 1, mw, mw, 3, 1.0, (1u << 28) | 7))
            return Fail(s, rec.error ? rec.error : kRgOperationFailed);
        through = soft.data();
    }
    CRGImgOverlay op;
    AlphaBlendColorImpl(op, canvas.Pixels(), canvas.width, canvas.height, canvas.channels, canvas.stride, through, mw,
                        mh, mw, colour, int32_t(ox), int32_t(oy), 0);
    s.code = op.code;
    return op.code == 0;
}

// Builds the R by R one-channel tip with an ellipse drawn at the opacity byte. The centre uses
// integer division and the radius does not: R = 5 gives centre 2 and radius 2.5.
bool MakeBrushTip(PainterlySettings& s, std::vector<uint8_t>& tip, int32_t R)
{
    // A tip beyond 2^30 bytes is not asked of the allocator at all.
    if (uint64_t(R) * uint64_t(R) > (1u << 30) || !Sized(tip, uint64_t(R) * uint64_t(R))) return Fail(s, kRgOutOfMemory);
    CRGImgBufExtern<uint8_t> view{uint32_t(R), uint32_t(R), 1, uint32_t(R), tip.data()};
    uint32_t code = 0;
    if (!DrawEllipseOnImageBuf(code, view, uint8_t(s.opacity * 255), double(R / 2), double(R / 2), R / 2.0, R / 2.0,
                               1.0, s.opacity == 1.0 ? 0 : 2))
        return Fail(s, code);
    return true;
}

// Shuffles the start points, then traces and paints one stroke at a time. Tracing reads the canvas
// as the earlier strokes left it, so the strokes can't all be traced first and painted afterwards,
// and their order affects the picture.
bool PaintStrokes(PainterlySettings& s, CRGImgBufBase<uint8_t>& canvas, const CRGImgBufBase<uint8_t>& source,
                  const std::vector<float>& gx, const std::vector<float>& gy, int32_t R,
                  std::vector<RGPixelPoint>& starts, const CRGImgBufBase<uint8_t>& tip, bool progress)
{
    // Fisher-Yates from the end: position i - 1 swaps with one of the first i entries, itself
    // included.
    for (size_t i = starts.size(); i > 1; --i) {
        // Two draws are joined 15 bits apart so that r can reach past 32767; otherwise the tail of
        // a long list would be swapped with its early entries alone.
        const uint32_t r = uint32_t(Rand15()) << 15 | uint32_t(Rand15());
        std::swap(starts[i - 1], starts[r % i]);
    }
    // Spaces the progress calls: 1000 starts give k = 5 and so 200 calls. The lower bound of 1
    // keeps i % k from dividing by zero on short lists.
    const size_t k = std::max<size_t>(1, starts.size() / 200);
    for (size_t i = 0; i < starts.size(); ++i) {
        // Declared outside the block so that the nested scope has ended before ReportProgress is
        // called.
        bool painted;
        {
            OperationScope nested;  // the fills and blurs of a stroke report nothing
            painted = RenderStroke(s, canvas, MakeStroke(s, starts[i], R, source, canvas, gx, gy), tip);
        }
        if (!painted) return false;
        if (progress && i % k == 0) {
            // Asked at the outermost operation only: the effect's own scope is the caller's 1.
            uint32_t code = 0;
            if (!ReportProgress(code, 0, 0)) return Fail(s, code);
        }
    }
    return true;
}

}  // namespace

PainterlySettings PainterlySettings::FromParams(const void* params, uint32_t flags)
{
    PainterlySettings s;
    if (!params) return s;
    PainterlyParams p;
    // Copied as bytes because the caller's record need not be aligned for its doubles.
    std::memcpy(&p, params, sizeof p);
    s.maxLength = p.maxLength, s.minLength = p.minLength;
    s.curvature = p.curvature, s.threshold = p.threshold, s.blurFactor = p.blurFactor;
    // Switches in the record count as set just when they equal 1; a value such as 2 reads as off.
    s.simplify = p.simplify == 1;
    s.brushSize = p.brushSize, s.brushCount = p.brushCount;
    // Opacity as a byte: NaN and values outside 0..1 have none.
    s.opacity = p.opacity >= 0 ? (p.opacity <= 1 ? p.opacity : 1.0) : 0.0;
    s.endStamps = p.endStamps == 1;
    s.soften = p.soften == 1;
    s.outlineColour = p.outlineColour;
    s.outlines = p.outlines == 1;
    s.flags = flags;
    // Must follow the assignment of soften above, since smooth filling replaces the softening
    // blur.
    if (flags & 1) s.smoothFill = true, s.soften = false;
    return s;
}

// For example, 8 with count 3 gives 8, 4, 2, while 3 gives 3 alone, because its half is 1. The
// loop tests at the end, so a count of zero or below still yields one size.
std::vector<int32_t> PainterlyBrushSizes(int32_t largest, int32_t count)
{
    std::vector<int32_t> sizes;
    int32_t R = largest;
    do {
        sizes.push_back(R);
        R >>= 1;
    } while (R > 1 && int64_t(sizes.size()) < count);
    return sizes;
}

// Drops points that lie within tolerance of the simplified line. Both ends are kept, so a stroke
// of two or more points still has at least two, which RenderStroke relies on.
void SimplifyStroke(PainterlyStroke& stroke, double tolerance)
{
    const size_t n = stroke.points.size();
    // Written so that a NaN tolerance also leaves the stroke alone.
    if (!(tolerance > 0) || n < 3) return;
    std::vector<uint8_t> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    SimplifyRange(stroke.points, keep, tolerance, 0, n - 1);
    std::vector<DoublePoint> kept;
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) kept.push_back(stroke.points[i]);
    stroke.points.swap(kept);
}

// Gives the two points at distance h on either side of a, across the direction from a to b. For a
// = (0,0), b = (3,4), h = 5 they are (-4,3) and (4,-3). Which side comes first depends on the
// slope and not on the direction of travel, so callers must not rely on the order.
void PerpendicularOffsets(DoublePoint out[2], DoublePoint a, DoublePoint b, double h)
{
    if (b.x == a.x && b.y == a.y) {
        out[0] = out[1] = b;
        return;
    }
    const double dx = b.x - a.x, dy = b.y - a.y;
    // The axis-parallel cases are split off because the general formula divides by dy.
    if (dy == 0) {
        out[0] = {a.x, a.y + h}, out[1] = {a.x, a.y - h};
    } else if (dx == 0) {
        out[0] = {a.x + h, a.y}, out[1] = {a.x - h, a.y};
    } else {
        const double t = std::atan(-dx / dy), c = std::cos(t), s = std::sin(t);
        out[0] = {a.x - h * c, a.y - h * s}, out[1] = {a.x + h * c, a.y + h * s};
    }
}

// Divides the chord from c to a in the ratio of the neighbouring sides, which puts the point on
// the bisector of the angle at b. For a = (0,3), b = (0,0), c = (6,0), f is 6/9 and the result
// (2,2). b must differ from at least one of the others, or f is 0/0.
DoublePoint ChordDivisionPoint(DoublePoint a, DoublePoint b, DoublePoint c)
{
    const double u = std::hypot(b.x - c.x, b.y - c.y), v = std::hypot(a.x - b.x, a.y - b.y);
    const double f = u / (v + u);
    return {c.x + (a.x - c.x) * f, c.y + (a.y - c.y) * f};
}

// Gives the pair of ribbon corners at an inner point b, h to either side along the bisector of the
// angle a-b-c, so that two neighbouring segments can share them. If two of the points coincide,
// both corners become one point and the ribbon tapers to it.
void BisectorOffsets(DoublePoint out[2], DoublePoint a, DoublePoint b, DoublePoint c, double h)
{
    auto same = [](DoublePoint p, DoublePoint q) { return p.x == q.x && p.y == q.y; };
    if (same(c, a)) {
        out[0] = out[1] = a;
        return;
    }
    if (same(b, a)) {
        out[0] = out[1] = b;
        return;
    }
    if (same(c, b)) {
        out[0] = out[1] = c;
        return;
    }
    const DoublePoint q = ChordDivisionPoint(a, b, c);
    const double vx = q.x - b.x, vy = q.y - b.y;
    // On a straight run the division point falls on b and gives no direction: (0,0), (2,0), (4,0)
    // yields q = (2,0). The perpendicular of the next segment serves instead.
    if (vx == 0 && vy == 0) {
        PerpendicularOffsets(out, b, c, h);
        return;
    }
    // vy / vx is infinite for a vertical bisector: the corners stay along it.
    const double t = std::atan(vy / vx), cs = std::cos(t), sn = std::sin(t);
    out[0] = {b.x - h * cs, b.y - h * sn}, out[1] = {b.x + h * cs, b.y + h * sn};
}

namespace {

// Orders two corner pairs into a convex outline. The pairs come without a fixed side order, so
// joining them directly could give a crossed quadrilateral.
StrokePolygon Convexified(const DoublePoint prev[2], const DoublePoint cur[2])
{
    const RGDoublePoint four[4] = {{prev[0].x, prev[0].y}, {prev[1].x, prev[1].y}, {cur[0].x, cur[0].y},
                                   {cur[1].x, cur[1].y}};
    std::vector<RGDoublePoint> hull;
    StrokePolygon q{};
    if (!GetConvexHullXYdoubleImpl(four, 4, hull) || hull.size() < 3) return q;  // corners all (0, 0)
    // A hull of three vertices repeats its last one, giving corners 0, 1, 2, 2, so the polygon
    // still has four.
    for (int i = 0; i < 4; ++i) {
        const RGDoublePoint& h = hull[std::min<size_t>(i, hull.size() - 1)];
        q.corner[i] = {h.x, h.y};
    }
    return q;
}

}  // namespace

// Makes one polygon per segment, so four points give three. Neighbours share the corner pair at
// their common point, which leaves no gap at a bend.
std::vector<StrokePolygon> StrokePolygons(const PainterlyStroke& stroke)
{
    std::vector<StrokePolygon> polys;
    const auto& p = stroke.points;
    const size_t n = p.size();
    const double h = stroke.size * 0.5;
    if (n < 2) return polys;
    DoublePoint prev[2], cur[2];
    if (n == 2) {
        PerpendicularOffsets(prev, p[0], p[1], h);
        PerpendicularOffsets(cur, p[1], p[0], h);
        polys.push_back(Convexified(prev, cur));
        return polys;
    }
    PerpendicularOffsets(prev, p[0], p[1], h);
    for (size_t i = 1; i < n; ++i) {
        // Inner points use the bisector of both segments; the last point has just one segment and
        // takes its perpendicular.
        if (i < n - 1) BisectorOffsets(cur, p[i - 1], p[i], p[i + 1], h);
        else PerpendicularOffsets(cur, p[n - 1], p[n - 2], h);
        polys.push_back(Convexified(prev, cur));
        prev[0] = cur[0], prev[1] = cur[1];
    }
    return polys;
}

// Chooses by point count: none paints nothing, one stamps the tip, more fill a ribbon. stroke is a
// copy, so simplifying it doesn't touch the caller's.
bool RenderStroke(PainterlySettings& s, CRGImgBufBase<uint8_t>& canvas, PainterlyStroke stroke,
                  const CRGImgBufBase<uint8_t>& tip)
{
    if (stroke.points.empty()) return true;
    if (stroke.points.size() == 1) return StampBrush(s, canvas, stroke.points[0], stroke.colour, tip);
    if (s.simplify) SimplifyStroke(stroke, 0.5);
    const auto& p = stroke.points;
    const size_t n = p.size();
    if (n > 2) {
        // One-pixel end lines straight onto the canvas, at full colour.
        auto line = [&](const DoublePoint pair[2]) {
            // Clamped before the cast, because a double outside the int32_t range has no defined
            // conversion.
            auto ip = [](DoublePoint d) {
                return IntPoint{int32_t(std::clamp(std::trunc(d.x), -2e9, 2e9)),
                                int32_t(std::clamp(std::trunc(d.y), -2e9, 2e9))};
            };
            uint32_t code = 0;
            DrawLineOnImageBuf(code, canvas, stroke.colour, ip(pair[0]), ip(pair[1]), 0);
        };
        DoublePoint pair[2];
        PerpendicularOffsets(pair, p[0], p[1], stroke.size * 0.5);
        line(pair);
        PerpendicularOffsets(pair, p[n - 1], p[n - 2], stroke.size * 0.5);
        line(pair);
    }
    return FillStrokePolygons(s, canvas, StrokePolygons(stroke), stroke.colour, tip, p.front(), p.back());
}

// Compares reference and canvas over one grid cell, cut at the image edge. A cell wholly outside
// returns the defaults, with found false, and so places no stroke.
CellResult CellError(uint32_t gx, uint32_t gy, uint32_t step, const CRGImgBufBase<uint8_t>& reference,
                     const CRGImgBufBase<uint8_t>& canvas)
{
    CellResult r;
    const uint64_t x0 = uint64_t(gx) * step, y0 = uint64_t(gy) * step;
    const uint64_t x1 = std::min<uint64_t>(x0 + step, reference.width), y1 = std::min<uint64_t>(y0 + step, reference.height);
    if (x0 >= x1 || y0 >= y1) return r;
    double sum = 0, best = 0;
    for (uint64_t y = y0; y < y1; ++y)
        for (uint64_t x = x0; x < x1; ++x) {
            const uint8_t* a = PixelAt(reference, uint32_t(x), uint32_t(y));
            const uint8_t* b = PixelAt(canvas, uint32_t(x), uint32_t(y));
            double d2 = 0;
            for (int c = 0; c < 3; ++c) d2 += double(int(a[c]) - int(b[c])) * double(int(a[c]) - int(b[c]));
            const double d = std::sqrt(d2);
            sum += d;
            // Strictly greater, so the first of equal maxima in row order wins and a cell without
            // any difference leaves found false.
            if (d > best) best = d, r.found = true, r.x = uint32_t(x), r.y = uint32_t(y);
        }
    // Divides by the pixels really visited, so cells cut by the edge compare fairly with the
    // threshold.
    r.mean = sum / double((x1 - x0) * (y1 - y0));
    return r;
}

// Puts at most one start in a cell, at its pixel of largest difference. step must be at least 1,
// since the grid size divides by it.
void PlaceStrokeStarts(const PainterlySettings& s, const CRGImgBufBase<uint8_t>& reference,
                       const CRGImgBufBase<uint8_t>& canvas, uint32_t step, std::vector<RGPixelPoint>& starts,
                       bool firstLayer)
{
    starts.clear();
    const uint32_t W = reference.width, H = reference.height;
    // The bound is inclusive to reach the partial last cell: height 10 with step 6 needs cells 0
    // and 1. When the step divides the height, the extra cell is empty and CellError rejects it.
    // The counters are 64-bit so that they can pass any 32-bit bound.
    for (uint64_t gy = 0; gy <= H / step; ++gy)
        for (uint64_t gx = 0; gx <= W / step; ++gx) {
            const CellResult c = CellError(uint32_t(gx), uint32_t(gy), step, reference, canvas);
            // The first layer ignores the threshold, so any cell that differs at all gets a
            // stroke; later layers add strokes just where the mean difference is large enough.
            if (c.found && (firstLayer || c.mean > s.threshold)) starts.push_back({c.x, c.y});
        }
}

// Reduces the image to a luma plane and convolves it with the two Sobel kernels. The planes are
// packed W floats to a row, whatever the image stride, and MakeStroke indexes them that way.
bool ComputeLumaGradients(PainterlySettings& s, const CRGImgBufBase<uint8_t>& image, std::vector<float>& gx,
                          std::vector<float>& gy)
{
    const uint32_t W = image.width, H = image.height;
    std::vector<float> L;
    if (!Sized(L, uint64_t(W) * H) || !Sized(gx, uint64_t(W) * H) || !Sized(gy, uint64_t(W) * H))
        return Fail(s, kRgOutOfMemory);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const uint8_t* p = PixelAt(image, x, y);
            L[uint64_t(y) * W + x] = float(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]);
        }
    static const double kX[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
    static const double kY[9] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
    for (int k = 0; k < 2; ++k) {
        ConvolveRecord op = ConvolveRecordFor<float>();
        if (!ConvolveFloatImpl(op, L.data(), (k ? gy : gx).data(), W, H, 1, W, W, 3, 3, k ? kY : kX, 1.0, 0, 1))
            return Fail(s, op.error ? op.error : kRgOperationFailed);
    }
    return true;
}

// Traces a stroke from start in steps of one brush size, across the gradient and so along lines of
// equal luma. The colour is that of the source at the start and stays fixed. start must lie inside
// the image.
PainterlyStroke MakeStroke(const PainterlySettings& s, RGPixelPoint start, int32_t size,
                           const CRGImgBufBase<uint8_t>& source, const CRGImgBufBase<uint8_t>& canvas,
                           const std::vector<float>& gxPlane, const std::vector<float>& gyPlane)
{
    PainterlyStroke st;
    st.colour = Packed(PixelAt(source, start.x, start.y));
    st.size = size;
    double x = start.x, y = start.y;
    st.points.push_back({x, y});
    // The start counts as the first point, so maxLength 12 allows 11 steps. A value of 1 or below
    // leaves a single point, which is later stamped.
    const int32_t maxLength = std::min(s.maxLength, kMaxStrokePoints);
    const double W = source.width, H = source.height, R = size, c = s.curvature;
    double px = 0, py = 0;
    for (int32_t i = 1; i < maxLength; ++i) {
        // x and y are inside the image here: the start is, and a step that leaves it breaks out
        // below.
        const uint64_t at = uint64_t(y) * source.width + uint64_t(x);
        const double gx = gxPlane[at], gy = gyPlane[at];
        const double m = std::sqrt(gx * gx + gy * gy);
        if (m > 0) {
            // The gradient turned by a quarter: (4,0) gives the direction (0,1).
            double dx = -gy / m, dy = gx / m;
            // The quarter turn has two possible signs; the one nearer the previous direction is
            // taken, or the stroke could turn back on itself. The first step has no previous
            // direction to compare with.
            if (i >= 2 && dx * px + dy * py < 0) dx = -dx, dy = -dy;
            // Curvature weighs the new direction against the previous one: 1 follows the gradient
            // fully, smaller values bend more slowly. The sum needn't have unit length, so the
            // step divides by len.
            px = c * dx + (1 - c) * px, py = c * dy + (1 - c) * py;
        } else {
            // A flat spot gives no direction, so the stroke heads down the diagonal; with R = 8
            // that is about 5.66 pixels on each axis.
            px = py = 1;
        }
        const double len = std::sqrt(px * px + py * py);
        x += R * px / len, y += R * py / len;
        if (!std::isfinite(x) || !std::isfinite(y)) break;  // no direction left (curvature 0 from rest, NaN)
        if (x < 0 || x >= W || y < 0 || y >= H) {
            // The point outside is kept so that the ribbon runs up to the border. The loop must
            // end here, as the pixel reads below need a position inside.
            st.points.push_back({x, y});
            break;
        }
        // At this point the stroke holds i points. With minLength 4 the test first runs with five
        // held, and from then on the stroke ends where the canvas is already closer to the source
        // than the stroke colour is.
        if (i > s.minLength) {
            const uint8_t* S = PixelAt(source, uint32_t(x), uint32_t(y));
            const uint8_t* Q = PixelAt(canvas, uint32_t(x), uint32_t(y));
            if (Distance2(S, st.colour) > Distance2(S, Packed(Q))) break;
        }
        st.points.push_back({x, y});
    }
    if (s.simplify) SimplifyStroke(st, 0.95);
    return st;
}

// Combines the two gradient planes of the image and stretches the result to bytes, for use as the
// outline mask. The image must not be empty, because the minimum and maximum are dereferenced.
bool MakeEdgeMap(PainterlySettings& s, const CRGImgBufBase<uint8_t>& image, std::vector<uint8_t>& edges)
{
    std::vector<float> gx, gy;
    if (!ComputeLumaGradients(s, image, gx, gy)) return false;
    const uint32_t W = image.width, H = image.height;
    CRGImgBufExtern<float> xv(W, H, 1, W, gx.data());
    CRGImgBufExternConst<float> yv(W, H, 1, W, gy.data());
    uint32_t code = 0;
    // gx is the bottom buffer and receives the result, so from here on it no longer holds the
    // horizontal gradient.
    if (!CRGImgOverlayT<float>::Overlay(code, xv, yv, 0, 0, 1.0f, 0.0f, 47, 0)) return Fail(s, code);
    if (!Sized(edges, uint64_t(W) * H)) return Fail(s, kRgOutOfMemory);
    const auto [lo, hi] = std::minmax_element(gx.begin(), gx.end());
    const float mn = *lo, mx = *hi;
    // With a range of 2 to 10, the value 6 gives 4 / 8 * 255, so 127. A constant plane would
    // divide zero by zero and gets 255 instead.
    for (size_t i = 0; i < gx.size(); ++i) edges[i] = mx == mn ? 255 : uint8_t((gx[i] - mn) / (mx - mn) * 255);
    return true;
}

// Blurs the source into the canvas, then for each brush size makes a tip and a reference, finds
// the starts and paints over what the larger brushes left. Outlines come last, on top of the
// strokes.
bool PainterlyImpl(PainterlySettings& s, const CRGImgBufBase<uint8_t>& source, CRGImgBufBase<uint8_t>& canvas)
{
    s.code = 0;
    // The stride is checked just for images of more than one row, since a single row never uses it
    // to reach another.
    if (!source.ConstPixels() || !canvas.Pixels() || source.channels != 3 || canvas.channels != 3 ||
        source.width != canvas.width || source.height != canvas.height ||
        (source.height > 1 && (source.stride < uint64_t(source.width) * 3 || canvas.stride < uint64_t(canvas.width) * 3)))
        return Fail(s, kRgBadParameter);
    // Sizes below 2 give a grid step of 0.
    if (s.brushSize < 2) return Fail(s, kRgBadParameter);
    const bool progress = HasProgressCallback();
    OperationScope scope;
    const uint32_t W = source.width, H = source.height;
    if (W == 0 || H == 0) return true;
    // The nested steps run one level further in and report nothing of their own.
    auto quietly = [](auto&& step) {
        OperationScope nested;
        return step();
    };
    CRGRecursiveGaussian blur;
    if (!quietly([&] { return blur.BlurForPainterly(source, canvas, 60.0); }))
        return Fail(s, blur.error ? blur.error : kRgOperationFailed);
    std::vector<uint8_t> ref;
    std::vector<float> gx, gy;
    if (!Sized(ref, uint64_t(W) * H * 3)) return Fail(s, kRgOutOfMemory);
    CRGImgBufExtern<uint8_t> reference(W, H, 3, W * 3, ref.data());
    const std::vector<int32_t> sizes = PainterlyBrushSizes(s.brushSize, s.brushCount);
    std::vector<RGPixelPoint> starts;
    for (size_t layer = 0; layer < sizes.size(); ++layer) {
        // Blur and grid both follow the brush: with the default blur factor, sizes 8, 4 and 2 blur
        // by 7.6, 3.8 and 1.9 and use grid steps of 6, 3 and 1.
        const int32_t R = sizes[layer];
        std::vector<uint8_t> tipBytes;
        if (!MakeBrushTip(s, tipBytes, R)) return false;
        CRGImgBufExtern<uint8_t> tip{uint32_t(R), uint32_t(R), 1, uint32_t(R), tipBytes.data()};
        CRGRecursiveGaussian layerBlur;
        if (!quietly([&] { return layerBlur.BlurForPainterly(source, reference, R * s.blurFactor); }))
            return Fail(s, layerBlur.error ? layerBlur.error : kRgOperationFailed);
        // Must follow the blur: strokes take their direction from this layer's reference, while
        // their colour comes from the sharp source.
        if (!quietly([&] { return ComputeLumaGradients(s, reference, gx, gy); })) return false;
        PlaceStrokeStarts(s, reference, canvas, uint32_t(0.75 * R), starts, layer == 0);
        if (!PaintStrokes(s, canvas, source, gx, gy, R, starts, tip, progress)) return false;
    }
    if (s.outlines) {
        std::vector<uint8_t> edges;
        if (!quietly([&] { return MakeEdgeMap(s, source, edges); })) return false;
        CRGImgOverlay op;
        // The edge bytes act as a one-channel mask for a single colour, in the way the brush tip
        // does.
        AlphaBlendColorImpl(op, canvas.Pixels(), W, H, 3, canvas.stride, edges.data(), W, H, W, s.outlineColour, 0, 0,
                            0);
        s.code = op.code;
    }
    return s.code == 0;
}

}  // namespace Rastergem

using namespace Rastergem;

// Wraps the caller's pointers without copying; the output shares the source's size, channels and
// stride. The outcome travels in s.code, which is handed to the frame, so the bool result isn't
// needed.
RG_EXPORT RGBOOL RG_CALL _rg6_Painterly(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                        uint32_t stride, uint8_t* output, uint64_t, const void* params,
                                        uint32_t flags)
{
    return RunExportBool("rg6_Painterly", [&](Frame& f) {
        PainterlySettings s = PainterlySettings::FromParams(params, flags);
        CRGImgBufExternConst<uint8_t> src(width, height, channels, stride, source);
        CRGImgBufExtern<uint8_t> out(width, height, channels, stride, output);
        PainterlyImpl(s, src, out);
        f.code = s.code;
    }, FrameMode::RecordUnscoped);
}
