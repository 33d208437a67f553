// A native stand-in for the framework's run: buffers for input, output and
// mask, a barrier that gives up on abort, and std::thread workers.
#pragma once
#include "products/huelave/engine/HuelaveEngine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct HlTestImage {
  int32_t w = 0, h = 0;
  std::vector<int32_t> px;  // r, g, b per pixel
  HlTestImage() = default;
  HlTestImage(int32_t w_, int32_t h_) : w(w_), h(h_), px(size_t(w_) * size_t(h_) * 3, 0) {}
  int32_t* at(int32_t x, int32_t y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
  const int32_t* at(int32_t x, int32_t y) const { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }
};

// The static functions are the callbacks handed to the engine, and u is the HlTestRun itself. The
// kept state lives here and not in RunWith, so it carries over from one run to the next.
struct HlTestRun {
  HlTestImage input, output;
  std::vector<int32_t> mask;  // empty: none
  HlKeptState kept;
  std::atomic<int32_t> abortFlag{0};
  int32_t abortAtProgress = -1;  // thread 0's progress call that asks to stop
  int32_t progressCalls = 0;
  std::mutex m;
  std::condition_variable cv;
  int32_t arrived = 0, generation = 0, threads = 1;

  // Coordinates outside the image repeat the nearest edge pixel, so the input needs at least one
  // pixel. Out, Set and Mask do not clamp and need coordinates inside the image.
  static int32_t In(void* u, int32_t x, int32_t y, int32_t c) {
    auto* r = static_cast<HlTestRun*>(u);
    x = std::clamp(x, 0, r->input.w - 1), y = std::clamp(y, 0, r->input.h - 1);
    return r->input.at(x, y)[c];
  }
  static int32_t Out(void* u, int32_t x, int32_t y, int32_t c) { return static_cast<HlTestRun*>(u)->output.at(x, y)[c]; }
  static void Set(void* u, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    int32_t* p = static_cast<HlTestRun*>(u)->output.at(x, y);
    p[0] = r, p[1] = g, p[2] = b;
  }
  static int32_t Mask(void* u, int32_t x, int32_t y) {
    auto* r = static_cast<HlTestRun*>(u);
    return r->mask[size_t(y) * size_t(r->input.w) + size_t(x)];
  }
  static bool Barrier(void* u, int32_t) {
    auto* r = static_cast<HlTestRun*>(u);
    std::unique_lock<std::mutex> lock(r->m);
    // Waiting for the generation to change, not for a count, keeps a thread asleep through
    // spurious wakeups and lets it leave even if others have already entered the next barrier.
    const int32_t gen = r->generation;
    if (++r->arrived == r->threads) {
      r->arrived = 0, ++r->generation;
      r->cv.notify_all();
    } else {
      r->cv.wait(lock, [&] { return r->generation != gen || r->abortFlag.load(); });
    }
    return !r->abortFlag.load();
  }
  static bool Progress(void* u, int32_t, int32_t) {
    auto* r = static_cast<HlTestRun*>(u);
    // A negative abortAtProgress never stops the run. With 2, the first two calls return false and
    // the third returns true. The counter is not atomic, so one thread at a time may call this.
    return r->abortAtProgress >= 0 && r->progressCalls++ >= r->abortAtProgress;
  }
  std::atomic<int32_t> deals[4];
  bool shares = false;  // deal rows in chunks instead of interleaving
  // Each call reserves the next chunk of rows for its caller. With count 20 and chunk 8, callers
  // get 0, 8 and 16, then 20, which equals count and means nothing is left.
  static int32_t Take(void* u, int32_t deal, int32_t count, int32_t chunk) {
    const int32_t first = static_cast<HlTestRun*>(u)->deals[deal].fetch_add(chunk);
    return std::min(first, count);
  }
  static bool Aborted(void* u) { return static_cast<HlTestRun*>(u)->abortFlag.load() != 0; }
  static void Abort(void* u) {
    auto* r = static_cast<HlTestRun*>(u);
    // The flag is set under the barrier's mutex; otherwise a thread could test it, miss the
    // notification and then sleep for good.
    std::lock_guard<std::mutex> lock(r->m);
    r->abortFlag.store(1);
    r->cv.notify_all();
  }

  // Runs the correction on n threads; the output starts as a copy of the input.
  void Run(HlRunInputs in, int32_t n) {
    output = input;
    // Zero sizes and zero right or bottom bounds stand for the full input.
    in.passWidth = in.passWidth ? in.passWidth : input.w;
    in.passHeight = in.passHeight ? in.passHeight : input.h;
    if (in.x1 == 0) in.x1 = input.w;
    if (in.y1 == 0) in.y1 = input.h;
    lastTarget = RunWith(in, n, {this, In, Out, Set, mask.empty() ? nullptr : Mask});
  }
  std::array<int32_t, 3> lastTarget = {};

  // The same over pixels the caller serves (the benchmark's buffers).
  std::array<int32_t, 3> RunWith(const HlRunInputs& in, int32_t n, const HlPixels& px) {
    // Counters from an aborted run may be left over, so they are cleared before any worker starts.
    // The generation can keep its value, since only a change in it matters.
    threads = n, arrived = 0, progressCalls = 0;
    abortFlag.store(0);
    HlRun run;
    run.in = in;
    run.kept = &kept;
    run.px = px;
    run.hooks = {this, Barrier, Progress, Aborted, Abort, shares ? Take : nullptr};
    for (auto& d : deals) d.store(0);
    HlPrepareRun(run, n);
    std::vector<std::thread> pool;
    // The calling thread acts as thread 0, so n - 1 workers complete the count the barrier waits
    // for. The index t is captured by value because the loop goes on changing it.
    for (int32_t t = 1; t < n; ++t) pool.emplace_back([&run, t] { HlRunThread(run, t); });
    HlRunThread(run, 0);
    // The workers hold a reference to the local run, so they must finish before it is read and
    // goes out of scope.
    for (auto& th : pool) th.join();
    return {run.in.castTarget[0], run.in.castTarget[1], run.in.castTarget[2]};
  }
};
