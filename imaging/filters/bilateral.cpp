// Direct bilateral filter: weight tables, the two-dimensional and the separable
// kernel, one pooled job per channel.
#include "filters/bilateral.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/buffers.h"
#include "core/frame.h"
#include "core/library.h"
#include "core/pool.h"
#include "filters/bilateral_rows.h"

namespace Rastergem {

double BilateralWeight(double x, double sigma, uint32_t type)
{
    const double pi = std::acos(-1.0);
    switch (type) {
    case 1: return sigma >= x ? 1.0 - x / sigma : 0.0;
    case 2: return sigma >= x ? std::cos(pi * x / (2.0 * sigma)) : 0.0;
    case 3: return sigma >= x ? 1.0 / sigma : 0.0;
    default: return std::exp(-x * x / (2.0 * sigma * sigma));
    }
}

namespace {

template <class T>
struct Tables {
    std::vector<double> range, spatial;
    uint32_t h = 0;
};

// Window made odd and checked against the image; the range table over every
// difference and the spatial table (2h + 1 entries, squared for 2-D), centre x 20.
template <class T>
bool BuildTables(uint32_t& code, uint32_t width, uint32_t height, uint32_t window, uint32_t type, double sigma,
                 bool separable, Tables<T>& tb)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    const uint64_t odd = window % 2 ? window : uint64_t(window) + 1;
    if (odd > width || odd > height) {
        code = kRgBadParameter;
        return false;
    }
    tb.h = uint32_t(odd / 2);
    const int32_t h = int32_t(tb.h), side = 2 * h + 1;
    tb.range.assign(2 * size_t(M) + 2, 0.0);
    for (int32_t d = 0; d <= M; ++d) tb.range[M + d] = tb.range[M - d] = BilateralWeight(d, sigma, type);
    if (separable) {
        tb.spatial.resize(side);
        for (int32_t k = -h; k <= h; ++k) tb.spatial[k + h] = BilateralWeight(std::abs(k), sigma, type);
        tb.spatial[h] *= 20.0;
    } else {
        tb.spatial.resize(size_t(side) * side);
        for (int32_t dy = -h; dy <= h; ++dy)
            for (int32_t dx = -h; dx <= h; ++dx)
                tb.spatial[size_t(dy + h) * side + (dx + h)] =
                    BilateralWeight(std::sqrt(double(dx) * dx + double(dy) * dy), sigma, type);
        tb.spatial[size_t(h) * side + h] *= 20.0;
    }
    return true;
}

// The AVX2 sums serve 64-bit builds only: the 32-bit build's scalar doubles
// may be computed at another precision, and its bytes stay its own. A ring of
// converted rows larger than this takes the scalar loops.
constexpr uint64_t kMaxRingBytes = uint64_t(64) << 20;

bool UseAvx2Sums(uint64_t rows, uint64_t width)
{
#if defined(__x86_64__) || defined(_M_X64)
    return HasSimdFeature(9) && rows * width * sizeof(int32_t) <= kMaxRingBytes;
#else
    (void)rows;
    (void)width;
    return false;
#endif
}

// The last rows of one channel as 32-bit samples, each row converted once.
class IntRowRing {
public:
    IntRowRing(uint32_t rows, uint32_t width) : rows_(rows), width_(width), held_(rows, -1)
    {
        data_.resize(uint64_t(rows) * width);
    }
    template <class T>
    const int32_t* Row(const T* in, uint64_t stride, uint32_t step, int64_t y)
    {
        const uint32_t slot = uint32_t(y % rows_);
        int32_t* d = data_.data() + uint64_t(slot) * width_;
        if (held_[slot] != y) {
            const T* src = in + uint64_t(y) * stride;
            for (uint32_t x = 0; x < width_; ++x) d[x] = src[uint64_t(x) * step];
            held_[slot] = y;
        }
        return d;
    }

private:
    uint32_t rows_, width_;
    std::vector<int64_t> held_;
    std::vector<int32_t> data_;
};

// Whether the mirrored tiles' buffers for these half-sizes stay within the
// ring limit; the row-at-a-time sums serve larger windows.
bool MirroredFits(int64_t hy, int64_t hx)
{
    const int64_t sideY = 2 * hy + 1, taps = sideY * (2 * hx + 1), span = 64 + 2 * hx;
    const int64_t keptTaps = hy ? hy * (2 * hx + 1) : hx;
    const uint64_t bytes = uint64_t((hy + 1) * keptTaps + 1 + hx) * span * sizeof(double) +
                           uint64_t(sideY) * span * sizeof(int32_t) + uint64_t(taps) * 32;
    return bytes <= kMaxRingBytes;
}

// Pixels [x0, x1) x [y0, y1) of one channel whose taps all lie in the image,
// for a window of half-sizes hy (rows) and hx (columns) with the spatial
// weights row by row. A pair of samples weighs the same seen from either one
// (both tables are symmetric), so each pair's weight is taken once and kept
// for the other sample's tap; every pixel still sums its own taps in its own
// order. With rows above and below, a pixel's taps below weigh their pairs
// as they sum and keep the weights, which its partners below read for their
// taps above; the pairs within a row are weighed for the whole row first.
// The rows go in strips and each strip in column tiles, so that the
// kept weights of a tile's last hy + 1 rows stay cached and the strip's
// source rows serve all its tiles; each tile first weighs the pairs of the
// hy rows above the strip.
template <class T>
void MirroredRows(const T* in, uint64_t stride, uint32_t step, int64_t hy, int64_t hx, const double* spatial,
                  const double* range, int32_t top, int64_t x0, int64_t x1, int64_t y0, int64_t y1, T* out,
                  uint64_t outStride, uint32_t outStep)
{
    if (x0 >= x1 || y0 >= y1) return;
    const int64_t sideY = 2 * hy + 1, sideX = 2 * hx + 1, taps = sideY * sideX, ci = hy * sideX + hx;
    // Kept weights: with rows above and below, those of the taps below the
    // centre's row (k for tap (hy + 1) * sideX + k); else the taps after the centre.
    const int64_t below = (hy + 1) * sideX, keptTaps = hy ? hy * sideX : taps - ci - 1;
    // About 160 KB of kept weights per tile, in whole groups of sixteen pixels.
    const int64_t perPixel = (hy + 1) * std::max<int64_t>(keptTaps, 1) * int64_t(sizeof(double));
    const int64_t tile = std::min(x1 - x0, std::max<int64_t>(64, ((160 << 10) / perPixel - 2 * hx) & ~int64_t(15)));
    // Strips of 32 rows or more: the hy rows above each are weighed again for it.
    const int64_t strip = hy ? std::max<int64_t>(32, 8 * hy) : y1 - y0;
    const int64_t span = tile + 2 * hx;
    std::vector<int32_t> samples(size_t(sideY * span));
    std::vector<double> kept(size_t((hy + 1) * keptTaps * span)), centreRow(size_t(span), range[0] * spatial[ci]);
    // With rows above and below, the pairs within the centre's row (tap ci + d kept as d - 1).
    std::vector<double> rowKept(hy ? size_t(hx * span) : 0);
    std::vector<const int32_t*> q(static_cast<size_t>(taps));
    std::vector<double*> w(static_cast<size_t>(taps));
    std::vector<int32_t> values(static_cast<size_t>(tile));
    std::vector<int64_t> dys(static_cast<size_t>(taps)), dxs(static_cast<size_t>(taps));
    // The rows y - hy .. y + hy and the kept weights of rows y - hy .. y.
    std::vector<const int32_t*> rows(static_cast<size_t>(sideY));
    std::vector<double*> keptRows(static_cast<size_t>(sideY));
    for (int64_t t = 0; t < taps; ++t) dys[size_t(t)] = t / sideX - hy, dxs[size_t(t)] = t % sideX - hx;
    for (int64_t ys = y0; ys < y1; ys += strip) {
        const int64_t ye = std::min(y1, ys + strip);
        for (int64_t a = x0; a < x1; a += tile) {
            const int64_t b = std::min(x1, a + tile), n = b - a, left = a - hx, len = n + 2 * hx;
            // Row y's samples of columns left .. left + len - 1, its slot in the ring.
            auto rowAt = [&](int64_t y) { return samples.data() + (y % sideY) * span; };
            auto load = [&](int64_t y) {
                const T* src = in + uint64_t(y) * stride + uint64_t(left) * step;
                int32_t* d = rowAt(y);
                // A plane's rows (step 1) convert as whole vectors.
                if (step == 1)
                    for (int64_t x = 0; x < len; ++x) d[x] = src[x];
                else
                    for (int64_t x = 0; x < len; ++x) d[x] = src[uint64_t(x) * step];
            };
            auto keptAt = [&](int64_t dy, int64_t j) { return keptRows[dy + hy] + j * span; };
            // The pairs of row y with the samples of tap t, kept as tap j, for
            // the columns from .. to - 1 of the tile's span.
            auto pairs = [&](int64_t t, int64_t j, int64_t from, int64_t to) {
                const int64_t dy = dys[size_t(t)], dx = dxs[size_t(t)];
                if (from < to)
                    BilateralPairWeightsAVX2(rows[hy] + from, rows[hy + dy] + from + dx, to - from, range, top,
                                             spatial[t], keptAt(0, j) + from);
            };
            for (int64_t y = ys - hy; y < ys; ++y) load(y);
            for (int64_t y = ys - hy; y < ye; ++y) {
                load(y + hy);
                for (int64_t d = -hy; d <= hy; ++d) {
                    rows[d + hy] = samples.data() + ((y + d + sideY) % sideY) * span;
                    if (d <= 0) keptRows[d + hy] = kept.data() + ((y + d + hy + 1) % (hy + 1)) * keptTaps * span;
                }
                // Every column that pixel x's tap t or its partner's tap needs.
                for (int64_t j = 0; j < keptTaps; ++j) {
                    const int64_t t = hy ? below + j : ci + 1 + j, dx = dxs[size_t(t)];
                    const int64_t from = dx >= 0 ? hx - dx : hx, to = dx >= 0 ? hx + n : hx + n - dx;
                    // The tile's own columns of the rows below are weighed as they are summed.
                    if (hy && y >= ys) {
                        pairs(t, j, from, hx);
                        pairs(t, j, hx + n, to);
                    } else {
                        pairs(t, j, from, to);
                    }
                }
                if (y < ys) continue;
                for (int64_t d = 1; hy && d <= hx; ++d)
                    BilateralPairWeightsAVX2(rows[hy] + hx - d, rows[hy] + hx, n + d, range, top, spatial[ci + d],
                                             rowKept.data() + (d - 1) * span + hx - d);
                for (int64_t t = 0; t < taps; ++t) {
                    const int64_t dy = dys[size_t(t)], dx = dxs[size_t(t)];
                    q[size_t(t)] = rows[hy + dy] + hx + dx;
                    if (hy)
                        w[size_t(t)] = t < ci - hx  ? keptAt(dy, 2 * ci - t - below) + hx + dx
                                       : t >= below ? keptAt(0, t - below) + hx
                                       : t == ci    ? centreRow.data() + hx
                                       : t < ci     ? rowKept.data() + (-dx - 1) * span + hx + dx
                                                    : rowKept.data() + (dx - 1) * span + hx;
                    else
                        w[size_t(t)] = t == ci  ? centreRow.data() + hx
                                       : t > ci ? keptAt(0, t - ci - 1) + hx
                                                : keptAt(0, ci - 1 - t) + hx + dx;
                }
                if (hy)
                    BilateralMirroredMeansAVX2(q.data(), w.data(), spatial, uint32_t(below), 0, uint32_t(taps - below),
                                               rows[hy] + hx, n, range, top, values.data());
                else
                    BilateralWeightedMeansAVX2(q.data(), w.data(), uint32_t(taps), rows[hy] + hx, n, top,
                                               values.data());
                T* o = out + uint64_t(y) * outStride + uint64_t(a) * outStep;
                if (outStep == 1)
                    for (int64_t x = 0; x < n; ++x) o[x] = T(values[size_t(x)]);
                else
                    for (int64_t x = 0; x < n; ++x) o[uint64_t(x) * outStep] = T(values[size_t(x)]);
            }
        }
    }
}

// truncate(sum / total + 0.5), or the centre value when the weights add up to nothing.
template <class T>
inline T MeanOf(double v, double total, T centre)
{
    if (!(total > 0) || !(v >= 0)) return centre;
    return v >= CRGImgFilterT<T>::kMax ? T(CRGImgFilterT<T>::kMax) : static_cast<T>(v);
}

template <class T>
inline T WeightedMean(double sum, double total, T centre)
{
    return total > 0 ? MeanOf(sum / total + 0.5, total, centre) : centre;
}

// Rows top..bottom of channel c (one bit of the mask at a time); progress per
// row of the span.
// Whether rows top..bottom of the two-dimensional kernel have inner pixels for
// the mirrored tiles (the row-at-a-time sums otherwise).
bool Tiled2D(uint32_t width, uint32_t height, int64_t h, uint32_t top, uint32_t bottom)
{
    const int64_t iy0 = std::max<int64_t>(top, h), iy1 = std::min<int64_t>(bottom, int64_t(height) - h);
    return h < int64_t(width) - h && UseAvx2Sums(uint64_t(2 * h + 1), width) && iy0 < iy1 &&
           !HasProgressCallback() && MirroredFits(h, h);
}

// innerDone: the caller has filtered the inner pixels in the mirrored tiles.
template <class T>
uint32_t Rows2D(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                uint32_t outStride, const Tables<T>& tb, uint32_t c, uint32_t top, uint32_t bottom,
                bool innerDone = false)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    uint32_t code = 0;
    const int64_t h = tb.h, side = 2 * h + 1;
    // Pixels whose window lies inside the image are summed side by side, the
    // window's taps in the outer loops in the order each pixel's own sums take
    // them, so that the additions of neighbouring pixels overlap.
    const int64_t inner0 = h, inner1 = int64_t(width) - h;
    const bool simd = inner0 < inner1 && UseAvx2Sums(uint64_t(side), width);
    // Without a progress callback (which may stop the run after any row) the
    // band's inner pixels are done first, in the mirrored tiles; each row's
    // border pixels follow in the row loop.
    const int64_t iy0 = std::max<int64_t>(top, h), iy1 = std::min<int64_t>(bottom, int64_t(height) - h);
    const bool tiled = Tiled2D(width, height, h, top, bottom);
    if (tiled && !innerDone)
        MirroredRows(in + c, inStride, channels, h, h, tb.spatial.data(), tb.range.data() + M, M, inner0, inner1, iy0,
                     iy1, out + c, outStride, channels);
    std::vector<double> sums, totals;
    std::vector<int32_t> values;
    if (inner0 < inner1 && !tiled) {
        if (simd) {
            values.resize(size_t(inner1 - inner0));
        } else {
            sums.resize(size_t(inner1 - inner0));
            totals.resize(size_t(inner1 - inner0));
        }
    }
    std::unique_ptr<IntRowRing> ring(simd && !tiled ? new IntRowRing(uint32_t(side), width) : nullptr);
    std::vector<const int32_t*> ringRows(simd && !tiled ? size_t(side) : 0);
    for (uint32_t y = top; y < bottom; ++y) {
        const int64_t ya = std::max<int64_t>(0, int64_t(y) - h), yb = std::min<int64_t>(height - 1, y + h);
        const bool innerRow = int64_t(y) >= h && int64_t(y) + h < int64_t(height) && inner0 < inner1;
        if (innerRow && !tiled) {
            const T* centre = in + uint64_t(y) * inStride + c;
            const int64_t n = inner1 - inner0;
            double* su = sums.data();
            double* to = totals.data();
            if (simd) {
                for (int64_t yy = ya; yy <= yb; ++yy)
                    ringRows[size_t(yy - ya)] = ring->Row(in + c, inStride, channels, yy);
                BilateralSumsAVX2(ringRows.data(), uint32_t(side), uint32_t(side), ringRows[size_t(h)], inner0, n,
                                  tb.spatial.data(), tb.range.data() + M, M, values.data());
            } else {
                std::fill(sums.begin(), sums.end(), 0.0);
                std::fill(totals.begin(), totals.end(), 0.0);
                for (int64_t yy = ya; yy <= yb; ++yy) {
                    const T* row = in + uint64_t(yy) * inStride + c;
                    for (int64_t dx = -h; dx <= h; ++dx) {
                        const double spw = tb.spatial[size_t((yy - y + h) * side + h + dx)];
                        const T* q0 = row + (inner0 + dx) * int64_t(channels);
                        const T* p0 = centre + inner0 * int64_t(channels);
                        for (int64_t i = 0; i < n; ++i) {
                            const T q = q0[i * channels];
                            const double wt = tb.range[int32_t(p0[i * channels]) - int32_t(q) + M] * spw;
                            su[i] += q * wt;
                            to[i] += wt;
                        }
                    }
                }
            }
            T* o = out + uint64_t(y) * outStride + c;
            for (int64_t i = 0; i < n; ++i) {
                const uint64_t x = uint64_t(inner0 + i) * channels;
                o[x] = simd ? T(values[size_t(i)]) : WeightedMean(su[i], to[i], centre[x]);
            }
        }
        for (uint32_t x = 0; x < width; ++x) {
            if (innerRow && int64_t(x) == inner0) x = uint32_t(inner1);
            if (x >= width) break;
            const int64_t xa = std::max<int64_t>(0, int64_t(x) - h), xb = std::min<int64_t>(width - 1, x + h);
            const T p = in[uint64_t(y) * inStride + uint64_t(x) * channels + c];
            double sum = 0, total = 0;
            for (int64_t yy = ya; yy <= yb; ++yy) {
                const T* row = in + uint64_t(yy) * inStride + c;
                const double* sp = tb.spatial.data() + (yy - y + h) * side + h - int64_t(x);
                for (int64_t xx = xa; xx <= xb; ++xx) {
                    const T q = row[uint64_t(xx) * channels];
                    const double wt = tb.range[int32_t(p) - int32_t(q) + M] * sp[xx];
                    sum += q * wt;
                    total += wt;
                }
            }
            out[uint64_t(y) * outStride + uint64_t(x) * channels + c] = WeightedMean(sum, total, p);
        }
        if (!ReportProgress(code, y - top, bottom - top)) return code;
    }
    return code;
}

