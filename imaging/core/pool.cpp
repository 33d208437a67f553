// The worker pool, band splits and banded operations.
#include "core/pool.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/buffers.h"
#include "core/library.h"

namespace Rastergem {

namespace {
alignas(ThreadPool) unsigned char gPoolStorage[sizeof(ThreadPool)];
ThreadPool* gPool = nullptr;
thread_local bool tOnPoolWorker = false;

uint32_t WorkerMain(void* arg) { return static_cast<PoolWorker*>(arg)->Run(); }

#if !defined(_WIN32)
// Natively the workers are stopped at process exit, before the platform
// layer's static objects they wait on are destroyed (an exit handler added
// after start-up runs before those destructors). The DLL leaves its workers
// to the system, whose exit ends them.
void StopPoolAtExit()
{
    if (gPool) gPool->Stop();
}
#endif
}  // namespace

ThreadPool* GetThreadPool() { return gPool; }

void ThreadPoolAttach()
{
    if (!gPool) gPool = new (gPoolStorage) ThreadPool;
}

void ThreadPoolDetach()
{
    ThreadPool* p = gPool;
    gPool = nullptr;
    // Workers still running read the pool: then its storage stays as it is.
    if (p && !p->IsRunning()) p->~ThreadPool();
}

ThreadPool::~ThreadPool()
{
    if (!leaked_) delete lock_;
}

// ---- Worker ----

uint32_t PoolWorker::Run()
{
    tOnPoolWorker = true;
    const plat::EventHandle wake[2] = {quit, work};  // quit first when both are set
    for (;;) {
        plat::SetEventObject(idle);
        const uint32_t which = plat::WaitAnyEvent(wake, 2, plat::kInfinite);
        plat::ResetEventObject(idle);
        if (which != 1) return 0;
        current = PoolJob();
        PoolJob job;
        if (pool->PopJob(job) && job.record && job.function) {
            current = job;
            AdoptFpControl(job.fp);
            job.function(job.record);
            current = PoolJob();
            plat::SetEventObject(job.done);
        }
    }
}

// ---- Pool ----

void ThreadPool::Start()
{
    if (started_.exchange(true)) return;
    timeout_ = Settings().poolTimeout.load(std::memory_order_relaxed);
    callbackInterval_ = Settings().callbackInterval.load(std::memory_order_relaxed);
    if (!lock_) lock_ = new (std::nothrow) plat::CriticalSection;
    if (!lock_) return;
    workEvent_ = plat::CreateEventObject(true, false);
    quitEvent_ = plat::CreateEventObject(true, false);
    SetWorkerCount(Settings().poolSize.load(std::memory_order_relaxed));
#if !defined(_WIN32)
    std::atexit(&StopPoolAtExit);
#endif
}

bool ThreadPool::IsRunning() const
{
    return workEvent_ && quitEvent_ && lock_ && !workers_.empty() && !idleEvents_.empty();
}

void ThreadPool::RemoveWorkers()
{
    plat::SetEventObject(quitEvent_);
    for (PoolWorker* w : workers_) {
        // A worker finishes its band before it sees the quit event; one whose
        // thread never ran gets a second chance to start.
        if (!w->resumed) w->resumed = plat::ResumeThread(w->thread);
        const bool ended = plat::WaitThread(w->thread, w->resumed ? plat::kInfinite : 2000);
        plat::CloseThread(w->thread);
        if (ended) delete w;
        else leaked_ = true;  // its thread may still read the record and the events
    }
    workers_.clear();
    plat::ResetEventObject(quitEvent_);
    for (plat::EventHandle e : idleEvents_) plat::CloseEventObject(e);
    idleEvents_.clear();
}

void ThreadPool::SetWorkerCount(uint32_t n)
{
    if (!workEvent_ || !quitEvent_ || !lock_ || n == workers_.size()) return;
    RemoveWorkers();
    try {
        idleEvents_.reserve(n);
        workers_.reserve(n);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        plat::EventHandle idle = plat::CreateEventObject(true, true);
        auto* w = idle ? new (std::nothrow) PoolWorker : nullptr;
        if (!w) {
            plat::CloseEventObject(idle);
            break;
        }
        w->pool = this;
        w->idle = idle;
        w->work = workEvent_;
        w->quit = quitEvent_;
        w->thread = plat::StartThread(&WorkerMain, w, true, &w->threadId);
        if (!w->thread) {
            plat::CloseEventObject(idle);
            delete w;
            break;
        }
        workers_.push_back(w);
        idleEvents_.push_back(idle);
    }
    for (PoolWorker* w : workers_) {
        w->resumed = plat::ResumeThread(w->thread);
        if (!w->resumed) break;  // no further thread is resumed
    }
}

void ThreadPool::PushJob(const PoolJob& job) { queue_.push_back(job); }

bool ThreadPool::PopJob(PoolJob& job)
{
    plat::LockGuard guard(*lock_);
    if (queueHead_ >= queue_.size()) {
        queue_.clear();
        queueHead_ = 0;
        plat::ResetEventObject(workEvent_);  // under the lock: a push cannot slip in between
        return false;
    }
    job = queue_[queueHead_++];
    return true;
}

// Jobs still queued when the workers are gone end without running, so no
// launcher waits for them for ever.
void ThreadPool::FinishQueuedJobs()
{
    if (!lock_) return;
    plat::LockGuard guard(*lock_);
    for (size_t i = queueHead_; i < queue_.size(); ++i) {
        if (queue_[i].record) queue_[i].record->errorCode = kRgPoolNotRunning;
        plat::SetEventObject(queue_[i].done);
    }
    queue_.clear();
    queueHead_ = 0;
}

void ThreadPool::Stop()
{
    if (!workEvent_ && !quitEvent_) return;
    if (quitEvent_) RemoveWorkers();
    FinishQueuedJobs();
    if (!leaked_) {
        plat::CloseEventObject(workEvent_);
        plat::CloseEventObject(quitEvent_);
    }
    workEvent_ = quitEvent_ = nullptr;
    // started_ stays set: the pool does not start again in this process.
}

uint32_t ThreadPool::RunJobs(JobFunction function, RGArray<CRGThreadData*>& records)
{
    return RunJobs(function, records.Data(), records.Count());
}

uint32_t ThreadPool::RunJobs(JobFunction function, CRGThreadData* const* records, uint64_t count)
{
    return RunJobs(function, records, count, nullptr, nullptr);
}

// Queued jobs of these records are taken out and marked done.
void ThreadPool::WithdrawQueued(CRGThreadData* const* records, uint64_t count)
{
    plat::LockGuard guard(*lock_);
    const auto ours = [&](const PoolJob& job) { return std::find(records, records + count, job.record) != records + count; };
    auto kept = queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_);
    for (auto it = kept; it != queue_.end(); ++it) {
        if (ours(*it)) plat::SetEventObject(it->done);
        else *kept++ = *it;
    }
    queue_.erase(kept, queue_.end());
}

