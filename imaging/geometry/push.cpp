// The push distortion as four quadrilateral warps around the target point,
// each reading only the source, so they run side by side.
#include "geometry/push.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/colour_match.h"
#include "geometry/bicubic_calc.h"
#include "geometry/geo_common.h"

namespace Rastergem {

namespace {

// One quadrant's job. left to bottom is the clipped destination rectangle; p holds the source
// positions its corners read from. Deriving from CRGThreadData lets the pool hand the record to
// PushQuadrantJob, which casts it back.
struct PushQuadrant : CRGThreadData {
    const uint8_t* src = nullptr;
    uint8_t* dst = nullptr;
    uint32_t w = 0, h = 0, ch = 0, stride = 0;
    uint8_t keepAlpha = 0, bicubic = 0;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    double p[4][2] = {};  // top left, top right, bottom left, bottom right
    bool palette = false;
    CRGImgColorMatch match;
};

// Rows (or columns) of the 4 x 4 neighbourhood, repeated at the image's edges.
void Taps(double s, uint32_t n, int64_t t[4])
{
    // The caller clamps s to 0..n - 1, so the cast is a floor and the taps stay inside. With n =
    // 5, s = 1.5 gives 0, 1, 2, 3 and s = 4 gives 3, 4, 4, 4.
    const int64_t i = int64_t(s);
    t[0] = s >= 1 ? i - 1 : 0;
    t[1] = s < double(n) - 1 ? i : int64_t(n) - 1;
    t[2] = s < double(n) - 2 ? i + 1 : t[1];
    t[3] = s < double(n) - 3 ? i + 2 : t[2];
}

void RunQuadrant(PushQuadrant& q)
{
    q.errorCode = 0;
    const int64_t W = q.right - q.left, H = q.bottom - q.top;
    // A quadrant that clipping left empty is a success with nothing to do; returning here also
    // avoids the divisions by W and H below.
    if (W < 1 || H < 1) return;
    const double maxX = double(q.w) - 1, maxY = double(q.h) - 1;
    const uint32_t ch = q.ch;
    // With keepAlpha the fourth byte is not written, so it keeps the value PushImage copied from
    // the source.
    const uint32_t written = ch == 4 && q.keepAlpha ? 3 : ch;
    auto S = [&](int64_t x, int64_t y) { return q.src + uint64_t(y) * q.stride + uint64_t(x) * ch; };
    for (int64_t i = 0; i < W; ++i) {
        // u stays below 1: the far edge belongs to the neighbouring quadrant, which computes it
        // with its own u = 0.
        const double u = double(i) / double(W);
        const double topX = q.p[0][0] + (q.p[1][0] - q.p[0][0]) * u, topY = q.p[0][1] + (q.p[1][1] - q.p[0][1]) * u;
        const double botX = q.p[2][0] + (q.p[3][0] - q.p[2][0]) * u, botY = q.p[2][1] + (q.p[3][1] - q.p[2][1]) * u;
        for (int64_t j = 0; j < H; ++j) {
            const double v = double(j) / double(H);
            // S may lie outside the image, and the right and bottom corners can be one past the
            // last pixel, so the position is clamped before a sample address is formed from it.
            const double x = std::clamp(topX + (botX - topX) * v, 0.0, maxX);
            const double y = std::clamp(topY + (botY - topY) * v, 0.0, maxY);
            uint8_t* d = q.dst + uint64_t(q.top + j) * q.stride + uint64_t(q.left + i) * ch;
            if (q.bicubic) {
                int64_t cols[4], rows[4];
                Taps(x, q.w, cols);
                Taps(y, q.h, rows);
                for (uint32_t c = 0; c < written; ++c) {
                    uint8_t block[16];
                    for (int k = 0; k < 4; ++k)
                        for (int l = 0; l < 4; ++l) block[k * 4 + l] = S(cols[l], rows[k])[c];
                    d[c] = BicubicInterpolateU8(x, y, block);
                }
                continue;
            }
            // Without the bicubic flag only the horizontal fraction is mixed; the row is the
            // truncated y.
            const int64_t x0 = int64_t(x), y0 = int64_t(y);
            const double fx = x - double(x0);
            const int64_t x1 = int64_t(std::min(x + 1, maxX));
            const uint8_t *a = S(x0, y0), *b = S(x1, y0);
            if (ch == 1) {
                if (!q.palette) {
                    // Without colours an index cannot be mixed: the nearest one is moved.
                    d[0] = a[0];
                    continue;
                }
                const RGBQuad &ca = q.match.Entry(a[0]), &cb = q.match.Entry(b[0]);
                auto mix = [&](uint8_t s0, uint8_t s1) { return uint8_t(int(s0 * (1 - fx) + s1 * fx)); };
                // The two entries are mixed as colours and the result is turned back into an
                // index, since the destination stores indices.
                d[0] = q.match.FindClosestColor(mix(ca.red, cb.red), mix(ca.green, cb.green), mix(ca.blue, cb.blue));
                continue;
            }
            for (uint32_t c = 0; c < written; ++c) d[c] = uint8_t(int(a[c] * (1 - fx) + b[c] * fx));
        }
    }
}

void PushQuadrantJob(CRGThreadData* record)
{
    if (record) RunQuadrant(*static_cast<PushQuadrant*>(record));
}

}  // namespace

uint32_t CRGPushImage::PushImage(uint32_t* code, const uint8_t* src, uint8_t* dst, uint32_t w, uint32_t h,
                                 uint32_t channels, uint32_t stride, const RGBQuad* palette, uint32_t paletteCount,
                                 int32_t sx, int32_t sy, int32_t tx, int32_t ty, uint32_t flags)
{
    *code = 0;
    // A stride shorter than a row would make rows overlap the next ones.
    if (!src || !dst || (channels != 1 && channels != 3 && channels != 4) || uint64_t(stride) < uint64_t(w) * channels) {
        *code = kRgBadParameter;
        return 0;
    }
    // Pixels outside the four rectangles keep this copy. Both buffers need h * stride bytes and
    // must not overlap, as the quadrants read src while dst is written.
    std::memcpy(dst, src, size_t(uint64_t(h) * stride));
    if (w == 0 || h == 0) return 1;
    const double dx = double(sx) - tx, dy = double(sy) - ty;
    // D is half the side of the square: S = (10, 10) and T = (13, 14) are 5 apart, so D = 10 and
    // the square runs from (3, 4) to (23, 24).
    const int64_t D = 2 * int64_t(std::sqrt(dx * dx + dy * dy));
    if ((sx == tx && sy == ty) || D == 0) return 1;

    const int64_t T[2] = {tx, ty};
    const double Sp[2] = {double(sx), double(sy)};
    // left, top, right, bottom before clipping, and which corner moves to S.
    const int64_t rects[4][4] = {{T[0] - D, T[1] - D, T[0], T[1]},
                                 {T[0], T[1] - D, T[0] + D, T[1]},
                                 {T[0] - D, T[1], T[0], T[1] + D},
                                 {T[0], T[1], T[0] + D, T[1] + D}};
    // Each quadrant has one corner at T: the bottom right (3) for the top left quadrant, the top
    // left (0) for the bottom right one. That corner reads from S while the other three map to
    // themselves, so neighbours agree along their shared edges.
    const int moved[4] = {3, 2, 1, 0};
    PushQuadrant q[4];
    for (int k = 0; k < 4; ++k) {
        PushQuadrant& r = q[k];
        r.src = src, r.dst = dst, r.w = w, r.h = h, r.ch = channels, r.stride = stride;
        r.keepAlpha = flags & 1, r.bicubic = (flags >> 1) & 1;
        r.left = std::max<int64_t>(0, rects[k][0]);
        r.top = std::max<int64_t>(0, rects[k][1]);
        r.right = std::min<int64_t>(w, rects[k][2]);
        r.bottom = std::min<int64_t>(h, rects[k][3]);
        const double L = double(r.left), Tp = double(r.top), R = double(r.right), B = double(r.bottom);
        const double corners[4][2] = {{L, Tp}, {R, Tp}, {L, B}, {R, B}};
        for (int c = 0; c < 4; ++c) {
            r.p[c][0] = c == moved[k] ? Sp[0] : corners[c][0];
            r.p[c][1] = c == moved[k] ? Sp[1] : corners[c][1];
        }
        if (channels == 1 && palette && paletteCount) {
            // Each record has its own matcher, so that parallel jobs do not share one.
            r.match.SetPalette(palette, paletteCount);
            r.palette = true;
        }
    }
    if (UseWorkerPool(flags)) {
        // The wait is the outer operation: it asks the progress callback, and
        // a 0 answer gives 14 once the quadrants have run.
        OperationScope scope;
        // The records live in this stack frame, so the jobs must be finished before it is left.
        // Their rectangles do not overlap, so they need no lock on dst.
        CRGThreadData* records[4] = {&q[0], &q[1], &q[2], &q[3]};
        ThreadPool* pool = GetThreadPool();
        *code = pool ? pool->RunJobs(&PushQuadrantJob, records, 4) : kRgPoolNotRunning;
    } else {
        for (PushQuadrant& r : q) RunQuadrant(r);
    }
    return *code == 0 ? 1 : 0;
}

}  // namespace Rastergem
