// Services around the controls: popup menu items, the colour choosers (one with
// a live preview into a colour control), file dialogs, shell documents, key and
// mouse state, the keyboard focus and the circle cursor.
#include "framework/ControlsInternal.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if VM_PLUGIN_BUILD
#include "framework/services/FilterHostRecord.h"

constexpr int16_t kColorServicesChooseColor = 0;
constexpr int16_t kColorServicesRgbSpace = 0;
#endif

int32_t gPreviewMouseMode = 0;
HWND gFoundChild = nullptr;
int32_t gCurrentCursorId = 0;

static COLORREF gCustomColours[16];
static COLORREF gPreviewCustomColours[16];

// ---- menus -----------------------------------------------------------------------

int32_t AddMenuItemEx(HMENU menu, int32_t id, const char* text, uint32_t state, int32_t radio, HMENU submenu) {
  if (id < 1) return 0;
  MENUITEMINFOA item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE;
  item.wID = UINT(id);
  item.fState = state;
  if (text && std::strcmp(text, "---") == 0) {
    item.fType = MFT_SEPARATOR;
  } else {
    item.fMask |= MIIM_STRING;
    item.dwTypeData = const_cast<char*>(text ? text : "");
    if (radio) item.fType |= MFT_RADIOCHECK;
  }
  if (submenu) {
    item.fMask |= MIIM_SUBMENU;
    item.hSubMenu = submenu;
  }
  InsertMenuItemA(menu, UINT(id - 1), TRUE, &item);
  return 1;
}

int32_t AddMenuItem(HMENU menu, int32_t id, const char* text, uint32_t state, HMENU submenu) {
  return AddMenuItemEx(menu, id, text, state, 0, submenu);
}

// ---- colour choosers -------------------------------------------------------------

COLORREF ColourFromFields(int32_t red, int32_t green, int32_t blue) {
  auto byte = [](int32_t v) { return uint32_t(((v % 256) + 256) % 256); };
  return COLORREF(byte(red) | byte(green) << 8 | byte(blue) << 16);
}

static COLORREF RunChooser(COLORREF initial, COLORREF* custom, LPCCHOOKPROC hook, LPARAM data) {
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = Dialog();
  cc.rgbResult = initial;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT | (hook ? CC_ENABLEHOOK : 0);
  cc.lpfnHook = hook;
  cc.lCustData = data;
  return ChooseColorA(&cc) ? cc.rgbResult : COLORREF(-1);
}

COLORREF PickColor(COLORREF initial, const char* prompt, ...) {
#if VM_PLUGIN_BUILD
  FilterRecord* s = gStuff;
  const uint32_t sig = s ? s->hostSig : 0;
  const uint32_t affinity = MakeOSType('A', 'f', 'f', 'P'), reversed = MakeOSType('P', 'f', 'f', 'A');
  if (s && s->colorServices && sig != affinity && sig != reversed) {
    char text[1024];
    va_list args;
    va_start(args, prompt);
    std::vsnprintf(text, sizeof text, prompt ? prompt : "", args);
    va_end(args);
    const char* expanded = ExpandText(text);
    Str255 promptText{};
    size_t n = std::strlen(expanded);
    if (n > 255) n = 255;
    promptText[0] = uint8_t(n);
    std::memcpy(promptText + 1, expanded, n);
    ColorServicesInfo info{};
    info.infoSize = sizeof info;
    info.selector = kColorServicesChooseColor;
    info.sourceSpace = kColorServicesRgbSpace;
    info.resultSpace = kColorServicesRgbSpace;
    info.colorComponents[0] = int16_t(GetRValue(initial));
    info.colorComponents[1] = int16_t(GetGValue(initial));
    info.colorComponents[2] = int16_t(GetBValue(initial));
    info.selectorParameter.pickerPrompt = &promptText;
    const int16_t answer = s->colorServices(&info);
    if (answer == 0)
      return RGB(info.colorComponents[0] & 0xFF, info.colorComponents[1] & 0xFF, info.colorComponents[2] & 0xFF);
    if (answer == -128) return COLORREF(-1);
  }
#else
  (void)prompt;
#endif
  return RunChooser(initial, gCustomColours, nullptr, 0);
}

