// Prints the colour science's answers over grids for check_engine.py.
#include "products/huelave/engine/HuelaveColour.h"
#include "products/huelave/engine/HuelaveEngine.h"
#include "products/huelave/engine/tests/HlTestRunner.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// The image both sides build: a spread of levels and hues; "dark" cases
// divide its levels by 3.
HlTestImage Pattern(bool sixteen, bool dark) {
  // The odd width and height give rows that don't divide evenly by two or four, or among the three
  // threads Core asks for.
  HlTestImage im(23, 17);
  for (int32_t y = 0; y < im.h; ++y)
    for (int32_t x = 0; x < im.w; ++x) {
      const int32_t base = (x * 37 + y * 91) % 256;
      // The third channel wraps too, since 255 - base + x can reach 277. At x = 1, y = 2 the base
      // is 219, so the pixel is 219, 195, 37.
      int32_t v[3] = {base, (base * 3 + 50) % 256, (255 - base + x) % 256};
      // Divided before the 16-bit scaling, so both depths darken from the same levels, 85 at most.
      if (dark) v[0] /= 3, v[1] /= 3, v[2] /= 3;
      // The added 0..127 fills the low seven bits, so 16-bit input is not just multiples of 128.
      // The largest value is 255 * 128 + 127 = 32767, and dividing by 128 gives back the 8-bit
      // level.
      for (int c = 0; c < 3; ++c) im.at(x, y)[c] = sixteen ? v[c] * 128 + (x * y + c) % 128 : v[c];
    }
  return im;
}

// One engine run: values holds (index, value) pairs for HlRunInputs::values, and a name starting
// with "dark" also selects the darker pattern.
struct Case {
  std::string name;
  std::vector<std::pair<int, int>> values;
  int src[3], tgt[3];
  bool dialog;
};

