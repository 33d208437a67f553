// Packed DIBs: builders, readers (uncompressed, colour masks, RLE8/RLE4) and
// header accessors. No progress of their own: each holds an operation scope so
// that the flips and conversions it runs stay silent.
#include "core/dib.h"

#include <algorithm>
#include <cstring>

#include "colour/colour_ops.h"
#include "core/convert_rows.h"
#include "core/frame.h"
#include "core/buffers.h"
#include "core/platform.h"

namespace Rastergem {

namespace {

// Sets the code and yields null in one expression, so an error path is a single return. FailB does
// the same for functions that answer a bool.
void* Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return nullptr;
}

bool FailB(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// The builders' block: the caller's, or a new zero-filled one below the size limit.
uint8_t* TakeBlock(uint32_t& code, void* dibBuffer, uint64_t size, bool& owned)
{
    // Turns true only for a block allocated here. DropBlock relies on it to leave a caller's
    // buffer alone.
    owned = false;
    // The limit holds for the caller's block too: nothing here writes that much.
    if (size >= plat::kGlobalBlockLimit) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    // A caller's buffer is taken as it is. It must hold size bytes, and unlike a new block it is
    // not cleared, so row padding the builders skip keeps its old contents.
    if (dibBuffer) return static_cast<uint8_t*>(dibBuffer);
    void* block = plat::GlobalAllocZeroed(size);
    if (!block) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    owned = true;
    return static_cast<uint8_t*>(block);
}

void* DropBlock(uint32_t& code, uint32_t c, uint8_t* block, bool owned)
{
    if (owned) plat::GlobalFreeBlock(block);
    return Fail(code, c);
}

// A positive biHeight marks the rows as bottom-up, which is why the builders here reverse
// top-first input. The header goes in through memcpy, so block needs no particular alignment.
void WriteHeader(uint8_t* block, uint32_t width, uint32_t height, uint32_t bpp, uint64_t stride, uint32_t clrUsed,
                 uint32_t clrImportant)
{
    DibHeader h{};
    h.biSize = kDibHeaderSize;
    h.biWidth = int32_t(width);
    h.biHeight = int32_t(height);
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bpp);
    h.biCompression = kBiRgb;
    h.biSizeImage = uint32_t(stride * height);
    h.biClrUsed = clrUsed;
    h.biClrImportant = clrImportant;
    std::memcpy(block, &h, sizeof h);
}

// 40 + stride x height (+ extra) in 64 bits; sizes past the block limit become the limit.
uint64_t BlockSize(uint64_t extra, uint64_t stride, uint64_t height)
{
    // Dividing the limit tests the product without computing it, so a huge stride cannot wrap; the
    // height test avoids a division by zero. TakeBlock then refuses the limit returned here.
    if (height && stride > (plat::kGlobalBlockLimit) / height) return plat::kGlobalBlockLimit;
    return kDibHeaderSize + extra + stride * height;
}

// ---- What a reader needs of a packed DIB, checked against the bytes it has ----
struct DibLayout {
    DibHeader h{};
    uint32_t width = 0, rows = 0;
    bool topDown = false;
    uint64_t stride = 0;
    // Counted from the first header byte. It stays 0 in DIBPartsToRGBImpl, where the pixels arrive
    // in a buffer of their own.
    uint64_t pixelStart = 0;
    RGBQuad table[256] = {};  // entries past the DIB's own read as zero
    // Meaningful only with hasMasks set. Otherwise ConvertRows passes null and 16-bit pixels are
    // read as 5-5-5.
    uint32_t masks[3] = {};
    bool hasMasks = false;
};

// Only the 40-byte header is accepted, so the longer later header versions are refused. Copying it
// out instead of casting lets dib lie at any address.
bool ReadHeader(uint32_t& code, const void* dib, uint64_t size, DibHeader& h)
{
    if (!dib) return FailB(code, kRgBadParameter);
    if (size < kDibHeaderSize) return FailB(code, kRgBadParameter);
    std::memcpy(&h, dib, sizeof h);
    if (h.biSize != kDibHeaderSize) return FailB(code, kRgBadParameter);
    return true;
}

// Width, row count and order; a negative width or the one height without a magnitude is bad.
bool ReadExtents(uint32_t& code, const DibHeader& h, DibLayout& l)
{
    if (h.biWidth < 0 || h.biHeight == INT32_MIN) return FailB(code, kRgBadParameter);
    l.h = h;
    l.width = uint32_t(h.biWidth);
    l.topDown = h.biHeight < 0;
    // Widened to 64 bits before the sign is turned: a biHeight of -5 gives 5 rows with topDown
    // set.
    l.rows = uint32_t(l.topDown ? -int64_t(h.biHeight) : h.biHeight);
    l.stride = DibStride(l.width, h.biBitCount);
    return true;
}

// An image without pixels: nothing to read or write, however many rows the header claims.
bool Empty(const DibLayout& l) { return l.width == 0 || l.rows == 0; }

// Up to the entries an index of this depth can reach, bounded by the bytes there are.
void LoadTable(DibLayout& l, const RGBQuad* table, uint64_t tableBytes, uint32_t count)
{
    // Reads the depth from l.h, so ReadExtents must have run first. Deeper pixels hold no indices
    // and leave the table zero.
    if (!table || l.h.biBitCount == 0 || l.h.biBitCount > 8) return;
    // A 4-bit DIB that claims 300 colours loads 16 entries, and if only 20 bytes follow its
    // header, 5.
    uint64_t n = std::min<uint64_t>({count, uint64_t(1) << l.h.biBitCount, 256});
    if (tableBytes != kDibSizeUnknown) n = std::min<uint64_t>(n, tableBytes / 4);
    std::memcpy(l.table, table, size_t(n) * 4);
}

// Dividing instead of multiplying rows by stride keeps large header values from wrapping. With 20
// bytes after start and a stride of 8, two rows fit and three do not. The last row needs its full
// stride too, padding included.
bool RowsFit(uint64_t start, uint64_t stride, uint64_t rows, uint64_t size)
{
    if (size == kDibSizeUnknown) return true;
    if (start > size) return false;
    return stride == 0 || rows <= (size - start) / stride;
}

bool ParseWholeDib(uint32_t& code, const void* dib, uint64_t size, DibLayout& l)
{
    DibHeader h;
    if (!ReadHeader(code, dib, size, h) || !ReadExtents(code, h, l)) return false;
    const auto* base = static_cast<const uint8_t*>(dib);
    const uint32_t count = DIBColourCount(h);
    uint32_t c = 0;
    // The header has already passed ReadHeader, so the pointer is not null and c can be dropped.
    // The offset may still lie past size; ReadToRGB tests that before using it.
    l.pixelStart = uint64_t(DIBPixelStartImpl(c, dib) - base);
    // ReadHeader has made sure that size covers the header, so the subtraction cannot wrap.
    const uint64_t tableBytes = size == kDibSizeUnknown ? kDibSizeUnknown : size - kDibHeaderSize;
    LoadTable(l, reinterpret_cast<const RGBQuad*>(base + kDibHeaderSize), tableBytes, count);
    if (h.biCompression == kBiBitfields) {
        // The three masks occupy the 12 bytes straight after the header, so 52 bytes must be there
        // before they are copied.
        if (size != kDibSizeUnknown && size < kDibHeaderSize + 12) return FailB(code, kRgBadParameter);
        std::memcpy(l.masks, base + kDibHeaderSize, 12);
        l.hasMasks = true;
    }
    return true;
}

// The uncompressed rows into top-row-first output rows of 3 or 4 bytes a pixel.
bool ConvertRows(uint32_t& code, const DibLayout& l, const uint8_t* bits, uint64_t bitsSize, bool withAlpha,
                 uint8_t alpha, uint8_t* out)
{
    if (!RowsFit(0, l.stride, l.rows, bitsSize)) return FailB(code, kRgBadParameter);
    if (Empty(l)) return true;
    const uint32_t bpp = l.h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return true;
    const size_t outRow = size_t(l.width) * (withAlpha ? 4 : 3);
    for (uint32_t r = 0; r < l.rows; ++r) {
        // Stored row 0 of a bottom-up DIB with 3 rows lands in output row 2; a top-down one keeps
        // its order.
        const uint32_t o = l.topDown ? r : l.rows - 1 - r;
        DIBBitsToRGB(bits + size_t(r) * l.stride, out + size_t(o) * outRow, l.width, bpp, l.table,
                     l.hasMasks ? l.masks : nullptr, withAlpha, alpha, false);
    }
    return true;
}

bool ReadToRGB(uint32_t& code, const void* dib, uint64_t size, bool withAlpha, uint8_t alpha, uint8_t* out)
{
    OperationScope scope;
    code = 0;
    if (!dib || !out) return FailB(code, kRgBadParameter);
    DibLayout l;
    if (!ParseWholeDib(code, dib, size, l)) return false;
    const auto* base = static_cast<const uint8_t*>(dib);
    // Must come before the subtraction below, which would wrap to a huge size for a pixel start
    // past the end.
    if (size != kDibSizeUnknown && l.pixelStart > size) return FailB(code, kRgBadParameter);
    const uint64_t bitsSize = size == kDibSizeUnknown ? kDibSizeUnknown : size - l.pixelStart;
    // Everything but plain and masked pixels goes to the decoder, which takes RLE8 and RLE4 and
    // refuses the rest with kRgUnsupportedCompression. The count of 256 holds for short tables as
    // well, because l.table is padded with zero entries.
    if (l.h.biCompression != kBiRgb && l.h.biCompression != kBiBitfields)
        return DecodeDIBRLE(code, base + l.pixelStart, bitsSize, withAlpha ? 32 : 24, &l.h, l.table, 256, out);
    return ConvertRows(code, l, base + l.pixelStart, bitsSize, withAlpha, alpha, out);
}

}  // namespace

