// Windows metafiles through GDI: EMF, WMF and placeable WMF played into a
// memory bitmap (RGB rows or a packed DIB), and RGB images recorded into an
// enhanced metafile and stored as EMF, WMF or placeable WMF.
#include <windows.h>

#include <cstring>
#include <vector>

#include "core/dib.h"
#include "core/frame.h"
#include "core/gdi/gdi.h"
#include "formats/common/format_io.h"
#include "rastergem_formats.h"

using namespace Rastergem;
using fmt::Le16;
using fmt::Le32;

namespace {

// A placeable WMF puts this 22-byte header in front of the plain metafile bits. Reading uses the
// signature to recognise it and to skip it, and writing in mode 2 builds the same layout.
constexpr uint32_t kPlaceableSignature = 0x9AC6CDD7u;
constexpr uint32_t kPlaceableSize = 22;

// Per read call: the first 22 bytes of a file read by hand, laid out as the placeable header.
struct MetafileReadState {
    uint32_t code = 0;
    // All zeros means "not placeable", because the signature test then fails. PlayEnhMetafile
    // relies on this when the source is an EMF, a plain WMF or a bare handle.
    uint8_t header[kPlaceableSize] = {};
    bool placeable() const { return Le32(header) == kPlaceableSignature; }
    // Frame edges are signed 16-bit values, so the bytes FF FF read as -1. The units-per-inch word
    // at offset 14 is unsigned and is read with Le16 directly.
    int32_t Field(int offset) const { return int16_t(Le16(header + offset)); }
};

// The screen's device context for the length of a call.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC()
    {
        // A DC from GetDC has to be given back with ReleaseDC, not DeleteDC.
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    // A copy would release the same DC twice.
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// Flag 1 takes sx and sy as the pixel size, flag 4 applies them as percentages, and flag 2 returns
// a packed DIB instead of RGB rows. The metafile stays the caller's to delete. On failure the
// result is null and width and height are left untouched.
void* PlayEnhMetafile(uint32_t& code, HENHMETAFILE emf, const MetafileReadState& st, uint32_t* width,
                      uint32_t* height, uint32_t sx, uint32_t sy, COLORREF background, uint32_t flags)
{
    ENHMETAHEADER header{};
    if (!emf || !GetEnhMetaFileHeader(emf, sizeof header, &header)) return code = kRgMetafileSize, nullptr;
    ScreenDC screen;
    if (!screen.get()) return code = kRgDeviceContext, nullptr;
    int64_t w, h;
    if (flags & 1) {
        w = sx, h = sy;
    } else if (st.placeable()) {
        const int32_t upi = Le16(st.header + 14);
        // Guards the two divisions below.
        if (upi == 0) return code = kRgMetafileSize, nullptr;
        // 2540.1, not 2540: the size rounds down as it always has.
        w = int64_t((double(st.Field(10) - st.Field(6)) * 2540.0 / upi) / 2540.1 *
                    GetDeviceCaps(screen.get(), LOGPIXELSX));
        // Worked example: 1000 units at 1000 per inch give 2540 hundredths of a millimetre;
        // divided by 2540.1 and multiplied by 96 dpi that is 95.996, cut to 95 pixels.
        h = int64_t((double(st.Field(12) - st.Field(8)) * 2540.0 / upi) / 2540.1 *
                    GetDeviceCaps(screen.get(), LOGPIXELSY));
    } else {
        const int64_t mx = int64_t(header.szlMillimeters.cx) * 100, my = int64_t(header.szlMillimeters.cy) * 100;
        if (mx <= 0 || my <= 0) return code = kRgMetafileSize, nullptr;
        const int64_t dx = header.szlDevice.cx, dy = header.szlDevice.cy;
        // The frame is in hundredths of a millimetre, hence the factor 100 above. With a device
        // 1920 pixels and 508 mm wide, an edge at 5080 lands on 5080 * 1920 / 50800 = 192. Each
        // edge is truncated by itself before subtracting, so changing this to one division can
        // shift the size by a pixel.
        w = header.rclFrame.right * dx / mx - header.rclFrame.left * dx / mx;
        h = header.rclFrame.bottom * dy / my - header.rclFrame.top * dy / my;
    }
    // Scaling applies to whichever size was chosen above: 200 pixels with sx = 50 become 100. A
    // scale of 0 gives size 0, which the range check below rejects.
    if (flags & 4) {
        w = int64_t(double(w) * sx / 100.0);
        h = int64_t(double(h) * sy / 100.0);
    }
    if (!ReportProgress(code, 1, 4)) return nullptr;
    // The bitmap must exist and its RGB copy fit one block.
    if (w <= 0 || h <= 0 || w > 0x7FFF || h > 0x7FFF) return code = kRgBitmapCreation, nullptr;
    // The product is taken in 64 bits, since the largest sides allowed above give over three
    // billion bytes.
    if (uint64_t(w) * uint64_t(h) * 3 >= plat::kGlobalBlockLimit) return code = kRgOutOfMemory, nullptr;
    HDC mem = CreateCompatibleDC(screen.get());
    if (!mem) return code = kRgDeviceContext, nullptr;
    // Made from the screen DC, not from mem: a new memory DC holds a monochrome bitmap, and one
    // compatible with it would be monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(screen.get(), int(w), int(h));
    if (!bmp) {
        DeleteDC(mem);
        return code = kRgBitmapCreation, nullptr;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    void* result = nullptr;
    RECT r{0, 0, LONG(w), LONG(h)};
    HBRUSH brush = CreateSolidBrush(background);
    if (!brush) {
        code = kRgTextBrush;
    } else {
        // A metafile paints only where its records draw, so the background has to be laid down
        // before playing.
        FillRect(mem, &r, brush);
        DeleteObject(brush);
        if (ReportProgress(code, 2, 4)) {
            // GDI fits the picture's frame to r, so a width and height of other proportions
            // stretch it.
            PlayEnhMetaFile(mem, emf, &r);
            ReportProgress(code, 3, 4);
        }
    }
    // The bitmap must leave the DC before it is converted and deleted; GDI does not delete a
    // bitmap that is still selected.
    SelectObject(mem, old);
    if (!code) {
        fmt::ResultBlock out;
        if (flags & 2) {
            void* dib = HBITMAPToDIBImpl(code, bmp, nullptr);
            if (dib) {
                const uint64_t n = plat::GlobalBlockSize(dib);
                // The DIB is stored as a single row of n bytes at 8 bits, header and pixels
                // together, so the block is copied as it stands. The temporary DIB is freed
                // whether or not this allocation succeeds.
                if (out.Allocate(code, uint32_t(n), 1, n, false, 8, 0)) {
                    std::memcpy(out.Pixels(), dib, size_t(n));
                    result = out.Release();
                }
                plat::GlobalFreeBlock(dib);
            }
        } else if (out.Allocate(code, uint32_t(w), uint32_t(h), uint64_t(w) * 3, false, 24, 0)) {
            if (HBITMAPToRGBImpl(code, bmp, screen.get(), nullptr, out.Pixels())) result = out.Release();
            else out.Free();
        }
    }
    DeleteObject(bmp);
    DeleteDC(mem);
    if (result) {
        *width = uint32_t(w);
        *height = uint32_t(h);
    }
    return result;
}

HENHMETAFILE FromWindowsBits(uint32_t& code, const uint8_t* bits, uint32_t size, int32_t xExt, int32_t yExt)
{
    ScreenDC screen;
    METAFILEPICT picture{MM_ANISOTROPIC, xExt, yExt, nullptr};
    HENHMETAFILE emf = SetWinMetaFileBits(size, bits, screen.get(), &picture);
    if (!emf) code = kRgSetWinMetaFileBits;
    return emf;
}

// A metafile file as an enhanced metafile: GDI's loaders first, then by hand.
HENHMETAFILE OpenMetafileFile(uint32_t& code, const char* path, MetafileReadState& st, uint32_t sx, uint32_t sy)
{
    // An EMF leaves st.header zeroed, so its size later comes from its own header.
    if (HENHMETAFILE emf = GetEnhMetaFileA(path)) return emf;
    // GetMetaFile takes plain WMF files but not those with a placeable header, which therefore
    // reach the manual path below.
    if (HMETAFILE wmf = GetMetaFileA(path)) {
        const UINT n = GetMetaFileBitsEx(wmf, 0, nullptr);
        std::vector<uint8_t> bits;
        HENHMETAFILE emf = nullptr;
        if (n == 0) {
            code = kRgMetafileSize;
        } else {
            bits.resize(n);
            // Any failure here, including one from FromWindowsBits, ends up as kRgMetafileSize.
            if (GetMetaFileBitsEx(wmf, n, bits.data()) != n) code = kRgMetafileSize;
            else if (!(emf = FromWindowsBits(code, bits.data(), n, 0, 0))) code = kRgMetafileSize;
        }
        // The enhanced metafile was built from the copied bits, so the WMF handle can go in every
        // case.
        DeleteMetaFile(wmf);
        return emf;
    }
    CRGIO_File file;
    if (!file.OpenSource(path)) return code = kRgCannotOpen, nullptr;
    uint32_t size = 0;
    if (!file.GetSize(size) || size == 0) return code = kRgMetafileSize, nullptr;
    // Metafiles are pictures: a file beyond this is no metafile to play.
    if (size > (256u << 20)) return code = kRgMetafileSize, nullptr;
    // The zeroed tail lets the 22-byte header copy below stay in bounds even when the file is
    // shorter than that.
    std::vector<uint8_t> data(size_t(size) + 1024, 0);
    if (!file.ReadExact(data.data(), size)) return code = kRgReadFailure, nullptr;
    std::memcpy(st.header, data.data(), kPlaceableSize);
    uint32_t skip = 0;
    int32_t xExt = int32_t(sx), yExt = int32_t(sy);
    if (st.placeable() && size > kPlaceableSize) {
        const int32_t upi = Le16(st.header + 14);
        if (upi == 0) return code = kRgSetWinMetaFileBits, nullptr;
        // Extents are in hundredths of a millimetre: 1000 units at 1000 per inch give 2540, one
        // inch. The widest 16-bit span, 65535, times 2540 still fits in 32 bits.
        xExt = (st.Field(10) - st.Field(6)) * 2540 / upi;
        yExt = (st.Field(12) - st.Field(8)) * 2540 / upi;
        skip = kPlaceableSize;
    } else {
        // Clears the copied bytes so that PlayEnhMetafile does not take its size from them.
        std::memset(st.header, 0, kPlaceableSize);
    }
    ScreenDC screen;
    METAFILEPICT picture{MM_ANISOTROPIC, xExt, yExt, nullptr};
    // SetWinMetaFileBits expects the plain metafile header first, so the placeable one is skipped.
    HENHMETAFILE emf = SetWinMetaFileBits(size - skip, data.data() + skip, screen.get(), &picture);
    if (!emf) {
        DebugTrace("SetWinMetaFileBits failed GetLastError = %d\n", int(GetLastError()));
        code = kRgSetWinMetaFileBits;
    }
    return emf;
}

// Mode 1 stores an EMF, mode 2 a placeable WMF and mode 0 a plain WMF. The image is first recorded
// into an enhanced metafile in all three, and WMF bits are converted from that. Returns 0 on
// failure.
uint32_t WriteMetafile(uint32_t& code, CRGIO& dest, const uint8_t* rgb, uint32_t width, uint32_t height,
                       uint32_t rowStride, uint32_t mode, uint32_t flags)
{
    void* dib = RGBToDIBImpl(code, rgb, width, height, rowStride, nullptr, ((flags & 8) ? 1 : 0) | ((flags & 4) ? 2 : 0));
    if (!dib) return 0;
    uint32_t ignored = 0;
    const auto* info = static_cast<const BITMAPINFO*>(dib);
    const uint8_t* bits = DIBPixelStartImpl(ignored, dib);
    ScreenDC screen;
    HENHMETAFILE emf = nullptr;
    if (!screen.get()) {
        code = kRgDeviceContext;
    } else {
        HDC s = screen.get();
        const int hres = GetDeviceCaps(s, HORZRES), vres = GetDeviceCaps(s, VERTRES);
        // Pixels become hundredths of a millimetre: 192 pixels on a screen 1920 pixels and 508 mm
        // wide give 5080. PlayEnhMetafile does the reverse, so the picture comes back at 192 on
        // that screen. The 64-bit product avoids overflow.
        RECT frame{0, 0, LONG(int64_t(width) * GetDeviceCaps(s, HORZSIZE) * 100 / (hres ? hres : 1)),
                   LONG(int64_t(height) * GetDeviceCaps(s, VERTSIZE) * 100 / (vres ? vres : 1))};
        HDC dc = CreateEnhMetaFileA(s, nullptr, &frame, nullptr);
        if (!dc) {
            code = kRgEnhMetafile;
        } else {
            const int px = GetDeviceCaps(s, LOGPIXELSX), py = GetDeviceCaps(s, LOGPIXELSY);
            int lines;
            // The mapping mode comes first because extents are ignored in the default mode, and
            // isotropic mapping needs the window extent set before the viewport. Equal extents
            // keep one logical unit to one device pixel.
            SetMapMode(dc, mode == 1 ? MM_ISOTROPIC : MM_ANISOTROPIC);
            SetWindowExtEx(dc, px, py, nullptr);
            SetViewportExtEx(dc, px, py, nullptr);
            if (mode == 1)
                lines = StretchDIBits(dc, 0, 0, int(width), int(height), 0, 0, int(width), int(height), bits, info,
                                      DIB_RGB_COLORS, SRCCOPY);
            else
                lines = SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, bits, info, DIB_RGB_COLORS);
            // Closing comes before the line count is checked, so the DC is finished even when
            // drawing failed; the resulting handle is deleted at the end.
            emf = CloseEnhMetaFile(dc);
            if (lines != int(height)) code = kRgDeviceContext;
            else if (!emf) code = kRgEnhMetafile;
        }
    }
    if (!code && mode == 1) {
        const UINT n = GetEnhMetaFileBits(emf, 0, nullptr);
        std::vector<uint8_t> data;
        if (n == 0) code = kRgMetafileBits;
        else if (data.resize(n), GetEnhMetaFileBits(emf, n, data.data()) != n) code = kRgMetafileBits;
        else fmt::WriteOrFail(dest, data.data(), n, code);
    } else if (!code) {
        const UINT n = GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, screen.get());
        if (n == 0) {
            code = kRgMetafileBits;
        } else {
            if (mode == 2) {
                ENHMETAHEADER eh{};
                GetEnhMetaFileHeader(emf, sizeof eh, &eh);
                uint8_t p[kPlaceableSize] = {};
                fmt::PutLe32(p, kPlaceableSignature);
                // Edges are converted to 1000 units per inch, matching the value stored at offset
                // 14: 5080 hundredths of a millimetre become 2000.
                fmt::PutLe16(p + 6, uint32_t(int32_t(eh.rclFrame.left * 1000 / 2540)));
                fmt::PutLe16(p + 8, uint32_t(int32_t(eh.rclFrame.top * 1000 / 2540)));
                fmt::PutLe16(p + 10, uint32_t(int32_t(eh.rclFrame.right * 1000 / 2540)));
                fmt::PutLe16(p + 12, uint32_t(int32_t(eh.rclFrame.bottom * 1000 / 2540)));
                fmt::PutLe16(p + 14, 1000);
                uint32_t sum = 0;
                // The checksum is the XOR of the ten words before it, at offsets 0 to 18. For a
                // frame of 0, 0, 2000, 1000 it is 0x50C1. All other fields must be filled in by
                // now.
                for (int i = 0; i < 10; ++i) sum ^= Le16(p + 2 * i);
                fmt::PutLe16(p + 20, sum);
                fmt::WriteOrFail(dest, p, kPlaceableSize, code);
            }
            std::vector<uint8_t> data(n);
            // The header precedes the bits in the output; if writing it failed, the bits are not
            // written.
            if (!code) {
                if (GetWinMetaFileBits(emf, n, data.data(), MM_ANISOTROPIC, screen.get()) != n) code = kRgMetafileBits;
                else fmt::WriteOrFail(dest, data.data(), n, code);
            }
        }
    }
    if (emf) DeleteEnhMetaFile(emf);
    // Kept until here because info and bits point into this block while recording.
    plat::GlobalFreeBlock(dib);
    if (code) return 0;
    uint32_t size = 0;
    // The result is the size dest reports, not a count of the bytes written here.
    dest.GetSize(size);
    return size;
}

}  // namespace

