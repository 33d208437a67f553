// Worker threads, the barrier, the pool and the shares dealt on demand.
// Waiting spins briefly, yields, then sleeps until woken (see WaitFor).
#include "framework/Threads.h"
#include "framework/Arrays.h"
#include "platform/common/fp_control.h"

#include <process.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

int32_t gThreadCount = 1;
int32_t gThreadParam1 = 0, gThreadParam2 = 0;
ThreadRoutine gPoolTask = nullptr;
std::atomic<int32_t> gAbortWorkers{0};
int32_t gWorkerParams[10];

static ThreadCreateFn sCreateHook = nullptr;
static int32_t sCpuOverride = 0;
void SetThreadCreateHook(ThreadCreateFn fn) { sCreateHook = fn; }
void SetCpuCountOverride(int32_t count) { sCpuOverride = count; }

static HANDLE StartThread(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  if (sCreateHook) return sCreateHook(start, parameter, flags);
  unsigned id = 0;
  auto* begin = reinterpret_cast<unsigned(__stdcall*)(void*)>(start);
  return reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, begin, parameter, flags, &id));
}

int32_t GetCpuCount() {
  if (sCpuOverride > 0) return sCpuOverride;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return int32_t(info.dwNumberOfProcessors);
}

int32_t GetUsableCpuCount() {
  const int32_t all = std::max(GetCpuCount(), 1);
  if (sCpuOverride > 0) return all;
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return all;
  int32_t n = 0;
  for (DWORD_PTR m = process; m != 0; m &= m - 1) ++n;
  return std::clamp(n, 1, all);
}

// --- timing ----------------------------------------------------------------

static std::atomic<bool> sTiming{false};
static std::atomic<bool> sTimingCpu{true};  // processor times read (SetThreadTiming)
static ThreadTimingRecord* sTimingRecord = nullptr;
static thread_local int32_t tThreadIndex = 0;
static thread_local int32_t tRoutineDepth = 0;
// The thread's processor time when its timed routine began.
static thread_local double tCpuBegin = 0;

