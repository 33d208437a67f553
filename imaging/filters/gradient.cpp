// Linear and radial gradient fills and their exports.
#include "filters/gradient.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/frame.h"
#include "filters/filter_common.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

// A coordinate cut to an integer; NaN and far-out values saturate instead of
// leaving the conversion's range.
int64_t CutToInteger(double v) { return TruncI32(v); }

// Twice the signed area spanned by a and b: the sign tells the side of a on which b lies, the
// magnitude is |a| times b's distance from the line along a. CLinearGradient2::ColorAtPixel uses
// both.
inline double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// vsnprintf cuts text longer than the buffer and still terminates it, so a long message loses its
// tail but does not overrun.
void Trace(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugBreakHook(0, text);
}

}  // namespace

void BuildColorStops(uint32_t count, std::vector<ColorStop>& stops, const uint8_t* colours, const double* positions,
                     uint32_t flags)
{
    stops.clear();
    stops.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The index is widened first, as i * 4 in 32 bits would wrap from 2^30 stops on.
        const uint8_t* c = colours + static_cast<uint64_t>(i) * 4;
        uint8_t b[4] = {c[0], c[1], c[2], c[3]};
        // With bit 0 clear, bytes 10, 20, 30, 255 become 30, 20, 10, 255 and pack to 0xFF0A141E.
        if (!(flags & 1)) std::swap(b[0], b[2]);
        // Packing by shifts keeps the byte order independent of the machine; Fill unpacks with the
        // same shifts.
        const uint32_t color = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        stops.push_back({color, ClampD(positions[i], 0.0, 100.0)});
    }
}

