/*
 * Reads, fills, resamples and stretches integer arrays described by a FieldView, whose elements
 * may be 1, 2 or 4 bytes wide. Load and Store go straight to memory without checks, so the
 * functions outside the namespace test the view and clip or clamp coordinates first. The row
 * functions take a first row and a step, which lets a caller deal the rows out in shares. Noise
 * keeps its result independent of that split by deriving a new generator state for every row.
 */
#include "framework/fields/ArrayFields.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The planes of one cell lie side by side, and x and y count from inside the border. With border
// 1, xSize 5 and 2 planes, cell (0, 0) plane 1 is ((1 + 0) * 5 + 1 + 0) * 2 + 1 = 13.
int64_t Index(const FieldView& f, int32_t x, int32_t y, int32_t plane) {
  return ((int64_t(f.border) + y) * f.xSize + f.border + x) * f.planes + plane;
}

int32_t Load(const FieldView& f, int64_t at) {
  switch (f.elementBytes) {
    case 1: return static_cast<const uint8_t*>(f.data)[at];
    case 2: return static_cast<const uint16_t*>(f.data)[at];
    default: return static_cast<const int32_t*>(f.data)[at];
  }
}

// The casts keep only the low bits (300 in a one-byte field becomes 44), so callers must bring
// values into range first.
void Store(const FieldView& f, int64_t at, int32_t v) {
  switch (f.elementBytes) {
    case 1: static_cast<uint8_t*>(f.data)[at] = uint8_t(v); break;
    case 2: static_cast<uint16_t*>(f.data)[at] = uint16_t(v); break;
    default: static_cast<int32_t*>(f.data)[at] = v; break;
  }
}

// Box-Muller over 15-bit draws: each half depends on one draw only, so tables
// of its 32768 values give the direct formula's doubles without a log, sqrt,
// cos and sin per draw.
struct GaussTables {
  double radius[32768];
  double cosv[32768];
  double sinv[32768];
  GaussTables() {
    for (int32_t i = 0; i < 32768; ++i) {
      double u = i / 32767.0;
      // The logarithm of 0 is infinite; taking 1 instead gives radius 0, so that draw lands on the
      // centre value.
      if (u == 0.0) u = 1.0;
      radius[i] = std::sqrt(-2.0 * std::log(u));
      const double t = i / 32767.0 * 2.0 * std::numbers::pi;
      cosv[i] = std::cos(t);
      sinv[i] = std::sin(t);
    }
  }
};

const GaussTables& Gauss() {
  // Built on the first call; the language guarantees a single construction even when several
  // threads arrive together.
  static const GaussTables tables;
  return tables;
}

}  // namespace

// Coordinates outside the stored area take the nearest stored cell, border included: with border 1
// and xSize 5, x runs from -1 to 3. ResampleRows relies on this when it asks for neighbours beyond
// an edge.
int32_t FieldGet(const FieldView& f, int32_t x, int32_t y, int32_t plane) {
  if (!f.Usable() || plane < 0 || plane >= f.planes) return 0;
  x = std::clamp(x, -f.border, f.xSize - f.border - 1);
  y = std::clamp(y, -f.border, f.ySize - f.border - 1);
  return Load(f, Index(f, x, y, plane));
}

// Outside coordinates are dropped here, not clamped as in FieldGet, so a stray write cannot change
// an edge cell.
void FieldSet(const FieldView& f, int32_t x, int32_t y, int32_t plane, int32_t value) {
  if (!f.Usable() || plane < 0 || plane >= f.planes) return;
  if (x < -f.border || x >= f.xSize - f.border || y < -f.border || y >= f.ySize - f.border) return;
  Store(f, Index(f, x, y, plane), value);
}

uint32_t NoiseRowState(int32_t seed, int32_t row, int32_t part) {
  // A 64-bit finaliser over (seed, row, part): neighbouring rows start far apart.
  uint64_t z = (uint64_t(uint32_t(seed)) << 32) ^ (uint64_t(uint32_t(row)) << 1) ^ uint64_t(part & 1);
  // Without this addition an input of all zeros would stay zero through the shifts and
  // multiplications below.
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return uint32_t(z ^ (z >> 32));
}

// Takes two draws per value and hands the advanced state back through pstate. The maximum must not
// be negative, because its half goes under a square root.
int32_t FieldGaussian(uint32_t* pstate, int32_t maximum) {
  const GaussTables& g = Gauss();
  uint32_t state = *pstate * 214013u + 2531011u;
  const int32_t first = int32_t((state >> 16) & 0x7FFF);
  state = state * 214013u + 2531011u;
  const int32_t second = int32_t((state >> 16) & 0x7FFF);
  *pstate = state;
  const double r = g.radius[first];
  const int32_t half = maximum / 2;
  const double k = maximum == 32768 ? 54.61333333333334 : maximum / 60.0;
  // The result spreads around half the maximum. For 255 that is 127, and the cosine term is scaled
  // by sqrt(127) * 4.25, about 47.9.
  const double v = g.cosv[second] * r * std::sqrt(double(half)) * k + half + g.sinv[second] * r * 20.0;
  if (v < 0) return 0;
  if (v > maximum) return maximum;
  return int32_t(v + 0.5);
}

