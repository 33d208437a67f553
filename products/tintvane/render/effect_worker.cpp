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
  const int32_t y = std::clamp(row, -a.border, a.ys - a.border - 1);
  const T* p = static_cast<const T*>(a.data) + (int64_t(a.border) + y) * a.xs * a.planes;
  const int32_t last = a.xs - 1;
  const int32_t n = int32_t(t.size());
  for (int32_t i = 0; i < n; ++i) t[i] = p[int64_t(std::min(i + a.border, last)) * a.planes];
}

std::vector<int32_t> TableOf(int32_t slot, int32_t row, int32_t entries) {
  std::vector<int32_t> t;
  if (!GetArrayPointer(slot)) return t;
  t.resize(entries);
  const tvw::ArrayReader a(slot);
  if (a.data && a.planes > 0 && a.xs > 0 && a.ys > 0) {
    if (a.bytes == 1) CopyRow<uint8_t>(a, row, t);
    else if (a.bytes == 2) CopyRow<uint16_t>(a, row, t);
    else if (a.bytes == 4) CopyRow<int32_t>(a, row, t);
    else std::fill(t.begin(), t.end(), 0);
  }
  return t;
}

int32_t Look(const std::vector<int32_t>& t, int32_t v) {
  if (t.empty()) return v;
  return t[tv::Clamp(v, 0, int32_t(t.size()) - 1)];
}

// HSL on the working scale: integers in 8-bit mode, the double form in 16-bit mode.
void ToHsl(bool sixteen, int32_t* a, int32_t* b, int32_t* c) {
  if (sixteen) RgbToHslFloat(a, b, c);
  else RgbToHslInt(a, b, c);
}
void FromHsl(bool sixteen, int32_t* a, int32_t* b, int32_t* c) {
  if (sixteen) HslToRgbFloat(a, b, c);
  else HslToRgbInt(a, b, c);
}

// Colour rows of the false colour stage (0..255 scale).
Rgb HslRow(int32_t h, int32_t s, int32_t l) {
  h = tv::Clamp(h, 0, 255), s = tv::Clamp(s, 0, 255), l = tv::Clamp(l, 0, 255);
  return Rgb{HslToRgbComponentUncached(h, s, l, 0), HslToRgbComponentUncached(h, s, l, 1),
             HslToRgbComponentUncached(h, s, l, 2)};
}

