// Noirvane's render entry points: the lookup tables and auxiliary images of
// the active stages, the worker run on every render thread, and the dialog's
// overlays, timing text and histogram afterwards.
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/noirvane/render/RenderShared.h"
#include "products/noirvane/render/TonalLooks.h"

#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"
#include "framework/widgets/Curves.h"
#include "framework/widgets/Histograms.h"
#include "products/noirvane/events/NoirvaneEvents.h"

#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellServices.h"
#else
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using nv::Value;

struct RenderDepth {
  bool sixteen;
  int32_t M, bytes;
};

// The pool lives as long as the dialog (the plug-in stops it when the dialog
// closes); after it a full-size render holds one for its length.
bool OnPool() { return RenderOnPool(gRenderingThumbnails != 0); }

int32_t NoOp(int32_t) { return 1; }

// A threaded step on the pool (thumbnails, or when asked) or by fork-join.
void RunThreaded(ThreadRoutine routine, int32_t multi, int32_t withBarrier) {
  RunThreadedStep(routine, multi, withBarrier, OnPool());
}

// The recursive blur; on the pool its row and column passes one after the other.
void BlurThreaded(int32_t slot, int32_t radius10, int32_t multi, int32_t mode) {
  if (!OnPool()) {
    GaussianBlurArrayIIR(slot, radius10, multi, mode);
    return;
  }
  if (radius10 == 0 || !GetArrayPointer(slot)) return;
  // The pool's thread count of this run, which the passes stride by.
  RunThreaded(NoOp, multi, 0);
  IirBlurParams = {slot, std::abs(radius10), mode, std::max(gThreadCount, 1)};
  RunThreaded(BlurArrayIIRRows, multi, 0);
  RunThreaded(BlurArrayIIRColumns, multi, 0);
}

// The noise fill in a fixed number of shares, each seeded by its share index,
// spread over the render's threads: the noise does not depend on the thread
// count. Each share draws from its own state, never the thread's generator, so
// a pool thread keeps nothing of it for later work.
using nv::kNoiseShares;
NoiseFillParams sNoiseFill{};
int32_t sNoiseThreads = 1;
int32_t NoiseShares(int32_t t) {
  for (int32_t share = t; share < kNoiseShares; share += sNoiseThreads) {
    // The planes are independent: no barrier between them.
    if (sNoiseFill.colourMode < 100) NoiseFillShare(sNoiseFill, share, kNoiseShares, 0);
    if (sNoiseFill.colourMode >= 1) NoiseFillShare(sNoiseFill, share, kNoiseShares, 1);
  }
  return 1;
}
void NoiseFill(int32_t slot, int32_t w, int32_t h, int32_t colourMode, int32_t seed, int32_t maximum, int32_t multi) {
  sNoiseFill = {slot, w, h, colourMode, seed, maximum};
  sNoiseThreads = multi ? std::clamp(GetCpuCount(), 1, kNoiseShares) : 1;
  if (!RunOnRenderThreads(NoiseShares, sNoiseThreads)) {
    sNoiseThreads = 1;
    NoiseShares(0);
  }
}

void FillIdentity(int32_t slot, int32_t row, int32_t M) {
  for (int32_t i = 0; i <= M; ++i) SetArrayValue(slot, i, row, 0, i);
}

// A plane's levels (nv::PlaneLevels) counted in nv::kLevelParts parts, which
// the threads take as they ask; the parts' counts are summed in order, so the
// levels do not depend on the thread count.
using nv::kLevelParts;
struct LevelCount {
  int32_t slot = 0;
  std::vector<std::vector<uint32_t>> parts;
  std::atomic<int32_t> next{0};
};
LevelCount* sLevelCount = nullptr;
int32_t LevelParts(int32_t) {
  LevelCount& c = *sLevelCount;
  for (int32_t p = c.next.fetch_add(1); p < kLevelParts; p = c.next.fetch_add(1))
    nv::CountPlaneLevelRows(c.slot, p, kLevelParts, c.parts[size_t(p)]);
  return 1;
}
bool PlaneLevelsThreaded(int32_t slot, int32_t multi, int32_t* low, int32_t* high) {
  LevelCount count;
  count.slot = slot;
  count.parts.resize(kLevelParts);
  sLevelCount = &count;
  RunThreaded(LevelParts, multi, 0);
  sLevelCount = nullptr;
  return nv::PlaneLevelsOfCounts(slot, count.parts.data(), kLevelParts, low, high);
}

