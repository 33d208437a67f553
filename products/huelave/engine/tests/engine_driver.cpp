// Prints the colour science's answers over grids for check_engine.py.
#include "products/huelave/engine/HuelaveColour.h"

#include <cstdio>
#include <initializer_list>

int main() {
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15)
        std::printf("lab %d %d %d %d %d %d\n", r, g, b, HuelaveRgbToLab(r, g, b, 0), HuelaveRgbToLab(r, g, b, 1),
                    HuelaveRgbToLab(r, g, b, 2));
  for (int v = 0; v <= 255; ++v)
    std::printf("lab %d %d %d %d %d %d\n", v, v, v, HuelaveRgbToLab(v, v, v, 0), HuelaveRgbToLab(v, v, v, 1),
                HuelaveRgbToLab(v, v, v, 2));
  for (int l = 0; l <= 256; l += 16)
    for (int a = 0; a <= 255; a += 17)
      for (int b = 0; b <= 255; b += 17)
        std::printf("rgb %d %d %d %d %d %d\n", l, a, b, HuelaveLabToRgb(l, a, b, 0), HuelaveLabToRgb(l, a, b, 1),
                    HuelaveLabToRgb(l, a, b, 2));
  for (int s : {1, 128})
    for (int r = 0; r <= 255 * s; r += 17 * s)
      for (int g = 0; g <= 255 * s; g += 17 * s)
        for (int b = 0; b <= 255 * s; b += 17 * s) {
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
    std::printf("temp %d %d %d %d %.17g %.17g %.17g\n", k, r, g, b, x, y, z);
  }
  return 0;
}
