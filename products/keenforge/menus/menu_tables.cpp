// The ready-made settings of Keenforge's menus. Names are short texts of the
// language files: Auto 0..8, halos 45..49, colours 20..29, edge masks 30..35,
// effects 100..143 (item n is short text 99 + n).
#include "products/keenforge/menus/KeenforgeMenus.h"

const KfAutoPreset kKfAutoPresets[] = {
    {10, 0, 4, 4, 3},  // Default: Medium, Medium, Fine
    {12, 1, 4, 3, 3},  // People
    {13, 2, 4, 9, 4},  // Portrait: a very soft surface, medium details
    {14, 3, 4, 8, 3},  // Fine Art Nude
    {16, 4, 4, 4, 2},  // Landscape: very fine details
    {17, 5, 4, 3, 4},  // Architecture
    {18, 6, 4, 4, 5},  // Close-up: rough details
    {19, 7, 4, 2, 3},  // Nightshot
    {20, 8, 4, 9, 3},  // High-ISO
};
const int32_t kKfAutoPresetCount = int32_t(sizeof kKfAutoPresets / sizeof kKfAutoPresets[0]);

const KfHaloPreset kKfHaloPresets[] = {
    {3, 46, {0, 0, 0, 0}},
    {4, 47, {64, 64, 0, 0}},
    {5, 48, {96, 96, 4, 4}},
    {6, 49, {112, 112, 32, 32}},
};
const int32_t kKfHaloPresetCount = int32_t(sizeof kKfHaloPresets / sizeof kKfHaloPresets[0]);

const KfProtectionColour kKfProtectionColours[] = {
    {3, 21, 141, {185, 166, 150}},  {4, 22, 141, {238, 200, 158}},  {5, 23, 141, {137, 110, 94}},
    {7, 24, 144, {137, 173, 218}},  {8, 25, 144, {160, 190, 225}},  {9, 26, 144, {104, 138, 217}},
    {11, 27, 147, {120, 140, 70}},  {12, 28, 147, {155, 183, 72}},  {13, 29, 147, {108, 124, 35}},
};
const int32_t kKfProtectionColourCount = int32_t(sizeof kKfProtectionColours / sizeof kKfProtectionColours[0]);

const int32_t kKfEdgeMaskControls[7] = {44, 9, 6, 5, 15, 30, 7};
constexpr int32_t K = kKfKeep;
const KfEdgeMaskPreset kKfEdgeMaskPresets[] = {
    {1, 30, {1, K, 8, 20, 0, 0, 0}},        // Default
    {3, 31, {0, 240, K, K, 0, 100, K}},     // Strong
    {4, 32, {0, 0, K, K, -33, 0, K}},       // Weak
    {6, 33, {1, K, 16, 20, -100, 0, 0}},    // Version 1 Default
    {7, 34, {K, K, K, K, K, K, -100}},      // Full Surface
    {8, 35, {0, 0, 0, 0, -100, 0, 0}},      // Plain Edges
};
const int32_t kKfEdgeMaskPresetCount = int32_t(sizeof kKfEdgeMaskPresets / sizeof kKfEdgeMaskPresets[0]);

