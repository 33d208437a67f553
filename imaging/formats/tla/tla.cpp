// TLA images: chunks, then strips of filtered rows deflated into one zlib
// stream each; with a password every chunk unit is enciphered by a freshly
// keyed Sapphire II, the strips by one keystream that runs through the file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <zlib.h>

#include "core/convert_rows.h"
#include "core/frame.h"
#include "core/handles.h"
#include "formats/common/format_io.h"
#include "formats/common/input_tags.h"
#include "formats/pax/ciphers.h"
#include "rastergem_formats.h"

using namespace Rastergem;
using fmt::Le16;
using fmt::Le32;
using fmt::PutLe16;
using fmt::PutLe32;

namespace {

// The codec's own codes; MapCode turns them into the library's.
enum TlaCode : uint32_t {
    // These numbers are internal. kTlaPastEnd has no case in MapCode and would come out as 0, so a
    // caller that can meet it must test for it first, as _rg6_ReadNextTLALine does.
    kTlaOk = 0,
    kTlaBadParameter = 1,
    kTlaMalformed = 3,
    kTlaRead = 4,
    kTlaWrite = 5,
    kTlaNoReader = 6,
    kTlaNoWriter = 7,
    kTlaInflate = 8,
    kTlaDeflate = 9,
    kTlaConversion = 10,
    kTlaVersion = 11,
    kTlaFilter = 12,
    kTlaRowCount = 13,
    kTlaMemory = 14,
    kTlaPastEnd = 15,
};

uint32_t MapCode(uint32_t c)
{
    switch (c) {
    case kTlaBadParameter: return kRgBadParameter;
    case 2: return 2;
    case kTlaMalformed:
    case kTlaVersion:
    case kTlaFilter: return kRgTlaMalformed;
    case kTlaRead: return kRgReadFailure;
    case kTlaWrite: return kRgWriteFailure;
    case kTlaNoReader: return kRgTlaReader;
    case kTlaNoWriter: return kRgTlaWriter;
    case kTlaInflate: return kRgInflate;
    case kTlaDeflate: return kRgDeflate;
    case kTlaConversion: return kRgOperationFailed;
    case kTlaRowCount: return kRgNoMoreRows;
    case kTlaMemory: return kRgOutOfMemory;
    default: return 0;
    }
}

// The numbers do not give the order in the file, which is version, image, palette, tag count, the
// tags, data, then one strip chunk per strip.
enum ChunkType : uint16_t { kVersion = 100, kImage = 101, kTagCount = 102, kData = 103, kPalette = 104, kTag = 105,
                            kStrip = 106 };

// The password's key: every unit starts from the keyed state (a copy), the strips share one.
struct TlaKey {
    bool present = false;
    uint8_t bytes[32] = {};
    // Enciphering advances a cipher's state, so this one is only ever copied. Using it directly
    // would shift the keystream for every later chunk.
    SapphireCipher keyed;
    void Set(const char* password)
    {
        // A null and an empty password mean the same: no key, and all chunks are handled as plain
        // bytes.
        present = password && *password;
        if (!present) return;
        SapphireHash(reinterpret_cast<const uint8_t*>(password), std::strlen(password), bytes, 32);
        keyed.SetKey(bytes, 32);
    }
};

// The predictor known from PNG: of left (a), above (b) and above-left (c), the one nearest to a +
// b - c. With a=10, b=20, c=12 the sum is 18, the distances are 8, 2 and 6, and b wins. Ties go to
// a, then b; Filter and Unfilter must share that order or rows decode wrongly.
int Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Each filter bit in turn over a strip of rows (8-bit wrap-around, distance one pixel).
void Filter(uint8_t* rows, uint32_t count, uint32_t rowBytes, uint32_t bpp, uint32_t filter, uint8_t* scratch)
{
    // Horizontal differences, taken right to left so that r[x - bpp] still holds its original
    // value. With one byte per pixel, 10 13 17 becomes 10 3 4. The first pixel of each row stays
    // as it is.
    if (filter & 1)
        for (uint32_t y = 0; y < count; ++y) {
            uint8_t* r = rows + uint64_t(y) * rowBytes;
            for (uint32_t x = rowBytes; x-- > bpp;) r[x] = uint8_t(r[x] - r[x - bpp]);
        }
    // Vertical differences, taken bottom to top because the row above must still be unfiltered by
    // this pass. Row 0 stays as it is, so a strip does not depend on the strip before it.
    if (filter & 2)
        for (uint32_t y = count; y-- > 1;) {
            uint8_t* r = rows + uint64_t(y) * rowBytes;
            const uint8_t* up = r - rowBytes;
            for (uint32_t x = 0; x < rowBytes; ++x) r[x] = uint8_t(r[x] - up[x]);
        }
    if (filter & 4) {
        // Each row's predictors are the rows as they were before this pass.
        uint8_t* prev = scratch;
        // The scratch buffer must hold two rows: this pass runs forwards and overwrites values
        // that are still needed as predictors, so the old contents of this row and the one above
        // are kept here.
        uint8_t* cur = scratch + rowBytes;
        if (count) std::memcpy(prev, rows, rowBytes);
        for (uint32_t y = 1; y < count; ++y) {
            uint8_t* r = rows + uint64_t(y) * rowBytes;
            std::memcpy(cur, r, rowBytes);
            for (uint32_t x = bpp; x < rowBytes; ++x) r[x] = uint8_t(cur[x] - Paeth(cur[x - bpp], prev[x], prev[x - bpp]));
            // The saved copy of this row becomes the row above for the next one, without a second
            // memcpy.
            std::swap(prev, cur);
        }
    }
}

// Undoes the passes of Filter in reverse order: 4, 2, then 1. Each pass runs forwards in place,
// because a byte's predictors must already be restored when it is reached: 10 3 4 turns back into
// 10, 10+3=13, 13+4=17.
void Unfilter(uint8_t* rows, uint32_t count, uint32_t rowBytes, uint32_t bpp, uint32_t filter)
{
    if (filter & 4)
        for (uint32_t y = 1; y < count; ++y) {
            uint8_t* r = rows + uint64_t(y) * rowBytes;
            const uint8_t* up = r - rowBytes;
            for (uint32_t x = bpp; x < rowBytes; ++x) r[x] = uint8_t(r[x] + Paeth(r[x - bpp], up[x], up[x - bpp]));
        }
    if (filter & 2)
        for (uint32_t y = 1; y < count; ++y) {
            uint8_t* r = rows + uint64_t(y) * rowBytes;
            const uint8_t* up = r - rowBytes;
            for (uint32_t x = 0; x < rowBytes; ++x) r[x] = uint8_t(r[x] + up[x]);
        }
    if (filter & 1)
        for (uint32_t y = 0; y < count; ++y) {
            uint8_t* r = rows + uint64_t(y) * rowBytes;
            for (uint32_t x = bpp; x < rowBytes; ++x) r[x] = uint8_t(r[x] + r[x - bpp]);
        }
}

// ---- Reading ----

struct TlaReader {
    // Borrowed: the reader does not free it, so the manager has to outlive the reader.
    CRGIO* src = nullptr;
    // pixelType is also the stored bytes per pixel, and outputMode the bytes per pixel handed out,
    // both 1 to 4.
    uint32_t pixelType = 0, width = 0, height = 0, colours = 0, outputMode = 0;
    uint8_t palette[256 * 4] = {};  // {blue, green, red, alpha}
    std::vector<uint8_t> compressed, decoded;
    TlaKey key;
    // Starts as a copy of key.keyed but then runs on from strip to strip, so strips can only be
    // deciphered in file order and none may be skipped.
    SapphireCipher stripCipher;
    z_stream zs{};
    bool zsOpen = false;
    // stripRow is the next row to hand out of the stripRows decoded ones, and rowsRead counts over
    // the whole image. Both strip counters start at 0, which makes the first ReadRow load a strip.
    uint32_t stripRows = 0, stripRow = 0, rowsRead = 0;
    uint64_t rowBytes = 0;
    ~TlaReader()
    {
        if (zsOpen) inflateEnd(&zs);
    }

