// Exports of the drawing primitives: polygons, lines, ellipses, colour-match
// masks, flood fill and divide-and-fill.
#include <cmath>

#include "core/draw/draw.h"
#include "core/frame.h"
#include "core/platform.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {

// Points() reinterprets the caller's vertex array in place, so both structs must keep the same
// size and field order. This check catches a size change at build time, but swapped fields of
// equal size would still compile, so change the two types together.
static_assert(sizeof(RGDoublePoint) == sizeof(DoublePoint), "vertex layout");
const DoublePoint* Points(const RGDoublePoint* p) { return reinterpret_cast<const DoublePoint*>(p); }
const RGBQuad* Palette(const void* p) { return static_cast<const RGBQuad*>(p); }

// The spans the export hands out are three arrays of one global block each; the rows a
// polygon may cover are bounded so that a vertex near the 32-bit limits cannot make the
// conversion walk billions of rows.
constexpr int64_t kMaxScanlineRows = int64_t(1) << 24;

}  // namespace

// Converts a polygon into horizontal spans and returns them as three parallel arrays, where index
// i in rows, xLefts and xRights describes the same span. A conversion result other than
// kRgOutOfMemory still hands out arrays: a call with null points sets kRgBadParameter, yet when
// the allocations succeed it leaves spanCount at 0 and three non-null blocks.
RG_EXPORT RGBOOL RG_CALL _rg6_GetPolygonScanlineArray(const RGDoublePoint* points, uint32_t count, uint32_t** rows,
                                                      double** xLefts, double** xRights, uint32_t* spanCount)
{
    return RunExportBool("rg6_GetPolygonScanlineArray", [&](Frame& f) {
        PolygonScanData data;
        std::vector<PolygonSpan> spans;
        uint32_t rc = kRgBadParameter;
        if (points && count > 0 && count <= kMaxPolygonPoints) {
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            for (uint32_t i = 0; i < count; ++i) {
                lo = std::min(lo, points[i].y);
                hi = std::max(hi, points[i].y);
            }
            // Checks that the y range fits 32-bit rows, then bounds the row count. With y from 0
            // to 16777217, floor(16777216.5) - ceil(-0.5) is 16777216, which reaches
            // kMaxScanlineRows and gives kRgOutOfMemory; y from 0.5 to 10.5 gives 10 and goes on
            // to BuildPolygonScanlines.
            if (!(lo >= -2147483648.0 && hi < 2147483647.0)) rc = kRgBadParameter;
            else if (std::floor(hi - 0.5) - std::ceil(lo - 0.5) >= double(kMaxScanlineRows)) rc = kRgOutOfMemory;
            else rc = BuildPolygonScanlines(data, count, Points(points), spans);
        }
        // All four outputs are required, and this test has to come before the first store through
        // them. It overrides whatever rc holds.
        if (!rows || !xLefts || !xRights || !spanCount) {
            f.code = kRgBadParameter;
            return;
        }
        // Leaves before the outputs are touched, so the caller's pointers and count keep their old
        // values.
        if (rc == kRgOutOfMemory) {
            f.code = rc;
            return;
        }
        // Byte sizes are computed in 64 bits: 3 spans need 12 bytes for the rows and 24 for each x
        // array. The minimum of 1 byte makes an empty result still request a real block, so that a
        // null below can be read as a failed allocation.
        const uint64_t s = spans.size();
        *rows = static_cast<uint32_t*>(plat::GlobalAllocZeroed(std::max<uint64_t>(s * 4, 1)));
        *xLefts = static_cast<double*>(plat::GlobalAllocZeroed(std::max<uint64_t>(s * 8, 1)));
        *xRights = static_cast<double*>(plat::GlobalAllocZeroed(std::max<uint64_t>(s * 8, 1)));
        *spanCount = uint32_t(s);
        if (!*rows || !*xLefts || !*xRights) {
            f.code = kRgOutOfMemory;
            return;
        }
        // The cast keeps the low 32 bits of the row, so a row of -1 would arrive as 4294967295 and
        // has to be read back as signed.
        for (uint64_t i = 0; i < s; ++i) {
            (*rows)[i] = uint32_t(spans[i].row);
            (*xLefts)[i] = spans[i].xLeftExact;
            (*xRights)[i] = spans[i].xRightExact;
        }
        f.code = rc;
    });
}

