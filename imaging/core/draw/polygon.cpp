// The library's scan converter and the polygon fills built on it.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "colour/colour_match.h"
#include "compositing/compositing_ops.h"
#include "core/draw/draw.h"
#include "core/draw/pixels.h"
#include "core/fill_rect.h"
#include "core/frame.h"
#include "geometry/resize.h"

namespace Rastergem {

// Drops the fraction towards zero, so 3.7 gives 3 and -3.7 gives -3. The tests before the cast
// cover the values for which the conversion is undefined: NaN becomes 0 and the rest saturate.
int32_t TruncToInt32(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// NaN needs its own test because std::clamp would hand it back unchanged; it counts as opacity 0.
BlendTables::BlendTables(double opacity)
{
    // The tables are only meaningful for 0..1; outside that the sums would wrap.
    const double a = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    BlendColorIntoRow(a, nullptr, nullptr, src, dst, 256);
}

namespace {

// Sort key of an active edge: NaN (from infinite coordinates) sorts last, so the
// order stays a strict weak one.
double Key(double x) { return std::isnan(x) ? HUGE_VAL : x; }

// Edge i joins vertex i to the next one, the last vertex wrapping to 0. The x stored is the
// crossing at the centre of row y, and dx is its change per row: from (0, 0) to (10, 5), dx is 2
// and row 0 starts at x = 1. The caller inserts an edge only when one end is at or above the row
// centre and the other strictly below it, so the divisor is never zero and horizontal edges do not
// get in.
void InsertActiveEdge(PolygonScanData& d, uint32_t i, int64_t y)
{
    const uint32_t n = uint32_t(d.points.size());
    const DoublePoint& a = d.points[i];
    const DoublePoint& b = d.points[i + 1 == n ? 0 : i + 1];
    const DoublePoint& p = a.y < b.y ? a : b;
    const DoublePoint& q = a.y < b.y ? b : a;
    const double dx = (q.x - p.x) / (q.y - p.y);
    d.active.push_back({(double(y) + 0.5 - p.y) * dx + p.x, dx, int32_t(i)});
}

// An edge that is not in the list is simply ignored. This happens when the scan starts below both
// ends of an edge, which was then never inserted.
void RemoveActiveEdge(PolygonScanData& d, uint32_t i)
{
    for (size_t k = 0; k < d.active.size(); ++k)
        if (d.active[k].edge == int32_t(i)) {
            d.active.erase(d.active.begin() + ptrdiff_t(k));
            return;
        }
}

// Row of a y value: the conversion's ceil/floor, saturated to 64 bits' safe range.
int64_t RowOf(double v)
{
    if (v >= 9.0e15) return int64_t(9.0e15);
    if (v <= -9.0e15) return int64_t(-9.0e15);
    return int64_t(v);
}

}  // namespace

namespace {
// A vertex count no caller's array reaches and non-finite coordinates are refused
// before anything else reads the vertices.
bool VerticesOk(const DoublePoint* points, uint32_t count)
{
    if (!points || count == 0 || count > kMaxPolygonPoints) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    return true;
}
}  // namespace

// Sweeps the rows from top to bottom, keeping a list of the edges that cross the current row
// centre, and appends the stretches between successive crossings to spans. Existing entries in
// spans are kept, and new ones come out ordered by row, then from left to right, which the pattern
// fill depends on. The result is 0 on success, also when no row is covered.
uint32_t BuildPolygonScanlines(PolygonScanData& d, uint32_t count, const DoublePoint* points,
                               std::vector<PolygonSpan>& spans, int64_t firstRow, int64_t lastRow)
{
    if (!VerticesOk(points, count)) return kRgBadParameter;
    d.points.assign(points, points + count);
    d.active.clear();
    d.active.reserve(count);
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return d.points[a].y < d.points[b].y; });

