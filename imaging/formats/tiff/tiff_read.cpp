// TIFF reading: the page opener, the depth dispatch and the page readers at
// 1, 8, 16/48/64 and 96 bits; the packed-DIB and caller-facing row forms.
#include <algorithm>
#include <cstring>
#include <new>

#include "colour/colour_ops.h"
#include "core/buffers.h"
#include "core/dib.h"
#include "core/frame.h"
#include "core/io.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "formats/tiff/tiff_codec.h"

namespace Rastergem {

namespace {

// Every decoded image must fit one global block, the largest thing a caller can receive.
constexpr uint64_t kMaxDecodedBytes = plat::kGlobalBlockLimit;

// Reads one page of a TIFF into a newly allocated buffer, either as plain rows or as a packed DIB.
// ReadTIFFImpl checks the arguments, opens the page, lets ReadTIFFPage choose a reader by depth,
// and closes the page again. The readers in this file share one path: WalkBlocks decodes strips or
// tiles into a Plane, OrientImage turns it upright, and a delivery step copies it out. Errors
// travel in code; Fail sets it and yields false, and functions that return pointers append nullptr
// with a comma.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// A decoded page in stored order, top row first, rows packed.
struct Plane {
    RGArray<unsigned char> pixels;
    uint32_t width = 0, height = 0;
    // Held in 64 bits so that y * rowBytes is computed without wrapping.
    uint64_t rowBytes = 0;
};

bool AllocPlane(uint32_t& code, Plane& p, uint32_t w, uint32_t h, uint64_t rowBytes)
{
    if (w == 0 || h == 0) return Fail(code, kRgTiff);
    // The first test keeps the product below 2^63 and makes the later casts of rowBytes to
    // uint32_t lossless.
    if (rowBytes > 0x7FFFFFFF || rowBytes * h > kMaxDecodedBytes) return Fail(code, kRgOutOfMemory);
    p.pixels.SetSize(rowBytes * h);
    if (!p.pixels.Data()) return Fail(code, kRgOutOfMemory);
    // Strips and tiles that are skipped after a decoding error keep these zeros.
    std::memset(p.pixels.Data(), 0, size_t(p.pixels.Count()));
    p.width = w;
    p.height = h;
    p.rowBytes = rowBytes;
    return true;
}

// The decode buffer of one strip or tile, at most limit bytes (and never above libtiff's own cap).
bool BlockBuffer(uint32_t& code, TIFF* tif, RGArray<unsigned char>& buf, uint64_t size, uint64_t limit,
                 const char* what)
{
    // A size over either limit leaves buf without data, so a refusal and a failed allocation take
    // the same branch below.
    if (size <= limit && size <= kTiffMaxSingleAlloc) buf.SetSize(size);
    if (!buf.Data()) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "No space for %s buffer", what);
        return Fail(code, kRgOutOfMemory);
    }
    return true;
}

