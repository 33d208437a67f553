// The product operations the standalone shell calls for Tintvane: the shared
// code's settings rows, undo history and settings log, and the histogram
// redraw after a batch.
#if !VM_PLUGIN_BUILD
#include "host/standalone/ShellProduct.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/standalone/NoirvaneShell.h"
#include "products/tintvane/standalone/TintvaneShell.h"

const ShellProductHooks* TintvaneShellHooks() {
  static const ShellProductHooks hooks{NoirvaneStoreSettingsRow, NoirvaneApplySettingsRow, NoirvaneResetUndo,
                                       nullptr, nullptr, nullptr, nullptr, nullptr,
                                       NoirvaneShellLogSettings, &kTintvaneShellHistogram};
  return &hooks;
}
#endif
