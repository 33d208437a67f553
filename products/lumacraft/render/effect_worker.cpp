// Lumacraft's effect worker: the flags of the mode, which intermediate planes
// this render rebuilds, the stage order with the barriers between stages, and
// the tone curves. Every thread runs the same stages on the rows t, t + N, ...
#include "products/lumacraft/render/LumacraftEffect.h"
#include "products/lumacraft/render/LcWorker.h"

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace lcw {

bool Stopping() { return gAbortWorkers.load(std::memory_order_relaxed) != 0; }

bool Sync(Run& r, const char* what) {
  ++r.step;
  if (what && r.t == 0) ThreadTimingLabel(r.step, what);
  ThreadBarrier(r.step, -1);
  return !Stopping();
}

bool ReportRow(Run& r, int32_t row) {
  if (r.t == 0 && UpdateProgress(r.progressDone + row, r.progressTotal)) gAbortWorkers.store(1);
  // Every thread stops at the abort, so nothing is written after it.
  return !Stopping();
}

lc::Plane PlaneOf(int32_t slot) {
  lc::Plane p;
  if (slot < 0 || slot >= kArraySlotCount || !gArrayData[slot]) return p;
  const int32_t b = gArrayBorder[slot], xs = gArrayXSize[slot], planes = gArrayPlanes[slot];
  p.bytes = gArrayElementBytes[slot];
  p.width = xs - 2 * b, p.height = gArrayYSize[slot] - 2 * b;
  p.stride = int64_t(xs) * planes;
  p.data = static_cast<uint8_t*>(gArrayData[slot]) + ((int64_t(b) * xs + b) * planes) * p.bytes;
  if (p.bytes != 1 && p.bytes != 2 && p.bytes != 4) p.data = nullptr;
  return p;
}

void AllocPlane(const Run& r, int32_t slot, int32_t bytes, int32_t planes) {
  if (r.t == 0) AllocArray(slot, r.w, r.h, planes, bytes);
}

void FillPlaneRows(const Run& r, const lc::Plane& p, int32_t value) {
  if (!p.Usable()) return;
  // The value as Set stores it.
  const int64_t v = p.bytes == 1 ? std::clamp(value, 0, 255) : p.bytes == 2 ? std::clamp(value, 0, 65535) : value;
  for (int32_t y = r.t; y < p.height; y += r.n) {
    const int64_t at = int64_t(y) * p.stride;
    if (p.bytes == 1) std::memset(static_cast<uint8_t*>(p.data) + at, int(v), size_t(p.width));
    else if (p.bytes == 2) std::fill_n(static_cast<uint16_t*>(p.data) + at, p.width, uint16_t(v));
    else std::fill_n(static_cast<int32_t*>(p.data) + at, p.width, int32_t(v));
  }
}

int32_t SpotCount() {
  if (!gArrayData[kSpots] || GetArrayDim(kSpots, 0) < 8 || GetArrayDim(kSpots, 3) != 4) return 0;
  return GetArrayDim(kSpots, 1);
}
int32_t SpotValue(int32_t spot, int32_t column) { return GetArrayValue(kSpots, column, spot, 0); }
int32_t ColourValue(int32_t colour, int32_t value) {
  if (!gArrayData[kColours] || GetArrayDim(kColours, 0) < 6 || GetArrayDim(kColours, 1) < 4) return 0;
  return GetArrayValue(kColours, colour, value, 0);
}

}  // namespace lcw

namespace {

using namespace lcw;

bool In(int32_t mode, std::initializer_list<int32_t> set) {
  return std::find(set.begin(), set.end(), mode) != set.end();
}

bool Any(const int32_t* v, std::initializer_list<int32_t> controls) {
  for (int32_t c : controls)
    if (v[c] != 0) return true;
  return false;
}

// The render-cache key as the last interactive render left it.
struct Key {
  bool present = false;
  int32_t k[16] = {};
};

Key ReadKey() {
  Key key;
  const void* p = GetArrayPointer(kKey);
  if (!p || gArrayElementBytes[kKey] != 4 || gArrayByteSize[kKey] < 64) return key;
  std::memcpy(key.k, p, sizeof key.k);
  key.present = true;
  return key;
}

bool SameTable(int32_t a, int32_t b, int32_t columns, int32_t rows) {
  if (!gArrayData[a] || !gArrayData[b]) return false;
  if (GetArrayDim(a, 0) != GetArrayDim(b, 0) || GetArrayDim(a, 1) != GetArrayDim(b, 1)) return false;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x)
      if (GetArrayValue(a, x, y, 0) != GetArrayValue(b, x, y, 0)) return false;
  return true;
}

// A plane kept from an earlier render is reused only when it covers this area with this element size.
bool Fits(int32_t slot, int32_t w, int32_t h, int32_t bytes) {
  const lc::Plane p = PlaneOf(slot);
  return p.Usable() && p.width == w && p.height == h && p.bytes == bytes;
}

