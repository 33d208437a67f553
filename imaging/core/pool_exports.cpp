// Exports that start and stop the worker pool.
#include "core/frame.h"
#include "core/pool.h"
#include "rastergem_core.h"

using namespace Rastergem;

namespace {
RGBOOL Initialize(const char* name, bool startPool)
{
    return RunExportBool(name, [&](Frame&) {
        ThreadPool* pool = GetThreadPool();
        if (startPool && pool) pool->Start();
    });
}
}  // namespace

// The text is not used.
RG_EXPORT RGBOOL RG_CALL _rg6_Initialize(const char*) { return Initialize("rg6_Initialize", true); }

RG_EXPORT RGBOOL RG_CALL _rg6_InitializeEx(const char*, uint32_t options)
{
    return Initialize("rg6_InitializeEx", (options & 1) == 0);
}

RG_EXPORT void RG_CALL _rg6_Exit(void)
{
    if (ThreadPool* pool = GetThreadPool()) pool->Stop();
}