const int32_t kKfEffectControls[18] = {92, 93, 91, 0, 2, 10, 11, 12, 42, 68, 69, 78, 79, 8, 9, 5, 6, 7};
const KfEffectPreset kKfEffectPresets[] = {
    {1, KfArt, {0, 0, 0, 0, 5, 1000, 2, 4, 1, 50, 0, 0, 0, 0, 0, 10, 16, 0}, {255, 255, 255}, 100},  // Abstract Art
    {2, KfGlow, {4, 4, 4, 120, 5, 60, 0, 5, 0, 0, 0, 0, 0, 0, 0, 70, 50, 0}, {255, 255, 255}, 45},  // Angel FX
    {3, KfArt, {0, 0, 0, 345, 88, 0, 0, 7, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0}, {255, 255, 255}, -100},  // Black Painting
    {4, KfArt, {4, 4, 4, 140, 5, 60, 0, 5, 0, 0, 0, 0, 0, 3, 200, 94, 100, 0}, {255, 255, 255}, 0},  // Black Smoke
    {5, KfArt, {4, 6, 2, 120, 1, 85, 0, 1, 0, 0, 0, 0, 0, 0, 0, 94, 82, -50}, {255, 255, 255}, -100},  // Black Death
    {6, KfGlow, {4, 4, 3, 180, 3, 90, 0, 3, 0, 0, 0, 0, 0, 0, 0, 48, 16, -20}, {255, 255, 255}, -100},  // Black Glow
    {7, KfGlow, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 0, 0, 121, 4, -20}, {128, 255, 255}, -100},  // Bloody Sunday
    {8, KfGlow, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 0, 0, 160, 0, 0}, {0, 0, 208}, 68},  // Blue Sea
    {9, KfSharp, {0, 0, 0, 1000, 160, 0, 0, 9, 0, 91, 0, 0, 0, 0, 230, 0, 0, 23}, {255, 255, 255}, 0},  // Color Sketch
    {10, KfSharp, {0, 0, 0, 1000, 40, 0, 0, 9, 0, 91, 0, 0, 0, 0, 230, 0, 0, 23}, {255, 255, 255}, 0},  // Color Sketch 2
    {11, KfSharp, {0, 0, 0, 0, 8, 2000, 0, 9, 0, 65, 65, 0, 0, 0, 0, 20, 16, 0}, {255, 255, 255}, 0},  // Copperplate
    {12, KfSharp, {0, 0, 0, 0, 8, 2000, 0, 9, 0, 65, 65, 0, 0, 0, 200, 20, 16, 0}, {255, 255, 255}, 0},  // Copperplate 2
    {13, KfGlow, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 0, 0, 114, 32, 0}, {255, 255, 255}, -50},  // Dark Glass
    {14, KfArt, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 6, 200, 114, 120, 0}, {255, 255, 255}, 0},  // Damaged Photo
    {15, KfArt, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 3, 200, 94, 0, 45}, {255, 255, 255}, 0},  // Dirty Image
    {16, KfSharp, {0, 0, 0, 0, 9, 2000, 0, 0, 0, 65, 0, 0, 0, 0, 0, 20, 0, 0}, {255, 255, 255}, 0},  // Engraved
    {17, KfArt, {0, 0, 0, 0, 3, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 0, 80}, {255, 255, 255}, -33},  // Fine Drawing
    {18, KfGlow, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 0, 100, 48, 73, 0}, {0, 255, 0}, 40},  // Green Slime
    {19, KfArt, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 4, 200, 0, 0, 52}, {255, 255, 255}, 0},  // Hard Drawing
    {20, KfArt, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 4, 0, 94, 0, 45}, {255, 255, 255}, 0},  // Haze
    {21, KfGlow, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 0, 38, 0, 0, 0}, {255, 0, 0}, 100},  // Red
    {22, KfArt, {0, 0, 0, 1000, 0, 1000, 36, 8, 1, 40, 0, 0, 0, 0, 0, 0, 0, 0}, {255, 255, 255}, -10},  // Sculpture Art
    {23, KfArt, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 4, 200, 42, 0, 52}, {255, 255, 255}, 0},  // Soft Drawing
    {24, KfGlow, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 0, 48, 94, 82, 0}, {255, 255, 255}, 86},  // Spots
    {25, KfSharp, {0, 0, 0, 0, 8, 2000, 0, 4, 1, 0, 128, 0, 0, 0, 200, 0, 0, 0}, {255, 255, 255}, 0},  // Stone Carved
    {26, KfSharp, {0, 0, 0, 0, 8, 2000, 0, 4, 1, 106, 0, 0, 0, 0, 200, 0, 0, 0}, {255, 255, 255}, 0},  // Stone Carved 2
    {27, KfGlow, {4, 4, 4, 120, 6, 60, 0, 6, 0, 0, 0, 0, 0, 0, 62, 0, 16, 0}, {255, 255, 255}, 26},  // Texturized Glow
    {28, KfGlow, {0, 0, 0, 2000, 80, 0, 0, 9, 0, 0, 0, 0, 0, 0, 200, 160, 32, 0}, {255, 255, 255}, 0},  // White Paint
    {29, KfSharp, {0, 0, 0, 0, 9, 2000, 0, 80, 0, 45, 45, 0, 0, 0, 0, 20, 16, 0}, {255, 255, 255}, 0},  // Woodcut
    {30, KfBlur, {0, 0, 0, 0, 9, 0, 75, 85, 0, 0, 0, 0, 0, 0, 200, 0, 12, 0}, {255, 255, 255}, 0},  // Extreme Contour
    {31, KfBlur, {0, 0, 0, 0, 9, 0, 44, 4, 1, 0, 0, 0, 0, 0, 100, 20, 16, 0}, {255, 255, 255}, 0},  // Median Blur
    {32, KfBlur, {0, 0, 0, 0, 9, 0, 49, 80, 0, 0, 0, 0, 0, 0, 100, 20, 16, 0}, {255, 255, 255}, 0},  // Soft Focus
    {33, KfBlur, {0, 0, 0, 0, 9, 0, 37, 8, 0, 0, 0, 0, 0, 0, 100, 20, 16, 0}, {255, 255, 255}, 33},  // Soft Glow
    {34, KfBlur, {0, 0, 0, 0, 9, 0, 26, 8, 0, 0, 0, 0, 0, 0, 200, 121, 16, 0}, {255, 255, 255}, 59},  // Soft Light
    {35, KfBlur, {0, 0, 0, 100, 34, 0, 100, 34, 0, 0, 0, 0, 0, 0, 100, 20, 16, 0}, {255, 255, 255}, 0},  // Soft
    {36, KfBlur, {0, 0, 0, 379, 55, 0, 85, 70, 0, 0, 0, 0, 0, 0, 69, 105, 16, 0}, {255, 255, 255}, 48},  // Special Soft Focus
    {37, KfSharp, {0, 0, 0, 500, 46, 250, 0, 90, 0, 0, 0, 0, 0, 0, 186, 99, 188, 93}, {255, 255, 255}, 0},  // Woodcut 2
    {38, KfSharp, {0, 0, 0, 0, 9, 2000, 0, 8, 1, 128, 0, 0, 0, 0, 200, 0, 0, 0}, {255, 255, 255}, 0},  // Cracks
    {39, KfSharp, {0, 0, 0, 0, 9, 2000, 0, 1, 1, 128, 0, 0, 0, 0, 200, 0, 255, 0}, {255, 255, 255}, 0},  // Cracks 2
    {40, KfBlur, {0, 0, 0, 400, 2, 0, 100, 8, 1, 0, 0, 0, 0, 0, 160, 18, 32, 0}, {192, 192, 255}, -10},  // Dreamvision
    {41, KfBlur, {0, 0, 0, 0, 9, 0, 64, 10, 0, 0, 0, 64, 64, 0, 200, 100, 16, 0}, {255, 255, 255}, 0},  // Smooth Skin
    {42, KfBlur, {0, 0, 0, 333, 10, 0, 66, 80, 0, 0, 0, 64, 64, 0, 100, 80, 0, 0}, {255, 255, 255}, 0},  // Smooth Skin 2
    {43, KfBlur, {0, 0, 0, 333, 10, 0, 33, 80, 0, 0, 0, 64, 64, 0, 100, 80, 0, 0}, {255, 255, 255}, 0},  // Smooth Skin 3
    {44, KfBlur, {0, 0, 0, 333, 10, 0, 40, 80, 0, 69, 0, 64, 64, 0, 100, 80, 0, 0}, {255, 255, 255}, 0},  // Smooth Skin 4
};
const int32_t kKfEffectPresetCount = int32_t(sizeof kKfEffectPresets / sizeof kKfEffectPresets[0]);
