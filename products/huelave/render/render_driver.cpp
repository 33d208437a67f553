// Huelave's entry points 3 to 5: BeforeRender colours the slider tracks from
// the values; Render prepares the cast inputs, runs the correction core on all
// threads and, while the dialog is shown, draws the overlays (blown
// highlights, neutral areas, split lines, the sample-area outline) and fills
// the readouts (time, cast statistics, colour name, help, histogram, undo).
#include "products/huelave/dialog/Huelave.h"
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/render/HuelaveDriver.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/Preview.h"
#include "framework/Progress.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/Language.h"
#include "framework/Threads.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
COLORREF Grey(int32_t g) {
  g = Clamp(g, 0, 255);
  return RGB(g, g, g);
}
void Rgb(COLORREF c, int32_t out[3]) { out[0] = GetRValue(c), out[1] = GetGValue(c), out[2] = GetBValue(c); }
COLORREF Clamped(int32_t r, int32_t g, int32_t b) { return RGB(Clamp(r, 0, 255), Clamp(g, 0, 255), Clamp(b, 0, 255)); }
COLORREF HslColour(int32_t h, int32_t s, int32_t l) {
  return Clamped(HslToRgbComponent(h, s, l, 0), HslToRgbComponent(h, s, l, 1), HslToRgbComponent(h, s, l, 2));
}

// Both ends belong to the rectangle: ToPass clamps them to the last pixel and DrawAnts draws up to
// and including them.
struct PassRect {
  int32_t x0, x1, y0, y1;
};

// A stored rectangle (full-image pixels) in pass pixels, in order and clamped to the pass.
PassRect ToPass(FilterContext* c, double ax0, double ax1, double ay0, double ay1) {
  const int32_t n = std::max(1, c->zoom);
  const int32_t w = std::max(1, c->passWidth), h = std::max(1, c->passHeight);
  // The corners may be stored in either order. At zoom 4, x from 400 to 120 becomes 100 and 30,
  // and the swap below makes it 30 to 100.
  PassRect r{int32_t(ax0) / n, int32_t(ax1) / n, int32_t(ay0) / n, int32_t(ay1) / n};
  if (r.x0 > r.x1) std::swap(r.x0, r.x1);
  if (r.y0 > r.y1) std::swap(r.y0, r.y1);
  // A rectangle that lies outside the pass collapses onto its edge instead of giving coordinates
  // beyond it.
  r.x0 = Clamp(r.x0, 0, w - 1), r.x1 = Clamp(r.x1, 0, w - 1);
  r.y0 = Clamp(r.y0, 0, h - 1), r.y1 = Clamp(r.y1, 0, h - 1);
  return r;
}

// Commands 4 and 5 answer with a packed colour that HuelaveRender unpacks; the answers of 0, 1 and
// 6 are not used.
int32_t Command(int32_t command, int32_t previous) { return FireEvent(command, EventRefresh, previous); }

// Dotted lines of the split views: Max at odd positions along the line, 0 at even ones.
void DrawSplitLines(FilterContext* c, int32_t s, int32_t dx, int32_t dy, int32_t maxValue) {
  const int32_t x0 = c->renderLeft, x1 = c->renderRight, y0 = c->renderTop, y1 = c->renderBottom;
  const int32_t planes = std::max(1, std::min(4, c->planes));
  // The clip is needed because dx and dy can push a line out of the render area, and setOutput
  // gets the coordinates as they are.
  auto put = [&](int32_t x, int32_t y, int32_t along) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return;
    for (int32_t p = 0; p < planes; ++p)
      c->accessors.setOutput(x, y, p, p == 3 ? 255 : ((along & 1) ? maxValue : 0));
  };
  auto vertical = [&](int32_t x) {
    for (int32_t y = y0; y < y1; ++y) put(x, y, y);
  };
  auto horizontal = [&](int32_t y) {
    for (int32_t x = x0; x < x1; ++x) put(x, y, x);
  };
  if (s == 2 || s == 3) vertical(x0 + (x1 - x0) / 2 + dx);
  if (s == 4 || s == 5) horizontal(y0 + (y1 - y0) / 2 + dy);
  if (s == 7 || s == 13 || s == 14 || s == 16) {
    // Divisor 7 spreads six lines inside the area. With divisor 6 the sixth lands on x1 and is
    // clipped unless a negative dx pulls it in: a width of 600 shows lines at 100 to 500 when dx
    // is 0.
    const int32_t d = s == 7 ? 7 : 6;
    for (int32_t i = 1; i <= 6; ++i) vertical(x0 + (x1 - x0) * i / d + dx);
  }
  if (s == 8 || s == 9 || s == 11 || s == 12 || s == 13 || s == 14) {
    const int32_t d = s == 8 ? 7 : 6;
    for (int32_t i = 1; i <= 6; ++i) horizontal(y0 + (y1 - y0) * i / d + dy);
  }
}

