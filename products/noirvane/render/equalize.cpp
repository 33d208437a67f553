// Contrast-limited tiled histogram equalisation of one grey plane: a 256-level
// mapping per tile, interpolated bilinearly between the four nearest tiles.
#include "products/noirvane/render/Equalize.h"

#include "framework/Framework.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

void ClipHistogram(uint32_t* h, uint32_t limit) {
  uint32_t excess = 0;
  for (int32_t i = 0; i < 256; ++i)
    if (h[i] > limit) excess += h[i] - limit;
  const uint32_t incr = excess / 256, upper = limit - incr;
  for (int32_t i = 0; i < 256; ++i) {
    if (h[i] > limit) {
      h[i] = limit;
    } else if (h[i] > upper) {
      excess -= h[i] - upper;
      h[i] = limit;
    } else {
      h[i] += incr;
      excess -= incr;
    }
  }
  for (int32_t start = 0; excess > 0 && start < 256; ++start) {
    const uint32_t step = std::max<uint32_t>(1, 256 / excess);
    for (uint32_t i = uint32_t(start); i < 256 && excess > 0; i += step)
      if (h[i] < limit) {
        ++h[i];
        --excess;
      }
  }
}

namespace {
template <typename T>
int32_t Level(T v) {
  if constexpr (sizeof(T) == 1) return v;
  else return std::min<int32_t>(255, v >> 7);
}

// Row y (0 <= y < h) of the sub-region at (x0, y0) of size w x h between four tile maps.
template <typename T>
void InterpolateRow(T* data, int32_t width, const uint32_t* lu, const uint32_t* ru, const uint32_t* lb,
                    const uint32_t* rb, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t y) {
  const int64_t area = int64_t(w) * h;
  if (area <= 0) return;
  // For this row the weighted sum is x R[v] + (w - x) L[v], with the maps'
  // vertical blends R and L of level v. Every term is an integer below 2^52,
  // exact in a double; (n + 1/2) / area then lies at least 1/(2 area) from
  // every integer, far beyond the rounding of the last two operations, so its
  // truncation is n / area. Level 0 keeps its sample: R and L are 0 there.
  double left[256], right[256];
  left[0] = right[0] = 0.0;
  for (int32_t v = 1; v < 256; ++v) {
    left[v] = double(int64_t(lb[v]) * y + int64_t(lu[v]) * (h - y));
    right[v] = double(int64_t(rb[v]) * y + int64_t(ru[v]) * (h - y));
  }
  const double inverse = 1.0 / double(area);
  T* row = data + int64_t(y0 + y) * width + x0;
  for (int32_t x = 0; x < w; ++x) {
    const int32_t sample = row[x];
    const int32_t v = Level<T>(T(sample));
    const double n = double(x) * right[v] + double(w - x) * left[v];
    const int32_t r = int32_t((n + 0.5) * inverse);
    const int32_t m = r < 255 ? r : 255;
    if constexpr (sizeof(T) == 1) row[x] = T(m);
    else row[x] = T(std::min(32768, m * 128 + (sample - (sample >> 7) * 128)));
  }
}

// Rows ya..yb-1 (0 <= ya < yb <= h) of the same sub-region. Along a band the
// row's blends are linear in y: with n + 1/2 = x D[v] + B[v], D = R - L and
// B = w L + 1/2, each row adds fixed steps to D and B. Every value is an
// integer (B a half) below 2^52, exact in a double at every step, so each
// sample comes out as InterpolateRow gives it.
// The samples come from src and go to data (the same plane, or one of its shape).
template <typename T>
void InterpolateRows(const T* src, T* data, int32_t width, const uint32_t* lu, const uint32_t* ru, const uint32_t* lb,
                     const uint32_t* rb, int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t ya, int32_t yb) {
  const int64_t area = int64_t(w) * h;
  if (area <= 0 || ya >= yb) return;
  double D[256], B[256], dD[256], dB[256];
  D[0] = dD[0] = dB[0] = 0.0;
  B[0] = 0.5;
  for (int32_t v = 1; v < 256; ++v) {
    const int64_t l = int64_t(lb[v]) * ya + int64_t(lu[v]) * (h - ya);
    const int64_t r = int64_t(rb[v]) * ya + int64_t(ru[v]) * (h - ya);
    const int64_t dl = int64_t(lb[v]) - int64_t(lu[v]), dr = int64_t(rb[v]) - int64_t(ru[v]);
    D[v] = double(r - l), B[v] = double(int64_t(w) * l) + 0.5;
    dD[v] = double(dr - dl), dB[v] = double(int64_t(w) * dl);
  }
  const double inverse = 1.0 / double(area);
  for (int32_t y = ya; y < yb; ++y) {
    const T* in = src + int64_t(y0 + y) * width + x0;
    T* row = data + int64_t(y0 + y) * width + x0;
    double xd = 0.0;
    for (int32_t x = 0; x < w; ++x, xd += 1.0) {
      const int32_t sample = in[x];
      const int32_t v = Level<T>(T(sample));
      const int32_t r = int32_t((xd * D[v] + B[v]) * inverse);
      const int32_t m = r < 255 ? r : 255;
      if constexpr (sizeof(T) == 1) row[x] = T(m);
      else row[x] = T(std::min(32768, m * 128 + (sample - (sample >> 7) * 128)));
    }
    if (y + 1 < yb)
      for (int32_t v = 1; v < 256; ++v) D[v] += dD[v], B[v] += dB[v];
  }
}

// Band b of the n + 1 bands between tile centres along one side (tile size
// t, side length total): its start, size and the tiles on either side.
struct Band {
  int32_t start, size, first, second;
};
Band BandOf(int32_t b, int32_t n, int32_t t, int32_t total) {
  if (b == 0) return {0, t / 2, 0, 0};
  if (b == n) {
    const int32_t start = t / 2 + (n - 1) * t;
    return {start, total - start, n - 1, n - 1};
  }
  return {t / 2 + (b - 1) * t, t, b - 1, b};
}

// The tile maps of one plane, ready to be applied row by row.
struct TileMaps {
  int32_t width = 0, height = 0, nx = 1, ny = 1, tw = 1, th = 1;
  std::vector<uint32_t> maps;  // 256 per tile, row by row of tiles
};

// The tiling of a plane and the arguments that turn its histograms into maps.
struct TileJob {
  int32_t width = 0, height = 0, nx = 1, ny = 1, tw = 1, th = 1, rx = 0, ry = 0;
  int32_t strength = 255, levels = 0, blend = 100, brighten = 0, darken = 0;
  float c = 0.0f;
  uint32_t limit = 0;
  std::vector<uint32_t> hist;  // 256 per tile, row by row of tiles
  int32_t tileWidth(int32_t i) const { return tw + (i == nx - 1 ? rx : 0); }
  int32_t tileHeight(int32_t j) const { return th + (j == ny - 1 ? ry : 0); }
};

bool StartTileJob(TileJob& job, int32_t width, int32_t height, int32_t tiles, int32_t strength, int32_t clip,
                  int32_t levels, int32_t blend, int32_t brighten, int32_t darken) {
  if (width < 1 || height < 1) return false;
  const int32_t d = std::max(tiles, 10);
  // A shorter side below d/10 pixels would give tiles of no pixels: one tile per pixel of it at least.
  const int32_t s = std::max(1, int32_t(int64_t(std::min(width, height)) * 10 / d));
  job.width = width, job.height = height;
  job.nx = std::max(1, width / s), job.ny = std::max(1, height / s);
  job.tw = (width - width % job.nx) / job.nx, job.th = (height - height % job.ny) / job.ny;
  job.rx = width % job.nx, job.ry = height % job.ny;
  job.strength = strength, job.levels = levels, job.blend = blend, job.brighten = brighten, job.darken = darken;
  job.c = float(clip) / 10.0f;
  const int64_t n = int64_t(job.tw) * job.th;
  job.limit = 0;
  if (job.c > 1.0f)
    job.limit = n < 256 ? std::max<uint32_t>(1, uint32_t(job.c)) : std::max<uint32_t>(1, uint32_t(float(n) * job.c / 256.0f));
  job.hist.assign(size_t(job.nx) * job.ny * 256, 0);
  return true;
}

// Rows ya..yb-1 of tile column i added to the histogram hh.
template <typename T>
void CountRows(const TileJob& job, const T* data, int32_t i, int32_t ya, int32_t yb, uint32_t* hh) {
  // Four partial counts: neighbours of equal level do not wait on one another's increment.
  uint32_t part[4][256] = {};
  const int32_t xe = job.tileWidth(i);
  for (int32_t y = ya; y < yb; ++y) {
    const T* row = data + int64_t(y) * job.width + int64_t(i) * job.tw;
    int32_t x = 0;
    for (; x + 4 <= xe; x += 4) {
      ++part[0][Level<T>(row[x])];
      ++part[1][Level<T>(row[x + 1])];
      ++part[2][Level<T>(row[x + 2])];
      ++part[3][Level<T>(row[x + 3])];
    }
    for (; x < xe; ++x) ++part[0][Level<T>(row[x])];
  }
  for (int32_t k = 0; k < 256; ++k) hh[k] += part[0][k] + part[1][k] + part[2][k] + part[3][k];
}

// The histogram of tile i of tile row j (each tile is its own memory).
template <typename T>
void CountTile(TileJob& job, const T* data, int32_t i, int32_t j) {
  CountRows(job, data, i, j * job.th, j * job.th + job.tileHeight(j), &job.hist[(size_t(j) * job.nx + i) * 256]);
}

// Tile i of tile row j: its histogram turned into its map, in place (tiles share no memory).
void FinishTile(TileJob& job, int32_t i, int32_t j) {
  const int32_t nx = job.nx, levels = job.levels, blend = job.blend, brighten = job.brighten,
                darken = job.darken, strength = job.strength;
  const float c = job.c;
  uint32_t* hh = &job.hist[(size_t(j) * nx + i) * 256];
  const uint32_t p = uint32_t(int64_t(job.tileWidth(i)) * job.tileHeight(j));
  // The stretch limits default to the full range: with blend 100 and no
  // clipping the stretch formula is used without having been measured.
  int32_t lo = 0, hi = 255;
  const bool stretch = levels > 0 && blend < 100;
  if (stretch) {
    const uint32_t t = uint32_t(uint64_t(p) * uint32_t(levels) / 10000);
    uint32_t sum = 0;
    for (lo = 0; lo < 255; ++lo)
      if ((sum += hh[lo]) >= t) break;
    sum = 0;
    for (hi = 255; hi > 0; --hi)
      if ((sum += hh[hi]) >= t) break;
  }
  double g = 1.0;
  if (brighten > 0 || darken > 0) {
    uint32_t sum = 0;
    int32_t med = 255;
    for (med = 255; med > 0; --med)
      if ((sum += hh[med]) >= p / 2) break;
    if (brighten > 0 && med <= 127)
      g = (128.0 / std::max(med, 1)) * brighten / 100.0 + 1.0;
    else if (darken > 0)
      g = 1.0 / std::max(1.0, (128.0 / std::max(255 - med, 1)) * darken / 100.0);
  }
  if (c > 1.0f) {
    if (c < 17.0f && blend > 0) ClipHistogram(hh, job.limit);
    for (int32_t k = 1; k < 256; ++k) hh[k] += hh[k - 1];
  }
  uint32_t map[256];
  for (int32_t k = 0; k < 256; ++k) {
    int64_t v = 0;
    if (levels > 0) v = hi == lo ? 0 : int64_t(k - lo) * 255 / (hi - lo);
    int64_t m;
    if (c <= 1.0f) {
      m = levels > 0 ? v : k;
    } else {
      const int64_t e = p ? int64_t(uint64_t(hh[k]) * 255u / p) : k;
      // Blend 100 gives the equalisation alone: the stretch is not evaluated.
      m = (levels > 0 && blend < 100) ? ((100 - blend) * v + e * blend) / 100 : e;
    }
    if (g != 1.0) m = int64_t(std::trunc(std::pow(double(m) / 255.0, 1.0 / g) * 255.0 + 0.5));
    map[k] = uint32_t(std::clamp<int64_t>(m, 0, 255));
  }
  if (strength < 255)
    for (int32_t k = 0; k < 256; ++k) map[k] = (map[k] * uint32_t(strength) + uint32_t(k) * uint32_t(255 - strength)) / 255;
  std::memcpy(hh, map, sizeof map);
}

// The finished maps handed over for the rows.
void TakeMaps(TileJob& job, TileMaps& out) {
  out.width = job.width, out.height = job.height, out.nx = job.nx, out.ny = job.ny, out.tw = job.tw, out.th = job.th;
  out.maps = std::move(job.hist);
  job.hist.clear();
}

void FinishTileJob(TileJob& job, TileMaps& out, int32_t& progressBase, int32_t progressTotal) {
  for (int32_t j = 0; j < job.ny; ++j)
    for (int32_t i = 0; i < job.nx; ++i) {
      if (progressTotal > 0) UpdateProgress(progressBase + (i + 1) * (j + 1), progressTotal);
      FinishTile(job, i, j);
    }
  progressBase += (job.nx + 1) * (job.ny + 1);
  TakeMaps(job, out);
}

template <typename T>
bool BuildTileMaps(TileMaps& out, const T* data, int32_t width, int32_t height, int32_t tiles, int32_t strength,
                   int32_t clip, int32_t levels, int32_t blend, int32_t brighten, int32_t darken,
                   int32_t& progressBase, int32_t progressTotal) {
  TileJob job;
  if (!data || !StartTileJob(job, width, height, tiles, strength, clip, levels, blend, brighten, darken)) return false;
  for (int32_t j = 0; j < job.ny; ++j)
    for (int32_t i = 0; i < job.nx; ++i) {
      if (progressTotal > 0) UpdateProgress(progressBase + (i + 1) * (j + 1), progressTotal);
      CountTile(job, data, i, j);
    }
  progressBase += (job.nx + 1) * (job.ny + 1);
  FinishTileJob(job, out, progressBase, progressTotal);
  return true;
}

// Rows first, first + step, ... of the plane: each pixel between the maps of
// its four nearest tiles (the outer bands use the edge tiles alone).
template <typename T>
void ApplyTileMaps(const TileMaps& m, T* data, int32_t first, int32_t step, int32_t progressBase,
                   int32_t progressTotal) {
  const int32_t nx = m.nx, ny = m.ny;
  int32_t bj = 0;
  Band rowsBand = BandOf(0, ny, m.th, m.height);
  for (int32_t y = first; y < m.height; y += step) {
    while (bj < ny && y >= rowsBand.start + rowsBand.size) rowsBand = BandOf(++bj, ny, m.th, m.height);
    const int32_t y0 = rowsBand.start, h = rowsBand.size, ju = rowsBand.first, jb = rowsBand.second;
    for (int32_t bi = 0; bi <= nx; ++bi) {
      const Band columns = BandOf(bi, nx, m.tw, m.width);
      const int32_t x0 = columns.start, w = columns.size, il = columns.first, ir = columns.second;
      if (progressTotal > 0 && y == y0) UpdateProgress(progressBase + (bi + 1) * (bj + 1), progressTotal);
      const uint32_t* lu = &m.maps[(size_t(ju) * nx + il) * 256];
      const uint32_t* ru = &m.maps[(size_t(ju) * nx + ir) * 256];
      const uint32_t* lb = &m.maps[(size_t(jb) * nx + il) * 256];
      const uint32_t* rb = &m.maps[(size_t(jb) * nx + ir) * 256];
      InterpolateRow<T>(data, m.width, lu, ru, lb, rb, x0, y0, w, h, y - y0);
    }
  }
}

// Rows y0..y1-1 of src written into data, band by band of tiles (every
// sample of the rows is written).
template <typename T>
void ApplyTileMapsBlock(const TileMaps& m, const T* src, T* data, int32_t y0, int32_t y1) {
  const int32_t nx = m.nx, ny = m.ny;
  y1 = std::min(y1, m.height);
  int32_t bj = 0;
  Band rowsBand = BandOf(0, ny, m.th, m.height);
  for (int32_t y = std::max(0, y0); y < y1;) {
    while (bj < ny && y >= rowsBand.start + rowsBand.size) rowsBand = BandOf(++bj, ny, m.th, m.height);
    const int32_t top = rowsBand.start, h = rowsBand.size, ju = rowsBand.first, jb = rowsBand.second;
    const int32_t end = std::min(y1, top + h);
    for (int32_t bi = 0; bi <= nx; ++bi) {
      const Band columns = BandOf(bi, nx, m.tw, m.width);
      const uint32_t* lu = &m.maps[(size_t(ju) * nx + columns.first) * 256];
      const uint32_t* ru = &m.maps[(size_t(ju) * nx + columns.second) * 256];
      const uint32_t* lb = &m.maps[(size_t(jb) * nx + columns.first) * 256];
      const uint32_t* rb = &m.maps[(size_t(jb) * nx + columns.second) * 256];
      InterpolateRows<T>(src, data, m.width, lu, ru, lb, rb, columns.start, top, columns.size, h, y - top, end - top);
    }
    if (end <= y) break;
    y = end;
  }
}

template <typename T>
int32_t Equalize(T* data, int32_t width, int32_t height, int32_t tiles, int32_t strength, int32_t clip, int32_t levels,
                 int32_t blend, int32_t brighten, int32_t darken, int32_t progressBase, int32_t progressTotal) {
  TileMaps maps;
  if (!BuildTileMaps(maps, data, width, height, tiles, strength, clip, levels, blend, brighten, darken, progressBase,
                     progressTotal))
    return 0;
  ApplyTileMaps(maps, data, 0, 1, progressBase, progressTotal);
  return 0;
}

// The plane and maps that the threads of a render share.
struct SharedEqualize {
  void* data = nullptr;
  int32_t depthCode = 1;
  TileJob job;
  TileMaps maps;
  // With strips > 1 each tile is counted in that many row strips, each into
  // its own histogram of `partial`, summed into the tile's when it is finished.
  int32_t strips = 1;
  std::vector<uint32_t> partial;
  // Tiles finished so far: the one that finishes the last hands the maps over.
  std::atomic<int32_t> finished{0};
} sShared;

// The plane of the slot when it holds the render area in the depth's samples.
void* EqualizePlane(int32_t slot, int32_t depthCode) {
  const FilterContext& k = gContext;
  const int32_t width = k.renderRight - k.renderLeft, height = k.renderBottom - k.renderTop;
  const int32_t bytes = depthCode == 1 ? 1 : 2;
  if (width < 1 || height < 1 || GetArrayDim(slot, 0) != width || GetArrayDim(slot, 1) != height ||
      GetArrayDim(slot, 3) != bytes || GetArrayDim(slot, 2) != 1)
    return nullptr;
  return GetArrayPointer(slot);
}
}  // namespace

