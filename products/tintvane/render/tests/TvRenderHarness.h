// Drives Tintvane's render as a full-size render does (array 95 into 96, no
// dialog), over the Noirvane render harness's image and context helpers.
#pragma once

#include "products/noirvane/render/tests/NvRenderHarness.h"
#include "products/tintvane/render/TintvaneRender.h"

#include <windows.h>

namespace tvtest {

using nvtest::Image;

// The control values the render reads, at their defaults.
inline void Defaults() {
  int32_t* v = gContext.valueCache;
  for (int32_t i = 0; i < 400; ++i) v[i] = 0;
  const int32_t values[][2] = {{3, 50},   {15, 0xFF8000}, {29, 0xFFFFFF}, {32, 48},  {33, 255},   {41, 64},
                               {55, 50},  {65, 80},       {66, 250},      {69, 20},  {93, 128},   {94, 128},
                               {95, -100}, {99, 100},     {120, 0xFFFFFF}, {128, 0x0080FF}, {123, 0xFF8000},
                               {131, 0x0080FF}, {135, 0x0080FF}, {137, 0xFF8000}, {35, 0x808080}, {140, 128},
                               {78, 128}, {167, 100}, {186, 128}, {187, 128}, {273, 160}, {274, 128}, {275, 128},
                               {281, 10}, {333, 1},       {339, 1},       {347, 100}, {376, 0xFF8000}};
  for (const auto& p : values) v[p[0]] = p[1];
  for (int32_t r = 0; r < 9; ++r) SetArrayValue(21, r, 4, 0, 50);
  const int32_t ranges[8][7] = {{225, 235, 10, 15, 100, -50, -50}, {5, 10, 30, 35, 66, 33, -100},
                                {25, 30, 45, 50, 50, 50, -100},    {40, 45, 117, 127, -50, 100, -50},
                                {107, 117, 137, 147, -100, 50, 50}, {127, 137, 185, 195, -50, -50, 100},
                                {175, 185, 235, 245, 50, -100, 50}, {251, 7, 29, 40, 100, -50, -50}};
  for (int32_t r = 0; r < 8; ++r)
    for (int32_t c = 0; c < 7; ++c) SetArrayValue(19, r, c, 0, ranges[r][c]);
}

inline void Begin() {
  nvtest::Begin();
  Defaults();
  gThumbnailMode = gPaintingActive = gPreviewDragActive = 0;
  gLastStrokeMode = 1;
  for (int32_t i = 0; i < 6; ++i) gEffectCentreX[i] = gEffectCentreY[i] = 0;
  gSplitOffsetX = gSplitOffsetY = 0;
  gGrainSeed = 4711;
  gHostMaskingActive = 0;
}

inline void Set(int32_t control, int32_t value) { gContext.valueCache[control] = value; }

// The image set as the dialog's preview of it at zoom 6.
inline void SetPreviewImage(const Image& im) {
  nvtest::SetImage(im);
  nvtest::ShowAsPreview(im);
}

// Esc reaches the render through the dialog's key test: the keys before it are swallowed one per row.
inline void QueueKeys(int32_t others) {
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  while (PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
  }
  for (int32_t i = 0; i < others; ++i) PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, 'A', 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
}

inline Image RenderTv(const Image& im, int32_t threads, bool pool = false) {
  SetCpuCountOverride(threads);
  Set(329, threads > 1 ? 0 : 1);
  if (pool) CreateWorkerPool();
  nvtest::SetImage(im);
  if (pool) gThumbnailMode = 0;
  TintvaneRender(&gContext);
  if (pool) DestroyWorkerPool();
  SetCpuCountOverride(0);
  return nvtest::Result(im);
}

// Every pass and stage family: curves, selective colour, FX1, Grad and ND-Grad,
// paper, diffusion and glow, grain in colour, vignette and a shaped frame.
inline void HeavySetup() {
  Set(19, 20), Set(20, 30), Set(25, 20), Set(44, 40), Set(45, 20), Set(81, 30), Set(82, 20);
  SetArrayValue(21, 0, 0, 0, 20), SetArrayValue(21, 0, 3, 0, 30), SetArrayValue(21, 5, 2, 0, 15);
  SetArrayValue(21, 8, 1, 0, 10);
  Set(132, 30), Set(34, -10), Set(54, 40), Set(24, 60), Set(56, 20), Set(50, 30), Set(270, 2);
  Set(77, 70), Set(76, 6), Set(166, 30), Set(263, 40), Set(242, 20), Set(184, -60), Set(185, 30), Set(227, 2);
  Set(21, 60), Set(23, 20);
  Set(30, 50), Set(31, 8), Set(3, 40), Set(121, 60), Set(122, 10), Set(235, 20);
  Set(70, 80), Set(71, 6), Set(134, 50), Set(72, 20), Set(74, 10);
  Set(28, 70), Set(95, -40);
  Set(110, 100), Set(283, 6), Set(281, 40), Set(264, 40), Set(271, 20), Set(272, 30), Set(279, 9), Set(282, 10);
  Set(101, -10), Set(203, 20), Set(205, 10);
}

}  // namespace tvtest
