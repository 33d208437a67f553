// The correction core: set-up and cast parameters, the cast pass, the
// contrast pass and the final tone pass. Thread t takes rows t, t + N, ... of
// every pass (or chunks of rows as they ask); thread 0 builds the tables
// between barrier steps. Counts that every thread adds to are kept per thread and summed by
// thread 0 after the step, so the result never depends on the thread count.
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/engine/HuelaveEngine.h"
#include "framework/Hsl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Corrects a picture region in up to three passes that several threads share: colour cast, then
// contrast, then tone. HlPrepareRun sizes the per-thread storage first; after that every thread
// calls HlRunThread with its own index. Each thread derives the same Ctx from the shared inputs,
// so all of them choose the same passes and meet the same barrier steps. The cast pass reads the
// input pixels, while the two later passes read the output and write back to it. Thread 0 alone
// fills the shared tables, histograms and sums, and a barrier step follows before the others read
// them.
constexpr int32_t kExposure = 8, kExposureFix = 9, kMulti = 12, kSensitivity = 13, kAutoContrast = 20, kPrecise = 21,
                  kHistoFix = 24, kSplitView = 25, kSampleMode = 31, kBoost = 33, kBw = 39, kContrast = 40,
                  kHighlights = 41, kShadows = 43, kSatFix = 49, kHContrast = 51, kSContrast = 52, kSatMethod = 54,
                  kSaturation = 55, kCastType = 60, kCastHighlights = 81, kCastShadows = 82, kBwBefore = 83;

// The correction for one source colour: factors m and offsets d per channel, with the type that
// decides which of them CorrectCast uses. The defaults leave a pixel unchanged.
struct CastParams {
  double m[3] = {1, 1, 1};
  int32_t d[3] = {0, 0, 0};
  int32_t type = 0;
};

// Everything a thread derives once at the start of the run.
struct Ctx {
  const HlRun* run;
  const int32_t* V;
  // At 16 bits these are 128, 32640 (255 x 128), 16384, 32768 and 32768. A sample may therefore
  // equal the table size, one past the last index, which is why lookups go through At.
  int32_t s, max, half, top, n;  // depth scale, white level, half level, sample top, table size
  int32_t x0, x1, y0, y1;
  // Half-open ranges: cx1 and cy1 are the first column and row left uncorrected.
  int32_t cx0, cx1, cy0, cy1;  // corrected region
  int32_t dx, dy;
  bool dialog, sixteen, multi, whole;
  bool tone, contrast, multiSplit, castActive, pass1, greenOn;
  int32_t split;
};

// Each step can be undone (a shifted xor, or a product with an odd number), so different inputs
// always give different outputs.
uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352dU;
  h ^= h >> 15;
  h *= 0x846ca68bU;
  h ^= h >> 16;
  return h;
}

// The Histo Fix draw of 0 or 1 for one channel of one pixel in one pass.
int32_t Dither(const Ctx& c, int32_t pass, int32_t x, int32_t y, int32_t channel) {
  // The draw depends only on the seed, pass, channel and position, never on the thread or the
  // order of rows, so a run with the same seed repeats exactly.
  uint32_t h = c.run->in.noiseSeed * 0x9e3779b9U;
  // Channels are 0 to 2, so four keys per pass keep the draws apart: pass 2, channel 1 gives 9.
  h = Mix(h ^ uint32_t(pass * 4 + channel));
  h = Mix(h ^ uint32_t(x));
  h = Mix(h ^ uint32_t(y));
  return int32_t(h >> 31);
}

// Indexes outside the table read its nearest end, so a 16-bit sample of 32768 uses entry 32767. A
// table that was not built reads as 0.
int32_t At(const std::vector<int32_t>& table, int64_t i) {
  if (table.empty()) return 0;
  return table[size_t(std::clamp<int64_t>(i, 0, int64_t(table.size()) - 1))];
}

int32_t HueOf(int32_t r, int32_t g, int32_t b) {
  // The source triple is on the 8-bit scale; the framework's HSL works on the depth's scale.
  const int32_t k = GetDepthMode() == 16 ? 128 : 1;
  return RgbToHslComponentUncached(r * k, g * k, b * k, 0) / k;
}

void HslColour(int32_t h, int32_t s, int32_t l, int32_t* out) {
  const int32_t k = GetDepthMode() == 16 ? 128 : 1;
  for (int32_t i = 0; i < 3; ++i) out[i] = HslToRgbComponentUncached(h * k, s * k, l * k, i) / k;
}

// Ratios (type 4 and the stripe views) and offsets of a source and target.
CastParams FormParams(const Ctx& c, const int32_t* src, const int32_t* tgt, int32_t type, bool precise) {
  // For a source of (100, 150, 200), the plain form matches red and blue to green: offsets 50, 0,
  // -50 or factors 1.5, 1, 0.75. The precise form aims at the weighted luma instead, here 14 + 21
  // + 107 = 142, and so gives offsets 42, -8, -58.
  CastParams p;
  p.type = type;
  // Raised to 1 because they are divisors below; the offsets use the unraised source.
  const int32_t R = std::max(src[0], 1), G = std::max(src[1], 1), B = std::max(src[2], 1);
  const int32_t sample = c.V[kSampleMode];
  const int32_t L = 72 * src[2] / 1000 + 212 * src[0] / 1000 + 715 * src[1] / 1000;
  // The split views above 6 fill both sets, because their stripes may switch the type after the
  // parameters are formed.
  if (type == 4 || c.split > 6) {
    if (sample == 5 && precise) {
      p.m[0] = double(std::max(tgt[0], 1)) / R, p.m[1] = double(std::max(tgt[1], 1)) / G;
      p.m[2] = double(std::max(tgt[2], 1)) / B;
    } else if (!c.V[kPrecise] || !precise) {
      p.m[0] = double(src[1]) / R, p.m[1] = 1.0, p.m[2] = double(src[1]) / B;
    } else {
      p.m[0] = double(L) / R, p.m[1] = double(L) / G, p.m[2] = double(L) / B;
    }
  }
  if (type != 4 || c.split > 6) {
    if (sample == 5 && precise) {
      for (int i = 0; i < 3; ++i) p.d[i] = std::max(tgt[i], 1) - src[i];
    } else if (!c.V[kPrecise] || !precise) {
      p.d[0] = src[1] - src[0], p.d[1] = 0, p.d[2] = src[1] - src[2];
    } else {
      for (int i = 0; i < 3; ++i) p.d[i] = L - src[i];
    }
  }
  return p;
}

