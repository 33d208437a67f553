// Native (POSIX) implementation of the platform layer: the linux lane's library and tests.
#include "core/platform.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

namespace Rastergem::plat {

// ---- Thread-local slots ----
// The key destructor runs onThreadExit with the value; by then the slot reads null.
TlsIndex TlsAllocSlot(void (*onThreadExit)(void*))
{
    pthread_key_t key;
    if (pthread_key_create(&key, onThreadExit) != 0) return kTlsOutOfIndexes;
    static_assert(sizeof(pthread_key_t) <= sizeof(TlsIndex));
    return static_cast<TlsIndex>(key);
}
void TlsFreeSlot(TlsIndex index) { pthread_key_delete(static_cast<pthread_key_t>(index)); }
void* TlsGetSlot(TlsIndex index) { return pthread_getspecific(static_cast<pthread_key_t>(index)); }
bool TlsSetSlot(TlsIndex index, void* value) { return pthread_setspecific(static_cast<pthread_key_t>(index), value) == 0; }
uint32_t LastSystemError() { return static_cast<uint32_t>(errno); }

// ---- Locks ----
static_assert(sizeof(pthread_mutex_t) <= 64, "mutex storage too small");

CriticalSection::CriticalSection()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(storage_), &attr);
    pthread_mutexattr_destroy(&attr);
}
CriticalSection::~CriticalSection() { pthread_mutex_destroy(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void CriticalSection::Enter() { pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(storage_)); }
void CriticalSection::Leave() { pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(storage_)); }

// ---- Threads ----
namespace {
std::atomic<uint32_t> gNextThreadId{1};
thread_local uint32_t tThreadId = 0;

struct ThreadShared {
    std::mutex m;
    std::condition_variable cv;
    bool resumed = false;
    bool done = false;
};

struct ThreadRecord {
    std::shared_ptr<ThreadShared> shared;
    std::thread thread;
};

inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

template <class Pred>
bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t ms, Pred pred)
{
    if (ms == kInfinite) {
        cv.wait(lock, pred);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(ms), pred);
}
}  // namespace

namespace {
std::atomic<uint64_t> gLiveThreads{0};
std::atomic<uint64_t> gLiveEvents{0};
}  // namespace

uint64_t LiveThreadCount() { return gLiveThreads.load(); }
uint64_t LiveEventCount() { return gLiveEvents.load(); }

ThreadHandle StartThread(ThreadProc proc, void* arg, bool suspended, uint32_t* id)
{
    auto* rec = new (std::nothrow) ThreadRecord;
    if (!rec) return nullptr;
    const uint32_t tid = gNextThreadId++;
    try {
        rec->shared = std::make_shared<ThreadShared>();
        rec->shared->resumed = !suspended;
        ++gLiveThreads;
        rec->thread = std::thread([shared = rec->shared, proc, arg, tid] {
            tThreadId = tid;
            {
                std::unique_lock<std::mutex> lock(shared->m);
                shared->cv.wait(lock, [&] { return shared->resumed; });
            }
            proc(arg);
            --gLiveThreads;
            std::lock_guard<std::mutex> lock(shared->m);
            shared->done = true;
            shared->cv.notify_all();
        });
    } catch (...) {
        if (!rec->thread.joinable() && rec->shared) --gLiveThreads;
        delete rec;
        return nullptr;
    }
    if (id) *id = tid;
    return rec;
}

bool ResumeThread(ThreadHandle thread)
{
    if (!thread) return false;
    auto& shared = *static_cast<ThreadRecord*>(thread)->shared;
    std::lock_guard<std::mutex> lock(shared.m);
    shared.resumed = true;
    shared.cv.notify_all();
    return true;
}

bool WaitThread(ThreadHandle thread, uint32_t ms)
{
    if (!thread) return false;
    auto* rec = static_cast<ThreadRecord*>(thread);
    std::unique_lock<std::mutex> lock(rec->shared->m);
    return WaitFor(lock, rec->shared->cv, ms, [&] { return rec->shared->done; });
}

void CloseThread(ThreadHandle thread)
{
    if (!thread) return;
    auto* rec = static_cast<ThreadRecord*>(thread);
    if (rec->thread.joinable()) {
        bool done;
        {
            std::lock_guard<std::mutex> lock(rec->shared->m);
            done = rec->shared->done;
        }
        if (done) rec->thread.join();
        else rec->thread.detach();
    }
    delete rec;
}

uint32_t CurrentThreadId()
{
    if (tThreadId == 0) tThreadId = gNextThreadId++;
    return tThreadId;
}

