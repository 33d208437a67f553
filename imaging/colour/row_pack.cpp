// Packing one-byte-per-pixel rows into 1 to 8 bits per pixel and back.
#include <cstring>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "core/static_tables.h"

namespace Rastergem {

namespace {

// Converts between one byte per pixel and a dense bit stream, the first pixel in the highest bits.
// Pack8BitRows runs one stream through the whole image: PackRow hands acc and pending on from row
// to row, and Flush writes the last partial byte. Pack8BitBufferImpl with perRow calls it once for
// each row instead, so that every row starts on a byte of its own. The unpacking side reads rows
// that start on a byte, as that second layout has them.
bool BadPackArgs(uint32_t& code, const void* src, const void* dst, uint32_t bpp)
{
    if (src && dst && bpp >= 1 && bpp <= 8) return false;
    code = kRgBadParameter;
    return true;
}

// Appends one row to the continuous bit stream; acc and pending carry over rows.
uint8_t* PackRow(const uint8_t* s, uint32_t width, uint32_t n, uint8_t* d, uint32_t& acc, uint32_t& pending)
{
    const uint32_t mask = (1u << n) - 1;
    uint32_t x = 0;
    if (n == 1) {
        // Eight pixels a step while the stream is byte aligned.
        for (; pending == 0 && x + 8 <= width; x += 8, s += 8)
            *d++ = uint8_t((s[0] & 1) << 7 | (s[1] & 1) << 6 | (s[2] & 1) << 5 | (s[3] & 1) << 4 | (s[4] & 1) << 3 |
                           (s[5] & 1) << 2 | (s[6] & 1) << 1 | (s[7] & 1));
    }
    for (; x < width; ++x) {
        // With n = 3 the samples 5, 2, 7 form 101010111. The first eight bits go out as 0xAB, and
        // acc keeps the last 1 with pending 1.
        acc = (acc << n) | (*s++ & mask);
        pending += n;
        // At most 7 bits wait and at most 8 are added, so one byte per pixel is enough to drain
        // the stream.
        if (pending > 8) {
            *d++ = uint8_t(acc >> (pending - 8));
            pending -= 8;
            acc &= (1u << pending) - 1;
        } else if (pending == 8) {
            *d++ = uint8_t(acc);
            acc = 0;
            pending = 0;
        }
    }
    return d;
}

// Fills the last byte with zero bits on the right: three pending bits 101 become 0xA0. An aligned
// stream writes nothing.
uint8_t* Flush(uint8_t* d, uint32_t& acc, uint32_t& pending)
{
    if (pending) *d++ = uint8_t((acc & 255) << (8 - pending));
    acc = pending = 0;
    return d;
}

void UnpackRow(const uint8_t* s, uint32_t width, uint32_t n, uint8_t* d)
{
    if (n == 8) {
        std::memcpy(d, s, width);
        return;
    }
    if (n == 1) {
        uint32_t x = 0;
        for (; x + 8 <= width; x += 8) std::memcpy(d + x, tables::kUnpack1Bit[*s++].data(), 8);
        // Copies only the pixels left, so a width of 10 takes two of the eight table bytes and
        // does not write past the row.
        if (x < width) std::memcpy(d + x, tables::kUnpack1Bit[*s].data(), width - x);
        return;
    }
    const uint32_t mask = (1u << n) - 1;
    uint32_t remaining = 8;
    // A row of width 0 must not read the source.
    uint32_t byte = width ? *s : 0;
    for (uint32_t x = 0; x < width; ++x) {
        if (remaining >= n) {
            d[x] = uint8_t((byte >> (remaining - n)) & mask);
            remaining -= n;
        } else {
            // The pixel straddles two bytes; read the next only now.
            const uint32_t need = n - remaining;
            const uint32_t next = *++s;
            // With n = 3 and the bytes 0xAB, 0x80, the third pixel takes two bits from the first
            // byte and one from the second, giving 7.
            d[x] = uint8_t(((byte << need) | ((next >> (8 - need)) & ((1u << need) - 1))) & mask);
            remaining = 8 - need;
            byte = next;
        }
        // The next byte is loaded only if another pixel follows, so a row ending on a byte
        // boundary reads nothing beyond it.
        if (remaining == 0 && x + 1 < width) {
            byte = *++s;
            remaining = 8;
        }
    }
}

}  // namespace

bool Pack8BitRows(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride, uint8_t* dst,
                  uint32_t bpp, uint32_t)
{
    code = 0;
    if (BadPackArgs(code, src, dst, bpp)) return false;
    uint32_t acc = 0, pending = 0;
    uint8_t* d = dst;
    for (uint32_t r = 0; r < height; ++r) {
        d = PackRow(src + size_t(r) * srcStride, width, bpp, d, acc, pending);
        // Stopping here leaves the rows so far in dst, without the bits still pending.
        if (!ReportProgress(code, r, height)) return false;
    }
    Flush(d, acc, pending);
    return true;
}

bool Pack8BitBufferImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                        uint8_t* dst, uint32_t bpp, uint32_t perRow, uint32_t dstStride, uint32_t reserved)
{
    code = 0;
    if (!perRow) return Pack8BitRows(code, src, width, height, srcStride, dst, bpp, reserved);
    OperationScope scope;  // the row calls stay silent
    if (BadPackArgs(code, src, dst, bpp)) return false;
    for (uint32_t r = 0; r < height; ++r) {
        uint32_t rowCode = 0;
        // One row at a time with height 1, so the strides passed on are irrelevant and each call
        // flushes its own last byte.
        Pack8BitRows(rowCode, src + size_t(r) * srcStride, width, 1, 0, dst + size_t(r) * dstStride, bpp);
    }
    return true;
}

bool UnpackBufferTo8BitImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                            uint32_t bpp, uint8_t* dst, uint32_t dstStride)
{
    code = 0;
    OperationScope scope;
    if (BadPackArgs(code, src, dst, bpp)) return false;
    for (uint32_t r = 0; r < height; ++r) UnpackRow(src + size_t(r) * srcStride, width, bpp, dst + size_t(r) * dstStride);
    return true;
}

bool UnpackRowTo8Bit(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t, uint32_t bpp, uint8_t* dst)
{
    return UnpackBufferTo8BitImpl(code, src, width, 1, 0, bpp, dst, 0);
}

}  // namespace Rastergem