// Type 2 is resolved from the source colour: 4 when green exceeds both others, as in (100, 150,
// 120), otherwise 5 for a hue below 25, otherwise 3. Splits 11 to 14 override that choice with 3.
// Any other type passes through.
int32_t CastType(const Ctx& c, const int32_t* src) {
  int32_t k = c.V[kCastType];
  if (k == 2) {
    if (src[0] < src[1] && src[2] < src[1]) k = 4;
    else if (HueOf(src[0], src[1], src[2]) < 25) k = 5;
    else k = 3;
    if (c.split >= 11 && c.split <= 14) k = 3;
  }
  return k;
}

void Saturate(const Ctx& c, int32_t* p) {
  const int32_t v = c.V[kSaturation];
  // The neutral is taken before the loop changes a channel, so all three move about the same
  // value.
  const int32_t n = HlSaturationNeutral(c.V[kSatMethod], p[0], p[1], p[2]);
  // The slider becomes a percentage of the distance from the neutral: 50 gives 200, -50 gives 50
  // and -100 gives 0. With a neutral of 100, a channel of 200 becomes 300 at 50 and 150 at -50.
  // Values out of range stay so until Write clamps them.
  const int64_t f = v >= 0 ? 2 * v + 100 : v + 100;
  for (int i = 0; i < 3; ++i) p[i] = int32_t((p[i] * f + (100 - f) * n) / 100);
}

void Grey(int32_t* p) { p[0] = p[1] = p[2] = (715 * p[1] + 212 * p[0] + 72 * p[2]) / 1000; }

// The luma-keeping rebuild of a pixel around a new luma Y.
void Rebuild(int32_t Y, int32_t* p) {
  // The channels are copied first because p is overwritten while they are still needed.
  const int32_t r = p[0], g = p[1], b = p[2];
  // Both differences are kept at twice their size, which loses less to integer division, and the
  // 2000 below halves them again. Rebuilding (200, 100, 50) around 120 gives u = -83, w = 108 and
  // the pixel (195, 96, 47). For a grey pixel both are 0, so it stays grey.
  const int32_t u = (500 * b - 331 * g - 169 * r) / 500, w = (500 * r - 418 * g - 82 * b) / 500;
  p[0] = Y + 1402 * w / 2000;
  p[1] = Y - (714 * w + 346 * u) / 2000;
  p[2] = Y + 1771 * u / 2000;
}

void Read(const Ctx& c, bool output, int32_t x, int32_t y, int32_t* p) {
  const HlPixels& px = c.run->px;
  // The input is the untouched picture; the output holds what earlier passes wrote.
  auto get = output ? px.getOutput : px.getInput;
  for (int i = 0; i < 3; ++i) p[i] = get(px.user, x, y, i);
}

// Clamping and the selection-mask blend; old is the pixel the pass read.
void Write(const Ctx& c, int32_t x, int32_t y, int32_t* p, const int32_t* old, const int32_t* unmasked) {
  const HlPixels& px = c.run->px;
  // Clamped in the caller's own array, so a histogram or sum taken after Write counts values in
  // range.
  for (int i = 0; i < 3; ++i) p[i] = std::clamp(p[i], 0, c.top);
  if (c.run->in.maskRule && px.getMask) {
    const int32_t m = px.getMask(px.user, x, y);
    // Outside the selection nothing is written, unless the caller passes a replacement pixel, as
    // the cast pass does for multi views whose pixels come from another place.
    if (m <= 0) {
      if (unmasked) px.setOutput(px.user, x, y, unmasked[0], unmasked[1], unmasked[2]);
      return;
    }
    // At mask 128, a new 200 over an old 100 gives (25600 + 12700) / 255 = 150. A mask of 255 or
    // more takes the new value whole.
    if (m < 255)
      for (int i = 0; i < 3; ++i) p[i] = int32_t((int64_t(m) * p[i] + int64_t(255 - m) * old[i]) / 255);
  }
  px.setOutput(px.user, x, y, p[0], p[1], p[2]);
}

bool Aborted(const HlRun& run) { return run.hooks.aborted && run.hooks.aborted(run.hooks.user); }

// Every thread counts its own steps: all of them meet the same sequence.
bool Step(HlRun& run, int32_t* step) {
  // The counter advances even when there is no barrier hook. A false answer means that the thread
  // must leave, and the callers pass it straight up.
  ++*step;
  if (run.hooks.barrier && !run.hooks.barrier(run.hooks.user, *step)) return false;
  return !Aborted(run);
}


// Thread 0's progress report over all passes that run, in thousandths of a
// pass; it may ask the run to stop.
bool Progress(HlRun& run, int32_t t, int32_t pass, int32_t done, int32_t total) {
  // Half of pass 1 reports 1500. A true answer from the hook is a request to stop, handed on
  // through the abort hook; the other threads only look at the aborted hook.
  if (t == 0 && run.hooks.progress &&
      run.hooks.progress(run.hooks.user, pass * 1000 + int32_t(int64_t(done) * 1000 / std::max(total, 1)),
                         run.passCount * 1000)) {
    if (run.hooks.abort) run.hooks.abort(run.hooks.user);
    return false;
  }
  return !Aborted(run);
}

// The rows of one pass for one thread: interleaved (t, t + N, ...), or in
// chunks as the threads ask when the caller deals shares. No row's result
// depends on the thread that does it.
class RowDealer {
 public:
  RowDealer(HlRun& run, int32_t t, int32_t deal, int32_t y0, int32_t y1)
      : run_(run), deal_(deal), y0_(y0), count_(std::max(y1 - y0, 0)), cur_(y0 + t), end_(y0) {
    // About 16 chunks per thread, so that a slow thread holds up the end only a little: 1600 rows
    // and 4 threads give chunks of 25. The minimum of 1 keeps small regions moving.
    chunk_ = std::max(1, count_ / (run.threads * 16));
    // Now cur_ equals end_, so the first Next asks for a chunk.
    if (run.hooks.takeShare) cur_ = y0;
  }
  bool Next(int32_t* y) {
    if (!run_.hooks.takeShare) {
      if (cur_ >= y0_ + count_) return false;
      *y = cur_;
      // With three threads and y0 = 10, thread 1 gets rows 11, 14, 17 and so on.
      cur_ += run_.threads;
      return true;
    }
    if (cur_ >= end_) {
      // The hook deals row indexes counted from 0. deal_ tells the loops apart (0 cast, 1
      // contrast, 2 copy, 3 final), so each of them starts from its own first row.
      const int32_t first = run_.hooks.takeShare(run_.hooks.user, deal_, count_, chunk_);
      if (first >= count_) return false;
      cur_ = y0_ + first;
      // The last chunk may be short: with 110 rows and chunks of 25, the one starting at 100 ends
      // at 110.
      end_ = y0_ + std::min(first + chunk_, count_);
    }
    *y = cur_++;
    return true;
  }

