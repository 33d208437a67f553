// Divide and fill: the image split into quarters until a quarter is small or
// uniform along its border, each region painted in its mean colour.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/draw/draw.h"
#include "core/fill_rect.h"
#include "core/frame.h"
#include "core/rand15.h"

namespace Rastergem {

namespace {

// Turns a source image into a mosaic in a destination image of the same size. DivideAndFillImpl
// checks both buffers, fills one DivideAndFillState and hands the full rectangle to DivideRegion,
// which cuts it into four, recurses into quarters that still vary along their edges and sends the
// others to PaintRegion. PaintRegion averages source pixels and draws into the destination at
// once, except for shape 2, whose ellipses wait in the state until the recursion has ended.
// Rectangles include their right and bottom pixels throughout.
struct Rect {
    int32_t left, top, right, bottom;
};

struct CollectedEllipse {
    uint32_t cx, cy, rx, ry, colour;
};

struct DivideAndFillState {
    uint32_t error = 0;
    int32_t minimumSize = 2;
    int32_t tolerance = 0;
    uint32_t fill = 1;
    uint32_t fixedOutlineColour = 0;
    uint32_t splitMode = 0, outlineMode = 0, shape = 0;
    std::vector<CollectedEllipse> ellipses;
    const CRGImgBufBase<unsigned char>* src = nullptr;
    CRGImgBufBase<unsigned char>* dst = nullptr;
};

int32_t Abs32(int32_t v) { return v < 0 ? -v : v; }

const uint8_t* Px(const DivideAndFillState& s, int32_t x, int32_t y)
{
    return s.src->ConstRow(uint32_t(y)) + uint64_t(x) * s.src->channels;
}

// Compares each edge pixel with the top-left one; the interior is not looked at. One channel uses
// the absolute difference, otherwise the distance over three channels counts: differences of 6, 8
// and 0 give 10, which still passes a tolerance of 10. A negative tolerance fails at the first
// pixel, so no region ends early.
bool BorderUniform(const DivideAndFillState& s, const Rect& r)
{
    const uint8_t* ref = Px(s, r.left, r.top);
    const uint32_t ch = s.src->channels;
    auto differs = [&](int32_t x, int32_t y) {
        const uint8_t* p = Px(s, x, y);
        if (ch == 1) return Abs32(int32_t(p[0]) - ref[0]) > s.tolerance;
        double d = 0;
        for (int k = 0; k < 3; ++k) d += double(int(p[k]) - ref[k]) * (int(p[k]) - ref[k]);
        return std::sqrt(d) > s.tolerance;
    };
    for (int32_t x = r.left; x <= r.right; ++x)
        if (differs(x, r.top) || differs(x, r.bottom)) return false;
    for (int32_t y = r.top; y <= r.bottom; ++y)
        if (differs(r.left, y) || differs(r.right, y)) return false;
    return true;
}

void PaintRegion(DivideAndFillState& s, const Rect& r)
{
    const uint32_t ch = s.src->channels;
    uint32_t colour = 0, mean[3] = {0, 0, 0};
    if (ch == 1 || ch == 3) {
        uint64_t sum[3] = {0, 0, 0};
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x) {
                const uint8_t* p = Px(s, x, y);
                for (uint32_t k = 0; k < ch; ++k) sum[k] += p[k];
            }
        // Both ends are included, hence the + 1: columns 0..3 and rows 0..1 hold 8 pixels. The
        // means below are truncated, not rounded.
        const uint64_t n = uint64_t(r.right - r.left + 1) * uint64_t(r.bottom - r.top + 1);
        for (uint32_t k = 0; k < ch; ++k) mean[k] = uint32_t(sum[k] / n);
        colour = ch == 1 ? mean[0] : mean[0] | mean[1] << 8 | mean[2] << 16;
    }
    const IntPoint centre{(r.left + r.right + 1) / 2, (r.top + r.bottom + 1) / 2};
    // Dividing the full side by the square root of 2 gives the ellipse through the region's
    // corners, and the + 1 makes up for truncation. Columns 0..9 give centre 5 and radius 7 + 1 =
    // 8, so ellipses reach into neighbouring regions.
    const int32_t rx = int32_t((r.right + 1 - r.left) / std::sqrt(2.0)) + 1;
    const int32_t ry = int32_t((r.bottom + 1 - r.top) / std::sqrt(2.0)) + 1;
    uint32_t ignored = 0;
    if (s.fill) {
        if (s.shape == 0) {
            const uint32_t rect[4] = {uint32_t(r.left), uint32_t(r.top), uint32_t(r.right) + 1, uint32_t(r.bottom) + 1};
            FillSolidRectOnImageBuf(ignored, *s.dst, rect, colour, 0);
        } else if (s.shape == 1) {
            FillEllipseOnImageBuf(ignored, *s.dst, colour, centre, rx, ry, 1.0, nullptr, 0, 0);
        }
    }
    if (s.outlineMode != 0) {
        uint32_t line = 0;
        switch (s.outlineMode) {
        case 1:
            // A grey 64 below the mean brightness, stopped at 0: means 200, 100 and 60 average 120
            // and give 56 in all three bytes.
            if (ch == 1) line = uint32_t(std::max<int32_t>(int32_t(mean[0]) - 64, 0));
            else if (ch == 3) {
                const uint32_t g = uint32_t(std::max<int32_t>(int32_t((mean[0] + mean[1] + mean[2]) / 3) - 64, 0));
                line = g | g << 8 | g << 16;
            }
            break;
        case 2: line = colour; break;
        case 3:
            if (ch == 1) line = 255 - mean[0];
            else if (ch == 3) line = (255 - mean[0]) | (255 - mean[1]) << 8 | (255 - mean[2]) << 16;
            break;
        case 5:
        case 6: line = s.fixedOutlineColour; break;
        default: line = 0; break;
        }
        // The bottom and left edges are enough between regions, since the neighbours above and to
        // the right draw the shared borders as their own bottom and left. Row 0 has no region
        // above it, so its top edge is drawn here.
        if (s.shape == 0) {
            DrawLineOnImageBuf(ignored, *s.dst, line, {r.left, r.bottom}, {r.right, r.bottom}, 0);
            DrawLineOnImageBuf(ignored, *s.dst, line, {r.left, r.top}, {r.left, r.bottom}, 0);
            if (r.top == 0) DrawLineOnImageBuf(ignored, *s.dst, line, {r.left, 0}, {r.right, 0}, 0);
        } else if (s.shape == 1) {
            DrawEllipseOutlineOnImageBuf(ignored, *s.dst, line, centre, rx, ry, 0);
        }
    }
    // Shape 2 is only recorded here, because its drawing order depends on the sizes of all
    // regions.
    if (s.shape == 2)
        s.ellipses.push_back({uint32_t(centre.x), uint32_t(centre.y), uint32_t(rx), uint32_t(ry), colour});
}

void DivideRegion(DivideAndFillState& s, const Rect& r)
{
    const int32_t m = s.minimumSize;
    // A split needs both sides to exceed twice the minimum; with a minimum of 2 that means at
    // least 6 pixels each way. The product is 64-bit because a large minimumSize would overflow
    // int32 when doubled.
    if (!(int64_t(Abs32(r.top - r.bottom)) > 2 * int64_t(m) && int64_t(Abs32(r.left - r.right)) > 2 * int64_t(m))) {
        PaintRegion(s, r);
        return;
    }
    int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (s.splitMode) {
    case 1:
        // Remainders 0, 1 and 2 put the cut at a half, a third or a quarter of the side: for
        // columns 0..99 at 49, 33 or 24.
        cx = r.left + (r.right - r.left) / (Rand15() % 3 + 2);
        cy = r.top + (r.bottom - r.top) / (Rand15() % 3 + 2);
        break;
    case 2: cx = r.left + (r.right - r.left) / (Rand15() % 3 + 2); break;
    case 3: cy = r.top + (r.bottom - r.top) / (Rand15() % 3 + 2); break;
    case 4:
        cy = cy - 1 + Rand15() % 3;
        cx = cx - 1 + Rand15() % 3;
        break;
    default: break;
    }
    const int32_t w1 = int32_t(s.src->width) - 1, h1 = int32_t(s.src->height) - 1;
    // The cut column and row belong to the left and upper quarters, so the four tile the region
    // without overlap.
    const Rect quarters[4] = {{r.left, r.top, cx, cy},
                              {r.left, cy + 1, cx, r.bottom},
                              {cx + 1, r.top, r.right, cy},
                              {cx + 1, cy + 1, r.right, r.bottom}};
    for (Rect q : quarters) {
        q.left = std::clamp(q.left, 0, w1);
        q.right = std::clamp(q.right, 0, w1);
        q.top = std::clamp(q.top, 0, h1);
        q.bottom = std::clamp(q.bottom, 0, h1);
        if (q.left > q.right || q.top > q.bottom) continue;
        const uint32_t ch = s.src->channels;
        // The channel test must come before BorderUniform, which reads three bytes of any pixel
        // that is not single-channel.
        if ((q.left == q.right && q.top == q.bottom) || Abs32(q.top - q.bottom) <= m || Abs32(q.left - q.right) <= m ||
            (ch != 1 && ch != 3) || BorderUniform(s, q))
            PaintRegion(s, q);
        else
            DivideRegion(s, q);
    }
}

}  // namespace