// The moving outline of a sample area: Max where (|pos - phase| mod 6) > 2, else 0.
void DrawAnts(FilterContext* c, const PassRect& r, int32_t phase, int32_t maxValue, bool sixteen) {
  const int32_t planes = std::max(1, std::min(4, c->planes));
  const bool lab = c->imageMode == 9;
  auto put = [&](int32_t x, int32_t y, int32_t pos) {
    if (x < c->renderLeft || x >= c->renderRight || y < c->renderTop || y >= c->renderBottom) return;
    // Three dark pixels alternate with three bright ones. The caller raises phase by one on each
    // render, so the dashes travel by one pixel each time.
    const int32_t v = (std::abs(pos - phase) % 6) > 2 ? maxValue : 0;
    for (int32_t p = 0; p < planes; ++p) {
      int32_t value = v;
      if (p == 3) value = sixteen ? 65535 : 255;
      else if (lab && (p == 1 || p == 2)) value = 128;
      c->accessors.setOutput(x, y, p, value);
    }
  };
  for (int32_t y = r.y0; y <= r.y1; ++y) put(r.x0, y, y), put(r.x1, y, y);
  for (int32_t x = r.x0; x <= r.x1; ++x) put(x, r.y0, x), put(x, r.y1, x);
}

void SetTrackColours(int32_t ctl, COLORREF colour) { SetControlBackColor(ctl, colour); }

}  // namespace

// Negative a pulls the component toward 128 and reaches it at -100; positive a pushes it away by
// the same share. 200 becomes 164 at -50 and 236 at 50; at 100 it would be 272 and is clamped to
// 255.
int32_t HuelaveAdjustCastComponent(int32_t component, int32_t a, bool manualSampleMode) {
  if (a < 0) component = component + std::abs(a) * (128 - component) / 100;
  else if (a > 0) component = component + (128 - component) * a / -100;
  component = Clamp(component, 0, 255);
  if (manualSampleMode && component == 0) component = 1;
  return component;
}

int32_t HuelaveTrackGrey(int32_t ctl, int32_t v, bool manualContrast) {
  int32_t g = 128;
  switch (ctl) {
    case kHlContrast: g = manualContrast ? (v * 4 / 3 + 320) / 2 : v / 8 + 64; break;
    // The two halves meet at 128: -100 gives 0, -50 gives 64, 0 gives 128 and 100 gives 171.
    case kHlExposure: g = v < 0 ? (v + 100) * 128 / 100 : v * 86 / 200 + 128; break;
    case kHlSensitivity: g = v / 2 + 128; break;
    case kHlHighlights: case kHlHContrast: g = v + 191; break;
    case kHlShadows: case kHlSContrast: g = v + 64; break;
    default: break;
  }
  return Clamp(g, 0, 255);  // the Exposure slider reaches beyond -100..100
}

// The first limit above t decides, so the table must stay ascending and the text numbers
// consecutive. A limit belongs to the range above it: 4500 to 5499 gives 192, and 8500 or more
// gives 198.
int32_t HuelaveTemperatureNameText(int32_t t) {
  static const int32_t kBelow[] = {2000, 2500, 3000, 3500, 4000, 4500, 5500, 6000, 7000, 7500, 8000, 8500};
  for (int32_t i = 0; i < 12; ++i)
    if (t < kBelow[i]) return 186 + i;
  return 198;
}

// Hue is a circle on 0..255, so its two ends (below 21 and above 232) share text 140.
int32_t HuelaveHueNameText(int32_t h) {
  if (h < 21) return 140;
  if (h < 63) return 157;
  if (h < 106) return 141;
  if (h < 148) return 155;
  if (h < 191) return 142;
  if (h <= 232) return 156;
  return 140;
}

