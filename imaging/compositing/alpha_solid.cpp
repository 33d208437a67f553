// The solid colour blended into an RGBA image by the image's own alpha.
#include "compositing/compositing_ops.h"
#include "core/frame.h"

namespace Rastergem {

// Each pixel's own alpha is the weight of the colour and is itself left unchanged. The colour's
// top byte is not used.
bool AlphaBlendSolidColorImpl(CRGImgOverlay& op, uint8_t* rgba, uint32_t width, uint32_t height, uint32_t stride,
                              uint32_t colour, uint32_t flags)
{
    op.code = 0;
    if (!rgba) {
        op.code = kRgBadParameter;
        return false;
    }
    // Red is taken from the lowest byte: 0x00332211 gives 0x11, 0x22, 0x33.
    uint32_t k[3] = {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF};
    // Exchanging the colour's ends once suits BGR pixels without a test in the loop.
    if (flags & 1) {
        const uint32_t t = k[0];
        k[0] = k[2];
        k[2] = t;
    }
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = rgba + size_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const uint32_t a = p[3];
            p[0] = Blend255(p[0], k[0], a);
            p[1] = Blend255(p[1], k[1], a);
            p[2] = Blend255(p[2], k[2], a);
        }
        if (!ReportProgress(op.code, y, height)) return false;
    }
    return true;
}

}  // namespace Rastergem
