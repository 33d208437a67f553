// The control API: controls addressed by index 0..N-1. Every setter changes the
// record first and the window second, so product code works while no dialog exists.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <cstdint>

// ---- records and creation ----------------------------------------------------

int32_t CreateControl(int32_t ctl, int32_t controlClass, const char* text, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t style, uint32_t exStyle, uint32_t properties, int32_t state);
int32_t DestroyControl(int32_t ctl);
int32_t GetControlClass(int32_t control);
int32_t CreateFontInSlot(int32_t slot, int32_t height, int32_t bold, int32_t italic, const char* face);
// Binds the dialog template's own items (preview, frame, progress, zoom) to their records.
void AdoptReservedControls();
void DisableTabletGestures(int32_t ctl);
// Edit box and label rectangles (left, top, width, height in pixels) of a control at x, y, w, h DLU.
void ComputeEditRect(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h, RECT* out);
void ComputeLabelRect(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h, RECT* out);
// Creates the windows of a control whose record is filled, as children of parent
// (CreateControl calls it with the filter dialog); 0 when a window cannot be made.
int32_t CreateControlWindows(int32_t ctl, HWND parent);
// The module whose resources and folder the controls use.
HINSTANCE FrameworkModule();
// Default position of an index without one (DLU).
void DefaultControlPosition(int32_t ctl, int32_t* x, int32_t* y);

// ---- values, ranges and state --------------------------------------------------

int32_t GetControlValue(int32_t ctl);
int32_t SetControlValue(int32_t ctl, int32_t value);
int32_t SetControlRange(int32_t ctl, int32_t minimum, int32_t maximum);
int32_t GetControlRange(int32_t ctl, int32_t which);
int32_t SetControlLineStep(int32_t ctl, int32_t step);
int32_t SetControlPageSize(int32_t ctl, int32_t step);
int32_t SetSliderDivisor(int32_t ctl, int32_t divisor);
int32_t SetSliderExponent(int32_t ctl, int32_t exponent);
int32_t MapSliderCurve(int32_t ctl, int32_t v, int32_t toValue);
// The curve itself, for a range and exponent.
int32_t MapSliderCurveRange(int32_t minimum, int32_t maximum, int32_t exponent, int32_t v, int32_t toValue);
// Slider value to window position and back (thumb size, curve, inversion).
int32_t SliderPositionFromValue(int32_t ctl, int32_t v);
int32_t SliderValueFromPosition(int32_t ctl, int32_t p);
// The edit box text of a slider value: integer for divisor 1, else 1 to 3 decimals.
void FormatSliderValue(int32_t v, int32_t divisor, char* out, size_t size);
int32_t SetEditLiveDelay(int32_t milliseconds);
int32_t GetEditLiveDelay();
LRESULT CALLBACK SkinnedSliderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int32_t SetControlDefault(int32_t ctl, int32_t value);
int32_t GetControlDefault(int32_t ctl);
void ResetTabDefaults(int32_t tab);
int32_t SetControlAction(int32_t ctl, int32_t action);
int32_t SetControlScriptable(int32_t ctl, int32_t on);

int32_t SetControlState(int32_t ctl, int32_t state);
int32_t GetControlState(int32_t ctl);
int32_t GetEffectiveState(int32_t ctl);
void ApplyControlState(int32_t ctl);

// ---- texts, images, tooltips, colours, themes -------------------------------

int32_t SetControlText(int32_t ctl, const char* text);
int32_t SetControlTextF(int32_t ctl, const char* format, ...);
const char* GetControlText(int32_t ctl);
int32_t GetControlTextLine(int32_t ctl, int32_t index, char* out);
int32_t SetControlLabel(int32_t ctl, const char* text);
int32_t MeasureTextPixels(const char* text, HFONT font, int32_t vertical);

int32_t SetControlImage(int32_t ctl, const char* name, uint32_t mode);
const char* GetControlImageName(int32_t ctl);
// Full path of an image file in the module's folder; null for a name that is not
// a plain file name (separators, drive, "..") or a file that is not there.
const char* FindControlImageFile(const char* name);

