// BMP reading: header and palette queries, whole images (1-bit, indices, RGB,
// RGBA, packed DIB) and the row reader. Header fields are checked before
// anything is allocated; sizes are reckoned in 64 bits. RLE streams are
// decoded by the core's DIB decoder.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core/buffers.h"
#include "core/dib.h"
#include "core/handles.h"
#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/bmp/bmp_codec.h"

namespace Rastergem {

// Turns BMP files into pixel buffers, whole or row by row, and answers size and palette queries.
// The queries, ReadBMPImpl and InitReadBMPLinesImpl share Probe, which leaves the source just
// behind the header. Pixel reading then takes the masks if there are any, Extents, ReadTable and
// ApplyDataOffset in that order, because each read goes on from where the last one stopped.
// ReadBMPImpl converts or decodes into a buffer for the caller, or has ReadAsDib build a packed
// DIB. InitReadBMPLinesImpl keeps the same facts in this reader, and ReadNextBMPLineImpl counts
// rowsLeft down as it consumes file rows.
struct BmpLineReader {
    RGBQuad table[256] = {};
    uint32_t bitCount = 0;
    // Set when the caller gave a palette: rows of files with a colour table then come out as 8-bit
    // indices instead of RGB.
    bool indices = false;
    CRGIO* source = nullptr;
    // fileRowBytes includes the row's padding. rowsLeft serves as the row index too, once it has
    // been decremented.
    uint32_t width = 0, height = 0, fileRowBytes = 0, rowsLeft = 0;
    uint32_t masks[3] = {};
    bool hasMasks = false;
};

namespace {

constexpr uint32_t kFileHeaderSize = 14, kCoreHeaderSize = 12;

// The one read of this reader: a short read records 3.
bool Get(uint32_t& code, CRGIO* s, void* p, uint32_t n)
{
    if (s->ReadExact(p, n)) return true;
    code = kRgReadFailure;
    return false;
}

uint32_t LE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t LE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Filled in two stages: Probe sets offBits, core and h, and Extents derives the checked sizes,
// which stay zero until then. The dimension and palette queries stop after the first stage.
struct BmpFile {
    uint32_t offBits = 0;
    bool core = false;
    DibHeader h{};          // a core header is given in this form (size stays 12)
    uint32_t width = 0;     // checked: at least 1
    uint32_t height = 0;    // |biHeight|
    bool topDown = false;
    uint64_t fileRowBytes = 0;
};

// Signature, file header and the info or core header (step 1 of every reader).
bool Probe(uint32_t& code, CRGIO* s, BmpFile& f)
{
    uint8_t fh[kFileHeaderSize], sz[4];
    if (!Get(code, s, fh, sizeof fh)) return false;
    if (fh[0] != 'B' || fh[1] != 'M') {
        code = kRgNotBmp;
        return false;
    }
    f.offBits = LE32(fh + 10);
    // The size field is read on its own because it decides how much follows: 36 more bytes for an
    // info header, 8 for a core header. A source that began at 0 then stands at 54 or 26.
    if (!Get(code, s, sz, 4)) return false;
    const uint32_t size = LE32(sz);
    if (size != kDibHeaderSize && size != kCoreHeaderSize) {
        code = kRgNotBmp;
        return false;
    }
    uint8_t hd[kDibHeaderSize];
    std::memcpy(hd, sz, 4);
    if (!Get(code, s, hd + 4, size - 4)) return false;
    // Core fields are unsigned 16-bit values, so width and height cannot turn negative; the fields
    // a core header lacks stay zero.
    if (size == kCoreHeaderSize) {
        f.core = true;
        f.h.biSize = kCoreHeaderSize;
        f.h.biWidth = LE16(hd + 4);
        f.h.biHeight = LE16(hd + 6);
        f.h.biPlanes = LE16(hd + 8);
        f.h.biBitCount = LE16(hd + 10);
    } else {
        std::memcpy(&f.h, hd, sizeof f.h);
    }
    return true;
}

// Width, height and row size for pixel reading; an unusable size records 6.
bool Extents(uint32_t& code, BmpFile& f)
{
    // Widened before it is negated, since the magnitude of -2147483648 does not fit in 32 signed
    // bits.
    const int64_t h = f.h.biHeight;
    if (f.h.biWidth < 1 || h == 0 || f.h.biBitCount == 0 || f.h.biBitCount > 32) {
        code = kRgNotBmp;
        return false;
    }
    f.width = uint32_t(f.h.biWidth);
    f.height = uint32_t(h < 0 ? -h : h);
    f.topDown = h < 0 && !f.core;
    f.fileRowBytes = DibStride(f.width, f.h.biBitCount);
    // Keeps the row size within 31 bits, so the later casts to uint32_t lose nothing.
    if (f.fileRowBytes > 0x7FFFFFFFull) {
        code = kRgOutOfMemory;
        return false;
    }
    return true;
}

bool HasTable(uint32_t bitCount) { return bitCount == 1 || bitCount == 4 || bitCount == 8; }

// An 8-bit info header with biClrUsed 16 gives 16 entries, one with 0 gives 1 << 8 = 256, and one
// with 5000 is cut to 256, the size of the tables that ReadTable fills.
uint32_t TableEntries(const BmpFile& f)
{
    if (!HasTable(f.h.biBitCount)) return 0;
    const uint32_t full = 1u << f.h.biBitCount;
    if (f.core || f.h.biClrUsed == 0) return full;
    return std::min<uint32_t>(uint32_t(f.h.biClrUsed), 256);
}

// Reads the colour table (4-byte entries, or 3-byte ones after a core header).
bool ReadTable(uint32_t& code, CRGIO* s, const BmpFile& f, RGBQuad* table, uint32_t entries)
{
    if (!entries) return true;
    if (!f.core) return Get(code, s, table, entries * 4);
    // Holds 256 triples, so entries must not exceed 256. The reserved byte, which core tables
    // lack, becomes 0.
    uint8_t raw[256 * 3];
    if (!Get(code, s, raw, entries * 3)) return false;
    for (uint32_t i = 0; i < entries; ++i) table[i] = {raw[i * 3], raw[i * 3 + 1], raw[i * 3 + 2], 0};
    return true;
}

// Where the pixels start (info headers only; core files go on after their table).
bool ApplyDataOffset(uint32_t& code, CRGIO* s, const BmpFile& f, uint32_t entries)
{
    if (f.core || f.offBits == 0) return true;
    // With 256 entries this is 54 + 1024 = 1078. An offset of 1038 falls short by exactly 40 and
    // is taken as a miscount, so reading goes on from the current position. Other offsets are
    // followed by seeking, even those that point back into bytes already read.
    const int64_t consumed = 54 + 4 * int64_t(entries);
    if (consumed - int64_t(f.offBits) == int64_t(kDibHeaderSize)) {
        DebugBreakHook(2, "BMP read: assuming bfOffBits includes sizeof(BITMAPINFOHEADER)\n");
        return true;
    }
    if (int64_t(f.offBits) < consumed)
        DebugBreakHook(2, "BMP read: bfOffBits is less than the number of bytes already read!!!\n");
    if (f.offBits > 0x7FFFFFFFu || !s->Seek(int32_t(f.offBits), 0)) {
        code = kRgReadFailure;
        return false;
    }
    return true;
}

// A row of 10 pixels takes 2 bytes at depth 1 and 30 at depth 24; with kBmpReadPadded these become
// 4 and 32.
uint64_t OutRowBytes(uint32_t depth, uint32_t width, uint32_t flags)
{
    uint64_t r = depth == 1 ? (uint64_t(width) + 7) / 8 : uint64_t(width) * (depth / 8);
    if (flags & kBmpReadPadded) r = (r + 3) & ~uint64_t(3);
    return r;
}

// The RLE stream from the current position to the end of the source, decoded.
void DecodeRle(uint32_t& code, CRGIO* s, const BmpFile& f, const RGBQuad* table, uint32_t entries, uint32_t depth,
               uint8_t* out, uint64_t stride)
{
    uint32_t pos = 0, size = 0;
    // An empty remainder counts as a read failure; the test also keeps size - pos from wrapping.
    if (!s->GetPos(pos) || !s->GetSize(size) || size <= pos) {
        code = kRgReadFailure;
        return;
    }
    std::vector<uint8_t> stream, packed;
    // The decoder is given no stride. Five pixels at depth 24 take 15 bytes while a padded stride
    // is 16, so such a picture is decoded into packed and copied row by row. When the two agree it
    // is decoded straight into out.
    const uint64_t packedRow = uint64_t(f.width) * (depth / 8);
    try {
        stream.resize(size - pos);
        if (packedRow != stride) packed.resize(size_t(packedRow * f.height));
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return;
    }
    const uint32_t got = s->Read(stream.data(), uint32_t(stream.size()));
    DibHeader h = f.h;
    h.biHeight = int32_t(f.height);
    h.biSizeImage = 0;
    bool complete = false;
    uint8_t* target = packed.empty() ? out : packed.data();
    if (!DecodeDIBRLE(code, stream.data(), got, depth, &h, table, entries, target, &complete)) return;
    if (!packed.empty())
        for (uint32_t y = 0; y < f.height; ++y)
            std::memcpy(out + y * stride, target + y * packedRow, size_t(packedRow));
    // The pixels decoded so far stay in out, but the failure is still recorded.
    if (!complete) code = kRgReadFailure;
}

// Packed DIB of the file (flag 2).
void* ReadAsDib(uint32_t& code, CRGIO* s, BmpFile& f)
{
    uint32_t sourceSize = 0;
    s->GetSize(sourceSize);
    if (!Extents(code, f)) return nullptr;
    CRGOutBufAllocator out;
    if (!f.core) {
        const uint32_t bc = f.h.biBitCount;
        uint64_t tableBytes = 0;
        if (HasTable(bc)) tableBytes = f.h.biClrUsed ? 4ull * f.h.biClrUsed : 4ull << bc;
        else if ((bc == 16 || bc == 32 || bc == 15) && f.h.biCompression == kBiBitfields) tableBytes = 12;
        // Caps the table at 256 entries, in step with the limit put on biClrUsed below. The two
        // must agree, or a user of the DIB would look for the pixels in the wrong place.
        if (tableBytes > 1024) tableBytes = 1024;
        const uint64_t pixels = f.fileRowBytes * f.height;
        const uint64_t fromFile = sourceSize > 40 ? sourceSize - 40 : 0;
        // For 100 x 50 pixels at 24 bits in a file of 15054 bytes, the file suggests 15014 and the
        // header 40 + 15000 = 15040, so 15040 is taken. A longer file makes the block longer.
        const uint64_t size = std::max<uint64_t>(fromFile, kDibHeaderSize + tableBytes + pixels);
        if (!out.Alloc(size)) {
            code = kRgOutOfMemory;
            return nullptr;
        }
        auto* block = static_cast<uint8_t*>(out.GetBuffer());
        // Zeroed because the count of the last read below is not checked: pixels that a truncated
        // file lacks stay 0.
        std::memset(block, 0, size_t(size));
        DibHeader h = f.h;
        if (h.biClrUsed > 256) h.biClrUsed = 256;
        if (h.biSizeImage == 0) h.biSizeImage = uint32_t(std::min<uint64_t>(pixels, 0xFFFFFFFFu));
        std::memcpy(block, &h, sizeof h);
        if (s->Read(block + kDibHeaderSize, uint32_t(tableBytes)) != tableBytes) {
            out.Free();
            code = kRgReadFailure;
            return nullptr;
        }
        const uint64_t consumed = 54 + tableBytes;
        // Offsets 0, 14 and 54 and the exact end of the table all mean reading on from here.
        // Otherwise a gap ahead is skipped from the current position (offset 1082 after 1078 bytes
        // moves 4 on), and an offset behind it is sought from the origin.
        if (f.offBits != 14 && f.offBits != 54 && f.offBits != consumed && f.offBits != 0) {
            const int64_t gap = int64_t(f.offBits) - int64_t(consumed);
            if (f.offBits > 0x7FFFFFFFu || !s->Seek(gap > 0 ? int32_t(gap) : int32_t(f.offBits), gap > 0 ? 1 : 0)) {
                out.Free();
                code = kRgNotBmp;
                return nullptr;
            }
        }
        const uint64_t rest = size - kDibHeaderSize - tableBytes;
        s->Read(block + kDibHeaderSize + tableBytes, uint32_t(std::min<uint64_t>(rest, 0xFFFFFFFFu)));
        out.Detach();
        return block;
    }
    // Core header: a 40-byte header, 4-byte table entries, the rows.
    const uint32_t bc = f.h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24) {
        code = kRgNotBmp;
        return nullptr;
    }
    // A core header carries no colour count, so the table is always full: 2, 16 or 256 entries, or
    // none at 24 bits. Each entry grows from 3 bytes to 4 in the block.
    const uint32_t entries = HasTable(bc) ? 1u << bc : 0;
    RGBQuad table[256] = {};
    if (!ReadTable(code, s, f, table, entries)) return nullptr;
    const uint64_t size = kDibHeaderSize + 4ull * entries + f.fileRowBytes * f.height;
    if (!out.Alloc(size)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(out.GetBuffer());
    DibHeader h{};
    h.biSize = kDibHeaderSize;
    h.biWidth = int32_t(f.width);
    h.biHeight = int32_t(f.height);
    h.biPlanes = 1;
    h.biBitCount = uint16_t(bc);
    h.biSizeImage = uint32_t(f.fileRowBytes * f.height);
    h.biClrUsed = h.biClrImportant = entries;
    std::memcpy(block, &h, sizeof h);
    std::memcpy(block + kDibHeaderSize, table, 4ull * entries);
    uint8_t* rows = block + kDibHeaderSize + 4ull * entries;
    // Unlike the info header branch, a short row here gives up the whole block.
    for (uint32_t y = 0; y < f.height; ++y)
        if (!Get(code, s, rows + y * f.fileRowBytes, uint32_t(f.fileRowBytes))) {
            out.Free();
            return nullptr;
        }
    out.Detach();
    return block;
}

}  // namespace

// Passes the header values on without going through Extents, so a zero or negative height is not
// refused: -100 arrives as 4294967196. For a core file the resolution is left as the caller had
// it.
bool GetBMPDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                    ResolutionInfo* resolution)
{
    BmpFile f;
    if (!Probe(code, source, f)) return false;
    *width = uint32_t(f.h.biWidth);
    *height = uint32_t(f.h.biHeight);
    *bitDepth = f.h.biBitCount;
    if (resolution && !f.core)
        *resolution = ResolutionInfo{double(f.h.biXPelsPerMeter), double(f.h.biYPelsPerMeter), 2};
    return true;
}

