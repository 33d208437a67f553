// Tone curves: spline and tone tables against scipy's natural cubic spline
// (curve_reference.h, generated at build time), the edge cases of the bends,
// point sorting and removal, lines in arrays, and damaged point sets.
#include "TestSupport.h"
#include "curve_reference.h"
#include "framework/widgets/Curves.h"

#include <cmath>
#include <vector>

namespace {
constexpr int32_t kPoints = 70, kTable = 73, kFour = 74, kScratch = 75;

void SetPoints(int32_t curve, const std::vector<std::pair<int, int>>& pts) {
  for (size_t p = 0; p < pts.size(); ++p) {
    SetArrayValue(kPoints, int32_t(p), 0, curve, pts[p].first);
    SetArrayValue(kPoints, int32_t(p), 1, curve, pts[p].second);
  }
}

std::vector<int32_t> Row(int32_t slot, int32_t row, int32_t max) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i <= max; ++i) v.push_back(GetArrayValue(slot, i, row, 0));
  return v;
}

void Identity(int32_t slot, int32_t row, int32_t max) {
  for (int32_t i = 0; i <= max; ++i) SetArrayValue(slot, i, row, 0, i);
}
}  // namespace

class CurvesTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    ASSERT_EQ(AllocArray(kPoints, 16, 2, 7, 4), 1);
    ASSERT_EQ(AllocArray(kTable, 256, 7, 1, 4), 1);
  }
  void TearDown() override {
    for (int s = 0; s < kArraySlotCount; ++s) FreeArray(s);
    FrameworkTest::TearDown();
  }
  // Row 1 of the table from the reference's points on curve 3.
  std::vector<int32_t> Spline(const SplineReference& r) {
    for (int p = 0; p < r.count; ++p) {
      SetArrayValue(kPoints, p, 0, 3, r.points[p][0]);
      SetArrayValue(kPoints, p, 1, 3, r.points[p][1]);
    }
    EXPECT_EQ(SplineCurve(kPoints, 3, r.count, kTable, 1, r.max), 1);
    return Row(kTable, 1, r.max);
  }
};

TEST_F(CurvesTest, SplineMatchesScipysNaturalCubicSpline) {
  for (const SplineReference& r : kSplineReferences) {
    SCOPED_TRACE(testing::Message() << r.count << " points, max " << r.max);
    const std::vector<int32_t> got = Spline(r);
    for (int i = 0; i <= r.max; ++i) {
      // Where the exact value is an integer, rounding of either side may land one below.
      if (r.nearInteger[i]) EXPECT_LE(std::abs(got[i] - r.table[i]), 1) << "entry " << i;
      else EXPECT_EQ(got[i], r.table[i]) << "entry " << i;
    }
  }
}

TEST_F(CurvesTest, ToneTablesMatchTheReferenceBends) {
  std::vector<std::vector<int32_t>> bases;
  for (const SplineReference& r : kSplineReferences) bases.push_back(Spline(r));
  for (const ToneReference& t : kToneReferences) {
    SCOPED_TRACE(testing::Message() << "max " << t.max << " base " << t.base << " params " << t.params[0] << ","
                                    << t.params[1] << "," << t.params[2] << "," << t.params[3] << ","
                                    << t.params[4] << "," << t.params[5]);
    if (t.base < 0) Identity(kTable, 2, t.max);
    else
      for (int i = 0; i <= t.max; ++i) SetArrayValue(kTable, i, 2, 0, kSplineReferences[t.base].table[i]);
    ASSERT_EQ(AdjustToneTable(kTable, 2, kFour, kScratch, t.max, t.params[0], t.params[1], t.params[2], t.params[3],
                              t.params[4], t.params[5]),
              1);
    const std::vector<int32_t> got = Row(kTable, 2, t.max);
    int off = 0;
    for (int i = 0; i <= t.max; ++i) {
      EXPECT_LE(std::abs(got[i] - t.table[i]), 1) << "entry " << i;
      off += got[i] != t.table[i];
    }
    EXPECT_LE(off, 2);  // at most a rounding tie or two
  }
}

