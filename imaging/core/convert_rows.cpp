// Row converters and resolution conversion (see convert_rows.h).
#include "core/convert_rows.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/pixel_rows.h"

namespace Rastergem {

namespace {

inline void Swap3(uint8_t* p)
{
    const uint8_t t = p[0];
    p[0] = p[2];
    p[2] = t;
}

// Answers the position just past the pixel written, 3 or 4 bytes on, so a loop can chain calls
// without working out offsets. Reading the entry's fields by name puts the output in R, G, B
// order.
inline uint8_t* PutEntry(uint8_t* d, const RGBQuad& e, bool withAlpha, uint8_t alpha)
{
    d[0] = e.red;
    d[1] = e.green;
    d[2] = e.blue;
    if (withAlpha) d[3] = alpha;
    return d + (withAlpha ? 4 : 3);
}

// Inches per centimetre: dots per inch x kInch x 100 = dots per metre.
constexpr double kInch = 0.39370079;

}  // namespace

void SwapRedBlue24(uint8_t* buffer, uint32_t width, uint32_t height)
{
    if (!buffer) return;
    if (IsSimdKernelAvailable(3)) {
        uint32_t code = 0;
        for (uint32_t y = 0; y < height; ++y) SwapRedBlueRowSSSE3(code, buffer + size_t(y) * width * 3, width);
        return;
    }
    // The rows carry no padding, so without the kernel the whole image is walked as one run of
    // pixels. The product is taken in 64 bits because width x height can exceed 32.
    const uint64_t n = uint64_t(width) * height;
    for (uint64_t i = 0; i < n; ++i) Swap3(buffer + size_t(i) * 3);
}

void SwapRedBlue32(uint8_t* buffer, uint32_t width, uint32_t height)
{
    if (!buffer) return;
    // Row by row so that every kernel call stays within 32-bit counts.
    const auto swap = PixelRows().swap32;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = buffer + size_t(y) * width * 4;
        swap(row, row, width);
    }
}

// Only width x 3 bytes of a destination row are written; padding up to dstStride keeps what it
// held. An empty image is refused with kRgBadParameter, and RGBToDIBImpl hands that code on.
uint32_t CopyRGBToDIBBits(const uint8_t* src, uint8_t* dst, uint32_t width, uint32_t height, uint32_t dstStride,
                          bool keepOrder, bool rowsInOrder, uint32_t srcStride)
{
    if (!width || !height || !src || !dst) return kRgBadParameter;
    const bool simd = !keepOrder && IsSimdKernelAvailable(3);
    const size_t rowBytes = size_t(width) * 3;
    for (uint32_t i = 0; i < height; ++i) {
        // With height 3 and rowsInOrder false, destination rows 0, 1, 2 read source rows 2, 1, 0,
        // the bottom-up order a DIB with positive height expects.
        const uint8_t* s = src + size_t(rowsInOrder ? i : height - 1 - i) * srcStride;
        uint8_t* d = dst + size_t(i) * dstStride;
        if (keepOrder) {
            std::memcpy(d, s, rowBytes);
        } else if (simd) {
            uint32_t code = 0;
            // A kernel failure ends the copy at once, with the earlier rows already written.
            if (!CopySwapRedBlueRowSSSE3(code, s, d, width)) return code;
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                d[3 * x] = s[3 * x + 2];
                d[3 * x + 1] = s[3 * x + 1];
                d[3 * x + 2] = s[3 * x];
            }
        }
    }
    return 0;
}

// Each mask is reduced to its lowest run of set bits, from bit s to bit e. Mask 0x7C00 gives s =
// 10 and e = 14, so a width of 5 and a right shift of 7; mask 0x001F gives e = 4 and a left shift
// of 3. In both cases a full channel comes out as 0xF8.
bool GetBitFieldShifts(const uint32_t* masks, BitFieldShift out[3])
{
    if (!masks || !out) return false;
    for (int c = 0; c < 3; ++c) {
        const uint32_t m = masks[c] & 0xFFFF;
        // An empty mask keeps these defaults. The shift is then harmless, since DIBBitsToRGB ANDs
        // the pixel with the mask first and the channel is 0.
        uint32_t s = 0, e = 15;
        if (m) {
            while (!(m >> s & 1)) ++s;
            e = s;
            while (e < 15 && (m >> (e + 1) & 1)) ++e;
        }
        BitFieldShift& r = out[c];
        r.width = e - s + 1;
        // The mask's top bit lands on bit 7 of the output byte. A top bit at 8 is a
        // right shift by one, like every higher one.
        if (e >= 8) {
            r.direction = 1;
            r.shift = e - 7;
        } else {
            r.direction = -1;
            r.shift = 7 - e;
        }
        r.fill = 1;
        for (int32_t k = 0; k < 8 - int32_t(r.width); ++k) r.fill = (r.fill | 1) * 2;
    }
    return true;
}