void StretchThreaded(int32_t slot, int32_t low, int32_t high, int32_t multi) {
  // A flat plane has no range to stretch.
  if (high <= low) return;
  gWorkerParams[0] = slot;
  gWorkerParams[1] = low;
  gWorkerParams[2] = high;
  RunThreaded(StretchLevelsWorker, multi, 0);
}

// What the tone tables are made of: the depth, and for every group in use its
// curve points and sliders. A render with the same keeps array 73 as it is.
struct ToneGroupInputs {
  bool used = false, changed = false;
  int32_t count = 0;
  int32_t points[16][2] = {};
  int32_t sliders[6] = {};
  bool operator==(const ToneGroupInputs&) const = default;
};
struct ToneTableInputs {
  int32_t M = -1;
  ToneGroupInputs group[6];
  bool operator==(const ToneTableInputs&) const = default;
};
ToneTableInputs sToneTablesBuilt;
const void* sToneTablesData = nullptr;
// Each group's row as it was last made (its M + 1 entries) and what it was
// made of: a render in which other groups moved copies it back rather than
// bending a 16-bit table through its curves again.
struct ToneRowKeep {
  ToneGroupInputs inputs;
  std::vector<int32_t> row;
};
ToneRowKeep sToneRows[6];

void BuildToneTables(const FilterContext& c, const RenderDepth& d) {
  ToneTableInputs in;
  in.M = d.M;
  bool any = false;
  for (int32_t g = 0; g < 6; ++g) {
    ToneGroupInputs& gi = in.group[g];
    gi.used = nv::ToneGroupSet(c, g) || nv::ToneCurveChanged(g);
    any = any || gi.used;
    if (!gi.used) continue;
    gi.changed = nv::ToneCurveChanged(g);
    gi.count = std::clamp(gCurvePointCount[g], 2, 16);
    for (int32_t p = 0; p < gi.count; ++p)
      for (int32_t k = 0; k < 2; ++k) gi.points[p][k] = GetArrayValue(70, p, k, g);
    for (int32_t k = 0; k < 6; ++k) gi.sliders[k] = Value(c, nv::kToneGroupControls[g][k]);
  }
  if (!any) {
    FreeArray(73);
    sToneTablesData = nullptr;
    return;
  }
  if (sToneTablesData && sToneTablesData == GetArrayPointer(73) && GetArrayDim(73, 0) == d.M + 1 &&
      GetArrayDim(73, 1) == 6 && GetArrayDim(73, 3) == 4 && in == sToneTablesBuilt)
    return;
  sToneTablesData = nullptr;
  if (!AllocArray(73, d.M + 1, 6, 1, 4)) return;
  if (!GetArrayPointer(71)) AllocArray(71, 128, 2, 7, 4);
  // The rows in plain memory, one after another (else every row is made).
  const size_t n = size_t(d.M) + 1;
  int32_t* rows = gArrayBorder[73] == 0 && GetArrayDim(73, 2) == 1 ? static_cast<int32_t*>(GetArrayPointer(73)) : nullptr;
  for (int32_t g = 0; g < 6; ++g) {
    const ToneGroupInputs& gi = in.group[g];
    if (!gi.used) continue;
    int32_t* row = rows ? rows + g * n : nullptr;
    ToneRowKeep& kept = sToneRows[g];
    if (row && kept.row.size() == n && kept.inputs == gi) {
      std::memcpy(row, kept.row.data(), n * sizeof(int32_t));
      continue;
    }
    kept.row.clear();
    const int32_t count = gi.count;
    int32_t made = 1;
    if (count == 2 && !gi.changed) {
      if (row)
        for (size_t i = 0; i < n; ++i) row[i] = int32_t(i);
      else
        FillIdentity(73, g, d.M);
    } else {
      for (int32_t p = 0; p < count; ++p)
        for (int32_t k = 0; k < 2; ++k) SetArrayValue(71, p, k, g, std::min(d.M, gi.points[p][k] * d.M / 159));
      made = SplineCurve(71, g, count, 73, g, d.M);
    }
    const int32_t* k = gi.sliders;
    made &= AdjustToneTable(73, g, 74, 75, d.M, k[0], k[1], k[2], k[3], k[4], k[5]);
    if (row && made) {
      try {
        kept.row.assign(row, row + n);
        kept.inputs = gi;
      } catch (...) {
        kept.row.clear();
      }
    }
  }
  sToneTablesBuilt = in;
  sToneTablesData = GetArrayPointer(73);
}

