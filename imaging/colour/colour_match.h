// Nearest-palette-colour matching for the palette blends of the drawing fills.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/thread_state.h"

namespace Rastergem {

class CRGImgColorMatch {
public:
    // Copies up to 256 entries and empties the cache; null or 0 leaves an empty palette.
    void SetPalette(const RGBQuad* palette, uint32_t count);
    // The entry with the smallest squared RGB distance (the first on ties); 0 without a palette.
    uint8_t FindClosestColor(uint8_t red, uint8_t green, uint8_t blue);
    const RGBQuad& Entry(uint8_t i) const { return palette_[i]; }
    uint32_t Count() const { return count_; }

private:
    bool paletteSet_ = false;
    RGBQuad palette_[256] = {};
    uint32_t count_ = 0;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

}  // namespace Rastergem
