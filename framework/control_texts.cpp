// How a control looks: texts and labels, pictures, tooltips, colours, fonts,
// styles, property flags, themes, z-order and redraws.
#include "framework/ControlsInternal.h"
#include "framework/TextFit.h"
#include "framework/skins/Palette.h"
#include "framework/canvas/CanvasImages.h"

#include <commctrl.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

HWND gTooltipWindow = nullptr;
int32_t gSuppressSkinRedraws = 0;

static const char kNotAvailable[] = "Not Available";

// ---- measuring ------------------------------------------------------------------

int32_t MeasureTextPixels(const char* text, HFONT font, int32_t vertical) {
  HWND dialog = Dialog();
  HDC dc = GetDC(dialog);
  if (!dc) return 0;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size{};
  GetTextExtentPoint32A(dc, text ? text : "", int(text ? std::strlen(text) : 0), &size);
  if (old) SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  return vertical ? size.cy : size.cx;
}

// The dialog's own fonts (its default and the skin's) give a text that does not
// fit a smaller size; a font a product chose for a control (a symbol font, a
// heading) is kept as it is.
static bool SizedToFit(HFONT font) {
  if (!font) return false;
  HWND dialog = Dialog();
  return font == HFONT(GetStockObject(DEFAULT_GUI_FONT)) || font == gFontSlots[kSkinFontSlot] ||
         (dialog && font == HFONT(SendMessageA(dialog, WM_GETFONT, 0, 0)));
}

// Measures a label text in the record's font, capped by the maximum label size.
// A text wider than the label's room gets a smaller size of that font.
static void MeasureLabel(int32_t ctl, ControlRecord& r, const char* expanded) {
  SIZE size{60, 14};
  HWND label = r.labelWindow;
  HFONT font = r.font;
  if (label && SizedToFit(font)) {
    font = FitFont(r.font, expanded, ComputeLabelRoom(ctl));
    if (HFONT(SendMessageA(label, WM_GETFONT, 0, 0)) != font) SendMessageA(label, WM_SETFONT, WPARAM(font), FALSE);
  }
  if (HDC dc = label ? GetDC(label) : nullptr) {
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE got{};
    if (GetTextExtentPoint32A(dc, expanded, int(std::strlen(expanded)), &got)) size = got;
    if (old) SelectObject(dc, old);
    ReleaseDC(label, dc);
  }
  r.labelWidth = r.maxLabelWidth >= 1 && size.cx > r.maxLabelWidth ? r.maxLabelWidth : size.cx;
  r.labelHeight = r.maxLabelHeight >= 1 && size.cy > r.maxLabelHeight ? r.maxLabelHeight : size.cy;
}

static void PlaceLabel(int32_t ctl, ControlRecord& r, const char* expanded) {
  if (!r.labelWindow) return;
  RECT l;
  ComputeLabelRect(ctl, r.x, r.y, r.width, r.height, &l);
  MoveWindow(r.labelWindow, l.left, l.top, l.right, l.bottom, TRUE);
  SetWindowTextA(r.labelWindow, expanded);
}

void RefitLabel(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || !r->labelWindow) return;
  char expanded[kExpandBufferSize] = {};
  GetWindowTextA(r->labelWindow, expanded, sizeof expanded);
  if (!expanded[0]) return;
  MeasureLabel(ctl, *r, expanded);
  RECT l;
  ComputeLabelRect(ctl, r->x, r->y, r->width, r->height, &l);
  MoveWindow(r->labelWindow, l.left, l.top, l.right, l.bottom, TRUE);
}

// A static text or a sheet list in its record's font, or a smaller size of it
// where its text would not fit the window.
static void FitWindowFont(ControlRecord& r, HWND w, const char* text, int32_t room, int32_t roomHeight) {
  if (!w || !SizedToFit(r.font)) return;
  HFONT font = FitFont(r.font, text, room, roomHeight);
  if (HFONT(SendMessageA(w, WM_GETFONT, 0, 0)) != font) SendMessageA(w, WM_SETFONT, WPARAM(font), FALSE);
}

// A sheet list of one row: its items in the size that fits the widest in its
// column, the rows kept at the height of the record's font.
static void FitSheetList(ControlRecord& r) {
  HWND w = r.window;
  const int32_t count = CountTextLines(r.text);
  if (!w || count < 1 || r.height >= 20) return;
  const int32_t column = DluToPixelsX(r.width / count);
  RECT c{};
  GetClientRect(w, &c);
  // The last column ends at the list's edge.
  const int32_t room = std::min(column, c.right > 0 ? int32_t(c.right) - column * (count - 1) : column) - 2;
  const LRESULT rows = SendMessageA(w, LB_GETITEMHEIGHT, 0, 0);
  const HFONT before = HFONT(SendMessageA(w, WM_GETFONT, 0, 0));
  FitWindowFont(r, w, r.text, room, 0);
  if (HFONT(SendMessageA(w, WM_GETFONT, 0, 0)) != before && rows > 0 && rows != LB_ERR)
    SendMessageA(w, LB_SETITEMHEIGHT, 0, rows);
}