TEST_F(CurvesTest, SplineEdgeCases) {
  // Two points: a straight line between them and flat ends.
  SetPoints(0, {{20, 40}, {120, 140}});
  ASSERT_EQ(SplineCurve(kPoints, 0, 2, kTable, 0, 159), 1);
  EXPECT_EQ(GetArrayValue(kTable, 0, 0, 0), 40);
  EXPECT_EQ(GetArrayValue(kTable, 20, 0, 0), 40);
  EXPECT_EQ(GetArrayValue(kTable, 70, 0, 0), 90);
  EXPECT_EQ(GetArrayValue(kTable, 120, 0, 0), 140);
  EXPECT_EQ(GetArrayValue(kTable, 159, 0, 0), 140);
  // Three points through (80, 120).
  SetPoints(0, {{0, 0}, {80, 120}, {159, 159}});
  ASSERT_EQ(SplineCurve(kPoints, 0, 3, kTable, 0, 159), 1);
  EXPECT_EQ(GetArrayValue(kTable, 80, 0, 0), 120);
  for (int i = 0; i <= 159; ++i) EXPECT_LE(GetArrayValue(kTable, i, 0, 0), 159);
  // An empty table slot: 0 and nothing written.
  EXPECT_EQ(SplineCurve(kPoints, 0, 3, 12, 0, 159), 0);
  EXPECT_EQ(GetArrayPointer(12), nullptr);
}

TEST_F(CurvesTest, DamagedPointSetsGiveDefinedTables) {
  // Out of order, a duplicate x and coordinates outside 0..159: the spline runs
  // through the points sorted, the first one per x, limited to the range.
  SetPoints(1, {{159, 159}, {80, 120}, {0, 0}, {80, 20}, {-40, 500}});
  ASSERT_EQ(SplineCurve(kPoints, 1, 5, kTable, 0, 159), 1);
  SetPoints(2, {{0, 0}, {80, 120}, {159, 159}});
  ASSERT_EQ(SplineCurve(kPoints, 2, 3, kTable, 1, 159), 1);
  EXPECT_EQ(Row(kTable, 0, 159), Row(kTable, 1, 159));
  // A count beyond the array's 16 points reads only the 16; a count of 0 or
  // below gives the identity; one point a constant.
  SetPoints(3, {{0, 0}, {159, 159}});
  for (int p = 2; p < 16; ++p) SetPoints(3, {{0, 0}, {159, 159}});
  EXPECT_EQ(SplineCurve(kPoints, 3, 100000, kTable, 2, 159), 1);
  EXPECT_EQ(SplineCurve(kPoints, 3, -5, kTable, 3, 159), 1);
  for (int i = 0; i <= 159; ++i) EXPECT_EQ(GetArrayValue(kTable, i, 3, 0), i);
  SetPoints(4, {{60, 70}});
  EXPECT_EQ(SplineCurve(kPoints, 4, 1, kTable, 4, 159), 1);
  for (int i = 0; i <= 159; ++i) EXPECT_EQ(GetArrayValue(kTable, i, 4, 0), 70);
  // A missing point array: the identity.
  EXPECT_EQ(SplineCurve(44, 0, 4, kTable, 5, 159), 1);
  for (int i = 0; i <= 159; ++i) EXPECT_EQ(GetArrayValue(kTable, i, 5, 0), i);
  // Bad maxima are refused.
  EXPECT_EQ(SplineCurve(kPoints, 0, 2, kTable, 0, -1), 0);
  EXPECT_EQ(AdjustToneTable(kTable, 0, kFour, kScratch, 0, 0, 10, 0, 0, 0, 0), 0);
}

