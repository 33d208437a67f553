// The sigma mean of the chroma planes and the tone and colour weighting.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "products/hushgrain/engine/HushgrainEngine.h"

// ---- sigma mean ------------------------------------------------------------

bool HgSigmaUsable(const HgSigmaParams& p) {
  // The radius limit keeps SigmaRows in 32 bits: at radius 1024 a window holds 2049 * 2049 =
  // 4198401 samples, so its bin sum reaches at most 255 * 4198401 = 1070592255.
  return p.source && p.destination && p.width >= 1 && p.height >= 1 && (p.bytes == 1 || p.bytes == 2) &&
         p.radius >= 0 && p.radius <= 1024 && p.border >= 0 && p.threshold >= 0;
}

namespace {
// Each row slides a 256-bin histogram of the square window of side 2r + 1: a step to the right
// adds one column and drops one. The source carries the border, the destination has W samples per
// row and none.
template <class T>
void SigmaRows(const HgSigmaParams& p, int32_t first, int32_t step) {
  const int32_t W = p.width, H = p.height, P = p.border, r = p.radius;
  const int64_t rowLength = int64_t(W) + 2 * P;
  const T* src = static_cast<const T*>(p.source);
  T* dst = static_cast<T*>(p.destination);
  // Positions are clamped into the stored area: a no-op for windows inside the
  // border, the edge repeated without one (and for a radius beyond the border).
  const int32_t lo = -P;
  const int32_t hiX = W + P - 1, hiY = H + P - 1;
  auto at = [&](int32_t x, int32_t y) -> int32_t {
    x = std::clamp(x, lo, hiX);
    y = std::clamp(y, lo, hiY);
    return int32_t(src[(int64_t(y) + P) * rowLength + x + P]);
  };
  // 16-bit samples fall into bins of 129; a value beyond 32768 stays in the last bin.
  auto bin = [&](int32_t s) -> int32_t { return sizeof(T) == 1 ? s : std::min(s / 129, 255); };
  // Bins end at 255, so a larger threshold would select nothing more, and c + t cannot overflow.
  const int32_t t = std::min(p.threshold, 255);
  // With a border that holds the whole window the samples are read directly.
  const bool inside = P >= r;
  std::vector<const T*> rows(size_t(2 * r + 1));
  for (int32_t y = first; y < H; y += step) {
    // The histogram starts anew on each row, so rows do not depend on each other and may be dealt
    // to threads in any way.
    uint32_t hist[256] = {};
    for (int32_t j = -r; j <= r; ++j)
      for (int32_t i = -r; i <= r; ++i) ++hist[bin(at(i, y + j))];
    // The pointers start at the first interior column; with P >= r the reads from row[-r] to row[W
    // - 1 + r] stay within the stored row.
    if (inside)
      for (int32_t j = -r; j <= r; ++j) rows[size_t(j + r)] = src + (int64_t(y) + j + P) * rowLength + P;
    for (int32_t x = 0; x < W; ++x) {
      if (x > 0) {
        if (inside) {
          for (int32_t j = 0; j <= 2 * r; ++j) {
            const T* row = rows[size_t(j)];
            ++hist[bin(row[x + r])];
            --hist[bin(row[x - r - 1])];
          }
        } else {
          for (int32_t j = -r; j <= r; ++j) {
            ++hist[bin(at(x + r, y + j))];
            --hist[bin(at(x - r - 1, y + j))];
          }
        }
      }
      const int32_t c = bin(at(x, y));
      // The bins within t of the centre's, cut at both ends: c = 3 and t = 5 take bins 0 to 8.
      const int32_t b0 = std::max(c - t, 0), b1 = std::min(c + t, 255);
      uint32_t count = 0, total = 0;
      for (int32_t b = b0; b <= b1; ++b) {
        count += hist[b];
        total += hist[b] * uint32_t(b);
      }
      // The centre's own bin is always counted: count >= 1.
      const uint32_t v = sizeof(T) == 1 ? total / count : uint32_t(uint64_t(total) * 129 / count);
      dst[int64_t(y) * W + x] = T(v);
    }
  }
}
}  // namespace

void HgSigmaMeanRows(const HgSigmaParams& p, int32_t first, int32_t step) {
  // A step below 1 would keep the row loop from ending, and a negative first would write ahead of
  // the destination.
  if (!HgSigmaUsable(p) || step < 1 || first < 0) return;
  if (p.bytes == 1) SigmaRows<uint8_t>(p, first, step);
  else SigmaRows<uint16_t>(p, first, step);
}

// ---- tone and colour weighting ------------------------------------------------