void Decide(Run& r) {
  const int32_t* v = r.v;
  const int32_t m = r.mode;
  r.tone1 = In(m, {0, 1, 2, 4, 5, 6, 8, 10}) && Any(v, {23, 24, 27});
  r.tone2 = In(m, {1, 5, 6, 10}) && Any(v, {43, 44, 47});
  r.colour1 = In(m, {5, 6, 9, 10}) && Any(v, {31, 32, 33});
  r.colour2 = In(m, {5, 6, 10}) && Any(v, {51, 52, 53});
  r.sat1 = In(m, {1, 5, 6, 9, 10}) && v[26] != 0;
  r.sat2 = In(m, {1, 5, 6, 10}) && v[46] != 0;
  r.blend = In(m, {1, 2, 5, 6, 8, 9, 10});
  r.localContrast = In(m, {4, 5, 6, 10}) && (v[20] != 0 || v[40] != 0);

  // A final render (Save As, batch, the plug-in's OK) builds every plane: its
  // image must follow from the settings alone, never from what the preview did
  // before (the local-contrast planes' key holds their radius only).
  const Key key = r.dialog ? ReadKey() : Key{};
  const int32_t last = gContext.product.integers[7];
  const bool area = key.present && key.k[0] == r.z && key.k[1] == r.x0 && key.k[2] == r.y0 && key.k[3] == r.x1 &&
                    key.k[4] == r.y1;
  const int32_t spots = SpotCount();
  bool reflection = false;
  for (int32_t i = 0; i < spots; ++i) reflection = reflection || SpotValue(i, 7) < 100;

  if (m == 1 || m == 5 || (m == 6 && reflection)) {
    const int32_t params[9] = {v[19], v[6], v[9], v[11], v[10], v[12], v[1], v[8], v[2]};
    bool same = last == m && area;
    for (int32_t i = 0; i < 9 && same; ++i) same = key.k[5 + i] == params[i];
    r.buildLight = !same || !Fits(m == 6 ? kMask2 : kMask, r.w, r.h, r.e);
  }
  if (m == 2 || m == 6)
    r.buildSpots = m == 6 || !(last == 2 && area && SameTable(kKeySpots, kSpots, 8, spots)) ||
                   !Fits(kMask, r.w, r.h, 2 * r.e);
  if (m == 8 || m == 9 || m == 10)
    r.buildColours = !(last == m && area && key.k[5] == v[30] && SameTable(kKeyColours, kColours, 6, 4)) ||
                     !Fits(kMask, r.w, r.h, r.e);
  r.build2 = !area || key.k[14] != v[21] || !Fits(kLocal1, r.w, r.h, r.e);
  r.build3 = !area || key.k[15] != v[41] || !Fits(kLocal2, r.w, r.h, r.e);
}

// Thread 0's decisions, read by the others after the barrier that ends them.
Run gDecided;

void TakeDecisions(Run& r, const Run& d) {
  r.tone1 = d.tone1, r.tone2 = d.tone2, r.colour1 = d.colour1, r.colour2 = d.colour2, r.sat1 = d.sat1, r.sat2 = d.sat2;
  r.blend = d.blend, r.localContrast = d.localContrast;
  r.buildLight = d.buildLight, r.buildSpots = d.buildSpots, r.buildColours = d.buildColours;
  r.build2 = d.build2, r.build3 = d.build3;
  r.progressTotal = d.progressTotal;
}

int32_t ProgressTotal(const Run& r) {
  const int32_t* v = r.v;
  int64_t total = r.h;
  if (v[20] != 0 || v[40] != 0) total += r.h;
  if (r.buildLight) {
    const int32_t method = v[19];
    int32_t loops = method == 1 ? 2 : 1;
    if (v[1] != 0) loops += 2;
    if (method >= 3 && v[12] > 0) loops += 2;
    total += int64_t(loops) * r.h;
  }
  if (r.buildSpots) total += int64_t(std::max(SpotCount(), 0)) * r.h;
  if (r.buildColours)
    for (int32_t c = 0; c < 6; ++c) total += ColourValue(c, 0) > 0 ? r.h : 0;
  return int32_t(std::clamp<int64_t>(total, 1, INT32_MAX));
}

void ToneCurves(Run& r) {
  const int32_t entries = lc::CurveEntries(r.sc.sixteen);
  const int32_t* v = r.v;
  const struct {
    bool on;
    int32_t slot, B, K, A;
  } sets[2] = {{r.tone1, kCurve1, v[24], v[27], v[23]}, {r.tone2, kCurve2, v[44], v[47], v[43]}};
  // No curve: nothing to wait for (every stage before ends at a barrier). The
  // arrays come with the run's decisions (PreparePlanes).
  if (!r.tone1 && !r.tone2) return;
  // A 16-bit curve is 32768 entries of powers: every thread makes pieces of both.
  lc::Plane planes[2];
  for (int32_t k = 0; k < 2; ++k)
    if (sets[k].on) planes[k] = PlaneOf(sets[k].slot);
  CurvePieces(r, planes, 2, entries, [&](int32_t k, int32_t first, int32_t count, int32_t* out) {
    lc::BuildToneCurvePiece(sets[k].B, sets[k].K, sets[k].A, r.sc.sixteen, first, count, out);
  });
  Sync(r, "tone curves");
}

