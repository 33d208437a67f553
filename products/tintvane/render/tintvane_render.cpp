// TintvaneRender: decides from the control values which stages have work,
// builds their tables and fields (tone curves, selective curves, Grad, ND-Grad
// and diffusion curves, the mask's tonal curve, the grain field, the frame
// mask), runs the effect worker on all threads and, for the dialog, writes the
// timing text, marks blown highlights, draws the split line and refreshes the
// histogram.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "framework/widgets/Curves.h"
#include "framework/widgets/Histograms.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/tintvane/render/TvStages.h"
#include "products/tintvane/render/TvWorker.h"

namespace {

int32_t V(const FilterContext& c, int32_t n) { return c.valueCache[n]; }

// Thumbnails, the dialog's pool, or a pool held for a full render's length: the
// dozen threaded steps then start their threads once, not once a step.
bool OnPool() { return RenderOnPool(gThumbnailMode != 0); }

void RunThreaded(ThreadRoutine routine, int32_t multi, int32_t withBarrier) {
  RunThreadedStep(routine, multi, withBarrier, OnPool());
}

int32_t NoOp(int32_t) { return 1; }

// Where a render's arrays are and how its steps run: the shared slots and the
// render threads, or, for a render beside others, a bank of slots of its own
// on the calling thread alone. Such a render keeps no builds (their records
// are shared) and writes no shared state.
struct Job {
  int32_t base = 0;  // slot n is base + n
  bool alone = false;
  const int32_t* counts = gCurvePointCount;
  int32_t S(int32_t n) const { return base + n; }
};

void Blur(const Job& j, int32_t slot, int32_t radius10, int32_t multi, int32_t mode) {
  slot = j.S(slot);
  if (radius10 <= 0 || !GetArrayPointer(slot)) return;
  if (j.alone) {
    // Rows then columns, every line on this thread: the bytes of any split.
    const IirBlurParamsRecord p{slot, radius10, mode, 1};
    BlurIIRLines(p, 0, true);
    BlurIIRLines(p, 0, false);
    return;
  }
  if (!OnPool()) {
    GaussianBlurArrayIIR(slot, radius10, multi, mode);
    return;
  }
  RunThreaded(NoOp, multi, 0);  // the pool's thread count of this run
  IirBlurParams = {slot, radius10, mode, std::max(gThreadCount, 1)};
  RunThreaded(BlurArrayIIRRows, multi, 0);
  RunThreaded(BlurArrayIIRColumns, multi, 0);
}

void Identity(int32_t slot, int32_t row, int32_t max) {
  for (int32_t x = 0; x <= max; ++x) SetArrayValue(slot, x, row, 0, x);
}

// A table by identity, then bent by AdjustToneTable.
void AdjustedTable(const Job& j, int32_t slot, int32_t rows, int32_t row, int32_t max, int32_t bytes,
                   int32_t intensity, int32_t brightness, int32_t shadows, int32_t highlights) {
  slot = j.S(slot);
  if (!GetArrayPointer(slot) || GetArrayDim(slot, 0) != max + 1 || GetArrayDim(slot, 1) != rows)
    if (!AllocArray(slot, max + 1, rows, 1, bytes)) return;
  Identity(slot, row, max);
  AdjustToneTable(slot, row, j.S(74), j.S(75), max, intensity, brightness, shadows, highlights, 0, 0);
}

bool CurveIdentity(const Job& j, int32_t k) {
  const int32_t a = j.S(70);
  return !GetArrayPointer(a) || (GetArrayValue(a, 0, 0, k) == 0 && GetArrayValue(a, 0, 1, k) == 0 &&
                                 GetArrayValue(a, 1, 0, k) == 159 && GetArrayValue(a, 1, 1, k) == 159);
}

// The percentile bounds of plane 0 of a w x h field of 16-bit values; a large
// field is counted in parts on the render threads, each into bins of its own.
struct HistogramJob {
  const uint16_t* values = nullptr;
  int64_t count = 0, stride = 1;
  std::vector<std::vector<int64_t>> bins;
};
HistogramJob sHistogramJob;

int32_t HistogramParts(int32_t t) {
  HistogramJob& j = sHistogramJob;
  const int64_t n = std::max(gThreadCount, 1);
  if (t >= int64_t(j.bins.size())) return 1;
  const int64_t from = j.count * t / n, to = j.count * (t + 1) / n;
  j.bins[size_t(t)].assign(tv::kHistogramBins, 0);
  tv::AddToHistogram(j.values + from * j.stride, to - from, j.stride, j.bins[size_t(t)].data());
  return 1;
}

tv::Percentiles FieldPercentiles(const Job& j, int32_t slot, int32_t multi) {
  slot = j.S(slot);
  if (!GetArrayPointer(slot) || GetArrayDim(slot, 3) != 2 || gArrayBorder[slot] != 0) return {};
  const int64_t count = int64_t(GetArrayDim(slot, 0)) * GetArrayDim(slot, 1);
  const uint16_t* values = static_cast<const uint16_t*>(GetArrayPointer(slot));
  const int64_t stride = GetArrayDim(slot, 2);
  if (j.alone || count < (int64_t(4) << 20) || !multi || !OnPool()) return tv::FindPercentiles(values, count, stride);
  sHistogramJob.values = values, sHistogramJob.count = count, sHistogramJob.stride = stride;
  sHistogramJob.bins.assign(size_t(std::max(WorkerPoolSize(), 1)), {});
  RunThreaded(HistogramParts, multi, 0);
  std::vector<int64_t> sum(tv::kHistogramBins, 0);
  int64_t counted = 0;
  const int32_t parts = std::max(gThreadCount, 1);
  for (int32_t t = 0; t < parts && t < int32_t(sHistogramJob.bins.size()); ++t) {
    const std::vector<int64_t>& b = sHistogramJob.bins[size_t(t)];
    if (b.size() != size_t(tv::kHistogramBins)) continue;
    for (int32_t i = 0; i < tv::kHistogramBins; ++i) sum[size_t(i)] += b[size_t(i)], counted += b[size_t(i)];
  }
  sHistogramJob = HistogramJob{};
  // A part that did not run (a stop) leaves the count short: counted serially then.
  if (counted != count) return tv::FindPercentiles(values, count, stride);
  return tv::PercentilesOfHistogram(sum.data(), count);
}

void Stretch(const Job& j, int32_t slot, int32_t low, int32_t high, int32_t multi) {
  if (low == high) return;
  slot = j.S(slot);
  if (j.alone) {
    StretchRows(ArrayFieldView(slot), low, high, 0, 1);
    return;
  }
  gWorkerArgs[0] = slot, gWorkerArgs[1] = low, gWorkerArgs[2] = high;
  RunThreaded(StretchArrayWorker, multi, 0);
}

int32_t InputChannel(bool sixteen, int32_t x, int32_t y, int32_t ch) {
  if (!sixteen) return int32_t((GetInputPixelPacked(x, y) >> (8 * ch)) & 255);
  return GetInputPixel16(x, y, ch);
}
int32_t OutputChannel(bool sixteen, int32_t x, int32_t y, int32_t ch) {
  if (!sixteen) return int32_t((GetOutputPixelPacked(x, y) >> (8 * ch)) & 255);
  return GetOutputPixel16(x, y, ch);
}
void SetGrey(bool sixteen, int32_t x, int32_t y, int32_t v) {
  if (!sixteen) SetOutputPixelPacked(x, y, uint32_t(v) * 0x010101u);
  else
    for (int32_t ch = 0; ch < 3; ++ch) SetOutputPixel16(x, y, ch, v);
}

// A 64-bit hash of a slot's bytes: tells a kept slot written since. The bytes
// are hashed in blocks of a fixed size (on the render threads when there are
// many: a full-size render's fields; a preview's few MB take one thread less
// time than a threaded step's start and end), then the block hashes in order:
// the same value on any thread count.
constexpr int64_t kHashBlock = int64_t(1) << 18;
constexpr int64_t kThreadedHashBytes = int64_t(1) << 23;

uint64_t HashBytes(const uint8_t* p, int64_t bytes, uint64_t seed) {
  // Four words a step in four chains of their own: the multiplications overlap.
  uint64_t h[4] = {0x9E3779B97F4A7C15ull ^ seed, 0xC2B2AE3D27D4EB4Full ^ seed, 0x165667B19E3779F9ull ^ seed,
                   0x27D4EB2F165667C5ull ^ seed};
  int64_t i = 0;
  for (; i + 32 <= bytes; i += 32)
    for (int32_t k = 0; k < 4; ++k) {
      uint64_t word;
      std::memcpy(&word, p + i + 8 * k, 8);
      h[k] = (h[k] ^ word) * 0x100000001B3ull;
      h[k] ^= h[k] >> 29;
    }
  uint64_t r = h[0];
  for (int32_t k = 1; k < 4; ++k) r = ((r ^ h[k]) * 0x100000001B3ull) ^ (r >> 31);
  for (; i < bytes; ++i) r = (r ^ p[i]) * 0x100000001B3ull;
  return r;
}

struct HashJob {
  const uint8_t* data = nullptr;
  int64_t bytes = 0;
  std::vector<uint64_t> blocks;
};
HashJob sHashJob;
int32_t sHashMulti = 0;  // the render's thread choice, for the threaded hash

int32_t HashBlocks(int32_t t) {
  const HashJob& j = sHashJob;
  const int64_t n = std::max(gThreadCount, 1), count = int64_t(j.blocks.size());
  for (int64_t b = t; b < count; b += n) {
    const int64_t from = b * kHashBlock;
    sHashJob.blocks[size_t(b)] = HashBytes(j.data + from, std::min(kHashBlock, j.bytes - from), uint64_t(b));
  }
  return 1;
}

uint64_t SlotHash(int32_t slot) {
  const uint8_t* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
  if (!p) return 0;
  const int64_t bytes = gArrayByteSize[slot];
  const int64_t count = (bytes + kHashBlock - 1) / kHashBlock;
  sHashJob.data = p, sHashJob.bytes = bytes;
  sHashJob.blocks.assign(size_t(std::max<int64_t>(count, 0)), 0);
  if (bytes >= kThreadedHashBytes && sHashMulti && OnPool()) {
    RunThreaded(HashBlocks, sHashMulti, 0);
  } else {
    const int32_t saved = gThreadCount;
    gThreadCount = 1;
    HashBlocks(0);
    gThreadCount = saved;
  }
  const uint64_t h = HashBytes(reinterpret_cast<const uint8_t*>(sHashJob.blocks.data()), count * 8, uint64_t(bytes));
  sHashJob = HashJob{};
  return h;
}
// What a slot held when a build left it: its memory, shape and bytes.
struct SlotPrint {
  const void* data;
  int32_t dims[4], border;
  int64_t bytes;
  uint64_t hash;
  bool SameShape(const SlotPrint& o) const {
    return data == o.data && std::equal(dims, dims + 4, o.dims) && border == o.border && bytes == o.bytes;
  }
};

// A slot's print without its hash.
SlotPrint ShapeOf(int32_t slot) {
  SlotPrint p{GetArrayPointer(slot), {}, gArrayBorder[slot], gArrayByteSize[slot], 0};
  for (int32_t d = 0; d < 4; ++d) p.dims[d] = p.data ? GetArrayDim(slot, d) : 0;
  if (!p.data) p.bytes = 0;
  return p;
}

SlotPrint PrintOf(int32_t slot) {
  SlotPrint p = ShapeOf(slot);
  p.hash = SlotHash(slot);
  return p;
}

// A build a re-render may keep: the values it was made from and what its slots
// held after it. Kept only after a build that ran to its end.
struct KeptBuild {
  bool valid = false;
  std::vector<int32_t> inputs;
  std::vector<SlotPrint> prints;
  template <size_t N>
  bool Holds(const std::vector<int32_t>& now, const int32_t (&slots)[N]) const {
    if (!valid || now != inputs || prints.size() != N) return false;
    // The bytes are read only where memory and shape still match: a slot
    // made again holds nothing kept.
    for (size_t i = 0; i < N; ++i)
      if (!ShapeOf(slots[i]).SameShape(prints[i]) || SlotHash(slots[i]) != prints[i].hash) return false;
    return true;
  }
  template <size_t N>
  void Keep(std::vector<int32_t> from, const int32_t (&slots)[N]) {
    inputs = std::move(from);
    prints.clear();
    for (int32_t slot : slots) prints.push_back(PrintOf(slot));
    valid = true;
  }
  void Forget() { valid = false, inputs.clear(), prints.clear(); }
};

// The lookup tables of the stages in use (tone, selective, Grad, ND-Grad,
// diffusion and the mask's tonal range). A re-render whose table inputs are
// those of the last build keeps what it left: 16-bit tables are built on one
// thread at 32769 entries each.
KeptBuild sTables;
constexpr int32_t kTableSlots[] = {9, 15, 20, 23, 26, 73};

std::vector<int32_t> TableInputs(const FilterContext& c, const tv::Conditions& cond, const bool* identity,
                                 const int32_t* t21, int32_t M, int32_t bytes) {
  const int32_t* v = c.valueCache;
  std::vector<int32_t> in = {M, bytes, cond.anyTone};
  for (int32_t k = 0; k < 7; ++k) {
    const int32_t count = std::clamp(gCurvePointCount[k], 2, 16);
    in.insert(in.end(), {cond.toneStage[k], count, identity[k]});
    for (int32_t p = 0; p < count; ++p)
      for (int32_t q = 0; q < 2; ++q) in.push_back(GetArrayPointer(70) ? GetArrayValue(70, p, q, k) : -1);
    for (int32_t j = 0; j < 6; ++j) in.push_back(v[tv::kToneStageControls[k][j]]);
  }
  in.insert(in.end(), t21, t21 + 45);
  for (int32_t n : {77, 263, 184, 185, 30, 243, 244, 1, 159, 85, 86, 87}) in.push_back(v[n]);
  return in;
}

void BuildTables(const FilterContext& c, const Job& j, const tv::Conditions& cond, const bool* identity,
                 const int32_t* t21, int32_t M, int32_t bytes) {
  const int32_t* v = c.valueCache;
  std::vector<int32_t> inputs;
  if (!j.alone) {
    inputs = TableInputs(c, cond, identity, t21, M, bytes);
    if (sTables.Holds(inputs, kTableSlots)) return;
    sTables.Forget();
  }
  const int32_t a70 = j.S(70), a71 = j.S(71), a73 = j.S(73);
  // Tone tables.
  if (cond.anyTone && AllocArray(a73, M + 1, 7, 1, 4)) {
    if (!GetArrayPointer(a71)) AllocArray(a71, 128, 2, 7, 4);
    for (int32_t k = 0; k < 7; ++k) {
      if (!cond.toneStage[k]) continue;
      const int32_t count = std::clamp(j.counts[k], 2, 16);
      if (count == 2 && identity[k]) {
        Identity(a73, k, M);
      } else {
        for (int32_t p = 0; p < count; ++p)
          for (int32_t q = 0; q < 2; ++q)
            SetArrayValue(a71, p, q, k, std::min(M, GetArrayValue(a70, p, q, k) * M / 159));
        SplineCurve(a71, k, count, a73, k, M);
      }
      const int32_t* t = tv::kToneStageControls[k];
      AdjustToneTable(a73, k, j.S(74), j.S(75), M, v[t[0]], v[t[1]], v[t[2]], v[t[3]], v[t[4]], v[t[5]]);
    }
    for (int32_t x = 0; x <= M; ++x)
      if (GetArrayValue(a73, x, 6, 0) < x / 3) SetArrayValue(a73, x, 6, 0, x / 3);
  }
  // Selective tables: built whenever an entry has brightness or contrast, as
  // the selective stage reads them at every intensity (100 included).
  {
    bool any = false;
    for (int32_t r = 0; r < 9; ++r) any = any || t21[r * 5] != 0 || t21[r * 5 + 1] != 0;
    if (any) {
      for (int32_t r = 0; r < 9; ++r) {
        const int32_t b = t21[r * 5], ct = t21[r * 5 + 1];
        if (b != 0 || ct != 0) AdjustedTable(j, 9, 9, r, M, bytes, 0, 3 * b, ct, ct);
      }
    } else {
      FreeArray(j.S(9));
    }
  }
  if (v[77] != 0 && v[263] != 0) AdjustedTable(j, 26, 1, 0, M, bytes, 0, v[263], 0, 0);
  if (v[184] != 0 || v[185] != 0) AdjustedTable(j, 20, 1, 0, M, bytes, 0, v[184], v[185], v[185]);
  if (v[30] > 0 && (v[243] != 0 || v[244] != 0)) AdjustedTable(j, 23, 1, 0, M, bytes, 0, v[243], v[244], v[244]);
  // The mask's tonal range.
  if (v[1] == 2 && v[159] == 1 && AllocArray(j.S(15), 256, 1, 1, 4)) {
    if (!GetArrayPointer(a71)) AllocArray(a71, 128, 2, 7, 4);
    const int32_t points[3][2] = {{0, 255 - v[85]}, {128, 255 - v[86]}, {255, 255 - v[87]}};
    for (int32_t p = 0; p < 3; ++p)
      for (int32_t q = 0; q < 2; ++q) SetArrayValue(a71, p, q, 0, points[p][q]);
    SplineCurve(a71, 0, 3, j.S(15), 0, 255);
  }
  if (!j.alone) sTables.Keep(std::move(inputs), kTableSlots);
}

// The grain field (array 12): a preview re-render with the same grain keeps
// it (the draws depend on nothing else).
KeptBuild sGrain;
constexpr int32_t kGrainSlots[] = {12};

// True where the field kept from the last render serves again unchanged.
bool MakeGrainField(const FilterContext& c, const Job& j, const tv::Conditions& cond, int32_t w, int32_t h, int32_t z,
                    int32_t multi) {
  const int32_t a12 = j.S(12), a14 = j.S(14);
  if (V(c, 70) == 0) {
    FreeArray(a12);
    if (!j.alone) sGrain.Forget();
    return false;
  }
  if (V(c, 72) || V(c, 73) || V(c, 74)) {
    if (AllocArray(a14, 256, 1, 1, 1)) {
      const std::vector<int32_t> t = tv::GrainToneTable();
      for (int32_t i = 0; i < 256; ++i) SetArrayValue(a14, i, 0, 0, t[i]);
    }
  }
  const int32_t fullW = c.hostImageWidth > 0 ? c.hostImageWidth : c.passWidth;
  const int32_t fullH = c.hostImageHeight > 0 ? c.hostImageHeight : c.passHeight;
  if (V(c, 71) < 1) return false;
  const int32_t size = tv::GrainSize(V(c, 71), V(c, 304) != 0, fullW, fullH);
  const int32_t radius10 = tv::GrainBlurRadius(size, z);
  // Checked before the slot is made: a block new to it holds nothing kept,
  // and hashing one would map the zero page over it, so that each page the
  // fill then writes costs a TLB shootdown of every render thread. A kept
  // field has the shape asked for (the inputs hold it), so the slot stays.
  std::vector<int32_t> inputs = {w, h, cond.grainPlanes, V(c, 134), gGrainSeed, c.renderTop, radius10};
  if (!j.alone) {
    if (sGrain.Holds(inputs, kGrainSlots)) return true;
    sGrain.Forget();
  }
  if (!AllocArray(a12, w, h, cond.grainPlanes, 2)) return false;
  if (j.alone) {
    FillNoiseRows(ArrayFieldView(a12), w, h, V(c, 134), gGrainSeed, 32768, 0, 1, c.renderTop);
  } else {
    gWorkerArgs[0] = 12, gWorkerArgs[1] = w, gWorkerArgs[2] = h, gWorkerArgs[3] = V(c, 134);
    gWorkerArgs[4] = gGrainSeed, gWorkerArgs[5] = 32768, gWorkerArgs[6] = c.renderTop;
    RunThreaded(FillNoiseArrayWorker, multi, 1);
  }
  Blur(j, 12, radius10, multi, 0);
  const tv::Percentiles p = FieldPercentiles(j, 12, multi);
  if (p.found) Stretch(j, 12, p.low, p.high, multi);
  // A field cut short by a stop is made again next time.
  if (!j.alone && !gAbortWorkers.load()) sGrain.Keep(std::move(inputs), kGrainSlots);
  return false;
}

void BuildGrain(const FilterContext& c, const Job& j, const tv::Conditions& cond, int32_t w, int32_t h, int32_t z,
                int32_t multi) {
  if (!MakeGrainField(c, j, cond, w, h, z, multi)) tvw::GrainFieldChanged();
}

// The frame mask's rows on every thread (each pixel depends on its place and
// the pattern alone).
struct FrameMaskJob {
  const int32_t* v;
  tv::FrameGeometry g;
  bool shaping;
  int32_t planes;
};
FrameMaskJob sFrameMask;

// Rows t, t + n, ... of the mask (array a29) from the pattern (a27).
void FrameMaskRowsOf(const FilterContext& c, const FrameMaskJob& j, int32_t a27, int32_t a29, int32_t t, int32_t n) {
  for (int32_t y = c.renderTop + t; y < c.renderBottom; y += n)
    for (int32_t x = c.renderLeft; x < c.renderRight; ++x) {
      int32_t p0, p1;
      const int32_t pattern = j.shaping ? GetArrayValue(a27, x - c.renderLeft, y - c.renderTop, 0) : 128;
      tv::FrameMaskAt(j.v, j.g, j.shaping, pattern, x, y, &p0, &p1);
      SetArrayValue(a29, x - c.renderLeft, y - c.renderTop, 0, p0);
      if (j.planes > 1) SetArrayValue(a29, x - c.renderLeft, y - c.renderTop, 1, p1);
    }
}

int32_t FrameMaskRows(int32_t t) {
  FrameMaskRowsOf(gContext, sFrameMask, 27, 29, t, std::max(gThreadCount, 1));
  return 1;
}

// The pattern, the mask rows, their blur and stretch; false when the mask slot
// could not be had.
bool MakeFrameMask(const FilterContext& c, const Job& j, const tv::Conditions& cond, int32_t w, int32_t h, int32_t z,
                   int32_t multi, int32_t fullW, int32_t fullH) {
  const int32_t* v = c.valueCache;
  const int32_t a27 = j.S(27), a28 = j.S(28), a29 = j.S(29);
  if (cond.edgeShaping) {
    int32_t pw, ph;
    tv::EdgePatternSize(v[273], fullW, fullH, v[284] != 0, &pw, &ph);
    if (gThumbnailMode && pw > c.passWidth && ph > c.passHeight) pw = c.passWidth, ph = c.passHeight;
    if (AllocArray(a28, pw, ph, 1, 1)) {
      if (v[283] >= 1 && v[283] <= 5) {
        if (j.alone) {
          const FieldView f = ArrayFieldView(a28);
          if (f.elementBytes == 1) FillPatternRows(f, v[283], 0, 1);
        } else {
          gWorkerArgs[0] = 28, gWorkerArgs[1] = v[283];
          RunThreaded(FillPatternArrayWorker, multi, 0);
        }
      } else if (j.alone) {
        FillNoiseRows(ArrayFieldView(a28), pw, ph, 0, v[279], 255, 0, 1, 0);
      } else {
        gWorkerArgs[0] = 28, gWorkerArgs[1] = pw, gWorkerArgs[2] = ph, gWorkerArgs[3] = 0, gWorkerArgs[4] = v[279];
        gWorkerArgs[5] = 255, gWorkerArgs[6] = 0;
        RunThreaded(FillNoiseArrayWorker, multi, 1);
      }
      if (AllocArray(a27, w, h, 1, 1)) {
        if (j.alone) {
          const ResampleArea area{c.renderLeft, c.renderTop, c.renderRight, c.renderBottom, c.passWidth, c.passHeight};
          ResampleRows(ArrayFieldView(a27), ArrayFieldView(a28), v[284], area, 0, 1);
        } else {
          gWorkerArgs[0] = 27, gWorkerArgs[1] = 28, gWorkerArgs[2] = v[284];
          RunThreaded(ResampleArrayWorker, multi, 0);
        }
      }
    }
  }
  const int32_t planes = v[285] ? 1 : 2;
  if (!AllocArray(a29, w, h, planes, 2)) return false;
  const tv::FrameGeometry g = tv::MakeFrameGeometry(v, c.passWidth, c.passHeight, fullW, fullH, z);
  const bool shaping = cond.edgeShaping && GetArrayPointer(a27);
  if (j.alone) {
    FrameMaskRowsOf(c, FrameMaskJob{v, g, shaping, planes}, a27, a29, 0, 1);
  } else {
    sFrameMask = {v, g, shaping, planes};
    RunThreaded(FrameMaskRows, multi, 0);
  }
  if (v[282] < -99) return true;
  Blur(j, 29, tv::FrameBlurRadius(v[281], std::min(fullW, fullH), z), multi, 1);
  tv::Percentiles p = FieldPercentiles(j, 29, multi);
  if (!p.found) return true;
  int32_t low, high;
  tv::FrameStretchBounds(p.low, p.high, tv::MapSoftness(v[282], v[281]), &low, &high);
  Stretch(j, 29, low, high, multi);
  return true;
}

// The frame's mask (array 29) and its edge pattern (27, 28). A re-render with
// the frame's controls and the render's geometry unchanged keeps them.
KeptBuild sFrame;
constexpr int32_t kFrameSlots[] = {27, 28, 29};

void BuildFrame(const FilterContext& c, const Job& j, const tv::Conditions& cond, int32_t w, int32_t h, int32_t z,
                int32_t multi) {
  if (!cond.frameShape) {
    FreeArray(j.S(27));
    if (!j.alone) sFrame.Forget();
    return;
  }
  const int32_t fullW = c.hostImageWidth > 0 ? c.hostImageWidth : c.passWidth;
  const int32_t fullH = c.hostImageHeight > 0 ? c.hostImageHeight : c.passHeight;
  if (j.alone) {
    MakeFrameMask(c, j, cond, w, h, z, multi, fullW, fullH);
    return;
  }
  const int32_t* v = c.valueCache;
  std::vector<int32_t> inputs = {cond.edgeShaping, fullW,         fullH,         c.passWidth,    c.passHeight,
                                 gThumbnailMode,   w,             h,             z,              c.renderLeft,
                                 c.renderTop,      c.renderRight, c.renderBottom};
  for (int32_t n : {65, 66, 69, 264, 271, 272, 273, 279, 281, 282, 283, 284, 285}) inputs.push_back(v[n]);
  if (sFrame.Holds(inputs, kFrameSlots)) return;
  sFrame.Forget();
  // A mask cut short by a stop is made again next time.
  if (MakeFrameMask(c, j, cond, w, h, z, multi, fullW, fullH) && !gAbortWorkers.load())
    sFrame.Keep(std::move(inputs), kFrameSlots);
}

// The render of the context's values and geometry with the job's arrays.
int32_t RenderWith(FilterContext& c, const Job& j) {
  const bool sixteen = c.imageMode > 9;
  const int32_t M = sixteen ? 32768 : 255, bytes = sixteen ? 2 : 1;
  const int32_t z = c.dialogShown && c.zoom > 1 ? c.zoom : 1;
  const int32_t multi = V(c, 329) ? 0 : 1;
  const int32_t w = std::max(c.renderRight - c.renderLeft, 0), h = std::max(c.renderBottom - c.renderTop, 0);
  const int32_t* v = c.valueCache;
  bool identity[7];
  for (int32_t k = 0; k < 7; ++k) identity[k] = CurveIdentity(j, k);
  int32_t t21[45] = {};
  if (GetArrayPointer(j.S(21)))
    for (int32_t r = 0; r < 9; ++r)
      for (int32_t col = 0; col < 5; ++col) t21[r * 5 + col] = GetArrayValue(j.S(21), r, col, 0);
  const tv::Conditions cond = tv::DeriveConditions(v, t21, identity);
  const int32_t savedDepth = GetDepthMode();
  // The worker's integer HSL conversions work on 8-bit units (the 16-bit ones
  // have a double form of their own); renders side by side find it set.
  if (!j.alone) SetDepthMode(8);
  if (!gThumbnailMode) StartTimer();

  const bool skipped = v[339] == 0 || (gPreviewDragActive && v[333] == 0);
  if (!skipped && w > 0 && h > 0) {
    const int32_t total = tv::ProgressTotal(cond, h);
    if (cond.diffusionPass || cond.paperPass) {
      AllocArray(j.S(10), w, h, 3, bytes);
      // Array 11 grows to three planes for the diffusion copy: its block is kept.
      if (cond.paperPass) AllocArrayInRoom(j.S(11), w, h, 1, bytes);
      if (v[121] > 0) AllocArray(j.S(13), w, h, 1, bytes);
    } else {
      FreeArray(j.S(10)), FreeArray(j.S(11)), FreeArray(j.S(13));
    }
    FreeArray(j.S(17));
    if (cond.workToDo && j.alone) {
      BuildTables(c, j, cond, identity, t21, M, bytes);
      BuildGrain(c, j, cond, w, h, z, 0);
      BuildFrame(c, j, cond, w, h, z, 0);
      tvw::RunWorkerAlone(c, j.base);
    } else if (cond.workToDo) {
      BuildTables(c, j, cond, identity, t21, M, bytes);
      // Only a render with work starts threads.
      const RenderPoolScope pool(gThumbnailMode ? 0 : multi);
      sHashMulti = multi;
      BuildGrain(c, j, cond, w, h, z, multi);
      BuildFrame(c, j, cond, w, h, z, multi);
      gAbortWorkers.store(0);
      if (OnPool()) {
        gThreadParam1 = 0, gThreadParam2 = total;
        gPoolTask = TintvaneEffectWorker;
        RunOnWorkerPool(multi, 1);
        gPoolTask = nullptr;
      } else {
        RunOnAllThreadsEx(TintvaneEffectWorker, multi, 0, total, 1);
      }
      tvw::FinishLastPassKeep(!gAbortWorkers.load());
      sHashMulti = 0;
      // A full-size render stopped half-way is no result.
      if (gAbortWorkers.load() && !gThumbnailMode && !c.dialogShown && gGlobals->result == 0) RequestAbort();
    }
  }
  if (!j.alone) SetDepthMode(savedDepth);
  if (gThumbnailMode || j.alone) return 1;

  if (!gPaintingActive) {
    const double e = GetElapsedMs();
    const double area = std::max(1.0, double(w) * double(h));
    const double fullW = c.hostImageWidth > 0 ? c.hostImageWidth : c.passWidth;
    const double fullH = c.hostImageHeight > 0 ? c.hostImageHeight : c.passHeight;
    SetControlTextF(315, "%.3f s -> %.1f s", e / 1000.0, e / 1000.0 * (fullW * fullH) / area);
    UpdateProgress(0, 100);
    RedrawControl(315, 0);
  }
  if (c.dialogShown && v[316]) {
    const int32_t T = sixteen ? 32640 : 255;
    int64_t marked = 0;
    for (int32_t y = c.renderTop; y < c.renderBottom; ++y)
      for (int32_t x = c.renderLeft; x < c.renderRight; ++x) {
        bool below = true, above = true;
        for (int32_t ch = 0; ch < 3; ++ch) {
          below = below && InputChannel(sixteen, x, y, ch) < T;
          above = above && OutputChannel(sixteen, x, y, ch) >= T;
        }
        if (!below || !above) continue;
        SetGrey(sixteen, x, y, x % 2 ? 0 : T);
        ++marked;
      }
    if (v[311] == 3)
      SetControlTextF(316, "%s: %.2f%%", GetArrayString(25, 171), double(marked) * 100.0 / std::max(1.0, double(w) * h));
  } else if (v[311] == 3 && GetArrayString(25, 171)) {
    SetControlText(316, GetArrayString(25, 171));
  }
  if (c.dialogShown && v[39] > 1) {
    const bool multiView = v[136] != 0;
    const int32_t dx = multiView ? 0 : gSplitOffsetX / z, dy = multiView ? 0 : gSplitOffsetY / z;
    const int32_t on = sixteen ? 32640 : 255, mode = v[39];
    if (mode == 2 || mode == 3 || mode == 7 || mode == 8) {
      const int32_t x = c.renderLeft + w / 2 + dx;
      for (int32_t y = c.renderTop; y < c.renderBottom; ++y) SetGrey(sixteen, x, y, y % 2 ? on : 0);
    } else if (mode == 4 || mode == 5 || mode == 6 || mode == 9 || mode == 10) {
      const int32_t y = c.renderTop + h / 2 + dy;
      for (int32_t x = c.renderLeft; x < c.renderRight; ++x) SetGrey(sixteen, x, y, x % 2 ? on : 0);
    }
  }
  if (c.dialogShown && v[311] == 2) {
    RefreshPreview();
    ComputeHistograms(5, v[334], v[330]);
    c.product.integers[20] = 12121;
    SetControlBackColor(332, GetControlBackColor(310));
    DrawHistogram(5, 332, v[312], v[314], -1, -1, 0, -1, 0, 0, v[334]);
  } else {
    c.product.integers[20] = 0;
  }
  return 1;
}

}  // namespace

int32_t TintvaneRender(FilterContext* context) { return RenderWith(*context, Job{}); }

int32_t TintvaneRenderInBank(FilterContext* context, int32_t bank, const int32_t* curveCounts) {
  if (!gThumbnailMode || bank < 0 || bank >= kArrayBankCount || !curveCounts) return 0;
  Job j;
  j.base = ArrayBankSlot(bank, 0), j.alone = true, j.counts = curveCounts;
  return RenderWith(*context, j);
}