// ---- texts ------------------------------------------------------------------------

// Calls add(line) for every line of a text; empty lines only when keepEmpty.
template <typename Add>
static int32_t ForEachLine(const char* text, bool keepEmpty, Add add) {
  const int32_t lines = CountTextLines(text);
  int32_t added = 0;
  char line[1024];
  for (int32_t i = 0; i < lines; ++i) {
    TextLine(text, i, line, sizeof line);
    if (!keepEmpty && !line[0]) continue;
    add(line, added++);
  }
  return added;
}

int32_t SetControlText(int32_t ctl, const char* text) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  CopyCut(r.text, sizeof r.text, text);
  const uint32_t cls = r.controlClass;
  if (SkinDrawsControl(ctl) && cls != ClassSlider) {
    if (GetEffectiveState(ctl) != 0) SkinRedrawControl(ctl);
    return 1;
  }
  HWND w = r.window;
  switch (cls) {
    case ClassSlider: case ClassTrackbarEdit: {
      if (!r.labelWindow) return 1;
      char expanded[kExpandBufferSize];
      CopyCut(expanded, sizeof expanded, ExpandText(r.text));
      MeasureLabel(ctl, r, expanded);
      PlaceLabel(ctl, r, expanded);
      if (gSuppressSkinRedraws || GetEffectiveState(ctl) == 0) return 0;
      return RepaintDialogUnder(r.labelWindow);
    }
    case ClassCheckBox: case ClassCheckButton: case ClassText:
      if (!w) return 1;
      if (cls == ClassText) {
        RECT c{};
        GetClientRect(w, &c);
        const LONG style = GetWindowLongA(w, GWL_STYLE);
        const bool single = (style & SS_CENTERIMAGE) || (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP;
        if ((style & SS_TYPEMASK) <= SS_LEFTNOWORDWRAP)
          FitWindowFont(r, w, ExpandText(r.text), c.right, single ? 0 : c.bottom);
      }
      SetWindowTextA(w, ExpandText(r.text));
      if (r.backgroundColour == COLORREF(-1) && r.state != 0) return RepaintDialogUnder(w);
      return 1;
    case ClassEdit:
      if (!w) return 1;
      SetWindowTextA(w, ExpandText(r.text));
      return r.state != 0 ? UpdateWindow(w) : 1;
    case ClassListBox: case ClassSheetList: {
      if (!w) return 0;
      SendMessageA(w, LB_RESETCONTENT, 0, 0);
      size_t longest = 0;
      const int32_t count = ForEachLine(r.text, true, [&](const char* line, int32_t) {
        SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        longest = std::max(longest, std::strlen(line));
      });
      if (r.style & WS_HSCROLL) {
        int32_t average = 0;
        if (HDC dc = GetDC(w)) {
          HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
          TEXTMETRICA tm{};
          GetTextMetricsA(dc, &tm);
          average = tm.tmAveCharWidth;
          SelectObject(dc, old);
          ReleaseDC(w, dc);
        }
        SendMessageA(w, LB_SETHORIZONTALEXTENT, WPARAM((longest + 2) * size_t(average > 2 ? average - 2 : 0)), 0);
      }
      if (cls == ClassSheetList && count >= 1 && r.height < 20) {
        FitSheetList(r);
        SendMessageA(w, LB_SETCOLUMNWIDTH, WPARAM(DluToPixelsX(r.width / count)), 0);
      }
      SetControlValue(ctl, r.value);
      return 0;
    }
    case ClassComboBox:
      if (!w) return 0;
      SendMessageA(w, CB_RESETCONTENT, 0, 0);
      ForEachLine(r.text, true,
                  [&](const char* line, int32_t) { SendMessageA(w, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line)); });
      SetControlValue(ctl, r.value);
      return 0;
    case ClassTab:
      if (!w) return 0;
      SendMessageA(w, TCM_DELETEALLITEMS, 0, 0);
      ForEachLine(r.text, false, [&](const char* line, int32_t i) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(line);
        SendMessageA(w, TCM_INSERTITEMA, WPARAM(i), reinterpret_cast<LPARAM>(&item));
      });
      return 0;
    case ClassListView:
      if (!w) return 0;
      SendMessageA(w, LVM_DELETEALLITEMS, 0, 0);
      SendMessageA(w, LVM_REMOVEALLGROUPS, 0, 0);
      ForEachLine(r.text, false, [&](const char* line, int32_t i) {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<char*>(line);
        SendMessageA(w, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      });
      return 0;
    case ClassToolbar: {
      if (!w || !r.text[0]) return 0;
      while (SendMessageA(w, TB_BUTTONCOUNT, 0, 0) > 0) SendMessageA(w, TB_DELETEBUTTON, 0, 0);
      ForEachLine(r.text, false, [&](const char* line, int32_t i) {
        TBBUTTON b{};
        b.iBitmap = I_IMAGENONE;
        b.idCommand = i;
        b.fsState = TBSTATE_ENABLED;
        b.fsStyle = BTNS_AUTOSIZE | BTNS_DROPDOWN;
        b.iString = reinterpret_cast<INT_PTR>(line);
        SendMessageA(w, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
      });
      SendMessageA(w, TB_AUTOSIZE, 0, 0);
      return 0;
    }
    default:
      if (!w) return 1;
      return SetWindowTextA(w, ExpandText(r.text));
  }
}