uint32_t ThreadPool::RunJobs(JobFunction function, CRGThreadData* const* records, uint64_t count,
                             void (*beside)(void*), void* arg)
{
    if (!IsRunning()) return kRgPoolNotRunning;
    if (!records || count == 0 || count > 0x7FFFFFFF) {
        DebugTrace("No jobs in thread pool.\n");
        return kRgBadParameter;
    }
    std::vector<plat::EventHandle> events;
    try {
        events.assign(static_cast<size_t>(count), nullptr);
    } catch (const std::bad_alloc&) {
        DebugTrace("No jobs in thread pool.\n");
        return kRgBadParameter;
    }
    // Manual-reset done events: waiting on more than 64 goes group by group,
    // and a group seen complete must stay complete for the next slice.
    for (auto& e : events) {
        e = plat::CreateEventObject(true, false);
        if (!e) {
            for (auto& c : events) plat::CloseEventObject(c);
            return kRgOperationFailed;
        }
    }
    const auto closeAll = [&] {
        for (auto& e : events) plat::CloseEventObject(e);
    };
    {
        plat::LockGuard guard(*lock_);
        try {
            queue_.reserve(queue_.size() + static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            closeAll();
            return kRgOutOfMemory;
        }
        const FpControl fp = CaptureFpControl();
        for (uint64_t i = 0; i < count; ++i) {
            records[i]->jobIndex = static_cast<uint32_t>(i);
            PushJob(PoolJob{records[i], function, events[i], static_cast<int32_t>(i), fp});
        }
    }
    plat::SetEventObject(workEvent_);
    if (beside) {
        beside(arg);
        WithdrawQueued(records, count);
    }

    const uint32_t n = static_cast<uint32_t>(count);
    const auto cancelAllAndWait = [&](uint32_t code) {
        for (uint64_t i = 0; i < count; ++i) records[i]->cancel = 1;
        plat::WaitAllEvents(events.data(), n, plat::kInfinite);
        closeAll();
        return code;
    };
    ThreadState* ts = GetThreadState();
    if (!ts || !ts->progressCallback) {
        if (!plat::WaitAllEvents(events.data(), n, timeout_)) return cancelAllAndWait(kRgPoolTimeout);
    } else {
        const uint32_t slice = callbackInterval_ ? callbackInterval_ : 1;
        while (!plat::WaitAllEvents(events.data(), n, slice)) {
            if (ts->nesting == 1 && ts->progressCallback &&
                ts->progressCallback(static_cast<uint32_t>(AverageJobPercent(records, count)), 100, ts->progressUser) == 0)
                return cancelAllAndWait(kRgCancelled);
        }
    }
    closeAll();
    for (uint64_t i = 0; i < count; ++i)
        if (records[i]->errorCode) return records[i]->errorCode;
    return kRgOk;
}

// ---- Decisions, splits and progress ----

bool UseWorkerPool(uint32_t flags)
{
    const ThreadPool* pool = GetThreadPool();
    return Settings().threadsPerJob.load(std::memory_order_relaxed) >= 2 && pool && pool->IsRunning() &&
           !(flags & kRgNoWorkerPool) && !tOnPoolWorker;
}

uint32_t GetWorkerThreadCount() { return Settings().threadsPerJob.load(std::memory_order_relaxed); }

namespace {
void Split(RGArray<JobRect>& bands, uint32_t extent, uint32_t across, uint32_t n, bool rows)
{
    bands.SetSize(n);
    if (n == 0 || !bands.Data()) return;
    uint32_t start = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t end = i + 1 == n ? extent : static_cast<uint32_t>(static_cast<uint64_t>(extent / n) * (i + 1));
        bands[i] = rows ? JobRect{0, start, across, end} : JobRect{start, 0, end, across};
        start = end;
    }
}
}  // namespace

