// The worker's last stages: the mask views, the composition set-up, the main
// pixel pass (two adjusted sets blended by the mask, fade, B/W, the host's
// selection, the split view) and the local-contrast pass.
#include "products/lumacraft/render/LcWorker.h"
#include "products/lumacraft/render/LumacraftEffect.h"

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "framework/Framework.h"
#include "framework/PixelAccess.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lcw {

namespace {

// Decided by thread 0 during the set-up (it may ask the host), read after the barrier.
std::atomic<int32_t> gOwnMasking{0};

// The image at pixel level: direct memory at the render area's origin when the
// pass has it, else the framework's accessors.
struct Pixels {
  const uint8_t* in = nullptr;
  uint8_t* out = nullptr;
  int32_t inRow = 0, outRow = 0, inPlanes = 0, outPlanes = 0, x0 = 0, y0 = 0;
  bool sixteen = false;
  void Bind(const Run& r) {
    const FilterContext& k = gContext;
    sixteen = r.sc.sixteen, x0 = r.x0, y0 = r.y0;
    const uint8_t* i = static_cast<const uint8_t*>(gInputWindow.base ? gInputWindow.base : gStuff ? gStuff->inData : nullptr);
    uint8_t* o = static_cast<uint8_t*>(gStuff ? gStuff->outData : nullptr);
    if (i && o && k.sourcePlanes >= 3 && k.targetPlanes >= 3 && k.sourceRowBytes > 0 && k.targetRowBytes > 0) {
      in = i, out = o, inRow = k.sourceRowBytes, outRow = k.targetRowBytes;
      inPlanes = k.sourcePlanes, outPlanes = k.targetPlanes;
    }
  }
  int32_t Get(const uint8_t* base, int32_t row, int32_t planes, int32_t x, int32_t y, int32_t c) const {
    const uint8_t* p = base + ptrdiff_t(y - y0) * row + (ptrdiff_t(x - x0) * planes + c) * (sixteen ? 2 : 1);
    if (!sixteen) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  int32_t Src(int32_t x, int32_t y, int32_t c) const {
    if (in) return Get(in, inRow, inPlanes, x, y, c);
    return sixteen ? GetInputPixel16(x, y, c) : GetInputPixel8(x, y, c);
  }
  int32_t Dst(int32_t x, int32_t y, int32_t c) const {
    if (out) return Get(out, outRow, outPlanes, x, y, c);
    return sixteen ? GetOutputPixel16(x, y, c) : GetOutputPixel8(x, y, c);
  }
  void Put(int32_t x, int32_t y, int32_t c, int32_t v) const {
    if (!out) {
      if (sixteen) SetOutputPixel16(x, y, c, v);
      else SetOutputPixel8(x, y, c, v);
      return;
    }
    uint8_t* p = out + ptrdiff_t(y - y0) * outRow + (ptrdiff_t(x - x0) * outPlanes + c) * (sixteen ? 2 : 1);
    if (!sixteen) {
      *p = uint8_t(std::clamp(v, 0, 255));
    } else {
      const uint16_t w = uint16_t(std::clamp(v, 0, 32768));
      std::memcpy(p, &w, 2);
    }
  }
  void Src3(int32_t x, int32_t y, int32_t* c) const {
    for (int32_t i = 0; i < 3; ++i) c[i] = Src(x, y, i);
  }
  void Put3(int32_t x, int32_t y, const int32_t* c) const {
    for (int32_t i = 0; i < 3; ++i) Put(x, y, i, c[i]);
  }
};

// 16-bit samples from s to d held to 32768 (any alignment).
void CopyClamped16(uint8_t* d, const uint8_t* s, size_t bytes) {
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    uint16_t v;
    std::memcpy(&v, s + i, 2);
    if (v > 32768) v = 32768;
    std::memcpy(d + i, &v, 2);
  }
}

// A row's bytes from s to d (apart), 16-bit samples held to 32768 with
// `clamp`, d's whole 16-byte pieces written past the cache: the target is
// not read again by this pass, and a plain store would first read each of its
// lines from memory (a third of the pass's traffic). False when the row is
// short or the ranges overlap (the caller copies it); the bytes are the
// caller's own.
bool StreamRow(uint8_t* d, const uint8_t* s, size_t bytes, bool clamp) {
#ifdef __SSE2__
  if (bytes < 256 || (d < s + bytes && s < d + bytes)) return false;
  const size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15, body = (bytes - head) & ~size_t(15);
  auto plain = [&](size_t from, size_t to) {
    if (clamp) CopyClamped16(d + from, s + from, to - from);
    else std::memcpy(d + from, s + from, to - from);
  };
  plain(0, head);
  const __m128i top = _mm_set1_epi16(int16_t(-32768));
  for (size_t i = head; i < head + body; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    // min(v, 32768) unsigned: v less what lies above 32768.
    if (clamp) v = _mm_sub_epi16(v, _mm_subs_epu16(v, top));
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), v);
  }
  plain(head + body, bytes);
  // Written past the cache: seen by every thread before the pass's barrier.
  _mm_sfence();
  return true;