// Brightness/contrast rows of the selective colours. They are built whenever
// a slot has settings: the conversion reads them at every intensity.
void BuildSelectiveTables(const RenderDepth& d) {
  bool any = false;
  for (int32_t i = 0; i < 9; ++i) any = any || GetArrayValue(21, i, 0, 0) || GetArrayValue(21, i, 1, 0);
  if (!any) {
    FreeArray(9);
    return;
  }
  if (!AllocArray(9, d.M + 1, 9, 1, d.bytes)) return;
  for (int32_t i = 0; i < 9; ++i) {
    const int32_t b = GetArrayValue(21, i, 0, 0), ct = GetArrayValue(21, i, 1, 0);
    if (3 * b == 0 && ct == 0) continue;
    FillIdentity(9, i, d.M);
    AdjustToneTable(9, i, 74, 75, d.M, 0, 3 * b, ct, ct, 0, 0);
  }
}

void BuildBrightnessContrast(int32_t slot, int32_t brightness, int32_t contrast, const RenderDepth& d) {
  if (!AllocArray(slot, d.M + 1, 1, 1, d.bytes)) return;
  FillIdentity(slot, 0, d.M);
  AdjustToneTable(slot, 0, 74, 75, d.M, 0, brightness, contrast, contrast, 0, 0);
}

void BuildBumpTable(int32_t slot) {
  if (!AllocArray(slot, 256, 1, 1, 1)) return;
  for (int32_t i = 0; i < 256; ++i) SetArrayValue(slot, i, 0, 0, nv::ToneBump(i));
}

// The grain plane the last render made (data null: none to keep). A render
// stopped half-way may have left it unfinished and forgets it.
struct GrainPlane {
  const void* data;
  NoiseFillParams fill;
  int32_t radius10;
};
GrainPlane sGrainPlane{};

void BuildGrain(const FilterContext& c, int32_t z) {
  nv::gGrainNoise.pending = false;
  nv::gGrainNoise.kept = false;
  if (Value(c, 70) == 0) {
    FreeArray(12);
    sGrainPlane = {};
    return;
  }
  if (Value(c, 72) || Value(c, 73) || Value(c, 74)) BuildBumpTable(14);
  int32_t s = Value(c, 71);
  if (s == 0) {
    FreeArray(12);
    sGrainPlane = {};
    return;
  }
  if (Value(c, 304)) s = int32_t(std::sqrt(std::max(nv::FullWidth(c), nv::FullHeight(c)) / 1000.0) * s);
  const int32_t q = Value(c, 134);
  const int32_t planes = q == 0 ? 1 : (q == 100 ? 3 : 4);
  const int32_t w = c.renderRight - c.renderLeft, h = c.renderBottom - c.renderTop;
  const NoiseFillParams fill{12, w, h, q, gNoiseSeed, 32768};
  const int32_t radius10 = int32_t(std::floor((s / 2.0 + z) / (2.0 * z)));
  // A re-render with the same noise (a preview after another slider moved)
  // keeps the plane the last render made.
  const GrainPlane& m = sGrainPlane;
  const bool same = m.data && m.data == GetArrayPointer(12) && GetArrayDim(12, 0) == w && GetArrayDim(12, 1) == h &&
                    GetArrayDim(12, 2) == planes && GetArrayDim(12, 3) == 2 && gArrayBorder[12] == 0 &&
                    m.radius10 == radius10 && std::memcmp(&m.fill, &fill, sizeof fill) == 0;
  sGrainPlane = {};
  if (!same && !AllocArray(12, w, h, planes, 2)) return;
  // The worker makes the noise on the render's threads.
  nv::gGrainNoise = {true, fill, radius10, same};
  sGrainPlane = {GetArrayPointer(12), fill, radius10};
}

