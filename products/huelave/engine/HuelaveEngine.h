// Huelave's correction core, portable: the cast pass, the contrast pass and
// the final tone pass over one render area, run by every thread of a run with
// its index. The caller supplies the pixels, the barrier, the abort test and
// the progress report; the framework's launcher is render/correction_worker.cpp,
// the native tests use plain buffers and std::thread.
#pragma once
#include <cstdint>
#include <vector>

// Pixel access of one run. Samples are on the image's scale (0..255 or
// 0..32768). getMask may be null (no selection mask).
struct HlPixels {
  void* user = nullptr;
  int32_t (*getInput)(void* user, int32_t x, int32_t y, int32_t c) = nullptr;
  int32_t (*getOutput)(void* user, int32_t x, int32_t y, int32_t c) = nullptr;
  void (*setOutput)(void* user, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) = nullptr;
  int32_t (*getMask)(void* user, int32_t x, int32_t y) = nullptr;
};

// What a run reads and what it leaves for later renders.
struct HlRunInputs {
  int32_t values[256] = {};         // control values by control index
  int32_t castSource[3] = {128, 128, 128};
  int32_t castTarget[3] = {128, 128, 128};  // zero components become 1 when ratios are formed
  int32_t sourceColour[3] = {128, 128, 128};  // the stored source colour (Adjust Cast stripes)
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;     // render area, right and bottom exclusive
  int32_t passWidth = 0, passHeight = 0;
  int32_t zoom = 1;
  double splitX = 0, splitY = 0;
  int32_t dragState = 0;
  bool dialogShown = false;
  bool sixteenBit = false;
  bool maskRule = false;  // the run blends with the host's selection mask itself
  uint32_t noiseSeed = 0; // Histo Fix dither; the draws depend on the seed and the position only
};

// Kept between renders (the persistent area of the filter context).
struct HlKeptState {
  double levelLow = 0, levelHigh = 255;
  int32_t exposureFixAmount = 0;
  int64_t exposureSum = 0, exposureCount = 0;
};

// The callbacks of a run. barrier answers false when the run was aborted;
// progress (thread 0 only, done of total over all passes of the run) answers
// true when the user asked to stop; aborted
// is read by every thread once per row or column.
struct HlRunHooks {
  void* user = nullptr;
  bool (*barrier)(void* user, int32_t step) = nullptr;
  bool (*progress)(void* user, int32_t done, int32_t total) = nullptr;
  bool (*aborted)(void* user) = nullptr;
  void (*abort)(void* user) = nullptr;
  // Optional: deals rows 0..count-1 of pass `deal` (0..3, each from 0 at the
  // run's start) in chunks, answering the next chunk's first row or count.
  // Without it thread t takes the rows t, t + N, ...
  int32_t (*takeShare)(void* user, int32_t deal, int32_t count, int32_t chunk) = nullptr;
};

// One run's shared state: set up once, then every thread calls HlRunThread.
struct HlRun {
  HlRunInputs in;
  HlKeptState* kept = nullptr;
  HlPixels px;
  HlRunHooks hooks;
  int32_t threads = 1;

  // Built by thread 0 between barrier steps.
  std::vector<int32_t> ramp3, ramp6, root14;   // shadow ramp, S ramp, root table
  std::vector<int32_t> hist[2];                 // histogram pair (empty when not measured)
  std::vector<int32_t> curve7, table9;          // exposure curve, highlight and shadow table
  std::vector<uint16_t> copy1;                  // render-area copy for the Multi views
  std::vector<std::vector<int32_t>> threadHist; // per-thread histogram shares
  std::vector<int64_t> threadSum, threadCount;  // per-thread exposure statistics
  std::vector<std::vector<int32_t>> stripeCurve;  // per-thread curve of the Exposure Stripes
  bool pass1Ran = false;
  int32_t passCount = 1;  // passes that report progress
  int32_t givenTarget[3] = {128, 128, 128};  // the target as the run received it
};

// Prepares the shared tables' sizes; call once before the threads start.
void HlPrepareRun(HlRun& run, int32_t threads);
// The thread routine body; answers 1 (also when it left early on abort).
int32_t HlRunThread(HlRun& run, int32_t t);

// Pieces with their own rules, exposed for the tests and the driver.
int32_t HlExposurePercent(int32_t v);                  // t(v) of the Exposure slider
int32_t HlCombinePercent(int32_t t, int32_t e);        // t and the exposure-fix amount into p
// The exposure curve C(p) on the scale top (the depth's white, 255 or 32640) with Sensitivity.
void HlBuildCurve(int32_t p, int32_t top, int32_t sensitivity, std::vector<int32_t>& curve);
// The automatic exposure fix from a 256-bin histogram: the search's p.
int32_t HlExposureSearch(const std::vector<int32_t>& bins256, int32_t mode, int32_t sensitivity);
// The fixed exposure-fix amount of V9 7..11 for an image mean on the 8-bit scale.
int32_t HlFixedExposureAmount(int32_t mean, int32_t v9);
// Auto-contrast levels from histogram row 0 (entries: 256 or 32768).
void HlAutoLevels(const std::vector<int32_t>& hist, bool sixteenBit, int32_t boost, int32_t autoList, int32_t contrast,
                  double* low, double* high);
// The neutral value of a saturation method.
int32_t HlSaturationNeutral(int32_t method, int32_t r, int32_t g, int32_t b);
