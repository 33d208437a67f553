// Crops of whole-byte and 1-bit images, the 1-bit left-right mirror and the
// in-place top-bottom flip.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/static_tables.h"

namespace Rastergem {

namespace {

// The rectangle rules shared by both crops; 64-bit sums so that no edge wraps.
bool CropRectOk(const void* src, const void* dst, uint32_t width, uint32_t height, uint32_t left, uint32_t top,
                uint32_t cw, uint32_t ch)
{
    // Passing the same pointer twice is refused, though overlapping buffers are not detected. The
    // strict tests on left and top reject an empty source, while cw or ch of 0 passes. With width
    // 100, left 60 and cw 50, the sum 110 fails.
    return src && dst && src != dst && left < width && top < height && cw <= width && ch <= height &&
           uint64_t(left) + cw <= width && uint64_t(top) + ch <= height;
}

}  // namespace

// bpp counts bytes per pixel here. The loop visits every source row, not just the cropped ones, so
// progress runs over the full height; a false ReportProgress ends the crop with the rows copied so
// far left in dst.
bool CropImageImpl(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t bpp,
                   uint32_t left, uint32_t top, uint32_t cw, uint32_t ch, uint32_t srcStride, uint32_t dstStride)
{
    code = 0;
    if (!CropRectOk(src, dst, width, height, left, top, cw, ch) || srcStride < uint64_t(width) * bpp ||
        dstStride < uint64_t(bpp) * cw) {
        code = kRgBadParameter;
        return false;
    }
    const size_t rowBytes = size_t(bpp) * cw;
    uint8_t* d = dst;
    for (uint32_t y = 0; y < height; ++y) {
        // y >= top has to come first, as the unsigned y - top would wrap for rows above the crop.
        if (y >= top && y - top < ch) {
            std::memcpy(d, src + size_t(y) * srcStride + size_t(left) * bpp, rowBytes);
            d += dstStride;
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

bool Crop1BitImpl(uint32_t& code, const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t left,
                  uint32_t top, uint32_t cw, uint32_t ch, uint32_t srcStride, uint32_t dstStride, uint32_t)
{
    code = 0;
    if (!CropRectOk(src, dst, width, height, left, top, cw, ch) || srcStride < (uint64_t(width) + 7) / 8 ||
        dstStride < (uint64_t(cw) + 7) / 8) {
        code = kRgBadParameter;
        return false;
    }
    // A crop starting on a byte boundary needs no shifting. Whole bytes are copied, so with cw 10
    // the last 6 bits of the second byte also come from the source. This path reports no progress.
    if (left % 8 == 0) {
        const size_t n = (size_t(cw) + 7) / 8;
        for (uint32_t r = 0; r < ch; ++r)
            std::memcpy(dst + size_t(r) * dstStride, src + size_t(top + r) * srcStride + left / 8, n);
        return true;
    }
    uint8_t* d = dst;
    for (uint32_t y = 0; y < height; ++y) {
        if (y >= top && y - top < ch) {
            const uint8_t* s = src + size_t(y) * srcStride;
            // Runs that end at a source or destination byte boundary, merged through a mask.
            uint32_t sx = left, dx = 0;
            while (dx < cw) {
                const uint32_t sBit = sx % 8, dBit = dx % 8;
                // At least 1, so the loop ends. With left 3 and cw 10 the runs are 5, 3 and 2
                // pixels: the first takes the low 5 bits of source byte 0 to the top of
                // destination byte 0 (shift 3), the second fills its low 3 bits from source byte
                // 1.
                const uint32_t run = std::min({8 - sBit, 8 - dBit, cw - dx});
                const uint32_t bits = (uint32_t(s[sx / 8]) >> (8 - sBit - run)) & ((1u << run) - 1);
                const uint32_t shift = 8 - dBit - run;
                // kPartialByteMask[i][j]: bits j to i of a byte.
                const uint8_t mask = tables::kPartialByteMask[shift + run - 1][shift];
                // Bits outside the mask keep their value, so earlier runs survive and so does
                // whatever dst held past the last pixel.
                d[dx / 8] = uint8_t((d[dx / 8] & ~mask) | ((bits << shift) & mask));
                sx += run;
                dx += run;
            }
            d += dstStride;
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

bool FlipHorizontal1BitImpl(uint32_t& code, uint8_t* bits, uint32_t width, uint32_t height, uint32_t stride)
{
    code = 0;
    // Tested before the null check, so an empty image succeeds even without a buffer.
    if (width == 0 || height == 0) return true;
    OperationScope scope;
    if (!bits) {
        code = kRgBadParameter;
        return false;
    }
    const uint32_t rowBytes = (width + 7) / 8;
    // Unused low bits of the last byte, 0 to 7; reversing the row moves them to its front. Width
    // 10 gives 2 bytes and a pad of 6.
    const uint32_t pad = 8 * rowBytes - width;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = bits + size_t(y) * stride;
        std::reverse(row, row + rowBytes);
        for (uint32_t i = 0; i < rowBytes; ++i) row[i] = tables::kBitReverse[row[i]];
        if (pad) {
            // Shift the row left so that the mirrored pixels start at bit 7 again.
            for (uint32_t i = 0; i < rowBytes; ++i) {
                // Going left to right reads the next byte before it is shifted. The last byte
                // takes in zeros, which clears the padding.
                const uint32_t right = i + 1 < rowBytes ? row[i + 1] : 0;
                row[i] = uint8_t((row[i] << pad) | (right >> (8 - pad)));
            }
        }
    }
    return true;
}

// Rows must lie rowBytes apart, since that one value is both the stride and the length swapped.
bool VerticalFlipImageImpl(uint32_t& code, uint8_t* image, uint32_t rowBytes, uint32_t height)
{
    code = 0;
    if (!image) {
        code = kRgBadParameter;
        return false;
    }
    std::unique_ptr<uint8_t[]> tmp(rowBytes ? new (std::nothrow) uint8_t[rowBytes] : nullptr);
    if (!tmp) {
        code = kRgOutOfMemory;
        return false;
    }
    // Rounding up includes the middle row of an odd height: for 5 rows, i = 2 pairs row 2 with
    // itself, and the a != b test skips the swap.
    for (uint32_t i = 0; i < (height + 1) / 2; ++i) {
        uint8_t* a = image + size_t(i) * rowBytes;
        uint8_t* b = image + size_t(height - 1 - i) * rowBytes;
        if (a != b) {
            std::memcpy(tmp.get(), a, rowBytes);
            std::memcpy(a, b, rowBytes);
            std::memcpy(b, tmp.get(), rowBytes);
        }
        // Each step settles two rows, hence 2 * i. Stopping here leaves the outer rows swapped and
        // the inner ones as they were.
        if (!ReportProgress(code, 2 * i, height)) return false;
    }
    return true;
}

}  // namespace Rastergem
