// TIFF writing: the page set-up with the thread's settings and payloads, the
// pixel writers for strips and tiles, and the one-shot, row-by-row and
// multi-page writes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "colour/colour_ops.h"
#include "core/io.h"
#include "core/library.h"
#include "core/rgerrors.h"
#include "formats/tiff/tiff_codec.h"

namespace Rastergem {

namespace {

// Writes TIFF pages through libtiff to a CRGIO destination. A writer is opened, each page gets its
// tags in SetUpTIFFPage, its rows follow, and closing flushes the last page and frees the writer.
// The one-shot, row-by-row and multi-page entry points all run this sequence. The writer carries
// the page's size, depth, layout and count of rows written from the set-up to the pixel writers,
// so set-up must come before the first row of a page. Settings and payloads are read from the
// thread state at set-up.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

bool IsWriteDepth(uint32_t d)
{
    switch (d) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64: return true;
    default: return false;
    }
}

bool OneOf(uint32_t c, std::initializer_list<uint32_t> list)
{
    return std::find(list.begin(), list.end(), c) != list.end();
}

// The compression stored for the caller's value at a depth.
uint32_t StoredCompression(uint32_t depth, uint32_t c)
{
    uint32_t out = c;
    switch (depth) {
    // Value 1 means uncompressed and is the fallback throughout. Bilevel pages keep the fax
    // schemes 2, 3 and 4, which the deeper formats below replace with 1.
    case 1: out = c == 0 || c == 7 ? 1 : c; break;
    case 4:
    case 8:
    case 16: out = c == 1 || c >= 5 ? c : 1; break;
    case 24:
    case 32: out = OneOf(c, {0, 2, 3, 4, 32771}) ? 1 : c; break;
    default: out = OneOf(c, {0, 2, 3, 4, 7, 32771, 32908, 32909}) ? 1 : c; break;
    }
    // JPEG needs 8-bit samples; a codec this libtiff lacks would fail every strip.
    if (out == COMPRESSION_JPEG && (depth == 4 || depth == 16)) out = 1;
    // The range is tested before the cast, which would otherwise turn 65541 into 5 and pick a
    // different codec.
    if (out > 0xFFFF || !TIFFIsCODECConfigured(uint16_t(out))) out = 1;
    return out;
}

// Swaps the first and third byte of each pixel in place; the second and a fourth byte stay as they
// are.
void SwapRB(uint8_t* row, uint32_t pixels, uint32_t bytesPerPixel)
{
    if (bytesPerPixel == 3) {
        uint32_t ignored = 0;
        SwapRedBlueRow(ignored, row, row, pixels);
        return;
    }
    for (uint32_t i = 0; i < pixels; ++i, row += bytesPerPixel) std::swap(row[0], row[2]);
}

void SwapRB(uint16_t* row, uint32_t pixels, uint32_t samples)
{
    for (uint32_t i = 0; i < pixels; ++i, row += samples) std::swap(row[0], row[2]);
}

// Strips or tiles of one page from the caller's rows; T is the element the stride counts.
template <class T>
bool WritePixels(uint32_t& code, TIFFPageWriter* w, const T* pixels, uint32_t rowStride, uint32_t flags,
                 uint32_t depth, bool swapAllowed)
{
    if (!w || !w->tif || !pixels) return Fail(code, kRgBadParameter);
    TIFF* tif = w->tif;
    const bool bottomUp = flags & kTiffWriteBottomUp;
    // Samples per pixel in units of T: 24 bits in bytes gives 3, 64 bits in 16-bit words gives 4.
    // Single-sample depths are listed because the division does not suit them, 4 / 8 being 0.
    const uint32_t samples = depth == 1 || depth == 4 || depth == 8 || depth == 16 ? 1u : depth / (8 * sizeof(T));
    const bool swap = swapAllowed && (flags & kTiffWriteBgr) && samples >= 3;
    const uint32_t h = w->height;
    // Maps an output row to the caller's row. With 100 rows stored bottom-up, output row 0 is
    // source row 99. The offset is taken in 64 bits because rows times stride can exceed 32.
    auto sourceRow = [&](uint32_t y) { return pixels + uint64_t(bottomUp ? h - 1 - y : y) * rowStride; };
    if (!w->tiled) {
        if (rowStride == 0) return Fail(code, kRgOutOfMemory);
        const uint64_t scan = uint64_t(TIFFScanlineSize64(tif));
        // The buffer holds at least one libtiff scanline, rounded up to whole elements, so a short
        // stride cannot make libtiff read past its end. For 16-bit elements a scanline of 7 bytes
        // needs 4.
        const uint64_t rowElems = std::max<uint64_t>(rowStride, (scan + sizeof(T) - 1) / sizeof(T));
        std::vector<T> buf;
        try {
            buf.assign(size_t(rowElems), T(0));
        } catch (...) {
            return Fail(code, kRgOutOfMemory);
        }
        for (uint32_t y = 0; y < h; ++y) {
            // The row counter belongs to the writer and goes on from earlier calls for the same
            // page, whereas y counts the rows of this call.
            if (w->rowsWritten >= h) return Fail(code, kRgNoMoreRows);
            // A full stride is read for every row, the last one included, so the caller's buffer
            // must hold height x rowStride elements. Working on a copy keeps the swap and
            // libtiff's in-place predictor away from the caller's pixels.
            std::memcpy(buf.data(), sourceRow(y), size_t(rowStride) * sizeof(T));
            if (swap) SwapRB(buf.data(), w->width, samples);
            if (TIFFWriteScanline(tif, buf.data(), w->rowsWritten, 0) < 0) return Fail(code, kRgWriteFailure);
            ++w->rowsWritten;
            if (!ReportProgress(code, y, h)) return false;
        }
        return true;
    }
    uint32_t tw = 0, tl = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
    const uint64_t tileSize = uint64_t(TIFFTileSize64(tif));
    if (tw == 0 || tl == 0 || tileSize == 0 || tileSize > kTiffMaxSingleAlloc) return Fail(code, kRgOutOfMemory);
    std::vector<uint8_t> tile;
    try {
        tile.resize(size_t(tileSize));
    } catch (...) {
        return Fail(code, kRgOutOfMemory);
    }
    const uint64_t tileRowBytes = uint64_t(tw) * depth / 8;
    for (uint32_t ty = 0; ty < h; ty += tl) {
        for (uint32_t tx = 0; tx < w->width; tx += tw) {
            // Edge tiles are only partly covered by the image, so the buffer is cleared each time
            // to keep the previous tile's pixels out of the remainder.
            std::fill(tile.begin(), tile.end(), uint8_t(0));
            // With width 300 and tiles 256 wide, the second tile has 44 columns. At 24 bits its
            // rows start at source byte 768 and take 132 bytes; at 1 bit they start at byte 32 and
            // take 6, rounded up.
            const uint32_t cols = std::min(tw, w->width - tx), rows = std::min(tl, h - ty);
            // Tile widths are multiples of 16, so every tile starts on a whole byte.
            const uint64_t offset = uint64_t(tx) * depth / 8, bytes = (uint64_t(cols) * depth + 7) / 8;
            for (uint32_t r = 0; r < rows; ++r) {
                uint8_t* d = tile.data() + r * tileRowBytes;
                std::memcpy(d, reinterpret_cast<const uint8_t*>(sourceRow(ty + r)) + offset, size_t(bytes));
                if (swap) SwapRB(reinterpret_cast<T*>(d), cols, samples);
            }
            if (TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0) < 0) return Fail(code, kRgWriteFailure);
        }
        if (!ReportProgress(code, ty, h)) return false;
        // Stops before ty += tl would wrap past 32 bits and start again at the top of the page.
        if (uint64_t(ty) + tl > 0xFFFFFFFFull) break;
    }
    // Marks the page as full, so that a further single row is refused with kRgNoMoreRows.
    w->rowsWritten = h;
    return true;
}

