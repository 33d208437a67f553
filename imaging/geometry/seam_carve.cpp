// Seam carving over the library's colour Sobel map and its platform threads and mutexes.
#include "geometry/seam_carve.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#include <immintrin.h>
#endif

#include "core/buffers.h"
#include "core/frame.h"
#include "core/rand15.h"
#include "core/rgerrors.h"
#include "core/thread_state.h"
#include "filters/sobel.h"
#include "rastergem_geometry.h"

namespace Rastergem {

namespace {

constexpr uint32_t kRowWaitMs = 1000;
// Larger images would need more than 16 GiB of working buffers.
constexpr uint64_t kMaxSeamPixels = uint64_t(1) << 30;
// The largest step of a column's sum: energy 65535 plus the bias of 255; the smallest is
// the bias of 0. Below kNoSaturationRows rows no sum can leave 32 bits.
constexpr int64_t kMaxCostStep = 65535 + 32385 + 255;
constexpr uint32_t kNoSaturationRows = uint32_t(INT32_MAX / kMaxCostStep);

template <class T>
bool Allocate(std::vector<T>& v, uint64_t n)
{
    if (n == 0 || n > uint64_t(SIZE_MAX / sizeof(T) / 2)) return false;
    try {
        v.assign(size_t(n), T{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Sums of a column stay within 32 bits however tall the image: they saturate.
inline int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
    _mm_pause();
#endif
}

// Spins while ready() does not hold, for at most about kSpinUs: the gap between two jobs
// (the seam traced on the calling thread) is shorter than a sleeping thread's wake-up on a
// busy machine.
constexpr int64_t kSpinUs = 1500;
template <class Ready>
bool Spin(Ready ready)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::microseconds(kSpinUs)) return false;
    }
}

// Waits until ready() holds: a short spin (a partner's block takes microseconds), then a
// wait on the event its maker sets after each change (a worker that lost its processor
// gets it back sooner from a sleeping partner than from one that yields). False when
// limitMs passed first (0: no limit). With asleep, the waiter raises it while it sleeps, so
// that a maker handing over often sets the event only when someone waits for it.
template <class Ready>
bool Await(Ready ready, uint32_t limitMs, plat::EventHandle wake, std::atomic<uint32_t>* asleep = nullptr)
{
    if (Spin(ready)) return true;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (ready()) return true;
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (limitMs && spent >= limitMs) return ready();
        if (asleep) {
            asleep->store(1);
            if (!ready()) plat::WaitAllEvents(&wake, 1, 10);
            asleep->store(0);
        } else if (wake) {
            plat::WaitAllEvents(&wake, 1, 10);
        } else {
            plat::SleepMs(1);
        }
    }
}

// The energy of one pixel of the working image at width w (the workers refresh the energy
// before the calling thread changes the buffers' width).
int EnergyAt(const SeamBuffers& b, int64_t w, int64_t x, int64_t y)
{
    const int64_t h = b.height;
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const int64_t xl = x > 0 ? x - 1 : x, xr = x + 1 < w ? x + 1 : x;
    const int64_t yt = y > 0 ? y - 1 : y, yb = y + 1 < h ? y + 1 : y;
    const uint64_t rs = uint64_t(b.stride) * b.channels, c = b.channels;
    auto at = [&](int64_t px, int64_t py, uint32_t k) { return int(b.image[uint64_t(py) * rs + uint64_t(px) * c + k]); };
    int sum = 0;
    for (uint32_t k = 0; k < 3; ++k) {
        const int tl = at(xl, yt, k), t = at(x, yt, k), tr = at(xr, yt, k), l = at(xl, y, k), r = at(xr, y, k),
                  bl = at(xl, yb, k), bo = at(x, yb, k), br = at(xr, yb, k);
        const int gx = (tl + 2 * l + bl) - (tr + 2 * r + br), gy = (tl + 2 * t + tr) - (bl + 2 * bo + br);
        sum += std::min(std::abs(gx) + std::abs(gy), 65535);
    }
    return sum / 3;
}

// Cells [first, end) of a cost row of width w: m[x] from e[x], bias[x] (bias may be null)
// and up[x-1..x+1], the row above (null for the first row); all indexed by column.
void CostSpan(const uint16_t* e, const int32_t* bias, const int32_t* up, int32_t* m, uint32_t first, uint32_t end,
              uint32_t w, bool exact32)
{
    if (exact32 && first < end) {
        // No sum can saturate: plain 32-bit sums, the edge columns apart so that the
        // inner loop vectorises.
        if (!up) {
            for (uint32_t x = first; x < end; ++x) m[x] = int32_t(e[x]) + (bias ? bias[x] : 0);
            return;
        }
        uint32_t x = first;
        if (x == 0) {
            m[0] = int32_t(e[0]) + (bias ? bias[0] : 0) + std::min(up[0], up[1]);
            x = 1;
        }
        const uint32_t inner = std::min(end, w - 1);
        if (bias)
            for (; x < inner; ++x) m[x] = int32_t(e[x]) + bias[x] + std::min(std::min(up[x - 1], up[x]), up[x + 1]);
        else
            for (; x < inner; ++x) m[x] = int32_t(e[x]) + std::min(std::min(up[x - 1], up[x]), up[x + 1]);
        if (x < end) m[x] = int32_t(e[x]) + (bias ? bias[x] : 0) + std::min(up[x - 1], up[x]);
        return;
    }
    for (uint32_t x = first; x < end; ++x) {
        int64_t v = int64_t(e[x]) + (bias ? bias[x] : 0);
        if (up) {
            int32_t least = up[x];
            if (x > 0) least = std::min(least, up[x - 1]);
            if (x + 1 < w) least = std::min(least, up[x + 1]);
            v += least;
        }
        m[x] = Saturate(v);
    }
}

// One row of the cost from the row above, columns [first, end).
void CostRow(SeamBuffers& b, uint32_t y, uint32_t first, uint32_t end)
{
    const uint64_t s = b.stride;
    int32_t* m = b.cost.data() + y * s;
    CostSpan(b.energy.data() + y * s, b.bias.empty() ? nullptr : b.bias.data() + y * s, y ? m - s : nullptr, m, first,
             end, b.width, b.height <= kNoSaturationRows);
}

// Removal, rows [y0, y1): the pixel, energy and bias moves of each row (b.width still the
// width before the seam).
void ShiftRemoved(SeamBuffers& b, const std::vector<int32_t>& seam, uint32_t y0, uint32_t y1)
{
    const uint32_t w = b.width, c = b.channels;
    const uint64_t rs = uint64_t(b.stride) * c;
    for (uint32_t y = y0; y < y1; ++y) {
        const uint32_t x = uint32_t(seam[y]);
        if (x >= w) continue;
        if (x + 1 < w) {
            uint8_t* row = b.image.data() + y * rs;
            for (uint32_t k = 0; k < c; ++k) row[x * c + k] = uint8_t((row[x * c + k] + row[(x + 1) * c + k]) >> 1);
            std::memmove(row + (x + 1) * c, row + (x + 2) * c, size_t(w - x - 2) * c);
            uint16_t* e = b.energy.data() + uint64_t(y) * b.stride;
            e[x] = uint16_t((e[x] + e[x + 1]) >> 1);
            std::memmove(e + x + 1, e + x + 2, size_t(w - x - 2) * sizeof(uint16_t));
            if (!b.bias.empty()) {
                int32_t* bi = b.bias.data() + uint64_t(y) * b.stride;
                std::memmove(bi + x, bi + x + 1, size_t(w - x - 1) * sizeof(int32_t));
            }
        }
    }
}

// Removal, row y, after every row moved (nw the new width): the energy of the two pixels
// right of the seam's place.
void RefreshRemoved(SeamBuffers& b, const std::vector<int32_t>& seam, uint32_t y, uint32_t nw)
{
    const uint32_t x = uint32_t(seam[y]);
    uint16_t* e = b.energy.data() + uint64_t(y) * b.stride;
    if (x + 1 < nw) e[x] = uint16_t(EnergyAt(b, nw, x, y));
    if (x + 2 < nw) e[x + 1] = uint16_t(EnergyAt(b, nw, x + 1, y));
}

// Insertion, rows [y0, y1) (b.width still the width before the seam).
void ShiftInserted(SeamBuffers& b, const std::vector<int32_t>& seam, uint32_t y0, uint32_t y1)
{
    const uint32_t w = b.width, c = b.channels;
    const uint64_t rs = uint64_t(b.stride) * c;
    for (uint32_t y = y0; y < y1; ++y) {
        const uint32_t x = std::min<uint32_t>(uint32_t(seam[y]), w - 1);
        uint8_t* row = b.image.data() + y * rs;
        std::memmove(row + (x + 1) * c, row + x * c, size_t(w - x) * c);
        if (x > 0)
            for (uint32_t k = 0; k < c; ++k) row[x * c + k] = uint8_t((row[(x - 1) * c + k] + row[(x + 1) * c + k]) >> 1);
        uint16_t* e = b.energy.data() + uint64_t(y) * b.stride;
        std::memmove(e + x + 1, e + x, size_t(w - x) * sizeof(uint16_t));
        if (x > 0) e[x] = uint16_t((uint32_t(e[x - 1]) + e[x + 1]) >> 1);
        if (!b.bias.empty()) {
            int32_t* bi = b.bias.data() + uint64_t(y) * b.stride;
            std::memmove(bi + x + 1, bi + x, size_t(w - x) * sizeof(int32_t));
            if (x > 0) bi[x] = int32_t((int64_t(bi[x - 1]) + bi[x + 1]) / 2);
        }
    }
}

// Insertion, row y, after every row moved (nw the new width): the raised energy of the new
// pixel and its two neighbours.
void RefreshInserted(SeamBuffers& b, const std::vector<int32_t>& seam, uint32_t y, uint32_t nw, uint16_t penalty)
{
    const uint32_t x = std::min<uint32_t>(uint32_t(seam[y]), nw - 2);
    uint16_t* e = b.energy.data() + uint64_t(y) * b.stride;
    auto raised = [&](uint32_t px) { return uint16_t(std::min(EnergyAt(b, nw, px, y) + int(penalty), 65535)); };
    e[x] = raised(x);
    if (x > 0) e[x - 1] = raised(x - 1);
    e[x + 1] = raised(x + 1);
}

// Row y's energy beside the seam, after rows y - 1 .. y + 1 moved (nw the new width).
void Refresh(SeamBuffers& b, const std::vector<int32_t>& seam, uint32_t y, uint32_t nw, bool insert, uint16_t penalty)
{
    if (insert) RefreshInserted(b, seam, y, nw, penalty);
    else RefreshRemoved(b, seam, y, nw);
}

// Rows a worker computes before it hands them over: within a block it also works out the
// partner's cells it will need (a triangle of block rows), so the two meet once a block.
constexpr uint32_t kSeamBlockRows = 128;
// Pixels of moved rows the calling thread hands to the right worker at a time.
constexpr uint32_t kHandOverPixels = 16384;

}  // namespace

