// The preview's overlays (sample area, preview limit, split lines) drawn into
// the output after a pass, and the element accessors of numbered arrays and of
// the host's input.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "framework/Arrays.h"
#include "framework/FilterContext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The result is used as a divisor, so a zoom of zero or less counts as 1.
int32_t Zoom() { return gContext.zoom > 0 ? gContext.zoom : 1; }
bool SixteenBit() { return gContext.imageMode > 9; }
int32_t Planes() { return std::max(1, gContext.planes); }

// Does no clipping of its own; the callers choose the coordinates.
void Put(int32_t x, int32_t y, int32_t p, int32_t v) { gContext.accessors.setOutput(x, y, p, v); }

// One outline pixel of every plane: the value on the colour planes (Lab's
// colour planes neutral for the dashes), white on the transparency plane.
void Mark(int32_t x, int32_t y, int32_t value, bool dashed) {
  const int32_t white = SixteenBit() ? 32768 : 255;
  for (int32_t p = 0; p < Planes(); ++p) {
    if (p == 3) Put(x, y, p, white);
    else if (dashed && gContext.imageMode == 9 && (p == 1 || p == 2)) Put(x, y, p, SixteenBit() ? 16384 : 128);
    else Put(x, y, p, value);
  }
}

// The caller passes the coordinate that runs along the line: odd ones are light and even ones 0,
// so the pixels alternate. The light value for 16 bits is 255 * 128 = 32640, where Mark uses
// 32768.
void Dotted(int32_t x, int32_t y, int32_t coordinate) {
  const int32_t white = 255 * (SixteenBit() ? 128 : 1);
  const int32_t v = (coordinate & 1) ? white : 0;
  for (int32_t p = 0; p < Planes(); ++p) Put(x, y, p, p == 3 ? white : v);
}

}  // namespace

int32_t HushgrainDrawRectOutline(int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t solid) {
  // -1 in x1 or y1 stands for no rectangle. This has to be tested before the swap, which could
  // move the -1 into x0 or y0.
  if (!gContext.dialogShown || x1 == -1 || y1 == -1) return 0;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  const int32_t n = Zoom();
  // The corners arrive in zoomed units and integer division brings them to render pixels: 101 at
  // zoom 4 becomes 25.
  x0 /= n, x1 /= n, y0 /= n, y1 /= n;
  bool left = true, right = true, top = true, bottom = true;
  const FilterContext& c = gContext;
  // A side that is moved to the limit of the render area is not drawn, since the true edge lies
  // outside. With renderRight 200, an x1 of 250 becomes 199 and only the top and bottom lines run
  // up to it. The right and bottom limits are exclusive, hence the - 1.
  if (x0 < c.renderLeft) x0 = c.renderLeft, left = false;
  if (x1 >= c.renderRight) x1 = c.renderRight - 1, right = false;
  if (y0 < c.renderTop) y0 = c.renderTop, top = false;
  if (y1 >= c.renderBottom) y1 = c.renderBottom - 1, bottom = false;
  const int32_t white = SixteenBit() ? 32768 : 255;
  for (int32_t y = y0; y <= y1; ++y) {
    // Three dark pixels, then three white: remainders 0 to 2 give 0 and 3 to 5 give white. The
    // pattern hangs on the pixel's position, not on the corner, so it stays in place when the
    // rectangle changes. abs keeps the remainder positive.
    const int32_t dash = std::abs(y) % 6 >= 3 ? white : 0;
    if (left) {
      Mark(x0, y, solid ? white : dash, !solid);
      // The solid form is a white line with a black one just inside it, so it shows on both light
      // and dark images.
      if (solid) Mark(x0 + 1, y, 0, false);
    }
    if (right) {
      Mark(x1, y, solid ? white : dash, !solid);
      if (solid) Mark(x1 - 1, y, 0, false);
    }
  }
  // Drawn after the sides, so the white top and bottom lines cover the ends of the black inner
  // columns.
  for (int32_t x = x0; x <= x1; ++x) {
    const int32_t dash = std::abs(x) % 6 >= 3 ? white : 0;
    if (top) Mark(x, y0, solid ? white : dash, !solid);
    if (bottom) Mark(x, y1, solid ? white : dash, !solid);
    // The inner black line stops short of the white sides at x0 and x1; column x1 - 1 is left to
    // the right side's own inner line.
    if (solid && x > x0 && x < x1 - 1) {
      if (top) Mark(x, y0 + 1, 0, false);
      if (bottom) Mark(x, y1 - 1, 0, false);
    }
  }
  return 1;
}

