// libtiff glue: client procedures over CRGIO, message handlers, the extra tags.
#include "formats/tiff/tiff_common.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "core/io.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {

// Connects libtiff to a CRGIO manager: an open handle carries a heap-allocated TiffStream as its
// client data, and the client procedures cast the handle back to reach the manager.
// OpenTIFFOnManager installs the tag extender and the message handlers before it opens, and
// CloseTIFF frees the record once libtiff has finished with it. While a page is written, WriteProc
// can patch a directory on its way out so that the IPTC entry is stored as LONG;
// RestoreIptcTagBytes is the counterpart for reading. The remaining functions fetch page fields,
// resolution and raw source bytes for the callers.
CRGIO* Io(thandle_t h) { return static_cast<TiffStream*>(static_cast<void*>(h))->io; }

tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t n)
{
    if (n <= 0) return 0;
    // The manager counts in 32 bits: larger requests are read in pieces.
    uint8_t* out = static_cast<uint8_t*>(buffer);
    tmsize_t done = 0;
    while (done < n) {
        const uint64_t left = uint64_t(n - done);
        const uint32_t piece = left > 0x40000000u ? 0x40000000u : uint32_t(left);
        const uint32_t got = Io(h)->Read(out + done, piece);
        done += got;
        // A short read ends the loop, and the count so far goes back to libtiff, which sees the
        // shortfall itself.
        if (got < piece) break;
    }
    return done;
}

// Reads an unsigned number in the file's byte order, not the machine's: the bytes 83 BB give 33723
// when big is set, and BB 83 give the same when it is not.
uint32_t Get(const uint8_t* p, int bytes, bool big)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(p[big ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return v;
}

void Put(uint8_t* p, int bytes, uint32_t v, bool big)
{
    for (int i = 0; i < bytes; ++i) p[big ? bytes - 1 - i : i] = uint8_t(v >> (8 * i));
}

// libtiff writes tag 33723 with its own type, UNDEFINED; readers expect LONG over the same bytes.
// A classic directory is written in one piece: count, 12-byte entries, next offset.
void RetypeIptcEntry(uint8_t* dir, uint64_t n, bool big)
{
    // WriteProc passes each buffer here while the flag is set, so a directory is recognised by its
    // length agreeing with its own entry count. Three entries take 2 + 36 + 4 = 42 bytes, and (42
    // - 6) / 12 = 3. A buffer that fails the test is written unchanged.
    if (n < 18 || (n - 6) % 12 != 0 || Get(dir, 2, big) != (n - 6) / 12) return;
    for (uint64_t e = 2; e + 12 <= n - 4; e += 12) {
        uint8_t* entry = dir + e;
        if (Get(entry, 2, big) != 33723 || Get(entry + 2, 2, big) != TIFF_UNDEFINED) continue;
        const uint32_t count = Get(entry + 4, 4, big);
        // The count turns from bytes into LONGs, so only multiples of 4 can be retyped: 20 bytes
        // become 5 LONGs. The value field stays as it is, because the payload does not move.
        if (count == 0 || count % 4 != 0) return;
        Put(entry + 2, 2, TIFF_LONG, big);
        Put(entry + 4, 4, count / 4, big);
        return;
    }
}

tmsize_t WriteProc(thandle_t h, void* buffer, tmsize_t n)
{
    if (n <= 0) return 0;
    // WriteBytes takes a 32-bit count, so a larger request fails as a whole instead of being cut.
    if (uint64_t(n) > 0xFFFFFFFFull) return 0;
    TiffStream* st = static_cast<TiffStream*>(static_cast<void*>(h));
    if (st->iptcAsLong) RetypeIptcEntry(static_cast<uint8_t*>(buffer), uint64_t(n), st->bigEndian);
    return st->io->WriteBytes(buffer, uint32_t(n)) ? n : 0;
}

toff_t SeekProc(thandle_t h, toff_t offset, int whence)
{
    CRGIO* io = Io(h);
    const uint32_t origin = whence == 1 || whence == 2 ? uint32_t(whence) : 0u;
    // A manager covers 4 GB: positions beyond cannot be reached.
    int64_t off = int64_t(offset);
    if (origin == 0 && offset > 0xFFFFFFFFull) return toff_t(-1);
    uint32_t pos = 0;
    // Only absolute offsets are split: 3000000000 becomes a seek to 2147483647 and a relative step
    // of 852516353.
    if (origin == 0 && off > 0x7FFFFFFF) {
        // Seek() takes a signed 32-bit offset: reach far positions in two steps.
        if (!io->Seek(0x7FFFFFFF, 0) || !io->Seek(int32_t(off - 0x7FFFFFFF), 1)) return toff_t(-1);
    } else {
        if (off > 0x7FFFFFFF || off < -0x7FFFFFFF - 1) return toff_t(-1);
        if (!io->Seek(int32_t(off), origin)) return toff_t(-1);
    }
    // libtiff expects the resulting absolute position, which after a relative seek has to come
    // from the manager.
    if (!io->GetPos(pos)) return toff_t(-1);
    return pos;
}

int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h)
{
    uint32_t size = 0;
    return Io(h)->GetSize(size) ? size : 0;
}