bool GetBMPPaletteImpl(uint32_t& code, CRGIO* source, uint32_t* count, RGBQuad* palette)
{
    BmpFile f;
    if (!Probe(code, source, f)) return false;
    if (!HasTable(f.h.biBitCount)) {
        *count = 0;
        code = kRgNoPalette;
        return false;
    }
    if (!palette) {
        code = kRgBadParameter;
        return false;
    }
    const uint32_t n = TableEntries(f);
    // Read into a local table first, so a failed read leaves the caller's palette as it was. Only
    // the first n entries are written after that.
    RGBQuad table[256] = {};
    if (!ReadTable(code, source, f, table, n)) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (f.core) palette[i] = {table[i].blue, table[i].green, table[i].red, palette[i].reserved};
        else palette[i] = table[i];
    }
    *count = n;
    return true;
}

// Returns a buffer for the caller to own, or null when the set-up fails. Once decoding has begun,
// a failure or a stop by ReportProgress still returns the buffer with what was done so far, so a
// caller must look at the code as well as at the pointer.
void* ReadBMPImpl(uint32_t& code, CRGIO* s, uint32_t* width, uint32_t* height, uint32_t depth, RGBQuad* palette,
                  uint32_t flags)
{
    if (!width || !height) {
        code = kRgBadParameter;
        return nullptr;
    }
    BmpFile f;
    if (!Probe(code, s, f)) return nullptr;
    if (flags & kBmpReadDib) {
        void* dib = ReadAsDib(code, s, f);
        if (dib) {
            *width = f.width;
            *height = f.height;
        }
        return dib;
    }
    const uint32_t bc = f.h.biBitCount;
    const uint32_t comp = f.core ? uint32_t(kBiRgb) : uint32_t(f.h.biCompression);
    const bool rle = (comp == kBiRle4 && bc == 4) || (comp == kBiRle8 && bc == 8);
    uint32_t masks[3] = {};
    bool hasMasks = false;
    RGBQuad own[256] = {};
    RGBQuad* table = own;
    if (depth == 1 || depth == 8) {
        if (!palette) {
            code = kRgBadParameter;
            return nullptr;
        }
        // The file's indices must fit the output depth: a 4-bit file can be read at depth 8, where
        // each index is widened to a byte, but not at depth 1.
        if (bc >= 9 || bc > depth) {
            code = kRgNoPalette;
            return nullptr;
        }
        if (comp != kBiRgb && !rle) {
            code = kRgNotBmp;
            return nullptr;
        }
        table = palette;
        if (f.h.biWidth == 0) {
            code = kRgOutOfMemory;
            return nullptr;
        }
    } else if (depth == 24 || depth == 32) {
        if (f.h.biWidth < 1) {
            code = kRgNotBmp;
            return nullptr;
        }
        // The three masks sit directly behind the header, so they are read before the table and
        // before any seek to the pixels.
        if (comp == kBiBitfields && !f.core) {
            uint8_t m[12];
            if (!Get(code, s, m, 12)) return nullptr;
            for (int i = 0; i < 3; ++i) masks[i] = LE32(m + 4 * i);
            hasMasks = true;
        } else if (comp != kBiRgb && !rle) {
            code = kRgNotBmp;
            return nullptr;
        }
        if (bc != 1 && bc != 4 && bc != 8 && bc != 16 && bc != 24 && bc != 32) {
            code = kRgNotBmp;
            return nullptr;
        }
    } else {
        code = kRgBadParameter;
        return nullptr;
    }
    if (!Extents(code, f)) return nullptr;
    const uint32_t entries = TableEntries(f);
    if (!ReadTable(code, s, f, table, entries)) return nullptr;
    // Fills the palette up to 256 with entry 0, so an index beyond the file's table, such as 20
    // with 16 entries, still finds a colour. The caller's palette therefore needs room for 256
    // entries.
    if (table == palette)
        for (uint32_t i = entries; i < 256; ++i) palette[i] = palette[0];
    if (!ApplyDataOffset(code, s, f, entries)) return nullptr;
    const uint64_t stride = OutRowBytes(depth, f.width, flags);
    CRGOutBufAllocator out;
    if (!out.Alloc(stride * f.height)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(out.GetBuffer());
    *width = f.width;
    *height = f.height;
    if (rle) {
        DecodeRle(code, s, f, table, entries, depth == 1 ? 8 : depth, base, stride);
        out.Detach();
        return base;
    }
    std::vector<uint8_t> row;
    try {
        row.resize(size_t(f.fileRowBytes));
    } catch (const std::bad_alloc&) {
        out.Free();
        code = kRgOutOfMemory;
        return nullptr;
    }
    for (uint32_t i = 0; i < f.height; ++i) {
        if (!ReportProgress(code, i, f.height)) break;
        // The bottom row comes first unless the height was negative: with 3 rows, the first one
        // read goes to row 2.
        const uint32_t y = f.topDown ? i : f.height - 1 - i;
        uint8_t* dst = base + y * stride;
        if (depth == 24 || depth == 32) {
            // A short read is accepted here if it brings at least one byte. Clearing the row first
            // makes the missing part 0 instead of leftovers from the row before.
            std::fill(row.begin(), row.end(), uint8_t(0));
            if (s->Read(row.data(), uint32_t(row.size())) == 0) {
                code = kRgReadFailure;
                break;
            }
            DIBBitsToRGB(row.data(), dst, f.width, bc, table, hasMasks ? masks : nullptr, depth == 32, 255,
                         (flags & kBmpReadPadded) != 0);
            continue;
        }
        if (!Get(code, s, row.data(), uint32_t(row.size()))) break;
        if (depth == 1) std::memcpy(dst, row.data(), (size_t(f.width) + 7) / 8);
        else ExpandDIBRowTo8Bit(row.data(), dst, f.width, bc);
    }
    out.Detach();
    return base;
}

BmpLineReader* InitReadBMPLinesImpl(uint32_t& code, CRGIO* s, uint32_t* width, uint32_t* height, RGBQuad* palette)
{
    BmpFile f;
    if (!Probe(code, s, f)) return nullptr;
    auto* r = new (std::nothrow) BmpLineReader();
    if (!r) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    const uint32_t bc = f.h.biBitCount;
    bool ok = true;
    if (!f.core) {
        if (f.h.biCompression == kBiBitfields) {
            uint8_t m[12];
            ok = Get(code, s, m, 12);
            for (int i = 0; ok && i < 3; ++i) r->masks[i] = LE32(m + 4 * i);
            r->hasMasks = ok;
        } else if (f.h.biCompression != kBiRgb) {
            // The row reader advances by a fixed fileRowBytes, which cannot work for RLE rows,
            // whose length varies.
            code = kRgUnsupportedCompression;
            ok = false;
        }
        if (ok && !HasTable(bc) && bc != 16 && bc != 24 && bc != 32) {
            code = kRgNotBmp;
            ok = false;
        }
    } else if (!HasTable(bc) && bc != 24) {
        code = kRgNotBmp;
        ok = false;
    }
    // Each step runs only while ok holds, so the first failure keeps its code and nothing more is
    // read. The source stays with the caller on that path, since only the reader is deleted.
    ok = ok && Extents(code, f);
    const uint32_t entries = ok ? TableEntries(f) : 0;
    ok = ok && ReadTable(code, s, f, r->table, entries) && ApplyDataOffset(code, s, f, entries);
    if (!ok) {
        delete r;
        return nullptr;
    }
    if (palette) std::memcpy(palette, r->table, 4ull * entries);
    r->bitCount = bc;
    r->indices = palette != nullptr;
    r->source = s;
    r->width = f.width;
    r->height = f.height;
    r->fileRowBytes = uint32_t(f.fileRowBytes);
    r->rowsLeft = f.height;
    if (width) *width = f.width;
    if (height) *height = f.height;
    return r;
}

bool ReadNextBMPLineImpl(uint32_t& code, BmpLineReader* r, uint8_t* row, uint32_t* rowIndex)
{
    if (!r || !row) {
        code = kRgBadParameter;
        return false;
    }
    if (r->rowsLeft == 0) {
        code = kRgNoMoreRows;
        return false;
    }
    std::vector<uint8_t> raw;
    try {
        raw.resize(r->fileRowBytes);
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
        return false;
    }
    // The source may have been closed since the last call, so it is checked each time before it is
    // used.
    if (!IsLiveValidManager(r->source)) {
        code = kRgInvalidManager;
        return false;
    }
    if (!Get(code, r->source, raw.data(), r->fileRowBytes)) return false;
    if (!r->indices)
        DIBBitsToRGB(raw.data(), row, r->width, r->bitCount, r->table, r->hasMasks ? r->masks : nullptr, false, 255,
                     false);
    else if (HasTable(r->bitCount))
        ExpandDIBRowTo8Bit(raw.data(), row, r->width, r->bitCount);
    // Reached only after a successful read. With 10 rows the first call reports index 9 and the
    // last one 0.
    --r->rowsLeft;
    if (rowIndex) *rowIndex = r->rowsLeft;
    return true;
}

void FreeBMPLineReader(BmpLineReader* r) { delete r; }

void DestroyReadBMPLinesImpl(BmpLineReader* r)
{
    if (!r) return;
    // A source the caller closed after all is not freed twice.
    if (r->source && IsLiveHandle(HandleKind::Manager, r->source)) {
        r->source->Close();
        delete r->source;
    }
    delete r;
}

}  // namespace Rastergem