int32_t StartSharedEqualize(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                            int32_t levels, int32_t blend, int32_t brighten, int32_t darken) {
  sShared.data = EqualizePlane(slot, depthCode);
  sShared.depthCode = depthCode;
  sShared.maps = TileMaps{};
  sShared.strips = 1;
  sShared.partial.clear();
  sShared.finished.store(0);
  if (!sShared.data) return 0;
  const FilterContext& k = gContext;
  const int32_t width = k.renderRight - k.renderLeft, height = k.renderBottom - k.renderTop;
  if (!StartTileJob(sShared.job, width, height, tiles, strength, clip, levels, blend, brighten, darken)) {
    sShared.data = nullptr;
    return 0;
  }
  return sShared.job.nx * sShared.job.ny;
}

void CountSharedEqualizeTile(int32_t tile) {
  TileJob& job = sShared.job;
  if (!sShared.data || tile < 0 || tile >= job.nx * job.ny || job.hist.empty()) return;
  if (sShared.depthCode == 1) CountTile(job, static_cast<const uint8_t*>(sShared.data), tile % job.nx, tile / job.nx);
  else CountTile(job, static_cast<const uint16_t*>(sShared.data), tile % job.nx, tile / job.nx);
}

int32_t SplitSharedEqualize(int32_t pieces) {
  TileJob& job = sShared.job;
  const int32_t tiles = job.nx * job.ny;
  if (!sShared.data || tiles < 1 || job.hist.empty()) return 0;
  // Strips of one tile height at most (every tile row is at least th high).
  const int32_t strips = std::clamp((std::max(pieces, 1) + tiles - 1) / tiles, 1, std::max(1, job.th));
  sShared.strips = strips;
  sShared.partial.clear();
  if (strips > 1) sShared.partial.assign(size_t(tiles) * size_t(strips) * 256, 0);
  return tiles * strips;
}

