// Gaussian blurs in place on a numbered array of 1- or 2-byte elements, every
// plane separately, rows then columns, each pass on up to 16 threads. Radii in
// tenths of a pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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
// One recursive pass on the threads of a run. With deal >= 0 every thread of
// the pass calls it with that share deal of the run (TakeShare) and takes row
// groups of adjacent rows (or column blocks, sized as for threadCount shares)
// as it asks, its scratch memory made once; with deal < 0 it blurs share
// `index` as BlurIIRLines does. The bytes are BlurIIRLines'. With lo and hi,
// a column pass also answers the least and the greatest value this call wrote
// (from the element type's top and from 0, when it wrote none) and true; a
// row pass, and the one-line walk of x87 code, answer false.
bool BlurIIRPass(const IirBlurParamsRecord& params, int32_t index, bool rows, int32_t deal, int32_t* lo = nullptr,
                 int32_t* hi = nullptr);
// The column pass's results block by block ("tiles") instead of back in the
// array, for a caller that reads the array's rows next anyway and takes each
// row from the tiles (IirTileRow): the pass writes each block contiguously,
// where the copy back into the array's rows, which left the cache during the
// recursion, waits on memory row by row. Block b holds columns b * width ..
// (at most width of them, every plane), Values(b) of them per row, row y
// from element At(b, y) of a buffer of Elements() of the array's element type;
// rows are `row` elements apart, a multiple of 16 bytes, so that the pass
// streams whole lines past the cache into a buffer aligned to 16 bytes.
struct IirColumnTiles {
  int32_t xs = 0, ys = 0, planes = 0, width = 0, blocks = 0, row = 0;
  int32_t Values(int32_t b) const { return (xs - b * width < width ? xs - b * width : width) * planes; }
  int64_t At(int32_t b, int32_t y) const { return (int64_t(b) * ys + y) * row; }
  int64_t Elements() const { return int64_t(blocks) * ys * row; }
};
// The tiles of the column pass with these parameters; no blocks where the pass
// does not make them (x87 code, an array it cannot blur).
IirColumnTiles IirColumnTilesOf(const IirBlurParamsRecord& params);
// BlurIIRPass's column pass (deal, lo and hi as there) into `tiles`, laid out
// as IirColumnTilesOf says; the array keeps its values. Does nothing, answering
// false, where that layout has no blocks. The tiles' values are the bytes
// BlurIIRPass writes into the array.
bool BlurIIRColumnsToTiles(const IirBlurParamsRecord& params, int32_t index, int32_t deal, void* tiles,
                           int32_t* lo = nullptr, int32_t* hi = nullptr);
// The column pass (deal, lo and hi as BlurIIRPass's) over tiles that hold the
// row pass's values (IirRowGroups::BlurToTiles of every group), blurred where
// they lie: afterwards they hold the bytes BlurIIRColumnsToTiles writes.
// Answers false, doing nothing, where the layout has no blocks.
bool BlurIIRColumnsInTiles(const IirBlurParamsRecord& params, int32_t index, int32_t deal, void* tiles,
                           int32_t* lo = nullptr, int32_t* hi = nullptr);
// Row y of the tiles (xs * planes values) into `to`, each value v as table[v]
// when a table is given (to the element type's top).
void IirTileRow(const IirColumnTiles& t, const uint8_t* tiles, int32_t y, const uint16_t* table, uint8_t* to);
void IirTileRow(const IirColumnTiles& t, const uint16_t* tiles, int32_t y, const uint16_t* table, uint16_t* to);
// The recursive row pass a group of adjacent rows at a time, for a caller that
// makes a group's rows just before it blurs them (while they are in the
// cache): group g is rows g * Rows() .. of the array, every group taken once,
// by any thread in any order; each thread keeps one object, its scratch
// memory made once. The bytes are BlurIIRPass's. Rows() is 0 where the pass
// walks one line at a time (x87 code) or there is nothing to blur. `lanes`
// sets how many lines (rows times planes) a group blurs side by side, at
// least one row (0: the pass's own count): a caller whose group rows and
// their scratch must stay within a processor's own cache asks for fewer.
class IirRowGroups {
 public:
  explicit IirRowGroups(const IirBlurParamsRecord& params, int32_t lanes = 0);
  ~IirRowGroups();
  IirRowGroups(const IirRowGroups&) = delete;
  IirRowGroups& operator=(const IirRowGroups&) = delete;
  int32_t Rows() const { return rows_; }
  int32_t Groups() const { return groups_; }
  void Blur(int32_t group);
  // Blur's rows into column tiles laid out as t (IirColumnTilesOf of the
  // column pass's parameters) instead of back into the array, which keeps its
  // values; BlurIIRColumnsInTiles then finishes the blur there. Nothing is
  // done where t does not fit the array (Fits false). With `rows`, the
  // group's rows (adjacent, a row's values each) are read from there instead
  // of the array: a caller that makes them need not write the array at all.
  bool Fits(const IirColumnTiles& t) const;
  void BlurToTiles(int32_t group, const IirColumnTiles& t, void* tiles, const void* rows = nullptr);
  // BlurToTiles with the group's rows made by `make` (row y's values into
  // `to`) a few at a time, each few copied into the blur's lanes at once,
  // while they are in the processor's own cache. A false from make stops
  // the group, left unfinished, and is answered (true otherwise, and where
  // nothing is done).
  using RowMaker = bool (*)(void* context, int32_t y, void* to);
  bool BlurToTiles(int32_t group, const IirColumnTiles& t, void* tiles, RowMaker make, void* context);

