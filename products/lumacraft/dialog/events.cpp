// LumacraftHandleEvent: the order in which events are examined, the product
// commands, timers, keys, the window events, value changes, the Auto Mask
// combo boxes, the controls' own reactions, the skin, maximise and restore,
// the manual, the full-window picture and the closing of the dialog. Non-zero:
// consumed; zero: the control's action follows (for most controls a render).
#include "products/lumacraft/dialog/LumacraftEvents.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftImages.h"
#include "products/lumacraft/render/LumacraftDriver.h"

#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Histograms.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#include "host/standalone/ShellControls.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>


namespace {

constexpr int32_t kManualButton = 80, kOk = 255, kCancel = 254;
constexpr int32_t kZoomOut = 90, kZoomIn = 91, kFitButton = 138, kHundredButton = 139;
constexpr int32_t kFitEntry = 26, kHundredEntry = 11;
constexpr int32_t kMinimise = 237, kMaximise = 238, kClose = 239;
constexpr int32_t kOnStartUp = 81;
constexpr uint32_t kLivePreviewBit = 1;
constexpr char kPictureFile[] = "imagedatalc.dll";

int32_t gHelpSource = -1;  // the control whose help is shown, shown again in a new language

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
// The top bit of a key state marks a pressed key, which makes the signed value negative.
bool Held(int32_t state) { return state < 0; }
bool CtrlHeld() { return Held(GetDialogKeyState(VK_CONTROL)); }
char* Text(int32_t slot) { return gContext.product.texts[slot]; }
constexpr size_t kTextBytes = sizeof gContext.product.texts[0];
// Runs a control's change handling without a change: the current value is also passed as the
// previous one, so handlers that compare the two see no difference.
void Change(int32_t ctl) { FireEvent(ctl, EventChange, V(ctl)); }

// Bit 0 of the state is the visible bit; ShowPicture sets state 3 and HidePicture sets 0.
bool PictureShown() { return (GetControlState(kLcPicture) & 1) != 0; }

// ---- the full-window picture ----

// A product file beside the module, else in the installation's folder.
void ProductFilePath(const char* name, char* out, size_t size) {
  // This first candidate stays in out when the file is missing and the registry names no folder,
  // so the caller gets a path in either case and has to cope with a failed open.
  std::snprintf(out, size, "%s%s", GetModuleFolder(), name);
  if (FileExists(out)) return;
  char install[MAX_PATH] = {};
  SetRegistryRoot(HKEY_LOCAL_MACHINE);
  SetRegistryPath("%s", LumacraftRegistryKey());
  if (ReadRegistryString(install, sizeof install, "InstallPath") && install[0]) {
    // The separator is added only where the stored folder lacks one. Reading install[n - 1] relies
    // on the test above that the string is not empty.
    const size_t n = std::strlen(install);
    std::snprintf(out, size, "%s%s%s", install, install[n - 1] == '\\' ? "" : "\\", name);
  }
  // The root and path are shared framework state. They go back to the user's key so that later
  // reads and writes of settings do not land in the machine's key.
  SetRegistryRoot(HKEY_CURRENT_USER);
  SetRegistryPath("%s", LumacraftRegistryKey());
}

void StretchPicture() {
  SetControlPosition(kLcPicture, 0, 0, GetDialogClientWidth(), GetDialogClientHeight());  // dialog units
  // The whole control is invalidated with erasing, since a new size changes every pixel of the
  // stretched picture and not just the uncovered strip.
  if (HWND w = gParams->controls[kLcPicture].window) InvalidateRect(w, nullptr, TRUE);
}

// The dialog's other windows step aside while the picture covers them (it
// would otherwise be painted over), and come back as they were.
std::vector<HWND> gCovered;

// EnumChildWindows also visits the children of children, so the parent test keeps the list to
// direct children. Windows that are already hidden are not recorded, or HidePicture would reveal
// them later. TRUE keeps the enumeration going.
BOOL CALLBACK CoverWindow(HWND w, LPARAM picture) {
  if (GetParent(w) == gDialogWindow && w != reinterpret_cast<HWND>(picture) && IsWindowVisible(w)) {
    gCovered.push_back(w);
    ShowWindow(w, SW_HIDE);
  }
  return TRUE;
}

void ShowPicture() {
  // These three are switched by control state, and HidePicture gives them state 3 again; the other
  // windows are hidden and restored through gCovered.
  for (int32_t ctl : {kManualButton, kOk, kCancel}) SetControlState(ctl, 0);
  ProductFilePath(kPictureFile, Text(kLcFilePath), kTextBytes);
  // Drawn stretched over the control, not centred.
  ClearControlStyle(kLcPicture, SS_CENTERIMAGE);
  SetControlStyle(kLcPicture, SS_REALSIZECONTROL);
  // The framework loads pictures of the module's folder by name only.
  char beside[kTextBytes];
  std::snprintf(beside, sizeof beside, "%s%s", GetModuleFolder(), kPictureFile);
  SetControlImage(kLcPicture, std::strcmp(beside, Text(kLcFilePath)) == 0 ? kPictureFile : Text(kLcFilePath), 66);
  StretchPicture();
  SetControlState(kLcPicture, 3);
  HWND picture = gParams->controls[kLcPicture].window;
  // CoverWindow only appends, so the list has to be empty before each enumeration.
  gCovered.clear();
  if (gDialogWindow) EnumChildWindows(gDialogWindow, CoverWindow, reinterpret_cast<LPARAM>(picture));
  SetControlZOrder(kLcPicture, 0);
}

void HidePicture() {
  SetControlImage(kLcPicture, "", 66);
  SetControlState(kLcPicture, 0);
  // A recorded window may have been destroyed in the meantime, hence the IsWindow test. SW_SHOWNA
  // shows it without activating it, so the focus does not jump from window to window.
  for (HWND w : gCovered)
    if (IsWindow(w)) ShowWindow(w, SW_SHOWNA);
  gCovered.clear();
  for (int32_t ctl : {kManualButton, kOk, kCancel}) SetControlState(ctl, 3);
  RedrawDialog();
}

// ---- commands ----

void ShowHistogram() {
  DrawHistogram(kLcHistograms, kLcHistogram, V(kLcHistoType), V(89), 92, 88, V(77), kLcLongTexts, 88, 92, 0);
}

// The texts are loaded before the mode layout runs, and both happen under the update lock so that
// the dialog is not painted half translated. The help box is filled last, from the control
// remembered in gHelpSource.
int32_t Language() {
  LockDialogUpdate(1);
  LumacraftLoadLanguage(V(kLcLanguageCombo));
  LumacraftApplyModeLayout(V(kLcMode));
  LockDialogUpdate(0);
  if (gHelpSource >= 0) LumacraftShowHelpFor(gHelpSource);
  return 0;
}

// Commands travel as EventRefresh events: the command number takes the place of the control and
// the argument that of the previous value. An unknown number returns 0.
int32_t Command(int32_t command, int32_t argument) {
  switch (command) {
    case kLcCommandDrawHistogram: ShowHistogram(); return 1;
    case kLcCommandComputeHistograms: ComputeHistograms(kLcHistograms, 1, 0); return 1;
    case kLcCommandWriteSettings: return LumacraftWriteSettings();
    case kLcCommandReadSettings: return LumacraftReadSettings(argument);
    case kLcCommandModeLayout: return LumacraftApplyModeLayout(argument);
    case kLcCommandSelectSpot: return LumacraftSelectSpot(argument);
    case kLcCommandDeleteSpot: return LumacraftDeleteSpot();
    case kLcCommandReset: return LumacraftResetDefaults(argument);
    case kLcCommandLog: return LumacraftLogSettings();
    case kLcCommandLanguage: return Language();
    default: return 0;
  }
}

// ---- timers and keys ----

int32_t Timer(int32_t timer) {
  if (timer == 0) {
    // Timer 0 is cleared before the render so that one start leads to one render. EventShown also
    // comes through here without a running timer, by firing the event itself.
    SetControlTimer(0, 0, 0);
    return LumacraftRenderNow();
  }
  if (timer == 5) LumacraftAskWelcome();  // stops the timer, applies the skin, asks
  return 0;
}

bool OverPreview() { return GetPreviewMouseX() >= 0 && GetPreviewMouseY() >= 0; }

// The focus can be on the dialog item or on the framework's control window, so both are asked.
bool PreviewHasFocus() {
  HWND focus = GetFocus();
  return (focus && gDialogWindow && focus == GetDlgItem(gDialogWindow, kItemPreview)) ||
         ControlHasFocus(kLcPreviewControl);
}

// The event goes back through LumacraftHandleEvent, which hides a shown picture and then calls
// LumacraftChooseTool, so a key does the same as a click on the button.
int32_t ToolKey(int32_t tool) {
  FireEvent(tool, EventChange, V(tool));
  return LumacraftRenderNow();
}

// The keys are tried in three groups: the zoom keys with Ctrl, the keys that work in every mode,
// and the spot keys. A Ctrl combination outside the first group falls through, so Ctrl+R resets
// just as R does.
int32_t KeyDown(int32_t key, int32_t mode) {
  const bool ctrl = CtrlHeld();
  if (ctrl) {
    switch (key) {
      case VK_ADD: Change(kZoomIn); return 1;
      case VK_SUBTRACT: Change(kZoomOut); return 1;
      case '0': case VK_NUMPAD0: Change(kFitButton); return 1;
      case '1': case VK_NUMPAD1: Change(kHundredButton); return 1;
      default: break;
    }
  }
  switch (key) {
    case 'R':
      Change(kLcResetButton);
      return LumacraftRenderNow();
    case VK_SPACE:
      // Away from the preview the space bar is reported as not consumed, which leaves it to the
      // control that has the focus.
      return OverPreview() ? ToolKey(kLcHandTool) : 0;
    case 'H': return ToolKey(kLcHandTool);
    case 'V': return ToolKey(kLcCrossTool);
    case 'I': return ToolKey(kLcEyedropperTool);
    case 'S': return ToolKey(kLcSplitTool);
    case 'B':
      // A second B changes nothing while the picture is up; the picture goes away with a click, a
      // value change or an opened list.
      if (!PictureShown()) ShowPicture();
      return 0;
    default: break;
  }
  if (!LcSpotMode(mode)) return 0;
  if (key == VK_DELETE || key == VK_BACK) {
    FireEvent(kLcCommandDeleteSpot, EventRefresh, 0);
    return LumacraftRenderNow();
  }
  // Arrow keys move spots only while the preview has the focus. Otherwise they are left to sliders
  // and lists, which need them for their own values.
  if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT)
    return PreviewHasFocus() ? LumacraftArrowKey(key) : 0;
  int32_t digit = -1;
  if (key >= '0' && key <= '9') digit = key - '0';
  else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) digit = key - VK_NUMPAD0;
  if (digit < 0) return 0;
  // Digits count from one and spots from zero: 1 selects spot 0, 9 selects spot 8 and 0 selects
  // spot 9. With three spots, key 4 gives index 3 and is ignored.
  const int32_t spot = digit == 0 ? 9 : digit - 1;
  if (spot >= LumacraftSpotCount()) return 0;
  FireEvent(kLcCommandSelectSpot, EventRefresh, spot);
  return LumacraftRenderNow();
}

