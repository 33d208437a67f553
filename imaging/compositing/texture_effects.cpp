// Crackle (grey morphology, sharpen, emboss with the source as texture, equalised
// brightness) and fingerprint (blur, directional morphology, a zero-sum kernel, stretch).
#include "compositing/texture_effects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "colour/grey.h"
#include "colour/stretch.h"
#include "compositing/compositing_frame.h"
#include "compositing/layer_effects.h"
#include "core/frame.h"
#include "core/rgerrors.h"
#include "filters/box_blur.h"
#include "filters/convolve.h"
#include "filters/gaussian.h"
#include "filters/morphology.h"
#include "compositing/effect_buffers.h"
#include "rastergem_effects.h"

namespace Rastergem {

namespace {

// Builds two texture effects as chains of filters run over work planes of one byte per pixel. Each
// effect uses two tightly packed planes that the steps read and write in turn. The caller's output
// is first written by the second-to-last step, then adjusted in place by the last one, so the
// steps can't be reordered. A checked step that fails ends the chain with false and its error
// code. The exported functions pass the frame's code down the chain and turn the result into 1 or
// 0.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

using effects_detail::Work;

}  // namespace

bool CrackleRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                    uint8_t* out, uint32_t outStride, uint32_t operation, int32_t strength, uint32_t options)
{
    // Cleared first so that the early false for an unknown operation carries 0 and not a value
    // left by an earlier call.
    code = 0;
    if (!src || !out || !RowsFit(width, height, 3, srcStride) || !RowsFit(width, height, 3, outStride))
        return Fail(code, kRgBadParameter);
    if (operation > 4) return false;
    // Widened before multiplying: 70000 x 70000 is 4,900,000,000, which a 32-bit product would
    // wrap.
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> g, w;
    if (!Work(g, n) || !Work(w, n)) return Fail(code, kRgOutOfMemory);
    OperationScope quiet;
    GreyUtil<uint8_t> grey;
    // The helper reports through its own code field. If it fails with 0 there, a general failure
    // code stands in, so this false can't be mistaken for the unknown-operation case.
    if (!grey.ImageToGrayScaleSingle(src, width, height, 3, srcStride, g.data(), width, 0))
        return Fail(code, grey.code ? grey.code : kRgOperationFailed);
    std::vector<uint32_t> ones(49, 1);
    CRGImgMorphoUtils morpho;
    bool ok = false;
    switch (operation) {
    case 0: ok = morpho.OpenGray(g.data(), width, height, width, ones.data(), 7, w.data(), width, 0); break;
    case 1: ok = morpho.TophatGray(g.data(), width, height, width, ones.data(), 7, w.data(), width, 0); break;
    case 2: ok = morpho.CloseGray(g.data(), width, height, width, ones.data(), 7, w.data(), width, 0); break;
    case 3: ok = morpho.DilationGray(g.data(), width, height, width, ones.data(), 7, w.data(), width, 0); break;
    // Only operation 4 gets here, since larger values have already returned.
    default: ok = morpho.ErosionGray(g.data(), width, height, width, ones.data(), 7, w.data(), width, 0); break;
    }
    if (!ok) return Fail(code, morpho.error ? morpho.error : kRgOperationFailed);
    BoxFilterRecord sharpen{255.0};
    // Reads the morphology result from w and overwrites g, whose plain grey pixels are no longer
    // needed. Strength 40 becomes 0.4, while 150 is held at 1.0 and -5 at 0.
    SharpenImageImpl(sharpen, w.data(), width, height, g.data(), 1, width, width, 5,
                     std::clamp<int32_t>(strength, 0, 100) / 100.0, 1);
    // Here src is read a second time, now as the texture, so it must still hold the original
    // pixels. The call sets code itself, so a failure only has to return.
    if (!EmbossRGBImpl(code, g.data(), width, height, width, 0.5, 0.5, 5, src, srcStride, out, outStride, nullptr, 0,
                       0))
        return false;
    const bool wide = options & 1;
    BrightnessHistogramEqualizeImageImpl(code, out, width, height, outStride, 3, wide ? 20 : 50, wide ? 230 : 200);
    return true;
}

