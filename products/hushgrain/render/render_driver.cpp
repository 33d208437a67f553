// Hushgrain's entry points 4 and 5: the render area becomes working planes
// (luminance, Cb, Cr at 0..32768), the chroma and luminance passes run where
// their inputs changed, the sharpening planes and the Reveal Shadows curve are
// prepared, and the effect workers compose the output; in the dialog the split
// views, the comparison strips, the preview limit, the timing text and the
// overlays come on top.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/engine/HushgrainEngine.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Progress.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"
#include "framework/widgets/Navigator.h"
#include "products/keenforge/shared/threads/KeenforgeThreads.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kPlip = (uint32_t('p') << 24) | (uint32_t('l') << 16) | (uint32_t('i') << 8) | uint32_t('p');

// The dialog's results kept between previews: the filtered luminance (array 0),
// the filtered chroma (3, 4), the blurred luminance (5), the edge plane (6) and
// the strength map (7, which reads nothing the luminance key does not name).
// A result is reused while its key equals the key of what this render would
// compute: the render area, zoom and border and every control the result reads,
// for the luminance also the chroma the strength map reads. A key is cleared
// before its result is overwritten and written only once the result is whole,
// so an abort leaves no key for an unfinished result. Renders without the
// dialog clear them all. Two inputs of the passes are kept as well: the
// unfiltered luminance plane (24), which the luminance pass overwrites, and
// the strength map's terms beside its base threshold (23), so a threshold
// change neither reads the image again nor weighs its zones again.
enum CacheSlot { kCacheLum, kCacheChroma, kCacheBlurred, kCacheEdges, kCacheMap, kCacheMapTerms, kCacheLumSource,
                 kCacheSlots };
using CacheKey = std::vector<int32_t>;
CacheKey gKeys[kCacheSlots];
// Counts the luminance planes written: the sharpening planes' keys name the one they were made from.
int32_t gLumGeneration = 0;

const int32_t kZoneThresholds[11] = {35, 37, 39, 41, 50, 52, 54, 56, 58, 60, 62};

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
bool Exists(int32_t slot) { return GetArrayPointer(slot) != nullptr; }
bool Sized(int32_t slot, int32_t w, int32_t h) { return Exists(slot) && gArrayXSize[slot] == w && gArrayYSize[slot] == h; }
// A cached result is valid while its key is set and equals `key` (empty: never cached).
bool Kept(CacheSlot slot, const CacheKey& key) { return !key.empty() && gKeys[slot] == key; }
uint16_t* Plane(int32_t slot) { return static_cast<uint16_t*>(GetArrayPointer(slot)); }

// The five levels of a comparison strip: 1, half, itself, one and a half times, twice.
int32_t Level(int32_t value, int32_t strip) {
  switch (strip) {
    case 0: return 1;
    case 1: return value / 2;
    case 2: return value;
    case 3: return value * 3 / 2;
    default: return value * 2;
  }
}

int32_t ScaleRadius(int32_t r, int32_t n, int32_t least) {
  if (n < 2) return r;
  return std::max(least, (n + 2 * r) / (2 * n));
}

// Copies columns [from, from + cols) of every row of a padded plane into a plane `cols` wide.
void CopyColumns(int32_t source, int32_t target, int32_t from, int32_t cols) {
  const uint16_t* s = Plane(source);
  uint16_t* t = Plane(target);
  if (!s || !t) return;
  const int32_t sw = gArrayXSize[source], rows = std::min(gArrayYSize[source], gArrayYSize[target]);
  cols = std::min(cols, std::min(gArrayXSize[target], sw - from));
  for (int32_t y = 0; y < rows && cols > 0; ++y)
    std::memcpy(t + size_t(y) * gArrayXSize[target], s + size_t(y) * sw + from, size_t(cols) * 2);
}

int32_t EffectRoutine(int32_t index) { return HushgrainEffectWorker(index); }

// On the render's threads (the pool the render holds); without threads every
// worker runs here.
void RunEffectWorkers(int32_t threads) {
  gHushgrain.threadCount = threads;
  HushgrainDealEffectRows();
  if (threads <= 1 || !RunOnRenderThreads(EffectRoutine, threads))
    for (int32_t i = 0; i < threads; ++i) HushgrainEffectWorker(i);
}

// A step whose rows are independent, shared by the render's threads: each takes
// the next run of rows not yet taken, so a thread slowed by the machine's other
// work does less; a row's values never depend on who computes it.
struct RowJob {
  void (*run)(const void* body, int32_t y0, int32_t y1);
  const void* body;
  int32_t rows, chunk;
  std::atomic<int32_t> next{0};
};
RowJob gRowJob;

int32_t RowJobRoutine(int32_t) {
  RowJob& j = gRowJob;
  for (int32_t a = j.next.fetch_add(j.chunk); a < j.rows; a = j.next.fetch_add(j.chunk))
    j.run(j.body, a, std::min(a + j.chunk, j.rows));
  return 1;
}

