// Lumacraft's entry points 3 to 5: the effect worker on all processors, then on
// the calling thread the timing text, the blown-highlight marks, the split line,
// the light-spot markers, the histograms and the bookkeeping of the render
// (render-cache key, cached spots and colours, undo history); before a render
// the slider tracks take the colours of their values.
#include "products/lumacraft/render/LumacraftDriver.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "framework/Arrays.h"
#include "framework/Blurs.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/Events.h"
#include "framework/FilterContext.h"
#include "framework/Hsl.h"
#include "framework/Preview.h"
#include "framework/Progress.h"
#include "framework/Sampling.h"
#include "framework/Settings.h"
#include "framework/Threads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The four letters are packed with the first in the highest byte. LumacraftBeforeRender passes the
// value to GetHostProperty.
constexpr uint32_t kPlip = (uint32_t('p') << 24) | (uint32_t('l') << 16) | (uint32_t('i') << 8) | uint32_t('p');
#if VM_PLUGIN_BUILD
#if defined(_WIN64)
constexpr char kRegistryKey[] = "Software\\Velmora\\Lumacraft264bit";
#else
constexpr char kRegistryKey[] = "Software\\Velmora\\Lumacraft2";
#endif
#endif

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
int32_t& Persistent(int32_t i) { return gContext.product.integers[i]; }

// The area and scale of one pass. x1 and y1 are exclusive, z divides image positions down to
// render positions, and white is the sample value that counts as full.
struct Pass {
  int32_t x0, x1, y0, y1, z, white;
  bool sixteen;
};

Pass ThisPass() {
  const FilterContext& c = gContext;
  // z is held at 1 or more because positions are divided by it. Image modes above 9 are the 16-bit
  // ones, by the same test the effect worker uses, and there white becomes 32640, which is 255 *
  // 128.
  Pass p{c.renderLeft, c.renderRight, c.renderTop, c.renderBottom, std::max(1, c.zoom), 255, c.imageMode > 9};
  if (p.sixteen) p.white = 32640;
  return p;
}

int32_t In(int32_t x, int32_t y, int32_t ch) { return gContext.accessors.getInput(x, y, ch); }
int32_t Out(int32_t x, int32_t y, int32_t ch) { return gContext.accessors.getOutput(x, y, ch); }

// Writes channels 0..2 of one pixel, inside the render area only.
void Put(const Pass& p, int32_t x, int32_t y, int32_t v) {
  // The marker and line code passes raw positions that may hang over an edge, and relies on this
  // test to drop them.
  if (x < p.x0 || x >= p.x1 || y < p.y0 || y >= p.y1) return;
  for (int32_t ch = 0; ch < 3; ++ch) gContext.accessors.setOutput(x, y, ch, v);
}

bool MaskViewOn() { return V(kLcViewN) || V(kLcViewP) || V(kLcViewS) || V(kLcViewH); }

// The key of the render cache, the cached spot and colour tables.
void WriteCacheKey(int32_t mode, const Pass& p) {
  // Entry 0 holds the zoom, 1 to 4 the area, 5 to 13 the mode's own settings, 14 and 15 the two
  // radii. Decide in the effect worker compares them by position, so both sides must change
  // together.
  Persistent(kLcLastMode) = mode;
  auto key = [](int32_t i, int32_t v) { SetArrayValue(kLcCacheKey, i, 0, 0, v); };
  const bool shadows = mode == 1 || mode == 5 || mode == 6;
  const bool spots = mode == 2 || mode == 6;
  const bool colours = mode >= 8 && mode <= 10;
  if (shadows || spots || colours) {
    key(0, p.z), key(1, p.x0), key(2, p.y0), key(3, p.x1), key(4, p.y1);
  }
  if (shadows) {
    // The order must stay that of the params array in Decide, which compares entry 5 + i with the
    // i-th control listed there.
    static const int16_t kMaskControls[] = {19, 6, 9, 11, 10, 12, 1, 8, 2};
    for (int32_t i = 0; i < 9; ++i) key(5 + i, V(kMaskControls[i]));
  }
  if (spots) {
    const int32_t rows = GetArrayPointer(kLcSpots) ? GetArrayDim(kLcSpots, 1) : 0;
    // The row count can differ from the last render, so the copy is made anew. With no spots it
    // stays freed.
    FreeArray(kLcCachedSpots);
    if (rows > 0 && AllocArray(kLcCachedSpots, kLcSpotColumns, rows, 1, 4))
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < kLcSpotColumns; ++x)
          SetArrayValue(kLcCachedSpots, x, y, 0, GetArrayValue(kLcSpots, x, y, 0));
  }
  if (colours) {
    // Entry 5 also holds the first mask control of the shadow modes. The two mode sets do not
    // overlap and the worker compares the last mode as well, so neither value is taken for the
    // other.
    key(5, V(kLcInvert));
    if (!GetArrayPointer(kLcCachedColours) && AllocArray(kLcCachedColours, 6, 4, 1, 4)) FillArray(kLcCachedColours, 0);
    // A missing colour table is recorded as zeros, so no values of an earlier table stay behind.
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 6; ++x)
        SetArrayValue(kLcCachedColours, x, y, 0, GetArrayPointer(kLcColourTable) ? GetArrayValue(kLcColourTable, x, y, 0) : 0);
  }
  // With the contrast off, -1 is stored. It equals no radius of 0 or more, so the plane is built
  // again once the contrast is back on.
  key(14, V(kLcLocalContrast1) ? V(kLcLocalRadius1) : -1);
  key(15, V(kLcLocalContrast2) ? V(kLcLocalRadius2) : -1);
}

