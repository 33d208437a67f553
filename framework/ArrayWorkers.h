// The framework's array-filling thread routines under the names the products
// call: each takes the thread index, strides rows by gThreadCount and reads its
// arguments from gWorkerArgs (an array number followed by five integers), which
// the caller writes before RunOnAllThreads or RunOnWorkerPool. Every row's
// result depends only on the arguments, never on the thread count.
#pragma once

#include <cstdint>

#include "framework/fields/ArrayFields.h"

// The argument block of the thread routines (the same storage as gWorkerParams).
extern int32_t (&gWorkerArgs)[10];

// A view of a numbered array's storage (unusable for a missing slot).
FieldView ArrayFieldView(int32_t slot);

// (array, width, height, colour 0..100, seed, amplitude, row origin): Gaussian
// noise in 0..amplitude; plane 0 when colour < 100, three colour planes when
// colour >= 1 (0..2 at 100, else 1..3). Row y is drawn from the seed and the
// image row (row origin + y) alone; callers set the origin (0 for a whole image).
int32_t FillNoiseArrayWorker(int32_t index);
// (array, kind 1..5): a small cell pattern in plane 0 of a 1-plane 8-bit array.
int32_t FillPatternArrayWorker(int32_t index);
// (destination, source, nearest): the render area's positions scaled from the
// pass size to the source's size, read nearest or bilinear, into the
// destination relative to the render area.
int32_t ResampleArrayWorker(int32_t index);
// (array, low, high): every element v becomes (v - low) * top / (high - low)
// clamped to 0..top (255 for 1-byte arrays, else 32768); nothing when high = low.
int32_t StretchArrayWorker(int32_t index);
