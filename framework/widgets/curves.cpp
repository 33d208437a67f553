// Tone curves: the spline that turns control points into a table, the
// five-parameter bending of a table, point sorting and removal, and lines
// drawn into arrays.
#include "framework/widgets/Curves.h"

#include "framework/Arrays.h"
#include "framework/Sampling.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {
// Usable extent of an array along x and y (its size without the border).
int32_t InnerWidth(int32_t slot) {
  if (!ArraySlotNumber(slot) || !gArrayData[slot]) return 0;
  return gArrayXSize[slot] - 2 * gArrayBorder[slot];
}
int32_t InnerHeight(int32_t slot) {
  if (!ArraySlotNumber(slot) || !gArrayData[slot]) return 0;
  return gArrayYSize[slot] - 2 * gArrayBorder[slot];
}

// Row `row`'s entries 0..max in plain memory, where the checked accessors
// would read and write exactly them (4-byte entries, no border, one plane,
// the row and the entries inside the array); else null.
int32_t* PlainRow(int32_t slot, int32_t row, int32_t max) {
  if (!ArraySlotNumber(slot) || !gArrayData[slot] || gArrayElementBytes[slot] != 4 || gArrayBorder[slot] != 0 ||
      gArrayPlanes[slot] != 1 || row < 0 || row >= gArrayYSize[slot] || max < 0 || max >= gArrayXSize[slot] ||
      (int64_t(row) + 1) * gArrayXSize[slot] * 4 > gArrayByteSize[slot])
    return nullptr;
  return static_cast<int32_t*>(gArrayData[slot]) + int64_t(row) * gArrayXSize[slot];
}

// Entry i of a table row: through its plain memory where it has it (a 16-bit
// table has 32769 entries a row, and a call an entry costs more than the work).
struct TableRow {
  int32_t slot, row;
  int32_t* plain;
  TableRow(int32_t s, int32_t r, int32_t max) : slot(s), row(r), plain(PlainRow(s, r, max)) {}
  int32_t Get(int32_t i) const { return plain ? plain[i] : GetArrayValue(slot, i, row, 0); }
  void Set(int32_t i, int32_t v) const {
    if (plain) plain[i] = v;
    else SetArrayValue(slot, i, row, 0, v);
  }
};

// A point count as far as the array really holds points: a count read from a
// file or another module never indexes past the array.
int32_t BoundedCount(int32_t points, int32_t count) { return std::clamp(count, 0, InnerWidth(points)); }

struct Knot {
  double x, y;
};

// The points the spline runs through: coordinates limited to 0..max, ordered
// by x, one point per x (the editor keeps points sorted and apart; points that
// came from elsewhere must not make an interval of width zero).
std::vector<Knot> ReadKnots(int32_t points, int32_t curve, int32_t count, int32_t max) {
  std::vector<Knot> k;
  count = BoundedCount(points, count);
  k.reserve(size_t(count));
  for (int32_t p = 0; p < count; ++p)
    k.push_back({double(std::clamp(GetArrayValue(points, p, 0, curve), 0, max)),
                 double(std::clamp(GetArrayValue(points, p, 1, curve), 0, max))});
  std::stable_sort(k.begin(), k.end(), [](const Knot& a, const Knot& b) { return a.x < b.x; });
  k.erase(std::unique(k.begin(), k.end(), [](const Knot& a, const Knot& b) { return a.x == b.x; }), k.end());
  return k;
}

int32_t ClampEntry(double v, int32_t max) {
  // Truncation towards zero, then the table's range.
  const double t = v < -1e9 ? -1e9 : (v > 1e9 ? 1e9 : v);
  return std::clamp(int32_t(t), 0, max);
}

// The identity plus a fixed bend: the four-point curve through pts into the
// scratch row, then every entry of the table row mapped through it.
void BendThroughCurve(int32_t table, int32_t row, int32_t fourPoints, int32_t scratch, int32_t max,
                      const int32_t (&pts)[4][2], int32_t identityFrom, int32_t identityTo) {
  if (!AllocArray(fourPoints, 4, 2, 1, 4)) return;
  for (int32_t p = 0; p < 4; ++p) {
    SetArrayValue(fourPoints, p, 0, 0, pts[p][0]);
    SetArrayValue(fourPoints, p, 1, 0, pts[p][1]);
  }
  SplineCurve(fourPoints, 0, 4, scratch, 0, max);
  const TableRow bend(scratch, 0, max), out(table, row, max);
  for (int32_t i = identityFrom; i <= identityTo; ++i) bend.Set(i, i);
  for (int32_t i = 0; i <= max; ++i) {
    const int32_t t = std::clamp(out.Get(i), 0, max);
    out.Set(i, bend.Get(t));
  }
}

