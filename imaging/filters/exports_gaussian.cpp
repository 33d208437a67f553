// _rg6_GaussianBlurImage and _rg6_UnsharpMaskImage, and the unsharp mask's engine.
#include <cstdlib>

#include "filters/filter_common.h"
#include "filters/gaussian.h"
#include "filters/unsharp.h"
#include "rastergem_filters.h"

namespace Rastergem {

namespace {

// Runs a recursive Gaussian blur, alone or as the first half of an unsharp mask. The mask blurs
// src into dst, then replaces each selected sample of dst with the source value pushed away from
// its blurred value, so dst doubles as the blur buffer and src must stay intact until the end.
// 8-bit samples go through a table built once per call, 16-bit ones are computed one by one. The
// exports choose the sample type from flags and pass the error code to the frame.
template <class T>
bool BlurWith(CRGRecursiveGaussian& g, const T* src, uint32_t w, uint32_t h, uint32_t ch, uint32_t ss, T* dst,
              uint32_t ds, double sx, double sy, uint32_t flags)
{
    // The branch must be if constexpr: Blur and Blur16 take different pointer types, and the
    // unused call has to be discarded for each T to compile.
    if constexpr (sizeof(T) == 1) return g.Blur(src, w, h, ch, ss, dst, ds, sx, sy, flags);
    else return g.Blur16(src, w, h, ch, ss, dst, ds, sx, sy, flags);
}

// Adds amount times the difference from the blur, then clamps. With s 120, b 100, threshold 5 and
// amount 0.5, the difference 20 gives 130; s 250 and b 200 would give 275 and are held at 255.
inline int64_t Sharpened(int64_t s, int64_t b, uint32_t threshold, double amount, int64_t highest)
{
    const int64_t d = s - b;
    // A difference equal to the threshold still returns the source sample unchanged.
    if (static_cast<uint64_t>(d < 0 ? -d : d) <= threshold) return s;
    const int64_t v = s + TruncI32(static_cast<double>(d) * amount);
    return v < 0 ? 0 : (v > highest ? highest : v);
}

}  // namespace

template <class T>
bool UnsharpMaskImageImpl(uint32_t& code, const T* src, uint32_t width, uint32_t height, uint32_t channels,
                          uint32_t srcStride, T* dst, uint32_t dstStride, uint32_t threshold, double amount,
                          double radius, uint32_t flags)
{
    code = 0;
    OperationScope scope;
    const bool hasProgress = HasProgressCallback();
    // Equal pointers are refused because the blur would overwrite the source samples that the
    // second pass compares against.
    if (!src || !dst || static_cast<const void*>(src) == static_cast<const void*>(dst)) {
        code = kRgBadParameter;
        return false;
    }
    CRGRecursiveGaussian blur;
    if (!BlurWith<T>(blur, src, width, height, channels, srcStride, dst, dstStride, radius, radius, flags)) {
        code = blur.error;
        return false;
    }
    constexpr int64_t highest = sizeof(T) == 1 ? 255 : 65535;
    RGArray<uint8_t> table;
    // An 8-bit pair has only 65536 combinations, so every result can be worked out ahead. A 16-bit
    // pair would need 2^32 entries, so there the table stays empty.
    if constexpr (sizeof(T) == 1) {
        table.SetSize(65536);
        if (!table.Data()) {
            code = kRgOutOfMemory;
            return false;
        }
        // The blurred value picks the row and the source value the column: b 100 and s 120 land at
        // 25720. The lookup below must use the same order.
        for (int b = 0; b < 256; ++b)
            for (int s = 0; s < 256; ++s)
                table[static_cast<uint32_t>(b) * 256 + s] =
                    static_cast<uint8_t>(Sharpened(s, b, threshold, amount, highest));
    }
    uint32_t rowsDone = 0;
    for (uint32_t c = 0; c < channels; ++c) {
        // A skipped channel keeps whatever the blur call left in dst.
        if (!ChannelSelected(flags, c)) continue;
        for (uint32_t y = 0; y < height; ++y) {
            const T* s = src + static_cast<uint64_t>(y) * srcStride + c;
            T* d = dst + static_cast<uint64_t>(y) * dstStride + c;
            for (uint32_t x = 0; x < width; ++x) {
                const uint64_t i = static_cast<uint64_t>(x) * channels;
                // d[i] is read as the blurred sample and then overwritten with the result, so each
                // sample may be visited only once.
                if constexpr (sizeof(T) == 1) d[i] = table[static_cast<uint32_t>(d[i]) * 256 + s[i]];
                else d[i] = static_cast<T>(Sharpened(s[i], d[i], threshold, amount, highest));
            }
            const uint32_t k = rowsDone++;
            // k counts rows over all channels, and dividing by channels brings it back to the
            // image height: 3 channels of 100 rows run k to 299 and report up to 99. Stopping here
            // leaves finished rows sharpened and the rest of dst as the blur wrote it.
            if (k % 3 == 0 && hasProgress && !ReportProgress(code, k / channels, height)) return false;
        }
    }
    return true;
}

template bool UnsharpMaskImageImpl<uint8_t>(uint32_t&, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                            uint8_t*, uint32_t, uint32_t, double, double, uint32_t);
template bool UnsharpMaskImageImpl<uint16_t>(uint32_t&, const uint16_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                             uint16_t*, uint32_t, uint32_t, double, double, uint32_t);

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GaussianBlurImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                                uint32_t srcStride, void* dst, uint32_t dstStride, double sigmaX,
                                                double sigmaY, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_GaussianBlurImage", [&](Frame& f) -> RGBOOL {
        CRGRecursiveGaussian blur;
        bool ok;
        if ((flags & kTypeMask) == kType16)
            ok = blur.Blur16(static_cast<const uint16_t*>(src), width, height, channels, srcStride,
                             static_cast<uint16_t*>(dst), dstStride, sigmaX, sigmaY, flags);
        else
            ok = blur.Blur(static_cast<const uint8_t*>(src), width, height, channels, srcStride,
                           static_cast<uint8_t*>(dst), dstStride, sigmaX, sigmaY, flags);
        // The error is copied after either branch, so the frame gets the blur's code on success
        // and on failure alike.
        f.code = blur.error;
        return ok ? 1 : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_UnsharpMaskImage(const void* src, uint32_t width, uint32_t height, uint32_t channels,
                                               uint32_t srcStride, void* dst, uint32_t dstStride, uint32_t threshold,
                                               double amount, double radius, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_UnsharpMaskImage", [&](Frame& f) -> RGBOOL {
        CallerNesting level(f);  // the engine holds its own scope
        bool ok;
        // The engine writes straight into f.code, which it clears first, so nothing is copied
        // afterwards. radius serves as the sigma of both axes.
        if ((flags & kTypeMask) == kType16)
            ok = UnsharpMaskImageImpl<uint16_t>(f.code, static_cast<const uint16_t*>(src), width, height, channels,
                                                srcStride, static_cast<uint16_t*>(dst), dstStride, threshold, amount,
                                                radius, flags);
        else
            ok = UnsharpMaskImageImpl<uint8_t>(f.code, static_cast<const uint8_t*>(src), width, height, channels,
                                               srcStride, static_cast<uint8_t*>(dst), dstStride, threshold, amount,
                                               radius, flags);
        return ok ? 1 : 0;
    });
}
