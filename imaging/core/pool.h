// The worker pool and row jobs. An operation cuts its image into bands, makes
// one job record per band and hands them with a job function to the pool;
// the calling thread waits, feeds the average progress of all bands to its
// progress callback, and can cancel them.
//
//   uint32_t code = RunBandJobs(flags, width, height, BandSplit::Rows, [&](const JobRect& band) -> uint32_t {
//       uint32_t c = 0;
//       for (uint32_t y = band.top; y < band.bottom; ++y) {
//           ProcessRow(y);
//           if (!ReportProgress(c, y - band.top + 1, band.bottom - band.top)) break;  // 14 when cancelled
//       }
//       return c;
//   });
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include "core/frame.h"
#include "core/platform.h"
#include "core/rgarray.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"
#include "fp_control.h"
#include "rastergem.h"

namespace Rastergem {

// A band: right and bottom exclusive.
struct JobRect {
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
};

// Base of every job record. The cancel flag is set by the waiting thread and
// the percent by the band's worker, hence atomics.
class CRGThreadData {
public:
    CRGThreadData() : hasProgress(HasProgressCallback() ? 1 : 0) {}
    CRGThreadData(const CRGThreadData&) = delete;
    CRGThreadData& operator=(const CRGThreadData&) = delete;
    virtual ~CRGThreadData() = default;

    uint8_t hasProgress;  // the launching thread had a progress callback
    std::atomic<uint8_t> cancel{0};
    std::atomic<double> percentDone{0.0};
    uint32_t jobIndex = 0;
    uint32_t errorCode = 0;
};

typedef void (*JobFunction)(CRGThreadData* record);

struct PoolJob {
    CRGThreadData* record = nullptr;
    JobFunction function = nullptr;
    plat::EventHandle done = nullptr;
    int32_t index = -1;
    FpControl fp;  // the submitting thread's rounding and precision
};

class ThreadPool;

struct PoolWorker {
    ThreadPool* pool = nullptr;
    PoolJob current;
    uint32_t threadId = 0;
    plat::ThreadHandle thread = nullptr;
    plat::EventHandle idle = nullptr;
    plat::EventHandle work = nullptr;
    plat::EventHandle quit = nullptr;
    bool resumed = false;
    uint32_t Run();
};

class ThreadPool {
public:
    ThreadPool() = default;  // no threads, no events until Start
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Starts the pool once in the life of the process; a later call does nothing.
    void Start();
    void Stop();
    bool IsRunning() const;
    void SetWorkerCount(uint32_t n);
    // Runs every record through the function on the workers and waits for all.
    // 0 or the first record's non-zero code in record order; 89 not running,
    // 5 no records, 84 timed out, 14 cancelled through the progress callback.
    uint32_t RunJobs(JobFunction function, RGArray<CRGThreadData*>& records);
    uint32_t RunJobs(JobFunction function, CRGThreadData* const* records, uint64_t count);
    // The same with the calling thread working too: once the jobs are queued it
    // runs beside(arg), then withdraws the jobs no worker has taken yet (they never
    // run; their codes stay 0) and waits only for the rest. For jobs that share
    // their work out among themselves, so that a withdrawn one leaves none undone.
    uint32_t RunJobs(JobFunction function, CRGThreadData* const* records, uint64_t count, void (*beside)(void*),
                     void* arg);

    // Queue operations; PushJob expects the lock held.
    void PushJob(const PoolJob& job);
    bool PopJob(PoolJob& job);

    uint32_t WorkerCount() const { return static_cast<uint32_t>(workers_.size()); }

private:
    void RemoveWorkers();
    void FinishQueuedJobs();
    void WithdrawQueued(CRGThreadData* const* records, uint64_t count);

