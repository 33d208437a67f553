// GIF writing: the LZW encoder (open-addressing hash of 5003 entries), single
// images, animations, and the animated-GIF renderer.
#include <algorithm>
#include <cstring>

#include "core/fill_rect.h"
#include "formats/common/format_io.h"
#include "formats/gif/gif.h"

namespace Rastergem {

namespace {

// A prime above the 4096 possible codes: the table never fills up, so a probe meets a free slot,
// and any step from 1 to 5002 can reach each slot.
constexpr int32_t kHashSize = 5003;
constexpr int32_t kMaxBits = 12;
constexpr int32_t kCodeLimit = 4096;

// Lives for one call: the writing functions each build their own, and an animation carries just
// its stream from call to call in GifMultiWriter. TablesOk must be checked before ImageData uses
// the tables.
struct GifEncoder {
    uint32_t code = 0;
    explicit GifEncoder(CRGIO* d) : dest(d)
    {
        hash.SetSize(kHashSize);
        codes.SetSize(kHashSize);
    }
    bool TablesOk() const { return hash.Data() && codes.Data(); }

    // ---- byte output; the first failure ends all further writing ----
    void Bytes(const void* p, uint32_t n)
    {
        if (code) return;
        if (!dest) {
            code = kRgOperationFailed;
            return;
        }
        fmt::WriteOrFail(*dest, p, n, code);
    }
    void Byte(uint8_t b) { Bytes(&b, 1); }
    void Word(uint32_t v)
    {
        // Low byte first: 300 goes out as 0x2C, 0x01. Bits above the low 16 are dropped.
        Byte(uint8_t(v & 0xFF));
        Byte(uint8_t(v / 256));
    }
    void Palette(const RGBQuad* pal, uint32_t colours)
    {
        uint8_t t[768];
        for (uint32_t i = 0; i < colours; ++i) {
            t[i * 3] = pal[i].red;
            t[i * 3 + 1] = pal[i].green;
            t[i * 3 + 2] = pal[i].blue;
        }
        Bytes(t, colours * 3);
    }

    // ---- pixel walk ----
    int32_t NextPixel()
    {
        // The caller must make sure that remaining is above zero. curRow counts from the top of
        // the picture; bottomUp changes just the buffer row it is read from.
        const uint32_t row = bottomUp ? height - 1 - curRow : curRow;
        const int32_t v = pixels[uint64_t(row) * stride + curCol];
        --remaining;
        if (++curCol == width) {
            curCol = 0;
            if (!interlace) {
                ++curRow;
                uint32_t c = 0;
                // The code is set once the data are terminated: writing stops at a set code.
                if (!ReportProgress(c, curRow, height)) cancelled = true;
            } else {
                static const uint32_t kStep[4] = {8, 8, 4, 2}, kStart[4] = {0, 4, 2, 1};
                curRow += kStep[pass];
                // Height 5 gives the rows 0, 4, 2, 1, 3, the order in which the decoder puts them
                // back. After the last pixel curRow lies past the image, but remaining is 0 by
                // then.
                while (curRow >= height && pass < 3) {
                    ++pass;
                    curRow = kStart[pass];
                }
            }
        }
        return v;
    }

