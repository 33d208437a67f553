// The worker pool: band splits, the decision to use the pool, pooled output
// equal to single-threaded output, more jobs than one wait covers, error
// order, cancellation and time-out. The pool starts once per process, so the
// lifecycle cases run in a fresh copy of this program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/buffers.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/pool.h"
#include "rastergem_core.h"
#include "fp_control.h"

using namespace Rastergem;

namespace {

// The function-local static applies the settings once, before the pool starts, whichever test
// comes first; a test may also be run alone, so each one that needs the pool calls this. The
// threshold tests rely on the frequency of 5: with 4 threads, an operation needs more than 20 rows
// to be split.
void EnsurePool()
{
    static bool once = [] {
        _rg6_SetWorkerThreadCallbackFrequency(5);
        _rg6_SetWorkerThreadPoolSize(8);
        _rg6_Initialize("");
        return true;
    }();
    (void)once;
    ASSERT_TRUE(GetThreadPool() && GetThreadPool()->IsRunning());
}

// Sets the thread count for one scope. The destructor sets it to 4, not to the value found before,
// so the tests take 4 as the resting value.
struct ThreadsPerJob {
    explicit ThreadsPerJob(uint32_t n) { _rg6_SetWorkerThreadCount(n); }
    ~ThreadsPerJob() { _rg6_SetWorkerThreadCount(4); }
};

// A job that sleeps sleepMs before each of its steps and then answers code. The two counters are
// shared by all jobs of one Jobs object and may be null.
struct TestJob : CRGThreadData {
    uint32_t code = 0;
    uint32_t sleepMs = 0;
    uint32_t steps = 1;
    std::atomic<int>* running = nullptr;
    std::atomic<int>* ran = nullptr;
};

// The cast needs every record to be a TestJob. The body leaves its loop early on a refused report
// or on the cancel flag, but passes the counters below on each path, so ran counts cancelled jobs
// as well.
void TestJobFunction(CRGThreadData* record)
{
    auto* job = static_cast<TestJob*>(record);
    RunJobBody(*job, [job]() -> uint32_t {
        if (job->running) ++*job->running;
        uint32_t c = 0;
        for (uint32_t i = 0; i < job->steps; ++i) {
            if (job->sleepMs) plat::SleepMs(job->sleepMs);
            // A refused report leaves its code in c, which ends the loop here and is returned
            // below.
            if (!ReportProgress(c, i + 1, job->steps)) break;
            if (job->cancel && !job->hasProgress) break;  // no callback: the flag itself stops it
        }
        // Counted before running drops, so once running is back at 0, each job that had entered
        // its body is in ran too.
        if (job->ran) ++*job->ran;
        if (job->running) --*job->running;
        // A code from the progress report wins over the job's own, so a cancelled job answers as
        // cancelled even if it was set up to fail.
        return c ? c : job->code;
    });
}

// Owns the jobs and lists them in the same order in records, as RunJobs takes them. The jobs point
// at the counters in here, so the object has to outlive the run that uses it.
struct Jobs {
    std::vector<std::unique_ptr<TestJob>> owned;
    RGArray<CRGThreadData*> records;
    std::atomic<int> running{0}, ran{0};
    explicit Jobs(uint32_t n, uint32_t sleepMs = 0, uint32_t steps = 1)
    {
        records.SetSize(n);
        for (uint32_t i = 0; i < n; ++i) {
            owned.emplace_back(new TestJob);
            owned.back()->sleepMs = sleepMs;
            owned.back()->steps = steps;
            owned.back()->running = &running;
            owned.back()->ran = &ran;
            records[i] = owned.back().get();
        }
    }
};

// Refuses the first report already. The user value carries the address of an int that counts the
// calls.
RGBOOL RG_CALL Stop(uint32_t, uint32_t, RGUserValue calls) { return ++*reinterpret_cast<int*>(calls), 0; }
// Accepts each report but keeps only those out of 100, the percentages, so that step counts with
// another total do not mix into the sequence the tests check.
RGBOOL RG_CALL Go(uint32_t done, uint32_t total, RGUserValue seen)
{
    auto* v = reinterpret_cast<std::vector<uint32_t>*>(seen);
    if (total == 100) v->push_back(done);
    return 1;
}

}  // namespace