int32_t SetControlTextF(int32_t ctl, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  return SetControlText(ctl, text);
}

const char* GetControlText(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  return r ? r->text : kNotAvailable;
}

int32_t GetControlTextLine(int32_t ctl, int32_t index, char* out) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  if (TextLine(r->text, index, out, out ? sizeof r->text : 0)) return index;
  return CountTextLines(r->text);
}

int32_t SetControlLabel(int32_t ctl, const char* text) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r || (r->controlClass != ClassComboBox && r->controlClass != ClassSheetList)) return 0;
  CopyCut(r->labelText, sizeof r->labelText, text);
  char expanded[kExpandBufferSize];
  CopyCut(expanded, sizeof expanded, ExpandText(r->labelText));
  MeasureLabel(ctl, *r, expanded);
  PlaceLabel(ctl, *r, expanded);
  if (gSuppressSkinRedraws || r->state == 0 || !r->labelWindow) return 1;
  return RepaintDialogUnder(r->labelWindow);
}

// ---- pictures -------------------------------------------------------------------

const char* FindControlImageFile(const char* name) {
  static char path[MAX_PATH];
  if (!name || !*name) return nullptr;
  // Only a plain file name: nothing that could reach another folder.
  if (std::strpbrk(name, "\\/:") || std::strstr(name, "..")) return nullptr;
  char folder[MAX_PATH];
  const DWORD n = GetModuleFileNameA(FrameworkModule(), folder, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  char* slash = std::strrchr(folder, '\\');
  if (!slash) return nullptr;
  slash[1] = 0;
  if (std::strlen(folder) + std::strlen(name) >= sizeof path) return nullptr;
  std::snprintf(path, sizeof path, "%s%s", folder, name);
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  return path;
}

static uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

const char* ParseMetafileBytes(const uint8_t* bytes, size_t size, bool fromResource, HENHMETAFILE* out, char* message,
                               size_t messageSize) {
  *out = nullptr;
  if (size < 100) {
    std::snprintf(message, messageSize,
                  fromResource ? "KDMETAFILE resource is too short (%d bytes)" : "Metafile is too short (%d bytes)",
                  int(size));
    return message;
  }
  if (ReadU32(bytes) == 1 && ReadU32(bytes + 40) == 0x464D4520) {
    *out = SetEnhMetaFileBits(UINT(size), bytes);
  } else {
    const uint8_t* data = bytes;
    size_t left = size;
    if (ReadU32(bytes) == 0x9AC6CDD7) data += 22, left -= 22;  // placeable header
    const uint64_t words = ReadU32(data + 6);
    const uint64_t needed = words * 2;
    if (left < needed) {
      std::snprintf(message, messageSize,
                    fromResource ? "KDMETAFILE resource is too small (%d instead of %d)"
                                 : "Metafile is too small (%d instead of %d)",
                    int(left), int(needed > 0x7FFFFFFF ? 0x7FFFFFFF : needed));
      return message;
    }
    *out = SetWinMetaFileBits(UINT(left), data, nullptr, nullptr);
  }
  if (!*out) {
    std::snprintf(message, messageSize, "%s", fromResource ? "Could not load KDMETAFILE resource." : "Metafile is damaged.");
    return message;
  }
  return nullptr;
}

// A metafile from the module's resources or the module's folder; an error box for each failure.
static HENHMETAFILE LoadMetafilePicture(const char* name) {
  char message[256];
  HENHMETAFILE emf = nullptr;
  HINSTANCE module = FrameworkModule();
  if (HRSRC res = FindResourceA(module, name, "KDMETAFILE")) {
    const DWORD size = SizeofResource(module, res);
    if (size < 100) {
      ShowErrorBox("KDMETAFILE resource is too short (%d bytes)", int(size));
      return nullptr;
    }
    HGLOBAL loaded = LoadResource(module, res);
    if (!loaded) {
      ShowErrorBox("Could not load KDMETAFILE resource.");
      return nullptr;
    }
    const void* bytes = LockResource(loaded);
    if (!bytes) {
      ShowErrorBox("Could not lock KDMETAFILE resource.");
      return nullptr;
    }
    if (ParseMetafileBytes(static_cast<const uint8_t*>(bytes), size, true, &emf, message, sizeof message))
      ShowErrorBox("%s", message);
    return emf;
  }
  const char* path = FindControlImageFile(name);
  HANDLE file = path ? CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)
                     : INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) return nullptr;  // the caller's box names the file
  LARGE_INTEGER length{};
  GetFileSizeEx(file, &length);
  // A picture for a control is small; a bigger file is not one.
  constexpr int64_t kLargest = 64 << 20;
  uint8_t* buffer = length.QuadPart > 0 && length.QuadPart <= kLargest
                        ? static_cast<uint8_t*>(std::malloc(size_t(length.QuadPart)))
                        : nullptr;
  if (!buffer) {
    ShowErrorBox("Could not allocate %d bytes for metafile", int(length.QuadPart > 0x7FFFFFFF ? 0x7FFFFFFF : length.QuadPart));
    CloseHandle(file);
    return nullptr;
  }
  DWORD got = 0;
  if (!ReadFile(file, buffer, DWORD(length.QuadPart), &got, nullptr)) got = 0;
  CloseHandle(file);
  if (ParseMetafileBytes(buffer, got, false, &emf, message, sizeof message)) ShowErrorBox("%s", message);
  std::free(buffer);
  return emf;
}

