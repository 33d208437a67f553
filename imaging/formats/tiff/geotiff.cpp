// GeoTIFF keys and pixel/model coordinates through libgeotiff on the reader's handle.
#include "formats/tiff/geotiff.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include <geotiff/geotiff.h>

#include "core/platform.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {

// libgeotiff brings the projection library and its network stack with it. It is
// loaded on first use and never unloaded: those libraries do not survive being
// unmapped, and the imaging library itself is unloaded and loaded again by its callers.
struct GeoTiffApi {
    // decltype takes the signatures from the geotiff header without evaluating anything, so no
    // link-time reference to the library arises.
    decltype(&GTIFNew) newHandle = nullptr;
    decltype(&GTIFFree) free = nullptr;
    decltype(&GTIFDirectoryInfo) directoryInfo = nullptr;
    decltype(&GTIFKeyInfo) keyInfo = nullptr;
    decltype(&GTIFKeyGet) keyGet = nullptr;
    decltype(&GTIFImageToPCS) imageToPcs = nullptr;
    decltype(&GTIFPCSToImage) pcsToImage = nullptr;
};

// Returns the filled table, or null when the library or one of its seven functions is not found.
// The first attempt decides for as long as this library stays loaded: a failure is not tried
// again.
const GeoTiffApi* Api()
{
    static GeoTiffApi api;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        void* lib = nullptr;
        for (const char* name : {"libgeotiff.so.5", "libgeotiff.so"})
            if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))) break;
        if (!lib) return;
        auto get = [lib](auto& fn, const char* name) {
            // fn refers to a member of the table, so its type without the reference is the exact
            // function pointer type to cast to.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            return fn != nullptr;
        };
        // The chain stops at the first missing name and leaves later members null, but loaded then
        // stays false and the partial table is not handed out.
        loaded = get(api.newHandle, "GTIFNew") && get(api.free, "GTIFFree") &&
                 get(api.directoryInfo, "GTIFDirectoryInfo") && get(api.keyInfo, "GTIFKeyInfo") &&
                 get(api.keyGet, "GTIFKeyGet") && get(api.imageToPcs, "GTIFImageToPCS") &&
                 get(api.pcsToImage, "GTIFPCSToImage");
    });
    return loaded ? &api : nullptr;
}

}  // namespace

GeoTIFFReader* GeoTIFFCreateImpl(uint32_t& code, TIFFPageReader* tiff)
{
    if (!tiff || !tiff->tif) {
        code = kRgBadParameter;
        return nullptr;
    }
    const GeoTiffApi* api = Api();
    GTIF* g = api ? api->newHandle(tiff->tif) : nullptr;
    if (!g) {
        DebugBreakHook(3, "GeoTiff init fail\n");
        code = kRgGeoTiffDirectory;
        return nullptr;
    }
    int versions[3] = {0, 0, 0};
    int keys = 0;
    api->directoryInfo(g, versions, &keys);
    // versions[1] is the major key revision: 1 is accepted, 2 is refused. The minor revision in
    // versions[2] is not tested.
    if (versions[1] > 1) {
        DebugBreakHook(3, "Unsupported GeoTiff version\n");
        api->free(g);
        code = kRgGeoTiffDirectory;
        return nullptr;
    }
    // The nothrow form lets a lack of memory come back as null, so g can still be freed; an
    // exception would skip that.
    auto* r = new (std::nothrow) GeoTIFFReader;
    if (!r) {
        api->free(g);
        code = kRgOutOfMemory;
        return nullptr;
    }
    // Borrowed: the GTIF works on this reader's TIFF handle, so the TIFF reader has to outlive the
    // GeoTIFF reader.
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
    // Not tested for null, because a reader holding a gtif can only have been made after the
    // library loaded.
    const GeoTiffApi* api = Api();
    const int n = api->keyInfo(reader->gtif, geokey_t(key), &size, &t);
    if (n <= 0 || size <= 0) {
        code = kRgGeoTiffKey;
        return false;
    }
    // Widened before multiplying so the product cannot overflow an int. Three doubles give 8 * 3 =
    // 24 bytes, and 25 are allocated.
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
    api->keyGet(reader->gtif, geokey_t(key), b, 0, n);
    *block = b;
    *count = uint32_t(n);
    *type = uint32_t(t);
    // The block now belongs to the caller, and count is in elements, not bytes.
    return true;
}

bool GeoTIFFTranslateImpl(uint32_t& code, GeoTIFFReader* reader, double* x, double* y, uint32_t flags)
{
    if (!reader || !reader->gtif || !x || !y) {
        code = kRgBadParameter;
        return false;
    }
    const GeoTiffApi* api = Api();
    // Bit 0 of flags picks the direction: set goes from pixel to model, clear from model to pixel.
    // Both overwrite x and y in place.
    return (flags & 1) ? api->imageToPcs(reader->gtif, x, y) != 0 : api->pcsToImage(reader->gtif, x, y) != 0;
}

void GeoTIFFDestroyImpl(GeoTIFFReader* reader)
{
    if (!reader) return;
    // Frees only the key data; the borrowed TIFF handle is left open.
    if (reader->gtif) Api()->free(reader->gtif);
    delete reader;
}

}  // namespace Rastergem
