// Keenforge's entry point 0: every control from the generated control table, in
// table order (the keyboard's tab order), then the rules that depend on the
// system's look and on the build.
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/dialog/KeenforgeTables.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/Threads.h"

#include <cstdio>

namespace {

constexpr uint32_t kImageMode = 66;

int32_t RowBackColour(const NvControlRow& row) {
  switch (row.backKind) {
    case NvSystemColour: return int32_t(GetSysColor(row.back));
    case NvColourOfControl: return int32_t(GetControlBackColor(row.back));
    default: return row.back;
  }
}

// The edit boxes beside the sliders: 20 units for the two amounts, 17 on the
// Fix sheet and for the colour protection, 18 elsewhere.
int32_t EditWidth(int32_t ctl, int32_t owner, int32_t sheet) {
  if (ctl == 0 || ctl == 10) return 20;
  if (owner == kKfMainTab && sheet == 2) return 17;
  if (ctl == 142 || ctl == 145 || ctl == 148) return 17;
  return 18;
}

void CreateRow(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  CreateControl(ctl, row.controlClass, "", -1, -1, -1, -1, row.style, 0, 0, 3);
  int32_t x = row.x;
#if VM_PLUGIN_BUILD
  if (ctl == kKfPreviewSets) x = 4;  // the plug-in's dialog has no shell menu beside the sets
#endif
  if (row.x >= 0) SetControlPosition(ctl, x, row.y, row.w, row.h);
  if (row.createdText[0]) SetControlText(ctl, row.createdText);
  if (row.createdLabel[0]) SetControlLabel(ctl, row.createdLabel);
  if (row.hasRange) SetControlRange(ctl, row.minimum, row.maximum);
  if (row.hasValue) SetControlValue(ctl, row.valueKind == NvSystemColour ? int32_t(GetSysColor(row.value)) : row.value);
  SetControlDefault(ctl, row.hasDefault ? row.defaultValue : -1);
  if (row.divisor != 1) SetSliderDivisor(ctl, row.divisor);
  if (row.exponent != 100) SetSliderExponent(ctl, row.exponent);
  if (row.controlClass == ClassSlider) SetSliderEditSize(ctl, EditWidth(ctl, row.owner, row.sheet), 9);
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.exStyle) SetControlExStyle(ctl, row.exStyle);
  if (row.owner >= 0) SetControlTab(ctl, row.owner, row.sheet);
  if (row.action >= 0) SetControlAction(ctl, row.action);
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (row.textColour >= 0) SetControlTextColor(ctl, COLORREF(row.textColour));
  if (row.backKind != NvNoColour) SetControlBackColor(ctl, COLORREF(RowBackColour(row)));
  if (row.image[0]) SetControlImage(ctl, row.image, kImageMode);
  if (row.flags & NvFontSlot0) SetControlFont(ctl, 0);
  if (row.flags & NvThemeOff) SetControlTheme(ctl, 0);
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  int32_t state = row.state;
  if ((row.flags & NvDisabledOnOneCpu) && GetCpuCount() == 1) state = 1;
  if (state != 3) SetControlState(ctl, state);
}

// Framework controls: only placed, anchored or hidden.
void PlaceFrameworkControl(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.x >= 0) SetControlPosition(ctl, row.x, row.y, row.w, row.h);
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  if (row.state != 3) SetControlState(ctl, row.state);
}

}  // namespace

int32_t KeenforgeBuildControls(FilterContext* context) {
  double dpiX = 1.0, dpiY = 1.0;
  GetScreenDpiScale(&dpiX, &dpiY);
  CreateFontInSlot(0, int32_t(16 * dpiX), 0, 0, "WebDings");
  std::snprintf(context->filterTexts[2], sizeof context->filterTexts[2], "%s", kKeenforgeTitle);
  for (int32_t i = 3; i <= 6; ++i) context->savedIntegers[i] = 0;

  // Visual themes on; centred; the standalone program with a minimise box, neither box in a host.
  EnableDialogThemes(1);
  SetDialogPosition(0, -1, -1, -1, -1);
  SetDialogStyle(WS_MAXIMIZEBOX);
#if !VM_PLUGIN_BUILD
  SetDialogStyle(WS_MINIMIZEBOX);
#endif
  ClearDialogStyle(WS_MAXIMIZEBOX);

  for (int32_t i = 0; i < kKfControlRowCount; ++i) {
    const NvControlRow& row = kKfControlRows[i];
    if (row.controlClass == 0) PlaceFrameworkControl(row);
    else CreateRow(row);
  }
  if (HWND ok = gParams->controls[kCtlOk].window) SetFocus(ok);

  // Slider tracks: the edge sliders white, the protection sliders black; without
  // themes the surface and halo sliders black as well.
  const bool themes = AreThemesActive() != 0;
  SetControlBackColor(0, RGB(255, 255, 255));
  SetControlBackColor(2, RGB(255, 255, 255));
  SetControlBackColor(78, RGB(0, 0, 0));
  SetControlBackColor(79, RGB(0, 0, 0));
  if (!themes)
    for (int32_t ctl : {10, 11, 12, 68, 69}) SetControlBackColor(ctl, RGB(0, 0, 0));
  if (themes && GetWindowsVersion() >= kVistaVersionCode)
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
      if (GetControlClass(ctl) == ClassSlider) SetControlPosition(ctl, -1, -1, -1, 8);
  context->bandedFlag = 1;
  return 1;
}