#else
  (void)d, (void)s, (void)bytes, (void)clamp;
  return false;
#endif
}

// Columns xa .. xb - 1 of row y from the source to the target as the main pass
// leaves them when no adjustment is on: channels 0 to 2 as Put stores them
// (16-bit values held to 32768), any further channel untouched.
void CopyRow(const Pixels& px, int32_t y, int32_t xa, int32_t xb) {
  if (xb <= xa) return;
  const ptrdiff_t e = px.sixteen ? 2 : 1, n = xb - xa;
  const uint8_t* s = px.in + ptrdiff_t(y - px.y0) * px.inRow + ptrdiff_t(xa - px.x0) * px.inPlanes * e;
  uint8_t* d = px.out + ptrdiff_t(y - px.y0) * px.outRow + ptrdiff_t(xa - px.x0) * px.outPlanes * e;
  const bool packed = px.inPlanes == 3 && px.outPlanes == 3;
  if (!px.sixteen) {
    if (packed) {
      if (!StreamRow(d, s, size_t(n * 3), false)) std::memmove(d, s, size_t(n * 3));
      return;
    }
    for (ptrdiff_t i = 0; i < n; ++i)
      for (int32_t c = 0; c < 3; ++c) d[i * px.outPlanes + c] = s[i * px.inPlanes + c];
    return;
  }
  if (packed && s != d && (reinterpret_cast<uintptr_t>(s) & 1) == 0 && (reinterpret_cast<uintptr_t>(d) & 1) == 0) {
    if (!StreamRow(d, s, size_t(n * 6), true)) CopyClamped16(d, s, size_t(n * 6));
    return;
  }
  for (ptrdiff_t i = 0; i < n; ++i)
    for (int32_t c = 0; c < 3; ++c) {
      uint16_t v;
      std::memcpy(&v, s + (i * px.inPlanes + c) * 2, 2);
      if (v > 32768) v = 32768;
      std::memcpy(d + (i * px.outPlanes + c) * 2, &v, 2);
    }
}

int32_t Read(const lc::Plane& p, int32_t x, int32_t y) {
  if (!p.Usable() || x < 0 || y < 0 || x >= p.width || y >= p.height) return 0;
  return p.Get(x, y);
}

// The processed region and the source of every target pixel (split view).
struct Region {
  int32_t xs = 0, xe = 0, ys = 0, ye = 0;
  bool multi = false;
  int32_t split = 0, fx = 0, fy = 0;  // source offsets with Multi
  int32_t halfW = 0, halfH = 0;
  bool Inside(int32_t x, int32_t y) const { return x >= xs && x < xe && y >= ys && y < ye; }
};

Region MakeRegion(const Run& r) {
  Region g;
  g.xs = r.x0, g.xe = r.x1, g.ys = r.y0, g.ye = r.y1;
  if (!r.dialog) return g;
  const int32_t split = r.v[38];
  g.multi = r.v[37] != 0;
  g.split = split;
  const double fx = gContext.product.reals[2], fy = gContext.product.reals[12];
  const int32_t dx = g.multi ? 0 : int32_t(fx / r.z), dy = g.multi ? 0 : int32_t(fy / r.z);
  if (split == 2) g.xs = r.x0 + r.w / 2 + dx;
  if (split == 3) g.xe = r.x0 + r.w / 2 + dx;
  if (split == 4) g.ys = r.y0 + r.h / 2 + dy;
  if (split == 5) g.ye = r.y0 + r.h / 2 + dy;
  g.fx = int32_t((fx - r.x0) / (2.0 * r.z)), g.fy = int32_t((fy - r.y0) / (2.0 * r.z));
  g.halfW = r.w / 2, g.halfH = r.h / 2;
  return g;
}

void SourceOf(const Run& r, const Region& g, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  *sx = x, *sy = y;
  if (!r.dialog || !g.multi) return;
  if (g.split == 2 || g.split == 3) *sx = g.fx + r.x0 + (g.halfW > 0 ? (x - r.x0) % g.halfW : 0);
  if (g.split == 4 || g.split == 5) *sy = g.fy + r.y0 + (g.halfH > 0 ? (y - r.y0) % g.halfH : 0);
  *sx = std::clamp(*sx, r.x0, r.x1 - 1), *sy = std::clamp(*sy, r.y0, r.y1 - 1);
}

