// Skins: applying a look, the palette record with its defaults, metrics and
// queries, the skin file, the skin fonts and the visual-theme calls.
#include "framework/skins/Palette.h"

#include "framework/ControlsInternal.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/FrameworkConfig.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/canvas/Canvas.h"
#include "framework/skins/SkinnedControls.h"

#include <shlobj.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Turns a skin number into a look: it fills the shared record gSkinPalette and replaces or
// recolours the dialog's controls to match. ApplySkin is the main path: ApplySkinPalette writes
// defaults, metrics and colours, then a walk over the control records creates skinned windows or
// hands plain controls to ApplySkinColors. The palette index and the applied flag live in the
// parameter block, while two file-level flags remember which kind of replacement has been made.
// ApplyStoredSkin feeds this path from a small text file. The colour and metric getters read the
// record as it stands, so a palette must be applied first.
SkinPalette gSkinPalette;

namespace {
// Set at the end of the first full skin and cleared by ResetSkinState; while it is set, "Sliders
// Only" is refused and windows are not subclassed again.
bool sFullySkinned = false;
// Stays set when a full skin follows, which tells ApplySkin that the sliders already have their
// window procedure.
bool sSlidersOnly = false;
int32_t sDpiOverride = 0;
int32_t sSkinFileEdition = VM_PLUGIN_BUILD ? 2 : 0;  // 0 ST, 1 LR, 2 plug-in
char sSkinFileOverride[MAX_PATH] = "";


// The cast cuts the fraction off instead of rounding: 13 at a scale of 1.25 is 16.25 and gives 16.
int32_t Scaled(int32_t v, double s) { return int32_t(v * s); }

// Resets the record between palettes, so that no colour or flag of the last look survives in a
// palette that does not set it. The drawing state and the font are carried across the reset.
void SetDefaults(SkinPalette& p) {
  const int32_t state = p.drawingState;
  // A real copy is needed, because the assignment below clears the array this text comes from.
  const std::string face = p.fontFace;
  const int32_t height = p.fontHeight;
  p = SkinPalette{};
  p.drawingState = state;
  // The font stays until a palette names another one.
  std::snprintf(p.fontFace, sizeof p.fontFace, "%s", face.c_str());
  p.fontHeight = height;
  p.fontKind = -1;
  // Zero would be black, so entries without a colour hold -1, which lies outside 0..0xFFFFFF.
  for (int32_t& g : p.gradientA) g = -1;
  for (int32_t& g : p.gradientB) g = -1;
  // 15 is 1 + 2 + 4 + 8: gradient A applies to push buttons, combo boxes, tab headers and slider
  // thumbs alike, and gradient B to none until a palette says otherwise.
  p.gradientAClasses = 15;
  p.gradientBClasses = 0;
  p.thumbRim = -1;
  p.trackColour = -1;
  p.thumbShape = 1;
  p.comboGlyph = 2;
  p.editBackground = 0xFFFFFF;
  p.editText = 0x000000;
}

// Sizes are given for 96 dots per inch and scaled here. At 120 the scale is 1.25, so a combo box
// of 21 becomes 26 (26.25 cut off). They are computed anew with each palette, before the table is
// read.
void SetMetrics(SkinPalette& p) {
  const double s = GetScreenDpiScale();
  // Indexed by tab count minus one: the headers get narrower as the tabs get more numerous.
  static const int32_t kTabWidths[6] = {70, 70, 62, 62, 49, 43};
  p.checkSquare = Scaled(13, s);
  p.comboHeight = Scaled(21, s);
  for (int i = 0; i < 6; ++i) p.tabWidth[i] = Scaled(kTabWidths[i], s);
  p.tabHeight = Scaled(20, s);
  p.toolbarItemWidth = Scaled(39, s);
  p.thumbWidth = Scaled(12, s);
}

// Builds palette 0 from the system colours and the dialog's present ones. SetDefaults must have
// run, since fields not named here, such as the hover percentages, keep their defaults.
void SystemPalette(SkinPalette& p) {
  p.dialogBackground = int32_t(GetDialogColor());
  int32_t firstTab = -1;
  // The loop ends at the first created tab, whose background stands for the sheet colour; a dialog
  // without tabs uses its own background instead.
  for (int32_t n = 0; n < kControlCount && firstTab < 0; ++n)
    if (CreatedRecord(n) && CreatedRecord(n)->controlClass == ClassTab) firstTab = n;
  p.panelBackground = firstTab >= 0 ? int32_t(GetControlBackColor(firstTab)) : p.dialogBackground;
  p.buttonFace = p.thumbFace = int32_t(GetSysColor(COLOR_BTNFACE));
  p.frameColour = int32_t(GetSysColor(COLOR_3DDKSHADOW));
  p.lightDelta = 0x202020;
  // With themes on, shadows differ from the face by 3 per channel and corners are rounded; classic
  // controls get a step of 32 and square corners.
  if (AreThemesActive()) {
    p.shadowDelta = -0x030303;
    p.roundedCorners = 1;
  } else {
    p.shadowDelta = -0x202020;
  }
  p.edgeStyle = 1;
  p.thumbShape = 0;
  p.insetShadow = 1;
  p.comboFace = p.checkBoxFace = p.inactiveTabHeader = p.buttonFace;
  p.text = p.highlightedText = p.inactiveTabText = int32_t(GetSysColor(COLOR_BTNTEXT));
  p.listBackground = int32_t(GetSysColor(COLOR_WINDOW));
  p.listText = int32_t(GetSysColor(COLOR_WINDOWTEXT));
  p.previewBackground = p.dialogBackground;
}

ParameterBlock* Params() { return gParams; }

bool IsVistaOrLater() { return GetWindowsVersion() >= kVistaVersionCode; }

typedef HRESULT(WINAPI* SetWindowThemeFn)(HWND, LPCWSTR, LPCWSTR);

// Window rectangle of a control in dialog pixels.
bool ControlRectOnDialog(const ControlRecord& r, RECT* out) {
  HWND dialog = Dialog();
  if (!dialog || !r.window) return false;
  GetWindowRect(r.window, out);
  // GetWindowRect answers in screen coordinates. A null source window means the screen, and the
  // count of 2 converts both corners of the RECT.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(out), 2);
  return true;
}
}  // namespace

