// Drives a running standalone program through its windows, as a person would:
// waits for the main dialog, picks a preset from the preset list and waits for
// the dialog to say it is in (its title "... - Last Preset: <name>"), takes a
// screenshot, presses "Save As...", answers the save dialog with a name and
// the save options with OK, waits for the file and presses "Exit".
// A first argument pair "--controls 256" drives a 256-control program (Save
// As 255, Exit 254, image list 249); without it the numbers are 399, 398, 393.
//   standalone_driver OUTPUT SCREENSHOT.bmp [PRESET-INDEX] [--type NAME] [--filter N] [--answer yes|no]
//                     [--set CONTROL:top|bottom[,CONTROL:top|bottom...]] [--open-preset PATH [--menu N]]
//                     [--press CONTROL[,CONTROL...]]
//     --set: in place of a preset, moves each named slider to the lower (top)
//       or upper (bottom) end of its range, as its Home or End key would, and
//       waits for the dialog to settle (a product without built-in presets)
//     --type: the name typed in the save dialog (default OUTPUT, the file waited for)
//     --filter: the file type chosen in the save dialog (1 JPEG .. 4 PSD; default as preselected)
//     --answer: the answer to the program's questions (default yes)
//     --open-preset PATH: in place of a preset of the list, opens the popup
//       menu of button --menu (default 13), chooses its "Open Preset..." and
//       answers the open dialog with PATH (a product whose presets are files)
//     --press CONTROL[,CONTROL...]: after the preset step (or in its place when
//       no PRESET-INDEX is given) clicks each push button, waits until the
//       dialog has handled it and settled, and prints each control that reads
//       otherwise as "control N: OLD -> NEW", then whether the preview on
//       the screen changed ("the preview changed" / "the preview stayed")
// The LR edition: picks each handed-over image in the image list in turn and
// gives it its own preset, then presses OK (or Cancel) and waits for the
// program to end.
//   standalone_driver --lr ok|cancel SCREENSHOT.bmp PRESET-INDEX|set:CONTROL:top|bottom[,...][;erase:F|;brush:F...]...
//     ;erase:F / ;brush:F: after the look, a stroke of the eraser or the brush
//       across the preview at height F (0 top .. 1 bottom), with the mouse
// The batch: gives listed images their own settings with Individual Settings
// on (each INDEX=SETTING visits image INDEX, from 1, in the order given, and
// moves its sliders as --set does), presses "Batch...", answers the batch
// dialog with the format (1 JPEG .. 4 PSD), the output folder and, unless
// "=", the suffix, presses Start and waits until the batch is done; then Exit.
// A SETTING "preset:PATH" opens that preset file through menu 13's "Open
// Preset..." as --open-preset does.
//   standalone_driver --batch FOLDER SUFFIX|= FORMAT SCREENSHOT.bmp INDEX=CONTROL:top|bottom[,...]|preset:PATH...
// Every message box the program shows is answered (OK, or Yes/No as --answer,
// in any mode, says; the first question as --first-answer says, when given)
// and printed as "box <caption>|<text>".
// Between two steps the driver waits for what the next step needs (a window, a
// title, a window that has stopped changing) rather than for a fixed time; a
// window that keeps changing is driven on after a bound.
#include "framework/tests/Screenshot.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMainIdBase = 2000;
constexpr int kEditIdBase = 5000;  // a slider's value box: this base plus its number
constexpr int kPresetList = 124;
constexpr int kPreviewItem = 101;  // the dialog template's preview area
// The shell's own controls count from the product's control count (--controls).
int kSaveAsControl = 399, kExitControl = 398, kImageList = 393, gControlCount = 400;

void UseControlCount(int count) {
  gControlCount = count;
  kSaveAsControl = count - 1, kExitControl = count - 2, kImageList = count - 7;
}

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

bool gAnswerYes = true;
int gFirstAnswer = -1;  // the first question's answer (1 yes, 0 no), -1 as gAnswerYes
std::atomic<int> gBoxesAnswered{0};
// Boxes are answered from the main thread and from the watcher, one at a time.
CRITICAL_SECTION gAnswering;

FILETIME WriteTime(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return FILETIME{};
  return data.ftLastWriteTime;
}

// Waits until a window has closed or hidden, at most `seconds`.
void WaitGone(HWND w, int seconds) {
  for (int i = 0; i < seconds * 50 && IsWindow(w) && IsWindowVisible(w); ++i) Sleep(20);
}

