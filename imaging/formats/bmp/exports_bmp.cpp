// Exports of BMP reading and writing.
#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "formats/bmp/bmp_codec.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {
// Exports BMP reading and writing, with each call run inside a frame whose code collects the
// failure. The exports turn the caller's handle into an object, refuse it if that fails, and pass
// f.code down to the codec. Row readers and writers are listed as handles when made, looked up
// again for each row and released before they are destroyed, so a caller goes through the Init,
// Next and Destroy exports in that order.
RGBQuad* Pal(void* p) { return static_cast<RGBQuad*>(p); }
const RGBQuad* Pal(const void* p) { return static_cast<const RGBQuad*>(p); }
// The cast relies on RGResolution and ResolutionInfo having the same layout, so a change to one
// has to be made in the other. Null stays null.
const ResolutionInfo* Res(const RGResolution* r) { return reinterpret_cast<const ResolutionInfo*>(r); }
}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetBMPDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         RGResolution* resolution, uint32_t)
{
    return RunExportBool("rg6_GetBMPDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        // GetBMPDimsImpl writes through these three pointers without testing them, so they are
        // checked here. The resolution is optional and may be null.
        if (!src || !f.Require(width) || !f.Require(height) || !f.Require(bitDepth)) return;
        GetBMPDimsImpl(f.code, src, width, height, bitDepth, reinterpret_cast<ResolutionInfo*>(resolution));
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetBMPPalette(RGManager source, uint32_t* count, void* palette)
{
    return RunExportBool("rg6_GetBMPPalette", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        // Just count is checked here. A null palette is judged in GetBMPPaletteImpl after the bit
        // count, so a 24-bit file reports kRgNoPalette even when palette is null.
        if (!src || !f.Require(count)) return;
        GetBMPPaletteImpl(f.code, src, count, Pal(palette));
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadBMP(RGManager source, uint32_t* width, uint32_t* height, uint32_t depth,
                                     void* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadBMP", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        // The null checks on width, height and palette are left to ReadBMPImpl, because whether a
        // palette is needed depends on depth and flags.
        return ReadBMPImpl(f.code, src, width, height, depth, Pal(palette), flags);
    });
}

RG_EXPORT RGBmpReader RG_CALL _rg6_InitReadBMPLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    void* palette)
{
    return RunExport<RGBmpReader>("rg6_InitReadBMPLines", [&](Frame& f) -> RGBmpReader {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        // When the reader cannot be listed the caller keeps its source.
        return ListNewHandle(f.code, HandleKind::BmpLineReader,
                             InitReadBMPLinesImpl(f.code, src, width, height, Pal(palette)), FreeBMPLineReader);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextBMPLine(RGBmpReader reader, uint8_t* row, uint32_t* rowIndex)
{
    return RunExportBool("rg6_ReadNextBMPLine", [&](Frame& f) {
        // Looked up by kind on every call, so a handle that is not found is refused before the
        // reader is touched.
        auto* r = LookupHandle<BmpLineReader>(HandleKind::BmpLineReader, reader);
        if (!f.Check(r != nullptr, kRgBadParameter)) return;
        ReadNextBMPLineImpl(f.code, r, row, rowIndex);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadBMPLines(RGBmpReader reader)
{
    return RunExportBool("rg6_DestroyReadBMPLines", [&](Frame& f) {
        // The release comes first and decides whether to go on: a handle already released fails
        // here and never reaches the delete. Destroying the reader also closes and frees its
        // source, so the caller must not use that manager afterwards.
        if (!f.Check(ReleaseHandle(HandleKind::BmpLineReader, reader), kRgBadParameter)) return;
        DestroyReadBMPLinesImpl(static_cast<BmpLineReader*>(reader));
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteBMP(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t depth, uint32_t rowStride, uint32_t colours, const void* palette,
                                         const RGResolution* resolution, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteBMP", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return 0;
        return WriteBMPImpl(f.code, dst, pixels, width, height, depth, rowStride, colours, Pal(palette),
                            Res(resolution), flags);
    });
}

RG_EXPORT RGBmpWriter RG_CALL _rg6_InitWriteBMPLines(RGManager dest, uint32_t width, uint32_t height, uint32_t depth,
                                                     uint32_t colours, const void* palette,
                                                     const RGResolution* resolution, uint32_t flags)
{
    return RunExport<RGBmpWriter>("rg6_InitWriteBMPLines", [&](Frame& f) -> RGBmpWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        // A writer that cannot be listed is freed by its ordinary destroy function. No separate
        // one is needed as for readers, since it leaves dest alone.
        return ListNewHandle(f.code, HandleKind::BmpLineWriter,
                             InitWriteBMPLinesImpl(f.code, dst, width, height, depth, colours, Pal(palette),
                                                   Res(resolution), flags),
                             DestroyWriteBMPLinesImpl);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextBMPLine(RGBmpWriter writer, const uint8_t* row)
{
    return RunExportBool("rg6_WriteNextBMPLine", [&](Frame& f) {
        auto* w = LookupHandle<BmpLineWriter>(HandleKind::BmpLineWriter, writer);
        if (!f.Check(w != nullptr, kRgBadParameter)) return;
        WriteNextBMPLineImpl(f.code, w, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteBMPLines(RGBmpWriter writer)
{
    return RunExportBool("rg6_DestroyWriteBMPLines", [&](Frame& f) {
        // As with readers, the release guards against a second delete. The destination manager
        // stays with the caller, who still has to close it.
        if (!f.Check(ReleaseHandle(HandleKind::BmpLineWriter, writer), kRgBadParameter)) return;
        DestroyWriteBMPLinesImpl(static_cast<BmpLineWriter*>(writer));
    });
}
