// Keenforge's automatic rules: amounts and radii from the Auto sheet's choices,
// the image and the measured edges. Every division truncates toward zero; a
// percentage k% of x is x * k / 100.
#include "products/keenforge/rules/KfRules.h"

#include <algorithm>
#include <cmath>

namespace {

// Controls the rules read and write.
enum : int32_t {
  kEdgeAmount = 0, kEdgeRadius = 2, kSurfaceAmount = 10, kSoften = 11, kSurfaceRadius = 12, kSurfaceShare = 16,
  kMinRadius = 21, kMaxRadius = 22, kMethod = 28, kWorkflow = 36, kMedian = 42, kInkjetPaper = 46, kScreen = 49,
  kHalftonePaper = 51, kContonePrint = 53, kInkjetPrinter = 55, kSource = 57, kDisplay = 60, kPrint = 61,
  kHalftoneImage = 62, kOutput = 64, kInkjetImage = 84, kEvaluate = 85, kDetails = 91, kSharpness = 92,
  kSurface = 93, kDisplayType = 95, kMode = 99, kVersionOne = 105, kContoneImage = 184, kCaptureSharpness = 190,
  kCaptureSurface = 191, kOutputSharpness = 192,
};

// Multiplies before dividing, so small percentages keep their precision; the product has to fit in
// 32 bits. Negative percentages also truncate toward zero: -33% of 150 is -4950 / 100 = -49.
int32_t Pct(int32_t x, int32_t k) { return x * k / 100; }

// The value of a 0-based list entry, or the fallback outside the list.
template <int N>
int32_t Pick(const int32_t (&table)[N], int32_t index, int32_t fallback) {
  // A negative index, such as a choice of 0 or 1 after the caller subtracts 2, takes the fallback
  // too.
  return index >= 0 && index < N ? table[index] : fallback;
}

bool Capture(int32_t w) { return w == 3 || w == 6; }
bool ProOrOutput(int32_t w) { return w == 1 || w == 4 || w == 8; }
// The version-one formulas need workflow 0; in other workflows the kVersionOne control is ignored.
bool VersionOne(const KfControls& c) { return c.Get(kWorkflow) == 0 && c.Get(kVersionOne) != 0; }
// Workflow 0 tells display from print by kDisplay, the workflows above it by kOutput being 2.
bool DisplayOutput(const KfControls& c) {
  const int32_t w = c.Get(kWorkflow);
  return (w > 0 && c.Get(kOutput) == 2) || (w == 0 && c.Get(kDisplay) != 0);
}
// Modes in which the amount rules stand back: Unsharp Mask, Soft Blur, Noise Reduction, Special Effect.
bool AmountsOff(const KfControls& c) {
  const int32_t m = c.Get(kMode);
  return m == 1 || m == 3 || m == 4 || m == 5;
}
int32_t Truncated(double r) { return int32_t(std::trunc(r)); }

constexpr int32_t kDisplayTypeFactor[] = {145, 133, 125, 110, 100};
constexpr int32_t kLpi[] = {65, 85, 120, 133, 150, 175, 300};

// The old method is read before Set, because Set raises no event and Fire has to pass on the
// previous value.
void SwitchToDualRadius(KfControls& c) {
  const int32_t old = c.Get(kMethod);
  c.Set(kMethod, 1);
  c.Fire(kMethod, kKfEventChange, old);
}

}  // namespace

// List choices 2 to 6 map to table entries 0 to 4, and the source then scales the result. For
// display, choice 4 gives 7, and source 0 makes it 7 * 133 / 100 = 9, or 0.9 pixel.
int32_t KfDetailFactor(const KfControls& c) {
  const int32_t d = c.Get(kDetails);
  static constexpr int32_t kScreen[] = {2, 5, 7, 10, 15}, kPrinted[] = {5, 10, 15, 20, 30};
  const bool screen = DisplayOutput(c) || Capture(c.Get(kWorkflow));
  // Inside this function kScreen is the table above, which hides the control id of the same name.
  int32_t base = screen ? Pick(kScreen, d - 2, 7) : Pick(kPrinted, d - 2, 15);
  // The -1 entry, like a source outside the list, leaves the base unscaled through the k > 0 test.
  static constexpr int32_t kSourceFactor[] = {133, 125, 100, 80, -1, 110, 120, 133, 150};
  const int32_t k = Pick(kSourceFactor, c.Get(kSource), -1);
  if (k > 0) base = Pct(base, k);
  return base;
}

