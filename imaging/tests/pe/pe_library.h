// Rastergem60 as the standalone programs load it: by name, each export looked up by
// its name. RG_FN(_rg6_X) gives the export typed as its declaration, or null.
#pragma once

#include <windows.h>

inline HMODULE RastergemLibrary()
{
    static HMODULE lib = LoadLibraryA("Rastergem60");
    return lib;
}

template <class Fn>
Fn RastergemExport(const char* name)
{
    HMODULE lib = RastergemLibrary();
    return lib ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(lib, name))) : nullptr;
}

#define RG_FN(name) RastergemExport<decltype(&name)>(#name)
