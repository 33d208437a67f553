// Times Lumacraft's effect worker on a 6000 x 4000 image in 8 and 16 bits,
// the default setting and heavy ones, on one thread, on 2, 4 and 8 and on all
// processors, and a 1000 x 700 preview; prints "render" lines for the
// speed-ups and "measure" lines for the counterparts of lc_effect_compare.py
// (the light-mask blur alone and the local-contrast render).
#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "products/lumacraft/render/LumacraftEffect.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// The effect reads its control values from this cache, so a setting is just a list of indices and
// values; Defaults clears 256 entries, the range an index has to stay in.
void Set(int32_t ctl, int32_t value) { gContext.valueCache[ctl] = value; }

void Defaults() {
  int32_t* v = gContext.valueCache;
  std::fill(v, v + 256, 0);
  Set(0, 5), Set(19, 4), Set(2, 1), Set(6, 85), Set(11, 50), Set(1, 600), Set(8, 85), Set(129, 100);
  Set(21, 300), Set(41, 300), Set(58, 1), Set(24, 100), Set(44, -50);
}

// Replacing the whole context also drops the control values, so Defaults and a setting's own
// values have to come after this call. Freeing every slot first makes the next render allocate its
// planes anew.
void Image(int32_t w, int32_t h, bool sixteen) {
  for (int32_t i = 0; i < kArraySlotCount; ++i) FreeArray(i);
  gContext = FilterContext{};
  InitFrameworkGlobals();
  const int32_t bytes = sixteen ? 2 : 1;
  AllocArray(kArrayFullSource, w, h, 3, bytes);
  AllocArray(kArrayFullResult, w, h, 3, bytes);
  auto* p8 = static_cast<uint8_t*>(GetArrayPointer(kArrayFullSource));
  auto* p16 = static_cast<uint16_t*>(GetArrayPointer(kArrayFullSource));
  for (int64_t y = 0; y < h; ++y)
    for (int64_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        // For x = 100, y = 50, c = 0 this is (300 + 100 + 39) % 256 = 183. In 16 bits it becomes
        // 183 * 128 + 100 = 23524; the largest possible sample is 255 * 128 + 127 = 32767.
        const int32_t v = int32_t((x * (3 + c) + y * 2 + ((x * y) >> 7)) % 256);
        const int64_t at = (y * w + x) * 3 + c;
        if (sixteen) p16[at] = uint16_t(v * 128 + (x & 127));
        else p8[at] = uint8_t(v);
      }
  std::memcpy(GetArrayPointer(kArrayFullResult), GetArrayPointer(kArrayFullSource), size_t(gArrayByteSize[kArrayFullSource]));
  gContext.imageMode = sixteen ? 11 : 3;
  gContext.hostImageWidth = w, gContext.hostImageHeight = h;
  gContext.zoom = 1;
  InstallPixelAccessors(sixteen);
  SetPixelPlanes(gContext.imageMode, 3);
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  gContext.planes = 3;
  // Slots 19, 12 and 11 are kKey, kColours and kSpots of lcw::Slots. The colour table is zeroed
  // and one spot row is put at the image's centre, which EightSpots may replace.
  AllocArray(19, 16, 1, 1, 4);
  AllocArray(12, 6, 4, 1, 4);
  FillArray(12, 0);
  AllocArray(11, 8, 1, 1, 4);
  const int32_t spot[8] = {w / 2, h / 2, 2000, 0, 0, 255, 0, 0};
  for (int32_t c = 0; c < 8; ++c) SetArrayValue(11, c, 0, 0, spot[c]);
}

// Must follow Image, whose single spot row it replaces. The spots form a grid of four by two: on
// 6000 x 4000, i = 5 lands at 6000 * 2 / 5 = 2400 and 4000 * 2 / 3 = 2666.
void EightSpots(int32_t w, int32_t h) {
  AllocArray(11, 8, 8, 1, 4);
  for (int32_t i = 0; i < 8; ++i) {
    const int32_t row[8] = {w * (i % 4 + 1) / 5, h * (i / 4 + 1) / 3, 1500 + 300 * i, 10 * i, 40 * i,
                            i % 3 == 2 ? -200 : 255, 15 * i - 45, i % 2 ? 50 : 0};
    for (int32_t c = 0; c < 8; ++c) SetArrayValue(11, c, i, 0, row[c]);
  }
}