template <class F>
void ForRows(int32_t rows, int32_t threads, const F& body) {
  if (rows <= 0) return;
  threads = std::clamp(threads, 1, rows);
  if (threads > 1) {
    gRowJob.run = [](const void* b, int32_t y0, int32_t y1) { (*static_cast<const F*>(b))(y0, y1); };
    gRowJob.body = &body;
    gRowJob.rows = rows;
    gRowJob.chunk = std::max(1, rows / (threads * 8));
    gRowJob.next.store(0);
    if (RunOnRenderThreads(RowJobRoutine, threads)) return;
  }
  body(0, rows);
}

bool gStageTiming = false;
HgStageTime gStages[kHgStageSlots];
int32_t gStageCount = 0;
double gStageWall = 0, gStageCpu = 0;

double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

double WallMs() { return ThreadTimingNow(); }

// Ends the step that began at the last mark (or the render's start) as `name`.
void Stage(const char* name) {
  if (!gStageTiming) return;
  const double wall = WallMs(), cpu = ProcessCpuMs();
  if (gStageCount < kHgStageSlots) gStages[gStageCount++] = {name, wall - gStageWall, cpu - gStageCpu};
  gStageWall = wall, gStageCpu = cpu;
}

}  // namespace

void HushgrainStageTiming(bool on) { gStageTiming = on; }

int32_t HushgrainStageTimes(const HgStageTime** times) {
  *times = gStages;
  return gStageCount;
}

