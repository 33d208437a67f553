// Sampling numbered arrays, thumbnails, the shared thread routines that
// resample, stretch and fill arrays, random numbers and small numeric helpers.
#pragma once

#include <windows.h>

#include <cstdint>

// Modes: 0 nearest, 1 squared weights, 2 cosine weights, 3 and negative linear, 4 cubic.
int32_t SampleArray(int32_t slot, double x, double y, int32_t plane, int32_t mode);
// The same interpolation over any grid of xs x ys samples read through fetch.
typedef double (*SampleFetch)(const void* source, int32_t x, int32_t y);
int32_t SampleGrid(SampleFetch fetch, const void* source, int32_t xs, int32_t ys, double x, double y, int32_t mode);

// Size of a thumbnail of a w x h image that fits the box with its aspect ratio
// (the dominant side equals the box); also the reduction factor 1..16.
void ComputeThumbnailSize(int32_t w, int32_t h, int32_t boxWidth, int32_t boxHeight, int32_t* outWidth,
                          int32_t* outHeight, int32_t* factor, double* scale);
int32_t FitSourceIntoArray(int32_t slot, int32_t boxWidth, int32_t boxHeight);
// A thumbnail of the image fitted into the control's size, made once: 1 when
// the slot holds one (made now or before), 0 without an image or when it
// could not be made.
int32_t MakeControlThumbnail(int32_t control, int32_t slot);

// Thread routines reading gWorkerParams (see each routine).
int32_t ResampleWorker(int32_t index);       // target, source, nearest flag
int32_t StretchLevelsWorker(int32_t index);  // slot, low, high
int32_t NoiseFillWorker(int32_t index);      // slot, width, height, colour mode, seed base, maximum
int32_t PatternFillWorker(int32_t index);    // slot, pattern 1..5
// The stretch of levels low..high to the full range on rows first, first + step, ...
void StretchLevelsRows(int32_t slot, int32_t low, int32_t high, int32_t first, int32_t step);
// NoiseFillWorker's parameters, in the order of gWorkerParams there.
struct NoiseFillParams {
  int32_t slot, width, height, colourMode, seedBase, maximum;
};
// One share of NoiseFillWorker's fill: rows share, share + shares, ... of part
// 0 (the mono plane) or 1 (the colour planes), drawn from the share's seed.
// Answers the generator state after its last draw.
uint32_t NoiseFillShare(const NoiseFillParams& params, int32_t share, int32_t shares, int32_t part);

// The calling thread's generator: state * 214013 + 2531011, bits 16..30.
int32_t NextRandom();
void SeedRandom(uint32_t seed);
int32_t GaussianRandom(int32_t maximum);
// The same draw from a generator state the caller holds (a row of draws
// without the thread's stored state in between; SeedRandom stores it back).
int32_t GaussianRandomFrom(uint32_t* state, int32_t maximum);
// count such draws one after the other: values[k] and the state after draw k
// in states[k]. Many table reads of the tight loop are under way at once.
void GaussianRandomBatch(uint32_t* state, int32_t maximum, int32_t count, int32_t* values, uint32_t* states);
// The two halves of GaussianRandom's Box-Muller step for a 15-bit draw: the
// radius sqrt(-2 ln u) and the angle in radians.
double GaussianRadius(int32_t draw);
double GaussianAngle(int32_t draw);
int32_t RandomInRange(int32_t a, int32_t b);
int32_t ReseedRandom(int32_t v);

HBITMAP CreateBitmapFromArray(int32_t slot);
int32_t MakeBrushTip(int32_t slot, int32_t radius, int32_t hardness);

int32_t LookupSinTable(int32_t angle);
int32_t IntSqrt(int32_t n);
double ScaledSin(double angle, double factor);
double ScaledCos(double angle, double factor);
int32_t IntSin1024(int32_t angle, int32_t radius);
int32_t IntCos1024(int32_t angle, int32_t radius);
int32_t GetAngle(int32_t x, int32_t y);
int32_t InterpolateLinear(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1);
int32_t IsPlainFileName(const char* text);
