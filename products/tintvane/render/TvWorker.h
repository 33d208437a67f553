// The effect worker's per-render setup and its stage helpers (effect_worker.cpp),
// shared with the pass loop (worker_passes.cpp). Every thread builds the same
// Setup from the control values before the first barrier.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/Arrays.h"
#include "framework/FilterContext.h"
#include "products/tintvane/render/TvStages.h"

namespace tvw {

// GetArrayValue and SetArrayValue of one slot with the slot's layout read
// once: the passes read their fields per pixel (same clamping, same answers).
struct ArrayReader {
  void* data = nullptr;
  int32_t xs = 0, ys = 0, planes = 0, bytes = 0, border = 0;
  int64_t byteSize = 0;
  explicit ArrayReader(int32_t slot) {
    if (!ArraySlotNumber(slot) || !gArrayData[slot]) return;
    data = gArrayData[slot];
    xs = gArrayXSize[slot], ys = gArrayYSize[slot], planes = gArrayPlanes[slot];
    bytes = gArrayElementBytes[slot], border = gArrayBorder[slot], byteSize = gArrayByteSize[slot];
  }
  // SetArrayValue's store: the unclamped place, nothing written outside the memory.
  void Set(int32_t x, int32_t y, int32_t c, int32_t v) const {
    if (!data) return;
    const int64_t i = ((int64_t(border) + y) * xs + border + x) * planes + c;
    if (i < 0 || i * bytes >= byteSize) return;
    switch (bytes) {
      case 1: static_cast<uint8_t*>(data)[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); break;
      case 2: static_cast<uint16_t*>(data)[i] = uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v); break;
      case 4: static_cast<int32_t*>(data)[i] = v; break;
      default: break;
    }
  }
  [[gnu::always_inline]] int32_t Get(int32_t x, int32_t y, int32_t c) const {
    if (!data || c < 0 || c >= planes) return 0;
    x = x < -border ? -border : (x > xs - border - 1 ? xs - border - 1 : x);
    y = y < -border ? -border : (y > ys - border - 1 ? ys - border - 1 : y);
    const int64_t i = ((int64_t(border) + y) * xs + border + x) * planes + c;
    switch (bytes) {
      case 1: return static_cast<const uint8_t*>(data)[i];
      case 2: return static_cast<const uint16_t*>(data)[i];
      case 4: return static_cast<const int32_t*>(data)[i];
      default: return 0;
    }
  }
};

struct SelectiveEntry {
  int32_t amount[4];
  int32_t tolerance;
  int32_t hue[7];
  bool any;
  // The entry's divisors: its rising and falling hue spans and 101 - tolerance.
  tv::Divisor rise, fall, weight;
};

struct Setup {
  // The render's slot n is base + n (0, or a slot bank's first for a render beside others).
  int32_t base = 0;
  int32_t S(int32_t n) const { return base + n; }
  bool sixteen = false, thumbs = false, dialog = false, wide = true;
  tv::Scale sc;
  tv::Divisor byD{1};  // sc.D's
  const int32_t* v = nullptr;
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0, W = 1, H = 1, zoom = 1;
  int32_t cx[6] = {}, cy[6] = {};
  tv::Conditions cond;
  bool general = false, showMask = false, showBrush = false, grain = false, vignette = false, frame = false;
  bool paper = false, diffusion = false, main = false;
  // The general stages are tone stage 1 alone on each channel (no luminance
  // form) with its table built: one look-up a channel.
  bool firstToneOnly = false;
  // That table over every stored value, clamped to the working range, for
  // whole rows: 256 bytes in 8 bits, 65536 words in 16 bits.
  std::vector<uint8_t> tone8;
  std::vector<uint16_t> tone16;
  int32_t maskMode = 0;
  bool maskActive = false, brushActive = false, shaped = false, hostMask = false;
  tv::Gradient maskGradient, grad, nd, diffGrad;
  tv::Rgb c15;
  int32_t l15 = 0, brushIntensity = 0, t0 = 0, t1 = 1;
  tv::Warmth warmth{};
  std::vector<int32_t> a26, a20, a23, a14, a15, a73[7], a9[9];
  tv::Rgb chi, clo, classic[3], enhanced[3];
  // The false colour rows' sums (at least 1), each row's mix divides by.
  tv::Divisor classicSum[3], enhancedSum[3];
  SelectiveEntry entries[9] = {};
  tv::Vignette vig;
  tv::FrameGeometry fg;
  int32_t split = 0;
  bool multi = false;
  int32_t xFrom = 0, xTo = 0, yFrom = 0, yTo = 0, multiX = 0, multiY = 0;
  int32_t grainSize = 0, texturePlanes = 0;
  // A thumbnail's work image (array 41), read and written in place: its
  // layout once, not per sample.
  ArrayReader thumb{-1};
  bool earlyTables = false;  // EarlyTables has run
  // The depth mode gives Hsl.h's integer conversions the 8-bit range (the
  // stages then make them inline on it).
  bool hsl8 = false;
};

