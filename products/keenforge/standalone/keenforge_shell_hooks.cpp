// The product operations the standalone shell calls for Keenforge: the
// per-image settings records of the shared code and the render's cache reset.
#include "host/standalone/ShellImageList.h"
#include "products/keenforge/dialog/Keenforge.h"
#include "products/keenforge/render/KeenforgeRender.h"
#include "products/keenforge/shared/KeenforgeImages.h"
#include "products/keenforge/standalone/KeenforgeShell.h"

const ShellProductHooks* KeenforgeShellHooks() {
  // The entries are positional and must keep the order of the fields in ShellProductHooks; a null
  // marks an operation Keenforge does not supply. Being static, the table outlives the call, so
  // the shell can keep the pointer.
  static const ShellProductHooks hooks{nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       KeenforgeStoreImageSettings,
                                       KeenforgeResetImageCache,
                                       KeenforgeSwitchImage,
                                       KeenforgeInitImageSettings,
                                       nullptr,
                                       nullptr};
  return &hooks;
}

// The edition, slot tabs, hooks and image table are all set before ShellMain, which gets only the
// entry points and bindings as arguments. Its result goes back through WinMain as the exit code.
int KeenforgeShellMain(HINSTANCE instance, const char* commandLine, int32_t edition) {
  gShellEdition = edition;
  gShellSlotTabs = kKeenforgeShellSlotTabs;
  SetShellProductHooks(KeenforgeShellHooks());
  SetKeenforgeImageProduct(KeenforgeImageTable());
  return ShellMain(instance, commandLine, KeenforgeEntryPoints(), kKeenforgeShellBindings);
}