// ---- value changes (event 20) ----

int32_t Band(int32_t v, std::initializer_list<int32_t> bounds) {
  // Returns how many bounds v has reached, so the bounds must ascend. A value equal to a bound
  // belongs to the band above it: 55 in {32, 55, 106, 149} gives 2, and 149 or more gives 4.
  int32_t i = 0;
  for (int32_t b : bounds) {
    if (v < b) return i;
    ++i;
  }
  return i;
}

// The Auto Mask combo boxes follow the Fine-Tune sliders.
void FineTuneToCombos(int32_t ctl) {
  switch (ctl) {
    case kLcThreshold: SetControlValue(130, Band(V(ctl), {32, 55, 106, 149})); break;
    case kLcRange: SetControlValue(131, V(ctl) > 49 ? 1 : 0); break;
    case kLcMaskRadius: SetControlValue(134, Band(V(ctl), {150, 450, 750, 1500})); break;
    case kLcColorFilter: {
      const int32_t v = V(ctl);
      // The scale is circular, so both of its ends belong to entry 0. The other bands lie around
      // the values that AutoMaskCombo sets: 43 gives 5, 85 gives 1, 128 gives 3, 171 gives 2 and
      // 213 gives 4.
      SetControlValue(135, v < 21 || v > 234 ? 0 : v <= 63 ? 5 : v <= 105 ? 1 : v <= 148 ? 3 : v <= 191 ? 2 : 4);
      break;
    }
    // Combo 133 depends on Shift alone but combo 132 on both sliders, so a change of either one
    // works out both. Shift 25 without Anti-Halo sets both combos to 1; Anti-Halo 75 without Shift
    // sets 132 to 5.
    case kLcShift: case kLcAntiHalo: {
      const int32_t shift = V(kLcShift), halo = V(kLcAntiHalo);
      const int32_t byShift = Band(shift, {12, 37, 62});
      SetControlValue(133, byShift);
      if (halo == 0) SetControlValue(132, byShift);
      else if (shift == 0) SetControlValue(132, halo < 62 ? 4 : 5);
      else SetControlValue(132, halo < 62 && shift < 12 ? 6 : 7);
      break;
    }
    default: break;
  }
}