CRGSeamCarver::~CRGSeamCarver() { StopWorkers(); }

uint32_t CRGSeamCarver::WorkerMain(void* arg)
{
    auto& t = *static_cast<seamThreadInfo*>(arg);
    CRGSeamCarver& c = *t.carver;
    // The serial is read before the worker says it is ready: the first job may be given the
    // moment it is, and a worker that read that job's serial as already seen would never run it.
    uint32_t seen = t.job.load();
    t.ready.store(1, std::memory_order_release);
    if (c.workerReadyDelayMs) plat::SleepMs(c.workerReadyDelayMs);
    for (;;) {
        uint32_t now = seen;
        Await([&] {
            now = t.job.load();
            return now != seen || c.quit_.load(std::memory_order_acquire);
        }, 0, t.go, &t.asleep);
        if (c.quit_.load(std::memory_order_acquire)) return 0;
        seen = now;
        if (!t.error) c.WorkerJob(t);
        // Each wait checks again after it wakes, so a set that arrives late (for a job the
        // calling thread already saw done) only ends one later wait early.
        t.done.store(seen);
        if (c.callerAsleep_.load()) plat::SetEventObject(t.finished);
    }
}

void CRGSeamCarver::WorkerJob(seamThreadInfo& t)
{
    SeamBuffers& b = *jobBuffers_;
    const uint32_t h = b.height, w = b.width;
    const seamThreadInfo& partner = t.right ? left_ : right_;
    // Both workers pass the same hand-overs in every job, so their counts start each job equal.
    const uint64_t base = t.rows.load(std::memory_order_relaxed);
    auto partnerAt = [&](uint64_t n) {
        if (Await([&] { return partner.rows.load(std::memory_order_acquire) >= base + n; }, kRowWaitMs,
                  partner.progressed))
            return true;
        t.error = kRgPoolTimeout;
        return false;
    };
    if (job_ == Job::ShiftCost) {
        // The calling thread moves the rows of the last seam and refreshes the energy beside
        // it, top-down; the right worker (alone) works out the cost rows at the new width
        // close behind, while they are still in cache.
        const uint32_t nw = insert_ ? w + 1 : w - 1;
        const bool exact32 = h <= kNoSaturationRows;
        const uint64_t s = b.stride;
        uint32_t final = 0;
        for (uint32_t y = 0; y < h; ++y) {
            if (final <= y &&
                !Await([&] { return (final = moved_.load()) > y; }, kRowWaitMs, rowsMoved_, &t.asleepForRows)) {
                t.error = kRgPoolTimeout;
                return;
            }
            int32_t* m = b.cost.data() + y * s;
            CostSpan(b.energy.data() + y * s, b.bias.empty() ? nullptr : b.bias.data() + y * s, y ? m - s : nullptr, m,
                     0, nw, nw, exact32);
        }
        return;
    }
    if (job_ == Job::Shift) {
        // Rows are independent: each worker moves half of them, then (once the partner's
        // rows moved too: the energy reads the rows on both sides) refreshes their energy.
        const uint32_t y0 = t.right ? h / 2 : 0, y1 = t.right ? h : h / 2;
        (insert_ ? ShiftInserted : ShiftRemoved)(b, *seam_, y0, y1);
        t.rows.store(base + 1, std::memory_order_release);
        plat::SetEventObject(t.progressed);
        if (!partnerAt(1)) return;
        const uint32_t nw = insert_ ? w + 1 : w - 1;
        for (uint32_t y = y0; y < y1; ++y) Refresh(b, *seam_, y, nw, insert_, penalty_);
        return;
    }
    // Columns: left [0, half), right [half, w). Each block of rows starts from the last row of
    // the block before (both halves final); a worker's cells next to the split need the
    // partner's cells of its own block, which it computes itself in t.ghost (two rows of the
    // buffers' stride that take turns, indexed by column): the left worker's from half - 1
    // rightwards, the right worker's up to half, one column fewer each row.
    const uint32_t half = w / 2, K = kSeamBlockRows;
    const uint64_t s = b.stride;
    const bool exact32 = h <= kNoSaturationRows;
    // The columns of the row above that the first row of a block reads.
    const uint32_t lo = t.right ? (half > K ? half - K : 0) : (half >= 2 ? half - 2 : 0);
    const uint32_t hi = t.right ? std::min(w, half + 2) : std::min(w, half + K);
    int32_t* rowsOf[2] = {t.ghost.data(), t.ghost.data() + s};
    for (uint32_t y0 = 0, blocks = 0; y0 < h; y0 += K, ++blocks) {
        const uint32_t y1 = std::min(h, y0 + K);
        if (y0 && !partnerAt(blocks)) return;
        for (uint32_t y = y0; y < y1; ++y) {
            const uint32_t j = y - y0, reach = K - 1 - j;  // the partner's columns this row still needs
            int32_t* g = rowsOf[j & 1];
            int32_t* gUp = rowsOf[(j & 1) ^ 1];
            const uint16_t* e = b.energy.data() + y * s;
            const int32_t* bias = b.bias.empty() ? nullptr : b.bias.data() + y * s;
            int32_t* m = b.cost.data() + y * s;
            const int32_t* mUp = y ? m - s : nullptr;
            if (mUp) {
                // The row above: all of it shared at a block's first row, else the worker's own
                // column next to its copy.
                if (j == 0) std::memcpy(gUp + lo, mUp + lo, size_t(hi - lo) * sizeof(int32_t));
                else if (t.right && half + 1 < w) gUp[half + 1] = mUp[half + 1];
                else if (!t.right && half >= 2) gUp[half - 2] = mUp[half - 2];
            }
            const int32_t* up = mUp ? gUp : nullptr;
            if (t.right) {
                CostSpan(e, bias, up, g, half > reach ? half - reach : 0, half + 1, w, exact32);
                m[half] = g[half];
                CostSpan(e, bias, mUp, m, half + 1, w, w, exact32);
            } else {
                CostSpan(e, bias, mUp, m, 0, half - 1, w, exact32);
                CostSpan(e, bias, up, g, half - 1, std::min(w, half + reach), w, exact32);
                m[half - 1] = g[half - 1];
            }
        }
        t.rows.store(base + blocks + 1, std::memory_order_release);
        plat::SetEventObject(t.progressed);
    }
}

