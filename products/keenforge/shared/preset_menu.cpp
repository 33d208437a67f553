// The preset-folder section of a popup menu: the user's presets, a separator,
// the installation's presets; paths in a text array by menu id.
#include "products/keenforge/shared/KeenforgeShared.h"
#include "framework/Arrays.h"
#include "framework/Dialog.h"
#include "framework/Settings.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kPlainDirectory = FILE_ATTRIBUTE_DIRECTORY;
constexpr size_t kWildcardLimit = 5;

struct MenuBuilder {
  int32_t array;
  HMENU menu;
  int32_t firstId;
  int32_t nextId;
  bool Full() const { return nextId - firstId >= kPresetMenuRows; }
};

// A name the search returns in the ANSI code page: characters it lacks come
// back as '?', and such a name opens no file.
bool NameCanBeOpened(const char* name) { return std::strchr(name, '?') == nullptr; }

// Adds the folder's presets; the number added.
int32_t AddFolder(MenuBuilder& b, const char* folder, const char* wildcard) {
  char pattern[kSettingsPathSize];
  const int n = std::snprintf(pattern, sizeof pattern, "%s%.*s", folder, int(kWildcardLimit), wildcard);
  if (n < 0 || size_t(n) >= sizeof pattern) return 0;
  char name[MAX_PATH] = {};
  uint32_t attributes = 0;
  HANDLE search = FindFirstFileEntry(pattern, name, &attributes);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int32_t added = 0;
  do {
    if (b.Full()) break;
    if (attributes == kPlainDirectory || !NameCanBeOpened(name)) continue;
    const size_t length = std::strlen(name);
    if (length <= 4) continue;  // nothing would be left of the name without its extension
    char path[kPresetMenuPathBytes];
    const int p = std::snprintf(path, sizeof path, "%s%s", folder, name);
    if (p < 0 || size_t(p) >= sizeof path) continue;  // a cut path would name another file
    char title[MAX_PATH];
    std::memcpy(title, name, length - 4);
    title[length - 4] = 0;
    if (!AppendMenuA(b.menu, MF_STRING, UINT_PTR(b.nextId), title)) continue;
    SetArrayString(b.array, b.nextId - b.firstId, path);
    ++b.nextId;
    ++added;
  } while (FindNextFileEntry(search, name, &attributes));
  CloseFileSearch(search);
  return added;
}

// The registry value InstallPath of the key under HKEY_LOCAL_MACHINE; "" when absent.
void InstallPath(const char* registryPath, char* out, uint32_t size) {
  out[0] = 0;
  if (!registryPath || !registryPath[0]) return;
  HKEY key = OpenRegistryKey(HKEY_LOCAL_MACHINE, registryPath);
  if (!key) return;
  // Closes the key; leaves "" when the value is missing or no string.
  if (QueryRegistryString(key, "InstallPath", out, size) != 0) out[0] = 0;
}

}  // namespace

int32_t KeenforgeBuildPresetMenu(int32_t array, HMENU menu, int32_t firstId, const char* wildcard,
                                 const char* productFolder, const char* registryPath) {
  if (AllocArray(array, kPresetMenuRows, kPresetMenuPathBytes, 1, 1) != 1) return 0;
  FillArray(array, 0);  // a reused block keeps old bytes; rows without a path must read empty
  if (!menu || !wildcard) return 1;
  MenuBuilder b{array, menu, firstId, firstId};

  char userFolder[kSettingsPathSize] = {};
  GetPresetFolder(userFolder, productFolder, registryPath);
  // Without an installation path the framework names a folder relative to the
  // current one, which is no preset folder of the product.
  const bool absolute = (userFolder[0] && userFolder[1] == ':') || (userFolder[0] == '\\' && userFolder[1] == '\\');
  const int32_t fromUser = absolute ? AddFolder(b, userFolder, wildcard) : 0;

  char install[kSettingsPathSize];
  InstallPath(registryPath, install, sizeof install);
  if (!install[0]) return 1;
  char installFolder[kSettingsPathSize];
  const int n = std::snprintf(installFolder, sizeof installFolder, "%sPresets\\", install);
  if (n < 0 || size_t(n) >= sizeof installFolder) return 1;
  // The user's folder may be the installation's one (when it has no presets of its own).
  if (_stricmp(installFolder, userFolder) == 0) return 1;
  if (fromUser > 0 && !b.Full()) {
    AppendMenuA(menu, MF_SEPARATOR, UINT_PTR(b.nextId), nullptr);
    ++b.nextId;
  }
  AddFolder(b, installFolder, wildcard);
  return 1;
}
