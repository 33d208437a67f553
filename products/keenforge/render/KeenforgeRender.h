// Keenforge's render: the driver that builds and caches the intermediate
// arrays (grey copy, edge and detail maps, blurs and medians, blurred chroma,
// protection tables), runs the sharpening worker on up to 16 threads, and
// draws the split lines and the sample frame into the preview.
#pragma once

#include <cstdint>

#include "framework/FilterContext.h"

// Selector 4: always 1 (also after an abort, which leaves -128 in the result word).
int32_t KeenforgeRender(FilterContext* context);
// Selector 5: nothing to do.
int32_t KeenforgeAfterRender(FilterContext* context);
// The seed of the grain's generator, one stream per image row.
constexpr int32_t kKeenforgeGrainSeed = 0x4B464752;
// The thread body: runs of rows dealt as the threads ask.
int32_t KeenforgeEffectWorker(int32_t index);
// Deals the worker's rows afresh: before every run of KeenforgeEffectWorker.
void KeenforgeEffectWorkerStart();
// The worker's rows as a caller makes them (a band of rows that builds its own
// blurred grey and edge map rows): Next gives the next image row (false: the
// end), and Row0 / Row2 that row of array 0 / 2 over the render area at the
// pass's depth (null: read from the array).
struct KfWorkerRowSource {
  virtual bool Next(int32_t* y) = 0;
  virtual const void* Row0() = 0;
  virtual const void* Row2() = 0;

 protected:
  ~KfWorkerRowSource() = default;
};
// Whether a final pass's worker takes the row path that a source may feed (RGB
// and grey without an edge-mask view).
bool KeenforgeEffectRowsApply();
// Thread `index`'s worker over the source's rows (the source reports progress);
// false and nothing done where the row path does not apply.
bool KeenforgeEffectRows(int32_t index, KfWorkerRowSource& source);
// Steps 4 and 5 of the before-render pass: the edge-mask curve (array 13),
// the glow curve (16) and the details-map curve (14) where their controls ask
// for them. The glow curve is the identity while the edge-mask curve is not built.
void KeenforgeBuildCurves();
// Forces every array intermediate to be rebuilt by the next pass (a new image).
void KeenforgeResetImageCache();
// The edge map's record gets parameter -100: the next pass measures the sample area afresh.
void KeenforgeInvalidateEdgeRecord();

// The mean edge strength of the last edge map, read by the automatic rules.
extern int32_t gEdgeMeasure;
// Non-zero: the worker blends with the host's selection itself.
extern int32_t gUseHostMask;
// How often each intermediate 0..11 was rebuilt since the program started.
extern int32_t gKeenforgeRebuildCount[12];

// The automatic sharpness and surface rules, which live with the dialog; the
// driver runs them where they apply (null: not run).
typedef void (*KeenforgeRuleFn)();
void SetKeenforgeRenderRules(KeenforgeRuleFn autoSharpen, KeenforgeRuleFn autoSurface);
