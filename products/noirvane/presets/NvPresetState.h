// The module state that presets write and the render reads: the curve point
// counts, the effect points and the thumbnail flag. The render area owns them;
// a build without it gets them from state_standin.cpp.
#pragma once

#include <cstdint>

#if __has_include("products/noirvane/render/NoirvaneRender.h")
#include "products/noirvane/render/NoirvaneRender.h"
#else
struct NvPoint {
  int32_t x, y;
};
extern NvPoint gEffectPoints[6];
extern int32_t gRenderingThumbnails;
extern int32_t gCurvePointCount[7];
#endif