struct Setting {
  const char* name;
  std::function<void(int32_t, int32_t)> apply;
};
// main picks entries 1 and 3 by position for the preview target and the "measure local" line, so a
// new entry belongs at the end.
const Setting kSettings[] = {
    {"default", [](int32_t, int32_t) {}},
    {"studio-pro", [](int32_t w, int32_t h) {
       Set(0, 6), Set(24, 200), Set(44, -60), Set(20, 60), Set(40, 40), Set(129, 70), Set(1, 300);
       EightSpots(w, h);
     }},
    {"sh-pro", [](int32_t, int32_t) { Set(0, 5), Set(1, 600), Set(12, 40), Set(10, 20), Set(31, 30), Set(26, 20); }},
    {"local", [](int32_t, int32_t) { Set(0, 4), Set(20, 100), Set(21, 300); }},
};

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c), QueryPerformanceFrequency(&f);
  return double(c.QuadPart) * 1000.0 / double(f.QuadPart);
}

// Best of rounds; every round builds every plane again (the render-cache key
// stays empty), the first one also allocates them.
double TimeRender(int32_t w, int32_t h, bool sixteen, const Setting& s, int32_t threads, int32_t rounds) {
  double best = 1e30;
  Image(w, h, sixteen);
  Defaults();
  s.apply(w, h);
  for (int32_t r = 0; r < rounds; ++r) {
    SetCpuCountOverride(threads);
    const double t0 = Now();
    LumacraftRunEffect(threads > 1 ? 1 : 0);
    best = std::min(best, Now() - t0);
  }
  SetCpuCountOverride(0);
  return best;
}

// A global because a thread routine receives nothing but its thread index.
int32_t gBlurRadius = 600;
// Each thread counts its barrier steps from 0 and makes the same call, as the blur's barrier
// between rows and columns requires.
int32_t BlurThread(int32_t t) {
  int32_t step = 0;
  LumacraftBlurArray(t, gThreadCount, step, 0, gBlurRadius, 1, 0);
  return 1;
}

double TimeBlur(int32_t w, int32_t h, int32_t threads, int32_t rounds) {
  double best = 1e30;
  AllocArray(0, w, h, 1, 1);
  auto* p = static_cast<uint8_t*>(GetArrayPointer(0));
  for (int32_t r = 0; r < rounds; ++r) {
    // The blur works in place, so the plane is refilled before each round, outside the clock;
    // otherwise later rounds would blur an already blurred plane.
    for (int64_t i = 0; i < int64_t(w) * h; ++i) p[i] = uint8_t((i * 37) >> 3);
    SetCpuCountOverride(threads);
    const double t0 = Now();
    // LumacraftRunEffect clears the stop flag itself; this run bypasses it.
    gAbortWorkers.store(0);
    RunOnAllThreads(BlurThread, threads > 1 ? 1 : 0, 1);
    best = std::min(best, Now() - t0);
  }
  SetCpuCountOverride(0);
  FreeArray(0);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  const int32_t cores = std::max(GetCpuCount(), 1);
  const int32_t W = 6000, H = 4000;
  std::printf("Lumacraft effect worker, %d x %d, best of %d; %d processors\n", W, H, rounds, cores);
  // The speed-up's curve: 1, 2, 4, 8 threads and all.
  std::vector<int32_t> curve = {1};
  // Strictly below cores, so that the full count, added next, is not listed twice: 6 processors
  // give 1, 2, 4, 6 and 8 give 1, 2, 4, 8.
  for (const int32_t t : {2, 4, 8})
    if (t < cores) curve.push_back(t);
  if (cores > 1) curve.push_back(cores);
  for (const bool sixteen : {false, true})
    for (const Setting& s : kSettings) {
      double one = 0;
      for (const int32_t n : curve) {
        const double ms = TimeRender(W, H, sixteen, s, n, rounds);
        // The curve starts with 1, so the baseline is set before any speed-up is divided by it.
        // The printed target is 3.2 for 4 threads and stays at 6.4 from 8 threads on.
        if (n == 1) one = ms;
        std::printf("  %2d-bit %-10s %2d threads %8.1f ms, speed-up %5.2f (target %.1f)\n", sixteen ? 16 : 8, s.name, n,
                    ms, one / ms, 0.8 * std::min(n, 8));
        std::printf("render %d-bit-%s %d %.1f\n", sixteen ? 16 : 8, s.name, n, ms);
        if (!sixteen && s.name == kSettings[3].name && (n == 1 || n == cores))
          std::printf("measure local %d %.1f\n", n, ms);
      }
    }
  for (const Setting& s : kSettings) {
    const double t = TimeRender(1000, 700, false, s, cores, std::max(rounds, 3));
    std::printf("  preview 1000 x 700, 8-bit %-10s %2d threads: %6.1f ms%s\n", s.name, cores, t,
                s.name == kSettings[1].name ? " (target < 100 ms)" : "");
  }
  std::printf("measure blur 1 %.1f\n", TimeBlur(W, H, 1, rounds));
  if (cores > 1) std::printf("measure blur %d %.1f\n", cores, TimeBlur(W, H, cores, rounds));
  return 0;
}