// Handles a single row, so row order and stride stay with the caller. keepOrder matters only for
// 24 and 32 bits: table colours and 16-bit fields come out as R, G, B either way.
void DIBBitsToRGB(const uint8_t* row, uint8_t* dst, uint32_t count, uint32_t bpp, const RGBQuad* table,
                  const uint32_t* masks, bool withAlpha, uint8_t alphaValue, bool keepOrder)
{
    OperationScope scope;
    if (!row || !dst) return;
    uint8_t* d = dst;
    switch (bpp) {
    case 1:
    case 4:
    case 8: {
        if (!table) return;
        // The depth travels as a type, which makes the shift arithmetic and mask compile-time
        // constants in each of the three loops.
        auto put = [&](auto depth) {
            constexpr uint32_t B = decltype(depth)::value, perByte = 8 / B, mask = (1u << B) - 1;
            for (uint32_t i = 0; i < count; ++i) {
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 0 shifts by 4 and
                // pixel 1 by 0; at 1 bit, pixel 0 shifts by 7.
                const uint32_t shift = 8 - B * (i % perByte + 1);
                d = PutEntry(d, table[(row[i / perByte] >> shift) & mask], withAlpha, alphaValue);
            }
        };
        if (bpp == 8) put(std::integral_constant<uint32_t, 8>{});
        else if (bpp == 4) put(std::integral_constant<uint32_t, 4>{});
        else put(std::integral_constant<uint32_t, 1>{});
        break;
    }
    case 16: {
        BitFieldShift sh[3];
        // Null masks answer false here, which selects the 5-5-5 layout below, with red in bits 10
        // to 14.
        const bool fields = GetBitFieldShifts(masks, sh);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t v = uint32_t(row[2 * i]) | uint32_t(row[2 * i + 1]) << 8;
            if (fields) {
                for (int c = 0; c < 3; ++c) {
                    const uint32_t m = v & masks[c];
                    d[c] = uint8_t(sh[c].direction > 0 ? m >> sh[c].shift : m << sh[c].shift);
                }
            } else {
                // Multiplying before dividing keeps the scale exact at both ends: 0 stays 0 and 31
                // becomes 255, while 16 gives 131.
                d[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
                d[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
                d[2] = uint8_t((v & 31) * 255 / 31);
            }
            if (withAlpha) d[3] = alphaValue;
            d += withAlpha ? 4 : 3;
        }
        break;
    }
    case 24:
        if (!withAlpha) {
            uint32_t ignored = 0;
            if (keepOrder) std::memcpy(d, row, size_t(count) * 3);
            else SwapRedBlueRow(ignored, row, d, count);
        } else {
            PixelRows().rgbToRgba(row, d, count, alphaValue, !keepOrder);
        }
        break;
    case 32:
        if (withAlpha) {
            if (keepOrder) std::memcpy(d, row, size_t(count) * 4);
            else PixelRows().swap32(row, d, count);
            break;
        }
        {
            // The stored order is B, G, R and a fourth byte, so red is read from offset 2 unless
            // keepOrder is set. The fourth byte is dropped.
            const uint32_t r = keepOrder ? 0 : 2, b = 2 - r;
            const uint8_t* __restrict s = row;
            for (uint32_t i = 0; i < count; ++i, s += 4, d += 3) {
                d[0] = s[r];
                d[1] = s[1];
                d[2] = s[b];
            }
        }
        break;
    default:
        break;
    }
}

void ExpandDIBRowTo8Bit(const uint8_t* row, uint8_t* dst, uint32_t count, uint32_t bpp)
{
    OperationScope scope;
    if (!row || !dst) return;
    switch (bpp) {
    case 1:
        for (uint32_t i = 0; i < count; ++i) dst[i] = (row[i / 8] >> (7 - i % 8)) & 1;
        break;
    case 4:
        // Even pixels take the high half: byte 0x3A gives 3, then 10.
        for (uint32_t i = 0; i < count; ++i) dst[i] = (i & 1) ? row[i / 2] & 15 : row[i / 2] >> 4;
        break;
    case 8:
        std::memcpy(dst, row, count);
        break;
    default:
        break;
    }
}

void Convert2BitRowTo4Bit(const uint8_t* row, uint8_t* dst, uint32_t bpp, uint32_t count)
{
    OperationScope scope;
    if (!row || !dst) return;
    if (bpp == 4) {
        std::memcpy(dst, row, count);
        return;
    }
    if (bpp != 2) return;
    // An even pixel assigns the whole byte and clears its low half, then the odd one is ORed in,
    // so pixels must go in ascending order. Byte 0xE4 holds 3, 2, 1, 0 and becomes 0x32, 0x10.
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t v = (row[i / 4] >> (6 - 2 * (i % 4))) & 3;
        if (i & 1) dst[i / 2] = uint8_t(dst[i / 2] | v);
        else dst[i / 2] = uint8_t(v << 4);
    }
}

