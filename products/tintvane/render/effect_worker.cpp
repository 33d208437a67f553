// TintvaneEffectWorker: the three passes (main, paper, diffusion) over the
// render area on every render thread, rows interleaved by thread index, the
// passes and their blurs separated by the framework's barriers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/ArrayWorkers.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/PixelAccess.h"
#include "framework/Progress.h"
#include "framework/Threads.h"
#include "products/tintvane/render/GreyCopy.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/tintvane/render/TvStages.h"
#include "products/tintvane/render/TvWorker.h"

using tv::Rgb;

namespace {

int32_t V(int32_t n) { return gContext.valueCache[n]; }

// Every render thread copies the tables: one read of the slot's layout, then
// plain loads (the 16-bit tables have 32769 entries a row).
template <typename T>
void CopyRow(const tvw::ArrayReader& a, int32_t row, std::vector<int32_t>& t) {
  // Rows count from -border, so with a border of 2 and ys of 10 the valid rows are -2 to 7, and
  // adding the border gives stored rows 0 to 9. A row outside that range reads the nearest stored
  // one.
  const int32_t y = std::clamp(row, -a.border, a.ys - a.border - 1);
  const T* p = static_cast<const T*>(a.data) + (int64_t(a.border) + y) * a.xs * a.planes;
  const int32_t last = a.xs - 1;
  const int32_t n = int32_t(t.size());
  // Only plane 0 is read. Entries past the end of the row repeat its last element, so t is always
  // filled completely even when the slot is narrower than the table.
  for (int32_t i = 0; i < n; ++i) t[i] = p[int64_t(std::min(i + a.border, last)) * a.planes];
}

// Row `row` of a table slot into t (emptied where the slot has no memory); t
// keeps its block between renders.
void TableInto(int32_t slot, int32_t row, int32_t entries, std::vector<int32_t>& t) {
  // An empty t is how callers learn that the slot has no memory; EarlyTables tests for it with
  // empty().
  t.clear();
  if (!GetArrayPointer(slot)) return;
  // Since t was just cleared, the resize zeroes every entry. A slot whose reader has no data or a
  // zero dimension therefore yields zeros, not values of an earlier table.
  t.resize(entries);
  const tvw::ArrayReader a(slot);
  if (a.data && a.planes > 0 && a.xs > 0 && a.ys > 0) {
    if (a.bytes == 1) CopyRow<uint8_t>(a, row, t);
    else if (a.bytes == 2) CopyRow<uint16_t>(a, row, t);
    else if (a.bytes == 4) CopyRow<int32_t>(a, row, t);
    else std::fill(t.begin(), t.end(), 0);
  }
}

std::vector<int32_t> TableOf(int32_t slot, int32_t row, int32_t entries) {
  std::vector<int32_t> t;
  TableInto(slot, row, entries, t);
  return t;
}

// Colour rows of the false colour stage (0..255 scale).
Rgb HslRow(int32_t h, int32_t s, int32_t l) {
  // Callers may pass values beyond the scale: a saturation of 50 * 4 + 128 = 328 arrives here and
  // becomes 255.
  h = tv::Clamp(h, 0, 255), s = tv::Clamp(s, 0, 255), l = tv::Clamp(l, 0, 255);
  return Rgb{HslToRgbComponentUncached(h, s, l, 0), HslToRgbComponentUncached(h, s, l, 1),
             HslToRgbComponentUncached(h, s, l, 2)};
}

// Returns 0 where value equals tone, rising with the distance to 255 at 2 * limit and beyond. With
// tone 100, limit 32 and value 116, a is 16, q is 255 - 16 * 255 / 64 = 192 and the result is 63.
// Above a limit of 128 the slope flattens instead: limit 200 gives 0 at distance 0 and 111 at
// distance 255.
int32_t PlateauWeight(int32_t value, int32_t tone, int32_t limit) {
  const int32_t l2 = 2 * limit;
  // A limit of 0 makes this interval empty, so the function returns here and the division by l2
  // below never sees zero.
  if (!(tone - l2 < value && value < tone + l2)) return 255;
  const int32_t a = std::abs(tone - value);
  const int32_t q = limit > 128 ? ((255 - a) * (511 - l2) + (limit - 128) * 510) / 255 : 255 - a * 255 / l2;
  return q >= 0 ? 255 - std::min(255, q) : 255;
}

}  // namespace

