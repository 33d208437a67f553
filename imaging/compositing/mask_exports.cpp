// The exports of colour through masks, the rectangle fill and the fade mask.
#include <algorithm>

#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "rastergem_compositing.h"

using namespace Rastergem;

// The blend records its error in the local op, so the code has to be copied out before op goes out
// of scope. The two exports below do the same.
RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendColor(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                              uint32_t stride, const uint8_t* mask, uint32_t maskWidth,
                                              uint32_t maskHeight, uint32_t maskStride, uint32_t colour, int32_t x,
                                              int32_t y, uint32_t flags)
{
    return RunCompositingExport("rg6_AlphaBlendColor", [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok = AlphaBlendColorImpl(op, image, width, height, channels, stride, mask, maskWidth, maskHeight,
                                            maskStride, colour, x, y, flags);
        code = op.code;
        return ok;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FillTransparentRectOnImage(uint8_t* image, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t stride, const int32_t* rect,
                                                         uint32_t colour, double opacity, uint32_t flags)
{
    return RunCompositingExport("rg6_FillTransparentRectOnImage", [&](uint32_t& code) {
        CRGImgOverlay op;
        // rect, when given, must point to four readable values. The fill works on a copy, so the
        // caller's const array cannot be altered through it.
        int32_t copy[4] = {0, 0, 0, 0};
        if (rect) std::copy(rect, rect + 4, copy);
        // A null rect is passed on as null and not as the zeroed copy, so the Impl can tell a
        // missing rectangle from one whose values are all 0.
        const bool ok = FillTransparentRectImpl(op, image, width, height, channels, stride, rect ? copy : nullptr,
                                                colour, opacity, flags);
        code = op.code;
        return ok;
    });
}

// Takes no stride, so the mask's row layout is left entirely to MakeRectFadeMaskImpl, and fraction
// is passed on unchecked.
RG_EXPORT RGBOOL RG_CALL _rg6_MakeRectFadeMask(uint8_t* mask, uint32_t width, uint32_t height, double fraction)
{
    return RunCompositingExport("rg6_MakeRectFadeMask", [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok = MakeRectFadeMaskImpl(op, mask, width, height, fraction);
        code = op.code;
        return ok;
    });
}
