// Skinned controls: owner-drawn windows that replace the Windows controls a
// skin cannot colour well, drawn from the skin palette on the canvas. The
// control records stay as they are; the replacement takes the control's
// window number, place and z-order.
#pragma once

#include <windows.h>

#include <cstdint>

// Drawing states.
constexpr int32_t kSkinStateNormal = 0;
constexpr int32_t kSkinStatePressed = 1;
constexpr int32_t kSkinStateEraseDc = 2;
constexpr int32_t kSkinStateHover = 3;

int32_t CreateSkinnedControl(int32_t control);
// Whether the control's window is a skin replacement.
int32_t IsSkinnedControl(int32_t control);
// The cell height of the skin font the control's text was last drawn in: the
// skin's own, or smaller where the text would not have fitted.
int32_t SkinDrawnTextHeight(int32_t control);
// State 2 draws a tab body or group box into the DC set with SetOwnerDrawDC
// (the dialog's erase); other states redraw those two by erasing the part of
// the dialog beneath them again.
void DrawSkinnedControl(int32_t control, int32_t state);
// The replaced tab bodies, then group boxes, into a DC of the dialog's client
// coordinates (the dialog's erase).
void DrawSkinnedBackground(HDC dc);
// The dialog's background under a replaced tab or group box, drawn again
// (it was shown or hidden).
void RedrawSkinnedBackground(int32_t control);
void FillSkinnedFace(int32_t control, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour);
// kind 0 raised, 1 sunken, 2 ellipse outline; rounded -1: the palette's flag; fill -1: none.
void DrawSkinnedFrame(int32_t control, int32_t kind, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t delta,
                      int32_t rounded, int32_t fill);
void DrawSkinnedGlyph(int32_t kind, int32_t x, int32_t y, COLORREF colour);
void DrawPreviewFrame(int32_t control);
void SetOwnerDrawDC(HDC dc);
int32_t HitTestTabHeader(int32_t control);
int32_t HitTestToolbarItem(int32_t control);
int32_t SetSliderValueFromMouse(int32_t control);
// The slider position (before the response curve) and value for a mouse x
// over a skinned slider's window.
int32_t SkinnedSliderPositionAt(int32_t control, int32_t x);
int32_t SkinnedSliderValueAt(int32_t control, int32_t x);
// A click on a replacement window: 0 handle it as usual, 1 the value changed
// (event change), 3 a slider value changed (event value changed), 2 nothing more.
int32_t SkinnedClick(int32_t control, int32_t* previous);
void RemoveCharacter(char* text, char character);
// A command from a skinned tab's header strip (second id): 1 handled.
int32_t SkinnedStripCommand(int32_t control, int code);
// Subclasses a replacement window, keeping the previous procedure in its user data.
void SubclassSkinWindow(HWND window, WNDPROC proc);
// Forgets the replacement windows (the dialog is gone).
void ForgetSkinnedControls();
