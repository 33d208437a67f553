// The effect worker: every render thread carries each pixel of its rows
// through the black-and-white pipeline, in one to three passes separated by
// barriers, with the blurs and the equalisation between them.
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/noirvane/render/PowerNorm.h"
#include "products/noirvane/render/RenderShared.h"

#include "framework/Blurs.h"
#include "framework/RenderKeep.h"
#include "framework/Hsl.h"
#include "framework/HslInline.h"
#include "framework/PixelAccess.h"
#include "framework/Sampling.h"
#include "framework/Threads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace {

using nv::Value;

constexpr double kDegrees = 0.01745328888888889;

inline int32_t Clamp(int64_t v, int32_t hi) { return int32_t(v < 0 ? 0 : (v > hi ? hi : v)); }
inline int32_t Red(uint32_t c) { return int32_t(c & 255); }
inline int32_t Green(uint32_t c) { return int32_t((c >> 8) & 255); }
inline int32_t Blue(uint32_t c) { return int32_t((c >> 16) & 255); }

struct Yuv {
  int32_t y, u, v;
};
inline Yuv ToYuv(int32_t r, int32_t g, int32_t b) {
  return {(587 * g + 299 * r + 114 * b) / 1000, (500 * b - 331 * g - 169 * r) / 500, (500 * r - 418 * g - 82 * b) / 500};
}
inline void FromYuv(int32_t y, int32_t u, int32_t v, int32_t* c) {
  c[0] = y + 1402 * v / 2000;
  c[1] = y - (714 * v + 346 * u) / 2000;
  c[2] = y + 1771 * u / 2000;
}

// A numbered array read without faults: coordinates clamp, a missing array reads 0.
struct ArrayView {
  const uint8_t* data = nullptr;
  int32_t bytes = 0, xs = 0, ys = 0, planes = 1;
  void Bind(int32_t slot) {
    data = static_cast<const uint8_t*>(GetArrayPointer(slot));
    if (!data) return;
    xs = GetArrayDim(slot, 0);
    ys = GetArrayDim(slot, 1);
    planes = GetArrayDim(slot, 2);
    bytes = GetArrayDim(slot, 3);
    // Bordered arrays are not among the worker's; read them through the framework.
    if (gArrayBorder[slot] != 0 || xs < 1 || ys < 1) data = nullptr;
  }
  explicit operator bool() const { return data != nullptr; }
  // Inlined: the passes read several arrays per pixel.
  [[gnu::always_inline]] int32_t At(int32_t x, int32_t y = 0, int32_t plane = 0) const {
    if (!data || plane < 0 || plane >= planes) return 0;
    x = x < 0 ? 0 : (x >= xs ? xs - 1 : x);
    y = y < 0 ? 0 : (y >= ys ? ys - 1 : y);
    const int64_t i = (int64_t(y) * xs + x) * planes + plane;
    switch (bytes) {
      case 1: return data[i];
      case 2: return reinterpret_cast<const uint16_t*>(data)[i];
      case 4: return reinterpret_cast<const int32_t*>(data)[i];
      default: return 0;
    }
  }
  // Row y when it holds columns [0, w) with at least `need` planes of T: there
  // At(x, y, p) is row[x * planes + p] for x < w and p < need, read without
  // the clamps (null: At reads it).
  template <typename T>
  const T* DirectRow(int32_t y, int32_t w, int32_t need) const {
    if (!data || bytes != int32_t(sizeof(T)) || xs < w || y < 0 || y >= ys || planes < need) return nullptr;
    return reinterpret_cast<const T*>(data) + int64_t(y) * xs * planes;
  }
};

// Gradient geometry of the mask, the graduated filter, the diffusion gradient and the vignette.
struct Gradient {
  int32_t kind = 0;  // 0 linear, 1 linear middle, 2 circular
  int32_t cx = 0, cy = 0, p0 = 0, W = 1, e = 0;
  double s = 0.0, c = 1.0;
  bool wide = true;
  int32_t w = 1, h = 1;

  void Linear(bool middle, int32_t offset, int32_t density, int32_t rotation, int32_t pw, int32_t ph) {
    kind = middle ? 1 : 0;
    w = pw, h = ph;
    const int32_t div = middle ? 256 : 512;
    const int32_t half = int32_t(int64_t(density) * h / div);
    W = 2 * half;
    p0 = int32_t(int64_t(offset) * h / 255) - half;
    if (W == 0) W = 1;
    if (rotation == 0) {
      s = 0.0, c = 1.0;
    } else {
      s = std::sin((360 - rotation) * kDegrees);
      c = std::cos((360 - rotation) * kDegrees);
    }
  }
  void Circular(int32_t offset, int32_t density, int32_t rotation, int32_t elliptical, NvPoint point, int32_t z,
                int32_t pw, int32_t ph, bool wideImage) {
    kind = 2;
    w = pw, h = ph;
    cx = point.x / z + w / 2;
    cy = point.y / z + h / 2;
    // The half diagonal from the centre (w/2, h/2) to a corner.
    const int32_t D = IntSqrt(int32_t(int64_t(w / 2) * (w / 2) + int64_t(h / 2) * (h / 2)));
    const int64_t R = int64_t(offset) * D;
    W = int32_t((2 * R / 255) * density / 256);
    if (W == 0) W = 1;
    p0 = int32_t(R / 255) - W / 2;
    e = elliptical;
    s = std::sin((180 - rotation) * kDegrees);
    c = std::cos((180 - rotation) * kDegrees);
    wide = wideImage;
  }
  int32_t At(int32_t x, int32_t y) const {
    int64_t g;
    if (kind != 2) {
      const double q = (x - w / 2) * s + (y - h / 2) * c + h / 2;
      g = (int64_t(p0) - int64_t(std::trunc(q))) * 255 / W + 255;
      if (kind == 1) g = g > 128 ? 2 * (255 - g) : 2 * g;
    } else {
      const double dx = x - cx, dy = y - cy;
      const double a = dx * s + dy * c, b = dx * c - dy * s;
      const double r2 = wide ? a * a * 100 / (101 - e) + b * b : b * b * 100 / (101 - e) + a * a;
      const int32_t r = IntSqrt(int32_t(std::min(std::trunc(r2), 2147483647.0)));
      g = (int64_t(r) - p0) * 255 / W;
    }
    return Clamp(g, 255);
  }
};

// The vignette's norm table of one shape, built once for every thread and
// render of that shape (its thousands of powers took a thread more than a
// millisecond before it could start); null when the memory could not be had.
std::shared_ptr<const nv::PowerNorm> SharedPowerNorm(double E) {
  static std::mutex guard;
  static std::shared_ptr<const nv::PowerNorm> last;
  static double lastE = 0;
  const std::lock_guard<std::mutex> lock(guard);
  if (!last || lastE != E) {
    last = nullptr;
    try {
      auto norm = std::make_shared<nv::PowerNorm>();
      norm->Build(E);
      last = std::move(norm);
      lastE = E;
    } catch (...) {
      return nullptr;
    }
  }
  return last;
}

struct Setup {
  // sample constants
  bool sixteen = false;
  int32_t M = 255, H = 128, Q = 64, S = 1, grainDiv = 128, depthCode = 1;
  // geometry
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, w = 1, h = 1, z = 1, fullW = 1, fullH = 1;
  int32_t xFrom = 0, xTo = 0, yFrom = 0, yTo = 0;
  bool dialog = false, thumbs = false, multi = false;
  int32_t split = 0;
  int32_t multiX = 0, multiY = 0;
  nv::PassPlan plan{};
  bool ownMasking = false;

  // masks
  int32_t maskMethod = 0;
  bool maskOn = false, maskInvert = false;
  Gradient maskGradient;
  bool colourPart = false, satPart = false, brightPart = false, tonesPart = false;
  int32_t maskColour[3] = {}, colourLimit = 0, satLimit = 0, satTone = 0, brightLimit = 0, brightTone = 0;
  bool invColour = false, invSat = false, invBright = false;
  ArrayView tonalMask;
  bool brushOn = false;
  ArrayView brush, stroke;
  int32_t brushAmount = 0, brushTolerance = 0, brushOpacity = 100, brushIntensity = 100, brushColour[3] = {};
  bool vignetteOn = false, vignetteInvert = false;
  Gradient vignette;
  int32_t vignetteShape = 0;
  double vignetteE = 2.0, vignetteK = 1.0, vignetteAspectE = 1.0;
  std::shared_ptr<const nv::PowerNorm> vignetteNorm;  // null: the powers for every pixel
  bool viewMask = false, viewBrush = false;

  // conversion
  int32_t nPolar = 0, sky = 0, foliage = 0, skin = 0, colourContrast = 0;
  int32_t conversion = 0, sat = 0, w16 = 0, w8 = 0, k64 = 1, irK = 0, hue = 0;
  int32_t f[3] = {}, fSum = 1, hl[3] = {}, hlSum = 1, splitLo = 0, splitHi = 0;
  int32_t lightness = 0;
  int32_t tonalLook = 0;
  ArrayView lookTable;
  bool selectiveOn = false;
  int32_t selB[9] = {}, selC[9] = {}, selK[9] = {}, selT[9] = {};
  int32_t selRange[9][4] = {}, selVector[9][3] = {};
  ArrayView selectiveTables;
  int32_t selIntensity = 0;

  // Lab effects and curves
  int32_t labIntensity = 0, labType = 0, labA = 0, labA2 = 0, monoLo = 0, monoHi = 0;
  bool labDouble = false;
  bool gradOn = false, gradInvert = false;
  Gradient grad;
  int32_t gradShadows = 0, gradHighlights = 0;
  ArrayView gradTable;
  bool tone[6] = {};
  ArrayView toneTables;
  bool partial = false;
  int32_t toneColour[3] = {}, darkColour[3] = {}, bi1[3] = {}, bi2[3] = {}, partialHue = 0;

  // passes 2 and 3
  ArrayView a10, a11, a13, a17, dynWeight, diffTable;
  // Array 17 has the luma's shape: the threads copy their rows into it.
  bool copy17ByRows = false;
  int32_t paperI = 0, paperH = 0, dynI = 0, dynS = 0, dynM = 0, dynHl = 0;
  bool dynTonal = false;
  int32_t diffI = 0, diffO = 0;
  bool diffTones = false, diffGradOn = false, diffInvert = false;
  Gradient diffGrad;
  int32_t glowI = 0, glowK[3] = {}, glowT = 0, glowWd = 0, glowE = 0;

  // last pass
  int32_t grainI = 0, grainS = 0, grainQ = 0;
  ArrayView grain, grainWeight;
  bool grainTonal = false;
  int32_t grainHl = 0, grainSh = 0, grainMid = 0;
  int32_t vignetteI = 0, vignetteColour[3] = {};
  int32_t agingI = 0;
  AgingPixel aging{};
  int32_t agingDx = 0, agingDy = 0;
  bool maskColourBlend = true, brushColourBlend = true;
  int32_t fadeMain = 0, fadeLuma = 0, fadeChroma = 0, fadeSat = 0, fadeLight = 0;
  bool hslRange8 = true;  // the integer HSL's range is the 8-bit one (the depth mode is not 16)
  int32_t frameI = 0;
  bool frameShaped = false, borderOnly = false;
  int32_t F1[3] = {}, F2[3] = {};
  int32_t outer[4] = {}, border[4] = {}, inner[4] = {};  // left, top, right, bottom (inclusive)
  bool outerOn = false, borderOn = false, innerOn = false;
  ArrayView frameMask;

  void Build(const FilterContext& k);
};

