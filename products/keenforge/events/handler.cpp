// KeenforgeHandleEvent: the order in which events are examined, the timers,
// the window events, the preview tools and the sample rectangle, the zoom, the
// split-view strips, preferences, skin and language, the manual, the skinned
// title bar and the closing. Non-zero: consumed; zero: the control's action
// follows (for most controls, render the preview).
#include "products/keenforge/events/KeenforgeEvents.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/PixelAccess.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Navigator.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/menus/KeenforgeMenus.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#if KF_WITH_RENDER
#include "products/keenforge/render/KeenforgeRender.h"
#endif
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#include "host/standalone/ShellCore.h"
#endif

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Set by KeenforgeHandleEvent when a control listed in IsPreference changes after start-up.
// Closing reads it on Cancel, so a changed preference is written to the settings file even though
// the run is cancelled.
int32_t gKfPreferencesChanged = 0;
int32_t gKfOpenMenu = 0;
// The control whose help text is on display, or -1 while there is none. Language uses it to show
// the same help again in the new language.
int32_t gKfHelpSource = -1;

namespace {

constexpr int32_t kPreview = kCtlPreview;
constexpr int32_t kZoomIn = 86, kZoomList = 87, kZoomOut = 88, kProof = 138, kHundred = 139;
constexpr int32_t kEvaluate = 85, kLogic = 105, kSharpness = 92, kSurface = 93, kSurfaceVariant = 191;
constexpr int32_t kPreviewCheck = 58, kSoftproofEntry = 27, kFitEntry = 26;
// The two arrays run in parallel: colour box i belongs to strength slider i. Ints()[1] holds the
// chosen box as 1 to 3, with 0 for none, so code indexes them with target - 1.
constexpr int32_t kColourBoxes[3] = {141, 144, 147}, kStrengths[3] = {142, 145, 148};
constexpr int32_t kGlowColour = 80, kGlowAmount = 20, kFullPicture = 118, kHelpButton = 112;
constexpr int32_t kMinimise = 237, kMaximise = 238, kClose = 239, kCancel = 254, kOk = 255;
constexpr int32_t kStartMarker = 1111;  // FilterContext saved integer 0 once the dialog has started
constexpr int32_t kProgramChange = -123456;
constexpr uint32_t kBorderBit = 1;

int32_t* Ints() { return gContext.product.integers; }
double* Reals() { return gContext.product.reals; }
void Render() { DoControlAction(ActionPreview); }
// Windows reports a held key in the top bit of the key state, which makes the signed value
// negative.
bool Held(int32_t state) { return state < 0; }
bool CtrlHeld() { return Held(GetDialogKeyState(VK_CONTROL)); }
bool ShiftHeld() { return Held(GetDialogKeyState(VK_SHIFT)); }
bool ThemesOn() { return AreThemesActive() != 0; }
int32_t Mode() { return GetControlValue(kKfMode); }
// The modes in which the sample tool may be chosen. The eyedropper is narrower still: ChooseTool
// grants it in KfAdvancedMode alone.
bool ToolMode(int32_t mode) { return mode == KfEasyMode || mode == KfClassicMode || mode == KfAdvancedMode; }

// The zoom setting: the reduction the preview renders at (the fit factor under "Fit").
int32_t ZoomSetting() {
  // A value below 1 carries no usable factor, so the preview's own reduction is taken, held to at
  // least 1. Callers multiply preview coordinates by the result, and a 0 would collapse the sample
  // rectangle to the origin.
  if (gContext.zoom >= 1) return gContext.zoom;
  return std::max(gPreview.zoom, 1);
}

void ShowHelp(int32_t control) {
  SetControlText(kKfHelpText, KeenforgeHelpText(control));
  gKfHelpSource = control;
}

// A control missing from this list does not raise gKfPreferencesChanged, so a change to it is not
// written to the settings file on Cancel. Extend the list when a new preference control is added.
bool IsPreference(int32_t ctl) {
  switch (ctl) {
    case 38: case 140: case 202: case 203: case 212: case 213: case 216: case 218: case 219: case 220: case 221:
    case 222: case 224: case 225: case 226: case 228: case 229: case 231: case 233:
      return true;
    default:
      return false;
  }
}

// ---- tools and colour boxes ---------------------------------------------------------

int32_t ColourTarget() { return std::clamp(Ints()[1], 0, 3); }

// Marks box target (1 to 3) and clears the other two. A target of 0 matches none of them, which is
// how the hand and sample tools remove the mark.
void BorderOn(int32_t target) {
  for (int32_t i = 0; i < 3; ++i) {
    if (i + 1 == target) SetControlExStyle(kColourBoxes[i], kBorderBit);
    else ClearControlExStyle(kColourBoxes[i], kBorderBit);
    RedrawControl(kColourBoxes[i], 1);
  }
}

void ToolCursor() {
  static const int32_t kCursors[3] = {kKfCursorHand, kKfCursorSample, kKfCursorEyedropper};
  SetPreviewCursor(kCursors[std::clamp(gKeenforgeTool, 0, 2)]);
}

// Makes a tool current: gKeenforgeTool, the three button pictures, the box border, the mouse mode
// and the cursor change together. Other functions fire this button's change event again to restore
// that state after the cursor or the pictures were altered. A tool the mode does not allow is
// consumed with nothing changed.
int32_t ChooseTool(int32_t button) {
  const int32_t mode = Mode();
  const char* grey = mode == KfAdvancedMode ? "eyedropper_off.bmp" : "eyedropper_grey.bmp";
  switch (button) {
    case kKfHandTool:
      gKeenforgeTool = 0;
      SetControlImage(kKfHandTool, "hand_on.bmp", 66);
      SetControlImage(kKfSampleTool, ToolMode(mode) ? "marqee_off.bmp" : "marqee_grey.bmp", 66);
      SetControlImage(kKfEyedropperTool, grey, 66);
      BorderOn(0);
      SetPreviewMouseMode(0);
      break;
    case kKfSampleTool:
      if (!ToolMode(mode)) return 1;
      gKeenforgeTool = 1;
      SetControlImage(kKfHandTool, "hand_off.bmp", 66);
      SetControlImage(kKfSampleTool, "marqee_on.bmp", 66);
      SetControlImage(kKfEyedropperTool, grey, 66);
      BorderOn(0);
      SetPreviewMouseMode(1);
      break;
    case kKfEyedropperTool: {
      if (mode != KfAdvancedMode) return 1;
      gKeenforgeTool = 2;
      SetControlImage(kKfHandTool, "hand_off.bmp", 66);
      SetControlImage(kKfSampleTool, "marqee_off.bmp", 66);
      SetControlImage(kKfEyedropperTool, "eyedropper_on.bmp", 66);
      SetPreviewMouseMode(1);
      // SetControlValue hands back the value it replaced. The tab's change event is fired only if
      // the tab really moved, with that old value as its previous one.
      const int32_t old = SetControlValue(kKfMainTab, 3);
      if (old != 3) FireEvent(kKfMainTab, EventChange, old);
      // The eyedropper needs a box to write into, so box 1 is taken when none was chosen yet. This
      // comes before BorderOn, which would otherwise mark nothing.
      if (ColourTarget() == 0) Ints()[1] = 1;
      BorderOn(ColourTarget());
      break;
    }
    default:
      return 0;
  }
  ToolCursor();
  return 1;
}

void SliderColoursFromBoxes() {
  if (ThemesOn()) return;
  for (int32_t i = 0; i < 3; ++i) SetControlBackColor(kStrengths[i], GetControlBackColor(kColourBoxes[i]));
}

// Value and background must change together: ColourBox and PreviewSets read the colour from the
// background, while a recorded action takes it from the value.
void PutColour(int32_t box, COLORREF colour) {
  SetControlValue(box, int32_t(colour));
  SetControlBackColor(box, colour);
}

// The first click on a box makes it the target and switches to the eyedropper. A further click on
// that same box, with the eyedropper active, opens the colour picker instead. A double click only
// selects the box and never opens the picker.
int32_t ColourBox(int32_t box, bool doubleClick) {
  const int32_t target = box == 141 ? 1 : box == 144 ? 2 : 3;
  if (!doubleClick && gKeenforgeTool == 2 && ColourTarget() == target) {
    const COLORREF old = GetControlBackColor(box);
    // COLORREF(-1) means no colour was picked. An unchanged colour is skipped as well, which saves
    // a needless render.
    const COLORREF picked = PickColor(old, "%s", KeenforgeShortText(83));
    if (picked != COLORREF(-1) && picked != old) {
      PutColour(box, picked);
      SliderColoursFromBoxes();
      if (GetControlValue(kStrengths[target - 1])) Render();
    }
    return 1;
  }
  // The target is stored before the eyedropper's event is fired, because ChooseTool reads it to
  // decide which box gets the border.
  Ints()[1] = target;
  BorderOn(target);
  if (!doubleClick) FireEvent(kKfEyedropperTool, EventChange, -1);
  return 1;
}

// ---- the preview ---------------------------------------------------------------------

void PixelRgb(int32_t x, int32_t y, int32_t rgb[3]) {
  // The inner max keeps the upper bound at 0 or more when the pass is empty. Without it std::clamp
  // would get a high bound below its low bound, which is undefined.
  x = std::clamp(x, 0, std::max(gContext.passWidth - 1, 0));
  y = std::clamp(y, 0, std::max(gContext.passHeight - 1, 0));
  const bool sixteen = gContext.imageMode > 9;
  for (int32_t c = 0; c < 3; ++c) {
    // With fewer than three planes, plane 0 is read for red, green and blue alike, so the result
    // is a grey.
    const int32_t plane = gContext.planes >= 3 ? c : 0;
    // Dividing by 128.5 and truncating brings 16-bit values to the 8-bit range: 32768 gives 255
    // and 16384 gives 127.
    rgb[c] = sixteen ? int32_t(GetInputPixel16(x, y, plane) / 128.5) : GetInputPixel8(x, y, plane);
  }
}

// Takes the pixel under the mouse into the target box. The picture is rendered only if that box's
// strength is not 0, since the colour has no weight otherwise.
int32_t Eyedropper(int32_t x, int32_t y) {
  int32_t rgb[3];
  PixelRgb(x, y, rgb);
  if (ColourTarget() == 0) Ints()[1] = 1;
  const int32_t i = ColourTarget() - 1;
  PutColour(kColourBoxes[i], RGB(rgb[0], rgb[1], rgb[2]));
  SliderColoursFromBoxes();
  if (GetControlValue(kStrengths[i])) Render();
  return 0;
}

bool StripView(int32_t view) { return (view >= 7 && view <= 9) || (view >= 11 && view <= 13); }

// Turns the clicked strip into settings. Views 7 and 11 scale both control 0 and control 10, views
// 8 and 12 only control 0, views 9 and 13 only control 10. With control 0 at 60, a click on strip
// 3 sets it to 90. The view is read from kKfSplitView, so callers must reset that control
// afterwards, not before.
void ChooseStrip(int32_t x, int32_t y) {
  const int32_t view = GetControlValue(kKfSplitView);
  const bool horizontal = view >= 11;
  const int32_t strip = horizontal ? KeenforgeSplitStrip(y, gContext.renderTop, gContext.renderBottom, true)
                                   : KeenforgeSplitStrip(x, gContext.renderLeft, gContext.renderRight, false);
  const bool edges = view == 7 || view == 8 || view == 11 || view == 12;
  const bool surface = view == 7 || view == 9 || view == 11 || view == 13;
  if (edges) SetControlValue(0, KeenforgeStripAmount(strip, GetControlValue(0)));
  if (surface) SetControlValue(10, KeenforgeStripAmount(strip, GetControlValue(10)));
  // Strip 2 stands for the unchanged amounts, so the two selections stay as they are. Any other
  // strip sets both to 0, even in a view that scales just one amount.
  if (strip != 2) {
    SetControlValue(kSharpness, 0);
    SetControlValue(kSurface, 0);
  }
}

void InvalidateEdgeRecord() {
#if KF_WITH_RENDER
  KeenforgeInvalidateEdgeRecord();
#endif
}

// Ends the sample drag. After a mouse leave, or a release outside the picture, the corner stored
// by the last mouse move stays in force.
int32_t SampleEnd(bool buttonUp, int32_t x, int32_t y) {
  Ints()[2] = kKfDragIdle;
  if (buttonUp && x >= 0 && y >= 0) {
    const int32_t z = ZoomSetting();
    Reals()[1] = double(x) * z, Reals()[11] = double(y) * z;
  }
  // The cached edge record belongs to the former sample, so it is dropped before the render that
  // the timer below brings.
  InvalidateEdgeRecord();
  if (!GetControlValue(kEvaluate)) {
    SetControlValue(kEvaluate, 1);
    // Records that evaluation was switched on here and not by the user.
    gKeenforgeAutoEvaluate = 1;
  }
  if (GetControlValue(kSharpness) == 0) SetControlValue(kSharpness, 4);
  if (GetControlValue(kSurface) == 0) SetControlValue(kSurface, 4);
  // Rendering is left to timer 0, whose handler stops the timer and renders once. Mouse moves
  // during the drag start the same timer.
  SetControlTimer(0, 10, 1);
  return 1;
}

// Returns -1 for events it does not handle, which lets KeenforgeHandleEvent go on with its later
// checks. Results of 0 and above are final.
int32_t PreviewEvent(int32_t eventCode) {
  const int32_t x = GetMousePosition(kPreview, 0), y = GetMousePosition(kPreview, 1);
  // A reference into the shared integers, not a copy: KeyUp and SampleEnd see and change the same
  // drag state.
  int32_t& drag = Ints()[2];
  switch (eventCode) {
    case EventLeftDown:
      if (drag != kKfDragIdle) {
        // The strip cursor is tested before the tool event, because that event sets the tool's own
        // cursor again. ChooseStrip then has to run before kKfSplitView becomes 0, as it reads the
        // view from there.
        if (drag == kKfDragStrip && GetCurrentCursorId() == kKfCursorStrip && x >= 0 && y >= 0) {
          // The tool number is added to the hand button's id, so the ids of the hand, sample and
          // eyedropper buttons must stay consecutive and in that order.
          FireEvent(kKfHandTool + gKeenforgeTool, EventChange, -1);
          ChooseStrip(x, y);
          SetControlValue(kKfSplitView, 0);
          drag = kKfDragIdle;
          Render();
          return 1;
        }
        return 0;
      }
      if (x < 0 || y < 0) return 0;
      if (gKeenforgeTool == 1) {
        const int32_t mode = Mode();
        // In these modes the press is consumed but no sample drag begins.
        if (mode >= 3 && mode <= 6) return 1;
        const int32_t z = ZoomSetting();
        // The start corner, stored in image pixels: a press at x = 100 with a reduction of 4 is
        // kept as 400. The end corner goes to Reals()[1] and Reals()[11].
        Reals()[0] = double(x) * z, Reals()[10] = double(y) * z;
        drag = kKfDragSample;
        return 1;
      }
      if (gKeenforgeTool == 2) return Eyedropper(x, y);
      return 1;
    case EventMouseMove:
      if (drag == kKfDragSample) {
        if (x >= 0 && y >= 0) {
          const int32_t z = ZoomSetting();
          Reals()[1] = double(x) * z, Reals()[11] = double(y) * z;
          SetControlTimer(0, 10, 1);
        }
        return 1;
      }
      if (GetControlValue(kKfInfoTab) == 2 && x >= 0) UpdateColorReadout(207, 208, 209, 205);
      return 0;
    case EventLeftUp:
    case EventMouseLeave:
      // Leaving the preview ends the drag like a release, but SampleEnd takes no new corner from
      // it.
      if (drag == kKfDragSample) return SampleEnd(eventCode == EventLeftUp, x, y);
      // A strip can be chosen on release as well as on press. A press that chose one has already
      // set the state to idle, so its release does not choose again.
      if (drag == kKfDragStrip && eventCode == EventLeftUp && GetCurrentCursorId() == kKfCursorStrip && x >= 0) {
        FireEvent(kKfHandTool + gKeenforgeTool, EventChange, -1);
        ChooseStrip(x, y);
        SetControlValue(kKfSplitView, 0);
        drag = kKfDragIdle;
        Render();
        return 1;
      }
      return 0;
    case EventRightUp:
      Render();
      return 0;
    default:
      return -1;
  }
}

// ---- zoom ----------------------------------------------------------------------------

void EnableZoomButtons(int32_t entry) {
  auto enable = [](int32_t ctl, bool on) {
    if (HWND w = gParams->controls[ctl].window) EnableWindow(w, on);
  };
  // Entry 0 is the strongest magnification and entry 24 the strongest reduction, so the button
  // that would lead past either end is disabled. A control without a window is skipped.
  enable(kZoomIn, entry != 0);
  enable(kZoomOut, entry != 24);
}

// Mind the argument order: the reduction comes first here, while ZoomFromListIndex takes the
// magnification first. The soft-proof entry has no fixed factor and gets its reduction from
// KeenforgeSoftproofZoom, at least 1.
bool EntryZoom(int32_t entry, int32_t* reduction, int32_t* magnification) {
  if (entry == kSoftproofEntry) {
    *reduction = std::max(KeenforgeSoftproofZoom(), 1), *magnification = 1;
    return true;
  }
  return ZoomFromListIndex(entry, magnification, reduction);
}

int32_t ZoomList(int32_t previous) {
  int32_t entry = GetControlValue(kZoomList);
  // Entries 10 and 25 cannot stay selected, so the choice moves on in the direction of travel:
  // coming from 9, entry 10 becomes 11; coming from 11, it becomes 9.
  if (entry == 10) entry = previous < 10 ? 11 : 9;
  else if (entry == 25) entry = previous < 25 ? kFitEntry : 24;
  if (entry != GetControlValue(kZoomList)) SetControlValue(kZoomList, entry);
  int32_t reduction = 1, magnification = 1;
  if (!EntryZoom(entry, &reduction, &magnification)) return 1;
  EnableZoomButtons(entry);
  // Must be read before ZoomPreview, as the test further down compares the old zoom with the new
  // reduction.
  const int32_t before = gContext.zoom;
  const int32_t changed = ZoomPreview(reduction, magnification);
  RefreshPreview();
  SetControlFocus(kZoomList);
  // Going into or out of the soft proof can leave the zoom factor as it was. ZoomPreview then
  // reports no change, yet the picture differs, so a render is asked for here.
  if (!changed) {
    const bool proofAgain = entry == kSoftproofEntry && before == reduction && previous != 24;
    const bool leftProof = previous == kSoftproofEntry && entry != kSoftproofEntry;
    if (proofAgain || leftProof) Render();
  }
  // Lets the zoom event redraw the navigator when its tab is open.
  FireEvent(kPreview, EventZoom, 0);
  return 1;
}

// Selects an entry through the list's change event, so ZoomList does the actual zooming. Nothing
// happens if the entry is already selected.
void SetZoomEntry(int32_t entry) {
  const int32_t old = SetControlValue(kZoomList, entry);
  if (old != entry) FireEvent(kZoomList, EventChange, old);
}

int32_t ZoomButton(int32_t button) {
  // Starts from the zoom on display, not from the selected entry, so stepping also works from Fit.
  // With Fit at a reduction of 5 this gives entry 15, and zooming out leads to 16, a reduction of
  // 6.
  const int32_t entry = KeenforgeZoomEntry(ZoomSetting(), std::max(gContext.enlargement, 1));
  const int32_t next = KeenforgeZoomStep(entry, button, ShiftHeld(), CtrlHeld());
  int32_t reduction = 1, magnification = 1;
  if (!EntryZoom(next, &reduction, &magnification)) return 1;
  // The list is set without firing its change event, because the zoom is carried out right here
  // and ZoomList would do it a second time.
  SetControlValue(kZoomList, next);
  EnableZoomButtons(next);
  ZoomPreview(reduction, magnification);
  RefreshPreview();
  FireEvent(kPreview, EventZoom, 0);
  return 1;
}

// ---- the rest of the change events --------------------------------------------------

int32_t Timer(int32_t timer) {
  switch (timer) {
    case 0:
      // Stopping the timer first makes it a one-shot: each start leads to one render.
      SetControlTimer(0, 0, 0);
      Render();
      return 1;
    case 2:
      // Timer 2 keeps ticking until the render state in Reals()[16] says done, then it stops
      // itself.
      if (Reals()[16] == kKfRenderDone) {
        SetControlTimer(2, 0, 0);
        return 1;
      }
      // While a mouse button is down the render is put off. The timer keeps running, so a later
      // tick tries again.
      if (!Held(GetPhysicalKeyState(VK_LBUTTON)) && !Held(GetPhysicalKeyState(VK_RBUTTON))) Render();
      return 1;
    case 5: {
      // Stopped before the question box opens: the box runs its own message loop, in which the
      // timer could fire again and ask twice.
      SetControlTimer(5, 0, 0);
      // A previous value of -1 matches no skin, so Skin does not return early and handles the
      // current selection.
      FireEvent(kKfSkinCombo, EventChange, -1);
#if VM_PLUGIN_BUILD
      const char* welcome = KeenforgeLongText(263);
#else
      const char* welcome = KeenforgeLongText(270);
#endif
      if (ShowQuestionBox("%s\n\n%s", welcome, KeenforgeLongText(271)) == IDYES) {
        const int32_t old = SetControlValue(kKfMode, KfEasyMode);
        KeenforgeLayoutMode(KfEasyMode, old);
      }
      return 0;
    }
    default:
      return 0;
  }
}

int32_t OpenManual() {
  const char* folder = GetModuleFolder();
  char path[MAX_PATH * 2];
  std::snprintf(path, sizeof path, "%sManualKF2.htm", folder);
  if (!FileExists(path)) {
    char install[MAX_PATH] = {};
    SetRegistryRoot(HKEY_LOCAL_MACHINE);
    SetRegistryPath("%s", kKeenforgeRegistryPath);
    if (ReadRegistryString(install, sizeof install, "InstallPath") && install[0]) {
      const size_t n = std::strlen(install);
      std::snprintf(path, sizeof path, "%s%sManualKF2.htm", install, install[n - 1] == '\\' ? "" : "\\");
    }
    // Root and path stay set between registry calls, so they are pointed back at the user's branch
    // whether or not the read succeeded.
    SetRegistryRoot(HKEY_CURRENT_USER);
    SetRegistryPath("%s", kKeenforgeRegistryPath);
  }
  // ShellExecute reports failure with a value of 32 or less, which also covers a manual found in
  // neither place.
  if (ShellExecuteFile("open", path, nullptr, folder) <= 32)
    ShowErrorBox(KeenforgeLongText(264), folder, "ManualKF2.htm");
  return 1;
}

int32_t Skin(int32_t previous) {
  const int32_t skin = GetControlValue(kKfSkinCombo);
  if (skin == previous) return 0;
  const char* restart = "Please exit and restart to see the standard controls.";
  if (skin == 0) {
    ShowInfoBox("%s", restart);
    return 0;
  }
  // Skin 1 cannot be put on over a skin already in use. As with skin 0, the user is asked to
  // restart and nothing is applied.
  if (skin == 1 && gSkinApplied && gParams->skinPaletteIndex >= 1) {
    ShowInfoBox("%s", restart);
    return 0;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LockDialogUpdate(1);
  ApplySkin(skin);
  LockDialogUpdate(0);
  if (skin > 1) {
    SetControlState(111, 0);
    // Selecting the current tool again puts its button pictures and cursor back after the skin was
    // applied.
    FireEvent(kKfHandTool + gKeenforgeTool, EventChange, -1);
  } else {
    RedrawDialog();
  }
  SetCursor(old);
  gSkinApplied = 1;
  return 0;
}

// Texts are reloaded before the layout is redone, both under one update lock so the half-changed
// dialog is not drawn. The help text is fetched again because it still shows the former language.
int32_t Language() {
  LockDialogUpdate(1);
  KeenforgeLoadLanguage(GetControlValue(kKfLanguageCombo));
  KeenforgeLayoutMode(Mode(), -1);
  LockDialogUpdate(0);
  if (gKfHelpSource >= 0) ShowHelp(gKfHelpSource);
  RedrawControl(kKfInfoTab, 1);
  if (ToolMode(Mode())) FireEvent(kKfWorkflow, EventChange, -1);
  KeenforgeShowPrintSize();
  return 1;
}

// The halo entries of the calibration combos 228/229 and 231/233.
constexpr int32_t kHaloPeaks[7] = {0, 32, 64, 96, 104, 112, 120};
constexpr int32_t kHaloWidths[7] = {0, 16, 24, 32, 48, 64, 128};

// Copies the combos' table entries into controls 68, 69, 167 and 168: entry 4 gives 104 as a peak
// and 48 as a width. Clamping makes a combo without a selection, at -1, read entry 0. Callers
// render afterwards.
int32_t FixHalos() {
  auto entry = [](int32_t ctl, const int32_t* table) { return table[std::clamp(GetControlValue(ctl), 0, 6)]; };
  SetControlValue(68, entry(228, kHaloPeaks));
  SetControlValue(69, entry(229, kHaloPeaks));
  SetControlValue(167, entry(231, kHaloWidths));
  SetControlValue(168, entry(233, kHaloWidths));
  return 0;
}

// Saves the current values into the set being left, then loads the chosen one. Each set is a
// column of the array: rows 0 to 255 hold control values and row 256 holds -1 once the set was
// saved. Going from set 0 to an unused set 2 fills column 0 and keeps the values; going back fills
// column 2 and applies column 0.
int32_t PreviewSets(int32_t previous) {
  const int32_t now = std::clamp(GetControlValue(kKfPreviewSets), 0, 2);
  if (previous < 0 || previous > 2 || previous == now) return 1;
  if (!GetArrayPointer(kKfPreviewSetArray) && AllocArray(kKfPreviewSetArray, 257, 3, 1, 4) == 1)
    FillArray(kKfPreviewSetArray, 0);
  // If the array could not be allocated, the values stay as they are and nothing is stored.
  if (!GetArrayPointer(kKfPreviewSetArray)) return 1;
  for (int32_t n = 0; n < 256; ++n) {
    // For controls of class 10 the background colour is stored, because that is where their colour
    // is read from.
    const int32_t v = gParams->controls[n].controlClass == 10 ? int32_t(GetControlBackColor(n)) : GetControlValue(n);
    SetArrayValue(kKfPreviewSetArray, n, previous, 0, v);
  }
  // The selector already shows the new set at this point, so the loop stored the wrong number for
  // it. The set's own number is written over it.
  SetArrayValue(kKfPreviewSetArray, kKfPreviewSets, previous, 0, previous);
  SetArrayValue(kKfPreviewSetArray, 256, previous, 0, -1);
  if (GetArrayValue(kKfPreviewSetArray, 256, now, 0) != -1) return 1;  // an empty set keeps the values
  KeenforgeApplyStoredValues(kKfPreviewSetArray, now, 0, 0, 0);
  SetControlValue(kKfPreviewSets, now);
  if (GetControlValue(kKfInfoTab) == 1) DrawNavigator(kKfNavigator, 19);
  Render();
  return 1;
}

int32_t Maximise() {
  double* r = Reals();
  // Reals 17 and 18 hold the size from before maximising, and both being 0 means the dialog is not
  // maximised. The size must be saved before the window grows, and zeroed after restoring so that
  // the next click maximises again.
  if (r[17] == 0 && r[18] == 0) {
    r[17] = GetDialogClientWidth(), r[18] = GetDialogClientHeight();
    KeenforgeMaximizeWindow();
    SetControlImage(kMaximise, ThemesOn() ? "min2.bmp" : "min.bmp", 66);
  } else {
    SetDialogPosition(0, -1, -1, int32_t(r[17]), int32_t(r[18]));
    r[17] = r[18] = 0;
    SetControlImage(kMaximise, ThemesOn() ? "max2.bmp" : "max.bmp", 66);
  }
  DoControlAction(ActionRelayout);
  return 1;
}

void FinishClose() {
  // Takes the start marker away, so a later draw event for control 251 no longer redraws the
  // preview sets.
  gContext.savedIntegers[0] = 0;
  // Moves the tab pages back by the recorded shift. Zeroing the shift keeps a second call from
  // moving them again.
  if (gTabPageShift) {
    KeenforgeShiftTabPages(kKfMainTab, -gTabPageShift);
    gTabPageShift = 0;
  }
  SaveSkinSettings(kKfSkinCombo, -1);
#if VM_PLUGIN_BUILD
  if (GetControlValue(kKfSkinCombo) <= 1) SetControlBackSysColor(kPreview, COLOR_BTNFACE);
#endif
}

#if VM_PLUGIN_BUILD
// Cancel with Ctrl held offers Cloak Mode: the next runs apply the stored settings without a dialog.
void OfferCloakMode(bool settingsWritten) {
  if (ShowQuestionBox("%s%s", KeenforgeLongText(257), KeenforgeLongText(258)) != IDYES) return;
  char marker[kSettingsPathSize];
  // The marker comes first: if it cannot be written, the user is told and the closing goes on as a
  // plain Cancel with nothing else changed.
  if (!KeenforgeCloakMarkerPath(marker) || !KeenforgeWriteCloakMarker(marker, 111111)) {
    ShowErrorBox("%s", KeenforgeLongText(259));
    return;
  }
  if (!GetControlValue(kPreviewCheck)) SetControlValue(kPreviewCheck, 1);
  // Closing may have written the file already because a preference changed. Otherwise it is
  // written now, so that the runs without a dialog have settings to apply.
  if (!settingsWritten) KeenforgeWriteSettingsFile();
  SetManualLayout(1);
  SetDialogSizeLimits(0, 0, 0, 0);
  SetDialogPosition(0, -1, -1, 0, 0);
  KeenforgeSetSampleRect(0, 0, 0, 0);
}
#endif

// OK saves the settings only if the dialog was shown; Cancel saves them only after a preference
// change. FinishClose comes last on both paths. The result is 0, so the button's own action still
// follows.
int32_t Closing(FilterContext* c, int32_t button) {
  if (button == kOk) {
    if (c->dialogShown) {
      KeenforgeWriteSettingsFile();
#if VM_PLUGIN_BUILD
      KeenforgeProductCommand(c, 12, 0);
#endif
      KeenforgeWriteDialogSettings();
    }
  } else {
    bool written = false;
    if (gKfPreferencesChanged) written = KeenforgeWriteSettingsFile() != 0;
#if VM_PLUGIN_BUILD
    if (CtrlHeld()) OfferCloakMode(written);
#else
    (void)written;
#endif
    KeenforgeWriteDialogSettings();
  }
  FinishClose();
  return 0;
}

// Choices 3 and 4 need something to work with: a preset file or a known path of the current image.
// If it is missing or the user backs out, the former choice is put back. The stored preset path is
// replaced only after a file was chosen.
int32_t OnStartUp(int32_t previous) {
  const int32_t choice = GetControlValue(212);
  if (choice == 3) {
    char* path = gContext.product.texts[13];
    char folder[kSettingsPathSize] = {};
    GetPresetFolder(folder, kKeenforgeProductFolder, kKeenforgeRegistryPath);
    char file[kSettingsPathSize] = {};
    // The filter holds pairs of label and pattern, separated by NULs and ended by a double NUL, so
    // it cannot be passed through functions that stop at the first NUL.
    static const char kFilter[] = "Keenforge Presets (*.kfp)\0*.kfp\0\0";
    const bool ok = ShowOpenFileDialog(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, file, sizeof file, nullptr, nullptr,
                                       nullptr, 0, kFilter, nullptr, 0, nullptr, folder, KeenforgeShortText(94),
                                       "kfp", nullptr) == 0;  // 0: a file was chosen
    if (ok && file[0]) {
      std::snprintf(path, 512, "%s", file);
    } else {
      SetControlValue(212, previous);
    }
  } else if (choice == 4) {
    char image[kSettingsPathSize] = {};
    if (!GetCurrentImagePath(image) || !image[0]) {
      ShowInfoBox("%s", KeenforgeLongText(262));
      SetControlValue(212, previous);
    }
  }
  return 1;
}

int32_t Change(FilterContext* c, int32_t control, int32_t previous) {
  switch (control) {
    case kKfSplitView:
      KeenforgeSeparatorRule(kKfSplitView, previous);
      return 0;
    case 26:
      if (GetControlValue(kKfSplitView) > 0) Render();
      return 1;
    case kKfMedian:
      KeenforgeProductCommand(c, 42, 0);
      for (int32_t ctl : {kSurface, kSurfaceVariant})
        if (GetControlValue(ctl) == 8 || GetControlValue(ctl) == 9) SetControlValue(ctl, 0);
      return 0;
    case 44:
      SetControlValue(9, GetControlValue(128));
      return 0;
    case kGlowColour: {
      const COLORREF old = GetControlBackColor(kGlowColour);
      const COLORREF picked = PickColor(old, "%s", KeenforgeShortText(83));
      // The value is what an action records and a silent replay renders.
      if (picked != COLORREF(-1) && picked != old) {
        PutColour(kGlowColour, picked);
        if (GetControlValue(kGlowAmount)) Render();
      }
      RedrawControl(kKfMainTab, 1);
      return 0;
    }
    case kEvaluate: case kLogic:
      // With the sharpness selection below 2 the rules are not run here, and the 0 leaves the
      // change to the control's own action.
      if (GetControlValue(kSharpness) >= 2) {
        KeenforgeOutputRadius();
        KeenforgeDetailFactor();
        if (control == kLogic) KeenforgeAutoRadius();
        KeenforgeRunAutoRules();
        Render();
        return 1;
      }
      return 0;
    case kZoomIn: case kZoomOut:
      return ZoomButton(control);
    case kZoomList:
      return ZoomList(previous);
    case kProof:
      SetZoomEntry(kSoftproofEntry);
      return 1;
    case kHundred:
      SetZoomEntry(11);
      return 1;
    case kKfMode: {
      // The rule may move the selection off a separator, so the layout gets the returned mode and
      // not the one first clicked.
      const int32_t mode = KeenforgeSeparatorRule(kKfMode, previous);
      KeenforgeLayoutMode(mode, previous);
      KeenforgeRunAutoRules();
      return 1;
    }
    case kKfMainTab:
      return 1;
    case 96: case 98: case 163: case 164: case 165: case 166: case 169: case 66:
      return KeenforgeShowMenu(c, control);
    case 97:
      KeenforgeProductCommand(c, 97, GetControlValue(66));
      DoControlAction(ActionPreview);
      return 1;
    case kKfInfoTab:
      if (GetControlValue(kKfInfoTab) == 1) {
        // Without array 19 this is the navigator's first drawing, so a wait cursor covers it.
        // Later drawings skip that.
        if (!GetArrayPointer(19)) {
          HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
          DrawNavigator(kKfNavigator, 19);
          SetCursor(old);
          SetPreviewCursor(kKfCursorHand);
        } else {
          DrawNavigator(kKfNavigator, 19);
        }
      } else if (GetControlValue(kKfInfoTab) == 2) {
        ShowImageInfo(197);
        RefreshInfoTab();
      }
      return 0;
    case kHelpButton:
      return OpenManual();
    case kFullPicture:
      // Clearing the state lets HelpBox work again, since it stays silent while the low bit is
      // set.
      SetControlState(kFullPicture, 0);
      SetControlImage(kFullPicture, "", 66);
      return 1;
    case 131: case 133: case 135: case 137:
      KeenforgeSeparatorRule(control, previous);
      KeenforgeApplySpecialEffect();
      Render();
      return 1;
    case 141: case 144: case 147:
      return ColourBox(control, false);
    case 150: case 151: case 152: case 153: case 154: case 155: case 156:
      // The seven buttons exclude one another. Button 150 selects mask view 1 and button 156 view
      // 7; releasing the active one returns to view 0.
      if (GetControlValue(control)) {
        for (int32_t b = 150; b <= 156; ++b)
          if (b != control) SetControlValue(b, 0);
        SetControlValue(kKfEdgeMaskView, control - 149);
      } else {
        SetControlValue(kKfEdgeMaskView, 0);
      }
      return 0;
    case kKfHandTool: case kKfSampleTool: case kKfEyedropperTool:
      return ChooseTool(control);
    case 202:
      // Switching this on needs a Yes; any other answer turns it off again. Switching it off asks
      // nothing.
      if (GetControlValue(202) && ShowQuestionBox("%s", KeenforgeLongText(269)) != IDYES) SetControlValue(202, 0);
      return 1;
    case 203:
      for (int32_t n = 0; n < 240; ++n) {
        if (GetControlValue(203)) SetControlProperties(n, 1);
        else ClearControlProperties(n, 1);
      }
      return 1;
    case kKfNavigator:
      NavigatorScrollTo(kKfNavigator, 19, 1);
      return 1;
    case 210: {
      const int32_t v = GetControlValue(210) ? 0 : 1;
      SetControlValue(210, v);
      SetControlImage(210, v ? "cycle_on.bmp" : "cycle_off.bmp", 66);
      RedrawControl(kKfMainTab, 1);
      return 1;
    }
    case 212:
      return OnStartUp(previous);
    case kKfSkinCombo:
      return Skin(previous);
    case kKfLanguageCombo:
      return Language();
    case 218: case 220: case 221: case 222:
      if (GetControlValue(control) != previous) {
        KeenforgeRunAutoRules();
        Render();
      }
      return 1;
    case 224: case 225: case 226:
      // These settings affect the picture only under the soft-proof entry, so no render is made at
      // other zooms.
      if (GetControlValue(control) != previous && GetControlValue(kZoomList) == kSoftproofEntry) {
        KeenforgeRunAutoRules();
        Render();
      }
      return 1;
    case 228: case 229: case 231: case 233:
      FixHalos();
      Render();
      return 1;
    case kKfPreviewSets:
      return PreviewSets(previous);
    case kMinimise:
      KeenforgeShowMainWindow(SW_MINIMIZE);
      return 1;
    case kMaximise:
      return Maximise();
    case kClose:
      // Cancel's change event runs Closing, which saves what has to be saved. The cancel action
      // must be called separately and after it.
      FireEvent(kCancel, EventChange, -1);
      DoControlAction(ActionCancel);
      return 1;
    case kCancel: case kOk:
      return Closing(c, control);
    default: {
      // Controls without a case go to the automatic sheet. A negative answer means it did not
      // handle the control and becomes 0, so the control's action follows.
      const int32_t r = KeenforgeAutoSheetChange(control, previous);
      return r < 0 ? 0 : r;
    }
  }
}

int32_t HelpBox(int32_t control) {
  if (!GetControlValue(kKfHelpUpdates) || (GetControlState(kFullPicture) & 1)) return 0;
#if !VM_PLUGIN_BUILD
  if (ShowShellHelpText(control, kKfHelpText)) {
    // Recorded here too, as this path does not go through ShowHelp.
    gKfHelpSource = control;
    RedrawControl(kKfHelpUpdates, 0);
    return 1;
  }
#endif
  ShowHelp(control);
  const bool skinned = IsSkinActive() && gParams->skinPaletteIndex > 0;
  SetControlTextColor(kKfHelpText, skinned ? COLORREF(GetSkinPanelColor()) : RGB(0, 0, 0));
  RedrawControl(kKfHelpUpdates, 0);
  return 1;
}

// Releasing Shift while the strips are offered withdraws the offer: no strip is chosen, and
// selecting the tool again restores its cursor. Other keys and states are left alone.
int32_t KeyUp(int32_t key) {
  if (key != VK_SHIFT || Ints()[2] != kKfDragStrip) return 0;
  FireEvent(kKfHandTool + gKeenforgeTool, EventChange, -1);
  Ints()[2] = kKfDragIdle;
  return 1;
}

}  // namespace

// Brings the automatic settings and the print size up to date after something they depend on has
// changed. It does not call Render itself, so callers that need a new picture do so afterwards.
void KeenforgeRunAutoRules() {
  KeenforgeAutoSharpen();
  KeenforgeAutoSurface();
  KeenforgeAutoRadius();
  KeenforgeShowPrintSize();
}

// Start corner, then end corner, in image pixels. The corners are not sorted: after a drag up and
// to the left, the second one holds the smaller values.
KfSampleRect KeenforgeSampleRect() {
  const double* r = gContext.product.reals;
  return {int32_t(r[0]), int32_t(r[10]), int32_t(r[1]), int32_t(r[11])};
}

void KeenforgeSetSampleRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  double* r = gContext.product.reals;
  r[0] = x0, r[10] = y0, r[1] = x1, r[11] = y1;
}

