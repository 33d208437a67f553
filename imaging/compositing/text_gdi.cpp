// Text glyphs through GDI (Windows builds only) and the text exports.
#include <windows.h>

#include <cmath>
#include <cstring>

#include "compositing/text_draw.h"
#include "core/frame.h"
#include "core/gdi/gdi.h"
#include "core/gdi/gdi_util.h"
#include "core/platform.h"
#include "core/rgerrors.h"
#include "rastergem_text.h"

using namespace Rastergem;

// Rasterises text through GDI into 1-bit or grey coverage masks and exposes the C entry points
// that draw or measure with them. Each drawing or measuring export runs inside TextExport, which
// makes a renderer and passes it to a portable drawer or to LineSize; the drawer calls back
// through the TextRenderer interface for the glyphs. The plain exports first turn a face name and
// height into a font description, while the "2" forms take a ready LOGFONTA and otherwise share
// the same path. The transparency export only stores a clamped value in the state for later
// drawing.
static_assert(sizeof(LOGFONTA) == sizeof(TextFont), "a font description is a LOGFONTA");

namespace {

// DrawTextEx writes into the caller's string under DT_MODIFYSTRING: never let it.
constexpr uint32_t kDtModifyString = 0x10000;

// Stores the code and answers false, so a caller can write "return Fail(...)" and never return
// false without having set a code.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// Shared by measuring and drawing, so both lay the text out the same way. The character set comes
// from flags, not format: kTextWide selects the 16-bit call, and length must then count 16-bit
// units, as TextLength does under the same flag.
int DrawTextOf(HDC dc, const void* text, uint64_t length, RECT* rc, uint32_t format, uint32_t flags)
{
    format &= ~kDtModifyString;
    if (flags & kTextWide)
        return DrawTextExW(dc, const_cast<WCHAR*>(static_cast<const WCHAR*>(text)), int(length), rc, format, nullptr);
    return DrawTextExA(dc, const_cast<char*>(static_cast<const char*>(text)), int(length), rc, format, nullptr);
}

// A font from a description, deleted at the end.
struct ScopedFont {
    HFONT font;
    // The cast relies on TextFont having the LOGFONTA layout. Creation can fail and leave font
    // null, so each user tests it before selecting it.
    explicit ScopedFont(const TextFont& f) : font(CreateFontIndirectA(reinterpret_cast<const LOGFONTA*>(&f))) {}
    ~ScopedFont()
    {
        if (font) DeleteObject(font);
    }
    // A copy would own the same handle and delete it a second time.
    ScopedFont(const ScopedFont&) = delete;
    ScopedFont& operator=(const ScopedFont&) = delete;
};

// Black fill, white text, transparent background: the text's coverage in the bitmap.
bool DrawWhiteOnBlack(uint32_t& code, HDC dc, const void* text, uint64_t length, uint32_t width, uint32_t height,
                      uint32_t textWidth, uint32_t margin, uint32_t format, uint32_t flags)
{
    // Expects a bitmap of width x height already selected into dc, along with the font. The fill
    // is needed because only glyph pixels are painted afterwards; whatever else the bitmap held
    // would otherwise count as coverage.
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    if (!black) return Fail(code, kRgTextBrush);
    RECT all{0, 0, LONG(width), LONG(height)};
    FillRect(dc, &all, black);
    // FillRect takes the brush as an argument and never leaves it selected, so it can be deleted
    // straight away.
    DeleteObject(black);
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    // The layout rectangle is inset by the margin on both sides, leaving room for glyphs that
    // overhang their box when clipping is off. With textWidth 100 and margin 4 the bitmap is 108
    // wide and the text is laid out from 4 to 104.
    RECT rc{LONG(margin), 0, LONG(margin + textWidth), LONG(height)};
    DrawTextOf(dc, text, length, &rc, format, flags);
    // GDI batches drawing calls. RenderGrey reads the section's memory directly, so the batch must
    // be finished before this returns.
    GdiFlush();
    return true;
}

// Holds no state between calls: each method builds its own device context and font and releases
// them on return. Locals are destroyed in reverse order, so a selection declared after its font or
// bitmap ends before that object is deleted; keep the declarations in this order.
class GdiTextRenderer final : public TextRenderer {
public:
    bool Measure(uint32_t& code, const void* text, const TextFont& font, const TextRect& in, TextRect& out,
                 int32_t* blank, uint32_t format, uint32_t flags, bool& measured) override
    {
        code = 0;
        measured = false;
        const uint64_t length = TextLength(text, flags);
        // Empty text is a success with measured false, and out and blank are left untouched.
        // Callers must look at measured before reading them.
        if (length == 0) return true;
        // DrawTextEx takes the character count as a signed int, so a longer text cannot be passed
        // on.
        if (length > 0x7FFFFFFF) return Fail(code, kRgBadParameter);
        ScopedDC dc(ScopedDC::MemoryForScreen());
        if (!dc.get()) return Fail(code, kRgDeviceContext);
        ScopedFont f(font);
        if (!f.font) return Fail(code, kRgFont);
        SelectedObject sel(dc.get(), f.font);
        if (!sel.ok()) return Fail(code, kRgSelectObject);
        // DT_CALCRECT makes DrawTextEx overwrite the rectangle with the measured box, so it works
        // on a copy and the caller's in stays as it was. The width going in still matters, because
        // word breaking wraps against it.
        RECT rc{in.left, in.top, in.right, in.bottom};
        DrawTextOf(dc.get(), text, length, &rc, format | kDtCalcRect, flags);
        out = TextRect{int32_t(rc.left), int32_t(rc.top), int32_t(rc.right), int32_t(rc.bottom)};
        if (blank) {
            RECT b{0, 0, 0, 0};
            // A writable array, since DrawTextExA takes a non-const string. The narrow call serves
            // wide texts too: the space is the same character in both, and the font is still
            // selected.
            char space[2] = " ";
            DrawTextExA(dc.get(), space, 1, &b, DT_CALCRECT, nullptr);
            *blank = int32_t(b.right - b.left);
        }
        measured = true;
        return true;
    }

