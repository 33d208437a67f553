// Hushgrain's entry point 3: the border of every render pass from the radii and
// the band height of the final pass from the processor's largest cache, the Cr
// threshold following Cb, and the 'plip' answer that turns Preview on for a
// scripted run.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "framework/Controls.h"
#include "framework/FilterContext.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cmath>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

int32_t gCacheKb = 0, gCacheLevel = 0;

constexpr uint32_t Key(char a, char b, char c, char d) {
  return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

}  // namespace

void HushgrainCpuid(uint32_t regs[4]) {
#if defined(__i386__) || defined(__x86_64__)
  uint32_t a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(regs[0], regs[2], a, b, c, d);
  regs[0] = a, regs[1] = b, regs[2] = c, regs[3] = d;
#else
  regs[0] = regs[1] = regs[2] = regs[3] = 0;
#endif
}

// The query of the Part, on any CPUID function. A divisor of zero (no logical
// count) is the fault the query guards against: it answers 512 KB, level 0, and
// stores nothing.
int32_t HushgrainCacheSizeFrom(HgCpuidFn cpuid, int32_t* level) {
  uint32_t r[4] = {0, 0, 0, 0};
  cpuid(r);
  uint64_t sizeKb = 0;
  int32_t lvl = 0;
  if (r[0] >= 4) {
    uint32_t one[4] = {1, 0, 0, 0};
    cpuid(one);
    const uint32_t ht = one[1] >= 0x10000 ? 1 : 0;
    for (uint32_t i = 0; i < 64; ++i) {
      uint32_t q[4] = {4, 0, i, 0};
      cpuid(q);
      if ((q[0] & 31) == 0) break;
      lvl = int32_t((q[0] >> 5) & 7);
      uint64_t bytes = uint64_t(q[2] + 1ull) * ((q[1] >> 22) + 1ull) * (((q[1] >> 12) & 0x3FF) + 1ull) *
                       ((q[1] & 0xFFF) + 1ull);
      if (i < 3) {
        if (ht == 0) {
          if (level) *level = 0;
          return 512;
        }
        const uint32_t divisor = ((((q[0] >> 14) & 0xFFF) + 1) / ht);
        if (divisor == 0) {
          if (level) *level = 0;
          return 512;
        }
        bytes = bytes * ((q[0] >> 26) + 1ull) / divisor;
      }
      sizeKb = bytes / 1024;
    }
  }
  if (sizeKb == 0) {
    uint32_t e[4] = {0x80000000u, 0, 0, 0};
    cpuid(e);
    if (e[0] >= 0x80000006u) {
      uint32_t l[4] = {0x80000006u, 0, 0, 0};
      cpuid(l);
      sizeKb = l[2] >> 16;
      lvl = 2;
      if ((l[3] >> 18) != 0) sizeKb = uint64_t(l[3] >> 18) * 512, lvl = 3;
    }
  }
  if (sizeKb == 0) sizeKb = 512;
  sizeKb = std::min<uint64_t>(sizeKb, 0x7FFFFFFF);
  gCacheKb = int32_t(sizeKb);
  gCacheLevel = lvl;
  if (level) *level = lvl;
  return int32_t(sizeKb);
}

void HushgrainForgetCacheSize() { gCacheKb = gCacheLevel = 0; }

int32_t HushgrainCpuCacheSize(int32_t* level) {
  if (gCacheKb && gCacheLevel) {
    if (level) *level = gCacheLevel;
    return gCacheKb;
  }
  return HushgrainCacheSizeFrom(HushgrainCpuid, level);
}

int32_t HushgrainGaussSize(int32_t r) {
  const double s = std::fabs(2.0 * (r / 10.0) + 1.0) + 1.0;
  const double L = std::log(0.00392156862745098);
  const double sigma = std::sqrt(-(s * s) / (2.0 * L));
  const double k = std::ceil(std::sqrt(-(2.0 * sigma * sigma * L)));
  return (int32_t(k * 2) | 1) / 2;
}

int32_t HushgrainSharpReach(int32_t sharpRadius10) {
  return std::max(HushgrainGaussSize(sharpRadius10), HushgrainGaussSize(std::max(sharpRadius10, 20)) + 1);
}

int32_t HushgrainBandReach(int32_t radius, int32_t softness, int32_t colRadius, int32_t sharpRadius10) {
  const int32_t sharp = HushgrainSharpReach(sharpRadius10);
  const int32_t nl = std::max(2 * radius + softness + 1, radius + softness + 1);
  return std::max(sharp + nl, sharp + radius + colRadius);
}

int32_t HushgrainBandRows(int32_t width, int32_t height, int32_t cacheKb, int32_t radius, int32_t softness,
                          int32_t cpus) {
  if (width <= 0) return 0;
  const int64_t budget = int64_t(cacheKb) * (radius <= 6 ? 90000 : 110000) / 2048;
  int64_t rows = budget / width;
  if (rows * width < 90000) rows = 90000 / width;
  rows = std::max<int64_t>(rows, int64_t(softness) + radius);
  rows = std::min<int64_t>(rows, height);
  if (rows < cpus) rows = cpus;
  return int32_t(std::min<int64_t>(rows, 0x7FFFFFFF));
}

int32_t HushgrainBeforeRender(FilterContext* c) {
  // Once: the preset it applies renders the preview again, which comes back here.
  if (!gHushgrain.firstRenderDone && !gHushgrain.autoPresetStarted && GetControlValue(kHgStartUp) == 5) {
    gHushgrain.autoPresetStarted = 1;
    HushgrainApplyStartupSettings(5, 0, 1);
  }
  if (!GetControlValue(kHgSeparateThresholds)) SetControlValue(kHgCrThreshold, GetControlValue(kHgCbThreshold));
  const bool dialog = c->dialogShown != 0;
  const bool lumWanted = GetControlValue(0) >= 1 && GetControlValue(1) >= 1 && (!dialog || !GetControlValue(kHgViewC));
  const bool colWanted = GetControlValue(10) > 0 && GetControlValue(12) > 0 && (!dialog || !GetControlValue(kHgViewL));
  int32_t border = 40;
  if (!dialog) {
    border = HushgrainGaussSize(GetControlValue(kHgSharpRadius));
    if (colWanted) border = std::max(border, GetControlValue(kHgColRadius));
    if (lumWanted) border = std::max(border, GetControlValue(3) + 2 * GetControlValue(2));
  }
  const int32_t width = c->hostImageWidth;
  if (width > 0) {
    int32_t level = 0;
    const int32_t kb = HushgrainCpuCacheSize(&level);
    int32_t rows = HushgrainBandRows(width, c->hostImageHeight, kb, GetControlValue(2), GetControlValue(3), GetCpuCount());
    if (gHushgrain.forcedBandHeight > 0) rows = gHushgrain.forcedBandHeight;
    c->savedIntegers8to10[1] = rows;
  }
  // Bands read beyond the radii's border (see HushgrainBandReach): rows the
  // host did not deliver would read as copies of its last row. The host picks
  // the bands, so every run without the dialog asks for those rows.
  if (!dialog)
    border = std::max(border, HushgrainBandReach(GetControlValue(2), GetControlValue(3), GetControlValue(kHgColRadius),
                                                 GetControlValue(kHgSharpRadius)));
  c->savedIntegers8to10[0] = border;
  if (!c->queryFlag && c->scriptedValuesPresent > 0 && GetHostProperty(Key('p', 'l', 'i', 'p'), -1) != 0)
    c->valueCache[kHgPreview] = 1;
  return 0;
}