// ---- Header accessors ----

uint32_t DIBColourCount(const DibHeader& h)
{
    // The header's own figure is not capped and can exceed what the depth can index. LoadTable and
    // DIBToColormappedImpl limit it before copying entries.
    if (h.biClrUsed) return h.biClrUsed;
    // Zero in biClrUsed stands for the full range of the depth, 256 for 8 bits. The test also
    // avoids a shift by 32, which is undefined for a 32-bit value.
    return h.biBitCount < 32 ? 1u << h.biBitCount : 0;
}

const uint8_t* DIBPixelStartImpl(uint32_t& code, const void* dib)
{
    DibHeader h;
    if (!ReadHeader(code, dib, kDibSizeUnknown, h)) return nullptr;
    const auto* base = static_cast<const uint8_t*>(dib);
    // An 8-bit DIB with biClrUsed 0 has its pixels at 40 + 256 x 4 = 1064. A 16-bit one with masks
    // has them at 52.
    if (h.biBitCount >= 1 && h.biBitCount <= 8) return base + kDibHeaderSize + uint64_t(DIBColourCount(h)) * 4;
    return base + kDibHeaderSize + (h.biCompression == kBiBitfields ? 12 : 0);
}

// The pointer answered leads into the caller's DIB, not to a copy, so it is good only as long as
// that memory. The count is zeroed before the header is examined, so a bad header leaves it 0.
const RGBQuad* GetDIBPaletteImpl(uint32_t& code, const void* dib, uint32_t* count)
{
    if (!dib || !count) return static_cast<const RGBQuad*>(Fail(code, kRgBadParameter));
    *count = 0;
    DibHeader h;
    if (!ReadHeader(code, dib, kDibSizeUnknown, h)) return nullptr;
    if (h.biBitCount == 0 || h.biBitCount > 8) return static_cast<const RGBQuad*>(Fail(code, kRgNoPalette));
    *count = h.biClrUsed;
    return reinterpret_cast<const RGBQuad*>(static_cast<const uint8_t*>(dib) + kDibHeaderSize);
}

