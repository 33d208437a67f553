// Skins, themes and fonts.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int kFontSlotCount = 32;
extern HFONT gFontSlots[kFontSlotCount];

// Empties the font table without deleting (start of a run).
void ClearFontSlots();
// Draws a skinned control in its hover look (hovered 1) or its normal look.
void DrawSkinnedHover(int32_t control, int32_t hovered);
// The progress control: the skinned control N-6, or the progress bar item.
void SetProgressPosition(int32_t percent);

// Whether the applied skin draws this control itself (then the control API
// leaves its window's content alone and asks the skin to redraw it).
int32_t SkinDrawsControl(int32_t control);
void SkinRedrawControl(int32_t control);
// A slider value from a mouse position over a slider that the skin draws.
int32_t SkinSliderValueFromPoint(int32_t control, POINT clientPoint);
// Whether the dialog draws with visual themes: Windows 2000 or later, themes on
// for the system and the program, and version 6 of the common controls. Asked
// once; the answer is kept.
int32_t AreThemesActive();
// The rule itself, from what the system reports.
int32_t ThemesActiveFrom(uint32_t osMajor, int32_t appThemed, int32_t themeActive, uint32_t commonControlsMajor);
// Asks the system again at the next call (a test that changes the activation).
void ForgetThemesAnswer();
// Answers `active` (0 or 1) in place of the system until forgotten, for a test
// that builds a dialog in the classic look.
void SetThemesAnswer(int32_t active);

// Activates the module's own manifest (resource 2) while it lives: a plug-in's
// windows get the common controls that its manifest asks for, whatever the
// host's program asks for. Does nothing where the module has no such manifest.
class ModuleManifestScope {
 public:
  ModuleManifestScope();
  ~ModuleManifestScope();
  ModuleManifestScope(const ModuleManifestScope&) = delete;
  ModuleManifestScope& operator=(const ModuleManifestScope&) = delete;

 private:
  HANDLE context_;
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};
// The body of a tab drawn by the theme: white from Vista on; before it the
// theme's fill hint for the tab pane, opened for this window.
COLORREF GetThemedTabBodyColor(HWND window);