bool PalettedToRGBImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                       const RGBQuad* table, uint8_t* dst, uint32_t dstStride)
{
    code = 0;
    if (!width) {
        code = kRgOutOfMemory;
        return false;
    }
    // Null buffers would make every row step fail unseen; say so instead.
    if (!src || !dst || !table) {
        code = kRgBadParameter;
        return false;
    }
    // One scratch row serves the whole image: each source row is unpacked to one index per byte,
    // then mapped through the table.
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[width]);
    if (!row) {
        code = kRgOutOfMemory;
        return false;
    }
    OperationScope scope;
    for (uint32_t r = 0; r < height; ++r) {
        uint32_t c = 0;
        UnpackRowTo8Bit(c, src + size_t(r) * srcStride, width, 0, 1, row.get());
        Convert8BitToRGBImpl(c, row.get(), dst + size_t(r) * dstStride, width, 1, width, 0, 2, table, 0);
    }
    return true;
}

// Works through a common form: dots per metre with unit 1, or bare figures with unit 0. The first
// switch reads the record into it, the second writes the record from it.
bool ConvertResolution(ResolutionInfo* rec, uint32_t from, uint32_t to)
{
    if (!rec || from > 5) return false;
    double x = 0, y = 0;
    uint32_t unit = 0;
    const uint32_t u = rec->unit;
    switch (from) {
    case 0:
    case 1:
        if (u == 0) {
            x = rec->x;
            y = rec->y;
        } else if (u == 1) {
            // 72 dots per inch become about 2834.65 dots per metre.
            x = rec->x * kInch * 100.0;
            y = rec->y * kInch * 100.0;
            unit = 1;
        } else if (u == 2) {
            x = rec->x * 100.0;
            y = rec->y * 100.0;
            unit = 1;
        }
        break;
    case 2:
        x = rec->x;
        y = rec->y;
        if (u <= 1) unit = u;
        else DebugBreakHook(2, "ConvertResolution: unknown unit");
        break;
    case 3:
        // Any other unit leaves x, y and unit at zero, so a target of 3 or 4 then fails.
        if (u == 1) {
            x = rec->x * 100.0;
            y = rec->y * 100.0;
            unit = 1;
        }
        break;
    case 4:
        if (u == 1) {
            x = rec->x;
            y = rec->y;
            unit = 1;
        }
        break;
    default:  // 5
        x = rec->x * kInch * 100.0;
        y = rec->y * kInch * 100.0;
        unit = 1;
        break;
    }
    if (to > 5) return true;
    auto set = [&](double nx, double ny, uint32_t nu, bool ok) {
        rec->x = nx;
        rec->y = ny;
        rec->unit = nu;
        return ok;
    };
    switch (to) {
    case 0:
    case 1:
        return unit ? set(x / 100.0 / kInch, y / 100.0 / kInch, 1, true) : set(x, y, 0, true);
    case 2:
        return set(x, y, unit, true);
    case 3:
        // This target needs a real unit. Without one the record is zeroed and the answer is false.
        return unit ? set(x / 100.0, y / 100.0, 1, true) : set(0, 0, 0, false);
    case 4:
        return unit ? set(x, y, 1, true) : set(0, 0, 0, false);
    default:  // 5
        return set(x / 100.0 / kInch, y / 100.0 / kInch, 1, true);
    }
}

}  // namespace Rastergem
