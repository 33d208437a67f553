// Colour-match masks and the flood fill built on them. Both walk a first-in
// first-out queue of 4-connected neighbours from the start pixel.
#include <deque>

#include "colour/colour_ops.h"
#include "colour/lut.h"
#include "core/draw/draw.h"
#include "core/frame.h"

namespace Rastergem {

namespace {

// Colour value of a 3/4-channel pixel; flag bit 0 reads the bytes the other way round.
uint32_t ColourValue(const uint8_t* p, uint32_t flags)
{
    // Bytes 10 20 30 (hex) give 0x302010 without the flag and 0x102030 with it. A fourth byte is
    // not read, so the top 8 bits of the result are 0.
    return (flags & 1) ? uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]
                       : uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The checks both builders share: buffers, a mask row at least one image row long
// (shorter rows would overlap), a start point inside the image.
bool MaskArgsOk(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, const uint8_t* mask,
                uint32_t maskStride, uint32_t startX, uint32_t startY)
{
    // The start test also rejects empty images, because with width 0 any startX satisfies startX
    // >= width.
    if (!image || !mask || maskStride < width || startX >= width || startY >= height) {
        code = kRgBadParameter;
        return false;
    }
    return true;
}

// Marks with 1 each pixel reachable from the start through matching neighbours. The mask doubles
// as the visited record, so its pixels must be zero on entry; if the start pixel does not match,
// nothing is marked.
template <class Match>
void MarkConnected(uint32_t width, uint32_t height, uint8_t* mask, uint32_t maskStride, uint32_t startX,
                   uint32_t startY, Match&& match)
{
    std::deque<PixelPoint> queue;
    queue.push_back({startX, startY});
    auto at = [&](uint32_t x, uint32_t y) -> uint8_t& { return mask[uint64_t(y) * maskStride + x]; };
    while (!queue.empty()) {
        const PixelPoint p = queue.front();
        queue.pop_front();
        // A pixel can be queued more than once before it is marked. When a 2 x 2 image matches
        // throughout and the walk starts at (0, 0), both (0, 1) and (1, 0) queue (1, 1); the later
        // copies are dropped here.
        if (at(p.x, p.y) || !match(p.x, p.y)) continue;
        at(p.x, p.y) = 1;
        // The bounds test must come before the mask lookup, since at() checks nothing and the
        // coordinates are unsigned: p.y - 1 would wrap at 0.
        if (p.y + 1 < height && !at(p.x, p.y + 1)) queue.push_back({p.x, p.y + 1});
        if (p.y > 0 && !at(p.x, p.y - 1)) queue.push_back({p.x, p.y - 1});
        if (p.x + 1 < width && !at(p.x + 1, p.y)) queue.push_back({p.x + 1, p.y});
        if (p.x > 0 && !at(p.x - 1, p.y)) queue.push_back({p.x - 1, p.y});
    }
}

bool FinishMask(uint32_t& code, uint8_t* mask, uint32_t width, uint32_t height, uint32_t maskStride, uint32_t flags)
{
    // Without flag bit 1 the mask keeps its values 0 and 1. With it, the table turns each non-zero
    // byte into 255.
    if (!(flags & 2)) return true;
    uint8_t table[256];
    table[0] = 0;
    for (int i = 1; i < 256; ++i) table[i] = 255;
    const uint8_t* tables[1] = {table};
    return ApplyLUTsToImageImpl(code, mask, width, height, 1, maskStride, tables);
}

int Abs(int v) { return v < 0 ? -v : v; }

}  // namespace

// Mode 1 collects the region that resembles the start pixel and ignores colour; any other mode
// collects what can be reached without crossing pixels of the given colour.
bool GetColorMatchMaskRGBImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height,
                              uint32_t channels, uint32_t stride, uint8_t* mask, uint32_t maskStride, uint32_t startX,
                              uint32_t startY, uint32_t colour, uint32_t mode, uint32_t tolerance, uint32_t flags)
{
    code = 0;
    if (channels != 3 && channels != 4) {
        code = kRgBadParameter;
        return false;
    }
    if (!MaskArgsOk(code, image, width, height, mask, maskStride, startX, startY)) return false;
    // Whole rows are cleared, padding included, so the buffer must hold maskStride * height bytes.
    // MarkConnected would take leftover values for visited pixels.
    for (uint32_t y = 0; y < height; ++y) std::fill_n(mask + uint64_t(y) * maskStride, maskStride, uint8_t(0));
    auto value = [&](uint32_t x, uint32_t y) {
        return ColourValue(image + uint64_t(y) * stride + uint64_t(x) * channels, flags);
    };
    // The top byte of colour is removed because ColourValue leaves it 0: at zero tolerance
    // 0xFF123456 would otherwise differ from every pixel and no boundary would be found.
    const uint32_t s = value(startX, startY), target = colour & 0xFFFFFF;
    if (mode == 1)
        MarkConnected(width, height, mask, maskStride, startX, startY, [&](uint32_t x, uint32_t y) {
            const uint32_t p = value(x, y);
            return tolerance == 0 ? p == s : ColorsWithinTolerance(p, s, tolerance);
        });
    else
        MarkConnected(width, height, mask, maskStride, startX, startY, [&](uint32_t x, uint32_t y) {
            const uint32_t p = value(x, y);
            return tolerance == 0 ? p != target : !ColorsWithinTolerance(p, target, tolerance);
        });
    return FinishMask(code, mask, width, height, maskStride, flags);
}