int32_t PlateauWeight(int32_t value, int32_t tone, int32_t limit) {
  const int32_t l2 = 2 * limit;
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
  const int32_t n = s.sc.M + 1;
  s.a26 = v[77] && v[263] ? TableOf(s.S(26), 0, n) : std::vector<int32_t>();
  s.a20 = s.cond.ndGrad ? TableOf(s.S(20), 0, n) : std::vector<int32_t>();
  s.a23 = v[30] > 0 && (v[243] || v[244]) ? TableOf(s.S(23), 0, n) : std::vector<int32_t>();
  if (s.general)
    for (int32_t r = 0; r < 7; ++r) s.a73[r] = TableOf(s.S(73), r, n);
  if (s.cond.selective)
    for (int32_t r = 0; r < 9; ++r) s.a9[r] = TableOf(s.S(9), r, n);
  s.firstToneOnly = s.general && s.cond.toneStage[0] && v[38] == 0 && !s.a73[0].empty();
  for (int32_t r = 1; r < 7; ++r) s.firstToneOnly = s.firstToneOnly && !s.cond.toneStage[r];
  if (s.firstToneOnly) {
    const std::vector<int32_t>& t = s.a73[0];
    const int32_t last = int32_t(t.size()) - 1;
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
  s.zoom = s.dialog && k.zoom > 1 ? k.zoom : 1;
  const int32_t fullW = k.hostImageWidth > 0 ? k.hostImageWidth : s.W;
  const int32_t fullH = k.hostImageHeight > 0 ? k.hostImageHeight : s.H;
  s.wide = fullW >= fullH;
  for (int32_t i = 0; i < 6; ++i) {
    s.cx[i] = gEffectCentreX[i] / s.zoom + s.W / 2;
    s.cy[i] = gEffectCentreY[i] / s.zoom + s.H / 2;
  }
  const int32_t* v = s.v;
  bool identity[7];
  const int32_t a70 = s.S(70), a21 = s.S(21);
  for (int32_t g = 0; g < 7; ++g)
    identity[g] = !GetArrayPointer(a70) || (GetArrayValue(a70, 0, 0, g) == 0 && GetArrayValue(a70, 0, 1, g) == 0 &&
                                            GetArrayValue(a70, 1, 0, g) == 159 && GetArrayValue(a70, 1, 1, g) == 159);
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
  if (v[101] == -100 && !s.frame) s.main = false;
  else if (s.cond.fx1 || s.cond.selective) s.main = true;
  else if (s.general) s.main = true;
  else if ((s.grain || s.vignette || s.frame) && !later) s.main = true;
  else s.main = s.showMask || s.showBrush;
  // Mask.
  const int32_t mode = v[1];
  s.maskMode = mode;
  bool tonal = false;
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
    const int32_t h = RgbToHslComponentUncached(s.chi.r, s.chi.g, s.chi.b, 0);
    const int32_t sat = RgbToHslComponentUncached(s.chi.r, s.chi.g, s.chi.b, 1);
    const int32_t l = RgbToHslComponentUncached(s.chi.r, s.chi.g, s.chi.b, 2) / 2;
    s.clo = HslRow(h, sat, l);
  }
  // False colour rows.
  if (v[50] != 0) {
    int32_t hR = -v[51];
    if (hR < 0) hR += 255;
    int32_t hG = 85 - v[52];
    if (hG < 0) hG += 255;
    int32_t hB = 170 - v[53];
    if (hB > 255) hB -= 255;
    s.classic[0] = HslRow(hR, 255, 128), s.classic[1] = HslRow(hG, 255, 128), s.classic[2] = HslRow(hB, 255, 128);
    // The enhanced rows keep the classic rows' hue bases, each moved by 64 like red's.
    auto wrap = [](int32_t h) { return ((h % 255) + 255) % 255; };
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
  const int32_t sx = s.multi ? 0 : gSplitOffsetX / s.zoom, sy = s.multi ? 0 : gSplitOffsetY / s.zoom;
  s.xFrom = s.x0, s.xTo = s.x1, s.yFrom = s.y0, s.yTo = s.y1;
  const int32_t cx = s.x0 + (s.x1 - s.x0) / 2 + sx, cy = s.y0 + (s.y1 - s.y0) / 2 + sy;
  switch (s.split) {
    case 2: case 7: s.xFrom = cx; break;
    case 3: case 8: s.xTo = cx; break;
    case 4: case 9: s.yFrom = cy; break;
    case 5: case 10: s.yTo = cy; break;
    default: break;
  }
  s.multiX = int32_t((int64_t(gSplitOffsetX) - s.x0) / (2 * s.zoom)) + s.x0;
  s.multiY = int32_t((int64_t(gSplitOffsetY) - s.y0) / (2 * s.zoom)) + s.y0;
  // Grain.
  s.grainSize = tv::GrainSize(v[71], v[304] != 0, fullW, fullH);
  s.texturePlanes = GetArrayPointer(s.S(12)) ? GetArrayDim(s.S(12), 2) : 0;
  s.hostMask = gHostMaskingActive != 0;
  return s;
}

Rgb Input(const Setup& s, int32_t x, int32_t y) {
  if (s.thumbs) return Rgb{s.thumb.Get(x, y, 0), s.thumb.Get(x, y, 1), s.thumb.Get(x, y, 2)};
  if (s.sixteen) return Rgb{GetInputPixel16(x, y, 0), GetInputPixel16(x, y, 1), GetInputPixel16(x, y, 2)};
  const uint32_t p = GetInputPixelPacked(x, y);
  return Rgb{int32_t(p & 255), int32_t((p >> 8) & 255), int32_t((p >> 16) & 255)};
}

void Output(const Setup& s, int32_t x, int32_t y, Rgb c) {
  c = tv::ClampRgb(c, s.sc.M);
  if (s.thumbs) {
    s.thumb.Set(x, y, 0, c.r), s.thumb.Set(x, y, 1, c.g), s.thumb.Set(x, y, 2, c.b);
  } else if (s.sixteen) {
    SetOutputPixel16(x, y, 0, c.r), SetOutputPixel16(x, y, 1, c.g), SetOutputPixel16(x, y, 2, c.b);
  } else {
    SetOutputPixelPacked(x, y, uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16);
  }
}

int32_t MaskWeight(const Setup& s, Rgb p, int32_t x, int32_t y) {
  const int32_t* v = s.v;
  const int32_t D = s.sc.D;
  if (s.maskMode == 3 || s.maskMode == 4) return tv::GradientWeight(s.maskGradient, x, y);
  if (!s.maskActive) return 255;
  int32_t vc = 255, vs = 255, vb = 255;
  if (v[18] != 0) {
    int32_t h = p.r / D, sat = p.g / D, l = p.b / D;
    RgbToHslInt(&h, &sat, &l);
    l = s.l15;
    HslToRgbInt(&h, &sat, &l);
    const int32_t dist = std::max({std::abs(h - s.c15.r), std::abs(sat - s.c15.g), std::abs(l - s.c15.b)});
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
      const int32_t s2 = (255 - q) * (255 - sv) / 255;
      sv = mode == 2 ? s2 : 255 - s2;
    }
    const int32_t merged = mode == 1 ? sv * b / 255 : 255 - (255 - sv) * (255 - b) / 255;
    b = v[347] >= 100 ? merged : (merged * v[347] + b * (100 - v[347])) / 100;
  }
  const int32_t bi = s.brushIntensity;
  if (bi == -100) b = 255 - b;
  else if (bi < 0) b = (b * bi + 25500) / 100;
  else if (bi < 100) b = tv::Interpolate(b, 0, 255, (100 - bi) * 255 / 100, 255);
  return b;
}