int32_t ValueChanged(int32_t ctl) {
  // Without themes the sliders' backgrounds show the colour their value stands for. Fade is a
  // percentage turned into grey, so 50 gives 127; for other controls a negative track colour means
  // that there is nothing to paint.
  if (!AreThemesActive()) {
    if (ctl == kLcFade) {
      const int32_t g = std::clamp(V(kLcFade) * 255 / 100, 0, 255);
      SetControlBackColor(kLcFade, RGB(g, g, g));
    } else {
      const int32_t colour = LumacraftTrackColour(ctl, V(ctl));
      if (colour >= 0) SetControlBackColor(ctl, COLORREF(colour));
    }
  }
  FineTuneToCombos(ctl);
  // From here on the control number decides which stored data follows the change. Colour controls
  // are stored under the entry now chosen in 74, unlike in ControlChanged, where the entry being
  // left is needed.
  if (ctl >= 60 && ctl <= 65) LumacraftStoreSpotControls();
  if (ctl == 70 || ctl == 71 || ctl == 73 || ctl == 76) LumacraftStoreColourControls(V(74));
  if (ctl >= 31 && ctl <= 33) LumacraftSetColourBox(kLcColourBox1, V(31) + 127, V(32) + 127, V(33) + 127);
  if (ctl >= 51 && ctl <= 53) LumacraftSetColourBox(kLcColourBox2, V(51) + 127, V(52) + 127, V(53) + 127);
  return 0;
}

