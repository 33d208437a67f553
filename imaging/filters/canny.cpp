// Canny edge detector: smoothing (sampled kernel or recursive engine), central
// differences, magnitude, interpolated non-maximum suppression and hysteresis
// with thresholds from the magnitude histogram. The float arithmetic is the
// detector's contract: this file is built without multiply-add contraction.
#include "filters/canny.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/buffers.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/platform.h"
#include "filters/canny_rows.h"
#include "filters/filter_common.h"
#include "filters/gaussian.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

using canny::kCandidate;
using canny::kRejected;
// Kernels past this many taps are refused rather than allocated.
constexpr double kMaxKernelTaps = double(1u << 26);

// Every work image is written whole before it is read, so none is cleared first;
// the image-sized ones take large pages where the system has them (a fault
// per 4 KB on first touch costs about as much as the derivative pass itself).
template <class T>
struct Plane {
    std::unique_ptr<T[]> data;
    void Allocate(uint64_t n)
    {
        data.reset(new T[n]);
        plat::AdviseLargePages(data.get(), size_t(n * sizeof(T)));
    }
    T& operator[](uint64_t i) { return data[i]; }
    T* Row(int64_t r, int64_t cols) { return data.get() + uint64_t(r) * cols; }
};

// The smoothed rows live in a ring of three (a row and its two neighbours),
// the differences in a ring of two; the magnitude stays for the hysteresis.
struct Work {
    uint32_t rows, cols;
    Plane<int16_t> smoothed, dx, dy, mag;
    uint64_t Count() const { return uint64_t(rows) * cols; }
};

std::vector<float> MakeGaussianKernel(float sigma)
{
    const int window = 2 * static_cast<int>(std::ceil(2.5 * sigma)) + 1, centre = window / 2;
    std::vector<float> k(window);
    float sum = 0;
    const float denom = static_cast<float>(std::sqrt(6.2831853) * sigma);
    for (int i = 0; i < window; ++i) {
        const double u = i - centre;
        k[i] = static_cast<float>(std::pow(2.71828, -0.5 * u * u / (double(sigma) * sigma))) / denom;
        sum += k[i];
    }
    for (float& v : k) v /= sum;
    return k;
}

// One row of the horizontal pass: the weighted mean over the taps inside the row.
void SmoothRow(const uint8_t* row, int64_t cols, const std::vector<float>& k, float innerSum, float* t, bool avx2)
{
    const int64_t centre = int64_t(k.size()) / 2;
    // Columns whose window lies inside the row share one weight sum; their dot
    // products run tap by tap over the whole stretch (the same additions, in the
    // same order, for each pixel), the others pixel by pixel.
    const int64_t inner0 = centre, inner1 = cols - centre;
    if (inner0 < inner1) {
        if (avx2) canny::SmoothInnerRowAVX2(row, inner0, inner1, k.data(), centre, innerSum, t);
        else canny::SmoothInnerRow(row, inner0, inner1, k.data(), centre, innerSum, t);
    }
    for (int64_t c = 0; c < cols; ++c) {
        if (c == inner0 && inner0 < inner1) c = inner1;
        if (c >= cols) break;
        float dot = 0, sum = 0;
        const int64_t j0 = std::max(-centre, -c), j1 = std::min(centre, cols - 1 - c);
        for (int64_t j = j0; j <= j1; ++j) {
            dot += static_cast<float>(row[c + j]) * k[centre + j];
            sum += k[centre + j];
        }
        t[c] = dot / sum;
    }
}

// The sampled kernel's smoothing, one output row at a time in increasing order.
// The horizontal results live in a ring of as many rows as the column window
// spans (at most the image's rows), each made just before the first output
// row that needs it; input row r is read before output row r is asked for.
class GaussianRows {
public:
    GaussianRows(const uint8_t* pixels, uint32_t stride, float sigma, int64_t rows, int64_t cols, bool avx2)
        : pixels_(pixels), stride_(stride), rows_(rows), cols_(cols), avx2_(avx2), k_(MakeGaussianKernel(sigma)),
          centre_(int64_t(k_.size()) / 2), ring_(std::min<int64_t>(int64_t(k_.size()), rows)),
          temp_(uint64_t(ring_) * cols), dot_(cols), weights_(k_.size()), taps_(k_.size())
    {
        for (int64_t j = -centre_; j <= centre_; ++j) innerSum_ += k_[centre_ + j];
    }