double ThreadTimingNow() {
  static const double scale = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1000.0 / double(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * scale;
}

void SetThreadTiming(bool on, bool processorTime) {
  sTimingCpu.store(processorTime, std::memory_order_relaxed);
  if (on) {
    if (!sTimingRecord) sTimingRecord = static_cast<ThreadTimingRecord*>(std::calloc(1, sizeof(ThreadTimingRecord)));
    else std::memset(sTimingRecord, 0, sizeof(ThreadTimingRecord));
  }
  sTiming.store(on && sTimingRecord, std::memory_order_release);
}

const ThreadTimingRecord& GetThreadTiming() {
  static const ThreadTimingRecord empty{};
  return sTimingRecord ? *sTimingRecord : empty;
}

int32_t CurrentThreadIndex() { return tThreadIndex; }
bool InThreadRoutine() { return tRoutineDepth > 0; }

void ThreadTimingLabel(int32_t step, const char* name) {
  if (sTiming.load(std::memory_order_relaxed) && step >= 0 && step < kTimingSteps) sTimingRecord->label[step] = name;
}

static bool Timing() { return sTiming.load(std::memory_order_relaxed); }

// 0 when the recording leaves processor time out (SetThreadTiming).
static double ThreadCpuMs() {
  if (!sTimingCpu.load(std::memory_order_relaxed)) return 0;
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

// The run whose routines are starting (-1: none), and the one it interrupted
// (a run started from within a routine); its threads' processor time in
// 100-nanosecond units, summed and the most of one thread.
static std::atomic<int32_t> sActiveRun{-1};
static int32_t sOuterRun[kTimingRuns];
static std::atomic<int64_t> sRunCpu[kTimingRuns], sRunCpuMost[kTimingRuns];

static int32_t BeginRunTiming(ThreadRoutine routine, int32_t threads) {
  ThreadTimingRecord& r = *sTimingRecord;
  if (r.runCount >= kTimingRuns) return -1;
  const int32_t run = r.runCount++;
  r.runs[run] = {routine, threads, ThreadTimingNow(), 0, 0, 0, ThreadCpuMs(), 0};
  sRunCpu[run].store(0), sRunCpuMost[run].store(0);
  sOuterRun[run] = sActiveRun.exchange(run);
  return run;
}

static void EndRunTiming(int32_t run) {
  if (run < 0) return;
  ThreadRunTiming& t = sTimingRecord->runs[run];
  t.end = ThreadTimingNow();
  t.callerCpuEnd = ThreadCpuMs();
  t.cpu = double(sRunCpu[run].load()) / 1e4, t.cpuMost = double(sRunCpuMost[run].load()) / 1e4;
  sActiveRun.store(sOuterRun[run]);
}

static void AddRunCpu(int32_t run, double ms) {
  if (run < 0 || run >= kTimingRuns) return;
  const int64_t units = int64_t(ms * 1e4 + 0.5);
  sRunCpu[run].fetch_add(units);
  int64_t most = sRunCpuMost[run].load();
  while (units > most && !sRunCpuMost[run].compare_exchange_weak(most, units)) {
  }
}

// Every routine of a run starts here: the thread learns its index, and the
// timing notes when it began and ended.

// A thread that shares another's run computes as that thread does.
static void RunRoutine(ThreadRoutine routine, int32_t index, const FpControl* caller = nullptr) {
  if (caller) AdoptFpControl(*caller);
  tThreadIndex = index;
  ++tRoutineDepth;
  const bool timed = Timing() && index < kTimingThreads;
  const double cpu = timed ? ThreadCpuMs() : 0;
  const int32_t run = timed ? sActiveRun.load() : -1;
  tCpuBegin = cpu;
  if (timed) sTimingRecord->begin[index] = ThreadTimingNow();
  routine(index);
  if (timed) {
    sTimingRecord->finish[index] = ThreadTimingNow(), sTimingRecord->cpu[index] = ThreadCpuMs() - cpu;
    AddRunCpu(run, sTimingRecord->cpu[index]);
  }
  --tRoutineDepth;
  tThreadIndex = 0;
}

// --- fork-join -------------------------------------------------------------

namespace {
// What the caller decided once it tried to start every thread of a run.
enum ForkDecision : int32_t { kForkPending = 0, kForkGo = 1, kForkCancelled = 2 };
struct ForkSlot {
  ThreadRoutine routine;
  int32_t index;
  const std::atomic<int32_t>* decision;
  FpControl fp;
};
// (With the waits below.)
bool AwaitForkDecision(const std::atomic<int32_t>& decision);
void AnnounceForkDecision(std::atomic<int32_t>& decision, ForkDecision d);

DWORD WINAPI ForkThreadStart(void* parameter) {
  const ForkSlot* slot = static_cast<const ForkSlot*>(parameter);
  if (AwaitForkDecision(*slot->decision)) RunRoutine(slot->routine, slot->index, &slot->fp);
  return 0;
}
}  // namespace

bool ForkJoin(ThreadRoutine routine, int32_t n) {
  const int32_t run = Timing() ? BeginRunTiming(routine, n < 2 ? 1 : n) : -1;
  if (n < 2) {
    if (run >= 0) {
      ThreadTimingRecord& r = *sTimingRecord;
      r.begin[0] = r.finish[0] = 0;
      std::memset(r.arrive, 0, sizeof r.arrive);
      std::memset(r.leave, 0, sizeof r.leave);
      std::memset(r.label, 0, sizeof r.label);
      std::memset(r.cpuArrive, 0, sizeof r.cpuArrive);
    }
    RunRoutine(routine, 0);
    if (run >= 0) EndRunTiming(run);
    return true;
  }
  // Threads wait for the caller's word before their routine, so that a failed
  // creation can call the run off before any share has begun; the caller then
  // renders every row alone. (They are not created suspended: a thread's own
  // start-up, which costs most under Wine, runs while the caller starts the
  // next, instead of after its resumption.)
  HANDLE handles[64];
  ForkSlot slotsLocal[64];
  std::vector<HANDLE> handleHeap;
  std::vector<ForkSlot> slotHeap;
  HANDLE* h = handles;
  ForkSlot* slots = slotsLocal;
  if (n > 64) {
    try {
      handleHeap.resize(size_t(n));
      slotHeap.resize(size_t(n));
    } catch (...) {
      return false;
    }
    h = handleHeap.data();
    slots = slotHeap.data();
  }
  std::atomic<int32_t> decision{kForkPending};
  int32_t created = 1;
  const FpControl fp = CaptureFpControl();
  for (; created < n; ++created) {
    slots[created] = {routine, created, &decision, fp};
    h[created] = StartThread(ForkThreadStart, &slots[created], 0);
    if (!h[created]) break;
  }
  const bool complete = created == n;
  AnnounceForkDecision(decision, complete ? kForkGo : kForkCancelled);
  if (complete) RunRoutine(routine, 0);
  for (int32_t i = 1; i < created; i += MAXIMUM_WAIT_OBJECTS) {
    const int32_t count = std::min<int32_t>(MAXIMUM_WAIT_OBJECTS, created - i);
    WaitForMultipleObjects(DWORD(count), h + i, TRUE, INFINITE);
  }
  for (int32_t i = 1; i < created; ++i) CloseHandle(h[i]);
  if (run >= 0) EndRunTiming(run);
  return complete;
}

static void RunForked(ThreadRoutine routine, int32_t n, int32_t withBarrier) {
  const bool barrier = withBarrier && AllocBarrierCounters(n);
  const bool ran = ForkJoin(routine, n);
  if (barrier) FreeBarrierCounters();
  if (!ran) {
    // Not every thread could start: the whole image on this thread.
    gThreadCount = 1;
    routine(0);
  }
}

void RunOnAllThreads(ThreadRoutine routine, int32_t multi, int32_t withBarrier) {
  ResetShares();
  const int32_t n = multi ? GetCpuCount() : 1;
  gThreadCount = n < 1 ? 1 : n;
  if (n <= 1) {
    gThreadCount = 1;
    ForkJoin(routine, 1);
    return;
  }
  RunForked(routine, n, withBarrier);
}

void RunOnAllThreadsEx(ThreadRoutine routine, int32_t multi, int32_t p1, int32_t p2, int32_t withBarrier) {
  ResetShares();
  const int32_t n = multi ? GetCpuCount() : 1;
  gThreadCount = n < 1 ? 1 : n;
  gThreadParam1 = p1;
  gThreadParam2 = p2;
  if (n < 2) {
    ForkJoin(routine, 1);
    return;
  }
  RunForked(routine, n, withBarrier);
}

// --- waiting ---------------------------------------------------------------

// A waiting thread spins briefly (a barrier between even shares is usually
// met within microseconds), then yields, then sleeps on the word that its
// wakers advance, so that threads waiting at a barrier or an idle pool leave
// the processors to the threads still working. Sleeps are bounded (1 ms), so
// the stop flag and the time-outs are still seen promptly.
namespace {
using WaitOnAddressFn = BOOL(WINAPI*)(volatile void*, void*, SIZE_T, DWORD);
using WakeByAddressFn = void(WINAPI*)(void*);
struct AddressWaits {
  WaitOnAddressFn wait = nullptr;
  WakeByAddressFn wakeAll = nullptr;
  AddressWaits() {
    HMODULE m = GetModuleHandleA("kernelbase.dll");
    if (!m) m = LoadLibraryA("api-ms-win-core-synch-l1-2-0.dll");
    if (!m) return;
    wait = reinterpret_cast<WaitOnAddressFn>(reinterpret_cast<void*>(GetProcAddress(m, "WaitOnAddress")));
    wakeAll = reinterpret_cast<WakeByAddressFn>(reinterpret_cast<void*>(GetProcAddress(m, "WakeByAddressAll")));
    if (!wait || !wakeAll) wait = nullptr, wakeAll = nullptr;
  }
};
const AddressWaits& Waits() {
  static const AddressWaits waits;
  return waits;
}

// A word that waiters sleep on; whoever changes what they wait for advances it.
struct WakeWord {
  std::atomic<int32_t> value{0};
  std::atomic<int32_t> sleepers{0};
  void Advance() {
    value.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) > 0 && Waits().wakeAll) Waits().wakeAll(&value);
  }
};

constexpr int32_t kSpins = 200, kYields = 20;

inline void CpuRelax() {
#if defined(__i386__) || defined(__x86_64__)
  __builtin_ia32_pause();
#endif
}

// Waits until ready() answers true (true) or giveUp() does (false).
// `sleepMs` bounds each sleep (the longest a change nobody announces can go unseen).
template <typename Ready, typename GiveUp>
bool WaitFor(WakeWord& word, Ready ready, GiveUp giveUp, DWORD sleepMs = 1) {
  for (int32_t round = 0;; ++round) {
    if (ready()) return true;
    if (giveUp()) return false;
    if (round < kSpins) {
      CpuRelax();
    } else if (round < kSpins + kYields) {
      Sleep(0);
    } else if (!Waits().wait) {
      Sleep(1);
    } else {
      word.sleepers.fetch_add(1, std::memory_order_seq_cst);
      int32_t seen = word.value.load(std::memory_order_seq_cst);
      if (!ready() && !giveUp()) Waits().wait(&word.value, &seen, sizeof seen, sleepMs);
      word.sleepers.fetch_sub(1, std::memory_order_seq_cst);
    }
  }
}
}  // namespace

