// Text drawing: the glyph masks come from a renderer (the platform's text rasteriser in
// the DLL), everything after them is portable: placement of the measured mask, clipping,
// the transparency table and the hand-over to the blend and overlay cores.
#pragma once

#include <cstdint>
#include <vector>

#include "core/thread_state.h"

namespace Rastergem {

// The layout of a Windows LOGFONTA: five 32-bit fields, eight bytes, a 32-character face name.
struct TextFont {
    int32_t height, width, escapement, orientation, weight;
    uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    char faceName[32];
};
static_assert(sizeof(TextFont) == 60, "a font description is a LOGFONTA");

struct TextRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The DrawText format bits the drawing itself reads.
enum : uint32_t {
    kDtCenter = 0x1,
    kDtRight = 0x2,
    kDtVCenter = 0x4,
    kDtBottom = 0x8,
    kDtSingleLine = 0x20,
    kDtNoClip = 0x100,
    kDtCalcRect = 0x400,
};

// The library's own text flags.
enum : uint32_t {
    kTextSwapColour = 0x01,
    kTextBottomUp = 0x02,
    kTextWide = 0x04,
    kTextAlphaRule = 0x18,
    kTextKeepAlpha = 0x20,
    kTextAntialiased = 0x40,
    kTextGreyMethod = 0x80,
};

// Largest bitmaps a text may ask for: a 1-bit bitmap of 2^28 pixels is 32 MiB, a 32-bit
// section of 2^25 pixels 128 MiB. Beyond them the platform would fail or crawl.
inline constexpr uint64_t kMaxText1BitPixels = uint64_t(1) << 28;
inline constexpr uint64_t kMaxTextGreyPixels = uint64_t(1) << 25;
// Font cell heights (after a smooth method's factor) the rasteriser is asked for.
inline constexpr int64_t kMaxTextFontHeight = 65536;

// A 1-bit mask ((width + 7) / 8 bytes a row, most significant bit first, 1 = text) or a
// grey mask (one byte a pixel, the coverage).
struct TextMask {
    std::vector<uint8_t> data;
    uint32_t width = 0, height = 0;
    uint32_t RowBytes(bool oneBit) const { return oneBit ? (width + 7) / 8 : width; }
};

// What the drawers need of the platform. Each call takes the error holder first and
// answers false with a code on failure.
class TextRenderer {
public:
    virtual ~TextRenderer() = default;
    // The text's box after DrawTextEx with the format plus DT_CALCRECT against a copy of
    // in; blank (when asked) the width of one " ". An empty text succeeds with measured false.
    virtual bool Measure(uint32_t& code, const void* text, const TextFont& font, const TextRect& in, TextRect& out,
                         int32_t* blank, uint32_t format, uint32_t flags, bool& measured) = 0;
    // A (textWidth + 2 margin) x textHeight mask with the text drawn into
    // {margin, 0, margin + textWidth, textHeight}; rows top-down unless flags has 0x02.
    // DT_NOCLIP is added unless clip is asked for.
    virtual bool Render1Bit(uint32_t& code, const void* text, const TextFont& font, uint32_t textWidth,
                            uint32_t textHeight, uint32_t margin, uint32_t format, uint32_t flags, bool clip,
                            TextMask& mask) = 0;
    virtual bool RenderGrey(uint32_t& code, const void* text, const TextFont& font, uint32_t textWidth,
                            uint32_t textHeight, uint32_t margin, uint32_t format, uint32_t flags,
                            TextMask& mask) = 0;
};

// Characters up to the terminator (16-bit ones under kTextWide).
uint64_t TextLength(const void* text, uint32_t flags);

// Where a measured mask goes: the caller's rectangle, the text's width and height, the
// blank width m and the mask's height; imageHeight mirrors the row for bottom-up images.
struct TextPosition {
    int64_t x = 0, y = 0;
};
TextPosition PlaceTextMask(const TextRect& rect, int64_t textWidth, int64_t textHeight, int64_t blank,
                           int64_t maskHeight, uint32_t imageHeight, uint32_t format, uint32_t flags);
// The caller's rectangle in the rows as stored: mirrored for bottom-up images.
TextRect StoredRect(const TextRect& rect, uint32_t imageHeight, uint32_t flags);

// The mask at (x, y) cut to the clip rectangle into out; clipped gets the part kept.
// An empty intersection succeeds with clipped empty and out untouched.
bool ClipTextMask1Bit(uint32_t& code, TextPosition at, const TextRect& clip, TextRect& clipped, const TextMask& mask,
                      TextMask& out);
bool ClipTextMaskGrey(uint32_t& code, TextPosition at, const TextRect& clip, TextRect& clipped, const TextMask& mask,
                      TextMask& out);
// trunc(i x t) for every grey value when t differs from 1.
bool ApplyTextTransparency(uint32_t& code, uint8_t* mask, uint32_t width, uint32_t height, uint32_t stride, double t);
// The calling thread's text transparency (1 without a thread record).
double CurrentTextTransparency();

// The drawers; rect is the caller's {left, top, right, bottom}, top-down.
bool DrawTextOn1BitImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                        uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                        uint32_t flags, uint32_t bitValue);
bool DrawTextOn8BitImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                        uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                        uint32_t flags, uint32_t index, const RGBQuad* palette, uint32_t entries);
// channels 3 (DrawTextOnRGBImpl) or 4 (DrawTextOnRGBAImpl).
bool DrawTextOnRGBImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                       uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                       uint32_t flags, uint32_t colour);
bool DrawTextOnRGBAImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                        uint32_t stride, const void* text, const TextFont* font, const TextRect* rect, uint32_t format,
                        uint32_t flags, uint32_t colour);
bool DrawSmoothTextSupersampledImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                                    uint32_t channels, uint32_t stride, const void* text, const TextFont* font,
                                    uint32_t factor, const TextRect* rect, uint32_t format, uint32_t flags,
                                    uint32_t colour);
bool DrawSmoothTextGreyImpl(uint32_t& code, TextRenderer& r, uint8_t* image, uint32_t width, uint32_t height,
                            uint32_t channels, uint32_t stride, const void* text, const TextFont* font, uint32_t factor,
                            const TextRect* rect, uint32_t format, uint32_t flags, uint32_t colour);

}  // namespace Rastergem