 private:
  HlRun& run_;
  int32_t deal_, y0_, count_, cur_, end_, chunk_ = 1;
};

// Multi: the source position that makes every split area show the same section.
void MultiSource(const Ctx& c, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
  const double z = c.run->in.zoom, SX = c.run->in.splitX, SY = c.run->in.splitY;
  const int32_t w = c.x1 - c.x0, h = c.y1 - c.y0;
  auto wrap = [](int32_t v, int32_t m) { return m > 0 ? v % m : 0; };
  switch (c.split) {
    case 2:
    // With x0 = 0, w = 400, splitX = 100 and zoom 1, both x = 50 and x = 250 read column 50 + 50 =
    // 100, so the two halves show the same section.
    case 3: *sx = c.x0 + int32_t((SX - c.x0) / (2 * z)) + wrap(x - c.x0, w / 2); break;
    case 4:
    case 5: *sy = c.y0 + int32_t((SY - c.y0) / (2 * z)) + wrap(y - c.y0, h / 2); break;
    // The section length is rounded up by the + 1 so that seven of them cover the whole height:
    // 100 rows give 15, and 7 x 15 = 105.
    case 8: *sy = c.y0 + int32_t((SY - c.y0) * 6 / (7 * z)) + wrap(y - c.y0, h / 7 + 1); break;
    case 7: *sx = c.x0 + int32_t((SX - c.x0) * 6 / (7 * z)) + wrap(x - c.x0, w / 7 + 1); break;
    case 9:
    case 11:
    case 12:
    case 13:
    case 14:
      *sy = c.y0 + int32_t((SY - c.y0) * 5 / (6 * z)) + wrap(y - c.y0, h / 6 + 1);
      if (c.split >= 13) *sx = c.x0 + int32_t((SX - c.x0) * 5 / (6 * z)) + wrap(x - c.x0, w / 6 + 1);
      break;
    default: break;
  }
  *sx = std::clamp(*sx, c.x0, c.x1 - 1);
  *sy = std::clamp(*sy, c.y0, c.y1 - 1);
}

// Offset 150 of a span of 600 in 6 parts is stripe 1. The answer can equal parts when the offset
// reaches the span, which happens once the split has been dragged.
int32_t Stripe(int64_t offset, int64_t span, int32_t parts) {
  return span > 0 ? std::clamp(int32_t(offset * parts / span), 0, parts) : 0;
}

// The per-row (and, for the grids, per-column) source of the stripe views.
bool StripeSource(const Ctx& c, int32_t x, int32_t y, int32_t* src) {
  const int32_t rowJ = Stripe(y - c.dy - c.y0, c.y1 - c.y0, 6);
  const int32_t colC = Stripe(x - c.dx - c.x0, c.x1 - c.x0, 6);
  switch (c.split) {
    case 11: HslColour(rowJ * 255 / 6, 64, 128, src); return true;
    case 12:
    case 14: {
      // Stripe 0 stands for 1000 K and each further one for 1000 K more.
      const int32_t T = (rowJ + 1) * 1000;
      const int32_t r = HuelaveTemperatureRed(T), g = HuelaveTemperatureGreen(T), b = HuelaveTemperatureBlue(T);
      // The weights 64 and 191 add up to 255, so about a quarter of the colour is kept over its
      // grey mean: (255, 100, 50) has the mean 135 and becomes (165, 126, 113).
      const int32_t a = ((r + g + b) / 3) * 191;
      src[0] = (64 * r + a) / 255, src[1] = (64 * g + a) / 255, src[2] = (64 * b + a) / 255;
      if (c.split == 14) {
        // Columns 0 to 5 give the weights 85, 43, 0, 42, 85 and 128: the colour fades to grey at
        // column 2 and grows stronger again after it.
        const int32_t w = std::abs((128 - 256 * colC) / 6 + 64);
        const int32_t a2 = ((src[0] + src[1] + src[2]) / 3) * (255 - w);
        for (int i = 0; i < 3; ++i) src[i] = (w * src[i] + a2) / 255;
      }
      return true;
    }
    case 13: {
      const int32_t sat = std::abs((128 - 256 * colC) / 6 + 64);
      HslColour(rowJ * 255 / 6, sat, 128, src);
      return true;
    }
    case 9: {
      const int32_t span = c.y1 - c.y0;
      // The first half of the height runs from mid grey to the source colour and the second half
      // goes on past it. A source channel of 100 gives 128 in stripe 0, 100 in stripe 3 and 91 in
      // stripe 4.
      const int32_t q = span > 0 ? int32_t(int64_t(y - c.dy - c.y0) * 200 / span) : 0;
      const int32_t* s0 = c.run->in.sourceColour;
      for (int i = 0; i < 3; ++i) {
        if (q < 100) {
          const int32_t a = std::abs(rowJ * 200 / 6 - 100);
          src[i] = s0[i] + (128 - s0[i]) * a / 100;
        } else {
          const int32_t a = rowJ * 200 / 6 - 100;
          src[i] = s0[i] - (128 - s0[i]) * a / 100;
        }
      }
      return true;
    }
    default: return false;
  }
}

// Maps stripes 0 to 6 to types 3, 4, 5, 7, 8, 9 and 10. Type 6 is left out; CorrectCast has no
// case for it.
int32_t StripeType(int32_t j) { return j + 3 < 6 ? j + 3 : j + 4; }