void CountSharedEqualizeStrip(int32_t piece) {
  TileJob& job = sShared.job;
  const int32_t strips = sShared.strips, tiles = job.nx * job.ny;
  if (strips < 2) return CountSharedEqualizeTile(piece);
  if (!sShared.data || piece < 0 || piece >= tiles * strips || sShared.partial.empty()) return;
  const int32_t tile = piece / strips, s = piece % strips, i = tile % job.nx, j = tile / job.nx;
  const int32_t top = j * job.th, rows = job.tileHeight(j);
  const int32_t ya = top + int32_t(int64_t(rows) * s / strips), yb = top + int32_t(int64_t(rows) * (s + 1) / strips);
  uint32_t* hh = &sShared.partial[size_t(piece) * 256];
  if (sShared.depthCode == 1) CountRows(job, static_cast<const uint8_t*>(sShared.data), i, ya, yb, hh);
  else CountRows(job, static_cast<const uint16_t*>(sShared.data), i, ya, yb, hh);
}

void FinishSharedEqualizeTile(int32_t tile) {
  TileJob& job = sShared.job;
  const int32_t tiles = job.nx * job.ny, strips = sShared.strips;
  if (!sShared.data || tile < 0 || tile >= tiles || job.hist.empty()) return;
  if (strips > 1 && !sShared.partial.empty()) {
    uint32_t* hh = &job.hist[size_t(tile) * 256];
    const uint32_t* part = &sShared.partial[size_t(tile) * size_t(strips) * 256];
    for (int32_t s = 0; s < strips; ++s, part += 256)
      for (int32_t k = 0; k < 256; ++k) hh[k] += part[k];
  }
  FinishTile(job, tile % job.nx, tile / job.nx);
  if (sShared.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == tiles) {
    TakeMaps(job, sShared.maps);
    sShared.partial = std::vector<uint32_t>{};
  }
}

