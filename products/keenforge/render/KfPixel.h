// The arithmetic of Keenforge's sharpening worker for one pixel: the six
// edge-mask views and the sharpening pipeline (colour-noise removal, glow,
// single, dual and adaptive radius with halo, tonal and peak limits, surface
// and soften, colour protection, grain, Lab resaturation, fade, high pass,
// black and white, the host's mask). Portable: the worker gathers the inputs
// from the image and the intermediate arrays, the native tests feed it cases.
// Products of image values are formed in 64 bits.
#pragma once

#include <cstdint>

#include "framework/fields/ArrayFields.h"

enum KfKind : int32_t { kKfRgb = 0, kKfGrey = 1, kKfLab = 2, kKfCmyk = 3 };

// The image kind of a host mode (3/11 RGB, 1/10 grey, 9/12 Lab, 4/13 CMYK); -1 other.
int32_t KfKindOfMode(int32_t imageMode);
// Colour planes of a kind: 3, 1, 3, 4.
int32_t KfPlanes(int32_t kind);
// The radius percentage of a radius in tenths: 0 gives 50, above 80 gives 400.
int32_t KfRadiusPercent(int32_t r);

// Hue and saturation 0..255 of an 8-bit colour (the framework's conversion in the worker).
typedef void (*KfHueSatFn)(int32_t r, int32_t g, int32_t b, int32_t* hue, int32_t* saturation);

// What every pixel of a pass shares: the working scale, the amounts after the
// soft-proof rule and the control values the pipeline reads.
struct KfAmounts {
  int32_t kind = kKfRgb;
  bool sixteen = false;
  int32_t maxv = 255, s = 1, mid = 128, W = 255;
  int32_t E = 0, S = 0;    // edge and surface amounts (percent)
  int32_t pA = 100, pB = 100;
  int32_t method = 0;      // 0 single, 1 dual, 2 adaptive
  int32_t edgeMask = 0;    // 0 off, 1..6 views
  int32_t lightness = 0;   // control 7
  int32_t glow = 0;        // control 20
  int32_t glowColour[3] = {0, 0, 0};
  int32_t noiseRemove = 0; // control 81, active with Noise Size > 0
  bool noiseActive = false;
  int32_t whiteHalo = 0, blackHalo = 0, shadows = 0, highlights = 0, blackPeak = 0, whitePeak = 0;
  int32_t hiddenIntensity = 0;  // control 128
  int32_t minMax = 100;         // control 23
  bool surfaceUsesEdgeBlur = false;  // Dual Radius with equal radii, no median and Sharpen on
  int32_t soften = 0;        // control 11
  int32_t surfacePercent = 0;  // control 16
  int32_t resaturate = 0;    // control 67
  int32_t protectStrength[3] = {0, 0, 0};
  int32_t protectThreshold[3] = {0, 0, 0};  // strength * 128 / 100
  // KfProtectWeight by colour distance 0..255 for the threshold protectWeightsFor[i]
  // (KfAmountsFromControls builds them; -1: not built).
  int32_t protectWeightsFor[3] = {-1, -1, -1};
  uint8_t protectWeights[3][256] = {};
  int32_t protectColour[3][3] = {};
  FieldView protectTable[3];  // 256 x 256 x 3 bytes, by hue and saturation
  KfHueSatFn hueSat = nullptr;
  FieldView detailCurve;      // array 14
  int32_t grain = 0, grainType = 0;  // controls 40, 29
  // Where KfGrainTabled holds: a thread's own kKfGrainDraws entries, each
  // kKfGrainUnset or the offset of that draw, which KfGrainRun fills as it
  // meets them (null: every draw computed).
  int32_t* grainTable = nullptr;
  int32_t fade = 0;           // control 198
  bool highPass = false, blackWhite = false, hostMask = false;
};

// The per-thread constants from the control values (valueCache of 256 entries)
// for a pass of that kind and depth, the soft-proof rule included when
// softProof is set (the dialog shows the Softproof zoom).
void KfAmountsFromControls(const int32_t* v, int32_t kind, bool sixteen, bool dialogShown, KfAmounts* a);

// The inputs of one pixel, at its (possibly remapped) source position.
struct KfPixelIn {
  int32_t p0[4] = {0, 0, 0, 0};  // source planes of the kind
  int32_t rgb[3] = {0, 0, 0};    // the source colour the edge-mask views read
  int32_t e = 0;                 // edge value after the edge curve
  int32_t gv = 0;                // glow curve value
  int32_t a0 = 0, a1 = 0, a6 = 0, a7 = 0, a8 = 0;
  int32_t a3[4] = {0, 0, 0, 0};
  int32_t a4[2] = {0, 0};
  int32_t mask = 255;
  int32_t eHalves = 2, sHalves = 2;   // split-view factors in halves (0..4): E' = E * halves / 2
};

// One edge-mask view pixel (mode 1..6) into out[0..planes-1].
void KfEdgeMaskPixel(const KfAmounts& a, const KfPixelIn& in, int32_t out[4]);
// One sharpened pixel into out[0..planes-1], clamped to 0..maxv; grain draws
// from *state.
void KfSharpenPixel(const KfAmounts& a, const KfPixelIn& in, uint32_t* state, int32_t out[4]);

