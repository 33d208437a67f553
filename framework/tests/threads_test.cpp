// Worker threads: fork-join runs, the barrier, the persistent pool and what
// happens when a thread cannot be started.
#include "TestSupport.h"
#include "framework/Threads.h"
#include "framework/Arrays.h"
#include "platform/common/fp_control.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <set>
#include <vector>

namespace {
constexpr int kRows = 37;
std::atomic<int32_t> gRowHits[kRows];
std::atomic<int32_t> gIndexHits[128];
std::atomic<int32_t> gCalls{0};

void ClearHits() {
  for (auto& h : gRowHits) h = 0;
  for (auto& h : gIndexHits) h = 0;
  gCalls = 0;
}

int32_t RowStrider(int32_t index) {
  ++gCalls;
  ++gIndexHits[index];
  for (int32_t r = index; r < kRows; r += gThreadCount) ++gRowHits[r];
  return 1;
}

bool EveryRowOnce() {
  for (auto& h : gRowHits)
    if (h != 1) return false;
  return true;
}

int gCreateCalls = 0, gFailAt = -1;
HANDLE FailingCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  if (gCreateCalls++ == gFailAt) return nullptr;
  return CreateThread(nullptr, 0, start, parameter, flags, nullptr);
}

int32_t ThreadCounts(int32_t i) {
  static const int32_t counts[] = {1, 2, 0};
  return counts[i] ? counts[i] : GetCpuCount();
}
}  // namespace

class ThreadsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    ClearHits();
    gAbortWorkers = 0;
    gCreateCalls = 0;
    gFailAt = -1;
  }
  void TearDown() override {
    SetThreadCreateHook(nullptr);
    SetCpuCountOverride(0);
    DestroyWorkerPool();
    gAbortWorkers = 0;
    FrameworkTest::TearDown();
  }
};

TEST_F(ThreadsTest, EveryRowOnceForAnyThreadCount) {
  const int32_t cpus = GetCpuCount();
  for (int32_t n : {1, 2, 3, cpus, kRows + 5}) {
    SetCpuCountOverride(n);
    ClearHits();
    RunOnAllThreads(RowStrider, 1, 0);
    EXPECT_EQ(gThreadCount, n);
    EXPECT_EQ(gCalls, n);
    EXPECT_TRUE(EveryRowOnce()) << n;
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(gIndexHits[i], 1);

    ClearHits();
    RunOnAllThreadsEx(RowStrider, 1, 11, 22, 1);
    EXPECT_EQ(gThreadParam1, 11);
    EXPECT_EQ(gThreadParam2, 22);
    EXPECT_TRUE(EveryRowOnce()) << n;
  }
}

// The usable count follows the process's affinity mask (the processors a
// restricted process may run on), never above the system's count; the
// override wins.
TEST_F(ThreadsTest, UsableProcessorsFollowTheAffinityMask) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  int32_t bits = 0;
  for (DWORD_PTR m = process; m != 0; m &= m - 1) ++bits;
  EXPECT_EQ(GetUsableCpuCount(), std::min(bits, GetCpuCount()));
  const DWORD_PTR lowest = process & (~process + 1);
  if (SetProcessAffinityMask(GetCurrentProcess(), lowest)) {
    EXPECT_EQ(GetUsableCpuCount(), 1);
    SetCpuCountOverride(5);
    EXPECT_EQ(GetUsableCpuCount(), 5);
    SetCpuCountOverride(0);
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  }
  EXPECT_GE(GetUsableCpuCount(), 1);
}

// Burns `ms` of the calling thread's processor time.
double OwnCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}
int32_t SpinIndexTimes40Ms(int32_t index) {
  const double start = OwnCpuMs();
  volatile uint32_t x = 1;
  while (OwnCpuMs() - start < 40.0 * (index + 1)) x = x * 1664525u + 1013904223u;
  return 1;
}

// Each run's processor time: its threads' sum and the most of one, and the
// caller's (thread 0 runs on it) at the run's ends; a run on one thread too.
TEST_F(ThreadsTest, TheTimingRecordsEachRunsProcessorTime) {
  SetThreadTiming(true);
  ASSERT_TRUE(ForkJoin(SpinIndexTimes40Ms, 3));
  ASSERT_TRUE(ForkJoin(SpinIndexTimes40Ms, 1));
  SetThreadTiming(false);
  const ThreadTimingRecord& r = GetThreadTiming();
  ASSERT_EQ(r.runCount, 2);
  // The system's clock of processor time ticks in steps of up to 16 ms.
  const double tick = 16;
  const ThreadRunTiming& three = r.runs[0];
  EXPECT_GE(three.cpu, 240 - 3 * tick);
  EXPECT_LE(three.cpu, 240 + 3 * tick + 30);
  EXPECT_GE(three.cpuMost, 120 - tick);
  EXPECT_LE(three.cpuMost, 120 + tick + 10);
  EXPECT_GE(three.callerCpuEnd - three.callerCpuStart, 40 - tick);
  const ThreadRunTiming& one = r.runs[1];
  EXPECT_GE(one.cpu, 40 - tick);
  EXPECT_LE(one.cpu, 40 + tick + 10);
  EXPECT_EQ(one.cpu, one.cpuMost);
  EXPECT_GE(one.callerCpuStart, three.callerCpuEnd);
}