// ---- Builders ----

uint32_t GetRGDIBSizeImpl(uint32_t& code, uint32_t width, uint32_t height, uint32_t bpp, uint32_t colours)
{
    uint64_t size;
    switch (bpp) {
    case 1:
        // 48 is the header plus two 4-byte entries; colours plays no part at this depth.
        size = 48 + DibStride(width, 1) * height;
        break;
    case 4:
    case 8:
        size = 40 + 4 * uint64_t(colours) + DibStride(width, bpp) * height;
        break;
    case 24:
    case 32:
        size = 40 + DibStride(width, bpp) * height;
        break;
    default:
        // 16 bits also ends here. The 0 answered is the failure sign CreatePackedDIB looks for,
        // since a real size includes the 40-byte header.
        code = kRgBadParameter;
        return 0;
    }
    if (size > 0xFFFFFFFFull) {
        code = kRgOutOfMemory;
        return 0;
    }
    return uint32_t(size);
}

// Bit 0 of flags keeps the byte order of the pixels, bit 1 the order of the rows. The answer is
// dibBuffer itself, or a new block that the caller then owns.
void* RGBToDIBImpl(uint32_t& code, const uint8_t* rgb, uint32_t width, uint32_t height, uint32_t rowStride,
                   void* dibBuffer, uint32_t flags)
{
    OperationScope scope;
    code = 0;
    if (!rgb) return Fail(code, kRgBadParameter);
    const uint64_t stride = DibStride(width, 24);
    bool owned;
    uint8_t* block = TakeBlock(code, dibBuffer, BlockSize(0, stride, height), owned);
    if (!block) return nullptr;
    if (const uint32_t c = CopyRGBToDIBBits(rgb, block + kDibHeaderSize, width, height, uint32_t(stride), flags & 1,
                                            flags & 2, rowStride))
        return DropBlock(code, c, block, owned);
    // Written after the pixels, so a failed copy leaves the header bytes of a caller's buffer
    // untouched.
    WriteHeader(block, width, height, 24, stride, 0, 0);
    return block;
}

