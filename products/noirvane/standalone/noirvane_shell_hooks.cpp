// The product operations the standalone shell calls for Noirvane: settings
// rows of the stored-settings array, the undo history, the settings log and
// the histogram redraw after a batch.
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellProduct.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/standalone/NoirvaneShell.h"

const ShellProductHooks* NoirvaneShellHooks() {
  static const ShellProductHooks hooks{NoirvaneStoreSettingsRow, NoirvaneApplySettingsRow, NoirvaneResetUndo,
                                       nullptr, nullptr, nullptr, nullptr, nullptr,
                                       NoirvaneShellLogSettings, &kNoirvaneShellHistogram};
  return &hooks;
}
#endif