void Core() {
  std::vector<Case> cases;
  for (int type : {3, 4, 5, 7, 8, 9, 10})
    for (int precise : {0, 1})
      for (int sample : {1, 5}) {
        // Names carry the loop values, as in "cast3p0m1", and must stay free of spaces because the
        // output line is separated by spaces.
        cases.push_back({"cast" + std::to_string(type) + "p" + std::to_string(precise) + "m" + std::to_string(sample),
                         {{60, type}, {21, precise}, {31, sample}}, {150, 120, 96}, {128, 128, 128}, false});
        cases.push_back({"mod" + std::to_string(type) + "p" + std::to_string(precise) + "m" + std::to_string(sample),
                         {{60, type}, {21, precise}, {31, sample}, {81, 40}, {82, -30}}, {90, 110, 140}, {120, 118, 100},
                         false});
      }
  // Source and target are equal here, so no cast correction mixes into the saturation result.
  for (int method = 0; method <= 11; ++method)
    for (int sat : {40, -60})
      cases.push_back({"sat" + std::to_string(method) + "_" + std::to_string(sat), {{54, method}, {55, sat}},
                       {128, 128, 128}, {128, 128, 128}, false});
  cases.push_back({"exposure", {{8, 120}, {13, 30}}, {128, 128, 128}, {128, 128, 128}, false});
  // Runs on the normal pattern: "dark" counts only at the start of a name.
  cases.push_back({"exposure_dark", {{8, -250}}, {128, 128, 128}, {128, 128, 128}, false});
  // Exposure at its ends under auto contrast and the fixed exposure fix.
  for (int v8 : {300, -300}) {
    cases.push_back({"exposure_end" + std::to_string(v8), {{8, v8}, {40, 20}, {20, 3}, {9, 8}}, {128, 128, 128},
                     {128, 128, 128}, true});
    cases.push_back({"dark_exposure_end" + std::to_string(v8), {{8, v8}, {40, 20}, {20, 3}, {9, 8}}, {128, 128, 128},
                     {128, 128, 128}, true});
  }
  cases.push_back({"hs", {{41, 20}, {43, -30}, {51, 10}, {52, 5}}, {128, 128, 128}, {128, 128, 128}, false});
  cases.push_back({"hs_satfix", {{41, -25}, {43, 40}, {49, 1}}, {128, 128, 128}, {128, 128, 128}, false});
  cases.push_back({"autocontrast", {{40, 300}, {20, 3}}, {128, 128, 128}, {128, 128, 128}, true});
  cases.push_back({"autocontrast_mild", {{40, 1}, {20, 2}}, {128, 128, 128}, {128, 128, 128}, true});
  cases.push_back({"cast_contrast_sat", {{60, 3}, {40, 500}, {20, 3}, {55, 25}}, {150, 120, 96}, {128, 128, 128}, true});
  for (int v9 : {2, 3, 4, 5, 7, 8, 9, 10, 11}) {
    cases.push_back({"expfix" + std::to_string(v9), {{9, v9}, {13, 20}}, {128, 128, 128}, {128, 128, 128}, true});
    cases.push_back({"expfix_exposure" + std::to_string(v9), {{9, v9}, {8, -80}}, {128, 128, 128}, {128, 128, 128}, true});
    cases.push_back({"dark_expfix" + std::to_string(v9), {{9, v9}}, {128, 128, 128}, {128, 128, 128}, true});
  }
  // Every case runs at both depths, 8-bit first.
  for (bool sixteen : {false, true})
    for (const Case& k : cases) {
      // A fresh run and fresh inputs for each case keep state held by one run, such as measured
      // levels, out of the next.
      HlTestRun r;
      r.input = Pattern(sixteen, k.name.rfind("dark", 0) == 0);
      HlRunInputs in;
      for (auto [i, v] : k.values) in.values[i] = v;
      for (int c = 0; c < 3; ++c) in.castSource[c] = k.src[c], in.castTarget[c] = k.tgt[c];
      in.dialogShown = k.dialog, in.sixteenBit = sixteen;
      r.Run(in, 3);
      // The pair count comes before the pairs, so a reader knows where the variable part of the
      // line ends.
      std::printf("case %s %d %d %d %d %d %d %d %d %zu", k.name.c_str(), int(sixteen), int(k.dialog), k.src[0], k.src[1],
                  k.src[2], k.tgt[0], k.tgt[1], k.tgt[2], k.values.size());
      for (auto [i, v] : k.values) std::printf(" %d %d", i, v);
      std::printf("\npx");
      // Values go out in storage order, three per pixel, 23 * 17 * 3 = 1173 in all.
      for (int32_t v : r.output.px) std::printf(" %d", v);
      std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
  // Without "core" as first argument, the colour conversion grids below are printed instead.
  if (argc > 1 && std::strcmp(argv[1], "core") == 0) {
    Core();
    return 0;
  }
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15)
        std::printf("lab %d %d %d %d %d %d\n", r, g, b, HuelaveRgbToLab(r, g, b, 0), HuelaveRgbToLab(r, g, b, 1),
                    HuelaveRgbToLab(r, g, b, 2));
  // Every grey level, including those the step of 15 passes over.
  for (int v = 0; v <= 255; ++v)
    std::printf("lab %d %d %d %d %d %d\n", v, v, v, HuelaveRgbToLab(v, v, v, 0), HuelaveRgbToLab(v, v, v, 1),
                HuelaveRgbToLab(v, v, v, 2));
  // L runs to 256, the value white has. Results are not clamped, so negative numbers can appear.
  for (int l = 0; l <= 256; l += 16)
    for (int a = 0; a <= 255; a += 17)
      for (int b = 0; b <= 255; b += 17)
        std::printf("rgb %d %d %d %d %d %d\n", l, a, b, HuelaveLabToRgb(l, a, b, 0), HuelaveLabToRgb(l, a, b, 1),
                    HuelaveLabToRgb(l, a, b, 2));
  // The bounds and the step grow with the scale, so both scales visit the same 16 levels per
  // channel.
  for (int s : {1, 128})
    for (int r = 0; r <= 255 * s; r += 17 * s)
      for (int g = 0; g <= 255 * s; g += 17 * s)
        for (int b = 0; b <= 255 * s; b += 17 * s) {
          // The inverse below takes these computed values, so each line shows a round trip with
          // its rounding.
          const int y = HuelaveRgbToYccScaled(r, g, b, 0, s), cb = HuelaveRgbToYccScaled(r, g, b, 1, s),
                    cr = HuelaveRgbToYccScaled(r, g, b, 2, s);
          std::printf("ycc %d %d %d %d %d %d %d %d %d %d\n", s, r, g, b, y, cb, cr, HuelaveYccToRgbScaled(y, cb, cr, 0, s),
                      HuelaveYccToRgbScaled(y, cb, cr, 1, s), HuelaveYccToRgbScaled(y, cb, cr, 2, s));
        }
  for (int k = 1000; k <= 12000; k += 100) {
    int r, g, b;
    HuelaveTemperatureToRgb(k, &r, &g, &b);
    double x, y, z;
    HuelaveTemperatureToXyz(k, &x, &y, &z);
    // 17 significant digits let a double be read back exactly.
    std::printf("temp %d %d %d %d %.17g %.17g %.17g\n", k, r, g, b, x, y, z);
  }
  return 0;
}