namespace {
struct PreviewChooser {
  int32_t ctl;
  int32_t previewCtl;
  int32_t language;
  COLORREF initial;
  COLORREF lastPreviewed;
  bool open;
};
PreviewChooser gChooser{};

constexpr int kPreviewBoxId = 740;

struct Caption {
  int id;  // 0: the label found by its caption
  const char* english;
  const char* german;
};
const Caption kCaptions[] = {
    {2, "Cancel", "Abbruch"},     {730, "Color", "Farbe"},          {731, "|S&olid", "|&Basis"},
    {723, "Hu&e:", "&Farbt.:"},   {724, "&Sat:", "&S\xE4tt.:"},     {725, "&Lum:", "H&ell.:"},
    {726, "&Red:", "&Rot:"},      {727, "&Green:", "Gr\xFC&n:"},    {728, "Bl&ue:", "B&lau:"},
    {712, "&Add to Custom Colors", "Farben hinzuf&\xFCgen"},
};
}  // namespace

BOOL CALLBACK FindChildByCaptionProc(HWND child, LPARAM caption) {
  char text[256];
  GetWindowTextA(child, text, sizeof text);
  if (std::strcmp(text, reinterpret_cast<const char*>(caption)) == 0) {
    gFoundChild = child;
    return FALSE;
  }
  return TRUE;
}

HWND FindChildByCaption(HWND parent, const char* caption) {
  gFoundChild = nullptr;
  if (parent && caption) EnumChildWindows(parent, FindChildByCaptionProc, reinterpret_cast<LPARAM>(caption));
  return gFoundChild;
}

static bool ReadField(HWND chooser, int item, int32_t* value) {
  BOOL ok = FALSE;
  const UINT v = GetDlgItemInt(chooser, item, &ok, FALSE);
  *value = int32_t(v);
  return ok != FALSE;
}

void UpdateColorPreview(HWND chooser) {
  if (IsDlgButtonChecked(chooser, kPreviewBoxId) != BST_CHECKED) return;
  int32_t red = 0, green = 0, blue = 0;
  ReadField(chooser, 706, &red);
  ReadField(chooser, 707, &green);
  const bool haveBlue = ReadField(chooser, 708, &blue);
  const COLORREF colour = ColourFromFields(red, green, blue);
  if (!haveBlue || colour == gChooser.lastPreviewed) return;
  SetControlValue(gChooser.ctl, int32_t(colour));
  Sleep(30);
  DoControlAction(ActionPreview);
  gChooser.lastPreviewed = colour;
}

static void RestoreInitialColour() {
  if (GetControlValue(gChooser.ctl) != int32_t(gChooser.initial)) {
    SetControlValue(gChooser.ctl, int32_t(gChooser.initial));
    DoControlAction(ActionPreview);
  }
}

