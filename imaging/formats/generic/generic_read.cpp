// The generic reader: file type (and for undecided types the name's
// extension) to the format's reader, the reader's call for each form and the
// conversions between forms. Metafiles are read only where GDI plays them
// (Windows builds); elsewhere they end with code 5, as an unknown format does.
#include <cctype>
#include <cstring>
#include <string>

#include "colour/colour_ops.h"
#include "colour/grey.h"
#include "colour/threshold_1bit.h"
#include "core/convert_rows.h"
#include "core/filetype.h"
#include "core/frame.h"
#include "core/platform.h"
#include "formats/common/format_io.h"
#include "formats/generic/generic_read.h"
#include "rastergem.h"

namespace Rastergem {

namespace {

// Picks a format for the source and calls that format's exported reader to produce RGB, RGBA,
// one-bit rows or a packed DIB. GenericReadImpl builds one CRGGenericReadBase per call, and
// DetectFormat must succeed before a read method runs, because those methods switch on the format
// and header fields it stores. The read methods share width, height, palette and code, which the
// format readers and conversions fill. Formats without a direct RGBA or one-bit path are first
// read as 24-bit RGB and then converted, with the intermediate block freed here.
enum ReaderFormat : uint32_t {
    kJpeg = 0, kBmp, kGif, kPcx, kPng, kTiff, kTga, kWmf, kEmf, kPsd, kWbmp, kTla, kTlaPassword, kPcd, kPbm, kPgm,
    kPpm, kUnknown
};

// Any type not listed becomes kUnknown, which makes DetectFormat fall back on the name's
// extension.
ReaderFormat FromFileType(uint32_t type)
{
    switch (type) {
    case kFtBmp: return kBmp;
    case kFtGif: return kGif;
    case kFtJpeg: return kJpeg;
    case kFtPng: return kPng;
    case kFtPcx: return kPcx;
    case kFtTiff: return kTiff;
    case kFtWmf: return kWmf;
    case kFtEmf: return kEmf;
    case kFtPsd: return kPsd;
    case kFtTlaPassword: return kTlaPassword;
    case kFtTla: return kTla;
    case kFtWbmp: return kWbmp;
    case kFtTga: return kTga;
    case kFtPcd: return kPcd;
    case kFtPbm: return kPbm;
    case kFtPgm: return kPgm;
    case kFtPpm: return kPpm;
    default: return kUnknown;
    }
}

// Compares from the last dot on, dot included and in lower case: "scan.old.TIF" is looked up as
// ".tif". A null name, a name without a dot or an unlisted extension gives kUnknown.
ReaderFormat FromExtension(const char* name)
{
    if (!name) return kUnknown;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return kUnknown;
    std::string ext(dot);
    // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
    // undefined.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const struct {
        const char* ext;
        ReaderFormat format;
    } table[] = {{".jpeg", kJpeg}, {".jpg", kJpeg}, {".bmp", kBmp},  {".gif", kGif},   {".pcx", kPcx},
                 {".png", kPng},   {".tif", kTiff}, {".tiff", kTiff}, {".tga", kTga},  {".wmf", kWmf},
                 {".emf", kEmf},   {".psd", kPsd},  {".wbmp", kWbmp}, {".wbm", kWbmp}, {".tla", kTla},
                 {".pcd", kPcd},   {".pbm", kPbm},  {".pgm", kPgm},   {".ppm", kPpm}};
    for (const auto& e : table)
        if (ext == e.ext) return e.format;
    return kUnknown;
}

// Read-alloc callbacks are set aside for the call: every block a generic read
// returns is global memory.
class CRGGenericReadBase {
public:
    CRGGenericReadBase() = default;
    virtual ~CRGGenericReadBase() = default;
    CRGGenericReadBase(const CRGGenericReadBase&) = delete;
    CRGGenericReadBase& operator=(const CRGGenericReadBase&) = delete;

    // Has to come first: it sets format and the header fields the four reads below depend on, and
    // leaves the source at its start.
    bool DetectFormat(void* source);
    void* ReadRGB24(void* source);
    void* ReadRGBA32(void* source);
    void* Read1Bit(void* source);
    void* ReadPackedDIB(void* source);

