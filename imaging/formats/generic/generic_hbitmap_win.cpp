// _rg6_ReadImageToHBITMAP: the generic reader's packed DIB as a GDI bitmap.
#include "core/frame.h"
#include "core/gdi/gdi.h"
#include "core/platform.h"
#include "formats/generic/generic_read.h"
#include "rastergem.h"

using namespace Rastergem;

// Reads the source through the generic reader as a packed DIB, turns that into a GDI bitmap and
// frees the DIB whether or not the conversion worked.
RG_EXPORT void* RG_CALL _rg6_ReadImageToHBITMAP(RGManager source, void* hdc, void* hpalette)
{
    (void)hdc;
    (void)hpalette;
    return RunExport<void*>("rg6_ReadImage", [&](Frame& f) -> void* {
        if (!f.Require(source)) return nullptr;
        if (!LookupManager(f.code, source)) return nullptr;
        uint32_t w = 0, h = 0;
        void* dib = GenericReadImpl(f.code, source, &w, &h, kFormDib, 0);
        if (!dib) return nullptr;
        uint32_t c = 0;
        HBITMAP bmp = DIBToHBITMAPImpl(c, dib, nullptr, nullptr);
        plat::GlobalFreeBlock(dib);
        // The conversion has its own code c, so it never replaces one the read left.
        if (!bmp && !f.code) f.code = c;
        return bmp;
    });
}
