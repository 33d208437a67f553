// The recursive method of the Gaussian blur engine: a fourth-order causal and
// anti-causal recursion per line, rows first into a transposed intermediate,
// then columns. Its cost does not depend on sigma.
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/platform.h"
#include "filters/filter_common.h"
#include "filters/gaussian.h"
#include "filters/gaussian_simd.h"

namespace Rastergem {

template <class T>
CRGDericheGaussianT<T>::CRGDericheGaussianT()
    : error(0), hasProgress(HasProgressCallback()), maxValue(SampleBounds<T>::Highest())
{
}

template <class T>
void CRGDericheGaussianT<T>::SetSigma(double sigma)
{
    // A zero sigma leaves the direction as it is; a negative one counts by its
    // magnitude, as in the box method.
    identity_ = sigma == 0.0;
    if (identity_) return;
    const double s = std::fabs(sigma);
    const double g = 0.3989422804014327 / s;
    const double a1 = 1.68 * g, b1 = 3.735 * g, w1 = 0.6318 / s, l1 = -1.783 / s;
    const double a2 = -0.6803 * g, b2 = -0.2598 * g, w2 = 1.997 / s, l2 = -1.723 / s;
    const double e1 = std::exp(l1), e2 = std::exp(l2);
    const double c1 = std::cos(w1), s1 = std::sin(w1), c2 = std::cos(w2), s2 = std::sin(w2);

    N0 = a1 + a2;
    N1 = e2 * (b2 * s2 - (a2 + 2 * a1) * c2) + e1 * (b1 * s1 - (a1 + 2 * a2) * c1);
    N2 = 2 * e1 * e2 * ((a1 + a2) * c2 * c1 - b1 * c2 * s1 - b2 * c1 * s2) + a2 * e1 * e1 + a1 * e2 * e2;
    N3 = e1 * e2 * e2 * (b1 * s1 - a1 * c1) + e1 * e1 * e2 * (b2 * s2 - a2 * c2);
    D1 = -2 * e2 * c2 - 2 * e1 * c1;
    D2 = 4 * c2 * c1 * e1 * e2 + e1 * e1 + e2 * e2;
    D3 = -2 * c1 * e1 * e2 * e2 - 2 * c2 * e1 * e1 * e2;
    D4 = e1 * e1 * e2 * e2;
    M1 = N1 - D1 * N0;
    M2 = N2 - D2 * N0;
    M3 = N3 - D3 * N0;
    M4 = -D4 * N0;
    const double SN = N0 + N1 + N2 + N3;
    const double SM = M1 + M2 + M3 + M4;
    double d = D1 + D2 + D3 + D4;
    if (d == -1.0) d = -0.999999;
    const double SD = d + 1.0;
    BN1 = D1 * SN / SD;
    BN2 = D2 * SN / SD;
    BN3 = D3 * SN / SD;
    BN4 = D4 * SN / SD;
    BM1 = D1 * SM / SD;
    BM2 = D2 * SM / SD;
    BM3 = D3 * SM / SD;
    BM4 = D4 * SM / SD;
}

template <class T>
template <class Src>
void CRGDericheGaussianT<T>::FilterLanes(const Src* const* lane, uint64_t step, uint32_t count, double* y) const
{
    const DericheCoefs cf{N0,  N1,  N2,  N3,  M1,  M2,  M3,  M4,  D1,  D2,        D3,
                          D4,  BN1, BN2, BN3, BN4, BM1, BM2, BM3, BM4, identity_};
    const GaussKernels& kern = GaussKernelsForCpu();
    void* scratch = scratch_.Data();
    if constexpr (std::is_same_v<Src, uint8_t>) kern.dericheU8(cf, lane, step, count, y, scratch);
    else if constexpr (std::is_same_v<Src, uint16_t>) kern.dericheU16(cf, lane, step, count, y, scratch);
    else if constexpr (std::is_same_v<Src, float>) kern.dericheF32(cf, lane, step, count, y, scratch);
    else if constexpr (std::is_same_v<Src, double>) kern.dericheF64(cf, lane, step, count, y, scratch);
    else {
        static_assert(std::is_same_v<Src, int32_t>, "no kernel for this sample type");
        kern.dericheI32(cf, lane, step, count, y, scratch);
    }
}

namespace {

// The intermediate and the plane of a call, in one block; the last one made
// is kept for the next call on any thread, up to kKeptBytes, and freed when
// the library unloads. A fresh block costs a page fault and the system's
// zeroing of every page on first touch. Only preview-sized blocks are kept:
// those calls repeat while a user drags a control, and a caller must not find
// a whole image's worth of memory held after a single large blur.
constexpr uint64_t kKeptBytes = uint64_t(32) << 20;
constexpr uint64_t kBlockHead = 64;  // the block's size, then the data on a line of their own
std::atomic<unsigned char*> gKeptBlock{nullptr};

struct KeptBlockRelease {
    ~KeptBlockRelease() { delete[] gKeptBlock.exchange(nullptr); }
} gKeptBlockRelease;

class WorkBlock {
public:
    // Null Data() when bytes cannot be had.
    explicit WorkBlock(uint64_t bytes)
    {
        unsigned char* b = gKeptBlock.exchange(nullptr, std::memory_order_acquire);
        if (b && SizeOf(b) >= bytes) {
            block_ = b;
            return;
        }
        delete[] b;
        if (bytes > SIZE_MAX - kBlockHead) return;
        block_ = new (std::nothrow) unsigned char[static_cast<size_t>(kBlockHead + bytes)];
        if (!block_) return;
        std::memcpy(block_, &bytes, sizeof bytes);
        plat::AdviseLargePages(block_, static_cast<size_t>(kBlockHead + bytes));
    }
    ~WorkBlock()
    {
        if (block_ && SizeOf(block_) <= kKeptBytes)
            block_ = gKeptBlock.exchange(block_, std::memory_order_acq_rel);
        delete[] block_;
    }
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;
    unsigned char* Data() const { return block_ ? block_ + kBlockHead : nullptr; }

private:
    static uint64_t SizeOf(const unsigned char* b)
    {
        uint64_t n;
        std::memcpy(&n, b, sizeof n);
        return n;
    }
    unsigned char* block_ = nullptr;
};

// n rows of K whole numbers from a block to tile rows K apart; stream is set
// only for 16-byte aligned tiles too large to stay in the caches, whose
// lines are then written without being read first.
template <uint32_t K>
void BlockToTile(const int32_t* block, uint32_t n, int32_t* out, bool stream)
{
#ifdef __SSE2__
    if (stream) {
        for (uint32_t r = 0; r < n; ++r)
            for (uint32_t i = 0; i < K; i += 4)
                _mm_stream_si128(reinterpret_cast<__m128i*>(out + r * K + i),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(block + r * K + i)));
        return;
    }
#endif
    (void)stream;
    std::memcpy(out, block, sizeof(int32_t) * K * n);
}

// Row j of a plane of tiles (tile t holds K columns, row after row) into
// channel 0 of dst's row j, for the first width columns.
template <class T, uint32_t K, uint32_t N>
void TileRowToSamples(const T* plane, uint64_t tileSize, uint32_t j, uint32_t width, uint32_t height, uint32_t channels,
                      T* row)
{
    const uint32_t ch = N ? N : channels;
    const T* p = plane + static_cast<uint64_t>(j) * K;
    // Each tile is its own stream, too far from the next for the processor
    // to fetch ahead: the rows a few below are asked for here.
    const uint32_t ahead = j + 8 < height ? 8 * K : 0;
    uint32_t x = 0;
    for (; x + K <= width; x += K, p += tileSize) {
        __builtin_prefetch(p + ahead);
        T* o = row + static_cast<uint64_t>(x) * ch;
        for (uint32_t i = 0; i < K; ++i) o[static_cast<uint64_t>(i) * ch] = p[i];
    }
    for (uint32_t i = 0; x + i < width; ++i) row[static_cast<uint64_t>(x + i) * ch] = p[i];
}

template <class T, uint32_t K>
void TilesToSamples(const T* plane, uint64_t tileSize, uint32_t width, uint32_t height, uint32_t channels, T* dst,
                    uint32_t dstStride)
{
    for (uint32_t j = 0; j < height; ++j) {
        T* row = dst + static_cast<uint64_t>(j) * dstStride;
        switch (channels) {
        case 1: TileRowToSamples<T, K, 1>(plane, tileSize, j, width, height, channels, row); break;
        case 3: TileRowToSamples<T, K, 3>(plane, tileSize, j, width, height, channels, row); break;
        case 4: TileRowToSamples<T, K, 4>(plane, tileSize, j, width, height, channels, row); break;
        default: TileRowToSamples<T, K, 0>(plane, tileSize, j, width, height, channels, row); break;
        }
    }
}

// Every channel at once, from a plane whose tiles hold K whole pixels a row
// (channels interleaved as in dst): each tile row is one copy.
template <class T, uint32_t K, uint32_t N>
void PixelTilesToRows(const T* plane, uint64_t tileSize, uint32_t width, uint32_t height, uint32_t channels, T* dst,
                      uint32_t dstStride)
{
    const uint32_t ch = N ? N : channels;
    const uint64_t run = static_cast<uint64_t>(K) * ch;  // samples of a tile row
    for (uint32_t j = 0; j < height; ++j) {
        T* row = dst + static_cast<uint64_t>(j) * dstStride;
        const T* p = plane + j * run;
        const uint64_t ahead = j + 8 < height ? 8 * run : 0;
        uint32_t x = 0;
        for (; x + K <= width; x += K, p += tileSize) {
            __builtin_prefetch(p + ahead);
            __builtin_prefetch(p + ahead + run - 1);
            std::memcpy(row + static_cast<uint64_t>(x) * ch, p, sizeof(T) * run);
        }
        if (x < width) std::memcpy(row + static_cast<uint64_t>(x) * ch, p, sizeof(T) * (width - x) * ch);
    }
}

template <class T, uint32_t K>
void PixelTilesToRows(const T* plane, uint64_t tileSize, uint32_t width, uint32_t height, uint32_t channels, T* dst,
                      uint32_t dstStride)
{
    switch (channels) {
    case 2: return PixelTilesToRows<T, K, 2>(plane, tileSize, width, height, channels, dst, dstStride);
    case 3: return PixelTilesToRows<T, K, 3>(plane, tileSize, width, height, channels, dst, dstStride);
    case 4: return PixelTilesToRows<T, K, 4>(plane, tileSize, width, height, channels, dst, dstStride);
    default: return PixelTilesToRows<T, K, 0>(plane, tileSize, width, height, channels, dst, dstStride);
    }
}

}  // namespace

