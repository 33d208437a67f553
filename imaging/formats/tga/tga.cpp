// TGA reading (colour-mapped, true-colour and grey, raw or run-length coded)
// and writing (uncompressed, with a TGA 2.0 extension area and footer).
#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/convert_rows.h"
#include "core/frame.h"
#include "core/handles.h"
#include "formats/common/format_io.h"
#include "rastergem_formats.h"

using namespace Rastergem;
using fmt::Le16;

namespace {

// Converts TGA files to pixel buffers or packed DIBs and writes pixels as uncompressed TGA.
// Reading goes through the source from front to back: ReadHeader, then ReadMap, then a PixelStream
// that hands out one pixel at a time, and finally ReadTrailer, so the order of these calls is
// fixed. Writing is split into OpenWriter, WriteRow and WriteTrailer, which the one-call export
// and the line-by-line exports share through a TGALineWriter. The helpers report failure in the
// code reference they are given, and the exports at the end look up the managers and check
// arguments before calling them.
constexpr uint32_t kHeaderSize = 18, kFooterSize = 26, kExtensionSize = 495;
// 17 characters and the closing zero, which is part of the footer. Comparing or copying 18 bytes
// therefore covers the zero too.
const char kSignature[18] = "TRUEVISION-XFILE.";

// The 16-bit fields are widened to 32 bits, so that mapFirst + mapLength, at most 131070, cannot
// wrap.
struct TgaHeader {
    uint8_t idLength, mapType, imageType;
    uint32_t mapFirst, mapLength, mapEntryBits;
    uint32_t width, height, depth, descriptor;
};

bool ReadHeader(uint32_t& code, CRGIO& src, TgaHeader& h)
{
    uint8_t b[kHeaderSize];
    if (!fmt::ReadOrFail(src, b, kHeaderSize, code, kRgReadFailure)) return false;
    // Bytes 8 to 11, the image's position on a screen, are not kept.
    h = {b[0], b[1], b[2], Le16(b + 3), Le16(b + 5), b[7], Le16(b + 12), Le16(b + 14), b[16], b[17]};
    return true;
}

bool KnownType(uint32_t t) { return (t >= 1 && t <= 3) || (t >= 9 && t <= 11); }
// Relies on the type having been checked first: a run-length type is the raw type plus 8, and any
// larger number would pass here as well.
bool Rle(uint32_t t) { return t >= 9; }
bool ColourMapped(uint32_t t) { return t == 1 || t == 9; }

// A 15/16-bit value to R, G, B (alpha 255).
void Decode16(uint32_t v, uint8_t* rgba)
{
    // The value holds five bits each of red, green and blue below its top bit, which is ignored.
    // Each group lands in the upper five bits of its byte: 0x7C00 >> 7 is 0xF8, so full intensity
    // gives 248, not 255.
    rgba[0] = uint8_t((v >> 7) & 0xF8);
    rgba[1] = uint8_t((v >> 2) & 0xF8);
    rgba[2] = uint8_t((v << 3) & 0xF8);
    rgba[3] = 255;
}

// Map entry bytes to R, G, B, A (zero for unknown sizes).
void DecodeEntry(const uint8_t* e, uint32_t bits, uint8_t* rgba)
{
    // The file has blue first and the result red first. Sizes without an alpha byte are made
    // opaque.
    switch (bits) {
    case 8: rgba[0] = rgba[1] = rgba[2] = e[0], rgba[3] = 255; break;
    case 15:
    case 16: Decode16(e[0] | (e[1] << 8), rgba); break;
    case 24: rgba[0] = e[2], rgba[1] = e[1], rgba[2] = e[0], rgba[3] = 255; break;
    case 32: rgba[0] = e[2], rgba[1] = e[1], rgba[2] = e[0], rgba[3] = e[3]; break;
    default: std::memset(rgba, 0, 4);
    }
}

// Skips the image ID and reads the colour map into 256 R,G,B,A entries from
// its first index; answers first + length.
bool ReadMap(uint32_t& code, fmt::BufferedReader& in, const TgaHeader& h, uint8_t map[256][4], uint32_t& count)
{
    uint8_t id[255];
    // The map starts right after the image ID, so the ID has to be read even though it is dropped.
    // Its length is a single byte and cannot exceed the buffer.
    if (!in.Read(id, h.idLength)) return code = kRgReadFailure, false;
    // Entries that the file does not supply, such as those below its first index, stay black with
    // alpha 0.
    std::memset(map, 0, 256 * 4);
    count = 0;
    if (h.mapType != 1) return true;
    // Rounds up to whole bytes: 15 bits take 2.
    const uint32_t entryBytes = (h.mapEntryBits + 7) / 8;
    for (uint32_t i = 0; i < h.mapLength; ++i) {
        uint8_t e[32] = {};  // an entry of up to 255 bits
        if (!in.Read(e, entryBytes)) return code = kRgReadFailure, false;
        // Entries past 255 are read but not stored, because the pixels begin only after the last
        // entry. With first index 250 and length 10, six entries are kept and the other four are
        // skipped.
        const uint32_t at = h.mapFirst + i;
        if (at < 256) DecodeEntry(e, h.mapEntryBits, map[at]);
    }
    // Can be more than 256, 260 in that example, so it must not be used as an index limit without
    // a check of its own.
    count = h.mapFirst + h.mapLength;
    return true;
}

// Pixels one by one, run-length packets crossing rows as they may.
class PixelStream {
public:
    // The reader must already stand at the first pixel, so ReadMap has to run before. A pixel may
    // have at most 4 bytes, the size of last_, and ReadImpl refuses depths above 32 before it gets
    // here.
    PixelStream(fmt::BufferedReader& in, const TgaHeader& h) : in_(in), rle_(Rle(h.imageType)), bytes_((h.depth + 7) / 8) {}
    bool Next(uint8_t* px)
    {
        if (rle_) {
            if (left_ == 0) {
                uint8_t b;
                if (!in_.Byte(b)) return false;
                run_ = (b & 0x80) != 0;
                // The count is stored less one, so 0x47 stands for 72 pixels. It is at least 1,
                // which keeps the decrement below from going under zero.
                left_ = (b & 0x7F) + 1;
                // A run stores its pixel once, right after the packet byte, and later calls repeat
                // it. A raw packet reads a new pixel on each call instead.
                if (run_ && !in_.Read(last_, bytes_)) return false;
            }
            --left_;
            if (!run_ && !in_.Read(last_, bytes_)) return false;
            std::memcpy(px, last_, bytes_);
            return true;
        }
        return in_.Read(px, bytes_);
    }

private:
    fmt::BufferedReader& in_;
    bool rle_;
    uint32_t bytes_;
    // last_, left_ and run_ outlive a call, which is what lets a packet begun in one row go on in
    // the next.
    uint8_t last_[4] = {};
    uint32_t left_ = 0;
    bool run_ = false;
};

// Reads the footer and extension area after the pixels; nothing of them is kept.
void ReadTrailer(uint32_t& code, CRGIO& src)
{
    uint32_t size = 0;
    // A file shorter than a footer has none (TGA 1.0).
    if (!src.GetSize(size) || size < kFooterSize) return;
    uint8_t f[kFooterSize];
    // Seeks from the end because the buffered reader may have read beyond the pixels. The size is
    // made signed before it is negated, as minus 26 in unsigned arithmetic would be 4294967270.
    if (!src.Seek(-int32_t(kFooterSize), 2) || !src.ReadExact(f, kFooterSize)) {
        // An error found while reading the pixels is kept in preference to one found here.
        if (!code) code = kRgReadFailure;
        return;
    }
    // No signature means an older file without a footer, which is not an error.
    if (std::memcmp(f + 8, kSignature, 18) != 0) return;
    // The footer starts with the offset of the extension area, and 0 means that there is none.
    const uint32_t ext = fmt::Le32(f);
    if (ext == 0) return;
    uint8_t e[kExtensionSize];
    if (ext > size || !src.Seek(int32_t(ext), 0) || !src.ReadExact(e, kExtensionSize))
        if (!code) code = kRgReadFailure;
}

bool GetDimsImpl(uint32_t& code, CRGIO& src, uint32_t* w, uint32_t* h, uint32_t* depth)
{
    TgaHeader hd;
    if (!ReadHeader(code, src, hd)) return false;
    // Looser than ReadImpl: a depth of 12 or a width of 0 is reported here, but reading that file
    // at 24 bits gives kRgTgaHeader.
    if (hd.depth >= 33 || !KnownType(hd.imageType)) return code = kRgTgaHeader, false;
    *w = hd.width;
    *h = hd.height;
    *depth = hd.depth;
    return true;
}

void FillPalette(const uint8_t map[256][4], uint32_t count, RGBQuad* palette)
{
    // Turns red-first map entries into blue-first quads. Slots from count on repeat entry 0, and a
    // count above 256 does no harm because i stops at 255. With first index 2 and length 3, slots
    // 2 to 4 come from the file and the others are zero, since entry 0 was never filled.
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t* e = map[i < count ? i : 0];
        palette[i] = {e[2], e[1], e[0], e[3]};
    }
}