// The split view with Multi keeps the main pass's blend for the local contrast.
bool MultiCopy(const Run& r) { return r.localContrast && r.dialog && r.v[38] >= 1 && r.v[37] != 0; }

// The planes the main pass fills beside the image: both local-contrast
// planes' luminance and the Multi split view's blend.
struct PlaneWrites {
  bool two = false, three = false, four = false;
};

PlaneWrites WritesOf(const Run& r) {
  const lc::Plane a2 = PlaneOf(kLocal1), a3 = PlaneOf(kLocal2), a4p = PlaneOf(kSplitCopy);
  const int32_t a4planes = gArrayData[kSplitCopy] ? gArrayPlanes[kSplitCopy] : 0;
  PlaneWrites w;
  w.two = r.localContrast && r.build2 && r.v[20] != 0 && a2.Usable();
  w.three = r.localContrast && r.build3 && r.v[40] != 0 && a3.Usable();
  w.four = MultiCopy(r) && a4p.Usable() && a4planes == 3 && a4p.width == r.w && a4p.height == r.h;
  return w;
}

// No adjustment in the sets that reach the image (a blend of two equal sets
// gives c * W / W = c whatever the mask), and no fade, B/W, masking or plane
// to fill (the defaults): each processed pixel is its source, copied a row at
// a time; the pixels outside the processed region are left as they are.
bool PlainPass(const Run& r, const Pixels& px, const Region& g, const PlaneWrites& w) {
  auto unchanged = [](bool tone, bool colour, bool saturation) { return !tone && !colour && !saturation; };
  const bool own = gOwnMasking.load() != 0;
  return px.in && px.out && !g.multi && !own && r.v[39] == 0 && r.v[129] >= 100 &&
         unchanged(r.tone1, r.colour1, r.sat1) && (!r.blend || unchanged(r.tone2, r.colour2, r.sat2)) && !w.two &&
         !w.three && !w.four;
}

std::vector<int32_t> CurveOf(int32_t slot, bool on, bool sixteen) {
  std::vector<int32_t> c;
  if (!on) return c;
  const lc::Plane p = PlaneOf(slot);
  c.assign(size_t(lc::CurveEntries(sixteen)), 0);
  for (int32_t i = 0; p.Usable() && i < p.width && i < int32_t(c.size()); ++i) c[size_t(i)] = p.Get(i, 0);
  return c;
}

// A final render's local-contrast blurs with the main pass: each group of the
// blur's rows is composed, its lumas blurred while they are in the cache and
// written to the column tiles, the columns blurred there, and each plane row
// taken from the tiles by the local-contrast pass (the planes are swept three
// times less; their bytes stay). Kept between renders as the light mask's
// tiles are: thread 0 grows them with the run's decisions. Not zeroed when
// grown: the row groups write every tile row before the columns read it, and
// a fresh buffer's pages are then first touched by all the threads at once.
constexpr int32_t kLocalBlurLanes = 24;
std::unique_ptr<uint16_t[]> gLocalTiles[2];
int64_t gLocalTileCount[2] = {};

struct KeptRowGroups {
  std::unique_ptr<IirRowGroups> groups;
  IirBlurParamsRecord blur{};
  const void* data = nullptr;
  int32_t xs = 0, ys = 0, bytes = 0;
};
struct LocalScratch {
  KeptRowGroups planes[2];
  std::vector<uint8_t> rows;
};
std::vector<LocalScratch> gLocalScratch;

IirRowGroups& KeptGroupsOf(KeptRowGroups& s, const IirBlurParamsRecord& blur) {
  const int32_t slot = blur.slot;
  const bool same = s.groups && s.blur.slot == slot && s.blur.radius10 == blur.radius10 && s.blur.mode == blur.mode &&
                    s.blur.threadCount == blur.threadCount && s.data == gArrayData[slot] &&
                    s.xs == gArrayXSize[slot] && s.ys == gArrayYSize[slot] && s.bytes == gArrayElementBytes[slot];
  if (!same) {
    s.groups = std::make_unique<IirRowGroups>(blur, kLocalBlurLanes);
    s.blur = blur, s.data = gArrayData[slot], s.xs = gArrayXSize[slot], s.ys = gArrayYSize[slot];
    s.bytes = gArrayElementBytes[slot];
  }
  return *s.groups;
}

// The main pass's deal, then one for each plane's columns.
bool LocalBlurDealt(const Run& r) { return r.n > 1 && r.step >= 0 && r.step + 3 < kShareDeals; }

struct LocalFusion {
  int32_t count = 0;          // planes blurred in tiles
  int32_t which[2] = {};      // 0: the first set's plane, 1: the second's
  IirBlurParamsRecord blur[2] = {};
  IirColumnTiles tiles[2];
  void* data[2] = {};
  IirRowGroups* groups[2] = {};
  int32_t rows = 0, groupCount = 0;
  bool dealt = false;
};