    // ---- packets and codes ----
    void Flush()
    {
        if (fill > 0) {
            Byte(uint8_t(fill));
            Bytes(packet, uint32_t(fill));
            fill = 0;
        }
    }
    void CharOut(uint8_t c)
    {
        packet[fill++] = c;
        // A sub-block's length is a single byte, so a packet must go out before it reaches 256
        // bytes.
        if (fill >= 254) Flush();
    }
    void Output(int32_t k)
    {
        // Fewer than 8 bits are pending on entry, so a 12-bit code fits. With 9-bit codes, 256
        // writes 0x00 and leaves a single 1 bit; code 5 then gives 1 | (5 << 1) = 0x0B as the next
        // byte.
        accum &= bits > 0 ? ((1u << bits) - 1) : 0;
        accum = bits > 0 ? (accum | (uint32_t(k) << bits)) : uint32_t(k);
        bits += nBits;
        while (bits >= 8) {
            CharOut(uint8_t(accum & 0xFF));
            accum >>= 8;
            bits -= 8;
        }
        // The width changes after the code is written, because the decoder learns each entry one
        // code later than the encoder. Once entry 511 is assigned, the next code is still 9 bits
        // wide, and then 512 > 511 moves to 10. A clear code likewise goes out at the old width
        // before initBits applies again.
        if (freeEnt > maxCode || clearFlag) {
            if (clearFlag) {
                nBits = initBits;
                maxCode = int16_t((1 << nBits) - 1);
                clearFlag = 0;
            } else {
                ++nBits;
                // At 12 bits the limit is 4096, not 4095: freeEnt stops at 4096, so the width
                // never reaches 13.
                maxCode = nBits == kMaxBits ? int16_t(kCodeLimit) : int16_t((1 << nBits) - 1);
            }
        }
        if (k == endCode) {
            while (bits > 0) {
                CharOut(uint8_t(accum & 0xFF));
                accum >>= 8;
                bits -= 8;
            }
            Flush();
        }
    }
    void Compress(int32_t w0)
    {
        initBits = w0;
        nBits = w0;
        clearFlag = 0;
        fill = 0;
        accum = 0;
        bits = 0;
        maxCode = int16_t((1 << nBits) - 1);
        clearCode = 1 << (w0 - 1);
        endCode = clearCode + 1;
        freeEnt = int16_t(clearCode + 2);
        const bool any = remaining > 0;
        int32_t ent = any ? NextPixel() : -1;
        constexpr int32_t shift = 4;
        std::fill(hash.begin(), hash.end(), -1);
        Output(clearCode);
        while (any && remaining > 0 && !cancelled) {
            const int32_t c = NextPixel();
            // The key joins the next pixel with the code of the string so far; ent is below 4096,
            // so no two pairs share a key. For c = 2 and ent = 5, f is 8197 and the first slot
            // tried is 32 ^ 5 = 37. On a match the string grows and nothing is written.
            const int32_t f = (c << kMaxBits) + ent;
            int32_t i = (c << shift) ^ ent;
            if (hash[i] == f) {
                ent = codes[i];
                continue;
            }
            if (hash[i] >= 0) {
                // Slot 0 needs a step of its own: a step of 5003 would wrap back to slot 0 for
                // ever.
                const int32_t disp = i == 0 ? 1 : kHashSize - i;
                bool found = false;
                do {
                    i -= disp;
                    if (i < 0) i += kHashSize;
                    if (hash[i] == f) {
                        ent = codes[i];
                        found = true;
                        break;
                    }
                } while (hash[i] > 0);
                if (found) continue;
            }
            Output(ent);
            if (freeEnt < kCodeLimit) {
                codes[i] = uint16_t(freeEnt++);
                hash[i] = f;
            } else {
                // The table is full after code 4095. clearFlag must be set before the clear code
                // is written, as Output resets the width in that same call.
                std::fill(hash.begin(), hash.end(), -1);
                freeEnt = int16_t(clearCode + 2);
                clearFlag = 1;
                Output(clearCode);
            }
            ent = c;
        }
        // Reached after a cancel too, so the data still close with an end code, and ImageData adds
        // the terminator before it sets kRgCancelled.
        if (any) Output(ent);
        Output(endCode);
    }
    // The image's pixels: minimum code size, data sub-blocks and terminator.
    void ImageData(const uint8_t* px, uint32_t w, uint32_t h, uint32_t rowStride, uint32_t b, bool inter, bool bu)
    {
        // Pixel values must be below 1 << max(b, 2), since codes from there on have other
        // meanings: with b = 2 a pixel of 4 would go out as the clear code.
        pixels = px;
        width = w;
        height = h;
        stride = rowStride;
        interlace = inter;
        bottomUp = bu;
        curCol = curRow = pass = 0;
        remaining = uint64_t(w) * h;
        // One-bit images use a minimum code size of 2 as well, hence 3-bit codes with 4 as the
        // clear code.
        const uint32_t m = std::max<uint32_t>(b, 2);
        Byte(uint8_t(m));
        if (code) return;
        Compress(int32_t(m + 1));
        Byte(0);
        if (!code && cancelled) code = kRgCancelled;
    }