// The branches run in order and the first match returns, so in workflow 0 a set kDisplay wins over
// kPrint.
int32_t KfOutputRadius(const KfControls& c, const KfImageFacts& image) {
  const int32_t w = c.Get(kWorkflow), o = c.Get(kOutput);
  const int32_t r = Truncated(image.resolution);
  if (DisplayOutput(c)) {
    if (w == 0) return 5;
    static constexpr int32_t kByType[] = {7, 7, 6, 5, 5};
    return Pick(kByType, c.Get(kDisplayType), 5);
  }
  if ((w > 0 && o >= 5) || (w == 0 && c.Get(kPrint) != 0)) {
    // Past the test above, an output below 5 is only possible in workflow 0, which has no printer
    // choice and takes a fixed 1.5 pixels.
    if (w == 0 || o < 5) return 15;
    static constexpr int32_t kByPrinter[] = {25, 20, 15, 12, 10};
    int32_t b = Pick(kByPrinter, c.Get(kInkjetPrinter), 15);
    switch (c.Get(kInkjetImage)) {
      // The printer's radius is meant for 300 ppi and scales with the image's own resolution: 15
      // at 240 ppi becomes 12. The other cases scale by a fixed percentage, and choice 3 keeps the
      // value.
      case 0: b = b * r / 300; break;
      case 1: b = Pct(b, 50); break;
      case 2: b = Pct(b, 75); break;
      case 4: b = Pct(b, 133); break;
      case 5: b = Pct(b, 166); break;
      default: break;
    }
    if (o == 7) b = Pct(b, 95);
    return b;
  }
  if (o == 3) {
    static constexpr int32_t kF[] = {25, 20, 18, 15, 13, 10}, kDpi[] = {80, 150, 200, 300, 400, 500};
    static constexpr int32_t kPpi[] = {80, 150, 200, 300, 400, 500};
    const int32_t p = c.Get(kContonePrint);
    const int32_t f = Pick(kF, p, 15), dpi = Pick(kDpi, p, 300);
    const int32_t i = c.Get(kContoneImage);
    // Choice 0 uses the image's resolution, choices 1 to 6 a fixed one.
    const int32_t ppi = i == 0 ? r : Pick(kPpi, i - 1, r);
    // Scales the radius from the printer's dpi to the image's ppi: 240 * 15 / 300 = 12. The clamp
    // keeps it within 0.3 to 3 pixels, so a resolution of 0 still yields 3.
    return std::clamp(ppi * f / dpi, 3, 30);
  }
  if (o == 4) {
    static constexpr int32_t kG[] = {30, 25, 19, 17, 15, 12, 10};
    const int32_t s = c.Get(kScreen);
    const int32_t lpi = Pick(kLpi, s, 150), g = Pick(kG, s, 15);
    switch (c.Get(kHalftoneImage)) {
      case 1: return g;
      case 2: return g * 3 / 4;
      // At twice the screen ruling this equals g, which is why case 1 returns g directly and case
      // 2, for 1.5 times, takes three quarters. With 150 lpi and g 15, 300 ppi gives 15 and 225
      // ppi gives 11.
      default: return r * g / (2 * lpi);
    }
  }
  // A 0 stands for no output radius; KfAutoRadius then uses the capture radius for both.
  return 0;
}

