// Nearest-palette-colour matching (see colour_match.h).
#include "colour/colour_match.h"

#include <algorithm>

namespace Rastergem {

void CRGImgColorMatch::SetPalette(const RGBQuad* palette, uint32_t count)
{
    cache_.clear();
    count_ = palette ? std::min<uint32_t>(count, 256) : 0;
    for (uint32_t i = 0; i < count_; ++i) palette_[i] = palette[i];
    paletteSet_ = count_ > 0;
}

uint8_t CRGImgColorMatch::FindClosestColor(uint8_t red, uint8_t green, uint8_t blue)
{
    if (!paletteSet_) return 0;
    const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    uint32_t best = 0, bestDistance = ~0u;
    for (uint32_t i = 0; i < count_; ++i) {
        const int dr = int(palette_[i].red) - red, dg = int(palette_[i].green) - green,
                  db = int(palette_[i].blue) - blue;
        const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    cache_.emplace(key, uint8_t(best));
    return uint8_t(best);
}

}  // namespace Rastergem
