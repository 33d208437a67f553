// Gamma and brightness/contrast curves and the four table exports.
#include "colour/tone_curves.h"

#include <cmath>
#include <vector>

#include "colour/lut.h"
#include "colour/rows.h"
#include "core/frame.h"
#include "filters/spline.h"
#include "rastergem_colour.h"

namespace Rastergem {

namespace {

// Turns gamma, brightness/contrast and inversion settings into a 256-entry byte table and runs the
// image through it. The Impl functions check their arguments, build the table on the stack and
// hand it to a table engine, mostly through ApplyToAll. The linear contrast curve is drawn by
// SampleLinearCurve, the smooth one by EvaluateToneSpline. The exports wrap this in RunExportBool
// and drop the bool result, so a failure has to be recorded in the frame's code.
inline double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }


// Every channel gets the table, the fourth left alone when asked.
bool ApplyToAll(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                const uint8_t* table, bool keepFourth)
{
    // One pointer per channel, all to the same table; a null entry marks a channel to leave
    // unchanged.
    std::vector<const uint8_t*> list(channels, table);
    if (keepFourth && channels >= 4) list[3] = nullptr;
    return ApplyLUTsToImageImpl(code, image, width, height, channels, stride, list.data());
}

// Five control points, order 4, open uniform knots 0 0 0 0 1 2 2 2 2, evenly sampled.
void EvaluateToneSpline(const CurvePoint* ctrl, CurvePoint* out, uint32_t outCount)
{
    // n is the highest control point index, not the count: 4 means n + 1 = 5 points and n + k + 1
    // = 9 knots.
    const int n = 4, k = 4;
    int32_t knots[n + k + 1];
    MakeOpenUniformKnots(knots, n, k);
    SplinePoint3D points[n + 1];
    for (int i = 0; i <= n; ++i) points[i] = {ctrl[i].x, ctrl[i].y, 0};
    std::vector<SplinePoint3D> samples(outCount);
    EvaluateSplineCurve(points, n, knots, k, samples.data(), outCount);
    for (uint32_t j = 0; j < outCount; ++j) out[j] = {samples[j].x, samples[j].y};
}

}  // namespace

void SampleLinearCurve(const CurvePoint* points, uint32_t count, CurvePoint* curve, uint32_t tableSize, double low,
                       double high)
{
    // Returns without touching curve, so the caller must have filled it beforehand.
    if (!points || !curve || count < 2 || tableSize == 0) return;
    const int64_t last = int64_t(tableSize) - 1;
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const double dx = points[i + 1].x - points[i].x;
        // Written as a negated test so that a NaN dx is skipped too.
        if (!(dx > 0) || !std::isfinite(points[i].x) || !std::isfinite(dx)) continue;
        const double slope = (points[i + 1].y - points[i].y) / dx;
        // Clamped before the cast because converting a double outside the int64_t range is
        // undefined.
        const int64_t x0 = static_cast<int64_t>(Clamp(points[i].x, -1.0, double(tableSize)));
        // Two truncations leave the end at most one entry short of the next start, so no gap
        // opens: from 12.7 to 128, x0 is 12 and xEnd 12 + 115 = 127, and the next segment starts
        // at 128.
        int64_t xEnd = x0 + static_cast<int64_t>(Clamp(dx, 0, double(tableSize)));
        // The last segment runs on to the table end with its own slope, held by the clamp; entries
        // before the first point are not written.
        if (i + 2 == count || xEnd > last) xEnd = last;
        for (int64_t j = x0 < 0 ? 0 : x0; j <= xEnd; ++j)
            curve[j] = {double(j), Clamp((j - x0) * slope + points[i].y, low, high)};
    }
}

bool AdjustGammaImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, double gamma, uint32_t flags)
{
    code = 0;
    // The negated comparison rejects NaN as well as negative values.
    if (!image || !(gamma >= 0) || !std::isfinite(gamma)) {
        code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(code, width, height, channels, stride)) return false;
    // Gamma 0 acts like 1 and avoids the division by zero.
    const double e = gamma == 0 ? 1.0 : 1 / gamma;
    uint8_t table[256];
    // The factor is 1/256, so gamma 2 maps 128 to sqrt(0.5) * 256 = 181.02, stored as 181.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(std::pow(i * 0.00390625, e) * 256);
    // Bit 0 has the opposite sense here: set, it includes the fourth channel, while in the other
    // adjustments it keeps that channel unchanged.
    return ApplyToAll(code, image, width, height, channels, stride, table, channels == 4 && !(flags & 1));
}

bool AdjustBrightnessContrastLinearImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                        double brightness, double contrast, uint32_t channels, uint32_t stride,
                                        uint32_t curveMode, uint32_t flags)
{
    code = 0;
    if (!image || channels < 1 || channels > 4 || !std::isfinite(brightness) || !std::isfinite(contrast)) {
        code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(code, width, height, channels, stride)) return false;
    // Number of control points: mode 1 gives 3, mode 3 gives 7, any other value 5.
    const uint32_t n = curveMode == 1 ? 3 : (curveMode == 3 ? 7 : 5);
    const double c = Clamp(contrast, -0.99, 0.99), B = Clamp(brightness, -1, 1) * 255, s = 1 - std::fabs(c);
    CurvePoint p[7];
    // Positive contrast moves the ends inward in x, negative contrast in y: 0.5 gives (63.5, 0)
    // and (191.5, 255), -0.5 gives (0, 63.5) and (255, 191.5).
    const CurvePoint first = c < 0 ? CurvePoint{0, -127 * c} : CurvePoint{127 * c, 0};
    const CurvePoint last = c < 0 ? CurvePoint{255, 255 + 127 * c} : CurvePoint{255 - 127 * c, 255};
    p[0] = first;
    p[n - 1] = last;
    // The middle point is the pivot that contrast never moves.
    p[(n - 1) / 2] = {128, 128};
    if (n >= 5) {
        // Halfway in x, but pulled towards the end point in y by s, which bends the line into an
        // S. With contrast 0.5, a is (95.75, 32) where a straight line would give 64; with
        // contrast 0, s is 1 and the point stays on the line.
        const CurvePoint a{(first.x + 128) * 0.5, (128 - first.y) * 0.5 * s + first.y};
        const CurvePoint z{(last.x + 128) * 0.5, last.y - (last.y - 128) * 0.5 * s};
        // With seven points the inner pair takes slots 2 and 4, leaving 1 and 5 for the outer pair
        // below.
        p[n == 5 ? 1 : 2] = a;
        p[n == 5 ? 3 : 4] = z;
        if (n == 7) {
            p[1] = {(first.x + a.x) * 0.5, (a.y - first.y) * 0.5 * s + first.y};
            p[5] = {(last.x + z.x) * 0.5, last.y - (last.y - z.y) * 0.5 * s};
        }
    }
    CurvePoint curve[256];
    // Needed for the entries SampleLinearCurve leaves alone: with contrast 0.5 the first segment
    // starts at 63, so 0 to 62 keep this 0.
    for (int i = 0; i < 256; ++i) curve[i] = {double(i), i <= 128 ? 0.0 : 255.0};
    SampleLinearCurve(p, n, curve, 256, 0.0, 255.0);
    uint8_t table[256];
    // Brightness is an offset added after the curve, so the sum needs its own clamp before the
    // cast.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(Clamp(curve[i].y + B, 0, 255));
    const bool colour = channels == 3 || channels == 4;
    // 0x100 wins over 0x200, and neither path looks at bit 0. Images with 1 or 2 channels ignore
    // both flags and take the per-channel route.
    if (flags & 0x100 && colour) return ApplyBrightnessLUTImpl(code, image, width, height, channels, stride, table);
    if (flags & 0x200 && colour) return ApplyLightnessLUT(code, image, width, height, channels, stride, table);
    return ApplyToAll(code, image, width, height, channels, stride, table, (flags & 1) && channels == 4);
}

