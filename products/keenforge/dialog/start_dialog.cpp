// Keenforge's start-up (selector 2) and before-render pass (selector 3): the
// dialog settings and the three preview sets, language, layout, tool, the
// start-up choice, the host's scripted values and the automatic rules; in the
// plug-in, Cloak Mode (the dialog closes by itself with the stored settings).
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/events/KeenforgeEvents.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "products/keenforge/shared/files/KeenforgeFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#if KF_WITH_RENDER
#include "products/keenforge/render/KeenforgeRender.h"
#include "products/keenforge/render/KfPixel.h"
#endif
#if VM_PLUGIN_BUILD
#include "framework/services/HostGlobals.h"
#include "host/plugin/PluginServices.h"
#endif

int32_t gCloakPending = 0;
int32_t gKeenforgeStarting = 0;

namespace {

constexpr int32_t kCtlReset = 97, kCtlStartUp = 212, kCtlSuppressScripting = 202, kCtlInstant = 203;
constexpr int32_t kCtlPreviewBox = 58, kCtlZoomCombo = 87, kCtlZoomButton = 88, kCtlPreviewArea = 251;
constexpr int32_t kCtlProgressBar = 248, kCtlSkinProgress = 250, kCtlRenderNote = 111, kCtlTimer = 5;
constexpr int32_t kEventCommand = 25;
constexpr uint32_t kPropMouseMove = 0x1000, kPropPreviewBits = 0x200;
constexpr int32_t kStateShownEnabled = 3, kStateShownDisabled = 1;

bool ControlExists(int32_t n) { return GetControlClass(n) != 0; }

void RunAutoRules() {
  KeenforgeAutoSharpen();
  KeenforgeAutoSurface();
  KeenforgeAutoRadius();
}

bool UserFile(char* out, const char* name, int32_t forWriting) {
  return GetUserFilePath(out, kKeenforgeProductFolder, name, forWriting, kKeenforgeRegistryPath) == 1;
}

bool ImagePathKnown() {
  char path[MAX_PATH + 8] = {};
  return GetCurrentImagePath(path) == 1 && path[0] != 0;
}

int32_t CurrentSet() { return std::clamp(GetControlValue(kKfPreviewSets), 0, 2); }

// The preview sets array, all 0.
void FreshPreviewSets() {
  if (AllocArray(kKfPreviewSetArray, 257, 3, 1, 4) == 1) FillArray(kKfPreviewSetArray, 0);
}

#if VM_PLUGIN_BUILD
// Cloak Mode's marker: 1 when the start-up must end here (Cloak Mode on, Shift not held).
bool CloakModeEndsStart(FilterContext* c) {
  char path[kSettingsPathSize] = {};
  if (!UserFile(path, "cloakkf.ini", 0) || !KeenforgeCloakModeOn(path)) return false;
  // Shift held is the key's down bit; the "pressed since the last query" bit
  // alone is not kept by every system and would miss a held key.
  if ((GetAsyncKeyState(VK_SHIFT) & 0x8000) == 0) {
    gCloakPending = 1;
    return true;
  }
  // Shift held: Cloak Mode off for good (where the marker can be rewritten) and the dialog shows.
  KeenforgeWriteCloakMarker(path, 0);
  c->product.integers[19] = 0;
  c->product.integers[29] = 0;
  return false;
}

// The host's scripted values reach the dialog through the preview sets.
bool HostScripted(const FilterContext& c) {
  if (gScriptValueCount < 1 || GetControlValue(kCtlSuppressScripting) != 0) return false;
  if (!(c.queryFlag == 0 || c.dialogShown)) return false;
  const FilterRecord* s = gStuff;
  if (!s || !s->descriptorParameters || s->descriptorParameters->playInfo == 0) return false;
  return true;
}

void ApplyScriptedValues(FilterContext* c) {
  if (!HostScripted(*c) || !GetArrayPointer(kKfPreviewSetArray)) return;
  const int32_t set = CurrentSet();
  for (int32_t n = 0; n < 240; ++n)
    if (GetScriptFlag(n)) SetArrayValue(kKfPreviewSetArray, n, set, 0, GetScriptValue(n));
  KeenforgeApplyStoredValues(kKfPreviewSetArray, set, 0, 0, 0);
  if (GetControlValue(kCtlPreviewBox) == 0) SetControlValue(kCtlPreviewBox, 1);
  c->product.integers[2] = 0;
}

// Colour-noise removal has no colour to work on in grey and CMYK; colour protection is for RGB only.
void EnableByImageMode(int32_t mode) {
  const bool colourNoise = mode != 1 && mode != 4 && mode != 10 && mode != 13;
  for (int32_t n : {81, 82, 67, 124})
    if (ControlExists(n)) SetControlState(n, colourNoise ? kStateShownEnabled : kStateShownDisabled);
  const bool rgb = mode == 3 || mode == 11;
  for (int32_t n : {141, 142, 144, 145, 147, 148, 123})
    if (ControlExists(n)) SetControlState(n, rgb ? kStateShownEnabled : kStateShownDisabled);
}
#endif

// Step 14: the settings file, or the first start's defaults written down.
void ReadSettingsFile() {
  char path[kSettingsPathSize] = {};
  const bool found = UserFile(path, "Keenforge2.ini", 0) && FileExists(path) == 1;
  if (found && KeenforgeReadPresetFile(path) == 1) {
    KeenforgeLoadLanguage(GetControlValue(kKfLanguageCombo));
    KeenforgeLayoutMode(GetControlValue(kKfMode), -1);
    return;
  }
  KeenforgeLoadLanguage(GetControlValue(kKfLanguageCombo));
  KeenforgeLayoutMode(GetControlValue(kKfMode), -1);
  RefreshInfoTab();
  const int32_t mode = GetControlValue(kKfMode);
  if (mode == KfEasyMode || mode == KfClassicMode || mode == KfAdvancedMode) FireEvent(kKfWorkflow, EventChange, 0);
  // The welcome (timer 5) is for a first run; a file that exists but cannot
  // be read is not one. Such a file is kept as it is; only a missing one is written.
  if (!found) SetControlTimer(kCtlTimer, 100, 1);
  if (GetControlValue(kCtlInstant)) FireEvent(kCtlInstant, EventChange, 0);
  if (!found && UserFile(path, "Keenforge2.ini", 1)) KeenforgeWritePresetFile(path);
}

}  // namespace

