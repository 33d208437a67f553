// Brush strokes and mask blending against a direct per-pixel computation of
// the same rules, on 1..N threads (identical bytes), and the cursor circle.
#include "TestSupport.h"
#include "framework/PixelAccess.h"
#include "framework/Threads.h"
#include "framework/widgets/Brush.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {
// The prime width and height are no multiple of the step lengths or thread counts above 1, so row
// shares and brush squares end unevenly at the borders.
constexpr int32_t kStroke = 30, kTip = 31, kMask = 32;
constexpr int W = 37, H = 23;

std::vector<uint8_t> Bytes(int32_t slot) {
  const auto* p = static_cast<const uint8_t*>(GetArrayPointer(slot));
  return std::vector<uint8_t>(p, p + GetArrayDim(slot, 0) * GetArrayDim(slot, 1));
}

// The stroke rules written out pixel by pixel, for a whole image on one thread.
struct ReferenceStroke {
  // Both images are widened to int so the products below can't wrap. The side of the tip is 2 * s
  // + 1, and s must be at least 1 because Stamp divides by it.
  std::vector<int> stroke, tip;
  int s, weight;
  bool erase;
  void Stamp(int x, int y) {
    // The square is clipped to the image while the tip index stays relative to the centre, so a
    // stamp hanging over an edge uses the matching part of the tip.
    for (int py = std::max(y - s, 0); py <= std::min(y + s, H - 1); ++py)
      for (int px = std::max(x - s, 0); px <= std::min(x + s, W - 1); ++px) {
        int& m = stroke[py * W + px];
        const int b = tip[(py - y + s) * (2 * s + 1) + (px - x + s)];
        // A tip value of 0 acts fully and 255 changes nothing: painting scales m towards 0,
        // erasing scales its distance from 255.
        const int v = erase ? 255 - (255 - m) * b / 255 : m * b / 255;
        // With weight 0 the pixel moves 1/s of the way to v, with weight 100 it becomes v. For s
        // 16, m 160, v 0 and weight 0 the result is 15 * 160 / 16 = 150.
        m = (((s - 1) * m + v) / s * (100 - weight) + v * weight) / 100;
      }
  }
  // Positions of the walk: steps of k, Bresenham's rule on the full differences.
  std::vector<std::pair<int, int>> Walk(int x, int y, int x1, int y1) {
    const int k = std::max(s / 8, 1);
    const int dx = std::abs(x1 - x), dy = std::abs(y1 - y);
    int e = 2 * (dx - dy);
    std::vector<std::pair<int, int>> at;
    for (;;) {
      at.push_back({x, y});
      // Steps longer than one pixel can jump over the end point, hence the tolerance. With s 17
      // the step is 2, so x runs from 30 over even columns and never lands on 5.
      if (std::abs(x - x1) <= k - 1 && std::abs(y - y1) <= k - 1) break;
      // Both tests need the value from before this step; testing e after the first update would
      // bend the path. On a vertical line, dx 0 and dy 11, e stays at -22 and x never moves.
      const int was = e;
      if (was > -dy) e -= 2 * dy, x += x1 > x ? k : -k;
      if (was < dx) e += 2 * dx, y += y1 > y ? k : -k;
    }
    return at;
  }
};
}  // namespace