template <class T>
bool SetPayload(TIFF* tif, uint32_t tag, const RGArray<T>& data)
{
    // An empty payload, or one whose length does not fit the 32-bit count, is left out and counts
    // as success. Only a tag that libtiff refuses makes this false.
    if (data.Empty() || data.Count() > 0xFFFFFFFFull) return true;
    return TIFFSetField(tif, tag, uint32_t(data.Count()), data.Data()) == 1;
}

// The resource block without its IPTC resource (0x0404), for a file whose IPTC
// goes to its own tag: readers take IPTC inside a TIFF's resources for a
// non-standard copy. A block that does not parse is kept as it is.
std::vector<uint8_t> WithoutIptcResource(const RGArray<unsigned char>& block)
{
    const uint8_t* b = block.Data();
    const uint64_t n = block.Count();
    std::vector<uint8_t> out;
    out.reserve(size_t(n));
    uint64_t at = 0;
    while (at < n) {
        // Twelve bytes is the smallest resource: 4 of signature, 2 of identifier, 2 for an empty
        // name and 4 of size. The length test must come first, as it covers the fixed bytes read
        // here.
        if (n - at < 12 || b[at] != '8' || b[at + 1] != 'B' || b[at + 2] != 'I' || b[at + 3] != 'M')
            return std::vector<uint8_t>(b, b + n);
        const uint32_t id = uint32_t(b[at + 4]) << 8 | b[at + 5];
        // The name is a length byte plus its characters, padded to an even total: length 0 takes 2
        // bytes, length 3 takes 4 and length 4 takes 6.
        uint64_t name = 1 + uint64_t(b[at + 6]);
        name += name & 1;
        const uint64_t sizeAt = at + 6 + name;
        if (sizeAt + 4 > n) return std::vector<uint8_t>(b, b + n);
        uint64_t size = uint64_t(b[sizeAt]) << 24 | uint64_t(b[sizeAt + 1]) << 16 | uint64_t(b[sizeAt + 2]) << 8 |
                        b[sizeAt + 3];
        // The data is padded in the same way, but the stored size leaves the pad byte out: a size
        // of 5 occupies 6 bytes.
        size += size & 1;
        const uint64_t end = sizeAt + 4 + size;
        if (end > n) return std::vector<uint8_t>(b, b + n);
        if (id != 0x0404) out.insert(out.end(), b + at, b + end);
        at = end;
    }
    return out;
}

}  // namespace

