// Overlays of packed 1- and 4-bit images and the two-colour 1-bit drawing, with the
// exports of the 1-bit overlays.
#include "compositing/bit_overlay.h"

#include "colour/colour_match.h"
#include "compositing/compositing_frame.h"
#include "rastergem_compositing.h"

namespace Rastergem {

namespace {

// Gives the covered area in bottom coordinates, so a bottom column u matches top column u - x, and
// row v matches top row v - y.
OverlapBox Overlap(uint32_t W, uint32_t H, uint32_t w, uint32_t h, int32_t x, int32_t y)
{
    return OverlapRect(PackPair(W, H), PackPair(w, h), PackPosition(x, y));
}

// Column 0 is the highest bit of byte 0. Column 10 lies in byte 1 and is shifted down by 5.
inline uint32_t Bit(const uint8_t* row, uint64_t u) { return (row[u >> 3] >> (7 - (u & 7))) & 1u; }
// Rewrites the whole byte with one bit changed, so the seven neighbours keep their values. Any b
// other than 0 sets the bit.
inline void SetBit(uint8_t* row, uint64_t u, uint32_t b)
{
    const uint8_t m = uint8_t(0x80u >> (u & 7));
    row[u >> 3] = b ? uint8_t(row[u >> 3] | m) : uint8_t(row[u >> 3] & ~m);
}

// Combines a top row into a bottom row bit by bit, or whole bytes where the overlap's
// left edge and x are multiples of 8 (then the bits of the last partial byte).
template <class Op>
void CombineRow(uint8_t* b, const uint8_t* t, const OverlapBox& box, int32_t x, Op op)
{
    // Both row pointers stand at column 0 of their images, not at the overlap; the offsets are
    // applied below.
    int64_t u = box.left;
    // Whole bytes can be combined only if a byte of the bottom lines up with a byte of the top.
    // With left 8, right 29 and x 8, two bytes are combined from bottom byte 1 and top byte 0, u
    // moves on to 24, and columns 24 to 28 follow bit by bit. With x 3 every bit takes the slow
    // path.
    if ((box.left & 7) == 0 && (int64_t(x) & 7) == 0) {
        const uint64_t whole = uint64_t(box.right - box.left) / 8;
        uint8_t* bd = b + (box.left >> 3);
        const uint8_t* td = t + ((box.left - x) >> 3);
        // The operation works on 32-bit values, and the complementing ones set the upper bits too,
        // so the result is cut back to a byte.
        for (uint64_t k = 0; k < whole; ++k) bd[k] = uint8_t(op(bd[k], td[k]));
        u += int64_t(whole) * 8;
    }
    // Masking with 1 is what lets the same operation serve for bytes and for single bits: ~(1 | 0)
    // has its upper bits set, and SetBit would take any nonzero value as a 1.
    for (; u < box.right; ++u) SetBit(b, uint64_t(u), op(Bit(b, uint64_t(u)), Bit(t, uint64_t(u - x))) & 1u);
}

// The common frame of the unmasked 1-bit overlays: it checks the images, finds the overlap and
// hands each row pair to CombineRow with the caller's bit rule. Here op carries the outcome code
// and combine is the rule, called with the bottom's bits first and the top's second.
template <class Op>
bool OneBitRows(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x, int32_t y,
                bool flip, Op combine)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || bottom == top || !RowsFitBits(width, height, 1, stride) ||
        !RowsFitBits(topWidth, topHeight, 1, topStride))
        return FailOp(op, kRgBadParameter);
    const OverlapBox box = Overlap(width, height, topWidth, topHeight, x, y);
    if (box.Empty()) return true;
    for (int64_t v = box.top; v < box.bottom; ++v) {
        int64_t tv = v - y;
        // Only the row order is turned: in a top of 10 rows, row 0 of the placed image is read
        // from stored row 9. The overlap was found before this, so x and y place the image as it
        // appears after turning.
        if (flip) tv = int64_t(topHeight) - 1 - tv;
        CombineRow(bottom + uint64_t(v) * stride, top + uint64_t(tv) * topStride, box, x, combine);
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// The entry's reserved byte is the weight of its colour. For BGR pixels the entry's red and blue
// change places, and a fourth byte is never touched, so three- and four-channel pixels can share
// this.
inline void BlendPair(uint8_t* d, const RGBQuad& e, bool bgr)
{
    const uint32_t a = e.reserved;
    d[0] = Blend255(d[0], bgr ? e.blue : e.red, a);
    d[1] = Blend255(d[1], e.green, a);
    d[2] = Blend255(d[2], bgr ? e.red : e.blue, a);
}

// Paints every covered pixel with the entry its top bit selects. Both bit values draw, so zeros
// show the bottom unchanged only if the first entry's weight or the flags make it so.
bool Draw1BitColorOnRGBACore(CRGImgOverlay& op, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                             int32_t x, int32_t y, const RGBQuad* pair, uint32_t flags, const JobRect* band)
{
    op.code = 0;
    OperationScope scope(band ? nullptr : GetThreadState());
    uint8_t* dst = bottom.Pixels();
    const uint8_t* src = top.ConstPixels();
    const uint32_t c = bottom.channels;
    // The bottom is measured in bits as well, 24 or 32 to a pixel, and the top at one bit whatever
    // its view says about channels.
    if (!dst || !src || static_cast<const void*>(dst) == static_cast<const void*>(src) || !pair ||
        (c != 3 && c != 4) || !RowsFitBits(bottom.width, bottom.height, 8 * c, bottom.stride) ||
        !RowsFitBits(top.width, top.height, 1, top.stride))
        return FailOp(op, kRgBadParameter);
    OverlapBox box;
    if (!IntersectBand(Overlap(bottom.width, bottom.height, top.width, top.height, x, y), band, box))
        return FailOp(op, kRgBadParameter);
    const bool bgr = flags & 1;
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* d = dst + uint64_t(v) * bottom.stride + uint64_t(box.left) * c;
        const uint8_t* t = src + uint64_t(v - y) * top.stride;
        for (int64_t u = box.left; u < box.right; ++u, d += c) {
            const uint32_t bit = Bit(t, uint64_t(u - x));
            const RGBQuad& e = pair[bit];
            // For four channels the flags are tried in the order 0x02, 0x08, 0x10, and the first
            // that is set decides. 0x02 leaves the colours alone and, only together with 0x04,
            // writes the second entry's weight as alpha under one bits. 0x08 stores the entry
            // outright without blending.
            if (c == 3) {
                BlendPair(d, e, bgr);
            } else if (flags & 0x02) {
                if ((flags & 0x04) && bit) d[3] = pair[1].reserved;
            } else if (flags & 0x08) {
                d[0] = bgr ? e.blue : e.red, d[1] = e.green, d[2] = bgr ? e.red : e.blue, d[3] = e.reserved;
            } else {
                BlendPair(d, e, bgr);
                // Without 0x10 the alpha becomes the entry's weight even when that weight is 0, so
                // such a pixel keeps its colours but turns fully transparent.
                if (!(flags & 0x10)) d[3] = e.reserved;
            }
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

}  // namespace

// Turns the flags into a bit rule and leaves checks, overlap and rows to OneBitRows. Bit 0x02
// counts only when bit 0x01 is set too.
bool Overlay1BitImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                     const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                     int32_t y, uint32_t flags)
{
    const bool flip = flags & 0x08;
    auto run = [&](auto combine) {
        return OneBitRows(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, x, y, flip, combine);
    };
    // A copy carries the top's zeros over as well, so it can clear bottom bits as well as set
    // them.
    if (!(flags & 1)) return run([](uint32_t, uint32_t t) { return t; });
    if (flags & 2) return run([](uint32_t b, uint32_t t) { return b | t; });
    return run([](uint32_t b, uint32_t t) { return b & t; });
}

// As the flag version, but the rule comes from a number; the same value also carries the
// upside-down bit.
bool Overlay1BitRopImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                        const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                        int32_t y, uint32_t rop)
{
    const bool flip = rop & 0x08;
    auto run = [&](auto combine) {
        return OneBitRows(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, x, y, flip, combine);
    };
    // The upside-down bit is removed before the choice, so 0x09 is an AND with the top turned
    // over.
    switch (rop & ~0x08u) {
    case 1: return run([](uint32_t b, uint32_t t) { return b & t; });
    case 2: return run([](uint32_t b, uint32_t t) { return b | t; });
    case 3: return run([](uint32_t b, uint32_t t) { return b ^ t; });
    case 4: return run([](uint32_t b, uint32_t t) { return ~(b | t); });
    case 5: return run([](uint32_t b, uint32_t t) { return ~(b & t); });
    case 6: return run([](uint32_t b, uint32_t t) { return ~(b ^ t); });
    // An unknown operation still goes through the checks and the rows, writing back the bits that
    // were there.
    default: return run([](uint32_t b, uint32_t) { return b; });
    }
}

// Works bit by bit throughout, since the mask may stop any single pixel. The mask has its own
// stride but is read at the top's row and column, so it moves with the top. Bit 0x08 has no effect
// here.
bool Overlay1BitMaskedImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                           const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride,
                           const uint8_t* mask, uint32_t maskStride, int32_t x, int32_t y, uint32_t flags)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || !mask || top == bottom || !RowsFitBits(width, height, 1, stride) ||
        !RowsFitBits(topWidth, topHeight, 1, topStride) || !RowsFitBits(topWidth, topHeight, 1, maskStride))
        return FailOp(op, kRgBadParameter);
    const OverlapBox box = Overlap(width, height, topWidth, topHeight, x, y);
    if (box.Empty()) return true;
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* b = bottom + uint64_t(v) * stride;
        const uint8_t* t = top + uint64_t(v - y) * topStride;
        const uint8_t* m = mask + uint64_t(v - y) * maskStride;
        for (int64_t u = box.left; u < box.right; ++u) {
            const uint64_t tu = uint64_t(u - x);
            if (!Bit(m, tu)) continue;
            const uint32_t tb = Bit(t, tu);
            // A copy writes either value, 0x01 with 0x02 writes only ones, and 0x01 alone writes
            // only zeros. In the cases left over the bottom bit already holds the result.
            if (!(flags & 1)) SetBit(b, uint64_t(u), tb);
            else if ((flags & 2) && tb) SetBit(b, uint64_t(u), 1);
            else if (!(flags & 2) && !tb) SetBit(b, uint64_t(u), 0);
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// Replaces the covered bottom pixels by the top's, without any blending or raster rule.
bool Overlay4BitImpl(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                     const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                     int32_t y)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || bottom == top || !RowsFitBits(width, height, 4, stride) ||
        !RowsFitBits(topWidth, topHeight, 4, topStride))
        return FailOp(op, kRgBadParameter);
    const OverlapBox box = Overlap(width, height, topWidth, topHeight, x, y);
    if (box.Empty()) return true;
    // Even columns lie in the upper half of a byte: column 2 is the high nibble of byte 1, column
    // 3 its low nibble.
    auto nibble = [](const uint8_t* row, uint64_t u) { return u & 1 ? row[u >> 1] & 0x0F : row[u >> 1] >> 4; };
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* b = bottom + uint64_t(v) * stride;
        const uint8_t* t = top + uint64_t(v - y) * topStride;
        int64_t u = box.left;
        // Whole bytes can be copied only if both images start on an even column. With left 2,
        // right 7 and x 2, two bytes go to bottom bytes 1 and 2, and column 6 is left for the
        // nibble loop.
        if ((box.left & 1) == 0 && (int64_t(x) & 1) == 0) {
            const uint64_t whole = uint64_t(box.right - box.left) / 2;
            std::copy(t + ((box.left - x) >> 1), t + ((box.left - x) >> 1) + whole, b + (box.left >> 1));
            u += int64_t(whole) * 2;
        }
        for (; u < box.right; ++u) {
            const uint8_t n = uint8_t(nibble(t, uint64_t(u - x)));
            uint8_t& d = b[uint64_t(u) >> 1];
            // The other half of the byte belongs to the neighbouring pixel, which may lie outside
            // the overlap, so it is kept.
            d = u & 1 ? uint8_t((d & 0xF0) | n) : uint8_t((d & 0x0F) | (n << 4));
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// A palette image cannot hold a mixed colour, so each index is looked up, blended as a colour and
// matched back to an index.
bool Draw1BitColorOn8Bit(CRGImgOverlay& op, uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                         const uint8_t* top, uint32_t topWidth, uint32_t topHeight, uint32_t topStride, int32_t x,
                         int32_t y, uint32_t paletteCount, const RGBQuad* palette, const RGBQuad* pair)
{
    op.code = 0;
    OperationScope scope;
    if (!bottom || !top || bottom == top || !palette || !pair || paletteCount == 0 ||
        !RowsFitBits(width, height, 8, stride) || !RowsFitBits(topWidth, topHeight, 1, topStride))
        return FailOp(op, kRgBadParameter);
    const OverlapBox box = Overlap(width, height, topWidth, topHeight, x, y);
    if (box.Empty()) return true;
    // An index is one byte, so entries beyond 256 could not be stored in the image.
    const uint32_t count = paletteCount < 256 ? paletteCount : 256;
    CRGImgColorMatch matcher;
    // The palette is set once, ahead of the rows, as every pixel's search uses the same entries.
    matcher.SetPalette(palette, count);
    for (int64_t v = box.top; v < box.bottom; ++v) {
        uint8_t* b = bottom + uint64_t(v) * stride;
        const uint8_t* t = top + uint64_t(v - y) * topStride;
        for (int64_t u = box.left; u < box.right; ++u) {
            if (b[u] >= count) continue;
            const RGBQuad& e = pair[Bit(t, uint64_t(u - x))];
            const RGBQuad& p = palette[b[u]];
            const uint32_t a = e.reserved;
            b[u] = matcher.FindClosestColor(Blend255(p.red, e.red, a), Blend255(p.green, e.green, a),
                                            Blend255(p.blue, e.blue, a));
        }
        if (!ReportProgress(op.code, uint32_t(v - box.top), box.Height())) return false;
    }
    return true;
}

// Splits the overlap into row bands and leaves the drawing to the core. Each band has its own
// operation object, so that bands do not write to one shared code; the dispatcher's result becomes
// the caller's.
bool Draw1BitColorOnRGBA(CRGImgOverlay& op, CRGImgBufBase<uint8_t>& bottom, const CRGImgBufBase<uint8_t>& top,
                         int32_t x, int32_t y, const RGBQuad* pair, uint32_t flags)
{
    op.code = 0;
    const OverlapBox box = Overlap(bottom.width, bottom.height, top.width, top.height, x, y);
    if (box.Empty()) return true;
    op.code = RunOverlayRows(flags, box, [&](const JobRect* band) -> uint32_t {
        CRGImgOverlay local;
        Draw1BitColorOnRGBACore(local, bottom, top, x, y, pair, flags, band);
        return local.code;
    });
    return op.code == 0;
}

}  // namespace Rastergem

