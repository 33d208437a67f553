// Tonarch's render run alone through the standalone framework variant: an
// RGB picture in the framework's full arrays, the controls the render reads
// at a fresh dialog's values, and the result read back.
#pragma once

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace trtest {

struct Image {
  int32_t w = 0, h = 0, mode = 3;
  std::vector<uint16_t> px;
  uint16_t& at(int32_t x, int32_t y, int32_t c) { return px[(size_t(y) * w + x) * 3 + c]; }
  uint16_t at(int32_t x, int32_t y, int32_t c) const { return px[(size_t(y) * w + x) * 3 + c]; }
};

// The control values a fresh dialog starts with (only those the render reads).
inline constexpr std::pair<int32_t, int32_t> kDefaults[] = {
    {0, 7},   {70, 25}, {71, 25}, {72, 25}, {18, 50}, {10, 80}, {12, 50}, {37, 50}, {30, 40}, {36, 1},
    {19, 1},  {31, 50}, {34, 50}, {35, 50}, {29, 50}, {22, 40}, {20, 100}, {21, 100}, {24, 50}, {59, 10},
    {47, 1},  {229, 1}, {129, 26}};

inline void Set(int32_t ctl, int32_t value) { gContext.valueCache[ctl] = value; }

inline void Load(const Image& im) {
  const int32_t bytes = im.mode > 9 ? 2 : 1;
  if (!GetArrayPointer(kArrayFullSource) || GetArrayDim(kArrayFullSource, 0) != im.w ||
      GetArrayDim(kArrayFullSource, 3) != bytes) {
    AllocArray(kArrayFullSource, im.w, im.h, 3, bytes);
    AllocArray(kArrayFullResult, im.w, im.h, 3, bytes);
  }
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        SetArrayValue(kArrayFullSource, x, y, c, im.at(x, y, c));
        SetArrayValue(kArrayFullResult, x, y, c, im.at(x, y, c));
      }
  gContext.imageMode = im.mode;
  gContext.hostImageWidth = im.w;
  gContext.hostImageHeight = im.h;
  gContext.zoom = 1;
  InstallPixelAccessors(im.mode > 9);
  SetPixelPlanes(im.mode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
}

inline Image Result(const Image& like) {
  Image out = like;
  for (int32_t y = 0; y < like.h; ++y)
    for (int32_t x = 0; x < like.w; ++x)
      for (int32_t c = 0; c < 3; ++c) out.at(x, y, c) = uint16_t(GetArrayValue(kArrayFullResult, x, y, c));
  return out;
}

// A fresh run with the defaults; the caller changes controls, then renders.
inline void Fresh(bool dialog) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
  for (const auto& [ctl, value] : kDefaults) Set(ctl, value);
  gContext.dialogShown = dialog ? 1 : 0;
}

}  // namespace trtest
