// The final pass in-process through the standalone framework variant: an
// image in the host's layout, the table's defaults, one render. Shared by the
// render tests and the benchmark.
#pragma once

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/dialog/HushgrainTables.h"

#include <cstdint>
#include <vector>

namespace hgtest {

// Loads a test picture into the framework's global state and reads the rendered one back. Begin
// resets that state, Set changes single controls, SetImage fills the source and result arrays, and
// Result copies the result array out after the caller's render. Begin has to come first, because
// it frees the arrays and overwrites the control values.
struct Image {
  int32_t w = 0, h = 0, planes = 3, mode = 3;
  std::vector<uint16_t> px;
  // Samples are interleaved: with w 4 and 3 planes, x 2, y 1, c 1 gives (4 + 2) * 3 + 1 = 19. px
  // must already hold w * h * planes values.
  uint16_t& at(int32_t x, int32_t y, int32_t c) { return px[(size_t(y) * w + x) * planes + c]; }
  uint16_t at(int32_t x, int32_t y, int32_t c) const { return px[(size_t(y) * w + x) * planes + c]; }
};

inline void Defaults() {
  int32_t* v = gContext.valueCache;
  for (int32_t i = 0; i < 256; ++i) v[i] = 0;
  // Controls without a row of valueKind 0 stay 0; if two such rows share a ctl, the later one
  // wins.
  for (int32_t i = 0; i < kHgControlRowCount; ++i)
    if (kHgControlRows[i].ctl >= 0 && kHgControlRows[i].ctl < 256 && kHgControlRows[i].valueKind == 0)
      v[kHgControlRows[i].ctl] = kHgControlRows[i].value;
}

inline void Set(int32_t ctl, int32_t value) { gContext.valueCache[ctl] = value; }

inline void SetImage(const Image& im) {
  // Modes above 9 take two bytes per sample; the accessors installed below must follow the same
  // test.
  const int32_t bytes = im.mode > 9 ? 2 : 1;
  AllocArray(kArrayFullSource, im.w, im.h, im.planes, bytes);
  AllocArray(kArrayFullResult, im.w, im.h, im.planes, bytes);
  const Image& src = im;
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < im.planes; ++c) {
        SetArrayValue(kArrayFullSource, x, y, c, src.at(x, y, c));
        // The result starts as a copy of the source, so a pixel the render leaves alone reads back
        // unchanged.
        SetArrayValue(kArrayFullResult, x, y, c, src.at(x, y, c));
      }
  gContext.dialogShown = 0;
  gContext.imageMode = im.mode;
  gContext.hostImageWidth = im.w;
  gContext.hostImageHeight = im.h;
  gContext.zoom = 1;
  InstallPixelAccessors(im.mode > 9);
  SetPixelPlanes(im.mode, im.planes);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = im.planes;
}

inline Image Result(const Image& like) {
  Image out = like;
  for (int32_t y = 0; y < like.h; ++y)
    for (int32_t x = 0; x < like.w; ++x)
      for (int32_t c = 0; c < like.planes; ++c) out.at(x, y, c) = uint16_t(GetArrayValue(kArrayFullResult, x, y, c));
  return out;
}

// A fresh framework state with the table's defaults.
inline void Begin() {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
  Defaults();
}

}  // namespace hgtest
