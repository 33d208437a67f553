// Text drawing after the glyphs: placement, clipping, transparency and the cores.
#include "compositing/text_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

#include "colour/colour_ops.h"
#include "colour/lut.h"
#include "compositing/bit_overlay.h"
#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "core/buffers.h"
#include "core/frame.h"
#include "core/rgerrors.h"
#include "geometry/resize.h"

namespace Rastergem {

namespace {

// The limits are kept as 64-bit values so that comparisons with computed positions and sizes
// happen without narrowing.
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();

// Sets the code and returns false, so a check can refuse in a single return statement.
bool Fail(uint32_t& code, uint32_t c)
{
    code = c;
    return false;
}

// a x f when it stays within limit (a >= 0).
bool MulWithin(int64_t a, uint64_t f, int64_t limit, int64_t& out)
{
    if (a < 0) return false;
    // Dividing the limit first avoids an overflowing product: with f 10 and limit 2999, 2999 / 10
    // is 299, so a = 300 is refused. A zero factor is accepted and gives 0; on refusal out is left
    // alone.
    if (f != 0 && uint64_t(a) > uint64_t(limit) / f) return false;
    out = int64_t(uint64_t(a) * f);
    return true;
}

bool Fits32(int64_t v) { return v >= kInt32Min && v <= kInt32Max; }

// Fills the vector with n zeros and turns both ways an oversized request can fail, bad_alloc and
// length_error, into one code, so that no exception leaves the drawers.
bool ResizeVector(uint32_t& code, std::vector<uint8_t>& v, uint64_t n)
{
    try {
        v.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
        return Fail(code, kRgOutOfMemory);
    } catch (const std::length_error&) {
        return Fail(code, kRgOutOfMemory);
    }
    return true;
}

bool FontHeightUsable(const TextFont& font, uint64_t factor)
{
    // Negative heights are legal and count by magnitude. Widening before the negation keeps the
    // lowest 32-bit value from overflowing.
    const int64_t h = font.height < 0 ? -int64_t(font.height) : int64_t(font.height);
    int64_t scaled = 0;
    return MulWithin(h, factor, kMaxTextFontHeight, scaled);
}

// The rectangle lies wholly off the image.
bool OffImage(const TextRect& r, uint32_t width, uint32_t height)
{
    // A rectangle that only touches the edge, such as left equal to width, still counts as on the
    // image and goes on to be measured. The comparisons are 64-bit because width and height are
    // unsigned.
    return int64_t(r.left) > int64_t(width) || int64_t(r.top) > int64_t(height) || r.right < 0 || r.bottom < 0;
}

// With kTextSwapColour the lowest and third bytes change places, while the second and the top byte
// stay: 0x11223344 becomes 0x11443322.
uint32_t SwapColourBytes(uint32_t colour, uint32_t flags)
{
    if (!(flags & kTextSwapColour)) return colour;
    return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// A measured, rendered, placed and clipped mask ready for a core.
struct PreparedMask {
    bool draw = false;
    TextMask mask;
    TextPosition at;
};

// Cuts the mask placed at `at` down to the part inside clip. No overlap is a success with an empty
// clipped rectangle and out unchanged, so callers must look at clipped before they use out.
bool Clip(uint32_t& code, bool oneBit, TextPosition at, const TextRect& clip, TextRect& clipped, const TextMask& mask,
          TextMask& out)
{
    code = 0;
    clipped = TextRect{};
    // Everything is 64-bit since a placed mask can lie outside the 32-bit range. A mask 20 wide at
    // x -3 under a clip from 0 to 10 gives l 0 and r 10, so ten columns are kept, starting at mask
    // column 3.
    const int64_t l = std::max<int64_t>(at.x, clip.left), t = std::max<int64_t>(at.y, clip.top);
    const int64_t r = std::min<int64_t>(at.x + mask.width, clip.right),
                  b = std::min<int64_t>(at.y + mask.height, clip.bottom);
    if (l >= r || t >= b) return true;
    const uint32_t cw = uint32_t(r - l), ch = uint32_t(b - t);
    const uint64_t rowBytes = oneBit ? (uint64_t(cw) + 7) / 8 : cw;
    // A buffer that already has the right size is reused without being cleared.
    if (out.data.size() != rowBytes * ch && !ResizeVector(code, out.data, rowBytes * ch)) return false;
    out.width = cw;
    out.height = ch;
    const uint32_t left = uint32_t(l - at.x), top = uint32_t(t - at.y);
    const bool ok = oneBit ? Crop1BitImpl(code, mask.data.data(), out.data.data(), mask.width, mask.height, left, top,
                                          cw, ch, mask.RowBytes(true), uint32_t(rowBytes))
                           : CropImageImpl(code, mask.data.data(), out.data.data(), mask.width, mask.height, 1, left,
                                           top, cw, ch, mask.width, uint32_t(rowBytes));
    if (!ok) return false;
    // Set only after the crop has succeeded. The edges lie within the 32-bit clip rectangle, so
    // the narrowing loses nothing.
    clipped = TextRect{int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    return true;
}

// Placement and clipping of a rendered mask (shared by every drawer but the supersampled one).
bool PlaceAndClip(uint32_t& code, bool oneBit, TextMask& full, const TextRect& rect, int64_t tw, int64_t th,
                  int64_t blank, uint32_t imageHeight, uint32_t format, uint32_t flags, PreparedMask& p)
{
    // tw, th and blank describe the text area, while full.height is the height of the whole mask,
    // which the bottom-up mirroring needs.
    const TextPosition at = PlaceTextMask(rect, tw, th, blank, full.height, imageHeight, format, flags);
    if (format & kDtNoClip) {
        // Positions beyond 32 bits cannot meet an image the cores can address.
        if (!Fits32(at.x) || !Fits32(at.y)) return true;
        // Takes over the pixels of full, so the caller must not use its mask afterwards. Without
        // clipping, the margins with their overhang are drawn as well.
        p.mask = std::move(full);
        p.at = at;
        p.draw = true;
        return true;
    }
    TextRect clipped;
    // `at` already counts stored rows, so the rectangle has to be mirrored to stored rows too
    // before the two are intersected.
    if (!Clip(code, oneBit, at, StoredRect(rect, imageHeight, flags), clipped, full, p.mask)) return false;
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return true;
    // The kept part is drawn exactly where it was cut from.
    p.at = TextPosition{clipped.left, clipped.top};
    p.draw = true;
    return true;
}

// Measure with the blank width, render a mask of the measured size with the blank as margin,
// place and clip it.
bool PrepareMask(uint32_t& code, TextRenderer& r, bool oneBit, const void* text, const TextFont& font,
                 const TextRect& rect, uint32_t format, uint32_t flags, uint32_t imageHeight, PreparedMask& p)
{
    const uint32_t tooBig = oneBit ? kRgBitmapCreation : kRgDibSectionBits;
    // Checked before the renderer is called, so no oversized font reaches it.
    if (!FontHeightUsable(font, 1)) return Fail(code, kRgFont);
    bool measured = false;
    TextRect box;
    int32_t blank = 0;
    if (!r.Measure(code, text, font, rect, box, &blank, format, flags, measured)) return false;
    if (!measured) return true;
    const int64_t tw = int64_t(box.right) - box.left, th = int64_t(box.bottom) - box.top;
    // An empty box counts as success, like text that was not measured: p.draw stays false and the
    // image is left alone.
    if (tw <= 0 || th <= 0) return true;
    // A negative blank width counts as no margin, which keeps the mask at least as wide as the
    // text.
    const int64_t m = std::max<int32_t>(blank, 0);
    const int64_t maskWidth = tw + 2 * m;
    // Each side is tested before the area; both then fit in 31 bits, so their 64-bit product
    // cannot overflow.
    if (maskWidth > kInt32Max || th > kInt32Max ||
        uint64_t(maskWidth) * uint64_t(th) > (oneBit ? kMaxText1BitPixels : kMaxTextGreyPixels))
        return Fail(code, tooBig);
    TextMask full;
    // The renderer is told not to clip: overhang lands in the margins, and PlaceAndClip decides
    // whether it stays.
    const bool rendered = oneBit ? r.Render1Bit(code, text, font, uint32_t(tw), uint32_t(th), uint32_t(m), format,
                                                flags, false, full)
                                 : r.RenderGrey(code, text, font, uint32_t(tw), uint32_t(th), uint32_t(m), format,
                                                flags, full);
    if (!rendered) return false;
    // Makes sure the renderer delivered all the rows it announced, since the crop and the overlay
    // read the buffer by those dimensions.
    if (full.data.empty() || full.data.size() < uint64_t(full.RowBytes(oneBit)) * full.height)
        return Fail(code, kRgOutOfMemory);
    return PlaceAndClip(code, oneBit, full, rect, tw, th, m, imageHeight, format, flags, p);
}

// The checks every non-smooth drawer makes; false with draw false means "done, nothing drawn".
bool CommonChecks(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                  uint64_t bitsPerPixel, const void* text, const TextFont* font, const TextRect* rect, uint32_t flags,
                  bool& draw)
{
    draw = false;
    // A reversed rectangle is a bad parameter, but one with no width or height passes. A stride
    // too short for the row is refused here, before any pixel is touched.
    if (!image || !text || !font || !rect || rect->left > rect->right || rect->top > rect->bottom ||
        !RowsFitBits(width, height, bitsPerPixel, stride))
        return Fail(code, kRgBadParameter);
    // Text off the image and empty text return true with draw false, so callers have to test both
    // results.
    draw = !OffImage(*rect, width, height) && TextLength(text, flags) != 0;
    return true;
}

// Truncates, so 0.5 gives 127 and only 1.0 gives 255. The value has to lie between 0 and 1, as
// nothing here limits it.
uint8_t OpacityByte(double t) { return uint8_t(255.0 * t); }

}  // namespace

// Counts units, not characters: wide text is read as 16-bit units up to a zero unit, so a
// surrogate pair counts as two. Null gives 0.
uint64_t TextLength(const void* text, uint32_t flags)
{
    if (!text) return 0;
    uint64_t n = 0;
    if (flags & kTextWide) {
        const auto* s = static_cast<const uint16_t*>(text);
        while (s[n]) ++n;
    } else {
        const auto* s = static_cast<const char*>(text);
        while (s[n]) ++n;
    }
    return n;
}

// Gives the position of the mask's first stored row and column. Alignment is worked out for the
// text area, then m is taken off so that the text and not the margin lines up.
TextPosition PlaceTextMask(const TextRect& rect, int64_t tw, int64_t th, int64_t m, int64_t mh, uint32_t imageHeight,
                           uint32_t format, uint32_t flags)
{
    const int64_t L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    TextPosition p;
    p.x = L - m;
    // Centre wins over right. With L 10, R 110, tw 40 and m 4, x is 10 + 30 - 4 = 36, so the text
    // itself covers columns 40 to 79.
    if (format & kDtCenter) p.x = L + (R - tw - L) / 2 - m;
    else if (format & kDtRight) p.x = R - tw - m;
    p.y = T;
    // Bottom and centre count only for single-line text; other text starts at the top of the
    // rectangle.
    if ((format & kDtBottom) && (format & kDtSingleLine)) p.y = B - th;
    else if ((format & kDtVCenter) && (format & kDtSingleLine)) p.y = T + (B - th - T) / 2;
    // Counts from the bottom of the image: with 100 rows, a mask 20 high at row 30 is stored from
    // row 50. This must stay the last step, since the lines above work in top-down rows.
    if (flags & kTextBottomUp) p.y = int64_t(imageHeight) - mh - p.y;
    return p;
}

// Gives the rectangle in the row order of the image memory, so that it can be intersected with a
// position from PlaceTextMask.
TextRect StoredRect(const TextRect& rect, uint32_t imageHeight, uint32_t flags)
{
    if (!(flags & kTextBottomUp)) return rect;
    // Rows counted from the bottom: the rectangle's rows are mirrored like the mask's.
    const int64_t top = int64_t(imageHeight) - rect.bottom, bottom = int64_t(imageHeight) - rect.top;
    // Subtracting a very negative row can exceed 32 bits, so the result is limited instead of
    // wrapping to the other side.
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, kInt32Min, kInt32Max)); };
    return TextRect{rect.left, clamp(top), rect.right, clamp(bottom)};
}