// Every thread answers alike (count 0: the passes go apart).
LocalFusion PlanLocalFusion(Run& r, bool write2, bool write3, const int32_t* radii10) {
  LocalFusion f;
  if (r.dialog || !r.localContrast || size_t(r.t) >= gLocalScratch.size()) return f;
  f.dealt = LocalBlurDealt(r);
  const int32_t shares = f.dealt ? 8 * r.n : r.n;
  const bool writes[2] = {write2, write3};
  const int32_t slots[2] = {kLocal1, kLocal2};
  for (int32_t k = 0; k < 2; ++k) {
    if (!writes[k] || radii10[k] == 0) continue;
    const int32_t slot = slots[k];
    if (!gArrayData[slot] || gArrayBorder[slot] != 0 || gArrayPlanes[slot] != 1 || gArrayXSize[slot] != r.w ||
        gArrayYSize[slot] != r.h || (gArrayElementBytes[slot] != 1 && gArrayElementBytes[slot] != 2))
      return LocalFusion{};
    const IirBlurParamsRecord blur{slot, radii10[k] < 0 ? -radii10[k] : radii10[k], 0, shares};
    const IirColumnTiles t = IirColumnTilesOf(blur);
    IirRowGroups& g = KeptGroupsOf(gLocalScratch[size_t(r.t)].planes[k], blur);
    if (t.blocks <= 0 || g.Rows() <= 0 || !g.Fits(t) || (f.count > 0 && g.Rows() != f.rows) ||
        gLocalTileCount[k] * 2 < t.Elements() * gArrayElementBytes[slot])
      return LocalFusion{};
    f.which[f.count] = k, f.blur[f.count] = blur, f.tiles[f.count] = t, f.data[f.count] = gLocalTiles[k].get();
    f.groups[f.count] = &g, f.rows = g.Rows(), f.groupCount = g.Groups();
    ++f.count;
  }
  return f;
}

}  // namespace

bool SourceCopyEarly(const Run& r) {
  if (r.dialog || r.maskView) return false;
  Pixels px;
  px.Bind(r);
  if (!PlainPass(r, px, MakeRegion(r), WritesOf(r))) return false;
  // The later stages read the source: never a source the copy rewrites.
  const uint8_t *in = px.in, *out = px.out;
  return out >= in + int64_t(r.h) * px.inRow || in >= out + int64_t(r.h) * px.outRow;
}

void CopySourceRow(const Run& r, int32_t yy) {
  Pixels px;
  px.Bind(r);
  CopyRow(px, r.y0 + yy, r.x0, r.x1);
}

void MaskViewPass(Run& r) {
  Pixels px;
  px.Bind(r);
  const lc::Plane a0 = PlaneOf(kMask);
  const int32_t W = r.sc.W;
  const bool N = r.v[14] != 0, S = r.v[16] != 0, H = r.v[5] != 0, bw = r.v[39] != 0;
  const bool four = gContext.planes >= 4;
  ForRows(r, r.h, [&](int32_t yy) {
    const int32_t y = r.y0 + yy;
    for (int32_t x = r.x0; x < r.x1; ++x) {
      int64_t m = Read(a0, x - r.x0, yy);
      if (lc::SpotMode(r.mode) && m > W) m -= 256 * r.sc.s;
      if (!S && !H) {
        const int32_t g = int32_t(N ? W - m : m);
        const int32_t c[3] = {g, g, g};
        px.Put3(x, y, c);
      } else if (four) {
        px.Put(x, y, 3, int32_t(S ? W - m : m));
      } else {
        if (H) m = W - m;
        int32_t c[3];
        px.Src3(x, y, c);
        if (!bw) {
          for (int32_t i = 0; i < 3; ++i) c[i] = int32_t(((W - m) * c[i] + m * m) / W);
        } else {
          const int64_t L = (212 * int64_t(c[0]) + 715 * int64_t(c[1]) + 72 * int64_t(c[2])) / 1000;
          c[0] = c[1] = c[2] = int32_t((L * (W - m) + m * m) / W);
        }
        px.Put3(x, y, c);
      }
    }
  });
}