// Gives 0 for a null destination and when the size cannot be read, so 0 does not tell an empty
// destination from a failure.
uint32_t DestinationSize(CRGIO* dest)
{
    uint32_t size = 0;
    return dest && dest->GetSize(size) ? size : 0;
}

uint32_t DestinationPosition(CRGIO* dest)
{
    uint32_t pos = 0;
    return dest && dest->GetPos(pos) ? pos : 0;
}

// The caller owns the returned writer and must end it with CloseTIFFWriter or
// CloseTIFFWriterChecked. The destination has to stay valid until then, because closing still
// writes to it. No tags are set here, so SetUpTIFFPage comes next.
TIFFPageWriter* OpenTIFFWriter(uint32_t& code, CRGIO* dest, uint32_t flags)
{
    auto* w = new (std::nothrow) TIFFPageWriter;
    if (!w) return Fail(code, kRgOutOfMemory), nullptr;
    w->dest = dest;
    w->tif = OpenTIFFOnManager(dest, (flags & kTiffWriteAppend) ? "a" : "w");
    if (!w->tif) {
        delete w;
        return Fail(code, kRgTiff), nullptr;
    }
    return w;
}

// Prepares the current page and must run once for each page before its rows. On failure the writer
// stays open and the caller still has to close it. Tag results are gathered in ok, so later tags
// are still set after one is refused, and the failure is reported once at the end.
bool SetUpTIFFPage(uint32_t& code, TIFFPageWriter* w, uint32_t width, uint32_t height, uint32_t depth,
                   const RGBQuad* palette, uint32_t compression, const ResolutionInfo* resolution, uint32_t flags)
{
    if (!w || !w->tif) return Fail(code, kRgBadParameter);
    if (!IsWriteDepth(depth) || width == 0 || height == 0) return Fail(code, kRgBadParameter);
    const uint32_t c = StoredCompression(depth, compression);
    // JPEG stores altered sample values, which would be useless as palette indexes, so 8-bit JPEG
    // pages are written as grey and need no palette.
    const bool grey = (flags & kTiffWriteGrey) || c == COMPRESSION_JPEG;
    if ((depth == 4 || depth == 8) && !grey && !palette) return Fail(code, kRgBadParameter);
    ThreadState* ts = GetThreadState();
    if (!ts) return Fail(code, kRgOutOfMemory);
    TIFF* tif = w->tif;
    // Restarts the row count, which a previous page has left at its own height.
    w->rowsWritten = 0;
    w->width = width;
    w->height = height;
    w->bitDepth = depth;
    w->flags = flags;
    w->tiled = (flags & kTiffWriteTiles) != 0;

    uint16_t spp = 1, bps = 8, photometric = PHOTOMETRIC_MINISBLACK;
    bool alpha = false, cmyk = false, colormap = false;
    switch (depth) {
    case 1:
        bps = 1;
        // The flag only declares how the bits are to be read; the pixel writers do not invert
        // them.
        photometric = (flags & kTiffWriteMinIsBlack) ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE;
        break;
    case 4:
    case 8:
        bps = uint16_t(depth);
        colormap = !grey;
        photometric = colormap ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK;
        break;
    case 16: bps = 16; break;
    case 24:
    case 48:
        spp = 3;
        bps = depth == 24 ? 8 : 16;
        photometric = PHOTOMETRIC_RGB;
        break;
    default:  // 32, 64
        spp = 4;
        bps = depth == 32 ? 8 : 16;
        // The fourth sample is either black ink or alpha, so a page gets the ink set tag or the
        // extra sample tag below, but not both.
        cmyk = (flags & kTiffWriteCmyk) != 0;
        alpha = !cmyk;
        photometric = cmyk ? PHOTOMETRIC_SEPARATED : PHOTOMETRIC_RGB;
        break;
    }
    bool ok = TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bps) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(c)) == 1;
    if (alpha) {
        // Buffers hold unassociated alpha, as the readers deliver it: written as such, a read
        // and write cycle keeps every sample.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        ok &= TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra) == 1;
    }
    if (cmyk) ok &= TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK) == 1;
    if (colormap) {
        // Palette bytes widened to 16 bits: v x 257 = round(v / 255 x 65535).
        const uint32_t n = 1u << bps;
        std::vector<uint16_t> r(n), g(n), b(n);
        for (uint32_t i = 0; i < n; ++i) {
            r[i] = uint16_t(palette[i].red * 257);
            g[i] = uint16_t(palette[i].green * 257);
            b[i] = uint16_t(palette[i].blue * 257);
        }
        ok &= TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data()) == 1;
    }
    // These two fields exist in libtiff only once JPEG has been chosen, so the compression tag has
    // to be set before them. Tables mode 0 makes each strip or tile carry its own tables.
    if (c == COMPRESSION_JPEG) {
        ok &= TIFFSetField(tif, TIFFTAG_JPEGQUALITY, int(ts->tiff.jpegQuality)) == 1;
        ok &= TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0) == 1;
    }
    // libtiff's differencing works on whole bytes per sample.
    if (depth != 1 && bps >= 8 && (flags & kTiffWritePredictor) && (c == 5 || c == 8 || c == 32946))
        ok &= TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) == 1;

    // Without a usable record the page gets 1 by 1 with no unit, which states square pixels and no
    // physical size.
    double rx = 1, ry = 1;
    uint32_t unit = 1;
    // A record left empty (a multi-page callback that gives none) counts as no record.
    if (resolution && (resolution->x != 0 || resolution->y != 0 || resolution->unit != 0)) {
        // The range is tested before the conversion, which is undefined for values that do not
        // fit. Negative or too large values become 0, and a fraction is cut off.
        rx = resolution->x >= 0 && resolution->x < 4294967296.0 ? double(uint32_t(resolution->x)) : 0;
        ry = resolution->y >= 0 && resolution->y < 4294967296.0 ? double(uint32_t(resolution->y)) : 0;
        // libtiff refuses units other than none, inch and centimetre.
        unit = resolution->unit >= 1 && resolution->unit <= 3 ? resolution->unit : 1;
    }
    ok &= TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ts->tiff.orientation)) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(unit)) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_XRESOLUTION, rx) == 1;
    ok &= TIFFSetField(tif, TIFFTAG_YRESOLUTION, ry) == 1;
    // A text set for the thread replaces the default, which names the library version and the
    // libtiff in use.
    if (ts->tiff.softwareSet) {
        ok &= TIFFSetField(tif, TIFFTAG_SOFTWARE, ts->tiff.software.c_str()) == 1;
    } else {
        char software[1024];
        std::snprintf(software, sizeof software, "Rastergem (%s), using %s", kRastergemVersion, TIFFGetVersion());
        ok &= TIFFSetField(tif, TIFFTAG_SOFTWARE, software) == 1;
    }
    if (w->tiled) {
        uint32_t tw = ts->tiff.tileWidth, tl = ts->tiff.tileLength;
        // Adjusts both values in place: libtiff replaces sizes below 1 with its default and rounds
        // others up to a multiple of 16, so 100 becomes 112. The tile writer relies on that
        // multiple for its byte offsets.
        TIFFDefaultTileSize(tif, &tw, &tl);
        ok &= TIFFSetField(tif, TIFFTAG_TILEWIDTH, tw) == 1;
        ok &= TIFFSetField(tif, TIFFTAG_TILELENGTH, tl) == 1;
    } else {
        uint32_t rows;
        // A JPEG page is one strip of full height. Otherwise a setting of -1 asks for libtiff's
        // default, and other values below 1 are raised to 1. The default depends on the row size,
        // so width, depth and samples must already be set.
        if (c == COMPRESSION_JPEG) rows = height;
        else if (ts->tiff.rowsPerStrip != -1) rows = uint32_t(std::max<int32_t>(ts->tiff.rowsPerStrip, 1));
        else rows = TIFFDefaultStripSize(tif, 0);
        ok &= TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows) == 1;
    }
    ok &= SetPayload(tif, TIFFTAG_XMLPACKET, ts->tiff.xmp);
    ok &= SetPayload(tif, 32932, ts->tiff.annotations);
    // The limit leaves room for the padding below without passing 32 bits.
    if (!ts->tiff.iptc.Empty() && ts->tiff.iptc.Count() < 0xFFFFFFF0ull) {
        // Stored as LONG values, so the payload is padded with zero bytes to whole values.
        std::vector<uint8_t> iptc(ts->tiff.iptc.begin(), ts->tiff.iptc.end());
        // Rounds up to a multiple of 4: 5 bytes become 8, and 8 stay 8.
        iptc.resize((iptc.size() + 3) & ~size_t(3), 0);
        ok &= TIFFSetField(tif, TIFFTAG_RICHTIFFIPTC, uint32_t(iptc.size()), iptc.data()) == 1;
        // Notes on the stream that this IPTC data is kept as LONG values, together with the byte
        // order of the file.
        if (TiffStream* st = StreamOf(tif)) {
            st->iptcAsLong = true;
            st->bigEndian = TIFFIsBigEndian(tif) != 0;
        }
    }
    ok &= SetPayload(tif, TIFFTAG_ICCPROFILE, ts->outputIccProfile);
    if (!ts->tiff.iptc.Empty() && !ts->tiff.photoshopResources.Empty() &&
        ts->tiff.photoshopResources.Count() <= 0xFFFFFFFFull) {
        const std::vector<uint8_t> resources = WithoutIptcResource(ts->tiff.photoshopResources);
        // A block that held nothing but IPTC is empty by now, and its tag is then left out.
        if (!resources.empty())
            ok &= TIFFSetField(tif, TIFFTAG_PHOTOSHOP, uint32_t(resources.size()), resources.data()) == 1;
    } else {
        ok &= SetPayload(tif, TIFFTAG_PHOTOSHOP, ts->tiff.photoshopResources);
    }
    if (!ok) return Fail(code, kRgTiff);
    return true;
}

