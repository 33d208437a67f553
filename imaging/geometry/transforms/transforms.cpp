// Mapping formulas of the displacement transforms.
#include "geometry/transforms/xform.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>

#include "core/draw/draw.h"
#include "core/frame.h"
#include "core/rand15.h"
#include "filters/convex_hull.h"
#include "geometry/polywarp.h"

namespace Rastergem {
namespace CRGImgTransform {

// Scales the offset (dx, dy) by r / d, so the direction stays and only the distance changes; a
// negative r lands on the opposite side of the centre.
void CRadial::Place(double x, double cx, double cy, double dx, double dy, double d, double r, double* sx, double* sy)
{
    // Straight above or below the centre x is kept and the sign of dy picks the side. This branch
    // never divides by d, so it also covers the centre itself, where dy = 0 gives cy + r.
    if (dx == 0) {
        *sx = x;
        *sy = dy < 0 ? cy - r : cy + r;
        return;
    }
    *sx = cx + r * dx / d;
    *sy = cy + r * dy / d;
}

// Multiplies the distance by a sine that grows from 0 at the centre to 1 where d equals radius.
// With radius 100, a point at distance 50 goes to sin(pi / 4) * 50, about 35.4.
bool CLensPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    // Returning true without writing sx and sy means "unmoved". It relies on the caller having set
    // them to x and y first, as MapThroughList does; the other transforms here count on the same.
    if (d == 0 || d > lensRadius) return true;
    const double t = d / radius;
    Place(x, cx, cy, dx, dy, d, std::sin(t * pi * 0.5) * d, sx, sy);
    return true;
}

// Adds a share of amount that falls linearly with the distance: with radius 100 and amount 20, a
// point at distance 50 goes to 0.5 * 20 + 50 = 60.
bool CPinchPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    if (d == 0 || d > pinchRadius) return true;
    const double t = d / radius;
    // A negative amount could push the distance below 0 and throw the point across the centre; the
    // clamp stops it at the centre.
    Place(x, cx, cy, dx, dy, d, std::max(0.0, (1 - t) * amount + d), sx, sy);
    return true;
}

// Adds strength times a profile curve f(t) to the distance. Unlike the lens and the pinch it has
// no limiting radius, so t can exceed 1 and the curves must be read beyond that too.
bool CPointAttractor::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    if (d == 0) return true;
    const double t = d / radius;
    double f = 0;
    switch (profile) {
    case 0: f = 1 - t * factor; break;
    case 1: f = std::sin(factor * pi * t); break;
    case 2: f = std::cos(t * pi * factor) * 0.5 + 0.5; break;
    // Equals t * factor * (t * factor - 1): negative while t * factor is between 0 and 1 (-0.25 at
    // 0.5), zero at 1 and growing quadratically after it.
    case 3: {
        const double u = -(t * factor);
        f = u + u * u;
        break;
    }
    // A cubic around t = 0.7: about 0 at the centre, 0.5 at t = 0.7 and about 1.43 at t = 1. This
    // profile does not use factor.
    case 4: {
        const double u = t - 0.7;
        f = (18 * u * u * u + 12 * u * u + u - 2) * 0.5 + 1.5;
        break;
    }
    case 5: f = std::atan(t * factor); break;
    default: f = 0; break;
    }
    Place(x, cx, cy, dx, dy, d, std::max(0.0, f * strength + d), sx, sy);
    return true;
}

// Shrinks the distance by the share s, which grows outwards. With radius 100, a point at distance
// 50 goes to 25 in the linear profile, and to about 40.2 in profile 1, where s = sin(pi / 16),
// about 0.195.
bool CWowPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double dx = x - centreX, dy = y - centreY, d = std::sqrt(dx * dx + dy * dy);
    if (d == 0 || d > wowRadius) return true;
    const double t = d / radius;
    const double s = profile == 1 ? std::sin(t * pi * 0.125) : t;
    Place(x, centreX, centreY, dx, dy, d, (1 - s) * d, sx, sy);
    return true;
}

bool CRipplePoints::Setup(uint32_t w, uint32_t h, double r, double amp, double n, double ox, double oy, uint32_t prof)
{
    SetImageSize(w, h);
    rippleRadius = r;
    amplitude = amp;
    waves = n;
    offsetX = ox;
    offsetY = oy;
    profile = prof;
    return true;
}

