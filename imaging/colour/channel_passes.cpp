// Counting and table passes over one channel of an interleaved image.
#include "colour/channel_passes.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Rastergem {

namespace {

// Calls fn(first sample, samples) for the runs holding channel c: one run when
// the rows have no gap between them, else one per row.
template <class Fn>
void ForEachRun(uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t c, Fn&& fn)
{
    if (width == 0 || height == 0) return;
    if (height == 1 || uint64_t(stride) == uint64_t(width) * channels) {
        fn(uint64_t(c), uint64_t(width) * height);
        return;
    }
    for (uint32_t y = 0; y < height; ++y) fn(uint64_t(y) * stride + c, uint64_t(width));
}

// Bytes are counted into four histograms in turn, so that a run of equal
// samples does not wait on the increment just before it.
constexpr uint32_t kByteSubs = 4;

void CountBytes(const uint8_t* p, uint64_t n, uint32_t step, uint32_t* h)
{
    uint32_t *h0 = h, *h1 = h + 256, *h2 = h + 512, *h3 = h + 768;
    uint64_t i = 0;
    if (step == 1) {
        // Which histogram a byte lands in does not matter, so neither does the byte order.
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            ++h0[w & 255];
            ++h1[w >> 8 & 255];
            ++h2[w >> 16 & 255];
            ++h3[w >> 24 & 255];
            ++h0[w >> 32 & 255];
            ++h1[w >> 40 & 255];
            ++h2[w >> 48 & 255];
            ++h3[w >> 56];
        }
        for (; i < n; ++i) ++h0[p[i]];
        return;
    }
    const uint64_t s = step;
    const uint8_t* q = p;
    for (; i + 4 <= n; i += 4, q += 4 * s) {
        ++h0[q[0]];
        ++h1[q[s]];
        ++h2[q[2 * s]];
        ++h3[q[3 * s]];
    }
    for (; i < n; ++i, q += s) ++h0[*q];
}

// 16-bit samples spread over a table that already fills much of the cache;
// more histograms cost more in misses than they save on runs.
void CountWords(const uint16_t* p, uint64_t n, uint32_t step, uint32_t* h)
{
    if (step == 1) {
        for (uint64_t i = 0; i < n; ++i) ++h[p[i]];
        return;
    }
    const uint64_t s = step;
    for (uint64_t i = 0; i < n; ++i, p += s) ++h[*p];
}

inline void CountRun(const uint8_t* p, uint64_t n, uint32_t step, uint32_t* h) { CountBytes(p, n, step, h); }
inline void CountRun(const uint16_t* p, uint64_t n, uint32_t step, uint32_t* h) { CountWords(p, n, step, h); }

template <class T, class Count>
void AddCounts(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t c,
               Count* counts)
{
    constexpr uint32_t bins = sizeof(T) == 1 ? 256u : 65536u, subs = sizeof(T) == 1 ? kByteSubs : 1u;
    // 32-bit counts wrap on their own; a 32-bit scratch of direct counts is only
    // needed when the totals are wider.
    if constexpr (subs == 1 && sizeof(Count) == 4) {
        ForEachRun(width, height, channels, stride, c, [&](uint64_t first, uint64_t n) {
            CountRun(pixels + first, n, channels, counts);
        });
    } else {
        std::vector<uint32_t> sub(size_t(bins) * subs, 0);
        uint64_t pending = 0;
        auto fold = [&] {
            for (uint32_t v = 0; v < bins; ++v) {
                Count t = 0;
                for (uint32_t k = 0; k < subs; ++k) t += sub[size_t(k) * bins + v];
                counts[v] += t;
            }
            std::fill(sub.begin(), sub.end(), 0);
            pending = 0;
        };
        // No scratch count may pass 2^32 - 1 between two folds.
        constexpr uint64_t limit = 0xFFFFFFFFu;
        ForEachRun(width, height, channels, stride, c, [&](uint64_t first, uint64_t n) {
            const T* p = pixels + first;
            while (n) {
                if (pending == limit) fold();
                const uint64_t k = std::min(n, limit - pending);
                CountRun(p, k, channels, sub.data());
                pending += k;
                p += k * channels;
                n -= k;
            }
        });
        fold();
    }
}

}  // namespace

template <class T>
void AddChannelCounts(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      uint32_t c, uint64_t* counts)
{
    AddCounts(pixels, width, height, channels, stride, c, counts);
}

template <class T>
void AddChannelCounts(const T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride,
                      uint32_t c, uint32_t* counts)
{
    AddCounts(pixels, width, height, channels, stride, c, counts);
}

template <class T>
void MapRun(T* p, uint64_t n, uint32_t step, const T* t)
{
    // All lookups of a group come before its stores: the table might alias
    // the samples as far as the compiler knows, and would be read again.
    uint64_t i = 0;
    if (step == 1) {
        for (; i + 8 <= n; i += 8) {
            const T a = t[p[i]], b = t[p[i + 1]], c = t[p[i + 2]], d = t[p[i + 3]];
            const T e = t[p[i + 4]], f = t[p[i + 5]], g = t[p[i + 6]], h = t[p[i + 7]];
            p[i] = a;
            p[i + 1] = b;
            p[i + 2] = c;
            p[i + 3] = d;
            p[i + 4] = e;
            p[i + 5] = f;
            p[i + 6] = g;
            p[i + 7] = h;
        }
        for (; i < n; ++i) p[i] = t[p[i]];
        return;
    }
    const uint64_t s = step;
    T* q = p;
    for (; i + 4 <= n; i += 4, q += 4 * s) {
        const T a = t[q[0]], b = t[q[s]], c = t[q[2 * s]], d = t[q[3 * s]];
        q[0] = a;
        q[s] = b;
        q[2 * s] = c;
        q[3 * s] = d;
    }
    for (; i < n; ++i, q += s) *q = t[*q];
}

template <class T>
void MapChannel(T* pixels, uint32_t width, uint32_t height, uint32_t channels, uint32_t stride, uint32_t c,
                const T* table)
{
    ForEachRun(width, height, channels, stride, c,
               [&](uint64_t first, uint64_t n) { MapRun(pixels + first, n, channels, table); });
}

#define RG_CHANNEL_PASS_INSTANCES(T)                                                                              \
    template void AddChannelCounts<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint64_t*);     \
    template void AddChannelCounts<T>(const T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t*);     \
    template void MapRun<T>(T*, uint64_t, uint32_t, const T*);                                                    \
    template void MapChannel<T>(T*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, const T*);
RG_CHANNEL_PASS_INSTANCES(uint8_t)
RG_CHANNEL_PASS_INSTANCES(uint16_t)

}  // namespace Rastergem