// Setting the lowest bit moves an even window up to the next odd one, which gives the kernel a
// centre pixel: 8 becomes 9, 9 stays, and 0 becomes 1 and is then raised to 3.
uint32_t FingerprintWindow(uint32_t window) { return std::max<uint32_t>(window | 1u, 3u); }

bool FingerprintImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                     uint8_t* out, uint32_t outStride, double smoothing, uint32_t window, uint32_t options)
{
    code = 0;
    // Checking the raw window is enough: the limit 255 is itself odd, so the later rounding can't
    // pass it.
    if (!src || !out || window > kMaxFingerprintWindow || !RowsFit(width, height, 1, srcStride) ||
        !RowsFit(width, height, 1, outStride))
        return Fail(code, kRgBadParameter);
    const uint32_t k = FingerprintWindow(window);
    const uint64_t n = uint64_t(width) * height;
    std::vector<uint8_t> a, b;
    if (!Work(a, n) || !Work(b, n)) return Fail(code, kRgOutOfMemory);
    OperationScope quiet;
    // NaN and negative smoothing: none.
    const double sigma = std::min(smoothing > 0 ? smoothing * 12.5 / 100 : 0.0, kMaxFingerprintSigma);
    CRGRecursiveGaussian blur;
    // The same sigma serves both axes; smoothing 40 gives 5.0.
    if (!blur.Blur(src, width, height, 1, srcStride, a.data(), width, sigma, sigma, 1))
        return Fail(code, blur.error ? blur.error : kRgOperationFailed);
    uint32_t element[25] = {};
    // Fills entries 2, 7, 12, 17 and 22, the middle column of a row-major 5 x 5 element, so the
    // morphology acts along one direction only.
    for (int r = 0; r < 5; ++r) element[r * 5 + 2] = 10;
    CRGImgMorphoUtils morpho;
    const bool ok = (options & 1) ? morpho.DilationGray(a.data(), width, height, width, element, 5, b.data(), width, 0)
                                  : morpho.ErosionGray(a.data(), width, height, width, element, 5, b.data(), width, 0);
    if (!ok) return Fail(code, morpho.error ? morpho.error : kRgOperationFailed);
    std::vector<double> kernel(size_t(k) * k, -1.0);
    // With k odd, k * k / 2 is the exact centre, and its weight cancels all the -1 entries. For k
    // = 3 that is index 4 with weight 8 against eight times -1, so a flat area sums to 0 and only
    // local differences remain.
    kernel[size_t(k) * k / 2] = double(k) * k - 1;
    ConvolveRecord conv = ConvolveRecordFor<uint8_t>();
    ConvolveImpl(conv, b.data(), out, width, height, 1, width, outStride, k, k, kernel.data(), 1.0, 0, 1);
    TypedOp<uint8_t> stretch;
    const bool stretched = HistogramStretchImageT(stretch, out, width, height, 1, outStride, 5.0, 5.0, 1, 0);
    // The stretch keeps its code in its own object, so it is copied out whether the call succeeded
    // or not.
    code = stretch.code;
    return stretched;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_CrackleRGB(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                                         uint8_t* output, uint32_t outputStride, uint32_t operation, int32_t strength,
                                         uint32_t options)
{
    return RunExport<RGBOOL>("rg6_CrackleRGB", [&](Frame& f) -> RGBOOL {
        return CrackleRGBImpl(f.code, source, width, height, sourceStride, output, outputStride, operation, strength,
                              options)
                   ? 1
                   : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Fingerprint(const uint8_t* source, uint32_t width, uint32_t height, uint32_t sourceStride,
                                          uint8_t* output, uint32_t outputStride, double smoothing, uint32_t window,
                                          uint32_t options)
{
    return RunExport<RGBOOL>("rg6_Fingerprint", [&](Frame& f) -> RGBOOL {
        return FingerprintImpl(f.code, source, width, height, sourceStride, output, outputStride, smoothing, window,
                               options)
                   ? 1
                   : 0;
    });
}