// The split line stands at the centre of the render area, where the render and
// the effect workers cut the processed half; the drag position does not move it.
int32_t HushgrainDrawSplitLines(int32_t kind, int32_t multi, int32_t splitX, int32_t splitY) {
  (void)multi, (void)splitX, (void)splitY;
  if (!gContext.dialogShown) return 0;
  const FilterContext& c = gContext;
  const int32_t x0 = c.renderLeft, x1 = c.renderRight, y0 = c.renderTop, y1 = c.renderBottom;
  if (kind == 0) {
    const int32_t x = x0 + (x1 - x0) / 2;
    for (int32_t y = y0; y < y1; ++y) {
      Dotted(x, y, y);
      // An odd size leaves one column beyond two equal halves: at width 101 the line stands at
      // offset 50 and column 100 is marked as well.
      if ((x1 - x0) & 1) Dotted(x1 - 1, y, y);
    }
  } else if (kind == 1) {
    const int32_t y = y0 + (y1 - y0) / 2;
    for (int32_t x = x0; x < x1; ++x) {
      Dotted(x, y, x);
      if ((y1 - y0) & 1) Dotted(x, y1 - 1, x);
    }
  } else {
    // The strips of the processed region (the preview limit cut into fifths), as the passes used them.
    int32_t sx0 = x0, sx1 = x1, sy0 = y0, sy1 = y1;
    const HushgrainModuleState& m = gHushgrain;
    // Without strips, or with an empty processed region, the whole render area is cut instead.
    if (m.stripW > 0 && m.px1 > m.px0 && m.py1 > m.py0) sx0 = m.px0, sx1 = m.px1, sy0 = m.py0, sy1 = m.py1;
    // A width of 503 gives s = 100 and r = 3: lines at offsets 100, 200, 300 and 400, then three
    // left-over columns from 500, the first dotted and the others black.
    const int32_t s = (sx1 - sx0) / 5, r = (sx1 - sx0) - 5 * s;
    // These hide the outer x0 and x1, so the positions below count from the strips' region.
    const int32_t x0 = sx0, x1 = sx1;
    for (int32_t y = sy0; y < sy1; ++y) {
      // Below five columns s is 0 and all four lines would fall on x0.
      if (s > 0)
        for (int32_t k = 1; k <= 4; ++k) Dotted(x0 + k * s, y, y);
      for (int32_t i = 0; i < r; ++i) {
        if (i == 0) Dotted(x1 - r, y, y);
        else
          for (int32_t p = 0; p < Planes(); ++p) Put(x1 - r + i, y, p, p == 3 ? 255 * (SixteenBit() ? 128 : 1) : 0);
      }
    }
  }
  return 1;
}

