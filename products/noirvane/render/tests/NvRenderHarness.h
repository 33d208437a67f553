// Drives Noirvane's render the way the standalone shell's full-size render
// does (array 95 into 96, no dialog): the tests, the formula driver and the
// benchmark share it.
#pragma once

#include "products/noirvane/render/NoirvaneRender.h"

#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace nvtest {

struct Image {
  int32_t w = 0, h = 0;
  bool sixteen = false;
  std::vector<uint16_t> px;  // r, g, b per pixel
  uint16_t& at(int32_t x, int32_t y, int32_t c) { return px[(size_t(y) * w + x) * 3 + c]; }
  uint16_t at(int32_t x, int32_t y, int32_t c) const { return px[(size_t(y) * w + x) * 3 + c]; }
};

// The values the product's controls start with (those the render reads).
inline const std::vector<std::pair<int32_t, int32_t>>& DefaultValues() {
  static const std::vector<std::pair<int32_t, int32_t>> values = {
      {0, 3},      {3, 50},    {11, 128},  {12, 128},  {15, 0xFF8000}, {29, 0xFFFFFF}, {31, 25},   {32, 48},
      {33, 255},   {34, 64},   {41, 64},   {47, 64},   {50, 75},       {51, 25},       {52, 128},  {53, 64},
      {54, 32},    {55, 4},    {57, 1},    {58, 1},    {65, 80},       {66, 250},      {69, 20},   {77, 80},
      {93, 128},   {94, 128},  {95, -100}, {99, 100},  {120, 0xFFFFFF}, {122, 50},     {123, 0x0080FF},
      {128, 0x0080FF}, {131, 0xFF8000}, {132, 64}, {167, 100}, {186, 128}, {187, 128}, {207, 32}, {208, 1},
      {242, 50},   {273, 160}, {274, 128}, {275, 128}, {281, 10},     {301, 0x808080}, {333, 1},  {339, 1},
      {345, 50},   {347, 100}, {350, 50},  {376, 0xFF8000},
  };
  return values;
}

// A fresh context with the default values and straight curves.
inline void Begin() {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
#if VM_PLUGIN_BUILD
  static FilterRecord record{};
  if (!gStuff) {
    gStuff = &record;
    gGlobals->stuff = &record;
  }
#endif
  AllocParameterBlock();
  for (const auto& [index, value] : DefaultValues()) gContext.valueCache[index] = value;
  AllocArray(70, 16, 2, 7, 4);
  for (int32_t g = 0; g < 7; ++g) {
    SetArrayValue(70, 0, 0, g, 0), SetArrayValue(70, 0, 1, g, 0);
    SetArrayValue(70, 1, 0, g, 159), SetArrayValue(70, 1, 1, g, 159);
    gCurvePointCount[g] = 2;
  }
  AllocArray(21, 9, 5, 1, 4);
  FillArray(21, 0);
  AllocArray(19, 9, 7, 1, 4);
  FillArray(19, 0);
#if VM_PLUGIN_BUILD
  // The preview sets mark a plug-in run whose product start-up has run: the
  // render alone is under test.
  AllocArray(8, 662, 3, 1, 4);
#endif
  gNoiseSeed = 1234;
  gOwnMasking = 0;
  gUsePersistentPool = 0;
  gRenderingThumbnails = 0;
  for (auto& p : gEffectPoints) p = NvPoint{0, 0};
  gSplitOffset = NvPoint{0, 0};
}

inline void Set(int32_t control, int32_t value) { gContext.valueCache[control] = value; }

// Puts the image into arrays 95 and 96 and prepares the full-size pass.
inline void SetImage(const Image& im) {
  const int32_t bytes = im.sixteen ? 2 : 1;
  AllocArray(kArrayFullSource, im.w, im.h, 3, bytes);
  AllocArray(kArrayFullResult, im.w, im.h, 3, bytes);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        SetArrayValue(kArrayFullSource, x, y, c, im.at(x, y, c));
        SetArrayValue(kArrayFullResult, x, y, c, im.at(x, y, c));
      }
  gContext.imageMode = im.sixteen ? 16 : 3;
  gContext.hostImageWidth = im.w;
  gContext.hostImageHeight = im.h;
  gContext.dialogShown = 0;
  gContext.zoom = 1;
  InstallPixelAccessors(im.sixteen);
  SetPixelPlanes(gContext.imageMode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
}

// The dialog's view of an image six times the size at 1:6, rendered from the
// preview's source into its result (the image already in arrays 95 and 96).
inline void ShowAsPreview(const Image& im) {
  CopyArray(kArrayFullSource, kArrayPreviewSource);
  CopyArray(kArrayFullResult, kArrayPreviewResult);
  PrepareRenderPass(kArrayPreviewSource, kArrayPreviewResult);
  gContext.dialogShown = 1;
  gContext.zoom = 6;
  gContext.hostImageWidth = im.w * 6;
  gContext.hostImageHeight = im.h * 6;
}

inline Image Result(const Image& like) {
  Image out = like;
  for (int32_t y = 0; y < like.h; ++y)
    for (int32_t x = 0; x < like.w; ++x)
      for (int32_t c = 0; c < 3; ++c) out.at(x, y, c) = uint16_t(GetArrayValue(kArrayFullResult, x, y, c));
  return out;
}

// One full render on `threads` threads, by fork-join or on the persistent pool.
inline Image Render(const Image& im, int32_t threads, bool pool = false) {
  SetCpuCountOverride(threads);
  gContext.valueCache[329] = threads > 1 ? 0 : 1;
  if (pool) CreateWorkerPool();
  gUsePersistentPool = pool ? 1 : 0;
  SetImage(im);
  NoirvaneBeforeRender(&gContext);
  NoirvaneRender(&gContext);
  NoirvaneAfterRender(&gContext);
  gUsePersistentPool = 0;
  if (pool) DestroyWorkerPool();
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

// The 16-bit twin of an 8-bit image: each value times 128, with a fine offset
// that the 8-bit reading drops when asked.
inline Image To16(const Image& im, bool fine = true) {
  Image out = im;
  out.sixteen = true;
  for (size_t i = 0; i < out.px.size(); ++i) out.px[i] = uint16_t(im.px[i] * 128 + (fine ? (i * 37) % 128 : 0));
  return out;
}

// Settings with every stage family on (mono grain, as on a black-and-white print).
inline void HeavySetup() {
  Set(270, 2), Set(232, 20), Set(24, 60), Set(56, 30), Set(233, 10);
  Set(19, 20), Set(20, 40), Set(25, 30), Set(44, 60), Set(45, 30);
  Set(21, 60), Set(23, 40), Set(76, 50), Set(291, 20), Set(292, 10);
  Set(30, 60), Set(31, 12), Set(3, 40), Set(121, 50), Set(122, 10), Set(32, 60), Set(33, 230);
  Set(70, 80), Set(71, 12), Set(72, 20);
  Set(28, 70), Set(93, 150), Set(94, 120), Set(95, 40);
  Set(166, 40), Set(298, 0), Set(300, 7);
  Set(110, 100), Set(66, 60), Set(69, 40), Set(65, 30);
  Set(101, -20), Set(205, 10);
}

}  // namespace nvtest