int32_t KfAutoRadius(KfControls& c, const KfImageFacts& image) {
  const int32_t d = c.Get(kDetails);
  if (d < 2) return 0;
  const int32_t w = c.Get(kWorkflow);
  if (VersionOne(c)) {
    static constexpr int32_t kK[] = {1, 5, 9, 15, 20};
    // Scales with the shorter image side: 1536 pixels at detail choice 4 gives 1536 / 768 * 9 =
    // 18.
    const int32_t r = Truncated(std::min(image.width, image.height) / 768.0 * Pick(kK, d - 2, 9));
    c.Set(kEdgeRadius, r);
    c.Set(kSurfaceRadius, c.Get(kMedian) ? r / 10 : r);
    if (c.Get(kMethod) == 2) {
      c.Set(kMinRadius, r);
      c.Set(kMaxRadius, r);
    }
    return 1;
  }
  // Here a is the edge radius and b the surface radius.
  int32_t a = 0, b = 0;
  if (w == 0 || w == 1) {
    a = KfDetailFactor(c);
    b = KfOutputRadius(c, image);
    // The surface radius never stays below the edge radius. With a = 10 and b = 15 the two differ,
    // which method 0 answers by switching to method 1 before the radii are written.
    if (a > b) b = a;
    else if (a < b && c.Get(kMethod) == 0) SwitchToDualRadius(c);
  } else if (Capture(w)) {
    a = b = KfDetailFactor(c);
  } else if (w == 4 || w == 8) {
    a = b = KfOutputRadius(c, image);
  }
  const int32_t o = c.Get(kOutput);
  c.Set(kEdgeRadius, a);
  // With output 0 or 1 the surface radius keeps its present value, and below only the minimum or
  // maximum that comes from a is written.
  if (o > 1) c.Set(kSurfaceRadius, b);
  // Since b was raised to at least a, the else branch means equal radii, and the minimum cannot
  // exceed the maximum.
  if (a < b) {
    c.Set(kMinRadius, a);
    if (o > 1) c.Set(kMaxRadius, b);
  } else {
    if (o > 1) c.Set(kMinRadius, b);
    c.Set(kMaxRadius, a);
  }
  return 1;
}

int32_t KfAutoSharpen(KfControls& c, const KfImageFacts& image) {
  if (AmountsOff(c)) return 0;
  const int32_t w = c.Get(kWorkflow);
  int32_t level = -1;
  if (w == 0 || w == 1) level = c.Get(kSharpness);
  else if (Capture(w)) level = c.Get(kCaptureSharpness);
  else if (w == 4 || w == 8) level = c.Get(kOutputSharpness);
  // Choices below 2 leave the edge amount untouched; this also keeps the factor index below from
  // going negative.
  if (level < 2) return 0;
  const int32_t measure = image.edgeMeasure;
  if (VersionOne(c)) {
    // Without a measurement there is nothing to divide by, so the amount stays as it is.
    if (measure == 0) return 0;
    // The quotient truncates before it is multiplied: measure 30 at level 4 gives 133 * 3 = 399
    // off display and 133 * 2 = 266 on display.
    c.Set(kEdgeAmount, (4000 / measure) * (c.Get(kDisplay) ? level - 2 : level - 1));
    return 1;
  }
  const int32_t o = c.Get(kOutput);
  // The fixed bases 150 and 100 step in when evaluation is off or no measurement has been made
  // yet.
  const bool measured = c.Get(kEvaluate) != 0 && measure != 0;
  int32_t base, calibration;
  const int32_t* factors;
  static constexpr int32_t kPrintFactor[] = {43, 83, 133, 233, 433}, kDisplayFactor[] = {33, 66, 100, 166, 266};
  if (c.Get(kDisplay) == 0 && o != 2 && !Capture(w)) {
    base = measured ? 8000 / measure : 150;
    calibration = c.Get(o == 3 ? 220 : o == 4 ? 221 : 222);
    factors = kPrintFactor;
  } else {
    // Capture workflows combine the print base with the display's factors and calibration control.
    if (Capture(w)) base = measured ? 8000 / measure : 150;
    else base = measured ? 5333 / measure : 100;
    calibration = c.Get(218);
    factors = kDisplayFactor;
  }
  static constexpr int32_t kCalibration[] = {100, 50, 25, 0, -25, -33, -50};
  // Calibration shifts the base by a signed percentage: entry 5 turns 150 into 150 - 49 = 101, and
  // an entry outside the list changes nothing.
  base += Pct(base, Pick(kCalibration, calibration, 0));
  // Levels 2 to 6 pick a factor and higher ones use 100%. A print base of 150 at level 4 gives 150
  // * 133 / 100 = 199.
  int32_t v = Pct(base, level <= 6 ? factors[level - 2] : 100);
  if (w != 0) {
    static constexpr int32_t kSourceFactor[] = {66, 75, 100, 110, 100, 133, 133, 125, 125};
    v = Pct(v, Pick(kSourceFactor, c.Get(kSource), 100));
  }
  if (w == 0 && c.Get(kPrint)) v = Pct(v, 150);
  else if (Capture(w)) v = Pct(v, 50);
  else if (w == 4) v = Pct(v, 25);
  else if (w == 8) v = Pct(v, 12);
  if (ProOrOutput(w)) {
    if (o == 2) {
      v = Pct(v, Pick(kDisplayTypeFactor, c.Get(kDisplayType), 100));
    } else if (o == 3) {
      v = Pct(v, 133);
    } else if (o == 4) {
      static constexpr int32_t kPaper[] = {133, 120, 100, 80};
      // Each Pct truncates on its own, so merging the two percentages could change the result.
      v = Pct(Pct(v, 166), Pick(kPaper, c.Get(kHalftonePaper), 100));
    } else if (o >= 5) {
      static constexpr int32_t kPaper[] = {120, 115, 110, 105, 100, 95};
      v = Pct(Pct(v, 150), Pick(kPaper, c.Get(kInkjetPaper), 100));
    }
  }
  c.Set(kEdgeAmount, v);
  return 1;
}