// Rows top..bottom of the channels chans: the inner pixels in the mirrored
// tiles strip by strip, the channels taking turns in each strip so that its
// source and result rows stay cached, then each channel's border pixels.
template <class T>
uint32_t Rows2DChannels(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                        uint32_t outStride, const Tables<T>& tb, const std::vector<uint32_t>& chans, uint32_t top,
                        uint32_t bottom)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    const int64_t h = tb.h;
    const bool tiled = Tiled2D(width, height, h, top, bottom);
    if (tiled) {
        const int64_t iy0 = std::max<int64_t>(top, h), iy1 = std::min<int64_t>(bottom, int64_t(height) - h);
        const int64_t strip = std::max<int64_t>(32, 8 * h);
        for (int64_t ys = iy0; ys < iy1; ys += strip)
            for (uint32_t c : chans)
                MirroredRows(in + c, inStride, channels, h, h, tb.spatial.data(), tb.range.data() + M, M, h,
                             int64_t(width) - h, ys, std::min(iy1, ys + strip), out + c, outStride, channels);
    }
    for (uint32_t c : chans) {
        const uint32_t code = Rows2D(in, width, height, channels, inStride, out, outStride, tb, c, top, bottom, tiled);
        if (code) return code;
    }
    return 0;
}

// The separable kernel's horizontal pass of channel c into the scratch plane
// (stride width) and its vertical pass from there, each over rows top..bottom.
template <class T>
void RowsHorizontal(const T* in, uint32_t width, uint32_t channels, uint32_t inStride, const Tables<T>& tb,
                    uint32_t c, T* scratch, uint32_t top, uint32_t bottom)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    const int64_t h = tb.h;
    const double* sp = tb.spatial.data() + h;
    const double* range = tb.range.data() + M;
    // Pixels whose taps all lie in the row go through the AVX2 sums.
    const int64_t inner0 = h, inner1 = int64_t(width) - h;
    const bool simd = inner0 < inner1 && UseAvx2Sums(1, width), tiled = simd && MirroredFits(0, h);
    if (tiled)
        MirroredRows(in + c, inStride, channels, 0, h, tb.spatial.data(), range, M, inner0, inner1, top, bottom,
                     scratch, width, 1);
    std::unique_ptr<IntRowRing> ring(simd && !tiled ? new IntRowRing(1, width) : nullptr);
    std::vector<int32_t> values(simd && !tiled ? size_t(inner1 - inner0) : 0);
    for (uint32_t y = top; y < bottom; ++y) {
        const T* row = in + uint64_t(y) * inStride + c;
        T* s = scratch + uint64_t(y) * width;
        if (simd && !tiled) {
            const int32_t* line = ring->Row(in + c, inStride, channels, y);
            BilateralSumsAVX2(&line, 1, uint32_t(2 * h + 1), line, inner0, inner1 - inner0, tb.spatial.data(), range,
                              M, values.data());
            for (int64_t x = inner0; x < inner1; ++x) s[x] = T(values[size_t(x - inner0)]);
        }
        for (int64_t x = 0; x < width; ++x) {
            if (simd && x == inner0) x = inner1;
            if (x >= width) break;
            const T p = row[uint64_t(x) * channels];
            const int64_t ka = std::max<int64_t>(-h, -x), kb = std::min<int64_t>(h, int64_t(width) - 1 - x);
            double sum = 0, total = 0;
            for (int64_t k = ka; k <= kb; ++k) {
                const T q = row[uint64_t(x + k) * channels];
                const double wt = range[int32_t(p) - int32_t(q)] * sp[k];
                sum += q * wt;
                total += wt;
            }
            s[x] = WeightedMean(sum, total, p);
        }
    }
}

