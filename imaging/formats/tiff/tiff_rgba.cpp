// libtiff's RGBA decoding with the handle's additions: progress by bands with
// a stop, unassociated alpha (with the override for an unspecified extra sample),
// and CMYK bytes delivered unconverted. Then the 24- and 32-bit page readers on top of it.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/buffers.h"
#include "core/dib.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "formats/tiff/tiff_codec.h"

namespace Rastergem {

namespace {

// The put routine for 8-bit separated pages when raw CMYK is asked for: the
// four stored bytes land in the raster's four bytes unchanged.
void PutRawCmyk(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                int32_t toskew, unsigned char* pp)
{
    const int32_t spp = img->samplesperpixel;
    fromskew *= spp;
    for (; h > 0; --h) {
        for (uint32_t i = w; i > 0; --i, pp += spp)
            *cp++ = uint32_t(pp[0]) | uint32_t(pp[1]) << 8 | uint32_t(pp[2]) << 16 | uint32_t(pp[3]) << 24;
        cp += toskew;
        pp += fromskew;
    }
}

bool FlipsVertically(uint16_t orientation) { return orientation == 3 || orientation == 4 || orientation == 7 || orientation == 8; }

// Results hold unassociated (straight) alpha, as every other reader and the TIFF writer do.
// libtiff's RGBA decoder premultiplies unassociated alpha and passes associated alpha through,
// so for the decoder's look at the page the first extra sample is declared associated (the
// stored samples come out unchanged), and truly associated pages are divided back afterwards.
// An unspecified first extra sample of a page with three samples or fewer takes the override
// (1 associated, 2 unassociated). The destructor puts the directory's own values back.
class StraightAlpha {
public:
    StraightAlpha(TIFF* tif, int32_t override) : tif_(tif)
    {
        uint16_t spp = 1, count = 0;
        uint16_t* extra = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra) != 1 || count == 0 || !extra) return;
        uint16_t kind = extra[0];
        if (kind == EXTRASAMPLE_UNSPECIFIED && spp <= 3 && (override == 1 || override == 2)) kind = uint16_t(override);
        if (kind != EXTRASAMPLE_ASSOCALPHA && kind != EXTRASAMPLE_UNASSALPHA) return;
        divide_ = kind == EXTRASAMPLE_ASSOCALPHA;
        if (extra[0] == EXTRASAMPLE_ASSOCALPHA) return;
        saved_.assign(extra, extra + count);
        std::vector<uint16_t> changed = saved_;
        changed[0] = EXTRASAMPLE_ASSOCALPHA;
        active_ = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, changed.data()) == 1;
    }
    ~StraightAlpha()
    {
        if (active_) TIFFSetField(tif_, TIFFTAG_EXTRASAMPLES, uint16_t(saved_.size()), saved_.data());
    }
    // Whether the decoded colours are premultiplied and must be divided by their alpha.
    bool Divide() const { return divide_; }

private:
    TIFF* tif_;
    std::vector<uint16_t> saved_;
    bool active_ = false;
    bool divide_ = false;
};

// R, G, B, A bytes with premultiplied colours to unassociated ones, rounded.
void Unpremultiply(uint8_t* p, uint64_t pixels)
{
    for (uint64_t i = 0; i < pixels; ++i, p += 4) {
        const uint32_t a = p[3];
        if (a == 0 || a == 255) continue;
        for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::min<uint32_t>(255, (p[c] * 255u + a / 2) / a));
    }
}

}  // namespace

bool ThreadProgressHook(uint32_t row, uint32_t height, void*)
{
    uint32_t code = 0;
    return ReportProgress(code, row, height);
}

