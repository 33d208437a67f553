// GeoTIFF keys and pixel/model coordinates through libgeotiff on the reader's handle.
#include "formats/tiff/geotiff.h"

#include <cstring>
#include <new>

#include <geotiff/geotiff.h>

#include "core/platform.h"
#include "core/rgerrors.h"

namespace Rastergem {

GeoTIFFReader* GeoTIFFCreateImpl(uint32_t& code, TIFFPageReader* tiff)
{
    if (!tiff || !tiff->tif) {
        code = kRgBadParameter;
        return nullptr;
    }
    GTIF* g = GTIFNew(tiff->tif);
    if (!g) {
        DebugBreakHook(3, "GeoTiff init fail\n");
        code = kRgGeoTiffDirectory;
        return nullptr;
    }
    int versions[3] = {0, 0, 0};
    int keys = 0;
    GTIFDirectoryInfo(g, versions, &keys);
    if (versions[1] > 1) {
        DebugBreakHook(3, "Unsupported GeoTiff version\n");
        GTIFFree(g);
        code = kRgGeoTiffDirectory;
        return nullptr;
    }
    auto* r = new (std::nothrow) GeoTIFFReader;
    if (!r) {
        GTIFFree(g);
        code = kRgOutOfMemory;
        return nullptr;
    }
    r->tiff = tiff;
    r->gtif = g;
    return r;
}

bool GeoTIFFGetTagImpl(uint32_t& code, GeoTIFFReader* reader, uint32_t key, void** block, uint32_t* count,
                       uint32_t* type)
{
    if (!reader || !reader->gtif || !block || !count || !type) {
        code = kRgBadParameter;
        return false;
    }
    *block = nullptr;
    *count = 0;
    *type = 0;
    int size = 0;
    tagtype_t t = TYPE_UNKNOWN;
    const int n = GTIFKeyInfo(reader->gtif, geokey_t(key), &size, &t);
    if (n <= 0 || size <= 0) {
        code = kRgGeoTiffKey;
        return false;
    }
    const uint64_t bytes = uint64_t(size) * uint64_t(n);
    if (bytes >= 2147348479ull) {
        code = kRgOutOfMemory;
        return false;
    }
    // One spare byte: an ASCII key's text always ends in a zero inside the block.
    void* b = plat::GlobalAllocZeroed(bytes + 1);
    if (!b) {
        code = kRgOutOfMemory;
        return false;
    }
    GTIFKeyGet(reader->gtif, geokey_t(key), b, 0, n);
    *block = b;
    *count = uint32_t(n);
    *type = uint32_t(t);
    return true;
}

bool GeoTIFFTranslateImpl(uint32_t& code, GeoTIFFReader* reader, double* x, double* y, uint32_t flags)
{
    if (!reader || !reader->gtif || !x || !y) {
        code = kRgBadParameter;
        return false;
    }
    return (flags & 1) ? GTIFImageToPCS(reader->gtif, x, y) != 0 : GTIFPCSToImage(reader->gtif, x, y) != 0;
}

void GeoTIFFDestroyImpl(GeoTIFFReader* reader)
{
    if (!reader) return;
    if (reader->gtif) GTIFFree(reader->gtif);
    delete reader;
}

}  // namespace Rastergem