// Samples a spline through EvaluateToneSpline, joins the samples into line segments, then reads
// the height at each integer v to get the table.
bool AdjustBrightnessContrastSplineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                        double brightness, double contrast, double knee, uint32_t channels,
                                        uint32_t stride, uint32_t flags)
{
    code = 0;
    if (!image || channels < 1 || channels > 4 || !std::isfinite(brightness) || !std::isfinite(contrast) ||
        !std::isfinite(knee)) {
        code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(code, width, height, channels, stride)) return false;
    // Neutral settings leave the pixels untouched, but only after the arguments have passed the
    // checks.
    if (brightness == 0 && contrast == 0) return true;
    const double b = Clamp(brightness, -1, 1), c = Clamp(contrast, -0.99, 0.99), k = Clamp(knee, 0.1, 0.9) * 64,
                 m = 255 - k;
    // Contrast shifts the two knee points in opposite directions, and brightness scales every y by
    // 1 + b instead of adding an offset. Knee 0.5 gives k = 32 and m = 223; with contrast 0.5 and
    // brightness 0 the points become (80, -16) and (175.5, 270.5), so the curve may need clamping
    // later.
    const CurvePoint ctrl[5] = {{0, 0},
                                {k + (128 - k) * c, (k - (128 - k) * c) * (1 + b)},
                                {128, 128 * (1 + b)},
                                {m - (m - 128) * c, (m + (m - 128) * c) * (1 + b)},
                                {255, 255 * (1 + b)}};
    CurvePoint samples[256];
    EvaluateToneSpline(ctrl, samples, 256);
    struct Segment {
        double x, y, slope;
    };
    std::vector<Segment> seg;
    seg.reserve(257);
    // Neighbours with equal x are skipped, since their slope would divide by zero.
    for (int i = 0; i < 255; ++i)
        if (samples[i].x != samples[i + 1].x)
            seg.push_back({samples[i].x, samples[i].y,
                           (samples[i].y - samples[i + 1].y) / (samples[i].x - samples[i + 1].x)});
    // Closing entry that serves only as the right bound of the segment before it; its slope is
    // never used.
    seg.push_back({255, 255 * (1 + b), 1.0});
    double y[256] = {};
    size_t j = 0;
    // v rises, so j never has to go back. Entry 0 is not computed and stays 0.
    for (int v = 1; v < 256; ++v) {
        while (j + 1 < seg.size() && !(seg[j].x <= v && v <= seg[j + 1].x)) ++j;
        if (j + 1 >= seg.size()) break;  // the rest stays 0
        y[v] = Clamp((v - seg[j].x) * seg[j].slope + seg[j].y, 0, 255);
    }
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(y[i]);
    // Here 0x100 selects the lightness engine, which the linear variant selects with 0x200.
    if (flags & 0x100 && (channels == 3 || channels == 4))
        return ApplyLightnessLUT(code, image, width, height, channels, stride, table);
    return ApplyToAll(code, image, width, height, channels, stride, table, (flags & 1) && channels >= 4);
}

bool InvertImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t flags)
{
    code = 0;
    // Asking to keep the fourth channel of an image without four channels is an error here, not
    // ignored as in the brightness/contrast functions.
    if (!image || ((flags & 1) && channels != 4)) {
        code = kRgBadParameter;
        return false;
    }
    if (!RowsFit(code, width, height, channels, stride)) return false;
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(255 - i);
    return ApplyToAll(code, image, width, height, channels, stride, table, flags & 1);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_InvertImage(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, uint32_t flags)
{
    return RunExportBool("rg6_InvertImage",
                         [&](Frame& f) { InvertImageImpl(f.code, pixels, width, height, channels, stride, flags); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ApplyLUTsToImage(void* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t stride, const void* const* tables, uint32_t flags)
{
    return RunExportBool("rg6_ApplyLUTsToImage", [&](Frame& f) {
        if (!f.Require(pixels) || !RowsFit(f.code, width, height, channels, stride)) return;
        // The two-bit field 0x600 chooses the sample type: 0x200 means 16-bit pixels and tables,
        // and the other three values mean 8-bit.
        if ((flags & 0x600) == 0x200)
            ApplyLUTsToImageU16Impl(f.code, static_cast<uint16_t*>(pixels), width, height, channels, stride,
                                    reinterpret_cast<const uint16_t* const*>(tables));
        else
            ApplyLUTsToImageImpl(f.code, static_cast<uint8_t*>(pixels), width, height, channels, stride,
                                 reinterpret_cast<const uint8_t* const*>(tables));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ApplyBrightnessLUT(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t stride, const uint8_t* table)
{
    return RunExportBool("rg6_ApplyBrightnessLUT", [&](Frame& f) {
        if (!RowsFit(f.code, width, height, channels, stride)) return;
        ApplyBrightnessLUTImpl(f.code, pixels, width, height, channels, stride, table);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AdjustGamma(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t stride, double gamma, uint32_t flags)
{
    return RunExportBool("rg6_AdjustGamma", [&](Frame& f) {
        AdjustGammaImpl(f.code, pixels, width, height, channels, stride, gamma, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AdjustBrightnessContrast(uint8_t* pixels, uint32_t width, uint32_t height,
                                                       uint32_t channels, uint32_t stride, double brightness,
                                                       double contrast, double knee, uint32_t curveMode,
                                                       uint32_t flags)
{
    return RunExportBool("rg6_AdjustBrightnessContrast", [&](Frame& f) {
        // Only the spline uses knee; any nonzero mode goes to the linear variant, which picks its
        // point count from it.
        if (curveMode == 0)
            AdjustBrightnessContrastSplineImpl(f.code, pixels, width, height, brightness, contrast, knee, channels,
                                               stride, flags);
        else
            AdjustBrightnessContrastLinearImpl(f.code, pixels, width, height, brightness, contrast, channels,
                                               stride, curveMode, flags);
    });
}
