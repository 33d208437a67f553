// Single strips and tiles of a page held open by a reader object.
#include <algorithm>
#include <cstring>

#include "core/buffers.h"
#include "core/dib.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "formats/tiff/tiff_codec.h"

namespace Rastergem {

namespace {

// Decodes one strip or tile of an open TIFF page into a new block, either as plain rows with an
// optional palette or as a packed DIB. The request is checked against the page first, then the
// block's position and size are fixed, and the depth picks the path. Depths 1, 8, 16, 48 and 64
// copy libtiff's raw block row by row, while 24 and 32 go through RGBA decoding. The block keeps
// its full size where it runs past the image edge, with fill in the part outside.
void* Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return nullptr;
}

// The block handed to the caller; packed DIBs come from the DIB builders instead.
void* Hand(uint32_t& code, const RGArray<unsigned char>& px)
{
    // The address is read before Detach, after which the block belongs to the caller.
    CRGOutBufAllocator out;
    if (!out.Alloc(px.Count())) return Fail(code, kRgOutOfMemory);
    std::memcpy(out.GetBuffer(), px.Data(), size_t(px.Count()));
    void* p = out.GetBuffer();
    out.Detach();
    return p;
}

// The DIB size is worked out first, then build writes into a block of that size. If build returns
// null the block is freed and its error code passed on, or out of memory when it set none.
template <class Build>
void* HandDib(uint32_t& code, uint32_t w, uint32_t h, uint32_t bits, uint32_t colours, Build&& build)
{
    uint32_t c = 0;
    const uint32_t size = GetRGDIBSizeImpl(c, w, h, bits, colours);
    CRGOutBufAllocator out;
    if (!size || !out.Alloc(size)) return Fail(code, kRgOutOfMemory);
    void* dib = build(c, out.GetBuffer());
    if (!dib) {
        out.Free();
        return Fail(code, c ? c : kRgOutOfMemory);
    }
    out.Detach();
    return dib;
}

}  // namespace