void Setup::Build(const FilterContext& k) {
  auto v = [&](int32_t i) { return Value(k, i); };
  sixteen = nv::IsSixteenBit(k);
  M = sixteen ? 32768 : 255;
  H = sixteen ? 16384 : 128;
  Q = sixteen ? 8192 : 64;
  S = sixteen ? 128 : 1;
  grainDiv = sixteen ? 1 : 128;
  depthCode = sixteen ? 2 : 1;
  thumbs = gRenderingThumbnails != 0;
  x0 = k.renderLeft, x1 = k.renderRight, y0 = k.renderTop, y1 = k.renderBottom;
  w = std::max(k.passWidth, 1), h = std::max(k.passHeight, 1);
  z = nv::Reduction(k);
  fullW = nv::FullWidth(k), fullH = nv::FullHeight(k);
  const bool wideImage = fullW >= fullH;
  dialog = k.dialogShown != 0;
  plan = nv::MakePassPlan(k);

  // split view
  xFrom = x0, xTo = x1, yFrom = y0, yTo = y1;
  split = dialog ? v(39) : 0;
  multi = v(136) != 0;
  if (split > 1) {
    const int32_t dx = multi ? 0 : gSplitOffset.x / z, dy = multi ? 0 : gSplitOffset.y / z;
    switch (split) {
      case 2: case 7: xFrom = x0 + (x1 - x0) / 2 + dx; break;
      case 3: case 8: xTo = x0 + (x1 - x0) / 2 + dx; break;
      case 4: case 9: yFrom = y0 + (y1 - y0) / 2 + dy; break;
      case 5: case 10: yTo = y0 + (y1 - y0) / 2 + dy; break;
      default: break;
    }
    multiX = x0 + int32_t((int64_t(gSplitOffset.x) - x0) / (2 * z));
    multiY = y0 + int32_t((int64_t(gSplitOffset.y) - y0) / (2 * z));
  }

  // selective mask
  maskMethod = v(1);
  maskInvert = v(2) != 0;
  if (maskMethod == 3 || maskMethod == 4) {
    maskOn = true;
    if (maskMethod == 3)
      maskGradient.Linear(false, v(11), v(12), v(14), w, h);
    else
      maskGradient.Circular(v(11), v(12), v(14), v(13), gEffectPoints[5], z, w, h, wideImage);
  } else if (maskMethod == 2) {
    invColour = v(4) != 0, invSat = v(5) != 0, invBright = v(6) != 0;
    colourLimit = v(18), satLimit = v(7), satTone = v(10), brightLimit = v(9), brightTone = v(8);
    const uint32_t mc = uint32_t(v(15));
    maskColour[0] = Red(mc), maskColour[1] = Green(mc), maskColour[2] = Blue(mc);
    colourPart = invColour ? colourLimit < 255 : colourLimit != 0;
    satPart = invSat ? satLimit < 255 : satLimit != 0;
    const bool tones = v(159) == 1;
    const int32_t s85 = v(85), s86 = v(86), s87 = v(87);
    if (tones) {
      tonesPart = invBright ? (s85 < 255 || s86 < 255 || s87 < 255) : (s85 || s86 || s87);
      brightPart = tonesPart;
    } else {
      brightPart = invBright ? brightLimit < 255 : brightLimit != 0;
    }
    tonalMask.Bind(15);
    maskOn = colourPart || satPart || brightPart;
  }

  // brush
  brushIntensity = v(37) ? -v(99) : v(99);
  brush.Bind(90);
  brushOn = brushIntensity != 0 && bool(brush);
  stroke.Bind(91);
  brushAmount = v(346), brushTolerance = v(377), brushOpacity = v(347);
  const uint32_t bc = uint32_t(v(376));
  brushColour[0] = Red(bc), brushColour[1] = Green(bc), brushColour[2] = Blue(bc);

  // vignette
  vignetteI = v(28);
  vignetteOn = vignetteI != 0;
  vignetteInvert = v(236) != 0;
  vignetteShape = v(95);
  vignette.Circular(v(93), v(94), v(96), 0, gEffectPoints[3], z, w, h, wideImage);
  if (vignetteShape > 0)
    vignetteE = vignetteShape < 90 ? vignetteShape * 6.0 / 90.0 + 2.0 : (vignetteShape - 90) * 8.0 / 10.0 + 8.0;
  vignetteK = (vignetteShape + 100) / 100.0;
  vignetteAspectE = wideImage ? std::pow(double(h) / double(w), vignetteE) : std::pow(double(w) / double(h), vignetteE);
  if (vignetteI != 0 && vignetteShape > 0) vignetteNorm = SharedPowerNorm(vignetteE);
  const uint32_t vc = uint32_t(v(119));
  vignetteColour[0] = Red(vc) * S, vignetteColour[1] = Green(vc) * S, vignetteColour[2] = Blue(vc) * S;

  viewMask = v(16) != 0, viewBrush = v(17) != 0;

  // conversion
  sky = v(24), foliage = v(42), skin = v(286);
  nPolar = (sky != 0) + (skin != 0) + (foliage != 0);
  colourContrast = v(56);
  conversion = v(270);
  sat = v(232);
  hue = v(50);
  w16 = sat >= 0 ? 16 * sat : -16 * sat - 8;
  w8 = sat >= 0 ? 8 * sat : -8 * sat - 4;
  k64 = sat + 1;
  irK = hue >= 128 ? sat + 80 + (255 - hue) * 48 / 128 : sat - hue / 2 + 192;
  fSum = hlSum = 0;
  for (int32_t i = 0; i < 3; ++i) {
    f[i] = HslToRgbComponentUncached(hue, 2 * sat + 256, 128, i);
    hl[i] = HslToRgbComponentUncached(v(51), 2 * sat + 256, 128, i);
    fSum += f[i];
    hlSum += hl[i];
  }
  splitLo = (v(52) - v(53)) * S;
  splitHi = (v(52) + v(53)) * S;
  lightness = v(233);
  // The separator of the look list names no look: the stage stays off.
  tonalLook = v(208) == 5 ? 0 : v(137);
  lookTable.Bind(77);

  // selective colours
  ArrayView settings, ranges;
  settings.Bind(21);
  ranges.Bind(19);
  selectiveOn = false;
  for (int32_t i = 0; i < 9; ++i) {
    selB[i] = settings.At(i, 0);
    selC[i] = settings.At(i, 1);
    selK[i] = settings.At(i, 2);
    selT[i] = std::clamp(settings.At(i, 4) + v(40), 0, 90);
    for (int32_t j = 0; j < 4; ++j) selRange[i][j] = ranges.At(i, j);
    for (int32_t j = 0; j < 3; ++j) selVector[i][j] = ranges.At(i, 4 + j);
    if (selB[i] || selC[i] || selK[i] || settings.At(i, 3)) selectiveOn = true;
  }
  selectiveTables.Bind(9);
  selIntensity = v(97);

  // Lab effects
  labIntensity = v(140);
  labType = v(36);
  labA = v(132);
  labA2 = v(47);
  labDouble = v(125) != 0;
  monoLo = std::max(0, (v(34) - v(207) * v(34) / 128) * S);
  monoHi = std::min(M, (v(54) * (255 - v(34)) / 128 + v(34)) * S);

  // graduated filter
  gradOn = v(184) != 0 || v(185) != 0;
  gradInvert = v(228) != 0;
  if (v(227) == 2)
    grad.Circular(v(186), v(187), v(188), v(234), gEffectPoints[1], z, w, h, wideImage);
  else
    grad.Linear(v(227) == 1, v(186), v(187), v(188), w, h);
  gradShadows = v(229), gradHighlights = v(230);
  gradTable.Bind(20);

  // curves
  toneTables.Bind(73);
  for (int32_t g = 0; g < 6; ++g) tone[g] = bool(toneTables) && (nv::ToneGroupSet(k, g) || nv::ToneCurveChanged(g));
  partial = v(135) != 0;
  const uint32_t tc = uint32_t(v(128));
  toneColour[0] = Red(tc), toneColour[1] = Green(tc), toneColour[2] = Blue(tc);
  {
    const int32_t th = RgbToHslComponentUncached(toneColour[0], toneColour[1], toneColour[2], 0);
    const int32_t ts = RgbToHslComponentUncached(toneColour[0], toneColour[1], toneColour[2], 1);
    const int32_t tl = RgbToHslComponentUncached(toneColour[0], toneColour[1], toneColour[2], 2);
    for (int32_t i = 0; i < 3; ++i) darkColour[i] = HslToRgbComponentUncached(th, ts, tl / 2, i);
    int32_t r = toneColour[0] * S, g = toneColour[1] * S, b = toneColour[2] * S;
    if (sixteen) RgbToHslFloat(&r, &g, &b);
    else RgbToHslInt(&r, &g, &b);
    partialHue = r;
  }
  const uint32_t c1 = uint32_t(v(123)), c2 = uint32_t(v(131));
  bi1[0] = Red(c1), bi1[1] = Green(c1), bi1[2] = Blue(c1);
  bi2[0] = Red(c2), bi2[1] = Green(c2), bi2[2] = Blue(c2);

  // passes 2 and 3
  a10.Bind(10);
  a11.Bind(11);
  copy17ByRows = GetArrayPointer(11) && GetArrayPointer(17) && gArrayBorder[11] == 0 && gArrayBorder[17] == 0;
  for (int32_t d = 0; d < 4 && copy17ByRows; ++d) copy17ByRows = GetArrayDim(11, d) == GetArrayDim(17, d);
  a13.Bind(13);
  dynWeight.Bind(18);
  diffTable.Bind(23);
  paperI = v(21), paperH = v(41);
  dynI = v(76), dynS = v(291), dynM = v(292), dynHl = v(293);
  dynTonal = dynS || dynM || dynHl;
  diffI = v(30), diffO = v(3);
  diffTones = v(243) != 0 || v(244) != 0;
  diffGradOn = v(75) != 0;
  diffInvert = v(280) != 0;
  if (v(75) == 3)
    diffGrad.Circular(v(274), v(275), v(277), v(276), gEffectPoints[2], z, w, h, wideImage);
  else
    diffGrad.Linear(v(75) == 2, v(274), v(275), v(277), w, h);
  glowI = v(121);
  const uint32_t gc = uint32_t(v(120));
  glowK[0] = Red(gc) * S, glowK[1] = Green(gc) * S, glowK[2] = Blue(gc) * S;
  glowT = sixteen ? v(33) * 32768 / 255 : v(33);
  glowWd = v(32) * S;
  glowE = v(235);

  // grain
  grainI = v(70);
  grainS = v(71);
  if (v(304)) grainS = int32_t(std::sqrt(std::max(fullW, fullH) / 1000.0) * grainS);
  grainQ = v(134);
  grain.Bind(12);
  grainWeight.Bind(14);
  grainHl = v(72), grainSh = v(73), grainMid = v(74);
  grainTonal = grainHl || grainSh || grainMid;

  // aging
  agingI = v(166);
  aging = AgingPixel{};
  aging.frequency = z / std::max(1.0, std::max(fullW, fullH) * 2.0 * v(167) / 800.0);
  aging.persistence = v(242) * 39 / 1000.0 + 1.0;
  const uint32_t ac = uint32_t(v(301));
  aging.colourRed = Red(ac) * S, aging.colourGreen = Green(ac) * S, aging.colourBlue = Blue(ac) * S;
  aging.half = H, aging.max = M, aging.scale = S;
  agingDx = -gEffectPoints[0].x / z;
  agingDy = -gEffectPoints[0].y / z;

  maskColourBlend = v(58) != 0;
  brushColourBlend = v(57) != 0;
  fadeMain = v(101), fadeLuma = v(203), fadeChroma = v(204), fadeSat = v(205), fadeLight = v(241);
  hslRange8 = GetDepthMode() != 16;

  // frame
  frameI = v(110);
  frameShaped = nv::ShapedFrame(k);
  borderOnly = v(285) != 0;
  frameMask.Bind(29);
  const uint32_t f1 = uint32_t(v(29)), f2 = uint32_t(v(68));
  F1[0] = Red(f1) * S, F1[1] = Green(f1) * S, F1[2] = Blue(f1) * S;
  F2[0] = Red(f2) * S, F2[1] = Green(f2) * S, F2[2] = Blue(f2) * S;
  {
    const int64_t m = std::min(w, h);
    const int32_t o = int32_t(m * v(66) / 4000), b = int32_t(m * v(69) / 4000), n = int32_t(m * v(65) / 4000);
    outerOn = v(66) > 0, borderOn = v(69) > 0, innerOn = v(65) > 0;
    outer[0] = outer[1] = o;
    outer[2] = w - o - 1;
    outer[3] = h - o - 1;
    for (int32_t i = 0; i < 2; ++i) border[i] = outer[i] + b, inner[i] = border[i] + n;
    for (int32_t i = 2; i < 4; ++i) border[i] = outer[i] - b, inner[i] = border[i] - n;
    // Thumbnails render their picture as a whole image: the bands need no shift
    // there (a shift of the left and top bounds alone made their frames lopsided).
    if (outerOn) {
      outer[0] = std::max(outer[0], 1), outer[1] = std::max(outer[1], 1);
      if (outer[2] == 0) outer[2] = w - 2;
      if (outer[3] == 0) outer[3] = h - 2;
    }
    if (borderOn) {
      border[0] = std::max(border[0], outer[0] + 1), border[1] = std::max(border[1], outer[1] + 1);
      border[2] = std::min(border[2], outer[2] - 1), border[3] = std::min(border[3], outer[3] - 1);
    }
    if (innerOn) {
      inner[0] = std::max(inner[0], border[0] + 1), inner[1] = std::max(inner[1], border[1] + 1);
      inner[2] = std::min(inner[2], border[2] - 1), inner[3] = std::min(inner[3], border[3] - 1);
    }
  }

  ownMasking = gOwnMasking && (thumbs || (k.haveMask && k.dialogShown));
}

// --- per-pixel stages --------------------------------------------------------

// The grain's draws of a row, made a batch ahead; `state` follows the draws
// taken, for the thread's generator at the row's end.
struct DrawStream {
  static constexpr int32_t kBatch = 128;
  int32_t values[kBatch];
  uint32_t states[kBatch];
  uint32_t next = 0, state = 0;
  int32_t pos = 0, len = 0, maximum = 255;
  void Start(uint32_t seed, int32_t m) {
    next = state = seed;
    pos = len = 0;
    maximum = m;
  }
  int32_t Draw() {
    if (pos == len) {
      GaussianRandomBatch(&next, maximum, kBatch, values, states);
      pos = 0, len = kBatch;
    }
    state = states[pos];
    return values[pos++];
  }
};