int32_t KeenforgeCloakMarkerPath(char* out) {
  return GetUserFilePath(out, kKeenforgeProductFolder, "cloakkf.ini", 1, kKeenforgeRegistryPath);
}

// Returns 0 if no path could be made, otherwise the writer's result. Closing takes a non-zero
// result to mean the file is written.
int32_t KeenforgeWriteSettingsFile() {
  char path[kSettingsPathSize];
  if (!GetUserFilePath(path, kKeenforgeProductFolder, "Keenforge2.ini", 1, kKeenforgeRegistryPath)) return 0;
  return KeenforgeWritePresetFile(path);
}

int32_t KeenforgeWriteDialogSettings() {
  char path[kSettingsPathSize];
  if (!GetUserFilePath(path, kKeenforgeProductFolder, "KFdialog.ini", 1, kKeenforgeRegistryPath)) return 0;
  return KeenforgeWriteDialogIni(path, "Keenforge2.10", 1, gKeenforgeTool);
}

int32_t KeenforgeHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous) {
  FilterContext* c = context ? context : &gContext;
  // Noted before the event is examined, so the flag stays set even if the change is taken back
  // later, as when the question for control 202 is declined.
  if (eventCode == EventChange && IsPreference(control) && !gKeenforgeStarting) gKfPreferencesChanged = 1;
  switch (eventCode) {
    case EventShown:
#if !VM_PLUGIN_BUILD
      if (GetArrayPointer(kArrayFullSource)) {
        PumpMessages();
        RecomputePreview();
      }
#endif
      if (GetDialogShowState() != SW_SHOWMAXIMIZED) {
        // Uses timer 0's handler to stop that timer and ask for the first render.
        FireEvent(0, EventTimer, 0);
        PumpMessages();
      }
      return 0;
    case 36:
      return KeenforgeMenuHighlight(c, control, previous);
    case EventContextMenu:
      return control == kKfPreviewSets ? KeenforgePreviewSetMenu() : 0;
    case EventTimer:
      return Timer(control);
    case EventKeyDown:
      return KeenforgeKeyDown(control);
    case EventKeyUp:
      return KeyUp(control);
    case EventRefresh:
      return KeenforgeProductCommand(c, control, previous);
    case EventDraw:
      if (control == 251) {
        if (c->savedIntegers[0] == kStartMarker) RedrawControl(kKfPreviewSets, 1);
        return 1;
      }
      if (control == kKfNavigator) {
        DrawNavigator(kKfNavigator, 19);
        return 1;
      }
      return 0;
    case EventZoom: case EventPan:
      if (GetControlValue(kKfInfoTab) == 1) {
        DrawNavigator(kKfNavigator, 19);
        return 1;
      }
      return 0;
    case EventSize:
      return 0;
    case EventLayoutDone:
      if (GetControlValue(kKfInfoTab) == 1) DrawNavigator(kKfNavigator, 19);
      // Under Fit the factor depends on the preview's size, so it has to be worked out again after
      // a new layout.
      if (c->dialogShown && GetControlValue(kZoomList) == kFitEntry) {
        RedrawDialog();
        ZoomPreview(kZoomFit, 1);
        FireEvent(kPreview, EventZoom, 0);
      }
      return 0;
    case EventMouseEnter:
      return HelpBox(control);
    case EventDoubleClick:
      if (control == 141 || control == 144 || control == 147) return ColourBox(control, true);
      return KeenforgeDoubleClick(control);
    case EventValueChanged:
      // Values set during start-up are not the user's doing and must not count as manual
      // overrides.
      return gKeenforgeStarting ? 0 : KeenforgeManualOverride(control);
    default:
      break;
  }
  if (control == kPreview) {
    const int32_t r = PreviewEvent(eventCode);
    if (r >= 0) return r;
  }
  if (eventCode == EventMouseMove && control == kKfNavigator) {
    TrackNavigatorMouse(kKfNavigator, 19);
    return 1;
  }
  // Changes fired while the dialog is starting are ignored, so filling in the controls does not
  // trigger renders, menus or questions.
  if (eventCode != EventChange || gKeenforgeStarting) return 0;
  return Change(c, control, previous);
}

