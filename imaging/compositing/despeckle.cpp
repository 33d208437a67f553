// The despeckle engine. A channel is worked in a plane with a one-pixel frame
// of 0, so neighbours outside the image read 0.
#include <cstring>

#include "compositing/despeckle.h"
#include "core/frame.h"

namespace Rastergem {

// Removes specks by copying a channel into a zero-framed plane, running eight one-level passes
// along each of four directions and writing the plane back over the image. The passes swap between
// the plane and the engine's work buffer, so each reads a finished state, and their even number
// leaves the result in the plane. DespeckleChannel must set the engine's size and buffer first, as
// the direction step takes its geometry from them.
void DespeckleDirection(CRGDespeckle& e, uint32_t direction, uint8_t* I)
{
    uint8_t* W = e.work.Data();
    const int64_t pw = static_cast<int64_t>(e.width) + 2;
    // The neighbour's distance in the plane: for width 4 a plane row is 6 bytes, so direction 3
    // (one down, one left) gives d = 5.
    const int64_t d = e.dy[direction] * pw + e.dx[direction];
    // Each sub-pass reads one plane and writes the other over every interior pixel.
    auto pass = [&](const uint8_t* a, uint8_t* b, auto rule) {
        for (uint32_t y = 1; y <= e.height; ++y) {
            const int64_t row = static_cast<int64_t>(y) * pw;
            // The frame is never written, so it stays 0, and p + d and p - d stay inside the
            // plane.
            for (int64_t p = row + 1; p <= row + e.width; ++p) b[p] = static_cast<uint8_t>(rule(a, p));
        }
    };
    // A raise needs a brighter neighbour, so the pixel is at most 254 and cannot wrap.
    pass(I, W, [d](const uint8_t* a, int64_t p) { return a[p + d] > a[p] ? a[p] + 1 : a[p]; });
    pass(W, I, [d](const uint8_t* a, int64_t p) { return a[p - d] >= a[p] && a[p + d] > a[p] ? a[p] + 1 : a[p]; });
    pass(I, W, [d](const uint8_t* a, int64_t p) { return a[p - d] > a[p] ? a[p] + 1 : a[p]; });
    pass(W, I, [d](const uint8_t* a, int64_t p) { return a[p + d] >= a[p] && a[p - d] > a[p] ? a[p] + 1 : a[p]; });
    // Lowering needs a gap of two levels: 12 beside 10 becomes 11, 12 beside 11 stays. The pixel
    // is then at least 2, so it cannot fall below 0.
    pass(I, W, [d](const uint8_t* a, int64_t p) { return a[p - d] + 1 < a[p] ? a[p] - 1 : a[p]; });
    pass(W, I, [d](const uint8_t* a, int64_t p) { return a[p + d] + 1 < a[p] && a[p - d] < a[p] ? a[p] - 1 : a[p]; });
    pass(I, W, [d](const uint8_t* a, int64_t p) { return a[p + d] + 1 < a[p] ? a[p] - 1 : a[p]; });
    pass(W, I, [d](const uint8_t* a, int64_t p) { return a[p - d] + 1 < a[p] && a[p + d] < a[p] ? a[p] - 1 : a[p]; });
    std::memset(W, 0, static_cast<size_t>(e.work.Count()));
}

bool DespeckleChannel(CRGDespeckle& e, uint8_t* first, uint32_t width, uint32_t height, uint32_t stride,
                      uint32_t step)
{
    e.error = 0;
    OperationScope scope;
    if (!first) {
        e.error = kRgBadParameter;
        return false;
    }
    const uint64_t size = (static_cast<uint64_t>(width) + 2) * (static_cast<uint64_t>(height) + 2);
    RGArray<uint8_t> plane;
    plane.SetSize(size);
    e.work.SetSize(size);
    if (!plane.Data() || !e.work.Data()) {
        e.error = kRgOutOfMemory;
        return false;
    }
    std::memset(plane.Data(), 0, static_cast<size_t>(size));
    std::memset(e.work.Data(), 0, static_cast<size_t>(size));
    e.width = width;
    e.height = height;
    const uint64_t pw = static_cast<uint64_t>(width) + 2;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = first + static_cast<uint64_t>(y) * stride;
        uint8_t* d = plane.Data() + (y + 1) * pw + 1;
        for (uint32_t x = 0; x < width; ++x) d[x] = s[static_cast<uint64_t>(x) * step];
    }
    // The directions build on one another's result, so their order matters.
    for (uint32_t dir = 0; dir < 4; ++dir) DespeckleDirection(e, dir, plane.Data());
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* s = first + static_cast<uint64_t>(y) * stride;
        const uint8_t* d = plane.Data() + (y + 1) * pw + 1;
        for (uint32_t x = 0; x < width; ++x) s[static_cast<uint64_t>(x) * step] = d[x];
    }
    return true;
}

bool DespeckleImageImpl(CRGDespeckle& e, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                        uint32_t stride, uint32_t channelMask)
{
    e.error = 0;
    OperationScope scope;
    if (!image) {
        e.error = kRgBadParameter;
        return false;
    }
    for (uint32_t c = 0; c < channels; ++c) {
        // The shift count is kept below 32, where the shift is defined; channel 32 shares mask bit
        // 0 with channel 0.
        if ((channelMask >> (c & 31)) & 1u) {
            // A failure here leaves the channels already done in their filtered state.
            if (!DespeckleChannel(e, image + c, width, height, stride, channels)) return false;
        }
        if (!ReportProgress(e.error, c, 3)) return false;
    }
    return true;
}

}  // namespace Rastergem