// ---- the Auto Mask combo boxes (event 3 on 130 to 135) ----

int32_t AutoMaskCombo(int32_t combo) {
  // The combo boxes describe the sliders of mask method 4, so choosing from any of them first
  // switches to that method. The chosen entry is then turned into slider values, the reverse of
  // FineTuneToCombos.
  SetControlValue(kLcMaskMethod, 4);
  SetControlValue(kLcStretch, 1);
  const int32_t e = V(combo);
  auto pick = [e](std::initializer_list<int32_t> values) {
    // An entry outside the list takes the nearest end, so a combo box without a selection (-1)
    // acts like entry 0.
    const int32_t i = std::clamp(e, 0, int32_t(values.size()) - 1);
    return values.begin()[i];
  };
  switch (combo) {
    case 130: SetControlValue(kLcThreshold, pick({21, 43, 85, 128, 171})); break;
    case 131: {
      // Entry 1 hides 132 with its partner 142 and shows 133 with 143; any other entry does the
      // opposite. The Range values 100 and 0 lie on either side of the limit 49 in
      // FineTuneToCombos, so the combo box keeps its entry.
      const bool low = e == 1;
      for (int32_t ctl : {132, 142}) SetControlState(ctl, low ? 0 : 3);
      for (int32_t ctl : {133, 143}) SetControlState(ctl, low ? 3 : 0);
      SetControlValue(kLcRange, low ? 100 : 0);
      break;
    }
    case 132:
      // The two lists are read as columns of one table: entry 5 means Anti-Halo 75 with Shift 0,
      // entry 6 means Anti-Halo 50 with Shift 25.
      SetControlValue(kLcAntiHalo, pick({0, 0, 0, 0, 50, 75, 50, 75}));
      SetControlValue(kLcShift, pick({0, 25, 50, 75, 0, 0, 25, 50}));
      break;
    case 133: SetControlValue(kLcShift, pick({0, 25, 50, 75})); break;
    case 134: SetControlValue(kLcMaskRadius, pick({100, 300, 600, 1000, 2000})); break;
    // The caller passes only 130 to 135, so this branch is combo 135.
    default: SetControlValue(kLcColorFilter, pick({0, 85, 171, 128, 213, 43})); break;
  }
  return 0;
}

// ---- the controls' own reactions (event 3) ----

// The Fine-Tune sliders a mask method shows.
void ShowFineTune(int32_t mode) {
  const int32_t method = V(kLcMaskMethod);
  // Threshold, Anti-Halo, Range (11), Range (9), Shift, Radius, Color Filter.
  static const int32_t kSliders[7] = {kLcThreshold, kLcAntiHalo, kLcRange2, kLcRange, kLcShift, kLcMaskRadius,
                                      kLcColorFilter};
  // One value for each slider in kSliders, in the same order: 1 shows it, 0 hides it and -1 leaves
  // its state alone. With method 4 the last slider is shown in modes 5 and 6 and is not touched in
  // the others.
  int32_t shown[7];
  if (method == 0 || method == 1) {
    const int32_t s[7] = {0, 0, 1, 0, 0, 1, 0};
    std::copy(s, s + 7, shown);
  } else if (method == 2) {
    const int32_t s[7] = {1, 0, 0, 0, 1, 1, 0};
    std::copy(s, s + 7, shown);
  } else if (method == 4) {
    const int32_t s[7] = {1, 1, 0, 1, 1, 1, mode == 5 || mode == 6 ? 1 : -1};
    std::copy(s, s + 7, shown);
  } else {
    // Any other method keeps the sliders as they are.
    return;
  }
  for (int32_t i = 0; i < 7; ++i)
    if (shown[i] >= 0) SetControlState(kSliders[i], shown[i] ? 3 : 0);
}

