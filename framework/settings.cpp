// Settings files, the per-user folders and registry access. Everything read
// from the registry or a file is bounded: strings are clipped to their buffers
// and terminated, numbers are checked where they have a range, and a settings
// file is replaced only by a complete new one.
#include "framework/Framework.h"
#include "framework/Settings.h"
#include "framework/skins/Palette.h"
#include "framework/Dialog.h"
#include "framework/parse/SettingsFiles.h"

#include <shlobj.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

const char kMakerFolder[] = "Velmora";

namespace {

void Clip(char* out, size_t size, const char* text) {
  if (!out || size == 0) return;
  size_t n = 0;
  if (text)
    for (; n + 1 < size && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
}

// 1 when the text fitted.
bool FormatInto(char* out, size_t size, const char* format, va_list args) {
  if (!format) return false;
  const int n = std::vsnprintf(out, size, format, args);
  return n >= 0 && size_t(n) < size;
}

bool FormatPath(char* out, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool ok = FormatInto(out, size, format, args);
  va_end(args);
  if (!ok) out[0] = 0;
  return ok;
}

// ---- registry --------------------------------------------------------------------

bool IsRootKey(HKEY key) {
  return key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_USERS ||
         key == HKEY_PERFORMANCE_DATA || key == HKEY_CURRENT_CONFIG || key == HKEY_DYN_DATA;
}

LONG CloseKey(HKEY key) { return key && !IsRootKey(key) ? RegCloseKey(key) : ERROR_SUCCESS; }

int32_t CloseAfter(HKEY key, int32_t result) {
  const LONG closed = CloseKey(key);
  return result == 0 && closed != ERROR_SUCCESS ? int32_t(closed) : result;
}

// The expanded key path of the parameter block.
bool RegistryLocation(HKEY* root, char* path) {
  ParameterBlock* p = gParams;
  if (!p || !p->registryRoot) return false;
  *root = p->registryRoot;
  char field[sizeof p->registryPath];
  Clip(field, sizeof field, p->registryPath);
  Clip(path, 1024, ExpandText(field));
  return true;
}

bool ExpandedName(char* name, const char* format, va_list args) {
  char formatted[1024];
  if (!FormatInto(formatted, sizeof formatted, format, args)) return false;
  Clip(name, 1024, ExpandText(formatted));
  return true;
}

// Opens root\path without consuming root (the block keeps it).
HKEY OpenLocation(bool create) {
  HKEY root = nullptr, key = nullptr;
  char path[1024];
  if (!RegistryLocation(&root, path)) return nullptr;
  const LONG r = create ? RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                        : RegOpenKeyExA(root, path, 0, KEY_READ, &key);
  return r == ERROR_SUCCESS ? key : nullptr;
}

}  // namespace

HKEY OpenOrCreateRegistryKey(HKEY parent, const char* subKey) {
  if (!parent) return nullptr;
  HKEY key = nullptr;
  const LONG r = RegCreateKeyExA(parent, subKey ? subKey : "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  CloseKey(parent);
  return r == ERROR_SUCCESS ? key : nullptr;
}

HKEY OpenRegistryKey(HKEY parent, const char* subKey) {
  if (!parent) return nullptr;
  HKEY key = nullptr;
  const LONG r = RegOpenKeyExA(parent, subKey ? subKey : "", 0, KEY_READ, &key);
  CloseKey(parent);
  return r == ERROR_SUCCESS ? key : nullptr;
}

int32_t QueryRegistryDword(HKEY key, const char* name, uint32_t* out) {
  if (out) *out = 0;
  if (!key) return 1;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  if (r == ERROR_MORE_DATA || (r == ERROR_SUCCESS && (type != REG_DWORD || size != sizeof value)))
    r = kRegistryBadName;
  if (r == ERROR_SUCCESS && out) *out = value;
  return CloseAfter(key, int32_t(r));
}

int32_t QueryRegistryString(HKEY key, const char* name, char* buffer, uint32_t size) {
  if (buffer && size) std::memset(buffer, 0, size);
  if (!key) return 1;
  if (!buffer || size == 0) return CloseAfter(key, kRegistryBadName);
  DWORD type = 0, length = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &length);
  if (r == ERROR_SUCCESS && type != REG_SZ) r = kRegistryBadName;
  if (r == ERROR_SUCCESS) {
    // Read whole, then clip: a value longer than the buffer gives its start.
    std::vector<BYTE> data(size_t(length) + 1, 0);
    DWORD got = length;
    r = RegQueryValueExA(key, name, nullptr, &type, data.data(), &got);
    if (r == ERROR_SUCCESS && type != REG_SZ) r = kRegistryBadName;
    if (r == ERROR_SUCCESS) {
      const size_t n = std::min<size_t>(std::min<size_t>(got, length), size - 1);
      std::memcpy(buffer, data.data(), n);
      buffer[n] = 0;
    } else {
      buffer[0] = 0;
    }
  }
  buffer[size - 1] = 0;
  return CloseAfter(key, int32_t(r));
}

int32_t SetRegistryDword(HKEY key, const char* name, uint32_t value) {
  if (!key) return 1;
  const DWORD v = value;
  const LONG r = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  return CloseAfter(key, int32_t(r));
}

int32_t SetRegistryString(HKEY key, const char* name, const char* text) {
  if (!key) return 1;
  if (!text) text = "";
  const size_t length = std::strlen(text) + 1;
  if (length > 0x7FFFFFFF) return CloseAfter(key, kRegistryBadName);
  const LONG r = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(length));
  return CloseAfter(key, int32_t(r));
}

