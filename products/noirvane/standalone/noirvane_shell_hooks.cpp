// The product operations the standalone shell calls for Noirvane: settings
// rows of the stored-settings array and the undo history.
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellProduct.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"

const ShellProductHooks* NoirvaneShellHooks() {
  static const ShellProductHooks hooks{NoirvaneStoreSettingsRow, NoirvaneApplySettingsRow, NoirvaneResetUndo,
                                       nullptr, nullptr, nullptr, nullptr, nullptr};
  return &hooks;
}
#endif
