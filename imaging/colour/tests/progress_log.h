// A progress callback for the colour tests: records every call and can answer
// zero (stop) at a chosen one; the scope sets it on the calling thread.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "rastergem_core.h"

namespace Rastergem {

struct Progress {
    std::vector<std::pair<uint32_t, uint32_t>> calls;
    uint32_t stopAt = ~0u;  // answer 0 at this call
    static RGBOOL RG_CALL Callback(uint32_t done, uint32_t total, RGUserValue user)
    {
        auto* p = reinterpret_cast<Progress*>(user);
        p->calls.emplace_back(done, total);
        return p->calls.size() - 1 != p->stopAt;
    }
};

// Setting the callback back is an export too: it clears the last error.
struct ProgressScope {
    explicit ProgressScope(Progress& p) { _rg6_SetCallback(&Progress::Callback, reinterpret_cast<RGUserValue>(&p)); }
    ~ProgressScope() { _rg6_SetCallback(nullptr, 0); }
};

}  // namespace Rastergem