void FillNoiseRows(const FieldView& f, int32_t width, int32_t height, int32_t colour, int32_t seed, int32_t amplitude,
                   int32_t first, int32_t step, int32_t rowOrigin) {
  if (!f.Usable() || amplitude < 1) return;
  const int32_t n = std::max(step, 1);
  const int32_t w = std::min(width, f.Width()), h = std::min(height, f.Height());
  // Colour 0 fills plane 0 only, 1 to 99 fills plane 0 and then planes 1 to 3, and 100 or more
  // fills planes 0 to 2.
  const int32_t colourFirst = colour >= 100 ? 0 : 1;
  for (int32_t y = std::max(first, 0); y < h; y += n) {
    for (int32_t part = 0; part < 2; ++part) {
      if (part == 0 && colour >= 100) continue;
      if (part == 1 && colour < 1) continue;
      const int32_t p0 = part == 0 ? 0 : colourFirst, count = part == 0 ? 1 : 3;
      if (p0 + count > f.planes) continue;
      // Adding rowOrigin gives a band the states of the whole field: band row 0 with origin 11
      // starts like row 11.
      uint32_t state = NoiseRowState(seed, rowOrigin + y, part);
      for (int32_t x = 0; x < w; ++x) {
        const int64_t at = Index(f, x, y, p0);
        for (int32_t p = 0; p < count; ++p) Store(f, at + p, FieldGaussian(&state, amplitude));
      }
    }
  }
}

int32_t PatternCell(int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height) {
  const int32_t px = x & 1, py = y & 1;
  switch (kind) {
    case 1: return (px ^ py) * 255;
    case 2: return (px ^ py) ? 0 : 255;
    case 3: return (px | py) * 255;
    case 4: return (px & py) * 255;
    case 5: {
      // Quarters around the centre: left and right take the row parity, top and
      // bottom the column parity, so the cells turn with the frame's sides.
      const double dx = (x + 0.5) / std::max(width, 1) - 0.5, dy = (y + 0.5) / std::max(height, 1) - 0.5;
      return std::fabs(dx) >= std::fabs(dy) ? py * 255 : px * 255;
    }
    default: return 0;
  }
}

void FillPatternRows(const FieldView& f, int32_t kind, int32_t first, int32_t step) {
  if (!f.Usable()) return;
  const int32_t n = std::max(step, 1), w = f.Width(), h = f.Height();
  for (int32_t y = std::max(first, 0); y < h; y += n)
    for (int32_t x = 0; x < w; ++x) Store(f, Index(f, x, y, 0), PatternCell(kind, x, y, w, h));
}

// The source is spread over the whole pass, and dst holds the part of it that begins at (a.left,
// a.top). Only plane 0 is read and written.
void ResampleRows(const FieldView& dst, const FieldView& src, int32_t nearest, const ResampleArea& a, int32_t first,
                  int32_t step) {
  if (!dst.Usable() || !src.Usable()) return;
  const int32_t n = std::max(step, 1);
  const int32_t sw = src.Width(), sh = src.Height();
  const int64_t pw = std::max(a.passWidth, 1), ph = std::max(a.passHeight, 1);
  const double fx = double(sw) / double(pw), fy = double(sh) / double(ph);
  for (int32_t y = a.top + std::max(first, 0); y < a.bottom; y += n) {
    const int32_t dy = y - a.top;
    if (dy >= dst.Height()) break;
    for (int32_t x = a.left; x < a.right; ++x) {
      const int32_t dx = x - a.left;
      if (dx >= dst.Width()) break;
      int32_t v;
      if (nearest) {
        v = FieldGet(src, int32_t(int64_t(x) * sw / pw), int32_t(int64_t(y) * sh / ph), 0);
      } else {
        // Cell centres: source cell i covers pass positions i / f .. (i + 1) / f.
        const double sx = (x + 0.5) * fx - 0.5, sy = (y + 0.5) * fy - 0.5;
        // Floor is needed because sx can be negative: 7 source cells over a pass of 11 give sx =
        // -0.18 at x = 0, so ix is -1 and tx 0.82. A plain cast would give ix 0 and a negative
        // weight.
        const int32_t ix = int32_t(std::floor(sx)), iy = int32_t(std::floor(sy));
        const double tx = sx - ix, ty = sy - iy;
        const double top = FieldGet(src, ix, iy, 0) * (1 - tx) + FieldGet(src, ix + 1, iy, 0) * tx;
        const double bottom = FieldGet(src, ix, iy + 1, 0) * (1 - tx) + FieldGet(src, ix + 1, iy + 1, 0) * tx;
        v = int32_t(top * (1 - ty) + bottom * ty + 0.5);
      }
      Store(dst, Index(dst, dx, dy, 0), v);
    }
  }
}

// Works on every stored value, border and planes included, unlike the fills. Equal bounds return
// early, as the span divides below; a high under low inverts the values.
void StretchRows(const FieldView& f, int32_t low, int32_t high, int32_t first, int32_t step) {
  if (!f.Usable() || high == low) return;
  const int32_t top = f.elementBytes == 1 ? 255 : 32768;
  const int32_t n = std::max(step, 1);
  const int64_t rowValues = int64_t(f.xSize) * f.planes, span = int64_t(high) - low;
  for (int32_t r = std::max(first, 0); r < f.ySize; r += n) {
    const int64_t at = int64_t(r) * rowValues;
    for (int64_t i = 0; i < rowValues; ++i) {
      // Multiplying before dividing keeps the precision: for 1000 to 5000 in a 16-bit field, 3000
      // gives 2000 * 32768 / 4000 = 16384.
      const int64_t v = (int64_t(Load(f, at + i)) - low) * top / span;
      Store(f, at + i, int32_t(std::clamp<int64_t>(v, 0, top)));
    }
  }
}