using namespace Rastergem;

// Any rop other than 0 wins and flags is then not read at all, so an upside-down top must be asked
// for by bit 0x08 of rop. A rop of just 0x08 names no operation and leaves the bottom's bits as
// they were.
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay1Bit(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                          const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                          uint32_t topStride, int32_t x, int32_t y, uint32_t rop, uint32_t flags)
{
    return RunCompositingExport("rg6_Overlay1Bit", [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok =
            rop ? Overlay1BitRopImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, x, y, rop)
                : Overlay1BitImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride, x, y, flags);
        code = op.code;
        return ok;
    });
}

// Passes the mask on with its own stride, which may differ from the top's.
RG_EXPORT RGBOOL RG_CALL _rg6_Overlay1BitMasked(uint8_t* bottom, uint32_t width, uint32_t height, uint32_t stride,
                                                const uint8_t* top, uint32_t topWidth, uint32_t topHeight,
                                                uint32_t topStride, const uint8_t* mask, uint32_t maskStride,
                                                int32_t x, int32_t y, uint32_t flags)
{
    return RunCompositingExport("rg6_Overlay1BitMasked", [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok = Overlay1BitMaskedImpl(op, bottom, width, height, stride, top, topWidth, topHeight, topStride,
                                              mask, maskStride, x, y, flags);
        code = op.code;
        return ok;
    });
}
