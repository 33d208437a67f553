// Exports of JPEG reading and writing.
#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "formats/jpeg/jpeg_codec.h"
#include "rastergem_formats.h"

using namespace Rastergem;

// The casts below treat one record as the other. Only the size is checked here, so a change to the
// order or types of the fields must be made in both structs.
static_assert(sizeof(RGResolution) == sizeof(ResolutionInfo), "one resolution record");

namespace {
// A null pointer stays null, so leaving out the resolution reaches the codec as such.
const ResolutionInfo* Res(const RGResolution* r) { return reinterpret_cast<const ResolutionInfo*>(r); }

// Line readers and writers are handed out only once listed: a handle the
// registry does not know (stale, made up, or of another kind) records 5.
template <class T>
T* Listed(uint32_t& code, HandleKind kind, T* object, bool (*finish)(uint32_t&, T*))
{
    // The clean-up passes its own code variable to finish, so a failure while disposing of the
    // object cannot replace the error already in code.
    return ListNewHandle(code, kind, object, [&](T* o) {
        uint32_t ignored = 0;
        finish(ignored, o);
    });
}
}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetJPGDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                                         uint32_t* colourSpace, uint32_t* headerFlags, RGResolution* resolution)
{
    // When the lookup fails the body returns before any output is written; the reason is whatever
    // LookupManager put in f.code.
    return RunExportBool("rg6_GetJPGDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        GetJPGDimsImpl(f.code, src, width, height, bitsPerPixel, colourSpace, headerFlags,
                       reinterpret_cast<ResolutionInfo*>(resolution));
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadJPG(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint32_t flags)
{
    return RunExport<void*>("rg6_ReadJPG", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        // Flags go through unchanged, kJpegReadDib included, unlike in _rg6_InitReadJPGLines.
        return ReadJPGImpl(f.code, src, width, height, bitDepth, flags);
    });
}

RG_EXPORT RGJpegReader RG_CALL _rg6_InitReadJPGLines(RGManager source, uint32_t* width, uint32_t* height,
                                                     uint32_t bitDepth, uint32_t flags)
{
    return RunExport<RGJpegReader>("rg6_InitReadJPGLines", [&](Frame& f) -> RGJpegReader {
        // The reader keeps this pointer for its later row reads, so the source has to stay usable
        // until _rg6_DestroyReadJPGLines.
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        // OpenJpegReader needs references, while the caller may pass null for either size. The
        // locals also keep the caller's variables untouched unless a handle is really given out.
        uint32_t w = 0, h = 0;
        JpegLineReader* r =
            Listed(f.code, HandleKind::JpegLineReader,
                   OpenJpegReader(f.code, src, w, h, bitDepth, flags & ~uint32_t(kJpegReadDib)), FinishJpegReader);
        if (r) {
            if (width) *width = w;
            if (height) *height = h;
        }
        return r;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextJPGLine(RGJpegReader reader, uint8_t* row, uint32_t* rowIndex)
{
    return RunExportBool("rg6_ReadNextJPGLine", [&](Frame& f) {
        if (!f.Require(rowIndex) || !f.Require(reader)) return;
        // The handle is looked up under its kind, so a writer's handle passed here is refused with
        // kRgBadParameter and never used as a reader.
        auto* r = LookupHandle<JpegLineReader>(HandleKind::JpegLineReader, reader);
        if (!f.Check(r != nullptr, kRgBadParameter)) return;
        ReadJpegRow(f.code, r, row, rowIndex);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadJPGLines(RGJpegReader reader)
{
    return RunExportBool("rg6_DestroyReadJPGLines", [&](Frame& f) {
        // Taken off the list first: an unknown handle frees nothing.
        if (!f.Check(ReleaseHandle(HandleKind::JpegLineReader, reader), kRgBadParameter)) return;
        // The cast relies on the release above having matched the kind. A second destroy of the
        // same handle stops there, so the reader is finished once.
        FinishJpegReader(f.code, static_cast<JpegLineReader*>(reader));
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetJPGInputDamage(void)
{
    // Takes no handle: the value lives in the library's state, so it can still be asked for after
    // a reader is destroyed.
    return RunExport<uint32_t>("rg6_GetJPGInputDamage", [&](Frame& f) -> uint32_t { return f.state.jpeg.inputDamage; },
                               FrameMode::Quiet);
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteJPG(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, uint32_t quality,
                                         const RGResolution* resolution, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteJPG", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        // Zero is the failure result here, where the other exports give null or false.
        if (!dst) return 0;
        return WriteJPGImpl(f.code, dst, pixels, width, height, bitDepth, rowStride, quality, Res(resolution), flags);
    });
}

// Here quality comes before bitDepth, while _rg6_WriteJPG takes bitDepth first. Both are uint32_t,
// so the compiler will not notice a swap.
RG_EXPORT RGJpegWriter RG_CALL _rg6_InitWriteJPGLines(RGManager dest, uint32_t width, uint32_t height,
                                                      uint32_t quality, uint32_t bitDepth,
                                                      const RGResolution* resolution, uint32_t flags)
{
    return RunExport<RGJpegWriter>("rg6_InitWriteJPGLines", [&](Frame& f) -> RGJpegWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        // The writer holds on to dst, and libjpeg hands over its last buffered bytes only when
        // compression is finished. The destination must therefore outlive the writer.
        return Listed(f.code, HandleKind::JpegLineWriter,
                      MakeJpegWriter(f.code, dst, width, height, quality, bitDepth, Res(resolution), flags),
                      FinishJpegWriter);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextJPGLine(RGJpegWriter writer, const uint8_t* row)
{
    return RunExportBool("rg6_WriteNextJPGLine", [&](Frame& f) {
        if (!f.Require(writer)) return;
        // Looked up again for each row, so a writer already destroyed is refused before its memory
        // is touched.
        auto* w = LookupHandle<JpegLineWriter>(HandleKind::JpegLineWriter, writer);
        if (!f.Check(w != nullptr, kRgBadParameter)) return;
        WriteJpegRow(f.code, w, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteJPGLines(RGJpegWriter writer)
{
    return RunExportBool("rg6_DestroyWriteJPGLines", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::JpegLineWriter, writer), kRgBadParameter)) return;
        // Finishing still writes output and can fail, so its code goes to the caller through
        // f.code and is not dropped as in Listed. The handle is gone either way.
        FinishJpegWriter(f.code, static_cast<JpegLineWriter*>(writer));
    });
}