// The run's facts every thread computes alike from the context; false when
// the worker has nothing to do.
bool StartRun(Run& r, int32_t thread, int32_t threads) {
  const FilterContext& k = gContext;
  r.t = thread, r.n = std::max(threads, 1);
  r.v = k.valueCache;
  r.mode = r.v[0];
  r.sc = lc::MakeScale(k.imageMode > 9);
  r.e = r.sc.sixteen ? 2 : 1;
  r.x0 = k.renderLeft, r.x1 = k.renderRight, r.y0 = k.renderTop, r.y1 = k.renderBottom;
  r.w = r.x1 - r.x0, r.h = r.y1 - r.y0;
  r.z = std::max(k.zoom, 1);
  r.dialog = k.dialogShown != 0;
  if (!In(r.mode, {0, 1, 2, 4, 5, 6, 8, 9, 10}) || r.w <= 0 || r.h <= 0) return false;
  if (r.v[58] == 0) return false;
  if (k.product.integers[2] != 0 && r.v[3] == 0) return false;
  // Colour images only: the effect reads and writes three colour channels.
  if (k.planes < 3) return false;

  const uint8_t* in = static_cast<const uint8_t*>(gInputWindow.base ? gInputWindow.base : gStuff ? gStuff->inData : nullptr);
  if (in && k.sourcePlanes >= 3 && k.sourceRowBytes > 0) {
    r.src.data = in, r.src.rowBytes = k.sourceRowBytes, r.src.planes = k.sourcePlanes;
  } else {
    r.src.fn = r.sc.sixteen ? GetInputPixel16 : GetInputPixel8;
    r.src.ox = r.x0, r.src.oy = r.y0;
  }
  r.src.sixteen = r.sc.sixteen;

  r.maskView = Any(r.v, {14, 15, 16, 5});
  return true;
}

// Decides from the arrays as the last render left them and sets up what the
// stages need, for the others to take (gDecided).
void DecideAndPrepare(Run& r) {
  Decide(r);
  r.progressTotal = ProgressTotal(r);
  PreparePlanes(r);
  if (!r.maskView) PrepareCompose(r);
  gDecided = r;
  // Rows are dealt as the threads ask, so thread 0 may report no row before
  // the image is written: a stop asked before the render is seen here.
  ReportRow(r, 0);
}

// Made by the caller before the threads start, for the thread count it
// expects: no thread waits at a barrier for them, so the first to start
// takes rows at once.
bool gDecidedEarly = false;

}  // namespace

void LumacraftEffectWorker(int32_t thread) {
  Run r;
  if (!StartRun(r, thread, gThreadCount)) return;
  const bool maskView = r.maskView;
  if (gDecidedEarly && gDecided.n == r.n) {
    TakeDecisions(r, gDecided);
    if (Stopping()) return;
  } else {
    // Otherwise thread 0 decides, the others take its decisions after the barrier.
    // Decided early for another count: the same decisions (deciding again would
    // see the planes the early set-up made as kept ones), the set-up per thread again.
    if (r.t == 0 && gDecidedEarly) {
      TakeDecisions(r, gDecided);
      PreparePlanes(r);
      gDecided = r;
    } else if (r.t == 0) {
      DecideAndPrepare(r);
    }
    if (!Sync(r, "decisions and set-up")) return;
    if (r.t != 0) TakeDecisions(r, gDecided);
  }

  if (r.buildLight) LightMaskStage(r);
  if (Stopping()) return;
  if (r.buildSpots) SpotStage(r);
  if (Stopping()) return;
  if (r.buildColours) ColourStage(r);
  if (Stopping()) return;
  ToneCurves(r);
  if (Stopping()) return;
  if (maskView) {
    MaskViewPass(r);
    Sync(r, "mask view");
    return;
  }
  Compose(r);
}

int32_t LumacraftEffectThread(int32_t thread) {
  LumacraftEffectWorker(thread);
  return 1;
}

void LumacraftRunEffect(int32_t multi) {
  gAbortWorkers.store(0);
  ResetProgressPair();
  // On a pool kept from one render to the next: a render starts no threads
  // of its own once the first has made it, and its threads are already
  // running when it starts (a thread start costs milliseconds under Wine, and
  // the last started reaches the first barrier later still).
  const RenderPoolScope pool(multi, PoolAfterScope::kKeep);
  const bool onPool = RenderOnPool();
  // The count the step runs on (a step that runs on another falls back to
  // thread 0's decisions behind a barrier).
  const int32_t pooled = WorkerPoolSize();
  const int32_t expected = !multi ? 1 : onPool ? (pooled >= 2 ? pooled : 1) : std::max(GetCpuCount(), 1);
  Run r;
  gDecidedEarly = false;
  if (StartRun(r, 0, expected)) {
    DecideAndPrepare(r);
    gDecidedEarly = true;
  }
  RunThreadedStep(LumacraftEffectThread, multi, 1, onPool);
  gDecidedEarly = false;
}