int32_t SetRegistryRoot(HKEY root) {
  if (ParameterBlock* p = gParams) p->registryRoot = root;
  return 0;
}

int32_t SetRegistryPath(const char* format, ...) {
  ParameterBlock* p = gParams;
  if (!p) return kRegistryBadName;
  // A path cut to the field would name another key: a path that does not fit is refused.
  char path[sizeof p->registryPath];
  va_list args;
  va_start(args, format);
  const bool ok = FormatInto(path, sizeof path, format, args);
  va_end(args);
  if (!ok) return kRegistryBadName;
  std::memcpy(p->registryPath, path, sizeof path);
  return 0;
}

int32_t ReadRegistryDword(uint32_t* out, const char* nameFormat, ...) {
  char name[1024];
  va_list args;
  va_start(args, nameFormat);
  const bool ok = ExpandedName(name, nameFormat, args);
  va_end(args);
  if (!ok) return kRegistryBadName;
  HKEY key = OpenLocation(false);
  if (!key) return kRegistryKeyNotOpened;
  return QueryRegistryDword(key, name, out);
}

int32_t ReadRegistryString(char* out, uint32_t size, const char* nameFormat, ...) {
  char name[1024];
  va_list args;
  va_start(args, nameFormat);
  const bool ok = ExpandedName(name, nameFormat, args);
  va_end(args);
  if (!ok) return kRegistryBadName;
  HKEY key = OpenLocation(false);
  if (!key) return kRegistryKeyNotOpened;
  return QueryRegistryString(key, name, out, size);
}

int32_t WriteRegistryDword(uint32_t value, const char* nameFormat, ...) {
  char name[1024];
  va_list args;
  va_start(args, nameFormat);
  const bool ok = ExpandedName(name, nameFormat, args);
  va_end(args);
  if (!ok) return kRegistryBadName;
  return SetRegistryDword(OpenLocation(true), name, value);
}

int32_t WriteRegistryString(const char* text, const char* nameFormat, ...) {
  char name[1024];
  va_list args;
  va_start(args, nameFormat);
  const bool ok = ExpandedName(name, nameFormat, args);
  va_end(args);
  if (!ok) return kRegistryBadName;
  return SetRegistryString(OpenLocation(true), name, text);
}

// ---- folders and paths -------------------------------------------------------------

int32_t GetSpecialFolderPath(int32_t folder, char* out) {
  if (!out) return 0;
  out[0] = 0;
  char path[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathA(gDialogWindow, path, folder, FALSE)) return 0;
  path[MAX_PATH - 1] = 0;
  std::memcpy(out, path, MAX_PATH);
  return out[0] ? 1 : 0;
}