// The pixels are copied first, then swapped and flipped inside the block, so the source is never
// changed. The swap expects packed rows, which holds because the stride is exactly width x 4.
void* RGBAToDIBImpl(uint32_t& code, const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t rowStride,
                    void* dibBuffer)
{
    OperationScope scope;
    code = 0;
    if (!rgba) return Fail(code, kRgBadParameter);
    const uint64_t stride = uint64_t(width) * 4;
    bool owned;
    uint8_t* block = TakeBlock(code, dibBuffer, BlockSize(0, stride, height), owned);
    if (!block) return nullptr;
    uint8_t* bits = block + kDibHeaderSize;
    uint32_t c = 0;
    CopyBufferImpl(c, rgba, rowStride, height, uint32_t(stride), bits);
    SwapRedBlue32(bits, width, height);
    if (!VerticalFlipImageImpl(c, bits, uint32_t(stride), height)) return DropBlock(code, c, block, owned);
    WriteHeader(block, width, height, 32, stride, 0, 0);
    return block;
}

// The 16-bit values go in unchanged. The header says kBiRgb and carries no masks, so the readers
// here take them as 5-5-5 with red in bits 10 to 14.
void* RGB16ToDIBImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                     void* dibBuffer)
{
    OperationScope scope;
    code = 0;
    if (!pixels) return Fail(code, kRgBadParameter);
    const uint64_t stride = DibStride(width, 16);
    bool owned;
    uint8_t* block = TakeBlock(code, dibBuffer, BlockSize(0, stride, height), owned);
    if (!block) return nullptr;
    uint8_t* bits = block + kDibHeaderSize;
    uint32_t c = 0;
    CopyBufferImpl(c, pixels, rowStride, height, uint32_t(stride), bits);
    if (!VerticalFlipImageImpl(c, bits, uint32_t(stride), height)) return DropBlock(code, c, block, owned);
    WriteHeader(block, width, height, 16, stride, 0, 0);
    return block;
}

void* Convert8BitToDIBImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                           uint32_t colours, uint32_t bpp, const RGBQuad* table, void* dibBuffer)
{
    OperationScope scope;
    code = 0;
    // The row packer takes 1 to 8 bits; a table is copied whenever colours are asked for.
    if (!pixels || bpp < 1 || bpp > 8 || (colours && !table)) return Fail(code, kRgBadParameter);
    const uint64_t stride = DibStride(width, bpp);
    bool owned;
    uint8_t* block = TakeBlock(code, dibBuffer, BlockSize(4 * uint64_t(colours), stride, height), owned);
    if (!block) return nullptr;
    // The colour count has to agree in three places: the block size above, biClrUsed here and the
    // offset of bits below. DIBPixelStartImpl finds the pixels from biClrUsed.
    WriteHeader(block, width, height, bpp, stride, colours, colours);
    if (colours) std::memcpy(block + kDibHeaderSize, table, size_t(colours) * 4);
    uint8_t* bits = block + kDibHeaderSize + size_t(colours) * 4;
    for (uint32_t i = 0; i < height; ++i) {
        uint32_t c = 0;
        // Packing one row per call lets the source be walked from its last row up while the block
        // fills from its first.
        Pack8BitRows(c, pixels + size_t(height - 1 - i) * rowStride, width, 1, 0, bits + size_t(i) * stride, bpp);
    }
    return block;
}