// The per-pixel stages for one sample depth: its constants are known to the
// compiler, which turns the divisions by them into multiplications and shifts.
template <bool Sixteen>
struct Worker {
  static constexpr int32_t kM = Sixteen ? 32768 : 255, kH = Sixteen ? 16384 : 128, kQ = Sixteen ? 8192 : 64;
  static constexpr int32_t kS = Sixteen ? 128 : 1, kGrainDiv = Sixteen ? 1 : 128;
  const Setup& s;
  const FilterContext& k;
  explicit Worker(const Setup& setup) : s(setup), k(gContext) {}

  // A row of the render area where the plain readers and writers would read
  // and write plain memory (the 16-bit accessors, the 8-bit packed pixels):
  // its pixels are read and written there directly, without a call a pixel
  // (null: through them).
  static constexpr int32_t kBytes = Sixteen ? 2 : 1;
  const uint8_t* inRow = nullptr;
  uint8_t* outRow = nullptr;
  int32_t inY = -1, outY = -1;
  ptrdiff_t inStride = 0, outStride = 0;
  void Row(int32_t y) {
    inRow = nullptr, outRow = nullptr, inY = outY = -1;
    if (s.thumbs || s.x1 <= s.x0) return;
    if ((!Sixteen || k.accessors.getInput == GetInputPixel16) && (inRow = InputRowSpan(s.x0, s.x1 - 1, y, kBytes, 3)))
      inY = y, inStride = ptrdiff_t(k.sourcePlanes) * kBytes;
    if ((!Sixteen || k.accessors.setOutput == SetOutputPixel16) &&
        (outRow = OutputRowSpan(s.x0, s.x1 - 1, y, kBytes, 3)))
      outY = y, outStride = ptrdiff_t(k.targetPlanes) * kBytes;
  }

  // The intermediate planes' row py (columns 0 .. render width - 1), read
  // directly where they hold it; null where At's clamps read them.
  using Sample = std::conditional_t<Sixteen, uint16_t, uint8_t>;
  const Sample *r10 = nullptr, *r11 = nullptr, *r13 = nullptr, *r17 = nullptr;
  const uint16_t* r12 = nullptr;
  int32_t p10 = 3, p11 = 1, p12 = 1;
  void PassRow(int32_t py, int32_t pass, bool last) {
    const int32_t w = s.x1 - s.x0;
    r10 = r11 = r13 = r17 = nullptr, r12 = nullptr;
    if (pass == 1 && !last) return;
    if (pass > 1) r10 = s.a10.DirectRow<Sample>(py, w, 3), p10 = s.a10.planes;
    if (pass == 2) {
      r11 = s.a11.DirectRow<Sample>(py, w, 1), p11 = s.a11.planes;
      r17 = s.a17.DirectRow<Sample>(py, w, 1);
    } else if (pass == 3) {
      r11 = s.a11.DirectRow<Sample>(py, w, 3), p11 = s.a11.planes;
      r13 = s.a13.DirectRow<Sample>(py, w, 1);
    }
    if (last) r12 = s.grain.DirectRow<uint16_t>(py, w, 1), p12 = s.grain.planes;
  }

  void Input(int32_t x, int32_t y, int32_t* c) const {
    if (s.thumbs) {
      for (int32_t i = 0; i < 3; ++i) c[i] = GetArrayValue(41, x, y, i);
    } else if (y == inY && x >= s.x0 && x < s.x1) {
      const uint8_t* p = inRow + (x - s.x0) * inStride;
      if constexpr (Sixteen) {
        uint16_t v[3];
        std::memcpy(v, p, sizeof v);
        c[0] = v[0], c[1] = v[1], c[2] = v[2];
      } else {
        c[0] = p[0], c[1] = p[1], c[2] = p[2];
      }
    } else if (!Sixteen) {
      const uint32_t p = GetInputPixelPacked(x, y);
      c[0] = int32_t(p & 255), c[1] = int32_t((p >> 8) & 255), c[2] = int32_t((p >> 16) & 255);
    } else {
      for (int32_t i = 0; i < 3; ++i) c[i] = k.accessors.getInput(x, y, i);
    }
  }
  void Output(int32_t x, int32_t y, const int32_t* c) const {
    const int32_t r = Clamp(c[0], kM), g = Clamp(c[1], kM), b = Clamp(c[2], kM);
    if (s.thumbs) {
      SetArrayValue(41, x, y, 0, r);
      SetArrayValue(41, x, y, 1, g);
      SetArrayValue(41, x, y, 2, b);
    } else if (y == outY && x >= s.x0 && x < s.x1) {
      uint8_t* p = outRow + (x - s.x0) * outStride;
      if constexpr (Sixteen) {
        const uint16_t v[3] = {uint16_t(r), uint16_t(g), uint16_t(b)};
        std::memcpy(p, v, sizeof v);
      } else {
        p[0] = uint8_t(r), p[1] = uint8_t(g), p[2] = uint8_t(b);
      }
    } else if (!Sixteen) {
      SetOutputPixelPacked(x, y, uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16);
    } else {
      k.accessors.setOutput(x, y, 0, r);
      k.accessors.setOutput(x, y, 1, g);
      k.accessors.setOutput(x, y, 2, b);
    }
  }

  // Tonal window of the saturation and brightness parts.
  static int32_t Window(int32_t d, int32_t tone, int32_t L) {
    if (!(tone - 2 * L < d && d < tone + 2 * L)) return 255;
    const int32_t e = std::abs(tone - d);
    const int32_t x = L > 128 ? ((255 - e) * (511 - 2 * L) + (L - 128) * 510) / 255 : 255 - e * 255 / (2 * L);
    return x < 0 ? 255 : 255 - std::min(x, 255);
  }

  int32_t Mask(int32_t x, int32_t y, const int32_t* src) const {
    if (!s.maskOn) return 255;
    if (s.maskMethod != 2) {
      const int32_t g = s.maskGradient.At(x, y);
      return s.maskInvert ? 255 - g : g;
    }
    const int32_t r8 = src[0] / kS, g8 = src[1] / kS, b8 = src[2] / kS;
    int32_t colour = 255, saturation = 255, bright = 255;
    if (s.colourLimit != 0) {
      int32_t h = r8, sa = g8, l = b8;
      RgbToHslInt(&h, &sa, &l);
      int32_t mh = s.maskColour[0], ms = s.maskColour[1], ml = s.maskColour[2];
      RgbToHslInt(&mh, &ms, &ml);
      l = ml;
      HslToRgbInt(&h, &sa, &l);
      const int32_t d = std::max({std::abs(h - s.maskColour[0]), std::abs(sa - s.maskColour[1]), std::abs(l - s.maskColour[2])});
      const int32_t L = s.colourLimit;
      const int32_t t = (L - 255 + (255 - d)) * 255 / L;
      colour = t < 0 ? 255 : 255 - std::min(t, 255);
    }
    if (s.satLimit != 0) {
      const int32_t d = std::max({std::abs(r8 - g8), std::abs(r8 - b8), std::abs(g8 - b8)});
      saturation = Window(d, s.satTone, s.satLimit);
    }
    if (s.tonesPart) {
      bright = s.tonalMask.At((299 * r8 + 587 * g8 + 114 * b8) / 1000);
    } else if (!s.tonesPart && s.brightLimit != 0 && Value(k, 159) != 1) {
      bright = Window((213 * r8 + 715 * g8 + 72 * b8) / 1000, s.brightTone, s.brightLimit);
    }
    if (s.invColour) colour = 255 - colour;
    if (s.invSat) saturation = 255 - saturation;
    if (s.invBright) bright = 255 - bright;
    return std::min({colour, saturation, bright});
  }

  int32_t Brush(int32_t x, int32_t y, const int32_t* src) const {
    if (!s.brushOn) return 255;
    const int32_t X = s.z * x, Y = s.z * y;
    int32_t b = s.brush.At(X, Y);
    if (s.stroke) {
      int32_t st = s.stroke.At(X, Y);
      const bool paint = gStrokeMode == 2;
      if (s.brushAmount != 0) {
        if (paint) st = 255 - st;
        const int32_t kk = 6375 / s.brushAmount;
        const int32_t lo = (s.brushTolerance + 100) * kk / 200 - 1;
        const int32_t span = std::max(kk - lo, 1);
        const int32_t d = std::max({std::abs(src[0] / kS - s.brushColour[0]), std::abs(src[1] / kS - s.brushColour[1]),
                                    std::abs(src[2] / kS - s.brushColour[2])});
        const int32_t t = std::clamp((d - lo) * 255 / span, 0, 255);
        const int32_t u = (255 - t) * (255 - st) / 255;
        st = paint ? u : 255 - u;
      }
      const int32_t bp = paint ? 255 - (255 - st) * (255 - b) / 255 : st * b / 255;
      b = s.brushOpacity == 100 ? bp : (bp * s.brushOpacity + (100 - s.brushOpacity) * b) / 100;
    }
    const int32_t I = s.brushIntensity;
    if (I == -100) b = 255 - b;
    else if (I < 0) b = (b * I + 25500) / 100;
    else if (I < 100) b = InterpolateLinear(b, 0, 255, (100 - I) * 255 / 100, 255);
    return b;
  }

  int32_t Vignette(int32_t x, int32_t y) const {
    const Gradient& g = s.vignette;
    const double dx = x - g.cx, dy = y - g.cy;
    const double a = dx * g.s + dy * g.c, b = dx * g.c - dy * g.s;
    const double w = s.w, h = s.h;
    const bool wideImage = s.fullW >= s.fullH;
    int64_t R;
    if (s.vignetteShape > 0) {
      const double E = s.vignetteE;
      // The E-norm lies between the largest component and the components'
      // sum: inside the radius and beyond the falloff the value is known
      // without the powers.
      const double u = wideImage ? std::fabs(b) * (h / w) : std::fabs(a) * (w / h);
      const double t = wideImage ? std::fabs(a) : std::fabs(b);
      if (u + t <= g.p0) return s.vignetteInvert ? 0 : 255;
      if (std::max(u, t) >= double(g.p0) + g.W) return s.vignetteInvert ? 255 : 0;
      if (nv::gVignetteTableOff || !s.vignetteNorm || !s.vignetteNorm->Trunc(std::max(u, t), std::min(u, t), &R)) {
        const double r = wideImage
                             ? std::pow(std::pow(std::fabs(b), E) * s.vignetteAspectE + std::pow(std::fabs(a), E), 1.0 / E)
                             : std::pow(std::pow(std::fabs(a), E) * s.vignetteAspectE + std::pow(std::fabs(b), E), 1.0 / E);
        R = int64_t(std::trunc(r));
      }
    } else {
      const double kk = s.vignetteK;
      const double r2 = wideImage ? b * b * (((h / w) * (h / w) - 1) * kk + 1) + a * a
                                  : a * a * (((w / h) * (w / h) - 1) * kk + 1) + b * b;
      R = IntSqrt(int32_t(std::min(std::trunc(r2), 2147483647.0)));
    }
    const int32_t v = Clamp((int64_t(g.p0) - R) * 255 / g.W + 255, 255);
    return s.vignetteInvert ? 255 - v : v;
  }

