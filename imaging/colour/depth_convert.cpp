// Sample-depth conversions (16 or N bits to 8, 8 to 16), palette images to RGB and
// RGBA and the byte swap of 16-bit samples. 16-bit strides count samples.
#include <cstring>

#include "colour/colour_ops.h"
#include "core/frame.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

// Refuses identical pointers as well as null ones, so the conversions that call it cannot run in
// place. Equality is the whole test, which leaves it to the caller to keep the two buffers from
// partly overlapping.
bool BadPair(uint32_t& code, const void* a, const void* b)
{
    if (a && b && a != b) return false;
    code = kRgBadParameter;
    return true;
}

// f(source sample, destination sample) over the samples i x channels + c of every row.
template <class S, class D, class F>
void EachSample(const S* src, uint32_t width, uint32_t height, uint32_t channels, uint64_t srcStride, D* dst,
                uint64_t dstStride, F f)
{
    // Walks one channel at a time over the whole image: c is the start offset and x advances by
    // channels. The 64-bit strides and the cast of x keep the index products from wrapping at 32
    // bits. A zero width, height or channel count makes no callback, and the conversion still
    // succeeds.
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t y = 0; y < height; ++y) {
            const S* s = src + y * srcStride + c;
            D* d = dst + y * dstStride + c;
            for (uint32_t x = 0; x < width; ++x) f(s[uint64_t(x) * channels], d[uint64_t(x) * channels]);
        }
}

}  // namespace

bool Convert16bpcTo8bpcImpl(uint32_t& code, const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t srcStride, uint8_t* dst, uint32_t dstStride, uint8_t flags)
{
    code = 0;
    OperationScope scope;
    if (BadPair(code, src, dst)) return false;
    if (flags & 1) {
        // Taking s by reference lets the lambda read the sample's own storage. On a little-endian
        // machine this keeps the low byte, so 0x1234 gives 0x34.
        EachSample(src, width, height, channels, srcStride, dst, dstStride, [](const uint16_t& s, uint8_t& d) {
            d = *reinterpret_cast<const uint8_t*>(&s);  // the first byte in memory
        });
    } else {
        EachSample(src, width, height, channels, srcStride, dst, dstStride, [](const uint16_t& s, uint8_t& d) {
            uint8_t b[2];
            std::memcpy(b, &s, 2);
            const int low = b[0], high = b[1];
            // Rounds up when the low byte exceeds the high byte by more than 128. High 10 with low
            // 138 differs by exactly 128 and stays 10, while low 139 gives 11. Such a difference
            // needs a high byte of at most 126, so the added one cannot wrap the result.
            d = uint8_t(high + (low - high > 128 && high < 255 ? 1 : 0));
        });
    }
    return true;
}

bool ConvertNbpcTo8bpcImpl(uint32_t& code, const uint16_t* src, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t bits, uint32_t srcStride, uint8_t* dst, uint32_t dstStride)
{
    code = 0;
    OperationScope scope;
    // BadPair has already set the code when it fails; the assignment below is there for a bit
    // count outside 9 to 16.
    if (BadPair(code, src, dst) || bits < 9 || bits > 16) {
        code = kRgBadParameter;
        return false;
    }
    // The shift runs from 1 to 8 and drops the low bits without rounding: at 12 bits, 4095 >> 4 is
    // 255 and 2063 >> 4 is 128. Samples must fit the stated bit count, because the cast to a byte
    // keeps just the low eight bits of a larger result.
    const uint32_t shift = bits - 8;
    EachSample(src, width, height, channels, srcStride, dst, dstStride,
               [shift](const uint16_t& s, uint8_t& d) { d = uint8_t(s >> shift); });
    return true;
}