// Error text of metafile bytes that cannot be shown, else null with *out set.
// fromResource picks the resource wording of the messages.
const char* ParseMetafileBytes(const uint8_t* bytes, size_t size, bool fromResource, HENHMETAFILE* out,
                               char* message, size_t messageSize);

// The dialog's one tooltip window (the dialog makes it; null while there is none).
extern HWND gTooltipWindow;
HWND CreateDialogTooltipWindow(HWND dialog);
int32_t SetControlTooltip(int32_t ctl, const char* text, uint32_t flags);

int32_t SetControlBackColor(int32_t ctl, COLORREF colour);
int32_t SetControlBackSysColor(int32_t ctl, int32_t index);
int32_t SetControlTextColor(int32_t ctl, COLORREF colour);
int32_t StoreControlTextColor(int32_t ctl, COLORREF colour);
COLORREF GetControlTextColor(int32_t ctl);
int32_t SetEditBackColor(int32_t ctl, COLORREF colour);
int32_t SetEditTextColor(int32_t ctl, COLORREF colour);
COLORREF GetControlBackColor(int32_t ctl);
int32_t SetDialogColor(COLORREF colour);
COLORREF GetDialogColor();

int32_t SetControlFont(int32_t ctl, int32_t slot);
int32_t SetControlStyle(int32_t ctl, uint32_t bits);
int32_t ClearControlStyle(int32_t ctl, uint32_t bits);
int32_t SetControlExStyle(int32_t ctl, uint32_t bits);
int32_t ClearControlExStyle(int32_t ctl, uint32_t bits);
int32_t SetControlProperties(int32_t ctl, uint32_t bits);
int32_t ClearControlProperties(int32_t ctl, uint32_t bits);
int32_t SetControlTheme(int32_t ctl, int32_t mode);
void ApplyDialogThemeToWindow(HWND window);

int32_t SetControlZOrder(int32_t ctl, int32_t after);
int32_t RedrawControl(int32_t ctl, int32_t withFrame);
void RedrawDialog();
void DisableControlRedraw(int32_t ctl);
void EnableControlRedraw(int32_t ctl);
void LockDialogUpdate(int32_t on);

// ---- lists, tabs, sheets and toolbars -----------------------------------------

int32_t InsertControlItem(int32_t ctl, int32_t index, const char* text);
int32_t GetItemCount(int32_t ctl);
int32_t GetItemText(int32_t ctl, int32_t index, char* out);
int32_t GetTopIndex(int32_t ctl);
int32_t SetTopIndex(int32_t ctl, int32_t index);
int32_t IsComboDropped(int32_t ctl);

int32_t SetListViewExStyle(int32_t ctl, uint32_t bits);
int32_t ClearListViewExStyle(int32_t ctl, uint32_t bits);
int32_t GetListViewMode(int32_t ctl);
int32_t EnableListGroups(int32_t ctl, int32_t on);
// Whether the list view shows item groups (a list view without group support never does).
int32_t AreListGroupsShown(int32_t ctl);
int32_t AddListGroup(int32_t ctl, int32_t id, const char* header);
int32_t SetListGroupState(int32_t ctl, int32_t id, uint32_t state);
int32_t GetListGroupState(int32_t ctl, int32_t id);
int32_t GetListGroupCount(int32_t ctl);
int32_t SetListItemGroup(int32_t ctl, int32_t item, int32_t id);
int32_t SetListItemImage(int32_t ctl, int32_t item, int32_t image);
int32_t SetListViewImageList(int32_t ctl, int32_t slot);
int32_t SetIconSpacing(int32_t ctl, int32_t cx, int32_t cy, int32_t adjust);
LRESULT CALLBACK ListViewSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

int32_t SetControlTab(int32_t ctl, int32_t owner, int32_t sheet);
int32_t GetControlTab(int32_t ctl, int32_t which);
int32_t SetControlHomeTab(int32_t ctl, int32_t owner, int32_t sheet);
int32_t GetControlHomeTab(int32_t ctl, int32_t which);
int32_t SetControlLink(int32_t ctl, int32_t linked);

