// Lumacraft's render driver: the BeforeRender, Render and AfterRender entry
// points, and the overlays and bookkeeping of a render, exposed for the tests.
#pragma once

#include "framework/Framework.h"
#include "products/lumacraft/render/LumacraftEffect.h"

#include <cstdint>

int32_t LumacraftBeforeRender(FilterContext* context);
int32_t LumacraftRender(FilterContext* context);
int32_t LumacraftAfterRender(FilterContext* context);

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
