// Command line, run and summary of the external-editor installer.
#include <cstdarg>
#include <cwchar>

#include "installer.h"

namespace installer {

// Builds every text that has a placeholder. The arguments are not type-checked: %ls needs a
// c_str() pointer, never a std::wstring, and %d an int.
std::wstring Format(const wchar_t* format, ...) {
  wchar_t buffer[4096];
  va_list args;
  va_start(args, format);
  const int n = _vsnwprintf(buffer, sizeof buffer / sizeof buffer[0] - 1, format, args);
  va_end(args);
  // _vsnwprintf returns a negative number and writes no terminator when the text does not fit. The
  // last element is kept back for one, so a longer text is cut to 4095 characters.
  buffer[sizeof buffer / sizeof buffer[0] - 1] = 0;
  return n < 0 ? std::wstring(buffer) : std::wstring(buffer, size_t(n));
}

// Skips the program name: up to the closing quote if it starts with one, otherwise up to the first
// blank or tab. "C:\a b\x.exe" Silent german, with the quotes, leaves Silent german. A null
// pointer gives an empty string.
std::wstring ArgumentsOf(const wchar_t* commandLine) {
  const wchar_t* p = commandLine ? commandLine : L"";
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    // With an unclosed quote p already stands on the terminator and must not step past it.
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

namespace {

// Texts of the refusals, English and German.
struct RefusalTexts {
  // Both tables below are filled by position, so a new text goes to the same place in each. The
  // placeholders must also agree in kind and order, because the same arguments are formatted into
  // either language.
  const wchar_t *option, *missingProduct, *missingPath, *tooLong, *badName, *badPath, *onlyMode;
};
const RefusalTexts kEnglish{
    L"Unknown option \"%ls\".",
    L"The command line names no product.",
    L"The command line names no program path (or uninstall).",
    L"The %ls is too long: at most %d characters are allowed.",
    L"The product name \"%ls\" cannot be used: it must be a plain file name without \"..\", \\, /, : or any of "
    L"* ? \" < > |.",
    L"The program path \"%ls\" cannot be used: it must be the full path of the program (drive or network share), "
    L"without \".\" or \"..\" folders and without any of * ? \" < > |.",
    L"The command line holds only \"%ls\": mode, language, product name, version, one more word and the program "
    L"path are expected.",
};
const RefusalTexts kGerman{
    L"Unbekannte Option \"%ls\".",
    L"Die Befehlszeile nennt kein Produkt.",
    L"Die Befehlszeile nennt keinen Programmpfad (oder uninstall).",
    L"%ls ist zu lang: höchstens %d Zeichen sind erlaubt.",
    L"Der Produktname \"%ls\" ist nicht verwendbar: er muss ein einfacher Dateiname ohne \"..\", \\, /, : und ohne "
    L"* ? \" < > | sein.",
    L"Der Programmpfad \"%ls\" ist nicht verwendbar: er muss der vollständige Pfad des Programms sein (Laufwerk oder "
    L"Netzwerkfreigabe), ohne Ordner \".\" oder \"..\" und ohne * ? \" < > |.",
    L"Die Befehlszeile enthält nur \"%ls\": erwartet werden Modus, Sprache, Produktname, Version, ein weiteres Wort "
    L"und der Programmpfad.",
};

bool IsControl(wchar_t c) { return c < 0x20 || c == 0x7F; }

// A name that becomes "<name>.lrtemplate" in the preset folder and a registry value name.
bool IsPlainFileName(const std::wstring& name) {
  if (name.empty() || name.find(L"..") != std::wstring::npos) return false;
  // The control check comes first for a reason: wcschr finds the terminator too, so a zero
  // character would count as a match there.
  for (wchar_t c : name)
    if (IsControl(c) || std::wcschr(L"\\/:*?\"<>|", c)) return false;
  // Windows drops blanks and dots at the end of a file name, so such a name would not match the
  // file created from it.
  if (name.front() == L' ' || name.back() == L' ' || name.back() == L'.') return false;
  // Device names stand for devices in every folder.
  static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"COM1", L"COM2", L"COM3", L"COM4",
                                            L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3",
                                            L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};
  // Only the part before the first dot counts: "nul.txt" is refused as "nul", in any letter case,
  // while "console" passes.
  const std::wstring stem = name.substr(0, name.find(L'.'));
  for (const wchar_t* d : kDevices)
    if (_wcsicmp(stem.c_str(), d) == 0) return false;
  return true;
}

// The full path of the program: X:\... or \\server\share\..., no "." or ".." folders.
bool IsFullProgramPath(const std::wstring& path) {
  // Index of the first character after the prefix. The checks below start there, so the colon of
  // the drive and the two leading backslashes are exempt from them.
  size_t rest;
  if (path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\') {
    rest = 3;
  } else if (path.size() >= 5 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\' && path[2] != L'?' &&
             path[2] != L'.') {
    rest = 2;
  } else {
    return false;
  }
  for (size_t i = rest; i < path.size(); ++i)
    if (IsControl(path[i]) || std::wcschr(L"/:*?\"<>|", path[i])) return false;
  // Checks each part between backslashes. The loop also runs with start equal to the size, which
  // makes a trailing backslash an empty last part: "C:\a\" is refused, and so is "C:\" alone.
  // After a normal last part start is size + 1 and the loop ends.
  for (size_t start = rest; start <= path.size();) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring part = path.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// Fills the whole state first and judges it afterwards, so a refusal can be worded in the language
// just read, and s is filled even when the result is Refused. `problem` must be empty on entry,
// because the result is read from it.
Parse ParseCommandLine(const std::wstring& args, State& s, std::wstring& problem) {
  if (args.empty()) return Parse::Empty;
  size_t pos = args.find(L' ');
  const std::wstring mode = args.substr(0, pos);
  // The comparison is exact, including case. Any other first word leaves both flags false and
  // means a normal run with messages.
  s.silent = mode == L"Silent";
  s.detectOnly = mode == L"Message";
  // Words 2 to 5 are taken only when a blank follows them; the rest is the program path.
  std::wstring fifth;
  if (pos != std::wstring::npos) {
    ++pos;
    for (std::wstring* word : {&s.language, &s.product, &s.version, &fifth}) {
      const size_t blank = args.find(L' ', pos);
      // Without a following blank, pos stays put and the word is left for the path. "Silent german
      // Prog uninstall" gives language german, product Prog, an empty version and the path
      // uninstall. Two blanks in a row give an empty word.
      if (blank == std::wstring::npos) continue;
      *word = args.substr(pos, blank - pos);
      pos = blank + 1;
    }
    s.path = args.substr(pos);
    // Setup programs often quote a path with blanks; a quote can never be part of the path itself.
    if (s.path.size() >= 2 && s.path.front() == L'"' && s.path.back() == L'"')
      s.path = s.path.substr(1, s.path.size() - 2);
  }
  s.german = s.language == L"german";
  s.title = s.version.empty() ? s.product : s.product + L" " + s.version;
  // The form with a leading blank arises when two blanks stand before the last word and words 2 to
  // 5 are all present. The flag is set before the checks because they exempt it from the full-path
  // test.
  s.uninstall = s.path == L"uninstall" || s.path == L" uninstall";

  const RefusalTexts& t = s.german ? kGerman : kEnglish;
  // The first matching test decides the message. An option such as "/?" is caught before the test
  // for a lone word, and a single "/" or "-" counts as a mode. The limits are cast to int because
  // %d reads an int.
  if (mode.size() > 1 && (mode[0] == L'/' || mode[0] == L'-')) problem = Format(t.option, mode.c_str());
  else if (pos == std::wstring::npos) problem = Format(t.onlyMode, mode.c_str());
  else if (s.language.size() > kLanguageMax)
    problem = Format(t.tooLong, s.german ? L"Das Sprachwort" : L"language word", int(kLanguageMax));
  else if (s.product.empty()) problem = t.missingProduct;
  else if (s.product.size() > kProductMax)
    problem = Format(t.tooLong, s.german ? L"Der Produktname" : L"product name", int(kProductMax));
  else if (s.title.size() > kTitleMax)
    problem = Format(t.tooLong, s.german ? L"Der Titel (Produktname und Version)" : L"title (product name and version)",
                     int(kTitleMax));
  else if (!IsPlainFileName(s.product)) problem = Format(t.badName, s.product.c_str());
  else if (s.path.empty()) problem = t.missingPath;
  else if (s.path.size() > kPathMax)
    problem = Format(t.tooLong, s.german ? L"Der Programmpfad" : L"program path", int(kPathMax));
  else if (!s.uninstall && !IsFullProgramPath(s.path)) problem = Format(t.badPath, s.path.c_str());
  return problem.empty() ? Parse::Ok : Parse::Refused;
}

// The kinds follow the order of the registrars in wWinMain. A number of 0 leaves the version out
// of the line, and an unknown kind adds nothing.
void AddFoundApplication(State& s, int kind, int number, bool registered) {
  std::wstring lines;
  const std::wstring n = number ? std::to_wstring(number) : std::wstring();
  switch (kind) {
  case 0:
    lines = s.german ? L"Adobe Lightroom (Version 2 und höher)\n" : L"Adobe Lightroom (Version 2 and higher)\n";
    break;
  case 1: lines = L"Alienskin Exposure X" + n + L"\n"; break;
  case 2: lines = L"Bibble Lite 5\nBibble Pro 5\n"; break;
  case 3: lines = L"Corel AfterShot Pro " + n + L"\n"; break;
  case 4: lines = L"ACDSee " + n + L"\n"; break;
  case 5: lines = L"ACDSee Pro " + n + L"\n"; break;
  case 6: lines = L"ACDSee Ultimate " + n + L"\n"; break;
  default: return;
  }
  std::wstring& list = registered ? s.found : s.missing;
  // Appends only what still fits in 2047 characters: at 2040 the next entry is cut to 7. std::min
  // keeps the unsigned subtraction from wrapping round if the list is ever longer.
  list.append(lines.substr(0, kFoundMax - std::min(kFoundMax, list.size())));
}

// A setup program may run the installer with nobody at the screen: a box closes
// by itself after two minutes rather than holding the setup forever.
void ShowInstallerMessage(const std::wstring& text) {
  constexpr DWORD kTimeoutMs = 120000;
  constexpr UINT kStyle = MB_OK | MB_ICONINFORMATION | MB_TASKMODAL;
  using TimedBox = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT, WORD, DWORD);
  // MessageBoxTimeoutW is looked up at run time, so the program still starts where user32 does not
  // export it. The plain box used instead has no time limit.
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto timed = user32 ? reinterpret_cast<TimedBox>(
                                  reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxTimeoutW")))
                            : nullptr;
  if (timed) timed(nullptr, text.c_str(), L"External Editor Installer", kStyle, 0, kTimeoutMs);
  else MessageBoxW(nullptr, text.c_str(), L"External Editor Installer", kStyle);
}

std::wstring NothingFoundText(const State& s) {
  // Tested before detectOnly, so the removal text wins when both flags are set.
  if (s.uninstall)
    return s.german ? L"Keine unterstützte Fotoverwaltung gefunden: nichts wurde entfernt."
                    : L"No supported photo manager was found: nothing was removed.";
  if (s.detectOnly)
    return s.german ? L"Keine unterstützte Fotoverwaltung gefunden." : L"No supported photo manager was found.";
  return Format(s.german ? L"Keine unterstützte Fotoverwaltung gefunden: %ls wurde nicht registriert."
                         : L"No supported photo manager was found: %ls was not registered.",
                s.product.c_str());
}

std::wstring UninstallSummaryText(const State& s) {
  std::wstring text = Format(s.german ? L"%ls wurde aus folgenden Anwendungen entfernt:\n\n%ls"
                                      : L"%ls was removed from the following applications:\n\n%ls",
                             s.product.c_str(), s.found.c_str());
  // The list alone may hold 2047 characters, so together with its heading the text can pass the
  // limit; the end is cut.
  if (text.size() > kMessageMax) text.resize(kMessageMax);
  return text;
}

namespace {

// Starts with a line break because it is appended straight after a list of applications.
std::wstring LightroomNotice(const State& s) {
  return Format(s.german ? L"\nLightroom Hinweis:\nSie können %ls vom 'Foto > Bearbeiten in' Menü starten.\n"
                               L"Falls es dort nicht auftaucht, deaktivieren Sie folgende Option:\n"
                               L"Bearbeiten > Voreinstellungen > Vorgaben > Vorgaben mit Katalog speichern.\n"
                               L"Falls Sie Lightroom 1.x verwenden, finden Sie Installationsanweisungen im Manual."
                             : L"\nLightroom Notice:\nYou can access %ls on the 'Photo > Edit In' menu.\n"
                               L"If it does not appear there, deactivate the following check box:\n"
                               L"Edit > Preferences > Presets > Store presets with catalog.\n"
                               L"If you are using Lightroom 1.x, please read the manual for installation instructions.",
                    s.product.c_str());
}

}  // namespace

// Detect-only writes nothing: it says where the program is registered and where not yet.
std::wstring DetectSummaryText(const State& s) {
  std::wstring text;
  if (!s.found.empty())
    text = Format(s.german ? L"%ls ist in folgenden Anwendungen registriert:\n\n%ls"
                           : L"%ls is registered in the following applications:\n\n%ls",
                  s.product.c_str(), s.found.c_str());
  // The first placeholder is only a separator: a line break if the registered section is already
  // there, otherwise nothing.
  if (!s.missing.empty())
    text += Format(s.german ? L"%ls%ls ist in folgenden Anwendungen noch nicht registriert:\n\n%ls"
                            : L"%ls%ls is not registered yet in the following applications:\n\n%ls",
                   text.empty() ? L"" : L"\n", s.product.c_str(), s.missing.c_str());
  // Asks for a registration, not merely for Lightroom being present. As the last part, the notice
  // is the first to be cut by the limit below.
  if (s.lightroomRegistered) text += LightroomNotice(s);
  if (text.size() > kMessageMax) text.resize(kMessageMax);
  return text;
}

void ShowInstallSummary(const State& s) {
  bool any = false;
  for (int r : s.results) any = any || r != 0;
  if (!any) return;
  // Index 0 is RegisterLightroomPreset in the table of wWinMain; moving that entry would attach
  // the notice to another application.
  const std::wstring notice = s.results[0] ? LightroomNotice(s) : std::wstring();
  std::wstring message =
      Format(s.german ? L"%ls wurde erfolgreich in folgenden Anwendungen installiert:\n\n%ls%ls"
                      : L"%ls was successfuly installed in the following applications:\n\n%ls%ls",
             s.product.c_str(), s.found.c_str(), notice.c_str());
  if (message.size() > kMessageMax) message.resize(kMessageMax);
  ShowInstallerMessage(message);
}

}  // namespace installer

using namespace installer;

namespace {

bool ProgramExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it is tested by
  // itself. A folder does not count as a program.
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Shown for an empty command line, when no language has been read yet, hence in English only.
const wchar_t kUsage[] =
    L"The External Editor Installer registers a program as an external editor in the photo managers of the "
    L"current user, or removes it again.\n\n"
    L"Command line: <mode> <language> <product> <version> <word> <program path | uninstall>\n"
    L"mode: Silent (no message), Message (write nothing, show what is registered) or any other word\n"
    L"language: german or any other word (English)";

}  // namespace

// Parses, checks that the program exists, reads the earlier record, runs the registrars, updates
// the record and reports. The exit code carries the outcome in silent mode too; refusals and a
// missing program also open a box there.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  State s;
  std::wstring problem;
  // GetCommandLineW includes the program name, which ArgumentsOf removes before parsing.
  switch (ParseCommandLine(ArgumentsOf(GetCommandLineW()), s, problem)) {
  case Parse::Empty: ShowInstallerMessage(kUsage); return kExitRefused;
  case Parse::Refused: ShowInstallerMessage(problem); return kExitRefused;
  case Parse::Ok: break;
  }
  const bool installing = !s.detectOnly && !s.uninstall;
  // A registration of a missing program would only show as a broken menu entry in every photo manager.
  if (installing && !ProgramExists(s.path)) {
    ShowInstallerMessage(Format(s.german ? L"Das Programm \"%ls\" existiert nicht: nichts wurde registriert."
                                         : L"The program \"%ls\" does not exist: nothing was registered.",
                                s.path.c_str()));
    return kExitNoProgram;
  }
  // The product name has passed IsPlainFileName and so holds no backslash: it names exactly one
  // subkey.
  const std::wstring record = std::wstring(kRecordKey) + L"\\" + s.product;
  {
    wchar_t buffer[kPathMax + 2] = {};
    // The size leaves out the last element of the zeroed buffer, so the text ends in a zero even
    // if the stored value has none. This must happen before the registrars run and before the new
    // path replaces the old one.
    if (RegKeyReadValue(HKEY_CURRENT_USER, record, L"Path", buffer, DWORD(sizeof buffer - sizeof buffer[0]), 1))
      s.recordedPath = buffer;
  }
  // The position here is the index into s.results. Another registrar means changing this size, the
  // loop bound and the array in State together.
  int (*const registrars[7])(State&, bool) = {RegisterLightroomPreset, RegisterExposureX, RegisterBibble5,
                                              RegisterAfterShotPro,    RegisterAcdsee,    RegisterAcdseePro,
                                              RegisterAcdseeUltimate};
  bool any = false;
  for (int i = 0; i < 7; ++i) {
    // Called in detect-only runs too; a registrar can tell from s.detectOnly. Non-zero means the
    // application was found.
    s.results[i] = registrars[i](s, s.uninstall);
    any = any || s.results[i] != 0;
  }
  // Recorded only after a real registration, so a detect-only run or one that found nothing keeps
  // the earlier path.
  if (installing && any) RegKeySetString(HKEY_CURRENT_USER, record, L"Path", s.path, 1);
  if (s.uninstall) {
    RegKeyDeleteValue(HKEY_CURRENT_USER, record, L"Path", 1);
    // The product's key goes before its parent, which can only be empty once the child is gone.
    // Records of other products keep the parent in place. This runs even if no application was
    // found.
    RegKeyDeleteIfEmpty(HKEY_CURRENT_USER, record, 1);
    RegKeyDeleteIfEmpty(HKEY_CURRENT_USER, kRecordKey, 1);
  }
  if (!any) {
    if (!s.silent) ShowInstallerMessage(NothingFoundText(s));
    return kExitNoPhotoManager;
  }
  if (s.silent) return kExitDone;
  if (s.uninstall) ShowInstallerMessage(UninstallSummaryText(s));
  else if (s.detectOnly) ShowInstallerMessage(DetectSummaryText(s));
  else ShowInstallSummary(s);
  return kExitDone;
}