static HANDLE LoadPicture(const char* name, UINT type) {
  HINSTANCE module = FrameworkModule();
  if (HANDLE h = LoadImageA(module, name, type, 0, 0, type == IMAGE_ICON ? LR_DEFAULTSIZE : 0)) return h;
  const char* path = FindControlImageFile(name);
  if (!path) return nullptr;
  return LoadImageA(nullptr, path, type, 0, 0, LR_LOADFROMFILE | (type == IMAGE_ICON ? LR_DEFAULTSIZE : 0));
}

// A static shows a picture only with the matching picture style.
static void EnsureStaticType(HWND w, DWORD type) {
  const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
  if ((style & SS_TYPEMASK) != LONG_PTR(type))
    SetWindowLongPtrA(w, GWL_STYLE, (style & ~LONG_PTR(SS_TYPEMASK)) | LONG_PTR(type));
}

static void DetachPicture(ControlRecord& r) {
  HWND w = r.window;
  HANDLE old = nullptr;
  switch (r.controlClass) {
    case ClassPushButton:
      if (w) old = reinterpret_cast<HANDLE>(SendMessageA(w, BM_SETIMAGE, IMAGE_BITMAP, 0));
      if (old) DeleteObject(old);
      break;
    case ClassBitmap:
      if (w) old = reinterpret_cast<HANDLE>(SendMessageA(w, STM_SETIMAGE, IMAGE_BITMAP, 0));
      if (old) DeleteObject(old);
      break;
    case ClassIcon:
      if (w) old = reinterpret_cast<HANDLE>(SendMessageA(w, STM_SETIMAGE, IMAGE_ICON, 0));
      if (old) DestroyIcon(static_cast<HICON>(old));
      break;
    case ClassMetafile:
      if (w) old = reinterpret_cast<HANDLE>(SendMessageA(w, STM_SETIMAGE, IMAGE_ENHMETAFILE, 0));
      if (old) DeleteEnhMetaFile(static_cast<HENHMETAFILE>(old));
      break;
    case ClassCanvas:
      ReleaseCanvasControlImage(int32_t(&r - gParams->controls));
      break;
    default:
      break;
  }
  r.imageName[0] = 0;
}