// A message box: a dialog with the static text control a box puts its text in.
BOOL CALLBACK AnswerBox(HWND w, LPARAM) {
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  HWND text = GetDlgItem(w, 0xFFFF);
  if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w) || !text) return TRUE;
  char caption[128] = {}, body[1024] = {};
  GetWindowTextA(w, caption, sizeof caption);
  GetWindowTextA(text, body, sizeof body);
  for (char* c = body; *c; ++c)
    if (*c == '\n' || *c == '\r') *c = '|';
  const bool question = GetDlgItem(w, IDYES) != nullptr;
  const bool yes = question && gFirstAnswer >= 0 ? gFirstAnswer == 1 : gAnswerYes;
  if (question) gFirstAnswer = -1;
  const int button = question ? (yes ? IDYES : IDNO) : IDOK;
  ++gBoxesAnswered;
  std::printf("box %s|%s\n", caption, body);
  std::fflush(stdout);
  PostMessageA(w, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(w, button)));
  WaitGone(w, 3);
  return TRUE;
}

void AnswerBoxes() {
  EnterCriticalSection(&gAnswering);
  EnumWindows(AnswerBox, 0);
  LeaveCriticalSection(&gAnswering);
}

// A message sent to the program waits until its handler returns. A handler
// that shows a box (a start-up question on a timer, met while the program
// works through the message) returns only once the box is answered, so the
// boxes are also answered from a thread that never sends anything.
DWORD WINAPI WatchBoxes(LPVOID) {
  for (;;) {
    AnswerBoxes();
    Sleep(100);
  }
}

// Waits until the window's thread has handled what was sent or posted to it
// before (a dialog's own start-up included), at most five seconds.
void WaitAnswered(HWND w) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &answer);
}

// Waits until a program's window has settled: its thread answers and what it
// shows stays the same over three looks in a row (a render, a list being
// filled or a dialog still laying out show as change). Boxes are answered
// meanwhile. A window that does not hold still is driven on after `seconds`,
// as after a fixed wait of that time.
void WaitSettled(HWND w, int seconds) {
  const DWORD end = GetTickCount() + DWORD(seconds) * 1000;
  std::unique_ptr<WindowCapture> last;
  for (int still = 0; IsWindow(w) && int(GetTickCount() - end) < 0; Sleep(150)) {
    WaitAnswered(w);
    AnswerBoxes();
    auto now = std::make_unique<WindowCapture>(w);
    still = last && now->SameAs(*last) ? still + 1 : 0;
    if (still >= 2) return;
    last = std::move(now);
  }
}

HWND WaitFor(int childId, const char* childText, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND w = FindWindowWithChild(childId, childText)) return w;
    AnswerBoxes();
    Sleep(100);
  }
  return nullptr;
}

// The common save dialog and the save-options dialog are found by their title
// (a message box may carry the same caption: it holds a box's text control).
HWND FindDialog(const char* title) {
  struct Search {
    const char* title;
    HWND found;
  } s{title, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        char cls[16] = {}, text[128] = {};
        GetClassNameA(w, cls, sizeof cls);
        GetWindowTextA(w, text, sizeof text);
        if (std::strcmp(cls, "#32770") || std::strcmp(text, s->title) || !IsWindowVisible(w) || GetDlgItem(w, 0xFFFF))
          return TRUE;
        s->found = w;
        return FALSE;
      },
      LPARAM(&s));
  return s.found;
}

HWND WaitForTitle(const char* title, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND w = FindDialog(title)) return w;
    AnswerBoxes();
    Sleep(100);
  }
  return nullptr;
}

std::string Title(HWND w) {
  char text[512] = {};
  GetWindowTextA(w, text, sizeof text);
  return text;
}

// The dialog names the preset it applied in its title; waits for a title
// other than `before` that does and stays so, and prints it. The walk to the
// row passes other rows, and a choice made while the program was busy is
// applied once it is free: the title may name a passed row first, so only a
// title unchanged for two seconds, with the program answering, is the last.
bool WaitForPresetTitle(HWND main, const std::string& before) {
  // Bounds are generous: a loaded machine may take long to render, and a
  // longer bound costs nothing when the condition comes early.
  std::string seen;
  int still = 0;
  for (int i = 0; i < 1200; ++i) {
    WaitAnswered(main);
    const std::string now = Title(main);
    const bool named = now != before && now.find(" - Last Preset: ") != std::string::npos;
    still = named && now == seen ? still + 1 : 0;
    seen = now;
    if (still >= 20) {
      std::printf("title %s\n", now.c_str());
      return true;
    }
    AnswerBoxes();
    Sleep(100);
  }
  std::printf("the dialog never named the preset (title %s)\n", Title(main).c_str());
  return false;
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
  const std::string before = Title(main);
  // The list takes keys once the start-up has filled it: until then Home leaves
  // no row focused. Wait for that (ten seconds at most), then walk once.
  for (int i = 0; i < 50; ++i) {
    key(VK_HOME);
    if (focus() == 0) break;
    Sleep(200);
  }
  // Right moves by one item in an icon view, Down in a list or details view.
  for (int i = 0; i < preset * 2 && focus() < preset; ++i) {
    const LRESULT before = focus();
    key(VK_RIGHT);
    if (focus() == before) key(VK_DOWN);
  }
  const LRESULT focused = focus();
  std::printf("preset %d of %d chosen\n", int(focused), int(count));
  return focused >= 1 && WaitForPresetTitle(main, before);
}

