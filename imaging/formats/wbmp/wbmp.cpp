// WBMP (type 0, black and white) reading and writing.
#include <cstring>

#include "core/frame.h"
#include "formats/common/format_io.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {

// Converts between WBMP streams and pixel rows, either packed at 1 bit or expanded to one byte per
// pixel. The exports resolve the stream handle and check pointers, then pass the frame's error
// code by reference into the helpers, which set it on failure. Reading goes through ReadHeader,
// which both the size query and the full read use, and then row by row into a result block.
// Writing builds the header with PutMultiByte, then packs and sends one row at a time. A read that
// stops part way still returns its block and size, so callers must look at the error code as well
// as the pointer.
bool ReadMultiByte(fmt::BufferedReader& in, uint32_t& value)
{
    value = 0;
    for (;;) {
        uint8_t b;
        if (!in.Byte(b)) return false;
        // Seven bits per byte, high group first: 0x81 0x00 gives 1, then (1 << 7) | 0 = 128.
        value = (value << 7) | (b & 127);
        if (!(b & 0x80)) return true;
    }
}

bool ReadHeader(uint32_t& code, fmt::BufferedReader& in, uint32_t& w, uint32_t& h)
{
    uint8_t two[2];
    if (!in.Read(two, 2) || two[0] || two[1] || !ReadMultiByte(in, w) || !ReadMultiByte(in, h))
        return code = kRgWbmp, false;
    return true;
}

uint32_t PutMultiByte(uint8_t* out, uint32_t v)
{
    // Five 7-bit groups cover 32 bits. The search stops at the highest non-zero group, so zero
    // groups below it are kept (128 becomes 0x81 0x00), and a value of 0 still yields one byte.
    int top = 4;
    while (top > 0 && ((v >> (7 * top)) & 127) == 0) --top;
    uint32_t n = 0;
    for (int g = top; g >= 0; --g) out[n++] = uint8_t(((v >> (7 * g)) & 127) | (g ? 0x80 : 0));
    return n;
}

void* ReadImpl(uint32_t& code, CRGIO& src, uint32_t* outW, uint32_t* outH, RGBQuad* palette, uint32_t depth,
               uint32_t flags)
{
    const bool dib = flags & 2, padded = flags & 8;
    if (dib && padded) return code = kRgBadParameter, nullptr;
    if (!dib && !palette) return code = kRgBadParameter, nullptr;
    fmt::BufferedReader in(src);
    uint32_t w = 0, h = 0;
    if (!ReadHeader(code, in, w, h)) return nullptr;
    if (w == 0 || h == 0) return code = kRgWbmp, nullptr;
    if (dib) depth = 1;
    if (!dib) {
        palette[0] = {0, 0, 0, 0};
        palette[1] = {255, 255, 255, 255};
    }
    // Widened to 64 bits because w + 7 would wrap for widths close to the 32-bit limit.
    const uint32_t fileRow = uint32_t((uint64_t(w) + 7) / 8);
    uint64_t stride = depth == 1 ? fileRow : w;
    if (depth == 1 && (dib || padded)) stride = fmt::PaddedRow(w, 1);
    // Rounds up to a multiple of 4: 10 byte-sized pixels take 12.
    if (depth != 1 && padded) stride = (stride + 3) / 4 * 4;
    fmt::ResultBlock out;
    if (!out.Allocate(code, w, h, stride, dib, 1, 2)) return nullptr;
    if (dib) {
        out.ColourTable()[0] = {0, 0, 0, 0};
        out.ColourTable()[1] = {255, 255, 255, 255};
    }
    RGArray<uint8_t> bits;
    bits.SetSize(fileRow);
    if (!bits.Data()) {
        out.Free();
        return code = kRgOutOfMemory, nullptr;
    }
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = out.TopRow(y);
        // At depth 1 the file's row already has the output's bit layout, so it is read straight
        // into place; otherwise it goes through bits and is expanded below.
        if (!in.Read(depth == 1 ? row : bits.Data(), fileRow)) {
            code = kRgReadFailure;
            break;
        }
        // The leftmost pixel is the top bit: x = 9 uses byte 1 shifted right by 6.
        if (depth != 1)
            for (uint32_t x = 0; x < w; ++x) row[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1;
        if (!ReportProgress(code, y, h)) break;
    }
    *outW = w;
    *outH = h;
    return out.Release();
}

uint32_t WriteImpl(uint32_t& code, CRGIO& dst, const uint8_t* pixels, uint32_t w, uint32_t h, uint32_t stride,
                   uint32_t flags)
{
    // Large enough for the worst case: 2 fixed bytes plus two integers of up to 5 bytes each.
    uint8_t head[12] = {0, 0};
    uint32_t n = 2;
    n += PutMultiByte(head + n, w);
    n += PutMultiByte(head + n, h);
    if (!fmt::WriteOrFail(dst, head, n, code)) return 0;
    RGArray<uint8_t> row;
    const uint32_t bytes = uint32_t((uint64_t(w) + 7) / 8);
    // Width 0 still asks for one byte, so the null test below concerns only a failed allocation.
    row.SetSize(bytes ? bytes : 1);
    if (!row.Data()) return code = kRgOutOfMemory, 0;
    for (uint32_t y = 0; y < h; ++y) {
        // With flag 4 the source is stored bottom row first, so output row 0 comes from source row
        // h - 1.
        const uint8_t* src = pixels + uint64_t((flags & 4) ? h - 1 - y : y) * stride;
        // Pixels are ORed in, so bits left from the previous row would otherwise show through.
        std::memset(row.Data(), 0, bytes);
        for (uint32_t x = 0; x < w; ++x)
            if (src[x]) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        if (!fmt::WriteOrFail(dst, row.Data(), bytes, code)) break;
        if (!ReportProgress(code, y, h)) break;
    }
    uint32_t pos = 0;
    dst.GetPos(pos);
    return code == kRgWriteFailure ? 0 : pos;
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetWBMPDims(RGManager source, uint32_t* width, uint32_t* height)
{
    return RunExportBool("rg6_GetWBMPDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return;
        fmt::BufferedReader in(*src);
        // Locals keep the caller's values untouched when the header is bad.
        uint32_t w = 0, h = 0;
        if (!ReadHeader(f.code, in, w, h)) return;
        *width = w;
        *height = h;
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadWBMP(RGManager source, uint32_t* width, uint32_t* height, void* palette,
                                      uint32_t bitDepth, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadWBMP", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        return ReadImpl(f.code, *src, width, height, static_cast<RGBQuad*>(palette), bitDepth, flags);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteWBMP(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                          uint32_t rowStride, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteWBMP", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst || !f.Require(pixels)) return 0;
        return WriteImpl(f.code, *dst, pixels, width, height, rowStride, flags);
    });
}
