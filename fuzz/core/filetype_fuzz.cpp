// Fuzz target: file-type detection over arbitrary bytes, as a memory source and
// as a file source whose name the first input byte picks.
#include <cstddef>
#include <cstdint>

#include "core/filetype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kNames[] = {nullptr, "a.tga", "a.ico", "a.wbmp", "a.cal", "a.png", "noext"};
    const char* name = size ? kNames[data[0] % 7] : nullptr;
    Rastergem::MemoryFileTypeSource src(data, size, name);
    uint32_t code = 0;
    const uint32_t type = Rastergem::GuessFileTypeImpl(code, src);
    if (type > 24 || code > 3) __builtin_trap();
    return 0;
}