UINT_PTR CALLBACK ColorChooserHookProc(HWND chooser, UINT message, WPARAM wParam, LPARAM) {
  const bool german = gChooser.language == 1;
  if (message == WM_INITDIALOG) {
    SetWindowTextA(chooser, german ? "Bitte w\xE4hlen Sie eine Farbe:" : "Please choose a color:");
    const struct {
      const char* english;
      const char* german;
    } labels[] = {{"&Basic colors:", "&Grundfarben:"}, {"&Custom colors:", "Benut&zerdefinierte Farben:"}};
    for (const auto& l : labels) {
      HWND label = FindChildByCaption(chooser, l.english);
      if (!label) label = FindChildByCaption(chooser, l.german);
      if (label) SetWindowTextA(label, german ? l.german : l.english);
    }
    for (const Caption& c : kCaptions)
      if (HWND item = GetDlgItem(chooser, c.id)) SetWindowTextA(item, german ? c.german : c.english);
    HWND define = GetDlgItem(chooser, 719);
    RECT place{};
    if (define) {
      GetWindowRect(define, &place);
      MapWindowPoints(nullptr, chooser, reinterpret_cast<POINT*>(&place), 2);
      EnableWindow(define, FALSE);
      ShowWindow(define, SW_HIDE);
    }
    if (gChooser.previewCtl >= 1) {
      HWND box = CreateWindowExA(0, "BUTTON", german ? "Vorschau" : "Preview",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, place.left + 3, place.top, 120,
                                 20, chooser, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPreviewBoxId)),
                                 FrameworkModule(), nullptr);
      if (box) {
        SendMessageA(box, WM_SETFONT, SendMessageA(chooser, WM_GETFONT, 0, 0), TRUE);
        if (GetControlValue(gChooser.previewCtl) != 0) SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
      }
    }
    RECT own;
    GetWindowRect(chooser, &own);
    const int32_t w = own.right - own.left, h = own.bottom - own.top;
    int32_t cx, cy;
    ControlRecord* target = AnyRecord(gChooser.ctl);
    if (Dialog() && target && target->window) {
      RECT over;
      GetWindowRect(target->window, &over);
      cx = (over.left + over.right) / 2, cy = (over.top + over.bottom) / 2;
    } else {
      cx = GetDisplayMode(1) / 2, cy = GetDisplayMode(2) / 2;
    }
    SetWindowPos(chooser, nullptr, cx - w / 2, cy - h / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  if (message == WM_COMMAND) {
    const int id = LOWORD(wParam);
    if (id == kPreviewBoxId && HIWORD(wParam) == BN_CLICKED) {
      const bool on = IsDlgButtonChecked(chooser, kPreviewBoxId) == BST_CHECKED;
      SetControlValue(gChooser.previewCtl, on ? 1 : 0);
      if (on) {
        gChooser.lastPreviewed = COLORREF(-1);
        UpdateColorPreview(chooser);
      } else {
        int32_t red = 0, green = 0, blue = 0;
        ReadField(chooser, 706, &red);
        ReadField(chooser, 707, &green);
        ReadField(chooser, 708, &blue);
        if (ColourFromFields(red, green, blue) != gChooser.initial) {
          SetControlValue(gChooser.ctl, int32_t(gChooser.initial));
          DoControlAction(ActionPreview);
        }
      }
    } else if ((id == 706 || id == 707 || id == 708) && HIWORD(wParam) == EN_CHANGE && gChooser.previewCtl >= 1) {
      UpdateColorPreview(chooser);
    }
  }
  return 0;
}

COLORREF PickColorWithPreview(int32_t ctl, COLORREF initial, int32_t previewCtl, int32_t language) {
  gChooser = PreviewChooser{ctl, previewCtl, language, initial, COLORREF(-1), true};
  const COLORREF chosen = RunChooser(initial, gPreviewCustomColours, ColorChooserHookProc, 0);
  gChooser.open = false;
  if (chosen != COLORREF(-1)) return chosen;
  RestoreInitialColour();
  return COLORREF(-1);
}

// ---- files and documents ----------------------------------------------------------