void SleepMs(uint32_t ms)
{
    if (ms == 0) sched_yield();
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Events ----
// One lock guards every event's state, so a wait for all consumes its
// auto-reset events at once. A blocked waiter lists itself on each event it
// waits for; a set hands the event straight to the first listed waiter whose
// wait it completes and wakes that one thread alone (waking them all made
// every set cost a wake-up and a re-check per sleeping pool thread).
namespace {
struct Waiter;
struct WaitLink {
    Waiter* waiter = nullptr;
    WaitLink* prev = nullptr;
    WaitLink* next = nullptr;
};
struct NativeEvent {
    bool manualReset;
    bool signalled;
    WaitLink* head = nullptr;  // waiters in the order they came
    WaitLink* tail = nullptr;
};
struct Waiter {
    NativeEvent* const* events = nullptr;
    uint32_t count = 0;
    bool all = false;
    WaitLink* links = nullptr;
    uint32_t hit = kWaitTimeout;   // written before granted, under the lock
    Waiter* nextWoken = nullptr;
    std::atomic<uint32_t> granted{0};
#if !defined(__linux__)
    std::mutex m;
    std::condition_variable cv;
#endif
};
// Held for a few list steps at a time but taken by every pool thread around
// each job: a holder is usually out before a sleep would begin, so a thread
// that finds it taken spins a little first.
class EventLock {
public:
    EventLock()
    {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
#if defined(PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP)
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
#endif
        pthread_mutex_init(&m_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~EventLock() { pthread_mutex_destroy(&m_); }
    void lock() { pthread_mutex_lock(&m_); }
    void unlock() { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};
EventLock gEventLock;

// Index the wait would return now (0 for a complete wait for all), or kWaitTimeout.
uint32_t Ready(NativeEvent* const* events, uint32_t count, bool all)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (all && !events[i]->signalled) return kWaitTimeout;
        if (!all && events[i]->signalled) return i;
    }
    return all ? 0 : kWaitTimeout;
}

void Consume(NativeEvent* const* events, uint32_t count, bool all, uint32_t hit)
{
    if (!all) {
        if (!events[hit]->manualReset) events[hit]->signalled = false;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!events[i]->manualReset) events[i]->signalled = false;
}

void Link(Waiter& w)
{
    for (uint32_t i = 0; i < w.count; ++i) {
        NativeEvent* e = w.events[i];
        WaitLink& l = w.links[i];
        l.waiter = &w;
        l.prev = e->tail;
        l.next = nullptr;
        (e->tail ? e->tail->next : e->head) = &l;
        e->tail = &l;
    }
}

void Unlink(Waiter& w)
{
    for (uint32_t i = 0; i < w.count; ++i) {
        NativeEvent* e = w.events[i];
        WaitLink& l = w.links[i];
        (l.prev ? l.prev->next : e->head) = l.next;
        (l.next ? l.next->prev : e->tail) = l.prev;
    }
}

#if defined(__linux__)
// The waiter's word: 0 waiting, 1 granted, 2 asleep in the kernel.
void WakeWaiter(Waiter& w)
{
    // The waiter may return as soon as it sees the grant: only the word's
    // address goes to the kernel, and a stray wake-up there is harmless.
    if (w.granted.exchange(1, std::memory_order_release) == 2)
        syscall(SYS_futex, &w.granted, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps until granted or the deadline; true when granted. The next job of a
// pool usually comes within tens of microseconds, sooner than a sleeping
// thread is woken on this host: the waiter spins for a while, then yields a
// few times, before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(100);
constexpr int kYieldTries = 20;

bool Park(Waiter& w, uint32_t ms)
{
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(ms);
    const auto spinEnd = start + std::min<std::chrono::steady_clock::duration>(kSpinTime, deadline - start);
    do {
        for (int i = 0; i < 64; ++i) {
            if (w.granted.load(std::memory_order_acquire) == 1) return true;
            CpuPause();
        }
    } while (std::chrono::steady_clock::now() < spinEnd);
    for (int i = 0; i < kYieldTries; ++i) {
        if (w.granted.load(std::memory_order_acquire) == 1) return true;
        sched_yield();
    }
    uint32_t waiting = 0;
    if (!w.granted.compare_exchange_strong(waiting, 2, std::memory_order_acquire)) return true;
    while (w.granted.load(std::memory_order_acquire) != 1) {
        timespec ts, *tsp = nullptr;
        if (ms != kInfinite) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= left.zero()) return false;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            ts.tv_sec = time_t(ns / 1000000000);
            ts.tv_nsec = long(ns % 1000000000);
            tsp = &ts;
        }
        syscall(SYS_futex, &w.granted, FUTEX_WAIT_PRIVATE, 2, tsp, nullptr, 0);
    }
    return true;
}
#else
void WakeWaiter(Waiter& w)
{
    std::lock_guard<std::mutex> lock(w.m);
    w.granted.store(1, std::memory_order_release);
    w.cv.notify_one();
}

bool Park(Waiter& w, uint32_t ms)
{
    std::unique_lock<std::mutex> lock(w.m);
    return WaitFor(lock, w.cv, ms, [&] { return w.granted.load(std::memory_order_acquire) != 0; });
}
#endif

// Under the lock: completes the listed waits that the event's new state lets
// finish, first come first served, while the event stays signalled. The
// waiters are woken last: a woken waiter may close the event at once.
void GrantWaiters(NativeEvent* e)
{
    Waiter* woken = nullptr;
    for (WaitLink* l = e->head; l && e->signalled;) {
        Waiter& w = *l->waiter;
        const uint32_t hit = Ready(w.events, w.count, w.all);
        if (hit == kWaitTimeout) {
            l = l->next;
            continue;
        }
        Consume(w.events, w.count, w.all, hit);
        Unlink(w);
        w.hit = hit;
        w.nextWoken = woken;
        woken = &w;
        l = e->head;  // the granted waiter may have been listed here more than once
    }
    while (woken) {
        Waiter* w = woken;
        woken = w->nextWoken;  // read before the wake-up: the record ends with the wait
        WakeWaiter(*w);
    }
}

uint32_t WaitEvents(const EventHandle* handles, uint32_t count, uint32_t ms, bool all)
{
    auto* events = reinterpret_cast<NativeEvent* const*>(handles);
    std::unique_lock<EventLock> lock(gEventLock);
    uint32_t hit = Ready(events, count, all);
    if (hit != kWaitTimeout) {
        Consume(events, count, all, hit);
        return hit;
    }
    if (ms == 0) return kWaitTimeout;
    WaitLink few[64];
    std::unique_ptr<WaitLink[]> many;
    if (count > 64) many.reset(new (std::nothrow) WaitLink[count]);
    if (count > 64 && !many) {
        // No room to list the wait: look again every millisecond instead.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            lock.unlock();
            SleepMs(1);
            lock.lock();
            hit = Ready(events, count, all);
            if (hit != kWaitTimeout) {
                Consume(events, count, all, hit);
                return hit;
            }
            if (ms != kInfinite && std::chrono::steady_clock::now() >= deadline) return kWaitTimeout;
        }
    }
    Waiter w;
    w.events = events;
    w.count = count;
    w.all = all;
    w.links = many ? many.get() : few;
    Link(w);
    lock.unlock();
    if (Park(w, ms)) return w.hit;
    lock.lock();
    if (w.granted.load(std::memory_order_relaxed) == 1) return w.hit;  // granted as the time ran out
    Unlink(w);
    return kWaitTimeout;
}
}  // namespace

namespace {
struct NativeMutex {
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> held{false};
    std::atomic<uint32_t> waiters{0};
    bool TryTake()
    {
        bool expected = false;
        return held.compare_exchange_strong(expected, true);
    }
};
std::atomic<uint64_t> gLiveMutexes{0};
// A holder usually releases within microseconds (rows handed between two
// workers): a short spin spares the sleep and wake-up of a blocking wait. On a
// loaded machine the holder may have lost its processor: the waiter then
// yields a few times, which can hand the processor to the holder, before it
// blocks; spinning on would only hold a processor the holder needs.
constexpr int kMutexSpinTries = 256, kMutexYieldTries = 16;
}  // namespace

MutexHandle CreateMutexObject()
{
    auto* m = new (std::nothrow) NativeMutex;
    if (m) ++gLiveMutexes;
    return m;
}

void CloseMutexObject(MutexHandle mutex)
{
    if (!mutex) return;
    delete static_cast<NativeMutex*>(mutex);
    --gLiveMutexes;
}

bool WaitMutexObject(MutexHandle mutex, uint32_t ms)
{
    if (!mutex) return false;
    auto* m = static_cast<NativeMutex*>(mutex);
    if (m->TryTake()) return true;
    if (ms == 0) return false;
    for (int i = 0; i < kMutexSpinTries; ++i) {
        if (!m->held.load(std::memory_order_relaxed) && m->TryTake()) return true;
        CpuPause();
    }
    for (int i = 0; i < kMutexYieldTries; ++i) {
        sched_yield();
        if (!m->held.load(std::memory_order_relaxed) && m->TryTake()) return true;
    }
    std::unique_lock<std::mutex> lock(m->m);
    ++m->waiters;
    const bool ok = WaitFor(lock, m->cv, ms, [&] { return m->TryTake(); });
    --m->waiters;
    return ok;
}

void ReleaseMutexObject(MutexHandle mutex)
{
    if (!mutex) return;
    auto* m = static_cast<NativeMutex*>(mutex);
    m->held.store(false);
    // A waiter counts itself before its last try under the lock: either it sees
    // the release, or the release sees it and wakes it.
    if (m->waiters.load() > 0) {
        std::lock_guard<std::mutex> lock(m->m);
        m->cv.notify_one();
    }
}

uint64_t LiveMutexCount() { return gLiveMutexes.load(); }

EventHandle CreateEventObject(bool manualReset, bool signalled)
{
    auto* e = new (std::nothrow) NativeEvent{manualReset, signalled};
    if (e) ++gLiveEvents;
    return e;
}

void CloseEventObject(EventHandle event)
{
    if (!event) return;
    delete static_cast<NativeEvent*>(event);
    --gLiveEvents;
}

void SetEventObject(EventHandle event)
{
    std::lock_guard<EventLock> lock(gEventLock);
    auto* e = static_cast<NativeEvent*>(event);
    e->signalled = true;
    GrantWaiters(e);
}

void ResetEventObject(EventHandle event)
{
    std::lock_guard<EventLock> lock(gEventLock);
    static_cast<NativeEvent*>(event)->signalled = false;
}

bool WaitAllEvents(const EventHandle* events, uint32_t count, uint32_t ms)
{
    if (count == 0) return true;
    return WaitEvents(events, count, ms, true) != kWaitTimeout;
}

uint32_t WaitAnyEvent(const EventHandle* events, uint32_t count, uint32_t ms)
{
    if (count == 0 || count > 64) return kWaitTimeout;
    return WaitEvents(events, count, ms, false);
}

// ---- Global memory blocks ----
// A header in front of each block keeps its size (GlobalSize).
// GlobalSize answers 0 for a pointer that is no block; so does GlobalBlockSize, by a
// list of the live blocks (never destroyed: blocks may be freed during exit).
namespace {
constexpr size_t kHeader = 16;
uint64_t& HeaderSize(void* block) { return *reinterpret_cast<uint64_t*>(static_cast<unsigned char*>(block) - kHeader); }

std::mutex gBlockLock;
std::unordered_set<void*>& LiveBlocks()
{
    static auto* live = new std::unordered_set<void*>;
    return *live;
}

void* Track(void* block)
{
    std::lock_guard<std::mutex> g(gBlockLock);
    LiveBlocks().insert(block);
    return block;
}

void Untrack(void* block)
{
    std::lock_guard<std::mutex> g(gBlockLock);
    LiveBlocks().erase(block);
}

}  // namespace

// Image-sized blocks come freshly mapped from the C library, and their first
// touch costs a page fault per 4 KB (about a third of a 24 MP decode): large
// pages, where the system offers them, take one fault per 2 MB.
void AdviseLargePages(void* p, size_t n)
{
#ifdef MADV_HUGEPAGE
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    if (n < 4 * kLarge) return;
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + n) & ~(kLarge - 1);
    if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);  // advice only: failure changes nothing