// widthOrScaleX and heightOrScaleY are pixels with flag 1 and percentages with flag 4; without
// either flag they do not set the output size directly.
RG_EXPORT void* RG_CALL _rg6_ReadMetafile(const char* path, uint32_t* width, uint32_t* height,
                                          uint32_t widthOrScaleX, uint32_t heightOrScaleY, uint32_t background,
                                          uint32_t flags)
{
    return RunExport<void*>("rg6_ReadMetafile", [&](Frame& f) -> void* {
        // Cleared before the argument checks, so both outputs read 0 after any failure; hence the
        // separate null tests.
        if (width) *width = 0;
        if (height) *height = 0;
        if (!f.Require(path) || !f.Require(width) || !f.Require(height)) return nullptr;
        if (!ReportProgress(f.code, 0, 4)) return nullptr;
        // Reports a missing path as kRgCannotOpen before the loaders are tried.
        if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return f.code = kRgCannotOpen, nullptr;
        MetafileReadState st;
        HENHMETAFILE emf = OpenMetafileFile(f.code, path, st, widthOrScaleX, heightOrScaleY);
        if (!emf) return nullptr;
        void* p = PlayEnhMetafile(f.code, emf, st, width, height, widthOrScaleX, heightOrScaleY, background, flags);
        DeleteEnhMetaFile(emf);
        return p;
    });
}

