// Exports of PSD reading and writing.
#include "core/frame.h"
#include "core/io.h"
#include "formats/psd/psd_codec.h"
#include "rastergem_formats.h"

using namespace Rastergem;

// Each export runs its work in a lambda handed to RunExport or RunExportBool and turns the
// caller's handle into a CRGIO with LookupManager. When the lookup gives null, the lambda leaves
// at once with whatever code the lookup put in the frame. The reading exports give each call its
// own PsdOperation and copy its code into the frame afterwards, while the writing export passes
// the frame's code straight down.
RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDDims(RGManager source, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                                         uint32_t* colourMode, RGResolution* resolution)
{
    return RunExportBool("rg6_GetPSDDims", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        PsdOperation op;
        // The cast needs RGResolution and ResolutionInfo to keep the same layout, so change them
        // together.
        GetPSDDimsImpl(op, src, width, height, bitsPerPixel, colourMode, reinterpret_cast<ResolutionInfo*>(resolution));
        f.code = op.code;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetPSDPalette(RGManager source, uint32_t* count, uint8_t* palette)
{
    return RunExportBool("rg6_GetPSDPalette", [&](Frame& f) {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        PsdOperation op;
        GetPSDPaletteImpl(op, src, count, palette);
        f.code = op.code;
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadPSD(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                     uint8_t* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadPSD", [&](Frame& f) -> void* {
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return nullptr;
        PsdOperation op;
        void* result = ReadPSDImpl(op, src, width, height, bitDepth, palette, flags);
        f.code = op.code;
        // The pointer and the code are separate results: a read that stops partway through the
        // rows can return a buffer together with a nonzero code.
        return result;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WritePSD(RGManager dest, const void* pixels, uint32_t width, uint32_t height,
                                         uint32_t bitDepth, uint32_t rowStride, const uint8_t* palette, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WritePSD", [&](Frame& f) -> uint32_t {
        CRGIO* dst = LookupManager(f.code, dest);
        if (!dst) return 0;
        return WritePSDImpl(f.code, dst, pixels, width, height, bitDepth, rowStride, palette, flags);
    });
}
