// The pool's threads do not outlive a plug-in run: the host may unload the module.
#include "host/plugin/HelperThreads.h"
#include "framework/Threads.h"

void StopHelperThreads() { DestroyWorkerPool(); }
