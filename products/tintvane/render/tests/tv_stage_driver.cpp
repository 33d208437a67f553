// Prints Tintvane's stage arithmetic for a table of cases, one line per case:
//   name | inputs ... | outputs ...
// check_stages.py recomputes every output from the inputs of its line with an
// independent numpy transcription of the rules.
#include <cstdio>
#include <string>
#include <vector>

#include "products/tintvane/render/TvStages.h"
#include "products/tintvane/render/tests/StageLines.h"

using namespace tv;

namespace {

using stage_lines::Line;
using stage_lines::Next;

// Brace initialisation evaluates left to right, so the draws go to r, g and b in that order; plain
// function arguments would leave the order open.
Rgb RandomPixel(const Scale& s) { return Rgb{Next(0, s.M), Next(0, s.M), Next(0, s.M)}; }

}  // namespace

// Special values are forced on fixed residues of k and the rest are drawn with Next, so the edge
// cases appear whatever the draws give.
int main() {
  // Parameter block addressed by number. The loops that write to it zero it at the start of each
  // case, so an entry set for one case cannot leak into the next. The highest index written here
  // is 285.
  std::vector<int32_t> v(400, 0);
  // Gradient weights: linear, middle, rotated, circular in both orientations.
  struct G { int32_t o, n, r, e, circ, mid, inv, W, H, cx, cy, wide; };
  // wide is typed by hand and equals W >= H in each row; keep that in a new row.
  const G grads[] = {{128, 128, 0, 0, 0, 0, 0, 300, 400, 150, 200, 0}, {128, 128, 0, 0, 0, 1, 0, 300, 400, 150, 200, 0},
                     {90, 0, 0, 0, 0, 0, 1, 64, 48, 32, 24, 1},          {200, 60, 30, 0, 0, 0, 0, 120, 80, 60, 40, 1},
                     {100, 128, -75, 0, 0, 1, 0, 80, 120, 40, 60, 0},    {128, 128, 0, 0, 1, 0, 0, 160, 100, 80, 50, 1},
                     {60, 200, 45, 100, 1, 0, 1, 160, 100, 70, 40, 1},   {150, 90, -120, 50, 1, 0, 0, 90, 140, 30, 90, 0},
                     {255, 255, 180, 100, 1, 0, 0, 5000, 3000, 2500, 1500, 1}};
  for (const G& g : grads) {
    const Gradient gr = MakeGradient(g.o, g.n, g.r, g.e, g.circ, g.mid, g.inv, g.W, g.H, g.cx, g.cy, g.wide);
    for (int32_t k = 0; k < 40; ++k) {
      const int32_t x = Next(0, g.W - 1), y = Next(0, g.H - 1);
      // The order of this list is the contract with check_stages.py, which has only the printed
      // line to work from. Change both together.
      Line("gradient", {g.o, g.n, g.r, g.e, g.circ, g.mid, g.inv, g.W, g.H, g.cx, g.cy, g.wide, x, y},
           {GradientWeight(gr, x, y)});
    }
  }
  for (int32_t sixteen = 0; sixteen < 2; ++sixteen) {
    const Scale s = MakeScale(sixteen);
    for (int32_t k = 0; k < 60; ++k) {
      const Rgb c = RandomPixel(s);
      const int32_t a = Next(1, 100), b = Next(0, 100);
      const Rgb o = SummerColour(c, a, b);
      Line("summer", {sixteen, c.r, c.g, c.b, a, b}, {o.r, o.g, o.b});
      const int32_t cw = Next(-100, 100), gm = Next(-128, 128);
      const Rgb w = ColourWarmth(s, MakeWarmth(s, cw, gm), c);
      Line("warmth", {sixteen, c.r, c.g, c.b, cw, gm}, {w.r, w.g, w.b});
      // Zeros are forced on different residues, so the four amounts are met alone and in mixtures:
      // k = 15 zeroes fol, skin and br and leaves sky alone. sky is zeroed only at even k and br
      // only at odd k, so the two are never forced to zero together.
      const int32_t sky = k % 4 == 0 ? 0 : Next(-100, 100), fol = k % 3 == 0 ? 0 : Next(-100, 100);
      const int32_t skin = k % 5 == 0 ? 0 : Next(-100, 100), br = k % 2 ? 0 : Next(-128, 128);
      // Every seventh case replaces sky with 100, even where it was forced to zero. The printed
      // line repeats the same expression, so it shows the value that was passed.
      const Rgb p = Polarizer(s, c, k % 7 == 0 ? 100 : sky, fol, skin, br);
      Line("polarizer", {sixteen, c.r, c.g, c.b, k % 7 == 0 ? 100 : sky, fol, skin, br}, {p.r, p.g, p.b});
    }
    // Grad and ND-Grad over every mode, with and without tables and protection.
    std::vector<int32_t> table(s.M + 1);
    // Rising table clipped at M, with M + 1 entries so that index M is valid. For M = 255 the
    // offset is 12: 0 gives 12, 100 gives 125 + 12 = 137, and everything from 195 up gives 255.
    // The entries are not printed, so a change to this formula has to be made in the checker too.
    for (int32_t i = 0; i <= s.M; ++i) table[i] = std::min(s.M, i * 5 / 4 + s.M / 20);
    for (int32_t k = 0; k < 80; ++k) {
      std::fill(v.begin(), v.end(), 0);
      const int32_t modes[] = {0, 1, 2, 3, 5, 6, 7};
      v[76] = modes[k % 7], v[77] = k % 3 ? Next(1, 100) : 100, v[78] = Next(0, 255), v[140] = Next(0, 255);
      v[166] = Next(-180, 180), v[167] = Next(0, 100), v[125] = k % 2;
      // At most one of these two is nonzero: k % 4 of 1 sets the first, 2 sets the second, and 0
      // and 3 leave both at zero.
      v[231] = k % 4 == 1 ? Next(1, 128) : 0, v[232] = k % 4 == 2 ? Next(1, 128) : 0;
      v[242] = k % 5 == 0 ? 128 : (k % 5 == 1 ? Next(-128, 127) : 0), v[263] = k % 3 == 1 ? 50 : 0;
      v[135] = Next(0, 0xFFFFFF), v[35] = Next(0, 0xFFFFFF), v[137] = Next(0, 0xFFFFFF);
      const int32_t W = 90, H = 70, cx = Next(0, 89), cy = Next(0, 69);
      // Modes 5 to 7 ask for a circular gradient and mode 1 for the middle one; modes 0, 2 and 3
      // set neither flag.
      const Gradient g = MakeGradient(v[78], v[140], v[166], v[167], v[76] >= 5, v[76] == 1, v[125], W, H, cx, cy, true);
      const int32_t x = Next(0, W - 1), y = Next(0, H - 1);
      const Rgb c = RandomPixel(s), in = RandomPixel(s);
      // The table pointer is null exactly when v[263] is 0, so the printed v[263] also tells the
      // checker whether a table was given.
      const Rgb o = GradStage(s, v.data(), g, v[263] ? table.data() : nullptr, c, in, x, y);
      Line("grad", {sixteen, v[76], v[77], v[78], v[140], v[166], v[167], v[125], v[231], v[232], v[242], v[263], v[135],
                    v[35], v[137], W, H, cx, cy, x, y, c.r, c.g, c.b, in.r, in.g, in.b},
           {o.r, o.g, o.b});
      // The ndgrad case reuses the gradient, pixels, position and both amounts of the grad case,
      // but its table is passed every time.
      v[229] = v[231], v[230] = v[232];
      const Rgb n = NdGradStage(s, v.data(), g, table.data(), c, in, x, y);
      Line("ndgrad", {sixteen, v[78], v[140], v[166], v[167], v[76] >= 5, v[76] == 1, v[125], v[229], v[230], W, H, cx,
                      cy, x, y, c.r, c.g, c.b, in.r, in.g, in.b},
           {n.r, n.g, n.b});
    }
    // Grain over sizes, colours, both pass versions and the tone controls.
    const std::vector<int32_t> t14 = GrainToneTable();
    // 120 cases cover each combination once: 4 colours x 5 sizes x 2 passes repeat every 40, and
    // the 3 tone choices are coprime to that. For example k = 47 gives colour 100, size 5, the
    // main pass and a drawn v[74].
    for (int32_t k = 0; k < 120; ++k) {
      std::fill(v.begin(), v.end(), 0);
      v[70] = Next(1, 200);
      const int32_t cols[] = {0, 30, 50, 100};
      v[134] = cols[k % 4];
      const int32_t sizes[] = {0, 5, 19, 20, 33};
      const int32_t size = sizes[(k / 4) % 5];
      if (k % 3 == 1) v[72] = Next(-100, 100), v[73] = Next(-100, 100);
      if (k % 3 == 2) v[74] = Next(-100, 100);
      const bool mainPass = (k / 20) % 2 == 0;
      GrainInput gi;
      // Texture values run to 32768 at both depths, while the random values follow the scale's own
      // maximum.
      for (int32_t q = 0; q < 4; ++q) gi.texture[q] = Next(0, 32768), gi.random[q] = Next(0, s.M);
      const Rgb c = RandomPixel(s);
      const Rgb o = GrainStage(s, v.data(), size, gi, t14.data(), mainPass, c);
      Line("grain", {sixteen, v[70], v[134], size, v[72], v[73], v[74], mainPass, gi.texture[0], gi.texture[1],
                     gi.texture[2], gi.texture[3], gi.random[0], gi.random[1], gi.random[2], gi.random[3], c.r, c.g, c.b},
           {o.r, o.g, o.b});
    }
    // Final blends and frame composition.
    for (int32_t k = 0; k < 80; ++k) {
      std::fill(v.begin(), v.end(), 0);
      // A k divisible by 6 is also even and divisible by 3, so the forced -100 in v[101] always
      // comes with v[203] = 0 and v[204] = -100.
      v[101] = k % 6 == 0 ? -100 : Next(-100, 100), v[203] = k % 2 ? Next(-100, 100) : 0;
      v[204] = k % 3 ? Next(-100, 100) : -100;
      // Both flags are set together only when k % 20 is 17. The weights are drawn and printed even
      // when their flag is off.
      const bool ma = k % 4 == 1, ba = k % 5 == 2;
      const int32_t mw = Next(0, 255), bw = Next(0, 255);
      const Rgb c = RandomPixel(s), f = RandomPixel(s);
      const Rgb o = FinalBlends(s, v.data(), ma, mw, ba, bw, c, f);
      Line("final", {sixteen, v[101], v[203], v[204], ma, mw, ba, bw, c.r, c.g, c.b, f.r, f.g, f.b}, {o.r, o.g, o.b});
      // v is not cleared here, so the blend entries above stay set; the two frame lines list only
      // entries written from here on. These must be written before MakeFrameGeometry reads v.
      v[110] = k % 3 ? Next(1, 100) : 100, v[66] = k % 4 ? Next(0, 1000) : 0, v[69] = Next(0, 300), v[65] = k % 5 ? Next(0, 500) : 0;
      v[285] = k % 7 == 0, v[29] = Next(0, 0xFFFFFF), v[68] = Next(0, 0xFFFFFF);
      const FrameGeometry fg = MakeFrameGeometry(v.data(), 200, 150, 200, 150, 1);
      const int32_t x = Next(0, 199), y = Next(0, 149);
      const Rgb r = FrameRect(s, v.data(), fg, x, y, c);
      Line("framerect", {sixteen, v[110], v[66], v[69], v[65], v[285], v[29], v[68], x, y, c.r, c.g, c.b},
           {r.r, r.g, r.b});
      const int32_t p0 = Next(0, 32768), p1 = Next(0, 32768);
      const Rgb sh = FrameShaped(s, v.data(), k % 9 == 0 ? 32768 : p0, p1, c);
      Line("frameshaped", {sixteen, v[110], v[285], v[29], v[68], k % 9 == 0 ? 32768 : p0, p1, c.r, c.g, c.b},
           {sh.r, sh.g, sh.b});
    }
  }
  // Diffusion, glow, paper and the vignette weight.
  for (int32_t sixteen = 0; sixteen < 2; ++sixteen) {
    const Scale s = MakeScale(sixteen);
    for (int32_t k = 0; k < 100; ++k) {
      std::fill(v.begin(), v.end(), 0);
      const int32_t ops[] = {0, 1, 25, 49, 50, 51, 75, 99, 100};
      // 9 and 4 are coprime, so each value in ops meets both a forced 100 and drawn amounts.
      v[3] = ops[k % 9], v[30] = k % 4 ? Next(1, 100) : 100;
      const Rgb p = RandomPixel(s), bl = RandomPixel(s);
      const Rgb d = DiffusionBlend(s, v.data(), p, bl);
      Line("diffusion", {sixteen, v[3], v[30], p.r, p.g, p.b, bl.r, bl.g, bl.b}, {d.r, d.g, d.b});
      v[235] = k % 3 == 0 ? 0 : Next(-128, 128), v[121] = k % 5 ? Next(1, 100) : 100, v[120] = Next(0, 0xFFFFFF);
      const int32_t g = Next(0, s.M);
      const Rgb gl = GlowBlend(s, v.data(), g, p);
      Line("glow", {sixteen, v[235], v[121], v[120], g, p.r, p.g, p.b}, {gl.r, gl.g, gl.b});
      v[41] = k % 4 ? Next(0, 128) : 0, v[21] = k % 3 ? Next(1, 100) : 100;
      const int32_t bv = Next(0, s.M);
      const Rgb pg = PaperGloss(s, v.data(), p, bv);
      Line("paper", {sixteen, v[41], v[21], bv, p.r, p.g, p.b}, {pg.r, pg.g, pg.b});
    }
  }
  for (int32_t k = 0; k < 24; ++k) {
    std::fill(v.begin(), v.end(), 0);
    const int32_t shapes[] = {-100, -40, 0, 30, 90, 100};
    // Shape and image size both follow the parity of k: -100, 0 and 90 come with 90 x 140, and
    // -40, 30 and 100 with 160 x 100.
    v[93] = Next(1, 255), v[94] = k % 5 ? Next(0, 255) : 0, v[95] = shapes[k % 6], v[96] = Next(-90, 90);
    v[236] = k % 7 == 0;
    const int32_t W = k % 2 ? 160 : 90, H = k % 2 ? 100 : 140, cx = Next(0, W - 1), cy = Next(0, H - 1);
    const Vignette g = MakeVignette(v.data(), W, H, cx, cy, W >= H);
    for (int32_t j = 0; j < 12; ++j) {
      const int32_t x = Next(0, W - 1), y = Next(0, H - 1);
      Line("vignette", {v[93], v[94], v[95], v[96], v[236], W, H, cx, cy, x, y}, {VignetteWeight(g, x, y)});
    }
  }
  // The driver's tables and bounds.
  for (int32_t R = 0; R <= 300; R += 7)
    for (int32_t S = -100; S <= 100; S += 25) Line("softness", {S, R}, {MapSoftness(S, R)});
  // Steps of 7 miss 10, 19 and 20, which are added here for S = 0. They do hit 21, so that line is
  // printed twice.
  for (int32_t R : {19, 20, 21, 10}) Line("softness", {0, R}, {MapSoftness(0, R)});
  for (int32_t k = 0; k < 40; ++k) {
    // hi is built from lo, so the bounds are never reversed, though they may be equal, and hi
    // stays at or below 32000.
    const int32_t lo = Next(0, 20000), hi = lo + Next(0, 12000), S = Next(-100, 100);
    int32_t a, b;
    FrameStretchBounds(lo, hi, S, &a, &b);
    Line("stretchbounds", {lo, hi, S}, {a, b});
  }
  {
    const std::vector<int32_t> t = GrainToneTable();
    Line("tone14", {}, std::vector<int64_t>(t.begin(), t.end()));
  }
  for (int32_t k = 0; k < 6; ++k) {
    // At least one value, because an empty field is reported through found, which the printed line
    // does not carry.
    const int32_t n = Next(1, 900);
    std::vector<uint16_t> vals(n);
    std::vector<int64_t> in;
    // The conditionals nest to the right: case 5 is a flat field of 4000, and in the others
    // roughly one value in six becomes 40000, above the 32768 that the ordinary draws stop at.
    for (auto& x : vals) x = uint16_t(k == 5 ? 4000 : Next(0, 40000) > 33000 ? 40000 : Next(0, 32768)), in.push_back(x);
    const Percentiles p = FindPercentiles(vals.data(), n, 1);
    Line("percentiles", in, {p.low, p.high});
  }
  for (int32_t k = 0; k < 30; ++k) {
    std::fill(v.begin(), v.end(), 0);
    v[66] = Next(0, 1000), v[69] = k % 3 ? Next(0, 300) : 0, v[65] = k % 4 ? Next(0, 500) : 0;
    v[264] = k % 2 ? Next(-100, 100) : 0, v[271] = k % 3 ? Next(-100, 100) : 0, v[272] = Next(-100, 100);
    // A reduced image: pw x z = W and ph x z = H, so 120 x 4 = 480 and 90 x 4 = 360. Keep these in
    // step when changing a size.
    const int32_t pw = 120, ph = 90, W = 480, H = 360, z = 4;
    const FrameGeometry g = MakeFrameGeometry(v.data(), pw, ph, W, H, z);
    for (int32_t j = 0; j < 10; ++j) {
      const int32_t x = Next(0, pw - 1), y = Next(0, ph - 1), p = Next(0, 255), shaping = j % 2;
      int32_t a, b;
      FrameMaskAt(v.data(), g, shaping, p, x, y, &a, &b);
      Line("framemask", {v[66], v[69], v[65], v[264], v[271], v[272], pw, ph, W, H, z, shaping, p, x, y}, {a, b});
    }
  }
  // Nothing is judged here, so the exit code is 0 whatever the stages return; a wrong value shows
  // only when the checker recomputes the lines.
  return 0;
}
