// TintvaneHandleEvent: the order in which events are examined, the timers,
// the window events, the help box, the product commands, the side and main
// tabs, language, skin and preferences. Nonzero: consumed; zero: the
// control's action follows (for most controls, render the preview).
#include "products/tintvane/events/TintvaneEvents.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/Threads.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Curves.h"
#include "framework/widgets/Histograms.h"
#include "framework/widgets/Navigator.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/events/NoirvaneEvents.h"
#include "products/noirvane/presets/NoirvanePresets.h"
#include "products/noirvane/render/NoirvaneRender.h"
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/presets/TintvanePresets.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellCore.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace tv;

// Routes dialog events through TintvaneHandleEvent, whose branches run from top to bottom until
// one returns; a branch without a return lets the same event travel on to the later ones. The work
// is done by small helpers, and those that may decline an event answer -1, so that the next one is
// asked. Helpers often send draw, timer or change events with FireEvent, and these have their own
// branches here. They share the curve and tool globals and the controls' values, which are read
// anew each time. Product integer 20 lets the histograms wait until their page is opened.
int32_t gTvSkinAppliedOnce = 0;

namespace {

constexpr int32_t kHistogramBox = 332, kHistogramZoom = 334, kNoGaps = 330, kAntiAliased = 372;
constexpr int32_t kThumbnailControl = 3;
// Persistent integer 20 holds this once the histograms are current for the render.
constexpr int32_t kHistogramCurrent = 12121;

// The sliders the curve editor draws (intensity, brightness or colour,
// shadows, highlights, link, exposure or amplify) for curves 0 to 6.
constexpr int32_t kCurveSliders[7][6] = {
    {19, 20, 25, 26, 27, 22},       {44, 45, 46, 48, 49, 79},       {43, 59, 80, 88, 118, 130},
    {245, 246, 247, 248, 249, 250}, {251, 252, 253, 254, 255, 256}, {257, 258, 259, 260, 261, 262},
    {81, 82, 83, 133, 57, 58}};

// True for the sliders of kCurveSliders except the link column (27, 49, 118, 249, 255, 261 and
// 57). The gaps between the ranges are such links: 248 passes, 249 does not, 250 does. List and
// table must be kept in step, or a changed slider leaves an outdated curve on screen.
bool DrawnByCurveEditor(int32_t ctl) {
  static const int32_t kSingles[] = {19, 20, 22, 25, 26, 43, 44, 45, 46, 48, 58, 59, 79, 80, 81, 82, 83, 88, 130, 133, 262};
  for (int32_t c : kSingles)
    if (c == ctl) return true;
  return (ctl >= 245 && ctl <= 248) || (ctl >= 250 && ctl <= 254) || (ctl >= 256 && ctl <= 260);
}

bool Shown(int32_t ctl) { return (GetControlState(ctl) & 1) != 0; }
bool SkinDrawn() { return IsSkinActive() && gParams->skinPaletteIndex > 0; }
int32_t Y(int32_t ctl) { return GetControlPosition(ctl, 1); }
int32_t H(int32_t ctl) { return GetControlPosition(ctl, 3); }
void Render() { DoControlAction(ActionPreview); }

int32_t DrawCurveEditorNow() {
  // A draw event that comes before the start is done, or before the curve array exists, ends here
  // with nothing drawn.
  if (!gTvStartDone || !GetArrayPointer(kNvCurveArray)) return 0;
  static const int32_t kWork[4] = {72, 74, 75, 76};
  static int32_t sliders[6] = {};
  const int32_t c = gCurrentCurve;
  // The slider values are static: for a gCurrentCurve outside 0 to 6 none are read and the six
  // from the last draw are used again. The curve number passed on is clamped instead, so 9 draws
  // curve 6 and -1 draws curve 0.
  if (c >= 0 && c <= 6)
    for (int32_t i = 0; i < 6; ++i) sliders[i] = GetControlValue(kCurveSliders[c][i]);
  DrawCurveEditor(kCurveEditor, kNvCurveArray, std::clamp(c, 0, 6), gCurvePointCount, &gSelectedCurvePoint,
                  kNvCurveMax, kWork, sliders, GetControlValue(kAntiAliased), 0);
  return 0;
}

void RedrawHueBarIfShown() {
  if (Shown(kHueBar)) FireEvent(kHueBar, EventDraw, 0);
}

// The list view kind's thumbnails exist once they were rendered (slot 0 thumbnails, 1 icons).
bool ThumbnailsMissing() { return !GetImageList(gSampleThumbnails); }

// Stops its own timer first, so each run is a single shot unless it is armed again below. Quick
// Edit and Photography return 1 with nothing rendered; TintvaneModeChange sends this timer event
// again when such a mode is left. In the other modes the thumbnails are rendered only if
// gNvThumbnailsAtStart is set, the dialog is shown, none exist yet and the list is in view mode 0.
int32_t ThumbnailTimer(FilterContext* c) {
  SetControlTimer(kThumbnailControl, 0, 0);
  const int32_t mode = GetControlValue(kTvModeCombo);
  if (mode == TvQuickEditMode || mode == TvPhotographyMode) return 1;
  if (gNvThumbnailsAtStart && c->dialogShown && ThumbnailsMissing() && GetListViewMode(kPresetList) == 0) {
#if !VM_PLUGIN_BUILD
    // An open image whose preview is not up yet: asked again a little later, for a few seconds.
    static int32_t waits = 0;
    // At most 25 waits of 200 each, 5000 in all; after that the thumbnails are rendered even if
    // the image is still not ready. The count is static because each wait ends this call, and it
    // goes back to 0 once rendering goes ahead.
    if (!NoirvaneThumbnailImageReady() && GetArrayPointer(kArrayFullSource) && waits < 25) {
      ++waits;
      SetControlTimer(kThumbnailControl, 200, 1);
      return 0;
    }
    waits = 0;
#endif
    HCURSOR previous = SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(32650)));
    TintvaneRenderThumbnails(kPresetList, gThumbnailSize, gThumbnailSize, gThumbnailView, GetControlValue(kCategory), 0);
    SetCursor(previous);
    if (!(AreThemesActive()))
      if (HWND w = gParams->controls[kPresetList].window) SendMessageA(w, LVM_SCROLL, 30, 0);
  }
  return 0;
}