// The focus point at the centre of the render area, in full-image pixels.
void CentreFocus() {
  const FilterContext& c = gContext;
  const int32_t f = LumacraftFactor();
  // The render area is in reduced pixels and the factor scales it up: an area from 100 to 300 with
  // factor 2 gives (100 + 100) * 2 = 400.
  LcReals()[kLcFocusX] = double(c.renderLeft + (c.renderRight - c.renderLeft) / 2) * f;
  LcReals()[kLcFocusY] = double(c.renderTop + (c.renderBottom - c.renderTop) / 2) * f;
}

int32_t ColourBoxClick(int32_t box) {
  const int32_t which = box == kLcColourBox1 ? 1 : 2;
  // The first click only selects the box and turns the eyedropper on. A click on the box that is
  // already selected, with the eyedropper active, opens the colour dialog.
  if (gLumacraftTool == 2 && LcInts()[kLcSelectedBox] == which) {
    const COLORREF old = GetControlBackColor(box);
    const COLORREF picked = PickColor(old, "%s", "");
    // This value is no valid RGB colour and means that the dialog was cancelled. Returning 1
    // prevents a render, while a picked colour returns 0 and lets the control's action follow.
    if (picked == COLORREF(-1)) return 1;
    const int32_t r = GetRValue(picked), g = GetGValue(picked), b = GetBValue(picked);
    LumacraftSetColourBox(box, r, g, b);
    // The red, green and blue sliders have consecutive numbers, from 31 for the first box and from
    // 51 for the second.
    const int32_t red = which == 1 ? 31 : 51;
    SetControlValue(red, r - 128), SetControlValue(red + 1, g - 128), SetControlValue(red + 2, b - 128);
    return 0;
  }
  LcInts()[kLcSelectedBox] = which;
  LumacraftFrameColourBox(which);
  FireEvent(kLcEyedropperTool, EventChange, V(kLcEyedropperTool));
  return 1;
}

// Opens the colour dialog at once, whichever tool is active and whichever box was selected before.
int32_t ColourBoxDoubleClick(int32_t box) {
  const int32_t which = box == kLcColourBox1 ? 1 : 2;
  LcInts()[kLcSelectedBox] = which;
  LumacraftFrameColourBox(which);
  const COLORREF picked = PickColor(GetControlBackColor(box), "%s", "");
  if (picked == COLORREF(-1)) return 1;
  LumacraftSetColourBox(box, GetRValue(picked), GetGValue(picked), GetBValue(picked));
  return 0;
}

