// Tintvane's preset thumbnails: the sample charts, the framed image source,
// the loop that applies each preset to the value cache and renders the
// thumbnails side by side with Tintvane's render (one a thread, each in a slot
// bank of its own, the presets applied while the first renders run), and the
// snapshot that gives the user's settings back afterwards.
#include "products/tintvane/thumbnails/TintvaneThumbnails.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
#include "framework/Preview.h"
#include "framework/Progress.h"
#include "framework/Sampling.h"
#include "framework/Skins.h"
#include "framework/Threads.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/tintvane/presets/TintvanePresets.h"
#include "products/tintvane/render/TintvaneRender.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int32_t kNoImageList = 9;
constexpr int32_t kShellImageList = 393;
constexpr int32_t kTimingTip = 394;
constexpr int32_t kViewOptions = 313;
constexpr int32_t kMaskView = 16;
constexpr int32_t kGradDensity = 140, kNdGradDensity = 187;
constexpr int32_t kSettingControls = 310;
constexpr int32_t kColourBoxes[] = {15, 29, 35, 68, 119, 120, 123, 128, 131, 135, 137};

int32_t sChartKey = -1;  // the key the charts were last built for
int32_t sImageKey = -1;  // the key the framed image source was last built for
bool sPumpedOnce = false;

bool AllocRgb(int32_t slot, int32_t w, int32_t h) { return AllocArray(slot, std::max(w, 1), std::max(h, 1), 3, 1) == 1; }

void SetRgb(int32_t slot, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
  SetArrayValue(slot, x, y, 0, r);
  SetArrayValue(slot, x, y, 1, g);
  SetArrayValue(slot, x, y, 2, b);
}

void PutIntoImageList(int32_t slot, int32_t index, int32_t array) {
  if (!GetArrayPointer(array)) return;
  HBITMAP bitmap = CreateBitmapFromArray(array);
  if (!bitmap) return;
  SetImageListImage(slot, index, bitmap, nullptr);
  DeleteObject(bitmap);
}

int32_t sListSlot = 0;
void PutRow(int32_t row, int32_t array) { PutIntoImageList(sListSlot, row, array); }

bool VistaThemes() { return AreThemesActive() && GetWindowsVersion() >= 11; }

// A pattern drawn into the inner (w - 4) x (h - 4) area of array 41 and framed into its chart.
template <typename Pixel>
void BuildChart(int32_t slot, int32_t w, int32_t h, Pixel pixel) {
  const int32_t iw = std::max(w - 4, 1), ih = std::max(h - 4, 1);
  if (!AllocRgb(kTvThumbWork, iw, ih)) return;
  FillArray(kTvThumbWork, 128);
  for (int32_t y = 0; y < ih; ++y)
    for (int32_t x = 0; x < iw; ++x) {
      int32_t rgb[3];
      pixel(x, y, iw, ih, rgb);
      SetRgb(kTvThumbWork, x, y, rgb[0], rgb[1], rgb[2]);
    }
  NoirvaneFrameThumbnail(slot, kTvThumbWork, w, h);
}

// Controls, curves and tables around a run.
struct Snapshot {
  bool taken = false;
  int32_t values[kSettingControls];
  int32_t counts[7];
  std::vector<int32_t> curves, selective, hues;
} sSnapshot;

void SaveCells(std::vector<int32_t>& to, int32_t slot, int32_t xs, int32_t ys, int32_t planes) {
  to.clear();
  if (!GetArrayPointer(slot)) return;
  for (int32_t k = 0; k < planes; ++k)
    for (int32_t y = 0; y < ys; ++y)
      for (int32_t x = 0; x < xs; ++x) to.push_back(GetArrayValue(slot, x, y, k));
}

void RestoreCells(const std::vector<int32_t>& from, int32_t slot, int32_t xs, int32_t ys, int32_t planes) {
  if (from.empty() || !GetArrayPointer(slot)) return;
  size_t i = 0;
  for (int32_t k = 0; k < planes; ++k)
    for (int32_t y = 0; y < ys; ++y)
      for (int32_t x = 0; x < xs; ++x) SetArrayValue(slot, x, y, k, from[i++]);
}

