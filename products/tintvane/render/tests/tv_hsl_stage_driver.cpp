// Prints the worker's general groups, its recursive blur and HSL-based stages (false colour, selective colour, the
// saturation and lightness fade), the brush weight and the tonal mask weight for a table of cases, in
// tv_stage_driver's line form; check_stages.py recomputes them with numpy.
// These stages run on the framework's HSL conversions and arrays, so this
// driver links the render and runs where it does.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Hsl.h"
#include "products/tintvane/render/TintvaneRender.h"
#include "products/tintvane/render/TvStages.h"
#include "products/tintvane/render/tests/StageLines.h"
#include "products/tintvane/render/TvWorker.h"

using tv::Rgb;

namespace {

using stage_lines::Line;
using stage_lines::Next;

Rgb RandomPixel(const tv::Scale& s) {
  // A grey, a pure primary or a random colour.
  const int32_t kind = Next(0, 9);
  if (kind == 0) {
    const int32_t g = Next(0, s.M);
    return Rgb{g, g, g};
  }
  if (kind == 1) return Rgb{s.M, 0, 0};
  return Rgb{Next(0, s.M), Next(0, s.M), Next(0, s.M)};
}

void Push(std::vector<int64_t>& a, const Rgb& c) { a.push_back(c.r), a.push_back(c.g), a.push_back(c.b); }

}  // namespace