template <class T>
bool CRGDericheGaussianT<T>::Run(const T* src, uint32_t width, uint32_t height, uint32_t channels, uint32_t srcStride,
                                 T* dst, uint32_t dstStride, double sigmaX, double sigmaY, uint32_t flags)
{
    constexpr uint32_t K = kLanes;
    error = 0;
    if (width < 4 || height < 4 || !src || !dst) {
        error = kRgBadParameter;
        return false;
    }
    if (channels == 0) return true;
    // The channel loop is outermost, so one channel's intermediate suffices.
    // It is kept in tiles of K columns, each column's samples K apart (the
    // tile's row y holds row y of its K columns): the pass across writes a
    // whole tile row of each group of lines at once, and the pass down reads
    // a tile from start to end.
    const uint64_t tiles = (static_cast<uint64_t>(width) + K - 1) / K;
    const uint64_t tileSize = static_cast<uint64_t>(height) * K;
    // Whole-number samples without a callback leave the pass down in a plane
    // of tiles laid out as the intermediate, then go to the destination row
    // by row: a column written straight into the rows touches a new page, and
    // misses the cache, at every row. Without the plane they go straight.
    // With every channel selected the plane holds them all, interleaved, and
    // the destination is written once at the end: a channel at a time, each
    // pass would read and write every row of it.
    bool every = channels > 1 && channels <= 8;
    for (uint32_t c = 0; c < channels && every; ++c) every = ChannelSelected(flags, c);
    const uint32_t planeCh = every ? channels : 1;
    const bool wantPlane = std::is_integral_v<T> && !hasProgress;
    // Both parts are written whole before they are read.
    const uint64_t samples = tiles * tileSize;
    const uint64_t interBytes = (samples * sizeof(Inter) + 63) & ~uint64_t(63);
    // A plane of whole pixels takes a vector's room after it (see dericheToU8).
    const uint64_t planeBytes = wantPlane ? samples * planeCh * sizeof(T) + (planeCh > 1 ? 16 : 0) : 0;
    const bool fits = samples <= (UINT64_MAX >> 8) / (sizeof(Inter) + sizeof(T) * planeCh);
    bool withPlane = planeBytes != 0;
    std::optional<WorkBlock> work;
    if (fits) work.emplace(interBytes + planeBytes);
    if (fits && !work->Data() && withPlane) {
        withPlane = false;  // without the plane, then
        work.emplace(interBytes);
    }
    RGArray<double> lines;
    const uint64_t longest = width > height ? width : height;
    lines.SetSize(longest * K);
    scratch_.SetSize(2 * longest * K);  // the lines as doubles, then their copy
    if (!work || !work->Data() || !lines.Data() || !scratch_.Data()) {
        scratch_.Free();
        error = kRgOutOfMemory;
        return false;
    }
    Inter* inter = reinterpret_cast<Inter*>(work->Data());
    double* res = lines.Data();
    T* const tiled = withPlane ? reinterpret_cast<T*>(work->Data() + interBytes) : nullptr;
    // TruncI32 and ClampD + StoreClamped without branches, so that runs of
    // lanes convert side by side; NaN, the ends of the range and everything
    // between come out as they do.
    auto ToInter = [](double v) -> Inter {
        if constexpr (std::is_integral_v<Inter>) {
            double c = v < -2147483648.0 ? -2147483648.0 : v;
            c = c > 2147483647.0 ? 2147483647.0 : c;
            return c != c ? 0 : static_cast<int32_t>(c);
        } else {
            return v;
        }
    };
    const double top = maxValue;
    auto ToSample = [top](double v) -> T {
        const double c = v > 0.0 ? v : 0.0;
        return StoreClamped<T>(c < top ? c : top);
    };
    const GaussKernels& kern = GaussKernelsForCpu();
    // The intermediate's tile rows are written from a block in the cache:
    // for large images with stores that bypass it, since each group of lines
    // writes a piece of every tile and the tiles are read back only later.
    const bool stream = std::is_integral_v<Inter> && tiles * tileSize * sizeof(Inter) >= (uint64_t(16) << 20) &&
                        reinterpret_cast<uintptr_t>(inter) % 16 == 0;
    alignas(64) int32_t block[K * K];
    for (uint32_t c = 0; c < channels; ++c) {
        if (!ChannelSelected(flags, c)) continue;
        SetSigma(sigmaX);
        // Rows, kLanes at a time; a short last group repeats its first row in
        // the spare lanes and drops their results.
        for (uint32_t y0 = 0; y0 < height; y0 += K) {
            const uint32_t nk = height - y0 < K ? height - y0 : K;
            const T* lane[K];
            for (uint32_t k = 0; k < K; ++k)
                lane[k] = src + static_cast<uint64_t>(y0 + (k < nk ? k : 0)) * srcStride + c;
            FilterLanes<T>(lane, channels, width, res);
            // Sample i of line y0 + k goes to column i % K of tile i / K, row y0 + k.
            for (uint64_t t = 0; t < tiles; ++t) {
                const uint32_t i0 = static_cast<uint32_t>(t * K);
                const uint32_t ni = width - i0 < K ? width - i0 : K;
                Inter* out = inter + t * tileSize + static_cast<uint64_t>(y0) * K;
                const double* v = res + static_cast<uint64_t>(i0) * K;
                if constexpr (std::is_integral_v<Inter>) {
                    if (ni < K) std::memset(block, 0, sizeof block);  // the spare columns, never read
                    kern.dericheToI32(v, ni, block, 1, K, nk, -2147483648.0, 2147483647.0);
                    BlockToTile<K>(block, nk, out, stream);
                } else {
                    for (uint32_t i = 0; i < ni; ++i)
                        for (uint32_t k = 0; k < nk; ++k) out[k * K + i] = ToInter(v[i * K + k]);
                }
            }
        }
#ifdef __SSE2__
        if (stream) _mm_sfence();
#endif
        if (!Report(hasProgress, error, c, 2 * channels)) return false;
        if (sigmaY != sigmaX) SetSigma(sigmaY);
        // Columns, kLanes at a time: each column of the intermediate is one run.
        for (uint32_t x0 = 0; x0 < width; x0 += K) {
            const uint32_t nk = width - x0 < K ? width - x0 : K;
            const Inter* lane[K];
            const Inter* tile = inter + static_cast<uint64_t>(x0 / K) * tileSize;
            for (uint32_t k = 0; k < K; ++k) lane[k] = tile + (k < nk ? k : 0);
            FilterLanes<Inter>(lane, K, height, res);
            T* base = dst + static_cast<uint64_t>(x0) * channels + c;
            if (!hasProgress && std::is_integral_v<T>) {
                // Into the tile's rows of the plane, K samples apart, or the destination.
                T* out = tiled ? tiled + static_cast<uint64_t>(x0 / K) * tileSize * planeCh + (planeCh > 1 ? c : 0)
                               : base;
                const uint64_t lineStride = tiled ? K * planeCh : dstStride, laneStep = tiled ? planeCh : channels;
                if constexpr (sizeof(T) == 1)
                    kern.dericheToU8(res, height, reinterpret_cast<uint8_t*>(out), lineStride, laneStep, nk, 0.0, top);
                else if constexpr (sizeof(T) == 2)
                    kern.dericheToU16(res, height, reinterpret_cast<uint16_t*>(out), lineStride, laneStep, nk, 0.0,
                                      top);
                continue;
            }
            if (!hasProgress) {
                for (uint32_t j = 0; j < height; ++j) {
                    T* out = base + static_cast<uint64_t>(j) * dstStride;
                    const double* v = res + static_cast<uint64_t>(j) * K;
                    if (nk == K && channels == 1) {
                        for (uint32_t k = 0; k < K; ++k) out[k] = ToSample(v[k]);
                    } else {
                        for (uint32_t k = 0; k < nk; ++k) out[static_cast<uint64_t>(k) * channels] = ToSample(v[k]);
                    }
                }
                continue;
            }
            // With a callback each column is written and reported on its own, so
            // a stop leaves exactly the finished columns written.
            for (uint32_t k = 0; k < nk; ++k) {
                T* out = base + static_cast<uint64_t>(k) * channels;
                for (uint32_t j = 0; j < height; ++j)
                    out[static_cast<uint64_t>(j) * dstStride] =
                        StoreClamped<T>(ClampD(res[static_cast<uint64_t>(j) * K + k], 0.0, maxValue));
                if (!Report(hasProgress, error, 2 * c, 2 * channels)) return false;
            }
        }
        if (tiled && planeCh == 1) TilesToSamples<T, K>(tiled, tileSize, width, height, channels, dst + c, dstStride);
    }
    if (tiled && planeCh > 1) PixelTilesToRows<T, K>(tiled, tileSize * planeCh, width, height, channels, dst, dstStride);
    scratch_.Free();
    return true;
}

template class CRGDericheGaussianT<uint8_t>;
template class CRGDericheGaussianT<uint16_t>;
template class CRGDericheGaussianT<float>;
template class CRGDericheGaussianT<double>;

}  // namespace Rastergem