int32_t HgHue(int32_t r8, int32_t g8, int32_t b8) {
  // The circle has 255 steps. For 255, 255, 0 h is 255 and the hue 42; for 255, 0, 255 h is -255,
  // and -42 wraps to 213. Grey gives 0, as pure red does.
  const int32_t mx = std::max({r8, g8, b8}), mn = std::min({r8, g8, b8});
  if (mx == mn) return 0;
  const int32_t d = mx - mn;
  int32_t h;
  if (r8 == mx) h = (g8 - b8) * 255 / d;
  else if (g8 == mx) h = (b8 - r8) * 255 / d + 510;
  else h = (r8 - g8) * 255 / d + 1020;
  int32_t hue = h / 6;
  if (hue < 0) hue += 255;
  return hue;
}

namespace {
// The weight rises from a to b, is full up to c and falls to 0 at d.
struct HueZone {
  int32_t a, b, c, d;
};
constexpr HueZone kZones[7] = {{225, 235, 10, 20}, {5, 10, 30, 40},     {25, 30, 45, 50},    {40, 45, 117, 127},
                               {107, 117, 137, 147}, {127, 137, 185, 195}, {175, 185, 235, 245}};

// The result is not scaled to 255: pure red in zone 0 gives 510 * 50 / 31 = 822.
int32_t ZoneStrength(int32_t zone, int32_t r8, int32_t g8, int32_t b8) {
  switch (zone) {
    case 0: return (2 * r8 - g8 - b8) * 50 / 31;
    case 1: return ((2 * r8 + g8) * 33 - 100 * b8) / 31;
    case 2: return (r8 + g8 - 2 * b8) * 50 / 31;
    case 3: return (2 * g8 - r8 - b8) * 50 / 31;
    case 4: return (g8 + b8 - 2 * r8) * 50 / 31;
    case 5: return (2 * b8 - r8 - g8) * 50 / 31;
    default: return (r8 + b8 - 2 * g8) * 50 / 31;
  }
}
}  // namespace

int32_t HgZoneWeight(int32_t zone, int32_t hue) {
  // The clamp guards the table index. Hue 42 in zone 3 weighs (42 - 40) * 255 / 5 = 102.
  const HueZone& z = kZones[std::clamp(zone, 0, 6)];
  if (zone == 0) {
    // The red zone wraps around 0.
    if (hue > z.b || hue < z.c) return 255;
    if (hue >= z.a && hue <= z.b) return (hue - z.a) * 255 / (z.b - z.a);
    if (hue >= z.c && hue <= z.d) return 255 + (z.c - hue) * 255 / (z.d - z.c);
    return 0;
  }
  if (hue < z.a) return 0;
  if (hue <= z.b) return (hue - z.a) * 255 / (z.b - z.a);
  if (hue < z.c) return 255;
  if (hue <= z.d) return 255 + (z.c - hue) * 255 / (z.d - z.c);
  return 0;
}

int32_t HgWeighting(int32_t base, int32_t y8, int32_t r8, int32_t g8, int32_t b8, int32_t s8, bool grey,
                    const HgZones& zones, bool colourTerms) {
  int32_t value = base;
  const int32_t sh = zones.tone[0], mid = zones.tone[1], hi = zones.tone[2], gt = zones.tone[3];
  // The tone ranges overlap in linear ramps: y8 = 106 with sh = 10 adds 22 * 10 / 43 = 5. The
  // final sum is returned unclamped.
  if (y8 < 85) value += sh;
  else if (y8 <= 128) value += (128 - y8) * sh / 43;
  if (y8 >= 86 && y8 <= 169) value += mid;
  else if (y8 >= 43 && y8 <= 85) value += (y8 - 43) * mid / 43;
  else if (y8 >= 170 && y8 <= 212) value += (212 - y8) * mid / 43;
  if (y8 > 170) value += hi;
  else if (y8 >= 128) value += (y8 - 128) * hi / 43;
  if (!grey && s8 < 16) {
    // At s8 = 8 half of gt is added; below y8 = 85 that share also fades, down to 0 at y8 = 0.
    int32_t t = (16 - s8) * gt / 16;
    if (y8 < 85) t = t * y8 / 85;
    value += t;
  }
  if (colourTerms) {
    const int32_t hue = HgHue(r8, g8, b8);
    for (int32_t z = 0; z < 7; ++z) {
      const int32_t v = zones.colour[z];
      if (!v) continue;
      const int32_t w = HgZoneWeight(z, hue);
      // Each division truncates, so their order matters: pure red with v = 20 gives 822 * 255 /
      // 255 = 822, then 822 * 20 / 255 = 64.
      if (w >= 1) value += ((ZoneStrength(z, r8, g8, b8) * w) / 255) * v / 255;
    }
  }
  return value;
}