namespace tvw {

// The tables of the stages before the last ones (tone, selective, Grad,
// ND-Grad, diffusion): a re-render from the last pass's keep reads none.
void EarlyTables(Setup& s) {
  const int32_t* v = s.v;
  // One entry for each level from 0 to M, so s.sc has to be set before this runs, as do s.cond,
  // s.general and s.v.
  const int32_t n = s.sc.M + 1;
  // Into the set-up's rows in place: a 16-bit row (32769 entries) in a fresh
  // block is fresh pages, while the other threads wait.
  auto table = [&](bool read, int32_t slot, int32_t row, std::vector<int32_t>& t) {
    // A table that is not needed is emptied as well, so no row of an earlier render stays behind
    // in a reused set-up.
    if (read) TableInto(slot, row, n, t);
    else t.clear();
  };
  table(v[77] && v[263], s.S(26), 0, s.a26);
  table(s.cond.ndGrad, s.S(20), 0, s.a20);
  table(v[30] > 0 && (v[243] || v[244]), s.S(23), 0, s.a23);
  // Only the rows the stages read.
  for (int32_t r = 0; r < 7; ++r) table(s.general && s.cond.toneStage[r], s.S(73), r, s.a73[r]);
  const int32_t a21 = s.S(21);
  const bool entries = s.cond.selective && GetArrayPointer(a21);
  for (int32_t r = 0; r < 9; ++r) {
    // The selective stage reads row r where entry r has brightness or contrast.
    const bool read = entries && (GetArrayValue(a21, r, 0, 0) != 0 || GetArrayValue(a21, r, 1, 0) != 0);
    table(read, s.S(9), r, s.a9[r]);
  }
  // True only when tone row 0 is the one active tone stage, v[38] is zero and the row really was
  // loaded. The loop after it withdraws the flag as soon as one of rows 1 to 6 is active.
  s.firstToneOnly = s.general && s.cond.toneStage[0] && v[38] == 0 && !s.a73[0].empty();
  for (int32_t r = 1; r < 7; ++r) s.firstToneOnly = s.firstToneOnly && !s.cond.toneStage[r];
  if (s.firstToneOnly) {
    const std::vector<int32_t>& t = s.a73[0];
    const int32_t last = int32_t(t.size()) - 1;
    // The row is expanded to every value a pixel of this depth can hold, with the clamp to 0..M
    // already applied. Inputs above the last entry take that entry's result, so the row loops can
    // index with a raw pixel value and need no bounds check.
    if (s.sixteen) {
      s.tone16.resize(65536);
      for (int32_t i = 0; i < 65536; ++i) s.tone16[i] = uint16_t(tv::Clamp(t[std::min(i, last)], 0, s.sc.M));
    } else {
      s.tone8.resize(256);
      for (int32_t i = 0; i < 256; ++i) s.tone8[i] = uint8_t(tv::Clamp(t[std::min(i, last)], 0, s.sc.M));
    }
  }
  s.earlyTables = true;
}

// Hands over the allocated blocks but not their contents. Call it before the tables of `to` are
// filled: whatever `to` held ends up in `from`, and `to` is left with empty vectors that have
// capacity.
void KeepTableMemory(Setup& to, Setup& from) {
  auto take = [](std::vector<int32_t>& a, std::vector<int32_t>& b) { a.swap(b), a.clear(); };
  take(to.a26, from.a26), take(to.a20, from.a20), take(to.a23, from.a23);
  for (int32_t r = 0; r < 7; ++r) take(to.a73[r], from.a73[r]);
  for (int32_t r = 0; r < 9; ++r) take(to.a9[r], from.a9[r]);
  to.tone8.swap(from.tone8), to.tone16.swap(from.tone16);
  to.tone8.clear(), to.tone16.clear();
}

Setup MakeSetup(const FilterContext& k, int32_t base, bool earlyTables) {
  Setup s;
  s.base = base;
  s.sixteen = k.imageMode > 9;
  s.sc = tv::MakeScale(s.sixteen);
  s.v = k.valueCache;
  s.thumbs = gThumbnailMode != 0;
  if (s.thumbs) s.thumb = ArrayReader(s.S(41));
  s.dialog = k.dialogShown != 0;
  s.x0 = k.renderLeft, s.x1 = k.renderRight, s.y0 = k.renderTop, s.y1 = k.renderBottom;
  s.W = std::max(k.passWidth, 1), s.H = std::max(k.passHeight, 1);
  // Never below 1, because centres, split offsets and the frame geometry depend on it and several
  // lines divide by it.
  s.zoom = s.dialog && k.zoom > 1 ? k.zoom : 1;
  const int32_t fullW = k.hostImageWidth > 0 ? k.hostImageWidth : s.W;
  const int32_t fullH = k.hostImageHeight > 0 ? k.hostImageHeight : s.H;
  s.wide = fullW >= fullH;
  for (int32_t i = 0; i < 6; ++i) {
    // Centres are offsets from the middle in zoomed pixels. With zoom 2, an offset of 100 and W of
    // 800 the centre lies at 50 + 400 = 450.
    s.cx[i] = gEffectCentreX[i] / s.zoom + s.W / 2;
    s.cy[i] = gEffectCentreY[i] / s.zoom + s.H / 2;
  }
  const int32_t* v = s.v;
  bool identity[7];
  const int32_t a70 = s.S(70), a21 = s.S(21);
  // A group counts as identity when its four entries read 0, 0, 159 and 159, or when the slot has
  // no memory at all.
  for (int32_t g = 0; g < 7; ++g)
    identity[g] = !GetArrayPointer(a70) || (GetArrayValue(a70, 0, 0, g) == 0 && GetArrayValue(a70, 0, 1, g) == 0 &&
                                            GetArrayValue(a70, 1, 0, g) == 159 && GetArrayValue(a70, 1, 1, g) == 159);
  // Zeroed first, so a slot without memory reaches DeriveConditions as nine rows of zeros.
  int32_t t21[45] = {};
  if (GetArrayPointer(a21))
    for (int32_t r = 0; r < 9; ++r)
      for (int32_t c = 0; c < 5; ++c) t21[r * 5 + c] = GetArrayValue(a21, r, c, 0);
  s.cond = tv::DeriveConditions(v, t21, identity);
  s.general = s.cond.anyTone;
  s.showMask = v[16] != 0, s.showBrush = v[17] != 0;
  s.grain = v[70] != 0, s.vignette = v[28] != 0;
  s.frame = v[110] != 0 && (v[66] != 0 || v[69] != 0 || v[65] != 0);
  s.paper = s.cond.paperPass && !s.showBrush;
  s.diffusion = s.cond.diffusionPass && !s.showBrush;
  const bool later = s.paper || s.diffusion;
  // The order of these tests decides. v[101] at -100 without a frame switches the main pass off
  // before any stage is asked, and grain, vignette or frame alone ask for it only when no later
  // pass runs.
  if (v[101] == -100 && !s.frame) s.main = false;
  else if (s.cond.fx1 || s.cond.selective) s.main = true;
  else if (s.general) s.main = true;
  else if ((s.grain || s.vignette || s.frame) && !later) s.main = true;
  else s.main = s.showMask || s.showBrush;
  // Mask.
  const int32_t mode = v[1];
  s.maskMode = mode;
  bool tonal = false;
  // A criterion counts when its limit is nonzero, except where the limit is 255 and its inverting
  // flag (v[4], v[5] or v[6]) is set. For the last group that exception needs all of v[85], v[86]
  // and v[87] to be at least 255.
  if (mode == 2) {
    tonal = (v[18] != 0 && (!v[4] || v[18] < 255)) || (v[7] != 0 && (!v[5] || v[7] < 255)) ||
            (v[9] != 0 && (!v[6] || v[9] < 255)) ||
            ((v[85] || v[86] || v[87]) && (!v[6] || v[85] < 255 || v[86] < 255 || v[87] < 255));
  }
  s.maskActive = mode == 3 || mode == 4 || tonal;
  if (mode == 3 || mode == 4)
    s.maskGradient = tv::MakeGradient(v[11], v[12], v[14], v[13], mode == 4, false, v[2] != 0, s.W, s.H, s.cx[5],
                                      s.cy[5], s.wide);
  const Rgb c15 = tv::ColourOf(v[15]);
  s.c15 = c15;
  s.l15 = RgbToHslComponentUncached(c15.r, c15.g, c15.b, 2);
  s.a15 = TableOf(s.S(15), 0, 256);
  // Brush.
  s.brushIntensity = v[37] ? -v[99] : v[99];
  s.brushActive = s.brushIntensity != 0 && GetArrayPointer(90);
  // Sets the colour distance at which a stroke starts to fade and the length of the fade. With
  // v[346] = 50 and v[377] = 0, K is 127, t0 is 62 and t1 is 65, so BrushWeight's q is 0 up to
  // distance 62 and 255 from 127. Both fields are read only under this same test of v[346].
  if (v[346] != 0) {
    const int32_t K = 6375 / v[346];
    s.t0 = (v[377] + 100) * K / 200 - 1;
    s.t1 = std::max(K - s.t0, 1);
  }
  // Gradients.
  if (v[77] != 0)
    s.grad = tv::MakeGradient(v[78], v[140], v[166], v[167], v[76] >= 5, v[76] == 1, v[125] != 0, s.W, s.H, s.cx[0],
                              s.cy[0], s.wide);
  if (s.cond.ndGrad)
    s.nd = tv::MakeGradient(v[186], v[187], v[188], v[234], v[227] == 2, v[227] == 1, v[228] != 0, s.W, s.H, s.cx[1],
                            s.cy[1], s.wide);
  if (v[75] != 0)
    s.diffGrad = tv::MakeGradient(v[274], v[275], v[277], v[276], v[75] == 3, v[75] == 2, v[280] != 0, s.W, s.H,
                                  s.cx[2], s.cy[2], s.wide);
  s.warmth = tv::MakeWarmth(s.sc, v[132], v[34]);
  s.a14 = TableOf(s.S(14), 0, 256);
  if (earlyTables) EarlyTables(s);
  // General colour constants.
  s.chi = tv::ColourOf(v[128]);
  {
    // s.clo keeps the hue and saturation of s.chi at half its lightness.
    const int32_t h = RgbToHslComponentUncached(s.chi.r, s.chi.g, s.chi.b, 0);
    const int32_t sat = RgbToHslComponentUncached(s.chi.r, s.chi.g, s.chi.b, 1);
    const int32_t l = RgbToHslComponentUncached(s.chi.r, s.chi.g, s.chi.b, 2) / 2;
    s.clo = HslRow(h, sat, l);
  }
  // False colour rows.
  if (v[50] != 0) {
    // Hues run on a circle of 255 steps, with the three rows based at 0, 85 and 170. v[51] = 20
    // gives -20, which wraps to 235; v[53] = -100 gives 270, which wraps to 15.
    int32_t hR = -v[51];
    if (hR < 0) hR += 255;
    int32_t hG = 85 - v[52];
    if (hG < 0) hG += 255;
    int32_t hB = 170 - v[53];
    if (hB > 255) hB -= 255;
    s.classic[0] = HslRow(hR, 255, 128), s.classic[1] = HslRow(hG, 255, 128), s.classic[2] = HslRow(hB, 255, 128);
    // The enhanced rows keep the classic rows' hue bases, each moved by 64 like red's.
    auto wrap = [](int32_t h) { return ((h % 255) + 255) % 255; };
    // The remainder of a negative number is negative in C++, hence the second one in wrap: 64 -
    // 100 = -36 becomes 219.
    s.enhanced[0] = HslRow(wrap(64 - v[51]), v[291] * 4 + 128, 128);
    s.enhanced[1] = HslRow(wrap(64 + 85 - v[52]), v[292] * 4 + 128, 128);
    s.enhanced[2] = HslRow(wrap(64 + 170 - v[53]), v[293] * 4 + 128, 128);
  }
  // Vignette.
  if (s.vignette) s.vig = tv::MakeVignette(v, s.W, s.H, s.cx[3], s.cy[3], s.wide);
  // Frame rectangle with the ordering rules of the bands.
  s.fg = tv::MakeFrameGeometry(v, s.W, s.H, fullW, fullH, s.zoom);
  tv::FrameGeometry& g = s.fg;
  if (s.thumbs) g.outer += 1 + s.x0, g.left1 += 1 + s.x0, g.left2 += 1 + s.x0;
  // These three blocks push the band edges apart so that outer < left1 < left2, and the right and
  // bottom edges fall in the same way. They must run from the outside in, since each uses the
  // edges just corrected: outer 5 and left1 3 give left1 6, and then a left2 of 4 becomes 7.
  if (v[66] > 0) {
    g.outer = std::max(g.outer, 1);
    if (g.right0 == 0) g.right0 = s.W - 2;
    if (g.bottom0 == 0) g.bottom0 = s.H - 2;
  }
  if (v[69] > 0) {
    if (!(g.outer < g.left1)) g.left1 = g.outer + 1;
    if (!(g.right0 > g.right1)) g.right1 = g.right0 - 1;
    if (g.bottom0 <= g.bottom1) g.bottom1 = g.bottom0 - 1;
  }
  if (v[65] > 0) {
    if (!(g.left1 < g.left2)) g.left2 = g.left1 + 1;
    if (!(g.right1 > g.right2)) g.right2 = g.right1 - 1;
    if (g.bottom1 <= g.bottom2) g.bottom2 = g.bottom1 - 1;
  }
  s.shaped = s.cond.frameShape && GetArrayPointer(s.S(29));
  // Split window.
  s.split = s.dialog ? v[39] : 0;
  s.multi = s.dialog && v[136] == 1;
  // The split offsets are in zoomed pixels too. The multi view takes none here and derives its own
  // point in multiX and multiY.
  const int32_t sx = s.multi ? 0 : gSplitOffsetX / s.zoom, sy = s.multi ? 0 : gSplitOffsetY / s.zoom;
  s.xFrom = s.x0, s.xTo = s.x1, s.yFrom = s.y0, s.yTo = s.y1;
  const int32_t cx = s.x0 + (s.x1 - s.x0) / 2 + sx, cy = s.y0 + (s.y1 - s.y0) / 2 + sy;
  // Each split moves one edge of the render area to the shifted middle. With x0 0, x1 800, offset
  // 100 and zoom 2, cx is 450, and split 2 or 7 starts at 450 while 3 or 8 ends there.
  switch (s.split) {
    case 2: case 7: s.xFrom = cx; break;
    case 3: case 8: s.xTo = cx; break;
    case 4: case 9: s.yFrom = cy; break;
    case 5: case 10: s.yTo = cy; break;
    default: break;
  }
  // Widened to 64 bits so that the subtraction cannot overflow before the division.
  s.multiX = int32_t((int64_t(gSplitOffsetX) - s.x0) / (2 * s.zoom)) + s.x0;
  s.multiY = int32_t((int64_t(gSplitOffsetY) - s.y0) / (2 * s.zoom)) + s.y0;
  // Grain.
  s.grainSize = tv::GrainSize(v[71], v[304] != 0, fullW, fullH);
  s.texturePlanes = GetArrayPointer(s.S(12)) ? GetArrayDim(s.S(12), 2) : 0;
  s.hostMask = gHostMaskingActive != 0;
  s.hsl8 = GetDepthMode() != 16;
  PrepareDivisors(s);
  return s;
}

Rgb Input(const Setup& s, int32_t x, int32_t y) {
  if (s.thumbs) return Rgb{s.thumb.Get(x, y, 0), s.thumb.Get(x, y, 1), s.thumb.Get(x, y, 2)};
  if (s.sixteen) return Rgb{GetInputPixel16(x, y, 0), GetInputPixel16(x, y, 1), GetInputPixel16(x, y, 2)};
  // The packed pixel holds red in the lowest byte, then green, then blue; Output packs in the same
  // order.
  const uint32_t p = GetInputPixelPacked(x, y);
  return Rgb{int32_t(p & 255), int32_t((p >> 8) & 255), int32_t((p >> 16) & 255)};
}

void Output(const Setup& s, int32_t x, int32_t y, Rgb c) {
  // The clamp has to come before the packing, where a negative or oversized channel would spill
  // into its neighbours' bits.
  c = tv::ClampRgb(c, s.sc.M);
  if (s.thumbs) {
    s.thumb.Set(x, y, 0, c.r), s.thumb.Set(x, y, 1, c.g), s.thumb.Set(x, y, 2, c.b);
  } else if (s.sixteen) {
    SetOutputPixel16(x, y, 0, c.r), SetOutputPixel16(x, y, 1, c.g), SetOutputPixel16(x, y, 2, c.b);
  } else {
    SetOutputPixelPacked(x, y, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
  }
}

// Returns 255 for a pixel without masking. Modes 3 and 4 take the gradient alone; otherwise up to
// three criteria are evaluated, and the smallest wins, so a pixel must pass all of them.
int32_t MaskWeight(const Setup& s, Rgb p, int32_t x, int32_t y) {
  const int32_t* v = s.v;
  const int32_t D = s.sc.D;
  if (s.maskMode == 3 || s.maskMode == 4) return tv::GradientWeight(s.maskGradient, x, y);
  if (!s.maskActive) return 255;
  int32_t vc = 255, vs = 255, vb = 255;
  if (v[18] != 0) {
    // The three variables are converted in place, from RGB to HSL and back. Between the two steps
    // the pixel's lightness is replaced by that of c15, so the distance compares hue and
    // saturation but hardly brightness.
    int32_t h = p.r / D, sat = p.g / D, l = p.b / D;
    RgbToHslInt(&h, &sat, &l);
    l = s.l15;
    HslToRgbInt(&h, &sat, &l);
    const int32_t dist = std::max({std::abs(h - s.c15.r), std::abs(sat - s.c15.g), std::abs(l - s.c15.b)});
    // The weight is 0 at the chosen colour and 255 from distance v[18] on. With v[18] = 40 and a
    // distance of 10, it is 255 - 30 * 255 / 40 = 64.
    vc = 255 - tv::Clamp((v[18] - dist) * 255 / v[18], 0, 255);
    if (v[4]) vc = 255 - vc;
  }
  if (v[7] != 0) {
    const int32_t sat = std::max({std::abs(p.g - p.b), std::abs(p.r - p.b), std::abs(p.r - p.g)}) / D;
    vs = PlateauWeight(sat, v[10], v[7]);
    if (v[5]) vs = 255 - vs;
  }
  if (v[159] == 0 && v[9] != 0) {
    vb = PlateauWeight(tv::Y709(p) / D, v[8], v[9]);
    if (v[6]) vb = 255 - vb;
  } else if (v[159] == 1 && (v[85] || v[86] || v[87])) {
    vb = Look(s.a15, tv::Y601(p) / D);
    if (v[6]) vb = 255 - vb;
  }
  return std::min({vc, vs, vb});
}

int32_t BrushWeight(const Setup& s, Rgb p, int32_t x, int32_t y) {
  if (!GetArrayPointer(90)) return 255;
  const int32_t* v = s.v;
  // Slots 90 and 91 are indexed in zoomed coordinates, while x and y are those of the pass.
  const int32_t fx = x * s.zoom, fy = y * s.zoom;
  int32_t b = GetArrayValue(90, fx, fy, 0);
  const int32_t mode = gLastStrokeMode;
  if (GetArrayPointer(91) && (mode == 1 || mode == 2)) {
    int32_t sv = GetArrayValue(91, fx, fy, 0);
    if (v[346] != 0) {
      if (mode == 2) sv = 255 - sv;
      const Rgb k = tv::ColourOf(v[376]);
      const int32_t D = s.sc.D;
      const int32_t dist = std::max({std::abs(k.r - p.r / D), std::abs(k.g - p.g / D), std::abs(k.b - p.b / D)});
      const int32_t q = tv::Clamp((dist - s.t0) * 255 / s.t1, 0, 255);
      // A pixel whose colour is far from the key (q = 255) gets s2 = 0, so sv becomes 255 in mode
      // 1 and 0 in mode 2. Either value leaves b unchanged in the merge below. At q = 0 the stroke
      // keeps its own value.
      const int32_t s2 = (255 - q) * (255 - sv) / 255;
      sv = mode == 2 ? s2 : 255 - s2;
    }
    // Mode 1 multiplies and can only lower b; mode 2 multiplies the complements and can only raise
    // it. For sv 128 and b 200 that gives 100 and 228.
    const int32_t merged = mode == 1 ? sv * b / 255 : 255 - (255 - sv) * (255 - b) / 255;
    b = v[347] >= 100 ? merged : (merged * v[347] + b * (100 - v[347])) / 100;
  }
  const int32_t bi = s.brushIntensity;
  // A negative intensity inverts: at -50, b = 200 becomes (-10000 + 25500) / 100 = 155 and b = 0
  // becomes 255. At 100 or more b stays as it is.
  if (bi == -100) b = 255 - b;
  else if (bi < 0) b = (b * bi + 25500) / 100;
  else if (bi < 100) b = tv::Interpolate(b, 0, 255, (100 - bi) * 255 / 100, 255);
  return b;
}

int32_t VignetteWeight(const Setup& s, int32_t x, int32_t y) { return tv::VignetteWeight(s.vig, x, y); }

// True when every output value is a plain table lookup of the input value at the same place. This
// holds only while every stage that changes a pixel is ruled out here, so a new stage needs its
// own condition.
bool ToneTableAlone(const Setup& s) {
  const int32_t* v = s.v;
  const bool onlyPass = s.main && !s.paper && !s.diffusion;
  const bool tableAlone = s.firstToneOnly && !s.showMask && !s.showBrush && v[50] == 0 && !s.cond.selective &&
                          !s.cond.fx1;
  // The final blends and fades with nothing to blend, no stage placed by the pass, the whole source.
  const bool plain = !s.maskActive && !s.brushActive && v[101] == 0 && v[203] == 0 && v[204] == 0 && v[205] == 0 &&
                     v[241] == 0 && !s.grain && !s.vignette && !s.frame && !s.hostMask && !s.multi && !s.thumbs;
  // A full-size table is what lets the ToneRow functions index without a range check.
  // KeepTableMemory leaves both tables at size 0, which fails this test.
  const bool table = s.sixteen ? s.tone16.size() == 65536 : s.tone8.size() == 256;
  return onlyPass && tableAlone && plain && table;
}

// Eight values a step with one load and one store each way, the rest one by one.
void ToneRow8(const uint8_t* in, uint8_t* out, int64_t count, const uint8_t* table) {
  int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t a;
    // memcpy allows rows at any alignment. Each value returns to the bit position it came from, so
    // byte order does not matter, and as all eight are read before the store, in and out may be
    // the same row.
    std::memcpy(&a, in + i, 8);
    uint64_t b = 0;
    // The table value is widened before the shift, which reaches 56 bits and would not fit an int.
    for (int32_t k = 0; k < 8; ++k) b |= uint64_t(table[(a >> (8 * k)) & 255]) << (8 * k);
    std::memcpy(out + i, &b, 8);
  }
  for (; i < count; ++i) out[i] = table[in[i]];
}

void ToneRow16(const uint16_t* in, uint16_t* out, int64_t count, const uint16_t* table) {
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint16_t a = in[i], b = in[i + 1], c = in[i + 2], d = in[i + 3];
    out[i] = table[a], out[i + 1] = table[b], out[i + 2] = table[c], out[i + 3] = table[d];
  }
  for (; i < count; ++i) out[i] = table[in[i]];
}

