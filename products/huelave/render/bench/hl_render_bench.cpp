// Times Huelave's correction as the plug-ins run it: on the framework's
// threads and pixel accessors, over a 24 MP image in 8 and 16 bits with the
// default and a heavy setting on 1, 2, 4 and 8 threads and all, and the heavy
// preview re-render of a 1000 x 700 area standing for the image at zoom 6.
// The settings and the picture are the engine bench's. Prints
// "bench <name> <threads> <ms>" lines for hl_render_compare.py.
// Usage: huelave_bench [rounds]
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "framework/services/HostGlobals.h"
#include "products/huelave/render/HuelaveCorrection.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kW = 6000, kH = 4000;

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c), QueryPerformanceFrequency(&f);
  return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

// The engine bench's picture: a warm ramp with a little noise.
void Fill(int32_t w, int32_t h, bool sixteen) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  gGlobals->result = 0;
  const int32_t bytes = sixteen ? 2 : 1;
  AllocArray(kArrayFullSource, w, h, 3, bytes);
  AllocArray(kArrayFullResult, w, h, 3, bytes);
  auto* p8 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
  auto* p16 = static_cast<uint16_t*>(GetArrayPointer(kArrayFullSource));
  uint32_t s = 12345;
  for (int64_t i = 0; i < int64_t(w) * h; ++i) {
    const int32_t x = int32_t(i % w), y = int32_t(i / w);
    s = s * 1664525u + 1013904223u;
    const int32_t base = (x / 7 + y / 5) % 220 + int32_t(s >> 29);
    const int32_t v[3] = {std::min(base + 25, 255), base, std::max(base - 20, 0)};
    for (int32_t c = 0; c < 3; ++c) {
      if (sixteen) p16[i * 3 + c] = uint16_t(v[c] * 128);
      else p8[i * 3 + c] = uint8_t(v[c]);
    }
  }
}

// The source back into the result, the arrays set up as the host's pass.
void Reset(int32_t fullW, int32_t fullH, int32_t zoom, bool dialog, bool sixteen) {
  CopyArray(kArrayFullSource, kArrayFullResult);
  gContext.dialogShown = 0;
  gContext.imageMode = sixteen ? 11 : 3;
  gContext.hostImageWidth = fullW, gContext.hostImageHeight = fullH;
  gContext.zoom = 1;
  SetDepthMode(sixteen ? 16 : 8);
  InstallPixelAccessors(sixteen);
  SetPixelPlanes(gContext.imageMode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
  gContext.zoom = zoom;
  gContext.dialogShown = dialog ? 1 : 0;
}

// The engine bench's settings: the product's start values, and the heavy one
// (Lab model, Autodetect, auto contrast, exposure fix, highlights and shadows, saturation).
const int32_t* Setting(bool heavy) {
  std::fill(gContext.valueCache, gContext.valueCache + 256, 0);
  const int32_t defaults[][2] = {{60, 2}, {21, 1}, {31, 5}, {20, 3}, {40, 20}, {9, 8}};
  for (const auto& p : defaults) gContext.valueCache[p[0]] = p[1];
  static const int32_t kNeutral[3] = {128, 128, 128}, kWarm[3] = {160, 130, 100};
  if (!heavy) return kNeutral;
  const int32_t values[][2] = {{9, 2}, {40, 50}, {41, 20}, {43, 30}, {55, 30}, {54, 3}, {81, 30}, {82, -20}};
  for (const auto& p : values) gContext.valueCache[p[0]] = p[1];
  return kWarm;
}

double Time(int32_t w, int32_t h, int32_t zoom, bool dialog, bool sixteen, bool heavy, int32_t threads,
            int32_t rounds) {
  Fill(w, h, sixteen);
  double best = 1e30;
  for (int32_t r = 0; r < rounds; ++r) {
    const int32_t* source = Setting(heavy);
    int32_t target[3] = {128, 128, 128};
    gContext.product = PersistentProductArea{};
    Reset(zoom > 1 ? kW : w, zoom > 1 ? kH : h, zoom, dialog, sixteen);
    SetCpuCountOverride(threads);
    const double t0 = Now();
    if (!HuelaveRunCorrection(source, target, threads > 1 ? 1 : 0)) std::printf("# the correction did not run\n");
    best = std::min(best, Now() - t0);
    SetCpuCountOverride(0);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
  InitFrameworkGlobals();
  SetCpuCountOverride(0);
  const int32_t all = std::max(1, GetCpuCount());
  std::vector<int32_t> counts = {1};
  for (const int32_t t : {2, 4, 8})
    if (t < all) counts.push_back(t);
  if (all > 1) counts.push_back(all);
  std::printf("Huelave correction on the framework's threads, %d x %d, best of %d; %d processors\n", kW, kH, rounds, all);
  for (const bool sixteen : {false, true})
    for (const bool heavy : {false, true})
      for (const int32_t t : counts) {
        std::printf("bench full_%s_%s %d %.1f\n", sixteen ? "16" : "8", heavy ? "heavy" : "default", t,
                    Time(kW, kH, 1, false, sixteen, heavy, t, rounds));
        std::fflush(stdout);
      }
  for (const int32_t t : {1, all})
    std::printf("bench preview_8_heavy %d %.1f\n", t, Time(1000, 700, 6, true, false, true, t, rounds + 2));
  return 0;
}