    // 0 until something fails; GenericReadImpl passes it to the caller.
    uint32_t code = 0;
    uint32_t width = 0, height = 0;
    // Non-zero adds 64 to the JPEG reader's flags; no other format looks at it.
    uint32_t orientation = 1;
    // Filled by a reader or as a grey ramp before IndexedToRGB uses it.
    RGBQuad palette[256] = {};
    ReaderFormat format = kUnknown;
    // Stays 0 for formats whose query reports no depth here, such as GIF, WBMP and PNM.
    uint32_t headerDepth = 0;
    uint32_t pngColourType = 0;  // PNG: the header's colour type; headerDepth its bit depth
    uint32_t pnmFormat = 0;      // PNM: the magic as a 16-bit value
    std::string path;            // a file manager's name, for the metafile reader

private:
    // The thread's last error after a format reader's call.
    void TakeReaderCode() { code = _rg6_GetLastError(); }
    void* IndexedToRGB(void* indices);
    void* ReadMetafile(uint32_t flags);
    void* ReadAs1BitByThreshold(void* source);
    uint32_t NaturalDepth() const;
    fmt::ReadAllocSetAside callbacks_;  // put back when the reader goes
};

// The type guessed from the content wins; the extension is tried only when that gives kUnknown.
// The header is then queried for the depth and colour type that later choose between read paths.
// False means code is set and nothing may be read.
bool CRGGenericReadBase::DetectFormat(void* source)
{
    // The caller may hand over a source that is not at its start.
    _rg6_Seek(source, 0, 0);
    const uint32_t type = _rg6_GuessFileType(source);
    format = FromFileType(type);
    uint32_t ignored = 0;
    CRGIO* io = LookupManager(ignored, source, false);
    if (io && io->kind == kIoFile) path = io->GetName();
    // The extension is tried for whatever manager was found, while path is kept for file managers
    // alone. Without a manager the name is null and the format stays unknown.
    if (format == kUnknown) format = FromExtension(io ? io->GetName() : nullptr);
    if (format == kUnknown) DebugTrace("Unknown format in generic read\n");
    // kTlaPassword is recognised, but no read method has a case for it, so it ends with the same
    // code as an unknown format.
    if (format == kUnknown || format == kTlaPassword) {
        code = kRgBadParameter;
        return false;
    }
    // Guessing may have moved the position, and the queries below expect the header.
    _rg6_Seek(source, 0, 0);
    uint32_t w = 0, h = 0, d = 0, m = 0, f = 0;
    RGResolution res{};
    uint32_t t[6] = {};
    // Apart from the PSD depth check, the queries' results do not set code; that comes from the
    // read that follows.
    switch (format) {
    case kJpeg: _rg6_GetJPGDims(source, &w, &h, &d, &m, &f, &res); break;
    case kBmp: _rg6_GetBMPDims(source, &w, &h, &d, &res, 0); break;
    case kPcx: _rg6_GetPCXDims(source, &w, &h, &d, &res); break;
    case kPng: _rg6_GetPNGDims(source, &w, &h, &d, &m, t, t + 1, t + 2, t + 3, t + 4, t + 5, &res); break;
    case kTiff: _rg6_GetTIFFDims(source, 0, &w, &h, &d, &res); break;
    case kTga: _rg6_GetTGADims(source, &w, &h, &d); break;
    case kPsd:
        if (_rg6_GetPSDDims(source, &w, &h, &d, &m, &res) && d != 0 && d != 1 && d != 8 && d != 16 && d != 24 &&
            d != 32) {
            // Reached when the query succeeds with a depth outside 0, 1, 8, 16, 24 and 32; a PSD
            // whose query fails goes on to the reader instead.
            code = kRgPsdDepthMode;
            return false;
        }
        break;
    case kWbmp: _rg6_GetWBMPDims(source, &w, &h); break;
    case kTla: _rg6_GetTLADims(source, &w, &h, &d, nullptr); break;
    case kPbm:
    case kPgm:
    case kPpm: _rg6_GetPNMDims(source, &w, &h, &m, &f, 0); break;
    default: break;
    }
    headerDepth = d;
    // Other queries use m for values of their own, so it counts as a colour type for PNG alone.
    pngColourType = format == kPng ? m : 0;
    pnmFormat = f;
    // The queries have consumed header bytes, and the format readers start from the beginning.
    _rg6_Seek(source, 0, 0);
    return true;
}

// Takes ownership of the index block and frees it even when no result block can be had. Null
// passes straight through, so the code of the failed read stays. Expects one byte per pixel, rows
// of exactly width bytes, and palette already filled.
void* CRGGenericReadBase::IndexedToRGB(void* indices)
{
    if (!indices) return nullptr;
    fmt::ResultBlock out;
    void* result = nullptr;
    if (out.Allocate(code, width, height, uint64_t(width) * 3, false, 24, 0)) {
        uint32_t c = 0;
        Convert8BitToRGBImpl(c, static_cast<const uint8_t*>(indices), out.Pixels(), width, height, width, width * 3,
                             256, palette, 0);
        result = out.Release();
    }
    plat::GlobalFreeBlock(indices);
    return result;
}

// Metafiles are played by GDI from their file; other managers cannot hand them over.
void* CRGGenericReadBase::ReadMetafile(uint32_t flags)
{
#ifdef _WIN32
    // Only DetectFormat sets path, and only for file managers, so memory and other sources end
    // here.
    if (path.empty()) {
        code = kRgBadParameter;
        return nullptr;
    }
    ThreadState* ts = GetThreadState();
    DebugTrace("Reading generic as WMF\n");
    // The file is opened by name, not through the source; size and background are the thread's
    // values from _rg6_SetDefaultMetafileInfo.
    void* p = _rg6_ReadMetafile(path.c_str(), &width, &height, ts->metafileWidth, ts->metafileHeight,
                                ts->metafileBackground, flags);
    TakeReaderCode();
    return p;
#else
    (void)flags;
    code = kRgBadParameter;
    return nullptr;
#endif
}

// The depth a packed DIB of a PNG or TIFF image keeps.
uint32_t CRGGenericReadBase::NaturalDepth() const
{
    if (format == kPng) {
        // Indexed PNG: 1 bit stays 1, 2 and 4 bits become 4, and 8 stays 8.
        if (pngColourType == 3) return headerDepth == 1 ? 1 : headerDepth <= 4 ? 4 : 8;
        // Only 8-bit RGBA keeps its alpha; 16-bit RGBA falls through to 24.
        if (pngColourType == 6 && headerDepth == 8) return 32;
        if (pngColourType == 0 && headerDepth == 1) return 1;
        // Also covers grey above one bit: an 8-bit grey PNG gives a 24-bit DIB.
        return 24;
    }
    // TIFF depths are rounded to 1, 8, 24 or 32: 4 gives 8, 16 gives 24. A depth of 0 gives 8.
    return headerDepth == 1 ? 1 : headerDepth <= 8 ? 8 : headerDepth == 32 ? 32 : 24;
}

// Gives rows of width * 3 bytes without padding, and is also the first step of the RGBA and
// one-bit conversions. The code is taken right after each reader returns, before a conversion can
// add its own.
void* CRGGenericReadBase::ReadRGB24(void* source)
{
    void* p = nullptr;
    switch (format) {
    case kJpeg:
        DebugTrace("Reading generic as JPG\n");
        p = _rg6_ReadJPG(source, &width, &height, 24, orientation ? 64 : 0);
        TakeReaderCode();
        return p;
    case kBmp:
        DebugTrace("Reading generic as BMP\n");
        p = _rg6_ReadBMP(source, &width, &height, 24, nullptr, 0);
        TakeReaderCode();
        return p;
    case kGif:
        DebugTrace("Reading generic as GIF\n");
        // GIF comes as one index per pixel plus its palette, so it needs the expansion step.
        p = _rg6_ReadGIF(source, &width, &height, nullptr, palette, 0);
        TakeReaderCode();
        return IndexedToRGB(p);
    case kPng:
        DebugTrace("Reading generic as PNG\n");
        p = _rg6_ReadPNG(source, &width, &height, 24, nullptr, 0);
        TakeReaderCode();
        return p;
    case kTiff:
        DebugTrace("Reading generic as TIFF\n");
        p = _rg6_ReadTIFF(source, &width, &height, 24, nullptr, 0, 0);
        TakeReaderCode();
        return p;
    case kWmf:
    case kEmf: return ReadMetafile(1);
    case kPsd:
        DebugTrace("Reading generic as PSD\n");
        p = _rg6_ReadPSD(source, &width, &height, 24, nullptr, 0);
        TakeReaderCode();
        return p;
    case kTla:
        DebugTrace("Reading generic as TLAU\n");
        p = _rg6_ReadTLA(source, &width, &height, nullptr, 3, nullptr, 0);
        TakeReaderCode();
        return p;
    case kPcx:
        DebugTrace("Reading generic as PCX\n");
        p = _rg6_ReadPCX(source, &width, &height, 24, nullptr, 0);
        TakeReaderCode();
        return p;
    case kTga:
        DebugTrace("Reading generic as TGA\n");
        p = _rg6_ReadTGA(source, &width, &height, 24, nullptr, 0);
        TakeReaderCode();
        return p;
    case kWbmp:
        DebugTrace("Reading generic as WBMP\n");
        // Asked for at 8 bits, so that the pixels come as one byte each and can share the GIF path
        // through IndexedToRGB.
        p = _rg6_ReadWBMP(source, &width, &height, palette, 8, 0);
        TakeReaderCode();
        return IndexedToRGB(p);
    case kPbm: {
        DebugTrace("Reading generic as PBM\n");
        p = _rg6_ReadPNM(source, &width, &height, 1, 0);
        TakeReaderCode();
        if (!p) return nullptr;
        // A set PBM bit is black: entry 1 must be black for the picture to show as it is.
        const RGBQuad bw[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
        fmt::ResultBlock out;
        void* result = nullptr;
        if (out.Allocate(code, width, height, uint64_t(width) * 3, false, 24, 0)) {
            uint32_t c = 0;
            // The source rows are packed bits: a width of 10 takes 2 bytes in and 30 bytes out.
            PalettedToRGBImpl(c, static_cast<const uint8_t*>(p), width, height, (width + 7) / 8, bw, out.Pixels(),
                              width * 3);
            result = out.Release();
        }
        plat::GlobalFreeBlock(p);
        return result;
    }
    case kPgm:
        DebugTrace("Reading generic as PGM\n");
        p = _rg6_ReadPNM(source, &width, &height, 8, 0);
        TakeReaderCode();
        // A grey ramp makes sample v come out as (v, v, v), so PGM needs no conversion of its own.
        for (uint32_t i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
        return IndexedToRGB(p);
    case kPpm:
        DebugTrace("Reading generic as PPM\n");
        p = _rg6_ReadPNM(source, &width, &height, 24, 0);
        TakeReaderCode();
        return p;
    case kPcd:
        DebugTrace("Reading generic as PCD\n");
        p = _rg6_ReadPCD(source, &width, &height, 3, 0);
        TakeReaderCode();
        return p;
    // Only kTlaPassword and kUnknown lack a case above, and DetectFormat has already refused both.
    default: code = kRgBadParameter; return nullptr;
    }
}

// Takes one of three routes: a 32-bit read by the format's own reader, GIF indices with the
// transparent index made alpha 0, or a 24-bit read with alpha 255 added.
void* CRGGenericReadBase::ReadRGBA32(void* source)
{
    void* p = nullptr;
    switch (format) {
    case kBmp:
        DebugTrace("Reading generic as BMP32\n");
        p = _rg6_ReadBMP(source, &width, &height, 32, nullptr, 0);
        break;
    case kPng:
        DebugTrace("Reading generic as PNG32\n");
        p = _rg6_ReadPNG(source, &width, &height, 32, nullptr, 0);
        break;
    case kTiff:
        DebugTrace("Reading generic as TIFF32\n");
        p = _rg6_ReadTIFF(source, &width, &height, 32, nullptr, 0, 0);
        break;
    case kTga:
        DebugTrace("Reading generic as TGA32\n");
        p = _rg6_ReadTGA(source, &width, &height, 32, nullptr, 0);
        break;
    case kTla:
        DebugTrace("Reading generic as TLAU32\n");
        p = _rg6_ReadTLA(source, &width, &height, nullptr, 4, nullptr, 0);
        break;
    default: break;
    }
    // Must list the same formats as the switch above. One missing here would fall through to the
    // 24-bit path, losing the block in p and reading the source a second time.
    if (format == kBmp || format == kPng || format == kTiff || format == kTga || format == kTla) {
        TakeReaderCode();
        return p;
    }
    if (format == kGif) {
        DebugTrace("Reading generic as GIF->32\n");
        // No byte index can equal this value, so if the reader leaves it unchanged every pixel is
        // opaque.
        uint32_t transparent = 0xFFFFFFFFu;
        void* p = _rg6_ReadGIF(source, &width, &height, &transparent, palette, 0);
        TakeReaderCode();
        if (!p) return nullptr;
        fmt::ResultBlock out;
        void* result = nullptr;
        if (out.Allocate(code, width, height, uint64_t(width) * 4, false, 32, 0)) {
            const auto* s = static_cast<const uint8_t*>(p);
            uint8_t* d = out.Pixels();
            // The count is taken in 64 bits, since width * height can exceed 32.
            for (uint64_t i = 0, n = uint64_t(width) * height; i < n; ++i, d += 4) {
                const RGBQuad& e = palette[s[i]];
                d[0] = e.red;
                d[1] = e.green;
                d[2] = e.blue;
                // With transparent index 5, a pixel of 5 gets alpha 0 but keeps the colour of
                // palette entry 5.
                d[3] = s[i] == transparent ? 0 : 255;
            }
            result = out.Release();
        }
        plat::GlobalFreeBlock(p);
        return result;
    }
    // Nothing has been read from the source for these formats yet, so it is still at the start.
    void* rgb = ReadRGB24(source);
    if (!rgb) return nullptr;
    fmt::ResultBlock out;
    void* result = nullptr;
    uint32_t c = 0;
    if (out.Allocate(c, width, height, uint64_t(width) * 4, false, 32, 0)) {
        RGBToRGBAImpl(c, static_cast<const uint8_t*>(rgb), width, height, width * 3, width * 4, 255, out.Pixels());
        result = out.Release();
    } else {
        code = kRgOutOfMemory;
    }
    plat::GlobalFreeBlock(rgb);
    return result;
}

// Packed one-bit rows. BMP, PCX and TIFF with a header depth of 1, indexed PNG of depth 1 and
// bitmap PNM are read directly. Everything else is thresholded, including one-bit grey PNG and
// WBMP, whose header depth is never filled.
void* CRGGenericReadBase::Read1Bit(void* source)
{
    // Images of one bit per pixel are read as they are; the others are thresholded.
    void* p = nullptr;
    if (format == kBmp && headerDepth == 1) {
        DebugTrace("Reading generic as BMP1\n");
        p = _rg6_ReadBMP(source, &width, &height, 1, palette, 0);
    } else if (format == kPcx && headerDepth == 1) {
        DebugTrace("Reading generic as PCX1\n");
        p = _rg6_ReadPCX(source, &width, &height, 1, palette, 0);
    } else if (format == kPng && headerDepth == 1 && pngColourType == 3) {
        DebugTrace("Reading generic as PNG1\n");
        p = _rg6_ReadPNG(source, &width, &height, 1, palette, 0);
    } else if (format == kTiff && headerDepth == 1) {
        DebugTrace("Reading generic as TIFF1\n");
        p = _rg6_ReadTIFF(source, &width, &height, 1, reinterpret_cast<RGPaletteEntry*>(palette), 0, 0);
    } else if (format == kPbm && (pnmFormat == 0x5031 || pnmFormat == 0x5034)) {
        // The two accepted values are the characters "P1" and "P4", first character in the high
        // byte: the text and binary forms of PBM.
        DebugTrace("Reading generic as PBM\n");
        p = _rg6_ReadPNM(source, &width, &height, 1, 0);
    } else {
        // Returns before TakeReaderCode because the threshold path sets code itself, and the
        // thread's last error would overwrite it.
        return ReadAs1BitByThreshold(source);
    }
    TakeReaderCode();
    return p;
}

// Grey by the colour subsystem's weights, then its threshold mode 4.
void* CRGGenericReadBase::ReadAs1BitByThreshold(void* source)
{
    // Reads in colour first and reduces in memory; rgb is released at the end on success and
    // failure alike.
    void* rgb = ReadRGB24(source);
    if (!rgb) return nullptr;
    const uint64_t pixels = uint64_t(width) * height;
    std::vector<uint8_t> grey;
    fmt::ResultBlock out;
    void* result = nullptr;
    // Whole bytes per row without padding to 4: a width of 10 gives 2.
    const uint64_t stride = (uint64_t(width) + 7) / 8;
    // Catching the exception here lets the function record a code and still reach the release of
    // rgb.
    try {
        grey.resize(size_t(pixels));
    } catch (const std::bad_alloc&) {
        code = kRgOutOfMemory;
    }
    // Runs only if neither the read nor the resize left a code.
    if (!code && out.Allocate(code, width, height, stride, false, 1, 0)) {
        GreyUtil<uint8_t> util;
        uint32_t c = 0;
        uint8_t reported = 0;
        // Grey conversion has to succeed before the threshold is tried; both work on rows of width
        // pixels without padding.
        if (util.ImageToGrayScaleSingle(static_cast<const uint8_t*>(rgb), width, height, 3, width * 3, grey.data(),
                                        width, 0) &&
            GrayscaleTo1BitImpl(c, grey.data(), out.Pixels(), width, height, width, uint32_t(stride), 4, 0, 0, 0,
                                reported)) {
            result = out.Release();
        } else {
            // The grey step's code comes first; c holds one only if the threshold step ran and
            // failed.
            code = util.code ? util.code : c;
            // The block has not been handed out, so it must be freed here.
            out.Free();
        }
    } else if (!code) {
        code = kRgOutOfMemory;
    }
    plat::GlobalFreeBlock(rgb);
    return result;
}

// Every format reader is called with flag 2 set, which asks for a packed DIB. PNG and TIFF keep a
// depth near the file's own, while most others are requested as 24-bit. The code is taken once,
// after the switch.
void* CRGGenericReadBase::ReadPackedDIB(void* source)
{
    void* p = nullptr;
    switch (format) {
    case kJpeg:
        DebugTrace("Reading generic as JPG\n");
        // 66 is the orientation flag 64 plus the DIB flag 2.
        p = _rg6_ReadJPG(source, &width, &height, 24, orientation ? 66 : 2);
        break;
    case kBmp:
        DebugTrace("Reading generic as BMP\n");
        p = _rg6_ReadBMP(source, &width, &height, 24, nullptr, 2);
        break;
    case kGif:
        DebugTrace("Reading generic as GIF\n");
        // No palette is requested, since a packed DIB carries its own colour table.
        p = _rg6_ReadGIF(source, &width, &height, nullptr, nullptr, 2);
        break;
    case kPng:
        DebugTrace("Reading generic as PNG\n");
        p = _rg6_ReadPNG(source, &width, &height, int32_t(NaturalDepth()), nullptr, 2);
        break;
    case kTiff:
        DebugTrace("Reading generic as TIFF\n");
        p = _rg6_ReadTIFF(source, &width, &height, NaturalDepth(), nullptr, 0, 2);
        break;
    case kWmf:
    case kEmf:
        p = ReadMetafile(3);
        // Leaves early so that the code ReadMetafile set, for instance for a source without a
        // path, is not replaced by the thread's last error below.
        if (!p) return nullptr;
        break;
    case kPsd:
        DebugTrace("Reading generic as PSD\n");
        p = _rg6_ReadPSD(source, &width, &height, 24, nullptr, 2);
        break;
    case kTla:
        DebugTrace("Reading generic as TLA\n");
        p = _rg6_ReadTLA(source, &width, &height, "", 3, nullptr, 2);
        break;
    case kPcx:
        DebugTrace("Reading generic as PCX\n");
        p = _rg6_ReadPCX(source, &width, &height, 24, nullptr, 2);
        break;
    case kTga:
        DebugTrace("Reading generic as TGA\n");
        p = _rg6_ReadTGA(source, &width, &height, 24, nullptr, 2);
        break;
    case kWbmp:
        DebugTrace("Reading generic as WBMP\n");
        p = _rg6_ReadWBMP(source, &width, &height, nullptr, 1, 2);
        break;
    case kPbm:
    case kPgm:
    case kPpm:
        DebugTrace(format == kPbm ? "Reading generic as PBM\n" : format == kPgm ? "Reading generic as PGM\n"
                                                                                : "Reading generic as PPM\n");
        // Bitmap, grey and colour PNM are asked for at 1, 8 and 24 bits.
        p = _rg6_ReadPNM(source, &width, &height, format == kPbm ? 1 : format == kPgm ? 8 : 24, 2);
        break;
    case kPcd:
        DebugTrace("Reading generic as PCD\n");
        p = _rg6_ReadPCD(source, &width, &height, 3, 2);
        break;
    default: code = kRgBadParameter; return nullptr;
    }
    TakeReaderCode();
    // The size comes from the DIB header itself, whatever the reader reported. A negative biHeight
    // marks a top-down DIB, so -480 gives a height of 480.
    if (p) {
        DibHeader h;
        std::memcpy(&h, p, sizeof h);
        width = uint32_t(h.biWidth);
        height = uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    }
    return p;
}

}  // namespace

// An unrecognised form is read as 24-bit RGB. Width and height are written even when the read
// fails, so both pointers must be valid. The thread's read-alloc callbacks come back when r is
// destroyed on return.
void* GenericReadImpl(uint32_t& code, void* source, uint32_t* width, uint32_t* height, uint32_t form, uint32_t flags)
{
    CRGGenericReadBase r;
    // Bit 0 of flags switches JPEG orientation off; no other bit is used here.
    r.orientation = (flags & 1) ? 0 : 1;
    void* result = nullptr;
    if (r.DetectFormat(source)) {
        switch (form) {
        case kFormRGBA: result = r.ReadRGBA32(source); break;
        case kFormDib: result = r.ReadPackedDIB(source); break;
        case kFormOneBit: result = r.Read1Bit(source); break;
        default: result = r.ReadRGB24(source); break;
        }
    }
    // Assigned unconditionally, so a successful read also clears whatever the caller had in code.
    code = r.code;
    *width = r.width;
    *height = r.height;
    return result;
}

}  // namespace Rastergem

using namespace Rastergem;

// Checks all three pointers up front, because GenericReadImpl writes through width and height
// without testing them. Only the low 8 bits of flags are passed on: 0x101 acts as 1.
RG_EXPORT void* RG_CALL _rg6_ReadImage(RGManager source, uint32_t* width, uint32_t* height, uint32_t form,
                                       uint32_t flags)
{
    return RunExport<void*>("rg6_ReadImage", [&](Frame& f) -> void* {
        if (!f.Require(source) || !f.Require(width) || !f.Require(height)) return nullptr;
        if (!LookupManager(f.code, source)) return nullptr;
        return GenericReadImpl(f.code, source, width, height, form, flags & 0xFF);
    });
}

// Stored in the calling thread's state, so the values apply to later metafile reads on that thread
// and must be set before them.
RG_EXPORT RGBOOL RG_CALL _rg6_SetDefaultMetafileInfo(uint32_t background, uint32_t width, uint32_t height)
{
    return RunExportBool("rg6_SetDefaultMetafileInfo", [&](Frame& f) {
        f.state.metafileBackground = background;
        f.state.metafileWidth = width;
        f.state.metafileHeight = height;
    });
}
