// Test helper: runs the installer once per arguments file (all at the same
// time), answers every message box they show, writing caption and text down,
// and records each exit code, so that no test waits for a person.
//   installer_run <installer.exe> <arguments file> <report file> [<arguments file> <report file> ...]
// Files are UTF-8; an arguments file holds the exact text after the program name.
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& s) {
  // The first call measures, the second converts. The length is passed explicitly, so no
  // terminator is counted, and empty input gives an empty string.
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, s.data(), int(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}

bool ReadAll(const wchar_t* path, std::string& out) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  out.assign(size_t(GetFileSize(h, nullptr)), '\0');
  DWORD got = 0;
  // A short read counts as failure, so a truncated arguments file is not run.
  const bool ok = ReadFile(h, out.data(), DWORD(out.size()), &got, nullptr) && got == out.size();
  CloseHandle(h);
  return ok;
}

bool WriteAll(const wchar_t* path, const std::string& text) {
  HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(h, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  CloseHandle(h);
  return ok;
}

// One started installer, with its report growing over the polling passes until it is written at
// the end.
struct Run {
  PROCESS_INFORMATION pi{};
  const wchar_t* reportPath = nullptr;
  std::string report;
  bool finished = false;
};

struct Search {
  DWORD pid;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBoxes(HWND w, LPARAM arg) {
  auto* s = reinterpret_cast<Search*>(arg);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  // #32770 is the system's window class for dialogs, message boxes included. The process id keeps
  // out dialogs of other programs and of the other runs.
  if (pid == s->pid && IsWindowVisible(w) && std::wstring(cls) == L"#32770") s->boxes.push_back(w);
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The program, the installer and pairs of files make an even count: 6 arguments mean two runs.
  if (argc < 4 || argc % 2) return 2;
  std::vector<Run> runs(size_t(argc - 2) / 2);
  for (size_t i = 0; i < runs.size(); ++i) {
    std::string args;
    if (!ReadAll(argv[2 + 2 * i], args)) return 2;
    runs[i].reportPath = argv[3 + 2 * i];
    // CreateProcessW may write into its command line, so it gets a modifiable string. The quotes
    // keep a program path with spaces in one piece.
    std::wstring line = L"\"" + std::wstring(argv[1]) + L"\" " + Wide(args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &runs[i].pi))
      return 3;
  }
  // A box stays visible until its process handles the posted answer, so later passes can find it
  // again; this set keeps it from being reported twice.
  std::set<HWND> answered;
  // 1500 passes of 20 ms give about 30 seconds, shared by all runs.
  for (int waited = 0; waited < 30000; waited += 20) {
    bool all = true;
    for (Run& r : runs) {
      if (r.finished) continue;
      // A timeout of 0 only looks at the state, so one running installer does not hold up the
      // others.
      r.finished = WaitForSingleObject(r.pi.hProcess, 0) == WAIT_OBJECT_0;
      Search s{r.pi.dwProcessId, {}};
      EnumWindows(CollectBoxes, reinterpret_cast<LPARAM>(&s));
      for (HWND box : s.boxes) {
        if (!answered.insert(box).second) continue;
        wchar_t caption[256] = {}, text[4096] = {};
        GetWindowTextW(box, caption, 256);
        GetDlgItemTextW(box, 0xFFFF, text, 4096);
        r.report += "MESSAGE\n" + Utf8(caption) + "\n" + Utf8(text) + "\nEND\n";
        // Posted rather than sent, so this loop does not wait for the other process to handle it.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      }
      all = all && r.finished;
    }
    if (all) break;
    Sleep(20);
  }
  int status = 0;
  for (Run& r : runs) {
    if (!r.finished) {
      TerminateProcess(r.pi.hProcess, 99);
      // Termination finishes asynchronously; without this wait the exit code could still read as
      // "still active" instead of 99.
      WaitForSingleObject(r.pi.hProcess, 5000);
      r.report += "TIMEOUT\n";
    }
    DWORD code = 0;
    GetExitCodeProcess(r.pi.hProcess, &code);
    r.report += "EXIT " + std::to_string(code) + "\n";
    CloseHandle(r.pi.hThread);
    CloseHandle(r.pi.hProcess);
    // A report that cannot be written sets the helper's own result to 2, but the remaining ones
    // are still written. The installers' exit codes appear only in the reports.
    if (!WriteAll(r.reportPath, r.report)) status = 2;
  }
  return status;
}
