// Gift-wrapping convex hull and its two exports.
#include "filters/convex_hull.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "core/frame.h"
#include "core/platform.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

// Grows with the true angle of the direction p -> q: 0 along +x, 90 along +y,
// 180 along -x, 270 along -y. Differences of integer points are taken in 64 bits.
template <class P>
double PseudoAngle(const P& p, const P& q)
{
    // Exact for 32-bit integers too: their difference never overflows a double.
    const double dx = double(q.x) - double(p.x), dy = double(q.y) - double(p.y);
    // Direction (1, 1) gives 0.5 and so 45; (-1, 1) gives 2 - 0.5, so 135; (1, -1) gives 4 - 0.5,
    // so 315. Coincident points get 0 instead of dividing zero by zero.
    double t = dx == 0 && dy == 0 ? 0.0 : dy / (std::fabs(dx) + std::fabs(dy));
    if (dx < 0) t = 2 - t;
    else if (dy < 0) t = t + 4;
    return t * 90;
}

// p needs room for count points and must not overlap the input; the hull ends up at its front and
// its length is returned.
template <class P>
uint32_t GiftWrap(const P* points, uint32_t count, P* p)
{
    if (count == 0) return 0;
    std::memcpy(p, points, sizeof(P) * count);
    const uint32_t n = count;
    // From the lowest point, leftmost on ties, no other point lies at a negative angle, so the
    // sweep can begin at 0.
    uint32_t start = 0;
    for (uint32_t i = 1; i < n; ++i)
        if (p[i].y < p[start].y || (p[i].y == p[start].y && p[i].x < p[start].x)) start = i;
    uint32_t m = 0, target = start;
    double previous = 0;
    for (;;) {
        std::swap(p[m], p[target]);
        double best = 360;
        bool closed = false;
        // p[0..m] is the hull so far. Index n stands for p[0], the closing step, which makes no
        // sense while p[0] is itself the current point.
        for (uint32_t i = m + 1; i <= n; ++i) {
            if (i == n && m == 0) continue;
            const P& q = i == n ? p[0] : p[i];
            const double a = PseudoAngle(p[m], q);
            // Angles may not fall below the previous edge's. The square (0,0), (2,0), (2,2), (0,2)
            // is wrapped at 0, 90, 180 and 270, the last closing it with m + 1 = 4. On equal
            // angles the later candidate wins, so closing, tried last, beats any tie.
            if (a >= previous && a <= best) {
                best = a;
                target = i;
                closed = i == n;
            }
        }
        previous = best;
        if (closed || m == n - 1) break;
        ++m;
    }
    return m + 1;
}

template <class P>
bool HullList(const P* points, uint32_t count, std::vector<P>& out)
{
    std::vector<P> work(count);
    const uint32_t hull = GiftWrap(points, count, work.data());
    out.resize(hull);
    // Reversed from the wrapping order, so the start point comes last.
    for (uint32_t j = 0; j < hull; ++j) out[j] = work[hull - 1 - j];
    return true;
}

template <class P>
uint32_t HullToBlock(const P* points, uint32_t count, RGHGLOBAL* outPoints, uint32_t* outCount)
{
    if (!points || !outPoints || !outCount || count < 3) return kRgBadParameter;
    *outCount = 0;
    std::vector<P> hull;
    // The work vectors may throw; the failure becomes an error code here.
    try {
        HullList(points, count, hull);
    } catch (const std::bad_alloc&) {
        return kRgOutOfMemory;
    }
    // Reached by degenerate input: three identical points wrap to a hull of 2. *outPoints is then
    // left unwritten and *outCount is 0.
    if (hull.size() < 3) return kRgWarp61;
    // On success the block passes to the caller; nothing here frees it.
    void* block = plat::GlobalAllocZeroed(uint64_t(hull.size()) * sizeof(P));
    *outPoints = block;
    if (!block) return kRgOutOfMemory;
    std::memcpy(block, hull.data(), hull.size() * sizeof(P));
    *outCount = static_cast<uint32_t>(hull.size());
    return kRgOk;
}

// The last error is neither cleared on entry nor touched on success.
template <class P>
RGBOOL HullExport(const char* name, const P* points, uint32_t count, RGHGLOBAL* outPoints, uint32_t* outCount)
{
    return RunExportBool(name, [&](Frame& f) {
        f.code = HullToBlock(points, count, outPoints, outCount);
        if (f.code) SetError(f.state, f.code, name);
    }, FrameMode::Quiet);
}

}  // namespace

// Unlike the list form, this keeps the wrapping order, start point first, and work must hold count
// points.
uint32_t GetConvexHullImpl(const RGPoint* points, uint32_t count, RGPoint* work)
{
    return GiftWrap(points, count, work);
}

uint32_t GetConvexHullXYdoubleCore(const RGDoublePoint* points, uint32_t count, RGDoublePoint* work)
{
    return GiftWrap(points, count, work);
}

bool GetConvexHullPointList(const RGPoint* points, uint32_t count, std::vector<RGPoint>& out)
{
    return HullList(points, count, out);
}

bool GetConvexHullXYdoubleImpl(const RGDoublePoint* points, uint32_t count, std::vector<RGDoublePoint>& out)
{
    return HullList(points, count, out);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_GetConvexHull(const RGPoint* points, uint32_t count, RGHGLOBAL* outPoints,
                                            uint32_t* outCount)
{
    return HullExport("rg6_GetConvexHull", points, count, outPoints, outCount);
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetConvexHullXYdouble(const RGDoublePoint* points, uint32_t count,
                                                    RGHGLOBAL* outPoints, uint32_t* outCount)
{
    return HullExport("rg6_GetConvexHullXYdouble", points, count, outPoints, outCount);
}