void AdvanceUndo(int32_t zoom) {
  // This comes before the array check, so the marker is cleared even when there is no history to
  // move.
  if (Persistent(kLcUndoMarker) == kLcUndoDone) Persistent(kLcUndoMarker) = 0;
  if (!GetArrayPointer(kLcUndo) || GetArrayDim(kLcUndo, 0) < 257 || GetArrayDim(kLcUndo, 1) < 2) return;
  for (int32_t row = 0; row <= 256; ++row) SetArrayValue(kLcUndo, row, 0, 0, GetArrayValue(kLcUndo, row, 1, 0));
  for (int32_t ctl = 0; ctl < 256; ++ctl) SetArrayValue(kLcUndo, ctl, 1, 0, GetControlValue(ctl));
  SetArrayValue(kLcUndo, 256, 1, 0, zoom);
}

#if VM_PLUGIN_BUILD
// The first BeforeRender of a cloaked start: the stored settings, then OK.
int32_t CompleteCloakStart(FilterContext* c) {
  // Cleared first, so that a later BeforeRender takes the normal path.
  gLumacraftCloakStart = 0;
  SetControlState(kLcProgressBar2, 0);
  SetControlState(kLcProgressBar, 0);
  SetDialogPosition(1, -1, -1, 0, 0);
  char path[512] = {};
  GetUserFilePath(path, "Lumacraft2", "LCdialog.ini", 0, kRegistryKey);
  if (FILE* f = path[0] ? std::fopen(path, "r") : nullptr) {
    char line[256] = {};
    if (std::fgets(line, 255, f)) {
      // Cuts the text at the first CR or LF, whichever line ending the file has. Without one the
      // cut falls on the terminator and changes nothing.
      line[std::strcspn(line, "\r\n")] = 0;
      std::snprintf(c->product.texts[0], sizeof c->product.texts[0], "%s", line);
    }
    // Reading stops at the first number that fails, and the ones after it keep their 0.
    int32_t n[4] = {0, 0, 0, 0};
    for (int32_t& v : n)
      if (std::fscanf(f, "%d\n", &v) != 1) break;
    std::fclose(f);
    c->product.reals[17] = n[2];
    c->product.reals[18] = n[3];
    // Stored values of 529 and 332 give 340 and 262, the same as the fallback for a file that
    // cannot be opened.
    SetControlPosition(kLcPreviewControl, 5, 24, n[0] - 189, n[1] - 70);
  } else {
    SetControlPosition(kLcPreviewControl, 5, 24, 340, 262);
  }
  ZoomPreview(kZoomFit, 1);
  if (c->dialogShown) {
    GetUserFilePath(c->product.texts[8], "Lumacraft2", "Lumacraft.ini", 0, kRegistryKey);
    FireEvent(3, EventRefresh, 0);
  }
  c->bandedFlag = 0;
  DoControlAction(2);
  return 1;
}
#endif

}  // namespace