uint32_t CRGSeamCarver::StartWorkers(uint32_t stride)
{
    // Running workers keep their copy rows, which must hold the buffers' stride.
    if (workersRunning_ && left_.ghost.size() >= 2 * uint64_t(stride)) return 0;
    StopWorkers();
    quit_.store(false);
    for (seamThreadInfo* t : {&left_, &right_}) {
        t->carver = this, t->right = t == &right_, t->thread = nullptr, t->error = 0;
        t->ready.store(0), t->rows.store(0), t->asleep.store(0), t->asleepForRows.store(0), t->job.store(serial_.load()),
            t->done.store(serial_.load());
        if (!Allocate(t->ghost, 2 * uint64_t(stride))) return kRgOutOfMemory;
    }
    auto start = [&](seamThreadInfo& info) -> bool {
        if (failThreadStartAfter == 0) {
            failThreadStartAfter = -1;
            return false;
        }
        if (failThreadStartAfter > 0) --failThreadStartAfter;
        info.thread = plat::StartThread(WorkerMain, &info, false, nullptr);
        return info.thread != nullptr;
    };
    workersRunning_ = true;
    rowsMoved_ = plat::CreateEventObject(false, false);
    if (!rowsMoved_) {
        StopWorkers();
        return kRgOutOfMemory;
    }
    for (seamThreadInfo* t : {&left_, &right_}) {
        t->finished = plat::CreateEventObject(false, false);
        t->go = plat::CreateEventObject(false, false);
        t->progressed = plat::CreateEventObject(false, false);
        if (!t->finished || !t->go || !t->progressed) {
            StopWorkers();
            return kRgOutOfMemory;
        }
    }
    if (!start(right_) || !start(left_)) {
        StopWorkers();
        return kRgOperationFailed;
    }
    auto ready = [](const seamThreadInfo& t) {
        return Await([&] { return t.ready.load(std::memory_order_acquire) != 0; }, kRowWaitMs, nullptr);
    };
    const char* failed = !ready(left_) ? "Failed to init left thread\n"
                         : !ready(right_) ? "Failed to init right thread\n"
                                          : nullptr;
    if (failed) {
        DebugTrace(failed);
        StopWorkers();
        return kRgPoolTimeout;
    }
    return 0;
}