    void Make(int64_t r, int16_t* out)
    {
        const int64_t j0 = std::max(-centre_, -r), j1 = std::min(centre_, rows_ - 1 - r);
        for (; made_ <= r + j1; ++made_)
            SmoothRow(pixels_ + uint64_t(made_) * stride_, cols_, k_, innerSum_, Slot(made_), avx2_);
        float sum = 0;
        int64_t n = 0;
        for (int64_t j = j0; j <= j1; ++j, ++n) {
            taps_[n] = Slot(r + j);
            weights_[n] = k_[centre_ + j];
            sum += k_[centre_ + j];
        }
        if (avx2_) canny::SmoothColumnRowAVX2(taps_.data(), weights_.data(), n, cols_, sum, dot_.data(), out);
        else canny::SmoothColumnRow(taps_.data(), weights_.data(), n, cols_, sum, dot_.data(), out);
    }

private:
    float* Slot(int64_t r) { return temp_.data() + uint64_t(r % ring_) * cols_; }

    const uint8_t* pixels_;
    uint32_t stride_;
    int64_t rows_, cols_;
    bool avx2_;
    std::vector<float> k_;
    int64_t centre_, ring_, made_ = 0;
    float innerSum_ = 0;
    std::vector<float> temp_, dot_, weights_;
    std::vector<const float*> taps_;
};

// The recursive engine's smoothing of the whole image, scaled row by row later.
bool CannySmoothRecursive(uint32_t& code, const uint8_t* pixels, uint32_t stride, float sigma, const Work& w,
                          std::vector<uint8_t>& blurred)
{
    blurred.resize(w.Count());
    CRGDericheGaussianT<uint8_t> engine;
    if (!engine.Run(pixels, w.cols, w.rows, 1, stride, blurred.data(), w.cols, sigma, sigma, 1)) {
        code = engine.error;
        return false;
    }
    return true;
}

// Central differences (one-sided at the borders) and the magnitude, row by
// row, each row's suppression right after the row below it has its magnitude,
// and the histogram of the candidates' magnitudes while the row is at hand.
// Candidates go to the output as kCandidate, all else (the frame too) as 255.
template <class MakeSmoothedRow>
void CannyGradientsAndSuppression(Work& w, MakeSmoothedRow&& makeRow, uint8_t* edges, uint32_t outStride,
                                  uint32_t* hist, bool avx2)
{
    const int64_t rows = w.rows, cols = w.cols;
    int64_t made = 0;
    auto smoothed = [&](int64_t r) { return w.smoothed.Row(r % 3, cols); };
    auto gradient = [&](int64_t r) {
        const int64_t ru = r == 0 ? 0 : r - 1, rd = r == rows - 1 ? rows - 1 : r + 1;
        for (; made <= rd; ++made) makeRow(made, smoothed(made));
        const int16_t* s = smoothed(r);
        const int16_t* up = smoothed(ru);
        const int16_t* down = smoothed(rd);
        int16_t* dx = w.dx.Row(r & 1, cols);
        int16_t* dy = w.dy.Row(r & 1, cols);
        if (avx2) canny::GradientRowAVX2(s, up, down, cols, dx, dy, w.mag.Row(r, cols));
        else canny::GradientRow(s, up, down, cols, dx, dy, w.mag.Row(r, cols));
    };
    gradient(0);
    for (int64_t r = 0; r < rows; ++r) {
        if (r + 1 < rows) gradient(r + 1);
        uint8_t* out = edges + uint64_t(r) * outStride;
        std::fill_n(out, cols, kRejected);
        // The suppression's rows and columns stop one short of the far frame.
        if (r < 1 || r > rows - 3 || cols < 4) continue;
        const int16_t* mag = w.mag.Row(r, cols);
        const int16_t* gx = w.dx.Row(r & 1, cols);
        const int16_t* gy = w.dy.Row(r & 1, cols);
        if (avx2) canny::SuppressRowAVX2(mag, cols, gx, gy, out, 1, cols - 3);
        else canny::SuppressRow(mag, cols, gx, gy, out, 1, cols - 3);
        for (int64_t c = 1; c <= cols - 3; ++c) hist[uint16_t(mag[c]) & 0x7FFF] += out[c] == kCandidate;
    }
}

