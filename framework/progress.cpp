// Progress reports, abort tests and the render timer.
#include "framework/Framework.h"
#include "framework/Skins.h"

#include <commctrl.h>
#include <ctime>

#if !VM_PLUGIN_BUILD
#include "framework/services/ShellHost.h"
#endif

// Passes render progress to the progress control, the batch dialog or the host, tests for
// cancellation and measures elapsed time. UpdateProgress drops a repeated pair of values, reports
// a new one and ends in TestAbort, unless the host handles both because no dialog is shown. A
// cancellation kept in gGlobals->result is returned by later calls too.
static int32_t gLastCurrent = -1, gLastTotal = -1;
static bool gHaveLastPair = false;

// Makes the next UpdateProgress report even if its values equal the last ones, as at the start of
// a new run.
void ResetProgressPair() { gHaveLastPair = false; }

int32_t TestAbort() {
  if (gContext.dialogShown) {
    MSG msg;
    // Takes one key press of this thread from the queue, so Escape works while a render keeps the
    // message loop from running. Its answer is returned directly, so the caller has to act on it.
    if (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
      if (msg.wParam == VK_ESCAPE) return kResultCancelled;
      if (msg.wParam == VK_PAUSE)
        return ShowMessageBoxEx(MB_ICONEXCLAMATION | MB_YESNO, "Pause", "Continue?") == IDNO ? kResultCancelled : 0;
      return 0;  // any other key is swallowed
    }
  }
#if VM_PLUGIN_BUILD
  if (!gContext.dialogShown && gStuff && gStuff->abortProc && gStuff->abortProc())
    gGlobals->result = kResultCancelled;
#endif
  return gGlobals->result;
}

int32_t RequestAbort() {
  gGlobals->result = kResultCancelled;
  return 0;
}

// The 64-bit constant keeps 100 * current from overflowing. total must not be 0; UpdateProgress
// raises it to at least 1.
static int32_t Percent(int32_t current, int32_t total) { return int32_t(100LL * current / total); }

static void StoreProgressValue(int32_t percent) {
  if (ParameterBlock* p = gParams) p->controls[kCtlProgress].value = percent;
  gContext.valueCache[kCtlProgress] = percent;
}

#if !VM_PLUGIN_BUILD
// Overall percentage of a batch: this step's share of the whole run.
int32_t BatchProgressPercent(int32_t current, int32_t total) {
  // File and step numbers count from 1. With 2 files of 2 steps, file 2 step 1 is the third of
  // four: it runs from 50 to 75, and halfway through gives 62. The answer -1 means there is no
  // batch to measure.
  const int32_t all = gBatch.fileCount * gBatch.stepsPerFile;
  if (all <= 0 || total < 1) return -1;
  const int32_t done = (gBatch.fileNumber - 1) * gBatch.stepsPerFile + gBatch.stepNumber;
  const int32_t hi = 100 * done / all;
  const int32_t lo = (100 * done - 100) / all;
  return int32_t(lo + int64_t(hi - lo) * current / total);
}

static void ReportBatchProgress(int32_t current, int32_t total) {
  const int32_t p = BatchProgressPercent(current, total);
  if (p < 0) return;
  if (gBatch.progressVisible) {
    if (gBatch.progressDialog) SendDlgItemMessageA(gBatch.progressDialog, kShellProgressBar, PBM_SETPOS, WPARAM(p), 0);
    return;
  }
  // The dialog appears only after more than 1000 clock ticks, so short batches finish without it
  // flashing up.
  if (uint32_t(clock()) - gBatch.startTime <= 1000) return;
  ShowProgressDialog(1);
  gBatch.progressVisible = 1;
  if (HWND d = gBatch.progressDialog) {
    ShowWindow(d, SW_SHOWNORMAL);
    SendDlgItemMessageA(d, kShellProgressBar, PBM_SETPOS, WPARAM(p), 0);
    if (HWND text = GetDlgItem(d, kShellProgressText)) {
      // The text is repainted at once, since a busy batch may not get to its paint messages.
      InvalidateRect(text, nullptr, TRUE);
      UpdateWindow(text);
    }
  }
}
#endif

int32_t UpdateProgress(int32_t current, int32_t total) {
  if (total < 1) total = 1;
  // A repeated pair also skips the abort test and returns the stored result.
  if (gHaveLastPair && current == gLastCurrent && total == gLastTotal) return gGlobals->result;
  gHaveLastPair = true;
  gLastCurrent = current;
  gLastTotal = total;
  const int32_t percent = Percent(current, total);

#if VM_PLUGIN_BUILD
  if (!gContext.dialogShown) {
    if (gStuff && gStuff->progressProc) gStuff->progressProc(current, total);
    if (gStuff && gStuff->abortProc && gStuff->abortProc()) gGlobals->result = kResultCancelled;
    return gGlobals->result;
  }
  SetProgressPosition(percent);
#else
  if (gBatch.running) ReportBatchProgress(current, total);
  // During a batch the progress control is updated only while the batch dialog is visible and the
  // product's own dialog is not.
  if (!gBatch.running || (gBatch.progressVisible && !gContext.dialogShown)) SetProgressPosition(percent);
#endif
  StoreProgressValue(percent);
  return TestAbort();
}

static CounterQueryFn gCounter = QueryPerformanceCounter;
static CounterQueryFn gFrequency = QueryPerformanceFrequency;
static LARGE_INTEGER gTimerStart;
static bool gTimerOnClock = false;
static clock_t gClockStart;

// Passing null for either function restores the Windows one.
void SetPerformanceCounterSource(CounterQueryFn counter, CounterQueryFn frequency) {
  gCounter = counter ? counter : QueryPerformanceCounter;
  gFrequency = frequency ? frequency : QueryPerformanceFrequency;
}

int32_t StartTimer() {
  // If the counter fails, the whole measurement uses clock(). Its start is recorded in both cases,
  // because the counter may still fail at the end.
  gTimerOnClock = !gCounter(&gTimerStart);
  gClockStart = clock();
  return 1;
}

int32_t GetElapsedMs() {
  LARGE_INTEGER now;
  if (gTimerOnClock || !gCounter(&now)) return int32_t((clock() - gClockStart) * 1000 / CLOCKS_PER_SEC);
  LARGE_INTEGER frequency;
  // Below 1000 the number of ticks per millisecond would be 0 and the division would fail.
  if (!gFrequency(&frequency) || frequency.QuadPart < 1000) return 0;
  // At 10,000,000 ticks per second a millisecond has 10,000, so 25,000 ticks give 2.
  return int32_t((now.QuadPart - gTimerStart.QuadPart) / (frequency.QuadPart / 1000));
}
