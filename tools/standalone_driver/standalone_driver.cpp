// Drives a running standalone program through its windows, as a person would:
// waits for the main dialog, applies a preset (or, when the preset list is
// empty, moves a slider), takes a screenshot, presses "Save As...", answers the
// save dialog with the output path and the save options with OK, waits for the
// file and presses "Exit".
//   standalone_driver OUTPUT SCREENSHOT.bmp [PRESET-INDEX]
#include "framework/tests/Screenshot.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMainIdBase = 2000;
constexpr int kSaveAsControl = 399, kExitControl = 398, kPresetList = 124, kSliderControl = 20;

HWND FindWindowWithChild(int childId, const char* childText) {
  struct Search {
    int id;
    const char* text;
    HWND found;
  } s{childId, childText, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        HWND child = GetDlgItem(w, s->id);
        char text[128] = {};
        if (child && IsWindowVisible(w)) {
          GetWindowTextA(child, text, sizeof text);
          if (!s->text || std::strcmp(text, s->text) == 0) {
            s->found = w;
            return FALSE;
          }
        }
        return TRUE;
      },
      LPARAM(&s));
  return s.found;
}

HWND WaitFor(int childId, const char* childText, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND w = FindWindowWithChild(childId, childText)) return w;
    Sleep(100);
  }
  return nullptr;
}

// The common save dialog and the save-options dialog are found by their title.
HWND WaitForTitle(const char* title, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND w = FindWindowA("#32770", title); w && IsWindowVisible(w)) return w;
    Sleep(100);
  }
  return nullptr;
}

bool ApplyPreset(HWND main, int preset) {
  HWND list = GetDlgItem(main, kMainIdBase + kPresetList);
  const LRESULT count = list ? SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) : 0;
  if (count > 0) {
    if (preset >= count) preset = int(count) - 1;
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, WPARAM(preset), LPARAM(&item));
    NMITEMACTIVATE click{};
    click.hdr = {list, UINT_PTR(GetDlgCtrlID(list)), UINT(NM_CLICK)};
    click.iItem = preset;
    SendMessageA(main, WM_NOTIFY, WPARAM(click.hdr.idFrom), LPARAM(&click));
    std::printf("preset %d of %d applied\n", preset, int(count));
    return true;
  }
  // No presets listed: a setting changed by hand instead, through the window
  // messages of a drag: the Brightness slider to +1 EV.
  HWND slider = GetDlgItem(main, kMainIdBase + kSliderControl);
  if (!slider) return false;
  char cls[64] = {};
  GetClassNameA(slider, cls, sizeof cls);
  int position = 0;
  if (_stricmp(cls, "ScrollBar") == 0) {
    int low = 0, high = 0;
    GetScrollRange(slider, SB_CTL, &low, &high);
    position = low + (high - low) * 2 / 3;
    SetScrollPos(slider, SB_CTL, position, TRUE);
    SendMessageA(main, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, position), LPARAM(slider));
    SendMessageA(main, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), LPARAM(slider));
  } else {
    const LRESULT low = SendMessageA(slider, TBM_GETRANGEMIN, 0, 0), high = SendMessageA(slider, TBM_GETRANGEMAX, 0, 0);
    position = int(low + (high - low) * 2 / 3);
    SendMessageA(slider, TBM_SETPOS, TRUE, position);
    SendMessageA(main, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(slider));
  }
  std::printf("no presets listed: slider %d (%s) moved to %d\n", kSliderControl, cls, position);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* output = argv[1];
  const int preset = argc > 3 ? std::atoi(argv[3]) : 0;
  HWND main = WaitFor(kMainIdBase + kSaveAsControl, "Save As...", 90);
  if (!main) {
    std::printf("the program's window did not come up\n");
    return 1;
  }
  Sleep(3000);
  ApplyPreset(main, preset);
  Sleep(3000);
  if (SaveWindowBmp(main, argv[2])) std::printf("screenshot %s\n", argv[2]);
  DeleteFileA(output);
  PostMessageA(GetDlgItem(main, kMainIdBase + kSaveAsControl), BM_CLICK, 0, 0);
  HWND save = WaitForTitle("Save As", 30);
  if (!save) {
    std::printf("no save dialog\n");
    return 1;
  }
  Sleep(500);
  // The explorer-style dialog's name box is a combo box (1148) or an edit (1152).
  if (!SetDlgItemTextA(save, 1148, output)) SetDlgItemTextA(save, 1152, output);
  PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(save, IDOK)));
  HWND options = WaitForTitle("Save Options", 30);
  if (!options) {
    std::printf("no save options\n");
    return 1;
  }
  Sleep(300);
  PostMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(options, IDOK)));
  bool written = false;
  for (int i = 0; i < 600 && !written; ++i) {
    Sleep(100);
    written = GetFileAttributesA(output) != INVALID_FILE_ATTRIBUTES && !FindWindowA("#32770", "Progress");
  }
  Sleep(500);
  std::printf(written ? "saved %s\n" : "nothing saved at %s\n", output);
  PostMessageA(GetDlgItem(main, kMainIdBase + kExitControl), BM_CLICK, 0, 0);
  return written ? 0 : 1;
}