// The frame's zone mask (array 29), rows shared among the threads.
struct FrameZones {
  int32_t outer[4], border[4], inner[4];
  double k[3];
  int32_t e[3];
  bool edges, on[3];
  int32_t planes;
};
FrameZones sFrameZones;

// The next rows of a step whose rows cost alike and do not depend on the
// thread, dealt as the threads ask (deal 0): a thread the system serves less
// does fewer. Offsets from 0; first == rows when none is left.
struct DealtRows {
  int32_t first, end;
};
DealtRows TakeDealtRows(int32_t rows) {
  int32_t end = 0;
  const int32_t first = TakeGuidedShare(0, rows, std::max(gThreadCount, 1), 2, &end);
  return {first, end};
}

int32_t FrameZoneRows(int32_t) {
  const FilterContext& c = gContext;
  const FrameZones& z = sFrameZones;
  const int32_t w = c.renderRight - c.renderLeft, rows = c.renderBottom - c.renderTop;
  uint16_t* mask = static_cast<uint16_t*>(GetArrayPointer(29));
  const uint8_t* pattern = static_cast<const uint8_t*>(GetArrayPointer(27));
  if (!mask || (z.edges && !pattern)) return 1;
  auto outside = [](const int32_t* r, int32_t x, int32_t y, int32_t d) {
    return x < r[0] - d || y < r[1] - d || x > r[2] + d || y > r[3] + d;
  };
  for (DealtRows r = TakeDealtRows(rows); r.first < rows; r = TakeDealtRows(rows))
  for (int32_t y = c.renderTop + r.first, end = c.renderTop + std::min(r.end, rows); y < end; ++y)
    for (int32_t x = c.renderLeft; x < c.renderRight; ++x) {
      const int64_t at = int64_t(y - c.renderTop) * w + (x - c.renderLeft);
      int32_t disp[3] = {0, 0, 0};
      if (z.edges) {
        const int32_t d = pattern[at] - 128;
        for (int32_t i = 0; i < 3; ++i)
          if (z.e[i]) disp[i] = int32_t(d * z.k[i]);
      }
      uint16_t a = 0, p = 32768;
      if (z.on[0] && outside(z.outer, x, y, disp[0])) a = 0, p = 0;
      else if (z.on[1] && outside(z.border, x, y, disp[1])) a = 32768, p = 0;
      else if (z.on[2] && outside(z.inner, x, y, disp[2])) a = 0, p = 0;
      mask[at * z.planes] = a;
      if (z.planes == 2) mask[at * z.planes + 1] = p;
    }
  return 1;
}

int32_t SofteningEnd(int32_t r) {
  if (r <= 20) return (10 - r) * 2;
  if (r < 80) return -r;
  if (r < 160) return -80 - (r - 80) / 8;
  return -90 - (r - 160) / 32;
}

