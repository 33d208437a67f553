// Shears of 8-bit and 1-bit images and the reflection effect.
#include <algorithm>
#include <cmath>
#include <memory>

#include "compositing/bit_overlay.h"
#include "geometry/geo_common.h"
#include "geometry/resize.h"
#include "geometry/rotate.h"
#include "geometry/transforms/xform.h"
#include "rastergem_geometry.h"

namespace Rastergem {

namespace {

// Moves pixels between buffers the caller owns and answers 1, or 0 when a check, an allocation or
// the progress callback ends the work. Each shear entry point passes an axis to Shear8 or Shear1,
// which paint the whole output in the background first and then shift one row or column after
// another by an offset that changes linearly, so the output is |shear| larger along the shift.
// ReflectImageImpl builds the reflection in a buffer of its own, in the order resize, flip, fade,
// and copies it under the first rows of the picture at the end. It borrows the thread's nesting
// count and transform list on the way and puts both back.
inline bool GetBit(const uint8_t* row, uint64_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }
// Pixel 0 is the top bit of its byte, so x = 10 lands in byte 1 under mask 0x20. The other seven
// bits of that byte are kept.
inline void PutBit(uint8_t* row, uint64_t x, bool on)
{
    const uint8_t m = uint8_t(0x80u >> (x & 7));
    if (on) row[x >> 3] |= m;
    else row[x >> 3] &= uint8_t(~m);
}

// Exact offset of row (column) k of n for the smooth form.
inline double ShearOffset(int32_t s, uint32_t k, uint32_t n)
{
    // Offsets are never negative, whichever way the shear leans: 10 over 5 lines gives 10, 8, 6,
    // 4, 2, and -10 gives 0, 2, 4, 6, 8. The output therefore needs no shifted origin.
    if (s >= 0) return double(int64_t(n) - k) * s / n;
    return double(k) * -double(s) / n;
}

// The 8-bit shears along either axis: axis 0 moves rows sideways, axis 1 moves columns down.
int32_t Shear8(uint32_t* code, int axis, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
               int32_t shear, uint32_t ds, uint32_t background, uint32_t fast, uint32_t ch, const RGBQuad* palette,
               uint32_t count)
{
    OperationScope scope;
    *code = 0;
    // Only the smooth one-channel form needs a palette: its samples are indexes, which have to be
    // turned into colours before they can be blended. The whole-pixel form just copies them.
    if (!src || !dst || (ch != 1 && ch != 3 && ch != 4) || (ch == 1 && !fast && (!palette || !count))) {
        *code = kRgBadParameter;
        return 0;
    }
    // Widened before the sign is dropped, since the lowest int32_t has no positive 32-bit
    // counterpart. The 64-bit sums below can then pass 32 bits and be refused instead of wrapping.
    const uint64_t grow = uint64_t(std::llabs(int64_t(shear)));
    const uint64_t outW = axis == 0 ? w + grow : w, outH = axis == 0 ? h : h + grow;
    // For one smooth channel the background is a palette index too, and edge pixels look it up in
    // match.entries, so it must lie below count.
    if (outW > 0xFFFFFFFFu || outH > 0xFFFFFFFFu || (!fast && ch == 1 && (background & 0xFF) >= count)) {
        *code = kRgBadParameter;
        return 0;
    }
    uint8_t bg[4];
    for (int i = 0; i < 4; ++i) bg[i] = uint8_t(background >> (8 * i));
    // The moving lines write only where the source reaches, so the corners they leave open must
    // already hold the background. Bytes past outW in a row are not touched.
    for (uint64_t y = 0; y < outH; ++y) {
        uint8_t* d = dst + y * ds;
        for (uint64_t x = 0; x < outW; ++x)
            for (uint32_t c = 0; c < ch; ++c) d[x * ch + c] = bg[c];
    }
    geo::PaletteMatch match;
    if (ch == 1 && !fast) match.Set(palette, count);
    const bool hasProgress = HasProgressCallback();
    const uint32_t lines = axis == 0 ? h : w;   // rows (X) or columns (Y) that move
    const uint32_t length = axis == 0 ? w : h;  // samples along a moving line
    const uint64_t outLength = axis == 0 ? outW : outH;
    // Line k, position t along it: its sample pointer in the source / destination.
    auto srcAt = [&](uint32_t k, int64_t t) { return axis == 0 ? src + uint64_t(k) * ss + uint64_t(t) * ch : src + uint64_t(t) * ss + uint64_t(k) * ch; };
    auto dstAt = [&](uint32_t k, uint64_t t) { return axis == 0 ? dst + uint64_t(k) * ds + t * ch : dst + t * ds + uint64_t(k) * ch; };
    // Offsets of the whole-pixel form, summed line by line and cut to integers: a shear of 3 over
    // 4 lines runs 3, 2.25, 1.5, 0.75 and moves the lines by 3, 2, 1, 0.
    double step = -double(shear) / double(lines);
    double dInc = shear >= 0 ? double(shear) : 0.0;
    for (uint32_t k = 0; k < lines; ++k, dInc += step) {
        if (fast) {
            const int64_t off = int64_t(dInc);
            for (uint32_t t = 0; t < length; ++t) {
                const int64_t o = off + t;
                if (o < 0 || uint64_t(o) >= outLength) continue;
                std::memcpy(dstAt(k, uint64_t(o)), srcAt(k, t), ch);
            }
        } else {
            // Worked out afresh from k, so the rounding of the running sum dInc does not reach the
            // blend weights.
            const double d = ShearOffset(shear, k, lines);
            for (uint64_t t = 0; t < outLength; ++t) {
                const double x = double(t) - d;
                const double tx = std::trunc(x);
                // An x between -1 and 0 truncates to zero and passes, which gives the line its
                // soft leading edge. With d = 2.25, output 2 has x = -0.25, x0 = -1 and fx = 0.75:
                // a first sample of 200 over background 0 becomes 150.
                if (tx < 0 || tx > double(length)) continue;
                const double fl = std::floor(x);
                const int64_t x0 = int64_t(fl);
                const double fx = x - fl;
                const bool inL = x0 >= 0 && x0 < int64_t(length), inR = x0 + 1 >= 0 && x0 + 1 < int64_t(length);
                const uint8_t* L = inL ? srcAt(k, x0) : bg;
                const uint8_t* R = inR ? srcAt(k, x0 + 1) : bg;
                uint8_t* o = dstAt(k, t);
                if (ch == 1) {
                    const RGBQuad& pl = match.entries[L[0]];
                    const RGBQuad& pr = match.entries[R[0]];
                    const int r = int(fx * pr.red + (1 - fx) * pl.red);
                    const int g = int(fx * pr.green + (1 - fx) * pl.green);
                    const int b = int(fx * pr.blue + (1 - fx) * pl.blue);
                    o[0] = match.Closest(r, g, b);
                } else {
                    for (uint32_t c = 0; c < ch; ++c) o[c] = uint8_t(fx * R[c] + (1 - fx) * L[c]);
                }
            }
        }
        if (!geo::Progress(hasProgress, *code, k, lines)) return 0;
    }
    return 1;
}

int32_t Shear1(uint32_t* code, int axis, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
               int32_t shear, uint32_t ds, uint32_t fill)
{
    OperationScope scope;
    *code = 0;
    if (!src || !dst) {
        *code = kRgBadParameter;
        return 0;
    }
    const uint64_t grow = uint64_t(std::llabs(int64_t(shear)));
    const uint64_t outW = axis == 0 ? w + grow : w, outH = axis == 0 ? h : h + grow;
    if (outW > 0xFFFFFFFFu || outH > 0xFFFFFFFFu) {
        *code = kRgBadParameter;
        return 0;
    }
    const bool on = fill & 1;
    for (uint64_t y = 0; y < outH; ++y)
        for (uint64_t x = 0; x < outW; ++x) PutBit(dst + y * ds, x, on);
    const bool hasProgress = HasProgressCallback();
    const uint32_t lines = axis == 0 ? h : w;
    const double step = -double(shear) / double(lines);
    double d = shear >= 0 ? double(shear) : 0.0;
    for (uint32_t k = 0; k < lines; ++k, d += step) {
        // One-bit lines move by whole pixels only: -4 over 8 lines gives 0, 0, 1, 1, 2, 2, 3, 3.
        // The offset never exceeds |shear|, so it fits the int32_t handed to the overlay.
        const int64_t off = int64_t(d);
        if (axis == 0) {
            // The row is a one-row 1-bit image laid onto its output row at the offset.
            CRGImgOverlay op;
            Overlay1BitImpl(op, dst + uint64_t(k) * ds, uint32_t(outW), 1, ds, src + uint64_t(k) * ss, w, 1, ss,
                            int32_t(off), 0, 0);
        } else {
            for (uint32_t y = 0; y < h; ++y)
                if (off + y >= 0 && uint64_t(off + y) < outH)
                    PutBit(dst + uint64_t(off + y) * ds, k, GetBit(src + uint64_t(y) * ss, k));
        }
        if (!geo::Progress(hasProgress, *code, k, lines)) return 0;
    }
    return 1;
}

}  // namespace

int32_t ShearImageXImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
                        int32_t shear, uint32_t ds, uint32_t background, uint32_t wholePixel, uint32_t ch,
                        const RGBQuad* palette, uint32_t count)
{
    return Shear8(code, 0, src, w, h, ss, dst, shear, ds, background, wholePixel, ch, palette, count);
}
int32_t ShearImageYImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
                        int32_t shear, uint32_t ds, uint32_t background, uint32_t wholePixel, uint32_t ch,
                        const RGBQuad* palette, uint32_t count)
{
    return Shear8(code, 1, src, w, h, ss, dst, shear, ds, background, wholePixel, ch, palette, count);
}
int32_t ShearOneBitXImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
                         int32_t shear, uint32_t ds, uint32_t fill)
{
    return Shear1(code, 0, src, w, h, ss, dst, shear, ds, fill);
}
int32_t ShearOneBitYImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t ss, uint8_t* dst,
                         int32_t shear, uint32_t ds, uint32_t fill)
{
    return Shear1(code, 1, src, w, h, ss, dst, shear, ds, fill);
}