class BrushTest : public FrameworkTest {
 protected:
  // The thread count override and the array slots are global, so they are reset here even when an
  // assertion ended the test early. The base class is torn down last.
  void TearDown() override {
    SetCpuCountOverride(0);
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    FrameworkTest::TearDown();
  }
  // Builds a round tip, 0 in the centre and 255 from radius s outwards. For s 4, two pixels from
  // the centre give 4 * 255 / 16 = 63, and a corner's 510 is capped at 255. A failed ASSERT leaves
  // this helper only, not the calling test.
  void Tip(int s) {
    ASSERT_EQ(AllocArray(kTip, 2 * s + 1, 2 * s + 1, 1, 1), 1);
    for (int y = 0; y <= 2 * s; ++y)
      for (int x = 0; x <= 2 * s; ++x) {
        const int d2 = (x - s) * (x - s) + (y - s) * (y - s);
        SetArrayValue(kTip, x, y, 0, std::min(255, d2 * 255 / std::max(1, s * s)));
      }
  }
  void Stroke(int seed) {
    ASSERT_EQ(AllocArray(kStroke, W, H, 1, 1), 1);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) SetArrayValue(kStroke, x, y, 0, (x * 7 + y * 13 + seed) % 256);
  }
  void Params(int x0, int y0, int x1, int y1, int s, int w, int erase) {
    // The mask test gives the same array other meanings, so nothing may be left over. Entry 8
    // stays 0.
    std::memset(gWorkerParams, 0, sizeof gWorkerParams);
    gWorkerParams[0] = kStroke, gWorkerParams[1] = kTip;
    gWorkerParams[2] = x0, gWorkerParams[3] = y0, gWorkerParams[4] = x1, gWorkerParams[5] = y1;
    gWorkerParams[6] = s, gWorkerParams[7] = w, gWorkerParams[9] = erase;
  }
  // Copies the current slots, so it has to run after Tip and Stroke and before the worker paints
  // over the stroke in place.
  ReferenceStroke Reference(int s, int w, bool erase) {
    ReferenceStroke r{{}, {}, s, w, erase};
    for (int i = 0; i < W * H; ++i) r.stroke.push_back(static_cast<const uint8_t*>(GetArrayPointer(kStroke))[i]);
    for (int i = 0; i < (2 * s + 1) * (2 * s + 1); ++i) r.tip.push_back(static_cast<const uint8_t*>(GetArrayPointer(kTip))[i]);
    return r;
  }
};

TEST_F(BrushTest, StrokesMatchTheDirectComputationOnEveryThreadCount) {
  // Among the cases are a single stamp where start and end coincide, a line along the bottom row
  // at full weight, and an erasing tip of 35 x 35, higher than the image.
  struct Case {
    int x0, y0, x1, y1, s, w, erase;
  } cases[] = {{3, 4, 30, 18, 4, 30, 0}, {30, 2, 5, 20, 17, 0, 1}, {10, 10, 10, 10, 6, 50, 0},
               {0, 22, 36, 22, 3, 100, 0}, {36, 0, 0, 22, 1, 0, 1}, {18, 11, 18, 0, 9, 25, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " s " << c.s);
    Tip(c.s);
    Stroke(c.s);
    ReferenceStroke ref = Reference(c.s, c.w, c.erase != 0);
    // Stamps overlap and each one reads what the previous one left, so they must be applied in
    // walk order.
    for (auto [x, y] : ref.Walk(c.x0, c.y0, c.x1, c.y1)) ref.Stamp(x, y);
    std::vector<uint8_t> first;
    for (int threads : {1, 2, 3, 5, 8}) {
      // Painting changes the slot, so each thread count starts again from the same pattern.
      Stroke(c.s);
      SetCpuCountOverride(threads);
      Params(c.x0, c.y0, c.x1, c.y1, c.s, c.w, c.erase);
      RunOnAllThreads(PaintBrushStrokeRows, 1, 0);
      const std::vector<uint8_t> got = Bytes(kStroke);
      if (first.empty()) {
        first = got;
        // Only the single-thread result is compared with the reference; the others must equal that
        // result. ASSERT stops at the first wrong pixel instead of reporting up to 851.
        for (int i = 0; i < W * H; ++i) ASSERT_EQ(got[i], ref.stroke[i]) << "pixel " << i % W << "," << i / W;
      } else {
        EXPECT_EQ(got, first) << threads << " threads";
      }
    }
  }
}

