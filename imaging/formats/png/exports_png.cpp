// Exports of PNG reading and writing.
#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "formats/png/png_codec.h"
#include "rastergem_formats.h"

using namespace Rastergem;

namespace {
// Exposes the PNG codec as flat C entry points. Every export runs its body through RunExport or
// RunExportBool with a Frame, whose code the codec functions set on failure. Exports that take a
// manager resolve it to a CRGIO first and give up if that yields null. The row interfaces work on
// listed handles: Init registers the codec object under its kind, the Next calls look it up under
// that kind before touching it, and Destroy takes it off the list before freeing it.
RGBQuad* Pal(void* p) { return static_cast<RGBQuad*>(p); }
const RGBQuad* Pal(const void* p) { return static_cast<const RGBQuad*>(p); }
// The cast relies on RGResolution and ResolutionInfo having the same layout, so a field changed in
// one must change in the other.
const ResolutionInfo* Res(const RGResolution* r) { return reinterpret_cast<const ResolutionInfo*>(r); }
}  // namespace

RG_EXPORT RGBOOL RG_CALL _rg6_GetPNGDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitDepth,
                                         uint32_t* colourType, uint32_t* interlace, uint32_t* transIndex,
                                         uint32_t* transRed, uint32_t* transGreen, uint32_t* transBlue,
                                         uint32_t* transGrey, RGResolution* resolution)
{
    return RunExportBool("rg6_GetPNGDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        // transIndex and resolution are missing from these checks because they may be null: the
        // first is tested before its store below, the second inside the codec.
        if (!f.Require(width) || !f.Require(height) || !f.Require(bitDepth) || !f.Require(colourType) ||
            !f.Require(interlace) || !f.Require(transRed) || !f.Require(transGreen) || !f.Require(transBlue) ||
            !f.Require(transGrey))
            return;
        // The codec sets these five to 0xFFFFFFFF before it touches the source, so the copies
        // below read defined values even when the file cannot be parsed.
        uint32_t trans[5];
        // The codec looks for transparency only when it is given a palette to fill, so this table
        // is passed although its colours are not returned.
        RGBQuad own[256];
        GetPNGDimsImpl(f.code, src, width, height, bitDepth, colourType, interlace, trans,
                       reinterpret_cast<ResolutionInfo*>(resolution), nullptr, own);
        if (transIndex) *transIndex = trans[0];
        *transRed = trans[1];
        *transGreen = trans[2];
        *transBlue = trans[3];
        *transGrey = trans[4];
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPNGPalette(RGManager source, uint32_t* colours, void* palette)
{
    return RunExportBool("rg6_GetPNGPalette", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src || !f.Require(colours) || !f.Require(palette)) return;
        // The header values are required by no one here and are dropped. The colour count is
        // written just for files with a PLTE chunk or of plain grey type; otherwise the caller's
        // value stays as it was.
        uint32_t w, h, d, t, i;
        GetPNGDimsImpl(f.code, src, &w, &h, &d, &t, &i, nullptr, nullptr, colours, Pal(palette));
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadPNG(RGManager source, uint32_t* width, uint32_t* height, int32_t bitDepth,
                                     void* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadPNG", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        // Null width or height is left to the codec, which answers with the bad parameter code. A
        // returned block has been detached from its allocator, so the caller owns it.
        return ReadPNGImpl(f.code, src, width, height, bitDepth, Pal(palette), flags);
    });
}

RG_EXPORT RGPngReader RG_CALL _rg6_InitReadPNGLines(RGManager source, uint32_t* width, uint32_t* height,
                                                    void* palette, uint32_t flags)
{
    return RunExport<RGPngReader>("rg6_InitReadPNGLines", [&](Frame& f) -> RGPngReader {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        return ListNewHandle(f.code, HandleKind::PngLineReader,
                             InitReadPNGLinesImpl(f.code, src, width, height, Pal(palette), flags),
                             [](PngLineReader* r) {
                                 // A separate code keeps an error during this clean-up from
                                 // replacing the one already in f.code.
                                 uint32_t ignored = 0;
                                 DestroyReadPNGLinesImpl(ignored, r);
                             });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_ReadNextPNGLine(RGPngReader reader, uint8_t* row, uint32_t* rowCount)
{
    return RunExportBool("rg6_ReadNextPNGLine", [&](Frame& f) {
        // rowCount is mandatory here even though the codec would accept null; a null row is caught
        // by the codec.
        if (!f.Require(rowCount) || !f.Require(reader)) return;
        auto* r = LookupHandle<PngLineReader>(HandleKind::PngLineReader, reader);
        if (!f.Check(r != nullptr, kRgBadParameter)) return;
        ReadNextPNGLineImpl(f.code, r, row, rowCount);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyReadPNGLines(RGPngReader reader)
{
    return RunExportBool("rg6_DestroyReadPNGLines", [&](Frame& f) {
        // Release comes before the free and decides whether it happens: a handle that is not
        // listed as a PNG reader ends here with the bad parameter code, and its pointer is never
        // dereferenced.
        if (!f.Check(ReleaseHandle(HandleKind::PngLineReader, reader), kRgBadParameter)) return;
        DestroyReadPNGLinesImpl(f.code, static_cast<PngLineReader*>(reader));
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WritePNG(RGManager dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                                         uint32_t rowStride, uint32_t bitDepth, uint32_t colours,
                                         const void* palette, uint32_t colourType, double gamma,
                                         const RGResolution* resolution, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WritePNG", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return 0;
        // Res changes just the type, so a null resolution reaches PngPhysFrom as null and yields
        // its defaults.
        return WritePNGImpl(f.code, dst, pixels, width, height, rowStride, bitDepth, colours, Pal(palette),
                            colourType, gamma, PngPhysFrom(Res(resolution)), flags);
    });
}

// The unnamed fourth number is accepted and ignored. It has to stay in the signature because
// callers pass their arguments by position.
RG_EXPORT RGPngWriter RG_CALL _rg6_InitWritePNGLines(RGManager dest, uint32_t width, uint32_t height, uint32_t,
                                                     uint32_t bitDepth, uint32_t colours, const void* palette,
                                                     uint32_t colourType, double gamma,
                                                     const RGResolution* resolution, uint32_t flags)
{
    return RunExport<RGPngWriter>("rg6_InitWritePNGLines", [&](Frame& f) -> RGPngWriter {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return nullptr;
        return ListNewHandle(f.code, HandleKind::PngLineWriter,
                             InitWritePNGLinesImpl(f.code, dst, width, height, bitDepth, colours, Pal(palette),
                                                   colourType, gamma, PngPhysFrom(Res(resolution)), flags),
                             [](PngLineWriter* w) {
                                 uint32_t ignored = 0;
                                 DestroyWritePNGLinesImpl(ignored, w);
                             });
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextPNGLine(RGPngWriter writer, const uint8_t* row)
{
    return RunExportBool("rg6_WriteNextPNGLine", [&](Frame& f) {
        if (!f.Require(writer)) return;
        // The lookup includes the kind, so the stored object is cast to a writer only after it was
        // found as one.
        auto* w = LookupHandle<PngLineWriter>(HandleKind::PngLineWriter, writer);
        if (!f.Check(w != nullptr, kRgBadParameter)) return;
        WriteNextPNGLineImpl(f.code, w, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWritePNGLines(RGPngWriter writer)
{
    return RunExportBool("rg6_DestroyWritePNGLines", [&](Frame& f) {
        // As with the reader, the handle leaves the list first, so later lookups cannot reach an
        // object that is being destroyed.
        if (!f.Check(ReleaseHandle(HandleKind::PngLineWriter, writer), kRgBadParameter)) return;
        DestroyWritePNGLinesImpl(f.code, static_cast<PngLineWriter*>(writer));
    });
}