    CRGIO* dest;
    int32_t fill = 0;
    int32_t initBits = 0, clearCode = 0, endCode = 0;
    const uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0, curCol = 0, curRow = 0, stride = 0, pass = 0;
    uint64_t remaining = 0;
    bool interlace = false, bottomUp = false, cancelled = false;
    uint32_t accum = 0;
    uint8_t packet[256] = {};
    int32_t bits = 0, nBits = 0;
    int16_t maxCode = 0, freeEnt = 0;
    int32_t clearFlag = 0;
    // A slot of hash holds a key, or -1 when empty; codes holds the code for the key at the same
    // index.
    RGArray<int32_t> hash;
    RGArray<uint16_t> codes;
};

// Callers keep b within 1 to 8. For b = 4 the result is 0x80 | 0x30 | 3 = 0xB3, from which the
// decoder gets 2 << 3 = 16 entries.
uint8_t ScreenPacked(uint32_t b) { return uint8_t(0x80 | ((b - 1) << 4) | (b - 1)); }

void ScreenAndTable(GifEncoder& e, uint32_t width, uint32_t height, uint32_t b, uint32_t background,
                    const RGBQuad* palette)
{
    e.Word(width);
    e.Word(height);
    e.Byte(ScreenPacked(b));
    e.Byte(uint8_t(background));
    e.Byte(0);
    e.Palette(palette, 1u << b);
}

}  // namespace

uint32_t WriteGIFImpl(uint32_t& code, CRGIO* dest, const uint8_t* pixels, uint32_t width, uint32_t height,
                      uint32_t rowStride, uint32_t background, int32_t transparentIndex, uint32_t bitsPerPixel,
                      const RGBQuad* palette, uint32_t flags)
{
    if (!pixels || !palette || bitsPerPixel > 8) return code = kRgBadParameter, 0;
    GifEncoder e(dest);
    if (!e.TablesOk()) return code = kRgOutOfMemory, 0;
    // A table of one entry cannot be described: the smallest table has two.
    const uint32_t b = std::max<uint32_t>(bitsPerPixel, 1);
    // Graphic control blocks belong to 89a, so 87a is used when no index is transparent.
    e.Bytes(transparentIndex < 0 ? "GIF87a" : "GIF89a", 6);
    ScreenAndTable(e, width, height, b, background, palette);
    if (transparentIndex >= 0) {
        const uint8_t gce[8] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, uint8_t(transparentIndex), 0x00};
        e.Bytes(gce, 8);
    }
    e.Byte(0x2C);
    e.Word(0);
    e.Word(0);
    e.Word(width);
    e.Word(height);
    e.Byte((flags & 16) ? 0x40 : 0x00);
    if (!e.code) e.ImageData(pixels, width, height, rowStride, b, (flags & 16) != 0, (flags & 4) != 0);
    // After a cancel the file still gets its trailer. A set code blocks writing, so it is put
    // aside, and it comes back unless the trailer itself failed.
    if (!e.code || e.code == kRgCancelled) {
        const uint32_t keep = e.code;
        e.code = 0;
        e.Byte(0x3B);
        if (!e.code) e.code = keep;
    }
    code = e.code;
    uint32_t size = 0;
    if (dest) dest->GetSize(size);
    return size;
}

GifMultiWriter* InitWriteMultiframedGIFImpl(uint32_t& code, CRGIO* dest, uint32_t width, uint32_t height,
                                            uint32_t bitsPerPixel, const RGBQuad* palette, uint32_t background,
                                            int32_t transparentIndex, uint32_t loopCount, int32_t loopFlag)
{
    GifEncoder e(dest);
    if (!e.TablesOk()) return code = kRgOutOfMemory, nullptr;
    if (!palette || !dest || bitsPerPixel >= 9) return code = kRgBadParameter, nullptr;
    auto* w = static_cast<GifMultiWriter*>(plat::GlobalAllocZeroed(8));
    if (!w) return code = kRgOutOfMemory, nullptr;
    w->dest = dest;
    const uint32_t b = std::max<uint32_t>(bitsPerPixel, 1);
    e.Bytes("GIF89a", 6);
    ScreenAndTable(e, width, height, b, background, palette);
    if (transparentIndex >= 0) {
        const uint8_t gce[8] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, uint8_t(transparentIndex), 0x00};
        e.Bytes(gce, 8);
    }
    // Without this block the reader's loopCount stays 0, which the renderer takes as endless
    // repetition. The 16 bytes are introducer, label and length, eleven of name, then 3 and 1, the
    // layout that ReadExtension expects.
    if (loopFlag >= 0) {
        e.Bytes("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
        e.Word(loopCount);
        e.Byte(0);
    }
    if (e.code) {
        plat::GlobalFreeBlock(w);
        code = e.code;
        return nullptr;
    }
    return w;
}