    // A row counts when its centre, y + 0.5, lies within the polygon's height. Heights 1.2 to 3.7
    // give ceil(0.7) = 1 and floor(3.2) = 3, so rows 1 to 3. Limiting this range to firstRow and
    // lastRow keeps the cost of a huge polygon tied to the rows wanted.
    const int64_t y0 = std::max<int64_t>(RowOf(std::ceil(d.points[order.front()].y - 0.5)), firstRow);
    const int64_t y1 = std::min<int64_t>(RowOf(std::floor(d.points[order.back()].y - 0.5)), lastRow);
    if (y0 > y1) return 0;
    uint32_t next = 0;
    for (int64_t y = y0; y <= y1; ++y) {
        const double centre = double(y) + 0.5;
        // The first pass also takes in the vertices above a clipped start row; edges crossing that
        // row are inserted with their x computed directly for it, so the skipped rows need no
        // stepping.
        for (; next < count && d.points[order[next]].y <= centre; ++next) {
            const uint32_t i = order[next];
            const uint32_t prev = i == 0 ? count - 1 : i - 1, succ = i + 1 == count ? 0 : i + 1;
            // The neighbour's height decides the fate of the shared edge. At or above the previous
            // row centre, the neighbour was handled earlier and the edge ends here; below the
            // current centre, the edge begins here. In between, the edge lies between two centres
            // and crosses neither, so it is left out. An edge is thus active from its upper end
            // inclusive to its lower end exclusive, and a vertex on a centre is not counted twice.
            if (d.points[prev].y <= centre - 1.0) RemoveActiveEdge(d, prev);
            else if (d.points[prev].y > centre) InsertActiveEdge(d, prev, y);
            if (d.points[succ].y <= centre - 1.0) RemoveActiveEdge(d, i);
            else if (d.points[succ].y > centre) InsertActiveEdge(d, i, y);
        }
        // Between vertices the order rarely changes: test before sorting.
        auto& act = d.active;
        auto less = [](const ActiveEdge& a, const ActiveEdge& b) { return Key(a.x) < Key(b.x); };
        if (!std::is_sorted(act.begin(), act.end(), less)) std::sort(act.begin(), act.end(), less);
        // Crossings are taken in pairs, which is the even-odd rule: where a polygon overlaps
        // itself twice, the overlap stays empty.
        for (size_t k = 0; k + 1 < act.size(); k += 2) {
            const double xl = act[k].x, xr = act[k + 1].x;
            if (std::isnan(xl) || std::isnan(xr)) continue;
            // Both ends are truncated and inclusive, so crossings at 2.3 and 5.8 cover pixels 2 to
            // 5, and a right edge exactly on 4.0 still covers pixel 4. The exact crossings travel
            // along in the span.
            const int32_t l = TruncToInt32(xl), r = TruncToInt32(xr);
            if (l <= r) spans.push_back({int32_t(y), l, r, xl, xr});
        }
        // Stepping comes after the spans are emitted, because a newly inserted edge already holds
        // its x for this row.
        for (ActiveEdge& e : act) e.x += e.dx;
    }
    return 0;
}

uint32_t BuildPolygonScanlinesFromIntPoints(PolygonScanData& d, const std::vector<IntPoint>& points,
                                            std::vector<PolygonSpan>& spans)
{
    std::vector<DoublePoint> p(points.size());
    for (size_t i = 0; i < points.size(); ++i) p[i] = {double(points[i].x), double(points[i].y)};
    // A size beyond 32 bits saturates instead of wrapping to a small count. An empty list is
    // refused as a bad parameter.
    return BuildPolygonScanlines(d, uint32_t(std::min<size_t>(p.size(), UINT32_MAX)), p.data(), spans);
}

// The box starts inverted and grows with each point, then both corners are clamped to the image.
// In an image 100 wide, x from -20 to 150 becomes 0 to 99, while a polygon wholly at 200 to 300
// collapses to 99 and 99, an extent of zero.
PolygonBounds GetClampedPolygonBounds(uint32_t width, uint32_t height, const DoublePoint* points, uint32_t count)
{
    PolygonBounds b{double(width), double(height), 0.0, 0.0};
    for (uint32_t i = 0; i < count; ++i) {
        b.minX = std::min(b.minX, points[i].x);
        b.minY = std::min(b.minY, points[i].y);
        b.maxX = std::max(b.maxX, points[i].x);
        b.maxY = std::max(b.maxY, points[i].y);
    }
    // For an empty image, width - 1 would be -1 and std::clamp would get its limits in the wrong
    // order, which is undefined.
    const double w1 = width ? double(width) - 1 : 0.0, h1 = height ? double(height) - 1 : 0.0;
    b.minX = std::clamp(b.minX, 0.0, w1);
    b.maxX = std::clamp(b.maxX, 0.0, w1);
    b.minY = std::clamp(b.minY, 0.0, h1);
    b.maxY = std::clamp(b.maxY, 0.0, h1);
    return b;
}