// Walks the strips or tiles of the page's first plane. emit(src, srcRowBytes, pixels, x, y)
// receives one decoded row of pixels image pixels that start at column x of image row y.
// A strip or tile that fails to decode is skipped; progress after each band.
template <class Emit>
bool WalkBlocks(uint32_t& code, TIFF* tif, const TiffPageInfo& page, uint64_t imageBytes, Emit&& emit,
                bool stopOnError = false, uint16_t plane = 0)
{
    const uint32_t w = page.width, h = page.height;
    if (page.tiled) {
        const uint32_t tw = page.tileWidth, tl = page.tileLength;
        const uint64_t tileSize = uint64_t(TIFFTileSize64(tif));
        const uint64_t tileRow = uint64_t(TIFFTileRowSize64(tif));
        if (tw == 0 || tl == 0 || tileSize == 0 || tileRow == 0 || tileRow * tl > tileSize)
            return Fail(code, kRgTiff);
        // A tile far larger than the image is a damaged file, not a reason to allocate gigabytes.
        RGArray<unsigned char> buf;
        // Up to 64 MiB is always accepted, and beyond that twice the decoded image. An image of
        // 3000000 bytes therefore still gets the 64 MiB limit, while one of 100 MiB allows tiles
        // of 200 MiB.
        if (!BlockBuffer(code, tif, buf, tileSize, std::max<uint64_t>(64u << 20, imageBytes * 2), "tile")) return false;
        for (uint32_t y = 0; y < h; y += tl) {
            for (uint32_t x = 0; x < w; x += tw) {
                if (TIFFReadTile(tif, buf.Data(), x, y, 0, plane) < 0) {
                    if (stopOnError) return Fail(code, kRgTiff);
                    continue;
                }
                // Tiles on the right and bottom edges reach past the image: with a width of 100
                // and tiles of 64, the second tile supplies only 36 columns.
                const uint32_t cols = std::min(tw, w - x), rows = std::min(tl, h - y);
                for (uint32_t r = 0; r < rows; ++r) emit(buf.Data() + r * tileRow, tileRow, cols, x, y + r);
            }
            // A false result stops the walk, and the readers then drop the plane and return null.
            if (!ReportProgress(code, y, h)) return false;
            // Leaves before y += tl can wrap to a small row number and start the walk over.
            if (uint64_t(y) + tl > 0xFFFFFFFFull) break;
        }
        return true;
    }
    const uint32_t rps = page.rowsPerStrip;
    const uint64_t scan = uint64_t(TIFFScanlineSize64(tif));
    const uint64_t stripSize = uint64_t(TIFFStripSize64(tif));
    if (rps == 0 || scan == 0 || stripSize < scan) return Fail(code, kRgTiff);
    RGArray<unsigned char> buf;
    if (!BlockBuffer(code, tif, buf, stripSize, kTiffMaxSingleAlloc, "strip")) return false;
    const uint32_t strips = TIFFNumberOfStrips(tif);
    // Separate planes store all strips of one sample before the next sample's.
    const uint64_t perPlane = (uint64_t(h) + rps - 1) / rps;
    // The loop counts strips within one plane. With 100 rows and 32 rows per strip a plane has 4
    // strips, so strip 1 of plane 2 is strip 2 * 4 + 1 = 9 of the file.
    for (uint32_t s = 0; s < strips; ++s) {
        const uint64_t first = uint64_t(s) * rps;
        // Surplus strips beyond the last image row are ignored.
        if (first >= h) break;
        const uint64_t index = plane * perPlane + s;
        if (index >= strips) break;
        // Rows as far as the strip buffer holds them (subsampled layouts pack tighter).
        const uint32_t rows = uint32_t(std::min<uint64_t>({rps, h - first, stripSize / scan}));
        const tmsize_t got = TIFFReadEncodedStrip(tif, uint32_t(index), buf.Data(), tmsize_t(stripSize));
        if (got >= 0) {
            for (uint32_t r = 0; r < rows; ++r) emit(buf.Data() + r * scan, scan, w, 0, uint32_t(first + r));
        } else if (stopOnError) {
            return Fail(code, kRgTiff);
        }
        if (!ReportProgress(code, uint32_t(first), h)) return false;
    }
    return true;
}

// Copies byte-aligned pixels of bpp bytes into the plane.
auto ByteEmitter(Plane& p, uint32_t bytesPerPixel)
{
    // The emitter holds the plane by reference and must not outlive it. The copy is limited to the
    // bytes the source row has, so a short row leaves the rest of its pixels zero.
    return [&p, bytesPerPixel](const uint8_t* src, uint64_t srcBytes, uint32_t n, uint32_t x, uint32_t y) {
        const uint64_t bytes = std::min<uint64_t>(uint64_t(n) * bytesPerPixel, srcBytes);
        std::memcpy(p.pixels.Data() + y * p.rowBytes + uint64_t(x) * bytesPerPixel, src, size_t(bytes));
    };
}

void ReverseRows(Plane& p)
{
    uint32_t ignored = 0;
    OperationScope nested;
    VerticalFlipImageImpl(ignored, p.pixels.Data(), uint32_t(p.rowBytes), p.height);
}