bool GetColorMatchMask8Impl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t stride,
                            uint8_t* mask, uint32_t maskStride, uint32_t startX, uint32_t startY, uint32_t value,
                            uint32_t mode, uint32_t tolerance, uint32_t flags)
{
    code = 0;
    if (!MaskArgsOk(code, image, width, height, mask, maskStride, startX, startY)) return false;
    for (uint32_t y = 0; y < height; ++y) std::fill_n(mask + uint64_t(y) * maskStride, maskStride, uint8_t(0));
    auto px = [&](uint32_t x, uint32_t y) { return int(image[uint64_t(y) * stride + x]); };
    const int s = px(startX, startY), v = int(value & 0xFF);
    // Widened so that a large tolerance stays positive; 4294967295 held in an int would be -1, and
    // no difference is below that.
    const int64_t tol = tolerance;
    if (mode == 1)
        MarkConnected(width, height, mask, maskStride, startX, startY, [&](uint32_t x, uint32_t y) {
            // The comparison is strict: with tolerance 5 a difference of 4 joins the region and 5
            // does not, and tolerance 1 gives the same result as 0.
            return tol == 0 ? px(x, y) == s : Abs(px(x, y) - s) < tol;
        });
    else
        MarkConnected(width, height, mask, maskStride, startX, startY, [&](uint32_t x, uint32_t y) {
            // Here a difference equal to the tolerance still belongs to the boundary: with 5,
            // pixels off by 5 stop the walk and those off by 6 let it through.
            return tol == 0 ? px(x, y) != v : Abs(px(x, y) - v) > tol;
        });
    return FinishMask(code, mask, width, height, maskStride, flags);
}

namespace {

// Mode 0 (boundary fill) over any pixel kind: differs(x, y) decides, paint(x, y) paints.
template <class Differs, class Paint>
void BoundaryFill(uint32_t width, uint32_t height, uint32_t startX, uint32_t startY, Differs&& differs, Paint&& paint)
{
    // No visited record is kept, so the walk ends only because paint(x, y) makes differs(x, y)
    // false for the same pixel. Any new pair of functions has to keep that property.
    std::deque<PixelPoint> queue;
    queue.push_back({startX, startY});
    while (!queue.empty()) {
        const PixelPoint p = queue.front();
        queue.pop_front();
        if (!differs(p.x, p.y)) continue;
        paint(p.x, p.y);
        if (p.y + 1 < height) queue.push_back({p.x, p.y + 1});
        if (p.y > 0) queue.push_back({p.x, p.y - 1});
        if (p.x + 1 < width) queue.push_back({p.x + 1, p.y});
        if (p.x > 0) queue.push_back({p.x - 1, p.y});
    }
}

// Mode 1: the connected region of the start pixel through a width x height mask.
template <class BuildMask, class Paint>
bool RegionFill(uint32_t& code, uint32_t width, uint32_t height, BuildMask&& build, Paint&& paint)
{
    // The mask is finished before the first pixel is painted, so painting cannot change the
    // comparisons. The callers pass width as the mask stride, which relies on Pixels() being
    // packed without padding.
    CRGImgBuf<uint8_t> mask(width, height, 1);
    if (!build(mask.Pixels())) return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* m = mask.Row(y);
        for (uint32_t x = 0; x < width; ++x)
            if (m[x]) paint(x, y);
    }
    (void)code;
    return true;
}

}  // namespace