void* Convert1BitToDIBImpl(uint32_t& code, const uint8_t* bits, uint32_t width, uint32_t height, uint32_t rowStride,
                           const RGBQuad* table, void* dibBuffer)
{
    OperationScope scope;
    code = 0;
    // Widening before the 7 is added keeps a width near the 32-bit limit from wrapping. A width of
    // 10 gives 2 bytes.
    const uint32_t rowBytes = uint32_t((uint64_t(width) + 7) / 8);
    // A stride shorter than the row would make the copy of the last row read past the end of the
    // source.
    if (!bits || !table || rowStride < rowBytes) return Fail(code, kRgBadParameter);
    const uint64_t stride = DibStride(width, 1);
    bool owned;
    uint8_t* block = TakeBlock(code, dibBuffer, BlockSize(8, stride, height), owned);
    if (!block) return nullptr;
    // biClrUsed of 2 matches the 8 table bytes reserved, which puts the pixels at offset 48.
    WriteHeader(block, width, height, 1, stride, 2, 0);
    std::memcpy(block + kDibHeaderSize, table, 8);
    uint8_t* out = block + kDibHeaderSize + 8;
    for (uint32_t i = 0; i < height; ++i)
        std::memcpy(out + size_t(i) * stride, bits + size_t(height - 1 - i) * rowStride, rowBytes);
    return block;
}

void* CreatePackedDIB(uint32_t& code, uint32_t width, uint32_t height, uint32_t bpp, const RGBQuad* table,
                      uint32_t colours)
{
    OperationScope scope;
    code = 0;
    if (bpp > 32 || (bpp <= 8 && (!table || colours < 2))) return Fail(code, kRgBadParameter);
    // A 1-bit DIB has room for two entries whatever colours says.
    if (bpp == 1) colours = 2;
    // Also narrows the depths: 2 or 16 bits pass the test above but fail here. colours must be
    // settled before this call, so that the size, the header and the table copy agree.
    const uint32_t size = GetRGDIBSizeImpl(code, width, height, bpp, colours);
    if (!size) return nullptr;
    bool owned;
    // Passing no buffer forces a new zero-filled block, so the pixels start as index 0, or as zero
    // in each channel.
    uint8_t* block = TakeBlock(code, nullptr, size, owned);
    if (!block) return nullptr;
    const uint32_t entries = bpp <= 8 ? colours : 0;
    WriteHeader(block, width, height, bpp, DibStride(width, bpp), entries, 0);
    if (entries) std::memcpy(block + kDibHeaderSize, table, size_t(entries) * 4);
    return block;
}

// ---- Readers ----

bool DIBToRGBImpl(uint32_t& code, const void* dib, uint64_t dibSize, uint8_t* out)
{
    return ReadToRGB(code, dib, dibSize, false, 0, out);
}

bool DIBToRGBAImpl(uint32_t& code, const void* dib, uint64_t dibSize, uint8_t alpha, uint8_t* out)
{
    return ReadToRGB(code, dib, dibSize, true, alpha, out);
}

bool DIBPartsToRGBImpl(uint32_t& code, const void* bits, uint64_t bitsSize, const DibHeader* header,
                       const RGBQuad* table, uint8_t* out)
{
    OperationScope scope;
    code = 0;
    if (!bits || !header || !out) return FailB(code, kRgBadParameter);
    DibHeader h;
    std::memcpy(&h, header, sizeof h);
    DibLayout l;
    if (h.biSize != kDibHeaderSize || !ReadExtents(code, h, l)) return FailB(code, kRgBadParameter);
    if (h.biBitCount >= 1 && h.biBitCount <= 8 && !table) return FailB(code, kRgBadParameter);
    // The table comes without a size, so it cannot be checked. The caller must supply as many
    // entries as DIBColourCount gives, up to the range of the depth.
    LoadTable(l, table, kDibSizeUnknown, DIBColourCount(h));
    if (h.biCompression == kBiBitfields) {
        // The masks are read from the memory right behind the caller's header, so with
        // kBiBitfields 12 more bytes must follow it.
        std::memcpy(l.masks, reinterpret_cast<const uint8_t*>(header) + kDibHeaderSize, 12);
        l.hasMasks = true;
    }
    const auto* b = static_cast<const uint8_t*>(bits);
    if (h.biCompression != kBiRgb && h.biCompression != kBiBitfields)
        return DecodeDIBRLE(code, b, bitsSize, 24, &h, l.table, 256, out);
    return ConvertRows(code, l, b, bitsSize, false, 0, out);
}

