// Portable kernels behind Keenforge's threaded image helpers: the 3 x 3 edge
// map, the 99.5 % level, the running-histogram median and the noise sample.
// They work on plain views of storage so the framework-bound launchers and the
// native tests share one implementation. Every routine takes rows first,
// first + step, ...; results combine so that any thread split gives the same
// answer.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/fields/ArrayFields.h"

// One thread's share of an edge map: storage rows 1 + first, 1 + first + step, ...
// up to ySize - 2, columns 1 .. xSize - 2 of a single-plane source (1 or 2
// bytes), into the destination at the same storage positions (outermost rows
// and columns untouched). flag 0 magnitude, else direction. Edge values above
// 16 s strictly inside (xmin, xmax) x (ymin, ymax) add v / s to sum and count.
struct KfEdgeTally {
  int64_t sum = 0;
  int64_t count = 0;
};
KfEdgeTally SobelRows(const FieldView& src, const FieldView& dst, int32_t flag, int32_t xmin, int32_t xmax,
                      int32_t ymin, int32_t ymax, int32_t first, int32_t step);
// The outermost stored rows and columns, which the rows leave alone, take the
// value of their inner neighbour (storage of 2 or fewer rows or columns: 0), so
// no element of the map is left as the allocation found it.
void FillEdgeRing(const FieldView& dst);
// The mean of all tallies: sum / count, 0 when nothing counted.
int32_t EdgeMean(const KfEdgeTally* tallies, int32_t n);

// Counts the values of stored rows first, first + step, ... (all columns, plane
// 0) into counters[0..maxv] (maxv 255 for 1-byte, 32768 for 2-byte storage;
// larger values count as maxv).
void HistogramRows(const FieldView& f, int32_t first, int32_t step, std::vector<int64_t>& counters);
// The level of a table: walking down from the top, the first counter b at which
// the running sum exceeds threshold gives b + 1; 0 when it never does.
int32_t HistogramLevel(const std::vector<int64_t>& counters, int64_t threshold);
// 255 minus the 99.5 % level of the whole stored area (2-byte storage scaled by
// 128.5), at least 0. One table over every row: the same for any split.
int32_t HistogramResult(const std::vector<int64_t>& counters, int64_t values, int32_t elementBytes);

// A plain grid of samples: element (x, y, c) at (y * width + x) * planes + c.
struct KfGrid {
  const void* data = nullptr;
  int32_t width = 0, height = 0, planes = 0, elementBytes = 1;
};
// Square median of radius r (window (2r + 1)^2, positions clamped into the grid)
// of rows first, first + step, ... of the grid; depth 16 uses the two-level
// histogram and caps values at 32640. Element (x, y) goes to the destination at
// (x - dx, y - dy) (positions relative to its border origin), planes
// 0 .. planes - 1, clamped to the destination's element range. progress(row) is
// called before each row by the caller's choice; a non-zero answer stops.
typedef int32_t (*KfRowProgress)(void* context, int32_t row);
void MedianRows(const KfGrid& src, bool sixteen, int32_t r, const FieldView& dst, int32_t dx, int32_t dy,
                int32_t planes, int32_t first, int32_t step, KfRowProgress progress = nullptr,
                void* progressContext = nullptr);
// MedianRows' rows below fixedRows (first, first + step, ...), then the rows
// from fixedRows on, one at a time as `dealt` (counting from 0) hands them out:
// a thread held up takes fewer of them. The bytes do not depend on the deal.
void MedianRowsDealt(const KfGrid& src, bool sixteen, int32_t r, const FieldView& dst, int32_t dx, int32_t dy,
                     int32_t planes, int32_t first, int32_t step, int32_t fixedRows, std::atomic<int32_t>& dealt,
                     KfRowProgress progress = nullptr, void* progressContext = nullptr);

// Tests: the vector rows (median, edge magnitude) without their AVX2 form (the SSE2 one stays).
void KfVectorRowsWithoutAvx2(bool on);
// Whether the vector rows take their AVX2 form (the processor has it and the tests allow it).
bool KfUseAvx2Rows();

// The doubled chroma of n RGB pixels (three values a pixel side by side):
// (500 B - 331 G - 169 R) / 500 + mid and (500 R - 419 G - 81 B) / 500 + mid
// in pairs into out, clamped to its elements (1 or 2 bytes).
void KfChromaRgbRow(const int32_t* px, int32_t n, int32_t mid, int32_t elementBytes, void* out);

// The noise generator: state = state * 214013 + 2531011, draws (state >> 16) & 0x7FFF.
inline int32_t KfNoiseDraw(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return int32_t((*state >> 16) & 0x7FFF);
}
// A state whose next KfNoiseDraw answers draw (0..32767): a sample that takes
// one draw can be tabled by its draw.
uint32_t KfNoiseStateBefore(int32_t draw);
// One sample around mean of type 0 uniform, 1 Gaussian, 2 Poisson, 3 Laplace
// (others uniform), clamped to 0..maxv and rounded half up.
int32_t KfNoiseSample(uint32_t* state, int32_t mean, int32_t type, int32_t amount, int32_t maxv);
// n samples of one mean, type and amount into out: KfNoiseSample's values and
// draws in order, the pass's constants taken once.
void KfNoiseSamples(uint32_t* state, int32_t mean, int32_t type, int32_t amount, int32_t maxv, int32_t n, int32_t* out);
