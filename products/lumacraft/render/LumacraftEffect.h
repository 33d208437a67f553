// Lumacraft's effect worker and the in-thread blur it runs between stages.
#pragma once

#include "framework/Blurs.h"

#include <cstdint>

// The routine every worker thread of a render runs (thread 0 on the calling thread).
void LumacraftEffectWorker(int32_t thread);
// The same as a framework thread routine; answers 1.
int32_t LumacraftEffectThread(int32_t thread);
// One render of the worker on all processors (multi 0: on the calling thread
// alone), with the barrier; clears the stop flag of the previous run first.
void LumacraftRunEffect(int32_t multi);

// Blurs a numbered array of 1- or 2-byte elements with the framework's
// recursive Gaussian, called by every worker thread at the same point: rows
// (dealt from the step's share deal, or this thread's share), a barrier (step
// advanced), then columns likewise. Answers 0
// for an empty slot, a slot above 99 or wider elements; 1 at once for radius 0.
// With range, the least and the greatest value this thread's part of the
// column pass wrote (made false when the blur cannot tell).
struct LumacraftBlurRange {
  bool made = false;
  int32_t lo = 0, hi = 0;
};
int32_t LumacraftBlurArray(int32_t thread, int32_t threads, int32_t& step, int32_t slot, int32_t radius10,
                           int32_t multi, int32_t layout, LumacraftBlurRange* range = nullptr);
// The parameters every thread of the blur passes to the framework's passes
// when the row pass starts at `step`, and whether both passes are dealt (the
// rows from that step's deal, the columns from the next one's).
IirBlurParamsRecord LumacraftBlurParams(int32_t threads, int32_t step, int32_t slot, int32_t radius10, int32_t layout,
                                        bool* dealt);
// The column pass alone, after the barrier that ended rows blurred otherwise
// (step: the one after the rows'); range as for LumacraftBlurArray.
// With tiles, the pass writes there (BlurIIRColumnsToTiles) and the array
// keeps its values; with inTiles, the tiles hold the row pass's values and are
// blurred in place (BlurIIRColumnsInTiles).
void LumacraftBlurColumns(int32_t thread, const IirBlurParamsRecord& params, bool dealt, int32_t step,
                          LumacraftBlurRange* range, void* tiles = nullptr, bool inTiles = false);
// Two arrays at once (each as LumacraftBlurArray would blur it alone): the rows
// of both, one barrier, the columns of both. A slot that cannot be blurred or
// a radius of 0 leaves that array as it is; with neither there is no barrier.
void LumacraftBlurArrayPair(int32_t thread, int32_t threads, int32_t& step, const int32_t* slots,
                            const int32_t* radii10, int32_t layout);