    uint32_t Read(void* out, uint32_t n) { return src->ReadExact(out, n) ? kTlaOk : kTlaRead; }
    // One chunk of the given type: its length, then (up to keep bytes of) its payload.
    uint32_t ChunkHeader(uint16_t type, uint32_t& length)
    {
        // Seven bytes: one that is not looked at, the type as 16 bits and the payload length as 32
        // bits, little-endian.
        uint8_t h[7];
        if (uint32_t c = Read(h, 7)) return c;
        // The temporary copy restarts the keystream for this header; Payload does the same for its
        // bytes.
        if (key.present) SapphireCipher(key.keyed).Decrypt(h, 7);
        length = Le32(h + 3);
        // Nothing in the file states whether the password fits. A wrong one usually shows up here,
        // as a type that does not match.
        return Le16(h + 1) == type ? kTlaOk : kTlaMalformed;
    }
    // Reads and deciphers the first keep bytes and seeks over the rest. A palette chunk of 20
    // bytes for 4 colours has keep 16 and skips 4. The source must end up exactly behind the
    // chunk, or the next header is read from the wrong place. The caller's buffer needs room for
    // keep bytes only.
    uint32_t Payload(uint8_t* out, uint32_t length, uint32_t keep)
    {
        if (keep > length) return kTlaMalformed;
        if (uint32_t c = Read(out, keep)) return c;
        if (key.present) SapphireCipher(key.keyed).Decrypt(out, keep);
        if (length > keep && !src->Seek(int32_t(length - keep), 1)) return kTlaRead;
        return kTlaOk;
    }
    uint32_t FixedChunk(uint16_t type, uint8_t* out, uint32_t length)
    {
        uint32_t n = 0;
        if (uint32_t c = ChunkHeader(type, n)) return c;
        // The length must match exactly, which also keeps the read within the caller's small
        // buffer.
        if (n != length) return kTlaMalformed;
        return Payload(out, n, n);
    }
};

uint32_t SetOutputMode(TlaReader& r, uint32_t mode)
{
    // Mode 0 stands for 8-bit indices. Those can only come from an indexed file; true-colour
    // pixels are not reduced to a palette, so that request ends in kTlaConversion.
    if (mode == 0) mode = 1;
    if (mode > 4) return kTlaBadParameter;
    if (mode == 1 && r.pixelType != 1) return kTlaConversion;
    r.outputMode = mode;
    return kTlaOk;
}

// The header chunks; with body, the start of the image data and inflate too.
uint32_t OpenReader(TlaReader& r, ThreadState& ts, const char* password, bool body, uint32_t outputBytes,
                    uint8_t* palette)
{
    // The list holds the tags of the file this thread opened last. It is emptied before anything
    // is read, so a failed open does not leave the previous file's tags behind.
    ts.tlaInputTags.Clear();
    char magic[4];
    if (uint32_t c = r.Read(magic, 4)) return c;
    // The magic itself is not enciphered. The key is set only for the enciphered kind, so a
    // password given for a TLAU file has no effect.
    if (std::memcmp(magic, "TLA\x01", 4) == 0) r.key.Set(password);
    else if (std::memcmp(magic, "TLAU", 4) != 0) return kTlaMalformed;
    if (r.key.present) r.stripCipher = r.key.keyed;
    uint8_t b[8];
    if (uint32_t c = r.FixedChunk(kVersion, b, 2)) return c;
    if (Le16(b) != 1) return kTlaVersion;
    if (uint32_t c = r.FixedChunk(kImage, b, 8)) return c;
    r.width = Le16(b);
    r.height = Le16(b + 2);
    r.pixelType = Le16(b + 4);
    r.colours = Le16(b + 6);
    // The later steps lean on this: ConvertRow has cases for types 1 to 4 only, and rowBytes
    // cannot be zero.
    if (r.pixelType < 1 || r.pixelType > 4 || r.width == 0 || r.height == 0) return kTlaMalformed;
    r.rowBytes = uint64_t(r.width) * r.pixelType;
    uint32_t length = 0;
    if (uint32_t c = r.ChunkHeader(kPalette, length)) return c;
    uint32_t keep = 0;
    // Only indexed files need the colours. For the other types keep stays 0, the payload is
    // skipped and r.palette remains all zero. The limit of 256 keeps the copy within the 1024-byte
    // array; a chunk longer than the colours is accepted.
    if (r.pixelType == 1) {
        if (r.colours > 256 || length < r.colours * 4) return kTlaMalformed;
        keep = r.colours * 4;
    }
    if (uint32_t c = r.Payload(r.palette, length, keep)) return c;
    if (uint32_t c = r.FixedChunk(kTagCount, b, 2)) return c;
    const uint32_t tags = Le16(b);
    for (uint32_t i = 0; i < tags; ++i) {
        uint8_t h[7];
        // The header is read without ChunkHeader, so the type number of a tag chunk is not
        // compared.
        if (uint32_t c = r.Read(h, 7)) return c;
        if (r.key.present) SapphireCipher(r.key.keyed).Decrypt(h, 7);
        length = Le32(h + 3);
        // A tag cannot be longer than the file.
        if (length > fmt::BytesLeft(*r.src)) return kTlaRead;
        auto tag = std::make_unique<CFileDataTag>();
        tag->data.SetSize(length);
        // A block that is still empty after asking for a non-zero size counts as a failed
        // allocation.
        if (length && tag->data.Empty()) return kTlaMemory;
        if (uint32_t c = r.Payload(tag->data.Data(), length, length)) return c;
        // Tags of length 0 are dropped, so the list can be shorter than the count stored in the
        // file.
        if (length) ts.tlaInputTags.Add(tag.release());  // the list owns it, also when it cannot take it
    }
    // The palette is handed out only when the caller asks for indices; for 2 to 4 output bytes the
    // colours are already applied by ConvertRow and the caller's buffer is left untouched.
    if (palette && r.pixelType >= 1 && outputBytes <= 1) std::memcpy(palette, r.palette, sizeof r.palette);
    // Without body the source stands just before the data chunk. The DIB branch of ReadImage
    // relies on this and carries on from there.
    if (!body) return kTlaOk;
    if (uint32_t c = SetOutputMode(r, outputBytes)) return c;
    if (uint32_t c = r.ChunkHeader(kData, length)) return c;
    if (uint32_t c = r.Payload(b, length, 0)) return c;
    r.zs = z_stream{};
    if (inflateInit(&r.zs) != Z_OK) return kTlaInflate;
    r.zsOpen = true;
    return kTlaOk;
}

// Loads the next strip into r.decoded: an 8-byte chunk with the compressed length, row count and
// filter, followed by the compressed bytes, which lie outside the chunk. The steps undo
// FlushStrip: decipher, inflate, unfilter.
uint32_t NextStrip(TlaReader& r)
{
    uint8_t s[8];
    if (uint32_t c = r.FixedChunk(kStrip, s, 8)) return c;
    const uint32_t compressedLength = Le32(s), rows = Le16(s + 4), filter = Le16(s + 6);
    if (rows == 0) return kTlaNoReader;
    if (filter > 8) return kTlaFilter;
    // No strip holds more rows than are left, nor more data than the file.
    if (rows > r.height - r.rowsRead || compressedLength > fmt::BytesLeft(*r.src)) return kTlaMalformed;
    // One spare byte beyond the rows: 20 rows of 13 three-byte pixels need 780 + 1 = 781. The
    // product is formed in 64 bits and checked against the limit before it is narrowed for zlib.
    const uint64_t need = rows * r.rowBytes + 1;
    if (need >= plat::kGlobalBlockLimit) return kTlaMemory;
    // The buffers only grow, so a smaller strip reuses the memory of a larger one and may find old
    // data in it.
    if (r.compressed.size() < compressedLength) r.compressed.resize(compressedLength);
    if (r.decoded.size() < need) r.decoded.resize(size_t(need));
    if (compressedLength && !r.src->ReadExact(r.compressed.data(), compressedLength)) return kTlaRead;
    // All of the compressed bytes must pass through the cipher, as the next strip continues from
    // the state left here.
    if (r.key.present) r.stripCipher.Decrypt(r.compressed.data(), compressedLength);
    r.zs.next_in = r.compressed.data();
    r.zs.avail_in = compressedLength;
    r.zs.next_out = r.decoded.data();
    r.zs.avail_out = uInt(need);
    // A strip is one complete zlib stream, so a single call has to reach its end. A cut stream, or
    // one that does not fit into need bytes, gives another result and is reported as kTlaInflate.
    const int z = inflate(&r.zs, Z_FINISH);
    const uint64_t got = need - r.zs.avail_out;
    // Makes the same z_stream ready for the next strip without allocating its state again.
    inflateReset(&r.zs);
    if (z != Z_STREAM_END) return kTlaInflate;
    // A valid stream may hold fewer bytes than the rows take. The rest is zeroed before
    // unfiltering, or leftovers of an earlier strip would end up in the image.
    std::memset(r.decoded.data() + got, 0, size_t(need - got));
    // The check above lets 8 through; the mask turns it into 0, which means no filter.
    Unfilter(r.decoded.data(), rows, uint32_t(r.rowBytes), r.pixelType, filter & 7);
    r.stripRows = rows;
    r.stripRow = 0;
    return kTlaOk;
}

// The case number is output bytes times ten plus the stored type: 23 makes 16-bit pixels from
// 3-byte ones. Stored true-colour pixels are red first, palette entries blue first. 12, 13 and 14
// cannot occur because SetOutputMode refuses them.
void ConvertRow(const TlaReader& r, const uint8_t* s, uint8_t* d)
{
    const uint32_t w = r.width;
    switch (r.outputMode * 10 + r.pixelType) {
    case 11: std::memcpy(d, s, w); break;
    case 21:
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* e = r.palette + s[x] * 4;
            // Five bits per colour, red highest, with bit 15 set for alpha above 128. The entry
            // {20, 60, 235, 140} gives 0x8000 | 29 << 10 | 7 << 5 | 2 = 0xF4E2.
            PutLe16(d + 2 * x, (e[3] > 128 ? 0x8000u : 0) | (e[2] >> 3) << 10 | (e[1] >> 3) << 5 | e[0] >> 3);
        }
        break;
    case 22: std::memcpy(d, s, size_t(w) * 2); break;
    case 23:
    case 24:
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = s + x * r.pixelType;
            // Type 3 has no alpha and counts as opaque. Testing the type first also avoids p[3],
            // which would lie beyond the row at the last pixel. {200, 100, 50} gives 0xE586; with
            // an alpha of 100 it is 0x6586.
            const bool top = r.pixelType == 3 || p[3] > 128;
            PutLe16(d + 2 * x, (top ? 0x8000u : 0) | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
        }
        break;
    case 31:
    case 41: {
        const uint32_t n = r.outputMode == 3 ? 3 : 4;
        for (uint32_t x = 0; x < w; ++x, d += n) {
            const uint8_t* e = r.palette + s[x] * 4;
            d[0] = e[2], d[1] = e[1], d[2] = e[0];
            if (n == 4) d[3] = e[3];
        }
        break;
    }
    case 32:
    case 42: {
        const uint32_t n = r.outputMode == 3 ? 3 : 4;
        for (uint32_t x = 0; x < w; ++x, d += n) {
            const uint32_t v = Le16(s + 2 * x);
            // Five bits are scaled by 8, so the brightest value is 31 * 8 = 248 and not 255. Bit
            // 15 becomes an alpha of 255 or 0: 0x801F turns into 0, 0, 248, 255.
            d[0] = uint8_t(((v >> 10) & 31) * 8), d[1] = uint8_t(((v >> 5) & 31) * 8), d[2] = uint8_t((v & 31) * 8);
            if (n == 4) d[3] = (v & 0x8000) ? 255 : 0;
        }
        break;
    }
    case 33: std::memcpy(d, s, size_t(w) * 3); break;
    case 34:
        for (uint32_t x = 0; x < w; ++x, d += 3, s += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2];
        break;
    case 43:
        for (uint32_t x = 0; x < w; ++x, d += 4, s += 3) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        break;
    case 44: std::memcpy(d, s, size_t(w) * 4); break;
    default: break;
    }
}

