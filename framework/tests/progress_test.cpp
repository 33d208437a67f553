// Progress, abort and timing.
#include "TestSupport.h"

#include <ctime>

#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#endif

namespace {
// Counting empties the queue of key messages, so a second call gives 0. SetUp uses it for that
// effect alone.
int CountQueuedKeys() {
  int n = 0;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) ++n;
  return n;
}
// The message goes to the thread and not to a window, so it carries a null window handle and needs
// the thread to own a queue.
void PostKey(WPARAM key) { PostThreadMessageA(GetCurrentThreadId(), WM_KEYDOWN, key, 0); }
}  // namespace

class ProgressTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    // Makes UpdateProgress forget the last pair it saw. Otherwise a test starting with the same
    // numbers would skip its look at the queue.
    ResetProgressPair();
    CountQueuedKeys();
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // make sure the thread has a queue
  }
};

TEST_F(ProgressTest, TotalBelowOneCountsAsOne) {
  gContext.dialogShown = 1;  // the plug-in keeps the percentage only while its dialog is up
  UpdateProgress(1, 0);
  EXPECT_EQ(gContext.valueCache[kCtlProgress], 100);
  // The percentage is not capped: 5 of a total counted as 1 gives 500.
  UpdateProgress(5, -3);
  EXPECT_EQ(gContext.valueCache[kCtlProgress], 500);
  EXPECT_EQ(gParams->controls[kCtlProgress].value, 500);
  UpdateProgress(3, 4);
  EXPECT_EQ(gContext.valueCache[kCtlProgress], 75);
}

TEST_F(ProgressTest, RepeatedPairLooksAtTheQueueOnce) {
  gContext.dialogShown = 1;
  PostKey('A');
  PostKey('B');
  EXPECT_EQ(UpdateProgress(3, 10), 0);
  EXPECT_EQ(UpdateProgress(3, 10), 0);
  // The first call took one key and the second, with the same pair, took none, so one of two is
  // left. Counting removes it as well.
  EXPECT_EQ(CountQueuedKeys(), 1);
  // A new pair looks again.
  PostKey('C');
  EXPECT_EQ(UpdateProgress(4, 10), 0);
  EXPECT_EQ(CountQueuedKeys(), 0);
}

TEST_F(ProgressTest, KeysDuringARenderDecide) {
  gContext.dialogShown = 1;
  PostKey('X');
  EXPECT_EQ(TestAbort(), 0);  // swallowed
  EXPECT_EQ(CountQueuedKeys(), 0);

  PostKey(VK_ESCAPE);
  // -128 is the abort code throughout: Escape, a No in the pause box and RequestAbort all lead to
  // it.
  EXPECT_EQ(TestAbort(), -128);

  gBoxAnswer = IDNO;
  PostKey(VK_PAUSE);
  EXPECT_EQ(TestAbort(), -128);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "Continue?");
  EXPECT_EQ(gBoxes[0].caption, "Pause");
  EXPECT_EQ(gBoxes[0].flags & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_EQ(gBoxes[0].flags & MB_TYPEMASK, UINT(MB_YESNO));

  gBoxAnswer = IDYES;
  PostKey(VK_PAUSE);
  // Each key is judged by itself: the earlier -128 answers do not carry over.
  EXPECT_EQ(TestAbort(), 0);

  // Nothing waiting: the result word answers.
  gGlobals->result = -108;
  EXPECT_EQ(TestAbort(), -108);
}

TEST_F(ProgressTest, RequestAbortSetsTheResultWord) {
  // The call itself returns 0. The abort is found in the result word, which later checks report
  // without any key waiting.
  EXPECT_EQ(RequestAbort(), 0);
  EXPECT_EQ(gGlobals->result, -128);
  EXPECT_EQ(TestAbort(), -128);
  EXPECT_EQ(UpdateProgress(1, 2), -128);
}

#if VM_PLUGIN_BUILD
namespace {
// The host callbacks are plain functions without a context argument, so what they receive and
// answer lives in globals.
int32_t gDone, gTotal;
bool gHostAborts;
void HostProgress(int32_t done, int32_t total) {
  gDone = done;
  gTotal = total;
}
Boolean HostAbort() { return gHostAborts; }
}  // namespace

TEST_F(ProgressTest, WithoutDialogThePluginReportsToTheHost) {
  record.progressProc = HostProgress;
  record.abortProc = HostAbort;
  gHostAborts = false;
  EXPECT_EQ(UpdateProgress(30, 60), 0);
  EXPECT_EQ(gDone, 30);
  EXPECT_EQ(gTotal, 60);
  gHostAborts = true;
  EXPECT_EQ(UpdateProgress(31, 60), -128);
  EXPECT_EQ(gGlobals->result, -128);
  // Cleared so that the -128 below has to come from the host's callback and not from the word the
  // previous call set.
  gGlobals->result = 0;
  EXPECT_EQ(TestAbort(), -128);
}
#else
TEST_F(ProgressTest, BatchPercentIsTheStepsShareOfTheRun) {
  struct Case {
    int32_t file, files, step, steps, current, total, expected;
  };
  // A file's share is divided among its steps. File 1 of 2 covers 0 to 50, its second of three
  // steps 16 to 33, so that step ends at 33.
  const Case cases[] = {
      {2, 4, 1, 1, 1, 2, 37},  // lo 25, hi 50, half way
      {1, 4, 1, 1, 0, 10, 0},
      {4, 4, 1, 1, 10, 10, 100},
      {1, 2, 2, 3, 1, 1, 33},  // second of three steps of the first file, done
      {1, 0, 1, 1, 1, 2, -1},  // no files: nothing to show
  };
  for (const Case& k : cases) {
    gBatch = BatchState{1, 0, k.file, k.files, k.step, k.steps, nullptr, 0};
    EXPECT_EQ(BatchProgressPercent(k.current, k.total), k.expected) << k.file << "/" << k.files;
  }
  gBatch = BatchState{};
}
#endif

namespace {
// Plays a system without a performance counter, which makes the timer take its other clock.
BOOL WINAPI NoCounter(LARGE_INTEGER*) { return FALSE; }
}  // namespace

TEST_F(ProgressTest, TimerFallsBackToTheClock) {
  for (bool counter : {true, false}) {
    SCOPED_TRACE(counter);
    SetPerformanceCounterSource(counter ? nullptr : NoCounter, nullptr);
    EXPECT_EQ(StartTimer(), 1);
    Sleep(60);
    const int32_t ms = GetElapsedMs();
    // Sleep and the clocks move in coarse ticks, so a 60 ms wait may measure somewhat short; a
    // busy machine may stretch it.
    EXPECT_GE(ms, 45);
    EXPECT_LT(ms, 2000);
  }
  // The source is global and would otherwise stay replaced for later tests.
  SetPerformanceCounterSource(nullptr, nullptr);
}