void CRGSeamCarver::StopWorkers()
{
    if (!workersRunning_) return;
    quit_.store(true, std::memory_order_release);
    // Each worker ends at its next look at the job serial; none may outlive the records.
    for (seamThreadInfo* t : {&left_, &right_})
        if (t->go) plat::SetEventObject(t->go);
    for (seamThreadInfo* t : {&left_, &right_})
        if (t->thread) {
            plat::WaitThread(t->thread, plat::kInfinite);
            plat::CloseThread(t->thread);
            t->thread = nullptr;
        }
    for (seamThreadInfo* t : {&left_, &right_})
        for (plat::EventHandle* e : {&t->finished, &t->go, &t->progressed}) {
            if (*e) plat::CloseEventObject(*e);
            *e = nullptr;
        }
    if (rowsMoved_) plat::CloseEventObject(rowsMoved_);
    rowsMoved_ = nullptr;
    workersRunning_ = false;
    quit_.store(false);
}

uint32_t CRGSeamCarver::RunJob(Job job, SeamBuffers& b) { return FinishJob(LaunchJob(job, b)); }

uint32_t CRGSeamCarver::LaunchJob(Job job, SeamBuffers& b)
{
    job_ = job, jobBuffers_ = &b;
    const uint32_t s = serial_.load(std::memory_order_relaxed) + 1;
    serial_.store(s, std::memory_order_relaxed);
    // The left worker has no part in a ShiftCost job: it is not woken. A worker still
    // spinning sees its serial; only a sleeping one needs its event (a set is a system call).
    for (seamThreadInfo* t : {&left_, &right_}) {
        if (job == Job::ShiftCost && t == &left_) continue;
        t->job.store(s);
        if (t->asleep.load()) plat::SetEventObject(t->go);
    }
    return s;
}