// Hands out one converted row and loads a strip when the current one is used up. The height is
// checked first, so NextStrip can count on at least one row being left. On failure the counters do
// not move and out is not written.
uint32_t ReadRow(TlaReader& r, uint8_t* out)
{
    if (r.rowsRead >= r.height) return kTlaPastEnd;
    if (r.stripRow >= r.stripRows)
        if (uint32_t c = NextStrip(r)) return c;
    ConvertRow(r, r.decoded.data() + r.stripRow * r.rowBytes, out);
    ++r.stripRow;
    ++r.rowsRead;
    return kTlaOk;
}

void* ReadImage(uint32_t& code, ThreadState& ts, CRGIO& src, uint32_t* width, uint32_t* height,
                const char* password, uint32_t bytesPerPixel, uint8_t* palette, uint32_t flags)
{
    auto r = std::make_unique<TlaReader>();
    r->src = &src;
    // Bit 2 of flags asks for a DIB. Its depth follows from the stored type, which is unknown
    // until the header is read, so the file is opened without body and the steps OpenReader left
    // out are done below.
    const bool dib = flags & 2;
    uint32_t c = OpenReader(*r, ts, password, !dib, dib ? 0 : bytesPerPixel, dib ? nullptr : palette);
    if (c) return code = MapCode(c), nullptr;
    uint32_t bpp = bytesPerPixel ? bytesPerPixel : 1;
    if (dib) {
        // 16-bit pixels are widened to 32 bits for a DIB; the other types keep their size.
        bpp = r->pixelType == 2 ? 4 : r->pixelType;
        if (SetOutputMode(*r, bpp)) return code = kRgTlaMalformed, nullptr;
        uint8_t b[1];
        uint32_t length = 0;
        if (r->ChunkHeader(kData, length) || r->Payload(b, length, 0)) return code = kRgTlaMalformed, nullptr;
        r->zs = z_stream{};
        if (inflateInit(&r->zs) != Z_OK) return code = kRgTlaMalformed, nullptr;
        r->zsOpen = true;
    }
    // DIB rows are padded, and bit 8 of flags asks for the same padding in a plain block.
    // Otherwise rows follow each other without gaps.
    const uint64_t stride = (dib || (flags & 8)) ? fmt::PaddedRow(r->width, bpp * 8) : uint64_t(r->width) * bpp;
    fmt::ResultBlock out;
    if (!out.Allocate(code, r->width, r->height, stride, dib, bpp * 8, bpp == 1 ? 256 : 0)) return nullptr;
    // The stored entries are blue first, the order a DIB colour table uses, so they are copied as
    // they are; entries past the stored count are zero.
    if (dib && bpp == 1) std::memcpy(out.ColourTable(), r->palette, 1024);
    *width = r->width;
    *height = r->height;
    for (uint32_t y = 0; y < r->height; ++y) {
        uint8_t* row = out.TopRow(y);
        // A bad row ends the loop with code set, but the function still goes on to out.Release()
        // with the rows read so far.
        if ((c = ReadRow(*r, row))) {
            code = MapCode(c);
            break;
        }
        // ConvertRow delivers red first, while a DIB holds blue first.
        if (dib && bpp == 3) SwapRedBlue24(row, r->width, 1);
        if (dib && bpp == 4) SwapRedBlue32(row, r->width, 1);
        if (!ReportProgress(code, y, r->height)) break;
    }
    return out.Release();
}

