// Registry helpers of the registrars.
#include "installer.h"

namespace installer {

namespace {

// Any view other than 1 or 2 adds no flag, which leaves the choice to the system's default for the
// process.
REGSAM ViewFlag(int view) {
  if (view == 1) return KEY_WOW64_64KEY;
  if (view == 2) return KEY_WOW64_32KEY;
  return 0;
}

// Opens for setting values; creates the key with all access rights when that fails.
HKEY OpenForSetting(HKEY root, const std::wstring& sub, int view) {
  // The caller closes the returned key. Creating also makes missing parent keys, so setters work
  // on a path of which only the upper part exists.
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_SET_VALUE | ViewFlag(view), &key) == ERROR_SUCCESS) return key;
  if (RegCreateKeyExW(root, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | ViewFlag(view), nullptr, &key, nullptr) ==
      ERROR_SUCCESS)
    return key;
  return nullptr;
}

bool SetValue(HKEY root, const std::wstring& sub, const wchar_t* name, DWORD type, const void* data, DWORD bytes,
              int view) {
  // Each value is set through its own open and close, so no handle outlives the call and a
  // sequence of setters is not atomic.
  HKEY key = OpenForSetting(root, sub, view);
  if (!key) return false;
  const bool ok = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

}  // namespace

// False covers a key that may not be queried as well as one that is absent.
bool RegKeyExists(HKEY root, const std::wstring& sub, int view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_QUERY_VALUE | ViewFlag(view), &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// `size` is in bytes. A value larger than the buffer gives false. The stored type is not reported
// and text may come without a terminator, which ReadString allows for.
bool RegKeyReadValue(HKEY root, const std::wstring& sub, const wchar_t* name, void* buffer, DWORD size, int view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_QUERY_VALUE | ViewFlag(view), &key) != ERROR_SUCCESS) return false;
  DWORD bytes = size;
  const bool ok = RegQueryValueExW(key, name, nullptr, nullptr, static_cast<BYTE*>(buffer), &bytes) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool RegKeySetString(HKEY root, const std::wstring& sub, const wchar_t* name, const std::wstring& text, int view) {
  // The terminator is part of the stored size: "AB" takes 3 characters, or 6 bytes.
  return SetValue(root, sub, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)), view);
}

bool RegKeySetDword(HKEY root, const std::wstring& sub, const wchar_t* name, DWORD value, int view) {
  return SetValue(root, sub, name, REG_DWORD, &value, sizeof value, view);
}

bool RegKeySetMultiString(HKEY root, const std::wstring& sub, const wchar_t* name, const wchar_t* data, DWORD bytes,
                          int view) {
  // The data must already carry the zero after each string and the final one; nothing is added
  // here.
  return SetValue(root, sub, name, REG_MULTI_SZ, data, bytes, view);
}

bool RegKeyDelete(HKEY root, const std::wstring& sub, int view) {
  HKEY top = nullptr;
  if (RegOpenKeyExW(root, nullptr, 0, KEY_ALL_ACCESS | ViewFlag(view), &top) != ERROR_SUCCESS) return false;
  // This call does not delete a key that still has subkeys, so callers empty a tree from the
  // inside out.
  RegDeleteKeyExW(top, sub.c_str(), ViewFlag(view), 0);
  RegCloseKey(top);
  return true;
}

bool RegKeyDeleteValue(HKEY root, const std::wstring& sub, const wchar_t* name, int view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_SET_VALUE | ViewFlag(view), &key) != ERROR_SUCCESS) return false;
  RegDeleteValueW(key, name);
  RegCloseKey(key);
  return true;
}

void RegKeyDeleteIfEmpty(HKEY root, const std::wstring& sub, int view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, sub.c_str(), 0, KEY_QUERY_VALUE | ViewFlag(view), &key) != ERROR_SUCCESS) return;
  // Starting at 1 makes counts that were not filled in read as not empty.
  DWORD subkeys = 1, values = 1;
  const bool queried = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  // Closed before the deletion, because a deleted key lasts until its last handle is closed.
  RegCloseKey(key);
  if (queried && subkeys == 0 && values == 0) RegKeyDelete(root, sub, view);
}

}  // namespace installer
