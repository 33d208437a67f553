// Settings files, the per-user folders and registry access.
#pragma once

#include <windows.h>
#include <cstdint>
#include <string>

#include "framework/parse/SettingsFiles.h"

// ---- registry, low level ---------------------------------------------------------
// Each function closes the key it is given unless it is a predefined root key,
// so calls chain: Query...(OpenRegistryKey(root, path), ...).

// Registry answers beyond the system's codes.
constexpr int32_t kRegistryKeyNotOpened = 12;
constexpr int32_t kRegistryBadName = 13;  // name not formatted, or value of the wrong type or size

HKEY OpenOrCreateRegistryKey(HKEY parent, const char* subKey);
HKEY OpenRegistryKey(HKEY parent, const char* subKey);
int32_t QueryRegistryDword(HKEY key, const char* name, uint32_t* out);
// A longer value is clipped to the buffer; the buffer is always terminated.
int32_t QueryRegistryString(HKEY key, const char* name, char* buffer, uint32_t size);
int32_t SetRegistryDword(HKEY key, const char* name, uint32_t value);
int32_t SetRegistryString(HKEY key, const char* name, const char* text);

// ---- registry, below the root and path of the parameter block ---------------------
// Value names are printf-formatted (1024 characters) and expanded; so is the path.

int32_t SetRegistryRoot(HKEY root);
// 13 when the path cannot be formatted or does not fit its 260 characters.
int32_t SetRegistryPath(const char* format, ...);
int32_t ReadRegistryDword(uint32_t* out, const char* nameFormat, ...);
int32_t ReadRegistryString(char* out, uint32_t size, const char* nameFormat, ...);
int32_t WriteRegistryDword(uint32_t value, const char* nameFormat, ...);
int32_t WriteRegistryString(const char* text, const char* nameFormat, ...);

// ---- folders and paths -------------------------------------------------------------
// Paths hold at most 511 characters: path outputs are 512 bytes unless said.

constexpr int kSettingsPathSize = 512;
constexpr int kFolderResultSize = 256;
extern const char kMakerFolder[];  // "Velmora"

// out holds MAX_PATH characters.
int32_t GetSpecialFolderPath(int32_t folder, char* out);
void CreateUserFolders(const char* productFolder);
int32_t GetUserFilePath(char* out, const char* productFolder, const char* fileName, int32_t forWriting,
                        const char* registryPath);
// out holds 256 characters; the folder ends with a backslash.
int32_t GetLogFolder(char* out, const char* productFolder, const char* registryPath);
int32_t GetPresetFolder(char* out, const char* productFolder, const char* registryPath);
const char* GetModuleFolder();
// The current image's path (standalone) or the host's document title (plug-in);
// 1 on success. out holds at least 261 characters.
int32_t GetCurrentImagePath(char* out);
int32_t GetLocaleString(LCID locale, LCTYPE item, char* buffer, int32_t size);
int32_t FileExists(const char* path);
int32_t FolderExists(const char* path);
// name holds MAX_PATH characters. A pattern ending in a backslash searches "*" in that folder.
HANDLE FindFirstFileEntry(const char* pattern, char* name, uint32_t* attributes);
int32_t FindNextFileEntry(HANDLE search, char* name, uint32_t* attributes);
void CloseFileSearch(HANDLE search);
int32_t ExtractFileName(const char* path, char* out);
int32_t ExtractFileTitle(const char* path, char* out);
int32_t ExtractFolderPath(const char* path, char* out);

// ---- settings files ----------------------------------------------------------------

constexpr int32_t kDefaultClientWidth = 529, kDefaultClientHeight = 332;

// The language of the user's locale: 1 when its English name is "German", else 0.
int32_t LocaleLanguage();
// Line 6 is the language (0 or 1) unless the product keeps its own integer
// there: a value from 0 to lineSixMax is then taken.
int32_t ReadDialogSettings(const char* path, int32_t fullForm, int32_t* language, char* presetName,
                           int32_t languageControl, int32_t skinControl, int32_t colourControl, int32_t* checkStates,
                           int32_t checkCount, int32_t* listTopIndex, int32_t lineSixMax = 1);
// 1 when the file at path holds every line of the full form, with a number
// on each line that must hold one (a product that wants all or nothing checks
// before it reads).
int32_t DialogSettingsFileComplete(const char* path);
int32_t WriteDialogSettings(const char* path, const char* header, int32_t fullForm, int32_t language,
                            const char* presetName, const int32_t* checkStates, int32_t checkCount,
                            int32_t listControl);
int32_t LoadSettingsStore(int32_t slot, const char* path, const char* header, const char* dialogTitle,
                          int32_t selectorControl, int32_t modeFlag);
int32_t SaveSettingsStore(int32_t slot, const char* path, const char* header, int32_t selectorControl);

// Writes bytes to a temporary file beside path and renames it over path, so a
// failed write leaves the old file as it was; 1 on success.
int32_t WriteFileReplacing(const char* path, const void* bytes, size_t size);
// The bytes of a small file (settings, presets: at most 4 MB are read); false when it cannot be opened.
bool ReadSmallFile(const char* path, std::string& out);
// Test seam: the write of the settings writers (null restores the system's).
typedef BOOL (*SettingsWriteFn)(HANDLE file, const void* bytes, DWORD size, DWORD* written);
void SetSettingsWriteHook(SettingsWriteFn fn);
