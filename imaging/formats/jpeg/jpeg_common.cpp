// libjpeg glue: error manager and the CRGIO source and destination managers.
#include "formats/jpeg/jpeg_common.h"

#include <cstring>

extern "C" {
#include <jerror.h>
}

#include "core/io.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"

namespace Rastergem {

namespace {

constexpr size_t kIoBufferSize = 4096;

void SilentOutput(j_common_ptr) {}

// Counts warnings as libjpeg's own handler does, and those that say the data
// is damaged separately (stray bytes before a marker leave the image whole).
void CountWarning(j_common_ptr cinfo, int level)
{
    if (level >= 0) return;
    cinfo->err->num_warnings++;
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF: {
        // Only the end of the data before the last row was decoded: the
        // search for EOI after the rows is not damage to the image.
        if (!cinfo->is_decompressor) break;
        const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->output_scanline < d->output_height) reinterpret_cast<JpegErrorManager*>(cinfo->err)->damage++;
        break;
    }
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_NOT_SEQUENTIAL:
        reinterpret_cast<JpegErrorManager*>(cinfo->err)->damage++;
        break;
    default: break;
    }
}

struct JpegSourceManager {
    jpeg_source_mgr pub;
    CRGIO* source;
    boolean keepPosition;
    JOCTET* buffer;
    boolean startOfFile;
    boolean atEnd;  // the source has answered 0 once: no more reads
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<JpegSourceManager*>(cinfo->src)->startOfFile = TRUE; }

// What libjpeg reads once the data has run out.
void InsertEoi(jpeg_source_mgr& pub, JOCTET* buffer)
{
    buffer[0] = 0xFF;
    buffer[1] = JPEG_EOI;
    pub.next_input_byte = buffer;
    pub.bytes_in_buffer = 2;
}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegSourceManager*>(cinfo->src);
    const uint32_t n = src->atEnd ? 0 : src->source->Read(src->buffer, kIoBufferSize);
    if (n == 0) {
        if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated file ends in an inserted EOI: libjpeg fills the missing rows.
        // Once the end has been seen the source is not asked again.
        if (!src->atEnd) WARNMS(cinfo, JWRN_JPEG_EOF);
        src->atEnd = TRUE;
        InsertEoi(src->pub, src->buffer);
        return TRUE;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = FALSE;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0) return;
    auto* src = reinterpret_cast<JpegSourceManager*>(cinfo->src);
    while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
        count -= static_cast<long>(src->pub.bytes_in_buffer);
        FillInputBuffer(cinfo);
        // A skip past the end lands on the inserted EOI, however far it pointed.
        if (src->atEnd) return;
    }
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegSourceManager*>(cinfo->src);
    if (src->keepPosition && src->pub.bytes_in_buffer > 0)
        src->source->Seek(-static_cast<int32_t>(src->pub.bytes_in_buffer), 1);
}

struct JpegDestinationManager {
    jpeg_destination_mgr pub;
    CRGIO* dest;
    JOCTET* buffer;
};

void InitDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDestinationManager*>(cinfo->dest);
    d->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kIoBufferSize));
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kIoBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDestinationManager*>(cinfo->dest);
    if (!d->dest->WriteBytes(d->buffer, kIoBufferSize)) ERREXIT(cinfo, JERR_FILE_WRITE);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kIoBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<JpegDestinationManager*>(cinfo->dest);
    const size_t used = kIoBufferSize - d->pub.free_in_buffer;
    if (used > 0 && !d->dest->WriteBytes(d->buffer, static_cast<uint32_t>(used))) ERREXIT(cinfo, JERR_FILE_WRITE);
}

}  // namespace

jpeg_error_mgr* InstallJpegErrorManager(JpegErrorManager& em)
{
    jpeg_std_error(&em.pub);
    em.pub.error_exit = JpegErrorExit;
    em.pub.output_message = SilentOutput;
    em.pub.emit_message = CountWarning;
    em.message[0] = '\0';
    em.damage = 0;
    return &em.pub;
}

void JpegErrorExit(j_common_ptr cinfo)
{
    auto* em = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, em->message);
    try {
        AddErrorLogEntry(em->message, kRgJpegCodec, kLogLevelError);
    } catch (...) {
        // the log is best effort; the jump must happen
    }
    std::longjmp(em->jump, 1);
}

void InstallJpegSource(j_decompress_ptr cinfo, CRGIO* source, bool keepPosition)
{
    if (!cinfo->src) {
        auto* m = static_cast<JpegSourceManager*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegSourceManager)));
        m->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kIoBufferSize));
        m->pub.bytes_in_buffer = 0;
        m->pub.next_input_byte = nullptr;
        cinfo->src = &m->pub;
    }
    auto* m = reinterpret_cast<JpegSourceManager*>(cinfo->src);
    m->pub.init_source = InitSource;
    m->pub.fill_input_buffer = FillInputBuffer;
    m->pub.skip_input_data = SkipInputData;
    m->pub.resync_to_restart = jpeg_resync_to_restart;
    m->pub.term_source = TermSource;
    m->source = source;
    m->keepPosition = keepPosition ? TRUE : FALSE;
    m->startOfFile = TRUE;
    m->atEnd = FALSE;
}

void InstallJpegDestination(j_compress_ptr cinfo, CRGIO* dest)
{
    if (!cinfo->dest) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegDestinationManager)));
    }
    auto* d = reinterpret_cast<JpegDestinationManager*>(cinfo->dest);
    d->pub.init_destination = InitDestination;
    d->pub.empty_output_buffer = EmptyOutputBuffer;
    d->pub.term_destination = TermDestination;
    d->dest = dest;
}

}  // namespace Rastergem