int32_t SpinThenMeet(int32_t index) {
  SpinIndexTimes40Ms(index);
  ThreadBarrier(0, 10000);
  return 1;
}

// Without processor time the record keeps its clock stamps (each arrival and
// departure at the barrier) and reads no processor time; the next recording
// that asks for it reads it again.
TEST_F(ThreadsTest, TheTimingCanLeaveProcessorTimeOut) {
  SetCpuCountOverride(3);
  SetThreadTiming(true, false);
  RunOnAllThreads(SpinThenMeet, 1, 1);
  SetThreadTiming(false);
  ASSERT_EQ(gThreadCount, 3);
  {
    const ThreadTimingRecord& r = GetThreadTiming();
    ASSERT_EQ(r.runCount, 1);
    EXPECT_EQ(r.runs[0].cpu, 0);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_GT(r.arrive[i][0], 0) << i;
      EXPECT_GE(r.leave[i][0], r.arrive[i][0]) << i;
      EXPECT_GE(r.finish[i], r.leave[i][0]) << i;
      EXPECT_GT(r.cpuArrive[i][0], 0) << i;  // still marks the step as reached
      EXPECT_EQ(r.cpu[i], 0) << i;
    }
    // The last to arrive (thread 2, with the most to do) is the one the others waited for.
    EXPECT_GE(r.leave[0][0], r.arrive[2][0]);
  }
  SetThreadTiming(true);
  ASSERT_TRUE(ForkJoin(SpinIndexTimes40Ms, 1));
  SetThreadTiming(false);
  EXPECT_GT(GetThreadTiming().runs[0].cpu, 0);
}

TEST_F(ThreadsTest, SingleThreadedRunsOnceWithIndexZero) {
  RunOnAllThreads(RowStrider, 0, 1);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(gIndexHits[0], 1);
  EXPECT_EQ(gThreadCount, 1);
  SetCpuCountOverride(1);
  ClearHits();
  RunOnAllThreadsEx(RowStrider, 1, 0, 0, 1);
  EXPECT_EQ(gCalls, 1);
  EXPECT_EQ(ThreadBarrier(0, -1), 0);  // no barrier outside a run
}

TEST_F(ThreadsTest, AThreadThatCannotStartLeavesNoRowUndone) {
  SetCpuCountOverride(6);
  SetThreadCreateHook(FailingCreate);
  for (int fail : {0, 2, 4}) {
    ClearHits();
    gCreateCalls = 0;
    gFailAt = fail;
    RunOnAllThreads(RowStrider, 1, 1);
    EXPECT_TRUE(EveryRowOnce()) << fail;
    EXPECT_EQ(gThreadCount, 1);
    EXPECT_EQ(gCalls, 1);
  }
}

// Barrier: each thread writes its row, passes the barrier and then reads a row
// another thread wrote.
namespace {
std::vector<int32_t> gStage1, gStage2;
std::atomic<int32_t> gBarrierFailures{0};
int32_t TwoStage(int32_t index) {
  for (int32_t r = index; r < int32_t(gStage1.size()); r += gThreadCount) gStage1[size_t(r)] = r * 3;
  if (gThreadCount > 1 && ThreadBarrier(0, -1) != 1) ++gBarrierFailures;
  const int32_t n = int32_t(gStage1.size());
  for (int32_t r = index; r < n; r += gThreadCount) gStage2[size_t(r)] = gStage1[size_t((r + 1) % n)] + 1;
  if (gThreadCount > 1 && ThreadBarrier(1, -1) != 1) ++gBarrierFailures;
  return 1;
}
}  // namespace

TEST_F(ThreadsTest, BarrierSeparatesPassesAndResultsDoNotDependOnTheThreadCount) {
  std::vector<int32_t> first;
  for (int32_t i = 0; i < 3; ++i) {
    SetCpuCountOverride(ThreadCounts(i));
    gStage1.assign(1000, -1);
    gStage2.assign(1000, -1);
    gBarrierFailures = 0;
    RunOnAllThreads(TwoStage, 1, 1);
    EXPECT_EQ(gBarrierFailures, 0);
    if (i == 0) first = gStage2;
    EXPECT_EQ(gStage2, first) << ThreadCounts(i);
  }
  EXPECT_EQ(first[999], 1);
}

