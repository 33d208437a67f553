// Gaussian blurs in place on a numbered array of 1- or 2-byte elements, every
// plane separately, rows then columns, each pass on up to 16 threads. Radii in
// tenths of a pixel.
#pragma once

#include <cstdint>

constexpr int32_t kBlurMaxThreads = 16;

// Parameters of the recursive passes; a product that runs the passes itself sets all four.
struct IirBlurParamsRecord {
  int32_t slot;
  int32_t radius10;
  int32_t mode;  // 0 mirrored start, else edge values at both ends
  int32_t threadCount;
};
extern IirBlurParamsRecord IirBlurParams;

struct KernelBlurParamsRecord {
  int32_t slot;
  int32_t radius10;
  int32_t trim;
  int32_t threadCount;
};
extern KernelBlurParamsRecord KernelBlurParams;

int32_t GaussianBlurArrayIIR(int32_t slot, int32_t radius10, int32_t multi, int32_t mode);
int32_t BlurArrayIIRRows(int32_t index);
int32_t BlurArrayIIRColumns(int32_t index);
// One share of a recursive pass with the caller's parameters instead of
// IirBlurParams: the rows (or the column blocks) index, index + threadCount, ...
// (radius10 above 0). Threads that each run their share need not agree on a
// global first.
void BlurIIRLines(const IirBlurParamsRecord& params, int32_t index, bool rows);
// One recursive pass on the threads of a run, every one of them calling it
// with the same share deal of the run (TakeShare): each takes row groups of
// adjacent rows (or column blocks, sized as for threadCount shares) as it
// asks, with its scratch memory made once. The bytes are BlurIIRLines'.
void BlurIIRLinesDealt(const IirBlurParamsRecord& params, bool rows, int32_t deal);
// Test seam: the recursive blur's widest vector, in doubles (2, 4 or 8; 0
// restores the widest the processor has). Every width gives the same bytes.
void SetIirVectorLimit(int32_t doubles);
int32_t GaussianBlurArray(int32_t slot, int32_t radius10, int32_t trim, int32_t multi);
int32_t BlurArrayKernelRows(int32_t index);
int32_t BlurArrayKernelColumns(int32_t index);

// The kernel blur's half width limit: 255 taps.
constexpr int32_t kKernelMaxHalfWidth = 127;
// Builds the integer kernel: weights[0..2k] (centre at k); answers k, sets *total.
int32_t BuildBlurKernel(int32_t radius10, int32_t trim, int32_t* weights, int32_t* total);