bool ClipTextMask1Bit(uint32_t& code, TextPosition at, const TextRect& clip, TextRect& clipped, const TextMask& mask,
                      TextMask& out)
{
    return Clip(code, true, at, clip, clipped, mask, out);
}

bool ClipTextMaskGrey(uint32_t& code, TextPosition at, const TextRect& clip, TextRect& clipped, const TextMask& mask,
                      TextMask& out)
{
    return Clip(code, false, at, clip, clipped, mask, out);
}

bool ApplyTextTransparency(uint32_t& code, uint8_t* mask, uint32_t width, uint32_t height, uint32_t stride, double t)
{
    code = 0;
    // Full opacity leaves the mask as it is and skips the table.
    if (t == 1.0) return true;
    uint8_t table[256];
    // Truncates like OpacityByte: at 0.5, 255 becomes 127 and 1 becomes 0, so the faintest edge
    // pixels disappear.
    for (int i = 0; i < 256; ++i) table[i] = uint8_t(i * t);
    return ApplyLUTToChannel(code, mask, width, height, 1, stride, table, 0);
}

// Without a thread state the text is drawn fully opaque.
double CurrentTextTransparency()
{
    const ThreadState* ts = GetThreadState();
    return ts ? ts->textTransparency : 1.0;
}

// Sets or clears image bits under the glyphs. Transparency has no part in this: the thread's value
// is not read.
bool DrawTextOn1BitImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                        uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                        uint32_t flags, uint32_t bitValue)
{
    code = 0;
    bool draw = false;
    // One return serves two cases: a failed check has set a code and gives false, while "nothing
    // to draw" has left it at 0 and gives true.
    if (!CommonChecks(code, image, width, height, stride, 1, text, font, rect, flags, draw) || !draw) return code == 0;
    PreparedMask p;
    // DT_CALCRECT would make the platform measure instead of draw, so it is removed. The
    // antialiasing flag goes too, as this drawer asks for a 1-bit mask.
    if (!PrepareMask(code, r, true, text, *font, *rect, format & ~kDtCalcRect, flags & ~kTextAntialiased, height, p))
        return false;
    if (!p.draw) return true;
    // For a zero bit value the glyph bits become 0 and the background 1. The inverted mask belongs
    // with overlay mode 0x01 below and the plain one with 0x03, so the two choices must change
    // together.
    if (!bitValue)
        for (auto& b : p.mask.data) b = uint8_t(~b);
    CRGImgOverlay op;
    const bool ok = Overlay1BitImpl(op, image, width, height, stride, p.mask.data.data(), p.mask.width, p.mask.height,
                                    p.mask.RowBytes(true), int32_t(p.at.x), int32_t(p.at.y), bitValue ? 0x03 : 0x01);
    code = op.code;
    return ok;
}

