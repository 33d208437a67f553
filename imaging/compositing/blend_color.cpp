// Colour blends through masks.
#include <algorithm>
#include <cmath>

#include "compositing/compositing_ops.h"
#include "core/buffers.h"
#include "core/rgerrors.h"

namespace Rastergem {

void BlendColorIntoRow(double a, double* sourceExact, double* destinationExact, uint8_t* source, uint8_t* destination,
                       uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i) {
        const double s = i * a, d = i * (1.0 - a);
        if (sourceExact) sourceExact[i] = s;
        if (destinationExact) destinationExact[i] = d;
        source[i] = uint8_t(s);
        destination[i] = uint8_t(d);
    }
}

bool AlphaBlendColorImpl(CRGImgOverlay& op, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                         uint32_t stride, const uint8_t* mask, uint32_t maskWidth, uint32_t maskHeight,
                         uint32_t maskStride, uint32_t colour, int32_t x, int32_t y, uint32_t mode)
{
    op.code = 0;
    if (!image || !mask || channels < 1 || channels > 4) {
        op.code = kRgBadParameter;
        return false;
    }
    if (mode != 0) return true;
    const uint8_t c[3] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
    // Every byte but a fourth (alpha) one takes the colour.
    const uint32_t colourBytes = channels == 4 ? 3 : channels;
    // The overlap, in 64 bits: the mask may lie partly or wholly outside.
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + maskWidth, width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + maskHeight, height);
    for (int64_t row = y0; row < y1; ++row) {
        uint8_t* p = image + uint64_t(row) * stride + uint64_t(x0) * channels;
        const uint8_t* m = mask + uint64_t(row - y) * maskStride + uint64_t(x0 - x);
        for (int64_t col = x0; col < x1; ++col, p += channels, ++m) {
            const uint32_t a = *m;
            if (!a) continue;
            for (uint32_t k = 0; k < colourBytes; ++k) p[k] = Blend255(p[k], c[k], a);
        }
    }
    return true;
}

}  // namespace Rastergem
