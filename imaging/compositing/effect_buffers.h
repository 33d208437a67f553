// The effects' zeroed work buffers: a size past what a vector can hold, or an
// allocation that fails, answers false instead of throwing.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

namespace Rastergem {
namespace effects_detail {

inline bool Work(std::vector<uint8_t>& v, uint64_t n)
{
    if (n == 0 || n > uint64_t(SIZE_MAX / 2)) return false;
    try {
        v.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace effects_detail
}  // namespace Rastergem
