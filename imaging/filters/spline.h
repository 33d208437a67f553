// B-spline curves on integer knots: the basis, open uniform knots and even
// sampling of a curve; the tone curves use the same routine.
#pragma once

#include <cstdint>

namespace Rastergem {

struct SplinePoint3D {
    double x, y, z;
};

// N(i, k) at t by the Cox-de Boor recursion (half-open order-1 intervals).
double SplineBasis(int i, int k, const int32_t* knots, double t);
// knots[0 .. n + k] for control points 0 .. n and order k.
void MakeOpenUniformKnots(int32_t* knots, int n, int k);
// outCount points evenly spaced in the knot parameter; n is the last control
// point's index. The last sample is the last control point exactly.
void EvaluateSplineCurve(const SplinePoint3D* ctrl, int n, const int32_t* knots, int k, SplinePoint3D* out,
                         uint32_t outCount);
// Copies out the samples into outX/outY/outZ; a code (1, 5) on failure.
uint32_t Get3DSplinePointsImpl(uint32_t outCount, uint32_t ctrlCount, uint32_t order, const double* ctrlX,
                               const double* ctrlY, const double* ctrlZ, double* outX, double* outY, double* outZ);

}  // namespace Rastergem
