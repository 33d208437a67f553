// Lumacraft's entry point 0: every control from the generated control table in
// table order (each complete before the next), then the rules that depend on
// the processor count and the system's look.
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftTables.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"
#include "framework/Threads.h"

#include <cstdio>

namespace {

constexpr uint32_t kImageMode = 66;

// A control with no extra row gives null, which CreateRow takes as the usual edit width and no
// page step of its own.
const LcSliderExtra* Extra(int32_t ctl) {
  for (int32_t i = 0; i < kLcSliderExtraCount; ++i)
    if (kLcSliderExtras[i].ctl == ctl) return &kLcSliderExtras[i];
  return nullptr;
}

// The meaning of row.back depends on backKind: a system colour index, the number of another
// control whose colour is borrowed, or a plain colour value. A borrowed colour is read at this
// moment, so the row of the lending control has to come earlier in the table.
COLORREF RowBackColour(const NvControlRow& row) {
  switch (row.backKind) {
    case NvSystemColour: return GetSysColor(row.back);
    case NvColourOfControl: return GetControlBackColor(row.back);
    default: return COLORREF(row.back);
  }
}

void CreateRow(const NvControlRow& row) {
  const int32_t ctl = row.ctl;
  CreateControl(ctl, row.controlClass, "", -1, -1, -1, -1, row.style, 0, 0, 3);
  // Empty texts, a missing range and zero flags skip their calls, so a table row only needs to
  // state what differs from the plain control.
  if (row.properties) SetControlProperties(ctl, row.properties);
  if (row.createdText[0]) SetControlText(ctl, row.createdText);
  if (row.createdLabel[0]) SetControlLabel(ctl, row.createdLabel);
  if (row.hasRange) SetControlRange(ctl, row.minimum, row.maximum);
  if (row.divisor != 1) SetSliderDivisor(ctl, row.divisor);
  if (row.hasValue) SetControlValue(ctl, row.value);
  SetControlDefault(ctl, row.hasDefault ? row.defaultValue : -1);
  const LcSliderExtra* extra = Extra(ctl);
  if (extra && extra->pageStep) SetControlPageSize(ctl, extra->pageStep);
  if (row.x >= 0) {
    // Place and size go in two calls, with -1 standing for the pair that is left alone. A negative
    // x in the table means that the control gets neither here.
    SetControlPosition(ctl, row.x, row.y, -1, -1);
    SetControlPosition(ctl, -1, -1, row.w, row.h);
  }
  // The width falls back to 18 both when the slider has no extra row and when its row holds 0.
  if (row.controlClass == ClassSlider) SetSliderEditSize(ctl, extra && extra->editWidth ? extra->editWidth : 18, 9);
  if (row.exStyle) SetControlExStyle(ctl, row.exStyle);
  if (row.owner >= 0) {
    SetControlTab(ctl, row.owner, row.sheet);
    SetControlHomeTab(ctl, row.owner, row.sheet);  // the mode layout moves controls away and back
  }
  if (row.action >= 0) SetControlAction(ctl, row.action);
  if (row.anchors) SetControlAnchors(ctl, int32_t(row.anchors));
  if (row.flags & NvThemeOff) SetControlTheme(ctl, 0);
  if (row.backKind != NvNoColour) SetControlBackColor(ctl, RowBackColour(row));
  if (row.textColour >= 0) SetControlTextColor(ctl, COLORREF(row.textColour));
  if (row.flags & NvFontSlot0) SetControlFont(ctl, 0);
  if (row.image[0]) SetControlImage(ctl, row.image, kImageMode);
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  if (row.state != 3) SetControlState(ctl, row.state);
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
  if (!row.scriptable) SetControlScriptable(ctl, 0);
  if (row.state != 3) SetControlState(ctl, row.state);
}

}  // namespace

int32_t LumacraftBuildControls(FilterContext* context) {
  double dpiX = 1.0, dpiY = 1.0;
  GetScreenDpiScale(&dpiX, &dpiY);
  CreateFontInSlot(0, int32_t(dpiX * 16), 0, 0, "WebDings");
  std::snprintf(context->filterTexts[2], sizeof context->filterTexts[2], "%s", kLumacraftTitle);
  for (int32_t i = 3; i <= 6; ++i) context->savedIntegers[i] = 0;

  EnableDialogThemes(1);
  SetDialogPosition(0, -1, -1, -1, -1);
  SetDialogStyle(WS_MAXIMIZEBOX);
#if !VM_PLUGIN_BUILD
  SetDialogStyle(WS_MINIMIZEBOX);
#endif
  ClearDialogStyle(WS_MAXIMIZEBOX);

  for (int32_t i = 0; i < kLcControlRowCount; ++i) {
    const NvControlRow& row = kLcControlRows[i];
    // Class 0 marks a control that the framework has already made. It must not go through
    // CreateControl, so it takes the short path.
    if (row.controlClass == 0) PlaceFrameworkControl(row);
    else CreateRow(row);
  }
  const int32_t cpus = GetCpuCount();
  // Eight processors give "Multi-CPU Off (8 CPUs)", and one gives "Multi-CPU Off (1 CPU)".
  SetControlTextF(kLcMultiCpuOff, "%s (%d CPU%s)", "Multi-CPU Off", cpus, cpus > 1 ? "s" : "");
  // With a single processor there is nothing to switch off, so the box gets state 1 in place of
  // the usual 3.
  if (cpus == 1) SetControlState(kLcMultiCpuOff, 1);
  SetControlFocus(255);

  // This has to follow the table loop, because it finds the sliders by class among the finished
  // controls and replaces the heights their rows gave them. Only the height changes; the three -1
  // values keep position and width.
  if (AreThemesActive() && GetWindowsVersion() >= kVistaVersionCode)
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
      if (GetControlClass(ctl) == ClassSlider) SetControlPosition(ctl, -1, -1, -1, 8);
  return 1;
}