void TakeSnapshot() {
  FilterContext& c = gContext;
  std::memcpy(sSnapshot.values, c.valueCache, sizeof sSnapshot.values);
  std::memcpy(sSnapshot.counts, gCurvePointCount, sizeof sSnapshot.counts);
  SaveCells(sSnapshot.curves, kNvCurveArray, 16, 2, 7);
  SaveCells(sSnapshot.selective, kNvSelectiveArray, 9, 5, 1);
  SaveCells(sSnapshot.hues, kNvHueRangeArray, 9, 7, 1);
  sSnapshot.taken = true;
}

}  // namespace

// ---- defaults ----

void TintvaneLoadDefaultValues() {
  // The control table's starting values, as a reset leaves them: a control
  // without a default starts at 0 (the framework's "no default" is -1, which a
  // check box such as the mask display would read as on), a colour box at its colour.
  for (int32_t ctl = 0; ctl < kSettingControls; ++ctl) gContext.valueCache[ctl] = 0;
  for (int32_t i = 0; i < kTvControlRowCount; ++i) {
    const NvControlRow& r = kTvControlRows[i];
    if (!r.controlClass || r.ctl < 0 || r.ctl >= kSettingControls) continue;
    if (r.hasDefault) gContext.valueCache[r.ctl] = r.defaultValue;
    else if (r.hasValue && r.valueKind == NvRgb) gContext.valueCache[r.ctl] = r.value;
  }
  NoirvaneEnsurePresetArrays();
  NoirvaneResetCurves(0, 6);
  NoirvaneResetSelectiveTables();
}

// ---- charts ----

void TintvaneBuildCharts(int32_t w, int32_t h) {
  BuildChart(kTvChartGrey, w, h, [](int32_t, int32_t, int32_t, int32_t, int32_t* c) { c[0] = c[1] = c[2] = 128; });
  BuildChart(kTvChartChecker, w, h, [](int32_t x, int32_t y, int32_t, int32_t, int32_t* c) {
    c[0] = c[1] = c[2] = ((x / 10) & 1) == ((y / 10) & 1) ? 255 : 0;
  });
  BuildChart(kTvChartRamp, w, h, [](int32_t x, int32_t, int32_t iw, int32_t, int32_t* c) {
    c[0] = c[1] = c[2] = std::min(x * 255 / iw, 255);
  });
  BuildChart(kTvChartColour, w, h, [](int32_t x, int32_t y, int32_t iw, int32_t ih, int32_t* c) {
    const int32_t hue = x * 255 / iw, sat = 255 - y * 255 / ih;
    for (int32_t k = 0; k < 3; ++k) c[k] = HslToRgbComponent(hue, sat, 128, k);
  });
  BuildChart(kTvChartFilmStrip, w, h, [](int32_t x, int32_t y, int32_t iw, int32_t ih, int32_t* c) {
    const bool bars = (ih / 30 < y && y < 4 * ih / 30) || (26 * ih / 30 < y && y < 29 * ih / 30);
    const int32_t period = std::max(iw / 5, 1);  // a chart narrower than 5 pixels has one period
    c[0] = c[1] = c[2] = bars && (x + iw / 20) % period >= iw / 10 ? 255 : 0;
  });
  FreeArray(kTvThumbWork);
}

int32_t TintvaneChartSwitch(int32_t row) {
  switch (row) {
    case kTvFilmStripRow: return kTvChartFilmStrip;
    case 182: case 342: case 346: case 445: case 456: case 565: case 582: case kTvFirstFileThumbnail:
      return kTvChartGrey;
    case 366: return kTvChartChecker;
    case 389: case 590: return kTvChartRamp;
    case 343: case 431: case 531: case 537: case 600: return kTvChartColour;
    default: return row < kTvFilmStripRow ? kTvChartGrey : -1;
  }
}

// ---- the render context of a run ----