namespace {
WakeWord sForkWake;
bool AwaitForkDecision(const std::atomic<int32_t>& decision) {
  WaitFor(sForkWake, [&] { return decision.load(std::memory_order_acquire) != kForkPending; }, [] { return false; });
  return decision.load(std::memory_order_acquire) == kForkGo;
}
void AnnounceForkDecision(std::atomic<int32_t>& decision, ForkDecision d) {
  decision.store(d, std::memory_order_release);
  sForkWake.Advance();
}
}  // namespace

// --- shares dealt on demand --------------------------------------------------

static std::atomic<int32_t> sDealt[kShareDeals];

void ResetShares() {
  for (auto& d : sDealt) d.store(0, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
}

int32_t TakeShare(int32_t deal, int32_t count, int32_t chunk) {
  if (deal < 0 || deal >= kShareDeals || count <= 0) return count > 0 ? count : 0;
  const int32_t first = sDealt[deal].fetch_add(std::max(chunk, 1), std::memory_order_relaxed);
  return first < count ? first : count;
}

int32_t TakeGuidedShare(int32_t deal, int32_t count, int32_t threads, int32_t minChunk, int32_t* end) {
  const int32_t none = count > 0 ? count : 0;
  if (deal < 0 || deal >= kShareDeals || count <= 0) {
    if (end) *end = none;
    return none;
  }
  std::atomic<int32_t>& dealt = sDealt[deal];
  const int32_t parts = 4 * std::max(threads, 1), least = std::max(minChunk, 1);
  int32_t first = dealt.load(std::memory_order_relaxed);
  for (;;) {
    if (first >= count) {
      if (end) *end = count;
      return count;
    }
    const int32_t left = count - first;
    const int32_t size = std::min(left, std::max(least, left / parts));
    if (dealt.compare_exchange_weak(first, first + size, std::memory_order_relaxed)) {
      if (end) *end = first + size;
      return first;
    }
  }
}

int32_t ShareChunk(int32_t count, int32_t threads) {
  // About sixteen chunks per thread: small enough to even out rows of unequal
  // cost and threads that the system serves unequally, large enough that the
  // shared counter is rarely touched.
  return std::max(1, count / (std::max(threads, 1) * 16));
}

// --- barrier ---------------------------------------------------------------

static WakeWord sBarrierWake;

static std::atomic<int32_t> sBarrierCount{0};
// Per thread: owner id (0 = free), then the step the owner reached.
static std::atomic<int32_t>* sBarrierCounters = nullptr;
// The last step thread 0 of the run reached (-1 none), for ThreadBarrierLead.
static std::atomic<int32_t> sBarrierLead{-1};

int32_t AllocBarrierCounters(int32_t count) {
  if (count < 2) return 0;
  auto* counters = static_cast<std::atomic<int32_t>*>(std::calloc(size_t(count) * 2, sizeof(std::atomic<int32_t>)));
  if (!counters) return 0;
  sBarrierCounters = counters;
  sBarrierLead.store(-1, std::memory_order_relaxed);
  if (Timing()) {
    ThreadTimingRecord& r = *sTimingRecord;
    std::memset(r.arrive, 0, sizeof r.arrive);
    std::memset(r.leave, 0, sizeof r.leave);
    std::memset(r.begin, 0, sizeof r.begin);
    std::memset(r.finish, 0, sizeof r.finish);
    std::memset(r.label, 0, sizeof r.label);
    std::memset(r.cpu, 0, sizeof r.cpu);
    std::memset(r.cpuArrive, 0, sizeof r.cpuArrive);
  }
  sBarrierCount.store(count, std::memory_order_release);
  return 1;
}

int32_t FreeBarrierCounters() {
  sBarrierCount.store(0, std::memory_order_release);
  std::free(sBarrierCounters);
  sBarrierCounters = nullptr;
  return 1;
}

// The barrier's arrival and wait: for every thread of the run, or (leadOnly)
// for thread 0 alone.
static int32_t BarrierWait(int32_t step, int32_t timeoutMs, bool leadOnly) {
  const int32_t self = int32_t(GetCurrentThreadId());
  const clock_t start = clock();
  const int32_t count = sBarrierCount.load(std::memory_order_acquire);
  std::atomic<int32_t>* counters = sBarrierCounters;
  if (count < 2 || !counters) {
    // (A single thread passes at once; the timing still marks the step.)
    if (Timing() && tThreadIndex < kTimingThreads && step >= 0 && step < kTimingSteps) {
      sTimingRecord->arrive[tThreadIndex][step] = sTimingRecord->leave[tThreadIndex][step] = ThreadTimingNow();
      sTimingRecord->cpuArrive[tThreadIndex][step] = std::max(ThreadCpuMs() - tCpuBegin, 1e-3);
    }
    return 0;
  }
  int32_t mine = -1;
  // The run's own index is usually the slot: one swap instead of a search.
  if (tThreadIndex < count) {
    int32_t expected = 0;
    std::atomic<int32_t>& owner = counters[2 * tThreadIndex];
    if (owner.load(std::memory_order_acquire) == self ||
        owner.compare_exchange_strong(expected, self, std::memory_order_acq_rel) || expected == self)
      mine = tThreadIndex;
  }
  for (int32_t i = 0; i < count && mine < 0; ++i) {
    int32_t expected = 0;
    if (counters[2 * i].compare_exchange_strong(expected, self, std::memory_order_acq_rel) || expected == self)
      mine = i;
  }
  if (mine < 0) return 0;
  const int32_t me = tThreadIndex;
  const bool timed = Timing() && me < kTimingThreads && step >= 0 && step < kTimingSteps;
  if (timed) {
    sTimingRecord->arrive[me][step] = ThreadTimingNow();
    sTimingRecord->cpuArrive[me][step] = std::max(ThreadCpuMs() - tCpuBegin, 1e-3);
  }
  counters[2 * mine + 1].store(step, std::memory_order_release);
  if (me == 0 && sBarrierLead.load(std::memory_order_relaxed) < step) sBarrierLead.store(step, std::memory_order_release);
  sBarrierWake.Advance();
  auto giveUp = [&] {
    if (timeoutMs != -1 && (clock() - start) * 1000 / CLOCKS_PER_SEC >= timeoutMs) return true;
    return gAbortWorkers.load(std::memory_order_acquire) != 0;
  };
  if (leadOnly) {
    auto leadArrived = [&] { return sBarrierLead.load(std::memory_order_acquire) >= step; };
    if (me != 0 && !WaitFor(sBarrierWake, leadArrived, giveUp)) return 0;
    if (timed) sTimingRecord->leave[me][step] = ThreadTimingNow();
    return 1;
  }
  for (int32_t j = 0; j < count; ++j) {
    auto arrived = [&] {
      return counters[2 * j].load(std::memory_order_acquire) != 0 &&
             counters[2 * j + 1].load(std::memory_order_acquire) >= step;
    };
    if (!WaitFor(sBarrierWake, arrived, giveUp)) return 0;
  }
  if (timed) sTimingRecord->leave[me][step] = ThreadTimingNow();
  return 1;
}

int32_t ThreadBarrier(int32_t step, int32_t timeoutMs) { return BarrierWait(step, timeoutMs, false); }

int32_t ThreadBarrierLead(int32_t step, int32_t timeoutMs) { return BarrierWait(step, timeoutMs, true); }

// --- persistent pool -------------------------------------------------------

// Between runs the pool's threads sleep on the round word with their done flag
// at 1; a run clears the flags and advances the word, each thread runs the
// task, sets its flag and advances the finish word the dispatcher sleeps on.
// (No suspension: suspending and resuming every thread for each stage costs
// more than a preview's stage.)
static int32_t sPoolSize = 0;
static HANDLE* sPoolThreads = nullptr;
static std::atomic<int32_t>* sPoolDone = nullptr;
static std::atomic<int32_t> sPoolQuit{0};
// Set while a retired pool ends: its thread 1 returns the memory let go of
// (FreeArrayDeferred) on its way out, so that the caller need not.
static std::atomic<int32_t> sRetiring{0};
static WakeWord sPoolRound, sPoolFinished;
// Threads 0 .. sPoolActive - 1 take part in the round (a run for fewer threads
// than the pool has leaves the others asleep); set before the round starts.
static int32_t sPoolActive = 0;
// 1 while a run uses the pool: a run from another thread, or from within a
// routine, takes its own threads instead.
static std::atomic<int32_t> sPoolBusy{0};
// The pool a keeping RenderPoolScope made and left for the renders after it.
static bool sPoolKept = false;
// The routine of the pool's current round, set only by the run that holds the
// pool: a run from another thread may set gPoolTask while a round is under way,
// and a thread that wakes late must still run the round it was woken for.
static ThreadRoutine sRoundTask = nullptr;
// The rounding and precision of the thread that holds the pool, for the round.
static FpControl sRoundFp;

// Set while thread 1 runs a round the caller did not wait for
// (ReleaseDeferredArraysAside); the pool stays busy until someone waits for it.
static std::atomic<int32_t> sRoundAside{0};

int32_t WorkerPoolThread(int32_t index) {
  for (;;) {
    if (sRoundTask && index < sPoolActive) {
      // An aside round is no run: it leaves the timing record alone.
      if (sRoundAside.load(std::memory_order_acquire)) sRoundTask(index);
      else RunRoutine(sRoundTask, index, &sRoundFp);
    }
    sPoolDone[index].store(1, std::memory_order_release);
    if (index == 0) return 1;
    sPoolFinished.Advance();
    auto started = [&] { return sPoolDone[index].load(std::memory_order_acquire) == 0; };
    auto quit = [] { return sPoolQuit.load(std::memory_order_acquire) != 0; };
    if (!WaitFor(sPoolRound, started, quit, 100)) return 1;
  }
}

static DWORD PoolThreadRun(int32_t index) {
  // Until the first run the thread waits with its flag at 1.
  auto started = [&] { return sPoolDone[index].load(std::memory_order_acquire) == 0; };
  auto quit = [] { return sPoolQuit.load(std::memory_order_acquire) != 0; };
  if (!WaitFor(sPoolRound, started, quit, 100)) return 0;
  return DWORD(WorkerPoolThread(index));
}

static DWORD WINAPI PoolThreadStart(void* parameter) {
  // The thread holds the module that holds its code: a retired pool's thread
  // may still be ending when the host lets the plug-in go.
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&PoolThreadStart), &module))
    module = nullptr;
  const int32_t index = int32_t(intptr_t(parameter));
  const DWORD code = PoolThreadRun(index);
  if (index == 1 && sRetiring.load(std::memory_order_acquire)) ReleaseDeferredArrays();
  if (module) FreeLibraryAndExitThread(module, code);
  return code;
}

