// Worker threads: fork-join runs, the barrier between passes, the persistent
// pool (its threads sleep between runs) and shares dealt on demand. Routines
// take the thread index 0..N-1 and stride their rows by gThreadCount (or take
// shares); the calling thread always runs index 0.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

typedef int32_t (*ThreadRoutine)(int32_t index);

extern int32_t gThreadCount;
extern int32_t gThreadParam1, gThreadParam2;
extern ThreadRoutine gPoolTask;
// Stop flag of a multi-threaded pass: set by thread 0 on abort, read by every wait.
extern std::atomic<int32_t> gAbortWorkers;
// Ten integers that renders publish for their thread routines.
extern int32_t gWorkerParams[10];

int32_t GetCpuCount();
// The processors this process may run on: GetCpuCount limited to the process's
// affinity mask (a host or the user may restrict it), at least 1; the test
// override wins as it does there.
int32_t GetUsableCpuCount();
void RunOnAllThreads(ThreadRoutine routine, int32_t multi, int32_t withBarrier);
void RunOnAllThreadsEx(ThreadRoutine routine, int32_t multi, int32_t p1, int32_t p2, int32_t withBarrier);
int32_t AllocBarrierCounters(int32_t count);
int32_t FreeBarrierCounters();
// 1 when every thread of the run reached at least step; 0 on time-out
// (milliseconds, -1 none), on gAbortWorkers, without a barrier or a free slot.
int32_t ThreadBarrier(int32_t step, int32_t timeoutMs);
// A barrier that waits for thread 0 of the run alone: thread 0 marks the step
// and goes on, every other thread waits until thread 0 has reached it. For work
// that needs only what thread 0 prepared (shares dealt on demand): threads that
// started early need not wait for the late ones. Answers as ThreadBarrier; a
// later ThreadBarrier still waits for every thread.
int32_t ThreadBarrierLead(int32_t step, int32_t timeoutMs);
void CreateWorkerPool();
void RunOnWorkerPool(int32_t multi, int32_t withBarrier);
int32_t WorkerPoolThread(int32_t index);
// Ends and closes the pool's threads and frees its tables; the next run is single-threaded
// until CreateWorkerPool runs again.
void DestroyWorkerPool();
// Ends the pool without waiting for its threads to end: the caller goes on at
// once while they leave by themselves (each holds its module until it has
// ended). The next CreateWorkerPool or DestroyWorkerPool waits for them first.
void RetireWorkerPool();
// Waits until every thread of a retired pool has ended (and returned what it
// was to let go of). A program's exit does this by itself.
void WaitForRetiredPool();
// Hands ReleaseDeferredArrays to one thread of the pool and returns at once:
// the caller's next use of the pool (or its end) waits for it first. Without a
// free pool the caller releases them itself.
void ReleaseDeferredArraysAside();
// 1 while the pool has its threads (created and not destroyed since).
int32_t WorkerPoolReady();
// The pool's thread count; 0 while there is no pool.
int32_t WorkerPoolSize();

// Renders' threaded steps. A thread start costs milliseconds under Wine, so a
// render runs its steps on the pool: the dialog's (its start sets
// gUsePersistentPool), or one a RenderPoolScope holds for the render's length.
extern int32_t gUsePersistentPool;
// Holds a pool for its lifetime when none is ready (and multi asks for threads);
// ends only the pool it made. With keep, the pool it makes stays for the
// renders after it (final renders one after another start no threads) until
// DestroyWorkerPool, which the plug-in calls at the end of its run; a kept pool
// of another thread count than asked is made again by the next scope that
// finds it free. With retire, the pool it made ends by RetireWorkerPool.
enum class PoolAfterScope { kEnd, kKeep, kRetire };
class RenderPoolScope {
 public:
  explicit RenderPoolScope(int32_t multi, PoolAfterScope after = PoolAfterScope::kEnd);
  ~RenderPoolScope();
  RenderPoolScope(const RenderPoolScope&) = delete;
  RenderPoolScope& operator=(const RenderPoolScope&) = delete;

 private:
  bool owned_ = false;
  bool retire_ = false;
};
// True when the render's steps go to the pool: a pool is ready and the dialog
// keeps it, a scope holds it, or the caller asks (thumbnails).
bool RenderOnPool(bool alsoWhen = false);
// Runs routine threaded: on the pool when onPool, else by fork-join.
void RunThreadedStep(ThreadRoutine routine, int32_t multi, int32_t withBarrier, bool onPool);

