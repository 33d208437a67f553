// The product operations the standalone shell calls for Huelave.
#include "products/huelave/standalone/HuelaveShell.h"
#include "products/huelave/dialog/Huelave.h"
#include "products/keenforge/shared/KeenforgeImages.h"
#include "framework/Events.h"
#include "host/standalone/ShellTexts.h"

namespace {
// Connects Huelave to the standalone shell: HuelaveShellMain sets the edition, the language count,
// the hook table and the image table, then hands control to ShellMain and returns its result. The
// shell reaches the product through the hook table, in which LogSettings raises a refresh event.
void LogSettings() { FireEvent(9, EventRefresh, 0); }
}  // namespace

const ShellProductHooks* HuelaveShellHooks() {
  // Static, because the caller keeps a pointer to it. Entries go by position, and nullptr marks an
  // operation Huelave does not supply.
  static const ShellProductHooks hooks{nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       KeenforgeStoreImageSettings,
                                       nullptr,
                                       HuelaveSwitchImage,
                                       KeenforgeInitImageSettings,
                                       LogSettings,
                                       &kHuelaveShellHistogram};
  return &hooks;
}

void HuelaveShellSetup() {
  // Huelave's third language, Dutch, is the shell's third too.
  gShellLanguageCount = 3;
}

int HuelaveShellMain(HINSTANCE instance, const char* commandLine, int32_t edition) {
  gShellEdition = edition;
  HuelaveShellSetup();
  SetShellProductHooks(HuelaveShellHooks());
  SetKeenforgeImageProduct(HuelaveImageTable());
  return ShellMain(instance, commandLine, HuelaveEntryPoints(), kHuelaveShellBindings);
}
