// Runs the pixel arithmetic over cases read from standard input and prints the
// results; check_pixel.py writes the cases and recomputes them from the rules.
//   pixel: a header "kind sixteen dialog", 256 control values, a count, then per
//          case p0[4] rgb[3] e gv a0 a1 a6 a7 a8 a3[4] a4[2] mask eHalves sHalves
//          state hostMask; prints out[0..3] and the generator state.
//   curves: 256 control values and sixteen; prints the edge, glow and detail curves.
//   runs [avx2|sse2]: no input; random amounts of the plain path and random runs
//          of pixels through KfSharpenRun and KfSharpenPixel; prints the
//          mismatches and the number of pixels compared, exit code 1 on any.
//   quotients: the run path's reciprocal quotients against integer division
//          for every divisor a pass can have, at the multiples of each and
//          their neighbours up to the largest numerators and quotients; exit
//          code 1 on any mismatch.
//   single8: the 8-bit float path's quotients over their whole domain and the
//          path against the run path; exit code 1 on any mismatch.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "products/keenforge/render/KfPixel.h"
#include "products/keenforge/render/KfSharpenLanes.h"
#include "products/keenforge/shared/threads/KfKernels.h"

namespace {

bool Read(int64_t* v) { return std::scanf("%lld", reinterpret_cast<long long*>(v)) == 1; }
bool Read32(int32_t* v) {
  int64_t x;
  if (!Read(&x)) return false;
  *v = int32_t(x);
  return true;
}

// A stand-in for the framework's conversion: any function of the colour serves
// to compare the two paths, one that leaves 0..255 included.
void FakeHueSat(int32_t r, int32_t g, int32_t b, int32_t* h, int32_t* s) {
  *h = (r * 7 + g * 3 + b) % 300 - 20;
  *s = (r > g ? r - g : g - r) + b / 2;
}

// The run path against the pixel path on random amounts and pixels, extremes
// included (0, the top, far blurs, an edge value of 0 and of the top), with the
// colour steps (colour-noise removal, glow, protection, resaturation, high
// pass, black and white, the host's selection) in some.
int CompareRuns() {
  std::mt19937 rng(20261229);
  auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
  int64_t compared = 0, faults = 0, withColour = 0;
  for (int32_t setup = 0; setup < 4000; ++setup) {
    int32_t v[256] = {};
    const int32_t kind = pick(0, 1) ? kKfRgb : kKfGrey;
    const bool sixteen = pick(0, 1) != 0, dialog = pick(0, 3) == 0;
    auto maybe = [&](int32_t lo, int32_t hi) { return pick(0, 2) ? pick(lo, hi) : 0; };
    v[0] = maybe(1, 2000), v[10] = maybe(1, 2000), v[2] = pick(0, 320), v[12] = pick(0, 320), v[28] = pick(0, 1);
    v[42] = pick(0, 1), v[11] = maybe(1, 100), v[16] = pick(0, 100), v[198] = maybe(1, 100);
    if (pick(0, 2) == 0) v[28] = 2, v[21] = pick(0, 320), v[22] = pick(0, 320), v[128] = maybe(1, 254), v[23] = pick(0, 100);
    v[40] = maybe(1, 100), v[29] = pick(0, 2);
    v[68] = maybe(0, 128), v[69] = maybe(0, 128), v[79] = maybe(1, 255), v[78] = maybe(1, 255);
    v[168] = maybe(1, 255), v[167] = maybe(1, 255);
    v[87] = dialog ? 27 : 0, v[61] = pick(0, 1), v[64] = pick(0, 5), v[224] = pick(0, 7), v[36] = pick(0, 7);
    const bool heavy = pick(0, 1) != 0;
    if (heavy) {
      v[81] = maybe(1, 100), v[82] = pick(0, 40), v[20] = maybe(-100, 100), v[67] = maybe(1, 40);
      v[142] = maybe(-5, 100), v[145] = maybe(1, 100), v[148] = maybe(1, 100);
      v[65] = pick(0, 5) == 0, v[39] = pick(0, 3) == 0;
    }
    KfAmounts a;
    KfAmountsFromControls(v, kind, sixteen, dialog, &a);
    if (!KfRunApplies(a)) continue;
    // The protection tables and colours, the glow colour and the host's selection.
    std::vector<uint8_t> tables[3];
    for (int32_t i = 0; i < 3; ++i) {
      tables[i].resize(256 * 256 * 3);
      uint32_t fill = uint32_t(pick(0, 1 << 30));
      for (uint8_t& t : tables[i]) t = uint8_t((fill = fill * 1664525u + 1013904223u) >> 24);
      a.protectTable[i].data = tables[i].data();
      a.protectTable[i].xSize = 256, a.protectTable[i].ySize = 256, a.protectTable[i].planes = 3;
      a.protectTable[i].elementBytes = 1;
      for (int32_t c = 0; c < 3; ++c) a.protectColour[i][c] = pick(0, 255), a.glowColour[c] = pick(0, 255);
    }
    a.hueSat = heavy && pick(0, 5) ? FakeHueSat : nullptr;
    a.hostMask = heavy && pick(0, 3) == 0;
    std::vector<int32_t> curve(size_t(a.maxv) + 1);
    std::vector<uint16_t> curve16;
    std::vector<uint8_t> curve8;
    KfDetailCurve(v[23], sixteen, curve.data());
    if (sixteen) curve16.assign(curve.begin(), curve.end());
    else curve8.assign(curve.begin(), curve.end());
    a.detailCurve.xSize = int32_t(curve.size()), a.detailCurve.ySize = 1, a.detailCurve.planes = 1;
    a.detailCurve.elementBytes = sixteen ? 2 : 1;
    a.detailCurve.data = sixteen ? static_cast<void*>(curve16.data()) : static_cast<void*>(curve8.data());
    const int32_t top = a.maxv, n = pick(1, 37), padded = (n + 3) / 4 * 4;
    std::vector<int32_t> planes[20], got[3];
    for (auto& p : planes) p.assign(size_t(padded), 0);
    for (auto& p : got) p.assign(size_t(padded), -1);
    auto value = [&] {
      const int32_t r = pick(0, 9);
      return r == 0 ? 0 : r == 1 ? top : pick(0, top);
    };
    for (int32_t i = 0; i < n; ++i)
      for (auto& p : planes) p[size_t(i)] = value();
    // Adaptive weights and grain as the worker gathers them; a6 in plane 14.
    const uint32_t seed = uint32_t(pick(0, 1 << 30));
    uint32_t drawn = seed;
    for (int32_t i = 0; i < n; ++i) {
      planes[11][size_t(i)] = KfDetailWeight(a, planes[14][size_t(i)]);
      planes[12][size_t(i)] = a.grain != 0 ? KfGrainOffset(a, &drawn) : 0;
    }
    // The chroma pair in planes 15 and 16, the glow curve's value in 17, the selection in 18.
    for (int32_t i = 0; i < n; ++i) {
      const int32_t r = pick(0, 3);
      planes[18][size_t(i)] = r == 0 ? 255 : r == 1 ? 0 : pick(0, 255);
    }
    std::vector<int32_t> p1[3], p2[3], weights[3];
    for (int32_t c = 0; c < 3; ++c) p1[c].assign(size_t(padded), 0), p2[c].assign(size_t(padded), 0), weights[c].assign(size_t(padded), 0);
    int32_t* p1s[3] = {p1[0].data(), p1[1].data(), p1[2].data()};
    int32_t* p2s[3] = {p2[0].data(), p2[1].data(), p2[2].data()};
    int32_t* const ws[3] = {weights[0].data(), weights[1].data(), weights[2].data()};
    const bool colour = a.noiseActive || a.glow != 0;
    KfColourIn colourIn;
    for (int32_t c = 0; c < 3; ++c) colourIn.p[c] = planes[c].data();
    colourIn.a4[0] = planes[15].data(), colourIn.a4[1] = planes[16].data(), colourIn.gv = planes[17].data();
    if (colour) KfColourRun(a, colourIn, n, p1s, p2s);
    const int32_t* before[3] = {colour ? p1s[0] : planes[0].data(), colour ? p1s[1] : planes[1].data(),
                                colour ? p1s[2] : planes[2].data()};
    KfProtectRun(a, before, n, ws);
    KfRun run;
    for (int32_t c = 0; c < 3; ++c) {
      run.p[c] = colour ? p2s[c] : planes[c].data(), run.a3[c] = planes[6 + c].data();
      run.p1[c] = a.glow != 0 ? p1s[c] : nullptr;
      run.protect[c] = KfProtectOn(a, c) ? ws[c] : nullptr;
    }
    run.e = planes[3].data(), run.a0 = planes[4].data(), run.a1 = planes[5].data();
    run.a7 = planes[9].data(), run.a8 = planes[10].data(), run.m = planes[11].data(), run.grain = planes[12].data();
    run.mask = a.hostMask ? planes[18].data() : nullptr;
    uint32_t state = seed;
    int32_t* const out[3] = {got[0].data(), got[1].data(), got[2].data()};
    KfSharpenRun(a, run, n, out);
    for (int32_t i = 0; i < n; ++i) {
      KfPixelIn p;
      for (int32_t c = 0; c < KfPlanes(kind); ++c) p.p0[c] = planes[c][size_t(i)], p.a3[c] = planes[6 + c][size_t(i)];
      p.e = planes[3][size_t(i)], p.a0 = planes[4][size_t(i)], p.a1 = planes[5][size_t(i)];
      p.a7 = planes[9][size_t(i)], p.a8 = planes[10][size_t(i)], p.a6 = planes[14][size_t(i)];
      p.a4[0] = planes[15][size_t(i)], p.a4[1] = planes[16][size_t(i)], p.gv = planes[17][size_t(i)];
      p.mask = planes[18][size_t(i)];
      int32_t want[4] = {0, 0, 0, 0};
      KfSharpenPixel(a, p, &state, want);
      ++compared;
      if (colour || KfProtectOn(a, 0) || KfProtectOn(a, 1) || KfProtectOn(a, 2) || a.highPass || a.blackWhite || a.hostMask)
        ++withColour;
      for (int32_t c = 0; c < KfPlanes(kind); ++c)
        if (want[c] != got[c][size_t(i)] && ++faults <= 20)
          std::printf("setup %d pixel %d plane %d: run %d, pixel %d\n", setup, i, c, got[c][size_t(i)], want[c]);
    }
  }
  std::printf("%lld pixels compared (%lld with colour steps), %lld differ\n", static_cast<long long>(compared),
              static_cast<long long>(withColour), static_cast<long long>(faults));
  return faults || compared < 10000 || withColour < 5000 ? 1 : 0;
}


int CompareQuotients() {
  std::vector<int64_t> divisors = {100, 200, 255, 500, 1000, 2000, 32768, 255 * 128};
  for (int32_t r = 0; r <= 81; ++r) divisors.push_back(2 * KfRadiusPercent(r));
  for (int32_t s : {1, 128})
    for (int32_t v = 1; v <= 255; ++v) divisors.push_back(int64_t(v) * s);
  for (int32_t k = 0; k <= 32; ++k) divisors.push_back(2 * (128 - k)), divisors.push_back(2 * (128 - k) * 128);
  std::mt19937_64 rng(7);
  int64_t compared = 0, faults = 0;
  for (const int64_t b : divisors) {
    // Numerators below 2^46 whose quotients fit in int32, as the path's do.
    const int64_t top = std::min(int64_t(1) << 46, (int64_t(1) << 31) * b - b);
    const kflanes::V r = kflanes::Splat(kflanes::Recip(double(b)));
    auto check = [&](int64_t a) {
      if (a >= top || a <= -top) return;
      const kflanes::V q = kflanes::Q(kflanes::V{double(a), double(-a), double(a + 1), double(a - 1)}, r);
      const int64_t want[4] = {a / b, -a / b, (a + 1) / b, (a - 1) / b};
      for (int32_t i = 0; i < 4; ++i) {
        ++compared;
        if (int64_t(q[i]) != want[i] && ++faults <= 20)
          std::printf("%lld / %lld: %lld, want %lld\n", static_cast<long long>(i == 1 ? -a : a + (i == 2) - (i == 3)),
                      static_cast<long long>(b), static_cast<long long>(q[i]), static_cast<long long>(want[i]));
      }
    };
    // Multiples of b and their neighbours: every small one, then spread up to the quotients' range and beyond.
    for (int64_t k = 0; k < 3000; ++k) check(k * b);
    for (int32_t i = 0; i < 3000; ++i) check(int64_t(rng() % (uint64_t(top) / uint64_t(b))) * b);
    for (int32_t i = 0; i < 3000; ++i) check(int64_t(rng() % uint64_t(top)));
    check((top - 1) / b * b);
  }
  std::printf("%lld quotients compared, %lld differ\n", static_cast<long long>(compared), static_cast<long long>(faults));
  return faults ? 1 : 0;
}

// The 8-bit float path against the run path. Its quotients first, for every
// numerator below 2^19 in magnitude and every divisor it has (500, 1000, 2000
// and twice each radius percentage): this proves them exact. Then the whole
// path: every RGB colour at several blurs, amounts and radii; every grey and
// blur pair at every amount it takes (radius 1.0) and at every radius (three
// amounts); short runs in place. Exit code 1 on any mismatch.
int CompareSingle8() {
  int64_t compared = 0, faults = 0;
  std::vector<int32_t> divisors = {500, 1000, 2000};
  for (int32_t r = 0; r <= 81; ++r) divisors.push_back(2 * KfRadiusPercent(r));
  std::sort(divisors.begin(), divisors.end());
  divisors.erase(std::unique(divisors.begin(), divisors.end()), divisors.end());
  for (const int32_t b : divisors) {
    const kflanes::F r = kflanes::SplatF(kflanes::RecipF(b));
    const int32_t top = kflanes::kF8Numerators;
    for (int32_t a = -top + 1; a < top; a += 8) {
      kflanes::F v;
      for (int32_t i = 0; i < 8; ++i) v[i] = float(std::min(a + i, top - 1));
      const kflanes::F q = kflanes::QF(v, r);
      for (int32_t i = 0; i < 8; ++i) {
        const int32_t x = std::min(a + i, top - 1);
        ++compared;
        if (int32_t(q[i]) != x / b && ++faults <= 20) std::printf("%d / %d: %d, want %d\n", x, b, int32_t(q[i]), x / b);
      }
    }
  }
  std::printf("%lld float quotients compared, %lld differ\n", static_cast<long long>(compared),
              static_cast<long long>(faults));
  if (!KfUseAvx2Rows()) {
    std::printf("no AVX2: the float path is not taken\n");
    return faults ? 1 : 0;
  }
  // n pixels of bytes (planes interleaved) and blurs through both paths.
  std::vector<int32_t> planes[3], result[3], edge, blurred;
  std::vector<uint8_t> bytes;
  auto run = [&](const KfAmounts& a, const std::vector<uint8_t>& in, const std::vector<int32_t>& a0, int32_t n,
                 bool inPlace) {
    const int32_t np = a.kind == kKfRgb ? 3 : 1;
    const size_t m = size_t(n + 3) / 4 * 4;
    KfRun r;
    for (int32_t c = 0; c < 3; ++c) {
      planes[c].assign(m, 0), result[c].assign(m, 0);
      for (int32_t i = 0; i < n && c < np; ++i) planes[c][size_t(i)] = in[size_t(i) * np + c];
      r.p[c] = planes[c].data();
    }
    edge.assign(m, 0), blurred.assign(m, 0);
    std::copy(a0.begin(), a0.begin() + n, blurred.begin());
    r.e = edge.data(), r.a0 = blurred.data();
    int32_t* const to[3] = {result[0].data(), result[1].data(), result[2].data()};
    KfSharpenRun(a, r, n, to);
    bytes.assign(in.begin(), in.begin() + std::ptrdiff_t(n) * np);
    std::vector<uint8_t> out(inPlace ? 0 : bytes.size() + 8, 77);
    uint8_t* o = inPlace ? bytes.data() : out.data();
    KfSharpenSingle8(a, bytes.data(), a0.data(), n, o);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t c = 0; c < np; ++c) {
        ++compared;
        if (o[size_t(i) * np + c] != result[c][size_t(i)] && ++faults <= 20)
          std::printf("kind %d E %d pA %d pixel %d plane %d (blur %d): %d, want %d\n", a.kind, a.E, a.pA, i, c,
                      a0[size_t(i)], o[size_t(i) * np + c], result[c][size_t(i)]);
      }
    if (!inPlace && (out[bytes.size()] != 77 || out[bytes.size() + 7] != 77) && ++faults <= 20)
      std::printf("written beyond %d pixels\n", n);
    if (np != 3) return;
    // RGB again with each pixel's luminance handed over.
    std::vector<uint8_t> lum(static_cast<size_t>(n)), withGrey(bytes.size());
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t* p = in.data() + size_t(i) * 3;
      lum[size_t(i)] = uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
    }
    KfSharpenSingle8(a, in.data(), a0.data(), n, withGrey.data(), lum.data());
    for (size_t i = 0; i < withGrey.size(); ++i) {
      ++compared;
      if (withGrey[i] != result[i % 3][i / 3] && ++faults <= 20)
        std::printf("with grey: E %d pA %d pixel %d plane %d: %d, want %d\n", a.E, a.pA, int32_t(i / 3), int32_t(i % 3),
                    withGrey[i], result[i % 3][i / 3]);
    }
  };
  auto amounts = [](int32_t kind, int32_t amount, int32_t radius) {
    int32_t v[256] = {};
    v[0] = amount, v[2] = radius, v[16] = 100;
    KfAmounts a;
    KfAmountsFromControls(v, kind, false, false, &a);
    return a;
  };
  auto fault = [&](const char* what) {
    if (++faults <= 20) std::printf("%s\n", what);
  };
  if (!KfSingle8Applies(amounts(kKfRgb, 1026, 10)) || KfSingle8Applies(amounts(kKfRgb, 1027, 10)) ||
      KfSingle8Applies(amounts(kKfLab, 100, 10)))
    fault("the float path's settings");
  std::vector<uint8_t> in(256 * 3);
  std::vector<int32_t> a0(256);
  const int32_t rgbCases[][3] = {{1, 10, 0}, {100, 10, 1}, {1026, 1, 2}, {500, 60, 3}, {250, 3, 4}, {37, 25, 1}};
  for (const auto& cs : rgbCases) {
    const KfAmounts a = amounts(kKfRgb, cs[0], cs[1]);
    if (!KfSingle8Applies(a)) fault("RGB case not taken");
    for (int32_t r = 0; r < 256; ++r)
      for (int32_t g = 0; g < 256; ++g) {
        for (int32_t b = 0; b < 256; ++b) {
          in[size_t(b) * 3] = uint8_t(r), in[size_t(b) * 3 + 1] = uint8_t(g), in[size_t(b) * 3 + 2] = uint8_t(b);
          const int32_t blurs[5] = {0, 255, 128, (r + 3 * g + 7 * b) & 255, (299 * r + 587 * g + 114 * b) / 1000};
          a0[size_t(b)] = blurs[cs[2]];
        }
        run(a, in, a0, 256, false);
      }
  }
  auto greyPairs = [&](const KfAmounts& a) {
    if (!KfSingle8Applies(a)) fault("grey case not taken");
    for (int32_t p = 0; p < 256; ++p) {
      for (int32_t b = 0; b < 256; ++b) in[size_t(b)] = uint8_t(p), a0[size_t(b)] = b;
      run(a, in, a0, 256, false);
    }
  };
  for (int32_t e = 1; e <= 1026; ++e) greyPairs(amounts(kKfGrey, e, 10));
  for (int32_t r = 0; r <= 60; ++r)
    for (const int32_t e : {1, 100, 1026}) greyPairs(amounts(kKfGrey, e, r));
  std::mt19937 rng(8);
  for (int32_t i = 0; i < 2000; ++i) {
    const int32_t kind = i % 2 ? kKfRgb : kKfGrey, n = 1 + int32_t(rng() % 40);
    const KfAmounts a = amounts(kind, 1 + int32_t(rng() % 1026), int32_t(rng() % 61));
    for (auto& v : in) v = uint8_t(rng());
    for (auto& v : a0) v = int32_t(rng() & 255);
    run(a, in, a0, n, i % 3 == 0);
  }
  std::printf("%lld values compared, %lld differ\n", static_cast<long long>(compared), static_cast<long long>(faults));
  return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int32_t controls[256];
  if (std::strcmp(argv[1], "runs") == 0) {
    KfVectorRowsWithoutAvx2(argc > 2 && std::strcmp(argv[2], "sse2") == 0);
    return CompareRuns();
  }
  if (std::strcmp(argv[1], "quotients") == 0) return CompareQuotients();
  if (std::strcmp(argv[1], "single8") == 0) return CompareSingle8();
  if (std::strcmp(argv[1], "curves") == 0) {
    for (int32_t& c : controls)
      if (!Read32(&c)) return 3;
    int32_t sixteen = 0;
    if (!Read32(&sixteen)) return 3;
    const int32_t M = sixteen ? 32768 : 255;
    std::vector<int32_t> curve(size_t(M) + 1), glow(size_t(M) + 1), detail(size_t(M) + 1);
    KfEdgeCurves(controls, sixteen != 0, curve.data(), glow.data());
    KfDetailCurve(controls[23], sixteen != 0, detail.data());
    for (const auto* t : {&curve, &glow, &detail}) {
      for (int32_t v : *t) std::printf("%d ", v);
      std::printf("\n");
    }
    return 0;
  }
  int32_t kind, sixteen, dialog, count;
  if (!Read32(&kind) || !Read32(&sixteen) || !Read32(&dialog)) return 3;
  for (int32_t& c : controls)
    if (!Read32(&c)) return 3;
  KfAmounts a;
  KfAmountsFromControls(controls, kind, sixteen != 0, dialog != 0, &a);
  for (int32_t i = 0; i < 3; ++i) a.glowColour[i] = (controls[80] >> (8 * i)) & 255;
  std::vector<int32_t> detail(sixteen ? 32769 : 256);
  KfDetailCurve(controls[23], sixteen != 0, detail.data());
  a.detailCurve.data = nullptr;
  std::vector<uint16_t> detail16(detail.begin(), detail.end());
  std::vector<uint8_t> detail8(detail.begin(), detail.end());
  a.detailCurve.xSize = int32_t(detail.size()), a.detailCurve.ySize = 1, a.detailCurve.planes = 1;
  a.detailCurve.elementBytes = sixteen ? 2 : 1;
  a.detailCurve.data = sixteen ? static_cast<void*>(detail16.data()) : static_cast<void*>(detail8.data());
  if (!Read32(&count)) return 3;
  for (int32_t n = 0; n < count; ++n) {
    KfPixelIn p;
    int64_t state = 0;
    int32_t hostMask = 0;
    bool ok = true;
    for (int32_t& v : p.p0) ok = ok && Read32(&v);
    for (int32_t& v : p.rgb) ok = ok && Read32(&v);
    ok = ok && Read32(&p.e) && Read32(&p.gv) && Read32(&p.a0) && Read32(&p.a1) && Read32(&p.a6) && Read32(&p.a7) &&
         Read32(&p.a8);
    for (int32_t& v : p.a3) ok = ok && Read32(&v);
    for (int32_t& v : p.a4) ok = ok && Read32(&v);
    ok = ok && Read32(&p.mask) && Read32(&p.eHalves) && Read32(&p.sHalves) && Read(&state) && Read32(&hostMask);
    if (!ok) return 4;
    a.hostMask = hostMask != 0;
    uint32_t s = uint32_t(state);
    int32_t out[4] = {0, 0, 0, 0};
    if (a.edgeMask >= 1 && a.edgeMask <= 6) KfEdgeMaskPixel(a, p, out);
    else KfSharpenPixel(a, p, &s, out);
    std::printf("%d %d %d %d %u\n", out[0], out[1], out[2], out[3], s);
  }
  return 0;
}