void BuildFrame(const FilterContext& c, int32_t z, int32_t multi) {
  const int32_t W = nv::FullWidth(c), H = nv::FullHeight(c), m0 = std::min(W, H);
  const int32_t w = c.renderRight - c.renderLeft, h = c.renderBottom - c.renderTop;
  const int32_t e[3] = {Value(c, 264), Value(c, 271), Value(c, 272)};
  const bool edges = e[0] || e[1] || e[2];
  if (edges) {
    // Images whose shorter side is below 500 pixels would round the cell to 0.
    const int32_t cell = std::max(1, Value(c, 273) * m0 / 500);
    int32_t xs = int32_t(int64_t(W) * 10 / cell), ys = int32_t(int64_t(H) * 10 / cell);
    if (Value(c, 284)) xs += xs % 2 == 0, ys += ys % 2 == 0;
    if (gRenderingThumbnails && xs > c.passWidth && ys > c.passHeight) xs = c.passWidth, ys = c.passHeight;
    xs = std::max(xs, 1), ys = std::max(ys, 1);
    if (!AllocArray(28, xs, ys, 1, 1)) return;
    if (Value(c, 283) == 6) {
      NoiseFill(28, xs, ys, 0, Value(c, 279), 255, multi);
    } else {
      gWorkerParams[0] = 28, gWorkerParams[1] = Value(c, 283);
      RunThreaded(PatternFillWorker, multi, 0);
    }
    if (!AllocArray(27, w, h, 1, 1)) return;
    gWorkerParams[0] = 27, gWorkerParams[1] = 28, gWorkerParams[2] = Value(c, 284) ? 1 : 0;
    RunThreaded(ResampleWorker, multi, 0);
  }
  const bool borderOnly = Value(c, 285) != 0;
  if (!AllocArray(29, w, h, borderOnly ? 1 : 2, 2)) return;
  double k[3];
  for (int32_t i = 0; i < 3; ++i) k[i] = (m0 / 500.0) / ((103 - e[i]) * 16.0 * z / 100.0);
  const int64_t m = std::min(c.passWidth, c.passHeight);
  const int32_t o = int32_t(m * Value(c, 66) / 4000), b = int32_t(m * Value(c, 69) / 4000), n = int32_t(m * Value(c, 65) / 4000);
  const int32_t outer[4] = {o, o, c.passWidth - o - 1, c.passHeight - o - 1};
  const int32_t border[4] = {outer[0] + b, outer[1] + b, outer[2] - b, outer[3] - b};
  const int32_t inner[4] = {border[0] + n, border[1] + n, border[2] - n, border[3] - n};
  FrameZones& zones = sFrameZones;
  zones = FrameZones{};
  std::copy(outer, outer + 4, zones.outer);
  std::copy(border, border + 4, zones.border);
  std::copy(inner, inner + 4, zones.inner);
  for (int32_t i = 0; i < 3; ++i) zones.k[i] = k[i], zones.e[i] = e[i];
  zones.edges = edges;
  zones.on[0] = Value(c, 66) != 0, zones.on[1] = Value(c, 69) != 0, zones.on[2] = Value(c, 65) != 0;
  zones.planes = borderOnly ? 1 : 2;
  RunThreaded(FrameZoneRows, multi, 0);
  if (Value(c, 282) > -100) {
    const int32_t r = Value(c, 281), s = Value(c, 282);
    BlurThreaded(29, int32_t(std::floor((2.0 * m0 / 500.0 * r + z) / (2.0 * z))), multi, 1);
    int32_t low = 0, high = 32768;
    if (!PlaneLevelsThreaded(29, multi, &low, &high) || std::abs(high - low) < 128) low = 0, high = 32768;
    int32_t a = s;
    if (r > 10) {
      const int32_t end = SofteningEnd(r);
      a = s >= 0 ? InterpolateLinear(s, 0, 100, end, 100) : InterpolateLinear(s, -100, 0, -100, end);
    }
    const int32_t d = int32_t(int64_t((100 - a) * 64 / 200 + 64) * (high - low) / 256);
    const int32_t lo2 = std::max(0, low + d);
    int32_t hi2 = high - d;
    if (low + d == high - d) ++hi2;
    StretchThreaded(29, lo2, std::min(hi2, 32768), multi);
  }
}

// The pixel-access state of the pass. In the standalone build counting the
// source's luminance points the input at the whole source and afterwards at
// the preview's source, which a full-size render while the dialog is shown
// (saving) must not inherit. (The plug-in fetches the preview from the host
// anew instead.)
struct PassAccess {
  void* inData;
  int32_t left, right, top, bottom, width, height, planes, rowBytes;
  static PassAccess Save(const FilterContext& c) {
    return {gStuff ? gStuff->inData : nullptr, c.renderLeft, c.renderRight, c.renderTop, c.renderBottom,
            c.passWidth, c.passHeight, c.sourcePlanes, c.sourceRowBytes};
  }
  void Restore(FilterContext& c) const {
    if (gStuff) gStuff->inData = inData;
    RestoreArea(c);
    c.sourcePlanes = planes, c.sourceRowBytes = rowBytes;
  }
  void RestoreArea(FilterContext& c) const {
    c.renderLeft = left, c.renderRight = right, c.renderTop = top, c.renderBottom = bottom;
    c.passWidth = width, c.passHeight = height;
  }
};