// ---- Writing ----

struct TlaWriter {
    CRGIO* dest = nullptr;
    uint32_t pixelType = 0, width = 0, height = 0, colours = 0, filter = 0, rowsPerStrip = 20;
    uint8_t palette[256 * 4] = {};
    // strip collects rows until it is flushed, compressed takes the deflated strip, filterScratch
    // is the two-row work area of Filter, and scratch holds one row while its colours are swapped.
    std::vector<uint8_t> compressed, strip, filterScratch, scratch;
    TlaKey key;
    // Runs through all strips without a restart, matching stripCipher in TlaReader.
    SapphireCipher stripCipher;
    z_stream zs{};
    bool zsOpen = false;
    // rowsBuffered counts rows waiting in strip, rowsFlushed those that reached dest, and
    // rowsWritten those accepted from the caller. As long as no flush fails, the last is the sum
    // of the other two.
    uint32_t rowsBuffered = 0, rowsFlushed = 0, rowsWritten = 0;
    uint64_t rowBytes = 0;
    bool swap = false;
    ~TlaWriter()
    {
        if (zsOpen) deflateEnd(&zs);
    }

    uint32_t Put(const void* data, uint32_t n) { return n == 0 || dest->WriteBytes(data, n) ? kTlaOk : kTlaWrite; }
    // Writes the header and the payload, each enciphered from the start of the keystream because
    // the reader deciphers them separately. The image chunk's header is 00 65 00 08 00 00 00
    // before enciphering: type 101, length 8.
    uint32_t Chunk(uint16_t type, const uint8_t* payload, uint32_t length)
    {
        uint8_t h[7] = {0};
        PutLe16(h + 1, type);
        PutLe32(h + 3, length);
        // Enciphering works in place and the payload belongs to the caller, so a copy is used.
        std::vector<uint8_t> p(payload, payload + length);
        if (key.present) {
            SapphireCipher(key.keyed).Encrypt(h, 7);
            SapphireCipher(key.keyed).Encrypt(p.data(), length);
        }
        if (uint32_t c = Put(h, 7)) return c;
        return Put(p.data(), length);
    }
};

