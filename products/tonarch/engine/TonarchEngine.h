// Tonarch's contrast kernels: portable, on plain sample buffers (8-bit planes
// hold bytes, 16-bit planes 0..32768), one row (or strip) per call so that the
// launchers can deal rows out to their threads. Every result is a function of
// the inputs alone, never of how the rows were dealt.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tonarch {

// Working memory a caller keeps across rows (one per thread); the kernels
// take their own when given none.
struct Scratch {
  std::vector<int32_t> buffer;
  int32_t* Reserve(size_t count) {
    if (buffer.size() < count) buffer.resize(count);
    return buffer.data();
  }
};

// --- the Adaptive envelope ---------------------------------------------------

// Radius at a pixel: r, or with vary on max(2, r (255 - q) 2 / 255) where q is
// 4 x the 8-bit edge strength, that strength taken as at most 64: the
// strongest edges get the smallest radius.
inline int32_t LocalRadius(int32_t r, int32_t edge8, bool vary) {
  if (!vary) return r;
  const int32_t q = 4 * (edge8 <= 64 ? edge8 : 64);
  const int32_t v = r * (255 - q) * 2 / 255;
  return v > 2 ? v : 2;
}

struct RangeParams {
  int32_t width = 0, height = 0;
  int32_t radius = 0;     // base radius in array pixels
  int32_t threshold = 0;  // range T on the sample scale
  bool vary = false;      // per-pixel radius from the edge plane
};

// Row pass for row y: A(x, y) = (lo, hi) of the samples of row y within the
// local radius and within c +- T of the centre c. A has two planes.
template <typename T>
void RangeRow(const RangeParams& p, const T* source, const T* edges, T* rowEnvelope, int32_t y,
              Scratch* scratch = nullptr);
// Column pass for row y of the result: the row pass's extremes of the column
// within the local radius, both tests centred on the row minimum.
template <typename T>
void RangeColumnRow(const RangeParams& p, const T* rowEnvelope, const T* edges, T* envelope, int32_t y,
                    Scratch* scratch = nullptr);

// Sliding-window extremes over a window of W samples at i - W/2 .. i - W/2 + W - 1,
// clamped into the line. Row pass: A(x, y) = (maximum, minimum).
template <typename T>
void RunningRow(const T* source, int32_t width, int32_t window, T* rowEnvelope, int32_t y, Scratch* scratch = nullptr);
// Column pass over columns x0..x1-1 (walked row by row for the cache), then
// the Range adjustment (range < 100) against the source: B = (min, max).
template <typename T>
void RunningColumns(const T* rowEnvelope, const T* source, int32_t width, int32_t height, int32_t window,
                    int32_t range, T* envelope, int32_t x0, int32_t x1, Scratch* scratch = nullptr);
// The same B with the columns first: RunningSourceColumns over columns
// x0..x1-1 of the source makes C = (maximum, ~minimum) of each column's
// window, then RunningRowOfColumns makes row y of B from row y of C (with the
// Range adjustment), so that each row of B is done as soon as it is made.
// With rowsMade, the count of C's rows made so far is stored (released) there
// after each row: other threads may read those rows once they see it.
template <typename T>
void RunningSourceColumns(const T* source, int32_t width, int32_t height, int32_t window, T* columnEnvelope,
                          int32_t x0, int32_t x1, Scratch* scratch = nullptr,
                          std::atomic<int32_t>* rowsMade = nullptr);
template <typename T>
void RunningRowOfColumns(const T* columnEnvelope, const T* source, int32_t width, int32_t window, int32_t range,
                         T* envelope, int32_t y, Scratch* scratch = nullptr);

// The Adaptive result from the blurred envelope (plane 0 min, plane 1 max),
// pixel after pixel in raster order (a flat pixel repeats the previous value).
struct AdaptiveParams {
  int32_t hiK = 128, shK = 128, boost = 50;
  bool boostCheck = false;
  bool sixteen = false;
  // Optional: the widening of lo and hi for each envelope span hi - lo (pairs,
  // spans 0 .. stepCount - 1), so that a row divides once per pixel.
  const int64_t* steps = nullptr;
  int32_t stepCount = 0;
};
// Fills steps with the widening pairs of the spans 0 .. count - 1.
void AdaptiveSteps(const AdaptiveParams& p, int32_t count, int64_t* steps);
template <typename T>
void AdaptiveResult(const AdaptiveParams& p, const T* luminance, const T* envelope, size_t count, T* out);
// The same by rows: a row's result answering the count of its leading flat
// pixels (not written), then AdaptiveCarry fills those in raster order.
template <typename T>
int32_t AdaptiveRow(const AdaptiveParams& p, const T* luminance, const T* envelope, int32_t width, T* out);
template <typename T>
void AdaptiveCarry(const T* luminance, const int32_t* leading, int32_t width, int32_t height, T* out);

// --- the Local result (0..32768 working scale) --------------------------------

