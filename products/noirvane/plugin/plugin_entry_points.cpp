// The entry points that Noirvane's plug-in module registers when the host loads it.
#if VM_PLUGIN_BUILD
#include "host/plugin/PluginServices.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"

const ProductEntryPoints* PluginProductEntryPoints() { return NoirvaneEntryPoints(); }
#endif