namespace {

// A span cut to the image; false when nothing of it is inside.
bool ClipSpan(const PolygonSpan& s, uint32_t width, uint32_t height, uint32_t& x1, uint32_t& x2)
{
    // The sign is tested before the cast, which would turn a negative row into a large one. x1 and
    // x2 are both inclusive and are set only when the result is true.
    if (s.row < 0 || uint32_t(s.row) >= height || width == 0) return false;
    const int64_t l = std::max<int64_t>(s.xLeft, 0), r = std::min<int64_t>(s.xRight, int64_t(width) - 1);
    if (l > r) return false;
    x1 = uint32_t(l);
    x2 = uint32_t(r);
    return true;
}

// Draws the polygon enlarged 4 times, or 16 with flag 8, into a one-channel mask, shrinks the mask
// to pixel size so that its grey levels express coverage, and blends the colour through it.
// Opacity counts only with flag 1.
bool PolygonFillAntialiased(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, const DoublePoint* points, uint32_t count, const PolygonBounds& bb,
                            uint32_t colour, double opacity, uint32_t flags)
{
    const double s = (flags & 8) ? 16.0 : 4.0;
    const double a = (flags & 1) ? (std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0)) : 1.0;
    const uint64_t mw = uint64_t(std::ceil(s * (bb.maxX - bb.minX)));
    const uint64_t mh = uint64_t(std::ceil(s * (bb.maxY - bb.minY)));
    // Bounds without extent leave nothing to draw, as with a polygon wholly beside the image, and
    // this counts as success.
    if (mw == 0 || mh == 0) return true;
    if (mw > UINT32_MAX || mh > UINT32_MAX) {
        code = kRgOutOfMemory;
        return false;
    }
    CRGImgBuf<uint8_t> mask(uint32_t(mw), uint32_t(mh), 1);
    if (!mask.Pixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    // The inner fill writes only covered pixels, so the rest of the mask has to be zero
    // beforehand.
    mask.Fill(0);
    std::vector<DoublePoint> scaled(count);
    const double fx = std::floor(bb.minX), fy = std::floor(bb.minY);
    for (uint32_t i = 0; i < count; ++i) scaled[i] = {(points[i].x - fx) * s, (points[i].y - fy) * s};
    {
        OperationScope inner;
        // Flags 0 selects the plain fill, so this call does not come back here. Opacity is carried
        // by the mask value instead: 0.5 writes 127.
        if (!PolygonFillImageImpl(code, mask.Pixels(), mask.width, mask.height, 1, mask.stride, scaled.data(), count,
                                  nullptr, 0, 0, 0, uint32_t(255 * a), 1.0, nullptr, 0, 0))
            return false;
    }
    const uint32_t w2 = uint32_t(bb.maxX - bb.minX + 1), h2 = uint32_t(bb.maxY - bb.minY + 1);
    CRGImgBuf<uint8_t> reduced(w2, h2, 1);
    if (!reduced.Pixels()) {
        code = kRgOutOfMemory;
        return false;
    }
    uint32_t rc = 0;
    if (!ResizeImageImpl(&rc, mask.Pixels(), mask.width, mask.height, reduced.Pixels(), 1, w2, h2, mask.stride,
                         reduced.stride, 15, 0)) {
        // A failure that sets no code of its own is still reported with a non-zero one.
        code = rc ? rc : kRgOperationFailed;
        return false;
    }
    uint32_t c = colour;
    // Exchanges the first and third colour bytes, 0x112233 becoming 0x332211; the top byte is
    // dropped.
    if ((flags & 2) && channels != 1) c = (colour & 0x00FF00) | (colour & 0xFF) << 16 | (colour >> 16 & 0xFF);
    CRGImgOverlay op;
    // The bounds are clamped to be non-negative, so truncation here equals the floor used as the
    // origin of the scaled points.
    if (!AlphaBlendColorImpl(op, image, width, height, channels, stride, reduced.Pixels(), w2, h2, reduced.stride, c,
                             TruncToInt32(bb.minX), TruncToInt32(bb.minY), 0)) {
        code = op.code;
        return false;
    }
    return true;
}

}  // namespace

