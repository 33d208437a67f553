// Seam carving: an image narrowed or widened by vertical seams of least accumulated
// energy, the cost of each pass accumulated on the calling thread alone or with two workers.
// The workers live for the whole operation. The first pass's cost is split by columns
// between them, the two handing blocks of rows to each other; after that the calling thread
// moves each seam's rows while the right worker works out the next cost rows behind it.
#pragma once

#include <atomic>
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
    // Two-worker passes run only on rows of at least workerMinWidth pixels and images of at
    // least workerMinPixels; other passes take the calling thread (the same bytes).
    explicit CRGSeamCarver(bool singleThread, uint32_t workerMinWidth = 0, uint64_t workerMinPixels = 0)
        : singleThread_(singleThread), workerMinWidth_(workerMinWidth), workerMinPixels_(workerMinPixels)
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

    // The steps, each answering a code (0 = success). The two-thread pass starts the
    // workers when they are not running; they stay until the operation (or the carver) ends.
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
    // Tests: each worker pauses this long once it has said it is ready.
    uint32_t workerReadyDelayMs = 0;

    struct seamThreadInfo {
        CRGSeamCarver* carver = nullptr;
        plat::ThreadHandle thread = nullptr;
        plat::EventHandle finished = nullptr;    // set after a job while the calling thread sleeps
        plat::EventHandle go = nullptr;          // set with a job while it sleeps, and at the end
        plat::EventHandle progressed = nullptr;  // set with each hand-over
        bool right = false;
        std::atomic<uint32_t> ready{0};
        // Hand-overs this worker has passed over the operation: a block of cost rows final in
        // its columns, or its rows of a seam moved.
        std::atomic<uint64_t> rows{0};
        std::atomic<uint32_t> job{0};   // serial of the last job given to it
        std::atomic<uint32_t> done{0};  // serial of the last job it finished
        std::atomic<uint32_t> asleep{0};         // raised while it sleeps waiting for a job
        std::atomic<uint32_t> asleepForRows{0};  // raised while it sleeps waiting for moved rows
        uint32_t error = 0;
        std::vector<int32_t> ghost;  // two cost rows: the partner's cells it works out itself
    };

private:
    enum class Job : uint32_t { Cost, Shift, ShiftCost };
    bool Run(const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
             const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride, uint32_t count,
             bool insert, uint16_t penalty);
    uint32_t StartWorkers(uint32_t stride);
    void StopWorkers();
    uint32_t RunJob(Job job, SeamBuffers& b);
    uint32_t LaunchJob(Job job, SeamBuffers& b);  // answers the job's serial
    uint32_t FinishJob(uint32_t serial);
    // The last seam's rows moved on the calling thread while the right worker works out the
    // next cost behind them.
    uint32_t ShiftAndCost(SeamBuffers& b);
    static uint32_t WorkerMain(void* arg);
    void WorkerJob(seamThreadInfo& t);

    bool singleThread_;
    uint32_t workerMinWidth_;
    uint64_t workerMinPixels_;
    bool workersRunning_ = false;
    // The job, written by the calling thread before it raises a worker's job serial.
    Job job_ = Job::Cost;
    SeamBuffers* jobBuffers_ = nullptr;
    const std::vector<int32_t>* seam_ = nullptr;
    bool insert_ = false;
    uint16_t penalty_ = 0;
    std::atomic<uint32_t> serial_{0};
    std::atomic<bool> quit_{false};
    std::atomic<uint32_t> callerAsleep_{0};   // raised while the calling thread sleeps for a job
    std::atomic<uint32_t> moved_{0};           // rows the calling thread has moved and refreshed
    plat::EventHandle rowsMoved_ = nullptr;  // set with a hand-over while the right worker sleeps
    seamThreadInfo left_, right_;
};

// The export's rows, and images, below which the workers' hand-overs and wake-ups take too
// large a share of a pass for two threads to beat the calling thread on a busy machine.
constexpr uint32_t kSeamWorkerMinWidth = 1024;
constexpr uint64_t kSeamWorkerMinPixels = uint64_t(1) << 21;

// The export's front end: checks, a copy for a zero change, the carver in its own operation.
bool SeamCarveImpl(uint32_t& code, const uint8_t* image, uint32_t width, uint32_t height, uint32_t channels,
                   uint32_t stride, const uint8_t* mask, uint32_t maskStride, uint8_t* out, uint32_t outStride,
                   int32_t delta, uint16_t penalty, uint32_t flags, CRGSeamCarver* carver = nullptr);

}  // namespace Rastergem