bool FloodFillRGBImpl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                      uint32_t stride, uint32_t startX, uint32_t startY, uint32_t colour, uint32_t mode,
                      uint32_t tolerance, uint32_t flags)
{
    code = 0;
    if (!image || (channels != 3 && channels != 4) || mode > 1 || startX >= width || startY >= height) {
        code = kRgBadParameter;
        return false;
    }
    const uint8_t a = uint8_t(colour), b = uint8_t(colour >> 8), c = uint8_t(colour >> 16);
    const uint32_t target = colour & 0xFFFFFF;
    auto pixel = [&](uint32_t x, uint32_t y) { return image + uint64_t(y) * stride + uint64_t(x) * channels; };
    auto paint = [&](uint32_t x, uint32_t y) {
        uint8_t* p = pixel(x, y);
        // Writes the bytes in the order ColourValue reads them, so a painted pixel compares equal
        // to target. Colour 0x302010 is stored as 10 20 30, or as 30 20 10 with flag bit 0; a
        // fourth channel is left alone.
        p[0] = (flags & 1) ? c : a;
        p[1] = b;
        p[2] = (flags & 1) ? a : c;
    };
    if (mode == 0) {
        BoundaryFill(width, height, startX, startY, [&](uint32_t x, uint32_t y) {
            const uint32_t v = ColourValue(pixel(x, y), flags);
            return tolerance == 0 ? v != target : !ColorsWithinTolerance(v, target, tolerance);
        }, paint);
        return true;
    }
    // The builder sets code itself when it fails. Flag bit 1 may turn the marks into 255, which
    // makes no difference as RegionFill only tests for non-zero.
    return RegionFill(code, width, height, [&](uint8_t* mask) {
        return GetColorMatchMaskRGBImpl(code, image, width, height, channels, stride, mask, width, startX, startY,
                                        colour, 1, tolerance, flags);
    }, paint);
}

bool FloodFill8Impl(uint32_t& code, uint8_t* image, uint32_t width, uint32_t height, uint32_t stride, uint32_t startX,
                    uint32_t startY, uint32_t value, uint32_t mode, uint32_t tolerance, uint32_t flags)
{
    code = 0;
    if (!image || mode > 1 || startX >= width || startY >= height) {
        code = kRgBadParameter;
        return false;
    }
    const uint8_t v = uint8_t(value);
    auto pixel = [&](uint32_t x, uint32_t y) -> uint8_t& { return image[uint64_t(y) * stride + x]; };
    auto paint = [&](uint32_t x, uint32_t y) { pixel(x, y) = v; };
    if (mode == 0) {
        const int64_t tol = tolerance;
        BoundaryFill(width, height, startX, startY, [&](uint32_t x, uint32_t y) {
            // Painting stores v, so the difference becomes 0 and neither test holds any more,
            // whatever the tolerance.
            const int d = Abs(int(pixel(x, y)) - int(v));
            return tol == 0 ? d != 0 : d > tol;
        }, paint);
        return true;
    }
    return RegionFill(code, width, height, [&](uint8_t* mask) {
        return GetColorMatchMask8Impl(code, image, width, height, stride, mask, width, startX, startY, v, 1, tolerance,
                                      flags);
    }, paint);
}

}  // namespace Rastergem
