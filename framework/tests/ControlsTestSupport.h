// Fixtures of the control tests: a record-only fixture (no dialog), and one with
// a real dialog made from an in-memory template that holds the framework's own
// items (preview, frame, zoom buttons and text, progress bar) as the filter
// dialog will.
#pragma once

#include "TestSupport.h"
#include "framework/Controls.h"
#include "framework/Dialog.h"
#include "framework/Skins.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

// Builds a DLGTEMPLATE with DS_SETFONT in memory.
class DialogTemplate {
 public:
  DialogTemplate(const char* title, int16_t w, int16_t h, const char* font, int16_t points) {
    Align();
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | WS_CLIPCHILDREN;
    PutDword(style);
    PutDword(0);
    countAt_ = words_.size();
    Put(0);  // item count, filled as items come
    Put(0), Put(0), Put(uint16_t(w)), Put(uint16_t(h));
    Put(0), Put(0);  // no menu, default class
    PutText(title);
    Put(uint16_t(points));
    PutText(font);
  }
  // cls: 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x84 scroll bar, 0x85 combo box.
  void Item(uint16_t cls, int id, const char* text, DWORD style, int16_t x, int16_t y, int16_t w, int16_t h) {
    Align();
    PutDword(style | WS_CHILD | WS_VISIBLE);
    PutDword(0);
    Put(uint16_t(x)), Put(uint16_t(y)), Put(uint16_t(w)), Put(uint16_t(h));
    Put(uint16_t(id));
    Put(0xFFFF), Put(cls);
    PutText(text);
    Put(0);
    ++words_[countAt_];
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;
  size_t countAt_ = 0;
  void Put(uint16_t w) { words_.push_back(w); }
  void PutDword(DWORD d) { Put(LOWORD(d)), Put(HIWORD(d)); }
  void PutText(const char* s) {
    for (; *s; ++s) Put(uint8_t(*s));
    Put(0);
  }
  void Align() {
    if (words_.size() % 2) Put(0);
  }
};

// Pumps the messages that are waiting, so windows paint.
inline void PumpMessages(int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  }
}

inline INT_PTR CALLBACK TestDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Controls without any dialog: the record API alone, as in a run without dialog.
class RecordControlsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    gDialogWindow = nullptr;
    gContext.queryFlag = 1;
    gContext.dialogShown = 0;
  }
  ControlRecord& Rec(int32_t n) { return gParams->controls[n]; }
};

// Controls in a real dialog window.
class WindowControlsTest : public RecordControlsTest {
 protected:
  HWND dialog = nullptr;

  // One dialog for the whole program: without a window manager, Wine waits for
  // every top-level window it unmaps, so tests share it and renew its items.
  static HWND SharedDialog() {
    static HWND shared = nullptr;
    if (!shared) {
      DialogTemplate t("Controls", 486, 177, "MS Sans Serif", 8);
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
      InitCommonControlsEx(&icc);
      shared = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), t.Get(), nullptr, TestDialogProc, 0);
      RECT size{0, 0, 486, 177};
      MapDialogRect(shared, &size);
      SetWindowLongPtrA(shared, GWLP_USERDATA, MAKELONG(size.right, size.bottom));
      ShowWindow(shared, SW_SHOW);
    }
    return shared;
  }
  static HWND SharedTooltip(HWND dialog) {
    static HWND tip = CreateDialogTooltipWindow(dialog);
    return tip;
  }

  void AddItem(const char* cls, int id, const char* text, DWORD style, int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    MapDialogRect(dialog, &r);
    HWND item = CreateWindowExA(0, cls, text, style | WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleA(nullptr), nullptr);
    SendMessageA(item, WM_SETFONT, SendMessageA(dialog, WM_GETFONT, 0, 0), FALSE);
  }

  void SetUp() override {
    RecordControlsTest::SetUp();
    dialog = SharedDialog();
    ASSERT_NE(dialog, nullptr);
    // The client size the template gave, with the window's frame around it.
    const LONG_PTR size = GetWindowLongPtrA(dialog, GWLP_USERDATA);
    RECT frame{0, 0, LOWORD(size), HIWORD(size)};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongA(dialog, GWL_STYLE)), FALSE, 0);
    SetWindowPos(dialog, HWND_TOP, 0, 0, frame.right - frame.left, frame.bottom - frame.top, 0);
    SetWindowLongA(dialog, GWL_STYLE, GetWindowLongA(dialog, GWL_STYLE) & ~WS_MAXIMIZEBOX);
    AddItem("BUTTON", kItemZoomIn, "+", BS_PUSHBUTTON, 133, 164, 12, 10);
    AddItem("BUTTON", kItemZoomOut, "-", BS_PUSHBUTTON, 91, 164, 12, 10);
    AddItem("BUTTON", kItemPreviewFrame, "", BS_GROUPBOX, 3, 0, 232, 160);
    AddItem("STATIC", kItemPreview, "", SS_BLACKFRAME, 5, 5, 228, 154);
    AddItem("STATIC", kItemZoomText, "100%", SS_CENTER | SS_SUNKEN, 103, 164, 30, 10);
    AddItem(PROGRESS_CLASSA, kItemProgressBar, "", WS_BORDER, 4, 165, 80, 9);
    gDialogWindow = dialog;
    gContext.dialogShown = 1;
    gTooltipWindow = SharedTooltip(dialog);
    AdoptReservedControls();
    PumpMessages(1);
  }

  static BOOL CALLBACK DestroyChild(HWND child, LPARAM) {
    DestroyWindow(child);
    return TRUE;
  }

  void TearDown() override {
    for (int32_t n = 0; n < kControlCount; ++n)
      if (gParams && gParams->controls[n].created && n != kCtlPreview && n != kCtlPreviewFrame &&
          n != kCtlZoomIndicator && n != kCtlProgress)
        DestroyControl(n);
    // Tools of windows that are gone go with them; the template's items are renewed per test.
    while (SendMessageA(gTooltipWindow, TTM_GETTOOLCOUNT, 0, 0) > 0) {
      TOOLINFOA ti{};
      ti.cbSize = TTTOOLINFOA_V2_SIZE;
      if (!SendMessageA(gTooltipWindow, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&ti))) break;
      SendMessageA(gTooltipWindow, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }
    EnumChildWindows(dialog, DestroyChild, 0);
    gDialogWindow = nullptr;
    gContext.dialogShown = 0;
    PumpMessages(1);
    RecordControlsTest::TearDown();
  }

  HWND Item(int id) { return GetDlgItem(dialog, id); }
  std::string WindowText(HWND w) {
    char text[1024] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
  }
  std::string WindowClass(HWND w) {
    char name[128] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
  }
  // The window's rectangle in dialog client pixels.
  RECT ClientRectOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  RECT MapDlu(int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    MapDialogRect(dialog, &r);
    return r;
  }
};
