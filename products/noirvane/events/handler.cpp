// The frame of Noirvane's event rules: what runs before the dialog's own
// reactions (the curve editor follows its group's sliders), the timers, the
// tab reset and the control dependencies.
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"

#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#endif

namespace {

constexpr int32_t kCurveEditor = 100;

bool IsToneGroupControl(int32_t ctl) {
  static const int32_t kSingles[] = {19, 20, 22, 25, 26, 43, 44, 45, 46, 48, 58, 59, 79, 80, 88, 130, 262};
  for (int32_t c : kSingles)
    if (c == ctl) return true;
  return (ctl >= 245 && ctl <= 248) || (ctl >= 250 && ctl <= 254) || (ctl >= 256 && ctl <= 260);
}

// Shift-click on the current page of tab 310; the framework has reset that tab's own controls.
void TabReset() {
  switch (GetControlValue(kNvMainTab)) {
    case 1:
      for (int32_t ctl = 0; ctl < kNvSettingControls; ++ctl) {
        const ControlRecord& r = gParams->controls[ctl];
        if (r.created && (r.owner == kNvColorPages || r.owner == kNvChannelPages) && GetControlDefault(ctl) != -1)
          SetControlValue(ctl, GetControlDefault(ctl));
      }
      break;
    case 3:
      FireEvent(270, EventChange, 0);
      break;
    case 5:
      FireEvent(kNvMaskMethod, EventChange, 0);
      break;
    default:
      break;
  }
}

// The dialog has come up: the preview of the shell's image, the preset
// thumbnails, the owner-drawn parts of the shown pages, and the brush cursor
// when the brush is the remembered tool.
void DialogShown() {
#if !VM_PLUGIN_BUILD
  if (GetArrayPointer(kArrayFullSource)) {
    PumpMessages();
    RecomputePreview();
  }
#endif
  // The thumbnails render from the preview's image: a dialog without it yet,
  // or maximised, renders them once its first preview is up.
  if (gNvThumbnailsAtStart) {
    if (GetDialogShowState() != SW_SHOWMAXIMIZED && NoirvaneThumbnailImageReady())
      FireEvent(kNvThumbnailTimer, EventTimer, 0);
    else
      SetControlTimer(kNvThumbnailTimer, 200, 1);
  }
  if (GetControlValue(kNvMainTab) == 3) FireEvent(kCurveEditor, EventDraw, 0);
  if (GetControlState(67) & 1) FireEvent(67, EventDraw, 0);
  if (GetControlValue(kNvSideTab) == 1) NoirvaneShowNavigator();
  if (gCurrentTool == 3) FireEvent(343, EventChange, 0xFFFF);
}

// OK applies a painted stroke that is not yet folded into the brush mask;
// Cancel leaves the mask views off for the next start.
void Closing(int32_t control) {
  NoirvaneReleaseBrushCursor();
  SetControlTimer(0, 0, 0);
  SetControlTimer(2, 0, 0);
  if (control == kCtlCancel) {
    SetControlValue(16, 0);
    SetControlValue(17, 0);
    return;
  }
  SetControlTimer(3, 0, 0);
  if (GetArrayPointer(90) && GetArrayPointer(91)) {
    NoirvaneCommitStroke();
    FreeArray(91);
  }
}

// The dialog was sized: the two tab blocks follow, and in the standalone build
// the menu bar keeps the width its buttons need, clear of the preview-slot tabs 141.
void DialogSized() {
  if (GetDialogShowState() == SW_SHOWMINIMIZED) return;
  const bool lock = GetWindowsVersion() >= 11;
  if (lock) LockDialogUpdate(1);
  NoirvaneLayoutPanels(0, 0);
  if (lock) LockDialogUpdate(0);
  NoirvaneFitMenuBar();
}

}  // namespace

int32_t NoirvaneEventRules(int32_t control, int32_t eventCode, int32_t previousValue) {
  if (IsToneGroupControl(control)) FireEvent(kCurveEditor, EventDraw, 0);
  if (const int32_t browser = NoirvaneBrowserEvent(control, eventCode, previousValue); browser >= 0) return browser;
  if (eventCode == EventKeyDown) return NoirvaneShortcutKey(control);
  if (eventCode == EventShown) {
    DialogShown();
    return 0;
  }
  if (const int32_t mouse = NoirvaneMouseEvent(control, eventCode); mouse >= 0) return mouse;
  if (const int32_t side = NoirvaneSidePanelEvent(control, eventCode); side >= 0) return side;
  if (eventCode == EventZoom || eventCode == EventPan) {
    // The brush's circle follows the zoom.
    if (eventCode == EventZoom && control == kCtlPreview && gToolCursorId == 106)
      FireEvent(343, EventChange, kNvNoMenuMarker);
    if (GetControlValue(kNvSideTab) == 1) {
      FireEvent(337, EventDraw, 0);
      return 1;
    }
    return 0;
  }
  switch (eventCode) {
    case EventTimer:
      if (control == 0 || control == 2) SetControlTimer(control, 0, 0);
      if (control == 0) DoControlAction(ActionPreview);
      return control == 0 || control == 2 ? 0 : -1;
    case EventContextMenu:
      return NoirvaneMenuEvent(control, eventCode, previousValue);
    case EventTabReset:
      TabReset();
      return 0;
    case EventSize:
      DialogSized();
      return 0;
    case EventChange:
      if (control == kNvModeCombo) return NoirvaneModeChange();
      if (const int32_t reset = NoirvaneResetEvent(control); reset >= 0) return reset;
      if (control == kCtlCancel || control == kCtlOk) Closing(control);
      if (control == kCtlOk) NoirvaneSavePreviewSets();
      if (control == kCtlCancel || control == kCtlOk) NoirvaneWriteDialogSettings();
      if (const int32_t tool = NoirvaneToolEvent(control, previousValue); tool >= 0) return tool;
      if (const int32_t view = NoirvaneViewEvent(control, eventCode, previousValue); view >= 0) return view;
      if (const int32_t menu = NoirvaneMenuEvent(control, eventCode, previousValue); menu >= 0) return menu;
      return NoirvaneDependencyEvent(control, eventCode, previousValue);
    case EventValueChanged: case EventDoubleClick: case EventRefresh:
      if (const int32_t view = NoirvaneViewEvent(control, eventCode, previousValue); view >= 0) {
        if (eventCode != EventValueChanged) return view;
      }
      return NoirvaneDependencyEvent(control, eventCode, previousValue);
    default:
      return NoirvaneDependencyEvent(control, eventCode, previousValue);
  }
}
