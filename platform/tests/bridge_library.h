// A bridge DLL as the standalone programs load it: by name, each export looked up
// by its name and typed as the caller declares it.
#pragma once

#include <windows.h>

template <class Fn>
Fn BridgeExport(HMODULE module, const char* name)
{
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}