int32_t HushgrainRender(FilterContext* c) {
  if (gStageTiming) {
    gStageCount = 0;
    gStageWall = WallMs(), gStageCpu = ProcessCpuMs();
  }
  HushgrainModuleState& m = gHushgrain;
  // 1. Facts of the pass.
  const bool grey = c->imageMode == 1 || c->imageMode == 10;
  const bool sixteen = c->imageMode > 9;
  const bool dialog = c->dialogShown != 0;
  const int32_t n = std::max(1, c->zoom);
  int32_t rl = V(2), rp = V(3), rc = V(14), rs = V(22);
  const bool dragging = m.dragging[0] || m.dragging[1] || m.dragging[2] || m.dragging[3];
  int32_t x0 = c->renderLeft, x1 = c->renderRight, y0 = c->renderTop, y1 = c->renderBottom;
  int32_t B = std::max(0, c->savedIntegers8to10[0]);
  const int32_t split = dialog ? V(kHgSplitView) : 0;
  const bool multi = dialog && V(kHgMulti) != 0;
  int32_t base = 0, total = 0;

  // 2. The first render of the module.
  if (!m.firstRenderDone) {
    m.firstRenderDone = 1;
    FireEvent(kHgHandTool + m.tool, EventChange, 0);
    HgRect& L = m.previewLimit;
    if (L.x0 != -1) {
      const int32_t lw = L.x1, lh = L.y1;
      const int32_t ax0 = x0 * n, ay0 = y0 * n, aw = (x1 - x0) * n, ah = (y1 - y0) * n;
      L.x0 = std::max(0, ax0 + (aw - lw) / 2), L.x1 = L.x0 + lw;
      L.y0 = std::max(0, ay0 + (ah - lh) / 2), L.y1 = L.y0 + lh;
    }
    if (V(kHgStartUp) == 4 && c->scriptedValuesPresent == 0 && dialog && GetHostProperty(kPlip, 0) == 0)
      HushgrainApplyStartupSettings(4, 0, 1);
  }
  // 3. Preview off: nothing is filtered.
  if (!V(kHgPreview)) {
    SetControlText(kHgTimingText, "");
    UpdateProgress(0, 0);
    return 1;
  }
  // 4. The processed region: the split half, then the preview limit.
  bool outside = false;
  if (dialog) {
    int32_t px0 = x0, px1 = x1, py0 = y0, py1 = y1;
    if (split == 2) px0 = x0 + (x1 - x0) / 2;
    if (split == 3) px1 = x0 + (x1 - x0) / 2;
    if (split == 4) py0 = y0 + (y1 - y0) / 2;
    if (split == 5) py1 = y0 + (y1 - y0) / 2;
    HgRect& L = m.previewLimit;
    if (L.x0 != -1) {
      const int32_t lx0 = L.x0 / n, lx1 = L.x1 / n, ly0 = L.y0 / n, ly1 = L.y1 / n;
      if (lx1 < px0 || ly1 < py0 || lx0 > px1 || ly0 > py1) {
        outside = true;
      } else {
        x0 = std::max(lx0, px0), x1 = std::min(lx1, px1), y0 = std::max(ly0, py0), y1 = std::min(ly1, py1);
        if (x1 <= x0 || y1 <= y0) {
          L = HgRect();
          return 1;
        }
      }
    } else if (split > 1) {
      x0 = px0, x1 = px1, y0 = py0, y1 = py1;
    }
  }
  // 5. Dragging or a limit outside the region: only the overlays.
  if (!dragging && !outside) {
    // 6, 7.
    if (dialog) StartTimer();
    // No more threads than the processors the process may run on: a thread
    // beyond them only waits for a turn, and the slowest share sets the time.
    const int32_t threads = V(kHgMultiCpuOff) == 1 ? 1 : std::clamp(GetUsableCpuCount(), 1, 16);
    // Every threaded step of the render on one set of threads: a thread start
    // costs milliseconds under Wine.
    RenderPoolScope pool(threads > 1);
    rl = ScaleRadius(rl, n, 1), rp = ScaleRadius(rp, n, 1), rs = ScaleRadius(rs, n, 1), rc = ScaleRadius(rc, n, 2);
    // A band of a run without the dialog also filters the rows beyond it that its
    // sharpening reads, and the strength map and chroma the rows the luminance
    // pass weighs there, so bands give the bytes of one pass; the planes' border
    // grows to hold those rows and each pass's reach.
    // The luminance pass of a band goes on with the running sums the band
    // above left (one row more of reach: the window refilled from its rows).
    int32_t lumUp = 0, lumDown = 0, mapUp = 0, mapDown = 0, bandTop = 0, nextBandTop = -1;
    const int32_t imageH = c->hostImageHeight;
    if (!dialog && imageH > 0 && (y0 > 0 || y1 < imageH)) {
      const int32_t sharpReach = HushgrainSharpReach(rs);
      B = std::max(B, HushgrainBandReach(rl, rp, rc, rs));
      lumUp = std::clamp(y0, 0, sharpReach), lumDown = std::clamp(imageH - y1, 0, sharpReach);
      mapUp = std::clamp(y0 - lumUp, 0, rl), mapDown = std::clamp(imageH - y1 - lumDown, 0, rl);
      bandTop = y0 - lumUp;
      if (y1 < imageH) nextBandTop = y1 - std::clamp(y1, 0, sharpReach);
    }
    // 8. Sizes; comparison strips need at least one column per strip.
    const int32_t w = x1 - x0, h = y1 - y0, pw = w + 2 * B, ph = h + 2 * B;
    const int32_t stripW = w / 5;
    const bool strips = dialog && split >= 7 && stripW > 0;
    m.px0 = x0, m.px1 = x1, m.py0 = y0, m.py1 = y1, m.border = B;
    m.stripX0 = x0, m.stripW = strips ? stripW : 0;
    // 9. What runs.
    int32_t zones[11];
    for (int32_t i = 0; i < 11; ++i) zones[i] = V(kZoneThresholds[i]);
    const bool lumOnly = dialog && V(kHgViewL), colOnly = dialog && V(kHgViewC);
    const bool lumOn = V(kHgLumOn) && V(0) > 0 && V(1) > 0 && !colOnly;
    bool anyTone = false, anyColour = false;
    for (int32_t i = 0; i < 4; ++i) anyTone |= zones[i] != 0;
    for (int32_t i = 4; i < 11; ++i) anyColour |= zones[i] != 0;
    const bool toneMap = (V(kHgViewT) || lumOn) && anyTone;
    const bool colourMap = ((!grey && V(kHgViewT)) || lumOn) && anyColour;
    const bool colOn = !grey && V(kHgColOn) && V(10) > 0 && (V(12) > 0 || V(13) > 0) && !lumOnly;
    const bool sharpOn = lumOn && V(kHgSharpOn) && V(21) != 0;
    const bool lumStrips = strips && (split == 8 || split == 9), chromaStrips = strips && (split == 11 || split == 12);
    // The keys of what this render computes; comparison strips are never kept.
    CacheKey chromaKey, lumKey, lumSourceKey, termsKey;
    // The colour map of a strength map reads the filtered chroma when the chroma pass is on.
    const bool mapReadsChroma = lumOn && (toneMap || colourMap) && colOn;
    if (dialog) {
      const CacheKey frame = {c->imageMode, c->hostImageWidth, c->hostImageHeight, x0, y0, x1, y1, n, B};
      const int32_t tcb = V(12), tcr = V(kHgSeparateThresholds) ? V(13) : V(12);
      if (!chromaStrips) {
        chromaKey = frame;
        chromaKey.insert(chromaKey.end(), {rc, tcb, tcr});
      }
      if (!lumStrips && !(mapReadsChroma && chromaStrips)) {
        lumKey = frame;
        lumKey.insert(lumKey.end(), {rl, rp, V(1), mapReadsChroma ? 1 : 0});
        lumKey.insert(lumKey.end(), zones, zones + 11);
        if (mapReadsChroma) lumKey.insert(lumKey.end(), chromaKey.begin() + int32_t(frame.size()), chromaKey.end());
      }
      lumSourceKey = frame;
      // The terms read no threshold nor radius; strips read them column by column of their own.
      if (!lumKey.empty() && !strips) {
        termsKey = frame;
        termsKey.push_back(mapReadsChroma ? 1 : 0);
        termsKey.insert(termsKey.end(), zones, zones + 11);
        if (mapReadsChroma) termsKey.insert(termsKey.end(), chromaKey.begin() + int32_t(frame.size()), chromaKey.end());
      }
    } else {
      for (CacheKey& key : gKeys) key.clear();
    }
    const bool lumRedo = !(Kept(kCacheLum, lumKey) && Sized(kHgLumPlane, pw, ph));
    const bool chromaRedo = !(Kept(kCacheChroma, chromaKey) && Sized(kHgCbFiltered, w, h) && Sized(kHgCrFiltered, w, h));
    m.grey = grey, m.lumOn = lumOn, m.colOn = colOn;
    const bool mapWanted = lumOn && (toneMap || colourMap);
    if (!lumOn) lumUp = lumDown = 0;
    if (!mapWanted) mapUp = mapDown = 0;
    const int32_t mapTop = y0 - lumUp - mapUp, mapBottom = y1 + lumDown + mapDown;
    const int32_t chromaUp = mapWanted ? lumUp + mapUp : 0;
    const int32_t chromaH = h + chromaUp + (mapWanted ? lumDown + mapDown : 0);
    // 10. Progress in rows.
    const int32_t lumRows = (2 * rl + 1) * (rl + 1) * h;
    const bool buildPlanes = (lumOn && lumRedo) || (colOn && chromaRedo);
    total = (buildPlanes ? h : 0) + (chromaRedo ? 2 * h : 0) + (lumRedo ? lumRows : 0) + (sharpOn ? h : 0) +
            (sharpOn && V(kHgSurface) < 100 ? h : 0) + h;
    const int32_t band = c->savedIntegers8to10[1];
    if (!dialog && c->bandedFlag && band > 0) {
      base = (y0 / band) * total;
      total = total * ((c->hostImageHeight + 50) / band);
    }
    bool stop = false;
    HushgrainTakePassStop();  // none from an earlier render
    auto progress = [&](int32_t at) {
      if (HushgrainTakePassStop() || UpdateProgress(at, total) != 0 || TestAbort()) stop = true;
    };
    // 11. Arrays; a pass never runs on an array that could not be allocated.
    if (lumOn && lumRedo) {
      gKeys[kCacheLum].clear();
      ++gLumGeneration;
      AllocArray(kHgLumPlane, pw, ph, 1, 2);
    }
    if (colOn && chromaRedo) {
      AllocArray(kHgCbPlane, pw, ph, 1, 2);
      AllocArray(kHgCrPlane, pw, ph, 1, 2);
    }
    const bool lumPlane = lumOn && lumRedo && Exists(kHgLumPlane);
    const bool chromaPlanes = colOn && chromaRedo && Exists(kHgCbPlane) && Exists(kHgCrPlane);
    // 12. Working planes.
    if (lumPlane || chromaPlanes) {
      uint16_t* Y = Plane(kHgLumPlane);
      uint16_t* Cb = Plane(kHgCbPlane);
      uint16_t* Cr = Plane(kHgCrPlane);
      const auto& in = c->accessors.getInput;
      // The luminance alone again over the frame of the kept plane: a copy.
      const bool lumKept = lumPlane && !chromaPlanes && Kept(kCacheLumSource, lumSourceKey) && Sized(kHgLumSource, pw, ph);
      uint16_t* keep = nullptr;
      if (lumPlane && !lumKept && !lumSourceKey.empty()) {
        gKeys[kCacheLumSource].clear();
        if (AllocArray(kHgLumSource, pw, ph, 1, 2)) keep = Plane(kHgLumSource);
      }
      const uint16_t* kept = lumKept ? Plane(kHgLumSource) : nullptr;
      ForRows(ph, threads, [&](int32_t r0, int32_t r1) {
        if (kept) {
          std::memcpy(Y + size_t(r0) * size_t(pw), kept + size_t(r0) * size_t(pw), size_t(r1 - r0) * size_t(pw) * 2);
          return;
        }
        auto scale = [&](int32_t sum) { return sixteen ? sum / 1000 : int32_t(double(sum) * 0.12850196078431372); };
        auto put = [&](size_t at, int32_t R, int32_t G, int32_t Bl) {
          if (lumPlane) Y[at] = uint16_t(std::clamp(scale(299 * R + 587 * G + 114 * Bl), 0, 32768));
          if (chromaPlanes) {
            Cb[at] = uint16_t(std::clamp(scale(500 * Bl - 331 * G - 169 * R) + 16384, 0, 65535));
            Cr[at] = uint16_t(std::clamp(scale(500 * R - 419 * G - 81 * Bl) + 16384, 0, 65535));
          }
        };
        const int32_t planes = grey ? 1 : 3, bytes = sixteen ? 2 : 1;
        // Memory stands in for the accessor only where it is the plain reader of that depth.
        const bool raw = in == (sixteen ? GetInputPixel16 : GetInputPixel8);
        const size_t stride = size_t(std::max(c->sourcePlanes, 1)) * size_t(bytes);
        auto sample = [&](const uint8_t* p) -> int32_t {
          if (!sixteen) return *p;
          uint16_t v;
          std::memcpy(&v, p, 2);
          return v;
        };
        auto viaAccessor = [&](int32_t y, size_t row, int32_t xa, int32_t xb) {
          for (int32_t x = xa; x < xb; ++x) {
            const size_t at = row + size_t(x - x0 + B);
            if (!grey) put(at, in(x, y, 0), in(x, y, 1), in(x, y, 2));
            else if (lumPlane) Y[at] = uint16_t(sixteen ? in(x, y, 0) : in(x, y, 0) * 32768 / 255);
          }
        };
        for (int32_t y = y0 - B + r0; y < y0 - B + r1; ++y) {
          const size_t row = size_t(y - y0 + B) * size_t(pw);
          // The region's columns straight from the input's memory where it is
          // plain (the samples the accessor reads, its clamped row included);
          // the border columns, which clamp, through the accessor.
          const uint8_t* p = raw ? InputRowSpan(x0, x1 - 1, y, bytes, planes) : nullptr;
          if (!p) {
            viaAccessor(y, row, x0 - B, x1 + B);
          } else {
            viaAccessor(y, row, x0 - B, x0);
            for (size_t at = row + size_t(B), end = at + size_t(w); at < end; ++at, p += stride) {
              if (!grey) put(at, sample(p), sample(p + bytes), sample(p + 2 * bytes));
              else if (lumPlane) Y[at] = uint16_t(sixteen ? sample(p) : sample(p) * 32768 / 255);
            }
            viaAccessor(y, row, x1, x1 + B);
          }
          if (keep) std::memcpy(keep + row, Y + row, size_t(pw) * 2);
        }
      });
      if (keep) gKeys[kCacheLumSource] = lumSourceKey;
      base += h;
      progress(base);
      Stage("working planes");
    }
    Stage("set-up");
    // A render without the dialog lends the Cr plane, its pages touched, to
    // the luminance pass for its result, and the sharpening's edge plane of the
    // same size takes it after: neither faults fresh pages nor waits for a free.
    const bool lendCr = !dialog && lumPlane && chromaPlanes && !strips;
    // 13. Chroma pass.
    if (colOn && chromaRedo && !stop) {
      gKeys[kCacheChroma].clear();
      const int32_t tcb = V(12), tcr = V(kHgSeparateThresholds) ? V(13) : V(12);
      if (chromaPlanes && strips && (split == 11 || split == 12)) {
        AllocArray(kHgChromaStripSource, stripW + 2 * B, ph, 1, 2);
        AllocArray(kHgChromaStripResult, stripW, ph, 1, 2);
        for (int32_t k = 0; k < 2 && !stop; ++k) {
          AllocArray(kHgCbFiltered + k, w, h, 1, 2);
          uint16_t* out = Plane(kHgCbFiltered + k);
          for (int32_t s = 0; s < 5 && out && Exists(kHgChromaStripSource) && Exists(kHgChromaStripResult); ++s) {
            CopyColumns(kHgCbPlane + k, kHgChromaStripSource, (multi ? 2 : s) * stripW, stripW + 2 * B);
            int32_t t = tcb, r = rc;
            if (split == 11) t = Level(t, s);
            else r = Level(r, s);
            t = std::clamp(t, 1, 100), r = std::clamp(r, 1, 32);
            HushgrainSigmaMeanThreads(Plane(kHgChromaStripSource), Plane(kHgChromaStripResult), stripW, h, 2, r, t, B);
            const uint16_t* res = Plane(kHgChromaStripResult);
            for (int32_t y = 0; y < h; ++y)
              std::memcpy(out + size_t(y) * w + size_t(s) * stripW, res + size_t(y) * stripW, size_t(stripW) * 2);
          }
          FreeArray(kHgCbPlane + k);
          base += h;
          progress(base);
        }
        FreeArray(kHgChromaStripSource);
        FreeArray(kHgChromaStripResult);
      } else if (chromaPlanes) {
        // Rows from chromaUp above the region, for the strength map of a band.
        const size_t skip = size_t(chromaUp) * size_t(pw);
        AllocArray(kHgCbFiltered, w, chromaH, 1, 2);
        if (Exists(kHgCbFiltered))
          HushgrainSigmaMeanThreads(Plane(kHgCbPlane) - skip, Plane(kHgCbFiltered), w, chromaH, 2, rc, tcb, B);
        if (dialog) {
          FreeArray(kHgCbPlane);
          AllocArray(kHgCrFiltered, w, chromaH, 1, 2);
        } else {
          // The filtered Cr in the Cb plane's block (it has the room): its pages
          // are touched already, and nothing waits for the block's free.
          FreeArray(kHgCrFiltered);
          SwapArrays(kHgCbPlane, kHgCrFiltered);
          AllocArrayInRoom(kHgCrFiltered, w, chromaH, 1, 2);
        }
        base += h;
        progress(base);
        Stage("chroma Cb");
        if (Exists(kHgCrFiltered))
          HushgrainSigmaMeanThreads(Plane(kHgCrPlane) - skip, Plane(kHgCrFiltered), w, chromaH, 2, rc, tcr, B);
        if (!lendCr) FreeArray(kHgCrPlane);
        base += h;
        progress(base);
        Stage("chroma Cr");
      }
      FreeArray(kHgCbPlane);
      if (!lendCr) FreeArray(kHgCrPlane);
      if (chromaPlanes && Sized(kHgCbFiltered, w, chromaH) && Sized(kHgCrFiltered, w, chromaH))
        gKeys[kCacheChroma] = chromaKey;
    }
    // A map kept from an earlier preview is not one this render wants.
    if (!mapWanted) {
      gKeys[kCacheMap].clear();
      FreeArray(kHgStrengthMap);
    }
    if (lumOn && !stop) {
      // 14. Strength map. With strips the map's base varies by the strip's threshold
      // level for choice 8 and for choice 9 with Multi; it follows control 1 otherwise.
      // False when the map is not the one the luminance key describes.
      const bool mapKept = mapWanted && Kept(kCacheMap, lumKey) && Sized(kHgStrengthMap, w, h);
      bool mapAsKeyed = !mapWanted || mapKept;
      if (mapWanted && !mapKept) {
        gKeys[kCacheMap].clear();
        AllocArray(kHgStrengthMap, w, mapBottom - mapTop, 1, 1);
        if (uint8_t* sm = static_cast<uint8_t*>(GetArrayPointer(kHgStrengthMap))) {
          HgZones thresholdZones;
          std::copy(zones, zones + 4, thresholdZones.tone);
          std::copy(zones + 4, zones + 11, thresholdZones.colour);
          const bool varied = strips && (split == 8 || (split == 9 && multi));
          const int32_t baseThreshold = V(1);
          const auto& in = c->accessors.getInput;
          const uint16_t* cbf = Plane(kHgCbFiltered);
          const uint16_t* crf = Plane(kHgCrFiltered);
          const bool filteredChroma = colOn && cbf && crf && gArrayXSize[kHgCbFiltered] == w &&
                                      gArrayYSize[kHgCbFiltered] >= chromaH && gArrayXSize[kHgCrFiltered] == w &&
                                      gArrayYSize[kHgCrFiltered] >= chromaH;
          // Chroma the chroma key does not describe (a pass that did not end) makes a map no key names.
          mapAsKeyed = filteredChroma == mapReadsChroma && (!filteredChroma || Kept(kCacheChroma, chromaKey));
          const int32_t chromaTop = y0 - chromaUp;
          // A map is its base threshold plus terms that read the image, the
          // zones and the chroma alone: kept terms need only the sum.
          const int32_t mapRows = mapBottom - mapTop;
          const bool termsKept = Kept(kCacheMapTerms, termsKey) && Sized(kHgMapTerms, w, mapRows);
          int32_t* terms = nullptr;
          if (termsKept) {
            terms = static_cast<int32_t*>(GetArrayPointer(kHgMapTerms));
            mapAsKeyed = true;
          } else if (!termsKey.empty()) {
            gKeys[kCacheMapTerms].clear();
            if (AllocArray(kHgMapTerms, w, mapRows, 1, 4)) terms = static_cast<int32_t*>(GetArrayPointer(kHgMapTerms));
          }
          ForRows(mapRows, threads, [&](int32_t r0, int32_t r1) {
            if (termsKept) {
              // (Kept terms are never a strip's: the base is the threshold itself.)
              for (size_t i = size_t(r0) * w, end = size_t(r1) * w; i < end; ++i)
                sm[i] = uint8_t(std::clamp(baseThreshold + terms[i], 1, 50));
              return;
            }
            for (int32_t y = mapTop + r0; y < mapTop + r1; ++y)
              for (int32_t x = x0; x < x1; ++x) {
                int32_t tl = baseThreshold;
                const int32_t s = strips ? (x - x0) / stripW : 5;
                if (varied && s < 5) tl = Level(tl, s);
                const int32_t sx = strips && multi && (split == 8 || split == 9) ? x0 + (x - x0) % stripW + 2 * stripW : x;
                const int32_t div = sixteen ? 128 : 1;
                int32_t r8 = in(sx, y, 0) / div, g8 = r8, b8 = r8, y8 = r8, s8 = 0;
                if (!grey) {
                  const int32_t R = in(sx, y, 0), G = in(sx, y, 1), Bl = in(sx, y, 2);
                  g8 = G / div, b8 = Bl / div;
                  y8 = (299 * R + 587 * G + 114 * Bl) / 1000 / div;
                  if (filteredChroma) {
                    const size_t ca = size_t(y - chromaTop) * w + (sx - x0);
                    const int32_t cb8 = cbf[ca] / 128, cr8 = crf[ca] / 128;
                    s8 = std::abs(cb8 - 128) + std::abs(cr8 - 128);
                    r8 = y8 + 1402 * (cr8 - 128) / 1000;
                    g8 = y8 - (714 * (cr8 - 128) + 344 * (cb8 - 128)) / 1000;
                    b8 = y8 + 1772 * (cb8 - 128) / 1000;
                  } else {
                    const int32_t cb = (500 * Bl - 331 * G - 169 * R) / 1000, cr = (500 * R - 419 * G - 81 * Bl) / 1000;
                    s8 = (std::abs(cb) + std::abs(cr)) / div;
                  }
                }
                const size_t at = size_t(y - mapTop) * w + (x - x0);
                const int32_t t = HgWeighting(0, y8, r8, g8, b8, s8, grey, thresholdZones, anyColour);
                if (terms) terms[at] = t;
                sm[at] = uint8_t(std::clamp(tl + t, 1, 50));
              }
          });
          if (terms && !termsKept && mapAsKeyed) gKeys[kCacheMapTerms] = termsKey;
          if (mapAsKeyed) gKeys[kCacheMap] = lumKey;
        }
        Stage("strength map");
      }
      const uint8_t* mapData = static_cast<const uint8_t*>(GetArrayPointer(kHgStrengthMap));
      // 15. Luminance pass.
      if (lumRedo && lumPlane) {
        if (strips && (split == 8 || split == 9)) {
          const int32_t unit = lumRows / 5;
          if (multi) {
            AllocArray(kHgLumStripA, stripW + 2 * B, ph, 1, 2);
            CopyColumns(kHgLumPlane, kHgLumStripA, 2 * stripW, stripW + 2 * B);
          } else {
            AllocArray(kHgLumStripB, stripW + 2 * B, ph, 1, 2);
          }
          std::vector<uint8_t> stripMap;
          for (int32_t s = 0; s < 5 && !stop; ++s) {
            if (multi) CopyArray(kHgLumStripA, kHgLumStripB);
            else CopyColumns(kHgLumPlane, kHgLumStripB, s * stripW, stripW + 2 * B);
            uint16_t* strip = Plane(kHgLumStripB);
            if (!strip) break;
            int32_t t = V(1), r = rl;
            if (split == 8) t = Level(t, s);
            else r = Level(r, s);
            t = std::clamp(t, 1, 50), r = std::clamp(r, 1, 16);
            const uint8_t* part = nullptr;
            if (mapData) {
              stripMap.resize(size_t(stripW) * h);
              for (int32_t y = 0; y < h; ++y)
                std::memcpy(&stripMap[size_t(y) * stripW], mapData + size_t(y) * w + size_t(s) * stripW, size_t(stripW));
              part = stripMap.data();
            }
            HushgrainNlMeansThreads(strip, stripW, h, 2, t, r, rp, part, B, base + s * unit, total);
            uint16_t* lum = Plane(kHgLumPlane);
            const int32_t sw = stripW + 2 * B;
            for (int32_t y = B; y < B + h; ++y)
              std::memcpy(lum + size_t(y) * pw + B + size_t(s) * stripW, strip + size_t(y) * sw + B, size_t(stripW) * 2);
          }
          if (multi) FreeArray(kHgLumStripA);
          FreeArray(kHgLumStripB);
        } else {
          // A band filters lumUp rows above it and lumDown below; the map holds
          // mapUp and mapDown rows beyond those.
          const uint8_t* map = mapData ? mapData + size_t(mapUp) * w : nullptr;
          void* lent = lendCr ? GetArrayPointer(kHgCrPlane) : nullptr;
          const size_t lentBytes = lent ? size_t(ArrayByteCount(kHgCrPlane)) : 0;
          HushgrainNlMeansThreads(Plane(kHgLumPlane) - size_t(lumUp) * pw, w, h + lumUp + lumDown, 2, V(1), rl, rp,
                                  map, B, base, total, mapUp, mapDown, bandTop, nextBandTop, lent, lentBytes);
        }
        base += lumRows;
        progress(base);
        Stage("luminance (non-local means)");
        if (mapAsKeyed) gKeys[kCacheLum] = lumKey;
      }
      // The lent plane's block for the edge plane (pw x ph samples too).
      if (Exists(kHgCrPlane) && lendCr) {
        if (sharpOn && V(kHgSurface) < 100 && !stop) ParkArray(kHgCrPlane);
        else FreeArray(kHgCrPlane);
      }
      // The effect workers read the map and the chroma from the region's first row.
      if (mapData && mapTop < y0)
        std::memmove(GetArrayPointer(kHgStrengthMap), mapData + size_t(y0 - mapTop) * w, size_t(w) * h);
      for (const int32_t slot : {kHgCbFiltered, kHgCrFiltered})
        if (chromaUp > 0 && Exists(slot) && gArrayYSize[slot] >= chromaH)
          std::memmove(Plane(slot), Plane(slot) + size_t(chromaUp) * w, size_t(w) * h * 2);
      Stage("map and chroma moves");
      // 16. Sharpening planes, from the luminance plane the render leaves (its
      // generation names it in their keys).
      const CacheKey sharpKey = dialog ? CacheKey{gLumGeneration, rs} : CacheKey();
      const CacheKey edgesKey = dialog ? CacheKey{gLumGeneration, std::max(rs, 20)} : CacheKey();
      const bool surface = V(kHgSurface) < 100;
      const bool edgesRedo = surface && !(Kept(kCacheEdges, edgesKey) && Sized(kHgEdges, pw, ph));
      const bool blurRedo = !(Kept(kCacheBlurred, sharpKey) && Sized(kHgLumBlurred, pw, ph));
      if (sharpOn && (edgesRedo || blurRedo) && !stop && Exists(kHgLumPlane)) {
        const int32_t threaded = V(kHgMultiCpuOff) == 1 ? 0 : 1;
        if (edgesRedo) {
          gKeys[kCacheEdges].clear();
          AllocArray(kHgEdges, pw, ph, 1, 2);
          if (Exists(kHgEdges)) {
            SobelEdgeThreads(kHgLumPlane, kHgEdges, 0, 0, 0, 0, 0, threaded);
            GaussianBlurArray(kHgEdges, std::max(rs, 20), 1, threaded);
            gKeys[kCacheEdges] = edgesKey;
          }
          Stage("sharpening edges");
        }
        if (surface) {
          base += h;
          progress(base);
        }
        // The blur's row pass reads the luminance itself: no copy of the whole
        // plane on one thread before the threaded passes.
        if (blurRedo) {
          gKeys[kCacheBlurred].clear();
          if (AllocArray(kHgLumBlurred, pw, ph, 1, 2) && Exists(kHgLumBlurred)) {
            GaussianBlurArrayFrom(kHgLumPlane, kHgLumBlurred, rs, 1, threaded);
            gKeys[kCacheBlurred] = sharpKey;
          }
          Stage("sharpening blur");
        }
        progress(base + h);
        base += h;
      }
    }
    // 17. Reveal Shadows curve, built once.
    if (V(kHgRevealShadows) && !V(kHgShowRemovedNoise) && GetArrayDim(kHgRevealCurve, 0) == 0 &&
        AllocArray(kHgRevealCurve, 32769, 0, 0, 2)) {
      uint16_t* curve = Plane(kHgRevealCurve);
      for (int32_t i = 0; i < 32768 && curve; ++i) {
        const int32_t v = i < 16384 ? int32_t(std::pow(i / 16384.0, 0.33) * 16384 + 0.5) : i;
        curve[i] = uint16_t(std::clamp(v, 0, 32768));
      }
      if (curve) curve[32768] = 32768;
    }
    Stage("shadows curve");
    // 18. Effect workers; an aborted pass writes nothing more.
    if (!stop) {
      RunEffectWorkers(threads);
      Stage("composition");
      UpdateProgress(base + h, total);
      if (dialog) {
        const double t = GetElapsedMs();
        const double W = c->hostImageWidth > 0 ? c->hostImageWidth : c->imageWidth;
        const double H = c->hostImageHeight > 0 ? c->hostImageHeight : c->imageHeight;
        const double whole = (W * H / 1000.0) * t /
                             std::max(1e-9, double(w) * h / 1000.0) / 1000.0;
        SetControlTextF(kHgTimingText, "%.3f s -> %.1f s", t / 1000.0, whole);
        UpdateProgress(0, 0);
        RedrawControl(kHgTimingText, 0);
      }
    }
  }
  // 19. Overlays.
  if (dialog) {
    const HgRect& s = m.sampleArea;
    HushgrainDrawRectOutline(s.x0, s.x1, s.y0, s.y1, 0);
    const HgRect& L = m.previewLimit;
    HushgrainDrawRectOutline(L.x0, L.x1, L.y0, L.y1, 1);
    if (split > 1)
      HushgrainDrawSplitLines(split <= 3 ? 0 : split <= 5 ? 1 : 2, V(kHgMulti), m.splitX / n, m.splitY / n);
  }
  return 1;
}

int32_t HushgrainAfterRender(FilterContext* c) {
  // The passes' results are kept for the dialog's previews only.
  if (!c->dialogShown) {
    for (const int32_t slot : {kHgLumPlane, kHgCbPlane, kHgCrPlane, kHgCbFiltered, kHgCrFiltered, kHgLumBlurred,
                               kHgEdges, kHgStrengthMap, kHgMapTerms, kHgLumSource})
      FreeArray(slot);
    // (A lent plane's block the edge plane did not take.)
    ReleaseParkedArrays();
    HushgrainFreePassScratch();
  }
  HushgrainSyncEasyLevels();
  if (c->dialogShown && V(kHgInfoTab) == 1 && !Exists(kHgNavigatorThumb)) {
    MakeControlThumbnail(kHgNavigator, kHgNavigatorThumb);
    DrawNavigator(kHgNavigator, kHgNavigatorThumb);
  }
  if (c->dialogShown && !gHushgrain.zoomApplied) {
    gHushgrain.zoomApplied = 1;
    ZoomPreview(1, 1);
  }
  return 1;
}