namespace {
std::atomic<int32_t> gBarrierAnswer[4];
int32_t gLateIndex = 1;
int32_t OneNeverArrives(int32_t index) {
  if (index == gLateIndex) {
    // Arrives only after the others gave up.
    while (gBarrierAnswer[0] == -1) Sleep(1);
    return 1;
  }
  gBarrierAnswer[index] = ThreadBarrier(0, gThreadParam1);
  return 1;
}
}  // namespace

TEST_F(ThreadsTest, BarrierTimesOut) {
  SetCpuCountOverride(3);
  for (auto& a : gBarrierAnswer) a = -1;
  const DWORD start = GetTickCount();
  RunOnAllThreadsEx(OneNeverArrives, 1, 50, 0, 1);
  const DWORD took = GetTickCount() - start;
  EXPECT_EQ(gBarrierAnswer[0], 0);
  EXPECT_EQ(gBarrierAnswer[2], 0);
  EXPECT_GE(took, 40u);
  EXPECT_LT(took, 5000u);
}

namespace {
int32_t AbortWhileWaiting(int32_t index) {
  if (index == 0) {
    Sleep(30);
    gAbortWorkers = 1;
    gBarrierAnswer[0] = ThreadBarrier(0, -1);
    return 1;
  }
  if (index == 1) {
    gBarrierAnswer[1] = ThreadBarrier(0, -1);  // waits for index 2, which never comes
    return 1;
  }
  while (gBarrierAnswer[1] == -1) Sleep(1);
  return 1;
}
}  // namespace

TEST_F(ThreadsTest, AbortEndsTheWait) {
  SetCpuCountOverride(3);
  for (auto& a : gBarrierAnswer) a = -1;
  RunOnAllThreads(AbortWhileWaiting, 1, 1);
  EXPECT_EQ(gBarrierAnswer[0], 0);
  EXPECT_EQ(gBarrierAnswer[1], 0);
}

namespace {
// Thread 0 publishes a value late; thread 2 arrives only after thread 1 has
// passed the lead barrier, which therefore must not wait for it. The barrier
// of all at step 1 then waits for thread 2.
std::atomic<int32_t> gLeadValue{0}, gLeadSeen[3], gLeadAnswer[3], gAllAnswer[3];
int32_t LeadThenAll(int32_t index) {
  if (index == 0) Sleep(20), gLeadValue = 7;
  if (index == 2)
    while (gLeadSeen[1] == -1) Sleep(1);
  gLeadAnswer[index] = ThreadBarrierLead(0, 5000);
  gLeadSeen[index] = gLeadValue.load();
  gAllAnswer[index] = ThreadBarrier(1, 5000);
  return 1;
}
// Thread 0 never reaches the step: the others give up after their time-out.
int32_t LeadNeverArrives(int32_t index) {
  if (index == 0) {
    while (gLeadAnswer[1] == -1 || gLeadAnswer[2] == -1) Sleep(1);
    return 1;
  }
  gLeadAnswer[index] = ThreadBarrierLead(0, gThreadParam1);
  return 1;
}
}  // namespace

TEST_F(ThreadsTest, ALeadBarrierWaitsForThreadZeroAloneAndABarrierOfAllStillWaitsForEveryone) {
  SetCpuCountOverride(3);
  gLeadValue = 0;
  for (int32_t i = 0; i < 3; ++i) gLeadSeen[i] = gLeadAnswer[i] = gAllAnswer[i] = -1;
  RunOnAllThreads(LeadThenAll, 1, 1);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(gLeadAnswer[i], 1) << i;
    EXPECT_EQ(gLeadSeen[i], 7) << i;
    EXPECT_EQ(gAllAnswer[i], 1) << i;
  }
  for (auto& a : gLeadAnswer) a = -1;
  const DWORD start = GetTickCount();
  RunOnAllThreadsEx(LeadNeverArrives, 1, 50, 0, 1);
  EXPECT_EQ(gLeadAnswer[1], 0);
  EXPECT_EQ(gLeadAnswer[2], 0);
  EXPECT_LT(GetTickCount() - start, 5000u);
  // Outside a run there is nobody to wait for.
  EXPECT_EQ(ThreadBarrierLead(0, -1), 0);
}

