// The entry points that Huelave's plug-in module registers when the host loads
// it, with the writer and reader of its script text row.
#include "host/plugin/PluginServices.h"
#include "products/huelave/dialog/Huelave.h"

const ProductEntryPoints* PluginProductEntryPoints() {
  static const ScriptTextRowHooks row{1, HuelaveWriteScriptText, HuelaveReadScriptText};
  SetScriptTextRows(&row);
  return HuelaveEntryPoints();
}