// Adds a sine of the distance to the distance itself, so points swing in and out along their ray.
// The centre needs no test of its own, because dx is 0 there and Place does not divide by d.
bool CRipplePoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    if (d > rippleRadius) return true;
    const double q = d / rippleRadius;
    // The envelope of the ripple over q = 0..1: profiles 1, 2 and 4 fade from 1 at the centre to 0
    // at the rim, profile 3 rises from 0 to 1, and the rest keep full strength.
    double g = 1;
    switch (profile) {
    case 1: g = 1 - q; break;
    case 2: g = (1 - q) * (1 - q); break;
    case 3: g = std::sin(pi * 0.5 * q); break;
    case 4: g = std::cos(pi * 0.5 * q); break;
    default: g = 1; break;
    }
    // waves counts half periods between centre and rim. With waves 4 and rippleRadius 100,
    // distance 12.5 gives sin(pi / 2) = 1, the full amplitude times g.
    Place(x, cx, cy, dx, dy, d, d + std::sin(pi * q * waves) * amplitude * g, sx, sy);
    return true;
}

// Full rotation at the centre and none at spinRadius, so the turned disc joins its unmoved
// surroundings without a step.
double CSpinPoints::Falloff(double d) const { return 1 - d / spinRadius; }

// Replaces only the angle's share; the rotation in CSpinPoints::MapPoint is reused through the
// virtual call. The share is 1 at the centre and 1 - cos(k) at the rim, and it can pass 1: with k
// = 2 pi, t = 0.5 gives 1.5.
double CSpinWavePoints::Falloff(double d) const
{
    const double t = d / spinRadius;
    return 1 - std::cos(t * k) * t;
}

bool CSpinPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double cx = centreX + offsetX, cy = centreY + offsetY;
    const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
    if (d == 0 || d > spinRadius) return true;
    // Each point turns about the centre by its own angle and keeps its distance. With the linear
    // falloff and an angle of 1 radian, a point halfway out turns by 0.5.
    const double a = Falloff(d) * angle;
    const double c = std::cos(a), s = std::sin(a);
    *sx = cx + dx * c - dy * s;
    *sy = cy + dx * s + dy * c;
    return true;
}

bool CEllipsePoints::Setup(uint32_t w, uint32_t h, double ea, double eb, double ox, double oy, uint32_t m)
{
    // An unknown mode is refused before a field changes. Mode 0 stretches along rows, 1 along
    // columns, 2 along both.
    if (m > 2) return false;
    SetImageSize(w, h);
    a = ea;
    b = eb;
    // MapPoint reads only the squares, so changing a or b without Setup has no effect on the
    // mapping.
    a2 = ea * ea;
    b2 = eb * eb;
    offsetX = ox;
    offsetY = oy;
    mode = m;
    return true;
}

bool CEllipsePoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double u = x - offsetX, v = y - offsetY;
    // Written as a negated test so that not-a-number is refused as well.
    if (!(u >= 0 && v >= 0 && u <= width && v <= height)) return false;
    if (mode == 1 || mode == 2) {
        // h is half the height of the ellipse in column u, and the chord of length 2h is spread
        // over the full height. With height 200, centreY 100 and h 50, v = 50 gives 0, 100 gives
        // 100 and 150 gives 200.
        const double s = (1 - (u - centreX) * (u - centreX) / a2) * b2;
        // Columns at or beyond the ellipse's sides have no chord. Refusing s = 0 too keeps the
        // division by 2h from dividing by zero.
        if (!(s > 0)) return false;
        const double h = std::sqrt(s);
        *sy = (v - (centreY - h)) / (2 * h) * height;
        *sx = u;
    }
    if (mode == 0 || mode == 2) {
        // Uses the incoming v, not the sy written above, so in mode 2 the two axes do not
        // influence each other.
        const double s = (1 - (v - centreY) * (v - centreY) / b2) * a2;
        if (!(s > 0)) return false;
        const double h = std::sqrt(s);
        *sx = (u - (centreX - h)) / (2 * h) * width;
        if (mode == 0) *sy = v;
    }
    return true;
}

bool COffsetPoints::Setup(uint32_t w, uint32_t h, double dx, double dy, uint32_t wrapMode)
{
    SetImageSize(w, h);
    shiftX = dx;
    shiftY = dy;
    wrap = wrapMode;
    return true;
}

