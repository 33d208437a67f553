// Projective mapping between quadrilaterals (through the unit square) and the
// perspective warp: nearest, bilinear, bicubic and elliptical weighted average.
#include "geometry/polywarp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "geometry/bicubic_calc.h"
#include "geometry/geo_common.h"
#include "geometry/polywarp_simd.h"

namespace Rastergem {

namespace {

// Warps an image between two quadrilaterals by taking destination pixels back to source positions
// through a 3 x 3 matrix. BuildPolyWarpMatrix orders the corners, checks both outlines and derives
// the matrix; PolygonWarpImpl validates the arguments and runs bands, with one CRGPolyWarpT object
// per band to apply the filter. Rows maps a run of positions and hands it to a row function, while
// the elliptical filter goes pixel by pixel through Loop. Pixels whose source position lies too
// far outside keep their old value, so the destination must hold valid samples beforehand.
constexpr double kAffineTolerance = 1e-13;

// Convexity over any point source: every turn the same way (or straight), and
// the lowest vertex (largest y) on the inner side of every edge's line, which
// also rejects stars whose turns all agree. Zero cross products pass.
template <class Pt>
bool ConvexOutline(uint64_t n, Pt&& pt)
{
    if (n == 0) return true;
    // The sign fixes the direction of travel: with y growing downwards, (0,0), (1,0), (1,1) gives
    // 1 and passes, while (0,0), (0,1), (1,1) gives -1 and fails. An outline listed the other way
    // round is therefore rejected even if its shape is convex.
    auto cross = [](double px, double py, double kx, double ky, double nx, double ny) {
        return (px - nx) * (ky - ny) - (py - ny) * (kx - nx);
    };
    double lowX = 0, lowY = 0;
    for (uint64_t i = 0; i < n; ++i) {
        double px, py, kx, ky, nx, ny;
        // Adding n before the subtraction keeps the unsigned index from wrapping at i = 0, where
        // the previous vertex is the last one.
        pt((i + n - 1) % n, px, py);
        pt(i, kx, ky);
        pt((i + 1) % n, nx, ny);
        if (cross(px, py, kx, ky, nx, ny) < 0) return false;
        // The first vertex seeds the search; among vertices of equal y the earliest stays.
        if (i == 0 || ky > lowY) lowX = kx, lowY = ky;
    }
    for (uint64_t i = 0; i < n; ++i) {
        double kx, ky, nx, ny;
        pt(i, kx, ky);
        pt((i + 1) % n, nx, ny);
        // For the edges that start or end at the lowest vertex this product is 0, so they pass.
        if (cross(lowX, lowY, kx, ky, nx, ny) < 0) return false;
    }
    return true;
}

// Expands along the first row. Callers compare the result with exactly 0 to find a matrix that has
// no inverse.
double Determinant(const ProjectiveMatrix& a)
{
    const double* m = a.m;
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

}  // namespace

// Maps (0,0), (1,0), (1,1), (0,1) onto corners 0 to 3 of q, for row vectors: X = u * m[0] + v *
// m[3] + m[6], and likewise for Y and W. Returns 0 for an affine map, 1 for a perspective one and
// -1 when there is no solution; in that last case out is not written.
int32_t SquareToQuadMatrix(const double q[8], ProjectiveMatrix& out)
{
    const double x0 = q[0], y0 = q[1], x1 = q[2], y1 = q[3], x2 = q[4], y2 = q[5], x3 = q[6], y3 = q[7];
    double* m = out.m;
    // Both sums are 0 exactly for a parallelogram: (0,0), (4,0), (5,3), (1,3) gives 0-4+5-1 = 0
    // and 0-0+3-3 = 0. The tolerance lets rounding noise still take the affine branch, whose third
    // column is exactly 0, 0, 1.
    const double px = x0 - x1 + x2 - x3, py = y0 - y1 + y2 - y3;
    if (-kAffineTolerance < px && px < kAffineTolerance && -kAffineTolerance < py && py < kAffineTolerance) {
        m[0] = x1 - x0, m[1] = y1 - y0, m[2] = 0;
        m[3] = x2 - x1, m[4] = y2 - y1, m[5] = 0;
        m[6] = x0, m[7] = y0, m[8] = 1;
        return 0;
    }
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double d = dx1 * dy2 - dx2 * dy1;
    // d is the cross product of the two edges that meet at corner 2, so it is 0 when corners 1, 2
    // and 3 lie on one line.
    if (d == 0) return -1;
    // For (0,0), (2,0), (1,1), (0,1): px = -1, py = 0 and d = -1, so g = 0 and hh = 1. The
    // square's corner (1,1) then gives X = 2, Y = 2, W = 2, which divides to (1,1), the quad's
    // corner 2.
    const double g = (px * dy2 - dx2 * py) / d;
    const double hh = (dx1 * py - px * dy1) / d;
    m[0] = x1 - x0 + g * x1, m[1] = y1 - y0 + g * y1, m[2] = g;
    m[3] = x3 - x0 + hh * x3, m[4] = y3 - y0 + hh * y3, m[5] = hh;
    m[6] = x0, m[7] = y0, m[8] = 1;
    return 1;
}

// Gives the inverse up to a factor, the determinant, which is never divided out: it scales X, Y
// and W alike and cancels in X / W and Y / W. The result is built in a local, so A and B may be
// the same object.
void Adjoint3x3(const ProjectiveMatrix& A, ProjectiveMatrix& B)
{
    const double* a = A.m;
    ProjectiveMatrix r;
    double* b = r.m;
    b[0] = a[4] * a[8] - a[7] * a[5], b[1] = a[7] * a[2] - a[8] * a[1], b[2] = a[5] * a[1] - a[4] * a[2];
    b[3] = a[6] * a[5] - a[8] * a[3], b[4] = a[0] * a[8] - a[6] * a[2], b[5] = a[3] * a[2] - a[0] * a[5];
    b[6] = a[7] * a[3] - a[4] * a[6], b[7] = a[6] * a[1] - a[7] * a[0], b[8] = a[0] * a[4] - a[3] * a[1];
    B = r;
}

// With row vectors the product applies A first and B second. The local result lets out be the same
// object as A or B.
void Multiply3x3(const ProjectiveMatrix& A, const ProjectiveMatrix& B, ProjectiveMatrix& out)
{
    ProjectiveMatrix r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i * 3 + j] = A.m[i * 3] * B.m[j] + A.m[i * 3 + 1] * B.m[3 + j] + A.m[i * 3 + 2] * B.m[6 + j];
    out = r;
}

// Maps the quadrilateral q onto the rectangle with corner 0 at (x0, y0) and corner 2 at (x1, y1).
// It first builds the opposite map, from rectangle to q, and inverts that at the end. Returns the
// kind from SquareToQuadMatrix, or -1.
int32_t QuadToRectMatrix(double x0, double y0, double x1, double y1, const double q[8], ProjectiveMatrix& out)
{
    const double du = x1 - x0, dv = y1 - y0;
    if (du == 0 || dv == 0) return -1;
    ProjectiveMatrix r;
    const int32_t kind = SquareToQuadMatrix(q, r);
    // A destination squeezed onto a line or a point has no inverse either.
    if (kind == -1 || Determinant(r) == 0) return -1;
    double* m = r.m;
    // Puts u = (x - x0) / du and v = (y - y0) / dv into the unit square's map. The first two rows
    // must be divided before the last row is corrected, because the correction uses the divided
    // terms.
    m[0] /= du, m[1] /= du, m[2] /= du;
    m[3] /= dv, m[4] /= dv, m[5] /= dv;
    m[6] -= m[0] * x0 + m[3] * y0;
    m[7] -= m[1] * x0 + m[4] * y0;
    m[8] -= m[2] * x0 + m[5] * y0;
    Adjoint3x3(r, out);
    return kind;
}

// Chains destination to unit square to source: the inverse of the square-to-destination matrix,
// followed by the square-to-source one. Only the first four vertices are read.
int32_t QuadToQuadMatrix(const WarpVertexList& v, ProjectiveMatrix& out)
{
    if (v.size() < 4) return -1;
    double dq[8], sq[8];
    for (int k = 0; k < 4; ++k) {
        dq[2 * k] = v[k].dx, dq[2 * k + 1] = v[k].dy;
        sq[2 * k] = v[k].sx, sq[2 * k + 1] = v[k].sy;
    }
    ProjectiveMatrix sb, bs, sa;
    const int32_t kb = SquareToQuadMatrix(dq, sb);
    if (kb == -1) return -1;
    Adjoint3x3(sb, bs);
    // The adjoint of a matrix with determinant 0 is no inverse, so bs must not be used in that
    // case.
    if (Determinant(sb) == 0) return -1;
    const int32_t ka = SquareToQuadMatrix(sq, sa);
    if (ka == -1) return -1;
    Multiply3x3(bs, sa, out);
    // Both kinds are 0 or 1 here, so the result is 1 as soon as either quadrilateral needs
    // perspective.
    return ka | kb;
}

// Finds the matrix from destination to source. A source that is an upright rectangle needs one
// quadrilateral solved instead of two; other shapes go through QuadToQuadMatrix.
int32_t PolyToProjectiveMatrix(const WarpVertexList& v, ProjectiveMatrix& out)
{
    if (v.size() < 4) return -1;
    const WarpVertex &v0 = v[0], &v1 = v[1], &v2 = v[2], &v3 = v[3];
    auto destOf = [&](const WarpVertex& a, const WarpVertex& b, const WarpVertex& c, const WarpVertex& d,
                      double q[8]) {
        const WarpVertex* p[4] = {&a, &b, &c, &d};
        for (int k = 0; k < 4; ++k) q[2 * k] = p[k]->dx, q[2 * k + 1] = p[k]->dy;
    };
    double q[8];
    // Here the side from vertex 0 to vertex 1 is horizontal, so vertices 0 and 2 are the opposite
    // corners that QuadToRectMatrix expects.
    if (v0.sy == v1.sy && v2.sy == v3.sy && v1.sx == v2.sx && v3.sx == v0.sx) {
        destOf(v0, v1, v2, v3, q);
        return QuadToRectMatrix(v0.sx, v0.sy, v2.sx, v2.sy, q, out);
    }
    // Here the first side is vertical. Starting one vertex later makes the first side horizontal
    // again, and the destination corners must be rotated by the same step to stay paired.
    if (v0.sx == v1.sx && v2.sx == v3.sx && v1.sy == v2.sy && v3.sy == v0.sy) {
        destOf(v1, v2, v3, v0, q);
        return QuadToRectMatrix(v1.sx, v1.sy, v3.sx, v3.sy, q, out);
    }
    return QuadToQuadMatrix(v, out);
}

// Takes the row vector (x, y, 1) through M and divides by W; out[2] keeps the undivided W. MapRow
// repeats these operations for whole rows, so a change here has to be made there too.
void ApplyProjectiveMatrix(const ProjectiveMatrix& M, double x, double y, double out[3])
{
    const double* m = M.m;
    const double X = x * m[0] + y * m[3] + m[6];
    const double Y = x * m[1] + y * m[4] + m[7];
    const double W = x * m[2] + y * m[5] + m[8];
    // There is no position to divide out. The y of -1 fails the nearest filter's test for sy > -1,
    // so such a pixel is left alone.
    if (W == 0) {
        out[0] = X, out[1] = -1, out[2] = -1;
        return;
    }
    out[0] = X / W, out[1] = Y / W, out[2] = W;
}

// The destination outline is tested first and skipped when sourceOnly is set; the source outline
// is tested in both cases.
bool IsVertexListConvex(const WarpVertexList& v, bool sourceOnly)
{
    if (!sourceOnly && !ConvexOutline(v.size(), [&](uint64_t i, double& x, double& y) { x = v[i].dx, y = v[i].dy; }))
        return false;
    return ConvexOutline(v.size(), [&](uint64_t i, double& x, double& y) { x = v[i].sx, y = v[i].sy; });
}

// Builds the matrix that takes positions in dst to positions in src. A failure sets 61 for an
// outline that fails the convexity test and 62 for corners that give no matrix; success leaves
// *code as it was.
bool BuildPolyWarpMatrix(uint32_t* code, const int32_t src[8], const int32_t dst[8], ProjectiveMatrix& out)
{
    // Callers list the corners in two pairs, and the outline needs them in a ring: (0,0), (0,9),
    // (9,0), (9,9) becomes (0,0), (9,0), (9,9), (0,9). That ring turns the way ConvexOutline
    // accepts.
    static const int kOrder[4] = {0, 2, 3, 1};
    WarpVertexList v(4);
    for (int k = 0; k < 4; ++k) {
        const int p = kOrder[k];
        v[k] = {double(src[2 * p]), double(src[2 * p + 1]), double(dst[2 * p]), double(dst[2 * p + 1])};
    }
    if (!IsVertexListConvex(v, false)) {
        *code = 61;
        return false;
    }
    if (PolyToProjectiveMatrix(v, out) == -1) {
        *code = 62;
        return false;
    }
    return true;
}

// Takes the points in outline order, without the reordering that BuildPolyWarpMatrix applies to
// its quads. A count of 0 passes as convex, but the pointer must still not be null.
bool PolygonIsConvexImpl(uint32_t* code, const int32_t* points, uint32_t count, bool sourceOnly)
{
    (void)sourceOnly;  // the destination fields are all 0: only the source outline can fail
    *code = 0;
    if (!points) {
        *code = kRgBadParameter;
        return false;
    }
    // Read in place: a list of millions of points needs no copy.
    const bool ok = ConvexOutline(count, [&](uint64_t i, double& x, double& y) {
        // The index is 64 bits wide, so 2 * i does not wrap for large counts.
        x = double(points[2 * i]), y = double(points[2 * i + 1]);
    });
    if (!ok) *code = 61;
    return ok;
}

// Maps a point of the first quadrilateral to its place in the second. The result is preset to -1,
// -1 and stays so on failure.
bool PolygonWarpGetPointImpl(uint32_t* code, const int32_t first[8], const int32_t second[8], const double point[2],
                             double result[2])
{
    *code = 0;
    result[0] = -1, result[1] = -1;
    if (!first || !second || !point) {
        *code = kRgBadParameter;
        return false;
    }
    // The builder's 61 or 62 goes into this local, so *code stays 0 when no matrix can be built
    // and the preset result is what the caller sees.
    uint32_t own = 0;
    ProjectiveMatrix m;
    // The builder maps from its third argument to its second, so second is passed as the source
    // and first as the destination.
    if (!BuildPolyWarpMatrix(&own, second, first, m)) return false;
    const double x = point[0], y = point[1];
    const double X = x * m.m[0] + y * m.m[3] + m.m[6];
    const double Y = x * m.m[1] + y * m.m[4] + m.m[7];
    const double W = x * m.m[2] + y * m.m[5] + m.m[8];
    if (W == 0 || W == -1) {
        *code = kRgOperationFailed;
        return false;
    }
    result[0] = X / W, result[1] = Y / W;
    return true;
}

// ---- The warp ----

namespace {

// What the bands of one warp share; they hold it by reference and only read it. The strides ss and
// ds count samples of T, not bytes, because they are added to T pointers. The matrix m leads from
// destination pixels to source positions.
template <class T>
struct WarpArgs {
    const T* src;
    uint32_t w, h, ss;
    T* dst;
    uint32_t dw, dh, ds;
    uint32_t ch;
    ProjectiveMatrix m;
};

template <class T>
inline T FromDouble(double v)
{
    // Floating samples are stored without clamping. Integer samples are clamped and truncated, not
    // rounded: 254.9 becomes 254.
    if constexpr (std::is_floating_point_v<T>) return static_cast<T>(v);
    else return geo::StoreTruncClamp<T>(v);
}

// The operation object of one band: the Gaussian weight table of the
// elliptical filter and the band's error code.
template <class T>
class CRGPolyWarpT {
public:
    // Keeps a reference, so the arguments must outlive this object.
    explicit CRGPolyWarpT(const WarpArgs<T>& a) : a_(a) {}
    // Runs one filter over the band and returns its error code: method 0 is nearest, 2 bicubic, 3
    // the elliptical average, and other values give bilinear. Where a vector row exists it serves
    // 8-bit samples with 3 or 4 channels.
    uint32_t Run(uint32_t method, const JobRect& band)
    {
        switch (method) {
        case 0:
#if FLT_EVAL_METHOD == 0
            if constexpr (std::is_same_v<T, uint8_t>) {
                if (a_.ch != 1 && HasSimdFeature(9))
                    return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) {
                        polywarp::NearestRowU8AVX2(a_.src, a_.w, a_.h, a_.ss, a_.ch, sx, sy, d, n);
                    });
            }
#endif
            switch (a_.ch) {
            case 1: return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) { NearestRow<1>(sx, sy, d, n); });
            case 3: return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) { NearestRow<3>(sx, sy, d, n); });
            // This stands for 4 channels; PolygonWarpImpl lets only 1, 3 and 4 through.
            default: return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) { NearestRow<4>(sx, sy, d, n); });
            }
        case 2: {
            // The calculator holds the fractions between SetFraction and the interpolation call,
            // so bands must not share one.
            std::unique_ptr<CRGBiCubicCalcBase> calc(CreateBiCubicCalc());
            if (!calc) return 45;
#if FLT_EVAL_METHOD == 0
            // The vector row gives the SSE sampler's bytes (chosen by the same
            // feature bit); pixels with taps beyond the source take the sampler.
            if constexpr (std::is_same_v<T, uint8_t>) {
                if (a_.ch != 1 && HasSimdFeature(3) && HasSimdFeature(9)) {
                    // Holds the indices of pixels the vector row leaves over. At worst that is a
                    // whole row, and Rows passes no run wider than the band.
                    std::unique_ptr<uint32_t[]> rest(geo::NewArray<uint32_t>(band.right - band.left));
                    if (!rest) return kRgOutOfMemory;
                    return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) {
                        const uint32_t left = polywarp::BicubicRowU8AVX2(a_.src, a_.w, a_.h, a_.ss, a_.ch, sx, sy, d,
                                                                          n, rest.get());
                        // The vector row returned how many indices it stored; those pixels are
                        // finished one at a time.
                        for (uint32_t k = 0; k < left; ++k) {
                            const uint32_t i = rest[k];
                            Bicubic(*calc, sx[i], sy[i], d + uint64_t(i) * a_.ch);
                        }
                    });
                }
            }