uint32_t CRGSeamCarver::FinishJob(uint32_t s)
{
    // A worker whose partner stalls gives up after one row wait, so both always answer. A
    // short job is caught spinning; a long one is waited for without taking a processor
    // from the workers.
    auto finished = [&] {
        return (job_ == Job::ShiftCost || left_.done.load(std::memory_order_acquire) == s) &&
               right_.done.load(std::memory_order_acquire) == s;
    };
    if (!Spin(finished)) {
        const plat::EventHandle both[2] = {left_.finished, right_.finished};
        while (!finished()) {
            callerAsleep_.store(1);
            if (!finished()) plat::WaitAnyEvent(both, 2, 10);
            callerAsleep_.store(0);
        }
    }
    const uint32_t code = right_.error ? right_.error : left_.error;
    if (code) StopWorkers();
    return code;
}

uint32_t CRGSeamCarver::ShiftAndCost(SeamBuffers& b)
{
    const uint32_t h = b.height, nw = insert_ ? b.width + 1 : b.width - 1;
    if (nw < 3) return kRgBadParameter;
    moved_.store(0);
    const uint32_t serial = LaunchJob(Job::ShiftCost, b);
    // Row y's energy is final once rows y - 1 .. y + 1 moved and y was refreshed.
    auto handOver = [&](uint32_t rows) {
        moved_.store(rows);
        if (right_.asleepForRows.load()) plat::SetEventObject(rowsMoved_);
    };
    // Hand-overs of a few thousand pixels: each one costs the worker a cache miss.
    const uint32_t step = std::clamp<uint32_t>(kHandOverPixels / nw, 1, 64);
    for (uint32_t y = 0; y < h; ++y) {
        (insert_ ? ShiftInserted : ShiftRemoved)(b, *seam_, y, y + 1);
        if (y == 0) continue;
        Refresh(b, *seam_, y - 1, nw, insert_, penalty_);
        if (y % step == 0) handOver(y);
    }
    Refresh(b, *seam_, h - 1, nw, insert_, penalty_);
    handOver(h);
    const uint32_t code = FinishJob(serial);
    if (!code) b.width = nw;
    return code;
}