bool DecodeRGBA(uint32_t& code, TIFF* tif, uint32_t* raster, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                bool stored)
{
    TiffStream* st = StreamOf(tif);
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "%s", message);
        code = kRgTiff;
        return false;
    }
    StraightAlpha alpha(tif, st->alphaOverride);
    TIFFRGBAImage img;
    std::memset(&img, 0, sizeof img);
    if (!TIFFRGBAImageBegin(&img, tif, 1, message)) {
        TIFFErrorExt(TIFFClientdata(tif), TIFFFileName(tif), "%s", message);
        code = kRgTiff;
        return false;
    }
    img.req_orientation = stored ? img.orientation : ORIENTATION_TOPLEFT;
    bool divide = alpha.Divide();
    if (st->rawCmyk && img.photometric == PHOTOMETRIC_SEPARATED && img.bitspersample == 8 &&
        img.samplesperpixel >= 4 && img.isContig) {
        img.put.contig = PutRawCmyk;
        divide = false;
    }
    const bool flip = !stored && FlipsVertically(img.orientation);
    uint32_t band = 0;
    if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    // Bands of at least 64 rows: libtiff's set-up per call dominates thinner ones.
    band = std::max<uint32_t>(std::min(band, h), std::min<uint32_t>(64, h));
    st->stopCode = 0;
    bool ok = true;
    for (uint32_t row = 0; row < h && ok; row += band) {
        const uint32_t n = std::min(band, h - row);
        img.row_offset = int(y + row);
        img.col_offset = int(x);
        uint32_t* dst = raster + uint64_t(flip ? h - row - n : row) * w;
        if (!TIFFRGBAImageGet(&img, dst, w, n)) {
            ok = false;
            break;
        }
        if (divide) Unpremultiply(reinterpret_cast<uint8_t*>(dst), uint64_t(w) * n);
        if (st->progress && !st->progress(row, h, st->progressUser)) {
            st->stopCode = kRgCancelled;
            ok = false;
        }
        if (uint64_t(row) + band > 0xFFFFFFFFull) break;
    }
    TIFFRGBAImageEnd(&img);
    if (!ok) code = st->stopCode ? st->stopCode : kRgTiff;
    return ok;
}

void* ReadTiffRGBA(uint32_t& code, TIFF* tif, uint32_t* width, uint32_t* height, uint32_t depth, uint32_t flags)
{
    const TiffPageInfo page = GetPageInfo(tif);
    const uint32_t w = page.width, h = page.height;
    if (w == 0 || h == 0) {
        code = kRgTiff;
        return nullptr;
    }
    const uint64_t rasterBytes = uint64_t(w) * h * 4;
    if (rasterBytes > plat::kGlobalBlockLimit || uint64_t(w) * 4 > 0x7FFFFFFF) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    RGArray<unsigned char> raster;
    raster.SetSize(rasterBytes);
    if (!raster.Data()) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    std::memset(raster.Data(), 0, size_t(rasterBytes));
    TiffStream* st = StreamOf(tif);
    st->progress = ThreadProgressHook;
    st->progressUser = nullptr;
    const bool stored = !(flags & kTiffReadNoOrientation);
    const bool decoded = DecodeRGBA(code, tif, reinterpret_cast<uint32_t*>(raster.Data()), 0, 0, w, h, stored);
    st->progress = nullptr;
    if (!decoded) return nullptr;
    uint32_t ow = w, oh = h;
    if (stored && !OrientImage(code, raster, ow, oh, 32, 1, page.orientation)) return nullptr;

    const bool dib = flags & kTiffReadDib;
    // DIB rows are B, G, R(, A); the others follow flag 0x40.
    const bool bgr = dib || (flags & kTiffReadBgr);
    const uint32_t bpp = depth / 8;
    uint64_t rowBytes = uint64_t(ow) * bpp;
    if (dib) rowBytes = DibStride(ow, depth);
    else if (depth == 24 && (flags & kTiffReadPadded)) rowBytes = (rowBytes + 3) & ~uint64_t(3);
    const uint64_t header = dib ? kDibHeaderSize : 0;
    const uint64_t total = header + rowBytes * oh;
    CRGOutBufAllocator out;
    if (total > plat::kGlobalBlockLimit || !out.Alloc(total)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    uint8_t* block = static_cast<uint8_t*>(out.GetBuffer());
    std::memset(block, 0, size_t(total));
    for (uint32_t yy = 0; yy < oh; ++yy) {
        const uint8_t* s = raster.Data() + uint64_t(yy) * ow * 4;
        uint8_t* d = block + header + rowBytes * (dib ? oh - 1 - yy : yy);
        for (uint32_t xx = 0; xx < ow; ++xx, s += 4, d += bpp) {
            d[0] = bgr ? s[2] : s[0];
            d[1] = s[1];
            d[2] = bgr ? s[0] : s[2];
            if (bpp == 4) d[3] = s[3];
        }
    }
    if (dib) {
        auto* hd = reinterpret_cast<DibHeader*>(block);
        *hd = DibHeader{kDibHeaderSize, int32_t(ow), int32_t(oh), 1, uint16_t(depth), kBiRgb,
                        uint32_t(rowBytes * oh), 0, 0, 0, 0};
        FillDibResolution(tif, block);
    }
    out.Detach();
    *width = ow;
    *height = oh;
    return block;
}

}  // namespace Rastergem
