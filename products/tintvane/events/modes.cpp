// The mode combo 0: Easy (presets only), Quick Edit (the main and Select
// sliders on one page), Photography (the category combos) and Advanced (every
// sheet). Quick Edit detaches its controls from their sheets; leaving it binds
// them back where they belong.
#include "products/tintvane/events/TintvaneEvents.h"

#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/tintvane/dialog/Tintvane.h"

#include <algorithm>

using namespace tv;

// Applies a mode by comparing the combo with gTvPreviousMode, the mode last applied, which tells
// what must be undone. The list panel and the tools are adjusted first, then the mode's layout is
// entered or the old one left, and the new mode is stored last. Entering and leaving Quick Edit
// share one table of offsets and must stay exact opposites, or the controls would drift further at
// each round.
int32_t gTvPreviousMode = 0;

namespace {

constexpr int32_t kMainMenuButton = 160, kSelectMenuButton = 161, kSelectEyedropper = 360;
constexpr int32_t kFirstSwatch = 219, kGraySwatch = 226;
constexpr int32_t kSelectDrop = 76;

// A Quick Edit move: the control, its offset in dialog units, and the sheet it returns to.
struct QuickMove {
  int32_t ctl, dx, dy, owner, sheet;
};
// A negative dy moves up: slider 20 rises by 146 on entry and on leaving comes down by 146, back
// to sheet 0 of kMainPages.
constexpr QuickMove kQuickMoves[] = {
    {kMainMenuButton, -3, -14, kMainPages, 0}, {20, 0, -146, kMainPages, 0}, {25, 0, -146, kMainPages, 0},
    {26, 0, -146, kMainPages, 0},              {27, 0, -146, kMainPages, 0}, {132, 0, -2, kFx1Pages, 0},
    {34, 0, -2, kFx1Pages, 0},                 {82, 0, -86, kMainPages, 3},  {83, 0, -91, kMainPages, 3},
    {kSelectMenuButton, -3, kSelectDrop, kMainTab, 2}, {kSelectPages, 0, kSelectDrop, kMainTab, 2},
    {kSelectEyedropper, 0, kSelectDrop, kMainTab, 2},
};

int32_t X(int32_t ctl) { return GetControlPosition(ctl, 0); }
int32_t Y(int32_t ctl) { return GetControlPosition(ctl, 1); }
void MoveBy(int32_t ctl, int32_t dx, int32_t dy) { SetControlPosition(ctl, X(ctl) + dx, Y(ctl) + dy, -1, -1); }
void Show(int32_t ctl, bool on) {
  const int32_t state = GetControlState(ctl);
  SetControlState(ctl, on ? (state | 1) : (state & ~1));
}
void Reshow(int32_t ctl) {
  Show(ctl, false);
  Show(ctl, true);
}
void SetWithChange(int32_t ctl, int32_t value) {
  const int32_t old = SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, old);
}
void SetTabTexts(int32_t shortText) {
  const char* text = NoirvaneShortText(shortText);
  if (!text[0]) return;
  // The open sheet is remembered and set again, so that the new tab texts do not change it.
  const int32_t sheet = GetControlValue(kMainTab);
  SetControlText(kMainTab, text);
  SetControlValue(kMainTab, sheet);
}

template <typename F>
void ForControlsOf(int32_t owner, F f) {
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
    if (gParams->controls[ctl].created && GetControlTab(ctl, 0) == owner) f(ctl);
}

void Tools(int32_t mode) {
  if (mode == TvEasyMode || mode == TvPhotographyMode) {
    // Tools 1 to 3 fall back to the hand; only the hand (0) and tool 4 are kept in these modes.
    if (gCurrentTool != 0 && gCurrentTool != 4) {
      gCurrentTool = 0;
      FireEvent(kHandTool, EventChange, 0);
    }
    NoirvaneSetViewToolBitmaps(kEyedropper, 2, 1);
    SetControlImage(kCrossTool, "cross2_grey.bmp", 66);
    SetControlImage(kBrushTool, "brush2_grey.bmp", 66);
  } else if (mode == TvQuickEditMode) {
    // Quick Edit's eyedropper works on the Select column its page shows.
    const int32_t option = GetControlValue(kEyedropper);
    // Options 9 to 12 match pages 0 to 3, so page 2 gives 11. An option already in that range is
    // kept, even if it belongs to another page.
    if (option < 9 || option > 12) SetControlValue(kEyedropper, 9 + std::clamp(GetControlValue(kSelectPages), 0, 3));
    if (gCurrentTool == 2 || gCurrentTool == 3) {
      gCurrentTool = 0;
      FireEvent(kHandTool, EventChange, 0);
    }
    NoirvaneSetViewToolBitmaps(kEyedropper, gCurrentTool == 1 ? 1 : 0, 1);
    SetControlImage(kCrossTool, "cross2_grey.bmp", 66);
    SetControlImage(kBrushTool, "brush2_grey.bmp", 66);
  } else {
    // In Advanced the chosen tool gets a change event, so that its button is set up again after
    // the grey pictures of the other modes.
    FireEvent(kHandTool + std::clamp(gCurrentTool, 0, 4), EventChange, kNvNoMenuMarker);
  }
}