// Derives the surface amount from the edge amount held in the controls, so KfAutoSharpen has to
// run first when both apply.
int32_t KfAutoSurface(KfControls& c, const KfImageFacts& image) {
  if (AmountsOff(c)) return 0;
  const int32_t w = c.Get(kWorkflow);
  int32_t s;
  if (w == 0 || w == 1) s = c.Get(kSurface);
  else if (Capture(w)) s = c.Get(kCaptureSurface);
  else if (w == 4 || w == 8) s = 6;
  else return 0;
  if (s < 2) return 0;
  c.Set(kSoften, 0);
  int32_t e = c.Get(kEdgeAmount), f = 0;
  const int32_t o = c.Get(kOutput);
  if (VersionOne(c)) {
    const int32_t measure = image.edgeMeasure;
    if (measure <= 0) return 0;
    // At sharpness 2 on display, KfAutoSharpen writes an edge amount of 0, which would make every
    // fraction 0. This reference value replaces it: measure 40 gives 200.
    if (c.Get(kSharpness) == 2) e = (4000 / measure) * 2;
    const bool display = c.Get(kDisplay) != 0;
    switch (s) {
      case 2: f = display ? 0 : e / 4; break;
      case 3: f = display ? e / 4 : e / 2; break;
      case 4: f = display ? e / 2 : 3 * e / 4; break;
      case 5: f = display ? 5 * e / 8 : 7 * e / 8; break;
      case 6: f = display ? 3 * e / 4 : e; break;
      case 7: f = display ? e / 2 : 3 * e / 4; break;
      default: f = display ? 0 : e / 4; break;
    }
  } else if (Capture(w) || o == 2 || c.Get(kDisplay) != 0) {
    switch (s) {
      case 2: f = 0; break;
      case 3: f = e / 8; break;
      case 4: f = e / 4; break;
      case 5: f = e / 2; break;
      case 6: f = 3 * e / 4; break;
      default: f = e / 4; break;
    }
    // Workflow 0 has no display type to account for.
    if (w != 0) f = Pct(f, Pick(kDisplayTypeFactor, c.Get(kDisplayType), 100));
  } else {
    if (o < 2 && c.Get(kPrint) == 0) {
      f = 0;
    } else {
      switch (s) {
        case 3: f = e / 4; break;
        case 4: f = e / 2; break;
        case 5: f = 3 * e / 4; break;
        case 6: f = e; break;
        default: f = 0; break;
      }
    }
    if (w != 0 && o == 3) f = Pct(f, 90);
    if (w != 0 && o == 4) f = Pct(f, 115);
  }
  // Below 8, s picks a fraction of e; from 8 on, f is dropped and the surface is softened with the
  // median instead.
  if (s < 8) {
    c.Set(kSurfaceAmount, f);
    // The share is the surface amount as a percentage of e, so 50 of 200 stores 25; the test
    // avoids dividing by 0.
    c.Set(kSurfaceShare, e ? f * 100 / e : 0);
  } else {
    const int32_t method = c.Get(kMethod);
    if (method == 0 || method == 2) SwitchToDualRadius(c);
    c.Set(kSurfaceAmount, 0);
    c.Set(kMedian, 1);
    c.Fire(kMedian, kKfEventRefresh, 0);
    // Written after the events, so these values stand over anything the handlers change. A later
    // KfAutoRadius can replace this radius.
    c.Set(kSurfaceRadius, 4);
    c.Set(kSoften, s == 8 ? 50 : 100);
  }
  return 1;
}

