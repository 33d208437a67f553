// Result word and host record of the plug-in: the entry point points them at
// the host's records; until then the result word lives here.
#include "framework/services/HostGlobals.h"

static PluginGlobals sIdleGlobals{};
PluginGlobals* gGlobals = &sIdleGlobals;
FilterRecord* gStuff = nullptr;