namespace {

bool AppDataFolder(char* out) { return GetSpecialFolderPath(CSIDL_APPDATA, out) == 1; }

void MakeFolder(const char* path) {
  if (path[0] && !FolderExists(path)) CreateDirectoryA(path, nullptr);
}

void CreateTree(const char* appData, const char* productFolder) {
  char path[kSettingsPathSize];
  if (FormatPath(path, sizeof path, "%s\\%s\\", appData, kMakerFolder)) MakeFolder(path);
  if (FormatPath(path, sizeof path, "%s\\%s\\%s\\", appData, kMakerFolder, productFolder)) MakeFolder(path);
  if (FormatPath(path, sizeof path, "%s\\%s\\%s\\Presets", appData, kMakerFolder, productFolder)) MakeFolder(path);
  if (FormatPath(path, sizeof path, "%s\\%s\\%s\\logfiles", appData, kMakerFolder, productFolder)) MakeFolder(path);
}

// Whether a file can be written there. Unlike opening it for writing, the test
// leaves an existing file's content alone, and a file it had to create goes again.
bool CanWrite(const char* path) {
  if (!path[0]) return false;
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  CloseHandle(file);
  if (!existed) DeleteFileA(path);
  return true;
}

bool CanRead(const char* path) {
  if (!path[0]) return false;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// The installation folder from InstallPath under HKEY_LOCAL_MACHINE; leaves the
// registry functions set to that key.
bool InstallFolder(const char* registryPath, char* out) {
  out[0] = 0;
  if (!registryPath) return false;
  SetRegistryRoot(HKEY_LOCAL_MACHINE);
  if (SetRegistryPath("%s", registryPath) != 0) return false;
  return ReadRegistryString(out, kSettingsPathSize, "InstallPath") == 0 && out[0];
}

int32_t UserSubfolder(char* out, const char* productFolder, const char* registryPath, const char* sub) {
  char appData[MAX_PATH];
  char folder[kSettingsPathSize];
  if (out && AppDataFolder(appData) &&
      FormatPath(folder, kFolderResultSize, "%s\\%s\\%s\\%s\\", appData, kMakerFolder, productFolder, sub)) {
    char pattern[kSettingsPathSize + 2];
    WIN32_FIND_DATAA found;
    FormatPath(pattern, sizeof pattern, "%s*", folder);
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      Clip(out, kFolderResultSize, folder);
      return 1;
    }
  }
  char install[kSettingsPathSize];
  InstallFolder(registryPath, install);
  if (out && !FormatPath(out, kFolderResultSize, "%s%s\\", install, sub)) Clip(out, kFolderResultSize, "");
  return 1;
}

}  // namespace

void CreateUserFolders(const char* productFolder) {
  char appData[MAX_PATH];
  if (productFolder && AppDataFolder(appData)) CreateTree(appData, productFolder);
}

int32_t GetUserFilePath(char* out, const char* productFolder, const char* fileName, int32_t forWriting,
                        const char* registryPath) {
  if (!out) return 0;
  out[0] = 0;
  if (!productFolder || !fileName) return 0;
  char path[kSettingsPathSize];
  char appData[MAX_PATH];
  auto usable = [&](const char* p) { return forWriting ? CanWrite(p) : CanRead(p); };
  if (AppDataFolder(appData) &&
      FormatPath(path, sizeof path, "%s\\%s\\%s\\%s", appData, kMakerFolder, productFolder, fileName)) {
    if (usable(path)) return Clip(out, kSettingsPathSize, path), 1;
    if (forWriting) {
      CreateTree(appData, productFolder);
      // Where the tree cannot be made, the next places are tried.
      if (CanWrite(path)) return Clip(out, kSettingsPathSize, path), 1;
    }
  }
  char install[kSettingsPathSize];
  if (InstallFolder(registryPath, install) && FormatPath(path, sizeof path, "%s%s", install, fileName) &&
      usable(path))
    return Clip(out, kSettingsPathSize, path), 1;
  if (FormatPath(path, sizeof path, "%s%s", GetModuleFolder(), fileName) && usable(path))
    return Clip(out, kSettingsPathSize, path), 1;
  return 0;
}

int32_t GetLogFolder(char* out, const char* productFolder, const char* registryPath) {
  return UserSubfolder(out, productFolder, registryPath, "logfiles");
}

int32_t GetPresetFolder(char* out, const char* productFolder, const char* registryPath) {
  return UserSubfolder(out, productFolder, registryPath, "Presets");
}