int32_t VignetteWeight(const Setup& s, int32_t x, int32_t y) { return tv::VignetteWeight(s.vig, x, y); }

Rgb FalseColour(const Setup& s, Rgb c) {
  const int32_t* v = s.v;
  const int32_t k = v[50];
  const Rgb cs = c;
  auto mixRow = [](const Rgb& row, const Rgb& p) {
    const int32_t sum = std::max(row.r + row.g + row.b, 1);
    return (p.r * row.r + p.g * row.g + p.b * row.b) / sum;
  };
  if (v[270] == 0) {
    const Rgb m{mixRow(s.classic[0], c), mixRow(s.classic[1], c), mixRow(s.classic[2], c)};
    return Rgb{2 * (k * m.r + (50 - k) * c.r) / 100, 2 * (k * m.g + (50 - k) * c.g) / 100,
               2 * (k * m.b + (50 - k) * c.b) / 100};
  }
  if (v[270] == 2 || v[270] == 3) {
    const tv::RemapTables t = tv::FalseColourRemap(v[270]);
    int32_t h = c.r, sat = c.g, l = c.b;
    if (!s.sixteen) {
      RgbToHslInt(&h, &sat, &l);
      const int32_t i = tv::Clamp(h, 0, 255);
      int32_t dl = t.lightness[i] * (l > 128 ? 255 - l : l) / 128;
      if (sat < 128) dl = dl * sat / 128;
      l = tv::Clamp(l + dl, 0, 255);
      sat = tv::Clamp(sat + t.saturation[i] * (sat > 128 ? 255 - sat : sat) / 128, 0, 255);
      h = tv::Clamp(h + t.hue[i], 0, 255);
      HslToRgbInt(&h, &sat, &l);
    } else {
      const int32_t M = s.sc.M, half = s.sc.H, D = s.sc.D;
      RgbToHslFloat(&h, &sat, &l);
      const int32_t i = tv::Clamp(h / D, 0, 255);
      int64_t dl = (l > half ? int64_t(M - l) * t.lightness[i] : int64_t(t.lightness[i]) * l) * D / half;
      if (sat < half) dl = sat * dl / half;
      l = tv::Clamp(int32_t(l + dl), 0, M);
      sat = tv::Clamp(int32_t(sat + (sat > half ? int64_t(M - sat) * t.saturation[i] : int64_t(t.saturation[i]) * sat) *
                                        D / half),
                      0, M);
      h = tv::Clamp(h + t.hue[i] * D, 0, M);
      HslToRgbFloat(&h, &sat, &l);
    }
    c = Rgb{h, sat, l};
  }
  const int32_t y = tv::Y601(c);
  c = Rgb{c.r + mixRow(s.enhanced[0], c) - y, c.g + mixRow(s.enhanced[1], c) - y, c.b + mixRow(s.enhanced[2], c) - y};
  return Rgb{2 * (k * c.r + (50 - k) * cs.r) / 100, 2 * (k * c.g + (50 - k) * cs.g) / 100,
             2 * (k * c.b + (50 - k) * cs.b) / 100};
}

