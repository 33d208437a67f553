// Lumacraft's whole render step set up as a run without the dialog leaves it
// (the control table built, the start-up's arrays, the image on the
// framework's arrays), and the settings the render pins and the benchmark
// share: the defaults and heavy ones that run every stage of their mode.
#pragma once

#include "framework/Arrays.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/Hsl.h"
#include "framework/ParameterBlock.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "framework/services/HostGlobals.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/render/LumacraftDriver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace lcsetup {

// A picture with broad light and dark areas, saturated patches and fine
// texture, so every mask and the blurs have something to work on. 16-bit
// samples carry detail below the 8-bit step.
inline int32_t PictureSample(int32_t x, int32_t y, int32_t c, int32_t w, int32_t h, bool sixteen) {
  const int32_t u = int32_t(int64_t(x) * 1000 / std::max(w, 1)), v = int32_t(int64_t(y) * 1000 / std::max(h, 1));
  int32_t base = (u * 160 + v * 90) / 1000 + ((u / 125 + v / 125) % 2 ? 40 : 0);
  if (u > 600 && v > 550) base = c == 0 ? 210 : c == 1 ? 60 : 40;  // a red patch
  if (u < 250 && v > 700) base = c == 2 ? 190 : 35;                  // a blue one, dark
  const uint32_t n = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u ^ uint32_t(c) * 3266489917u;
  const int32_t grain = int32_t((n >> 27) & 15) - 8;
  const int32_t v8 = std::clamp(base + grain + c * 6, 0, 255);
  return sixteen ? v8 * 128 + int32_t((n >> 9) & 127) : v8;
}

// A fresh context with Lumacraft's control table (its defaults) and a w x h RGB
// image in both full arrays; the start-up without its dialog then makes the arrays.
inline void Begin(int32_t w, int32_t h, bool sixteen) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
#if !VM_PLUGIN_BUILD
  std::free(gParams);
  gParams = nullptr;
  *gStuff = FilterRecord{};
#endif
  AllocParameterBlock();
  SetProductEntryPoints(LumacraftEntryPoints());
  LumacraftBuildControls(&gContext);
  const int32_t bytes = sixteen ? 2 : 1;
  AllocArray(kArrayFullSource, w, h, 3, bytes);
  AllocArray(kArrayFullResult, w, h, 3, bytes);
  uint8_t* p8 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
  uint16_t* p16 = static_cast<uint16_t*>(GetArrayPointer(kArrayFullSource));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        const size_t at = (size_t(y) * w + x) * 3 + c;
        const int32_t s = PictureSample(x, y, c, w, h, sixteen);
        if (sixteen) p16[at] = uint16_t(s);
        else p8[at] = uint8_t(s);
      }
  CopyArray(kArrayFullSource, kArrayFullResult);
  gContext.dialogShown = 0;
  gContext.imageMode = sixteen ? 11 : 3;
  gContext.hostImageWidth = w, gContext.hostImageHeight = h;
  gContext.zoom = 1;
  SetDepthMode(sixteen ? 16 : 8);
  InstallPixelAccessors(sixteen);
  SetPixelPlanes(gContext.imageMode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
  LumacraftStartDialog(&gContext);
}

inline void Set(int32_t ctl, int32_t value) { gContext.valueCache[ctl] = value; }

// The spot table: rows of x, y, size, ovality, hardness, intensity, angle, reflection.
inline void Spots(const std::vector<std::vector<int32_t>>& rows) {
  FreeArray(kLcSpots);
  AllocArray(kLcSpots, 8, int32_t(rows.size()), 1, 4);
  for (size_t i = 0; i < rows.size(); ++i)
    for (int32_t c = 0; c < 8; ++c) SetArrayValue(kLcSpots, c, int32_t(i), 0, rows[i][size_t(c)]);
}