int CRGSeamCarver::PixelEnergy(const SeamBuffers& b, int64_t x, int64_t y) { return EnergyAt(b, b.width, x, y); }

uint32_t CRGSeamCarver::ComputeCost(SeamBuffers& b)
{
    if (b.width < 3 || b.height < 3) return kRgBadParameter;
    for (uint32_t y = 0; y < b.height; ++y) CostRow(b, y, 0, b.width);
    return 0;
}

uint32_t CRGSeamCarver::ComputeCostTwoThreads(SeamBuffers& b)
{
    if (b.width < 3 || b.height < 3 || b.cost.size() < uint64_t(b.stride) * b.height) return kRgBadParameter;
    if (const uint32_t code = StartWorkers(b.stride)) return code;
    return RunJob(Job::Cost, b);
}

uint32_t CRGSeamCarver::FindSeam(const SeamBuffers& b, std::vector<int32_t>& seam)
{
    const int64_t w = b.width, h = b.height;
    const uint64_t s = b.stride;
    const int32_t* last = b.cost.data() + uint64_t(h - 1) * s;
    int32_t best = INT32_MAX;
    int64_t x = 0;
    for (int64_t c = 0; c < w; ++c)
        if (last[c] < best) best = last[c], x = c;
    seam[size_t(h - 1)] = int32_t(x);
    for (int64_t y = h - 2; y >= 0; --y) {
        const int32_t* m = b.cost.data() + uint64_t(y) * s;
        const int32_t left = x > 0 ? m[x - 1] : INT32_MAX, mid = m[x], right = x + 1 < w ? m[x + 1] : INT32_MAX;
        int64_t nx;
        if (left < mid && left < right) nx = x - 1;
        else if (mid < left && mid < right) nx = x;
        else if (right < left && right < mid) nx = x + 1;
        else {
            const bool bit = Rand15() & 1;
            if (left == mid && left < right) nx = bit ? x - 1 : x;
            else if (mid == right && mid < left) nx = bit ? x : x + 1;
            else nx = bit ? x - 1 : x + 1;
        }
        x = std::clamp<int64_t>(nx, 0, w - 1);
        seam[size_t(y)] = int32_t(x);
    }
    return 0;
}