const char* GetModuleFolder() {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&GetModuleFolder), &module);
  char path[MAX_PATH];
  const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
  char* folder = gContext.moduleFolder;
  folder[0] = 0;
  if (n == 0 || n >= MAX_PATH) return folder;
  path[n] = 0;
  char* slash = std::strrchr(path, '\\');
  if (!slash || size_t(slash - path) + 2 > sizeof gContext.moduleFolder) return folder;
  slash[1] = 0;
  std::strcpy(folder, path);
  return folder;
}

int32_t GetLocaleString(LCID locale, LCTYPE item, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const int n = GetLocaleInfoA(locale, item, buffer, size);
  buffer[size - 1] = 0;
  return n;
}

int32_t FileExists(const char* path) {
  return path && path[0] && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

int32_t FolderExists(const char* path) {
  if (!path || !path[0]) return 0;
  const DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

namespace {
void TakeEntry(const WIN32_FIND_DATAA& found, char* name, uint32_t* attributes) {
  if (name) Clip(name, MAX_PATH, found.cFileName);
  if (attributes) *attributes = found.dwFileAttributes;
}
}  // namespace

HANDLE FindFirstFileEntry(const char* pattern, char* name, uint32_t* attributes) {
  if (name) name[0] = 0;
  if (!pattern) return INVALID_HANDLE_VALUE;
  // The "*" goes into a copy: the caller's buffer may have no room for it.
  char full[kSettingsPathSize + 2];
  const size_t length = std::strlen(pattern);
  if (length >= kSettingsPathSize) return INVALID_HANDLE_VALUE;
  std::memcpy(full, pattern, length + 1);
  if (length && pattern[length - 1] == '\\') full[length] = '*', full[length + 1] = 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(full, &found);
  if (search != INVALID_HANDLE_VALUE) TakeEntry(found, name, attributes);
  return search;
}

int32_t FindNextFileEntry(HANDLE search, char* name, uint32_t* attributes) {
  if (search == INVALID_HANDLE_VALUE || !search) return 0;
  WIN32_FIND_DATAA found;
  if (!FindNextFileA(search, &found)) return 0;
  TakeEntry(found, name, attributes);
  return 1;
}

void CloseFileSearch(HANDLE search) {
  if (search != INVALID_HANDLE_VALUE && search) FindClose(search);
}

int32_t ExtractFileName(const char* path, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!path || !path[0]) return 0;
  const char* slash = std::strrchr(path, '\\');
  Clip(out, kSettingsPathSize, slash ? slash + 1 : path);
  return 1;
}

int32_t ExtractFileTitle(const char* path, char* out) {
  if (!ExtractFileName(path, out)) return 0;
  char* dot = std::strrchr(out, '.');
  if (!dot) return 0;
  *dot = 0;
  return 1;
}

int32_t ExtractFolderPath(const char* path, char* out) {
  if (!out) return 0;
  out[0] = 0;
  if (!path || !path[0]) return 0;
  const char* slash = std::strrchr(path, '\\');
  if (!slash) return 0;
  const size_t length = size_t(slash - path) + 1;
  if (length >= kSettingsPathSize) return 0;
  std::memcpy(out, path, length);
  out[length] = 0;
  return 1;
}

// ---- settings files ----------------------------------------------------------------

namespace {

SettingsWriteFn gWriteHook = nullptr;

BOOL WriteChunk(HANDLE file, const void* bytes, DWORD size, DWORD* written) {
  if (gWriteHook) return gWriteHook(file, bytes, size, written);
  return WriteFile(file, bytes, size, written, nullptr);
}

// Settings files are small: anything beyond this is not read.
constexpr int64_t kMaxSettingsFileBytes = 4 << 20;

bool ReadWholeFile(const char* path, std::string& out) {
  out.clear();
  if (!path || !path[0]) return false;
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length{};
  if (GetFileSizeEx(file, &length) && length.QuadPart > 0) {
    out.resize(size_t(std::min<int64_t>(length.QuadPart, kMaxSettingsFileBytes)));
    size_t done = 0;
    while (done < out.size()) {
      DWORD got = 0;
      if (!ReadFile(file, &out[done], DWORD(out.size() - done), &got, nullptr) || got == 0) break;
      done += got;
    }
    out.resize(done);
  }
  CloseHandle(file);
  return true;
}

void PutLine(std::string& out, const char* text) {
  out += text;
  out += "\r\n";
}

void PutNumber(std::string& out, int32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(v));
  PutLine(out, text);
}

// A header or name as one line: a line break in it would shift every line after.
std::string OneLine(const char* text) {
  std::string s = text ? text : "";
  const size_t cut = s.find_first_of("\r\n");
  if (cut != std::string::npos) s.resize(cut);
  return s;
}

int32_t LimitSize(int32_t v, int32_t minimum, int32_t fallback, int32_t maximum) {
  if (v < minimum) v = fallback;
  if (maximum > 0 && v > maximum) v = maximum;
  return v;
}

bool EndsWithIni(const char* path) {
  const size_t n = std::strlen(path);
  return n >= 4 && std::strcmp(path + n - 4, ".ini") == 0;
}

bool StoreShapeOk(int32_t slot) {
  return GetArrayPointer(slot) && GetArrayDim(slot, 0) >= kStoreColumns && GetArrayDim(slot, 1) >= kStoreSets &&
         GetArrayDim(slot, 3) == 4;
}

int32_t CurrentSet(int32_t selectorControl) {
  const int32_t set = selectorControl >= 0 ? GetControlValue(selectorControl) : 0;
  return set >= 0 && set < kStoreSets ? set : 0;
}

constexpr int32_t kCurveColumns = 311;
constexpr int32_t kCurveStride = 33;
constexpr int32_t kTable1Columns = 542, kTable1Count = 45;
constexpr int32_t kTable2Columns = 587, kTable2Count = 63;
constexpr int32_t kPointColumns = 650, kPointCount = 12;

void PutRecord(std::string& out, const int32_t* row) {
  for (int32_t c = 0; c < 310; ++c) PutNumber(out, row[c]);
  for (int32_t k = 0; k < kStoreCurveCount; ++k) {
    const int32_t* curve = row + kCurveColumns + kCurveStride * k;
    const int32_t count = std::max(0, std::min(curve[0], kStoreCurvePoints));
    PutNumber(out, count);
    for (int32_t i = 0; i < 2 * count; ++i) PutNumber(out, curve[1 + i]);
  }
  for (int32_t i = 0; i < kTable1Count; ++i) PutNumber(out, row[kTable1Columns + i]);
  for (int32_t i = 0; i < kTable2Count; ++i) PutNumber(out, row[kTable2Columns + i]);
  for (int32_t i = 0; i < kPointCount; ++i) PutNumber(out, row[kPointColumns + i]);
}

}  // namespace

