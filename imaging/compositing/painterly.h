// The painterly effect: curved brush strokes of several sizes, largest first, each
// layer placed where the canvas still differs from a blurred copy of the source.
#pragma once

#include <cstdint>
#include <vector>

#include "core/buffers.h"
#include "core/draw/draw.h"
#include "rastergem_core.h"

namespace Rastergem {

#pragma pack(push, 4)
// The caller's record, 68 bytes little-endian.
struct PainterlyParams {
    int32_t maxLength;
    int32_t minLength;
    double curvature;
    double threshold;
    double blurFactor;
    int32_t simplify;
    int32_t brushSize;
    int32_t brushCount;
    double opacity;
    int32_t endStamps;
    int32_t soften;
    uint32_t outlineColour;
    int32_t outlines;
};
#pragma pack(pop)
static_assert(sizeof(PainterlyParams) == 68, "the record is 68 bytes");

struct PainterlySettings {
    uint32_t code = 0;
    int32_t maxLength = 12, minLength = 4;
    double curvature = 0.5, threshold = 50.0, blurFactor = 0.95;
    int32_t brushSize = 8, brushCount = 3;
    double opacity = 1.0;
    uint32_t outlineColour = 0;
    bool simplify = false, endStamps = true, soften = false, outlines = false, smoothFill = false;
    uint32_t flags = 0;
    // params may be null (all defaults, the flags without effect); read as bytes.
    static PainterlySettings FromParams(const void* params, uint32_t flags);
};

struct PainterlyStroke {
    std::vector<DoublePoint> points;
    uint32_t colour = 0;
    double size = 0;
};

struct StrokePolygon {
    DoublePoint corner[4];
};

// Largest first, halved while above 1, at most brushCount entries (at least one).
std::vector<int32_t> PainterlyBrushSizes(int32_t largest, int32_t count);
void SimplifyStroke(PainterlyStroke& stroke, double tolerance);
void PerpendicularOffsets(DoublePoint out[2], DoublePoint a, DoublePoint b, double h);
DoublePoint ChordDivisionPoint(DoublePoint a, DoublePoint b, DoublePoint c);
void BisectorOffsets(DoublePoint out[2], DoublePoint a, DoublePoint b, DoublePoint c, double h);
// The polygons of a stroke of at least two points (after any simplification).
std::vector<StrokePolygon> StrokePolygons(const PainterlyStroke& stroke);
// Mean distance and the first position of the largest distance (found false when none is above 0).
struct CellResult {
    double mean = 0;
    bool found = false;
    uint32_t x = 0, y = 0;
};
CellResult CellError(uint32_t gx, uint32_t gy, uint32_t step, const CRGImgBufBase<uint8_t>& reference,
                     const CRGImgBufBase<uint8_t>& canvas);
void PlaceStrokeStarts(const PainterlySettings& s, const CRGImgBufBase<uint8_t>& reference,
                       const CRGImgBufBase<uint8_t>& canvas, uint32_t step, std::vector<RGPixelPoint>& starts,
                       bool firstLayer);
bool ComputeLumaGradients(PainterlySettings& s, const CRGImgBufBase<uint8_t>& image, std::vector<float>& gx,
                          std::vector<float>& gy);
PainterlyStroke MakeStroke(const PainterlySettings& s, RGPixelPoint start, int32_t size,
                           const CRGImgBufBase<uint8_t>& source, const CRGImgBufBase<uint8_t>& canvas,
                           const std::vector<float>& gx, const std::vector<float>& gy);
bool RenderStroke(PainterlySettings& s, CRGImgBufBase<uint8_t>& canvas, PainterlyStroke stroke,
                  const CRGImgBufBase<uint8_t>& tip);
bool MakeEdgeMap(PainterlySettings& s, const CRGImgBufBase<uint8_t>& image, std::vector<uint8_t>& edges);
bool PainterlyImpl(PainterlySettings& s, const CRGImgBufBase<uint8_t>& source, CRGImgBufBase<uint8_t>& canvas);

}  // namespace Rastergem