#endif
            return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) {
                for (uint32_t i = 0; i < n; ++i) Bicubic(*calc, sx[i], sy[i], d + uint64_t(i) * a_.ch);
            });
        }
        case 3:
            // EWAPixel reads the table, so it must be filled before the loop starts.
            BuildWeightTable();
            // With the last argument true, Loop samples through EWAPixel and never calls this
            // empty function.
            return Loop(band, [&](double, double, T*) {}, true);
        default:
#if FLT_EVAL_METHOD == 0
            // Where doubles keep their own precision the vector row gives the
            // portable row's bytes; x87 builds keep the portable row.
            if constexpr (std::is_same_v<T, uint8_t>) {
                if (a_.ch != 1 && HasSimdFeature(9)) {
                    // A row is never wider than the band.
                    std::unique_ptr<uint32_t[]> rest(geo::NewArray<uint32_t>(band.right - band.left));
                    if (!rest) return kRgOutOfMemory;
                    return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) {
                        const uint32_t left = polywarp::BilinearRowU8AVX2(a_.src, a_.w, a_.h, a_.ss, a_.ch, sx, sy, d,
                                                                           n, rest.get());
                        for (uint32_t k = 0; k < left; ++k) {
                            const uint32_t i = rest[k];
                            Bilinear(sx[i], sy[i], d + uint64_t(i) * a_.ch);
                        }
                    });
                }
            }
