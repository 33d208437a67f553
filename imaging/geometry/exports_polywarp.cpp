// Exports of the polygon geometry and the perspective warp.
#include "rastergem_geometry.h"

#include "geometry/geo_common.h"
#include "geometry/polywarp.h"

using namespace Rastergem;

// Exposes the polygon engine as three C exports: a convexity test, the mapping of one point
// between two quadrilaterals, and the warp of an image. Each one passes a lambda to
// geo::PlainExport, which hands it the error code by reference and opens no operation scope, since
// the warp engine opens its own. The image export also turns two flag bits into the sample type
// before it calls the engine template.
RG_EXPORT RGBOOL RG_CALL _rg6_PolygonIsConvex(const int32_t* points, uint32_t count)
{
    return geo::PlainExport("rg6_PolygonIsConvex", [&](uint32_t& code) -> uint32_t {
        return PolygonIsConvexImpl(&code, points, count, true) ? 1 : 0;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_PolygonWarpGetPoint(const int32_t* first, const int32_t* second, const double* point,
                                                    double* result, uint32_t reserved)
{
    (void)reserved;
    return geo::PlainExport("rg6_PolygonWarpGetPoint", [&](uint32_t& code) -> uint32_t {
        // The engine writes -1, -1 into result before it checks the other pointers, so this one
        // has to be tested first.
        if (!result) {
            code = kRgBadParameter;
            return 1;
        }
        PolygonWarpGetPointImpl(&code, first, second, point, result);
        return 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_PolygonWarpImage(const void* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                               void* dst, uint32_t dstWidth, uint32_t dstHeight, uint32_t dstStride,
                                               const int32_t* srcQuad, const int32_t* dstQuad, uint32_t bitsPerPixel,
                                               const void* palette, uint32_t paletteCount, uint32_t method,
                                               uint32_t flags)
{
    // One-channel images are warped as grey levels: the palette is not read.
    (void)palette, (void)paletteCount;
    return geo::PlainExport("rg6_PolygonWarpImage", [&](uint32_t& code) -> uint32_t {
        if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) {
            code = kRgBadParameter;
            return 0;
        }
        // The value stands for the channel count at 8 bits a channel, whatever the sample type: 24
        // gives 3 channels, also for float or double samples.
        const uint32_t ch = bitsPerPixel / 8;
        // The two bits are read together: 0x400 alone is double, both are float, 0x200 alone is
        // 16-bit, neither is 8-bit. The strides go through unscaled, because the engine counts
        // them in samples.
        switch (flags & 0x600) {
        case 0x400:
            return PolygonWarpImpl(&code, static_cast<const double*>(src), width, height, srcStride,
                                   static_cast<double*>(dst), dstWidth, dstHeight, dstStride, srcQuad, dstQuad, ch,
                                   method, flags);
        case 0x600:
            return PolygonWarpImpl(&code, static_cast<const float*>(src), width, height, srcStride,
                                   static_cast<float*>(dst), dstWidth, dstHeight, dstStride, srcQuad, dstQuad, ch,
                                   method, flags);
        case 0x200:
            return PolygonWarpImpl(&code, static_cast<const uint16_t*>(src), width, height, srcStride,
                                   static_cast<uint16_t*>(dst), dstWidth, dstHeight, dstStride, srcQuad, dstQuad, ch,
                                   method, flags);
        default:
            return PolygonWarpImpl(&code, static_cast<const uint8_t*>(src), width, height, srcStride,
                                   static_cast<uint8_t*>(dst), dstWidth, dstHeight, dstStride, srcQuad, dstQuad, ch,
                                   method, flags);
        }
    });
}