int32_t Skin(int32_t previous) {
  const int32_t skin = V(kLcSkinCombo);
  if (skin == previous) return 1;
  const bool palette = IsSkinActive() && gParams->skinPaletteIndex > 0;
  // A skin palette that is in use is not taken back while the program runs. Choosing 0, or 1 once
  // a skin has been applied, therefore only shows the notice.
  if ((skin == 0 || (skin == 1 && gLumacraftSkinApplied)) && palette) {
    ShowInfoBox("%s", "Please exit and restart to see the standard controls.");
    return 1;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LockDialogUpdate(1);
  ApplySkin(skin);
  if (skin >= 2) {
    SetControlLink(kLcProgressBar, kLcTimingText);
    SetControlState(kLcTimingText, 0);
    SetControlBackColor(kLcHistogram, GetControlBackColor(kLcInfoTab));
    // The tool buttons are numbered in tool order, so the offset finds the active tool's button.
    // Its event runs again to bring the tool in line with the new skin.
    FireEvent(kLcHandTool + gLumacraftTool, EventChange, -1);
  }
  LockDialogUpdate(0);
  if (skin < 2) RedrawDialog();
  SetCursor(old);
  gLumacraftSkinApplied = 1;
  return 1;
}

int32_t Maximise() {
  double* r = LcReals();
  const bool themes = AreThemesActive() != 0;
  // The stored size doubles as the flag: both values zero means not maximised. It must be taken
  // before the window grows, and is cleared after restoring so that the next click maximises
  // again.
  if (r[kLcRestoredWidth] == 0 && r[kLcRestoredHeight] == 0) {
    r[kLcRestoredWidth] = GetDialogClientWidth(), r[kLcRestoredHeight] = GetDialogClientHeight();
    KeenforgeMaximizeWindow();
    SetControlImage(kMaximise, themes ? "min2.bmp" : "min.bmp", 66);
  } else {
    SetDialogPosition(1, -1, -1, int32_t(r[kLcRestoredWidth]), int32_t(r[kLcRestoredHeight]));
    r[kLcRestoredWidth] = r[kLcRestoredHeight] = 0;
    SetControlImage(kMaximise, themes ? "max2.bmp" : "max.bmp", 66);
  }
  DoControlAction(ActionRelayout);
  return 1;
}

int32_t Manual() {
  char path[kSettingsPathSize];
  ProductFilePath("ManualLC.htm", path, sizeof path);
  // ShellExecute reports success with a value above 32; anything up to that is an error code.
  if (ShellExecuteFile("open", path, nullptr, GetModuleFolder()) <= 32) ShowErrorBox("%s", LumacraftLongText(177));
  return 1;
}


int32_t ControlChanged(int32_t ctl, int32_t previous, int32_t mode) {
  switch (ctl) {
    case kLcMode:
      FireEvent(kLcCommandModeLayout, EventRefresh, previous);
      return 0;
    case kLcInstantPreview:
      // The property is set or cleared on every control number, so the choice applies to the whole
      // dialog at once.
      for (int32_t n = 0; n < kControlCount; ++n) {
        if (V(kLcInstantPreview)) SetControlProperties(n, kLivePreviewBit);
        else ClearControlProperties(n, kLivePreviewBit);
      }
      return 0;
    case kLcViewH: case kLcViewN: case kLcViewP: case kLcViewS:
      // Switching one view on clears the other three. Switching it off touches none, so all four
      // may be off.
      if (V(ctl))
        for (int32_t other : {kLcViewH, kLcViewN, kLcViewP, kLcViewS})
          if (other != ctl) SetControlValue(other, 0);
      return 0;
    case kLcPresetMenuButton:
      return LumacraftTopMenu();
    case kLcMaskMethod: {
      // Entry 3 cannot stay selected. Coming from 4 the choice moves on to 2, and from anywhere
      // else to 4, so stepping through the list passes over it. ShowFineTune reads the value
      // afterwards and needs the corrected one.
      if (V(ctl) == 3) SetControlValue(ctl, previous == 4 ? 2 : 4);
      ShowFineTune(mode);
      // Entering the control again makes the help box show the text for the new method.
      FireEvent(kLcMaskMethod, EventMouseEnter, 0);
      return 0;
    }
    case kLcSatMethod1: case kLcSatMethod2: {
      const int32_t v = V(ctl);
      // Entries 1 and 5 are passed over in the direction of travel: from 2 to 0 and from 6 to 4,
      // otherwise up to 2 or 6.
      if (v == 1 || v == 5) SetControlValue(ctl, previous == v + 1 ? v - 1 : v + 1);
      return 0;
    }
    case 35: case 55:
      if (V(ctl) == 1) SetControlValue(ctl, previous == 2 ? 0 : 2);
      return 0;
    case kLcColourBox1: case kLcColourBox2:
      return ColourBoxClick(ctl);
    case kLcMulti:
      // Without multi view the focus point is reset to 0, 0; with it, the point starts at the
      // centre of the area now shown.
      if (!V(kLcMulti)) LcReals()[kLcFocusX] = LcReals()[kLcFocusY] = 0;
      else CentreFocus();
      if (V(kLcSplitView) && gLumacraftTool == 3)
        LumacraftChooseTool(kLcSplitTool);  // the cursor follows the split
      return 0;
    case kLcSplitView: {
      // Entry 1 is passed over here too, which leaves 0 or 2. If the split tool is active, 0 hands
      // over to the hand tool, because there is no split left to drag.
      if (V(ctl) == 1) SetControlValue(ctl, previous == 2 ? 0 : 2);
      if (gLumacraftTool == 3) {
        if (V(ctl) < 2) FireEvent(kLcHandTool, EventChange, -1);
        else LumacraftChooseTool(kLcSplitTool);
      }
      return 0;
    }
    case 74:
      // The controls still hold the values of the entry being left, so they are stored under the
      // previous number before the new entry overwrites them. Control 74 itself already has its
      // new value.
      LumacraftStoreColourControls(previous);
      LumacraftShowColourControls(V(74));
      return 0;
    case kOnStartUp: {
      char path[kTextBytes] = {};
      // Choice 2 needs the path of a current image. Without one the user gets a message and the
      // earlier choice comes back.
      if (V(ctl) == 2 && (!GetCurrentImagePath(path) || !path[0])) {
        ShowErrorBox("%s", LumacraftLongText(168));
        SetControlValue(ctl, previous);
      }
      return 0;
    }
    case kLcResetButton:
      return LumacraftReset();
    case kLcResetArrow:
      return LumacraftResetMenu();
    case kLcLanguageCombo:
      return FireEvent(kLcCommandLanguage, EventRefresh, 0);
    case kLcSkinCombo:
      return Skin(previous);
    case kLcZoomList:
      // The focus is taken from the render area before the zoom changes it, so the centre of the
      // view stays the reference.
      if (V(kLcMulti)) CentreFocus();
      SetControlFocus(kLcZoomList);
      return ZoomFromCombo(kLcZoomList, kZoomIn, kZoomOut, previous);
    case kZoomOut: case kZoomIn:
      if (V(kLcMulti)) CentreFocus();
      ZoomFromButtons(ctl, kLcZoomList, kZoomIn, kZoomOut);
      return 1;
    case 89: case kLcHistoType:
      FireEvent(kLcCommandDrawHistogram, EventRefresh, 0);
      return 1;
    case kLcTopTab:
      if ((mode == 5 || mode == 6 || mode == 10) && gLumacraftTool == 2) {
        const int32_t sheet = V(kLcTopTab);
        // Sheet 1 belongs to the first colour box and sheet 3 to the second, so the eyedropper's
        // target follows the opened sheet. Other sheets keep the last selection.
        if (sheet == 1 || sheet == 3) {
          LcInts()[kLcSelectedBox] = sheet == 1 ? 1 : 2;
          LumacraftFrameColourBox(LcInts()[kLcSelectedBox]);
        }
      }
      return 0;
    case kLcInfoTab:
      // Histograms are computed only when their sheet is opened and the marker says they are out
      // of date. Setting the marker afterwards spares the work on the next visit.
      if (V(kLcInfoTab) == 1 && LcInts()[kLcHistoMarker] != kLcHistogramsCurrent) {
        HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_APPSTARTING));
        FireEvent(kLcCommandComputeHistograms, EventRefresh, 0);
        LcInts()[kLcHistoMarker] = kLcHistogramsCurrent;
        ShowHistogram();
        SetCursor(old);
      }
      return 0;
    case kFitButton: case kHundredButton: {
      const int32_t entry = ctl == kFitButton ? kFitEntry : kHundredEntry;
      // SetControlValue hands back the old entry. The list's own event runs only on a real change,
      // so these buttons zoom exactly as a choice from the list would.
      const int32_t old = SetControlValue(kLcZoomList, entry);
      if (old != entry) FireEvent(kLcZoomList, EventChange, old);
      return 1;
    }
    case kLcPicture:
      HidePicture();
      return 1;
    case kMinimise:
      KeenforgeShowMainWindow(SW_MINIMIZE);
      return 1;
    case kMaximise:
      return Maximise();
    case kClose:
      // The Cancel event runs first, so LumacraftCloseDialog is called before the action that ends
      // the dialog.
      FireEvent(kCancel, EventChange, -1);
      DoControlAction(ActionCancel);
      return 1;
    case kCancel: case kOk:
      return LumacraftCloseDialog(ctl);
    case kManualButton:
      return Manual();
    default:
      break;
  }
  if (ctl >= 130 && ctl <= 135) return AutoMaskCombo(ctl);
  // Each of these belongs to the combo box ten numbers lower and passes the focus on to it: 142
  // goes to 132.
  if (ctl >= 140 && ctl <= 145) {
    SetControlFocus(ctl - 10);
    return 1;
  }
  return 0;
}

