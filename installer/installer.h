// The external-editor installer: registers a standalone program as an external
// editor in the photo managers of the current user, or removes it again.
#pragma once

#include <windows.h>

#include <string>

namespace installer {

// Filled once from the command line.
struct State {
  bool silent = false;      // "Silent": register, show nothing
  bool detectOnly = false;  // "Message": write nothing, show what was found
  bool uninstall = false;
  bool german = false;
  std::wstring language, product, version, title, path;
  std::wstring found;    // one line per application found (detect-only: where the program is registered)
  std::wstring missing;  // detect-only: applications found where the program is not registered
  bool lightroomRegistered = false;
  // The path an earlier installation registered: the entries that carry only a path are found by it.
  std::wstring recordedPath;
  int results[7] = {};
};

// Capacities of the command-line words (characters).
constexpr size_t kLanguageMax = 31, kProductMax = 31, kTitleMax = 39, kPathMax = 267, kFoundMax = 2047,
                 kMessageMax = 2047;

enum class Parse { Empty, Ok, Refused };

// Exit codes: what the run did, for the setup program that started it.
enum Exit : int {
  kExitDone = 0,            // registered, removed, or the photo managers listed
  kExitRefused = 1,         // the command line was refused (or empty): nothing changed
  kExitNoPhotoManager = 2,  // no photo manager was found: nothing changed
  kExitNoProgram = 3,       // the program to register does not exist: nothing changed
};

// Where an installation records the program path it registered, one subkey per product.
constexpr const wchar_t* kRecordKey = L"Software\\Velmora\\External Editor Installer";

// Splits the command line (without the program name) into the state; on a
// refusal `problem` holds the text to show.
Parse ParseCommandLine(const std::wstring& args, State& s, std::wstring& problem);
// The arguments part of a full command line (program name and the blanks after it skipped).
std::wstring ArgumentsOf(const wchar_t* commandLine);

// ---- Registry helpers (view 1: the 64-bit view) ----
bool RegKeyExists(HKEY root, const std::wstring& sub, int view);
bool RegKeyReadValue(HKEY root, const std::wstring& sub, const wchar_t* name, void* buffer, DWORD size, int view);
bool RegKeySetString(HKEY root, const std::wstring& sub, const wchar_t* name, const std::wstring& text, int view);
bool RegKeySetDword(HKEY root, const std::wstring& sub, const wchar_t* name, DWORD value, int view);
bool RegKeySetMultiString(HKEY root, const std::wstring& sub, const wchar_t* name, const wchar_t* data, DWORD bytes,
                          int view);
bool RegKeyDelete(HKEY root, const std::wstring& sub, int view);
bool RegKeyDeleteValue(HKEY root, const std::wstring& sub, const wchar_t* name, int view);
// Deletes the key when it holds neither values nor subkeys.
void RegKeyDeleteIfEmpty(HKEY root, const std::wstring& sub, int view);

// ---- Summary ----
// `registered` false (detect-only) lists the application as found without the program's registration.
void AddFoundApplication(State& s, int kind, int number, bool registered = true);
void ShowInstallerMessage(const std::wstring& text);
void ShowInstallSummary(const State& s);
// The message of a run that found no photo manager, by mode.
std::wstring NothingFoundText(const State& s);
std::wstring UninstallSummaryText(const State& s);
std::wstring DetectSummaryText(const State& s);

// ---- Registrars, in run order; non-zero when the application was found ----
int RegisterLightroomPreset(State& s, bool uninstall);
int RegisterExposureX(State& s, bool uninstall);
int RegisterBibble5(State& s, bool uninstall);
int RegisterAfterShotPro(State& s, bool uninstall);
int RegisterAcdsee(State& s, bool uninstall);
int RegisterAcdseePro(State& s, bool uninstall);
int RegisterAcdseeUltimate(State& s, bool uninstall);

// ---- Lightroom preset text ----
// The preset id of a product: fixed per product, the fallback for any other name.
const char* LightroomPresetId(const std::wstring& product);
// `text` as a double-quoted Lua string literal (UTF-8).
std::string LuaStringLiteral(const std::wstring& text);
// The whole preset file, lines ended by CR LF.
std::string LightroomPresetText(const std::wstring& product, const std::wstring& title, const std::wstring& path);

std::wstring Format(const wchar_t* format, ...);

}  // namespace installer
