// Export of the push distortion: first point the target, second the grab point.
#include "rastergem_geometry.h"

#include "geometry/geo_common.h"
#include "geometry/push.h"

using namespace Rastergem;

// Hands the push distortion engine its image, palette and two points from one C export, inside
// geo::PlainExport.
RG_EXPORT uint32_t RG_CALL _rg6_PushImage(const void* src, uint32_t width, uint32_t height, uint32_t bytesPerPixel,
                                          uint32_t stride, void* dst, const void* palette, uint32_t paletteCount,
                                          const int32_t* target, const int32_t* grab, uint32_t flags)
{
    return geo::PlainExport("rg6_PushImage", [&](uint32_t& code) -> uint32_t {
        // Both points are dereferenced in the call below, so a null one has to stop here.
        if (!target || !grab) {
            code = kRgBadParameter;
            return 0;
        }
        // The engine takes the grab point before the target, the reverse of this export's own
        // parameters.
        return CRGPushImage::PushImage(&code, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst), width,
                                       height, bytesPerPixel, stride, static_cast<const RGBQuad*>(palette),
                                       paletteCount, grab[0], grab[1], target[0], target[1], flags);
    });
}
