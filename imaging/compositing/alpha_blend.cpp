// Alpha blends of images: a grey image with its weights, an RGB image through a
// mask and an opacity, an RGBA image under one of five alpha rules (in row bands
// on the pool), each onto an 8-bit bottom image, and their exports.
#include "compositing/alpha_blend.h"

#include <algorithm>

#include "compositing/compositing_frame.h"
#include "compositing/row_kernels.h"
#include "core/library.h"
#include "rastergem_compositing.h"

namespace Rastergem {

namespace {

// The box is in bottom coordinates for a top image whose upper left corner lies at (x, y). The
// loops below therefore address the bottom with u and v directly and the top with u - x and v - y.
OverlapBox Overlap(uint32_t W, uint32_t H, uint32_t w, uint32_t h, int32_t x, int32_t y)
{
    return OverlapRect(PackPair(W, H), PackPair(w, h), PackPosition(x, y));
}

// Rows that overlap one another cannot be walked row by row.
// The opacity byte table L[i] = trunc(i x o), the opacity clamped so that no entry wraps.
void OpacityBytes(double opacity, uint8_t* L)
{
    // The three null arguments leave out the tables that are not needed here. At opacity 0.5,
    // L[200] is 100, L[255] is 127 and L[1] is 0.
    BuildOpacityTables<uint8_t>(ClampOpacity(opacity), nullptr, nullptr, L, nullptr, 256);
}

}  // namespace

// Blends in place, one overlap row after another. An overlap of nothing is a success that leaves
// the bottom as it was; false comes back for refused parameters or when a progress report stops
// the work.
bool AlphaBlend8BitGrayImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                            const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                            int32_t y, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    // With two bytes to a bottom pixel only the first is blended; the second is stepped over and
    // keeps its value.
    const uint32_t step = flags & 1 ? 2 : 1;
    // Everything must pass before the overlap is used, because the row addresses below are formed
    // without further tests. A top pixel takes two bytes, the value and then its weight.
    if (!bottom || !top || bottom == top || !RowsFit(width, height, step, stride) ||
        !RowsFit(topWidth, topHeight, 2, topStride))
        return FailOp(op, kRgBadParameter);
    const OverlapBox box = Overlap(width, height, topWidth, topHeight, x, y);
    if (box.Empty()) return true;
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* d = bottom + uint64_t(v) * stride + uint64_t(box.left) * step;
        // At x = -3 with the overlap starting at bottom column 0, the top is read from column 3.
        // The 64-bit products keep row offsets from wrapping at 32 bits in large images.
        const uint8_t* s = top + uint64_t(v - y) * topStride + uint64_t(box.left - x) * 2;
        for (int64_t u = box.left; u < box.right; ++u, d += step, s += 2) *d = Blend255(*d, s[0], s[1]);
        // Rows are counted from the top of the overlap, not of the image. Stopping here leaves the
        // rows done so far blended; nothing is rolled back.
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// The weight of each pixel is its mask byte, scaled by the opacity table unless the opacity is
// exactly 1.0, and the same weight serves all three channels.
bool AlphaBlendRGBImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                       const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                       const uint8_t* mask, int32_t x, int32_t y, double opacity)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || !mask || top == bottom || !RowsFit(width, height, 3, stride) ||
        !RowsFit(topWidth, topHeight, 3, topStride))
        return FailOp(op, kRgBadParameter);
    const OverlapBox box = Overlap(width, height, topWidth, topHeight, x, y);
    if (box.Empty()) return true;
    const bool full = opacity == 1.0;
    uint8_t L[256];
    // The table stays unfilled at full opacity, so every read of L must remain behind the test of
    // full.
    if (!full) OpacityBytes(opacity, L);
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* d = bottom + uint64_t(v) * stride + uint64_t(box.left) * 3;
        const uint8_t* s = top + uint64_t(v - y) * topStride + uint64_t(box.left - x) * 3;
        // The mask is walked in top coordinates with topWidth as its row length, so its rows must
        // be packed without padding even when the top's own rows are padded.
        const uint8_t* m = mask + uint64_t(v - y) * topWidth + uint64_t(box.left - x);
        for (int64_t u = box.left; u < box.right; ++u, d += 3, s += 3, ++m) {
            const uint32_t a = full ? *m : L[*m];
            for (int k = 0; k < 3; ++k) d[k] = Blend255(d[k], s[k], a);
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// Does the blending for the export below, either over the whole overlap or over one band of its
// rows. The alpha rule matters only for a four-channel bottom; an RGB bottom is blended by the
// weight alone. A rule outside 1 to 5 blends the colours and keeps the bottom's alpha.
bool AlphaBlendRGBACore(CRGImgOverlay& op, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                        int32_t x, int32_t y, double opacity, uint32_t alphaMode, const JobRect* band)
{
    op.code = 0;
    // A band runs inside its job's operation; the whole overlap enters its own.
    OperationScope scope(band ? nullptr : GetThreadState());
    uint8_t* dst = bottom.Pixels();
    const uint8_t* src = top.ConstPixels();
    const uint32_t bc = bottom.channels;
    if (!dst || !src || static_cast<const void*>(dst) == static_cast<const void*>(src) || (bc != 3 && bc != 4) ||
        top.channels != 4 || !RowsFit(bottom.width, bottom.height, bc, bottom.stride) ||
        !RowsFit(top.width, top.height, 4, top.stride))
        return FailOp(op, kRgBadParameter);
    OverlapBox box;
    // A band that cannot be intersected with the overlap is reported as a bad parameter, while an
    // empty result is a success.
    if (!IntersectBand(Overlap(bottom.width, bottom.height, top.width, top.height, x, y), band, box))
        return FailOp(op, kRgBadParameter);
    if (box.Empty()) return true;
    const bool full = opacity == 1.0;
    uint8_t L[256];
    if (!full) OpacityBytes(opacity, L);
    // The row kernel is given no opacity and no alpha rule, so it can stand in for the loop only
    // at full opacity on an RGB bottom.
    const bool kernel = full && bc == 3 && IsSimdKernelAvailable(0);
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* d = dst + uint64_t(v) * bottom.stride + uint64_t(box.left) * bc;
        const uint8_t* s = src + uint64_t(v - y) * top.stride + uint64_t(box.left - x) * 4;
        if (kernel) {
            if (!BlendRGBAOverRGBRowSSE41(op.code, s, d, box.Width())) return false;
        } else {
            for (int64_t u = box.left; u < box.right; ++u, d += bc, s += 4) {
                const uint32_t a = full ? s[3] : L[s[3]];
                // This rule computes its own colour weight from both alphas, so it has to branch
                // off before the plain blend below.
                if (bc == 4 && alphaMode == 4) {
                    // Over: the result's alpha first, then the source's share of it.
                    const uint32_t t = (255 - a) * d[3] / 255, ao = t + a;
                    // With a = 128 over a bottom alpha of 128, t is 63, ao is 191 and f is 170, so
                    // the source gets 170/255 of the colour rather than 128/255. The test avoids a
                    // division by zero when both alphas are 0. As t is at most 255 - a, ao fits a
                    // byte.
                    const uint32_t f = ao ? a * 255 / ao : 0;
                    for (int k = 0; k < 3; ++k) d[k] = uint8_t((f * s[k] + (255 - f) * d[k]) / 255);
                    d[3] = uint8_t(ao);
                    continue;
                }
                // A weight of 0 must leave the pixel whole; without this line rule 1 would store 0
                // in the bottom's alpha.
                if (a == 0) continue;
                for (int k = 0; k < 3; ++k) d[k] = Blend255(d[k], s[k], a);
                if (bc != 4) continue;
                switch (alphaMode) {
                case 1: d[3] = uint8_t(a); break;
                case 2: d[3] = uint8_t(std::max<uint32_t>(d[3], a)); break;
                case 3: d[3] = uint8_t(std::min<uint32_t>(d[3] + a, 255)); break;
                // Multiplies what both alphas let through: 128 on 128 gives 255 - 127 * 127 / 255
                // = 192, where rule 3 would reach 255 and rule 2 stay at 128.
                case 5: d[3] = uint8_t(255 - (255 - d[3]) * (255 - a) / 255); break;
                default: break;
                }
            }
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// Finds the overlap only to leave early and to give the dispatcher its rows; each call of the core
// works out its own part again and checks the images itself. An empty overlap thus succeeds before
// those checks are reached.
bool AlphaBlendRGBAImpl(CRGImgOverlay& op, CRGImgBufBase<unsigned char>& bottom,
                        const CRGImgBufBase<unsigned char>& top, int32_t x, int32_t y, double opacity,
                        uint32_t alphaMode, uint32_t flags)
{
    op.code = 0;
    const OverlapBox box = Overlap(bottom.width, bottom.height, top.width, top.height, x, y);
    if (box.Empty()) return true;
    // The lambda returns the code rather than the core's bool, and the outcome of all the bands is
    // read from the one code that comes back.
    op.code = RunOverlayRows(flags, box, [&](const JobRect* band) -> uint32_t {
        CRGImgOverlay local;  // each job its own operation object
        AlphaBlendRGBACore(local, bottom, top, x, y, opacity, alphaMode, band);
        return local.code;
    });
    return op.code == 0;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlend8BitGray(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                 const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                 uint32_t topStride, int32_t x, int32_t y, uint32_t flags)
{
    return RunCompositingExport("rg6_AlphaBlend8BitGray", [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok = AlphaBlend8BitGrayImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride,
                                               x, y, flags);
        // The operation object lives only inside the lambda, so its code is copied out before it
        // goes.
        code = op.code;
        return ok;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendRGB(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                            const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                            uint32_t topStride, const uint8_t* mask, int32_t x, int32_t y,
                                            double opacity)
{
    return RunCompositingExport("rg6_AlphaBlendRGB", [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok = AlphaBlendRGBImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, mask,
                                          x, y, opacity);
        code = op.code;
        return ok;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_AlphaBlendRGBA(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                             uint32_t stride, const uint8_t* top, uint32_t topWidth,
                                             uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y,
                                             double opacity, uint32_t alphaMode, uint32_t flags)
{
    return RunCompositingExport("rg6_AlphaBlendRGBA", [&](uint32_t& code) {
        CRGImgBufExtern<uint8_t> b(width, height, channels, stride, bottom);
        // The top is always described as four channels; the bottom's channel count comes from the
        // caller and is checked in the core.
        CRGImgBufExternConst<uint8_t> t(topWidth, topHeight, 4, topStride, top);
        CRGImgOverlay op;
        // Only the pool flag is read.
        const bool ok = AlphaBlendRGBAImpl(op, b, t, x, y, opacity, alphaMode, flags & 0x100000);
        code = op.code;
        return ok;
    });
}
