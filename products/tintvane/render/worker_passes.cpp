// The effect worker's passes: the main pass (colour stages), the paper pass and
// the diffusion pass, each over rows t, t + N, ... with barriers and the blurs
// of the later passes between them. Grain draws come from a generator seeded
// by the seed and the row, so every thread count gives the same image.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/fields/ArrayFields.h"
#include "framework/FilterContext.h"
#include "framework/PixelAccess.h"
#include "framework/RenderKeep.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/noirvane/render/RenderShared.h"
#include "products/tintvane/render/GreyCopy.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/tintvane/render/TvWorker.h"

using tv::Rgb;
using tvw::Setup;

namespace {

enum Pass { kMain = 0, kPaper = 1, kDiffusion = 2 };

// A work image of the render area (arrays 10 and 11): w x h x planes, 1 or 2 bytes.
struct Plane {
  void* data = nullptr;
  int32_t w = 0, planes = 0, bytes = 1;
  void Bind(int32_t slot) {
    data = GetArrayPointer(slot);
    if (data && gArrayBorder[slot] != 0) data = nullptr;
    w = GetArrayDim(slot, 0), planes = GetArrayDim(slot, 2), bytes = GetArrayDim(slot, 3);
  }
  int32_t Get(int32_t x, int32_t y, int32_t c) const {
    const int64_t i = (int64_t(y) * w + x) * planes + c;
    return bytes == 1 ? static_cast<const uint8_t*>(data)[i] : static_cast<const uint16_t*>(data)[i];
  }
  void Set(int32_t x, int32_t y, int32_t c, int32_t v) const {
    const int64_t i = (int64_t(y) * w + x) * planes + c;
    if (bytes == 1) static_cast<uint8_t*>(data)[i] = uint8_t(v);
    else static_cast<uint16_t*>(data)[i] = uint16_t(v);
  }
  // Planes 0..2 of a pixel: one test of the size a pixel, not one a sample.
  Rgb Get3(int32_t x, int32_t y) const {
    const int64_t i = (int64_t(y) * w + x) * planes;
    if (bytes == 1) {
      const uint8_t* p = static_cast<const uint8_t*>(data) + i;
      return Rgb{p[0], p[1], p[2]};
    }
    const uint16_t* p = static_cast<const uint16_t*>(data) + i;
    return Rgb{p[0], p[1], p[2]};
  }
  void Set3(int32_t x, int32_t y, Rgb c) const {
    const int64_t i = (int64_t(y) * w + x) * planes;
    if (bytes == 1) {
      uint8_t* p = static_cast<uint8_t*>(data) + i;
      p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
    } else {
      uint16_t* p = static_cast<uint16_t*>(data) + i;
      p[0] = uint16_t(c.r), p[1] = uint16_t(c.g), p[2] = uint16_t(c.b);
    }
  }
};

// The threads of one worker run: the render threads with their barriers and
// shares, or one thread alone (a render beside others), which deals every
// share to itself in the same rising order and has nobody to wait for.
struct Team {
  int32_t t = 0, n = 1;
  bool alone = false;
  Setup* shared = nullptr;  // thread 0's: the set-up that waits for its earlier tables
  int32_t dealt[kShareDeals] = {};
  void Barrier(int32_t step) {
    if (!alone) ThreadBarrier(step, -1);
  }
  int32_t Take(int32_t deal, int32_t count, int32_t chunk) {
    if (!alone) return TakeShare(deal, count, chunk);
    if (deal < 0 || deal >= kShareDeals || count <= 0) return count > 0 ? count : 0;
    const int32_t first = dealt[deal];
    dealt[deal] += std::max(chunk, 1);
    return first < count ? first : count;
  }
  // The next rows of deal `deal`'s `count`, in chunks that shrink towards the
  // deal's end (alone: all that is left); first == count when none is.
  int32_t TakeRows(int32_t deal, int32_t count, int32_t* end) {
    if (!alone) return TakeGuidedShare(deal, count, n, std::max(1, count / (64 * n)), end);
    if (deal < 0 || deal >= kShareDeals || count <= 0) return *end = std::max(count, 0);
    const int32_t first = std::min(dealt[deal], count);
    dealt[deal] = *end = count;
    return first;
  }
  void Label(int32_t step, const char* name) const {
    if (!alone && t == 0) ThreadTimingLabel(step, name);
  }
};

// The shares of a pass taken as the threads ask: `shares` items of deal `deal`.
template <typename Fn>
void ForShares(Team& team, int32_t deal, int32_t shares, Fn fn) {
  for (int32_t q = team.Take(deal, shares, 1); q < shares; q = team.Take(deal, shares, 1)) fn(q);
}

// One step of a recursive blur: on the render threads each thread asks deal
// `deal` for row groups (or column blocks) with one scratch block of its own;
// alone, the shares one by one in rising order.
void BlurStep(Team& team, const IirBlurParamsRecord& p, int32_t deal, bool rows) {
  if (!team.alone) {
    if (!gAbortWorkers.load()) BlurIIRPass(p, team.t, rows, deal);
    return;
  }
  ForShares(team, deal, p.threadCount, [&](int32_t q) { if (!gAbortWorkers.load()) BlurIIRLines(p, q, rows); });
}

// A recursive blur on every thread: rows, a barrier, columns, a barrier; the
// column blocks sized for four shares per thread (the deals are those of the
// two steps).
void BlurAll(Team& team, int32_t slot, int32_t radius10, int32_t* step) {
  const IirBlurParamsRecord p{slot, radius10, 0, 4 * team.n};
  const bool run = radius10 > 0 && GetArrayPointer(slot);
  team.Label(*step, "blur rows");
  if (run) BlurStep(team, p, 32 + *step, true);
  team.Barrier((*step)++);
  team.Label(*step, "blur columns");
  if (run) BlurStep(team, p, 32 + *step, false);
  team.Barrier((*step)++);
}

// Two recursive blurs side by side (the diffusion copy and the glow mask): each
// slot's lines as alone, by deals of their own, the two steps between the same
// barriers.
void BlurTwo(Team& team, int32_t slotA, int32_t radiusA, int32_t slotB, int32_t radiusB, int32_t* step) {
  const IirBlurParamsRecord a{slotA, radiusA, 0, 4 * team.n}, b{slotB, radiusB, 0, 4 * team.n};
  const bool runA = radiusA > 0 && GetArrayPointer(slotA), runB = radiusB > 0 && GetArrayPointer(slotB);
  for (bool rows : {true, false}) {
    team.Label(*step, rows ? "blur rows (two)" : "blur columns (two)");
    if (runA) BlurStep(team, a, 32 + *step, rows);
    if (runB) BlurStep(team, b, 48 + *step, rows);
    team.Barrier((*step)++);
  }
}

// The draws a pixel's grain takes (none from a size of 20 on).
int32_t DrawsPerPixel(const Setup& s) { return s.grain && s.grainSize < 20 ? (s.v[134] == 0 ? 1 : 4) : 0; }

// The pixel's grain draws a render keeps for the next (kept: where, or null;
// read: they are there already).
struct KeptDraws {
  uint16_t* kept;
  bool read;
};

// Row y of a 16-bit field of the render area's size (the grain field, the
// frame's mask) as the last stages read it per pixel: its samples straight
// from memory, or by the reader's Get where the row is not plain memory.
struct FieldRow {
  const tvw::ArrayReader& a;
  int32_t y;
  const uint16_t* p = nullptr;
  FieldRow(const tvw::ArrayReader& reader, int32_t row, int32_t width) : a(reader), y(row) {
    if (a.data && a.bytes == 2 && a.border == 0 && a.planes > 0 && row >= 0 && row < a.ys && width <= a.xs &&
        (int64_t(row) + 1) * a.xs * a.planes * 2 <= a.byteSize)
      p = static_cast<const uint16_t*>(a.data) + int64_t(row) * a.xs * a.planes;
  }
  // Sample c of pixel x (0 <= x < width) of the row.
  int32_t Get(int32_t x, int32_t c) const {
    if (!p || c < 0 || c >= a.planes) return a.Get(x, y, c);
    return p[int64_t(x) * a.planes + c];
  }
};

// A pixel's grain noise before its tone weighting, kept likewise (kept: where, or null).
struct KeptNoise {
  tv::Rgb* kept;
  bool read;
};

Rgb Grain(const Setup& s, const FieldRow& a12, Rgb c, int32_t x, uint32_t* state, bool mainPass,
          KeptDraws d, KeptNoise noise) {
  const int32_t* table14 = s.a14.empty() ? nullptr : s.a14.data();
  if (noise.read) return tv::GrainTone(s.sc, s.v, *noise.kept, table14, mainPass, c);
  tv::GrainInput in;
  const int32_t planes = s.texturePlanes;
  for (int32_t q = 0; q < planes && q < 4; ++q) in.texture[q] = a12.Get(x - s.x0, q);
  for (int32_t q = planes; q < 4; ++q) in.texture[q] = 16384;
  if (s.grainSize < 20) {
    const int32_t draws = DrawsPerPixel(s);
    if (d.read) {
      for (int32_t k = 0; k < draws; ++k) in.random[k] = d.kept[k];
    } else {
      for (int32_t k = 0; k < draws; ++k) in.random[k] = FieldGaussian(state, s.sc.M);
      if (d.kept)
        for (int32_t k = 0; k < draws; ++k) d.kept[k] = uint16_t(in.random[k]);
    }
  }
  const Rgb g = tv::GrainNoise(s.sc, s.v, s.grainSize, in);
  if (noise.kept) *noise.kept = g;
  return tv::GrainTone(s.sc, s.v, g, table14, mainPass, c);
}

Rgb FrameAndHost(const Setup& s, const FieldRow& a29, Rgb c, int32_t x, int32_t y) {
  if (s.frame) {
    if (s.shaped) {
      const int32_t p0 = a29.Get(x - s.x0, 0);
      const int32_t p1 = a29.a.planes > 1 ? a29.Get(x - s.x0, 1) : 32768;
      c = tv::FrameShaped(s.sc, s.v, p0, p1, c);
    } else {
      c = tv::FrameRect(s.sc, s.v, s.fg, x, y, c);
    }
  }
  if (s.hostMask) {
    const int32_t m = GetMaskPixel(x, y);
    const Rgb input = m < 255 ? tvw::Input(s, x, y) : Rgb{};
    if (m < 255)
      c = Rgb{((255 - m) * input.r + m * c.r) / 255, ((255 - m) * input.g + m * c.g) / 255,
              ((255 - m) * input.b + m * c.b) / 255};
  }
  return c;
}

Rgb Blends(const Setup& s, Rgb c, Rgb f, int32_t mw, int32_t bw, int32_t* fHsl = nullptr, bool fHslKnown = false) {
  c = tv::FinalBlends(s.sc, s.v, s.maskActive, mw, s.brushActive, bw, c, f);
  return tvw::FadeHsl(s, c, f, fHsl, fHslKnown);
}

// The grey of a thumbnail's picture (array 41, render coordinates) into array
// 11 with its border, rows t, t + n, ...: a thumbnail has no host image to read.
void ThumbnailGreyRows(const Setup& s, int32_t t, int32_t n) {
  const FieldView dst = ArrayFieldView(s.S(11));
  if (!dst.Usable() || s.x1 <= s.x0 || s.y1 <= s.y0) return;
  const int32_t b = dst.border;
  for (int32_t y = s.y0 - b + t; y < s.y1 + b; y += n) {
    const int32_t sy = std::clamp(y, s.y0, s.y1 - 1);
    for (int32_t x = s.x0 - b; x < s.x1 + b; ++x) {
      const tv::Rgb p = tvw::Input(s, std::clamp(x, s.x0, s.x1 - 1), sy);
      FieldSet(dst, x - s.x0, y - s.y0, 0, (299 * p.r + 587 * p.g + 114 * p.b) / 1000);
    }
  }
}

// The glow mask (array 13): the input's luminance within the glow's band, its
// rows in chunks of deal `deal` as the threads ask (a row is the same on any thread).
void GlowMaskRows(const Setup& s, Team& team, int32_t deal) {
  const int32_t* v = s.v;
  Plane a13;
  a13.Bind(s.S(13));
  const int32_t T = s.sixteen ? v[33] * 32768 / 255 : v[33], lm = v[32] * s.sc.D;
  const int32_t rows = s.y1 - s.y0;
  int32_t last = rows;
  for (int32_t first = team.TakeRows(deal, rows, &last); a13.data && first < rows && !gAbortWorkers.load();
       first = team.TakeRows(deal, rows, &last))
    for (int32_t y = s.y0 + first, end = s.y0 + last; y < end; ++y)
      for (int32_t x = s.x0; x < s.x1; ++x) {
        const int32_t l = tv::Y709(tvw::Input(s, x, y));
        a13.Set(x - s.x0, y - s.y0, 0, T - lm < l && l < T + lm ? s.sc.M : 0);
      }
}

// Row y of a main pass that is the first tone table alone (ToneTableAlone),
// straight from the source's memory to the result's. Rows and columns outside
// the split window are left as the pixel loop leaves them. False where the row
// is not plain memory on both sides: the pixel loop then does it.
bool ToneTableRow(const Setup& s, int32_t y) {
  if (y < s.yFrom || y >= s.yTo) return true;
  const int32_t xa = std::max(s.x0, s.xFrom), xb = std::min(s.x1, s.xTo);
  if (xa >= xb) return true;
  const int32_t bytes = s.sixteen ? 2 : 1;
  const int32_t ip = gContext.sourcePlanes, op = gContext.targetPlanes;
  // A read clamped inside the row (a source narrower than the area) is the pixel loop's to do.
  const uint8_t* in = InputRowSpan(xa, xb - 1, y, bytes, 3);
  uint8_t* out = OutputRowSpan(xa, xb - 1, y, bytes, 3);
  if (!in || !out) return false;
  const int64_t pixels = xb - xa;
  const uint8_t* inEnd = in + (pixels - 1) * ip * bytes + 3 * bytes;
  const uint8_t* outEnd = out + (pixels - 1) * op * bytes + 3 * bytes;
  const bool overlap = in < outEnd && out < inEnd;
  if (overlap && (in != out || ip != op)) return false;
  if (bytes == 2 && ((reinterpret_cast<uintptr_t>(in) | reinterpret_cast<uintptr_t>(out)) & 1)) return false;
  if (!s.sixteen) {
    if (ip == 3 && op == 3) tvw::ToneRow8(in, out, 3 * pixels, s.tone8.data());
    else tvw::ToneRowPlanes8(in, ip, out, op, pixels, s.tone8.data());
  } else {
    const auto* in16 = reinterpret_cast<const uint16_t*>(in);
    auto* out16 = reinterpret_cast<uint16_t*>(out);
    if (ip == 3 && op == 3) tvw::ToneRow16(in16, out16, 3 * pixels, s.tone16.data());
    else tvw::ToneRowPlanes16(in16, ip, out16, op, pixels, s.tone16.data());
  }
  return true;
}

// Row y of the input read in place where it is plain memory over the render
// area's width (no clamped place in it): tvw::Input's values, without its
// checks per sample. Elsewhere (thumbnails, the multiple view) tvw::Input.
struct InputRow {
  const uint8_t* row = nullptr;
  int32_t x0 = 0, y = 0, stride = 3;
  InputRow(const Setup& s, int32_t at) : x0(s.x0), y(at), stride(gContext.sourcePlanes) {
    if (s.thumbs || s.multi || s.x1 <= s.x0) return;
    row = InputRowSpan(s.x0, s.x1 - 1, y, s.sixteen ? 2 : 1, 3);
    if (s.sixteen && (reinterpret_cast<uintptr_t>(row) & 1)) row = nullptr;
    if (row && s.sixteen) stride *= 2;
  }
  Rgb Get(const Setup& s, int32_t x, int32_t at) const {
    if (!row || at != y) return tvw::Input(s, x, at);
    const uint8_t* p = row + ptrdiff_t(x - x0) * stride;
    if (!s.sixteen) return Rgb{p[0], p[1], p[2]};
    const uint16_t* q = reinterpret_cast<const uint16_t*>(p);
    return Rgb{q[0], q[1], q[2]};
  }
};

// What the last pass made of each pixel before its own last stages (grain,
// vignette, the blends, frame and the write): the colour, the colour it blends
// with (and its HSL) and the mask's weight. A preview re-render in which only
// the last stages' controls moved starts there. 36 bytes a pixel, previews of
// at most 2 M pixels (72 MB; 1000 x 700: 25 MB), and the parts below while
// they are in use; full-size renders and thumbnails keep nothing.
struct KeptPixel {
  int32_t c[3];
  uint16_t f[3];
  int32_t mw;
  int32_t fHsl[3];   // f in HSL, for the fades
};
RenderKeep<KeptPixel> sKeep;

// The vignette's weights and the grain's draws have keys of their own that
// hold all they depend on: the pixels they are kept for (the area and the
// split window) and the vignette's shape, place and the preview's size, or the
// draws' count a pixel, the seed and the scale. They stay held when the pixels
// are made anew, as a whole re-render after an earlier control moved makes them.
RenderKeepPart<uint8_t> sVignette(true);
struct Draws {
  uint16_t d[4];
};
RenderKeepPart<Draws> sDraws(true);
// The grain's noise from its draws and the field's samples: keyed by the
// draws' key, the values the noise reads and the field's making.
RenderKeepPart<Rgb> sNoise(true);
// Renders beside others (thumbnails) make fields of their own on their threads too.
std::atomic<int64_t> sGrainFieldMakings{0};
// The weights of the main pass's two gradients (Grad, ND-Grad) likewise: they
// hang on the gradient's controls and the pixels' places alone.
RenderKeepPart<uint8_t> sGradWeights(true), sNdWeights(true);

// What the main pass's own stages (false colour to the general stages) made of
// each pixel, before the blends and fades: a whole re-render after a blend,
// fade, paper, diffusion or glow control moved (each pass's blends change, so
// the last pass's keep cannot serve) starts the main pass at its blends. Its
// key is the last pass's without those controls; 12 bytes a pixel.
RenderKeep<Rgb> sMainKeep;

// The glow's blurred mask (array 13) at each pixel the last pass reads it: it
// reads the input and the glow's band and radius alone, so it is kept across
// whole re-renders keyed by them and the input's row hashes (sInputRows, put
// by the input check).
RenderKeepPart<uint16_t> sGlow(true);
std::vector<uint64_t> sInputRows;

void SettleParts(const Setup& s) {
  const std::vector<int64_t> pixels = {s.x0, s.x1, s.y0, s.y1, s.xFrom, s.xTo, s.yFrom, s.yTo};
  std::vector<int64_t> vignette = {s.v[95], s.v[236], s.v[93], s.v[94], s.v[96], s.W, s.H, s.cx[3], s.cy[3], s.wide};
  vignette.insert(vignette.end(), pixels.begin(), pixels.end());
  sVignette.Settle(sKeep, s.vignette, std::move(vignette));
  std::vector<int64_t> draws = {DrawsPerPixel(s), gGrainSeed, s.sc.M};
  draws.insert(draws.end(), pixels.begin(), pixels.end());
  std::vector<int64_t> noise = draws;
  sDraws.Settle(sKeep, DrawsPerPixel(s) > 0, std::move(draws));
  noise.insert(noise.end(), {s.v[70], s.v[134], s.grainSize, s.texturePlanes, s.sc.H, s.sc.textureDivisor,
                             sGrainFieldMakings.load(std::memory_order_relaxed)});
  sNoise.Settle(sKeep, s.grain, std::move(noise));
  // Which pixels the main pass makes: all but where it is the last pass.
  const int64_t mainLast = !s.paper && !s.diffusion;
  const int32_t* v = s.v;
  std::vector<int64_t> grad = {v[78], v[140], v[166], v[167], v[76], v[125], s.W, s.H, s.cx[0], s.cy[0], s.wide,
                               mainLast};
  grad.insert(grad.end(), pixels.begin(), pixels.end());
  sGradWeights.Settle(sKeep, s.main && s.cond.fx1 && v[77] != 0, std::move(grad));
  std::vector<int64_t> nd = {v[186], v[187], v[188], v[234], v[227], v[228], s.W, s.H, s.cx[1], s.cy[1], s.wide,
                             mainLast};
  nd.insert(nd.end(), pixels.begin(), pixels.end());
  sNdWeights.Settle(sKeep, s.main && s.cond.fx1 && s.cond.ndGrad, std::move(nd));
  uint64_t input = 1469598103934665603ull;
  for (uint64_t r : sInputRows) input = (input ^ r) * 1099511628211ull;
  std::vector<int64_t> glow = {int64_t(input), int64_t(sInputRows.size()), v[32], v[33], v[122], s.zoom, s.sc.M,
                               s.sc.D, s.sixteen};
  glow.insert(glow.end(), pixels.begin(), pixels.end());
  sGlow.Settle(sKeep, s.diffusion && v[121] > 0 && GetArrayPointer(s.S(13)), std::move(glow));
}
constexpr int64_t kKeepMaxPixels = int64_t(1) << 21;

// The controls that only the last stages read (grain, vignette, frame); the
// passes they turn on or off are in the key apart.
bool LateControl(int32_t i) {
  static const bool* late = [] {
    static bool table[kControlCount] = {};
    for (int32_t c : {70, 71, 72, 73, 74, 134, 304,                      // grain
                      28, 95, 236, 93, 94, 96, 119,                      // vignette
                      110, 29, 68, 66, 69, 65, 285, 264, 271, 272, 273,  // frame
                      279, 281, 282, 283, 284})
      if (c < kControlCount) table[c] = true;
    return table;
  }();
  return i >= 0 && i < kControlCount && late[i];
}

// The controls that only the stages after the main pass's own read: the final
// blends and fades, paper, diffusion and glow. (Which passes run is in the key apart.)
constexpr int32_t kAfterMainControls[] = {
    101, 203, 204, 205, 241,                          // blends and fades
    21,  23,  41,                                     // paper
    30,  31,  3,   243, 244, 75, 274, 275, 276, 277, 280,  // diffusion
    120, 121, 122, 235, 32,  33};                     // glow

// Thread 0, before the others start: whether this render may use the keep, and its key.
void DecideLastPassKeep(const Setup& s, const FilterContext& k) {
  const int64_t area = int64_t(s.x1 - s.x0) * (s.y1 - s.y0);
  // The mask and brush views write their own output; the brush's weights read
  // the strokes; the tone rows alone skip the pixel loop.
  const bool eligible = !s.thumbs && nv::IsPreviewRender(k) && area >= 1 && area <= kKeepMaxPixels &&
                        !s.showMask && !s.showBrush && !s.brushActive && !gPaintingActive &&
                        !(s.main && !s.paper && !s.diffusion && tvw::ToneTableAlone(s));
  const bool mainKeep = sMainKeep.Begin(eligible && s.main, s.y1 - s.y0);
  if (!sKeep.Begin(eligible, s.y1 - s.y0)) return;
  sInputRows.assign(size_t(s.y1 - s.y0), 0);
  std::vector<int64_t>& key = sKeep.Key();
  for (int32_t i = 0; i < kControlCount; ++i) key.push_back(LateControl(i) ? 0 : k.valueCache[i]);
  for (int64_t g : {k.renderLeft, k.renderRight, k.renderTop, k.renderBottom, k.passWidth, k.passHeight, k.zoom,
                    k.hostImageWidth, k.hostImageHeight, k.imageMode, k.dialogShown, k.haveMask})
    key.push_back(g);
  key.insert(key.end(), {s.main, s.paper, s.diffusion, gSplitOffsetX, gSplitOffsetY});
  for (int32_t i = 0; i < 6; ++i) key.push_back(gEffectCentreX[i]), key.push_back(gEffectCentreY[i]);
  for (int32_t i = 0; i < 7; ++i) key.push_back(gCurvePointCount[i]);
  // The curves and selective rows (the tables are made from them and the controls).
  for (int32_t slot : {s.S(19), s.S(21), s.S(70)}) {
    if (!GetArrayPointer(slot)) {
      key.push_back(-1);
      continue;
    }
    const int32_t xs = GetArrayDim(slot, 0), ys = GetArrayDim(slot, 1), ps = GetArrayDim(slot, 2);
    key.insert(key.end(), {xs, ys, ps, GetArrayDim(slot, 3)});
    for (int32_t p = 0; p < ps; ++p)
      for (int32_t y = 0; y < ys; ++y)
        for (int32_t x = 0; x < xs; ++x) key.push_back(GetArrayValue(slot, x, y, p));
  }
  if (mainKeep) {
    std::vector<int64_t>& main = sMainKeep.Key();
    main = key;
    for (int32_t c : kAfterMainControls)
      if (c < kControlCount) main[size_t(c)] = 0;
  }
}

// Row y of the input as the keep's key hashes it: its values straight from
// memory where the row is plain memory (the values the pixel reads give).
template <typename Sample>
uint64_t HashSamples(uint64_t h, const uint8_t* row, int32_t pixels, int32_t planes) {
  const Sample* p = reinterpret_cast<const Sample*>(row);
  for (int32_t i = 0; i < pixels; ++i, p += planes) h = KeepMix(KeepMix(KeepMix(h, p[0]), p[1]), p[2]);
  return h;
}

uint64_t InputRowHash(const Setup& s, int32_t y) {
  const uint64_t h = KeepRowSeed(y);
  const int32_t bytes = s.sixteen ? 2 : 1, planes = gContext.sourcePlanes;
  const uint8_t* in = s.thumbs ? nullptr : InputRowSpan(s.x0, s.x1 - 1, y, bytes, 3);
  if (in && !s.sixteen) return HashSamples<uint8_t>(h, in, s.x1 - s.x0, planes);
  if (in && !(reinterpret_cast<uintptr_t>(in) & 1)) return HashSamples<uint16_t>(h, in, s.x1 - s.x0, planes);
  uint64_t r = h;
  for (int32_t x = s.x0; x < s.x1; ++x) {
    const Rgb p = tvw::Input(s, x, y);
    r = KeepMix(KeepMix(KeepMix(r, p.r), p.g), p.b);
  }
  return r;
}

// The passes on the team's thread t (of n) with the set-up s.
void Passes(const Setup& s, Team& team) {
  const int32_t* v = s.v;
  const int32_t t = team.t, n = team.n;
  const int32_t rows = s.y1 - s.y0;
  int32_t passes[3], count = 0;
  if (s.main) passes[count++] = kMain;
  if (s.paper) passes[count++] = kPaper;
  if (s.diffusion) passes[count++] = kDiffusion;
  const int32_t total = std::max(rows * count, 1);
  const bool report = !s.thumbs && !gPaintingActive;
  if (t == 0 && !s.hostMask && !team.alone) gHostMaskingActive = 0;
  int32_t step = 1;
  const bool sourceX = s.split == 2 || s.split == 3 || s.split == 7 || s.split == 8;
  const bool sourceY = s.split == 4 || s.split == 5 || s.split == 9 || s.split == 10;
  const int32_t halfW = std::max((s.x1 - s.x0) / 2, 1), halfH = std::max((s.y1 - s.y0) / 2, 1);
  const bool writeUnprocessed = s.multi && s.split > 1 && s.split != 6;
  const int32_t bytes = s.sixteen ? 2 : 1, w = s.x1 - s.x0;
  bool mainRan = false, paperRan = false;

  // The input the earlier stages read, row by row, for the keep's key.
  if (!team.alone && sKeep.Checking()) {
    team.Label(step, "input check");
    const bool mainCheck = sMainKeep.Checking();
    for (int32_t y = s.y0 + t; y < s.y1; y += n) {
      const uint64_t h = InputRowHash(s, y);
      sKeep.SetRowHash(y - s.y0, h);
      sInputRows[size_t(y - s.y0)] = h;
      if (mainCheck) sMainKeep.SetRowHash(y - s.y0, h);
    }
    team.Barrier(step++);
    if (t == 0) {
      sKeep.Settle(int64_t(w) * rows), SettleParts(s);
      // A replay runs no main pass: what the main keep holds stays as it is.
      if (!sKeep.Replay()) sMainKeep.Settle(int64_t(w) * rows);
      if (!sKeep.Replay() && team.shared && !team.shared->earlyTables) tvw::EarlyTables(*team.shared);
    }
    team.Barrier(step++);
  }
  const bool replay = !team.alone && sKeep.Replay(), keepWrite = !team.alone && sKeep.Write();
  const bool readVignette = !team.alone && sVignette.Read(), writeVignette = !team.alone && sVignette.Write();
  const bool readDraws = !team.alone && sDraws.Read(), writeDraws = !team.alone && sDraws.Write();
  // Noise made anew where the draws are: they are written only where a pixel draws.
  const bool readNoise = !team.alone && sNoise.Read() && !writeDraws;
  const bool writeNoise = !team.alone && (sNoise.Write() || sNoise.Read()) && !readNoise;
  const bool readGrad = !team.alone && sGradWeights.Read(), writeGrad = !team.alone && sGradWeights.Write();
  const bool readNd = !team.alone && sNdWeights.Read(), writeNd = !team.alone && sNdWeights.Write();
  // (The gradients' weights are written by the stages they serve.)
  const bool readMain = !team.alone && sMainKeep.Replay() && !writeGrad && !writeNd;
  const bool readGlow = !team.alone && sGlow.Read(), writeGlow = !team.alone && sGlow.Write();
  const bool writeMain = !team.alone && sMainKeep.Write();
  const bool fades = v[205] != 0 || v[241] != 0;
  const bool remapColour = v[50] != 0 && (v[270] == 2 || v[270] == 3);
  const bool inputHsl = !s.sixteen && (remapColour || s.cond.selective || fades);
  // In 16 bits the input's HSL (in doubles) serves the false colour remap and the fades.
  const bool inputHsl16 = s.sixteen && remapColour && fades;
  // The diffusion copy's block is there already (an earlier render's copy):
  // thread 0 reshapes array 11 before the barrier that ends the pass before
  // it, whose readers hold its old shape, and the copy needs no barrier of its
  // own. Every thread decides the same, before any of them changes it.
  const bool copyInRoom = s.diffusion && v[30] >= 1 && ArrayRoom(s.S(11)) >= int64_t(w) * rows * 3 * bytes;

  for (int32_t pi = 0; pi < count; ++pi) {
    const int32_t pass = passes[pi];
    const bool last = pi == count - 1;
    // A replay starts at the last pass's own last stages.
    if (replay && !last) continue;
    if (replay) {
    } else if (pass == kPaper) {
      team.Barrier(step++);
      team.Label(step, "paper grey");
      // Without the main pass the paper blurs the input's grey.
      if (!mainRan) {
        if (!gAbortWorkers.load()) {
          if (s.thumbs) ThumbnailGreyRows(s, t, n);
          else GreyCopyRows(11, -1, t, n);
        }
        team.Barrier(step++);
      }
      BlurAll(team, s.S(11), (((v[23] + 10) * 2 + s.zoom) / (2 * s.zoom)) * 10, &step);
    } else if (pass == kDiffusion) {
      if (copyInRoom && t == 0) AllocArrayInRoom(s.S(11), w, rows, 3, bytes);
      team.Barrier(step++);
      // A kept glow mask is neither made nor blurred.
      const bool glow = v[121] > 0 && !readGlow;
      const int32_t radius13 = ((2 * v[122] + s.zoom) / (2 * s.zoom)) * 10;
      if (v[30] >= 1) {
        if (!copyInRoom) {
          team.Label(step, "diffusion copy: memory (thread 0)");
          // The copy writes every value: the paper's grey is not carried over,
          // and the block of an earlier render's copy is taken again.
          if (t == 0) AllocArrayInRoom(s.S(11), w, rows, 3, bytes);
          team.Barrier(step++);
        }
        team.Label(step, glow ? "diffusion copy and glow mask" : "diffusion copy");
        Plane a10, a11;
        a10.Bind(s.S(10)), a11.Bind(s.S(11));
        const bool fromWork = mainRan && a10.data;
        int32_t last = rows;
        for (int32_t first = team.TakeRows(32 + step, rows, &last); a11.data && first < rows && !gAbortWorkers.load();
             first = team.TakeRows(32 + step, rows, &last))
        for (int32_t y = s.y0 + first, end = s.y0 + last; y < end; ++y)
          for (int32_t x = s.x0; x < s.x1; ++x) {
            a11.Set3(x - s.x0, y - s.y0, fromWork ? a10.Get3(x - s.x0, y - s.y0) : tvw::Input(s, x, y));
          }
        // The glow mask reads the input alone: made beside the copy, and both
        // blurred between the same barriers.
        if (glow) GlowMaskRows(s, team, 48 + step);
        team.Barrier(step++);
        const int32_t radius11 = ((2 * v[31] + s.zoom) / (2 * s.zoom)) * 10;
        if (glow) BlurTwo(team, s.S(11), radius11, s.S(13), radius13, &step);
        else BlurAll(team, s.S(11), radius11, &step);
      } else if (v[121] > 0) {
        team.Label(step, "glow mask");
        if (glow) GlowMaskRows(s, team, 48 + step);
        team.Barrier(step++);
        BlurAll(team, s.S(13), glow ? radius13 : 0, &step);
      }
    }
    if (gAbortWorkers.load()) return;

    Plane a10, a11;
    a10.Bind(s.S(10));
    a11.Bind(s.S(11));
    const bool store = !last && a10.data;
    const bool storeGrey = pass == kMain && s.paper && a11.data && a11.planes == 1;
    const bool readWork = (pass == kPaper && mainRan) || (pass == kDiffusion && (mainRan || paperRan));
    const tvw::ArrayReader r11(s.S(11)), r12(s.S(12)), r13(s.S(13)), r29(s.S(29));
    // Rows in chunks as the threads ask: a row's result does not depend on the
    // thread (its grain draws are seeded by the row).
    // Thread 0, which reports the progress and sees the user's abort, always
    // starts with the first chunk: every pass has its progress calls.
    // (The pass ends at the next pass's first barrier, or with the routine.)
    if (!last) team.Label(step, pass == kMain ? "main pass" : "paper pass");
    const bool toneRows = pass == kMain && tvw::ToneTableAlone(s);
    // Thread 0's first chunk is rows 0 .. lead - 1; the rest are dealt in
    // chunks that shrink towards the pass's end, so that the threads reach its
    // barrier together.
    const int32_t lead = std::min(rows, std::max(1, rows / (64 * n)));
    int32_t chunkEnd = lead;
    auto take = [&] {
      const int32_t first = lead + team.TakeRows(step, rows - lead, &chunkEnd);
      chunkEnd += lead;
      return first;
    };
    for (int32_t first = t == 0 ? 0 : take(); first < rows; first = take())
    for (int32_t y = s.y0 + first, end = s.y0 + chunkEnd; y < end; ++y) {
      if (t == 0 && report && UpdateProgress(pi * rows + (y - s.y0), total)) gAbortWorkers.store(1);
      if (gAbortWorkers.load(std::memory_order_relaxed)) return;
      if (toneRows && ToneTableRow(s, y)) continue;
      const InputRow inRow(s, y);
      const FieldRow row12(r12, y - s.y0, w), row29(r29, y - s.y0, w);
      uint32_t state = NoiseRowState(gGrainSeed, y, 0);
      for (int32_t x = s.x0; x < s.x1; ++x) {
        int32_t sx = x, sy = y;
        if (s.multi) {
          if (sourceX) sx = std::clamp(s.multiX + (x - s.x0) % halfW, s.x0, s.x1 - 1);
          if (sourceY) sy = std::clamp(s.multiY + (y - s.y0) % halfH, s.y0, s.y1 - 1);
        }
        const bool inside = x >= s.xFrom && x < s.xTo && y >= s.yFrom && y < s.yTo;
        // Passes before the last fill the whole work image: the blurs between
        // the passes read all of it.
        if (!inside && last) {
          if (writeUnprocessed) {
            Rgb in = tvw::Input(s, sx, sy);
            if (s.split > 6) in.r = in.g = in.b = tv::Y709(in);
            tvw::Output(s, x, y, in);
          }
          continue;
        }
        const size_t at = size_t(int64_t(y - s.y0) * w + (x - s.x0));
        KeptPixel* kept = last && (replay || keepWrite) ? &sKeep.pixels[at] : nullptr;
        int32_t vt = 255;
        if (s.vignette && last) {
          if (readVignette) {
            vt = sVignette.values[at];
          } else {
            vt = tvw::VignetteWeight(s, x, y);
            if (writeVignette) sVignette.values[at] = uint8_t(vt);
          }
        }
        Rgb c, f;
        int32_t mw, bw = 255;
        int32_t inHsl[3];
        bool inHslKnown = false;
        if (replay) {
          c = Rgb{kept->c[0], kept->c[1], kept->c[2]}, f = Rgb{kept->f[0], kept->f[1], kept->f[2]}, mw = kept->mw;
        } else {
        // The later passes read the input only where they blend with it.
        const bool fromWork = readWork && a10.data;
        const Rgb I = !fromWork || (pass == kPaper && s.maskActive) ? inRow.Get(s, sx, sy) : Rgb{};
        const Rgb P = fromWork ? a10.Get3(x - s.x0, y - s.y0) : I;
        const bool weights = pass != kDiffusion || s.maskActive || s.vignette;
        mw = weights && (s.maskActive || s.showMask) ? tvw::MaskWeight(s, P, x, y) : 255;
        bw = s.brushActive || s.showBrush ? tvw::BrushWeight(s, P, x, y) : 255;
        c = P, f = P;
        if (pass == kMain) {
          if (s.showMask || s.showBrush) {
            const int32_t g = (s.showMask ? (s.showBrush ? mw * bw / 255 : mw) : bw) * s.sc.D;
            tvw::Output(s, x, y, Rgb{g, g, g});
            continue;
          }
          if (readMain) {
            c = sMainKeep.pixels[at];
          } else {
            // In 8 bits the input's HSL serves false colour (c is the input
            // there), the selective stage and the fades of f.
            if (inputHsl || inputHsl16) {
              inHsl[0] = I.r, inHsl[1] = I.g, inHsl[2] = I.b;
              if (inputHsl16) tvw::ToHslFloat(&inHsl[0], &inHsl[1], &inHsl[2]);
              else tvw::ToHslInt(s, &inHsl[0], &inHsl[1], &inHsl[2]);
              inHslKnown = true;
            }
            if (v[50] != 0) c = tvw::FalseColour(s, c, inHslKnown ? inHsl : nullptr);
            // (The selective stage's HSL is on the 8-bit scale in either depth.)
            if (s.cond.selective) c = tvw::Selective(s, c, I, inHslKnown && !s.sixteen ? inHsl : nullptr);
            if (s.cond.fx1) {
              if (v[54] > 0) c = tv::SummerColour(c, v[54], v[55]);
              if (v[132] != 0 || v[34] != 0) c = tv::ColourWarmth(s.sc, s.warmth, c);
              if (v[24] || v[42] || v[286] || v[56]) c = tv::Polarizer(s.sc, c, v[24], v[42], v[286], v[56]);
              // A gradient's weight at the pixel, from the keep where it holds it.
              auto weight = [&](RenderKeepPart<uint8_t>& part, bool read, bool write, const tv::Gradient& g) {
                if (read) return int32_t(part.values[at]);
                const int32_t t = tv::GradientWeight(g, x, y);
                if (write) part.values[at] = uint8_t(t);
                return t;
              };
              if (v[77] != 0)
                c = tv::GradStageAt(s.sc, v, weight(sGradWeights, readGrad, writeGrad, s.grad),
                                    s.a26.empty() ? nullptr : s.a26.data(), c, I);
              if (s.cond.ndGrad)
                c = tv::NdGradStageAt(s.sc, v, weight(sNdWeights, readNd, writeNd, s.nd),
                                      s.a20.empty() ? nullptr : s.a20.data(), c, I);
              c = tv::ClampRgb(c, s.sc.M);
            }
            if (s.general) c = tvw::General(s, c);
            if (writeMain) sMainKeep.pixels[at] = c;
          }
          f = I;
        } else if (pass == kPaper) {
          c = tvw::Paper(s, r11, P, x, y);
          f = s.maskActive ? I : P;
        } else {
          if (v[30] > 0) c = tvw::Diffusion(s, r11, P, x, y);
          if (v[121] > 0) {
            int32_t g;
            if (readGlow) {
              g = sGlow.values[at];
            } else {
              g = r13.Get(x - s.x0, y - s.y0, 0);
              if (writeGlow) sGlow.values[at] = uint16_t(g);
            }
            c = tv::GlowBlend(s.sc, v, g, c);
          }
        }
        if (kept) {
          kept->c[0] = c.r, kept->c[1] = c.g, kept->c[2] = c.b, kept->mw = mw;
          kept->f[0] = uint16_t(f.r), kept->f[1] = uint16_t(f.g), kept->f[2] = uint16_t(f.b);
        }
        }
        if (last) {
          if (s.grain)
            c = Grain(s, row12, c, x, &state, pass == kMain,
                      KeptDraws{readDraws || writeDraws ? sDraws.values[at].d : nullptr, readDraws},
                      KeptNoise{readNoise || writeNoise ? &sNoise.values[at] : nullptr, readNoise});
          if (s.vignette) c = tv::VignetteColour(s.sc, v, vt, c);
        }
        // The fades' HSL of f: kept by the render that kept f.
        int32_t* fHsl = kept && fades ? kept->fHsl : nullptr;
        bool fHslKnown = replay;
        if (inHslKnown && fades) {
          if (fHsl) std::copy(inHsl, inHsl + 3, fHsl);
          else fHsl = inHsl;
          fHslKnown = true;
        }
        c = tv::ClampRgb(Blends(s, tv::ClampRgb(c, s.sc.M), f, mw, bw, fHsl, fHslKnown), s.sc.M);
        if (!last) {
          if (store) {
            a10.Set3(x - s.x0, y - s.y0, c);
            if (storeGrey) a11.Set(x - s.x0, y - s.y0, 0, tv::Y601(c));
          }
          continue;
        }
        c = FrameAndHost(s, row29, c, x, y);
        tvw::Output(s, x, y, c);
      }
    }
    if (pass == kMain) mainRan = true;
    if (pass == kPaper) paperRan = true;
  }
}

}  // namespace