template <class T>
void RowsVertical(const T* scratch, uint32_t width, uint32_t height, uint32_t channels, T* out, uint32_t outStride,
                  const Tables<T>& tb, uint32_t c, uint32_t top, uint32_t bottom)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    const int64_t h = tb.h, side = 2 * h + 1;
    const double* sp = tb.spatial.data() + h;
    const double* range = tb.range.data() + M;
    // Rows whose taps all lie in the image go through the AVX2 sums, one tap per row.
    const bool simd = UseAvx2Sums(uint64_t(side), width), tiled = simd && MirroredFits(h, 0);
    const int64_t iy0 = std::max<int64_t>(top, h), iy1 = std::min<int64_t>(bottom, int64_t(height) - h);
    if (tiled)
        MirroredRows(scratch, width, 1, h, 0, tb.spatial.data(), range, M, 0, width, iy0, iy1, out + c, outStride,
                     channels);
    std::unique_ptr<IntRowRing> ring(simd && !tiled ? new IntRowRing(uint32_t(side), width) : nullptr);
    std::vector<const int32_t*> ringRows(simd && !tiled ? size_t(side) : 0);
    std::vector<int32_t> values(simd && !tiled ? width : 0);
    for (int64_t y = top; y < bottom; ++y) {
        const int64_t ka = std::max<int64_t>(-h, -y), kb = std::min<int64_t>(h, int64_t(height) - 1 - y);
        T* o = out + uint64_t(y) * outStride + c;
        if (tiled && ka == -h && kb == h) continue;
        if (simd && ka == -h && kb == h) {
            for (int64_t k = -h; k <= h; ++k) ringRows[size_t(k + h)] = ring->Row(scratch, width, 1, y + k);
            BilateralSumsAVX2(ringRows.data(), uint32_t(side), 1, ringRows[size_t(h)], 0, width, tb.spatial.data(),
                              range, M, values.data());
            for (uint32_t x = 0; x < width; ++x) o[uint64_t(x) * channels] = T(values[x]);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x) {
            const T* col = scratch + x;
            const T p = col[uint64_t(y) * width];
            double sum = 0, total = 0;
            for (int64_t k = ka; k <= kb; ++k) {
                const T q = col[uint64_t(y + k) * width];
                const double wt = range[int32_t(p) - int32_t(q)] * sp[k];
                sum += q * wt;
                total += wt;
            }
            o[uint64_t(x) * channels] = WeightedMean(sum, total, p);
        }
    }
}