// Call this once per window and procedure. A second call with the same procedure would store that
// procedure as its own predecessor, and forwarding a message to it would then never reach the
// original one. The window's user data is taken up by this and cannot hold anything else.
void SubclassSkinWindow(HWND window, WNDPROC proc) {
  if (!window) return;
  const LONG_PTR previous = SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  SetWindowLongPtrA(window, GWLP_USERDATA, previous);
}

// An override above 0 wins over the screen. 144 dots per inch give 1.5, while 192 give 2.0 less a
// twelfth, about 1.83. Without a screen DC, or with an answer of 0, the scale is 1.0.
double GetScreenDpiScale() {
  int32_t dpi = sDpiOverride;
  if (dpi <= 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
  }
  double s = (dpi > 0 ? dpi : 96) / 96.0;
  if (s >= 2.0) s -= s / 12.0;
  return s;
}

void SetScreenDpiOverride(int32_t dpi) { sDpiOverride = dpi; }

// Writes the face and the height into the palette without creating a font; ApplySkin does that
// when it sees a change. An unknown kind, -1 included, leaves the font as it was.
void SetSkinFont(int32_t kind) {
  const double s = GetScreenDpiScale();
  SkinPalette& p = gSkinPalette;
  switch (kind) {
    case 0:
      std::snprintf(p.fontFace, sizeof p.fontFace, "Arial");
      p.fontHeight = Scaled(14, s);
      break;
    case 1:
      std::snprintf(p.fontFace, sizeof p.fontFace, "Tahoma");
      // The base size grows in steps as well as with the scale: 13 at 96 dots per inch, 16 at 120
      // (13 * 1.25), 21 at 144 (14 * 1.5).
      p.fontHeight = Scaled(s < 1.35 ? 13 : 14, s);
      break;
    case 2:
      // Above this scale the face changes too: at 192 dots per inch the scale is about 1.83 and
      // the height 16 * 1.83, cut off to 29.
      if (s > 1.66) {
        std::snprintf(p.fontFace, sizeof p.fontFace, "Segoe UI");
        p.fontHeight = Scaled(16, s);
      } else {
        std::snprintf(p.fontFace, sizeof p.fontFace, "MS Sans Serif");
        p.fontHeight = Scaled(s <= 1.1 ? 12 : (s <= 1.35 ? 13 : 14), s);
      }
      break;
    default:
      return;
  }
  p.fontKind = kind;
}

