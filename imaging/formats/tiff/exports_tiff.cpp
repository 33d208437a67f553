// Exports of TIFF reading and writing, the reader and writer objects and GeoTIFF keys.
#include <cstdarg>

#include "core/frame.h"
#include "core/handles.h"
#include "core/io.h"
#include "formats/tiff/geotiff.h"
#include "formats/tiff/tiff_codec.h"
#include "rastergem_formats.h"

using namespace Rastergem;

// Gives C callers the TIFF codec: each export runs its body inside RunExport or RunExportBool,
// turns the caller's handles into objects and hands an error code down by reference for the codec
// to fill. The one-shot calls need just a manager, while reader, writer and GeoTIFF objects live
// between calls in a handle table. Listed enters an object there under its kind, later calls look
// it up by that kind, and a destroy call takes it out before closing it. A writer from
// _rg6_CreateTIFFWriter_TW goes through initialization, tags, pixels and then its directory, once
// for each page.
static_assert(sizeof(RGPaletteEntry) == sizeof(RGBQuad), "one palette entry");

namespace {

// Views the caller's struct in place without a copy, so RGResolution and ResolutionInfo have to
// keep the same member layout. A null pointer stays null.
const ResolutionInfo* Res(const RGResolution* r) { return reinterpret_cast<const ResolutionInfo*>(r); }
// Gives the codec a writable view of the caller's own array. The size assertion above keeps the
// stride equal, so entry i is the same entry in both types; the order of the members inside an
// entry has to match as well.
RGBQuad* Pal(RGPaletteEntry* p) { return reinterpret_cast<RGBQuad*>(p); }
const RGBQuad* Pal(const RGPaletteEntry* p) { return reinterpret_cast<const RGBQuad*>(p); }

// Sources and destinations are checked for a live manager; the readers' own
// validity check then tells a closed one (38).
CRGIO* Manager(uint32_t& code, RGManager handle) { return LookupManager(code, handle); }

// Registers a new object so that later calls can find it by handle. A null object passes straight
// through and leaves the code as the creating call set it, so callers can nest the open call in
// the argument list.
template <class T>
T* Listed(uint32_t& code, HandleKind kind, T* object, void (*destroy)(T*))
{
    // An object that could not be registered would be refused by each later lookup, the destroy
    // export included, so it is closed here while its pointer is still at hand.
    if (object && !RegisterHandle(kind, object)) {
        destroy(object);
        code = kRgOutOfMemory;
        return nullptr;
    }
    return object;
}

// CloseTIFFPage returns a result, but Listed wants a destroy function returning void; this wrapper
// drops the result.
void DropReader(TIFFPageReader* r) { CloseTIFFPage(r); }

// Returns null and sets kRgBadParameter when the handle is not registered as a TIFF reader, so
// callers only have to stop. The kind is part of the lookup, which keeps a writer's handle from
// being used as a reader.
TIFFPageReader* Reader(Frame& f, RGTiffReader handle)
{
    auto* r = LookupHandle<TIFFPageReader>(HandleKind::TiffReader, handle);
    if (!r) f.code = kRgBadParameter;
    return r;
}

TIFFPageWriter* Writer(Frame& f, RGTiffWriter handle)
{
    auto* w = LookupHandle<TIFFPageWriter>(HandleKind::TiffWriter, handle);
    if (!w) f.code = kRgBadParameter;
    return w;
}

// libtiff's get and set take C variable arguments. A Windows caller's list is
// a row of 8-byte slots, which cannot be handed on as a native va_list: the
// slots are read and passed again, and a floating-point value (the one shape
// libtiff reads from other registers) is passed as a double.
#if defined(__WINE__) && defined(__x86_64__)
struct Slots {
    // Four slots match the four values that GetTag and SetTag pass on, so a tag call carries at
    // most four caller arguments.
    uint64_t s[4];
};
Slots ReadSlots(RGVaList& ap)
{
    Slots out;
    // How many arguments the caller gave depends on the tag and is not known here, so four slots
    // are read every time. Slots beyond the caller's own hold whatever lies there, and libtiff
    // does not consume them for a tag that takes fewer.
    for (uint64_t& v : out.s) v = __builtin_va_arg(ap, uint64_t);
    return out;
}
int GetTag(TIFF* tif, uint32_t tag, RGVaList ap)
{
    const Slots a = ReadSlots(ap);
    // The arguments of a get are pointers to where results go, even for floating-point tags, so
    // they can all travel as integers. With tif and tag in front, the four slots exactly fill the
    // six integer argument registers of the native convention.
    return TIFFGetField(tif, tag, a.s[0], a.s[1], a.s[2], a.s[3]);
}
int SetTag(TIFF* tif, uint32_t tag, RGVaList ap)
{
    const Slots a = ReadSlots(ap);
    // TIFF_ANY finds the field by tag number whatever its data type. An unknown tag gives null and
    // falls through to the integer call at the end, where libtiff itself refuses it.
    const TIFFField* f = TIFFFindField(tif, tag, TIFF_ANY);
    // A field that passes a count takes a count and a pointer, so its arguments stay in integer
    // slots even when the elements are floating-point.
    if (f && !TIFFFieldPassCount(f)) {
        const TIFFDataType t = TIFFFieldDataType(f);
        if (t == TIFF_RATIONAL || t == TIFF_SRATIONAL || t == TIFF_FLOAT || t == TIFF_DOUBLE) {
            double d;
            static_assert(sizeof d == sizeof a.s[0], "one slot");
            // Copies the bits and does not convert the number: a slot holding 0x4072C00000000000
            // becomes 300.0, whereas a cast from uint64_t would give a huge value.
            __builtin_memcpy(&d, &a.s[0], sizeof d);
            return TIFFSetField(tif, tag, d);
        }
    }
    return TIFFSetField(tif, tag, a.s[0], a.s[1], a.s[2], a.s[3]);
}
// The Microsoft form of the list can only be started in a function with that calling convention,
// so it belongs in the variadic exports themselves.
#define RG_VA_START(ap, last) __builtin_ms_va_start(ap, last)
#define RG_VA_END(ap) __builtin_ms_va_end(ap)
#else
// The list is native here, so libtiff takes it whole; neither the four-slot limit nor the lookup
// of the field's type applies.
int GetTag(TIFF* tif, uint32_t tag, va_list ap) { return TIFFVGetField(tif, tag, ap); }
int SetTag(TIFF* tif, uint32_t tag, va_list ap) { return TIFFVSetField(tif, tag, ap); }
#define RG_VA_START(ap, last) va_start(ap, last)
#define RG_VA_END(ap) va_end(ap)
#endif

}  // namespace

