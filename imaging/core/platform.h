// The library's only door to the operating system: threads, events, locks,
// thread-local slots, global memory blocks, local time and debugger output.
// platform_win.cpp implements it over Win32 (Winelib DLL), platform_posix.cpp natively.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Rastergem::plat {

// ---- Thread-local slots ----
using TlsIndex = uint32_t;
inline constexpr TlsIndex kTlsOutOfIndexes = 0xFFFFFFFFu;  // TLS_OUT_OF_INDEXES

// onThreadExit runs when a thread that holds a non-null value ends. Natively a
// key destructor calls it; on Windows the DLL's thread-detach notification does
// instead, so the argument is ignored there.
TlsIndex TlsAllocSlot(void (*onThreadExit)(void* value));
void TlsFreeSlot(TlsIndex index);
void* TlsGetSlot(TlsIndex index);
bool TlsSetSlot(TlsIndex index, void* value);
uint32_t LastSystemError();

// ---- Locks ----
// A recursive lock (a Windows critical section).
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter();
    void Leave();

private:
    alignas(16) unsigned char storage_[64];
};

class LockGuard {
public:
    explicit LockGuard(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~LockGuard() { cs_.Leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CriticalSection& cs_;
};

// ---- Threads ----
using ThreadHandle = void*;
using ThreadProc = uint32_t (*)(void* arg);
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Starts a thread (suspended when asked; ResumeThread then lets it run).
// Returns null on failure. *id receives its thread identifier when id is set.
ThreadHandle StartThread(ThreadProc proc, void* arg, bool suspended, uint32_t* id);
bool ResumeThread(ThreadHandle thread);
// True when the thread ended within the time (kInfinite: no limit).
bool WaitThread(ThreadHandle thread, uint32_t milliseconds);
// Frees the handle; a thread still running goes on (detached).
void CloseThread(ThreadHandle thread);
// Threads started whose procedure has not yet returned (native builds; the DLL answers 0).
uint64_t LiveThreadCount();
uint32_t CurrentThreadId();
void SleepMs(uint32_t milliseconds);

// ---- Events ----
using EventHandle = void*;
EventHandle CreateEventObject(bool manualReset, bool signalled);
void CloseEventObject(EventHandle event);
void SetEventObject(EventHandle event);
void ResetEventObject(EventHandle event);
inline constexpr uint32_t kWaitTimeout = 0xFFFFFFFFu;
// Waits until every event is signalled (true) or the time passes (false).
// Any number of events; auto-reset events are consumed when the wait succeeds.
bool WaitAllEvents(const EventHandle* events, uint32_t count, uint32_t milliseconds);
// Index of the first signalled event in array order, or kWaitTimeout. At most 64 events.
uint32_t WaitAnyEvent(const EventHandle* events, uint32_t count, uint32_t milliseconds);
// Events made and not yet closed (native builds; the DLL answers 0).
uint64_t LiveEventCount();

// ---- Mutexes with timed waits ----
// Unnamed, owned by no thread when made. A wait acquires it (true) or gives up after the
// time (false; 0 tries once); the holder releases it. Closing a mutex that a thread still
// holds is allowed.
using MutexHandle = void*;
MutexHandle CreateMutexObject();
void CloseMutexObject(MutexHandle mutex);
bool WaitMutexObject(MutexHandle mutex, uint32_t milliseconds);
void ReleaseMutexObject(MutexHandle mutex);
// Mutexes made and not yet closed (native builds; the DLL answers 0).
uint64_t LiveMutexCount();

// Asks for large pages over the whole 2 MB pages of a freshly allocated,
// untouched block of n bytes, where the system offers them (advice only).
void AdviseLargePages(void* p, size_t n);

// ---- Global memory blocks (HGLOBAL) ----
// Fixed blocks: the handle is the address. Every block the library hands out
// stays below this size.
inline constexpr uint64_t kGlobalBlockLimit = 0x7FFDEFFFull;
void* GlobalAllocZeroed(uint64_t size);            // null on failure or size >= limit
void* GlobalReAllocBlock(void* block, uint64_t size);  // null on failure; the old block stays valid
void GlobalFreeBlock(void* block);                 // null is ignored
uint64_t GlobalBlockSize(void* block);

// ---- Miscellaneous ----
struct LocalClock {
    int hour, minute, second;
};
LocalClock LocalTimeOfDay();
// The debugger's output (OutputDebugStringA); natively nothing.
void DebugOutput(const char* text);

}  // namespace Rastergem::plat