TEST(PoolBands, SplitsAlongRowsAndColumns)
{
    // Band i runs from edges[i] to edges[i + 1], so n bands need n + 1 edges; for n = 0 the list
    // is empty and the loop below does not run.
    struct Case { uint32_t extent, n; std::vector<uint32_t> edges; };
    // The last band takes the remainder: 103 / 4 gives 25, so three bands have 25 rows and the
    // last has 28. With 3 / 4 the step is 0, which makes three empty bands and one with all 3
    // rows.
    const Case cases[] = {
        {103, 4, {0, 25, 50, 75, 103}}, {3, 4, {0, 0, 0, 0, 3}}, {10, 1, {0, 10}}, {7, 0, {}},
    };
    for (const Case& c : cases) {
        RGArray<JobRect> rows, cols;
        // The same extent is cut once as height and once as width, with 9 as the uncut side, so
        // one list of edges serves both.
        SplitRowsIntoJobs(rows, 9, c.extent, c.n);
        SplitColumnsIntoJobs(cols, c.extent, 9, c.n);
        ASSERT_EQ(rows.Count(), c.n);
        for (uint32_t i = 0; i < c.n; ++i) {
            EXPECT_EQ(rows[i].top, c.edges[i]);
            EXPECT_EQ(rows[i].bottom, c.edges[i + 1]);
            EXPECT_EQ(rows[i].left, 0u);
            EXPECT_EQ(rows[i].right, 9u);
            EXPECT_EQ(cols[i].left, c.edges[i]);
            EXPECT_EQ(cols[i].right, c.edges[i + 1]);
            EXPECT_EQ(cols[i].bottom, 9u);
        }
    }
}

TEST(PoolBands, WhenAnOperationUsesThePool)
{
    EnsurePool();
    ThreadsPerJob four(4);
    EXPECT_EQ(GetWorkerThreadCount(), 4u);
    EXPECT_EQ(BandCountFor(0, 20), 1u) << "20 is not greater than 5 x 4";
    EXPECT_EQ(BandCountFor(0, 21), 4u);
    // The flag overrides the size: 1000 rows would otherwise be far above the threshold.
    EXPECT_EQ(BandCountFor(kRgNoWorkerPool, 1000), 1u);
    // With one thread a job, splitting gains nothing, so no size leads to the pool.
    _rg6_SetWorkerThreadCount(1);
    EXPECT_FALSE(UseWorkerPool(0));
    EXPECT_EQ(BandCountFor(0, 1000), 1u);
    _rg6_SetWorkerThreadCount(4);
    // On a worker the pool is never used again: a band waiting for it could wait for itself.
    std::atomic<int> nestedUse{-1};
    // 100 rows are above the threshold of 20, so the bands do run on workers. nestedUse starts at
    // -1, which tells a band that never ran from one that got the answer no.
    RunBandJobs(0, 10, 100, BandSplit::Rows, [&](const JobRect&) -> uint32_t {
        nestedUse = UseWorkerPool(0) ? 1 : 0;
        return 0;
    });
    EXPECT_EQ(nestedUse.load(), 0);
}