bool COffsetPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    // The shift is subtracted: position x takes its content from x - shiftX, so a positive shift
    // moves the picture right and down.
    double X = x - shiftX, Y = y - shiftY;
    // Mode 1 wraps both axes, 2 only x and 3 only y. The size is added or taken off once, not
    // repeatedly: with width 100, x = 10 and shift 30 give -20 and then 80, but shift 230 gives
    // -220 and then -120, still outside.
    if (wrap == 1 || wrap == 2) {
        if (X < 0) X += width;
        else if (X > double(width) - 1) X -= width;
    }
    if (wrap == 1 || wrap == 3) {
        if (Y < 0) Y += height;
        else if (Y > double(height) - 1) Y -= height;
    }
    *sx = X;
    *sy = Y;
    return true;
}

bool CRandomPoints::Setup(uint32_t w, uint32_t h, double a)
{
    // Checked before seeding, so a refused size leaves both amount and the generator as they were.
    if (!SetImageSize(w, h)) return false;
    amount = a;
    // Reaches only the adding thread's generator; pool workers draw from their own.
    Rastergem::SeedRand15(static_cast<uint32_t>(std::time(nullptr)));
    return true;
}

bool CRandomPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    // The remainders are 0..999, so the factor in brackets runs from 0.001 to 1 and the shift from
    // just above -amount / 2 up to amount / 2; with amount 10 that is -4.99 to 5.
    const int r1 = Rand15(), r2 = Rand15();
    *sx = x + amount * (1 - (r1 % 1000) / 1000.0) - amount / 2;
    *sy = y + amount * (1 - (r2 % 1000) / 1000.0) - amount / 2;
    return true;
}

bool CUserPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    // Preset so that a callback that writes neither output leaves the point in place. The callback
    // is called without a null test and must be set before the first mapping.
    double ox = x, oy = y;
    const bool ok = callback(x, y, &ox, &oy, user) != 0;
    *sx = ox;
    *sy = oy;
    return ok;
}

// ---- Shift tables ----

bool CCenterShiftPoints::MapByColumn(double x, double y, double* sx, double* sy) const
{
    *sx = x;
    // Must come before the table is indexed. The negated test also catches not-a-number, and with
    // an empty table each x ends here or in the branch for negative x.
    if (!(x < double(table.size()))) {
        *sx = width;
        *sy = y;
        return true;
    }
    if (x < 0) {
        *sx = 0;
        *sy = y;
        return true;
    }
    // s is the row of the line in this column, and r the number of rows from there to the last
    // one.
    const double s = table[static_cast<size_t>(x)], r = (double(height) - 1) - s;
    // The parts on either side of the line are scaled separately, so that they meet at centreY.
    // With height 101, centreY 50 and s 20, y = 10 gives 10 * 50 / 20 = 25 and y = 60 gives 40 /
    // 80 * 50 + 50 = 75. The zero tests avoid dividing when the line lies on the first or last
    // row.
    if (y >= s) {
        const double d = y - s;
        *sy = (d != 0 && r != 0) ? d / r * centreY + centreY : y;
    } else {
        *sy = s != 0 ? y * centreY / s : y;
    }
    return true;
}

// The counterpart of MapByColumn with the axes exchanged: the table has one entry per row, and
// each entry is a column.
bool CCenterShiftPoints::MapByRow(double x, double y, double* sx, double* sy) const
{
    *sy = y;
    if (!(y < double(table.size()))) {
        *sy = height;
        *sx = x;
        return true;
    }
    if (y < 0) {
        *sy = 0;
        *sx = x;
        return true;
    }
    const double s = table[static_cast<size_t>(y)], r = (double(width) - 1) - s;
    if (x >= s) {
        const double d = x - s;
        *sx = (d != 0 && r != 0) ? d / r * centreX + centreX : x;
    } else {
        *sx = s != 0 ? x * centreX / s : x;
    }
    return true;
}

double CLineSlicePoints::ShiftAt(uint32_t i) const
{
    if (direction > 1) return 0;
    const uint32_t n = direction == 0 ? width : height;
    // Both cases give a constant line; a single entry would otherwise divide by n - 1 = 0.
    if (start == end || n == 1) return start;
    // Dividing by n - 1 puts the last entry exactly on end: for n = 5, start 10 and end 30 the
    // entries are 10, 15, 20, 25, 30.
    return start + i * (double(end) - start) / (double(n) - 1);
}