// The order matters: defaults clear the record, metrics fill the sizes, and the table or the
// system then overwrites what it sets. The font comes last because its kind is read from the
// table.
void ApplySkinPalette(int32_t palette) {
  SkinPalette& p = gSkinPalette;
  SetDefaults(p);
  SetMetrics(p);
  // Stored before any control is touched, because IsSkinnable reads the index from here while
  // ApplySkin is still at work.
  if (ParameterBlock* b = Params()) b->skinPaletteIndex = palette;
  if (palette == 0) {
    SystemPalette(p);
  } else if (palette >= 1 && palette <= kPaletteCount) {
    FillSkinPaletteFromTable(palette, p);
    SetSkinFont(p.fontKind);
  }
}

// Makes the next full skin count as the first one, so that sliders and toolbars are subclassed
// again. The palette and the parameter block's applied flag are not touched here.
void ResetSkinState() {
  sFullySkinned = false;
  sSlidersOnly = false;
}

int32_t IsSkinActive() { return Params() && Params()->skinApplied ? 1 : 0; }
int32_t IsFullSkin() { return IsSkinActive() && Params()->skinPaletteIndex > 0 ? 1 : 0; }
// The sliders flag alone is not enough, as it remains set after a change to a full skin.
int32_t IsSlidersOnlySkin() { return sSlidersOnly && !sFullySkinned ? 1 : 0; }

int32_t IsSkinnable(int32_t control) {
  const ControlRecord* r = CreatedRecord(control);
  if (!r) return 0;
  const uint32_t c = r->controlClass;
  // The palette being applied decides (the active flag follows at the end of ApplySkin).
  const int32_t palette = Params() ? Params()->skinPaletteIndex : -1;
  if (palette < 0) return 0;
  // Palette 0 is the "Sliders Only" look, so other classes are left as Windows controls.
  if (palette == 0) return c == ClassSlider ? 1 : 0;
  switch (c) {
    case ClassSlider: case ClassPushButton: case ClassCheckBox: case ClassComboBox:
    case ClassProgress: case ClassTab: case ClassToolbar:
      return 1;
    case ClassGroupBox:
      // Drawn by the skin on the sheet's colour (a native frame would leave its inside unpainted).
      return control != kControlCount - 9 ? 1 : 0;
    case ClassCanvas:
      // Canvas controls count as buttons when their image name contains this text; other pictures
      // are left alone.
      return std::strstr(r->imageName, "buttonmenu") ? 1 : 0;
    case ClassButton:
      return (r->exStyle & WS_EX_CLIENTEDGE) ? 1 : 0;
    default:
      return 0;
  }
}

// Climbs the owner chain through sheet lists until it meets a tab. A control owned by a sheet list
// that a tab owns is found on the second step. Any other kind of owner ends the search with 0, and
// the limit of three steps also ends a chain that loops.
int32_t IsOnTabSheet(int32_t control) {
  int32_t at = control;
  for (int32_t hops = 0; hops < 3; ++hops) {
    const ControlRecord* r = CreatedRecord(at);
    if (!r || r->owner < 0) return 0;
    const ControlRecord* o = CreatedRecord(r->owner);
    if (!o) return 0;
    if (o->controlClass == ClassTab) return 1;
    if (o->controlClass != ClassSheetList) return 0;
    at = r->owner;
  }
  return 0;
}

// Passes over sliders that are already replaced, so none is created or subclassed twice.
void SkinSlidersOnly() {
  for (int32_t n = 0; n < kControlCount; ++n) {
    const ControlRecord* r = CreatedRecord(n);
    if (!r || r->controlClass != ClassSlider || IsSkinnedControl(n)) continue;
    if (CreateSkinnedControl(n)) SubclassSkinWindow(CreatedRecord(n)->window, SkinnedSliderProc);
  }
}

