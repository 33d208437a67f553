// Seam carving over the library's colour Sobel map and its platform threads and mutexes.
#include "geometry/seam_carve.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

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

// One row of the cost from the row above, columns [first, end).
void CostRow(SeamBuffers& b, uint32_t y, uint32_t first, uint32_t end)
{
    const uint64_t s = b.stride;
    const uint16_t* e = b.energy.data() + y * s;
    const int32_t* bias = b.bias.empty() ? nullptr : b.bias.data() + y * s;
    int32_t* m = b.cost.data() + y * s;
    const int32_t* up = y ? m - s : nullptr;
    const uint32_t w = b.width;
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

uint32_t SeamCostLeftWorker(void* arg)
{
    auto& t = *static_cast<CRGSeamCarver::seamThreadInfo*>(arg);
    for (plat::MutexHandle m : *t.own)
        if (!plat::WaitMutexObject(m, 0)) t.error = kRgPoolTimeout;
    plat::SetEventObject(t.ready);
    if (t.error) return 0;
    if (!plat::WaitAllEvents(&t.go, 1, kRowWaitMs)) {
        DebugTrace("Left wait fail\n");
        t.error = kRgPoolTimeout;
        return 0;
    }
    SeamBuffers& b = *t.buffers;
    CostRow(b, 0, t.first, t.end);
    plat::ReleaseMutexObject((*t.own)[0]);
    for (uint32_t y = 1; y < b.height; ++y) {
        CostRow(b, y, t.first, t.end - 1);
        if (!plat::WaitMutexObject((*t.partner)[y - 1], kRowWaitMs)) {
            t.error = kRgPoolTimeout;
            return 0;
        }
        plat::ReleaseMutexObject((*t.partner)[y - 1]);
        CostRow(b, y, t.end - 1, t.end);
        plat::ReleaseMutexObject((*t.own)[y]);
    }
    return 0;
}

uint32_t SeamCostRightWorker(void* arg)
{
    auto& t = *static_cast<CRGSeamCarver::seamThreadInfo*>(arg);
    for (plat::MutexHandle m : *t.own)
        if (!plat::WaitMutexObject(m, 0)) t.error = kRgPoolTimeout;
    plat::SetEventObject(t.ready);
    if (t.error) return 0;
    if (!plat::WaitAllEvents(&t.go, 1, kRowWaitMs)) {
        t.error = kRgPoolTimeout;
        return 0;
    }
    SeamBuffers& b = *t.buffers;
    CostRow(b, 0, t.first, t.end);
    plat::ReleaseMutexObject((*t.own)[0]);
    for (uint32_t y = 1; y < b.height; ++y) {
        if (!plat::WaitMutexObject((*t.partner)[y - 1], kRowWaitMs)) {
            t.error = kRgPoolTimeout;
            return 0;
        }
        plat::ReleaseMutexObject((*t.partner)[y - 1]);
        CostRow(b, y, t.first, t.end);
        plat::ReleaseMutexObject((*t.own)[y]);
    }
    return 0;
}

}  // namespace

CRGSeamCarver::~CRGSeamCarver()
{
    CloseEvents();
    for (plat::MutexHandle m : leftMutexes_) plat::CloseMutexObject(m);
    for (plat::MutexHandle m : rightMutexes_) plat::CloseMutexObject(m);
}

void CRGSeamCarver::CloseEvents()
{
    for (plat::EventHandle& e : events_) {
        if (e) plat::CloseEventObject(e);
        e = nullptr;
    }
}