void SetSettingsWriteHook(SettingsWriteFn fn) { gWriteHook = fn; }

bool ReadSmallFile(const char* path, std::string& out) { return ReadWholeFile(path, out); }

int32_t WriteFileReplacing(const char* path, const void* bytes, size_t size) {
  if (!path || !path[0] || (!bytes && size)) return 0;
  char folder[kSettingsPathSize];
  if (!ExtractFolderPath(path, folder)) Clip(folder, sizeof folder, ".");
  char temporary[MAX_PATH + 16];
  if (std::strlen(folder) > MAX_PATH - 14 || !GetTempFileNameA(folder, "vms", 0, temporary)) return 0;
  HANDLE file =
      CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(temporary);
    return 0;
  }
  bool ok = true;
  const auto* at = static_cast<const uint8_t*>(bytes);
  for (size_t done = 0; ok && done < size;) {
    const DWORD chunk = DWORD(std::min<size_t>(size - done, 1 << 16));
    DWORD written = 0;
    ok = WriteChunk(file, at + done, chunk, &written) && written == chunk;
    done += chunk;
  }
  ok = FlushFileBuffers(file) && ok;
  ok = CloseHandle(file) && ok;
  if (ok) ok = MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileA(temporary);
  return ok ? 1 : 0;
}

int32_t LocaleLanguage() {
  char name[128];
  GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, sizeof name);
  return std::strcmp(name, "German") == 0 ? 1 : 0;
}

