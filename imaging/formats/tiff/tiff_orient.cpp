// The orientation step of the TIFF readers: the geometry's quarter turns, then
// the colour subsystem's vertical flip and the left-right mirrors.
#include <cstring>
#include <utility>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/imgutil.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "formats/tiff/tiff_codec.h"
#include "geometry/rotate.h"

namespace Rastergem {

namespace {

// Brings a decoded image upright by turning the orientation value into at most three steps, run in
// a fixed order: quarter turn, top-bottom flip, left-right mirror. OrientImage looks the steps up
// and works on the caller's packed rows, with one path for 1-bit pixels and one for whole samples
// of 1, 2 or 4 bytes. A turn needs a second buffer and exchanges width and height, so the later
// steps use the new dimensions.
struct Steps {
    bool turn = false, clockwise = false, flipRows = false, mirror = false;
};

// A flip and a mirror together make a half turn, which lets two turn directions cover the values 5
// to 8. Value 6 is the counter-clockwise turn plus that half turn, which equals one clockwise
// turn. Values outside 2 to 8 give no steps.
Steps StepsFor(uint32_t orientation)
{
    Steps s;
    switch (orientation) {
    case 2: s.mirror = true; break;
    case 3: s.flipRows = s.mirror = true; break;
    case 4: s.flipRows = true; break;
    case 5: s.turn = s.clockwise = s.mirror = true; break;
    case 6: s.turn = s.flipRows = s.mirror = true; break;
    case 7: s.turn = s.mirror = true; break;
    case 8: s.turn = true; break;
    default: break;
    }
    return s;
}

template <class T>
bool Turn(uint32_t& code, RGArray<unsigned char>& pixels, uint32_t w, uint32_t h, uint32_t samples, bool clockwise)
{
    RGArray<unsigned char> turned;
    // A turn moves samples without changing their number, so the byte count stays the same.
    turned.SetSize(pixels.Count());
    if (!turned.Data()) {
        code = kRgOutOfMemory;
        return false;
    }
    const uint32_t mode = clockwise ? 0 : 2;
    const uint32_t srcStride = w * samples, dstStride = h * samples;  // elements; checked by the caller
    int32_t ok = 0;
    if constexpr (sizeof(T) == 1)
        ok = QuickRotateImageImpl(&code, pixels.Data(), w, h, srcStride, turned.Data(), dstStride, mode, samples);
    else if constexpr (sizeof(T) == 2)
        ok = QuickRotateImageU16Impl(&code, reinterpret_cast<const uint16_t*>(pixels.Data()), w, h, srcStride,
                                     reinterpret_cast<uint16_t*>(turned.Data()), dstStride, mode, samples);
    else
        ok = QuickRotateImageFloatImpl(&code, reinterpret_cast<const float*>(pixels.Data()), w, h, srcStride,
                                       reinterpret_cast<float*>(turned.Data()), dstStride, mode, samples);
    // On failure pixels still holds the unturned image, because the result is moved in only
    // afterwards.
    if (!ok) return false;
    pixels = std::move(turned);
    return true;
}

template <class T>
bool Mirror(uint32_t& code, uint8_t* pixels, uint32_t w, uint32_t h, uint32_t samples)
{
    CRGImgUtilT<T> util;
    const bool ok = util.HorizontalFlipImage(reinterpret_cast<T*>(pixels), w, h, samples, w * samples);
    code = util.code;
    return ok;
}

}  // namespace

bool OrientImage(uint32_t& code, RGArray<unsigned char>& pixels, uint32_t& width, uint32_t& height,
                 uint32_t bitsPerPixel, uint32_t elementSize, uint32_t orientation)
{
    const Steps s = StepsFor(orientation);
    if (!s.turn && !s.flipRows && !s.mirror) return true;
    // The steps run one level down: the reader reports its own progress.
    OperationScope nested;
    const uint32_t w = width, h = height;
    if (bitsPerPixel == 1) {
        if (s.turn) {
            // Row padding changes with the turn, so the size is computed anew: a page of 1000 x 1
            // takes 125 bytes, but turned it has 1000 rows of 1 byte.
            const uint64_t dstStride = (uint64_t(h) + 7) / 8;
            RGArray<unsigned char> turned;
            // A one-row page turned has a byte per pixel: bounded like every decoded image.
            if (dstStride * w <= plat::kGlobalBlockLimit) turned.SetSize(dstStride * w);
            if (!turned.Data()) {
                code = kRgOutOfMemory;
                return false;
            }
            std::memset(turned.Data(), 0, size_t(turned.Count()));
            if (!QuickRotate1BitImpl(&code, pixels.Data(), turned.Data(), w, h, s.clockwise ? 0 : 2,
                                     uint32_t((uint64_t(w) + 7) / 8), uint32_t(dstStride)))
                return false;
            pixels = std::move(turned);
            std::swap(width, height);
        }
        // Taken from width after the exchange; the stride from before the turn would misplace the
        // rows.
        const uint32_t rowBytes = uint32_t((uint64_t(width) + 7) / 8);
        if (s.flipRows && !VerticalFlipImageImpl(code, pixels.Data(), rowBytes, height)) return false;
        if (s.mirror && !FlipHorizontal1BitImpl(code, pixels.Data(), width, height, rowBytes)) return false;
        return true;
    }
    // A 48-bit pixel with 2-byte elements has 48 / 8 / 2 = 3 samples, which the turn and the
    // mirror keep together.
    const uint32_t samples = bitsPerPixel / 8 / elementSize;
    if (s.turn) {
        bool ok = elementSize == 1 ? Turn<uint8_t>(code, pixels, w, h, samples, s.clockwise)
                  : elementSize == 2 ? Turn<uint16_t>(code, pixels, w, h, samples, s.clockwise)
                                     : Turn<float>(code, pixels, w, h, samples, s.clockwise);
        if (!ok) return false;
        std::swap(width, height);
    }
    const uint32_t rowBytes = uint32_t(uint64_t(width) * (bitsPerPixel / 8));
    // Whole rows change places here, so the sample type does not matter. If this or the mirror
    // fails after a turn, pixels and dimensions are already exchanged, and the caller has to
    // discard the image.
    if (s.flipRows && !VerticalFlipImageImpl(code, pixels.Data(), rowBytes, height)) return false;
    if (s.mirror) {
        const bool ok = elementSize == 1 ? Mirror<uint8_t>(code, pixels.Data(), width, height, samples)
                        : elementSize == 2 ? Mirror<uint16_t>(code, pixels.Data(), width, height, samples)
                                           : Mirror<float>(code, pixels.Data(), width, height, samples);
        if (!ok) return false;
    }
    return true;
}

}  // namespace Rastergem
