// What the worker's stage files share: the run's facts every thread computes
// alike, the barrier and row helpers, and the numbered arrays as planes.
#pragma once

#include "products/lumacraft/engine/LumacraftEngine.h"

#include "framework/Blurs.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lcw {

enum Slots : int32_t {
  kMask = 0, kMask2 = 1, kLocal1 = 2, kLocal2 = 3, kSplitCopy = 4, kCurve1 = 7, kTable = 8, kCurve2 = 9,
  kSpots = 11, kColours = 12, kKey = 19, kKeySpots = 20, kKeyColours = 21
};

struct Run {
  int32_t t = 0, n = 1;    // thread index and count
  int32_t step = 0;        // this thread's barrier step counter
  int32_t mode = 0;
  lc::Scale sc;
  int32_t e = 1;           // element bytes of the image scale
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, w = 0, h = 0, z = 1;
  bool dialog = false;
  const int32_t* v = nullptr;  // control values
  bool tone1 = false, tone2 = false, colour1 = false, colour2 = false, sat1 = false, sat2 = false;
  bool blend = false, localContrast = false;
  // Which planes this render builds.
  bool buildLight = false, buildSpots = false, buildColours = false, build2 = false, build3 = false;
  bool maskView = false;   // the run ends with a mask view, not the main pass
  int32_t progressDone = 0, progressTotal = 1;
  // The light mask's last look-up (what each stored value becomes), left to
  // the main pass to apply to each row before it reads it; null when done.
  // Its entries are the thread's kept table (TailTableOf) or maskTailOwn.
  const uint16_t* maskTail = nullptr;
  std::vector<uint16_t> maskTailOwn;
  // The tail maps every value to itself (a stretch over the whole range):
  // the main pass copies the rows without looking them up.
  bool maskTailIdentity = false;
  // With the tail, the mask's blurred values in the blur's column tiles: the
  // main pass takes each row from there (the mask holds its row-pass values).
  IirColumnTiles maskTiles;
  const void* maskTileData = nullptr;
  // The main pass's plain copy was made with the light mask's first loop.
  bool sourceCopied = false;
  lc::RgbSource src;  // the source at the render area's origin
};

// Passes the barrier with the next step; false once the run is stopping.
// `what` names the work that ends there in the thread timing of a benchmark.
bool Sync(Run& r, const char* what = nullptr);
bool Stopping();
// The deal of the shares of the pass that starts at this thread's step (every
// thread is at the same one between two barriers); -1 on one thread or once
// the run has passed more barriers than there are deals.
inline int32_t DealOf(const Run& r) { return r.n > 1 && r.step < kShareDeals ? r.step : -1; }
// Rows 0 .. rows - 1, dealt to the threads in chunks as they ask (rows of
// unequal cost and threads the system serves unequally even out; each row's
// bytes never depend on the thread), with the progress and stop test of thread
// 0 before each row; false when the run stops. The progress advances by
// `advance` (-1: by rows).
template <typename F>
bool ForRows(Run& r, int32_t rows, F&& fn, int32_t advance = -1);
// Plane 0 of a numbered array (unusable when empty).
lc::Plane PlaneOf(int32_t slot);
// A numbered array over the render area with e bytes per element, allocated by thread 0 alone.
void AllocPlane(const Run& r, int32_t slot, int32_t bytes, int32_t planes = 1);
// This thread's rows of a plane (t, t + n, ...) set to one value; every
// thread fills its own, a barrier after.
void FillPlaneRows(const Run& r, const lc::Plane& p, int32_t value);
int32_t SpotCount();
int32_t SpotValue(int32_t spot, int32_t column);
int32_t ColourValue(int32_t colour, int32_t value);

// What thread 0 sets up with the run's decisions, before the barrier that
// ends them: the mask stages' planes and tables, the tone curves' arrays, and
// (unless a mask view ends the run) the composition's arrays and tables.
void PreparePlanes(const Run& r);
void PrepareCompose(const Run& r);
// A final render whose main pass only copies the source (the sets change
// nothing) and whose source the copy leaves alone: the copy may go with a
// stage that reads each source row anyway, row by row (CopySourceRow), while
// the row is in the cache. After the set-up's barrier; every thread answers alike.
bool SourceCopyEarly(const Run& r);
void CopySourceRow(const Run& r, int32_t yy);
// Row y of the mask from the blur's column tiles, through the table when given.
void MaskRowFromTiles(const IirColumnTiles& t, const void* tiles, int32_t y, const uint16_t* table,
                      const lc::Plane& m);
// Stages.
void LightMaskStage(Run& r);
void SpotStage(Run& r);
void ColourStage(Run& r);
void MaskViewPass(Run& r);
void Compose(Run& r);

bool ReportRow(Run& r, int32_t row);

template <typename F>
bool ForRows(Run& r, int32_t rows, F&& fn, int32_t advance) {
  // One call of fn, so that it is inlined into the loop as a single pass's body.
  const int32_t deal = DealOf(r);
  const int32_t chunk = deal < 0 ? 1 : ShareChunk(rows, r.n);
  int32_t y = deal < 0 ? r.t : TakeShare(deal, rows, chunk);
  int32_t end = y + chunk;
  while (y < rows) {
    if (!ReportRow(r, y)) return false;
    fn(y);
    if (++y < end) continue;
    // The next piece: this thread's next row by stride, or the next chunk dealt.
    y = deal < 0 ? y + r.n - 1 : TakeShare(deal, rows, chunk);
    end = y + chunk;
  }
  r.progressDone += advance < 0 ? rows : advance;
  return !Stopping();
}

// Curves of `entries` entries each, made on every thread in pieces (dealt as
// the threads ask, or by stride): piece(k, first, count, out) makes entries
// first .. first + count - 1 of curve k, which go into planes[k] (none when
// that plane is unusable). A barrier after, as for any pass. Beside a pass
// that took the step's deal, `dealt` false makes them by stride.
template <typename F>
void CurvePieces(Run& r, const lc::Plane* planes, int32_t curves, int32_t entries, F&& piece, bool dealt = true) {
  constexpr int32_t kPiece = 1024;
  const int32_t per = (entries + kPiece - 1) / kPiece, items = per * curves;
  const int32_t deal = dealt ? DealOf(r) : -1;
  std::vector<int32_t> out(size_t(kPiece), 0);
  for (int32_t q = deal < 0 ? r.t : TakeShare(deal, items, 1); q < items;
       q = deal < 0 ? q + r.n : TakeShare(deal, items, 1)) {
    const int32_t k = q / per, first = (q % per) * kPiece, count = std::min(kPiece, entries - first);
    const lc::Plane& p = planes[k];
    if (!p.Usable()) continue;
    piece(k, first, count, out.data());
    for (int32_t i = 0; i < count && first + i < p.width; ++i) p.Set(first + i, 0, out[size_t(i)]);
  }
}

}  // namespace lcw
