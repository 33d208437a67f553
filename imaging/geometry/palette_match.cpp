// Nearest-entry palette lookup of the geometry engines.
#include "geometry/geo_common.h"

namespace Rastergem {
namespace geo {

// Keeps a copy of up to 256 palette entries and searches it for the one with the smallest squared
// colour distance.
void PaletteMatch::Set(const RGBQuad* palette, uint32_t n)
{
    count = n > 256 ? 256 : n;
    std::memset(entries, 0, sizeof entries);
    if (palette && count) std::memcpy(entries, palette, count * sizeof(RGBQuad));
}

// Scans linearly with red, green and blue weighted alike; the strict comparison lets the lowest
// index win among equal distances, and an exact match ends the scan.
uint8_t PaletteMatch::Closest(int r, int g, int b) const
{
    uint32_t best = 0;
    int64_t bestDist = INT64_MAX;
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