// Both passes of the separable kernel for rows top..bottom of the channels
// chans[0 .. count - 1] in chunks of rows: each chunk's horizontal results
// (with the h rows either side that its vertical taps read) stay in a small
// buffer instead of a plane of the whole image, the rows shared with the next
// chunk are kept, and the channels take their turns chunk by chunk so that the
// chunk's source and result rows stay cached. Every sample is summed as the
// two whole passes sum it. Only where both passes run the mirrored tiles (see
// SeparableChunked).
template <class T>
void SeparableChunks(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                     uint32_t outStride, const Tables<T>& tb, const uint32_t* chans, size_t count, uint32_t top,
                     uint32_t bottom)
{
    constexpr int32_t M = CRGImgFilterT<T>::kMax;
    const int64_t h = tb.h, chunk = 32, rows = chunk + 2 * h;
    const double* sp = tb.spatial.data() + h;
    const double* range = tb.range.data() + M;
    std::vector<T> bufs(size_t(rows * width) * count);
    // Each buffer holds the horizontal results of rows first .. last - 1.
    int64_t first = 0, last = 0;
    for (int64_t ys = top; ys < bottom; ys += chunk) {
        const int64_t ye = std::min<int64_t>(bottom, ys + chunk);
        const int64_t need0 = std::max<int64_t>(0, ys - h), need1 = std::min<int64_t>(height, ye + h);
        const int64_t kept = last > need0 ? last : need0;
        const int64_t iy0 = std::max<int64_t>(ys, h), iy1 = std::min<int64_t>(ye, int64_t(height) - h);
        for (size_t k = 0; k < count; ++k) {
            const uint32_t c = chans[k];
            T* buf = bufs.data() + k * size_t(rows * width);
            if (kept > need0 && need0 > first)
                std::copy(buf + (need0 - first) * width, buf + (last - first) * width, buf);
            if (kept < need1)
                MirroredRows(in + c + uint64_t(kept) * inStride, inStride, channels, 0, h, tb.spatial.data(), range, M,
                             h, int64_t(width) - h, 0, need1 - kept, buf + (kept - need0) * width, width, 1);
            for (int64_t y = kept; y < need1; ++y) {
                // The columns whose taps cross the row's ends.
                const T* row = in + uint64_t(y) * inStride + c;
                T* s = buf + (y - need0) * width;
                for (int64_t x = 0; x < width; ++x) {
                    if (x == h) x = int64_t(width) - h;
                    if (x >= width) break;
                    const T p = row[uint64_t(x) * channels];
                    const int64_t ka = std::max<int64_t>(-h, -x), kb = std::min<int64_t>(h, int64_t(width) - 1 - x);
                    double sum = 0, total = 0;
                    for (int64_t j = ka; j <= kb; ++j) {
                        const T q = row[uint64_t(x + j) * channels];
                        const double wt = range[int32_t(p) - int32_t(q)] * sp[j];
                        sum += q * wt;
                        total += wt;
                    }
                    s[x] = WeightedMean(sum, total, p);
                }
            }
            if (iy0 < iy1)
                MirroredRows(buf, width, 1, h, 0, tb.spatial.data(), range, M, 0, width, iy0 - need0, iy1 - need0,
                             out + c + uint64_t(need0) * outStride, outStride, channels);
            // The rows whose taps cross the image's top or bottom.
            for (int64_t y = ys; y < ye; ++y) {
                if (y >= iy0 && y < iy1) continue;
                const int64_t ka = std::max<int64_t>(-h, -y), kb = std::min<int64_t>(h, int64_t(height) - 1 - y);
                T* o = out + uint64_t(y) * outStride + c;
                for (uint32_t x = 0; x < width; ++x) {
                    const T* col = buf + (y - need0) * width + x;
                    const T p = *col;
                    double sum = 0, total = 0;
                    for (int64_t j = ka; j <= kb; ++j) {
                        const T q = col[j * int64_t(width)];
                        const double wt = range[int32_t(p) - int32_t(q)] * sp[j];
                        sum += q * wt;
                        total += wt;
                    }
                    o[uint64_t(x) * channels] = WeightedMean(sum, total, p);
                }
            }
        }
        first = need0;
        last = need1;
    }
}

