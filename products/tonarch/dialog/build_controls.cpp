// Tonarch's entry point 0: the font and dialog settings, then every control of
// the generated control table in table order, then the rules that depend on
// the system's look and the processor count.
#include "products/tonarch/dialog/Tonarch.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/Threads.h"

#include <cstdio>

namespace {

constexpr uint32_t kImageMode = 66;

int32_t EditSize(int32_t ctl, int32_t* w, int32_t* h) {
  for (int32_t i = 0; i < kTrEditSizeCount; ++i)
    if (kTrEditSizes[i].ctl == ctl) {
      *w = kTrEditSizes[i].w;
      *h = kTrEditSizes[i].h;
      return 1;
    }
  return 0;
}

COLORREF RowBackColour(const NvControlRow& row) {
  switch (row.backKind) {
    case NvSystemColour: return GetSysColor(row.back);
    case NvColourOfControl: return COLORREF(GetControlBackColor(row.back));
    default: return COLORREF(row.back);
  }
}

void CreateRow(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  CreateControl(ctl, row.controlClass, "", -1, -1, -1, -1, row.style, 0, 0, 3);
  if (row.x >= 0) {
    SetControlPosition(ctl, row.x, row.y, -1, -1);
    if (row.w >= 0) SetControlPosition(ctl, -1, -1, row.w, row.h);
  }
  if (row.createdText[0]) SetControlText(ctl, row.createdText);
  if (row.createdLabel[0]) SetControlLabel(ctl, row.createdLabel);
  if (row.hasRange) SetControlRange(ctl, row.minimum, row.maximum);
  if (row.divisor != 1) SetSliderDivisor(ctl, row.divisor);
  if (row.exponent != 100) SetSliderExponent(ctl, row.exponent);
  if (row.hasValue) SetControlValue(ctl, row.value);
  SetControlDefault(ctl, row.hasDefault ? row.defaultValue : -1);
  int32_t ew = 0, eh = 0;
  if (EditSize(ctl, &ew, &eh)) SetSliderEditSize(ctl, ew, eh);
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.exStyle) SetControlExStyle(ctl, row.exStyle);
  if (row.owner >= 0) SetControlTab(ctl, row.owner, row.sheet);
  if (row.action >= 0) SetControlAction(ctl, row.action);
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (row.flags & NvThemeOff) SetControlTheme(ctl, 0);
  if (row.backKind != NvNoColour) SetControlBackColor(ctl, RowBackColour(row));
  if (row.textColour >= 0) SetControlTextColor(ctl, COLORREF(row.textColour));
  if (row.flags & NvFontSlot0) SetControlFont(ctl, 0);
  if (row.image[0]) SetControlImage(ctl, row.image, kImageMode);
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  if (row.state != 3) SetControlState(ctl, row.state);
  if ((row.flags & NvDisabledOnOneCpu) && GetCpuCount() < 2) SetControlState(ctl, 1);
}

// Reserved framework controls (the preview, the progress bars): only placed and configured.
void PlaceFrameworkControl(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.x >= 0) {
    SetControlPosition(ctl, row.x, row.y, -1, -1);
    SetControlPosition(ctl, -1, -1, row.w, row.h);
  }
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (row.flags & NvThemeOff) SetControlTheme(ctl, 0);
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  if (row.state != 3) SetControlState(ctl, row.state);
}

}  // namespace

int32_t TonarchBuildControls(FilterContext* context) {
  double dpiX = 1.0, dpiY = 1.0;
  GetScreenDpiScale(&dpiX, &dpiY);
  CreateFontInSlot(0, int32_t(16 * dpiX), 0, 0, "WebDings");
  std::snprintf(context->filterTexts[kFilterTextTitle], sizeof context->filterTexts[kFilterTextTitle], "%s",
                kTonarchTitle);
  for (int32_t i = 3; i <= 6; ++i) context->savedIntegers[i] = 0;

  EnableDialogThemes(1);
  SetDialogPosition(0, -1, -1, -1, -1);
  SetDialogStyle(WS_MAXIMIZEBOX | WS_MINIMIZEBOX);
  ClearDialogStyle(WS_MAXIMIZEBOX);

  for (int32_t i = 0; i < kTrControlRowCount; ++i) {
    const NvControlRow& row = kTrControlRows[i];
    context->eventControl = row.ctl;
    if (row.controlClass == 0) PlaceFrameworkControl(row);
    else CreateRow(row);
  }
  SetControlFocus(kTrOk);

  if (AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode)
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
      if (GetControlClass(ctl) == ClassSlider) SetControlPosition(ctl, -1, -1, -1, 8);
  context->bandedFlag = 1;
  return 1;
}
