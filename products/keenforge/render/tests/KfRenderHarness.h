// Drives Keenforge's render the way a full-size render does (array 95 into 96)
// for every image kind: the tests and the benchmark share it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "products/keenforge/render/KeenforgeRender.h"

namespace kftest {

struct Image {
  int32_t w = 0, h = 0, planes = 3, mode = 3;  // host mode: 3/11 RGB, 1/10 grey, 9/12 Lab, 4/13 CMYK
  std::vector<uint16_t> px;
  bool Sixteen() const { return mode > 9; }
  uint16_t& at(int32_t x, int32_t y, int32_t c) { return px[(size_t(y) * w + x) * planes + c]; }
  uint16_t at(int32_t x, int32_t y, int32_t c) const { return px[(size_t(y) * w + x) * planes + c]; }
};

// The control values the render reads, at the product's start values.
inline void Defaults() {
  int32_t* v = gContext.valueCache;
  for (int32_t i = 0; i < 256; ++i) v[i] = 0;
  const int32_t values[][2] = {{2, 10}, {12, 10}, {5, 0}, {6, 8}, {15, -100}, {17, 10}, {21, 5}, {22, 30},
                               {23, 100}, {58, 1}, {80, 0xFFFFFF}, {141, 0x3060C0}, {144, 0x20A040}, {147, 0xC08060},
                               {87, 11}};
  for (const auto& p : values) v[p[0]] = p[1];
}

inline void Begin() {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
  Defaults();
  gUseHostMask = 0;
  KeenforgeResetImageCache();
}

inline void Set(int32_t control, int32_t value) { gContext.valueCache[control] = value; }

inline void SetImage(const Image& im) {
  const int32_t bytes = im.Sixteen() ? 2 : 1;
  AllocArray(kArrayFullSource, im.w, im.h, im.planes, bytes);
  AllocArray(kArrayFullResult, im.w, im.h, im.planes, bytes);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < im.planes; ++c) {
        SetArrayValue(kArrayFullSource, x, y, c, im.at(x, y, c));
        SetArrayValue(kArrayFullResult, x, y, c, im.at(x, y, c));
      }
  const int32_t dialog = gContext.dialogShown;
  gContext.dialogShown = 0;
  gContext.imageMode = im.mode;
  gContext.hostImageWidth = im.w;
  gContext.hostImageHeight = im.h;
  gContext.zoom = 1;
  InstallPixelAccessors(im.Sixteen());
  SetPixelPlanes(im.mode, im.planes);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = im.planes;
  gContext.dialogShown = dialog;
}

inline Image Result(const Image& like) {
  Image out = like;
  for (int32_t y = 0; y < like.h; ++y)
    for (int32_t x = 0; x < like.w; ++x)
      for (int32_t c = 0; c < like.planes; ++c) out.at(x, y, c) = uint16_t(GetArrayValue(kArrayFullResult, x, y, c));
  return out;
}

inline Image Render(const Image& im, int32_t threads) {
  SetCpuCountOverride(threads);
  Set(219, threads > 1 ? 0 : 1);
  SetImage(im);
  KeenforgeBuildCurves();
  KeenforgeRender(&gContext);
  SetCpuCountOverride(0);
  return Result(im);
}

inline Image ReadPpm(const char* path) {
  Image im;
  FILE* f = std::fopen(path, "rb");
  if (!f) return im;
  int32_t maxval = 0;
  if (std::fscanf(f, "P6 %d %d %d", &im.w, &im.h, &maxval) != 3 || im.w < 1 || im.h < 1 || maxval != 255) {
    std::fclose(f);
    return Image{};
  }
  std::fgetc(f);
  std::vector<uint8_t> bytes(size_t(im.w) * im.h * 3);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  if (got != bytes.size()) return Image{};
  im.px.assign(bytes.begin(), bytes.end());
  return im;
}

// The same picture as another image kind: grey from the luminance, CMYK as
// the inverted channels with K from their minimum, Lab-like planes from the
// luminance and two colour differences (the render treats them as numbers).
inline Image Convert(const Image& rgb, int32_t mode) {
  Image out;
  out.w = rgb.w, out.h = rgb.h, out.mode = mode;
  const bool sixteen = mode > 9;
  out.planes = mode == 1 || mode == 10 ? 1 : mode == 4 || mode == 13 ? 4 : 3;
  out.px.resize(size_t(out.w) * out.h * out.planes);
  const auto scale = [&](int32_t v, size_t i) { return uint16_t(sixteen ? v * 128 + int32_t(i * 37 % 128) : v); };
  size_t i = 0;
  for (int32_t y = 0; y < out.h; ++y)
    for (int32_t x = 0; x < out.w; ++x) {
      const int32_t r = rgb.at(x, y, 0), g = rgb.at(x, y, 1), b = rgb.at(x, y, 2);
      int32_t q[4] = {r, g, b, 0};
      if (mode == 1 || mode == 10) q[0] = (299 * r + 587 * g + 114 * b) / 1000;
      if (mode == 4 || mode == 13) {
        const int32_t k = std::min({255 - r, 255 - g, 255 - b});
        q[0] = 255 - r - k / 2, q[1] = 255 - g - k / 2, q[2] = 255 - b - k / 2, q[3] = k;
      }
      if (mode == 9 || mode == 12) {
        q[0] = (299 * r + 587 * g + 114 * b) / 1000;
        q[1] = std::clamp(128 + (r - g) / 2, 0, 255), q[2] = std::clamp(128 + (g - b) / 2, 0, 255);
      }
      for (int32_t c = 0; c < out.planes; ++c, ++i) out.px[i] = scale(std::clamp(q[c], 0, 255), i);
    }
  return out;
}

// Every family of the pipeline at once: Dual Radius with a median surface,
// soften, colour-noise removal, glow, halos, peaks, protection and grain.
inline void HeavyDual() {
  Set(0, 180), Set(2, 12), Set(10, 80), Set(12, 3), Set(42, 1), Set(28, 1), Set(11, 30), Set(81, 60), Set(82, 20),
      Set(20, 30), Set(68, 20), Set(69, 30), Set(167, 20), Set(168, 10), Set(79, 30), Set(78, 20), Set(142, 60),
      Set(145, 40), Set(40, 30), Set(29, 1), Set(67, 8), Set(6, 20), Set(9, 40), Set(5, 8);
}
// The adaptive pipeline: two radii blended by the detail map.
inline void HeavyAdaptive() {
  Set(0, 220), Set(28, 2), Set(21, 6), Set(22, 40), Set(17, 15), Set(23, 60), Set(16, 30), Set(40, 40), Set(29, 2),
      Set(128, 40), Set(198, 10);
}

}  // namespace kftest