// A retired pool's threads, ending by themselves: their flags (sPoolDone) and
// the quit flag stay as they read them until they are waited for.
static HANDLE* sRetiredThreads = nullptr;
static int32_t sRetiredCount = 0;

static void JoinRetiredThreads() {
  if (!sRetiredThreads) return;
  for (int32_t i = 1; i < sRetiredCount; ++i) {
    if (!sRetiredThreads[i]) continue;
    WaitForSingleObject(sRetiredThreads[i], INFINITE);
    CloseHandle(sRetiredThreads[i]);
  }
  std::free(sRetiredThreads);
  sRetiredThreads = nullptr;
  sRetiredCount = 0;
  sRetiring.store(0, std::memory_order_release);
  sPoolQuit.store(0, std::memory_order_release);
}

// A quit flag in place of termination: each thread leaves its wait and ends
// by itself, holding no lock of the process.
static void FinishAsideRound();

static void StopPoolThreads() {
  FinishAsideRound();
  JoinRetiredThreads();
  if (!sPoolThreads) return;
  sPoolQuit.store(1, std::memory_order_release);
  sPoolRound.Advance();
  for (int32_t i = 1; i < sPoolSize; ++i) {
    if (!sPoolThreads[i]) continue;
    ResumeThread(sPoolThreads[i]);
    WaitForSingleObject(sPoolThreads[i], INFINITE);
    CloseHandle(sPoolThreads[i]);
  }
  std::free(sPoolThreads);
  sPoolThreads = nullptr;
  sPoolQuit.store(0, std::memory_order_release);
}

