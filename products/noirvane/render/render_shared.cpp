// Decisions shared by the render and the effect worker.
#include "products/noirvane/render/RenderShared.h"
#include "products/noirvane/render/NoirvaneRender.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nv {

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

bool ToneGroupSet(const FilterContext& c, int32_t g) {
  const int32_t* k = kToneGroupControls[g];
  return Value(c, k[0]) || Value(c, k[1]) || Value(c, k[2]) || Value(c, k[3]) || Value(c, k[5]);
}

bool ToneCurveChanged(int32_t g) {
  // Without the curve points every curve is the straight line.
  if (!GetArrayPointer(70)) return false;
  return GetArrayValue(70, 0, 0, g) != 0 || GetArrayValue(70, 0, 1, g) != 0 || GetArrayValue(70, 1, 0, g) != 159 ||
         GetArrayValue(70, 1, 1, g) != 159;
}

int32_t ToneBump(int32_t i) {
  const int32_t v = int32_t(std::trunc(std::sqrt(i / 512.0) * 255.0 - i));
  return v < 0 ? 0 : v;
}

PassPlan MakePassPlan(const FilterContext& c) {
  PassPlan p{};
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

bool PlaneLevels(int32_t slot, int32_t* low, int32_t* high) {
  const int32_t xs = GetArrayDim(slot, 0), ys = GetArrayDim(slot, 1);
  if (xs < 1 || ys < 1) return false;
  if (GetArrayDim(slot, 3) != 2 || gArrayBorder[slot] != 0) return false;
  const uint16_t* data = static_cast<const uint16_t*>(GetArrayPointer(slot));
  const int32_t planes = GetArrayDim(slot, 2);
  std::vector<uint32_t> bins(32769, 0);
  for (int64_t i = 0, n = int64_t(xs) * ys; i < n; ++i) ++bins[std::min<int32_t>(32768, data[i * planes])];
  int64_t t = int64_t(xs) * ys / 200;
  if (t == 0) t = 1;
  int64_t sum = 0;
  int32_t lo = -1, hi = -1;
  for (int32_t i = 0; i <= 32768 && lo < 0; ++i)
    if ((sum += bins[i]) > t) lo = i;
  sum = 0;
  for (int32_t i = 32768; i >= 0 && hi < 0; --i)
    if ((sum += bins[i]) > t) hi = i;
  if (lo < 0 || hi < 0) return false;
  *low = lo;
  *high = hi;
  return true;
}

int32_t Reduction(const FilterContext& c) { return IsPreviewRender(c) && c.zoom > 1 ? c.zoom : 1; }

bool IsPreviewRender(const FilterContext& c) {
  if (!c.dialogShown) return false;
#if !VM_PLUGIN_BUILD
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