// Whether both separable passes run the mirrored tiles, so that the chunked
// form serves them (the old planes otherwise).
template <class T>
bool SeparableChunked(uint32_t width, uint32_t height, const Tables<T>& tb)
{
    const int64_t h = tb.h;
    return int64_t(width) > 2 * h && UseAvx2Sums(uint64_t(2 * h + 1), width) && MirroredFits(0, h) &&
           MirroredFits(h, 0) && height > 0;
}

template <class T>
uint32_t Kernel2D(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                  uint32_t outStride, uint32_t window, uint32_t type, double sigma, uint32_t mask)
{
    uint32_t code = 0;
    Tables<T> tb;
    if (!BuildTables(code, width, height, window, type, sigma, false, tb)) return code;
    // Without a progress callback (reported row by row) the channels take turns strip by strip.
    if (Tiled2D(width, height, tb.h, 0, height)) {
        std::vector<uint32_t> chans;
        for (uint32_t c = 0; c < channels; ++c)
            if (mask >> c & 1) chans.push_back(c);
        return Rows2DChannels(in, width, height, channels, inStride, out, outStride, tb, chans, 0, height);
    }
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(mask >> c & 1)) continue;
        code = Rows2D(in, width, height, channels, inStride, out, outStride, tb, c, 0, height);
        if (code) return code;
    }
    return code;
}