uint32_t CRGSeamCarver::RemoveSeam(SeamBuffers& b, const std::vector<int32_t>& seam)
{
    ShiftRemoved(b, seam, 0, b.height);
    b.width -= 1;
    for (uint32_t y = 0; y < b.height; ++y) RefreshRemoved(b, seam, y, b.width);
    return 0;
}

uint32_t CRGSeamCarver::InsertSeam(SeamBuffers& b, const std::vector<int32_t>& seam, uint16_t penalty)
{
    if (b.width >= b.stride) return kRgBadParameter;
    ShiftInserted(b, seam, 0, b.height);
    b.width += 1;
    for (uint32_t y = 0; y < b.height; ++y) RefreshInserted(b, seam, y, b.width, penalty);
    return 0;
}

bool CRGSeamCarver::Run(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                        const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride, uint32_t count,
                        bool insert, uint16_t penalty)
{
    error = 0;
    const uint32_t W = insert ? width + count : width;
    SeamBuffers b;
    b.width = width, b.height = height, b.stride = W, b.channels = channels;
    const uint64_t cells = uint64_t(W) * height;
    if (cells > kMaxSeamPixels || !Allocate(b.energy, cells)) return error = kRgOutOfMemory, false;
    {
        OperationScope nested;
        CRGSobelFilter<uint8_t, uint16_t, int> sobel;
        if (!sobel.Filter(image, width, height, channels, stride, b.energy.data(), W, kSobelColour))
            return error = sobel.error ? sobel.error : kRgOperationFailed, false;
    }
    if (mask) {
        if (!Allocate(b.bias, cells)) return error = kRgOutOfMemory, false;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                b.bias[uint64_t(y) * W + x] = (int32_t(mask[uint64_t(y) * maskStride + x]) - 128) * 255;
    }
    std::vector<int32_t> seam;
    if (!Allocate(b.cost, cells) || !Allocate(seam, height) || !Allocate(b.image, cells * channels))
        return error = kRgOutOfMemory, false;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(b.image.data() + uint64_t(y) * W * channels, image + uint64_t(y) * stride, size_t(width) * channels);
    // The workers, once started, stay for every later pass of this operation.
    struct Stop {
        CRGSeamCarver& c;
        ~Stop() { c.StopWorkers(); }
    } stop{*this};
    insert_ = insert, penalty_ = penalty, seam_ = &seam;
    // A seam found in a two-thread pass is moved out (or in) during the next pass's cost.
    bool pending = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t width = pending ? (insert ? b.width + 1 : b.width - 1) : b.width;
        const bool workers =
            !singleThread_ && width >= workerMinWidth_ && uint64_t(width) * height >= workerMinPixels_;
        uint32_t code = 0;
        if (pending && workers) {
            code = ShiftAndCost(b);
        } else {
            if (pending) code = insert ? InsertSeam(b, seam, penalty) : RemoveSeam(b, seam);
            if (!code) code = workers ? ComputeCostTwoThreads(b) : ComputeCost(b);
        }
        pending = false;
        if (!code) code = FindSeam(b, seam);
        if (!code && workers) {
            if (insert && b.width >= b.stride) code = kRgBadParameter;
            pending = !code;
        } else if (!code) {
            code = insert ? InsertSeam(b, seam, penalty) : RemoveSeam(b, seam);
        }
        if (code) return error = code, false;
        if (!ReportProgress(error, i, count)) return false;
    }
    if (pending) {
        // The last seam: the workers move the rows and refresh the energy beside it.
        if (const uint32_t code = RunJob(Job::Shift, b)) return error = code, false;
        b.width = insert ? b.width + 1 : b.width - 1;
    }
    // The final width's pixels of each row: the output's padding, and the bytes after its
    // last pixel, are not written.
    const uint64_t rowBytes = uint64_t(b.width) * channels;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(out + uint64_t(y) * outStride, b.image.data() + uint64_t(y) * W * channels, size_t(rowBytes));
    return true;
}

