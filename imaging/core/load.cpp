// What the library builds at load and tears down at unload, in this order:
// the thread-state holder, then the process-wide settings with the
// processor-feature word, the registry of live managers and the worker-pool
// object (constructed without threads).
//
// The Winelib DLL does both from its entry point, not from static objects:
// Wine runs ELF constructors and destructors outside the Win32 context, where
// TlsFree or DeleteCriticalSection corrupt the caller's stack. The native
// build uses a static object.
#include <new>

#include "core/handles.h"
#include "core/io.h"
#include "core/library.h"
#include "core/pool.h"
#include "core/thread_state.h"

namespace Rastergem {

namespace {
alignas(ThreadStateHolder) unsigned char gHolderStorage[sizeof(ThreadStateHolder)];
ThreadStateHolder* gHolder = nullptr;  // null before load and after unload
LibrarySettings gSettings;            // constant-initialised: defaults hold before any code runs

// Native thread end: the key destructor hands back the record the slot held.
void NativeThreadExit(void* record)
{
    ThreadStateHolder* h = Holder();
    if (!h || !record) return;
    plat::TlsSetSlot(h->slot, record);
    OnThreadDetach();
}
}  // namespace

ThreadStateHolder::ThreadStateHolder() { slot = plat::TlsAllocSlot(&NativeThreadExit); }

ThreadStateHolder::~ThreadStateHolder()
{
    {
        plat::LockGuard guard(lock);
        for (ThreadState* ts : records) delete ts;
        records.clear();
    }
    if (slot != plat::kTlsOutOfIndexes) plat::TlsFreeSlot(slot);
    slot = plat::kTlsOutOfIndexes;
}

ThreadStateHolder* Holder() { return gHolder; }
LibrarySettings& Settings() { return gSettings; }

void LibraryAttach()
{
    if (gHolder) return;
    try {
        gHolder = new (gHolderStorage) ThreadStateHolder;
    } catch (...) {
        gHolder = nullptr;
    }
    gSettings.simdFlags.store(0);
    gSettings.simdFlags.fetch_or(DetectSimd());
    HandleRegistryAttach();
    ThreadPoolAttach();
}

void LibraryDetach()
{
    ThreadStateHolder* h = gHolder;
    if (!h) return;
    // The pool's storage is freed; its threads are not stopped here.
    ThreadPoolDetach();
    HandleRegistryDetach();
    gHolder = nullptr;  // lookups from now on find no holder
    h->~ThreadStateHolder();
}

#if !defined(_WIN32)
namespace {
struct NativeLoad {
    NativeLoad() { LibraryAttach(); }
    ~NativeLoad() { LibraryDetach(); }
};
NativeLoad gNativeLoad;
}  // namespace
#endif

}  // namespace Rastergem