// Hands the plane to the caller: rows of the plane's size padded to
// outRowBytes, bottom-up when asked.
void* Deliver(uint32_t& code, const Plane& p, uint64_t outRowBytes, bool bottomUp)
{
    CRGOutBufAllocator out;
    const uint64_t total = outRowBytes * p.height;
    // The plane's own size was checked already, but padding can enlarge it: rows of 1 byte padded
    // to 4 take four times the space.
    if (total > kMaxDecodedBytes || !out.Alloc(total)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    uint8_t* dst = static_cast<uint8_t*>(out.GetBuffer());
    for (uint32_t y = 0; y < p.height; ++y) {
        // Row 0 of the output comes from the last row of the plane when bottomUp is set. The plane
        // itself stays unchanged.
        const uint32_t from = bottomUp ? p.height - 1 - y : y;
        uint8_t* d = dst + outRowBytes * y;
        std::memcpy(d, p.pixels.Data() + p.rowBytes * from, size_t(p.rowBytes));
        if (outRowBytes > p.rowBytes) std::memset(d + p.rowBytes, 0, size_t(outRowBytes - p.rowBytes));
    }
    // Detach passes the buffer to the caller; without it the allocator would still own the memory
    // being returned.
    out.Detach();
    return dst;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

// Works for 1-bit and 8-bit planes. The conversion reports into its own code c, which reaches the
// caller only when no DIB comes back; otherwise the caller's code is left as it was.
void* DeliverIndexedDib(uint32_t& code, TIFF* tif, const Plane& p, uint32_t bits, const RGBQuad* table)
{
    uint32_t c = 0;
    const uint32_t colours = bits == 1 ? 2 : 256;
    const uint32_t size = GetRGDIBSizeImpl(c, p.width, p.height, bits, colours);
    CRGOutBufAllocator out;
    if (!size || !out.Alloc(size)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    void* dib = bits == 1 ? Convert1BitToDIBImpl(c, p.pixels.Data(), p.width, p.height, uint32_t(p.rowBytes), table,
                                                 out.GetBuffer())
                          : Convert8BitToDIBImpl(c, p.pixels.Data(), p.width, p.height, uint32_t(p.rowBytes), 256, 8,
                                                 table, out.GetBuffer());
    if (!dib) {
        out.Free();
        code = c ? c : kRgOutOfMemory;
        return nullptr;
    }
    auto* h = static_cast<DibHeader*>(dib);
    // Names the full table of 2 or 256 colours, matching the size requested above.
    h->biClrUsed = colours;
    h->biClrImportant = 0;
    FillDibResolution(tif, dib);
    out.Detach();
    return dib;
}

// ---- 1 bit ----

void* Read1Bit(uint32_t& code, TIFF* tif, uint32_t* width, uint32_t* height, RGBQuad* palette, uint32_t flags)
{
    const bool dib = flags & kTiffReadDib;
    // Plain rows need a palette to describe their indices, whereas a DIB carries its own table.
    // The DIB form also excludes the padding flag.
    if (!dib && !palette) return Fail(code, kRgBadParameter), nullptr;
    if (dib && (flags & kTiffReadPadded)) return Fail(code, kRgBadParameter), nullptr;
    const TiffPageInfo page = GetPageInfo(tif);
    if (page.bitsPerSample != 1) return Fail(code, kRgNoPalette), nullptr;
    // Bounding extraCount by the sample count keeps the unsigned subtraction from wrapping.
    const uint32_t colourSamples = page.samplesPerPixel - std::min(page.extraCount, page.samplesPerPixel);
    bool minIsWhite = page.photometric == PHOTOMETRIC_MINISWHITE;
    bool minIsBlack = page.photometric == PHOTOMETRIC_MINISBLACK;
    if (!page.hasPhotometric) {
        if (colourSamples != 1) return Fail(code, kRgNoPalette), nullptr;
        // Without a photometric tag the compression decides: schemes 2, 3, 4 and 32771 are taken
        // as 0 meaning white, all others as 0 meaning black.
        const uint16_t c = page.compression;
        minIsWhite = c == 2 || c == 3 || c == 4 || c == 32771;
        minIsBlack = !minIsWhite;
    }
    if (page.planar == PLANARCONFIG_SEPARATE && colourSamples > 1) return Fail(code, kRgNoPalette), nullptr;
    (void)minIsWhite;
    Plane p;
    const uint64_t rowBytes = (uint64_t(page.width) + 7) / 8;
    if (!AllocPlane(code, p, page.width, page.height, rowBytes)) return nullptr;
    // With separate planes only the first one is walked, and there each pixel has a single sample.
    const uint32_t spp = page.planar == PLANARCONFIG_SEPARATE ? 1 : page.samplesPerPixel;
    const bool ok = WalkBlocks(code, tif, page, p.pixels.Count(),
                               [&](const uint8_t* src, uint64_t srcBytes, uint32_t n, uint32_t x, uint32_t y) {
        uint8_t* row = p.pixels.Data() + y * p.rowBytes;
        // Bits already line up with the plane's bytes, so whole bytes are copied: a tile at column
        // 16 starts at byte 2. The room limit stops a tile from running past the end of the row.
        if (spp == 1 && (x & 7) == 0) {
            const uint64_t bytes = std::min<uint64_t>((uint64_t(n) + 7) / 8, srcBytes);
            const uint64_t room = p.rowBytes - x / 8;
            std::memcpy(row + x / 8, src, size_t(std::min(bytes, room)));
            return;
        }
        // Unaligned tiles, or pixels with extra samples: bit by bit (the first sample of each pixel).
        for (uint32_t i = 0; i < n; ++i) {
            // With two samples per pixel, pixel 5 has its first sample at bit 10, which is byte 1,
            // shifted right by 5.
            const uint64_t bit = uint64_t(i) * spp;
            if (bit / 8 >= srcBytes) break;
            const bool on = (src[bit / 8] >> (7 - bit % 8)) & 1;
            const uint32_t X = x + i;
            if (on) row[X / 8] |= uint8_t(0x80 >> (X % 8));
            else row[X / 8] &= uint8_t(~(0x80 >> (X % 8)));
        }
    });
    if (!ok) return nullptr;
    // The reversal acts on the stored rows and so comes before the orientation step.
    if (flags & kTiffReadReverse1Bit) ReverseRows(p);
    if (!(flags & kTiffReadNoOrientation)) {
        if (!OrientImage(code, p.pixels, p.width, p.height, 1, 1, page.orientation)) return nullptr;
        // After a quarter turn the width is the former height, and the row size has to follow
        // before anything below steps through the rows.
        p.rowBytes = (uint64_t(p.width) + 7) / 8;
    }
    // Results always use 0 for white and 1 for black, as the fixed palette says, so pages with 0
    // as black are inverted. This must come before the masking below, since it would set the
    // padding bits again.
    if (minIsBlack)
        for (uint8_t& b : p.pixels) b = uint8_t(~b);
    if (p.width % 8) {
        // Bits past the last pixel of a row belong to no pixel: keep them clear.
        const uint8_t keep = uint8_t(0xFF << (8 - p.width % 8));
        for (uint32_t y = 0; y < p.height; ++y) p.pixels[y * p.rowBytes + p.rowBytes - 1] &= keep;
    }
    static const RGBQuad kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    *width = p.width;
    *height = p.height;
    if (dib) return DeliverIndexedDib(code, tif, p, 1, kWhiteBlack);
    // The caller's palette must have room for 256 entries even at 1 bit; those after the second
    // are zeroed.
    std::memset(palette, 0, 256 * sizeof(RGBQuad));
    palette[0] = kWhiteBlack[0];
    palette[1] = kWhiteBlack[1];
    return Deliver(code, p, (flags & kTiffReadPadded) ? Pad4(p.rowBytes) : p.rowBytes, false);
}

// ---- 8 bit ----

void* Read8Bit(uint32_t& code, TIFF* tif, uint32_t* width, uint32_t* height, RGBQuad* palette, uint32_t flags)
{
    const bool dib = flags & kTiffReadDib;
    if (!dib && !palette) return Fail(code, kRgBadParameter), nullptr;
    if (dib && (flags & kTiffReadPadded)) return Fail(code, kRgBadParameter), nullptr;
    const TiffPageInfo page = GetPageInfo(tif);
    const uint16_t ph = page.photometric;
    // These colour models cannot be expressed as indices into one palette, so they are refused
    // before anything is decoded.
    if ((page.bitsPerSample >= 8 && ph == PHOTOMETRIC_RGB) || ph == PHOTOMETRIC_SEPARATED ||
        ph == PHOTOMETRIC_YCBCR || ph == PHOTOMETRIC_LOGLUV)
        return Fail(code, kRgNoPalette), nullptr;
    RGBQuad table[256];
    if (!BuildTiffPalette(code, tif, page, table)) return nullptr;
    Plane p;
    if (!AllocPlane(code, p, page.width, page.height, page.width)) return nullptr;
    const uint32_t spp = page.planar == PLANARCONFIG_SEPARATE ? 1 : page.samplesPerPixel;
    const uint32_t pixelBits = uint32_t(page.bitsPerSample) * spp;
    // A single 16-bit grey sample is the one layout wider than 8 bits per pixel that is accepted
    // here; it is scaled down instead of unpacked.
    const bool grey16 = page.bitsPerSample == 16 && spp == 1 && (ph == 0 || ph == 1);
    if (!grey16 && (pixelBits < 1 || pixelBits > 8)) return Fail(code, kRgBadParameter), nullptr;
    // The row callback cannot stop the walk, so the first unpacking error is kept here and
    // reported after all blocks were visited.
    uint32_t rowCode = 0;
    const bool ok = WalkBlocks(code, tif, page, p.pixels.Count(),
                               [&](const uint8_t* src, uint64_t srcBytes, uint32_t n, uint32_t x, uint32_t y) {
        uint8_t* d = p.pixels.Data() + y * p.rowBytes + x;
        if (grey16) {
            const uint32_t m = uint32_t(std::min<uint64_t>(n, srcBytes / 2));
            const uint16_t* s = reinterpret_cast<const uint16_t*>(src);
            // Maps the full range onto 0 to 255 and rounds down: 65535 gives 255, and 32768 gives
            // 127.
            for (uint32_t i = 0; i < m; ++i) d[i] = uint8_t(uint32_t(s[i]) * 255 / 65535);
            return;
        }
        // Limits the pixel count to what the source row holds: 10 bytes at 4 bits per pixel are at
        // most 20 pixels.
        const uint32_t m = uint32_t(std::min<uint64_t>(n, srcBytes * 8 / pixelBits));
        uint32_t c = 0;
        if (!UnpackRowTo8Bit(c, src, m, 0, pixelBits, d) && !rowCode) rowCode = c;
    });
    if (!ok) return nullptr;
    if (rowCode) return Fail(code, rowCode), nullptr;
    if (!(flags & kTiffReadNoOrientation)) {
        if (!OrientImage(code, p.pixels, p.width, p.height, 8, 1, page.orientation)) return nullptr;
        p.rowBytes = p.width;
    }
    *width = p.width;
    *height = p.height;
    if (dib) return DeliverIndexedDib(code, tif, p, 8, table);
    std::memcpy(palette, table, sizeof table);
    return Deliver(code, p, (flags & kTiffReadPadded) ? Pad4(p.rowBytes) : p.rowBytes, false);
}

// ---- 16 bits per sample and float ----

template <class T>
void SwapSamples02(Plane& p, uint32_t samples)
{
    // Exchanges the first and third sample of each pixel. Layouts with fewer samples have no third
    // one and stay as they are.
    if (samples < 3) return;
    for (uint32_t y = 0; y < p.height; ++y) {
        T* r = reinterpret_cast<T*>(p.pixels.Data() + y * p.rowBytes);
        for (uint32_t x = 0; x < p.width; ++x, r += samples) std::swap(r[0], r[2]);
    }
}

void* ReadWide(uint32_t& code, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth, uint32_t flags)
{
    const TiffPageInfo page = GetPageInfo(tif);
    const bool isFloat = depth == 96;
    const uint32_t bits = isFloat ? 32 : 16;
    const uint32_t spp = page.samplesPerPixel;
    // Nothing is converted at these depths: 48 needs exactly three 16-bit samples, 96 three 32-bit
    // ones, and any other page is refused.
    if (page.bitsPerSample != bits || bits * spp != depth) return Fail(code, kRgNoPalette), nullptr;
    if (!isFloat && spp != 1 && spp != 3 && spp != 4) return Fail(code, kRgNoPalette), nullptr;
    const uint32_t bpp = depth / 8;
    Plane p;
    if (!AllocPlane(code, p, page.width, page.height, uint64_t(page.width) * bpp)) return nullptr;
    if (page.planar == PLANARCONFIG_SEPARATE && spp > 1) {
        // One plane per sample: each is interleaved into its place in the pixels.
        const uint32_t sampleBytes = bits / 8;
        // Each pass decodes one sample for the whole page, so progress runs from the top again for
        // every plane.
        for (uint16_t plane = 0; plane < spp; ++plane) {
            auto scatter = [&](const uint8_t* src, uint64_t srcBytes, uint32_t n, uint32_t x, uint32_t y) {
                const uint32_t m = uint32_t(std::min<uint64_t>(n, srcBytes / sampleBytes));
                // With three 2-byte samples, sample 2 of pixel 10 lies at byte (10 * 3 + 2) * 2 =
                // 64 of the row.
                uint8_t* d = p.pixels.Data() + y * p.rowBytes + (uint64_t(x) * spp + plane) * sampleBytes;
                for (uint32_t i = 0; i < m; ++i, d += bpp) std::memcpy(d, src + uint64_t(i) * sampleBytes, sampleBytes);
            };
            if (!WalkBlocks(code, tif, page, p.pixels.Count(), scatter, false, plane)) return nullptr;
        }
    } else if (!WalkBlocks(code, tif, page, p.pixels.Count(), ByteEmitter(p, bpp))) {
        return nullptr;
    }
    if (!isFloat && spp == 4 && page.extraCount && page.extra && page.extra[0] == EXTRASAMPLE_ASSOCALPHA) {
        // Results hold unassociated alpha: premultiplied colours are divided back.
        for (uint32_t y = 0; y < p.height; ++y) {
            auto* r = reinterpret_cast<uint16_t*>(p.pixels.Data() + y * p.rowBytes);
            for (uint32_t x = 0; x < p.width; ++x, r += 4) {
                const uint32_t a = r[3];
                // Zero alpha would divide by zero, and full alpha would leave the colours as they
                // are.
                if (a == 0 || a == 65535) continue;
                // Adding a / 2 rounds to the nearest value: colour 10000 at alpha 32768 becomes
                // 20000. The limit of 65535 catches colours larger than their alpha.
                for (int c = 0; c < 3; ++c) r[c] = uint16_t(std::min<uint64_t>(65535, (uint64_t(r[c]) * 65535 + a / 2) / a));
            }
        }
    }
    const bool bottomUp = flags & kTiffReadBottomUp16;
    const bool pad = !isFloat && (flags & kTiffReadPadded);
    // Bottom-up and padded results keep the stored orientation; only plain top-down rows are
    // turned upright.
    if (!bottomUp && !pad) {
        if (!OrientImage(code, p.pixels, p.width, p.height, depth, bits / 8, page.orientation)) return nullptr;
        p.rowBytes = uint64_t(p.width) * bpp;
    }
    // Float pixels always leave with their first and third samples exchanged, 16-bit pixels only
    // when the BGR flag asks for it.
    if (isFloat) SwapSamples02<float>(p, spp);
    else if (flags & kTiffReadBgr) SwapSamples02<uint16_t>(p, spp);
    *width = p.width;
    *height = p.height;
    return Deliver(code, p, pad ? Pad4(p.rowBytes) : p.rowBytes, bottomUp);
}


// 8-bit RGB pages at depth 24: the stored samples are what the RGBA decoder would
// deliver, so they are copied straight from the strips or tiles. Like the decoder,
// the read stops at the first strip or tile that fails to decode.
bool IsPlainRgb24(const TiffPageInfo& p)
{
    // A page that fails one of these tests is read through ReadTiffRGBA instead, so a condition
    // may be dropped only if the raw samples still equal the decoder's result.
    return p.photometric == PHOTOMETRIC_RGB && p.hasPhotometric && p.bitsPerSample == 8 && p.samplesPerPixel == 3 &&
           p.planar == PLANARCONFIG_CONTIG && p.compression != COMPRESSION_OJPEG;
}

void* ReadRgb24(uint32_t& code, TIFF* tif, const TiffPageInfo& page, uint32_t* width, uint32_t* height,
                uint32_t flags)
{
    Plane p;
    if (!AllocPlane(code, p, page.width, page.height, uint64_t(page.width) * 3)) return nullptr;
    if (!WalkBlocks(code, tif, page, p.pixels.Count(), ByteEmitter(p, 3), true)) return nullptr;
    // Flag 1: the decoder's own view of the page, its mirrors without the turns.
    static const uint16_t kView[9] = {1, 1, 2, 3, 4, 1, 2, 3, 4};
    // Values above 8 count as upright, which also keeps the table index in range. With the
    // no-orientation flag 6 becomes 2, leaving only the mirror, and 8 becomes 4, leaving only the
    // flip.
    const uint32_t o = page.orientation <= 8 ? page.orientation : 1;
    if (!OrientImage(code, p.pixels, p.width, p.height, 24, 1, (flags & kTiffReadNoOrientation) ? kView[o] : o))
        return nullptr;
    // Has to follow the orientation step, because a turn replaces the width.
    p.rowBytes = uint64_t(p.width) * 3;
    *width = p.width;
    *height = p.height;
    if (flags & kTiffReadDib) {
        uint32_t c = 0;
        const uint32_t size = GetRGDIBSizeImpl(c, p.width, p.height, 24, 0);
        CRGOutBufAllocator out;
        if (!size || !out.Alloc(size)) return Fail(code, kRgOutOfMemory), nullptr;
        void* dib = RGBToDIBImpl(c, p.pixels.Data(), p.width, p.height, uint32_t(p.rowBytes), out.GetBuffer(), 0);
        if (!dib) {
            out.Free();
            return Fail(code, c ? c : kRgOutOfMemory), nullptr;
        }
        FillDibResolution(tif, dib);
        out.Detach();
        return dib;
    }
    // Only plain rows get here; the DIB branch passes RGB order to its conversion and has already
    // returned.
    if (flags & kTiffReadBgr) SwapRedBlue24(p.pixels.Data(), p.width, p.height);
    return Deliver(code, p, (flags & kTiffReadPadded) ? Pad4(p.rowBytes) : p.rowBytes, false);
}

}  // namespace

void FillDibResolution(TIFF* tif, void* dib)
{
    ResolutionInfo res{};
    GetTiffResolution(tif, res);
    // Pixels per metre from dots per inch (unit 2) or per centimetre (unit 3).
    const double perMetre = res.unit == 2 ? 1.0 / 0.0254 : res.unit == 3 ? 100.0 : 0.0;
    auto* h = static_cast<DibHeader*>(dib);
    // For 300 dots per inch, 300 / 0.0254 + 0.5 is cut to 11811. A missing resolution or another
    // unit gives 0, and the upper bound keeps the conversion to int32_t defined.
    h->biXPelsPerMeter = int32_t(std::min(res.x * perMetre + 0.5, 2147483647.0));
    h->biYPelsPerMeter = int32_t(std::min(res.y * perMetre + 0.5, 2147483647.0));
}

bool BuildTiffPalette(uint32_t& code, TIFF* tif, const TiffPageInfo& page, RGBQuad palette[256])
{
    std::memset(palette, 0, 256 * sizeof(RGBQuad));
    uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // A colour map takes precedence over the grey ramps, whatever the photometric value says.
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) == 1) {
        if (!r || !g || !b) return Fail(code, kRgTiff);
        // At most 256 entries are read, even when deeper samples come with a longer map; 4-bit
        // samples use 16.
        const uint32_t n = page.bitsPerSample >= 8 ? 256u : 1u << page.bitsPerSample;
        bool wide = false;
        // Some maps hold 8-bit values in their 16-bit fields. A single entry of 256 or more marks
        // the whole map as 16-bit, and all entries are then scaled alike.
        for (uint32_t i = 0; i < n; ++i) wide = wide || r[i] >= 256 || g[i] >= 256 || b[i] >= 256;
        // In a wide map 65280 becomes 254; in a narrow one 200 stays 200.
        auto v = [wide](uint16_t x) { return uint8_t(wide ? uint32_t(x) * 255 / 65535 : x & 0xFF); };
        for (uint32_t i = 0; i < n; ++i) palette[i] = {v(b[i]), v(g[i]), v(r[i]), 0};
        return true;
    }
    if (page.photometric == PHOTOMETRIC_MINISWHITE || page.photometric == PHOTOMETRIC_MINISBLACK) {
        const bool white = page.photometric == PHOTOMETRIC_MINISWHITE;
        // Samples of fewer than 8 bits span the whole ramp: 4-bit 15 is white, not a dark grey.
        const uint32_t top = page.bitsPerSample >= 1 && page.bitsPerSample < 8 ? (1u << page.bitsPerSample) - 1 : 255;
        for (uint32_t i = 0; i < 256; ++i) {
            // A 4-bit sample of 7 gives 7 * 255 / 15 = 119, or 136 when 0 is white. Entries above
            // the top sample value simply continue with their own index.
            const uint32_t v = i <= top ? i * 255 / top : i;
            const uint8_t g8 = uint8_t(white ? 255 - v : v);
            palette[i] = {g8, g8, g8, 0};
        }
    }
    // Pages with neither a colour map nor a grey photometric value also succeed, with a palette of
    // zeros.
    return true;
}

