// Resizes that keep a reserved value from mixing with its neighbours: a
// transparent palette index, or a mask colour in 3- and 4-channel images.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "colour/colour_match.h"
#include "geometry/resize.h"

namespace Rastergem {

namespace {
// Bilinear resizes that treat one value as reserved: beside it a whole neighbour is taken instead
// of a blend. The palette version works on indices, blending two pairs across and the results
// down, and maps each blended colour back to an index. The colour versions compare whole pixels
// with a mask value, either over all four neighbours at once or in separate passes across and
// down. The two entry points at the end choose among them, and failures come back as false with
// the reason in `code`.
inline double MaskStep(uint32_t nIn, uint32_t nOut)
{
    const double s = double(nIn) / double(nOut);
    // Enlarging uses a slightly shorter step, so the last samples run less far past the last
    // pixel: 4 to 8 gives 0.4375 and a last position of 3.0625, where the plain 0.5 would reach
    // 3.5.
    return nIn < nOut ? (double(nIn) - s) / double(nOut) : s;
}

// Bilinear column table: fraction and both neighbours, cut to the width.
struct MaskColumns {
    std::unique_ptr<double[]> fr;
    std::unique_ptr<uint32_t[]> c0, c1;
    bool Build(uint32_t iw, uint32_t ow)
    {
        // The three arrays are checked together afterwards; what was obtained is freed by the
        // owners when Build fails.
        fr.reset(geo::NewArray<double>(ow));
        c0.reset(geo::NewArray<uint32_t>(ow));
        c1.reset(geo::NewArray<uint32_t>(ow));
        if (!fr || !c0 || !c1) return false;
        const double xs = MaskStep(iw, ow);
        for (uint32_t x = 0; x < ow; ++x) {
            const double pos = x * xs;
            const uint64_t i = uint64_t(pos);
            fr[x] = pos - std::trunc(pos);
            c0[x] = uint32_t(std::min<uint64_t>(i, iw - 1));
            // At the right edge both neighbours become the last pixel, so the fraction no longer
            // matters: with width 4, position 3.0625 gives columns 3 and 3.
            c1[x] = uint32_t(std::min<uint64_t>(i + 1, iw - 1));
        }
        return true;
    }
};

// A pixel as the mask colour test reads it.
inline uint32_t MaskValue(const uint8_t* p, uint32_t ch, bool ignoreFourth)
{
    // The first byte is the lowest, so bytes 0x10, 0x20, 0x30 read as 0x302010. Unless a fourth
    // byte is read the top byte is 0, and a mask with anything there never matches.
    uint32_t v = p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    if (ch == 4 && !ignoreFourth) v |= uint32_t(p[3]) << 24;
    return v;
}

// Resizes palette indices with T as the transparent one. Every intermediate result is an index
// again, so one output pixel may need up to three colour matches.
bool PaletteTransparent(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                        uint32_t ow, uint32_t oh, uint32_t os, const void* palette, uint32_t count, uint8_t T)
{
    // Resizing in place is refused, since written rows would replace source rows still to be read.
    if (!in || !out || !palette || in == out || !iw || !ih || !ow || !oh || iw > is || ow > os || !count)
        return code = kRgBadParameter, false;
    // Equal sizes and strides need no colour matching, so the indices pass through unchanged.
    // Equal sizes with different strides go through the blend with step 1 and fractions of 0.
    if (iw == ow && ih == oh && is == os) {
        for (uint32_t y = 0; y < ih; ++y) std::memcpy(out + size_t(y) * os, in + size_t(y) * is, iw);
        return true;
    }
    OperationScope scope;
    const bool hasProgress = HasProgressCallback();
    // Indices at or above the count read as black, never beyond the caller's array.
    RGBQuad pal[256] = {};
    std::memcpy(pal, palette, size_t(std::min<uint32_t>(count, 256)) * sizeof(RGBQuad));
    std::unique_ptr<CRGImgColorMatch> match(new (std::nothrow) CRGImgColorMatch);
    MaskColumns cols;
    if (!match || !cols.Build(iw, ow)) return code = kRgOutOfMemory, false;
    match->SetPalette(pal, std::min<uint32_t>(count, 256));
    // t is the share of b. With a transparent and b = 7, t = 0.3 gives T and t = 0.7 gives 7, with
    // no colour match in either case.
    auto blend = [&](uint8_t a, uint8_t b, double t) -> uint8_t {
        if ((a == T && (b == T || t < 0.5)) || (b == T && t > 0.5)) return T;
        if (a == T && t > 0.5) return b;
        if (b == T && t < 0.5) return a;
        auto mix = [&](uint8_t RGBQuad::*k) {
            // Mixes one colour component, looked up through a member pointer: 100 in a and 200 in
            // b at t = 0.25 give 125.
            return geo::StoreTruncClamp<uint8_t>(double(pal[b].*k) * t + double(pal[a].*k) * (1 - t));
        };
        return match->FindClosestColor(mix(&RGBQuad::red), mix(&RGBQuad::green), mix(&RGBQuad::blue));
    };
    const double ys = MaskStep(ih, oh);
    for (uint32_t y = 0; y < oh; ++y) {
        const double p = y * ys;
        const uint64_t iy = uint64_t(p);
        const double fy = p - std::trunc(p);
        const uint8_t* r0 = in + size_t(std::min<uint64_t>(iy, ih - 1)) * is;
        const uint8_t* r1 = in + size_t(std::min<uint64_t>(iy + 1, ih - 1)) * is;
        uint8_t* o = out + size_t(y) * os;
        for (uint32_t x = 0; x < ow; ++x) {
            const double fx = cols.fr[x];
            // Both blends across share the column's fraction; their index results are then blended
            // down with the row's.
            const uint8_t top = blend(r0[cols.c0[x]], r0[cols.c1[x]], fx);
            const uint8_t bottom = blend(r1[cols.c0[x]], r1[cols.c1[x]], fx);
            o[x] = blend(top, bottom, fy);
        }
        if (!geo::Progress(hasProgress, code, y, oh)) return false;
    }
    return true;
}

// Tests and blends all four neighbours in one step, for 3 or 4 channels.
bool MaskColourBilinear(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                        uint32_t ow, uint32_t oh, uint32_t os, uint32_t mask, uint32_t ch, uint32_t flags)
{
    if (!in || !out || in == out || !iw || !ih || !ow || !oh || (ch != 3 && ch != 4) || uint64_t(iw) * ch > is ||
        uint64_t(ow) * ch > os)
        return code = kRgBadParameter, false;
    OperationScope scope;
    const bool hasProgress = HasProgressCallback();
    // Bit 1 keeps the fourth channel out of the comparison only; it is still blended or copied
    // with the others.
    const bool ignoreFourth = flags & 2;
    MaskColumns cols;
    if (!cols.Build(iw, ow)) return code = kRgOutOfMemory, false;
    const double ys = MaskStep(ih, oh);
    for (uint32_t y = 0; y < oh; ++y) {
        const double p = y * ys;
        const uint64_t iy = uint64_t(p);
        const double fy = p - std::trunc(p);
        const uint8_t* r0 = in + size_t(std::min<uint64_t>(iy, ih - 1)) * is;
        const uint8_t* r1 = in + size_t(std::min<uint64_t>(iy + 1, ih - 1)) * is;
        uint8_t* o = out + size_t(y) * os;
        for (uint32_t x = 0; x < ow; ++x) {
            const double fx = cols.fr[x];
            const uint8_t* p00 = r0 + size_t(cols.c0[x]) * ch;
            const uint8_t* p01 = r0 + size_t(cols.c1[x]) * ch;
            const uint8_t* p10 = r1 + size_t(cols.c0[x]) * ch;
            const uint8_t* p11 = r1 + size_t(cols.c1[x]) * ch;
            uint8_t* d = o + size_t(x) * ch;
            // A blend with the mask colour would yield shades that no longer equal it, so a single
            // match among the four ends the blending. With fx = 0.7 and fy = 0.2 the pixel p01 is
            // copied.
            if (MaskValue(p00, ch, ignoreFourth) == mask || MaskValue(p01, ch, ignoreFourth) == mask ||
                MaskValue(p10, ch, ignoreFourth) == mask || MaskValue(p11, ch, ignoreFourth) == mask) {
                // Next to the mask colour the nearest pixel is taken whole.
                const uint8_t* s = fy > 0.5 ? (fx > 0.5 ? p11 : p10) : (fx > 0.5 ? p01 : p00);
                std::memcpy(d, s, ch);
                continue;
            }
            // The four weights add up to 1: fx = 0.25 and fy = 0.5 give 0.375, 0.125, 0.375 and
            // 0.125.
            for (uint32_t c = 0; c < ch; ++c)
                d[c] = geo::StoreTruncClamp<uint8_t>(p00[c] * (1 - fx) * (1 - fy) + p01[c] * fx * (1 - fy) +
                                                     p10[c] * (1 - fx) * fy + p11[c] * fx * fy);
        }
        if (!geo::Progress(hasProgress, code, y, oh)) return false;
    }
    return true;
}

// Separable variant for three channels; a mask of all ones switches the test off.
bool MaskColourSeparable(uint32_t& code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                         uint32_t ow, uint32_t oh, uint32_t os, uint32_t mask)
{
    if (!in || !out || in == out || !iw || !ih || uint64_t(iw) * 3 > is || uint64_t(ow) * 3 > os)
        return code = kRgBadParameter, false;
    // Six doubles per output column: two resampled rows of three channels each.
    std::unique_ptr<double[]> rows(geo::NewArray<double>(uint64_t(ow) * 6)), pos(geo::NewArray<double>(ow));
    if (!rows || !pos) return code = kRgOutOfMemory, false;
    const bool test = mask != 0xFFFFFFFFu;
    // Uses the plain ratio held at the last pixel, not MaskStep: from 4 to 8 the positions run 0,
    // 0.5 and so on up to 3, and the last column stays at 3.
    for (uint32_t x = 0; x < ow; ++x) pos[x] = std::min(double(x) * iw / ow, double(iw - 1));
    auto resampleRow = [&](uint32_t r, double* dst) {
        const uint8_t* row = in + size_t(r) * is;
        for (uint32_t x = 0; x < ow; ++x) {
            const uint32_t i = uint32_t(pos[x]);
            const uint8_t* A = row + size_t(i) * 3;
            const uint8_t* B = row + size_t(std::min(i + 1, iw - 1)) * 3;
            // Position 2.25 gives wa = 0.75 and wb = 0.25. At the last pixel wa is 1 and wb is 0,
            // so B, which is then the same pixel, adds nothing.
            const double wa = (i + 1) - pos[x], wb = pos[x] - i;
            double* d = dst + size_t(x) * 3;
            // The nearer pixel is stored whole, so a mask pixel reaches the second pass with its
            // exact bytes; a tie takes B.
            if (test && (MaskValue(A, 3, false) == mask || MaskValue(B, 3, false) == mask)) {
                const uint8_t* s = wa > 0.5 ? A : B;
                for (int c = 0; c < 3; ++c) d[c] = s[c];
            } else {
                // Kept as doubles, so an ordinary pixel is truncated once, at the end of the
                // second pass.
                for (int c = 0; c < 3; ++c) d[c] = B[c] * wb + A[c] * wa;
            }
        }
    };
    const double ys = double(ih) / double(oh);
    double* row0 = rows.get();
    double* row1 = rows.get() + size_t(ow) * 3;
    for (uint32_t y = 0; y < oh; ++y) {
        const double sy = std::min(y * ys, double(ih - 1));
        const uint32_t iy = uint32_t(sy);
        // Both source rows are resampled anew for each output row; nothing carries over from the
        // previous one.
        resampleRow(iy, row0);
        resampleRow(std::min(iy + 1, ih - 1), row1);
        const double wA = (iy + 1) - sy, wB = sy - iy;
        uint8_t* o = out + size_t(y) * os;
        for (uint32_t x = 0; x < ow; ++x) {
            const double* A = row0 + size_t(x) * 3;
            const double* B = row1 + size_t(x) * 3;
            uint8_t a[3], b[3];
            // The mask test needs bytes. Pixels copied whole survive the truncation exactly, while
            // a blended pixel counts as masked if its truncated bytes happen to equal the mask.
            for (int c = 0; c < 3; ++c) a[c] = geo::StoreTruncClamp<uint8_t>(A[c]), b[c] = geo::StoreTruncClamp<uint8_t>(B[c]);
            uint8_t* d = o + size_t(x) * 3;
            if (test && (MaskValue(a, 3, false) == mask || MaskValue(b, 3, false) == mask)) {
                std::memcpy(d, wA > 0.5 ? a : b, 3);
            } else {
                // Blends the untruncated rows, not the byte copies made for the test.
                for (int c = 0; c < 3; ++c) d[c] = geo::StoreTruncClamp<uint8_t>(wB * B[c] + wA * A[c]);
            }
        }
    }
    return true;
}
}  // namespace

int32_t Resize8MaskedImpl(uint32_t* code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                          uint32_t ow, uint32_t oh, uint32_t os, const void* palette, uint32_t count,
                          uint8_t transparent)
{
    return PaletteTransparent(*code, in, iw, ih, is, out, ow, oh, os, palette, count, transparent);
}

int32_t ResizeImageMaskedImpl(uint32_t* code, const uint8_t* in, uint32_t iw, uint32_t ih, uint32_t is, uint8_t* out,
                              uint32_t ow, uint32_t oh, uint32_t os, uint32_t mask, uint32_t ch, uint32_t flags)
{
    // Bit 3 chooses the separable version for three channels only; with four it has no effect
    // here.
    if ((flags & 8) && ch == 3) return MaskColourSeparable(*code, in, iw, ih, is, out, ow, oh, os, mask);
    return MaskColourBilinear(*code, in, iw, ih, is, out, ow, oh, os, mask, ch, flags);
}

}  // namespace Rastergem