// The tonal look's match table (array 77) towards the chosen look.
void BuildTonalLook(FilterContext& c) {
#if !VM_PLUGIN_BUILD
  if (!IsImageLoaded()) return;
#endif
  const PassAccess access = PassAccess::Save(c);
  // The source's count runs on the render's threads unless one was chosen.
  const int32_t multi = std::abs(Value(c, 329) - 1);
  if (Value(c, 137) != 0) {
    const int32_t t = Value(c, 208);
    if (t >= 0 && t < 5) BuildHistogramMatchTable(5, t + 1, 77, multi);
    else if (t >= 6 && t - 6 < kTonalLookCount) BuildHistogramMatchTable(5, kTonalLookTemplates[t - 6], 77, multi);
  } else if (!GetArrayPointer(77)) {
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    BuildHistogramMatchTable(5, kMatchNone, 77, multi);
    SetCursor(previous);
  }
#if !VM_PLUGIN_BUILD
  access.Restore(c);
#else
  // The fetch of the whole image replaced the host's buffers and left the
  // preview's area in the context. A preview fetches anew; a thumbnail goes on
  // rendering array 41 over its own area, which it must get back.
  if (gRenderingThumbnails) access.RestoreArea(c);
#endif
}

int32_t InputChannel(const FilterContext& c, bool sixteen, int32_t x, int32_t y, int32_t ch) {
  if (!sixteen) return int32_t((GetInputPixelPacked(x, y) >> (8 * ch)) & 255);
  return c.accessors.getInput ? c.accessors.getInput(x, y, ch) : 0;
}
int32_t OutputChannel(const FilterContext& c, bool sixteen, int32_t x, int32_t y, int32_t ch) {
  if (!sixteen) return int32_t((GetOutputPixelPacked(x, y) >> (8 * ch)) & 255);
  return c.accessors.getOutput ? c.accessors.getOutput(x, y, ch) : 0;
}
void SetGrey(const FilterContext& c, bool sixteen, int32_t x, int32_t y, int32_t v) {
  if (!sixteen) {
    SetOutputPixelPacked(x, y, uint32_t(v) * 0x010101u);
  } else if (c.accessors.setOutput) {
    for (int32_t ch = 0; ch < 3; ++ch) c.accessors.setOutput(x, y, ch, v);
  }
}

void MarkBlownHighlights(const FilterContext& c, bool sixteen) {
  const int32_t T = sixteen ? 32640 : 255, white = sixteen ? 32640 : 255;
  int64_t marked = 0;
  for (int32_t y = c.renderTop; y < c.renderBottom; ++y)
    for (int32_t x = c.renderLeft; x < c.renderRight; ++x) {
      bool inBelow = true, outAbove = true;
      for (int32_t ch = 0; ch < 3; ++ch) {
        inBelow = inBelow && InputChannel(c, sixteen, x, y, ch) < T;
        outAbove = outAbove && OutputChannel(c, sixteen, x, y, ch) >= T;
      }
      if (!inBelow || !outAbove) continue;
      SetGrey(c, sixteen, x, y, x % 2 == 0 ? white : 0);
      ++marked;
    }
  if (Value(c, 311) == 3) {
    const int64_t area = std::max<int64_t>(1, int64_t(c.renderRight - c.renderLeft) * (c.renderBottom - c.renderTop));
    SetControlTextF(316, "%s: %.2f%%", GetArrayString(25, 171), double(marked) * 100.0 / double(area));
  }
}

