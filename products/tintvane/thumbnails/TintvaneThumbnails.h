// Tintvane's preset thumbnails: every built-in preset and every preset file of
// the preset folder rendered by Tintvane's own render on a small framed copy
// of the image (array 42) or on the five sample charts (arrays 43 to 47), into
// the image list of the list view kind (slot 0 on the image, 1 on the charts).
#pragma once

#include <cstdint>

// Arrays of the run: 40 the source in use, 41 the thumbnail being rendered.
constexpr int32_t kTvThumbSource = 40;
constexpr int32_t kTvThumbWork = 41;
constexpr int32_t kTvFramedImage = 42;
constexpr int32_t kTvChartGrey = 43, kTvChartChecker = 44, kTvChartRamp = 45, kTvChartColour = 46,
                  kTvChartFilmStrip = 47;
// Thumbnail row of preset file 0 (rows 1..618 are the built-in presets, 0 the plain source).
constexpr int32_t kTvFirstFileThumbnail = 619;
// The row that shows the film strip chart itself (first row of Color Film).
constexpr int32_t kTvFilmStripRow = 113;

// Renders and installs the thumbnails of the preset list `list` at width x
// height; key tells cached sources apart (the size index), category is not
// used. filesOnly != 0 renders the preset files only (rows from 619 on).
void TintvaneRenderThumbnails(int32_t list, int32_t width, int32_t height, int32_t key, int32_t category,
                              int32_t filesOnly);
// The user's settings as they were before the run: controls 0 to 309 (the
// colour boxes their colour), the mask method's and 270's followers, curves,
// the selective table 21 and the hue ranges 19.
void TintvaneRestoreSnapshot();

// Every cached value of controls 0 to 309 at the product's starting value,
// straight curves, the selective tables' defaults; no control's window touched.
void TintvaneLoadDefaultValues();

// The five charts framed to width x height into arrays 43 to 47.
void TintvaneBuildCharts(int32_t width, int32_t height);
// The chart a row switches to in chart mode, or -1 when the row keeps the chart in use.
int32_t TintvaneChartSwitch(int32_t row);

// The loop of a run, also for the benchmark: rows first .. end - 1 rendered
// on the framed source in array 40 (chart mode switches charts by row), side
// by side on the processors (one thread when control 329 asks for one), each
// in a slot bank of its own; each result (or the source of a row that is not
// rendered) goes to put(row, array) on the calling thread in row order. The
// context must be prepared (TvThumbnailContext). A row whose render could not
// have its memory shows its source too, says nothing itself, and is counted
// in *failures (when given). The number of rendered thumbnails.
int32_t TintvaneRenderThumbnailRows(int32_t first, int32_t end, bool charts, void (*loadDefaults)(),
                                    void (*put)(int32_t row, int32_t array), int32_t* failures = nullptr);

// The benchmark's seam: where each thread's time went in the runs that follow
// (summed over them), in milliseconds; null keeps no record.
struct TvThumbThreadTimes {
  double making = 0;     // applying the presets (thread 0, before it renders)
  double waiting = 0;    // for a job to be made, or (thread 0) for the last pictures
  double rendering = 0;  // a bank's set-up, the renders and their pictures taken
  double putting = 0;    // the pictures put (thread 0)
  double start = 0, end = 0;  // the thread's first and last moment from the run's start (the last run's)
  double processor = 0;  // processor time the thread was given
  int32_t jobs = 0;      // thumbnails rendered
};
struct TvThumbTimeline {
  double run = 0;  // the last run's wall time
  int32_t threads = 0;
  TvThumbThreadTimes thread[16];
};
void TintvaneSetThumbnailTimeline(TvThumbTimeline* timeline);

// The render context of a run over a framed w x h source of an image of
// imageWidth pixels' width: set up on construction, given back on destruction.
class TvThumbnailContext {
 public:
  TvThumbnailContext(int32_t w, int32_t h, int32_t imageWidth);
  ~TvThumbnailContext();
  TvThumbnailContext(const TvThumbnailContext&) = delete;
  TvThumbnailContext& operator=(const TvThumbnailContext&) = delete;

 private:
  int32_t saved_[12];
};