// Maps a zoom to its list entry and never yields 10 or 25. Magnification 2 gives entry 9 and 8
// gives 3; values from 9 to 11 also fall to 3. Reduction 2 gives 12, 12 gives 22, 13 and 14 give
// 23, and anything larger gives 24.
int32_t KeenforgeZoomEntry(int32_t reduction, int32_t magnification) {
  if (magnification >= 32) return 0;
  if (magnification >= 16) return 1;
  if (magnification >= 12) return 2;
  if (magnification >= 2) return 11 - std::min(magnification, 8);
  if (reduction <= 1) return 11;
  if (reduction <= 12) return 10 + reduction;
  return reduction <= 14 ? 23 : 24;
}

// Finds the entry one step on. Button 86 zooms in and any other value zooms out.
int32_t KeenforgeZoomStep(int32_t entry, int32_t button, bool shift, bool ctrl) {
  int32_t magnification = 1, reduction = 1;
  // An entry without a factor of its own starts from the preview's present reduction.
  if (!ZoomFromListIndex(entry, &magnification, &reduction) || reduction < 1) {
    magnification = 1, reduction = std::max(gPreview.zoom, 1);
  }
  const bool magnified = magnification > 1, reduced = magnification == 1 && reduction > 1;
  if (button == 86) {
    // With Shift or Ctrl, a reduced picture goes to entry 11, which is full size, and any other to
    // the strongest magnification.
    if (shift || ctrl) return reduced ? 11 : 0;
    if (magnified) {
      magnification = magnification >= 16 ? 32 : magnification == 12 ? 16 : magnification == 8 ? 12 : magnification + 1;
    } else if (reduction == 1) {
      magnification = 2;
    } else {
      --reduction;
      // Reductions 13 and 15 are passed over: from 16 the steps are 14, then 12. Zooming out does
      // the same upwards and stops at 16.
      if (reduction == 13 || reduction == 15) --reduction;
    }
  } else {
    if (ctrl) return magnified ? 11 : 24;
    // Shift leads a picture that is not magnified to Fit, where Ctrl leads to the strongest
    // reduction.
    if (shift) return magnified ? 11 : 26;
    if (magnified) {
      magnification = magnification >= 32 ? 16 : magnification == 16 ? 12 : magnification == 12 ? 8 : magnification - 1;
    } else {
      ++reduction;
      if (reduction == 13 || reduction == 15) ++reduction;
      reduction = std::min(reduction, 16);
    }
  }
  return KeenforgeZoomEntry(reduction, magnification);
}

// Divides the range into five strips numbered 0 to 4. From 0 to 503 a vertical strip is 100 wide,
// so position 250 lies in strip 2, and strip 4 takes the remainder from 400 on. Horizontal strips
// are one pixel larger. Positions before the start count as strip 0; a range too small to divide
// gives 4.
int32_t KeenforgeSplitStrip(int32_t position, int32_t start, int32_t end, bool horizontal) {
  const int32_t size = horizontal ? (end - start) / 5 + 1 : (end - start) / 5;
  if (size <= 0) return 4;
  for (int32_t k = 0; k < 4; ++k)
    if (position >= start + k * size && position < start + (k + 1) * size) return k;
  return position < start ? 0 : 4;
}

// From strip 0 to 4 the amount becomes none, half, unchanged, one and a half times and double.
// Integer division rounds down: 5 gives 0, 2, 5, 7 and 10.
int32_t KeenforgeStripAmount(int32_t strip, int32_t value) {
  switch (strip) {
    case 0: return 0;
    case 1: return value / 2;
    case 3: return value * 3 / 2;
    case 4: return value * 2;
    default: return value;
  }
}