TEST(PoolBands, PooledOutputEqualsSingleThreaded)
{
    EnsurePool();
    // 203 rows are more than 5 x 7 and divide into seven bands of 29.
    ThreadsPerJob bands(7);
    const uint32_t w = 317, h = 203;
    std::vector<uint8_t> src(w * h * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    // A 3x3 box over each channel: every band reads rows outside its own.
    auto run = [&](uint32_t flags, std::set<uint32_t>* threads) {
        // Both runs share this code and differ only in flags. Without a thread set, the
        // single-threaded run also skips the wait below, which a lone band could only sit out to
        // its limit.
        std::vector<uint8_t> dst(src.size(), 0);
        std::mutex m;
        std::atomic<int> started{0};
        const uint32_t code = RunBandJobs(flags, w, h, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
            {
                // The lock covers only the set of thread ids. The filter runs outside it, as each
                // band writes its own rows of dst and src is only read.
                std::lock_guard<std::mutex> g(m);
                if (threads) threads->insert(plat::CurrentThreadId());
            }
            // The first band holds on until a second one has started, so that
            // a loaded machine cannot let one worker take every band.
            if (threads && started.fetch_add(1) == 0)
                for (int i = 0; i < 5000 && started.load() < 2; ++i) plat::SleepMs(1);
            for (uint32_t y = band.top; y < band.bottom; ++y)
                for (uint32_t x = 0; x < w; ++x)
                    for (uint32_t c = 0; c < 3; ++c) {
                        uint32_t sum = 0, n = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx) {
                                // Signed, so that the row above row 0 becomes -1 and is skipped,
                                // rather than wrapping to a huge index.
                                const int yy = static_cast<int>(y) + dy, xx = static_cast<int>(x) + dx;
                                if (yy < 0 || xx < 0 || yy >= static_cast<int>(h) || xx >= static_cast<int>(w)) continue;
                                sum += src[(static_cast<size_t>(yy) * w + xx) * 3 + c];
                                ++n;
                            }
                        // n is the number of neighbours inside the picture: 4 in a corner, 6 on an
                        // edge, 9 elsewhere. It cannot be 0, because the pixel itself counts.
                        dst[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(sum / n);
                    }
            return 0;
        });
        EXPECT_EQ(code, 0u);
        return dst;
    };
    std::set<uint32_t> threads;
    const std::vector<uint8_t> single = run(kRgNoWorkerPool, nullptr);
    const std::vector<uint8_t> pooled = run(0, &threads);
    EXPECT_EQ(single, pooled);
    EXPECT_GT(threads.size(), 1u) << "the bands ran on several workers";
    // With this kind of split the calling thread only waits; it takes no band itself.
    EXPECT_EQ(threads.count(plat::CurrentThreadId()), 0u);
}

TEST(PoolBands, DealtRowsCutSeveralPiecesPerThreadCoveringEveryRowOnce)
{
    EnsurePool();
    ThreadsPerJob four(4);
    // Height, then pieces: two per thread, none under 16 rows, never fewer than the threads.
    const std::pair<uint32_t, uint32_t> cases[] = {{1000, 8}, {100, 6}, {21, 4}, {20, 1}};
    for (const auto& [h, pieces] : cases) {
        std::mutex m;
        std::vector<JobRect> seen;
        // One counter per row. Bands run at the same time, so seen and rows are changed under the
        // lock.
        std::vector<int> rows(h, 0);
        const uint32_t code = RunBandJobs(0, 9, h, BandSplit::DealtRows, [&](const JobRect& band) -> uint32_t {
            std::lock_guard<std::mutex> g(m);
            seen.push_back(band);
            for (uint32_t y = band.top; y < band.bottom; ++y) ++rows[y];
            return 0;
        });
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(seen.size(), pieces) << h;
        for (const JobRect& b : seen) EXPECT_TRUE(b.left == 0 && b.right == 9 && b.top < b.bottom) << h;
        // Counting the ones finds both errors: a row left out stays 0 and a row done twice is 2,
        // and either makes the count fall short of h.
        EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), int(h)) << h;
    }
}

