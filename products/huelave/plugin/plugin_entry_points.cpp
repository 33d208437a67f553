// The entry points that Huelave's plug-in module registers when the host loads it.
#include "host/plugin/PluginServices.h"
#include "products/huelave/dialog/Huelave.h"

const ProductEntryPoints* PluginProductEntryPoints() { return HuelaveEntryPoints(); }