    uint32_t callbackInterval_ = 200;
    uint32_t timeout_ = plat::kInfinite;
    std::vector<PoolWorker*> workers_;
    std::vector<plat::EventHandle> idleEvents_;
    plat::EventHandle workEvent_ = nullptr;
    plat::EventHandle quitEvent_ = nullptr;
    std::vector<PoolJob> queue_;  // first in, first out (queueHead_ is the oldest)
    size_t queueHead_ = 0;
    plat::CriticalSection* lock_ = nullptr;  // made by Start, kept until unload
    std::atomic<bool> started_{false};
    bool leaked_ = false;  // a worker could not be stopped: its objects stay
};

// The process-wide pool; null before load and after unload.
ThreadPool* GetThreadPool();
void ThreadPoolAttach();
void ThreadPoolDetach();

// Threads per job is at least 2, the pool runs, flag 0x100000 is clear and
// the caller is not itself a pool worker (a band that waited for the pool
// could wait for itself).
bool UseWorkerPool(uint32_t flags);
// The threads-per-job setting: the number of bands of a pooled operation.
uint32_t GetWorkerThreadCount();
// n bands along y ({0, top, width, bottom}) or along x ({left, 0, right, height});
// edges at (extent / n) x (i + 1), the last band ending at the extent.
void SplitRowsIntoJobs(RGArray<JobRect>& bands, uint32_t width, uint32_t height, uint32_t n);
void SplitColumnsIntoJobs(RGArray<JobRect>& bands, uint32_t width, uint32_t height, uint32_t n);
// The progress callback a job installs on its worker (user value: the record).
RGBOOL RG_CALL JobProgress(uint32_t done, uint32_t total, RGUserValue record);
int AverageJobPercent(const CRGThreadData* const* records, uint64_t count);
int AverageJobPercent(const RGArray<CRGThreadData*>& records);

// What a job function does around its band on the worker: installs JobProgress
// when the launcher had a progress callback, runs the band as the thread's
// outermost operation, stores its code (exceptions become 1 or 17) and removes
// the callback again.
template <class Band>
void RunJobBody(CRGThreadData& record, Band&& band, RGProgressCallback progress = &JobProgress) noexcept
{
    if (record.hasProgress) SetProgressCallback(progress, reinterpret_cast<RGUserValue>(&record));
    {
        OperationScope scope;
        try {
            record.errorCode = band();
        } catch (const std::bad_alloc&) {
            record.errorCode = kRgOutOfMemory;
        } catch (...) {
            record.errorCode = kRgOperationFailed;
        }
    }
    if (record.hasProgress) SetProgressCallback(nullptr, 0);
}

// ---- Banded operations ----

// DealtRows cuts the rows into several pieces per thread, which the workers
// take from the queue as they come free: on a loaded machine a thread that
// loses its processor holds up one small piece, not a whole share. For long
// operations (each piece costs a hand-out and a wake-up) whose rows do not
// depend on where the bands begin.
// PulledRows cuts such rows finer still: one job per thread, each taking the
// next piece from a shared counter until none is left, so a piece costs no
// wake-up and a thread that runs late leaves its rows to the others.
// PulledRowsBeside is PulledRows with the calling thread taking pieces too (one
// job fewer on the pool) when no progress callback is installed: the run starts
// at once, and workers not yet woken when the pieces run out are not waited for.
// For short runs, where waking the workers is much of the time; the bodies must
// not depend on the thread they run on (its log, its thread state).
enum class BandSplit { Rows, Columns, DealtRows, PulledRows, PulledRowsBeside };

// How many bands an operation makes: threads per job when the pool may be used
// and the split extent is greater than 5 x threads per job, else 1.
uint32_t BandCountFor(uint32_t flags, uint32_t extent);

namespace detail {
struct BandJob : CRGThreadData {
    JobRect band;
    void* body = nullptr;
    uint32_t (*call)(void* body, const JobRect& band) = nullptr;
};
void RunBandJob(CRGThreadData* record);
// The pieces of a pulled run: [top, bottom) of piece i of count over height.
JobRect PulledPiece(uint32_t width, uint32_t height, uint32_t count, uint32_t i);
uint32_t PulledPieceCount(uint32_t threads, uint32_t height);
uint32_t RunBands(uint32_t flags, uint32_t width, uint32_t height, BandSplit split, void* body,
                  uint32_t (*call)(void*, const JobRect&));
uint32_t RunBands(uint32_t flags, uint32_t width, uint32_t height, BandSplit split, uint32_t decisionExtent,
                  void* body, uint32_t (*call)(void*, const JobRect&));
}  // namespace detail

// Runs body(band) -> code over the image: on the pool in bands when the
// operation qualifies, else once on the calling thread over the whole image.
// The body reports progress with ReportProgress as any operation does.
template <class Body>
uint32_t RunBandJobs(uint32_t flags, uint32_t width, uint32_t height, BandSplit split, Body&& body)
{
    using B = std::remove_reference_t<Body>;
    return detail::RunBands(flags, width, height, split, const_cast<void*>(static_cast<const void*>(&body)),
                            [](void* b, const JobRect& band) -> uint32_t { return (*static_cast<B*>(b))(band); });
}

// The same, for the few operations whose pool decision looks at another
// extent than the one they split (decisionExtent > 5 x threads per job).
template <class Body>
uint32_t RunBandJobs(uint32_t flags, uint32_t width, uint32_t height, BandSplit split, uint32_t decisionExtent,
                     Body&& body)
{
    using B = std::remove_reference_t<Body>;
    return detail::RunBands(flags, width, height, split, decisionExtent,
                            const_cast<void*>(static_cast<const void*>(&body)),
                            [](void* b, const JobRect& band) -> uint32_t { return (*static_cast<B*>(b))(band); });
}

}  // namespace Rastergem
