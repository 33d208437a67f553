// The sharpening worker: every thread takes runs of rows as it asks,
// gathers each pixel's inputs at its (split-view) source position and runs
// the pixel arithmetic of KfPixel.h. Grain is drawn from a generator seeded by
// the image row, so it is the same for every thread count and band split.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Framework.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/keenforge/render/KeenforgeRender.h"
#include "products/keenforge/render/KfPixel.h"
#include "products/keenforge/render/KfPlaneRows.h"

namespace {

int32_t ColourOf(int32_t control) {
  return GetControlClass(control) == 10 ? int32_t(GetControlBackColor(control)) : gContext.valueCache[control];
}

void HueSat(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* s) {
  *h = RgbToHslComponentUncached(r, g, b, 0);
  *s = RgbToHslComponentUncached(r, g, b, 1);
}

int32_t Curve(const FieldView& f, int32_t index, int32_t identity) {
  if (!f.Usable()) return identity;
  return FieldGet(f, std::clamp(index, 0, f.Width() - 1), 0, 0);
}

// One row of a numbered array at a source row: direct reads of its elements
// (a missing array reads 0, as the framework's reader answers).
struct RowReader {
  const uint8_t* p8 = nullptr;
  const uint16_t* p16 = nullptr;
  int32_t planes = 1, width = 0;
  // A caller's row of `w` single-plane elements of 1 or 2 bytes (null: no row, reads 0).
  void Point(const void* row, int32_t bytes, int32_t w) {
    p8 = bytes == 1 ? static_cast<const uint8_t*>(row) : nullptr;
    p16 = bytes == 2 ? static_cast<const uint16_t*>(row) : nullptr;
    planes = 1, width = w;
  }
  void Bind(const FieldView& f, int32_t y) {
    p8 = nullptr, p16 = nullptr;
    if (!f.Usable() || f.elementBytes > 2) return;
    planes = f.planes, width = f.Width();
    const int32_t yy = std::clamp(y, -f.border, f.ySize - f.border - 1);
    const int64_t at = ((int64_t(f.border) + yy) * f.xSize + f.border) * f.planes;
    if (f.elementBytes == 1) p8 = static_cast<const uint8_t*>(f.data) + at;
    else p16 = static_cast<const uint16_t*>(f.data) + at;
  }
  int32_t Get(int32_t x, int32_t c = 0) const {
    // An array left from another area size (the edge map is kept while Remove is 255) stays inside its storage.
    const int64_t i = int64_t(std::clamp(x, 0, std::max(width - 1, 0))) * planes + c;
    return p8 ? p8[i] : p16 ? p16[i] : 0;
  }
  // Get(x + i, c) for i in 0..n-1 into out.
  void Run(int32_t x, int32_t n, int32_t c, int32_t* out) const {
    if (!p8 && !p16) {
      std::fill(out, out + n, 0);
    } else if (x >= 0 && x + n <= width) {
      const int64_t at = int64_t(x) * planes + c;
      if (planes == 1) {
        if (p8) for (int32_t i = 0; i < n; ++i) out[i] = p8[at + i];
        else for (int32_t i = 0; i < n; ++i) out[i] = p16[at + i];
      } else if (p8) {
        for (int32_t i = 0; i < n; ++i) out[i] = p8[at + int64_t(i) * planes];
      } else {
        for (int32_t i = 0; i < n; ++i) out[i] = p16[at + int64_t(i) * planes];
      }
    } else {
      for (int32_t i = 0; i < n; ++i) out[i] = Get(x + i, c);
    }
  }
};

// A one-row curve read as Curve reads it, without a call per value.
struct CurveReader {
  const FieldView* f = nullptr;
  RowReader row;
  bool direct = false;
  explicit CurveReader(const FieldView* view) : f(view) {
    direct = f && f->Usable() && f->elementBytes <= 2;
    if (direct) row.Bind(*f, 0);
  }
  int32_t Get(int32_t index) const {
    if (direct) return row.Get(index);
    return f ? Curve(*f, index, index) : index;
  }
  // out[i] = Get(in[i]) over a run: a call a value cost as much as the sharpening's steps.
  void Map(const int32_t* in, int32_t n, int32_t* out) const {
    if (!direct || (!row.p8 && !row.p16)) {
      for (int32_t i = 0; i < n; ++i) out[i] = Get(in[i]);
      return;
    }
    const int32_t last = std::max(row.width - 1, 0);
    const int64_t step = row.planes;
    if (row.p16)
      for (int32_t i = 0; i < n; ++i) out[i] = row.p16[int64_t(std::clamp(in[i], 0, last)) * step];
    else
      for (int32_t i = 0; i < n; ++i) out[i] = row.p8[int64_t(std::clamp(in[i], 0, last)) * step];
  }
};

// The worker's rows dealt as the threads ask, in runs that shrink as the rows
// run out: threads the system serves unequally finish together (each row's
// result depends on its position alone).
std::atomic<int32_t> gWorkerRowsDealt{0};

struct RowDeal {
  int32_t end = 0, rows = 0, threads = 1;
  int32_t* y = nullptr;
  // The next row (rows from y0), false when none is left.
  bool Next(int32_t y0) {
    if (++*y - y0 < end) return true;
    int32_t at = gWorkerRowsDealt.load(std::memory_order_relaxed);
    for (;;) {
      if (at >= rows) return false;
      const int32_t size = std::min(rows - at, std::max(2, (rows - at) / (4 * threads)));
      if (gWorkerRowsDealt.compare_exchange_weak(at, at + size, std::memory_order_relaxed)) {
        end = at + size, *y = y0 + at;
        return true;
      }
    }
  }
};

// A thread's grain table, every entry unset; the caller frees it (delete[]).
int32_t* NewGrainTable() {
  int32_t* table = new int32_t[kKfGrainDraws];
  std::fill_n(table, kKfGrainDraws, kKfGrainUnset);
  return table;
}

// Split-view factor in halves of the amount for band 0..4.
int32_t Band(int32_t pos, int32_t origin, int32_t size) {
  int32_t band = 0;
  for (int32_t k = 1; k <= 4; ++k)
    if (pos >= origin + size * k / 5) band = k;
  return band;
}

// The worker of thread t: the rows dealt to it from the arrays, or (source
// set) the source's rows with its rows of arrays 0 and 2.
int32_t Worker(int32_t t, KfWorkerRowSource* source) {
  const FilterContext& k = gContext;
  const int32_t* v = k.valueCache;
  const int32_t kind = KfKindOfMode(k.imageMode);
  if (kind < 0) return source ? 0 : 1;
  // Rows are dealt as the threads ask, and the others may take every row before
  // thread 0 asks (and a report of the progress it already showed reads no
  // key): thread 0 tests for a stop before any row, so a key pressed before the
  // pass is read however the rows fall.
  if (!source && t == 0 && TestAbort()) gAbortWorkers.store(1);
  const bool sixteen = k.imageMode > 9;
  KfAmounts a;
  KfAmountsFromControls(v, kind, sixteen, k.dialogShown != 0, &a);
  const int32_t glow = ColourOf(80);
  a.glowColour[0] = glow & 255, a.glowColour[1] = (glow >> 8) & 255, a.glowColour[2] = (glow >> 16) & 255;
  const int32_t protect[3] = {141, 144, 147};
  for (int32_t i = 0; i < 3; ++i) {
    const int32_t c = ColourOf(protect[i]);
    a.protectColour[i][0] = c & 255, a.protectColour[i][1] = (c >> 8) & 255, a.protectColour[i][2] = (c >> 16) & 255;
    a.protectTable[i] = ArrayFieldView(9 + i);
  }
  a.hueSat = HueSat;
  a.detailCurve = ArrayFieldView(14);
  a.hostMask = gUseHostMask != 0;

  const int32_t x0 = k.renderLeft, x1 = k.renderRight, y0 = k.renderTop, y1 = k.renderBottom;
  const int32_t W = x1 - x0, H = y1 - y0;
  const bool dialog = k.dialogShown != 0;
  const int32_t split = dialog ? v[25] : 0;
  const bool multiView = dialog && v[26] != 0;
  int32_t rx0 = x0, rx1 = x1, ry0 = y0, ry1 = y1;
  if (split == 2) rx0 = x0 + W / 2;
  if (split == 3) rx1 = x0 + W / 2;
  if (split == 4) ry0 = y0 + H / 2;
  if (split == 5) ry1 = y0 + H / 2;
  const int32_t np = KfPlanes(kind);
  const bool alpha = k.filterCase == 3 || k.filterCase == 4 || k.filterCase == 5 || k.planes == np + 1;
  const int32_t alphaPlane = kind == kKfGrey ? 1 : 3;
  const bool useCurve = !(v[6] < 1 && v[9] < 1 && v[7] == 0 && v[15] < -99 && v[30] == 0);
  const FieldView A0 = ArrayFieldView(0), A1 = ArrayFieldView(1), A2 = ArrayFieldView(2), A3 = ArrayFieldView(3),
                  A4 = ArrayFieldView(4), A6 = ArrayFieldView(6), A7 = ArrayFieldView(7), A8 = ArrayFieldView(8),
                  C13 = ArrayFieldView(13), C16 = ArrayFieldView(16);
  // The colour planes straight from the pass memory (both start at the render
  // area's origin; every position read and written lies inside the area);
  // anything else through the framework's accessors.
  const uint8_t* inBase = static_cast<const uint8_t*>(gInputWindow.base ? gInputWindow.base : gStuff ? gStuff->inData : nullptr);
  uint8_t* outBase = static_cast<uint8_t*>(gStuff ? gStuff->outData : nullptr);
  const int32_t bytes = sixteen ? 2 : 1;
  const bool direct = inBase && outBase && np <= k.sourcePlanes && np <= k.targetPlanes && k.sourceRowBytes > 0 &&
                      k.targetRowBytes > 0;
  auto in = [&](int32_t x, int32_t y, int32_t c) -> int32_t {
    if (direct && c < np) {
      const uint8_t* p = inBase + ptrdiff_t(y - y0) * k.sourceRowBytes + (ptrdiff_t(x - x0) * k.sourcePlanes + c) * bytes;
      if (!sixteen) return *p;
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    return sixteen ? GetInputPixel16(x, y, c) : GetInputPixel8(x, y, c);
  };
  auto put = [&](int32_t x, int32_t y, int32_t c, int32_t value) {
    if (direct && c < np) {
      uint8_t* p = outBase + ptrdiff_t(y - y0) * k.targetRowBytes + (ptrdiff_t(x - x0) * k.targetPlanes + c) * bytes;
      if (!sixteen) {
        *p = uint8_t(std::clamp(value, 0, 255));
      } else {
        const uint16_t v = uint16_t(std::clamp(value, 0, 32768));
        std::memcpy(p, &v, 2);
      }
      return;
    }
    if (sixteen) SetOutputPixel16(x, y, c, value);
    else SetOutputPixel8(x, y, c, value);
  };
  const int32_t n = std::max(gThreadCount, 1);
  // The row path runs over stretches of a row: no view remaps a pixel, no
  // split strip changes an amount and nothing is written outside the area
  // (black and white also greys the half a split view leaves).
  const bool halfView = rx0 != x0 || rx1 != x1 || ry0 != y0 || ry1 != y1;
  const bool runs = KfRunApplies(a) && !(a.edgeMask >= 1 && a.edgeMask <= 6) && !multiView && !(split >= 7 && split <= 13) &&
                    !(a.blackWhite && halfView);
  if (runs) {
    constexpr int32_t kRun = 256;
    enum : int32_t { kP = 0, kE = 3, kA0 = 4, kA1 = 5, kA3 = 6, kA7 = 9, kA8 = 10, kM = 11, kGrain = 12, kA4 = 13, kGv = 15,
                     kP1 = 16, kP2 = 19, kProtect = 22, kMask = 25, kPlanes = 26 };
    int32_t runIn[kPlanes][kRun];
    int32_t runOut[3][kRun];
    std::memset(runIn, 0, sizeof runIn);
    const bool colour = a.noiseActive || a.glow != 0;
    bool protect = false;
    KfRun run;
    KfColourIn colourIn;
    int32_t* p1[3];
    int32_t* p2[3];
    int32_t* weights[3];
    const int32_t* before[3];  // the colour protection measures
    for (int32_t c = 0; c < 3; ++c) {
      p1[c] = runIn[kP1 + c], p2[c] = runIn[kP2 + c], weights[c] = runIn[kProtect + c];
      colourIn.p[c] = runIn[kP + c];
      before[c] = colour ? p1[c] : runIn[kP + c];
      // After the colour steps the sharpening reads the glowing colour, and P1 where glow moved off it.
      run.p[c] = colour ? p2[c] : runIn[kP + c];
      run.p1[c] = a.glow != 0 ? p1[c] : nullptr;
      run.a3[c] = runIn[kA3 + c];
      if (KfProtectOn(a, c)) run.protect[c] = weights[c], protect = true;
    }
    colourIn.a4[0] = runIn[kA4], colourIn.a4[1] = runIn[kA4 + 1], colourIn.gv = runIn[kGv];
    run.e = runIn[kE], run.a0 = runIn[kA0], run.a1 = runIn[kA1];
    run.a7 = runIn[kA7], run.a8 = runIn[kA8], run.m = runIn[kM], run.grain = runIn[kGrain];
    run.mask = a.hostMask ? runIn[kMask] : nullptr;
    const bool adaptive = a.method == 2, grain = a.grain != 0;
    // The thread's own table of the grain by draw, freed by hand after the loop:
    // with an object to destroy in this frame the loop measured slower.
    int32_t* const grainTable = KfGrainTabled(a) ? NewGrainTable() : nullptr;
    a.grainTable = grainTable;
    int32_t* const out[3] = {runOut[0], runOut[1], runOut[2]};
    const CurveReader edgeCurve(useCurve && C13.Usable() ? &C13 : nullptr), glowCurve(&C16);
    const bool plainEdge = a.glow == 0 && !edgeCurve.f;
    const KfRunReads reads = KfRunInputs(a);
    int32_t* const planesIn[3] = {runIn[kP], runIn[kP + 1], runIn[kP + 2]};
    int32_t* const planesOut[3] = {runOut[0], runOut[1], runOut[2]};
    int32_t edgeRow[kRun];
    // An 8-bit detail map has 256 values: their weights once, not a division a pixel.
    int32_t detailWeight[256];
    const bool detailTable = adaptive && !sixteen;
    if (detailTable)
      for (int32_t m = 0; m < 256; ++m) detailWeight[m] = KfDetailWeight(a, m);
    int32_t y = y0 - 1;
    RowDeal deal{0, y1 - y0, n, &y};
    auto next = [&] {
      if (source) return source->Next(&y);
      return deal.Next(y0);
    };
    while (next()) {
      // A source reports the progress of its own rows.
      // Runs are dealt in rising order: thread 0's rows rise, and each asks for the user's abort.
      if (!source && t == 0 && UpdateProgress(gThreadParam1 + (y - y0), gThreadParam2)) gAbortWorkers.store(1);
      if (gAbortWorkers.load(std::memory_order_relaxed)) break;
      if (y < ry0 || y >= ry1) continue;
      uint32_t state = NoiseRowState(kKeenforgeGrainSeed, y, 0);
      RowReader r0, r1, r2, r3, r4, r6, r7, r8;
      const int32_t ayRow = y - y0;
      const void* row0 = source ? source->Row0() : nullptr;
      const void* row2 = source ? source->Row2() : nullptr;
      if (row0) r0.Point(row0, bytes, W);
      else r0.Bind(A0, ayRow);
      if (row2) r2.Point(row2, bytes, W);
      else r2.Bind(A2, ayRow);
      r1.Bind(A1, ayRow), r3.Bind(A3, ayRow);
      if (adaptive) r6.Bind(A6, ayRow), r7.Bind(A7, ayRow), r8.Bind(A8, ayRow);
      if (a.noiseActive) r4.Bind(A4, ayRow);
      const bool chroma = a.noiseActive && r4.planes >= 2;
      const int32_t planes3 = std::min(np, r3.p8 || r3.p16 ? r3.planes : 1);
      for (int32_t xa = rx0; xa < rx1; xa += kRun) {
        const int32_t m = std::min(kRun, rx1 - xa), ax0 = xa - x0;
        // The edge map's row, then its curves.
        if (plainEdge) {
          r2.Run(ax0, m, 0, runIn[kE]);
        } else {
          r2.Run(ax0, m, 0, edgeRow);
          if (a.glow != 0) glowCurve.Map(edgeRow, m, runIn[kGv]);
          edgeCurve.Map(edgeRow, m, runIn[kE]);
        }
        if (direct) {
          const uint8_t* p = inBase + ptrdiff_t(y - y0) * k.sourceRowBytes + ptrdiff_t(ax0) * k.sourcePlanes * bytes;
          if (sixteen) kfplanes::SplitRow<uint16_t>(p, np, k.sourcePlanes, m, planesIn);
          else kfplanes::SplitRow<uint8_t>(p, np, k.sourcePlanes, m, planesIn);
        } else {
          for (int32_t c = 0; c < np; ++c)
            for (int32_t i = 0; i < m; ++i) runIn[kP + c][i] = in(xa + i, y, c);
        }
        // Only the arrays the run reads.
        if (reads.a0) r0.Run(ax0, m, 0, runIn[kA0]);
        if (reads.a1) r1.Run(ax0, m, 0, runIn[kA1]);
        if (reads.a3)
          for (int32_t c = 0; c < planes3; ++c) r3.Run(ax0, m, c, runIn[kA3 + c]);
        if (chroma) r4.Run(ax0, m, 0, runIn[kA4]), r4.Run(ax0, m, 1, runIn[kA4 + 1]);
        if (adaptive) {
          r7.Run(ax0, m, 0, runIn[kA7]), r8.Run(ax0, m, 0, runIn[kA8]), r6.Run(ax0, m, 0, runIn[kM]);
          for (int32_t i = 0; i < m; ++i) {
            const int32_t d = runIn[kM][i];
            runIn[kM][i] = detailTable && uint32_t(d) < 256 ? detailWeight[d] : KfDetailWeight(a, d);
          }
        }
        if (grain) KfGrainRun(a, &state, m, runIn[kGrain]);
        if (a.hostMask)
          for (int32_t i = 0; i < m; ++i) runIn[kMask][i] = GetMaskPixel(xa + i, y);
        if (colour) KfColourRun(a, colourIn, m, p1, p2);
        if (protect) KfProtectRun(a, before, m, weights);
        KfSharpenRun(a, run, m, out);
        if (direct) {
          uint8_t* p = outBase + ptrdiff_t(y - y0) * k.targetRowBytes + ptrdiff_t(ax0) * k.targetPlanes * bytes;
          if (sixteen) kfplanes::JoinRow<uint16_t>(planesOut, np, k.targetPlanes, m, 32768, p);
          else kfplanes::JoinRow<uint8_t>(planesOut, np, k.targetPlanes, m, 255, p);
        } else {
          for (int32_t c = 0; c < np; ++c)
            for (int32_t i = 0; i < m; ++i) put(xa + i, y, c, runOut[c][i]);
        }
      }
    }
    delete[] grainTable;
    return 1;
  }
  // The per-pixel path reads the arrays: a source is never given it (KeenforgeEffectRowsApply).
  if (source) return 0;
  int32_t y = y0 - 1;
  RowDeal deal{0, y1 - y0, n, &y};
  while (deal.Next(y0)) {
    if (t == 0 && UpdateProgress(gThreadParam1 + (y - y0), gThreadParam2)) gAbortWorkers.store(1);
    // Every thread stops at the abort: nothing is written after it.
    if (gAbortWorkers.load(std::memory_order_relaxed)) break;
    uint32_t state = NoiseRowState(kKeenforgeGrainSeed, y, 0);
    int32_t ys = y, rowHalves = 2;
    if (split >= 11 && split <= 13) {
      rowHalves = Band(y, y0, H);
      if (multiView && H / 5 > 0) ys = y0 + (y - y0) % (H / 5) + 2 * (H / 5);
    } else if (multiView && split == 4 && H / 2 > 0) {
      ys = y0 + (y - y0) % (H / 2) + H / 2;
    } else if (multiView && split == 5 && H / 2 > 0) {
      ys = y0 + (y - y0) % (H / 2);
    }
    const bool rowIn = y >= ry0 && y < ry1;
    RowReader r0, r1, r2, r3, r4, r6, r7, r8;
    const int32_t ayRow = ys - y0;
    r0.Bind(A0, ayRow), r1.Bind(A1, ayRow), r2.Bind(A2, ayRow), r3.Bind(A3, ayRow), r4.Bind(A4, ayRow);
    r6.Bind(A6, ayRow), r7.Bind(A7, ayRow), r8.Bind(A8, ayRow);
    for (int32_t x = x0; x < x1; ++x) {
      int32_t xs = x, colHalves = 2;
      if (split >= 7 && split <= 9) {
        colHalves = Band(x, x0, W);
        if (multiView && W / 5 > 0) xs = x0 + (x - x0) % (W / 5) + 2 * (W / 5);
      } else if (multiView && split == 2 && W / 2 > 0) {
        xs = x0 + (x - x0) % (W / 2) + W / 2;
      } else if (multiView && split == 3 && W / 2 > 0) {
        xs = x0 + (x - x0) % (W / 2);
      }
      const bool processed = rowIn && x >= rx0 && x < rx1;
      const bool bwCopy = a.blackWhite && (kind == kKfRgb || kind == kKfCmyk);
      if (!processed) {
        if (bwCopy) {
          const int32_t g = (212 * in(xs, ys, 0) + 715 * in(xs, ys, 1) + 72 * in(xs, ys, 2)) / 1000;
          for (int32_t c = 0; c < 3; ++c) put(x, y, c, g);
          if (alpha && (xs != x || ys != y)) put(x, y, alphaPlane, in(xs, ys, alphaPlane));
        } else if (multiView) {
          // Every plane of the remapped pixel, whatever the image kind.
          for (int32_t c = 0; c < np; ++c) put(x, y, c, in(xs, ys, c));
          if (alpha) put(x, y, alphaPlane, in(xs, ys, alphaPlane));
        }
        continue;
      }
      KfPixelIn p;
      const int32_t ax = xs - x0;
      int32_t e = r2.Get(ax);
      if (a.glow != 0) p.gv = Curve(C16, e, e);
      if (useCurve) e = Curve(C13, e, e);
      p.e = e;
      const int32_t halves = split <= 9 ? colHalves : rowHalves;
      p.eHalves = split == 7 || split == 8 || split == 11 || split == 12 ? halves : 2;
      p.sHalves = split == 7 || split == 9 || split == 11 || split == 13 ? halves : 2;
      int32_t out[4];
      if (a.edgeMask >= 1 && a.edgeMask <= 6) {
        if (kind == kKfGrey) p.rgb[0] = p.rgb[1] = p.rgb[2] = in(xs, ys, 0);
        else for (int32_t c = 0; c < 3; ++c) p.rgb[c] = in(xs, ys, c);
        KfEdgeMaskPixel(a, p, out);
      } else {
        for (int32_t c = 0; c < np; ++c) p.p0[c] = in(xs, ys, c);
        p.a0 = r0.Get(ax);
        p.a1 = r1.Get(ax);
        for (int32_t c = 0; c < np && c < r3.planes; ++c) p.a3[c] = r3.Get(ax, c);
        if (r4.planes >= 2) p.a4[0] = r4.Get(ax, 0), p.a4[1] = r4.Get(ax, 1);
        p.a6 = r6.Get(ax), p.a7 = r7.Get(ax), p.a8 = r8.Get(ax);
        p.mask = a.hostMask ? GetMaskPixel(x, y) : 255;
        KfSharpenPixel(a, p, &state, out);
      }
      for (int32_t c = 0; c < np; ++c) put(x, y, c, out[c]);
    }
  }
  return 1;
}

}  // namespace

int32_t KeenforgeEffectWorker(int32_t t) { return Worker(t, nullptr); }

void KeenforgeEffectWorkerStart() { gWorkerRowsDealt.store(0, std::memory_order_relaxed); }

bool KeenforgeEffectRows(int32_t t, KfWorkerRowSource& source) { return Worker(t, &source) != 0; }

bool KeenforgeEffectRowsApply() {
  const FilterContext& k = gContext;
  const int32_t kind = KfKindOfMode(k.imageMode);
  if (kind < 0 || k.dialogShown) return false;
  KfAmounts a;
  KfAmountsFromControls(k.valueCache, kind, k.imageMode > 9, false, &a);
  return KfRunApplies(a) && !(a.edgeMask >= 1 && a.edgeMask <= 6);
}