void FinishSharedEqualize() {
  if (!sShared.data || sShared.job.hist.empty()) return;
  for (int32_t t = 0, tiles = sShared.job.nx * sShared.job.ny; t < tiles; ++t) FinishSharedEqualizeTile(t);
}

int32_t PrepareSharedEqualize(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                              int32_t levels, int32_t blend, int32_t brighten, int32_t darken) {
  const int32_t count = StartSharedEqualize(slot, depthCode, tiles, strength, clip, levels, blend, brighten, darken);
  if (count < 1) return 0;
  for (int32_t t = 0; t < count; ++t) CountSharedEqualizeTile(t);
  FinishSharedEqualize();
  return 1;
}

void ApplySharedEqualizeRows(int32_t first, int32_t step) {
  if (!sShared.data || step < 1) return;
  if (sShared.depthCode == 1) ApplyTileMaps(sShared.maps, static_cast<uint8_t*>(sShared.data), first, step, 0, 0);
  else ApplyTileMaps(sShared.maps, static_cast<uint16_t*>(sShared.data), first, step, 0, 0);
}

void ApplySharedEqualizeRowsInto(void* target, int32_t first, int32_t step) {
  const TileMaps& m = sShared.maps;
  if (!sShared.data || !target || step < 1 || m.maps.empty()) return;
  const size_t rowBytes = size_t(m.width) * (sShared.depthCode == 1 ? 1 : 2);
  for (int32_t y = first; y < m.height; y += step) {
    const size_t at = size_t(y) * rowBytes;
    std::memcpy(static_cast<uint8_t*>(target) + at, static_cast<const uint8_t*>(sShared.data) + at, rowBytes);
    // That one row, in place in the target.
    if (sShared.depthCode == 1) ApplyTileMaps(m, static_cast<uint8_t*>(target), y, m.height, 0, 0);
    else ApplyTileMaps(m, static_cast<uint16_t*>(target), y, m.height, 0, 0);
  }
}