bool GetPaletteImpl(uint32_t& code, CRGIO& src, uint32_t* count, RGBQuad* palette)
{
    TgaHeader hd;
    if (!ReadHeader(code, src, hd)) return false;
    // Tested before the type, so a true-colour file is answered with kRgNoPalette, not with a
    // header error.
    if (hd.depth > 8) return code = kRgNoPalette, false;
    if (!KnownType(hd.imageType) || hd.mapType != 1) return code = kRgTgaHeader, false;
    fmt::BufferedReader in(src);
    uint8_t map[256][4];
    // Counted in a local variable, so the caller's count and palette stay as they were when the
    // map cannot be read.
    uint32_t n = 0;
    if (!ReadMap(code, in, hd, map, n)) return false;
    FillPalette(map, n, palette);
    *count = n;
    return true;
}

void* ReadImpl(uint32_t& code, CRGIO& src, uint32_t* outW, uint32_t* outH, uint32_t depth, RGBQuad* palette,
               uint32_t flags)
{
    const bool dib = flags & 2, padded = flags & 8;
    // A DIB has padded rows anyway, and asking for both forms at once is refused.
    if (dib && padded) return code = kRgBadParameter, nullptr;
    TgaHeader hd;
    if (!ReadHeader(code, src, hd)) return nullptr;
    fmt::BufferedReader in(src);
    uint8_t map[256][4];
    uint32_t mapCount = 0;
    fmt::ResultBlock out;
    const uint32_t w = hd.width, h = hd.height;
    // Bit 0x20 means that the first row in the file is the top one. Without it file row r belongs
    // at h - 1 - r, which the loops below work out for each row.
    const bool topFirst = (hd.descriptor & 0x20) != 0;
    if (depth == 8 && !dib) {
        // fallthrough to the 8-bit path below
    } else if (!dib && depth != 24 && depth != 32) {
        return code = kRgBadParameter, nullptr;
    }
    // A DIB request at depth 8 comes this way too. At any other depth, even 0, a DIB takes the
    // second branch, which picks the depth itself.
    const bool eightBit = depth == 8;
    if (eightBit) {
        if (hd.depth > 8) return code = kRgNoPalette, nullptr;
        // Grey run-length files (type 11) are read like raw grey ones.
        if (hd.imageType != 1 && hd.imageType != 3 && hd.imageType != 9 && hd.imageType != 11)
            return code = kRgNoPalette, nullptr;
        if (w == 0 || h == 0) return code = kRgTgaHeader, nullptr;
        // The caller's palette is needed just for plain pixels, as a DIB carries its own colour
        // table.
        if (!dib && !palette) return code = kRgBadParameter, nullptr;
        // Needed even for a grey file without a map, because it also steps over the image ID.
        if (!ReadMap(code, in, hd, map, mapCount)) return nullptr;
        RGBQuad pal[256];
        // A map in the file is used as the palette for grey images as well. Without one a
        // colour-mapped image has no meaning and is refused, while a grey one gets a ramp.
        if (hd.mapType == 1) {
            FillPalette(map, mapCount, pal);
        } else if (ColourMapped(hd.imageType)) {
            return code = kRgTgaHeader, nullptr;
        } else {
            for (uint32_t i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
        }
        const uint64_t stride = (dib || padded) ? fmt::PaddedRow(w, 8) : w;
        if (!out.Allocate(code, w, h, stride, dib, 8, 256)) return nullptr;
        // Copies 256 entries, 1024 bytes, whatever the map's length, so the caller's array must
        // have room for them all.
        std::memcpy(dib ? out.ColourTable() : palette, pal, sizeof pal);
        PixelStream ps(in, hd);
        for (uint32_t r = 0; r < h && !code; ++r) {
            uint8_t* row = out.TopRow(topFirst ? r : h - 1 - r);
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t px[4];
                if (!ps.Next(px)) {
                    // Ends both loops but does not drop the buffer: the rows read so far are still
                    // returned, along with the code.
                    code = kRgReadFailure;
                    break;
                }
                row[x] = px[0];
            }
            if (!code) ReportProgress(code, r, h);
        }
    } else {
        // The requested depth is ignored for a DIB. Files of 24 or 32 bits keep theirs and the
        // rest become 24, so an 8-bit grey file gives a 24-bit DIB.
        if (dib) depth = (hd.depth == 24 || hd.depth == 32) ? hd.depth : 24;
        if (hd.depth < 8 || hd.depth > 32 || !KnownType(hd.imageType) || w == 0 || h == 0)
            return code = kRgTgaHeader, nullptr;
        if (hd.depth != 8 && hd.depth != 15 && hd.depth != 16 && hd.depth != 24 && hd.depth != 32)
            return code = kRgTgaHeader, nullptr;
        if (!ReadMap(code, in, hd, map, mapCount)) return nullptr;
        // Having a map is not enough to use it: a true-colour file may carry one too, and its
        // pixels are colours, not indices.
        const bool lookup = hd.mapType == 1 && (ColourMapped(hd.imageType) || hd.imageType == 11);
        if (ColourMapped(hd.imageType) && hd.mapType != 1) return code = kRgTgaHeader, nullptr;
        const uint32_t bpp = depth / 8;
        uint64_t stride = uint64_t(w) * bpp;
        // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes and get 12.
        if (dib || padded) stride = fmt::PaddedRow(w, depth);
        if (!out.Allocate(code, w, h, stride, dib, depth, 0)) return nullptr;
        PixelStream ps(in, hd);
        for (uint32_t r = 0; r < h && !code; ++r) {
            uint8_t* row = out.TopRow(topFirst ? r : h - 1 - r);
            for (uint32_t x = 0; x < w; ++x) {
                // px receives the 1 to 4 bytes stored in the file, c is the same pixel as red,
                // green, blue, alpha. Passing through c keeps input and output depths independent.
                uint8_t px[4], c[4];
                if (!ps.Next(px)) {
                    code = kRgReadFailure;
                    break;
                }
                if (hd.depth == 8) {
                    if (lookup) std::memcpy(c, map[px[0]], 4);
                    else c[0] = c[1] = c[2] = px[0], c[3] = 255;
                } else if (hd.depth <= 16) {
                    const uint32_t v = px[0] | (px[1] << 8);
                    if (lookup) {
                        // A 15- or 16-bit index can go beyond the 256 entries kept, and such a
                        // pixel becomes zero in all channels.
                        if (v < 256) std::memcpy(c, map[v], 4);
                        else std::memset(c, 0, 4);
                    } else {
                        Decode16(v, c);
                    }
                } else {
                    c[0] = px[2], c[1] = px[1], c[2] = px[0], c[3] = hd.depth == 32 ? px[3] : 255;
                }
                // At 24 bits this leaves out the alpha byte, the fourth in c.
                std::memcpy(row + uint64_t(x) * bpp, c, bpp);
            }
            // DIB and padded rows are delivered blue first, so the finished row is swapped in
            // place. Plain rows stay red first.
            if (dib || padded) {
                if (bpp == 3) SwapRedBlue24(row, w, 1);
                else SwapRedBlue32(row, w, 1);
            }
            if (!code) ReportProgress(code, r, h);
        }
    }
    // Also runs after a failed pixel read and leaves that code alone. The buffer and its size are
    // returned even when code is set, so callers have to look at the code as well as the pointer.
    ReadTrailer(code, src);
    *outW = w;
    *outH = h;
    return out.Release();
}