int32_t ReadDialogSettings(const char* path, int32_t fullForm, int32_t* language, char* presetName,
                           int32_t languageControl, int32_t skinControl, int32_t colourControl, int32_t* checkStates,
                           int32_t checkCount, int32_t* listTopIndex, int32_t lineSixMax) {
  int32_t width = kDefaultClientWidth, height = kDefaultClientHeight;
  const int32_t largeW = PixelsToDluX(1008), largeH = PixelsToDluY(700);
  if (!(largeW < 530 && largeH < 333)) width = largeW, height = largeH;
  int32_t restoredW = 0, restoredH = 0;

  std::string text;
  if (ReadWholeFile(path, text)) {
    parse::DialogSettingsValues read;
    read.width = width, read.height = height, read.restoredWidth = restoredW, read.restoredHeight = restoredH;
    parse::ParseDialogSettings(text, fullForm != 0, lineSixMax, checkStates ? checkCount : 0, &read);
    width = read.width, height = read.height, restoredW = read.restoredWidth, restoredH = read.restoredHeight;
    if (fullForm) {
      if (read.hasLineSix && language) *language = read.lineSix;
      if (read.hasPreset && presetName) Clip(presetName, kSettingsPathSize, read.preset.c_str());
      if (read.hasListTop && listTopIndex) *listTopIndex = read.listTop;
      for (int32_t i = 0; i < kDialogSettingControls; ++i)
        if (read.hasControl[i]) SetControlValue(kControlCount - kDialogSettingControls + i, read.control[i]);
      for (size_t i = 0; i < read.check.size(); ++i)
        if (read.hasCheck[i]) checkStates[i] = read.check[i];
    }
  } else if (languageControl >= 0) {
    SetControlValue(languageControl, LocaleLanguage());
  }

  const int32_t maxW = PixelsToDluX(GetMaxClientSize(0, 0)), maxH = PixelsToDluY(GetMaxClientSize(1, 0));
  const int32_t minW = PixelsToDluX(640), minH = PixelsToDluY(455);
  width = LimitSize(width, minW, kDefaultClientWidth, maxW);
  height = LimitSize(height, minH, kDefaultClientHeight, maxH);
  const bool maximised = restoredW != 0 && restoredH != 0;
  if (maximised) {
    restoredW = LimitSize(restoredW, minW, kDefaultClientWidth, maxW);
    restoredH = LimitSize(restoredH, minH, kDefaultClientHeight, maxH);
  }
  SetDialogSizeLimits(kDefaultClientWidth, kDefaultClientHeight, 0, 0);

  // The skin file: a skin is applied; without one the colour control gives the
  // background of itself and of the preview.
  ApplyStoredSkin(skinControl, colourControl);

  const int32_t w = maximised ? restoredW : width, h = maximised ? restoredH : height;
  SetDialogPosition(0, -1, -1, w, h);
  ApplyControlAnchors(w, h);
  return maximised ? -2 : 1;
}

int32_t DialogSettingsFileComplete(const char* path) {
  std::string text;
  if (!path || !ReadWholeFile(path, text)) return 0;
  return parse::DialogSettingsComplete(text) ? 1 : 0;
}

int32_t WriteDialogSettings(const char* path, const char* header, int32_t fullForm, int32_t language,
                            const char* presetName, const int32_t* checkStates, int32_t checkCount,
                            int32_t listControl) {
  std::string out;
  PutLine(out, OneLine(header).c_str());
  PutNumber(out, GetDialogClientWidth());
  PutNumber(out, GetDialogClientHeight());
  const bool maximised = GetDialogShowState() == SW_SHOWMAXIMIZED;
  PutNumber(out, maximised ? GetRestoredDialogWidth() : 0);
  PutNumber(out, maximised ? GetRestoredDialogHeight() : 0);
  if (fullForm) {
    PutNumber(out, language);
    const std::string preset = OneLine(presetName);
    PutLine(out, preset.empty() ? "None" : preset.c_str());
    PutNumber(out, listControl >= 0 ? GetTopIndex(listControl) : 0);
    for (int i = 0; i < 5; ++i) PutNumber(out, 0);
    for (int32_t i = 0; i < kDialogSettingControls; ++i)
      PutNumber(out, gContext.valueCache[kControlCount - kDialogSettingControls + i]);
    const int32_t count = checkStates ? std::max(checkCount, 0) : 0;
    PutNumber(out, count);
    for (int32_t i = 0; i < count; ++i) PutNumber(out, checkStates[i] >= 2 ? 1 : checkStates[i]);
  }
  return WriteFileReplacing(path, out.data(), out.size());
}

