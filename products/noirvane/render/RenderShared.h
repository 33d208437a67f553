// What the render and the effect worker agree on: the sample depth of a pass,
// the reduction factor, the full image size and the tone groups.
#pragma once

#include "framework/Framework.h"
#include "framework/Sampling.h"

#include <cstdint>
#include <vector>

namespace nv {

inline bool IsSixteenBit(const FilterContext& c) { return c.imageMode > 9; }
inline int32_t SampleMax(const FilterContext& c) { return IsSixteenBit(c) ? 32768 : 255; }
inline int32_t Value(const FilterContext& c, int32_t index) { return c.valueCache[index]; }

// 1 at full size (also a full-size render while the dialog is shown); the
// preview's scale factor in a preview render.
int32_t Reduction(const FilterContext& c);

// The host's image at full size (the pass size when the host layer gave none).
int32_t FullWidth(const FilterContext& c);
int32_t FullHeight(const FilterContext& c);

// Tone groups of array 73, rows 0..5: intensity, brightness, shadows,
// highlights, link, exposure.
extern const int32_t kToneGroupControls[6][6];
// A group is set when one of its sliders (not the link box) is not 0.
bool ToneGroupSet(const FilterContext& c, int32_t group);
// Its curve in array 70 is not the straight line (0, 0) to (159, 159).
bool ToneCurveChanged(int32_t group);

// The dynamic-contrast and grain weighting bump: max(0, trunc(sqrt(i/512) 255 - i)).
int32_t ToneBump(int32_t i);

// Mask views and the later passes' stage flags (render and worker decide alike).
struct PassPlan {
  bool maskView, paper, dynamic, diffusion, glow;
  bool P() const { return paper || dynamic; }
  bool G() const { return diffusion || glow; }
};
PassPlan MakePassPlan(const FilterContext& c);

// The shaped frame (array 29) is in use.
bool ShapedFrame(const FilterContext& c);

// The grain's noise plane (array 12): the render allocates it, the worker
// fills it in kNoiseShares fixed shares of rows, blurs it and stretches its
// levels before the passes.
constexpr int32_t kNoiseShares = 64;
struct GrainNoise {
  bool pending;
  NoiseFillParams fill;
  int32_t radius10;
  // The plane of the last render is still in place with these parameters:
  // the worker keeps it (and its levels) as it is.
  bool kept;
};
extern GrainNoise gGrainNoise;

// Low and high level of a 0..32768 plane: the first bins from either end at
// which the running count exceeds 1/200 of the pixels. False for a plane too
// small or too flat to have both.
bool PlaneLevels(int32_t slot, int32_t* low, int32_t* high);
// The parts the renders count a plane's levels in, on their threads: rows p,
// p + kLevelParts, ... for part p, whichever thread takes it.
constexpr int32_t kLevelParts = 16;
// The same in parts: each part's counts of rows first, first + step, ...
// (bins 0..32768, into `bins`), then the levels of the parts' summed counts
// (PlaneLevels' answer for parts that cover every row once).
void CountPlaneLevelRows(int32_t slot, int32_t first, int32_t step, std::vector<uint32_t>& bins);
bool PlaneLevelsOfCounts(int32_t slot, const std::vector<uint32_t>* counts, int32_t parts, int32_t* low,
                         int32_t* high);

// A render of the dialog's preview (not a full-size render for saving or the host).
bool IsPreviewRender(const FilterContext& c);
// The render skips its work (the result keeps the source's copy).
bool PreviewSkipped(const FilterContext& c);

}  // namespace nv
