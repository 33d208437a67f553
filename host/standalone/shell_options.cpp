// The options dialog (130): the RAW conversion settings on the RAW tab and,
// unless the dialog is opened for a RAW file, colour management on the
// colour tab. Two controls serve both tabs: list 1005 is the output size on
// the RAW tab and the rendering intent on the colour tab.
#include "host/standalone/ShellColour.h"
#include "host/standalone/ShellCore.h"
#include "host/standalone/ShellImages.h"
#include "host/standalone/ShellTexts.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Preview.h"
#include "framework/Settings.h"
#include "framework/Skins.h"
#include "framework/Text.h"
#include "framework/skins/Palette.h"

#include <commctrl.h>

namespace {

// Ids of the controls in the dialog template. The three kShared controls get new texts and entries
// on each change of tab, so what they hold can only be told together with sColourTab.
enum : int {
  kTab = 1025,
  kPreviewGroup = 1037,
  kSizeLabel = 1001,
  kPreviewSize = 1003,
  kColourOff = 1030,
  kMonitor = 1031,
  kSharedGroup = 1033,
  kSharedLabel = 1002,
  kSharedList = 1005,
  kBpc = 1028,
  kWhiteLabel = 1009,
  kWhite = 1016,
  kSpaceLabel = 1011,
  kSpace = 1022,
  kLook = 1036,
  kFourColour = 1023,
  kDontDisplay = 1017,
  kDefaults = 1035,
};

// Set by ShowRawOptions before the dialog is created. Nonzero leaves out the colour tab and keeps
// RestoreDefaults away from the colour settings.
int32_t sRawOnly = 0;
// Tells which setting list 1005 holds at the moment. It must change in the same step as the list's
// entries, or TakeOver would store a rendering intent as an output size.
bool sColourTab = false;
// The brush last handed to Windows for a control's background. The dialog still owns it, and it
// must outlive the return from the message because the control paints with it afterwards.
HBRUSH sTabBrush = nullptr;

void SetText(HWND d, int id, int32_t text) { SetDlgItemTextA(d, id, GetShellText(text)); }

// Empties the list first, so that a refill replaces the entries instead of adding to them. A
// selection outside the list falls back to the first entry: a stored 7 with three entries selects
// 0.
void FillList(HWND d, int id, const char* const* texts, int count, int32_t selection) {
  SendDlgItemMessageA(d, id, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) SendDlgItemMessageA(d, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
  if (selection < 0 || selection >= count) selection = 0;
  SendDlgItemMessageA(d, id, CB_SETCURSEL, WPARAM(selection), 0);
}

// Takes consecutive shell texts: first 11 with count 3 gives texts 11, 12 and 13. The local array
// holds four pointers, so count must not exceed 4, and they are all fetched before the first one
// is used.
void FillTexts(HWND d, int id, int32_t first, int count, int32_t selection) {
  const char* texts[4];
  for (int i = 0; i < count; ++i) texts[i] = GetShellText(first + i);
  FillList(d, id, texts, count, selection);
}

// A list without a selection reports CB_ERR, which is -1. It becomes 0 here, because the callers
// cast to uint32_t and would otherwise store 4294967295.
int32_t Selection(HWND d, int id) {
  const LRESULT s = SendDlgItemMessageA(d, id, CB_GETCURSEL, 0, 0);
  return s == CB_ERR ? 0 : int32_t(s);
}
void Check(HWND d, int id, uint32_t on) { CheckDlgButton(d, id, on ? BST_CHECKED : BST_UNCHECKED); }
uint32_t Checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED ? 1 : 0; }
void Show(HWND d, int id, bool on) {
  if (HWND w = GetDlgItem(d, id)) ShowWindow(w, on ? SW_SHOW : SW_HIDE);
}

// Swaps the controls that belong to one tab only. The shared group, the "don't display" box and
// the defaults button are in neither list and so stay as they are on both tabs.
void ShowRawControls(HWND d, bool on) {
  for (int id : {kPreviewGroup, kSizeLabel, kPreviewSize, kLook, kWhite, kWhiteLabel, kSpaceLabel, kSpace, kFourColour})
    Show(d, id, on);
  for (int id : {kColourOff, kMonitor, kBpc}) Show(d, id, !on);
}

void ToColourTab(HWND d) {
  // The output size has to be read before FillTexts empties the list, since the control is its
  // only holder while the RAW tab is up.
  gShellSettings.rawSizeOutput = uint32_t(Selection(d, kSharedList));
  SetText(d, kSharedGroup, 76);
  SetText(d, kSharedLabel, 77);
  FillTexts(d, kSharedList, 78, 4, int32_t(gShellSettings.colorIntent));
  SetText(d, kBpc, 82);
  Check(d, kBpc, gShellSettings.colorBPC);
  ShowRawControls(d, false);
  sColourTab = true;
}

// The way back from ToColourTab, with the same order: save first, then refill. The black-point box
// is saved too because ToColourTab sets it from the settings again; the other check boxes keep
// their state while hidden.
void ToRawTab(HWND d) {
  gShellSettings.colorIntent = uint32_t(Selection(d, kSharedList));
  gShellSettings.colorBPC = Checked(d, kBpc);
  SetText(d, kSharedGroup, 10);
  SetText(d, kSharedLabel, 70);
  FillTexts(d, kSharedList, 11, 3, int32_t(gShellSettings.rawSizeOutput));
  ShowRawControls(d, true);
  sColourTab = false;
}

void Initialise(HWND d) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
  InitCommonControlsEx(&icc);
  ApplySystemFont(d);
  // The flag outlives the dialog. If it was last closed on the colour tab, it would still be true
  // although the new dialog starts on the RAW tab.
  sColourTab = false;
  const ShellSettings& s = gShellSettings;
  SetWindowTextA(d, GetShellText(8));
  HWND tab = GetDlgItem(d, kTab);
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("RAW");
  SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  // Without the second tab, page 1 can never be selected, so a RAW-only dialog never reaches
  // ToColourTab.
  if (!sRawOnly) {
    item.pszText = const_cast<char*>(GetShellText(73));
    SendMessageA(tab, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
  }
  // The tab lies beneath the controls on its body.
  SetWindowPos(tab, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetText(d, kPreviewGroup, 9);
  SetText(d, kSizeLabel, 70);
  SetText(d, kSharedLabel, 70);
  FillTexts(d, kPreviewSize, 11, 3, int32_t(s.rawSizePreview));
  SetText(d, kSharedGroup, 10);
  FillTexts(d, kSharedList, 11, 3, int32_t(s.rawSizeOutput));
  SetText(d, kLook, 18);
  Check(d, kLook, s.rawLook);
  SetText(d, kWhiteLabel, 19);
  FillTexts(d, kWhite, 20, 3, int32_t(s.rawWhiteBalance));
  SetText(d, kSpaceLabel, 72);
  const char* spaces[] = {"sRGB", "Adobe RGB (1998)", "ProPhoto RGB"};
  FillList(d, kSpace, spaces, 3, int32_t(s.rawColorSpace));
  SetText(d, kFourColour, 23);
  Check(d, kFourColour, s.rawFourColor);
  SetText(d, kDontDisplay, 24);
  Check(d, kDontDisplay, s.rawDontDisplay);
  SetText(d, kColourOff, 74);
  Check(d, kColourOff, s.colorManagementOff);
  SetText(d, kMonitor, 75);
  Check(d, kMonitor, s.colorMonitorProfile);
  SetText(d, kDefaults, 83);
  // Centred over the main dialog (or the screen), never activated by the move.
  RECT area, box;
  HWND owner = gDialogWindow;
  if (owner) GetWindowRect(owner, &area);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(d, &box);
  // With an owner from 100 to 900 and a dialog 400 wide, x is 100 + (800 - 400) / 2 = 300.
  const int x = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
  const int y = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
  SetWindowPos(d, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Resets the controls after a confirmation and writes nothing to the registry; that happens in
// TakeOver when the dialog closes. The "don't display" box is left alone.
void RestoreDefaults(HWND d) {
  const int answer = ShowMessageBoxEx(MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL, GetShellText(84), "%s",
                                      GetShellText(85));
  if (answer != IDYES) return;
  SendDlgItemMessageA(d, kPreviewSize, CB_SETCURSEL, 1, 0);
  Check(d, kLook, 0);  // off, although the setting's first default is on
  SendDlgItemMessageA(d, kWhite, CB_SETCURSEL, 0, 0);
  SendDlgItemMessageA(d, kSpace, CB_SETCURSEL, 0, 0);
  Check(d, kFourColour, 0);
  // List 1005 can show only one of its two settings. The visible one is reset in the list, the
  // other directly in gShellSettings, from where the next change of tab fills the list.
  if (sColourTab) {
    gShellSettings.rawSizeOutput = 0;
    SendDlgItemMessageA(d, kSharedList, CB_SETCURSEL, 2, 0);
    Check(d, kBpc, 1);
  } else {
    SendDlgItemMessageA(d, kSharedList, CB_SETCURSEL, 0, 0);
    if (!sRawOnly) gShellSettings.colorIntent = 2, gShellSettings.colorBPC = 1;
  }
  // These boxes are reset even while the RAW tab hides them, because TakeOver reads them whichever
  // tab is showing.
  if (!sRawOnly) {
    Check(d, kColourOff, 0);
    Check(d, kMonitor, 0);
  }
}

void WriteOptionSettings() {
  const ShellSettings& s = gShellSettings;
  SetRegistryRoot(HKEY_CURRENT_USER);
  SetRegistryPath("%s", kShellRegistryKey);
  WriteRegistryDword(s.rawSizePreview, "rawSizePreview");
  WriteRegistryDword(s.rawSizeOutput, "rawSizeOutput");
  WriteRegistryDword(s.rawLook, "rawLook");
  WriteRegistryDword(s.rawWhiteBalance, "rawWhiteBalance");
  WriteRegistryDword(s.rawColorSpace, "rawColorSpace");
  WriteRegistryDword(s.rawFourColor, "rawFourColor");
  WriteRegistryDword(s.rawDontDisplay, "rawDontDisplay");
  WriteRegistryDword(s.colorManagementOff, "colorManagementOff");
  WriteRegistryDword(s.colorMonitorProfile, "colorMonitorProfile");
  WriteRegistryDword(s.colorIntent, "colorIntent");
  WriteRegistryDword(s.colorBPC, "colorBPC");
}

// Reads the controls into the settings, hidden ones included. Of the two settings behind list 1005
// only the one on show is read; the other was stored at the last change of tab or has not been
// changed. In a RAW-only dialog the colour boxes still hold what Initialise put there.
void TakeOver(HWND d) {
  ShellSettings& s = gShellSettings;
  s.rawSizePreview = uint32_t(Selection(d, kPreviewSize));
  if (sColourTab) {
    s.colorIntent = uint32_t(Selection(d, kSharedList));
    s.colorBPC = Checked(d, kBpc);
  } else {
    s.rawSizeOutput = uint32_t(Selection(d, kSharedList));
  }
  s.rawLook = Checked(d, kLook);
  s.rawWhiteBalance = uint32_t(Selection(d, kWhite));
  s.rawColorSpace = uint32_t(Selection(d, kSpace));
  s.rawFourColor = Checked(d, kFourColour);
  s.rawDontDisplay = Checked(d, kDontDisplay);
  s.colorManagementOff = Checked(d, kColourOff);
  s.colorMonitorProfile = Checked(d, kMonitor);
  // DrawArrayImage tests this separate flag and not the setting, so the copy makes the choice
  // count for the next drawing.
  colorManagementOff = int32_t(s.colorManagementOff);
  WriteOptionSettings();
}

// Both rectangles are in screen coordinates and can be compared directly. A control must lie
// wholly inside the tab; the "don't display" box always counts as outside.
bool OnTabBody(HWND d, HWND control) {
  if (GetDlgCtrlID(control) == kDontDisplay) return false;
  RECT tab, c;
  GetWindowRect(GetDlgItem(d, kTab), &tab);
  GetWindowRect(control, &c);
  return c.left >= tab.left && c.right <= tab.right && c.top >= tab.top && c.bottom <= tab.bottom;
}

// Whether a control draws with the theme: a control that opened no theme
// (common controls without the themed version, or its theme switched off)
// draws the classic look even while the system runs with themes.
bool DrawsThemed(HWND control) {
  // With no control to ask, the answer is left to the caller's AreThemesActive test.
  if (!control) return true;
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  if (!theme) return false;
  typedef HANDLE(WINAPI * WindowThemeFn)(HWND);
  auto get = reinterpret_cast<WindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(theme, "GetWindowTheme")));
  // If the function cannot be found, the control counts as themed.
  const bool themed = !get || get(control) != nullptr;
  FreeLibrary(theme);
  return themed;
}

// The dialog's face, and under the tab's page the page's colour: controls that
// draw their parent's background where they are transparent (a themed group
// box) then show the page rather than the face.
void PaintBackground(HWND d, HDC dc) {
  RECT client;
  GetClientRect(d, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HWND tab = GetDlgItem(d, kTab);
  if (!tab) return;
  RECT page;
  GetWindowRect(tab, &page);
  // A RECT is passed as two points, its top left and bottom right corners.
  MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&page), 2);
  // FALSE turns the tab's window rectangle into its display area, which leaves out the row of tabs
  // and the borders.
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  HBRUSH body = CreateSolidBrush(GetTabBodyColor(tab));
  FillRect(dc, &page, body);
  DeleteObject(body);
}

}  // namespace