// The first start: the default skin, then the welcome and the offer of Easy mode.
int32_t FirstStartQuestion() {
  SetControlTimer(5, 0, 0);
  FireEvent(kSkin, EventChange, GetControlValue(kSkin));
  if (ShowQuestionBox("%s\n\n%s", NoirvaneLongText(405), NoirvaneLongText(413)) == IDYES) {
    const int32_t old = SetControlValue(kTvModeCombo, TvEasyMode);
    FireEvent(kTvModeCombo, EventChange, old);
  }
  return 0;
}

// For EventTimer the control argument carries the timer number. Each timer handled here is stopped
// before its work begins.
int32_t TimerEvent(FilterContext* c, int32_t timer) {
  switch (timer) {
    case 0:
      // Stopped before the render, so that the timer does not go on asking for more. The answer 1
      // keeps a second render from following as the control's action.
      SetControlTimer(0, 0, 0);
      Render();
      return 1;
    case 2:
      SetControlTimer(2, 0, 0);
      return 0;
    case kThumbnailControl:
      return ThumbnailTimer(c);
    case 5:
      return FirstStartQuestion();
    default:
      return 0;
  }
}

void DialogShown() {
#if !VM_PLUGIN_BUILD
  // An image that is already loaded gets its preview first, before the thumbnail event below asks
  // whether that image is ready.
  if (GetArrayPointer(kArrayFullSource)) {
    PumpMessages();
    RecomputePreview();
  }
#endif
  if (GetDialogShowState() != SW_SHOWMAXIMIZED) FireEvent(kThumbnailControl, EventTimer, 0);
  if (GetControlValue(kMainTab) == 1) FireEvent(kCurveEditor, EventDraw, 0);
  RedrawHueBarIfShown();
  if (GetControlValue(kSideTab) == 1) NoirvaneShowNavigator();
  if (gCurrentTool == 3) FireEvent(kBrushTool, EventChange, 0xFFFF);
}

