// Copies handed to callers as fixed, zero-filled global blocks (which the
// caller frees with GlobalFree); null when the block cannot be had.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/platform.h"

namespace Rastergem {

// size bytes of data, plus a zero byte when terminate is set.
inline void* GlobalCopy(const void* data, uint64_t size, bool terminate = false)
{
    const uint64_t n = size + (terminate ? 1 : 0);
    if (n == 0) return nullptr;
    void* block = plat::GlobalAllocZeroed(n);
    if (block && data && size) std::memcpy(block, data, static_cast<size_t>(size));
    return block;
}

}  // namespace Rastergem