bool IsPreference(int32_t ctl) {
  switch (ctl) {
    case 3: case 4: case 77: case 81: case 83: case 86: case kLcMultiCpuOff: return true;
    default: return false;
  }
}

}  // namespace

// Returns 1 so that key and timer handlers can return the call itself and report the event as
// consumed.
int32_t LumacraftRenderNow() {
  DoControlAction(ActionPreview);
  return 1;
}

// The source is remembered first, so that Language can show the same help again in the new
// language.
void LumacraftShowHelpFor(int32_t control) {
  gHelpSource = control;
  std::string text;
  if (control == kLcPreviewControl) {
    // The preview: the tool's help for the mode, then the split view's.
    const int32_t m = V(kLcMode);
    const bool multi = V(kLcMulti) != 0;
    // A single view in a spot mode without split gives text 204, a space and text 208. With a
    // split, the second part is 207 in multi view and 206 otherwise.
    if (LcSpotMode(m) && !multi) text = LumacraftLongText(204);
    else if (LcColourMode(m)) text = LumacraftLongText(205);
    if (!text.empty()) text += " ";
    text += LumacraftLongText(V(kLcSplitView) == 0 ? 208 : multi ? 207 : 206);
  } else {
    text = LumacraftHelpText(control);
  }
  const bool skinned = IsSkinActive() && gParams->skinPaletteIndex > 0;
  SetControlTextColor(kLcHelpBox, skinned ? COLORREF(GetSkinTextColor()) : RGB(0, 0, 0));
  SetControlText(kLcHelpBox, text.c_str());
  RedrawControl(kLcHelpUpdates, 0);
}