static int32_t RunFileDialog(bool save, uint32_t flags, char* file, uint32_t fileMax, uint16_t* outFileOffset,
                             uint16_t* outExtOffset, char* fileTitle, uint32_t fileTitleMax, const char* filter,
                             char* customFilter, uint32_t customFilterMax, uint32_t* inOutFilterIndex,
                             const char* initialDir, const char* title, const char* defExt, uint32_t* outFlags) {
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = gContext.dialogShown ? Dialog() : nullptr;
  ofn.hInstance = FrameworkModule();
  ofn.lpstrFilter = filter;
  ofn.lpstrCustomFilter = customFilter;
  ofn.nMaxCustFilter = customFilterMax;
  ofn.nFilterIndex = inOutFilterIndex ? *inOutFilterIndex : 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = fileMax;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = fileTitleMax;
  ofn.lpstrInitialDir = initialDir;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = defExt;
  // No hook or template of the caller's: the framework supplies neither.
  uint32_t f = (flags & ~uint32_t(OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) | OFN_EXPLORER;
  if (save) f &= ~uint32_t(OFN_ALLOWMULTISELECT);
  ofn.Flags = f;
  const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  if (outFlags) *outFlags = ofn.Flags;
  if (outFileOffset) *outFileOffset = ofn.nFileOffset;
  if (outExtOffset) *outExtOffset = ofn.nFileExtension;
  if (inOutFilterIndex) *inOutFilterIndex = ofn.nFilterIndex;
  if (ok) return 0;
  const DWORD error = CommDlgExtendedError();
  return error ? int32_t(error) : -1;
}

int32_t ShowOpenFileDialog(uint32_t flags, char* file, uint32_t fileMax, uint16_t* outFileOffset, uint16_t* outExtOffset,
                           char* fileTitle, uint32_t fileTitleMax, const char* filter, char* customFilter,
                           uint32_t customFilterMax, uint32_t* inOutFilterIndex, const char* initialDir,
                           const char* title, const char* defExt, uint32_t* outFlags) {
  return RunFileDialog(false, flags, file, fileMax, outFileOffset, outExtOffset, fileTitle, fileTitleMax, filter,
                       customFilter, customFilterMax, inOutFilterIndex, initialDir, title, defExt, outFlags);
}

int32_t ShowSaveFileDialog(uint32_t flags, char* file, uint32_t fileMax, uint16_t* outFileOffset, uint16_t* outExtOffset,
                           char* fileTitle, uint32_t fileTitleMax, const char* filter, char* customFilter,
                           uint32_t customFilterMax, uint32_t* inOutFilterIndex, const char* initialDir,
                           const char* title, const char* defExt, uint32_t* outFlags) {
  return RunFileDialog(true, flags, file, fileMax, outFileOffset, outExtOffset, fileTitle, fileTitleMax, filter,
                       customFilter, customFilterMax, inOutFilterIndex, initialDir, title, defExt, outFlags);
}

int32_t ShellExecuteFile(const char* verb, const char* file, const char* parameters, const char* folder) {
  const INT_PTR answer =
      reinterpret_cast<INT_PTR>(ShellExecuteA(Dialog(), verb, file, parameters, folder, SW_SHOWNORMAL));
  return answer > 32 ? -1 : 0;
}

// ---- keyboard and mouse --------------------------------------------------------------

int32_t GetPhysicalKeyState(int32_t key) {
  if ((key == VK_LBUTTON || key == VK_RBUTTON) && GetSystemMetrics(SM_SWAPBUTTON))
    key = key == VK_LBUTTON ? VK_RBUTTON : VK_LBUTTON;
  return int32_t(GetAsyncKeyState(key));
}

static bool DialogInFront() {
  HWND d = Dialog();
  return d && GetForegroundWindow() == d;
}

int32_t GetDialogKeyState(int32_t key) { return DialogInFront() ? GetPhysicalKeyState(key) : 0; }

int32_t GetShortcutKeyState(int32_t key) {
  if (!DialogInFront()) return 0;
  HWND focus = GetFocus();
  if (focus) {
    const int id = GetDlgCtrlID(focus);
    if (id >= kEditIdBase && id < kEditIdBase + kControlCount) {
      ControlRecord* r = CreatedRecord(id - kEditIdBase);
      if (r && IsSliderClass(r->controlClass)) return 0;
    }
    const int32_t ctl = GetFocusedControl();
    if (ControlRecord* r = CreatedRecord(ctl))
      if ((r->controlClass == ClassListBox || r->controlClass == ClassComboBox) && GetAsyncKeyState(VK_MENU) >= 0)
        return 0;
  }
  return GetPhysicalKeyState(key);
}

int32_t GetFocusedControl() {
  HWND focus = GetFocus();
  if (!focus) return -1;
  ParameterBlock* p = gParams;
  if (!p) return -1;
  for (int32_t n = 0; n < kControlCount; ++n) {
    const ControlRecord& r = p->controls[n];
    if (!r.window) continue;
    // A combo box's focus sits in its edit child.
    if (r.window == focus || (r.controlClass == ClassComboBox && IsChild(r.window, focus))) return n;
  }
  return -1;
}

int32_t SetControlFocus(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  HWND w = ctl == kCtlPreview && Dialog() ? GetDlgItem(Dialog(), kItemPreview) : r->window;
  if (!w) return 0;
  SetFocus(w);
  return GetFocus() == w ? 1 : 0;
}

int32_t PreviewMouseToImage(int32_t m, int32_t z, int32_t areaSize, int32_t visibleSize, int32_t renderOrigin,
                            bool vertical) {
  if (z < 1) z = 1;
  if (z - 1 + visibleSize * z >= areaSize) return m / z + renderOrigin - (vertical ? 1 : 0);
  return (m - (areaSize - visibleSize * z) / 2 - 1) / z;
}

int32_t GetMousePosition(int32_t ctl, int32_t axis) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return -1;
  HWND w = ctl == kCtlPreview && Dialog() ? GetDlgItem(Dialog(), kItemPreview) : r->window;
  if (!w) return -1;
  POINT pt;
  GetCursorPos(&pt);
  RECT wr;
  GetWindowRect(w, &wr);
  if (!PtInRect(&wr, pt)) return -1;
  const int32_t mx = pt.x - wr.left, my = pt.y - wr.top;
  if (ctl != kCtlPreview) return axis == 0 ? mx : my;
  const Rect16& area = gGlobals->previewRect;
  const int32_t z = gContext.enlargement > 1 ? gContext.enlargement : 1;
  if (axis == 0)
    return PreviewMouseToImage(mx, z, area.right - area.left, gContext.passWidth, gContext.renderLeft, false);
  return PreviewMouseToImage(my, z, area.bottom - area.top, gContext.passHeight, gContext.renderTop, true);
}