// Pulled pieces: about eight a thread, none under four rows, never fewer than
// the threads; every row once; a failed piece's code ends the run and a
// refused report cancels it; the waiting thread's average only climbs.
TEST(PoolBands, PulledRowsCoverEveryRowOnceAndStopOnFailureOrCancel)
{
    EnsurePool();
    ThreadsPerJob four(4);
    // For four threads: 8 x 4 = 32 pieces for 1000 rows, 100 / 4 = 25, and 21 / 4 = 5. Three rows
    // give three pieces, as a piece needs at least one row.
    const std::pair<uint32_t, uint32_t> counts[] = {{1000, 32}, {100, 25}, {21, 5}, {3, 3}};
    for (const auto& [h, pieces] : counts) EXPECT_EQ(detail::PulledPieceCount(4, h), pieces) << h;
    for (uint32_t h : {1000u, 100u, 21u, 20u}) {
        std::mutex m;
        std::vector<JobRect> seen;
        std::vector<int> rows(h, 0);
        const uint32_t code = RunBandJobs(0, 9, h, BandSplit::PulledRows, [&](const JobRect& band) -> uint32_t {
            std::lock_guard<std::mutex> g(m);
            seen.push_back(band);
            for (uint32_t y = band.top; y < band.bottom; ++y) ++rows[y];
            return 0;
        });
        EXPECT_EQ(code, 0u);
        // 20 rows stay below the pool's threshold and come as one piece, whatever PulledPieceCount
        // would say.
        EXPECT_EQ(seen.size(), h > 20 ? detail::PulledPieceCount(4, h) : 1u) << h;
        for (const JobRect& b : seen) EXPECT_TRUE(b.left == 0 && b.right == 9 && b.top < b.bottom) << h;
        EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), int(h)) << h;
    }

    std::atomic<int> ran{0};
    const uint32_t failed = RunBandJobs(0, 9, 1000, BandSplit::PulledRows, [&](const JobRect& band) -> uint32_t {
        ++ran;
        // The first piece fails at once while the others sleep for 20 ms, so the failure is known
        // long before the 32 pieces could all be taken.
        if (band.top == 0) return 7u;
        plat::SleepMs(20);
        return 0u;
    });
    EXPECT_EQ(failed, 7u);
    EXPECT_LT(ran.load(), 32) << "no piece is taken after the failure";

    std::vector<uint32_t> seenPercent;
    _rg6_SetCallback(Go, reinterpret_cast<RGUserValue>(&seenPercent));
    {
        OperationScope scope;
        // 200 rows at 1 ms each keep the run going long enough for the waiting thread to report
        // several times.
        const uint32_t code = RunBandJobs(0, 9, 200, BandSplit::PulledRows, [&](const JobRect& band) -> uint32_t {
            uint32_t c = 0;
            for (uint32_t y = band.top; y < band.bottom; ++y) {
                plat::SleepMs(1);
                // Progress is counted within the piece, from 1 up to its own height. On a refusal
                // c holds the code to return.
                if (!ReportProgress(c, y - band.top + 1, band.bottom - band.top)) return c;
            }
            return c;
        });
        EXPECT_EQ(code, 0u);
    }
    // The callback holds the address of a local vector, so it is removed before that goes out of
    // scope.
    _rg6_SetCallback(nullptr, 0);
    EXPECT_FALSE(seenPercent.empty());
    for (size_t i = 0; i < seenPercent.size(); ++i) {
        EXPECT_LE(seenPercent[i], 100u);
        if (i) EXPECT_GE(seenPercent[i], seenPercent[i - 1]);
    }

    int calls = 0;
    std::atomic<int> pieces{0};
    _rg6_SetCallback(Stop, reinterpret_cast<RGUserValue>(&calls));
    {
        OperationScope scope;
        // The rows take 2 ms each, about 60 ms for a piece of some 31 rows, so the refused report
        // arrives while the first pieces are still at work.
        const uint32_t code = RunBandJobs(0, 9, 1000, BandSplit::PulledRows, [&](const JobRect& band) -> uint32_t {
            ++pieces;
            uint32_t c = 0;
            for (uint32_t y = band.top; y < band.bottom; ++y) {
                plat::SleepMs(2);
                if (!ReportProgress(c, y - band.top + 1, band.bottom - band.top)) return c;
            }
            return c;
        });
        // 14 is the answer to a refused report, here as for RunJobs with plain jobs.
        EXPECT_EQ(code, 14u);
    }
    _rg6_SetCallback(nullptr, 0);
    EXPECT_GE(calls, 1);
    EXPECT_LT(pieces.load(), 32) << "no piece is taken after the cancel";
}

