// The Special Effect mode: four coarse choices (effect, strength, detail size,
// protection mask) turned into the ordinary sharpening controls.
#include "products/keenforge/rules/KfRules.h"

#include <initializer_list>

namespace {

enum : int32_t {
  // Ids that kf_rules.cpp also lists, such as the amounts, radii and method, have to keep the same
  // numbers in both places.
  kEdgeAmount = 0, kEdgeRadius = 2, kWidth = 5, kSurfaceAmount = 10, kSoften = 11, kSurfaceRadius = 12,
  kEqualize = 15, kSurfaceShare = 16, kMinRadius = 21, kMaxRadius = 22, kMethod = 28, kGrainKind = 29,
  kGrainAmount = 40, kMedian = 42, kHighlights = 78, kShadows = 79, kColourNoise = 81, kNoiseSize = 82,
  kEffect = 131, kStrength = 133, kDetailSize = 135, kMask = 137, kMainTab = 107,
  kColour1 = 141, kProtect1 = 142, kColour2 = 144, kProtect2 = 145, kColour3 = 147, kProtect3 = 148,
};

// The row of a strength or detail choice (Very Low/Fine .. Very High/Rough); -1 for Off or a separator.
int32_t Row(int32_t choice) { return choice >= 2 && choice <= 6 ? choice - 2 : -1; }

// Writes one radius to all four controls, so minimum and maximum coincide.
void SetRadii(KfControls& c, int32_t r) {
  for (int32_t ctl : {kEdgeRadius, kSurfaceRadius, kMinRadius, kMaxRadius}) c.Set(ctl, r);
}

void MedianOn(KfControls& c) {
  if (c.Get(kMedian) == 0) {
    c.Set(kMedian, 1);
    c.Fire(kMedian, kKfEventRefresh, 1);
  }
}

// Fires the change event even if the method already was 1, so its handler runs each time.
void DualRadius(KfControls& c) {
  if (c.Get(kMethod) != 1) c.Set(kMethod, 1);
  c.Fire(kMethod, kKfEventChange, 0);
}

// Clears all three colour sliders, so a newly chosen mask replaces the earlier one.
void Protect(KfControls& c, int32_t highlights, int32_t shadows) {
  c.Set(kHighlights, highlights);
  c.Set(kShadows, shadows);
  c.Set(kProtect1, 0);
  c.Set(kProtect2, 0);
  c.Set(kProtect3, 0);
}

void ProtectColour(KfControls& c, int32_t box, int32_t slider, int32_t colour, int32_t strength) {
  // Has to come first, because it zeroes the slider that is set last here.
  Protect(c, 0, 0);
  c.Set(box, colour);
  c.SetBackground(box, colour);
  c.Set(slider, strength);
}

}  // namespace

