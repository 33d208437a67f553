// Exports of the library's lifecycle, processor features and global settings.
#include <cstring>

#include "core/frame.h"
#include "core/library.h"
#include "rastergem.h"

using namespace Rastergem;

namespace {
uint32_t Clamp(uint32_t n, uint32_t low, uint32_t high) { return n < low ? low : n > high ? high : n; }
}  // namespace

RG_EXPORT void RG_CALL _rg6_ThreadExit(void) { ReleaseThreadState(); }

RG_EXPORT RGBOOL RG_CALL _rg6_ThreadHasTLS(void) { return HasThreadState() ? 1 : 0; }

RG_EXPORT uint32_t RG_CALL _rg6_GetSIMDSupport(uint32_t feature) { return HasSimdFeature(feature) ? 1 : 0; }

RG_EXPORT void RG_CALL _rg6_DisableSIMDSupport(uint32_t feature)
{
    // A negative bit means the feature code has no flag; the settings then stay unchanged.
    const int bit = SimdFeatureBit(feature);
    // Clears a single bit atomically, so changes that other threads make to other bits are not
    // lost. Bit 3, for example, keeps everything but 8.
    if (bit >= 0) Settings().simdFlags.fetch_and(~(1u << bit), std::memory_order_relaxed);
}

RG_EXPORT void RG_CALL _rg6_EnableSIMDFunctions(int32_t on)
{
    // Detection only adds bits: features disabled one by one come back.
    if (on) Settings().simdFlags.fetch_or(DetectSimd(), std::memory_order_relaxed);
    else Settings().simdFlags.store(0, std::memory_order_relaxed);
}

RG_EXPORT uint32_t RG_CALL _rg6_SetWorkerThreadPoolSize(uint32_t n)
{
    // Without a thread record nothing is stored and the answer is 0, which can't be mistaken for a
    // stored size because the smallest is 2.
    if (!GetThreadState()) return 0;
    // Sizes 0, 1 and 2 all become 2, 3 to 255 are kept, and 300 becomes 255.
    const uint32_t stored = n < 3 ? 2 : Clamp(n, 3, 255);
    Settings().poolSize.store(stored, std::memory_order_relaxed);
    return stored;
}

RG_EXPORT uint32_t RG_CALL _rg6_SetWorkerThreadCount(uint32_t n)
{
    if (!GetThreadState()) return 0;
    // The lower limit is 1 here, not the 2 of the pool size: 0 becomes 1 and 300 becomes 255. The
    // caller gets the adjusted value back.
    const uint32_t stored = Clamp(n, 1, 255);
    Settings().threadsPerJob.store(stored, std::memory_order_relaxed);
    return stored;
}

RG_EXPORT void RG_CALL _rg6_SetWorkerThreadTimeout(uint32_t milliseconds)
{
    // Any value is stored as given. Without a thread record the call is dropped, and the caller
    // isn't told.
    if (GetThreadState()) Settings().poolTimeout.store(milliseconds, std::memory_order_relaxed);
}

RG_EXPORT void RG_CALL _rg6_SetWorkerThreadCallbackFrequency(uint32_t milliseconds)
{
    if (GetThreadState()) Settings().callbackInterval.store(milliseconds, std::memory_order_relaxed);
}

RG_EXPORT void RG_CALL _rg6_SetDebugMessageLevel(int32_t level)
{
    // Goes through RunExport, unlike the setters above, so this call also clears the thread's last
    // error.
    RunExport<void>("rg6_SetDebugMessageLevel", [&](Frame&) { Settings().debugLevel.store(level, std::memory_order_relaxed); });
}

RG_EXPORT RGBOOL RG_CALL _rg6_GetRastergemVersion(char* buffer)
{
    return RunExportBool("rg6_GetRastergemVersion", [&](Frame& f) {
        // strncpy fills the rest of the 20 bytes with zeros, so the buffer must hold 20 bytes
        // however short the version string is.
        if (f.Require(buffer)) std::strncpy(buffer, kRastergemVersion, 20);
    });
}

RG_EXPORT void RG_CALL _rg6_SwapLong(uint32_t* value)
{
    // Null is ignored without recording an error.
    if (value) SwapLongInPlace(value);
}

RG_EXPORT void RG_CALL _rg6_SwapShort(uint16_t* value)
{
    if (value) SwapShortInPlace(value);
}
