// Runs Tonarch's render on small seeded pictures and prints, one record per
// line ("name parameters... | input | tables... | result"), the Dynamic result
// (array 10) and the Local result (array 6) that the dialog's render keeps, for
// check_engine.py to recompute with numpy. The tables are the product's own
// curves (checked against numpy on their own), so that the records test the
// tiled equalisation, the Local blur and the steps around them.
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Threads.h"
#include "products/tonarch/engine/TonarchEngine.h"
#include "products/tonarch/render/TonarchRender.h"
#include "products/tonarch/render/tests/TrRenderHarness.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// The product's module state holds it; here the render runs alone.
int32_t gTonarchHostMask = 0;

using namespace trtest;

namespace {

uint32_t gState = 2024;
int32_t Draw(int32_t top) {
  gState = gState * 1664525u + 1013904223u;
  return int32_t((gState >> 8) % uint32_t(top + 1));
}

// Blocks of colour with noise, a white and a dark patch: flat tiles, edges,
// both tails of the histogram. 16-bit samples carry detail below the 8-bit step.
Image Picture(int32_t w, int32_t h, bool sixteen) {
  Image im;
  im.w = w, im.h = h, im.mode = sixteen ? 11 : 3;
  im.px.resize(size_t(w) * h * 3);
  std::vector<int32_t> blocks(48);
  for (auto& b : blocks) b = Draw(255);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      int32_t base = blocks[size_t((y / 6) % 6 * 8 + (x / 7) % 8)] + Draw(24) - 12;
      if (x * 4 > w * 3 && y * 3 < h) base = 255;
      if (x * 5 < w && y * 4 > h * 3) base = 6;
      for (int32_t c = 0; c < 3; ++c) {
        const int32_t v = base == 255 ? 255 : std::clamp(base + (c - 1) * Draw(30), 0, 255);
        // White is 32768 in 16 bits: the top bin of the equalisation's histogram.
        im.at(x, y, c) = uint16_t(!sixteen ? v : v == 255 ? 32768 : v * 128 + Draw(127));
      }
    }
  return im;
}

template <typename T>
void Print(const T* a, size_t n) {
  std::printf(" |");
  for (size_t i = 0; i < n; ++i) std::printf(" %d", int32_t(a[i]));
}

void PrintImage(const Image& im) { Print(im.px.data(), im.px.size()); }

void PrintPlane(int32_t slot, const Image& im) {
  std::vector<int32_t> v(size_t(im.w) * im.h, -1);
  if (GetArrayPointer(slot))
    for (int32_t y = 0; y < im.h; ++y)
      for (int32_t x = 0; x < im.w; ++x) v[size_t(y) * im.w + x] = GetArrayValue(slot, x, y, 0);
  Print(v.data(), v.size());
}

// The Brighten curve the luminance goes through (empty for 0).
void PrintBrighten(int32_t b, bool sixteen) {
  if (b == 0) return Print<int32_t>(nullptr, 0);
  if (sixteen) {
    std::vector<uint16_t> t(32769);
    tonarch::BrightenCurve16(b, t.data());
    return Print(t.data(), t.size());
  }
  std::vector<uint8_t> t(256);
  tonarch::BrightenCurve8(b, t.data());
  Print(t.data(), t.size());
}

// The dialog's render on three threads, the results kept in their arrays.
void RenderKept(const Image& im, int32_t fullW, int32_t fullH, int32_t zoom) {
  SetCpuCountOverride(3);
  Set(219, 0);
  Load(im);
  gContext.hostImageWidth = fullW, gContext.hostImageHeight = fullH, gContext.zoom = zoom;
  gContext.dialogShown = 1;
  TonarchRender(&gContext);
  SetCpuCountOverride(0);
}

struct DynamicCase {
  int32_t detail, strength, variation, highlights, shadows, brighten;
};

void Dynamic(const Image& im, const DynamicCase& d) {
  Fresh(false);
  Set(0, 3), Set(18, 100), Set(10, d.detail), Set(12, d.strength), Set(14, d.variation), Set(15, d.highlights);
  Set(16, d.shadows), Set(46, d.brighten);
  RenderKept(im, im.w, im.h, 1);
  const bool sixteen = im.mode > 9;
  std::printf("dynamic %d %d %d %d %d %d %d %d %d", im.w, im.h, sixteen ? 1 : 0, d.detail, d.strength, d.variation,
              d.highlights, d.shadows, d.brighten);
  PrintImage(im);
  PrintBrighten(d.brighten, sixteen);
  PrintPlane(10, im);
  std::printf("\n");
}

struct LocalCase {
  int32_t radius, compress, expand, softLight, shadows, intensity, brighten, fullW, fullH, zoom;
};

void Local(const Image& im, const LocalCase& l) {
  Fresh(false);
  Set(0, 5), Set(29, l.intensity), Set(22, l.radius), Set(20, l.compress), Set(21, l.expand), Set(24, l.softLight);
  Set(25, l.shadows), Set(46, l.brighten);
  RenderKept(im, l.fullW, l.fullH, l.zoom);
  const bool sixteen = im.mode > 9;
  std::printf("localresult %d %d %d %d %d %d %d %d %d %d %d %d %d", im.w, im.h, sixteen ? 1 : 0, l.radius, l.compress,
              l.expand, l.softLight, l.shadows, l.intensity, l.brighten, l.fullW, l.fullH, l.zoom);
  PrintImage(im);
  const int32_t aK = 100 - 4 * l.softLight / 5;
  std::vector<uint16_t> input(sixteen ? 32769 : 256), brighten(32769), output(32769);
  tonarch::LocalInputCurve(aK, sixteen, input.data());
  Print(input.data(), input.size());
  if (l.brighten) {
    tonarch::BrightenCurve16(l.brighten, brighten.data());
    Print(brighten.data(), brighten.size());
  } else {
    Print<uint16_t>(nullptr, 0);
  }
  tonarch::LocalOutputCurve(aK, sixteen ? 32768 : 255, output.data());
  Print(output.data(), output.size());
  PrintPlane(6, im);
  std::printf("\n");
}

}  // namespace

int main() {
  // Sizes: tiles with remainders on both axes, many tiles, a single row and a
  // single column (tiles of one pixel, lines of one value).
  const std::pair<int32_t, int32_t> sizes[] = {{45, 33}, {64, 48}, {1, 37}, {29, 1}};
  const DynamicCase dynamics[] = {{80, 50, 0, 0, 0, 0},      {20, 0, 30, 40, 60, 0},   {320, 100, 100, 100, 100, 0},
                                  {120, 70, 10, 0, 25, 60}, {200, 30, 60, 50, 0, -120}, {160, 100, 0, 0, 0, 0}};
  const LocalCase locals[] = {{40, 100, 100, 50, 0, 50, 0, 0, 0, 1},      {100, 0, 200, 100, 40, 50, 0, 640, 480, 1},
                              {60, 170, 30, 10, 100, 3, 80, 0, 0, 1},     {25, 60, 120, 0, 0, 100, -60, 900, 600, 3},
                              {80, 120, 160, 60, 70, 40, 0, 320, 240, 2}, {0, 100, 100, 50, 30, 50, 0, 0, 0, 1}};
  for (const bool sixteen : {false, true})
    for (const auto& [w, h] : sizes) {
      const Image im = Picture(w, h, sixteen);
      for (const DynamicCase& d : dynamics) Dynamic(im, d);
      for (LocalCase l : locals) {
        if (l.fullW == 0) l.fullW = w, l.fullH = h;
        Local(im, l);
      }
    }
  return 0;
}