// Needs the image size, direction, start and end to be set already, and must run again after a
// change to them, since MapPoint reads only the finished table.
void CLineSlicePoints::BuildShiftTable()
{
    const uint32_t n = direction == 1 ? height : width;
    table.assign(n, 0.0);
    for (uint32_t i = 0; i < n; ++i) table[i] = ShiftAt(i);
}

bool CLineSlicePoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    if (direction == 0) return MapByColumn(x, y, sx, sy);
    if (direction == 1) return MapByRow(x, y, sx, sy);
    return true;
}

double CZigZagPoints::ShiftAt(uint32_t i) const
{
    const double size = direction == 1 ? height : width;
    const double centre = direction == 1 ? centreX : centreY;
    const int32_t p = period;
    // Zero would divide by zero in the remainder below, and a negative period would turn into a
    // huge unsigned one.
    if (p <= 0) return centre;
    const int32_t m = static_cast<int32_t>(i % uint32_t(p)), half = p / 2;
    // A period of 2 or 3 leaves no slope to draw (half - 1 = 0): the line stays at the centre.
    if (half - 1 == 0) return centre;
    // A rising half followed by a falling one, each reaching its end value. Period 8 gives half =
    // 4 and t = -0.5, -0.17, 0.17, 0.5, 0.5, 0.17, -0.17, -0.5, so the line swings by amount *
    // size / 2 to each side of the centre.
    const double t = m < half ? double(m) / (half - 1) - 0.5 : double(p - m - 1) / (half - 1) - 0.5;
    return t * amount * size + centre;
}

void CZigZagPoints::BuildShiftTable()
{
    table.clear();
    if (direction > 1) return;  // no table: such a zig-zag moves nothing
    const uint32_t n = direction == 1 ? height : width;
    table.assign(n, 0.0);
    for (uint32_t i = 0; i < n; ++i) table[i] = ShiftAt(i);
}

bool CZigZagPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    if (direction == 0) return MapByColumn(x, y, sx, sy);
    if (direction == 1) return MapByRow(x, y, sx, sy);
    return true;
}

void CWavePoints::BuildShiftTable()
{
    table.clear();
    if (direction > 3) return;
    // Odd directions hold one entry per row, even ones one per column; directions 0 and 1 use the
    // sine, 2 and 3 the cosine. MapPoint must pair them the same way.
    const bool rows = direction == 1 || direction == 3;
    const uint32_t n = rows ? height : width;
    const double centre = rows ? centreX : centreY;
    table.assign(n, 0.0);
    for (uint32_t i = 0; i < n; ++i) {
        // The phase ends at pi * waves, so waves counts half periods: with n = 101 and waves 2,
        // entry 25 has phase pi / 2, the peak of the sine. A single entry would divide by zero and
        // gets phase 0.
        const double phase = n > 1 ? double(i) / (double(n) - 1) * pi * waves : 0.0;
        table[i] = (direction < 2 ? std::sin(phase) : std::cos(phase)) * amplitude + centre;
    }
}

bool CWavePoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    if (direction == 0 || direction == 2) return MapByColumn(x, y, sx, sy);
    if (direction == 1 || direction == 3) return MapByRow(x, y, sx, sy);
    return true;
}

// ---- Texture transforms ----

bool CMarblePoints::Setup(uint32_t w, uint32_t h, double f, double scx, double scy)
{
    SetImageSize(w, h);
    frequency = f;
    scaleX = scx;
    scaleY = scy;
    // Precomputes the displacement for 256 steps of an angle, so that MapPoint needs one noise
    // value and one lookup. With frequency 1 the table covers one full turn.
    for (int i = 0; i < 256; ++i) {
        const double angle = 2 * pi * i / 256 * frequency;
        tableX[i] = -std::sin(angle) * scaleY;
        tableY[i] = std::cos(angle) * scaleY;
    }
    noise.Initialize();
    return true;
}

bool CMarblePoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double n = noise.Noise(x / scaleX, y / scaleY, 0);
    // Noise -1 gives index 0, 0 gives 127 and 1 gives 254. The tests below catch values outside
    // this range and not-a-number before the cast to int.
    double idx = std::trunc((n + 1) * 127);
    if (!(idx >= 0)) idx = 0;
    if (idx > 255) idx = 255;
    const int i = static_cast<int>(idx);
    *sx = x + tableX[i];
    *sy = y + tableY[i];
    return true;
}