TvThumbnailContext::TvThumbnailContext(int32_t w, int32_t h, int32_t imageWidth) {
  FilterContext& c = gContext;
  const int32_t s[12] = {c.imageMode,   c.zoom,         c.passWidth,   c.passHeight,  c.wholeSize[0],  c.wholeSize[1],
                         c.hostImageWidth, c.hostImageHeight, c.renderLeft, c.renderRight, c.renderTop, c.renderBottom};
  std::memcpy(saved_, s, sizeof saved_);
  const int32_t iw = std::max(w - 4, 1), ih = std::max(h - 4, 1);
  c.imageMode = 3;
  // Size-dependent effects scale to the thumbnail as they do on a preview of the whole image.
  c.zoom = std::max(1, imageWidth / iw);
  c.passWidth = iw, c.passHeight = ih;
  c.wholeSize[0] = iw, c.wholeSize[1] = ih;
  c.hostImageWidth = iw, c.hostImageHeight = ih;
  // The picture inside the frame of array 41.
  c.renderLeft = 1, c.renderRight = w - 3, c.renderTop = 1, c.renderBottom = h - 3;
  gThumbnailMode = 1;
  if (WorkerPoolSize() == 0) CreateWorkerPool();
}

TvThumbnailContext::~TvThumbnailContext() {
  FilterContext& c = gContext;
  c.imageMode = saved_[0], c.zoom = saved_[1], c.passWidth = saved_[2], c.passHeight = saved_[3];
  c.wholeSize[0] = saved_[4], c.wholeSize[1] = saved_[5];
  c.hostImageWidth = saved_[6], c.hostImageHeight = saved_[7];
  c.renderLeft = saved_[8], c.renderRight = saved_[9], c.renderTop = saved_[10], c.renderBottom = saved_[11];
}

// ---- the loop ----