  // Polarizer, colour contrast, conversion, lightness, tonal look: the grey g.
  int32_t Convert(int32_t* c, const int32_t* in) const {
    const int32_t M = kM;
    int32_t R = c[0], G = c[1], B = c[2];
    if (s.nPolar > 0) {
      const Yuv yuv = ToYuv(R, G, B);
      const int32_t Y = yuv.y;
      auto t = [&](int32_t D) { return Clamp(int64_t(D) * 50 / 16 + M, M) / kS; };
      int32_t sum = 0;
      if (s.sky) {
        int32_t ys = 6 * R - 5 * Y;
        const int32_t tt = t(B - 2 * R + G);
        if (tt != 255) ys = ((255 - tt) * Y + tt * ys) / 255;
        if (s.sky != 100) ys = ((100 - s.sky) * Y + s.sky * ys) / 100;
        sum += ys;
      }
      if (s.foliage) {
        int32_t yf = R + 4 * (G - B);
        const int32_t t1 = t(G - 2 * B + R);
        if (t1 != 255) yf = ((255 - t1) * Y + t1 * yf) / 255;
        const int32_t t2 = t(B - 2 * R + G);
        if (t2 != 255) yf = ((255 - t2) * Y + t2 * yf) / 255;
        if (s.foliage != 100) yf = ((100 - s.foliage) * Y + s.foliage * yf) / 100;
        sum += yf;
      }
      if (s.skin) {
        int32_t yk = 3 * R - B - G;
        const int32_t tt = t(G - 2 * B + R);
        if (tt != 255) yk = ((255 - tt) * Y + tt * yk) / 255;
        if (s.skin != 100) yk = ((100 - s.skin) * Y + s.skin * yk) / 100;
        sum += yk;
      }
      const int32_t y2 = s.nPolar == 1 ? (sum + 2 * Y) / 3 : s.nPolar == 2 ? (sum + Y) / 3 : sum / 3;
      int32_t o[3];
      FromYuv(y2, yuv.u, yuv.v, o);
      // Not clamped: a bright sky or skin may leave the range, and the
      // conversion weighs what the polarizer made of it.
      R = o[0], G = o[1], B = o[2];
    }
    if (s.colourContrast) {
      const int32_t cc = s.colourContrast / 2;
      const Yuv yuv = ToYuv(R, G, B);
      const int32_t y3 = (yuv.y * (100 - cc) + (3 * R - B - G) * cc) / 100;
      int32_t o[3];
      FromYuv(y3, yuv.u, yuv.v, o);
      R = Clamp(o[0], M), G = Clamp(o[1], M), B = Clamp(o[2], M);
    }
    const int32_t R0 = in[0], G0 = in[1], B0 = in[2];
    int64_t g = 0;
    switch (s.conversion) {
      case 0:
        g = s.fSum ? (int64_t(R) * s.f[0] + int64_t(G) * s.f[1] + int64_t(B) * s.f[2]) / s.fSum : 0;
        break;
      case 2:
        g = (715 * G + 213 * R + 72 * B) / 1000;
        if (s.sat > 0) g = ((255 - s.w16) * g + int64_t(s.w16) * G0) / 255;
        else if (s.sat < 0) g = ((255 - s.w16) * g + int64_t(s.w16) * ((R + G + B) / 3)) / 255;
        break;
      case 3: {
        const int32_t mx = std::max({R, G, B}), mn = std::min({R, G, B});
        g = (mn + mx) / 2;
        if (s.sat != 0) g = ((64 - s.k64) * g + int64_t(s.k64) * (R + G + B - mx - mn)) / 64;
        break;
      }
      case 4:
        g = (R + G + B) / 3;
        if (s.sat < 0) g = ((255 - s.w8) * g + int64_t(s.w8) * ((R0 + B0) / 2)) / 255;
        else if (s.sat > 0) g = ((255 - s.w8) * g + int64_t(s.w8) * G0) / 255;
        break;
      case 6: {
        const int32_t L = (587 * G + 299 * R + 114 * B) / 1000, kk = s.irK, hh = s.hue;
        const int64_t X = (int64_t(R0 + G0 - B0) * kk + int64_t(128 - kk) * L) / 128;
        if (hh < 128) {
          const int64_t Z = (int64_t(2 * G0 - B0) * kk + int64_t(128 - kk) * L) / 128;
          g = (hh * X + (128 - hh) * Z) / 128;
        } else {
          const int64_t Z = (int64_t(3 * R0 - B0 - G0) * kk + int64_t(128 - kk) * L) / 128;
          g = ((256 - hh) * X + (hh - 128) * Z) / 128;
        }
        g = std::max<int64_t>(g, 0);
        break;
      }
      default: {
        const int64_t g1 = s.fSum ? (int64_t(R) * s.f[0] + int64_t(G) * s.f[1] + int64_t(B) * s.f[2]) / s.fSum : 0;
        const int64_t g2 = s.hlSum ? (int64_t(R) * s.hl[0] + int64_t(G) * s.hl[1] + int64_t(B) * s.hl[2]) / s.hlSum : 0;
        const int32_t A = (R0 + G0 + B0) / 3;
        if (A < s.splitLo) g = g1;
        else if (A > s.splitHi) g = g2;
        else {
          const int32_t t = InterpolateLinear(A, s.splitLo, s.splitHi, 0, M);
          g = (t * g2 + int64_t(M - t) * g1) / M;
        }
        break;
      }
    }
    if (s.lightness) {
      const int32_t mx = std::max({R, G, B}), mn = std::min({R, G, B}), q = 2 * s.lightness + 129;
      g = g + (int64_t(q) * mx + int64_t(255 - q) * mn) / 255 - (mx + mn) / 2;
    }
    int32_t gg = Clamp(g, M);
    if (s.tonalLook) {
      const int32_t t = s.lookTable.At(gg);
      gg = s.tonalLook == 100 ? t : ((100 - s.tonalLook) * gg + s.tonalLook * t) / 100;
    }
    c[0] = c[1] = c[2] = gg;
    return gg;
  }

  void Selective(int32_t* c, const int32_t* in, int32_t grey) const {
    int32_t r8 = in[0] / kS, g8 = in[1] / kS, b8 = in[2] / kS;
    int32_t H = r8, sa = g8, l = b8;
    RgbToHslInt(&H, &sa, &l);
    for (int32_t i = 0; i < 9; ++i) {
      if (!s.selB[i] && !s.selC[i] && !s.selK[i]) continue;
      const int32_t T = s.selT[i];
      int32_t w;
      if (i == 8) {
        const int32_t d = std::abs(g8 - b8) + std::abs(r8 - b8) + std::abs(r8 - g8);
        w = ((d >= 256 ? 0 : 255 - d) * (100 - T) + (4 * d >= 256 ? 0 : 255 - 4 * d) * T) / 100;
      } else {
        const int32_t a = s.selRange[i][0], b = s.selRange[i][1], cc = s.selRange[i][2], e = s.selRange[i][3];
        if (H >= a && H <= b) w = b != a ? (H - a) * 255 / (b - a) : 255;
        else if (b < cc && b < H && H < cc) w = 255;
        else if (b > cc && (H > b || H < cc)) w = 255;
        else if (b <= cc && H < cc) continue;
        else if (H > e) continue;
        else w = e != cc ? (cc - H) * 255 / (e - cc) + 255 : 255;
        if (w < 1) continue;
        w = ((s.selVector[i][0] * r8 + s.selVector[i][1] * g8 + s.selVector[i][2] * b8) / (101 - T)) * w / 255;
      }
      if (w <= 0) continue;
      for (int32_t ch = 0; ch < 3; ++ch) {
        if (s.selK[i]) {
          const int64_t x = ((255 - 4 * int64_t(w)) * c[ch] + 4 * int64_t(w) * in[ch]) / 255;
          c[ch] = int32_t((x * s.selK[i] + int64_t(255 - s.selK[i]) * c[ch]) / 255);
        } else if (s.selB[i] || s.selC[i]) {
          const int32_t t = s.selectiveTables.At(Clamp(c[ch], kM), i);
          c[ch] = int32_t((int64_t(t) * w + int64_t(255 - w) * c[ch]) / 255);
        }
      }
    }
    if (s.selIntensity) {
      const int32_t I = s.selIntensity;
      for (int32_t ch = 0; ch < 3; ++ch) c[ch] = I == -100 ? grey : ((I + 100) * c[ch] - I * grey) / 100;
    }
    for (int32_t ch = 0; ch < 3; ++ch) c[ch] = Clamp(c[ch], kM);
  }

  int32_t PseudoSolar8(int32_t c, int32_t A) const { return (LookupSinTable((A + c) * 4 + 256) + 512) / 4; }

  void Lab(int32_t* c) const {
    const int32_t M = kM, A = s.labA, I = s.labIntensity;
    const int32_t before[3] = {c[0], c[1], c[2]};
    switch (s.labType) {
      case 0:
        if (A >= 1 && A <= 254)
          for (int32_t i = 0; i < 3; ++i)
            c[i] = int32_t(((int64_t(255 - A) * c[i] / 255 + A * kS) * std::min<int64_t>(int64_t(c[i]) * 255 / A, M)) / M);
        break;
      case 1: {
        const int32_t a = (c[0] + c[1] + c[2]) / 3;
        for (int32_t i = 0; i < 3; ++i)
          c[i] = a < s.monoLo ? 0 : a > s.monoHi ? M : InterpolateLinear(c[i], s.monoLo, s.monoHi, 0, M);
        break;
      }
      case 2: {
        const int32_t q = A * kS;
        const int32_t m = ((c[0] + c[1] + c[2]) / 3) % (q + q / 2 + 1);
        for (int32_t i = 0; i < 3; ++i) c[i] -= m;
        break;
      }
      case 3: {
        auto solarise = [&](int32_t a) {
          if (a == 255) {
            for (int32_t i = 0; i < 3; ++i) c[i] = M - c[i];
          } else if (a > 0) {
            const int32_t t = (255 - a) * kS;
            for (int32_t i = 0; i < 3; ++i) c[i] = c[i] > t ? (M - c[i]) * 255 / a : c[i] * 255 / (255 - a);
          }
        };
        solarise(A);
        if (s.labDouble) solarise(s.labA2);
        break;
      }
      case 4:
        for (int32_t i = 0; i < 3; ++i) {
          c[i] = Sixteen ? (LookupSinTable(c[i] / 32 + 4 * A + 256) + 512) * 32 : PseudoSolar8(c[i], A);
          if (s.labDouble) c[i] = PseudoSolar8(c[i] / kS, s.labA2) * kS;
        }
        break;
      default: break;
    }
    for (int32_t i = 0; i < 3; ++i) {
      if (I < 100) c[i] = (I * c[i] + (100 - I) * before[i]) / 100;
      c[i] = Clamp(c[i], M);
    }
  }

  void GradFilter(int32_t x, int32_t y, int32_t* c, const int32_t* in) const {
    int32_t g = s.grad.At(x, y);
    if (s.gradInvert) g = 255 - g;
    const int32_t L = ((213 * in[0] + 715 * in[1] + 72 * in[2]) / 1000) / kS;
    if (s.gradShadows && L < 2 * s.gradShadows) g = std::min(g, L * 256 / (2 * s.gradShadows));
    if (s.gradHighlights && L > 255 - 2 * s.gradHighlights) g = std::min(g, (255 - L) * 256 / (2 * s.gradHighlights));
    for (int32_t i = 0; i < 3; ++i) {
      const int32_t t = s.gradTable.At(Clamp(c[i], kM));
      if (g >= 255) c[i] = t;
      else if (g > 0) c[i] = int32_t((int64_t(t) * g + int64_t(255 - g) * c[i]) / 255);
      c[i] = Clamp(c[i], kM);
    }
  }

  void Curves(int32_t* c, const int32_t* in) const {
    const int32_t M = kM;
    const ArrayView& T = s.toneTables;
    if (s.tone[0])
      for (int32_t i = 0; i < 3; ++i) c[i] = T.At(Clamp(c[i], M), 0);
    if (s.tone[1]) {
      if (s.partial) {
        int32_t h0 = in[0], s0 = in[1], l0 = in[2];
        if (Sixteen) RgbToHslFloat(&h0, &s0, &l0);
        else RgbToHslInt(&h0, &s0, &l0);
        const int32_t L = (c[0] + c[1] + c[2]) / 3;
        int32_t ph = s.partialHue, ps = s0, pl = L;
        if (Sixteen) HslToRgbFloat(&ph, &ps, &pl);
        else HslToRgbInt(&ph, &ps, &pl);
        const int32_t p[3] = {Clamp(ph, M), Clamp(ps, M), Clamp(pl, M)};
        const int32_t wt = InterpolateLinear((T.At(Clamp(L, M), 1) - L) / kS, 0, 64, -128, 128);
        for (int32_t i = 0; i < 3; ++i) c[i] = int32_t(((127 - int64_t(wt)) * c[i] + (int64_t(wt) + 128) * p[i]) / 255);
      } else {
        for (int32_t i = 0; i < 3; ++i) {
          const int32_t t = T.At(Clamp(c[i], M), 1);
          c[i] = t < c[i] ? c[i] + ((127 - s.darkColour[i]) * (t - c[i])) / 128
                          : c[i] + ((s.toneColour[i] - 128) * (t - c[i])) / 128;
        }
      }
      for (int32_t i = 0; i < 3; ++i) c[i] = Clamp(c[i], M);
    }
    if (s.tone[2]) {
      for (int32_t i = 0; i < 3; ++i) {
        const int32_t t = T.At(Clamp(c[i], M), 2);
        c[i] = t >= c[i] ? c[i] + ((s.bi1[i] - 128) * (t - c[i])) / 128 : c[i] + ((127 - s.bi2[i]) * (t - c[i])) / 128;
        c[i] = Clamp(c[i], M);
      }
    }
    for (int32_t i = 0; i < 3; ++i)
      if (s.tone[3 + i]) c[i] = T.At(Clamp(c[i], M), 3 + i);
  }

  void Paper(int32_t px, int32_t py, int32_t* c, const int32_t* cb) const {
    const Yuv yuv = ToYuv(c[0], c[1], c[2]);
    const int32_t bl = r11 ? r11[px * p11] : s.a11.At(px, py);
    int32_t d = (yuv.y - bl) / 2;
    if (s.paperH > 0 && yuv.y > (255 - s.paperH) * kS) d = (kM - yuv.y) * d / (s.paperH * kS);
    FromYuv(yuv.y + d, yuv.u, yuv.v, c);
    const int32_t I = s.paperI;
    for (int32_t i = 0; i < 3; ++i) {
      if (s.plan.dynamic && 2 * I != 100) c[i] = 2 * (I * c[i] + (50 - I) * cb[i]) / 100;
      else if (!s.plan.dynamic && I < 100) c[i] = (I * c[i] + (100 - I) * cb[i]) / 100;
      c[i] = Clamp(c[i], kM);
    }
  }

