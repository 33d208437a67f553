// The generic reader: file type (and for undecided types the name's
// extension) to the format's reader, the reader's call for each form and the
// conversions between forms. Formats whose reader the library does not hold
// end with code 5, as an unknown format does.
#include <cctype>
#include <cstring>
#include <string>

#include "colour/colour_ops.h"
#include "core/convert_rows.h"
#include "core/filetype.h"
#include "core/frame.h"
#include "core/platform.h"
#include "formats/common/format_io.h"
#include "formats/generic/generic_read.h"
#include "rastergem.h"

namespace Rastergem {

namespace {

enum ReaderFormat : uint32_t {
    kJpeg = 0, kBmp, kGif, kPcx, kPng, kTiff, kTga, kWmf, kEmf, kPsd, kWbmp, kTla, kTlaPassword, kPcd, kPbm, kPgm,
    kPpm, kUnknown
};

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

ReaderFormat FromExtension(const char* name)
{
    if (!name) return kUnknown;
    const char* dot = std::strrchr(name, '.');
    if (!dot) return kUnknown;
    std::string ext(dot);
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

    bool DetectFormat(void* source);
    void* ReadRGB24(void* source);
    void* ReadRGBA32(void* source);
    void* Read1Bit(void* source);
    void* ReadPackedDIB(void* source);

    uint32_t code = 0;
    uint32_t width = 0, height = 0;
    uint32_t orientation = 1;
    RGBQuad palette[256] = {};
    ReaderFormat format = kUnknown;
    uint32_t headerDepth = 0;

private:
    // The thread's last error after a format reader's call.
    void TakeReaderCode() { code = _rg6_GetLastError(); }
    void* IndexedToRGB(void* indices);
    fmt::ReadAllocSetAside callbacks_;  // put back when the reader goes
};

bool CRGGenericReadBase::DetectFormat(void* source)
{
    _rg6_Seek(source, 0, 0);
    const uint32_t type = _rg6_GuessFileType(source);
    format = FromFileType(type);
    if (format == kUnknown) {
        uint32_t ignored = 0;
        CRGIO* io = LookupManager(ignored, source, false);
        format = FromExtension(io ? io->GetName() : nullptr);
    }
    if (format == kUnknown) DebugTrace("Unknown format in generic read\n");
    if (format == kUnknown || format == kTlaPassword) {
        code = kRgBadParameter;
        return false;
    }
    _rg6_Seek(source, 0, 0);
    uint32_t w = 0, h = 0, d = 0, m = 0, f = 0;
    RGResolution res{};
    switch (format) {
    case kJpeg: _rg6_GetJPGDims(source, &w, &h, &d, &m, &f, &res); break;
    case kPcx: _rg6_GetPCXDims(source, &w, &h, &d, &res); break;
    case kTga: _rg6_GetTGADims(source, &w, &h, &d); break;
    case kWbmp: _rg6_GetWBMPDims(source, &w, &h); break;
    case kPbm:
    case kPgm:
    case kPpm: _rg6_GetPNMDims(source, &w, &h, &m, &f, 0); break;
    default: break;
    }
    headerDepth = d;
    _rg6_Seek(source, 0, 0);
    return true;
}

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

void* CRGGenericReadBase::ReadRGB24(void* source)
{
    void* p = nullptr;
    switch (format) {
    case kJpeg:
        DebugTrace("Reading generic as JPG\n");
        p = _rg6_ReadJPG(source, &width, &height, 24, orientation ? 64 : 0);
        TakeReaderCode();
        return p;
    case kGif:
        DebugTrace("Reading generic as GIF\n");
        p = _rg6_ReadGIF(source, &width, &height, nullptr, palette, 0);
        TakeReaderCode();
        return IndexedToRGB(p);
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
    default:
        // BMP, PNG, TIFF, PSD, TLA and metafiles: no reader in this build.
        code = kRgBadParameter;
        return nullptr;
    }
}

void* CRGGenericReadBase::ReadRGBA32(void* source)
{
    if (format == kTga) {
        DebugTrace("Reading generic as TGA32\n");
        void* p = _rg6_ReadTGA(source, &width, &height, 32, nullptr, 0);
        TakeReaderCode();
        return p;
    }
    if (format == kGif) {
        DebugTrace("Reading generic as GIF->32\n");
        uint32_t transparent = 0xFFFFFFFFu;
        void* p = _rg6_ReadGIF(source, &width, &height, &transparent, palette, 0);
        TakeReaderCode();
        if (!p) return nullptr;
        fmt::ResultBlock out;
        void* result = nullptr;
        if (out.Allocate(code, width, height, uint64_t(width) * 4, false, 32, 0)) {
            const auto* s = static_cast<const uint8_t*>(p);
            uint8_t* d = out.Pixels();
            for (uint64_t i = 0, n = uint64_t(width) * height; i < n; ++i, d += 4) {
                const RGBQuad& e = palette[s[i]];
                d[0] = e.red;
                d[1] = e.green;
                d[2] = e.blue;
                d[3] = s[i] == transparent ? 0 : 255;
            }
            result = out.Release();
        }
        plat::GlobalFreeBlock(p);
        return result;
    }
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

void* CRGGenericReadBase::Read1Bit(void* source)
{
    if (format == kPcx && headerDepth == 1) {
        DebugTrace("Reading generic as PCX1\n");
        void* p = _rg6_ReadPCX(source, &width, &height, 1, palette, 0);
        TakeReaderCode();
        return p;
    }
    if (format == kPbm) {
        DebugTrace("Reading generic as PBM\n");
        void* p = _rg6_ReadPNM(source, &width, &height, 1, 0);
        TakeReaderCode();
        return p;
    }
    void* rgb = ReadRGB24(source);
    if (!rgb) return nullptr;
    // Thresholded luminance: a set bit is a light pixel, as in a 1-bit image
    // whose entry 1 is white.
    fmt::ResultBlock out;
    void* result = nullptr;
    const uint64_t stride = (uint64_t(width) + 7) / 8;
    if (out.Allocate(code, width, height, stride, false, 1, 0)) {
        const auto* s = static_cast<const uint8_t*>(rgb);
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* row = out.Pixels() + stride * y;
            for (uint32_t x = 0; x < width; ++x, s += 3) {
                const uint32_t grey = (s[0] * 299u + s[1] * 587u + s[2] * 114u) / 1000u;
                if (grey >= 128) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
        result = out.Release();
    }
    plat::GlobalFreeBlock(rgb);
    return result;
}

void* CRGGenericReadBase::ReadPackedDIB(void* source)
{
    void* p = nullptr;
    switch (format) {
    case kJpeg:
        DebugTrace("Reading generic as JPG\n");
        p = _rg6_ReadJPG(source, &width, &height, 24, orientation ? 66 : 2);
        break;
    case kGif:
        DebugTrace("Reading generic as GIF\n");
        p = _rg6_ReadGIF(source, &width, &height, nullptr, nullptr, 2);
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
        p = _rg6_ReadPNM(source, &width, &height, format == kPbm ? 1 : format == kPgm ? 8 : 24, 2);
        break;
    case kPcd:
        DebugTrace("Reading generic as PCD\n");
        p = _rg6_ReadPCD(source, &width, &height, 3, 2);
        break;
    default: code = kRgBadParameter; return nullptr;
    }
    TakeReaderCode();
    if (p) {
        DibHeader h;
        std::memcpy(&h, p, sizeof h);
        width = uint32_t(h.biWidth);
        height = uint32_t(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    }
    return p;
}

}  // namespace

void* GenericReadImpl(uint32_t& code, void* source, uint32_t* width, uint32_t* height, uint32_t form, uint32_t flags)
{
    CRGGenericReadBase r;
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
    code = r.code;
    *width = r.width;
    *height = r.height;
    return result;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT void* RG_CALL _rg6_ReadImage(RGManager source, uint32_t* width, uint32_t* height, uint32_t form,
                                       uint32_t flags)
{
    return RunExport<void*>("rg6_ReadImage", [&](Frame& f) -> void* {
        if (!f.Require(source) || !f.Require(width) || !f.Require(height)) return nullptr;
        if (!LookupManager(f.code, source)) return nullptr;
        return GenericReadImpl(f.code, source, width, height, form, flags & 0xFF);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_SetDefaultMetafileInfo(uint32_t background, uint32_t width, uint32_t height)
{
    return RunExportBool("rg6_SetDefaultMetafileInfo", [&](Frame& f) {
        f.state.metafileBackground = background;
        f.state.metafileWidth = width;
        f.state.metafileHeight = height;
    });
}