// The vertex and palette pointers are only cast here, and no argument is checked before
// PolygonFillImageImpl receives it. The outcome comes back through f.code, which belongs to the
// frame of this call.
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonFillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t rowStride, const RGDoublePoint* points, uint32_t count,
                                               const uint8_t* pattern, uint32_t patternWidth, uint32_t patternHeight,
                                               uint32_t patternStride, uint32_t colour, double opacity,
                                               const void* palette, uint32_t paletteEntries, uint32_t flags)
{
    return RunExportBool("rg6_PolygonFillImage", [&](Frame& f) {
        PolygonFillImageImpl(f.code, image, width, height, channels, rowStride, Points(points), count, pattern,
                             patternWidth, patternHeight, patternStride, colour, opacity, Palette(palette),
                             paletteEntries, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_PolygonFillImage_16(uint16_t* image, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t rowStride, const RGDoublePoint* points,
                                                  uint32_t count, const uint16_t* colour, double opacity,
                                                  uint32_t flags)
{
    return RunExportBool("rg6_PolygonFillImage_16", [&](Frame& f) {
        PolygonFillImage16Impl(f.code, image, width, height, channels, rowStride, Points(points), count, colour,
                               opacity, flags);
    });
}

// The last parameter is unnamed and unused, so whatever the caller passes there has no effect. It
// must stay in the list, because it is part of the exported signature.
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonFill1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                              const RGDoublePoint* points, uint32_t count, uint32_t value, uint32_t)
{
    return RunExportBool("rg6_PolygonFill1Bit", [&](Frame& f) {
        PolygonFill1BitImpl(f.code, bits, width, height, rowStride, Points(points), count, value);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawLineOnImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t rowStride, uint32_t colour, RGPoint start, RGPoint end,
                                              uint32_t flags)
{
    return RunExportBool("rg6_DrawLineOnImage", [&](Frame& f) {
        DrawLineImpl(f.code, image, width, height, channels, rowStride, colour, start.x, start.y, end.x, end.y, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawLineOn1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                             uint32_t value, RGPoint start, RGPoint end, uint32_t)
{
    return RunExportBool("rg6_DrawLineOn1Bit", [&](Frame& f) {
        DrawLine1BitImpl(f.code, bits, width, height, rowStride, value, start.x, start.y, end.x, end.y);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawThickLineOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                                   uint32_t channels, uint32_t rowStride, uint32_t colour,
                                                   const void* palette, uint32_t paletteEntries, double opacity,
                                                   const RGDoublePoint* start, const RGDoublePoint* end,
                                                   double lineWidth, uint32_t startCap, uint32_t endCap,
                                                   uint32_t capLength, uint32_t capWidth, uint32_t flags)
{
    return RunExportBool("rg6_DrawThickLineOnImage", [&](Frame& f) {
        // Both ends share capLength and capWidth, so the two specs can differ only in their cap
        // type. The explicit conversions are needed since brace initialisation refuses an implicit
        // narrowing from uint32_t to double.
        const LineCapSpec s{startCap, double(capLength), double(capWidth)}, e{endCap, double(capLength),
                                                                              double(capWidth)};
        DrawThickLineImpl(f.code, image, width, height, channels, rowStride, colour, Palette(palette),
                          paletteEntries, opacity, reinterpret_cast<const DoublePoint*>(start),
                          reinterpret_cast<const DoublePoint*>(end), lineWidth, s, e, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawEllipseOnImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                                 uint32_t rowStride, uint32_t colour, RGPoint centre,
                                                 int32_t xRadius, int32_t yRadius, RGBOOL filled, double opacity,
                                                 const void* palette, uint32_t paletteEntries, uint32_t flags)
{
    return RunExportBool("rg6_DrawEllipseOnImage", [&](Frame& f) {
        // The outline test comes first, so bit 3 of flags (value 8) selects a different function
        // only for filled ellipses: flags = 9 with filled = 1 goes to FillEllipseAntialiased, with
        // filled = 0 to the outline. Opacity and palette do not reach the outline, and the
        // antialiased fill gets the opacity but no palette.
        if (!filled)
            DrawEllipseOutlineImpl(f.code, image, width, height, channels, rowStride, colour, centre.x, centre.y,
                                   xRadius, yRadius, flags);
        else if (flags & 8)
            FillEllipseAntialiased(f.code, image, width, height, channels, rowStride, colour, centre.x, centre.y,
                                   xRadius, yRadius, opacity, flags);
        else
            FillEllipseImpl(f.code, image, width, height, channels, rowStride, colour, centre.x, centre.y, xRadius,
                            yRadius, opacity, Palette(palette), paletteEntries, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawEllipseOn1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                                uint32_t value, RGPoint centre, int32_t xRadius, int32_t yRadius,
                                                RGBOOL filled, uint32_t)
{
    return RunExportBool("rg6_DrawEllipseOn1Bit", [&](Frame& f) {
        if (filled) FillEllipse1BitImpl(f.code, bits, width, height, rowStride, value, centre.x, centre.y, xRadius, yRadius);
        else DrawEllipseOutline1BitImpl(f.code, bits, width, height, rowStride, value, centre.x, centre.y, xRadius, yRadius);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetColorMatchMaskFromImage(const uint8_t* image, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t rowStride, uint8_t* mask,
                                                         uint32_t maskStride, RGPixelPoint start, uint32_t colour,
                                                         uint32_t mode, uint32_t tolerance, uint32_t flags)
{
    return RunExportBool("rg6_GetColorMatchMaskFromImage", [&](Frame& f) {
        // Single-channel images use only the low byte of colour, so 0x123456 becomes 0x56. Every
        // other channel count goes to the RGB version, which accepts 3 or 4 and answers the rest,
        // such as 2, with kRgBadParameter.
        if (channels == 1)
            GetColorMatchMask8Impl(f.code, image, width, height, rowStride, mask, maskStride, start.x, start.y,
                                   colour & 0xFF, mode, tolerance, flags);
        else
            GetColorMatchMaskRGBImpl(f.code, image, width, height, channels, rowStride, mask, maskStride, start.x,
                                     start.y, colour, mode, tolerance, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FloodFillImage(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t rowStride, RGPixelPoint start, uint32_t colour, uint32_t mode,
                                             uint32_t tolerance, uint32_t flags)
{
    return RunExportBool("rg6_FloodFillImage", [&](Frame& f) {
        // The same split as in the mask export, but the caller supplies no mask: mode 1 builds a
        // temporary one inside RegionFill, and mode 0 works without any.
        if (channels == 1)
            FloodFill8Impl(f.code, image, width, height, rowStride, start.x, start.y, colour & 0xFF, mode, tolerance,
                           flags);
        else
            FloodFillRGBImpl(f.code, image, width, height, channels, rowStride, start.x, start.y, colour, mode,
                             tolerance, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DivideAndFill(const uint8_t* source, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t sourceStride, uint8_t* destination, uint32_t destinationStride,
                                            uint32_t outlineMode, uint32_t splitMode, uint32_t shape,
                                            int32_t minimumSize, int32_t tolerance, uint8_t flags)
{
    return RunExportBool("rg6_DivideAndFill", [&](Frame& f) {
        // Both pointers are required before the wrappers are built around them.
        if (!f.Require(source) || !f.Require(destination)) return;
        // The wrapper takes a non-const pixel pointer, hence the const_cast. Both views share
        // width, height and channels; only their strides may differ.
        const CRGImgBufExtern<uint8_t> src(width, height, channels, sourceStride, const_cast<uint8_t*>(source));
        CRGImgBufExtern<uint8_t> dst(width, height, channels, destinationStride, destination);
        DivideAndFillImpl(f.code, src, dst, outlineMode, splitMode, shape, minimumSize, tolerance, flags);
    });
}