bool CRGSeamCarver::CreateRowMutexes(uint32_t height)
{
    for (auto* v : {&leftMutexes_, &rightMutexes_}) {
        if (!v->empty()) continue;
        try {
            v->reserve(height);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (uint32_t y = 0; y < height; ++y) {
            plat::MutexHandle m = plat::CreateMutexObject();
            if (!m) return false;
            v->push_back(m);
        }
    }
    return true;
}

int CRGSeamCarver::PixelEnergy(const SeamBuffers& b, int64_t x, int64_t y)
{
    const int64_t w = b.width, h = b.height;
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

uint32_t CRGSeamCarver::ComputeCost(SeamBuffers& b)
{
    if (b.width < 3 || b.height < 3) return kRgBadParameter;
    for (uint32_t y = 0; y < b.height; ++y) CostRow(b, y, 0, b.width);
    return 0;
}

uint32_t CRGSeamCarver::ComputeCostTwoThreads(SeamBuffers& b)
{
    if (b.width < 3 || b.height < 3 || leftMutexes_.size() != b.height || rightMutexes_.size() != b.height)
        return kRgBadParameter;
    // This pass's events replace the previous pass's.
    CloseEvents();
    for (plat::EventHandle& e : events_) {
        e = plat::CreateEventObject(true, false);
        if (!e) return kRgOutOfMemory;
    }
    left_ = seamThreadInfo{&b, &leftMutexes_, &rightMutexes_, events_[0], events_[1], 0, b.width / 2, 0};
    right_ = seamThreadInfo{&b, &rightMutexes_, &leftMutexes_, events_[2], events_[3], b.width / 2, b.width, 0};
    auto start = [&](plat::ThreadProc proc, seamThreadInfo* info) -> plat::ThreadHandle {
        if (failThreadStartAfter == 0) {
            failThreadStartAfter = -1;
            return nullptr;
        }
        if (failThreadStartAfter > 0) --failThreadStartAfter;
        return plat::StartThread(proc, info, false, nullptr);
    };
    plat::ThreadHandle rightThread = start(SeamCostRightWorker, &right_);
    if (!rightThread) return kRgOperationFailed;
    plat::ThreadHandle leftThread = start(SeamCostLeftWorker, &left_);
    if (!leftThread) {
        // The started worker waits for its go signal no longer than one wait: let it end.
        plat::WaitThread(rightThread, plat::kInfinite);
        plat::CloseThread(rightThread);
        return kRgOperationFailed;
    }
    uint32_t code = 0;
    if (!plat::WaitAllEvents(&left_.ready, 1, kRowWaitMs)) {
        DebugTrace("Failed to init left thread\n");
        code = kRgPoolTimeout;
    } else if (!plat::WaitAllEvents(&right_.ready, 1, kRowWaitMs)) {
        DebugTrace("Failed to init right thread\n");
        code = kRgPoolTimeout;
    }
    if (!code) {
        plat::SetEventObject(left_.go);
        plat::SetEventObject(right_.go);
    }
    // Both workers end by themselves (at most one 1000 ms wait after a failure); none may
    // outlive the buffers it reads.
    plat::WaitThread(leftThread, plat::kInfinite);
    plat::WaitThread(rightThread, plat::kInfinite);
    plat::CloseThread(leftThread);
    plat::CloseThread(rightThread);
    if (code) return code;
    return right_.error ? right_.error : left_.error;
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
    const uint32_t w = b.width, c = b.channels;
    const uint64_t rs = uint64_t(b.stride) * c;
    for (uint32_t y = 0; y < b.height; ++y) {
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
    b.width = w - 1;
    const uint32_t nw = b.width;
    for (uint32_t y = 0; y < b.height; ++y) {
        const uint32_t x = uint32_t(seam[y]);
        uint16_t* e = b.energy.data() + uint64_t(y) * b.stride;
        if (x + 1 < nw) e[x] = uint16_t(PixelEnergy(b, x, y));
        if (x + 2 < nw) e[x + 1] = uint16_t(PixelEnergy(b, x + 1, y));
    }
    return 0;
}

uint32_t CRGSeamCarver::InsertSeam(SeamBuffers& b, const std::vector<int32_t>& seam, uint16_t penalty)
{
    const uint32_t w = b.width, c = b.channels;
    if (w >= b.stride) return kRgBadParameter;
    const uint64_t rs = uint64_t(b.stride) * c;
    for (uint32_t y = 0; y < b.height; ++y) {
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
    b.width = w + 1;
    for (uint32_t y = 0; y < b.height; ++y) {
        const uint32_t x = std::min<uint32_t>(uint32_t(seam[y]), w - 1);
        uint16_t* e = b.energy.data() + uint64_t(y) * b.stride;
        auto raised = [&](uint32_t px) { return uint16_t(std::min(PixelEnergy(b, px, y) + int(penalty), 65535)); };
        const uint16_t at = raised(x), before = x > 0 ? raised(x - 1) : 0, after = raised(x + 1);
        e[x] = at;
        if (x > 0) e[x - 1] = before;
        e[x + 1] = after;
    }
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
    for (uint32_t i = 0; i < count; ++i) {
        // The row locks are made for the first pass that uses the workers.
        const bool workers = !singleThread_ && b.width >= workerMinWidth_;
        if (workers && !CreateRowMutexes(height)) return error = kRgOutOfMemory, false;
        uint32_t code = workers ? ComputeCostTwoThreads(b) : ComputeCost(b);
        if (!code) code = FindSeam(b, seam);
        if (!code) code = insert ? InsertSeam(b, seam, penalty) : RemoveSeam(b, seam);
        if (code) return error = code, false;
        if (!ReportProgress(error, i, count)) return false;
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
    CRGSeamCarver own(flags & 1, kSeamWorkerMinWidth);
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
