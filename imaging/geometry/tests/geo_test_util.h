// Helpers shared by the geometry tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "core/library.h"
#include "core/pool.h"
#include "rastergem_core.h"
#include "core/thread_state.h"

namespace geotest {

// Keeps the process-wide feature word as it was for the tests that follow.
class SimdWordGuard {
public:
    SimdWordGuard() : saved_(Rastergem::SimdFlags()) {}
    ~SimdWordGuard() { Rastergem::SetSimdFlags(saved_); }

private:
    uint32_t saved_;
};

// Starts the worker pool (once per process) and sets the bands per pooled
// operation for one test, so that pooled runs really spread over workers.
class ThreadsPerJob {
public:
    explicit ThreadsPerJob(uint32_t n) : saved_(Rastergem::Settings().threadsPerJob.load())
    {
        static const bool started = _rg6_Initialize("") != 0;
        EXPECT_TRUE(started);
        Rastergem::Settings().threadsPerJob = n;
        EXPECT_TRUE(Rastergem::UseWorkerPool(0)) << "the pool is not running: pooled runs would be sequential";
    }
    ~ThreadsPerJob() { Rastergem::Settings().threadsPerJob = saved_; }

private:
    uint32_t saved_;
};

// Installs a progress callback that answers 0 from call number stopAt on.
class ProgressStopper {
public:
    explicit ProgressStopper(int stopAt) { gStopAt = stopAt, gCalls = 0, Rastergem::SetProgressCallback(&On, 0); }
    ~ProgressStopper() { Rastergem::SetProgressCallback(nullptr, 0); }
    static int Calls() { return gCalls; }

private:
    static RGBOOL RG_CALL On(uint32_t, uint32_t, RGUserValue) { return ++gCalls < gStopAt + 1 ? 1 : 0; }
    static inline int gStopAt = 0, gCalls = 0;
};

template <class T>
std::vector<T> Noise(size_t n, uint32_t seed, double max = 255)
{
    std::mt19937 rng(seed);
    std::vector<T> v(n);
    for (auto& x : v) {
        if constexpr (std::is_integral_v<T>) x = static_cast<T>(rng() % (uint64_t(max) + 1));
        else x = static_cast<T>(double(rng() % 100000) / 100000.0 * max);
    }
    return v;
}

inline bool HasAvx2() { return (Rastergem::DetectSimd() >> 9) & 1; }
inline bool HasSse41() { return (Rastergem::DetectSimd() >> 5) & 1; }

}  // namespace geotest
