// Colour masks, the solid-colour blend, palette and RGBA conversions, the
// 24-to-16-bit conversion and the red/blue exchange of 24-bit rows.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "colour/colour_ops.h"
#include "core/convert_rows.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/pixel_rows.h"

namespace Rastergem {

namespace {

// Builds and applies colour masks, blends a solid colour over an image, and converts between pixel
// layouts, row by row. The routines that can fail set code to 0, reject null pointers through
// Fail, and then walk the rows using strides in bytes. Apart from RGBToBGRImpl, they report
// progress after each row and return false when ReportProgress refuses, leaving the rows done so
// far in place. One-bit masks pass through a one-row byte buffer, so memory use does not grow with
// the height.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// Arguments are differences of bytes, so a square is at most 65025 and a sum of three at most
// 195075, well within 32 bits.
int32_t Sq(int32_t v) { return v * v; }

// Truncation toward zero kept to the low 8 bits; values no integer can hold
// (NaN, huge opacities) give 0 rather than undefined behaviour.
uint8_t TruncLow8(double v)
{
    // Written as a negated range test because NaN fails every comparison and so ends up here too.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    // Results outside a byte wrap instead of clamping: 300.7 becomes 300 and then 44, and -1.5
    // becomes -1 and then 255.
    return uint8_t(int32_t(v));
}

}  // namespace

// The tolerance is a squared distance over the three low bytes: differences of 3, 4 and 0 give 25
// and match from tolerance 25 upward. The top byte counts only in the equality test, so with
// tolerance 0 it must match as well.
bool ColorsWithinTolerance(uint32_t a, uint32_t b, uint32_t tolerance)
{
    if (a == b) return true;
    if (tolerance == 0) return false;
    const uint32_t d = uint32_t(Sq(int32_t(a & 0xFF) - int32_t(b & 0xFF)) +
                                Sq(int32_t((a >> 8) & 0xFF) - int32_t((b >> 8) & 0xFF)) +
                                Sq(int32_t((a >> 16) & 0xFF) - int32_t((b >> 16) & 0xFF)));
    return d <= tolerance;
}

bool Create1BitMaskFromColorImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                                 uint32_t stride, uint8_t* mask, uint32_t maskStride, uint8_t value, uint32_t)
{
    code = 0;
    if (!image || !mask) return Fail(code, kRgBadParameter);
    // One row of 0/1 bytes is all the packer needs.
    const uint64_t n = uint64_t(width) * height;
    // An image without pixels leaves row null and takes the same exit as a failed allocation.
    std::unique_ptr<uint8_t[]> row(n ? new (std::nothrow) uint8_t[width] : nullptr);
    if (!row) return Fail(code, kRgOutOfMemory);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = image + size_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x) row[x] = s[x] == value;
        {
            // The packer runs in its own scope, closed before progress is reported, and writes to
            // its own c, so it cannot overwrite this routine's code.
            OperationScope nested;
            uint32_t c = 0;
            Pack8BitRows(c, row.get(), width, 1, width, mask + size_t(y) * maskStride, 1);
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

// Writes markValue at matching pixels only and never clears the mask. The caller prepares the
// background, and several calls can collect different colours in one mask.
bool Create8BitMaskFromColorImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t bpp,
                                 uint32_t stride, uint8_t* mask, uint32_t maskStride, uint32_t colour,
                                 uint32_t tolerance, uint8_t markValue, uint32_t flags)
{
    code = 0;
    if (!image || !mask || (bpp != 3 && bpp != 4)) return Fail(code, kRgBadParameter);
    const int32_t c0 = colour & 0xFF, c1 = (colour >> 8) & 0xFF, c2 = (colour >> 16) & 0xFF;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = image + size_t(y) * stride;
        uint8_t* m = mask + size_t(y) * maskStride;
        for (uint32_t x = 0; x < width; ++x, p += bpp) {
            int32_t p0 = p[0], p1 = p[1], p2 = p[2];
            // Brings the pixel into the byte order of colour, whose lowest byte is compared with
            // p0.
            if (flags & 1) std::swap(p0, p2);
            // The top byte of v is 0 and a fourth channel is ignored, so a colour with a nonzero
            // top byte can match only through the tolerance.
            const uint32_t v = uint32_t(p0) | uint32_t(p1) << 8 | uint32_t(p2) << 16;
            if (v == colour || (tolerance && uint32_t(Sq(p2 - c2) + Sq(p1 - c1) + Sq(p0 - c0)) <= tolerance))
                m[x] = markValue;
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

bool SetColorFrom1BitMaskImpl(uint32_t& code, const uint8_t* mask, uint32_t width, uint32_t height,
                              uint32_t maskStride, uint8_t* image, uint32_t imageStride, uint8_t value)
{
    code = 0;
    if (!mask || !image) return Fail(code, kRgBadParameter);
    const uint64_t n = uint64_t(width) * height;
    std::unique_ptr<uint8_t[]> row(n ? new (std::nothrow) uint8_t[width] : nullptr);
    if (!row) return Fail(code, kRgOutOfMemory);
    for (uint32_t y = 0; y < height; ++y) {
        {
            OperationScope nested;
            uint32_t c = 0;
            UnpackRowTo8Bit(c, mask + size_t(y) * maskStride, width, 0, 1, row.get());
        }
        uint8_t* d = image + size_t(y) * imageStride;
        // Pixels under clear mask bits keep their value.
        for (uint32_t x = 0; x < width; ++x)
            if (row[x]) d[x] = value;
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

bool BlendSolidColorImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                         uint32_t colour, double opacity, uint32_t flags)
{
    code = 0;
    if (!image) return Fail(code, kRgBadParameter);
    // Both products are tabulated for all byte values, so each channel costs one lookup and one
    // addition. Colour 200 at opacity 0.25 over pixel 100 gives 50 + 75 = 125.
    double keep[256], add[256];
    for (int i = 0; i < 256; ++i) {
        keep[i] = i * (1.0 - opacity);
        add[i] = i * opacity;
    }
    double c[3] = {add[colour & 0xFF], add[(colour >> 8) & 0xFF], add[(colour >> 16) & 0xFF]};
    // Only the colour is reordered; the pixels are then blended in their stored order.
    if (flags & 1) std::swap(c[0], c[2]);
    const uint32_t step = (flags & 2) ? 4 : 3;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* p = image + size_t(y) * stride;
        // With a step of 4 the fourth byte is passed over and keeps its value.
        for (uint32_t x = 0; x < width; ++x, p += step)
            for (int k = 0; k < 3; ++k) p[k] = TruncLow8(c[k] + keep[p[k]]);
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

void SwapRedBlueRow(uint32_t&, const uint8_t* src, uint8_t* dst, uint32_t count)
{
    if (IsSimdKernelAvailable(3)) {
        uint32_t c = 0;
        // If the kernel returns false, the plain loop below does the whole row.
        if (CopySwapRedBlueRowSSSE3(c, src, dst, count)) return;
    }
    for (uint32_t i = 0; i < count; ++i, src += 3, dst += 3) {
        // All three bytes are read before any is written, so this loop also works when src and dst
        // are the same row.
        const uint8_t r = src[0], g = src[1], b = src[2];
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
    }
}

bool RGBToBGRImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride)
{
    code = 0;
    if (!image) return Fail(code, kRgBadParameter);
    // Asked once, since the answer serves every row.
    const bool simd = IsSimdKernelAvailable(3);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image + size_t(y) * stride;
        uint32_t c = 0;
        if (simd && SwapRedBlueRowSSSE3(c, row, width)) continue;
        // The index is widened before multiplying by 3, so very wide rows do not overflow 32 bits.
        for (uint32_t x = 0; x < width; ++x) std::swap(row[3 * size_t(x)], row[3 * size_t(x) + 2]);
    }
    return true;
}

bool RGBToRGBAImpl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                   uint32_t rgbaStride, uint8_t alpha, uint8_t* rgba)
{
    code = 0;
    if (!rgb || !rgba) return Fail(code, kRgBadParameter);
    const PixelRowKernels& rows = PixelRows();
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgb + size_t(y) * rgbStride;
        uint8_t* d = rgba + size_t(y) * rgbaStride;
        rows.rgbToRgba(s, d, width, alpha, false);
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

namespace {

// Palette indices to 3- or 4-byte pixels (the fourth byte: 255 under flags bit 1, else the entry's).
bool PaletteToPixels(uint32_t& code, const uint8_t* indices, uint8_t* out, uint32_t width, uint32_t height,
                     uint32_t indexStride, uint32_t outStride, const RGBQuad* table, uint32_t flags, uint32_t step)
{
    code = 0;
    if (!indices || !out || !table) return Fail(code, kRgBadParameter);
    // Bit 0 of flags keeps the blue, green, red order; without it red comes first.
    const bool stored = flags & 1;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = indices + size_t(y) * indexStride;
        uint8_t* d = out + size_t(y) * outStride;
        for (uint32_t x = 0; x < width; ++x, d += step) {
            // The index is not checked, so the table must reach the highest index in the image, up
            // to 256 entries.
            const RGBQuad& e = table[s[x]];
            d[0] = stored ? e.blue : e.red;
            d[1] = e.green;
            d[2] = stored ? e.red : e.blue;
            if (step == 4) d[3] = (flags & 2) ? 255 : e.reserved;
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

}  // namespace

bool Convert8BitToRGBImpl(uint32_t& code, const uint8_t* indices, uint8_t* rgb, uint32_t width, uint32_t height,
                          uint32_t indexStride, uint32_t rgbStride, uint32_t, const RGBQuad* table, uint32_t flags)
{
    // Only bit 0 is passed on, as bit 1 concerns the fourth byte, which three-byte pixels lack.
    return PaletteToPixels(code, indices, rgb, width, height, indexStride, rgbStride, table, flags & 1, 3);
}

bool Convert8BitToRGBAImpl(uint32_t& code, const uint8_t* indices, uint8_t* rgba, uint32_t width, uint32_t height,
                           uint32_t indexStride, uint32_t rgbaStride, uint32_t, const RGBQuad* table, uint32_t flags)
{
    return PaletteToPixels(code, indices, rgba, width, height, indexStride, rgbaStride, table, flags, 4);
}

bool RGB24ToRGB16Impl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rgbStride,
                      uint16_t* out, uint32_t outStride, uint32_t format555, uint32_t topBit)
{
    code = 0;
    if (!rgb || !out) return Fail(code, kRgBadParameter);
    // The 555 layout leaves bit 15 free, and topBit sets it there. In 565 that bit belongs to the
    // first channel, so topBit is ignored.
    const uint16_t top = (format555 && topBit) ? 0x8000 : 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = rgb + size_t(y) * rgbStride;
        // outStride counts bytes although out points to 16-bit values, hence the byte pointer.
        // Copying with memcpy then works for odd strides too.
        auto* d = reinterpret_cast<uint8_t*>(out) + size_t(y) * outStride;
        for (uint32_t x = 0; x < width; ++x, s += 3) {
            // The low bits of each channel are dropped without rounding. (255, 128, 64) becomes
            // 31, 16, 8 or 0x7E08 in 555, and 31, 32, 8 or 0xFC08 in 565, where green keeps six
            // bits.
            const uint16_t v = format555 ? uint16_t((s[0] >> 3) << 10 | (s[1] >> 3) << 5 | (s[2] >> 3) | top)
                                         : uint16_t((s[0] >> 3) << 11 | (s[1] >> 2) << 5 | (s[2] >> 3));
            std::memcpy(d + 2 * size_t(x), &v, 2);
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

}  // namespace Rastergem
