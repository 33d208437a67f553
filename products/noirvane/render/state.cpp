// Module state shared by Noirvane's event handler, start-up and render.
#include "products/noirvane/render/NoirvaneRender.h"

NvPoint gEffectPoints[6];
NvPoint gSplitOffset;
int32_t gStrokeMode = 0;
int32_t gStrokeInProgress = 0;
int32_t gDragPreview = 0;
int32_t gRenderingThumbnails = 0;
int32_t gOwnMasking = 0;
int32_t gNoiseSeed = 0;
int32_t gCurvePointCount[7] = {2, 2, 2, 2, 2, 2, 2};