// Strength sets the amounts and detail size the radii, each on its own, so one may be off while
// the other applies. The mask is handled even when both are off.
int32_t KfApplySpecialEffect(KfControls& c) {
  const int32_t x = c.Get(kEffect), u = c.Get(kStrength), t = c.Get(kDetailSize);
  if (u > 0 || t > 0) {
    // Resets what an earlier effect may have left behind; the cases below then change only what
    // they need.
    c.Set(kSoften, 0);
    c.Set(kColourNoise, 0);
    c.Set(kNoiseSize, 30);
    c.Set(kWidth, 20);
    c.Set(kEqualize, 0);
    c.Set(kGrainAmount, 0);
    // Effects 7 and 10 turn the median back on through MedianOn once a detail row is chosen.
    if (t > 0 && c.Get(kMedian)) {
      c.Set(kMedian, 0);
      c.Fire(kMedian, kKfEventRefresh, 1);
    }
    if (x > 5) {
      DualRadius(c);
      if (c.Get(kMainTab) == 1) c.Redraw(kMainTab);
    }
    static constexpr int32_t kSharpening[] = {22, 33, 50, 85, 140}, kSoftening[] = {15, 22, 33, 50, 75};
    const int32_t ur = Row(u), tr = Row(t);
    // Effects below 5 use the sharpening row, the others the softening row. Strength 4 is row 2,
    // so effect 0 gets edge amount 50, surface amount 50 / 4 = 12 and share 25.
    const int32_t a = ur < 0 ? 0 : x < 5 ? kSharpening[ur] : kSoftening[ur];
    if (ur >= 0) {
      switch (x) {
        case 0: case 2: c.Set(kEdgeAmount, a); c.Set(kSurfaceAmount, a / 4); c.Set(kSurfaceShare, 25); break;
        case 1: c.Set(kEdgeAmount, a); c.Set(kSurfaceAmount, 0); c.Set(kSurfaceShare, 0); break;
        case 3: c.Set(kEdgeAmount, a); c.Set(kSurfaceAmount, a); c.Set(kSurfaceShare, 100); break;
        case 4: {
          static constexpr int32_t kGrain[] = {10, 20, 33, 50, 66};
          c.Set(kEdgeAmount, a);
          c.Set(kSurfaceAmount, a / 4);
          c.Set(kSurfaceShare, 25);
          c.Set(kGrainKind, 1);
          c.Set(kGrainAmount, kGrain[ur]);
          break;
        }
        case 6: case 7: case 8:
          // Only effect 8 adds edge sharpening to its softening: strength 4 gives soften 33 and
          // edge amount 165.
          c.Set(kEdgeAmount, x == 8 ? 5 * a : 0);
          c.Set(kSurfaceAmount, 0);
          c.Set(kSoften, a);
          c.Set(kEqualize, -100);
          break;
        case 9: c.Set(kEdgeAmount, 0); c.Set(kSurfaceAmount, 0); c.Set(kSoften, a); break;
        case 10:
          // DualRadius has already run for this effect, so this applies only if the control no
          // longer reads 1.
          if (c.Get(kMethod) != 1) {
            c.Set(kMethod, 1);
            c.Fire(kMethod, kKfEventChange, 0);
          }
          c.Set(kEdgeAmount, 0);
          c.Set(kSurfaceAmount, 0);
          c.Set(kSoften, a);
          c.Set(kColourNoise, 100);
          break;
        default: break;
      }
    }
    if (tr >= 0) {
      // One row per effect 0 to 4, one column per detail choice, in tenths of a pixel: effect 2 at
      // choice 4 gives 120, or 12 pixels.
      static constexpr int32_t kRadii[5][5] = {
          {0, 1, 2, 4, 5}, {0, 5, 10, 15, 20}, {80, 100, 120, 140, 160}, {0, 5, 10, 20, 40}, {0, 2, 5, 7, 10}};
      static constexpr int32_t kSoftRadii[] = {40, 60, 80, 120, 160};
      switch (x) {
        case 0: case 1: case 2: case 3: case 4: SetRadii(c, kRadii[x][tr]); break;
        // The width follows the surface radius here, replacing the 20 set above.
        case 6: case 9: c.Set(kSurfaceRadius, kSoftRadii[tr]); c.Set(kWidth, kSoftRadii[tr]); break;
        case 8:
          c.Set(kSurfaceRadius, kSoftRadii[tr]);
          c.Set(kWidth, kSoftRadii[tr]);
          c.Set(kEdgeRadius, kSoftRadii[tr] / 2);
          break;
        case 7: case 10: {
          static constexpr int32_t kDiffusion[] = {4, 6, 8, 12, 16}, kNoise[] = {3, 6, 8, 12, 16};
          // Needed because the reset above switched the median off; the radius is written after
          // its event.
          MedianOn(c);
          c.Set(kSurfaceRadius, x == 7 ? kDiffusion[tr] : kNoise[tr]);
          break;
        }
        default: break;
      }
    }
  }
  // Choices below 2 leave the present protection untouched.
  switch (c.Get(kMask)) {
    case 2: Protect(c, 0, 0); break;
    case 3: Protect(c, 0, 128); break;
    case 4: Protect(c, 128, 0); break;
    // KfRgb puts red in the low byte, so this colour is 185 + 166 * 256 + 150 * 65536 = 9873081.
    case 5: ProtectColour(c, kColour1, kProtect1, KfRgb(185, 166, 150), 33); break;
    case 6: ProtectColour(c, kColour2, kProtect2, KfRgb(160, 190, 225), 50); break;
    case 7: ProtectColour(c, kColour3, kProtect3, KfRgb(120, 140, 70), 50); break;
    default: break;
  }
  return 1;
}
