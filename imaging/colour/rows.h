// The row check every colour and tone routine shares.
#pragma once

#include <cstdint>

#include "core/rgerrors.h"

namespace Rastergem {

// Rows shorter than their stride apart would overlap the next row: code 5.
inline bool RowsFit(uint32_t& code, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride)
{
    if (height > 1 && width > 0 && stride < uint64_t(width) * channels) {
        code = kRgBadParameter;
        return false;
    }
    return true;
}

}  // namespace Rastergem
