/*
 * Defines globals that the effect worker's threads share; the centres and split offsets enter its
 * kept pixels' key.
 */
#include "products/tintvane/render/TintvaneRender.h"

int32_t gThumbnailMode = 0;
int32_t gPaintingActive = 0;
int32_t gPreviewDragActive = 0;
int32_t gLastStrokeMode = 1;
int32_t gEffectCentreX[6] = {};
int32_t gEffectCentreY[6] = {};
int32_t gSplitOffsetX = 0;
int32_t gSplitOffsetY = 0;
int32_t gGrainSeed = 0;
int32_t gHostMaskingActive = 0;