// The menu bar keeps clear of the preview-slot tabs, and at least 130 units wide where there is room.
void DialogSized() {
  if (GetDialogShowState() == SW_SHOWMINIMIZED) return;
  const bool lock = GetWindowsVersion() >= 11;
  if (lock) LockDialogUpdate(1);
  NoirvaneLayoutPanels(0, 0);
  if (lock) LockDialogUpdate(0);
  // Room between the menu bar's left edge and the slot tabs, less a gap of 5, read after the
  // layout call so that the new positions count. Tabs at 300 and a bar at 190 give 105, and the
  // bar shrinks to 105. With room for 200, a bar 100 wide grows to 130 and one of 160 keeps its
  // width.
  const int32_t room = GetControlPosition(kSlots, 0) - GetControlPosition(kMenuBar, 0) - 5;
  const int32_t width = GetControlPosition(kMenuBar, 2);
  if (room < 130) SetControlPosition(kMenuBar, -1, -1, room, -1);
  else if (width < 130) SetControlPosition(kMenuBar, -1, -1, 130, -1);
}

int32_t gShowState = 0;

// Works in two stages. The list arrow's change and the place of the histogram box, one pixel right
// of the side tab's left edge, are settled even before the dialog is shown. Redraw, zoom and
// render wait for dialogShown.
void LayoutDone(FilterContext* c) {
  if (GetDialogShowState() != SW_SHOWMINIMIZED && GetControlValue(kMainTab) == 0 && GetControlValue(kListArrow) != 0)
    FireEvent(kListArrow, EventChange, kNvNoRerenderMarker);
  SetControlPositionPixels(kHistogramBox, GetControlPixelRect(kSideTab, 0) + 1, -1, -1, -1);
  if (!c->dialogShown) return;
  RedrawDialog();
  if (GetControlValue(kZoomList) == 26) {
    ZoomPreview(-888, 1);
    FireEvent(kCtlPreview, EventZoom, 0);
  }
  if (GetControlValue(kSideTab) == 1) NoirvaneShowNavigator();
  Render();
  if (GetControlValue(kSideTab) == 1) NoirvaneShowNavigator();
  RedrawHueBarIfShown();
  gShowState = GetDialogShowState();
}

// Side effects of the pointer entering a control, run even when the help check is off. Controls
// 189 to 200 turn red here, and their leave event goes to TintvaneLinkLeft.
void ShowHelp(int32_t control) {
  if (control >= 189 && control <= 200 && Shown(control)) SetControlTextColor(control, RGB(255, 0, 0));
  // The preset list takes the focus under the pointer, which also decides how TintvaneKeyDown
  // treats letters. A dropped combo must keep the focus, because a Windows combo box closes its
  // list when it loses it.
  if (control == kPresetList && !IsComboDropped(kCategory) && !IsComboDropped(kSkin) && !IsComboDropped(kTvModeCombo))
    SetControlFocus(kPresetList);
}

// Returns 0 when help is off and 1 otherwise, even when nothing is written: over the main tab in
// Easy mode the old text stays. In the standalone build the shell's own text, if it has one, wins
// over NoirvaneHoverHelp. gNvHelpSource records whose text is shown, with a marker of its own for
// the preview.
int32_t HelpBox(int32_t control) {
  ShowHelp(control);
  if (!GetControlValue(kHelpCheck)) return 0;
  const COLORREF colour = SkinDrawn() ? COLORREF(GetSkinTextColor()) : RGB(0, 0, 0);
  if (control == kMainTab && GetControlValue(kTvModeCombo) == TvEasyMode) return 1;
#if !VM_PLUGIN_BUILD
  if (ShowShellHelpText(control, kHelpBox)) {
    gNvHelpSource = control;
    SetControlTextColor(kHelpBox, colour);
    RedrawControl(kHelpCheck, 0);
    return 1;
  }
#endif
  char help[512];
  if (control == kCtlPreview) std::snprintf(help, sizeof help, "%s", NoirvaneLongText(401));
  else NoirvaneHoverHelp(control, help, sizeof help);
  SetControlTextColor(kHelpBox, colour);
  SetControlText(kHelpBox, help);
  gNvHelpSource = control == kCtlPreview ? kNvHelpPreviewHint : control;
  RedrawControl(kHelpCheck, 0);
  return 1;
}