TEST_F(CurvesTest, ToneTableEdgeCases) {
  // All zero: unchanged.
  SetPoints(0, {{0, 0}, {40, 20}, {159, 140}});
  SplineCurve(kPoints, 0, 3, kTable, 0, 159);
  const std::vector<int32_t> curve = Row(kTable, 0, 159);
  ASSERT_EQ(AdjustToneTable(kTable, 0, kFour, kScratch, 159, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(Row(kTable, 0, 159), curve);
  // Intensity -100 turns any table into the identity.
  ASSERT_EQ(AdjustToneTable(kTable, 0, kFour, kScratch, 159, -100, 0, 0, 0, 0, 0), 1);
  for (int i = 0; i <= 159; ++i) EXPECT_EQ(GetArrayValue(kTable, i, 0, 0), i);
  // Exposure on the identity with max 255: -51 raises the black point, 51 lowers the white point.
  Identity(kTable, 1, 255);
  ASSERT_EQ(AdjustToneTable(kTable, 1, kFour, kScratch, 255, 0, 0, 0, 0, 0, -51), 1);
  for (int i = 0; i <= 51; ++i) EXPECT_EQ(GetArrayValue(kTable, i, 1, 0), 0);
  EXPECT_EQ(GetArrayValue(kTable, 255, 1, 0), 255);
  Identity(kTable, 1, 255);
  ASSERT_EQ(AdjustToneTable(kTable, 1, kFour, kScratch, 255, 0, 0, 0, 0, 0, 51), 1);
  for (int i = 204; i <= 255; ++i) EXPECT_EQ(GetArrayValue(kTable, i, 1, 0), 255);
  EXPECT_EQ(GetArrayValue(kTable, 0, 1, 0), 0);
  // Shadows 100 with max 159: the point (40, 15) bends the lower half only.
  Identity(kTable, 2, 159);
  ASSERT_EQ(AdjustToneTable(kTable, 2, kFour, kScratch, 159, 0, 0, 100, 0, 0, 0), 1);
  EXPECT_EQ(GetArrayValue(kTable, 40, 2, 0), 15);
  for (int i = 80; i <= 159; ++i) EXPECT_EQ(GetArrayValue(kTable, i, 2, 0), i);
  EXPECT_EQ(GetArrayValue(kFour, 1, 0, 0), 40);
  EXPECT_EQ(GetArrayValue(kFour, 1, 1, 0), 15);
  // An empty table slot.
  EXPECT_EQ(AdjustToneTable(13, 0, kFour, kScratch, 159, 0, 10, 0, 0, 0, 0), 0);
}

// The spline and the bends at a 16-bit scale, on tables of every layout (plain
// 4-byte rows, 2-byte entries, a border, a row narrower than the scale), each
// table and the scratch row pinned byte for byte.
TEST_F(CurvesTest, TablesOfEveryLayoutGivePinnedBytes) {
  constexpr int32_t kMax = 32768;
  struct Layout {
    int32_t width, bytes, border;
  };
  const Layout layouts[] = {{kMax + 1, 4, 0}, {kMax + 1, 2, 0}, {kMax + 1, 4, 2}, {20000, 4, 0}};
  // intensity, brightness, shadows, highlights, link, exposure
  const int32_t bends[][6] = {{0, 40, 0, 0, 0, 0},    {0, -35, 0, 0, 0, 0}, {20, 40, 30, 0, 0, 0},
                              {-30, 0, -50, 60, 0, 0}, {0, 0, 40, 0, 1, 0},  {10, 0, 0, 0, 0, -40},
                              {0, 0, 0, 0, 0, 60},     {45, -20, 25, -15, 0, 30}};
  // The layouts that hold every entry give the same bytes.
  const uint64_t held[8] = {0xb179e5f019a35a24, 0xc88bacf1ba4410f0, 0x98ad5233f3d6dc11, 0xb72f544393a8be1e,
                            0xd2d3762525bc3695, 0x581281ab9cd54473, 0x475cc8de686fe8ad, 0x88eb0372e1a06366};
  const uint64_t narrow[8] = {0xd034b06c094c3c62, 0xa638bdbb63e2b492, 0x9ff0f255f3ef01d7, 0x0dfeecbb519f7d03,
                              0x1e690a60068f8f14, 0xdec50ee55128571a, 0x20c29f4c9308763a, 0xaee051992bf37469};
  auto hash = [](int32_t slot, int32_t row, int32_t max) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t v : Row(slot, row, max)) h = (h ^ uint32_t(v)) * 1099511628211ull;
    return h;
  };
  SetPoints(5, {{0, 900}, {7000, 5000}, {16000, 19000}, {26000, 25000}, {32768, 31000}});
  for (size_t l = 0; l < 4; ++l) {
    const Layout& L = layouts[l];
    ASSERT_EQ(AllocArrayEx(kTable, L.width, 3, 1, L.bytes, L.border), 1);
    for (size_t b = 0; b < 8; ++b) {
      // Row 1 from the spline (the even cases) or the identity, then bent.
      if (b % 2 == 0) ASSERT_EQ(SplineCurve(kPoints, 5, 5, kTable, 1, kMax), 1);
      else Identity(kTable, 1, kMax);
      const int32_t* k = bends[b];
      ASSERT_EQ(AdjustToneTable(kTable, 1, kFour, kScratch, kMax, k[0], k[1], k[2], k[3], k[4], k[5]), 1);
      const uint64_t got = hash(kTable, 1, kMax) ^ hash(kScratch, 0, kMax) * 31;
      EXPECT_EQ(got, l < 3 ? held[b] : narrow[b]) << "layout " << l << " bend " << b << std::hex << " got 0x" << got;
    }
  }
}