void DrawSplitLine(const FilterContext& c, bool sixteen, int32_t z) {
  const int32_t v = Value(c, 39);
  const bool multi = Value(c, 136) != 0;
  const int32_t dx = multi ? 0 : gSplitOffset.x / z, dy = multi ? 0 : gSplitOffset.y / z;
  const int32_t on = sixteen ? 32640 : 255;
  if (v == 2 || v == 3 || v == 7 || v == 8) {
    const int32_t x = c.renderLeft + (c.renderRight - c.renderLeft) / 2 + dx;
    for (int32_t y = c.renderTop; y < c.renderBottom; ++y) SetGrey(c, sixteen, x, y, y % 2 ? on : 0);
  } else if (v >= 4 && v <= 10 && v != 6) {
    const int32_t y = c.renderTop + (c.renderBottom - c.renderTop) / 2 + dy;
    for (int32_t x = c.renderLeft; x < c.renderRight; ++x) SetGrey(c, sixteen, x, y, x % 2 ? on : 0);
  }
}

}  // namespace

int32_t NoirvaneRender(FilterContext* context) {
  FilterContext& c = *context;
  RenderDepth d{nv::IsSixteenBit(c), nv::IsSixteenBit(c) ? 32768 : 255, nv::IsSixteenBit(c) ? 2 : 1};
  const int32_t z = nv::Reduction(c);
  const int32_t multi = std::abs(Value(c, 329) - 1);
  const nv::PassPlan plan = nv::MakePassPlan(c);
  const int32_t savedDepth = GetDepthMode();
  // The worker's HSL conversions work on 8-bit units at every sample depth.
  SetDepthMode(8);
  if (!gRenderingThumbnails) StartTimer();

  const bool skipped = nv::PreviewSkipped(c);
  const int32_t rows = c.renderBottom - c.renderTop;
  const int32_t rowTotal = rows * (1 + plan.P() + plan.G());
  if (!skipped && c.renderRight > c.renderLeft && rows > 0) {
    // A full-size render runs on a pool kept for the renders after it: one
    // after another (the host's bands, the next save) they start no threads,
    // and the threads are running when the render starts (a thread start
    // costs milliseconds under Wine). Held from here, so that the frame's and
    // the grain's steps before the worker run on it too. Thumbnails run in
    // the pool's own jobs.
    const RenderPoolScope pool(gRenderingThumbnails || InThreadRoutine() ? 0 : multi, PoolAfterScope::kKeep);
    if (Value(c, 137) != 0 || !GetArrayPointer(77)) BuildTonalLook(c);
    if (Value(c, 166) != 0) {
      if (Value(c, 300) > 0) std::srand(uint32_t(Value(c, 300)));
      InitGradientTables();
    }
    const int32_t w = c.renderRight - c.renderLeft;
    if (plan.P() || plan.G()) {
      AllocArray(10, w, rows, 3, d.bytes);
      // Array 11 grows to three planes for the diffusion copy: its block is kept.
      if (plan.P()) AllocArrayInRoom(11, w, rows, 1, d.bytes);
      else FreeArray(11);
      if (Value(c, 121) > 0) AllocArray(13, w, rows, 1, d.bytes);
      else FreeArray(13);
    } else {
      FreeArray(10);
      FreeArray(11);
      FreeArray(13);
    }
    // The equalisation's copy of the luma: its threads fill it row by row.
    if (plan.dynamic) AllocArray(17, w, rows, 1, d.bytes);
    else FreeArray(17);
    BuildToneTables(c, d);
    BuildSelectiveTables(d);
    if (Value(c, 184) || Value(c, 185)) BuildBrightnessContrast(20, Value(c, 184), Value(c, 185), d);
    if (Value(c, 30) > 0 && (Value(c, 243) || Value(c, 244))) BuildBrightnessContrast(23, Value(c, 243), Value(c, 244), d);
    if (Value(c, 1) == 2 && Value(c, 159) == 1 && AllocArray(15, 256, 1, 1, 4)) {
      if (!GetArrayPointer(71)) AllocArray(71, 128, 2, 7, 4);
      const int32_t points[3][2] = {{0, 255 - Value(c, 85)}, {128, 255 - Value(c, 86)}, {255, 255 - Value(c, 87)}};
      for (int32_t p = 0; p < 3; ++p)
        for (int32_t k = 0; k < 2; ++k) SetArrayValue(71, p, k, 0, points[p][k]);
      SplineCurve(71, 0, 3, 15, 0, 255);
    }
    if (plan.dynamic && (Value(c, 291) || Value(c, 292) || Value(c, 293))) BuildBumpTable(18);
    BuildGrain(c, z);
    if (nv::ShapedFrame(c)) BuildFrame(c, z, multi);
    else FreeArray(27);

    gAbortWorkers.store(0);
    if (OnPool()) {
      gThreadParam1 = rowTotal;
      gThreadParam2 = 0;
      gPoolTask = NoirvaneEffectWorker;
      RunOnWorkerPool(multi, 1);
      gPoolTask = nullptr;
    } else {
      RunOnAllThreadsEx(NoirvaneEffectWorker, multi, 0, rowTotal, 1);
    }
    if (gAbortWorkers.load()) sGrainPlane = {};
    FinishAgingNoise(!gAbortWorkers.load());
    // A full-size render stopped half-way must not be taken for a result; an
    // aborted preview only stops (the next change renders again).
    if (gAbortWorkers.load() && !gRenderingThumbnails && !nv::IsPreviewRender(c) && gGlobals->result == 0) RequestAbort();
  }
  SetDepthMode(savedDepth);
  if (gRenderingThumbnails) return 1;

  if (!gStrokeInProgress) {
    const double t = GetElapsedMs();
    const double area = std::max(1.0, double(c.renderRight - c.renderLeft) * double(rows));
    const double whole = double(nv::FullWidth(c)) * double(nv::FullHeight(c));
    SetControlTextF(315, "%.3f s -> %.1f s", t / 1000.0, t * (whole / 1000.0) / (area / 1000.0) / 1000.0);
    UpdateProgress(0, 100);
    RedrawControl(315, 0);
  }
  if (c.dialogShown && Value(c, 316)) {
    MarkBlownHighlights(c, d.sixteen);
  } else if (Value(c, 311) == 3) {
    SetControlText(316, GetArrayString(25, 171));
  }
  if (c.dialogShown && Value(c, 39) > 1) DrawSplitLine(c, d.sixteen, z);
  if (c.dialogShown && Value(c, 311) == 2) {
    RefreshPreview();
    ComputeHistograms(5, Value(c, 334), Value(c, 330));
    c.product.integers[20] = 12121;
    NoirvaneDrawHistogramBox();
  } else {
    c.product.integers[20] = 0;
  }
  return 1;
}