// ---- Writing ----

struct TGALineWriter {
    // Not owned. The caller may close it while the writer is still open, which is why the line
    // exports check it before each use.
    CRGIO* dest;
    uint32_t width, height, rows;
    // bottomUp matters only to _rg6_WriteTGA, which picks its source rows by it. WriteRow stores
    // rows in the order they arrive.
    bool bgr, bottomUp;
    uint8_t header[kHeaderSize];
    uint32_t stride, bytesPerPixel;
    // Working copy of one row, so that swapping colours does not change the caller's pixels.
    RGArray<uint8_t> row;
};

TGALineWriter* OpenWriter(uint32_t& code, CRGIO& dest, uint32_t w, uint32_t h, uint32_t depth, const RGBQuad* palette,
                          uint32_t flags)
{
    if (w == 0 || h == 0 || (depth != 8 && depth != 24 && depth != 32) || (depth == 8 && !palette))
        return code = kRgBadParameter, nullptr;
    auto* t = new (std::nothrow) TGALineWriter{&dest, w, h, 0, (flags & 8) != 0, (flags & 4) != 0, {}, 0, depth / 8, {}};
    if (!t) return code = kRgOutOfMemory, nullptr;
    t->row.SetSize(uint64_t(w) * t->bytesPerPixel);
    // From here on each failure must delete t before returning, as nobody else knows of it yet.
    if (!t->row.Data()) {
        delete t;
        return code = kRgOperationFailed, nullptr;
    }
    uint8_t* b = t->header;
    std::memset(b, 0, kHeaderSize);
    if (depth == 8) {
        b[1] = 1;
        b[2] = 1;
        fmt::PutLe16(b + 5, 256);
        b[7] = 24;
        b[17] = 0x28;
    } else {
        b[2] = 2;
        // Bit 0x20 declares the top row first, and ReadImpl tests the same bit. The rows must
        // therefore be written from top to bottom.
        b[17] = 0x20;
    }
    fmt::PutLe16(b + 12, w);
    fmt::PutLe16(b + 14, h);
    b[16] = uint8_t(depth);
    if (!fmt::WriteOrFail(dest, b, kHeaderSize, code)) {
        delete t;
        return nullptr;
    }
    if (depth == 8) {
        uint8_t map[768];
        // Map entries have 3 bytes, blue first, so the fourth byte of each palette entry is not
        // stored.
        for (int i = 0; i < 256; ++i) {
            map[i * 3] = palette[i].blue;
            map[i * 3 + 1] = palette[i].green;
            map[i * 3 + 2] = palette[i].red;
        }
        if (!fmt::WriteOrFail(dest, map, 768, code)) {
            delete t;
            return nullptr;
        }
    }
    return t;
}

