// Progress reports, abort tests and the render timer.
#pragma once

#include "framework/FrameworkConfig.h"

#include <windows.h>
#include <cstdint>

int32_t TestAbort();
int32_t RequestAbort();
int32_t UpdateProgress(int32_t current, int32_t total);
int32_t StartTimer();
int32_t GetElapsedMs();

#if !VM_PLUGIN_BUILD
// Overall percentage of the shell's batch for step progress current/total;
// -1 when the batch has no files or steps.
int32_t BatchProgressPercent(int32_t current, int32_t total);
#endif

// Test seam: the high-resolution counter and its frequency (null restores the system's).
typedef BOOL(WINAPI* CounterQueryFn)(LARGE_INTEGER*);
void SetPerformanceCounterSource(CounterQueryFn counter, CounterQueryFn frequency);
// Forgets the last reported progress pair (a new render starts reporting afresh).
void ResetProgressPair();
