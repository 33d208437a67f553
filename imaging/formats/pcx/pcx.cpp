// PCX reading (run-length lines, one or more planes, EGA and 256-colour
// palettes) and writing (version 5, 1, 8 and 24 bits), whole or row by row.
#include <algorithm>
#include <cstring>

#include "core/convert_rows.h"
#include "core/frame.h"
#include "core/handles.h"
#include "formats/common/format_io.h"
#include "rastergem_formats.h"

using namespace Rastergem;
using fmt::Le16;

namespace {

// Decodes PCX data into rows of 1, 8 or 24 bits and codes such rows back. Each direction works on
// a state object: OpenReader or OpenWriter checks the input and prepares it, then ReadRow or
// WriteRow moves one line at a time. The exported calls either run the whole loop or hand the
// object out as a handle between calls. Rows go strictly in order, because run-length lines have
// no index to jump by. An 8-bit file is complete only after FinishWriter has added its palette.
// Failures come back as a code set by reference together with a false or null result.
constexpr uint32_t kHeaderSize = 128;

// raw stays with the parsed fields because ReadColourTable takes the 16-colour palette from it.
struct PcxHeader {
    uint8_t raw[kHeaderSize];
    uint32_t version, bitsPerPlane, width, height, planes, bytesPerLine;
    double xres, yres;
    uint32_t Depth() const { return planes * bitsPerPlane; }
};

bool ReadHeader(uint32_t& code, CRGIO& src, PcxHeader& h)
{
    // Rewinding first makes the result independent of where the source stood. The comma expression
    // sets the code and then returns false.
    if (!src.Rewind() || !src.ReadExact(h.raw, kHeaderSize)) return code = kRgNotPcx, false;
    const uint8_t* b = h.raw;
    h.version = b[1];
    h.bitsPerPlane = b[3];
    const uint32_t xmin = Le16(b + 4), ymin = Le16(b + 6), xmax = Le16(b + 8), ymax = Le16(b + 10);
    h.xres = Le16(b + 12);
    h.yres = Le16(b + 14);
    h.planes = b[65];
    h.bytesPerLine = Le16(b + 66);
    if (b[0] != 10 || (h.version != 0 && h.version != 2 && h.version != 3 && h.version != 5))
        return code = kRgNotPcx, false;
    if (xmax < xmin || ymax < ymin) return code = kRgNotPcx, false;
    // The bounds are inclusive: 0 to 639 gives 640. The check above keeps the unsigned subtraction
    // from wrapping, so both sizes lie within 1 to 65536.
    h.width = xmax - xmin + 1;
    h.height = ymax - ymin + 1;
    if (h.Depth() == 0 || h.Depth() > 32) return code = kRgNotPcx, false;
    // Every line must hold the width's samples: the conversions read no further.
    if (uint64_t(h.bytesPerLine) * 8 < uint64_t(h.width) * h.bitsPerPlane) return code = kRgNotPcx, false;
    return true;
}

// Two layouts qualify: three 8-bit planes one after another in the line, or a single plane with
// three bytes a pixel.
bool Is24(const PcxHeader& h) { return (h.planes == 3 && h.bitsPerPlane == 8) || (h.planes == 1 && h.bitsPerPlane == 24); }

// Sets all 256 entries whatever the depth, so a lookup with any byte is defined. It may move the
// source's position, so a caller that goes on reading must seek afterwards.
void ReadColourTable(CRGIO& src, const PcxHeader& h, RGBQuad table[256])
{
    std::memset(table, 0, 256 * sizeof(RGBQuad));
    bool haveBlock = false;
    if (h.version == 5 && h.planes == 1 && h.bitsPerPlane == 8) {
        uint8_t block[769];
        // The palette is the last 769 bytes: the marker 12, then 256 triples. If the seek, the
        // read or the marker fails, the grey ramp below is used.
        if (src.Seek(-769, 2) && src.ReadExact(block, 769) && block[0] == 12) {
            // The file stores red, green, blue, while RGBQuad starts with blue, hence the offsets
            // 2, 1, 0.
            for (int i = 0; i < 256; ++i) table[i] = {block[1 + i * 3 + 2], block[1 + i * 3 + 1], block[1 + i * 3], 0};
            haveBlock = true;
        }
    }
    if (!haveBlock)
        for (int i = 0; i < 256; ++i) table[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    const uint32_t depth = h.Depth();
    if (depth < 8) {
        const uint32_t n = 1u << depth;
        // One-bit images get fixed black and white; the header's palette is not consulted.
        if (h.planes == 1 && h.bitsPerPlane == 1) {
            table[0] = {0, 0, 0, 0};
            table[1] = {255, 255, 255, 0};
        } else {
            // The header has 16 triples, in bytes 16 to 63. At depths 5 to 7 the entries from 16
            // up to n keep the grey ramp.
            for (uint32_t i = 0; i < n && i < 16; ++i) {
                const uint8_t* e = h.raw + 16 + i * 3;
                table[i] = {e[2], e[1], e[0], 0};
            }
        }
        // Entries beyond the depth's colours repeat entry 0; at depth 4 these are 16 to 255.
        for (uint32_t i = n; i < 256; ++i) table[i] = table[0];
    }
}

// State of one read, kept between rows. src is borrowed, so it must still be live whenever a row
// is read. line holds one decoded line with its planes one after another, and rows counts the rows
// delivered.
struct PcxLineReader {
    explicit PcxLineReader(CRGIO& s) : src(&s), in(s) {}
    RGBQuad table[256];
    uint32_t outDepth = 0, fileDepth = 0;
    CRGIO* src;
    fmt::BufferedReader in;
    bool ended = false;  // the source ran out: the rest decodes as zeros
    RGArray<uint8_t> line;
    uint32_t width = 0, height = 0, rows = 0;
    PcxHeader header;
};

// The caller owns the returned reader. outDepth is stored without being compared with the file's
// depth; ReadRow makes that check. A palette argument needs room for 256 entries.
PcxLineReader* OpenReader(uint32_t& code, CRGIO& src, uint32_t outDepth, RGBQuad* palette)
{
    PcxHeader h;
    if (!ReadHeader(code, src, h)) return nullptr;
    auto* r = new (std::nothrow) PcxLineReader(src);
    if (!r) return code = kRgOutOfMemory, nullptr;
    r->header = h;
    r->outDepth = outDepth;
    r->fileDepth = h.Depth();
    r->width = h.width;
    r->height = h.height;
    ReadColourTable(src, h, r->table);
    if (palette) std::memcpy(palette, r->table, sizeof r->table);
    r->line.SetSize(uint64_t(h.planes) * h.bytesPerLine);
    // ReadColourTable may have left the source at its end, so go back to byte 128, where the coded
    // lines begin.
    if (!r->line.Data() || !src.Seek(kHeaderSize, 0)) {
        delete r;
        return code = kRgOutOfMemory, nullptr;
    }
    return r;
}

// Decodes into the whole line buffer, all planes together, so a run may continue from one plane
// into the next. A source that ends early is not an error: the rest of this line and the later
// ones become zeros.
void DecodeLine(PcxLineReader& r)
{
    uint8_t* d = r.line.Data();
    const uint64_t n = r.line.Count();
    uint64_t i = 0;
    while (i < n) {
        uint8_t b = 0, v = 0;
        if (r.ended || !r.in.Byte(b)) {
            r.ended = true;
            std::memset(d + i, 0, size_t(n - i));
            return;
        }
        uint32_t count = 1;
        // Both top bits set mark a run: C5 07 gives five bytes of 07. Smaller values stand for
        // themselves. A count of 0 writes nothing but still consumes two bytes, so the loop moves
        // on.
        if (b >= 0xC0) {
            count = b & 0x3F;
            if (!r.in.Byte(v)) {
                r.ended = true;
                v = 0;
            }
        } else {
            v = b;
        }
        // A run stops at the end of the line, which keeps memset inside the buffer. With 3 bytes
        // left, a count of 10 writes 3 and the other 7 are dropped.
        const uint64_t k = std::min<uint64_t>(count, n - i);
        std::memset(d + i, v, size_t(k));
        i += k;
    }
}

// One sample of plane p at column x.
inline uint32_t Sample(const uint8_t* plane, uint32_t x, uint32_t bits)
{
    // Samples are packed from the high bit down. With 4 bits, x = 3 starts at bit 12: byte 1,
    // shift 8 - 4 - 4 = 0, the low nibble. ReadRow asks only at depths 1, 4 and 8, so bits is 1,
    // 2, 4 or 8 and no sample crosses a byte.
    if (bits == 8) return plane[x];
    const uint64_t bit = uint64_t(x) * bits;
    return (plane[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

bool ReadRow(uint32_t& code, PcxLineReader& r, uint8_t* row, uint32_t* rowIndex)
{
    if (r.rows >= r.height) return code = kRgNoMoreRows, false;
    // Depth can be kept or widened but not reduced: an 8-bit file is refused for 1-bit rows.
    // Checking before DecodeLine leaves the input and the row count unchanged.
    if (r.fileDepth > r.outDepth) return code = kRgNoPalette, false;
    DecodeLine(r);
    const PcxHeader& h = r.header;
    const uint8_t* line = r.line.Data();
    const uint32_t w = r.width;
    // Pixels leave here with red first. In the planar layout, green of column x is at bytesPerLine
    // + x.
    if (Is24(h)) {
        for (uint32_t x = 0; x < w; ++x)
            for (uint32_t c = 0; c < 3; ++c)
                row[x * 3 + c] = h.planes == 3 ? line[uint64_t(c) * h.bytesPerLine + x] : line[uint64_t(x) * 3 + c];
    } else if (r.fileDepth == 1 && r.outDepth == 1) {
        // ReadHeader has ensured that bytesPerLine covers these (w + 7) / 8 bytes.
        std::memcpy(row, line, (w + 7) / 8);
    } else if (r.fileDepth == 1 || r.fileDepth == 4 || r.fileDepth == 8) {
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t v = 0;
            // Plane 0 supplies the lowest bits. Four 1-bit planes with samples 1, 0, 1, 0 give 1 +
            // 4 = 5.
            for (uint32_t p = 0; p < h.planes; ++p)
                v |= Sample(line + uint64_t(p) * h.bytesPerLine, x, h.bitsPerPlane) << (p * h.bitsPerPlane);
            // 8-bit rows receive the index itself, also for 1-bit and 4-bit files; 24-bit rows
            // receive the colour it selects.
            if (r.outDepth == 8) {
                row[x] = uint8_t(v);
            } else {
                const RGBQuad& c = r.table[v & 0xFF];
                row[x * 3] = c.red;
                row[x * 3 + 1] = c.green;
                row[x * 3 + 2] = c.blue;
            }
        }
    }
    if (rowIndex) *rowIndex = r.rows;
    ++r.rows;
    return true;
}

void* ReadImpl(uint32_t& code, CRGIO& src, uint32_t* outW, uint32_t* outH, uint32_t depth, RGBQuad* palette,
               uint32_t flags)
{
    // Flag 2 asks for a packed DIB and flag 8 for rows padded to four bytes; they exclude each
    // other. depth must be valid even for a DIB, although the file's own depth replaces it below.
    const bool dib = flags & 2, padded = flags & 8;
    if ((dib && padded) || (depth != 1 && depth != 8 && depth != 24)) return code = kRgBadParameter, nullptr;
    RGBQuad own[256];
    if (dib) {
        PcxHeader h;
        if (!ReadHeader(code, src, h)) return nullptr;
        const uint32_t fd = h.Depth();
        // File depth 1 stays 1, 2 to 8 become 8, and deeper ones become 24. own then stands in for
        // the caller's palette, which is left untouched.
        depth = fd == 1 ? 1 : (fd <= 8 ? 8 : 24);
        palette = own;
    }
    PcxLineReader* r = OpenReader(code, src, depth, (depth == 24 && !dib) ? nullptr : palette);
    if (!r) return nullptr;
    const uint32_t w = r->width, h = r->height;
    uint64_t stride = depth == 1 ? (uint64_t(w) + 7) / 8 : uint64_t(w) * (depth / 8);
    // For example, 5 pixels of 24 bits take 15 bytes, padded to 16.
    if (padded) stride = (stride + 3) / 4 * 4;
    if (dib) stride = fmt::PaddedRow(w, depth);
    const uint32_t colours = depth < 24 ? (1u << depth) : 0;
    fmt::ResultBlock out;
    if (!out.Allocate(code, w, h, stride, dib, depth, colours)) {
        delete r;
        return nullptr;
    }
    if (dib && colours) std::memcpy(out.ColourTable(), r->table, colours * sizeof(RGBQuad));
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = out.TopRow(y);
        // Stopping here still returns the block, with code holding the reason. Input that merely
        // runs out does not stop the loop, since its lines decode as zeros.
        if (!ReadRow(code, *r, row, nullptr)) break;
        // ReadRow delivers red first, while DIB and padded rows carry blue first.
        if (depth == 24 && (dib || padded)) SwapRedBlue24(row, w, 1);
        if (!ReportProgress(code, y, h)) break;
    }
    delete r;
    *outW = w;
    *outH = h;
    return out.Release();
}

// ---- Writing ----

struct PcxLineWriter {
    uint32_t rows = 0, height = 0;
    // Set when the caller's 24-bit rows have blue first.
    bool bgr = false;
    uint32_t depth = 0;
    // Only _rg6_WritePCX acts on this; rows passed singly are written in the order they arrive.
    bool bottomUp = false;
    // Kept until FinishWriter, since the palette follows the last line.
    RGBQuad table[256] = {};
    uint8_t header[kHeaderSize] = {};
    CRGIO* dest = nullptr;
    RGArray<uint8_t> line;
    uint32_t width = 0, planes = 0, bytesPerLine = 0;
};

PcxLineWriter* OpenWriter(uint32_t& code, CRGIO& dest, uint32_t w, uint32_t h, uint32_t depth, const RGBQuad* palette,
                          const ResolutionInfo* res, uint32_t flags)
{
    // The header stores the last column and row in 16 bits, so a size may be 65536 at most. Depths
    // 1 and 8 need a palette of 256 entries, because the whole table is copied below even for 1
    // bit.
    if (!(depth == 24 || ((depth == 1 || depth == 8) && palette)) || w == 0 || h == 0 || w > 65536 || h > 65536)
        return code = kRgBadParameter, nullptr;
    auto* t = new (std::nothrow) PcxLineWriter;
    if (!t) return code = kRgOutOfMemory, nullptr;
    t->height = h;
    t->width = w;
    t->bgr = flags & 8;
    t->bottomUp = flags & 4;
    t->depth = depth;
    t->dest = &dest;
    if (palette) std::memcpy(t->table, palette, sizeof t->table);
    t->planes = depth == 24 ? 3 : 1;
    uint32_t bpl = depth == 1 ? (w + 7) / 8 : w;
    // Rounds the line up to an even length: 5 bytes become 6. WriteRow zeroes the added byte.
    bpl += bpl & 1;
    t->bytesPerLine = bpl;
    uint8_t* b = t->header;
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = depth == 1 ? 1 : 8;
    // The header starts zeroed, so xmin and ymin are 0 and the maximum is the size less one: 640
    // columns store 639.
    fmt::PutLe16(b + 8, w - 1);
    fmt::PutLe16(b + 10, h - 1);
    if (res) {
        // Clamping first keeps the conversion to an unsigned 16-bit field in range; -1 becomes 0.
        fmt::PutLe16(b + 12, uint32_t(std::clamp(res->x, 0.0, 65535.0)));
        fmt::PutLe16(b + 14, uint32_t(std::clamp(res->y, 0.0, 65535.0)));
    }
    b[65] = uint8_t(t->planes);
    fmt::PutLe16(b + 66, bpl);
    fmt::PutLe16(b + 68, (depth != 24 && (flags & 1)) ? 2 : 1);
    t->line.SetSize(uint64_t(t->planes) * bpl);
    if (!t->line.Data()) {
        delete t;
        return code = kRgOutOfMemory, nullptr;
    }
    // The header is written on opening, so the rows follow directly and dest must already stand
    // where the file begins.
    if (!fmt::WriteOrFail(dest, b, kHeaderSize, code)) {
        delete t;
        return nullptr;
    }
    return t;
}

// Codes one plane's bytes into out; the coded length.
uint32_t EncodePlane(const uint8_t* p, uint32_t n, uint8_t* out)
{
    uint32_t o = 0;
    auto emit = [&](uint8_t v, uint32_t count) {
        // A lone byte below C0 is written as it is. From C0 up it would be read as a run mark, so
        // even a single one takes two bytes: C8 becomes C1 C8.
        if (count == 1 && v < 0xC0) {
            out[o++] = v;
        } else {
            out[o++] = uint8_t(0xC0 | count);
            out[o++] = v;
        }
    };
    uint32_t i = 0;
    while (i < n) {
        const uint8_t v = p[i];
        // The count has six bits, so a run ends at 63. Seventy bytes of 05 become FF 05 C7 05,
        // which is 63 + 7.
        uint32_t count = 1;
        while (i + count < n && p[i + count] == v && count < 63) ++count;
        emit(v, count);
        i += count;
    }
    return o;
}

bool WriteRow(uint32_t& code, PcxLineWriter& t, const uint8_t* row)
{
    if (t.rows >= t.height) return code = kRgNoMoreRows, false;
    ++t.rows;
    uint8_t* line = t.line.Data();
    // Clears the bytes that rounding to an even length added, which the copies below do not reach.
    std::memset(line, 0, size_t(t.line.Count()));
    if (t.depth == 24) {
        // Splits interleaved pixels into three planes, red first. With bgr set, c = 0 takes byte 2
        // of the pixel.
        for (uint32_t x = 0; x < t.width; ++x)
            for (uint32_t c = 0; c < 3; ++c) line[uint64_t(c) * t.bytesPerLine + x] = row[x * 3 + (t.bgr ? 2 - c : c)];
    } else {
        std::memcpy(line, row, (uint64_t(t.width) * t.depth + 7) / 8);
    }
    RGArray<uint8_t> coded;
    // In the worst case each byte is C0 or more and differs from its neighbours, so the code is
    // twice as long as the plane.
    coded.SetSize(uint64_t(t.bytesPerLine) * 2);
    if (!coded.Data()) return code = kRgOutOfMemory, false;
    for (uint32_t p = 0; p < t.planes; ++p) {
        // Each plane is coded by itself, so no run crosses from one into the next.
        const uint32_t n = EncodePlane(line + uint64_t(p) * t.bytesPerLine, t.bytesPerLine, coded.Data());
        if (!fmt::WriteOrFail(*t.dest, coded.Data(), n, code)) return false;
    }
    return true;
}

// Must be called once, after the last row: ReadColourTable looks for the block in the final 769
// bytes. Depths 1 and 24 add nothing.
bool FinishWriter(uint32_t& code, PcxLineWriter& t)
{
    if (t.depth != 8) return true;
    uint8_t block[769];
    block[0] = 12;
    for (int i = 0; i < 256; ++i) {
        block[1 + i * 3] = t.table[i].red;
        block[2 + i * 3] = t.table[i].green;
        block[3 + i * 3] = t.table[i].blue;
    }
    return fmt::WriteOrFail(*t.dest, block, 769, code);
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetPCXDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         RGResolution* resolution)
{
    return RunExportBool("rg6_GetPCXDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height) || !f.Require(bitDepth)) return;
        PcxHeader h;
        if (!ReadHeader(f.code, *src, h)) return;
        *width = h.width;
        *height = h.height;
        *bitDepth = h.Depth();
        if (resolution) *resolution = {h.xres, h.yres, 0};
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPCXPalette(RGManager source, uint32_t* count, void* palette)
{
    return RunExportBool("rg6_GetPCXPalette", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(count) || !f.Require(palette)) return;
        PcxHeader h;
        if (!ReadHeader(f.code, *src, h)) return;
        // Deeper files have no palette. For the others the caller's buffer needs room for 256
        // entries, and count is 256 even for a 1-bit file.
        if (!f.Check(h.Depth() < 9, kRgNoPalette)) return;
        ReadColourTable(*src, h, static_cast<RGBQuad*>(palette));
        *count = 256;
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadPCX(RGManager source, uint32_t* width, uint32_t* height, uint32_t depth,
                                     void* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadPCX", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        return ReadImpl(f.code, *src, width, height, depth, static_cast<RGBQuad*>(palette), flags);
    });
}

RG_EXPORT RGPcxReader RG_CALL _rg6_InitReadPCXLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    void* palette)
{
    return RunExport<RGPcxReader>("rg6_InitReadPCXLines", [&](Frame& f) -> RGPcxReader {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        // The palette argument chooses the row format: with one, rows are 8-bit indices; without
        // one, 24-bit with red first.
        PcxLineReader* r = OpenReader(f.code, *src, palette ? 8 : 24, static_cast<RGBQuad*>(palette));
        // ReadRow would refuse such a file on its first row; checking here reports it before a
        // handle exists.
        if (r && palette && r->fileDepth > 8) {
            delete r;
            f.code = kRgNoPalette;
            return nullptr;
        }
        if (r) {
            if (width) *width = r->width;
            if (height) *height = r->height;
        }
        return fmt::ListHandle(f.code, HandleKind::PcxLineReader, r, [](PcxLineReader* p) { delete p; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextPCXLine(RGPcxReader reader, uint8_t* row, uint32_t* rowIndex)
{
    return RunExportBool("rg6_ReadNextPCXLine", [&](Frame& f) {
        auto* r = LookupHandle<PcxLineReader>(HandleKind::PcxLineReader, reader);
        if (!f.Check(r != nullptr && row != nullptr, kRgBadParameter)) return;
        // The source may have gone since the reader was opened, and the reader keeps only a
        // pointer to it, so it is checked before each row.
        if (!f.Check(IsLiveValidManager(r->src), kRgInvalidManager)) return;
        ReadRow(f.code, *r, row, rowIndex);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadPCXLines(RGPcxReader reader)
{
    return RunExportBool("rg6_DestroyReadPCXLines", [&](Frame& f) {
        // Deletion depends on the handle being released first, so an unknown handle or a second
        // call ends here with an error.
        if (!f.Check(ReleaseHandle(HandleKind::PcxLineReader, reader), kRgBadParameter)) return;
        delete static_cast<PcxLineReader*>(reader);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WritePCX(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t depth, uint32_t rowStride, const void* palette,
                                         const RGResolution* resolution, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WritePCX", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst || !f.Require(pixels)) return 0;
        PcxLineWriter* t = OpenWriter(f.code, *dst, width, height, depth, static_cast<const RGBQuad*>(palette),
                                      reinterpret_cast<const ResolutionInfo*>(resolution), flags);
        if (!t) return 0;
        for (uint32_t y = 0; y < height; ++y) {
            // PCX stores the top row first, so a bottom-up image is read from its end: with 3
            // rows, y = 0 takes row 2.
            const uint32_t from = t->bottomUp ? height - 1 - y : y;
            if (!WriteRow(f.code, *t, pixels + uint64_t(from) * rowStride)) break;
            if (!ReportProgress(f.code, y, height)) break;
        }
        uint32_t c = 0;
        // The palette is attempted even after a failed row. Its code goes into c so that it cannot
        // replace the earlier error.
        if (!FinishWriter(c, *t) && !f.code) f.code = c;
        delete t;
        uint32_t size = 0;
        dst->GetSize(size);
        return size;
    });
}

RG_EXPORT RGPcxWriter RG_CALL _rg6_InitWritePCXLines(RGManager dest, uint32_t width, uint32_t height, uint32_t depth,
                                                     const void* palette, uint32_t flags)
{
    return RunExport<RGPcxWriter>("rg6_InitWritePCXLines", [&](Frame& f) -> RGPcxWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        // No resolution is passed, so those header fields stay 0.
        PcxLineWriter* t =
            OpenWriter(f.code, *dst, width, height, depth, static_cast<const RGBQuad*>(palette), nullptr, flags);
        return fmt::ListHandle(f.code, HandleKind::PcxLineWriter, t, [](PcxLineWriter* p) { delete p; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextPCXLine(RGPcxWriter writer, const uint8_t* row)
{
    return RunExportBool("rg6_WriteNextPCXLine", [&](Frame& f) {
        auto* t = LookupHandle<PcxLineWriter>(HandleKind::PcxLineWriter, writer);
        if (!f.Check(t != nullptr && row != nullptr, kRgBadParameter)) return;
        if (!f.Check(IsLiveValidManager(t->dest), kRgInvalidManager)) return;
        WriteRow(f.code, *t, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWritePCXLines(RGPcxWriter writer)
{
    return RunExportBool("rg6_DestroyWritePCXLines", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::PcxLineWriter, writer), kRgBadParameter)) return;
        auto* t = static_cast<PcxLineWriter*>(writer);
        // An 8-bit file gets its palette here, so the writer must be destroyed while dest is still
        // live. The writer is deleted in either case.
        if (IsLiveValidManager(t->dest)) FinishWriter(f.code, *t);
        else f.code = kRgInvalidManager;
        delete t;
    });
}