int main() {
  stage_lines::gState = 4242;  // its own cases, apart from the stage driver's
  SetDepthMode(8);  // as the render sets it: the integer forms work on 0..255
  std::vector<int32_t> v(400, 0);
  // The remap tables are authored data: printed once, checked by their telling values.
  for (int32_t mode = 2; mode <= 3; ++mode) {
    const tv::RemapTables t = tv::FalseColourRemap(mode);
    std::vector<int64_t> out;
    for (const int16_t* p : {t.hue, t.saturation, t.lightness})
      for (int32_t i = 0; i < 256; ++i) out.push_back(p[i]);
    Line("remap", {mode}, out);
  }
  const int32_t ranges[8][7] = {{225, 235, 10, 15, 100, -50, -50}, {5, 10, 30, 35, 66, 33, -100},
                                {25, 30, 45, 50, 50, 50, -100},    {40, 45, 117, 127, -50, 100, -50},
                                {107, 117, 137, 147, -100, 50, 50}, {127, 137, 185, 195, -50, -50, 100},
                                {175, 185, 235, 245, 50, -100, 50}, {251, 7, 29, 40, 100, -50, -50}};
  // The recursive blur the diffusion, glow, paper, grain and frame passes use,
  // run as the worker runs it (rows in shares, then columns) in mode 0 and as
  // the driver's fields call it in mode 1, on small arrays of random values.
  const int32_t sizes[][2] = {{23, 17}, {40, 3}, {5, 31}, {1, 9}, {8, 8}, {64, 2}};
  const int32_t radii[] = {3, 10, 37, 80, 250};
  for (int32_t k = 0; k < 48; ++k) {
    const int32_t bytes = 1 + k % 2, planes = k % 3 == 0 ? 3 : 1, mode = (k / 2) % 2;
    const int32_t w = sizes[k % 6][0], h = sizes[k % 6][1], r10 = radii[(k / 3) % 5] + Next(0, 9);
    const int32_t M = bytes == 2 ? 32768 : 255;
    AllocArray(60, w, h, planes, bytes);
    std::vector<int64_t> in{bytes, w, h, planes, r10, mode};
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < planes; ++c) {
          const int32_t value = Next(0, 3) == 0 ? (Next(0, 1) ? M : 0) : Next(0, M);
          SetArrayValue(60, x, y, c, value);
          in.push_back(value);
        }
    if (mode == 0) {
      const IirBlurParamsRecord params{60, r10, 0, 5};
      for (const bool rows : {true, false})
        for (int32_t q = 4; q >= 0; --q) BlurIIRLines(params, q, rows);
    } else {
      GaussianBlurArrayIIR(60, r10, k % 4 == 1 ? 1 : 0, 1);
    }
    std::vector<int64_t> out;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < planes; ++c) out.push_back(GetArrayValue(60, x, y, c));
    Line("iirblur", in, out);
  }
  FreeArray(60);
  for (int32_t sixteen = 0; sixteen < 2; ++sixteen) {
    tvw::Setup s;
    s.sixteen = sixteen != 0;
    s.sc = tv::MakeScale(sixteen);
    s.v = v.data();
    s.hsl8 = GetDepthMode() != 16;  // as MakeSetup sets it: the conversions' inline forms
    const int32_t M = s.sc.M;
    // The general groups: curve rows of table 73 (straight lines of random
    // slope and offset, clamped) looked up and mixed per group.
    for (int32_t k = 0; k < 300; ++k) {
      std::fill(v.begin(), v.end(), 0);
      std::vector<int64_t> in{sixteen};
      for (int32_t g = 0; g < 7; ++g) {
        const bool on = k % 7 == g || Next(0, 2) == 0;
        s.cond.toneStage[g] = on;
        const int32_t slope = Next(24, 104), offset = Next(-M / 6, M / 6);
        s.a73[g].resize(size_t(M) + 1);
        for (int32_t i = 0; i <= M; ++i) s.a73[g][i] = std::clamp(i * slope / 64 + offset, 0, M);
        in.push_back(on), in.push_back(slope), in.push_back(offset);
      }
      v[38] = k % 3 == 0, v[168] = k % 10, v[269] = Next(0, 1);
      v[123] = Next(0, 0xFFFFFF), v[131] = Next(0, 0xFFFFFF);
      s.chi = Rgb{Next(0, 255), Next(0, 255), Next(0, 255)};
      s.clo = Rgb{Next(0, 255), Next(0, 255), Next(0, 255)};
      in.push_back(v[38]), in.push_back(v[168]), in.push_back(v[269]), in.push_back(v[123]), in.push_back(v[131]);
      Push(in, s.chi), Push(in, s.clo);
      const Rgb c = RandomPixel(s.sc);
      Push(in, c);
      const Rgb o = tvw::General(s, c);
      Line("general", in, {o.r, o.g, o.b});
    }
    for (int32_t g = 0; g < 7; ++g) s.cond.toneStage[g] = false, s.a73[g].clear();
    // Fade of saturation and lightness against the reference pixel.
    for (int32_t k = 0; k < 150; ++k) {
      std::fill(v.begin(), v.end(), 0);
      v[205] = k % 5 == 0 ? -100 : (k % 5 == 1 ? 0 : Next(-100, 100));
      v[241] = k % 7 == 0 ? -100 : (k % 7 == 1 ? 0 : Next(-100, 100));
      const Rgb c = RandomPixel(s.sc), f = RandomPixel(s.sc);
      const Rgb o = tvw::FadeHsl(s, c, f);
      std::vector<int64_t> in{sixteen, v[205], v[241]};
      Push(in, c), Push(in, f);
      Line("fadehsl", in, {o.r, o.g, o.b});
    }
    // False colour in its four modes over random colour rows.
    for (int32_t k = 0; k < 200; ++k) {
      std::fill(v.begin(), v.end(), 0);
      v[270] = k % 4, v[50] = k % 9 == 0 ? 100 : Next(1, 100);
      std::vector<int64_t> in{sixteen, v[50], v[270]};
      for (int32_t r = 0; r < 3; ++r) {
        s.classic[r] = Rgb{Next(0, 255), Next(0, 255), Next(0, 255)};
        s.enhanced[r] = k % 11 == 0 ? Rgb{0, 0, 0} : Rgb{Next(0, 255), Next(0, 255), Next(0, 255)};
      }
      for (int32_t r = 0; r < 3; ++r) Push(in, s.classic[r]);
      for (int32_t r = 0; r < 3; ++r) Push(in, s.enhanced[r]);
      const Rgb c = RandomPixel(s.sc);
      Push(in, c);
      tvw::PrepareDivisors(s);
      const Rgb o = tvw::FalseColour(s, c);
      Line("falsecolour", in, {o.r, o.g, o.b});
    }
    // Selective colour: a few entries on, the default hue ranges or random ones,
    // array 9 rows from a fixed curve.
    std::vector<int32_t> curve(M + 1);
    for (int32_t i = 0; i <= M; ++i) curve[i] = std::min(M, i * 5 / 4 + M / 20);
    for (int32_t r = 0; r < 9; ++r) s.a9[r] = curve;
    for (int32_t k = 0; k < 240; ++k) {
      std::fill(v.begin(), v.end(), 0);
      v[97] = k % 6 == 0 ? -100 : (k % 6 == 1 ? 0 : Next(-100, 100));
      std::vector<int64_t> in{sixteen, v[97]};
      for (int32_t i = 0; i < 9; ++i) {
        tvw::SelectiveEntry& e = s.entries[i];
        const bool on = Next(0, 2) == 0 || i == k % 9;
        e.any = false;
        for (int32_t a = 0; a < 4; ++a) {
          e.amount[a] = on && Next(0, 2) ? Next(-100, 100) : 0;
          e.any = e.any || e.amount[a] != 0;
        }
        e.tolerance = k % 5 == 0 ? 0 : Next(0, 90);
        for (int32_t q = 0; q < 7; ++q) e.hue[q] = i < 8 ? ranges[i][q] : 0;
        if (i < 8 && k % 3 == 2) {
          int32_t h[4] = {Next(0, 255), Next(0, 255), Next(0, 255), Next(0, 255)};
          std::sort(h, h + 4);
          for (int32_t q = 0; q < 4; ++q) e.hue[q] = h[q];
          for (int32_t q = 4; q < 7; ++q) e.hue[q] = Next(-100, 100);
        }
        for (int32_t a = 0; a < 4; ++a) in.push_back(e.amount[a]);
        in.push_back(e.tolerance);
        for (int32_t q = 0; q < 7; ++q) in.push_back(e.hue[q]);
      }
      const Rgb c = RandomPixel(s.sc), inp = k % 4 == 0 ? c : RandomPixel(s.sc);
      Push(in, c), Push(in, inp);
      tvw::PrepareDivisors(s);
      const Rgb o = tvw::Selective(s, c, inp);
      Line("selective", in, {o.r, o.g, o.b});
    }
    // Brush weight from arrays 90 and 91, the stroke mode and the colour limit.
    for (int32_t k = 0; k < 200; ++k) {
      std::fill(v.begin(), v.end(), 0);
      const bool has90 = k % 13 != 0, has91 = k % 3 != 0;
      FreeArray(90), FreeArray(91);
      const int32_t a90 = Next(0, 255), a91 = Next(0, 255), x = Next(0, 3), y = Next(0, 3);
      if (has90) AllocArray(90, 8, 8, 1, 1), SetArrayValue(90, 2 * x, 2 * y, 0, a90);
      if (has91) AllocArray(91, 8, 8, 1, 1), SetArrayValue(91, 2 * x, 2 * y, 0, a91);
      gLastStrokeMode = k % 5 == 4 ? 0 : 1 + k % 2;
      v[346] = k % 4 != 0, v[347] = k % 3 == 1 ? 100 : Next(0, 100), v[376] = Next(0, 0xFFFFFF);
      s.zoom = 2;
      s.t0 = Next(-1, 200), s.t1 = Next(1, 256);
      const int32_t bis[] = {-100, 100, 0};
      s.brushIntensity = k % 4 == 3 ? bis[(k / 4) % 3] : Next(-99, 99);
      const Rgb p = RandomPixel(s.sc);
      const int32_t bw = tvw::BrushWeight(s, p, x, y);
      std::vector<int64_t> in{sixteen, has90, has91, a90, a91, gLastStrokeMode, v[346], v[347], v[376],
                              s.t0, s.t1, s.brushIntensity};
      Push(in, p);
      Line("brush", in, {bw});
    }
    FreeArray(90), FreeArray(91);
    // The tonal selection mask: colour, saturation and brightness parts, each
    // inverted or not; tone table 15 from a fixed curve.
    s.a15.resize(256);
    for (int32_t i = 0; i < 256; ++i) s.a15[i] = std::min(255, i * 3 / 4 + 40);
    for (int32_t k = 0; k < 240; ++k) {
      std::fill(v.begin(), v.end(), 0);
      s.maskMode = 2, s.maskActive = k % 17 != 0;
      v[18] = k % 4 == 0 ? 0 : Next(1, 255), v[4] = Next(0, 1);
      v[7] = k % 5 == 0 ? 0 : (k % 3 ? Next(1, 128) : Next(129, 255)), v[10] = Next(0, 255), v[5] = Next(0, 1);
      v[159] = k % 2, v[9] = k % 6 == 1 ? 0 : Next(1, 200), v[8] = Next(0, 255), v[6] = Next(0, 1);
      v[85] = k % 3 == 0 ? Next(-100, 100) : 0, v[86] = k % 4 == 1 ? Next(-100, 100) : 0, v[87] = 0;
      s.c15 = Rgb{Next(0, 255), Next(0, 255), Next(0, 255)};
      s.l15 = Next(0, 255);
      const Rgb p = RandomPixel(s.sc);
      const int32_t mw = tvw::MaskWeight(s, p, 0, 0);
      std::vector<int64_t> in{sixteen, s.maskActive, v[18], v[4], v[7], v[10], v[5], v[159], v[9], v[8], v[6],
                              v[85], v[86], v[87]};
      Push(in, s.c15), in.push_back(s.l15), Push(in, p);
      Line("mask", in, {mw});
    }
  }
  return 0;
}
