// GIF reading: header, blocks and extensions, the LZW code reader and decoder,
// interlaced row order, the first-image reader, the header query and the
// all-frames reader.
#include <algorithm>
#include <cstring>

#include "formats/common/format_io.h"
#include "formats/gif/gif.h"

namespace Rastergem {

using fmt::Le16;

// The sizes follow from 12-bit codes: 4096 table entries, plus one extra stack slot for the pixel
// that a not yet defined code adds. A failed allocation is not reported here; DecodeImage asks
// TablesOk before it touches the arrays.
GifDecoder::GifDecoder()
{
    prefix.SetSize(4096);
    suffix.SetSize(4096);
    stack.SetSize(4097);
}

namespace {

constexpr int32_t kLzwError = -1;
constexpr int32_t kLzwEnd = -2;
constexpr uint32_t kMaxTable = 4096;

bool ReadByte(GifDecoder& d, uint8_t& b) { return d.src->ReadExact(&b, 1); }

// Header, screen descriptor and global table. failCode: what a short read gives.
bool ReadHeader(GifDecoder& d, uint32_t failCode, uint32_t versionCode, bool checkScreen)
{
    uint8_t h[6];
    if (!fmt::ReadOrFail(*d.src, h, 6, d.code, failCode)) return false;
    if (std::memcmp(h, "GIF", 3) != 0) return d.code = kRgGifFormat, false;
    if (std::memcmp(h + 3, "87a", 3) != 0 && std::memcmp(h + 3, "89a", 3) != 0) return d.code = versionCode, false;
    uint8_t s[7];
    if (!fmt::ReadOrFail(*d.src, s, 7, d.code, failCode)) return false;
    d.screenWidth = Le16(s);
    d.screenHeight = Le16(s + 2);
    d.screenPacked = s[4];
    d.background = s[5];
    d.aspect = s[6];
    if (checkScreen && (d.screenWidth == 0 || d.screenHeight == 0)) return d.code = kRgGifFormat, false;
    // The low three bits give 2 to 256 entries: 7 gives 2 << 7 = 256, whose 768 bytes just fill
    // table below. The count is set even without a global table, so callers test hasGlobal first.
    d.globalCount = 2u << (s[4] & 7);
    d.hasGlobal = (s[4] & 0x80) != 0;
    if (d.hasGlobal) {
        uint8_t table[768];
        if (!fmt::ReadOrFail(*d.src, table, d.globalCount * 3, d.code, kRgGifFormat)) return false;
        for (uint32_t i = 0; i < d.globalCount; ++i)
            for (int c = 0; c < 3; ++c) d.planes[c][i] = table[i * 3 + c];
    }
    return true;
}

// The count must not exceed 256; callers derive it as 2 << (packed & 7). Entries from count
// upwards keep their old contents, so a caller that reuses planes must clear them if earlier
// colours must not show through.
bool ReadColourTable(GifDecoder& d, uint8_t planes[3][256], uint32_t count)
{
    uint8_t table[768];
    if (!fmt::ReadOrFail(*d.src, table, count * 3, d.code, kRgGifFormat)) return false;
    for (uint32_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) planes[c][i] = table[i * 3 + c];
    return true;
}

// One sub-block into ext; its length (0 at the terminator or on a failed read).
uint32_t ReadSubBlock(GifDecoder& d)
{
    uint8_t n = 0;
    // The terminator and a failed read look the same to the caller, and no code is set for the
    // failure here.
    if (!ReadByte(d, n) || n == 0) return 0;
    if (!d.src->ReadExact(d.ext, n)) return 0;
    return n;
}

void SkipSubBlocks(GifDecoder& d)
{
    while (ReadSubBlock(d)) {
    }
}

void ReadExtension(GifDecoder& d, uint8_t label)
{
    if (label == 0xF9) {
        const uint32_t n = ReadSubBlock(d);
        // Zero means that the terminator has already been consumed. Going on to SkipSubBlocks
        // would take the first byte of the next block for a length and lose step with the file.
        if (n == 0) return;
        if (n >= 4) {
            // With packed 0x09, disposal is (9 >> 2) & 7 = 2, userInput is 0 and transparency is
            // 1.
            const uint8_t packed = d.ext[0];
            d.delay = d.ext[1] + 256u * d.ext[2];
            d.disposal = (packed >> 2) & 7;
            d.userInput = (packed >> 1) & 1;
            d.transparency = packed & 1;
            d.transparentIndex = d.transparency ? d.ext[3] : 0;
        }
    } else if (label == 0xFF) {
        const uint32_t n = ReadSubBlock(d);
        if (n == 0) return;
        // The loop count sits in the sub-block after the name, in bytes 1 and 2, low byte first.
        // Other application extensions fall through to the skip at the end.
        if (n >= 11 && std::memcmp(d.ext, "NETSCAPE2.0", 11) == 0) {
            const uint32_t m = ReadSubBlock(d);
            if (m == 0) return;
            if (m >= 3) d.loopCount = d.ext[1] + 256u * d.ext[2];
        }
    }
    SkipSubBlocks(d);
}

// The values belong to the one image that follows them. Without this reset after each frame, a
// frame lacking its own control block would inherit the delay and transparency of the frame
// before.
void ClearGraphicControl(GifDecoder& d)
{
    d.transparentIndex = d.transparency = d.delay = 0;
    d.userInput = d.disposal = 0;
}

// Reads blocks up to the next image descriptor; false at the trailer (stopAtTrailer) or a failed read (code 3).
enum class Block { Image, Trailer, Failed };
// On Image the introducer has been consumed and the nine descriptor bytes come next. Unknown bytes
// are stepped over one at a time. With stopAtTrailer false that includes 0x3B, so a file without
// an image ends in Failed when the stream runs out.
Block NextImage(GifDecoder& d, bool stopAtTrailer)
{
    for (;;) {
        uint8_t b = 0;
        if (!ReadByte(d, b)) {
            d.code = kRgReadFailure;
            return Block::Failed;
        }
        if (b == 0x21) {
            uint8_t label = 0;
            if (!ReadByte(d, label)) {
                d.code = kRgReadFailure;
                return Block::Failed;
            }
            ReadExtension(d, label);
        } else if (b == 0x2C) {
            return Block::Image;
        } else if (b == 0x3B && stopAtTrailer) {
            return Block::Trailer;
        }
    }
}

// ---- Code reader and LZW ----

int32_t GetCode(GifDecoder& d, int32_t n)
{
    // A code may span sub-blocks, so a refill carries the last two bytes to the front of bits and
    // appends the next sub-block behind them. The loop repeats because a sub-block may be as short
    // as one byte.
    while (d.curBit + n >= d.lastBit) {
        // Minus one means that the data ended with some bits unread; 0 means that none are left,
        // which Exhausted tells apart from a genuine code 0.
        if (d.done) return d.curBit >= d.lastBit ? 0 : -1;
        if (d.lastByte > 1) {
            d.bits[0] = d.bits[d.lastByte - 2];
            d.bits[1] = d.bits[d.lastByte - 1];
        }
        uint8_t len = 0;
        if (!ReadByte(d, len) || len == 0 || !d.src->ReadExact(d.bits + 2, len)) {
            d.done = true;
            len = 0;
        }
        // Moves the position along with the carried bytes. With lastBit 2056 and curBit 2050, six
        // bits are unread, and 2050 + 16 - 2056 = 10 finds them at bits 10 to 15. On an image's
        // first call both are 0, so reading starts at bit 16, past the carry slots.
        d.curBit += 16 - d.lastBit;
        d.lastByte = len + 2;
        d.lastBit = d.lastByte * 8;
        // Nothing more to read: a final partial code cannot be completed.
        if (d.done && d.curBit + n > d.lastBit) return d.curBit >= d.lastBit ? 0 : -1;
    }
    // Codes are packed from the lowest bit of each byte upwards: 0x44 holds the 3-bit code 4, then
    // the 3-bit code 0.
    int32_t value = 0;
    for (int32_t i = 0; i < n; ++i, ++d.curBit)
        if (d.bits[d.curBit >> 3] & (1 << (d.curBit & 7))) value |= 1 << i;
    return value;
}

// The code reader has run dry (it answers 0 from here on).
bool Exhausted(const GifDecoder& d) { return d.done && d.curBit >= d.lastBit; }

// For m = 8 the codes start 9 bits wide, 256 clears and 257 ends. maxCode is the next free entry,
// here 258, and maxCodeSize, here 512, is the value of maxCode at which codes grow by a bit.
void LzwInit(GifDecoder& d, int32_t m)
{
    d.minCodeSize = m;
    d.codeSize = m + 1;
    d.clearCode = 1 << m;
    d.endCode = d.clearCode + 1;
    d.maxCode = d.clearCode + 2;
    d.maxCodeSize = 2 * d.clearCode;
    d.curBit = d.lastBit = d.lastByte = 0;
    d.done = false;
    d.fresh = true;
    d.afterClear = false;
    std::fill(d.prefix.begin(), d.prefix.end(), uint16_t(0));
    std::fill(d.suffix.begin(), d.suffix.end(), uint8_t(0));
    for (int32_t i = 0; i < d.clearCode && i < int32_t(kMaxTable); ++i) d.suffix[i] = uint8_t(i);
    d.stackFill = 0;
}

bool Push(GifDecoder& d, uint8_t v)
{
    // The bound equals the size of stack. It also ends a walk through looping prefix links, since
    // each step of that walk pushes a byte.
    if (d.stackFill >= 4097) return false;
    d.stack[d.stackFill++] = v;
    return true;
}

int32_t LzwReadByte(GifDecoder& d)
{
    // The first code has no predecessor, so it adds no table entry and must be a plain pixel
    // value.
    if (d.fresh) {
        d.fresh = false;
        int32_t code;
        do {
            code = GetCode(d, d.codeSize);
            if (code < 0) return kLzwError;
        } while (code == d.clearCode);
        if (code == d.endCode) return kLzwEnd;
        if (code > d.clearCode) return kLzwError;  // no table entry exists yet
        d.firstCode = d.oldCode = code;
        return code;
    }
    // A code stands for a string of pixels that is pushed last pixel first; later calls pop the
    // rest here before another code is read.
    if (d.stackFill) return d.stack[--d.stackFill];
    for (;;) {
        if (Exhausted(d)) return kLzwError;  // the rest of the image stays 0
        int32_t code = GetCode(d, d.codeSize);
        if (code < 0) return code;
        if (code == d.clearCode) {
            d.codeSize = d.minCodeSize + 1;
            d.maxCode = d.clearCode + 2;
            d.maxCodeSize = 2 * d.clearCode;
            d.afterClear = true;
            continue;
        }
        if (code == d.endCode) return kLzwEnd;
        if (d.afterClear) {
            d.afterClear = false;
            if (code >= int32_t(kMaxTable)) return kLzwError;
            d.firstCode = d.oldCode = code;
            return d.suffix[code];
        }
        const int32_t incode = code;
        // The code may name the very entry that this step is about to create. Its string is the
        // previous string plus that string's first pixel, so firstCode goes in first and comes out
        // last. With m = 2, code 1 followed by code 6, the next free entry, yields 1 and then 1,
        // 1.
        if (code >= d.maxCode) {
            if (!Push(d, uint8_t(d.firstCode))) return kLzwError;
            code = d.oldCode;
        }
        while (code >= d.clearCode) {
            if (code >= int32_t(kMaxTable) || d.prefix[code] == code) return kLzwError;
            if (!Push(d, d.suffix[code])) return kLzwError;
            code = d.prefix[code];
        }
        d.firstCode = d.suffix[code];
        if (!Push(d, uint8_t(d.firstCode))) return kLzwError;
        if (d.maxCode < int32_t(kMaxTable)) {
            d.prefix[d.maxCode] = uint16_t(d.oldCode);
            d.suffix[d.maxCode] = uint8_t(d.firstCode);
            ++d.maxCode;
            // For m = 8, storing entry 511 makes maxCode 512, so the next code is read with 10
            // bits. Growth ends at a maxCodeSize of 4096, which is 12 bits.
            if (d.maxCode >= d.maxCodeSize && d.maxCodeSize < int32_t(kMaxTable)) {
                ++d.codeSize;
                d.maxCodeSize *= 2;
            }
        }
        d.oldCode = incode;
        return d.stack[--d.stackFill];
    }
}

// Decodes one image into rows of stride bytes. tableCount: entries of the
// colour table in use (0: no table, nothing to check against).
bool DecodeImage(GifDecoder& d, uint8_t* buffer, uint32_t width, uint32_t height, uint64_t stride,
                 uint32_t tableCount, bool interlaced, bool bottomUp)
{
    // A result of true does not mean a complete image. Data that stop after the first pixel leave
    // the rest of the buffer untouched, and an index outside the colour table sets d.code while
    // decoding goes on.
    if (!d.TablesOk()) return d.code = kRgOutOfMemory, false;
    uint8_t m = 0;
    if (!ReadByte(d, m)) return d.code = kRgReadFailure, false;
    // Minimum code sizes outside 1..12 cannot describe a stream the tables hold.
    if (m < 1 || m > 12) return d.code = kRgGifFormat, false;
    LzwInit(d, m);
    int32_t v = LzwReadByte(d);
    if (v < 0) return d.code = kRgReadFailure, false;
    static const uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    uint32_t x = 0, y = 0, pass = 0, rowsDone = 0;
    for (;;) {
        const uint32_t row = bottomUp ? height - 1 - y : y;
        buffer[stride * row + x] = uint8_t(v);
        if (tableCount && uint32_t(v) >= tableCount) d.code = kRgGifFormat;
        if (++x == width) {
            x = 0;
            ++rowsDone;
            if (!interlaced) {
                ++y;
            } else {
                y += kStep[pass];
                // A loop, because a low image can skip whole passes. With height 3, row 0 is
                // followed by 8 and 4, both too large, then by 2; 6 is too large again, and the
                // last pass gives row 1.
                while (y >= height && pass < 3) {
                    ++pass;
                    y = kStart[pass];
                }
            }
            uint32_t progressCode = 0;
            if (!ReportProgress(progressCode, rowsDone, height)) return d.code = kRgCancelled, false;
            if (rowsDone >= height || y >= height) break;
        }
        v = LzwReadByte(d);
        if (v < 0) break;
    }
    // The image's remaining sub-blocks (the end code, padding) are skipped as
    // blocks: read byte by byte their contents could pass for introducers.
    if (!d.done) SkipSubBlocks(d);
    // When done is set, the code reader has already consumed the terminator or failed, so the skip
    // above is left out; it would eat into the block that follows.
    return true;
}

// Writes 256 entries whatever the table's size, so palette needs room for that many. With
// reservedAlpha, reserved carries opacity: 0 for the transparent index, 255 for the others.
void PlanesToPalette(const uint8_t planes[3][256], RGBQuad* palette, uint32_t transparent, bool hasTransparent,
                     bool reservedAlpha)
{
    for (uint32_t i = 0; i < 256; ++i) {
        palette[i].red = planes[0][i];
        palette[i].green = planes[1][i];
        palette[i].blue = planes[2][i];
        palette[i].reserved = reservedAlpha ? uint8_t(hasTransparent && i == transparent ? 0 : 255) : 0;
    }
}

struct Descriptor {
    uint32_t left, top, width, height, packed;
};

// Must directly follow a NextImage that returned Image. In packed, 0x80 announces a local table
// and 0x40 interlaced rows.
bool ReadDescriptor(GifDecoder& d, Descriptor& desc)
{
    uint8_t b[9];
    if (!fmt::ReadOrFail(*d.src, b, 9, d.code, kRgReadFailure)) return false;
    desc = {Le16(b), Le16(b + 2), Le16(b + 4), Le16(b + 6), b[8]};
    return true;
}

}  // namespace

bool GetGIFDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                    uint32_t* background, uint32_t* transparentIndex, RGBQuad* palette, uint32_t* interlaced,
                    uint32_t flags)
{
    if (!width || !height || !bitDepth || !background || !interlaced || !transparentIndex)
        return code = kRgBadParameter, false;
    *width = *height = *bitDepth = *background = *interlaced = 0;
    *transparentIndex = 0xFFFFFFFFu;
    GifDecoder d;
    d.src = source;
    const bool ok = [&] {
        if (!ReadHeader(d, kRgReadFailure, kRgGifFormat, false)) return false;
        if (NextImage(d, false) != Block::Image) return false;
        Descriptor desc{};
        if (!ReadDescriptor(d, desc)) return false;
        bool anyTable = d.hasGlobal;
        if (desc.packed & 0x80) {
            // The local table is read over the global one, so if it is shorter the entries above
            // its count still show global colours.
            if (!ReadColourTable(d, d.planes, 2u << (desc.packed & 7))) return false;
            anyTable = true;
        }
        if (palette) {
            std::memset(palette, 0, 256 * sizeof(RGBQuad));
            if (anyTable) PlanesToPalette(d.planes, palette, d.transparentIndex, d.transparency != 0, true);
        }
        *width = (flags & 1) ? d.screenWidth : desc.width;
        *height = (flags & 1) ? d.screenHeight : desc.height;
        *bitDepth = (d.screenPacked & 7) + 1;
        *background = d.background;
        *interlaced = (desc.packed >> 6) & 1;
        if (d.transparency) *transparentIndex = d.transparentIndex;
        return true;
    }();
    code = d.code;
    return ok;
}

void* ReadGIFImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* transparentIndex,
                  RGBQuad* palette, uint32_t flags)
{
    const bool dib = (flags & 2) != 0;
    if (!width || !height || (!dib && !palette)) return code = kRgBadParameter, nullptr;
    GifDecoder d;
    d.src = source;
    fmt::ResultBlock out;
    void* result = [&]() -> void* {
        if (!ReadHeader(d, kRgGifFormat, kRgGifFormat, true)) return nullptr;
        if ((flags & 2) && (flags & 8)) return d.code = kRgBadParameter, nullptr;
        if (NextImage(d, false) != Block::Image) return nullptr;
        Descriptor desc{};
        if (!ReadDescriptor(d, desc)) return nullptr;
        if (desc.width == 0 || desc.height == 0) return d.code = kRgGifFormat, nullptr;
        uint64_t stride = desc.width;
        if (dib || (flags & 8)) stride = fmt::PaddedRow(desc.width, 8);
        if (!out.Allocate(d.code, desc.width, desc.height, stride, dib, 8, 256)) return nullptr;
        uint8_t local[3][256] = {};
        const bool hasLocal = (desc.packed & 0x80) != 0;
        uint32_t count = d.hasGlobal ? d.globalCount : 0;
        if (hasLocal) {
            count = 2u << (desc.packed & 7);
            if (!ReadColourTable(d, local, count)) {
                out.Free();
                return nullptr;
            }
        }
        // A failed decode does not discard the block: it is returned with its size and palette
        // filled in and a non-zero code, so a caller must test code even when the pointer is not
        // null.
        if (!DecodeImage(d, out.Pixels(), desc.width, desc.height, stride, count, (desc.packed & 0x40) != 0, dib) &&
            !d.code)
            d.code = kRgGifFormat;
        *width = desc.width;
        *height = desc.height;
        if (transparentIndex) *transparentIndex = d.transparency ? d.transparentIndex : 0xFFFFFFFFu;
        RGBQuad* pal = dib ? out.ColourTable() : palette;
        PlanesToPalette((hasLocal || !d.hasGlobal) ? local : d.planes, pal, d.transparentIndex, d.transparency != 0,
                        true);
        return out.Release();
    }();
    code = d.code;
    return result;
}

