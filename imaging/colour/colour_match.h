// Nearest-palette-colour matching for the palette blends of the drawing fills.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/thread_state.h"

namespace Rastergem {

// The entry with the smallest squared RGB distance, the first on ties; 0 for no entries.
uint8_t NearestPaletteEntry(const RGBQuad* palette, uint32_t count, uint8_t red, uint8_t green, uint8_t blue);

class CRGImgColorMatch {
public:
    // Copies up to 256 entries and empties the cache; a null palette keeps the old one.
    void SetPalette(const RGBQuad* palette, uint32_t count);
    // The entry with the smallest squared RGB distance (the first on ties); 0 without a palette.
    uint8_t FindClosestColor(uint8_t red, uint8_t green, uint8_t blue);
    const RGBQuad& Entry(uint8_t i) const { return palette_[i]; }
    uint32_t Count() const { return count_; }

    // CIEDE2000 colour difference (kL = kC = kH = 1); each converts to the next space.
    // Packed colours are 0x00BBGGRR; LCH hue in radians.
    static double DeltaEFromRGB(uint32_t a, uint32_t b);
    static double DeltaEFromXYZ(double x1, double y1, double z1, double x2, double y2, double z2);
    static double DeltaEFromLab(double l1, double a1, double b1, double l2, double a2, double b2);
    static double DeltaEFromLCH(double l1, double c1, double h1, double l2, double c2, double h2);

private:
    bool paletteSet_ = false;
    RGBQuad palette_[256] = {};
    uint32_t count_ = 0;
    std::unordered_map<uint32_t, uint8_t> cache_;
};

}  // namespace Rastergem