#endif
            switch (a_.ch) {
            case 1: return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) { BilinearRow<1>(sx, sy, d, n); });
            case 3: return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) { BilinearRow<3>(sx, sy, d, n); });
            default: return Rows(band, [&](const double* sx, const double* sy, T* d, uint32_t n) { BilinearRow<4>(sx, sy, d, n); });
            }
        }
    }

private:
    // The indices become unsigned here, so callers have to check that they are not negative. The
    // 64-bit products keep large images from wrapping.
    const T* S(int64_t i, int64_t j) const { return a_.src + uint64_t(j) * a_.ss + uint64_t(i) * a_.ch; }

    // The source positions of one destination row, computed as
    // ApplyProjectiveMatrix does (the same operations in the same order, the
    // row's own terms taken once), in a loop without branches.
    static void MapRow(const ProjectiveMatrix& M, uint32_t left, uint32_t n, uint32_t y, double* sx, double* sy)
    {
        const double* m = M.m;
#if FLT_EVAL_METHOD == 0
        if (HasSimdFeature(9)) return polywarp::MapRowAVX2(m, left, n, y, sx, sy);
#endif
        const double yd = y, y3 = yd * m[3], y4 = yd * m[4], y5 = yd * m[5];
        // The index carries over from the pairs to the scalar loop: with n = 5 the pairs cover 0
        // to 3 and the scalar loop does 4. Without SSE2 the scalar loop does the whole row.
        uint32_t i = 0;
#if defined(__SSE2__)
        // Two positions at a time: the same IEEE operations, lane by lane.
        const __m128d m0 = _mm_set1_pd(m[0]), m1 = _mm_set1_pd(m[1]), m2 = _mm_set1_pd(m[2]);
        const __m128d m6 = _mm_set1_pd(m[6]), m7 = _mm_set1_pd(m[7]), m8 = _mm_set1_pd(m[8]);
        const __m128d v3 = _mm_set1_pd(y3), v4 = _mm_set1_pd(y4), v5 = _mm_set1_pd(y5);
        const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), minus = _mm_set1_pd(-1.0);
        // The low lane holds the left pixel and the high lane its right neighbour, matching the
        // order in which the results are stored.
        __m128d x = _mm_set_pd(double(left) + 1, double(left)), two = _mm_set1_pd(2.0);
        for (; i + 2 <= n; i += 2, x = _mm_add_pd(x, two)) {
            const __m128d X = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, m0), v3), m6);
            const __m128d Y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, m1), v4), m7);
            const __m128d W = _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, m2), v5), m8);
            // Where W is 0 the divisor is replaced by 1, and the quotient is then masked out in
            // favour of X and -1, the values ApplyProjectiveMatrix gives.
            const __m128d z = _mm_cmpeq_pd(W, zero);
            const __m128d Wd = _mm_or_pd(_mm_and_pd(z, one), _mm_andnot_pd(z, W));
            const __m128d qx = _mm_div_pd(X, Wd), qy = _mm_div_pd(Y, Wd);
            _mm_storeu_pd(sx + i, _mm_or_pd(_mm_and_pd(z, X), _mm_andnot_pd(z, qx)));
            _mm_storeu_pd(sy + i, _mm_or_pd(_mm_and_pd(z, minus), _mm_andnot_pd(z, qy)));
        }