// The stride counts bytes. Red and blue can be swapped only at 24 and 32 bits, where a pixel has
// separate 8-bit colour samples.
bool WriteTIFFPixels8(uint32_t& code, TIFFPageWriter* w, const uint8_t* pixels, uint32_t rowStride, uint32_t flags)
{
    if (!w) return Fail(code, kRgBadParameter);
    const bool swap = w->bitDepth == 24 || w->bitDepth == 32;
    return WritePixels<uint8_t>(code, w, pixels, rowStride, flags, w->bitDepth, swap);
}

// The stride counts 16-bit elements, not bytes: 100 pixels at 48 bits make 300. Swapping may stay
// enabled for depth 16 because WritePixels also asks for at least three samples.
bool WriteTIFFPixels16(uint32_t& code, TIFFPageWriter* w, const uint16_t* pixels, uint32_t rowStride,
                       uint32_t flags)
{
    if (!w) return Fail(code, kRgBadParameter);
    return WritePixels<uint16_t>(code, w, pixels, rowStride, flags, w->bitDepth, true);
}

// Flushes and closes: false when the data or the directory could not be written.
static bool FinishWriter(TIFFPageWriter* w)
{
    if (!w) return false;
    bool ok = true;
    if (w->tif) {
        // The result of the flush is the only sign of failure that is kept, so it has to come
        // before the close. The writer is deleted whatever the outcome and must not be used again.
        ok = TIFFFlush(w->tif) == 1;
        CloseTIFF(w->tif);
        w->tif = nullptr;
    }
    delete w;
    return ok;
}