// Work dealt as the threads ask for it: deal `deal` (one per pass of a run,
// 0 .. kShareDeals - 1) hands out the items 0 .. count - 1 in chunks of
// `chunk`, in rising order; the answer is the first item of the caller's next
// chunk, or count when none is left. A run of the runners or the pool starts
// with every deal at 0. For passes whose items do not depend on which thread
// does them: the threads that are served best do most, and rows of unequal
// cost even out.
constexpr int32_t kShareDeals = 64;
int32_t TakeShare(int32_t deal, int32_t count, int32_t chunk);
// A chunk for `count` items on `threads` threads.
int32_t ShareChunk(int32_t count, int32_t threads);
// Deal `deal` handed out in chunks that shrink as the items run out: a take
// gets a quarter of the threads' equal part of what is left, never fewer than
// minChunk items (nor fewer than one). The answer is the chunk's first item and
// *end the one past its last, both count when none is left. For passes of costly
// items: few takes early on, and at a pass's end the threads finish within a
// small chunk of one another. A deal is taken this way or by TakeShare, not both.
int32_t TakeGuidedShare(int32_t deal, int32_t count, int32_t threads, int32_t minChunk, int32_t* end);
// Sets every deal to 0 (the runners do it; for a run started by ForkJoin).
void ResetShares();

// Runs routine on n threads (index 0 on the caller) and waits for all; when a
// thread cannot be started none runs and the answer is false (the caller then
// does the work alone). Used by the runners and the blurs.
bool ForkJoin(ThreadRoutine routine, int32_t n);

// ForkJoin for the framework's helpers that renders call (blurs, edge maps):
// on the render's pool when RenderOnPool() holds, the pool has n threads or
// more and is free (not running a step: a call from within a routine or from
// another thread forks as before); else ForkJoin. Neither gThreadCount nor the
// shares are touched, and the answer is ForkJoin's.
bool RunOnRenderThreads(ThreadRoutine routine, int32_t n);

// Test seams: the thread creation (null restores the system's) and the processor count (0 restores it).
typedef HANDLE (*ThreadCreateFn)(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags);
void SetThreadCreateHook(ThreadCreateFn fn);
void SetCpuCountOverride(int32_t count);

// Where a run's time goes, for benchmarks (off unless asked; costs nothing
// then). While on, every barrier records for each thread index when the thread
// arrived at each step and when it went on, and every run of the runners and
// the pool records its routine, thread count, start and end (milliseconds of
// one clock). Steps and threads beyond the tables' sizes are not recorded.
constexpr int32_t kTimingThreads = 64, kTimingSteps = 64, kTimingRuns = 256;
struct ThreadRunTiming {
  ThreadRoutine routine;
  int32_t threads;
  double start, end;
  // Processor time (user and kernel) of the run's threads in its routine: the
  // sum over them and the most any one used; and the calling thread's own
  // processor time when the run began and ended (what the serial gaps cost).
  double cpu, cpuMost;
  double callerCpuStart, callerCpuEnd;
};
struct ThreadTimingRecord {
  int32_t runCount;
  ThreadRunTiming runs[kTimingRuns];
  // Of the last run with a barrier: per thread and step, arrival and departure
  // (0 = not reached), and when the thread began and ended its routine.
  double arrive[kTimingThreads][kTimingSteps], leave[kTimingThreads][kTimingSteps];
  double begin[kTimingThreads], finish[kTimingThreads];
  // Processor time each thread spent in its routine (user and kernel), and
  // how much of it had gone when the thread arrived at each step (0 = not reached).
  double cpu[kTimingThreads];
  double cpuArrive[kTimingThreads][kTimingSteps];
  // What the threads did before each step (ThreadTimingLabel), and before the
  // routine's end (the label of step kTimingSteps - 1 when given).
  const char* label[kTimingSteps];
};
// Turns the recording on (with an empty record) or off; the record stays
// readable until the next call. Without processorTime every processor time
// reads 0 (the steps still mark their arrivals): under Wine each read is a
// call to the system's server that the threads take in turn, which on 15
// threads delayed each barrier of a few-millisecond render by tenths of one.
void SetThreadTiming(bool on, bool processorTime = true);
const ThreadTimingRecord& GetThreadTiming();
// Names the work that ends at barrier `step` (a literal: it is kept by address).
void ThreadTimingLabel(int32_t step, const char* name);
double ThreadTimingNow();
// The index of the calling thread within the current run (0 outside runs).
int32_t CurrentThreadIndex();
// True while the calling thread runs a routine of a threaded run (thread 0 on
// the caller included): what touches the host or shared caches must wait.
bool InThreadRoutine();