bool CPerlinDispPoints::Setup(uint32_t w, uint32_t h, double a, double scx, double scy)
{
    SetImageSize(w, h);
    amount = a;
    scaleX = scx;
    scaleY = scy;
    noise.Initialize();
    return true;
}

bool CPerlinDispPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    // Takes differences of the noise over the eight neighbours. The vertical difference drives x
    // and the horizontal one drives y, so a point moves across the slope of the noise, and flat
    // noise moves nothing.
    const double TL = N(x - 1, y - 1), T = N(x, y - 1), TR = N(x + 1, y - 1);
    const double L = N(x - 1, y), R = N(x + 1, y);
    const double BL = N(x - 1, y + 1), B = N(x, y + 1), BR = N(x + 1, y + 1);
    *sx = x + amount * ((TL + T + TR) - (BL + B + BR));
    *sy = y + amount * ((TR + R + BR) - (TL + L + BL));
    return true;
}

bool CBumpMapDispPoints::Setup(uint32_t w, uint32_t h, double a, const uint8_t* m, uint32_t mw, uint32_t mh)
{
    // A map without pixels would tile nothing (its wrap would never end).
    if (!m || mw == 0 || mh == 0) return false;
    SetImageSize(w, h);
    amount = a;
    map = m;
    mapWidth = mw;
    mapHeight = mh;
    return true;
}

namespace {
// trunc(v) brought into 0..n - 1 as the plane tiling would; not-a-number reads as 0.
int64_t WrapIndex(double v, uint32_t n)
{
    // The bound lies just under 2^63, about 9.22e18, so the cast below cannot overflow.
    if (!(std::fabs(v) < 9.0e18)) return 0;
    int64_t i = static_cast<int64_t>(v) % int64_t(n);
    // The remainder keeps the sign of its left operand: -3 with n = 10 gives -3 and becomes 7.
    if (i < 0) i += n;
    return i;
}
}  // namespace

double CBumpMapDispPoints::SampleHeight(double x, double y) const
{
    if (!map) return 0;
    const int64_t i = WrapIndex(x, mapWidth), j = WrapIndex(y, mapHeight);
    // Rows are packed without padding, so the map must hold mapWidth * mapHeight bytes and stay
    // alive as long as the transform is used. The 64-bit product keeps large maps from
    // overflowing.
    return map[i + int64_t(mapWidth) * j] / 255.0;
}

bool CBumpMapDispPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    // Here each axis follows its own difference, left against right for x and bottom against top
    // for y, with heights scaled to 0..1.
    const double TL = SampleHeight(x - 1, y - 1), T = SampleHeight(x, y - 1), TR = SampleHeight(x + 1, y - 1);
    const double L = SampleHeight(x - 1, y), R = SampleHeight(x + 1, y);
    const double BL = SampleHeight(x - 1, y + 1), B = SampleHeight(x, y + 1), BR = SampleHeight(x + 1, y + 1);
    *sx = x + amount * ((TL + L + BL) - (TR + R + BR));
    *sy = y + amount * ((BL + B + BR) - (TL + T + TR));
    return true;
}

