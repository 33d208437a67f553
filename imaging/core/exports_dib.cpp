// Exports of the packed DIB builders, readers and header accessors. The exports
// are not told the size of the caller's block: when it is a global memory block its
// own size bounds the readers, otherwise only the header's extents do.
#include <cstring>

#include "core/dib.h"
#include "core/frame.h"
#include "core/platform.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {
// Passes pixel rows and packed DIB blocks between C callers and the Impl functions, and reads a
// few header fields itself. The builders return a global handle; the readers first get a size
// limit from CallerSize and then decode into memory the caller supplies. The width, height and bit
// count accessors share HeaderField, which copies the header and checks its size before a field is
// used. The calls run inside RunExport or RunExportBool, which supply the Frame that carries the
// error code.
const RGBQuad* Table(const void* p) { return static_cast<const RGBQuad*>(p); }

// The size of the caller's memory when it is a global block (0 for any other pointer),
// so that a stream without its end marker stops at the block's end.
uint64_t CallerSize(const void* p)
{
    // The const_cast is there for the signature of the size query. A result of 0 must not be used
    // as a limit, since it would mean an empty block; it becomes kDibSizeUnknown instead.
    const uint64_t n = plat::GlobalBlockSize(const_cast<void*>(p));
    return n ? n : kDibSizeUnknown;
}

// The header field reads of the accessors: 5 and 0 stored for a header size other than 40.
template <class V, class Get>
RGBOOL HeaderField(const char* name, const void* dib, V* value, Get get)
{
    return RunExportBool(name, [&](Frame& f) {
        // Either pointer being null ends the call before the header is read or the value is
        // written.
        if (!f.Require(dib) || !f.Require(value)) return;
        DibHeader h;
        // Copying avoids any demand on the alignment of the caller's pointer. It reads the full
        // header before biSize is checked, so that many bytes must be readable.
        std::memcpy(&h, dib, sizeof h);
        if (h.biSize != kDibHeaderSize) {
            *value = 0;
            // The value was zeroed just before, so a caller that ignores the return still finds 0
            // rather than stale data.
            f.code = kRgBadParameter;
            return;
        }
        *value = V(get(h));
    });
}
}  // namespace

RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGBToDIB(const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                                          RGHGLOBAL dibBuffer)
{
    return RunExport<RGHGLOBAL>("rg6_RGBToDIB", [&](Frame& f) {
        // The 0 fills an extra Impl argument that this export does not offer to its callers.
        return RGBToDIBImpl(f.code, rgb, width, height, rowStride, dibBuffer, 0);
    });
}

RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGBAToDIB(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                                           RGHGLOBAL dibBuffer)
{
    return RunExport<RGHGLOBAL>("rg6_RGBAToDIB", [&](Frame& f) {
        return RGBAToDIBImpl(f.code, rgba, width, height, rowStride, dibBuffer);
    });
}

RG_EXPORT RGHGLOBAL RG_CALL _rg6_RGB16ToDIB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                            RGHGLOBAL dibBuffer)
{
    return RunExport<RGHGLOBAL>("rg6_RGB16ToDIB", [&](Frame& f) {
        return RGB16ToDIBImpl(f.code, pixels, width, height, rowStride, dibBuffer);
    });
}

RG_EXPORT RGHGLOBAL RG_CALL _rg6_8BitToDIB(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                                           uint32_t colours, uint32_t bitsPerPixel, const void* colorTable,
                                           RGHGLOBAL dibBuffer)
{
    return RunExport<RGHGLOBAL>("rg6_8BitToDIB", [&](Frame& f) {
        return Convert8BitToDIBImpl(f.code, pixels, width, height, rowStride, colours, bitsPerPixel,
                                    Table(colorTable), dibBuffer);
    });
}