template <class T>
uint32_t KernelSeparable(const T* in, uint32_t width, uint32_t height, uint32_t channels, uint32_t inStride, T* out,
                         uint32_t outStride, uint32_t window, uint32_t type, double sigma, uint32_t mask)
{
    uint32_t code = 0;
    Tables<T> tb;
    if (!BuildTables(code, width, height, window, type, sigma, true, tb)) return code;
    // An image past the largest buffer fails as its plane's allocation would,
    // also where the chunks need no plane: its rows cannot all be there.
    if (uint64_t(width) * height > kMaxImageBytes / sizeof(T)) return kRgOutOfMemory;
    const bool chunked = SeparableChunked(width, height, tb);
    // Without a progress callback (reported channel by channel) the channels
    // take turns chunk by chunk.
    if (chunked && !HasProgressCallback()) {
        std::vector<uint32_t> chans;
        for (uint32_t c = 0; c < channels; ++c)
            if (mask >> c & 1) chans.push_back(c);
        SeparableChunks(in, width, height, channels, inStride, out, outStride, tb, chans.data(), chans.size(), 0,
                        height);
        return code;
    }
    std::vector<T> scratch(chunked ? 0 : uint64_t(width) * height);
    for (uint32_t c = 0; c < channels; ++c) {
        if (!(mask >> c & 1)) continue;
        if (chunked) {
            SeparableChunks(in, width, height, channels, inStride, out, outStride, tb, &c, 1, 0, height);
            if (!ReportProgress(code, c, channels)) return code;
            continue;
        }
        RowsHorizontal(in, width, channels, inStride, tb, c, scratch.data(), 0, height);
        RowsVertical(scratch.data(), width, height, channels, out, outStride, tb, c, 0, height);
        if (!ReportProgress(code, c, channels)) return code;
    }
    return code;
}