#else
    (void)p, (void)n;
#endif
}

void* GlobalAllocZeroed(uint64_t size)
{
    if (size >= kGlobalBlockLimit) return nullptr;
    auto* p = static_cast<unsigned char*>(std::calloc(1, kHeader + static_cast<size_t>(size)));
    if (!p) return nullptr;
    AdviseLargePages(p, kHeader + static_cast<size_t>(size));
    *reinterpret_cast<uint64_t*>(p) = size;
    return Track(p + kHeader);
}

void* GlobalReAllocBlock(void* block, uint64_t size)
{
    if (size >= kGlobalBlockLimit) return nullptr;
    if (!block) return GlobalAllocZeroed(size);
    const uint64_t old = HeaderSize(block);
    auto* p = static_cast<unsigned char*>(std::realloc(static_cast<unsigned char*>(block) - kHeader, kHeader + static_cast<size_t>(size)));
    if (!p) return nullptr;
    Untrack(block);
    *reinterpret_cast<uint64_t*>(p) = size;
    if (size > old) std::memset(p + kHeader + old, 0, static_cast<size_t>(size - old));
    return Track(p + kHeader);
}

void GlobalFreeBlock(void* block)
{
    if (!block) return;
    Untrack(block);
    std::free(static_cast<unsigned char*>(block) - kHeader);
}

uint64_t GlobalBlockSize(void* block)
{
    if (!block) return 0;
    std::lock_guard<std::mutex> g(gBlockLock);
    return LiveBlocks().count(block) ? HeaderSize(block) : 0;
}

// ---- Miscellaneous ----
LocalClock LocalTimeOfDay()
{
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    return {t.tm_hour, t.tm_min, t.tm_sec};
}

void DebugOutput(const char*) {}

}  // namespace Rastergem::plat