// ---- One-shot reading and writing ----

RG_EXPORT RGBOOL RG_CALL _rg6_GetTIFFDims(RGManager source, uint32_t page, uint32_t* width, uint32_t* height,
                                          uint32_t* bitDepth, RGResolution* resolution)
{
    return RunExportBool("rg6_GetTIFFDims", [&](Frame& f) {
        CRGIO* src = Manager(f.code, source);
        // Manager was given f.code to fill, so the body leaves without setting an error of its
        // own.
        if (!src) return;
        GetTIFFDimsImpl(f.code, src, page, width, height, bitDepth, reinterpret_cast<ResolutionInfo*>(resolution));
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetTIFFPageCount(RGManager source)
{
    return RunExport<uint32_t>("rg6_GetTIFFPageCount", [&](Frame& f) -> uint32_t {
        CRGIO* src = Manager(f.code, source);
        return src ? GetTIFFPageCountImpl(f.code, src) : 0;
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadTIFF(RGManager source, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                      RGPaletteEntry* palette, uint32_t page, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadTIFF", [&](Frame& f) -> void* {
        CRGIO* src = Manager(f.code, source);
        return src ? ReadTIFFImpl(f.code, src, width, height, bitDepth, Pal(palette), page, flags) : nullptr;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteTIFF(RGManager dest, const void* pixels, uint32_t width, uint32_t height,
                                          uint32_t bitDepth, uint32_t rowStride, const RGPaletteEntry* palette,
                                          uint32_t compression, const RGResolution* resolution, uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteTIFF", [&](Frame& f) -> uint32_t {
        CRGIO* dst = Manager(f.code, dest);
        if (!dst) return 0;
        return WriteTIFFImpl(f.code, dst, pixels, width, height, bitDepth, rowStride, Pal(palette), compression,
                             Res(resolution), flags);
    });
}

RG_EXPORT RGTiffWriter RG_CALL _rg6_InitWriteTIFFLines(RGManager dest, uint32_t width, uint32_t height,
                                                       uint32_t bitDepth, const RGPaletteEntry* palette,
                                                       uint32_t compression, const RGResolution* resolution,
                                                       uint32_t flags)
{
    return RunExport<RGTiffWriter>("rg6_InitWriteTIFFLines", [&](Frame& f) -> RGTiffWriter {
        CRGIO* dst = Manager(f.code, dest);
        if (!dst) return nullptr;
        // Registered under the same kind as a writer from _rg6_CreateTIFFWriter_TW, so the lookup
        // in Writer and both writer destroy exports accept either one.
        return Listed(f.code, HandleKind::TiffWriter,
                      InitWriteTIFFLinesImpl(f.code, dst, width, height, bitDepth, Pal(palette), compression,
                                             Res(resolution), flags),
                      CloseTIFFWriter);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteNextTIFFLine(RGTiffWriter writer, const void* row)
{
    return RunExportBool("rg6_WriteNextTIFFLine", [&](Frame& f) {
        if (TIFFPageWriter* w = Writer(f, writer)) WriteNextTIFFLineImpl(f.code, w, row);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyWriteTIFFLines(RGTiffWriter writer)
{
    return RunExportBool("rg6_DestroyWriteTIFFLines", [&](Frame& f) {
        // The handle is released before the object is touched. A second destroy with the same
        // pointer then fails this check with kRgBadParameter instead of closing the writer twice,
        // and the cast below runs only on a pointer registered as a writer.
        if (!f.Check(ReleaseHandle(HandleKind::TiffWriter, writer), kRgBadParameter)) return;
        // The checked close takes f.code, so a failure while finishing the file can still reach
        // the caller; Listed uses the plain close because it reports its own code.
        CloseTIFFWriterChecked(f.code, static_cast<TIFFPageWriter*>(writer));
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteTiffMultiViaCB(RGManager dest, RGTiffPageFn callback, RGUserValue user,
                                                    uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteTiffMultiViaCB", [&](Frame& f) -> uint32_t {
        CRGIO* dst = Manager(f.code, dest);
        if (!dst) return 0;
        // The cast only relabels the pointer, so RGTiffPageFn and RGTiffPageCallback have to agree
        // in parameters and calling convention.
        return WriteTiffMultiImpl(f.code, dst, reinterpret_cast<RGTiffPageCallback>(callback), user, flags);
    });
}

// ---- Reader objects ----

RG_EXPORT RGTiffReader RG_CALL _rg6_CreateTIFFReader_TR(RGManager source, uint32_t page, uint32_t flags)
{
    return RunExport<RGTiffReader>("rg6_CreateTIFFReader_TR", [&](Frame& f) -> RGTiffReader {
        CRGIO* src = Manager(f.code, source);
        if (!src) return nullptr;
        // Listed takes f.code by reference, so the code OpenTIFFPage sets while the arguments are
        // evaluated is kept when it returns null.
        return Listed(f.code, HandleKind::TiffReader, OpenTIFFPage(f.code, src, page, flags), DropReader);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyTIFFReader_TR(RGTiffReader reader, uint32_t)
{
    return RunExportBool("rg6_DestroyTIFFReader_TR", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::TiffReader, reader), kRgBadParameter)) return;
        // The handle is already gone at this point, so a failed close is reported but the call
        // cannot be repeated.
        if (!CloseTIFFPage(static_cast<TIFFPageReader*>(reader))) f.code = kRgBadParameter;
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_GetTIFFPageCount_TR(RGTiffReader reader)
{
    return RunExport<uint32_t>("rg6_GetTIFFPageCount_TR", [&](Frame& f) -> uint32_t {
        TIFFPageReader* r = Reader(f, reader);
        // An unknown handle sets kRgBadParameter in Reader, while a reader without an open tif
        // gives 0 and leaves the code alone. libtiff counts by following the chain of directories
        // and does not change the current one.
        return r && r->tif ? TIFFNumberOfDirectories(r->tif) : 0;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetTIFFPage_TR(RGTiffReader reader, uint32_t page)
{
    return RunExportBool("rg6_SetTIFFPage_TR", [&](Frame& f) {
        TIFFPageReader* r = Reader(f, reader);
        // When r is null, Reader has already set the code. TIFFSetDirectory counts pages from 0
        // and returns 0 on failure; on success the new directory stays current on this handle, so
        // later tag calls read from it.
        if (r && (!r->tif || !TIFFSetDirectory(r->tif, tdir_t(page)))) f.code = kRgBadParameter;
    });
}

RG_EXPORT int32_t RG_CALL _rg6_GetTIFFTagV_TR(RGTiffReader reader, uint32_t tag, uint32_t, RGVaList args)
{
    return RunExport<int32_t>("rg6_GetTIFFTagV_TR", [&](Frame& f) -> int32_t {
        TIFFPageReader* r = Reader(f, reader);
        // A tag that is absent from the directory gives libtiff's 0 without an error code, so 0
        // alone does not mean that the handle was bad.
        return r && r->tif ? GetTag(r->tif, tag, args) : 0;
    });
}

RG_EXPORT int32_t RG_CALL _rg6_GetTIFFTag_TR(RGTiffReader reader, uint32_t tag, uint32_t reserved, ...)
{
    RGVaList args;
    // The list has to be started in the variadic function itself, since the lambda has no variable
    // arguments of its own; it reaches the list by reference.
    RG_VA_START(args, reserved);
    const int32_t result = RunExport<int32_t>("rg6_GetTIFFTag_TR", [&](Frame& f) -> int32_t {
        TIFFPageReader* r = Reader(f, reader);
        return r && r->tif ? GetTag(r->tif, tag, args) : 0;
    });
    // The result is held in a local so that the list is ended on the way out, whatever the body
    // returned.
    RG_VA_END(args);
    return result;
}

RG_EXPORT void* RG_CALL _rg6_ReadTIFF_TR(RGTiffReader reader, uint32_t* width, uint32_t* height, uint32_t bitDepth,
                                         uint32_t, RGPaletteEntry* palette, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadTIFF_TR", [&](Frame& f) -> void* {
        TIFFPageReader* r = Reader(f, reader);
        if (!r) return nullptr;
        if (!(flags & kTiffReadDib)) {
            // Without kTiffReadDib the depth must be one of these seven, so 0 or 96 is refused
            // here before the page is decoded. With the flag this block is skipped and the depth
            // goes to ReadTIFFPage as given.
            const bool known = bitDepth == 1 || bitDepth == 8 || bitDepth == 16 || bitDepth == 24 ||
                               bitDepth == 32 || bitDepth == 48 || bitDepth == 64;
            if (!f.Check(known, kRgBadParameter)) return nullptr;
            // The two palette depths need somewhere to put the colors; at 24 bits, for example, a
            // null palette is accepted.
            if ((bitDepth == 1 || bitDepth == 8) && !f.Require(palette)) return nullptr;
        }
        void* px = ReadTIFFPage(f.code, r, width, height, bitDepth, Pal(palette), flags);
        // A null block without a reason gets a code here, so the caller can rely on null coming
        // with an error.
        if (!px && !f.code) f.code = kRgBadParameter;
        return px;
    });
}

RG_EXPORT void* RG_CALL _rg6_ReadTIFFTileOrStrip_TR(RGTiffReader reader, uint32_t* width, uint32_t* height,
                                                    uint32_t bitDepth, RGPaletteEntry* palette, uint32_t x,
                                                    uint32_t y, uint32_t flags)
{
    return RunExport<void*>("rg6_ReadTIFFTileOrStrip_TR", [&](Frame& f) -> void* {
        TIFFPageReader* r = Reader(f, reader);
        return r ? ReadTIFFTileOrStripImpl(f.code, r, width, height, bitDepth, Pal(palette), x, y, flags) : nullptr;
    });
}

// ---- Writer objects ----

RG_EXPORT RGTiffWriter RG_CALL _rg6_CreateTIFFWriter_TW(RGManager dest, uint32_t flags)
{
    return RunExport<RGTiffWriter>("rg6_CreateTIFFWriter_TW", [&](Frame& f) -> RGTiffWriter {
        CRGIO* dst = Manager(f.code, dest);
        if (!dst) return nullptr;
        return Listed(f.code, HandleKind::TiffWriter, OpenTIFFWriter(f.code, dst, flags), CloseTIFFWriter);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_InitializeTIFFWriter_TW(RGTiffWriter writer, uint32_t width, uint32_t height,
                                                      uint32_t bitDepth, const RGPaletteEntry* palette,
                                                      uint32_t compression, const RGResolution* resolution,
                                                      uint32_t flags)
{
    return RunExportBool("rg6_InitializeTIFFWriter_TW", [&](Frame& f) {
        TIFFPageWriter* w = Writer(f, writer);
        if (!w) return;
        // Every setup failure is reported as kRgBadParameter, which replaces a more specific code
        // if SetUpTIFFPage has set one.
        if (!SetUpTIFFPage(f.code, w, width, height, bitDepth, Pal(palette), compression, Res(resolution), flags))
            f.code = kRgBadParameter;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetTIFFTagV_TW(RGTiffWriter writer, uint32_t tag, uint32_t, RGVaList args)
{
    return RunExport<RGBOOL>("rg6_SetTIFFTagV_TW", [&](Frame& f) -> RGBOOL {
        TIFFPageWriter* w = Writer(f, writer);
        // Only a TIFFSetField result of 1 counts as success. A refused tag or a writer without a
        // tif returns 0 with no code set, which is why this runs in RunExport and returns the
        // value itself.
        return w && w->tif && SetTag(w->tif, tag, args) == 1;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetTIFFTag_TW(RGTiffWriter writer, uint32_t tag, uint32_t reserved, ...)
{
    RGVaList args;
    RG_VA_START(args, reserved);
    const RGBOOL result = RunExport<RGBOOL>("rg6_SetTIFFTag_TW", [&](Frame& f) -> RGBOOL {
        TIFFPageWriter* w = Writer(f, writer);
        return w && w->tif && SetTag(w->tif, tag, args) == 1;
    });
    RG_VA_END(args);
    return result;
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteTIFF_TW(RGTiffWriter writer, const void* pixels, uint32_t rowStride,
                                             uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteTIFF_TW", [&](Frame& f) -> uint32_t {
        TIFFPageWriter* w = Writer(f, writer);
        if (!w) return 0;
        // The depth stored in the writer decides how the rows are read, not an argument of this
        // call. Only the value 16 takes the 16-bit path; every other value is handed on as bytes.
        if (w->bitDepth == 16)
            WriteTIFFPixels16(f.code, w, static_cast<const uint16_t*>(pixels), rowStride, flags);
        else
            WriteTIFFPixels8(f.code, w, static_cast<const uint8_t*>(pixels), rowStride, flags);
        // The result is read from the destination after the write, so it describes the destination
        // and is not a count of the rows or pixels given to this call.
        return DestinationPosition(w->dest);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_WriteDirectory_TW(RGTiffWriter writer)
{
    return RunExportBool("rg6_WriteDirectory_TW", [&](Frame& f) {
        TIFFPageWriter* w = Writer(f, writer);
        // TIFFWriteDirectory returns 1 on success, then starts an empty directory, so the next
        // page needs its tags set again. A writer without a tif also gives kRgWriteFailure, while
        // an unknown handle keeps the kRgBadParameter from Writer.
        if (w && (!w->tif || TIFFWriteDirectory(w->tif) != 1)) f.code = kRgWriteFailure;
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyTIFFWriter_TW(RGTiffWriter writer)
{
    return RunExportBool("rg6_DestroyTIFFWriter_TW", [&](Frame& f) {
        if (!f.Check(ReleaseHandle(HandleKind::TiffWriter, writer), kRgBadParameter)) return;
        CloseTIFFWriterChecked(f.code, static_cast<TIFFPageWriter*>(writer));
    });
}

// ---- GeoTIFF ----

RG_EXPORT RGGeoTiffReader RG_CALL _rg6_GeoTIFFCreateReader(RGTiffReader reader)
{
    // Success leaves the thread's last error as it was.
    return RunExport<RGGeoTiffReader>("rg6_GeoTIFFCreateReader", [&](Frame& f) -> RGGeoTiffReader {
        // Looks the handle up directly and not through Reader, because in this quiet frame errors
        // are gathered in the local code and not in f.code.
        auto* r = LookupHandle<TIFFPageReader>(HandleKind::TiffReader, reader);
        uint32_t code = 0;
        // The comma expression sets the code and yields null, so a bad handle takes the same path
        // through Listed and SetError as a failed create.
        GeoTIFFReader* g = r ? GeoTIFFCreateImpl(code, r) : (code = kRgBadParameter, nullptr);
        g = Listed(code, HandleKind::GeoTiffReader, g, GeoTIFFDestroyImpl);
        // The body records a failure itself; with code still 0 nothing is written to the thread's
        // error.
        if (code) SetError(f.state, code, f.name);
        return g;
    }, FrameMode::Quiet);
}

RG_EXPORT RGBOOL RG_CALL _rg6_GeoTIFFGetTag(RGGeoTiffReader reader, uint32_t key, RGHGLOBAL* block, uint32_t* count,
                                            uint32_t* type)
{
    return RunExportBool("rg6_GeoTIFFGetTag", [&](Frame& f) {
        auto* g = LookupHandle<GeoTIFFReader>(HandleKind::GeoTiffReader, reader);
        if (!g) {
            f.code = kRgBadParameter;
            return;
        }
        GeoTIFFGetTagImpl(f.code, g, key, block, count, type);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GeoTIFFTranslateCoordinates(RGGeoTiffReader reader, double* x, double* y,
                                                          uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_GeoTIFFTranslateCoordinates", [&](Frame& f) -> RGBOOL {
        auto* g = LookupHandle<GeoTIFFReader>(HandleKind::GeoTiffReader, reader);
        uint32_t code = 0;
        // A point that cannot be translated gives false with code still 0, so the caller gets 0
        // without a new error; only a bad handle or a null argument is recorded.
        const bool ok = g ? GeoTIFFTranslateImpl(code, g, x, y, flags) : (code = kRgBadParameter, false);
        if (code) SetError(f.state, code, f.name);
        return ok ? 1 : 0;
    }, FrameMode::Quiet);
}

RG_EXPORT RGBOOL RG_CALL _rg6_DestroyGEOTIFFReader(RGGeoTiffReader reader)
{
    return RunExportBool("rg6_DestroyGEOTIFFReader", [&](Frame& f) {
        // Releasing first makes a repeated destroy fail here. Only the GeoTIFF object is freed
        // afterwards; the TIFF reader it was made from stays open and keeps its own handle.
        if (!f.Check(ReleaseHandle(HandleKind::GeoTiffReader, reader), kRgBadParameter)) return;
        GeoTIFFDestroyImpl(static_cast<GeoTIFFReader*>(reader));
    });
}
