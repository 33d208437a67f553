// The entry points that Keenforge's plug-in module registers when the host loads it.
#include "host/plugin/PluginServices.h"
#include "products/keenforge/dialog/Keenforge.h"

const ProductEntryPoints* PluginProductEntryPoints() { return KeenforgeEntryPoints(); }