namespace CRGImgGradient {

// Checks before storing, so a refused call leaves length, exponent and stops as they were. The
// sign of len is dropped.
bool CGradientBase::SetColorStops(double len, const std::vector<ColorStop>& list, double exp)
{
    // ColorAtPixel divides by length, and interpolation needs a stop on either side, hence both
    // refusals.
    if (list.size() < 2 || len == 0) {
        error = kRgOperationFailed;
        return false;
    }
    length = std::fabs(len);
    exponent = exp;
    stops = list;
    // Stability matters for stops at equal positions: they keep the caller's order, which decides
    // the colours on the two sides of a hard edge.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const ColorStop& a, const ColorStop& b) { return a.position < b.position; });
    return true;
}

// Finds the first stop beyond t and blends from its predecessor. With stops at 0 and 100 and a
// channel going from 0 to 200, t = 25 gives f = 0.25 and the value 50. The list must not be empty,
// which a successful SetColorStops ensures.
uint32_t CGradientBase::ColorAtPosition(double t)
{
    const size_t count = stops.size();
    size_t k = 0;
    while (k < count && !(stops[k].position > t)) ++k;
    // At or past the last stop k equals count, so it is pulled back to the last index.
    const size_t i = std::min(count - 1, k);
    const size_t j = i == 0 ? 0 : i - 1;
    const ColorStop& si = stops[i];
    const ColorStop& sj = stops[j];
    // Covers t before the first stop and t after the last one, which take the end colours, and
    // keeps a zero-width segment out of the division below.
    if (i == j || t > si.position || si.position == sj.position) return si.color;
    double f = std::min((t - sj.position) / (si.position - sj.position), 1.0);
    // The exponent bends each segment separately, not the gradient as a whole: halfway between two
    // stops, exponent 2 turns 0.5 into 0.25.
    if (exponent != 1.0) f = std::pow(f, exponent);
    uint32_t out = 0;
    for (int b = 0; b < 4; ++b) {
        const double bj = (sj.color >> (8 * b)) & 0xFF, bi = (si.color >> (8 * b)) & 0xFF;
        // The conversion truncates, so halfway from 0 to 255 gives 127.
        const uint32_t v = static_cast<uint32_t>(ClampD(bj + (bi - bj) * f, 0.0, 255.0));
        out |= v << (8 * b);
    }
    return out;
}

// Asks the subclass for a colour per pixel and reports after each row. A false report ends the
// fill with the rows up to y already written.
bool CGradientBase::Fill(uint8_t* buffer, uint32_t width, uint32_t height, int32_t channels, int32_t stride)
{
    if (height < 1) return true;
    const bool hasProgress = HasProgressCallback();
    for (uint32_t y = 0; y < height; ++y) {
        // Widened to 64 bits, since y * stride can exceed 32 bits in a large image.
        uint8_t* row = buffer + static_cast<int64_t>(y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = ColorAtPixel(x, y);
            uint8_t* px = row + static_cast<uint64_t>(x) * channels;
            // Works for at most four channels, as the colour has four bytes; the exports check
            // this beforehand.
            for (int32_t b = 0; b < channels; ++b) px[b] = static_cast<uint8_t>(c >> (8 * b));
        }
        if (!Report(hasProgress, error, y, height)) return false;
    }
    return true;
}

// Prepares the base line, the perpendicular to p1-p2 through p1, from which ColorAtPixel measures.
// It works on whole pixels, so (1.2, 3.0) and (1.9, 3.5) both become (1, 3) and are refused as one
// point.
bool CLinearGradient2::Setup(double x1, double y1, double x2, double y2, uint32_t m,
                             const std::vector<ColorStop>& list, double exp)
{
    const int64_t ix1 = CutToInteger(x1), iy1 = CutToInteger(y1), ix2 = CutToInteger(x2), iy2 = CutToInteger(y2);
    if (ix1 == ix2 && iy1 == iy2) {
        error = kRgOperationFailed;
        return false;
    }
    const int64_t dx = ix2 - ix1, dy = iy2 - iy1;
    // The distance between the end points is what counts as 100 percent.
    const double maxd = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
    Trace("inp1(%d, %d)  inp2(%d, %d)   maxd: %f", int(ix1), int(iy1), int(ix2), int(iy2), maxd);
    if (!SetColorStops(maxd, list, exp)) {
        error = kRgOperationFailed;
        return false;
    }
    mode = m;
    p1x = ix1, p1y = iy1, p2x = ix2, p2y = iy2;
    // For an axis-parallel gradient the base line is the other axis direction, which also keeps dy
    // = 0 out of the division below.
    if (dx == 0) {
        p3x = ix1 + 100, p3y = iy1;
    } else if (dy == 0) {
        p3x = ix1, p3y = iy1 + 100;
    } else {
        // p3x must differ from p1x or the base line has no direction. For p1 (10, 20) and p2 (30,
        // 40) p3x is 0, the offset is 10 * 20 / 20 = 10 and p3 is (0, 30).
        p3x = ix1 != 0 ? 0 : 100;
        // In 128 bits: the product of two 33-bit differences can pass 2^63.
        const __int128 off = static_cast<__int128>(ix1 - p3x) * dx / dy;
        // The bound lets the cast to 64 bits and the addition of iy1 stay in range.
        const __int128 lim = __int128(1) << 62;
        p3y = iy1 + static_cast<int64_t>(off > lim ? lim : (off < -lim ? -lim : off));
        Trace("  m: %f  b_1: %f", double(dy) / double(dx), double(iy1) - double(dy) / double(dx) * double(ix1));
    }
    const double bx = double(p3x - p1x), by = double(p3y - p1y);
    baseLength = std::sqrt(bx * bx + by * by);
    Trace("  p1(%d, %d)  p2(%d, %d)  denom: %f\n", int(p1x), int(p1y), int(p2x), int(p2y), baseLength);
    // Set last: until a Setup succeeds, ColorAtPixel returns 0.
    ready = true;
    return true;
}

// Distance from the base line, |cross| / baseLength, as a percentage of length. With p1 (0, 0) and
// p2 (100, 0) the base runs to (0, 100); pixel (25, 7) gives 2500 / 100 = 25, so 25 percent.
uint32_t CLinearGradient2::ColorAtPixel(int64_t x, int64_t y)
{
    if (!ready) return 0;
    if ((x == p3x && y == p3y) || (x == p1x && y == p1y)) return stops.front().color;
    const double bx = double(p3x - p1x), by = double(p3y - p1y);
    const double side = Cross(bx, by, double(x - p1x), double(y - p1y));
    // Mode 1 paints pixels behind the base line, seen from p2, in the first colour. In other modes
    // the absolute distance mirrors the gradient there.
    if (mode == 1 && (side > 0) != (Cross(bx, by, double(p2x - p1x), double(p2y - p1y)) > 0))
        return stops.front().color;
    const double d = baseLength != 0 ? std::fabs(side) / baseLength : length;
    return ColorAtPosition(std::min(d / length * 100.0, 100.0));
}

// The radius becomes length, so the rim of the circle is 100 percent.
bool CRadialGradient::Setup(uint32_t x, uint32_t y, double radius, uint32_t m, const std::vector<ColorStop>& list,
                            double exp)
{
    if (!SetColorStops(radius, list, exp)) return false;
    cx = x, cy = y, mode = m;
    ready = true;
    return true;
}

uint32_t CRadialGradient::ColorAtPixel(int64_t x, int64_t y)
{
    if (!ready) return 0;
    // 64-bit sum of squares: 32 bits overflow past 46340 pixels.
    const int64_t dx = x - int64_t(cx), dy = y - int64_t(cy);
    const double d = std::sqrt(double(dx * dx + dy * dy));
    // A pixel 3 across and 4 down from the centre is 5 away, 50 percent of radius 10. Beyond the
    // radius the position stays at 100.
    return ColorAtPosition(std::min(d / length * 100.0, 100.0));
}

}  // namespace CRGImgGradient

