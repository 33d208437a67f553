// RGBA median-cut quantisation: the resolution is lowered until at most 32767
// colours remain, boxes split at the median of their widest channel, translucent
// entries come first, and the pixels are mapped with optional diffusion. The
// sorts are stable so that equal keys keep their order from run to run.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "colour/palette.h"
#include "core/frame.h"
#include "rastergem_tone.h"

namespace Rastergem {

namespace {

using Colour = std::array<uint8_t, 4>;

constexpr uint32_t kBuckets = 20023;
constexpr uint32_t kMaxColours = 32767;

// The sum is at most 114054 * 255 = 29083770, so it stays inside 32 bits before the remainder is
// taken.
inline uint32_t Bucket(const uint8_t* c)
{
    return (33023u * c[0] + 30013u * c[1] + 27011u * c[2] + 24007u * c[3]) % kBuckets;
}

struct ListEntry {
    Colour colour;
    uint32_t count;
};

// Chained hash of distinct colours; false when a colour beyond the limit turns up.
struct ColourHash {
    struct Entry {
        Colour colour;
        // A pixel count while colours are counted; an index into the colour map while pixels are
        // mapped.
        uint32_t value;
        // Next entry of the same bucket, -1 at the end. An index stays good when the vector moves
        // its storage; a pointer would not.
        int32_t next;
    };
    std::vector<int32_t> heads = std::vector<int32_t>(kBuckets, -1);
    std::vector<Entry> entries;

    int32_t Find(const uint8_t* c, uint32_t b) const
    {
        for (int32_t e = heads[b]; e >= 0; e = entries[size_t(e)].next)
            if (std::memcmp(entries[size_t(e)].colour.data(), c, 4) == 0) return e;
        return -1;
    }
    // Does not look for duplicates, so a failed Find must come first.
    void Add(const uint8_t* c, uint32_t b, uint32_t value)
    {
        entries.push_back(Entry{{c[0], c[1], c[2], c[3]}, value, heads[b]});
        heads[b] = int32_t(entries.size() - 1);
    }
};

// Gives up at the 32768th distinct colour with the hash part filled, so the caller must start the
// next count with a fresh one.
bool CountColours(std::vector<uint8_t>& copy, uint32_t width, uint32_t height, uint32_t stride, ColourHash& hash)
{
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* p = copy.data() + uint64_t(y) * stride;
        for (uint32_t x = 0; x < width; ++x, p += 4) {
            const uint32_t b = Bucket(p);
            const int32_t e = hash.Find(p, b);
            if (e >= 0) {
                ++hash.entries[size_t(e)].value;
                continue;
            }
            if (hash.entries.size() >= kMaxColours) return false;
            hash.Add(p, b, 1);
        }
    }
    return true;
}

// A contiguous range of the colour list; pixels is the sum of the counts in it.
struct Box {
    uint32_t first, colours;
    uint64_t pixels;
};

// Needs 1 <= newColours <= list.size() and pixels equal to the sum of the counts. Reorders the
// list in place and gives one mean colour per box.
bool MedianCutRGBA(std::vector<Colour>& map, std::vector<ListEntry>& list, uint64_t pixels,
                   uint32_t newColours)
{
    std::vector<Box> boxes;
    boxes.reserve(newColours);
    boxes.push_back(Box{0, uint32_t(list.size()), pixels});
    while (boxes.size() < newColours) {
        // Boxes are kept by falling pixel count, so this finds the most populous one that can
        // still be split.
        auto it = std::find_if(boxes.begin(), boxes.end(), [](const Box& b) { return b.colours >= 2; });
        if (it == boxes.end()) break;
        Box& box = *it;
        int lo[4] = {255, 255, 255, 255}, hi[4] = {0, 0, 0, 0};
        for (uint32_t i = box.first; i < box.first + box.colours; ++i)
            for (int c = 0; c < 4; ++c) {
                lo[c] = std::min<int>(lo[c], list[i].colour[c]);
                hi[c] = std::max<int>(hi[c], list[i].colour[c]);
            }
        const int r0 = hi[0] - lo[0], r1 = hi[1] - lo[1], r2 = hi[2] - lo[2], r3 = hi[3] - lo[3];
        int channel;
        // Ties favour alpha, then channel 0, then channel 1: spreads of 10, 40, 40 and 20 choose
        // channel 1.
        if (r3 >= r0 && r3 >= r1 && r3 >= r2) channel = 3;
        else if (r0 >= r1 && r0 >= r2) channel = 0;
        else if (r1 < r2) channel = 2;
        else channel = 1;
        std::stable_sort(list.begin() + box.first, list.begin() + box.first + box.colours,
                  [channel](const ListEntry& a, const ListEntry& b) { return a.colour[channel] < b.colour[channel]; });
        uint64_t lower = list[box.first].count;
        // Running from 1 to colours - 1 leaves a colour on each side. With counts 1, 1, 1, 5 the
        // half is 4, yet the walk ends at i = 3, lower = 3, and the heavy colour becomes the upper
        // box.
        uint32_t i = 1;
        while (i < box.colours - 1 && lower < box.pixels / 2) {
            lower += list[box.first + i].count;
            ++i;
        }
        // Built before box changes, because it needs the old totals.
        const Box split{box.first + i, box.colours - i, box.pixels - lower};
        box.colours = i;
        box.pixels = lower;
        boxes.push_back(split);
        std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.pixels > b.pixels; });
    }
    map.clear();
    for (const Box& b : boxes) {
        // Means are weighted by pixel count and truncated: value 10 three times and 20 once give
        // 50 / 4 = 12.
        uint64_t sum[4] = {0, 0, 0, 0}, n = 0;
        for (uint32_t i = b.first; i < b.first + b.colours; ++i) {
            for (int c = 0; c < 4; ++c) sum[c] += uint64_t(list[i].colour[c]) * list[i].count;
            n += list[i].count;
        }
        Colour m{};
        for (int c = 0; c < 4; ++c) m[c] = uint8_t(n ? sum[c] / n : 0);
        map.push_back(m);
    }
    return true;
}

}  // namespace