void SplitRowsIntoJobs(RGArray<JobRect>& bands, uint32_t width, uint32_t height, uint32_t n)
{
    Split(bands, height, width, n, true);
}

void SplitColumnsIntoJobs(RGArray<JobRect>& bands, uint32_t width, uint32_t height, uint32_t n)
{
    Split(bands, width, height, n, false);
}

RGBOOL RG_CALL JobProgress(uint32_t done, uint32_t total, RGUserValue user)
{
    auto* record = reinterpret_cast<CRGThreadData*>(user);
    if (!record) return 1;
    if (total) record->percentDone = static_cast<double>(done) * 100.0 / total;
    return record->cancel ? 0 : 1;
}

int AverageJobPercent(const CRGThreadData* const* records, uint64_t count)
{
    if (!records || count == 0) return 0;
    double sum = 0;
    for (uint64_t i = 0; i < count; ++i) sum += records[i]->percentDone;
    return static_cast<int>(sum / static_cast<double>(count));
}

int AverageJobPercent(const RGArray<CRGThreadData*>& records) { return AverageJobPercent(records.Data(), records.Count()); }

uint32_t BandCountFor(uint32_t flags, uint32_t extent)
{
    const uint32_t n = GetWorkerThreadCount();
    return UseWorkerPool(flags) && extent > 5ull * n ? n : 1;
}

namespace detail {

void RunBandJob(CRGThreadData* record)
{
    auto* job = static_cast<BandJob*>(record);
    RunJobBody(*job, [job] { return job->call(job->body, job->band); });
}

namespace {
// What the jobs of one pulled run share: the next piece to take, the rows
// finished (for progress) and a stop asked for by a failed or cancelled piece.
struct PulledRun {
    uint32_t width = 0, height = 0, pieces = 0;
    void* body = nullptr;
    uint32_t (*call)(void*, const JobRect&) = nullptr;
    std::atomic<uint32_t> next{0};
    std::atomic<uint64_t> rowsDone{0};
    std::atomic<uint8_t> stop{0};
};

struct PulledJob : CRGThreadData {
    PulledRun* run = nullptr;
    uint32_t pieceRows = 0;  // of the piece the job is in
};

// A piece's report, as a share of the whole image: rows of finished pieces
// plus this piece's part. Every job shows that share, so their average is it.
RGBOOL RG_CALL PulledProgress(uint32_t done, uint32_t total, RGUserValue user)
{
    auto* job = reinterpret_cast<PulledJob*>(user);
    if (!job) return 1;
    const PulledRun& run = *job->run;
    if (total && run.height) {
        const double rows = double(run.rowsDone.load(std::memory_order_relaxed)) +
                            double(std::min(done, total)) / total * job->pieceRows;
        job->percentDone = std::min(100.0, rows * 100.0 / run.height);
    }
    return job->cancel ? 0 : 1;
}

void RunPulledJob(CRGThreadData* record)
{
    auto* job = static_cast<PulledJob*>(record);
    RunJobBody(*job, [job]() -> uint32_t {
        PulledRun& run = *job->run;
        while (!run.stop.load(std::memory_order_relaxed) && !job->cancel.load(std::memory_order_relaxed)) {
            const uint32_t i = run.next.fetch_add(1, std::memory_order_relaxed);
            if (i >= run.pieces) break;
            const JobRect piece = PulledPiece(run.width, run.height, run.pieces, i);
            job->pieceRows = piece.bottom - piece.top;
            const uint32_t code = run.call(run.body, piece);
            if (code) {
                run.stop = 1;
                return code;
            }
            run.rowsDone.fetch_add(job->pieceRows, std::memory_order_relaxed);
        }
        return 0;
    }, &PulledProgress);
    if (job->hasProgress && !job->errorCode)
        job->percentDone = 100.0 * double(job->run->rowsDone.load()) / std::max(1u, job->run->height);
}
}  // namespace

JobRect PulledPiece(uint32_t width, uint32_t height, uint32_t count, uint32_t i)
{
    const uint32_t top = uint32_t(uint64_t(height) * i / count);
    const uint32_t bottom = uint32_t(uint64_t(height) * (i + 1) / count);
    return JobRect{0, top, width, bottom};
}

uint32_t PulledPieceCount(uint32_t threads, uint32_t height)
{
    // About eight pieces a thread, none under four rows, never fewer than the threads.
    constexpr uint32_t kPiecesPerThread = 8, kMinRows = 4;
    const uint64_t pieces = std::min<uint64_t>(uint64_t(threads) * kPiecesPerThread, height / kMinRows);
    return uint32_t(std::max<uint64_t>(std::min<uint64_t>(threads, height), pieces));
}

// n job records made by `fill`, run on the pool (the calling thread running
// beside(arg) meanwhile, if given); out of memory before any runs.
template <class Job, class Fill>
uint32_t RunJobRecords(uint32_t n, JobFunction function, Fill fill, void (*beside)(void*) = nullptr,
                       void* arg = nullptr)
{
    std::vector<std::unique_ptr<Job>> owned;
    RGArray<CRGThreadData*> records;
    records.SetSize(n);
    if (!records.Data()) return kRgOutOfMemory;
    try {
        owned.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            owned.emplace_back(new Job);
            fill(*owned.back(), i);
            records[i] = owned.back().get();
        }
    } catch (const std::bad_alloc&) {
        return kRgOutOfMemory;
    }
    ThreadPool* pool = GetThreadPool();
    return pool ? pool->RunJobs(function, records.Data(), records.Count(), beside, arg) : kRgPoolNotRunning;
}

