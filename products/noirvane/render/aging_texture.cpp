// Gradient noise (two-dimensional, lattice gradients from the run-time
// generator), its octave sum and the aging texture laid over the image.
#include "products/noirvane/render/NoirvaneRender.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {
// Entries from 256 on repeat those from 0 on, so a permuted value plus a lattice coordinate, at
// most 255 + 255 = 510, indexes the table without a wrap.
int32_t sPermutation[514];
double sGradient[514][2];
bool sTablesBuilt = false;
std::mutex sTableGuard;

int32_t Value(int32_t index) { return gContext.valueCache[index]; }
}  // namespace

void NormalizeVector2(double* v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
  // A zero vector keeps its zeros: that lattice point contributes nothing.
  if (length == 0.0) return;
  v[0] /= length;
  v[1] /= length;
}

// The generator's state on entry fixes the pattern: reordering the draws would change the texture
// a given seed yields.
void InitGradientTables() {
  for (int32_t i = 0; i < 256; ++i) {
    sPermutation[i] = i;
    sGradient[i][0] = double((std::rand() & 511) - 256) / 256.0;
    sGradient[i][1] = double((std::rand() & 511) - 256) / 256.0;
    NormalizeVector2(sGradient[i]);
  }
  // Only swaps take place, so the table stays a permutation of 0 to 255 whatever is drawn.
  for (int32_t i = 255; i >= 1; --i) {
    const int32_t k = std::rand() & 255;
    std::swap(sPermutation[i], sPermutation[k]);
  }
  // The repeat has to follow the shuffle, or the two halves would disagree.
  for (int32_t i = 0; i < 258; ++i) {
    sPermutation[256 + i] = sPermutation[i];
    sGradient[256 + i][0] = sGradient[i][0];
    sGradient[256 + i][1] = sGradient[i][1];
  }
  sTablesBuilt = true;
}

// Blends the dot products of four corner gradients with the offsets to those corners. The result
// is 0 at lattice points, and the pattern repeats every 256 units.
double GradientNoise2(double x, double y) {
  if (!sTablesBuilt) {
    std::lock_guard<std::mutex> lock(sTableGuard);
    if (!sTablesBuilt) InitGradientTables();
  }
  // The shift lets truncation act as floor from -4096 up, and as a multiple of 256 it keeps the
  // lattice cell: x = -0.25 gives 4095.75, cell 255, offset 0.75.
  const double tx = x + 4096.0, ty = y + 4096.0;
  const int32_t ix = int32_t(tx), iy = int32_t(ty);
  const int32_t bx0 = ix & 255, bx1 = (bx0 + 1) & 255, by0 = iy & 255, by1 = (by0 + 1) & 255;
  const double rx0 = tx - ix, rx1 = rx0 - 1.0, ry0 = ty - iy, ry1 = ry0 - 1.0;
  const int32_t i = sPermutation[bx0], j = sPermutation[bx1];
  const int32_t b00 = sPermutation[i + by0], b10 = sPermutation[j + by0];
  const int32_t b01 = sPermutation[i + by1], b11 = sPermutation[j + by1];
  // The weights have zero slope at 0 and 1, so adjoining cells meet without a crease.
  const double sx = rx0 * rx0 * (3.0 - 2.0 * rx0), sy = ry0 * ry0 * (3.0 - 2.0 * ry0);
  double u = rx0 * sGradient[b00][0] + ry0 * sGradient[b00][1];
  double v = rx1 * sGradient[b10][0] + ry0 * sGradient[b10][1];
  const double a = u + sx * (v - u);
  u = rx0 * sGradient[b01][0] + ry1 * sGradient[b01][1];
  v = rx1 * sGradient[b11][0] + ry1 * sGradient[b11][1];
  const double b = u + sx * (v - u);
  return a + sy * (b - a);
}

// Persistence divides: 2 weights the octaves 1, 1/2, 1/4, while 1 weights them equally. The sum is
// not normalised.
double FractalNoiseSum(double x, double y, double persistence, double lacunarity, int32_t octaves) {
  if (octaves < 1) return 0.0;
  double sum = 0.0, divisor = 1.0;
  for (int32_t k = 0; k < octaves; ++k) {
    sum += GradientNoise2(x, y) / divisor;
    x *= lacunarity;
    y *= lacunarity;
    divisor *= persistence;
  }
  return sum;
}

// No colour enters here, which lets the worker keep the value per pixel and reuse it when only
// colours change.
double AgingNoise(const AgingPixel& p) {
  return FractalNoiseSum(p.x * p.frequency, p.y * p.frequency, p.persistence, 2.0, Value(55));
}

void ApplyAgingTexture(AgingPixel& p) { ApplyAgingTextureWithNoise(p, AgingNoise(p)); }