COLORREF GetTabBodyColor(HWND tab) {
  if (AreThemesActive() && DrawsThemed(tab)) return GetThemedTabBodyColor(tab);
  return GetSysColor(COLOR_BTNFACE);
}

INT_PTR CALLBACK OptionsDialogProc(HWND d, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Initialise(d);
      return TRUE;
    case WM_NOTIFY: {
      const NMHDR* n = reinterpret_cast<const NMHDR*>(lParam);
      if (n && n->idFrom == kTab && n->code == TCN_SELCHANGE) {
        const LRESULT page = SendDlgItemMessageA(d, kTab, TCM_GETCURSEL, 0, 0);
        // The flag test matters: running ToColourTab twice would read the intent list as an output
        // size.
        if (page == 1 && !sColourTab) ToColourTab(d);
        else if (page == 0 && sColourTab) ToRawTab(d);
      }
      return TRUE;
    }
    // Check boxes, group boxes and texts ask with WM_CTLCOLORSTATIC, push
    // buttons with WM_CTLCOLORBTN: on the tab's body both get the body's colour.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      HWND control = reinterpret_cast<HWND>(lParam);
      if (!OnTabBody(d, control)) return FALSE;
      const COLORREF colour = GetTabBodyColor(GetDlgItem(d, kTab));
      // The previous brush is released only now, when a new one is about to take its place.
      if (sTabBrush) DeleteObject(sTabBrush);
      sTabBrush = CreateSolidBrush(colour);
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, colour);
      return reinterpret_cast<INT_PTR>(sTabBrush);
    }
    case WM_ERASEBKGND:
      PaintBackground(d, reinterpret_cast<HDC>(wParam));
      // A dialog procedure's TRUE only says that the message was handled. The erase result itself
      // goes through DWLP_MSGRESULT, where nonzero means the background is done.
      SetWindowLongPtrA(d, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kDefaults:
          RestoreDefaults(d);
          return TRUE;
        case IDOK:
        case IDCANCEL:  // Escape keeps the edits as OK does
          TakeOver(d);
          EndDialog(d, IDOK);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      // Cleared as well as deleted, so that the next dialog does not delete a stale handle.
      if (sTabBrush) DeleteObject(sTabBrush), sTabBrush = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// Shows the dialog modally unless the user has switched it off; force overrides that. The result
// is 1 either way, so a caller cannot tell whether the dialog appeared.
int32_t ShowRawOptions(int32_t rawOnly, int32_t force) {
  sRawOnly = rawOnly;
  if (gShellSettings.rawDontDisplay && !force) return 1;
  DialogBoxParamA(FrameworkModule(), MAKEINTRESOURCEA(kShellOptionsDialog), gDialogWindow, OptionsDialogProc, 0);
  // Colour management may have changed, so the preview is drawn anew once the dialog has closed.
  if (!rawOnly) RefreshPreview();
  return 1;
}