// Returning 0 tells libtiff that mapping is unavailable, so it reads through ReadProc.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

void LogMessage(const char* prefix, uint32_t level, const char* module, const char* fmt, va_list ap)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, ap);
    char line[1100];
    if (module && *module)
        std::snprintf(line, sizeof line, "%s%s: %s\n", prefix, module, text);
    else
        std::snprintf(line, sizeof line, "%s%s\n", prefix, text);
    // An exception must not leave this function, because it would unwind through libtiff's C
    // frames.
    try {
        AddErrorLogEntry(line, kRgTiff, level);
    } catch (...) {
        // the log is best effort; libtiff goes on
    }
}

void WarningHandler(const char* module, const char* fmt, va_list ap)
{
    LogMessage("LibTiff Warning: ", kLogLevelWarning, module, fmt, ap);
}

void ErrorHandler(const char* module, const char* fmt, va_list ap)
{
    LogMessage("LibTiff Error: ", kLogLevelError, module, fmt, ap);
}

char kExifOffset[] = "EXIF Offset";
char kAnnotations[] = "baAnnotations";
char kPixelScale[] = "GeoPixelScale";
char kIntergraph[] = "Intergraph TransformationMatrix";
char kGeoMatrix[] = "GeoTransformationMatrix";
char kTiePoints[] = "GeoTiePoints";
char kKeyDirectory[] = "GeoKeyDirectory";
char kDoubleParams[] = "GeoDoubleParams";
char kAsciiParams[] = "GeoASCIIParams";

// TIFF_VARIABLE tags take a 16-bit count and TIFF_VARIABLE2 a 32-bit one. The last number of a row
// says whether callers pass that count to TIFFSetField and TIFFGetField; the ASCII tag goes
// without it and relies on its terminating zero.
const TIFFFieldInfo kExtraTags[] = {
    {34665, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, kExifOffset},
    {32932, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, kAnnotations},
    {33550, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kPixelScale},
    {33920, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kIntergraph},
    {34264, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kGeoMatrix},
    {33922, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTiePoints},
    {34735, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM, 1, 1, kKeyDirectory},
    {34736, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kDoubleParams},
    {34737, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kAsciiParams},
};

TIFFExtendProc gPreviousExtender = nullptr;

void ExtendTags(TIFF* tif)
{
    // Tags libtiff already knows (the EXIF IFD) are left as libtiff defines them.
    TIFFMergeFieldInfo(tif, kExtraTags, sizeof kExtraTags / sizeof kExtraTags[0]);
    if (gPreviousExtender) gPreviousExtender(tif);
}

std::once_flag gExtenderOnce;

}  // namespace

TIFF* OpenTIFFOnManager(CRGIO* io, const char* mode)
{
    if (!io) return nullptr;
    // Registration must happen once: a second call would return ExtendTags as the previous
    // extender, and ExtendTags would then call itself without end.
    std::call_once(gExtenderOnce, [] { gPreviousExtender = TIFFSetTagExtender(ExtendTags); });
    // These handlers are global to libtiff, so each open puts them in place again.
    TIFFSetErrorHandler(ErrorHandler);
    TIFFSetWarningHandler(WarningHandler);
    auto* stream = new (std::nothrow) TiffStream;
    if (!stream) return nullptr;
    stream->io = io;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options) TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(kTiffMaxSingleAlloc));
    TIFF* tif = TIFFClientOpenExt(io->GetName(), mode, static_cast<thandle_t>(static_cast<void*>(stream)), ReadProc,
                                  WriteProc, SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, options);
    if (options) TIFFOpenOptionsFree(options);
    if (!tif) {
        // No handle exists to own the record after a failed open; the manager remains the
        // caller's.
        delete stream;
        return nullptr;
    }
    return tif;
}

