// Band split of the geometry engines and the hand-over of bands to workers.
#include "geometry/geo_common.h"

#include <memory>

namespace Rastergem {
namespace geo {

// Divides an image into row or column bands and calls a job on them one after another, and finds
// nearest palette entries. RunSplit is the entry: it asks PoolAllowed and BandCount, fills an
// array through SplitRows or SplitColumns and passes it to RunBandJobs, or runs the job once over
// the whole image when a split is not allowed or too small.
void SplitRows(Band* bands, uint32_t n, uint32_t width, uint32_t height)
{
    uint32_t top = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // The last band takes the remainder: height 10 in 3 bands ends at 3, 6 and 10.
        const uint32_t bottom = i + 1 == n ? height : (height / n) * (i + 1);
        bands[i] = Band{0, top, width, bottom};
        top = bottom;
    }
}

void SplitColumns(Band* bands, uint32_t n, uint32_t width, uint32_t height)
{
    uint32_t left = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t right = i + 1 == n ? width : (width / n) * (i + 1);
        bands[i] = Band{left, 0, right, height};
        left = right;
    }
}

bool PoolAllowed(uint32_t flags)
{
    return Settings().threadsPerJob.load() >= 2 && (flags & 0x100000u) == 0;
}

uint32_t BandCount()
{
    const uint32_t n = Settings().threadsPerJob.load();
    // A setting of 0 becomes 1, which keeps the divisions by n defined.
    return n < 1 ? 1 : n;
}

uint32_t RunBandJobs(const Band* bands, uint32_t n, const BandJob& job)
{
    if (n == 0) return kRgBadParameter;
    uint32_t first = 0;
    for (uint32_t i = 0; i < n; ++i) {
        OperationScope scope;  // a band runs as a job of its own, never as the outer operation
        const uint32_t code = job(bands[i]);
        // Later bands still run after a failure; the first nonzero code is the one returned.
        if (code && !first) first = code;
    }
    return first;
}

uint32_t RunSplit(uint32_t flags, uint32_t splitSize, bool rows, uint32_t width, uint32_t height, const BandJob& job)
{
    const uint32_t n = BandCount();
    // With 4 bands a size of 20 runs whole and 21 is split; the 64-bit product cannot wrap.
    if (!PoolAllowed(flags) || static_cast<uint64_t>(splitSize) <= 5ull * n) {
        return job(Band{0, 0, width, height});
    }
    std::unique_ptr<Band[]> bands(new (std::nothrow) Band[n]);
    if (!bands) return kRgOutOfMemory;
    if (rows) SplitRows(bands.get(), n, width, height);
    else SplitColumns(bands.get(), n, width, height);
    return RunBandJobs(bands.get(), n, job);
}

void PaletteMatch::Set(const RGBQuad* palette, uint32_t n)
{
    count = n > 256 ? 256 : n;
    std::memset(entries, 0, sizeof entries);
    if (palette && count) std::memcpy(entries, palette, count * sizeof(RGBQuad));
}

uint8_t PaletteMatch::Closest(int r, int g, int b) const
{
    uint32_t best = 0;
    int64_t bestDist = INT64_MAX;
    // An empty palette is searched as one black entry, so the result is 0.
    const uint32_t n = count ? count : 1;
    for (uint32_t i = 0; i < n; ++i) {
        const int dr = r - entries[i].red, dg = g - entries[i].green, db = b - entries[i].blue;
        const int64_t d = int64_t(dr) * dr + int64_t(dg) * dg + int64_t(db) * db;
        if (d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0) break;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace geo
}  // namespace Rastergem
