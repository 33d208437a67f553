// Deinterlacing: duplicated or interpolated rows, both fields resampled and
// blended, or row pairs averaged. Only the row bytes of each row are read and
// written, so the bytes between rows (another image's, in a sub-image view) stay.
#include "filters/deinterlace.h"

#include <cstring>
#include <memory>

#include "compositing/overlay.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "geometry/resize.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

std::unique_ptr<CRGResizeBaseT<uint8_t>> FieldResampler(uint32_t flags)
{
    switch (flags & 28) {
    case 4: return std::make_unique<CRGImgResizeBicubicT<uint8_t>>();
    case 8: return std::make_unique<CRGImgResizeFilter>(12);
    case 12: return std::make_unique<CRGImgResizeFilter>(8);
    default: return std::make_unique<CRGImgResizeBilinearT<uint8_t>>();
    }
}

bool ResampleAndBlend(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t rowStride, uint64_t rowBytes, uint32_t flags)
{
    const uint32_t half = height / 2, packed = static_cast<uint32_t>(rowBytes);
    CRGImgBuf<uint8_t> even(width, half, channels, packed), odd(width, half, channels, packed);
    CRGImgBuf<uint8_t> work(width, height, channels, packed);
    if (!even.Pixels() || !odd.Pixels() || !work.Pixels()) {
        code = kRgBadParameter;
        return false;
    }
    for (uint32_t i = 0; i < half; ++i) {
        std::memcpy(even.Pixels() + uint64_t(i) * packed, pixels + uint64_t(2 * i) * rowStride, rowBytes);
        std::memcpy(odd.Pixels() + uint64_t(i) * packed, pixels + uint64_t(2 * i + 1) * rowStride, rowBytes);
    }
    CRGImgBufExtern<uint8_t> image(width, height, channels, rowStride, pixels);
    {
        auto resampler = FieldResampler(flags);
        resampler->Resize(even, work, 0);
        if (!resampler->error) resampler->Resize(odd, image, 0);
        if (resampler->error) {
            code = resampler->error;
            return false;
        }
    }
    return CRGImgOverlayT<uint8_t>::Overlay(code, image, work, 0, 0, 0.5, 0, 0, 0);
}

}  // namespace

bool DeinterlaceImpl(uint32_t& code, uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                     uint32_t rowStride, uint32_t flags)
{
    code = 0;
    const uint64_t rowBytes = uint64_t(width) * channels;
    if (!pixels || height % 2 || (height > 1 && rowStride < rowBytes) || rowBytes > 0xFFFFFFFFu) {
        code = kRgBadParameter;
        return false;
    }
    auto row = [&](uint64_t r) { return pixels + r * rowStride; };
    const bool keepEven = flags & 4;
    const uint32_t half = height / 2;
    switch (flags & 3) {
    case 0:
        for (uint32_t i = 0; i < half; ++i) {
            if (keepEven) std::memcpy(row(2 * i + 1), row(2 * i), rowBytes);
            else std::memcpy(row(2 * i), row(2 * i + 1), rowBytes);
        }
        return true;
    case 1:
        for (uint32_t i = 1; i + 2 <= half; ++i) {
            const uint64_t target = keepEven ? 2 * i + 1 : 2 * i;
            const uint8_t *above = row(target - 1), *below = row(target + 1);
            uint8_t* out = row(target);
            for (uint64_t c = 0; c < rowBytes; ++c) out[c] = static_cast<uint8_t>((above[c] + below[c]) >> 1);
        }
        return true;
    case 2:
        if (height == 0 || width == 0 || channels == 0) return true;
        return ResampleAndBlend(code, pixels, width, height, channels, rowStride, rowBytes, flags);
    default:
        for (uint32_t i = 0; i < half; ++i) {
            uint8_t *a = row(2 * i), *b = row(2 * i + 1);
            for (uint64_t c = 0; c < rowBytes; ++c) a[c] = b[c] = static_cast<uint8_t>((a[c] + b[c]) >> 1);
        }
        return true;
    }
}

bool DeinterlaceCollapseImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height,
                             uint32_t channels, uint32_t rowStride, uint8_t* output, uint32_t flags)
{
    code = 0;
    const uint64_t rowBytes = uint64_t(width) * channels;
    // A null output is refused like a null source.
    if (!pixels || !output || height % 2 || (height > 1 && rowStride < rowBytes)) {
        code = kRgBadParameter;
        return false;
    }
    const uint64_t first = flags & 4 ? 1 : 0;
    for (uint64_t i = 0; i < height / 2; ++i)
        std::memcpy(output + i * rowBytes, pixels + (2 * i + first) * rowStride, rowBytes);
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_Deinterlace(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t channels,
                                          uint32_t rowStride, uint32_t flags)
{
    return RunExportBool("rg6_Deinterlace", [&](Frame& f) {
        DeinterlaceImpl(f.code, pixels, width, height, channels, rowStride, flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DeinterlaceCollapse(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                  uint32_t channels, uint32_t rowStride, uint8_t* output,
                                                  uint32_t flags)
{
    return RunExportBool("rg6_DeinterlaceCollapse", [&](Frame& f) {
        DeinterlaceCollapseImpl(f.code, pixels, width, height, channels, rowStride, output, flags);
    });
}