// A run of pixels of the plain path as planes side by side, each array holding
// the run's length rounded up to four: the source planes, the edge value after
// its curve, arrays 0 and 1 and the planes of array 3.
struct KfRun {
  const int32_t* p[3] = {};
  const int32_t* e = nullptr;
  const int32_t* a0 = nullptr;
  const int32_t* a1 = nullptr;
  const int32_t* a3[3] = {};
  // Adaptive Radius: arrays 7 and 8 and the detail weight (KfDetailWeight of array 6).
  const int32_t* a7 = nullptr;
  const int32_t* a8 = nullptr;
  const int32_t* m = nullptr;
  // With grain: each pixel's draw (KfGrainOffset, in the pixels' order).
  const int32_t* grain = nullptr;
  // With glow the source planes above are the glowing colour and these the
  // colour before it (after colour-noise removal); null: the same planes.
  const int32_t* p1[3] = {};
  // The weights 0..255 of the colour protections that are on (KfProtectRun).
  const int32_t* protect[3] = {};
  // With the host's selection: its value at each pixel.
  const int32_t* mask = nullptr;
};
// The colour before the sharpening of a run (RGB or grey): colour-noise
// removal from the source planes and array 4's pair (p1), then glow from the
// glow curve's value (p2). Arrays n rounded up to four long.
struct KfColourIn {
  const int32_t* p[3] = {};
  const int32_t* a4[2] = {};
  const int32_t* gv = nullptr;
};
void KfColourRun(const KfAmounts& a, const KfColourIn& in, int32_t n, int32_t* const p1[3], int32_t* const p2[3]);
// The weight 0..255 by which colour protection i pulls a pixel back to its
// colour, from the pixel's hue and saturation (0..255).
int32_t KfProtectWeight(const KfAmounts& a, int32_t i, int32_t hue, int32_t saturation);
// The weights of the protections that are on for n pixels of colour p1 (RGB).
void KfProtectRun(const KfAmounts& a, const int32_t* const p1[3], int32_t n, int32_t* const w[3]);
// Whether protection i is on for these amounts.
bool KfProtectOn(const KfAmounts& a, int32_t i);
// The detail weight Adaptive Radius blends its two radii by, from array 6.
int32_t KfDetailWeight(const KfAmounts& a, int32_t a6);
// The next grain value less the middle grey, drawn from *state.
int32_t KfGrainOffset(const KfAmounts& a, uint32_t* state);
// KfGrainOffset of n pixels in order into out.
void KfGrainRun(const KfAmounts& a, uint32_t* state, int32_t n, int32_t* out);
// Whether a pixel's grain offset is a function of its one draw (the uniform and
// two-sided exponential grains), so that a table by draw can give it.
bool KfGrainTabled(const KfAmounts& a);
constexpr int32_t kKfGrainDraws = 32768;
constexpr int32_t kKfGrainUnset = INT32_MIN;
// Whether KfSharpenRun gives KfSharpenPixel's values for these amounts (split
// factors 2): RGB or grey, any method, with the colour steps prepared by
// KfColourRun and KfProtectRun.
bool KfRunApplies(const KfAmounts& a);
// n pixels of that path into out[0..planes-1] (each n rounded up to four long).
void KfSharpenRun(const KfAmounts& a, const KfRun& in, int32_t n, int32_t* const out[3]);
// Whether KfSharpenSingle8 gives KfSharpenRun's values for these amounts:
// 8-bit RGB or grey, Single Radius of amount 1..1024 with the whole share on
// the sharpened value and no optional step, on a processor with AVX2.
bool KfSingle8Applies(const KfAmounts& a);
// That path over n pixels of interleaved 8-bit planes (3 or 1, as the kind)
// with their blurred grey a0 (clamped to 0..255 here) into out (the same
// layout; may be in). For RGB, grey (when given) holds each pixel's luminance
// (299 r + 587 g + 114 b) / 1000, which is then read instead of computed.
void KfSharpenSingle8(const KfAmounts& a, const uint8_t* in, const int32_t* a0, int32_t n, uint8_t* out,
                      const uint8_t* grey = nullptr);
// Which of arrays 0, 1 and 3 KfSharpenRun reads for these amounts (the others
// may be left unfilled).
struct KfRunReads {
  bool a0 = false, a1 = false, a3 = false;
};
KfRunReads KfRunInputs(const KfAmounts& a);

// The before-render lookup tables, entries 0..M (M 255, or 32768 for 16 bits).
// The edge-mask curve and the glow curve apply while Remove (6), Intensity (9),
// Lightness (7), Equalize (15) or Contrast (30) move off their neutral values.
bool KfEdgeCurveActive(const int32_t* v);
// curve receives M + 1 entries; glow (may be null) the glow curve alike.
void KfEdgeCurves(const int32_t* v, bool sixteen, int32_t* curve, int32_t* glow);
// The details-map curve of Min <-> Max (23) below 100.
void KfDetailCurve(int32_t minMax, bool sixteen, int32_t* curve);