// On failure the frames read so far stay in set, while the frame count, screen fields and global
// palette are filled in only once the trailer is found. A file that ends without a trailer fails.
bool ReadMultiFrameGIFImpl(GifDecoder& d, CRGIO* source, GifFrameSet& set)
{
    set.Clear();
    d.src = source;
    if (!ReadHeader(d, kRgGifFormat, kRgGifVersion, true)) return false;
    ClearGraphicControl(d);
    d.loopCount = 0;
    uint8_t local[3][256] = {};
    for (;;) {
        const Block b = NextImage(d, true);
        if (b == Block::Failed) return false;
        if (b == Block::Trailer) break;
        Descriptor desc{};
        if (!ReadDescriptor(d, desc)) return false;
        if (desc.width == 0 || desc.height == 0) return d.code = kRgGifFormat, false;
        const uint64_t size = uint64_t(desc.width) * desc.height;
        if (size >= 0x7FFDEFFFull) return d.code = kRgOutOfMemory, false;
        // Zeroed memory matters: pixels that a short stream never reaches stay at index 0. Until
        // the push_back below succeeds, this function owns the block and each early return must
        // free it.
        auto* pixels = static_cast<uint8_t*>(plat::GlobalAllocZeroed(size));
        if (!pixels) return d.code = kRgOutOfMemory, false;
        GifFrame frame;
        const bool hasLocal = (desc.packed & 0x80) != 0;
        uint32_t count = d.hasGlobal ? d.globalCount : 0;
        if (hasLocal) {
            // A longer table from an earlier frame would otherwise leave its colours above the new
            // count.
            std::memset(local, 0, sizeof local);
            count = 2u << (desc.packed & 7);
            if (!ReadColourTable(d, local, count)) {
                plat::GlobalFreeBlock(pixels);
                return d.code = kRgGifFormat, false;
            }
        }
        // A local table belongs to its own image only: every other image is drawn with the global table.
        if (!DecodeImage(d, pixels, desc.width, desc.height, desc.width, count, (desc.packed & 0x40) != 0, false)) {
            plat::GlobalFreeBlock(pixels);
            if (!d.code) d.code = kRgGifFormat;
            return false;
        }
        PlanesToPalette(hasLocal ? local : d.planes, frame.palette, 0, false, false);
        frame.localPalette = hasLocal ? 1 : 0;
        frame.frameIndex = uint32_t(set.frames.size());
        frame.one = 1;
        frame.pixels = pixels;
        frame.width = desc.width;
        frame.height = desc.height;
        frame.left = desc.left;
        frame.top = desc.top;
        frame.delay = d.delay;
        frame.disposal = d.disposal;
        frame.userInput = d.userInput;
        frame.transparentIndex = d.transparency ? d.transparentIndex : 0xFFFFFFFFu;
        frame.interlaced = (desc.packed >> 6) & 1;
        try {
            set.frames.push_back(frame);
        } catch (...) {
            plat::GlobalFreeBlock(pixels);
            return d.code = kRgOutOfMemory, false;
        }
        ClearGraphicControl(d);
    }
    set.frameCount = uint32_t(set.frames.size());
    set.screenWidth = d.screenWidth;
    set.screenHeight = d.screenHeight;
    set.loopCount = d.loopCount;
    set.backgroundIndex = d.background;
    PlanesToPalette(d.planes, set.globalPalette, 0, false, false);
    return true;
}

}  // namespace Rastergem