int32_t SetControlImage(int32_t ctl, const char* name, uint32_t mode) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  if (r.imageName[0]) DetachPicture(r);
  CopyCut(r.imageName, sizeof r.imageName, name);
  r.imageMode = mode;
  if (!r.imageName[0]) return 1;
  HWND w = r.window;
  switch (r.controlClass) {
    case ClassPushButton: case ClassBitmap: {
      HANDLE bitmap = LoadPicture(r.imageName, IMAGE_BITMAP);
      if (!bitmap) {
        ShowErrorBox("Could not load bitmap %s", r.imageName);
        return 0;
      }
      if (r.controlClass == ClassBitmap && w) EnsureStaticType(w, SS_BITMAP);
      if (w) SendMessageA(w, r.controlClass == ClassBitmap ? STM_SETIMAGE : BM_SETIMAGE, IMAGE_BITMAP,
                          reinterpret_cast<LPARAM>(bitmap));
      break;
    }
    case ClassIcon: {
      HANDLE icon = LoadPicture(r.imageName, IMAGE_ICON);
      if (!icon) {
        ShowErrorBox("Could not load icon %s", r.imageName);
        return 0;
      }
      if (w) {
        EnsureStaticType(w, SS_ICON);
        SendMessageA(w, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
      }
      break;
    }
    case ClassMetafile: {
      HENHMETAFILE emf = LoadMetafilePicture(r.imageName);
      if (!emf) {
        ShowErrorBox("Could not load metafile %s", r.imageName);
        return 0;
      }
      if (w) {
        EnsureStaticType(w, SS_ENHMETAFILE);
        SendMessageA(w, STM_SETIMAGE, IMAGE_ENHMETAFILE, reinterpret_cast<LPARAM>(emf));
      }
      break;
    }
    default:
      break;
  }
  SetControlPosition(ctl, r.x + 1, -1, -1, -1);
  SetControlPosition(ctl, r.x - 1, -1, -1, -1);
  if (!w) return 1;
  InvalidateRect(w, nullptr, TRUE);
  return UpdateWindow(w) ? 1 : 0;
}

const char* GetControlImageName(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  return r ? r->imageName : nullptr;
}

// ---- tooltips ----------------------------------------------------------------------

HWND CreateDialogTooltipWindow(HWND dialog) {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  gTooltipWindow = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                   FrameworkModule(), nullptr);
  if (gTooltipWindow) SendMessageA(gTooltipWindow, TTM_SETMAXTIPWIDTH, 0, 400);
  return gTooltipWindow;
}

static LRESULT ToolMessage(UINT message, HWND tool, const char* text, uint32_t flags, const RECT* area, UINT_PTR id) {
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = (flags & 0x1A6) | (area ? 0 : TTF_IDISHWND) | TTF_SUBCLASS;
  ti.hwnd = Dialog();
  ti.uId = area ? id : reinterpret_cast<UINT_PTR>(tool);
  if (area) ti.rect = *area;
  ti.hinst = FrameworkModule();
  ti.lpszText = const_cast<char*>(text);
  return SendMessageA(gTooltipWindow, message, 0, reinterpret_cast<LPARAM>(&ti));
}

int32_t SetControlTooltip(int32_t ctl, const char* text, uint32_t flags) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  int32_t result = 1;
  const bool sending = gTooltipWindow && Dialog();
  HWND tools[3] = {r.window, nullptr, nullptr};
  if (IsSliderClass(r.controlClass)) tools[1] = r.buddyWindow, tools[2] = r.labelWindow;
  const bool preview = ctl == kCtlPreview;
  RECT area{gGlobals->previewRect.left, gGlobals->previewRect.top, gGlobals->previewRect.right,
            gGlobals->previewRect.bottom};
  if (r.tooltip[0]) {
    const bool remove = !text || !*text;
    if (sending) {
      char expanded[kExpandBufferSize];
      CopyCut(expanded, sizeof expanded, remove ? "" : ExpandText(text));
      if (preview) {
        result = int32_t(ToolMessage(remove ? TTM_DELTOOLA : TTM_UPDATETIPTEXTA, nullptr, expanded, flags, &area,
                                     UINT_PTR(kCtlPreview)));
      } else {
        for (HWND t : tools)
          if (t) result = int32_t(ToolMessage(remove ? TTM_DELTOOLA : TTM_UPDATETIPTEXTA, t, expanded, flags, nullptr, 0));
      }
    }
  } else {
    if (!text) {
      r.tooltip[0] = 0;
      return 1;
    }
    if (!*text) return 1;
    if (sending) {
      char expanded[kExpandBufferSize];
      CopyCut(expanded, sizeof expanded, ExpandText(text));
      if (preview) {
        result = int32_t(ToolMessage(TTM_ADDTOOLA, nullptr, expanded, flags, &area, UINT_PTR(kCtlPreview)));
      } else {
        for (HWND t : tools)
          if (t) result = int32_t(ToolMessage(TTM_ADDTOOLA, t, expanded, flags, nullptr, 0));
      }
    }
  }
  CopyCut(r.tooltip, sizeof r.tooltip, text);
  return result;
}