void PrepareCompose(const Run& r) {
  const int32_t* v = r.v;
  if (AllocArray(kTable, 256, 2, 1, 1)) {
    uint8_t sine[256], root[256];
    lc::BuildLookupTable(sine, root);
    for (int32_t i = 0; i < 256; ++i) SetArrayValue(kTable, i, 0, 0, sine[i]), SetArrayValue(kTable, i, 1, 0, root[i]);
  }
  if (r.localContrast) {
    AllocArray(kLocal1, r.w, r.h, 1, r.e);
    AllocArray(kLocal2, r.w, r.h, 1, r.e);
    if (!r.dialog) {
      // The tiles for a share per thread or for the deals' shares.
      const int32_t slots[2] = {kLocal1, kLocal2}, on[2] = {v[20], v[40]};
      for (int32_t k = 0; k < 2; ++k) {
        if (on[k] == 0) continue;
        int64_t bytes = 0;
        for (const int32_t shares : {r.n, 8 * r.n})
          bytes = std::max(bytes, IirColumnTilesOf(IirBlurParamsRecord{slots[k], 0, 0, shares}).Elements() * r.e);
        if (gLocalTileCount[k] * 2 >= bytes) continue;
        gLocalTiles[k].reset();
        gLocalTileCount[k] = (bytes + 1) / 2;
        // Without room the planes are blurred apart (PlanLocalFusion finds none).
        if (uint64_t(gLocalTileCount[k]) <= SIZE_MAX / sizeof(uint16_t))
          gLocalTiles[k].reset(new (std::nothrow) uint16_t[size_t(gLocalTileCount[k])]);
        if (!gLocalTiles[k]) gLocalTileCount[k] = 0;
      }
      if (gLocalScratch.size() < size_t(r.n)) gLocalScratch.resize(size_t(r.n));
    }
    if (MultiCopy(r)) AllocArray(kSplitCopy, r.w, r.h, 3, r.e);
    else FreeArray(kSplitCopy);
  } else {
    if (v[20] == 0) FreeArray(kLocal1);
    if (v[40] == 0) FreeArray(kLocal2);
  }
  gOwnMasking.store(r.dialog && gContext.haveMask && HostNeedsOwnMasking() ? 1 : 0);
}

