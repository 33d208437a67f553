// Hushgrain's entry point 0: every control from the generated control table in
// table order, the page steps and listbar links the rows do not carry, then the
// rules that depend on the system's look and the processor count.
#include "products/hushgrain/dialog/Hushgrain.h"
#include "products/hushgrain/dialog/HushgrainTables.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/Threads.h"

#include <cstdio>

namespace {

// Turns the generated rows into working controls while the dialog is being set up. A row with
// class 0 stands for a control the framework already has, so it is only configured; the other rows
// are created and then given text, range, value, links and look. Two lookups by control number
// supply the page steps and listbar links. The adjustments for themes and processor count run
// after the table loop because they overwrite what the rows have set.
constexpr uint32_t kImageMode = 66;

// A result of 0 means no page step, and CreateRow then leaves the page size alone. Between 35 and
// 41 the odd numbers get 5, so 37 gives 5 while 36 falls through to 0.
int32_t PageSize(int32_t ctl) {
  switch (ctl) {
    case 1: case 12: case 13: return 5;
    case 2: case 3: return 2;
    case 14: return 4;
    default: break;
  }
  if (ctl >= 35 && ctl <= 41 && (ctl & 1)) return 5;                // tone thresholds
  if (ctl >= 49 && ctl <= 62) return (ctl & 1) ? 10 : 5;            // colour intensities, thresholds
  return 0;
}

// The same field is read three ways: as a system colour index, as a control number or as the
// colour itself. For a control number the result is that control's colour at this moment, so the
// order of the rows matters.
int32_t RowBackColour(const NvControlRow& row) {
  switch (row.backKind) {
    case NvSystemColour: return int32_t(GetSysColor(row.back));
    case NvColourOfControl: return int32_t(GetControlBackColor(row.back));
    default: return row.back;
  }
}

void CreateRow(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  CreateControl(ctl, row.controlClass, "", -1, -1, -1, -1, row.style, 0, 0, 3);
  int32_t x = row.x, y = row.y;
  if (ctl == kHgPreviewSets && !AreThemesActive()) x = 3, y = 9;  // the classic look sits the tabs lower
  if (row.x >= 0) {
    SetControlPosition(ctl, x, y, -1, -1);
    SetControlPosition(ctl, -1, -1, row.w, row.h);
  }
  if (row.createdText[0]) SetControlText(ctl, row.createdText);
  if (row.createdLabel[0]) SetControlLabel(ctl, row.createdLabel);
  if (row.hasRange) SetControlRange(ctl, row.minimum, row.maximum);
  if (row.exponent != 100) SetSliderExponent(ctl, row.exponent);
  if (row.divisor != 1) SetSliderDivisor(ctl, row.divisor);
  if (row.hasValue) SetControlValue(ctl, row.value);
  SetControlDefault(ctl, row.hasDefault ? row.defaultValue : -1);
  if (const int32_t page = PageSize(ctl)) SetControlPageSize(ctl, page);
  if (row.controlClass == ClassSlider) SetSliderEditSize(ctl, 18, 9);
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.exStyle) SetControlExStyle(ctl, row.exStyle);
  if (row.owner >= 0) SetControlTab(ctl, row.owner, row.sheet);
  const int32_t link = HushgrainListbarLink(ctl);
  if (link >= 0) SetControlLink(ctl, link);
  if (row.action >= 0) SetControlAction(ctl, row.action);
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (row.flags & NvThemeOff) SetControlTheme(ctl, 0);
  if (row.backKind != NvNoColour) SetControlBackColor(ctl, COLORREF(RowBackColour(row)));
  if (row.textColour >= 0) SetControlTextColor(ctl, COLORREF(row.textColour));
  if (row.flags & NvFontSlot0) SetControlFont(ctl, 0);
  if (row.image[0]) SetControlImage(ctl, row.image, kImageMode);
  if (row.flags & NvTopOfZOrder) SetControlZOrder(ctl, 0);
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  if (row.state != 3) SetControlState(ctl, row.state);
}

// Reserved framework controls (the preview, the progress bar): only placed and configured.
void PlaceFrameworkControl(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.x >= 0) {
    SetControlPosition(ctl, row.x, row.y, -1, -1);
    SetControlPosition(ctl, -1, -1, row.w, row.h);
  }
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (!row.scriptable) SetControlScriptable(ctl, 0);
}

}  // namespace

// Returns -1 when there is no link, which CreateRow tests before linking, because slider 0 is a
// valid target. Examples: 74 gives 10, 90 gives 38 and 105 gives 54.
int32_t HushgrainListbarLink(int32_t listbar) {
  if (listbar >= 70 && listbar <= 76) {
    static const int8_t kManual[] = {0, 1, 2, 3, 10, 12, 14};
    return kManual[listbar - 70];
  }
  if (listbar == 77) return 21;
  if (listbar == 78) return 23;
  if (listbar == 80) return 25;
  if (listbar == 81) return 27;
  if (listbar >= 86 && listbar <= 93) return listbar - 52;   // tone zones 34..41
  if (listbar >= 100 && listbar <= 113) return listbar - 51;  // colour zones 49..62
  return -1;  // 79 (radii in whole pixels) and the Easy levels 82..85 are mapped by the event handling
}

int32_t HushgrainBuildControls(FilterContext* context) {
  double dpiX = 1.0, dpiY = 1.0;
  GetScreenDpiScale(&dpiX, &dpiY);
  CreateFontInSlot(0, int32_t(dpiX * 16), 0, 0, "WebDings");
  std::snprintf(context->filterTexts[2], sizeof context->filterTexts[2], "%s", kHushgrainTitle);
  for (int32_t i = 3; i <= 6; ++i) context->savedIntegers[i] = 0;

  EnableDialogThemes(1);
  SetDialogPosition(0, -1, -1, -1, -1);
  SetDialogStyle(WS_MAXIMIZEBOX);
  ClearDialogStyle(WS_MAXIMIZEBOX);

  for (int32_t i = 0; i < kHgControlRowCount; ++i) {
    const NvControlRow& row = kHgControlRows[i];
    if (row.controlClass == 0) PlaceFrameworkControl(row);
    else CreateRow(row);
  }
  // Comes after the table loop, since CreateRow may set a state for this control from its row.
  if (GetCpuCount() == 1) SetControlState(kHgMultiCpuOff, 1);
  SetControlFocus(255);

  const bool themes = AreThemesActive() != 0;
  // Replaces the slider heights that the rows gave, so it has to follow the loop. The -1 arguments
  // leave position and width as they are.
  if (themes && GetWindowsVersion() >= kVistaVersionCode)
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
      if (GetControlClass(ctl) == ClassSlider) SetControlPosition(ctl, -1, -1, -1, 8);
  // Walks the control numbers from the first group switch to the last, so everything numbered
  // between them loses its row's back colour too.
  if (!themes)
    for (int32_t ctl = kHgLumOn; ctl <= kHgGrainOn; ++ctl) SetControlBackColor(ctl, GetSystemColor(COLOR_BTNFACE));
  context->bandedFlag = 1;
  return 1;
}