void EnterEasy() {
  const int32_t preset = NoirvanePresetFromListIndex();
  const int32_t old = SetControlValue(kMainTab, 0);
  SetTabTexts(0);
  if (old != 0) FireEvent(kMainTab, EventChange, old);
  const int32_t category = NoirvaneCategoryFromList();
  // From category 3 on, the panel gets the category's start plus one, so a start of 40 gives 41.
  // Below that it gets the selected preset, or 0 when none is selected.
  NoirvaneShowPresetGroupPanel(category >= 3 ? gCategoryStart[category] + 1 : std::max(preset, 0));
  Reshow(kMainTab);
}

void EnterQuickEdit() {
  Show(kMainTab, false);
  // The linked saturation sliders first: the link lays them out, the lift moves them after.
  SetWithChange(57, 1);
  // Layout 1 is dropped before anything moves, so that the fixed offsets start from one known
  // arrangement.
  if (GetControlValue(kSelectLayout) == 1) SetWithChange(kSelectLayout, 0);
  const bool hueColumn = GetControlValue(kSelectPages) == 2;
  for (const QuickMove& m : kQuickMoves) {
    // Detached before it is shown, since a control still bound to its sheet would depend on the
    // main tab, which is hidden in this mode.
    SetControlTab(m.ctl, -1, 0);
    Show(m.ctl, true);
    MoveBy(m.ctl, m.dx, m.dy);
  }
  for (int32_t ctl = kFirstSwatch; ctl <= kGraySwatch; ++ctl) {
    SetControlTab(ctl, -1, 0);
    MoveBy(ctl, 0, kSelectDrop);
    // Only the gray swatch can stay hidden, and it does so on page 2 of kSelectPages.
    Show(ctl, ctl != kGraySwatch || !hueColumn);
  }
  // These stay bound to kSelectPages, which the table has just moved by the same 76, so they only
  // follow it.
  ForControlsOf(kSelectPages, [](int32_t ctl) { MoveBy(ctl, 0, kSelectDrop); });
}

void LeaveQuickEdit() {
  for (const QuickMove& m : kQuickMoves) {
    MoveBy(m.ctl, -m.dx, -m.dy);
    SetControlTab(m.ctl, m.owner, m.sheet);
  }
  for (int32_t ctl = kFirstSwatch; ctl <= kGraySwatch; ++ctl) {
    MoveBy(ctl, 0, -kSelectDrop);
    SetControlTab(ctl, kMainTab, 2);
  }
  ForControlsOf(kSelectPages, [](int32_t ctl) { MoveBy(ctl, 0, -kSelectDrop); });
  if (GetControlValue(kSelectLayout) == 1) SetWithChange(kSelectLayout, 0);
}

}  // namespace

int32_t TintvaneModeChange() {
  const int32_t mode = GetControlValue(kTvModeCombo), previous = gTvPreviousMode;
  if (mode < TvEasyMode || mode > TvAdvancedMode) return 1;
  // The same mode is skipped only once the dialog is shown; before that it is still applied, which
  // sets up the controls. Every path returns 1, so the combo's own action never follows.
  if (mode == previous && gContext.dialogShown) return 1;

  // Matters only with the list widened on sheet 0: Quick Edit and Photography toggle the panel
  // with 0, Advanced with 1. Easy does nothing here, and Advanced coming from Easy leaves the
  // panel alone too.
  if (GetControlValue(kListArrow) == 1 && GetControlValue(kMainTab) == 0) {
    if (mode == TvQuickEditMode || mode == TvPhotographyMode) NoirvaneToggleSidePanel(0, 65535);
    else if (mode == TvAdvancedMode && previous != TvEasyMode) NoirvaneToggleSidePanel(1, 65535);
  }
  Tools(mode);
  if (mode == TvEasyMode) {
    EnterEasy();
  } else if (previous == TvEasyMode) {
    NoirvaneShowPresetGroupPanel(-1);
    Show(kMainTab, false);
  }
  if (mode == TvQuickEditMode && previous != TvQuickEditMode) EnterQuickEdit();
  if (previous == TvQuickEditMode && mode != TvQuickEditMode) LeaveQuickEdit();
  if (mode == TvQuickEditMode || mode == TvPhotographyMode) Show(kMainTab, false);
  // Created hidden and disabled: shown, they must also take the user's clicks.
  for (int32_t ctl = 170; ctl <= 200; ++ctl)
    if (ctl < 183 || ctl > 188) {
      if (mode == TvPhotographyMode) SetControlState(ctl, GetControlState(ctl) | kStateVisible | kStateEnabled);
      else Show(ctl, false);
    }
  if (mode == TvAdvancedMode) {
    SetTabTexts(1);
    Reshow(kMainTab);
  }
  if (previous == TvAdvancedMode && mode == TvEasyMode) {
    gTvPreviousMode = mode;
    return 1;
  }
  // ThumbnailTimer renders nothing in Quick Edit and Photography, so missing thumbnails are caught
  // up here. It reads the combo, which already holds the new mode, so a change between those two
  // still renders nothing.
  if ((previous == TvQuickEditMode || previous == TvPhotographyMode) && gContext.dialogShown &&
      !GetImageList(gSampleThumbnails) && GetListViewMode(kPresetList) == 0)
    FireEvent(3, EventTimer, 0);
  gTvPreviousMode = mode;
  return 1;
}