    bool Render1Bit(uint32_t& code, const void* text, const TextFont& font, uint32_t textWidth, uint32_t textHeight,
                    uint32_t margin, uint32_t format, uint32_t flags, bool clip, TextMask& mask) override
    {
        code = 0;
        // Clears the result first, so a failure before the copy leaves an empty mask rather than
        // an earlier text's pixels.
        mask = TextMask{};
        OperationScope nested;
        const uint64_t length = TextLength(text, flags);
        const uint32_t width = textWidth + 2 * margin, height = textHeight;
        ScopedDC dc(ScopedDC::MemoryForScreen());
        if (!dc.get()) return Fail(code, kRgDeviceContext);
        ScopedFont f(font);
        if (!f.font) return Fail(code, kRgFont);
        SelectedObject selFont(dc.get(), f.font);
        if (!selFont.ok()) return Fail(code, kRgSelectObject);
        // With DT_CALCRECT still set, DrawTextEx would only measure and paint nothing.
        format &= ~kDtCalcRect;
        if (!clip) format |= kDtNoClip;
        // One plane of one bit makes a monochrome bitmap, so the white text and black ground come
        // out as the two bit values without any grey levels.
        HBITMAP bitmap = CreateBitmap(int(width), int(height), 1, 1, nullptr);
        if (!bitmap) return Fail(code, kRgBitmapCreation);
        ScopedObject ownBitmap(bitmap);
        {
            // This block limits how long the bitmap stays selected: GDI does not allow a bitmap's
            // bits to be fetched with GetDIBits while it is selected into a device context, so the
            // selection ends before the conversion below.
            SelectedObject selBitmap(dc.get(), bitmap);
            if (!selBitmap.ok()) return Fail(code, kRgSelectObject);
            if (!DrawWhiteOnBlack(code, dc.get(), text, length, width, height, textWidth, margin, format, flags))
                return false;
        }
        void* dib = HBITMAPToDIBImpl(code, bitmap, nullptr);
        // Keeps the converter's own code when it set one and otherwise supplies a general one, so
        // a failure is never reported with code 0.
        if (!dib) return Fail(code, code ? code : kRgOperationFailed);
        const auto* block = static_cast<const uint8_t*>(dib);
        BITMAPINFOHEADER h;
        std::memcpy(&h, block, sizeof h);
        // The copy below assumes one bit a pixel and exactly the requested size, so anything else
        // is refused. The height is compared without its sign, because a negative biHeight marks a
        // DIB stored top-down.
        bool ok = h.biBitCount == 1 && uint32_t(h.biWidth) == width && uint32_t(std::abs(h.biHeight)) == height;
        if (ok) {
            const auto* table = reinterpret_cast<const RGBQUAD*>(block + 40);
            // A 1 bit is text: white is the brighter table entry.
            const bool invert = table[1].rgbGreen < table[0].rgbGreen;
            // The bits follow the 40-byte header and the two 4-byte palette entries of a 1-bit
            // DIB.
            const uint8_t* bits = block + 40 + 8;
            // DIB rows are padded to 32 bits and mask rows only to whole bytes. A width of 33
            // gives a DIB stride of 8 bytes but 5 bytes a mask row, so rows are copied one at a
            // time.
            const uint64_t dibStride = (uint64_t(width) + 31) / 32 * 4, rowBytes = (uint64_t(width) + 7) / 8;
            const bool storedBottomUp = h.biHeight > 0;
            // The DIB block is a raw allocation with no owning object, so an allocation failure
            // has to free it here before returning.
            try {
                mask.data.assign(size_t(rowBytes * height), 0);
            } catch (...) {
                plat::GlobalFreeBlock(dib);
                return Fail(code, kRgOutOfMemory);
            }
            mask.width = width;
            mask.height = height;
            for (uint32_t r = 0; r < height; ++r) {
                // Mask row r from the bitmap row shown at r, or at height - 1 - r for bottom-up masks.
                const uint32_t shown = (flags & kTextBottomUp) ? height - 1 - r : r;
                // Second of two independent flips: the first follows the mask order asked for,
                // this one the DIB's own storage. For height 10 and mask row 0, a bottom-up mask
                // wants shown row 9, which a bottom-up DIB stores as row 0, so the flips cancel; a
                // top-down mask would read stored row 9.
                const uint32_t stored = storedBottomUp ? height - 1 - shown : shown;
                const uint8_t* src = bits + uint64_t(stored) * dibStride;
                uint8_t* dst = mask.data.data() + uint64_t(r) * rowBytes;
                for (uint64_t i = 0; i < rowBytes; ++i) dst[i] = invert ? uint8_t(~src[i]) : src[i];
            }
        }
        // Reached on both outcomes of the format check, so a refused DIB is freed as well.
        plat::GlobalFreeBlock(dib);
        return ok || Fail(code, kRgOperationFailed);
    }