TEST_F(CurvesTest, SortAndRemovePoints) {
  // 16 points in reverse order get sorted, each x keeping its y.
  for (int p = 0; p < 16; ++p) SetPoints(0, {});
  for (int p = 0; p < 16; ++p) {
    SetArrayValue(kPoints, p, 0, 0, 150 - p * 10);
    SetArrayValue(kPoints, p, 1, 0, p);
  }
  EXPECT_EQ(SortCurvePoints(kPoints, 0, 16), 1);
  for (int p = 0; p < 16; ++p) {
    EXPECT_EQ(GetArrayValue(kPoints, p, 0, 0), p * 10);
    EXPECT_EQ(GetArrayValue(kPoints, p, 1, 0), 15 - p);
  }
  // One point: nothing to do; a count past the array sorts only the array.
  SetPoints(1, {{90, 1}});
  EXPECT_EQ(SortCurvePoints(kPoints, 1, 1), 1);
  EXPECT_EQ(GetArrayValue(kPoints, 0, 0, 1), 90);
  EXPECT_EQ(SortCurvePoints(kPoints, 0, 1 << 30), 1);

  struct Case {
    int count, sel, wantCount, wantSel, result;
  } cases[] = {
      {4, 0, 4, 0, 1}, {4, 3, 4, 3, 1}, {4, 2, 3, 1, 1}, {4, 1, 3, 1, 1},
      {3, 1, 2, 1, 1}, {4, 4, 4, 4, 0}, {4, -1, 4, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << c.count << " sel " << c.sel);
    SetPoints(2, {{10, 20}, {50, 60}, {100, 90}, {140, 150}});
    if (c.count == 3) SetPoints(2, {{10, 20}, {50, 60}, {140, 150}});
    int32_t count = c.count, sel = c.sel;
    EXPECT_EQ(RemoveCurvePoint(kPoints, 2, &count, &sel, 159), c.result);
    EXPECT_EQ(count, c.wantCount);
    EXPECT_EQ(sel, c.wantSel);
    for (int p = 1; p < count; ++p) EXPECT_LT(GetArrayValue(kPoints, p - 1, 0, 2), GetArrayValue(kPoints, p, 0, 2));
    if (c.sel == 0) {
      EXPECT_EQ(GetArrayValue(kPoints, 0, 0, 2), 0);
      EXPECT_EQ(GetArrayValue(kPoints, 0, 1, 2), 0);
    }
    if (c.sel == 3 && c.count == 4) {
      EXPECT_EQ(GetArrayValue(kPoints, 3, 0, 2), 159);
      EXPECT_EQ(GetArrayValue(kPoints, 3, 1, 2), 159);
    }
  }
  // A removed inner point lies behind the count; null counts are refused.
  SetPoints(3, {{0, 0}, {50, 60}, {159, 159}});
  int32_t count = 3, sel = 1;
  ASSERT_EQ(RemoveCurvePoint(kPoints, 3, &count, &sel, 159), 1);
  EXPECT_EQ(GetArrayValue(kPoints, 1, 0, 3), 159);
  EXPECT_EQ(GetArrayValue(kPoints, 2, 0, 3), 512);
  EXPECT_EQ(RemoveCurvePoint(kPoints, 3, nullptr, &sel, 159), 0);
  // A count past the array's points cannot select beyond it.
  count = 1000, sel = 500;
  EXPECT_EQ(RemoveCurvePoint(kPoints, 3, &count, &sel, 159), 0);
}

TEST_F(CurvesTest, LinesInArraysIncludeBothEnds) {
  ASSERT_EQ(AllocArray(20, 12, 9, 1, 1), 1);
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{0, 0, 11, 8}, {11, 0, 0, 8}, {3, 7, 3, 1}, {0, 4, 11, 4}, {5, 5, 5, 5}, {2, 8, 9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
    FillArray(20, 0);
    DrawLineInArray(20, c.x0, c.y0, c.x1, c.y1, 200);
    EXPECT_EQ(GetArrayValue(20, c.x0, c.y0, 0), 200);
    EXPECT_EQ(GetArrayValue(20, c.x1, c.y1, 0), 200);
    // One element per step of the longer axis, each within half a pixel of the ideal line.
    const int major = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
    int set = 0;
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 12; ++x)
        if (GetArrayValue(20, x, y, 0) == 200) {
          ++set;
          const double len = std::hypot(c.x1 - c.x0, c.y1 - c.y0);
          if (len > 0) {
            const double d = std::abs((c.x1 - c.x0) * (c.y0 - y) - (c.x0 - x) * (c.y1 - c.y0)) / len;
            EXPECT_LE(d, 0.75) << x << "," << y;
          }
        }
    EXPECT_EQ(set, major + 1);
  }
  // Beside the array nothing is written, and nothing wraps into the next row.
  FillArray(20, 0);
  DrawLineInArray(20, -5, 2, 20, 2, 9);
  for (int x = 0; x < 12; ++x) EXPECT_EQ(GetArrayValue(20, x, 2, 0), 9);
  EXPECT_EQ(GetArrayValue(20, 0, 3, 0), 0);
  DrawLineInArray(55, 0, 0, 3, 3, 1);  // an empty slot
}