// For writers that are given up after an error: the result is dropped, and null is accepted.
void CloseTIFFWriter(TIFFPageWriter* w) { FinishWriter(w); }

bool CloseTIFFWriterChecked(uint32_t& code, TIFFPageWriter* w)
{
    if (!FinishWriter(w)) {
        // An error set earlier is kept, so a failed row or a cancelled write is not hidden by the
        // failed flush that may follow it.
        if (!code) code = kRgWriteFailure;
        return false;
    }
    return true;
}

// Returns the size of the whole destination, which in append mode includes the earlier pages, or 0
// on failure. The code must be 0 on entry, because the result is decided by testing it at the end.
// The stride counts 16-bit elements at depths 16, 48 and 64 and bytes otherwise.
uint32_t WriteTIFFImpl(uint32_t& code, CRGIO* dest, const void* pixels, uint32_t width, uint32_t height,
                       uint32_t depth, uint32_t rowStride, const RGBQuad* palette, uint32_t compression,
                       const ResolutionInfo* resolution, uint32_t flags)
{
    if (!pixels) return Fail(code, kRgBadParameter), 0;
    if (!IsWriteDepth(depth) || width == 0 || height == 0) return Fail(code, kRgBadParameter), 0;
    TIFFPageWriter* w = OpenTIFFWriter(code, dest, flags);
    if (!w) return 0;
    if (!SetUpTIFFPage(code, w, width, height, depth, palette, compression, resolution, flags)) {
        CloseTIFFWriter(w);
        return 0;
    }
    if (depth == 16 || depth == 48 || depth == 64)
        WriteTIFFPixels16(code, w, static_cast<const uint16_t*>(pixels), rowStride, flags);
    else
        WriteTIFFPixels8(code, w, static_cast<const uint8_t*>(pixels), rowStride, flags);
    // Runs after a failed pixel write too, since it frees the writer. The size can be read only
    // afterwards, as the flush still adds data to the destination.
    CloseTIFFWriterChecked(code, w);
    // A file that could not be written whole is not reported as written.
    return code ? 0 : DestinationSize(dest);
}