#endif
        for (; i < n; ++i) {
            const double x = double(left + i);
            const double X = x * m[0] + y3 + m[6];
            const double Y = x * m[1] + y4 + m[7];
            const double W = x * m[2] + y5 + m[8];
            const bool zero = W == 0;
            const double qx = X / (zero ? 1.0 : W), qy = Y / (zero ? 1.0 : W);
            sx[i] = zero ? X : qx;
            sy[i] = zero ? -1.0 : qy;
        }
    }

    // Calls fn with source positions, the destination of the first pixel and the pixel count.
    // Tiles are used when there is no progress callback; with one, whole rows run in order so that
    // finished rows can be counted.
    template <class Fn>
    uint32_t Rows(const JobRect& band, Fn&& fn)
    {
        uint32_t code = 0;
        const bool hasProgress = HasProgressCallback();
        const uint32_t n = band.right - band.left;
        if (!hasProgress) {
            // Square-ish tiles: a slanted source line is read again by the
            // next rows while it is still cached.
            // Each row's positions are mapped one row ahead and their source
            // lines asked for, so that the taps of a slanted line do not wait
            // for memory one cache line at a time.
            constexpr uint32_t kTileRows = 64, kTileCols = 128;
            std::vector<double> pos(4 * size_t(kTileCols));
            // Four runs of 128 values share the buffer: x and y for the current row, then x and y
            // for the next.
            double *sx = pos.data(), *sy = sx + kTileCols, *nx = sy + kTileCols, *ny = nx + kTileCols;
            for (uint32_t y0 = band.top; y0 < band.bottom; y0 += kTileRows) {
                const uint32_t y1 = std::min(band.bottom, y0 + kTileRows);
                for (uint32_t x0 = band.left; x0 < band.right; x0 += kTileCols) {
                    const uint32_t cols = std::min(band.right - x0, kTileCols);
                    // The first row of a tile is mapped here; the later ones were mapped during
                    // the row before them.
                    MapRow(a_.m, x0, cols, y0, sx, sy);
                    for (uint32_t y = y0; y < y1; ++y) {
                        // The last row of a tile has no successor. The swap below then brings in
                        // stale positions, which the MapRow call at the start of the next tile
                        // overwrites.
                        if (y + 1 < y1) {
                            MapRow(a_.m, x0, cols, y + 1, nx, ny);
                            Prefetch(nx, ny, cols);
                            // The next row's destination lines too: each tile
                            // row writes a few lines a stride apart, which no
                            // hardware prefetcher follows.
                            const char* o = reinterpret_cast<const char*>(a_.dst + uint64_t(y + 1) * a_.ds +
                                                                          uint64_t(x0) * a_.ch);
                            const size_t bytes = size_t(cols) * a_.ch * sizeof(T);
                            for (size_t k = 0; k < bytes; k += 64) __builtin_prefetch(o + k, 1);
                            // A run need not start on a 64-byte boundary: 384 bytes are stepped
                            // through with 6 requests but can touch 7 lines, and this one reaches
                            // the last.
                            __builtin_prefetch(o + bytes - 1, 1);
                        }
                        fn(sx, sy, a_.dst + uint64_t(y) * a_.ds + uint64_t(x0) * a_.ch, cols);
                        // The positions mapped ahead become the current ones; only the pointers
                        // change places.
                        std::swap(sx, nx);
                        std::swap(sy, ny);
                    }
                }
            }
            return code;
        }
        std::vector<double> sx(n), sy(n);
        for (uint32_t y = band.top; y < band.bottom; ++y) {
            MapRow(a_.m, band.left, n, y, sx.data(), sy.data());
            fn(sx.data(), sy.data(), a_.dst + uint64_t(y) * a_.ds + uint64_t(band.left) * a_.ch, n);
            // A request to stop ends the band with the code that Progress set; rows already
            // written stay written.
            if (!geo::Progress(hasProgress, code, y - band.top + 1, band.bottom - band.top)) return code;
        }
        return code;
    }

    // Asks for the source lines under a row's positions (both tap rows), one
    // position in every few bytes of a line; positions outside are skipped.
    void Prefetch(const double* sx, const double* sy, uint32_t n) const
    {
        // Steps about 32 bytes of source at unit scale: 8-bit samples with 3 channels give every
        // 10th position, doubles with 4 channels every one.
        const uint32_t step = std::max<uint32_t>(1, uint32_t(32 / (sizeof(T) * a_.ch)));
        // One row less than the height, because the row below is requested as well.
        const double W = a_.w, H = double(a_.h) - 1;
        for (uint32_t i = 0; i < n; i += step) {
            const double x = sx[i], y = sy[i];
            // The negated form also skips NaN, which must not reach the integer conversion.
            if (!(x >= 0 && x < W && y >= 0 && y < H)) continue;
            const T* p = S(int64_t(x), int64_t(y));
            __builtin_prefetch(p);
            __builtin_prefetch(p + a_.ss);
        }
    }

    template <int CH>
    void NearestRow(const double* sxr, const double* syr, T* d, uint32_t n) const
    {
        const double W = a_.w, H = a_.h;
        // The destination advances in the loop header, so a skipped pixel still moves it on.
        for (uint32_t i = 0; i < n; ++i, d += CH) {
            const double sx = sxr[i], sy = syr[i];
            // Positions down to just above -1 count as inside, because the conversion truncates
            // toward zero: -0.4 reads column 0. NaN fails the test and leaves the pixel as it was.
            if (!(sx > -1 && sx < W && sy > -1 && sy < H)) continue;
            const T* s = a_.src + uint64_t(int64_t(sy)) * a_.ss + uint64_t(int64_t(sx)) * CH;
            for (int c = 0; c < CH; ++c) d[c] = s[c];
        }
    }

    template <int CH>
    void BilinearRow(const double* sxr, const double* syr, T* d, uint32_t n) const
    {
        const int64_t w = a_.w, h = a_.h;
        for (uint32_t i = 0; i < n; ++i, d += CH) {
            const double sx = sxr[i], sy = syr[i];
            // Whole 2 x 2 neighbourhoods inside the source: no tap falls back
            // on the prior value. The weights are Bilinear's, term for term.
            if (sx >= 0 && sy >= 0 && sx < a_.w && sy < a_.h) {
                const double fx0 = std::floor(sx), fy0 = std::floor(sy);
                const int64_t x0 = int64_t(fx0), y0 = int64_t(fy0);
                const int64_t x1 = int64_t(sx + 1), y1 = int64_t(sy + 1);
                // In a source 10 wide, 8.5 uses columns 8 and 9 and stays here; 9.0 asks for
                // column 10 and goes to Bilinear, which handles missing taps.
                if (x1 < w && y1 < h) {
                    const double fx = sx - fx0, fy = sy - fy0;
                    const double aa = 1 - fx, b = 1 - aa, c = 1 - fy, dd = 1 - c;
                    const T* r0 = a_.src + uint64_t(y0) * a_.ss;
                    const T* r1 = a_.src + uint64_t(y1) * a_.ss;
                    const T *s00 = r0 + uint64_t(x0) * CH, *s01 = r0 + uint64_t(x1) * CH;
                    const T *s10 = r1 + uint64_t(x0) * CH, *s11 = r1 + uint64_t(x1) * CH;
                    for (int k = 0; k < CH; ++k) {
                        // The order of the products and sums is the same as in Bilinear, so that
                        // both paths round alike. With fx = 0.25 and fy = 0.5 the weights are
                        // 0.375, 0.375, 0.125 and 0.125, which add up to 1.
                        const double v = ((double(s10[k]) * dd * aa + double(s00[k]) * c * aa) +
                                          double(s01[k]) * c * b) +
                                         double(s11[k]) * dd * b;
                        d[k] = FromDouble<T>(v);
                    }
                    continue;
                }
            }
            Bilinear(sx, sy, d);
        }
    }

    // Maps and samples one pixel at a time and reports progress after each row. With ewa set, a
    // second mapped position is used to size the footprint and fn is ignored.
    template <class Fn>
    uint32_t Loop(const JobRect& band, Fn&& fn, bool ewa = false)
    {
        uint32_t code = 0;
        const bool hasProgress = HasProgressCallback();
        for (uint32_t y = band.top; y < band.bottom; ++y) {
            T* row = a_.dst + uint64_t(y) * a_.ds;
            for (uint32_t x = band.left; x < band.right; ++x) {
                double p[3];
                ApplyProjectiveMatrix(a_.m, x, y, p);
                T* d = row + uint64_t(x) * a_.ch;
                if (ewa) {
                    double p1[3];
                    // One pixel right and one down: the difference between the two positions tells
                    // how far the source moves per destination pixel.
                    ApplyProjectiveMatrix(a_.m, double(x) + 1, double(y) + 1, p1);
                    EWAPixel(p, p1, d);
                } else {
                    fn(p[0], p[1], d);
                }
            }
            if (!geo::Progress(hasProgress, code, y - band.top + 1, band.bottom - band.top)) return code;
        }
        return code;
    }

    void Nearest(double sx, double sy, T* d) const
    {
        // Truncation toward zero: (-1, 0) reads column or row 0; NaN fails both tests.
        if (!(sx > -1 && sx < a_.w && sy > -1 && sy < a_.h)) return;
        const T* s = S(int64_t(sx), int64_t(sy));
        for (uint32_t c = 0; c < a_.ch; ++c) d[c] = s[c];
    }

    void Bilinear(double sx, double sy, T* d) const
    {
        // Outside (-2, size) no tap can be usable; such pixels keep their value
        // instead of being rewritten with weights that need not add up to 1.
        if (!(sx > -2 && sx < a_.w && sy > -2 && sy < a_.h)) return;
        const double fx0 = std::floor(sx), fy0 = std::floor(sy);
        const int64_t x0 = int64_t(fx0), y0 = int64_t(fy0);
        // Truncation instead of floor matters below -1: for sx = -1.5, x0 is -2 but x1 is
        // int64_t(-0.5) = 0, so column 0 still takes part.
        const int64_t x1 = int64_t(sx + 1), y1 = int64_t(sy + 1);
        const double fx = sx - fx0, fy = sy - fy0;
        const double aa = 1 - fx, b = 1 - aa, c = 1 - fy, dd = 1 - c;
        const bool ux0 = x0 >= 0 && x0 < int64_t(a_.w), ux1 = x1 >= 0 && x1 < int64_t(a_.w);
        const bool uy0 = y0 >= 0 && y0 < int64_t(a_.h), uy1 = y1 >= 0 && y1 < int64_t(a_.h);
        // Without a usable tap on both axes the pixel keeps its value.
        if (!((ux0 || ux1) && (uy0 || uy1))) return;
        for (uint32_t k = 0; k < a_.ch; ++k) {
            // The old value replaces missing taps, which blends the border with what was there. At
            // sx = -0.25 inside the rows, x0 is -1 and fx is 0.75, so a quarter of the old value
            // is mixed with three quarters of column 0.
            const double cur = double(d[k]);
            const double p00 = ux0 && uy0 ? double(S(x0, y0)[k]) : cur;
            const double p10 = ux0 && uy1 ? double(S(x0, y1)[k]) : cur;
            const double p01 = ux1 && uy0 ? double(S(x1, y0)[k]) : cur;
            const double p11 = ux1 && uy1 ? double(S(x1, y1)[k]) : cur;
            const double v = ((p10 * dd * aa + p00 * c * aa) + p01 * c * b) + p11 * dd * b;
            d[k] = FromDouble<T>(v);
        }
    }

    // Makes the fractional part of a negative position the distance above its floor: -0.25 gives
    // 0.75 and -1.25 gives 1.75. The whole part is not removed for either sign.
    static float SamplerFraction(double s)
    {
        if (s >= 0) return float(s);
        const double a = -s, t = std::trunc(a);
        return float(t + 1 - (a - t));
    }

    void Bicubic(CRGBiCubicCalcBase& calc, double sx, double sy, T* d) const
    {
        if (!(sx >= -2 && sx < a_.w && sy >= -2 && sy < a_.h)) return;
        int64_t col[4], row[4];
        bool ucol[4], urow[4];
        // Finds the four taps along one axis and which of them lie in the source, and returns
        // whether there are any.
        auto taps = [](double s, uint32_t size, int64_t idx[4], bool use[4]) {
            const double n = size;
            for (int k = 0; k < 4; ++k) idx[k] = int64_t(s + k - 1);
            // The flags test s and not the indices, because truncation would hide a tap before the
            // edge: s = 0.5 gives index int64_t(-0.5) = 0 for the first tap, which really lies at
            // -1. With size 10 that position uses columns 0, 1 and 2.
            use[0] = 1 <= s && s < n;
            use[1] = 0 <= s && s < n;
            use[2] = -1 <= s && s < n - 1;
            use[3] = -2 <= s && s < n - 2;
            bool any = false;
            for (int k = 0; k < 4; ++k) any = any || use[k];
            return any;
        };
        if (!taps(sx, a_.w, col, ucol) || !taps(sy, a_.h, row, urow)) return;
        // The weights depend on the position alone, so they are set once and serve all channels.
        calc.SetFraction(SamplerFraction(sx), SamplerFraction(sy));
        alignas(16) T block[16];
        for (uint32_t c = 0; c < a_.ch; ++c) {
            // Read before the channel is overwritten, since it fills the block wherever a tap is
            // missing. The test on urow and ucol comes before the read, so an index outside the
            // source is never used.
            const T cur = d[c];
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l)
                    block[k * 4 + l] = urow[k] && ucol[l] ? S(col[l], row[k])[c] : cur;
            if constexpr (std::is_same_v<T, uint8_t>) d[c] = calc.InterpolateU8(block);
            else if constexpr (std::is_same_v<T, uint16_t>) d[c] = calc.InterpolateU16(block);
            else if constexpr (std::is_same_v<T, float>) d[c] = calc.InterpolateFloat(block);
            else d[c] = calc.InterpolateDouble(block);
        }
    }

    // Tabulates exp(-2r) for r from 0 to 1: entry 0 is 1 and entry 1023 is about 0.135.
    void BuildWeightTable()
    {
        for (int i = 0; i < 1024; ++i) weights_[i] = std::exp((i / 1023.0) * -2.0);
    }

    // Takes the mapped positions of the pixel and of its lower right neighbour. The pixel is
    // sampled if on each axis at least one of the two lies inside the source; otherwise it keeps
    // its value.
    void EWAPixel(const double p0[3], const double p1[3], T* d) const
    {
        const double minX = std::min(p0[0], p1[0]), maxX = std::max(p0[0], p1[0]);
        const double minY = std::min(p0[1], p1[1]), maxY = std::max(p0[1], p1[1]);
        const double W = a_.w, H = a_.h;
        const bool inX = (0 <= minX && minX < W) || (0 <= maxX && maxX < W);
        const bool inY = (0 <= minY && minY < H) || (0 <= maxY && maxY < H);
        if (!inX || !inY) return;
        const double dx = p1[0] - p0[0], dy = p1[1] - p0[1];
        // The diagonal difference serves as the step along both destination axes.
        EWASample(p0[0], p0[1], dx, dy, dx, dy, d);
    }

    // Averages the source samples inside the ellipse A * du * du + B * du * dv + E * dv * dv < F
    // around (U, V), weighted by a Gaussian that falls toward the rim.
    void EWASample(double U, double V, double Ux, double Vx, double Uy, double Vy, T* d) const
    {
        const uint32_t ch = a_.ch;
        if (ch < 1 || ch > 4) return;
        // The added 1 here and in E keeps the ellipse from shrinking to nothing when the source
        // hardly moves: with all steps 0, A, E and F are 1 and B is 0, a circle of radius 1.
        const double A = Vx * Vx + Vy * Vy + 1;
        const double B = -2 * (Ux * Vx + Uy * Vy);
        const double E = Ux * Ux + Uy * Uy + 1;
        const double F = A * E - B * B / 4;
        // A footprint too large for doubles says nothing about the pixel.
        if (!(F > 0) || !std::isfinite(F) || !std::isfinite(U) || !std::isfinite(V)) return;
        const double G = E * 4 * A - B * B;
        // The half widths of the ellipse's bounding box. For steps of 1 in both directions A = E =
        // 3, B = -4, F = 5 and G = 20, so ru is sqrt(300) / 10, about 1.73, which is sqrt(E).
        double ru = std::sqrt(G * E * F) * (2 / G);
        double rv = std::sqrt(G * A * F) * (2 / G);
        // Bounded box: a near-degenerate perspective would otherwise make one
        // pixel's work astronomically large (NaN from overflow is capped too).
        const double cap = polywarp::kMaxFootprintRadius;
        if (!(ru <= cap)) ru = cap;
        if (!(rv <= cap)) rv = cap;
        // A box wholly beyond the image would only average the pixel's own value:
        // it keeps it, and the box indices below stay small.
        const double bu0 = std::floor(U - ru), bu1 = std::ceil(U + ru);
        const double bv0 = std::floor(V - rv), bv1 = std::ceil(V + rv);
        if (bu0 >= double(a_.w) || bu1 < 0 || bv0 >= double(a_.h) || bv1 < 0) return;
        const int64_t u0 = int64_t(bu0), u1 = int64_t(bu1), v0 = int64_t(bv0), v1 = int64_t(bv1);
        double sum[4] = {0, 0, 0, 0}, total = 0;
        double cur[4];
        // The old values are saved because they stand in for samples outside the image while the
        // sums are built.
        for (uint32_t c = 0; c < ch; ++c) cur[c] = double(d[c]);
        const double A2 = 2 * A;
        for (int64_t v = v0; v <= v1; ++v) {
            const double dv = double(v) - V;
            const double du = double(u0) - U;
            // Q is the ellipse's quadratic form at the left end of the row, and dQ is its change
            // for one step to the right. Since dQ itself grows by 2 * A a step, the inner loop
            // needs additions only. With A = 3 and dv = 0, starting at du = -1, Q runs 3, 0, 3
            // while dQ runs -3, 3.
            double Q = (dv * E + du * B) * dv + du * A * du;
            double dQ = dv * B + (2 * du + 1) * A;
            const bool rowIn = v >= 0 && v < int64_t(a_.h);
            for (int64_t u = u0; u <= u1; ++u) {
                if (Q < F) {
                    // Q below F keeps the index at 1023 or less. Q = 3 with F = 5 gives 613, a
                    // weight of about 0.3.
                    const double wgt = weights_[int(Q / F * 1023)];
                    if (rowIn && u >= 0 && u < int64_t(a_.w)) {
                        const T* s = S(u, v);
                        for (uint32_t c = 0; c < ch; ++c) sum[c] = double(s[c]) * wgt + sum[c];
                    } else {
                        for (uint32_t c = 0; c < ch; ++c) sum[c] = cur[c] * wgt + sum[c];
                    }
                    // Samples outside the image count here too, so a footprint that is half
                    // outside mixes in the old value accordingly.
                    total = wgt + total;
                }
                Q = Q + dQ;
                dQ = dQ + A2;
            }
        }
        for (uint32_t c = 0; c < ch; ++c) {
            // The test guards the division if no sample fell inside the ellipse.
            const double value = total > 0 ? sum[c] / total : 0;
            d[c] = FromDouble<T>(value);
        }
    }

    const WarpArgs<T>& a_;
    // Filled by BuildWeightTable for method 3; the other filters do not read it.
    double weights_[1024] = {};
};

}  // namespace