// B of the expand step from the Expand control.
inline int32_t LocalExpandWeight(int32_t expand) { return expand <= 100 ? expand / 2 : (expand - 100) * 3 / 2 + 50; }
// Blurred compress and expand of one pixel: E the value, M its blur. Inline:
// the Local step's passes call it for every pixel.
inline int32_t LocalCombine(int32_t E, int32_t M, int32_t compress, int32_t expand) {
  const int64_t e = E, m = M;
  const int64_t G = e - m + 16384;
  const int64_t t = e < 16384 ? (32768 - m) * e * 2 / 32768 : 32768 + (-m) * (32768 - e) * 2 / 32768;
  const int64_t F = (t * compress + (100 - compress) * e) / 100;
  const int64_t u = F < 16384 ? F * G * 2 / 32768 : 32768 + (F - 32768) * (32768 - G) * 2 / 32768;
  const int64_t B = LocalExpandWeight(expand);
  const int64_t out = (u * B + (100 - B) * F) / 100;
  return int32_t(out < -2147483647LL ? -2147483647LL : (out > 2147483647LL ? 2147483647LL : out));
}
// The Local Shadows gamma of one pixel.
int32_t LocalShadow(int32_t E, int32_t M, double aJ, double a0);
// LocalShadow of one setting, its value for every E and M: each blurred
// value's gamma worked out once, and the power in a fast form that takes the
// library's power wherever the two could round apart.
class LocalShadowCurve {
 public:
  // Without fill the tables wait for Fill over every entry 0..32768 (in any pieces).
  LocalShadowCurve(double aJ, double a0, bool fill = true);
  void Fill(int32_t first, int32_t last);
  int32_t operator()(int32_t E, int32_t M) const;
  // The value where the fast form settles it, else -1 (LocalShadow gives it).
  int32_t Fast(int32_t E, int32_t M) const;

 private:
  double aJ_, a0_;
  std::vector<double> log2_, inverse_[2];
  std::vector<uint8_t> plain_[2];
};
// Input curve: entries = 256 or 32769, 32768 pow(i / top, 100 / aK) for top 255 or 32768.
void LocalInputCurve(int32_t aK, bool sixteen, uint16_t* table);
// Output curve, 32769 entries: S pow(j / 32768, aK / 100).
void LocalOutputCurve(int32_t aK, int32_t S, uint16_t* table);

// --- the mix -------------------------------------------------------------------

struct MixParams {
  int32_t mode = 7;
  int32_t share[3] = {25, 25, 25};   // Dynamic, Adaptive, Local
  int32_t method[3] = {0, 0, 0};     // 0 Normal .. 4 Surface
  int32_t intensity[3] = {50, 50, 50};
  int32_t maximum = 255;
  bool edges = false;
};
int32_t MixMethod(int32_t method, int32_t r, int32_t t, int32_t e, int32_t M);
// One row of the mix; null result planes count as absent (their term is r).
template <typename T>
void MixRow(const MixParams& p, const T* luminance, const T* dynamic, const T* adaptive, const uint16_t* local,
            const T* edges, T* out, int32_t width);

// --- tone tables -------------------------------------------------------------------

double BrightenFactor(int32_t b);
// 256 one-byte or 32769 two-byte entries of the Brighten curve.
void BrightenCurve8(int32_t b, uint8_t* table);
void BrightenCurve16(int32_t b, uint16_t* table);
// The S-/H-Contrast curve: 256 or 32769 entries.
double ContrastExponent(int32_t x);
void ContrastCurve8(int32_t s, int32_t h, uint8_t* table);
void ContrastCurve16(int32_t s, int32_t h, uint16_t* table);
// Equalize table of a histogram (bins 256 or 32768) into plane 0 of the
// two-plane table (entries 256 or 32769).
void EqualizeTable(const uint32_t* histogram, bool sixteen, int64_t pixels, int32_t* tables);
// Stretch points measured on the histogram: lo and hi; false for an identity
// table (a tail without samples).
bool StretchPoints(const uint32_t* histogram, bool sixteen, int32_t stretch, int32_t* lo, int32_t* hi);
// Plane 1 of the tables from the points (identity when identity is set).
void StretchTable(bool sixteen, int32_t lo, int32_t hi, bool identity, int32_t* tables);
int32_t Interpolate(int32_t x, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

// --- the apply pass --------------------------------------------------------------

struct ApplyParams {
  bool sixteen = false;
  int32_t maximum = 255;  // output maximum Smax
  int32_t equalize = 0, stretch = 0;
  bool curveOn = false;
  const int32_t* tables = nullptr;  // two planes, 256 or 32769 entries
  const void* curve = nullptr;      // 256 bytes or 32769 words
  int32_t polarize = 0;
  int32_t tolerance1 = 0, tolerance2 = 0;  // Color1 (51), Color2 (50)
  int32_t colour1[3] = {0, 0, 0}, colour2[3] = {0, 0, 0};
  int32_t lightness1 = 0, lightness2 = 0;
  int32_t highlights = 0, shadows = 0;  // tonal masks (60, 62)
  int32_t saturation = 0, method = 0, satMask = 0;
  int32_t fade = 0;
  // Set: the luminance's Equalize, Stretch and curve steps at once, one entry
  // for each value 0..last (ComposeTone), in place of the three lookups.
  const int32_t* tone = nullptr;
};
// Fills the lightness of the mask colours.
void PrepareApply(ApplyParams& p);
// The luminance steps of the apply pass for every value 0..last (32768 or
// 255) into tone, then p.tone = tone: the same values as the steps, from one
// lookup into a table under half the size of theirs.
void ComposeTone(ApplyParams& p, int32_t* tone);
// The new pixel from the luminance v (already in range), the input pixel and
// the host mask value (255 = full effect).
void ApplyPixel(const ApplyParams& p, int32_t v, const int32_t in[3], int32_t mask, int32_t out[3]);
// ApplyPixel over n pixels: v[i] the luminance, in and out three samples a
// pixel, mask[i] the host mask (all 255 when null).
void ApplyRow(const ApplyParams& p, const int32_t* v, const int32_t* in, const int32_t* mask, int32_t* out, int32_t n);

// --- small helpers ------------------------------------------------------------------

inline int32_t Luminance(int32_t r, int32_t g, int32_t b) { return (299 * r + 587 * g + 114 * b) / 1000; }
// Tile parameter of the Dynamic result from Detail (20..320).
int32_t DynamicTile(int32_t detail);

}  // namespace tonarch