  void Dynamic(int32_t px, int32_t py, int32_t* c) const {
    const Yuv yuv = ToYuv(c[0], c[1], c[2]);
    const int32_t Y = yuv.y, e = r17 ? r17[px] : s.a17.At(px, py);
    int32_t m = (e + Y) / 2;
    if (s.dynI != 100) m = (m * s.dynI + (100 - s.dynI) * Y) / 100;
    int32_t luma = m;
    if (s.dynTonal) {
      const int32_t d = m - Y, Ls = Y / kS;
      int32_t w1, k1;
      if (Y >= kH) w1 = s.dynWeight.At(255 - Ls), k1 = 100 - s.dynHl;
      else w1 = s.dynWeight.At(Ls), k1 = 100 - s.dynS;
      const int32_t t1 = ((k1 * w1 / 50) * d) / 52;
      const int32_t w2 = (s.dynWeight.At(Ls - 64) + s.dynWeight.At(191 - Ls)) / 2;
      const int32_t t2 = (((100 - s.dynM) * w2 / 50) * d) / 52;
      luma = std::abs(t2) > std::abs(t1) ? Y + t2 : Y + t1;
    }
    FromYuv(luma, yuv.u, yuv.v, c);
    for (int32_t i = 0; i < 3; ++i) c[i] = Clamp(c[i], kM);
  }

  void Diffusion(int32_t x, int32_t y, int32_t px, int32_t py, int32_t* c) const {
    const int64_t M = kM, H = kH;
    const int32_t o = s.diffO;
    const int32_t base[3] = {c[0], c[1], c[2]};
    for (int32_t i = 0; i < 3; ++i) {
      int64_t bc = r11 ? r11[px * p11 + i] : s.a11.At(px, py, i);
      if (s.diffTones) bc = s.diffTable.At(int32_t(bc));
      const int64_t c0 = base[i];
      int64_t sv = 0, s2 = 0, r;
      if (o < 50) sv = bc >= H ? M - 2 * (M - bc) * (M - c0) / M : 2 * c0 * bc / M;
      if (o >= 1 && o <= 99) {
        const int64_t hc = c0 / 2 + kQ;
        s2 = c0 >= H ? M - 2 * (M - hc) * (M - bc) / M : 2 * hc * bc / M;
      }
      if (o <= 0) r = sv;
      else if (o < 50) r = (sv * (50 - o) + s2 * o) / 50;
      else if (o == 50) r = s2;
      else if (o < 100) r = (s2 * (100 - o) + bc * (o - 50)) / 50;
      else r = bc;
      if (s.diffI < 100) r = (s.diffI * r + (100 - s.diffI) * c0) / 100;
      c[i] = int32_t(r);
    }
    if (s.diffGradOn) {
      int32_t g = s.diffGrad.At(x, y);
      if (s.diffInvert) g = 255 - g;
      if (g != 255)
        for (int32_t i = 0; i < 3; ++i) c[i] = int32_t((int64_t(g) * c[i] + int64_t(255 - g) * base[i]) / 255);
    }
    for (int32_t i = 0; i < 3; ++i) c[i] = Clamp(c[i], kM);
  }

  void Glow(int32_t px, int32_t py, int32_t* c) const {
    const int64_t M = kM;
    int64_t gl = r13 ? r13[px] : s.a13.At(px, py);
    if (s.glowE > 0) gl = gl + gl * s.glowE / 128;
    else if (s.glowE < 0) gl = gl + (M - gl) * s.glowE / 128;
    gl = Clamp(gl, kM);
    for (int32_t i = 0; i < 3; ++i) {
      const int64_t gc = s.glowI == 100 ? s.glowK[i] : ((100 - s.glowI) * int64_t(c[i]) + s.glowI * int64_t(s.glowK[i])) / 100;
      c[i] = int32_t((gl * gc + (M - gl) * c[i]) / M);
    }
  }

  // drawn: the pixel's draws (one for mono grain, else four), when its size draws any.
  void Grain(int32_t px, int32_t py, int32_t* c, int32_t pass, const int32_t* drawn) const {
    const int32_t I = s.grainI, S = s.grainS, Q = s.grainQ, half = kH;
    // values: 0 mono, 1..3 red, green, blue
    int32_t gn[4] = {}, an[4] = {}, n[4] = {};
    auto mix = [&](int32_t* v) {
      if (Q > 0 && Q < 100)
        for (int32_t i = 1; i < 4; ++i) v[i] = (Q * v[i] + (100 - Q) * v[0]) / 100;
    };
    if (S < 20) {
      if (Q == 0) {
        gn[0] = (drawn[0] - half) * I / 200;
      } else {
        for (int32_t i = 0; i < 4; ++i) gn[i] = (drawn[i] - half) * I / 200;
        mix(gn);
      }
    }
    if (S > 0) {
      auto plane = [&](int32_t p) {
        const int32_t g = r12 && p < p12 ? r12[px * p12 + p] : s.grain.At(px, py, p);
        return (g / kGrainDiv - half) * I / 200;
      };
      if (Q == 0) an[0] = plane(0);
      else if (Q == 100) an[1] = plane(0), an[2] = plane(1), an[3] = plane(2);
      else an[0] = plane(0), an[1] = plane(1), an[2] = plane(2), an[3] = plane(3);
    }
    if (S >= 20) {
      for (int32_t i = 0; i < 4; ++i) n[i] = an[i];
      mix(n);
    } else if (S > 0) {
      for (int32_t i = 0; i < 4; ++i) n[i] = (an[i] * S + gn[i] * (20 - S)) / 20;
      mix(n);
    } else {
      for (int32_t i = 0; i < 4; ++i) n[i] = gn[i];
    }
    int32_t L = 0, Ls = 0;
    if (s.grainTonal) {
      L = (587 * c[1] + 299 * c[0] + 114 * c[2]) / 1000;
      Ls = L / kS;
    }
    const ArrayView& A = s.grainWeight;
    auto weigh = [&](int64_t nz) {
      if (s.grainTonal) {
        int64_t nB = nz, nM = nz;
        int32_t kk = 0, j = 0;
        bool band = true;
        if (pass == 1) {
          if (L < half) kk = s.grainSh, j = Ls;
          else kk = s.grainHl, j = 255 - Ls;
        } else if (L < half && s.grainSh) {
          kk = s.grainSh, j = Ls;
        } else if (s.grainHl) {
          kk = s.grainHl, j = 255 - Ls;
        } else {
          band = false;
        }
        if (band) nB = nz * ((kk + 100) * A.At(j) / 50) / 52;
        if (pass == 1 || s.grainMid) nM = nz * ((s.grainMid + 100) * ((A.At(191 - Ls) + A.At(Ls - 64)) / 2) / 50) / 52;
        nz = std::llabs(nM) > std::llabs(nB) ? nM : nB;
      }
      return nz;
    };
    // Mono grain weighs its one noise value once for the three channels.
    const int64_t mono = Q == 0 ? weigh(n[0]) : 0;
    for (int32_t ch = 0; ch < 3; ++ch) {
      const int64_t nz = Q == 0 ? mono : weigh(n[1 + ch]);
      const int64_t M = kM, cc = c[ch];
      c[ch] = Clamp(cc >= half ? M - 2 * (M - cc) * (M - half - nz) / M : 2 * (nz + half) * cc / M, kM);
    }
  }

  void Blend(int32_t* c, const int32_t* src, int32_t weight, bool colour) const {
    const int32_t gs = (213 * src[0] + 715 * src[1] + 72 * src[2]) / 1000;
    for (int32_t i = 0; i < 3; ++i)
      c[i] = Clamp((int64_t(weight) * c[i] + int64_t(255 - weight) * (colour ? src[i] : gs)) / 255, kM);
  }

  void Fade(int32_t* c, const int32_t* src) const {
    const int32_t M = kM;
    if (s.fadeMain) {
      const int32_t a = s.fadeMain;
      for (int32_t i = 0; i < 3; ++i) c[i] = Clamp(a == -100 ? src[i] : ((a + 100) * int64_t(c[i]) - a * int64_t(src[i])) / 100, M);
    }
    if (s.fadeLuma || s.fadeChroma) {
      const Yuv ys = ToYuv(src[0], src[1], src[2]), yw = ToYuv(c[0], c[1], c[2]);
      auto fade = [](int32_t a, int32_t w, int32_t sv) { return a == -100 ? sv : ((a + 100) * w - a * sv) / 100; };
      FromYuv(fade(s.fadeLuma, yw.y, ys.y), fade(s.fadeChroma, yw.u, ys.u), fade(s.fadeChroma, yw.v, ys.v), c);
      for (int32_t i = 0; i < 3; ++i) c[i] = Clamp(c[i], M);
    }
    if (s.fadeSat || s.fadeLight) {
      // The conversions inline; the source's hue is not read.
      namespace hi = hslinline;
      int32_t sh = src[0], ss = src[1], sl = src[2], wh = c[0], ws = c[1], wl = c[2];
      if (Sixteen) {
        const hi::Triple a = hi::RgbToHsl<false>(sh, ss, sl, 32768.0), b = hi::RgbToHsl(wh, ws, wl, 32768.0);
        ss = a.b, sl = a.c, wh = b.a, ws = b.b, wl = b.c;
      } else if (s.hslRange8) {
        hi::RgbToHslIn<hi::Range8, false>(hi::Range8{}, &sh, &ss, &sl);
        hi::RgbToHslIn(hi::Range8{}, &wh, &ws, &wl);
      } else {
        RgbToHslInt(&sh, &ss, &sl), RgbToHslInt(&wh, &ws, &wl);
      }
      auto fade = [](int32_t a, int32_t w, int32_t sv) { return a == -100 ? sv : ((a + 100) * w - a * sv) / 100; };
      ws = fade(s.fadeSat, ws, ss);
      wl = fade(s.fadeLight, wl, sl);
      if (Sixteen) {
        const hi::Triple o = hi::HslToRgb(wh, ws, wl, 32768.0, false);
        wh = o.a, ws = o.b, wl = o.c;
      } else if (s.hslRange8) {
        hi::HslToRgbIn(hi::Range8{}, &wh, &ws, &wl);
      } else {
        HslToRgbInt(&wh, &ws, &wl);
      }
      c[0] = Clamp(wh, M), c[1] = Clamp(ws, M), c[2] = Clamp(wl, M);
    }
  }

  static bool Outside(const int32_t* r, int32_t x, int32_t y, int32_t grow = 0) {
    return x < r[0] - grow || y < r[1] - grow || x > r[2] + grow || y > r[3] + grow;
  }

  void Frame(int32_t x, int32_t y, int32_t px, int32_t py, int32_t* c) const {
    const int32_t Fi = s.frameI;
    if (!s.frameShaped) {
      const int32_t* F = nullptr;
      if (s.outerOn && Outside(s.outer, x, y)) F = s.borderOnly ? nullptr : s.F1;
      else if (s.borderOn && Outside(s.border, x, y)) F = s.F2;
      else if (s.innerOn && Outside(s.inner, x, y)) F = s.borderOnly ? nullptr : s.F1;
      if (!F) return;
      for (int32_t i = 0; i < 3; ++i) c[i] = Fi == 100 ? F[i] : ((100 - Fi) * c[i] + Fi * F[i]) / 100;
      return;
    }
    // Full coverage (32768) reads as 255, not 256.
    const int32_t a0 = std::min(255, s.frameMask.At(px, py, 0) / 128);
    for (int32_t i = 0; i < 3; ++i) {
      int32_t cp;
      if (s.borderOnly) {
        cp = a0 == 255 ? s.F2[i] : (a0 * s.F2[i] + (255 - a0) * c[i]) / 255;
      } else {
        const int32_t a1 = std::min(255, s.frameMask.At(px, py, 1) / 128);
        const int32_t E = a0 == 255 ? s.F2[i] : (s.F1[i] * (255 - a0) + s.F2[i] * a0) / 255;
        cp = a1 == 255 ? c[i] : (a1 * c[i] + (255 - a1) * E) / 255;
      }
      c[i] = Clamp(Fi >= 100 ? cp : ((100 - Fi) * c[i] + Fi * cp) / 100, kM);
    }
  }
};

// --- the frame of the run -----------------------------------------------------

// The aging texture's noise per pixel of the render area, kept from the last
// complete render with the same noise: a preview re-render after another
// slider moved reads it instead of summing the octaves again.
struct AgingNoiseStore {
  std::vector<double> noise;
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0, dx = 0, dy = 0, octaves = 0, seed = 0;
  double frequency = 0, persistence = 0;
  bool complete = false;  // noise holds every pixel of the area
  bool read = false, write = false;  // this render's use
};
AgingNoiseStore sAgingNoise;
constexpr int64_t kAgingNoiseMaxPixels = int64_t(1) << 22;

// Thread 0, before the others start: read the kept noise, fill it in, or neither.
void DecideAgingNoise(const Setup& s, const FilterContext& k) {
  AgingNoiseStore& a = sAgingNoise;
  a.read = a.write = false;
  // Without a seed the noise's gradients are new every render.
  const int32_t seed = Value(k, 300), octaves = Value(k, 55);
  const int64_t area = int64_t(s.x1 - s.x0) * (s.y1 - s.y0);
  if (!s.agingI || s.thumbs || seed <= 0 || area < 1 || area > kAgingNoiseMaxPixels) return;
  const int32_t dx = s.agingDx, dy = s.agingDy;
  if (a.complete && a.x0 == s.x0 && a.y0 == s.y0 && a.x1 == s.x1 && a.y1 == s.y1 && a.dx == dx && a.dy == dy &&
      a.octaves == octaves && a.seed == seed && a.frequency == s.aging.frequency &&
      a.persistence == s.aging.persistence) {
    a.read = true;
    return;
  }
  a.complete = false;
  // Only a render that visits every pixel of its area fills the noise in.
  const bool whole = s.xFrom <= s.x0 && s.xTo >= s.x1 && s.yFrom <= s.y0 && s.yTo >= s.y1 &&
                     !(s.dialog && s.multi && s.split > 1) && !s.viewMask && !s.viewBrush;
  if (!whole) return;
  try {
    a.noise.resize(size_t(area));
  } catch (...) {
    return;
  }
  a.x0 = s.x0, a.y0 = s.y0, a.x1 = s.x1, a.y1 = s.y1, a.dx = dx, a.dy = dy;
  a.octaves = octaves, a.seed = seed, a.frequency = s.aging.frequency, a.persistence = s.aging.persistence;
  a.write = true;
}