// Colours the controls that remain Windows controls, from the palette applied last. A new font is
// handed out for some classes when fontChanged is set, and slot kSkinFontSlot must hold it by
// then. Classes not listed stay as they are.
void ApplySkinColors(int32_t control, int32_t fontChanged) {
  ControlRecord* r = CreatedRecord(control);
  if (!r) return;
  const SkinPalette& p = gSkinPalette;
  const bool vista = IsVistaOrLater();
  switch (r->controlClass) {
    case ClassListView:
      SetControlBackColor(control, COLORREF(p.listBackground));
      SetControlTextColor(control, COLORREF(p.listText));
      break;
    case ClassListBox:
      if (fontChanged) SetControlFont(control, kSkinFontSlot);
      SetControlBackColor(control, COLORREF(p.listBackground));
      SetControlTextColor(control, COLORREF(p.listText));
      break;
    case ClassText:
    case ClassGroupBox:
      // Empty names switch visual styles off for this window, since a themed group box draws its
      // caption in the theme's colour and ignores the text colour.
      if (r->controlClass == ClassGroupBox && r->window) SetWindowThemeByName(r->window, L"", L"");
      if (fontChanged) SetControlFont(control, kSkinFontSlot);
      // Text with an extended style, such as a sunken edge, keeps its own background; plain text
      // must blend into the sheet or dialog behind it.
      if (r->exStyle == 0)
        SetControlBackColor(control, COLORREF(IsOnTabSheet(control) ? p.panelBackground : p.dialogBackground));
      SetControlTextColor(control, COLORREF(p.text));
      break;
    case ClassSheetList:
      if (fontChanged) SetControlFont(control, kSkinFontSlot);
      if (vista && !AreThemesActive() && (r->exStyle & WS_EX_CLIENTEDGE)) {
        ClearControlExStyle(control, WS_EX_CLIENTEDGE);
        SetControlExStyle(control, WS_EX_STATICEDGE);
      }
      SetControlBackColor(control, COLORREF(p.buttonFace));
      SetControlTextColor(control, COLORREF(p.highlightedText));
      break;
    case ClassEdit:
      // The sunken client edge is drawn by Windows in system colours, so a plain one-pixel border
      // takes its place.
      ClearControlExStyle(control, WS_EX_CLIENTEDGE);
      SetControlStyle(control, WS_BORDER);
      SetControlBackColor(control, COLORREF(p.editBackground));
      SetControlTextColor(control, COLORREF(p.editText));
      break;
    default:
      break;
  }
}

