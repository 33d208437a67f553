// Shared pieces of the filter tests: a progress recorder, small image makers
// and a fixture that gives every test a fresh thread record.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/thread_state.h"
#include "rastergem.h"

namespace filters_test {

using Calls = std::vector<std::pair<uint32_t, uint32_t>>;

// Records every report; answers 0 from report number stopAt on (-1: never).
struct ProgressRecorder {
    Calls calls;
    int stopAt = -1;
    static RGBOOL RG_CALL Callback(uint32_t done, uint32_t total, RGUserValue user)
    {
        auto* self = reinterpret_cast<ProgressRecorder*>(user);
        self->calls.emplace_back(done, total);
        return self->stopAt >= 0 && static_cast<int>(self->calls.size()) > self->stopAt ? 0 : 1;
    }
    void Install() { _rg6_SetCallback(&Callback, reinterpret_cast<RGUserValue>(this)); }
};

class FilterTest : public ::testing::Test {
protected:
    void SetUp() override { _rg6_ThreadExit(); }
    void TearDown() override { _rg6_ThreadExit(); }
};

template <class T>
std::vector<T> RandomImage(uint32_t w, uint32_t h, uint32_t ch, uint32_t seed, int lo = 0, int hi = 255)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<T> v(static_cast<size_t>(w) * h * ch);
    for (auto& s : v) s = static_cast<T>(d(rng));
    return v;
}

}  // namespace filters_test
