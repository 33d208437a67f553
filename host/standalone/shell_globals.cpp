// The standalone shell's host records and image list: the shell stands in for
// a plug-in host, so the framework finds a result word and a host record here.
#include "framework/services/HostGlobals.h"
#include "host/standalone/ShellServices.h"

static FilterRecord sShellRecord{};
static PluginGlobals sShellGlobals{0, {}, {}, &sShellRecord};
PluginGlobals* gGlobals = &sShellGlobals;
FilterRecord* gStuff = &sShellRecord;

BatchState gBatch{};
char (*gImagePaths)[kImagePathLength] = nullptr;
int32_t gImageCount = 0;
int32_t gCurrentImage = 0;
int32_t gNewImageOpened = 0;
