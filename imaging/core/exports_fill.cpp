// Exports of the solid rectangle fills.
#include "core/fill_rect.h"
#include "core/frame.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {
// Inclusive right edge of the colour fills, in 64 bits: a right edge left of the
// left edge (or a bottom above the top) is an empty rectangle, never a wrapped one.
uint32_t Extent(uint32_t from, uint32_t to, bool inclusive)
{
    // Both edges are widened before the subtraction: left 10 and right 12 give 3 columns when
    // inclusive and 2 when not, while right 5 gives a negative count and so 0.
    const int64_t n = int64_t(to) - int64_t(from) + (inclusive ? 1 : 0);
    return n > 0 ? uint32_t(n) : 0;
}
}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRect(uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                            uint32_t rowStride, const uint32_t* rect, uint32_t colour, uint32_t flags)
{
    // The bool each fill returns is dropped here. RunExportBool answers TRUE only while f.code is
    // 0, so every failure has to reach f.code.
    return RunExportBool("rg6_FillSolidRect", [&](Frame& f) {
        if (!f.Require(image) || !f.Require(rect)) return;
        // The right edge belongs to the rectangle but the bottom edge does not: {2, 3, 5, 9}
        // covers 4 columns and 6 rows.
        const uint32_t rw = Extent(rect[0], rect[2], true), rh = Extent(rect[1], rect[3], false);
        // One channel takes only the low byte of colour and ignores flags. A channel count other
        // than 1, 3 or 4 is a bad parameter.
        if (channels == 1)
            FillSolidRect8Impl(f.code, image, width, height, rowStride, rect[0], rect[1], rw, rh, uint8_t(colour));
        else if (channels == 3 || channels == 4)
            FillSolidRectRGBImpl(f.code, image, width, height, rowStride, rect[0], rect[1], rw, rh, colour, channels,
                                 flags);
        else
            f.code = kRgBadParameter;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRectSingleChannel(uint8_t* image, uint32_t width, uint32_t height,
                                                         uint32_t channels, uint32_t rowStride, const uint32_t* rect,
                                                         uint8_t value, uint32_t channelMask)
{
    return RunExportBool("rg6_FillSolidRectSingleChannel", [&](Frame& f) {
        if (!f.Require(image) || !f.Require(rect)) return;
        // Bit k of channelMask selects byte k of each pixel, so mask 5 on a 3-channel image writes
        // bytes 0 and 2 and leaves byte 1 as it was.
        FillSolidRectSingleChannelImpl(f.code, image, width, height, channels, rowStride, rect[0], rect[1],
                                       Extent(rect[0], rect[2], true), Extent(rect[1], rect[3], false), value,
                                       channelMask);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_FillSolidRect1Bit(uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                                const uint32_t* rect, uint32_t value)
{
    return RunExportBool("rg6_FillSolidRect1Bit", [&](Frame& f) {
        if (!f.Require(bits) || !f.Require(rect)) return;
        // Unlike in the colour fills, the right edge is exclusive here: left 3 and right 8 cover
        // columns 3 to 7.
        FillSolidRect1BitImpl(f.code, bits, width, height, rowStride, rect[0], rect[1],
                              Extent(rect[0], rect[2], false), Extent(rect[1], rect[3], false), value);
    });
}