int32_t GetToolbarButtonRect(int32_t ctl, int32_t button, int32_t which);
HHOOK InstallToolbarMenuHook(int32_t ctl);
LRESULT CALLBACK ToolbarMenuHookProc(int code, WPARAM wParam, LPARAM lParam);
void RemoveHook(HHOOK hook);
void SwitchToolbarMenu(int32_t ctl);
LRESULT CALLBACK SkinnedToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr int kImageListSlots = 11;
HIMAGELIST CreateImageList(int32_t slot, int32_t cx, int32_t cy, int32_t initial, int32_t grow, int32_t masked);
int32_t DestroyImageList(int32_t slot);
int32_t SetImageListImage(int32_t slot, int32_t index, HBITMAP bitmap, HBITMAP mask);
// The image list of a slot; null when the slot holds none.
HIMAGELIST GetImageList(int32_t slot);
// Destroys every image list (dialog teardown).
void DestroyAllImageLists();

// ---- dialog units, geometry, anchors, the dialog window --------------------------

int32_t DluToPixelsX(int32_t dlu);
int32_t DluToPixelsY(int32_t dlu);
int32_t PixelsToDluX(int32_t pixels);
int32_t PixelsToDluY(int32_t pixels);
// The conversions for a measured font: a = average character width, height = font height.
int32_t PixelsToDluXWith(int32_t pixels, int32_t averageWidth);
int32_t PixelsToDluYWith(int32_t pixels, int32_t fontHeight);
int32_t GetScreenDpiScale(double* outX, double* outY);
int32_t GetWindowsVersion();
// Answers `code` in place of the system (0: asks the system again), for a
// test that builds a dialog as an older Windows would.
void SetWindowsVersionOverride(int32_t code);
constexpr int32_t kVistaVersionCode = 11;
// The version code of a version report (platform 0 Win32s, 1 Windows 9x, 2 NT).
int32_t WindowsVersionCode(uint32_t platform, uint32_t major, uint32_t minor, const char* servicePack);
int32_t GetDisplayMode(int32_t which);
int32_t GetWorkAreaSize(int32_t vertical);
int32_t GetMaxClientSize(int32_t vertical, int32_t whole);