void ApplySharedEqualizeBlockInto(void* target, int32_t y0, int32_t y1) {
  const TileMaps& m = sShared.maps;
  if (!sShared.data || !target || m.maps.empty()) return;
  y0 = std::max(0, y0), y1 = std::min(y1, m.height);
  if (y0 >= y1) return;
  // Read from the plane and written into the target in one sweep (no copy first).
  if (sShared.depthCode == 1)
    ApplyTileMapsBlock(m, static_cast<const uint8_t*>(sShared.data), static_cast<uint8_t*>(target), y0, y1);
  else
    ApplyTileMapsBlock(m, static_cast<const uint16_t*>(sShared.data), static_cast<uint16_t*>(target), y0, y1);
}

void ReleaseSharedEqualize() {
  sShared.data = nullptr;
  sShared.job = TileJob{};
  sShared.maps = TileMaps{};
  sShared.strips = 1;
  sShared.partial = std::vector<uint32_t>{};
  sShared.finished.store(0);
}

int32_t EqualizeTiles(void* data, int32_t depthCode, int32_t width, int32_t height, int32_t tiles, int32_t strength,
                      int32_t clip, int32_t levels, int32_t blend, int32_t brighten, int32_t darken,
                      int32_t progressBase, int32_t progressTotal) {
  if (depthCode == 1)
    return Equalize(static_cast<uint8_t*>(data), width, height, tiles, strength, clip, levels, blend, brighten, darken,
                    progressBase, progressTotal);
  return Equalize(static_cast<uint16_t*>(data), width, height, tiles, strength, clip, levels, blend, brighten, darken,
                  progressBase, progressTotal);
}