// The order of the tests ranks the verdicts. (200, 60, 100) gives 210 because 60 is below 200 / 3,
// even if the area is also too small. One component above 229 is enough for 211, while 212 needs
// all three below 84. HuelaveRender shows every verdict but 214 in red.
int32_t HuelaveSampleHelpText(const int32_t c[3], int64_t areaPixels) {
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 3; ++j)
      if (i != j && c[i] < c[j] / 3) return 210;
  if (c[0] > 229 || c[1] > 229 || c[2] > 229) return 211;
  if (c[0] < 84 && c[1] < 84 && c[2] < 84) return 212;
  if (areaPixels < 64) return 213;
  return 214;
}

bool HuelaveUnsuitableNeutral(int32_t r, int32_t g, int32_t b, bool sixteen) {
  if (r < g / 3 || r < b / 3 || g < r / 3 || g < b / 3 || b < r / 3 || b < g / 3) return true;
  // The 16-bit limits are the 8-bit ones times 128: 229 * 128 = 29312 and 84 * 128 = 0x2A00. They
  // match the limits in HuelaveSampleHelpText, so overlay and help text agree on a colour.
  const int32_t high = sixteen ? 29312 : 229, low = sixteen ? 0x2A00 : 84;
  if (r > high || g > high || b > high) return true;
  return r < low && g < low && b < low;
}

void HuelaveTimingText(char* out, int32_t size, int32_t ms, int64_t fullW, int64_t fullH, int64_t areaW, int64_t areaH) {
  const double area = double(areaH) * double(areaW) / 1000.0;
  // Scales the measured time by the ratio of the two areas: 50 ms over 1000 x 500 of a 4000 x 3000
  // image is 24 times the area, so it reads "0.050 s -> 1.2 s". An empty area would divide by zero
  // and gives 0.0 instead.
  const double estimate = area > 0 ? double(ms) * (double(fullW) * double(fullH) / 1000.0) / area / 1000.0 : 0.0;
  std::snprintf(out, size_t(size), "%.3f s -> %.1f s", ms / 1000.0, estimate);
}

int32_t HuelaveBeforeRender(FilterContext* c) {
  const bool dialog = c->dialogShown != 0;
  // The tracks are repainted only without themes and while the drag state is below 91, the same
  // bound that HuelaveRender treats as idle.
  if (!AreThemesActive() && dialog && HlInt(c, kHlDragState) < 91) {
    const bool manual = V(kHlAutoContrast) == 8;
    for (int32_t ctl : {kHlContrast, kHlExposure, kHlSensitivity, kHlHighlights, kHlHContrast, kHlShadows, kHlSContrast})
      SetTrackColours(ctl, Grey(HuelaveTrackGrey(ctl, V(ctl), manual)));
    // Red runs from 127 at -100 through 191 at 0 to 255 at 100, so the track goes from grey to a
    // strong red.
    SetTrackColours(kHlSaturation, Clamped(((V(kHlSaturation) + 100) * 128) / 200 + 127, 128, 128));

    const COLORREF sel = COLORREF(HlInt(c, HlInt(c, kHlSelectedBox) == 2 ? kHlTargetColour : kHlSourceColour));
    int32_t k[3];
    Rgb(sel, k);
    // Each slider shows its own component of the selected colour while the other components are
    // held at a fixed value, so the cases differ only in the colour space.
    switch (V(kHlColourModel)) {
      case 0:
        SetTrackColours(kHlSlider1, RGB(k[0], 0, 0));
        SetTrackColours(kHlSlider2, RGB(0, k[1], 0));
        SetTrackColours(kHlSlider3, RGB(0, 0, k[2]));
        break;
      case 1: {
        const int32_t h = RgbToHslComponent(k[0], k[1], k[2], 0), s = RgbToHslComponent(k[0], k[1], k[2], 1),
                      l = RgbToHslComponent(k[0], k[1], k[2], 2);
        SetTrackColours(kHlSlider1, HslColour(h, 128, 128));
        SetTrackColours(kHlSlider2, HslColour(0, s, 128));
        SetTrackColours(kHlSlider3, HslColour(0, 0, l));  // the grey (l, l, l)
        break;
      }
      case 2: {
        const int32_t L = HuelaveRgbToLab(k[0], k[1], k[2], 0), a = HuelaveRgbToLab(k[0], k[1], k[2], 1),
                      b = HuelaveRgbToLab(k[0], k[1], k[2], 2);
        // Combinations such as a strong a at L 128 may have no RGB equivalent, so the converted
        // components are clamped before packing.
        auto lab = [](int32_t l, int32_t aa, int32_t bb) {
          return Clamped(HuelaveLabToRgb(l, aa, bb, 0), HuelaveLabToRgb(l, aa, bb, 1), HuelaveLabToRgb(l, aa, bb, 2));
        };
        SetTrackColours(kHlSlider1, lab(L, 128, 128));
        SetTrackColours(kHlSlider2, lab(128, a, 128));
        SetTrackColours(kHlSlider3, lab(128, 128, b));
        break;
      }
      case 3: {
        const int32_t y = HuelaveRgbToYcc(k[0], k[1], k[2], 0), cb = HuelaveRgbToYcc(k[0], k[1], k[2], 1),
                      cr = HuelaveRgbToYcc(k[0], k[1], k[2], 2);
        auto ycc = [](int32_t yy, int32_t b, int32_t r) {
          return Clamped(HuelaveYccToRgb(yy, b, r, 0), HuelaveYccToRgb(yy, b, r, 1), HuelaveYccToRgb(yy, b, r, 2));
        };
        SetTrackColours(kHlSlider1, ycc(y, 128, 128));
        SetTrackColours(kHlSlider2, ycc(128, cb, 128));
        SetTrackColours(kHlSlider3, ycc(128, 128, cr));
        break;
      }
      case 5:
        // In this model the first track shows the source colour even when the target box is
        // selected; only the second track depends on the selection.
        SetTrackColours(kHlSlider1, COLORREF(HlInt(c, kHlSourceColour)));
        SetTrackColours(kHlSlider2, HslColour(0, RgbToHslComponent(k[0], k[1], k[2], 1), 128));
        SetTrackColours(kHlSlider3, Grey(V(kHlSlider3)));
        break;
      default:
        break;  // 4 is the separator
    }
  }
  if (dialog && V(kHlInfoTab) == kHlInfoSheet) ShowImageInfo(kHlImageInfo);
  // HuelaveRender returns at once while this flag is set, so a flag left over from an aborted pass
  // has to be cleared here first.
  gAbortWorkers.store(0);
  HuelavePluginBeforeRender(c);
  return 1;
}