// Opens the popup menu of button `button` as a click would, chooses its item
// named `item` (where its items cannot be read: the one at `position`, from 1)
// with the keyboard and answers the file dialog of that title with `path`;
// then waits for the title to name the preset.
bool OpenPresetFromMenu(HWND main, int button, const char* item, int position, const char* path) {
  const std::string before = Title(main);
  SetForegroundWindow(main);
  // A button and a notifying picture both report a click with code 0; posted,
  // as the menu runs its own loop inside the dialog's handler.
  PostMessageA(main, WM_COMMAND, MAKEWPARAM(kMainIdBase + button, BN_CLICKED), LPARAM(GetDlgItem(main, kMainIdBase + button)));
  HWND menu = nullptr;
  for (int i = 0; i < 600 && !menu; ++i) {
    HWND w = FindWindowA("#32768", nullptr);
    if (w && IsWindowVisible(w)) menu = w;
    else Sleep(100);
  }
  if (!menu) {
    std::printf("no popup menu from button %d\n", button);
    return false;
  }
  WaitAnswered(menu);  // the menu's loop runs: the keys go to it
  HMENU items = reinterpret_cast<HMENU>(SendMessageA(menu, MN_GETHMENU, 0, 0));
  const int count = items ? GetMenuItemCount(items) : -1;
  int downs = 0, found = -1;
  for (int p = 0; p < count && found < 0; ++p) {
    char text[256] = {};
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text - 1;
    if (!GetMenuItemInfoA(items, UINT(p), TRUE, &info) || (info.fType & MFT_SEPARATOR)) continue;
    ++downs;
    if (std::strcmp(text, item) == 0) found = p;
  }
  auto key = [menu](WPARAM vk) {
    PostMessageA(menu, WM_KEYDOWN, vk, 1);
    PostMessageA(menu, WM_KEYUP, vk, 0xC0000001);
  };
  if (count < 0) {
    // Wine keeps a menu in the process that made it: another process cannot
    // read its items. The item at `position` is chosen, and the file dialog's
    // title, the item's text, tells that it was the one.
    found = position - 1, downs = position;
    std::printf("menu item %d chosen\n", position);
  } else if (found < 0) {
    std::printf("the menu (%d items) holds no \"%s\"\n", count, item);
    key(VK_ESCAPE);
    return false;
  } else {
    std::printf("menu item %d \"%s\" chosen\n", found + 1, item);
  }
  for (int k = 0; k < downs; ++k) key(VK_DOWN);
  key(VK_RETURN);
  // The dialog takes the item's text as its title, with or without its dots.
  std::string plain = item;
  if (plain.size() > 3 && plain.compare(plain.size() - 3, 3, "...") == 0) plain.resize(plain.size() - 3);
  HWND open = nullptr;
  for (int i = 0; i < 1200 && !open; ++i) {
    open = FindDialog(item);
    if (!open) open = FindDialog(plain.c_str());
    if (!open) AnswerBoxes(), Sleep(100);
  }
  if (!open) {
    std::printf("no open dialog \"%s\"\n", item);
    return false;
  }
  std::printf("open dialog \"%s\"\n", item);
  WaitAnswered(open);
  if (!SetDlgItemTextA(open, 1148, path)) SetDlgItemTextA(open, 1152, path);
  PostMessageA(open, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(open, IDOK)));
  WaitGone(open, 30);
  if (!WaitForPresetTitle(main, before)) return false;
  const char* name = std::strrchr(path, '\\');
  name = name ? name + 1 : path;
  if (Title(main).find(name) == std::string::npos) {
    std::printf("the title does not name %s\n", name);
    return false;
  }
  return true;
}

