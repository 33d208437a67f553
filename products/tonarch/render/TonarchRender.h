// Tonarch's render: the entry point that filters the render area (preview,
// whole image or one band of the final pass) and the four threaded passes it
// runs: the Adaptive envelope (range-limited or sliding), the mix of the three
// contrast results and the final apply into the output image.
#pragma once

#include "framework/Framework.h"

#include <cstdint>

// Set (non-zero) by the start-up when the filter blends its result with the
// host's selection itself; defined with the product's module state.
extern int32_t gTonarchHostMask;
// Texts of the render's labels by dynamic text number (93 "Show Blown
// Highlights"); the dialog installs its language's table, null keeps the built-in text.
extern const char* (*gTonarchDynamicText)(int32_t id);

// Always 1. An abort ends it at the next progress report; results cut short are recomputed next time.
int32_t TonarchRender(FilterContext* context);

// The passes: 1 after the work, 0 without work when an array check fails.
int32_t TonarchRunRangeMinMax(int32_t source, int32_t rowArray, int32_t result, int32_t edges, int32_t radius,
                              int32_t range, int32_t vary, int32_t multi, int32_t done, int32_t total);
int32_t TonarchRunRunningMinMax(int32_t source, int32_t rowArray, int32_t result, int32_t window, int32_t range,
                                int32_t multi, int32_t done, int32_t total);
// TonarchRunRunningMinMax and then the result's recursive blur
// (GaussianBlurArrayIIR with radius10, mode 1) in one launch: the envelope is
// made columns first (rowArray holds the columns' extremes) so that each group
// of the blur's rows (`lanes` lines side by side) is blurred as soon as its
// rows are made. The bytes are those of the two apart.
int32_t TonarchRunRunningMinMaxBlurred(int32_t source, int32_t rowArray, int32_t result, int32_t window,
                                       int32_t range, int32_t radius10, int32_t lanes, int32_t multi, int32_t done,
                                       int32_t total);
// With histogram (256 or 32768 bins by the depth) the mix also counts the
// mixed samples below the bin count into it.
int32_t TonarchRunMix(int32_t luminance, int32_t output, int32_t dynamic, int32_t adaptive, int32_t local,
                      int32_t edges, int32_t edgesFlag, int32_t multi, int32_t done, int32_t total,
                      uint32_t* histogram = nullptr);
int32_t TonarchRunApply(int32_t luminance, int32_t tables, int32_t curve, uint32_t colour1, uint32_t colour2,
                        int32_t hostMask, int32_t multi, int32_t done, int32_t total);
// The mix and the apply pass in one, each output row mixing the luminance row
// it reads (the bytes of TonarchRunMix then TonarchRunApply without tone tables):
// one sweep of the image and no mixed plane.
int32_t TonarchRunMixApply(int32_t luminance, int32_t dynamic, int32_t adaptive, int32_t local, int32_t edges,
                           int32_t edgesFlag, int32_t curve, uint32_t colour1, uint32_t colour2, int32_t hostMask,
                           int32_t multi, int32_t done, int32_t total);

// The workers: each part takes the next row (or column strip) not yet taken
// until none is left; which part computes a row never changes its bytes.
int32_t TonarchRangeMinMaxWorker(int32_t part);
int32_t TonarchRunningMinMaxWorker(int32_t part);
int32_t TonarchMixWorker(int32_t part);
int32_t TonarchEffectWorker(int32_t part);

// Rows 0..rows-1 of a per-row step on the passes' threads (each row to the
// next part that asks), part 0 reporting done + y of total; false when the user stopped it.
typedef void (*TonarchRowFn)(int32_t y, void* context);
// With freshBytes, the rows write that many bytes of fresh pages in row order:
// the parts then take rows spread over 2 MB runs of them instead of side by side.
bool TonarchRunRows(TonarchRowFn fn, void* context, int32_t rows, int32_t multi, int32_t done, int32_t total,
                    int64_t freshBytes = 0);
// TonarchRunRows on the rows of the one-plane array `slot`, then its
// recursive blur (GaussianBlurArrayIIR with radius10 and mode) in the same
// launch: each group of the blur's rows (`lanes` lines side by side, 0 for
// the blur's own count) is blurred as soon as fn made it. fn(y) writes row y
// of the plane alone. The bytes are those of the two apart. With touch, the
// arrays touch[0..touchCount-1] are first faulted in as TonarchTouchArrays
// does, in the same launch. freshBytes as TonarchRunRows's, for the groups.
bool TonarchRunRowsBlurred(TonarchRowFn fn, void* context, int32_t slot, int32_t radius10, int32_t mode, int32_t lanes,
                           int32_t multi, int32_t done, int32_t total, const int32_t* touch = nullptr,
                           int32_t touchCount = 0, int64_t freshBytes = 0);
