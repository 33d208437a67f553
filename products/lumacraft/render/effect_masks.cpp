// The worker's mask stages: the light mask of the Shadows/Highlights modes,
// the light-spot map, the colour masks, and the mask views.
#include "products/lumacraft/render/LcWorker.h"
#include "products/lumacraft/render/LumacraftEffect.h"

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace lcw {

namespace {

// Per-thread minimum and maximum of a stretch, combined into one range for the
// whole area after a barrier, so that the stretch does not depend on how the
// rows are dealt out.
std::vector<int32_t> gRangeLo, gRangeHi;

bool SharedRange(Run& r, const lc::Plane& m, int32_t* lo, int32_t* hi) {
  int32_t a = r.sc.W, b = 0;
  // Rows dealt as the threads ask: the range is the same whoever reads a row.
  if (m.Usable())
    ForRows(r, m.height, [&](int32_t y) {
      int32_t ra, rb;
      lc::MaskRange(m, r.sc, lc::Rows{y, m.height}, &ra, &rb);
      a = std::min(a, ra), b = std::max(b, rb);
    }, 0);
  gRangeLo[size_t(r.t)] = a, gRangeHi[size_t(r.t)] = b;
  if (!Sync(r, "mask range")) return false;
  *lo = *std::min_element(gRangeLo.begin(), gRangeLo.end());
  *hi = *std::max_element(gRangeHi.begin(), gRangeHi.end());
  return true;
}

// The range as the blur's column pass saw the values it wrote (every value of
// the plane): this thread's part before the barrier that ends the blur, the
// whole after it. Every thread's blur tells alike whether it made one.
void PublishRange(const Run& r, const LumacraftBlurRange& b) {
  if (b.made) gRangeLo[size_t(r.t)] = std::min(r.sc.W, b.lo), gRangeHi[size_t(r.t)] = std::max(0, b.hi);
}
void CombinedRange(int32_t* lo, int32_t* hi) {
  *lo = *std::min_element(gRangeLo.begin(), gRangeLo.end());
  *hi = *std::max_element(gRangeHi.begin(), gRangeHi.end());
}

lc::Rows Row(int32_t y, const lc::Plane& p) { return lc::Rows{y, std::max(p.height, 1)}; }

void Blur(Run& r, int32_t slot, int32_t radius10, LumacraftBlurRange* range = nullptr) {
  LumacraftBlurArray(r.t, r.n, r.step, slot, radius10, r.n > 1 ? 1 : 0, 0, range);
}

// The rows a group of the fused pass below blurs side by side in 16 bits: a
// group's mask rows and the blur's scratch for them stay in a processor's own
// cache beside the source rows the loop streams (48 rows of 16-bit mask and
// scratch are over 1 MB), in two whole chunks of the blur's vectors. 8-bit
// groups keep the blur's own 48 (24 was no faster on 8 threads), asked for by
// number so that the last groups can go as halves.
constexpr int32_t kMaskBlurLanes16 = 24, kMaskBlurLanes8 = 48;

// Each thread's scratch of the mask stage, kept between renders as the tiles
// are; sized by thread 0 with the run's decisions (PreparePlanes), renders
// run one at a time. The fused pass's row groups (which also make its mask
// rows): made afresh, a render on 8 threads took over a thousand fresh pages
// of the system, each zeroed while every thread faulted in its own at the
// pass's start. The table of the mask's last look-up (TailTableOf) and the
// Shift curve's copy: at 16 bits 128 KB each, and made afresh every thread's
// blocks were mapped and then returned to the system at the render's end (on
// 15 threads up to 0.8 ms of a 4 ms render).
struct KeptGroups {
  std::unique_ptr<IirRowGroups> groups;
  IirBlurParamsRecord blur{};
  const void* data = nullptr;
  int32_t xs = 0, ys = 0, planes = 0, bytes = 0, lanes = 0;
};
struct ThreadScratch {
  KeptGroups whole, half;
  std::vector<uint16_t> tail;
  std::vector<int32_t> shiftCurve;
};
std::vector<ThreadScratch> gScratch;
ThreadScratch* ScratchOf(const Run& r) { return size_t(r.t) < gScratch.size() ? &gScratch[size_t(r.t)] : nullptr; }

// The thread's row groups for this blur, made again when anything they were made for differs.
IirRowGroups& GroupsOf(KeptGroups& s, const IirBlurParamsRecord& blur, int32_t lanes) {
  const int32_t slot = blur.slot;
  const bool same = s.groups && s.blur.slot == slot && s.blur.radius10 == blur.radius10 && s.blur.mode == blur.mode &&
                    s.blur.threadCount == blur.threadCount && s.data == gArrayData[slot] &&
                    s.xs == gArrayXSize[slot] && s.ys == gArrayYSize[slot] && s.planes == gArrayPlanes[slot] &&
                    s.bytes == gArrayElementBytes[slot] && s.lanes == lanes;
  if (!same) {
    s.groups = std::make_unique<IirRowGroups>(blur, lanes);
    s.blur = blur, s.data = gArrayData[slot], s.xs = gArrayXSize[slot], s.ys = gArrayYSize[slot];
    s.planes = gArrayPlanes[slot], s.bytes = gArrayElementBytes[slot], s.lanes = lanes;
  }
  return *s.groups;
}

// A row of the fused pass below made into the blur's own rows (stride 0):
// its progress, its mask values and its plain copy of the source.
struct MaskRowMaker {
  Run* r;
  const lc::LightMaskParams* p;
  const lc::Plane* m;
  bool copy;
};
bool MakeMaskRow(void* context, int32_t y, void* to) {
  const MaskRowMaker& k = *static_cast<const MaskRowMaker*>(context);
  if (!ReportRow(*k.r, y)) return false;
  lc::Plane row = *k.m;
  row.data = to, row.stride = 0;
  lc::LightMaskRows(*k.p, k.r->sc, k.r->src, row, Row(y, *k.m));
  if (k.copy) CopySourceRow(*k.r, y);
  return true;
}

// The light mask's first loop and the blur's row pass as one pass: each group
// of the blur's rows is made and blurred at once, while it is in the cache
// (the plane is written and read once less; a row's bytes are those of the
// two passes apart). Answers 0 when the blur cannot take the plane's rows
// this way (the caller runs the passes apart; every thread answers alike),
// -1 when the run stops, 1 when the rows are done (the barrier still to pass,
// then the columns). With tiles that fit, the blurred rows go there
// (IirRowGroups::BlurToTiles) and *inTiles is set (every thread alike).
int32_t MaskAndBlurRows(Run& r, const lc::LightMaskParams& p, const lc::Plane& m, const IirBlurParamsRecord& blur,
                        bool dealt, bool copy, const IirColumnTiles& tiles, void* tileData, bool* inTiles) {
  const int32_t slot = blur.slot;
  if (!m.Usable() || slot < 0 || slot >= kArraySlotCount || !gArrayData[slot] || gArrayBorder[slot] != 0 ||
      gArrayPlanes[slot] != 1 || gArrayXSize[slot] != m.width || gArrayYSize[slot] != m.height || m.height != r.h)
    return 0;
  const int32_t lanes = m.bytes == 2 ? kMaskBlurLanes16 : kMaskBlurLanes8;
  std::unique_ptr<IirRowGroups> own, ownHalf;
  // 16-bit masks on several threads only: their renders on one thread
  // measured slower with kept scratch, on 8 threads faster (with the halves).
  const bool keep = m.bytes == 1 || r.n > 1;
  ThreadScratch* const kept = keep ? ScratchOf(r) : nullptr;
  if (!kept) own = std::make_unique<IirRowGroups>(blur, lanes);
  IirRowGroups& groups = kept ? GroupsOf(kept->whole, blur, lanes) : *own;
  const int32_t per = groups.Rows(), count = groups.Groups();
  if (per <= 0) return 0;
  *inTiles = tileData && groups.Fits(tiles);
  // Groups from this step's deal as the threads ask, or by stride. Dealt, the
  // last groups go as halves (a row's bytes never depend on its group): the
  // threads then reach the barrier closer together.
  const int32_t deal = dealt ? r.step : -1;
  const int32_t halves = deal >= 0 && per % 2 == 0 ? std::min(r.n, count / 2) : 0;
  if (halves > 0 && !kept) ownHalf = std::make_unique<IirRowGroups>(blur, lanes / 2);
  IirRowGroups* const half = halves <= 0 ? nullptr : kept ? &GroupsOf(kept->half, blur, lanes / 2) : ownHalf.get();
  const bool split = half && half->Rows() * 2 == per && (!*inTiles || half->Fits(tiles));
  const int32_t whole = split ? count - halves : count, items = split ? whole + 2 * halves : count;
  // With tiles, the blur makes a group's mask rows in its own rows, a few
  // at a time just before it takes them (MakeMaskRow), and the plane is not
  // written.
  MaskRowMaker maker{&r, &p, &m, copy};
  if (r.t == 0) IirBlurParams = blur;
  for (int32_t i = deal < 0 ? r.t : TakeShare(deal, items, 1); i < items;
       i = deal < 0 ? i + r.n : TakeShare(deal, items, 1)) {
    IirRowGroups& by = i < whole ? groups : *half;
    const int32_t g = i < whole ? i : 2 * whole + (i - whole), rows = by.Rows();
    const int32_t first = int32_t(std::min<int64_t>(r.h, int64_t(g) * rows));
    const int32_t end = int32_t(std::min<int64_t>(r.h, (int64_t(g) + 1) * rows));
    if (first >= end) continue;
    if (*inTiles) {
      if (!by.BlurToTiles(g, tiles, tileData, MakeMaskRow, &maker)) return -1;
      continue;
    }
    for (int32_t y = first; y < end; ++y) {
      if (!ReportRow(r, y)) return -1;
      lc::LightMaskRows(p, r.sc, r.src, m, Row(y, m));
      if (copy) CopySourceRow(r, y);
    }
    by.Blur(g);
  }
  r.progressDone += r.h;
  return Stopping() ? -1 : 1;
}

int32_t MaskRadius(const Run& r, int32_t radius10) { return (2 * radius10 + r.z) / (2 * r.z); }

// A final render whose main pass reads this mask next, row by row, with no
// other stage between: the mask's last look-up goes with that pass (the
// plane is read and written once less, one barrier fewer; its bytes stay).
// Nothing reads a final render's mask after the render (no key describes it),
// but the bytes are kept the same anyway.
bool MainPassReadsMaskNext(const Run& r, const lc::Plane& m) {
  return !r.dialog && !r.maskView && !r.localContrast && (r.mode == 1 || r.mode == 5) && r.blend &&
         !r.buildSpots && !r.buildColours && m.Usable() && m.width == r.w && m.height == r.h &&
         (m.bytes == 1 || m.bytes == 2);
}
bool TailToMainPass(const Run& r, const lc::Plane& m, const std::vector<uint16_t>& table) {
  return MainPassReadsMaskNext(r, m) && table.size() == (m.bytes == 1 ? 256u : 65536u);
}
// The table stays where it is (the thread's kept one, or the run's own) until the main pass is done.
void LeaveTail(Run& r, const std::vector<uint16_t>& table) {
  // Differences gathered without an early exit, so that the loop vectorises.
  uint32_t differs = 0;
  for (size_t v = 0; v < table.size(); ++v) differs |= uint32_t(table[v] ^ uint16_t(v));
  r.maskTailIdentity = differs == 0;
  r.maskTail = table.data();
}

// The thread's table of the mask's last look-up (ThreadScratch); without a
// kept one (a thread beyond the sizes), the run's own.
std::vector<uint16_t>& TailTableOf(Run& r, int32_t bytes) {
  ThreadScratch* const kept = ScratchOf(r);
  std::vector<uint16_t>& t = kept ? kept->tail : r.maskTailOwn;
  t.resize(bytes == 1 ? 256 : 65536);
  return t;
}

// The deal's share count for the mask's tiled blur: of 4 to 8 per thread, the
// one whose blocks leave the least of their tile rows unused (a block
// narrower than a whole vector of lanes is blurred and moved as one), the
// most shares among equals; at least four blocks per thread, so that the
// last ones taken stay small, and 8 per thread unless the tiles shrink by a
// sixteenth (a few per cent measured no faster). On 15 threads the 8 per
// thread made 6000 16-bit columns 240 blocks of 25 in tile rows of 32. A
// column's bytes never depend on its block.
int32_t TiledShares(int32_t slot, int32_t n) {
  int32_t best = 8 * n;
  int64_t least = INT64_MAX, eight = 0;
  for (int32_t s = 8 * n; s >= 4 * n; --s) {
    const IirColumnTiles t = IirColumnTilesOf(IirBlurParamsRecord{slot, 0, 0, s});
    if (t.blocks <= 0) return 8 * n;
    const int64_t elements = int64_t(t.blocks) * t.row;
    if (s == 8 * n) eight = elements;
    if (s < 8 * n && t.blocks < 4 * n) continue;
    if (elements < least) least = elements, best = s;
  }
  return least * 16 <= eight * 15 ? best : 8 * n;
}

// The light mask's column tiles (BlurIIRColumnsToTiles) for a render whose
// stretch goes with the main pass: kept between renders, so that the next
// render's tiles are warm (grown by thread 0 with the run's decisions).
// The same for a B/W or Light Mask mask written per pixel whose stretch and
// shift go with the main pass (no anti-halo after them). 8-bit masks too: the
// Light Mask's 8-bit renders on 4 and 8 threads were faster with them.
// Not zeroed when grown: every value the column pass reads is written by the
// row groups (or the column copy) first, and a fresh buffer's pages are then
// first touched by the threads at once, not by thread 0 alone before them.
std::unique_ptr<uint16_t[]> gMaskTiles;
int64_t gMaskTileCount = 0;
bool TilesForMask(const Run& r, const lc::Plane& m) {
  const int32_t method = r.v[19];
  lc::LightMaskParams p;
  p.method = method, p.threshold = r.v[6];
  const bool perPixel = method == 0 || (method >= 2 && lc::LightMaskStart(p) == lc::MaskStart::kPixels &&
                                        !(method >= 3 && r.v[12] > 0));
  return r.buildLight && perPixel && r.v[2] != 0 && r.v[1] != 0 && MainPassReadsMaskNext(r, m);
}
void* MaskTiles(const Run& r, const lc::Plane& m, const IirColumnTiles& t) {
  return t.blocks > 0 && TilesForMask(r, m) && gMaskTileCount * 2 >= t.Elements() * m.bytes ? gMaskTiles.get()
                                                                                             : nullptr;
}

}  // namespace

void MaskRowFromTiles(const IirColumnTiles& t, const void* tiles, int32_t y, const uint16_t* table,
                      const lc::Plane& m) {
  if (m.bytes == 1)
    IirTileRow(t, static_cast<const uint8_t*>(tiles), y, table, static_cast<uint8_t*>(m.data) + int64_t(y) * m.stride);
  else if (m.bytes == 2)
    IirTileRow(t, static_cast<const uint16_t*>(tiles), y, table,
               static_cast<uint16_t*>(m.data) + int64_t(y) * m.stride);
}

void PreparePlanes(const Run& r) {
  const int32_t* v = r.v;
  bool shiftCurve = false;
  if (r.buildLight) {
    AllocPlane(r, r.mode == 6 ? kMask2 : kMask, r.e);
    // The blur's column blocks are sized for a share per thread or for the deals' shares.
    const int32_t slot = r.mode == 6 ? kMask2 : kMask;
    const lc::Plane m = PlaneOf(slot);
    int64_t tileBytes = 0;
    for (const int32_t shares : {r.n, 8 * r.n, r.n > 1 ? TiledShares(slot, r.n) : 1})
      tileBytes = std::max(tileBytes, IirColumnTilesOf(IirBlurParamsRecord{slot, 0, 0, shares}).Elements() * m.bytes);
    if (TilesForMask(r, m) && gMaskTileCount * 2 < tileBytes) {
      gMaskTiles.reset();
      gMaskTileCount = (tileBytes + 1) / 2;
      // Without room the rows are blurred apart (MaskTiles answers none).
      if (uint64_t(gMaskTileCount) <= SIZE_MAX / sizeof(uint16_t))
        gMaskTiles.reset(new (std::nothrow) uint16_t[size_t(gMaskTileCount)]);
      if (!gMaskTiles) gMaskTileCount = 0;
    }
    gRangeLo.assign(size_t(r.n), 0), gRangeHi.assign(size_t(r.n), 0);
    if (gScratch.size() < size_t(r.n)) gScratch.resize(size_t(r.n));
    lc::LightMaskParams p;
    p.method = v[19], p.threshold = v[6];
    shiftCurve = p.method >= 2 && v[10] != 0 && lc::LightMaskStart(p) == lc::MaskStart::kPixels;
  }
  if (r.buildSpots) AllocPlane(r, kMask, 2 * r.e);
  if (r.buildColours) {
    int32_t used = 0;
    for (int32_t c = 0; c < 6; ++c) used += std::clamp(ColourValue(c, 0), 0, 255) > 0 ? 1 : 0;
    AllocPlane(r, kMask, r.e);
    if (used >= 2) AllocPlane(r, kMask2, r.e);
  }
  // The Shift curve and the first tone curve share an array of one shape.
  const int32_t entries = lc::CurveEntries(r.sc.sixteen);
  if (shiftCurve || r.tone1) AllocArray(kCurve1, entries, 1, 1, r.e);
  if (r.tone2) AllocArray(kCurve2, entries, 1, 1, r.e);
}

void LightMaskStage(Run& r) {
  const int32_t* v = r.v;
  const int32_t slot = r.mode == 6 ? kMask2 : kMask;
  lc::LightMaskParams p;
  p.method = v[19], p.threshold = v[6], p.range = v[9], p.range2 = v[11], p.shift = v[10], p.antiHalo = v[12];
  p.radius = v[1], p.stretch = v[2] != 0;
  if (r.mode != 1) {
    // The colour of the Color Filter hue at full saturation, on the framework's HSL scale.
    const int32_t full = GetDepthMode() == 16 ? 32640 : 255;
    for (int32_t c = 0; c < 3; ++c)
      p.weights[c] = HslToRgbComponentUncached(v[8] * full / 255, full, 128 * full / 255, c);
  }
  // The plane, the range's table and the Shift curve's array come with the
  // run's decisions (PreparePlanes).
  const lc::Plane m = PlaneOf(slot);
  const bool usable = m.Usable();
  const int32_t blurRadius = MaskRadius(r, p.radius);
  int32_t lo = 0, hi = 0;

  // The blur's rows go with the mask's first loop where they can (MaskAndBlurRows).
  bool blurDealt = false;
  IirBlurParamsRecord blur = LumacraftBlurParams(r.n, r.step, slot, blurRadius, 0, &blurDealt);
  // A mask made per pixel (Contrast, B/W, Light Mask) whose stretch goes with
  // the main pass keeps its blur in tiles: the fused rows write there, the
  // columns are blurred in place, and each row is taken from there (every
  // thread alike).
  const bool tiled = p.method != 1 && p.stretch && p.radius != 0 && blurRadius != 0;
  if (tiled && blurDealt && TilesForMask(r, m)) blur.threadCount = TiledShares(slot, r.n);
  const IirColumnTiles tiles = tiled ? IirColumnTilesOf(blur) : IirColumnTiles{};
  void* const tilesData = tiled ? MaskTiles(r, m, tiles) : nullptr;
  bool rowsInTiles = false;
  // The main pass's plain copy goes with the loop's reads of the source.
  auto firstLoop = [&](int32_t* fused) {
    const bool copy = SourceCopyEarly(r);
    r.sourceCopied = copy;
    *fused = p.radius != 0 && blurRadius != 0
                 ? MaskAndBlurRows(r, p, m, blur, blurDealt, copy, tiles, tilesData, &rowsInTiles)
                 : 0;
    if (*fused < 0) return false;
    return *fused > 0 || ForRows(r, r.h, [&](int32_t y) {
             if (usable) lc::LightMaskRows(p, r.sc, r.src, m, Row(y, m));
             if (copy) CopySourceRow(r, y);
           });
  };
  // The blur (its rows done with the first loop when fused) and its range.
  auto blurMask = [&](bool fused, LumacraftBlurRange* range) {
    if (fused) LumacraftBlurColumns(r.t, blur, blurDealt, r.step, range);
    else Blur(r, slot, blurRadius, range);
  };

  if (p.method == 0 || p.method == 1) {
    int32_t fused = 0;
    if (!firstLoop(&fused)) return;
    if (!Sync(r, fused ? "light mask and blur rows" : "light mask")) return;
    if (p.radius != 0) {
      LumacraftBlurRange blurred;
      // Rows blurred apart leave the tiles unused.
      void* const tileData = fused > 0 ? tilesData : nullptr;
      if (tileData) LumacraftBlurColumns(r.t, blur, blurDealt, r.step, &blurred, tileData, rowsInTiles);
      else blurMask(fused > 0, p.stretch ? &blurred : nullptr);
      PublishRange(r, blurred);
      if (!Sync(r, "light-mask blur columns")) return;
      if (p.stretch) {
        const int32_t threshold = p.method == 0 && r.sc.sixteen ? 1024 : 8;
        if (blurred.made) CombinedRange(&lo, &hi);
        else if (!SharedRange(r, m, &lo, &hi)) return;
        if (hi - lo > threshold && usable) {
          // The stretch of a value depends on that value alone: through a table.
          std::vector<uint16_t>& table = TailTableOf(r, m.bytes);
          lc::MaskTailTable(r.sc, true, lo, hi, nullptr, m.bytes, table.data());
          if (p.method == 0 && TailToMainPass(r, m, table)) {
            LeaveTail(r, table);
            if (tileData) r.maskTiles = tiles, r.maskTileData = tileData;
            r.progressDone += m.height;
            return;
          }
          if (!ForRows(r, m.height, [&](int32_t y) {
                if (tileData) MaskRowFromTiles(tiles, tileData, y, table.data(), m);
                else if (m.bytes <= 2) lc::MapMaskRows(m, table.data(), Row(y, m));
                else lc::StretchMaskRows(m, r.sc, lo, hi, Row(y, m));
              }, 0))
            return;
        } else if (tileData) {
          // Too narrow to stretch: the blurred values as they are.
          if (!ForRows(r, m.height, [&](int32_t y) { MaskRowFromTiles(tiles, tileData, y, nullptr, m); }, 0)) return;
        }
        if (!Sync(r, "mask stretch")) return;
      }
    }
    if (p.method == 1) {
      if (!ForRows(r, r.h, [&](int32_t y) { if (usable) lc::BrightnessFinalRows(p, r.sc, r.src, m, Row(y, m)); }))
        return;
      Sync(r, "brightness mask");
    }
    return;
  }

  const lc::MaskStart start = lc::LightMaskStart(p);
  const bool antiHalo = p.method >= 3 && p.antiHalo > 0;
  bool haloDone = false;
  if (start != lc::MaskStart::kPixels) {
    FillPlaneRows(r, m, start == lc::MaskStart::kFillWhite ? r.sc.W : 0);
    if (!Sync(r, "mask fill")) return;
  } else {
    const bool shift = p.shift != 0;
    int32_t fused = 0;
    if (!firstLoop(&fused)) return;
    // The Shift curve on the way, in pieces by thread (the rows took this
    // step's deal): the barrier below ends all; the curve is read after the range.
    const int32_t entries = lc::CurveEntries(r.sc.sixteen);
    if (shift) {
      const lc::Plane target = PlaneOf(kCurve1);
      CurvePieces(r, &target, 1, entries, [&](int32_t, int32_t first, int32_t count, int32_t* out) {
        lc::BuildShiftCurvePiece(p.shift, r.sc.sixteen, first, count, out);
      }, false);
    }
    if (!Sync(r, fused ? "light mask and blur rows" : "light mask")) return;
    LumacraftBlurRange blurred;
    // Rows blurred apart leave the tiles unused.
    void* const tileData = fused > 0 ? tilesData : nullptr;
    if (p.radius != 0) {
      if (tileData) LumacraftBlurColumns(r.t, blur, blurDealt, r.step, &blurred, tileData, rowsInTiles);
      else blurMask(fused > 0, p.stretch ? &blurred : nullptr);
      PublishRange(r, blurred);
      if (!Sync(r, "light-mask blur columns")) return;
    }
    if (p.stretch || shift) {
      bool due = false;
      if (p.stretch) {
        if (blurred.made) CombinedRange(&lo, &hi);
        else if (!SharedRange(r, m, &lo, &hi)) return;
        due = hi - lo > (r.sc.sixteen ? 2048 : 16);
      }
      if (shift || due) {
        std::vector<int32_t> own;
        ThreadScratch* const kept = ScratchOf(r);
        std::vector<int32_t>& curve = kept ? kept->shiftCurve : own;
        const lc::Plane c = PlaneOf(kCurve1);
        if (shift) {
          curve.assign(size_t(entries), 0);
          for (int32_t i = 0; i < entries && c.Usable() && i < c.width; ++i) curve[size_t(i)] = c.Get(i, 0);
        }
        // A mask value's stretch and shift depend on that value alone: one
        // table of what each stored value becomes, then a look-up per pixel.
        const bool tabled = usable && (m.bytes == 1 || m.bytes == 2);
        std::vector<uint16_t> none;
        std::vector<uint16_t>& tail = tabled ? TailTableOf(r, m.bytes) : none;
        if (tabled) lc::MaskTailTable(r.sc, due, lo, hi, shift ? curve.data() : nullptr, m.bytes, tail.data());
        if (!antiHalo && TailToMainPass(r, m, tail)) {
          LeaveTail(r, tail);
          if (tileData) r.maskTiles = tiles, r.maskTileData = tileData;
          r.progressDone += r.h;
          // The first tone curve takes the Shift curve's array: every thread
          // has read it before any writes there.
          if (shift && r.tone1) Sync(r, "mask shift curve read");
          return;
        }
        // The anti-halo reads only its own pixel of the mask: it follows on
        // each row while the row is still in the cache (one pass, one barrier).
        haloDone = antiHalo;
        if (!ForRows(r, r.h, [&](int32_t y) {
              if (!usable) return;
              if (tileData) MaskRowFromTiles(tiles, tileData, y, tail.empty() ? nullptr : tail.data(), m);
              else if (!tail.empty()) lc::MapMaskRows(m, tail.data(), Row(y, m));
              else lc::MaskTailRows(m, r.sc, due, lo, hi, shift ? curve.data() : nullptr, Row(y, m));
              if (haloDone) lc::AntiHaloRows(p, r.sc, r.src, m, Row(y, m));
            }, haloDone ? 2 * r.h : -1))
          return;
        if (!Sync(r, haloDone ? "mask stretch, shift and anti-halo" : "mask stretch and shift")) return;
        return;
      }
    }
    if (tileData) {
      // Too narrow to stretch and no shift: the blurred values as they are.
      if (!ForRows(r, m.height, [&](int32_t y) { MaskRowFromTiles(tiles, tileData, y, nullptr, m); }, 0)) return;
      if (!Sync(r, "mask from tiles")) return;
    }
  }
  if (antiHalo && !haloDone) {
    if (!ForRows(r, r.h, [&](int32_t y) { if (usable) lc::AntiHaloRows(p, r.sc, r.src, m, Row(y, m)); })) return;
    Sync(r, "anti-halo");
  }
}

void SpotStage(Run& r) {
  // The map's plane comes with the run's decisions (PreparePlanes).
  const lc::Plane map = PlaneOf(kMask);
  const lc::Plane reflection = r.mode == 6 ? PlaneOf(kMask2) : lc::Plane{};
  const int64_t fullMin = std::min(gContext.hostImageWidth, gContext.hostImageHeight);
  const int32_t spots = SpotCount();
  std::vector<lc::Spot> drawn;
  std::vector<bool> first;
  int32_t top = INT32_MAX, bottom = -1;
  for (int32_t i = 0; i < spots; ++i) {
    int32_t row[8];
    for (int32_t c = 0; c < 8; ++c) row[c] = SpotValue(i, c);
    const lc::Spot sp = lc::PrepareSpot(row, r.z, fullMin, r.mode == 6, r.x0, r.y0, r.x1, r.y1);
    if (sp.skip || sp.by0 > sp.by1) continue;
    drawn.push_back(sp), first.push_back(i == 0);
    top = std::min(top, sp.by0), bottom = std::max(bottom, sp.by1);
  }
  // A map value depends on the spots before it at that pixel alone: each row
  // is filled with white and takes every spot over it in the table's order, in
  // one pass (a spot reads and writes its own row of the map only).
  const int32_t W = r.sc.W;
  const int64_t fill = map.bytes == 1 ? std::min(W, 255) : map.bytes == 2 ? std::min(W, 65535) : W;
  const int32_t advance = int32_t(std::min<int64_t>(int64_t(r.h) * int64_t(drawn.size()), INT32_MAX));
  if (!ForRows(r, r.h, [&](int32_t yy) {
        if (!map.Usable() || yy >= map.height) return;
        const int64_t at = int64_t(yy) * map.stride;
        if (map.bytes == 1) std::fill_n(static_cast<uint8_t*>(map.data) + at, map.width, uint8_t(fill));
        else if (map.bytes == 2) std::fill_n(static_cast<uint16_t*>(map.data) + at, map.width, uint16_t(fill));
        else std::fill_n(static_cast<int32_t*>(map.data) + at, map.width, int32_t(fill));
        const int32_t y = r.y0 + yy;
        if (y < top || y > bottom) return;
        for (size_t k = 0; k < drawn.size(); ++k) {
          const lc::Spot& sp = drawn[k];
          if (y < sp.by0 || y > sp.by1) continue;
          lc::SpotRows(sp, r.sc, first[k], r.v[24], map, reflection, r.x0, r.y0, lc::Rows{y - sp.by0, sp.by1 - sp.by0 + 1});
        }
      }, advance))
    return;
  Sync(r, drawn.empty() ? "spot map fill" : "light spots");
}

void ColourStage(Run& r) {
  const bool invert = r.v[30] != 0;
  lc::ColourEntry e[6];
  int32_t used = 0;
  for (int32_t c = 0; c < 6; ++c) {
    // The table comes from presets and scripts: held to the controls' ranges.
    e[c].intensity = std::clamp(ColourValue(c, 0), 0, 255), e[c].radius = std::clamp(ColourValue(c, 1), 0, 1000);
    e[c].range = r.mode == 8 ? 0 : ColourValue(c, 2), e[c].impact = ColourValue(c, 3);
    used += e[c].intensity > 0 ? 1 : 0;
  }
  // The planes come with the run's decisions (PreparePlanes). The first
  // colour writes every pixel of plane 0: only without one is it filled.
  const lc::Plane a0 = PlaneOf(kMask), a1 = PlaneOf(kMask2);
  if (used == 0) {
    FillPlaneRows(r, a0, r.sc.W);
    Sync(r, "colour mask fill");
    return;
  }
  bool first = true;
  for (int32_t c = 0; c < 6; ++c) {
    if (e[c].intensity <= 0) continue;
    const bool toSecond = !first && e[c].radius >= 1;
    const lc::Plane& target = first || !toSecond ? a0 : a1;
    const bool merge = !first && !toSecond;
    if (!ForRows(r, r.h, [&](int32_t y) {
          if (target.Usable()) lc::ColourMaskRows(e[c], c, invert, r.sc, r.src, target, merge, Row(y, target));
        }))
      return;
    if (!Sync(r, "colour mask")) return;
    if (e[c].radius > 0) {
      Blur(r, first ? kMask : kMask2, e[c].radius);
      if (!Sync(r, "colour-mask blur columns")) return;
      if (!first) {
        if (a0.Usable() && a1.Usable() && a1.width == a0.width && a1.height == a0.height)
          for (int32_t y = r.t; y < a0.height; y += r.n) lc::MergeMaskRows(a0, a1, invert, Row(y, a0));
        if (!Sync(r, "colour-mask merge")) return;
      }
    }
    first = false;
  }
}

}  // namespace lcw
