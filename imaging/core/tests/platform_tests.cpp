// The native platform layer: global blocks, events, threads and locks.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "core/platform.h"

using namespace Rastergem::plat;

TEST(GlobalBlocks, ZeroedSizedAndBounded)
{
    auto* p = static_cast<unsigned char*>(GlobalAllocZeroed(100));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GlobalBlockSize(p), 100u);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 7, 100);
    auto* q = static_cast<unsigned char*>(GlobalReAllocBlock(p, 300));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(GlobalBlockSize(q), 300u);
    EXPECT_EQ(q[99], 7);
    EXPECT_EQ(q[299], 0);
    EXPECT_EQ(GlobalReAllocBlock(q, kGlobalBlockLimit), nullptr) << "the old block stays valid";
    EXPECT_EQ(q[0], 7);
    GlobalFreeBlock(q);
    EXPECT_EQ(GlobalAllocZeroed(kGlobalBlockLimit), nullptr);
    GlobalFreeBlock(nullptr);
}

TEST(Events, WaitAllWaitAnyAndResetModes)
{
    EventHandle manual = CreateEventObject(true, false);
    EventHandle automatic = CreateEventObject(false, true);
    EventHandle both[] = {manual, automatic};
    EXPECT_FALSE(WaitAllEvents(both, 2, 10));
    EXPECT_EQ(WaitAnyEvent(both, 2, 0), 1u);
    EXPECT_EQ(WaitAnyEvent(both, 2, 10), kWaitTimeout) << "an auto-reset event is consumed";
    SetEventObject(manual);
    SetEventObject(automatic);
    EXPECT_TRUE(WaitAllEvents(both, 2, 0));
    EXPECT_EQ(WaitAnyEvent(both, 2, 0), 0u) << "a manual-reset event stays set";
    EXPECT_EQ(WaitAnyEvent(&automatic, 1, 0), kWaitTimeout);
    ResetEventObject(manual);
    EXPECT_EQ(WaitAnyEvent(&manual, 1, 0), kWaitTimeout);
    CloseEventObject(manual);
    CloseEventObject(automatic);
}

TEST(Threads, SuspendedStartResumeAndWait)
{
    struct Shared {
        std::atomic<int> runs{0};
        uint32_t id = 0;
    } shared;
    uint32_t id = 0;
    ThreadHandle t = StartThread(
        [](void* arg) -> uint32_t {
            auto* s = static_cast<Shared*>(arg);
            s->id = CurrentThreadId();
            s->runs++;
            return 0;
        },
        &shared, true, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(WaitThread(t, 20)) << "a suspended thread does not run";
    EXPECT_EQ(shared.runs.load(), 0);
    EXPECT_TRUE(ResumeThread(t));
    EXPECT_TRUE(WaitThread(t, kInfinite));
    EXPECT_EQ(shared.runs.load(), 1);
    EXPECT_EQ(shared.id, id);
    EXPECT_NE(id, CurrentThreadId());
    CloseThread(t);
}

TEST(Locks, CriticalSectionIsRecursive)
{
    // On workers with a bounded wait, so that a lock that is not recursive (or
    // stays held after its last leave) fails here instead of hanging the program.
    // A stuck worker and its lock are left alone: nothing is freed under them.
    auto* cs = new CriticalSection;
    for (int round = 0; round < 2; ++round) {
        ThreadHandle t = StartThread(
            [](void* arg) -> uint32_t {
                auto* lock = static_cast<CriticalSection*>(arg);
                LockGuard outer(*lock);
                LockGuard inner(*lock);
                return 0;
            },
            cs, false, nullptr);
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(WaitThread(t, 5000)) << "entering the lock twice on one thread did not return (round " << round
                                         << ")";
        CloseThread(t);
    }
    delete cs;
}

// Timed mutexes: 0 tries once, a held mutex times out, a release reaches a
// waiter that sleeps, and a relay of many hand-overs between two threads (the
// seam workers' pattern) loses none; the live count follows.
TEST(Mutexes, TimedWaitsHandOverAndCount)
{
    const uint64_t live = LiveMutexCount();
    MutexHandle a = CreateMutexObject(), b = CreateMutexObject();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(LiveMutexCount(), live + 2);
    EXPECT_TRUE(WaitMutexObject(a, 0));
    EXPECT_FALSE(WaitMutexObject(a, 0)) << "held: a single try fails";
    EXPECT_FALSE(WaitMutexObject(a, 20)) << "held: the timed wait gives up";
    struct Relay {
        MutexHandle a, b;
        std::atomic<int> got{0};
    } r{a, b};
    // A waiter past its spin, asleep until the release.
    ThreadHandle t = StartThread(
        [](void* p) -> uint32_t {
            auto& r = *static_cast<Relay*>(p);
            if (WaitMutexObject(r.a, kInfinite)) ++r.got;
            ReleaseMutexObject(r.a);
            return 0;
        },
        &r, false, nullptr);
    ASSERT_NE(t, nullptr);
    SleepMs(50);
    ReleaseMutexObject(a);
    EXPECT_TRUE(WaitThread(t, kInfinite));
    CloseThread(t);
    EXPECT_EQ(r.got.load(), 1);
    // Rows handed over one by one, as the seam workers do: the producer holds
    // every row's mutex and releases each when done; the consumer takes each
    // row in turn and releases it again.
    struct Rows {
        std::vector<MutexHandle> m;
        std::atomic<bool> ready{false};
        std::atomic<int> done{0};
    } rows;
    for (int i = 0; i < 3000; ++i) rows.m.push_back(CreateMutexObject());
    t = StartThread(
        [](void* p) -> uint32_t {
            auto& r = *static_cast<Rows*>(p);
            for (MutexHandle m : r.m)
                if (!WaitMutexObject(m, 0)) return 1;
            r.ready = true;
            for (MutexHandle m : r.m) ReleaseMutexObject(m), ++r.done;
            return 0;
        },
        &rows, false, nullptr);
    ASSERT_NE(t, nullptr);
    // Until the producer holds every row, or has ended without.
    while (!rows.ready && !WaitThread(t, 1)) {
    }
    ASSERT_TRUE(rows.ready.load());
    int taken = 0;
    for (MutexHandle m : rows.m)
        if (WaitMutexObject(m, 10000)) ++taken, ReleaseMutexObject(m);
    EXPECT_TRUE(WaitThread(t, kInfinite));
    CloseThread(t);
    EXPECT_EQ(taken, 3000);
    for (MutexHandle m : rows.m) CloseMutexObject(m);
    ReleaseMutexObject(a);
    CloseMutexObject(a);
    CloseMutexObject(b);
    EXPECT_EQ(LiveMutexCount(), live);
}