void RestoreIptcTagBytes(TIFF* tif, uint8_t* data, uint64_t size)
{
    if (!tif || !data || !TIFFIsByteSwapped(tif) || size < 4 || size % 4 != 0) return;
    // Datasets begin with 0x1C, a resource block with "8BIM": anything else was swapped by libtiff.
    if (data[0] == 0x1C || data[0] == '8' || !(data[3] == 0x1C || data[3] == '8')) return;
    // Reverses each group of four: 00 78 02 1C becomes 1C 02 78 00. Data already in file order was
    // turned away above, so a second call changes nothing.
    for (uint64_t i = 0; i < size; i += 4) {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
    }
}

TiffStream* StreamOf(TIFF* tif)
{
    return tif ? static_cast<TiffStream*>(static_cast<void*>(TIFFClientdata(tif))) : nullptr;
}

void CloseTIFF(TIFF* tif)
{
    if (!tif) return;
    // The record is fetched before TIFFClose frees the handle and deleted after it, because
    // closing can still flush data through WriteProc.
    TiffStream* stream = StreamOf(tif);
    TIFFClose(tif);
    delete stream;
}

// Absent fields keep the defaults of TiffPageInfo, so width and height can be 0. The extra pointer
// refers to libtiff's own storage and must not be used after the directory changes or the handle
// closes.
TiffPageInfo GetPageInfo(TIFF* tif)
{
    TiffPageInfo p;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &p.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &p.height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &p.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &p.samplesPerPixel);
    p.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &p.photometric) == 1;
    if (!p.hasPhotometric) p.photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &p.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &p.compression);
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &p.orientation) != 1) p.orientation = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &p.sampleFormat);
    uint16_t* extra = nullptr;
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &p.extraCount, &extra) != 1) p.extraCount = 0;
    p.extra = extra;
    p.tiled = TIFFIsTiled(tif) != 0;
    if (p.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &p.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &p.tileLength);
    }
    // An absent, zero or oversized value means one strip for the page: libtiff's default of
    // 4294967295 becomes 100 on a page of 100 rows.
    if (TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &p.rowsPerStrip) != 1 || p.rowsPerStrip == 0 ||
        p.rowsPerStrip > p.height)
        p.rowsPerStrip = p.height;
    return p;
}

void GetTiffResolution(TIFF* tif, ResolutionInfo& res)
{
    float x = 0, y = 0;
    uint16_t unit = 0;
    // The fraction is cut off, so 72.9 gives 72. The upper bound keeps the conversion to uint32_t
    // defined.
    res.x = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1 && x > 0 && x < 4e9f ? double(uint32_t(x)) : 0.0;
    res.y = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) == 1 && y > 0 && y < 4e9f ? double(uint32_t(y)) : 0.0;
    res.unit = TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit) == 1 ? unit : 0;
}

bool ReadSourceAt(uint32_t& code, CRGIO& source, uint64_t position, void* buffer, uint64_t n)
{
    uint32_t size = 0;
    // The position is tested first, so that size - position cannot wrap below zero.
    if (!source.GetSize(size) || position > size || n > size - position) {
        code = kRgReadFailure;
        return false;
    }
    if (n == 0) return true;
    // position < 2^32 here; Seek takes a signed offset, so go in two steps when needed.
    bool sought = position <= 0x7FFFFFFF ? source.Seek(int32_t(position), 0)
                                         : source.Seek(0x7FFFFFFF, 0) && source.Seek(int32_t(position - 0x7FFFFFFF), 1);
    if (!sought || !source.ReadExact(buffer, uint32_t(n))) {
        code = kRgReadFailure;
        return false;
    }
    return true;
}

}  // namespace Rastergem
