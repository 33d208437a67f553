// One packed DIB laid onto another in place: 1-bit onto 1-bit, palette depths onto
// an 8-bit DIB through its palette, any depth onto a 24- or 32-bit DIB by an opacity
// mix (a 32-bit top optionally by its own alpha); and the export.
#include <algorithm>
#include <cstring>

#include "colour/colour_match.h"
#include "compositing/compositing_frame.h"
#include "compositing/compositing_ops.h"
#include "core/convert_rows.h"
#include "core/dib.h"
#include "rastergem_compositing.h"

namespace Rastergem {

namespace {

// Lays a packed DIB over another by checking both headers before a pixel is touched, deriving each
// one's geometry and then choosing one of three row routines: bit copy, nearest palette colour or
// byte mix. All three run under one row loop, which clips once and hands over a pair of rows with
// the column range. Failures put a code on the operation and return false. If progress reporting
// ends the loop early, the rows already written stay changed.
bool Fail(CRGImgOverlay& op, uint32_t code, const char* text = nullptr)
{
    if (text) DebugBreakHook(0, text);
    op.code = code;
    return false;
}

// A DIB's geometry from its header, in 64 bits.
struct Dib {
    const DibHeader* h;
    uint64_t width, height, stride;
    // The colour count is 0 above 8 bits, where no table is looked up.
    uint32_t bits, colours;
    const RGBQuad* table;
    const uint8_t* pixels;
};

Dib Layout(const void* p)
{
    Dib d;
    d.h = static_cast<const DibHeader*>(p);
    // Negative sizes become 0 before the unsigned conversion, which would otherwise make them
    // huge. The caller turns negative heights away after this; a negative width ends as an empty
    // overlap.
    d.width = uint64_t(std::max<int32_t>(d.h->biWidth, 0));
    d.height = uint64_t(std::max<int32_t>(d.h->biHeight, 0));
    d.bits = d.h->biBitCount;
    d.stride = DibStride(d.width, d.bits);
    d.colours = d.bits >= 1 && d.bits <= 8 ? DIBColourCount(*d.h) : 0;
    const auto* base = static_cast<const uint8_t*>(p);
    d.table = reinterpret_cast<const RGBQuad*>(base + kDibHeaderSize);
    // The rows follow whatever sits behind the header: 16 colours take 64 bytes, the three
    // bit-field masks take 12.
    const uint64_t extra = d.colours ? uint64_t(d.colours) * 4 : (d.h->biCompression == kBiBitfields ? 12 : 0);
    d.pixels = base + kDibHeaderSize + extra;
    return d;
}

inline uint32_t Index(const uint8_t* row, uint64_t u, uint32_t bits)
{
    // The leftmost pixel sits in the highest bits: at 1 bit u = 10 is bit 5 of byte 1, and at 4
    // bits u = 5 is the low half of byte 2.
    switch (bits) {
    case 1: return (row[u >> 3] >> (7 - (u & 7))) & 1u;
    case 4: return u & 1 ? row[u >> 1] & 0x0F : row[u >> 1] >> 4;
    default: return row[u];
    }
}

// The overlap in memory rows (bottom row first): the top's row r from its bottom lies
// on the bottom's row y' + r with y' = H - h - y.
struct Placement {
    int64_t left, right, first, last, yMem;
};

Placement Place(const Dib& b, const Dib& t, int32_t x, int32_t y)
{
    Placement p;
    // With H = 100, h = 20 and y = 10 this is 70: the top covers memory rows 70..89, which are
    // rows 10..29 counted from the upper edge.
    p.yMem = int64_t(b.height) - int64_t(t.height) - y;
    int64_t top, bottom;
    OverlapEdges(p.left, top, p.right, bottom, int64_t(b.width), int64_t(b.height), int64_t(t.width),
                 int64_t(t.height), x, p.yMem);
    p.first = top;
    p.last = bottom;
    return p;
}

template <class Row>
bool EachMemoryRow(CRGImgOverlay& op, const Dib& b, const Dib& t, int32_t x, int32_t y, Row row)
{
    const Placement p = Place(b, t, x, y);
    // A top that misses the bottom altogether is a success that changes nothing.
    if (p.left >= p.right || p.first >= p.last) return true;
    // The layout views pixels as const for both images; this one came in through the writable
    // bottom pointer.
    uint8_t* bits = const_cast<uint8_t*>(b.pixels);
    for (int64_t m = p.first; m < p.last; ++m) {
        // In a non-empty overlap m is never below yMem, so the top's row index is not negative:
        // yMem = -5 starts at m = 0 with the top's row 5.
        row(bits + uint64_t(m) * b.stride, t.pixels + uint64_t(m - p.yMem) * t.stride, p.left, p.right,
            int64_t(x));
        if (!ReportProgress(op.code, uint32_t(m - p.first), uint32_t(p.last - p.first))) return false;
    }
    return true;
}

// Copies index bits without looking at either colour table, so a 1 in the top shows as the
// bottom's colour 1.
bool OverlayDIB1BitOn1Bit(CRGImgOverlay& op, const Dib& b, const Dib& t, int32_t x, int32_t y)
{
    return EachMemoryRow(op, b, t, x, y, [&](uint8_t* d, const uint8_t* s, int64_t l, int64_t r, int64_t x0) {
        for (int64_t u = l; u < r; ++u) {
            const uint8_t bit = uint8_t(0x80u >> (u & 7));
            if (Index(s, uint64_t(u - x0), 1)) d[u >> 3] |= bit;
            else d[u >> 3] &= uint8_t(~bit);
        }
    });
}

bool OverlayDIBOn8Bit(CRGImgOverlay& op, const Dib& b, const Dib& t, int32_t x, int32_t y)
{
    CRGImgColorMatch matcher;
    // The matcher gets the bottom's palette once, before the rows, because the bytes written are
    // indices into that table.
    matcher.SetPalette(b.table, std::min<uint32_t>(b.colours, 256));
    return EachMemoryRow(op, b, t, x, y, [&](uint8_t* d, const uint8_t* s, int64_t l, int64_t r, int64_t x0) {
        for (int64_t u = l; u < r; ++u) {
            const uint32_t i = Index(s, uint64_t(u - x0), t.bits);
            if (i >= t.colours) continue;  // beyond the top's colour table: the pixel stays
            const RGBQuad& P = t.table[i];
            d[u] = matcher.FindClosestColor(P.red, P.green, P.blue);
        }
    });
}

}  // namespace

bool OverlayDIBOnDIBImpl(CRGImgOverlay& op, void* bottom, const void* top, int32_t x, int32_t y, uint32_t flags,
                         double opacity)
{
    op.code = 0;
    OperationScope scope;
    // The same buffer for both is refused, as the rows would be read while being overwritten.
    if (!bottom || !top || bottom == top) return Fail(op, kRgBadParameter);
    const auto* bh = static_cast<const DibHeader*>(bottom);
    const auto* th = static_cast<const DibHeader*>(top);
    if (bh->biSize != kDibHeaderSize || th->biSize != kDibHeaderSize) return Fail(op, kRgBadParameter);
    // Colour tables longer than their depth allows would put the rows anywhere.
    for (const DibHeader* h : {bh, th})
        if (h->biBitCount >= 1 && h->biBitCount <= 8 && h->biClrUsed > (1u << h->biBitCount))
            return Fail(op, kRgBadParameter);
    const Dib b = Layout(bottom), t = Layout(top);
    // An 8-bit bottom under a deeper top, or a 1-bit bottom under anything but 1 bit, falls
    // through and is refused by the depth check below.
    const bool palettePath = (b.bits == 1 && t.bits == 1) || (b.bits == 8 && t.bits <= 8);
    if (palettePath) {
        // Rows are read raw: compressed rows and top-down ones have no place here.
        if (bh->biCompression != kBiRgb)
            return Fail(op, kRgNoPalette, "Unsupported compression type for bottom image in DIB Overlay\n");
        if (th->biCompression != kBiRgb)
            return Fail(op, kRgNoPalette, "Unsupported compression type for top image in DIB Overlay\n");
        if (bh->biHeight < 0 || th->biHeight < 0)
            return Fail(op, kRgBadParameter, "Unsupported DIB orientation in DIB Overlay\n");
        // Depths such as 2 pass the test for at most 8 bits, but Index would read them as one byte
        // a pixel.
        if (t.bits != 1 && t.bits != 4 && t.bits != 8) return Fail(op, kRgBadParameter);
        return b.bits == 1 ? OverlayDIB1BitOn1Bit(op, b, t, x, y) : OverlayDIBOn8Bit(op, b, t, x, y);
    }
    if ((b.bits != 24 && b.bits != 32)) return Fail(op, kRgNoPalette, "Unsupported bit depth in DIB Overlay\n");
    if (bh->biCompression != kBiRgb)
        return Fail(op, kRgNoPalette, "Unsupported compression type for bottom image in DIB Overlay\n");
    if (th->biCompression != kBiRgb && th->biCompression != kBiBitfields)
        return Fail(op, kRgNoPalette, "Unsupported compression type for top image in DIB Overlay\n");
    if (bh->biHeight < 0 || th->biHeight < 0)
        return Fail(op, kRgBadParameter, "Unsupported DIB orientation in DIB Overlay\n");
    if (t.bits != 1 && t.bits != 4 && t.bits != 8 && t.bits != 16 && t.bits != 24 && t.bits != 32)
        return Fail(op, kRgBadParameter);

    const uint32_t step = b.bits == 24 ? 3 : 4;
    // The opacity is clamped: beyond 0..1 the mixes leave the bytes.
    double A[256], B[256], U[256], V[256];
    // Only the exact tables are needed, so a mix is truncated once, after the sum: 101 on 101 at
    // 0.5 gives 50.5 + 50.5 = 101, where truncated halves would give 100.
    BuildOpacityTables<uint8_t>(ClampOpacity(opacity), A, B, nullptr, nullptr, 256);
    BuildUnitRamps(U, V);
    BitFieldShift shifts[3] = {};
    const bool masks = t.bits == 16 && th->biCompression == kBiBitfields;
    if (masks) {
        uint32_t m[3];
        // Copied bytewise, since a packed DIB in a caller's buffer need not be aligned for 32-bit
        // reads.
        std::memcpy(m, reinterpret_cast<const uint8_t*>(top) + kDibHeaderSize, 12);
        GetBitFieldShifts(m, shifts);
    }
    uint32_t maskBits[3] = {0, 0, 0};
    if (masks) std::memcpy(maskBits, reinterpret_cast<const uint8_t*>(top) + kDibHeaderSize, 12);
    // Isolates one channel and moves it to the top of a byte: with the mask 0xF800 a full red goes
    // right by 8 to 248, and with 0x001F a full blue goes left by 3 to 248.
    auto channel = [&](uint32_t v, int c) -> uint32_t {
        const uint32_t w = v & maskBits[c] & 0xFFFF;
        const uint32_t s = shifts[c].direction > 0 ? w >> shifts[c].shift : w << shifts[c].shift;
        return s & 0xFF;  // the mask's top bit lands on bit 7: one byte
    };
    const bool ownAlpha = t.bits == 32 && (flags & 1);
    return EachMemoryRow(op, b, t, x, y, [&](uint8_t* row, const uint8_t* s, int64_t l, int64_t r, int64_t x0) {
        uint8_t* d = row + uint64_t(l) * step;
        for (int64_t u = l; u < r; ++u, d += step) {
            // The overlap's left edge is never left of x0, so the top's column cannot be negative.
            const uint64_t tu = uint64_t(u - x0);
            uint32_t bgr[3];
            switch (t.bits) {
            case 16: {
                const uint32_t v = uint32_t(s[2 * tu]) | uint32_t(s[2 * tu + 1]) << 8;
                if (masks) {
                    // The masks are stored red, green, blue while the pixel bytes run blue first,
                    // hence the reversed indices.
                    bgr[0] = channel(v, 2), bgr[1] = channel(v, 1), bgr[2] = channel(v, 0);
                } else {
                    // Five bits a channel, widened with zeros below: 0x7FFF becomes 248, 248, 248
                    // rather than 255.
                    bgr[0] = (v & 31) * 8, bgr[1] = (v >> 2) & 248, bgr[2] = (v >> 7) & 248;
                }
                break;
            }
            case 24: bgr[0] = s[3 * tu], bgr[1] = s[3 * tu + 1], bgr[2] = s[3 * tu + 2]; break;
            case 32: {
                const uint8_t* p = s + 4 * tu;
                if (ownAlpha) {
                    const uint32_t a = p[3];
                    // The weights come from the pixel's alpha alone: 200 on 100 at alpha 128 is
                    // 100.39 + 49.80, stored as 150.
                    for (int k = 0; k < 3; ++k) d[k] = uint8_t(p[k] * U[a] + d[k] * V[a]);
                } else {
                    d[0] = p[0], d[1] = p[1], d[2] = p[2];
                }
                // This leaves the switch for the next pixel, so 32-bit tops skip the opacity mix;
                // the loop header still advances d.
                continue;
            }
            default: {
                const uint32_t i = Index(s, tu, t.bits);
                if (i >= t.colours) continue;  // beyond the top's colour table: the pixel stays
                const RGBQuad& P = t.table[i];
                bgr[0] = P.blue, bgr[1] = P.green, bgr[2] = P.red;
            }
            }
            // Only three bytes are written, so a 32-bit bottom keeps its fourth byte.
            for (int k = 0; k < 3; ++k) d[k] = uint8_t(A[bgr[k]] + B[d[k]]);
        }
    });
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_OverlayDIBOnDIB(void* bottom, const void* top, int32_t x, int32_t y, uint32_t flags,
                                              uint32_t, double opacity)
{
    return RunCompositingExport("rg6_OverlayDIBOnDIB", [&](uint32_t& code) {
        CRGImgOverlay op;
        const bool ok = OverlayDIBOnDIBImpl(op, bottom, top, x, y, flags, opacity);
        // The code is handed over on success too, because the export frame records it either way.
        code = op.code;
        return ok;
    });
}
