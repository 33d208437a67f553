// Lumacraft's render driver: the BeforeRender, Render and AfterRender entry
// points, the in-thread blur the effect worker calls between its stages, and
// the overlays and bookkeeping of a render, exposed for the tests.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

// The effect worker (one call per thread, thread 0 on the calling thread).
void LumacraftEffectWorker(int32_t thread);

int32_t LumacraftBeforeRender(FilterContext* context);
int32_t LumacraftRender(FilterContext* context);
int32_t LumacraftAfterRender(FilterContext* context);
// Blurs a numbered array of 1- or 2-byte elements in place from inside the
// worker: every thread calls it at the same point; `step` is the caller's
// barrier step counter, incremented once. 0 for an empty array, one above 99 or
// wider elements; 1 at once for radius 0.
int32_t LumacraftBlurArray(int32_t thread, int32_t threads, int32_t& step, int32_t array, int32_t radius10,
                           int32_t multi, int32_t layout);

// The slider track colour of a control for its value (-1: the control has none).
int32_t LumacraftTrackColour(int32_t ctl, int32_t value);
// The timing text of a pass of `ms` milliseconds over `area` pixels of a full
// image of width x height.
void LumacraftFormatTiming(char* out, size_t size, int32_t ms, int64_t width, int64_t height, int64_t area);
// Repaints the blown highlights of the render area grey; answers their count.
int64_t LumacraftMarkBlownHighlights();
// The split line and the light-spot markers of the dialog's preview.
void LumacraftDrawSplitLine();
void LumacraftDrawSpotMarkers();
