// The DLL's entry point: load and unload of the process-wide state, and a
// thread's detach frees its ThreadState.
#include <windows.h>

#include "core/library.h"
#include "core/thread_state.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        Rastergem::LibraryAttach();
        break;
    case DLL_THREAD_DETACH:
        Rastergem::OnThreadDetach();
        break;
    case DLL_PROCESS_DETACH:
        // At process termination other threads are gone, possibly inside the
        // holder's lock: the system reclaims everything, so only FreeLibrary
        // (reserved null) tears down.
        if (!reserved) Rastergem::LibraryDetach();
        break;
    }
    return TRUE;
}
