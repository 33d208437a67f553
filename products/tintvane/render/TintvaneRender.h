// Tintvane's render entry point and its effect worker, and the product globals
// they read (kept by the event handling, the preview tools and the thumbnails).
#pragma once

#include <cstdint>

#include "framework/Framework.h"

// 1 while the preset thumbnails render: every threaded step on the persistent
// pool, the worker on array 41 in place, no dialog side effects.
extern int32_t gThumbnailMode;
extern int32_t gPaintingActive;
extern int32_t gPreviewDragActive;
// 1 when the last stroke started from an array 91 of 255, 2 from one of 0.
extern int32_t gLastStrokeMode;
// Effect centres in full-image pixels relative to the image centre: 0 Grad,
// 1 ND-Grad, 2 diffusion gradient, 3 vignette, 5 circular mask.
extern int32_t gEffectCentreX[6];
extern int32_t gEffectCentreY[6];
extern int32_t gSplitOffsetX;
extern int32_t gSplitOffsetY;
extern int32_t gGrainSeed;
extern int32_t gHostMaskingActive;

// Render (selector 4 of CallUserCode): builds the active stages' tables and
// fields, runs the worker on all threads, then the timing text, blown
// highlights, split line and histogram. Always 1.
int32_t TintvaneRender(FilterContext* context);
// A thumbnail's render beside others (gThumbnailMode set): the context's
// values and geometry with every array of the render in slot bank `bank`
// (ArrayBankSlot; the picture in its slot 41, the curves, selective and hue
// tables in its 70, 21 and 19), curveCounts the 7 curves' point counts, all on
// the calling thread; no shared state written. 0 when called otherwise.
int32_t TintvaneRenderInBank(FilterContext* context, int32_t bank, const int32_t* curveCounts);
// The worker's thread body (index 0..gThreadCount-1). Always 1.
int32_t TintvaneEffectWorker(int32_t index);