// With the calling thread beside the workers: every row once, a failed piece's
// code returned (the caller's own or a worker's); and with every worker held by
// another thread's run, the caller does all the pieces and withdraws its queued
// jobs instead of waiting for workers that cannot come.
TEST(PoolBands, PulledRowsBesideCoverEveryRowAndNeedNoFreeWorker)
{
    EnsurePool();
    ThreadsPerJob four(4);
    for (uint32_t h : {1000u, 100u, 21u}) {
        std::mutex m;
        std::vector<int> rows(h, 0);
        const uint32_t code = RunBandJobs(0, 9, h, BandSplit::PulledRowsBeside, [&](const JobRect& band) -> uint32_t {
            std::lock_guard<std::mutex> g(m);
            for (uint32_t y = band.top; y < band.bottom; ++y) ++rows[y];
            return 0;
        });
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), int(h)) << h;
    }
    // One failing row lies in the first piece and one near the end, so the code has to come
    // through whichever thread happens to take that piece.
    for (uint32_t failing : {0u, 996u}) {
        const uint32_t code = RunBandJobs(0, 9, 1000, BandSplit::PulledRowsBeside, [&](const JobRect& band) -> uint32_t {
            return band.top <= failing && failing < band.bottom ? 9u : 0u;
        });
        EXPECT_EQ(code, 9u) << failing;
    }

    const uint32_t workers = GetThreadPool()->WorkerCount();
    std::atomic<uint32_t> held{0};
    std::atomic<bool> release{false}, timedOut{false};
    std::thread holder([&] {
        ThreadsPerJob all(workers);
        // One band for each worker. The height of 6 x workers is just enough for the pool to be
        // used, as it has to exceed 5 x workers: for 8 workers, 48 rows against 40.
        RunBandJobs(0, 1, 6 * workers, BandSplit::Rows, [&](const JobRect&) -> uint32_t {
            ++held;
            // Holds the worker until the main thread is done. The limit of 5000 sleeps keeps a run
            // that waits for these workers from hanging the test; it sets timedOut instead.
            for (int i = 0; i < 5000 && !release; ++i) plat::SleepMs(1);
            if (!release) timedOut = true;
            return 0;
        });
    });
    while (held < workers) plat::SleepMs(1);
    std::vector<int> rows(400, 0);
    std::set<std::thread::id> threads;
    std::mutex m;
    // Starts only once held has reached the number of workers, so none is free and the caller has
    // to do all the pieces itself.
    const uint32_t code = RunBandJobs(0, 9, 400, BandSplit::PulledRowsBeside, [&](const JobRect& band) -> uint32_t {
        std::lock_guard<std::mutex> g(m);
        threads.insert(std::this_thread::get_id());
        for (uint32_t y = band.top; y < band.bottom; ++y) ++rows[y];
        return 0;
    });
    // Released only after the run has returned. If that run had needed a worker, the bands above
    // would have reached their limit first and set timedOut.
    release = true;
    holder.join();
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(timedOut.load()) << "the run waited for a held worker";
    EXPECT_EQ(std::count(rows.begin(), rows.end(), 1), 400);
    EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(PoolJobs, MoreJobsThanOneWaitTakesWithAndWithoutProgress)
{
    EnsurePool();
    Jobs plain(200);
    EXPECT_EQ(GetThreadPool()->RunJobs(&TestJobFunction, plain.records), 0u);
    EXPECT_EQ(plain.ran.load(), 200);
    // The test never sets jobIndex; RunJobs gives each record its place in the list.
    for (uint32_t i = 0; i < 200; ++i) EXPECT_EQ(plain.records[i]->jobIndex, i);

    // Slices of the callback interval over 130 events: groups seen complete stay complete.
    std::vector<uint32_t> seen;
    _rg6_SetCallback(Go, reinterpret_cast<RGUserValue>(&seen));
    {
        OperationScope scope;
        // Three steps of 2 ms for each of 130 jobs, so that groups of jobs finish at different
        // times while the waiting thread reports.
        Jobs slow(130, 2, 3);
        EXPECT_EQ(GetThreadPool()->RunJobs(&TestJobFunction, slow.records), 0u);
        EXPECT_EQ(slow.ran.load(), 130);
        // The last report, step 3 of 3, leaves exactly 100, so comparing doubles for equality
        // works here.
        for (auto& j : slow.owned) EXPECT_EQ(j->percentDone.load(), 100.0);
    }
    _rg6_SetCallback(nullptr, 0);
    EXPECT_FALSE(seen.empty()) << "the waiting thread reported the average";
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);

    RGArray<CRGThreadData*> none;
    // An empty list is refused with code 5 rather than counted as a success.
    EXPECT_EQ(GetThreadPool()->RunJobs(&TestJobFunction, none), 5u);
}