void CorrectCast(const Ctx& c, const CastParams& cp, int32_t x, int32_t y, int32_t* p) {
  const int32_t k = cp.type;
  // Working copies, because the highlight and shadow sliders change them with each pixel's
  // brightness.
  double m[3] = {cp.m[0], cp.m[1], cp.m[2]};
  int32_t d[3] = {cp.d[0], cp.d[1], cp.d[2]};
  const int32_t* V = c.V;
  if (V[kCastHighlights] != 0 || V[kCastShadows] != 0) {
    const int64_t i = ((p[0] + p[1] + p[2]) / 3) / c.s;
    for (int ch = 0; ch < 3; ++ch) {
      // A factor is handled as its distance from 1 in 128ths, so that the same blend serves
      // factors and offsets: 1.5 becomes 64, and 1 becomes 0.
      const int64_t base = k == 4 ? int64_t(128 * m[ch]) - 128 : d[ch];
      int64_t v;
      if (i < 128) {
        const int64_t w = 128 - i, f = V[kCastShadows] + 100;
        // The shadow slider acts fully at black and fades out toward the middle. With an offset of
        // 20 and the slider at 50, black gets 30, brightness 64 gets (1280 + 1920) / 128 = 25, and
        // the middle gets 20.
        v = (i * base + ((f * base) / 100) * w) / 128;
      } else {
        const int64_t w = i - 128, f = V[kCastHighlights] + 100;
        // At brightness 128 the weight w is 0, so this half starts with the plain value and joins
        // the shadow half without a jump.
        v = ((256 - i) * base + ((f * base) / 100) * w) / 128;
      }
      if (k == 4) m[ch] = (v + 128) / 128.0;
      else d[ch] = int32_t(v);
    }
  }
  // Taken before the loop changes any channel, so all three read the ramps at the same brightness.
  const int32_t a = (p[0] + p[1] + p[2]) / 3;
  const bool histo = V[kHistoFix] != 0;
  for (int ch = 0; ch < 3; ++ch) {
    // Without greenOn the parameters aim at green itself, which then has nothing to correct.
    if (ch == 1 && !c.greenOn) continue;
    int64_t v = p[ch];
    const int64_t dd = d[ch];
    const int32_t noise = histo ? Dither(c, 1, x, y, ch) * c.s : 0;
    switch (k) {
      case 3:
      case 7:
        // The ramp brings the offset in from black and reaches almost its full size at the middle:
        // with ramp3 at 8 bits, an offset of 20 gives 19 at brightness 127 and the full 20 from
        // 128 on.
        if (a < c.half) v += (int64_t(At(k == 3 ? c.run->ramp3 : c.run->ramp6, a)) * dd) / 255;
        else v += dd * c.s;
        break;
      case 9: v += (int64_t(At(c.run->ramp6, a)) * dd) / 255; break;
      case 10: v += dd * c.s; break;
      case 4: v = int64_t(v * m[ch]) + noise; break;
      case 5: {
        // Dividing by the root makes the shift grow with the square root of the sample: at 8 bits
        // an offset of 20 adds 10 at 64 and 20 at 255. The root is 0 only for samples of 0 or
        // less, which stay as they are.
        const int32_t w = At(c.run->root14, v);
        if (w != 0) v += (v * dd) / w;
        break;
      }
      case 8:
        if (v > c.max + dd) v = 2 * v - c.max - noise;
        else if (v < dd * c.s) v = 2 * v + noise;
        else v += dd * c.s;
        break;
      default: break;
    }
    // A quarter of the integer range leaves room for later code to add three channels without
    // overflow.
    p[ch] = int32_t(std::clamp<int64_t>(v, INT32_MIN / 4, INT32_MAX / 4));
  }
}

void SetUp(Ctx& c, HlRun& run) {
  const HlRunInputs& in = run.in;
  c.run = &run;
  c.V = in.values;
  const int32_t* V = c.V;
  c.sixteen = in.sixteenBit;
  c.s = c.sixteen ? 128 : 1;
  c.max = c.sixteen ? 32640 : 255;
  c.half = c.sixteen ? 16384 : 128;
  c.top = c.sixteen ? 32768 : 255;
  c.n = c.sixteen ? 32768 : 256;
  c.x0 = in.x0, c.x1 = in.x1, c.y0 = in.y0, c.y1 = in.y1;
  c.dialog = in.dialogShown;
  c.split = c.dialog ? V[kSplitView] : 0;
  c.multi = c.dialog && V[kMulti] != 0;
  c.whole = in.x0 == 0 && in.y0 == 0 && in.x1 == in.passWidth && in.y1 == in.passHeight;
  c.tone = V[kExposureFix] != 0 || V[kSplitView] == 16 || V[kHighlights] != 0 || V[kShadows] != 0;
  // Exposure alone is done in the contrast pass, but only when no tone pass follows, because that
  // pass applies it too; it must not act twice.
  c.contrast = V[kContrast] != 0 || (V[kExposure] != 0 && !c.tone);
  c.multiSplit = V[kMulti] != 0 && V[kSplitView] >= 2;
  bool differs = false;
  // Compared with the copy that HlPrepareRun took, because thread 0 may raise castTarget while
  // other threads are still in here.
  for (int i = 0; i < 3; ++i) differs = differs || in.castSource[i] != run.givenTarget[i];
  c.castActive = differs && V[kCastType] >= 2;
  // Saturation brings in this pass only when neither later pass runs, since the last suitable pass
  // applies it.
  c.pass1 = c.castActive || V[kContrast] != 0 || V[kExposureFix] != 0 ||
            (V[kSaturation] != 0 && !c.contrast && !c.tone) || (V[kSplitView] >= 11 && V[kSplitView] <= 14) ||
            c.multiSplit;
  c.greenOn = V[kPrecise] != 0 || V[kSampleMode] == 5;
  const int32_t zoom = std::max(in.zoom, 1);
  // The drag is measured in screen pixels and is brought to picture pixels here. Multi views do
  // not shift their sections, so it is 0 for them.
  c.dx = c.multi ? 0 : int32_t(in.splitX / zoom);
  c.dy = c.multi ? 0 : int32_t(in.splitY / zoom);
  c.cx0 = c.x0, c.cx1 = c.x1, c.cy0 = c.y0, c.cy1 = c.y1;
  if (c.dialog) {
    // Clamped so that a far drag leaves an empty or a full region, never one outside the picture.
    // With columns 0 to 400 and dx = -50, split 2 corrects columns 150 to 399 and split 3 columns
    // 0 to 149.
    const int32_t mx = std::clamp(c.x0 + (c.x1 - c.x0) / 2 + c.dx, c.x0, c.x1);
    const int32_t my = std::clamp(c.y0 + (c.y1 - c.y0) / 2 + c.dy, c.y0, c.y1);
    if (c.split == 2) c.cx0 = mx;
    else if (c.split == 3) c.cx1 = mx;
    else if (c.split == 4) c.cy0 = my;
    else if (c.split == 5) c.cy1 = my;
  }
}

bool Inside(const Ctx& c, int32_t x, int32_t y) { return x >= c.cx0 && x < c.cx1 && y >= c.cy0 && y < c.cy1; }

