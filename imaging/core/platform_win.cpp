// Win32 implementation of the platform layer (the Winelib DLL).
#include "core/platform.h"

#include <windows.h>

#include <new>

namespace Rastergem::plat {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "critical section storage too small");

TlsIndex TlsAllocSlot(void (*)(void*)) { return TlsAlloc(); }
void TlsFreeSlot(TlsIndex index) { TlsFree(index); }
void* TlsGetSlot(TlsIndex index) { return TlsGetValue(index); }
bool TlsSetSlot(TlsIndex index, void* value) { return TlsSetValue(index, value) != FALSE; }
uint32_t LastSystemError() { return GetLastError(); }

CriticalSection::CriticalSection() { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
CriticalSection::~CriticalSection() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void CriticalSection::Enter() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void CriticalSection::Leave() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

namespace {
struct ThreadStart {
    ThreadProc proc;
    void* arg;
    HMODULE self;
};

// Every thread of the library holds a reference to the library's module and
// drops it only as it exits, from outside the library's code: a caller that
// frees the library while threads still run (the pool's workers when the exit
// export was never called) leaves it loaded instead of unmapping code they run.
DWORD WINAPI ThreadTrampoline(LPVOID param)
{
    ThreadStart start = *static_cast<ThreadStart*>(param);
    delete static_cast<ThreadStart*>(param);
    const DWORD code = start.proc(start.arg);
    if (start.self) FreeLibraryAndExitThread(start.self, code);
    return code;
}
}  // namespace

ThreadHandle StartThread(ThreadProc proc, void* arg, bool suspended, uint32_t* id)
{
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadTrampoline),
                            &self))
        self = nullptr;
    auto* start = new (std::nothrow) ThreadStart{proc, arg, self};
    if (!start) {
        if (self) FreeLibrary(self);
        return nullptr;
    }
    DWORD tid = 0;
    HANDLE h = CreateThread(nullptr, 0, ThreadTrampoline, start, suspended ? CREATE_SUSPENDED : 0, &tid);
    if (!h) {
        delete start;
        if (self) FreeLibrary(self);
        return nullptr;
    }
    if (id) *id = tid;
    return h;
}

bool ResumeThread(ThreadHandle thread) { return ::ResumeThread(static_cast<HANDLE>(thread)) != static_cast<DWORD>(-1); }
bool WaitThread(ThreadHandle thread, uint32_t ms) { return WaitForSingleObject(static_cast<HANDLE>(thread), ms) == WAIT_OBJECT_0; }
void CloseThread(ThreadHandle thread) { if (thread) CloseHandle(static_cast<HANDLE>(thread)); }
uint32_t CurrentThreadId() { return GetCurrentThreadId(); }
void SleepMs(uint32_t ms) { Sleep(ms); }

MutexHandle CreateMutexObject() { return CreateMutexW(nullptr, FALSE, nullptr); }
void CloseMutexObject(MutexHandle mutex) { if (mutex) CloseHandle(static_cast<HANDLE>(mutex)); }
// An abandoned mutex (its holder ended without releasing it) counts as a failed wait: what
// it guarded was never finished.
bool WaitMutexObject(MutexHandle mutex, uint32_t ms)
{
    return mutex && WaitForSingleObject(static_cast<HANDLE>(mutex), ms) == WAIT_OBJECT_0;
}
void ReleaseMutexObject(MutexHandle mutex) { if (mutex) ReleaseMutex(static_cast<HANDLE>(mutex)); }
uint64_t LiveMutexCount() { return 0; }
uint64_t LiveThreadCount() { return 0; }
uint64_t LiveEventCount() { return 0; }

EventHandle CreateEventObject(bool manualReset, bool signalled) { return CreateEventW(nullptr, manualReset, signalled, nullptr); }
void CloseEventObject(EventHandle event) { if (event) CloseHandle(static_cast<HANDLE>(event)); }
void SetEventObject(EventHandle event) { SetEvent(static_cast<HANDLE>(event)); }
void ResetEventObject(EventHandle event) { ResetEvent(static_cast<HANDLE>(event)); }

bool WaitAllEvents(const EventHandle* events, uint32_t count, uint32_t ms)
{
    // One wait covers at most 64 handles: wait group by group against one deadline.
    const ULONGLONG start = GetTickCount64();
    for (uint32_t first = 0; first < count; first += MAXIMUM_WAIT_OBJECTS) {
        DWORD n = count - first < MAXIMUM_WAIT_OBJECTS ? count - first : MAXIMUM_WAIT_OBJECTS;
        DWORD wait = INFINITE;
        if (ms != INFINITE) {
            ULONGLONG spent = GetTickCount64() - start;
            wait = spent >= ms ? 0 : static_cast<DWORD>(ms - spent);
        }
        DWORD r = WaitForMultipleObjects(n, reinterpret_cast<const HANDLE*>(events + first), TRUE, wait);
        if (r >= WAIT_OBJECT_0 + n) return false;
    }
    return true;
}

uint32_t WaitAnyEvent(const EventHandle* events, uint32_t count, uint32_t ms)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS) return kWaitTimeout;
    DWORD r = WaitForMultipleObjects(count, reinterpret_cast<const HANDLE*>(events), FALSE, ms);
    return r < WAIT_OBJECT_0 + count ? r - WAIT_OBJECT_0 : kWaitTimeout;
}

// The heap's large blocks take the system's own pages; no advice to give.
void AdviseLargePages(void*, size_t) {}

void* GlobalAllocZeroed(uint64_t size)
{
    if (size >= kGlobalBlockLimit) return nullptr;
    return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
}

void* GlobalReAllocBlock(void* block, uint64_t size)
{
    if (size >= kGlobalBlockLimit) return nullptr;
    return GlobalReAlloc(static_cast<HGLOBAL>(block), static_cast<SIZE_T>(size), GMEM_MOVEABLE);
}

void GlobalFreeBlock(void* block) { if (block) GlobalFree(static_cast<HGLOBAL>(block)); }
uint64_t GlobalBlockSize(void* block) { return block ? GlobalSize(static_cast<HGLOBAL>(block)) : 0; }

LocalClock LocalTimeOfDay()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wHour, t.wMinute, t.wSecond};
}

void DebugOutput(const char* text) { OutputDebugStringA(text); }

}  // namespace Rastergem::plat