// In strip mode x is the strip's index and y is not used; in tile mode x and y are the pixel
// position of the tile's top left corner. Width and height receive the full block size, not the
// part inside the image, and are written before the later checks, so they may be set although the
// call fails. For plain results at depths 1 and 8 the palette needs room for 256 entries; a DIB
// carries its own.
void* ReadTIFFTileOrStripImpl(uint32_t& code, TIFFPageReader* reader, uint32_t* width, uint32_t* height,
                              uint32_t depth, RGBQuad* palette, uint32_t x, uint32_t y, uint32_t flags)
{
    if (!reader || !reader->tif || !width || !height) return Fail(code, kRgBadParameter);
    TIFF* tif = reader->tif;
    const TiffPageInfo page = GetPageInfo(tif);
    const bool stripMode = flags & 0x08;
    const bool dib = flags & kTiffReadDib;
    // A DIB request overrides the caller's depth with one that suits the page, so the depth check
    // must come after this.
    if (dib) {
        if (page.planar != PLANARCONFIG_CONTIG) return Fail(code, kRgPlanarConfig);
        depth = ChooseDibDepth(tif);
    }
    switch (depth) {
    case 1:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64: break;
    default: return Fail(code, kRgBadParameter);
    }
    TiffStream* st = StreamOf(tif);
    // Both settings live on the stream, which outlasts this call, so they are set anew each time
    // and nothing carries over from an earlier read.
    ThreadState* ts = GetThreadState();
    st->alphaOverride = ts ? ts->tiff.alphaHandlingMode : -1;
    st->rawCmyk = depth == 32 && (flags & kTiffReadRawCmyk);
    // A strip of a tiled page (or a tile of a striped one) does not exist.
    if (stripMode == page.tiled) return Fail(code, kRgBadParameter);

    uint32_t bw, bh, x0, y0;
    if (stripMode) {
        // The product is taken in 64 bits so that a large index cannot wrap into range. With
        // height 100 and 32 rows per strip, index 3 starts at row 96 and passes, while index 4
        // gives 128 and fails.
        if (page.width == 0 || page.rowsPerStrip == 0 || uint64_t(x) * page.rowsPerStrip >= page.height)
            return Fail(code, kRgStripTile);
        bw = page.width;
        bh = page.rowsPerStrip;
        x0 = 0;
        y0 = x * page.rowsPerStrip;
    } else {
        // The zero tests come first because they guard the remainders. The corner must lie on the
        // tile grid: with tiles 256 wide, x = 256 passes and x = 300 leaves 44 and fails.
        if (page.tileWidth == 0 || page.tileLength == 0 || x >= page.width || y >= page.height ||
            x % page.tileWidth || y % page.tileLength)
            return Fail(code, kRgStripTile);
        bw = page.tileWidth;
        bh = page.tileLength;
        x0 = x;
        y0 = y;
    }
    // The part of the block inside the image. For strip 3 of the example above, ch is min(32, 4) =
    // 4 while bh stays 32.
    const uint32_t cw = std::min(bw, page.width - x0), ch = std::min(bh, page.height - y0);
    const uint64_t blockPixels = uint64_t(bw) * bh;
    const uint64_t imageBytes = uint64_t(page.width) * page.height * std::max<uint32_t>(depth / 8, 1);
    // Eight bytes per pixel is the largest output format. The block may take up to 512 MiB or 16
    // times the image's own size, whichever is larger, so a small image that declares huge tiles
    // is refused before anything is allocated.
    if (blockPixels * 8 > std::max<uint64_t>(512u << 20, imageBytes * 16) || blockPixels * 8 > plat::kGlobalBlockLimit)
        return Fail(code, kRgOutOfMemory);

    // The raw strip or tile as libtiff decodes it.
    RGArray<unsigned char> raw;
    // Set by decodeRaw. The place step divides by it, so it may run only after decodeRaw has
    // returned true.
    uint64_t rawRow = 0;
    auto decodeRaw = [&]() -> bool {
        const uint64_t size = uint64_t(stripMode ? TIFFStripSize64(tif) : TIFFTileSize64(tif));
        rawRow = uint64_t(stripMode ? TIFFScanlineSize64(tif) : TIFFTileRowSize64(tif));
        if (size == 0 || rawRow == 0 || size > kTiffMaxSingleAlloc) return false;
        raw.SetSize(size);
        if (!raw.Data()) return false;
        std::memset(raw.Data(), 0, size_t(size));
        const tmsize_t got = stripMode ? TIFFReadEncodedStrip(tif, x, raw.Data(), tmsize_t(size))
                                       : TIFFReadTile(tif, raw.Data(), x, y, 0, 0);
        (void)got;  // a failed decode leaves zeros: the block is returned as far as it went
        return true;
    };
    // Rows of rowBytes from the raw block, clipped to the image; fill elsewhere.
    auto place = [&](RGArray<unsigned char>& out, uint64_t rowBytes, uint64_t validBytes, uint8_t fill) {
        std::memset(out.Data(), fill, size_t(out.Count()));
        // Rows are limited by what is visible and by what the raw block holds, and each copy by
        // the shortest of the three row lengths, so neither buffer is overrun.
        const uint64_t rows = std::min<uint64_t>(ch, raw.Count() / rawRow);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(out.Data() + r * rowBytes, raw.Data() + r * rawRow,
                        size_t(std::min({validBytes, rawRow, rowBytes})));
    };
    *width = bw;
    *height = bh;

    if (depth == 1) {
        // The extra samples are capped at the total so that the unsigned subtraction cannot wrap.
        const uint32_t colourSamples = page.samplesPerPixel - std::min(page.extraCount, page.samplesPerPixel);
        if (page.bitsPerSample != 1 || !page.hasPhotometric || colourSamples != 1) return Fail(code, kRgNoPalette);
        if (!dib && !palette) return Fail(code, kRgBadParameter);
        const uint64_t rowBytes = (uint64_t(bw) + 7) / 8;
        RGArray<unsigned char> px;
        px.SetSize(rowBytes * bh);
        if (!px.Data() || !decodeRaw()) return Fail(code, kRgOutOfMemory);
        place(px, rowBytes, (uint64_t(cw) + 7) / 8, 0xFF);
        // The last visible column can share its byte with columns outside the image. For cw = 10
        // the mask is 0xFF >> 2 = 0x3F, which keeps the top two bits of byte 1 and sets the other
        // six to the fill.
        if (cw % 8)
            for (uint32_t r = 0; r < ch; ++r) px[r * rowBytes + cw / 8] |= uint8_t(0xFF >> (cw % 8));
        // The result uses 0 for white and 1 for black, as kWhiteBlack lists them, so min-is-black
        // data is inverted, fill included.
        if (page.photometric == PHOTOMETRIC_MINISBLACK)
            for (uint8_t& b : px) b = uint8_t(~b);
        static const RGBQuad kWhiteBlack[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
        if (dib)
            return HandDib(code, bw, bh, 1, 2, [&](uint32_t& c, void* buf) {
                return Convert1BitToDIBImpl(c, px.Data(), bw, bh, uint32_t(rowBytes), kWhiteBlack, buf);
            });
        std::memset(palette, 0, 256 * sizeof(RGBQuad));
        palette[0] = kWhiteBlack[0];
        palette[1] = kWhiteBlack[1];
        return Hand(code, px);
    }
    if (depth == 8) {
        const uint16_t ph = page.photometric;
        if ((page.bitsPerSample >= 8 && ph == PHOTOMETRIC_RGB) || ph == PHOTOMETRIC_SEPARATED ||
            ph == PHOTOMETRIC_YCBCR || ph == PHOTOMETRIC_LOGLUV)
            return Fail(code, kRgNoPalette);
        if (!dib && !palette) return Fail(code, kRgBadParameter);
        // Built in a local table, so the caller's palette stays untouched until the block has been
        // decoded.
        RGBQuad table[256];
        if (!BuildTiffPalette(code, tif, page, table)) return nullptr;
        RGArray<unsigned char> px;
        px.SetSize(uint64_t(bw) * bh);
        if (!px.Data() || !decodeRaw()) return Fail(code, kRgOutOfMemory);
        place(px, bw, cw, 0);
        if (dib)
            return HandDib(code, bw, bh, 8, 256, [&](uint32_t& c, void* buf) {
                return Convert8BitToDIBImpl(c, px.Data(), bw, bh, bw, 256, 8, table, buf);
            });
        std::memcpy(palette, table, sizeof table);
        return Hand(code, px);
    }
    if (depth == 16 || depth == 48 || depth == 64) {
        // The depth has to match the page exactly, as no conversion is done: 16, 48 and 64 mean 1,
        // 3 and 4 samples of 16 bits.
        if (page.bitsPerSample != 16 || 16u * page.samplesPerPixel != depth) return Fail(code, kRgNoPalette);
        const uint64_t rowBytes = uint64_t(bw) * page.samplesPerPixel * 2;
        RGArray<unsigned char> px;
        px.SetSize(rowBytes * bh);
        if (!px.Data() || !decodeRaw()) return Fail(code, kRgOutOfMemory);
        place(px, rowBytes, uint64_t(cw) * page.samplesPerPixel * 2, 0);
        return Hand(code, px);
    }
    // 24 and 32: libtiff's RGBA decoding, rows bottom-up as libtiff's own strip and tile reads give them.
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "%s", message);
        return Fail(code, kRgTiff);
    }
    RGArray<unsigned char> raster;
    // Holds just the visible part; the surround is added when the rows are copied into px.
    raster.SetSize(uint64_t(cw) * ch * 4);
    if (!raster.Data()) return Fail(code, kRgOutOfMemory);
    std::memset(raster.Data(), 0, size_t(raster.Count()));
    st->progress = ThreadProgressHook;
    uint32_t decodeCode = 0;
    DecodeRGBA(decodeCode, tif, reinterpret_cast<uint32_t*>(raster.Data()), x0, y0, cw, ch, true);
    // Cleared before the result is examined, so no return path leaves the hook on the stream.
    st->progress = nullptr;
    // Cancellation is the one decode result that ends the call. After other failures the raster is
    // still returned with what it holds, as in the raw paths.
    if (decodeCode == kRgCancelled) return Fail(code, kRgCancelled);
    const uint32_t bpp = depth / 8;
    RGArray<unsigned char> px;  // top-down, outside zero
    px.SetSize(blockPixels * bpp);
    if (!px.Data()) return Fail(code, kRgOutOfMemory);
    std::memset(px.Data(), 0, size_t(px.Count()));
    for (uint32_t r = 0; r < ch; ++r) {
        // The two buffers have different row lengths: with cw = 100, bw = 256 and 3 bytes per
        // pixel, row 1 starts at byte 400 in the raster and 768 in px. At depth 24 the fourth byte
        // of each pixel is dropped.
        const uint8_t* s = raster.Data() + uint64_t(r) * cw * 4;
        uint8_t* d = px.Data() + uint64_t(r) * bw * bpp;
        for (uint32_t i = 0; i < cw; ++i, s += 4, d += bpp) std::memcpy(d, s, bpp);
    }
    if (dib)
        return HandDib(code, bw, bh, depth, 0, [&](uint32_t& c, void* buf) {
            return depth == 24 ? RGBToDIBImpl(c, px.Data(), bw, bh, bw * 3, buf, 0)
                               : RGBAToDIBImpl(c, px.Data(), bw, bh, bw * 4, buf);
        });
    // Plain results are bottom-up over the whole block, so the empty rows of a clipped block come
    // first. With bh = 32 and ch = 4, image row 0 lands in row 31 and image row 3 in row 28.
    RGArray<unsigned char> up;
    up.SetSize(px.Count());
    if (!up.Data()) return Fail(code, kRgOutOfMemory);
    const uint64_t rowBytes = uint64_t(bw) * bpp;
    for (uint32_t r = 0; r < bh; ++r) std::memcpy(up.Data() + r * rowBytes, px.Data() + (bh - 1 - r) * rowBytes, size_t(rowBytes));
    return Hand(code, up);
}

}  // namespace Rastergem