int32_t LoadSettingsStore(int32_t slot, const char* path, const char* header, const char* dialogTitle,
                          int32_t selectorControl, int32_t modeFlag) {
  (void)header;
  std::string text;
  if (!path || !ReadWholeFile(path, text)) return 0;
  const bool threeSets = EndsWithIni(path);
  if (GetArrayPointer(slot) && !StoreShapeOk(slot)) return 0;

  // The whole file is read before anything changes: a store cut short or damaged
  // leaves the array and the controls as they were.
  const int32_t firstRow = threeSets ? 0 : CurrentSet(selectorControl);
  const int32_t rowCount = threeSets ? kStoreSets : 1;
  const bool existed = GetArrayPointer(slot) != nullptr;
  std::vector<int32_t> rows(size_t(kStoreColumns) * size_t(rowCount), 0);
  if (existed)
    for (int32_t r = 0; r < rowCount; ++r)
      for (int32_t c = 0; c < kStoreColumns; ++c)
        rows[size_t(r) * kStoreColumns + size_t(c)] = GetArrayValue(slot, c, firstRow + r, 0);
  int32_t selector = 0;
  if (!parse::ParseSettingsStore(text, threeSets, rowCount, &selector, rows.data())) return 0;

  if (!existed) {
    if (!AllocArray(slot, kStoreColumns, kStoreSets, 1, 4)) return 0;
    FillArray(slot, 0);
  }
  for (int32_t r = 0; r < rowCount; ++r)
    for (int32_t c = 0; c < kStoreColumns; ++c)
      SetArrayValue(slot, c, firstRow + r, 0, rows[size_t(r) * kStoreColumns + size_t(c)]);
  if (threeSets && selectorControl >= 0) SetControlValue(selectorControl, selector);
  if (modeFlag == 0) SetControlValue(0, 1);
  if (!threeSets) {
    char name[kSettingsPathSize];
    ExtractFileName(path, name);
    SetDialogTitleF("%s - Last Preset: %s", dialogTitle ? dialogTitle : "", name);
  }
  return 1;
}

int32_t SaveSettingsStore(int32_t slot, const char* path, const char* header, int32_t selectorControl) {
  if (!path || !StoreShapeOk(slot)) return 0;
  const bool threeSets = EndsWithIni(path);
  std::string out;
  PutLine(out, OneLine(header).c_str());
  PutNumber(out, threeSets ? 3 : 1);
  PutNumber(out, selectorControl >= 0 ? GetControlValue(selectorControl) : 0);
  const int32_t firstRow = threeSets ? 0 : CurrentSet(selectorControl);
  const int32_t rowCount = threeSets ? kStoreSets : 1;
  std::vector<int32_t> row(kStoreColumns);
  for (int32_t r = firstRow; r < firstRow + rowCount; ++r) {
    for (int32_t c = 0; c < kStoreColumns; ++c) row[size_t(c)] = GetArrayValue(slot, c, r, 0);
    PutRecord(out, row.data());
  }
  return WriteFileReplacing(path, out.data(), out.size());
}

// ---- the current image ------------------------------------------------------------

#if VM_PLUGIN_BUILD

int32_t GetCurrentImagePath(char* out) {
  out[0] = 0;
  if (!gStuff || !gStuff->propertyProcs || !gStuff->propertyProcs->getPropertyProc) return 0;
  intptr_t simple = 0;
  Handle title = nullptr;
  if (gStuff->propertyProcs->getPropertyProc(MakeOSType('8', 'B', 'I', 'M'), MakeOSType('t', 'i', 't', 'l'), 0,
                                             &simple, &title) != 0 ||
      !title || !*title)
    return 0;
  int32_t size = 256;
  if (gStuff->handleProcs && gStuff->handleProcs->getSizeProc) size = gStuff->handleProcs->getSizeProc(title);
  if (size > 256) size = 256;
  if (size < 0) size = 0;
  std::memcpy(out, *title, size_t(size));
  out[size] = 0;
  if (gStuff->handleProcs && gStuff->handleProcs->disposeProc) gStuff->handleProcs->disposeProc(title);
  return out[0] ? 1 : 0;
}

#else

#include "framework/services/ShellHost.h"

int32_t GetCurrentImagePath(char* out) {
  out[0] = 0;
  if (gImagePaths && gCurrentImage >= 0 && gCurrentImage < gImageCount) {
    std::memcpy(out, gImagePaths[gCurrentImage], kImagePathLength);
    out[kImagePathLength - 1] = 0;
  }
  return 1;
}

#endif