int32_t HuelaveRender(FilterContext* c) {
  const bool dialog = c->dialogShown != 0;
  if (dialog) StartTimer();
  if (gAbortWorkers.load()) return 1;
  const bool sixteen = c->imageMode >= 10;
  // 32640 is 255 * 128, the white of the 16-bit scale; the overlays below use it both to test for
  // white and to draw it.
  const int32_t maxValue = sixteen ? 32640 : 255;
  const int32_t drag = HlInt(c, kHlDragState);
  // Three ranges of the drag state matter: below 91 everything runs, above 98 the correction runs
  // only with instant preview on, and from 91 to 98 it is skipped.
  const bool idle = drag < 91;
  const bool instant = V(kHlInstantPreview) != 0;
  const int32_t sampleMode = V(kHlSampleMode);
  const int32_t areaCount = int32_t(HlReal(c, kHlAreaCount));
  const int32_t n = std::max(1, c->zoom);
  const int32_t x0 = c->renderLeft, x1 = c->renderRight, y0 = c->renderTop, y1 = c->renderBottom;

  // 2. Areas and the split point in pass pixels.
  const PassRect area1 = ToPass(c, HlReal(c, kHlArea1X0), HlReal(c, kHlArea1X1), HlReal(c, kHlArea1Y0), HlReal(c, kHlArea1Y1));
  const PassRect area2 = ToPass(c, HlReal(c, kHlArea2X0), HlReal(c, kHlArea2X1), HlReal(c, kHlArea2Y0), HlReal(c, kHlArea2Y1));
  const int32_t splitX = int32_t(HlReal(c, kHlSplitX)) / n, splitY = int32_t(HlReal(c, kHlSplitY)) / n;

  // 3. The correction.
  if ((instant && drag > 98) || idle) {
    // During a live drag the colour under the sample area is measured again before the correction;
    // drag states 101 and 103 keep the last measurement.
    if (instant && drag > 98 && drag != 101 && drag != 103) {
      COLORREF m = COLORREF(Command(5, 0));
      if (areaCount == 2) {
        const COLORREF b = COLORREF(Command(5, 2));
        // The two areas are averaged per component. Averaging the packed values would carry bits
        // from one colour into the next.
        m = RGB((GetRValue(m) + GetRValue(b)) / 2, (GetGValue(m) + GetGValue(b)) / 2, (GetBValue(m) + GetBValue(b)) / 2);
      }
      HlInt(c, kHlMeasuredColour) = int32_t(m);
      Command(6, 0);
    }
    if (HlInt(c, kHlAutoPending) == kHlAutoRequest) {
      HlInt(c, kHlMeasuredColour) = Command(4, 0);
      Command(6, 0);
      // Clearing the request makes the automatic measurement run once per request and not on every
      // render.
      HlInt(c, kHlAutoPending) = 0;
    }
    // Read after the commands above, so that a source or target colour they change already counts
    // in this pass.
    Rgb(COLORREF(HlInt(c, kHlSourceColour)), gHuelave.castSource);
    Rgb(COLORREF(HlInt(c, kHlTargetColour)), gHuelave.castTarget);
    const int32_t a = V(kHlAdjustCast);
    // Adjust Cast works on the copy in gHuelave and leaves the stored source colour alone;
    // otherwise each render would apply it again on top of the last.
    for (int32_t& k : gHuelave.castSource) k = HuelaveAdjustCastComponent(k, a, sampleMode == kHlManualBoxes);
    if (!AreThemesActive() && dialog && idle) {
      const int32_t* s = gHuelave.castSource;
      SetTrackColours(kHlAdjustCast, RGB(s[0], s[1], s[2]));
      if (s[1] > 0) {
        // Scales the source so that its green becomes 192 for the highlights track and 64 for the
        // shadows track, keeping the ratios. (200, 150, 100) gives (255, 192, 128), with red
        // clamped from 256, and (85, 64, 42).
        const double kh = s[1] / 192.0, ks = s[1] / 64.0;
        SetTrackColours(kHlCastHighlights, Clamped(int32_t(s[0] / kh), 192, int32_t(s[2] / kh)));
        SetTrackColours(kHlCastShadows, Clamped(int32_t(s[0] / ks), 64, int32_t(s[2] / ks)));
      } else {  // no green: the ratio has no value, red and blue show black
        SetTrackColours(kHlCastHighlights, RGB(0, 192, 0));
        SetTrackColours(kHlCastShadows, RGB(0, 64, 0));
      }
    }
    if (V(kHlPreview)) {
      // The core's colour conversions work on the image's scale, the dialog's on 8 bits.
      SetDepthMode(sixteen ? 16 : 8);
      HuelaveRunCorrection(gHuelave.castSource, gHuelave.castTarget, V(kHlMultiCpuOff) ? 0 : 1);
      // The colour name and the next BeforeRender convert 8-bit colours, so the mode must not stay
      // at 16 after the run.
      SetDepthMode(8);
    }
  }

  // 4. Time.
  if (dialog) {
    // The time is taken before the statistics and overlays, so the readout covers the measuring
    // and the correction but not the drawing below.
    const int32_t t = GetElapsedMs();
    UpdateProgress(0, 0);
    char text[64];
    HuelaveTimingText(text, sizeof text, t, c->hostImageWidth, c->hostImageHeight, x1 - x0, y1 - y0);
    SetControlText(kHlTimingText, text);
  }

  // 5. Cast statistics.
  if (dialog && idle) {
    int32_t s[3];
    Rgb(COLORREF(HlInt(c, kHlSourceColour)), s);
    // D measures the cast as the distance of red and blue from green, so a grey gives 0; F is the
    // same measure taken on the result. Source (200, 150, 100) has D = 100, and with F = 10 the
    // text reads 39.2%, 3.9% and 90.0%.
    const int32_t D = std::abs(s[1] - s[0]) + std::abs(s[1] - s[2]);
    int32_t F = 0;
    const bool autoMode = (sampleMode >= 1 && sampleMode <= 4) || sampleMode == kHlAuto4;
    if (D > 0 && sampleMode == kHlSampleArea) {
      int32_t m[3];
      Rgb(COLORREF(Command(5, 1)), m);
      // From here on castSource holds the colour measured after the correction, and the help text
      // in step 11 judges that one. With two areas it is the first area's colour, while F uses the
      // mean of both.
      std::copy(m, m + 3, gHuelave.castSource);
      if (areaCount == 2) {
        int32_t b[3];
        Rgb(COLORREF(Command(5, 3)), b);
        const int32_t mr = (m[0] + b[0]) / 2, mg = (m[1] + b[1]) / 2, mb = (m[2] + b[2]) / 2;
        F = std::abs(mg - mb) + std::abs(mg - mr);
      } else {
        F = std::abs(m[1] - m[2]) + std::abs(m[1] - m[0]);
      }
    } else if (D > 0 && autoMode) {
      int32_t m[3];
      Rgb(COLORREF(Command(4, 1)), m);
      std::copy(m, m + 3, gHuelave.castSource);
      F = std::abs(m[1] - m[2]) + std::abs(m[1] - m[0]);
    }
    char text[256];
    if (D > 0 && (sampleMode == kHlSampleArea || autoMode)) {
      const char* format = HuelaveLongText(184);
      // The format comes from the language texts. Placeholders that don't match three doubles
      // would make snprintf read wrong arguments, so such a text is replaced by the built-in one.
      if (!FormatFitsArguments(format, "fff")) format = "Cast: %.1f%%   Remaining: %.1f%%   Effectivity: %.1f%%";
      // Dividing by D is possible because this branch requires D > 0.
      std::snprintf(text, sizeof text, format, D / 255.0 * 100, F / 255.0 * 100, 100 - F * 100.0 / D);
    } else {
      const char* format = HuelaveLongText(185);
      if (!FormatFitsArguments(format, "f")) format = "Cast: %.1f%%";
      std::snprintf(text, sizeof text, format, D / 255.0 * 100);
    }
    SetControlText(kHlCastStats, text);
  }

  // 6. Blown highlights.
  const bool infoSheet = V(kHlInfoTab) == kHlInfoSheet;
  if (dialog && V(kHlShowBlown) && idle) {
    int64_t count = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        // A pixel counts only if all three input components were below white and all three outputs
        // reached it, so areas that were already white in the image are not marked.
        bool inBelow = true, outAt = true;
        for (int32_t p = 0; p < 3; ++p) {
          inBelow = inBelow && c->accessors.getInput(x, y, p) < maxValue;
          outAt = outAt && c->accessors.getOutput(x, y, p) >= maxValue;
        }
        if (!inBelow || !outAt) continue;
        ++count;
        // Odd columns turn white and even ones black. The marks go into the output itself, so the
        // later steps read them as picture content and draw over them.
        for (int32_t p = 0; p < 3; ++p) c->accessors.setOutput(x, y, p, (x & 1) ? maxValue : 0);
      }
    if (infoSheet) {
      const int64_t area = int64_t(x1 - x0) * int64_t(y1 - y0);
      SetControlTextF(kHlShowBlown, "%s: %.2f%%", HuelaveLongText(183), area > 0 ? double(count) * 100.0 / double(area) : 0.0);
    }
  } else if (infoSheet) {
    // Without a count the plain label is restored, which removes the percentage of an earlier
    // render.
    SetControlText(kHlShowBlown, HuelaveLongText(183));
  }

  // 7. Neutral areas and black-and-white.
  const bool bw = V(kHlBlackWhite) && !V(kHlBwFirst);
  const bool neutral = dialog && V(kHlNeutral);
  if ((neutral || bw) && (instant || idle)) {
    // v is the grey to write for the current pixel, and -1 leaves its colour alone. With
    // black-and-white on, a pixel that suits as neutral keeps the grey computed first; an
    // unsuitable one gets the pattern instead.
    int32_t v = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        if (bw)
          v = (715 * c->accessors.getOutput(x, y, 1) + 212 * c->accessors.getOutput(x, y, 0) +
               72 * c->accessors.getOutput(x, y, 2)) / 1000;
        if (neutral) {
          // The input pixel is judged, not the corrected one. Unsuitable pixels show a
          // checkerboard of 8 x 8 cells: (3, 3) is 192 and (10, 3) is 255, or the same values
          // times 128 in 16 bits.
          if (HuelaveUnsuitableNeutral(c->accessors.getInput(x, y, 0), c->accessors.getInput(x, y, 1),
                                       c->accessors.getInput(x, y, 2), sixteen))
            v = ((x / 8 + y / 8) % 2 == 0) ? (sixteen ? 0x6000 : 192) : (sixteen ? 32640 : 255);
          else if (!bw)
            v = -1;
        }
        if (v > 0)
          for (int32_t p = 0; p < 3; ++p) c->accessors.setOutput(x, y, p, v);
      }
  }

  // 8. Split-view lines.
  const int32_t split = V(kHlSplitView);
  // Views 11 to 14 lose their lines during a drag, except in drag state 101; the other views keep
  // them all the time.
  if (dialog && split > 0 && (idle || drag == 101 || split < 11 || split > 14)) {
    const bool multi = V(kHlMulti) != 0;
    // With Multi on, the lines stay at their regular positions and the stored split point is
    // ignored.
    DrawSplitLines(c, split, multi ? 0 : splitX, multi ? 0 : splitY, maxValue);
  }

  // 9. Sample-area outline.
  if (dialog && sampleMode == kHlSampleArea) {
    const int32_t phase = HlInt(c, kHlAntsPhase);
    DrawAnts(c, area1, phase, maxValue, sixteen);
    if (areaCount == 2) DrawAnts(c, area2, phase, maxValue, sixteen);
    // Advances on every render that shows the outline, whether idle or dragging, and this makes
    // the dashes move.
    ++HlInt(c, kHlAntsPhase);
  }

  // 10. Colour name.
  if (dialog && idle) {
    int32_t id;
    if (V(kHlColourModel) == 5) {
      // In model 5 the first slider holds a temperature, so the name comes from its value and not
      // from the selected colour's hue.
      id = HuelaveTemperatureNameText(V(kHlSlider1));
    } else {
      int32_t k[3];
      Rgb(COLORREF(HlInt(c, HlInt(c, kHlSelectedBox) == 2 ? kHlTargetColour : kHlSourceColour)), k);
      id = HuelaveHueNameText(RgbToHslComponent(k[0], k[1], k[2], 0));
    }
    SetControlText(kHlColourName, HuelaveLongText(id));
  }

  // 11. Help text.
  if (dialog) {
    const bool help = V(kHlHelpOn) != 0;
    if (help && sampleMode == kHlSampleArea && ((drag > 91 && instant) || (idle && !instant))) {
      // The size is taken in pass pixels, after the division by the zoom, and from the first area
      // only. An area 80 pixels wide and high at zoom 10 counts as 8 * 8 = 64, which is just
      // enough.
      const int64_t pixels = int64_t(area1.y1 - area1.y0) * int64_t(area1.x1 - area1.x0);
      const int32_t id = HuelaveSampleHelpText(gHuelave.castSource, pixels);
      SetControlTextColor(kHlHelpText, id == 214 ? RGB(0, 0, 0) : RGB(255, 0, 0));
      SetControlText(kHlHelpText, HuelaveLongText(id));
    } else if (help && (drag >= 91 || sampleMode == kHlSampleArea)) {
      // the text stays
    } else {
      SetControlTextColor(kHlHelpText, gHuelave.skinDrawn ? COLORREF(GetSkinTextColor()) : RGB(0, 0, 0));
      SetControlText(kHlHelpText, HuelaveLongText(215));
    }
  }

  // 12. Histogram.
  if (V(kHlInfoTab) == kHlHistoSheet && V(kHlMode) == 1 && dialog && idle) {
    // The order matters: the marker is set between commands 1 and 0, so only command 0 runs with
    // it set by this pass. On every other path the marker is cleared.
    RefreshPreview();
    Command(1, 0);
    HlInt(c, kHlHistogramMarker) = kHlHistogramsCurrent;
    Command(0, 0);
  } else {
    HlInt(c, kHlHistogramMarker) = 0;
  }

  // 13. Undo snapshot.
  if (dialog && drag == 0 && GetArrayPointer(kHlUndoArray)) {
    // Column 1 holds the latest state and column 0 the one before. The shift has to come first, or
    // the loop below would overwrite the state that undo needs.
    for (int32_t i = 0; i < kHlUndoEntries; ++i) SetArrayValue(kHlUndoArray, i, 0, 0, GetArrayValue(kHlUndoArray, i, 1, 0));
    for (int32_t i = 0; i < 128; ++i) {
      int32_t v = V(i);
      // The two colour boxes are saved by their background colour and not by their control value.
      if (i == kHlSourceBox || i == kHlTargetBox) v = int32_t(GetControlBackColor(i));
      SetArrayValue(kHlUndoArray, i, 1, 0, v);
    }
    // Entry 128 follows the 128 control values and keeps the zoom of the same state.
    SetArrayValue(kHlUndoArray, 128, 1, 0, c->zoom);
  }

  // 14.
  RedrawControl(kHlHelpOn, 0);
  return 1;
}

int32_t HuelaveAfterRender(FilterContext*) { return 1; }