// ---- colours -------------------------------------------------------------------------

int32_t SetControlBackColor(int32_t ctl, COLORREF colour) {
  ParameterBlock* p = gParams;
  if (ctl == kCtlPreview && p) {
    if (int32_t(colour) >= 0) p->controls[kCtlPreview].backgroundColour = colour;
    if (gSuppressSkinRedraws || !Dialog()) return 1;
    return RedrawWindow(Dialog(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return -1;
  ControlRecord& r = *pr;
  r.backgroundColour = colour;
  if (r.backgroundBrush) DeleteObject(r.backgroundBrush);
  r.backgroundBrush = colour == COLORREF(-1) ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(colour);
  HWND w = r.window;
  if (!w) return 1;
  switch (r.controlClass) {
    case ClassTrackbar: case ClassTrackbarEdit:
      SendMessageA(w, TBM_SETRANGEMAX, TRUE, SendMessageA(w, TBM_GETRANGEMAX, 0, 0));
      return 1;
    case ClassListView: {
      const COLORREF c = colour == COLORREF(-1) ? CLR_NONE : colour;
      SendMessageA(w, LVM_SETBKCOLOR, 0, c);
      SendMessageA(w, LVM_SETTEXTBKCOLOR, 0, c);
      return 1;
    }
    default:
      InvalidateRect(w, nullptr, TRUE);
      return UpdateWindow(w);
  }
}

int32_t SetControlBackSysColor(int32_t ctl, int32_t index) { return SetControlBackColor(ctl, GetSysColor(index)); }

int32_t SetControlTextColor(int32_t ctl, COLORREF colour) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return -1;
  if (r->controlClass == ClassListView) {
    if (r->window) SendMessageA(r->window, LVM_SETTEXTCOLOR, 0, colour);
    return 1;
  }
  r->textColour = colour;
  if (r->controlClass == ClassListBox) {
    // Its rows may have been put in through the window, not the record: a repaint keeps them.
    if (r->window) InvalidateRect(r->window, nullptr, TRUE);
    return 1;
  }
  char text[sizeof r->text];
  CopyCut(text, sizeof text, r->text);
  return SetControlText(ctl, text);
}

int32_t StoreControlTextColor(int32_t ctl, COLORREF colour) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return -1;
  r->textColour = colour;
  return 1;
}

COLORREF GetControlTextColor(int32_t ctl) {
  ControlRecord* r = CreatedRecord(ctl);
  return r ? r->textColour : COLORREF(-1);
}

int32_t SetEditBackColor(int32_t ctl, COLORREF colour) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return -1;
  r->editBackgroundColour = colour;
  return 1;
}

int32_t SetEditTextColor(int32_t ctl, COLORREF colour) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return -1;
  r->editTextColour = colour;
  return 1;
}

static bool DialogThemed();

// What the themes and the bindings see; the skin refines this when it draws.
COLORREF GetControlBackColor(int32_t ctl) {
  ControlRecord* r = AnyRecord(ctl);
  if (!r) return COLORREF(-1);
  if (r->created && r->controlClass == ClassTab) {
    // A tab's body: the skin's panel, the themed body (white from Vista on), or the button face.
    if (IsFullSkin()) return COLORREF(GetSkinPanelColor());
    const bool themedLook = r->themeMode == 1 || (r->themeMode == -1 && DialogThemed());
    if (themedLook && AreThemesActive()) return GetThemedTabBodyColor(Dialog());
    return GetSysColor(COLOR_BTNFACE);
  }
  if (r->backgroundColour == COLORREF(-1)) return GetDialogColor();
  return r->backgroundColour;
}

int32_t SetDialogColor(COLORREF colour) {
  ParameterBlock* p = gParams;
  if (!p) return 0;
  if (p->dialogColour == colour && p->secondColour == colour && p->thirdColourValue == 0) return 1;
  p->dialogColour = p->secondColour = colour;
  p->thirdColourValue = 0;
  RedrawDialog();
  return 1;
}

COLORREF GetDialogColor() {
  ParameterBlock* p = gParams;
  return p ? p->dialogColour : GetSysColor(COLOR_BTNFACE);
}

// ---- fonts, styles, properties ----------------------------------------------------------

