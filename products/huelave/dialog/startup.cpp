// HuelaveStartDialog in its steps, the closing of the dialog, and the
// plug-ins' Cloak Mode and scripted values.
#include "products/huelave/dialog/HuelaveLanguage.h"
#include "products/huelave/dialog/HuelaveDialog.h"
#include "products/huelave/parse/HlFiles.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"
#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#else
#include "framework/services/ShellHost.h"
#endif

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int32_t V(int32_t ctl) { return GetControlValue(ctl); }
bool ShiftHeld() { return GetPhysicalKeyState(VK_SHIFT) < 0; }
constexpr uint32_t kPlip = 0x706C6970u;  // 'plip'

// Windows gives the language's English name, such as "German", which maps to 1. The buffer starts
// empty, so a name that can't be read, like one that isn't in the list, leads to English.
int32_t FirstStartLanguage() {
  char name[64] = {};
  GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name);
  return HuelaveLanguageFromLocaleName(name);
}

// Adds half the difference in height to the neighbour's top: a control 20 high beside one 30 high
// at 100 goes to 105.
void CentreY(int32_t ctl, int32_t on) {
  const int32_t y = GetControlPixelRect(on, 1) + (GetControlPixelRect(on, 3) - GetControlPixelRect(ctl, 3)) / 2;
  SetControlPositionPixels(ctl, -1, y, -1, -1);
}

#if VM_PLUGIN_BUILD
bool ScriptedRun(FilterContext* c) {
  return c->scriptedValuesPresent > 0 && GetHostProperty(kPlip, -1) != 0;
}

// Runs near the end of the start, so recorded values win over the settings file and the start-up
// choice. Controls without a script flag keep what those gave them.
void ApplyScriptedValues(FilterContext* c) {
  for (int32_t n = 0; n < 128; ++n)
    if (GetScriptFlag(n)) SetControlValue(n, GetScriptValue(n));
  HuelaveReadScriptText();
  // A replay works from the recorded box colours, which are put into the boxes next, so the area
  // mode becomes manual boxes.
  if (V(kHlSampleMode) == kHlSampleArea) SetControlValue(kHlSampleMode, kHlManualBoxes);
  for (int32_t box : {kHlSourceBox, kHlTargetBox}) HuelavePutBoxColour(c, box, COLORREF(V(box)));
  // Read after both boxes are filled, so the sliders show the recorded colour of the selected box.
  const COLORREF k = HuelaveSelectedColour(c);
  SetControlValue(kHlSlider1, GetRValue(k));
  SetControlValue(kHlSlider2, GetGValue(k));
  SetControlValue(kHlSlider3, GetBValue(k));
  if (!V(kHlPreview)) SetControlValue(kHlPreview, 1);
}

// Cancel with Ctrl held: the next runs apply the stored settings without the dialog.
void OfferCloakMode(FilterContext* c, bool settingsWritten) {
  if (ShowQuestionBox("%s%s", HuelaveLongText(242), HuelaveLongText(243)) != IDYES) return;
  // A cloaked run reads its values from the settings file, so that file is written before the
  // marker, unless the cancel has already done it.
  if (!settingsWritten) HuelaveWriteSettingsFile(c);
  char marker[kSettingsPathSize];
  // If the marker has no path or can't be written, the user is told and the dialog's position is
  // left alone.
  if (!HuelaveFilePath(marker, kHlCloakFile, true) || !KeenforgeWriteCloakMarker(marker, 111111)) {
    ShowInfoBox("%s", HuelaveLongText(180));
    return;
  }
  SetDialogPosition(1, -1, -1, 0, 0);
}
#endif

}  // namespace

