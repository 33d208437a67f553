// Convex hull by gift wrapping with a pseudo-angle, for integer and double
// points; the polygon transform and the painterly strokes call the cores.
#pragma once

#include <cstdint>
#include <vector>

#include "rastergem.h"

namespace Rastergem {

// Copies count points into work (count entries) and leaves the hull in
// work[0 .. result - 1] in wrapping order, the start point (lowest y, then x) first.
uint32_t GetConvexHullImpl(const RGPoint* points, uint32_t count, RGPoint* work);
uint32_t GetConvexHullXYdoubleCore(const RGDoublePoint* points, uint32_t count, RGDoublePoint* work);

// The hull in reverse wrapping order (the start point last).
bool GetConvexHullPointList(const RGPoint* points, uint32_t count, std::vector<RGPoint>& out);
bool GetConvexHullXYdoubleImpl(const RGDoublePoint* points, uint32_t count, std::vector<RGDoublePoint>& out);

}  // namespace Rastergem