bool WriteRow(uint32_t& code, TGALineWriter& t, const uint8_t* src)
{
    if (t.rows >= t.height) return code = kRgNoMoreRows, false;
    const uint32_t n = t.width * t.bytesPerPixel;
    std::memcpy(t.row.Data(), src, n);
    // The file needs blue first. Rows come in red first unless flag 8 was given, and 8-bit rows
    // are indices with nothing to swap.
    if (!t.bgr && t.bytesPerPixel == 3) SwapRedBlue24(t.row.Data(), t.width, 1);
    if (!t.bgr && t.bytesPerPixel == 4) SwapRedBlue32(t.row.Data(), t.width, 1);
    // Counted before the write, so a row that fails to be written still uses up its place.
    ++t.rows;
    return fmt::WriteOrFail(*t.dest, t.row.Data(), n, code);
}

bool WriteTrailer(uint32_t& code, TGALineWriter& t)
{
    // The size before anything is added here is the offset of the extension area, which the footer
    // needs. A 2 x 2 image at 24 bits gives 18 + 12 = 30.
    uint32_t offset = 0;
    t.dest->GetSize(offset);
    uint8_t e[kExtensionSize] = {};
    fmt::PutLe16(e, kExtensionSize);
    const std::time_t now = std::time(nullptr);
    std::tm lt{};
#if defined(_MSC_VER) || defined(__MINGW32__)
    localtime_s(&lt, &now);
#else
    localtime_r(&now, &lt);
#endif
    // tm counts months from 0 and years from 1900, while the file wants 1 to 12 and the full year.
    const uint32_t when[6] = {uint32_t(lt.tm_mon + 1), uint32_t(lt.tm_mday), uint32_t(lt.tm_year + 1900),
                              uint32_t(lt.tm_hour), uint32_t(lt.tm_min), uint32_t(lt.tm_sec)};
    for (int i = 0; i < 6; ++i) fmt::PutLe16(e + 367 + 2 * i, when[i]);
    // Copies the 11 characters without an end mark, which the zeroed area supplies.
    std::memcpy(e + 426, "RG 6.0.4.10", 11);
    fmt::PutLe16(e + 467, 4);
    e[469] = ' ';
    // This and the next value are the pixel aspect ratio, 1 to 1.
    fmt::PutLe16(e + 474, 1);
    fmt::PutLe16(e + 476, 1);
    // 3 marks the fourth byte of 32-bit pixels as real alpha, 0 says that there is none.
    e[494] = t.bytesPerPixel == 4 ? 3 : 0;
    uint8_t f[kFooterSize] = {};
    fmt::PutLe32(f, offset);
    std::memcpy(f + 8, kSignature, 18);
    // The footer has to come last, because readers look for it in the final 26 bytes of the file.
    return fmt::WriteOrFail(*t.dest, e, kExtensionSize, code) && fmt::WriteOrFail(*t.dest, f, kFooterSize, code);
}

}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetTGADims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth)
{
    return RunExportBool("rg6_GetTGADims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height) || !f.Require(bitDepth)) return;
        GetDimsImpl(f.code, *src, width, height, bitDepth);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetTGAPalette(RGManager source, uint32_t* count, void* palette)
{
    return RunExportBool("rg6_GetTGAPalette", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(count) || !f.Require(palette)) return;
        GetPaletteImpl(f.code, *src, count, static_cast<RGBQuad*>(palette));
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadTGA(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     void* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadTGA", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(width) || !f.Require(height)) return nullptr;
        return ReadImpl(f.code, *src, width, height, bitDepth, static_cast<RGBQuad*>(palette), flags);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteTGA(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, const void* palette, uint32_t unused,
                                         uint32_t flags)
{
    (void)unused;
    return RunExport<uint32_t>("rg6_WriteTGA", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst || !f.Require(pixels)) return 0;
        TGALineWriter* t = OpenWriter(f.code, *dst, width, height, bitDepth, static_cast<const RGBQuad*>(palette), flags);
        if (!t) return 0;
        for (uint32_t y = 0; y < height && !f.code; ++y) {
            // The file is always written top row first, so for a bottom-up buffer the first row
            // comes from its end: with height 3 the order is 2, 1, 0.
            const uint32_t from = t->bottomUp ? height - 1 - y : y;
            // Multiplied in 64 bits, since row number times stride can go beyond 32 bits in a
            // large image.
            if (!WriteRow(f.code, *t, pixels + uint64_t(from) * rowStride)) break;
            ReportProgress(f.code, y, height);
        }
        if (f.code != kRgWriteFailure) {
            // The trailer has its own code, so an error from the loop is not replaced. It is left
            // out only after a failed write, and a stop for another reason still gets one.
            uint32_t c = 0;
            if (!WriteTrailer(c, *t) && !f.code) f.code = c;
        }
        delete t;
        uint32_t size = 0;
        dst->GetSize(size);
        // Answers the size of the whole destination, not a count of the bytes added, and 0 when a
        // write failed. Other errors leave the size and show up in the code alone.
        return f.code == kRgWriteFailure ? 0 : size;
    });
}

RG_EXPORT RGTgaWriter RG_CALL _rg6_InitWriteTGALines(RGManager dest, uint32_t width, uint32_t height,
                                                     uint32_t bitDepth, const void* palette, uint32_t flags)
{
    return RunExport<RGTgaWriter>("rg6_InitWriteTGALines", [&](Frame& f) -> RGTgaWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        TGALineWriter* t = OpenWriter(f.code, *dst, width, height, bitDepth, static_cast<const RGBQuad*>(palette), flags);
        return fmt::ListHandle(f.code, HandleKind::TgaLineWriter, t, [](TGALineWriter* p) { delete p; });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextTGALine(RGTgaWriter writer, const uint8_t* row)
{
    return RunExportBool("rg6_WriteNextTGALine", [&](Frame& f) {
        auto* t = LookupHandle<TGALineWriter>(HandleKind::TgaLineWriter, writer);
        if (!f.Check(t != nullptr && row != nullptr, kRgOutOfMemory)) return;
        // The manager may have been closed since the writer was opened, and the writer holds just
        // a pointer to it.
        if (!f.Check(IsLiveValidManager(t->dest), kRgInvalidManager)) return;
        WriteRow(f.code, *t, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteTGALines(RGTgaWriter writer)
{
    return RunExportBool("rg6_DestroyWriteTGALines", [&](Frame& f) {
        // The handle is taken off the list before the object is freed, so a second call with the
        // same value stops here and does not delete twice. The cast below depends on this check
        // too.
        if (!f.Check(ReleaseHandle(HandleKind::TgaLineWriter, writer), kRgOutOfMemory)) return;
        auto* t = static_cast<TGALineWriter*>(writer);
        // The trailer is written even if fewer rows than the height were supplied. With the
        // destination gone it is skipped, but the writer is still freed.
        if (IsLiveValidManager(t->dest)) WriteTrailer(f.code, *t);
        else f.code = kRgInvalidManager;
        delete t;
    });
}