void BuildRamps(const Ctx& c, HlRun& run) {
  const int32_t n = c.n, s = c.s;
  run.ramp3.assign(size_t(n), 0);
  run.ramp6.assign(size_t(n), 0);
  run.root14.assign(size_t(n), 0);
  for (int32_t i = 0; i < n; ++i) {
    // A quarter sine that climbs from 0 at black to about 254 x s near the middle, where
    // CorrectCast changes over to the full offset.
    run.ramp3[size_t(i)] = int32_t(std::sin(i * 6.2831853 / (s * 509.0)) * s * 254);
    // A bell: about 2 x s at black, 128 x s a quarter of the way up, a peak near 254 x s at the
    // middle, then down again toward white.
    run.ramp6[size_t(i)] = int32_t(std::sin((192.0 * s + i) * 6.2831853 / (s * 256.0)) * s * 126) + 128 * s;
    // The square root on a 0 to 255 scale at either depth: at 8 bits, entry 64 holds 127.
    run.root14[size_t(i)] = int32_t(std::pow(i / (255.0 * s), 0.5) * 255);
  }
}

void SumShares(HlRun& run, int32_t row) {
  std::vector<int32_t>& h = run.hist[row];
  // Row 0 is never sized unless this run measures, and then there is nothing to add.
  if (h.empty()) return;
  for (auto& share : run.threadHist) {
    for (size_t i = 0; i < h.size() && i < share.size(); ++i) h[i] += share[i];
    // Emptied so that the next pass starts its counts from 0 and nothing is added twice.
    std::fill(share.begin(), share.end(), 0);
  }
}

void SumExposure(HlRun& run) {
  for (size_t i = 0; i < run.threadSum.size(); ++i) {
    run.kept->exposureSum += run.threadSum[i];
    run.kept->exposureCount += run.threadCount[i];
    run.threadSum[i] = run.threadCount[i] = 0;
  }
}

void Bin(const Ctx& c, HlRun& run, int32_t t, const int32_t* p) {
  std::vector<int32_t>& share = run.threadHist[size_t(t)];
  if (share.empty()) return;
  const int64_t v = (int64_t(p[0]) + p[1] + p[2]) / 3;
  // The last bin also takes means beyond the table, such as 32768 at 16 bits.
  ++share[size_t(std::clamp<int64_t>(v, 0, int64_t(share.size()) - 1))];
  (void)c;
}

// Pass 1: the cast pass.
bool CastPass(const Ctx& c, HlRun& run, int32_t t) {
  const int32_t* V = c.V;
  int32_t src[3] = {run.in.castSource[0], run.in.castSource[1], run.in.castSource[2]};
  const int32_t* tgt = run.givenTarget;
  const int32_t k0 = CastType(c, src);
  CastParams base = FormParams(c, src, tgt, k0, true);
  const bool stripes = c.dialog && run.in.dragState != 89;
  const bool satHere = V[kSaturation] != 0 && !c.contrast && !c.tone;
  // When this is false the pass only measures: the loop still runs, but no pixel is written.
  const bool writes = c.castActive || c.multiSplit || satHere;
  // With contrast set, the contrast pass takes these sums instead, from its own results.
  const bool stats = c.dialog && V[kExposureFix] > 6 && V[kContrast] == 0 && c.whole;
  const bool hist = c.dialog && c.whole && ((V[kExposureFix] >= 2 && V[kExposureFix] <= 5) || V[kContrast] != 0);
  const bool swatch = c.dialog && (c.split == 9 || c.split == 11 || c.split == 12);
  const int32_t swatchX = c.x0 + ((c.x1 - c.x0) * 5) / 100;
  int64_t sum = 0, count = 0;
  RowDealer rows(run, t, 0, c.y0, c.y1);
  for (int32_t y; rows.Next(&y);) {
    if (!Progress(run, t, 0, y - c.y0, c.y1 - c.y0)) return false;
    CastParams rowParams = base;
    int32_t rowSrc[3] = {src[0], src[1], src[2]};
    if (stripes && (c.split == 9 || c.split == 11 || c.split == 12)) {
      StripeSource(c, c.x0, y, rowSrc);
      // The clamp gives a stripe view a usable type even when the chosen type is below 3.
      rowParams = FormParams(c, rowSrc, tgt, std::clamp(k0, 3, 10), false);
    }
    if (stripes && c.split == 8) {
      // With a height of 700 and no drag, row 250 falls in stripe 2 and shows type 5. The outer
      // clamp holds dragged rows to the first or last stripe.
      rowParams.type = StripeType(std::clamp(int32_t(int64_t(y - c.y0 - c.dy) * 7 / std::max(c.y1 - c.y0, 1)), 0, 6));
    }
    for (int32_t x = c.x0; x < c.x1; ++x) {
      // Fresh copies for each pixel, so that a column's type or colour does not carry over to the
      // next.
      CastParams cp = rowParams;
      int32_t pixSrc[3] = {rowSrc[0], rowSrc[1], rowSrc[2]};
      if (stripes && c.split == 7)
        cp.type = StripeType(std::clamp(int32_t(int64_t(x - c.x0 - c.dx) * 7 / std::max(c.x1 - c.x0, 1)), 0, 6));
      if (stripes && (c.split == 13 || c.split == 14)) {
        StripeSource(c, x, y, pixSrc);
        cp = FormParams(c, pixSrc, tgt, std::clamp(k0, 3, 10), false);
      }
      int32_t sx = x, sy = y;
      if (c.multi) MultiSource(c, x, y, &sx, &sy);
      int32_t p[3], read[3];
      Read(c, false, sx, sy, read);
      std::copy(read, read + 3, p);
      // Pixels outside the region skip the correction but still reach Write, which puts the input
      // value in the output.
      if (Inside(c, x, y)) {
        if (V[kBw] && V[kBwBefore] == 1) Grey(p);
        if (c.castActive) CorrectCast(c, cp, x, y, p);
        if (swatch && x < swatchX)
          for (int i = 0; i < 3; ++i) p[i] = pixSrc[i] * c.s;
        if (satHere) Saturate(c, p);
        if (stats) sum += (int64_t(p[0]) + p[1] + p[2]) / c.s, ++count;
      }
      if (writes) {
        Write(c, x, y, p, read, c.multiSplit ? read : nullptr);
      } else {
        // Nothing was written, so the histogram must count the pixel as it was read, not the
        // changed copy.
        std::copy(read, read + 3, p);
      }
      if (hist) Bin(c, run, t, p);
    }
  }
  run.threadSum[size_t(t)] += sum;
  run.threadCount[size_t(t)] += count;
  return true;
}

// The weights add up to 1000, so a grey pixel's luma is its own value.
int32_t Luma(const int32_t* p) { return (587 * p[1] + 299 * p[0] + 114 * p[2]) / 1000; }

