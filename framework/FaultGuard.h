// Runs a function so that a hardware fault in it (access violation, division by
// zero, stack overflow and the like) ends the call instead of the process.
// Works without compiler support for structured exceptions: a vectored handler
// moves a faulting thread that is inside a guard to a landing routine, which
// jumps back to the guard. Guards nest; other exceptions pass on untouched.
#pragma once

#include <windows.h>
#include <cstdint>

typedef int32_t (*GuardedFn)(void* arg);

// Answers fn(arg), or sets *faultCode and answers 0 when a handled fault ended
// it. *faultCode is 0 when fn returned normally.
int32_t RunGuarded(GuardedFn fn, void* arg, DWORD* faultCode);

// The fault's text for the exception report, or null for a code the guard
// does not handle. The console break is handled but has no text.
const char* FaultText(DWORD code);
bool IsGuardedFault(DWORD code);
