// The product globals the render library defines, for a build without it.
#include "products/tintvane/dialog/Tintvane.h"

int32_t gEffectCentreX[6] = {};
int32_t gEffectCentreY[6] = {};
int32_t gGrainSeed = 0;

// Without the render there are no thumbnails.
void TintvaneRenderThumbnails(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