 private:
  struct Work;
  std::unique_ptr<Work> work_;
  int32_t rows_ = 0, groups_ = 0, lines_ = 0;
};
// Test seam: the recursive blur's widest vector, in doubles (2, 4 or 8; 0
// restores the widest the processor has). Every width gives the same bytes.
void SetIirVectorLimit(int32_t doubles);
int32_t GaussianBlurArray(int32_t slot, int32_t radius10, int32_t trim, int32_t multi);
// GaussianBlurArray of a copy of array `source` into `slot` without the copy:
// the row pass reads the source (the same shape and element size; otherwise
// the array is copied first). The bytes are the copy's blurred in place.
int32_t GaussianBlurArrayFrom(int32_t source, int32_t slot, int32_t radius10, int32_t trim, int32_t multi);
// Share `index` of KernelBlurParams.threadCount of the kernel blur's passes;
// within GaussianBlurArray's run the row pass takes runs of rows as the threads
// ask, and the column pass tiles of a strip over a group of rows.
int32_t BlurArrayKernelRows(int32_t index);
int32_t BlurArrayKernelColumns(int32_t index);

// The kernel blur a line or a row at a time, for a caller that makes the values
// just before it blurs them. KernelBlurLine: the row pass of GaussianBlurArrayFrom
// over one line of n contiguous values from `from` (not `to`) into `to`; ext
// holds max(n, k) + 2k + 1 values. KernelBlurRowSums: the column pass's value
// at positions 0..width-1 of a row whose window (taps rows of row-pass values)
// lies inside the array, unclamped: the sum of rows[m][j] * weights[m] over m
// divided by total; acc holds width values.
void KernelBlurLine(const uint8_t* from, uint8_t* to, int32_t n, const int32_t* weights, int32_t k, int32_t total,
                    int32_t* ext);
void KernelBlurLine(const uint16_t* from, uint16_t* to, int32_t n, const int32_t* weights, int32_t k, int32_t total,
                    int32_t* ext);
void KernelBlurRowSums(const int32_t* const* rows, const int32_t* weights, int32_t taps, int32_t width, int32_t total,
                       bool eight, int32_t* q, uint32_t* acc);
// KernelBlurRowSums' quotients (eight) from rows of 8-bit values, for weights
// of 0..255 over at most 255 taps, as BuildBlurKernel makes them.
void KernelBlurRowSums8(const uint8_t* const* rows, const int32_t* weights, int32_t taps, int32_t width, int32_t total,
                        int32_t* q);
// The same quotients clamped to 0..255, as bytes.
void KernelBlurRowSums8(const uint8_t* const* rows, const int32_t* weights, int32_t taps, int32_t width, int32_t total,
                        uint8_t* out);
// KernelBlurRowSums' quotients clamped to 0..32768, as 16-bit values, from rows
// of 16-bit row-pass values (0..32768), for weights of 0..255 over at most 255
// taps, as BuildBlurKernel makes them: the same sums, held in half the bytes.
void KernelBlurRowSums16(const uint16_t* const* rows, const int32_t* weights, int32_t taps, int32_t width,
                         int32_t total, uint16_t* out);
// 1 / total raised by 2^-20 of itself. For an integer 0 <= s < kKernelRecipSums
// the float product s * KernelSumRecip(total) lies in [s / total, (s + 1) / total)
// (the raise outweighs the two roundings, 2^-24 each, and s times the excess
// stays below 1), so its truncation is s / total.
constexpr int32_t kKernelRecipSums = 1 << 19;
inline float KernelSumRecip(int32_t total) { return float(1.0 / total * (1.0 + 0x1p-20)); }
// The kernel blur's half width limit: 255 taps.
constexpr int32_t kKernelMaxHalfWidth = 127;
// Builds the integer kernel: weights[0..2k] (centre at k); answers k, sets *total.
int32_t BuildBlurKernel(int32_t radius10, int32_t trim, int32_t* weights, int32_t* total);
// The kernel blur's row pass a group of adjacent rows at a time, in place, for
// a caller that makes a group's rows just before it blurs them (while they are
// in the cache): group g is rows g * Rows() .. of the array, every group taken
// once, by any thread in any order; each thread keeps one object, its kernel
// and scratch made once. Then BlurKernelColumns on every share of the same
// parameters gives GaussianBlurArray's bytes (the source is the array itself).
// Groups() is 0 for an array the blur refuses.
class KernelRowGroups {
 public:
  explicit KernelRowGroups(const KernelBlurParamsRecord& params, int32_t rows);
  int32_t Rows() const { return rows_; }
  int32_t Groups() const { return groups_; }
  void Blur(int32_t group);

 private:
  KernelBlurParamsRecord params_;
  int32_t weights_[2 * kKernelMaxHalfWidth + 1] = {};
  int32_t k_ = 0, total_ = 1, rows_ = 0, groups_ = 0;
  std::vector<int32_t> ext_;
};
// Share `index` of params.threadCount shares of the kernel blur's column pass,
// with the caller's parameters instead of KernelBlurParams.
void BlurKernelColumns(const KernelBlurParamsRecord& params, int32_t index);
