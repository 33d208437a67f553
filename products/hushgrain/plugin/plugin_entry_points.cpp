// The entry points that Hushgrain's plug-in module registers when the host loads it.
#include "host/plugin/PluginServices.h"
#include "products/hushgrain/dialog/Hushgrain.h"

const ProductEntryPoints* PluginProductEntryPoints() { return HushgrainEntryPoints(); }
