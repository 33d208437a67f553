// Seam carving: an image narrowed or widened by vertical seams of least accumulated
// energy, the cost of each pass accumulated on the calling thread or by two workers that
// hand rows to each other through one mutex per row and worker.
#pragma once

#include <cstdint>
#include <vector>

#include "core/platform.h"

namespace Rastergem {

// The buffers of one operation; every stride is the widest width the operation reaches.
struct SeamBuffers {
    uint32_t width = 0, height = 0, stride = 0, channels = 0;
    std::vector<uint8_t> image;   // stride x channels bytes a row
    std::vector<uint16_t> energy; // "Sobel"
    std::vector<int32_t> cost;    // "EnergyMap"
    std::vector<int32_t> bias;    // empty without a mask
};

class CRGSeamCarver {
public:
    // Two-worker passes run only on rows of at least workerMinWidth pixels; narrower
    // passes take the calling thread (the same bytes).
    explicit CRGSeamCarver(bool singleThread, uint32_t workerMinWidth = 0)
        : singleThread_(singleThread), workerMinWidth_(workerMinWidth)
    {
    }
    ~CRGSeamCarver();
    CRGSeamCarver(const CRGSeamCarver&) = delete;
    CRGSeamCarver& operator=(const CRGSeamCarver&) = delete;

    bool RemoveSeams(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                     const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride, uint32_t count);
    bool InsertSeams(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                     const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride, uint32_t count,
                     uint16_t penalty);

    // The steps, each answering a code (0 = success).
    uint32_t ComputeCost(SeamBuffers& b);
    uint32_t ComputeCostTwoThreads(SeamBuffers& b);
    uint32_t FindSeam(const SeamBuffers& b, std::vector<int32_t>& seam);
    uint32_t RemoveSeam(SeamBuffers& b, const std::vector<int32_t>& seam);
    uint32_t InsertSeam(SeamBuffers& b, const std::vector<int32_t>& seam, uint16_t penalty);
    // The L1 Sobel energy of one pixel of the working image; 0 outside it.
    static int PixelEnergy(const SeamBuffers& b, int64_t x, int64_t y);

    uint32_t error = 0;
    // Tests: after this many more worker starts one fails (as if the system refused the
    // thread); negative: never.
    int failThreadStartAfter = -1;

    struct seamThreadInfo {
        SeamBuffers* buffers = nullptr;
        std::vector<plat::MutexHandle>* own = nullptr;
        std::vector<plat::MutexHandle>* partner = nullptr;
        plat::EventHandle ready = nullptr, go = nullptr;
        uint32_t first = 0, end = 0;
        uint32_t error = 0;
    };

private:
    bool Run(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
             const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride, uint32_t count,
             bool insert, uint16_t penalty);
    bool CreateRowMutexes(uint32_t height);
    void CloseEvents();

    bool singleThread_;
    uint32_t workerMinWidth_;
    std::vector<plat::MutexHandle> leftMutexes_, rightMutexes_;
    plat::EventHandle events_[4] = {};
    seamThreadInfo left_, right_;
};

// The export's rows below which the two workers hand rows over more often than
// the rows take to compute: a pass over them is then no faster than the calling
// thread's, and on a loaded machine much slower (either worker may lose its processor).
constexpr uint32_t kSeamWorkerMinWidth = 8192;

// The export's front end: checks, a copy for a zero change, the carver in its own operation.
bool SeamCarveImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                   uint32_t stride, const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride,
                   int32_t delta, uint16_t penalty, uint32_t flags, CRGSeamCarver* carver = nullptr);

}  // namespace Rastergem