// Returns a COLORREF, or -1 for a control without a track colour, which LumacraftBeforeRender
// skips. A real colour is never negative, as it fills only the low 24 bits.
int32_t LumacraftTrackColour(int32_t ctl, int32_t v) {
  // The mask wraps and does not clamp: 256 would turn black, so each formula below has to land in
  // 0..255 over its slider's range.
  auto grey = [](int32_t g) { return int32_t(RGB(g & 0xFF, g & 0xFF, g & 0xFF)); };
  // Used as a divisor, hence at least 1 even for a control whose range is 0.
  auto maxOf = [](int32_t c) { return std::max(1, GetControlRange(c, 1)); };
  switch (ctl) {
    case 6: case 73: return grey(v);
    case 12: case 20: case 40: case 61: case 71: return grey(v * 255 / 100);
    case 9: case 10: case 11: return grey(v * 196 / 100);
    case 1: case 21: case 41: case 70: return grey(v * 196 / maxOf(ctl));
    case 8:
      return int32_t(RGB(HslToRgbComponent(v, 64, 128, 0) & 0xFF, HslToRgbComponent(v, 64, 128, 1) & 0xFF,
                         HslToRgbComponent(v, 64, 128, 2) & 0xFF));
    case 23: case 43: return grey(v + 127);
    // The division comes first on purpose of whole steps: 250 gives 2 * 25 + 127 = 177, and so
    // does 299.
    case 24: case 44: return grey((v / 100) * 25 + 127);
    // Runs downwards: -200 gives 200, 0 gives 100 and 200 gives 0.
    case 27: case 47: return grey(200 - (v + 200) / 2);
    case 34: case 54: case 65: return grey((v + 100) * 255 / 200);
    case 31: case 51: return int32_t(RGB((v + 127) & 0xFF, 0, 0));
    case 32: case 52: return int32_t(RGB(0, (v + 127) & 0xFF, 0));
    case 33: case 53: return int32_t(RGB(0, 0, (v + 127) & 0xFF));
    case 26: case 46: return int32_t(RGB(((v + 100) * 128 / 200 + 127) & 0xFF, 128, 128));
    case 63: return grey(v / 2 + 127);
    case 60: return grey(v * 128 / maxOf(60) + 64);
    // The sign does not matter: -45 and 45 both give 127.
    case 64: return grey(std::abs(v) * 255 / 90);
    case 62: return grey(v / 4 + 127);
    case 76: return grey(v * 128 / 100 + 127);
    default: return -1;
  }
}

// Scales the measured time by image area over rendered area. 500 ms for 1,000,000 pixels of a 4000
// x 3000 image is a factor of 12, printed as "0.500 s -> 6.0 s".
void LumacraftFormatTiming(char* out, size_t size, int32_t ms, int64_t width, int64_t height, int64_t area) {
  const double t = ms;
  // An empty area projects nothing beyond the pass itself.
  const double full = area > 0 ? (double(width) * double(height) / 1000.0) * t / (double(area) / 1000.0) / 1000.0 : t / 1000.0;
  std::snprintf(out, size, "%.3f s -> %.1f s", t / 1000.0, full);
}

int64_t LumacraftMarkBlownHighlights() {
  const Pass p = ThisPass();
  int64_t count = 0;
  for (int32_t y = p.y0; y < p.y1; ++y)
    for (int32_t x = p.x0; x < p.x1; ++x) {
      bool blown = true;
      // All three channels must have been below white in the source and have reached it in the
      // result. A pixel with one channel already white in the source is not counted.
      for (int32_t ch = 0; ch < 3 && blown; ++ch) blown = In(x, y, ch) < p.white && Out(x, y, ch) >= p.white;
      if (!blown) continue;
      // Odd columns turn white and even ones black, so a blown area shows as stripes. Only the
      // result is written, and each pixel is tested before its own mark.
      Put(p, x, y, (x & 1) ? p.white : 0);
      ++count;
    }
  return count;
}

void LumacraftDrawSplitLine() {
  const Pass p = ThisPass();
  const int32_t split = V(kLcSplitView);
  int32_t dx = 0, dy = 0;
  if (!V(kLcMulti)) {
    // The focus is in image pixels, so it is divided by the zoom: in an area 800 wide at zoom 2, a
    // focus of 100 puts the line at 400 + 50 = 450.
    dx = int32_t(gContext.product.reals[kLcFocusX] / p.z);
    dy = int32_t(gContext.product.reals[kLcFocusY] / p.z);
  }
  // Values below 4 draw a vertical line, 4 and 5 a horizontal one, and higher ones none. The
  // caller has already ruled out 0.
  if (split < 4) {
    const int32_t x = p.x0 + (p.x1 - p.x0) / 2 + dx;
    for (int32_t y = p.y0; y < p.y1; ++y) Put(p, x, y, (y & 1) ? p.white : 0);
  } else if (split <= 5) {
    const int32_t y = p.y0 + (p.y1 - p.y0) / 2 + dy;
    for (int32_t x = p.x0; x < p.x1; ++x) Put(p, x, y, (x & 1) ? p.white : 0);
  }
}