// earlyTables false: without the earlier stages' tables, for EarlyTables to add.
Setup MakeSetup(const FilterContext& k, int32_t base, bool earlyTables = true);
void EarlyTables(Setup& s);
// `to` (with no tables yet) takes the table rows' blocks of `from`, emptied,
// for EarlyTables to fill again without fresh memory.
void KeepTableMemory(Setup& to, Setup& from);
void PrepareEntries(Setup& s);
// The divisors the stages take from the set-up (the scale's, the false colour
// rows' sums, the selective entries'), from its present values.
void PrepareDivisors(Setup& s);
tv::Rgb Input(const Setup& s, int32_t x, int32_t y);
void Output(const Setup& s, int32_t x, int32_t y, tv::Rgb c);
int32_t MaskWeight(const Setup& s, tv::Rgb p, int32_t x, int32_t y);
int32_t BrushWeight(const Setup& s, tv::Rgb p, int32_t x, int32_t y);
int32_t VignetteWeight(const Setup& s, int32_t x, int32_t y);
// cHsl: c's HSL as ToHsl gives it, where it is known.
inline tv::Rgb FalseColour(const Setup& s, tv::Rgb c, const int32_t* cHsl = nullptr);
// inHsl: the HSL of the input on the 8-bit scale, where it is known.
inline tv::Rgb Selective(const Setup& s, tv::Rgb c, tv::Rgb in, const int32_t* inHsl = nullptr);
inline tv::Rgb GeneralStages(const Setup& s, tv::Rgb c);
// The general colour stages (the tone tables and what follows them).
inline tv::Rgb General(const Setup& s, tv::Rgb c) {
  if (s.firstToneOnly) {
    const int32_t* t = s.a73[0].data();
    const int32_t last = int32_t(s.a73[0].size()) - 1;
    return tv::Rgb{t[tv::Clamp(c.r, 0, last)], t[tv::Clamp(c.g, 0, last)], t[tv::Clamp(c.b, 0, last)]};
  }
  return GeneralStages(s, c);
}
// Whether a main pass that is the only pass does nothing but the first tone
// table, per channel, to every pixel it writes: it may then go a row at a time.
bool ToneTableAlone(const Setup& s);
// The first tone table over `count` values (every sample of a row of pixels
// whose planes are all colour), bytes to bytes and words to words. In may be out.
void ToneRow8(const uint8_t* in, uint8_t* out, int64_t count, const uint8_t* table);
void ToneRow16(const uint16_t* in, uint16_t* out, int64_t count, const uint16_t* table);
// The same over `pixels` pixels of three colour samples with planes of their
// own a pixel on each side (the others are left alone).
void ToneRowPlanes8(const uint8_t* in, int32_t inPlanes, uint8_t* out, int32_t outPlanes, int64_t pixels,
                    const uint8_t* table);
void ToneRowPlanes16(const uint16_t* in, int32_t inPlanes, uint16_t* out, int32_t outPlanes, int64_t pixels,
                     const uint16_t* table);
// fHsl: where the HSL of f is put (fHslKnown: where it is read from); its hue
// is not read, nor put.
inline tv::Rgb FadeHsl(const Setup& s, tv::Rgb c, tv::Rgb f, int32_t* fHsl = nullptr, bool fHslKnown = false);
inline tv::Rgb Diffusion(const Setup& s, const ArrayReader& a11, tv::Rgb p, int32_t x, int32_t y);
inline tv::Rgb Paper(const Setup& s, const ArrayReader& a11, tv::Rgb p, int32_t x, int32_t y);

// The worker's passes for a render beside others: all rows on the calling
// thread, the arrays from slot base on.
void RunWorkerAlone(const FilterContext& k, int32_t base);

// After a render on the render threads: what its last pass kept counts for
// the next render only if it ran to its end.
void FinishLastPassKeep(bool ranToEnd);
// Nothing of the last pass's keep is held after this (for tests: a first render).
void ForgetLastPassKeep();
// The render made the grain field (array 12) anew, freed it or left it as it
// may not be (not the kept field again): the noise kept from its samples is not its.
void GrainFieldChanged();

}  // namespace tvw

#include "products/tintvane/render/TvWorkerStages.h"