int32_t NoirvaneBeforeRender(FilterContext* context) {
  FilterContext& c = *context;
  if (!c.queryFlag && c.scriptedValuesPresent && GetHostProperty(0x706C6970u /* 'plip' */, -1) != 0) c.valueCache[339] = 1;
#if VM_PLUGIN_BUILD
  // A run without the dialog starts the product up once. The preview sets
  // mark a run that did: the host's script reader creates the curve array on
  // its own (all points at 0) before any start-up, so that array cannot tell.
  if (!c.dialogShown && !GetArrayPointer(kNvPreviewSetArray)) {
    NoirvaneStartSilentRun(&c);
    for (int32_t n = 0; n < kControlCount; ++n) c.valueCache[n] = GetControlValue(n);
  }
  // The tonal look follows the whole image's tones, as the dialog counts them:
  // counted here, before the bands, where fetching the whole image replaces no
  // band's buffers (a band could only count itself).
  if (!c.dialogShown && Value(c, 137) != 0 && !GetArrayPointer(77) && !GetArrayPointer(5))
    BuildHistogramMatchTable(5, kMatchNone, 77, std::abs(Value(c, 329) - 1));
#endif
  if (!c.dialogShown) return 0;
  RedrawControl(141, 0);
  return 0;
}

int32_t NoirvaneAfterRender(FilterContext* context) {
  FilterContext& c = *context;
#if !VM_PLUGIN_BUILD
  // (The plug-in's thumbnail needs a fetch of its own, which would replace the
  // buffers this render just filled: the side tab and the first showing make it.)
  if (c.dialogShown && Value(c, 311) == 1 && !GetArrayPointer(39)) NoirvaneShowNavigator();
#endif
  SetControlTextF(290, "Frame Width: %d pixel",
                  (Value(c, 69) + Value(c, 66) + Value(c, 65)) * std::min(nv::FullWidth(c), nv::FullHeight(c)) / 4000);
  UpdateProgress(0, 100);
  return 1;
}