    // Draws into a 32-bit section instead of a monochrome bitmap, so that smoothed glyph edges
    // survive as intermediate values. There is no clip choice here: DT_NOCLIP is always added.
    bool RenderGrey(uint32_t& code, const void* text, const TextFont& font, uint32_t textWidth, uint32_t textHeight,
                    uint32_t margin, uint32_t format, uint32_t flags, TextMask& mask) override
    {
        code = 0;
        mask = TextMask{};
        OperationScope nested;
        const uint64_t length = TextLength(text, flags);
        const uint32_t width = textWidth + 2 * margin, height = textHeight;
        HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        if (!display) return Fail(code, kRgDeviceContext);
        // Releases the display context on every return path. It comes from CreateDCA, so it is
        // paired with DeleteDC and not ReleaseDC. Being declared before the memory context, it
        // outlives it.
        struct DisplayDC {
            HDC dc;
            ~DisplayDC() { DeleteDC(dc); }
        } ownDisplay{display};
        ScopedDC dc(ScopedDC::Compatible(display));
        if (!dc.get()) return Fail(code, kRgDeviceContext);
        ScopedFont f(font);
        if (!f.font) return Fail(code, kRgFont);
        SelectedObject selFont(dc.get(), f.font);
        if (!selFont.ok()) return Fail(code, kRgSelectObject);
        format = (format & ~kDtCalcRect) | kDtNoClip;
        BITMAPINFO bi{};
        // The positive height makes the section bottom-up, which the row mapping below depends on.
        // At 32 bits a pixel each row is exactly width * 4 bytes, with no padding to skip.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(width), LONG(height), 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(display, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        // Both the handle and the pixel pointer are needed. A handle without a pointer is deleted
        // by hand, because no owner has taken it yet.
        if (!section || !bits) {
            if (section) DeleteObject(section);
            return Fail(code, kRgDibSectionBits);
        }
        ScopedObject ownSection(section);
        SelectedObject selSection(dc.get(), section);
        if (!selSection.ok()) return Fail(code, kRgSelectObject);
        if (!DrawWhiteOnBlack(code, dc.get(), text, length, width, height, textWidth, margin, format, flags))
            return false;
        try {
            mask.data.assign(size_t(uint64_t(width) * height), 0);
        } catch (...) {
            return Fail(code, kRgOutOfMemory);
        }
        mask.width = width;
        mask.height = height;
        // Unlike the 1-bit path, the pixels are read in place while the section is still selected.
        // The memory belongs to the section, so px is valid only until ownSection goes out of
        // scope.
        const auto* px = static_cast<const uint8_t*>(bits);
        for (uint32_t r = 0; r < height; ++r) {
            // The section is bottom-up; a bottom-up mask keeps its order.
            const uint32_t stored = (flags & kTextBottomUp) ? r : height - 1 - r;
            const uint8_t* s = px + uint64_t(stored) * width * 4;
            uint8_t* d = mask.data.data() + uint64_t(r) * width;
            // The weights add up to 1024, so the shift by 10 brings the sum back to a byte: white
            // gives 255 * 1024 >> 10 = 255 and black gives 0. The fourth byte of each pixel is
            // skipped.
            for (uint32_t x = 0; x < width; ++x, s += 4) d[x] = uint8_t((306u * s[0] + 601u * s[1] + 117u * s[2]) >> 10);
        }
        return true;
    }
};

// Views the caller's LOGFONTA as a TextFont without copying; the size check at the top guards the
// match. A null pointer stays null.
const TextFont* Font(const void* p) { return static_cast<const TextFont*>(p); }
// The caller's four integers are read in the order left, top, right, bottom, which is the field
// order of TextRect.
const TextRect* Rect(const int32_t* p) { return reinterpret_cast<const TextRect*>(p); }

// The plain forms' font: the cell height in logical units of a fresh memory context,
// weight 400, pitch and family 0x30, the given quality and face.
bool BuildFont(uint32_t& code, const char* face, uint32_t height, uint32_t quality, TextFont& out)
{
    if (!face) return Fail(code, kRgBadParameter);
    ScopedDC dc(ScopedDC::MemoryForScreen());
    if (!dc.get()) return Fail(code, kRgDeviceContext);
    // The height is reinterpreted as signed. A positive value asks CreateFontA for a cell height,
    // while one with the top bit set arrives negative: 0xFFFFFFF0 becomes -16, which GDI takes as
    // a character height of 16.
    POINT pt{0, LONG(int32_t(height))};
    DPtoLP(dc.get(), &pt, 1);
    // This font exists only so that GetObjectA can hand back a filled-in description; the renderer
    // creates the font it draws with from that.
    HFONT font = CreateFontA(int(pt.y), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, quality, 0x30, face);
    if (!font) return Fail(code, kRgFont);
    LOGFONTA lf{};
    const int got = GetObjectA(font, sizeof lf, &lf);
    // Deleted before the result is checked, so neither outcome leaks the handle.
    DeleteObject(font);
    if (got != int(sizeof lf)) return Fail(code, kRgFont);
    std::memcpy(&out, &lf, sizeof out);
    return true;
}

// Common wrapper of the drawing and measuring exports. draw receives the frame's error code and a
// renderer that lives only for this call, so it must not keep a reference to it.
template <class Draw>
RGBOOL TextExport(const char* name, Draw&& draw)
{
    return RunExportBool(name, [&](Frame& f) {
        GdiTextRenderer renderer;
        const bool ok = draw(f.code, renderer);
        // A false result always ends with a nonzero code, even if the drawer gave no reason.
        if (!ok && f.code == 0) f.code = kRgOperationFailed;
    }, FrameMode::RecordUnscoped);
}

// A plain form: the font built first, then the same drawer as the "2" form.
template <class Draw>
RGBOOL PlainTextExport(const char* name, const char* face, uint32_t height, uint32_t quality, Draw&& draw)
{
    // The font is a local of this lambda, so the pointer given to draw is valid only during the
    // call. If the font cannot be built, draw is not run and BuildFont's code stands.
    return TextExport(name, [&](uint32_t& code, TextRenderer& r) {
        TextFont font;
        if (!BuildFont(code, face, height, quality, font)) return false;
        return draw(code, r, &font);
    });
}

// Chooses the smoothing method from flags alone: kTextGreyMethod goes to the grey drawer, anything
// else to the supersampling one. Both get the same arguments, with channels telling 3-byte from
// 4-byte pixels.
bool Smooth(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
            uint32_t stride, const void* text, const TextFont* font, uint32_t factor, const int32_t* rect,
            uint32_t format, uint32_t flags, uint32_t colour)
{
    if (flags & kTextGreyMethod)
        return DrawSmoothTextGreyImpl(code, r, image, width, height, channels, stride, text, font, factor, Rect(rect),
                                      format, flags, colour);
    return DrawSmoothTextSupersampledImpl(code, r, image, width, height, channels, stride, text, font, factor,
                                          Rect(rect), format, flags, colour);
}

bool LineSize(uint32_t& code, TextRenderer& r, const void* text, const TextFont* font, const int32_t* rect,
              uint32_t format, uint32_t flags, uint32_t* width, uint32_t* height)
{
    // Checked before the zeroing below, which writes through both pointers. From there on, any
    // failure leaves a size of 0 x 0.
    if (!width || !height) return Fail(code, kRgBadParameter);
    *width = 0;
    *height = 0;
    if (!text || !font || !rect) return Fail(code, kRgBadParameter);
    bool measured = false;
    TextRect out;
    if (!r.Measure(code, text, *font, *Rect(rect), out, nullptr, format, flags, measured)) return false;
    // Empty text is a success and keeps the zero size; out was never filled in.
    if (!measured) return true;
    *width = uint32_t(int64_t(out.right) - out.left);
    *height = uint32_t(int64_t(out.bottom) - out.top);
    // The differences above are taken in 64 bits, because two 32-bit edges can lie further apart
    // than a signed 32-bit value holds: left -2000000000 and right 2000000000 give 4000000000,
    // which still fits the unsigned result.
    return true;
}

}  // namespace