// The handle is not deleted here, unlike in the path variant, which opens its own. A null handle
// is reported as kRgMetafileSize.
RG_EXPORT void* RG_CALL _rg6_ReadMetafileHandle(void* enhMetafile, uint32_t* width, uint32_t* height,
                                                uint32_t widthOrScaleX, uint32_t heightOrScaleY, uint32_t background,
                                                uint32_t flags)
{
    return RunExport<void*>("rg6_ReadMetafileHandle", [&](Frame& f) -> void* {
        if (width) *width = 0;
        if (height) *height = 0;
        if (!f.Require(width) || !f.Require(height)) return nullptr;
        // Left at its zero default, so the size comes from the handle's own header unless flag 1
        // is set.
        MetafileReadState st;
        return PlayEnhMetafile(f.code, static_cast<HENHMETAFILE>(enhMetafile), st, width, height, widthOrScaleX,
                               heightOrScaleY, background, flags);
    });
}

RG_EXPORT uint32_t RG_CALL _rg6_WriteRGBToMetafile(RGManager dest, const uint8_t* rgb, uint32_t width,
                                                   uint32_t height, uint32_t rowStride, uint32_t mode,
                                                   uint32_t flags)
{
    return RunExport<uint32_t>("rg6_WriteRGBToMetafile", [&](Frame& f) -> uint32_t {
        if (!f.Require(dest)) return 0;
        CRGIO* dst = LookupManager(f.code, dest);
        // The checks stop at the first failure, so WriteMetafile sees only modes 0 to 2.
        if (!dst || !f.Check(mode <= 2, kRgBadParameter) || !f.Require(rgb)) return 0;
        return WriteMetafile(f.code, *dst, rgb, width, height, rowStride, mode, flags);
    });
}
