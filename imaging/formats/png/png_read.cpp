// PNG reading over libpng: header and palette query, whole images in the
// delivered layouts or as a packed DIB, the row reader, the iCCP profile and
// the text chunks.
//
// Decoded sizes: libpng refuses images wider or taller than 1,000,000 pixels;
// image reads skip text and profile chunks without inflating them, and the
// text and profile readers inflate no chunk beyond 8 MB and keep at most 32
// (256 MB at the very worst, never gigabytes from a small file); the output
// buffer is sized from the header in 64 bits and refused (code 1) above the
// library's global block limit, before any pixel is decoded.
#include <cstring>
#include <new>

#include "core/buffers.h"
#include "core/dib.h"
#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/png/png_codec.h"

namespace Rastergem {

// Decodes PNG data from a CRGIO with libpng into pixel blocks, packed DIBs, single rows, an ICC
// profile or text items. A read creates a PngReadStructs and makes its libpng calls inside Run,
// which turns a jump out of libpng into false and a code. Whole images go through header,
// transformations, updated row size, a check of that size, allocation and ReadRows, with the
// setup's results kept in a Prepared. The row reader moves the libpng structures into a
// PngLineReader that lives from Init to Destroy. Background and gamma defaults come from the
// thread state, so results depend on the calling thread's settings.
struct PngLineReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t rowsRead = 0;
    CRGIO* source = nullptr;
};

namespace {

constexpr png_alloc_size_t kPngChunkLimit = 8u * 1024 * 1024;
constexpr png_uint_32 kPngChunkCount = 32;

void PngReadFromSource(png_structp png, png_bytep data, size_t length)
{
    // The pointer is the source that Create registered. A short read counts as an error, and
    // png_error does not return: it ends in the guard around the current libpng call.
    auto* src = static_cast<CRGIO*>(png_get_io_ptr(png));
    // libpng never asks for more than a chunk length (< 2^31) at once.
    if (!src || length > 0xFFFFFFFFu || !src->ReadExact(data, uint32_t(length))) png_error(png, "read Error");
}

// The read and info structures of one call, destroyed with it.
struct PngReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReadStructs() = default;
    // A copy would own the same libpng structures and destroy them a second time.
    PngReadStructs(const PngReadStructs&) = delete;
    PngReadStructs& operator=(const PngReadStructs&) = delete;
    ~PngReadStructs() { Destroy(); }
    void Destroy()
    {
        // A null png means there is nothing to free. InitReadPNGLinesImpl depends on this when it
        // clears both fields after handing them to the row reader.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        png = nullptr;
        info = nullptr;
    }
    // withMetadata: keep text and profile chunks (the text and profile readers); the
    // image reads and queries skip them undecompressed.
    bool Create(uint32_t& code, CRGIO* source, bool withMetadata = false)
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngErrorHandler, PngWarningHandler);
        if (png) info = png_create_info_struct(png);
        // If only the info structure failed, png stays set and the destructor frees it.
        if (!png || !info) {
            code = kRgPngStruct;
            return false;
        }
        png_set_read_fn(png, source, PngReadFromSource);
        // The limits have to be in place before png_read_info, which already parses and stores the
        // chunks in front of the image data.
        png_set_user_limits(png, 1000000, 1000000);
        png_set_chunk_malloc_max(png, kPngChunkLimit);
        png_set_chunk_cache_max(png, kPngChunkCount);
        if (!withMetadata) {
            // Five names of five bytes each, four letters and a zero; the last zero is the
            // literal's own terminator. The count in the call must follow this list.
            static const png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT";
            png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, 5);
        }
        return true;
    }
    // A libpng error inside a guard ends here: code 15.
    template <class Body>
    bool Run(uint32_t& code, Body&& body)
    {
        // The body works through references to the caller's variables. They live outside the
        // function that calls setjmp, so what the body stored before a jump is still there
        // afterwards.
        if (PngGuard(png, body)) return true;
        code = kRgPngCodec;
        return false;
    }
};

struct Ihdr {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
};

// Callers use this after png_read_info and before png_read_update_info, so the values describe the
// file itself; after the update libpng would report the transformed depth and type.
void GetIhdr(png_structp png, png_infop info, Ihdr& h)
{
    png_get_IHDR(png, info, &h.width, &h.height, &h.bitDepth, &h.colourType, &h.interlace, nullptr, nullptr);
}

void StoreLastBackground(png_structp png, png_infop info)
{
    ThreadState* ts = GetThreadState();
    if (!ts) return;
    png_color_16p bg = nullptr;
    // This starts from the defaults, so a file without a bKGD chunk replaces the colour left by an
    // earlier file instead of keeping it.
    PngColor16 c;
    if (png_get_bKGD(png, info, &bg) && bg) {
        c.index = bg->index;
        c.red = bg->red;
        c.green = bg->green;
        c.blue = bg->blue;
        c.grey = bg->gray;
    }
    ts->png.lastBackground = c;
}