// Returns a reader positioned on the zero-based page, or null with code set. The source is only
// borrowed and must outlive the reader.
TIFFPageReader* OpenTIFFPage(uint32_t& code, CRGIO* source, uint32_t page, uint32_t flags)
{
    code = 0;
    if (!source || !source->IsValid()) return Fail(code, kRgBadParameter), nullptr;
    auto* r = new (std::nothrow) TIFFPageReader;
    if (!r) return Fail(code, kRgOutOfMemory), nullptr;
    r->source = source;
    r->flags = flags;
    // Each step runs only if the one before it succeeded, so code names the first failure. A page
    // that does not exist counts as a bad parameter, not as a damaged file.
    if (!source->IsValid()) code = kRgInvalidManager;
    else if (!source->Rewind()) code = kRgReadFailure;
    else if (!(r->tif = OpenTIFFOnManager(source, "r"))) code = kRgTiff;
    else {
        StreamOf(r->tif)->rawCmyk = false;
        if (!TIFFSetDirectory(r->tif, tdir_t(page))) code = kRgBadParameter;
    }
    if (code) {
        // Also handles a reader whose tif is still null, because CloseTIFF ignores a null handle.
        CloseTIFFPage(r);
        return nullptr;
    }
    return r;
}

bool CloseTIFFPage(TIFFPageReader* reader)
{
    if (!reader) return false;
    // Noted before the handle and the reader are freed; the result says whether a TIFF was open at
    // all.
    const bool had = reader->tif != nullptr;
    CloseTIFF(reader->tif);
    delete reader;
    return had;
}