bool CRGSeamCarver::RemoveSeams(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t stride, const uint8_t* mask, uint32_t maskStride, uint8_t* out,
                                uint32_t outStride, uint32_t count)
{
    return Run(image, width, height, channels, stride, mask, maskStride, out, outStride, count, false, 0);
}

bool CRGSeamCarver::InsertSeams(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                uint32_t stride, const uint8_t* mask, uint32_t maskStride, uint8_t* out,
                                uint32_t outStride, uint32_t count, uint16_t penalty)
{
    return Run(image, width, height, channels, stride, mask, maskStride, out, outStride, count, true, penalty);
}

bool SeamCarveImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                   uint32_t stride, const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride,
                   int32_t delta, uint16_t penalty, uint32_t flags, CRGSeamCarver* carver)
{
    code = 0;
    const int64_t finalWidth = int64_t(width) + delta;
    if (!image || !out || (channels != 3 && channels != 4) || width < 3 || height < 3 || finalWidth <= 3)
        return code = kRgBadParameter, false;
    // Rows shorter than their pixels, or an output that overlaps the input, would be read
    // or written past what the caller gave.
    const uint64_t inRow = uint64_t(width) * channels, outRow = uint64_t(finalWidth) * channels;
    if (stride < inRow || outStride < outRow || (mask && maskStride < width) || image == out ||
        finalWidth > int64_t(UINT32_MAX))
        return code = kRgBadParameter, false;
    if (delta == 0) {
        // Each row's pixels only: the buffers may end at their last pixel.
        for (uint32_t y = 0; y < height; ++y)
            std::memmove(out + uint64_t(y) * outStride, image + uint64_t(y) * stride, size_t(inRow));
        return true;
    }
    CRGSeamCarver own(flags & 1, kSeamWorkerMinWidth, kSeamWorkerMinPixels);
    CRGSeamCarver& c = carver ? *carver : own;
    OperationScope scope;
    const bool ok = delta < 0 ? c.RemoveSeams(image, width, height, channels, stride, mask, maskStride, out, outStride,
                                              uint32_t(-int64_t(delta)))
                              : c.InsertSeams(image, width, height, channels, stride, mask, maskStride, out,
                                              outStride, uint32_t(delta), penalty);
    code = c.error;
    return ok && code == 0;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_SeamCarve(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                                        uint32_t stride, const uint8_t* mask, uint32_t maskStride, uint8_t* out,
                                        uint32_t outStride, int32_t delta, uint32_t penalty, uint32_t flags)
{
    return RunExport<RGBOOL>("rg6_SeamCarve", [&](Frame& f) -> RGBOOL {
        return SeamCarveImpl(f.code, image, width, height, channels, stride, mask, maskStride, out, outStride, delta,
                             uint16_t(penalty), flags)
                   ? 1
                   : 0;
    }, FrameMode::RecordUnscoped);
}