// For EventRefresh the control argument is a command number, not a control.
int32_t ProductCommand(FilterContext* c, int32_t command) {
  switch (command) {
    case 9: {
      // Selections 0 to 6 stand 16 units apart, starting at control 150, so selection 3 puts the
      // frame 48 units to its right. Any other selection, such as -1 or 7, takes the position of
      // control 157.
      const int32_t selected = GetControlValue(kSwatchFrame);
      const int32_t x = selected >= 0 && selected < 7 ? GetControlPosition(150, 0) + 16 * selected : GetControlPosition(157, 0);
      SetControlPosition(kSwatchFrame, x, -1, -1, -1);
      return 0;
    }
#if !VM_PLUGIN_BUILD
    case 10:
      if (GetListViewMode(kPresetList) == 0) {
        NoirvaneSavePresetGroupStates();
        PumpMessages();
        FreeArray(kNvFramedImageThumbnail);
        // ThumbnailTimer renders only while the image list is missing, so the old list must be
        // destroyed before the timer event is sent; otherwise the old thumbnails would stay.
        DestroyImageList(0);
        FireEvent(kThumbnailControl, EventTimer, 0);
      }
      if (gCurrentTool == 3) TintvaneToolHook(c, kBrushTool, EventChange, kNvNoMenuMarker);
      return 0;
    case 11:
      TintvaneCommitLastStroke();
      return 0;
#endif
    default:
      (void)c;
      return 0;
  }
}

// Main tab 310: the panels follow the sheet; the widened preset list re-fits.
int32_t MainTab(int32_t previous) {
  NoirvaneLayoutPanels(1, previous);
  if (Shown(kMainTab)) {
    PumpMessages();
    FireEvent(kCurveEditor, EventDraw, 0);
  }
  const int32_t sheet = GetControlValue(kMainTab);
  // With the list widened (arrow value 1), only a move to or from sheet 0 counts: from 2 to 0 the
  // panel is toggled with 1, from 0 to 2 with 0, and from 1 to 2 it is left alone. The old sheet
  // is known only from previous, since the control already holds the new one.
  if (GetControlValue(kListArrow) == 1 && (sheet == 0 || previous == 0)) NoirvaneToggleSidePanel(sheet == 0 ? 1 : 0, 65535);
  RedrawHueBarIfShown();
  return 0;
}

// Returns 1 for every page, so that turning a page does not lead to a render.
int32_t SideTab() {
  switch (GetControlValue(kSideTab)) {
    case 1:
      if (!GetArrayPointer(39)) NoirvaneShowNavigator();
      break;
    case 2:
      // Zero means the histograms still have to be computed for the current render. That happens
      // only when this page is opened, and the marker then saves the work on later visits until
      // the integer is 0 again.
      if (gContext.product.integers[20] == 0) {
        HCURSOR previous = SetCursor(LoadCursor(nullptr, MAKEINTRESOURCE(32650)));
        ComputeHistograms(5, GetControlValue(kHistogramZoom), GetControlValue(kNoGaps));
        gContext.product.integers[20] = kHistogramCurrent;
        SetCursor(previous);
      }
      NoirvaneDrawHistogramBox();
      break;
    case 3:
      ShowImageInfo(320);
      break;
    case 4:
      // State 1 keeps only the visible bit, 3 adds the second one; with fewer than two CPUs there
      // is nothing to switch off.
      SetControlState(kMultiCpuOff, GetCpuCount() < 2 ? 1 : 3);
      break;
    default:
      break;
  }
  return 1;
}

