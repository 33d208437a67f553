// The registry of live handles. Every object an export hands out as an opaque
// handle (managers, EXIF readers and writers, JPEG line readers and writers) is
// listed here, under its kind, for as long as it lives; a handle that comes back
// from a caller is looked up before it is used, so a stale, made-up or wrong
// kind of handle is refused with a code instead of crashing the caller.
#pragma once

#include <cstdint>

namespace Rastergem {

enum class HandleKind : uint32_t {
    Manager = 1,
    ExifReader,
    ExifWriter,
    JpegLineReader,
    JpegLineWriter,
    PerlinVolume,
    // PNG, BMP, IPTC and image-resource objects (fixed values: other kinds may be added above).
    PngLineReader = 20,
    PngLineWriter,
    BmpLineReader,
    BmpLineWriter,
    PsdResourceManager,
    IptcReader,
    IptcWriter,
    // TIFF reader objects, TIFF writers (row-by-row and objects), GeoTIFF readers.
    TiffReader = 30,
    TiffWriter,
    GeoTiffReader,
    // Handles of the GIF, TGA and PCX exports.
    GifMultiWriter = 40,
    GifRenderer,
    TgaLineWriter,
    PcxLineReader,
    PcxLineWriter,
    // Row readers and writers of PAX and TLA files.
    PaxLineReader = 50,
    PaxLineWriter,
    TlaLineReader,
    TlaLineWriter,
};

// False when the entry cannot be stored (memory); true with no registry loaded.
bool RegisterHandle(HandleKind kind, const void* object);
void UnregisterHandle(HandleKind kind, const void* object);

// Under the registry's lock: the object is listed under kind and, when test is
// given, test(object) answers true (so the object cannot go away during it).
bool IsLiveHandle(HandleKind kind, const void* object, bool (*test)(const void*) = nullptr);

// Takes a live handle off the list; false when it was not listed. Destroy
// exports call it first, so two destroys of one handle free it once.
bool ReleaseHandle(HandleKind kind, const void* object);

// The object behind a caller's handle of that kind, or null.
template <class T>
T* LookupHandle(HandleKind kind, const void* handle)
{
    return IsLiveHandle(kind, handle) ? static_cast<T*>(const_cast<void*>(handle)) : nullptr;
}

// Lists a new object under kind before it is handed out. When the registry
// cannot take it, finish(object) frees it, code becomes 1 and the answer is null.
template <class T, class Finish>
T* ListNewHandle(uint32_t& code, HandleKind kind, T* object, Finish&& finish)
{
    if (object && !RegisterHandle(kind, object)) {
        finish(object);
        code = 1;
        return nullptr;
    }
    return object;
}

// Load and unload of the registry (LibraryAttach / LibraryDetach).
void HandleRegistryAttach();
void HandleRegistryDetach();

}  // namespace Rastergem
