// The entry points that Tonarch's plug-in module registers when the host loads it.
#include "host/plugin/PluginServices.h"
#include "products/tonarch/dialog/Tonarch.h"

const ProductEntryPoints* PluginProductEntryPoints() { return TonarchEntryPoints(); }
