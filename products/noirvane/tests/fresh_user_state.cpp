// Each Noirvane test program starts as on a machine where the product never
// ran: the programs share one Wine prefix, and a settings file, preview set or
// own preset that an earlier program left would change what these tests see.
#include "framework/Settings.h"
#include "framework/tests/TestSupport.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellCore.h"
#endif

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <system_error>

namespace {

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class FreshUserState : public ::testing::Environment {
 public:
  void SetUp() override {
    GiveTheLibraryNotice();
    // Only in the test prefix: never a developer's own settings on Windows.
    if (!RunningUnderWine()) return;
    char appData[MAX_PATH] = {};
    if (GetSpecialFolderPath(CSIDL_APPDATA, appData) == 1) {
      std::error_code ignored;
      const std::filesystem::path maker = std::filesystem::path(appData) / kMakerFolder;
      std::filesystem::remove_all(maker / kNvProductFolder, ignored);
      // The editions' looks too: a skin stored by an earlier program changes every window.
      for (const char* skin : {"skinST.ini", "skinLR.ini", "skin.ini"}) std::filesystem::remove(maker / skin, ignored);
    }
    RegDeleteTreeA(HKEY_CURRENT_USER, kNvRegistryPath);
  }

 private:
  // A 32-bit standalone program cannot load the 64-bit imaging library and
  // says so once per process, at its first drawing. It says so here, to the box
  // hook: no case's result then depends on which case happens to draw first in
  // its process (a program may run as several shards).
  static void GiveTheLibraryNotice() {
#if !VM_PLUGIN_BUILD
    if (kImagingLibraryLoads) return;
    const MessageBoxHook previous = SetMessageBoxHook(RecordBox);
    LoadImagingLibrary();
    SetMessageBoxHook(previous);
    gBoxes.clear();
#endif
  }
};

const auto* const kFreshUserState = ::testing::AddGlobalTestEnvironment(new FreshUserState);

}  // namespace