// Checks the arguments, derives the matrix and runs the bands; true means that *code is 0. The
// quads are judged before the image pointers, so a quad that is not convex gives 61 even when src
// is null.
template <class T>
bool PolygonWarpImpl(uint32_t* code, const T* src, uint32_t w, uint32_t h, uint32_t ss, T* dst, uint32_t dw,
                     uint32_t dh, uint32_t ds, const int32_t srcQuad[8], const int32_t dstQuad[8], uint32_t channels,
                     uint32_t method, uint32_t flags)
{
    *code = 0;
    if (!srcQuad || !dstQuad) {
        *code = kRgBadParameter;
        return false;
    }
    WarpArgs<T> a{src, w, h, ss, dst, dw, dh, ds, channels, {}};
    if (!BuildPolyWarpMatrix(code, srcQuad, dstQuad, a.m)) return false;
    if (!src || !dst) {
        *code = kRgBadParameter;
        return false;
    }
    // The unsigned conversion covers negative corners as well: -1 becomes 4294967295 and is out of
    // range. The destination corners are not limited, since a quad may reach past the image.
    for (int k = 0; k < 4; ++k)
        if (uint32_t(srcQuad[2 * k]) >= w || uint32_t(srcQuad[2 * k + 1]) >= h) {
            *code = kRgBadParameter;
            return false;
        }
    if (channels != 1 && channels != 3 && channels != 4) {
        *code = kRgBadParameter;
        return false;
    }
    // Rows shorter than their pixels would read and write past the last row.
    if (uint64_t(ss) < uint64_t(w) * channels || uint64_t(ds) < uint64_t(dw) * channels) {
        *code = kRgBadParameter;
        return false;
    }
    // An empty destination is a success with nothing to do, but only after the checks above have
    // passed.
    if (dw == 0 || dh == 0) return true;
    // The export frame opens no scope, so this one makes the warp the outer operation while its
    // bands run.
    OperationScope scope;
    *code = RunBandJobs(flags, dw, dh, BandSplit::PulledRows, [&](const JobRect& band) -> uint32_t {
        // Each band gets an object of its own, because the weight table is written during Run.
        CRGPolyWarpT<T> warp(a);
        return warp.Run(method, band);
    });
    return *code == 0;
}

// The template body is in a source file, so callers can link only against the sample types
// instantiated here. A new one needs its own line, plus a SampleTraits entry if it is an integer
// type.
template bool PolygonWarpImpl<uint8_t>(uint32_t*, const uint8_t*, uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t,
                                       uint32_t, uint32_t, const int32_t*, const int32_t*, uint32_t, uint32_t,
                                       uint32_t);
template bool PolygonWarpImpl<uint16_t>(uint32_t*, const uint16_t*, uint32_t, uint32_t, uint32_t, uint16_t*, uint32_t,
                                        uint32_t, uint32_t, const int32_t*, const int32_t*, uint32_t, uint32_t,
                                        uint32_t);
template bool PolygonWarpImpl<float>(uint32_t*, const float*, uint32_t, uint32_t, uint32_t, float*, uint32_t, uint32_t,
                                     uint32_t, const int32_t*, const int32_t*, uint32_t, uint32_t, uint32_t);
template bool PolygonWarpImpl<double>(uint32_t*, const double*, uint32_t, uint32_t, uint32_t, double*, uint32_t,
                                      uint32_t, uint32_t, const int32_t*, const int32_t*, uint32_t, uint32_t,
                                      uint32_t);

}  // namespace Rastergem