void LumacraftDrawSpotMarkers() {
  if (!GetArrayPointer(kLcSpots)) return;
  const Pass p = ThisPass();
  const FilterContext& c = gContext;
  const int32_t spots = GetArrayDim(kLcSpots, 1);
  const int64_t shorter = std::min(c.hostImageWidth, c.hostImageHeight);
  const bool outline = !(V(kLcViewN) || V(kLcViewP) || V(kLcViewS));
  for (int32_t i = 0; i < spots; ++i) {
    // Columns 0 and 1 are the centre in image pixels, brought to render positions by the zoom.
    const int32_t cx = GetArrayValue(kLcSpots, 0, i, 0) / p.z, cy = GetArrayValue(kLcSpots, 1, i, 0) / p.z;
    // The size is in ten-thousandths of the shorter image side: 2500 with a side of 4000 at zoom 2
    // gives 500. The limit 46340 is the largest number whose square fits in 32 signed bits, which
    // IntSqrt takes below.
    const int64_t r = std::clamp<int64_t>(int64_t(GetArrayValue(kLcSpots, 2, i, 0)) * shorter / (int64_t(p.z) * 10000), 0,
                                          46340);
    // The clamp keeps the divisor 101 - o between 1 and 101, so it cannot reach 0.
    const int32_t o = std::clamp(GetArrayValue(kLcSpots, 3, i, 0), 0, 100);
    const int32_t a = GetArrayValue(kLcSpots, 6, i, 0);
    // A white cross with black pixels beside its arms, visible on light and dark ground alike.
    for (int32_t d = -6; d <= 6; ++d) {
      Put(p, cx + d, cy, p.white);
      Put(p, cx, cy + d, p.white);
      if (std::abs(d) >= 2 && std::abs(d) <= 5) {
        Put(p, cx + d, cy - 1, 0), Put(p, cx + d, cy + 1, 0);
        Put(p, cx - 1, cy + d, 0), Put(p, cx + 1, cy + d, 0);
      }
    }
    // Only the selected spot goes on to the frame and the outline.
    if (i != gContext.product.integers[kLcSelectedSpot]) continue;
    for (int32_t d = -8; d <= 8; ++d) {
      // Leaving out the middle of each side reduces the square to four corner brackets.
      if (std::abs(d) <= 4) continue;
      Put(p, cx + d, cy + 9, p.white), Put(p, cx + 9, cy + d, p.white);
      Put(p, cx + d, cy - 9, p.white), Put(p, cx - 9, cy + d, p.white);
      Put(p, cx + d, cy + 8, 0), Put(p, cx + 8, cy + d, 0);
      Put(p, cx + d, cy - 8, 0), Put(p, cx - 8, cy + d, 0);
    }
    if (!outline) continue;
    const double phi = (a + 180) * 0.01745328888888889;
    const double cs = std::cos(phi), sn = std::sin(phi);
    // Walks one axis of the ellipse and takes the half-height h at each step. With r = 100, o = 1
    // gives a circle, while o = 100 brings the ends in to 10 either side of the centre.
    for (int64_t t = cx - r; t < cx + r; ++t) {
      const int64_t d = t - cx;
      // A very oval spot is narrower than its length: no point beyond its ends.
      const int64_t inside = r * r - (d * d * 100) / (101 - o);
      const int32_t h = inside > 0 ? IntSqrt(int32_t(std::min<int64_t>(inside, INT32_MAX))) : 0;
      if (h == 0) continue;
      // Changes between white and black every four steps. The test is against 0 because the
      // remainder is -1 for some negative t.
      const int32_t v = ((t / 4) % 2 != 0) ? p.white : 0;
      // The two signs give the mirrored halves of the outline, each point turned by phi around the
      // centre.
      for (int32_t sign : {1, -1}) {
        const double hh = sign * h;
        Put(p, cx + int32_t(double(d) * cs - hh * sn), cy + int32_t(hh * cs + double(d) * sn), v);
      }
    }
  }
}