#if VM_PLUGIN_BUILD && KF_WITH_RENDER
namespace {
// Modes the render has no pixel form for (bitmap, indexed, HSL, multichannel, duotone):
// the host hears -30101, which the host layer turns into its message.
bool RefuseImageMode(const FilterContext& c) {
  if (KfKindOfMode(c.imageMode) >= 0) return false;
  if (gGlobals) gGlobals->result = kResultBadMode;
  return true;
}
}  // namespace
#endif

int32_t KeenforgeStartDialog(FilterContext* context) {
#if VM_PLUGIN_BUILD
#if KF_WITH_RENDER
  if (RefuseImageMode(*context)) {
    // The dialog closes before it is seen; its Cancel must not hide the reason.
    DoControlAction(ActionCancel);
    if (gGlobals) gGlobals->result = kResultBadMode;
    return 1;
  }
#endif
  if (CloakModeEndsStart(context)) return 1;
#endif
  if (!context->dialogShown) return 0;
  // A run starts with no preference changed: an earlier run of the loaded
  // plug-in must not make this run's Cancel rewrite the settings file.
  gKfPreferencesChanged = 0;
  gKeenforgeStarting = 1;
  SetKeenforgeApplyStored(
      [](int32_t a, int32_t set, int32_t file, int32_t v1, int32_t) { KeenforgeApplyStoredValues(a, set, file, v1, 0); });
  gTabPageShift = 0;
  gSkinApplied = 0;
  // 2, 3.
  int32_t tool = 0;
  FireEvent(9, kEventCommand, 0);
  context->product.integers[19] = 1111;
  // 4.
  SetDialogSizeGrip(1);
  if (ControlExists(kCtlZoomButton) && ControlExists(kCtlZoomCombo)) {
    const int32_t h87 = GetControlPixelRect(kCtlZoomCombo, 3), h88 = GetControlPixelRect(kCtlZoomButton, 3);
    SetControlPositionPixels(kCtlZoomCombo, GetControlPixelRect(kCtlZoomCombo, 0),
                             GetControlPixelRect(kCtlZoomButton, 1) + (h88 - h87) / 2, GetControlPixelRect(kCtlZoomCombo, 2), h87);
  }
  SetEditLiveDelay(0);
  // 5.
  const char* menuImage = AreThemesActive() ? "buttonmenu_simple3.bmp" : "buttonmenu_simple2.bmp";
  for (int32_t n : {169, 98, 163, 164, 165, 166, 96})
    if (ControlExists(n)) SetControlImage(n, menuImage, 66);
  // 6.
  SetControlProperties(kCtlPreviewArea, kPropMouseMove | kPropPreviewBits);
  context->product.integers[10] = context->hostImageHeight / 2;
  context->product.integers[11] = context->hostImageWidth / 2;
  SetControlZOrder(kKfPreviewSets, 0);
  if (ControlExists(kCtlProgressBar)) SetControlState(kCtlProgressBar, 0);
  context->product.integers[1] = context->product.integers[2] = context->product.integers[3] = 0;
  context->product.reals[16] = context->product.reals[25] = 0;
  gKeenforgeTool = 0;
  SetPreviewMouseMode(0);
  // 7.
  FreshPreviewSets();
  AllocArray(kKfValueLog, 245, 2, 1, 4);
  context->product.texts[13][0] = 0;
#if KF_WITH_RENDER
  // 8. Hosts that leave the selection to the filter.
  const uint32_t sig = context->hostSignature;
  if (sig == 0x50535049u || sig == 0x44414436u || sig == 0x55503230u || sig == 0x0055098Cu ||
      (sig == 0x3842494Du && ImagePathKnown()))
    gUseHostMask = -1;
#if VM_PLUGIN_BUILD
  if (!gStuff || !gStuff->haveMask) gUseHostMask = 0;
#else
  gUseHostMask = 0;
#endif
#endif
  // 9.
  if (GetControlValue(kKfMedian)) {
    SetControlRange(12, 1, 8);
    SetControlPageSize(12, 2);
  } else {
    SetSliderDivisor(12, 10);
  }
  SetSliderDivisor(5, 10);
#if VM_PLUGIN_BUILD
  EnableByImageMode(context->imageMode);
#endif
  // 10, 11: the dialog settings (size, language, skin, tool); -2 when the window was maximised.
  CreateUserFolders(kKeenforgeProductFolder);
  char dialogIni[kSettingsPathSize] = {};
  const bool haveDialogIni = UserFile(dialogIni, "KFdialog.ini", 0);
  const int32_t dialogRead =
      KeenforgeReadDialogIni(haveDialogIni ? dialogIni : nullptr, 1, &tool, kKfLanguageCombo, kKfSkinCombo, -1);
  tool = std::clamp(tool, 0, 2);
  // 12, 13.
  context->zoom = 1;
  if (GetControlValue(kKfSkinCombo) > 0) {
    gSkinApplied = 1;
    if (GetControlValue(kKfSkinCombo) > 1) {
      const char* caption = GetControlText(kCtlRenderNote);
      SetControlText(kCtlSkinProgress, caption ? caption : "");
      SetControlState(kCtlRenderNote, 0);
    }
  }
  // 14. The preview sets hold the skin and language too; the dialog settings'
  // ones, already in force, stay (both files are written at the same close).
  const int32_t skin = GetControlValue(kKfSkinCombo), language = GetControlValue(kKfLanguageCombo);
  ReadSettingsFile();
  if (dialogRead != 0) {
    SetControlValue(kKfSkinCombo, skin);
    if (GetControlValue(kKfLanguageCombo) != language) {
      SetControlValue(kKfLanguageCombo, language);
      KeenforgeLoadLanguage(language);
    }
  }
  // 15.
  gKeenforgeTool = tool;
  FireEvent(kKfHandTool + tool, EventChange, 65535);
  // 16. The start-up choice; Logged Settings only for an image with a known path.
  const int32_t choice = GetControlValue(kCtlStartUp);
  if (choice != 2 && (choice != 4 || ImagePathKnown())) FireEvent(kCtlReset, kEventCommand, choice);
#if VM_PLUGIN_BUILD
  // 17.
  ApplyScriptedValues(context);
#endif
  // 18.
  SetControlValue(kCtlZoomCombo, 11);
  RunAutoRules();
  KeenforgeShowPrintSize();
  // 19.
  if (dialogRead == -2) {
    const int32_t w = GetDialogClientWidth(), h = GetDialogClientHeight();
    ApplyControlAnchors(w, h);
    MaximizeDialog(3, w, h);
    UpdateAnchorMargins();
  }
  gKeenforgeStarting = 0;
  return 0;
}