// Moves sliders to an end of their range through the scroll message their
// window sends the dialog: "CONTROL:top" the minimum, "CONTROL:bottom" the
// maximum, entries separated by commas. Waits for the dialog to settle.
bool SetSliders(HWND main, const char* list) {
  std::string all = list;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    const std::string entry = all.substr(at, end - at);
    at = end + 1;
    const size_t colon = entry.find(':');
    if (colon == std::string::npos) return false;
    const int control = std::atoi(entry.c_str());
    const std::string where = entry.substr(colon + 1);
    HWND slider = GetDlgItem(main, kMainIdBase + control);
    if (!slider || (where != "top" && where != "bottom")) {
      std::printf("no slider %s\n", entry.c_str());
      return false;
    }
    const WPARAM code = where == "top" ? SB_TOP : SB_BOTTOM;
    SendMessageA(main, WM_HSCROLL, MAKEWPARAM(code, 0), LPARAM(slider));
    SendMessageA(main, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), LPARAM(slider));
    std::printf("slider %d to its %s\n", control, where == "top" ? "minimum" : "maximum");
  }
  WaitSettled(main, 20);
  return true;
}

// Where the dialog paints its preview: the rectangle of the dialog's preview
// item. The dialog itself paints there, so the pixels are read off the screen.
HWND PreviewItem(HWND main) { return GetDlgItem(main, kPreviewItem); }

// What another process can read of the product's controls 0 .. count - 1: a
// slider's value from the edit box beside it (a skin keeps that box), a combo
// box's selected row, or under a skin, which draws combo boxes in owner-drawn
// buttons of its own, the item text such a button answers with. The last entry
// stands for what the preview shows, so that a render is seen under any skin.
std::vector<std::string> ControlReadings(HWND main, int count) {
  std::vector<std::string> seen(size_t(count > 0 ? count : 0) + 1);
  for (int ctl = 0; ctl < count; ++ctl) {
    char text[64] = {}, cls[16] = {};
    if (HWND edit = GetDlgItem(main, kEditIdBase + ctl)) {
      // Asked of the box itself: from another process the window's own title
      // is read, which an edit box never sets (it keeps its text itself).
      DWORD_PTR copied = 0;
      if (SendMessageTimeoutA(edit, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000, &copied))
        seen[size_t(ctl)] = std::string(text, size_t(copied < sizeof text ? copied : 0));
    } else if (HWND w = GetDlgItem(main, kMainIdBase + ctl)) {
      GetClassNameA(w, cls, sizeof cls);
      DWORD_PTR copied = 0;
      if (_stricmp(cls, "ComboBox") == 0) {
        seen[size_t(ctl)] = std::to_string(SendMessageA(w, CB_GETCURSEL, 0, 0));
      } else if (_stricmp(cls, "Button") == 0 && (GetWindowLongA(w, GWL_STYLE) & BS_TYPEMASK) == BS_OWNERDRAW &&
                 SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, LPARAM(text), SMTO_ABORTIFHUNG, 5000, &copied)) {
        seen[size_t(ctl)] = std::string(text, size_t(copied < sizeof text ? copied : 0));
      }
    }
  }
  if (HWND preview = PreviewItem(main)) {
    const WindowCapture shown(preview);
    RECT r;
    GetWindowRect(preview, &r);
    uint64_t hash = 1469598103934665603ull;  // FNV-1a over the preview's pixels
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) hash = (hash ^ shown.AtScreen(r.left + x, r.top + y)) * 1099511628211ull;
    seen.back() = std::to_string(hash);
  }
  return seen;
}

// Presses each push button of the comma-separated list as a click on it
// reports to the dialog, and waits until the dialog's handler has returned (the
// press carried out: a measurement taken, values set) and the window has
// settled (a render it started drawn); prints "control N: OLD -> NEW" for each
// control that reads otherwise and whether the preview changed. A press the
// dialog does not take within two minutes fails.
bool PressButtons(HWND main, const char* list) {
  std::string all = list;
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find(',', at);
    if (end == std::string::npos) end = all.size();
    const int control = std::atoi(all.substr(at, end - at).c_str());
    at = end + 1;
    HWND button = GetDlgItem(main, kMainIdBase + control);
    if (!button) {
      std::printf("no button %d\n", control);
      return false;
    }
    WaitSettled(main, 20);
    const std::vector<std::string> before = ControlReadings(main, gControlCount);
    int readable = 0;
    for (size_t c = 0; c + 1 < before.size(); ++c) readable += !before[c].empty();
    SetForegroundWindow(main);
    // Sent, not posted: the answer comes when the handler is done. The click
    // as the button reports it: a skin may draw the button in a window of its
    // own, and the dialog's handler knows both.
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(main, WM_COMMAND, MAKEWPARAM(kMainIdBase + control, BN_CLICKED), LPARAM(button),
                             SMTO_NORMAL, 120000, &answer)) {
      std::printf("the dialog did not take the press of %d\n", control);
      return false;
    }
    std::printf("pressed %d (%d controls read)\n", control, readable);
    WaitSettled(main, 60);
    const std::vector<std::string> now = ControlReadings(main, gControlCount);
    for (size_t c = 0; c + 1 < now.size() && c + 1 < before.size(); ++c)
      if (now[c] != before[c]) std::printf("control %d: %s -> %s\n", int(c), before[c].c_str(), now[c].c_str());
    std::printf(now.back() != before.back() ? "the preview changed\n" : "the preview stayed\n");
  }
  return true;
}