template <class T>
struct BilateralJob : CRGThreadData {
    const T* in;
    uint32_t width, height, channels, inStride;
    T* out;
    uint32_t outStride, window, type;
    double sigma;
    uint32_t flags;  // the job's one channel bit and the kernel choice
};

template <class T>
uint32_t RunKernel(const BilateralJob<T>& j)
{
    return (j.flags & kBilateralSeparable ? KernelSeparable<T> : Kernel2D<T>)(
        j.in, j.width, j.height, j.channels, j.inStride, j.out, j.outStride, j.window, j.type, j.sigma, j.flags & 0xFF);
}

// A pooled share: rows top..bottom of one channel, of the two-dimensional
// kernel or of one pass of the separable one (the scratch plane is the
// channel's, shared by the bands of both passes).
template <class T>
struct BilateralBand : CRGThreadData {
    const T* in;
    uint32_t width, height, channels, inStride;
    T* out;
    uint32_t outStride, channel, top, bottom;
    const Tables<T>* tables;
    T* scratch;  // null: the two-dimensional kernel, or both separable passes in chunks
    bool vertical;
    // All the channels of a band in one job: both separable passes in chunks
    // (chunks set) or the two-dimensional kernel's channels in turns; else null.
    const std::vector<uint32_t>* chans;
    bool chunks;
};

template <class T>
void BilateralBandProc(CRGThreadData* record)
{
    auto& j = static_cast<BilateralBand<T>&>(*record);
    RunJobBody(j, [&]() -> uint32_t {
        if (j.chans && j.chunks) {
            SeparableChunks<T>(j.in, j.width, j.height, j.channels, j.inStride, j.out, j.outStride, *j.tables,
                               j.chans->data(), j.chans->size(), j.top, j.bottom);
        } else if (j.chans) {
            return Rows2DChannels(j.in, j.width, j.height, j.channels, j.inStride, j.out, j.outStride, *j.tables,
                                  *j.chans, j.top, j.bottom);
        } else if (!j.scratch) {
            return Rows2D(j.in, j.width, j.height, j.channels, j.inStride, j.out, j.outStride, *j.tables, j.channel,
                          j.top, j.bottom);
        } else if (j.vertical) {
            RowsVertical<T>(j.scratch, j.width, j.height, j.channels, j.out, j.outStride, *j.tables, j.channel, j.top,
                            j.bottom);
        } else {
            RowsHorizontal<T>(j.in, j.width, j.channels, j.inStride, *j.tables, j.channel, j.scratch, j.top, j.bottom);
        }
        uint32_t code = 0;
        ReportProgress(code, 1, 1);
        return code;
    });
}

}  // namespace