bool Convert8bpcTo16bpcImpl(uint32_t& code, const uint8_t* src, uint32_t width, uint32_t height, uint32_t channels,
                            uint32_t srcStride, uint16_t* dst, uint32_t dstStride)
{
    code = 0;
    OperationScope scope;
    if (BadPair(code, src, dst)) return false;
    // Multiplying by 257 puts the same byte in both halves, so 0 stays 0, 128 becomes 32896 and
    // 255 reaches exactly 65535. The result is therefore the same in either byte order.
    EachSample(src, width, height, channels, srcStride, dst, dstStride,
               [](const uint8_t& s, uint16_t& d) { d = uint16_t(s * 257u); });
    return true;
}

bool SwapByteOrderIn16bpcImageImpl(uint32_t& code, uint16_t* image, uint32_t width, uint32_t height,
                                   uint32_t channels, uint32_t stride)
{
    code = 0;
    OperationScope scope;
    if (!image) {
        code = kRgBadParameter;
        return false;
    }
    // The row length counts samples, not pixels, so padding between this length and the stride is
    // left untouched.
    const uint64_t n = uint64_t(width) * channels;
    for (uint32_t y = 0; y < height; ++y) {
        uint16_t* row = image + uint64_t(y) * stride;
        // The operand is promoted to int, so 0x1234 first becomes 0x123412 and the cast cuts it to
        // 0x3412. Running the swap twice restores the image.
        for (uint64_t i = 0; i < n; ++i) row[i] = uint16_t(row[i] << 8 | row[i] >> 8);
    }
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_Convert16bpcTo8bpc(const uint16_t* src, uint32_t width, uint32_t height,
                                                uint32_t channels, uint32_t bitsUsed, uint32_t srcStride,
                                                uint8_t* dst, uint32_t dstStride, uint32_t flags)
{
    return RunExportBool("rg6_Convert16bpcTo8bpc", [&](Frame& f) {
        // Exactly 16 used bits selects the version that honours flags. Any other count goes to the
        // truncating shift, where flags has no effect and a count outside 9 to 15 ends as a bad
        // parameter.
        if (bitsUsed == 16)
            Convert16bpcTo8bpcImpl(f.code, src, width, height, channels, srcStride, dst, dstStride, uint8_t(flags));
        else
            ConvertNbpcTo8bpcImpl(f.code, src, width, height, channels, bitsUsed, srcStride, dst, dstStride);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_Convert8bpcTo16bpc(const uint8_t* src, uint32_t width, uint32_t height,
                                                uint32_t channels, uint32_t srcStride, uint16_t* dst,
                                                uint32_t dstStride)
{
    return RunExportBool("rg6_Convert8bpcTo16bpc", [&](Frame& f) {
        Convert8bpcTo16bpcImpl(f.code, src, width, height, channels, srcStride, dst, dstStride);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_8BitToRGB(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                       uint8_t* dst, uint32_t dstStride, uint32_t colours, const void* palette,
                                       uint32_t flags)
{
    return RunExportBool("rg6_8BitToRGB", [&](Frame& f) {
        // The implementation takes dst directly after src, unlike the export, so the arguments are
        // reordered here. The untyped palette is read as RGBQuad entries.
        Convert8BitToRGBImpl(f.code, src, dst, width, height, srcStride, dstStride, colours,
                             static_cast<const RGBQuad*>(palette), flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_8BitToRGBA(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcStride,
                                        uint8_t* dst, uint32_t dstStride, uint32_t colours, const void* palette,
                                        uint32_t flags)
{
    return RunExportBool("rg6_8BitToRGBA", [&](Frame& f) {
        Convert8BitToRGBAImpl(f.code, src, dst, width, height, srcStride, dstStride, colours,
                              static_cast<const RGBQuad*>(palette), flags);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SwapByteOrderIn16bpcImage(uint16_t* image, uint32_t width, uint32_t height,
                                                       uint32_t channels, uint32_t stride, uint32_t)
{
    // The export's unnamed last argument is ignored; callers still have to pass it.
    return RunExportBool("rg6_SwapByteOrderIn16bpcImage", [&](Frame& f) {
        SwapByteOrderIn16bpcImageImpl(f.code, image, width, height, channels, stride);
    });
}