Rgb Selective(const Setup& s, Rgb c, Rgb in, int32_t* inHsl) {
  const int32_t D = s.sc.D;
  const Rgb cb = c;
  const int32_t r8 = in.r / D, g8 = in.g / D, b8 = in.b / D;
  int32_t hue = r8, hs = g8, hl = b8;
  RgbToHslInt(&hue, &hs, &hl);
  if (inHsl) inHsl[0] = hue, inHsl[1] = hs, inHsl[2] = hl;
  for (int32_t i = 0; i < 9; ++i) {
    const tvw::SelectiveEntry& e = s.entries[i];
    if (!e.any) continue;
    int32_t w;
    if (i == 8) {
      const int32_t sum = std::abs(g8 - b8) + std::abs(r8 - b8) + std::abs(r8 - g8);
      const int32_t g1 = sum < 256 ? 255 - sum : 0, g4 = 4 * sum < 256 ? 255 - 4 * sum : 0;
      w = (g4 * e.tolerance + (100 - e.tolerance) * g1) / 100;
    } else {
      const int32_t h0 = e.hue[0], h1 = e.hue[1], h2 = e.hue[2], h3 = e.hue[3];
      int32_t h;
      if (hue >= h0 && hue <= h1) h = h1 > h0 ? (hue - h0) * 255 / (h1 - h0) : 255;
      else if (h1 < h2 && h1 < hue && hue < h2) h = 255;
      else if (h1 > h2 && (hue > h1 || hue < h2)) h = 255;
      else if (h1 <= h2 && hue < h2) continue;
      else if (hue > h3) continue;
      else h = h3 > h2 ? (h2 - hue) * 255 / (h3 - h2) + 255 : 0;
      if (h < 1) continue;
      w = ((e.hue[4] * r8 + e.hue[5] * g8 + e.hue[6] * b8) / (101 - e.tolerance)) * h / 255;
    }
    if (w < 1) continue;
    if (e.amount[0] != 0 || e.amount[1] != 0) {
      const std::vector<int32_t>& t = s.a9[i];
      c = Rgb{(w * Look(t, c.r) + (255 - w) * c.r) / 255, (w * Look(t, c.g) + (255 - w) * c.g) / 255,
              (w * Look(t, c.b) + (255 - w) * c.b) / 255};
    }
    if (e.amount[2] != 0 || (e.amount[3] != 0 && i < 8)) {
      int32_t a = c.r, b = c.g, l = c.b;
      ToHsl(s.sixteen, &a, &b, &l);
      a += w * e.amount[2] * D / 255;
      if (i < 8) b += (s.sixteen ? 256 : 2) * w * e.amount[3] / 255;
      FromHsl(s.sixteen, &a, &b, &l);
      c = Rgb{a, b, l};
    }
    if (i == 8 && e.amount[3] != 0) {
      const int32_t k = 2 * w * e.amount[3] / 255 + 100;
      const int32_t m = ((std::min({c.r, c.g, c.b}) + std::max({c.r, c.g, c.b})) / 2) * (100 - k);
      c = Rgb{(k * c.r + m) / 100, (k * c.g + m) / 100, (k * c.b + m) / 100};
    }
  }
  const int32_t k97 = s.v[97];
  if (k97 == -100) c = cb;
  else if (k97 != 0)
    c = Rgb{((k97 + 100) * c.r - k97 * cb.r) / 100, ((k97 + 100) * c.g - k97 * cb.g) / 100,
            ((k97 + 100) * c.b - k97 * cb.b) / 100};
  return tv::ClampRgb(c, s.sc.M);
}