// What the last pass had made of each pixel before its own last stages
// (grain, vignette, aging, frame, the blends and the write), kept from the last
// complete preview render: a re-render in which only those stages' controls
// moved starts there instead of running every pass and blur again. The key
// holds everything the earlier stages read, the input pixels included.
struct LastPassKeep {
  struct Pixel {
    int32_t c[3], src[3], m, b;
    uint16_t draws[4];  // the grain's draws (of `drawKind`)
  };
  RenderKeep<Pixel> keep;
  // A pixel's grain draws and vignette weight do not depend on its colour: a
  // re-render whose grain draws as many values a pixel (the seed is in the
  // key) or whose vignette has the same shape reads them instead of drawing
  // and measuring again. The row's generator state after its draws goes with them.
  int32_t drawKind = 0, drawCandidate = 0;  // draws a pixel the pixels hold (0: none)
  // What the draws depend on beside their count (the seed, the depth, the
  // pixels' place and the rows' visited span): while it stays, pixels made
  // anew keep the draws they hold.
  std::vector<int64_t> drawKey, drawKeyCandidate;
  std::vector<uint32_t> rowStates;
  std::vector<double> vignetteCandidate;  // the shape of this render's vignette (empty: none)
  // The weights, of the shape they were measured for; the shape's key holds
  // the pixels' place, so pixels made anew keep them.
  RenderKeepPart<uint8_t> vignette{true};
  bool readDraws = false, writeDraws = false;
  // The first pass's colours before the mask's blend and the fades (and the
  // mask's weight), for a render in which only the fades or the last stages'
  // controls moved: that render blends and fades them instead of converting
  // and toning again. Only where a later pass follows (a single pass is the
  // last pass, which the keep above holds).
  struct FirstPixel {
    int32_t c[3], src[3], m;
  };
  RenderKeep<FirstPixel> first;
  // The glow's blurred mask, which reads only the input and the glow's own
  // controls: its key holds the input's hash (of glowRows, the rows' hashes)
  // and the pixels' place.
  RenderKeepPart<uint16_t> glow{true};
  std::vector<uint64_t> glowRows;
  std::vector<int64_t> glowCandidate;  // this render's glow key (empty: no glow to keep)
};
LastPassKeep sKeep;
constexpr int64_t kKeepMaxPixels = int64_t(1) << 21;

// The controls that only the last stages read (grain, vignette, aging, frame).
bool LateControl(int32_t i) {
  static const bool* late = [] {
    static bool table[kControlCount] = {};
    for (int32_t c : {70, 71, 72, 73, 74, 134, 304,                        // grain
                      28, 236, 95, 93, 94, 96, 119,                        // vignette
                      166, 167, 242, 301, 263, 298, 299, 300, 302, 55,     // aging
                      110, 29, 68, 285, 66, 69, 65, 283, 281, 264, 271, 272, 273, 284, 279, 282})  // frame
      if (c < kControlCount) table[c] = true;
    return table;
  }();
  return i >= 0 && i < kControlCount && late[i];
}

// The fades' controls: only the fades read them, after every pass's own stages.
constexpr int32_t kFadeControls[] = {101, 203, 204, 205, 241};

// Eight bytes a step: the tables of a 16-bit render are large.
uint64_t HashBytes(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    h = (h ^ word) * 1099511628211ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

uint64_t ArrayContent(int32_t slot) {
  const void* p = GetArrayPointer(slot);
  if (!p) return 0;
  const int64_t n = int64_t(GetArrayDim(slot, 0)) * GetArrayDim(slot, 1) * GetArrayDim(slot, 2) * GetArrayDim(slot, 3);
  return HashBytes(p, size_t(n), uint64_t(n) * 31 + uint64_t(gArrayBorder[slot]));
}

// Thread 0, before the others start: whether this render may use the keep, and its key.
void DecideLastPassKeep(const Setup& s, const FilterContext& k) {
  LastPassKeep& keep = sKeep;
  keep.readDraws = keep.writeDraws = false;
  keep.glowCandidate.clear();
  const int64_t area = int64_t(s.x1 - s.x0) * (s.y1 - s.y0);
  const bool eligible = !s.thumbs && nv::IsPreviewRender(k) && area >= 1 && area <= kKeepMaxPixels && !s.viewMask &&
                        !s.viewBrush && !s.brushOn && !s.stroke && !gStrokeInProgress;
  if (!keep.keep.Begin(eligible, s.y1 - s.y0)) {
    keep.first.Begin(false, 0);
    return;
  }
  std::vector<int64_t>& key = keep.keep.Key();
  for (int32_t i = 0; i < kControlCount; ++i) key.push_back(LateControl(i) ? 0 : k.valueCache[i]);
  for (int64_t g : {k.renderLeft, k.renderRight, k.renderTop, k.renderBottom, k.passWidth, k.passHeight, k.zoom,
                    k.hostImageWidth, k.hostImageHeight, k.imageMode, k.dialogShown, k.haveMask})
    key.push_back(g);
  key.push_back(gSplitOffset.x), key.push_back(gSplitOffset.y);
  for (int32_t i : {1, 2, 4, 5}) key.push_back(gEffectPoints[i].x), key.push_back(gEffectPoints[i].y);
  key.push_back(gNoiseSeed), key.push_back(gOwnMasking), key.push_back(gDragPreview);
  for (int32_t i = 0; i < 7; ++i) key.push_back(gCurvePointCount[i]);
  for (int32_t slot : {9, 15, 19, 20, 21, 23, 70, 73, 77}) key.push_back(int64_t(ArrayContent(slot)));
  if (s.plan.G() && s.plan.glow && GetArrayPointer(13)) {
    try {
      keep.glowRows.assign(size_t(s.y1 - s.y0), 0);
      keep.glowCandidate = {s.sixteen, s.z, s.glowT, s.glowWd, Value(k, 32), Value(k, 33), Value(k, 122),
                            GetArrayDim(13, 0), GetArrayDim(13, 1), GetArrayDim(13, 2), GetArrayDim(13, 3)};
    } catch (...) {
      keep.glowCandidate.clear();
    }
  }
  // The first pass's colours before the fades: the same key without the fades' controls.
  if (keep.first.Begin(s.plan.P() || s.plan.G(), s.y1 - s.y0)) {
    std::vector<int64_t>& before = keep.first.Key();
    before = key;
    for (int32_t i : kFadeControls) before[size_t(i)] = 0;
  }
  keep.drawCandidate = s.grainI && s.grainS < 20 ? (s.grainQ == 0 ? 1 : 4) : 0;
  // Which pixels the last stages visit and where their source lies.
  const std::vector<int64_t> place = {s.x0, s.x1, s.y0, s.y1, s.xFrom, s.xTo, s.yFrom, s.yTo,
                                      s.split, s.multi, s.dialog, s.multiX, s.multiY};
  keep.drawKeyCandidate = place;
  if (!keep.glowCandidate.empty()) keep.glowCandidate.insert(keep.glowCandidate.end(), place.begin(), place.end());
  keep.drawKeyCandidate.push_back(gNoiseSeed), keep.drawKeyCandidate.push_back(s.sixteen);
  std::vector<double>& vk = keep.vignetteCandidate;
  vk.clear();
  if (s.vignetteOn) {
    const Gradient& g = s.vignette;
    vk = {double(g.kind), double(g.cx), double(g.cy), double(g.p0), double(g.W), double(g.e), g.s, g.c,
          double(g.wide), double(g.w), double(g.h), double(s.w), double(s.h), double(s.fullW >= s.fullH),
          double(s.vignetteShape), s.vignetteE, s.vignetteK, s.vignetteAspectE, double(s.vignetteInvert),
          double(nv::gVignetteTableOff)};
    for (int64_t p : place) vk.push_back(double(p));
  }
}

// Thread 0, once every thread hashed its input rows: read the kept pixels, or
// fill them in anew.
void SettleLastPassKeep(const Setup& s) {
  LastPassKeep& keep = sKeep;
  if (!keep.keep.Checking()) return;
  keep.keep.Settle(int64_t(s.x1 - s.x0) * (s.y1 - s.y0));
  // A replay of the last pass runs no first pass: what the first keep holds stays.
  if (!keep.keep.Replay()) keep.first.Settle(int64_t(s.x1 - s.x0) * (s.y1 - s.y0));
  // Pixels made anew keep their draws and weights while what those depend on stays.
  if (!keep.keep.Replay() && keep.drawKey != keep.drawKeyCandidate) keep.drawKind = 0;
  // The shape's doubles by their bits: equal bits measure the same weights.
  std::vector<int64_t> shape(keep.vignetteCandidate.size());
  if (!shape.empty()) std::memcpy(shape.data(), keep.vignetteCandidate.data(), shape.size() * sizeof(int64_t));
  // (Whether it is used, before the key is moved away: the arguments' order is unspecified.)
  const bool vignetteUsed = !shape.empty();
  keep.vignette.Settle(keep.keep, vignetteUsed, std::move(shape));
  // The glow's part with the input's hash; a replay reads nothing of it.
  const bool glowUsed = !keep.glowCandidate.empty() && !keep.keep.Replay();
  if (glowUsed) {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t r : keep.glowRows) h = (h ^ r) * 1099511628211ull;
    keep.glowCandidate.push_back(int64_t(h));
  }
  keep.glow.Settle(keep.keep, glowUsed, std::move(keep.glowCandidate));
  keep.glowCandidate.clear();
  if (!keep.keep.Replay() && !keep.keep.Write()) return;
  // What the pixels hold of the draws and weights is known again once this
  // render has filled them in to its end.
  keep.readDraws = keep.drawCandidate > 0 && keep.drawKind == keep.drawCandidate;
  keep.writeDraws = keep.drawCandidate > 0 && !keep.readDraws;
  if (keep.writeDraws) {
    keep.drawKind = 0;
    try {
      keep.rowStates.resize(size_t(s.y1 - s.y0));
    } catch (...) {
      keep.writeDraws = false;
    }
  }
}

// A barrier; thread 0 names for the benchmark's timing what came before it.
// (lead: the threads wait for thread 0 alone.)
void Meet(int32_t t, int32_t step, const char* what, bool lead = false) {
  if (t == 0) ThreadTimingLabel(step, what);
  if (lead) ThreadBarrierLead(step, -1);
  else ThreadBarrier(step, -1);
}

// The next rows of a pass after the first chunk, which is thread 0's: chunks
// that shrink as the rows run out, down to two rows.
struct RowSpan {
  int32_t first, end;
};
RowSpan TakeRows(int32_t deal, int32_t rows, int32_t chunk, int32_t n) {
  int32_t end = 0;
  const int32_t first = TakeGuidedShare(deal, rows - chunk, n, 2, &end);
  return {chunk + first, chunk + end};
}

// A recursive blur (radius in tenths) whose lines the threads share by their index.
IirBlurParamsRecord BlurOf(int32_t slot, int32_t radius10, int32_t shares) { return {slot, radius10, 0, shares}; }

// The paper's one-plane rows: groups of this many, so that 15 threads get about
// three each from a preview's 700 rows.
constexpr int32_t kPaperLanes = 16;

// The row pass of `blur` over its array, each group's rows first copied into it
// from `from` (rowBytes a row; nothing where that is the array) and, with
// `to`, into `to` as well: groups of
// adjacent rows dealt as the threads ask, one scratch block per thread (a
// share's block of its own, made and zeroed for a dozen rows, cost more than
// the rows' blur on many threads). The bytes are the share-by-share copies and
// row pass. Where the pass has no groups, the shares as before.
void RowGroupCopyBlur(const IirBlurParamsRecord& blur, int32_t lanes, int32_t deal, int32_t shares, int32_t rows,
                      const uint8_t* from, uint8_t* to, size_t rowBytes) {
  uint8_t* const data = static_cast<uint8_t*>(GetArrayPointer(blur.slot));
  IirRowGroups groups(blur, lanes);
  const int32_t n = groups.Rows(), count = groups.Groups();
  if (n <= 0 || GetArrayDim(blur.slot, 1) != rows) {
    for (int32_t q = TakeShare(deal, shares, 1); q < shares; q = TakeShare(deal, shares, 1)) {
      for (int32_t l = q; l < rows; l += shares) {
        if (to && from) std::memcpy(to + l * rowBytes, from + l * rowBytes, rowBytes);
        if (data != from && data && from) std::memcpy(data + l * rowBytes, from + l * rowBytes, rowBytes);
      }
      BlurIIRLines(blur, q, true);
    }
    return;
  }
  for (int32_t g = TakeShare(deal, count, 1); g < count && !gAbortWorkers.load(std::memory_order_relaxed);
       g = TakeShare(deal, count, 1)) {
    const size_t first = size_t(g) * size_t(n), bytes = size_t(std::min(n, rows - int32_t(first))) * rowBytes;
    if (from) {
      if (to) std::memcpy(to + first * rowBytes, from + first * rowBytes, bytes);
      if (data && data != from) std::memcpy(data + first * rowBytes, from + first * rowBytes, bytes);
    }
    groups.Blur(g);
  }
}

}  // namespace

