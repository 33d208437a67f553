// Byte-wise buffer logic and channel shifts.
#include "colour/buffer_logic.h"

#include <cstring>

#include "core/frame.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

// Byte by byte from the first byte, so that out may be a or b; the compiler
// vectorises the loop where the buffers do not overlap.
template <class Op>
bool Combine(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count, Op op)
{
    // Cleared first, so a code left by an earlier call does not survive a success. The null check
    // below ignores count: a null pointer is an error even for zero bytes.
    code = 0;
    if (!a || !b || !out) {
        code = kRgBadParameter;
        return false;
    }
    // Byte i is read before it is written and not read again, so out may be exactly a or b. A
    // partial overlap is different: with out = a + 1, the result of byte 0 would be read back as
    // the input of byte 1.
    for (uint32_t i = 0; i < count; ++i) out[i] = op(a[i], b[i]);
    return true;
}

}  // namespace

bool IntersectBuffersImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count)
{
    return Combine(code, a, b, out, count, [](uint8_t x, uint8_t y) { return uint8_t(x & y); });
}

bool UnionBuffersImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count)
{
    return Combine(code, a, b, out, count, [](uint8_t x, uint8_t y) { return uint8_t(x | y); });
}

bool XORBuffersImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count)
{
    return Combine(code, a, b, out, count, [](uint8_t x, uint8_t y) { return uint8_t(x ^ y); });
}

bool InvertBufferImpl(uint32_t& code, uint8_t* buffer, uint32_t count)
{
    code = 0;
    if (!buffer) {
        code = kRgOutOfMemory;
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) buffer[i] = uint8_t(~buffer[i]);
    return true;
}

// The code parameter is unnamed because nothing here sets it; on return it holds whatever the
// caller had in it. dst may equal src.
void CopyInvertedBufferImpl(uint32_t&, const uint8_t* src, uint8_t* dst, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) dst[i] = uint8_t(~src[i]);
}

bool IntersectRow1BitImpl(uint32_t& code, const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t pixels)
{
    // With fewer than 8 pixels the count is 0, but the call still rejects null pointers before the
    // tail below uses them.
    if (!IntersectBuffersImpl(code, a, b, out, pixels / 8)) return false;
    const uint32_t last = pixels / 8, rest = pixels % 8;
    // For 20 pixels, bytes 0 and 1 are done above, then last = 2, rest = 4 and keep = 0x0F: the
    // top four bits of byte 2 are ANDed, the low four stay as out had them. With rest = 0 byte
    // last is left alone, since it may lie beyond the row.
    if (rest) {
        const uint8_t keep = uint8_t(0xFF >> rest);  // bits past the count
        out[last] = uint8_t((out[last] & keep) | (a[last] & b[last] & ~keep));
    }
    return true;
}

bool ShiftImageChannelsImpl(uint32_t& code, const uint8_t* src, int32_t width, int32_t height, uint32_t channels,
                            uint32_t srcStride, uint8_t* dst, uint32_t dstStride, int32_t dx, int32_t dy,
                            uint8_t fill, uint32_t mask)
{
    code = 0;
    OperationScope scope;
    if (!src || !dst || channels > 8) {
        code = kRgBadParameter;
        return false;
    }
    // Without a shift, mask and fill make no difference and the image is copied as one block,
    // padding between rows included, so both strides must match here. The shifted path accepts
    // different strides. memmove lets src and dst overlap.
    if (dx == 0 && dy == 0) {
        if (srcStride != dstStride) {
            code = kRgBadParameter;
            return false;
        }
        if (height > 0) std::memmove(dst, src, size_t(uint64_t(height) * srcStride));
        return true;
    }
    if (height < 1) return true;
    // Each destination pixel fetches its source from (x - dx, y - dy). dst must be a separate
    // buffer on this path: an in-place shift would read pixels already overwritten.
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* d = dst + uint64_t(y) * dstStride;
        const uint8_t* same = src + uint64_t(y) * srcStride;
        const int64_t sy = y - dy;  // 64-bit: any shift, also beyond the image, only fills
        for (int64_t x = 0; x < width; ++x) {
            // With dx = 3, columns 0 to 2 look at -3 to -1 and get the fill; column 3 takes column
            // 0.
            const int64_t sx = x - dx;
            const bool inside = sx >= 0 && sx < width && sy >= 0 && sy < height;
            const uint8_t* moved = inside ? src + uint64_t(sy) * srcStride + uint64_t(sx) * channels : nullptr;
            for (uint32_t c = 0; c < channels; ++c) {
                uint8_t& out = d[uint64_t(x) * channels + c];
                // mask = 5 on three channels moves channels 0 and 2, while channel 1 is copied
                // from the same position in src.
                if ((mask >> c) & 1) out = moved ? moved[c] : fill;
                else out = same[uint64_t(x) * channels + c];
            }
        }
        // A false return ends the call with rows 0 to y already written and the later ones
        // untouched.
        if (!ReportProgress(code, uint32_t(y), uint32_t(height))) return false;
    }
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_IntersectBuffers(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count)
{
    return RunExportBool("rg6_IntersectBuffers", [&](Frame& f) { IntersectBuffersImpl(f.code, a, b, out, count); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_UnionBuffers(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count)
{
    return RunExportBool("rg6_UnionBuffers", [&](Frame& f) { UnionBuffersImpl(f.code, a, b, out, count); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_XORBuffers(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t count)
{
    return RunExportBool("rg6_XORBuffers", [&](Frame& f) { XORBuffersImpl(f.code, a, b, out, count); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_InvertBuffer(uint8_t* buffer, uint32_t count)
{
    return RunExportBool("rg6_InvertBuffer", [&](Frame& f) { InvertBufferImpl(f.code, buffer, count); });
}

RG_EXPORT void RG_CALL _rg6_CopyInvertedBuffer(const uint8_t* src, uint8_t* dst, uint32_t count)
{
    // Null buffers are refused here rather than written through.
    RunExportBool("rg6_CopyInvertedBuffer", [&](Frame& f) {
        if (f.Require(src) && f.Require(dst)) CopyInvertedBufferImpl(f.code, src, dst, count);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_IntersectRow1Bit(const uint8_t* a, const uint8_t* b, uint8_t* out, uint32_t pixels)
{
    return RunExportBool("rg6_IntersectRow1Bit", [&](Frame& f) { IntersectRow1BitImpl(f.code, a, b, out, pixels); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ShiftImageChannels(const uint8_t* src, int32_t width, int32_t height, uint32_t channels,
                                                uint32_t srcStride, uint8_t* dst, uint32_t dstStride, int32_t dx,
                                                int32_t dy, uint8_t fill, uint32_t mask)
{
    return RunExportBool("rg6_ShiftImageChannels", [&](Frame& f) {
        ShiftImageChannelsImpl(f.code, src, width, height, channels, srcStride, dst, dstStride, dx, dy, fill, mask);
    });
}
