// Noirvane's render: the three render entry points, the effect worker that
// every render thread runs, the tiled histogram equalisation shared with the
// contrast product, and the module state that the event handler and the
// start-up code write and the render reads.
#pragma once

#include "framework/Framework.h"
#include "products/noirvane/render/Equalize.h"

#include <cstdint>

// --- module state (written by the event handler and the start-up code) -----

struct NvPoint {
  int32_t x, y;
};

// Effect points placed with the cross tool, offsets from the image centre in
// full-size pixels: 0 aging texture, 1 circular graduated filter, 2 circular
// diffusion gradient, 3 vignette, 5 circular mask (4 unused by the render).
extern NvPoint gEffectPoints[6];
// Offset of the split line from the centre, full-size pixels.
extern NvPoint gSplitOffset;
// 1 erasing stroke, 2 painting stroke.
extern int32_t gStrokeMode;
extern int32_t gStrokeInProgress;
// Set while the split line is dragged.
extern int32_t gDragPreview;
// Set while the preset thumbnails render (source and result are array 41).
extern int32_t gRenderingThumbnails;
// The filter blends its result with the host's selection itself.
extern int32_t gOwnMasking;
extern int32_t gNoiseSeed;
// Point counts of the seven curves of array 70.
extern int32_t gCurvePointCount[7];
// Set: the render runs its threaded steps on the persistent pool (thumbnails
// always do); clear: fork-join runs.
extern int32_t gUsePersistentPool;

// --- entry points ------------------------------------------------------------

int32_t NoirvaneBeforeRender(FilterContext* context);
int32_t NoirvaneRender(FilterContext* context);
int32_t NoirvaneAfterRender(FilterContext* context);

// The thread body of every render: rows threadIndex, threadIndex + N, ... of
// each pass. Always 1.
int32_t NoirvaneEffectWorker(int32_t threadIndex);

// --- tiled histogram equalisation: render/Equalize.h ------------------------

// --- gradient noise and the aging texture -----------------------------------

struct AgingPixel {
  int32_t x, y;
  int32_t inRed, inGreen, inBlue;
  int32_t outRed, outGreen, outBlue;
  int32_t half, max, scale;
  int32_t colourRed, colourGreen, colourBlue;
  int32_t texture;
  int32_t colourFlag;
  double frequency;
  double persistence;
  double lastNoise;
};

void InitGradientTables();
void NormalizeVector2(double* v);
double GradientNoise2(double x, double y);
double FractalNoiseSum(double x, double y, double persistence, double lacunarity, int32_t octaves);
// Reads the aging controls from the value cache.
void ApplyAgingTexture(AgingPixel& pixel);
// The octave sum at the pixel's position, and the texture with that sum given.
double AgingNoise(const AgingPixel& pixel);
void ApplyAgingTextureWithNoise(AgingPixel& pixel, double noise);
// After the render's threads joined: a render that filled in the aging noise
// of its whole area without stopping keeps it for the next.
void FinishAgingNoise(bool complete);