namespace {
// The sample depth's bounds, known to the compiler for 8 and 16 bits (its
// divisions by the maximum become multiplications and shifts) or the pixel's own.
struct RuntimeDepth {
  int32_t M, H, s;
};
template <int32_t kM, int32_t kH, int32_t kS>
struct FixedDepth {
  static constexpr int32_t M = kM, H = kH, s = kS;
};

// Turns noise f into a texture level t, where H is neutral, then blends it into each channel.
// Types 0 and 1 leave colourFlag as the caller set it.
template <typename Depth>
void AgingTexture(AgingPixel& p, double f, const Depth& depth) {
  const int32_t M = depth.M, H = depth.H, s = depth.s;
  const int32_t r = Value(263), type = Value(298), invert = Value(299), hard = Value(302);
  const int32_t intensity = Value(166);
  p.lastNoise = f;
  int32_t t = H;
  switch (type) {
    case 0:
    case 1: {
      t = type == 0 ? int32_t(M * 0.7 * f + H) : int32_t(std::fabs(f) * (M * 0.7) + H);
      if (invert) t = M - t;
      // Negative r scales t towards black; positive r lifts the dark end. In 8 bits, r = 100 maps
      // 0 to 50 and keeps 255.
      if (r < 1)
        t = ((255 + r / 2) * t) / 255;
      else
        t = ((255 - r / 2) * t) / 255 + (s * r) / 2;
      break;
    }
    case 2: {
      // Only noise that lifts t0 above M marks the pixel; r moves that threshold. In 8 bits, r = 0
      // and f = 0.2 give t0 = 290 and t = 162.
      const int32_t t0 = int32_t((M + s * r / 2) + M * 0.7 * f);
      if (t0 <= M) {
        t = H;
        p.colourFlag = 0;
      } else {
        t = t0 - H;
        p.colourFlag = 1;
      }
      if (invert) t = M - t;
      break;
    }
    case 3: {
      // Draws a light line where t0 is near M: in 8 bits t is 128 at 251, 192 at 255, and back to
      // 128 at 383.
      const int32_t t0 = int32_t((M + s * r / 2) + M * 0.7 * f);
      if (t0 <= M) {
        if (t0 < 251 * s) {
          t = H;
          p.colourFlag = 0;
        } else {
          t = (t0 - 251 * s) * H / (8 * s) + H;
          p.colourFlag = 1;
        }
      } else {
        t = (H - t0 + M) / 2 + H;
        p.colourFlag = 1;
        t = t < 0 ? 0 : std::min(t, M);
      }
      if (invert) t = M - t;
      break;
    }
    default: {
      // Eight times the gain of type 3 makes a thinner, dark line: in 8 bits t falls from 128 at
      // 247 to 64 at 255, then rises to at most 191.
      const int32_t t0 = int32_t((M + 4 * s * r) + M * 5.6 * f);
      if (t0 <= M) {
        if (t0 < 247 * s) {
          t = H;
          p.colourFlag = 0;
        } else {
          t = H - (t0 - 247 * s) * H / (16 * s);
          p.colourFlag = 1;
        }
      } else {
        t = M - std::max(H - t0 + M, -H) / 2 - H;
        p.colourFlag = 1;
        t = t < 0 ? 0 : std::min(t, M);
      }
      if (invert) t = M - t;
      break;
    }
  }
  p.texture = t;
  const int32_t in[3] = {p.inRed, p.inGreen, p.inBlue};
  const int32_t colour[3] = {p.colourRed, p.colourGreen, p.colourBlue};
  int32_t out[3];
  for (int32_t i = 0; i < 3; ++i) {
    // Needs 64 bits: at 16-bit depth 2 * 32768 * 32768 exceeds int32_t.
    const int64_t c = in[i];
    // The hard setting lets the texture choose between screen and multiply; otherwise the
    // channel's own value chooses.
    const bool upper = hard ? t >= H : c >= H;
    int64_t o = upper ? M - 2 * (M - c) * (M - t) / M : 2 * c * t / M;
    if (p.colourFlag) {
      const int64_t k = colour[i];
      o = o >= H ? M - 2 * (M - k) * (M - o) / M : 2 * k * o / M;
    }
    if (intensity != 100) o = ((100 - intensity) * c + intensity * o) / 100;
    // t can lie outside 0 to M for some types, so the blend is bounded only here, after the
    // intensity mix.
    out[i] = int32_t(std::clamp<int64_t>(o, 0, M));
  }
  p.outRed = out[0];
  p.outGreen = out[1];
  p.outBlue = out[2];
}
}  // namespace

void ApplyAgingTextureWithNoise(AgingPixel& p, double f) {
  if (p.max == 255 && p.half == 128 && p.scale == 1) AgingTexture(p, f, FixedDepth<255, 128, 1>{});
  else if (p.max == 32768 && p.half == 16384 && p.scale == 128) AgingTexture(p, f, FixedDepth<32768, 16384, 128>{});
  else AgingTexture(p, f, RuntimeDepth{p.max, p.half, p.scale});
}