int32_t SetControlFont(int32_t ctl, int32_t slot) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return 0;
  ControlRecord& r = *pr;
  r.font = nullptr;
  if (slot == -1) r.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  else if (slot >= 0 && slot < kFontSlotCount && gFontSlots[slot]) r.font = gFontSlots[slot];
  else return 0;
  const uint32_t cls = r.controlClass;
  if (IsSliderClass(cls) || cls == ClassComboBox) {
    if (r.labelWindow) SendMessageA(r.labelWindow, WM_SETFONT, WPARAM(r.font), TRUE);
    return 1;
  }
  if (r.window) SendMessageA(r.window, WM_SETFONT, WPARAM(r.font), TRUE);
  if (cls == ClassSheetList) {
    SetControlPosition(ctl, -1, -1, -1, r.height);
    FitSheetList(r);
  } else if (cls == ClassListBox || cls == ClassListView) {
    // A list box rounds its height to rows of the new font only when it is sized again;
    // the rows it was scrolled to stay in view.
    const LRESULT top = cls == ClassListBox && r.window ? SendMessageA(r.window, LB_GETTOPINDEX, 0, 0) : 0;
    if (cls == ClassListBox) SetControlPosition(ctl, -1, -1, -1, r.height);
    SetControlState(ctl, 0);
    SetControlState(ctl, -1);
    if (cls == ClassListBox && r.window && top > 0) SendMessageA(r.window, LB_SETTOPINDEX, WPARAM(top), 0);
  } else {
    char text[sizeof r.text];
    CopyCut(text, sizeof text, r.text);
    SetControlText(ctl, text);
  }
  return 1;
}