int32_t WorkerPoolSize() { return sPoolDone ? sPoolSize : 0; }

void WaitForRetiredPool() { JoinRetiredThreads(); }

// A program's exit must not overtake a retired pool's threads on their way
// out: under Wine an exit that meets a thread's own end now and then brings the
// whole process down after its work is done. Where this code is the program's
// own, its exit waits for them; a plug-in's threads hold its module instead.
static void WaitAtExitIfInProgram() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  HMODULE self = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&WaitAtExitIfInProgram), &self) &&
      self == GetModuleHandleW(nullptr))
    std::atexit(WaitForRetiredPool);
}

void RetireWorkerPool() {
  FinishAsideRound();
  JoinRetiredThreads();
  if (!sPoolThreads) {
    DestroyWorkerPool();
    return;
  }
  WaitAtExitIfInProgram();
  sRetiring.store(1, std::memory_order_release);
  sPoolQuit.store(1, std::memory_order_release);
  sPoolRound.Advance();
  sRetiredThreads = sPoolThreads;
  sRetiredCount = sPoolSize;
  sPoolThreads = nullptr;
  sPoolSize = 0;
}

void DestroyWorkerPool() {
  sPoolKept = false;
  StopPoolThreads();
  std::free(sPoolDone);
  sPoolDone = nullptr;
  sPoolSize = 0;
}