namespace {

// An array's shape and bytes, to be laid into a slot again.
struct Held {
  int32_t x = 0, y = 0, planes = 0, bytes = 0, border = 0;
  std::vector<uint8_t> data;
  void Take(int32_t slot) {
    data.clear();
    if (!GetArrayPointer(slot)) return;
    border = gArrayBorder[slot];
    x = gArrayXSize[slot] - 2 * border, y = gArrayYSize[slot] - 2 * border;
    planes = gArrayPlanes[slot], bytes = gArrayElementBytes[slot];
    const uint8_t* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
    data.assign(p, p + gArrayByteSize[slot]);
  }
  void Put(int32_t slot) const {
    if (data.empty()) {
      FreeArray(slot);
      return;
    }
    if (AllocArrayEx(slot, x, y, planes, bytes, border) && gArrayByteSize[slot] == int64_t(data.size()))
      std::memcpy(GetArrayPointer(slot), data.data(), data.size());
  }
};

// One thumbnail: what its preset left in the value cache and the tables, the
// array it renders (or, unrendered, shows), and its picture once rendered.
struct ThumbJob {
  int32_t row = 0, source = 0;
  bool render = false;
  bool failed = false;            // its render could not have its memory: shown unrendered
  std::atomic<bool> done{false};  // its picture is ready to be put
  std::vector<int32_t> values;
  int32_t counts[7] = {};
  Held curves, selective, hues, result;
};

// The benchmark's record of the runs (null: none is kept).
TvThumbTimeline* sTimeline = nullptr;

double Milliseconds() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

double ProcessorMs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

// The thumbnails of a run side by side, one a thread: each thread renders in
// a slot bank and a context of its own, one thumbnail after the other. The
// calling thread (index 0) applies the presets first, handing each job out as
// it is made, then renders too and puts the pictures that are ready, in row order.
struct ThumbBatch {
  std::vector<ThumbJob>* jobs = nullptr;
  std::vector<FilterContext> contexts;
  std::atomic<int32_t> made{0};  // jobs 0 .. made - 1 are ready to render (thread 0 makes them)
  std::atomic<int32_t> next{0};
  std::atomic<int32_t> finished{0};
  double start = 0;  // the run's, for the timeline
  size_t put = 0;  // the rows put so far (thread 0's)
  void (*putRow)(int32_t row, int32_t array) = nullptr;
  // What making the jobs needs (thread 0's).
  int32_t first = 0;
  bool charts = false;
  void (*loadDefaults)() = nullptr;
};
ThumbBatch* sBatch = nullptr;

// Puts the rows from the first not yet put as far as they are ready (all when `all`).
void PutReady(ThumbBatch& b, bool all) {
  std::vector<ThumbJob>& jobs = *b.jobs;
  for (; b.put < jobs.size() && (all || jobs[b.put].done.load(std::memory_order_acquire)); ++b.put) {
    ThumbJob& j = jobs[b.put];
    if (!j.render) {
      b.putRow(j.row, j.source);
      continue;
    }
    j.result.Put(kTvThumbWork);
    b.putRow(j.row, kTvThumbWork);
    j.result = Held{};
  }
}

// Whether a row renders at all: the film strip of the charts and the rows
// without a preset show their source.
bool RowRenders(int32_t r, bool charts) {
  if (charts && r == kTvFilmStripRow) return false;
  return !(r < kTvPresetRows && kTvPresetTable[r][0] < 1);
}

// Row r's preset applied to the value cache and the shared tables (on the
// calling thread: it goes through them), what it left kept for its render.
void MakeJob(const ThumbBatch& b, ThumbJob& j, int32_t r, int32_t source) {
  FilterContext& c = gContext;
  b.loadDefaults();
  if (r >= kTvFirstFileThumbnail) {
    // A file that cannot be read leaves the defaults: the row shows them rendered.
    const char* path = NoirvaneOwnPresetPath(r - kTvFirstFileThumbnail);
    if (path && path[0]) TintvaneReadPresetFile(path, 0);
  } else {
    TintvaneApplyBuiltinPreset(r, 0);
  }
  if (r > kTvPresetRows - 19 && r < kTvPresetRows) c.valueCache[kMaskView] = 1;
  if (b.charts && r >= 287 && r <= 341) c.valueCache[kGradDensity] /= 2;
  if (b.charts && r >= 342 && r <= 365) c.valueCache[kNdGradDensity] /= 2;
  j.source = source;
  j.render = true;
  j.values.assign(c.valueCache, c.valueCache + kControlCount);
  std::memcpy(j.counts, gCurvePointCount, sizeof j.counts);
  j.curves.Take(kNvCurveArray);
  j.selective.Take(kNvSelectiveArray);
  j.hues.Take(kNvHueRangeArray);
}

// The jobs in row order, each handed out as soon as it is made.
void MakeJobs(ThumbBatch& b) {
  std::vector<ThumbJob>& jobs = *b.jobs;
  int32_t current = b.charts ? kTvChartGrey : kTvThumbSource;
  for (size_t i = 0; i < jobs.size(); ++i) {
    ThumbJob& j = jobs[i];
    const int32_t r = b.first + int32_t(i);
    j.row = r;
    if (b.charts) {
      const int32_t want = TintvaneChartSwitch(r);
      if (want >= 0) current = want;
    }
    if (!RowRenders(r, b.charts)) {
      j.source = b.charts && r == kTvFilmStripRow ? current : b.charts ? kTvChartGrey : kTvThumbSource;
      j.done = true;
      b.made.store(int32_t(i) + 1, std::memory_order_release);
      continue;
    }
    try {
      MakeJob(b, j, r, current);
    } catch (const std::bad_alloc&) {
      j.render = false, j.failed = true, j.source = current;
      j.values.clear();
      j.curves = j.selective = j.hues = Held{};
      j.done = true;
    }
    b.made.store(int32_t(i) + 1, std::memory_order_release);
  }
}

// One job's render in `bank`; false when some of its memory could not be had
// (what it rendered then is no picture of its preset).
bool RenderJob(ThumbJob& j, FilterContext& k, int32_t bank) {
  // Every thumbnail from an empty bank: nothing of the one before it is read,
  // only the memory stays for the next.
  EmptyArrayBank(bank);
  try {
    std::memcpy(k.valueCache, j.values.data(), sizeof k.valueCache);
    j.curves.Put(ArrayBankSlot(bank, kNvCurveArray));
    j.selective.Put(ArrayBankSlot(bank, kNvSelectiveArray));
    j.hues.Put(ArrayBankSlot(bank, kNvHueRangeArray));
    CopyArray(j.source, ArrayBankSlot(bank, kTvThumbWork));
    if (TakeArrayBankFailure(bank)) return false;
    TintvaneRenderInBank(&k, bank, j.counts);
    if (TakeArrayBankFailure(bank) || !GetArrayPointer(ArrayBankSlot(bank, kTvThumbWork))) return false;
    j.result.Take(ArrayBankSlot(bank, kTvThumbWork));
  } catch (const std::bad_alloc&) {
    j.result = Held{};
    return false;
  }
  return true;
}

// Thread t's share of the run; thread 0 makes the jobs first and puts the pictures.
int32_t RenderThumbJobs(int32_t t) {
  ThumbBatch& b = *sBatch;
  if (t < 0 || t >= int32_t(b.contexts.size())) return 1;
  TvThumbThreadTimes* times = sTimeline && t < kArrayBankCount ? &sTimeline->thread[t] : nullptr;
  const double processor = times ? ProcessorMs() : 0;
  double at = times ? Milliseconds() : 0;
  // The time since `at` added to `field`, `at` moved on.
  auto lap = [&](double TvThumbThreadTimes::*field) {
    if (!times) return;
    const double now = Milliseconds();
    times->*field += now - at;
    at = now;
  };
  if (times) times->start = at - b.start;
  if (t == 0) MakeJobs(b), lap(&TvThumbThreadTimes::making);
  FilterContext& k = b.contexts[size_t(t)];
  const int32_t bank = t;
  const int32_t count = int32_t(b.jobs->size());
  // Thread 0 leaves the last jobs to the others: it has the pictures to put,
  // and a render it starts late would keep them all waiting at the end.
  const int32_t n = int32_t(b.contexts.size());
  const int32_t stop = t == 0 && n > 1 ? count - 2 * n : count;
  for (int32_t i = b.next.load() < stop ? b.next.fetch_add(1) : count; i < count;
       i = b.next.load() < stop ? b.next.fetch_add(1) : count) {
    while (b.made.load(std::memory_order_acquire) <= i) SwitchToThread();
    lap(&TvThumbThreadTimes::waiting);
    ThumbJob& j = (*b.jobs)[size_t(i)];
    if (j.render && !RenderJob(j, k, bank)) j.render = false, j.failed = true;
    if (times) times->jobs += j.render;
    j.done.store(true, std::memory_order_release);
    b.finished.fetch_add(1, std::memory_order_release);
    lap(&TvThumbThreadTimes::rendering);
    if (t == 0) PutReady(b, false), lap(&TvThumbThreadTimes::putting);
  }
  FreeArrayBank(bank);
  lap(&TvThumbThreadTimes::rendering);
  // The last pictures put as the others finish theirs, not after them all.
  if (t == 0)
    while (b.finished.load(std::memory_order_acquire) < count) {
      PutReady(b, false);
      lap(&TvThumbThreadTimes::putting);
      SwitchToThread();
      lap(&TvThumbThreadTimes::waiting);
    }
  if (times) times->end = at - b.start, times->processor = ProcessorMs() - processor;
  return 1;
}

}  // namespace

