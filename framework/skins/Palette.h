// Skins: the 17 looks of the skin combo box ("None", "Sliders Only" and 15
// colour palettes), the palette record the drawing code reads, the skin file
// per configuration, the skin fonts by screen resolution and the framework's
// use of visual themes (the theme library loaded by name around each call).
#pragma once

#include <windows.h>

#include <cstdint>

// The font slot that holds the skin's font.
constexpr int32_t kSkinFontSlot = 30;

struct SkinPalette {
  int32_t previewBackground, dialogBackground, panelBackground, inactiveTabHeader;
  int32_t comboFace, checkBoxFace, buttonFace, frameColour;
  int32_t thumbFace, thumbRim, roundThumbGradient;
  int32_t ownTrackColour, trackColour;
  int32_t shadowDelta, lightDelta;
  // Face gradients: top from, top to, bottom from, bottom to; class mask bits
  // 1 push buttons, 2 combo boxes, 4 tab headers, 8 slider thumbs.
  int32_t gradientA[4], gradientAClasses;
  int32_t gradientB[4], gradientBClasses;
  int32_t hover[3], focus[3];  // per-channel percentages R, G, B
  int32_t edgeStyle, roundedCorners, thumbShape, insetShadow, comboSeparator, comboGlyph;
  int32_t listBackground, listText, text, highlightedText, inactiveTabText;
  char fontFace[32];
  int32_t fontHeight;
  int32_t fontKind;  // -1: no skin font
  int32_t editBackground, editText;
  // Metrics, scaled by the screen: check square, combo height, tab header
  // widths for 1..6 tabs, tab header height, toolbar item width, thumb width.
  int32_t checkSquare, comboHeight, tabWidth[6], tabHeight, toolbarItemWidth, thumbWidth;
  int32_t darkSkin;
  int32_t drawingState;  // state of the control being drawn
};
extern SkinPalette gSkinPalette;

constexpr int32_t kSkinNone = 0;
constexpr int32_t kSkinSlidersOnly = 1;
constexpr int32_t kSkinCount = 17;
constexpr int32_t kPaletteCount = 15;

// Fills the palette from the table (1..15) or the system (0); other values
// set only the defaults and metrics. Stores the index in the parameter block.
void ApplySkinPalette(int32_t palette);
// The table's values of one palette over the defaults (generated from palettes.csv).
void FillSkinPaletteFromTable(int32_t palette, SkinPalette& p);
void ApplySkin(int32_t skin);
void SkinSlidersOnly();
void ResetSkinState();
int32_t IsSkinActive();
// A full skin is drawn (a palette above 0 is applied).
int32_t IsFullSkin();
int32_t IsSlidersOnlySkin();
int32_t IsSkinnable(int32_t control);
int32_t IsOnTabSheet(int32_t control);
void ApplySkinColors(int32_t control, int32_t fontChanged);
void SetSkinFont(int32_t kind);

// The screen's scale (horizontal resolution / 96, a twelfth less from 2.0 on).
double GetScreenDpiScale();
// Test seam: a resolution in dots per inch (0: the screen's).
void SetScreenDpiOverride(int32_t dpi);

int32_t GetSkinPreviewColor();
int32_t GetSkinPanelColor();
int32_t GetSkinTextColor();
int32_t GetSkinListColor();
int32_t GetSkinButtonColor();
int32_t GetSkinFrameColor();
int32_t GetSkinComboHeight();
int32_t GetTabHeaderHeight();
int32_t GetSliderThumbWidth();
int32_t GetToolbarItemWidth();
int32_t IsDarkSkin();
int32_t GetTabHeaderWidth(int32_t control, int32_t tabCount);
// which 2: the focus percentages; others the hover ones.
COLORREF AdjustColour(COLORREF colour, int32_t which);
// a + delta as one 24-bit number, clamped to 0..0xFFFFFF.
COLORREF AddColourDelta(int32_t colour, int32_t delta);
void FillDialogBackground(int32_t x, int32_t y, int32_t w, int32_t h);
COLORREF GetSystemColor(int32_t index);

// The skin file of the configuration ("skinST.ini", "skinLR.ini", "skin.ini").
// A colour control below 0: the preview's background colour is saved, and no
// colour control is set when loading. Load answers 1 when a file was read.
int32_t LoadSkinSettings(int32_t skinControl, int32_t colourControl);
int32_t SaveSkinSettings(int32_t skinControl, int32_t colourControl);
// Reads the skin file and gives the dialog its look: a skin above 0 is applied;
// otherwise the colour control's value colours itself and the preview.
// Answers what LoadSkinSettings answered.
int32_t ApplyStoredSkin(int32_t skinControl, int32_t colourControl);
// The file's path (empty when the per-user folder cannot be had).
int32_t GetSkinFilePath(char* out, size_t outSize);
// 0 ST, 1 LR, 2 plug-in (the default of the build).
void SetSkinFileEdition(int32_t edition);
// Test seam: a file to use instead (null or empty: the per-user one).
void SetSkinFilePathOverride(const char* path);

void ApplySystemFont(HWND window);
int32_t DrawThemePart(int32_t control, const RECT* rect, const char* className, int32_t part, int32_t state);
int32_t SetWindowThemeByName(HWND window, const wchar_t* appName, const wchar_t* idList);
int32_t SetControlWindowTheme(int32_t control, const wchar_t* appName, const wchar_t* idList);
void EnableDialogThemes(int32_t on);
void DrawSizeGrip();
