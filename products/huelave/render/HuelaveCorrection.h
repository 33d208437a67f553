// Huelave's correction core on the framework's threads: the render driver
// hands it the cast triples and it runs HuelaveEffectWorker on all processors
// (one with "Multi-CPU Off") over the current render area, reading the control
// values from the filter context's value cache and keeping the measured
// levels, exposure-fix amount and statistics in the persistent area.
#pragma once
#include <cstdint>

// Persistent slots the correction core reads and writes.
constexpr int32_t kHlIntDragState = 2;
constexpr int32_t kHlIntExposureFixAmount = 13;
constexpr int32_t kHlIntExposureSum = 16;
constexpr int32_t kHlIntSourceColour = 17;
constexpr int32_t kHlIntExposureCount = 19;
constexpr int32_t kHlRealSplitX = 2;
constexpr int32_t kHlRealLevelLow = 6;
constexpr int32_t kHlRealLevelHigh = 7;
constexpr int32_t kHlRealSplitY = 12;

// Runs the correction; castTarget receives the target with the zero components
// that the ratios raised to 1. multi: 1 all processors, 0 one thread. Answers 1
// when the run finished, 0 when it was aborted (the framework's abort flag is
// set then and nothing is written after it) or had no image.
int32_t HuelaveRunCorrection(const int32_t castSource[3], int32_t castTarget[3], int32_t multi);

// The thread routine of the run that HuelaveRunCorrection prepared; answers 1.
int32_t HuelaveEffectWorker(int32_t t);

// The Y/Cb/Cr conversions on the depth mode's scale (SetDepthMode).
int32_t HuelaveRgbToYcc(int32_t r, int32_t g, int32_t b, int32_t component);
int32_t HuelaveYccToRgb(int32_t y, int32_t cb, int32_t cr, int32_t component);