bool AddGIFFrameImpl(uint32_t& code, GifMultiWriter* writer, const uint8_t* pixels, uint32_t width, uint32_t height,
                     uint32_t rowStride, uint32_t left, uint32_t top, uint32_t delay, int32_t transparentIndex,
                     uint32_t bitsPerPixel, const RGBQuad* palette, uint32_t disposal, uint32_t flags)
{
    GifEncoder e(writer ? writer->dest : nullptr);
    if (!e.TablesOk()) return code = kRgOutOfMemory, false;
    if (!writer || !pixels || ((flags & 64) && !palette)) return code = kRgBadParameter, false;
    const uint32_t b = std::clamp<uint32_t>(bitsPerPixel, 1, 8);
    const bool transparent = transparentIndex != -1;
    // Disposal 2 with a transparent index gives (2 << 2) | 1 = 9; flag 32 adds the user input bit.
    const uint8_t gcePacked = uint8_t(((disposal & 7) << 2) | (transparent ? 1 : 0) | ((flags & 32) ? 2 : 0));
    e.Byte(0x21);
    e.Byte(0xF9);
    e.Byte(0x04);
    e.Byte(gcePacked);
    e.Word(delay);
    e.Byte(transparent ? uint8_t(transparentIndex) : 0);
    e.Byte(0);
    e.Byte(0x2C);
    e.Word(left);
    e.Word(top);
    e.Word(width);
    e.Word(height);
    e.Byte(uint8_t(((flags & 16) ? 0x40 : 0) | ((flags & 64) ? (0x80 | (b - 1)) : 0)));
    if (flags & 64) e.Palette(palette, 1u << b);
    if (!e.code) e.ImageData(pixels, width, height, rowStride, b, (flags & 16) != 0, (flags & 4) != 0);
    // A frame that fails part way leaves its bytes in the stream; nothing is rolled back.
    code = e.code;
    return code == 0;
}

bool DestroyMultiGIFImpl(uint32_t& code, GifMultiWriter* writer)
{
    if (!writer) return code = kRgBadParameter, false;
    const uint8_t trailer = 0x3B;
    // The writer is freed whether or not the trailer could be written, so its pointer must not be
    // used after this call. The stream stays with the caller.
    const bool ok = writer->dest && fmt::WriteOrFail(*writer->dest, &trailer, 1, code);
    if (!writer->dest) code = kRgOperationFailed;
    plat::GlobalFreeBlock(writer);
    return ok;
}

// ---- Renderer ----

AnimatedGifRenderer* AnimatedGIFRenderInitImpl(uint32_t& code, CRGIO* source, uint32_t* width, uint32_t* height)
{
    auto* r = new (std::nothrow) AnimatedGifRenderer;
    if (!r) return code = kRgOutOfMemory, nullptr;
    GifDecoder d;
    // The reader can return true for a picture with indices outside its colour table and just set
    // d.code, so both are tested.
    if (!ReadMultiFrameGIFImpl(d, source, r->frames) || d.code) {
        code = d.code ? d.code : kRgGifFormat;
        delete r;
        return nullptr;
    }
    if (r->frames.frameCount == 0) {
        // Nothing to show: a file without any image.
        code = kRgGifFormat;
        delete r;
        return nullptr;
    }
    const uint64_t size = uint64_t(r->frames.screenWidth) * r->frames.screenHeight * 4;
    r->canvas.SetSize(size);
    r->saved.SetSize(size);
    if (!r->canvas.Data() || !r->saved.Data()) {
        code = kRgOutOfMemory;
        delete r;
        return nullptr;
    }
    // The canvas starts as transparent black and carries the picture from frame to frame.
    std::fill(r->canvas.begin(), r->canvas.end(), uint8_t(0));
    std::fill(r->saved.begin(), r->saved.end(), uint8_t(0));
    if (width) *width = r->frames.screenWidth;
    if (height) *height = r->frames.screenHeight;
    return r;
}