// The plain form: face and fontHeight stand in for a font description, which is built on each call
// with default quality. A caller drawing many texts in one font can avoid that step with the "2"
// form.
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn1Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const char* face, uint32_t fontHeight,
                                             const int32_t* rect, uint32_t format, uint32_t flags, uint32_t bitValue)
{
    return PlainTextExport("rg6_DrawTextOn1Bit", face, fontHeight, 0, [&](uint32_t& c, TextRenderer& r, const TextFont* f) {
        return DrawTextOn1BitImpl(c, r, image, width, height, stride, text, f, Rect(rect), format, flags, bitValue);
    });
}

// The font argument must point to a full 60-byte LOGFONTA, whose quality, weight and other fields
// are used as given instead of the plain form's fixed ones.
RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn1Bit2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                              const void* text, const void* font, const int32_t* rect,
                                              uint32_t format, uint32_t flags, uint32_t bitValue)
{
    return TextExport("rg6_DrawTextOn1Bit2", [&](uint32_t& c, TextRenderer& r) {
        return DrawTextOn1BitImpl(c, r, image, width, height, stride, text, Font(font), Rect(rect), format, flags,
                                  bitValue);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn8Bit(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const char* face, uint32_t fontHeight,
                                             const int32_t* rect, uint32_t format, uint32_t flags, uint32_t index,
                                             const void* palette, uint32_t entries)
{
    // The palette passes through as an untyped pointer and is read as RGBQuad entries, with
    // entries giving their number.
    return PlainTextExport("rg6_DrawTextOn8Bit", face, fontHeight, 0, [&](uint32_t& c, TextRenderer& r, const TextFont* f) {
        return DrawTextOn8BitImpl(c, r, image, width, height, stride, text, f, Rect(rect), format, flags, index,
                                  static_cast<const RGBQuad*>(palette), entries);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOn8Bit2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                              const void* text, const void* font, const int32_t* rect,
                                              uint32_t format, uint32_t flags, uint32_t index, const void* palette,
                                              uint32_t entries)
{
    return TextExport("rg6_DrawTextOn8Bit2", [&](uint32_t& c, TextRenderer& r) {
        return DrawTextOn8BitImpl(c, r, image, width, height, stride, text, Font(font), Rect(rect), format, flags,
                                  index, static_cast<const RGBQuad*>(palette), entries);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                            const void* text, const char* face, uint32_t fontHeight,
                                            const int32_t* rect, uint32_t format, uint32_t flags, uint32_t colour)
{
    return PlainTextExport("rg6_DrawTextOnRGB", face, fontHeight, 0, [&](uint32_t& c, TextRenderer& r, const TextFont* f) {
        return DrawTextOnRGBImpl(c, r, image, width, height, stride, text, f, Rect(rect), format, flags, colour);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGB2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const void* font, const int32_t* rect,
                                             uint32_t format, uint32_t flags, uint32_t colour)
{
    return TextExport("rg6_DrawTextOnRGB2", [&](uint32_t& c, TextRenderer& r) {
        return DrawTextOnRGBImpl(c, r, image, width, height, stride, text, Font(font), Rect(rect), format, flags,
                                 colour);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                             const void* text, const char* face, uint32_t fontHeight,
                                             const int32_t* rect, uint32_t format, uint32_t flags, uint32_t colour)
{
    return PlainTextExport("rg6_DrawTextOnRGBA", face, fontHeight, 0, [&](uint32_t& c, TextRenderer& r, const TextFont* f) {
        return DrawTextOnRGBAImpl(c, r, image, width, height, stride, text, f, Rect(rect), format, flags, colour);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawTextOnRGBA2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                              const void* text, const void* font, const int32_t* rect,
                                              uint32_t format, uint32_t flags, uint32_t colour)
{
    return TextExport("rg6_DrawTextOnRGBA2", [&](uint32_t& c, TextRenderer& r) {
        return DrawTextOnRGBAImpl(c, r, image, width, height, stride, text, Font(font), Rect(rect), format, flags,
                                  colour);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGB(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                  const void* text, const char* face, uint32_t fontHeight,
                                                  uint32_t factor, const int32_t* rect, uint32_t format,
                                                  uint32_t flags, uint32_t colour)
{
    // The supersampling method asks for PROOF_QUALITY, the grey method for quality 0, the default.
    // This must test the same flag as Smooth, or the font would be built for the other method.
    const uint32_t quality = flags & kTextGreyMethod ? 0 : PROOF_QUALITY;
    return PlainTextExport("rg6_DrawSmoothTextOnRGB", face, fontHeight, quality,
                           [&](uint32_t& c, TextRenderer& r, const TextFont* f) {
                               return Smooth(c, r, image, width, height, 3, stride, text, f, factor, rect, format,
                                             flags, colour);
                           });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGB2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                   const void* text, const void* font, uint32_t factor,
                                                   const int32_t* rect, uint32_t format, uint32_t flags,
                                                   uint32_t colour)
{
    // No quality is chosen here: the one in the caller's description is used whichever method
    // flags selects.
    return TextExport("rg6_DrawSmoothTextOnRGB2", [&](uint32_t& c, TextRenderer& r) {
        return Smooth(c, r, image, width, height, 3, stride, text, Font(font), factor, rect, format, flags, colour);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGBA(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                   const void* text, const char* face, uint32_t fontHeight,
                                                   uint32_t factor, const int32_t* rect, uint32_t format,
                                                   uint32_t flags, uint32_t colour)
{
    const uint32_t quality = flags & kTextGreyMethod ? 0 : PROOF_QUALITY;
    return PlainTextExport("rg6_DrawSmoothTextOnRGBA", face, fontHeight, quality,
                           [&](uint32_t& c, TextRenderer& r, const TextFont* f) {
                               // Channel count 4 is the only difference from the RGB form; the
                               // font and the choice of method are worked out the same way.
                               return Smooth(c, r, image, width, height, 4, stride, text, f, factor, rect, format,
                                             flags, colour);
                           });
}

RG_EXPORT RGBOOL RG_CALL _rg6_DrawSmoothTextOnRGBA2(uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                                                    const void* text, const void* font, uint32_t factor,
                                                    const int32_t* rect, uint32_t format, uint32_t flags,
                                                    uint32_t colour)
{
    return TextExport("rg6_DrawSmoothTextOnRGBA2", [&](uint32_t& c, TextRenderer& r) {
        return Smooth(c, r, image, width, height, 4, stride, text, Font(font), factor, rect, format, flags, colour);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetTextLineSize(const void* text, const char* face, uint32_t fontHeight,
                                              const int32_t* rect, uint32_t format, uint32_t flags,
                                              uint32_t* width, uint32_t* height)
{
    return TextExport("rg6_GetTextLineSize", [&](uint32_t& c, TextRenderer& r) {
        // Zeroed here as well as in LineSize, because BuildFont can fail before LineSize is
        // reached. The null tests are needed since LineSize has not yet refused missing pointers.
        if (width) *width = 0;
        if (height) *height = 0;
        TextFont font;
        if (!BuildFont(c, face, fontHeight, 0, font)) return false;
        return LineSize(c, r, text, &font, rect, format, flags, width, height);
    });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetTextLineSize2(const void* text, const void* font, const int32_t* rect,
                                               uint32_t format, uint32_t flags, uint32_t* width, uint32_t* height)
{
    return TextExport("rg6_GetTextLineSize2", [&](uint32_t& c, TextRenderer& r) {
        // With no font to build there is no earlier failure, so LineSize does all the zeroing and
        // checking itself.
        return LineSize(c, r, text, Font(font), rect, format, flags, width, height);
    });
}

// Sets a factor that stays in force for later text drawing until it is set again. It multiplies
// the mask's coverage: at 0.5 a full value of 255 becomes 127, at 0 the text vanishes and at 1 it
// is unchanged.
RG_EXPORT void RG_CALL _rg6_SetTextTransparency(double transparency)
{
    RunExport<void>("rg6_SetTextTransparency", [&](Frame& f) {
        // NaN is tested first, because it fails both range comparisons and would otherwise be
        // stored as it is. So NaN and -0.5 give 0, 1.7 gives 1 and 0.25 is kept.
        f.state.textTransparency = std::isnan(transparency) ? 0.0 : transparency < 0 ? 0.0 : transparency > 1 ? 1.0
                                                                                                             : transparency;
    });
}