// Eight spots spread over the image: sizes, ovalities, hardnesses and angles
// differ, two darken, every second one has a reflection.
inline void EightSpots(int32_t w, int32_t h) {
  std::vector<std::vector<int32_t>> rows;
  for (int32_t i = 0; i < 8; ++i)
    rows.push_back({w * (i % 4 + 1) / 5, h * (i / 4 + 1) / 3, 1500 + 300 * i, 10 * i, 40 * i,
                    i % 3 == 2 ? -200 : 255, 15 * i - 45, i % 2 ? 50 : 0});
  Spots(rows);
}

// Colour table: colour -> intensity, radius, range, impact.
inline void Colour(int32_t colour, int32_t intensity, int32_t radius, int32_t range, int32_t impact) {
  const int32_t v[4] = {intensity, radius, range, impact};
  for (int32_t i = 0; i < 4; ++i) SetArrayValue(kLcColourTable, colour, i, 0, v[i]);
}

struct Setting {
  const char* name;
  void (*apply)(int32_t w, int32_t h);
};

// Virtual Studio Pro with eight spots, local contrast in both sets and fade;
// Shadows/Highlights Pro on its blurred light mask with stretch, shift,
// anti-halo, both colour sets and local contrast.
inline void StudioProHeavy(int32_t w, int32_t h) {
  Set(0, 6), Set(24, 200), Set(44, -60), Set(20, 60), Set(40, 40), Set(129, 70), Set(1, 300);
  EightSpots(w, h);
}
inline void ShadowsProHeavy(int32_t, int32_t) {
  Set(0, 5), Set(1, 600), Set(12, 40), Set(10, 20), Set(31, 30), Set(53, -20), Set(26, 20), Set(24, 150), Set(44, -80);
  Set(20, 50), Set(40, 30);
}

inline const std::vector<Setting>& Settings() {
  static const std::vector<Setting> kSettings = {
      {"default", [](int32_t, int32_t) {}},
      {"studio-pro", StudioProHeavy},
      {"sh-pro", ShadowsProHeavy},
      {"bc-pro-local", [](int32_t, int32_t) { Set(0, 4), Set(20, 100), Set(21, 300); }},
      {"sh", [](int32_t, int32_t) { Set(0, 1), Set(24, 200), Set(44, -100), Set(26, 40), Set(46, -30), Set(10, 30); }},
      {"sh-pro-brightness", [](int32_t, int32_t) { Set(0, 5), Set(19, 1), Set(44, 80), Set(53, -30), Set(40, 50); }},
      {"studio", [](int32_t w, int32_t h) {
         Set(0, 2), Set(24, 250), Set(44, -80);
         Spots({{w / 3, h / 4, 3000, 40, 100, 255, 30, 0}, {2 * w / 3, h / 2, 2500, 0, 0, -200, -45, 0},
                {w / 2, h / 2, 4000, 80, 300, 128, 10, 0}});
       }},
      {"colors-pro", [](int32_t, int32_t) {
         Set(0, 10), Set(30, 1), Set(24, 150), Set(44, -50), Set(20, 40), Set(51, 30);
         Colour(0, 255, 20, 0, 70), Colour(3, 255, 40, 0, 70), Colour(5, 100, 0, 0, 30);
       }},
      {"mask-view-s", [](int32_t, int32_t) { Set(0, 5), Set(16, 1); }},
  };
  return kSettings;
}

// The thread count through the processor-count override, with Multi-CPU off on one thread.
inline void Threads(int32_t n) {
  SetCpuCountOverride(n);
  Set(kLcMultiCpuOff, n > 1 ? 0 : 1);
}

// A fresh context and image (Begin) with a setting of the table applied for an
// image of setW x setH (the full image's size, for a preview) on n threads.
inline void Start(int32_t w, int32_t h, bool sixteen, const Setting& s, int32_t n, int32_t setW = 0, int32_t setH = 0) {
  Begin(w, h, sixteen);
  s.apply(setW > 0 ? setW : w, setH > 0 ? setH : h);
  Threads(n);
}

// Runs the whole render step as the host calls it: before, the render, after.
inline void RenderStep() {
  LumacraftBeforeRender(&gContext);
  LumacraftRender(&gContext);
  LumacraftAfterRender(&gContext);
}


}  // namespace lcsetup