// Positions outside the array read the nearest edge element, but a bad slot or plane answers 0,
// which a caller cannot tell from a stored 0.
int32_t HushgrainGetArrayInt(int32_t array, int32_t x, int32_t y, int32_t plane) {
  if (array < 0 || array >= kArraySlotCount || !gArrayData[array]) return 0;
  const int32_t xs = gArrayXSize[array], ys = gArrayYSize[array], planes = std::max(1, gArrayPlanes[array]);
  if (xs <= 0 || ys <= 0 || plane < 0 || plane >= planes) return 0;
  x = std::clamp(x, 0, xs - 1);
  y = std::clamp(y, 0, ys - 1);
  // Planes are interleaved: with 10 columns and 3 planes, x 2, y 1, plane 1 is element (10 + 2) *
  // 3 + 1 = 37.
  const uint64_t index = (uint64_t(y) * uint64_t(xs) + uint64_t(x)) * uint64_t(planes) + uint64_t(plane);
  const int32_t bytes = gArrayElementBytes[array];
  // The recorded byte size has the last word over the dimensions. A size of zero or less must go
  // first, as the cast would make a negative one huge.
  if (bytes <= 0 || (index + 1) * uint64_t(bytes) > uint64_t(gArrayByteSize[array])) return 0;
  const auto* data = static_cast<const uint8_t*>(gArrayData[array]);
  switch (bytes) {
    case 1: return data[index];
    case 2: { uint16_t v; std::memcpy(&v, data + index * 2, 2); return v; }
    case 4: { int32_t v; std::memcpy(&v, data + index * 4, 4); return v; }
    default: return 0;
  }
}

int32_t HushgrainGetInputSample(int32_t x, int32_t y, int32_t plane) {
  const FilterContext& c = gContext;
  // At least 1, because std::clamp needs an upper bound no lower than its lower one.
  const int32_t w = std::max(1, c.passWidth), h = std::max(1, c.passHeight);
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  if (plane < 0 || plane >= Planes() || !c.accessors.getInput) return 0;
  return c.accessors.getInput(x, y, plane);
}

namespace {

// Byte offset of a float or double element, border-aware; -1 when refused.
int64_t FloatOffset(int32_t array, int32_t x, int32_t y, int32_t plane, bool testPlane) {
  if (array < 0 || array >= kArraySlotCount || !gArrayData[array]) return -1;
  const int32_t bytes = gArrayElementBytes[array];
  if (bytes != 4 && bytes != 8) return -1;
  const int32_t planes = std::max(1, gArrayPlanes[array]);
  if (testPlane && (plane < 0 || plane >= planes)) return -1;
  const int64_t b = gArrayBorder[array];
  // The border moves the origin inwards: with border 2, 14 columns and one float plane, element
  // (0, 0) lies at (2 * 14 + 2) * 4 = 120 bytes.
  const int64_t offset = (((b + y) * gArrayXSize[array] + b + x) * planes + plane) * bytes;
  // A negative offset turns into a huge unsigned number, so the first comparison refuses it too;
  // the second makes sure that the whole element fits.
  if (uint64_t(offset) >= uint64_t(gArrayByteSize[array]) || uint64_t(offset) + uint64_t(bytes) > uint64_t(gArrayByteSize[array]))
    return -1;
  return offset;
}

}  // namespace

double HushgrainGetArrayFloat(int32_t array, int32_t x, int32_t y, int32_t plane) {
  const int64_t at = FloatOffset(array, x, y, plane, true);
  if (at < 0) return 0.0;
  const auto* data = static_cast<const uint8_t*>(gArrayData[array]) + at;
  // FloatOffset admits only 4 and 8 bytes, so whatever is not a float here is a double. memcpy
  // avoids any demand on alignment.
  if (gArrayElementBytes[array] == 4) {
    float f;
    std::memcpy(&f, data, 4);
    return f;
  }
  double d;
  std::memcpy(&d, data, 8);
  return d;
}

// Answers 1 when the value was stored and 0 when it was refused. A 4-byte element rounds to float
// precision, so 0.1 does not read back as exactly the same double.
int32_t HushgrainSetArrayFloat(int32_t array, int32_t x, int32_t y, int32_t plane, double value) {
  const int64_t at = FloatOffset(array, x, y, plane, false);
  if (at < 0) return 0;
  auto* data = static_cast<uint8_t*>(gArrayData[array]) + at;
  if (gArrayElementBytes[array] == 4) {
    const float f = float(value);
    std::memcpy(data, &f, 4);
  } else {
    std::memcpy(data, &value, 8);
  }
  return 1;
}