bool DIBToColormappedImpl(uint32_t& code, const void* dib, uint64_t size, uint32_t bitDepth, uint32_t* colours,
                          RGBQuad* tableOut, uint8_t* pixelsOut)
{
    OperationScope scope;
    code = 0;
    if (bitDepth != 1 && bitDepth != 8) return FailB(code, kRgNoPalette);
    if (!dib || !colours || !tableOut || !pixelsOut) return FailB(code, kRgBadParameter);
    DibHeader h;
    DibLayout l;
    if (!ReadHeader(code, dib, size, h) || !ReadExtents(code, h, l)) return false;
    // The output holds indices, so a source deeper than the target cannot be represented. This
    // also turns away 16, 24 and 32 bits.
    if (h.biBitCount < 1 || h.biBitCount > bitDepth) return FailB(code, kRgNoPalette);
    const auto* base = static_cast<const uint8_t*>(dib);
    const uint32_t n = std::min<uint32_t>(DIBColourCount(h), 256);
    const uint64_t start = kDibHeaderSize + uint64_t(n) * 4;
    // Covers both the table copy and the subtraction that yields bitsSize.
    if (size != kDibSizeUnknown && start > size) return FailB(code, kRgBadParameter);
    // tableOut needs room for n entries, up to 256. Table and count are delivered before the
    // pixels are checked, so a later failure leaves them filled in.
    std::memcpy(tableOut, base + kDibHeaderSize, size_t(n) * 4);
    *colours = n;
    const uint64_t bitsSize = size == kDibSizeUnknown ? kDibSizeUnknown : size - start;
    // The decoder writes its rows top row first, so this path returns without the flip at the end.
    if (h.biCompression == kBiRle8 || h.biCompression == kBiRle4)
        return DecodeDIBRLE(code, base + start, bitsSize, 8, &h, tableOut, n, pixelsOut);
    if (h.biCompression != kBiRgb) return FailB(code, kRgNoPalette);
    if (!RowsFit(start, l.stride, l.rows, size)) return FailB(code, kRgBadParameter);
    if (Empty(l)) return true;
    const uint32_t outRow = bitDepth == 1 ? uint32_t((uint64_t(l.width) + 7) / 8) : l.width;
    const uint8_t* bits = base + start;
    if (h.biBitCount == bitDepth) {
        // Equal depths need no unpacking, only a change of row length. A 1-bit row of 10 pixels
        // takes 4 bytes in the DIB and 2 in the output.
        CopyBufferImpl(code, bits, uint32_t(l.stride), l.rows, outRow, pixelsOut);
    } else {
        for (uint32_t r = 0; r < l.rows; ++r)
            ExpandDIBRowTo8Bit(bits + size_t(r) * l.stride, pixelsOut + size_t(r) * outRow, l.width, h.biBitCount);
    }
    // The rows were written in stored order, so a bottom-up DIB is turned over in place here.
    if (!l.topDown && outRow && l.rows) return VerticalFlipImageImpl(code, pixelsOut, outRow, l.rows);
    return true;
}

