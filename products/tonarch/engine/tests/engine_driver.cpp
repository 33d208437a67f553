// Prints inputs and results of Tonarch's kernels on seeded random planes, one
// record per line ("name parameters... | input | output"), for check_engine.py
// to recompute with numpy and scipy.
#include "products/tonarch/engine/TonarchEngine.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

using namespace tonarch;

namespace {

// One state feeds all the planes and pixels, so the order and number of draws fix the data of each
// later record. Adding, removing or moving a call in main changes the inputs of the records after
// it.
uint32_t gState = 12345;
// Gives 0 to top, both included, hence the modulus top + 1; top must not be negative. The low 8
// bits are dropped because the lowest bits of a generator modulo 2^32 repeat after very few steps.
int32_t Draw(int32_t top) {
  gState = gState * 1664525u + 1013904223u;
  return int32_t((gState >> 8) % uint32_t(top + 1));
}

// A plane of blocks with noise: flat parts, edges and texture.
template <typename T>
std::vector<T> Plane(int32_t w, int32_t h, int32_t top) {
  std::vector<T> p(size_t(w) * h);
  std::vector<int32_t> blocks(64);
  for (auto& b : blocks) b = Draw(top);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Blocks are 9 wide and 7 high, and their 8 x 8 pattern repeats after 72 columns and 56
      // rows. For top 255 the noise is Draw(15) - 7, so -7 to 8; for 32768 it is -1024 to 1024.
      int32_t v = blocks[size_t((y / 7) % 8 * 8 + (x / 9) % 8)] + Draw(top / 16) - top / 32;
      // Replaces the value on every 11th diagonal, after the noise was drawn, so each pixel costs
      // one draw either way.
      if ((x + y) % 11 == 0) v = blocks[size_t(x % 64)];
      // Noise can leave the range at both ends, and the cast to an unsigned T would wrap: -3 would
      // become 253 in 8 bits.
      p[size_t(y) * w + x] = T(v < 0 ? 0 : (v > top ? top : v));
    }
  return p;
}

template <typename T>
void Print(const char* head, const std::vector<T>& a) {
  std::printf("%s", head);
  for (const T v : a) std::printf(" %d", int32_t(v));
}

template <typename T>
void Running(int32_t w, int32_t h, int32_t window, int32_t range, int32_t top) {
  const std::vector<T> src = Plane<T>(w, h, top);
  // Two values per pixel, the low one at 2 * x and the high one at 2 * x + 1 within a row.
  std::vector<T> rows(src.size() * 2), env(src.size() * 2);
  // All rows are filled before the column pass, whose windows span several of them. The strips
  // then start one pixel wide and grow by 3: for w = 53 they begin at 0, 1, 5, 12, 22, 35 and 51,
  // the last cut to 2 columns.
  for (int32_t y = 0; y < h; ++y) RunningRow(src.data(), w, window, rows.data(), y);
  // Strips of uneven width: the result must not depend on them.
  for (int32_t x0 = 0, s = 1; x0 < w; x0 += s, s += 3) RunningColumns(rows.data(), src.data(), w, h, window, range, env.data(), x0, std::min(w, x0 + s));
  std::printf("running %d %d %d %d", w, h, window, range);
  Print(" |", src);
  Print(" |", env);
  std::printf("\n");
}

template <typename T>
void Range(int32_t w, int32_t h, int32_t radius, int32_t threshold, bool vary, int32_t top) {
  const std::vector<T> src = Plane<T>(w, h, top);
  // Drawn and printed even when vary is off, which keeps the record's fields and the draws per
  // call the same; the kernels then get a null pointer instead.
  const std::vector<T> edges = Plane<T>(w, h, top);
  std::vector<T> rows(src.size() * 2), env(src.size() * 2);
  RangeParams p;
  p.width = w, p.height = h, p.radius = radius, p.threshold = threshold, p.vary = vary;
  for (int32_t y = 0; y < h; ++y) RangeRow(p, src.data(), vary ? edges.data() : nullptr, rows.data(), y);
  for (int32_t y = h - 1; y >= 0; --y) RangeColumnRow(p, rows.data(), vary ? edges.data() : nullptr, env.data(), y);
  // The last number is the bytes per sample, taken from top and not from T, so 8-bit calls have to
  // pass exactly 255.
  std::printf("range %d %d %d %d %d %d", w, h, radius, threshold, vary ? 1 : 0, top == 255 ? 1 : 2);
  Print(" |", src);
  Print(" |", edges);
  Print(" |", env);
  std::printf("\n");
}