int32_t Language() {
  if (gContext.dialogShown) NoirvaneSavePresetGroupStates();
  LockDialogUpdate(1);
  NoirvaneLoadLanguage(GetControlValue(kLanguage));
  LockDialogUpdate(0);
  RedrawControl(AreThemesActive() ? kSideTab : kSlots, 0);
  return 0;
}

int32_t Skin(FilterContext* c, int32_t previous) {
  const int32_t skin = GetControlValue(kSkin);
  if (skin == previous || gTvStarting) return 0;
  NoirvaneChooseSkin(skin, previous);
  if (skin >= 2) {
    // The tool buttons are numbered in order from kHandTool, so gCurrentTool 3 reaches kBrushTool.
    // This change event and the arrow images below set the pictures again after the skin was
    // chosen.
    FireEvent(kHandTool + gCurrentTool, EventChange, 0);
    if (GetControlValue(kMainTab) == 1) FireEvent(kCurveEditor, EventDraw, 0);
    RedrawHueBarIfShown();
    if (GetControlValue(kMainTab) == 0)
      SetControlImage(kListArrow, GetControlValue(kListArrow) == 0 ? "arrow_left.bmp" : "arrow_right.bmp", 66);
    SetControlImage(kSidePosition, GetControlValue(kSidePosition) == 0 ? "arrow_up.bmp" : "arrow_down.bmp", 66);
    gTvSkinAppliedOnce = 1;
  }
  (void)c;
  return 0;
}

// -1 means the control is no preference, and ChangeEvent goes on asking. An answer of 0 ends the
// search but still lets the control's action follow.
int32_t Preferences(int32_t control) {
  switch (control) {
    case kInstantPreview: {
      const bool on = GetControlValue(kInstantPreview) != 0;
      // Sets or clears the property bit of value 2 on every control slot, created or not, so that
      // one check switches the whole dialog.
      for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
        if (on) gParams->controls[ctl].properties |= 2u;
        else gParams->controls[ctl].properties &= ~2u;
      }
      return 0;
    }
    case kAntiAliased:
      if (GetControlValue(kMainTab) == 1) FireEvent(kCurveEditor, EventDraw, 0);
      return 0;
    // Nothing needs doing at the change itself; the cases keep these controls from being offered
    // to the settings and coupling handlers.
    case kPreviewCheck: case kMultiCpuOff: case kLogSettings: case 375:
      return 0;
    default:
      return -1;
  }
}

// Menus and tools are asked before the switch, so either can claim a control that also has a case
// here. An answer of 0 or more from a helper is final, 0 included; only a negative one passes the
// event on. What nobody claims ends with 0.
int32_t ChangeEvent(FilterContext* c, int32_t control, int32_t previous) {
  if (const int32_t menu = TintvaneShowMenu(c, control, EventChange, previous); menu >= 0) return menu;
  if (const int32_t tool = TintvaneToolHook(c, control, EventChange, previous); tool >= 0) return tool;
  switch (control) {
    case kTvModeCombo: return TintvaneModeChange();
    case kSidePosition: return TintvaneSidePosition(previous);
    case kMainTab: return MainTab(previous);
    case kSideTab: return SideTab();
    case kLanguage: return Language();
    case kSkin: return Skin(c, previous);
    case kNavigator: return NavigatorScrollTo(kNavigator, 39, 0);
    default: break;
  }
  if (const int32_t pref = Preferences(control); pref >= 0) return pref;
  if (const int32_t settings = TintvaneSettingsEvent(control, previous); settings >= 0) return settings;
  if (const int32_t coupled = TintvaneCouplingEvent(control, EventChange, previous); coupled >= 0) return coupled;
  return 0;
}

}  // namespace