template <class T>
bool CRGImgFilterT<T>::BilateralFilter(const T* in, uint32_t width, uint32_t height, uint32_t channels,
                                       uint32_t inStride, T* out, uint32_t outStride, uint32_t window,
                                       uint32_t weightType, double sigma, uint32_t flags)
{
    OperationScope scope;
    code = 0;
    if (!in || !out || width == 0 || height == 0 || window == 0 || sigma == 0.0 || inStride == 0 || outStride == 0 ||
        channels < 1 || channels > 8 ||
        (height > 1 && (inStride < uint64_t(width) * channels || outStride < uint64_t(width) * channels))) {
        code = kRgBadParameter;
        return false;
    }
    BilateralJob<T> all;
    all.in = in;
    all.width = width;
    all.height = height;
    all.channels = channels;
    all.inStride = inStride;
    all.out = out;
    all.outStride = outStride;
    all.window = window;
    all.type = weightType;
    all.sigma = sigma;
    all.flags = flags & (0xFF | kBilateralSeparable);
    if (!UseWorkerPool(flags)) {
        code = RunKernel(all);
        return code == 0;
    }
    // Every selected channel in row bands, so that all processors take part
    // whatever the channel count; each sample is computed as on one thread.
    // The separable kernel's vertical bands wait for all horizontal ones.
    const bool separable = flags & kBilateralSeparable;
    std::vector<uint32_t> selected;
    for (uint32_t c = 0; c < channels; ++c)
        if (flags >> c & 1) selected.push_back(c);
    ThreadPool* pool = GetThreadPool();
    if (!pool) {
        code = kRgPoolNotRunning;
        return false;
    }
    if (selected.empty()) {
        code = pool->RunJobs(&BilateralBandProc<T>, nullptr, 0);
        return code == 0;
    }
    Tables<T> tb;
    if (!BuildTables(code, width, height, window, weightType, sigma, separable, tb)) return false;
    // The separable passes keep a plane per channel; past the largest image
    // buffer the run fails as an allocation would, before any is asked for.
    if (separable && uint64_t(width) * height > kMaxImageBytes / sizeof(T)) {
        code = kRgOutOfMemory;
        return false;
    }
    // Both passes of all channels in one job per band where the chunked form
    // serves them: no planes and no wait between the passes.
    const bool chunks = separable && SeparableChunked(width, height, tb);
    // The two-dimensional kernel's channels take turns in each band's strips
    // unless a progress callback wants its rows one at a time.
    const bool turns = !separable && !HasProgressCallback();
    std::vector<std::vector<T>> scratch(separable && !chunks ? selected.size() : 0);
    for (auto& plane : scratch) plane.resize(uint64_t(width) * height);
    RGArray<JobRect> bands;
    // With the channels in turns, as many (thinner) bands as there would be
    // jobs of one channel each: more jobs than threads keep them all busy when
    // one of them is slowed.
    const uint64_t jobCount = uint64_t(GetWorkerThreadCount()) * (turns ? selected.size() : 1);
    SplitRowsIntoJobs(bands, width, height, uint32_t(std::max<uint64_t>(1, std::min<uint64_t>(jobCount, height))));
    if (!bands.Data()) {
        code = kRgOutOfMemory;
        return false;
    }
    for (int pass = 0; pass < (separable && !chunks ? 2 : 1) && code == 0; ++pass) {
        std::vector<std::unique_ptr<BilateralBand<T>>> jobs;
        std::vector<CRGThreadData*> records;
        for (size_t k = 0; k < (chunks || turns ? 1 : selected.size()); ++k)
            for (uint32_t b = 0; b < bands.Count(); ++b) {
                jobs.emplace_back(new BilateralBand<T>);
                BilateralBand<T>& j = *jobs.back();
                j.in = in;
                j.width = width;
                j.height = height;
                j.channels = channels;
                j.inStride = inStride;
                j.out = out;
                j.outStride = outStride;
                j.channel = selected[k];
                j.top = bands.Data()[b].top;
                j.bottom = bands.Data()[b].bottom;
                j.tables = &tb;
                j.scratch = separable && !chunks ? scratch[k].data() : nullptr;
                j.vertical = pass == 1;
                j.chans = chunks || turns ? &selected : nullptr;
                j.chunks = chunks;
                j.jobIndex = uint32_t(records.size());
                records.push_back(&j);
            }
        code = pool->RunJobs(&BilateralBandProc<T>, records.data(), records.size());
    }
    return code == 0;
}

template class CRGImgFilterT<uint8_t>;
template class CRGImgFilterT<uint16_t>;

}  // namespace Rastergem