static int32_t ChangeStyle(int32_t ctl, bool extended, uint32_t bits, bool set) {
  ControlRecord* r = CreatedRecord(ctl);
  if (!r) return 0;
  uint32_t& field = extended ? r->exStyle : r->style;
  field = set ? (field | bits) : (field & ~bits);
  HWND w = r->window;
  if (!w) return 1;
  const int index = extended ? GWL_EXSTYLE : GWL_STYLE;
  const LONG_PTR now = GetWindowLongPtrA(w, index);
  SetWindowLongPtrA(w, index, set ? (now | LONG_PTR(bits)) : (now & ~LONG_PTR(bits)));
  if (extended && set && r->controlClass == ClassSheetList) SetControlPosition(ctl, -1, -1, -1, r->height);
  return SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int32_t SetControlStyle(int32_t ctl, uint32_t bits) { return ChangeStyle(ctl, false, bits, true); }
int32_t ClearControlStyle(int32_t ctl, uint32_t bits) { return ChangeStyle(ctl, false, bits, false); }
int32_t SetControlExStyle(int32_t ctl, uint32_t bits) { return ChangeStyle(ctl, true, bits, true); }
int32_t ClearControlExStyle(int32_t ctl, uint32_t bits) { return ChangeStyle(ctl, true, bits, false); }

static int32_t ChangeProperties(int32_t ctl, uint32_t bits, bool set) {
  ControlRecord* r = ctl == kCtlPreview ? AnyRecord(ctl) : CreatedRecord(ctl);
  if (!r) return -1;
  const uint32_t old = r->properties;
  r->properties = set ? (old | bits) : (old & ~bits);
  if (r->controlClass == ClassComboBox && (bits & PropExtendedComboUi) && r->window)
    SendMessageA(r->window, CB_SETEXTENDEDUI, set ? TRUE : FALSE, 0);
  return int32_t(old);
}

int32_t SetControlProperties(int32_t ctl, uint32_t bits) { return ChangeProperties(ctl, bits, true); }
int32_t ClearControlProperties(int32_t ctl, uint32_t bits) {
  if (ctl == kCtlPreview && !CreatedRecord(ctl)) return -1;
  return ChangeProperties(ctl, bits, false);
}

// ---- themes --------------------------------------------------------------------------------

typedef HRESULT(WINAPI* SetWindowThemeFn)(HWND, LPCWSTR, LPCWSTR);

// Applies theme names to windows with the theme library loaded for this call only.
static int32_t ApplyThemeNames(HWND* windows, int count, const wchar_t* app, const wchar_t* idList) {
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  if (!theme) return -1;
  auto set = reinterpret_cast<SetWindowThemeFn>(reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme")));
  int32_t result = -1;
  if (set) {
    result = 0;
    for (int i = 0; i < count; ++i)
      if (windows[i]) result = int32_t(set(windows[i], app, idList));
  }
  FreeLibrary(theme);
  return result;
}

static bool DialogThemed() {
  ParameterBlock* p = gParams;
  return p && p->themesOn == 1;
}

void ApplyDialogThemeToWindow(HWND window) {
  if (!window) return;
  if (DialogThemed()) ApplyThemeNames(&window, 1, nullptr, nullptr);
  else ApplyThemeNames(&window, 1, L"", L"");
}

int32_t SetControlTheme(int32_t ctl, int32_t mode) {
  ControlRecord* pr = CreatedRecord(ctl);
  if (!pr) return -1;
  ControlRecord& r = *pr;
  HWND dialog = Dialog();
  HWND windows[4] = {};
  int count = 0;
  if (dialog && ctl == kCtlZoomIndicator) {
    windows[count++] = GetDlgItem(dialog, kItemZoomText);
    windows[count++] = GetDlgItem(dialog, kItemZoomIn);
    windows[count++] = GetDlgItem(dialog, kItemZoomOut);
  } else {
    windows[count++] = ControlItemWindow(ctl);
    if (IsSliderClass(r.controlClass)) windows[count++] = r.buddyWindow, windows[count++] = r.labelWindow;
  }
  const bool themed = mode == 1 || (mode == -1 && DialogThemed());
  r.themeMode = mode == 1 ? 1 : mode == 0 ? 0 : -1;
  int32_t result = 0;
  if (windows[0] || count > 1) {
    if (mode == 1) result = ApplyThemeNames(windows, count, L"explorer", nullptr);
    else if (themed) result = ApplyThemeNames(windows, count, nullptr, nullptr);
    else result = ApplyThemeNames(windows, count, L"", L"");
  }
  if (r.controlClass == ClassCheckBox) {
    if (themed && AreThemesActive() && r.backgroundColour == COLORREF(-1)) r.backgroundColour = GetDialogColor();
    if (!themed && r.backgroundColour == GetSysColor(COLOR_BTNFACE)) r.backgroundColour = COLORREF(-1);
  }
  return result;
}

// ---- z-order and redraw ------------------------------------------------------------------------

int32_t SetControlZOrder(int32_t ctl, int32_t after) {
  if (ctl < 0 || ctl >= kControlCount) return 0;
  HWND insertAfter;
  switch (after) {
    case -2: insertAfter = HWND_NOTOPMOST; break;
    case -1: insertAfter = HWND_TOPMOST; break;
    case 0: insertAfter = HWND_TOP; break;
    case 1: insertAfter = HWND_BOTTOM; break;
    default: return 0;
  }
  ControlRecord* r = AnyRecord(ctl);
  if (!r || !r->window) return 0;
  SetWindowPos(r->window, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  InvalidateRect(r->window, nullptr, TRUE);
  UpdateWindow(r->window);
  return 1;
}

int32_t RedrawControl(int32_t ctl, int32_t withFrame) {
  if (ctl == kCtlPreview) {
    InvalidatePreview(Dialog());
    return 1;
  }
  ControlRecord* r = AnyRecord(ctl);
  if (!r || !r->window) return 0;
  auto repaintSlider = [withFrame](const ControlRecord& s) {
    if (!IsSliderClass(s.controlClass)) return;
    if (s.buddyWindow) {
      SetWindowPos(s.buddyWindow, nullptr, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      RepaintWindow(s.buddyWindow, withFrame != 0);
    }
    RepaintWindow(s.labelWindow, withFrame != 0);
  };
  if (r->controlClass == ClassTab) {
    RepaintWindow(r->window, withFrame != 0);
    ParameterBlock* p = gParams;
    const int32_t sheet = gContext.valueCache[ctl];
    for (int32_t m = 0; m < kControlCount; ++m) {
      const ControlRecord& b = p->controls[m];
      if (!b.created || b.owner != ctl || b.sheet != sheet) continue;
      RepaintWindow(b.window, withFrame != 0);
      repaintSlider(b);
    }
    return 1;
  }
  repaintSlider(*r);
  RepaintWindow(r->window, withFrame != 0);
  return 1;
}

void RedrawDialog() {
  if (HWND d = Dialog()) RedrawWindow(d, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void DisableControlRedraw(int32_t ctl) {
  ControlRecord* r = AnyRecord(ctl);
  if (r && r->window) SendMessageA(r->window, WM_SETREDRAW, FALSE, 0);
}

void EnableControlRedraw(int32_t ctl) {
  ControlRecord* r = AnyRecord(ctl);
  if (r && r->window) SendMessageA(r->window, WM_SETREDRAW, TRUE, 0);
}

void LockDialogUpdate(int32_t on) { LockWindowUpdate(on ? Dialog() : nullptr); }
