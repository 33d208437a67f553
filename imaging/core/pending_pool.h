// Stand-ins for the row copy and the global blocks of the image-buffer code,
// used until that code is on this branch.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/frame.h"
#include "core/platform.h"

namespace Rastergem {

inline bool CopyRowsPending(uint32_t& code, const uint8_t* src, uint32_t srcStride, uint32_t rows, uint32_t dstStride,
                            uint8_t* dst)
{
    OperationScope scope;
    if (!src || !dst) {
        code = kRgBadParameter;
        return false;
    }
    const size_t n = std::min(srcStride, dstStride);
    for (uint32_t r = 0; r < rows; ++r)
        std::memmove(dst + size_t(r) * dstStride, src + size_t(r) * srcStride, n);
    return true;
}

}  // namespace Rastergem