TEST_F(BrushTest, StampRulesAtTheEdges) {
  // w = 0 and s = 1: one stamp sets the value to v directly (tip 0: darken to 0).
  ASSERT_EQ(AllocArray(kTip, 3, 3, 1, 1), 1);
  FillArray(kTip, 0);
  Stroke(0);
  FillArray(kStroke, 200);
  Params(5, 5, 5, 5, 1, 0, 0);
  // Calling the worker directly as thread 0 of 1 makes it cover the whole height without starting
  // threads.
  gThreadCount = 1;
  ASSERT_EQ(PaintBrushStrokeRows(0), 1);
  EXPECT_EQ(GetArrayValue(kStroke, 5, 5, 0), 0);
  // Column 7 is two away from the centre, outside the square of columns 4 to 6.
  EXPECT_EQ(GetArrayValue(kStroke, 7, 5, 0), 200);
  // Erase with tip 0 lightens to 255; near the bottom edge the last row is painted.
  Params(5, H - 1, 5, H - 1, 1, 0, 1);
  ASSERT_EQ(PaintBrushStrokeRows(0), 1);
  EXPECT_EQ(GetArrayValue(kStroke, 5, H - 1, 0), 255);
  EXPECT_EQ(GetArrayValue(kStroke, 5, H - 2, 0), 255);
  // A large tip changes a pixel by 1/s of the way only.
  Tip(16);
  FillArray(kTip, 0);
  FillArray(kStroke, 160);
  Params(18, 11, 18, 11, 16, 0, 0);
  ASSERT_EQ(PaintBrushStrokeRows(0), 1);
  EXPECT_EQ(GetArrayValue(kStroke, 18, 11, 0), 150);
  // Empty slots.
  FreeArray(kTip);
  EXPECT_EQ(PaintBrushStrokeRows(0), 0);
}

namespace {
// Combines mask value t with stroke value q: mode 2 screens, other modes multiply. A nonzero
// amount first weakens the stroke by the distance of the image colour from the key.
int ReferenceCombine(int t, int q, int opacity, int mode, int key, int amount, int tolerance, int r, int g, int b) {
  int effect = q;
  if (amount) {
    // Screen strokes are inverted so that both modes share one ramp, and come out uninverted. Far
    // from the key the effect ends at 0 for screen and 255 for multiply, which both leave t
    // unchanged.
    const int qq = mode == 2 ? 255 - q : q;
    const int dist = std::max({std::abs((key & 255) - r), std::abs(((key >> 8) & 255) - g), std::abs(((key >> 16) & 255) - b)});
    // Up to inner the stroke acts fully, from outer on not at all. Amount 40 and tolerance 30 give
    // 159 and 102, so distance 120 yields k = 18 * 255 / 57 = 80. The -1 keeps the divisor above 0
    // at tolerance 100: amount 255 gives 25 and 24, a hard edge.
    const int outer = 6375 / amount, inner = ((tolerance + 100) * outer) / 200 - 1;
    const int k = std::clamp((dist - inner) * 255 / (outer - inner), 0, 255);
    const int e = (255 - qq) * (255 - k) / 255;
    effect = mode == 2 ? e : 255 - e;
  }
  const int p = mode == 2 ? 255 - (255 - effect) * (255 - t) / 255 : effect * t / 255;
  return opacity == 100 ? p : (p * opacity + (100 - opacity) * t) / 100;
}
}  // namespace