int32_t WorkerPoolReady() { return sPoolThreads && sPoolDone && sPoolSize >= 2 ? 1 : 0; }

void CreateWorkerPool() {
  DestroyWorkerPool();
  const int32_t n = GetCpuCount();
  sPoolSize = n < 1 ? 1 : n;
  sPoolDone = static_cast<std::atomic<int32_t>*>(std::calloc(size_t(sPoolSize), sizeof(std::atomic<int32_t>)));
  if (!sPoolDone || sPoolSize < 2) return;
  sPoolThreads = static_cast<HANDLE*>(std::calloc(size_t(sPoolSize), sizeof(HANDLE)));
  if (!sPoolThreads) return;
  for (int32_t i = 1; i < sPoolSize; ++i) sPoolDone[i].store(1, std::memory_order_relaxed);
  for (int32_t i = 1; i < sPoolSize; ++i) {
    sPoolThreads[i] = StartThread(PoolThreadStart, reinterpret_cast<void*>(intptr_t(i)), CREATE_SUSPENDED);
    if (!sPoolThreads[i]) {
      // A pool with a missing thread would never finish a run: drop the
      // threads, and every stage runs single-threaded.
      StopPoolThreads();
      return;
    }
  }
  // Every thread exists: they wait for the first run.
  for (int32_t i = 1; i < sPoolSize; ++i) ResumeThread(sPoolThreads[i]);
}

