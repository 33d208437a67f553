// The frame of Noirvane's event rules: what runs before the dialog's own
// reactions (the curve editor follows its group's sliders), the timers, the
// tab reset and the control dependencies.
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Framework.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"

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

}  // namespace

int32_t NoirvaneEventRules(int32_t control, int32_t eventCode, int32_t previousValue) {
  if (IsToneGroupControl(control)) FireEvent(kCurveEditor, EventDraw, 0);
  if (const int32_t browser = NoirvaneBrowserEvent(control, eventCode, previousValue); browser >= 0) return browser;
  switch (eventCode) {
    case EventTimer:
      if (control == 0 || control == 2) SetControlTimer(control, 0, 0);
      if (control == 0) DoControlAction(ActionPreview);
      return control == 0 || control == 2 ? 0 : -1;
    case EventTabReset:
      TabReset();
      return 0;
    case EventKeyDown:
      return NoirvaneShortcutKey(control);
    case EventChange:
      if (control == kCtlCancel || control == kCtlOk) NoirvaneReleaseBrushCursor();
      if (const int32_t tool = NoirvaneToolEvent(control, previousValue); tool >= 0) return tool;
      return NoirvaneDependencyEvent(control, eventCode, previousValue);
    default:
      return NoirvaneDependencyEvent(control, eventCode, previousValue);
  }
}