// Answers 1 only when Cloak Mode skips the dialog, otherwise 0. The order of the steps matters:
// the state is reset before files are loaded, the loaded values come before the start-up choice,
// and the maximising comes last because it needs the finished layout.
int32_t HuelaveStartDialog(FilterContext* context) {
  FilterContext* c = context ? context : &gContext;
#if VM_PLUGIN_BUILD
  // Cloak Mode comes before everything else.
  {
    char marker[kSettingsPathSize];
    if (HuelaveFilePath(marker, kHlCloakFile, false) && KeenforgeCloakModeOn(marker)) {
      // Without Shift the dialog is skipped, and cloakedRun tells HuelavePluginBeforeRender to
      // apply the stored settings. With Shift held the marker is set to 0 and the dialog starts as
      // usual.
      if (!ShiftHeld()) {
        gHuelave.cloakedRun = 1;
        return 1;
      }
      if (HuelaveFilePath(marker, kHlCloakFile, true)) KeenforgeWriteCloakMarker(marker, 0);
    }
  }
#endif
  if (!c->dialogShown) {
    ShowImageInfo(kHlImageInfo);
    return 0;
  }
  // Stays 1 while pictures, files and start-up choice are applied, and drops to 0 before the
  // tool's event is fired.
  gHlStarting = 1;
  // 1..3. Banded final pass, size grip, the lists centred on their neighbours, the mouse.
  const COLORREF sheet = GetControlBackColor(kHlCastTab);
  c->bandedFlag = 1;
  SetDialogSizeGrip(1);
  CentreY(kHlZoom, kHlZoomOut);
  CentreY(kHlSplitView, kHlMulti);
  SetPreviewMouseMode(1);
  SetEditLiveDelay(0);
  // 4. Pictures.
  const bool themes = AreThemesActive() != 0;
  SetControlImage(kHlPresetMenu, themes ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp", 66);
#if !VM_PLUGIN_BUILD
  SetControlImage(kHlMinimise, themes ? "minimize2.bmp" : "minimize.bmp", 66);
#endif
  SetControlImage(kHlMaximise, themes ? "max2.bmp" : "max.bmp", 66);
  SetControlImage(kHlClose, themes ? "cancel2.bmp" : "cancel.bmp", 66);
  // 5. Slider response.
  SetSliderExponent(kHlContrast, 300);
  SetSliderExponent(kHlExposure, 200);
  SetSliderExponent(kHlSaturation, 200);
  // 6. The dialog state.
  HlInt(c, kHlHistogramState) = kHlHistogramOpen;
  HlInt(c, kHlAntsPhase) = 0;
  // The source box. This has to be set before the settings file is read, since HuelaveReadPreset
  // loads the sliders from the selected box.
  HlInt(c, kHlSelectedBox) = 1;
  HlInt(c, kHlDragState) = 0;
  HlInt(c, kHlAutoPending) = 0;
  HlInt(c, kHlPresetLoadMode) = 0;
  for (HuelaveStateReal r : {kHlAreaCount, kHlMoveArea, kHlArea1X0, kHlArea1X1, kHlArea1Y0, kHlArea1Y1, kHlArea2X0,
                             kHlArea2X1, kHlArea2Y0, kHlArea2Y1, kHlSplitX, kHlSplitY})
    HlReal(c, r) = 0;
  // The undo entries are cleared only if the array could be allocated.
  if (AllocArray(kHlUndoArray, kHlUndoEntries, 2, 1, 4)) FillArray(kHlUndoArray, 0);
  gHuelave.prefsChanged = 0;
  gHuelave.dropDownOpen = 0;
  // 7. Backgrounds.
  SetControlBackColor(kHlHistogram, sheet);
  SetControlBackColor(kHlMultiCpuOff, sheet);
  // 8, 9. The user folders, the dialog settings.
  CreateUserFolders(kHlProductFolder);
  char path[kSettingsPathSize];
  const bool haveIni = HuelaveFilePath(path, kHlDialogFile, false);
  // Gets a null path when there is no dialog file. The answer is kept for later: 0 skips the
  // second reading of the tool, and -2 opens the dialog maximised in step 20.
  const int32_t placed = KeenforgeReadDialogIni(haveIni ? path : nullptr, 1, &gHuelave.tool, kHlLanguageCombo,
                                                kHlSkinCombo, -1);
  // The tool is added to kHlHandTool in step 15, so it has to lie in 0..3; other values become 0.
  if (gHuelave.tool < 0 || gHuelave.tool > 3) gHuelave.tool = 0;
  std::string dialogIni;
  if (haveIni && placed != 0 && ReadSmallFile(path, dialogIni)) hlparse::ParseDialogTool(dialogIni, &gHuelave.tool);
  ZoomPreview(kZoomFit, 1);
  // 10. A skin.
  if (V(kHlSkinCombo) > 0) gHuelave.skinDrawn = 1;
  if (V(kHlSkinCombo) > 1) {
    SetControlLink(kHlProgress, kHlTimingText);
    SetControlState(kHlTimingText, 0);
    SetControlBackColor(kHlHistogram, sheet);
  }
  // 11..13. The settings file, or the first start.
  if (HuelaveReadSettingsFile(c, 0)) {
    // Must follow the loading, because command 15 takes the language from the list that the file
    // has just set.
    HlCommand(15, 0);
    // Choices 1 and 2 run command 8, 3 loads the log of the current image, and 4 to 7 ask for an
    // automatic mode. Any other value keeps the settings just loaded.
    const int32_t choice = V(kHlStartUp);
    if (choice == 1) {
      HlCommand(8, 0);
    } else if (choice == 2) {
      HlCommand(8, 1);
    } else if (choice == 3) {
      char log[kSettingsPathSize];
      // Without an image path there is no log to look for. A log that can't be read changes
      // nothing either, so the loaded settings stay.
      if (HuelaveLogPath(log, false)) {
        std::snprintf(HlText(c, kHlTextCommandPath), 512, "%s", log);
        HlCommand(3, 0);
      }
    } else if (choice >= 4 && choice <= 7) {
      static const int32_t kModes[4] = {kHlAuto1, kHlAuto2, kHlAuto3, kHlAuto4};
      // Choice 6, for example, takes kModes[2], which is kHlAuto3.
      SetControlValue(kHlSampleMode, kModes[choice - 4]);
      HlInt(c, kHlAutoPending) = kHlAutoRequest;
      if (V(kHlCastType) == 0) SetControlValue(kHlCastType, 2);
    }
  } else {
    // The list is set before command 15, which reads it.
    SetControlValue(kHlLanguageCombo, FirstStartLanguage());
    HlCommand(15, 0);
    SetControlTimer(5, 100, 1);
    if (V(kHlInstantPreview)) FireEvent(kHlInstantPreview, EventChange, 0);
    HuelavePutBoxColour(c, kHlSourceBox, RGB(128, 128, 128));
    HuelavePutBoxColour(c, kHlTargetBox, RGB(128, 128, 128));
    // Written once the language and the grey boxes are in place. The next start finds this file
    // and takes the branch above.
    HuelaveWriteSettingsFile(c);
    SetControlValue(kHlZoom, kHlZoomFitEntry);
    ZoomPreview(kZoomFit, 1);
  }
  // 14. Hosts that size the preview themselves.
  if (c->hostSignature == MakeOSType('P', 'P', 'U', 'B')) {
    SetControlState(kHlZoom, 3);
    SetControlState(kHlZoomIn, 1);
    SetControlState(kHlZoomOut, 1);
  }
  gHlStarting = 0;
  // 15..17. The tool, Easy mode, the title-bar buttons.
  FireEvent(kHlHandTool + gHuelave.tool, EventChange, 0xFFFF);
  if (V(kHlMode) == 0) HlCommand(7, -2);
  for (int32_t ctl : {kHlMinimise, kHlMaximise, kHlClose}) RedrawControl(ctl, 1);
  // 18. Scripted values.
#if VM_PLUGIN_BUILD
  if (ScriptedRun(c)) ApplyScriptedValues(c);
#endif
  // 19. The image information.
  ShowImageInfo(kHlImageInfo);
  // 20. A dialog that was maximised opens maximised.
  if (placed == -2) {
    // The size before maximising, which the anchors, the maximising and the margins all use;
    // reading it later would give the enlarged size.
    const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
#if !VM_PLUGIN_BUILD
    if (gImageCount == 0) ApplyControlAnchors(w, h);
#else
    ApplyControlAnchors(w, h);
#endif
    const uint32_t sig = c->hostSignature;
    // For these two hosts the manual layout is on only around MaximizeDialog and must be switched
    // off again afterwards.
    const bool manual = sig == MakeOSType('P', 'f', 'f', 'A') || sig == MakeOSType('A', 'f', 'f', 'P');
    if (manual) SetManualLayout(1);
    MaximizeDialog(3, w, h);
    if (manual) SetManualLayout(0);
    UpdateAnchorMargins(w, h);
    // The fit made in step 9 was for the smaller dialog, so the preview is fitted again.
    ZoomPreview(kZoomFit, 1);
  }
  return 0;
}

// OK saves the settings and dialog files if the dialog was shown. Any other button saves the
// settings only when prefsChanged is set, but the dialog file in either case. The timer call comes
// first, ahead of all writing.
int32_t HuelaveCloseDialog(FilterContext* c, int32_t button) {
  SetControlTimer(0, 0, 0);
  if (button == kHlOk) {
    if (c->dialogShown) {
      HuelaveWriteSettingsFile(c);
#if VM_PLUGIN_BUILD
      HlCommand(9, 0);
#endif
      HuelaveWriteDialogSettings();
    }
  } else {
    bool written = false;
    if (gHuelave.prefsChanged) written = HuelaveWriteSettingsFile(c) != 0;
#if VM_PLUGIN_BUILD
    // The offer needs to know whether the settings were written just now, so it comes after that
    // step.
    if (GetDialogKeyState(VK_CONTROL) < 0) OfferCloakMode(c, written);
#else
    (void)written;
#endif
    HuelaveWriteDialogSettings();
  }
  HlInt(c, kHlHistogramState) = 0;
  SaveSkinSettings(kHlSkinCombo, -1);
  return 0;
}

// Answers 1 only for a cloaked run, after it has carried out Apply itself. Scripted and ordinary
// runs answer 0.
int32_t HuelavePluginBeforeRender(FilterContext* c) {
#if VM_PLUGIN_BUILD
  if (gHuelave.cloakedRun) {
    // Cleared at once, so the flag set by HuelaveStartDialog serves a single run.
    gHuelave.cloakedRun = 0;
    if (c->dialogShown) {
      // Stands in for the loading that the skipped dialog would have done. An automatic sample
      // mode then also needs its request set, as the start-up choices 4 to 7 do.
      HuelaveReadSettingsFile(c, 0);
      const int32_t mode = V(kHlSampleMode);
      if ((mode >= kHlAuto1 && mode <= kHlAuto5) || mode == kHlAuto4) {
        HlInt(c, kHlAutoPending) = kHlAutoRequest;
        if (V(kHlCastType) == 0) SetControlValue(kHlCastType, 2);
      }
    }
    c->bandedFlag = 1;
    DoControlAction(ActionApply);
    return 1;
  }
  // Prepares a scripted run straight in the value cache and the state, without setting controls. A
  // query is left out.
  if (!c->queryFlag && ScriptedRun(c)) {
    c->valueCache[kHlPreview] = 1;
    // The state colours come first because the cast colours are split from them: 0x00204080 gives
    // 128, 64, 32.
    HlInt(c, kHlSourceColour) = c->valueCache[kHlSourceBox];
    HlInt(c, kHlTargetColour) = c->valueCache[kHlTargetBox];
    const COLORREF s = COLORREF(HlInt(c, kHlSourceColour)), t = COLORREF(HlInt(c, kHlTargetColour));
    gHuelave.castSource[0] = GetRValue(s), gHuelave.castSource[1] = GetGValue(s), gHuelave.castSource[2] = GetBValue(s);
    gHuelave.castTarget[0] = GetRValue(t), gHuelave.castTarget[1] = GetGValue(t), gHuelave.castTarget[2] = GetBValue(t);
    // Brings in the recorded levels and exposure-fix amount; a damaged row leaves the present
    // ones.
    HuelaveReadScriptText();
  }
#else
  (void)c;
#endif
  return 0;
}