int32_t TintvaneEffectWorker(int32_t t) {
  FilterContext& k = gContext;
  const int32_t* v = k.valueCache;
  if (v[339] == 0 || (gPreviewDragActive && v[333] == 0)) return 1;
  // One set-up for all threads: its tables (32769 entries a row in 16 bits)
  // copied once, not once a thread.
  static Setup shared;
  if (t == 0) {
    // A replay from the last pass's keep reads none of the earlier stages'
    // tables (32769 entries a row in 16 bits): they are copied once the keep
    // is settled. The tone rows alone decide the keep's use from them.
    Setup next = tvw::MakeSetup(k, 0, false);
    tvw::KeepTableMemory(next, shared);
    shared = std::move(next);
    if (!shared.paper && !shared.diffusion) tvw::EarlyTables(shared);
    tvw::PrepareEntries(shared);
    shared.hostMask = gHostMaskingActive != 0 && (shared.thumbs || (k.haveMask && k.dialogShown));
    DecideLastPassKeep(shared, k);
    if (!sKeep.Checking() && !shared.earlyTables) tvw::EarlyTables(shared);
  }
  ThreadBarrier(0, -1);
  // A stop lets the others through the barrier while thread 0 may still be
  // making the set-up: they leave without reading it.
  if (t != 0 && gAbortWorkers.load()) return 1;
  Team team;
  team.t = t, team.n = std::max(gThreadCount, 1);
  if (t == 0) team.shared = &shared;
  Passes(shared, team);
  return 1;
}