// Stacks the main and side blocks under the reset button, main first for value 0 and side first
// for 1. A previous of 65535 lays out the stored value again; any other flips it first, so a
// stored 0 becomes 1 and the side block moves up.
int32_t TintvaneSidePosition(int32_t previous) {
  int32_t value = GetControlValue(kSidePosition);
  if (previous != 65535) {
    value = value == 0 ? 1 : 0;
    SetControlValue(kSidePosition, value);
  }
  SetControlImage(kSidePosition, value == 0 ? "arrow_up.bmp" : "arrow_down.bmp", 66);
  const bool quickEdit = GetControlValue(kTvModeCombo) == TvQuickEditMode;
  // The tab must stay first in each block, because moveBlock takes the front control as its
  // reference.
  std::vector<int32_t> mainBlock{kMainTab}, sideBlock{kSideTab, kSidePosition};
  for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
    if (!gParams->controls[ctl].created || ctl == kMainTab || ctl == kSideTab || ctl == kSidePosition) continue;
    const int32_t owner = GetControlTab(ctl, 0);
    // A control joins the main block through the tab that owns it or by its own number. 170 to 182
    // and 189 to 200 are the ones TintvaneModeChange shows in Photography.
    const bool main = owner == kMainTab || owner == 348 || (owner >= 352 && owner <= 356) || owner == 370 ||
                      (ctl >= 170 && ctl <= 182) || (ctl >= 189 && ctl <= 200) || (ctl >= 219 && ctl <= 226) ||
                      ctl == 360;
    // Quick Edit detaches controls from their sheets, so the owner no longer tells that these move
    // with the main block. The list counts only in that mode.
    static const int32_t kQuickEditLifted[] = {20, 25, 26, 27, 132, 34, 82, 57, 83, 353};
    bool lifted = false;
    if (quickEdit)
      for (int32_t q : kQuickEditLifted) lifted |= q == ctl;
    if (main || lifted) mainBlock.push_back(ctl);
    else if (owner == kSideTab) sideBlock.push_back(ctl);
  }
  // Shifts the whole block by one offset, which keeps the distances inside it: with the front
  // control at 100 and top at 140, each moves by 40. A block already in place is not touched.
  auto moveBlock = [](const std::vector<int32_t>& block, int32_t top) {
    const int32_t offset = top - Y(block.front());
    if (offset == 0) return;
    for (int32_t ctl : block) SetControlPosition(ctl, -1, Y(ctl) + offset, -1, -1);
  };
  const int32_t belowReset = Y(kReset) + H(kReset) + 3;
  if (value == 0) {
    moveBlock(mainBlock, belowReset);
    // Reads the main tab's place after the main block has moved; in the other order the side block
    // would be placed by the old one.
    moveBlock(sideBlock, Y(kMainTab) + H(kMainTab) + 4);
    if (GetControlValue(kMainTab) == 0)
      for (int32_t ctl : sideBlock) SetControlAnchors(ctl, AnchorRight | AnchorBottom);
  } else {
    moveBlock(sideBlock, belowReset);
    moveBlock(mainBlock, Y(kSideTab) + H(kSideTab) + 4);
    for (int32_t ctl : sideBlock) SetControlAnchors(ctl, AnchorRight | AnchorTop);
  }
  RedrawControl(kMainTab, 0);
  RedrawControl(kSideTab, 0);
  if (GetControlValue(kSideTab) == 0) {
    RedrawControl(kHelpBox, 0);
    RedrawControl(kHelpCheck, 0);
  }
  // Lets the redraws asked for above be handled before the navigator or histogram is drawn.
  PumpMessages();
  if (GetControlValue(kSideTab) == 1) NoirvaneShowNavigator();
  else if (GetControlValue(kSideTab) == 2) NoirvaneDrawHistogramBox();
  if (GetControlValue(kMainTab) == 0) {
    SetControlState(kPresetList, GetControlState(kPresetList) & ~1);
    SetControlState(kPresetList, GetControlState(kPresetList) | 1);
  } else if (GetControlValue(kMainTab) == 1) {
    FireEvent(kCurveEditor, EventDraw, 0);
  }
  if ((GetControlValue(kMainTab) == 2 || quickEdit) && GetControlValue(kSelectPages) == 3) RedrawHueBarIfShown();
  return 0;
}