int32_t EqualizeImageGrey(int32_t slot, int32_t depthCode, int32_t tiles, int32_t strength, int32_t clip,
                          int32_t levels, int32_t blend, int32_t brighten, int32_t darken, int32_t /*reserved*/,
                          int32_t progressBase, int32_t progressTotal) {
  const FilterContext& k = gContext;
  const int32_t width = k.renderRight - k.renderLeft, height = k.renderBottom - k.renderTop;
  if (width < 1 || height < 1) return 1;
  const int32_t bytes = depthCode == 1 ? 1 : 2;
  if (!GetArrayPointer(slot)) {
    if (!AllocArray(slot, width, height, 1, bytes)) return 1;
    PixelGetFn get = k.accessors.getInput;
    for (int32_t y = 0; y < height; ++y) {
      if (UpdateProgress(progressBase + y, progressTotal)) RequestAbort();
      for (int32_t x = 0; x < width; ++x) {
        const int32_t X = x + k.renderLeft, Y = y + k.renderTop;
        const int32_t r = get ? get(X, Y, 0) : 0, g = get ? get(X, Y, 1) : 0, b = get ? get(X, Y, 2) : 0;
        SetArrayValue(slot, x, y, 0, (299 * r + 587 * g + 114 * b) / 1000);
      }
    }
    progressBase += height;
  }
  // The plane must hold the render area in the depth's samples.
  if (GetArrayDim(slot, 0) != width || GetArrayDim(slot, 1) != height || GetArrayDim(slot, 3) != bytes ||
      GetArrayDim(slot, 2) != 1)
    return 1;
  EqualizeTiles(GetArrayPointer(slot), depthCode, width, height, tiles, strength, clip, levels, blend,
                brighten, darken, progressBase, progressTotal);
  return 1;
}
