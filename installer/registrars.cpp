// The seven photo-manager registrars.
#include <shlobj.h>

#include <vector>

#include "installer.h"

namespace installer {

namespace {

// View 1 selects the 64-bit registry view in ViewFlag. ReadAppsList opens its key directly with
// KEY_WOW64_64KEY, so a change here has to be made there too, or lists would be read and written
// through different views.
constexpr int kView = 1;
const HKEY kRoot = HKEY_CURRENT_USER;

// A REG_SZ of at most `bytes` bytes, or false when absent or unreadable.
bool ReadString(const std::wstring& sub, const wchar_t* name, std::wstring& out, DWORD bytes) {
  // The one element beyond `bytes` is out of the read's reach and ends the string even when the
  // stored value has no terminator. With 256 bytes the buffer has 129 elements: the read can fill
  // 0 to 127, and 128 stays zero.
  std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, 0);
  if (!RegKeyReadValue(kRoot, sub, name, buffer.data(), bytes, kView)) return false;
  buffer.back() = 0;
  out = buffer.data();
  return true;
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  // The failure value has all bits set, the directory bit among them, so it must be ruled out
  // before the bit is tested.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes the file through a temporary file in the same folder, renamed over the old one.
bool WriteFileReplacing(const std::wstring& folder, const std::wstring& file, const std::string& bytes) {
  wchar_t temp[MAX_PATH + 16];
  // GetTempFileNameW takes a folder of at most MAX_PATH - 14 characters and, with 0 as its number,
  // creates the file itself. From here on a failure has to delete that file.
  if (folder.size() >= MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"lrt", 0, temp)) return false;
  HANDLE h = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = h != INVALID_HANDLE_VALUE;
  if (ok) {
    DWORD written = 0;
    ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    // The call stands before `&& ok` so that it runs after a failed write too; the same order in
    // the next line makes sure the handle is closed. The flush puts the data on disk before the
    // rename makes it visible under the final name.
    ok = FlushFileBuffers(h) && ok;
    ok = CloseHandle(h) && ok;
  }
  // The old file stays whole until this step, so a failed write leaves it as it was. The temporary
  // file shares its folder and therefore its volume, which keeps this a plain rename.
  if (ok) ok = MoveFileExW(temp, file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileW(temp);
  return ok;
}

// The six values of a Bibble 5 or AfterShot Pro 1 and 2 external editor.
void WriteSingleEditor(const std::wstring& appKey, const std::wstring& path) {
  // The subkey need not exist: the setters create it when it cannot be opened. `identifier` holds
  // the program path, and it is what SingleEditorIs later compares to tell whose editor this is.
  const std::wstring key = appKey + L"\\ExternalEditor";
  RegKeySetString(kRoot, key, L"appParams", L"", kView);
  RegKeySetDword(kRoot, key, L"colorSpace", 2, kView);
  RegKeySetDword(kRoot, key, L"dpi", 150, kView);
  RegKeySetDword(kRoot, key, L"fileFormat", 2, kView);
  RegKeySetString(kRoot, key, L"fileParams", L"", kView);
  RegKeySetString(kRoot, key, L"identifier", path, kView);
}

// Whether the editor of a Bibble 5 or AfterShot Pro 1 and 2 key is the program at `path`.
bool SingleEditorIs(const std::wstring& appKey, const std::wstring& path) {
  std::wstring identifier;
  // An empty path matches nothing, so an uninstall without a recorded path removes nothing. The
  // comparison is exact, including upper and lower case.
  return !path.empty() && ReadString(appKey + L"\\ExternalEditor", L"identifier", identifier, 2048) &&
         identifier == path;
}

// Removes the six values when they still name the program an installation wrote; an editor
// another program put there since is left alone.
void RemoveSingleEditor(const std::wstring& appKey, const std::wstring& path) {
  if (!SingleEditorIs(appKey, path)) return;
  const std::wstring key = appKey + L"\\ExternalEditor";
  for (const wchar_t* name : {L"appParams", L"colorSpace", L"dpi", L"fileFormat", L"fileParams", L"identifier"})
    RegKeyDeleteValue(kRoot, key, name, kView);
  // The key goes only if no other value or subkey is left in it.
  RegKeyDeleteIfEmpty(kRoot, key, kView);
}

// One photo manager's single external editor, by mode.
void HandleSingleEditor(State& s, bool uninstall, const std::wstring& appKey, int kind, int number) {
  // Detection comes first and returns before anything is written, whatever `uninstall` says. It
  // compares with the current path, while removal goes by the recorded path, which may differ when
  // the program was installed in another folder.
  if (s.detectOnly) {
    const bool registered = SingleEditorIs(appKey, s.path);
    AddFoundApplication(s, kind, number, registered);
    return;
  }
  AddFoundApplication(s, kind, number);
  if (uninstall) RemoveSingleEditor(appKey, s.recordedPath);
  else WriteSingleEditor(appKey, s.path);
}

}  // namespace

// Returns 1 when the photo manager was found and handled, else 0. Unlike the other registrars it
// works on a preset file in the user's roaming application data, not on registry values.
int RegisterLightroomPreset(State& s, bool uninstall) {
  wchar_t appData[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return 0;
  const std::wstring lightroom = std::wstring(appData) + L"\\Adobe\\Lightroom\\";
  const std::wstring folder = lightroom + L"External Editor Presets\\";
  // The product name is a plain file name (checked with the command line): the file stays in this folder.
  const std::wstring file = folder + s.product + L".lrtemplate";
  if (s.detectOnly || uninstall) {
    // The application's own folder is the sign that it is present; the presets folder below it may
    // not exist yet.
    if (!DirectoryExists(lightroom)) return 0;
    if (uninstall) {
      DeleteFileW(file.c_str());
      RemoveDirectoryW(folder.c_str());  // only when nothing else is left in it
    } else {
      s.lightroomRegistered = GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    // On uninstall the last argument is true whether or not a preset was there to delete; on
    // detection it tells whether the file exists.
    AddFoundApplication(s, 0, 0, uninstall || s.lightroomRegistered);
    return 1;
  }
  // CreateDirectoryW makes one level only. Without the application's folder it fails, the write
  // below then fails too, and the result is 0, so installing needs no separate test for the
  // application.
  if (!DirectoryExists(folder)) CreateDirectoryW(folder.c_str(), nullptr);
  if (!WriteFileReplacing(folder, file, LightroomPresetText(s.product, s.title, s.path))) return 0;
  AddFoundApplication(s, 0, 0);
  return 1;
}

namespace {

std::wstring ExposureDefinitionKey(int version, int index) {
  return Format(L"Software\\Alien Skin\\Exposure X%d\\external editors\\editor definition\\%d", version, index);
}

void WriteExposureEditorDefinition(const State& s, const std::wstring& key, int index) {
  RegKeySetString(kRoot, key, L"ArgumentsFormat", L"", kView);
  RegKeySetDword(kRoot, key, L"BitDepthID", 2, kView);
  RegKeySetDword(kRoot, key, L"ColorSpaceID", 1003, kView);
  RegKeySetDword(kRoot, key, L"FormatID", 4, kView);
  RegKeySetDword(kRoot, key, L"JpegQuality", 100, kView);
  RegKeySetString(kRoot, key, L"Name", s.product, kView);
  RegKeySetString(kRoot, key, L"Path", s.path, kView);
  RegKeySetString(kRoot, key, L"TiffCompressionType", L"NONE", kView);
  // Cutting the key at its last backslash gives the parent that all definitions share: for
  // "...\editor definition\3" that is "...\editor definition", where `size` becomes 3.
  RegKeySetDword(kRoot, key.substr(0, key.rfind(L'\\')), L"size", DWORD(index), kView);
}

}  // namespace

// Goes through versions 2 to 9 and handles each one whose key exists; the result is 1 if at least
// one was found, not a count. Definitions are numbered subkeys from 1 to 99, and the product's own
// is recognised by its `Name`, not by its path.
int RegisterExposureX(State& s, bool uninstall) {
  int result = 0;
  for (int n = 2; n <= 9; ++n) {
    const std::wstring app = Format(L"Software\\Alien Skin\\Exposure X%d", n);
    if (!RegKeyExists(kRoot, app, kView)) continue;
    result = 1;
    if (s.detectOnly) {
      bool registered = false;
      for (int j = 1; j <= 99 && !registered; ++j) {
        std::wstring name;
        registered = ReadString(ExposureDefinitionKey(n, j), L"Name", name, 256) && name == s.product;
      }
      AddFoundApplication(s, 1, n, registered);
      continue;
    }
    AddFoundApplication(s, 1, n);
    bool removed = false;
    // Installing stops at the first number that is free or already bears the product's name, so
    // repeating it rewrites that definition in place. If 1 belongs to another program and 2 is
    // free, 2 is written. Uninstalling passes over gaps and runs through all 99 numbers, so
    // several definitions with the name all go.
    for (int j = 1; j <= 99; ++j) {
      const std::wstring key = ExposureDefinitionKey(n, j);
      std::wstring name;
      if (RegKeyExists(kRoot, key, kView)) {
        // A definition with another name, or one whose name cannot be read, belongs to someone
        // else and is left alone in both modes.
        if (!ReadString(key, L"Name", name, 256) || name != s.product) continue;
        if (uninstall) {
          RegKeyDelete(kRoot, key, kView);
          removed = true;
          continue;
        }
        WriteExposureEditorDefinition(s, key, j);
        break;
      }
      if (!uninstall) {
        WriteExposureEditorDefinition(s, key, j);
        break;
      }
    }
    if (removed) {
      // `size` named a definition that is gone: it names the last one left, or goes with the last one.
      const std::wstring parent = app + L"\\external editors\\editor definition";
      int last = 0;
      // Searching downwards finds the highest number left: after 2 is removed from 1, 2 and 3,
      // `last` is 3; after 3 is removed, it is 2. Zero means that none remain.
      for (int j = 99; j >= 1 && !last; --j)
        if (RegKeyExists(kRoot, ExposureDefinitionKey(n, j), kView)) last = j;
      if (last) {
        RegKeySetDword(kRoot, parent, L"size", DWORD(last), kView);
      } else {
        // `size` has to go first, since a key with a value does not count as empty, and the inner
        // key before the outer one for the same reason.
        RegKeyDeleteValue(kRoot, parent, L"size", kView);
        RegKeyDeleteIfEmpty(kRoot, parent, kView);
        RegKeyDeleteIfEmpty(kRoot, app + L"\\external editors", kView);
      }
    }
  }
  return result;
}

int RegisterBibble5(State& s, bool uninstall) {
  const std::wstring app = L"Software\\bibblelabs.com\\BibblePro5";
  if (!RegKeyExists(kRoot, app, kView)) return 0;
  HandleSingleEditor(s, uninstall, app, 2, 0);
  return 1;
}

namespace {

// The entries of an `apps` list; false when the value exists but cannot be read (then it is never replaced).
bool ReadAppsList(const std::wstring& key, std::vector<std::wstring>& entries, bool& exists) {
  // A key that cannot be opened counts as an absent list: the result is true, with `exists` false
  // and no entries.
  entries.clear();
  exists = false;
  HKEY h = nullptr;
  if (RegOpenKeyExW(kRoot, key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &h) != ERROR_SUCCESS) return true;
  DWORD type = 0, bytes = 0;
  exists = RegQueryValueExW(h, L"apps", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
  std::vector<wchar_t> data;
  // A value of another type or above 16 MiB leaves `data` empty, which is reported as unreadable
  // below. A list of zero bytes still gets two elements here and so counts as readable and empty.
  if (exists && type == REG_MULTI_SZ && bytes <= (1u << 24)) {
    // The two extra zeros end the last entry and the list even if the stored data lacks its
    // terminators. For 10 bytes that makes 7 elements.
    data.assign(bytes / sizeof(wchar_t) + 2, 0);
    // The size is passed again as the limit. If the value has grown since the first query, the
    // read fails and the list is treated as unreadable.
    DWORD got = bytes;
    if (RegQueryValueExW(h, L"apps", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
      data.clear();
  }
  RegCloseKey(h);
  if (exists && data.empty()) return false;
  // Entries end with a zero, and an empty one ends the list. With "A", zero, "BC", zero, zero, the
  // positions are 0, 2 and 5, where the loop stops.
  for (size_t at = 0; at < data.size() && data[at];) {
    const std::wstring entry(data.data() + at);
    entries.push_back(entry);
    at += entry.size() + 1;
  }
  return true;
}

void WriteAppsList(const std::wstring& key, const std::vector<std::wstring>& entries) {
  // Builds the same layout ReadAppsList takes apart: each entry with its zero, then one more. "A"
  // and "BC" give 6 characters, or 12 bytes.
  std::wstring list;
  for (const std::wstring& e : entries) list.append(e).push_back(L'\0');
  list.push_back(L'\0');
  RegKeySetMultiString(kRoot, key, L"apps", list.data(), DWORD(list.size() * sizeof(wchar_t)), kView);
}

bool AppsListHolds(const std::wstring& key, const std::wstring& path) {
  std::vector<std::wstring> entries;
  bool exists = false;
  // An unreadable list counts as not holding the path.
  if (!ReadAppsList(key, entries, exists)) return false;
  for (const std::wstring& e : entries)
    if (e == path) return true;
  return false;
}

// Puts the path into an `apps` list (kept when already there) and selects it.
void RegisterInAppsList(const std::wstring& key, const std::wstring& path) {
  std::vector<std::wstring> entries;
  bool exists = false;
  // Stopping here keeps a list that could not be read from being overwritten with just the new
  // path.
  if (!ReadAppsList(key, entries, exists)) return;
  size_t index = 0;
  while (index < entries.size() && entries[index] != path) ++index;
  // When the path is missing, `index` equals the old length, which is the position push_back gives
  // it. With two other editors it becomes entry 2, and 2 is selected.
  if (index == entries.size()) {
    entries.push_back(path);
    WriteAppsList(key, entries);
  }
  RegKeySetDword(kRoot, key, L"selectedEditorIndex", DWORD(index), kView);
}

// Takes the path out of an `apps` list; the selection keeps naming the same editor, or the first one
// when the removed editor was selected. A list left empty goes with its selection.
void RemoveFromAppsList(const std::wstring& key, const std::wstring& path) {
  std::vector<std::wstring> entries;
  bool exists = false;
  if (path.empty() || !ReadAppsList(key, entries, exists) || !exists) return;
  size_t index = 0;
  while (index < entries.size() && entries[index] != path) ++index;
  if (index == entries.size()) return;
  entries.erase(entries.begin() + ptrdiff_t(index));
  if (entries.empty()) {
    // Both values must be gone before the key can count as empty.
    RegKeyDeleteValue(kRoot, key, L"apps", kView);
    RegKeyDeleteValue(kRoot, key, L"selectedEditorIndex", kView);
    RegKeyDeleteIfEmpty(kRoot, key, kView);
    return;
  }
  WriteAppsList(key, entries);
  DWORD selected = 0;
  // Positions after the removed entry move down by one. If entry 1 of three goes, a selection of 2
  // becomes 1, 1 becomes 0, and 0 stays. Without a stored selection none is written.
  if (RegKeyReadValue(kRoot, key, L"selectedEditorIndex", &selected, sizeof selected, kView)) {
    if (selected == index) selected = 0;
    else if (selected > index) --selected;
    RegKeySetDword(kRoot, key, L"selectedEditorIndex", selected, kView);
  }
}

}  // namespace

int RegisterAfterShotPro(State& s, bool uninstall) {
  int result = 0;
  // The first version's key has no version suffix, so these two are listed rather than formatted.
  // They hold a single editor; versions 3 to 10 below keep a list.
  const wchar_t* const early[] = {L"Software\\Corel\\AfterShot Pro", L"Software\\Corel\\AfterShot Pro v2"};
  for (int v = 1; v <= 2; ++v) {
    if (!RegKeyExists(kRoot, early[v - 1], kView)) continue;
    result = 1;
    HandleSingleEditor(s, uninstall, early[v - 1], 3, v);
  }
  for (int n = 3; n <= 10; ++n) {
    const std::wstring app = Format(L"Software\\Corel\\AfterShot Pro v%d", n);
    if (!RegKeyExists(kRoot, app, kView)) continue;
    result = 1;
    const std::wstring key = app + L"\\ExternalEditor";
    if (s.detectOnly) {
      AddFoundApplication(s, 3, n, AppsListHolds(key, s.path));
      continue;
    }
    AddFoundApplication(s, 3, n);
    if (uninstall) {
      RemoveFromAppsList(key, s.recordedPath);
    } else {
      // A new installation in another folder replaces the old path rather than adding a second entry.
      if (!s.recordedPath.empty() && s.recordedPath != s.path) RemoveFromAppsList(key, s.recordedPath);
      RegisterInAppsList(key, s.path);
    }
  }
  return result;
}

namespace {

// Shared by the three product lines, which differ in key name, kind and version range. The
// registration is a value named after the product with the program path as its data, written to
// both `Editors` and its subkey.
int RegisterAcdseeLine(State& s, bool uninstall, const wchar_t* line, int kind, int first, int last) {
  int result = 0;
  for (int n = first; n <= last; ++n) {
    // The key carries the version times ten: version 12 is looked up under 120.
    const std::wstring app = Format(L"Software\\ACD Systems\\%ls\\%d", line, n * 10);
    if (!RegKeyExists(kRoot, app, kView)) continue;
    result = 1;
    const std::wstring editors = app + L"\\Editors", multiple = editors + L"\\MultipleSupport";
    if (s.detectOnly) {
      // With no buffer and size 0 the read succeeds if the value exists, so this tests the name
      // only and does not compare the path.
      AddFoundApplication(s, kind, n, RegKeyReadValue(kRoot, editors, s.product.c_str(), nullptr, 0, kView));
      continue;
    }
    AddFoundApplication(s, kind, n);
    for (const std::wstring& key : {editors, multiple}) {
      if (uninstall) RegKeyDeleteValue(kRoot, key, s.product.c_str(), kView);
      else RegKeySetString(kRoot, key, s.product.c_str(), s.path, kView);
    }
    if (uninstall) {
      // The subkey goes first, since `Editors` is not empty while it holds one.
      RegKeyDeleteIfEmpty(kRoot, multiple, kView);
      RegKeyDeleteIfEmpty(kRoot, editors, kView);
    }
  }
  return result;
}

}  // namespace

int RegisterAcdsee(State& s, bool uninstall) { return RegisterAcdseeLine(s, uninstall, L"ACDSee", 4, 12, 29); }
int RegisterAcdseePro(State& s, bool uninstall) { return RegisterAcdseeLine(s, uninstall, L"ACDSee Pro", 5, 3, 19); }
int RegisterAcdseeUltimate(State& s, bool uninstall) {
  return RegisterAcdseeLine(s, uninstall, L"ACDSee Ultimate", 6, 8, 19);
}

}  // namespace installer