// Skin n uses palette n - 1, so skin 1 is palette 0 and skin 16 is palette 15. Skin 0 and numbers
// out of range do nothing: a skin, once applied, is not taken off here. Applying the current skin
// again returns early.
void ApplySkin(int32_t skin) {
  ParameterBlock* b = Params();
  if (!b || skin < 1 || skin >= kSkinCount) return;
  // Taken before ApplySkinPalette runs, because that overwrites the record in place and the
  // comparison below needs the old font.
  const std::string face = gSkinPalette.fontFace;
  const int32_t height = gSkinPalette.fontHeight;
  if (b->skinApplied && skin - 1 == b->skinPaletteIndex) return;

  if (skin == kSkinSlidersOnly) {
    if (sFullySkinned) return;  // a full skin is never reduced
    ApplySkinPalette(0);
    if (!sSlidersOnly) {
      SkinSlidersOnly();
      sSlidersOnly = true;
    }
    b->skinApplied = 1;
    // The system colours may differ from those the sliders were created with, so each replaced
    // control is drawn once more.
    for (int32_t n = 0; n < kControlCount; ++n)
      if (IsSkinnedControl(n)) DrawSkinnedControl(n, kSkinStateNormal);
    return;
  }

  // Both answers are read before the flags change. Together they decide in the loop whether a
  // slider still needs its window procedure.
  const bool firstFull = !sFullySkinned;
  const bool slidersBefore = sSlidersOnly;
  ApplySkinPalette(skin - 1);
  const SkinPalette& p = gSkinPalette;
  SetDialogColor(COLORREF(p.dialogBackground));
  SetControlBackColor(kCtlPreview, COLORREF(p.previewBackground));
  const bool fontChanged = face != p.fontFace || height != p.fontHeight;
  // Must come before the loop, which hands this slot to the controls. When two palettes share face
  // and height, the font is neither created nor sent again.
  if (fontChanged) CreateFontInSlot(kSkinFontSlot, p.fontHeight, 0, 0, p.fontFace);
  SetControlState(kControlCount - 9, 0);

  // The setters below could otherwise redraw one control many times, half changed.
  // SkinRedrawControl does nothing while this is set, and the redraw at the end makes up for it.
  gSuppressSkinRedraws = 1;
  for (int32_t n = 0; n < kControlCount; ++n) {
    ControlRecord* r = CreatedRecord(n);
    if (!r) continue;
    const uint32_t cls = r->controlClass;
    const bool skinnable = IsSkinnable(n) != 0;
    // A control replaced by an earlier skin keeps its window; changing the palette is enough for
    // it.
    if (skinnable && !IsSkinnedControl(n)) {
      // Tabs lower than 14 are moved down by 2 after replacement, with their size kept. The height
      // is read first, before CreateSkinnedControl gets to work on the control.
      const int32_t tabLow = cls == ClassTab && r->height < 14;
      if (CreateSkinnedControl(n) && tabLow && r->window) {
        RECT wr;
        if (ControlRectOnDialog(*r, &wr))
          SetWindowPos(r->window, nullptr, wr.left, wr.top + 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    switch (cls) {
      case ClassGroupBox:
        SetControlBackColor(n, COLORREF(-1));
        // Group boxes go to the bottom here, and the tab bodies go below them in the second pass.
        // Swapping the two passes would let a tab body cover the group boxes on its sheet.
        if (r->window) SetWindowPos(r->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        break;
      case ClassComboBox:
      case ClassSlider:
        if (fontChanged) SetControlFont(n, kSkinFontSlot);
        // The label painted on the skin's background, not left over from the plain look.
        r->labelBackgroundColour = COLORREF(IsOnTabSheet(n) ? p.panelBackground : p.dialogBackground);
        SetControlBackColor(n, r->labelBackgroundColour);
        SetControlTextColor(n, COLORREF(p.text));
        SetControlLabel(n, r->labelText);
        if (cls == ClassComboBox) break;
        RefitLabel(n);  // a slider's label is its text, measured again in the skin's font
        SetEditBackColor(n, COLORREF(p.editBackground));
        SetEditTextColor(n, COLORREF(p.editText));
        // Sliders replaced by "Sliders Only" were subclassed by SkinSlidersOnly, and those of an
        // earlier full skin on that occasion. Doing it again would lose the procedure kept in the
        // user data.
        if (firstFull && !slidersBefore && IsSkinnedControl(n)) SubclassSkinWindow(r->window, SkinnedSliderProc);
        break;
      case ClassToolbar:
        if (firstFull && IsSkinnedControl(n)) SubclassSkinWindow(r->window, SkinnedToolbarProc);
        break;
      default:
        break;
    }
    // The two ways exclude each other: skinned controls draw themselves from the palette, and the
    // rest are given their colours through the control setters.
    if (!skinnable) ApplySkinColors(n, fontChanged);
  }
  // Tab bodies beneath everything, group boxes included, so that nothing on a sheet is covered.
  for (int32_t n = 0; n < kControlCount; ++n) {
    const ControlRecord* r = CreatedRecord(n);
    if (!r || r->controlClass != ClassTab || !IsSkinnedControl(n)) continue;
    // The buddy window is sent down first, so that the tab window, sent down after it, ends up
    // beneath it.
    if (r->buddyWindow) SetWindowPos(r->buddyWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(r->window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  gSuppressSkinRedraws = 0;
  // Set before the redraw, because IsSkinActive and IsFullSkin read it, and DrawSizeGrip, for one,
  // chooses its drawing by them.
  b->skinApplied = 1;
  sFullySkinned = true;
  // Erases and paints the dialog with its children before returning, which shows the changes held
  // back during the loops.
  if (HWND dialog = Dialog()) RedrawWindow(dialog, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

int32_t GetSkinPreviewColor() { return gSkinPalette.previewBackground; }
int32_t GetSkinPanelColor() { return gSkinPalette.panelBackground; }
int32_t GetSkinTextColor() { return gSkinPalette.text; }
int32_t GetSkinListColor() { return gSkinPalette.listBackground; }
int32_t GetSkinButtonColor() { return gSkinPalette.buttonFace; }
int32_t GetSkinFrameColor() { return gSkinPalette.frameColour; }
int32_t GetSkinComboHeight() { return gSkinPalette.comboHeight; }
int32_t GetTabHeaderHeight() { return gSkinPalette.tabHeight; }
int32_t GetSliderThumbWidth() { return gSkinPalette.thumbWidth; }
int32_t GetToolbarItemWidth() { return gSkinPalette.toolbarItemWidth; }
int32_t IsDarkSkin() { return gSkinPalette.darkSkin; }

// A count of 0 or less asks the control for its number of items. The result is clamped to the
// table, so a tab with 8 pages gets the width meant for 6, and an empty one the width for 1.
int32_t GetTabHeaderWidth(int32_t control, int32_t tabCount) {
  if (tabCount <= 0) tabCount = GetItemCount(control);
  tabCount = std::clamp(tabCount, 1, 6);
  return gSkinPalette.tabWidth[tabCount - 1];
}

// Each channel changes by a share of itself, so 0 stays 0. A channel of 200 becomes 240 at +20
// percent, 150 at -25, and 255 at +50, where 300 is clamped.
COLORREF AdjustColour(COLORREF colour, int32_t which) {
  const int32_t* pct = which == 2 ? gSkinPalette.focus : gSkinPalette.hover;
  auto channel = [&](int32_t c, int32_t p) { return std::clamp(c + c * p / 100, 0, 255); };
  return PackRgb(channel(GetRedValue(colour), pct[0]), channel(GetGreenValue(colour), pct[1]),
                 channel(GetBlueValue(colour), pct[2]));
}

// Channels are not kept apart, so a carry moves into the next one: 0x0000F0 + 0x202020 gives
// 0x202110. Going past the end gives plain white, as with 0xF0F0F0 + 0x202020. The sum is made in
// 64 bits so that it cannot overflow.
COLORREF AddColourDelta(int32_t colour, int32_t delta) {
  return COLORREF(std::clamp<int64_t>(int64_t(colour) + delta, 0, 0xFFFFFF));
}

void FillDialogBackground(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!BeginCanvasOnControl(-1)) return;
  FillCanvasRect(x, y, x + w, y + h, COLORREF(gSkinPalette.dialogBackground));
  EndCanvas(-1);
}

COLORREF GetSystemColor(int32_t index) { return GetSysColor(index); }

// ---- the skin file ------------------------------------------------------------

void SetSkinFileEdition(int32_t edition) { sSkinFileEdition = edition; }
void SetSkinFilePathOverride(const char* path) {
  std::snprintf(sSkinFileOverride, sizeof sSkinFileOverride, "%s", path ? path : "");
}

// Answers 1 when the whole path fits into out. An override is used as it is; otherwise the path is
// made of the application data folder, kMakerFolder and the edition's file name.
int32_t GetSkinFilePath(char* out, size_t outSize) {
  if (!out || outSize == 0) return 0;
  out[0] = 0;
  if (sSkinFileOverride[0]) return std::snprintf(out, outSize, "%s", sSkinFileOverride) < int(outSize) ? 1 : 0;
  char appData[MAX_PATH];
  if (GetSpecialFolderPath(CSIDL_APPDATA, appData) != 1) return 0;
  static const char* const kNames[3] = {"skinST.ini", "skinLR.ini", "skin.ini"};
  // An edition out of range takes the nearest name, so 5 reads "skin.ini".
  const char* name = kNames[std::clamp(sSkinFileEdition, 0, 2)];
  const int n = std::snprintf(out, outSize, "%s\\%s\\%s", appData, kMakerFolder, name);
  if (n < 0 || size_t(n) >= outSize) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

namespace {
// The skin file is three short lines; anything much longer is not one.
constexpr DWORD kSkinFileLimit = 4096;

// Reads at most kSkinFileLimit bytes in one go, so a longer file is cut there. An empty file
// succeeds with empty text, and judging the content is left to the parser.
bool ReadSkinFile(const char* path, std::string& text) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  char buffer[kSkinFileLimit];
  DWORD got = 0;
  const bool ok = ReadFile(f, buffer, sizeof buffer, &got, nullptr) != 0;
  CloseHandle(f);
  if (!ok) return false;
  // The length is passed along because the buffer has no terminating zero.
  text.assign(buffer, got);
  return true;
}

}  // namespace

// Sets the two controls' values without applying a skin; ApplyStoredSkin does that next. The file
// may lack either value, and then that control keeps what it had.
int32_t LoadSkinSettings(int32_t skinControl, int32_t colourControl) {
  char path[kSettingsPathSize];
  std::string text;
  if (!GetSkinFilePath(path, sizeof path) || !ReadSkinFile(path, text)) return 0;
  parse::SkinFileValues read;
  if (!parse::ParseSkinFile(text, kSkinCount, &read)) return 0;  // not a skin file: the defaults stay
  if (read.hasSkin && skinControl >= 0) SetControlValue(skinControl, read.skin);
  if (colourControl >= 0 && read.hasColour) {
    SetControlValue(colourControl, read.colour);
    SetControlBackColor(colourControl, COLORREF(read.colour));
  }
  return 1;
}

int32_t ApplyStoredSkin(int32_t skinControl, int32_t colourControl) {
  const int32_t loaded = LoadSkinSettings(skinControl, colourControl);
  // Judged by the control and not by the file, so the control's present value still decides the
  // look when nothing could be loaded.
  const bool skinned = skinControl >= 0 && GetControlValue(skinControl) > 0;
  if (skinned) ApplySkin(GetControlValue(skinControl));
  if (!skinned && colourControl >= 0) {
    const COLORREF colour = COLORREF(GetControlValue(colourControl));
    SetControlBackColor(colourControl, colour);
    SetControlBackColor(kCtlPreview, colour);
  }
  return loaded;
}

int32_t SaveSkinSettings(int32_t skinControl, int32_t colourControl) {
  char path[kSettingsPathSize];
  if (!GetSkinFilePath(path, sizeof path)) return 0;
  if (!sSkinFileOverride[0]) {
    char folder[kSettingsPathSize];
    // Fails harmlessly when the folder exists already; whether saving worked is decided by the
    // write below. A path given as an override is expected to have its folder.
    if (ExtractFolderPath(path, folder)) CreateDirectoryA(folder, nullptr);
  }
  const int32_t skin = skinControl >= 0 ? GetControlValue(skinControl) : 0;
  const int32_t colour = colourControl >= 0 ? GetControlValue(colourControl) : int32_t(GetControlBackColor(kCtlPreview));
  // Large enough for any values: the heading line takes 9 characters and each number at most 11
  // plus its line end, 35 in all.
  char text[64];
  // The colour is written as a decimal COLORREF. Skin 3 with white gives the lines "Skin1.1", "3"
  // and "16777215".
  const int n = std::snprintf(text, sizeof text, "Skin1.1\r\n%d\r\n%d\r\n", skin, colour);
  return WriteFileReplacing(path, text, size_t(n));
}

// ---- fonts and themes ---------------------------------------------------------

static BOOL CALLBACK SetFontOfChild(HWND child, LPARAM font) {
  SendMessageA(child, WM_SETFONT, WPARAM(font), TRUE);
  // TRUE keeps the enumeration going. EnumChildWindows also visits the children of children, so no
  // recursion is needed.
  return TRUE;
}

void ApplySystemFont(HWND window) {
  if (!window || !IsVistaOrLater()) return;
  // Created once and kept for the life of the process, because windows go on using a font sent
  // with WM_SETFONT without owning it. Later windows therefore get the height taken from the first
  // one.
  static HFONT font = nullptr;
  if (!font) {
    NONCLIENTMETRICSA m{};
    m.cbSize = sizeof m;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return;
    LOGFONTA lf = m.lfMessageFont;
    if (HFONT current = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0))) {
      LOGFONTA cur{};
      // The system's face is used at the window's own text height, so that a layout made for the
      // old font still fits.
      if (GetObjectA(current, sizeof cur, &cur)) lf.lfHeight = cur.lfHeight;
    }
    font = CreateFontIndirectA(&lf);
    if (!font) return;
  }
  SendMessageA(window, WM_SETFONT, WPARAM(font), TRUE);
  EnumChildWindows(window, SetFontOfChild, LPARAM(font));
}

// Answers 1 when the theme class could be opened, whatever the drawing itself returned. 0 tells
// the caller to draw the part some other way, as DrawSizeGrip does.
int32_t DrawThemePart(int32_t control, const RECT* rect, const char* className, int32_t part, int32_t state) {
  HWND dialog = Dialog();
  if (!dialog || !rect || !className) return 0;
  HMODULE lib = LoadLibraryA("uxtheme.dll");
  if (!lib) return 0;
  typedef HTHEME(WINAPI * OpenFn)(HWND, LPCWSTR);
  typedef HRESULT(WINAPI * DrawFn)(HTHEME, HDC, int, int, const RECT*, const RECT*);
  typedef HRESULT(WINAPI * CloseFn)(HTHEME);
  auto open = reinterpret_cast<OpenFn>(reinterpret_cast<void*>(GetProcAddress(lib, "OpenThemeData")));
  auto draw = reinterpret_cast<DrawFn>(reinterpret_cast<void*>(GetProcAddress(lib, "DrawThemeBackground")));
  auto close = reinterpret_cast<CloseFn>(reinterpret_cast<void*>(GetProcAddress(lib, "CloseThemeData")));
  int32_t done = 0;
  if (open && draw && close) {
    wchar_t wide[64];
    MultiByteToWideChar(CP_ACP, 0, className, -1, wide, 64);
    wide[63] = 0;
    if (HTHEME theme = open(dialog, wide)) {
      // A number from kControlCount on names no control, and the dialog itself is drawn on.
      const ControlRecord* r = control < kControlCount ? CreatedRecord(control) : nullptr;
      HWND target = r && r->window ? r->window : dialog;
      if (HDC dc = GetWindowDC(target)) {
        draw(theme, dc, part, state, rect, nullptr);
        ReleaseDC(target, dc);
      }
      close(theme);
      done = 1;
    }
  }
  FreeLibrary(lib);
  return done;
}

// Answers the HRESULT of SetWindowTheme, where 0 is success, or -1 when the library or the
// function is not there. Null names give the window back its default theme, while empty ones turn
// its theme off.
int32_t SetWindowThemeByName(HWND window, const wchar_t* appName, const wchar_t* idList) {
  HMODULE lib = LoadLibraryA("uxtheme.dll");
  if (!lib) return -1;
  auto set = reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(lib, "SetWindowTheme")));
  const int32_t result = set ? int32_t(set(window, appName, idList)) : -1;
  FreeLibrary(lib);
  return result;
}

int32_t SetControlWindowTheme(int32_t control, const wchar_t* appName, const wchar_t* idList) {
  const ControlRecord* r = CreatedRecord(control);
  if (!r || !r->window) return -1;
  return SetWindowThemeByName(r->window, appName, idList);
}

void EnableDialogThemes(int32_t on) {
  ParameterBlock* b = Params();
  HWND dialog = Dialog();
  if (on) {
    // Visual styles shape the window frame themselves, so a custom region is removed first. The
    // handle in the parameter block is dropped along with it, and turning themes off does not
    // bring the region back.
    if (dialog) SetWindowRgn(dialog, nullptr, TRUE);
    if (b) {
      b->windowRegion = nullptr;
      b->themesOn = 1;
    }
    if (dialog) SetWindowThemeByName(dialog, nullptr, nullptr);
  } else {
    if (b) b->themesOn = 0;
    if (dialog) SetWindowThemeByName(dialog, L"", L"");
  }
}

// Tries three looks in turn: the theme's part, lines for a full skin, then the classic frame
// control. A theme that cannot be opened falls through to the next.
void DrawSizeGrip() {
  HWND dialog = Dialog();
  if (!dialog) return;
  RECT client;
  GetClientRect(dialog, &client);
  const int32_t w = GetSystemMetrics(SM_CXHSCROLL), h = GetSystemMetrics(SM_CYVSCROLL);
  RECT grip{client.right - w, client.bottom - h, client.right, client.bottom};
  if (AreThemesActive() && DrawThemePart(kControlCount, &grip, "SCROLLBAR", 10, 1)) return;
  if (IsFullSkin()) {
    if (!BeginCanvasOnControl(-1)) return;
    SetCanvasPenWidth(2);
    // Six diagonals, from 6 to 16 in steps of 2. The remainder by 4 is 2 for 6, 10 and 14 and 0
    // for 8, 12 and 16, so shadow and highlight alternate and look like grooves.
    for (int32_t d = 6; d <= 16; d += 2) {
      const COLORREF colour = GetSysColor(d % 4 == 2 ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
      DrawCanvasLine(grip.left + d, grip.bottom, grip.right, grip.top + d, colour);
    }
    // The pen width is set back before the canvas is closed, so that later drawing does not
    // inherit the thick pen.
    SetCanvasPenWidth(1);
    EndCanvas(-1);
    return;
  }
  if (HDC dc = GetDC(dialog)) {
    DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    ReleaseDC(dialog, dc);
  }
}