struct FpJob : CRGThreadData {
    FpControl seen;
};
// Notes the modes as the job function finds them on the worker. It does not go through RunJobBody
// and sets no code, and the run is still expected to answer 0.
void RecordFpJob(CRGThreadData* record) { static_cast<FpJob*>(record)->seen = CaptureFpControl(); }

// A job computes with the rounding and precision of the thread that handed it
// out: new threads start with other x87 precision under Wine, and the
// runtime's x87 maths would give pooled bytes unlike single-threaded ones.
TEST(PoolJobs, JobsComputeWithTheSubmittersRoundingAndPrecision)
{
#if defined(__i386__) || defined(__x86_64__)
    EnsurePool();
    const FpControl saved = CaptureFpControl();
    // The two sets differ in both words, so a worker that took over the modes once and kept them
    // would fail in the second round.
    for (const auto& modes : {std::pair<uint16_t, uint32_t>{0x0700, 0x2000}, {0x0E00, 0xE000}}) {
        FpControl want = saved;
        // Only the mode bits are replaced; the other bits of the control word stay as they were on
        // this thread.
        want.x87 = static_cast<uint16_t>((saved.x87 & ~kX87Modes) | modes.first);
        want.mxcsr = (saved.mxcsr & ~kMxcsrModes) | modes.second;
        std::vector<std::unique_ptr<FpJob>> owned;
        RGArray<CRGThreadData*> records;
        records.SetSize(16);
        for (uint32_t i = 0; i < 16; ++i) owned.emplace_back(new FpJob), records[i] = owned.back().get();
        // The changed modes are in force only around RunJobs and are put back before any check, so
        // a failing ASSERT cannot leave them set for later tests.
        AdoptFpControl(want);
        const uint32_t code = GetThreadPool()->RunJobs(&RecordFpJob, records);
        AdoptFpControl(saved);
        EXPECT_EQ(code, 0u);
        for (auto& j : owned) {
            ASSERT_TRUE(j->seen.valid);
            EXPECT_EQ(j->seen.x87 & kX87Modes, modes.first);
            EXPECT_EQ(j->seen.mxcsr & kMxcsrModes, modes.second);
        }
    }
#else
    GTEST_SKIP() << "x86 only";
#endif
}