// Starts a page that is fed through WriteNextTIFFLineImpl and ended by closing the returned
// writer, which the caller owns.
TIFFPageWriter* InitWriteTIFFLinesImpl(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height, uint32_t depth,
                                       const RGBQuad* palette, uint32_t compression, const ResolutionInfo* resolution,
                                       uint32_t flags)
{
    if (!IsWriteDepth(depth) || width == 0 || height == 0) return Fail(code, kRgBadParameter), nullptr;
    // Rows come one at a time: tiles cannot be cut from them.
    flags &= ~uint32_t(kTiffWriteTiles);
    TIFFPageWriter* w = OpenTIFFWriter(code, dest, flags);
    if (!w) return nullptr;
    if (!SetUpTIFFPage(code, w, width, height, depth, palette, compression, resolution, flags)) {
        CloseTIFFWriter(w);
        // Replaces the code from the set-up, so callers see a bad parameter whichever step of it
        // failed.
        code = kRgBadParameter;
        return nullptr;
    }
    return w;
}

// Adds one row below those already written. The row must hold a full libtiff scanline, 300 bytes
// for 100 pixels at 24 bits, and is stored as it comes: the bottom-up and BGR flags have no effect
// here.
bool WriteNextTIFFLineImpl(uint32_t& code, TIFFPageWriter* w, const void* row)
{
    if (!w || !w->tif || !row) return Fail(code, kRgBadParameter);
    if (w->rowsWritten >= w->height) return Fail(code, kRgNoMoreRows);
    // libtiff's predictor works in place: the caller's row stays untouched.
    const uint64_t scan = uint64_t(TIFFScanlineSize64(w->tif));
    std::vector<uint8_t> buf;
    try {
        buf.assign(static_cast<const uint8_t*>(row), static_cast<const uint8_t*>(row) + scan);
    } catch (...) {
        return Fail(code, kRgOutOfMemory);
    }
    if (TIFFWriteScanline(w->tif, buf.data(), w->rowsWritten, 0) < 0) return Fail(code, kRgWriteFailure);
    ++w->rowsWritten;
    return true;
}