// One round of `task` on the pool's threads 0 .. n - 1 (2 <= n <= pool size),
// index 0 on the caller; the caller holds sPoolBusy.
static void PoolRound(int32_t n, ThreadRoutine task) {
  sPoolActive = n;
  sRoundTask = task;
  sRoundFp = CaptureFpControl();
  for (int32_t i = 0; i < n; ++i) sPoolDone[i].store(0, std::memory_order_release);
  sPoolRound.Advance();
  if (task) RunRoutine(task, 0);
  sPoolDone[0].store(1, std::memory_order_release);
  auto allDone = [&] {
    for (int32_t i = 1; i < n; ++i)
      if (sPoolDone[i].load(std::memory_order_acquire) != 1) return false;
    return true;
  };
  WaitFor(sPoolFinished, allDone, [] { return false; });
}

static void ReleasePool();

// Waits for an aside round's thread, then frees the pool it held.
static void FinishAsideRound() {
  if (!sRoundAside.load(std::memory_order_acquire)) return;
  WaitFor(sPoolFinished, [] { return sPoolDone[1].load(std::memory_order_acquire) == 1; }, [] { return false; });
  if (sRoundAside.exchange(0, std::memory_order_acq_rel)) ReleasePool();
}

static bool TakePool() {
  FinishAsideRound();
  int32_t idle = 0;
  return sPoolBusy.compare_exchange_strong(idle, 1, std::memory_order_acq_rel);
}