Rgb GeneralStages(const Setup& s, Rgb c) {
  const int32_t M = s.sc.M, D = s.sc.D;
  const bool* on = s.cond.toneStage;
  const int32_t* v = s.v;
  auto L = [&](int32_t value, int32_t row) { return Look(s.a73[row], value); };
  if (on[0]) {
    if (v[38]) {
      const int32_t t = L(tv::Y601(c), 0);
      c = tv::ClampRgb(tv::FromYuv(t, tv::ChromaU(c), tv::ChromaV(c)), M);
    } else {
      c = Rgb{L(c.r, 0), L(c.g, 0), L(c.b, 0)};
    }
  }
  if (on[1]) {
    auto one = [&](int32_t ch, int32_t hi, int32_t lo) {
      const int32_t d = L(ch, 1) - ch;
      return tv::Clamp(ch + (d < 0 ? 127 - lo : hi - 128) * d / 128, 0, M);
    };
    c = Rgb{one(c.r, s.chi.r, s.clo.r), one(c.g, s.chi.g, s.clo.g), one(c.b, s.chi.b, s.clo.b)};
  }
  if (on[2]) {
    const Rgb up = tv::ColourOf(v[123]), down = tv::ColourOf(v[131]);
    auto one = [&](int32_t ch, int32_t u, int32_t dn) {
      const int32_t w = L(ch, 2);
      return tv::Clamp(w >= ch ? ch + (u - 128) * (w - ch) / 128 : ch + (127 - dn) * (w - ch) / 128, 0, M);
    };
    c = Rgb{one(c.r, up.r, down.r), one(c.g, up.g, down.g), one(c.b, up.b, down.b)};
  }
  if (on[3]) c.r = L(c.r, 3);
  if (on[4]) c.g = L(c.g, 4);
  if (on[5]) c.b = L(c.b, 5);
  if (on[6]) {
    const int32_t ref = v[168];
    const int32_t T = tv::Y601(c);
    if (ref != 0) {
      int32_t rf;
      switch (ref) {
        case 1: rf = (std::min({c.r, c.g, c.b}) + std::max({c.r, c.g, c.b})) / 2; break;
        case 3: rf = c.r; break;
        case 4: rf = (c.r + c.g) / 2; break;
        case 5: rf = c.g; break;
        case 6: rf = (c.g + c.b) / 2; break;
        case 7: rf = c.b; break;
        case 8: rf = (c.b + c.r) / 2; break;
        default: rf = -1; break;  // the separator row and values past the list select nothing
      }
      if (rf >= 0) {
        const int32_t k = (v[269] ? L(T, 6) - T : L(rf, 6) - rf) / D + 100;
        c = tv::ClampRgb(Rgb{(k * c.r + (100 - k) * rf) / 100, (k * c.g + (100 - k) * rf) / 100,
                             (k * c.b + (100 - k) * rf) / 100},
                         M);
      }
    } else {
      int32_t h = c.r, sat = c.g, l = c.b;
      ToHsl(s.sixteen, &h, &sat, &l);
      sat = v[269] ? tv::Clamp(sat + L(T, 6) - T, 0, M) : L(sat, 6);
      FromHsl(s.sixteen, &h, &sat, &l);
      c = Rgb{h, sat, l};
    }
  }
  return c;
}

bool ToneTableAlone(const Setup& s) {
  const int32_t* v = s.v;
  const bool onlyPass = s.main && !s.paper && !s.diffusion;
  const bool tableAlone = s.firstToneOnly && !s.showMask && !s.showBrush && v[50] == 0 && !s.cond.selective &&
                          !s.cond.fx1;
  // The final blends and fades with nothing to blend, no stage placed by the pass, the whole source.
  const bool plain = !s.maskActive && !s.brushActive && v[101] == 0 && v[203] == 0 && v[204] == 0 && v[205] == 0 &&
                     v[241] == 0 && !s.grain && !s.vignette && !s.frame && !s.hostMask && !s.multi && !s.thumbs;
  const bool table = s.sixteen ? s.tone16.size() == 65536 : s.tone8.size() == 256;
  return onlyPass && tableAlone && plain && table;
}

