// Canny edge detector: smoothing (sampled kernel or recursive engine), central
// differences, magnitude, interpolated non-maximum suppression and hysteresis
// with thresholds from the magnitude histogram. The float arithmetic is the
// detector's contract: this file is built without multiply-add contraction.
#include "filters/canny.h"

#include <cmath>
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

struct Work {
    uint32_t rows, cols;
    std::vector<int16_t> smoothed, dx, dy, mag;
    std::vector<uint8_t> nms;
    int16_t& At(std::vector<int16_t>& v, int64_t r, int64_t c) { return v[uint64_t(r) * cols + c]; }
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

void CannySmoothGaussian(const uint8_t* pixels, uint32_t stride, float sigma, Work& w)
{
    const std::vector<float> k = MakeGaussianKernel(sigma);
    const int64_t centre = int64_t(k.size()) / 2, rows = w.rows, cols = w.cols;
    std::vector<float> temp(uint64_t(rows) * cols);
    // Columns whose window lies inside the row share one weight sum; their dot
    // products run tap by tap over the whole stretch (the same additions, in the
    // same order, for each pixel), the others pixel by pixel.
    const int64_t inner0 = centre, inner1 = cols - centre;
    float innerSum = 0;
    for (int64_t j = -centre; j <= centre; ++j) innerSum += k[centre + j];
    for (int64_t r = 0; r < rows; ++r) {
        const uint8_t* row = pixels + uint64_t(r) * stride;
        float* t = temp.data() + uint64_t(r) * cols;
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
            temp[uint64_t(r) * cols + c] = dot / sum;
        }
    }
    // Columns a row at a time: the same sums per pixel, read along the rows.
    std::vector<float> dot(cols);
    for (int64_t r = 0; r < rows; ++r) {
        const int64_t j0 = std::max(-centre, -r), j1 = std::min(centre, rows - 1 - r);
        float sum = 0;
        std::fill(dot.begin(), dot.end(), 0.0f);
        for (int64_t j = j0; j <= j1; ++j) {
            const float kj = k[centre + j];
            const float* t = temp.data() + uint64_t(r + j) * cols;
            for (int64_t c = 0; c < cols; ++c) dot[c] += kj * t[c];
            sum += kj;
        }
        for (int64_t c = 0; c < cols; ++c)
            w.At(w.smoothed, r, c) = static_cast<int16_t>(double(dot[c]) * 90.0 / double(sum) + 0.5);
    }
}

bool CannySmoothRecursive(uint32_t& code, const uint8_t* pixels, uint32_t stride, float sigma, Work& w)
{
    std::vector<uint8_t> blurred(uint64_t(w.rows) * w.cols);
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
        const int16_t* s = w.smoothed.data() + uint64_t(r) * cols;
        const int16_t* up = w.smoothed.data() + uint64_t(ru) * cols;
        const int16_t* down = w.smoothed.data() + uint64_t(rd) * cols;
        int16_t* dx = w.dx.data() + uint64_t(r) * cols;
        int16_t* dy = w.dy.data() + uint64_t(r) * cols;
        for (int64_t c = 1; c + 1 < cols; ++c) dx[c] = static_cast<int16_t>(s[c + 1] - s[c - 1]);
        dx[0] = static_cast<int16_t>(s[cols > 1 ? 1 : 0] - s[0]);
        if (cols > 1) dx[cols - 1] = static_cast<int16_t>(s[cols - 1] - s[cols - 2]);
        for (int64_t c = 0; c < cols; ++c) dy[c] = static_cast<int16_t>(down[c] - up[c]);
    }
}

void CannyMagnitude(Work& w)
{
    for (uint64_t i = 0; i < w.mag.size(); ++i) {
        const int32_t sq = int32_t(w.dx[i]) * w.dx[i] + int32_t(w.dy[i]) * w.dy[i];
        w.mag[i] = static_cast<int16_t>(std::sqrt(static_cast<float>(sq)) + 0.5f);
    }
}