int32_t KeenforgeBeforeRender(FilterContext* c) {
#if VM_PLUGIN_BUILD
#if KF_WITH_RENDER
  if (RefuseImageMode(*c)) return 1;
#endif
  if (gCloakPending) {
    // Cloak Mode: the stored settings and the automatic rules, then OK.
    gCloakPending = 0;
    c->zoom = 1;
    if (c->dialogShown) {
      FreshPreviewSets();
      char path[kSettingsPathSize] = {};
      if (UserFile(path, "Keenforge2.ini", 0)) KeenforgeReadPresetFile(path);
    }
    FireEvent(9, kEventCommand, 0);
    RunAutoRules();
    DoControlAction(ActionApply);
    return 1;
  }
  if (!c->dialogShown) {
    // The final pass renders the controls' values as they stand, in one band:
    // the recursive blurs and the edge map reach beyond any band overlap, so
    // bands would leave seams where they meet. One band has no neighbour to
    // overlap: the dialog's preview overlap (command 9) must not stay in force
    // as a margin the host's tiles do not carry.
    for (int32_t n = 0; n < kControlCount; ++n) c->valueCache[n] = GetControlValue(n);
    c->bandedFlag = 0;
    c->savedIntegers8to10[0] = 0;
  }
#endif
  // 2. Slider track colours, where the system's visual themes do not draw the tracks.
  if (c->dialogShown && !AreThemesActive()) {
    auto grey = [](int32_t g) {
      g = std::clamp(g, 0, 255);
      return RGB(g, g, g);
    };
    auto v = [](int32_t n) { return GetControlValue(n); };
    const struct { int32_t ctl; COLORREF colour; } tracks[] = {
        {20, grey(128 + v(20) * 127 / 100)}, {9, grey((v(9) + 255) / 2)},  {5, grey(255 - v(5))},
        {6, grey(255 - v(6))},               {15, grey(std::abs(v(15) + 100) * 255 / 200)},
        {30, grey(std::abs(v(30) + 100) * 255 / 200)}, {7, grey(std::abs(v(7) + 100) * 255 / 200)},
        {68, grey(255 - v(68))},             {69, grey(v(69))},            {167, grey(255 - v(167))},
        {168, grey(v(168))},                 {81, grey(2 * v(81))},        {82, grey(v(82))},
        {67, RGB(std::clamp(7 * v(67), 0, 255), 0, 0)}, {142, GetControlBackColor(141)},
        {145, GetControlBackColor(144)},     {148, GetControlBackColor(147)}, {78, grey(255 - v(78) / 2)},
        {79, grey(128 - v(79) / 2)},         {40, RGB(128, 128, 128)},     {198, grey(v(198) * 255 / 100)},
    };
    for (const auto& t : tracks)
      if (ControlExists(t.ctl)) SetControlBackColor(t.ctl, t.colour);
  }
  // 3.
  if (c->dialogShown) FireEvent(9, kEventCommand, 0);
#if KF_WITH_RENDER
  // 4, 5: the edge-mask, glow and details-map curves.
  KeenforgeBuildCurves();
#endif
  // 6.
  if (c->dialogShown && GetControlValue(kKfInfoTab) == 2) {
    RefreshInfoTab();
    KeenforgeShowSharpeningInfo();
  }
  return 0;
}