bool DivideAndFillImpl(uint32_t& code, const CRGImgBufBase<unsigned char>& source, CRGImgBufBase<unsigned char>& dest,
                       uint32_t outlineMode, uint32_t splitMode, uint32_t shape, int32_t minimumSize,
                       int32_t tolerance, uint8_t flags)
{
    code = 0;
    DivideAndFillState s;
    s.src = &source;
    s.dst = &dest;
    s.outlineMode = outlineMode;
    s.splitMode = splitMode;
    s.shape = shape;
    s.tolerance = tolerance;
    s.fill = (flags & 1) ? 0 : 1;
    // Region sums are int32: an image wider or taller than that range cannot be split.
    if (!source.ConstPixels() || !dest.Pixels() || source.width < 2 || source.height < 2 ||
        source.width > uint32_t(INT32_MAX) || source.height > uint32_t(INT32_MAX) || dest.width != source.width ||
        dest.height != source.height || dest.channels != source.channels) {
        code = kRgBadParameter;
        return false;
    }
    // The clock seeds the generator, so the random split modes can lay out the same image
    // differently from call to call.
    SeedRand15(uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count()));
    // A floor of 2 ensures that every split leaves four non-empty quarters smaller than their
    // parent, which is what ends the recursion.
    s.minimumSize = std::max(minimumSize, 2);
    DivideRegion(s, {0, 0, int32_t(source.width) - 1, int32_t(source.height) - 1});
    if (shape == 2) {
        // Largest area first, so that small ellipses end up on top of the big ones they overlap.
        // The products are taken in 64 bits.
        std::sort(s.ellipses.begin(), s.ellipses.end(), [](const CollectedEllipse& a, const CollectedEllipse& b) {
            return uint64_t(a.rx) * a.ry > uint64_t(b.rx) * b.ry;
        });
        uint32_t ignored = 0;
        for (const CollectedEllipse& e : s.ellipses) {
            if (s.fill) DrawEllipseOnImageBuf(ignored, dest, e.colour, e.cx, e.cy, e.rx, e.ry, 1.0, 0);
            // For this shape outlineMode only turns the outline on; its colour is the ellipse's
            // own mean.
            if (outlineMode != 0)
                DrawEllipseOutlineOnImageBuf(ignored, dest, e.colour, {int32_t(e.cx), int32_t(e.cy)}, int32_t(e.rx),
                                             int32_t(e.ry), 0);
        }
    }
    return true;
}

}  // namespace Rastergem