// Before tracing, each candidate is given one of these by its magnitude, so
// that a pixel is judged by its output byte alone: above the low threshold
// (and so taken when a trace reaches it), a seed, both, or neither (it stays
// kCandidate). Traced pixels become 0.
constexpr uint8_t kAboveLow = 64, kSeedAboveLow = 65, kSeedOnly = 66;

inline bool Traceable(uint8_t v) { return (v & 0xFE) == kAboveLow; }
inline bool Seed(uint8_t v) { return uint8_t(v - kSeedAboveLow) < 2; }

// Marks the pixel at seed as an edge and follows every pixel above the low
// threshold through its eight neighbours. The pixels reached do not depend on
// the order they are visited in; last in first out keeps the walk near where
// it is, which on a dense edge map saves cache misses. Candidates lie off the
// one-pixel frame, so every neighbour is inside the image; the list has room
// for every pixel above the low threshold and one more, and a neighbour's
// address is written whether or not it is taken.
void CannyFollowEdges(uint8_t* seed, uint32_t outStride, uint8_t** pending)
{
    const ptrdiff_t s = ptrdiff_t(outStride);
    const ptrdiff_t offsets[8] = {1, 1 - s, -s, -1 - s, -1, -1 + s, s, 1 + s};
    size_t tail = 0;
    pending[tail++] = seed;
    while (tail > 0) {
        uint8_t* const p = pending[--tail];
        for (const ptrdiff_t o : offsets) {
            uint8_t* const q = p + o;
            const uint8_t v = *q;
            const bool take = Traceable(v);
            *q = take ? 0 : v;
            pending[tail] = q;
            tail += take;
        }
    }
}

// hist counts the candidates' magnitudes; the output holds kCandidate or 255.
void CannyHysteresis(Work& w, const uint32_t* hist, uint8_t* out, uint32_t outStride, float low, float high)
{
    const int64_t rows = w.rows, cols = w.cols;
    uint64_t total = 0;
    int32_t maxmag = 0;
    for (int32_t i = 1; i < 32768; ++i) {
        total += hist[i];
        if (hist[i]) maxmag = i;
    }
    const int64_t highcount = static_cast<int64_t>(static_cast<float>(total) * high + 0.5f);
    int32_t r = 1;
    uint64_t count = hist[1];
    while (r < maxmag - 1 && int64_t(count) < highcount) count += hist[++r];
    const int32_t highThreshold = r;
    const int32_t lowThreshold = static_cast<int32_t>(static_cast<float>(r) * low + 0.5f);
    uint64_t aboveLow = 0;
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = out + uint64_t(y) * outStride;
        const int16_t* mag = w.mag.Row(y, cols);
        for (int64_t x = 0; x < cols; ++x) {
            const bool candidate = row[x] == kCandidate, above = mag[x] > lowThreshold, seed = mag[x] >= highThreshold;
            const uint8_t mark = above ? uint8_t(kAboveLow + seed) : seed ? kSeedOnly : kCandidate;
            row[x] = candidate ? mark : row[x];
            aboveLow += candidate & above;
        }
    }
    std::unique_ptr<uint8_t*[]> pending(new uint8_t*[aboveLow + 2]);
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = out + uint64_t(y) * outStride;
        for (int64_t x = 0; x < cols; ++x) {
            // Stretches of 32 pixels without a seed are passed over at once.
            if ((x & 31) == 0 && x + 32 <= cols) {
                uint8_t any = 0;
                for (int64_t k = x; k < x + 32; ++k) any |= uint8_t(Seed(row[k]));
                if (!any) {
                    x += 31;
                    continue;
                }
            }
            if (!Seed(row[x])) continue;
            row[x] = 0;
            CannyFollowEdges(row + x, outStride, pending.get());
        }
    }
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = out + uint64_t(y) * outStride;
        for (int64_t x = 0; x < cols; ++x) row[x] = row[x] != 0 ? 255 : 0;
    }
}

}  // namespace

