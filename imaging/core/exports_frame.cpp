// Exports that read and set the calling thread's error state and callbacks.
#include <cstring>

#include "core/frame.h"
#include "rastergem.h"

using namespace Rastergem;

RG_EXPORT uint32_t RG_CALL _rg6_GetLastError(void)
{
    // Reads the record directly: RunExport in its default mode would clear the very error being
    // asked for. A thread without a record answers 0.
    ThreadState* ts = GetThreadState();
    return ts ? ts->lastError : 0;
}

RG_EXPORT void RG_CALL _rg6_SetLastError(uint32_t code, const char* functionName)
{
    // Recorded under the caller's name; there is no earlier clearing.
    RunExport<void>(functionName, [&](Frame& f) { f.code = code; }, FrameMode::NoClear);
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetErrorList(RGHGLOBAL* text, uint32_t* size)
{
    // Quiet mode leaves the last error as it was, even when a pointer is null or the body throws.
    return RunExport<RGBOOL>("rg6_GetErrorList", [&](Frame& f) -> RGBOOL {
        if (!text || !size) return 0;
        *text = nullptr;
        *size = 0;
        const auto& log = f.state.errorLog;
        // A return of 1 does not promise text: an empty log and a refused block both leave *text
        // null and *size 0.
        if (log.empty()) return 1;
        // Starts at 1 for the closing zero; each entry adds its text and a newline. Entries "ab"
        // and "c" need 1 + 3 + 2 = 6 bytes.
        uint64_t total = 1;
        for (const ErrorLogEntry& e : log) total += e.text.size() + 1;
        void* block = plat::GlobalAllocZeroed(total);  // refuses the global block limit and above
        if (!block) return 1;
        char* out = static_cast<char*>(block);
        // No terminator is written: the last byte is still zero from the zeroed allocation.
        for (const ErrorLogEntry& e : log) {
            std::memcpy(out, e.text.data(), e.text.size());
            out += e.text.size();
            *out++ = '\n';
        }
        *text = block;
        *size = static_cast<uint32_t>(total);
        return 1;
    }, FrameMode::Quiet);
}

RG_EXPORT void RG_CALL _rg6_SetCallback(RGProgressCallback fn, RGUserValue user)
{
    // The pair is stored in the calling thread's record, so other threads keep their own callback.
    RunExport<void>("rg6_SetCallback", [&](Frame& f) {
        f.state.progressCallback = fn;
        f.state.progressUser = user;
    });
}

RG_EXPORT RGProgressCallback RG_CALL _rg6_GetCallback(RGUserValue* user)
{
    return RunExport<RGProgressCallback>("rg6_GetCallback", [&](Frame& f) -> RGProgressCallback {
        // A null user records a bad parameter and returns null, the same answer as when no
        // callback is set.
        if (!f.Require(user)) return nullptr;
        *user = f.state.progressUser;
        return f.state.progressCallback;
    });
}

RG_EXPORT void RG_CALL _rg6_SetErrorCallback(RGErrorCallback fn, RGUserValue user)
{
    // Quiet, so installing a callback neither clears nor records an error.
    RunExport<void>("rg6_SetErrorCallback", [&](Frame& f) {
        f.state.errorCallback = fn;
        f.state.errorUser = user;
    }, FrameMode::Quiet);
}

RG_EXPORT void RG_CALL _rg6_SetFileReadAllocCallbacks(RGReadAllocCallback alloc, RGReadReallocCallback realloc,
                                                      RGReadFreeCallback free, RGUserValue user)
{
    // Runs in the default mode, so the last error is cleared first. The pointers are stored
    // unchecked, null included.
    RunExport<void>("rg6_SetFileReadAllocCallbacks", [&](Frame& f) {
        f.state.readAlloc = alloc;
        f.state.readRealloc = realloc;
        f.state.readFree = free;
        f.state.readAllocUser = user;
    });
}