// fn on every row of the array `slot`, then its kernel blur (GaussianBlurArray
// with radius10 and trim) in the same launch: each group of rows is blurred as
// soon as fn made it. fn(y) writes row y of the array alone; nothing reports
// progress. The bytes are those of the two apart. False for an unusable array.
bool TonarchRunRowsKernelBlurred(TonarchRowFn fn, void* context, int32_t slot, int32_t radius10, int32_t trim,
                                 int32_t multi);
// SobelEdgeThreads(source, destination, 0, 0, 0, 0, 0, multi) and then
// GaussianBlurArray(destination, radius10, 1, multi), the edges of each group
// of rows blurred as soon as they are made; the same bytes.
void TonarchEdgesBlurred(int32_t source, int32_t destination, int32_t radius10, int32_t multi);
// One step of a launch: rows 0..rows-1 of fn, each counting span rows of
// progress; after(context), when set, runs once on part 0 once every part
// finished the step, before any part starts the next. freshBytes as
// TonarchRunRows's, for the plane the step's rows write.
struct TonarchStep {
  TonarchRowFn fn;
  int32_t rows;
  void (*after)(void*);
  int32_t span;
  int64_t freshBytes = 0;
};
// The steps in order in one launch, the parts meeting between them; false
// when the user stopped it.
bool TonarchRunSteps(const TonarchStep* steps, int32_t count, void* context, int32_t multi, int32_t done,
                     int32_t total);
// Rows 0..firstRows-1 of first, then between(context) once on part 0 after
// every part finished them, then rows 0..secondRows-1 of second, in one launch
// (each of those counting secondSpan rows of progress).
bool TonarchRunRowsThen(TonarchRowFn first, int32_t firstRows, void (*between)(void*), TonarchRowFn second,
                        int32_t secondRows, void* context, int32_t multi, int32_t done, int32_t total,
                        int32_t secondSpan = 1);
// TonarchRunRowsThen(first, firstRows, nullptr, second, rows of the edge map,
// ...) and TonarchEdgesBlurred(source, destination, radius10, multi) in one
// launch: each group of the map's rows is made and blurred on the part that
// ran second(y) on those rows just before, so the map may take the memory
// that second(y) reads last in row y; the blur's column pieces follow in a
// third step. The bytes are those of the two apart.
// 1 after the work, 0 when the user stopped it, -1 without work for a map the
// row walk does not take.
int32_t TonarchRunRowsThenEdgeRows(TonarchRowFn first, int32_t firstRows, TonarchRowFn second, void* context,
                                   int32_t source, int32_t destination, int32_t radius10, int32_t multi, int32_t done,
                                   int32_t total);
// Faults in the pages of the arrays `slots` (count of them) on the passes'
// threads, each part taking 2 MB runs of address space, keeping every byte:
// parts that fault pages of the same 2 MB run contend in the system (the
// first touch of a fresh 48 MB block on 8 threads takes about twice as long by
// interleaved rows as by such runs). Nothing on one thread, nor for small arrays.
void TonarchTouchArrays(const int32_t* slots, int32_t count, int32_t multi);
// The Dynamic result's tiled equalisation of the luminance plane (slot
// `source`, bytes per sample `bytes`) written into the plane `target` of its
// shape: the tiles' histograms (in row strips of the tiles when threaded),
// their maps and the rows in one launch. False
// on abort; -1 when the plane cannot be shared (the caller equalises a copy).
int32_t TonarchEqualizeInto(int32_t source, int32_t bytes, void* target, int32_t tiles, int32_t clip, int32_t levels,
                            int32_t blend, int32_t brighten, int32_t darken, int32_t multi, int32_t done,
                            int32_t total);

// Milliseconds of the last render's stages: luminance, Dynamic, Adaptive,
// Local, mix, and the tone tables with the apply pass (benchmarks).
extern int32_t gTonarchStageMs[6];
// The processor time of the same stages, all threads together.
extern int32_t gTonarchStageCpuMs[6];

// The thread count of the last launch (tests and the benchmark).
int32_t TonarchLastThreadCount();
// Called, when set, as each launch of the passes starts (0) and ends (1, or 2
// for a launch whose parts met at barriers): the benchmark's profile.
extern void (*gTonarchLaunchHook)(int32_t event);