int32_t GetPreviewMouseX() { return GetMousePosition(kCtlPreview, 0); }
int32_t GetPreviewMouseY() { return GetMousePosition(kCtlPreview, 1); }
int32_t GetCursorId() { return gCurrentCursorId; }

int32_t SetPreviewMouseMode(int32_t mode) {
  gPreviewMouseMode = mode;
  return 1;
}

// ---- circle cursor --------------------------------------------------------------------

static void PlotCircle(uint8_t* mask, int32_t side, int32_t cx, int32_t cy, int32_t radius) {
  const int32_t rowBytes = side / 8;
  auto set = [&](int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= side || y >= side) return;
    mask[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
  };
  // Midpoint circle: one pixel per step, all eight octants.
  int32_t x = radius, y = 0, err = 1 - radius;
  while (x >= y) {
    set(cx + x, cy + y), set(cx + y, cy + x), set(cx - y, cy + x), set(cx - x, cy + y);
    set(cx - x, cy - y), set(cx - y, cy - x), set(cx + y, cy - x), set(cx + x, cy - y);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

int32_t CircleCursorMasks(int32_t radius, uint8_t* xorMask, size_t maskSize) {
  if (radius < 0) radius = 0;
  const int32_t side = ((2 * radius + 1) / 16 + 1) * 16;
  const size_t bytes = size_t(side) * size_t(side) / 8;
  if (!xorMask || maskSize < bytes) return side;
  std::memset(xorMask, 0, bytes);
  PlotCircle(xorMask, side, radius, radius, radius);
  if (radius > 5) PlotCircle(xorMask, side, radius, radius, 4);
  return side;
}

HCURSOR CreateCircleCursor(int32_t radius) {
  if (radius < 0) radius = 0;
  if (radius > 1024) radius = 1024;  // larger than any screen's cursor
  const int32_t side = CircleCursorMasks(radius, nullptr, 0);
  std::vector<uint8_t> andMask(size_t(side) * side / 8, 0xFF), xorMask(andMask.size());
  CircleCursorMasks(radius, xorMask.data(), xorMask.size());
  return CreateCursor(FrameworkModule(), radius, radius, side, side, andMask.data(), xorMask.data());
}
