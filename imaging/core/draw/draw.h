// Drawing primitives on caller images: the polygon scan converter and fills,
// lines, thick lines with caps, ellipses, colour-match masks, flood fill and
// divide-and-fill. Packed colours, the 1-bit bit order and the run fills are
// those of fill_rect.h. Each operation takes the caller's error holder first
// and answers true on success.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buffers.h"
#include "core/thread_state.h"

namespace Rastergem {

struct DoublePoint {
    double x, y;
};

struct IntPoint {
    int32_t x, y;
};

// One inside run of a row: pixels xLeft..xRight (both included); the exact
// values are where the boundary crosses the row's centre line.
struct PolygonSpan {
    int32_t row;
    int32_t xLeft, xRight;
    double xLeftExact, xRightExact;
};

struct ActiveEdge {
    double x, dx;
    int32_t edge;
};

struct PolygonScanData {
    std::vector<DoublePoint> points;
    std::vector<ActiveEdge> active;
};

// Rows firstRow..lastRow only are produced (the fills pass the image's rows,
// which gives the spans the unbounded conversion has there). 0 on success, 5 for
// no vertices, too many vertices or a vertex that is not a finite number.
inline constexpr uint32_t kMaxPolygonPoints = 1u << 24;
uint32_t BuildPolygonScanlines(PolygonScanData& data, uint32_t count, const DoublePoint* points,
                               std::vector<PolygonSpan>& spans, int64_t firstRow = INT32_MIN,
                               int64_t lastRow = INT32_MAX);
uint32_t BuildPolygonScanlinesFromIntPoints(PolygonScanData& data, const std::vector<IntPoint>& points,
                                            std::vector<PolygonSpan>& spans);

struct PolygonBounds {
    double minX, minY, maxX, maxY;
};
PolygonBounds GetClampedPolygonBounds(uint32_t width, uint32_t height, const DoublePoint* points, uint32_t count);

// flags: 1 blend with opacity, 2 swap colour bytes 0 and 2, 4 anti-aliased, 8 16x supersampling.
bool PolygonFillImageImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t stride, const DoublePoint* points, uint32_t count, const uint8_t* pattern,
                          uint32_t patternWidth, uint32_t patternHeight, uint32_t patternStride, uint32_t colour,
                          double opacity, const RGBQuad* palette, uint32_t paletteEntries, uint32_t flags);
// stride counts samples; flags 1 blend, 2 swap colour[0] and colour[2].
bool PolygonFillImage16Impl(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, const DoublePoint* points, uint32_t count, const uint16_t* colour,
                            double opacity, uint32_t flags);
bool PolygonFill1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                         const DoublePoint* points, uint32_t count, uint32_t value);
bool PolygonFillImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buffer, const DoublePoint* fourPoints,
                         uint32_t colour, double opacity, uint32_t flags);

// ---- Lines ----
// flags: 1 swap (3 channels, plain path), 2 anti-aliased.
bool DrawLineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                  uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t flags);
bool DrawLine1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride, uint32_t value,
                      int32_t x0, int32_t y0, int32_t x1, int32_t y1);

struct LineCapSpec {
    uint32_t kind;
    double length;
    double width;
};
bool DrawThickLineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                       uint32_t stride, uint32_t colour, const RGBQuad* palette, uint32_t paletteEntries,
                       double opacity, const DoublePoint* p0, const DoublePoint* p1, double lineWidth,
                       const LineCapSpec& startCap, const LineCapSpec& endCap, uint32_t flags);
// The outline polygon of a thick line (exposed for the tests).
std::vector<DoublePoint> ThickLineOutline(const DoublePoint& p0, const DoublePoint& p1, double lineWidth,
                                          const LineCapSpec& startCap, const LineCapSpec& endCap);

// ---- Ellipses ----
bool DrawEllipseOutlineImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t colour, int32_t cx, int32_t cy, int32_t a, int32_t b,
                            uint32_t flags);
bool DrawEllipseOutline1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                                uint32_t value, int32_t cx, int32_t cy, int32_t a, int32_t b);
bool DrawEllipseOutlineAntialiased(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height,
                                   uint32_t channels, uint32_t stride, uint32_t colour, int32_t cx, int32_t cy,
                                   int32_t a, int32_t b);
// flags: 1 swap, 2 blend with opacity, 4 keep the fourth byte.
bool FillEllipseImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t stride, uint32_t colour, int32_t cx, int32_t cy, int32_t a, int32_t b, double opacity,
                     const RGBQuad* palette, uint32_t paletteEntries, uint32_t flags);
bool FillEllipse1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride,
                         uint32_t value, int32_t cx, int32_t cy, int32_t a, int32_t b);
// flags: 1 swap (channels other than 1), 2 use the opacity.
bool FillEllipseAntialiased(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t stride, uint32_t colour, double cx, double cy, double a, double b,
                            double opacity, uint32_t flags);

bool DrawLineOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, IntPoint p0, IntPoint p1,
                        uint32_t flags);
bool DrawEllipseOutlineOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, IntPoint c,
                                  int32_t a, int32_t b, uint32_t flags);
bool FillEllipseOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, IntPoint c, int32_t a,
                           int32_t b, double opacity, const RGBQuad* palette, uint32_t paletteEntries,
                           uint32_t flags);
bool DrawEllipseOnImageBuf(uint32_t& code, CRGImgBufBase<unsigned char>& buf, uint32_t colour, double cx, double cy,
                           double a, double b, double opacity, uint32_t flags);

// ---- Colour-match masks and flood fill ----
struct PixelPoint {
    uint32_t x, y;
};
// flags: 1 byte order of the colour value, 2 mask values 0/255.
bool GetColorMatchMaskRGBImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                              uint32_t channels, uint32_t stride, uint8_t* mask, uint32_t maskStride, uint32_t startX,
                              uint32_t startY, uint32_t colour, uint32_t mode, uint32_t tolerance, uint32_t flags);
bool GetColorMatchMask8Impl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                            uint8_t* mask, uint32_t maskStride, uint32_t startX, uint32_t startY, uint32_t value,
                            uint32_t mode, uint32_t tolerance, uint32_t flags);
bool FloodFillRGBImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, uint32_t startX, uint32_t startY, uint32_t colour, uint32_t mode,
                      uint32_t tolerance, uint32_t flags);
bool FloodFill8Impl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t startX,
                    uint32_t startY, uint32_t value, uint32_t mode, uint32_t tolerance, uint32_t flags);

// ---- Divide and fill ----
bool DivideAndFillImpl(uint32_t& code, const CRGImgBufBase<unsigned char>& source, CRGImgBufBase<unsigned char>& dest,
                       uint32_t outlineMode, uint32_t splitMode, uint32_t shape, int32_t minimumSize,
                       int32_t tolerance, uint8_t flags);

// ---- Shared helpers ----
// trunc toward zero, saturated to the int32 range; NaN gives 0.
int32_t TruncToInt32(double v);

// Opacity blend tables: src[i] = trunc(i a), dst[i] = trunc(i (1 - a)).
struct BlendTables {
    uint8_t src[256], dst[256];
    explicit BlendTables(double opacity);
    uint8_t Blend(uint8_t old, uint8_t c) const { return uint8_t(dst[old] + src[c]); }
};

}  // namespace Rastergem