void TintvaneSetThumbnailTimeline(TvThumbTimeline* timeline) { sTimeline = timeline; }

int32_t TintvaneRenderThumbnailRows(int32_t first, int32_t end, bool charts, void (*loadDefaults)(),
                                    void (*put)(int32_t row, int32_t array), int32_t* failures) {
  FilterContext& c = gContext;
  std::vector<ThumbJob> jobs(size_t(std::max(end - first, 0)));
  int32_t renders = 0;
  for (int32_t r = first; r < end; ++r) renders += RowRenders(r, charts);
  ThumbBatch batch;
  batch.start = sTimeline ? Milliseconds() : 0;
  batch.jobs = &jobs;
  batch.putRow = put;
  batch.first = first, batch.charts = charts, batch.loadDefaults = loadDefaults;
  // The renders side by side, the pictures put in row order.
  const int32_t threads = c.valueCache[329] ? 1 : std::clamp(GetCpuCount(), 1, kArrayBankCount);
  // The contexts copied before the presets go through the value cache: each
  // render takes its values from its job.
  batch.contexts.assign(size_t(std::clamp(std::min(threads, renders), 1, kArrayBankCount)), c);
  sBatch = &batch;
  if (renders == 0) {
    RenderThumbJobs(0);
  } else {
    const int32_t savedDepth = GetDepthMode();
    SetDepthMode(8);
    gAbortWorkers.store(0);
    {
      // On the run's pool (made with the context) rather than threads started for it.
      const RenderPoolScope pool(threads > 1 ? 1 : 0);
      if (batch.contexts.size() < 2 || !RunOnRenderThreads(RenderThumbJobs, int32_t(batch.contexts.size()))) {
        // No threads could be had (none ran a share): this thread renders every job.
        batch.contexts.resize(1);
        RenderThumbJobs(0);
      }
    }
    SetDepthMode(savedDepth);
  }
  sBatch = nullptr;
  PutReady(batch, true);
  if (sTimeline) sTimeline->threads = int32_t(batch.contexts.size()), sTimeline->run = Milliseconds() - batch.start;
  int32_t failed = 0, rendered = 0;
  for (const ThumbJob& j : jobs) failed += j.failed, rendered += j.render;
  if (failures) *failures = failed;
  return rendered;
}