namespace {

// Arguments both fills share. The stride must hold a row whenever a second row follows.
bool GradientArgumentsOk(Frame& f, const uint8_t* buffer, uint32_t width, uint32_t height, int32_t channels,
                         int32_t stride, const uint8_t* colours, const double* positions, uint32_t count)
{
    // Two stops are the minimum SetColorStops takes, and four channels the most a packed colour
    // holds. The row size is compared in 64 bits so that it cannot wrap.
    return f.Check(buffer && colours && positions && count >= 2 && channels >= 1 && channels <= 4 &&
                       (height <= 1 || int64_t(stride) >= int64_t(width) * channels),
                   kRgBadParameter);
}

}  // namespace

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GradientFillImageLinear(uint8_t* buffer, uint32_t width, uint32_t height,
                                                      int32_t channels, int32_t stride, double x1, double y1,
                                                      double x2, double y2, const uint8_t* colours,
                                                      const double* positions, uint32_t count, uint32_t mode,
                                                      double exponent, uint32_t flags)
{
    return RunExportBool("rg6_GradientFillImageLinear", [&](Frame& f) {
        if (!GradientArgumentsOk(f, buffer, width, height, channels, stride, colours, positions, count)) return;
        std::vector<ColorStop> stops;
        BuildColorStops(count, stops, colours, positions, flags);
        CRGImgGradient::CLinearGradient2 g;
        // Fill runs only after a successful Setup; either one's failure reaches the caller through
        // g.error below.
        if (g.Setup(x1, y1, x2, y2, mode, stops, exponent)) g.Fill(buffer, width, height, channels, stride);
        f.code = g.error;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GradientFillImageRadial(uint8_t* buffer, uint32_t width, uint32_t height,
                                                      int32_t channels, int32_t stride, double radius,
                                                      uint32_t centreX, uint32_t centreY, const uint8_t* colours,
                                                      const double* positions, uint32_t count, uint32_t mode,
                                                      double exponent, uint32_t flags)
{
    return RunExportBool("rg6_GradientFillImageRadial", [&](Frame& f) {
        if (!GradientArgumentsOk(f, buffer, width, height, channels, stride, colours, positions, count)) return;
        // SetColorStops would take the absolute value of a negative radius, so it is refused here.
        // The comparison is false for NaN too.
        if (!f.Check(radius > 0, kRgBadParameter)) return;
        std::vector<ColorStop> stops;
        BuildColorStops(count, stops, colours, positions, flags);
        CRGImgGradient::CRadialGradient g;
        if (g.Setup(centreX, centreY, radius, mode, stops, exponent)) g.Fill(buffer, width, height, channels, stride);
        f.code = g.error;
    });
}