uint32_t FlushStrip(TlaWriter& w)
{
    const uint32_t rows = std::min(w.rowsBuffered, w.height - w.rowsFlushed);
    // Cleared before the work starts, so a strip that fails is not tried again. Its rows are then
    // missing from rowsFlushed, and CloseWriter notices the shortfall.
    w.rowsBuffered = 0;
    if (rows == 0) return kTlaOk;
    // Filters in place; the rows in strip are of no further use after this.
    Filter(w.strip.data(), rows, uint32_t(w.rowBytes), w.pixelType, w.filter, w.filterScratch.data());
    w.zs.next_in = w.strip.data();
    w.zs.avail_in = uInt(rows * w.rowBytes);
    w.zs.next_out = w.compressed.data();
    w.zs.avail_out = uInt(w.compressed.size());
    // OpenWriter sized the output for the worst case, so one call can finish the stream. Each
    // strip ends its own stream, which is what NextStrip expects.
    const int z = deflate(&w.zs, Z_FINISH);
    const uint32_t length = uint32_t(w.compressed.size() - w.zs.avail_out);
    deflateReset(&w.zs);
    if (z != Z_STREAM_END) return kTlaDeflate;
    uint8_t s[8];
    // The chunk's own length covers these 8 bytes only; the compressed data follows it bare and is
    // measured by this field.
    PutLe32(s, length);
    PutLe16(s + 4, rows);
    PutLe16(s + 6, w.filter);
    if (uint32_t c = w.Chunk(kStrip, s, 8)) return c;
    if (w.key.present) w.stripCipher.Encrypt(w.compressed.data(), length);
    if (uint32_t c = w.Put(w.compressed.data(), length)) return c;
    w.rowsFlushed += rows;
    return kTlaOk;
}