// The meaning of control depends on eventCode: a key code for key events, a timer number for
// EventTimer, a command number for EventRefresh.
int32_t TintvaneHandleEvent(FilterContext* c, int32_t control, int32_t eventCode, int32_t previous) {
  // Stands before the first return, so that no branch below can skip the redraw after a slider has
  // changed.
  if (DrawnByCurveEditor(control)) FireEvent(kCurveEditor, EventDraw, 0);
  // A modifier pressed or a key released changes nothing; consumed, so that no
  // control's action (a render, an undo step) follows it.
  if (eventCode == EventKeyUp) return 1;
  if (eventCode == EventKeyDown && (control == VK_CONTROL || control == VK_SHIFT || control == VK_MENU)) return 1;
  if (eventCode == EventKeyDown) return TintvaneKeyDown(control);
  if (eventCode == EventShown) DialogShown();
  if (eventCode == EventTimer) return TimerEvent(c, control);
  // There is no return after the mouse handler: an enter goes on to HelpBox and a change to
  // ChangeEvent.
  if (control == kCurveEditor && (eventCode == EventMouseEnter || eventCode == EventMouseLeave ||
                                  eventCode == EventMouseMove || eventCode == EventChange) &&
      !IsComboDropped(kTvModeCombo) && GetArrayPointer(kNvCurveArray))
    HandleCurveEditorMouse(kCurveEditor, eventCode, kNvCurveArray, std::clamp(gCurrentCurve, 0, 6), gCurvePointCount,
                           &gSelectedCurvePoint, kNvCurveMax, GetControlValue(kInstantPreview), 169);
  if (control == kHueBar && eventCode == EventMouseMove) TintvaneCouplingEvent(control, eventCode, previous);
  // Both are consumed, so moving or zooming the view starts no render through the control's
  // action; an open navigator page is redrawn to follow the view.
  if (eventCode == EventPan || eventCode == EventZoom) {
    if (eventCode == EventZoom && gContext.product.integers[6] == 106) FireEvent(kBrushTool, EventChange, kNvNoMenuMarker);
    if (GetControlValue(kSideTab) == 1) FireEvent(kNavigator, EventDraw, 0);
    return 1;
  }
  if (eventCode == EventDraw) {
    switch (control) {
      case kHueBar: return TintvaneCouplingEvent(control, eventCode, previous);
      case kNavigator: return DrawNavigator(kNavigator, 39);
      case kHistogramBox: NoirvaneDrawHistogramBox(); return 1;
      case kCurveEditor: return DrawCurveEditorNow();
      default: return 0;
    }
  }
  if (eventCode == EventContextMenu &&
      (control == kPresetList || control == kSlots || control == kMenuBar || control == kCtlPreview)) {
    const int32_t menu = TintvaneShowMenu(c, control, eventCode, previous);
    // The hook's -1 must become 0 here, since any nonzero answer counts as consumed.
    return menu >= 0 ? menu : 0;
  }
  if (eventCode == EventTabReset) {
    TintvaneTabReset();
    return 0;
  }
  if (eventCode == EventValueChanged) {
    if (const int32_t tool = TintvaneToolHook(c, control, eventCode, previous); tool >= 0) return tool;
    const int32_t coupled = TintvaneCouplingEvent(control, eventCode, previous);
    return coupled >= 0 ? coupled : 0;
  }
  if (control == kCtlPreview || eventCode == EventDoubleClick) {
    // A -1 lets the event continue, so that entering the preview still reaches HelpBox.
    if (const int32_t tool = TintvaneToolHook(c, control, eventCode, previous); tool >= 0) return tool;
  }
  if (control == kNavigator && eventCode == EventMouseMove) return TrackNavigatorMouse(kNavigator, 39);
  if (eventCode == EventSize) {
    DialogSized();
    return 0;
  }
  if (eventCode == EventLayoutDone) {
    LayoutDone(c);
    return 0;
  }
  if (eventCode == EventChange) return ChangeEvent(c, control, previous);
  if (eventCode == EventMouseLeave && control >= 189 && control <= 200) {
    TintvaneLinkLeft(control);
    return 0;
  }
  if (eventCode == EventMouseEnter) return HelpBox(control);
  if (eventCode == EventRefresh) return ProductCommand(c, control);
  return 0;
}