TEST(PoolJobs, FirstFailureInRecordOrderAndCancellation)
{
    EnsurePool();
    Jobs failing(4);
    // Both jobs fail, and the answer has to be the 3 of record 0, whichever of them finishes
    // first.
    failing.owned[1]->code = 7;
    failing.owned[0]->code = 3;
    EXPECT_EQ(GetThreadPool()->RunJobs(&TestJobFunction, failing.records), 3u);

    int calls = 0;
    _rg6_SetCallback(Stop, reinterpret_cast<RGUserValue>(&calls));
    {
        OperationScope scope;
        // 40 steps of 5 ms would take at least 200 ms, so the refusal reaches the jobs well before
        // they are done.
        Jobs slow(6, 5, 40);
        EXPECT_EQ(GetThreadPool()->RunJobs(&TestJobFunction, slow.records), 14u);
        // RunJobs must not return while a job is running: the records and counters are destroyed
        // at the end of this block.
        EXPECT_EQ(slow.running.load(), 0) << "every band stopped before the answer";
        // All six are counted, since a cancelled job still enters its body and leaves it through
        // the break.
        EXPECT_EQ(slow.ran.load(), 6);
        EXPECT_LT(slow.owned[0]->percentDone.load(), 100.0);
    }
    EXPECT_GE(calls, 1);
    _rg6_SetCallback(nullptr, 0);
}

namespace {
// Runs in a fresh copy of the program (threadsafe death-test style): exits 0 when all held.
int LifecycleChild(int which)
{
    auto fail = [](int line) { std::fprintf(stderr, "failed at line %d\n", line); return line; };
    if (which == 0) {  // Exit stops for good
        if (!_rg6_Initialize("x") || !GetThreadPool()->IsRunning()) return fail(__LINE__);
        _rg6_Exit();
        // The pool object can still be asked after Exit; it answers that it is stopped, and
        // operations no longer choose it.
        if (GetThreadPool()->IsRunning() || UseWorkerPool(0)) return fail(__LINE__);
        _rg6_Initialize("x");
        if (GetThreadPool()->IsRunning()) return fail(__LINE__);
        Jobs j(3);
        // A stopped pool refuses jobs with 89.
        if (GetThreadPool()->RunJobs(&TestJobFunction, j.records) != 89) return fail(__LINE__);
        // Operations still work, on the calling thread.
        uint32_t calls = 0;
        // 1000 rows would normally be split. With the pool stopped, one call has to receive them
        // all: a band that ends earlier returns 5, and a second call shows in calls, which needs
        // no lock on a single thread.
        if (RunBandJobs(0, 10, 1000, BandSplit::Rows, [&](const JobRect& b) { ++calls; return b.bottom == 1000 ? 0u : 5u; }) != 0 || calls != 1)
            return fail(__LINE__);
        return 0;
    }
    if (which == 1) {  // InitializeEx with bit 0 leaves the pool stopped
        // InitializeEx still reports success; only the pool stays stopped, so RunJobs answers 89
        // as it does after Exit.
        if (!_rg6_InitializeEx("x", 1) || GetThreadPool()->IsRunning()) return fail(__LINE__);
        Jobs j(3);
        if (GetThreadPool()->RunJobs(&TestJobFunction, j.records) != 89) return fail(__LINE__);
        return 0;
    }
    // Time-out without a progress callback: 84, with no job left running.
    _rg6_SetWorkerThreadTimeout(1);
    _rg6_Initialize("x");
    // Each job would sleep 5 x 20 ms. With no callback set, it is the cancel flag, looked at after
    // each step in TestJobFunction, that ends it early.
    Jobs slow(8, 20, 5);
    if (GetThreadPool()->RunJobs(&TestJobFunction, slow.records) != 84) return fail(__LINE__);
    // All eight bodies were entered and left before RunJobs answered, so the jobs can be destroyed
    // on return.
    if (slow.running.load() != 0 || slow.ran.load() != 8) return fail(__LINE__);
    _rg6_Exit();
    return 0;
}
}  // namespace

TEST(PoolLifecycle, StartsOnceStopsForGoodAndTimesOut)
{
    // In this style the child starts the program anew and runs only this test, so it finds a pool
    // that was never started. That is also why EnsurePool is not called here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each case needs its own process, because a pool stopped by Exit cannot be started again for
    // the next one.
    for (int which = 0; which < 3; ++which)
        EXPECT_EXIT(std::exit(LifecycleChild(which)), ::testing::ExitedWithCode(0), "") << "case " << which;
}