// Checks the arguments, then either hands over to the anti-aliased path (flag 4) or scans the
// polygon once and writes each span by pattern, index or colour bytes. Flag 1 blends with opacity
// and cannot be combined with a pattern; flag 2 exchanges the first and third colour bytes.
bool PolygonFillImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, const DoublePoint* points, uint32_t count, const uint8_t* pattern,
                          uint32_t patternWidth, uint32_t patternHeight, uint32_t patternStride, uint32_t colour,
                          double opacity, const RGBQuad* palette, uint32_t paletteEntries, uint32_t flags)
{
    code = 0;
    if (count < 3 || !image || !VerticesOk(points, count) || (channels != 1 && channels != 3 && channels != 4) ||
        ((flags & 1) && pattern) || (pattern && (patternWidth == 0 || patternHeight == 0))) {
        code = kRgBadParameter;
        return false;
    }
    if (width == 0 || height == 0) return true;
    const PolygonBounds bb = GetClampedPolygonBounds(width, height, points, count);
    if (flags & 4)
        return PolygonFillAntialiased(code, image, width, height, channels, stride, points, count, bb, colour, opacity,
                                      flags);
    PolygonScanData data;
    std::vector<PolygonSpan> spans;
    if (const uint32_t rc = BuildPolygonScanlines(data, count, points, spans, 0, int64_t(height) - 1)) {
        code = rc;
        return false;
    }
    // The caller's palette is read only through the matcher's copy (at most its entries).
    CRGImgColorMatch match;
    match.SetPalette(palette, palette ? paletteEntries : 0);
    const FillColourBytes bytes(colour, match, palette != nullptr, channels, flags & 2);
    const uint8_t* c = bytes.c;
    const bool blend = flags & 1;
    const BlendTables t(opacity);
    const uint8_t index = uint8_t(colour);

    uint32_t patternRow = 0;
    int64_t previousRow = INT64_MIN;
    for (const PolygonSpan& s : spans) {
        const int64_t clamped = std::clamp<int64_t>(s.row, 0, int64_t(height) - 1);
        // The pattern row moves on by one when the span's row changes, and spans sharing a row
        // share it. With a pattern 3 high, spans on rows 5, 5, 6, 7, 8 use pattern rows 0, 0, 1,
        // 2, 0. INT64_MIN marks that no span has been seen, so the first one uses row 0.
        if (patternHeight && previousRow != INT64_MIN && clamped != previousRow) patternRow = (patternRow + 1) % patternHeight;
        previousRow = clamped;
        uint32_t x1, x2;
        if (!ClipSpan(s, width, height, x1, x2)) continue;
        uint8_t* p = image + uint64_t(s.row) * stride + uint64_t(x1) * channels;
        const uint32_t n = x2 - x1 + 1;
        if (pattern) {
            const uint8_t* prow = pattern + uint64_t(patternRow) * patternStride;
            // Pattern columns are counted from the left of the clamped bounds, not from each
            // span's start, so the pattern lines up from row to row.
            const int64_t start = TruncToInt32(double(x1) - bb.minX);
            for (uint32_t k = 0; k < n; ++k, p += channels) {
                const int64_t col = ((start + k) % patternWidth + patternWidth) % patternWidth;
                std::copy_n(prow + uint64_t(col) * channels, channels, p);
            }
        } else if (channels == 1) {
            if (!blend) std::fill_n(p, n, index);
            else if (!palette)
                for (uint32_t k = 0; k < n; ++k) p[k] = t.Blend(p[k], index);
            else
                for (uint32_t k = 0; k < n; ++k) {
                    // Palette indices cannot be mixed as numbers, so the pixel's entry is looked
                    // up, its red, green and blue are blended, and the result is matched back to
                    // an index.
                    const RGBQuad& e = match.Entry(p[k]);
                    p[k] = match.FindClosestColor(t.Blend(e.red, c[0]), t.Blend(e.green, c[1]), t.Blend(e.blue, c[2]));
                }
        } else if (channels == 3) {
            if (!blend) FillRGBRun(p, n, c[0], c[1], c[2]);
            else
                for (uint32_t k = 0; k < n * 3; ++k) p[k] = t.Blend(p[k], c[k % 3]);
        } else {
            // The fourth byte is handled like the others, taking the top byte of the colour.
            for (uint32_t k = 0; k < n * 4; ++k) p[k] = blend ? t.Blend(p[k], c[k % 4]) : c[k % 4];
        }
    }
    return true;
}