void CannyNonMaxSuppression(Work& w)
{
    const int64_t rows = w.rows, cols = w.cols;
    std::fill(w.nms.begin(), w.nms.end(), kRejected);
    for (int64_t c = 0; c < cols; ++c) w.nms[c] = w.nms[uint64_t(rows - 1) * cols + c] = kFrame;
    for (int64_t r = 0; r < rows; ++r) w.nms[uint64_t(r) * cols] = w.nms[uint64_t(r) * cols + cols - 1] = kFrame;
    if (rows < 4 || cols < 4) return;
    for (int64_t r = 1; r <= rows - 3; ++r)
        for (int64_t c = 1; c <= cols - 3; ++c) {
            const int32_t m0 = w.At(w.mag, r, c);
            if (m0 == 0) continue;  // stays rejected
            auto P = [&](int dr, int dc) { return int32_t(w.At(w.mag, r + dr, c + dc)); };
            const int32_t gx = w.At(w.dx, r, c), gy = w.At(w.dy, r, c);
            const float xp = -static_cast<float>(gx) / static_cast<float>(m0);
            const float yp = static_cast<float>(gy) / static_cast<float>(m0);
            auto F = [](int32_t v) { return static_cast<float>(v); };
            float mag1, mag2;
            if (gx >= 0 && gy >= 0) {
                if (gx >= gy) {
                    mag1 = F(m0 - P(0, -1)) * xp + F(P(-1, -1) - P(0, -1)) * yp;
                    mag2 = F(m0 - P(0, 1)) * xp + F(P(1, 1) - P(0, 1)) * yp;
                } else {
                    mag1 = F(P(-1, 0) - P(-1, -1)) * xp + F(P(-1, 0) - m0) * yp;
                    mag2 = F(P(1, 0) - P(1, 1)) * xp + F(P(1, 0) - m0) * yp;
                }
            } else if (gx >= 0) {
                if (gx >= -gy) {
                    mag1 = F(m0 - P(0, -1)) * xp + F(P(0, -1) - P(1, -1)) * yp;
                    mag2 = F(m0 - P(0, 1)) * xp + F(P(0, 1) - P(-1, 1)) * yp;
                } else {
                    mag1 = F(P(1, 0) - P(1, -1)) * xp + F(m0 - P(1, 0)) * yp;
                    mag2 = F(P(-1, 0) - P(-1, 1)) * xp + F(m0 - P(-1, 0)) * yp;
                }
            } else if (gy >= 0) {
                if (-gx >= gy) {
                    mag1 = F(P(0, 1) - m0) * xp + F(P(-1, 1) - P(0, 1)) * yp;
                    mag2 = F(P(0, -1) - m0) * xp + F(P(1, -1) - P(0, -1)) * yp;
                } else {
                    mag1 = F(P(-1, 1) - P(-1, 0)) * xp + F(P(-1, 0) - m0) * yp;
                    mag2 = F(P(1, -1) - P(1, 0)) * xp + F(P(1, 0) - m0) * yp;
                }
            } else {
                if (-gx > -gy) {
                    mag1 = F(P(0, 1) - m0) * xp + F(P(0, 1) - P(1, 1)) * yp;
                    mag2 = F(P(0, -1) - m0) * xp + F(P(0, -1) - P(-1, -1)) * yp;
                } else {
                    mag1 = F(P(1, 1) - P(1, 0)) * xp + F(m0 - P(1, 0)) * yp;
                    mag2 = F(P(-1, -1) - P(-1, 0)) * xp + F(m0 - P(-1, 0)) * yp;
                }
            }
            if (mag1 > 0 || mag2 > 0 || mag2 == 0) continue;
            w.nms[uint64_t(r) * w.cols + c] = kCandidate;
        }
}

// Marks (x, y) as an edge and follows every candidate above the low threshold
// through its eight neighbours, first in first out.
void CannyFollowEdges(Work& w, uint8_t* out, uint32_t outStride, int64_t x0, int64_t y0, int32_t lowThreshold,
                      std::vector<uint64_t>& queue)
{
    static const int kOffsets[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const int64_t rows = w.rows, cols = w.cols;
    queue.clear();
    queue.push_back(uint64_t(y0) * cols + x0);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int64_t y = int64_t(queue[head] / cols), x = int64_t(queue[head] % cols);
        for (const auto& o : kOffsets) {
            const int64_t nx = x + o[0], ny = y + o[1];
            if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
            uint8_t& px = out[uint64_t(ny) * outStride + nx];
            if (px != kCandidate || w.At(w.mag, ny, nx) <= lowThreshold) continue;
            px = 0;
            queue.push_back(uint64_t(ny) * cols + nx);
        }
    }
}

void CannyHysteresis(Work& w, uint8_t* out, uint32_t outStride, float low, float high)
{
    const int64_t rows = w.rows, cols = w.cols;
    for (int64_t r = 0; r < rows; ++r) {
        uint8_t* row = out + uint64_t(r) * outStride;
        for (int64_t c = 0; c < cols; ++c) row[c] = w.nms[uint64_t(r) * cols + c] == kCandidate ? kCandidate : 255;
        row[0] = row[cols - 1] = 255;
    }
    for (int64_t c = 0; c < cols; ++c) out[c] = out[uint64_t(rows - 1) * outStride + c] = 255;
    std::vector<uint32_t> hist(32768, 0);
    for (int64_t r = 0; r < rows; ++r)
        for (int64_t c = 0; c < cols; ++c)
            if (out[uint64_t(r) * outStride + c] == kCandidate) ++hist[uint16_t(w.At(w.mag, r, c)) & 0x7FFF];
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
    std::vector<uint64_t> queue;
    for (int64_t y = 0; y < rows; ++y)
        for (int64_t x = 0; x < cols; ++x) {
            uint8_t& px = out[uint64_t(y) * outStride + x];
            if (px != kCandidate || w.At(w.mag, y, x) < highThreshold) continue;
            px = 0;
            CannyFollowEdges(w, out, outStride, x, y, lowThreshold, queue);
        }
    for (int64_t y = 0; y < rows; ++y)
        for (int64_t x = 0; x < cols; ++x) {
            uint8_t& px = out[uint64_t(y) * outStride + x];
            if (px != 0) px = 255;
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
    const uint64_t n = uint64_t(width) * height;
    w.smoothed.resize(n);
    w.dx.resize(n);
    w.dy.resize(n);
    w.mag.resize(n);
    w.nms.resize(n);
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
