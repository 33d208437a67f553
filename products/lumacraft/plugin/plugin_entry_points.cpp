// The entry points that Lumacraft's plug-in module registers when the host
// loads it, and its script texts of the light spots and the colour table.
#include "host/plugin/PluginServices.h"
#include "products/lumacraft/dialog/Lumacraft.h"
#include "products/lumacraft/dialog/LumacraftImages.h"

const ProductEntryPoints* PluginProductEntryPoints() {
  // Before any script parameter is read: the rows are sized by the product.
  static const ScriptTextRowHooks rows{kLcScriptRows, LumacraftWriteScriptArrays, LumacraftReadScriptArrays};
  SetScriptTextRows(&rows);
  return LumacraftEntryPoints();
}
