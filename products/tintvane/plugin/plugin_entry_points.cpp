// The entry points that Tintvane's plug-in module registers when the host loads it.
#include "host/plugin/PluginServices.h"
#include "products/tintvane/dialog/Tintvane.h"

const ProductEntryPoints* PluginProductEntryPoints() { return TintvaneEntryPoints(); }
