// TonarchHandleEvent: the order in which events are examined, the keys, the
// three preview tools and the preview gestures, the help texts, the controls
// that re-arrange the dialog, the manual, the skin and language preferences,
// the product commands and the closing of the dialog with Cloak Mode.
// Non-zero: consumed; zero: the control's action follows (for most controls,
// render the preview).
#include "products/tonarch/dialog/Tonarch.h"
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
#include "framework/Threads.h"
#include "framework/skins/Palette.h"
#include "framework/widgets/Histograms.h"
#include "framework/widgets/Navigator.h"
#include "products/keenforge/shared/KeenforgeShared.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellControls.h"
#endif

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

int32_t gTonarchTool = 0;
int32_t gTonarchPrefsChanged = 0;
int32_t gTonarchTabShift = 0;
int32_t gTonarchSkinApplied = 0;
int32_t gTonarchDragAnchor[4] = {0, 0, 0, 0};

namespace {

constexpr uint32_t kImageMode = 66;
constexpr uint32_t kFrameBit = 1;
constexpr int32_t kCommand = EventRefresh;

int32_t* Ints() { return gContext.product.integers; }
double* Reals() { return gContext.product.reals; }
void Render() { DoControlAction(ActionPreview); }
bool DialogCtrlHeld() { return GetDialogKeyState(VK_CONTROL) < 0; }
bool PhysicalCtrlHeld() { return GetPhysicalKeyState(VK_CONTROL) < 0; }
int32_t Mode() { return GetControlValue(kTrMode); }
int32_t Zoom() { return std::max(gContext.zoom, 1); }

bool IsPreference(int32_t ctl) {
  switch (ctl) {
    case kTrStartUp: case kTrSkin: case kTrMultiCpuOff: case kTrLanguage: case kTrResetMenu:
    case kTrInstantPreview: case kTrFxValues: case kTrLogSettings: case kTrHistoZoom:
      return true;
    default:
      return false;
  }
}

void ShowCursorId(int32_t id) {
  Ints()[kTrCursorId] = id;
  SetPreviewCursor(id);
}

// ---- tools --------------------------------------------------------------------------

void Frame(int32_t box, bool on) {
  if (on) SetControlExStyle(box, kFrameBit);
  else ClearControlExStyle(box, kFrameBit);
  RedrawControl(box, 1);
}

int32_t SelectedBox() { return Ints()[kTrSelectedBox] == 2 ? kTrMaskColour2 : kTrMaskColour1; }

const char* EyedropperOff() { return Mode() == 0 ? "eyedropper_grey.bmp" : "eyedropper_off.bmp"; }

int32_t SplitCursor() {
  if (GetControlValue(kTrMultiple)) return kTrCursorFocus;
  const int32_t view = GetControlValue(kTrSplitView);
  return view == 4 || view == 5 ? kTrCursorSplitHorizontal : kTrCursorSplitVertical;
}

int32_t Tool(int32_t button) {
  switch (button) {
    case kTrHandTool:
      gTonarchTool = 0;
      SetControlImage(kTrHandTool, "hand_on.bmp", kImageMode);
      SetControlImage(kTrEyedropperTool, EyedropperOff(), kImageMode);
      SetControlImage(kTrSplitTool, "splitdrag_off.bmp", kImageMode);
      SetPreviewMouseMode(0);
      ShowCursorId(kTrCursorHand);
      Frame(kTrMaskColour1, false);
      Frame(kTrMaskColour2, false);
      return 1;
    case kTrEyedropperTool: {
      if (Mode() == 0) return 1;
      gTonarchTool = 1;
      SetControlImage(kTrEyedropperTool, "eyedropper_on.bmp", kImageMode);
      const int32_t old = SetControlValue(kTrMiddleTab, 2);
      if (old != 2) FireEvent(kTrMiddleTab, EventChange, old);
      SetControlImage(kTrHandTool, "hand_off.bmp", kImageMode);
      SetControlImage(kTrSplitTool, "splitdrag_off.bmp", kImageMode);
      SetPreviewMouseMode(1);
      ShowCursorId(kTrCursorEyedropper);
      Frame(SelectedBox(), true);
      Frame(SelectedBox() == kTrMaskColour1 ? kTrMaskColour2 : kTrMaskColour1, false);
      return 1;
    }
    case kTrSplitTool:
      gTonarchTool = 2;
      SetControlImage(kTrSplitTool, "splitdrag_on.bmp", kImageMode);
      SetControlImage(kTrHandTool, "hand_off.bmp", kImageMode);
      SetControlImage(kTrEyedropperTool, EyedropperOff(), kImageMode);
      SetPreviewMouseMode(1);
      ShowCursorId(SplitCursor());
      Frame(kTrMaskColour1, false);
      Frame(kTrMaskColour2, false);
      if (GetControlValue(kTrSplitView) < 2) {
        SetControlValue(kTrSplitView, 2);
        return 0;
      }
      return 1;
    default:
      return 0;
  }
}

// ---- the preview --------------------------------------------------------------------

void ClampedFocus(int32_t x, int32_t y) {
  const FilterContext& c = gContext;
  x = std::clamp(x, c.renderLeft, std::max(c.renderLeft, c.renderRight - 1));
  y = std::clamp(y, c.renderTop, std::max(c.renderTop, c.renderBottom - 1));
  Reals()[kTrFocusX] = double(x) * Zoom();
  Reals()[kTrFocusY] = double(y) * Zoom();
}

void FocusToCentre() {
  const FilterContext& c = gContext;
  Reals()[kTrFocusX] = double(Zoom() * (c.renderLeft + (c.renderRight - c.renderLeft) / 2));
  Reals()[kTrFocusY] = double(Zoom() * (c.renderTop + (c.renderBottom - c.renderTop) / 2));
}

void HelpColour() {
  const bool skinned = gTonarchSkinApplied && GetControlValue(kTrSkin) > 1 && IsSkinActive();
  SetControlTextColor(kTrHelpText, skinned ? COLORREF(GetSkinPanelColor()) : RGB(0, 0, 0));
}

int32_t PickOutputColour(int32_t x, int32_t y) {
  if (!gContext.accessors.getOutput) return 0;
  int32_t rgb[3];
  for (int32_t p = 0; p < 3; ++p) {
    int32_t v = gContext.accessors.getOutput(x, y, gContext.planes >= 3 ? p : 0);
    if (gContext.imageMode > 9) v /= 128;
    rgb[p] = std::clamp(v, 0, 255);
  }
  const int32_t box = SelectedBox();
  const COLORREF colour = RGB(rgb[0], rgb[1], rgb[2]);
  SetControlBackColor(box, colour);
  SetControlValue(box, int32_t(colour));
  const int32_t tolerance = box == kTrMaskColour1 ? kTrMaskColour1Tolerance : kTrMaskColour2Tolerance;
  if (GetControlValue(tolerance) != 0) Render();
  return 0;
}

int32_t PreviewEvent(int32_t eventCode) {
  const int32_t x = GetMousePosition(kTrPreview, 0), y = GetMousePosition(kTrPreview, 1);
  int32_t& drag = Ints()[kTrDragState];
  switch (eventCode) {
    case EventMouseEnter: {
      if (!GetControlValue(kTrHelpOn)) return 1;
      const char* text = TonarchLongText(182);
      if (!text[0]) text = TonarchLongText(256);
      if (!text[0]) return 1;
      HelpColour();
      SetControlText(kTrHelpText, text);
      RedrawControl(kTrHelpOn, 0);
      return 1;
    }
    case EventLeftDown:
      if (gTonarchTool == 2) {
        gTonarchDragAnchor[0] = x * Zoom();
        gTonarchDragAnchor[1] = y * Zoom();
        gTonarchDragAnchor[2] = int32_t(Reals()[kTrFocusX]);
        gTonarchDragAnchor[3] = int32_t(Reals()[kTrFocusY]);
        drag = kTrDragging;
      } else if (gTonarchTool == 1 && x >= 0 && y >= 0) {
        return PickOutputColour(x, y);
      }
      return 0;
    case EventMouseMove:
      if (drag == kTrDragging) {
        if (GetControlValue(kTrMultiple)) {
          ClampedFocus(x, y);
        } else {
          Reals()[kTrFocusX] = gTonarchDragAnchor[2] + (x * Zoom() - gTonarchDragAnchor[0]);
          Reals()[kTrFocusY] = gTonarchDragAnchor[3] + (y * Zoom() - gTonarchDragAnchor[1]);
        }
        Render();
      } else if (GetControlValue(kTrLowerTab) == kTrInfoSheet && x >= 0) {
        UpdateColorReadout(kTrCursorColour, kTrRgbText, kTrHslText, kTrPositionText);
      }
      return 1;
    case EventLeftUp:
      if (gTonarchTool != 2) return 0;
      if (GetControlValue(kTrMultiple)) ClampedFocus(x, y);
      drag = 0;
      Render();
      return 1;
    case EventDraw:
      if (Ints()[kTrReadyMarker] == kTrDialogReady)
        for (int32_t ctl : {kTrPreviewSets, kTrHandTool, kTrEyedropperTool, kTrSplitTool}) RedrawControl(ctl, 1);
      return 1;
    default:
      return 0;
  }
}

// ---- help ---------------------------------------------------------------------------

int32_t HelpText(int32_t control) {
  if (!GetControlValue(kTrHelpOn)) return 1;
#if !VM_PLUGIN_BUILD
  if (ShowShellHelpText(control, kTrHelpText)) {
    RedrawControl(kTrHelpOn, 0);
    return 1;
  }
#endif
  const int32_t id = control == kTrSContrast && !GetControlValue(kTrOneContrast) ? 244 : control;
  const char* text = TonarchLongText(id);
  if (!text[0]) text = TonarchLongText(256);
  if (text[0]) {
    HelpColour();
    SetControlText(kTrHelpText, text);
  }
  RedrawControl(kTrHelpOn, 0);
  return 1;
}

// ---- keys ---------------------------------------------------------------------------

int32_t KeyDown(int32_t key) {
  const bool ctrl = DialogCtrlHeld();
  auto fire = [](int32_t ctl) { FireEvent(ctl, EventChange, GetControlValue(ctl)); };
  switch (key) {
    case VK_ADD: if (!ctrl) return 0; fire(kTrZoomIn); return 1;
    case VK_SUBTRACT: if (!ctrl) return 0; fire(kTrZoomOut); return 1;
    case '0': case VK_NUMPAD0: if (!ctrl) return 0; fire(kTrFit); return 1;
    case '1': case VK_NUMPAD1: if (!ctrl) return 0; fire(kTrHundred); return 1;
    case VK_SPACE:
      if (GetMousePosition(kTrPreview, 0) < 0 || GetMousePosition(kTrPreview, 1) < 0) return 0;
      fire(kTrHandTool);
      return 1;
    case 'H': fire(kTrHandTool); return 1;
    case 'I': fire(kTrEyedropperTool); return 1;
    case 'S': fire(kTrSplitTool); Render(); return 1;
    case 'R': fire(kTrReset); Render(); return 1;
    default: return 0;
  }
}

// ---- the other change events --------------------------------------------------------

int32_t SkipSeparators(int32_t ctl, int32_t previous, int32_t a, int32_t b) {
  const int32_t v = GetControlValue(ctl);
  if (v != a && v != b) return v;
  const int32_t now = previous == v + 1 ? v - 1 : v + 1;
  SetControlValue(ctl, now);
  return now;
}

int32_t SplitView(int32_t previous) {
  if (GetControlValue(kTrSplitView) == 1) SetControlValue(kTrSplitView, previous == 2 ? 0 : 2);
  if (gTonarchTool == 2) {
    if (GetControlValue(kTrSplitView) < 2) {
      FireEvent(kTrHandTool, EventChange, 0);
    } else {
      ShowCursorId(SplitCursor());
    }
  }
  return 0;
}

int32_t ChooseColour(int32_t box) {
  const COLORREF old = GetControlBackColor(box);
  const COLORREF picked = PickColor(old, "%s", TonarchShortText(83));
  if (picked == COLORREF(-1)) return 1;
  SetControlBackColor(box, picked);
  SetControlValue(box, int32_t(picked));
  return 0;
}

void SelectBox(int32_t box) {
  Ints()[kTrSelectedBox] = box == kTrMaskColour2 ? 2 : 1;
  Frame(box, true);
  Frame(box == kTrMaskColour1 ? kTrMaskColour2 : kTrMaskColour1, false);
}

int32_t ColourBox(int32_t box) {
  if (gTonarchTool == 1 && SelectedBox() == box) return ChooseColour(box);
  SelectBox(box);
  FireEvent(kTrEyedropperTool, EventChange, 0);
  return 1;
}

int32_t OpenManual() {
  char path[MAX_PATH * 2];
  std::snprintf(path, sizeof path, "%s\\%s", gContext.moduleFolder, kTonarchManual);
  // The module folder ends with its backslash: one is enough.
  const size_t n = std::strlen(gContext.moduleFolder);
  if (n && gContext.moduleFolder[n - 1] == '\\') std::snprintf(path, sizeof path, "%s%s", gContext.moduleFolder, kTonarchManual);
  if (!FileExists(path)) {
    char install[MAX_PATH] = {};
    SetRegistryRoot(HKEY_LOCAL_MACHINE);
    SetRegistryPath("%s", kTonarchRegistryPath);
    if (ReadRegistryString(install, sizeof install, "InstallPath") && install[0])
      std::snprintf(path, sizeof path, "%s\\%s", install, kTonarchManual);
    SetRegistryRoot(HKEY_CURRENT_USER);
  }
  if (ShellExecuteFile("open", path, nullptr, gContext.moduleFolder) <= 32) ShowErrorBox("%s", TonarchLongText(264));
  return 0;
}

void FullSkinLinks() {
  SetControlLink(250, kTrRenderTime);
  SetControlState(kTrRenderTime, 0);
  SetControlBackColor(kTrHistogram, GetControlBackColor(kTrLowerTab));
}

int32_t Skin(int32_t previous) {
  const int32_t skin = GetControlValue(kTrSkin);
  if (skin == previous) return 0;
  if (skin == 0 || (skin == 1 && gTonarchSkinApplied && gParams->skinPaletteIndex >= 1)) {
    ShowInfoBox("%s", "Please exit and restart to see the standard controls.");
    return 0;
  }
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  LockDialogUpdate(1);
  ApplySkin(skin);
  if (skin > 1) {
    FullSkinLinks();
    FireEvent(kTrHandTool + gTonarchTool, EventChange, 0);
  }
  LockDialogUpdate(0);
  if (skin < 2) RedrawDialog();
  SetCursor(old);
  gTonarchSkinApplied = 1;
  return 0;
}

int32_t LowerTab() {
  switch (GetControlValue(kTrLowerTab)) {
    case kTrPrefsSheet:
      if (GetCpuCount() < 2) {
        SetControlText(kTrMultiCpuOff, TonarchShortText(97));
        SetControlState(kTrMultiCpuOff, 1);
      }
      break;
    case kTrHistoSheet:
      if (Ints()[kTrHistogramMarker] != kTrHistogramsCurrent) {
        SetPreviewCursor(32650);
        FireEvent(1, kCommand, 0);
        Ints()[kTrHistogramMarker] = kTrHistogramsCurrent;
        SetPreviewCursor(Ints()[kTrCursorId]);
      }
      break;
    case kTrInfoSheet:
      ShowImageInfo(kTrImageInfo);
      break;
    default:
      break;
  }
  return 0;
}

int32_t ZoomButtons(int32_t control) {
  if (GetControlValue(kTrMultiple)) FocusToCentre();
  return ZoomFromButtons(control, kTrZoomList, kTrZoomIn, kTrZoomOut);
}

int32_t ZoomList(int32_t previous) {
  if (GetControlValue(kTrMultiple)) FocusToCentre();
  SetControlFocus(kTrZoomList);
  return ZoomFromCombo(kTrZoomList, kTrZoomIn, kTrZoomOut, previous);
}

int32_t ZoomEntry(int32_t entry, int32_t previous) {
  if (SetControlValue(kTrZoomList, entry) == entry) return 1;
  FireEvent(kTrZoomList, EventChange, previous);
  return 0;
}

int32_t Multiple() {
  if (GetControlValue(kTrMultiple)) {
    FocusToCentre();
  } else {
    Reals()[kTrFocusX] = Reals()[kTrFocusY] = 0;
  }
  if (gTonarchTool == 2 && GetControlValue(kTrSplitView) > 1) ShowCursorId(SplitCursor());
  return 0;
}

int32_t InstantPreview() {
  for (int32_t n = 0; n < 240; ++n) {
    if (GetControlValue(kTrInstantPreview)) SetControlProperties(n, 1);
    else ClearControlProperties(n, 1);
  }
  return 0;
}

// ---- closing ------------------------------------------------------------------------

int32_t WriteSettingsFile() {
  char* path = gContext.product.texts[kTrFilePathText];
  if (!TonarchUserFile(path, kTonarchSettingsFile, 1)) return 0;
  return FireEvent(2, kCommand, 0);
}

int32_t WriteDialogFile() {
  char* path = gContext.product.texts[kTrFilePathText];
  if (!TonarchUserFile(path, kTonarchDialogFile, 1)) return 0;
  return KeenforgeWriteDialogIni(path, kTonarchDialogHeader, 1, gTonarchTool);
}

// The Cloak Mode question; on Yes the marker file holds 111111.
void OfferCloakMode(bool settingsWritten) {
  if (ShowQuestionBox("%s%s", TonarchLongText(257), TonarchLongText(258)) != IDYES) return;
#if VM_PLUGIN_BUILD
  if (!settingsWritten) WriteSettingsFile();
#else
  (void)settingsWritten;
#endif
  char* path = gContext.product.texts[kTrFilePathText];
  if (!TonarchUserFile(path, kTonarchCloakFile, 1) || !KeenforgeWriteCloakMarker(path, kTrCloakOn)) {
    ShowInfoBox("%s", TonarchLongText(259));
    return;
  }
  SetDialogPosition(1, -1, -1, 0, 0);
}

void FinishClose() {
  Ints()[kTrReadyMarker] = 0;
  SaveSkinSettings(kTrSkin, -1);
#if VM_PLUGIN_BUILD
  if (GetControlValue(kTrSkin) <= 1) SetControlBackSysColor(kTrPreview, COLOR_BTNFACE);
#endif
}

int32_t Closing(int32_t button) {
  if (button == kTrCancel) {
    bool written = false;
    if (gTonarchPrefsChanged) written = WriteSettingsFile() != 0;
#if VM_PLUGIN_BUILD
    if (PhysicalCtrlHeld()) OfferCloakMode(written);
#else
    (void)written;
#endif
    WriteDialogFile();
  } else {
    if (PhysicalCtrlHeld()) OfferCloakMode(true);
    WriteSettingsFile();
    WriteDialogFile();
#if VM_PLUGIN_BUILD
    FireEvent(9, kCommand, 0);
#endif
  }
  FinishClose();
  return 0;
}

int32_t Change(FilterContext* c, int32_t control, int32_t previous) {
  switch (control) {
    case kTrMode:
      TonarchLayoutMode(previous);
      return 0;
    case kTrOneContrast:
      return TonarchContrastSliders();
    case kTrUpperTab:
      if (gTonarchSkinApplied) RedrawControl(kTrUpperPresetMenu, 1);
      return 0;
    case kTrMiddleTab:
      if (gTonarchSkinApplied) RedrawControl(kTrMiddlePresetMenu, 1);
      return 0;
    case kTrLowerTab:
      return LowerTab();
    case kTrHistoType: case kTrHistoStyle:
      FireEvent(0, kCommand, 0);
      return 1;
    case kTrSplitView:
      return SplitView(previous);
    case kTrSatMethod:
      SkipSeparators(kTrSatMethod, previous, 1, 5);
      return 0;
    case kTrMaskColour1: case kTrMaskColour2:
      return ColourBox(control);
    case kTrResetMenu:
      return TonarchResetMenu();
    case kTrReset:
      return TonarchReset();
    case kTrManual:
      return OpenManual();
    case kTrZoomOut: case kTrZoomIn:
      return ZoomButtons(control);
    case kTrZoomList:
      return ZoomList(previous);
    case kTrInstantPreview:
      return InstantPreview();
    case kTrMultiple:
      return Multiple();
    case kTrFit:
      return ZoomEntry(kTrZoomFit, previous);
    case kTrHundred:
      return ZoomEntry(kTrZoomHundred, previous);
    case kTrGlobalPresetMenu:
      return TonarchGlobalPresetMenu();
    case kTrUpperPresetMenu: case kTrMiddlePresetMenu:
      return TonarchLocalPresetMenu(control);
    case kTrHandTool: case kTrEyedropperTool: case kTrSplitTool:
      return Tool(control);
    case kTrSkin:
      return Skin(previous);
    case kTrLanguage:
      FireEvent(83, kCommand, 0);
      return 0;
    case kTrPreviewSets:
      return TonarchSwitchPreviewSet(previous);
    case 239:
      FireEvent(kTrCancel, EventChange, 0);
      DoControlAction(ActionCancel);
      return 1;
    case kTrCancel: case kTrOk:
      (void)c;
      return Closing(control);
    default:
      return 0;
  }
}

int32_t DoubleClick(int32_t control) {
  switch (control) {
    case kTrMaskColour1: case kTrMaskColour2: {
      SelectBox(control);
      const int32_t r = ChooseColour(control);
      if (r == 0) RedrawControl(kTrMiddleTab, 1);
      return r;
    }
    case kTrSatMethodLabel: SetControlValue(kTrSatMethod, 0); return 0;
    case kTrMixDynamicLabel: SetControlValue(kTrMixDynamicMethod, 0); return 0;
    case kTrMixAdaptiveLabel: SetControlValue(kTrMixAdaptiveMethod, 0); return 0;
    case kTrMixLocalLabel: SetControlValue(kTrMixLocalMethod, 0); return 0;
    case kTrHandTool: {
      const int32_t old = SetControlValue(kTrZoomList, kTrZoomFit);
      FireEvent(kTrZoomList, EventChange, old);
      return 0;
    }
    case kTrSplitTool:
      FireEvent(kTrHandTool, EventChange, 0);
      SetControlValue(kTrSplitView, 0);
      Render();
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int32_t TonarchProductCommand(FilterContext* c, int32_t command, int32_t argument) {
  (void)argument;
  switch (command) {
    case 0:
      DrawHistogram(kTrHistogramArray, kTrHistogram, GetControlValue(kTrHistoType), GetControlValue(kTrHistoStyle),
                    kTrHistoPeak, kTrHistoThirds, GetControlValue(kTrHistoZoom), kTrShortTexts, 95, 96, 0);
      return 1;
    case 1:
      ComputeHistograms(kTrHistogramArray, 0, 0);
      return 1;
    case 2:
      return TonarchWriteFile(c->product.texts[kTrFilePathText]);
    case 3:
      return TonarchReadFile(c->product.texts[kTrFilePathText]);
    case 8:
      return TonarchDefaultSettings();
    case 9:
      return TonarchLogSettings();
    case 83:
      LockDialogUpdate(1);
      TonarchLoadLanguage(GetControlValue(kTrLanguage));
      FireEvent(kTrMode, EventChange, -1);
      if (GetControlValue(kTrOneContrast)) FireEvent(kTrOneContrast, EventChange, 1);
      LockDialogUpdate(0);
      RedrawDialog();
      return 0;
    default:
      return 0;
  }
}

int32_t TonarchHandleEvent(FilterContext* context, int32_t control, int32_t eventCode, int32_t previous) {
  FilterContext* c = context ? context : &gContext;
  if (eventCode == EventRefresh) return TonarchProductCommand(c, control, previous);
  if (eventCode == EventChange && IsPreference(control)) gTonarchPrefsChanged = 1;
  if (control == kTrPreview && eventCode != EventLayoutDone && eventCode != EventSize && eventCode != EventShown &&
      eventCode != EventKeyDown)
    return PreviewEvent(eventCode);
  switch (eventCode) {
    case EventKeyDown:
      return KeyDown(control);
    case EventMouseEnter:
      return HelpText(control);
    case EventChange:
      return Change(c, control, previous);
    case EventDoubleClick:
      return DoubleClick(control);
    case EventContextMenu:
      return control == kTrPreviewSets ? TonarchCopySettingsMenu() : 0;
    case EventDraw:
      if (control == kTrHistogram) {
        FireEvent(0, kCommand, 0);
        return 1;
      }
      return 0;
    case EventLayoutDone:
      if (Ints()[kTrReadyMarker] != kTrDialogReady) return 1;
      for (int32_t ctl : {kTrUpperTab, kTrMiddleTab, kTrLowerTab, kTrUpperPresetMenu, kTrMiddlePresetMenu})
        RedrawControl(ctl, 1);
      if (c->dialogShown && GetControlValue(kTrZoomList) == kTrZoomFit) {
        RedrawDialog();
        ZoomPreview(kZoomFit, 1);
        FireEvent(kTrPreview, EventZoom, 0);
      }
      for (int32_t ctl : {kTrPreviewSets, kTrHandTool, kTrEyedropperTool, kTrSplitTool}) RedrawControl(ctl, 1);
      return 1;
    case EventSize:
      return 1;
    case EventShown:
#if !VM_PLUGIN_BUILD
      if (GetArrayPointer(kArrayFullSource)) {
        PumpMessages();
        RecomputePreview();
      }
#endif
      if (GetDialogShowState() != SW_SHOWMAXIMIZED) PumpMessages();
      return 0;
    default:
      return 0;
  }
}