TEST_F(ThreadsTest, BarrierCounters) {
  EXPECT_EQ(AllocBarrierCounters(1), 0);
  EXPECT_NE(AllocBarrierCounters(2), 0);
  // Slots are claimed by thread id: this thread has one, a second call finds it again.
  EXPECT_EQ(ThreadBarrier(0, 0), 0);  // the other slot is free: times out at once
  EXPECT_EQ(FreeBarrierCounters(), 1);
  EXPECT_EQ(ThreadBarrier(0, -1), 0);
}

namespace {
std::atomic<int32_t> gTaskA[64], gTaskB[64];
int32_t TaskA(int32_t i) { ++gTaskA[i]; return 1; }
int32_t TaskB(int32_t i) {
  ++gTaskB[i];
  for (int32_t r = i; r < kRows; r += gThreadCount) ++gRowHits[r];
  ThreadBarrier(0, -1);
  return 1;
}
}  // namespace

TEST_F(ThreadsTest, PoolRunsEachTaskOncePerIndex) {
  for (int32_t n : {1, 2, 5}) {
    SetCpuCountOverride(n);
    CreateWorkerPool();
    for (auto& t : gTaskA) t = 0;
    for (auto& t : gTaskB) t = 0;
    for (int round = 0; round < 3; ++round) {
      gPoolTask = TaskA;
      RunOnWorkerPool(1, 0);
      ClearHits();
      gPoolTask = TaskB;
      RunOnWorkerPool(1, 1);
      EXPECT_TRUE(EveryRowOnce());
    }
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_EQ(gTaskA[i], 3) << n << " " << i;
      EXPECT_EQ(gTaskB[i], 3) << n << " " << i;
    }
    EXPECT_EQ(gTaskA[n], 0);
    // multi 0: once, with index 0
    gPoolTask = TaskA;
    RunOnWorkerPool(0, 0);
    EXPECT_EQ(gTaskA[0], 4);
    EXPECT_EQ(gThreadCount, 1);
    DestroyWorkerPool();
  }
}

TEST_F(ThreadsTest, APoolThreadThatCannotStartMakesThePoolSingleThreaded) {
  SetCpuCountOverride(4);
  SetThreadCreateHook(FailingCreate);
  gFailAt = 1;
  CreateWorkerPool();
  ClearHits();
  gPoolTask = TaskB;
  for (auto& t : gTaskB) t = 0;
  RunOnWorkerPool(1, 1);
  EXPECT_TRUE(EveryRowOnce());
  EXPECT_EQ(gThreadCount, 1);
  EXPECT_EQ(gTaskB[0], 1);
  EXPECT_EQ(gTaskB[1], 0);
}

namespace {
constexpr int32_t kItems = 101;
std::atomic<int32_t> gItemHits[2][kItems];
std::atomic<int32_t> gOutOfOrder{0};
int32_t TakeItems(int32_t) {
  for (int32_t deal = 0; deal < 2; ++deal) {
    const int32_t chunk = deal == 0 ? 1 : ShareChunk(kItems, gThreadCount);
    int32_t previous = -1;
    for (int32_t first = TakeShare(deal, kItems, chunk); first < kItems; first = TakeShare(deal, kItems, chunk)) {
      // A thread's chunks come in rising order.
      if (first <= previous) ++gOutOfOrder;
      previous = first;
      for (int32_t i = first; i < std::min(kItems, first + chunk); ++i) ++gItemHits[deal][i];
    }
  }
  return 1;
}
bool EveryItemOnce() {
  for (auto& deal : gItemHits)
    for (auto& h : deal)
      if (h != 1) return false;
  return true;
}
void ClearItems() {
  for (auto& deal : gItemHits)
    for (auto& h : deal) h = 0;
  gOutOfOrder = 0;
}
}  // namespace

TEST_F(ThreadsTest, SharesDealtOnDemandGiveEveryItemOncePerRun) {
  for (int32_t n : {1, 3, GetCpuCount(), kItems + 7}) {
    SetCpuCountOverride(n);
    // Each run starts its deals anew: the second run hands every item out again.
    for (int32_t run = 0; run < 2; ++run) {
      ClearItems();
      RunOnAllThreads(TakeItems, 1, 0);
      EXPECT_TRUE(EveryItemOnce()) << n << " threads, run " << run;
      EXPECT_EQ(gOutOfOrder, 0);
    }
  }
  SetCpuCountOverride(4);
  CreateWorkerPool();
  for (int32_t run = 0; run < 2; ++run) {
    ClearItems();
    gPoolTask = TakeItems;
    RunOnWorkerPool(1, 1);
    EXPECT_TRUE(EveryItemOnce()) << "pool run " << run;
  }
  DestroyWorkerPool();
  EXPECT_EQ(TakeShare(-1, 10, 1), 10);
  EXPECT_EQ(TakeShare(kShareDeals, 10, 1), 10);
  EXPECT_EQ(TakeShare(0, 0, 1), 0);
}