// Checks the arguments, writes everything that precedes the first strip and sets up the buffers.
// The chunks must come out in the order in which OpenReader asks for them.
uint32_t OpenWriter(TlaWriter& w, uint32_t width, uint32_t height, const char* password, uint32_t pixelType,
                    uint32_t rowsPerStrip, uint32_t filter, uint32_t colours, const uint8_t* palette,
                    void** tagData, const uint32_t* tagSizes, uint32_t tagCount, uint32_t flags)
{
    // The filter is a set of three bits, so 0 to 7 covers every combination.
    if (pixelType < 1 || pixelType > 4 || filter >= 8) return kTlaBadParameter;
    if (pixelType == 1 && colours && !palette) return kTlaBadParameter;
    // The header's fields are 16-bit.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF || colours > 256) return kTlaBadParameter;
    if (tagCount && (!tagData || !tagSizes)) return kTlaBadParameter;
    if (tagCount > 0xFFFF) return kTlaBadParameter;
    w.key.Set(password);
    if (w.key.present) w.stripCipher = w.key.keyed;
    w.pixelType = pixelType;
    w.width = width;
    w.height = height;
    w.colours = colours;
    if (palette && colours) std::memcpy(w.palette, palette, size_t(colours) * 4);
    w.rowBytes = uint64_t(width) * pixelType;
    w.scratch.assign(size_t(w.rowBytes), 0);
    // 0 becomes 1, and a strip is at most the whole image: for 45 rows, 20 stays 20 and 100
    // becomes 45. This also keeps the row count within the strip's 16-bit field.
    w.rowsPerStrip = std::min(std::max(rowsPerStrip ? rowsPerStrip : 1, 1u), std::min(height, 0xFFFFu));
    w.filter = filter;
    w.swap = (flags & 8) && pixelType == 3;
    uint8_t b[8];
    if (uint32_t c = w.Put(w.key.present ? "TLA\x01" : "TLAU", 4)) return c;
    PutLe16(b, 1);
    if (uint32_t c = w.Chunk(kVersion, b, 2)) return c;
    PutLe16(b, width);
    PutLe16(b + 2, height);
    PutLe16(b + 4, pixelType);
    PutLe16(b + 6, colours);
    if (uint32_t c = w.Chunk(kImage, b, 8)) return c;
    // Types without a palette still get the chunk, with length 0, because the reader expects it at
    // this place.
    if (uint32_t c = w.Chunk(kPalette, w.palette, pixelType == 1 ? colours * 4 : 0)) return c;
    PutLe16(b, tagCount);
    if (uint32_t c = w.Chunk(kTagCount, b, 2)) return c;
    for (uint32_t i = 0; i < tagCount; ++i) {
        // A null pointer is accepted only for an empty tag. Such a tag is written and counted,
        // though OpenReader leaves it out of its list.
        if (tagSizes[i] && !tagData[i]) return kTlaBadParameter;
        if (uint32_t c = w.Chunk(kTag, static_cast<const uint8_t*>(tagData[i]), tagSizes[i])) return c;
    }
    b[0] = 0;
    if (uint32_t c = w.Chunk(kData, b, 1)) return c;
    w.zs = z_stream{};
    if (deflateInit2(&w.zs, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return kTlaDeflate;
    w.zsOpen = true;
    const uint64_t stripBytes = uint64_t(w.rowsPerStrip) * w.rowBytes;
    if (stripBytes * 2 + 100 >= plat::kGlobalBlockLimit) return kTlaMemory;
    // Twice the strip plus 100, or zlib's own bound if that is larger; a strip of 780 bytes gives
    // at least 1660. deflateBound is asked after deflateInit2 so that it answers for these
    // settings.
    w.compressed.assign(size_t(std::max<uint64_t>(stripBytes * 2 + 100, deflateBound(&w.zs, uLong(stripBytes)))), 0);
    w.strip.assign(size_t(stripBytes), 0);
    w.filterScratch.assign(size_t(w.rowBytes) * 2, 0);
    return kTlaOk;
}

uint32_t WriteRow(TlaWriter& w, const uint8_t* row)
{
    if (w.rowsWritten >= w.height) return kTlaOk;  // rows past the height are ignored
    if (w.swap) {
        // The swap is done on a copy, as the caller's row is const.
        std::memcpy(w.scratch.data(), row, w.scratch.size());
        SwapRedBlue24(w.scratch.data(), w.width, 1);
        row = w.scratch.data();
    }
    // A full strip is flushed only when another row arrives, so the last strip is left for
    // CloseWriter. With 45 rows in strips of 20, flushes happen at rows 21 and 41, and closing
    // writes the remaining 5.
    if (w.rowsBuffered == w.rowsPerStrip)
        if (uint32_t c = FlushStrip(w)) return c;
    std::memcpy(w.strip.data() + w.rowsBuffered * w.rowBytes, row, size_t(w.rowBytes));
    ++w.rowsBuffered;
    ++w.rowsWritten;
    return kTlaOk;
}

// Writes the last strip and ends the deflate state. An earlier error is kept; otherwise too few
// rows give kTlaRowCount, which callers see as kRgNoMoreRows.
uint32_t CloseWriter(TlaWriter& w)
{
    uint32_t c = FlushStrip(w);
    if (w.zsOpen) deflateEnd(&w.zs);
    // Keeps the destructor from ending the same stream a second time.
    w.zsOpen = false;
    if (!c && w.rowsFlushed != w.height) c = kTlaRowCount;
    return c;
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetTLADims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         const char* password)
{
    return RunExportBool("rg6_GetTLADims_", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height) || !f.Require(bitDepth)) return;
        TlaReader r;
        r.src = src;
        // Only the header chunks are read, but the file's tags are collected as well, so they can
        // be fetched with _rg6_GetTLAInputTag after this call.
        if (uint32_t c = OpenReader(r, f.state, password, false, 3, nullptr)) return void(f.code = MapCode(c));
        *width = r.width;
        *height = r.height;
        *bitDepth = r.pixelType * 8;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetTLAPalette(RGManager source, const char* password, uint32_t* colours,
                                            uint8_t* palette)
{
    return RunExportBool("rg6_GetTLAPalette", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(colours)) return;
        TlaReader r;
        r.src = src;
        if (uint32_t c = OpenReader(r, f.state, password, false, 3, nullptr)) return void(f.code = MapCode(c));
        *colours = r.colours;
        // The buffer must hold 256 entries of 4 bytes whatever the count is; those past the count
        // are zero.
        if (palette) std::memcpy(palette, r.palette, sizeof r.palette);
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadTLA(RGManager source, uint32_t* width, uint32_t* height, const char* password,
                                     uint32_t bytesPerPixel, uint8_t* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadTLA", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        // For a DIB the requested depth is not used, so it is not checked.
        if (!f.Check((flags & 2) || bytesPerPixel <= 4, kRgBadParameter)) return nullptr;
        return ReadImage(f.code, f.state, *src, width, height, password, bytesPerPixel, palette, flags);
    });
}

RG_EXPORT RGTlaReader RG_CALL _rg6_InitReadTLALines(RGManager source, uint32_t* width, uint32_t* height,
                                                    uint32_t bytesPerPixel, uint8_t* palette, const char* password)
{
    return RunExport<RGTlaReader>("rg6_InitReadTLALines", [&](Frame& f) -> RGTlaReader {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Check(bytesPerPixel < 5, kRgBadParameter)) return nullptr;
        auto r = std::make_unique<TlaReader>();
        r->src = src;
        if (uint32_t c = OpenReader(*r, f.state, password, true, bytesPerPixel, palette))
            return f.code = MapCode(c), nullptr;
        if (width) *width = r->width;
        if (height) *height = r->height;
        // The handle owns the reader from here on, until _rg6_DestroyReadTLALines deletes it.
        return fmt::ListHandle(f.code, HandleKind::TlaLineReader, r.release(), [](TlaReader* p) { delete p; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextTLALine(RGTlaReader reader, uint8_t* row, uint32_t* rowIndex)
{
    return RunExportBool("rg6_ReadNextTLALine", [&](Frame& f) {
        auto* r = LookupHandle<TlaReader>(HandleKind::TlaLineReader, reader);
        if (!f.Check(r != nullptr && row != nullptr && rowIndex != nullptr, kRgBadParameter)) return;
        // The source may have been closed since the last call, so it is checked again before each
        // row.
        if (!f.Check(IsLiveValidManager(r->src), kRgInvalidManager)) return;
        *rowIndex = r->rowsRead;
        const uint32_t c = ReadRow(*r, row);
        // After the last row the reader answers 24, as every row reader does.
        f.code = c == kTlaPastEnd ? kRgNoMoreRows : MapCode(c);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadTLALines(RGTlaReader reader)
{
    return RunExportBool("rg6_DestroyReadTLALines", [&](Frame& f) {
        // The handle is taken off the list before the delete. A second call with the same handle
        // fails here and does not touch freed memory.
        if (!f.Check(ReleaseHandle(HandleKind::TlaLineReader, reader), kRgBadParameter)) return;
        delete static_cast<TlaReader*>(reader);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetTLAInputTagCount(void)
{
    return RunExport<uint32_t>("rg6_GetTLAInputTagCount",
                               [&](Frame& f) { return uint32_t(f.state.tlaInputTags.Size()); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetTLAInputTag(uint32_t index, RGHGLOBAL* data, uint32_t* size)
{
    bool found = false;
    const RGBOOL ok = fmt::RunExportOnFailure("rg6_GetTLAInputTag", [&](Frame& f) {
        if (!f.Require(data) || !f.Require(size)) return;
        found = fmt::CopyInputTag(f.code, f.state.tlaInputTags, index, data, size);
    });
    // An index past the end returns false without an error, so the last error code stays as it
    // was. On success the caller frees the block.
    return ok && found;
}

RG_EXPORT RGTlaWriter RG_CALL _rg6_InitWriteTLALines(RGManager dest, uint32_t width, uint32_t height,
                                                     const char* password, uint32_t pixelType, uint32_t rowsPerStrip,
                                                     uint32_t filter, uint32_t colours, const uint8_t* palette,
                                                     void** tagData, uint32_t* tagSizes, uint32_t tagCount,
                                                     uint32_t flags)
{
    return RunExport<RGTlaWriter>("rg6_InitWriteTLALines", [&](Frame& f) -> RGTlaWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        auto w = std::make_unique<TlaWriter>();
        w->dest = dst;
        if (uint32_t c = OpenWriter(*w, width, height, password, pixelType, rowsPerStrip, filter, colours, palette,
                                    tagData, tagSizes, tagCount, flags))
            return f.code = MapCode(c), nullptr;
        return fmt::ListHandle(f.code, HandleKind::TlaLineWriter, w.release(), [](TlaWriter* p) { delete p; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextTLALine(RGTlaWriter writer, const uint8_t* row)
{
    return RunExportBool("rg6_WriteNextTLALine", [&](Frame& f) {
        auto* w = LookupHandle<TlaWriter>(HandleKind::TlaLineWriter, writer);
        if (!f.Check(w != nullptr && row != nullptr, kRgBadParameter)) return;
        if (!f.Check(IsLiveValidManager(w->dest), kRgInvalidManager)) return;
        // Rows past the height also return success, since WriteRow ignores them.
        f.code = MapCode(WriteRow(*w, row));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteTLALines(RGTlaWriter writer)
{
    return RunExportBool("rg6_DestroyWriteTLALines", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::TlaLineWriter, writer), kRgBadParameter)) return;
        auto* w = static_cast<TlaWriter*>(writer);
        // The last strip can only be written while the destination is still open. The writer is
        // deleted in either case, so the handle is gone even when this call reports an error.
        if (IsLiveValidManager(w->dest)) f.code = MapCode(CloseWriter(*w));
        else f.code = kRgInvalidManager;
        delete w;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteTLA(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, uint32_t rowsPerStrip,
                                         uint32_t filter, uint32_t colours, const uint8_t* palette,
                                         const char* password, void** tagData, uint32_t* tagSizes,
                                         uint32_t tagCount, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteTLA", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst || !f.Require(pixels) || !f.Check(bitDepth >= 8 && bitDepth <= 32, kRgBadParameter)) return 0;
        TlaWriter w;
        w.dest = dst;
        if (uint32_t c = OpenWriter(w, width, height, password, bitDepth / 8, rowsPerStrip, filter, colours, palette,
                                    tagData, tagSizes, tagCount, flags))
            return f.code = MapCode(c), 0;
        for (uint32_t y = 0; y < height && !f.code; ++y) {
            // Bit 4 of flags means the pixels are stored bottom row first: with a height of 5, row
            // 0 of the file is taken from row 4 of the buffer.
            const uint32_t src = (flags & 4) ? height - 1 - y : y;
            f.code = MapCode(WriteRow(w, pixels + uint64_t(src) * rowStride));
            if (!f.code) ReportProgress(f.code, y, height);
        }
        // After a failure the file is not completed; the destructor of w ends the deflate state.
        if (f.code) return 0;
        f.code = MapCode(CloseWriter(w));
        uint32_t size = 0;
        dst->GetSize(size);
        return f.code ? 0 : size;
    });
}
