// Noirvane's product entry points: the dialog's own (controls, start, events)
// and the render entries of the render pipeline.
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "framework/Skins.h"
#include "framework/skins/Palette.h"

#include <cstring>

#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/render/NoirvaneRender.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#endif

namespace {

// Every finished render is an undo step, except while the left button drags a
// slider or a curve point.
int32_t AfterRender(FilterContext* c) {
  const int32_t result = NoirvaneAfterRender(c);
  if (GetPhysicalKeyState(1) >= 0) NoirvaneRecordUndoStep();
  return result;
}

const ProductEntryPoints gEntries{NoirvaneBuildControls, NoirvaneHandleEvent, NoirvaneStartDialog,
                                  NoirvaneBeforeRender,  NoirvaneRender,      AfterRender};

// A skin with its own palette is drawn (not the plain look or "Sliders Only").
bool SkinDrawn() { return IsSkinActive() && gParams->skinPaletteIndex > 0; }

bool ShowsImage(int32_t ctl, const char* name) {
  const char* shown = GetControlImageName(ctl);
  return shown && std::strcmp(shown, name) == 0;
}

}  // namespace

const ProductEntryPoints* NoirvaneEntryPoints() {
  NvSetProduct(&NoirvaneDescription());
  return &gEntries;
}

void NoirvaneChooseSkin(int32_t skin, int32_t previous) {
  if (skin == previous) return;
  // Once skinned, the replacement windows stay until the dialog is opened again.
  const bool skinnedBefore = gParams->skinApplied && gParams->skinPaletteIndex > 0;
  if (skin == kSkinNone || (skin == kSkinSlidersOnly && skinnedBefore)) {
    ShowInfoBox("Please exit and restart to see the standard controls.");
    SetControlValue(kNvPreviewColourBox, int32_t(GetSysColor(COLOR_BTNFACE)));
    return;
  }
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LockDialogUpdate(1);
  ApplySkin(skin);
  if (skin >= 2) {
    const COLORREF preview = GetControlBackColor(kCtlPreview);
    SetControlValue(kNvPreviewColourBox, int32_t(preview));
    SetControlBackColor(kNvPreviewColourBox, preview);
    SetControlBackColor(kNvCurveEditor, COLORREF(gSkinPalette.panelBackground));
    // The skinned progress bar shows the timing text itself.
    SetControlLink(kCtlProgress, kNvTimingText);
    SetControlState(kNvTimingText, GetControlState(kNvTimingText) & ~1);
    if (GetControlValue(kNvMainTab) == 3) FireEvent(kNvCurveEditor, EventDraw, 0);
    const bool dark = skin == 2 || skin == 3 || skin == 7 || skin == 8 || skin == 12 || skin == 14 || skin == 15;
    SetControlWindowTheme(kNvPresetList, dark ? L"DarkMode_Explorer" : L"explorer", nullptr);
  }
  LockDialogUpdate(0);
  if (skin < 2) RedrawDialog();
  SetCursor(cursor);
  gParams->skinApplied = 1;
}

int32_t NoirvaneHandleEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t previous) {
  if (const int32_t rule = NoirvaneEventRules(control, eventCode, previous); rule >= 0) return rule;
  // The "More..." links light up red under the mouse.
  if ((eventCode == EventMouseEnter || eventCode == EventMouseLeave) && control >= kNvFirstEasyLink &&
      control <= kNvLastEasyLink && (GetEffectiveState(control) & 1))
    SetControlTextColor(control, eventCode == EventMouseEnter ? RGB(255, 0, 0)
                                 : SkinDrawn()                ? COLORREF(GetSkinTextColor())
                                                              : RGB(0, 0, 255));
  if (eventCode == EventMouseEnter && control != kCtlPreview) {
    if (!GetControlValue(kNvHelpUpdates)) return 0;
#if !VM_PLUGIN_BUILD
    // The shell's own controls carry the shell's help.
    if (ShowShellHelpText(control, kNvHelpBox)) {
      gNvHelpSource = control;
      RedrawControl(kNvHelpUpdates, 0);
      return 1;
    }
#endif
    if (GetControlValue(kNvModeCombo) == NvEasyMode && control == kNvMainTab) return 1;
    char help[512];
    NoirvaneHoverHelp(control, help, sizeof help);
    SetControlTextColor(kNvHelpBox, SkinDrawn() ? COLORREF(GetSkinTextColor()) : COLORREF(0));
    SetControlText(kNvHelpBox, help);
    gNvHelpSource = control;
    RedrawControl(kNvHelpUpdates, 0);
    return 1;
  }
  if (eventCode != EventChange) return 0;
  switch (control) {
    case kNvLanguageCombo:
      NoirvaneLoadLanguage(GetControlValue(kNvLanguageCombo));
      return 1;
    case kNvSkinCombo:
      NoirvaneChooseSkin(GetControlValue(kNvSkinCombo), previous);
      return 1;
    case kNvUndoButton:
      if (!ShowsImage(kNvUndoButton, "undo_off.bmp")) return 1;
      NoirvaneUndo();
      DoControlAction(ActionPreview);
      return 1;
    case kNvRedoButton:
      if (!ShowsImage(kNvRedoButton, "redo_off.bmp")) return 1;
      NoirvaneRedo();
      DoControlAction(ActionPreview);
      return 1;
    default:
      return 0;
  }
}