bool PolygonFillImage16Impl(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, const DoublePoint* points, uint32_t count, const uint16_t* colour,
                            double opacity, uint32_t flags)
{
    code = 0;
    if (count < 3 || !image || !colour || !points || (channels != 1 && channels != 3 && channels != 4)) {
        code = kRgBadParameter;
        return false;
    }
    if (width == 0 || height == 0) return true;
    const double a = std::isnan(opacity) ? 0.0 : std::clamp(opacity, 0.0, 1.0);
    PolygonScanData data;
    std::vector<PolygonSpan> spans;
    if (const uint32_t rc = BuildPolygonScanlines(data, count, points, spans, 0, int64_t(height) - 1)) {
        code = rc;
        return false;
    }
    uint16_t c[4] = {colour[0], 0, 0, 0};
    // Only as many colour values are read as the image has channels, so a one-channel caller may
    // pass a single value.
    for (uint32_t k = 1; k < channels; ++k) c[k] = colour[k];
    if ((flags & 2) && channels != 1) std::swap(c[0], c[2]);
    for (const PolygonSpan& s : spans) {
        uint32_t x1, x2;
        if (!ClipSpan(s, width, height, x1, x2)) continue;
        // stride is added to a uint16_t pointer and therefore counts 16-bit elements, not bytes.
        uint16_t* p = image + uint64_t(s.row) * stride + uint64_t(x1) * channels;
        for (uint32_t x = x1; x <= x2; ++x, p += channels)
            for (uint32_t k = 0; k < channels; ++k)
                p[k] = (flags & 1) ? uint16_t(p[k] * (1.0 - a) + c[k] * a) : c[k];
    }
    return true;
}

bool PolygonFill1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                         const DoublePoint* points, uint32_t count, uint32_t value)
{
    code = 0;
    if (count < 3 || !bits || !points) {
        code = kRgBadParameter;
        return false;
    }
    if (width == 0 || height == 0) return true;
    PolygonScanData data;
    std::vector<PolygonSpan> spans;
    if (const uint32_t rc = BuildPolygonScanlines(data, count, points, spans, 0, int64_t(height) - 1)) {
        code = rc;
        return false;
    }
    const uint32_t total = uint32_t(std::min<size_t>(spans.size(), UINT32_MAX));
    for (uint32_t i = 0; i < total; ++i) {
        uint32_t x1, x2;
        // ClipSpan's right end is inclusive while the run's end is passed as one past it, hence x2
        // + 1.
        if (ClipSpan(spans[i], width, height, x1, x2)) FillBitRun(bits, stride, uint32_t(spans[i].row), x1, x2 + 1, value);
        // Stopping here leaves the spans already filled in the image.
        if (!ReportProgress(code, i, total)) return false;
    }
    return true;
}

bool PolygonFillImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buffer, const DoublePoint* fourPoints,
                         uint32_t colour, double opacity, uint32_t flags)
{
    // fourPoints must hold four vertices, since the count is fixed here.
    return PolygonFillImageImpl(code, buffer.Pixels(), buffer.width, buffer.height, buffer.channels, buffer.stride,
                                fourPoints, 4, nullptr, 0, 0, 0, colour, opacity, nullptr, 0, flags);
}

}  // namespace Rastergem