namespace {
// The calling thread's share of a pulled run: pieces as a worker takes them,
// nested operations kept on this thread as a worker's are.
void RunPulledBeside(void* job)
{
    const bool was = tOnPoolWorker;
    tOnPoolWorker = true;
    RunPulledJob(static_cast<PulledJob*>(job));
    tOnPoolWorker = was;
}
}  // namespace

uint32_t RunBands(uint32_t flags, uint32_t width, uint32_t height, BandSplit split, void* body,
                  uint32_t (*call)(void*, const JobRect&))
{
    return RunBands(flags, width, height, split, split == BandSplit::Columns ? width : height, body, call);
}

uint32_t RunBands(uint32_t flags, uint32_t width, uint32_t height, BandSplit split, uint32_t decisionExtent,
                  void* body, uint32_t (*call)(void*, const JobRect&))
{
    uint32_t n = BandCountFor(flags, decisionExtent);
    if (n <= 1) return call(body, JobRect{0, 0, width, height});
    if (split == BandSplit::PulledRows || split == BandSplit::PulledRowsBeside) {
        PulledRun run;
        run.width = width, run.height = height, run.body = body, run.call = call;
        run.pieces = PulledPieceCount(n, height);
        n = std::min(n, run.pieces);
        const auto fill = [&](PulledJob& job, uint32_t) { job.run = &run; };
        if (split == BandSplit::PulledRows || HasProgressCallback())
            return RunJobRecords<PulledJob>(n, &RunPulledJob, fill);
        PulledJob own;
        own.run = &run;
        const uint32_t code = RunJobRecords<PulledJob>(n - 1, &RunPulledJob, fill, &RunPulledBeside, &own);
        return code ? code : own.errorCode;
    }
    if (split == BandSplit::DealtRows) {
        // Pieces of at least kDealtMinRows rows, never fewer than one per thread.
        constexpr uint32_t kPiecesPerThread = 2, kDealtMinRows = 16;
        const uint64_t pieces = std::min<uint64_t>(uint64_t(n) * kPiecesPerThread, height / kDealtMinRows);
        n = uint32_t(std::max<uint64_t>(n, pieces));
    }

    RGArray<JobRect> bands;
    if (split != BandSplit::Columns) SplitRowsIntoJobs(bands, width, height, n);
    else SplitColumnsIntoJobs(bands, width, height, n);
    if (!bands.Data()) return kRgOutOfMemory;

    return RunJobRecords<BandJob>(n, &RunBandJob, [&](BandJob& job, uint32_t i) {
        job.band = bands[i];
        job.body = body;
        job.call = call;
    });
}

}  // namespace detail

}  // namespace Rastergem