int32_t LumacraftHandleEvent(FilterContext*, int32_t control, int32_t eventCode, int32_t previous) {
  const int32_t mode = V(kLcMode);
  // This has to come before every test of control, because for a command that argument is a
  // command number. Commands therefore also work during start-up.
  if (eventCode == EventRefresh) return Command(control, previous);
  // Only changes made while sheet 3 of the info tab is open count as the user's; values set during
  // start-up do not mark the preferences as changed.
  if (eventCode == EventChange && IsPreference(control) && V(kLcInfoTab) == 3 && !gLumacraftStarting)
    gLumacraftPrefsChanged = 1;
  // Any click, value change or opened list hides the full-window picture first.
  if (PictureShown() && (eventCode == EventChange || eventCode == EventValueChanged || eventCode == EventDropDown)) {
    HidePicture();
    // A click on the picture has done its work by closing it. An event of another control goes on
    // and is handled as usual.
    if (control == kLcPicture) return 1;
  }

  // The preview, the tool buttons and the spot menu.
  if (control == kLcPreviewControl) {
    const int32_t r = LumacraftPreviewEvent(eventCode);
    // A negative result means that the preview did not deal with the event, which then goes
    // through the general handling below.
    if (r >= 0) return r;
  }
  if (eventCode == EventChange && control >= kLcHandTool && control <= kLcSplitTool)
    return LumacraftChooseTool(control);  // also the start-up's choice of the stored tool
  if (eventCode == EventChange && control == kLcSpotMenuButton && !gLumacraftStarting)
    return LcSpotMode(mode) ? LumacraftSpotMenu() : 1;

  switch (eventCode) {
    case EventMouseEnter: {
      // The help stays as it is when its updates are switched off or the picture covers the box.
      if (!V(kLcHelpUpdates) || PictureShown()) return 0;
#if !VM_PLUGIN_BUILD
      // The shell's own controls carry the shell's help.
      if (ShowShellHelpText(control, kLcHelpBox)) {
        gHelpSource = control;
        RedrawControl(kLcHelpUpdates, 0);
        return 1;
      }
#endif
      LumacraftShowHelpFor(control);
      return 1;
    }
    case EventShown:
#if !VM_PLUGIN_BUILD
      if (IsImageLoaded()) {
        PumpMessages();
        RecomputePreview();
      }
#endif
      // The first render goes through the handling of timer 0, so it also clears that timer if it
      // is still running.
      if (GetDialogShowState() != SW_SHOWMAXIMIZED) {
        FireEvent(0, EventTimer, 0);
        PumpMessages();
      }
      return 0;
    case EventTimer:
      return Timer(control);
    case EventKeyDown:
      return KeyDown(control, mode);
    case EventFocus: case EventBlur:
      return 1;
    case EventContextMenu:
      return 0;
    case EventTabReset:
      if (control == kLcTopTab) {
        const int32_t sheet = V(kLcTopTab);
        // Resetting a sheet returns its colour box to mid-grey. In the colour replace mode sheet 0
        // also carries the first box.
        if (sheet == 1 || (mode == kLcModeColorReplace && sheet == 0)) LumacraftSetColourBox(kLcColourBox1, 128, 128, 128);
        else if (sheet == 3) LumacraftSetColourBox(kLcColourBox2, 128, 128, 128);
      }
      return 0;
    case EventSize:
      if (PictureShown()) StretchPicture();
      return 0;
    case EventLayoutDone:
      // Layouts that finish before the dialog is shown are ignored. Later ones fit the image again
      // if the zoom list is on its fit entry, since the preview's size may have changed.
      if (gContext.dialogShown) {
        RedrawDialog();
        if (V(kLcZoomList) == kFitEntry) {
          ZoomPreview(kZoomFit, 1);
          FireEvent(kLcPreviewControl, EventZoom, 0);
        }
      }
      return 0;
    case EventDraw:
      if (control == kLcHistogram) return FireEvent(kLcCommandDrawHistogram, EventRefresh, 0);
      return 0;
    case EventDoubleClick:
      if (control == kLcColourBox1 || control == kLcColourBox2) return ColourBoxDoubleClick(control);
      if (control == kLcHandTool) {
        Change(kFitButton);
        return 0;
      }
      if (control == kLcSplitTool) {
        // The hand tool is chosen first, so the split tool is no longer active when its split is
        // removed. The render is asked for here because the value is set directly.
        FireEvent(kLcHandTool, EventChange, -1);
        SetControlValue(kLcSplitView, 0);
        LumacraftRenderNow();
        return 0;
      }
      return 0;
    case EventValueChanged:
      // Start-up fills the controls one after another. Reacting to that would store half-filled
      // settings in the spots and the colour table, so changes count only afterwards.
      return gLumacraftStarting ? 0 : ValueChanged(control);
    case EventChange:
      return gLumacraftStarting ? 0 : ControlChanged(control, previous, mode);
    default:
      return 0;
  }
}
