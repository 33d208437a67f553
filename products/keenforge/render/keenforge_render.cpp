// Keenforge's render driver: the intermediates the worker reads, cached per
// area, zoom and parameter so that a changed slider rebuilds only its stage.
#include "products/keenforge/render/KeenforgeRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
#include "framework/HslInline.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"
#include "framework/widgets/Navigator.h"
#include "products/keenforge/render/KfPixel.h"
#include "products/keenforge/render/KfSingleRadius.h"
#include "products/keenforge/shared/threads/KeenforgeThreads.h"
#include "products/keenforge/shared/threads/KfInputRows.h"
#include "products/keenforge/shared/threads/KfKernels.h"
#include "products/tintvane/render/GreyCopy.h"

int32_t gEdgeMeasure = 0;
int32_t gUseHostMask = 0;
int32_t gKeenforgeRebuildCount[12] = {};

namespace {

constexpr int32_t kForceRebuild = -123456;
// What a final pass frees at its end.
constexpr int32_t kPassArrays[] = {12, 0, 1, 2, 3, 5, 4, 6, 7, 8, 19};
constexpr int32_t kTableBuilt = 54321;
// The shape of the final pass whose maps ParkArray keeps.
int32_t gParkedShape[5] = {-1, -1, -1, -1, -1};

// One record per intermediate 0..11: area left, top, parameter, second value,
// zoom; the area's size, which a resized preview changes; and the band margin
// it was built with (the dialog's overlap is not the final pass's).
struct CacheRecord {
  int32_t x0 = 0, y0 = 0, param = 0, second = 0, zoom = kForceRebuild, w = -1, h = -1, m = -1;
};
CacheRecord gCache[12];

KeenforgeRuleFn gAutoSharpen = nullptr, gAutoSurface = nullptr;

struct Pass {
  int32_t x0, x1, y0, y1, w, h, m, z;
  int32_t bytes;
  int32_t multi;
};

bool Changed(int32_t i, const Pass& p, int32_t param) {
  const CacheRecord& r = gCache[i];
  return !GetArrayPointer(i) || r.param != param || r.zoom != p.z || r.x0 != p.x0 || r.y0 != p.y0 || r.w != p.w ||
         r.h != p.h || r.m != p.m;
}

void Record(int32_t i, const Pass& p, int32_t param, int32_t second = 0) {
  gCache[i] = CacheRecord{p.x0, p.y0, param, second, p.z, p.w, p.h, p.m};
  ++gKeenforgeRebuildCount[i];
}

bool Alloc(int32_t i, const Pass& p, int32_t planes = 1) { return AllocArrayEx(i, p.w, p.h, planes, p.bytes, p.m) != 0; }

// The radius rule: scaled to the pass (for arrays 0 and 1 not in Softproof),
// then the kernel blur below 61 tenths and the recursive blur above.
void RadiusBlur(int32_t array, int32_t r, const Pass& p, bool scaleInSoftproof) {
  if (r <= 0) return;
  if (p.z > 1 && (scaleInSoftproof || gContext.valueCache[87] != 27)) r = (p.z + 2 * r) / (2 * p.z);
  if (r < 61) GaussianBlurArray(array, r, 1, p.multi);
  else GaussianBlurArrayIIR(array, r / 2, p.multi, 0);
}

void CopyArrayThreads(int32_t source, int32_t target, int32_t threads);

// RadiusBlur of a copy of array source into array where the kernel blur
// takes it, reading the source itself (no copy to fault in and read back);
// false where it does not apply.
bool KernelBlurFrom(int32_t source, int32_t array, int32_t r, const Pass& p, bool scaleInSoftproof) {
  if (r > 0 && p.z > 1 && (scaleInSoftproof || gContext.valueCache[87] != 27)) r = (p.z + 2 * r) / (2 * p.z);
  return r > 0 && r < 61 && KfBlurArrayFrom(source, array, r, p.multi);
}

// RadiusBlur of a copy of the grey copy (array 5) into array.
void RadiusBlurOf5(int32_t array, int32_t r, const Pass& p, int32_t threads) {
  if (KernelBlurFrom(5, array, r, p, false)) return;
  CopyArrayThreads(5, array, threads);
  RadiusBlur(array, r, p, false);
}

int32_t ColourOf(int32_t control) {
  return GetControlClass(control) == 10 ? int32_t(GetControlBackColor(control)) : gContext.valueCache[control];
}

void SetValue(int32_t n, int32_t v) {
  if (GetControlClass(n) == 0) gContext.valueCache[n] = v;
  else SetControlValue(n, v);
}

// The user's abort, from any step's report: the steps after it are skipped.
bool Stopped() { return gGlobals->result == kResultCancelled; }

struct Progress {
  int64_t done = 0, total = 1;
  // The key test takes the Esc off the queue: an abort it reports must stop the render here.
  bool Step(int64_t rows) {
    done += rows;
    if (UpdateProgress(int32_t(std::min<int64_t>(done, INT32_MAX)), int32_t(std::min<int64_t>(total, INT32_MAX))) == 0)
      return false;
    if (gGlobals->result == 0) RequestAbort();
    gAbortWorkers.store(1);
    return true;
  }
};

void Pixel(bool sixteen, int32_t x, int32_t y, int32_t c, int32_t v) {
  if (sixteen) SetOutputPixel16(x, y, c, v);
  else SetOutputPixel8(x, y, c, v);
}

void DashPixel(const FilterContext& k, bool sixteen, int32_t x, int32_t y, int32_t value) {
  if (x < k.renderLeft || x >= k.renderRight || y < k.renderTop || y >= k.renderBottom) return;
  const int32_t planes = std::min(std::max(k.planes, 1), 4);
  for (int32_t c = 0; c < planes; ++c) Pixel(sixteen, x, y, c, c == 3 ? 255 * (sixteen ? 128 : 1) : value);
}

// The doubled chroma of the widened area's rows, dealt in small runs as the
// threads ask (the last one first frees the median's copy of the image, if kept);
// the caller's share (index 0) reports progress, and the user's abort stops every share.
struct ChromaJob {
  int32_t x0, y0, m, w, h, kind;
  bool sixteen;
  int32_t mid;
  int64_t done, total;
  int32_t threads;
};
ChromaJob gChroma;
std::atomic<bool> gChromaStopped{false};
// The protection tables' rows left to the chroma step's threads once its rows are taken.
void ProtectTablesDealt();
std::atomic<int32_t> gChromaNext{0};
constexpr int32_t kChromaRun = 8;

// The doubled chroma (RGB) or the a and b planes (Lab) of n pixels of three planes.
template <typename Store>
void ChromaOf(const ChromaJob& j, const int32_t* px, int32_t n, Store store) {
  if (j.kind == kKfRgb) {
    for (int32_t x = 0; x < n; ++x) {
      const int32_t R = px[3 * x], G = px[3 * x + 1], B = px[3 * x + 2];
      store(x, (500 * B - 331 * G - 169 * R) / 500 + j.mid, (500 * R - 419 * G - 81 * B) / 500 + j.mid);
    }
  } else {
    for (int32_t x = 0; x < n; ++x) store(x, px[3 * x + 1], px[3 * x + 2]);
  }
}

int32_t ChromaRows(int32_t index) {
  const ChromaJob& j = gChroma;
  std::vector<int32_t> row;
  const int32_t rows = j.h + 2 * j.m;
  if (index == j.threads - 1) ReleaseMedianCopy();
  for (int32_t i = 0, end = 0; !gChromaStopped.load(std::memory_order_relaxed); ++i) {
    if (i >= end) {
      i = gChromaNext.fetch_add(kChromaRun, std::memory_order_relaxed);
      end = std::min(i + kChromaRun, rows);
      if (i >= rows) break;
    }
    if (index == 0 && UpdateProgress(int32_t(j.done + i), int32_t(j.total))) {
      RequestAbort();
      gChromaStopped.store(true);
      break;
    }
    const int32_t y = j.y0 - j.m + i;
    const int32_t n = j.w + 2 * j.m;
    row.resize(size_t(n) * 3);
    kfrows::ReadInputRow(y, j.x0 - j.m, n, 3, j.sixteen, row.data());
    // Row y - y0 of array 4 from column -m: two planes side by side.
    const FieldView f = ArrayFieldView(4);
    const bool direct = f.Usable() && f.planes == 2 && f.border >= j.m && f.Width() >= j.w && f.Height() >= j.h;
    const int64_t at = direct ? ((int64_t(f.border) + (y - j.y0)) * f.xSize + f.border - j.m) * 2 : 0;
    if (direct && j.kind == kKfRgb && (f.elementBytes == 1 || f.elementBytes == 2)) {
      KfChromaRgbRow(row.data(), n, j.mid, f.elementBytes, static_cast<uint8_t*>(f.data) + at * f.elementBytes);
    } else if (direct && f.elementBytes == 1) {
      uint8_t* to = static_cast<uint8_t*>(f.data) + at;
      ChromaOf(j, row.data(), n, [&](int32_t x, int32_t cb, int32_t cr) {
        to[2 * x] = uint8_t(std::clamp(cb, 0, 255)), to[2 * x + 1] = uint8_t(std::clamp(cr, 0, 255));
      });
    } else if (direct && f.elementBytes == 2) {
      uint16_t* to = static_cast<uint16_t*>(f.data) + at;
      ChromaOf(j, row.data(), n, [&](int32_t x, int32_t cb, int32_t cr) {
        to[2 * x] = uint16_t(std::clamp(cb, 0, 65535)), to[2 * x + 1] = uint16_t(std::clamp(cr, 0, 65535));
      });
    } else {
      ChromaOf(j, row.data(), n, [&](int32_t x, int32_t cb, int32_t cr) {
        SetArrayValue(4, x - j.m, y - j.y0, 0, cb), SetArrayValue(4, x - j.m, y - j.y0, 1, cr);
      });
    }
  }
  ProtectTablesDealt();
  return 1;
}

// The image's planes over the widened area into array 3 (CopyChannelToBuffer's
// values), rows index, index + threads, ...
struct ImageCopyJob {
  int32_t threads = 1;
};
ImageCopyJob gImageCopy;

int32_t ImageCopyRows(int32_t index) {
  const FilterContext& k = gContext;
  const FieldView dst = ArrayFieldView(3);
  const int32_t planes = std::min(dst.planes, std::max(k.planes, 1)), b = dst.border;
  const bool sixteen = dst.elementBytes == 2;
  const int32_t n = std::min(dst.xSize, k.renderRight - k.renderLeft + 2 * b);
  if (n < 1) return 1;
  std::vector<uint16_t> row(size_t(n) * std::max(planes, 1));
  for (int32_t y = k.renderTop - b + index; y < k.renderBottom + b; y += gImageCopy.threads) {
    const int32_t ay = y - k.renderTop;
    if (ay + b < 0 || ay + b >= dst.ySize) continue;
    kfrows::ReadInputRow(y, k.renderLeft - b, n, planes, sixteen, row.data());
    const int64_t at = int64_t(ay + b) * dst.xSize * dst.planes;
    for (int32_t x = 0; x < n; ++x)
      for (int32_t c = 0; c < planes; ++c) {
        const uint16_t v = row[size_t(x) * planes + c];
        if (sixteen) static_cast<uint16_t*>(dst.data)[at + int64_t(x) * dst.planes + c] = v;
        else static_cast<uint8_t*>(dst.data)[at + int64_t(x) * dst.planes + c] = uint8_t(v);
      }
  }
  return 1;
}

// CopyArray(source, target) for two arrays of one shape, in row blocks on the
// render's threads (the copy of a 24-megapixel map is otherwise a serial step).
struct ArrayCopyJob {
  const uint8_t* from = nullptr;
  uint8_t* to = nullptr;
  int64_t bytes = 0;
  int32_t threads = 1;
};
ArrayCopyJob gArrayCopy;

int32_t ArrayCopyShare(int32_t index) {
  const ArrayCopyJob& j = gArrayCopy;
  const int64_t begin = j.bytes * index / j.threads, end = j.bytes * (index + 1) / j.threads;
  if (end > begin) std::memcpy(j.to + begin, j.from + begin, size_t(end - begin));
  return 1;
}

void CopyArrayThreads(int32_t source, int32_t target, int32_t threads) {
  const FieldView a = ArrayFieldView(source), b = ArrayFieldView(target);
  const bool same = a.data && b.data && a.data != b.data && a.xSize == b.xSize && a.ySize == b.ySize &&
                    a.planes == b.planes && a.elementBytes == b.elementBytes && a.border == b.border &&
                    gArrayByteSize[source] == gArrayByteSize[target];
  if (!same || threads < 2) {
    CopyArray(source, target);
    return;
  }
  gArrayCopy = ArrayCopyJob{static_cast<const uint8_t*>(a.data), static_cast<uint8_t*>(b.data),
                            gArrayByteSize[source], threads};
  if (!RunOnRenderThreads(ArrayCopyShare, threads))
    for (int32_t t = 0; t < threads; ++t) ArrayCopyShare(t);
}

// CopyChannelToBuffer(3) on the render's threads.
void CopyImageToArray3(int32_t threads) {
  const FieldView dst = ArrayFieldView(3);
  if (!dst.Usable() || dst.elementBytes > 2) {
    CopyChannelToBuffer(3);
    return;
  }
  gImageCopy.threads = std::max(threads, 1);
  if (gImageCopy.threads < 2 || !RunOnRenderThreads(ImageCopyRows, gImageCopy.threads))
    for (int32_t t = 0; t < gImageCopy.threads; ++t) ImageCopyRows(t);
}

// The colour protection tables to build (row sat, column hue, the three
// planes of one conversion each), their rows split between the render's
// threads: every entry is its own conversion, so any split gives the same bytes.
struct ProtectTableJob {
  uint8_t* tables[3] = {};
  int32_t lightness[3] = {}, slots[3] = {}, colours[3] = {};
  int32_t count = 0, threads = 1;
  // Rows dealt to the chroma step's threads: set before it starts.
  bool withChroma = false;
  std::atomic<int32_t> next{0};
};
ProtectTableJob gProtectTables;

// Rows r .. end - 1 of the tables (256 a table).
void ProtectTableRun(int32_t r, int32_t end) {
  const ProtectTableJob& j = gProtectTables;
  for (; r < end; ++r) {
    const int32_t sat = r % 256, L = j.lightness[r / 256];
    uint8_t* row = j.tables[r / 256] + size_t(sat) * 256 * 3;
    for (int32_t hue = 0; hue < 256; ++hue) {
      // On the 8-bit scale whatever the depth.
      const hslinline::Triple t = hslinline::HslToRgb(hue, sat, L, 255.0, true);
      row[3 * hue] = uint8_t(std::clamp(t.a, 0, 255));
      row[3 * hue + 1] = uint8_t(std::clamp(t.b, 0, 255));
      row[3 * hue + 2] = uint8_t(std::clamp(t.c, 0, 255));
    }
  }
}

int32_t ProtectTableRows(int32_t index) {
  const ProtectTableJob& j = gProtectTables;
  const int32_t rows = 256 * j.count;
  ProtectTableRun(rows * index / j.threads, rows * (index + 1) / j.threads);
  return 1;
}

void ProtectTablesDealt() {
  ProtectTableJob& j = gProtectTables;
  if (!j.withChroma) return;
  constexpr int32_t kRun = 16;
  const int32_t rows = 256 * j.count;
  for (int32_t r; !gChromaStopped.load(std::memory_order_relaxed) &&
                  (r = j.next.fetch_add(kRun, std::memory_order_relaxed)) < rows;)
    ProtectTableRun(r, std::min(r + kRun, rows));
}

// The tables to build into gProtectTables (their blocks allocated, on the 8-bit scale whatever the depth).
void PrepareProtectTables(const bool (&rebuild)[3], const int32_t (&colourCtl)[3]) {
  ProtectTableJob& tables = gProtectTables;
  tables.count = 0, tables.withChroma = false;
  tables.next.store(0);
  const int32_t depth = GetDepthMode();
  SetDepthMode(8);
  for (int32_t i = 0; i < 3; ++i) {
    if (!rebuild[i] || !AllocArray(9 + i, 256, 256, 3, 1)) continue;
    const int32_t c = ColourOf(colourCtl[i]);
    tables.tables[tables.count] = static_cast<uint8_t*>(GetArrayPointer(9 + i));
    tables.slots[tables.count] = 9 + i, tables.colours[tables.count] = c;
    tables.lightness[tables.count++] = RgbToHslComponentUncached(c & 255, (c >> 8) & 255, (c >> 16) & 255, 2);
  }
  SetDepthMode(depth);
}

// The tables' records once built whole; a half-built one is no cache.
void RecordProtectTables(bool built) {
  ProtectTableJob& tables = gProtectTables;
  for (int32_t t = 0; t < tables.count; ++t) {
    CacheRecord& r = gCache[tables.slots[t]];
    if (!built) {
      r.x0 = 0;
      continue;
    }
    r.x0 = kTableBuilt, r.second = tables.colours[t];
    ++gKeenforgeRebuildCount[tables.slots[t]];
  }
  tables.count = 0, tables.withChroma = false;
}

}  // namespace