TEST_F(BrushTest, MaskCombiningMatchesTheDirectComputation) {
  // The input image: 8-bit RGB whose colours sweep across the key.
  FilterContext& k = gContext;
  std::vector<uint8_t> in(size_t(W) * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = &in[(size_t(y) * W + x) * 3];
      p[0] = uint8_t(x * 7), p[1] = uint8_t(100 + y * 3), p[2] = uint8_t((x * y) % 256);
    }
  k.imageMode = 3;
  InstallPixelAccessors(false);
  SetPixelPlanes(3, 3);
  // The pass and render area equal the mask size, so mask pixel i belongs to image pixel i.
  k.passWidth = k.renderRight = W, k.passHeight = k.renderBottom = H, k.renderLeft = k.renderTop = 0;
  k.sourcePlanes = 3, k.sourceRowBytes = W * 3;
  // The host keeps a bare pointer into the local vector, which must neither be resized nor go away
  // while the workers run.
  Host().inData = in.data();

  struct Case {
    int opacity, mode, key, amount, tolerance;
  } cases[] = {{100, 1, 0, 0, 0}, {60, 2, 0, 0, 0}, {0, 1, 0, 0, 0}, {100, 1, 0x70A040, 100, -100},
               {45, 2, 0x206080, 40, 30}, {100, 2, 0x000000, 255, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opacity " << c.opacity << " mode " << c.mode << " amount " << c.amount);
    std::vector<uint8_t> first;
    for (int threads : {1, 2, 4, 7}) {
      ASSERT_EQ(AllocArray(kMask, W, H, 1, 1), 1);
      Stroke(3);
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) SetArrayValue(kMask, x, y, 0, (x * 11 + y * 5) % 256);
      // The result replaces the mask, so the reference needs copies taken before the run.
      const std::vector<uint8_t> before = Bytes(kMask), stroke = Bytes(kStroke);
      std::memset(gWorkerParams, 0, sizeof gWorkerParams);
      gWorkerParams[0] = kMask, gWorkerParams[1] = kStroke, gWorkerParams[2] = c.opacity, gWorkerParams[3] = c.mode;
      gWorkerParams[4] = c.key, gWorkerParams[5] = c.amount, gWorkerParams[6] = c.tolerance;
      SetCpuCountOverride(threads);
      RunOnAllThreads(CombineMaskRows, 1, 0);
      const std::vector<uint8_t> got = Bytes(kMask);
      if (!first.empty()) {
        EXPECT_EQ(got, first) << threads << " threads";
        continue;
      }
      first = got;
      for (int i = 0; i < W * H; ++i) {
        const uint8_t* px = &in[size_t(i) * 3];
        ASSERT_EQ(got[i], ReferenceCombine(before[i], stroke[i], c.opacity, c.mode, c.key, c.amount, c.tolerance,
                                           px[0], px[1], px[2]))
            << "pixel " << i % W << "," << i / W;
        if (c.opacity == 0) {
          ASSERT_EQ(got[i], before[i]);
        }
      }
    }
  }
  // Multiply at full opacity with a stroke of 0 gives 0; screen with 255 gives 255.
  ASSERT_EQ(AllocArray(kMask, W, H, 1, 1), 1);
  FillArray(kMask, 140);
  FillArray(kStroke, 0);
  // Entries 0 and 1 still name the mask and stroke slots from the last case. Amount 0 switches off
  // its colour key, leaving the plain blend.
  gWorkerParams[2] = 100, gWorkerParams[3] = 1, gWorkerParams[5] = 0;
  gThreadCount = 1;
  CombineMaskRows(0);
  EXPECT_EQ(GetArrayValue(kMask, 4, 4, 0), 0);
  FillArray(kStroke, 255);
  // The mask now holds 0 from the multiply, but screening with 255 gives 255 for any mask value.
  gWorkerParams[3] = 2;
  CombineMaskRows(0);
  EXPECT_EQ(GetArrayValue(kMask, 4, 4, 0), 255);
}

TEST_F(BrushTest, CursorCircles) {
  uint8_t bits[16 * 2] = {};
  DrawCircleInBitmap(bits, 0, 2, 5, 5);
  int set = 0;
  for (uint8_t b : bits) set += __builtin_popcount(b);
  EXPECT_EQ(set, 1);
  // Rows are two bytes wide with the leftmost pixel in the highest bit, so column 5 of row 5 is
  // bit 0x80 >> 5 of byte 10.
  EXPECT_EQ(bits[5 * 2 + 0], 0x80 >> 5);

  uint8_t ring[12 * 2] = {};
  DrawCircleInBitmap(ring, 4, 2, 5, 5);
  auto at = [&](int x, int y) { return (ring[y * 2 + x / 8] >> (7 - x % 8)) & 1; };
  EXPECT_EQ(at(5, 1), 1);
  EXPECT_EQ(at(5, 9), 1);
  EXPECT_EQ(at(1, 5), 1);
  EXPECT_EQ(at(9, 5), 1);
  EXPECT_EQ(at(5, 5), 0);
  // Closed: every ring pixel has a ring neighbour on each side along the ring (8-connected, 2 at least).
  std::set<std::pair<int, int>> pts;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x)
      if (at(x, y)) pts.insert({x, y});
  for (auto [x, y] : pts) {
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx || dy) && pts.count({x + dx, y + dy})) ++neighbours;
    EXPECT_GE(neighbours, 2) << x << "," << y;
    // Pixels can't lie exactly on the radius, so three quarters of a pixel either way is allowed.
    EXPECT_NEAR(std::hypot(x - 5, y - 5), 4.0, 0.75);
  }
  DrawCircleInBitmap(nullptr, 3, 2, 1, 1);  // no bitmap: nothing
}
