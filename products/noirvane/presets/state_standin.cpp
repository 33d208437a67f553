// The render area's module state, for a build without the render area (its
// own definitions take over when it is built in).
#include "products/noirvane/presets/NvPresetState.h"

NvPoint gEffectPoints[6];
int32_t gRenderingThumbnails = 0;
int32_t gCurvePointCount[7] = {2, 2, 2, 2, 2, 2, 2};