bool DrawTextOn8BitImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                        uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                        uint32_t flags, uint32_t index, const RGBQuad* palette, uint32_t entries)
{
    code = 0;
    bool draw = false;
    // The draw result is not tested here as in the other drawers: the palette must be checked
    // first, so a bad index is refused even when the text is empty or off the image.
    if (!CommonChecks(code, image, width, height, stride, 8, text, font, rect, flags, draw)) return false;
    if (!palette || index >= entries) return Fail(code, kRgBadParameter);
    if (!draw) return true;
    PreparedMask p;
    if (!PrepareMask(code, r, true, text, *font, *rect, format & ~kDtCalcRect, flags & ~kTextAntialiased, height, p))
        return false;
    if (!p.draw) return true;
    const RGBQuad& e = palette[index];
    // Entry 0 stands for the mask background and has zero opacity; entry 1 is the palette colour
    // with the thread's transparency in its fourth byte.
    const RGBQuad pair[2] = {{0, 0, 0, 0}, {e.blue, e.green, e.red, OpacityByte(CurrentTextTransparency())}};
    CRGImgOverlay op;
    const bool ok = Draw1BitColorOn8Bit(op, image, width, height, stride, p.mask.data.data(), p.mask.width,
                                        p.mask.height, p.mask.RowBytes(true), int32_t(p.at.x), int32_t(p.at.y),
                                        entries, palette, pair);
    code = op.code;
    return ok;
}

