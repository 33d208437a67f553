// Projective mapping between two quadrilaterals and the perspective warp built
// on it. A quadrilateral is four (x, y) points whose outline runs point 0, 2, 3, 1.
#pragma once

#include <cstdint>
#include <vector>

namespace Rastergem {

struct WarpVertex {
    double sx, sy, dx, dy;
};
typedef std::vector<WarpVertex> WarpVertexList;

// Row-vector convention: [X Y W] = [x y 1] M, stored row by row.
struct ProjectiveMatrix {
    double m[9];
};

// Kinds of a mapping: 0 affine, 1 projective, -1 none.
int32_t SquareToQuadMatrix(const double q[8], ProjectiveMatrix& out);
int32_t QuadToRectMatrix(double x0, double y0, double x1, double y1, const double q[8], ProjectiveMatrix& out);
int32_t QuadToQuadMatrix(const WarpVertexList& v, ProjectiveMatrix& out);
int32_t PolyToProjectiveMatrix(const WarpVertexList& v, ProjectiveMatrix& out);
void Adjoint3x3(const ProjectiveMatrix& a, ProjectiveMatrix& b);
void Multiply3x3(const ProjectiveMatrix& a, const ProjectiveMatrix& b, ProjectiveMatrix& out);
// out = (X / W, Y / W, W); W exactly 0 gives (X, -1, -1).
void ApplyProjectiveMatrix(const ProjectiveMatrix& m, double x, double y, double out[3]);
bool IsVertexListConvex(const WarpVertexList& v, bool sourceOnly);
// The warp's mapping from destination points to source points; 61 or 62 on failure.
bool BuildPolyWarpMatrix(uint32_t* code, const int32_t src[8], const int32_t dst[8], ProjectiveMatrix& out);

bool PolygonIsConvexImpl(uint32_t* code, const int32_t* points, uint32_t count, bool sourceOnly);
bool PolygonWarpGetPointImpl(uint32_t* code, const int32_t first[8], const int32_t second[8], const double point[2],
                             double result[2]);

// The warp of one sample type (uint8_t, uint16_t, float, double).
template <class T>
bool PolygonWarpImpl(uint32_t* code, const T* src, uint32_t w, uint32_t h, uint32_t ss, T* dst, uint32_t dw,
                     uint32_t dh, uint32_t ds, const int32_t srcQuad[8], const int32_t dstQuad[8], uint32_t channels,
                     uint32_t method, uint32_t flags);

namespace polywarp {
// Largest half-extent of an elliptical footprint, in source pixels: beyond it a
// near-degenerate perspective would make a single pixel's box unbounded.
constexpr double kMaxFootprintRadius = 64.0;
}

}  // namespace Rastergem