namespace {
// A language file's summary line is a format: it is used only when its
// conversions are the ones the line is given (n numbers, integers first as
// the built-in line has them), else the built-in English line is.
const char* SummaryFormat(int32_t id, const char* wanted) {
  const char* f = KeenforgeShortText(id);
  const char* w = wanted;
  auto next = [](const char*& p) -> char {
    while (*p) {
      if (*p++ != '%') continue;
      if (*p == '%') { ++p; continue; }
      while (*p == '0' || *p == '.' || (*p >= '1' && *p <= '9')) ++p;
      return *p ? *p++ : '?';
    }
    return 0;
  };
  const char* a = f;
  for (;;) {
    const char x = next(a), y = next(w);
    if (x != y) return KeenforgeBuiltinText(0, LanguageShortTexts, id) ? KeenforgeBuiltinText(0, LanguageShortTexts, id) : "";
    if (!x) return f;
  }
}
}  // namespace

int32_t KeenforgeShowSharpeningInfo() {
  if (!gContext.dialogShown || GetControlValue(kKfInfoTab) != 2) return 0;
  auto v = [](int32_t n) { return GetControlValue(n); };
  char text[256] = {};
  const int32_t method = v(28);
  if (method == 2)
    std::snprintf(text, sizeof text, SummaryFormat(91, "%d%f%f%d%f%f"), v(0), v(21) / 10.0, v(22) / 10.0, v(10), v(21) / 10.0,
                  v(22) / 10.0);
  else if (method == 1)
    std::snprintf(text, sizeof text, SummaryFormat(90, "%d%f%d%f"), v(0), v(2) / 10.0, v(10), v(12) / 10.0);
  else
    std::snprintf(text, sizeof text, SummaryFormat(90, "%d%f%d%f"), v(0), v(2) / 10.0, v(16) * v(0) / 100, v(2) / 10.0);
  for (char* p = text; *p; ++p)
    if (*p == '\\') *p = '\n';
  SetControlText(206, text);
  return 1;
}
