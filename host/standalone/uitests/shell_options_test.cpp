// The options dialog as the screen shows it: check boxes, group captions and
// labels on the tab's body paint on the body's own colour, on both tabs and
// with the tab's theme switched off, so no band of another grey shows.
#include "ShellUiTestSupport.h"

#include "framework/tests/Screenshot.h"
#include "host/standalone/ShellColour.h"

#include <commctrl.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kTab = 1025, kDontDisplay = 1017;

// The colour most pixels of a screen rectangle show.
COLORREF Dominant(const WindowCapture& shot, const RECT& r) {
  std::map<COLORREF, int> counts;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ++counts[shot.AtScreen(x, y)];
  COLORREF best = CLR_INVALID;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) best = colour, most = n;
  return best;
}

std::string Hex(COLORREF c) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

struct Look {
  COLORREF body = CLR_INVALID;      // a free spot of the tab's body
  COLORREF answered = CLR_INVALID;  // what the dialog paints its controls with
  std::vector<std::string> faults;  // "id kind: colour" of every control off the body's colour
  int sampled = 0;
};

// Paints the whole dialog now. The screen shows it only once the thread has
// waited for messages again, so the look is read a tick or two later.
void Repaint(HWND options) {
  RedrawWindow(options, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Reads the tab body and every visible control on it from the screen.
Look ReadLook(HWND options, const char* screenshot) {
  WindowCapture shot(options);
  EXPECT_TRUE(shot.ok());
  shot.WriteBmp((std::string(VM_SHELL_SCREENSHOTS) + "\\" + screenshot).c_str());
  Look look;
  HWND tab = GetDlgItem(options, kTab);
  RECT tabRect, page;
  GetWindowRect(tab, &tabRect);
  GetClientRect(tab, &page);
  SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  MapWindowPoints(tab, nullptr, reinterpret_cast<POINT*>(&page), 2);
  // The page's lower left corner holds no control on either tab.
  const POINT free{page.left + 4, page.bottom - 4};
  look.body = shot.AtScreen(free.x, free.y);
  look.answered = GetTabBodyColor(tab);
  for (HWND c = GetWindow(tab, GW_HWNDFIRST); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (c == tab || !IsWindowVisible(c) || GetDlgCtrlID(c) == kDontDisplay) continue;
    RECT r;
    GetWindowRect(c, &r);
    if (r.left < tabRect.left || r.right > tabRect.right || r.top < tabRect.top || r.bottom > tabRect.bottom) continue;
    EXPECT_FALSE(PtInRect(&r, free)) << "control " << GetDlgCtrlID(c) << " covers the free spot";
    char cls[32] = {};
    GetClassNameA(c, cls, sizeof cls);
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    const char* kind = nullptr;
    if (!lstrcmpiA(cls, "Static")) {
      kind = "label";
    } else if (!lstrcmpiA(cls, "Button") && (style & 0x0F) == BS_GROUPBOX) {
      // A themed group is transparent: it shows what its parent paints behind it.
      kind = "group";
    } else if (!lstrcmpiA(cls, "Button")) {
      kind = "check box";
    } else {
      continue;  // drop-down lists draw a field of their own
    }
    ++look.sampled;
    const COLORREF seen = Dominant(shot, r);
    if (seen != look.body)
      look.faults.push_back(std::to_string(GetDlgCtrlID(c)) + " " + kind + ": " + Hex(seen));
  }
  return look;
}

// Turns the theme of one window off: it asks for a theme class no theme has,
// and draws its classic look.
bool SwitchThemeOff(HWND w) {
  HMODULE theme = LoadLibraryA("uxtheme.dll");
  if (!theme) return false;
  typedef HRESULT(WINAPI * SetFn)(HWND, LPCWSTR, LPCWSTR);
  auto set = reinterpret_cast<SetFn>(reinterpret_cast<void*>(GetProcAddress(theme, "SetWindowTheme")));
  const bool done = set && SUCCEEDED(set(w, nullptr, L"NoSuchThemeClass"));
  FreeLibrary(theme);
  return done;
}

void ShowTab(HWND options, int page) {
  HWND tab = GetDlgItem(options, kTab);
  SendMessageA(tab, TCM_SETCURSEL, WPARAM(page), 0);
  NMHDR n{tab, UINT_PTR(kTab), UINT(TCN_SELCHANGE)};
  SendMessageA(options, WM_NOTIFY, kTab, reinterpret_cast<LPARAM>(&n));
}

struct Run {
  static inline std::vector<Look> looks;
  static inline int step = 0, ticks = 0;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    HWND options = FindWindowA(nullptr, "Options");
    if (!options || !IsWindowVisible(options)) return;
    if (++ticks > 400) return void(EndDialog(options, IDOK));  // never hangs a test
    switch (step++) {
      case 0:
        Repaint(options);
        break;
      case 2:
        looks.push_back(ReadLook(options, "shell_options_raw_tab.bmp"));
        ShowTab(options, 1);
        Repaint(options);
        break;
      case 4:
        looks.push_back(ReadLook(options, "shell_options_colour_tab.bmp"));
        // The classic tab: its body is the button face, and so are the controls on it.
        EXPECT_TRUE(SwitchThemeOff(GetDlgItem(options, kTab)));
        ShowTab(options, 0);
        Repaint(options);
        break;
      case 6:
        looks.push_back(ReadLook(options, "shell_options_unthemed_tab.bmp"));
        SendMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        break;
      default: break;
    }
  }
};

TEST_F(ShellUiTest, ControlsOnTheOptionsTabPaintWithTheTabBody) {
  Run::looks.clear();
  Run::step = Run::ticks = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 40, Run::Tick);
  ShowRawOptions(0, 1);
  KillTimer(nullptr, timer);
  ASSERT_EQ(Run::looks.size(), 3u);
  const char* names[] = {"RAW tab", "colour tab", "tab without theme"};
  for (size_t i = 0; i < Run::looks.size(); ++i) {
    const Look& l = Run::looks[i];
    SCOPED_TRACE(names[i]);
    EXPECT_GE(l.sampled, 4) << "the body's check boxes, groups and labels were found";
    EXPECT_EQ(Hex(l.answered), Hex(l.body)) << "the colour answered is the colour the tab paints";
    std::string faults;
    for (const std::string& f : l.faults) faults += f + "; ";
    EXPECT_TRUE(l.faults.empty()) << "body " << Hex(l.body) << ", off it: " << faults;
  }
  EXPECT_EQ(Hex(Run::looks[2].body), Hex(GetSysColor(COLOR_BTNFACE)));
}

}  // namespace
