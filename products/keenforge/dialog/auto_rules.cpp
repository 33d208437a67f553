// The automatic rules and the Special Effect mapping on the dialog's controls:
// values through the framework, events to the product's handler.
#include "products/keenforge/dialog/Keenforge.h"
#include "framework/Controls.h"
#include "framework/Events.h"
#include "framework/Language.h"

#include <cmath>

namespace {

// Lets the Kf rules work on the live dialog through the KfControls interface. It stores no values:
// each call goes straight to the framework by control number.
class DialogControls : public KfControls {
 public:
  int32_t Get(int32_t ctl) const override { return GetControlValue(ctl); }
  void Set(int32_t ctl, int32_t value) override { SetControlValue(ctl, value); }
  void Fire(int32_t ctl, int32_t eventCode, int32_t previous) override { FireEvent(ctl, eventCode, previous); }
  void SetBackground(int32_t ctl, int32_t colour) override { SetControlBackColor(ctl, COLORREF(colour)); }
  void Redraw(int32_t ctl) override { RedrawControl(ctl, 1); }
};

DialogControls gControls;

}  // namespace

// Copies the facts afresh on each call, so a result kept by a caller doesn't follow later changes
// to gContext or gEdgeMeasure. Only the horizontal resolution is passed on.
KfImageFacts KeenforgeImageFacts() {
  KfImageFacts facts;
  facts.width = gContext.imageWidth;
  facts.height = gContext.imageHeight;
  facts.resolution = gContext.horizontalResolution;
  facts.edgeMeasure = gEdgeMeasure;
  return facts;
}

int32_t KeenforgeAutoSharpen() { return KfAutoSharpen(gControls, KeenforgeImageFacts()); }
int32_t KeenforgeAutoSurface() { return KfAutoSurface(gControls, KeenforgeImageFacts()); }
int32_t KeenforgeAutoRadius() { return KfAutoRadius(gControls, KeenforgeImageFacts()); }
int32_t KeenforgeOutputRadius() { return KfOutputRadius(gControls, KeenforgeImageFacts()); }
// Takes no image facts, so its result can't follow the picture's size or resolution directly.
int32_t KeenforgeDetailFactor() { return KfDetailFactor(gControls); }
int32_t KeenforgeSoftproofZoom() { return KfSoftproofZoom(gControls, KeenforgeImageFacts()); }
int32_t KeenforgeApplySpecialEffect() { return KfApplySpecialEffect(gControls); }

int32_t KeenforgeShowPrintSize() {
  const KfImageFacts image = KeenforgeImageFacts();
  const double ppi = KfPrintSizePpi(gControls, image);
  // Guards the divisions below: a zero or negative resolution shows the size in pixels instead.
  if (ppi > 0) {
    const char* builtIn = KeenforgeBuiltinText(KeenforgeCurrentLanguage(), LanguageShortTexts, 95);
    // The signature must match the types and order of the arguments below: four doubles, then an
    // int32_t. The last-resort format prints just the first two.
    const char* format = GetCheckedFormat(kKfShortTextArray, 95, "ffffd", builtIn ? builtIn : "%.01f x %.01f");
    // Inches, then centimetres, then whole ppi: 3000 x 2000 pixels at 300 ppi pass 10.0, 6.67,
    // 25.4, 16.93 and 300. Truncation turns 299.9 into 299.
    SetControlTextF(kKfPrintSize, format, image.width / ppi, image.height / ppi, image.width * 2.54 / ppi,
                    image.height * 2.54 / ppi, int32_t(std::trunc(ppi)));
  } else {
    const char* builtIn = KeenforgeBuiltinText(KeenforgeCurrentLanguage(), LanguageShortTexts, 96);
    SetControlTextF(kKfPrintSize, GetCheckedFormat(kKfShortTextArray, 96, "dd", builtIn ? builtIn : "%d x %d"),
                    image.width, image.height);
  }
  return 1;
}
