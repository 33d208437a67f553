// A progress callback that counts its calls and answers 0 from a chosen call on.
#pragma once

#include <cstdint>
#include <vector>

#include "rastergem.h"

struct ProgressProbe {
    uint32_t stopAt = 0xFFFFFFFFu;  // the call (from 0) that answers 0
    std::vector<std::pair<uint32_t, uint32_t>> calls;

    static RGBOOL RG_CALL Fn(uint32_t done, uint32_t total, RGUserValue user)
    {
        auto* p = reinterpret_cast<ProgressProbe*>(user);
        p->calls.emplace_back(done, total);
        return p->calls.size() - 1 < p->stopAt ? 1 : 0;
    }
    void Install() { _rg6_SetCallback(&Fn, reinterpret_cast<RGUserValue>(this)); }
    static void Remove() { _rg6_SetCallback(nullptr, 0); }
};