void TintvaneRestoreSnapshot() {
  if (!sSnapshot.taken) return;
  FilterContext& c = gContext;
  for (int32_t ctl = 0; ctl < kSettingControls; ++ctl) {
    if (gParams && gParams->controls[ctl].created) SetControlValue(ctl, sSnapshot.values[ctl]);
    else c.valueCache[ctl] = sSnapshot.values[ctl];
  }
  for (int32_t ctl : kColourBoxes)
    if (gParams && gParams->controls[ctl].created) SetControlBackColor(ctl, COLORREF(sSnapshot.values[ctl]));
  // The tables come back before the followers run: they pump messages, and a
  // preview rendered then records an undo step of whatever it finds.
  std::memcpy(gCurvePointCount, sSnapshot.counts, sizeof sSnapshot.counts);
  RestoreCells(sSnapshot.curves, kNvCurveArray, 16, 2, 7);
  RestoreCells(sSnapshot.selective, kNvSelectiveArray, 9, 5, 1);
  RestoreCells(sSnapshot.hues, kNvHueRangeArray, 9, 7, 1);
  if (gDialogWindow) {
    FireEvent(kTvMaskMethod, EventChange, 0);
    FireEvent(270, EventChange, 0);
  }
}

void TintvaneRenderThumbnails(int32_t list, int32_t W, int32_t H, int32_t key, int32_t, int32_t filesOnly) {
  FilterContext& c = gContext;
  HCURSOR cursor = GetCursor();
  double scale = 1.0, scaleY = 1.0;
  GetScreenDpiScale(&scale, &scaleY);
  const int32_t s = scale > 1.0 ? int32_t(9 * scale) : 8;
  const int32_t adjust = (GetControlValue(kViewOptions) & 0x100) ? 1 : 0;
  // Thumbnails of the image with the Thumbnails view, of the charts with the Icons view.
  gSampleThumbnails = (GetControlValue(kViewOptions) & 1) ? 0 : 1;
  const bool charts = gSampleThumbnails == 1;
  W = std::max(W, 5), H = std::max(H, 5);

  if (!NoirvaneThumbnailImageReady()) {
    // No image: one black picture for every item, nothing rendered.
    if (CreateImageList(kNoImageList, W, H, 1, 1, 0)) {
      AllocRgb(kTvThumbWork, W, H);
      FillArray(kTvThumbWork, 0);
      PutIntoImageList(kNoImageList, 0, kTvThumbWork);
      FreeArray(kTvThumbWork);
      SetListViewImageList(list, kNoImageList);
      for (int32_t i = 0, n = GetItemCount(list); i < n; ++i) SetListItemImage(list, i, 0);
    }
    SetIconSpacing(list, W + 12, H + s, adjust);
    return;
  }
  HIMAGELIST existing = GetImageList(gSampleThumbnails);
  if (filesOnly) {
    // The preset files join thumbnails already there, at their size and on their source;
    // without them the next full run renders the files too.
    int32_t cx = 0, cy = 0;
    if (!existing || !ImageList_GetIconSize(existing, &cx, &cy) ||
        ImageList_GetImageCount(existing) < kTvFirstFileThumbnail)
      return;
    if (charts ? !GetArrayPointer(kTvChartGrey) : !GetArrayPointer(kTvFramedImage)) return;
    W = cx, H = cy;
    key = charts ? sChartKey : sImageKey;
  }

  DestroyImageList(kNoImageList);
  const bool shellList = GetControlClass(kShellImageList) > 0;
  if (shellList) {
    DisableControlRedraw(kShellImageList);
    SetControlState(kShellImageList, GetControlState(kShellImageList) & ~2);
  }
  SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(32650)));

  bool rebuilt = false;
  int32_t tw = W, th = H;
  if (charts) {
    if (!GetArrayPointer(kTvChartGrey) || key != sChartKey || GetArrayDim(kTvChartGrey, 0) != W ||
        GetArrayDim(kTvChartGrey, 1) != H) {
      TintvaneBuildCharts(W, H);
      sChartKey = key;
      rebuilt = true;
    }
  } else {
    if (!GetArrayPointer(kTvFramedImage) || key != sImageKey) {
      if (!FitSourceIntoArray(kTvThumbWork, W - 4, H - 4)) {
        AllocRgb(kTvThumbWork, W - 4, H - 4);
        FillArray(kTvThumbWork, 128);
      }
      NoirvaneFrameThumbnail(kTvFramedImage, kTvThumbWork, GetArrayDim(kTvThumbWork, 0) + 4,
                             GetArrayDim(kTvThumbWork, 1) + 4);
      FreeArray(kTvThumbWork);
      sImageKey = key;
      rebuilt = true;
    }
    tw = GetArrayDim(kTvFramedImage, 0), th = GetArrayDim(kTvFramedImage, 1);
  }
  SetIconSpacing(list, W + 12, th + s, adjust);
  // A list of another size (or none) is made anew.
  int32_t cx = 0, cy = 0;
  if (!existing || !ImageList_GetIconSize(existing, &cx, &cy) || cx != tw || cy != th) rebuilt = true;

  auto finish = [&] {
    if (shellList) {
      SetControlState(kShellImageList, GetControlState(kShellImageList) | 2);
      EnableControlRedraw(kShellImageList);
      RedrawControl(kShellImageList, 0);
      SetControlFocus(kShellImageList);
    }
    SetCursor(cursor);
  };
  int32_t first = kTvFirstFileThumbnail;
  if (!filesOnly) {
    if (!rebuilt) {
      SetListViewImageList(list, gSampleThumbnails);
      finish();
      return;
    }
    CreateImageList(gSampleThumbnails, tw, th, kTvFirstFileThumbnail, 255, 0);
    SetListViewImageList(list, gSampleThumbnails);
    first = 1;
  }

  const int32_t source = charts ? kTvChartGrey : kTvFramedImage;
  if (!VistaThemes()) NoirvaneRefillPresetList(list);
  sListSlot = gSampleThumbnails;
  if (first == 1) PutIntoImageList(sListSlot, 0, source);
  if (!sPumpedOnce) {
    sPumpedOnce = true;
    PumpMessages();
  }

  // The image's width before the run's context takes the thumbnail's.
  const int32_t imageWidth = c.hostImageWidth > 0 ? c.hostImageWidth : tw - 4;
  int32_t rendered = 0, failures = 0;
  double elapsed = 0;
  {
    // Charts are swapped into array 40 by the loop; the image source here.
    if (!charts) SwapArrays(kTvThumbSource, kTvFramedImage);
    TvThumbnailContext context(tw, th, imageWidth);
    TakeSnapshot();
    StartTimer();
    rendered = TintvaneRenderThumbnailRows(first, kTvFirstFileThumbnail + gOwnPresetCount, charts,
                                           TintvaneLoadDefaultValues, PutRow, &failures);
    elapsed = GetElapsedMs();
    FreeArray(kTvThumbWork);
    if (!charts) SwapArrays(kTvThumbSource, kTvFramedImage);
  }
  SetControlTooltip(kTimingTip, NoirvaneThumbnailTiming(elapsed, rendered).c_str(), 0);
  // Off before the settings come back: the mask method's follower pumps messages,
  // and a render they start must be the preview's, not a thumbnail's.
  gThumbnailMode = 0;
  TintvaneRestoreSnapshot();
  if (gGlobals && gDialogWindow) UpdatePreviewGeometry(gGlobals, &c.zoom, c.zoom, nullptr);

  if (VistaThemes()) {
    NoirvaneRefillPresetList(list);
  } else {
    SetControlState(list, 0);
    SetControlState(list, -1);
  }
  SetCursor(cursor);
  if (gDialogWindow) {
    // The preview of the same settings again is no step of the user's: the
    // undo rows stay as they were (and a skip still due stays due).
    const int32_t skip = gSkipUndoStep;
    gSkipUndoStep = 1;
    DoControlAction(ActionPreview);
    gSkipUndoStep = skip;
  }
  finish();
  // Once for the run, here on the dialog's thread, with the settings back:
  // the thumbnails that could not have their memory show their source.
  if (failures > 0) ShowErrorBox("Unable to allocate enough memory.");
}