// Pass 2: the contrast pass.
bool ContrastPass(const Ctx& c, HlRun& run, int32_t t, int32_t* step) {
  const int32_t* V = c.V;
  const bool autoContrast = V[kContrast] > 0 && V[kAutoContrast] != 8;
  const bool manual = V[kContrast] != 0 && V[kAutoContrast] == 8;
  // Without a fresh histogram the levels already in kept are used.
  if (t == 0 && autoContrast && c.dialog && !run.hist[0].empty())
    HlAutoLevels(run.hist[0], c.sixteen, V[kBoost], V[kAutoContrast], V[kContrast], &run.kept->levelLow,
                 &run.kept->levelHigh);
  // No thread may read the levels before thread 0 has set them; the step after the curve is built
  // does the same for curve7.
  if (!Step(run, step)) return false;
  const bool exposure = V[kExposure] != 0 && !c.tone;
  // The curve spans the depth's own white (Max): on 32767 a 16-bit white would
  // stop short of the curve's end, where a steep curve greys it.
  if (t == 0 && exposure) HlBuildCurve(HlExposurePercent(V[kExposure]), c.max, V[kSensitivity], run.curve7);
  if (t == 0 && c.whole && V[kExposureFix] > 6) run.kept->exposureSum = 0, run.kept->exposureCount = 0;
  if (!Step(run, step)) return false;
  const int32_t low = int32_t(run.kept->levelLow), high = int32_t(run.kept->levelHigh);
  const int32_t h = (high - low) / 2, a = c.s * V[kContrast];
  const bool satFix = V[kSatFix] != 0, histo = V[kHistoFix] != 0;
  const bool bw = (!run.pass1Ran || !c.castActive) && V[kBw] && V[kBwBefore] == 1;
  const bool sat = V[kSaturation] != 0 && !c.tone;
  const bool histRow = c.dialog && c.whole && V[kExposureFix] >= 2 && V[kExposureFix] <= 5;
  const bool stats = c.dialog && c.whole && V[kExposureFix] > 6;
  int64_t sum = 0, count = 0;
  RowDealer rows(run, t, 1, c.y0, c.y1);
  for (int32_t y; rows.Next(&y);) {
    if (!Progress(run, t, c.pass1 ? 1 : 0, y - c.y0, c.y1 - c.y0)) return false;
    if (y < c.cy0 || y >= c.cy1) continue;
    for (int32_t x = c.cx0; x < c.cx1; ++x) {
      int32_t p[3], old[3];
      Read(c, true, x, y, old);
      std::copy(old, old + 3, p);
      if (bw) Grey(p);
      // Equal levels would divide by 0. With levels 20 and 220 at 8 bits, 120 becomes 255 x 100 /
      // 200 = 127.
      if (autoContrast && high != low) {
        const int64_t span = high - low;
        if (!satFix) {
          for (int i = 0; i < 3; ++i)
            p[i] = int32_t(int64_t(c.max) * (p[i] - low) / span + (histo && !c.sixteen ? Dither(c, 2, x, y, i) : 0));
        } else {
          // Only the luma is stretched here; Rebuild puts the colour differences back around it,
          // so saturation does not rise with contrast.
          const int32_t Y = int32_t(int64_t(c.max) * (Luma(p) - low) / span + (histo ? Dither(c, 2, x, y, 0) * c.s : 0));
          Rebuild(Y, p);
        }
      }
      // The line runs through 0 at a and leaves h in place. With h = 127 and a = 20, the samples
      // 20, 127 and 200 become 0, 127 and 213. The test avoids dividing by 0.
      if (manual && h != a) {
        if (!satFix) {
          for (int i = 0; i < 3; ++i)
            p[i] = int32_t(int64_t(p[i] - a) * h / (h - a) + (histo ? Dither(c, 3, x, y, i) * c.s : 0));
        } else {
          Rebuild(int32_t(int64_t(Luma(p) - a) * h / (h - a) + (histo ? Dither(c, 3, x, y, 0) * c.s : 0)), p);
        }
      }
      if (exposure) {
        // The contrast step can overshoot either end, and values out of range would skew the luma
        // used below.
        for (int i = 0; i < 3; ++i) p[i] = std::clamp(p[i], 0, c.max);
        if (!satFix) {
          for (int i = 0; i < 3; ++i) p[i] = At(run.curve7, p[i]) + (histo ? Dither(c, 4, x, y, i) * c.s : 0);
        } else {
          Rebuild(At(run.curve7, (114 * p[2] + 587 * p[1] + 299 * p[0]) / 1000) + (histo ? Dither(c, 4, x, y, 0) * c.s : 0),
                  p);
        }
      }
      if (sat) Saturate(c, p);
      Write(c, x, y, p, old, nullptr);
      if (histRow) Bin(c, run, t, p);
      if (stats) sum += (int64_t(p[0]) + p[1] + p[2]) / c.s, ++count;
    }
  }
  run.threadSum[size_t(t)] += sum;
  run.threadCount[size_t(t)] += count;
  return true;
}

// Thread 0's exposure-fix measurement before the final pass.
void MeasureExposureFix(const Ctx& c, HlRun& run, bool contrastRan) {
  const int32_t* V = c.V;
  const int32_t v9 = V[kExposureFix];
  if (v9 >= 2 && v9 <= 5) {
    if (run.hist[0].empty()) return;
    // The second row is filled by the contrast pass only; without that pass, the result of the
    // cast pass stands in for it.
    if (!contrastRan) run.hist[1] = run.hist[0];
    std::vector<int32_t> bins(256, 0);
    const size_t per = c.sixteen ? 128 : 1;
    // Brings either depth to 256 bins: at 16 bits, entry 20000 is counted in bin 156.
    for (size_t i = 0; i < run.hist[1].size() && i / per < 256; ++i) bins[i / per] += run.hist[1][i];
    run.kept->exposureFixAmount = HlExposureSearch(bins, v9, V[kSensitivity]) - 100;
  } else if (v9 >= 7) {
    const HlRunInputs& in = run.in;
    const bool neutral = std::equal(in.castSource, in.castSource + 3, in.castTarget);
    if (neutral && V[kContrast] == 0 && c.whole) {
      int64_t sum = 0, count = 0;
      for (int32_t y = c.y0; y < c.y1; ++y)
        for (int32_t x = c.x0; x < c.x1; ++x) {
          int32_t p[3];
          Read(c, false, x, y, p);
          sum += (int64_t(p[0]) + p[1] + p[2]) / c.s, ++count;
        }
      run.kept->exposureSum = sum, run.kept->exposureCount = count;
    }
    const int64_t n = run.kept->exposureCount;
    // Each sum holds three channels, hence 3 x n: two pixels with sums of 300 and 600 have the
    // mean 150. With nothing counted, the middle value 128 is used.
    const int32_t mean = n > 0 ? int32_t(run.kept->exposureSum / (3 * n)) : 128;
    run.kept->exposureFixAmount = HlFixedExposureAmount(mean, v9);
  }
}

