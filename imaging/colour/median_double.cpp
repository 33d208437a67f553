// The median filter of double images. Each band keeps an ordered map of the
// window's values with a cursor on the rank-k node; the window moves in a
// snake so that every step replaces one line of it.
#include <cmath>
#include <iterator>
#include <map>

#include "colour/median_double.h"
#include "core/rgerrors.h"

namespace Rastergem {

namespace {

// A strict order for every double: NaNs sort after all numbers and equal each other.
struct NanLast {
    // std::map needs a strict weak order, which plain < loses as soon as a NaN is present. 0.0 and
    // -0.0 compare equal and share a node.
    bool operator()(double a, double b) const
    {
        if (std::isnan(a)) return false;
        return std::isnan(b) || a < b;
    }
};

// Maps each value to its number of samples; below_ counts the samples in nodes before the cursor.
// Build every sample, then Seat; after that, Swap and Value may alternate. The rank is 1-based and
// must not exceed the number of samples.
class SortedWindow {
public:
    explicit SortedWindow(uint64_t rank) : k_(rank) {}

    void Build(double v) { ++map_[v]; }
    void Seat()
    {
        below_ = 0;
        cur_ = map_.begin();
        while (below_ + cur_->second < k_) {
            below_ += cur_->second;
            ++cur_;
        }
    }
    // One leaving and one entering sample.
    void Swap(double out, double in)
    {
        if (!less_(out, in) && !less_(in, out)) return;
        // out must be in the window. Its node is kept at count zero if the cursor stands on it, as
        // the comparisons here and the next Value still need that position.
        auto it = map_.find(out);
        if (less_(out, cur_->first)) --below_;
        if (--it->second == 0 && it != cur_) map_.erase(it);
        ++map_[in];
        if (less_(in, cur_->first)) ++below_;
    }
    // The rank lies in the cursor's node when below_ < k_ <= below_ + count. With rank 5, 4
    // samples below and an emptied cursor node, the first loop steps right, so an empty node is
    // never returned.
    double Value()
    {
        while (below_ + cur_->second < k_) {
            below_ += cur_->second;
            Step(std::next(cur_));
        }
        while (below_ >= k_) {
            Step(std::prev(cur_));
            below_ -= cur_->second;
        }
        return cur_->first;
    }
    // Leaves the cursor stale until the next Build and Seat.
    void Clear() { map_.clear(); }

private:
    // The caller works out the target before the empty node behind it is erased; the erase leaves
    // other map iterators valid.
    void Step(std::map<double, uint64_t, NanLast>::iterator to)
    {
        if (cur_->second == 0) map_.erase(cur_);
        cur_ = to;
    }
    std::map<double, uint64_t, NanLast> map_;
    std::map<double, uint64_t, NanLast>::iterator cur_;
    uint64_t k_;
    uint64_t below_ = 0;
    NanLast less_;
};

inline int64_t Clamp(int64_t v, int64_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

}  // namespace

// Reads the source up to h rows outside the band, clamped to the image, so dst must not overlap
// src. Strides count doubles, not bytes.
bool MedianFilterRowsDouble(const double* src, uint32_t width, uint32_t height, double* dst, uint32_t channels,
                            uint32_t srcStride, uint32_t dstStride, uint32_t window, int32_t, double, uint32_t flags,
                            const JobRect* band, uint32_t& code)
{
    if (!src || !dst) {
        code = kRgBadParameter;
        return false;
    }
    const uint32_t top = band ? band->top : 0, bottom = band ? band->bottom : height;
    if (width == 0 || top >= bottom || bottom > height) return true;
    const int64_t h = window / 2;
    // Window 3 gives h = 1, 9 samples and rank 5.
    const uint64_t rank = static_cast<uint64_t>(window) * window / 2 + 1;
    const int64_t W = width, H = height;
    auto at = [&](int64_t x, int64_t y, uint32_t c) {
        return src[static_cast<uint64_t>(Clamp(y, H)) * srcStride + static_cast<uint64_t>(Clamp(x, W)) * channels + c];
    };
    SortedWindow win(rank);
    for (uint32_t c = 0; c < channels; ++c) {
        // Bit c selects the channel; channel 32 reads bit 0 again. A channel left out keeps its
        // old output.
        if (!((flags >> (c & 31)) & 1u)) continue;
        auto put = [&](int64_t x, int64_t y) {
            dst[static_cast<uint64_t>(y) * dstStride + static_cast<uint64_t>(x) * channels + c] = win.Value();
        };
        int64_t x = 0, y = top;
        for (int64_t dy = -h; dy <= h; ++dy)
            for (int64_t dx = -h; dx <= h; ++dx) win.Build(at(dx, y + dy, c));
        win.Seat();
        put(x, y);
        int64_t dir = 1;
        for (;;) {
            // Along the row.
            while (dir > 0 ? x < W - 1 : x > 0) {
                x += dir;
                // With h = 1, going right to x = 5 drops column 3 and adds 6; going left to x = 4
                // drops 6 and adds 3. Clamping applies to both, so at an edge the dropped sample
                // is one that was added.
                const int64_t leave = dir > 0 ? x - h - 1 : x + h + 1, enter = dir > 0 ? x + h : x - h;
                for (int64_t dy = -h; dy <= h; ++dy) win.Swap(at(leave, y + dy, c), at(enter, y + dy, c));
                put(x, y);
            }
            if (y + 1 >= static_cast<int64_t>(bottom)) break;
            // One row down.
            ++y;
            for (int64_t dx = -h; dx <= h; ++dx) win.Swap(at(x + dx, y - h - 1, c), at(x + dx, y + h, c));
            put(x, y);
            dir = -dir;
        }
        win.Clear();
    }
    return true;
}

void MedianFilterJobProc(CRGThreadData* job)
{
    auto& j = *static_cast<doubleMedianFilterStruct*>(job);
    RunJobBody(j, [&]() -> uint32_t {
        uint32_t code = 0;
        MedianFilterRowsDouble(j.input, j.width, j.height, j.output, j.channels, j.inputStride, j.outputStride,
                               j.window, j.unusedInt, j.unusedDouble, j.flags, j.band, code);
        return code;
    });
}

bool MedianFilterImageImpl(uint32_t& code, const double* src, uint32_t width, uint32_t height, uint32_t channels,
                           uint32_t srcStride, double* dst, uint32_t dstStride, uint32_t window, double, int64_t,
                           uint32_t flags)
{
    code = 0;
    const uint32_t n = GetWorkerThreadCount();
    // If the flags allow the pool, 8 workers still leave 40 rows to the calling thread, while 41
    // rows are split into bands.
    if (!UseWorkerPool(flags) || height <= 5ull * n) {
        MedianFilterRowsDouble(src, width, height, dst, channels, srcStride, dstStride, window, 0, 0.0, flags, nullptr,
                               code);
        return code == 0;
    }
    RGArray<JobRect> bands;
    SplitRowsIntoJobs(bands, width, height, n);
    RGArray<doubleMedianFilterStruct> jobs;
    RGArray<CRGThreadData*> records;
    jobs.SetSize(n);
    records.SetSize(n);
    if (bands.Count() != n || !jobs.Data() || !records.Data()) {
        code = kRgOutOfMemory;
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        doubleMedianFilterStruct& j = jobs[i];
        j.input = src;
        j.width = width;
        j.height = height;
        j.channels = channels;
        j.inputStride = srcStride;
        j.output = dst;
        j.outputStride = dstStride;
        j.window = window;
        j.flags = flags;
        // Jobs point into bands and records into jobs, so neither bands nor jobs may be resized
        // from here on.
        j.band = &bands[i];
        j.jobIndex = i;
        records[i] = &j;
    }
    code = GetThreadPool() ? GetThreadPool()->RunJobs(&MedianFilterJobProc, records) : kRgPoolNotRunning;
    return code == 0;
}

}  // namespace Rastergem