// Makes image i the current one through the image list, as a click would.
bool SelectImage(HWND main, int index) {
  // A question at start-up (a first start's welcome) holds the list back: wait
  // until it is filled, answering boxes meanwhile.
  HWND list = nullptr;
  for (int i = 0; i < 600; ++i) {
    list = GetDlgItem(main, kMainIdBase + kImageList);
    if (list && SendMessageA(list, LB_GETCOUNT, 0, 0) > index) break;
    AnswerBoxes();
    Sleep(100);
  }
  if (!list || SendMessageA(list, LB_GETCOUNT, 0, 0) <= index) {
    std::printf("the image list does not hold image %d\n", index + 1);
    return false;
  }
  SendMessageA(list, LB_SETCURSEL, WPARAM(index), 0);
  SendMessageA(main, WM_COMMAND, MAKEWPARAM(kMainIdBase + kImageList, LBN_SELCHANGE), LPARAM(list));
  return SendMessageA(list, LB_GETCURSEL, 0, 0) == index;
}

// A mouse event through the input queue, in screen coordinates, as a user's
// hand makes it (it reaches the program under the pointer).
void SendMouseInput(DWORD flags, POINT at) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in.mi.dx = LONG((at.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
  in.mi.dy = LONG((at.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
  SetCursorPos(at.x, at.y);
  SendInput(1, &in, sizeof in);
}

// Waits until the program has handled the input sent before (at most
// `seconds`). A sent message is answered before queued input is taken, but a
// paint comes after input: once a pixel made invalid here has been painted,
// the input queued before it has been handled.
void WaitInputHandled(HWND w, int seconds) {
  RECT pixel{0, 0, 1, 1};
  if (!InvalidateRect(w, &pixel, FALSE)) return;
  for (int i = 0; i < seconds * 50; ++i) {
    RECT update;
    if (!GetUpdateRect(w, &update, FALSE)) return;
    Sleep(20);
  }
}

// A brush stroke over the preview: the brush (key B) or the eraser (key E) is
// chosen as its shortcut chooses it, which opens the Mask sheet with its menu
// button 162; then the left button is pressed at (0.4, fy) of the preview,
// dragged across to (0.6, fy) and let go. A question the first stroke brings
// (the brush hint) takes that stroke: it is painted once more.
bool PaintStroke(HWND main, bool eraser, double fy) {
  HWND preview = PreviewItem(main), menuButton = GetDlgItem(main, kMainIdBase + 162);
  if (!preview || !menuButton) {
    std::printf("no preview or no Mask sheet to paint on\n");
    return false;
  }
  SetForegroundWindow(main);
  const WPARAM key = eraser ? 'E' : 'B';
  PostMessageA(main, WM_KEYDOWN, key, 1);
  PostMessageA(main, WM_KEYUP, key, 0xC0000001);
  for (int i = 0; i < 300 && !IsWindowVisible(menuButton); ++i) {
    AnswerBoxes();
    Sleep(100);
  }
  if (!IsWindowVisible(menuButton)) {
    std::printf("the %s key did not open the Mask sheet\n", eraser ? "eraser" : "brush");
    return false;
  }
  WaitSettled(main, 10);
  RECT r;
  GetWindowRect(preview, &r);
  const LONG y = r.top + LONG(fy * (r.bottom - r.top));
  auto at = [&r, y](double fx) { return POINT{r.left + LONG(fx * (r.right - r.left)), y}; };
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int boxes = gBoxesAnswered;
    SetForegroundWindow(main);
    SendMouseInput(0, at(0.4));
    WaitAnswered(main);
    SendMouseInput(MOUSEEVENTF_LEFTDOWN, at(0.4));
    WaitAnswered(main);
    for (int step = 1; step <= 10; ++step) {
      SendMouseInput(0, at(0.4 + 0.02 * step));
      WaitAnswered(main);
      AnswerBoxes();
    }
    SendMouseInput(MOUSEEVENTF_LEFTUP, at(0.6));
    WaitAnswered(main);
    // Off the preview, so that nothing more is painted.
    SendMouseInput(0, POINT{r.right + 5, r.bottom + 5});
    // The stroke ends with the button's release: the next image must not be
    // chosen while it still waits in the queue.
    WaitInputHandled(preview, 30);
    WaitSettled(main, 20);
    if (gBoxesAnswered == boxes) {
      std::printf("%s stroke at %.2f of the preview\n", eraser ? "eraser" : "brush", fy);
      return true;
    }
  }
  std::printf("every stroke brought a question\n");
  return false;
}

int RunLr(int argc, char** argv) {
  if (argc < 5) return 2;
  const bool ok = std::strcmp(argv[2], "ok") == 0;
  HWND main = WaitFor(kMainIdBase + kSaveAsControl, "OK", 90);
  if (!main) {
    std::printf("the program's window did not come up\n");
    return 1;
  }
  WaitSettled(main, 3);
  const int images = argc - 4;
  for (int i = 0; i < images; ++i) {
    if (images > 1 && !SelectImage(main, i)) return 1;
    WaitSettled(main, 2);  // the image shown, its own preset named
    // The look, then after ";" any strokes ("erase:F" or "brush:F", F the
    // height on the preview from 0 to 1).
    std::string look = argv[4 + i], strokes;
    if (const size_t semi = look.find(';'); semi != std::string::npos) strokes = look.substr(semi + 1), look.resize(semi);
    const char* setting = look.c_str();
    if (std::strncmp(setting, "set:", 4) == 0 ? !SetSliders(main, setting + 4) : !ApplyPreset(main, std::atoi(setting)))
      return 1;
    for (size_t at = 0; at < strokes.size();) {
      size_t end = strokes.find(';', at);
      if (end == std::string::npos) end = strokes.size();
      const std::string stroke = strokes.substr(at, end - at);
      at = end + 1;
      const bool erase = stroke.rfind("erase:", 0) == 0;
      if (!erase && stroke.rfind("brush:", 0) != 0) return 2;
      if (!PaintStroke(main, erase, std::atof(stroke.c_str() + 6))) return 1;
    }
    WaitSettled(main, 2);
    std::printf("image %d has its preset\n", i + 1);
  }
  if (SaveWindowBmp(main, argv[3])) std::printf("screenshot %s\n", argv[3]);
  PostMessageA(GetDlgItem(main, kMainIdBase + (ok ? kSaveAsControl : kExitControl)), BM_CLICK, 0, 0);
  for (int i = 0; i < 1200 && IsWindow(main); ++i) {
    AnswerBoxes();
    Sleep(100);
  }
  if (IsWindow(main)) {
    std::printf("the program did not end\n");
    return 1;
  }
  std::printf(ok ? "pressed OK\n" : "pressed Cancel\n");
  return 0;
}

// Sends a click of push button `control` to the dialog from a thread of its
// own and answers at once; `done` turns true when the dialog's handler has
// returned (a button whose handler runs a dialog of its own).
struct PressInBackground {
  HWND main;
  int control;
  std::atomic<bool> done{false};
  std::atomic<bool> taken{false};
};

DWORD WINAPI PressThread(void* p) {
  auto* press = static_cast<PressInBackground*>(p);
  DWORD_PTR answer = 0;
  HWND button = GetDlgItem(press->main, kMainIdBase + press->control);
  press->taken = SendMessageTimeoutA(press->main, WM_COMMAND, MAKEWPARAM(kMainIdBase + press->control, BN_CLICKED),
                                     LPARAM(button), SMTO_NORMAL, 1800000, &answer) != 0;
  press->done = true;
  return 0;
}

// Ticks Individual Settings, unticked before, as a click on the image panel's
// check box reports it. A box the program draws itself cannot be asked for
// its state from another process: its look on the screen tells it changed.
bool TickIndividualSettings(HWND main) {
  const int id = kMainIdBase + gControlCount - 14;
  HWND box = GetDlgItem(main, id);
  if (!box) {
    std::printf("no Individual Settings box\n");
    return false;
  }
  WaitSettled(main, 5);
  const WindowCapture before(box);
  const LONG kind = GetWindowLongA(box, GWL_STYLE) & 0xF;
  const bool plain = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
  if (plain) SendMessageA(box, BM_SETCHECK, BST_CHECKED, 0);
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(main, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(box), SMTO_NORMAL, 60000, &answer);
  WaitSettled(main, 10);
  const WindowCapture after(box);
  const bool ticked = plain ? SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED : !after.SameAs(before);
  std::printf(ticked ? "Individual Settings ticked\n" : "the Individual Settings box did not change\n");
  return ticked;
}

int RunBatch(int argc, char** argv) {
  if (argc < 7) return 2;
  const char* folder = argv[2];
  const char* suffix = argv[3];
  const int format = std::atoi(argv[4]);
  const char* shot = argv[5];
  if (format < 1 || format > 4) return 2;
  HWND main = WaitFor(kMainIdBase + kSaveAsControl, "Save As...", 90);
  if (!main) {
    std::printf("the program's window did not come up\n");
    return 1;
  }
  WaitSettled(main, 3);
  // The list filled (a first start's question answered) before the panel is used.
  if (!SelectImage(main, 0)) return 1;
  WaitSettled(main, 5);
  if (!TickIndividualSettings(main)) return 1;
  for (int a = 6; a < argc; ++a) {
    const char* eq = std::strchr(argv[a], '=');
    const int index = std::atoi(argv[a]);
    if (!eq || index < 1) return 2;
    if (!SelectImage(main, index - 1)) return 1;
    WaitSettled(main, 5);  // the image shown with its own settings
    const bool preset = std::strncmp(eq + 1, "preset:", 7) == 0;
    if (preset ? !OpenPresetFromMenu(main, 13, "Open Preset...", 1, eq + 8) : !SetSliders(main, eq + 1)) return 1;
    std::printf("image %d has its setting\n", index);
  }
  if (SaveWindowBmp(main, shot)) std::printf("screenshot %s\n", shot);
  // The batch runs inside the button's handler: pressed from a thread of its own.
  // Static: a handler that never returns leaves the thread waiting on it.
  static PressInBackground press;
  press.main = main;
  press.control = gControlCount - 13;
  SetForegroundWindow(main);
  HANDLE thread = CreateThread(nullptr, 0, PressThread, &press, 0, nullptr);
  if (!thread) return 1;
  HWND batch = nullptr;
  for (int i = 0; i < 1200 && !batch && !press.done; ++i) {
    batch = FindDialog("Batch");
    if (!batch) AnswerBoxes(), Sleep(100);
  }
  if (!batch) {
    std::printf("no batch dialog\n");
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    return 1;
  }
  WaitAnswered(batch);
  char offered[300] = {}, offeredSuffix[64] = {};
  GetDlgItemTextA(batch, 1006, offered, sizeof offered);
  GetDlgItemTextA(batch, 1004, offeredSuffix, sizeof offeredSuffix);
  std::printf("batch dialog: folder %s, suffix %s\n", offered, offeredSuffix);
  SendDlgItemMessageA(batch, 1003, CB_SETCURSEL, WPARAM(format - 1), 0);
  SendMessageA(batch, WM_COMMAND, MAKEWPARAM(1003, CBN_SELENDOK), LPARAM(GetDlgItem(batch, 1003)));
  if (IsDlgButtonChecked(batch, 1028) == BST_CHECKED) {
    CheckDlgButton(batch, 1028, BST_UNCHECKED);
    SendMessageA(batch, WM_COMMAND, MAKEWPARAM(1028, BN_CLICKED), LPARAM(GetDlgItem(batch, 1028)));
  }
  SetDlgItemTextA(batch, 1006, folder);
  if (std::strcmp(suffix, "=") != 0) SetDlgItemTextA(batch, 1004, suffix);
  WaitAnswered(batch);
  PostMessageA(batch, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(batch, IDOK)));
  std::printf("pressed Start\n");
  // Done when the handler has returned: every image written or counted as
  // failed, the summary answered, the current image shown again.
  for (int i = 0; i < 6000 && !press.done; ++i) {
    AnswerBoxes();
    Sleep(100);
  }
  const bool finished = press.done && press.taken;
  if (!finished) std::printf("the batch did not finish\n");
  else std::printf("the batch finished\n");
  WaitForSingleObject(thread, 5000);
  CloseHandle(thread);
  WaitSettled(main, 5);
  PostMessageA(GetDlgItem(main, kMainIdBase + kExitControl), BM_CLICK, 0, 0);
  for (int i = 0; i < 600 && IsWindow(main); ++i) {
    AnswerBoxes();
    Sleep(100);
  }
  return finished ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Each line out at once: a caller that stops a stuck driver still sees how far it came.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  // --controls N (first): the program's control count, 400 unless given.
  if (argc > 2 && std::strcmp(argv[1], "--controls") == 0) {
    const int count = std::atoi(argv[2]);
    if (count < 16) return 2;
    UseControlCount(count);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  // --answer anywhere: every mode answers the program's questions so.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--answer") == 0 && i + 1 < argc) gAnswerYes = std::strcmp(argv[++i], "no") != 0;
    else if (std::strcmp(argv[i], "--first-answer") == 0 && i + 1 < argc) gFirstAnswer = std::strcmp(argv[++i], "no") != 0;
    else argv[kept++] = argv[i];
  }
  argc = kept;
  InitializeCriticalSection(&gAnswering);
  if (HANDLE watcher = CreateThread(nullptr, 0, WatchBoxes, nullptr, 0, nullptr)) CloseHandle(watcher);
  if (argc > 1 && std::strcmp(argv[1], "--lr") == 0) return RunLr(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--batch") == 0) return RunBatch(argc, argv);
  const char* typed = nullptr;
  int filter = 0;
  const char* sliders = nullptr;
  const char* presetFile = nullptr;
  const char* presses = nullptr;
  int menuButton = 13;
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) typed = argv[++i];
    else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) filter = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--set") == 0 && i + 1 < argc) sliders = argv[++i];
    else if (std::strcmp(argv[i], "--open-preset") == 0 && i + 1 < argc) presetFile = argv[++i];
    else if (std::strcmp(argv[i], "--press") == 0 && i + 1 < argc) presses = argv[++i];
    else if (std::strcmp(argv[i], "--menu") == 0 && i + 1 < argc) menuButton = std::atoi(argv[++i]);
    else positional.push_back(argv[i]);
  }
  if (positional.size() < 2) return 2;
  const char* output = positional[0];
  if (!typed) typed = output;
  // By default a plain black-and-white preset of the built-in list ("B&W ...").
  const int preset = positional.size() > 2 ? std::atoi(positional[2]) : 9;
  HWND main = WaitFor(kMainIdBase + kSaveAsControl, "Save As...", 90);
  if (!main) {
    std::printf("the program's window did not come up\n");
    return 1;
  }
  WaitSettled(main, 3);  // the start-up's first preview drawn
  if (presetFile) {
    if (!OpenPresetFromMenu(main, menuButton, "Open Preset...", 1, presetFile)) {
      std::printf("the preset file could not be opened\n");
      return 1;
    }
  } else if (sliders ? !SetSliders(main, sliders) : (!presses || positional.size() > 2) && !ApplyPreset(main, preset)) {
    std::printf(sliders ? "the sliders could not be set\n" : "no preset could be chosen\n");
    return 1;
  }
  if (presses && !PressButtons(main, presses)) {
    std::printf("the buttons could not be pressed\n");
    return 1;
  }
  WaitSettled(main, 1);  // the preset's preview drawn for the screenshot
  if (SaveWindowBmp(main, positional[1])) std::printf("screenshot %s\n", positional[1]);
  const FILETIME before = WriteTime(output);
  PostMessageA(GetDlgItem(main, kMainIdBase + kSaveAsControl), BM_CLICK, 0, 0);
  HWND save = WaitForTitle("Save As", 120);
  if (!save) {
    std::printf("no save dialog\n");
    return 1;
  }
  WaitAnswered(save);  // its start-up done: a name typed now stays
  // The explorer-style dialog's type list is combo box 1136, its name box a
  // combo box (1148) or an edit (1152).
  if (filter > 0) {
    SendDlgItemMessageA(save, 1136, CB_SETCURSEL, WPARAM(filter - 1), 0);
    SendMessageA(save, WM_COMMAND, MAKEWPARAM(1136, CBN_SELCHANGE), LPARAM(GetDlgItem(save, 1136)));
    WaitAnswered(save);
  }
  if (!SetDlgItemTextA(save, 1148, typed)) SetDlgItemTextA(save, 1152, typed);
  // Only a question asked after the OK can bring the dialog back; on a loaded
  // machine the dialog is still closing when it is first looked for.
  const int boxesBeforeOk = gBoxesAnswered;
  PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(save, IDOK)));
  // The save options, or (a question answered No) the save dialog once more.
  HWND options = nullptr;
  for (int i = 0; i < 1200 && !options; ++i) {
    Sleep(100);
    AnswerBoxes();
    options = FindDialog("Save Options");
    HWND again = gBoxesAnswered > boxesBeforeOk && !gAnswerYes ? FindDialog("Save As") : nullptr;
    if (again) {
      std::printf("the save dialog came back: cancelled\n");
      PostMessageA(again, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(again, IDCANCEL)));
      WaitGone(again, 5);
      PostMessageA(GetDlgItem(main, kMainIdBase + kExitControl), BM_CLICK, 0, 0);
      return 0;
    }
  }
  if (!options) {
    std::printf("no save options\n");
    return 1;
  }
  WaitAnswered(options);
  PostMessageA(options, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(options, IDOK)));
  // Written: the file is there and newer than before, and the progress is gone.
  bool written = false;
  for (int i = 0; i < 600 && !written; ++i) {
    Sleep(100);
    AnswerBoxes();
    const FILETIME now = WriteTime(output);
    written = (now.dwLowDateTime || now.dwHighDateTime) && CompareFileTime(&now, &before) != 0 &&
              !FindWindowA("#32770", "Progress");
  }
  WaitAnswered(main);
  std::printf(written ? "saved %s\n" : "nothing saved at %s\n", output);
  PostMessageA(GetDlgItem(main, kMainIdBase + kExitControl), BM_CLICK, 0, 0);
  return written ? 0 : 1;
}