void BuildHighlightShadowTable(const Ctx& c, HlRun& run) {
  const int32_t* V = c.V;
  const int32_t s = c.s;
  int32_t kh = V[kHighlights] > 0 ? 192 + V[kHContrast] : 192 - V[kHContrast];
  // At 16 bits the table runs past 32640, the level of knee 255, and those last entries would drop
  // to 0. A knee of 256 keeps them on the rising side.
  if (c.sixteen && kh == 255) kh = 256;
  // The knee divides in the rising half, so it may not be 0.
  const int32_t ks = std::max(1, V[kShadows] > 0 ? 64 + V[kSContrast] : 64 - V[kSContrast]);
  run.table9.assign(size_t(c.n), 0);
  // A tent from 0 at the ends to the slider's value at the knee.
  auto tent = [&](int64_t i, int64_t amount, int64_t knee) -> int64_t {
    // At 8 bits, an amount of 40 with the knee at 64 gives 20 at 32, 40 at 64, 19 at 160 and 0 at
    // 255.
    if (i <= knee * s) return (i * amount * s) / (knee * s);
    const int64_t den = (255 - knee) * s;
    return den != 0 ? ((c.max - i) * amount * s) / den : 0;
  };
  for (int32_t i = 0; i < c.n; ++i) {
    int64_t d = 0;
    if (V[kShadows] != 0) d = tent(i, V[kShadows], ks);
    if (V[kHighlights] != 0) d += tent(i, V[kHighlights], kh);
    // With satFix the table holds only the change, which the final pass adds alike to all three
    // channels; otherwise it holds the finished value.
    run.table9[size_t(i)] = int32_t(V[kSatFix] ? d : i + d);
  }
}

void BuildStripeCurve(const Ctx& c, int32_t p, std::vector<int32_t>& curve) {
  const int32_t S = c.V[kSensitivity];
  if (p < 1) p = 1;
  curve.resize(256);
  for (int32_t i = 0; i < 256; ++i) {
    // At 8 bits with p = 200, entry 64 has a = 112 and b = 128. Sensitivity 0 takes their middle,
    // 120; 100 takes a and -100 takes b. At p = 100 both equal i. When a is above b, as at p = 50,
    // b stands alone.
    const int32_t a = c.max - int32_t(std::pow((255 - i) / 255.0, p / 100.0) * c.s * 255 + 0.5);
    int32_t b = int32_t(std::pow(i / 255.0, 100.0 / p) * c.s * 255 + 0.5);
    if (a <= b) b = ((100 - S) * b + (100 + S) * a) / 200;
    curve[size_t(i)] = b;
  }
}

// The final tone pass.
bool FinalPass(const Ctx& c, HlRun& run, int32_t t, int32_t* step, bool contrastRan) {
  const int32_t* V = c.V;
  // Without the dialog nothing is measured, and the amount already in kept applies.
  if (V[kExposureFix] > 0 && c.dialog) {
    if (t == 0) MeasureExposureFix(c, run, contrastRan);
    if (!Step(run, step)) return false;
  }
  const int32_t e = V[kExposureFix] > 0 ? run.kept->exposureFixAmount : 0;
  // Every thread reads the same values after the step, so all leave here together and the later
  // steps still match.
  if (V[kExposure] == 0 && e == 0 && V[kSaturation] == 0 && V[kHighlights] == 0 && V[kShadows] == 0 &&
      V[kSplitView] != 16)
    return true;
  const bool stripes = c.dialog && V[kSplitView] == 16;
  if (!stripes) {
    if (t == 0)
      HlBuildCurve(HlCombinePercent(HlExposurePercent(V[kExposure]), e), c.max, V[kSensitivity],
                   run.curve7);
    if (!Step(run, step)) return false;
  }
  // In multi views a pixel is read from another column, which may already have been rewritten. All
  // threads therefore copy the output first and read from that copy.
  const bool fromCopy = c.dialog && V[kMulti] != 0 && V[kSplitView] > 1;
  const int32_t w = c.x1 - c.x0, hgt = c.y1 - c.y0;
  if (fromCopy) {
    if (t == 0) run.copy1.assign(size_t(std::max(w, 0)) * size_t(std::max(hgt, 0)) * 3, 0);
    // The copy must have its full size before any thread fills it, and be filled before any thread
    // reads it; hence a step on either side.
    if (!Step(run, step)) return false;
    RowDealer copyRows(run, t, 2, c.y0, c.y1);
    for (int32_t y; copyRows.Next(&y);)
      for (int32_t x = c.x0; x < c.x1; ++x) {
        int32_t p[3];
        Read(c, true, x, y, p);
        const size_t at = (size_t(y - c.y0) * size_t(w) + size_t(x - c.x0)) * 3;
        for (int i = 0; i < 3; ++i) run.copy1[at + size_t(i)] = uint16_t(std::clamp(p[i], 0, 65535));
      }
    if (!Step(run, step)) return false;
  }
  const bool hs = V[kHighlights] != 0 || V[kShadows] != 0;
  if (hs) {
    if (t == 0) BuildHighlightShadowTable(c, run);
    if (!Step(run, step)) return false;
  }
  const bool satFix = V[kSatFix] != 0, histo = V[kHistoFix] != 0 && !c.sixteen;
  const bool bw = ((!contrastRan && !run.pass1Ran) || !c.castActive) && V[kBw] && V[kBwBefore] == 1;
  const int32_t swatchY = c.y0 + (hgt * 5) / 100;
  static const int32_t kStripePercent[6] = {63, 82, 100, 135, 170, 240};
  // Each thread's curves of the six stripes, built when first needed.
  std::vector<int32_t>& own = run.stripeCurve[size_t(t)];
  // Local to this run, so curves left in the thread's storage by an earlier run are built again
  // with the present amount.
  bool built[6] = {};
  // Rows rather than columns: every pixel of this pass stands alone, and rows
  // keep the image's memory in order; the result is the same.
  RowDealer rows(run, t, 3, c.y0, c.y1);
  for (int32_t y; rows.Next(&y);) {
    if (!Progress(run, t, run.passCount - 1, y - c.y0, hgt)) return false;
    if (y < c.cy0 || y >= c.cy1) continue;
    for (int32_t x = c.cx0; x < c.cx1; ++x) {
      int32_t sx = x, j = 0;
      if (stripes) {
        // With a width of 600 and no drag, column 250 falls in stripe 2, which shows 100 percent.
        j = std::clamp(w > 0 ? int32_t(int64_t(x - c.x0 - c.dx) * 6 / w) : 0, 0, 5);
        if (!built[j]) {
          std::vector<int32_t> curve;
          BuildStripeCurve(c, HlCombinePercent(kStripePercent[j], e), curve);
          own.resize(6 * 256);
          std::copy(curve.begin(), curve.end(), own.begin() + j * 256);
          built[j] = true;
        }
        if (c.multi)
          sx = std::clamp(c.x0 + int32_t((run.in.splitX - c.x0) * 5 / (6.0 * std::max(run.in.zoom, 1))) +
                              (x - c.x0) % (w / 6 + 1),
                          c.x0, c.x1 - 1);
      }
      const int32_t* stripeCurve = stripes ? own.data() + j * 256 : nullptr;
      auto curveAt = [&](int32_t v) {
        // Stripe curves have 256 entries at either depth, so the sample is first brought to the
        // 8-bit scale.
        return stripeCurve ? stripeCurve[std::clamp(v / c.s, 0, 255)] : At(run.curve7, v);
      };
      int32_t p[3], old[3];
      if (fromCopy) {
        const size_t at = (size_t(y - c.y0) * size_t(w) + size_t(sx - c.x0)) * 3;
        for (int i = 0; i < 3; ++i) old[i] = run.copy1[at + size_t(i)];
      } else {
        Read(c, true, sx, y, old);
      }
      std::copy(old, old + 3, p);
      if (bw) Grey(p);
      if (!satFix) {
        for (int i = 0; i < 3; ++i) p[i] = curveAt(p[i]) + (histo ? Dither(c, 5, x, y, i) : 0);
      } else {
        Rebuild(curveAt(Luma(p)) + (histo ? Dither(c, 5, x, y, 0) : 0), p);
      }
      if (hs) {
        if (!satFix) {
          for (int i = 0; i < 3; ++i) p[i] = At(run.table9, p[i]);
        } else {
          // One shift for all channels, chosen by their mean, keeps the differences between them.
          const int32_t d = At(run.table9, (int64_t(p[0]) + p[1] + p[2]) / 3);
          for (int i = 0; i < 3; ++i) p[i] += d;
        }
      }
      if (V[kSaturation] != 0) Saturate(c, p);
      // The top 5 percent of the rows show what each stripe's curve makes of middle grey.
      if (stripes && y < swatchY) p[0] = p[1] = p[2] = curveAt(c.half);
      Write(c, x, y, p, old, nullptr);
    }
  }
  return true;
}

}  // namespace

