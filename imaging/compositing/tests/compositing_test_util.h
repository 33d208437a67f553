// Helpers the compositing tests share: seeded noise, a scoped feature mask and a
// progress callback that cancels after a number of calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/library.h"
#include "rastergem_core.h"

namespace comptest {

using Bytes = std::vector<uint8_t>;

enum : uint32_t { kSSE2 = 1u << 2, kSSE3 = 1u << 3, kSSE41 = 1u << 5, kAVX = 1u << 8, kAVX2 = 1u << 9 };

inline Bytes Noise(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (auto& e : b) {
        seed = seed * 1103515245u + 12345u;
        e = uint8_t(seed >> 16);
    }
    return b;
}

// Masks the processor-feature word for one scope.
struct SimdMask {
    uint32_t saved = Rastergem::SimdFlags();
    explicit SimdMask(uint32_t clear) { Rastergem::SetSimdFlags(saved & ~clear); }
    ~SimdMask() { Rastergem::SetSimdFlags(saved); }
};

struct Canceller {
    int calls = 0, allow = 0;
    static RGBOOL RG_CALL Callback(uint32_t, uint32_t, RGUserValue user)
    {
        auto* c = reinterpret_cast<Canceller*>(user);
        return ++c->calls <= c->allow;
    }
};

}  // namespace comptest