bool DecodeDIBRLE(uint32_t& code, const uint8_t* bits, uint64_t bitsSize, uint32_t outDepth, const DibHeader* header,
                  const RGBQuad* colorTable, uint32_t colourCount, uint8_t* out, bool* complete)
{
    OperationScope scope;
    code = 0;
    // Cleared before the checks, so a refused call also reads as incomplete.
    if (complete) *complete = false;
    if (!bits || !header || !colorTable || !out) return FailB(code, kRgBadParameter);
    DibHeader h;
    std::memcpy(&h, header, sizeof h);
    if (h.biSize != kDibHeaderSize) return FailB(code, kRgBadParameter);
    if (outDepth != 8 && outDepth != 24 && outDepth != 32) return FailB(code, kRgNoPalette);
    const bool rle4 = h.biCompression == kBiRle4 && h.biBitCount == 4;
    const bool rle8 = h.biCompression == kBiRle8 && h.biBitCount == 8;
    if (!rle4 && !rle8) return FailB(code, kRgUnsupportedCompression);
    DibLayout l;
    if (!ReadExtents(code, h, l)) return false;
    if (Empty(l)) return true;
    // Padding the table to 256 entries gives every 8-bit index a colour, whatever colourCount
    // says.
    RGBQuad table[256] = {};
    std::memcpy(table, colorTable, size_t(std::min<uint32_t>(colourCount, 256)) * 4);

    // Clear to index 0 or entry 0's colour (opaque for 32 bits), as a solid fill would.
    const uint32_t bytesPerPixel = outDepth / 8;
    const uint64_t outRow = uint64_t(l.width) * bytesPerPixel;
    const uint64_t pixels = uint64_t(l.width) * l.rows;
    if (outDepth == 8) {
        std::memset(out, 0, size_t(pixels));
    } else {
        const uint8_t fill[4] = {table[0].red, table[0].green, table[0].blue, 255};
        for (uint64_t i = 0; i < pixels; ++i) std::memcpy(out + size_t(i) * bytesPerPixel, fill, bytesPerPixel);
    }

    // Reading stops at the smaller of the bytes supplied and biSizeImage. A biSizeImage of 0
    // states no size and is ignored.
    uint64_t limit = bitsSize;
    if (h.biSizeImage) limit = std::min<uint64_t>(limit, h.biSizeImage);
    // The stream starts with the bottom line. Writing it to the last output row and counting down
    // gives top-first output without a flip.
    int64_t y = int64_t(l.rows) - 1;
    uint64_t x = 0;
    auto put = [&](uint32_t index) {
        // Pixels beyond the right edge are dropped, not wrapped onto the next line, and x still
        // advances past the edge. An overlong run therefore does no harm to the neighbouring row.
        if (y >= 0 && x < l.width) {
            uint8_t* p = out + size_t(y) * outRow + size_t(x) * bytesPerPixel;
            if (outDepth == 8) {
                *p = uint8_t(index);
            } else {
                const RGBQuad& e = table[index & 0xFF];
                p[0] = e.red;
                p[1] = e.green;
                p[2] = e.blue;
                if (outDepth == 32) p[3] = 255;
            }
        }
        ++x;
    };
    uint64_t pos = 0;
    // Every line past the top is skipped, and y never grows again: stop there.
    while (y >= 0 && pos + 2 <= limit) {
        if ((pos & 1) && bits[pos] == 0) {
            ++pos;  // a stray pad byte before a pair
            continue;
        }
        const uint32_t n = bits[pos], second = bits[pos + 1];
        pos += 2;
        if (n > 0) {
            // RLE8 repeats one index. RLE4 alternates the two halves, high one first: count 5 with
            // 0x1A gives 1, 10, 1, 10, 1.
            for (uint32_t i = 0; i < n; ++i)
                put(rle8 ? second : ((i & 1) ? second & 15 : second >> 4));
            continue;
        }
        // Ends the line. Pixels not reached on it keep the background laid down above.
        if (second == 0) {
            --y;
            x = 0;
        } else if (second == 1) {
            if (complete) *complete = true;
            break;
        } else if (second == 2) {
            // A move needs two more bytes, right then up. Going up lowers y because output row 0
            // is the top, and the pixels passed over keep the background.
            if (pos + 2 > limit) break;
            x += bits[pos];
            y -= bits[pos + 1];
            pos += 2;
        } else {
            const uint64_t bytes = rle8 ? second : (second + 1) / 2;
            // Literal runs are padded to an even byte count, which keeps pos even for the next
            // pair. In RLE4, 5 pixels take 3 bytes and a pad byte, while 7 take 4 bytes and none.
            const bool pad = rle8 ? (second & 1) : (second % 4 == 1 || second % 4 == 2);
            // A literal run cut off by the limit is not drawn in part. Decoding stops, the rows so
            // far stay, and the call still answers true, so complete is what tells a caller that
            // the data ran short.
            if (pos + bytes > limit) break;
            for (uint32_t i = 0; i < second; ++i)
                put(rle8 ? bits[pos + i] : ((i & 1) ? bits[pos + i / 2] & 15 : bits[pos + i / 2] >> 4));
            pos += bytes + (pad ? 1 : 0);
        }
    }
    // Passing the top line counts as finished too, so a stream that ends its last line but lacks
    // the end marker is reported as complete.
    if (complete && y < 0) *complete = true;
    return true;
}

// Writes the 40 header bytes alone, with biClrImportant 0. The colour table and the pixels behind
// them are left to the caller.
void WritePackedDibHeader(uint8_t* block, uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint64_t stride,
                          uint32_t colours)
{
    WriteHeader(block, width, height, bitsPerPixel, stride, colours, 0);
}

}  // namespace Rastergem
