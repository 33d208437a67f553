// The native platform layer: global blocks, events, threads and locks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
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

// Waits that block before the set comes: an auto-reset event goes to one
// waiter per set, a manual-reset one to all; a wait for any answers the
// index it was given; a wait for all takes nothing until it can take all.
TEST(Events, BlockedWaitersTakeWhatTheSetsGive)
{
    const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    {
        EventHandle e = CreateEventObject(false, false);
        std::atomic<int> woken{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 4; ++i)
            waiters.emplace_back([&] {
                if (WaitAnyEvent(&e, 1, 10000) == 0) ++woken;
            });
        settle();
        for (int sets = 1; sets <= 4; ++sets) {
            SetEventObject(e);
            // The woken thread may be slow to run on a busy machine: wait for it, then
            // give a second one the time to show up if the set woke two.
            for (int i = 0; i < 1000 && woken.load() < sets; ++i) settle();
            settle();
            EXPECT_EQ(woken.load(), sets) << "one waiter per set of an auto-reset event";
        }
        for (auto& t : waiters) t.join();
        EXPECT_EQ(WaitAnyEvent(&e, 1, 0), kWaitTimeout) << "every set was consumed";
        CloseEventObject(e);
    }
    {
        EventHandle quit = CreateEventObject(true, false), work = CreateEventObject(true, false);
        const EventHandle wake[2] = {quit, work};
        std::atomic<int> onWork{0};
        std::vector<std::thread> waiters;
        for (int i = 0; i < 6; ++i)
            waiters.emplace_back([&] {
                if (WaitAnyEvent(wake, 2, 10000) == 1) ++onWork;
            });
        settle();
        SetEventObject(work);
        for (auto& t : waiters) t.join();
        EXPECT_EQ(onWork.load(), 6) << "a manual-reset event releases every waiter and stays set";
        EXPECT_EQ(WaitAnyEvent(wake, 2, 0), 1u);
        CloseEventObject(quit);
        CloseEventObject(work);
    }
    {
        EventHandle a = CreateEventObject(false, false), b = CreateEventObject(false, false);
        const EventHandle both[2] = {a, b};
        std::atomic<bool> done{false};
        std::thread all([&] { done = WaitAllEvents(both, 2, 10000); });
        settle();
        SetEventObject(a);
        settle();
        EXPECT_FALSE(done.load());
        EXPECT_EQ(WaitAnyEvent(&a, 1, 0), 0u) << "a wait for all leaves a part alone";
        SetEventObject(b);
        settle();
        EXPECT_FALSE(done.load());
        EXPECT_EQ(WaitAnyEvent(&b, 1, 0), 0u);
        SetEventObject(a);
        SetEventObject(b);
        all.join();
        EXPECT_TRUE(done.load());
        EXPECT_EQ(WaitAnyEvent(both, 2, 0), kWaitTimeout) << "the wait for all consumed both";
        CloseEventObject(a);
        CloseEventObject(b);
    }
}

// A wait times out no sooner than asked, and leaves nothing behind: a set
// after it goes to the next wait, not to the waiter that gave up.
TEST(Events, TimedOutWaitersLeaveTheEventAlone)
{
    EventHandle e = CreateEventObject(false, false);
    EventHandle many[100];
    for (auto& m : many) m = CreateEventObject(false, false);
    const EventHandle pair[2] = {many[0], e};
    for (int round = 0; round < 2; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitAnyEvent(pair, 2, 40), kWaitTimeout);
        EXPECT_FALSE(WaitAllEvents(many, 100, 20));
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(60));
    }
    SetEventObject(e);
    EXPECT_EQ(WaitAnyEvent(pair, 2, 0), 1u);
    for (auto& m : many) SetEventObject(m);
    EXPECT_TRUE(WaitAllEvents(many, 100, 0));
    for (auto& m : many) CloseEventObject(m);
    CloseEventObject(e);
}

// A wait for all of many events, set one by one from other threads, ends at
// the last; its owner closes the events at once, as the pool does with its
// jobs' done events (a set still at work on a closed event would show here).
TEST(Events, WaitForManySetsThenClose)
{
    for (int round = 0; round < 200; ++round) {
        EventHandle done[70];
        for (auto& d : done) d = CreateEventObject(true, false);
        std::thread a([&] {
            for (int i = 0; i < 70; i += 2) SetEventObject(done[i]);
        });
        std::thread b([&] {
            for (int i = 1; i < 70; i += 2) SetEventObject(done[i]);
        });
        ASSERT_TRUE(WaitAllEvents(done, 70, 10000));
        a.join();
        b.join();
        for (auto& d : done) CloseEventObject(d);
        EventHandle one = CreateEventObject(false, false);
        std::thread s([&] { SetEventObject(one); });
        ASSERT_EQ(WaitAnyEvent(&one, 1, 10000), 0u);
        CloseEventObject(one);
        s.join();
    }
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