int32_t KfSoftproofZoom(const KfControls& c, const KfImageFacts& image) {
  const int32_t w = c.Get(kWorkflow), o = c.Get(kOutput);
  const bool pro = ProOrOutput(w);
  if ((w == 0 && c.Get(kPrint)) || (pro && o >= 5)) {
    static constexpr int32_t kByImage[] = {2, 2, 2, 3, 4, 6};
    return Pick(kByImage, c.Get(kInkjetImage), 3);
  }
  if (pro && o == 3) {
    static constexpr int32_t kByImage[] = {1, 1, 2, 2, 3, 4, 5};
    return Pick(kByImage, c.Get(kContoneImage), 3);
  }
  if (!pro || o != 4) return 1;
  const int32_t s = c.Get(kScreen);
  switch (c.Get(kHalftoneImage)) {
    case 0: {
      const int32_t lpi = Pick(kLpi, s, 150);
      // The 0.1 lifts values just below a whole number: 195 ppi at 150 lpi gives 1.95 + 0.1, hence
      // 2. The lower bound of 1 covers a resolution of 0.
      return std::max(Truncated(image.resolution * 3.0 / (2 * lpi) + 0.1), 1);
    }
    case 2: {
      static constexpr int32_t kOneAndHalf[] = {1, 1, 2, 2, 3, 3, 4};
      return Pick(kOneAndHalf, s, 3);
    }
    case 1: {
      static constexpr int32_t kTwice[] = {1, 2, 3, 3, 4, 4, 6};
      return Pick(kTwice, s, 3);
    }
    default:
      return 1;
  }
}

double KfPrintSizePpi(const KfControls& c, const KfImageFacts& image) {
  const int32_t w = c.Get(kWorkflow), o = c.Get(kOutput);
  const double r = image.resolution;
  // A resolution below 1 ppi counts as none, and a usual value for the output is used instead.
  const bool noResolution = Truncated(r) == 0;
  if (w == 0 && c.Get(kPrint)) return noResolution ? 300 : r;
  if (!ProOrOutput(w)) return 0;
  if (o >= 5) {
    const bool epson = o == 7;
    static constexpr int32_t kEpson[] = {180, 270, 360, 540, 720}, kOthers[] = {150, 225, 300, 450, 600};
    const int32_t i = c.Get(kInkjetImage);
    // Choices 1 to 5 name a fixed resolution; the others fall through to the image's own.
    if (i >= 1 && i <= 5) return epson ? kEpson[i - 1] : kOthers[i - 1];
    return noResolution ? (epson ? 360 : 300) : r;
  }
  if (o == 3) {
    static constexpr int32_t kPpi[] = {80, 150, 200, 300, 400, 500};
    const int32_t i = c.Get(kContoneImage);
    if (i >= 1 && i <= 6) return kPpi[i - 1];
    return noResolution ? 300 : r;
  }
  if (o == 4) {
    const int32_t lpi = Pick(kLpi, c.Get(kScreen), 150);
    switch (c.Get(kHalftoneImage)) {
      // Uses the same ratios as KfOutputRadius: 150 lpi gives 300 ppi here and 225 for choice 2.
      case 1: return 2.0 * lpi;
      case 2: return 1.5 * lpi;
      default: return noResolution ? 2.0 * lpi : r;
    }
  }
  return 0;
}
