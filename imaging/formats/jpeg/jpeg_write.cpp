// JPEG writing: whole images and row by row, with the thread's comments,
// markers and ICC profile written after libjpeg's own header markers.
#include <cstring>

#include "core/io.h"
#include "core/rgerrors.h"
#include "formats/jpeg/jpeg_codec.h"
#include "metadata/icc_output.h"

namespace Rastergem {

namespace {

// Compresses raw pixel rows into a JPEG through libjpeg. MakeJpegWriter builds the compressor from
// its arguments and the thread's settings and writes the header markers, WriteJpegRow feeds it one
// row per call, and FinishJpegWriter ends the file and frees a writer whatever the outcome.
// WriteJPGImpl runs the three in that order for a whole image. Setup, row writing and finishing
// run inside JpegGuard, whose false result becomes kRgWriteFailure.
bool IsIccProfileMarker(const CFileDataTag& t)
{
    static const char kIccIdentifier[] = "ICC_PROFILE";  // with its terminator: 12 bytes
    // Only the low byte counts, so 0xE2 and 0xFFE2 both mean APP2. The size test comes first to
    // keep memcmp from reading past a short payload.
    return (t.code & 0xFF) == JPEG_APP0 + 2 && t.data.Count() >= sizeof kIccIdentifier &&
           std::memcmp(t.data.Data(), kIccIdentifier, sizeof kIccIdentifier) == 0;
}

void DestroyWriter(JpegLineWriter* w)
{
    jpeg_destroy_compress(&w->cinfo);
    delete w;
}

}  // namespace

JpegLineWriter* MakeJpegWriter(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height, uint32_t quality,
                               uint32_t depth, const ResolutionInfo* resolution, uint32_t flags)
{
    code = 0;
    ThreadState* ts = GetThreadState();
    if (width == 0 || height == 0) {
        code = kRgBadParameter;
        return nullptr;
    }
    auto* w = new (std::nothrow) JpegLineWriter();
    if (!w || !ts) {
        delete w;
        code = kRgOutOfMemory;
        return nullptr;
    }
    w->dest = dest;
    w->depth = depth;
    w->bottomUp = (flags & kJpegWriteBottomUp) ? 1 : 0;
    w->bgr = (flags & kJpegWriteBgr) ? 1 : 0;
    // Rows arrive const, so BGR input is swapped in this one-row buffer, which is reused for each
    // row.
    if (w->bgr) {
        w->scratch.SetSize(uint64_t(width) * 3);
        if (!w->scratch.Data()) {
            delete w;
            code = kRgOutOfMemory;
            return nullptr;
        }
    }
    // Densities are truncated toward zero; the file keeps their low 16 bits.
    uint32_t xDensity = 1, yDensity = 1, unit = 0;
    if (resolution) {
        xDensity = static_cast<uint32_t>(static_cast<int64_t>(resolution->x));
        yDensity = static_cast<uint32_t>(static_cast<int64_t>(resolution->y));
        unit = resolution->unit;
    }
    const JpegSettings& js = ts->jpeg;
    RGPtrVector<RGArray<unsigned char>> icc;
    BuildICCOutputMarkers(icc);

    // Zeroing comes before the error manager is installed, as it would wipe that pointer. It also
    // lets DestroyWriter run after an early failure, since jpeg_destroy_compress skips a null
    // memory manager.
    std::memset(&w->cinfo, 0, sizeof w->cinfo);
    w->cinfo.err = InstallJpegErrorManager(w->err);
    jpeg_compress_struct& ci = w->cinfo;
    const bool ok = JpegGuard(w->err, [&] {
        jpeg_create_compress(&ci);
        InstallJpegDestination(&ci, dest);
        ci.image_width = width;
        ci.image_height = height;
        // Another depth leaves input_components at 0, which jpeg_set_defaults refuses, so the
        // writer fails with kRgWriteFailure.
        if (depth == 8) {
            ci.input_components = 1;
            ci.in_color_space = JCS_GRAYSCALE;
        } else if (depth == 24) {
            ci.input_components = 3;
            ci.in_color_space = (flags & kJpegWriteYCbCr) ? JCS_YCbCr : JCS_RGB;
        } else if (depth == 32) {
            ci.input_components = 4;
            ci.in_color_space = (flags & kJpegWriteYcck) ? JCS_YCCK : JCS_CMYK;
        }
        // Needs the input colour space set above, and resets quality, sampling and density, so
        // every override has to follow it.
        jpeg_set_defaults(&ci);
        if (flags & kJpegWriteNoJfif) ci.write_JFIF_header = FALSE;
        jpeg_set_quality(&ci, static_cast<int>(quality > 1000 ? 1000 : quality), TRUE);
        if (js.samplingSet) {
            // Bounded by the ten factors and by the components in use: a grey image takes only the
            // first pair.
            const uint32_t n = js.componentCount < 10 ? js.componentCount : 10;
            for (uint32_t i = 0; i < n && int(i) < ci.num_components; ++i) {
                ci.comp_info[i].h_samp_factor = static_cast<int>(js.horizontalSampling[i]);
                ci.comp_info[i].v_samp_factor = static_cast<int>(js.verticalSampling[i]);
            }
        }
        if (flags & kJpegWriteProgressive) jpeg_simple_progression(&ci);
        ci.density_unit = static_cast<UINT8>(unit);
        ci.X_density = static_cast<UINT16>(xDensity);
        ci.Y_density = static_cast<UINT16>(yDensity);
        if (js.dctMethod == 1) ci.dct_method = JDCT_ISLOW;
        else if (js.dctMethod == 2) ci.dct_method = JDCT_IFAST;
        else if (js.dctMethod == 3) ci.dct_method = JDCT_FLOAT;
        ci.smoothing_factor = static_cast<int>(js.smoothingFactor > 100 ? 100 : js.smoothingFactor);
        // Writes SOI and the JFIF or Adobe marker at once, but holds back the frame header until
        // the first row. Extra markers are therefore legal only between this call and the first
        // jpeg_write_scanlines.
        jpeg_start_compress(&ci, TRUE);
        for (const CFileDataTag* t : js.outputTexts) {
            if (!t) continue;
            // The length stops at the first NUL, and an empty text writes no COM segment.
            const size_t len = std::strlen(t->text.c_str());
            if (len) jpeg_write_marker(&ci, JPEG_COM, reinterpret_cast<const JOCTET*>(t->text.c_str()),
                                       static_cast<unsigned>(len > 0xFFFFFFFFu ? 0xFFFFFFFFu : len));
        }
        for (const CFileDataTag* t : js.outputMarkers) {
            if (!t) continue;
            // The output profile replaces any profile among the copied markers:
            // a file holds one profile, its chunks numbered as one set.
            if (!icc.Empty() && IsIccProfileMarker(*t)) continue;
            // The clamp stops a huge count from wrapping: 0x100000005 would pass as 5. Payloads
            // above 65533 bytes raise a libjpeg error, which fails the whole writer.
            jpeg_write_marker(&ci, static_cast<int>(t->code & 0xFF), t->data.Data(),
                              static_cast<unsigned>(t->data.Count() > 0xFFFFFFFFu ? 0xFFFFFFFFu : t->data.Count()));
        }
        for (const RGArray<unsigned char>* seg : icc)
            jpeg_write_marker(&ci, JPEG_APP0 + 2, seg->Data(), static_cast<unsigned>(seg->Count()));
    });
    // Runs before the result is tested so that both outcomes clear the chunks.
    ClearICCOutputMarkers(icc);
    if (!ok) {
        DebugBreakHook(3, w->err.message);
        DestroyWriter(w);
        code = kRgWriteFailure;
        return nullptr;
    }
    return w;
}

// Sets code only on failure, so the caller clears it beforehand.
bool WriteJpegRow(uint32_t& code, JpegLineWriter* w, const uint8_t* row)
{
    if (!w || !row) {
        code = kRgBadParameter;
        return false;
    }
    jpeg_compress_struct& ci = w->cinfo;
    // Checked here because libjpeg merely warns about surplus rows and drops them.
    if (ci.next_scanline >= ci.image_height) {
        code = kRgNoMoreRows;
        return false;
    }
    JSAMPROW line = const_cast<JSAMPROW>(row);
    if (w->bgr && w->depth == 24 && w->scratch.Data()) {
        std::memcpy(w->scratch.Data(), row, static_cast<size_t>(uint64_t(ci.image_width) * 3));
        SwapRedBlue24(w->scratch.Data(), ci.image_width, 1);
        line = w->scratch.Data();
    }
    if (!JpegGuard(w->err, [&] { jpeg_write_scanlines(&ci, &line, 1); })) {
        DebugBreakHook(3, w->err.message);
        code = kRgWriteFailure;
        return false;
    }
    return true;
}

// Fails if fewer rows than image_height were written. A non-null w is gone afterwards either way
// and must not be used again.
bool FinishJpegWriter(uint32_t& code, JpegLineWriter* w)
{
    code = 0;
    if (!w) {
        code = kRgBadParameter;
        return false;
    }
    const bool ok = JpegGuard(w->err, [&] { jpeg_finish_compress(&w->cinfo); });
    if (!ok) {
        DebugTrace("RGLib JPG Error : %s\n", w->err.message);
        code = kRgWriteFailure;
    }
    DestroyWriter(w);
    return ok;
}

uint32_t WriteJPGImpl(uint32_t& code, CRGIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t depth, uint32_t rowStride, uint32_t quality, const ResolutionInfo* resolution,
                      uint32_t flags)
{
    code = 0;
    if (depth != 8 && depth != 24 && depth != 32) {
        code = kRgBadParameter;
        return 0;
    }
    if (!pixels) {
        code = kRgBadParameter;
        return 0;
    }
    JpegLineWriter* w = MakeJpegWriter(code, dest, width, height, quality, depth, resolution, flags);
    if (!w) return 0;
    const bool bottomUp = (flags & kJpegWriteBottomUp) != 0;
    for (uint32_t y = 0; y < height; ++y) {
        // For height 3, bottom-up rows are read as 2, 1, 0. The 64-bit index keeps r * rowStride
        // from overflowing 32 bits.
        const uint64_t r = bottomUp ? height - 1 - y : y;
        if (!WriteJpegRow(code, w, pixels + r * rowStride)) break;
        if (!ReportProgress(code, y, height)) break;
    }
    // Finishing after an early stop fails for missing rows; a separate code keeps that from hiding
    // the first error or the cancel.
    uint32_t finishCode = 0;
    FinishJpegWriter(finishCode, w);
    if (!code) code = finishCode;
    uint32_t size = 0;
    if (!dest->GetSize(size)) size = 0;
    return size;
}

}  // namespace Rastergem
