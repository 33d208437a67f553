// Brush strokes and mask blending for the brush tool.
#include "framework/widgets/Brush.h"

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cstdlib>

namespace {
bool Filled(int32_t slot) { return slot >= 0 && slot < kArraySlotCount && gArrayData[slot]; }
// Takes the border off both sides and indexes without a check, so callers test Filled first.
int32_t Width(int32_t slot) { return gArrayXSize[slot] - 2 * gArrayBorder[slot]; }
int32_t Height(int32_t slot) { return gArrayYSize[slot] - 2 * gArrayBorder[slot]; }

// Rows of one thread: the offset from the first row is index, index + N, ...
struct Stamp {
  // The tip is read from 0 to 2s on both axes with its centre at (s, s), so it needs 2s + 1
  // entries each way. s also divides, so it must be at least 1.
  int32_t stroke, tip, s, weight;
  bool erase;
  int32_t clipLeft, clipTop, clipRight, clipBottom;  // inclusive
  int32_t index, threads;

  void At(int32_t x, int32_t y) const {
    const int32_t x0 = std::max(x - s, clipLeft), x1 = std::min(x + s, clipRight);
    const int32_t y0 = std::max(y - s, clipTop), y1 = std::min(y + s, clipBottom);
    // Each row belongs to one thread for the whole walk (by its place in the
    // clip rectangle), so that the stamps reach a pixel in walk order.
    const int32_t lead = ((index - (y0 - clipTop)) % threads + threads) % threads;
    // The second modulo in lead keeps it from going negative. With 4 threads, index 1 and y0 six
    // rows below clipTop, lead is 3, so the first row is row 9 of the clip, and 9 % 4 is 1 again.
    for (int32_t py = y0 + lead; py <= y1; py += threads)
      for (int32_t px = x0; px <= x1; ++px) {
        const int32_t m = GetArrayValue(stroke, px, py, 0);
        const int32_t b = GetArrayValue(tip, px - x + s, py - y + s, 0);
        // A tip value of 255 changes nothing. Lower values pull the stroke towards 0 when painting
        // and towards 255 when erasing: m 200 with b 128 gives 100 or 228.
        const int32_t v = erase ? 255 - (255 - m) * b / 255 : m * b / 255;
        // Moves only 1/s of the way to v, because overlapping stamps hit a pixel repeatedly.
        // Weight then mixes in the full step: s 10, m 200, v 100 gives 190 at weight 0, 145 at 50
        // and 100 at 100.
        const int32_t eased = ((s - 1) * m + v) / s;
        SetArrayValueRaw(stroke, px, py, 0, std::clamp((eased * (100 - weight) + v * weight) / 100, 0, 255));
      }
  }
};
}  // namespace

// ORs a one-pixel outline into a bitmap of one bit per pixel, walking one octant from (radius, 0)
// to the diagonal and mirroring it. Radius 0 sets just the centre. bits must hold rows through cy
// + radius.
void DrawCircleInBitmap(uint8_t* bits, int32_t radius, int32_t rowBytes, int32_t cx, int32_t cy) {
  if (!bits || radius < 0 || rowBytes <= 0) return;
  auto set = [&](int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x / 8 >= rowBytes) return;  // outside the bitmap's rows
    // The leftmost pixel is the high bit: x 10 sets 0x20 in byte 1.
    bits[int64_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
  };
  int32_t x = radius, y = 0, d = -radius;
  while (x >= y) {
    // Eight points, each distinct one once (OR-ing a pixel twice changes nothing).
    set(cx + x, cy + y), set(cx - x, cy + y), set(cx + x, cy - y), set(cx - x, cy - y);
    set(cx + y, cy + x), set(cx - y, cy + x), set(cx + y, cy - x), set(cx - y, cy - x);
    ++y;
    d += 2 * y + 1;
    // d is an integer running error; once it is no longer negative, x moves in by one. Radius 3
    // visits (3, 0) and (2, 1) before x drops below y.
    if (d >= 0) {
      --x;
      d -= 2 * x;
    }
  }
}