uint32_t ChooseDibDepth(TIFF* tif)
{
    const TiffPageInfo p = GetPageInfo(tif);
    const uint32_t colourSamples = p.samplesPerPixel - std::min(p.extraCount, p.samplesPerPixel);
    const bool separate = p.planar == PLANARCONFIG_SEPARATE && colourSamples >= 2;
    // Repeats the tests by which Read1Bit refuses a page, so a layout it would reject is not sent
    // there. The order of these lines matters, since later ones rely on earlier ones having
    // returned.
    if (p.bitsPerSample == 1 && !separate && (p.hasPhotometric || colourSamples == 1)) return 1;
    if (p.bitsPerSample <= 8 && p.samplesPerPixel == 1) return 8;
    // Three samples give 24 bits and other multi-sample pages 32, so 8-bit RGB becomes 24 and RGBA
    // 32.
    if (p.bitsPerSample > 16 || p.samplesPerPixel > 1) return p.samplesPerPixel == 3 ? 24 : 32;
    // What remains is one sample of 9 to 16 bits: grey is reduced to 8 bits, other photometric
    // values go through the 32-bit reader.
    return p.photometric > 1 ? 32 : 8;
}

void* ReadTIFFPage(uint32_t& code, TIFFPageReader* reader, uint32_t* width, uint32_t* height, uint32_t depth,
                   RGBQuad* palette, uint32_t flags)
{
    if (!reader || !reader->tif || !width || !height) return Fail(code, kRgBadParameter), nullptr;
    TIFF* tif = reader->tif;
    // The DIB form ignores the requested depth and lets the page decide.
    if (flags & kTiffReadDib) depth = ChooseDibDepth(tif);
    reader->requestedDepth = depth;
    TiffStream* st = StreamOf(tif);
    ThreadState* ts = GetThreadState();
    // Taken afresh on each read, so a changed thread setting applies to a reader that is already
    // open.
    st->alphaOverride = ts ? ts->tiff.alphaHandlingMode : -1;
    switch (depth) {
    case 1: return Read1Bit(code, tif, width, height, palette, flags);
    case 8: return Read8Bit(code, tif, width, height, palette, flags);
    case 16:
    case 48:
    case 64:
        if (flags & kTiffReadDib) return nullptr;
        return ReadWide(code, tif, width, height, depth, flags);
    case 24: {
        // The stream record lives as long as the handle, so a raw CMYK request from an earlier
        // 32-bit read has to be cleared.
        st->rawCmyk = false;
        const TiffPageInfo page = GetPageInfo(tif);
        if (IsPlainRgb24(page)) return ReadRgb24(code, tif, page, width, height, flags);
        return ReadTiffRGBA(code, tif, width, height, 24, flags);
    }
    case 32: st->rawCmyk = (flags & kTiffReadRawCmyk) != 0; return ReadTiffRGBA(code, tif, width, height, 32, flags);
    case 96: return ReadWide(code, tif, width, height, depth, flags);
    default: return nullptr;
    }
}