void ToneRowPlanes8(const uint8_t* in, int32_t inPlanes, uint8_t* out, int32_t outPlanes, int64_t pixels,
                    const uint8_t* table) {
  // Only the first three planes are mapped; further planes of the output keep their contents. Both
  // plane counts must be at least 3.
  for (int64_t p = 0; p < pixels; ++p, in += inPlanes, out += outPlanes) {
    const uint8_t r = in[0], g = in[1], b = in[2];
    out[0] = table[r], out[1] = table[g], out[2] = table[b];
  }
}

void ToneRowPlanes16(const uint16_t* in, int32_t inPlanes, uint16_t* out, int32_t outPlanes, int64_t pixels,
                     const uint16_t* table) {
  for (int64_t p = 0; p < pixels; ++p, in += inPlanes, out += outPlanes) {
    const uint16_t r = in[0], g = in[1], b = in[2];
    out[0] = table[r], out[1] = table[g], out[2] = table[b];
  }
}

// Caches divisors for values that are fixed during a render. They are not updated by themselves:
// after a change to the scale, the colour rows or the entries this must run again. The lower bound
// of 1 covers a black row, whose sum is 0.
void PrepareDivisors(Setup& s) {
  s.byD = tv::Divisor(uint32_t(std::max(s.sc.D, 1)));
  auto sum = [](const Rgb& row) { return tv::Divisor(uint32_t(std::max(row.r + row.g + row.b, 1))); };
  for (int32_t i = 0; i < 3; ++i) s.classicSum[i] = sum(s.classic[i]), s.enhancedSum[i] = sum(s.enhanced[i]);
  for (SelectiveEntry& e : s.entries) {
    // (A span the stage does not divide by gets 1.)
    e.rise = tv::Divisor(uint32_t(e.hue[1] > e.hue[0] ? int64_t(e.hue[1]) - e.hue[0] : 1));
    e.fall = tv::Divisor(uint32_t(e.hue[3] > e.hue[2] ? int64_t(e.hue[3]) - e.hue[2] : 1));
    e.weight = tv::Divisor(uint32_t(std::max(101 - e.tolerance, 1)));
  }
}

// Loads the nine selective entries, with amounts of 0 and a tolerance of 50 where slot a21 has no
// memory.
void PrepareEntries(Setup& s) {
  const int32_t a21 = s.S(21), a19 = s.S(19);
  for (int32_t i = 0; i < 9; ++i) {
    SelectiveEntry& e = s.entries[i];
    e.any = false;
    for (int32_t c = 0; c < 4; ++c) {
      e.amount[c] = GetArrayPointer(a21) ? GetArrayValue(a21, i, c, 0) : 0;
      e.any = e.any || e.amount[c] != 0;
    }
    // v[40] shifts every tolerance, and the clamp keeps 101 - tolerance between 11 and 101: 50 +
    // 60 is held at 90.
    e.tolerance = tv::Clamp((GetArrayPointer(a21) ? GetArrayValue(a21, i, 4, 0) : 50) + s.v[40], 0, 90);
    for (int32_t c = 0; c < 7; ++c) e.hue[c] = GetArrayPointer(a19) ? GetArrayValue(a19, i, c, 0) : 0;
  }
  // MakeSetup computed the divisors before these hues and tolerances were loaded, so they are
  // computed again.
  PrepareDivisors(s);
}

}  // namespace tvw