// Tables run up to a 16-bit image's full scale.
constexpr int32_t kLargestTableMax = 65535;
}  // namespace

int32_t SplineCurve(int32_t points, int32_t curve, int32_t count, int32_t table, int32_t row, int32_t max) {
  if (!ArraySlotNumber(table) || !gArrayData[table]) return 0;
  if (max < 0 || max > kLargestTableMax) return 0;
  const std::vector<Knot> k = ReadKnots(points, curve, count, max);
  const int32_t n = int32_t(k.size());
  const TableRow out(table, row, max);
  if (n == 0) {
    // No points at all: the table that changes nothing.
    for (int32_t i = 0; i <= max; ++i) out.Set(i, i);
    return 1;
  }
  // 1-based as in the classic tridiagonal form: x(j), y(j) of point j - 1.
  auto x = [&](int32_t j) { return k[size_t(j - 1)].x; };
  auto y = [&](int32_t j) { return k[size_t(j - 1)].y; };
  std::vector<double> y2(size_t(n) + 1, 0.0), u(size_t(n) + 1, 0.0);
  for (int32_t j = 2; j <= n - 1; ++j) {
    const double sig = (x(j) - x(j - 1)) / (x(j + 1) - x(j - 1));
    const double p = sig * y2[j - 1] + 2.0;
    y2[j] = (sig - 1.0) / p;
    u[j] = (y(j + 1) - y(j)) / (x(j + 1) - x(j)) - (y(j) - y(j - 1)) / (x(j) - x(j - 1));
    u[j] = (6.0 * u[j] / (x(j + 1) - x(j - 1)) - sig * u[j - 1]) / p;
  }
  y2[n] = 0.0;
  for (int32_t j = n - 1; j >= 1; --j) y2[j] = y2[j] * y2[j + 1] + u[j];

  const int32_t first = ClampEntry(y(1), max), last = ClampEntry(y(n), max);
  for (int32_t i = 0; i <= max; ++i) {
    int32_t entry;
    if (i <= x(1)) {
      entry = first;
    } else if (i >= x(n)) {
      entry = last;
    } else {
      int32_t lo = 1, hi = n;
      while (hi - lo > 1) {
        const int32_t mid = (hi + lo) / 2;
        if (x(mid) > i) hi = mid;
        else lo = mid;
      }
      const double h = x(hi) - x(lo);
      const double a = (x(hi) - i) / h, b = (i - x(lo)) / h;
      const double v = a * y(lo) + b * y(hi) + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0;
      entry = ClampEntry(v, max);
    }
    out.Set(i, entry);
  }
  return 1;
}

int32_t AdjustToneTable(int32_t table, int32_t row, int32_t fourPoints, int32_t scratch, int32_t max,
                        int32_t intensity, int32_t brightness, int32_t shadows, int32_t highlights, int32_t link,
                        int32_t exposure) {
  if (max < 1 || max > kLargestTableMax) return 0;
  const int32_t n = max + 1;
  const int32_t q = n / 4, e = n / 8, s = n / 32 + n / 8, h = n / 2, tq = 3 * n / 4;
  if (!AllocArray(scratch, n, 1, 1, 4)) return 0;
  if (!ArraySlotNumber(table) || !gArrayData[table]) return 0;

  if (brightness != 0) {
    const int32_t d = int32_t(int64_t(e) * brightness / 100);
    if (brightness > 0) {
      const int32_t pts[4][2] = {{0, 0}, {q, q + d}, {tq - d, tq}, {max, max}};
      BendThroughCurve(table, row, fourPoints, scratch, max, pts, 1, 0);
    } else {
      const int32_t ad = std::abs(d);
      const int32_t pts[4][2] = {{0, 0}, {q + ad, q}, {tq, tq - ad}, {max, max}};
      BendThroughCurve(table, row, fourPoints, scratch, max, pts, 1, 0);
    }
  }
  if (shadows != 0) {
    // Only the lower half bends.
    const int32_t pts[4][2] = {{0, 0}, {q, q - int32_t(int64_t(s) * shadows / 100)}, {h, h}, {max, max}};
    BendThroughCurve(table, row, fourPoints, scratch, max, pts, h, max);
  }
  const int32_t amount = link ? shadows : highlights;
  if (amount != 0) {
    // Only the upper half bends; linked to the shadows it makes a contrast curve.
    const int32_t pts[4][2] = {{0, 0}, {h, h}, {tq, tq + int32_t(int64_t(s) * amount / 100)}, {max, max}};
    BendThroughCurve(table, row, fourPoints, scratch, max, pts, 0, h - 1);
  }
  if (exposure != 0) {
    const int32_t k = int32_t(int64_t(std::abs(exposure)) * max / 255);
    const int32_t white = max - int32_t(int64_t(max) * exposure / 255);
    const TableRow out(table, row, max);
    for (int32_t i = 0; i <= max; ++i) {
      const int32_t t = out.Get(i);
      int32_t v;
      if (exposure < 0) {
        v = std::max(InterpolateLinear(t, k, max, 0, max), 0);  // a raised black point
      } else {
        // A lowered white point; one at or below 0 leaves only white.
        v = white <= 0 ? max : std::min(InterpolateLinear(t, 0, white, 0, max), max);
      }
      out.Set(i, v);
    }
  }
  if (intensity != 0) {
    const TableRow out(table, row, max);
    for (int32_t i = 0; i <= max; ++i) {
      const int64_t t = out.Get(i);
      const int64_t v = (t * (100 + int64_t(intensity)) - int64_t(i) * intensity) / 100;
      out.Set(i, int32_t(std::clamp<int64_t>(v, 0, max)));
    }
  }
  return 1;
}

