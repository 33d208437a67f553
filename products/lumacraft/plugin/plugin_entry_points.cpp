// The entry points that Lumacraft's plug-in module registers when the host loads it.
#include "host/plugin/PluginServices.h"
#include "products/lumacraft/dialog/Lumacraft.h"

const ProductEntryPoints* PluginProductEntryPoints() { return LumacraftEntryPoints(); }