void Compose(Run& r) {
  const int32_t* v = r.v;
  // Set-up.
  lc::ComposeParams cp;
  cp.sc = r.sc, cp.mode = r.mode, cp.blend = r.blend;
  const bool tone[2] = {r.tone1, r.tone2}, colour[2] = {r.colour1, r.colour2}, sat[2] = {r.sat1, r.sat2};
  for (int32_t k = 0; k < 2; ++k) {
    lc::SetParams& s = cp.set[k];
    const int32_t base = k == 0 ? 31 : 51;
    s.tone = tone[k], s.colour = colour[k], s.saturation = sat[k];
    s.method = v[base + 4];
    for (int32_t i = 0; i < 3; ++i) s.offset[i] = v[base + i] * (v[base + 3] + 100) / 100;
    s.satRef = v[k == 0 ? 22 : 42], s.satAmount = v[k == 0 ? 26 : 46];
  }
  const Region g = MakeRegion(r);
  // The set-up (PrepareCompose) came with the run's decisions, a barrier ago.

  uint8_t sine[256] = {}, root[256] = {};
  for (int32_t i = 0; i < 256; ++i) sine[i] = uint8_t(GetArrayValue(kTable, i, 0, 0)), root[i] = uint8_t(GetArrayValue(kTable, i, 1, 0));
  cp.sine = sine, cp.root = root;
  const std::vector<int32_t> curve1 = CurveOf(kCurve1, r.tone1, r.sc.sixteen), curve2 = CurveOf(kCurve2, r.tone2, r.sc.sixteen);
  cp.set[0].curve = curve1.empty() ? nullptr : curve1.data();
  cp.set[1].curve = curve2.empty() ? nullptr : curve2.data();
  const bool own = gOwnMasking.load() != 0;
  const bool bw = v[39] != 0;
  const int32_t fade = v[129];
  const lc::Plane a0 = PlaneOf(kMask), a2 = PlaneOf(kLocal1), a3 = PlaneOf(kLocal2), a4p = PlaneOf(kSplitCopy);
  const PlaneWrites writes = WritesOf(r);
  const bool write2 = writes.two, write3 = writes.three, copy4 = writes.four;
  // Array 4 holds three interleaved planes: element (x, y, c) at (y * stride + x * 3 + c).
  auto split4 = [&](int32_t x, int32_t y, int32_t c) -> int64_t { return int64_t(y) * a4p.stride + int64_t(x) * 3 + c; };
  auto put4 = [&](int32_t x, int32_t y, const int32_t* c) {
    for (int32_t i = 0; i < 3; ++i) {
      const int64_t at = split4(x, y, i);
      if (a4p.bytes == 1) static_cast<uint8_t*>(a4p.data)[at] = uint8_t(std::clamp(c[i], 0, 255));
      else static_cast<uint16_t*>(a4p.data)[at] = uint16_t(std::clamp(c[i], 0, 65535));
    }
  };
  auto get4 = [&](int32_t x, int32_t y, int32_t* c) {
    for (int32_t i = 0; i < 3; ++i) {
      const int64_t at = split4(x, y, i);
      c[i] = a4p.bytes == 1 ? static_cast<const uint8_t*>(a4p.data)[at] : static_cast<const uint16_t*>(a4p.data)[at];
    }
  };

  Pixels px;
  px.Bind(r);
  // Main pass.
  const bool copyOutside = g.multi || bw;
  const bool plain = PlainPass(r, px, g, writes);
  // One pixel through the accessors, at any place (split halves, Multi).
  auto pixel = [&](int32_t x, int32_t y, int32_t yy) {
    int32_t sx, sy;
    SourceOf(r, g, x, y, &sx, &sy);
    int32_t c0[3], s1[3], s2[3], c[3], out[3];
    if (!g.Inside(x, y)) {
      if (write2 || write3) {
        // The blur of a local-contrast plane reads across the split line:
        // the unprocessed half gets its luminance too, never stale memory.
        px.Src3(sx, sy, c0);
        lc::ComposePixel(cp, c0, r.blend ? Read(a0, sx - r.x0, sy - r.y0) : 0, s1, s2, c);
        if (write2) a2.Set(x - r.x0, yy, lc::Luma(s1[0], s1[1], s1[2]));
        if (write3) a3.Set(x - r.x0, yy, lc::Luma(s2[0], s2[1], s2[2]));
      }
      if (!copyOutside) return;
      px.Src3(sx, sy, c0);
      if (bw) c0[0] = c0[1] = c0[2] = (212 * c0[0] + 715 * c0[1] + 72 * c0[2]) / 1000;
      px.Put3(x, y, c0);
      return;
    }
    px.Src3(sx, sy, c0);
    const int32_t m = r.blend ? Read(a0, sx - r.x0, sy - r.y0) : 0;
    lc::ComposePixel(cp, c0, m, s1, s2, c);
    if (write2) a2.Set(x - r.x0, yy, lc::Luma(s1[0], s1[1], s1[2]));
    if (write3) a3.Set(x - r.x0, yy, lc::Luma(s2[0], s2[1], s2[2]));
    if (copy4) put4(x - r.x0, yy, c);
    lc::FinishPixel(c0, c, fade, bw, own ? GetMaskPixel(x, y) : -1, out);
    px.Put3(x, y, out);
  };
  // Without Multi every pixel is its own source: the processed columns of a
  // row go through memory directly (samples of type S, the mask over the area),
  // with the same steps as `pixel`.
  const bool aligned = ((reinterpret_cast<uintptr_t>(px.in) | reinterpret_cast<uintptr_t>(px.out) |
                         uintptr_t(px.inRow) | uintptr_t(px.outRow)) & 1) == 0;
  const bool direct = px.in && px.out && !g.multi && (!px.sixteen || aligned) &&
                      (!r.blend || !a0.Usable() || (a0.width == r.w && a0.height == r.h));
  const bool maskRead = r.blend && a0.Usable();
  // The lumas go to p2 and p3 (the planes, or a fused blur's rows).
  auto span = [&](auto sample, int32_t y, int32_t yy, int32_t xa, int32_t xb, const lc::Plane& p2,
                  const lc::Plane& p3) {
    using S = decltype(sample);
    constexpr int32_t top = sizeof(S) == 1 ? 255 : 32768;
    const int32_t ip = px.inPlanes, op = px.outPlanes;
    const S* s = reinterpret_cast<const S*>(px.in + ptrdiff_t(yy) * px.inRow) + ptrdiff_t(xa - r.x0) * ip;
    S* d = reinterpret_cast<S*>(px.out + ptrdiff_t(yy) * px.outRow) + ptrdiff_t(xa - r.x0) * op;
    for (int32_t x = xa; x < xb; ++x, s += ip, d += op) {
      const int32_t c0[3] = {s[0], s[1], s[2]};
      int32_t s1[3], s2[3], c[3], out[3];
      lc::ComposePixel(cp, c0, maskRead ? a0.Get(x - r.x0, yy) : 0, s1, s2, c);
      if (write2) p2.Set(x - r.x0, yy, lc::Luma(s1[0], s1[1], s1[2]));
      if (write3) p3.Set(x - r.x0, yy, lc::Luma(s2[0], s2[1], s2[2]));
      if (copy4) put4(x - r.x0, yy, c);
      lc::FinishPixel(c0, c, fade, bw, own ? GetMaskPixel(x, y) : -1, out);
      for (int32_t i = 0; i < 3; ++i) d[i] = S(std::clamp(out[i], 0, top));
    }
  };
  // The light mask's last look-up, when its stage left it to this pass: each
  // row of the mask before the row is read (a final render reads its own row only).
  const uint16_t* tail = r.maskTail;
  auto mainRow = [&](int32_t yy, const lc::Plane& p2, const lc::Plane& p3) {
    const int32_t y = r.y0 + yy;
    if (tail && r.maskTileData)
      MaskRowFromTiles(r.maskTiles, r.maskTileData, yy, r.maskTailIdentity ? nullptr : tail, a0);
    else if (tail && !r.maskTailIdentity) lc::MapMaskRows(a0, tail, lc::Rows{yy, r.h});
    if (plain) {
      // The light mask's first loop may have copied the rows already (SourceCopyEarly).
      if (!r.sourceCopied && y >= g.ys && y < g.ye) CopyRow(px, y, std::max(r.x0, g.xs), std::min(r.x1, g.xe));
      return;
    }
    if (!direct || y < g.ys || y >= g.ye) {
      for (int32_t x = r.x0; x < r.x1; ++x) pixel(x, y, yy);
      return;
    }
    const int32_t xa = std::clamp(g.xs, r.x0, r.x1), xb = std::clamp(g.xe, xa, r.x1);
    for (int32_t x = r.x0; x < xa; ++x) pixel(x, y, yy);
    if (px.sixteen) span(uint16_t(0), y, yy, xa, xb, p2, p3);
    else span(uint8_t(0), y, yy, xa, xb, p2, p3);
    for (int32_t x = xb; x < r.x1; ++x) pixel(x, y, yy);
  };
  const int32_t z = r.z;
  const int32_t radii[2] = {(2 * v[21] + z) / (2 * z), (2 * v[41] + z) / (2 * z)};
  // Every row goes through span (a final render processes the whole area).
  const LocalFusion fusion =
      direct && !plain && g.ys <= r.y0 && g.ye >= r.y1 && g.xs <= r.x0 && g.xe >= r.x1 && !copy4 && !own
          ? PlanLocalFusion(r, write2, write3, radii)
          : LocalFusion{};
  // The blur's row groups from this step's deal (or by stride), each composed
  // into this thread's rows of the blurred planes, then blurred into the tiles.
  auto fusedMain = [&]() {
    const int32_t per = fusion.rows;
    const size_t planeRows = size_t(per) * size_t(r.w) * size_t(r.e);
    std::vector<uint8_t>& rows = gLocalScratch[size_t(r.t)].rows;
    if (rows.size() < planeRows * size_t(fusion.count)) rows.resize(planeRows * size_t(fusion.count));
    lc::Plane p[2] = {a2, a3};
    const int32_t deal = DealOf(r), count = fusion.groupCount;
    for (int32_t i = deal < 0 ? r.t : TakeShare(deal, count, 1); i < count;
         i = deal < 0 ? i + r.n : TakeShare(deal, count, 1)) {
      const int32_t first = int32_t(std::min<int64_t>(r.h, int64_t(i) * per));
      const int32_t end = int32_t(std::min<int64_t>(r.h, int64_t(first) + per));
      for (int32_t yy = first; yy < end; ++yy) {
        if (!ReportRow(r, yy)) return false;
        // One row of the plane's shape each, stride 0.
        for (int32_t j = 0; j < fusion.count; ++j) {
          lc::Plane& q = p[fusion.which[j]];
          q.data = rows.data() + planeRows * size_t(j) + size_t(yy - first) * size_t(r.w) * size_t(r.e);
          q.stride = 0;
        }
        mainRow(yy, p[0], p[1]);
      }
      for (int32_t j = 0; j < fusion.count; ++j)
        fusion.groups[j]->BlurToTiles(i, fusion.tiles[j], fusion.data[j], rows.data() + planeRows * size_t(j));
    }
    r.progressDone += r.h;
    return !Stopping();
  };
  const bool done = fusion.count > 0 ? fusedMain() : ForRows(r, r.h, [&](int32_t yy) { mainRow(yy, a2, a3); });
  // Without the local contrast nothing follows but the pool's join, which
  // waits for every thread: no barrier of its own.
  if (!done || !r.localContrast || !Sync(r, "main pass")) return;

  // Local-contrast pass.
  if (fusion.count > 0) {
    // Each plane's columns with a deal of its own, in the tiles.
    if (r.t == 0) IirBlurParams = fusion.blur[fusion.count - 1];
    for (int32_t j = 0; j < fusion.count; ++j)
      BlurIIRColumnsInTiles(fusion.blur[j], r.t, fusion.dealt ? r.step + j : -1, fusion.data[j]);
    if (fusion.dealt) r.step += fusion.count - 1;
    if (!Sync(r, "local-contrast blur columns")) return;
  } else if (write2 || write3) {
    // Both planes' blurs side by side: each plane's bytes are its blur's alone.
    const int32_t slots[2] = {write2 ? int32_t(kLocal1) : -1, write3 ? int32_t(kLocal2) : -1};
    LumacraftBlurArrayPair(r.t, r.n, r.step, slots, radii, 0);
    if (!Sync(r, "local-contrast blur columns")) return;
  }
  const lc::Plane* const localPlanes[2] = {&a2, &a3};
  lc::LocalContrastParams lp;
  lp.sc = r.sc, lp.amount1 = v[20], lp.amount2 = v[40], lp.twoSets = r.mode != 4;
  const bool splitMulti = r.dialog && v[38] >= 1 && v[37] != 0;
  // Without Multi, through memory directly as in the main pass: the target
  // pixel is the base, the planes are read over the area (0 where there is none).
  auto fits = [&](const lc::Plane& p) { return !p.Usable() || (p.width == r.w && p.height == r.h); };
  const bool directLocal = px.in && px.out && !g.multi && !copy4 && (!px.sixteen || aligned) && fits(a0) && fits(a2) &&
                           fits(a3);
  auto localSpan = [&](auto sample, int32_t y, int32_t yy, int32_t xa, int32_t xb) {
    using S = decltype(sample);
    constexpr int32_t top = sizeof(S) == 1 ? 255 : 32768;
    const int32_t op = px.outPlanes;
    const bool read0 = lp.twoSets && a0.Usable(), read2 = a2.Usable(), read3 = a3.Usable();
    S* d = reinterpret_cast<S*>(px.out + ptrdiff_t(yy) * px.outRow) + ptrdiff_t(xa - r.x0) * op;
    for (int32_t x = xa; x < xb; ++x, d += op) {
      const int32_t base[3] = {d[0], d[1], d[2]};
      int32_t m = read0 ? a0.Get(x - r.x0, yy) : 0;
      if (lp.twoSets && lc::SpotMode(r.mode) && m > r.sc.W) m -= 256 * r.sc.s;
      int32_t c[3], f[3], out[3];
      lc::LocalContrastPixel(lp, base, read2 ? a2.Get(x - r.x0, yy) : 0, read3 ? a3.Get(x - r.x0, yy) : 0, m, c);
      for (int32_t i = 0; i < 3; ++i)
        f[i] = fade < 100 ? int32_t((int64_t(base[i]) * (100 - fade) + int64_t(c[i]) * fade) / 100) : c[i];
      lc::FinishPixel(base, f, 100, bw, own ? GetMaskPixel(x, y) : -1, out);
      for (int32_t i = 0; i < 3; ++i) d[i] = S(std::clamp(out[i], 0, top));
    }
  };
  ForRows(r, r.h, [&](int32_t yy) {
    const int32_t y = r.y0 + yy;
    // A fused blur's plane rows from its tiles, just before they are read.
    for (int32_t j = 0; j < fusion.count; ++j)
      MaskRowFromTiles(fusion.tiles[j], fusion.data[j], yy, nullptr, *localPlanes[fusion.which[j]]);
    if (y < g.ys || y >= g.ye) return;
    if (directLocal) {
      const int32_t xa = std::max(r.x0, g.xs), xb = std::min(r.x1, g.xe);
      if (xa >= xb) return;
      if (px.sixteen) localSpan(uint16_t(0), y, yy, xa, xb);
      else localSpan(uint8_t(0), y, yy, xa, xb);
      return;
    }
    for (int32_t x = std::min(r.x1, g.xe) - 1; x >= std::max(r.x0, g.xs); --x) {
      int32_t sx, sy;
      SourceOf(r, g, x, y, &sx, &sy);
      int32_t base[3], c[3], f[3], out[3];
      // Without Multi the source is the target itself; with Multi its blend was kept in array 4
      // (never another thread's pixel, which this pass may be rewriting).
      if (copy4) get4(x - r.x0, yy, base);
      else for (int32_t i = 0; i < 3; ++i) base[i] = px.Dst(x, y, i);
      int32_t m = 0;
      if (lp.twoSets) {
        m = Read(a0, sx - r.x0, sy - r.y0);
        if (lc::SpotMode(r.mode) && m > r.sc.W) m -= 256 * r.sc.s;
      }
      lc::LocalContrastPixel(lp, base, Read(a2, x - r.x0, yy), Read(a3, x - r.x0, yy), m, c);
      for (int32_t i = 0; i < 3; ++i)
        f[i] = fade < 100 ? int32_t((int64_t(base[i]) * (100 - fade) + int64_t(c[i]) * fade) / 100) : c[i];
      const int32_t a = own ? GetMaskPixel(x, y) : -1;
      int32_t under[3] = {base[0], base[1], base[2]};
      if (splitMulti && a >= 0 && a < 255) px.Src3(sx, sy, under);
      lc::FinishPixel(under, f, 100, bw, a, out);
      px.Put3(x, y, out);
    }
  });
  Sync(r, "local contrast");
}

}  // namespace lcw