namespace {

// Shared by the RGB and RGBA drawers. The antialiasing flag chooses between a grey mask, whose
// bytes carry the transparency, and a 1-bit mask drawn with a pair of colours, whose opacity byte
// carries it.
bool DrawTextOnColourImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                          uint32_t channels, uint32_t stride, const void* text, const TextFont* font,
                          const TextRect* rect, uint32_t format, uint32_t flags, uint32_t colour)
{
    code = 0;
    bool draw = false;
    if (!CommonChecks(code, image, width, height, stride, 8 * channels, text, font, rect, flags, draw) || !draw)
        return code == 0;
    format &= ~kDtCalcRect;
    const bool grey = flags & kTextAntialiased;
    PreparedMask p;
    if (!PrepareMask(code, r, !grey, text, *font, *rect, format, flags, height, p)) return false;
    if (!p.draw) return true;
    colour = SwapColourBytes(colour, flags);
    const double t = CurrentTextTransparency();
    const uint32_t rule = flags & kTextAlphaRule;
    CRGImgOverlay op;
    bool ok;
    if (grey) {
        // Grey masks are passed on with their width as the stride, so their rows must be unpadded.
        // Scaling comes after clipping and touches only pixels that will be drawn.
        if (!ApplyTextTransparency(code, p.mask.data.data(), p.mask.width, p.mask.height, p.mask.width, t))
            return false;
        if (channels == 3) {
            ok = AlphaBlendColorImpl(op, image, width, height, 3, stride, p.mask.data.data(), p.mask.width,
                                     p.mask.height, p.mask.width, colour, int32_t(p.at.x), int32_t(p.at.y), 0);
        } else {
            // The alpha rule counts only for four channels. The mask drawer numbers the rules
            // differently, so text rule 0x10 becomes 0x08 here and not 0x10; a value from one set
            // must not be passed as the other.
            const uint32_t maskRule = rule == 0x08 ? 0x02 : rule == 0x10 ? 0x08 : rule == 0x18 ? 0x10 : 0;
            ok = DrawMaskColorOnRGBA(op, image, width, height, stride, p.mask.data.data(), p.mask.width,
                                     p.mask.height, p.mask.width, colour, int32_t(p.at.x), int32_t(p.at.y), maskRule);
        }
    } else {
        uint8_t opacity = OpacityByte(t);
        uint32_t overlayFlags = 0;
        // These two rules take the opacity from the top byte of the colour and not from the
        // thread: 0x80112233 gives 0x80 whatever the transparency is. Rule 0x18 keeps the thread's
        // value.
        if (channels == 4 && rule == 0x08) opacity = uint8_t(colour >> 24), overlayFlags = 6;
        else if (channels == 4 && rule == 0x10) opacity = uint8_t(colour >> 24), overlayFlags = 8;
        else if (channels == 4 && rule == 0x18) overlayFlags = 16;
        // The pair holds blue, green, red, while the colour has red in its lowest byte: 0x00112233
        // gives blue 0x11, green 0x22 and red 0x33. This is why the swap has to be done before.
        const RGBQuad pair[2] = {{0, 0, 0, 0},
                                 {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), opacity}};
        CRGImgBufExtern<uint8_t> bottom(width, height, channels, stride, image);
        CRGImgBufExternConst<uint8_t> top(p.mask.width, p.mask.height, 1, p.mask.RowBytes(true), p.mask.data.data());
        ok = Draw1BitColorOnRGBA(op, bottom, top, int32_t(p.at.x), int32_t(p.at.y), pair, overlayFlags);
    }
    // A failure without a code of its own still reports one, so false is never paired with 0 here.
    if (!ok) code = op.code ? op.code : kRgOperationFailed;
    return ok;
}

}  // namespace