namespace {
// Guided takes of deal 2: every item once, chunks in rising order per thread,
// none smaller than the least asked for but the deal's last, and shrinking.
constexpr int32_t kGuidedItems = 1000, kGuidedLeast = 3;
std::atomic<int32_t> gGuidedHits[kGuidedItems];
std::atomic<int32_t> gGuidedFaults{0};
int32_t TakeGuided(int32_t) {
  int32_t previous = -1, previousSize = kGuidedItems + 1, end = 0;
  for (int32_t first = TakeGuidedShare(2, kGuidedItems, gThreadCount, kGuidedLeast, &end); first < kGuidedItems;
       first = TakeGuidedShare(2, kGuidedItems, gThreadCount, kGuidedLeast, &end)) {
    const int32_t size = end - first;
    if (first <= previous || size < 1 || end > kGuidedItems || (size < kGuidedLeast && end != kGuidedItems) ||
        size > previousSize)
      ++gGuidedFaults;
    previous = first, previousSize = size;
    for (int32_t i = first; i < end; ++i) ++gGuidedHits[i];
  }
  if (end != kGuidedItems) ++gGuidedFaults;
  return 1;
}
}  // namespace

TEST_F(ThreadsTest, GuidedSharesGiveEveryItemOnceInShrinkingChunks) {
  for (int32_t n : {1, 3, GetCpuCount()}) {
    SetCpuCountOverride(n);
    for (auto& h : gGuidedHits) h = 0;
    gGuidedFaults = 0;
    RunOnAllThreads(TakeGuided, 1, 0);
    int32_t once = 0;
    for (auto& h : gGuidedHits) once += h == 1;
    EXPECT_EQ(once, kGuidedItems) << n << " threads";
    EXPECT_EQ(gGuidedFaults, 0) << n << " threads";
  }
  // One thread alone: the first take is a quarter of the whole.
  ResetShares();
  int32_t end = -1;
  EXPECT_EQ(TakeGuidedShare(5, 100, 1, 1, &end), 0);
  EXPECT_EQ(end, 25);
  EXPECT_EQ(TakeGuidedShare(5, 100, 1, 40, &end), 25);
  EXPECT_EQ(end, 65);
  EXPECT_EQ(TakeGuidedShare(5, 100, 1, 40, &end), 65);
  EXPECT_EQ(end, 100);
  EXPECT_EQ(TakeGuidedShare(5, 100, 1, 40, &end), 100);
  EXPECT_EQ(end, 100);
  for (int32_t deal : {-1, kShareDeals}) {
    EXPECT_EQ(TakeGuidedShare(deal, 10, 4, 1, &end), 10);
    EXPECT_EQ(end, 10);
  }
  EXPECT_EQ(TakeGuidedShare(0, 0, 4, 1, &end), 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(TakeGuidedShare(0, -5, 4, 1, &end), 0);
  EXPECT_EQ(end, 0);
}

namespace {
double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto ms = [](const FILETIME& f) { return double((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 1e4; };
  return ms(kernel) + ms(user);
}

int32_t LateArrival(int32_t index) {
  // Index 1 comes long after the others have gone from spinning to sleeping.
  if (index == 1) Sleep(60);
  for (int32_t r = index; r < kRows; r += gThreadCount) ++gRowHits[r];
  gBarrierAnswer[index] = ThreadBarrier(0, -1);
  return 1;
}
}  // namespace

TEST_F(ThreadsTest, SleepingThreadsWakeForALateArrivalAndAPoolAfterAPause) {
  SetCpuCountOverride(3);
  for (auto& a : gBarrierAnswer) a = -1;
  const DWORD start = GetTickCount();
  RunOnAllThreads(LateArrival, 1, 1);
  EXPECT_LT(GetTickCount() - start, 5000u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(gBarrierAnswer[i], 1) << i;
  // Pool threads asleep between runs still take each run's task.
  CreateWorkerPool();
  for (auto& t : gTaskA) t = 0;
  for (int32_t round = 0; round < 3; ++round) {
    Sleep(30);
    gPoolTask = TaskA;
    RunOnWorkerPool(1, 0);
  }
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(gTaskA[i], 3) << i;
  // An idle pool's threads stop spinning and sleep: two spinning threads would
  // take 600 ms of processor time in these 300.
  Sleep(20);
  const double before = ProcessCpuMs();
  Sleep(300);
  EXPECT_LT(ProcessCpuMs() - before, 100.0);
  DestroyWorkerPool();
}

// A render's scope starts the pool's threads once for all its steps, ends only
// the pool it made, and leaves a pool it found (the dialog's) running.
TEST_F(ThreadsTest, ARenderScopeStartsThreadsOnceAndEndsOnlyItsOwnPool) {
  SetCpuCountOverride(4);
  SetThreadCreateHook(FailingCreate);
  EXPECT_FALSE(RenderOnPool());
  {
    const RenderPoolScope scope(1);
    EXPECT_TRUE(RenderOnPool());
    EXPECT_EQ(WorkerPoolSize(), 4);
    for (int round = 0; round < 5; ++round) {
      ClearHits();
      RunThreadedStep(RowStrider, 1, round % 2, RenderOnPool());
      EXPECT_TRUE(EveryRowOnce()) << round;
      EXPECT_EQ(gCalls, 4);
    }
    EXPECT_EQ(gCreateCalls, 3);
  }
  EXPECT_FALSE(WorkerPoolReady());
  EXPECT_FALSE(RenderOnPool());
  // Without the scope each step starts threads of its own.
  ClearHits();
  RunThreadedStep(RowStrider, 1, 0, RenderOnPool());
  EXPECT_TRUE(EveryRowOnce());
  EXPECT_EQ(gCreateCalls, 6);
  // Multi-CPU Off: no pool; a pool found is kept.
  { const RenderPoolScope scope(0); EXPECT_FALSE(WorkerPoolReady()); }
  CreateWorkerPool();
  { const RenderPoolScope scope(1); EXPECT_EQ(gCreateCalls, 9); }
  EXPECT_TRUE(WorkerPoolReady());
  EXPECT_TRUE(RenderOnPool(true));
  EXPECT_FALSE(RenderOnPool());
  // A pool that cannot start all its threads: the steps fork and join.
  DestroyWorkerPool();
  gFailAt = gCreateCalls + 1;
  {
    const RenderPoolScope scope(1);
    EXPECT_FALSE(RenderOnPool());
    ClearHits();
    RunThreadedStep(RowStrider, 1, 0, RenderOnPool());
    EXPECT_TRUE(EveryRowOnce());
  }
}

// A keeping scope leaves the pool it made for the renders after it: they start
// no threads; a scope for another thread count makes it again (one holding it
// does not), Multi-CPU Off runs alone beside it, DestroyWorkerPool ends it, and
// a pool found (the dialog's) is never taken over.
TEST_F(ThreadsTest, AKeptRenderPoolServesTheRendersAfterIt) {
  SetCpuCountOverride(4);
  SetThreadCreateHook(FailingCreate);
  auto render = [](int32_t multi, int32_t expectedCalls) {
    const RenderPoolScope scope(multi, PoolAfterScope::kKeep);
    ClearHits();
    RunThreadedStep(RowStrider, multi, 1, RenderOnPool());
    return EveryRowOnce() && gCalls == expectedCalls;
  };
  EXPECT_TRUE(render(1, 4));
  EXPECT_EQ(gCreateCalls, 3);
  EXPECT_TRUE(WorkerPoolReady());
  EXPECT_FALSE(RenderOnPool());
  for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(render(1, 4)) << i;
  EXPECT_TRUE(render(0, 1));
  EXPECT_EQ(gCreateCalls, 3);
  EXPECT_EQ(WorkerPoolSize(), 4);
  {
    const RenderPoolScope holder(1, PoolAfterScope::kKeep);
    // Held: a render within takes the pool as it is.
    SetCpuCountOverride(6);
    EXPECT_TRUE(render(1, 4));
    EXPECT_EQ(gCreateCalls, 3);
  }
  EXPECT_TRUE(render(1, 6));
  EXPECT_EQ(gCreateCalls, 8);
  EXPECT_EQ(WorkerPoolSize(), 6);
  DestroyWorkerPool();
  EXPECT_FALSE(WorkerPoolReady());
  // One thread: no pool is made.
  SetCpuCountOverride(1);
  EXPECT_TRUE(render(1, 1));
  EXPECT_FALSE(WorkerPoolReady());
  // The dialog's pool of another size stays the dialog's, and ends with it.
  SetCpuCountOverride(3);
  CreateWorkerPool();
  SetCpuCountOverride(5);
  const int32_t created = gCreateCalls;
  EXPECT_TRUE(render(1, 3));
  EXPECT_EQ(gCreateCalls, created);
  EXPECT_EQ(WorkerPoolSize(), 3);
  // A kept pool that cannot start all its threads: the render forks and joins.
  DestroyWorkerPool();
  gFailAt = gCreateCalls + 1;
  EXPECT_TRUE(render(1, 5));
  EXPECT_FALSE(WorkerPoolReady());
}

namespace {
std::vector<HANDLE> gKeptThreads;
HANDLE KeptCreate(LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags) {
  HANDLE h = CreateThread(nullptr, 0, start, parameter, flags, nullptr);
  HANDLE copy = nullptr;
  if (h && DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
    gKeptThreads.push_back(copy);
  return h;
}
}  // namespace

// A scope that retires its pool leaves without waiting for the threads to
// end; pools made right after (while the old threads may still be ending) run
// every step whole, and every retired thread ends by itself.
TEST_F(ThreadsTest, ARetiringScopeEndsItsThreadsWithoutWaiting) {
  SetCpuCountOverride(4);
  SetThreadCreateHook(KeptCreate);
  gKeptThreads.clear();
  for (int32_t render = 0; render < 6; ++render) {
    const RenderPoolScope scope(1, PoolAfterScope::kRetire);
    ASSERT_TRUE(RenderOnPool()) << render;
    for (int32_t round = 0; round < 3; ++round) {
      ClearHits();
      RunThreadedStep(RowStrider, 1, round % 2, true);
      EXPECT_TRUE(EveryRowOnce()) << render << ", " << round;
      EXPECT_EQ(gCalls, 4);
    }
  }
  EXPECT_FALSE(WorkerPoolReady());
  EXPECT_EQ(WorkerPoolSize(), 0);
  EXPECT_EQ(gKeptThreads.size(), 18u);
  // The last pool's threads may still be running; once waited for, every one has ended.
  WaitForRetiredPool();
  for (size_t i = gKeptThreads.size() - 3; i < gKeptThreads.size(); ++i)
    EXPECT_EQ(WaitForSingleObject(gKeptThreads[i], 0), WAIT_OBJECT_0) << i;
  for (HANDLE h : gKeptThreads) {
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    CloseHandle(h);
  }
  gKeptThreads.clear();
  // A pool found is kept by a retiring scope too.
  CreateWorkerPool();
  { const RenderPoolScope scope(1, PoolAfterScope::kRetire); }
  EXPECT_TRUE(WorkerPoolReady());
  DestroyWorkerPool();
}

// Memory handed aside goes to one thread of the pool while the caller goes on:
// the next step still runs whole on the pool (no threads of its own), and the
// pool's end waits for that thread. Without a pool the caller releases it.
TEST_F(ThreadsTest, AReleaseAsideLeavesThePoolWholeForTheNextStep) {
  SetCpuCountOverride(4);
  SetThreadCreateHook(FailingCreate);
  CreateWorkerPool();
  const int32_t created = gCreateCalls;
  for (int32_t round = 0; round < 4; ++round) {
    ASSERT_TRUE(AllocArray(5, 1000, 1000, 4, 1));
    FreeArrayDeferred(5);
    ReleaseDeferredArraysAside();
    // Twice in a row: the second waits for the first.
    if (round == 1) ReleaseDeferredArraysAside();
    if (round == 3) break;
    ClearHits();
    RunThreadedStep(RowStrider, 1, round % 2, true);
    EXPECT_TRUE(EveryRowOnce()) << round;
    EXPECT_EQ(gCalls, 4) << round;
  }
  EXPECT_EQ(gCreateCalls, created);
  DestroyWorkerPool();
  EXPECT_FALSE(WorkerPoolReady());
  ASSERT_TRUE(AllocArray(5, 1000, 1000, 4, 1));
  FreeArrayDeferred(5);
  ReleaseDeferredArraysAside();
  EXPECT_FALSE(WorkerPoolReady());
}

namespace {
std::atomic<int32_t> gHelperThreads{1};
int32_t HelperStrider(int32_t index) {
  ++gCalls;
  ++gIndexHits[index];
  for (int32_t r = index; r < kRows; r += gHelperThreads) ++gRowHits[r];
  return 1;
}
bool gNestedAnswer = false;
int32_t NestedHelper(int32_t index) {
  if (index == 0) gHelperThreads = 3, gNestedAnswer = RunOnRenderThreads(HelperStrider, 3);
  return 1;
}
// From a thread of its own while the pool runs a step: the helper and a step.
DWORD WINAPI OtherThreadRuns(void*) {
  gHelperThreads = 3;
  gNestedAnswer = RunOnRenderThreads(HelperStrider, 3);
  RunThreadedStep(RowStrider, 1, 0, RenderOnPool());
  return 0;
}
HANDLE gOther = nullptr;
int32_t StepWithAnotherThread(int32_t index) {
  if (index == 0) {
    gOther = CreateThread(nullptr, 0, OtherThreadRuns, nullptr, 0, nullptr);
    if (gOther && WaitForSingleObject(gOther, 60000) == WAIT_OBJECT_0) CloseHandle(gOther), gOther = nullptr;
  }
  return 1;
}
}  // namespace

// The helpers' runs (blurs, edge maps) take the render's pool: no thread starts,
// threads 0 .. n - 1 once each, gThreadCount kept. They fork as before without a
// pool, for more threads than it has, from within a step and from another
// thread while the pool is busy (a step from there forks too).
TEST_F(ThreadsTest, HelpersRunOnARendersPoolWhenItIsFree) {
  SetCpuCountOverride(6);
  SetThreadCreateHook(FailingCreate);
  auto run = [](int32_t n) {
    ClearHits();
    gHelperThreads = n;
    const bool ok = RunOnRenderThreads(HelperStrider, n);
    return ok && EveryRowOnce() && gCalls == n;
  };
  EXPECT_TRUE(run(4));
  EXPECT_EQ(gCreateCalls, 3);
  {
    const RenderPoolScope scope(1);
    EXPECT_EQ(gCreateCalls, 8);
    gThreadCount = 11;
    for (int32_t n : {2, 3, 6}) {
      EXPECT_TRUE(run(n)) << n;
      for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(gIndexHits[i], i < n ? 1 : 0) << n << " " << i;
    }
    EXPECT_EQ(gCreateCalls, 8);
    EXPECT_EQ(gThreadCount, 11);
    EXPECT_TRUE(run(7));
    EXPECT_EQ(gCreateCalls, 14);
    ClearHits();
    RunThreadedStep(NestedHelper, 1, 0, RenderOnPool());
    EXPECT_TRUE(gNestedAnswer && EveryRowOnce() && gCalls == 3);
    EXPECT_EQ(gCreateCalls, 16);
    ClearHits();
    gNestedAnswer = false;
    RunThreadedStep(StepWithAnotherThread, 1, 0, RenderOnPool());
    ASSERT_EQ(gOther, nullptr) << "the other thread did not finish";
    EXPECT_TRUE(gNestedAnswer);
    // Rows twice: once by the helper's 3 threads, once by the step's 6.
    for (int32_t r = 0; r < kRows; ++r) EXPECT_EQ(gRowHits[r], 2) << r;
    EXPECT_EQ(gCreateCalls, 16 + 2 + 5);
    // The pool still serves after all of it.
    EXPECT_TRUE(run(5));
    EXPECT_EQ(gCreateCalls, 23);
  }
}

namespace {
FpControl gSeenFp[64];
int32_t RecordFp(int32_t index) {
  if (index < 64) gSeenFp[index] = CaptureFpControl();
  return 1;
}
}  // namespace

// Under Wine the first thread works to 64 bits of x87 precision and new threads
// to 53: a worker must compute as the thread whose run it shares, or the
// runtime's x87 maths gives other bits on other thread counts.
TEST_F(ThreadsTest, WorkersComputeWithTheCallersRoundingAndPrecision) {
#if defined(__i386__) || defined(__x86_64__)
  const FpControl saved = CaptureFpControl();
  SetCpuCountOverride(4);
  CreateWorkerPool();
  // 64-bit precision and round down; then 53-bit precision, toward zero, flush to zero.
  for (const auto& modes : {std::pair<uint16_t, uint32_t>{0x0700, 0x2000}, {0x0E00, 0xE000}}) {
    FpControl want = saved;
    want.x87 = uint16_t((saved.x87 & ~kX87Modes) | modes.first);
    want.mxcsr = (saved.mxcsr & ~kMxcsrModes) | modes.second;
    AdoptFpControl(want);
    for (int how = 0; how < 3; ++how) {
      for (auto& f : gSeenFp) f = FpControl{};
      if (how == 0) RunOnAllThreads(RecordFp, 1, 0);
      else if (how == 1) gPoolTask = RecordFp, RunOnWorkerPool(1, 0);
      else RunOnRenderThreads(RecordFp, 3);
      const FpControl here = CaptureFpControl();
      AdoptFpControl(saved);
      const int32_t n = how == 2 ? 3 : 4;
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_TRUE(gSeenFp[i].valid) << how << " " << i;
        EXPECT_EQ(gSeenFp[i].x87 & kX87Modes, modes.first) << how << " " << i;
        EXPECT_EQ(gSeenFp[i].mxcsr & kMxcsrModes, modes.second) << how << " " << i;
        // The worker keeps its own exception masks.
        EXPECT_EQ(gSeenFp[i].x87 & 0x3F, here.x87 & 0x3F);
      }
      AdoptFpControl(want);
    }
  }
  AdoptFpControl(saved);
#else
  GTEST_SKIP() << "x86 only";
#endif
}
