// The mode combo: Easy, Quick Edit, Photography, Advanced and Advanced+ each
// show their own set of controls. Quick Edit lifts a few sliders off their
// sheets into one column; leaving it puts every one back where it was.
#include "products/noirvane/events/NoirvaneEvents.h"

#include "framework/Dialog.h"
#include "framework/Framework.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"

#include <algorithm>
#include <vector>

// Works a mode change as one ordered pass of leave and enter steps, driven by NoirvaneModeChange.
// The new mode comes from the combo and the old one from gPreviousMode, which is stored as the
// last step so that the whole pass sees the same pair. Quick Edit detaches controls from their
// sheets and notes each owner in gLifted, which LeaveQuickEdit reads to bind them again. Moves are
// relative to where a control stands now, so each entry into Quick Edit needs exactly one matching
// leave. Hiding and showing the main tab is shared between the steps, which makes their order
// matter.
int32_t gPreviousMode = 0;
// Counts calls, including those that return early because nothing changed.
int32_t gModeChanges = 0;

namespace {

constexpr int32_t kQuickMenuButton = 160, kSelectMenuButton = 161;
constexpr int32_t kToneControls[] = {20, 25, 26, 27, 22};
constexpr int32_t kConversionSliders[] = {50, 232, 233};
constexpr int32_t kConversionCombo = 270;
constexpr int32_t kSelectLayout = 358;
constexpr int32_t kFirstSwatch = 219, kLastSwatch = 226;
constexpr int32_t kSelectEyedropper = 360;
constexpr int32_t kCrossTool = 342, kBrushTool = 343;
constexpr int32_t kPrevGroup = 305, kNextGroup = 306;
constexpr int32_t kThumbnailTimer = 3;
// Quick Edit's moves, in dialog units.
constexpr int32_t kToneLift = 105, kConversionLift = 52, kConversionLiftFromPlus = 43, kColourDrop = 76;

int32_t X(int32_t ctl) { return GetControlPosition(ctl, 0); }
int32_t Y(int32_t ctl) { return GetControlPosition(ctl, 1); }
void MoveBy(int32_t ctl, int32_t dx, int32_t dy) { SetControlPosition(ctl, X(ctl) + dx, Y(ctl) + dy, -1, -1); }

// Touches bit 0 alone, so the other state bits survive: state 3 becomes 2 when hidden and 3 again
// when shown.
void Show(int32_t ctl, bool on) {
  const int32_t state = GetControlState(ctl);
  SetControlState(ctl, on ? (state | 1) : (state & ~1));
}

// Hidden and shown again: the tab repaints its new texts and sheet.
void Reshow(int32_t ctl) {
  Show(ctl, false);
  Show(ctl, true);
}

void SetWithChange(int32_t ctl, int32_t value) {
  SetControlValue(ctl, value);
  FireEvent(ctl, EventChange, 0);
}

void SetTabTexts(int32_t shortText) {
  const char* text = NoirvaneShortText(shortText);
  // An empty text leaves the tab's present texts in place.
  if (!text[0]) return;
  // The chosen sheet is read before the texts are replaced and set again afterwards, so a change
  // of texts does not change the sheet.
  const int32_t sheet = GetControlValue(kNvMainTab);
  SetControlText(kNvMainTab, text);
  SetControlValue(kNvMainTab, sheet);
}

bool PanelWidened() { return GetControlValue(kNvSidePanelArrow) == 1 && GetControlValue(kNvMainTab) == 0; }

// The controls Quick Edit keeps on the select sheets' list: those owned by sheet list 353.
// Where Quick Edit took its controls from.
struct Binding {
  // The owner and sheet a control had before it was detached.
  int32_t ctl, owner, sheet;
};
std::vector<Binding> gLifted;
// Has to run before SetControlTab detaches the control, or the owner noted would be -1.
void Remember(int32_t ctl) { gLifted.push_back({ctl, GetControlTab(ctl, 0), GetControlTab(ctl, 1)}); }

// These controls stay bound to the select pages, so they are not noted in gLifted and only need
// moving by the same distance as their list.
template <typename F>
void ForSelectSheetControls(F f) {
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
    if (gParams->controls[ctl].created && GetControlTab(ctl, 0) == kNvSelectPages) f(ctl);
}

void Tools(int32_t m) {
  if (m == NvEasyMode || m == NvPhotographyMode) {
    // Tools 1 to 3 fall back to the hand; tool 4, the split line, stays usable in these modes.
    if (gCurrentTool != 0 && gCurrentTool != 4) {
      gCurrentTool = 0;
      FireEvent(kNvHandTool, EventChange, 0);
    }
    NoirvaneSetViewToolBitmaps(kNvEyedropperTool, 2, 1);
    SetControlImage(kCrossTool, "cross2_grey.bmp", 66);
    SetControlImage(kBrushTool, "brush2_grey.bmp", 66);
  } else if (m == NvQuickEditMode) {
    // Quick Edit's eyedropper works on the colour adjustment its Select page shows.
    const int32_t target = GetControlValue(kNvEyedropperTool);
    // Targets 4 to 6 belong to select pages 0 to 2, so page 2 gives target 6. A target already in
    // that range is kept.
    if (gCurrentTool == 1 && (target < 4 || target > 6))
      SetControlValue(kNvEyedropperTool, GetControlValue(kNvSelectPages) + 4);
    if (gCurrentTool == 2 || gCurrentTool == 3) {
      gCurrentTool = 0;
      FireEvent(kNvHandTool, EventChange, 0);
    }
    if (gCurrentTool != 1) NoirvaneSetViewToolBitmaps(kNvEyedropperTool, 0, 1);
    SetControlImage(kCrossTool, "cross2_grey.bmp", 66);
    SetControlImage(kBrushTool, "brush2_grey.bmp", 66);
  } else {
    // The advanced modes offer all the tools, so the current one is announced again through its
    // own control.
    FireEvent(kNvHandTool + gCurrentTool, EventChange, 0);
  }
}

void EnterEasy() {
  const int32_t p = NoirvanePresetFromListIndex();
  // SetControlValue hands back the former value, so the change event below is fired only if the
  // tab was on another sheet.
  const int32_t page = SetControlValue(kNvMainTab, 0);
  SetTabTexts(0);
  if (page != 0) FireEvent(kNvMainTab, EventChange, 0);
  const int32_t c = NoirvaneCategoryFromList();
  // From category 3 on, the panel opens by the category's start index plus one; below that it
  // follows the chosen preset, with -1 for none raised to 0.
  NoirvaneShowPresetGroupPanel(c >= 3 ? gCategoryStart[c] + 1 : std::max(p, 0));
  Reshow(kNvMainTab);
}

void EnterQuickEdit(int32_t previous) {
  // The tab goes out of sight first; each lifted control is then detached from it and shown by
  // itself.
  Show(kNvMainTab, false);
  gLifted.clear();
  auto lift = [](int32_t ctl, int32_t dx, int32_t dy) {
    Remember(ctl);
    SetControlTab(ctl, -1, 0);
    Show(ctl, true);
    MoveBy(ctl, dx, dy);
  };
  lift(kQuickMenuButton, -3, -14);
  for (int32_t ctl : kToneControls) lift(ctl, 0, -kToneLift);
  SetWithChange(kConversionCombo, 0);
  // Advanced+ had the conversion lifted 9 units under the effect chooser when it
  // showed that group; from any other page the sliders are at their own place.
  const int32_t home = GetControlHomePosition(kConversionSliders[0], 1);
  // Both starting points end at the same height. With a home of 200, the usual lift gives 200 - 52
  // = 148, and from the raised place 191 - 43 = 148. LeaveQuickEdit relies on this when it adds 52
  // in either case.
  const bool raised = previous == NvAdvancedPlusMode && home > 0 && Y(kConversionSliders[0]) == home - 9;
  for (int32_t ctl : kConversionSliders) lift(ctl, 0, raised ? -kConversionLiftFromPlus : -kConversionLift);
  if (GetControlValue(kSelectLayout) != 0) SetWithChange(kSelectLayout, 0);
  for (int32_t ctl = kFirstSwatch; ctl <= kLastSwatch; ++ctl) {
    Remember(ctl);
    SetControlTab(ctl, -1, 0);
    MoveBy(ctl, 0, kColourDrop);
    // On select page 2 the last swatch is detached and moved like the others, but its visibility
    // is left as it was.
    if (ctl != kLastSwatch || GetControlValue(kNvSelectPages) != 2) Show(ctl, true);
  }
  lift(kSelectMenuButton, -3, kColourDrop);
  lift(kNvSelectPages, 0, kColourDrop);
  lift(kSelectEyedropper, 0, kColourDrop);
  if (previous == NvAdvancedPlusMode) NoirvaneRestoreHomeLayout();
  ForSelectSheetControls([](int32_t ctl) { MoveBy(ctl, 0, kColourDrop); });
}

void LeaveQuickEdit() {
  // Each control goes back to the sheet it came from (the menu button 160
  // serves all three Main pages); the named sheet only when none was noted.
  auto bind = [](int32_t ctl, int32_t owner, int32_t sheet, int32_t dx, int32_t dy) {
    // The owner and sheet passed in are only the fallback; an entry in gLifted replaces them.
    for (const Binding& b : gLifted)
      if (b.ctl == ctl) owner = b.owner, sheet = b.sheet;
    SetControlTab(ctl, owner, sheet);
    MoveBy(ctl, dx, dy);
  };
  bind(kQuickMenuButton, kNvMainPages, 0, 3, 14);
  for (int32_t ctl : kToneControls) bind(ctl, kNvMainPages, 0, 0, kToneLift);
  for (int32_t ctl : kConversionSliders) bind(ctl, kNvFx1Pages, 0, 0, kConversionLift);
  if (GetControlValue(kSelectLayout) == 1) SetWithChange(kSelectLayout, 0);
  for (int32_t ctl = kFirstSwatch; ctl <= kLastSwatch; ++ctl) bind(ctl, kNvMainTab, 2, 0, -kColourDrop);
  bind(kSelectMenuButton, kNvMainTab, 2, 3, -kColourDrop);
  bind(kNvSelectPages, kNvMainTab, 2, 0, -kColourDrop);
  bind(kSelectEyedropper, kNvMainTab, 2, 0, -kColourDrop);
  ForSelectSheetControls([](int32_t ctl) { MoveBy(ctl, 0, -kColourDrop); });
}

void EnterAdvanced(int32_t previous) {
  SetTabTexts(1);
  // Stays -1 unless the old mode was Advanced+, and then no group is brought up below.
  const int32_t group = previous == NvAdvancedPlusMode ? NoirvaneCurrentEffectGroup(NvAdvancedPlusMode, -1) : -1;
  if (previous == NvAdvancedPlusMode && GetControlValue(kNvMainTab) > 0) {
    if (group >= 0) NoirvaneShowEffectGroup(group, 1);
    Reshow(kNvMainTab);
    return;
  }
  const int32_t page = GetControlValue(kNvMainTab);
  Show(kNvMainTab, false);
  SetControlValue(kNvMainTab, page);
  Show(kNvMainTab, true);
}

void EnterAdvancedPlus(int32_t previous) {
  Show(kNvFx1Pages, false);
  // Asked before the group list is refilled, so that the group seen in Advanced can be selected
  // again in the new list.
  const int32_t shownGroup = previous == NvAdvancedMode ? NoirvaneCurrentEffectGroup(NvAdvancedMode, -1) : -1;
  NoirvaneFillGroupList(kNvGroupList);
  // List positions and group numbers differ by the separators. The last argument picks the
  // direction: 1 turns a group into a position, 0 a position back into a group.
  if (shownGroup >= 0) SetControlValue(kNvGroupList, NoirvaneSkipListSeparators(shownGroup, 1));
  for (int32_t ctl : {kNvGroupList, kPrevGroup, kNextGroup}) Show(ctl, true);
  NoirvaneShowEffectGroup(NoirvaneSkipListSeparators(GetControlValue(kNvGroupList), 0), 0);
  SetTabTexts(4);
  // Any sheet past the first becomes sheet 1; sheet 0 is kept.
  if (GetControlValue(kNvMainTab) >= 1) SetWithChange(kNvMainTab, 1);
  Reshow(kNvMainTab);
}

}  // namespace