int32_t SetControlPosition(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t SetControlPositionPixels(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t GetControlPosition(int32_t ctl, int32_t which);
int32_t GetControlPixelRect(int32_t ctl, int32_t which);
int32_t SetControlHomePosition(int32_t ctl, int32_t x, int32_t y, int32_t w, int32_t h);
int32_t GetControlHomePosition(int32_t ctl, int32_t which);
int32_t SetSliderEditSize(int32_t ctl, int32_t w, int32_t h);

// Anchor flags.
enum AnchorFlag : uint32_t {
  AnchorLeft = 1,
  AnchorRight = 2,
  AnchorTop = 4,
  AnchorBottom = 8,
  AnchorCentreX = 16,
  AnchorCentreY = 32,
};
int32_t SetControlAnchors(int32_t ctl, int32_t flags);
int32_t ApplyControlAnchors(int32_t width, int32_t height);
// A new dialog's controls stand at their places in the table: the next anchor
// pass lays them out even for the size the last dialog had.
void ForgetAnchorPass();
void UpdateAnchorMargins();
int32_t SetManualLayout(int32_t on);
// The anchor rules for one control: margins from a position in a client of W x H
// DLU, and the new position for another client size.
void ComputeAnchorMargins(uint32_t flags, int32_t x, int32_t y, int32_t w, int32_t h, int32_t clientW, int32_t clientH,
                          int32_t* marginX, int32_t* marginY);
void ComputeAnchoredRect(uint32_t flags, int32_t marginX, int32_t marginY, int32_t clientW, int32_t clientH, int32_t* x,
                         int32_t* y, int32_t* w, int32_t* h);
// Set by the dialog around its anchor pass on a resize.
extern int32_t gLayoutPass;
extern int32_t gManualLayout;
extern int32_t gSizeGrip;
extern SIZE gDialogMinTrack, gDialogMaxTrack;  // pixels, 0 = no limit

int32_t SetDialogSizeLimits(int32_t minW, int32_t minH, int32_t maxW, int32_t maxH);
void SetDialogPosition(int32_t desktop, int32_t x, int32_t y, int32_t w, int32_t h);
// Centring of SetDialogPosition: a window of winW x winH over an area, kept in the work area.
POINT ComputeCentredPosition(const RECT& area, int32_t workWidth, int32_t workHeight, int32_t winW, int32_t winH);
void MaximizeDialog(int32_t showState, int32_t w, int32_t h);
int32_t SetDialogSizeGrip(int32_t on);
void SetDialogStyle(uint32_t bits);
void ClearDialogStyle(uint32_t bits);
void SetDialogTitle(const char* text);
void SetDialogTitleF(const char* format, ...);
int32_t GetDialogRect(int32_t which, int32_t client);
int32_t GetDialogClientWidth();
int32_t GetDialogClientHeight();
int32_t GetRestoredDialogWidth();
int32_t GetRestoredDialogHeight();
int32_t GetDialogShowState();

// ---- dialog services ------------------------------------------------------------

int32_t AddMenuItemEx(HMENU menu, int32_t id, const char* text, uint32_t state, int32_t radio, HMENU submenu);
int32_t AddMenuItem(HMENU menu, int32_t id, const char* text, uint32_t state, HMENU submenu);

COLORREF PickColor(COLORREF initial, const char* prompt, ...);
COLORREF PickColorWithPreview(int32_t ctl, COLORREF initial, int32_t previewCtl, int32_t language);
UINT_PTR CALLBACK ColorChooserHookProc(HWND chooser, UINT message, WPARAM wParam, LPARAM lParam);
void UpdateColorPreview(HWND chooser);
// The colour of the chooser's red, green and blue fields (each modulo 256).
COLORREF ColourFromFields(int32_t red, int32_t green, int32_t blue);
HWND FindChildByCaption(HWND parent, const char* caption);
BOOL CALLBACK FindChildByCaptionProc(HWND child, LPARAM caption);
extern HWND gFoundChild;

int32_t ShowOpenFileDialog(uint32_t flags, char* file, uint32_t fileMax, uint16_t* outFileOffset, uint16_t* outExtOffset,
                           char* fileTitle, uint32_t fileTitleMax, const char* filter, char* customFilter,
                           uint32_t customFilterMax, uint32_t* inOutFilterIndex, const char* initialDir,
                           const char* title, const char* defExt, uint32_t* outFlags);
int32_t ShowSaveFileDialog(uint32_t flags, char* file, uint32_t fileMax, uint16_t* outFileOffset, uint16_t* outExtOffset,
                           char* fileTitle, uint32_t fileTitleMax, const char* filter, char* customFilter,
                           uint32_t customFilterMax, uint32_t* inOutFilterIndex, const char* initialDir,
                           const char* title, const char* defExt, uint32_t* outFlags);
int32_t ShellExecuteFile(const char* verb, const char* file, const char* parameters, const char* folder);

int32_t GetPhysicalKeyState(int32_t key);
int32_t GetDialogKeyState(int32_t key);
int32_t GetShortcutKeyState(int32_t key);
int32_t GetFocusedControl();
int32_t SetControlFocus(int32_t ctl);
int32_t GetMousePosition(int32_t ctl, int32_t axis);
int32_t GetPreviewMouseX();
int32_t GetPreviewMouseY();
int32_t GetCursorId();
int32_t SetPreviewMouseMode(int32_t mode);
extern int32_t gPreviewMouseMode;
HCURSOR CreateCircleCursor(int32_t radius);
// The masks of the circle cursor: side length s and the XOR mask rows (s/8 bytes each).
int32_t CircleCursorMasks(int32_t radius, uint8_t* xorMask, size_t maskSize);
