// Decisions shared by the render and the effect worker.
#include "products/noirvane/render/RenderShared.h"
#include "products/noirvane/render/NoirvaneRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nv {

// Answers the questions that the render and the effect worker must settle alike: image size,
// active tone controls, pass switches, plane levels and preview state. Most answers come straight
// from the context's control values, but the tone curves and levels are read from array slots.
// Levels take two steps, counting rows into bins and then reading the merged bins, so the counting
// can be split into parts. The full size prefers the host's image size, then the filter rectangle,
// then the pass size.
int32_t FullWidth(const FilterContext& c) {
  if (c.hostImageWidth > 0) return c.hostImageWidth;
  const int32_t w = c.filterRect.right - c.filterRect.left;
  return w > 0 ? w : c.passWidth;
}

int32_t FullHeight(const FilterContext& c) {
  if (c.hostImageHeight > 0) return c.hostImageHeight;
  const int32_t h = c.filterRect.bottom - c.filterRect.top;
  return h > 0 ? h : c.passHeight;
}

const int32_t kToneGroupControls[6][6] = {
    {19, 20, 25, 26, 27, 22},       {44, 45, 46, 48, 49, 79},       {43, 59, 80, 88, 118, 130},
    {245, 246, 247, 248, 249, 250}, {251, 252, 253, 254, 255, 256}, {257, 258, 259, 260, 261, 262},
};

// g must be 0 to 5. Entry 4 of the row is not consulted, so a group where only that control is
// nonzero reads as unset.
bool ToneGroupSet(const FilterContext& c, int32_t g) {
  const int32_t* k = kToneGroupControls[g];
  return Value(c, k[0]) || Value(c, k[1]) || Value(c, k[2]) || Value(c, k[3]) || Value(c, k[5]);
}

bool ToneCurveChanged(int32_t g) {
  // Without the curve points every curve is the straight line.
  if (!GetArrayPointer(70)) return false;
  // The straight line runs from point 0 at (0, 0) to point 1 at (159, 159); a difference in any of
  // the four coordinates counts as a change.
  return GetArrayValue(70, 0, 0, g) != 0 || GetArrayValue(70, 0, 1, g) != 0 || GetArrayValue(70, 1, 0, g) != 159 ||
         GetArrayValue(70, 1, 1, g) != 159;
}

int32_t ToneBump(int32_t i) {
  // The lift of a square-root curve over the identity: i = 32 gives 63.75 - 32, cut to 31. From
  // about 128 up the difference is no longer positive, hence the clamp to 0. i must not be
  // negative.
  const int32_t v = int32_t(std::trunc(std::sqrt(i / 512.0) * 255.0 - i));
  return v < 0 ? 0 : v;
}

PassPlan MakePassPlan(const FilterContext& c) {
  PassPlan p{};
  // Either mask control turns the four effect passes below off, whatever their own values.
  p.maskView = Value(c, 16) || Value(c, 17);
  p.paper = Value(c, 21) != 0 && !p.maskView;
  p.dynamic = Value(c, 76) != 0 && !p.maskView;
  p.diffusion = Value(c, 30) >= 1 && !p.maskView;
  p.glow = Value(c, 121) >= 1 && !p.maskView;
  return p;
}

bool ShapedFrame(const FilterContext& c) {
  return Value(c, 283) != 0 && (Value(c, 281) > 10 || Value(c, 264) || Value(c, 271) || Value(c, 272)) &&
         (Value(c, 66) || Value(c, 69) || Value(c, 65));
}

GrainNoise gGrainNoise{};