int32_t NoirvaneModeChange() {
  ++gModeChanges;
  const int32_t m = GetControlValue(kNvModeCombo);
  const int32_t previous = gPreviousMode;
  // During start-up an unchanged mode still runs through, so the first call sets up the controls.
  if (m == previous && gStartupDone) return 1;
  // A value outside the known modes leaves gPreviousMode as it was.
  if (m < NvEasyMode || m > NvAdvancedPlusMode) return 1;

  if ((m == NvQuickEditMode || m == NvPhotographyMode) && PanelWidened())
    NoirvaneToggleSidePanel(0, 65535);
  else if ((m == NvAdvancedMode || m == NvAdvancedPlusMode) && previous != NvEasyMode && PanelWidened())
    NoirvaneToggleSidePanel(1, 65535);

  Tools(m);

  if (m == NvEasyMode) {
    EnterEasy();
  } else if (previous == NvEasyMode) {
    NoirvaneShowPresetGroupPanel(-1);
    // The tab stays hidden for Quick Edit and Photography; EnterAdvanced and EnterAdvancedPlus
    // show it again.
    Show(kNvMainTab, false);
  }
  if (m == NvQuickEditMode) EnterQuickEdit(previous);
  if (previous == NvQuickEditMode && m != NvQuickEditMode) LeaveQuickEdit();

  for (int32_t ctl = kNvFirstEasyCombo; ctl <= kNvLastEasyLink; ++ctl)
    if (ctl < 183 || ctl > 188) Show(ctl, m == NvPhotographyMode);

  if (previous == NvAdvancedPlusMode && m != NvAdvancedPlusMode) {
    NoirvaneRestoreHomeLayout();
    for (int32_t ctl : {kNvGroupList, kPrevGroup, kNextGroup}) Show(ctl, false);
    Show(kNvFx1Pages, true);
    // Easy has already shown the tab by now, and EnterAdvanced shows it next, so those two modes
    // are left out.
    if (m != NvEasyMode && m != NvAdvancedMode) Show(kNvMainTab, false);
  }
  if (m == NvAdvancedMode) EnterAdvanced(previous);
  if (m == NvAdvancedPlusMode) EnterAdvancedPlus(previous);
  if (previous == NvAdvancedMode && (m == NvQuickEditMode || m == NvPhotographyMode)) Show(kNvMainTab, false);

  // The preset list comes back into view: its thumbnails, when none exist yet.
  if ((previous == NvQuickEditMode || previous == NvPhotographyMode) && gDialog.shownOnce && gDialogWindow &&
      !GetImageList(gSampleThumbnails) && GetListViewMode(kNvPresetList) == 0)
    FireEvent(kThumbnailTimer, EventTimer, 0);

  gPreviousMode = m;
  return 1;
}