bool CGlassBlock::Setup(uint32_t w, uint32_t h, uint32_t bwIn, uint32_t bhIn, uint32_t e, uint32_t d, uint8_t flag,
                        double kIn, double scale, double amount)
{
    if (bwIn == 0 || bhIn == 0) return false;
    SetImageSize(w, h);
    bw = bwIn;
    bh = bhIn;
    bevel = e;
    shift = d;
    noBevelNoise = flag;
    k = kIn;
    noiseScale = scale;
    noiseAmount = amount;
    shrinkX = (1 - k) * width;
    shrinkY = (1 - k) * height;
    // The extra block holds a partial last block, or positions equal to the width: width 100 with
    // blocks of 25 gives 5 blocks, and x = 100 falls in block 4.
    blocksPerRow = width / bw + 1;
    blocksPerColumn = height / bh + 1;
    const uint64_t blocks = uint64_t(blocksPerRow) * blocksPerColumn;
    if (blocks > kMaxGlassBlocks) return false;
    // A tile wider or taller than the image is never read beyond the image.
    tileWidth = std::min(bw, std::max(width, 1u));
    tileHeight = std::min(bh, std::max(height, 1u));
    const uint64_t tileBytes = uint64_t(tileWidth) * tileHeight;
    // Limits the memory of all tiles together to 2^32 bytes, before the first one is allocated.
    if (tileBytes * blocks > (uint64_t(1) << 32)) return false;
    OperationScope quiet;  // the slice reports no progress from inside
    try {
        tiles.resize(static_cast<size_t>(blocks));
        for (auto& tile : tiles) {
            // This allocation reports failure as null, while the resize above throws; both end in
            // false. Tiles already made stay owned by the vector.
            tile.reset(new (std::nothrow) uint8_t[static_cast<size_t>(tileBytes)]);
            if (!tile) return false;
            CRGPerlinNoise noise;
            noise.Initialize();
            if (!GetPerlinNoiseSlice8BitImpl(noise, tile.get(), tileWidth, tileHeight, tileWidth, noiseScale, 0, 0, 0,
                                             0, 0, 0))
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint8_t CGlassBlock::TileAt(const uint8_t* tile, int64_t px, int64_t py) const
{
    // Neighbours beyond the tile repeat its edge pixels. Setup makes both tile sizes at least 1,
    // so the upper bound is never below the lower one.
    px = std::clamp<int64_t>(px, 0, int64_t(tileWidth) - 1);
    py = std::clamp<int64_t>(py, 0, int64_t(tileHeight) - 1);
    return tile[px + py * int64_t(tileWidth)];
}

bool CGlassBlock::MapPoint(double x, double y, double* sx, double* sy) const
{
    const double bxd = std::trunc(x / bw), byd = std::trunc(y / bh);
    const double fx = x - bxd * bw, fy = y - byd * bh;
    // Blends two mappings: at k = 1 the point stays, at k = 0 each block shows the whole image.
    // With width 400, bw 100 and k 0.5, x = 250 gives 50 / 100 * 200 + 125 = 225.
    double X = fx / bw * shrinkX + k * x;
    double Y = fy / bh * shrinkY + k * y;
    bool onBevel = false;
    if (bevel > 0) {
        const double e = bevel;
        const double gx = (bxd + 1) * bw - x, gy = (byd + 1) * bh - y;
        // The push grows from 0 at the bevel's inner edge to shift at the block's edge: bevel 10,
        // shift 4 and fx = 2 give 3.2. In blocks narrower than two bevels, opposite pushes add up.
        if (fx < e) X += (e - fx) / e * shift, onBevel = true;
        if (gx < e) X -= (e - gx) / e * shift, onBevel = true;
        if (fy < e) Y += (e - fy) / e * shift, onBevel = true;
        if (gy < e) Y -= (e - gy) / e * shift, onBevel = true;
    }
    if (!(noBevelNoise && onBevel) && !tiles.empty()) {
        // Points mapped outside the image by earlier transforms use the nearest block.
        const int64_t bx = std::fabs(bxd) < 1e15 ? std::clamp<int64_t>(int64_t(bxd), 0, blocksPerRow - 1) : 0;
        const int64_t by = std::fabs(byd) < 1e15 ? std::clamp<int64_t>(int64_t(byd), 0, blocksPerColumn - 1) : 0;
        const uint8_t* tile = tiles[static_cast<size_t>(by * blocksPerRow + bx)].get();
        const int64_t px = WrapIndex(x, bw), py = WrapIndex(y, bh);
        // Tile values stay in 0..255, so each difference can reach 765 before noiseAmount scales
        // it.
        const double TL = TileAt(tile, px - 1, py - 1), T = TileAt(tile, px, py - 1), TR = TileAt(tile, px + 1, py - 1);
        const double L = TileAt(tile, px - 1, py), R = TileAt(tile, px + 1, py);
        const double BL = TileAt(tile, px - 1, py + 1), B = TileAt(tile, px, py + 1), BR = TileAt(tile, px + 1, py + 1);
        X += noiseAmount * ((T + TL + TR) - (BL + B + BR));
        Y += noiseAmount * ((R + TR + BR) - (TL + L + BL));
    }
    // Not-a-number and a size of 0 end at 0.
    const double mx = double(width) - 1, my = double(height) - 1;
    *sx = X > mx ? mx : X;
    *sy = Y > my ? my : Y;
    if (!(*sx >= 0)) *sx = 0;
    if (!(*sy >= 0)) *sy = 0;
    return true;
}

// ---- Polygon ----

bool CPolygonPoints::BuildSpanTable(const int32_t* points, uint32_t count, bool swapXY, uint32_t rows,
                                    std::vector<PolygonTableEntry>& table)
{
    // The hull is wrapped in count x hull steps: longer outlines are refused.
    if (!points || count < 3 || count > kMaxPolygonTransformPoints) return false;
    std::vector<RGPoint> in(count), work(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Exchanging x and y lets the same row scanner produce the spans of columns.
        in[i].x = swapXY ? points[2 * i + 1] : points[2 * i];
        in[i].y = swapXY ? points[2 * i] : points[2 * i + 1];
    }
    const uint32_t n = GetConvexHullImpl(in.data(), count, work.data());
    // Fewer than three corners enclose no area, and a larger count than the buffer holds must not
    // be read below.
    if (n < 3 || n > count) return false;
    WarpVertexList v(n);
    std::vector<DoublePoint> hull(n);
    for (uint32_t i = 0; i < n; ++i) {
        v[i] = {double(work[i].x), double(work[i].y), 0, 0};
        hull[i] = {double(work[i].x), double(work[i].y)};
    }
    if (!IsVertexListConvex(v, true)) return false;
    // Only the rows a position of the image can ask for (0..rows) are converted.
    PolygonScanData data;
    std::vector<PolygonSpan> spans;
    if (BuildPolygonScanlines(data, n, hull.data(), spans, 0, rows) != 0) return false;
    // One entry more than rows, because MapPoint accepts a position equal to the height or width.
    table.assign(size_t(rows) + 1, PolygonTableEntry{});
    for (const PolygonSpan& s : spans) {
        if (s.row < 0 || uint32_t(s.row) > rows) continue;
        PolygonTableEntry& e = table[size_t(s.row)];
        if (!e.present) e = {true, s.xLeftExact, s.xRightExact};
        else {
            // Several spans on one row merge into one that runs from the leftmost start to the
            // rightmost end.
            e.start = std::min(e.start, s.xLeftExact);
            e.end = std::max(e.end, s.xRightExact);
        }
    }
    return true;
}

bool CPolygonPoints::Setup(uint32_t w, uint32_t h, const int32_t* points, uint32_t count, uint32_t m)
{
    SetImageSize(w, h);
    if (!BuildSpanTable(points, count, false, height, rowTable)) return false;
    if ((m == 1 || m == 2) && !BuildSpanTable(points, count, true, width, columnTable)) return false;
    mode = m;
    return true;
}

bool CPolygonPoints::MapPoint(double x, double y, double* sx, double* sy) const
{
    // Also refuses not-a-number, so the casts to an index below get values in range.
    if (!(x >= 0 && y >= 0 && x <= width && y <= height)) return false;
    const uint32_t m = mode == 5 ? 0 : mode;
    if (m == 0 || m == 2) {
        const size_t row = static_cast<size_t>(y);
        if (row >= rowTable.size() || !rowTable[row].present) return false;
        const PolygonTableEntry& e = rowTable[row];
        // Mode 0 includes both ends of the span, mode 2 leaves them out. An accepted x is spread
        // over the full width: with width 200 and a span of 50..150, x = 75 gives 50.
        if (m == 0 ? (x < e.start || x > e.end) : (x <= e.start || x >= e.end)) return false;
        *sx = e.end - e.start > 0 ? width / (e.end - e.start) * (x - e.start) : e.start;
        // Mode 0 leaves sy at the value the caller preset, just as mode 1 leaves sx.
        if (m == 0) return true;
    }
    if (m == 1 || m == 2) {
        const size_t col = static_cast<size_t>(x);
        if (col >= columnTable.size() || !columnTable[col].present) return false;
        const PolygonTableEntry& e = columnTable[col];
        if (y <= e.start || y >= e.end) return false;
        *sy = e.end - e.start > 0 ? height / (e.end - e.start) * (y - e.start) : e.start;
        return true;
    }
    // Reached by modes above 2 other than 5: points inside the image stay where they are.
    return true;
}

}  // namespace CRGImgTransform

bool MapThroughList(const std::vector<std::unique_ptr<CRGImgTransform::CXFormer>>& list, double& x, double& y)
{
    for (const auto& t : list) {
        if (!t) continue;
        // The preset that lets a transform return true without writing. Each result becomes the
        // next transform's input, so the order of the list matters.
        double sx = x, sy = y;
        const bool ok = t->MapPoint(x, y, &sx, &sy);
        x = sx;
        y = sy;
        // x and y already hold whatever the refusing transform left, so after false they are not
        // the original position.
        if (!ok) return false;
    }
    return true;
}

}  // namespace Rastergem