bool nv::gVignetteTableOff = false;

namespace {
// The grain plane's level counts, a part each (nv::kLevelParts), kept between renders.
std::array<std::vector<uint32_t>, nv::kLevelParts> sLevelCounts;

template <bool Sixteen>
// The pixel's channels are stored one by one: copies of them merged into 8-byte
// loads wait for those stores to retire, on every pixel of every pass.
[[gnu::optimize("no-tree-slp-vectorize", "no-store-merging")]] int32_t RunEffectWorker(int32_t t, Setup& s) {
  FilterContext& k = gContext;
  constexpr int32_t kM = Worker<Sixteen>::kM, kS = Worker<Sixteen>::kS;
  if (t == 0) DecideAgingNoise(s, k), DecideLastPassKeep(s, k);
  // What follows needs only thread 0's decisions, and every later step deals
  // its work on demand or ends at a barrier of all: a thread that starts late
  // holds nobody up.
  Meet(t, 0, "setup", true);

  const int32_t n = std::max(gThreadCount, 1);
  const int32_t rows = s.y1 - s.y0;
  const bool P = s.plan.P(), G = s.plan.G();
  const int32_t total = std::max(1, rows * (1 + P + G));
  Worker<Sixteen> wk(s);
  const bool reportProgress = !s.thumbs && !gStrokeInProgress;

  int32_t passes[3], passCount = 0;
  passes[passCount++] = 1;
  if (P) passes[passCount++] = 2;
  if (G) passes[passCount++] = 3;
  int32_t step = 1;
  // The deals of the blurs' shares (the passes' rows take theirs by step).
  int32_t aux = 32;
  // Blur shares: four per thread, taken as the threads ask.
  const int32_t shares = 4 * n;
  // The driver deals the share's blocks itself, with one scratch block per
  // thread rather than one made and zeroed for each share.
  auto blurShares = [&](int32_t deal, const IirBlurParamsRecord& b, bool rowsPass) {
    BlurIIRPass(b, 0, rowsPass, deal);
  };
  const bool sourceX = s.split == 2 || s.split == 3 || s.split == 7 || s.split == 8;
  const bool sourceY = s.split == 4 || s.split == 5 || s.split == 9 || s.split == 10;
  const int32_t halfW = std::max((s.x1 - s.x0) / 2, 1), halfH = std::max((s.y1 - s.y0) / 2, 1);
  auto sourceOf = [&](int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
    *sx = x, *sy = y;
    if (!s.multi || !s.dialog) return;
    if (sourceX) *sx = std::clamp(s.multiX + (x - s.x0) % halfW, s.x0, s.x1 - 1);
    if (sourceY) *sy = std::clamp(s.multiY + (y - s.y0) % halfH, s.y0, s.y1 - 1);
  };
  const bool writeUnprocessed = s.dialog && s.multi && s.split > 1 && s.split != 6;
  const bool maskUsedP2 = s.maskOn;
  DrawStream draws;

  // The grain's noise plane: its fixed shares of rows (the same noise on any
  // number of threads), each share's rows blurred as soon as drawn, then the
  // columns, then the stretch of its levels.
  if (nv::gGrainNoise.pending && !nv::gGrainNoise.kept) {
    const nv::GrainNoise& g = nv::gGrainNoise;
    const IirBlurParamsRecord blur = BlurOf(12, g.radius10, nv::kNoiseShares);
    const int32_t rowDeal = aux++, columnDeal = aux++;
    for (int32_t share = TakeShare(rowDeal, nv::kNoiseShares, 1); share < nv::kNoiseShares;
         share = TakeShare(rowDeal, nv::kNoiseShares, 1)) {
      if (g.fill.colourMode < 100) NoiseFillShare(g.fill, share, nv::kNoiseShares, 0);
      if (g.fill.colourMode >= 1) NoiseFillShare(g.fill, share, nv::kNoiseShares, 1);
      if (g.radius10 > 0) BlurIIRLines(blur, share, true);
    }
    Meet(t, step++, "grain noise and row blur");
    if (g.radius10 > 0)
      for (int32_t share = TakeShare(columnDeal, nv::kNoiseShares, 1); share < nv::kNoiseShares;
           share = TakeShare(columnDeal, nv::kNoiseShares, 1))
        BlurIIRLines(blur, share, false);
    Meet(t, step++, "grain column blur");
    // The levels: the threads count the plane's parts as they ask (a 24 MP
    // plane took one thread 11 ms while the others waited), thread 0 sums the
    // counts; then the stretch of every thread's rows.
    static int32_t sLow, sHigh;
    const int32_t levelDeal = aux++;
    for (int32_t part = TakeShare(levelDeal, nv::kLevelParts, 1); part < nv::kLevelParts;
         part = TakeShare(levelDeal, nv::kLevelParts, 1))
      nv::CountPlaneLevelRows(12, part, nv::kLevelParts, sLevelCounts[size_t(part)]);
    Meet(t, step++, "grain level counts");
    if (t == 0 && !nv::PlaneLevelsOfCounts(12, sLevelCounts.data(), nv::kLevelParts, &sLow, &sHigh)) sLow = sHigh = 0;
    Meet(t, step++, "grain levels");
    // A flat plane has no range to stretch.
    if (sHigh > sLow) StretchLevelsRows(12, sLow, sHigh, t, n);
    // Later passes begin with barriers; a single pass needs the plane now.
    if (passCount == 1) Meet(t, step++, "grain stretch");
  }

  // The input the earlier stages read, row by row, for the keep's key.
  if (sKeep.keep.Checking()) {
    for (int32_t y = s.y0 + t; y < s.y1; y += n) {
      wk.Row(y);
      uint64_t h = KeepRowSeed(y);
      for (int32_t x = s.x0; x < s.x1; ++x) {
        int32_t in[3];
        wk.Input(x, y, in);
        for (int32_t i = 0; i < 3; ++i) h = KeepMix(h, in[i]);
      }
      sKeep.keep.SetRowHash(y - s.y0, h);
      if (sKeep.first.Checking()) sKeep.first.SetRowHash(y - s.y0, h);
      if (!sKeep.glowCandidate.empty()) sKeep.glowRows[size_t(y - s.y0)] = h;
    }
    Meet(t, step++, "input check");
    if (t == 0) SettleLastPassKeep(s);
    Meet(t, step++, "keep decision");
  }
  const bool replay = sKeep.keep.Replay(), keepWrite = sKeep.keep.Write();
  const bool firstReplay = sKeep.first.Replay(), firstWrite = sKeep.first.Write();
  const bool glowKept = sKeep.glow.Read(), glowKeep = sKeep.glow.Write();
  const bool readDraws = sKeep.readDraws, writeDraws = sKeep.writeDraws;
  const bool readVignette = sKeep.vignette.Read(), writeVignette = sKeep.vignette.Write();
  const int32_t drawCount = s.grainI && s.grainS < 20 ? (s.grainQ == 0 ? 1 : 4) : 0;
  const int32_t keepWidth = s.x1 - s.x0;

  for (int32_t pi = 0; pi < passCount; ++pi) {
    const int32_t pass = passes[pi];
    const bool last = pi == passCount - 1;
    // A replay starts at the last pass's own last stages.
    if (replay && !last) continue;
    if (replay) {
    } else if (pass == 2) {
      Meet(t, step++, "pass 1");
      const bool dynamic = s.plan.dynamic, paper = s.plan.paper;
      const IirBlurParamsRecord blur = BlurOf(11, (2 * (Value(k, 23) + 10) + s.z) / (2 * s.z) * 10, shares);
      const int32_t rowDeal = aux++, columnDeal = aux++;
      // The equalisation works on a copy of the luma from before the paper's blur.
      if (dynamic && !s.copy17ByRows) {
        if (t == 0 && !gAbortWorkers.load()) CopyArray(11, 17);
        Meet(t, step++, "dynamic contrast copy");
      }
      // Each share copies its rows for the equalisation before it blurs them.
      const uint8_t* from = static_cast<const uint8_t*>(GetArrayPointer(11));
      uint8_t* to = dynamic && s.copy17ByRows ? static_cast<uint8_t*>(GetArrayPointer(17)) : nullptr;
      const size_t rowBytes = size_t(GetArrayDim(11, 0)) * GetArrayDim(11, 2) * GetArrayDim(11, 3);
      if (paper && blur.radius10 > 0) {
        RowGroupCopyBlur(blur, kPaperLanes, rowDeal, shares, rows, from, to, rowBytes);
      } else if (to && from) {
        for (int32_t q = TakeShare(rowDeal, shares, 1); q < shares; q = TakeShare(rowDeal, shares, 1))
          for (int32_t l = q; l < rows; l += shares) std::memcpy(to + l * rowBytes, from + l * rowBytes, rowBytes);
      }
      // The equalisation's tiles (their count reads nothing yet).
      static int32_t sEqualizeTiles;
      if (t == 0)
        sEqualizeTiles = dynamic && !gAbortWorkers.load()
                             ? StartSharedEqualize(17, s.thumbs ? 1 : s.depthCode, Value(k, 77), 255, 255, 255, 100, 0, 0)
                             : 0;
      Meet(t, step++, "paper row blur");
      // The tiles counted, each made into its map at once (a tile's map reads
      // its own count alone), and the columns blurred side by side; then the
      // maps' application row by row on all.
      const int32_t tileDeal = aux++, tiles = sEqualizeTiles;
      for (int32_t i = TakeShare(tileDeal, tiles, 1); i < tiles; i = TakeShare(tileDeal, tiles, 1)) {
        CountSharedEqualizeTile(i);
        FinishSharedEqualizeTile(i);
      }
      if (paper && blur.radius10 > 0) blurShares(columnDeal, blur, false);
      Meet(t, step++, "paper column blur, equalisation maps");
      if (dynamic) {
        if (!gAbortWorkers.load()) ApplySharedEqualizeRows(t, n);
        Meet(t, step++, "equalisation");
        if (t == 0) ReleaseSharedEqualize();
      }
      s.a11.Bind(11);
      s.a17.Bind(17);
    } else if (pass == 3) {
      Meet(t, step++, P ? "pass 2" : "pass 1");
      // Array 11 becomes the shape of array 10; each share copies its rows
      // into it and blurs them.
      if (s.plan.diffusion) {
        if (t == 0 && !gAbortWorkers.load())
          AllocArrayInRoom(11, GetArrayDim(10, 0), GetArrayDim(10, 1), GetArrayDim(10, 2), GetArrayDim(10, 3));
        Meet(t, step++, "diffusion copy");
      }
      // The diffusion's and the glow's blurs side by side, rows then columns.
      const IirBlurParamsRecord diffusion = BlurOf(11, (2 * Value(k, 31) + s.z) / (2 * s.z) * 10, shares);
      const IirBlurParamsRecord glowBlur = BlurOf(13, (2 * Value(k, 122) + s.z) / (2 * s.z) * 10, n);
      const bool blurDiffusion = s.plan.diffusion && diffusion.radius10 > 0;
      const bool blurGlow = s.plan.glow && glowBlur.radius10 > 0;
      const int32_t rowDeal = aux++, columnDeal = aux++, glowDeal = aux++, glowRowDeal = aux++;
      if (s.plan.diffusion) {
        const uint8_t* from = static_cast<const uint8_t*>(GetArrayPointer(10));
        uint8_t* to = static_cast<uint8_t*>(GetArrayPointer(11));
        const size_t rowBytes = size_t(GetArrayDim(10, 0)) * GetArrayDim(10, 2) * GetArrayDim(10, 3);
        if (from && to && !gAbortWorkers.load()) {
          if (blurDiffusion)
            RowGroupCopyBlur(diffusion, 0, rowDeal, shares, rows, from, nullptr, rowBytes);
          else
            for (int32_t q = TakeShare(rowDeal, shares, 1); q < shares && !gAbortWorkers.load();
                 q = TakeShare(rowDeal, shares, 1))
              for (int32_t l = q; l < rows; l += shares) std::memcpy(to + l * rowBytes, from + l * rowBytes, rowBytes);
        }
      }
      if (s.plan.glow) {
        uint8_t* glow = static_cast<uint8_t*>(GetArrayPointer(13));
        const int32_t gw = GetArrayDim(13, 0);
        auto glowSource = [&](int32_t y) {
          wk.Row(y);
          for (int32_t x = s.x0; x < s.x1; ++x) {
            int32_t sx, sy, in[3];
            sourceOf(x, y, &sx, &sy);
            wk.Input(sx, sy, in);
            const int32_t L = (715 * in[1] + 213 * in[0] + 72 * in[2]) / 1000;
            const int32_t v = (s.glowT - s.glowWd < L && L < s.glowT + s.glowWd) ? kM : 0;
            const int64_t i = int64_t(y - s.y0) * gw + (x - s.x0);
            if (Sixteen) reinterpret_cast<uint16_t*>(glow)[i] = uint16_t(v);
            else glow[i] = uint8_t(v);
          }
        };
        // The kept mask (blurred already) back into its array; otherwise the
        // source in groups of adjacent rows as the threads ask, each group
        // blurred at once.
        std::unique_ptr<IirRowGroups> glowGroups;
        if (!glowKept && blurGlow) glowGroups = std::make_unique<IirRowGroups>(glowBlur, kPaperLanes);
        const int32_t glowRows = glowGroups ? glowGroups->Rows() : 0;
        if (glow && glowKept) {
          for (int32_t y = s.y0 + t; y < s.y1; y += n) {
            const size_t at = size_t(int64_t(y - s.y0) * keepWidth);
            if (Sixteen)
              std::memcpy(reinterpret_cast<uint16_t*>(glow) + int64_t(y - s.y0) * gw, &sKeep.glow.values[at],
                          size_t(keepWidth) * 2);
            else
              for (int32_t x = 0; x < keepWidth; ++x) glow[int64_t(y - s.y0) * gw + x] = uint8_t(sKeep.glow.values[at + x]);
          }
        } else if (glow && glowRows > 0 && GetArrayDim(13, 1) == rows) {
          const int32_t count = glowGroups->Groups();
          for (int32_t g = TakeShare(glowRowDeal, count, 1); g < count; g = TakeShare(glowRowDeal, count, 1)) {
            if (gAbortWorkers.load(std::memory_order_relaxed)) return 1;
            for (int32_t y = s.y0 + g * glowRows, end = std::min(s.y1, y + glowRows); y < end; ++y) glowSource(y);
            glowGroups->Blur(g);
          }
        } else {
          for (int32_t y = s.y0 + t; glow && y < s.y1; y += n) {
            if (gAbortWorkers.load(std::memory_order_relaxed)) return 1;
            glowSource(y);
          }
          // This thread's mask rows are the rows it blurs.
          if (blurGlow && !glowKept) BlurIIRLines(glowBlur, t, true);
        }
      }
      if (blurDiffusion || blurGlow) {
        Meet(t, step++, "diffusion row blur, glow source");
        if (blurDiffusion) blurShares(columnDeal, diffusion, false);
        if (blurGlow && !glowKept) blurShares(glowDeal, BlurOf(13, glowBlur.radius10, shares), false);
      }
      Meet(t, step++, "diffusion and glow column blur");
      s.a11.Bind(11);
      s.a13.Bind(13);
    }
    if (gAbortWorkers.load()) return 1;

    uint8_t* a10 = static_cast<uint8_t*>(GetArrayPointer(10));
    uint8_t* a11 = pass == 1 && P ? static_cast<uint8_t*>(GetArrayPointer(11)) : nullptr;
    const int32_t w10 = GetArrayDim(10, 0), w11 = GetArrayDim(11, 0);
    // Rows in chunks as the threads ask: a row's result does not depend on the
    // thread (its grain draws are seeded by the row), and threads that the
    // system serves unequally, or rows of unequal cost, even out.
    // Thread 0, which reports the progress and sees the user's abort, always
    // starts with the first chunk: every pass has its progress calls. The
    // rest shrink as the rows run out, so that the threads end together.
    const int32_t deal = step, chunk = ShareChunk(rows, n);
    for (RowSpan r = t == 0 ? RowSpan{0, chunk} : TakeRows(deal, rows, chunk, n); r.first < rows;
         r = TakeRows(deal, rows, chunk, n))
    for (int32_t y = s.y0 + r.first, end = s.y0 + std::min(rows, r.end); y < end; ++y) {
      if (t == 0 && reportProgress && UpdateProgress(y - s.y0 + pi * rows, total)) gAbortWorkers.store(1);
      if (gAbortWorkers.load(std::memory_order_relaxed)) return 1;
      const int32_t py = y - s.y0;
      wk.Row(y);
      wk.PassRow(py, pass, last);
      // The glow's mask, blurred whole by now, into its keep.
      if (last && glowKeep && s.a13) {
        const size_t at = size_t(int64_t(py) * keepWidth);
        for (int32_t x = 0; x < keepWidth; ++x) sKeep.glow.values[at + x] = uint16_t(s.a13.At(x, py));
      }
      // Grain noise seeded per row: the same grain for every thread count.
      const bool rowSeeded = last && s.grainI && s.grainS < 20;
      draws.Start(uint32_t(y) * 4095u + uint32_t(gNoiseSeed), kM);
      for (int32_t x = s.x0; x < s.x1; ++x) {
        int32_t sx, sy;
        sourceOf(x, y, &sx, &sy);
        if (x < s.xFrom || x >= s.xTo || y < s.yFrom || y >= s.yTo) {
          if (pass == 1 && writeUnprocessed) {
            int32_t in[3];
            wk.Input(sx, sy, in);
            if (s.split > 6) in[0] = in[1] = in[2] = (213 * in[0] + 715 * in[1] + 72 * in[2]) / 1000;
            wk.Output(x, y, in);
          }
          // The blurs between the passes read the whole intermediate image, so
          // a pass before the last fills in the side that is not shown too.
          if (last) continue;
        }
        const int32_t px = x - s.x0;
        int32_t in[3], c[3], src[3];
        const bool firstKept = pass == 1 && firstReplay;
        const bool needInput = (pass == 1 && !firstKept) || s.ownMasking || (pass == 2 && maskUsedP2);
        if (needInput) wk.Input(sx, sy, in);
        int32_t m, b;
        if (replay) {
          const LastPassKeep::Pixel& kept = sKeep.keep.pixels[size_t(int64_t(py) * keepWidth + px)];
          for (int32_t i = 0; i < 3; ++i) c[i] = kept.c[i], src[i] = kept.src[i];
          m = kept.m, b = kept.b;
        } else if (firstKept) {
          // (No brush: a brush's render keeps nothing.)
          const LastPassKeep::FirstPixel& kept = sKeep.first.pixels[size_t(int64_t(py) * keepWidth + px)];
          for (int32_t i = 0; i < 3; ++i) c[i] = kept.c[i], src[i] = kept.src[i];
          m = kept.m, b = 255;
        } else {
        if (pass == 1) {
          c[0] = in[0], c[1] = in[1], c[2] = in[2];
        } else {
          if (wk.r10)
            for (int32_t i = 0; i < 3; ++i) c[i] = wk.r10[px * wk.p10 + i];
          else
            for (int32_t i = 0; i < 3; ++i) c[i] = s.a10.At(px, py, i);
        }
        m = wk.Mask(sx, sy, c);
        b = wk.Brush(sx, sy, c);
        if (pass == 1 && (s.viewMask || s.viewBrush)) {
          int32_t g = s.viewMask ? (s.viewBrush ? m * b / 255 : m) : b;
          g *= kS;
          const int32_t grey[3] = {g, g, g};
          wk.Output(x, y, grey);
          continue;
        }
        src[0] = c[0], src[1] = c[1], src[2] = c[2];
        if (pass == 1) {
          const int32_t grey = wk.Convert(c, in);
          if (s.selectiveOn) wk.Selective(c, in, grey);
          if (s.labIntensity) wk.Lab(c);
          if (s.gradOn) wk.GradFilter(sx, sy, c, in);
          wk.Curves(c, in);
          if (firstWrite) {
            LastPassKeep::FirstPixel& kept = sKeep.first.pixels[size_t(int64_t(py) * keepWidth + px)];
            for (int32_t i = 0; i < 3; ++i) kept.c[i] = c[i], kept.src[i] = src[i];
            kept.m = m;
          }
        } else if (pass == 2) {
          if (s.plan.paper) wk.Paper(px, py, c, src);
          if (s.plan.dynamic) wk.Dynamic(px, py, c);
          if (maskUsedP2) src[0] = in[0], src[1] = in[1], src[2] = in[2];
        } else {
          if (s.plan.diffusion) wk.Diffusion(sx, sy, px, py, c);
          if (s.plan.glow) wk.Glow(px, py, c);
        }
        if (last && keepWrite) {
          LastPassKeep::Pixel& kept = sKeep.keep.pixels[size_t(int64_t(py) * keepWidth + px)];
          for (int32_t i = 0; i < 3; ++i) kept.c[i] = c[i], kept.src[i] = src[i];
          kept.m = m, kept.b = b;
        }
        }
        if (last) {
          const size_t at = size_t(int64_t(py) * keepWidth + px);
          LastPassKeep::Pixel* kept = readDraws || writeDraws ? &sKeep.keep.pixels[at] : nullptr;
          if (s.grainI) {
            int32_t drawn[4];
            for (int32_t i = 0; i < drawCount; ++i) {
              drawn[i] = readDraws ? kept->draws[i] : draws.Draw();
              if (writeDraws) kept->draws[i] = uint16_t(drawn[i]);
            }
            wk.Grain(px, py, c, pass, drawn);
          }
          if (s.vignetteOn) {
            const int32_t v = readVignette ? sKeep.vignette.values[at] : wk.Vignette(sx, sy);
            if (writeVignette) sKeep.vignette.values[at] = uint8_t(v);
            // Full coverage keeps the pixel: its mix with the colour is not made.
            for (int32_t i = 0; i < 3 && v != 255; ++i) {
              const int32_t vc = s.vignetteI == 100 ? s.vignetteColour[i]
                                                    : ((100 - s.vignetteI) * c[i] + s.vignetteI * s.vignetteColour[i]) / 100;
              c[i] = Clamp((int64_t(v) * c[i] + int64_t(255 - v) * vc) / 255, kM);
            }
          }
          if (s.agingI) {
            AgingPixel a = s.aging;
            a.x = sx + s.agingDx, a.y = sy + s.agingDy;
            a.inRed = c[0], a.inGreen = c[1], a.inBlue = c[2];
            AgingNoiseStore& kept = sAgingNoise;
            if (kept.read || kept.write) {
              double& f = kept.noise[size_t(int64_t(sy - s.y0) * (s.x1 - s.x0) + (sx - s.x0))];
              if (kept.write) f = AgingNoise(a);
              ApplyAgingTextureWithNoise(a, f);
            } else {
              ApplyAgingTexture(a);
            }
            c[0] = a.outRed, c[1] = a.outGreen, c[2] = a.outBlue;
          }
        }
        if (s.maskOn) wk.Blend(c, src, m, s.maskColourBlend);
        if (s.brushOn) wk.Blend(c, src, b, s.brushColourBlend);
        wk.Fade(c, src);
        if (!last) {
          const int64_t i = (int64_t(py) * w10 + px) * 3;
          for (int32_t ch = 0; ch < 3; ++ch) {
            const int32_t v = Clamp(c[ch], kM);
            if (!a10) break;
            if (Sixteen) reinterpret_cast<uint16_t*>(a10)[i + ch] = uint16_t(v);
            else a10[i + ch] = uint8_t(v);
          }
          if (a11) {
            const int32_t l = Clamp((299 * c[0] + 587 * c[1] + 114 * c[2]) / 1000, kM);
            const int64_t j = int64_t(py) * w11 + px;
            if (Sixteen) reinterpret_cast<uint16_t*>(a11)[j] = uint16_t(l);
            else a11[j] = uint8_t(l);
          }
          continue;
        }
        if (s.frameI) wk.Frame(x, y, px, py, c);
        if (s.ownMasking) {
          const int32_t kk = GetMaskPixel(x, y);
          if (kk < 255)
            for (int32_t i = 0; i < 3; ++i) c[i] = int32_t((int64_t(kk) * c[i] + int64_t(255 - kk) * in[i]) / 255);
        }
        wk.Output(x, y, c);
      }
      // The thread's generator ends the row where the draws left it.
      if (rowSeeded && readDraws) SeedRandom(sKeep.rowStates[size_t(py)]);
      else if (rowSeeded) SeedRandom(draws.state);
      if (rowSeeded && writeDraws) sKeep.rowStates[size_t(py)] = draws.state;
    }
  }
  return 1;
}
}  // namespace

void FinishAgingNoise(bool complete) {
  if (sAgingNoise.write && complete) sAgingNoise.complete = true;
  sAgingNoise.read = sAgingNoise.write = false;
  // The last pass's keep likewise: only a render that ran to its end made it.
  sKeep.keep.Finish(complete);
  if (sKeep.writeDraws && complete) sKeep.drawKind = sKeep.drawCandidate, sKeep.drawKey = sKeep.drawKeyCandidate;
  sKeep.vignette.Finish(complete);
  sKeep.first.Finish(complete);
  sKeep.glow.Finish(complete);
  sKeep.readDraws = sKeep.writeDraws = false;
}

int32_t NoirvaneEffectWorker(int32_t t) {
  FilterContext& k = gContext;
  Setup s;
  s.Build(k);
  SeedRandom(uint32_t(t) * 4095u + uint32_t(gNoiseSeed));
  if (nv::PreviewSkipped(k)) return 1;
  if (!s.thumbs && t == 0 && (!k.haveMask || !k.dialogShown)) gOwnMasking = 0;
  return s.sixteen ? RunEffectWorker<true>(t, s) : RunEffectWorker<false>(t, s);
}