bool DrawTextOnRGBImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                       uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                       uint32_t flags, uint32_t colour)
{
    return DrawTextOnColourImpl(code, r, image, width, height, 3, stride, text, font, rect, format, flags, colour);
}

bool DrawTextOnRGBAImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                        uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                        uint32_t flags, uint32_t colour)
{
    return DrawTextOnColourImpl(code, r, image, width, height, 4, stride, text, font, rect, format, flags, colour);
}

// Renders the whole rectangle as a 1-bit mask at factor times the size and shrinks it to grey,
// which gives the smooth edges. The renderer does the clipping, so PlaceAndClip is not used and
// kDtNoClip has no effect in this function.
bool DrawSmoothTextSupersampledImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                                    uint32_t channels, uint32_t stride, const void* text, const TextFont* font,
                                    uint32_t factor, const TextRect* rect, uint32_t format, uint32_t flags,
                                    uint32_t colour)
{
    code = 0;
    if (!image || !font || !rect || (channels != 3 && channels != 4) || !RowsFit(width, height, channels, stride))
        return Fail(code, kRgBadParameter);
    // Null text and a zero factor are a success with nothing drawn, unlike the drawers that use
    // CommonChecks, where null text is a bad parameter.
    if (!text || factor == 0 || TextLength(text, flags) == 0) return true;
    const int64_t boxW = int64_t(rect->right) - rect->left, boxH = int64_t(rect->bottom) - rect->top;
    if (boxW <= 0 || boxH <= 0) return true;
    format &= ~kDtCalcRect;
    // Two checks because the codes differ: a font too high by itself is a font error, while one
    // that is too high only after scaling counts as a bitmap that cannot be made.
    if (!FontHeightUsable(*font, 1)) return Fail(code, kRgFont);
    if (!FontHeightUsable(*font, factor)) return Fail(code, kRgBitmapCreation);
    bool measured = false;
    TextRect box;
    int32_t blank = 0;
    // Only the blank width and the measured flag are used; the box is ignored, as the mask covers
    // the rectangle and not the measured text.
    if (!r.Measure(code, text, *font, *rect, box, &blank, format, flags, measured)) return false;
    if (!measured) return true;
    const int64_t m = std::max<int32_t>(blank, 0);
    int64_t W = 0, H = 0, mf = 0;
    // Each factor is bounded before the area is formed, so the product cannot overflow. A 200 x 30
    // rectangle with blank 5 and factor 4 gives W 800, H 120 and mf 20, a mask of 840 x 120.
    if (!MulWithin(boxW, factor, kInt32Max, W) || !MulWithin(boxH, factor, kInt32Max, H) ||
        !MulWithin(m, factor, kInt32Max / 4, mf) || W + 2 * mf > kInt32Max ||
        uint64_t(W + 2 * mf) * uint64_t(H) > kMaxText1BitPixels)
        return Fail(code, kRgBitmapCreation);
    TextFont scaled = *font;
    // The sign of the height is kept, so a negative height stays negative at the larger size.
    scaled.height = int32_t(int64_t(font->height) * factor);
    TextMask bits;
    if (!r.Render1Bit(code, text, scaled, uint32_t(W), uint32_t(H), uint32_t(mf), format, flags, true, bits))
        return false;
    if (bits.data.empty() || bits.data.size() < uint64_t(bits.RowBytes(true)) * bits.height)
        return Fail(code, kRgOutOfMemory);
    std::vector<uint8_t> bytes;
    if (!ResizeVector(code, bytes, uint64_t(bits.width) * bits.height)) return false;
    const uint8_t level = OpacityByte(CurrentTextTransparency());
    for (uint32_t y = 0; y < bits.height; ++y) {
        uint8_t* row = bytes.data() + uint64_t(y) * bits.width;
        if (!UnpackRowTo8Bit(code, bits.data.data() + uint64_t(y) * bits.RowBytes(true), bits.width, 0, 1, row))
            return false;
        // The row was unpacked to the values 0 and 1, so the product is either 0 or the opacity.
        // Transparency is therefore already in the mask before it is reduced.
        for (uint32_t x = 0; x < bits.width; ++x) row[x] = uint8_t(row[x] * level);
    }
    bits.data = {};
    // Exactly the mask size divided by factor: in the example 210 x 30 from 840 x 120, so margin
    // and text shrink by the same ratio.
    const uint32_t outW = uint32_t(boxW + 2 * m), outH = uint32_t(boxH);
    std::vector<uint8_t> reduced;
    if (!ResizeVector(code, reduced, uint64_t(outW) * outH)) return false;
    uint32_t resizeCode = 0;
    ResizeImageImpl(&resizeCode, bytes.data(), bits.width, bits.height, reduced.data(), 1, outW, outH, bits.width,
                    outW, 14, 0);
    // Success is judged by the code alone, so it has to start at 0.
    if (resizeCode) return Fail(code, resizeCode);
    const int64_t x = int64_t(rect->left) - m;
    // Bottom-up images start at the mirrored lower edge: with 100 rows and bottom 30, the first
    // stored row is 70.
    const int64_t y = (flags & kTextBottomUp) ? int64_t(height) - rect->bottom : int64_t(rect->top);
    // A position beyond 32 bits means the text cannot show, so this is a success with nothing
    // drawn.
    if (!Fits32(x) || !Fits32(y)) return true;
    CRGImgOverlay op;
    // Flag 0x02 is left out only when a four-channel image comes with kTextKeepAlpha; on three
    // channels that request has no effect.
    const uint32_t blendFlags = channels == 4 && (flags & kTextKeepAlpha) ? 0 : 0x02;
    const bool ok = AlphaBlendColorImpl(op, image, width, height, channels, stride, reduced.data(), outW, outH, outW,
                                        SwapColourBytes(colour, flags), int32_t(x), int32_t(y), blendFlags);
    code = op.code;
    return ok;
}