void SetBackground(png_structp png, png_infop info)
{
    png_color_16p bg = nullptr;
    if (png_get_bKGD(png, info, &bg) && bg) {
        // The file's own background wins over the thread's. It is given in the file's sample
        // format, for instance as a palette index, so libpng is asked to expand it along with the
        // pixels.
        png_set_background(png, bg, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
        return;
    }
    ThreadState* ts = GetThreadState();
    // Without a thread state the colour stays zero, which is black. A local is enough because
    // libpng copies it.
    png_color_16 d{};
    if (ts) {
        d.index = ts->png.defaultBackground.index;
        d.red = ts->png.defaultBackground.red;
        d.green = ts->png.defaultBackground.green;
        d.blue = ts->png.defaultBackground.blue;
        d.gray = ts->png.defaultBackground.grey;
    }
    png_set_background(png, &d, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
}

void SetupGamma(png_structp png, png_infop info, uint32_t flags)
{
    ThreadState* ts = GetThreadState();
    const double screen = ts ? ts->png.screenGamma : 2.9;
    // The assumed file gamma is the inverse of the screen's, so a file without gAMA is left
    // unchanged: with a screen gamma of 2.0, 2.0 * 0.5 = 1. The test for zero avoids the division.
    double fileGamma = screen != 0 ? 1.0 / screen : 0.45455;
    int intent = 0;
    if (png_get_sRGB(png, info, &intent)) return;  // sRGB files are taken as they are
    if (!(flags & kPngReadGamma)) return;
    double g = 0;
    if (png_get_gAMA(png, info, &g)) fileGamma = g;
    png_set_gamma(png, screen, fileGamma);
}

// Fills entries 0..n-1 with libpng's grey ramp of that depth and the rest with entry 0.
void GreyRamp(RGBQuad* pal, int depth)
{
    // The depth must not exceed 8, as the ramp has 256 entries; callers test or clamp a 16-bit
    // depth first. Depth 2 gives 0, 85, 170, 255, and entries 4 to 255 repeat the black of entry
    // 0.
    png_color ramp[256];
    const uint32_t n = 1u << depth;
    png_build_grayscale_palette(depth, ramp);
    for (uint32_t i = 0; i < 256; ++i) {
        const png_color& c = ramp[i < n ? i : 0];
        pal[i] = {c.blue, c.green, c.red, 255};
    }
}

void CopyPlte(png_structp png, png_infop info, RGBQuad* pal)
{
    png_colorp plte = nullptr;
    int count = 0;
    // Without a usable PLTE, index i simply stands for grey level i.
    if (!png_get_PLTE(png, info, &plte, &count) || !plte || count <= 0) {
        for (uint32_t i = 0; i < 256; ++i) pal[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 255};
        return;
    }
    if (count > 256) count = 256;
    for (int i = 0; i < count; ++i) pal[i] = {plte[i].blue, plte[i].green, plte[i].red, 255};
    // Pixels may hold indices beyond the stored colours. In a file with three colours, indices 3
    // to 255 show colour 0 rather than stale memory.
    for (int i = count; i < 256; ++i) pal[i] = pal[0];
}

void PaletteAlpha(png_structp png, png_infop info, int colourType, RGBQuad* pal)
{
    png_bytep alpha = nullptr;
    int count = 0;
    if (colourType != PNG_COLOR_TYPE_PALETTE) return;
    if (!png_get_tRNS(png, info, &alpha, &count, nullptr) || !alpha) return;
    // tRNS may be shorter than the palette; entries beyond it keep the 255 that CopyPlte gave
    // them. This therefore has to run after CopyPlte, which would overwrite the alphas.
    for (int i = 0; i < count && i < 256; ++i) pal[i].reserved = alpha[i];
}

// The transformations for an output of 1, 4, 8 or 24 bits; false when the file
// cannot be delivered that way.
bool SetupTransforms(png_structp png, png_infop info, uint32_t out, const Ihdr& h, RGBQuad* pal)
{
    const int t = h.colourType, d = h.bitDepth;
    // Palette and low-depth grey pixels grow to 8-bit samples, and grey becomes three channels.
    // Alpha is not removed here: the background that callers set afterwards blends it away,
    // leaving three samples per pixel.
    if (out == 24) {
        if (t == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
        if (t == PNG_COLOR_TYPE_GRAY && d < 8) png_set_expand(png);
        if (t == PNG_COLOR_TYPE_GRAY || t == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        return true;
    }
    if (out == 8 || out == 4) {
        if (!pal) return false;
        std::memset(pal, 0, 256 * sizeof(RGBQuad));
        // Packing spreads small samples to one per byte, so a 4-bit pair 0x3A becomes 0x03, 0x0A.
        // For 4-bit output the samples stay packed.
        if (out == 8) png_set_packing(png);
        // Sample values are not scaled, so the grey table must match the file's depth: a 2-bit
        // white stays 3, and entry 3 of that ramp is 255. Files of 16 bits use the 8-bit ramp
        // because callers strip the low byte.
        if (t == PNG_COLOR_TYPE_PALETTE) CopyPlte(png, info, pal);
        else if (t == PNG_COLOR_TYPE_GRAY) GreyRamp(pal, d < 8 ? d : 8);
        else return false;
        PaletteAlpha(png, info, t, pal);
        return true;
    }
    if (out == 1) {
        if (!pal) return false;
        std::memset(pal, 0, 256 * sizeof(RGBQuad));
        if (t == PNG_COLOR_TYPE_PALETTE) CopyPlte(png, info, pal);
        else if (t == PNG_COLOR_TYPE_GRAY) {
            // A 16-bit grey file has no ramp of its own depth, so its table stays zero.
            if (d <= 8) GreyRamp(pal, d);
        } else return false;
        return true;
    }
    // For 16, 32 and 48 bits nothing is set up here; the callers choose those transformations
    // themselves.
    return true;
}

// Reads every row of every pass through rowAt(i), reporting progress; false
// (code 15 or 14) on a libpng error or a cancel.
template <class RowAt>
bool ReadRows(uint32_t& code, PngReadStructs& s, uint32_t passes, uint32_t height, RowAt&& rowAt)
{
    // Starting at -1 makes the very first row report progress 0.
    int64_t last = -1;
    bool cancelled = false;
    const bool ok = s.Run(code, [&] {
        uint64_t done = 0;
        for (uint32_t p = 0; p < passes && !cancelled; ++p)
            for (uint32_t y = 0; y < height; ++y) {
                // In an interlaced image a pass fills in just its own pixels and leaves the others
                // as they are. rowAt must therefore return the same address for the same row in
                // every pass, with the earlier passes still in it.
                png_read_row(s.png, rowAt(y), nullptr);
                // Progress is scaled to the image height whatever the number of passes: 100 rows
                // in 7 passes run done from 0 to 699 and q from 0 to 99, with one report for each
                // new q.
                const int64_t q = int64_t(done / passes);
                ++done;
                if (q != last) {
                    last = q;
                    if (!ReportProgress(code, uint32_t(q), height)) {
                        cancelled = true;
                        break;
                    }
                }
            }
        // After a cancel, image data is still unread, so the end of the file is not looked for.
        if (!cancelled) png_read_end(s.png, nullptr);
    });
    if (!ok) return false;
    if (cancelled) code = kRgCancelled;
    return !cancelled;
}

// Filled inside a guarded body and read after it. h describes the file, while rowBytes is libpng's
// row size once the transformations are applied.
struct Prepared {
    Ihdr h;
    uint32_t passes = 1;
    size_t rowBytes = 0;
    bool refused = false;  // the transformation setup answered false
};

// The rows of a prepared read into a new buffer, top row first: refused setups give 28,
// a libpng row other than the layout's 17.
void* ReadIntoBuffer(uint32_t& code, PngReadStructs& s, const Prepared& p, uint64_t rowBytes, bool padded,
                     uint32_t* width, uint32_t* height)
{
    if (p.refused) {
        code = kRgNoPalette;
        return nullptr;
    }
    // libpng writes p.rowBytes into each row without knowing the buffer, so a size other than the
    // one used for the allocation must stop here.
    if (rowBytes != p.rowBytes) {
        code = kRgOperationFailed;
        return nullptr;
    }
    // Padding rounds up to a multiple of four: five 24-bit pixels take 15 bytes and get a stride
    // of 16. The product with the height is formed in 64 bits.
    const uint64_t stride = padded ? (rowBytes + 3) & ~uint64_t(3) : rowBytes;
    CRGOutBufAllocator out;
    if (!out.Alloc(stride * p.h.height)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    auto* base = static_cast<uint8_t*>(out.GetBuffer());
    *width = p.h.width;
    *height = p.h.height;
    // The result is not tested. After an error or a cancel the block is still returned with the
    // rows decoded so far, and code tells that the image is incomplete.
    ReadRows(code, s, p.passes, p.h.height, [&](uint32_t y) { return base + y * stride; });
    out.Detach();
    return base;
}

// Whole-image read for 1, 8, 24, 48 bits, and 16 with flag 4.
void* ReadLayout(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, int32_t bitDepth,
                 RGBQuad* palette, uint32_t flags)
{
    PngReadStructs s;
    if (!s.Create(code, source)) return nullptr;
    Prepared p;
    const bool keep16 = bitDepth == 48 || bitDepth == 16;
    if (!s.Run(code, [&] {
            png_read_info(s.png, s.info);
            GetIhdr(s.png, s.info, p.h);
            // A refusal leaves the body normally, so Run still returns true; ReadIntoBuffer then
            // turns the flag into its code.
            if (!SetupTransforms(s.png, s.info, uint32_t(bitDepth), p.h, palette)) {
                p.refused = true;
                return;
            }
            if (p.h.bitDepth == 16) {
                if (keep16) {
                    // PNG stores 16-bit samples high byte first; the swap delivers them low byte
                    // first.
                    png_set_swap(s.png);
                    const int t = p.h.colourType;
                    // Grey with alpha is refused at 16 bits, while RGB with alpha passes because
                    // the background blends the alpha away and leaves six bytes per pixel.
                    if (t != PNG_COLOR_TYPE_GRAY && t != PNG_COLOR_TYPE_RGB && t != PNG_COLOR_TYPE_RGB_ALPHA) {
                        p.refused = true;
                        return;
                    }
                } else {
                    png_set_strip_16(s.png);
                }
            }
            SetBackground(s.png, s.info);
            StoreLastBackground(s.png, s.info);
            SetupGamma(s.png, s.info, flags);
            if (flags & kPngReadBgrPadded) png_set_bgr(s.png);
            p.passes = uint32_t(png_set_interlace_handling(s.png));
            // This makes the transformations take effect in info, so every png_set call has to
            // stand before it and the row size can be asked only after it.
            png_read_update_info(s.png, s.info);
            p.rowBytes = png_get_rowbytes(s.png, s.info);
        }))
        return nullptr;
    const uint64_t w = p.h.width;
    // One-bit rows round up to whole bytes, so 10 pixels need 2. An 8-bit RGB file asked for as 48
    // bits delivers 3 bytes per pixel where 6 are wanted, and is turned down by the size
    // comparison.
    const uint64_t want = bitDepth == 1 ? (w + 7) / 8 : w * uint32_t(bitDepth) / 8;
    return ReadIntoBuffer(code, s, p, want, (flags & kPngReadBgrPadded) != 0, width, height);
}

// Grey plus alpha (bit depth 16 without flag 4) and RGBA (32, 64).
void* ReadWithAlpha(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, int32_t bitDepth,
                    uint32_t flags)
{
    PngReadStructs s;
    if (!s.Create(code, source)) return nullptr;
    Prepared p;
    const bool grey = bitDepth == 16;
    if (!s.Run(code, [&] {
            png_read_info(s.png, s.info);
            GetIhdr(s.png, s.info, p.h);
            StoreLastBackground(s.png, s.info);
            const int t = p.h.colourType, d = p.h.bitDepth;
            // This path sets no background, since that would blend away the alpha it has to
            // deliver.
            const bool trns = png_get_valid(s.png, s.info, PNG_INFO_tRNS) != 0;
            if (grey) {
                if (t == PNG_COLOR_TYPE_GRAY && d < 8) png_set_expand(s.png);
                if (t != PNG_COLOR_TYPE_GRAY && t != PNG_COLOR_TYPE_GRAY_ALPHA) {
                    p.refused = true;
                    return;
                }
                if (d == 16) png_set_strip_16(s.png);
                if (t == PNG_COLOR_TYPE_GRAY) {
                    // A transparent colour in tRNS is expanded to a real alpha channel; without
                    // one, an opaque filler byte supplies the second channel. Grey files that
                    // already carry alpha need neither.
                    if (trns) png_set_expand(s.png);
                    else png_set_filler(s.png, 255, PNG_FILLER_AFTER);
                }
            } else {
                if (t == PNG_COLOR_TYPE_PALETTE || (t == PNG_COLOR_TYPE_GRAY && d < 8)) png_set_expand(s.png);
                if (t == PNG_COLOR_TYPE_GRAY || t == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
                if (d == 16) {
                    // Just the 64-bit layout keeps 16-bit samples, in swapped byte order; for 32
                    // bits they are cut to their high byte.
                    if (bitDepth == 64) png_set_swap(s.png);
                    else png_set_strip_16(s.png);
                }
                if (!(t & PNG_COLOR_MASK_ALPHA)) {
                    // The filler has to be opaque at the delivered sample size, hence 0xFFFF for
                    // 64 bits and 0xFF for 32.
                    if (trns) png_set_expand(s.png);
                    else png_set_filler(s.png, bitDepth == 64 ? 0xFFFF : 0xFF, PNG_FILLER_AFTER);
                }
            }
            SetupGamma(s.png, s.info, flags);
            // Grey and alpha pairs have no colour order, so the B,G,R flag has no effect on them,
            // and their rows are not padded either.
            if (!grey && (flags & kPngReadBgrPadded)) png_set_bgr(s.png);
            p.passes = uint32_t(png_set_interlace_handling(s.png));
            png_read_update_info(s.png, s.info);
            p.rowBytes = png_get_rowbytes(s.png, s.info);
        }))
        return nullptr;
    const uint64_t w = p.h.width;
    // Two bytes per pixel for grey with alpha, four for RGBA, eight for RGBA with 16-bit samples.
    // An 8-bit file asked for as 64 bits yields four and fails the comparison.
    const uint64_t want = grey ? w * 2 : w * (bitDepth == 64 ? 8 : 4);
    return ReadIntoBuffer(code, s, p, want, !grey && (flags & kPngReadBgrPadded), width, height);
}

}  // namespace

bool GetPNGDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                    uint32_t* colourType, uint32_t* interlace, uint32_t trans[5], ResolutionInfo* resolution,
                    uint32_t* colours, RGBQuad* palette)
{
    // Outputs are cleared before anything can fail, so the caller finds defined values after an
    // error.
    if (width) *width = 0;
    if (height) *height = 0;
    if (bitDepth) *bitDepth = 0;
    if (colourType) *colourType = 0;
    if (interlace) *interlace = 0;
    // 0xFFFFFFFF means no transparent colour. It cannot be mistaken for one, as PNG samples have
    // at most 16 bits.
    if (trans)
        for (int i = 0; i < 5; ++i) trans[i] = 0xFFFFFFFFu;
    if (resolution) *resolution = ResolutionInfo{0, 0, 0};
    PngReadStructs s;
    if (!s.Create(code, source)) return false;
    return s.Run(code, [&] {
        png_read_info(s.png, s.info);
        Ihdr h;
        GetIhdr(s.png, s.info, h);
        if (width) *width = h.width;
        if (height) *height = h.height;
        if (bitDepth) *bitDepth = uint32_t(h.bitDepth);
        if (colourType) *colourType = uint32_t(h.colourType);
        if (interlace) *interlace = uint32_t(h.interlace);
        // The palette pointer also switches on the colour count and the transparency values;
        // without it, both are left alone.
        if (palette) {
            std::memset(palette, 0, 256 * sizeof(RGBQuad));
            png_colorp plte = nullptr;
            int count = 0;
            if (png_get_PLTE(s.png, s.info, &plte, &count) && plte) {
                // An RGB file may carry a PLTE as a suggestion. Its count is reported, but the
                // table stays zero because the pixels are not indices.
                if (colours) *colours = uint32_t(count);
                if (h.colourType == PNG_COLOR_TYPE_PALETTE && count <= 256) CopyPlte(s.png, s.info, palette);
            } else if (h.colourType == PNG_COLOR_TYPE_GRAY) {
                // A 4-bit grey file reports 16 colours. A 16-bit one reports 65536 and leaves the
                // table zero, as no 256-entry ramp can hold it.
                if (colours) *colours = 1u << h.bitDepth;
                if (h.bitDepth <= 8) GreyRamp(palette, h.bitDepth);
            }
            png_bytep alpha = nullptr;
            int n = 0;
            png_color_16p tc = nullptr;
            if (png_get_tRNS(s.png, s.info, &alpha, &n, &tc)) {
                if (trans) {
                    png_color_16 zero{};
                    // Palette files have a list of alphas instead of one transparent colour, so
                    // trans becomes zeros for them and the alphas go into the table's reserved
                    // bytes.
                    const png_color_16& c = h.colourType == PNG_COLOR_TYPE_PALETTE || !tc ? zero : *tc;
                    trans[0] = c.index;
                    trans[1] = c.red;
                    trans[2] = c.green;
                    trans[3] = c.blue;
                    trans[4] = c.gray;
                }
                PaletteAlpha(s.png, s.info, h.colourType, palette);
            }
        }
        StoreLastBackground(s.png, s.info);
        png_uint_32 rx = 0, ry = 0;
        int unit = 0;
        if (resolution && png_get_pHYs(s.png, s.info, &rx, &ry, &unit))
            *resolution = ResolutionInfo{double(rx), double(ry), uint32_t(unit)};
    });
}

void* ReadPNGImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, int32_t bitDepth,
                  RGBQuad* palette, uint32_t flags)
{
    // The functions below store the size through these pointers without testing them.
    if (!width || !height) {
        code = kRgBadParameter;
        return nullptr;
    }
    // With the DIB flag the requested depth is not used; the file's own type decides it.
    if (flags & kPngReadDib) return ReadPNGToDIBImpl(code, source, width, height, palette, flags);
    switch (bitDepth) {
    case 1:
    case 8:
        if (!palette) {
            code = kRgBadParameter;
            return nullptr;
        }
        return ReadLayout(code, source, width, height, bitDepth, palette, flags);
    case 24:
    case 48: return ReadLayout(code, source, width, height, bitDepth, nullptr, flags);
    case 16:
        // Without flag 4, 16 bits means 8-bit grey plus 8-bit alpha; with it, one 16-bit grey
        // sample.
        if (flags & kPngReadGrey16) return ReadLayout(code, source, width, height, bitDepth, nullptr, flags);
        return ReadWithAlpha(code, source, width, height, bitDepth, flags);
    case 32:
    case 64: return ReadWithAlpha(code, source, width, height, bitDepth, flags);
    default: code = kRgBadParameter; return nullptr;
    }
}

void* ReadPNGToDIBImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, RGBQuad*, uint32_t flags)
{
    // A DIB already has B,G,R order and padded rows, so combining the two flags is refused. The
    // caller's palette is ignored, as the colours go into the block's own table.
    if (flags & kPngReadBgrPadded) {
        code = kRgBadParameter;
        return nullptr;
    }
    PngReadStructs s;
    if (!s.Create(code, source)) return nullptr;
    Prepared p;
    RGBQuad pal[256] = {};
    uint32_t bits = 0;
    if (!s.Run(code, [&] {
            png_read_info(s.png, s.info);
            GetIhdr(s.png, s.info, p.h);
            const int d = p.h.bitDepth, t = p.h.colourType;
            // The smallest DIB depth that fits is chosen in this order. Palette files of 2 and 4
            // bits become 4, while 2-bit grey falls through to 8, where packing unpacks its
            // samples.
            if (d == 1) bits = 1;
            else if (d >= 2 && d <= 4 && t == PNG_COLOR_TYPE_PALETTE) bits = 4;
            else if (d == 8 && t == PNG_COLOR_TYPE_PALETTE) bits = 8;
            else if (t == PNG_COLOR_TYPE_GRAY) bits = 8;
            else if (t == PNG_COLOR_TYPE_RGB) bits = 24;
            else if (t & PNG_COLOR_MASK_ALPHA) {
                bits = 32;
                if (t == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
                if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_expand(s.png);
                else png_set_filler(s.png, 255, PNG_FILLER_AFTER);
            }
            if (!bits || !SetupTransforms(s.png, s.info, bits, p.h, pal)) {
                p.refused = true;
                return;
            }
            if (d == 16) png_set_strip_16(s.png);
            // 32-bit output keeps its alpha, so it must not be blended with a background.
            if (bits != 32) SetBackground(s.png, s.info);
            StoreLastBackground(s.png, s.info);
            SetupGamma(s.png, s.info, flags);
            png_set_bgr(s.png);
            p.passes = uint32_t(png_set_interlace_handling(s.png));
            png_read_update_info(s.png, s.info);
            p.rowBytes = png_get_rowbytes(s.png, s.info);
        }))
        return nullptr;
    if (p.refused) {
        code = kRgNoPalette;
        return nullptr;
    }
    const uint64_t rowLen = DibStride(p.h.width, bits);
    // The rows libpng delivers must fit the DIB row (2-bit rows are widened afterwards).
    if (p.rowBytes > rowLen) {
        code = kRgOperationFailed;
        return nullptr;
    }
    // 1, 4 and 8 bits give tables of 2, 16 and 256 entries; deeper images have none, and their
    // pixels follow the header at once.
    const uint32_t tableEntries = bits <= 8 ? 1u << bits : 0;
    const uint64_t header = kDibHeaderSize + 4ull * tableEntries;
    const uint64_t total = rowLen * p.h.height + header;
    CRGOutBufAllocator out;
    if (total > 0xFFFFFFFFull || !out.Alloc(total)) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(out.GetBuffer());
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    ResolutionInfo res{0, 0, 0};
    if (png_get_pHYs(s.png, s.info, &rx, &ry, &unit)) res = ResolutionInfo{double(rx), double(ry), uint32_t(unit)};
    ConvertResolution(&res, 2, 4);
    DibHeader hd{};
    hd.biSize = kDibHeaderSize;
    hd.biWidth = int32_t(p.h.width);
    hd.biHeight = int32_t(p.h.height);
    hd.biPlanes = 1;
    hd.biBitCount = uint16_t(bits);
    hd.biSizeImage = uint32_t(rowLen * p.h.height);
    hd.biXPelsPerMeter = int32_t(res.x);
    hd.biYPelsPerMeter = int32_t(res.y);
    hd.biClrUsed = tableEntries;
    std::memcpy(block, &hd, sizeof hd);
    std::memcpy(block + kDibHeaderSize, pal, 4ull * tableEntries);
    *width = p.h.width;
    *height = p.h.height;
    // DIB rows run bottom-up. Image row 0 goes to the end of the block, and each further row lies
    // one stride lower.
    uint8_t* last = block + total - rowLen;
    const bool ok = ReadRows(code, s, p.passes, p.h.height, [&](uint32_t y) { return last - y * rowLen; });
    if (ok && bits == 4 && p.h.bitDepth == 2) {
        std::vector<uint8_t> scratch;
        try {
            scratch.resize(size_t(rowLen));
        } catch (const std::bad_alloc&) {
            code = kRgOutOfMemory;
        }
        if (!scratch.empty())
            for (uint32_t y = 0; y < p.h.height; ++y) {
                uint8_t* row = last - uint64_t(y) * rowLen;
                // The widened row is twice as long and is written back to the same place, so the
                // source samples must be copied aside before they are overwritten.
                std::memcpy(scratch.data(), row, size_t(rowLen));
                Convert2BitRowTo4Bit(scratch.data(), row, 2, p.h.width);
            }
    }
    out.Detach();
    return block;
}

PngLineReader* InitReadPNGLinesImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height,
                                    RGBQuad* palette, uint32_t flags)
{
    // Passing a palette selects 8-bit rows; without one, rows are 24-bit.
    const uint32_t bits = palette ? 8 : 24;
    auto* r = new (std::nothrow) PngLineReader();
    if (!r) {
        code = kRgOutOfMemory;
        return nullptr;
    }
    PngReadStructs s;
    if (!s.Create(code, source)) {
        delete r;
        return nullptr;
    }
    Prepared p;
    bool interlaced = false;
    if (!s.Run(code, [&] {
            png_read_info(s.png, s.info);
            GetIhdr(s.png, s.info, p.h);
            // Interlaced files scatter a row's pixels over several passes, so finished rows cannot
            // be handed out one by one.
            if (p.h.interlace != PNG_INTERLACE_NONE) {
                interlaced = true;
                return;
            }
            if (!SetupTransforms(s.png, s.info, bits, p.h, palette)) {
                p.refused = true;
                return;
            }
            if (p.h.bitDepth == 16) png_set_strip_16(s.png);
            SetBackground(s.png, s.info);
            StoreLastBackground(s.png, s.info);
            SetupGamma(s.png, s.info, flags & kPngReadGamma);
            png_read_update_info(s.png, s.info);
            p.rowBytes = png_get_rowbytes(s.png, s.info);
        }) ||
        interlaced || p.refused || p.rowBytes != uint64_t(p.h.width) * bits / 8) {
        // If Run failed, code already holds the libpng error, so the last branch sets its own only
        // when none is there. In that case the row size did not match.
        if (interlaced) code = kRgPngInterlacedRows;
        else if (p.refused) code = kRgNoPalette;
        else if (!code) code = kRgOperationFailed;
        delete r;
        return nullptr;
    }
    r->png = s.png;
    r->info = s.info;
    r->source = source;
    // Clearing the fields hands the structures to the reader; otherwise the destructor of s would
    // free them on return. The source is merely remembered, not owned.
    s.png = nullptr;
    s.info = nullptr;
    if (width) *width = p.h.width;
    if (height) *height = p.h.height;
    return r;
}

bool ReadNextPNGLineImpl(uint32_t& code, PngLineReader* r, uint8_t* row, uint32_t* rowCount)
{
    if (!r || !row) {
        code = kRgBadParameter;
        return false;
    }
    // The caller may have closed the source since Init.
    if (!IsLiveValidManager(r->source)) {
        code = kRgInvalidManager;
        // Refused calls also report how many rows have been delivered so far.
        if (rowCount) *rowCount = r->rowsRead;
        return false;
    }
    // Past the last row libpng would read beyond the image data.
    if (r->rowsRead >= png_get_image_height(r->png, r->info)) {
        code = kRgNoMoreRows;
        if (rowCount) *rowCount = r->rowsRead;
        return false;
    }
    const bool ok = PngGuard(r->png, [&] { png_read_row(r->png, row, nullptr); });
    // The count moves only after success, so it is 1 after the first row and keeps its value when
    // a row fails.
    if (ok) ++r->rowsRead;
    else code = kRgPngCodec;
    if (rowCount) *rowCount = r->rowsRead;
    return ok;
}

bool DestroyReadPNGLinesImpl(uint32_t& code, PngLineReader* r)
{
    if (!r) {
        code = kRgBadParameter;
        return false;
    }
    // A reader destroyed early, or one whose source is gone, skips the end of the file and still
    // counts as success.
    bool ok = true;
    // Only a file read to its end has an end to read.
    if (r->rowsRead >= png_get_image_height(r->png, r->info) && IsLiveValidManager(r->source))
        ok = PngGuard(r->png, [&] { png_read_end(r->png, nullptr); });
    if (!ok) code = kRgPngCodec;
    // Both are freed whether or not the end could be read, so the reader is gone even when false
    // is returned.
    png_destroy_read_struct(&r->png, &r->info, nullptr);
    delete r;
    return ok;
}

bool ReadPNGICCProfile(uint32_t& code, CRGIO* source, std::string* name, RGArray<unsigned char>* profile)
{
    if (profile) profile->Free();
    if (name) name->clear();
    PngReadStructs s;
    // The last argument keeps iCCP chunks, which Create would otherwise tell libpng to drop.
    if (!s.Create(code, source, true)) return false;
    png_charp pname = nullptr;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    bool found = false;
    if (!s.Run(code, [&] {
            // A profile has to stand before the image data in a PNG, so reading up to there is
            // enough.
            png_read_info(s.png, s.info);
            int compression = 0;
            found = png_get_iCCP(s.png, s.info, &pname, &compression, &data, &length) != 0;
        }))
        return false;
    if (!found || !data) {
        code = kRgPngNoIcc;
        return false;
    }
    // data and pname point into memory owned by the libpng structures, so both are copied before s
    // is destroyed.
    if (profile && !profile->Assign(data, length)) {
        code = kRgOutOfMemory;
        return false;
    }
    if (profile && profile->Empty()) {
        code = kRgOutOfMemory;
        return false;
    }
    if (name && pname) *name = pname;
    return true;
}

namespace {

// Whether a text chunk follows the first IDAT: a walk over the chunk heads only (no data read),
// so files that keep all their texts in front are not decoded. The source is left where it was.
bool TextAfterImageData(CRGIO* source)
{
    uint32_t start = 0;
    if (!source->GetPos(start)) return false;
    uint8_t head[8];
    bool imageSeen = false, found = false;
    // This steps over the 8-byte signature without comparing it.
    if (source->ReadExact(head, 8)) {
        while (source->ReadExact(head, 8)) {
            // The length is stored high byte first: 00 00 01 00 is 256.
            const uint32_t length = uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
            const char* type = reinterpret_cast<const char*>(head + 4);
            if (std::memcmp(type, "IDAT", 4) == 0) imageSeen = true;
            else if (std::memcmp(type, "IEND", 4) == 0) break;
            else if (imageSeen && (std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
                                   std::memcmp(type, "iTXt", 4) == 0)) {
                found = true;
                break;
            }
            // PNG lengths stop at 2^31 - 1; data and CRC are skipped.
            if (length > 0x7FFFFFFFu - 4 || !source->Seek(int32_t(length + 4), 1)) break;
        }
    }
    // libpng will read from the same source next, so the position has to be back at the signature.
    // If that cannot be done, the answer is false.
    const bool back = start <= 0x7FFFFFFFu && source->Seek(int32_t(start), 0);
    return back && found;
}

}  // namespace

bool PNGReadPNGTextImpl(uint32_t& code, CRGIO* source, std::vector<PngTextItem>& texts, uint32_t)
{
    texts.clear();
    // tEXt, zTXt and iTXt may stand before or after the image data; those after it (an XMP
    // packet, often) are only reached by reading through the image.
    const bool readThrough = TextAfterImageData(source);
    PngReadStructs s;
    if (!s.Create(code, source, true)) return false;
    auto collect = [&] {
        // libpng returns the whole list on each call, so the second run must start empty or the
        // texts in front of the image would appear twice.
        texts.clear();
        png_textp list = nullptr;
        const int count = png_get_text(s.png, s.info, &list, nullptr);
        for (int i = 0; i < count && list; ++i) {
            const png_text& t = list[i];
            // The iTXt kinds keep their length in a field of their own; tEXt and zTXt use
            // text_length.
            const size_t length = t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length;
            if (length >= 0x7FFFFFFF) continue;
            PngTextItem item;
            item.keyword = t.key ? t.key : "";
            if (t.text) item.text.assign(t.text, length);
            item.compressed = t.compression == PNG_TEXT_COMPRESSION_zTXt ? 1 : 0;
            texts.push_back(std::move(item));
        }
    };
    if (!s.Run(code, [&] {
            png_read_info(s.png, s.info);
            collect();
        }))
        return false;
    if (!readThrough) return true;
    // The row lives outside the guarded body because a jump out of libpng would skip its
    // destructor.
    std::vector<png_byte> row;
    // A failure in the image data keeps the texts in front of it, with the code.
    return s.Run(code, [&] {
        // The pixels are thrown away, but every pass must still be read to get past the image
        // data. One row buffer serves them all.
        const int passes = png_set_interlace_handling(s.png);
        png_read_update_info(s.png, s.info);
        const png_uint_32 height = png_get_image_height(s.png, s.info);
        row.resize(png_get_rowbytes(s.png, s.info));
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_read_row(s.png, row.data(), nullptr);
        // The texts after the image join those before it, in file order.
        png_read_end(s.png, s.info);
        collect();
    });
}

}  // namespace Rastergem