bool CannyEdgeDetectorImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowStride,
                           uint8_t* edges, uint32_t outRowStride, double sigma, double low, double high,
                           uint32_t flags)
{
    OperationScope scope;
    code = 0;
    const float s = static_cast<float>(sigma), lo = static_cast<float>(low), hi = static_cast<float>(high);
    // No kernel without a positive sigma; the border differences need two pixels each way.
    if (!pixels || !edges || !(s > 0) || !(2.5 * s * 2 + 1 <= kMaxKernelTaps) || std::isnan(lo) || std::isnan(hi) ||
        width < 2 || height < 2 || rowStride < width || outRowStride < width) {
        code = kRgBadParameter;
        return false;
    }
    const bool hasProgress = HasProgressCallback();
    Work w{height, width, {}, {}, {}, {}};
    const uint64_t n = w.Count();
    // The magnitude plane and the work map are the large buffers; past the
    // largest image buffer the run fails as an allocation would, before any.
    if (n > kMaxImageBytes / 4) {
        code = kRgOutOfMemory;
        return false;
    }
    w.smoothed.Allocate(3 * uint64_t(width));
    w.dx.Allocate(2 * uint64_t(width));
    w.dy.Allocate(2 * uint64_t(width));
    w.mag.Allocate(n);
    const bool avx2 = HasSimdFeature(9);
    // With a callback that may stop the run, the map goes to a work image
    // first, so a stopped run leaves the output as it was.
    Plane<uint8_t> map;
    if (hasProgress) map.Allocate(n);
    uint8_t* target = hasProgress ? map.data.get() : edges;
    const uint32_t targetStride = hasProgress ? width : outRowStride;
    std::vector<uint32_t> hist(32768, 0);
    // The derivatives, the magnitude and the suppression run in one pass over
    // the rows; each of their steps is still reported.
    if (flags & 1) {
        std::vector<uint8_t> blurred;
        if (!CannySmoothRecursive(code, pixels, rowStride, s, w, blurred)) return false;
        if (!Report(hasProgress, code, 1, 5)) return false;
        auto makeRow = [&](int64_t r, int16_t* row) {
            const uint8_t* b = blurred.data() + uint64_t(r) * width;
            for (uint32_t c = 0; c < width; ++c) row[c] = static_cast<int16_t>(b[c] * 90.0);
        };
        CannyGradientsAndSuppression(w, makeRow, target, targetStride, hist.data(), avx2);
    } else {
        // The rows are smoothed as the pass needs them, so the output may only
        // overwrite input rows already read: in place, or over rows no later
        // than the ones read. Any other overlap smooths a copy of the input.
        const uint8_t* in = pixels;
        std::vector<uint8_t> copy;
        const uint8_t* inEnd = pixels + uint64_t(height - 1) * rowStride + width;
        const uint8_t* outEnd = target + uint64_t(height - 1) * targetStride + width;
        if (target < inEnd && pixels < outEnd && !(target <= pixels && targetStride <= rowStride)) {
            copy.assign(pixels, inEnd);
            in = copy.data();
        }
        GaussianRows rowsOf(in, rowStride, s, height, width, avx2);
        CannyGradientsAndSuppression(
            w, [&](int64_t r, int16_t* row) { rowsOf.Make(r, row); }, target, targetStride, hist.data(), avx2);
        if (!Report(hasProgress, code, 1, 5)) return false;
    }
    w.smoothed.data.reset();
    for (uint32_t step = 2; step <= 4; ++step)
        if (!Report(hasProgress, code, step, 5)) return false;
    if (hasProgress)
        for (uint32_t y = 0; y < height; ++y)
            std::copy_n(map.Row(y, width), width, edges + uint64_t(y) * outRowStride);
    map.data.reset();
    CannyHysteresis(w, hist.data(), edges, outRowStride, lo, hi);
    return Report(hasProgress, code, 5, 5);
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_CannyEdgeDetector(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                uint32_t rowStride, uint8_t* edges, uint32_t outRowStride,
                                                double sigma, double low, double high, uint32_t flags)
{
    // The engine holds the operation scope itself, so progress sees the caller's level.
    return RunExportBool("rg6_CannyEdgeDetector", [&](Frame& f) {
        CannyEdgeDetectorImpl(f.code, pixels, width, height, rowStride, edges, outRowStride, sigma, low, high, flags);
    }, FrameMode::NoClearUnscoped);
}
