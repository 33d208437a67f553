// The blend-mode overlay engine's export: views of the element type the flags
// select, the typed entry, the outcome recorded under "rg6_OverlayImage".
#include "compositing/compositing_frame.h"
#include "compositing/overlay.h"
#include "rastergem_compositing.h"

using namespace Rastergem;

namespace {

// Wraps the raw pointers in typed views and calls the engine. The strides go in unchanged and the
// engine adds them to typed pointers, so they count samples, not bytes.
template <class T>
bool OverlayTyped(uint32_t& code, void* bottom, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                  const void* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y,
                  double opacity, double param, uint32_t mode, uint32_t flags)
{
    using Real = typename CRGImgOverlayT<T>::Real;
    CRGImgBufExtern<T> b(width, height, channels, stride, static_cast<T*>(bottom));
    // The top view takes the bottom's channel count, because the caller passes only one count for
    // both images.
    CRGImgBufExternConst<T> t(topWidth, topHeight, channels, topStride, static_cast<const T*>(top));
    // For float samples Real is float, so opacity and parameter lose their double precision here.
    return CRGImgOverlayT<T>::Overlay(code, b, t, x, y, Real(opacity), Real(param), mode, flags);
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_OverlayImage(void* bottom, uint32_t width, uint32_t height, uint32_t channels,
                                           uint32_t stride, const void* top, uint32_t topWidth, uint32_t topHeight,
                                           uint32_t topStride, int32_t x, int32_t y, double opacity, double param,
                                           uint32_t mode, uint32_t flags)
{
    return RunCompositingExport("rg6_OverlayImage", [&](uint32_t& code) {
        // Two flag bits name the sample type; with neither set the samples are bytes. The pointers
        // are untyped, so the flags must match what the buffers really hold. The complete flags
        // value is passed on, since the engine reads other bits from it, such as the upside-down
        // one.
        switch (flags & 0x600) {
        case 0x200:
            return OverlayTyped<uint16_t>(code, bottom, width, height, channels, stride, top, topWidth, topHeight,
                                          topStride, x, y, opacity, param, mode, flags);
        case 0x400:
            return OverlayTyped<double>(code, bottom, width, height, channels, stride, top, topWidth, topHeight,
                                        topStride, x, y, opacity, param, mode, flags);
        case 0x600:
            return OverlayTyped<float>(code, bottom, width, height, channels, stride, top, topWidth, topHeight,
                                       topStride, x, y, opacity, param, mode, flags);
        default:
            return OverlayTyped<uint8_t>(code, bottom, width, height, channels, stride, top, topWidth, topHeight,
                                         topStride, x, y, opacity, param, mode, flags);
        }
    });
}
