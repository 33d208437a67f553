#include "products/keenforge/shared/threads/KfKernels.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

int32_t LoadRaw(const void* data, int32_t elementBytes, int64_t at) {
  switch (elementBytes) {
    case 1: return static_cast<const uint8_t*>(data)[at];
    case 2: return static_cast<const uint16_t*>(data)[at];
    default: return static_cast<const int32_t*>(data)[at];
  }
}

bool SinglePlaneUsable(const FieldView& f) { return f.Usable() && (f.elementBytes == 1 || f.elementBytes == 2); }

}  // namespace

KfEdgeTally SobelRows(const FieldView& src, const FieldView& dst, int32_t flag, int32_t xmin, int32_t xmax,
                      int32_t ymin, int32_t ymax, int32_t first, int32_t step) {
  KfEdgeTally tally;
  if (!SinglePlaneUsable(src) || !SinglePlaneUsable(dst) || step < 1) return tally;
  const int32_t s = src.elementBytes == 2 ? 128 : 1;
  const int32_t top = dst.elementBytes == 2 ? 32768 : 255;
  // Storage positions shared by both views.
  const int32_t xs = std::min(src.xSize, dst.xSize), ys = std::min(src.ySize, dst.ySize);
  if (xs < 3 || ys < 3) return tally;  // no element has all eight neighbours
  const int64_t sp = src.planes, dp = dst.planes;
  const double dirScale = s * 255.0 / 6.2831854;
  for (int32_t y = 1 + first; y < ys - 1; y += step) {
    const int64_t up = int64_t(y - 1) * src.xSize, mid = int64_t(y) * src.xSize, down = int64_t(y + 1) * src.xSize;
    auto P = [&](int64_t row, int32_t x) { return LoadRaw(src.data, src.elementBytes, (row + x) * sp); };
    // The window slides: the left and centre columns come from the previous step.
    int32_t l0 = P(up, 0), l1 = P(mid, 0), l2 = P(down, 0);
    int32_t c0 = P(up, 1), c1 = P(mid, 1), c2 = P(down, 1);
    for (int32_t x = 1; x < xs - 1; ++x) {
      const int32_t r0 = P(up, x + 1), r1 = P(mid, x + 1), r2 = P(down, x + 1);
      const int32_t gx = 2 * (l1 - r1) + l0 + l2 - r0 - r2;
      const int32_t gy = 2 * (c0 - c2) + l0 + r0 - l2 - r2;
      int32_t v;
      if (flag == 0) {
        v = int32_t(std::sqrt(double(gx) * gx + double(gy) * gy)) * 255 / 360;
      } else {
        v = int32_t((std::atan2(double(gx), double(gy)) + 3.1415927) * dirScale);
      }
      v = std::clamp(v, 0, top);
      const int64_t at = (int64_t(y) * dst.xSize + x) * dp;
      if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[at] = uint8_t(v);
      else static_cast<uint16_t*>(dst.data)[at] = uint16_t(v);
      if (v > 16 * s && xmin < x && x < xmax && ymin < y && y < ymax) {
        tally.sum += v / s;
        ++tally.count;
      }
      l0 = c0, l1 = c1, l2 = c2;
      c0 = r0, c1 = r1, c2 = r2;
    }
  }
  return tally;
}

void FillEdgeRing(const FieldView& dst) {
  if (!SinglePlaneUsable(dst)) return;
  const int32_t w = dst.xSize, h = dst.ySize;
  auto at = [&](int32_t x, int32_t y) { return (int64_t(y) * w + x) * dst.planes; };
  auto get = [&](int32_t x, int32_t y) { return LoadRaw(dst.data, dst.elementBytes, at(x, y)); };
  auto put = [&](int32_t x, int32_t y, int32_t v) {
    if (dst.elementBytes == 1) static_cast<uint8_t*>(dst.data)[at(x, y)] = uint8_t(v);
    else static_cast<uint16_t*>(dst.data)[at(x, y)] = uint16_t(v);
  };
  if (w < 3 || h < 3) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) put(x, y, 0);
    return;
  }
  for (int32_t y = 1; y < h - 1; ++y) put(0, y, get(1, y)), put(w - 1, y, get(w - 2, y));
  for (int32_t x = 0; x < w; ++x) put(x, 0, get(std::clamp(x, 1, w - 2), 1)), put(x, h - 1, get(std::clamp(x, 1, w - 2), h - 2));
}

int32_t EdgeMean(const KfEdgeTally* tallies, int32_t n) {
  int64_t sum = 0, count = 0;
  for (int32_t i = 0; i < n; ++i) sum += tallies[i].sum, count += tallies[i].count;
  return count > 0 ? int32_t(sum / count) : 0;
}

void HistogramRows(const FieldView& f, int32_t first, int32_t step, std::vector<int64_t>& counters) {
  if (!SinglePlaneUsable(f) || step < 1) return;
  const int32_t maxv = f.elementBytes == 2 ? 32768 : 255;
  counters.resize(size_t(maxv) + 1, 0);
  for (int32_t y = first; y < f.ySize; y += step) {
    const int64_t row = int64_t(y) * f.xSize;
    for (int32_t x = 0; x < f.xSize; ++x) {
      const int32_t v = std::min(LoadRaw(f.data, f.elementBytes, (row + x) * f.planes), maxv);
      ++counters[size_t(v)];
    }
  }
}