// Each thread walks the identical path from (p[2], p[3]) to (p[4], p[5]) and differs only in the
// rows that At writes, so the walk must not depend on index.
int32_t PaintBrushStrokeRows(int32_t index) {
  const int32_t* p = gWorkerParams;
  const int32_t stroke = p[0], tip = p[1];
  if (!Filled(stroke) || !Filled(tip)) return 0;
  const int32_t s = std::max(p[6], 1);
  // Stamps lie an eighth of the radius apart, at least one pixel: radius 40 steps by 5.
  const int32_t k = std::max(s / 8, 1);
  const FilterContext& c = gContext;
  Stamp st{stroke, tip, s, std::clamp(p[7], 0, 100), p[9] != 0, 0, 0, 0, 0, index, std::max(gThreadCount, 1)};
  // The context's right and bottom edges are exclusive, the stamp's inclusive, hence the - 1.
  if (c.bandedFlag) {
    st.clipLeft = c.renderLeft, st.clipTop = c.renderTop, st.clipRight = c.renderRight - 1,
    st.clipBottom = c.renderBottom - 1;
  } else {
    st.clipRight = Width(stroke) - 1, st.clipBottom = Height(stroke) - 1;
  }
  int32_t x = p[2], y = p[3];
  const int32_t x1 = p[4], y1 = p[5];
  const int64_t dx = std::abs(int64_t(x1) - x), dy = std::abs(int64_t(y1) - y);
  const int32_t sx = x1 > x ? k : -k, sy = y1 > y ? k : -k;
  int64_t e = 2 * (dx - dy);
  // Every step moves at least one pixel towards the end window, so the walk ends.
  for (int64_t guard = 0; guard < (int64_t(1) << 26); ++guard) {
    st.At(x, y);
    // Steps of k can jump over the exact end, so arriving within k - 1 on both axes counts. The
    // test follows the stamp, so a stroke without movement still leaves one.
    if (std::abs(int64_t(x) - x1) <= k - 1 && std::abs(int64_t(y) - y1) <= k - 1) break;
    // Both tests use the error from before the step, which lets one step move along x and y
    // together.
    const int64_t was = e;
    if (was > -dy) e -= 2 * dy, x += sx;
    if (was < dx) e += 2 * dx, y += sy;
  }
  return 1;
}

int32_t CombineMaskRows(int32_t index) {
  const int32_t* p = gWorkerParams;
  const int32_t mask = p[0], stroke = p[1], opacity = std::clamp(p[2], 0, 100), mode = p[3];
  const int32_t key = p[4], amount = p[5], tolerance = std::clamp(p[6], -100, 100);
  if (!Filled(mask) || !Filled(stroke)) return 1;
  const int32_t w = Width(mask), h = Height(mask), n = std::max(gThreadCount, 1);
  const bool sixteen = gContext.imageMode > 9;
  PixelGetFn get = gContext.accessors.getInput ? gContext.accessors.getInput : (sixteen ? GetInputPixel16 : GetInputPixel8);
  const int32_t R = key & 255, G = (key >> 8) & 255, B = (key >> 16) & 255;
  // With a positive amount, colours up to inner from the key count fully and those from outer on
  // not at all. Amount 100 with tolerance 0 gives outer 63 and inner 30; a distance of 40 then has
  // kk 77 and weight 178.
  const int32_t outer = amount != 0 ? 6375 / amount : 0;
  const int32_t inner = ((tolerance + 100) * outer) / 200 - 1;
  for (int32_t y = index; y < h; y += n)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t t = GetArrayValue(mask, x, y, 0), q = GetArrayValue(stroke, x, y, 0);
      int32_t effect = q;
      if (amount != 0) {
        // Inverting here lets both modes share the weighting below; colours far from the key end
        // at the neutral effect, 0 in mode 2 and 255 otherwise.
        const int32_t qq = mode == 2 ? 255 - q : q;
        int32_t r = get(x, y, 0), g = get(x, y, 1), b = get(x, y, 2);
        // Brings 16-bit samples to the scale of the key's bytes: 32640 becomes 255.
        if (sixteen) r /= 128, g /= 128, b /= 128;
        const int32_t dist = std::max({std::abs(R - r), std::abs(G - g), std::abs(B - b)});
        const int32_t span = outer - inner;
        const int32_t kk = span != 0 ? std::clamp(int32_t(int64_t(dist - inner) * 255 / span), 0, 255) : (dist > inner ? 255 : 0);
        const int32_t weight = 255 - kk;
        const int32_t e = (255 - qq) * weight / 255;
        effect = mode == 2 ? e : 255 - e;
      }
      // Mode 2 screens and can only raise the mask; the other modes multiply and can only lower
      // it. Effect 128 on a mask value of 200 gives 228 or 100.
      const int32_t blended = mode == 2 ? 255 - (255 - effect) * (255 - t) / 255 : effect * t / 255;
      const int32_t v = opacity == 100 ? blended : (blended * opacity + (100 - opacity) * t) / 100;
      SetArrayValueRaw(mask, x, y, 0, std::clamp(v, 0, 255));
    }
  return 1;
}