void SetKeenforgeRenderRules(KeenforgeRuleFn autoSharpen, KeenforgeRuleFn autoSurface) {
  gAutoSharpen = autoSharpen, gAutoSurface = autoSurface;
}

void KeenforgeResetImageCache() {
  for (CacheRecord& r : gCache) r.zoom = kForceRebuild;
}

void KeenforgeInvalidateEdgeRecord() { gCache[2].param = -100; }

int32_t KeenforgeAfterRender(FilterContext*) { return 1; }

int32_t KeenforgeRender(FilterContext*) {
  FilterContext& k = gContext;
  int32_t* v = k.valueCache;
  // 1. Working scale.
  const bool sixteen = k.imageMode > 9;
  const int32_t s = sixteen ? 128 : 1, mid = sixteen ? 16384 : 128, white = 255 * s;
  const int32_t kind = KfKindOfMode(k.imageMode);
  StartTimer();
  Pass p;
  p.x0 = k.renderLeft, p.x1 = k.renderRight, p.y0 = k.renderTop, p.y1 = k.renderBottom;
  p.w = p.x1 - p.x0, p.h = p.y1 - p.y0;
  p.m = std::max(k.savedIntegers8to10[0], 0);
  p.z = std::max(k.zoom, 1);
  p.bytes = sixteen ? 2 : 1;
  p.multi = v[219] ? 0 : 1;
  const bool dialog = k.dialogShown != 0;
  // A final pass's maps are kept for the next pass on an area of the same
  // shape (the bands of one image, the next image of a batch); anything else
  // lets them go before it allocates.
  const int32_t shape[5] = {p.w, p.h, p.m, p.bytes, k.planes};
  if (dialog || !std::equal(shape, shape + 5, gParkedShape)) ReleaseParkedArrays();
  double* reals = k.product.reals;
  int32_t* ints = k.product.integers;
  // 2. Progress bands of a final pass.
  const int32_t bandHeight = k.savedIntegers8to10[1];
  int32_t band = 1, bands = 1;
  if (!dialog && k.bandedFlag && bandHeight > 0) {
    band = p.y0 / bandHeight + 1;
    bands = std::max((k.hostImageHeight + 50) / bandHeight, 1);
  }
  // 3. The sample rectangle.
  int32_t sx0 = p.x0, sx1 = p.x1, sy0 = p.y0, sy1 = p.y1;
  if (dialog && reals[0] != 0 && reals[1] != 0 && reals[10] != 0 && reals[11] != 0) {
    sx0 = int32_t(reals[0]) / p.z, sx1 = int32_t(reals[1]) / p.z;
    sy0 = int32_t(reals[10]) / p.z, sy1 = int32_t(reals[11]) / p.z;
    if (sx0 > sx1) std::swap(sx0, sx1);
    if (sy0 > sy1) std::swap(sy0, sy1);
    sx0 = std::max(sx0, 0), sy0 = std::max(sy0, 0);
    sx1 = std::min(sx1, k.passWidth - 1), sy1 = std::min(sy1, k.passHeight - 1);
  }
  const bool usable = kind >= 0 && p.w > 0 && p.h > 0;
  // 4. Dragging a sample area, or the preview switched off: the input stays.
  const bool skip = ints[2] == 100 || (dialog && v[58] == 0);
  gAbortWorkers.store(0);
  if (!skip && usable) {
    // 5.
    SetControlTextF(111, "");
    // 6. Nothing to do.
    const bool nothing = v[0] < 1 && v[92] <= 0 && !(v[10] >= 1 && v[28] == 1) && v[93] <= 0 && v[11] <= 0 &&
                         v[20] == 0 && v[8] <= 0 && v[39] != 1 && v[25] < 7;
    // Single Radius as an unsharp mask in a final pass runs fused per band.
    if (!nothing && !KfSingleRadiusRender(band, bands)) {
      // One set of threads for every threaded step: starting threads costs milliseconds under Wine.
      // A pool made here stays for the renders after it (the host's next band, the next image of a
      // batch start no threads); the plug-in ends it with its run.
      const RenderPoolScope pool(p.multi, PoolAfterScope::kKeep);
      const int32_t threads = p.multi ? std::clamp(GetCpuCount(), 1, kKeenforgeMaxThreads) : 1;
      const int32_t method = v[28];
      const bool median = v[42] != 0;
      // 7. What must be rebuilt.
      const bool r5 = Changed(5, p, 0);
      // A final pass skips the edge map where no pixel reads it: Single and
      // Adaptive Radius with the whole surface share take the sharpened value
      // alone (no edge-mask view, no glow). The dialog keeps it for its rules.
      const bool edgeUnread = !dialog && v[8] == 0 && v[20] == 0 && method != 1 && v[16] == 100;
      const bool need2 = !(v[6] >= 255 || v[9] >= 255) && !edgeUnread;
      const bool r2 = need2 && (r5 || Changed(2, p, v[5]));
      const bool need678 = method == 2;
      const bool r6 = need678 && (r5 || Changed(6, p, v[17]));
      const bool r7 = need678 && (r5 || Changed(7, p, v[21]));
      const bool r8 = need678 && (r5 || Changed(8, p, v[22]));
      const bool need0 = v[8] == 0 && v[0] >= 1 && method != 2;
      bool r0 = need0 && (r5 || Changed(0, p, v[2]));
      const bool need1 = v[8] == 0 && v[10] >= 1 && method == 1 && !(v[12] == v[2] && !median && v[0] != 0);
      const int32_t param1 = v[12] * 2 + (median ? 1 : 0);
      bool r1 = need1 && (r5 || Changed(1, p, param1));
      const bool need3 = v[11] > 0 && method == 1;
      const bool r3 = need3 && Changed(3, p, param1);
      const bool need4 = v[81] > 0 && v[82] > 0 && (kind == kKfRgb || kind == kKfLab);
      const bool r4 = need4 && Changed(4, p, v[82]);
      const int32_t colourCtl[3] = {141, 144, 147}, strengthCtl[3] = {142, 145, 148};
      bool rt[3] = {false, false, false};
      for (int32_t i = 0; i < 3 && kind == kKfRgb; ++i) {
        const CacheRecord& r = gCache[9 + i];
        const int32_t c = ColourOf(colourCtl[i]);
        rt[i] = (r.x0 == kTableBuilt && r.second != c) || (v[strengthCtl[i]] != 0 && (r.x0 != kTableBuilt || !GetArrayPointer(9 + i)));
      }
      // The default method's final pass makes its grey copy, blur and edge map
      // per band of rows beside the worker (no whole maps), where nothing else reads them.
      int32_t r0Radius = v[2];
      if (r0Radius > 0 && p.z > 1 && v[87] != 27) r0Radius = (p.z + 2 * r0Radius) / (2 * p.z);
      const bool fused = !dialog && method == 0 && r5 && r0 && (!need2 || (r2 && v[5] <= 0)) && !r1 && !r3 && !r6 &&
                         !r7 && !r8 && KfDefaultFusedApplies(r0Radius);
      // 8. The progress total.
      const int64_t w = p.w, h = p.h;
      int64_t T = h;  // the worker
      if (r5) T += h;
      if (r2) T += h + (v[5] > 0 ? w + h : 0);
      if (r6) T += (r2 ? 0 : h) + (v[17] > 0 ? w + h : 0);
      if (r7) T += w + h;
      if (r8) T += w + h;
      if (r0) T += w + h;
      if (r1) T += median ? h : w + h;
      if (r3) T += median ? h : w + h;
      if (r4) T += h;
      Progress pr;
      pr.done = (band - 1) * T;
      pr.total = T * bands;
      const int64_t fusedUnits = r5 ? 3 * h + w + (r2 ? h : 0) : 0;
      // 9. The grey copy.
      if (r5 && !fused && !Stopped() && Alloc(5, p)) {
        KfGreyCopyBands(5, p.multi);
        Record(5, p, 0);
        pr.Step(h);
      }
      // 10. The edge map.
      bool blurred6 = false;
      if (r2 && !fused && !Stopped() && Alloc(2, p)) {
        gEdgeMeasure = KfSobelEdgeBands(5, 2, sx0 - p.x0, sx1 - p.x0, sy0 - p.y0, sy1 - p.y0, p.multi);
        // A final pass (no rule changes a radius after this) blurs the edge map into 6 at once.
        if (r6 && Alloc(6, p) && !(blurred6 = !dialog && KernelBlurFrom(2, 6, v[17], p, true)))
          CopyArrayThreads(2, 6, threads);
        if (gEdgeMeasure > 0 && gAutoSharpen && (v[99] == 0 || v[99] == 7 || v[99] == 8) && dialog && v[92] >= 2 &&
            (v[85] != 0 || (v[36] == 0 && v[105] != 0)) && v[36] != 4 && v[36] != 8) {
          const int32_t radius = v[2], surface = v[12];
          gAutoSharpen();
          if (v[2] != radius && need0 && !r0) r0 = true, pr.total += (w + h) * bands;
          if (v[12] != surface && need1 && !r1) r1 = true, pr.total += (h + (median ? 0 : w)) * bands;
        }
        pr.Step(h);
        if (v[5] > 0 && !Stopped()) {
          RadiusBlur(2, v[5], p, true);
          pr.Step(w + h);
        }
        if (dialog && v[44] != 0) SetValue(9, HistogramThreads(2, p.multi));
        Record(2, p, v[5], v[44]);
      }
      // 11. The surface rule, then the remaining intermediates.
      if (dialog && v[93] >= 2 && v[36] != 7 && gAutoSurface && !Stopped()) {
        const int32_t surface = v[12];
        gAutoSurface();
        if (v[12] != surface && need1 && !r1) r1 = true, pr.total += (h + (median ? 0 : w)) * bands;
      }
      if (r6 && !Stopped()) {
        if (!r2 && Alloc(6, p)) {
          SobelEdgeThreads(5, 6, 0, sx0 - p.x0, sx1 - p.x0, sy0 - p.y0, sy1 - p.y0, p.multi);
          pr.Step(h);
        }
        if (GetArrayPointer(6) && !Stopped()) {
          if (v[17] > 0) {
            if (!blurred6) RadiusBlur(6, v[17], p, true);
            pr.Step(w + h);
          }
          if (dialog) SetValue(128, HistogramThreads(6, p.multi));
          Record(6, p, v[17]);
        }
      }
      const int32_t kernelArrays[2][2] = {{7, 21}, {8, 22}};
      for (const auto& ka : kernelArrays) {
        if (!(ka[0] == 7 ? r7 : r8) || Stopped() || !Alloc(ka[0], p)) continue;
        // In 16 bits each thread blurs its own band of rows both ways (the map's
        // pages written once, by one thread); the 8-bit passes are quicker apart.
        const bool blurred = v[ka[1]] > 0 && (sixteen ? KfBlurArrayFrom(5, ka[0], v[ka[1]], p.multi)
                                                      : GaussianBlurArrayFrom(5, ka[0], v[ka[1]], 1, p.multi));
        if (!blurred) {
          CopyArrayThreads(5, ka[0], threads);
          if (v[ka[1]] > 0) GaussianBlurArray(ka[0], v[ka[1]], 1, p.multi);
        }
        Record(ka[0], p, v[ka[1]]);
        pr.Step(w + h);
      }
      if (r0 && !fused && !Stopped() && Alloc(0, p)) {
        RadiusBlurOf5(0, v[2], p, threads);
        Record(0, p, v[2]);
        pr.Step(w + h);
      }
      const int32_t param1Now = v[12] * 2 + (median ? 1 : 0);
      if (r1 && !Stopped() && Alloc(1, p)) {
        if (median) {
          gThreadParam1 = int32_t(pr.done), gThreadParam2 = int32_t(pr.total);
          MedianThreads(5, 1, v[12], p.multi);
        } else {
          RadiusBlurOf5(1, v[12], p, threads);
        }
        Record(1, p, param1Now);
        pr.Step(median ? h : w + h);
      }
      if (r3 && !Stopped() && Alloc(3, p, std::max(k.planes, 1))) {
        if (median) {
          gThreadParam1 = int32_t(pr.done), gThreadParam2 = int32_t(pr.total);
          // The chroma's threads free the image copy while they work.
          MedianThreads(-1, 3, v[12], p.multi, r4 && threads > 1);
        } else {
          CopyImageToArray3(threads);
          RadiusBlur(3, v[12], p, true);
        }
        Record(3, p, param1Now);
        pr.Step(median ? h : w + h);
      }
      // 12. The blurred doubled chroma.
      bool aborted = Stopped();
      bool tablesBuilt = false;
      if (!aborted && r4 && Alloc(4, p, 2)) {
        // The tables' rows go to the chroma step's threads as they finish its rows (no step of their own).
        PrepareProtectTables(rt, colourCtl);
        gProtectTables.withChroma = tablesBuilt = true;
        gChroma = ChromaJob{p.x0, p.y0, p.m, p.x1 - p.x0, p.y1 - p.y0, kind, sixteen, mid, pr.done, pr.total,
                            p.multi ? std::clamp(GetCpuCount(), 1, kKeenforgeMaxThreads) : 1};
        gChromaStopped.store(false);
        gChromaNext.store(0);
        if (gChroma.threads < 2 || !RunOnRenderThreads(ChromaRows, gChroma.threads))
          for (int32_t t = 0; t < gChroma.threads; ++t) ChromaRows(t);
        aborted = gChromaStopped.load();
        gProtectTables.withChroma = false;
        if (aborted) {
          RecordProtectTables(false);
          FreeArray(4);  // half a chroma map is no cache
        } else {
          pr.done += h;
          RadiusBlur(4, v[82], p, true);
          Record(4, p, v[82]);
        }
      }
      ReleaseMedianCopy();
      if (aborted) {
        // The abort may have cut any of them short, or left one made from an
        // older one it depends on: the next render makes them all again.
        const std::pair<bool, int32_t> remade[] = {{r5, 5}, {r2, 2}, {r6, 6}, {r7, 7}, {r8, 8},
                                                   {r0, 0}, {r1, 1}, {r3, 3}, {r4, 4}};
        for (const auto& [again, array] : remade)
          if (again) FreeArray(array);
      } else {
        // 13. The protection tables, on the 8-bit scale whatever the depth.
        SetDepthMode(8);
        ProtectTableJob& tables = gProtectTables;
        if (!tablesBuilt) {
          PrepareProtectTables(rt, colourCtl);
          tables.threads = std::max(threads, 1);
          if (tables.count > 0 && (tables.threads < 2 || !RunOnRenderThreads(ProtectTableRows, tables.threads)))
            for (int32_t t = 0; t < tables.threads; ++t) ProtectTableRows(t);
        }
        RecordProtectTables(true);
        // 14. The worker.
        const int32_t n = v[219] ? 1 : std::clamp(GetCpuCount(), 1, kKeenforgeMaxThreads);
        gThreadCount = n;
        gThreadParam1 = int32_t(pr.done), gThreadParam2 = int32_t(pr.total);
        // A key pressed since the last report (every step before may have been
        // kept) stops the render before any row is written.
        const bool stopNow = TestAbort() != 0;
        gAbortWorkers.store(stopNow ? 1 : 0);
        if (stopNow) {
        } else if (fused && KfDefaultFusedRender(r0Radius, r2, sx0 - p.x0, sx1 - p.x0, sy0 - p.y0, sy1 - p.y0, pr.done,
                                          fusedUnits, pr.total, &gEdgeMeasure)) {
        } else {
          KeenforgeEffectWorkerStart();
          if (n < 2 || !RunOnRenderThreads(KeenforgeEffectWorker, n))
            for (int32_t t = 0; t < n; ++t) KeenforgeEffectWorker(t);
        }
        gThreadCount = 1;
        // A full-size render stopped half-way is no result.
        if (gAbortWorkers.load() && gGlobals->result == 0) RequestAbort();
      }
    }
    // 15. Timing.
    const double ms = GetElapsedMs();
    const double area = std::max(1.0, double(p.w) * double(p.h));
    SetControlTextF(111, "%.3f s -> %.1f s", ms / 1000.0,
                    ms * (double(k.hostImageWidth) * double(k.hostImageHeight) / 1000.0) / (area / 1000.0) / 1000.0);
    SetDepthMode(sixteen ? 16 : 8);
  }
  if (!dialog) {
    // 16. Without a dialog every pass starts afresh (on the kept blocks, when its
    // shape is this one's); what this pass did not take again goes back first.
    ReleaseParkedArrays();
    for (const int32_t a : kPassArrays) ParkArray(a);
    std::copy(shape, shape + 5, gParkedShape);
  } else if (usable) {
    const int32_t split = v[25];
    if (split == 2 || split == 3) {
      const int32_t x = p.x0 + p.w / 2;
      for (int32_t y = p.y0; y < p.y1; ++y) DashPixel(k, sixteen, x, y, y % 2 ? white : 0);
    } else if (split == 4 || split == 5) {
      const int32_t y = p.y0 + p.h / 2;
      for (int32_t x = p.x0; x < p.x1; ++x) DashPixel(k, sixteen, x, y, x % 2 ? white : 0);
    } else if (split >= 7 && split <= 9) {
      for (int32_t j = 1; j <= 4; ++j)
        for (int32_t y = p.y0; y < p.y1; ++y) DashPixel(k, sixteen, p.x0 + p.w * j / 5, y, y % 2 ? white : 0);
    } else if (split >= 11 && split <= 13) {
      for (int32_t j = 1; j <= 4; ++j)
        for (int32_t x = p.x0; x < p.x1; ++x) DashPixel(k, sixteen, x, p.y0 + p.h * j / 5, x % 2 ? white : 0);
    }
    // 17. The sample frame.
    if (v[99] != 3 && v[99] != 4 && v[99] != 5 && v[99] != 6 && reals[1] != 0 && reals[11] != 0 && p.x1 > sx0 &&
        p.x0 <= sx1 && p.y1 > sy0 && p.y0 <= sy1) {
      const int32_t planes = std::min(std::max(k.planes, 1), 4);
      auto frame = [&](int32_t x, int32_t y, int32_t along) {
        if (x < p.x0 || x >= p.x1 || y < p.y0 || y >= p.y1) return;
        const int32_t value = std::abs(along) % 6 < 3 ? 0 : white;
        for (int32_t c = 0; c < planes; ++c) {
          int32_t cv = value;
          if (k.imageMode == 9 && (c == 1 || c == 2)) cv = mid;
          if (c == 3) cv = sixteen ? 65535 : 255;
          Pixel(sixteen, x, y, c, cv);
        }
      };
      for (int32_t y = sy0; y <= sy1; ++y) frame(sx0, y, y), frame(sx1, y, y);
      for (int32_t x = sx0; x <= sx1; ++x) frame(x, sy0, x), frame(x, sy1, x);
    }
    // 18. The value log of the last two passes.
    if (ints[2] == 0 && GetArrayPointer(12)) {
      reals[25] += 1;
      for (int32_t i = 0; i < 245; ++i) SetArrayValue(12, i, 0, 0, GetArrayValue(12, i, 1, 0));
      for (int32_t i = 0; i < 240; ++i)
        SetArrayValue(12, i, 1, 0, GetControlClass(i) == 10 && i != 207 ? int32_t(GetControlBackColor(i)) : v[i]);
      const int32_t tail[5] = {p.z, int32_t(reals[0]), int32_t(reals[10]), int32_t(reals[1]), int32_t(reals[11])};
      for (int32_t i = 0; i < 5; ++i) SetArrayValue(12, 240 + i, 1, 0, tail[i]);
    }
  }
  // 19.
  reals[16] = 1234.0;
  if (dialog) {
    UpdateProgress(0, 0);
    RedrawControl(111, 0), RedrawControl(99, 0), RedrawControl(97, 0);
    if (v[109] == 1 && !GetArrayPointer(19)) {
      MakeControlThumbnail(204, 19);
      DrawNavigator(204, 19);
    }
  }
  return 1;
}

void KeenforgeBuildCurves() {
  const int32_t* v = gContext.valueCache;
  const bool sixteen = gContext.imageMode > 9;
  const int32_t M = sixteen ? 32768 : 255, bytes = sixteen ? 2 : 1;
  std::vector<int32_t> curve(size_t(M) + 1), glow(size_t(M) + 1);
  auto store = [&](int32_t slot, const std::vector<int32_t>& values) {
    if (!AllocArray(slot, M + 1, 1, 1, bytes)) return;
    for (int32_t x = 0; x <= M; ++x) SetArrayValue(slot, x, 0, 0, values[size_t(x)]);
  };
  if (KfEdgeCurveActive(v)) {
    KfEdgeCurves(v, sixteen, curve.data(), v[20] != 0 ? glow.data() : nullptr);
    store(13, curve);
    if (v[20] != 0) store(16, glow);
  } else if (v[20] != 0) {
    for (int32_t x = 0; x <= M; ++x) glow[size_t(x)] = x;
    store(16, glow);
  }
  if (v[23] < 100 && v[28] == 2) {
    KfDetailCurve(v[23], sixteen, curve.data());
    store(14, curve);
  }
}