int32_t HistogramLevel(const std::vector<int64_t>& counters, int64_t threshold) {
  int64_t sum = 0;
  for (int32_t b = int32_t(counters.size()) - 1; b >= 0; --b) {
    sum += counters[size_t(b)];
    if (sum > threshold) return b + 1;
  }
  return 0;
}

int32_t HistogramResult(const std::vector<int64_t>& counters, int64_t values, int32_t elementBytes) {
  int32_t level = HistogramLevel(counters, values / 200);
  if (elementBytes == 2) level = int32_t(level / 128.5);
  return std::max(255 - level, 0);
}

void MedianRows(const KfGrid& src, bool sixteen, int32_t r, const FieldView& dst, int32_t dx, int32_t dy,
                int32_t planes, int32_t first, int32_t step, KfRowProgress progress, void* progressContext) {
  if (!src.data || src.width < 1 || src.height < 1 || src.planes < 1 || !dst.Usable() || step < 1) return;
  // Wider windows than this are not a setting of the product; they would only cost time.
  r = std::clamp(r, 0, 255);
  planes = std::min({planes, src.planes, dst.planes});
  const int32_t rank = 2 * r * r + 2 * r;
  const int32_t top = dst.elementBytes == 1 ? 255 : dst.elementBytes == 2 ? 65535 : 0x7FFFFFFF;
  std::array<int32_t, 256> coarse;
  std::vector<int32_t> fine(sixteen ? 32768 : 0);
  const int32_t w = src.width, h = src.height;
  auto value = [&](int32_t x, int32_t y, int32_t c) {
    const int32_t v = LoadRaw(src.data, src.elementBytes, (int64_t(y) * w + x) * src.planes + c);
    return sixteen ? std::clamp(v, 0, 32640) : std::clamp(v, 0, 255);
  };
  for (int32_t y = first; y < h; y += step) {
    if (progress && progress(progressContext, y)) return;
    for (int32_t c = 0; c < planes; ++c) {
      coarse.fill(0);
      if (sixteen) std::fill(fine.begin(), fine.end(), 0);
      int32_t bin = 0, below = 0;
      auto add = [&](int32_t v, int32_t d) {
        const int32_t b = sixteen ? v >> 7 : v;
        coarse[size_t(b)] += d;
        if (sixteen) fine[size_t(v)] += d;
        if (b < bin) below += d;
      };
      for (int32_t wy = y - r; wy <= y + r; ++wy) {
        const int32_t yy = std::clamp(wy, 0, h - 1);
        for (int32_t wx = -r; wx <= r; ++wx) add(value(std::clamp(wx, 0, w - 1), yy, c), 1);
      }
      for (int32_t x = 0; x < w; ++x) {
        if (x > 0) {
          const int32_t in = std::min(x + r, w - 1), out = std::clamp(x - r - 1, 0, w - 1);
          for (int32_t wy = y - r; wy <= y + r; ++wy) {
            const int32_t yy = std::clamp(wy, 0, h - 1);
            add(value(in, yy, c), 1);
            add(value(out, yy, c), -1);
          }
        }
        while (bin > 0 && below > rank) below -= coarse[size_t(--bin)];
        while (bin < 255 && below + coarse[size_t(bin)] <= rank) below += coarse[size_t(bin++)];
        int32_t m = bin;
        if (sixteen) {
          int32_t count = below, i = bin << 7;
          while (i < 32767 && count + fine[size_t(i)] <= rank) count += fine[size_t(i++)];
          m = i;
        }
        FieldSet(dst, x - dx, y - dy, c, std::min(m, top));
      }
    }
  }
}

int32_t KfNoiseDraw(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return int32_t((*state >> 16) & 0x7FFF);
}

int32_t KfNoiseSample(uint32_t* state, int32_t mean, int32_t type, int32_t amount, int32_t maxv) {
  if (type == 2 && amount == 0) return std::clamp(mean, 0, maxv);
  const double M = mean, A = amount;
  double u1 = KfNoiseDraw(state) / 32767.0;
  if (u1 == 0.0) u1 = 1.0;
  double v;
  switch (type) {
    case 1: {
      const double r = std::sqrt(-2.0 * std::log(u1));
      const double theta = KfNoiseDraw(state) / 32767.0 * 6.283185307179586;
      v = M + std::sqrt(std::max(M, 0.0)) * (A / 30.0) * r * std::cos(theta) + 20.0 * r * std::sin(theta);
      break;
    }
    case 2: {
      const double c = 2.0 / A, L = std::exp(-M * c);
      double p = u1;
      int64_t k = 0;
      // p reaches 0 by underflow at the latest; the cap only bounds pathological means.
      while (p > L && k < (int64_t(1) << 24)) {
        p *= KfNoiseDraw(state) / 32767.0;
        ++k;
      }
      v = double(k) / c;
      break;
    }
    case 3:
      if (u1 > 0.5) {
        const double t = 1.0 - u1;
        v = t <= 5e-6 ? maxv + M : M - A * std::log(2.0 * t);
        if (v >= maxv) v = M;
      } else if (u1 <= 1e-5) {
        v = M - maxv;
      } else {
        v = M + A * std::log(2.0 * u1);
      }
      break;
    default: v = M + 2.0 * A * (u1 - 0.5); break;
  }
  if (std::isnan(v)) return std::clamp(mean, 0, maxv);
  if (v < 0) return 0;
  if (v > maxv) return maxv;
  return int32_t(v + 0.5);
}
