// Drives a running standalone program through its windows, as a person would:
// waits for the main dialog, picks a preset from the preset list, takes a screenshot, presses "Save As...", answers the
// save dialog with the output path and the save options with OK, waits for the
// file and presses "Exit".
//   standalone_driver OUTPUT SCREENSHOT.bmp [PRESET-INDEX]
// The LR edition: picks each handed-over image in the image list in turn and
// gives it its own preset, then presses OK (or Cancel) and waits for the
// program to end.
//   standalone_driver --lr ok|cancel SCREENSHOT.bmp PRESET-INDEX...
#include "framework/tests/Screenshot.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMainIdBase = 2000;
constexpr int kSaveAsControl = 399, kExitControl = 398, kPresetList = 124, kImageList = 393;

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
          // A skinned button draws its own title and has no window text: its id tells.
          if (!s->text || !text[0] || std::strcmp(text, s->text) == 0) {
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

// Picks a preset in the program's preset list with the keyboard, as a person
// would: the list moves its own focus and tells the dialog, in the program's
// process (a list view's pointer messages do not cross processes).
bool ApplyPreset(HWND main, int preset) {
  HWND list = GetDlgItem(main, kMainIdBase + kPresetList);
  const LRESULT count = list ? SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) : 0;
  if (count < 2) {
    std::printf("the preset list holds %d presets\n", int(count));
    return false;
  }
  if (preset < 1) preset = 1;  // the first row is the list's "None" row: it changes nothing
  if (preset >= count) preset = int(count) - 1;
  SetForegroundWindow(main);
  auto key = [list](UINT vk) {
    SendMessageA(list, WM_KEYDOWN, vk, 1);
    SendMessageA(list, WM_KEYUP, vk, 0xC0000001);
  };
  auto focus = [list] { return SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED); };
  key(VK_HOME);
  // Right moves by one item in an icon view, Down in a list or details view.
  for (int i = 0; i < preset * 2 && focus() < preset; ++i) {
    const LRESULT before = focus();
    key(VK_RIGHT);
    if (focus() == before) key(VK_DOWN);
  }
  const LRESULT focused = focus();
  std::printf("preset %d of %d applied\n", int(focused), int(count));
  return focused >= 1;
}

// Makes image i the current one through the image list, as a click would.
bool SelectImage(HWND main, int index) {
  HWND list = GetDlgItem(main, kMainIdBase + kImageList);
  if (!list || SendMessageA(list, LB_GETCOUNT, 0, 0) <= index) {
    std::printf("the image list does not hold image %d\n", index + 1);
    return false;
  }
  SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(main, WM_COMMAND, MAKEWPARAM(kMainIdBase + kImageList, LBN_SELCHANGE), LPARAM(list));
  return SendMessageA(list, LB_GETCURSEL, 0, 0) == index;
}

int RunLr(int argc, char** argv) {
  if (argc < 5) return 2;
  const bool ok = std::strcmp(argv[2], "ok") == 0;
  HWND main = WaitFor(kMainIdBase + kSaveAsControl, "OK", 90);
  if (!main) {
    std::printf("the program's window did not come up\n");
    return 1;
  }
  Sleep(3000);
  const int images = argc - 4;
  for (int i = 0; i < images; ++i) {
    if (images > 1 && !SelectImage(main, i)) return 1;
    Sleep(2000);
    if (!ApplyPreset(main, std::atoi(argv[4 + i]))) return 1;
    Sleep(2000);
    std::printf("image %d has its preset\n", i + 1);
  }
  if (SaveWindowBmp(main, argv[3])) std::printf("screenshot %s\n", argv[3]);
  PostMessageA(GetDlgItem(main, kMainIdBase + (ok ? kSaveAsControl : kExitControl)), BM_CLICK, 0, 0);
  for (int i = 0; i < 1200 && IsWindow(main); ++i) Sleep(100);
  if (IsWindow(main)) {
    std::printf("the program did not end\n");
    return 1;
  }
  std::printf(ok ? "pressed OK\n" : "pressed Cancel\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--lr") == 0) return RunLr(argc, argv);
  if (argc < 3) return 2;
  const char* output = argv[1];
  // By default a plain black-and-white preset of the built-in list ("B&W ...").
  const int preset = argc > 3 ? std::atoi(argv[3]) : 9;
  HWND main = WaitFor(kMainIdBase + kSaveAsControl, "Save As...", 90);
  if (!main) {
    std::printf("the program's window did not come up\n");
    return 1;
  }
  Sleep(3000);
  if (!ApplyPreset(main, preset)) {
    std::printf("no preset could be chosen\n");
    return 1;
  }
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
