// Noirvane's render: the three render entry points, the effect worker that
// every render thread runs, the tiled histogram equalisation shared with the
// contrast product, and the module state that the event handler and the
// start-up code write and the render reads.
#pragma once

#include "framework/Framework.h"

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

// --- tiled histogram equalisation ------------------------------------------

// Equalises one grey plane (a numbered array of the render area's size, made
// from the input's luma when missing). Depth code 1: bytes, else 0..32768.
int32_t EqualizeImageGrey(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                          int32_t levels, int32_t blend, int32_t brighten, int32_t darken, int32_t reserved,
                          int32_t progressBase, int32_t progressTotal);
int32_t EqualizeTiles(void* data, int32_t depthCode, int32_t width, int32_t height, int32_t tiles, int32_t strength,
                      int32_t clip, int32_t levels, int32_t blend, int32_t brighten, int32_t darken,
                      int32_t progressBase, int32_t progressTotal);
void ClipHistogram(uint32_t* histogram, uint32_t limit);
// The same equalisation with the rows shared among a render's threads: one
// thread builds the tile maps of the slot's plane (0 when the plane does not
// hold the render area), then every thread applies them to its rows
// (first, first + step, ...); the maps are released after the last row.
int32_t PrepareSharedEqualize(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                              int32_t levels, int32_t blend, int32_t brighten, int32_t darken);
void ApplySharedEqualizeRows(int32_t first, int32_t step);
void ReleaseSharedEqualize();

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