// The effect must finish before anything is drawn, since the marks read and overwrite its result.
// The time is taken before the drawing, so it covers the effect alone.
int32_t LumacraftRender(FilterContext* c) {
  const Pass p = ThisPass();
  const int32_t drag = c->product.integers[kLcDragState];
  const bool dialog = c->dialogShown != 0;
  const int32_t mode = V(kLcMode);
  // An inverted area counts as 0, which the timing text and the percentage both test before
  // dividing.
  const int64_t area = int64_t(std::max(0, p.x1 - p.x0)) * std::max(0, p.y1 - p.y0);

  // 1. The effect on every processor.
  StartTimer();
  LumacraftRunEffect(V(kLcMultiCpuOff) ? 0 : 1);

  // 2. Timing.
  if (drag != kLcSpotDrag) {
    char text[64];
    LumacraftFormatTiming(text, sizeof text, GetElapsedMs(), c->hostImageWidth, c->hostImageHeight, area);
    SetControlText(kLcTimingText, text);
    UpdateProgress(0, 0);
    RedrawControl(kLcTimingText, 0);
  }
  // 3. Blown highlights.
  const bool info = V(kLcInfoTab) == 2;
  if (dialog && V(kLcShowBlown) && drag < 91) {
    // Has to run before the split line and the spot markers: their white pixels over a darker
    // source would be counted as blown.
    const int64_t blown = LumacraftMarkBlownHighlights();
    if (info)
      SetControlTextF(kLcShowBlown, "%s: %.2f%%", LumacraftShortText(158), area > 0 ? double(blown) * 100.0 / double(area) : 0.0);
  } else if (info) {
    // With the marking off, the plain label replaces a percentage left by an earlier render.
    SetControlText(kLcShowBlown, LumacraftShortText(158));
  }
  // 4. Split line.
  if (dialog && V(kLcSplitView) >= 1 && !MaskViewOn()) LumacraftDrawSplitLine();
  // 5. Light-spot markers.
  if ((mode == kLcModeStudio || mode == kLcModeStudioPro) && V(kLcSpotMarks) && dialog &&
      !(V(kLcSplitView) && V(kLcMulti)))
    LumacraftDrawSpotMarkers();
  // 6. Histograms.
  if (drag != kLcSpotDrag) {
    if (dialog && V(kLcInfoTab) == 1) {
      RefreshPreview();
      FireEvent(kLcCommandComputeHistograms, EventRefresh, 0);
      c->product.integers[kLcHistoMarker] = kLcHistogramsCurrent;
      FireEvent(kLcCommandDrawHistogram, EventRefresh, 0);
    } else {
      // The marker claims current histograms only after they were computed for this render. A spot
      // drag skips the whole step and leaves it as it was.
      c->product.integers[kLcHistoMarker] = 0;
    }
  }
  // 7. The render-cache key of an interactive render. A stopped render and a
  // final one leave planes that no key describes: the next render makes them again.
  if (GetArrayPointer(kLcCacheKey)) {
    // Decide then finds no matching area, as its zoom is at least 1, and rebuilds the planes that
    // depend on it.
    if (gAbortWorkers.load() || !dialog) SetArrayValue(kLcCacheKey, 0, 0, 0, 0);  // no zoom is 0
    else if (drag == 0) WriteCacheKey(mode, p);
  }
  // 8. Renders during a drag keep the undo history.
  if (drag != 0) return 1;
  // 9. Undo history.
  AdvanceUndo(p.z);
  return 1;
}

int32_t LumacraftBeforeRender(FilterContext* c) {
#if VM_PLUGIN_BUILD
  // A cloaked start replaces all the preparation below and returns its own 1 in place of 0.
  if (gLumacraftCloakStart) return CompleteCloakStart(c);
#endif
  // The track colours are set only while themes are inactive.
  if (c->dialogShown && !AreThemesActive()) {
    for (int32_t ctl = 0; ctl < 130; ++ctl) {
      if (GetControlClass(ctl) != ClassSlider) continue;
      const int32_t colour = LumacraftTrackColour(ctl, V(ctl));
      // Each change repaints the dialog: only colours that differ are set.
      if (colour >= 0 && COLORREF(colour) != GetControlBackColor(ctl)) SetControlBackColor(ctl, COLORREF(colour));
    }
  }
#if !VM_PLUGIN_BUILD
  if (V(kLcInfoTab) == 2 && c->dialogShown) ShowImageInfo(197);
#endif
  if (c->queryFlag == 0 && c->scriptedValuesPresent > 0 && GetHostProperty(kPlip, -1) != 0)
    SetControlValue(kLcPreview, 1);
  return 0;
}

int32_t LumacraftAfterRender(FilterContext*) { return 1; }