template <typename T>
void Mix(const MixParams& p, int32_t w) {
  const int32_t M = p.maximum;
  const std::vector<T> L = Plane<T>(w, 1, M), D = Plane<T>(w, 1, M), A = Plane<T>(w, 1, M), E = Plane<T>(w, 1, M);
  // Stays 16-bit when T is uint8_t, though its values still end at M. It is drawn after E but
  // passed and printed before it.
  const std::vector<uint16_t> Lc = Plane<uint16_t>(w, 1, M);
  std::vector<T> out(static_cast<size_t>(w));
  MixRow(p, L.data(), D.data(), A.data(), Lc.data(), E.data(), out.data(), w);
  std::printf("mix %d %d %d %d %d %d %d %d %d %d %d %d", p.mode, p.share[0], p.share[1], p.share[2], p.method[0],
              p.method[1], p.method[2], p.intensity[0], p.intensity[1], p.intensity[2], M, p.edges ? 1 : 0);
  Print(" |", L), Print(" |", D), Print(" |", A), Print(" |", Lc), Print(" |", E), Print(" |", out);
  std::printf("\n");
}

void Local(int32_t compress, int32_t expand, int32_t softLight, int32_t shadows, int32_t intensity) {
  const int32_t n = 400;
  const std::vector<uint16_t> E = Plane<uint16_t>(n, 1, 32768), M = Plane<uint16_t>(n, 1, 32768);
  const double aJ = softLight * 16384.0 / 100.0;
  // Integer division, so intensity must not be 0 and the fraction is lost: shadows 100 at
  // intensity 3 gives 3333.
  const int32_t aE = shadows * 100 / intensity;
  // The product is an integer, the divisions are not. Soft Light 100, shadows 40 and intensity 50
  // give aE = 80 and a0 = 8000 / 250 / 100 = 0.32.
  const double a0 = (aE * softLight / 250.0) / 100.0;
  std::vector<int32_t> combined(n), shadowed(n);
  for (int32_t i = 0; i < n; ++i) {
    combined[size_t(i)] = LocalCombine(E[size_t(i)], M[size_t(i)], compress, expand);
    // Takes the drawn E, not the combined value, so the two outputs can be checked independently.
    shadowed[size_t(i)] = LocalShadow(E[size_t(i)], M[size_t(i)], aJ, a0);
  }
  std::printf("local %d %d %d %d %d", compress, expand, softLight, shadows, intensity);
  Print(" |", E), Print(" |", M), Print(" |", combined), Print(" |", shadowed);
  std::printf("\n");
}

void Curves() {
  for (const int32_t b : {-300, -120, 35, 150, 300}) {
    std::vector<uint8_t> c8(256);
    // The 16-bit scale runs from 0 to 32768 inclusive, which takes 32769 entries.
    std::vector<uint16_t> c16(32769);
    BrightenCurve8(b, c8.data());
    BrightenCurve16(b, c16.data());
    std::printf("brighten %d", b);
    Print(" |", c8), Print(" |", c16);
    std::printf("\n");
  }
  for (const auto& sh : {std::pair{-100, 100}, std::pair{0, 100}, std::pair{40, -60}, std::pair{100, 0}}) {
    std::vector<uint8_t> c8(256);
    std::vector<uint16_t> c16(32769);
    ContrastCurve8(sh.first, sh.second, c8.data());
    ContrastCurve16(sh.first, sh.second, c16.data());
    std::printf("contrast %d %d", sh.first, sh.second);
    Print(" |", c8), Print(" |", c16);
    std::printf("\n");
  }
  for (const int32_t aK : {100, 60, 20}) {
    // The input curve's entries are 16-bit at both depths; only their number follows the depth of
    // the image.
    std::vector<uint16_t> in8(256), in16(32769), out(32769);
    LocalInputCurve(aK, false, in8.data());
    LocalInputCurve(aK, true, in16.data());
    LocalOutputCurve(aK, 255, out.data());
    std::printf("localcurves %d", aK);
    Print(" |", in8), Print(" |", in16), Print(" |", out);
    std::printf("\n");
  }
}