void tvw::RunWorkerAlone(const FilterContext& k, int32_t base) {
  const int32_t* v = k.valueCache;
  if (v[339] == 0 || (gPreviewDragActive && v[333] == 0)) return;
  Setup s = tvw::MakeSetup(k, base);
  tvw::PrepareEntries(s);
  s.hostMask = gHostMaskingActive != 0 && (s.thumbs || (k.haveMask && k.dialogShown));
  Team team;
  team.alone = true;
  Passes(s, team);
}

void tvw::FinishLastPassKeep(bool ranToEnd) {
  sVignette.Finish(ranToEnd);
  sDraws.Finish(ranToEnd);
  sNoise.Finish(ranToEnd);
  sGradWeights.Finish(ranToEnd);
  sNdWeights.Finish(ranToEnd);
  sGlow.Finish(ranToEnd);
  sKeep.Finish(ranToEnd);
  sMainKeep.Finish(ranToEnd);
}

void tvw::GrainFieldChanged() { sGrainFieldMakings.fetch_add(1, std::memory_order_relaxed); }

void tvw::ForgetLastPassKeep() {
  sVignette.Forget();
  sDraws.Forget();
  sNoise.Forget();
  sGradWeights.Forget();
  sNdWeights.Forget();
  sGlow.Forget();
  sKeep.Forget();
  sMainKeep.Forget();
}