bool GetTIFFDimsImpl(uint32_t& code, CRGIO* source, uint32_t page, uint32_t* width, uint32_t* height,
                     uint32_t* bitDepth, ResolutionInfo* resolution)
{
    // Outputs are cleared before the page is opened, so a failure leaves zeros. Each pointer may
    // be null.
    if (width) *width = 0;
    if (height) *height = 0;
    if (bitDepth) *bitDepth = 0;
    if (resolution) *resolution = ResolutionInfo{0, 0, 0};
    TIFFPageReader* r = OpenTIFFPage(code, source, page, 0);
    if (!r) return false;
    const TiffPageInfo p = GetPageInfo(r->tif);
    if (width) *width = p.width;
    if (height) *height = p.height;
    // This is the stored pixel size, such as 3 samples of 16 bits giving 48, and not necessarily a
    // depth that ReadTIFFPage accepts.
    if (bitDepth) *bitDepth = uint32_t(p.bitsPerSample) * p.samplesPerPixel;
    if (resolution) GetTiffResolution(r->tif, *resolution);
    CloseTIFFPage(r);
    return true;
}

uint32_t GetTIFFPageCountImpl(uint32_t& code, CRGIO* source)
{
    TIFFPageReader* r = OpenTIFFPage(code, source, 0, 0);
    if (!r) return 0;
    // libtiff follows the chain of directories to count them, so the page opened above only serves
    // to get a handle. A count of 0 means the open failed, with the reason in code.
    const uint32_t n = TIFFNumberOfDirectories(r->tif);
    CloseTIFFPage(r);
    return n;
}

void* ReadTIFFImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t depth,
                   RGBQuad* palette, uint32_t page, uint32_t flags)
{
    if (!width || !height) return Fail(code, kRgBadParameter), nullptr;
    // Depth and palette are checked before the source is touched. With the DIB flag neither is
    // needed.
    if (!(flags & kTiffReadDib)) {
        switch (depth) {
        case 1:
        case 8:
            if (!palette) return Fail(code, kRgBadParameter), nullptr;
            break;
        case 16:
        case 24:
        case 32:
        case 48:
        case 64:
        case 96: break;
        default: return Fail(code, kRgBadParameter), nullptr;
        }
    }
    TIFFPageReader* r = OpenTIFFPage(code, source, page, flags);
    if (!r) return nullptr;
    void* pixels = ReadTIFFPage(code, r, width, height, depth, palette, flags);
    // ReadTIFFPage can return null without setting a code, as its default branch does; callers
    // here still get a reason.
    if (!pixels && !code) code = kRgBadParameter;
    // The pixels are handed out after the handle is gone, so no page reader may return memory that
    // belongs to libtiff or to the reader.
    CloseTIFFPage(r);
    return pixels;
}

}  // namespace Rastergem
