// Per-thread TIFF output settings and payloads, and the TIFF tag queries over
// the format's tag services.
#include <cstring>

#include "core/frame.h"
#include "core/io.h"
#include "core/platform.h"
#include "formats/tiff/tiff_codec.h"
#include "rastergem_metadata.h"

using namespace Rastergem;

namespace {

// Keeps the storage when the size is unchanged; a failed allocation or size 0 leaves it empty.
void StorePayload(RGArray<unsigned char>& payload, const void* data, uint32_t size)
{
    if (!data || size == 0) {
        payload.Free();
        return;
    }
    if (!payload.Assign(static_cast<const unsigned char*>(data), size)) payload.Free();
}

}  // namespace

RG_EXPORT void RG_CALL _rg6_SetTIFFBinaryTag(int32_t tag, const void* data, uint32_t size)
{
    RunExport<void>("rg6_SetTIFFBinaryTag", [&](Frame& f) {
        TiffSettings& t = f.state.tiff;
        RGArray<unsigned char>* payload = tag == 700     ? &t.xmp
                                          : tag == 32932 ? &t.annotations
                                          : tag == 33723 ? &t.iptc
                                          : tag == 34377 ? &t.photoshopResources
                                                         : nullptr;
        if (!f.Check(payload != nullptr, kRgTiffTag)) return;
        StorePayload(*payload, data, size);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetTIFFBinaryTag(RGManager source, uint32_t page, uint32_t tag, RGHGLOBAL* block,
                                               uint32_t* size)
{
    return RunExportBool("rg6_GetTIFFBinaryTag", [&](Frame& f) {
        if (!f.Require(source) || !f.Require(block) || !f.Require(size)) return;
        *block = nullptr;
        *size = 0;
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        void* h = nullptr;
        uint32_t n = 0;
        if (GetTIFFBinaryTagImpl(f.code, src, tag, page, &h, &n)) {
            *block = h;
            *size = n;
        }
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetTIFFTag(RGManager source, uint32_t page, uint32_t tag, void* variant)
{
    return RunExportBool("rg6_GetTIFFTag", [&](Frame& f) {
        if (!f.Require(variant)) return;
        CRGIO* src = LookupManager(f.code, source);
        if (!src) return;
        GetTIFFTagImpl(f.code, src, page, tag, variant);
    });
}

RG_EXPORT void RG_CALL _rg6_SetTIFFSoftwareString(const char* text)
{
    RunExport<void>("rg6_SetTIFFSoftwareString", [&](Frame& f) {
        if (!f.Require(text)) return;
        f.state.tiff.software = text;
        f.state.tiff.softwareSet = 1;
    });
}

RG_EXPORT void RG_CALL _rg6_SetTIFFOutputStripSize(uint32_t rows)
{
    RunExport<void>("rg6_SetTIFFOutputStripSize", [&](Frame& f) { f.state.tiff.rowsPerStrip = int32_t(rows); });
}

RG_EXPORT void RG_CALL _rg6_SetTIFFOutputTileSize(uint32_t width, uint32_t length)
{
    RunExport<void>("rg6_SetTIFFOutputTileSize", [&](Frame& f) {
        f.state.tiff.tileWidth = width;
        f.state.tiff.tileLength = length;
    });
}

RG_EXPORT void RG_CALL _rg6_SetTIFFJPGQuality(uint32_t quality)
{
    RunExport<void>("rg6_SetTIFFJPGQuality", [&](Frame& f) { f.state.tiff.jpegQuality = quality; });
}

RG_EXPORT void RG_CALL _rg6_SetTIFFOrientation(uint32_t orientation)
{
    RunExport<void>("rg6_SetTIFFOrientation", [&](Frame& f) { f.state.tiff.orientation = orientation; });
}

RG_EXPORT void RG_CALL _rg6_SetTIFF4thChannelAlphaHandlingMode(uint32_t mode)
{
    RunExport<void>("rg6_SetTIFF4thChannelAlphaHandlingMode",
                    [&](Frame& f) { f.state.tiff.alphaHandlingMode = int32_t(mode); });
}