// Eight values a step with one load and one store each way, the rest one by one.
void ToneRow8(const uint8_t* in, uint8_t* out, int64_t count, const uint8_t* table) {
  int64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t a;
    std::memcpy(&a, in + i, 8);
    uint64_t b = 0;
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

Rgb FadeHsl(const Setup& s, Rgb c, Rgb f, int32_t* fHsl, bool fHslKnown) {
  const int32_t ks = s.v[205], kl = s.v[241];
  if (ks == 0 && kl == 0) return c;
  int32_t fs, fl, ch = c.r, cs = c.g, cl = c.b;
  if (fHslKnown) {
    fs = fHsl[1], fl = fHsl[2];
  } else {
    // f's hue is not read: its saturation and lightness alone.
    if (s.sixteen) RgbToSatLightFloat(f.r, f.g, f.b, &fs, &fl);
    else RgbToSatLightInt(f.r, f.g, f.b, &fs, &fl);
    if (fHsl) fHsl[1] = fs, fHsl[2] = fl;
  }
  ToHsl(s.sixteen, &ch, &cs, &cl);
  int32_t S = ks == -100 ? fs : ((ks + 100) * cs - ks * fs) / 100;
  int32_t L = kl == -100 ? fl : ((kl + 100) * cl - kl * fl) / 100;
  S = tv::Clamp(S, 0, s.sc.M), L = tv::Clamp(L, 0, s.sc.M);
  FromHsl(s.sixteen, &ch, &S, &L);
  return tv::ClampRgb(Rgb{ch, S, L}, s.sc.M);
}

Rgb Diffusion(const Setup& s, const ArrayReader& a11, Rgb p, int32_t x, int32_t y) {
  const int32_t ax = x - s.x0, ay = y - s.y0;
  Rgb bl{a11.Get(ax, ay, 0), a11.Get(ax, ay, 1), a11.Get(ax, ay, 2)};
  if (!s.a23.empty()) bl = Rgb{Look(s.a23, bl.r), Look(s.a23, bl.g), Look(s.a23, bl.b)};
  Rgb r = tv::DiffusionBlend(s.sc, s.v, p, bl);
  if (s.v[75] != 0) {
    const int32_t t = tv::GradientWeight(s.diffGrad, x, y);
    if (t < 255) r = Rgb{tv::BlendW(t, r.r, p.r), tv::BlendW(t, r.g, p.g), tv::BlendW(t, r.b, p.b)};
  }
  return r;
}

Rgb Glow(const Setup& s, const ArrayReader& a13, Rgb c, int32_t x, int32_t y) {
  return tv::GlowBlend(s.sc, s.v, a13.Get(x - s.x0, y - s.y0, 0), c);
}

Rgb Paper(const Setup& s, const ArrayReader& a11, Rgb p, int32_t x, int32_t y) {
  return tv::PaperGloss(s.sc, s.v, p, a11.Get(x - s.x0, y - s.y0, 0));
}

void PrepareEntries(Setup& s) {
  const int32_t a21 = s.S(21), a19 = s.S(19);
  for (int32_t i = 0; i < 9; ++i) {
    SelectiveEntry& e = s.entries[i];
    e.any = false;
    for (int32_t c = 0; c < 4; ++c) {
      e.amount[c] = GetArrayPointer(a21) ? GetArrayValue(a21, i, c, 0) : 0;
      e.any = e.any || e.amount[c] != 0;
    }
    e.tolerance = tv::Clamp((GetArrayPointer(a21) ? GetArrayValue(a21, i, 4, 0) : 50) + s.v[40], 0, 90);
    for (int32_t c = 0; c < 7; ++c) e.hue[c] = GetArrayPointer(a19) ? GetArrayValue(a19, i, c, 0) : 0;
  }
}

}  // namespace tvw