// Renders a grey mask of the measured text at factor times the size, reduces it and then uses the
// same placement and clipping as the plain drawers, so kDtNoClip is honoured here.
bool DrawSmoothTextGreyImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                            uint32_t channels, uint32_t stride, const void* text, const TextFont* font, uint32_t factor,
                            const TextRect* rect, uint32_t format, uint32_t flags, uint32_t colour)
{
    code = 0;
    // Comes first because the row check that follows derives the bits per pixel from the channel
    // count.
    if (channels != 3 && channels != 4) return Fail(code, kRgBadParameter);
    bool draw = false;
    if (!CommonChecks(code, image, width, height, stride, 8 * channels, text, font, rect, flags, draw) || !draw)
        return code == 0;
    if (factor == 0) return true;
    format &= ~kDtCalcRect;
    if (!FontHeightUsable(*font, 1)) return Fail(code, kRgFont);
    if (!FontHeightUsable(*font, factor)) return Fail(code, kRgDibSectionBits);
    int64_t sw = 0, sh = 0;
    // Bounds the enlarged sides and then the far corner, since the rectangle handed to Measure has
    // to fit in 32 bits.
    if (!MulWithin(int64_t(rect->right) - rect->left, factor, kInt32Max, sw) ||
        !MulWithin(int64_t(rect->bottom) - rect->top, factor, kInt32Max, sh) || !Fits32(rect->left + sw) ||
        !Fits32(rect->top + sh))
        return Fail(code, kRgDibSectionBits);
    TextFont scaled = *font;
    scaled.height = int32_t(int64_t(font->height) * factor);
    // Only the size grows; the corner stays: 10 to 110 at factor 4 becomes 10 to 410. Words then
    // wrap at the enlarged width with the enlarged font.
    const TextRect scaledRect{rect->left, rect->top, int32_t(rect->left + sw), int32_t(rect->top + sh)};
    bool measured = false;
    TextRect box;
    int32_t blankScaled = 0;
    if (!r.Measure(code, text, scaled, scaledRect, box, &blankScaled, format, flags, measured)) return false;
    if (!measured) return true;
    const int64_t twf = int64_t(box.right) - box.left, thf = int64_t(box.bottom) - box.top;
    if (twf <= 0 || thf <= 0) return true;
    // The margin is rounded down to a multiple of factor so that it shrinks to a whole number of
    // pixels: blank 18 at factor 4 gives m 4 and margin 16. Otherwise the text would be placed a
    // fraction off.
    const int64_t m = std::max<int32_t>(blankScaled, 0) / int64_t(factor);
    const int64_t margin = m * int64_t(factor);
    if (twf + 2 * margin > kInt32Max || thf > kInt32Max ||
        uint64_t(twf + 2 * margin) * uint64_t(thf) > kMaxTextGreyPixels)
        return Fail(code, kRgDibSectionBits);
    TextMask grey;
    if (!r.RenderGrey(code, text, scaled, uint32_t(twf), uint32_t(thf), uint32_t(margin), format, flags, grey))
        return false;
    if (grey.data.empty() || grey.data.size() < uint64_t(grey.width) * grey.height) return Fail(code, kRgOutOfMemory);
    // Remainders are dropped: a text width of 403 at factor 4 gives tw 100, and with m 4 the 435
    // columns are reduced to 108.
    const int64_t tw = twf / int64_t(factor), h1 = thf / int64_t(factor), w1 = 2 * m + tw;
    // Text lower than factor rows shrinks to nothing and counts as drawn.
    if (w1 <= 0 || h1 <= 0) return true;
    TextMask reduced;
    if (!ResizeVector(code, reduced.data, uint64_t(w1) * uint64_t(h1))) return false;
    reduced.width = uint32_t(w1);
    reduced.height = uint32_t(h1);
    uint32_t resizeCode = 0;
    ResizeImageImpl(&resizeCode, grey.data.data(), grey.width, grey.height, reduced.data.data(), 1, reduced.width,
                    reduced.height, grey.width, reduced.width, 14, 0);
    if (resizeCode) return Fail(code, resizeCode);
    grey.data = {};
    PreparedMask p;
    // From here on all sizes are in final pixels, so the caller's own rectangle is used and not
    // the enlarged one.
    if (!PlaceAndClip(code, false, reduced, *rect, tw, h1, m, height, format, flags, p)) return false;
    if (!p.draw) return true;
    // Applied after the reduction, while the supersampled drawer does it before; the mask must not
    // be scaled twice.
    if (!ApplyTextTransparency(code, p.mask.data.data(), p.mask.width, p.mask.height, p.mask.width,
                               CurrentTextTransparency()))
        return false;
    CRGImgOverlay op;
    const uint32_t blendFlags = channels == 4 && (flags & kTextKeepAlpha) ? 0 : 0x02;
    const bool ok = AlphaBlendColorImpl(op, image, width, height, channels, stride, p.mask.data.data(), p.mask.width,
                                        p.mask.height, p.mask.width, SwapColourBytes(colour, flags), int32_t(p.at.x),
                                        int32_t(p.at.y), blendFlags);
    code = op.code;
    return ok;
}

}  // namespace Rastergem