int32_t ReflectImageImpl(uint32_t* code, const uint8_t* src, uint32_t w, uint32_t h, uint32_t channels,
                         uint32_t ss, uint8_t* dst, uint32_t ds, uint32_t line, uint32_t reflH, double fadeStart,
                         double fadeEnd, uint32_t tint, uint32_t shape, double amount, uint32_t scale,
                         uint32_t flags)
{
    ThreadState* ts = GetThreadState();
    OperationScope scope(ts);
    *code = 0;
    if (!src || !dst || channels != 3 || line > h) {
        *code = kRgBadParameter;
        return 0;
    }
    const uint64_t rowBytes = uint64_t(w) * 3;
    const uint64_t bytes = rowBytes * reflH;
    // Zeroed, so that a resize that cannot run (no source rows) leaves black, not stale memory.
    std::unique_ptr<uint8_t[]> refl(bytes && bytes <= SIZE_MAX ? new (std::nothrow) uint8_t[size_t(bytes)]() : nullptr);
    // A width or reflH of 0 asks for no bytes, leaves refl null and ends here as well.
    if (!refl) {
        *code = kRgOutOfMemory;
        return 0;
    }
    for (uint32_t y = 0; y < line; ++y)
        std::memcpy(dst + uint64_t(y) * ds, src + uint64_t(y) * ss, size_t(std::min(ss, ds)));
    const uint8_t colour[3] = {uint8_t(tint), uint8_t(tint >> 8), uint8_t(tint >> 16)};
    // The resize and the distortion pass run as the outer operation so the caller sees their progress.
    const auto outer = [ts](auto&& step) {
        if (ts) --ts->nesting;
        step();
        if (ts) ++ts->nesting;
    };
    // An amount of 0.25 passes a strength of 5 to the displacement; 1 and anything above it pass
    // 20. Zero or less takes the plain branch.
    if ((flags & 1) && amount > 0) {
        // The whole source rippled by a Perlin displacement, through a list of its own:
        // the thread's transforms are set aside and come back unchanged.
        const uint64_t tmpBytes = rowBytes * h;
        std::unique_ptr<uint8_t[]> rippled(tmpBytes && tmpBytes <= SIZE_MAX ? new (std::nothrow) uint8_t[size_t(tmpBytes)]()
                                                                             : nullptr);
        if (!rippled || !ts) {
            *code = kRgOutOfMemory;
            return 0;
        }
        // Built only after ts has been checked, because the constructor already reaches into it.
        // The destructor drops whatever is still in the temporary list before it swaps the saved
        // one back.
        struct SetAside {
            ThreadState* ts;
            std::vector<std::unique_ptr<CRGImgTransform::CXFormer>> saved;
            explicit SetAside(ThreadState* t) : ts(t) { saved.swap(ts->transforms); }
            ~SetAside()
            {
                ts->transforms.clear();
                ts->transforms.swap(saved);
            }
        } aside(ts);
        // A scale of 0 is refused: the pass then runs with an empty list.
        _rg6_AddPerlinDisplacementTransform(w, h, 20 * std::min(amount, 1.0), double(scale), double(scale));
        outer([&] { _rg6_TransformProcess(src, w, h, 3, ss, rippled.get(), uint32_t(rowBytes), 10, colour, 0); });
        _rg6_ClearAllTransforms();
        outer([&] {
            // The resize reports into a local code, so its failure does not reach the caller: the
            // work goes on with what refl holds.
            uint32_t rc = 0;
            ResizeImageImpl(&rc, rippled.get(), w, line, refl.get(), 3, w, reflH, uint32_t(rowBytes),
                            uint32_t(rowBytes), 8, 0);
        });
    } else {
        outer([&] {
            uint32_t rc = 0;
            ResizeImageImpl(&rc, src, w, line, refl.get(), 3, w, reflH, ss, uint32_t(rowBytes), 8, 0);
        });
    }
    std::unique_ptr<uint8_t[]> tmp(new (std::nothrow) uint8_t[size_t(rowBytes ? rowBytes : 1)]);
    if (!tmp) {
        *code = kRgOutOfMemory;
        return 0;
    }
    // Turns the rows upside down by swapping pairs from both ends; with 5 rows, 0 and 4 then 1 and
    // 3 change places and row 2 stays. It comes before the fade, which counts rows from the mirror
    // line.
    for (uint32_t y = 0; y < reflH / 2; ++y) {
        uint8_t* a = refl.get() + y * rowBytes;
        uint8_t* b = refl.get() + (reflH - 1 - y) * rowBytes;
        std::memcpy(tmp.get(), a, size_t(rowBytes));
        std::memcpy(a, b, size_t(rowBytes));
        std::memcpy(b, tmp.get(), size_t(rowBytes));
    }
    // A positive fadeStart puts the start above row 0, so the first row is already part tinted.
    // With 100 rows, fadeStart 0 and fadeEnd 0.5 the fade runs over rows 0 to 50 and the rest is
    // pure tint.
    const double start = -(double(reflH) * fadeStart), end = double(reflH) * fadeEnd;
    for (uint32_t i = 0; i < reflH; ++i) {
        double f;
        if (i < start) f = 0;
        else if (i >= end) f = 1;
        else {
            // Reached only when start <= i < end, so the divisor is above zero even if both fade
            // settings are 0, and t stays within 0 and 1.
            const double t = (i - start) / (end - start);
            if (shape == 1) f = std::sin((t - 0.5) * 3.141592653589793) * 0.5 + 0.5;
            else if (shape == 2) f = std::sin(t * 3.141592653589793 / 2);
            else f = t;
        }
        // The two weights add up to 255, so the blend cannot leave a byte. At t = 0.5 the linear
        // shape gives m = 127, and a sample of 200 with a tint of 0 becomes 200 * 128 / 255 = 100.
        const uint32_t m = uint32_t(std::trunc(255 * f));
        uint8_t* row = refl.get() + i * rowBytes;
        for (uint64_t x = 0; x < rowBytes; ++x) row[x] = uint8_t((row[x] * (255 - m) + colour[x % 3] * m) / 255);
    }
    // The reflection starts right at row line, so dst must have room for line + reflH rows.
    for (uint32_t y = 0; y < reflH; ++y)
        std::memcpy(dst + uint64_t(line + y) * ds, refl.get() + y * rowBytes, size_t(std::min<uint64_t>(rowBytes, ds)));
    return 1;
}

}  // namespace Rastergem