int32_t HlSaturationNeutral(int32_t method, int32_t r, int32_t g, int32_t b) {
  // For (200, 100, 60), method 2 gives the middle channel 100, method 3 gives 118, method 4 gives
  // 120 and the default 130.
  const int32_t mx = std::max({r, g, b}), mn = std::min({r, g, b});
  switch (method) {
    case 2: return r + g + b - mn - mx;
    case 3: return int32_t(0.7152 * g + 0.2126 * r + 0.0722 * b);
    case 4: return (r + g + b) / 3;
    case 6: return r;
    case 7: return g;
    case 8: return b;
    case 9: return (b + g) / 2;
    case 10: return (b + r) / 2;
    case 11: return (g + r) / 2;
    default: return (mx + mn) / 2;  // Normal, and the list's separators 1 and 5
  }
}

void HlPrepareRun(HlRun& run, int32_t threads) {
  run.threads = std::max(threads, 1);
  run.threadHist.assign(size_t(run.threads), {});
  run.threadSum.assign(size_t(run.threads), 0);
  run.threadCount.assign(size_t(run.threads), 0);
  run.stripeCurve.assign(size_t(run.threads), {});
  run.pass1Ran = false;
  // Kept apart because thread 0 later raises castTarget in place, while the passes need the target
  // as it was given.
  std::copy(run.in.castTarget, run.in.castTarget + 3, run.givenTarget);
}

int32_t HlRunThread(HlRun& run, int32_t t) {
  // The answer is 1 on every path, so it does not tell a finished run from a stopped one.
  if (Aborted(run) || !run.kept || t < 0 || t >= run.threads) return 1;
  Ctx c;
  SetUp(c, run);
  const int32_t* V = c.V;
  int32_t step = 0;
  if (t == 0) {
    BuildRamps(c, run);
    const int32_t v9 = V[kExposureFix];
    const bool measure = c.dialog && c.whole &&
                         ((v9 >= 2 && v9 <= 5) || (V[kContrast] > 0 && V[kAutoContrast] < 7));
    // Empty rows switch the measuring off: Bin and SumShares return at once when they find them.
    for (auto& h : run.hist) h.assign(measure ? size_t(c.n) : 0, 0);
    for (auto& share : run.threadHist) share.assign(measure ? size_t(c.n) : 0, 0);
    if (v9 > 6 && c.whole) run.kept->exposureSum = 0, run.kept->exposureCount = 0;
    // The shared target keeps the components that the ratios used.
    if (CastType(c, run.in.castSource) == 4 || c.split > 6)
      for (int32_t& v : run.in.castTarget) v = std::max(v, 1);
    run.pass1Ran = c.pass1;
    run.passCount = std::max(1, int32_t(c.pass1) + int32_t(c.contrast) + int32_t(c.tone));
    // A stop asked for before the run began: no thread starts a row.
    if (!Progress(run, 0, 0, 0, 1)) {
      // The other threads wait at this first step, so thread 0 must still meet it before it
      // leaves.
      Step(run, &step);
      return 1;
    }
  }
  if (!Step(run, &step)) return 1;
  if (c.pass1 && !CastPass(c, run, t)) return 1;
  if (!Step(run, &step)) return 1;
  // Between two steps, so every thread has finished adding and none has begun the next pass.
  if (t == 0) SumShares(run, 0), SumExposure(run);
  if (!Step(run, &step)) return 1;
  if (c.contrast) {
    if (!ContrastPass(c, run, t, &step)) return 1;
  }
  if (!Step(run, &step)) return 1;
  if (t == 0) SumShares(run, 1), SumExposure(run);
  if (!Step(run, &step)) return 1;
  if (c.tone) {
    if (!FinalPass(c, run, t, &step, c.contrast)) return 1;
  }
  // Waits until every thread is done with the copy before thread 0 releases it.
  Step(run, &step);
  if (t == 0) run.copy1.clear(), run.copy1.shrink_to_fit();
  return 1;
}