bool AnimatedGIFRenderNextFrameImpl(uint32_t& code, AnimatedGifRenderer* r, uint8_t* rgba, uint32_t* delay,
                                    uint32_t flags)
{
    if (!r || !rgba || !delay) return code = kRgBadParameter, false;
    GifFrameSet& set = r->frames;
    const uint32_t sw = set.screenWidth, sh = set.screenHeight;
    const RGBQuad bg = set.globalPalette[set.backgroundIndex & 0xFF];
    const GifFrame& f = set.frames[r->current];
    // Taken before the frame is drawn, as disposal 3 puts this picture back afterwards.
    if (f.disposal == 3) std::memcpy(r->saved.Data(), r->canvas.Data(), size_t(r->canvas.Count()));
    const RGBQuad* pal = f.localPalette ? f.palette : set.globalPalette;
    const auto* px = static_cast<const uint8_t*>(f.pixels);
    // The frame's part that lies on the screen.
    const uint32_t x0 = std::min(f.left, sw), y0 = std::min(f.top, sh);
    // The sum is formed in 64 bits so that it cannot wrap. With left 90, width 20 and a screen 100
    // wide, columns 90 to 99 are drawn.
    const uint32_t x1 = uint32_t(std::min<uint64_t>(uint64_t(f.left) + f.width, sw));
    const uint32_t y1 = uint32_t(std::min<uint64_t>(uint64_t(f.top) + f.height, sh));
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* src = px + uint64_t(y - f.top) * f.width + (x0 - f.left);
        uint8_t* dst = r->canvas.Data() + (uint64_t(y) * sw + x0) * 4;
        for (uint32_t x = x0; x < x1; ++x, ++src, dst += 4) {
            // An image without transparency has 0xFFFFFFFF here, which no byte equals.
            if (*src == f.transparentIndex) continue;
            const RGBQuad& c = pal[*src];
            dst[0] = c.red;
            dst[1] = c.green;
            dst[2] = c.blue;
            dst[3] = 255;
        }
    }
    *delay = f.delay;
    // The caller's copy is made before disposal, which prepares the canvas for the next frame.
    std::memcpy(rgba, r->canvas.Data(), size_t(r->canvas.Count()));
    if (f.disposal == 2 && x1 > x0 && y1 > y0) {
        // The cleared area becomes see-through when the background index is also the transparent
        // one and the frame uses the global palette; otherwise it is opaque.
        const uint8_t alpha = (f.transparentIndex == set.backgroundIndex && !f.localPalette) ? 0 : 255;
        const uint32_t colour = bg.red | (uint32_t(bg.green) << 8) | (uint32_t(bg.blue) << 16) | (uint32_t(alpha) << 24);
        uint32_t c = 0;
        FillSolidRectRGBImpl(c, r->canvas.Data(), sw, sh, sw * 4, x0, y0, x1 - x0, y1 - y0, colour, 4, 0);
    } else if (f.disposal == 3) {
        std::memcpy(r->canvas.Data(), r->saved.Data(), size_t(r->canvas.Count()));
    }
    if (r->current + 1 >= set.frameCount) {
        // False does not mean that nothing was drawn: rgba and delay already hold the last frame.
        // With flag 1, current stays on that frame.
        if (flags & 1) return code = kRgLastGifFrame, false;
        r->current = 0;
        // loopCount is the number of passes: with 3, the ends of the first two raise
        // loopsCompleted to 2, and the end of the third returns false.
        if (set.loopCount != 0 && r->loopsCompleted >= set.loopCount - 1) return code = kRgLastGifFrame, false;
        if (set.loopCount != 0) ++r->loopsCompleted;
        return true;
    }
    ++r->current;
    return true;
}

}  // namespace Rastergem