bool QuantizeRGBATo8BitImpl(uint32_t& code, const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t stride,
                            uint8_t* indices, uint32_t outStride, RGBQuad* palette, uint32_t dither,
                            uint32_t colours, uint32_t* countOut, uint32_t flags)
{
    code = 0;
    OperationScope scope;
    // The remap table and the output byte hold 256 values; no colours leaves nothing to map onto.
    if (!pixels || !indices || !palette || colours == 0 || colours > 256) {
        code = kRgBadParameter;
        return false;
    }
    const uint64_t bytes = uint64_t(stride) * height;
    // No bytes at all reports kRgOutOfMemory. A zero width with a non-zero stride passes and ends
    // at the empty list below. The stride check also keeps 4 * width from overflowing later.
    if (bytes == 0 || stride < uint64_t(width) * 4) {
        code = bytes == 0 ? kRgOutOfMemory : kRgBadParameter;
        return false;
    }
    // Rescaling and diffusion overwrite pixels, so they work on a copy. The source must be
    // readable for stride * height bytes, the last row's padding included.
    std::vector<uint8_t> copy(pixels, pixels + bytes);
    std::memset(palette, 0, size_t(colours) * 4);
    uint32_t maxval = 255;
    ColourHash hash;
    // maxval runs 255, 127, 63, 31, 15, 7 and goes no lower, since four channels of 8 levels give
    // just 4096 colours.
    while (!CountColours(copy, width, height, stride, hash)) {
        const uint32_t newmax = maxval >> 1;
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t* p = copy.data() + uint64_t(y) * stride;
            // Rescales with rounding: from 255 to 127, a value of 200 becomes (25400 + 127) / 255
            // = 100.
            for (uint32_t x = 0; x < 4 * width; ++x) p[x] = uint8_t((p[x] * newmax + maxval / 2) / maxval);
        }
        maxval = newmax;
        hash = ColourHash();
    }
    std::vector<ListEntry> list;
    list.reserve(hash.entries.size());
    for (uint32_t b = 0; b < kBuckets; ++b)
        for (int32_t e = hash.heads[b]; e >= 0; e = hash.entries[size_t(e)].next)
            list.push_back(ListEntry{hash.entries[size_t(e)].colour, hash.entries[size_t(e)].value});
    const uint32_t newColours = std::min<uint32_t>(uint32_t(list.size()), colours);
    std::vector<Colour> map;
    if (newColours == 0) {  // no pixels
        if (countOut) *countOut = 0;
        return true;
    }
    MedianCutRGBA(map, list, uint64_t(width) * height, newColours);
    for (Colour& m : map)
        for (uint8_t& v : m) v = uint8_t(std::min<uint32_t>(v, maxval));
    // Opaque entries from the top, the others from the bottom.
    uint8_t remap[256] = {};
    {
        // Each slot is used once: entries that are opaque, translucent, opaque, translucent get 3,
        // 0, 2, 1. The map is still at the lowered resolution, so opaque means maxval.
        int lowFree = 0, highFree = int(map.size()) - 1;
        for (size_t k = 0; k < map.size(); ++k) remap[k] = uint8_t(map[k][3] == maxval ? highFree-- : lowFree++);
    }
    const bool bgra = flags & 1;
    // Back to 0..255 with rounding: at maxval 127 a value of 100 becomes (25500 + 63) / 127 = 201.
    auto scale = [maxval](uint32_t v) { return maxval < 255 ? uint8_t((v * 255 + maxval / 2) / maxval) : uint8_t(v); };
    for (size_t k = 0; k < map.size(); ++k) {
        RGBQuad& q = palette[remap[k]];
        q.blue = scale(bgra ? map[k][0] : map[k][2]);
        q.green = scale(map[k][1]);
        q.red = scale(bgra ? map[k][2] : map[k][0]);
        q.reserved = scale(map[k][3]);
    }
    if (countOut) *countOut = uint32_t(map.size());

    // Mapping, with a cache of answers per (corrected) colour.
    ColourHash cache;
    // Errors in 1/1024 of a level for this row and the next, kept at col + 1 so that both ends
    // have a spare for shares that leave the row.
    std::vector<int32_t> err[4][2];
    if (dither) {
        // The clock seeds the first row's noise, so dithered output can differ between calls with
        // equal input.
        std::minstd_rand random(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int c = 0; c < 4; ++c) {
            err[c][0].assign(size_t(width) + 2, 0);
            err[c][1].assign(size_t(width) + 2, 0);
        }
        for (int c = 0; c < 4; ++c)
            for (uint32_t i = 0; i < width + 2; ++i) err[c][0][i] = int32_t(random() & 2047) - 1024;
    }
    int cur = 0;
    bool forward = true;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = copy.data() + uint64_t(y) * stride;
        uint8_t* out = indices + uint64_t(y) * outStride;
        // The other row still holds errors the previous row has used.
        if (dither)
            for (int c = 0; c < 4; ++c) std::fill(err[c][1 - cur].begin(), err[c][1 - cur].end(), 0);
        for (uint32_t i = 0; i < width; ++i) {
            const uint32_t col = forward ? i : width - 1 - i;
            uint8_t* p = row + size_t(col) * 4;
            // Written back, so that the lookup, the search and the error below see the same
            // colour.
            if (dither)
                for (int c = 0; c < 4; ++c)
                    p[c] = uint8_t(std::clamp<int32_t>(p[c] + err[c][cur][col + 1] / 1024, 0, int32_t(maxval)));
            const uint32_t b = Bucket(p);
            const int32_t e = cache.Find(p, b);
            uint32_t index;
            if (e >= 0) {
                index = cache.entries[size_t(e)].value;
            } else {
                // Above the largest distance, 4 * 255 * 255 = 260100, so entry 0 is taken first;
                // ties keep the lower index.
                uint64_t best = 2000000000;
                index = 0;
                for (uint32_t k = 0; k < map.size(); ++k) {
                    uint64_t d = 0;
                    for (int c = 0; c < 4; ++c) d += uint64_t((int(p[c]) - map[k][c]) * (int(p[c]) - map[k][c]));
                    if (d < best) {
                        best = d;
                        index = k;
                    }
                }
                cache.Add(p, b, index);
            }
            if (dither) {
                for (int c = 0; c < 4; ++c) {
                    // A value of 100 mapped to 92 gives 8192, shared as 3584 ahead, and 1536, 2560
                    // and 512 in the next row. Backward rows mirror the shares.
                    const int32_t ev = (int32_t(p[c]) - map[index][c]) * 1024;
                    std::vector<int32_t>& t = err[c][cur];
                    std::vector<int32_t>& n = err[c][1 - cur];
                    if (forward) {
                        t[col + 2] += ev * 7 / 16;
                        n[col] += ev * 3 / 16;
                        n[col + 1] += ev * 5 / 16;
                        n[col + 2] += ev / 16;
                    } else {
                        t[col] += ev * 7 / 16;
                        n[col + 2] += ev * 3 / 16;
                        n[col + 1] += ev * 5 / 16;
                        n[col] += ev / 16;
                    }
                }
            }
            out[col] = remap[index];
        }
        if (dither) {
            cur = 1 - cur;
            forward = !forward;
        }
        if (!ReportProgress(code, y, height)) return false;
    }
    return true;
}

}  // namespace Rastergem

using namespace Rastergem;

RG_EXPORT RGBOOL RG_CALL _rg6_QuantizeRGBATo8Bit(const uint8_t* pixels, uint32_t width, uint32_t height,
                                                uint32_t rowStride, uint8_t* indices, uint32_t outRowStride,
                                                uint32_t colours, void* palette, uint32_t dither, uint32_t* count,
                                                uint32_t flags)
{
    return RunExportBool("rg6_QuantizeRGBATo8Bit", [&](Frame& f) {
        // The impl takes dither before colours, both uint32_t, so a swapped pair would still
        // compile. Its bool is dropped; the outcome travels in f.code.
        QuantizeRGBATo8BitImpl(f.code, pixels, width, height, rowStride, indices, outRowStride,
                               static_cast<RGBQuad*>(palette), dither, colours, count, flags);
    });
}