// The apply pixel on random pixels and luminances (no colour masks: their
// HSL round trip is the framework's and tested there).
void Apply(bool sixteen, int32_t polarize, int32_t highlights, int32_t shadows, int32_t saturation, int32_t method,
           int32_t satMask, int32_t fade) {
  ApplyParams p;
  p.sixteen = sixteen, p.maximum = sixteen ? 32768 : 255;
  p.polarize = polarize, p.highlights = highlights, p.shadows = shadows, p.saturation = saturation;
  p.method = method, p.satMask = satMask, p.fade = fade;
  // Comes after the assignments so that it sees the final settings.
  PrepareApply(p);
  const int32_t top = sixteen ? 32768 : 255, n = 500;
  std::vector<int32_t> in(size_t(n) * 3), v(static_cast<size_t>(n)), mask(static_cast<size_t>(n)), out(size_t(n) * 3);
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t c = 0; c < 3; ++c) in[size_t(i) * 3 + c] = Draw(top);
    // Drawn apart from the channels, so it is generally not the luminance of the pixel beside it.
    v[size_t(i)] = Draw(top);
    // Two pixels in three get the full mask and make no draw. The mask keeps its 0 to 255 scale
    // for 16-bit pixels too.
    mask[size_t(i)] = i % 3 == 0 ? Draw(255) : 255;
    ApplyPixel(p, v[size_t(i)], &in[size_t(i) * 3], mask[size_t(i)], &out[size_t(i) * 3]);
  }
  std::printf("apply %d %d %d %d %d %d %d %d", sixteen ? 1 : 0, polarize, highlights, shadows, saturation, method, satMask,
              fade);
  Print(" |", in), Print(" |", v), Print(" |", mask), Print(" |", out);
  std::printf("\n");
}

}  // namespace

int main() {
  // The windows run from a single sample to 90, wider and taller than the 53 x 41 plane.
  for (const int32_t window : {1, 2, 5, 8, 31, 90})
    for (const int32_t range : {100, 40}) Running<uint8_t>(53, 41, window, range, 255);
  Running<uint16_t>(47, 38, 6, 100, 32768);
  Running<uint16_t>(47, 38, 9, 70, 32768);
  Running<uint16_t>(47, 38, 50, 60, 32768);
  for (const int32_t radius : {1, 3, 8})
    for (const bool vary : {false, true}) Range<uint8_t>(37, 29, radius, 40, vary, 255);
  Range<uint16_t>(31, 27, 4, 64 * 128, true, 32768);
  for (int32_t mode : {7, 0, 3, 4, 5})
    for (int32_t m = 0; m < 5; ++m) {
      MixParams p;
      p.mode = mode, p.maximum = 255;
      p.share[0] = 10 + 20 * m, p.share[1] = m == 2 ? 0 : 45, p.share[2] = 15 * m;
      // The three methods always differ, and over the five rounds each layer meets each of 0 to 4;
      // m = 4 gives 4, 0 and 2.
      p.method[0] = m, p.method[1] = (m + 1) % 5, p.method[2] = (m + 3) % 5;
      p.intensity[0] = 20 * m, p.intensity[1] = 100 - 20 * m, p.intensity[2] = 17 * m + 1;
      p.edges = true;
      Mix<uint8_t>(p, 300);
      // Only the maximum changes, but Mix draws new planes, so the 16-bit record is not a scaled
      // copy of the 8-bit one.
      p.maximum = 32768;
      Mix<uint16_t>(p, 300);
    }
  // Normal blends alone: shares up to 100 (a Local weight of 3 x 100) and shares off.
  const int32_t normal[3][3] = {{25, 25, 25}, {100, 0, 100}, {0, 60, 35}};
  for (int32_t mode : {7, 0})
    for (const auto& share : normal) {
      // A fresh object per round: intensity and edges keep their defaults here, unlike in the loop
      // above.
      MixParams p;
      p.mode = mode, p.maximum = 255;
      for (int32_t k = 0; k < 3; ++k) p.share[k] = share[k], p.method[k] = 0;
      Mix<uint8_t>(p, 300);
      p.maximum = 32768;
      Mix<uint16_t>(p, 300);
    }
  Local(100, 100, 50, 0, 25);
  Local(0, 200, 100, 40, 50);
  Local(170, 30, 10, 100, 3);
  Curves();
  Apply(false, 0, 0, 0, 0, 0, 0, 0);
  // The settings vary with the method number: m = 11 gives polarize -48, highlights 110, shadows
  // 75, saturation -60, satMask 55 and fade 11.
  for (const bool sixteen : {false, true})
    for (int32_t m : {0, 2, 3, 4, 6, 7, 8, 9, 10, 11}) Apply(sixteen, 40 - 8 * m, 10 * m, 25 * (m % 4), m % 2 ? -60 : 50, m, 5 * m, m);
  // Strong settings under a fade of 100, at which PixelSteps in engine_test.cpp expects the input
  // back.
  Apply(false, -100, 255, 255, 100, 0, 50, 100);
  return 0;
}
