// The Reset button 84, its menu arrow 324 and the "On Start Up" combo 322:
// all three go through the start-up settings.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"

namespace {

// Turns a choice of reset into a call of NoirvaneApplyStartupSettings: control 324 keeps the kind
// that its menu writes as 0 to 3, and button 84 applies that kind again.
constexpr int32_t kResetButton = 84, kResetMenu = 324, kOnStartUp = 322;
constexpr int32_t kDefineOwnDefaults = 6;

int32_t ResetMenu() {
  const int32_t kind = GetControlValue(kResetMenu);
  HMENU menu = CreatePopupMenu();
  if (!menu) return 1;
  // Menu ids run one ahead of the kind, which starts at 0: kind 2 puts the check mark on id 3,
  // labelled with short text 141.
  for (int32_t id = 1; id <= 4; ++id)
    AddMenuItemEx(menu, id, NoirvaneShortText(138 + id), id == kind + 1 ? MFS_CHECKED | MFS_DEFAULT : 0, 1, nullptr);
  AddMenuItem(menu, 5, "---", 0, nullptr);
  AddMenuItem(menu, kDefineOwnDefaults, NoirvaneShortText(143), 0, nullptr);
  const int32_t x = GetControlPosition(kResetMenu, 0) + GetControlPosition(kResetMenu, 2) + 2;
  const int32_t y = GetControlPosition(kResetMenu, 1) + GetControlPosition(kResetMenu, 3) + 2;
  const int32_t chosen = ShowPopupMenu(menu, 0, x, y, TPM_RIGHTALIGN | TPM_TOPALIGN);
  DestroyPopupMenu(menu);
  if (chosen >= 1 && chosen <= 4) {
    SetDialogTitle(NvProduct().title);
    NoirvaneApplyStartupSettings(chosen - 1, 0, 0);
    SetControlValue(kResetMenu, chosen - 1);
    DoControlAction(ActionPreview);
  } else if (chosen == kDefineOwnDefaults) {
    // This is the call for kind 2 with its second argument set to 1; unlike the branch above, this
    // one writes neither the title nor the value of 324.
    NoirvaneApplyStartupSettings(2, 1, 0);
    DoControlAction(ActionPreview);
  }
  return 1;
}

}  // namespace

int32_t NoirvaneResetEvent(int32_t control) {
  switch (control) {
    case kResetButton:
      SetDialogTitle(NvProduct().title);
      NoirvaneApplyStartupSettings(GetControlValue(kResetMenu), 0, 0);
      return 0;  // the button's action renders
    case kResetMenu:
      return ResetMenu();
    case kOnStartUp:
      // Row 2 with no own preset stored makes the same call as the menu's item 6; with one stored,
      // nothing is applied here.
      if (GetControlValue(kOnStartUp) == 2 && !gOwnDefaultsPreset[0]) NoirvaneApplyStartupSettings(2, 1, 0);
      return 0;
    default:
      return -1;
  }
}