namespace {
// The plane PlaneLevels reads: 2-byte elements without a border; null otherwise.
const uint16_t* LevelPlane(int32_t slot, int32_t* xs, int32_t* ys, int32_t* planes) {
  *xs = GetArrayDim(slot, 0), *ys = GetArrayDim(slot, 1), *planes = GetArrayDim(slot, 2);
  if (*xs < 1 || *ys < 1 || *planes < 1) return nullptr;
  if (GetArrayDim(slot, 3) != 2 || gArrayBorder[slot] != 0) return nullptr;
  return static_cast<const uint16_t*>(GetArrayPointer(slot));
}

// The levels from the counts of `parts` parts (bin i of each, summed).
bool LevelsOfCounts(const std::vector<uint32_t>* parts, int32_t count, int64_t pixels, int32_t* low, int32_t* high) {
  auto bin = [&](int32_t i) {
    uint64_t sum = 0;
    for (int32_t p = 0; p < count; ++p) sum += parts[p][size_t(i)];
    return int64_t(sum);
  };
  // The threshold is 0.5% of the pixels, at least 1, and the running sum must exceed it: 1000
  // pixels give 5, so the sixth darkest sets low. A single pixel cannot exceed 1, so no levels are
  // found.
  int64_t t = pixels / 200;
  if (t == 0) t = 1;
  int64_t sum = 0;
  int32_t lo = -1, hi = -1;
  for (int32_t i = 0; i <= 32768 && lo < 0; ++i)
    if ((sum += bin(i)) > t) lo = i;
  sum = 0;
  for (int32_t i = 32768; i >= 0 && hi < 0; --i)
    if ((sum += bin(i)) > t) hi = i;
  if (lo < 0 || hi < 0) return false;
  *low = lo;
  *high = hi;
  return true;
}
}  // namespace

void CountPlaneLevelRows(int32_t slot, int32_t first, int32_t step, std::vector<uint32_t>& bins) {
  // Sized before the plane is checked, so an unreadable plane still yields 32769 zero bins, the
  // size PlaneLevelsOfCounts demands.
  bins.assign(32769, 0);
  int32_t xs, ys, planes;
  const uint16_t* data = LevelPlane(slot, &xs, &ys, &planes);
  if (!data) return;
  for (int32_t y = std::max(first, 0); y < ys; y += std::max(step, 1)) {
    const uint16_t* row = data + int64_t(y) * xs * planes;
    // Only the first plane is counted; values above 32768 share the last bin.
    for (int32_t x = 0; x < xs; ++x) ++bins[std::min<int32_t>(32768, row[int64_t(x) * planes])];
  }
}

bool PlaneLevelsOfCounts(int32_t slot, const std::vector<uint32_t>* counts, int32_t parts, int32_t* low,
                         int32_t* high) {
  int32_t xs, ys, planes;
  if (!LevelPlane(slot, &xs, &ys, &planes)) return false;
  for (int32_t p = 0; p < parts; ++p)
    if (counts[p].size() != 32769) return false;
  // The threshold uses the whole plane, so the parts together must cover each row once, as with
  // first = 0 to n - 1 and step = n.
  return LevelsOfCounts(counts, parts, int64_t(xs) * ys, low, high);
}

bool PlaneLevels(int32_t slot, int32_t* low, int32_t* high) {
  std::vector<uint32_t> bins;
  CountPlaneLevelRows(slot, 0, 1, bins);
  return PlaneLevelsOfCounts(slot, &bins, 1, low, high);
}

int32_t Reduction(const FilterContext& c) { return IsPreviewRender(c) && c.zoom > 1 ? c.zoom : 1; }

bool IsPreviewRender(const FilterContext& c) {
  if (!c.dialogShown) return false;
#if !VM_PLUGIN_BUILD
  // Outside the plug-in build, output going into the full result array marks a full-size render
  // even with the dialog open.
  if (gStuff && gStuff->outData && gStuff->outData == GetArrayPointer(kArrayFullResult)) return false;
#endif
  return true;
}

bool PreviewSkipped(const FilterContext& c) {
  // "Preview" off and the live drag without instant preview stop preview renders
  // only: a render without the dialog or a full-size one always filters.
  if (gRenderingThumbnails || !IsPreviewRender(c)) return false;
  return Value(c, 339) == 0 || (gDragPreview && Value(c, 333) == 0);
}

}  // namespace nv
