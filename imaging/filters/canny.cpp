// Canny edge detector: smoothing (sampled kernel or recursive engine), central
// differences, magnitude, interpolated non-maximum suppression and hysteresis
// with thresholds from the magnitude histogram. The float arithmetic is the
// detector's contract: this file is built without multiply-add contraction.
#include "filters/canny.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/frame.h"
#include "filters/filter_common.h"
#include "filters/gaussian.h"
#include "rastergem_analysis.h"

namespace Rastergem {

namespace {

constexpr uint8_t kCandidate = 128, kRejected = 255, kFrame = 0;
// Kernels past this many taps are refused rather than allocated.
constexpr double kMaxKernelTaps = double(1u << 26);

// Every work image is written whole before it is read, so none is cleared first.
template <class T>
struct Plane {
    std::unique_ptr<T[]> data;
    void Allocate(uint64_t n) { data.reset(new T[n]); }
    T& operator[](uint64_t i) { return data[i]; }
    T* Row(int64_t r, int64_t cols) { return data.get() + uint64_t(r) * cols; }
};

struct Work {
    uint32_t rows, cols;
    Plane<int16_t> smoothed, dx, dy, mag;
    Plane<uint8_t> nms;
    uint64_t Count() const { return uint64_t(rows) * cols; }
    int16_t& At(Plane<int16_t>& v, int64_t r, int64_t c) { return v[uint64_t(r) * cols + c]; }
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
void SmoothRow(const uint8_t* row, int64_t cols, const std::vector<float>& k, float innerSum, float* t)
{
    const int64_t centre = int64_t(k.size()) / 2;
    // Columns whose window lies inside the row share one weight sum; their dot
    // products run tap by tap over the whole stretch (the same additions, in the
    // same order, for each pixel), the others pixel by pixel.
    const int64_t inner0 = centre, inner1 = cols - centre;
    if (inner0 < inner1) {
        for (int64_t c = inner0; c < inner1; ++c) t[c] = 0;
        for (int64_t j = -centre; j <= centre; ++j) {
            const float kj = k[centre + j];
            const uint8_t* src = row + j;
            for (int64_t c = inner0; c < inner1; ++c) t[c] += static_cast<float>(src[c]) * kj;
        }
        for (int64_t c = inner0; c < inner1; ++c) t[c] /= innerSum;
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

void CannySmoothGaussian(const uint8_t* pixels, uint32_t stride, float sigma, Work& w)
{
    const std::vector<float> k = MakeGaussianKernel(sigma);
    const int64_t centre = int64_t(k.size()) / 2, rows = w.rows, cols = w.cols;
    float innerSum = 0;
    for (int64_t j = -centre; j <= centre; ++j) innerSum += k[centre + j];
    // The horizontal results live in a ring of as many rows as the column
    // window spans (at most the image's rows), each made just before the first
    // output row that needs it.
    const int64_t ring = std::min<int64_t>(int64_t(k.size()), rows);
    std::vector<float> temp(uint64_t(ring) * cols);
    auto slot = [&](int64_t r) { return temp.data() + uint64_t(r % ring) * cols; };
    int64_t made = 0;
    std::vector<float> dot(cols);
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t j0 = std::max(-centre, -r), j1 = std::min(centre, rows - 1 - r);
        for (; made <= r + j1; ++made) SmoothRow(pixels + uint64_t(made) * stride, cols, k, innerSum, slot(made));
        float sum = 0;
        std::fill(dot.begin(), dot.end(), 0.0f);
        for (int64_t j = j0; j <= j1; ++j) {
            const float kj = k[centre + j];
            const float* t = slot(r + j);
            for (int64_t c = 0; c < cols; ++c) dot[c] += kj * t[c];
            sum += kj;
        }
        int16_t* out = w.smoothed.Row(r, cols);
        for (int64_t c = 0; c < cols; ++c) out[c] = static_cast<int16_t>(double(dot[c]) * 90.0 / double(sum) + 0.5);
    }
}

bool CannySmoothRecursive(uint32_t& code, const uint8_t* pixels, uint32_t stride, float sigma, Work& w)
{
    std::vector<uint8_t> blurred(w.Count());
    CRGDericheGaussianT<uint8_t> engine;
    if (!engine.Run(pixels, w.cols, w.rows, 1, stride, blurred.data(), w.cols, sigma, sigma, 1)) {
        code = engine.error;
        return false;
    }
    for (uint64_t i = 0; i < blurred.size(); ++i) w.smoothed[i] = static_cast<int16_t>(blurred[i] * 90.0);
    return true;
}

// Central differences, one-sided at the borders; 16-bit, as the map stores them.
void CannyDerivatives(Work& w)
{
    const int64_t rows = w.rows, cols = w.cols;
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t ru = r == 0 ? 0 : r - 1, rd = r == rows - 1 ? rows - 1 : r + 1;
        const int16_t* s = w.smoothed.Row(r, cols);
        const int16_t* up = w.smoothed.Row(ru, cols);
        const int16_t* down = w.smoothed.Row(rd, cols);
        int16_t* dx = w.dx.Row(r, cols);
        int16_t* dy = w.dy.Row(r, cols);
        for (int64_t c = 1; c + 1 < cols; ++c) dx[c] = static_cast<int16_t>(s[c + 1] - s[c - 1]);
        dx[0] = static_cast<int16_t>(s[cols > 1 ? 1 : 0] - s[0]);
        if (cols > 1) dx[cols - 1] = static_cast<int16_t>(s[cols - 1] - s[cols - 2]);
        for (int64_t c = 0; c < cols; ++c) dy[c] = static_cast<int16_t>(down[c] - up[c]);
    }
}

void CannyMagnitude(Work& w)
{
    for (uint64_t i = 0, n = w.Count(); i < n; ++i) {
        const int32_t sq = int32_t(w.dx[i]) * w.dx[i] + int32_t(w.dy[i]) * w.dy[i];
        w.mag[i] = static_cast<int16_t>(std::sqrt(static_cast<float>(sq)) + 0.5f);
    }
}

// The interpolated differences of the suppression, one row per octant of the
// gradient: mag1 = (P[a] - P[b]) xp + (P[c] - P[d]) yp and mag2 the same with
// e..h, each entry a (row, column) offset from the pixel. Rows are indexed by
// gx < 0 (4), gy < 0 (2) and whether the second branch of the octant holds (1).
struct Octant {
    int8_t at[8][2];
};
constexpr Octant kOctants[8] = {
    {{{0, 0}, {0, -1}, {-1, -1}, {0, -1}, {0, 0}, {0, 1}, {1, 1}, {0, 1}}},      // gx >= gy
    {{{-1, 0}, {-1, -1}, {-1, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 0}, {0, 0}}},      // gx < gy
    {{{0, 0}, {0, -1}, {0, -1}, {1, -1}, {0, 0}, {0, 1}, {0, 1}, {-1, 1}}},      // gx >= -gy
    {{{1, 0}, {1, -1}, {0, 0}, {1, 0}, {-1, 0}, {-1, 1}, {0, 0}, {-1, 0}}},      // gx < -gy
    {{{0, 1}, {0, 0}, {-1, 1}, {0, 1}, {0, -1}, {0, 0}, {1, -1}, {0, -1}}},      // -gx >= gy
    {{{-1, 1}, {-1, 0}, {-1, 0}, {0, 0}, {1, -1}, {1, 0}, {1, 0}, {0, 0}}},      // -gx < gy
    {{{0, 1}, {0, 0}, {0, 1}, {1, 1}, {0, -1}, {0, 0}, {0, -1}, {-1, -1}}},      // -gx > -gy
    {{{1, 1}, {1, 0}, {0, 0}, {1, 0}, {-1, -1}, {-1, 0}, {0, 0}, {-1, 0}}},      // -gx <= -gy
};

void CannyNonMaxSuppression(Work& w)
{
    const int64_t rows = w.rows, cols = w.cols;
    std::fill(w.nms.data.get(), w.nms.data.get() + w.Count(), kRejected);
    for (int64_t c = 0; c < cols; ++c) w.nms[c] = w.nms[uint64_t(rows - 1) * cols + c] = kFrame;
    for (int64_t r = 0; r < rows; ++r) w.nms[uint64_t(r) * cols] = w.nms[uint64_t(r) * cols + cols - 1] = kFrame;
    if (rows < 4 || cols < 4) return;
    // The octants' offsets as element offsets in the magnitude image.
    int64_t offsets[8][8];
    for (int o = 0; o < 8; ++o)
        for (int t = 0; t < 8; ++t) offsets[o][t] = kOctants[o].at[t][0] * cols + kOctants[o].at[t][1];
    auto F = [](int32_t v) { return static_cast<float>(v); };
    for (int64_t r = 1; r <= rows - 3; ++r) {
        const int16_t* mag = w.mag.Row(r, cols);
        const int16_t* gxs = w.dx.Row(r, cols);
        const int16_t* gys = w.dy.Row(r, cols);
        uint8_t* out = w.nms.Row(r, cols);
        // Decided without branches: on noisy images the outcome is a coin toss.
        for (int64_t c = 1; c <= cols - 3; ++c) {
            const int32_t m0 = mag[c];
            const float q = static_cast<float>(m0 == 0 ? 1 : m0);  // a zero magnitude stays rejected below
            const int32_t gx = gxs[c], gy = gys[c];
            const float xp = -static_cast<float>(gx) / q;
            const float yp = static_cast<float>(gy) / q;
            const int32_t ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
            // The last octant's first branch is strict; the others are not.
            const bool second = (gx < 0 && gy < 0) ? !(ax > ay) : !(ax >= ay);
            const int64_t* o = offsets[(gx < 0) * 4 + (gy < 0) * 2 + second];
            const int16_t* p = mag + c;
            const float mag1 = F(p[o[0]] - p[o[1]]) * xp + F(p[o[2]] - p[o[3]]) * yp;
            const float mag2 = F(p[o[4]] - p[o[5]]) * xp + F(p[o[6]] - p[o[7]]) * yp;
            const bool rejected = (m0 == 0) | (mag1 > 0) | (mag2 > 0) | (mag2 == 0);
            out[c] = rejected ? kRejected : kCandidate;
        }
    }
}

struct Position {
    uint32_t x, y;
};

// While tracing, an unmarked candidate is held as one of two values, so that a
// neighbour is judged by its output byte alone: above the low threshold or not.
constexpr uint8_t kAboveLow = 64;

// Marks (x, y) as an edge and follows every candidate above the low threshold
// through its eight neighbours, first in first out. Candidates lie off the
// one-pixel frame, so every neighbour is inside the image; the queue has room
// for every candidate above the low threshold and one more, and a neighbour's
// position is written whether or not it is taken.
void CannyFollowEdges(uint8_t* out, uint32_t outStride, uint32_t x0, uint32_t y0, Position* queue)
{
    static const int kOffsets[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    size_t tail = 0;
    queue[tail++] = {x0, y0};
    for (size_t head = 0; head < tail; ++head) {
        const uint32_t x = queue[head].x, y = queue[head].y;
        for (const auto& o : kOffsets) {
            const uint32_t nx = x + o[0], ny = y + o[1];
            uint8_t& px = out[uint64_t(ny) * outStride + nx];
            const bool take = px == kAboveLow;
            px = take ? 0 : px;
            queue[tail] = {nx, ny};
            tail += take;
        }
    }
}

void CannyHysteresis(Work& w, uint8_t* out, uint32_t outStride, float low, float high)
{
    const int64_t rows = w.rows, cols = w.cols;
    // The map's frame is never a candidate, so the output's frame of 255 and the
    // histogram of the output's candidates both follow from the map in one pass.
    std::vector<uint32_t> hist(32768, 0);
    for (int64_t r = 0; r < rows; ++r) {
        uint8_t* row = out + uint64_t(r) * outStride;
        const uint8_t* map = w.nms.Row(r, cols);
        const int16_t* mag = w.mag.Row(r, cols);
        for (int64_t c = 0; c < cols; ++c) {
            const bool candidate = map[c] == kCandidate;
            row[c] = candidate ? kCandidate : 255;
            hist[uint16_t(mag[c]) & 0x7FFF] += candidate;
        }
    }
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
            const uint8_t take = uint8_t(row[x] == kCandidate) & uint8_t(mag[x] > lowThreshold);
            row[x] = uint8_t(row[x] - (take << 6));  // 128 becomes kAboveLow
            aboveLow += take;
        }
    }
    std::unique_ptr<Position[]> queue(new Position[aboveLow + 2]);
    for (int64_t y = 0; y < rows; ++y) {
        uint8_t* row = out + uint64_t(y) * outStride;
        const int16_t* mag = w.mag.Row(y, cols);
        for (int64_t x = 0; x < cols; ++x) {
            if ((row[x] != kCandidate && row[x] != kAboveLow) || mag[x] < highThreshold) continue;
            row[x] = 0;
            CannyFollowEdges(out, outStride, uint32_t(x), uint32_t(y), queue.get());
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
    Work w{height, width, {}, {}, {}, {}, {}};
    const uint64_t n = w.Count();
    w.smoothed.Allocate(n);
    w.dx.Allocate(n);
    w.dy.Allocate(n);
    w.mag.Allocate(n);
    w.nms.Allocate(n);
    if (flags & 1) {
        if (!CannySmoothRecursive(code, pixels, rowStride, s, w)) return false;
    } else {
        CannySmoothGaussian(pixels, rowStride, s, w);
    }
    if (!Report(hasProgress, code, 1, 5)) return false;
    CannyDerivatives(w);
    if (!Report(hasProgress, code, 2, 5)) return false;
    CannyMagnitude(w);
    if (!Report(hasProgress, code, 3, 5)) return false;
    CannyNonMaxSuppression(w);
    if (!Report(hasProgress, code, 4, 5)) return false;
    CannyHysteresis(w, edges, outRowStride, lo, hi);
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