int32_t SortCurvePoints(int32_t points, int32_t curve, int32_t count) {
  const int32_t n = BoundedCount(points, count);
  int32_t gap = n / 2;
  while (gap >= 1) {
    for (int32_t i = gap; i < n; ++i) {
      const int32_t px = GetArrayValue(points, i, 0, curve), py = GetArrayValue(points, i, 1, curve);
      int32_t j = i;
      while (j >= gap && GetArrayValue(points, j - gap, 0, curve) > px) {
        SetArrayValue(points, j, 0, curve, GetArrayValue(points, j - gap, 0, curve));
        SetArrayValue(points, j, 1, curve, GetArrayValue(points, j - gap, 1, curve));
        j -= gap;
      }
      SetArrayValue(points, j, 0, curve, px);
      SetArrayValue(points, j, 1, curve, py);
    }
    gap = gap == 2 ? 1 : int32_t(gap / 2.2);
  }
  return 1;
}

int32_t RemoveCurvePoint(int32_t points, int32_t curve, int32_t* count, int32_t* selected, int32_t max) {
  if (!count || !selected) return 0;
  const int32_t n = BoundedCount(points, *count);
  const int32_t sel = *selected;
  if (sel < 0 || sel >= n) return 0;
  if (sel == 0) {
    SetArrayValue(points, 0, 0, curve, 0);
    SetArrayValue(points, 0, 1, curve, 0);
    return 1;
  }
  if (sel == n - 1) {
    SetArrayValue(points, sel, 0, curve, max);
    SetArrayValue(points, sel, 1, curve, max);
    return 1;
  }
  // Above every valid x, so that the sort moves it past the last point.
  SetArrayValue(points, sel, 0, curve, std::max(512, max + 1));
  SortCurvePoints(points, curve, n);
  *count = n - 1;
  if (*count >= 3 && sel >= 2) *selected = sel - 1;
  return 1;
}

void DrawLineInArray(int32_t slot, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t value) {
  const int32_t w = InnerWidth(slot), hgt = InnerHeight(slot);
  if (w <= 0) return;
  // Clipped to the array: a point beside a row must not land in the next row.
  auto put = [&](int32_t x, int32_t y) {
    if (x >= 0 && x < w && y >= 0 && y < hgt) SetArrayValue(slot, x, y, 0, value);
  };
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  const int32_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  // A line far longer than any array would only spin outside it.
  if (ax > (int64_t(1) << 24) || ay > (int64_t(1) << 24)) return;
  int32_t x = x0, y = y0;
  if (2 * ax <= 2 * ay) {
    int64_t err = 2 * ax - ay;
    while (y != y1) {
      put(x, y);
      if (err >= 0) {
        x += sx;
        err -= 2 * ay;
      }
      err += 2 * ax;
      y += sy;
    }
  } else {
    int64_t err = 2 * ay - ax;
    while (x != x1) {
      put(x, y);
      if (err >= 0) {
        y += sy;
        err -= 2 * ax;
      }
      err += 2 * ay;
      x += sx;
    }
  }
  put(x1, y1);
}