// Asks the callback for one page after another until it returns false. An error ends the loop as
// well, and the writer is closed in both cases. Pages may have depth 1, 8, 24 or 32, and 8-bit
// pages need a palette even when they are written as grey.
uint32_t WriteTiffMultiImpl(uint32_t& code, CRGIO* dest, RGTiffPageCallback callback, RGUserValue user,
                            uint32_t flags)
{
    if (!callback) return Fail(code, kRgBadParameter), 0;
    // Appending needs a destination that is itself open for appending; this is tested before the
    // writer is opened.
    if ((flags & kTiffWriteAppend) && !(dest->destination && dest->append)) return Fail(code, kRgBadParameter), 0;
    TIFFPageWriter* w = OpenTIFFWriter(code, dest, flags);
    if (!w) return 0;
    for (uint32_t page = 0;; ++page) {
        // Declared inside the loop so that each page starts from defaults. A callback that leaves
        // compression and resolution alone gets an uncompressed page without a resolution record,
        // not the previous page's values.
        void* pixels = nullptr;
        RGBQuad* palette = nullptr;
        uint32_t width = 0, height = 0, depth = 0, compression = 1;
        ResolutionInfo res{0, 0, 0};
        if (!callback(&pixels, &width, &height, &palette, &depth, &compression, &res, user)) break;
        if (!pixels || (depth != 1 && depth != 8 && depth != 24 && depth != 32) || (depth == 8 && !palette)) {
            code = kRgBadParameter;
            break;
        }
        // Completes the previous page and starts a new one. It waits until the callback has
        // delivered another valid page, so no empty page is begun at the end; the last page's
        // directory is written by the flush on closing.
        if (page > 0 && TIFFWriteDirectory(w->tif) != 1) {
            code = kRgWriteFailure;
            break;
        }
        if (!SetUpTIFFPage(code, w, width, height, depth, palette, compression, &res, flags)) break;
        // Rows from the callback are packed without padding: 10 pixels at 1 bit take 2 bytes, 100
        // pixels at 24 bits take 300. The 64-bit result is checked before it is narrowed for the
        // writer.
        const uint64_t stride = depth == 1 ? (uint64_t(width) + 7) / 8 : uint64_t(width) * (depth / 8);
        if (stride > 0xFFFFFFFFull) {
            code = kRgBadParameter;
            break;
        }
        if (!WriteTIFFPixels8(code, w, static_cast<const uint8_t*>(pixels), uint32_t(stride), flags)) break;
    }
    CloseTIFFWriterChecked(code, w);
    return code ? 0 : DestinationSize(dest);
}

}  // namespace Rastergem
