// JPEG reading: header query, whole-image reading (with progressive display
// and EXIF orientation) and row-by-row reading over a CRGIO source.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/buffers.h"
#include "core/dib.h"
#include "core/io.h"
#include "core/rgerrors.h"
#include "core/static_tables.h"
#include "formats/jpeg/jpeg_codec.h"

namespace Rastergem {

namespace {

// cinfo lives inside the reader, so it is destroyed before the delete. A reader whose opening
// failed half way is accepted too, because OpenJpegReader zeroes cinfo first.
void DestroyReader(JpegLineReader* r)
{
    jpeg_destroy_decompress(&r->cinfo);
    delete r;
}

// The delivered format for a colour kind and a requested depth, or the text
// that refuses the request.
int32_t ChooseFormat(int32_t kind, uint32_t d, bool keepCmyk, const char*& refusal)
{
    // The kinds are those OpenJpegReader assigns: 1 grey, 2 RGB, 3 CMYK, 4 YCCK, 5 YCbCr. Formats
    // reuse these numbers. Each return of 0 sets refusal, which the caller reports.
    switch (kind) {
    case 1:
        if (d == 8) return 1;
        if (d == 24) return 2;
        refusal = "Invalid bit depth requested (can't read 8-bit to 32-bit)";
        return 0;
    case 2:
        if (d == 24) return 2;
        refusal = "Invalid bit depth requested (can't read RGB to any other bit depth)";
        return 0;
    case 3:
    case 4:
        // Four-component data is offered as RGB unless the caller keeps it; ReadJpegRow does the
        // conversion.
        if (!keepCmyk) {
            if (d == 24) return 2;
            refusal = "Invalid bit depth requested";
            return 0;
        }
        if (d == 32) return kind == 3 ? 3 : 4;
        refusal = "Invalid bit depth requested (can only read CMYK/YCCK to 32bpp)";
        return 0;
    case 5:
        if (d == 24) return 5;
        refusal = "Invalid bit depth requested (can't read YCbCr to any other bit depth)";
        return 0;
    default: refusal = "Invalid JPG colorspace"; return 0;
    }
}

uint32_t BytesPerPixel(int32_t format)
{
    switch (format) {
    case 1: return 1;
    case 2:
    case 5: return 3;
    case 3:
    case 4: return 4;
    default: return 0;
    }
}

}  // namespace

uint32_t JpegFormatDepth(int32_t format) { return BytesPerPixel(format) * 8; }

// Returns a reader standing before the first row, or null with code set and the reader freed.
// width and height are the scaled output size, written only on success. The caller must end with
// FinishJpegReader.
JpegLineReader* OpenJpegReader(uint32_t& code, CRGIO* source, uint32_t& width, uint32_t& height, uint32_t depth,
                               uint32_t flags)
{
    ThreadState* ts = GetThreadState();
    auto* r = new (std::nothrow) JpegLineReader();
    if (!r || !ts) {
        delete r;
        code = kRgOutOfMemory;
        return nullptr;
    }
    std::memset(&r->cinfo, 0, sizeof r->cinfo);
    r->cinfo.err = InstallJpegErrorManager(r->err);
    ts->jpeg.inputDamage = 0;
    r->source = source;
    r->callback = ts->jpeg.progressiveReadCallback;
    r->callbackUser = ts->jpeg.progressiveReadUser;
    // Without a callback the progressive flag has no effect.
    r->progressive = (flags & kJpegReadProgressive) && r->callback ? 1 : 0;
    r->requestedDepth = depth;
    const uint32_t num = ts->jpeg.scaleNumerator, den = ts->jpeg.scaleDenominator;

    jpeg_decompress_struct& ci = r->cinfo;
    const bool ok = JpegGuard(r->err, [&] {
        jpeg_create_decompress(&ci);
        InstallJpegSource(&ci, source, (flags & kJpegReadKeepPosition) != 0);
        jpeg_read_header(&ci, TRUE);
        // These fields are set after jpeg_read_header, which fills in defaults over them, and
        // before jpeg_start_decompress, which acts on them.
        ci.scale_num = num;
        ci.scale_denom = den;
        if (flags & kJpegReadYCbCr) ci.out_color_space = JCS_YCbCr;
        if (r->progressive) ci.buffered_image = TRUE;
        jpeg_calc_output_dimensions(&ci);
        jpeg_start_decompress(&ci);
    });
    if (!ok) {
        DebugBreakHook(3, r->err.message);
        DestroyReader(r);
        code = kRgJpegCodec;
        return nullptr;
    }
    r->scratch.SetSize(uint64_t(ci.output_width) * ci.output_components * 2);
    if (!r->scratch.Data()) {
        DestroyReader(r);
        code = kRgOutOfMemory;
        return nullptr;
    }
    switch (ci.out_color_components) {
    case 1: r->colourKind = 1; break;
    case 3: r->colourKind = (flags & kJpegReadYCbCr) ? 5 : 2; break;
    case 4:
        // libjpeg delivers CMYK samples for both, so only the file's own colour space tells them
        // apart. Any other gives 0, which ChooseFormat refuses.
        r->colourKind = ci.jpeg_color_space == JCS_CMYK ? 3 : ci.jpeg_color_space == JCS_YCCK ? 4 : 0;
        break;
    default: r->colourKind = 0; break;
    }
    uint32_t d = depth;
    if (flags & kJpegReadDib) {
        // A DIB overrides the requested depth for grey and four-component images. If
        // kJpegReadKeepCmyk is also set, ChooseFormat refuses the 24.
        if (r->colourKind == 1) d = 8;
        else if (r->colourKind == 3 || r->colourKind == 4) d = 24;
    }
    const char* refusal = nullptr;
    r->format = ChooseFormat(r->colourKind, d, (flags & kJpegReadKeepCmyk) != 0, refusal);
    if (!r->format) {
        DebugBreakHook(3, refusal);
        DestroyReader(r);
        code = kRgJpegCodec;
        return nullptr;
    }
    width = ci.output_width;
    height = ci.output_height;
    return r;
}

bool ReadJpegRow(uint32_t& code, JpegLineReader* r, uint8_t* row, uint32_t* rowIndex)
{
    if (!r || !row) {
        code = kRgBadParameter;
        return false;
    }
    jpeg_decompress_struct& ci = r->cinfo;
    // The end of the image is a false return with its own code, given before libjpeg is called.
    if (ci.output_scanline >= ci.output_height) {
        code = kRgNoMoreRows;
        return false;
    }
    // Only grey or four-component data wanted as RGB goes through scratch; otherwise libjpeg
    // writes straight into row, which must hold output_width pixels of the chosen format.
    const bool expand = r->format == 2 && r->colourKind != 2;
    JSAMPROW target = expand ? r->scratch.Data() : row;
    const bool ok = JpegGuard(r->err, [&] { jpeg_read_scanlines(&ci, &target, 1); });
    if (!ok) {
        DebugBreakHook(3, r->err.message);
        code = kRgReadFailure;
        return false;
    }
    if (expand) {
        const uint8_t* s = r->scratch.Data();
        const uint32_t w = ci.output_width;
        if (r->colourKind == 1) {
            for (uint32_t x = 0; x < w; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = s[x];
        } else {
            for (uint32_t x = 0; x < w; ++x, s += 4) {
                // The samples count as inverted, 255 meaning no ink, so each is scaled by the
                // black channel: 200 with k = 128 gives 200 * 128 / 255 = 100.
                const uint32_t k = s[3];
                row[3 * x] = uint8_t(s[0] * k / 255);
                row[3 * x + 1] = uint8_t(s[1] * k / 255);
                row[3 * x + 2] = uint8_t(s[2] * k / 255);
            }
        }
    }
    // output_scanline already counts the row just read.
    if (rowIndex) *rowIndex = ci.output_scanline - 1;
    return true;
}

// Frees the reader whatever the result, so r must not be used again. Outside buffered mode libjpeg
// raises an error when rows are still unread, so an abandoned image ends in kRgReadFailure.
bool FinishJpegReader(uint32_t& code, JpegLineReader* r)
{
    code = 0;
    if (!r) {
        code = kRgBadParameter;
        return false;
    }
    const bool ok = JpegGuard(r->err, [&] { jpeg_finish_decompress(&r->cinfo); });
    if (!ok) {
        DebugBreakHook(3, r->err.message);
        code = kRgReadFailure;
    }
    // The damage value sits inside r and has to be fetched before DestroyReader.
    if (ThreadState* ts = GetThreadState()) ts->jpeg.inputDamage = r->err.damage;
    DestroyReader(r);
    return ok;
}

bool GetJPGDimsImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                    uint32_t* colourSpace, uint32_t* headerFlags, ResolutionInfo* resolution)
{
    code = 0;
    // Outputs are cleared before the parameter check, so a failure leaves zeros in those that were
    // passed.
    if (width) *width = 0;
    if (height) *height = 0;
    if (bitsPerPixel) *bitsPerPixel = 0;
    if (colourSpace) *colourSpace = 0;
    if (headerFlags) *headerFlags = 0;
    if (resolution) *resolution = ResolutionInfo{0, 0, 0};
    if (!width || !height || !bitsPerPixel) {
        code = kRgBadParameter;
        return false;
    }
    JpegErrorManager em;
    jpeg_decompress_struct ci;
    std::memset(&ci, 0, sizeof ci);
    ci.err = InstallJpegErrorManager(em);
    const bool ok = JpegGuard(em, [&] {
        jpeg_create_decompress(&ci);
        InstallJpegSource(&ci, source, false);
        jpeg_read_header(&ci, TRUE);
        // Fills in out_color_components without decoding any rows. The size reported below is the
        // file's own, not a scaled one.
        jpeg_calc_output_dimensions(&ci);
    });
    if (ok) {
        *width = ci.image_width;
        *height = ci.image_height;
        *bitsPerPixel = uint32_t(ci.out_color_components) * 8;
        if (colourSpace) *colourSpace = ci.jpeg_color_space <= JCS_YCCK ? uint32_t(ci.jpeg_color_space) : 0;
        if (headerFlags) *headerFlags = (ci.progressive_mode ? 1u : 0u) | (ci.arith_code ? 2u : 0u);
        if (resolution) *resolution = ResolutionInfo{double(ci.X_density), double(ci.Y_density), ci.density_unit};
    } else {
        DebugBreakHook(3, em.message);
        code = kRgJpegCodec;
    }
    jpeg_destroy_decompress(&ci);
    return ok;
}

// Opens a reader, decodes the rows into a buffer, orients them, wraps them in a DIB if asked and
// closes the reader. A read error or stop among the rows can still return a buffer, with code set,
// so callers must test code and not only the pointer.
void* ReadJPGImpl(uint32_t& code, CRGIO* source, uint32_t* outWidth, uint32_t* outHeight, uint32_t depth,
                  uint32_t flags)
{
    code = 0;
    if (depth != 8 && depth != 24 && depth != 32) {
        code = kRgBadParameter;
        return nullptr;
    }
    uint32_t width = 0, height = 0;
    JpegLineReader* r = OpenJpegReader(code, source, width, height, depth, flags);
    if (!r) return nullptr;
    uint32_t finishCode = 0;
    if ((flags & kJpegReadDib) && (flags & kJpegReadPaddedBgr)) {
        FinishJpegReader(finishCode, r);
        code = kRgBadParameter;
        return nullptr;
    }
    const uint32_t bpp = BytesPerPixel(r->format);
    if (!bpp) {
        FinishJpegReader(finishCode, r);
        code = kRgOperationFailed;
        return nullptr;
    }
    uint64_t rowSize = uint64_t(width) * bpp;
    // Rounds up to a multiple of 4: 5 pixels of 3 bytes take 15, so the row becomes 16.
    if (flags & kJpegReadPaddedBgr) rowSize = (rowSize + 3) & ~uint64_t(3);
    const uint64_t total = rowSize * height;

    RGArray<unsigned char> privateRows;
    CRGOutBufAllocator out;
    uint8_t* pixels = nullptr;
    // For a DIB the rows are only an intermediate; the returned memory is allocated later, once
    // the final size is known.
    if (flags & kJpegReadDib) {
        privateRows.SetSize(total);
        pixels = privateRows.Data();
    } else if (out.Alloc(total)) {
        pixels = static_cast<uint8_t*>(out.GetBuffer());
    }
    if (!pixels) {
        FinishJpegReader(finishCode, r);
        code = kRgOutOfMemory;
        return nullptr;
    }

    bool ended = false;
    // Ordinary reading goes round once. Progressive reading makes one output pass per round into
    // the same pixels, so each pass overwrites the last with a finer picture.
    for (;;) {
        if (r->progressive) {
            jpeg_decompress_struct& ci = r->cinfo;
            if (!JpegGuard(r->err, [&] { jpeg_start_output(&ci, ci.input_scan_number); })) {
                code = kRgReadFailure;
                break;
            }
        }
        for (uint32_t y = 0; y < height && !ended; ++y) {
            uint8_t* row = pixels + rowSize * y;
            if (!ReadJpegRow(code, r, row, nullptr)) {
                ended = true;
                break;
            }
            if ((flags & kJpegReadPaddedBgr) && r->format == 2) SwapRedBlue24(row, width, 1);
            if (!ReportProgress(code, y, height)) ended = true;
        }
        if (!r->progressive) break;
        jpeg_decompress_struct& ci = r->cinfo;
        if (!JpegGuard(r->err, [&] { jpeg_finish_output(&ci); })) {
            if (!code) code = kRgReadFailure;
            break;
        }
        if (ended) break;
        // Taken before the callback but tested after it, so the last pass is shown too.
        const bool complete = jpeg_input_complete(&ci);
        // A false return ends the loop without setting code, so the picture so far is returned as
        // a result and not as an error.
        if (!r->callback(pixels, width, height, JpegFormatDepth(r->format), uint32_t(ci.input_scan_number - 1),
                         r->callbackUser))
            break;
        if (complete) break;
    }

    // Turning needs a complete image in unpadded rows, hence the conditions.
    if ((flags & kJpegReadOrientation) && !r->progressive && !(flags & kJpegReadPaddedBgr) && !code) {
        const uint32_t orientation = ReadJpegOrientation(*source);
        ApplyJpegOrientation(pixels, width, height, bpp, orientation);
        // A quarter turn swaps width and height: 640x480 at 3 bytes goes from 1920 to 1440 bytes
        // per row.
        rowSize = uint64_t(width) * bpp;
    }

    void* result = pixels;
    if (flags & kJpegReadDib) {
        result = nullptr;
        const uint32_t dibDepth = JpegFormatDepth(r->format);
        const uint32_t colours = dibDepth == 8 ? 256 : 0;
        uint32_t c = 0;
        const uint32_t size = GetRGDIBSizeImpl(c, width, height, dibDepth, colours);
        if (size && out.Alloc(size)) {
            if (dibDepth == 8)
                result = Convert8BitToDIBImpl(c, pixels, width, height, uint32_t(rowSize), 256, 8,
                                              tables::kGreyPalette.data(), out.GetBuffer());
            else
                result = RGBToDIBImpl(c, pixels, width, height, uint32_t(rowSize), out.GetBuffer(), 0);
            if (!result) out.Free();
        }
        if (!result && !code) code = kRgOutOfMemory;
        privateRows.Free();
    }
    // This also fails when the loop stopped early, so its code is kept apart and used only if no
    // earlier error is set.
    FinishJpegReader(finishCode, r);
    if (!code) code = finishCode;
    // result points into this buffer, which has to outlive out.
    out.Detach();
    if (outWidth) *outWidth = width;
    if (outHeight) *outHeight = height;
    return result;
}

}  // namespace Rastergem