static void ReleasePool() { sPoolBusy.store(0, std::memory_order_release); }

// A step of `task` on the pool (the routine is taken once, at the start).
static void RunTaskOnWorkerPool(ThreadRoutine task, int32_t multi, int32_t withBarrier) {
  const int32_t n = sPoolSize;
  gThreadCount = n;
  ResetShares();
  if (n < 2 || !multi || !sPoolThreads || !sPoolDone) {
    gThreadCount = 1;
    // On the caller alone, as a fork-join of one (the timing records its run);
    // the pool's own flags belong to whoever holds it.
    if (task) ForkJoin(task, 1);
    return;
  }
  if (!TakePool()) {
    // The pool is busy (a run from within a routine or from another thread):
    // the same thread count on threads of the run's own.
    if (task) RunForked(task, n, withBarrier);
    return;
  }
  const int32_t run = Timing() ? BeginRunTiming(task, n) : -1;
  const bool barrier = withBarrier && AllocBarrierCounters(n);
  PoolRound(n, task);
  if (barrier) FreeBarrierCounters();
  ReleasePool();
  if (run >= 0) EndRunTiming(run);
}

void ReleaseDeferredArraysAside() {
  if (!WorkerPoolReady() || !TakePool()) {
    ReleaseDeferredArrays();
    return;
  }
  sPoolActive = 2;
  sRoundTask = [](int32_t index) -> int32_t {
    if (index == 1) ReleaseDeferredArrays();
    return 1;
  };
  sRoundAside.store(1, std::memory_order_release);
  sPoolDone[1].store(0, std::memory_order_release);
  sPoolRound.Advance();
}

void RunOnWorkerPool(int32_t multi, int32_t withBarrier) { RunTaskOnWorkerPool(gPoolTask, multi, withBarrier); }

// --- renders on the pool -----------------------------------------------------

int32_t gUsePersistentPool = 0;
static int32_t sRenderPoolScopes = 0;

RenderPoolScope::RenderPoolScope(int32_t multi, PoolAfterScope after)
    : retire_(after == PoolAfterScope::kRetire) {
  const bool keep = after == PoolAfterScope::kKeep;
  // A kept pool no scope holds serves only the thread count it was made for.
  if (multi && sPoolKept && sRenderPoolScopes == 0 && WorkerPoolSize() != GetCpuCount()) DestroyWorkerPool();
  if (multi && !WorkerPoolReady() && GetCpuCount() >= 2) {
    CreateWorkerPool();
    owned_ = WorkerPoolReady() != 0;
    if (!owned_) DestroyWorkerPool();
    // A kept pool is no scope's: the next render finds it ready.
    if (owned_ && keep) sPoolKept = true, owned_ = false;
  }
  ++sRenderPoolScopes;
}

RenderPoolScope::~RenderPoolScope() {
  --sRenderPoolScopes;
  if (owned_ && retire_) RetireWorkerPool();
  else if (owned_) DestroyWorkerPool();
}

bool RenderOnPool(bool alsoWhen) {
  return (alsoWhen || gUsePersistentPool || sRenderPoolScopes > 0) && WorkerPoolReady();
}

bool RunOnRenderThreads(ThreadRoutine routine, int32_t n) {
  if (n < 2 || n > sPoolSize || !RenderOnPool() || InThreadRoutine()) return ForkJoin(routine, n);
  if (!TakePool()) return ForkJoin(routine, n);
  const int32_t run = Timing() ? BeginRunTiming(routine, n) : -1;
  PoolRound(n, routine);
  ReleasePool();
  if (run >= 0) EndRunTiming(run);
  return true;
}

void RunThreadedStep(ThreadRoutine routine, int32_t multi, int32_t withBarrier, bool onPool) {
  if (onPool) {
    // The routine goes to the pool directly: gPoolTask is another run's to set.
    RunTaskOnWorkerPool(routine, multi, withBarrier);
  } else {
    RunOnAllThreads(routine, multi, withBarrier);
  }
}