RG_EXPORT RGHGLOBAL RG_CALL _rg6_1BitToDIB(const uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                                           const void* colorTable, RGHGLOBAL dibBuffer)
{
    return RunExport<RGHGLOBAL>("rg6_1BitToDIB", [&](Frame& f) {
        return Convert1BitToDIBImpl(f.code, bits, width, height, rowStride, Table(colorTable), dibBuffer);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetRGDIBSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t colours)
{
    return RunExport<uint32_t>("rg6_GetRGDIBSize", [&](Frame& f) {
        return GetRGDIBSizeImpl(f.code, width, height, bitsPerPixel, colours);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DIBToRGB(const void* dib, uint8_t* out)
{
    return RunExportBool("rg6_DIBToRGB", [&](Frame& f) {
        if (!f.Require(dib) || !f.Require(out)) return;
        // No output size is passed, so the caller must have sized out from the header's width and
        // height beforehand.
        DIBToRGBImpl(f.code, dib, CallerSize(dib), out);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DIBPartsToRGB(const void* bits, const void* header, const void* colorTable, uint8_t* out)
{
    return RunExportBool("rg6_DIBPartsToRGB", [&](Frame& f) {
        if (!f.Require(bits) || !f.Require(header) || !f.Require(out)) return;
        // The size limit is taken from the pixel block, not the header, because here the two are
        // separate pieces of memory.
        DIBPartsToRGBImpl(f.code, bits, CallerSize(bits), static_cast<const DibHeader*>(header), Table(colorTable),
                          out);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DIBToRGBA(const void* dib, uint8_t alpha, uint8_t* out)
{
    return RunExportBool("rg6_DIBToRGBA", [&](Frame& f) {
        if (!f.Require(dib) || !f.Require(out)) return;
        DIBToRGBAImpl(f.code, dib, CallerSize(dib), alpha, out);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DIBToColormapped(const void* dib, uint32_t bitDepth, uint32_t* colours,
                                               void* colorTableOut, uint8_t* pixelsOut)
{
    return RunExportBool("rg6_DIBToColormapped", [&](Frame& f) {
        DIBToColormappedImpl(f.code, dib, CallerSize(dib), bitDepth, colours, static_cast<RGBQuad*>(colorTableOut),
                             pixelsOut);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DIBWidth(const void* dib, int32_t* value)
{
    return HeaderField("rg6_DIBWidth", dib, value, [](const DibHeader& h) { return h.biWidth; });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DIBHeight(const void* dib, int32_t* value)
{
    // The sign is kept: in a DIB a negative height marks rows stored top to bottom, so callers
    // need the absolute value for a row count.
    return HeaderField("rg6_DIBHeight", dib, value, [](const DibHeader& h) { return h.biHeight; });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DIBBitCount(const void* dib, uint32_t* value)
{
    // The header field has 16 bits and is widened to the uint32_t the caller passed.
    return HeaderField("rg6_DIBBitCount", dib, value, [](const DibHeader& h) { return h.biBitCount; });
}

RG_EXPORT uint8_t* RG_CALL _rg6_DIBPixelStart(const void* dib)
{
    return RunExport<uint8_t*>("rg6_DIBPixelStart", [&](Frame& f) {
        return const_cast<uint8_t*>(DIBPixelStartImpl(f.code, dib));
    });
}

RG_EXPORT void* RG_CALL _rg6_GetDIBPalette(const void* dib, uint32_t* count)
{
    // Success leaves the thread's last error as it was.
    return RunExport<void*>("rg6_GetDIBPalette", [&](Frame& f) -> void* {
        // In quiet mode this helper sets the thread's error itself, under the export's name,
        // rather than going through f.code.
        auto fail = [&](uint32_t code) -> void* {
            SetError(f.state, code, f.name);
            return nullptr;
        };
        // Checked before count is zeroed; later failures therefore leave 0 in it, while a null dib
        // leaves it untouched.
        if (!dib || !count) return fail(kRgBadParameter);
        *count = 0;
        DibHeader h;
        std::memcpy(&h, dib, sizeof h);
        if (h.biSize != kDibHeaderSize) return fail(kRgBadParameter);
        // Depths above 8 get a code of their own, so a caller can tell a valid DIB without a
        // palette from a malformed header.
        if (h.biBitCount > 8) return fail(kRgNoPalette);
        *count = DIBColourCount(h);
        // Points into the caller's block right behind the 40-byte header, so it is valid only as
        // long as that block.
        return const_cast<uint8_t*>(static_cast<const uint8_t*>(dib) + kDibHeaderSize);
    }, FrameMode::Quiet);
}

RG_EXPORT uint32_t RG_CALL _rg6_GetDIBRowStride(uint32_t width, uint32_t bitsPerPixel)
{
    // Rounds the row's bits up to whole 32-bit words and gives bytes. Width 3 at 24 bits is 72
    // bits: 103 >> 5 is 3 words, so 12 bytes. Width 0 gives 0.
    return RunExport<uint32_t>("rg6_GetDIBRowStride",
                               [&](Frame&) { return ((width * bitsPerPixel + 31) >> 5) << 2; });
}
